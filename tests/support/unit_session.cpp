/*
 * Keeps one unit running on a background thread while the test sends it commands and reads its
 * answers. The thread collects output into a copy guarded by a mutex, and Stop() asks the unit to
 * end, sets a kill deadline and joins. The final result belongs to the thread until that join, so
 * status and tail are meaningful only after Stop(). Item values travel through host/items.log,
 * which the free functions also parse as a history or as the latest state; others start a
 * simulator unit and compare memory pool counts.
 */
#include "support/unit_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

long long s_nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::size_t s_fileSize(const std::string& path) {
  struct stat st;
  // A missing file counts as empty, so a log created later is read from its beginning.
  return stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The file's bytes from offset on ("" when it is shorter or missing).
std::string s_readFrom(const std::string& path, std::size_t offset) {
  std::ifstream in(path, std::ios::binary);
  if (!in.seekg(static_cast<std::streamoff>(offset))) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TestUnit::TestUnit(const std::string& b, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int timeoutMs, int endMs)
    : board(b), endMs_(endMs) {
  std::vector<std::string> program = argv.empty() ? std::vector<std::string>{TEST_UnitBinary()} : argv;
  std::vector<std::string> environment = env;
  environment.push_back("TOLVIN_BOARD=" + board);
  // The arguments are captured by value because the thread outlives the constructor, while this is
  // captured as a pointer, so the object must stay at its address until the join.
  thread_ = std::thread([this, program, environment, timeoutMs] {
    auto due = [this](const std::string& out) {
      {
        std::lock_guard<std::mutex> lock(outMutex_);
        // out is the whole output so far, so only its new end is added: with 100 bytes held and
        // 130 given, the last 30 are appended.
        if (out.size() > out_.size()) out_.append(out, out_.size(), std::string::npos);
      }
      const long long at = killAtMs_.load();
      // A negative time means that no deadline is set; once it has passed, true makes the run end
      // with SIGKILL.
      return at >= 0 && s_nowMs() >= at;
    };
    result_ = TEST_RunProgramUntil(program, environment, due, SIGKILL, timeoutMs);
  });
}

TestUnit::~TestUnit() { Stop(); }

bool TestUnit::Control(const std::string& lines) { return TEST_WriteControl(board, lines); }

bool TestUnit::WaitForControl(int timeoutMs) {
  // A reader on the FIFO, not only the FIFO: a unit started again on the same board finds the
  // FIFO of the run before it there, and opens it only once its start script has ended.
  return TEST_WaitFor("a reader of the host-control FIFO", [&] {
    const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
  }, timeoutMs);
}

TestItem TestUnit::Item(const std::string& id, int timeoutMs) {
  // Only what the unit logs after the question is read: the log grows with every item asked
  // for, and a wait of minutes asks many times.
  const std::string path = board + "/host/items.log";
  // Taken before the question is sent; measured afterwards, it could already include the answer
  // and the wait would miss it.
  const size_t before = s_fileSize(path);
  TestItem v;
  v.text = "?";
  if (!Control("item " + id)) return v;
  TEST_WaitFor("item " + id, [&] {
    const std::string log = s_readFrom(path, before);
    // The spaces on both sides make the whole id match and not a part of a longer word. A line
    // without its line feed is still being written and is looked at again on the next try.
    const size_t at = log.find(" " + id + " ");
    const size_t end = at == std::string::npos ? at : log.find('\n', at);
    if (end == std::string::npos) return false;
    // In "1200 IPUF valid 1 0.5" the match is at 4, so the text starts at 4 + 4 + 2 = 10 and is
    // "valid 1 0.5". If no answer comes, text stays "?".
    v.text = log.substr(at + id.size() + 2, end - at - id.size() - 2);
    std::istringstream in(v.text);
    std::string state;
    in >> state >> v.u32 >> v.f;
    v.valid = state == "valid";
    v.missing = state == "missing";
    return true;
  }, timeoutMs);
  return v;
}

std::string TestUnit::Items() const { return TEST_ReadFile(board + "/host/items.log"); }

int TestUnit::Stop() {
  // After the first call the thread is no longer joinable, so a test may stop the unit itself and
  // the destructor's call then does nothing more.
  if (thread_.joinable()) {
    Control("term");
    // The deadline is set even if "term" was not taken, so the join does not depend on the unit
    // reading its FIFO.
    killAtMs_.store(s_nowMs() + endMs_);
    thread_.join();
  }
  return result_.status;
}

std::string TestUnit::Output() const {
  std::lock_guard<std::mutex> lock(outMutex_);
  return out_;
}

// Reads the result without a lock, so call it only after Stop(). Text shorter than bytes comes
// back whole.
std::string TestUnit::Tail(size_t bytes) const {
  return result_.out.substr(result_.out.size() > bytes ? result_.out.size() - bytes : 0);
}

std::vector<std::string> TEST_NetnsUnitArgv(const std::string& netns, const std::vector<std::string>& options) {
  const std::string ip = std::filesystem::exists("/usr/sbin/ip") ? "/usr/sbin/ip" : "/sbin/ip";
  std::vector<std::string> argv = {ip, "netns", "exec", netns, TEST_UnitBinary()};
  // The options follow the program's name, so they reach the unit and not ip.
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

std::vector<long long> TEST_ItemValues(const std::string& items, const std::string& id) {
  std::vector<long long> out;
  std::istringstream in(items);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string ms, name, state;
    long long bits = 0;
    // Keeps every valid value in log order, repeats included, and skips lines in another state.
    if (one >> ms >> name >> state && name == id && state == "valid" && one >> bits) out.push_back(bits);
  }
  return out;
}

std::map<std::string, long long> TEST_LastItems(const std::string& board) {
  std::map<std::string, long long> out;
  std::istringstream in(TEST_ReadFile(board + "/host/items.log"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string ms, id, state;
    long long u = 0;
    if (!(l >> ms >> id >> state)) continue;
    if (state == "valid" && (l >> u)) {
      out[id] = u;
    } else {
      // A later line that is not valid removes the earlier value: "10 ABCD valid 5" followed by
      // "20 ABCD missing" leaves no entry for ABCD.
      out.erase(id);
    }
  }
  return out;
}

std::map<std::string, double> TEST_LastFloats(const std::string& board) {
  std::map<std::string, double> out;
  std::istringstream in(TEST_ReadFile(board + "/host/items.log"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string ms, id, state;
    long long u = 0;
    double f = 0;
    if (!(l >> ms >> id >> state)) continue;
    // The float is the second number after the state, so the integer must be read first to reach
    // it.
    if (state == "valid" && (l >> u >> f)) {
      out[id] = f;
    } else {
      out.erase(id);
    }
  }
  return out;
}

std::string TEST_SimulatorScript(void) { return TEST_ReadFile(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl"); }

std::unique_ptr<TestUnit> TEST_StartPlainSimulator(const std::string& board, int timeoutMs) {
  const std::string tools = std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools";
  const std::string sim = board + "/usr/tolvin/SONARSIM";
  std::filesystem::create_directories(sim);
  EXPECT_EQ(std::system((tools + "/make_sonarsim " + sim + " --plain 315 --records 64 > /dev/null").c_str()), 0);
  const std::string script = board + ".sim.ctl";
  std::ofstream(script) << TEST_SimulatorScript();
  auto unit = std::make_unique<TestUnit>(board, std::vector<std::string>{},
                                         std::vector<std::string>{"TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"},
                                         timeoutMs);
  // A failed expectation does not end the function, so the caller gets the unit even when its
  // control never became ready.
  EXPECT_TRUE(unit->WaitForControl());
  return unit;
}

std::map<int, int> TEST_PoolFree(TestUnit& unit, const std::string& path) {
  // A file left by an earlier call would satisfy the wait below at once and give old counts.
  std::filesystem::remove(path);
  std::map<int, int> pools;
  if (!unit.Control("mem " + path)) return pools;
  if (!TEST_WaitFor("the mem file", [&] { return TEST_ReadFile(path).find("pool 8 ") != std::string::npos; }, 30000))
    return pools;
  std::istringstream in(TEST_ReadFile(path));
  std::string word;
  int map = 0, size = 0, free = 0;
  while (in >> word) {
    // "pool 3 128 40" stores 40 free under size 128. The pool's number is dropped, so pools of
    // equal size would share one entry.
    if (word == "pool" && (in >> map >> size >> free)) pools[size] = free;
  }
  return pools;
}

std::string TEST_PoolsShort(const std::map<int, int>& before, const std::map<int, int>& after) {
  std::string out;
  if (before.size() != 8 || after.size() != 8) return "pools not read";
  for (const auto& [size, free] : before) {
    const auto it = after.find(size);
    // One block fewer is tolerated: from 40 free, 39 passes and 38 is reported.
    if (it == after.end() || it->second < free - 1)
      out += std::to_string(size) + "-byte pool: " + std::to_string(free) + " free before, " +
             (it == after.end() ? std::string("?") : std::to_string(it->second)) + " after; ";
  }
  return out;
}
