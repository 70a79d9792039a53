// The sonar panes' draws against the history task's writes of what they read, on two threads as
// in the unit: the view task calls a pane's draw as its frames do (U_VIEW_vCallDraw, under the
// draw lock the history names for it), while the history task runs its real write paths: the
// factory reset's re-registration of its items (SonarViewInfo, the copies), change notices (the
// copies the depth lines read, the down-looking blend and transducer, the LF beam's gain), the
// task's start (the windows' lay-out the draws lay out again) and its keys (the enhance dialog's
// row). Under ThreadSanitizer every pair is free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <algorithm>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "gfx/raster/color.h"
#include "gfx/view/u_view.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/history/t_n_history_int.h"
#include "support/history_task_rig.h"
#include "support/test_bitmap.h"
#include "support/service_fixture.h"

namespace {

struct Screen {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP b{};
  Screen() { TEST_vBitmapOver(&b, &store, 1024, 600); }
};

// One pair: the view and pane drawn, the draw, and the history task's write of one round.
struct DrawCase {
  const char* name;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE pane;
  WINDOW_LOCATION rect;
  DRAW_FUNCTION* draw;
  BOOLEAN bRebuild;  // every frame rebuilds the rings from the column stores (a setting changed)
  U32 rounds;
  void (*write)(U32 round);
  DRAW_FUNCTION* layout = nullptr;  // the pane draw that lays the windows out first (null: draw)
  BOOLEAN bDownLooking = TRUE;      // the pane shows the composite down-looking beam
};

// The history task's mailbox emptied of the notices its writes posted to itself.
void s_vDropMail(void) {
  while (void* m = L_MBOX_Receive(M_HISTORY)) H_MEMORY_vDumpMail(m);
}

void s_vNotice(const char (&id)[5], U32 value) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_U32(value);
  m.bValid = TRUE;
  T_N_HISTORY_vHandleMessage(&m);  // the task's own path: the notice handled under its lock
}

// The factory reset's re-registration (CMD_ID_RESET_POS): units, ranges and copies written anew.
void s_vReRegister(U32) {
  t_n_history::vRegisterDatabaseItems(TRUE);
  s_vDropMail();
}

// The down-looking colour ("SDSC"): the depth lines of the down-looking pane are drawn in it.
void s_vColourNotice(U32 round) { s_vNotice("SDSC", round % 2 == 0 ? 2 : 6); }

// The transducer chosen ("SSTS", the same one again): the down-looking blend is routed anew.
void s_vTransducerNotice(U32) {
  s_vNotice("SSTS", 15);
  s_vDropMail();
}

// The down-looking transducer ("YST2") between two with a composite beam: its icon and blend.
void s_vDownTransducerNotice(U32 round) {
  s_vNotice("YST2", round % 2 == 0 ? 17 : 15);
  s_vDropMail();
}

// The side-looking frequency ("YSIF"): the down-looking blend is routed anew.
void s_vFrequencyNotice(U32 round) {
  s_vNotice("YSIF", round % 2 == 0 ? FCID("SSF1") : FCID("SSF4"));
  s_vDropMail();
}

// The LF beam's relative gain at 50 and 83 kHz ("SSS5", "SSS8"): the gain the 2D pane draws its
// LF picture with.
void s_vGainNotice(U32 round) {
  if (round == 0) {
    L_MUTEX_SCOPE info(RES_S_INFO);
    T_N_HISTORY_vSetBeamSelect(BEAM_LF);
    vSetupSonarWindows();
    ASSERT_EQ(T_N_HISTORY_sWindowCopy(0).Beam, BEAM_LF) << "the 2D pane shows the LF beam";
  }
  s_vNotice(round % 2 == 0 ? "SSS5" : "SSS8", round % 7);
  s_vDropMail();
}

// The keys of the down-looking enhance dialog, opened as its menu action does: up and down move
// the edited row the dialog's draw marks.
void s_vDialogKeys(U32 round) {
  if (round % 100 == 0) T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG_DI, TRUE, 0);
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  *m = MSG_KEY_CHANGE{};
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = HISTORY_KEY_CURSOR;
  m->state = KEY_DOWN;
  m->count = 1;
  m->cursor = (round / 3) % 2 == 0 ? CURSOR_SOUTH : CURSOR_NORTH;
  T_N_HISTORY_vHandleMessage(m);  // the task's own path, which frees the message
  s_vDropMail();
}

// The history task's start: beams, rings and windows built again.
void s_vStart(U32) {
  g_history.timersLeft = 1000;
  g_history.sleeps.clear();
  g_history.calls.clear();
  T_N_HISTORY_vStart();
  s_vDropMail();
}

const DrawCase kCases[] = {
    {"SonarViewInfoByTheReset", DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {0, 599, 1023, 0},
     T_N_HISTORY_vDrawDaviDevuzav, TRUE, 200, s_vReRegister},
    {"CopiesByANotice", CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {0, 599, 511, 0},
     T_N_HISTORY_vDrawDaviDevuzavSplit, FALSE, 10000, s_vColourNotice},
    {"WindowsByTheStart", CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {0, 599, 511, 0},
     T_N_HISTORY_vDrawDaviDevuzavSplit, FALSE, 100, s_vStart},
    {"BlendByTheTransducer", CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {0, 599, 511, 0},
     T_N_HISTORY_vDrawDaviDevuzavSplit, FALSE, 2000, s_vTransducerNotice},
    {"TransducerIconByANotice", CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {0, 599, 511, 0},
     T_N_HISTORY_vDrawDaviDevuzavSplit, FALSE, 2000, s_vDownTransducerNotice},
    {"BlendByTheSideFrequency", DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {0, 599, 1023, 0},
     T_N_HISTORY_vDrawDaviDevuzav, FALSE, 400, s_vFrequencyNotice},
    {"LFGainByANotice", SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {0, 599, 1023, 0},
     T_N_HISTORY_vDrawFullScreenSonar, TRUE, 2000, s_vGainNotice, nullptr, FALSE},
    {"DialogRowByTheKeys", DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {0, 599, 1023, 0},
     T_N_HISTORY_vRenderDiEnhance, FALSE, 10000, s_vDialogKeys, T_N_HISTORY_vDrawDaviDevuzav},
};

class SonarLayerDrawRace : public HistoryTask, public ::testing::WithParamInterface<DrawCase> {
 protected:
  void SetUp() override {
    HistoryTask::SetUp();
    U_VIEW_vForgetDrawLocks();
    T_N_HISTORY_vSetViewChangedPoll([]() -> BOOLEAN { return FALSE; });
    const DrawCase& c = GetParam();
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(c.view), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CVAS"), static_cast<U32>(c.pane), P_NORMAL);
    // The items the start waits for, and a run whose rings the draws rebuild.
    for (FOURCHARID id : {FCID("TVUE"), FCID("TPNG"), FCID("TSNR")}) H_DATABASE_bUpdateValueU32(id, 1, P_NORMAL);
    g_history.writesOnSleep = {};
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
    T_N_HISTORY_vStart();
    DropMail();
    s_vNotice("SSDL", 3);  // depth lines on: the down-looking pane draws them
    {
      // A true down-looking transducer: the down-looking panes show the composite beam (6).
      L_MUTEX_SCOPE info(RES_S_INFO);
      T_N_HISTORY_pCopies()->u32ReadBeamPingMask = 1u << BEAM_DI;
      T_N_HISTORY_pCopies()->au32TransducerSelect[1] = 15;
      T_N_HISTORY_vSetDIBeamBlend();
    }
    Screen screen;
    WINDOW_SPECIFICATION spec{c.view, c.pane, c.pane, c.rect, FALSE, 0};
    U_VIEW_vCallDraw(c.layout != nullptr ? c.layout : c.draw, &screen.b, &spec);  // the windows laid out
    L_MUTEX_SCOPE info(RES_S_INFO);
    vAutoSelectLowerDepthRange();  // as a key does: the ranges, and with them the depth lines
    vCalculateDisplayedDepthRanges(FALSE);
    const SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0);
    if (c.bDownLooking) {
      ASSERT_EQ(w0.Beam, 6) << "the pane draws the composite beam, with its white depth lines";
    }
    ASSERT_LT(w0.u32UpperDigits, w0.u32LowerDigits);
  }
  void TearDown() override {
    T_N_HISTORY_vResetKeys();
    T_N_HISTORY_vSetViewChangedPoll(nullptr);
    U_VIEW_vForgetDrawLocks();
    HistoryTask::TearDown();
  }
};

TEST_P(SonarLayerDrawRace, TheHistoryWritesWhileTheViewDrawsThePane) {
  const DrawCase& c = GetParam();
  // The history names its draws' lock at its start, before it writes anything they read.
  ASSERT_EQ(U_VIEW_resDrawLock(c.draw), RES_S_INFO);
  std::atomic<bool> writing{true};
  std::atomic<U32> draws{0};
  std::atomic<U32> rounds{0};
  std::atomic<bool> drawAsked{false};  // the writes wait for a draw
  std::thread viewTask([&] {
    Screen screen;
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = c.view;
    spec.activeWindow = c.pane;
    spec.drawWindowType = c.pane;
    spec.drawWindow = c.rect;
    while (writing.load()) {
      if (c.bRebuild) {
        L_MUTEX_SCOPE info(RES_S_INFO);
        vTriggerAllTotalScreenUpdate();
      }
      U_VIEW_vCallDraw(c.draw, &screen.b, &spec);
      draws++;
      // The view task draws a frame at most every 100 ms, between many of the history task's
      // writes; drawing back to back, this thread would take the lock again before the waiting
      // history task woke and starve it. About a hundred draws a case, beside the writes.
      const U32 next = rounds.load() + std::max<U32>(1, c.rounds / 100);
      while (writing.load() && rounds.load() < next && !drawAsked.load()) std::this_thread::yield();
    }
  });
  for (U32 r = 0; r < c.rounds; r++) {
    if (r % (c.rounds / 20) == 0) {
      // The view draws at least once more while the writes go on (twenty times a case).
      const U32 before = draws.load();
      drawAsked.store(true);
      EXPECT_TRUE(TEST_WaitFor("a draw of the pane", [&] { return draws.load() > before; }, 60000));
      drawAsked.store(false);
    }
    c.write(r);
    rounds++;
  }
  writing.store(false);
  viewTask.join();
  EXPECT_GE(draws.load(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Panes, SonarLayerDrawRace, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

}  // namespace
