// The network of its own that every program starting the unit enters before its tests run:
// this program enters it as they do, and runs itself again with the machine's privileges taken
// away by a system-call filter, to see each way (root's namespace, a user namespace, the host's
// network) taken when the ways before it are refused, and the notice given once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/own_network.h"

namespace {

std::string s_namespaceOf(const std::string& pid) {
  char link[256];
  const ssize_t n = readlink(("/proc/" + pid + "/ns/net").c_str(), link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
}

// A datagram from 127.0.0.1 to itself arrives: loopback is up in this namespace.
bool s_bLoopbackCarries(void) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  timeval wait{5, 0};
  char got[8] = {};
  const bool ok = setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0 &&
                  bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0 &&
                  sendto(fd, "ping", 4, 0, reinterpret_cast<sockaddr*>(&at), sizeof at) == 4 &&
                  recv(fd, got, sizeof got, 0) == 4 && std::memcmp(got, "ping", 4) == 0;
  close(fd);
  return ok;
}

// What a run of this program reports: its way, its namespace and whether loopback carries.
std::string s_report(void) {
  return std::string("way=") + TEST_OwnNetworkName(TEST_OwnNetwork()) + " ns=" + s_namespaceOf("self") +
         " lo=" + (s_bLoopbackCarries() ? "1" : "0") + "\n";
}

// How much of the machine's privilege a fresh run of this program keeps.
enum class Refuse { ROOTS_NAMESPACE, EVERY_NAMESPACE };

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif

// Runs this program's test name fresh (without the way its runner chose) under a filter that
// answers "Operation not permitted" to unshare: always, or for a network namespace alone (what
// a user without root's privilege meets).
ChildResult s_runRefused(const std::string& name, Refuse refuse) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = '\0';
  std::vector<std::string> args = {exe, "--gtest_filter=" + name, "--gtest_also_run_disabled_tests"};
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; e++) {
    if (std::strncmp(*e, "TOLVIN_TEST_NETWORK=", 20) != 0) environment.emplace_back(*e);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::uint8_t rootsOnly = refuse == Refuse::ROOTS_NAMESPACE ? 1 : 0;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // The flags' low word (little-endian): refused always, or when they are a network
      // namespace alone.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, CLONE_NEWNET, 0, rootsOnly),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return TEST_RunInChild(
      [&] {
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
          _exit(120);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(121);
      },
      30000);
}

size_t s_count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
  return count;
}

}  // namespace

// Run only by the tests below, in a run of this program of their own. It ends with a status
// of its own, which the run must end with whichever way it took.
TEST(OwnNetwork, DISABLED_Reports) {
  std::fputs(s_report().c_str(), stdout);
  std::fflush(stdout);
  std::_Exit(7);
}

TEST(OwnNetwork, TheProgramAndWhatItStartsShareANamespaceOfTheirOwn) {
  const std::string mine = s_namespaceOf("self");
  ASSERT_NE(mine, "");
  if (TEST_OwnNetwork() == TestNetwork::HOST) {
    GTEST_SKIP() << "this machine gives a test program no network namespace (its notice is on standard error)";
  }
  EXPECT_TRUE(TEST_OwnNetwork() == TestNetwork::OWN || TEST_OwnNetwork() == TestNetwork::USER);
  EXPECT_NE(mine, s_namespaceOf(std::to_string(getppid()))) << "the same namespace as the program that started it";
  EXPECT_TRUE(s_bLoopbackCarries());
  // A program it starts (here itself, as the tests that run themselves do) stays in it and
  // says nothing more about it.
  const ChildResult r = TEST_RunSelfTest("OwnNetwork.DISABLED_Reports", 30000);
  ASSERT_EQ(r.status, 7) << TEST_Ending(r);
  EXPECT_NE(r.out.find(std::string("way=") + TEST_OwnNetworkName(TEST_OwnNetwork()) + " ns=" + mine + " lo=1\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err.find("test network:"), std::string::npos) << r.err;
}

// The program that waits for its run again in the user namespace ends as that run ended
// (status 7).
TEST(OwnNetwork, WithoutRootsPrivilegeTheProgramRunsAgainInAUserNamespace) {
  const ChildResult r = s_runRefused("OwnNetwork.DISABLED_Reports", Refuse::ROOTS_NAMESPACE);
  ASSERT_EQ(r.status, 7) << TEST_Ending(r);
  if (r.out.find("way=host") != std::string::npos) {
    GTEST_SKIP() << "this machine gives no user namespace either: " << r.err;
  }
  EXPECT_NE(r.out.find("way=user ns="), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" ns=" + s_namespaceOf("self") + " "), std::string::npos) << "this program's namespace\n" << r.out;
  EXPECT_NE(r.out.find(" lo=1\n"), std::string::npos) << r.out;
  EXPECT_EQ(s_count(r.err, "test network:"), 1u) << r.err;
  EXPECT_NE(r.err.find("inside a user namespace, loopback up"), std::string::npos) << r.err;
}

TEST(OwnNetwork, WhereNoNamespaceCanBeMadeTheProgramSaysSoOnceAndRunsOnTheHostsNetwork) {
  const ChildResult r = s_runRefused("OwnNetwork.DISABLED_Reports", Refuse::EVERY_NAMESPACE);
  ASSERT_EQ(r.status, 7) << TEST_Ending(r);
  EXPECT_NE(r.out.find("way=host ns=" + s_namespaceOf("self") + " lo=1\n"), std::string::npos) << r.out;
  EXPECT_EQ(s_count(r.err, "test network:"), 1u) << r.err;
  EXPECT_NE(r.err.find("no network namespace could be made (a network namespace: Operation not permitted; a user "
                       "namespace: Operation not permitted): this program and the units and peers it starts share "
                       "the host's network"),
            std::string::npos)
      << r.err;
}
