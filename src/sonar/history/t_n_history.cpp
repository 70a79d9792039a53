// The sonar history task: start, loop, commands and timers.
#include "sonar/history/t_n_history.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/icons_generated.h"
#include "unit/snapshot/t_view_review.h"
#include "gfx/view/u_view.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/sonar_seams.h"
#include "sonar/history/views/t_n_history_zoomwin.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/views/t_n_history_combo.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "sonar/history/views/t_n_history_zoom_view.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/process/s_depthalarm.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/u_ping.h"
#include "gfx/text/u_wstring.h"

// Becomes TRUE in T_N_HISTORY_vStart once the windows, beams and zoom bitmaps are built and
// RES_S_INFO is released again.
BOOLEAN gbSonarWindowsSetup = FALSE;
BOOLEAN bLvsWindowUpdateable = FALSE;
SI_ZOOM_WINDOW_TYPE SiZoomWin;
SI_ZOOM_WINDOW_TYPE DiZoomWin;
MSS_STATUS_DESCRIPTOR s_MSSObject;

namespace {

// Replaceable through T_N_HISTORY_vSetSleep, where nullptr brings L_CLOCK_Sleep back. The polling
// in s_vWaitForItem goes through it too.
T_N_HISTORY_SLEEP* s_pSleep = L_CLOCK_Sleep;

// The ten timers in the order they are allocated.
struct TIMER_ROW {
  TIMER_INFO** ppTimer;
  SEMA sema;
};
// Indexed by HISTORY_TIMER. The entries are nullptr until s_vAllocateTimers has run and again
// after T_N_HISTORY_vReset.
TIMER_INFO* s_apTimers[HISTORY_TIMERS] = {};

// Ends with 0, as do the other two lists. Against s_aSemaListNoLvs it waits on SEMA_LVS and leaves
// out SEMA_TIMER_UNPAUSE_PING; the remaining twelve semaphores are the same in a different order.
const SEMA s_aSemaList[] = {SEMA_MBOX_HISTORY,
                            SEMA_UPDATE_HISTORY,
                            SEMA_LVS,
                            SEMA_TIMER_TRANSELECTION,
                            SEMA_TIMER_SIDE_POSTION_LOCK,
                            SEMA_TIMER_MSS_VIEW_OFFSET,
                            SEMA_TIMER_MSS_YASR_DELAY,
                            SEMA_TIMER_START_SWEEPING,
                            SEMA_TIMER_RETRACT_WAIT,
                            SEMA_TIMER_POD_AUTO_RETRACT,
                            SEMA_TIMER_DEPLOYMENT_MSG,
                            SEMA_TIMER_MSS_DEPTH,
                            SEMA_TIMER_SWEEP_SPEED_ALARM,
                            0};
const SEMA s_aSemaListNoLvs[] = {SEMA_MBOX_HISTORY,
                                 SEMA_UPDATE_HISTORY,
                                 SEMA_TIMER_TRANSELECTION,
                                 SEMA_TIMER_SIDE_POSTION_LOCK,
                                 SEMA_TIMER_SWEEP_SPEED_ALARM,
                                 SEMA_TIMER_MSS_VIEW_OFFSET,
                                 SEMA_TIMER_MSS_YASR_DELAY,
                                 SEMA_TIMER_START_SWEEPING,
                                 SEMA_TIMER_RETRACT_WAIT,
                                 SEMA_TIMER_DEPLOYMENT_MSG,
                                 SEMA_TIMER_MSS_DEPTH,
                                 SEMA_TIMER_POD_AUTO_RETRACT,
                                 SEMA_TIMER_UNPAUSE_PING,
                                 0};
// T_N_HISTORY_vMain recognises this list by its address, so T_N_HISTORY_pWaitList must return this
// array itself and not a copy with equal contents.
const SEMA s_aMailboxOnly[] = {SEMA_MBOX_HISTORY, 0};
// 14 is thirteen semaphores plus the closing 0. A semaphore added to one list or dropped from it
// stops the build until this count is looked at again.
static_assert(sizeof s_aSemaList / sizeof s_aSemaList[0] == 14 &&
              sizeof s_aSemaListNoLvs / sizeof s_aSemaListNoLvs[0] == 14);

BOOLEAN s_bShutDown = FALSE;

const char* const s_apcBottomRange[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Bottom Range");
// The unit rows cover about the same depth: 100 feet are 30.5 metres or 16.7 fathoms, cut here to
// 30 and 16. The U_NONE row closes the table.
const MENU_LIMITS s_aBottomRangeLimits[] = {
    {U_FEET, 5.0f, 100.0f, 1.0f},
    {U_METRES, 2.0f, 30.0f, 1.0f},
    {U_FATHOMS, 1.0f, 16.0f, 1.0f},
    {U_NONE, 0.0f, 0.0f, 0.0f},
};

// Logs the error and resets the unit. Callers carry no recovery code after it, so the reset must
// not return.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error("t_n_history", line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// A failed fetch gives the default. The transducer change passes 0 and treats a 0 item as "nothing
// to enable", so a missing item and a stored 0 act alike there.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) ? v : u32Default;
}

bool s_bIn(U32 v, std::initializer_list<U32> list) {
  for (U32 x : list)
    if (x == v) return true;
  return false;
}

// Only the 2D table gets an index table. With nullptr in the imaging and 360 tables,
// S_GRAYSCALE_vCategorize delivers colours for them but no palette indices.
void s_vResetGrayScaleIndexTables(void) {
  for (GRAYSCALE_TABLE& t : SidescanGrayScaleTable) t.ps32IndexTable = nullptr;
  for (GRAYSCALE_TABLE& t : NadiviewGrayScaleTable) t.ps32IndexTable = nullptr;
  SweepscanGrayScaleTable.ps32IndexTable = nullptr;
  StandardBeamGrayScaleTable.ps32IndexTable = StandardBeamGrayScaleIndexTable;
}


// Sets up a 432 x 300 zoom window over a buffer that must hold 129600 colours. The clip edges are
// the last valid column and row, hence 431 and 299. The window starts inactive but with an update
// forced. pBitmap points into the same structure, so a plain copy of a window would still refer to
// the bitmap of the first one.
void s_vZoomWindow(SI_ZOOM_WINDOW_TYPE* w, U32* pBuffer) {
  w->Bitmap = BITMAP{};
  w->Bitmap.pBuffer = pBuffer;
  w->Bitmap.pixels_wide = w->Bitmap.pixels_wide_full_screen = 432;
  w->Bitmap.pixels_high = w->Bitmap.pixels_high_full_screen = 300;
  w->Bitmap.s32ClipRight = w->Bitmap.s32ClipRight_full_screen = 431;
  w->Bitmap.s32ClipTop = w->Bitmap.s32ClipTop_full_screen = 299;
  w->Bitmap.__u32PixelWidthOfBuffer = 432;
  w->Bitmap.__u32PixelHeightOfBuffer = 300;
  COLOR* p = reinterpret_cast<COLOR*>(pBuffer);
  std::fill(p, p + 432u * 300u, BackGroundColor.load());
  w->bActive = FALSE;
  w->bForceUpdate = TRUE;
  w->pBitmap = &w->Bitmap;
  w->s32ZoomWidth = 432;
  w->s32ZoomHeight = 300;
  w->s32ZoomFactor = 0;
}

// Step 7: beam records, stores, colour columns, blending, bitmaps, the 360 state.
void s_vBuildHistory(void) {
  // Clears the blending of every beam first; the two beams with fixed blend functions and
  // T_N_HISTORY_vSetDIBeamBlend fill it in further down, so this loop has to stay ahead of them.
  for (BEAM_INFO& b : s_sBeamInfo) {
    b.bPinging = FALSE;
    b.beamBlend = SONAR_NO_BEAM;
    b.pfBlend = nullptr;
    b.pMain = b.pZoom = b.pLowerMain = b.pUpperMain = nullptr;
    b.s8Gain = 0;
  }
  T_N_HISTORY_vLinkColumnStores();
  for (BEAM_INFO& b : s_sBeamInfo) S_ZADIZA_vInitialiseHistory(&b.FishHistory);
  s_sBeamInfo[BEAM_LF].beamBlend = 5;
  s_sBeamInfo[BEAM_LF].pfBlend = colorBlend83;
  s_sBeamInfo[BEAM_200KHZ].beamBlend = 5;
  s_sBeamInfo[BEAM_200KHZ].pfBlend = colorBlend200;
  T_N_HISTORY_vSetDIBeamBlend();

  // Must precede the fills below: the rings and both zoom windows are painted with
  // BackGroundColor, and a later assignment would leave them in the old colour.
  BackGroundColor = COLOR_colEntry(0);
  T_N_HISTORY_vClearColorColumns(0x1F);
  // The rings have to exist before the loop below, which writes through each window's pBmp without
  // testing it.
  T_N_HISTORY_vCreateRings();
  // Taken while T_N_HISTORY_vStart already holds RES_S_INFO, so the order is RES_S_INFO first,
  // RES_HISTORY second. Code that needs both should keep to it, since the reverse order could
  // deadlock.
  L_MUTEX_LockWait(RES_HISTORY);  // the view task's draws copy the rings' fields under it
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    BITMAP* b = w.ScreenHistory.pBmp;
    COLOR* p = reinterpret_cast<COLOR*>(b->pBuffer);
    // Clears the whole ring, HISTORY_RING_COLUMNS times HISTORY_PANE_HEIGHT colours, whatever size
    // the pane is shown at. A smaller ring buffer would be overrun.
    std::fill(p, p + HISTORY_RING_COLUMNS * HISTORY_PANE_HEIGHT, BackGroundColor.load());
    w.ScreenHistory.u16NextFreeColumn = 0;
    w.ScreenHistory.Resource = RES_HISTORY;
  }
  L_MUTEX_Unlock(RES_HISTORY);
  // Both zoom windows are filled outside RES_HISTORY because the view task gets them only with the
  // hand-over below; nothing here may write them after that call.
  s_vZoomWindow(&SiZoomWin, T_N_HISTORY_pu32ZoomBuffer(0));
  s_vZoomWindow(&DiZoomWin, T_N_HISTORY_pu32ZoomBuffer(1));
  T_N_HISTORY_vHandOverZoomWindows();  // the view task's from here on

  s_MSSObject.bMSSEnabled = s_MSSObject.bSweep_Navigation = FALSE;
  s_MSSObject.bPassedZero = s_MSSObject.bMSSDeployed = s_MSSObject.bLastSonarIsSweepingView = FALSE;
  s_MSSObject.s32PPISector = 0;
  s_MSSObject.SweepStatus = 1;  // full sweep
  s_MSSObject.u8CurrentTransducer = 15;
  s_MSSObject.u8LocalTransducer = 15;
  s_MSSObject.SweepingSetting = 0;
  // Keeps the data store's item in step with SweepingSetting, which was set to 0 just above.
  H_DATABASE_bUpdateValueS32(FCID("YASS"), 0, P_NORMAL);
  s_MSSObject.bIsLastSweepFull = TRUE;
  s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = s_MSSObject.s32SweepDisplayStart = -1;
  s_MSSObject.s32SweepDisplayRange = 0;
  s_MSSObject.s32SweepStartSaved = -1;
  s_MSSObject.s32SweepRangeSaved = 0;
  s_MSSObject.u32PPISectorStepFactor = 1;
  s_MSSObject.u32PPIViewOffset = s_MSSObject.u32PPIViewOffsetSaved = 1;
  S_SPEEDALARM_vInitSpeedAlarms();
}

void s_vAllocateTimers(void) {
  // Fills the array in HISTORY_TIMER order. One failed allocation is fatal, so after this loop
  // T_N_HISTORY_pTimer gives a real timer for each valid index.
  for (TIMER_INFO*& t : s_apTimers) {
    t = SONAR_SEAM(L_TIMER_Allocate)();
    if (t == nullptr) s_vFatal(__LINE__, "No timers available");
  }
}

void s_vWaitForItem(FOURCHARID id) {
  // Only the presence of the item counts; its value is thrown away. The item is polled with 5 ms
  // sleeps and no time limit, so the task stays here until somebody stores it.
  DB_DATA_TYPE v;
  while (!H_DATABASE_bFetch(id, &v, nullptr, nullptr)) s_pSleep(5);
}

void s_vBottomRangeSlider(void) {
  // Registers the slider while bottom lock zoom is on and removes it otherwise. The text table,
  // priority and split are the same in both calls, so that the removal names the entry that was
  // registered.
  if (SonarViewInfo.bBottomLockZoom) {
    SONAR_SEAM(U_MENU_bRegisterHotSliderMenu)(s_apcBottomRange, &BottomRange_icon, MENU_SONAR_ZOOM, FCID("SSBR"),
                                              s_aBottomRangeLimits, nullptr, nullptr, nullptr, M_BASIC,
                                              SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  } else {
    SONAR_SEAM(U_MENU_bUnregisterHotMenuItem)(s_apcBottomRange, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  }
}

// The transducer change 2 s after the last "LSTS" change.
void s_vTransducerChange(void) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  SONAR_SEAM(L_TIMER_Stop)(T_N_HISTORY_pTimer(HISTORY_TIMER_TRANSELECTION));
  BOOLEAN bEnabled = FALSE;
  // With "ISEN" on, the user's element selection decides which sources are enabled below; with it
  // off or not fetched, the mask of the network's ping requests does.
  const U32 selection = H_DATABASE_bFetchBoolean(FCID("ISEN"), &bEnabled, nullptr, nullptr) && bEnabled
                            ? c.db_SonarElementSelect
                            : c.u32NetworkPingMask;
  if (c.b2DBeamChange) c.b2DBeamChange = FALSE;
  log_me("[%d]%s: s_bTransducerChanged = %d, u32SonarElementSelect = %d\n", __LINE__, "T_N_HISTORY_vMain",
         c.bTransducerChanged, selection);
  log_me("[%d]%s: call S_TRANSDUCER_vEnable(TRUE)\n", __LINE__, "T_N_HISTORY_vMain");
  S_TRANSDUCER_vEnable(TRUE);
  // Each source is enabled only if its bit is in the selection and its own transducer item is
  // non-zero: "YST1" for 2D, "YST2" for DI, "YST3" for SI, and "YST4" for 360 outside simulation
  // and point of sale.
  if (S_TRANSDUCER_u32GetElementBit(selection, SONAR_SOURCE_2D) != 0) {
    const U32 yst1 = s_u32Fetch(FCID("YST1"), 0);
    if (yst1 != 0) S_TRANSDUCER_v2DEnable(yst1);
  }
  if (S_TRANSDUCER_u32GetElementBit(selection, SONAR_SOURCE_DI) != 0) {
    const U32 yst2 = s_u32Fetch(FCID("YST2"), 0);
    if (yst2 != 0) {
      log_me("[%d]%s: call S_TRANSDUCER_vImagingEnable[DI](%d)\n", __LINE__, "T_N_HISTORY_vMain", yst2);
      S_TRANSDUCER_vImagingEnable(yst2, SONAR_SOURCE_DI);
      S_TRANSDUCER_vCompositeEnable(yst2, selection);
    }
  }
  // Runs whether or not DI is selected, and passes 0 when "YST2" is missing. The matching "YST3"
  // call further down does the same for SI.
  S_TRANSDUCER_vCompositeEnable(s_u32Fetch(FCID("YST2"), 0), selection);
  if (S_TRANSDUCER_u32GetElementBit(selection, SONAR_SOURCE_SI) != 0) {
    const U32 yst3 = s_u32Fetch(FCID("YST3"), 0);
    if (yst3 != 0) {
      log_me("[%d]%s: call S_TRANSDUCER_vImagingEnable[SI](%d)\n", __LINE__, "T_N_HISTORY_vMain", yst3);
      S_TRANSDUCER_vImagingEnable(yst3, SONAR_SOURCE_SI);
      S_TRANSDUCER_vCompositeEnable(yst3, selection);
      const U32 yst2 = s_u32Fetch(FCID("YST2"), 0);
      // A side-looking transducer also brings up DI imaging from "YST2", except for these ten
      // values. 0 covers the missing item: "YST2" = 16 enables DI here, 15 or 0 does not.
      if (!s_bIn(yst2, {0, 15, 17, 18, 26, 28, 30, 31, 33, 35}))
        S_TRANSDUCER_vImagingEnable(yst2, SONAR_SOURCE_DI);
    }
    // 16 is taken over as it is; any other value, 0 included, falls back to the local transducer.
    // This is stored before T_N_HISTORY_vHandleSweepingStatus is called for the current view.
    c.u32CurrentTransducer = yst3 == 16 ? 16 : c.u32LocalTransducer;
    T_N_HISTORY_vHandleSweepingStatus(U_VIEW_eCurrentView());
  }
  S_TRANSDUCER_vCompositeEnable(s_u32Fetch(FCID("YST3"), 0), selection);
  if (S_TRANSDUCER_u32GetElementBit(selection, SONAR_SOURCE_360) != 0) {
    U32 t360 = 0;
    // Simulation and point of sale use transducer 16 without looking at "YST4". In the other
    // states a 0 skips S_TRANSDUCER_vOrbiviewEnable, yet the composite call below still receives
    // that 0.
    if (c.u32SystemState == STATE_SIMULATION || c.u32SystemState == STATE_POINT_OF_SALE) {
      t360 = 16;
      S_TRANSDUCER_vOrbiviewEnable(16);
    } else {
      t360 = s_u32Fetch(FCID("YST4"), 0);
      if (t360 != 0) S_TRANSDUCER_vOrbiviewEnable(t360);
    }
    S_TRANSDUCER_vComposite360Enable(t360, selection);
  }
  // Cleared last, so the flag stays as it was until the enable calls have gone out.
  c.bTransducerChanged = FALSE;
  log_me("[%d]%s: s_bTransducerChanged = %d\n", __LINE__, "T_N_HISTORY_vMain", c.bTransducerChanged);
}

// The side-looking imaging views, for the "YASR" delay.
bool s_bSideLookingView(LAYER_ID v) { return s_bIn(v, {23, 27, 28, 29, 33, 35, 36, 38, 39, 54, 55, 59, 61}); }

void s_vYasrDelay(void) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // Outside the side-looking views the expiry does nothing. Inside them "YSSR" is copied to "YASR"
  // only if network client 3 is connected and the sweeping transducer serves as the side one,
  // while the 360 display reset is requested in either case.
  if (s_bSideLookingView(U_VIEW_eCurrentView())) {
    if (U_PING_eGetNetworkClientState(3) == NETWORK_CLIENT_STATE_CONNECTED && T_N_HISTORY_bSweepingUsedAsSide()) {
      float f = 0.0f;
      if (H_DATABASE_bFetchFloat(FCID("YSSR"), &f, nullptr, nullptr)) {
        log_me("[%d]: t_n_history, YSSR updating YASR\n", __LINE__);
        H_DATABASE_bUpdateValueFloat(FCID("YASR"), f, P_NORMAL);
      }
    }
    c.bPPIDisplayReset = TRUE;
  }
}

}  // namespace

void T_N_HISTORY_vSetSleep(T_N_HISTORY_SLEEP* pSleep) { s_pSleep = pSleep != nullptr ? pSleep : L_CLOCK_Sleep; }
void T_N_HISTORY_vSleep(U32 u32Ms) { s_pSleep(u32Ms); }
// An index outside the enumeration gives nullptr, and so does a valid one before the timers are
// allocated.
TIMER_INFO* T_N_HISTORY_pTimer(HISTORY_TIMER eTimer) { return eTimer < HISTORY_TIMERS ? s_apTimers[eTimer] : nullptr; }
void T_N_HISTORY_vAllocateTimers(void) { s_vAllocateTimers(); }

void T_N_HISTORY_vBottomRangeSlider(void) { s_vBottomRangeSlider(); }

// Returns the task's state to that before a start. s_bShutDown has to be cleared, or a new
// T_N_HISTORY_vMain would skip its serving loop and go straight to discarding mail.
void T_N_HISTORY_vReset(void) {
  s_bShutDown = FALSE;
  gbSonarWindowsSetup = FALSE;
  bLvsWindowUpdateable = FALSE;
  for (TIMER_INFO*& t : s_apTimers) t = nullptr;
  T_N_HISTORY_vResetCopies();
}

BOOLEAN T_N_HISTORY_bShutDown(void) { return s_bShutDown; }

COLOR colorBlend200(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN) {
  // A stored speed of 0 would divide by zero, so 1463 stands in for it.
  const U32 speed = g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463;
  // Adding 13 before dividing by 26 rounds to the nearest whole number. For speed 1463: 440000000
  // / 1463 = 300751, plus 13 is 300764, divided by 26 gives 11567. Sample 11566 keeps its colour
  // and 11567 is the first to become background. A higher speed lowers the limit.
  const U32 limit = (440000000u / speed + 13) / 26;
  return u32DepthInSamples < limit ? OriginalColor : BackGroundColor.load();
}

// The depth plays no part; the noise flag alone turns the pixel into background. The unnamed
// parameter keeps the signature that pfBlend needs.
COLOR colorBlend83(COLOR OriginalColor, U32, BOOLEAN bNoiseTooHigh) {
  return bNoiseTooHigh ? BackGroundColor.load() : OriginalColor;
}

void T_N_HISTORY_vNameDrawLocks(void) {
  // A pane whose draw function reads the windows, beams or copies belongs in this list. Left out,
  // it would not be drawn under RES_S_INFO and could see a message's or timer's changes half done.
  static DRAW_FUNCTION* const apfnDraws[] = {
      T_N_HISTORY_vDrawFullScreenSonar,      T_N_HISTORY_vDrawSonarSplit,
      T_N_HISTORY_vDrawDualBeamView,         T_N_HISTORY_vDrawSonarFlasherSplit,
      T_N_HISTORY_vDrawVexaDigitsScreenSonar, T_N_HISTORY_vDrawZoomSonar,
      T_N_HISTORY_vDrawZoomSonarFlasherSplit, T_N_HISTORY_vDrawDaviDevuzav,
      T_N_HISTORY_vDrawDaviDevuzavSplit,     T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal,
      T_N_HISTORY_vDrawDaviDevuzavSonarSplit, T_N_HISTORY_vDrawSplit2DAndDaviDevuzav,
      T_N_HISTORY_vDrawVerticalScrollView,   T_N_HISTORY_vDrawSidescanSonarSplit,
      T_N_HISTORY_vDrawSidescanDaviDevuzavSplit, T_N_HISTORY_vDrawComboViewSonarOverlay,
      T_N_HISTORY_vDrawComboViewDIOverlay,   T_N_HISTORY_vDrawPPIDisplay,
      T_N_HISTORY_vRenderSiEnhance,          T_N_HISTORY_vRenderDiEnhance,
      T_N_HISTORY_vRenderSweepEnhance};
  for (DRAW_FUNCTION* pfnDraw : apfnDraws) U_VIEW_bNameDrawLock(pfnDraw, RES_S_INFO);
}

void T_N_HISTORY_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_N_HISTORY_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_N_HISTORY_vNameDrawLocks();
  s_vResetGrayScaleIndexTables();
  t_n_history::vRegisterDatabaseItems(FALSE);
  s_vAllocateTimers();
  {
    // The windows, beams and copies built here are what the sonar panes draw under RES_S_INFO
    // (their draw lock); the view task may draw them (and lay the windows out) from now on.
    L_MUTEX_SCOPE info(RES_S_INFO);
    // The capability and beam copies are filled before s_vBuildHistory, and the whole block runs
    // under one lock, so a pane draw under RES_S_INFO sees either nothing of the build or the
    // finished result.
    T_N_HISTORY_vCheckDataBoxes(FALSE);
    T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
    c.bVexaImagingCapable = S_TRANSDUCER_bVexaImagingSupportedByModel();
    c.u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
    s_vBuildHistory();
  }
  // Set and signalled after the lock scope has closed, so a task woken by SEMA_TNHIST_WAIT finds
  // the build complete and RES_S_INFO no longer held by this one.
  gbSonarWindowsSetup = TRUE;
  L_SEMA_Signal(SEMA_TNHIST_WAIT);
  // These waits may last long, which is why they come after RES_S_INFO is released; held across
  // them, the lock would block the sonar panes.
  s_vWaitForItem(FCID("TVUE"));
  s_vWaitForItem(FCID("TPNG"));
  s_vWaitForItem(FCID("TSNR"));
  H_DATABASE_bUpdateValueBoolean(FCID("ICCV"), TRUE, P_NORMAL);
  H_PPI_MOTOR_vInitialize();
}

const SEMA* T_N_HISTORY_pWaitList(void) {
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // Either a locally enabled sonar or a network ping request keeps the timers served; only with
  // both at 0 does the task listen to its mailbox alone.
  if (c.db_SonarEnabled == 0 && c.u32NetworkPingMask == 0) return s_aMailboxOnly;
  const LAYER_ID view = U_VIEW_eCurrentView();
  const BOOLEAN cursor = T_N_HISTORY_bAddFlag(T_N_HISTORY_pAddState()->bCursorActive);
  // Three cases need SEMA_LVS: both widths non-zero with an updateable window, one of the two
  // chart-plus-2D views, or an active cursor in one of the two flasher ice views. The choice is
  // made anew on each pass of the main loop, so a change of view takes effect after the next
  // wake-up.
  if ((SonarViewInfo.u32LVSWidth != 0 && c.u32SonarZoomLvsWidth != 0 && bLvsWindowUpdateable) ||
      view == CHART_PLUS_2D_ICE_VIEW_PRIORITY || view == CHART_PLUS_2D_VIEW_PRIORITY ||
      (cursor && (view == SONAR_2D_PLUS_FLASHER_ICE_PRIORITY || view == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY)))
    return s_aSemaList;
  return s_aSemaListNoLvs;
}

namespace {

// One message's reaction; the caller holds RES_S_INFO.
void s_vReact(CMD_ID eCmd, void* pMessage) {
  switch (eCmd) {
    case CMD_ID_NEW_DATA:
      t_n_history::vHandleNewData(static_cast<MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      vMakeCursorInactive();
      T_N_HISTORY_vDestroySiEnhanceDialog();
      T_N_HISTORY_vDestroyDiEnhanceDialog();
      break;
    case CMD_ID_KEY_CHANGE:
      vHandleKeys(static_cast<MSG_KEY_CHANGE*>(pMessage));
      // Tested after vHandleKeys, so a cursor or manual range that this key has just switched
      // counts already. The lower range is selected first because the displayed ranges are
      // calculated after it.
      if (!SonarViewInfo.Window[0].bManualDepthRange && !T_N_HISTORY_bAddFlag(T_N_HISTORY_pAddState()->bCursorActive)) {
        vAutoSelectLowerDepthRange();
        vCalculateDisplayedDepthRanges(FALSE);
      }
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vBottomRangeSlider();
      break;
    default:
      break;
  }
}

}  // namespace

void T_N_HISTORY_vHandleMessage(void* pMessage) {
  // Takes over the message: H_MEMORY_vDumpMail at the end releases it on each path, unknown
  // commands included, so the caller must not touch it afterwards. A shutdown only sets the flag,
  // and the main loop ends after the current drain.
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_bShutDown = TRUE;
      break;
    case CMD_ID_NEW_DATA:
    case CMD_ID_RESET_POS:
    case CMD_ID_KEY_CHANGE:
    case CMD_ID_RUN_SYSTEM: {
      // A change notice behind a shutdown in the same drain is dropped.
      if (pGeneric->Cmd == CMD_ID_NEW_DATA && s_bShutDown) break;
      // The factory reset's re-registration waits for the run state, then takes RES_S_INFO itself.
      if (pGeneric->Cmd == CMD_ID_RESET_POS) t_n_history::vRegisterDatabaseItems(TRUE);
      // Every reaction writes what the sonar panes draw: under their draw lock, one message at a
      // time, so the view task draws between the messages of a drain.
      const L_MUTEX_SCOPE info(RES_S_INFO);
      s_vReact(pGeneric->Cmd, pMessage);
      break;
    }
    default:
      break;
  }
  // Reached after the case's lock scope has ended, so the mail is released without holding
  // RES_S_INFO.
  H_MEMORY_vDumpMail(pMessage);
}

void T_N_HISTORY_vHandleSemaphore(SEMA sema) {
  // The mailbox and SEMA_LVS return from this first switch before the lock below is taken;
  // T_N_HISTORY_vHandleMessage locks for each message itself. SEMA_UPDATE_HISTORY has no case in
  // either switch: it just wakes the loop, which then picks its wait list again.
  switch (sema) {
    case SEMA_MBOX_HISTORY: {
      // The whole mailbox; after a drain that took a shutdown the entry stops serving.
      while (void* pMessage = L_MBOX_Receive(M_HISTORY)) T_N_HISTORY_vHandleMessage(pMessage);
      return;
    }
    case SEMA_LVS:
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      return;
    default:
      break;
  }
  // The timers' reactions write what the sonar panes draw (the copies, the 360 pod's state):
  // under their draw lock, as the messages' reactions.
  const L_MUTEX_SCOPE info(RES_S_INFO);
  switch (sema) {
    case SEMA_TIMER_TRANSELECTION:
      s_vTransducerChange();
      break;
    case SEMA_TIMER_SIDE_POSTION_LOCK: {
      TIMER_INFO* t = T_N_HISTORY_pTimer(HISTORY_TIMER_SIDE_POSITION_LOCK);
      // The semaphore can still be set from an earlier expiry after the timer has gone idle. The
      // state test keeps such a leftover signal from writing the sweep status to "YSPL".
      if (t != nullptr && t->u8TimerState.load() != TMRST_IDLE) {
        SONAR_SEAM(L_TIMER_Stop)(t);
        log_me("[%d]: t_n_history - sweepstatus = %d\n", __LINE__, s_MSSObject.SweepStatus.load());
        H_DATABASE_bUpdateValueU32(FCID("YSPL"), s_MSSObject.SweepStatus, P_NORMAL);
      }
      break;
    }
    case SEMA_TIMER_START_SWEEPING:
      SONAR_SEAM(L_TIMER_Stop)(T_N_HISTORY_pTimer(HISTORY_TIMER_START_SWEEPING));
      log_me("ZMK - %d, %s - sweepstatus = %d\n", __LINE__, "t_n_history", s_MSSObject.SweepStatus.load());
      H_DATABASE_bUpdateValueU32(FCID("YSPL"), s_MSSObject.SweepStatus, P_NORMAL);
      break;
    case SEMA_TIMER_MSS_YASR_DELAY:
      s_vYasrDelay();
      break;
    // These seven share one handler, which tells them apart by the semaphore passed on.
    case SEMA_TIMER_SWEEP_SPEED_ALARM:
    case SEMA_TIMER_MSS_DEPTH:
    case SEMA_TIMER_MSS_VIEW_OFFSET:
    case SEMA_TIMER_RETRACT_WAIT:
    case SEMA_TIMER_DEPLOYMENT_MSG:
    case SEMA_TIMER_POD_AUTO_RETRACT:
    case SEMA_TIMER_UNPAUSE_PING:
      T_N_HISTORY_vPodTimer(sema);
      break;
    default:
      break;
  }
}

void T_N_HISTORY_vMain(void) {
  T_N_HISTORY_vStart();
  while (!s_bShutDown) {
    // Chosen again before each wait, because the message or timer just handled may have changed
    // the view, the cursor or the enabled state.
    const SEMA* list = T_N_HISTORY_pWaitList();
    SEMA sema = L_SEMA_WaitMultiple(list);
    // With the sonar off only the mailbox is waited on: a timer signalled meanwhile stays set.
    if (list == s_aMailboxOnly) sema = SEMA_MBOX_HISTORY;
    T_N_HISTORY_vHandleSemaphore(sema);
  }
  // After a shutdown, mail that is queued or still arriving is released unhandled, so it does not
  // pile up in the mailbox. The task function returns once the blocking receive answers nullptr.
  for (;;) {
    void* pMessage = L_MBOX_ReceiveWait(M_HISTORY);
    if (pMessage == nullptr) return;
    H_MEMORY_vDumpMail(pMessage);
  }
}
