// build/tools/nmeadump over a file of sentences, UBX and SiRF frames: one line per frame with
// its offset, name or reason and the items it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/nmea_frames.h"

namespace {

std::string Tool() {
  const char* bin = getenv("TOLVIN_BIN");
  std::string path = bin != nullptr ? bin : "build/tolvin";
  return path.substr(0, path.rfind('/')) + "/tools/nmeadump";
}

class NmeaDump : public ::testing::Test {
 protected:
  char dir[40] = "/tmp/tolvin-nmeadump-XXXXXX";
  void SetUp() override { ASSERT_NE(mkdtemp(dir), nullptr); }
  void TearDown() override { ASSERT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0); }
  std::string Write(const std::string& bytes) {
    const std::string path = std::string(dir) + "/input.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(NmeaDump, OneLinePerFrameInInputOrder) {
  struct Piece {
    std::string bytes;
    std::vector<std::string> lines;  // without the offset
  };
  NmeaBytes badSirf = NMEA_FRAMES_Sirf({0x02, 0x03});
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
  for (const Piece& p : pieces) {
    for (const std::string& line : p.lines) expected.push_back(std::to_string(input.size()) + " " + line);
    input += p.bytes;
  }
  const ChildResult r = TEST_RunProgram({Tool(), "--ublox", Write(input)}, {}, 30000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TEST_Lines(r.out), expected);
  // The first pieces at offsets written out by hand.
  ASSERT_GE(expected.size(), 4u);
  EXPECT_EQ(expected[1], "13 BAD checksum");
  EXPECT_EQ(expected[3], "39 OK AIVDM ck");
}

TEST_F(NmeaDump, PortsAndBadArguments) {
  const std::string path = Write(NMEA_FRAMES_Text(NMEA_FRAMES_UbxPosLLH(1500)));
  for (const char* port : {"external", "internal", "network"}) {
    const ChildResult r = TEST_RunProgram({Tool(), "--port", port, path}, {}, 30000);
    EXPECT_EQ(r.status, 0) << port;
    EXPECT_EQ(TEST_Lines(r.out), std::vector<std::string>{"0 OK UBX-01-02 ck epe=1.500"}) << port;
  }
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
