// The unit's program as the factory's test station sees it: a "?" line on host/ttyO3 takes
// the unit over, frames are answered line by line, the screen shows the display test's
// colours, the keypad test walks the keys pressed through the `key` verb, the end of the run
// stores sonar.dat, and "x" ends the program with status 10.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

constexpr int kDeadlineMs = 120000;

struct Station {
  int fd = -1;
  std::string received;
  size_t consumed = 0;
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
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits for text after what was consumed; consumes through it.
  bool Expect(const std::string& text) {
    const bool ok = TEST_WaitFor(
        "\"" + text + "\" from the unit",
        [&] {
          Poll();
          return received.find(text, consumed) != std::string::npos;
        },
        kDeadlineMs);
    if (ok) consumed = received.find(text, consumed) + text.size();
    return ok;
  }
  // Sends a frame and returns its reply line (the line after "Command received--processing").
  std::string Ask(const std::string& frame) {
    Write(frame);
    if (!Expect("Command received--processing\r\n")) return "<no answer>";
    size_t end = std::string::npos;
    TEST_WaitFor("the reply line", [&] {
      Poll();
      end = received.find("\r\n", consumed);
      return end != std::string::npos;
    }, kDeadlineMs);
    if (end == std::string::npos) return "<no reply>";
    const std::string line = received.substr(consumed, end - consumed);
    consumed = end + 2;
    return line;
  }
  ~Station() {
    if (fd >= 0) close(fd);
  }
};

struct Unit {
  std::string board;
  ChildResult result;
  std::thread thread;
  explicit Unit(const std::string& suffix) : board(TEST_FreshBoard(suffix)) {
    const std::vector<std::string> argv = {TEST_UnitBinary(), "fake_transducer", "nodisclaimer"};
    const std::string scene = std::string(TOLVIN_SOURCE_DIR) + "/assets/sonar/lake.scene";
    thread = std::thread([this, argv, scene] {
      result = TEST_RunProgram(argv, {"TOLVIN_BOARD=" + board, "TOLVIN_SONAR_SCENE=" + scene}, kDeadlineMs + 60000);
    });
  }
  void Control(const std::string& line) { std::ofstream(board + "/host/ctl") << line << "\n"; }
  ChildResult Wait() {
    thread.join();
    return result;
  }
  // A test that ends early (a failed ASSERT, an exception) ends the unit too: a thread still
  // running when it is destroyed would end the whole test program instead.
  ~Unit() {
    if (!thread.joinable()) return;
    TEST_WriteControl(board, "term");
    thread.join();
  }
  // Connects the station: "?" lines until the unit answers (the NMEA task may hold the port
  // for its scan period first).
  bool Connect(Station& station) {
    if (!TEST_WaitFor([&] { return std::filesystem::exists(board + "/host/ttyO3") &&
                                   std::filesystem::exists(board + "/host/ctl"); }, kDeadlineMs)) {
      return false;
    }
    if (!station.Open(board + "/host/ttyO3")) return false;
    auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    return TEST_WaitFor("#ACK after a \"?\" line", [&] {
      if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
        station.Write("\r?\r");
        asked = std::chrono::steady_clock::now();
      }
      station.Poll();
      return station.received.find("#ACK\r\n") != std::string::npos;
    }, kDeadlineMs);
  }
};

bool EveryPixel(const TestPng& png, U8 r, U8 g, U8 b) {
  if (png.width == 0) return false;
  for (size_t i = 0; i + 2 < png.px.size(); i += png.channels) {
    if (png.px[i] != r || png.px[i + 1] != g || png.px[i + 2] != b) return false;
  }
  return true;
}

TEST(InlineTestRun, TheStationDrivesTheUnit) {
  Unit unit("-inline-station");
  Station station;
  ASSERT_TRUE(unit.Connect(station));
  for (const char* line : {"#ACK\r\n", "Waiting for Coprocessor\r\n", "Coprocessor Ready\r\n", "Shutting down Tasks\r\n",
                           "All Conflicting tasks shut down\r\n", "Unit Ready for Test--"}) {
    ASSERT_TRUE(station.Expect(line));
  }
  ASSERT_TRUE(station.Expect(" seconds\r\n"));
  EXPECT_EQ(station.Ask("#rSTTP\r"), "0");
  EXPECT_EQ(station.Ask("#rCCST\r"), "9");
  EXPECT_EQ(station.Ask("#t8,10,5,0\r"), "Paddle Wheel Test --No speed detected");
  const struct {
    const char* frame;
    U8 r, g, b;
    const char* png;
  } colours[] = {{"#t2,2,255,255,255\r", 248, 252, 248, "white.png"}, {"#t2,2,8,4,8\r", 8, 4, 8, "dark.png"}};
  for (const auto& c : colours) {
    EXPECT_EQ(station.Ask(c.frame), "");
    const std::string png = unit.board + "/" + c.png;
    // The screen follows at its next frame: snap until it shows the colour.
    EXPECT_TRUE(TEST_WaitFor(std::string("the screen in the colour of ") + c.frame, [&] {
      std::filesystem::remove(png);
      unit.Control("snap " + png);
      if (!TEST_WaitFor([&] { return std::filesystem::exists(png) && TEST_ReadPng(png).width != 0; }, 10000)) return false;
      return EveryPixel(TEST_ReadPng(png), c.r, c.g, c.b);
    }, kDeadlineMs));
  }
  EXPECT_EQ(station.Ask("#dHello station\r"), "Hello station");
  // An unknown letter gets no answer: the next frame's answer is the first one back.
  station.Write("#X\r");
  EXPECT_EQ(station.Ask("#lls -l\r"), "Error in system command!");
  EXPECT_EQ(station.Ask("#t31\r"), "#ACK");
  EXPECT_EQ(station.Ask("#rSTTP\r"), "1073741824");
  station.Write("#x\r");
  EXPECT_TRUE(station.Expect("#ACK\r\n"));
  const ChildResult r = unit.Wait();
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("host command: ls -l"), std::string::npos);
  EXPECT_NE(r.out.find("host command refused: ls"), std::string::npos);
  // The run's record: the speed limits 10 and 5, everything else 0.
  const std::string sonar = TEST_ReadFile(unit.board + "/usr/tolvin/sonar.dat");
  std::string expected(508, '\0');
  expected[4] = 0x0a;
  expected[6] = 0x05;
  EXPECT_EQ(sonar, expected);
}

TEST(InlineTestRun, KeypadTestWithTheKeyVerbs) {
  Unit unit("-inline-keypad");
  Station station;
  ASSERT_TRUE(unit.Connect(station));
  ASSERT_TRUE(station.Expect(" seconds\r\n"));
  station.Write("#t1,0\r");
  const struct {
    const char* key;
    const char* name;
  } keys[] = {{"VIEW", "VIEW"},         {"MENU", "MENU"},       {"EXIT", "EXIT"},           {"SOFT1", "Top Soft"},
              {"SOFT2", "Center Soft"}, {"SOFT3", "Bottom Soft"}, {"POWER", "POWER"},       {"GOTO", "GO TO"},
              {"MARK", "MARK"},         {"INFO", "INFO"},       {"ZOOM_OUT", "Zoom Out (-)"}, {"ZOOM_IN", "Zoom In (+)"},
              {"UP", "Cursor North"},   {"DOWN", "Cursor South"}, {"RIGHT", "Cursor East"}, {"LEFT", "Cursor West"}};
  for (const auto& k : keys) {
    ASSERT_TRUE(station.Expect(std::string("Press ") + k.name + " Key\r\n"));
    unit.Control(std::string("key down ") + k.key);
    ASSERT_TRUE(station.Expect(std::string("Release ") + k.name + " Key\r\n"));
    unit.Control(std::string("key up ") + k.key);
  }
  EXPECT_TRUE(station.Expect("Pass\r\n"));
  unit.Control("term");
  const ChildResult r = unit.Wait();
  EXPECT_EQ(r.status, 2);
}

// The erase runs on the unit's own board files: the settings files and sonar.dat go, the
// station still gets its answer and can end the test.
TEST(InlineTestRun, EraseKeepsTheStationServed) {
  Unit unit("-inline-erase");
  Station station;
  ASSERT_TRUE(unit.Connect(station));
  ASSERT_TRUE(station.Expect(" seconds\r\n"));
  EXPECT_EQ(station.Ask("#t31\r"), "#ACK");
  EXPECT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(unit.board + "/usr/tolvin/sonar.dat"); }, kDeadlineMs));
  EXPECT_EQ(station.Ask("#e\r"), "");
  EXPECT_FALSE(std::filesystem::exists(unit.board + "/usr/tolvin/sonar.dat"));
  EXPECT_TRUE(std::filesystem::exists(unit.board + "/usr/tolvin/nvr_entries.dat"));
  EXPECT_TRUE(std::filesystem::exists(unit.board + "/usr/tolvin/wpts"));
  EXPECT_EQ(station.Ask("#rCCST\r"), "9");
  station.Write("#x\r");
  EXPECT_TRUE(station.Expect("#ACK\r\n"));
  const ChildResult r = unit.Wait();
  EXPECT_EQ(r.status, 10);
}

}  // namespace
