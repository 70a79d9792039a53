// The unit's program with water temperature and PC Connect: the simulated front end's input 2
// reads 2000 (raw 32000), which the temperature task publishes; a PC on host/ttyO3 takes the
// external port with "#", reads identity and items, writes settings, quits, and then sends a
// software image by XMODEM-1K over the pty, each block written at once, after which the process
// ends with status 30.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/xmodem_line.h"

namespace {

constexpr int kDeadlineMs = 180000;
using Clock = std::chrono::steady_clock;

struct Port {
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
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) received.append(buffer, static_cast<size_t>(n));
  }
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        std::this_thread::yield();  // the pty's buffer is full: the unit reads it
      }
    }
  }
  // Sends a command and waits for the answer that ends with end after it.
  std::string Ask(const std::string& command, const std::string& end) {
    received.clear();
    Write(command);
    std::string answer;
    TEST_WaitFor("answer to " + command, [&] {
      Poll();
      const size_t at = received.find('#');
      if (at == std::string::npos) return false;
      const size_t stop = received.find(end, at);
      if (stop == std::string::npos) return false;
      answer = received.substr(at, stop + end.size() - at);
      return true;
    }, 30000);
    return answer;
  }
  ~Port() {
    if (fd >= 0) close(fd);
  }
};

struct Unit {
  std::string board;
  ChildResult result;
  std::thread thread;
  explicit Unit(const std::string& suffix) : board(TEST_FreshBoard(suffix)) {
    std::ofstream(board + ".scene") << "ain 2 2000\n";
    const std::vector<std::string> argv = {TEST_UnitBinary(), "fake_transducer", "nodisclaimer"};
    thread = std::thread([this, argv] {
      result = TEST_RunProgram(argv, {"TOLVIN_BOARD=" + board, "TOLVIN_SONAR_SCENE=" + board + ".scene"},
                               kDeadlineMs + 60000);
    });
  }
  void Control(const std::string& line) { std::ofstream(board + "/host/ctl") << line << "\n"; }
  // The value columns of the newest line of an item, asked for now.
  std::string Item(const std::string& id) {
    const size_t before = TEST_ReadFile(board + "/host/items.log").size();
    Control("item " + id);
    std::string value;
    TEST_WaitFor("item " + id, [&] {
      const std::string log = TEST_ReadFile(board + "/host/items.log");
      const size_t at = log.find(" " + id + " ", before);
      if (at == std::string::npos) return false;
      const size_t end = log.find('\n', at);
      if (end == std::string::npos) return false;
      value = log.substr(at + id.size() + 2, end - at - id.size() - 2);
      return true;
    }, 30000);
    return value;
  }
  ~Unit() {
    if (thread.joinable()) {
      Control("term");
      thread.join();
    }
  }
};

TEST(PccRun, TemperatureAndPCConnectOnTheExternalPort) {
  Unit unit("-pcc-run");
  ASSERT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(unit.board + "/host/ctl") &&
                                        std::filesystem::exists(unit.board + "/host/ttyO3"); },
                           kDeadlineMs));
  ASSERT_TRUE(TEST_WaitFor("run state 3", [&] { return unit.Item("CCST").rfind("valid 3 ", 0) == 0; }, kDeadlineMs));
  EXPECT_TRUE(TEST_WaitFor("ITMT", [&] { return unit.Item("ITMT") == "valid 1104171500 26.04"; }, kDeadlineMs));
  EXPECT_EQ(unit.Item("ITMP"), "valid 1104171500 26.04");
  EXPECT_EQ(unit.Item("IFTS"), "valid 1 1.4013e-45");
  EXPECT_EQ(unit.Item("BTMP"), "valid 1347245129 1.37794e+10");  // "ITMP"
  EXPECT_EQ(unit.Item("ITMS"), "missing");                        // input 1 at 4095: entry 1023

  // The external port is the PC's once the NMEA task lets it go: "#" at a line start takes it.
  Port pc;
  ASSERT_TRUE(pc.Open(unit.board + "/host/ttyO3"));
  auto next = Clock::now();
  ASSERT_TRUE(TEST_WaitFor("PC Connect answers", [&] {
    if (Clock::now() >= next) {
      pc.Write("\r#T\r");
      next = Clock::now() + std::chrono::seconds(1);
    }
    pc.Poll();
    return pc.received.find("#1234567890\r\n") != std::string::npos;
  }, kDeadlineMs));
  EXPECT_EQ(unit.Item("CCST"), "valid 8 1.12104e-44");
  EXPECT_EQ(unit.Item("SVPC"), "valid 1 1.4013e-45");
  EXPECT_EQ(pc.Ask("#M\r", "\r\n"), "#000001EE\r\n");
  EXPECT_EQ(pc.Ask("#RSMDL\r", "\r\n"), "#SMDL0x000001EE\r\n");
  EXPECT_EQ(pc.Ask("#X\r", "\n\r"), "#NAK\n\r");
  EXPECT_EQ(pc.Ask("#sSCHO0x00000005\r", "\n\r"), "#ACK\n\r");
  EXPECT_EQ(pc.Ask("#fSCHO0x00000007,ZQZQ0x00000001\r", "#NAK\n\r"), "#ACK\n\r#NAK\n\r");
  EXPECT_EQ(unit.Item("SCHO"), "valid 7 9.80909e-45");
  const std::string version = pc.Ask("#V\r", "\r\n");
  EXPECT_EQ(version.rfind("#Ver.1.900;Dat.Jan 21 2019;Rev.", 0), 0u) << version;
  EXPECT_EQ(version.substr(version.size() - 13), ";Spd.800Mhz\r\n");
  EXPECT_EQ(pc.Ask("#Q\r", "\n\r"), "#ACK\n\r");
  EXPECT_TRUE(TEST_WaitFor("run state back", [&] { return unit.Item("CCST") == "valid 3 4.2039e-45"; }, 30000));
  EXPECT_EQ(unit.Item("SVPC"), "valid 0 0");

  // A software image: "#" takes the free port again, "B" starts the transfer.
  std::vector<U8> image = TEST_XMODEM_Pattern(3500, 7);
  std::vector<U8> trailer(512, 0);
  const std::string lines = std::string("model=all") + '\0' + "version=9999" + '\0';
  std::copy(lines.begin(), lines.end(), trailer.begin());
  image.insert(image.end(), trailer.begin(), trailer.end());
  next = Clock::now();
  pc.received.clear();
  ASSERT_TRUE(TEST_WaitFor("the update starts", [&] {
    if (Clock::now() >= next && pc.received.find("#ACK\n\r") == std::string::npos) {
      pc.Write("\r#B\r");
      next = Clock::now() + std::chrono::seconds(2);
    }
    pc.Poll();
    return pc.received.find("#ACK\n\rC") != std::string::npos;
  }, kDeadlineMs));
  // The PC sends 1024-byte blocks, as PC software does: the pty hands over each block of 1029
  // bytes at once, far faster than a serial line, and the channel's receive queue holds 256
  // bytes; the rest waits in the port. A block answered NAK is sent again, as any XMODEM sender
  // does.
  std::vector<std::string> steps;
  for (size_t offset = 0, n = 1; offset < image.size(); offset += 1024, n++) {
    std::vector<U8> data(image.begin() + static_cast<long>(offset),
                         image.begin() + static_cast<long>(std::min(image.size(), offset + 1024)));
    const std::vector<U8> block = TEST_XMODEM_Block(0x02, static_cast<U8>(n), data);
    steps.emplace_back(block.begin(), block.end());
  }
  for (const std::string& block : steps) {
    bool acknowledged = false;
    for (int attempt = 0; attempt < 5 && !acknowledged; attempt++) {
      pc.received.clear();
      pc.Write(block);
      ASSERT_TRUE(TEST_WaitFor("block answered", [&] {
        pc.Poll();
        return pc.received.find_first_of(std::string("\x06\x15", 2)) != std::string::npos;
      }, 30000));
      acknowledged = pc.received.find('\x06') != std::string::npos;
    }
    ASSERT_TRUE(acknowledged);
  }
  pc.received.clear();
  pc.Write("\x04");
  ASSERT_TRUE(TEST_WaitFor("end answered", [&] {
    pc.Poll();
    return !pc.received.empty();
  }, 30000));
  if (pc.received.find('\x15') != std::string::npos) pc.Write("\x04");  // the second EOT
  unit.thread.join();
  EXPECT_EQ(unit.result.status, 30) << unit.result.out.substr(unit.result.out.size() > 3000 ? unit.result.out.size() - 3000 : 0);
  EXPECT_NE(unit.result.out.find("status 30"), std::string::npos);
  const std::string file = TEST_ReadFile(unit.board + "/tmp/tolvin_update.bin");
  EXPECT_EQ(file, std::string(image.begin(), image.end()));
  EXPECT_EQ(TEST_ReadFile(unit.board + "/tmp/up_fname.txt"), "/tmp/tolvin_update.bin");
}

}  // namespace
