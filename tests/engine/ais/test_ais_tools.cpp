// The AIS talker and nmeadump --ais together: the demonstration scene's sentences, with the own
// boat's RMC and GGA, through the unit's framer, parser, decoder and collision values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ToolsDir() {
  const char* bin = getenv("TOLVIN_BIN");
  const std::string path = bin != nullptr ? bin : "build/tolvin";
  return path.substr(0, path.rfind('/')) + "/tools/";
}

// Standard output of a command line (the tools' arguments are our own paths, without quotes).
std::string RunTool(const std::string& command, int* pStatus) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *pStatus = pclose(pipe);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of key=... in a target line ("" when absent); quoted values without their quotes.
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  size_t start = at + key.size() + 2;
  if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
  return line.substr(start, line.find(' ', start) - start);
}

class AisTools : public ::testing::Test {
 protected:
  char dir[40] = "/tmp/tolvin-aistools-XXXXXX";
  void SetUp() override { ASSERT_NE(mkdtemp(dir), nullptr); }
  void TearDown() override { ASSERT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0); }
};

struct SceneVessel {
  unsigned mmsi;
  double lat, lon, sog, cog;
  const char* name;
  const char* call;
  const char* flag;
};

TEST_F(AisTools, DemoSceneThroughTheUnitsIntake) {
  int status = -1;
  const std::string talk = RunTool(ToolsDir() + "aistalk --dry-run --seconds 7 --gps /dev/null " TOLVIN_SOURCE_DIR
                                            "/assets/ais/demo.scene",
                               &status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> sentences = Lines(talk);
  // Per second two GPS sentences and eight position reports; static data at seconds 0 and 6:
  // six class A vessels in two fragments and two class B vessels in parts A and B.
  ASSERT_EQ(sentences.size(), 7u * 10u + 2u * (6u * 2u + 2u * 2u));
  size_t vdm = 0, gps = 0;
  for (const std::string& s : sentences) {
    vdm += s.rfind("!AIVDM,", 0) == 0 ? 1 : 0;
    gps += s.rfind("$GPRMC,", 0) == 0 || s.rfind("$GPGGA,", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(vdm + gps, sentences.size());
  EXPECT_EQ(gps, 14u);

  const std::string input = std::string(dir) + "/scene.nmea";
  {
    std::ofstream out(input, std::ios::binary);
    for (const std::string& s : sentences) out << s << "\r\n";
  }
  const std::vector<std::string> dump = Lines(RunTool(ToolsDir() + "nmeadump --ais " + input + " 2>/dev/null", &status));
  ASSERT_EQ(status, 0);
  size_t frames = 0;
  std::map<unsigned, std::string> targets;
  std::vector<unsigned> order;
  std::string pool;
  for (const std::string& line : dump) {
    if (line.find(" OK AIVDM ") != std::string::npos) {
      frames++;
      EXPECT_NE(line.find(" ais=0x80000000 frag="), std::string::npos) << line;
    }
    if (line.rfind("pool ", 0) == 0) pool = line;
    if (line.rfind("target ", 0) == 0) {
      const unsigned mmsi = static_cast<unsigned>(std::stoul(Field(line, "mmsi")));
      targets[mmsi] = line;
      order.push_back(mmsi);
    }
  }
  EXPECT_EQ(frames, vdm);
  EXPECT_EQ(pool, "pool 8");
  ASSERT_EQ(order.size(), 8u);
  for (size_t i = 1; i < order.size(); i++) EXPECT_LT(order[i - 1], order[i]);

  const SceneVessel scene[] = {
      {366123456, 25.708, -80.1665, 10, 270, "GULF STREAM", "WDC1234", "USA"},
      {244650123, 25.760, -80.180, 12, 180, "NOORDZEE", "PD1234", "Netherlands"},
      {209000001, 25.650, -80.250, 8, 0, "AGIOS NIKOLAOS", "5BCD2", "Cyprus"},
      {235012345, 25.740, -80.300, 0, 0, "LADY ANNE", "MABC3", "United Kingdom"},
      {338000001, 25.690, -80.200, 5.5, 300, "SEA SPRAY", "WDE5678", "USA"},
      {316001234, 25.720, -80.150, 15, 200, "NORTHERN LIGHT", "CFN4321", "Canada"},
      {538004567, 25.800, -80.100, 14, 240, "PACIFIC TRADER", "V7AB9", "Marshall Is"},
      {636012345, 25.620, -80.120, 9, 200, "MONROVIA STAR", "A8CD4", "Liberia"},
  };
  for (const SceneVessel& v : scene) {
    ASSERT_EQ(targets.count(v.mmsi), 1u) << v.mmsi;
    const std::string& line = targets[v.mmsi];
    EXPECT_EQ(Field(line, "flag"), v.flag) << line;
    EXPECT_EQ(Field(line, "name"), v.name) << line;
    EXPECT_EQ(Field(line, "call"), v.call) << line;
    EXPECT_DOUBLE_EQ(std::stod(Field(line, "sog")), v.sog) << line;
    EXPECT_DOUBLE_EQ(std::stod(Field(line, "cog")), v.cog) << line;
    // The last report was sent after six seconds of travel.
    const double nm = v.sog * 6.0 / 3600.0;
    const double lat = v.lat + nm * std::cos(v.cog * M_PI / 180.0) / 60.0;
    const double lon = v.lon + nm * std::sin(v.cog * M_PI / 180.0) / (60.0 * std::cos(lat * M_PI / 180.0));
    const std::string pos = Field(line, "pos");
    const size_t comma = pos.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_NEAR(std::stod(pos.substr(0, comma)), lat, 2e-6) << line;
    EXPECT_NEAR(std::stod(pos.substr(comma + 1)), lon, 2e-6) << line;
    EXPECT_GT(std::stoul(Field(line, "time")), 1600000000ul) << line;
  }
  // The vessel head-on 3 NM ahead closes at up to 16 knots (the own speed is the NMEA task's
  // average of the RMC speeds so far): closest approach within a cable, in 11 to 16 minutes;
  // every other vessel passes clear.
  const std::string& headOn = targets[366123456];
  EXPECT_LT(std::stod(Field(headOn, "cpa")), 0.2) << headOn;
  EXPECT_GT(std::stod(Field(headOn, "tcpa")), 11.0) << headOn;
  EXPECT_LT(std::stod(Field(headOn, "tcpa")), 16.0) << headOn;
  for (const SceneVessel& v : scene) {
    if (v.mmsi != 366123456) {
      EXPECT_GT(std::stod(Field(targets[v.mmsi], "cpa")), 0.5) << targets[v.mmsi];
    }
  }
  // Class A static data: ship type, dimensions, IMO, ETA, destination, draught.
  EXPECT_EQ(Field(headOn, "type"), "70");
  EXPECT_EQ(Field(headOn, "dim"), "120,30,12,12");
  EXPECT_EQ(Field(headOn, "imo"), "9074729");
  EXPECT_EQ(Field(headOn, "eta"), "140700,183000");
  EXPECT_EQ(Field(headOn, "dest"), "MIAMI");
  EXPECT_EQ(Field(headOn, "draught"), "8.5");
  EXPECT_EQ(Field(targets[338000001], "dim"), "9,3,2,2");
}

// Scene lines on standard input join the scene: a new vessel is reported with its static data
// from its first second, a vessel of a known MMSI is replaced (here it turns), and a line that
// cannot be read is reported and skipped.
TEST_F(AisTools, LinesOnStandardInputJoinTheScene) {
  const std::string more = std::string(dir) + "/more.txt";
  {
    std::ofstream out(more);
    out << "vessel 100000001 class=A 25.900,-79.900 sog=5 cog=45 name=\"LATE ARRIVAL LONG\"\n"
        << "vessel 366123456 class=A 25.708,-80.1665 sog=10 cog=90 name=\"GULF STREAM\"\n"
        << "vessel nonsense\n";
  }
  const std::string talked = std::string(dir) + "/talk.nmea", errors = std::string(dir) + "/errors.txt";
  int status = -1;
  const std::string talk = RunTool(ToolsDir() + "aistalk --dry-run --seconds 2 --stdin " TOLVIN_SOURCE_DIR
                                                "/assets/ais/demo.scene < " + more + " 2> " + errors,
                                   &status);
  ASSERT_EQ(status, 0);
  {
    std::ofstream out(talked, std::ios::binary);
    for (const std::string& s : Lines(talk)) out << s << "\r\n";
  }
  std::ifstream err(errors);
  const std::string errorText((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(errorText, "aistalk: standard input: cannot read \"vessel nonsense\"\n");
  const std::vector<std::string> dump = Lines(RunTool(ToolsDir() + "nmeadump --ais " + talked + " 2>/dev/null", &status));
  ASSERT_EQ(status, 0);
  std::map<unsigned, std::string> targets;
  for (const std::string& line : dump) {
    if (line.rfind("target ", 0) == 0) targets[static_cast<unsigned>(std::stoul(Field(line, "mmsi")))] = line;
  }
  ASSERT_EQ(targets.size(), 9u);
  EXPECT_EQ(targets.begin()->first, 100000001u) << "the pool keeps MMSI order";
  EXPECT_EQ(Field(targets[100000001], "name"), "LATE ARRIVAL LONG");
  EXPECT_DOUBLE_EQ(std::stod(Field(targets[100000001], "cog")), 45.0);
  EXPECT_DOUBLE_EQ(std::stod(Field(targets[366123456], "cog")), 90.0) << "the known vessel was replaced";
}

TEST_F(AisTools, NmeadumpShowsEachDecoderAnswer) {
  const std::string input = std::string(dir) + "/lines.nmea";
  {
    std::ofstream out(input, std::ios::binary);
    out << "!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0A\r\n"  // hand-armoured type 1
        << "!AIVDM,1,1,,C,15M:Ih001sr@iMP>eM81j1Jt0000,0*08\r\n"  // channel C: refused
        << "!AIVDM,2,2,7,A,0,0*21\r\n";                            // a second fragment alone
  }
  int status = -1;
  const std::vector<std::string> dump = Lines(RunTool(ToolsDir() + "nmeadump --ais " + input + " 2>/dev/null", &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(dump.size(), 5u);
  EXPECT_EQ(dump[0], "0 OK AIVDM ck ais=0x80000000 frag=1/1");
  EXPECT_EQ(dump[1], "49 OK AIVDM ck ais=0x10000830 frag=0/0");
  EXPECT_EQ(dump[2], "98 OK AIVDM ck ais=0x10000830 frag=2/2");
  EXPECT_EQ(dump[3], "pool 1");
  EXPECT_EQ(dump[4],
            "target 0 mmsi=366123456 flag=\"USA\" msg=1 status=0 rot=0.0000,R sog=12.3 acc=1 pos=25.7080000,-80.2220000 "
            "cog=45.6 hdg=45 sec=30 cpa=0.000 tcpa=0.00 time=0");
}

// nmeadump --binary: addressed and broadcast binary messages, one and two fragments, a bad
// checksum and a line of another kind.
TEST_F(AisTools, BinaryMessagesThroughNmeadump) {
  const std::string file = std::string(dir) + "/binary.nmea";
  std::ofstream(file) << "!AIABM,1,1,0,230123456,1,6,1P0w,2*53\r\n"
                         "!AIBBM,2,1,5,2,8,1P0w,0*43\r\n"
                         "!AIBBM,2,2,5,2,8,w,4*15\r\n"
                         "!AIABM,1,1,0,230123456,1,6,1P0w,2*54\r\n"
                         "$GPRMC,1*00\r\n";
  int status = -1;
  const std::vector<std::string> lines = Lines(RunTool(ToolsDir() + "nmeadump --binary " + file, &status));
  EXPECT_EQ(status, 0);
  const std::vector<std::string> want = {
      "0 ABM ais=0x80000000 frag=1/1 seq=0 dest=230123456 chan=1 msg=6 bits=22 data=06003c",
      "38 BBM ais=0x80000000 frag=1/2 seq=5 chan=2 msg=8 pending",
      "66 BBM ais=0x80000000 frag=2/2 seq=5 chan=2 msg=8 bits=26 data=06003fc0",
      "91 ABM ais=0x10000805 frag=0/0",
      "129 SKIP"};
  EXPECT_EQ(lines, want);
  RunTool(ToolsDir() + "nmeadump --binary --ais " + file + " 2>/dev/null", &status);
  EXPECT_NE(status, 0);  // --binary stands alone
}

}  // namespace
