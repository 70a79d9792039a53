// Sonar shared between two units: two network namespaces joined by a veth pair, each running the
// unit's program on its end of the pair. A (MAC tail 0x31) pings a lake 8.5 m deep through the
// simulated front end and serves its 2D sonar; B (0x32, "fake_transducer") starts with A's 2D
// sonar as its remembered 2D source ("SN2D"), as a unit restarted after its user chose it. B's
// service discovery finds A and B's ping task registers with A: A's clients mask gets the 2D
// bit, B's network mask too, B's 2D transducer item shows A's, A's saved 2D settings reach B's
// menu controls, A streams its pings to its 2D group 239.0.a.b port 50880 and B's process task
// finds A's bottom in them. When B ends it withdraws its request and A forgets it. (A change in
// B's menu reaching A is pinned by the ping task's tests: key taps into a menu of a loaded unit
// are too unsure for a run.) Every wait
// has a deadline; a unit that has not ended 30 s after "term" is killed and fails the test.
// Needs root (skips otherwise).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

constexpr int kDeadlineMs = 180000;
constexpr int kEndMs = 30000;  // from "term" to the end of the unit
using Clock = std::chrono::steady_clock;

constexpr U32 kMacA = 0x31;
constexpr U32 kMacB = 0x32;
constexpr U32 kFilterA = 7;  // A's saved noise filter ("SSNF")
// Two sample periods of the 2D beam (26 us) in metres of water at 1463 m/s, there and back.
constexpr double kTolerance = 2 * 26e-6 * 1463 / 2;

void s_vWriteSettings(const std::string& board, U32 mac, const std::vector<std::pair<const char*, U32>>& more) {
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SMAC"), mac);
  image.vSet(TEST_u32SSlot("SSET"), 1);
  image.vSet(TEST_u32SSlot("SITP"), 1);
  for (const auto& [id, value] : more) image.vSet(TEST_u32SSlot(id), value);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
}

using ItemValue = TestItem;

// One unit in its namespace, driven through its host-control FIFO. Stop() sends "term" and
// kills the unit when it has not ended kEndMs later.
struct SonarUnit : TestUnit {
  SonarUnit(const std::string& b, const std::string& netns, const std::vector<std::string>& args,
            const std::vector<std::string>& env)
      : TestUnit(b, TEST_NetnsUnitArgv(netns, s_options(args)), env, kDeadlineMs + 2 * kEndMs, kEndMs) {}
  static std::vector<std::string> s_options(const std::vector<std::string>& args) {
    std::vector<std::string> options = {"nodisclaimer"};
    options.insert(options.end(), args.begin(), args.end());
    return options;
  }
  std::string Dump() {
    const std::string path = board + "/dump.txt";
    std::filesystem::remove(path);
    if (!Control("net dump " + path)) return "";
    TEST_WaitFor([&] { return std::filesystem::exists(path); }, 10000);
    return TEST_ReadFile(path);
  }
  // Ends the unit and keeps its output in the board folder ("unit.out").
  int Stop() {
    const int status = TestUnit::Stop();
    std::ofstream(board + "/unit.out") << Result().out << Result().err;
    return status;
  }
  std::string Tail() const { return TestUnit::Tail(6000); }
};

TEST(SonarNetRun, AClientFindsTheServersBottomInItsStream) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("q", 8);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string boardA = TEST_FreshBoard("-sonar-net-a"), boardB = TEST_FreshBoard("-sonar-net-b");
  // Not a first start for either unit (the settings hold "SQCD"), so no factory settings
  // replace the stored ones.
  s_vWriteSettings(boardA, kMacA, {{"SSNF", kFilterA}, {"SQCD", 0}, {"SSRD", 0}, {"SRDF", 0}});
  s_vWriteSettings(boardB, kMacB, {{"SN2D", kMacA}, {"SQCD", 0}, {"SSRD", 0}, {"SRDF", 0}});
  std::ofstream(boardA + ".scene") << "depth 8.5\n";
  const std::vector<std::string> common = {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0"};
  std::vector<std::string> envA = common, envB = common;
  envA.push_back("TOLVIN_NETIF=" + net.ifA);
  envA.push_back("TOLVIN_SONAR_SCENE=" + boardA + ".scene");
  envB.push_back("TOLVIN_NETIF=" + net.ifB);
  SonarUnit a(boardA, net.a, {}, envA), b(boardB, net.b, {"fake_transducer"}, envB);
  ASSERT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(boardA + "/host/ctl") &&
                                        std::filesystem::exists(boardB + "/host/ctl"); },
                           60000));

  // B registers with A for 2D: A's clients mask has the 2D bit.
  ItemValue ecpm;
  EXPECT_TRUE(TEST_WaitFor("A has a 2D client", [&] {
    ecpm = a.Item("ECPM");
    return ecpm.valid && (ecpm.u32 & 1) != 0;
  }, kDeadlineMs)) << "ECPM " << ecpm.u32 << "\nA:\n" << a.Tail();
  // B takes A's 2D sonar: its network mask has the 2D bit and its 2D transducer is A's.
  ItemValue enpm;
  EXPECT_TRUE(TEST_WaitFor("B uses A's 2D sonar", [&] {
    enpm = b.Item("ENPM");
    return enpm.valid && (enpm.u32 & 1) != 0;
  }, kDeadlineMs)) << "ENPM " << enpm.u32;
  const ItemValue ssts = a.Item("SSTS"), yst1 = b.Item("YST1");
  EXPECT_TRUE(ssts.valid);
  EXPECT_TRUE(yst1.valid);
  EXPECT_EQ(yst1.u32, ssts.u32) << "B's 2D transducer is A's";
  // A streams to its 2D group: B's stream receiver holds the slot of 239.0.8.1 port 50880.
  std::string dump;
  EXPECT_TRUE(TEST_WaitFor("B joined A's 2D group", [&] {
    dump = b.Dump();
    return dump.find("\nslot 50880 239.0.8.1 ") != std::string::npos;
  }, kDeadlineMs)) << dump;
  // B's process task finds A's bottom in A's pings.
  ItemValue depth;
  EXPECT_TRUE(TEST_WaitFor("B's depth", [&] {
    depth = b.Item("IDEP");
    return depth.valid && std::fabs(depth.f - 8.5) <= kTolerance;
  }, kDeadlineMs)) << "IDEP " << depth.f << "\nB:\n" << b.Tail();

  // A's saved 2D settings come with the registration (over a connection A opens to B, so they
  // may come after the first pings): B's menu control shows A's noise filter.
  ItemValue filter;
  EXPECT_TRUE(TEST_WaitFor("A's saved noise filter in B's menu control", [&] {
    filter = b.Item("YSNF");
    return filter.valid && filter.u32 == kFilterA;
  }, 60000)) << "YSNF " << filter.u32;

  // B ends: it withdraws its request, and A's 2D client list is empty again.
  EXPECT_EQ(b.Stop(), 2) << b.Tail();
  EXPECT_TRUE(TEST_WaitFor("A forgets B", [&] {
    ecpm = a.Item("ECPM");
    return ecpm.valid && (ecpm.u32 & 1) == 0;
  }, 60000)) << "ECPM " << ecpm.u32;
  EXPECT_EQ(a.Stop(), 2) << a.Tail();
  for (const std::string* out : {&a.Result().out, &b.Result().out}) {
    EXPECT_EQ(out->find("Sanitizer"), std::string::npos) << *out;
    EXPECT_EQ(out->find("runtime error"), std::string::npos) << *out;
  }
}

}  // namespace
