// The sonar history's lay-out of the windows against its readers on other threads, as in the
// unit: the column adder (process task) against the view task's lay-out and ring copy, and the
// view task's down-looking fusion and view check against a lay-out by the history task. Every
// column added lands in a window, every copy and fusion sees one whole lay-out, and under
// ThreadSanitizer the pairs show no data race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_queries.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/history_rings.h"
#include "support/history_task_rig.h"
#include "support/service_fixture.h"
#include "support/sonar_pings.h"
#include "support/test_bitmap.h"

namespace {

// A screen of 1024 x 600 the view copies the ring onto.
struct Screen {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP b{};
  Screen() { TEST_vBitmapOver(&b, &store, 1024, 600); }
  COLOR at(U32 x, U32 line) const { return G_PIXEL_pcolBuffer(&b)[static_cast<size_t>(line) * 1024 + x]; }
};

void s_vInitHistory() {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  // Every colour a column can hold is non-zero; the lay-out clears a ring to 0.
  for (U32 k = 0; k < COLOR_TABLE_SIZE; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(k + 1);
  BackGroundColor = 0x7777;
  TEST_vHistoryRingsFresh();
  s_sBeamInfo[BEAM_200KHZ].bPinging = TRUE;
  H_DATABASE_bUpdateValueU32(FCID("YTVG"), 1, P_NORMAL);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 20, 10, POST_PROCESS_NONE, 0, 0);
  T_N_HISTORY_vSetBeamSelect(BEAM_200KHZ);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  vSetupSonarWindows();
}

TEST(HistoryRace, ColumnsAddedWhileTheViewLaysOutAndCopiesLandWhole) {
  s_vInitHistory();
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  ASSERT_EQ(w0.Beam, BEAM_200KHZ);
  w0.u32UpperSample = 0;
  w0.u32LowerSample = 481;
  w0.ScreenHistory.u16NextFreeColumn = 0;

  constexpr U32 COLUMNS = 600;  // fewer than the ring's 1024: the count shows in the ring
  std::atomic<bool> adding{true};
  std::atomic<U32> copies{0};
  U32 torn = 0;
  std::thread view([&] {
    Screen screen;
    while (adding.load()) {
      // What a pane's draw does: the lay-out (again), a copy of its window, the ring unrolled.
      vSetupSonarWindows();
      L_MUTEX_LockWait(RES_S_INFO);
      SONAR_WINDOW w = SonarViewInfo.Window[0];
      L_MUTEX_Unlock(RES_S_INFO);
      vCopyHistoryToBitmap(&screen.b, &w.ScreenHistory, 1024, 1023);
      copies++;
      // A column is blank (cleared by a lay-out) or written whole, never part of each.
      for (U32 x = 0; x < 1024; x++) {
        const bool top = screen.at(x, 0) != 0;
        for (U32 line = 1; line < 600; line++) {
          if ((screen.at(x, line) != 0) != top) {
            torn++;
            break;
          }
        }
      }
    }
  });
  std::vector<U8> samples = TEST_SonarStep(1000, 300, 0, 200);
  for (U32 n = 0; n < COLUMNS; n++) {
    // Every 100 columns the view lays out and copies at least once more while the adds go on.
    if (n % 100 == 0) {
      const U32 before = copies.load();
      EXPECT_TRUE(TEST_WaitFor("a lay-out and copy of the view", [&] { return copies.load() > before; }, 60000));
    }
    PING_DESCRIPTOR p = TEST_SonarPing(BEAM_200KHZ, &samples);
    vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  }
  adding.store(false);
  view.join();
  EXPECT_EQ(torn, 0u) << "of " << copies.load() << " copies";
  // No column was dropped for a window the lay-out had taken away for a moment.
  EXPECT_EQ(SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn, COLUMNS);
  EXPECT_EQ(TSUStore[BEAM_200KHZ].u32NextFreeColumn, COLUMNS);
}

// The view task's whole redraw of a window reads the ring's shape while the history task lays the
// windows out again on a setting change: 10,000 redraws beside lay-outs. The two sides pace each
// other through relaxed counters only, which order nothing the race check could take for a lock.
TEST(HistoryRace, TheWholeRedrawReadsTheRingShapeTheLayOutSets) {
  s_vInitHistory();
  constexpr U32 ROUNDS = 10000;
  L_MUTEX_LockWait(RES_S_INFO);
  SONAR_WINDOW w = SonarViewInfo.Window[0];
  L_MUTEX_Unlock(RES_S_INFO);
  std::atomic<bool> redrawing{true};
  std::atomic<U32> layouts{0}, rounds{0};
  std::thread historyTask([&] {
    U32 next = 0;
    while (redrawing.load(std::memory_order_relaxed)) {
      if (rounds.load(std::memory_order_relaxed) < next) {
        std::this_thread::yield();
        continue;
      }
      vSetupSonarWindows();
      layouts.fetch_add(1, std::memory_order_relaxed);
      next = rounds.load(std::memory_order_relaxed) + 10;  // a lay-out every ten redraws at most
    }
  });
  U32 during = 0;
  for (U32 r = 0; r < ROUNDS; r++) {
    const U32 before = layouts.load(std::memory_order_relaxed);
    // One column: the cost is the shape's read, not the repaint.
    vTotalScreenUpdate(&w, 600, 1, POST_PROCESS_NONE, FALSE);
    if (layouts.load(std::memory_order_relaxed) != before) during++;
    rounds.store(r + 1, std::memory_order_relaxed);
  }
  redrawing.store(false);
  historyTask.join();
  // The two sides met: lay-outs went on while redraws ran.
  EXPECT_GT(during, 0u);
  EXPECT_EQ(SonarViewInfo.Window[0].ScreenHistory.pBmp->pixels_high_full_screen, 600);
}

// The grey tables rebuilt by the history task on a setting change while another task maps columns
// through them: every mapped column is wholly the old table's or wholly the new one's.
TEST(HistoryRace, ColumnsMappedWhileTheGreyTableIsRebuiltTakeOneWholeTable) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  for (U32 k = 0; k < COLOR_TABLE_SIZE; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(k + 1);
  H_DATABASE_bUpdateValueU32(FCID("YTVG"), 1, P_NORMAL);
  static S32 s_as32Index[256];
  static GRAYSCALE_TABLE shared = {{}, s_as32Index, POST_PROCESS_NONE};
  // Two settings far apart: sensitivity 2 and 18, the second in Palebar mode.
  auto build = [](GRAYSCALE_TABLE* t, bool second) {
    S_GRAYSCALE_vRecalulateGrayScaleTable(t, second ? 18 : 2, second ? 30 : 10, 10,
                                          second ? POST_PROCESS_PALEBAR : POST_PROCESS_NONE, 200, GRAYSCALE_FLAGS_2D);
  };
  S32 aIndexA[256], aIndexB[256];
  GRAYSCALE_TABLE a = {{}, aIndexA, POST_PROCESS_NONE}, b = {{}, aIndexB, POST_PROCESS_NONE};
  build(&a, false);
  build(&b, true);
  U8 amplitudes[256];
  for (U32 i = 0; i < 256; i++) amplitudes[i] = static_cast<U8>(i);
  std::vector<COLOR> colA(256), colB(256);
  std::vector<S32> idxA(256), idxB(256);
  S_GRAYSCALE_vCategorize(amplitudes, colA.data(), idxA.data(), 256, &a, 0, 0);
  S_GRAYSCALE_vCategorize(amplitudes, colB.data(), idxB.data(), 256, &b, 0, 0);
  ASSERT_NE(colA, colB);
  build(&shared, false);

  constexpr int ROUNDS = 10000;
  std::atomic<bool> rebuilding{true};
  std::thread history([&] {
    for (int r = 0; r < ROUNDS; r++) build(&shared, (r & 1) == 0);
    rebuilding.store(false);
  });
  U32 mixed = 0, mapped = 0;
  std::vector<COLOR> col(256);
  std::vector<S32> idx(256);
  for (int r = 0; r < ROUNDS || rebuilding.load(); r++) {
    S_GRAYSCALE_vCategorize(amplitudes, col.data(), idx.data(), 256, &shared, 0, 0);
    mapped++;
    if (!((col == colA && idx == idxA) || (col == colB && idx == idxB))) mixed++;
  }
  history.join();
  EXPECT_EQ(mixed, 0u) << "of " << mapped << " columns";
}

TEST(HistoryRace, TheViewsFusionAndViewCheckSeeOneWholeLayOut) {
  s_vInitHistory();
  H_DATABASE_bUpdateValueU32(FCID("YST2"), 0, P_NORMAL);  // plain fusion: equal sides give the side
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  L_MUTEX_Unlock(RES_S_INFO);
  constexpr U8 SIDE = 77, UNTOUCHED = 0xEE;
  constexpr int ROUNDS = 20;
  std::atomic<bool> laying{true};
  std::atomic<U32> calls{0};
  U32 fused = 0, untouched = 0, torn = 0, otherView = 0;
  std::thread view([&] {
    std::vector<U8> left(600, SIDE), right(600, SIDE), out(600);
    while (laying.load()) {
      const LAYER_ID v = T_N_HISTORY_eCurrentView();
      if (v != SONAR_VIEW_PRIORITY && v != DAVIDEVUZAV_VIEW_PRIORITY) otherView++;
      std::fill(out.begin(), out.end(), UNTOUCHED);
      // The down-looking window of 600 rows in the down-looking view, none in the 2D view.
      vCombineNadiviewBeams(left.data(), right.data(), nullptr, out.data(), 3.0f, FALSE);
      const size_t sides = static_cast<size_t>(std::count(out.begin(), out.end(), SIDE));
      if (sides == out.size()) fused++;
      else if (sides == 0 && out[0] == UNTOUCHED) untouched++;
      else torn++;
      calls++;
    }
  });
  // The history task lays the windows out for each view in turn; after each, the view makes at
  // least one whole call under that lay-out before the next.
  for (int k = 0; k < ROUNDS; k++) {
    const LAYER_ID v = k % 2 == 0 ? DAVIDEVUZAV_VIEW_PRIORITY : SONAR_VIEW_PRIORITY;
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(v), P_NORMAL);
    L_MUTEX_LockWait(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(v);
    L_MUTEX_Unlock(RES_S_INFO);
    const U32 before = calls.load();
    EXPECT_TRUE(TEST_WaitFor("a fusion under the new lay-out", [&] { return calls.load() > before + 1; }, 60000));
  }
  laying.store(false);
  view.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(otherView, 0u);
  EXPECT_GT(fused, 0u);
  EXPECT_GT(untouched, 0u);
}

// The 360 unit's sweep status set by the history task as the views change (a chart view after a
// 360 view, or after another view) while the view task's down-looking fusion asks whether the
// unit sweeps: every status the task sets is read whole by the fusion.
TEST(HistoryRace, TheFusionReadsTheSweepStatusTheHistoryTaskSets) {
  s_vInitHistory();
  H_DATABASE_bUpdateValueU32(FCID("YST2"), 9, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YST3"), 0, P_NORMAL);
  s_bMSSDeployed = TRUE;
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  constexpr int ROUNDS = 10000;
  std::atomic<bool> fusing{true};
  std::atomic<int> statuses[2] = {0, 0};
  std::thread historyTask([&] {
    for (int i = 0; i < ROUNDS || fusing.load(std::memory_order_relaxed); i++) {
      s_MSSObject.bLastSonarIsSweepingView = (i & 1) != 0 ? TRUE : FALSE;
      T_N_HISTORY_vHandleSweepingStatus(CHART_VIEW_PRIORITY);
      statuses[s_MSSObject.SweepStatus == FULL_SWEEP ? 1 : 0]++;
    }
  });
  std::vector<U8> left(600, 40), right(600, 60), down(600, 0), out(600);
  for (int r = 0; r < ROUNDS; r++) vCombineNadiviewBeams(left.data(), right.data(), down.data(), out.data(), 5.0f, FALSE);
  fusing.store(false);
  historyTask.join();
  // A chart view after a 360 view keeps the unit sweeping the whole turn; after another view the
  // unit does not ping.
  EXPECT_GE(statuses[0].load(), ROUNDS / 2);
  EXPECT_GE(statuses[1].load(), ROUNDS / 2);
  s_bMSSDeployed = FALSE;
  s_MSSObject.SweepStatus = SWEEP_NO_PINGING;
}

// The depth-line and terrain settings set by the history task's change notices while the view
// task redraws a window with them: 10,000 redraws beside notices that flip both, each setting
// read whole; the last notice stands.
TEST(HistoryRace, TheWholeRedrawReadsTheDrawingFlagsTheNoticesSet) {
  s_vInitHistory();
  constexpr U32 ROUNDS = 10000;
  L_MUTEX_LockWait(RES_S_INFO);
  SONAR_WINDOW w = SonarViewInfo.Window[0];
  L_MUTEX_Unlock(RES_S_INFO);
  std::atomic<bool> redrawing{true};
  std::atomic<U32> notices{0}, rounds{0};
  U32 last = 0;
  std::thread historyTask([&] {
    U32 next = 0;
    while (redrawing.load(std::memory_order_relaxed)) {
      if (rounds.load(std::memory_order_relaxed) < next) {
        std::this_thread::yield();
        continue;
      }
      last = notices.load(std::memory_order_relaxed) % 2;
      for (const char* id : {"SDLN", "SITM"}) {
        MESSAGE_NEW_DATA m{};
        m.FourCharId = static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | id[3] << 24);
        m.dbValue = DB_VALUE_U32(last);
        L_MUTEX_LockWait(RES_S_INFO);  // as the history task handles its notices
        t_n_history::vHandleNewData(&m);
        L_MUTEX_Unlock(RES_S_INFO);
      }
      notices.fetch_add(1, std::memory_order_relaxed);
      next = rounds.load(std::memory_order_relaxed) + 5;
    }
  });
  U32 during = 0;
  for (U32 r = 0; r < ROUNDS; r++) {
    const U32 before = notices.load(std::memory_order_relaxed);
    vTotalScreenUpdate(&w, 600, 1, POST_PROCESS_NONE, FALSE);
    if (notices.load(std::memory_order_relaxed) != before) during++;
    rounds.store(r + 1, std::memory_order_relaxed);
  }
  redrawing.store(false);
  historyTask.join();
  EXPECT_GT(during, 0u);
  HISTORY_ADD_STATE& st = *T_N_HISTORY_pAddState();
  EXPECT_EQ(T_N_HISTORY_bAddFlag(st.bDrawDepthLine), last != 0 ? TRUE : FALSE);
  EXPECT_EQ(T_N_HISTORY_bAddFlag(st.bTerrainMode), last != 0 ? TRUE : FALSE);
}

}  // namespace

namespace {

// The water type set by the history task's change notice while the process task turns a range
// into samples with the speed of sound: 10,000 notices flipping fresh and salt water beside the
// reads, each read one of the two speeds; the last notice stands.
TEST(HistoryRace, TheProcessTaskReadsTheSpeedOfSoundTheWaterTypeSets) {
  s_vInitHistory();
  constexpr U32 ROUNDS = 10000;
  // 100 m at 1463 m/s (fresh water) and at 1500 m/s (salt water).
  const U32 fresh = (static_cast<U32>(100.0 * 2000000.0 / 1463.0) + 13) / 26;
  const U32 salt = (static_cast<U32>(100.0 * 2000000.0 / 1500.0) + 13) / 26;
  std::atomic<bool> reading{true};
  std::thread historyTask([&] {
    for (U32 i = 0; i < ROUNDS || reading.load(std::memory_order_relaxed); i++) {
      MESSAGE_NEW_DATA m{};
      m.FourCharId = FCID("YSWA");
      m.dbValue = DB_VALUE_U32(i & 1);
      L_MUTEX_LockWait(RES_S_INFO);  // as the history task handles its notices
      t_n_history::vHandleNewData(&m);
      L_MUTEX_Unlock(RES_S_INFO);
    }
    MESSAGE_NEW_DATA m{};
    m.FourCharId = FCID("YSWA");
    m.dbValue = DB_VALUE_U32(1);
    L_MUTEX_LockWait(RES_S_INFO);
    t_n_history::vHandleNewData(&m);
    L_MUTEX_Unlock(RES_S_INFO);
  });
  U32 odd = 0;
  for (U32 r = 0; r < ROUNDS; r++) {
    const U32 n = T_N_PING_u32SamplesForRange(100.0f);
    if (n != fresh && n != salt) odd++;
  }
  reading.store(false);
  historyTask.join();
  EXPECT_EQ(odd, 0u) << "a range turned into samples with neither speed of sound";
  EXPECT_EQ(T_N_PING_u32SamplesForRange(100.0f), salt);
  EXPECT_EQ(g_u32SpeedOfSoundInWater.load(), 1500u);
  g_u32SpeedOfSoundInWater = 1463;
}

// The depth unit set by the history task's change notice while the ping task asks for the lower
// range shown, the set depth of its next command: 10,000 notices flipping metres and feet beside
// the queries; a manual 30.48 m is answered as set in either unit.
TEST(HistoryRace, ThePingTaskReadsTheDepthUnitTheNoticesSet) {
  s_vInitHistory();
  constexpr U32 ROUNDS = 10000;
  H_DATABASE_bUpdateEverythingFloat(FCID("YSLD"), 30.48f, 2, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  std::atomic<bool> asking{true};
  std::thread historyTask([&] {
    for (U32 i = 0; i < ROUNDS || asking.load(std::memory_order_relaxed); i++) {
      MESSAGE_NEW_DATA m{};
      m.FourCharId = FCID("YUDP");
      m.dbValue = DB_VALUE_U32(i % 2 == 0 ? U_METRES : U_FEET);
      L_MUTEX_LockWait(RES_S_INFO);  // as the history task handles its notices
      t_n_history::vHandleNewData(&m);
      L_MUTEX_Unlock(RES_S_INFO);
    }
  });
  U32 odd = 0;
  for (U32 r = 0; r < ROUNDS; r++)
    if (T_N_HISTORY_fGetLowerRangeForDisplay() != 30.48f) odd++;
  asking.store(false);
  historyTask.join();
  EXPECT_EQ(odd, 0u) << "a manual lower range answered otherwise than as set";
  EXPECT_EQ(T_N_HISTORY_eDepthUnits(), static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth));
}

}  // namespace

namespace {

// The lower range the process task picks as it adds columns while the view task's down-looking
// fusion reads it: 10,000 picks over depths that change beside the reads, each read a range the
// process task set; under ThreadSanitizer the pair shows no data race.
TEST(HistoryRace, TheFusionReadsTheLowerRangeTheColumnAdderPicks) {
  s_vInitHistory();
  T_N_HISTORY_vResetRanges();
  constexpr int ROUNDS = 10000;
  std::atomic<bool> reading{true};
  std::thread processTask([&] {
    for (int i = 0; i < ROUNDS || reading.load(std::memory_order_relaxed); i++) {
      L_MUTEX_LockWait(RES_S_INFO);  // as the process task adds its columns
      T_N_HISTORY_pAddState()->fCurrentDepth = static_cast<float>(5 + (i % 40));
      vAutoSelectLowerDepthRange();
      L_MUTEX_Unlock(RES_S_INFO);
    }
  });
  int odd = 0;
  for (int r = 0; r < ROUNDS; r++) {
    const float f = T_N_HISTORY_fCurrentDisplayedLowerRange();
    if (!std::isfinite(f) || f < 0.0f) odd++;
  }
  reading.store(false);
  processTask.join();
  EXPECT_EQ(odd, 0);
  EXPECT_EQ(T_N_HISTORY_fCurrentDisplayedLowerRange(), SonarViewInfo.Window[0].fLowerDisplayedMetres);
  T_N_HISTORY_vResetRanges();
}

}  // namespace

namespace {

// The sonar cursor switched on and off by the history task's keys while the process task adds
// columns: 400 adds beside the switches, each drawing a column or (frozen) none; once the cursor
// is reset the next add draws. Under ThreadSanitizer the pair shows no data race.
TEST(HistoryRace, TheCursorIsSwitchedWhileTheProcessTaskAdds) {
  s_vInitHistory();
  constexpr U32 ADDS = 400;
  std::atomic<bool> adding{true};
  std::atomic<U32> switches{0};
  std::thread historyTask([&] {
    while (adding.load(std::memory_order_relaxed)) {
      T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bCursorActive, TRUE);
      std::this_thread::yield();
      T_N_HISTORY_vResetCursor();
      switches.fetch_add(1, std::memory_order_relaxed);
    }
  });
  auto add = [] {
    std::vector<U8> s = TEST_SonarStep(1000, 300, 0, 200);
    PING_DESCRIPTOR p = TEST_SonarPing(BEAM_200KHZ, &s);
    vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  };
  auto columns = [] {
    L_MUTEX_LockWait(RES_S_INFO);
    const U32 c = SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn;
    L_MUTEX_Unlock(RES_S_INFO);
    return c;
  };
  const U32 before = columns();
  for (U32 r = 0; r < ADDS; r++) add();
  adding.store(false);
  historyTask.join();
  const U32 drawn = (columns() + 1024 - before) % 1024;
  EXPECT_GT(switches.load(), 0u);
  EXPECT_LE(drawn, ADDS);
  add();
  EXPECT_EQ((columns() + 1024 - before) % 1024, (drawn + 1) % 1024) << "after the reset the cursor no longer freezes";
}

}  // namespace

namespace {

class HistoryResetRace : public HistoryTask {};

// The factory reset (the history task, on CMD_ID_RESET_POS) writes the sonar view's settings
// again (depth units, bottom range, smallest span) while the process task's adder picks the
// lower range from them under RES_S_INFO: 20 resets beside the picks; each pick a range the
// settings give, and under ThreadSanitizer the pair shows no data race.
TEST_F(HistoryResetRace, TheFactoryResetRewritesTheViewSettingsWhileTheAdderPicksRanges) {
  Register(STATE_NORMAL_RUN);
  DropMail();
  std::atomic<bool> resetting{true};
  std::atomic<int> picks{0}, odd{0};
  std::thread processTask([&] {
    for (int i = 0; i < 1000 || resetting.load(std::memory_order_relaxed); i++) {
      L_MUTEX_LockWait(RES_S_INFO);  // as the process task adds its columns
      T_N_HISTORY_pAddState()->fCurrentDepth = static_cast<float>(5 + (i % 40));
      vAutoSelectLowerDepthRange();
      const float f = SonarViewInfo.Window[0].fLowerDisplayedMetres;
      L_MUTEX_Unlock(RES_S_INFO);
      if (!std::isfinite(f) || f <= 0.0f) odd++;
      picks++;
    }
  });
  for (int r = 0; r < 20; r++) {
    Register(STATE_NORMAL_RUN, TRUE);
    DropMail();
  }
  resetting.store(false);
  processTask.join();
  EXPECT_GE(picks.load(), 1000);
  EXPECT_EQ(odd.load(), 0);
  L_MUTEX_LockWait(RES_S_INFO);
  EXPECT_EQ(SonarViewInfo.unitsDepth, U_FEET);
  EXPECT_GT(SonarViewInfo.fMinDepthRangeDifference, 0.0f);
  L_MUTEX_Unlock(RES_S_INFO);
}

// The factory reset's 2 s wait before the transducer items, with the view task beside it: while
// the history task waits, a frame of the sonar panes takes their draw lock RES_S_INFO at once (it
// waits at most 1 s here for it); the panes do not stand still for the wait.
std::atomic<int> g_framesDuringWait{0};
std::atomic<int> g_waits{0};
void s_vSleepWhileTheViewDraws(U32 u32Ms) {
  if (u32Ms == 2000) {
    g_waits++;
    std::thread viewTask([] {
      if (L_MUTEX_LockTime(RES_S_INFO, 1000) == lsSUCCESS) {
        g_framesDuringWait++;
        L_MUTEX_Unlock(RES_S_INFO);
      }
    });
    viewTask.join();
  }
  HISTORY_RecordSleep(u32Ms);
}

TEST_F(HistoryResetRace, TheSonarPanesDrawDuringTheResetsWaitForTheTransducers) {
  T_N_HISTORY_vSetSleep(s_vSleepWhileTheViewDraws);
  g_framesDuringWait = 0;
  g_waits = 0;
  for (BOOLEAN bFactory : {FALSE, TRUE, TRUE}) {
    Register(STATE_NORMAL_RUN, bFactory);
    DropMail();
  }
  EXPECT_EQ(g_waits.load(), 3);
  EXPECT_EQ(g_framesDuringWait.load(), 3);
  EXPECT_EQ(g_history.sleeps, (std::vector<U32>{2000, 2000, 2000}));
}

}  // namespace
