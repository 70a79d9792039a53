// A person's keys on a running unit, each step waiting for what the unit shows.
#include "support/unit_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

bool TEST_UnitReading(const std::string& board) {
  const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string TestUnitWalk::Active() {
  const std::string file = stem_ + std::to_string(++dumps_) + ".txt";
  if (!TEST_UnitReading(unit_.board) || !unit_.Control("menu dump " + file)) return "";
  // A unit that ended (a race report ends it) is seen at once: its control FIFO has no reader.
  bool gone = false;
  auto asked = Clock::now();
  TEST_WaitFor([&] {
    if (access(file.c_str(), F_OK) == 0) return true;
    if (Clock::now() - asked < std::chrono::seconds(1)) return false;
    asked = Clock::now();
    return gone = !TEST_UnitReading(unit_.board);
  }, stepMs_);
  if (gone || access(file.c_str(), F_OK) != 0) return "";
  last_ = TEST_LastLine(TEST_ReadFile(file));
  unlink(file.c_str());
  trail_ += last_ + "\n";
  return last_;
}

std::string TestUnitWalk::Press(const std::string& key) {
  const std::string before = last_;
  for (int t = 0; t < 4; t++) {
    if (!TEST_UnitReading(unit_.board) || !unit_.Control("key tap " + key)) break;
    trail_ += "  key " + key + "\n";
    if (TEST_WaitFor([&] { return Active() != before; }, 3000)) return last_;
  }
  return last_;
}

bool TestUnitWalk::DownTo(const std::string& item, int n) {
  for (int down = 0; down < n && last_.find("\t" + item + "\t") == std::string::npos; down++) {
    const std::string before = last_;
    if (Press("DOWN") == before) break;
  }
  return last_.find("\t" + item + "\t") != std::string::npos;
}

bool TestUnitWalk::PressUntil(const std::string& key, const std::string& prefix, int n) {
  for (int i = 0; i < n; i++) {
    if (Press(key).rfind(prefix, 0) == 0) return true;
  }
  return false;
}

U32 TestUnitWalk::After(const std::string& lines, const std::string& id, int timeoutMs) {
  if (timeoutMs == 0) timeoutMs = 3 * stepMs_;
  trail_ += "  " + lines + "\n";
  if (!TEST_UnitReading(unit_.board) || !unit_.Control(lines)) return ~0u;
  // Asked in turns of 10 s, so that a unit a race report ended is seen at once.
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < until) {
    const TestItem item = unit_.Item(id, 10000);
    if (item.text != "?") {
      trail_ += "  " + id + " " + item.text + "\n";
      return item.u32;
    }
    if (!TEST_UnitReading(unit_.board)) break;
  }
  trail_ += "  " + id + ": no answer\n";
  return ~0u;
}
