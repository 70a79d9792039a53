// The 2D sonar palette rewritten by the history task (a new "SSPL") while the view task draws the
// full-screen 2D view with its colour bar, on two threads as in the unit: every entry the draw
// picks is the old or the new palette's colour of that entry, the background and the frequency
// label's colour are read whole, and the draw after the last change shows the last palette
// whole. Under ThreadSanitizer the two show no data race on the colour table.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_views.h"
#include "support/history_rings.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "ui/info/t_info.h"

namespace {

constexpr U32 CHANGES = 10000;
constexpr U32 PALETTE_A = 2, PALETTE_B = 12;  // "SSPL": a white and a black background, entries 1-31 apart

struct Screen {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP b{};
  Screen() { TEST_vBitmapOver(&b, &store, 1024, 600); }
  // Pixel (x, y), y up.
  COLOR at(S32 x, S32 y) const { return G_PIXEL_pcolBuffer(&b)[static_cast<size_t>(599 - y) * 1024 + x]; }
};

// The colour bar's box of entry k (1-31), as the full-screen 2D view draws it beside the picture.
COLOR s_colBarEntry(const Screen& s, U32 k) { return s.at(1004, static_cast<S32>(42 + (k - 1) * 18 + 9)); }

void s_vSetPalette(U32 u32Sspl) {
  H_DATABASE_bUpdateEverythingU32(FCID("SSPL"), u32Sspl, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // As the history task handles the notice.
  L_MUTEX_LockWait(RES_S_INFO);
  T_N_HISTORY_vSet2DColorTable(1);
  L_MUTEX_Unlock(RES_S_INFO);
}

TEST(SonarColourRace, TheFullScreenDrawPicksEveryPaletteEntryWholeWhileTheHistoryTaskRewritesThem) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_N_HISTORY_vResetCopies();
  T_N_HISTORY_vResetViews();
  T_INFO_vStoreDataBoxOption(static_cast<DATA_BOXES_OPTION>(0));
  TEST_vHistoryRingsFresh();
  T_N_HISTORY_vSetViewChangedPoll([]() -> BOOLEAN { return FALSE; });
  T_N_HISTORY_pCopies()->beamSelect = BEAM_200KHZ;
  T_N_HISTORY_vSetBeamSelect(BEAM_200KHZ);
  H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  SonarViewInfo.bColorIntensityBar = TRUE;
  SonarViewInfo.u32LVSWidth = 0;
  SonarViewInfo.u32DepthLines = 0;
  SonarViewInfo.bZadiZA = FALSE;
  const SONAR_2D_PALETTE a = T_N_HISTORY_s2DPalette(PALETTE_A), b = T_N_HISTORY_s2DPalette(PALETTE_B);
  U32 differ = 0;
  for (U32 k = 1; k < 32; k++) differ += a.pPalette[k] != b.pPalette[k];
  ASSERT_GE(differ, 28u);
  ASSERT_NE(a.colorBackground, b.colorBackground);
  ASSERT_NE(a.colorFrequencyIndicator, b.colorFrequencyIndicator);
  s_vSetPalette(PALETTE_A);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = SONAR_VIEW_PRIORITY;
  spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  {
    Screen s;
    T_N_HISTORY_vDrawFullScreenSonar(&s.b, &spec);
    for (U32 k = 1; k < 32; k++) ASSERT_EQ(s_colBarEntry(s, k), a.pPalette[k]) << k;
  }

  std::atomic<bool> changing{true};
  std::atomic<U32> draws{0};
  U32 foreign = 0, mixed = 0, badBackground = 0, badIndicator = 0;
  std::thread viewTask([&] {
    Screen s;
    while (changing.load()) {
      T_N_HISTORY_vDrawFullScreenSonar(&s.b, &spec);
      U32 fromA = 0, fromB = 0;
      for (U32 k = 1; k < 32; k++) {
        const COLOR c = s_colBarEntry(s, k);
        if (c == a.pPalette[k]) fromA++;
        else if (c == b.pPalette[k]) fromB++;
        else foreign++;
      }
      if (fromA != 0 && fromB != 0) mixed++;  // a draw during a rewrite: allowed, counted
      const COLOR bg = BackGroundColor;
      if (bg != a.colorBackground && bg != b.colorBackground) badBackground++;
      const COLOR fi = T_N_HISTORY_colorFrequencyIndicator();
      if (fi != a.colorFrequencyIndicator && fi != b.colorFrequencyIndicator) badIndicator++;
      draws++;
    }
  });
  for (U32 n = 0; n < CHANGES; n++) {
    if (n % 100 == 0) {
      const U32 before = draws.load();
      EXPECT_TRUE(TEST_WaitFor("a draw of the 2D view", [&] { return draws.load() > before; }, 60000));
    }
    s_vSetPalette(n % 2 == 0 ? PALETTE_B : PALETTE_A);
  }
  changing.store(false);
  viewTask.join();
  EXPECT_EQ(foreign, 0u) << "in " << draws.load() << " draws (" << mixed << " during a rewrite)";
  EXPECT_EQ(badBackground, 0u);
  EXPECT_EQ(badIndicator, 0u);
  EXPECT_GE(draws.load(), CHANGES / 100);
  // The last change was palette A; the next draw shows it whole.
  Screen s;
  T_N_HISTORY_vDrawFullScreenSonar(&s.b, &spec);
  for (U32 k = 1; k < 32; k++) EXPECT_EQ(s_colBarEntry(s, k), a.pPalette[k]) << k;
  T_N_HISTORY_vSetViewChangedPoll(nullptr);
}

}  // namespace
