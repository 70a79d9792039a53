// The sonar history's playback support: direction, end fill, emptying and column time stamps.
#include "sonar/history/t_n_history_playback.h"

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "gfx/raster/g_bmp.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/process/s_zadiza.h"

namespace {

// Written by the process task only.
BOOLEAN s_bReverse = FALSE;
// Holds the last request applied, so that T_N_HISTORY_vSetReverseScroll acts on a change and not
// on a repeated call.
BOOLEAN s_bEndFill = FALSE;
BOOLEAN s_bWaitForEndFillDone = FALSE;

// Callers use the pointer without testing it, so a missing store is logged and answered with a
// reset.
FULL_SCREEN_TSU* s_pStore(U32 b) {
  FULL_SCREEN_TSU* p = s_sBeamInfo[b].pTSUStore;
  if (p == nullptr) {
    ERROR_error(__FILE__, __LINE__, "No TSUStore for Beam");
    U_RESET_vReset(0, 0);
  }
  return p;
}

// Locks one store or window at a time and never nests RES_TSU and RES_HISTORY, so other tasks can
// run in between. The redraw is requested last, when the data is already empty.
void s_vEmptyHistory(void) {
  for (U32 b = 0; b < TSU_STORES; b++) {
    FULL_SCREEN_TSU* p = s_pStore(b);
    L_MUTEX_LockWait(RES_TSU);
    p->u32NextFreeColumn = 0;
    p->u32ColumnsInUse = 0;
    for (TSU_STORE_COLUMN& c : p->aTsuStore) S_TSU_vResetColumn(&c);
    L_MUTEX_Unlock(RES_TSU);
  }
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    L_MUTEX_LockWait(RES_HISTORY);
    // A window without a bitmap still gets its column restarted.
    if (w.ScreenHistory.pBmp != nullptr) G_BMP_vSet(w.ScreenHistory.pBmp, BackGroundColor);
    w.ScreenHistory.u16NextFreeColumn = 0;
    L_MUTEX_Unlock(RES_HISTORY);
  }
  for (BEAM_INFO& beam : s_sBeamInfo) S_ZADIZA_vInitialiseHistory(&beam.FishHistory);
  T_N_PROCESS_vClearAllAccumulators();
  vTriggerAllTotalScreenUpdate();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

// Modes outside the two groups, such as 6 or 11, keep the direction passed in.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll) {
  if (u32PlaybackMode == 12 || (u32PlaybackMode >= 2 && u32PlaybackMode <= 5)) return TRUE;  // end fill, reverse
  if (u32PlaybackMode == 13 || (u32PlaybackMode >= 7 && u32PlaybackMode <= 10)) return FALSE;  // stop, forward
  return bReverseScroll;
}

void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill) {
  // Reduced to TRUE or FALSE first, because another nonzero value would look like a change in the
  // comparisons below.
  const BOOLEAN bReverse = bReverseScroll ? TRUE : FALSE;
  const BOOLEAN bFill = bEndFill ? TRUE : FALSE;
  if (bReverse != s_bReverse) {
    s_bReverse = bReverse;
    S_ZADIZA_vSetReverseScroll(bReverse);
    // The one-argument overload, not a recursive call.
    T_N_HISTORY_vSetReverseScroll(bReverse);  // the rings fill the other way
    T_N_PROCESS_vClearAllAccumulators();
    vTriggerAllTotalScreenUpdate();
  }
  if (bFill != s_bEndFill) {
    // Starting the fill empties the history; ending it keeps the contents and only redraws. The
    // direction is handled first, so the emptied history already runs the right way.
    if (bFill) {
      s_vEmptyHistory();
      H_DATABASE_bUpdateValueU32(FCID("CTCU"), 0, P_NORMAL);
    } else {
      vTriggerAllTotalScreenUpdate();
      s_bWaitForEndFillDone = FALSE;
    }
    s_bEndFill = bFill;
  }
}

void T_N_HISTORY_vPrepareForPlayback(void) { s_vEmptyHistory(); }

// The caller's array must have room for TSU_STORES entries.
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, S32* ps32TimeStamps) {
  if (ps32TimeStamps == nullptr) return;
  for (U32 b = 0; b < TSU_STORES; b++) {
    FULL_SCREEN_TSU* p = s_pStore(b);
    L_MUTEX_LockWait(RES_TSU);
    const U32 next = p->u32NextFreeColumn % TSU_COLUMNS;
    // The column next to the free one, with wrap-around: for next = 0 it is TSU_COLUMNS - 1
    // forward and 1 in reverse.
    const U32 column = bReverseScroll ? (next + 1) % TSU_COLUMNS : (next == 0 ? TSU_COLUMNS - 1 : next - 1);
    ps32TimeStamps[b] = static_cast<S32>(p->aTsuStore[column].u32TimeStamp);
    L_MUTEX_Unlock(RES_TSU);
  }
}

BOOLEAN T_N_HISTORY_bPlaybackReverse(void) { return s_bReverse; }
BOOLEAN T_N_HISTORY_bPlaybackEndFill(void) { return s_bEndFill; }
BOOLEAN T_N_HISTORY_bWaitForEndFillDone(void) { return s_bWaitForEndFillDone; }
void T_N_HISTORY_vSetWaitForEndFillDone(BOOLEAN bWait) { s_bWaitForEndFillDone = bWait; }
// Resets these flags only; the rings and the history are not told.
void T_N_HISTORY_vResetPlaybackSupport(void) {
  s_bReverse = FALSE;
  s_bEndFill = FALSE;
  s_bWaitForEndFillDone = FALSE;
}
