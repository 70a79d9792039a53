// Small exported calls of the sonar history.
#include "sonar/history/t_n_history_queries.h"

#include <atomic>
#include <cmath>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/sonar_seams.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/t_n_ping_sched.h"

namespace {
// Atomic because the request is made on one task and taken on another.
std::atomic<BOOLEAN> s_bClearSIBuffer{FALSE};
std::atomic<BOOLEAN> s_bShowCursor{FALSE};
}  // namespace

// The stored setting also tells whether the range is automatic: T_N_PING_bAutoDepthRange judges it
// in the current units. If so, the range last chosen by vAutoSelectLowerDepthRange is returned
// instead.
float T_N_HISTORY_fGetLowerRangeForDisplay(void) {
  float f = 0.0f;
  H_DATABASE_bFetchFloat(FCID("YSLD"), &f, nullptr, nullptr);
  // Called by the ping task: the unit and the lower range shown are read as copies set whole.
  if (T_N_PING_bAutoDepthRange(f, T_N_HISTORY_eDepthUnits()))
    return T_N_HISTORY_fCurrentDisplayedLowerRange();
  return f;
}

U32 T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(void) {
  // Adding 0.5 before the cut rounds to the nearest foot: 18.288 m is 60 ft, 60.5 is cut to 60.
  const double feet = dConvertFromInternal(T_N_HISTORY_fGetLowerRangeForDisplay(), D_DEPTH, U_FEET) + 0.5;
  if (!std::isfinite(feet) || feet <= 0.0) return 0;
  // Limited first, since converting a double beyond the U32 range is undefined.
  return feet >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(feet);
}

BOOLEAN T_N_HISTORY_bIs2DiewWithoutSplit(S32 s32View) {
  // UNKNOWN_VIEW is replaced by the view on screen before the list is searched; views not listed
  // give FALSE.
  const S32 v = s32View == UNKNOWN_VIEW ? static_cast<S32>(SONAR_SEAM(U_VIEW_eCurrentView)()) : s32View;
  switch (v) {
    case SONAR_VIEW_PRIORITY:
    case DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case SONAR_2D_PLUS_SI_VIEW_PRIORITY:
    case SONAR_PPI_PLUS_2D_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case SONAR_3D_PLUS_2D_VIEW_PRIORITY:
    case SONAR_ICE_VIEW_PRIORITY:
    case SONAR_ZOOM_ICE_VIEW_PRIORITY:
    case CHART_PLUS_2D_ICE_VIEW_PRIORITY:
      return TRUE;
    default:
      return FALSE;
  }
}

void T_N_HISTORY_vClearSIBuffer(void) { s_bClearSIBuffer = TRUE; }
// Reading and clearing are one atomic step, so a request cannot be taken twice or lost in between.
BOOLEAN T_N_HISTORY_bTakeClearSIBuffer(void) { return s_bClearSIBuffer.exchange(FALSE); }

void T_N_HISTORY_vSetVectroRemoteView(BOOLEAN bViewOn) {
  // The flag is set before the windows are laid out again.
  T_N_HISTORY_vSetRemoteViewOn(bViewOn);
  vSetupSonarWindows();
  // The redraw and resample flags are set together under the lock; the view task is signalled
  // after the unlock, so it need not wait for this one.
  L_MUTEX_LockWait(RES_S_INFO);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
  L_MUTEX_Unlock(RES_S_INFO);
  SONAR_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_vResetBottomZoom(void) {
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  // From here on vSetupZoomRange moves the zoom window with the bottom again.
  T_N_HISTORY_vSetTrackBottomZoom(TRUE);
  SONAR_SEAM(T_MENU_vRemoveMenus)();
}

void T_N_HISTORY_vShowCursor(void) {
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  // Set before the mailbox signal, so that the woken task finds the request.
  s_bShowCursor = TRUE;
  T_N_HISTORY_vSetCursorActive();
  SONAR_SEAM(T_MENU_vRemoveMenus)();
  SONAR_SEAM(L_SEMA_Signal)(SEMA_MBOX_HISTORY);
}

BOOLEAN T_N_HISTORY_bShowCursor(void) { return s_bShowCursor; }
void T_N_HISTORY_vHideCursor(void) { s_bShowCursor = FALSE; }
