// Two units and a pulse scanner on a network of their own (root): unit A on its end labelled
// "<netif>:serv" is the radar master of the scanner (radarpeer pulse, in B's namespace), unit B
// finds the "radarMaster" advertisement, registers with A, takes the burst of A's settings into
// its own items and joins A's radar stream group; a gain set on B reaches A and the scanner.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

constexpr int kSubnet = 37;

std::string Tools(void) {
  const std::string unit = TEST_UnitBinary();
  return unit.substr(0, unit.rfind('/') + 1) + "tools/";
}

// The last "<ID> valid <u32>" value of the item log of a board ("" for none).
std::string Last(const std::string& board, const std::string& id) {
  std::istringstream lines(TEST_ReadFile(board + "/host/items.log"));
  std::string line, last;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string ms, item, state, value;
    if (words >> ms >> item >> state >> value && item == id && state == "valid") last = value;
  }
  return last;
}

// A process in a namespace with its output to a file.
pid_t StartIn(const std::string& ns, const std::vector<std::string>& argv, const std::string& out) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::ofstream(out).flush();
  freopen(out.c_str(), "w", stdout);
  dup2(fileno(stdout), 2);
  std::vector<std::string> all = {"ip", "netns", "exec", ns};
  all.insert(all.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& a : all) args.push_back(a.data());
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

TEST(RadarClientRun, AClientUnitFollowsTheMastersPulseRadar) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("rc", kSubnet);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string sub = "10.231." + std::to_string(kSubnet) + ".";
  ASSERT_EQ(TEST_Run({"ip", "-n", net.a, "addr", "add", sub + "11/16", "dev", net.ifA, "label", net.ifA + ":serv"}), 0);
  for (const std::string* ns : {&net.a, &net.b}) {
    const std::string& dev = ns == &net.a ? net.ifA : net.ifB;
    ASSERT_EQ(TEST_Run({"ip", "-n", *ns, "route", "add", "224.0.0.0/4", "dev", dev}), 0);
  }
  const std::string boardA = TEST_FreshBoard("-master"), boardB = TEST_FreshBoard("-client");
  const std::string normal = std::string(TOLVIN_SOURCE_DIR) + "/scripts/normal.ctl";
  const pid_t scanner = StartIn(net.b, {Tools() + "radarpeer", "pulse", "--warmup", "1"}, boardB + ".radarpeer");
  ASSERT_GT(scanner, 0);
  NetUnit unitA, unitB;
  const std::vector<std::string> common = {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0", "TOLVIN_SCRIPT=" + normal};
  std::vector<std::string> envA = common, envB = common;
  envA.push_back("TOLVIN_NETIF=" + net.ifA);
  envB.push_back("TOLVIN_NETIF=" + net.ifB);
  ASSERT_TRUE(unitA.start(boardA, envA, {"ip", "netns", "exec", net.a}));
  ASSERT_TRUE(unitB.start(boardB, envB, {"ip", "netns", "exec", net.b}));

  // A is master of the scanner: model 6 reported and its tables written (the await verbs wait
  // inside the unit).
  unitA.ctl("await item SRMC = 6 120000");
  unitA.ctl("await item IRDR = 3 120000");
  unitA.ctl("item SRMC IRDR");
  EXPECT_TRUE(TEST_WaitFor(
      "A has the scanner", [&] { return Last(boardA, "IRDR") == "3" && Last(boardA, "SRMC") == "6"; }, 150000))
      << unitA.output().substr(0, 4000);
  // B: within two network ticks of finding A, the burst is in its items and the group joined.
  unitB.ctl("await item SRMC = 6 120000");
  unitB.ctl("await item SS16 = 175 120000");  // the last table entry of the burst
  const std::string items = "SRMC CRSE IRDR SG00 SS07";
  unitB.ctl("item " + items);
  EXPECT_TRUE(TEST_WaitFor("B has the burst", [&] { return Last(boardB, "SS07") != ""; }, 150000))
      << TEST_ReadFile(boardB + "/host/items.log");
  // The group slot ("SG00") comes with the join, a little after the burst: asked again until B
  // has it.
  int polls = 0;
  EXPECT_TRUE(TEST_WaitFor("B's group slot", [&] {
    if (polls++ % 500 == 0) unitB.ctl("item SG00");
    return Last(boardB, "SG00") != "";
  }, 60000));
  unitA.ctl("item " + items);
  EXPECT_TRUE(TEST_WaitFor("A's items", [&] { return Last(boardA, "SS07") != "" && Last(boardA, "SG00") != ""; }));
  std::istringstream ids(items);
  for (std::string id; ids >> id;) EXPECT_EQ(Last(boardB, id), Last(boardA, id)) << id;
  const std::string slot = "slot 50881 239.1." + std::to_string(kSubnet) + ".1 5 1 64";
  std::string dumpB = unitB.dump();
  EXPECT_NE(dumpB.find(slot), std::string::npos) << dumpB;
  EXPECT_EQ(Last(boardB, "SRMC"), "6");
  EXPECT_EQ(Last(boardB, "SG00"), "71");
  EXPECT_EQ(Last(boardB, "SS07"), "170");
  const std::string out = unitB.output();
  EXPECT_NE(out.find("T_RADAR_CLIENT_bRegisterForNetworkData register with master"), std::string::npos);

  // A gain set on B travels to A and on to the scanner ('$' 'G').
  unitB.ctl("item set CRGN 90");
  EXPECT_TRUE(TEST_WaitFor(
      "the scanner gets the gain",
      [&] { return TEST_ReadFile(boardB + ".radarpeer").find("rx $ 0x47 G 90") != std::string::npos; }, 30000));
  unitA.ctl("await item CRGN = 90 10000");
  unitA.ctl("item CRGN");
  EXPECT_TRUE(TEST_WaitFor("A writes it", [&] { return Last(boardA, "CRGN") == "90"; }, 15000));

  EXPECT_EQ(unitA.stop(), 2);
  EXPECT_EQ(unitB.stop(), 2);
  kill(scanner, SIGTERM);
  waitpid(scanner, nullptr, 0);
  for (const std::string& o : {unitA.output(), unitB.output()}) {
    EXPECT_EQ(o.find("Sanitizer"), std::string::npos) << o.substr(o.size() > 4000 ? o.size() - 4000 : 0);
    EXPECT_EQ(o.find("runtime error"), std::string::npos);
  }
}

}  // namespace
