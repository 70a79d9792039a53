// The sonarrec tool: a recording of the simulated front end written through the recorder, its
// header printed field by field, and its playback read by read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/card_doubles.h"
#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

namespace fs = std::filesystem;

// The tool is located from the test binary: its path up to and including the last slash, then
// tools/sonarrec. With no slash, npos + 1 wraps to 0 and the name stays relative.
std::string s_tool(void) {
  std::string bin = TEST_UnitBinary();
  return bin.substr(0, bin.rfind('/') + 1) + "tools/sonarrec";
}

// The tool's standard output without the bottom-type gain's own report ("m_dBTGain F", printed
// by the sonar processing as it sets the gain at start).
ChildResult s_run(const std::vector<std::string>& args, const std::string& board) {
  std::vector<std::string> argv = {s_tool()};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildResult r = TEST_RunProgram(argv, {"TOLVIN_BOARD=" + board}, 120000);
  std::string kept;
  std::istringstream in(r.out);
  // getline strips each newline and the loop puts one back, so an unterminated last line gains
  // one. The rfind at position 0 is a starts-with test; status and err pass through unchanged.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("m_dBTGain ", 0) != 0) kept += line + "\n";
  r.out = kept;
  return r;
}

// A closing newline adds no empty entry, so the size is the number of lines printed; blank lines
// in between are kept.
std::vector<std::string> s_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Zero bytes stay in the result because it is built by length, where a C string would end at the
// first one.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

TEST(Sonarrec, RecordInfoAndPlay) {
  const std::string board = TEST_FreshBoard("-sonarrec");
  const std::string out = board + "/out";
  ChildResult r = s_run({"record", out, "--pings", "4", "--lat", "1000", "--lon", "-2000", "--heading", "123.4",
                         "--speed", "5", "--depth", "12"},
                        board);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each of the four pings asked for is a cycle over two beams, so 4 x 2 = 8 are counted.
  EXPECT_EQ(r.out, "recording R00001 pings 8\n");
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), out).string());
  }
  // Directory iteration has no specified order, so the names are sorted before the comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"RECORD/R00001.DAT", "RECORD/R00001/B001.IDX", "RECORD/R00001/B001.SON",
                                             "RECORD/R00001/B003.IDX", "RECORD/R00001/B003.SON"}));
  // The header: four cycles 40 ms apart of beams 1 and 4 (recorded as 3), the options' position.
  const std::string dat = TEST_ReadHostFile(out + "/RECORD/R00001.DAT");
  ASSERT_EQ(dat.size(), 64u);
  EXPECT_EQ(dat.substr(0, 1), bytes({0xC1}));
  EXPECT_EQ(dat.substr(3, 1), bytes({1}));
  EXPECT_EQ(dat.substr(16, 4), bytes({0, 0, 0, 0}));
  // Big-endian 32-bit values, longitude first: 0xFFFFF830 is -2000 and 0x3E8 is 1000. The name
  // follows, ten characters filled up to twelve with zeros.
  EXPECT_EQ(dat.substr(24, 20), bytes({0xFF, 0xFF, 0xF8, 0x30, 0, 0, 0x03, 0xE8, 'R', '0', '0', '0', '0', '1', '.', 'S',
                                       'O', 'N', 0, 0}));
  // 8 pings, then 120 ms: four cycles 40 ms apart have three gaps, 3 x 40 = 120.
  EXPECT_EQ(dat.substr(44, 8), bytes({0, 0, 0, 8, 0, 0, 0, 120}));
  // 0x0A has bits 1 and 3 set, the beam numbers as recorded. The upper three bits of the byte are
  // left unchecked.
  EXPECT_EQ(U8(dat[63]) & 0x1F, 0x0A);
  // Every record head: beam 1 then beam 3, numbers 0 to 7, the heading and speed with their flag.
  const std::string son1 = TEST_ReadHostFile(out + "/RECORD/R00001/B001.SON");
  const std::string idx1 = TEST_ReadHostFile(out + "/RECORD/R00001/B001.IDX");
  // Beam 1 has four of the eight pings, so 32 bytes make eight for each. The second entry opens
  // with 40, the time of the second cycle in milliseconds.
  ASSERT_EQ(idx1.size(), 32u);
  EXPECT_EQ(idx1.substr(0, 8), bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(idx1.substr(8, 4), bytes({0, 0, 0, 40}));
  ASSERT_GE(son1.size(), 72u);
  EXPECT_EQ(son1.substr(0, 9), bytes({0xC0, 0xDE, 0xAB, 0x21, 0x80, 0, 0, 0, 0}));
  // Heading and speed are stored in tenths: 0x04D2 = 1234 for 123.4 and 0x32 = 50 for 5. The 00 01
  // before each value is its flag.
  EXPECT_EQ(son1.substr(24, 10), bytes({0x84, 0x00, 0x01, 0x04, 0xD2, 0x85, 0x00, 0x01, 0x00, 0x32}));
  EXPECT_EQ(son1.substr(39, 9), bytes({0x87, 0, 0, 0, 120, 0x50, 1, 0x51, 15}));

  ChildResult info = s_run({"info", out + "/RECORD/R00001.DAT"}, board);
  ASSERT_EQ(info.status, 0) << info.err;
  const std::vector<std::string> lines = s_lines(info.out);
  const std::vector<std::string> names = {"version", "water",    "battery", "waypoint_valid", "model", "temperature",
                                          "pressure", "datetime", "lon",     "lat",            "name",  "pings",
                                          "total_ms", "ping_size", "first_period_ms", "beam_mask"};
  // The size must hold before the loop and the fixed indexes below read the lines.
  ASSERT_EQ(lines.size(), names.size()) << info.out;
  for (size_t k = 0; k < names.size(); k++) EXPECT_EQ(lines[k].substr(0, lines[k].find(' ')), names[k]);
  // 193 is the 0xC1 that opens the file.
  EXPECT_EQ(lines[0], "version 193");
  EXPECT_EQ(lines[8], "lon -2000");
  EXPECT_EQ(lines[9], "lat 1000");
  EXPECT_EQ(lines[10], "name R00001.SON");
  EXPECT_EQ(lines[11], "pings 8");
  EXPECT_EQ(lines[12], "total_ms 120");
  EXPECT_EQ(lines[15].substr(0, 10), "beam_mask ");
  EXPECT_EQ(lines[15].substr(lines[15].size() - 2), "0a");

  ChildResult play = s_run({"play", out + "/RECORD/R00001.DAT"}, board);
  ASSERT_EQ(play.status, 0) << play.err;
  const std::vector<std::string> p = s_lines(play.out);
  // Three cycles play (the last record of each beam ends it), then both beams end.
  ASSERT_EQ(p.size(), 8u) << play.out;
  const char* const starts[] = {"ping beam 1 index 0 ms 0 ", "ping beam 4 index 1 ms 0 ",
                                "ping beam 1 index 2 ms 40 ", "ping beam 4 index 3 ms 40 ",
                                "ping beam 1 index 4 ms 80 ", "ping beam 4 index 5 ms 80 ",
                                "end beam 1",                 "end beam 4"};
  // Only the start of each line is compared. Recorded beam 3 comes back as beam 4, and the index
  // counts across both beams.
  for (size_t k = 0; k < 8; k++) EXPECT_EQ(p[k].substr(0, std::string(starts[k]).size()), starts[k]) << p[k];
  // The first ping of a cycle waits out the 40 ms since the last one; its partner has the same
  // time and waits 0.
  EXPECT_NE(p[2].find(" wait 40 crc "), std::string::npos) << p[2];
  EXPECT_NE(p[3].find(" wait 0 crc "), std::string::npos) << p[3];
  // Each ping plays the position it was recorded with.
  for (size_t k = 0; k < 6; k++) EXPECT_EQ(p[k].substr(p[k].size() - 15), " pos -2000 1000") << p[k];

  ChildResult bad = s_run({"info", board + "/missing.DAT"}, board);
  EXPECT_EQ(bad.status, 2);
}

TEST(Sonarrec, TwoDimensionalTransducerRecordsBeamsZeroAndOne) {
  const std::string board = TEST_FreshBoard("-sonarrec2d");
  const std::string out = board + "/out";
  ChildResult r = s_run({"record", out, "--pings", "2", "--transducer", "1"}, board);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "recording R00001 pings 4\n");
  EXPECT_TRUE(fs::exists(out + "/RECORD/R00001/B000.SON"));
  EXPECT_TRUE(fs::exists(out + "/RECORD/R00001/B001.SON"));
  // A second recording into the same directory takes the next number, and its one cycle of two
  // beams counts 2 pings.
  ChildResult again = s_run({"record", out, "--pings", "1", "--transducer", "1"}, board);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "recording R00002 pings 2\n");
}

}  // namespace
