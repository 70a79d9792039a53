// portgen, chartgen's ports item and portdump end to end: a description written into a ports
// image, stored in a chart and in a separate ports file, and read back as the chart task reads it.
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

namespace {

// Runs the ports and chart tools as child processes and compares their exit status, output and
// error text with what is expected. A description goes through Write to disk, through portgen to
// an image and through chartgen into a chart, and portdump prints it again. Exec sends output and
// errors to two fixed files in the temp directory and reads them back into a ToolRun, so commands
// must run one at a time.
struct ToolRun {
  int status;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The redirections bind to the last command of the line, so after a leading cd it is the tool's
// own output that is caught. A status of -1 means the shell did not exit normally.
ToolRun Exec(const std::string& command) {
  const std::string dir = ::testing::TempDir();
  const std::string out = dir + "/port_tools.out", err = dir + "/port_tools.err";
  const int raw = std::system((command + " >" + out + " 2>" + err).c_str());
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "/" + name;
  // The unnamed stream closes at the end of this statement, so the file is complete before a tool
  // is given its path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// "X,Y" in Mercator metres, moved by dx, dy.
std::string Metres(double lat, double lon, S32 dx = 0, S32 dy = 0) {
  const POSITION p{lat, lon};
  POINT m{};
  nv_DegrToMeter(&p, &m);
  return std::to_string(m.x + dx) + "," + std::to_string(m.y + dy);
}

// The literal is split after \xE7 because a hex escape takes in each hex digit that follows, and
// the a of ais is one. The byte is one Latin-1 character; portdump is expected to print it as the
// UTF-8 pair C3 A7. The first site's services=2:1,1 names item 2 with its record 1 and item 1
// without a record.
const char* const DESC =
    "language 1 \"English\"\n"
    "token 1 \"Fuel\"\n"
    "token 2 \"Diesel\"\n"
    "token 3 \"Slipway\"\n"
    "language 2 \"Fran\xE7" "ais\"\n"
    "token 1 \"Carburant\"\n"
    "token 2 \"Gazole\"\n"
    "token 3 \"Cale\"\n"
    "mode 1\n"
    "icon 7 0102\n"
    "group 1 1 0\n"
    "item 1 2 1 icon=1\n"
    "item 2 3 0\n"
    "table 13 2\n"
    "data 2 5 0A0B\n"
    "site port 25.7110,-80.2300 \"Harbour\" range=6 icon=10,-5 services=2:1,1\n"
    "site tide 25.7050,-80.2150 \"Gauge\" main=1\n";

TEST(PortTools, DescriptionToChartAndBack) {
  const std::string desc = Write("ports.txt", DESC);
  const std::string image = ::testing::TempDir() + "/ports.bin";
  ToolRun r = Exec(std::string(PORTGEN_BIN) + " " + desc + " " + image);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string chartDesc = Write("chart.txt", "map -80.6 25.4 -79.85 26.0 100 100\nlayer 38\nports ports.bin\n");
  const std::string chart = ::testing::TempDir() + "/PORTS.NV2";
  r = Exec("cd " + ::testing::TempDir() + " && " + CHARTGEN_BIN + " " + chartDesc + " " + chart);
  ASSERT_EQ(r.status, 0) << r.err;
  r = Exec(std::string(PORTDUMP_BIN) + " " + chart + " sites filter 11 3 count services 1 languages nearest 25.7050 -80.2150 2");
  ASSERT_EQ(r.status, 0) << r.err;
  // One portdump run answers several queries, printed in the order asked. Site 1's icon is its
  // position moved by 10,-5; site 2 has no icon offset, so both are equal. The nearest query
  // stands on site 2's own position, so 2 comes before 1.
  const std::string expected = "read 0x80000000 language 0x80000000\n"
                               "site 1 qualifier 1 flag 0x0006 pos " + Metres(25.7110, -80.2300) + " icon " +
                               Metres(25.7110, -80.2300, 10, -5) + " main - services 2 name \"Harbour\"\n"
                               "site 2 qualifier 5 flag 0x0220 pos " + Metres(25.7050, -80.2150) + " icon " +
                               Metres(25.7050, -80.2150) + " main 1 services 0 name \"Gauge\"\n"
                               "filter 0x80000000 first 0 last 1\n"
                               "count 2 range 4\n"
                               "tree 0x80000000\n"
                               "node 1 group 1 \"Fuel\"\n"
                               "node 2 item 1 \"Diesel\"\n"
                               "node 1 item 2 \"Slipway\"\n"
                               "principal 0x80000000 0,1 1,2\n"
                               "language 1 \"English\"\n"
                               "language 2 \"Fran\xC3\xA7" "ais\"\n"
                               "nearest 0x80000000 2 1\n";
  EXPECT_EQ(r.out, expected);
  // Language 2 for the tokens; a language that is not there falls back to 1.
  r = Exec(std::string(PORTDUMP_BIN) + " --lang 2 " + chart + " services 1");
  EXPECT_EQ(r.out.substr(0, r.out.find("node 2")), "read 0x80000000 language 0x80000000\ntree 0x80000000\nnode 1 group 1 \"Carburant\"\n");
  r = Exec(std::string(PORTDUMP_BIN) + " --lang 9 " + chart + " services 1");
  EXPECT_NE(r.out.find("\"Fuel\""), std::string::npos);
  // The separate ports file.
  const std::string bp2 = ::testing::TempDir() + "/PORTS.BP2";
  ASSERT_EQ(Exec(std::string(PORTGEN_BIN) + " " + desc + " " + bp2 + " --bp2").status, 0);
  // The lower-case ha finds Harbour. secondary is asked twice, before and after the filter,
  // because its answer depends on the filter in force.
  r = Exec(std::string(PORTDUMP_BIN) + " " + bp2 + " name ha 5 secondary 1 5 filter 11 3 secondary 1 5");
  EXPECT_EQ(r.status, 0) << r.err;
  // After reading only ports pass the filter: the tide station is no port's secondary site.
  EXPECT_EQ(r.out,
            "read 0x80000000 language 0x80000000\nname 0x80000000 1\nsecondary 0x10010003\n"
            "filter 0x80000000 first 0 last 1\nsecondary 0x80000000 2\n");
}

TEST(PortTools, ErrorsAndExitCodes) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"token 1 \"x\"\n", ":1: token before any language"},
      {"language 1 \"E\"\nsite boat 1,2 \"x\"\n", ":2: unknown site kind boat"},
      {"item 2 1 0\n", ":1: item numbers run from 1 in line order"},
      {"data 1 0 00\n", ":1: no table for item 1"},
      {"site port 1,2 \"unterminated\n", ":1: unterminated text"},
      {"language 1 \"E\"\nitem 1 1 0\n\nsite port 1,2 \"x\" services=1:2\n", ":4: service record beyond its table"},
      {"item 1 1 0\ntable 13 1\ndata 1 0 00 ref=1:2\n", ":3: reference beyond its table"},
  };
  // All in one run: each refused on a line of its own, in order, and none written; a good
  // description after them is still written.
  std::string args, errors;
  std::vector<std::string> outs;
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::string desc = Write("bad" + std::to_string(i) + ".txt", cases[i].text);
    outs.push_back(::testing::TempDir() + "/bad" + std::to_string(i) + ".bin");
    // A file left by an earlier run would make the check that nothing was written fail.
    std::remove(outs.back().c_str());
    args += " " + desc + " " + outs.back();
    errors += "portgen: " + desc + cases[i].error + "\n";
  }
  const std::string after = ::testing::TempDir() + "/after.bin";
  std::remove(after.c_str());
  // The good pair comes last, so it shows that refused descriptions do not stop the run; the
  // status is 1 all the same.
  const ToolRun bad = Exec(std::string(PORTGEN_BIN) + args + " " + Write("after.txt", DESC) + " " + after);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, errors);
  for (size_t i = 0; i < std::size(cases); i++) EXPECT_FALSE(std::ifstream(outs[i]).good()) << cases[i].text;
  EXPECT_FALSE(Slurp(after).empty());
  // Status 2 stands for a wrong command line, here no arguments and below an unknown query, and 1
  // for input that cannot be used.
  EXPECT_EQ(Exec(std::string(PORTDUMP_BIN)).status, 2);
  const std::string chartDesc = Write("noports.txt", "map -80.6 25.4 -79.85 26.0 100 100\nports missing.bin\n");
  const ToolRun g = Exec(std::string(CHARTGEN_BIN) + " " + chartDesc + " " + ::testing::TempDir() + "/NOPORTS.NV2");
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.err, "chartgen: " + chartDesc + ":2: cannot read ports file missing.bin\n");
  const std::string desc = Write("ports.txt", DESC);
  const std::string image = ::testing::TempDir() + "/cut.BP2";
  ASSERT_EQ(Exec(std::string(PORTGEN_BIN) + " " + desc + " " + image + " --bp2").status, 0);
  EXPECT_EQ(Exec(std::string(PORTDUMP_BIN) + " " + image + " bogus").status, 2);
  // A file cut inside its site table: the read escapes.
  std::string bytes = Slurp(image);
  bytes.resize(bytes.size() - 40);
  std::ofstream(image, std::ios::binary) << bytes;
  const ToolRun r = Exec(std::string(PORTDUMP_BIN) + " " + image + " sites");
  EXPECT_EQ(r.status, 1);
  // Only the start of the message is compared, since the offset depends on the image's layout.
  EXPECT_NE(r.err.find("portdump: " + image + ": read escaped at offset "), std::string::npos) << r.err;
}

}  // namespace
