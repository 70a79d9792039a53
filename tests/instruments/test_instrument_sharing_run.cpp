// GPS and water temperature shared between two units: two network namespaces joined by a veth
// pair, each running the unit's program. A (MAC tail 0x11) has an internal receiver fed with
// sentences on host/ttyO1 and a transducer whose input 2 reads 2000 (26.04 degrees, which A
// serves as its temperature source). B (0x12) starts with saved selections of A's internal GPS
// ("SNGP" 0x01000011) and of A's transducer temperature as TEMP1 ("SNT1" 0x00000011), as a unit
// restarted after its user chose them: its settings hold "SQCD", so the start is not a first
// start and restores no factory settings, which would forget every saved selection. The
// selections are restored before B has found A; B's SLP client registers B with A's GPS and
// temperature services once it finds them, and B writes A's fix through its network GPS port
// ("CGPS" 4) and A's temperature as TEMP1 ("ITMT") and its primary temperature ("ITMP"). Every
// wait has a deadline; a unit that has not ended 30 s after "term" is killed and fails the test.
// Needs root (skips otherwise).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/store/h_nvram.h"
#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

constexpr int kDeadlineMs = 240000;
constexpr int kEndMs = 30000;  // from "term" to the end of the unit
using Clock = std::chrono::steady_clock;

// The model id both units report (the info words of the saved selections carry it).
constexpr U32 kModelId = 94;
// Info words of saved selections: kind in bits 7-0, channel in bits 23-16, model in 31-24.
constexpr U32 kTempInfo = (kModelId << 24) | (0u << 16) | 4u;  // temperature, transducer sensor
constexpr U32 kGpsInfo = (kModelId << 24) | (1u << 16) | 5u;   // GPS, internal receiver
static_assert(kTempInfo == 0x5E000004u && kGpsInfo == 0x5E010005u);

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

// One unit in its namespace, with the host-control FIFO and the "item" verb. Stop() sends
// "term" and kills the unit when it has not ended kEndMs later (status -1).
struct SharedUnit : TestUnit {
  SharedUnit(const std::string& b, const std::string& netns, const std::vector<std::string>& env)
      : TestUnit(b, TEST_NetnsUnitArgv(netns, {"fake_transducer", "nodisclaimer"}), env, kDeadlineMs + 2 * kEndMs,
                 kEndMs) {}
  // The item's line after its id ("?" when none came).
  std::string Item(const std::string& id) { return TestUnit::Item(id).text; }
};

TEST(InstrumentSharingRun, GpsAndTemperatureOfAnotherUnitRestoredBeforeItIsFound) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("i", 6);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string boardA = TEST_FreshBoard("-share-a"), boardB = TEST_FreshBoard("-share-b");
  s_vWriteSettings(boardA, 0x11, {});
  s_vWriteSettings(boardB, 0x12,
                   {{"SNGP", 0x01000011}, {"SDNG", kGpsInfo}, {"SNT1", 0x00000011}, {"ST1D", kTempInfo},
                    {"SQCD", 0}, {"SSRD", 0}, {"SRDF", 0}});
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
      << a.Stop() << " " << a.Result().out.substr(0, 2000) << b.Result().err;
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
  // TEMP1 of B is A's transducer: the restored selection held until B found A's service, the
  // entry in B's TEMP1 list is selected and available, and A's 26.04 degrees reach B's TEMP1
  // and primary temperature.
  std::string temp1, primary;
  EXPECT_TRUE(TEST_WaitFor("A's temperature in B's TEMP1 and primary temperature", [&] {
    temp1 = b.Item("ITMT");
    primary = b.Item("ITMP");
    return temp1 == "valid 1104171500 26.04" && primary == "valid 1104171500 26.04";
  }, kDeadlineMs)) << "ITMT " << temp1 << ", ITMP " << primary << ", SNT1 " << b.Item("SNT1");
  EXPECT_EQ(b.Item("SNT1").rfind("valid 17 ", 0), 0u);
  std::filesystem::remove(boardB + "/dump.txt");
  b.Control("net dump " + boardB + "/dump.txt");
  EXPECT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(boardB + "/dump.txt"); }, 10000));
  EXPECT_NE(TEST_ReadFile(boardB + "/dump.txt").find("\nsource 4 00000011 as 0 0 94 "), std::string::npos)
      << TEST_ReadFile(boardB + "/dump.txt");
  EXPECT_EQ(a.Stop(), 2) << a.Tail();
  EXPECT_EQ(b.Stop(), 2) << b.Tail();
}

// The two units are started from two threads at once: a child forked while the other child's
// pipes are open must not carry them into its program, or the other unit's output would not end
// when that unit does, and its stop would wait for this one. A program started while another
// child's pipes are open holds only its own descriptors.
TEST(InstrumentSharingRun, ChildrenStartedTogetherKeepNoPipesOfEachOther) {
  // What a child holds with no other child running (the test program's own inherited ones).
  const ChildResult alone = TEST_RunProgram({"/bin/ls", "/proc/self/fd"}, {}, 30000);
  ASSERT_EQ(alone.status, 0) << alone.err;
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};
  std::thread first([&] {
    TEST_RunProgramUntil({"/bin/sleep", "30"}, {}, [&](const std::string&) {
      running.store(true);
      return release.load();
    }, SIGKILL, 60000);
  });
  ASSERT_TRUE(TEST_WaitFor("the first child's pipes open", [&] { return running.load(); }, 30000));
  const ChildResult listed = TEST_RunProgram({"/bin/ls", "/proc/self/fd"}, {}, 30000);
  release.store(true);
  first.join();
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, alone.out) << "nothing of the other child's pipes";
  EXPECT_EQ(listed.out.rfind("0\n1\n", 0), 0u) << listed.out;
}

}  // namespace
