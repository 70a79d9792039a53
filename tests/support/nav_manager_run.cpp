// The data manager in the running unit's tests.
#include "support/nav_manager_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "gfx/raster/color.h"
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

}  // namespace

ChildResult TEST_NavEdit(const std::string& board, const std::string& commands) {
  const std::string input = board + "-navedit.txt";
  std::ofstream(input) << commands;
  const std::string tool = (std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools" / "navedit").string();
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
    const S32 bottom = 410 - 41 * k, top = bottom + 40;
    const bool frame = s_run(p, 241, bottom) > 300 && s_run(p, 241, top) > 300;
    if (frame) s.framed = k;
    if (frame || (k < 8 && s_run(p, 236, bottom) > 300)) s.rows = k + 1;
  }
  return s;
}
