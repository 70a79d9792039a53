// The unit's program with its serial ports: at the run state the receivers on host/ttyO1 and,
// after the forced capture of the external port, host/ttyO3 get the SiRF frame that switches
// them to NMEA; UBX frames written into host/ttyO1 reach the data store, read back with the
// host verb "item". A fresh board without options (burn-in) sends no frame.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/child_process.h"
#include "support/nmea_frames.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

const std::string kSirfSwitch = NMEA_FRAMES_Text({0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01,
                                                  0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                                                  0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0x01, 0x27, 0xB0, 0xB3});
constexpr int kDeadlineMs = 180000;

// The peer end of one serial port, raw, read without waiting.
struct Peer {
  int fd = -1;
  std::string received;
  bool Open(const std::string& path) {
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct termios tio;
    if (tcgetattr(fd, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd, TCSANOW, &tio);
    }
    return true;
  }
  void Poll() {
    char buffer[512];
    ssize_t n = 0;
    while (fd >= 0 && (n = read(fd, buffer, sizeof(buffer))) > 0) received.append(buffer, static_cast<size_t>(n));
  }
  void Write(const std::string& bytes) { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  ~Peer() {
    if (fd >= 0) close(fd);
  }
};

struct UnitRun {
  std::string board;
  ChildResult result;
  std::thread thread;
  UnitRun(const std::string& suffix, const std::vector<std::string>& args) : board(TEST_FreshBoard(suffix)) {
    std::vector<std::string> argv = {TEST_UnitBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    thread = std::thread([this, argv] { result = TEST_RunProgram(argv, {"TOLVIN_BOARD=" + board}, kDeadlineMs + 60000); });
  }
  void Control(const std::string& line) {
    std::ofstream(board + "/host/ctl") << line << "\n";
  }
  std::string Items() { return TEST_ReadFile(board + "/host/items.log"); }
  // The value columns of the last line of an item: "valid|expired <u32> <f32>".
  std::string Last(const std::string& id) {
    std::istringstream lines(Items());
    std::string line, last;
    while (std::getline(lines, line)) {
      const size_t at = line.find(" " + id + " ");
      if (at != std::string::npos) last = line.substr(at + id.size() + 2);
    }
    return last;
  }
  ChildResult End() {
    Control("term");
    thread.join();
    return result;
  }
};

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(InstrumentsRun, RunStateSwitchesReceiversAndUbxFramesReachTheItems) {
  UnitRun unit("nmea-run", {"fake_transducer", "nodisclaimer"});
  ASSERT_TRUE(TEST_WaitFor([&] { return Exists(unit.board + "/host/ttyO1") && Exists(unit.board + "/host/ttyO3") &&
                                        Exists(unit.board + "/host/ctl"); },
                           kDeadlineMs));
  Peer gps, external;
  ASSERT_TRUE(gps.Open(unit.board + "/host/ttyO1"));
  ASSERT_TRUE(external.Open(unit.board + "/host/ttyO3"));
  EXPECT_TRUE(TEST_WaitFor([&] {
    gps.Poll();
    external.Poll();
    return gps.received.find(kSirfSwitch) != std::string::npos &&
           external.received.find(kSirfSwitch) != std::string::npos;
  }, kDeadlineMs));
  EXPECT_EQ(gps.received, kSirfSwitch);
  EXPECT_EQ(external.received, kSirfSwitch);

  gps.Write(NMEA_FRAMES_Text(NMEA_FRAMES_UbxPosLLH(2500)) + NMEA_FRAMES_Text(NMEA_FRAMES_UbxVelNED(100, 100, 100000)));
  auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(10);
  EXPECT_TRUE(TEST_WaitFor([&] {
    if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
      unit.Control("item IEPE IHDG");
      asked = std::chrono::steady_clock::now();
    }
    return unit.Last("IEPE") == "valid 1075838976 2.5" && unit.Last("IHDG") == "valid 1110704128 45";
  }, kDeadlineMs)) << unit.Items();
  unit.Control("item TURT TNME SNOE SGPP SCCG GPSE");
  EXPECT_TRUE(TEST_WaitFor([&] { return !unit.Last("GPSE").empty(); }, kDeadlineMs));
  const std::pair<const char*, const char*> items[] = {{"TURT", "valid 2 "}, {"TNME", "valid 19 "}, {"SNOE", "valid 0 "},
                                                       {"SGPP", "valid 14 "}, {"SCCG", "valid 1 "}, {"GPSE", "valid 0 "}};
  for (const auto& item : items) EXPECT_EQ(unit.Last(item.first).rfind(item.second, 0), 0u) << item.first << " " << unit.Last(item.first);

  const ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("T_STARTUP_vStartSystem: run state 3"), std::string::npos);
  for (const char* name : {"T_NMEA_vGPSDetected", "T_NMEA_vHandleTimer"}) {
    const std::string line = std::string(name) + ": not in this build";
    const size_t first = r.out.find(line);
    EXPECT_NE(first, std::string::npos) << name;
    EXPECT_EQ(r.out.find(line, first + 1), std::string::npos) << name;
  }
}

TEST(InstrumentsRun, BurnInSendsNoFrame) {
  UnitRun unit("nmea-burn-in", {});
  ASSERT_TRUE(TEST_WaitFor([&] { return Exists(unit.board + "/host/ttyO1") && Exists(unit.board + "/host/ttyO3") &&
                                        Exists(unit.board + "/host/ctl"); },
                           kDeadlineMs));
  Peer gps, external;
  ASSERT_TRUE(gps.Open(unit.board + "/host/ttyO1"));
  ASSERT_TRUE(external.Open(unit.board + "/host/ttyO3"));
  // Once the NMEA task has taken the external port at the run state, its frames reach the
  // items; anything it sent to the receivers went out before that.
  auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(10);
  EXPECT_TRUE(TEST_WaitFor([&] {
    if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
      external.Write(NMEA_FRAMES_Text(NMEA_FRAMES_UbxPosLLH(4000)));
      unit.Control("item IEPE CCST");
      asked = std::chrono::steady_clock::now();
    }
    return unit.Last("IEPE") == "valid 1082130432 4";
  }, kDeadlineMs)) << unit.Items();
  EXPECT_EQ(unit.Last("CCST").rfind("valid 2 ", 0), 0u) << unit.Last("CCST");
  gps.Poll();
  external.Poll();
  EXPECT_EQ(gps.received.find(kSirfSwitch), std::string::npos);
  EXPECT_EQ(external.received.find(kSirfSwitch), std::string::npos);
  const ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("run state 2"), std::string::npos);
}

}  // namespace
