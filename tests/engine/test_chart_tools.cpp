// chartgen and chartdump end to end: a description written into a chart file and walked back
// through the chart reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nv/nv_math.h"
#include "support/chart_fixtures.h"

namespace {

// Takes chart and photo descriptions through chartgen and reads the files back with chartdump,
// checking the bytes in between against values written out by hand. Write stores a description,
// Exec runs a tool and captures its output, and Slurp fetches the result. Broken descriptions go
// through ExpectEachRefused, which hands them to chartgen in a single run. Across the tests status
// 0 means success, 1 a problem with the data and 2 a wrong command line. The capture files are
// shared by the runs, so these must follow one another.
struct ToolRun {
  int status;
  std::string out, err;
};

// A missing file gives an empty string, so a test comparing two files must also check that one of
// them is not empty.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ToolRun Exec(const std::string& command) {
  const std::string dir = ::testing::TempDir();
  const std::string out = dir + "/chart_tools.out", err = dir + "/chart_tools.err";
  // The redirections are added to the end of the command, so in a command joined with && they
  // catch the output of the last part only.
  const int raw = std::system((command + " >" + out + " 2>" + err).c_str());
  // A tool killed by a signal yields -1, which no test expects. The output files are read after
  // the process has ended.
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "/" + name;
  // The temporary stream closes with this statement, so a tool started next finds the complete
  // text. Binary mode keeps the bytes unchanged, which matters for the damaged charts written
  // through here.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A line end closes a line and does not open an empty one: "a\nb\n" gives two entries. The size
  // can therefore be compared with the number of expected reports.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Writes each description (its text, and the report its line starts with) as NAME<i>.txt and
// runs chartgen over all of them at once: each refused on a line of its own, in order, and none
// written.
void ExpectEachRefused(const std::string& name, const std::vector<std::pair<std::string, std::string>>& cases) {
  std::string args;
  std::vector<std::string> descs, outs;
  for (size_t i = 0; i < cases.size(); i++) {
    descs.push_back(Write(name + std::to_string(i) + ".txt", cases[i].first));
    outs.push_back(::testing::TempDir() + "/" + name + std::to_string(i) + ".nv2");
    // A chart left over from an earlier run would look like one written now and break the check at
    // the end.
    std::remove(outs.back().c_str());
    // chartgen takes its arguments in pairs, a description followed by the file to write.
    args += " " + descs.back() + " " + outs.back();
  }
  const ToolRun gen = Exec(std::string(CHARTGEN_BIN) + args);
  EXPECT_EQ(gen.status, 1);
  const std::vector<std::string> lines = Lines(gen.err);
  // The loop below indexes lines by case, so a missing or extra report has to stop the function
  // here.
  ASSERT_EQ(lines.size(), cases.size()) << gen.err;
  for (size_t i = 0; i < cases.size(); i++) {
    // Only the beginning of the line is compared, so a case may leave out the end of a long
    // report. Since line i must name description i, the order is checked too.
    EXPECT_EQ(lines[i].rfind("chartgen: " + descs[i] + cases[i].second, 0), 0u) << cases[i].first << gen.err;
    EXPECT_FALSE(std::ifstream(outs[i]).good()) << cases[i].first;
  }
}

// Converts with the engine's own nv_DegrToMeter, latitude first as in the descriptions. Expected
// metre positions are computed this way and not typed in, so they follow the engine's rounding.
POINT M(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT m{};
  EXPECT_EQ(nv_DegrToMeter(&p, &m), 0x80000000u);
  return m;
}

TEST(ChartTools, DescriptionToFileAndBack) {
  const std::string desc = Write("tools.txt",
                                 "# a map of 200 x 100 grid units\n"
                                 "map -80.2 25.7 -80.1 25.8 200 100\n"
                                 "layer 38 unit=ft limits=10,20   # depth areas\n"
                                 "area 42 1 14 grouped 25.7,-80.2 25.7,-80.1 25.8,-80.1\n"
                                 "line 30 2 9 25.7,-80.2 25.8,-80.1\n"
                                 "point 17 0 15 value=2.5 25.8,-80.2\n"
                                 "soundings 129 3 15 25.7,-80.1,1.5 25.7,-80.2,-2\n"
                                 "\n"
                                 "layer 64\n");
  const std::string chart = ::testing::TempDir() + "/tools.nv2";
  const ToolRun gen = Exec(std::string(CHARTGEN_BIN) + " " + desc + " " + chart);
  ASSERT_EQ(gen.status, 0) << gen.err;
  const std::string bytes = Slurp(chart);
  // Start 8, directory 7, link 7, header 55, two layers 44, link 7, area 19, line 19, valued
  // point 16, soundings 30, two list ends 14, area chain 17, line chain 10.
  ASSERT_EQ(bytes.size(), 253u);
  // Numbers are stored low byte first: AB 73 12 08 is the mark 0x081273AB printed by chartdump.
  // The directory gives the header's offset as 0x16, which is 22, the sum of start 8, directory 7
  // and link 7.
  const std::vector<U8> head(bytes.begin(), bytes.begin() + 25);
  EXPECT_EQ(head, (std::vector<U8>{0x41, 0x80, 0x04, 0x00, 0xAB, 0x73, 0x12, 0x08,   // start
                                   0x04, 0x80, 0x04, 0x16, 0x00, 0x00, 0x00,         // directory: header at 22
                                   0x00, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,         // end link
                                   0x11, 0x80, 0x34}));                              // map header
  // The left bottom and right top corners of the map. The point features lie on its edges, so
  // these two positions supply the coordinates expected for them.
  const POINT lb = M(25.7, -80.2), rt = M(25.8, -80.1);
  std::ostringstream expected;
  // The map is 0.1 degree wide and high on 200 x 100 grid units, so 25.8,-80.1 becomes 200,100.
  // The area comes back closed, with 0,0 again at its end, although the description lists three
  // corners. Of the two soundings the western one, value -2, comes first although it was written
  // second.
  expected << "file 253 mark 0x081273AB\n"
           << "map 0 code 0 type 0 left " << lb.x << " bottom " << lb.y << " right " << rt.x << " top " << rt.y
           << " res 200 100 maxscale 11 layers 2 depths 3 2147483646 2147483646 2147483646\n"
           << "layer 0 38 type 2 unit 3 limits 10 20 depthno 1\n"
           << "feature 0 38 0 record 32 class 42 zoom 1 14 group 1\n"
           << "vector 0 38 0 0 hidden 0 0,0 200,0 200,100 0,0\n"
           << "feature 0 38 1 record 24 class 30 zoom 2 9 group 0\n"
           << "vector 0 38 1 0 hidden 0 0,0 200,100\n"
           << "feature 0 38 2 record 44 class 17 zoom 0 15 group 0 point " << lb.x << " " << rt.y << " value 2.5\n"
           << "feature 0 38 3 record 45 class 129 zoom 3 15 group 0 point " << lb.x << " " << lb.y << " value -2\n"
           << "feature 0 38 4 record 45 class 129 zoom 3 15 group 0 point " << rt.x << " " << lb.y << " value 1.5\n"
           << "layer 0 64 type 0 unit 0 limits 0 0 depthno 0\n"
           << "end 0x10008110\n";
  const ToolRun dump = Exec(std::string(CHARTDUMP_BIN) + " " + chart);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out, expected.str());
  const ToolRun quiet = Exec(std::string(CHARTDUMP_BIN) + " --no-vectors --map 0 " + chart);
  EXPECT_EQ(quiet.status, 0);
  // The word must not occur at all, while the last feature still has to be listed; together they
  // show that the option drops the vectors and nothing after them.
  EXPECT_EQ(quiet.out.find("vector"), std::string::npos);
  EXPECT_NE(quiet.out.find("feature 0 38 4 record 45"), std::string::npos);
}

// The number in each report is the line in the description, counted from 1. Zoom levels end at 15,
// so 16 is refused. The two soundings lie 0.8 degrees of longitude apart, which at about 111 km a
// degree is near 89,000 m and beyond the 65,535 m that one soundings record may span.
TEST(ChartTools, DescriptionErrors) {
  // All in one run.
  ExpectEachRefused("bad", {
      {"map -80.2 25.7 -80.1 25.8 200 100\nline 30 0 15 25.7,-80.2 25.8,-80.1\n", ":2: feature before any layer"},
      {"map -80.2 25.7 -80.1 25.8 200 100\nlayer 5\nline 30 0 16 25.7,-80.2 25.8,-80.1\n", ":3: zoom \"16\""},
      {"map -80.2 25.7 -80.1 25.8 200 100\nlayer 5\npoint 1 0 15 26.0,-80.2\n", ":3: position outside the map"},
      {"map -80.2 25.7 -80.1 25.8 200 100\nlayer 5\ngroup -80.2 25.7 -80.1 25.8\n", ":3: group not ended"},
      {"map -81 25 -80 26 200 100\nlayer 5\nsoundings 1 0 15 25.1,-80.9,1 25.1,-80.1,1\n",
       ":3: soundings spread over 65,535 m"},
      {"map -80.2 25.7 -80.1 25.8 200 100\nlayer 5\npoint 1 0 15 value=1e9 25.7,-80.2\n", ":3: value out of range"},
      {"bay\n", ":1: unknown item \"bay\""},
  });
  EXPECT_EQ(Exec(std::string(CHARTGEN_BIN) + " only-one").status, 2);
  const std::string desc = Write("bad0.txt", "bay\n");
  // Three arguments leave the second description without a chart. Its contents are broken as well,
  // which alone would give status 1, so status 2 shows that the pairing is checked before a
  // description is read.
  EXPECT_EQ(Exec(std::string(CHARTGEN_BIN) + " " + desc + " a.nv2 " + desc).status, 2) << "a description without its file";
}

// A failing description among good ones: the others are still written, the run ends with 1.
TEST(ChartTools, SeveralDescriptionsInOneRun) {
  const std::string good = Write("good.txt", "map -80.2 25.7 -80.1 25.8 200 100\nlayer 5\n");
  const std::string bad = Write("bay.txt", "bay\n");
  const std::string a = ::testing::TempDir() + "/good_a.nv2", b = ::testing::TempDir() + "/good_b.nv2";
  // Without removing old results, a chart from an earlier run could stand in for one that this run
  // failed to write.
  std::remove(a.c_str());
  std::remove(b.c_str());
  // The broken description stands between the good ones, so the second good chart proves that
  // chartgen goes on after an error.
  const ToolRun gen = Exec(std::string(CHARTGEN_BIN) + " " + good + " " + a + " " + bad + " " +
                           ::testing::TempDir() + "/bay.nv2 " + good + " " + b);
  EXPECT_EQ(gen.status, 1);
  // The whole error output is compared: the two good descriptions add nothing to it.
  EXPECT_EQ(gen.err, "chartgen: " + bad + ":1: unknown item \"bay\"\n");
  const std::string first = Slurp(a);
  // Two missing files would both read as empty and compare equal, so the first must be shown to
  // hold something.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(Slurp(b), first);
}

TEST(ChartTools, DumpOfDamagedAndShortFiles) {
  // A map whose layer list starts with a group skipping to itself.
  TEST_ChartBytes b = TEST_ChartStart();
  // The directory entry takes bytes 8 to 14 and the link 15 to 21, which puts the map header at
  // 22, the offset given here.
  b.u16(0x8004).u8(4).u32(22);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  TEST_MapHeaderFields f;
  f.right = 1000;
  f.top = 1000;
  f.resX = 100;
  f.resY = 100;
  // The header fills 22 to 77, so the layer list begins at 78.
  f.firstLayer = 78;
  TEST_AppendMapHeader(b, f);
  // The 20 data bytes are four edges and the offset to continue from when the group is skipped.
  // That offset is 78, the group's own position, so a reader that followed it would come back here
  // again and again.
  b.u16(0x8013).u8(20).s32(0).s32(0).s32(1).s32(1).u32(78);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  const std::string damaged = Write("damaged.nv2", std::string(b.v.begin(), b.v.end()));
  const ToolRun d = Exec(std::string(CHARTDUMP_BIN) + " " + damaged);
  EXPECT_EQ(d.status, 1);
  // The line end before "end" requires output ahead of it: what was read before the damage is
  // still printed. The dump pads the code to eight digits, the error line does not.
  EXPECT_NE(d.out.find("\nend 0x00008130\n"), std::string::npos) << d.out;
  EXPECT_EQ(d.err, "chartdump: " + damaged + ": error 0x8130\n");
  // The same file cut inside the map header (data from 26: code, type, left, bottom, right).
  const std::string cut = Write("cut.nv2", std::string(b.v.begin(), b.v.begin() + 40));
  const ToolRun c = Exec(std::string(CHARTDUMP_BIN) + " " + cut);
  EXPECT_EQ(c.status, 1);
  // A read past the end of the file stops the dump without its closing line, unlike an error the
  // reader returns itself.
  EXPECT_EQ(c.out.find("end"), std::string::npos);
  // After code and type, two bytes each, left is at 30, bottom at 34 and right at 38. The 40 bytes
  // kept end in the middle of right, and the offset reported is the start of that value.
  EXPECT_EQ(c.err, "chartdump: " + cut + ": read escaped at offset 38\n");   // the right edge at 38
  // --map needs a number after it; here the command line ends.
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --map").status, 2);
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --bogus " + cut).status, 2);
}

// Attributes, a language and its texts: the bytes chartgen writes, checked against bytes
// written out by hand, then chartdump's lines.
TEST(ChartTools, AttributesAndTexts) {
  const std::string desc = Write("attributes.txt",
                                 "language en\n"
                                 "text 9 \"Nine\"\n"
                                 "map -80.2 25.7 -80.1 25.8 200 100\n"
                                 "layer 38 unit=ft\n"
                                 "point DEPARE 0 15 DRVAL1=12.5 DRVAL2=? 25.8,-80.2\n"
                                 "point 41 0 15 191=258 DRVAL2=- 25.8,-80.2\n");
  const std::string chart = ::testing::TempDir() + "/attributes.nv2";
  const ToolRun gen = Exec(std::string(CHARTGEN_BIN) + " " + desc + " " + chart);
  ASSERT_EQ(gen.status, 0) << gen.err;
  const std::string s = Slurp(chart);
  const std::vector<U8> bytes(s.begin(), s.end());
  // Start 8, map directory 7, language directory 10, link 7, header 55, layer 31, link 7, two
  // points 52, link 7, text record 15, link 7.
  ASSERT_EQ(bytes.size(), 206u);
  // Copies n bytes starting at offset at. Neither is checked, so both must stay within the 206
  // bytes asserted above.
  auto slice = [&](size_t at, size_t n) { return std::vector<U8>(bytes.begin() + at, bytes.begin() + at + n); };
  // The language entry follows the start and the map directory, 8 + 7 = 15. Its last field is
  // 0xB8, 184, where the text run begins.
  EXPECT_EQ(slice(15, 10), (std::vector<U8>{0x05, 0x80, 0x07, 'e', 'n', 0x00, 0xB8, 0x00, 0x00, 0x00}));
  // The layer: feet (flags 0x01), code 38, features at 125; DEPARE's mask: positions 0-2.
  EXPECT_EQ(slice(87, 31), (std::vector<U8>{0x12, 0x81, 0x1C, 0x26, 0x00, 0x00, 0x7D, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x29, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x00, 0x00}));
  // The points: class 41, zoom 0-15, 12 attribute bytes: uniqid (not available in the first),
  // DRVAL1 125 tenths, DRVAL2 unknown; then 258, DRVAL1 lacking (not available), DRVAL2 not available.
  EXPECT_EQ(slice(125, 18), (std::vector<U8>{0x28, 0x80, 0x17, 0x29, 0x0F, 0x0C, 0xFE, 0xFF, 0xFF, 0xFF,
                                             0x7D, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F}));
  // A point takes 26 bytes: 3 of head, class, zoom and attribute length, 12 of attributes and 8
  // more after them. The second therefore starts at 125 + 26 = 151. It gives no DRVAL1, but its
  // layout is that of the class in this layer, so the place is filled with the not-available value
  // 0x7FFFFFFE; unknown, in the first point, is 0x7FFFFFFF.
  EXPECT_EQ(slice(151, 18), (std::vector<U8>{0x28, 0x80, 0x17, 0x29, 0x0F, 0x0C, 0x02, 0x01, 0x00, 0x00,
                                             0xFE, 0xFF, 0xFF, 0x7F, 0xFE, 0xFF, 0xFF, 0x7F}));
  // The text run: one record 9-9 with "Nine", then its end.
  EXPECT_EQ(slice(184, 22), (std::vector<U8>{0x30, 0x80, 0x0C, 0x09, 0x00, 0x09, 0x00, 0x09, 0x00, 0x04, 0x00,
                                             'N', 'i', 'n', 'e', 0x00, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}));
  const ToolRun dump = Exec(std::string(CHARTDUMP_BIN) + " " + chart);
  EXPECT_EQ(dump.status, 0) << dump.err;
  // Each string spans several lines, so their order is tested too, and what follows the last
  // attribute shows that no further one is printed. Unknown and not available must stay distinct:
  // "?" comes back as unknown, "-" and an attribute left out as n/a.
  for (const char* line : {"language 0 en unicode 0 records 1\ntext 0 9 \"Nine\"\nmap 0",
                           "attr 0 38 0 191 uniqid type 6 n/a\n"
                           "attr 0 38 0 82 DRVAL1 type 4 12.5 unit 3\n"
                           "attr 0 38 0 83 DRVAL2 type 4 unknown unit 3\n"
                           "feature 0 38 1 record 40",
                           "attr 0 38 1 191 uniqid type 6 258\n"
                           "attr 0 38 1 82 DRVAL1 type 4 n/a unit 3\n"
                           "attr 0 38 1 83 DRVAL2 type 4 n/a unit 3\nend"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n---\n" << dump.out;
}

// Every value form on the sample-like features, and 16-bit texts in a second language.
TEST(ChartTools, AttributeValueFormsAndLanguages) {
  // Covers single values, lists, numbers, quoted text, text numbers and entries per zoom level.
  // The German block holds text 10 but not 11, which the last runs depend on.
  const std::string desc = Write("forms.txt",
                                 "language en\n"
                                 "text 10 \"Harbour light\"\n"
                                 "text 11 \"Only English\"\n"
                                 "language de unicode\n"
                                 "text 10 \"Hafenfeuer \xC3\xA4\"\n"
                                 "map -80.2 25.7 -80.1 25.8 200 100\n"
                                 "layer 88\n"
                                 "point BCNSAW 2 4 BCNSHP=2 COLOUR=1,3 OBJNAM=10 INFORM=11 PERSTA=\"a b\" HEIGHT=12.34 25.8,-80.2\n"
                                 "point annota 2 4 dspcnt=1/2/3/4;=;5/6/7/8 25.8,-80.2\n");
  const std::string chart = ::testing::TempDir() + "/forms.nv2";
  ASSERT_EQ(Exec(std::string(CHARTGEN_BIN) + " " + desc + " " + chart).status, 0);
  // Serves as a format string for both languages; its single %s takes the text of OBJNAM. HEIGHT
  // was given as 12.34 and returns as 12.3, since such values are kept in tenths. The attributes
  // come in the file's order, not the description's: INFORM stands after PERSTA.
  const std::string expected =
      "attr 0 88 0 1 BCNSHP type 1 2 \"Withy\"\n"
      "attr 0 88 0 72 COLOUR type 2 1,3 \"White\",\"Red\"\n"
      "attr 0 88 0 90 HEIGHT type 4 12.3 unit 2\n"
      "attr 0 88 0 109 OBJNAM type 8 10 \"%s\"\n"
      "attr 0 88 0 112 PERSTA type 7 \"a b\"\n"
      "attr 0 88 0 98 INFORM type 8 11 \"Only English\"\n"
      "feature 0 88 1 record 40 class 201 zoom 2 4 group 0 point ";
  const ToolRun en = Exec(std::string(CHARTDUMP_BIN) + " " + chart);
  ASSERT_EQ(en.status, 0) << en.err;
  char want[1024];
  snprintf(want, sizeof want, expected.c_str(), "Harbour light");
  EXPECT_NE(en.out.find(want), std::string::npos) << en.out;
  // The German texts are stored in 16 bits, yet the dump prints the same UTF-8 bytes as the
  // description held.
  EXPECT_NE(en.out.find("language 1 de unicode 1 records 1\ntext 1 10 \"Hafenfeuer \xC3\xA4\"\n"), std::string::npos);
  // Zoom 2 to 4 makes three levels, matching the three entries separated by semicolons.
  EXPECT_NE(en.out.find("attr 0 88 1 164 dspcnt type 9 levels 3\n"), std::string::npos);
  const ToolRun de = Exec(std::string(CHARTDUMP_BIN) + " --language de " + chart);
  // With --language de only OBJNAM changes. Text 11 has no German version, and the pattern still
  // expects "Only English", so a missing text falls back to another language.
  snprintf(want, sizeof want, expected.c_str(), "Hafenfeuer \xC3\xA4");
  EXPECT_NE(de.out.find(want), std::string::npos) << de.out;
  // A language that the chart does not hold gives status 1: the command line is well formed, the
  // data lack what it asks for.
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --language fr " + chart).status, 1);
}

TEST(ChartTools, AttributeErrors) {
  const std::string head = "language en\nmap -80.2 25.7 -80.1 25.8 200 100\nlayer 5\n";
  // The rows cover unknown names, an attribute the class does not have, one placed after the
  // positions, values without a storage form and broken quoting. BCNSHP takes 0 to 255, so 256 is
  // the first value refused, and dspcnt needs one entry per zoom level, three for 2 to 4.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"point BOGUS 0 15 25.8,-80.2\n", ":4: unknown class \"BOGUS\""},
      {"point DEPARE 0 15 NOSUCH=1 25.8,-80.2\n", ":4: unknown attribute \"NOSUCH\""},
      {"point DEPARE 0 15 BCNSHP=1 25.8,-80.2\n", ":4: BCNSHP is not an attribute of class 41"},
      {"point DEPARE 0 15 25.8,-80.2 DRVAL1=1\n", ":4: attribute \"DRVAL1=1\" after the positions"},
      {"line roaedg 0 15 realen=1 25.8,-80.2 25.7,-80.1\n", ":4: realen cannot be written (storage type F)"},
      {"line roaedg 0 15 grnend=? 25.8,-80.2 25.7,-80.1\n", ":4: grnend has no unknown value"},
      {"point annota 2 4 dspcnt=1/2/3/4 25.8,-80.2\n", ":4: dspcnt needs 3 entries, one per zoom level"},
      {"point BCNSAW 0 15 PERSTA=abc 25.8,-80.2\n", ":4: want \"TEXT\", not abc"},
      {"point BCNSAW 0 15 PERSTA=\"abc 25.8,-80.2\n", ":4: quote not closed"},
      {"point BCNSAW 0 15 BCNSHP=256 25.8,-80.2\n", ":4: value \"256\" outside 0..255"},
      {"text 5 \"low\"\n", ":4: text id \"5\" outside 9..65535"},
  };
  for (auto& c : cases) c.first = head + c.first;
  // All in one run, with a text before any language last.
  cases.push_back({"text 9 \"x\"\n", ":1: text before any language"});
  ExpectEachRefused("bad_attr", cases);
}

// chartdump --find on a generated chart: results in the order handed out, with identifiers.
TEST(ChartTools, FindNearestObjects) {
  const std::string desc = Write("find.txt",
                                 "map -80.2 25.7 -80.1 25.8 1000 1000\n"
                                 "layer 88\n"
                                 "point BCNSAW 0 15 uniqid=3 25.75,-80.13\n"
                                 "point BCNSAW 0 15 uniqid=1 25.75,-80.15\n"
                                 "point BCNSAW 0 15 25.75,-80.14\n"
                                 "point BCNSAW 0 15 value=2 uniqid=9 25.75,-80.16\n"
                                 "layer 5\n"
                                 "line COALNE 0 15 25.70,-80.2 25.80,-80.1\n"
                                 "layer 38\n"
                                 "area DEPARE 0 15 25.71,-80.19 25.71,-80.11 25.79,-80.11 25.79,-80.19\n");
  const std::string chart = ::testing::TempDir() + "/find.nv2";
  ASSERT_EQ(Exec(std::string(CHARTGEN_BIN) + " " + desc + " " + chart).status, 0);
  // Lines of "found" without their distances.
  auto results = [](const std::string& out) {
    std::string r;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      const size_t d = line.find(" distance ");
      // Removes the part from " distance " up to " uniqid", leaving "found class 8 record 40
      // uniqid 1". Lines without a distance, such as the closing one, pass unchanged.
      if (d != std::string::npos) line.erase(d, line.find(" uniqid") - d);
      r += line + "\n";
    }
    return r;
  };
  const ToolRun all = Exec(std::string(CHARTDUMP_BIN) + " --find point 25.75 -80.15 " + chart);
  ASSERT_EQ(all.status, 0) << all.err;
  // The search position is exactly that of the second beacon, so the first result has distance 0,
  // which can be compared without rounding.
  EXPECT_EQ(all.out.rfind("found class 8 record 40 distance 0 uniqid 1\n", 0), 0u) << all.out;
  // The nearest comes first: -80.15, then the two beacons 0.01 degree away on either side, then
  // -80.13 at 0.02. A beacon without uniqid prints a dash. The one with a value is stored as
  // record 44, yet it is found as the same class.
  EXPECT_EQ(results(all.out),
            "found class 8 record 40 uniqid 1\n"
            "found class 8 record 40 uniqid -\n"
            "found class 8 record 44 uniqid 9\n"
            "found class 8 record 40 uniqid 3\n"
            "end 0x10008111\n");
  const ToolRun plain = Exec(std::string(CHARTDUMP_BIN) + " --find point 25.75 -80.15 --valflag 0 --max 0.6 " + chart);
  // At this latitude 0.01 degree of longitude is about 0.54 nautical miles and 0.02 about 1.08, so
  // --max 0.6 keeps the near beacons and drops -80.13. --valflag 0 leaves out the one with a
  // value, although it is near enough.
  EXPECT_EQ(results(plain.out), "found class 8 record 40 uniqid 1\nfound class 8 record 40 uniqid -\nend 0x10008111\n");
  const ToolRun area = Exec(std::string(CHARTDUMP_BIN) + " --find area 25.75 -80.15 " + chart);
  // Inside the area the distance is 0, even though the edges are 0.04 degree away.
  EXPECT_EQ(area.out, "found class 41 record 32 distance 0 uniqid -\nend 0x10008111\n");
  const ToolRun outside = Exec(std::string(CHARTDUMP_BIN) + " --find area 25.705 -80.15 " + chart);
  // 25.705 lies south of the area's lower edge at 25.71. Being near is not enough for an area; the
  // position must be inside.
  EXPECT_EQ(outside.out, "end 0x10008111\n");
  // On the line's first vertex.
  const ToolRun line = Exec(std::string(CHARTDUMP_BIN) + " --find line 25.70 -80.2 " + chart);
  EXPECT_EQ(line.out, "found class 29 record 24 distance 0 uniqid -\nend 0x10008111\n");
  // The kind is point, line or area; another word is a usage error.
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --find corner 25.75 -80.15 " + chart).status, 2);
}

// chartdump --describe: the found features through the object list and their sentences; the
// buoy's group with a second light (not stored, the group marked invalid), the sounding left
// out, depths in the display unit.
TEST(ChartTools, DescribeObjectsAtAPosition) {
  // Each "grouped" ties a feature to the one after it, so buoy, two lights and topmark form one
  // group, which the topmark closes by not being grouped. The other points move west in steps of
  // 0.001 degree, which fixes the order of the results. The sounding is the farthest and must not
  // appear.
  const std::string desc = Write("describe.txt",
                                 "map -80.2 25.7 -80.1 25.8 1000 1000\n"
                                 "layer 88\n"
                                 "point BOYLAT 0 15 grouped COLOUR=3,4 BOYSHP=2 OBJNAM=9 25.75,-80.15\n"
                                 "point LIGHTS 0 15 grouped LITCHR=2 COLOUR=1 SIGPER=5 VALNMR=12 25.75,-80.15\n"
                                 "point LIGHTS 0 15 grouped LITCHR=2 COLOUR=3 SIGPER=5 VALNMR=12 25.75,-80.15\n"
                                 "point TOPMAR 0 15 COLOUR=2 TOPSHP=1 25.75,-80.15\n"
                                 "point UWTROC 0 15 WATLEV=4 25.75,-80.151\n"
                                 "point OBSTRN 0 15 CATOBS=6 VALSOU=12.5 25.75,-80.152\n"
                                 "point SOUNDG 0 15 value=3 25.75,-80.153\n"
                                 "layer 38\n"
                                 "area DEPARE 0 15 DRVAL1=10 DRVAL2=20 25.71,-80.19 25.71,-80.11 25.79,-80.11 25.79,-80.19\n"
                                 "language EN\n"
                                 "text 9 \"Alpha\"\n");
  const std::string chart = ::testing::TempDir() + "/describe.nv2";
  ASSERT_EQ(Exec(std::string(CHARTGEN_BIN) + " " + desc + " " + chart).status, 0);
  const ToolRun points = Exec(std::string(CHARTDUMP_BIN) + " --describe point 25.75 -80.15 --units ft " + chart);
  ASSERT_EQ(points.status, 0) << points.err;
  // The group gives one descriptor with the buoy as master and two slaves, the first light and the
  // topmark. The sentence therefore speaks of the white light and not the red one. The
  // obstruction's 12.5 m appear as 12.5 / 0.3048 = 41.01 ft. The count is 3, for the group, the
  // rocks and the obstruction.
  EXPECT_EQ(points.out,
            "descr 0 class 14 master 1 slaves 2 light 1 fog 0 top 1 valid 0 entries 12\n"
            "text 0 0x80000000 \"Red-green lateral buoy (can, i.e. cylindrical shape) \"Alpha\" having white "
            "flashing light with a period of 5 seconds and a range of 12 miles. Black topmark; shape: cone, point "
            "up.\"\n"
            "descr 1 class 154 master 0 slaves 0 light 0 fog 0 top 0 valid 1 entries 2\n"
            "text 1 0x80000000 \"Rocks (covers and uncovers).\"\n"
            "descr 2 class 96 master 0 slaves 0 light 0 fog 0 top 0 valid 1 entries 3\n"
            "text 2 0x80000000 \"Obstruction (foul area, Value of sounding:41.01 ft).\"\n"
            "count 3\n"
            "end 0x10008111\n");
  const ToolRun french = Exec(std::string(CHARTDUMP_BIN) + " --describe point 25.75 -80.15 --lang 1 " + chart);
  // The chart's own text "Alpha" stays as written, while the sentence around it changes with
  // --lang.
  EXPECT_NE(french.out.find("text 0 0x80000000 \"Bou\u00E9""e lat\u00E9rale (forme: cylindrique) rouge-verte "
                            "\"Alpha\" ayant un feu \u00E0 \u00E9""clats blanc avec une p\u00E9riode de 5 secondes "
                            "et une port\u00E9""e de 12 milles. Voyant noir; forme: c\u00F4ne, pointe en haut.\"\n"),
            std::string::npos)
      << french.out;
  // The class descriptions, value texts and attribute names of the language.
  EXPECT_NE(french.out.find("text 1 0x80000000 \"Rochers (couvre et d\u00E9""couvre).\"\n"
                            "descr 2 class 96 master 0 slaves 0 light 0 fog 0 top 0 valid 1 entries 3\n"
                            "text 2 0x80000000 \"Obstruction (zone malsaine, Valeur de la sonde:12.50 m).\"\n"),
            std::string::npos)
      << french.out;
  const ToolRun german = Exec(std::string(CHARTDUMP_BIN) + " --describe area 25.75 -80.15 --lang 3 " + chart);
  // Without --units the depths appear in metres, as the chart gives them.
  EXPECT_NE(german.out.find("text 0 0x80000000 \"Tiefengebiet (10-20 m).\"\n"), std::string::npos) << german.out;
  const ToolRun area = Exec(std::string(CHARTDUMP_BIN) + " --describe area 25.75 -80.15 --units fm " + chart);
  // A fathom is 1.8288 m, so 10 and 20 m become 5.47 and 10.94.
  EXPECT_EQ(area.out,
            "descr 0 class 41 master 0 slaves 0 light 0 fog 0 top 0 valid 1 entries 3\n"
            "text 0 0x80000000 \"Depth area (5.47-10.94 fms).\"\n"
            "count 1\n"
            "end 0x10008111\n");
  // The chart holds no line feature. An empty result still prints its count and the normal end.
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --describe line 25.75 -80.15 " + chart).out, "count 0\nend 0x10008111\n");
}

// An aerial-photo file from a description: its head against hand-written bytes, then the
// photo walks of chartdump in batches of ten, by view and range, and with the file test.
TEST(ChartTools, AerialPhotos) {
  // Thirteen photos in all: LEVELS.JPG, the one in the group and P0 to P10. That is one full batch
  // of ten and a second of three. The group lies apart from the others, so a view can miss it as a
  // whole.
  std::string text = "photos\nphoto -80.2 25.7 -80.1 25.8 1024 768 10 12 LEVELS.JPG\n"
                     "group -80.0 26.0 -79.9 26.1\nphoto -80.0 26.0 -79.9 26.1 512 512 0 15 \"IN GROUP.JPG\"\nendgroup\n";
  for (int i = 0; i < 11; ++i) text += "photo -80.2 25.7 -80.1 25.8 1024 768 0 15 P" + std::to_string(i) + ".JPG\n";
  const std::string desc = Write("photos.txt", text);
  const std::string card = ::testing::TempDir() + "/photos.ap";
  const ToolRun gen = Exec(std::string(CHARTGEN_BIN) + " " + desc + " " + card);
  ASSERT_EQ(gen.status, 0) << gen.err;
  const std::string s = Slurp(card);
  const std::vector<U8> bytes(s.begin(), s.end());
  // The slices below reach to byte 151, so a shorter file must stop the test here.
  ASSERT_GT(bytes.size(), 160u);
  // The photo file has a mark of its own, 0x1103EF70, stored low byte first, where a chart has
  // 0x081273AB.
  EXPECT_EQ(std::vector<U8>(bytes.begin(), bytes.begin() + 11),
            (std::vector<U8>{0x41, 0x80, 0x04, 0x00, 0x70, 0xEF, 0x03, 0x11, 0x10, 0x80, 0x82}));
  // The record at 8 has 3 bytes of head and 0x82, 130, of data, so it ends at 141. The entry there
  // takes 7 bytes and points to the byte after itself, 148 or 0x94.
  EXPECT_EQ(std::vector<U8>(bytes.begin() + 141, bytes.begin() + 151),
            (std::vector<U8>{0x04, 0x80, 0x04, 0x94, 0x00, 0x00, 0x00, 0x11, 0x80, 0x40}));   // list at 148
  const ToolRun all = Exec(std::string(CHARTDUMP_BIN) + " " + card);
  ASSERT_EQ(all.status, 0) << all.err;
  const POINT lb = M(25.7, -80.2), rt = M(25.8, -80.1);
  std::ostringstream first;
  first << "file " << bytes.size() << " mark 0x1103EF70\n"
        << "photo 0 \"LEVELS.JPG\" left " << lb.x << " bottom " << lb.y << " right " << rt.x << " top " << rt.y
        << " levels 10 12\n";
  EXPECT_EQ(all.out.rfind(first.str(), 0), 0u) << all.out;
  EXPECT_NE(all.out.find("photo 1 \"IN GROUP.JPG\""), std::string::npos);
  // Numbers run across groups and batches: LEVELS.JPG is 0 and the grouped photo 1, so P7 is 9.
  EXPECT_NE(all.out.find("photo 9 \"P7.JPG\""), std::string::npos);
  // A batch that stops at ten returns 0x1004000D, meaning that there is more to fetch; the last
  // one returns 0x80000000. Photo 10 must follow directly after the batch line.
  EXPECT_NE(all.out.find("batch 0 photos 10 result 0x1004000D\nphoto 10 \"P8.JPG\""), std::string::npos);
  EXPECT_NE(all.out.find("photo 12 \"P10.JPG\" left " + std::to_string(lb.x)), std::string::npos);
  EXPECT_NE(all.out.find("batch 1 photos 3 result 0x80000000\n"), std::string::npos);
  // The view of the first photos only: the group is passed over; a range of 0.5 (level 2)
  // leaves LEVELS.JPG out.
  const std::string view = " --view -80.3 25.6 -80.15 25.75 ";
  const ToolRun inView = Exec(std::string(CHARTDUMP_BIN) + view + card);
  EXPECT_EQ(inView.out.find("IN GROUP"), std::string::npos);
  // Without the grouped photo 12 remain, ten and then two.
  EXPECT_NE(inView.out.find("batch 1 photos 2 result 0x80000000\n"), std::string::npos) << inView.out;
  const ToolRun ranged = Exec(std::string(CHARTDUMP_BIN) + view + "--range 0.5 " + card);
  EXPECT_EQ(ranged.out.find("LEVELS"), std::string::npos);
  // LEVELS.JPG is for levels 10 to 12 and the range asks for level 2, so 11 photos remain, ten and
  // then one. The others cover 0 to 15.
  EXPECT_NE(ranged.out.find("batch 1 photos 1 result 0x80000000\n"), std::string::npos) << ranged.out;
  // Files on the card: P3.JPG only.
  const std::string folder = ::testing::TempDir() + "/photo_files";
  // The file is empty; its name in the folder is enough for the test below.
  ASSERT_EQ(Exec("mkdir -p " + folder + " && touch " + folder + "/P3.JPG").status, 0);
  const ToolRun onCard = Exec(std::string(CHARTDUMP_BIN) + " --files " + folder + view + card);
  // Skips the first line, which describes the file, and compares the rest exactly. P3.JPG is
  // numbered 0, so photos that are left out take neither a number nor a place in the batch.
  EXPECT_EQ(onCard.out.substr(onCard.out.find('\n') + 1),
            "photo 0 \"P3.JPG\" left " + std::to_string(lb.x) + " bottom " + std::to_string(lb.y) + " right " +
                std::to_string(rt.x) + " top " + std::to_string(rt.y) + " levels 0 15\nbatch 0 photos 1 result 0x80000000\n");
  // A cut photo file: error, exit 1.
  const std::string cut = Write("cut.ap", s.substr(0, 200));
  // The first photo record starts at 148 with 3 bytes of head and 0x40, 64, of data, so it would
  // end at 215. The 200 bytes kept break off inside it.
  const ToolRun c = Exec(std::string(CHARTDUMP_BIN) + " " + cut);
  EXPECT_EQ(c.status, 1);
}

}  // namespace
