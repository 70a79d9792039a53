// GPS and water temperature shared between two units: two network namespaces joined by a veth
// pair, each running the unit's program. A (MAC tail 0x11) has an internal receiver fed with
// sentences on host/ttyO1 and a transducer whose input 2 reads 2000 (26.04 degrees, which A
// serves as its temperature source); B (0x12) has A's internal GPS selected ("SNGP"
// 0x01000011). B's SLP client registers B with A's GPS service, and B writes A's fix through
// its network GPS port ("CGPS" 4). Needs root (skips otherwise).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/h_nvram.h"
#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"

namespace {

constexpr int kDeadlineMs = 240000;
using Clock = std::chrono::steady_clock;

void s_vWriteSettings(const std::string& board, U32 mac, const std::vector<std::pair<const char*, U32>>& more) {
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SMAC"), mac);
  image.vSet(TEST_u32SSlot("SSET"), 1);
  image.vSet(TEST_u32SSlot("SITP"), 1);  // tested: a link found is remembered ("SFEF", network mode)
  for (const auto& [id, value] : more) image.vSet(TEST_u32SSlot(id), value);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
}

std::string s_sentence(const std::string& body) {
  U8 sum = 0;
  for (char c : body) sum ^= static_cast<U8>(c);
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// One unit in its namespace, with the host-control FIFO and the "item" verb.
struct SharedUnit {
  std::string board;
  ChildResult result;
  std::thread thread;
  SharedUnit(const std::string& b, const std::string& netns, const std::vector<std::string>& env) : board(b) {
    // The program by path: the child is started without a search of PATH.
    const std::string ip = std::filesystem::exists("/usr/sbin/ip") ? "/usr/sbin/ip" : "/sbin/ip";
    std::vector<std::string> argv = {ip, "netns", "exec", netns, TEST_UnitBinary(), "fake_transducer", "nodisclaimer"};
    std::vector<std::string> environment = env;
    environment.push_back("TOLVIN_BOARD=" + board);
    thread = std::thread([this, argv, environment] { result = TEST_RunProgram(argv, environment, kDeadlineMs + 60000); });
  }
  void Control(const std::string& line) { std::ofstream(board + "/host/ctl") << line << "\n"; }
  std::string Item(const std::string& id) {
    const size_t before = TEST_ReadFile(board + "/host/items.log").size();
    Control("item " + id);
    std::string value = "?";
    TEST_WaitFor("item " + id, [&] {
      const std::string log = TEST_ReadFile(board + "/host/items.log");
      const size_t at = log.find(" " + id + " ", before);
      const size_t end = at == std::string::npos ? at : log.find('\n', at);
      if (end == std::string::npos) return false;
      value = log.substr(at + id.size() + 2, end - at - id.size() - 2);
      return true;
    }, 30000);
    return value;
  }
  int Stop() {
    if (thread.joinable()) {
      Control("term");
      thread.join();
    }
    return result.status;
  }
  ~SharedUnit() { Stop(); }
};

TEST(InstrumentSharingRun, GpsAndTemperatureOfAnotherUnit) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("i", 6);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string boardA = TEST_FreshBoard("-share-a"), boardB = TEST_FreshBoard("-share-b");
  s_vWriteSettings(boardA, 0x11, {});
  s_vWriteSettings(boardB, 0x12, {{"SNGP", 0x01000011}});
  std::ofstream(boardA + ".scene") << "ain 2 2000\n";
  const std::vector<std::string> common = {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0"};
  std::vector<std::string> envA = common, envB = common;
  envA.push_back("TOLVIN_NETIF=" + net.ifA);
  envA.push_back("TOLVIN_SONAR_SCENE=" + boardA + ".scene");
  envB.push_back("TOLVIN_NETIF=" + net.ifB);
  SharedUnit a(boardA, net.a, envA), b(boardB, net.b, envB);
  ASSERT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(boardA + "/host/ttyO1") &&
                                        std::filesystem::exists(boardA + "/host/ctl") &&
                                        std::filesystem::exists(boardB + "/host/ctl"); },
                           60000))
      << a.Stop() << " " << a.result.out.substr(0, 2000) << b.result.err;
  EXPECT_TRUE(TEST_WaitFor("A's temperature", [&] { return a.Item("ITMT") == "valid 1104171500 26.04"; }, kDeadlineMs));

  // A's internal receiver: a fix every second, until B uses it.
  const int gps = open((boardA + "/host/ttyO1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(gps, 0);
  struct termios tio;
  if (tcgetattr(gps, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(gps, TCSANOW, &tio);
  }
  const std::string fix = s_sentence("GPGGA,123519,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,") +
                          s_sentence("GPRMC,123519,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W");
  auto next = Clock::now();
  std::string gpsSource;
  const bool shared = TEST_WaitFor("B uses A's GPS", [&] {
    if (Clock::now() >= next) {
      if (write(gps, fix.data(), fix.size()) < 0) {
        // the pty's buffer is full: the next turn writes again
      }
      char drain[4096];
      while (read(gps, drain, sizeof drain) > 0) {
      }
      next = Clock::now() + std::chrono::seconds(1);
      gpsSource = b.Item("CGPS");
    }
    return gpsSource.rfind("valid 4 ", 0) == 0;
  }, kDeadlineMs);
  close(gps);
  EXPECT_TRUE(shared) << "CGPS " << gpsSource;
  // A offers its transducer's temperature: B's directory holds A's temperature service.
  EXPECT_TRUE(TEST_WaitFor("A's temperature service", [&] {
    std::filesystem::remove(boardB + "/dump.txt");
    b.Control("net dump " + boardB + "/dump.txt");
    TEST_WaitFor([&] { return std::filesystem::exists(boardB + "/dump.txt"); }, 10000);
    return TEST_ReadFile(boardB + "/dump.txt").find("(service=temperatureStream),(instance=base),(address=10.231.6.1)") !=
           std::string::npos;
  }, 60000));
  EXPECT_EQ(a.Stop(), 2) << a.result.out.substr(a.result.out.size() > 4000 ? a.result.out.size() - 4000 : 0);
  EXPECT_EQ(b.Stop(), 2) << b.result.out.substr(b.result.out.size() > 4000 ? b.result.out.size() - 4000 : 0);
}

}  // namespace
