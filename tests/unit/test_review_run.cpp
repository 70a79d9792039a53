// The review view in the running unit: once the unit has been brought to the simulator through
// the keys, a card holding one snapshot is inserted (the unit then shows the review view), and
// `snap`s of the screen are read back until the view's rows are drawn. Once in English and once
// with the settings files holding language 24 (a 16-bit language): the arrows are the icon
// bitmaps at their places, and every information row of the snapshot has its label and its
// value.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "support/card_doubles.h"
#include "support/png_fixtures.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSettingsVersion = 0xFFFFFFF8;  // "NVER" of settings files of this build
constexpr uint32_t kVersionSlot = 46656;

// Runs the unit in language (0: no settings files, a first start) and returns the snap.
// What of the review view is not on the snapshot yet (empty once all is there): the arrows of
// the top slot pixel for pixel as the icons draw them, and the rows Name, Latitude, Longitude
// and Created with a label at the left and a value at the right, the date under them.
std::string s_sReviewMissing(const TestPng& png) {
  if (png.width != 1024u) return "no snapshot";
  std::string missing;
  struct Placed {
    const ICON* icon;
    S32 x, y;
  } placed[] = {{&Review_Up_Arrow, 50 + (256 - static_cast<S32>(Review_Up_Arrow.nWidth)) / 2 + 3, 391 + 160},
                {&Review_Down_Arrow, 50 + (256 - static_cast<S32>(Review_Down_Arrow.nWidth)) / 2 + 3,
                 391 - static_cast<S32>(Review_Down_Arrow.nHeight) - 7},
                {&Review_Right_Arrow, 50 + 263, 391 + (150 - static_cast<S32>(Review_Right_Arrow.nHeight)) / 2}};
  const COLOR sentinel = 0x0841;
  for (const Placed& p : placed) {
    TestFrame icon(sentinel);
    POINT at = {p.x, p.y};
    G_ICON_vPut(&icon.bmp, p.icon, &at);
    U32 set = 0, wrong = 0;
    for (S32 y = p.y; y < p.y + static_cast<S32>(p.icon->nHeight); y++) {
      for (S32 x = p.x; x < p.x + static_cast<S32>(p.icon->nWidth); x++) {
        if (icon.at(x, y) == sentinel) continue;
        set++;
        wrong += png.at(static_cast<U32>(x), static_cast<U32>(y)) != icon.at(x, y);
      }
    }
    if (set <= 20u || wrong != 0u)
      missing += "the arrow at " + std::to_string(p.x) + "," + std::to_string(p.y) + " (" + std::to_string(wrong) +
                 " of " + std::to_string(set) + " pixels differ)\n";
  }
  const COLOR panel = png.at(400, 300);
  for (S32 row : {509, 479, 449, 419}) {
    U32 label = 0, value = 0;
    for (S32 y = row - 6; y < row + 16; y++) {
      for (S32 x = 414; x < 470; x++) label += png.at(static_cast<U32>(x), static_cast<U32>(y)) != panel;
      for (S32 x = 880; x < 963; x++) value += png.at(static_cast<U32>(x), static_cast<U32>(y)) != panel;
    }
    if (label <= 20u) missing += "the label of the row at " + std::to_string(row) + "\n";
    if (value <= 20u) missing += "the value of the row at " + std::to_string(row) + "\n";
  }
  U32 date = 0;
  for (S32 y = 419 - 26 - 6; y < 419 - 26 + 14; y++)
    for (S32 x = 880; x < 963; x++) date += png.at(static_cast<U32>(x), static_cast<U32>(y)) != panel;
  if (date <= 20u) missing += "the date\n";
  return missing;
}

// Runs the unit in language (0: no settings files, a first start) and returns the first snap
// that shows the whole review view (the last one taken when none did).
TestPng s_snapReview(const std::string& suffix, uint32_t language, std::string* log) {
  const std::string board = TEST_FreshBoard(suffix);
  const std::string card = board + "-card";
  fs::remove_all(card);
  fs::create_directories(card + "/SNAPSHOT");
  TestWaypoint w;
  w.name = "HARBOUR";
  w.time = 1700000000;
  w.x = 1200000;
  w.y = 6700000;
  std::string dat = TEST_ThumbnailFileBytes(true, w);
  TEST_WriteHostFile(card + "/SNAPSHOT/S00001.DAT", dat);
  // A first start: the shared start-up script, which also closes the quick-setup menu.
  std::string simulator = TEST_SimulatorStartScript();
  if (language != 0) {
    TEST_NvrImage image;
    image.vSet(kVersionSlot, kSettingsVersion);
    image.vSet(TEST_u32SSlot("SLNG"), language);
    image.vSet(TEST_u32SSlot("SLNS"), 1);  // the Asian language list, which holds it
    // An international model (it offers the Asian list), and not a first start (which would
    // restore the factory settings).
    image.vSet(TEST_u32SSlot("SMDL"), 473);
    image.vSet(TEST_u32SSlot("SQCD"), 0);
    // A unit without a transducer of its own: it starts in the review view, not in its sonar.
    image.vSet(TEST_u32SSlot("SSTS"), 0);
    image.vSet(TEST_u32SSlot("SSTD"), 0);
    fs::create_directories(board + "/usr/tolvin");
    TEST_WriteHostFile(board + "/usr/tolvin/nvr_statbit.dat", std::string(image.statbit.begin(), image.statbit.end()));
    TEST_WriteHostFile(board + "/usr/tolvin/nvr_entries.dat", std::string(image.entries.begin(), image.entries.end()));
    // The start-up menu in this language: the simulator script, which finds its rows by the
    // highlight alone. No quick-setup menu opens on this start, and the script's EXIT for it
    // would reach the view key task and leave the review view: the script ends once the
    // simulator runs.
    simulator = TEST_SimulatorScript();
    const std::string running = "await log 300000 run state 4\n";
    const size_t at = simulator.find(running);
    EXPECT_NE(at, std::string::npos) << simulator;
    if (at != std::string::npos) simulator.resize(at + running.size());
  }
  const std::string script = board + ".ctl";
  std::ofstream(script) << simulator << "sd insert 0 " << card << "\n";
  TestUnit unit(board, {}, {"TOLVIN_SCRIPT=" + script, "TOLVIN_VSYNC_HZ=0"}, 300000);
  TestPng png;
  int n = 0;
  // Lines sent to the FIFO run once the script has ended. The card brings the review view; when
  // the views the unit settles on after its start came later and took its place, it is chosen
  // again with the "view" verb, as the hot menu chooses one (once a view has shown for 8 s
  // without the review view's arrows).
  using Clock = std::chrono::steady_clock;
  Clock::time_point acted = Clock::now();
  TEST_WaitFor("the review view with all its rows", [&] {
    const std::string snap = board + "/review" + std::to_string(n) + ".png";
    if (!unit.Control("snap " + snap)) return false;
    if (!TEST_WaitFor([&] { return TEST_ReadPng(snap).width == 1024; }, 30000)) return false;
    n++;
    png = TEST_ReadPng(snap);
    const std::string missing = s_sReviewMissing(png);
    if (missing.empty()) return true;
    if (missing.find("the arrow") != std::string::npos && Clock::now() - acted > std::chrono::seconds(8) &&
        unit.Control("view 155")) {
      acted = Clock::now();
    }
    return false;
  }, 240000);
  const int status = unit.Stop();
  *log = "status " + std::to_string(status) + "\n" + unit.Tail(20000) + unit.Result().err;
  return png;
}

TEST(ReviewRun, TheSnapShowsIconsAndTextsInEnglishAndInA16BitLanguage) {
  COLOR_vSetStandardPalette();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  std::string englishLog, wideLog;
  // Both runs at once: each takes its own board folder.
  auto english = std::async(std::launch::async, [&] { return s_snapReview("-review-en", 0, &englishLog); });
  auto wide = std::async(std::launch::async, [&] { return s_snapReview("-review-24", 24, &wideLog); });
  const TestPng englishPng = english.get();
  const TestPng widePng = wide.get();
  EXPECT_EQ(s_sReviewMissing(englishPng), "") << "language 0\n" << englishLog;
  EXPECT_EQ(s_sReviewMissing(widePng), "") << "language 24\n" << wideLog;
  ASSERT_EQ(englishPng.width, 1024u);
  ASSERT_EQ(widePng.width, 1024u);
  // The labels are drawn in another face in the 16-bit language: the settings file was read.
  U32 differ = 0;
  for (U32 y = 503; y < 525; y++)
    for (U32 x = 414; x < 470; x++) differ += englishPng.at(x, y) != widePng.at(x, y);
  EXPECT_GT(differ, 20u) << "the label of the first row looks the same in both languages";
}

}  // namespace
