// The review view in the running unit: a card holding one snapshot is inserted at start, the
// unit is brought to the simulator through the keys (it then shows the review view), and a
// `snap` of the screen is read back. Once in English and once with the settings files holding
// language 24 (a 16-bit language): the arrows are the icon bitmaps at their places, and every
// information row of the snapshot has its label and its value.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "gfx/color.h"
#include "gfx/g_icon.h"
#include "gfx/icons_generated.h"
#include "support/card_doubles.h"
#include "support/png_fixtures.h"
#include "support/settings_files.h"
#include "support/unit_run.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSettingsVersion = 0xFFFFFFF8;  // "NVER" of settings files of this build
constexpr uint32_t kVersionSlot = 46656;

// Runs the unit in language (0: no settings files, a first start) and returns the snap.
// The script waits until the review view's top up-arrow is on the screen (a loaded machine may
// take long to get there), then a little for the rows drawn after it.
std::string s_sAwaitReview(void) {
  const COLOR sentinel = 0x0841;
  TestFrame icon(sentinel);
  POINT at = {50 + (256 - static_cast<S32>(Review_Up_Arrow.nWidth)) / 2 + 3, 391 + 160};
  G_ICON_vPut(&icon.bmp, &Review_Up_Arrow, &at);
  for (S32 y = at.y; y < at.y + static_cast<S32>(Review_Up_Arrow.nHeight); y++) {
    for (S32 x = at.x; x < at.x + static_cast<S32>(Review_Up_Arrow.nWidth); x++) {
      if (icon.at(x, y) == sentinel) continue;
      char line[64];
      snprintf(line, sizeof line, "await pixel %d %d 0x%04X 60000\nwait 1500\n", x, y, static_cast<unsigned>(icon.at(x, y)));
      return line;
    }
  }
  return "wait 4000\n";
}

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
  }
  const std::string snap = board + "/review.png";
  // The fresh board needs a second EXIT for what its first start shows; on a unit with settings
  // that EXIT would reach the view key task and leave the review view for the chart view.
  const std::string script = "sd insert 0 " + card +
                             "\nwait 2000\nkey tap MENU\nwait 1000\nkey tap RIGHT\nwait 2500\nkey tap EXIT\n"
                             "wait 4000\n" + (language == 0 ? "key tap EXIT\n" : "") + s_sAwaitReview() + "snap " +
                             snap + "\nterm\n";
  ChildResult r = TEST_RunUnit(board, script, {"TOLVIN_VSYNC_HZ=0"}, 90000);
  *log = "status " + std::to_string(r.status) + "\n" + r.out + r.err;
  return TEST_ReadPng(snap);
}

void s_vExpectReview(const TestPng& png, const std::string& log) {
  ASSERT_EQ(png.width, 1024u) << log;
  // The arrows of the top slot, pixel for pixel as the icon draws them.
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
    EXPECT_GT(set, 20u);
    EXPECT_EQ(wrong, 0u) << "an arrow at " << p.x << "," << p.y;
  }
  // The rows Name, Latitude, Longitude and Created: a label at the left, a value at the right;
  // the date under them.
  const COLOR panel = png.at(400, 300);
  for (S32 row : {509, 479, 449, 419}) {
    U32 label = 0, value = 0;
    for (S32 y = row - 6; y < row + 16; y++) {
      for (S32 x = 414; x < 470; x++) label += png.at(static_cast<U32>(x), static_cast<U32>(y)) != panel;
      for (S32 x = 880; x < 963; x++) value += png.at(static_cast<U32>(x), static_cast<U32>(y)) != panel;
    }
    EXPECT_GT(label, 20u) << "the label of the row at " << row;
    EXPECT_GT(value, 20u) << "the value of the row at " << row;
  }
  U32 date = 0;
  for (S32 y = 419 - 26 - 6; y < 419 - 26 + 14; y++)
    for (S32 x = 880; x < 963; x++) date += png.at(static_cast<U32>(x), static_cast<U32>(y)) != panel;
  EXPECT_GT(date, 20u) << "the date";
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
  {
    SCOPED_TRACE("language 0");
    s_vExpectReview(englishPng, englishLog);
  }
  {
    SCOPED_TRACE("language 24");
    s_vExpectReview(widePng, wideLog);
  }
  // The labels are drawn in another face in the 16-bit language: the settings file was read.
  U32 differ = 0;
  for (U32 y = 503; y < 525; y++)
    for (U32 x = 414; x < 470; x++) differ += englishPng.at(x, y) != widePng.at(x, y);
  EXPECT_GT(differ, 20u) << "the label of the first row looks the same in both languages";
}

}  // namespace
