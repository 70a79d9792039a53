// Walking the running unit's menus from the "menu dump" verb's active line.
#include "support/menu_walk.h"

#include <unistd.h>

#include <algorithm>

#include "gfx/raster/color.h"
#include "support/service_fixture.h"

std::vector<std::string> TestMenuWalk::Active(int timeoutMs) {
  // The old dump goes first, so a file found afterwards can only come from this request. Waiting
  // for text as well as existence skips the moment when the file is created but still empty.
  unlink(dump_.c_str());
  if (!unit_.Control("menu dump " + dump_)) return {};
  std::string text;
  if (!TEST_WaitFor([&] { return access(dump_.c_str(), F_OK) == 0 && !(text = TEST_ReadFile(dump_)).empty(); },
                    timeoutMs))
    return {};
  return TEST_TabFields(TEST_LastLine(text));
}

// Only keys sent count as steps, and decide sees one fresh line per key. An empty line, a refused
// key or the step limit ends the walk with false.
bool TestMenuWalk::Walk(const std::function<std::string(const std::vector<std::string>&)>& decide, int maxSteps) {
  std::vector<std::string> previous;
  for (int step = 0; step < maxSteps;) {
    std::vector<std::string> f = Active();
    // After a key the menu may show its effect a little later: read again until the line changes;
    // a key the menu ignored leaves it as it was once the short deadline passes.
    if (!f.empty() && f == previous) TEST_WaitFor([&] { return (f = Active()).empty() || f != previous; }, 1000);
    if (f.empty()) return false;
    previous = f;
    std::string line;
    for (const std::string& s : f) line += (line.empty() ? "" : "\t") + s;
    seen_.push_back(line);
    const std::string key = decide(f);
    if (key.empty()) return true;
    if (!unit_.Control("key tap " + key)) return false;
    step++;
  }
  return false;
}

// Field 1 is the kind of menu, 2 the tab and 3 the row, with "-" while no row is chosen. From a
// row of a wrong tab the keys are UP until "-", RIGHT until the tab matches, then DOWN to the row.
bool TestMenuWalk::ToMainRow(const std::string& tab, const std::string& row) {
  return Walk([&](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 2 || f[1] == "none" || f[1] == "hot") return "MENU";
    if (f[1] != "main" || f.size() < 5) return "EXIT";
    if (f[2] != tab) return f[3] == "-" ? "RIGHT" : "UP";
    if (f[3] != row) return "DOWN";
    return "";
  });
}

bool TestMenuWalk::ToSubRow(const std::string& tab, const std::string& mainRow, const std::string& row) {
  return Walk([&](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 2 || f[1] == "none" || f[1] == "hot") return "MENU";
    if (f.size() < 5) return "EXIT";
    // In a sub-menu field 2 names the main row that opened it, so a sub-menu of another row falls
    // through to EXIT.
    if (f[1] == "sub" && f[2] == mainRow) return f[3] == row ? "" : "DOWN";
    if (f[1] != "main") return "EXIT";
    if (f[2] != tab) return f[3] == "-" ? "RIGHT" : "UP";
    return f[3] == mainRow ? "RIGHT" : "DOWN";
  });
}

bool TestMenuWalk::CloseMenus() {
  return Walk([](const std::vector<std::string>& f) -> std::string {
    return f.size() >= 2 && f[1] == "none" ? "" : "EXIT";
  });
}

std::string TestMenuWalk::Path() const {
  std::string out;
  for (const std::string& s : seen_) out += s + "\n";
  return out;
}

TestItem TEST_MarkInChartView(TestUnit& unit, TestMenuWalk& walk) {
  TestItem mark;
  // The waits run in order, and a failure at any step before the key returns the mark as
  // constructed.
  if (!TEST_WaitFor([&] { return unit.Item("SQCD", 5000).u32 == 1; }, 300000) ||
      !TEST_WaitFor([&] { return unit.Item("ILAT", 5000).valid; }, 120000))
    return mark;
  const bool chart = TEST_WaitFor(
      [&] {
        // The view is read before it is asked for, so the verb is repeated at each poll until 40
        // shows.
        if (unit.Item("CVEW", 5000).u32 == 40) return true;
        unit.Control("view 40");
        return false;
      },
      120000);
  if (!chart || !walk.CloseMenus() || !unit.Control("key tap MARK")) return mark;
  TEST_WaitFor([&] { return (mark = unit.Item("CLWC", 5000)).valid; }, 60000);
  return mark;
}

TestPng TEST_Snap(TestUnit& unit, const std::string& path, int timeoutMs) {
  unlink(path.c_str());
  TestPng p;
  if (!unit.Control("snap " + path)) return p;
  TEST_WaitFor(
      [&] {
        if (access(path.c_str(), F_OK) != 0) return false;
        p = TEST_ReadPng(path);
        // A file still being written can exist and even have a header, so the pixel count must
        // match the full size too.
        return p.width == 1024 && p.height == 600 && p.px.size() == static_cast<size_t>(p.width) * p.height * p.channels;
      },
      timeoutMs);
  return p;
}

int TEST_BarRow(const TestPng& p, unsigned entry, unsigned minWidth, unsigned maxWidth, int yTop, int yBottom) {
  if (p.width == 0) return -1;
  // Both limits are clamped to the picture. A row whose longest run is wider than maxWidth is
  // passed over like one that is too narrow.
  for (int y = std::min(yTop, static_cast<int>(p.height) - 1); y >= std::max(yBottom, 0); y--) {
    const U32 run = p.run(gCOLOR_pcolColorTable[entry], static_cast<U32>(y));
    if (run >= minWidth && run <= maxWidth) return y;
  }
  return -1;
}
