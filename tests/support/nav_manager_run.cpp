// The data manager in the running unit's tests.
#include "support/nav_manager_run.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <filesystem>
#include <fstream>

#include "gfx/raster/color.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

// The longest run of colour entry n on row y (y up) in the list's half of the screen.
U32 s_run(const TestPng& p, U32 n, S32 y) {
  const COLOR c = gCOLOR_pcolColorTable[n];
  U32 best = 0, run = 0;
  for (U32 x = 0; x < 512; x++) {
    run = p.at(x, static_cast<U32>(y)) == c ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// Returns what follows the first words blanks, so a name that holds blanks stays whole: "row 0 5
// Old Pier" with 3 gives "Old Pier". Blanks are counted one by one, and a line with too few gives
// an empty string.
std::string s_after(const std::string& line, size_t words) {
  size_t at = 0;
  for (size_t w = 0; w < words && at != std::string::npos; w++) {
    at = line.find(' ', at);
    if (at != std::string::npos) at++;
  }
  return at == std::string::npos ? std::string() : line.substr(at);
}

}  // namespace

// Sorts the text by the first word of its lines and passes over unknown ones. Only a "mgr" line
// sets ok, so a text without it counts as no view.
MgrView TEST_ParseNavMgr(const std::string& text) {
  MgrView v;
  v.raw = text;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string head;
    w >> head;
    if (head == "box") {
      int keys = 0;
      w >> v.box >> keys;
      v.boxKeys = keys != 0;
    } else if (head == "mgr") {
      std::string k, value;
      while (w >> k >> value) {
        if (k == "state") v.state = std::atoi(value.c_str());
        if (k == "high") v.high = value == "-" ? -1 : std::atoi(value.c_str());
      }
      v.ok = true;
    } else if (head == "row") {
      std::string k, link;
      w >> k >> link;
      const std::string name = s_after(line, 3);
      v.rows[name] = link;
      v.order.push_back(name);
    } else if (head == "menu") {
      MgrMenu m;
      w >> m.level >> m.index;
      const std::string rest = s_after(line, 3);
      // The last word is the state and the rest is the text: "menu 1 2 Go To idle" gives "Go To"
      // and "idle".
      const size_t blank = rest.rfind(' ');
      m.text = rest.substr(0, blank);
      m.state = blank == std::string::npos ? "" : rest.substr(blank + 1);
      v.menu.push_back(m);
    } else if (head == "path") {
      v.path = s_after(line, 1);
    } else if (head == "instr") {
      v.instr = s_after(line, 1);
    } else if (head == "bar" && line.rfind("bar lower ", 0) == 0) {
      v.barLower = s_after(line, 2);
    } else if (head == "sel") {
      v.sel.push_back(line);
    } else if (head == "info") {
      v.info.push_back(line);
    }
  }
  return v;
}

MgrView ManagerDriver::Look() {
  // Removing the old answer first means that a non-empty file can only come from the request sent
  // next.
  unlink(path_.c_str());
  unit_.Control("navmgr " + path_);
  std::string text;
  if (!TEST_WaitFor([&] { return !(text = TEST_ReadFile(path_)).empty(); }, 30000)) return MgrView{};
  return TEST_ParseNavMgr(text);
}

bool ManagerDriver::Drive(const std::function<std::string(const MgrView&)>& decide, int maxSteps) {
  MgrView v = Look();
  for (int step = 0; step < maxSteps; step++) {
    if (!v.ok) return false;
    const std::string key = decide(v);
    if (key.empty()) return true;
    if (key == "FAIL") return false;
    if (key != "LOOK") {
      seen_.push_back(key);
      unit_.Control("key tap " + key);
    }
    const std::string before = v.raw;
    // The wait looks anew by itself and leaves the newest view in v for the next decide. Running
    // into the timeout is no error: the unchanged view is decided on again.
    TEST_WaitFor([&] {
      v = Look();
      return !v.ok || v.raw != before;
    }, 5000);
  }
  // decide is not asked after the last step, so a goal reached by the key of step maxSteps still
  // gives false.
  return false;
}

std::string ManagerDriver::Keys() const {
  std::string s;
  for (const std::string& k : seen_) s += k + " ";
  return s;
}

std::string TEST_MgrMenuKey(const MgrView& v, const std::vector<std::string>& path) {
  int deepest = 0;
  for (const MgrMenu& m : v.menu) deepest = std::max(deepest, m.level);
  if (static_cast<size_t>(deepest) >= path.size()) return "FAIL";
  int at = -1, want = -1;
  for (const MgrMenu& m : v.menu) {
    if (m.level != deepest) continue;
    if (m.state != "idle") at = m.index;
    if (m.text == path[static_cast<size_t>(deepest)]) want = m.index;
  }
  if (want < 0) return "FAIL";
  // An entry whose state is not "idle" counts as the highlighted one. With it at 3 and the wanted
  // entry at 1 the key is UP, with both at 1 RIGHT, and with none highlighted DOWN.
  if (at < 0 || at < want) return "DOWN";
  return at > want ? "UP" : "RIGHT";
}

std::string TEST_MgrRowKey(const MgrView& v, const std::string& name) {
  if (v.state != 1) return "DOWN";
  const auto it = std::find(v.order.begin(), v.order.end(), name);
  if (it == v.order.end()) return "FAIL";
  const int row = static_cast<int>(it - v.order.begin());
  if (v.high == row) return "RIGHT";
  return v.high < row ? "DOWN" : "UP";
}


ChildResult TEST_NavEdit(const std::string& board, const std::string& commands) {
  const std::string input = board + "-navedit.txt";
  // The temporary stream is closed at the end of this statement, so the commands are written out
  // before the shell opens the file.
  std::ofstream(input) << commands;
  const std::string tool = (std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools" / "navedit").string();
  // The shell is needed only for the input redirection. Both paths reach it as data ($0 and
  // NAV_INPUT), so blanks in them need no escaping.
  return TEST_RunProgram({"/bin/sh", "-c", "exec \"$0\" < \"$NAV_INPUT\"", tool},
                         {"TOLVIN_BOARD=" + board, "NAV_INPUT=" + input}, 120000);
}

TestManagerShown TEST_LookAtManager(const std::string& snapshotPath) {
  TestManagerShown s;
  const TestPng p = TEST_ReadPng(snapshotPath);
  s.whole = p.width == 1024 && p.height == 600 && p.px.size() == static_cast<size_t>(p.width) * p.height * p.channels;
  if (!s.whole) return s;
  s.title = p.run(gCOLOR_pcolColorTable[238], 596) > 900;
  for (int k = 0; k < 9; k++) {
    // With y up, row 0 spans 410 to 450 and row 8, the lowest, 82 to 122.
    const S32 bottom = 410 - 41 * k, top = bottom + 40;
    const bool frame = s_run(p, 241, bottom) > 300 && s_run(p, 241, top) > 300;
    if (frame) s.framed = k;
    // The count is the highest row index found plus one, so an edge missed on an earlier row does
    // not lower it. Row 8 counts only when framed.
    if (frame || (k < 8 && s_run(p, 236, bottom) > 300)) s.rows = k + 1;
  }
  return s;
}
