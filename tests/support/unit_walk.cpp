// A person's keys on a running unit, each step waiting for what the unit shows.
#include "support/unit_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "support/menu_walk.h"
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
  text_ = TEST_ReadFile(file);
  last_ = TEST_LastLine(text_);
  keys_ = TEST_DumpKeys(text_);
  alarms_ = TEST_DumpAlarms(text_);
  alarm_ = TEST_DumpAlarm(text_);
  unlink(file.c_str());
  trail_ += last_ + "\n";
  return last_;
}

std::string TestUnitWalk::Press(const std::string& key) {
  // The line and the count of presses the menu task acted on, just before the key.
  if (Active().empty()) return last_;
  const std::string before = last_;
  const U32 keys = keys_;
  const std::string alarm = alarm_;
  if (!TEST_UnitReading(unit_.board) || !unit_.Control("key tap " + key)) return last_;
  trail_ += "  key " + key + "\n";
  // Sent once: the line after it once the menu task acted on it (or another screen changed the
  // line), however late on a loaded machine.
  TEST_WaitFor([&] { return Active().empty() || keys_ != keys || last_ != before || alarm_ != alarm; }, stepMs_);
  return last_;
}

bool TestUnitWalk::ClearAlarm(U32 raisedAfter) {
  if (raisedAfter != ~0u &&
      !TEST_WaitFor([&] { return !Active().empty() && alarms_ != ~0u && alarms_ > raisedAfter; }, stepMs_))
    return false;
  for (int box = 0; box < 4; box++) {
    if (Active().empty()) return false;
    if (alarm_.empty()) return true;
    const std::string shown = alarm_;
    trail_ += "alarm\t" + shown + "\n";
    if (!TEST_UnitReading(unit_.board) || !unit_.Control("key tap EXIT")) return false;
    trail_ += "  key EXIT\n";
    TEST_WaitFor([&] { return Active().empty() || alarm_ != shown; }, stepMs_);
  }
  return alarm_.empty();
}

bool TestUnitWalk::AwaitInDump(const std::string& text) {
  return TEST_WaitFor([&] { return !Active().empty() && text_.find(text) != std::string::npos; }, stepMs_);
}

bool TestUnitWalk::DownTo(const std::string& item, int n) {
  for (int down = 0; down < n && last_.find("\t" + item + "\t") == std::string::npos; down++) {
    const std::string before = last_;
    if (Press("DOWN") == before) break;
  }
  return last_.find("\t" + item + "\t") != std::string::npos;
}

bool TestUnitWalk::PressUntil(const std::string& key, const std::string& prefix, int n) {
  if (Active().rfind(prefix, 0) == 0) return true;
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
