// The unit's program with its serial ports: at the run state the receivers on host/ttyO1 and,
// after the forced capture of the external port, host/ttyO3 get the SiRF frame that switches
// them to NMEA; UBX frames written into host/ttyO1 reach the data store, read back with the
// host verb "item". A fresh board without options (burn-in) sends no frame.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/store/h_database.h"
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
  // existing: a board folder to keep (else a fresh one named by suffix).
  UnitRun(const std::string& suffix, const std::vector<std::string>& args, const std::string& existing = "")
      : board(existing.empty() ? TEST_FreshBoard(suffix) : existing) {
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
  // A test that ends early (a failed ASSERT, an exception) ends the unit too: a thread still
  // running when it is destroyed would end the whole test program instead.
  ~UnitRun() {
    if (thread.joinable()) End();
  }
};

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(InstrumentsRun, RunStateSwitchesReceiversAndUbxFramesReachTheItems) {
  UnitRun unit("-nmea-run", {"fake_transducer", "nodisclaimer"});
  ASSERT_TRUE(TEST_WaitFor([&] { return Exists(unit.board + "/host/ttyO1") && Exists(unit.board + "/host/ttyO3") &&
                                        Exists(unit.board + "/host/ctl"); },
                           kDeadlineMs));
  Peer gps, external;
  ASSERT_TRUE(gps.Open(unit.board + "/host/ttyO1"));
  ASSERT_TRUE(external.Open(unit.board + "/host/ttyO3"));
  // At the run state each receiver is switched to NMEA and told to keep 38400 baud, by both
  // kinds of command since its kind is not known yet (each tried at 4800, 9600 and 38400).
  const std::string keepRate = "$PUBX,41,1,0007,0003,38400,0*20\r\n$PUBX,41,1,0007,0003,38400,0*20\r\n"
                               "$PUBX,41,1,0007,0003,38400,0*20\r\n$PSRF100,1,38400,8,1,0*3D\r\n"
                               "$PSRF100,1,38400,8,1,0*3D\r\n$PSRF100,1,38400,8,1,0*3D\r\n";
  EXPECT_TRUE(TEST_WaitFor([&] {
    gps.Poll();
    external.Poll();
    return gps.received.find(kSirfSwitch + keepRate) != std::string::npos &&
           external.received.find(kSirfSwitch + keepRate) != std::string::npos;
  }, kDeadlineMs));
  // The menu task's registration of the GPS output selector may write "SGPO" before or after the
  // run state; the NMEA task answers such a write by initialising the internal receiver at the
  // chosen rate and asking for the time. While the external port scans for a receiver it asks for an AIS one.
  const std::string initAt5Hz = NMEA_FRAMES_Text({
      0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0xC8, 0x00, 0x01, 0x00, 0x00, 0x00, 0xDD, 0x68,              // 200 ms
      0xB5, 0x62, 0x06, 0x16, 0x08, 0x00, 0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2B, 0xBD,  // SBAS
      0xB5, 0x62, 0x06, 0x02, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x15, 0xC2,  // warnings
      0xB5, 0x62, 0x06, 0x11, 0x02, 0x00, 0x00, 0x00, 0x19, 0x81,                                      // normal
      0xB5, 0x62, 0x06, 0x41, 0x00, 0x00, 0x47, 0xDB, 0xB5, 0x62, 0x0A, 0x0D, 0x00, 0x00, 0x17, 0x4F}) +
                                "$PUBX,40,RMC,0,1,0,0*46\r\n$PUBX,40,GGA,0,5,0,0*5F\r\n$PUBX,40,GSV,0,0,0,0*59\r\n"
                                "$PUBX,40,GSA,0,0,0,0*4E\r\n$PUBX,40,VTG,0,0,0,0*5E\r\n$PUBX,40,GLL,0,0,0,0*5C\r\n";
  const std::regex timeRequest("\\$PUBX,04\\*[0-9A-F]{2}(\r\n)?");
  const std::regex aisPoll("\\$PSMT,0,0,0,2,appver,0\\*28\r\n");
  std::string internal = std::regex_replace(gps.received, timeRequest, "");
  const size_t init = internal.find(initAt5Hz);
  if (init != std::string::npos) {
    // The rates of position and velocity messages and the GNSS frame (67 bytes) follow.
    ASSERT_GE(internal.size(), init + initAt5Hz.size() + 11 + 14 + 52);
    internal.erase(init, initAt5Hz.size() + 11 + 14 + 52);
  }
  // What the task sent at its start reaches the peer only when the peer was open by then.
  auto withoutStart = [&](std::string bytes) { return bytes.rfind(keepRate, 0) == 0 ? bytes.substr(keepRate.size()) : bytes; };
  EXPECT_EQ(withoutStart(internal), kSirfSwitch + keepRate);
  EXPECT_EQ(withoutStart(std::regex_replace(external.received, aisPoll, "")), kSirfSwitch + keepRate);

  // The receiver sends its solution once a second, as a real one does: a frame that reached the
  // port while the task was still switching rates is not the only one.
  auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(10);
  EXPECT_TRUE(TEST_WaitFor([&] {
    if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
      gps.Write(NMEA_FRAMES_Text(NMEA_FRAMES_UbxPosLLH(2500)) +
                NMEA_FRAMES_Text(NMEA_FRAMES_UbxVelNED(100, 100, 100000)));
      unit.Control("item IEPE IHDG");
      asked = std::chrono::steady_clock::now();
    }
    return unit.Last("IEPE") == "valid 1075838976 2.5" && unit.Last("IHDG") == "valid 1110704128 45";
  }, kDeadlineMs)) << unit.Items();
  unit.Control("item TURT TNME SNOE SCCG GPSE GPSI");
  EXPECT_TRUE(TEST_WaitFor([&] { return !unit.Last("GPSI").empty(); }, kDeadlineMs));
  const std::pair<const char*, const char*> items[] = {{"TURT", "valid 2 "}, {"TNME", "valid 19 "}, {"SNOE", "valid 0 "},
                                                       {"SCCG", "valid 1 "}, {"GPSE", "valid 0 "}, {"GPSI", "valid 1 "}};
  for (const auto& item : items) EXPECT_EQ(unit.Last(item.first).rfind(item.second, 0), 0u) << item.first << " " << unit.Last(item.first);

  const ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("T_STARTUP_vStartSystem: run state 3"), std::string::npos);
  EXPECT_EQ(r.out.find("T_NMEA_vHandleTimer: not in this build"), std::string::npos);
}

TEST(InstrumentsRun, BurnInSendsNoFrame) {
  UnitRun unit("-nmea-burn-in", {});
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
  // The binary frames on the external port make it a SiRF-style receiver to detection, whose
  // set-up sends the DGPS-source frame and then the switch frame on later ticks; the run state
  // itself sends none.
  const std::string dgpsSource =
      NMEA_FRAMES_Text({0xA0, 0xA2, 0x00, 0x07, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x86, 0xB0, 0xB3});
  const size_t at = external.received.find(kSirfSwitch);
  if (at != std::string::npos) {
    ASSERT_GE(at, dgpsSource.size());
    EXPECT_EQ(external.received.substr(at - dgpsSource.size(), dgpsSource.size()), dgpsSource);
  }
  const ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("run state 2"), std::string::npos);
}

// "<ms> <event>" lines of host/buzzer.log.
std::vector<std::pair<long, std::string>> Buzzer(const std::string& board) {
  std::vector<std::pair<long, std::string>> events;
  std::istringstream lines(TEST_ReadFile(board + "/host/buzzer.log"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    events.push_back({std::stol(line.substr(0, space)), line.substr(space + 1)});
  }
  return events;
}

TEST(InstrumentsRun, StartUpBeepAndKeyClicksReachTheBuzzer) {
  const std::string board = TEST_FreshBoard("-tone-run");
  const ChildResult r = TEST_RunUnit(board, "wait 12000\nkey tap EXIT\nwait 3000\nterm\n", {}, kDeadlineMs);
  ASSERT_FALSE(r.timedOut);
  const auto events = Buzzer(board);
  std::vector<std::string> tones;
  for (const auto& e : events) {
    if (e.second.rfind("tone ", 0) == 0) tones.push_back(e.second);
  }
  // The start-up beep first, at medium pitch, closed about 50 ms later. The log's times are when
  // the host's buzzer took each change, so on a loaded machine a span can come out a few
  // milliseconds short of the unit's timer; the floors leave 10 ms for that.
  ASSERT_GE(tones.size(), 2u) << TEST_ReadFile(board + "/host/buzzer.log");
  EXPECT_EQ(tones[0], "tone 1000");
  for (size_t i = 0; i + 1 < events.size(); i++) {
    if (events[i].second != "tone 1000") continue;
    ASSERT_EQ(events[i + 1].second, "close");
    EXPECT_GE(events[i + 1].first - events[i].first, 40);
    break;
  }
  // The key press (at 12 s into the run): a click of 1010 Hz for about 70 ms.
  size_t at = 0;
  while (at < events.size() && (events[at].first < 11900 || events[at].second.rfind("tone ", 0) != 0)) at++;
  ASSERT_LT(at + 1, events.size()) << TEST_ReadFile(board + "/host/buzzer.log");
  EXPECT_EQ(events[at].second, "tone 1010");
  EXPECT_EQ(events[at + 1].second, "close");
  // The unit times the 70 ms on its tick, which a loaded host can let catch up after a stall:
  // the same floor as the beep's.
  EXPECT_GE(events[at + 1].first - events[at].first, 40);
}

// The value columns "valid <u32> <f32>" of an item line, split.
bool Valid(const std::string& last, unsigned long* pu32, double* pf) {
  std::istringstream in(last);
  std::string state;
  in >> state >> *pu32 >> *pf;
  return state == "valid" && !in.fail();
}

// Saves a setting "S" + three characters as the settings files hold it: the slot is
// 1296 v(c1) + 36 v(c2) + v(c3) (v: 0-9, then A-Z as 10-35), its value little-endian at byte
// 4 x slot of "nvr_entries.dat", its bit n % 32 of word n / 32 in "nvr_statbit.dat".
void SaveSetting(const std::string& board, U32 u32Slot, U32 u32Value) {
  const std::string entries = board + "/usr/tolvin/nvr_entries.dat";
  const std::string statbit = board + "/usr/tolvin/nvr_statbit.dat";
  ASSERT_TRUE(Exists(entries) && Exists(statbit));
  if (std::filesystem::file_size(entries) < 4ull * (u32Slot + 1)) std::filesystem::resize_file(entries, 4ull * (u32Slot + 1));
  std::fstream e(entries, std::ios::in | std::ios::out | std::ios::binary);
  e.seekp(4 * u32Slot);
  const char value[4] = {static_cast<char>(u32Value), static_cast<char>(u32Value >> 8), static_cast<char>(u32Value >> 16),
                         static_cast<char>(u32Value >> 24)};
  e.write(value, 4);
  ASSERT_TRUE(e.good());
  std::fstream b(statbit, std::ios::in | std::ios::out | std::ios::binary);
  char word[4] = {};
  b.seekg(4 * (u32Slot / 32));
  b.read(word, 4);
  word[(u32Slot % 32) / 8] = static_cast<char>(word[(u32Slot % 32) / 8] | (1 << (u32Slot % 8)));
  b.seekp(4 * (u32Slot / 32));
  b.write(word, 4);
  ASSERT_TRUE(b.good());
}

// The slot of a setting "S" + three characters: 1296 v(c1) + 36 v(c2) + v(c3), v: 0-9, A-Z 10-35.
U32 SettingSlot(const char (&id)[5]) {
  auto v = [](char c) { return static_cast<U32>(c <= '9' ? c - '0' : c - 'A' + 10); };
  return 1296 * v(id[1]) + 36 * v(id[2]) + v(id[3]);
}

// Every "$...*hh" CR LF sentence of a byte stream whose checksum holds and that carries no byte
// below 0x20; binary frames between them are skipped.
std::vector<std::string> CheckedSentences(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = bytes.find('$', at)) != std::string::npos) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    const std::string s = bytes.substr(at, end - at);
    const size_t star = s.find('*');
    bool ok = star != std::string::npos && star + 3 == s.size();
    unsigned sum = 0;
    for (size_t i = 1; ok && i < star; i++) {
      ok = static_cast<unsigned char>(s[i]) >= 0x20;
      sum ^= static_cast<unsigned char>(s[i]);
    }
    char hex[3];
    snprintf(hex, sizeof(hex), "%02X", sum);
    if (ok && s.compare(star + 1, 2, hex) == 0) out.push_back(s);
    at = end + 2;
  }
  return out;
}

TEST(InstrumentsRun, GpsSentencesOnTheInternalPortFillTheItems) {
  // A first run leaves the settings files; then "SDTM" = 0, NMEA output on ("SNOE" 1) with
  // talker GP ("SNTP" 1), local time zone 0 and no daylight saving; "SQCD" saved and "SSRD",
  // "SRDF" cleared, so that the start is not a first start and restores no factory settings.
  const std::string board = TEST_FreshBoard("-nmea-sentences");
  const ChildResult setUp = TEST_RunUnit(board, "wait 11000\nterm\n", {}, kDeadlineMs);
  ASSERT_FALSE(setUp.timedOut);
  ASSERT_EQ(SettingSlot("SDTM"), 17914u);
  SaveSetting(board, SettingSlot("SDTM"), 0);
  SaveSetting(board, SettingSlot("SNOE"), 1);
  SaveSetting(board, SettingSlot("SNTP"), 1);
  SaveSetting(board, SettingSlot("SLTZ"), 0);
  SaveSetting(board, SettingSlot("SDST"), 0);
  SaveSetting(board, SettingSlot("SQCD"), 0);
  // The first run's factory reset may already have saved its pending restore ("SSRD") and
  // quick set-up ("SRDF"): the settings saved at once at start-up carry them.
  SaveSetting(board, SettingSlot("SSRD"), 0);
  SaveSetting(board, SettingSlot("SRDF"), 0);
  UnitRun unit("", {}, board);
  ASSERT_TRUE(TEST_WaitFor([&] { return Exists(unit.board + "/host/ttyO1") && Exists(unit.board + "/host/ttyO3") &&
                                        Exists(unit.board + "/host/ctl"); },
                           kDeadlineMs));
  Peer gps, external;
  ASSERT_TRUE(gps.Open(unit.board + "/host/ttyO1"));
  ASSERT_TRUE(external.Open(unit.board + "/host/ttyO3"));
  const std::string epoch = NMEA_FRAMES_Sentence("GPRMC,102030.00,A,4807.038,N,01131.000,W,22.4,84.4,140621,,") +
                            NMEA_FRAMES_Sentence("GPGGA,102030.00,4807.038,N,01131.000,W,2,07,1.5,545.4,M,46.9,M,,") +
                            NMEA_FRAMES_Sentence("GPGSA,A,3,12,05,,,,,,,,,,,2.5,1.3,2.1") +
                            NMEA_FRAMES_Sentence("GPGSV,1,1,02,12,45,300,38,30,05,005,15");
  const char* ids = "item ILTD ILND ISOG IHDG IDTM IPFI ISAN IHDP IALT ISA1 ISA2 ISA5 SDTM";
  auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(10);
  EXPECT_TRUE(TEST_WaitFor([&] {
    if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
      gps.Write(epoch);
      unit.Control(ids);
      asked = std::chrono::steady_clock::now();
    }
    // Every item checked below, each written by its own sentence of the epoch.
    for (const char* id : {"ILTD", "ILND", "IHDG", "ISOG", "IDTM", "IPFI", "ISAN", "IHDP", "IALT", "ISA1", "ISA2", "ISA5"})
      if (unit.Last(id).rfind("valid ", 0) != 0) return false;
    return true;
  }, kDeadlineMs)) << unit.Items();
  unsigned long u = 0;
  double f = 0.0;
  ASSERT_TRUE(Valid(unit.Last("ILTD"), &u, &f));
  EXPECT_NEAR(f, 48.0 + 7.038 / 60.0, 1e-4);
  ASSERT_TRUE(Valid(unit.Last("ILND"), &u, &f));
  EXPECT_NEAR(f, -(11.0 + 31.0 / 60.0), 1e-4);
  ASSERT_TRUE(Valid(unit.Last("IHDG"), &u, &f));
  EXPECT_NEAR(f, 84.4, 1e-3);
  ASSERT_TRUE(Valid(unit.Last("ISOG"), &u, &f));
  EXPECT_GT(f, 0.0);  // the mean of the ring of the internal receiver's speeds
  EXPECT_LE(f, 22.4 * 1852.0 / 3600.0 + 1e-3);
  ASSERT_TRUE(Valid(unit.Last("IDTM"), &u, &f));
  EXPECT_EQ(u, 1623666030u);  // 2021-06-14 10:20:30 UTC
  ASSERT_TRUE(Valid(unit.Last("IPFI"), &u, &f));
  EXPECT_EQ(u, 2u);
  ASSERT_TRUE(Valid(unit.Last("ISAN"), &u, &f));
  EXPECT_EQ(u, 7u);
  ASSERT_TRUE(Valid(unit.Last("IHDP"), &u, &f));
  EXPECT_NEAR(f, 1.5, 1e-6);
  ASSERT_TRUE(Valid(unit.Last("IALT"), &u, &f));
  EXPECT_NEAR(f, 545.4, 1e-3);  // metres are the internal depth unit
  ASSERT_TRUE(Valid(unit.Last("ISA1"), &u, &f));
  EXPECT_EQ(u, 0xA6962D0Cul);  // 12, 45, 300, 38, in use
  ASSERT_TRUE(Valid(unit.Last("ISA2"), &u, &f));
  EXPECT_EQ(u, 30ul | 5ul << 8 | 5ul << 15 | 15ul << 24);
  ASSERT_TRUE(Valid(unit.Last("ISA5"), &u, &f));  // after the last reported channel
  EXPECT_EQ(u, 0ul);
  // A heading sensor's pitch-and-roll sentence on the external port, before the external port
  // has been silent for 20 s (it would be released for good). Its detection keeps the fix item
  // alive for 4 s at its own priority, so it speaks once here.
  external.Write(NMEA_FRAMES_Sentence("DUVO160,-12,7"));

  // The first sentence made the unit identify the receiver: the u-blox set-up at the chart
  // rates, then the time-of-day poll and the SiRF-style hot start, as one run of bytes.
  const std::string identification =
      NMEA_FRAMES_Text({0xB5, 0x62, 0x06, 0x41, 0x00, 0x00, 0x47, 0xDB, 0xB5, 0x62, 0x0A, 0x0D, 0x00, 0x00, 0x17, 0x4F}) +
      "$PUBX,40,RMC,0,1,0,0*46\r\n$PUBX,40,GGA,0,5,0,0*5F\r\n$PUBX,40,GSV,0,0,0,0*59\r\n"
      "$PUBX,40,GSA,0,0,0,0*4E\r\n$PUBX,40,VTG,0,0,0,0*5E\r\n$PUBX,40,GLL,0,0,0,0*5C\r\n" +
      NMEA_FRAMES_Text({0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0x01, 0x02, 0x00, 0x0D, 0x46,              // POSLLH off
                        0xB5, 0x62, 0x06, 0x01, 0x06, 0x00, 0x01, 0x12, 0x00, 0x01, 0x00, 0x00, 0x21, 0xD8}) +  // VELNED 1
      NMEA_FRAMES_Text({0xB5, 0x62, 0x06, 0x3E, 0x2C, 0x00, 0x00, 0x20, 0x20, 0x05, 0x00, 0x08, 0x10, 0x00, 0x01, 0x00,
                        0x01, 0x01, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x01, 0x01, 0x03, 0x08, 0x10, 0x00, 0x00, 0x00,
                        0x00, 0x01, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x08, 0x0E, 0x00, 0x00, 0x00,
                        0x00, 0x01, 0x1A, 0x6F}) +
      "$PUBX,04*37\r\n$PSRF101,0,0,0,0,0,0,12,1*15\r\n";
  // NMEA output on the external port starts about 21.5 s after the run state: depth (none
  // here), heading, then the rotation with the fed position and time.
  // The position passes through the unit's Mercator metres: the minutes' last digit may move.
  auto sent = [&](const char* head, const char* rest) {
    for (const std::string& s : CheckedSentences(external.received)) {
      if (s.rfind(head, 0) == 0 && s.find(rest) != std::string::npos) return true;
    }
    return false;
  };
  auto rmc = [&] {
    return sent("$GPRMC,102030,A,4807.03", ",N,01131.0000,W,22.4,84.4,140621,") &&
           sent("$GPGGA,102030,4807.03", ",N,01131.0000,W,2,07,1.5,545.4,M,,,");
  };
  asked = std::chrono::steady_clock::now() - std::chrono::seconds(10);
  EXPECT_TRUE(TEST_WaitFor([&] {
    if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
      gps.Write(epoch);
      asked = std::chrono::steady_clock::now();
    }
    gps.Poll();
    external.Poll();
    return gps.received.find(identification) != std::string::npos && rmc();
  }, kDeadlineMs)) << ::testing::PrintToString(gps.received.substr(0, 3000)) << "\n" << ::testing::PrintToString(external.received.substr(external.received.size() > 1500 ? external.received.size() - 1500 : 0));
  const std::vector<std::string> out = CheckedSentences(external.received);
  auto has = [&](const std::string& head) {
    return std::any_of(out.begin(), out.end(), [&](const std::string& s) { return s.rfind(head, 0) == 0; });
  };
  EXPECT_NE(std::find(out.begin(), out.end(), "$GPDPT,,*57"), out.end());
  for (const char* head : {"$GPHDG,", "$GPHDT,", "$GPGLL,4807.03", "$GPVTG,84.4,T,", "$GPMTW,,"}) {
    EXPECT_TRUE(has(head)) << head;
  }

  // The heading sensor's pitch-and-roll sentences: the unit asked it for 5 Hz heading and
  // pointed the pitch, roll and heading readouts at its values.
  EXPECT_NE(external.received.find("$DUVO153,5*26\r\n"), std::string::npos);
  unit.Control("item BPTH BROL BHDI");
  EXPECT_TRUE(TEST_WaitFor([&] { return !unit.Last("BHDI").empty(); }, kDeadlineMs));
  const struct {
    const char* box;
    FOURCHARID item;
  } sources[] = {{"BPTH", FCID("IPTH")}, {"BROL", FCID("IROL")}, {"BHDI", FCID("IHDC")}};
  for (const auto& source : sources) {
    ASSERT_TRUE(Valid(unit.Last(source.box), &u, &f)) << source.box;
    EXPECT_EQ(u, source.item) << source.box;
  }

  const ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2);
  // The clock is set once, through the command seam, which refuses it on the host.
  const std::string command = "host command: date -u -s 2021.06.14-10:20:30";
  const size_t first = r.out.find(command);
  EXPECT_NE(first, std::string::npos) << r.out.substr(0, 4000);
  EXPECT_EQ(r.out.find(command, first + 1), std::string::npos);
  EXPECT_NE(r.out.find("host command refused: date"), std::string::npos);
}

}  // namespace
