/*
 * Runs the unit's program as a child process and drives it through files in its board folder:
 * commands go into host/ctl, dumps come back as text files and the output collects in unit.out. A
 * started unit is live until stop has reaped it, and m_pid records which. The second part links
 * two network namespaces by running the ip tool, so that two units can talk to each other.
 */
#include "support/net_unit.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/service_fixture.h"
#include "support/unit_run.h"

extern char** environ;

namespace {

std::string s_read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool s_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int TEST_Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawnp wants non-const pointers but does not change the strings.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program that could not be started or died from a signal gives -1, apart from any exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

NetUnit::~NetUnit() {
  if (m_pid > 0) stop();
}

bool NetUnit::start(const std::string& board, const std::vector<std::string>& env,
                    const std::vector<std::string>& prefix) {
  m_board = board;
  std::vector<std::string> argv = prefix;
  argv.push_back(TEST_UnitBinary());
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; e++) {
    // Inherited TOLVIN_ settings are dropped, so that the child sees only the board and what the
    // test passes in env.
    if (std::strncmp(*e, "TOLVIN_", 7) != 0) environment.push_back(*e);
  }
  environment.push_back("TOLVIN_BOARD=" + board);
  for (const std::string& e : env) environment.push_back(e);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int out = ::open((board + "/unit.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
      close(out);
    }
    std::vector<char*> args, envs;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment) envs.push_back(e.data());
    envs.push_back(nullptr);
    execvpe(args[0], args.data(), envs.data());
    // _exit skips the exit handlers and stream buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(127);
  }
  m_pid = pid;
  // The unit counts as started once its control file appears. After a timeout m_pid stays set, so
  // stop or the destructor still ends the child.
  return TEST_WaitFor([&] { return s_exists(board + "/host/ctl"); }, 60000);
}

bool NetUnit::ctl(const std::string& line) {
  // Without O_NONBLOCK, opening a FIFO that nobody reads would block the test; with it the open
  // fails at once.
  int fd = ::open((m_board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  std::string text = line + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

std::string NetUnit::dump() {
  // A new number for each dump, so a file left by an earlier one is not taken for the answer.
  std::string path = m_board + "/dump-" + std::to_string(++m_dumps) + ".txt";
  if (!ctl("net dump " + path)) return "";
  if (!TEST_WaitFor([&] { return s_exists(path); }, 10000)) return "";
  std::string text = s_read(path);
  std::remove(path.c_str());
  return text;
}

int NetUnit::stop() {
  if (m_pid <= 0) return -1;
  // The result is ignored: if the command cannot be sent, the wait below runs out and the child is
  // killed.
  ctl("term");
  int status = 0;
  pid_t done = 0;
  TEST_WaitFor([&] { return (done = waitpid(m_pid, &status, WNOHANG)) == m_pid; }, 30000);
  if (done != m_pid) {
    kill(m_pid, SIGKILL);
    // Reaps the killed child so that no zombie is left; the forced end is reported as -1.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return -1;
  }
  // Makes a second stop return -1 and the destructor do nothing.
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string NetUnit::output() const { return s_read(m_board + "/unit.out"); }

TEST_TwoNamespaces::TEST_TwoNamespaces(const std::string& prefix, int subnet) {
  // The process id keeps parallel runs apart. At most five digits, because Linux interface names
  // hold 15 characters: "t", a one-letter prefix, "a" and the tag come to 8.
  const std::string tag = std::to_string(getpid() % 100000);
  const std::string net = "10.231." + std::to_string(subnet) + ".";
  a = "tolvin-" + prefix + "a-" + tag;
  b = "tolvin-" + prefix + "b-" + tag;
  ifA = "t" + prefix + "a" + tag;
  ifB = "t" + prefix + "b" + tag;
  // Stops at the first command that fails, leaving ok false. The namespaces must exist before the
  // veth pair can be placed in them, and the links come up last.
  ok = TEST_Run({"ip", "netns", "add", a}) == 0 && TEST_Run({"ip", "netns", "add", b}) == 0 &&
       TEST_Run({"ip", "link", "add", ifA, "netns", a, "type", "veth", "peer", "name", ifB, "netns", b}) == 0 &&
       TEST_Run({"ip", "-n", a, "addr", "add", net + "1/16", "dev", ifA}) == 0 &&
       TEST_Run({"ip", "-n", b, "addr", "add", net + "2/16", "dev", ifB}) == 0 &&
       TEST_Run({"ip", "-n", a, "link", "set", "lo", "up"}) == 0 &&
       TEST_Run({"ip", "-n", b, "link", "set", "lo", "up"}) == 0 &&
       TEST_Run({"ip", "-n", a, "link", "set", ifA, "up"}) == 0 &&
       TEST_Run({"ip", "-n", b, "link", "set", ifB, "up"}) == 0;
}

TEST_TwoNamespaces::~TEST_TwoNamespaces() {
  // Run even when the setup failed halfway; deleting a namespace also removes the veth end inside
  // it, and with it the peer.
  TEST_Run({"ip", "netns", "del", a});
  TEST_Run({"ip", "netns", "del", b});
}
