// A recording played into the down-looking imaging pane of a split view, on two threads as in the
// unit: the process task adds the playback's columns, empties the history when a recording
// starts and turns the direction round, while the view task draws the pane. Every column the
// pane shows is one column of the ring, written whole; under ThreadSanitizer the two show no
// data race on the ring's next free column or its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_history_playback.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/views/t_n_history_views.h"
#include "support/history_rings.h"
#include "support/service_fixture.h"
#include "support/sonar_pings.h"
#include "support/test_bitmap.h"
#include "ui/info/t_info.h"

namespace {

constexpr U32 COLUMNS = 10000;
constexpr S32 LEFT = 0, RIGHT = 511;  // the down-looking pane of the chart split, as the unit lays it out
constexpr COLOR PING_COLOURS = 0x4000;  // amplitude a is drawn in PING_COLOURS + a
constexpr COLOR RING_PATTERN = 0x8000;  // ring column c holds RING_PATTERN + c before the run

struct Screen {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP b{};
  Screen() { TEST_vBitmapOver(&b, &store, 1024, 600); }
  COLOR at(S32 x, U32 line) const { return G_PIXEL_pcolBuffer(&b)[static_cast<size_t>(line) * 1024 + x]; }
};

WINDOW_SPECIFICATION s_Spec(BOOLEAN bExpedited) {
  WINDOW_SPECIFICATION s{};
  s.currentLayer = CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY;
  s.activeWindow = SPLIT_LEFT_WINDOW;
  s.drawWindowType = SPLIT_LEFT_WINDOW;
  s.drawWindow = {LEFT, 599, RIGHT, 0};
  s.bExpedited = bExpedited;
  return s;
}

void s_vSetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

class HistoryPlaybackRace : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetViews();
    T_N_HISTORY_vResetPlaybackSupport();
    T_INFO_vStoreDataBoxOption(static_cast<DATA_BOXES_OPTION>(0));
    for (U32 k = 0; k < COLOR_TABLE_SIZE; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(k + 1);
    BackGroundColor = 0x7777;
    TEST_vHistoryRingsFresh();
    T_N_HISTORY_vSetViewChangedPoll([]() -> BOOLEAN { return FALSE; });
    // A recording of the down-looking imaging beam alone, played back ("CCST" 11) in the chart
    // and down-looking imaging view with a true down-looking transducer: beam 4 is drawn into
    // window 0 through the composite picture (beam 6).
    s_vSetU32("CCST", 11);
    s_vSetU32("CVEW", CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY);
    s_vSetU32("CVAS", SPLIT_LEFT_WINDOW);
    T_N_HISTORY_pCopies()->u32ReadBeamPingMask = 1u << BEAM_DI;
    T_N_HISTORY_pCopies()->au32TransducerSelect[1] = 15;
    T_N_HISTORY_vSetDIBeamBlend();
    SonarViewInfo.u32DepthLines = 0;
    SonarViewInfo.bZadiZA = FALSE;
    SonarViewInfo.BottomView = POST_PROCESS_NONE;
    // Every amplitude its own colour, none the background.
    for (U32 a = 0; a < 256; a++) NadiviewGrayScaleTable[0].acColor[a] = static_cast<COLOR>(PING_COLOURS + a);
    NadiviewGrayScaleTable[0].ePostProcessMode = POST_PROCESS_NONE;
  }
  void TearDown() override {
    T_N_HISTORY_vSetViewChangedPoll(nullptr);
    T_N_HISTORY_vSetReverseScroll(FALSE);
  }
};

// Which pixels of the pane show the ring (the depth scale and the frequency label lie over some):
// the ring filled with one colour per column and drawn once; in each screen column the pixels of
// its most frequent colour.
std::vector<std::vector<U32>> s_RingPixels(Screen* screen) {
  WINDOW_SPECIFICATION spec = s_Spec(TRUE);  // no rebuild: the ring as it stands
  T_N_HISTORY_vDrawDaviDevuzavSplit(&screen->b, &spec);  // the windows laid out for the view
  {
    L_MUTEX_LockWait(RES_S_INFO);
    L_MUTEX_LockWait(RES_HISTORY);
    SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    BITMAP* ring = w0.ScreenHistory.pBmp;
    COLOR* p = G_PIXEL_pcolBuffer(ring);
    for (U32 line = 0; line < static_cast<U32>(ring->pixels_high_full_screen); line++)
      for (U32 c = 0; c < static_cast<U32>(ring->pixels_wide); c++)
        p[static_cast<size_t>(line) * ring->__u32PixelWidthOfBuffer + c] = static_cast<COLOR>(RING_PATTERN + c);
    w0.ScreenHistory.u16NextFreeColumn = 700;
    L_MUTEX_Unlock(RES_HISTORY);
    L_MUTEX_Unlock(RES_S_INFO);
  }
  T_N_HISTORY_vDrawDaviDevuzavSplit(&screen->b, &spec);
  std::vector<std::vector<U32>> lines(RIGHT + 1);
  for (S32 x = LEFT; x <= RIGHT; x++) {
    std::map<COLOR, U32> count;
    for (U32 line = 0; line < 600; line++) count[screen->at(x, line)]++;
    const COLOR mode =
        std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    for (U32 line = 0; line < 600; line++)
      if (screen->at(x, line) == mode) lines[x].push_back(line);
  }
  return lines;
}

TEST_F(HistoryPlaybackRace, EveryColumnTheSplitPaneShowsIsOneWholeColumnOfThePlayback) {
  Screen screen;
  const std::vector<std::vector<U32>> ringLines = s_RingPixels(&screen);
  // The pane shows the ring: newest column (699) at its right edge, one ring column a screen column.
  size_t shown = 0;
  for (S32 x = LEFT; x <= RIGHT; x++) {
    shown += ringLines[x].size();
    ASSERT_FALSE(ringLines[x].empty());
    EXPECT_EQ(screen.at(x, ringLines[x][0]), static_cast<COLOR>(RING_PATTERN + 699 - (RIGHT - x))) << x;
  }
  EXPECT_GT(shown, static_cast<size_t>(RIGHT - LEFT + 1) * 600 * 9 / 10);
  L_MUTEX_LockWait(RES_S_INFO);
  SonarViewInfo.Window[0].u32UpperSample = 0;
  SonarViewInfo.Window[0].u32LowerSample = 481;
  L_MUTEX_Unlock(RES_S_INFO);
  ASSERT_EQ(s_sBeamInfo[6].pMain, &SonarViewInfo.Window[0]);
  ASSERT_TRUE(s_sBeamInfo[BEAM_DI].bPinging);

  std::atomic<bool> adding{true};
  std::atomic<U32> draws{0};
  U32 torn = 0, withPings = 0;
  std::thread viewTask([&] {
    Screen s;
    WINDOW_SPECIFICATION spec = s_Spec(FALSE);
    while (adding.load()) {
      T_N_HISTORY_vDrawDaviDevuzavSplit(&s.b, &spec);
      bool pings = false;
      for (S32 x = LEFT; x <= RIGHT; x++) {
        const COLOR top = s.at(x, ringLines[x][0]);
        pings = pings || (top >= PING_COLOURS + 3 && top < PING_COLOURS + 253);  // the playback's amplitudes
        for (U32 line : ringLines[x])
          if (s.at(x, line) != top) {
            torn++;
            break;
          }
      }
      if (pings) withPings++;
      draws++;
    }
  });

  // The playback: a recording started (the history emptied) every 1,000 columns, the direction
  // turned round every 2,000; each ping of one amplitude, the next ping another.
  U32 expected = SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn;
  BOOLEAN reverse = FALSE;
  std::vector<U8> samples(1000);
  for (U32 n = 0; n < COLUMNS; n++) {
    if (n % 100 == 0) {
      // The view draws at least once more while the playback goes on.
      const U32 before = draws.load();
      EXPECT_TRUE(TEST_WaitFor("a draw of the pane", [&] { return draws.load() > before; }, 60000));
    }
    if (n % 1000 == 500) {
      T_N_HISTORY_vPrepareForPlayback();
      expected = 0;
    }
    if (n % 2000 == 1999) {
      reverse = reverse ? FALSE : TRUE;
      T_N_HISTORY_vSetReverseScroll(reverse, FALSE);
    }
    std::fill(samples.begin(), samples.end(), static_cast<U8>(3 + n % 250));
    PING_DESCRIPTOR p = TEST_SonarPing(BEAM_DI, &samples);
    vPlaceInAccumulator(BEAM_DI, &p, nullptr);
    T_N_HISTORY_vAddColumns(1, BEAM_DI, 0);
    expected = reverse ? (expected + 1023) % 1024 : (expected + 1) % 1024;
  }
  adding.store(false);
  viewTask.join();
  EXPECT_EQ(torn, 0u) << "in " << draws.load() << " draws";
  EXPECT_GE(draws.load(), COLUMNS / 100);
  EXPECT_GT(withPings, 0u);
  // Every column was added: none lost to a draw.
  EXPECT_EQ(SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn, expected);
}

}  // namespace
