// build/tools/nmeadump over a file of sentences, UBX and SiRF frames: one line per frame with
// its offset, name or reason and the items it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/nmea_frames.h"

namespace {

// Takes the directory of the unit's binary and looks for the tool beside it: TOLVIN_BIN
// "build/tolvin" gives "build/tools/nmeadump". The cut is at the last slash, so the path must hold
// one.
std::string Tool() {
  const char* bin = getenv("TOLVIN_BIN");
  std::string path = bin != nullptr ? bin : "build/tolvin";
  return path.substr(0, path.rfind('/')) + "/tools/nmeadump";
}

// Gives each test its own directory under /tmp, which the tool's input file goes into and which is
// removed with its contents after the test.
class NmeaDump : public ::testing::Test {
 protected:
  // Not const, because mkdtemp replaces the six X in place; after SetUp this is the real directory
  // name.
  char dir[40] = "/tmp/tolvin-nmeadump-XXXXXX";
  void SetUp() override { ASSERT_NE(mkdtemp(dir), nullptr); }
  void TearDown() override { ASSERT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0); }
  // Uses one fixed name, so a second call in a test replaces the first input. The temporary stream
  // is closed at the end of its statement, so the bytes are on file before the tool is started.
  std::string Write(const std::string& bytes) {
    const std::string path = std::string(dir) + "/input.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(NmeaDump, OneLinePerFrameInInputOrder) {
  // A stretch of input with the lines it must cause. A piece with no lines, such as the noise,
  // still moves the offsets of the pieces after it.
  struct Piece {
    std::string bytes;
    std::vector<std::string> lines;  // without the offset
  };
  NmeaBytes badSirf = NMEA_FRAMES_Sirf({0x02, 0x03});
  // The two payload bytes sit at 4 and 5 after the start bytes and the length, so byte 7 is the
  // low byte of the checksum. Flipping one bit there leaves the framing whole and breaks the sum
  // alone.
  badSirf[7] ^= 1;
  const std::vector<Piece> pieces = {
      {"$GPGLL,1*4D\r\n", {"OK GPGLL ck"}},
      {"$GPGLL,1*4E\r\n", {"BAD checksum"}},
      {"$GPGLL,1*4G\r\n", {"BAD hex"}},
      {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n", {"OK AIVDM ck"}},
      {"noise\n", {}},
      {"$GPGG", {"BAD restart"}},
      {"$GPZDA,1\r\n", {"OK GPZDA nock"}},
      {NMEA_FRAMES_Text(NMEA_FRAMES_UbxPosLLH(2500)), {"OK UBX-01-02 ck epe=2.500"}},
      {NMEA_FRAMES_Text(NMEA_FRAMES_UbxVelNED(100, 100, 100000)), {"OK UBX-01-12 ck cog=45.00"}},
      {NMEA_FRAMES_Text(NMEA_FRAMES_Ubx(0x05, 0x01, {0x06, 0x41})), {"BAD class"}},
      {NMEA_FRAMES_Text(NMEA_FRAMES_Ubx(0x01, 0x07, {})), {"BAD id"}},
      {std::string("\xb5\x61", 2), {"BAD sync"}},
      {NMEA_FRAMES_Text(NMEA_FRAMES_Sirf41(1234)), {"OK SIRF-41 ck epe=12.340"}},
      {NMEA_FRAMES_Text(badSirf), {"BAD checksum"}},
      {"$" + std::string(150, 'A') + "\r\n", {"BAD overlong"}},
  };
  std::string input;
  std::vector<std::string> expected;
  // The size of the input before a piece is appended is that piece's offset, so the line must be
  // built before the bytes are added.
  for (const Piece& p : pieces) {
    for (const std::string& line : p.lines) expected.push_back(std::to_string(input.size()) + " " + line);
    input += p.bytes;
  }
  const ChildResult r = TEST_RunProgram({Tool(), "--ublox", Write(input)}, {}, 30000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TEST_Lines(r.out), expected);
  // The first pieces at offsets written out by hand.
  ASSERT_GE(expected.size(), 4u);
  // Each of the first three sentences is 11 characters plus CR LF, 13 bytes, so the second starts
  // at 13 and the fourth at 39. This checks the running sum above against fixed numbers.
  EXPECT_EQ(expected[1], "13 BAD checksum");
  EXPECT_EQ(expected[3], "39 OK AIVDM ck");
}

// A fixed log of a receiver's seconds (GGA, RMC, GSA, three GSV, VTG) with heading, GLONASS,
// unchecked and lower-case sentences, a bad checksum, an overlong and a cut sentence, noise and
// UBX frames: the tool's lines are pinned to the byte, so a faster intake changes no item of any
// frame. The expected lines were written by the tool before the intake was reworked.
TEST(NmeaDumpFixedLog, LinesAreUnchangedToTheByte) {
  const std::string data = std::string(TOLVIN_SOURCE_DIR) + "/tests/instruments/data/";
  std::ifstream expected(data + "nmeadump_fixed.expected", std::ios::binary);
  ASSERT_TRUE(expected.good());
  const std::string want((std::istreambuf_iterator<char>(expected)), std::istreambuf_iterator<char>());
  // An empty expected file would match a tool that prints nothing.
  ASSERT_FALSE(want.empty());
  const ChildResult r = TEST_RunProgram({Tool(), data + "nmeadump_fixed.nmea"}, {}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, want);
  // The same log counted: every frame of the lines above.
  const ChildResult c = TEST_RunProgram({Tool(), "--count", data + "nmeadump_fixed.nmea"}, {}, 60000);
  ASSERT_EQ(c.status, 0) << c.err;
  // The expected totals come from the pinned lines themselves: one line is one frame, and those
  // without " BAD " count as ok. Ten lines with three bad ones would give "frames 10 ok 7 bad 3".
  const std::vector<std::string> lines = TEST_Lines(want);
  const auto bad = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" BAD ") != std::string::npos; });
  EXPECT_EQ(c.out, "frames " + std::to_string(lines.size()) + " ok " + std::to_string(lines.size() - static_cast<size_t>(bad)) +
                       " bad " + std::to_string(bad) + "\n");
}

// A decoder of the sentences written here from NMEA 0183 alone: fields split at commas,
// "ddmm.mmmm"/"dddmm.mmmm" positions, knots to metres per second.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  const std::string body = text.substr(0, text.find('*'));
  std::stringstream in(body);
  std::string f;
  while (std::getline(in, f, ',')) fields.push_back(f);
  // getline yields no last field when the text ends in a comma, so it is added here: "a,b,," has
  // four fields, the last two empty.
  if (!body.empty() && body.back() == ',') fields.push_back("");
  return fields;
}
// The first degreeDigits characters are whole degrees and the rest are minutes: "01131.1000" with
// 3 digits and "E" is 11 + 31.1 / 60 = 11.51833. South and west come out negative.
double Degrees(const std::string& f, int degreeDigits, const std::string& hemisphere) {
  const double d = std::stod(f.substr(0, degreeDigits)) + std::stod(f.substr(degreeDigits)) / 60.0;
  return hemisphere == "S" || hemisphere == "W" ? -d : d;
}
// Collects the "name=value" words of an output line. Words without "=", such as the offset, the
// verdict and the frame name, are dropped; a name that came twice would keep its last value.
std::map<std::string, std::string> Keys(const std::string& line) {
  std::map<std::string, std::string> keys;
  std::stringstream in(line);
  std::string word;
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq != std::string::npos) keys[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return keys;
}

// One second of receiver data, kept mostly as the text that goes into the sentences, so the
// expected values are decoded from exactly what the tool reads.
struct Epoch {
  std::string time, date, lat, ns, lon, ew, knots, course, fix, sats, hdop, alt;
  std::vector<int> used;
  std::vector<std::vector<int>> satellites;  // number, elevation, azimuth, snr
};

std::vector<Epoch> Epochs() {
  std::vector<Epoch> epochs;
  // Twelve epochs are more than the ten places of the speed ring, so the oldest speeds drop out of
  // the mean in the last two. The course stays below 360: the last is 10 + 29 x 11 = 329, plus
  // .25.
  for (int i = 0; i < 12; i++) {
    Epoch e;
    char buf[32];
    snprintf(buf, sizeof(buf), "1020%02d.00", 10 + i);
    e.time = buf;
    e.date = "140621";
    snprintf(buf, sizeof(buf), "48%02d.%04d", 7 + i % 3, 380 + 37 * i);
    e.lat = buf;
    e.ns = i % 5 == 4 ? "S" : "N";
    snprintf(buf, sizeof(buf), "011%02d.%04d", 31 + i, 1000 + 91 * i);
    e.lon = buf;
    e.ew = i % 4 == 3 ? "W" : "E";
    e.knots = std::to_string(2 + 3 * i) + ".5";
    e.course = std::to_string(10 + 29 * i) + ".25";
    e.fix = i % 3 == 0 ? "2" : "1";
    e.sats = std::to_string(4 + i % 7);
    e.hdop = "1." + std::to_string(i % 10);
    e.alt = std::to_string(100 + i) + ".4";
    // Satellite 4 is in use in each epoch, the second one moves through 12, 13 and 14, and 30 is
    // never in use, so the in-use mark is checked both set and absent.
    e.used = {4, 12 + i % 3};
    e.satellites = {{4, 40, 83, 46}, {12, 45, 300, 38}, {13, 10 + i, 200, 30}, {14, 22, 228, 45}, {30, 5, 5, 15 + i}};
    epochs.push_back(e);
  }
  return epochs;
}

// Builds five sentences per epoch (RMC, GGA, GSA, two GSV), runs the tool over them as a u-blox
// and as another receiver, and compares each line with values decoded here from the same text. The
// order matters: the GSV check looks back to the GSA of its epoch.
TEST_F(NmeaDump, GpsSentencesAgreeWithAnNmeaDecoder) {
  const std::vector<Epoch> epochs = Epochs();
  std::string input;
  std::vector<std::string> texts;
  for (const Epoch& e : epochs) {
    texts.push_back("GPRMC," + e.time + ",A," + e.lat + "," + e.ns + "," + e.lon + "," + e.ew + "," + e.knots + "," +
                    e.course + "," + e.date + ",,");
    texts.push_back("GPGGA," + e.time + "," + e.lat + "," + e.ns + "," + e.lon + "," + e.ew + "," + e.fix + "," + e.sats +
                    "," + e.hdop + "," + e.alt + ",M,46.9,M,,");
    std::string gsa = "GPGSA,A,3";
    // GSA has twelve places for satellite numbers; unused ones stay as empty fields so that the
    // three values after them keep their positions.
    for (size_t k = 0; k < 12; k++) gsa += "," + (k < e.used.size() ? std::to_string(e.used[k]) : std::string());
    texts.push_back(gsa + ",2.5,1.3,2.1");
    for (int m = 1; m <= 2; m++) {
      std::string gsv = "GPGSV,2," + std::to_string(m) + ",05";
      // Four satellites fit one message: the first takes indexes 0 to 3, the second only index 4,
      // since there are five.
      for (size_t k = 4 * (m - 1); k < std::min<size_t>(4 * m, e.satellites.size()); k++) {
        for (int v : e.satellites[k]) gsv += "," + std::to_string(v);
      }
      texts.push_back(gsv);
    }
  }
  for (const std::string& t : texts) input += NMEA_FRAMES_Sentence(t);
  const std::string path = Write(input);
  for (bool ublox : {true, false}) {
    std::vector<std::string> args = {Tool()};
    if (ublox) args.push_back("--ublox");
    args.push_back(path);
    const ChildResult r = TEST_RunProgram(args, {}, 30000);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = TEST_Lines(r.out);
    // Line i is matched with sentence i below, so a different count must stop the test here.
    ASSERT_EQ(lines.size(), texts.size());
    std::vector<double> speeds;
    size_t speedLines = 0;
    for (size_t i = 0; i < texts.size(); i++) {
      const std::vector<std::string> f = Fields(texts[i]);
      std::map<std::string, std::string> k = Keys(lines[i]);
      SCOPED_TRACE(texts[i] + " -> " + lines[i]);
      if (f[0] == "GPRMC" || f[0] == "GPGGA") {
        // RMC has a status field before the latitude and GGA has none, so the position starts at
        // field 3 or 2.
        const int o = f[0] == "GPRMC" ? 3 : 2;
        ASSERT_TRUE(k.count("lat") && k.count("lon"));
        EXPECT_NEAR(std::stod(k["lat"]), Degrees(f[o], 2, f[o + 1]), 2e-5);
        EXPECT_NEAR(std::stod(k["lon"]), Degrees(f[o + 2], 3, f[o + 3]), 2e-5);
      }
      if (f[0] == "GPRMC") {
        // Turns "ddmmyy" and "hhmmss.ss" round: 140621 and 102010.00 become
        // "2021-06-14T10:20:10Z".
        const std::string t = "20" + f[9].substr(4, 2) + "-" + f[9].substr(2, 2) + "-" + f[9].substr(0, 2) + "T" +
                              f[1].substr(0, 2) + ":" + f[1].substr(2, 2) + ":" + f[1].substr(4, 2) + "Z";
        EXPECT_EQ(k["time"], t);
        speeds.push_back(std::stod(f[7]) * 1852.0 / 3600.0);
        double expected = speeds.back();
        if (!ublox) {
          // The mean of a ring of the last ten speeds, empty places counting 0.
          expected = 0.0;
          // The first speed, 2.5 knots or 1.286 m/s, gives a mean of only 0.129. Speeds whose line
          // shows no "sog" are summed as well.
          for (size_t j = speeds.size() > 10 ? speeds.size() - 10 : 0; j < speeds.size(); j++) expected += speeds[j];
          expected *= 0.1;
        }
        // Once the first sentence has announced the port as the source in use ("CGPS"), a
        // receiver other than u-blox writes its speed at every second sample only.
        if (ublox || i == 0) {
          ASSERT_TRUE(k.count("sog"));
        }
        if (k.count("sog")) {
          EXPECT_NEAR(std::stod(k["sog"]), expected, 1e-3);
          speedLines++;
        }
        EXPECT_NEAR(std::stod(k["cog"]), std::stod(f[8]), 0.005);
      } else if (f[0] == "GPGGA") {
        EXPECT_EQ(k["fix"], std::to_string(std::stoi(f[6])));
        EXPECT_EQ(k["sats"], std::to_string(std::stoi(f[7])));
        EXPECT_NEAR(std::stod(k["hdop"]), std::stod(f[8]), 0.005);
        EXPECT_NEAR(std::stod(k["alt"]), std::stod(f[9]), 0.005);
        EXPECT_EQ(k.count("epe"), ublox ? 0u : 1u);  // HDOP x 5.3 only for other receivers
      } else if (f[0] == "GPGSA") {
        EXPECT_EQ(k["gsm"], f[2]);
      } else {
        const int total = std::stoi(f[1]), number = std::stoi(f[2]);
        std::vector<int> used;
        // Going back by the message number lands on the GSA for both messages. Its satellite
        // numbers are fields 3 to 14; the last three fields are left out.
        for (size_t j = 3; j < Fields(texts[i - number]).size() - 3; j++) {
          const std::string u = Fields(texts[i - number])[j];
          if (!u.empty()) used.push_back(std::stoi(u));
        }
        for (size_t b = 0; 4 + 4 * b + 3 < f.size(); b++) {
          const int n = std::stoi(f[4 + 4 * b]);
          const std::string in = std::find(used.begin(), used.end(), n) != used.end() ? "/u" : "";
          // Channels run on across messages: the first satellite of message 2 is 4 x 1 + 1 + 0,
          // "sat5".
          const std::string key = "sat" + std::to_string(4 * (number - 1) + 1 + b);
          EXPECT_EQ(k[key], f[4 + 4 * b] .substr(f[4 + 4 * b].find_first_not_of('0')) + "/" +
                                std::to_string(std::stoi(f[5 + 4 * b])) + "/" + std::to_string(std::stoi(f[6 + 4 * b])) +
                                "/" + std::to_string(std::stoi(f[7 + 4 * b])) + in)
              << key;
        }
        if (number == total) {
          // The last message clears the channels beyond its group: with two messages, 9 to 20 read
          // "0".
          for (int c = 4 * total + 1; c <= 20; c++) EXPECT_EQ(k["sat" + std::to_string(c)], "0");
        }
      }
    }
    // A missing "sog" is passed over in the loop for other receivers, so this count makes sure
    // that speeds kept coming: half of the twelve there, all of them for u-blox.
    EXPECT_GE(speedLines, ublox ? 12u : 6u);
  }
}

TEST_F(NmeaDump, PortsAndBadArguments) {
  const std::string path = Write(NMEA_FRAMES_Text(NMEA_FRAMES_UbxPosLLH(1500)));
  for (const char* port : {"external", "internal", "network"}) {
    const ChildResult r = TEST_RunProgram({Tool(), "--port", port, path}, {}, 30000);
    EXPECT_EQ(r.status, 0) << port;
    EXPECT_EQ(TEST_Lines(r.out), std::vector<std::string>{"0 OK UBX-01-02 ck epe=1.500"}) << port;
  }
  // An unknown port, an option without its value, an unknown option, two inputs and a file that
  // does not exist must each end with status 2 and the usage text on the error stream, with
  // nothing on the output.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--port", "serial", path}, {"--port"}, {"--speed", path}, {path, path}, {std::string(dir) + "/missing"}}) {
    std::vector<std::string> argv = {Tool()};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildResult r = TEST_RunProgram(argv, {}, 30000);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
}

}  // namespace
