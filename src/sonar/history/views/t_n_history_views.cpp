/*
 * Decides when the sonar windows are laid out again and which sonar sources are enabled. The check
 * made before a draw compares view and split with the last lay-out and, on a difference, runs
 * lay-out, ranges, copies and rebuild marks in that order. The update of all views reads the
 * selected transducers from the database, enables the sources one after another and ends in
 * Finish, which marks the windows for rebuild and signals SEMA_VIEW_UPDATE. Two transducer flags
 * decide whether a change is applied at once or waits for a timer.
 */
#include "sonar/history/views/t_n_history_views.h"

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/sonar_seams.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/frontend/s_transducer.h"

namespace {

// The view and split the windows were last checked for: written under RES_S_INFO by the view
// and history tasks, read by the draws without it.
std::atomic<LAYER_ID> s_CurrentView{static_cast<LAYER_ID>(-2)};
std::atomic<SPLIT_WINDOW_TYPE> s_CurrentSplit{static_cast<SPLIT_WINDOW_TYPE>(0)};
// Set when a pass gets through enabling the sources. A pass that ends early because no element is
// selected does not set it.
BOOLEAN s_bInitTransducer = FALSE;
BOOLEAN s_bLocalTransducerChange = FALSE;

bool In(S32 v, std::initializer_list<S32> list) {
  for (S32 x : list)
    if (x == v) return true;
  return false;
}

// A failed fetch and a value marked not valid both give the default, so the callers below can read
// 0 as no transducer.
U32 Fetch(FOURCHARID id, U32 u32Default) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr) && valid) return value;
  return u32Default;
}

// Copies the range and the rebuild trigger only. The target keeps its own beam, ring and length.
void CopyRange(SONAR_WINDOW& d, const SONAR_WINDOW& s) {
  d.bTriggerTotalScreenUpdate = s.bTriggerTotalScreenUpdate;
  d.bManualDepthRange = s.bManualDepthRange;
  d.fUpperDisplayedMetres = s.fUpperDisplayedMetres;
  d.fLowerDisplayedMetres = s.fLowerDisplayedMetres;
  d.u32UpperDigits = s.u32UpperDigits;
  d.u32LowerDigits = s.u32LowerDigits;
  d.u32UpperSample = s.u32UpperSample;
  d.u32LowerSample = s.u32LowerSample;
}

// The grey table, the rebuild of every window and a frame.
void Finish(void) {
  const T_N_HISTORY_COPIES* c = T_N_HISTORY_pCopies();
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, c->u8FullScreenSensitivity200kHz,
                                        static_cast<U8>(c->u32SonarGamma), c->u8ContrastDL, SonarViewInfo.BottomView,
                                        c->u8PalebarLevel, GRAYSCALE_FLAGS_2D);
  vTriggerAllTotalScreenUpdate();
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
  // Signalled last, so that a draw woken by it finds the new grey table and the rebuild marks in
  // place.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

LAYER_ID T_N_HISTORY_eCurrentView(void) { return s_CurrentView; }
SPLIT_WINDOW_TYPE T_N_HISTORY_eCurrentSplit(void) { return s_CurrentSplit; }
void T_N_HISTORY_vSetLocalTransducerChange(BOOLEAN bChanged) { s_bLocalTransducerChange = bChanged; }
BOOLEAN T_N_HISTORY_bTransducersInitialised(void) { return s_bInitTransducer; }

// After this the next check for a view other than -2 lays the windows out anew, and the next
// update of all views counts as a first pass, which enables without the timer.
void T_N_HISTORY_vResetViews(void) {
  s_CurrentView = static_cast<LAYER_ID>(-2);
  s_CurrentSplit = static_cast<SPLIT_WINDOW_TYPE>(0);
  s_bInitTransducer = FALSE;
  s_bLocalTransducerChange = FALSE;
}

BOOLEAN T_N_HISTORY_bLvsUpdateableView(LAYER_ID LayerId) {
  return In(static_cast<S32>(LayerId), {4, 21, 25, 28, 30, 31, 39, 52, 69, 70, 72, 73, 77}) ? TRUE : FALSE;
}

void vTriggerAllTotalScreenUpdate(void) {
  L_MUTEX_LockWait(RES_S_INFO);
  // Takes RES_S_INFO itself, although vVerifyAndUpdateWindowSettings may reach it with that lock
  // already held.
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
  L_MUTEX_Unlock(RES_S_INFO);
}

// Call with RES_S_INFO held: the windows' ranges are written here directly, without locking.
void vVerifyAndUpdateWindowSettings(LAYER_ID LayerId) {
  const SPLIT_WINDOW_TYPE split = U_VIEW_eCurrentSplit();
  // Laid out again also when the view changed after the last lay-out read it: a pane's draw
  // that ran while the view was being switched may have laid the windows out for the other view.
  if (LayerId == s_CurrentView && split == s_CurrentSplit && T_N_HISTORY_eLaidOutView() == U_VIEW_eCurrentView())
    return;
  s_CurrentView = LayerId;
  s_CurrentSplit = split;
  // Lays out for U_VIEW_eCurrentView, not for LayerId. Should the two differ, the third test above
  // catches it once the view has moved on from the one laid out.
  vSetupSonarWindows();
  bLvsWindowUpdateable = T_N_HISTORY_bLvsUpdateableView(LayerId);
  const S32 v = static_cast<S32>(LayerId);
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  if (In(v, {31, 70, 73})) {
    w0.fUpperDisplayedMetres = 0.0f;
  } else {
    float f = 0.0f;
    BOOLEAN valid = FALSE;
    // A missing, invalid, negative or huge value falls back to 0. A NaN does too, since it fails
    // the comparison with 0.
    w0.fUpperDisplayedMetres =
        H_DATABASE_bFetchFloat(FCID("SSUD"), &f, &valid, nullptr) && valid && f >= 0.0f && f < 1.0e6f ? f : 0.0f;
  }
  vCalculateDisplayedDepthRanges(TRUE);
  if (In(v, {31, 70, 73})) vSetupZoomRange(TRUE);
  if (In(v, {23, 27, 28, 29, 33, 35, 36, 38, 39, 54, 55, 59, 61})) vSetSideBeamRange(TRUE);
  // These views show a second window with window 0's range, so the copy waits until that range is
  // final. The copied trigger does not matter, as all triggers are set just below.
  if (In(v, {32, 74, 25})) CopyRange(SonarViewInfo.Window[1], w0);
  if (v == 58) CopyRange(SonarViewInfo.Window[3], w0);
  vTriggerAllTotalScreenUpdate();
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
  vSelectPingMode();
}

void T_N_HISTORY_vUpdateAllViews(void) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // In simulation and at the point of sale one stored number, T, serves 2D, DI and SI. Otherwise
  // each source has its own entry, YST1 to YST4.
  const BOOLEAN sim = c.u32SystemState == STATE_SIMULATION || c.u32SystemState == STATE_POINT_OF_SALE;
  const U32 T = Fetch(FCID("SSTS"), 0);
  const U32 t2D = sim ? T : Fetch(FCID("YST1"), 0);
  BOOLEAN enabled = FALSE;
  const U32 E = H_DATABASE_bFetchBoolean(FCID("ISEN"), &enabled, nullptr, nullptr) && enabled
                    ? c.db_SonarElementSelect
                    : c.u32NetworkPingMask;
  log_me("[%d]%s: u32SonarElementSelect = %d\n", __LINE__, __func__, E);
  // With no element selected everything is switched off. s_bInitTransducer is not touched, so a
  // first enabling pass is still to come.
  if (E == 0) {
    log_me("[%d]%s: call S_TRANSDUCER_vEnable(FALSE)\n", __LINE__, __func__);
    S_TRANSDUCER_vEnable(FALSE);
    Finish();
    return;
  }
  // Stopping and starting the timer begins the 2000 ms afresh, so a further local change pushes
  // the moment back. The flag is cleared, which lets the next call go on to the enabling below.
  if (s_bInitTransducer && s_bLocalTransducerChange) {
    if (TIMER_INFO* t = T_N_HISTORY_pTimer(HISTORY_TIMER_TRANSELECTION)) {
      SONAR_SEAM(L_TIMER_Stop)(t);
      SONAR_SEAM(L_TIMER_Start)(t, 2000, 2000, SEMA_TIMER_TRANSELECTION);
    }
    log_me("[%d]%s: transducer change timer started\n", __LINE__, __func__);
    s_bLocalTransducerChange = FALSE;
    Finish();
    return;
  }
  log_me("[%d]%s: call S_TRANSDUCER_vEnable(TRUE)\n", __LINE__, __func__);
  // Later passes repeat the general enable only while the network ping mask is 0.
  if (!s_bInitTransducer || c.u32NetworkPingMask == 0) S_TRANSDUCER_vEnable(TRUE);
  if (S_TRANSDUCER_u32GetElementBit(E, SONAR_SOURCE_2D) != 0 && t2D != 0) S_TRANSDUCER_v2DEnable(t2D);
  if (S_TRANSDUCER_u32GetElementBit(E, SONAR_SOURCE_DI) == 0) {
    // A source whose bit is off gets transducer 0. One whose bit is on but has no stored number
    // gets no imaging call, only the composite call with 0.
    S_TRANSDUCER_vImagingEnable(0, SONAR_SOURCE_DI);
  } else {
    const U32 di = sim ? T : Fetch(FCID("YST2"), 0);
    if (di != 0) {
      log_me("[%d]%s: call S_TRANSDUCER_vImagingEnable[DI](%d)\n", __LINE__, __func__, di);
      S_TRANSDUCER_vImagingEnable(di, SONAR_SOURCE_DI);
    }
    S_TRANSDUCER_vCompositeEnable(di, E);
  }
  if (S_TRANSDUCER_u32GetElementBit(E, SONAR_SOURCE_SI) == 0) {
    S_TRANSDUCER_vImagingEnable(0, SONAR_SOURCE_SI);
  } else {
    const U32 si = sim ? T : Fetch(FCID("YST3"), 0);
    if (si != 0) {
      log_me("[%d]%s - call S_TRANSDUCER_vImagingEnable[SI](%d)\n", __LINE__, __func__, si);
      S_TRANSDUCER_vImagingEnable(si, SONAR_SOURCE_SI);
      const U32 yst2 = Fetch(FCID("YST2"), 0);
      // DI is enabled along with SI whatever the DI bit says, except for the listed transducer
      // numbers.
      if (yst2 != 0 && !In(static_cast<S32>(yst2), {15, 17, 18, 26, 28, 30, 31, 33, 35}))
        S_TRANSDUCER_vImagingEnable(yst2, SONAR_SOURCE_DI);
    }
    S_TRANSDUCER_vCompositeEnable(si, E);
    vMenuJigging(t2D, si);
  }
  if (S_TRANSDUCER_u32GetElementBit(E, SONAR_SOURCE_360) == 0) {
    if (c.bMSSViewEnabled && !sim) {
      log_me("Disable MSS views!\n");
      c.bMSSViewEnabled = FALSE;
    }
  } else {
    U32 t360 = 0;
    if (sim) {
      t360 = 16;
      vMenuSweepingSonarSettings(TRUE);
      vMenuPPIDisplay(TRUE);
    } else {
      t360 = Fetch(FCID("YST4"), 0);
    }
    if (t360 == 0) {
      S_TRANSDUCER_vComposite360Enable(0, E);
      // The early return skips the common tail, so the pass is marked as done here.
      s_bInitTransducer = TRUE;
      Finish();
      return;
    }
    log_me("[%d]%s: call S_TRANSDUCER_vOrbiviewEnable(%d)\n", __LINE__, __func__, t360);
    S_TRANSDUCER_vOrbiviewEnable(t360);
    c.bMSSViewEnabled = TRUE;
    S_TRANSDUCER_vComposite360Enable(t360, E);
  }
  s_bInitTransducer = TRUE;
  Finish();
}

U32 T_N_HISTORY_u32ManualIconWidth(void) { return G_ICON_u32GetWidth(&manual_icon); }
U32 T_N_HISTORY_u32ManualIconHeight(void) { return G_ICON_u32GetHeight(&manual_icon); }

void T_N_HISTORY_vDrawManualIcon(BITMAP* pBitmap, S32 s32TextX, S32 s32TextY) {
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&manual_icon));
  // For an icon 20 pixels wide and text at (100, 50) the corner is at (77, 47).
  POINT at = {s32TextX - w - 3, s32TextY - 3};
  G_ICON_vPut(pBitmap, &manual_icon, &at);
}
