// Two units on a network of their own: two network namespaces joined by a veth pair
// (10.231.1.1 and 10.231.1.2), each running the unit's program on its end of the pair with a
// board of its own ("HELM" and "BOW"). Each unit's service directory comes to hold the other's
// "client" and "navigation" entries; a plain SLPv2 service request and attribute request sent
// to a unit's address return its client URL and attribute list; taking the link down and up
// again is seen in the unit's address state. Needs root (skips otherwise).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/store/h_nvram.h"
#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/slp_bytes.h"
#include "support/unit_run.h"

namespace {

// What tells one unit from the other. The name and mac go into the unit's settings files through
// s_vWriteSettings; the address does not, so it has to agree with the addresses spelled out in the
// expected strings of the test.
struct UNIT_SETUP {
  const char* name;
  // The low three bytes of the MAC address: 0x57105A is expected back as 02:54:4c:57:10:5a.
  U32 mac;
  const char* address;
};

// Packs characters 4*i to 4*i+3 of the name into one word, first character in the top byte, with
// zeros past the end of the name. "HELM" gives 0x48454C4D for word 0 and 0 for words 1 and 2;
// "BOW" gives 0x424F5700.
U32 s_word(const char* name, int i) {
  U32 w = 0;
  for (int k = 0; k < 4; k++) {
    size_t at = static_cast<size_t>(i * 4 + k);
    U8 c = at < std::strlen(name) ? static_cast<U8>(name[at]) : 0;
    w |= static_cast<U32>(c) << (24 - 8 * k);
  }
  return w;
}

// Has to run before the unit starts on this board. Three name words are stored, so a name longer
// than 12 characters would be cut.
void s_vWriteSettings(const std::string& board, const UNIT_SETUP& u) {
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SMAC"), u.mac);
  image.vSet(TEST_u32SSlot("SSET"), 1);
  image.vSet(TEST_u32SSlot("SUN0"), s_word(u.name, 0));
  image.vSet(TEST_u32SSlot("SUN1"), s_word(u.name, 1));
  image.vSet(TEST_u32SSlot("SUN2"), s_word(u.name, 2));
  // An ofstream creates the file but not its directories.
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  // Both streams are temporaries, closed at the end of their statements, so the files are complete
  // when the function returns.
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
}


// Sends one datagram to address:427 from inside the namespace and returns the reply ("" for
// none within a few tries).
std::string s_ask(const std::string& netns, const std::string& address, const std::string& request,
                  const std::string& replyFile) {
  // A reply left by an earlier call must not be taken for this one's.
  std::remove(replyFile.c_str());
  // setns moves the calling thread into the other namespace, so it is done in a child and the test
  // itself stays where it is. The child's memory is its own, which is why the reply comes back
  // through a file.
  ChildResult r = TEST_RunInChild(
      [&] {
        int ns = ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(3);
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(427);
        inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        char buffer[4096];
        // A datagram may be lost, or sent before the unit listens, so the request goes out up to
        // five times with a 2 s wait after each: about 10 s at most, within the 20000 limit given
        // to the child.
        for (int attempt = 0; attempt < 5; attempt++) {
          sendto(fd, request.data(), request.size(), 0, reinterpret_cast<struct sockaddr*>(&to), sizeof to);
          struct pollfd p = {fd, POLLIN, 0};
          if (poll(&p, 1, 2000) == 1) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
              // The temporary stream is flushed and closed by the end of this statement; _exit
              // runs no destructors and would lose buffered bytes.
              std::ofstream(replyFile, std::ios::binary).write(buffer, n);
              _exit(0);
            }
          }
        }
        _exit(4);
      },
      20000);
  // A namespace that cannot be entered (3) and a missing reply (4) both come back as an empty
  // string.
  if (r.status != 0) return "";
  std::ifstream in(replyFile, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text from the first occurrence of start up to, not including, the line's newline. On a last
// line without one, find gives npos and substr stops at the end of the dump.
std::string s_line(const std::string& dump, const std::string& start) {
  size_t at = dump.find(start);
  if (at == std::string::npos) return "";
  return dump.substr(at, dump.find('\n', at) - at);
}

TEST(NetDiscoveryRun, TwoUnitsFindEachOther) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("n", 1);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const UNIT_SETUP helm = {"HELM", 0x57105A, "10.231.1.1"};
  const UNIT_SETUP bow = {"BOW", 0x5710E1, "10.231.1.2"};
  const std::string boardA = TEST_FreshBoard("-helm"), boardB = TEST_FreshBoard("-bow");
  s_vWriteSettings(boardA, helm);
  s_vWriteSettings(boardB, bow);
  // Declared after net, so the units are destroyed before the namespaces they run in.
  NetUnit unitA, unitB;
  const std::vector<std::string> common = {"TOLVIN_SLP_WAIT_MS=300", "TOLVIN_VSYNC_HZ=0"};
  std::vector<std::string> envA = common, envB = common;
  envA.push_back("TOLVIN_NETIF=" + net.ifA);
  envB.push_back("TOLVIN_NETIF=" + net.ifB);
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(unitA.start(boardA, envA, {"ip", "netns", "exec", net.a}));
  ASSERT_TRUE(unitB.start(boardB, envB, {"ip", "netns", "exec", net.b}));

  // The text after "service " is also the attribute list the unit must send over SLP, and is
  // compared with the reply further down.
  const std::string bowClient =
      "service (service=client),(instance=base),(address=10.231.1.2),(port=49152),(unitname=BOW),"
      "(modelstring=TORVA 215 DI G INT),(unitmodel=70),(m2=94),(macaddress=02:54:4c:57:10:e1)";
  const std::string helmClient =
      "service (service=client),(instance=base),(address=10.231.1.1),(port=49152),(unitname=HELM),"
      "(modelstring=TORVA 215 DI G INT),(unitmodel=70),(m2=94),(macaddress=02:54:4c:57:10:5a)";
  std::string dumpA, dumpB;
  bool found = TEST_WaitFor(
      [&] {
        // Both dumps are taken anew on each try, and all four entries must be there in the same
        // try. The newline added to the client entry makes it match to the line's end; the
        // navigation entry is compared only up to its port.
        dumpA = unitA.dump();
        dumpB = unitB.dump();
        return dumpA.find(bowClient + "\n") != std::string::npos &&
               dumpA.find("service (service=navigation),(instance=base),(address=10.231.1.2),(port=50816),") !=
                   std::string::npos &&
               dumpB.find(helmClient + "\n") != std::string::npos &&
               dumpB.find("service (service=navigation),(instance=base),(address=10.231.1.1),(port=50816),") !=
                   std::string::npos;
      },
      150000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(found) << dumpA << "\n---\n" << dumpB << "\n---\n" << unitA.output();
  std::printf("both directories complete after %.1f s\n", seconds);
  EXPECT_NE(dumpA.find("\npeer 02:54:4c:57:10:e1 10.231.1.2 BOW\n"), std::string::npos) << dumpA;
  EXPECT_NE(dumpB.find("\npeer 02:54:4c:57:10:5a 10.231.1.1 HELM\n"), std::string::npos) << dumpB;
  // The 1 after the MAC address is the state that turns 0 while the link is down.
  EXPECT_EQ(s_line(dumpB, "own "), "own 10.231.1.2 02:54:4c:57:10:e1 1 0 BOW");

  // A plain SrvRqst and AttrRqst to BOW's address.
  const std::string url = "service:client.quellwave://10.231.1.2:49152/base";
  // Asked from BOW's own namespace, so the request reaches the unit locally and does not cross the
  // veth pair.
  std::string reply = s_ask(net.b, bow.address, TEST_SLP_SrvRqst(0x4242, 0, "", "service:client.quellwave", ""),
                            boardB + "/srvrply.bin");
  // Stops the test on an empty reply before its first two bytes are indexed.
  ASSERT_GE(reply.size(), 2u);
  EXPECT_EQ(static_cast<U8>(reply[0]), 2) << "SLP version 2";
  EXPECT_EQ(static_cast<U8>(reply[1]), 2) << "SrvRply";
  EXPECT_NE(reply.find(TEST_SLP_Str(url)), std::string::npos) << "the URL with its 2-byte length";
  reply = s_ask(net.b, bow.address, TEST_SLP_AttrRqst(0x4243, 0, url, ""), boardB + "/attrrply.bin");
  ASSERT_GE(reply.size(), 2u);
  EXPECT_EQ(static_cast<U8>(reply[1]), 7) << "AttrRply";
  EXPECT_NE(reply.find(TEST_SLP_Str(bowClient.substr(std::strlen("service ")))), std::string::npos);

  // The link goes down and comes back.
  size_t readyBefore = 0;
  // The unit's output keeps growing, so the messages already there are counted before the link is
  // touched.
  for (size_t at = 0; (at = unitB.output().find("address ready", at)) != std::string::npos; at++) readyBefore++;
  ASSERT_EQ(TEST_Run({"ip", "-n", net.b, "link", "set", net.ifB, "down"}), 0);
  EXPECT_TRUE(TEST_WaitFor(
      [&] {
        dumpB = unitB.dump();
        // rfind from position 0 is a prefix test; the fields after the state are left open.
        return s_line(dumpB, "own ").rfind("own 10.231.1.2 02:54:4c:57:10:e1 0 ", 0) == 0;
      },
      15000))
      << dumpB;
  ASSERT_EQ(TEST_Run({"ip", "-n", net.b, "link", "set", net.ifB, "up"}), 0);
  size_t readyAfter = 0;
  EXPECT_TRUE(TEST_WaitFor(
      [&] {
        dumpB = unitB.dump();
        std::string out = unitB.output();
        // Each try counts the whole output again, so the count starts over.
        readyAfter = 0;
        for (size_t at = 0; (at = out.find("address ready", at)) != std::string::npos; at++) readyAfter++;
        return s_line(dumpB, "own ").rfind("own 10.231.1.2 02:54:4c:57:10:e1 1 ", 0) == 0 &&
               readyAfter > readyBefore;
      },
      30000))
      << dumpB;
  // The wait accepts one or more new messages; this demands exactly one for the one return of the
  // link.
  EXPECT_EQ(readyAfter, readyBefore + 1);

  EXPECT_EQ(unitA.stop(), 2);
  EXPECT_EQ(unitB.stop(), 2);
  // Searched after both units are stopped, so that what they print while ending can be covered
  // too.
  for (const std::string& out : {unitA.output(), unitB.output()}) {
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
  }
}

}  // namespace
