// The chart task.
#include "ui/menu/menu_texts.h"
#include "chart/task/t_chart.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/devices/model.h"
#include "board/util/u_convert.h"
#include "unit/cards/u_movinand.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_orientation.h"
#include "chart/render/t_chart_pane.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_layer.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "chart/task/t_chart_cards.h"
#include "chart/task/t_chart_setup.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

std::atomic<S32> s_nNumCharts{0};
// These per-chart tables are emptied and filled again by each reload, which holds s_chartDataLock
// exclusively. Their pointers must not outlive the reload that closes the charts.
MAPDIRECTORY2* s_MapDirectory[CHART_MAX_CHARTS];
SINT* s_nBestChartScale[CHART_MAX_CHARTS];
RESOURCECONTEXT2* s_pResourceContext[CHART_MAX_CHARTS];
void* g_pBluePagesTable[CHART_MAX_CHARTS];
void* g_pBluePagesTable2[CHART_MAX_CHARTS];
CHART_SELECT_FILE_TYPE s_eMapwrightFileType[CHART_MAX_CHARTS];
BOOLEAN s_bChartDeviceIsRemovable[CHART_MAX_CHARTS];

// False from the start of a reload until the new charts are set up; T_CHART_bChartsAreLoaded
// answers from it.
std::atomic<bool> s_bChartsAvailable{false};
std::atomic<bool> s_bInvalidateChartImages{false};
// A request and not a state: it may be raised from the mail handler or from another thread, and
// T_CHART_vLoopTail drops it once the render it was meant for has ended.
std::atomic<bool> s_bAbortDetailedRender{false};
std::atomic<bool> s_bDetailedRenderingInProgress{false};
std::atomic<bool> s_bUpdateAutoZoomScale{false};
std::atomic<bool> s_bHasChartInPopupWindow{false};
std::atomic<bool> s_bUpdatingBaseMap{false};
std::atomic<U32> s_Mapwright{CHART_SELECT_AUTO};
std::atomic<S32> s_eSlotType[2] = {-1, -1};
std::atomic<U32> s_u32BaseLayerIndex{0}, s_u32BaseLayerIndexR{0};
std::atomic<S32> s_s32OverlayLayerIndex{-1}, s_s32OverlayLayerIndexR{-1};
std::atomic<char*> s_pBaseCacheID{nullptr};
std::atomic<char*> s_pOverlayCacheID{nullptr};
std::atomic<char*> s_pBaseCacheIDR{nullptr};
std::atomic<char*> s_pOverlayCacheIDR{nullptr};
U32 s_u32SatelliteMapOption = 0, s_u32SatelliteMapOptionR = 0;
// 255 is what s_u8Alpha gives for 0 percent, the default of "CALT" and "CART".
std::atomic<U8> s_u8SoundmeshUserDataAlpha{255}, s_u8SoundmeshUserDataAlphaR{255};
std::atomic<U32> s_eChartDataBoxOption{0};
POINT s_ChartInPopupWindowCenterMM{0, 0};
BOOLEAN s_bSlotLeftInserted = FALSE, s_bSlotRightInserted = FALSE;
BOOLEAN s_bCorvale = FALSE;

namespace {

typedef const char* const TEXT_TABLE[DB_LANGUAGE_COUNT];
TEXT_TABLE Base_Layer = U_WSTRING_ENGLISH_TEXTS("Base Layer");
TEXT_TABLE Overlay_Transparency = U_WSTRING_ENGLISH_TEXTS("Overlay Transparency");
TEXT_TABLE Overlay = U_WSTRING_ENGLISH_TEXTS("Overlay");

// The period of the redraw and the auto zoom timers, so the counts in s_vAutoZoomPane are seconds.
constexpr U32 TICK_MS = 1000;
// How long one declutter lasts; its timer is started with no repeat period.
constexpr U32 DECLUTTER_MS = 10000;

// Users of the chart tables hold it shared and a reload holds it exclusively. It is not recursive:
// a thread that holds it shared and asks for a reload would wait for itself, which is why such
// reloads are deferred.
std::shared_mutex s_chartDataLock;
// A deferred reload and, below, the language it is to use. T_CHART_vLoopTail carries it out when
// no render of this task is running.
std::atomic<bool> s_bReloadPending{false};
std::atomic<U32> s_u32PendingLanguage{0};
// Set once the first charts are loaded and the redraw timer runs. Until then redraw ticks are
// ignored, and afterwards a second run-system command is.
bool s_bRunning = false;
TIMER_INFO* s_pRenderTimer = nullptr;
TIMER_INFO* s_autozoomblk = nullptr;
TIMER_INFO* s_clkChartDeclutter = nullptr;
std::atomic<bool> s_bChartDeclutterEnable{false};
U32 s_eOverlayStyle = 0;
BOOLEAN s_bLargeText = FALSE, s_bLargeSymbol = FALSE;
BOOLEAN s_BiteplannerOverlayOnOff = TRUE;

// The array of 5 admits only identifiers of four characters and a terminator. By default the chart
// task is told of changes only.
void s_vSubscribe(const char (&id)[5], BOOLEAN bChanged = TRUE, BOOLEAN bInvalid = FALSE, BOOLEAN bUpdated = FALSE) {
  H_DATABASE_bRegisterForDataWithConditions(FCID(id), M_CHART, bChanged, bInvalid, bUpdated);
}

// The full reload with the chart data held exclusively.
void s_vReloadLocked(U32 nLanguage) {
  H_DATABASE_bUpdateValueBoolean(FCID("IPEN"), FALSE, P_NORMAL);
  s_bChartsAvailable.store(false);
  U_CHART_CACHE_vCloseAllChartFiles();
  s_nNumCharts.store(0);
  // All slots are cleared, not just the loaded ones, since none may keep pointing into a chart
  // file that was just closed.
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
    s_MapDirectory[i] = nullptr;
    s_nBestChartScale[i] = nullptr;
    s_pResourceContext[i] = nullptr;
    g_pBluePagesTable[i] = nullptr;
    g_pBluePagesTable2[i] = nullptr;
  }
  CHART_SEAM(T_NAV_VECTRO_vOnShoalcraftCardOpen)();
  U_CHART_GENERIC_vChartCardClose();
  T_CHART_vRestoreImageBuffer();
  T_CHART_vSetupCharts(nLanguage);
  s_bChartsAvailable.store(true);
}

// A reload asked for by the mail handler: deferred while the chart task's own render runs.
void s_vReloadFromMail(BOOLEAN bDetailedRenderInProgress) {
  if (bDetailedRenderInProgress || T_CHART_bInOwnRender()) {
    s_u32PendingLanguage.store(static_cast<U32>(nCurrentLanguage()));
    s_bReloadPending.store(true);
    s_bAbortDetailedRender.store(true);
    return;
  }
  std::unique_lock<std::shared_mutex> lock(s_chartDataLock);
  s_vReloadLocked(static_cast<U32>(nCurrentLanguage()));
}

// The full redraw: the image pool is marked for a reset in T_CHART_vLoopTail, the saved pane is
// dropped, and a render in progress is stopped because it draws with old settings. "CSMR" is
// itself subscribed on change and leads back here; writing FALSE over FALSE is no change, so this
// does not go round again.
void s_vRedraw(BOOLEAN bInRender, bool bWriteCsmr) {
  if (bWriteCsmr) H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), FALSE, P_NORMAL);
  s_bInvalidateChartImages.store(true);
  if (bInRender) s_bAbortDetailedRender.store(true);
  T_CHART_PANE_vInvalidateSaved();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Unlike s_vRedraw, this leaves the image pool alone: the view is composed again from the images
// already held.
void s_vLightRedraw(BOOLEAN bInRender) {
  if (bInRender) s_bAbortDetailedRender.store(true);
  T_CHART_PANE_vInvalidateSaved();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Transparency in percent to opacity: 0 gives 255, 50 gives 12750 / 100 = 127, and 100 gives 0.
// The input must be 0 to 100, since above that the unsigned subtraction wraps.
U8 s_u8Alpha(U32 u32Percent) { return static_cast<U8>((25500u - 255u * u32Percent) / 100u); }

// Does nothing until T_CHART_vStart has allocated the timer, or if that allocation failed.
void s_vStartAutoZoomTimer(void) {
  if (s_autozoomblk != nullptr) L_TIMER_Start(s_autozoomblk, 0, TICK_MS, SEMA_CHART_AUTOZOOM_CHECK);
}

// Applies one changed database item. bInRender tells that the mail is being read from inside a
// detailed render; the render is then asked to stop rather than having its data replaced under it.
void s_vHandleItem(const MESSAGE_NEW_DATA* pData, BOOLEAN bInRender) {
  const FOURCHARID id = pData->FourCharId;
  const U32 u32 = pData->dbValue.u32Val;
  const S32 s32 = pData->dbValue.s32Val;
  char acText[5];
  H_DATABASE_pcIdText(id, acText);
  // Accepts "JL00" to "JL31", the 32 layer switches: "JL31" gives 3 * 10 + 1 = 31 and passes,
  // while "JL32" gives 32 and goes on to the switch, where no case takes it.
  if (acText[0] == 'J' && acText[1] == 'L' && acText[2] >= '0' && acText[2] <= '3' && acText[3] >= '0' &&
      acText[3] <= '9' && (acText[2] - '0') * 10 + (acText[3] - '0') <= 31) {
    // Boolean items carry their value in the low byte, hence the mask here and in the cases below.
    T_CHART_LAYER_vProcessLayerChange(id, static_cast<BOOLEAN>(u32 & 0xFF));
    CHART_SEAM(T_NAV_vRegisterChartDetailMenuItem)();
    s_vRedraw(bInRender, true);
    return;
  }
  switch (id) {
    case FCID("SLNG"):
      CHART_SEAM(T_NAV_vRegisterChartDetailMenuItem)();
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCSL"):
      // The new source is stored before the reload is asked for, so a deferred reload finds it as
      // well. The redraw is requested in either case.
      s_Mapwright.store(u32);
      log_me("[%d]%s: s_Mapwright = %d\n", __LINE__, __func__, static_cast<int>(u32));
      U_MENU_bUnregisterMainMenuItem(Base_Layer, menu_text::Yv_Chart);
      U_MENU_bUnregisterMainMenuItem(Overlay_Transparency, menu_text::Yv_Chart);
      U_MENU_bUnregisterMainMenuItem(Overlay, menu_text::Yv_Chart);
      s_vReloadFromMail(bInRender);
      CHART_SEAM(T_NAV_vRegisterChartDetailMenuItem)();
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCDL"):
      T_CHART_LAYER_vSetupCustomChartLayerMenu(u32 == 4 ? TRUE : FALSE);
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCLG"): case FCID("SCMB"): case FCID("SCOE"): case FCID("SCSS"): case FCID("SCSD"):
    case FCID("SCSN"): case FCID("YUDP"): case FCID("IPCG"): case FCID("CSMR"): case FCID("SCOD"):
    case FCID("SCRD"): case FCID("SCOQ"): case FCID("SCRQ"): case FCID("SCOZ"): case FCID("SCRZ"):
    case FCID("SCOL"): case FCID("SCRL"): case FCID("SCLO"): case FCID("SCDC"):
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCHD"):
      // "SCHD" is copied to "SCOD", which is subscribed too, so a changed copy comes back as its
      // own mail. "SCHR", "SCHZ" and "SCCL" below work the same way.
      H_DATABASE_bUpdateValueFloat(FCID("SCOD"), pData->dbValue.fVal, P_NORMAL);
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCHR"):
      H_DATABASE_bUpdateValueFloat(FCID("SCOQ"), pData->dbValue.fVal, P_NORMAL);
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCHZ"):
      H_DATABASE_bUpdateValueFloat(FCID("SCOZ"), pData->dbValue.fVal, P_NORMAL);
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCCL"):
      H_DATABASE_bUpdateValueBoolean(FCID("SCOL"), static_cast<BOOLEAN>(u32 & 0xFF), P_NORMAL);
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCOC"):
      log_me("[%d]%s: SCOC %d, U_CHART_GENERIC_pGetLayerID(%d) %s", __LINE__, __func__, static_cast<int>(s32),
             static_cast<int>(s_u32BaseLayerIndex), "-");
      T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndex, s_s32OverlayLayerIndex, FALSE);
      // -1 is not passed on: "SCDC" receives 0 instead, and other values unchanged.
      H_DATABASE_bUpdateValueS32(FCID("SCDC"), s32 == -1 ? 0 : s32, P_NORMAL);
      s_vRedraw(bInRender, true);
      break;
    case FCID("SCRC"):
      log_me("[%d]%s: SCRC %d", __LINE__, __func__, static_cast<int>(s32));
      T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndexR, s_s32OverlayLayerIndexR, TRUE);
      s_vRedraw(bInRender, true);
      break;
    case FCID("SPCO"):
      s_eOverlayStyle = u32;
      // This case and those that call s_vLightRedraw do not write "CSMR".
      s_vRedraw(bInRender, false);
      break;
    case FCID("SPOT"):
      s_bInvalidateChartImages.store(true);
      s_vLightRedraw(bInRender);
      break;
    case FCID("SNCS"):
    case FCID("SNCL"):
      if (bInRender) s_bAbortDetailedRender.store(true);
      // 0 stands for the main pane's scale and 1 for the left one. The image pool is not reset, so
      // images already rendered can be used again at the new scale.
      CHART_SEAM(T_NAV_TWR_vDeclutterWaypointsScan)(id == FCID("SNCS") ? 0 : 1);
      T_CHART_PANE_vInvalidateSaved();
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case FCID("INCN"):
      s_vLightRedraw(bInRender);
      break;
    case FCID("SUDS"):
      // The only redraw case that lets a render in progress run on to its end.
      T_CHART_PANE_vInvalidateSaved();
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case FCID("SPAL"):
      s_bInvalidateChartImages.store(true);
      T_CHART_PANE_vInvalidateSaved();
      // The stop is requested before the palettes are replaced, so that an image begun in the old
      // colours is not completed in the new ones.
      if (bInRender) s_bAbortDetailedRender.store(true);
      T_CHART_vLoadPalettes(u32);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case FCID("SCTS"):
      s_bLargeText = static_cast<BOOLEAN>(u32 & 0xFF);
      // Raising the flag is enough, without a signal: T_CHART_vLoopTail runs after every wake-up
      // of the task and resets the pool.
      s_bInvalidateChartImages.store(true);
      break;
    case FCID("SCYS"):
      s_bLargeSymbol = static_cast<BOOLEAN>(u32 & 0xFF);
      s_bInvalidateChartImages.store(true);
      break;
    case FCID("CS07"):
      s_BiteplannerOverlayOnOff = static_cast<BOOLEAN>(u32 & 0xFF);
      log_me("[%d]%s: received CS07, value %d\n", __LINE__, __func__, static_cast<int>(u32));
      s_bInvalidateChartImages.store(true);
      break;
    case FCID("SDBO"):
      s_eChartDataBoxOption.store(u32);
      break;
    case FCID("CALT"):
      s_u8SoundmeshUserDataAlpha = s_u8Alpha(u32);
      log_me("[%d]%s: Soundmesh Transparency CALT is %d\n", __LINE__, __func__, static_cast<int>(u32));
      break;
    case FCID("CART"):
      s_u8SoundmeshUserDataAlphaR = s_u8Alpha(u32);
      log_me("[%d]%s: Soundmesh Transparency CART is %d\n", __LINE__, __func__, static_cast<int>(u32));
      break;
    case FCID("SAZM"):
      // Switching on starts the one-second timer and asks for a new scale at once; switching off
      // stops the timer.
      if (u32 != 0) {
        s_bUpdateAutoZoomScale.store(true);
        s_vStartAutoZoomTimer();
      } else if (s_autozoomblk != nullptr) {
        L_TIMER_Stop(s_autozoomblk);
      }
      // Cleared in both directions, so that a half-finished count for either pane is not carried
      // into the next time auto zoom is on.
      for (FOURCHARID k : {FCID("KZMC"), FCID("KZLC"), FCID("KTMC"), FCID("KTLC")}) {
        H_DATABASE_bUpdateEverythingS32(k, 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
      }
      H_DATABASE_bUpdateEverythingFloat(FCID("KSMC"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingFloat(FCID("KSLC"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      break;
    case FCID("KZHD"): {
      BOOLEAN bAutoRange = FALSE, bValid = FALSE;
      // "IARO" is written only when it is valid and on, which avoids a needless update on each
      // further nonzero "KZHD".
      if (u32 != 0 && H_DATABASE_bFetchBoolean(FCID("IARO"), &bAutoRange, &bValid, nullptr) && bValid && bAutoRange) {
        H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, P_NORMAL);
      }
      break;
    }
    case FCID("SCOR"):
      T_CHART_ORIENTATION_vOrientationChosen(u32);
      break;
    case FCID("CSL0"):
    case FCID("CSL1"):
      // The slot's type is recorded before the reload. T_CHART_vStart sets both items to -1.
      s_eSlotType[id == FCID("CSL0") ? 0 : 1] = s32;
      log_me("[%d]%s: CSL0 %d, CSL1 %d", __LINE__, __func__, static_cast<int>(s_eSlotType[0].load()),
             static_cast<int>(s_eSlotType[1].load()));
      s_vReloadFromMail(bInRender);
      break;
    case FCID("IBMU"):
      // 1 (question shown) and 2 (update running) hold the background render; 0 and 3 (update
      // done) let it go on. The update itself belongs to the chart material steps.
      s_bUpdatingBaseMap.store(u32 != 0 && u32 != 3);
      // Only the running update is passed on; the other values just change the hold on rendering.
      if (u32 == 2) T_CHART_vHandleChartMaterialItem(id, u32, bInRender);
      break;
    case FCID("CSD0"): case FCID("CSD1"): case FCID("CLMB"): case FCID("CLMO"): case FCID("CLRO"):
      // Card changes and layer choices may reload the charts: never under a render in progress.
      if (bInRender) s_bAbortDetailedRender.store(true);
      if (bInRender) {
        s_bReloadPending.store(true);
        s_u32PendingLanguage.store(static_cast<U32>(nCurrentLanguage()));
      }
      // The handler is told of the render as well, since the reload it may want has to wait for
      // the loop.
      T_CHART_vHandleChartMaterialItem(id, u32, bInRender);
      break;
    default:
      break;
  }
}

// Runs once, on CMD_ID_RUN_SYSTEM. Card states and slot types are settled before the first load,
// and the redraw timer starts last, so no tick asks for a render before charts have been set up.
void s_vRunSystem(void) {
  s_vSubscribe("CSD0");
  s_vSubscribe("CSD1");
  s_vSubscribe("SPOT");
  s_vSubscribe("SPCO");
  U32 u32Style = 0;
  s_eOverlayStyle = H_DATABASE_bFetchU32(FCID("SPCO"), &u32Style, nullptr, nullptr) ? u32Style : 0;
  for (U32 slot = 0; slot < 2; slot++) {
    const CARD_PRESENT e = CHART_SEAM(DD_SD_eReadCardType)(slot);
    // Any of the four card kinds counts as inserted; every other answer leaves the slot marked
    // empty.
    const BOOLEAN bIn = e == MMC_CARD_PRESENT || e == SD_CARD_PRESENT || e == HCSD_CARD_PRESENT || e == CHART_CARD_PRESENT;
    (slot == 0 ? s_bSlotLeftInserted : s_bSlotRightInserted) = bIn;
  }
  U_CHART_GENERIC_u32InitRavickLibrary();
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  {
    // The braces end the lock before the base map offers below, which therefore run without
    // holding the chart data.
    std::unique_lock<std::shared_mutex> lock(s_chartDataLock);
    s_vReloadLocked(static_cast<U32>(nCurrentLanguage()));
  }
  T_CHART_vOfferBaseMapUpdate(1);
  T_CHART_vOfferBaseMapUpdate(2);
  if (s_pRenderTimer == nullptr) s_pRenderTimer = L_TIMER_Allocate();
  // Without this timer nothing would drive the background render, so the unit is reset instead of
  // running with a chart that never redraws.
  if (s_pRenderTimer == nullptr) {
    ERROR_error(__FILE__, __LINE__, "No Timers");
    U_RESET_vReset(FALSE, FALSE);
  }
  L_TIMER_Start(s_pRenderTimer, 0, TICK_MS, SEMA_CHART_REDRAW);
  s_bRunning = true;
}

// Counts the seconds a pane has spent with its zoom item at 1. Ticks 1 to 19 raise the count from
// 0 to 19; the twentieth finds 19, requests a new auto zoom scale and clears both items. Any other
// zoom value leaves the count alone.
void s_vAutoZoomPane(const char (&zoomId)[5], const char (&countId)[5]) {
  S32 nZoom = 0, nCount = 0;
  if (!H_DATABASE_bFetchS32(FCID(zoomId), &nZoom, nullptr, nullptr) || nZoom != 1) return;
  H_DATABASE_bFetchS32(FCID(countId), &nCount, nullptr, nullptr);
  if (nCount < 0) nCount = 0;  // a count written by someone else: restart it
  if (nCount < 19) {
    H_DATABASE_bUpdateEverythingS32(FCID(countId), nCount + 1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  } else {
    s_bUpdateAutoZoomScale.store(true);
    H_DATABASE_bUpdateEverythingS32(FCID(zoomId), 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID(countId), 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
}

}  // namespace

// One flag per thread: it is true only in the thread that is inside its own render, so
// T_CHART_vReloadCharts can tell a call from within that render from one made by another thread.
static thread_local bool t_bInOwnRender = false;
BOOLEAN T_CHART_bInOwnRender(void) { return t_bInOwnRender ? TRUE : FALSE; }
void T_CHART_vSetInOwnRender(BOOLEAN bIn) { t_bInOwnRender = bIn != FALSE; }

// Each shared lock needs its unlock on the same thread, and that thread must not start a reload in
// between.
void T_CHART_vLockChartDataShared(void) { s_chartDataLock.lock_shared(); }
// Does not wait for a reload: FALSE means the lock was not taken and must not be unlocked.
BOOLEAN T_CHART_bTryLockChartDataShared(void) { return s_chartDataLock.try_lock_shared() ? TRUE : FALSE; }
void T_CHART_vUnlockChartDataShared(void) { s_chartDataLock.unlock_shared(); }

// Writes the starting value of the chart settings. At start-up they go in with P_DEFAULT_SETTING;
// after CMD_ID_RESET_POS they go in with P_NORMAL, to replace what the user chose.
void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  const U32 never = DB_NEVER_EXPIRES;
  const bool bDomestic = MODEL_bDomesticModel();
  // Domestic models start from round values in feet, converted to internal units; the others use
  // 5.0 and 2.0, which are internal units already.
  const float fShaded = static_cast<float>(bDomestic ? dConvertToInternal(15.0, D_DEPTH, U_FEET) : 5.0);
  const float fRange = static_cast<float>(bDomestic ? dConvertToInternal(5.0, D_DEPTH, U_FEET) : 2.0);
  H_DATABASE_bUpdateEverythingU32(FCID("SCMB"), 1, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCOE"), FALSE, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCLG"), FALSE, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCSS"), TRUE, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SCDL"), 3, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("SCSD"), fShaded, p, D_DEPTH, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SCOT"), 0, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SCON"), 0, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SCSN"), 1, p, D_UNKNOWN, nullptr, never);
  for (FOURCHARID id : {FCID("SCHD"), FCID("SCOD"), FCID("SCRD"), FCID("SCHZ"), FCID("SCOZ"), FCID("SCRZ"), FCID("SCLO")}) {
    H_DATABASE_bUpdateEverythingFloat(id, 0.0f, p, D_DEPTH, nullptr, never);
  }
  for (FOURCHARID id : {FCID("SCHR"), FCID("SCOQ"), FCID("SCRQ")}) {
    H_DATABASE_bUpdateEverythingFloat(id, fRange, p, D_DEPTH, nullptr, never);
  }
  for (FOURCHARID id : {FCID("SCCL"), FCID("SCOL"), FCID("SCRL")}) {
    H_DATABASE_bUpdateEverythingU32(id, 1, p, D_UNKNOWN, nullptr, never);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SCDC"), 4, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingS32(FCID("SCOC"), 4, p, D_SIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingS32(FCID("SCRC"), 4, p, D_SIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("IPCG"), 0, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("CART"), 0, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("CALT"), 0, p, D_UNKNOWN, nullptr, never);
  // The defaults of these two are the layers in use at the moment, not constants.
  H_DATABASE_bUpdateEverythingU32(FCID("CLMB"), s_u32BaseLayerIndex, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingS32(FCID("CLMO"), s_s32OverlayLayerIndex, p, D_SIGNED32, nullptr, never);
  T_CHART_LAYER_vSetupDatabaseItems(bForceFactoryDefaults);
  H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), 0, p, D_UNKNOWN, nullptr, never);
  // Always written with P_NORMAL, so it returns to FALSE at each start and not only on a forced
  // reset.
  H_DATABASE_bUpdateEverythingBoolean(FCID("CLMR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, never);
}

// Prepares everything that needs no chart: mailbox, defaults, image pool, subscriptions, palettes
// and the auto zoom timer. Loading waits for the run-system command.
void T_CHART_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_CHART_vMain", static_cast<long>(syscall(SYS_gettid)));
  // TRUE is taken to mean that the item existed already, so another task would be receiving this
  // task's mail; the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TCRT"), M_CHART, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Chart Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Done before the subscriptions below, so these writes do not come back to this task as changes
  // to handle.
  T_CHART_vSetDefaultSettings(FALSE);
  T_CHART_vInitImagePool();
  for (const char* id : {"KZHD", "SAZM", "SCOR", "SLNG", "SCDL", "SCLG", "SCMB", "SCOE", "SCSS", "SCSD", "YUDP", "SNCS",
                         "SNCL", "INCN", "SUDS", "SCSN", "SCDC", "SCOC", "SCRC", "SCCL", "SCOL", "SCRL", "SCHD", "SCOD",
                         "SCRD", "SCHR", "SCOQ", "SCRQ", "SCHZ", "SCOZ", "SCRZ", "SCLO", "CALT", "CART", "CLMB", "CLMO",
                         "CLRO"}) {
    // s_vSubscribe wants an array and the list holds pointers, so the code is put together here
    // with the first character in the lowest byte: "SNCS" becomes 0x53434E53. This must agree with
    // FCID, or the registration would be for another item.
    const FOURCHARID fcid = static_cast<FOURCHARID>(static_cast<U8>(id[0])) | static_cast<FOURCHARID>(static_cast<U8>(id[1])) << 8 |
                            static_cast<FOURCHARID>(static_cast<U8>(id[2])) << 16 |
                            static_cast<FOURCHARID>(static_cast<U8>(id[3])) << 24;
    H_DATABASE_bRegisterForDataWithConditions(fcid, M_CHART, TRUE, FALSE, FALSE);
  }
  // Also mailed when it becomes invalid and when it is written without a change.
  s_vSubscribe("IPCG", TRUE, TRUE, TRUE);
  T_CHART_LAYER_vRegisterForDatabaseItems(M_CHART);
  s_bCorvale = U_MOVINAND_eGetMovinandState(0) == static_cast<MOVINAND_STATE>(5) ? TRUE : FALSE;
  s_vSubscribe("SPAL");
  // The map colours exist only in the chart palettes: without "SPAL" the day palettes are loaded.
  U32 u32Palette = 1;
  // The value is set to 1 again on failure, so it does not matter what the fetch left in the
  // variable.
  if (!H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr)) u32Palette = 1;
  T_CHART_vLoadPalettes(u32Palette);
  s_vSubscribe("SCSL", TRUE, FALSE, TRUE);
  s_vSubscribe("IBMU", TRUE, FALSE, TRUE);
  U32 u32Source = 0;
  s_Mapwright.store(H_DATABASE_bFetchU32(FCID("SCSL"), &u32Source, nullptr, nullptr) ? u32Source : 0);
  if (s_autozoomblk == nullptr) s_autozoomblk = L_TIMER_Allocate();
  BOOLEAN bAutoZoom = FALSE;
  // A setting kept from before brings no change message, so its timer is started from the stored
  // value.
  if (H_DATABASE_bFetchBoolean(FCID("SAZM"), &bAutoZoom, nullptr, nullptr) && bAutoZoom) s_vStartAutoZoomTimer();
  U32 u32Boxes = 0;
  if (H_DATABASE_bFetchU32(FCID("SDBO"), &u32Boxes, nullptr, nullptr)) s_eChartDataBoxOption.store(u32Boxes);
  s_vSubscribe("SDBO");
  s_vSubscribe("CSMR");
  s_vSubscribe("CS07");
  // Both items are reset before they are subscribed; the other way round, each write could be
  // mailed back and cause a reload.
  H_DATABASE_bUpdateEverythingS32(FCID("CSL0"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("CSL1"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  s_vSubscribe("CSL0");
  s_vSubscribe("CSL1");
  // The stored values are read directly because only later changes are mailed. When an item is
  // missing the flags keep their initial FALSE.
  H_DATABASE_bFetchBoolean(FCID("SCTS"), &s_bLargeText, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("SCYS"), &s_bLargeSymbol, nullptr, nullptr);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCTS"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCYS"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_vSubscribe("SCTS");
  s_vSubscribe("SCYS");
}

// Empties the mailbox, called from the task loop with FALSE and with TRUE when a detailed render
// is in progress. Each message is released after its case, so nothing may keep a pointer into it.
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress) {
  while (void* pMessage = L_MBOX_Receive(M_CHART)) {
    const auto* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
    switch (pGeneric->Cmd) {
      case CMD_ID_SHUTDOWN:
        if (bDetailedRenderInProgress) s_bAbortDetailedRender.store(true);
        break;
      case CMD_ID_NEW_DATA:
        s_vHandleItem(static_cast<const MESSAGE_NEW_DATA*>(pMessage), bDetailedRenderInProgress);
        break;
      case CMD_ID_RESET_POS:
        T_CHART_vSetDefaultSettings(TRUE);
        break;
      case CMD_ID_RUN_SYSTEM:
        // Not acted on inside a render or a second time, as s_vRunSystem loads the charts and
        // starts the timer.
        if (!bDetailedRenderInProgress && !s_bRunning) s_vRunSystem();
        break;
      default:
        break;
    }
    H_MEMORY_vDumpMail(pMessage);
  }
}

// Handles one wake-up of the task: mail, redraw tick, auto zoom tick or the end of a declutter.
// Work that needs the render finished is left to T_CHART_vLoopTail.
void T_CHART_vHandleSema(SEMA sema) {
  if (sema == SEMA_MBOX_CHART) {
    T_CHART_vHandleMail(FALSE);
  } else if (sema == SEMA_CHART_REDRAW) {
    if (!s_bRunning || s_bUpdatingBaseMap.load()) return;
    if (T_CHART_bCrossSpeedRange()) s_bUpdateAutoZoomScale.store(true);
    S32 nScale = 0;
    // While a popup chart is shown it takes the whole tick, and the main and left panes are not
    // rendered. Without an "INCN" value the tick goes on to them.
    if (s_bHasChartInPopupWindow.load() && H_DATABASE_bFetchS32(FCID("INCN"), &nScale, nullptr, nullptr)) {
      T_CHART_bBackgroundRender(static_cast<U32>(nScale), CHART_TYPE_POPUP);
      return;
    }
    if (H_DATABASE_bFetchS32(FCID("SNCS"), &nScale, nullptr, nullptr)) {
      T_CHART_bBackgroundRender(static_cast<U32>(nScale), CHART_TYPE_MAIN);
    }
    // The main pane's render may have ended because a reload was requested; the left pane would
    // then be drawn from charts about to be closed.
    if (s_bReloadPending.load()) return;  // the loop reloads before the next render
    if (H_DATABASE_bFetchS32(FCID("SNCL"), &nScale, nullptr, nullptr)) {
      T_CHART_bBackgroundRender(static_cast<U32>(nScale), CHART_TYPE_LEFT);
    }
  } else if (sema == SEMA_CHART_AUTOZOOM_CHECK) {
    // Both panes are checked on every tick, each with its own zoom item and count.
    s_vAutoZoomPane("KZMC", "KTMC");
    s_vAutoZoomPane("KZLC", "KTLC");
  } else if (sema == SEMA_CHART_CHART_DECLUTTER) {
    // Ignores an expiry that arrives after a zoom has already ended the declutter.
    if (s_clkChartDeclutter == nullptr || !s_bChartDeclutterEnable.load()) return;
    U32 u32Layers = 0, u32Detail = 0;
    H_DATABASE_bFetchU32(FCID("SLAY"), &u32Layers, nullptr, nullptr);
    // Only detail level 4 has its base layer put back from bit 0 of "SLAY"; the mask is 0, meaning
    // off, if "SLAY" cannot be read.
    if (H_DATABASE_bFetchU32(FCID("SCDL"), &u32Detail, nullptr, nullptr) && u32Detail == 4) {
      T_CHART_LAYER_vProcessLayerChange(FCID("JL00"), static_cast<BOOLEAN>(u32Layers & 1));
    }
    T_CHART_vResetImagePool();
    s_bChartDeclutterEnable.store(false);
  }
}

// The point between two wake-ups where no render of this task is active, so the exclusive lock can
// be taken here. The reload comes before the pool reset, which then also removes images of the old
// charts.
void T_CHART_vLoopTail(void) {
  // exchange reads and clears in one step: a request raised during the reload stays set for the
  // next pass instead of being lost.
  if (s_bReloadPending.exchange(false)) {
    // The stop was meant for the render that has just ended; left set, it would also stop the next
    // one.
    s_bAbortDetailedRender.store(false);
    std::unique_lock<std::shared_mutex> lock(s_chartDataLock);
    s_vReloadLocked(s_u32PendingLanguage.load());
  }
  if (s_bInvalidateChartImages.exchange(false)) T_CHART_vResetImagePool();
}

void T_CHART_vMain(void) {
  T_CHART_vStart();
  // The list of semaphores ends with the 0 entry, which must stay last.
  const SEMA waitList[] = {SEMA_MBOX_CHART, SEMA_CHART_REDRAW, SEMA_CHART_AUTOZOOM_CHECK, SEMA_CHART_CHART_DECLUTTER,
                           static_cast<SEMA>(0)};
  for (;;) {
    T_CHART_vHandleSema(L_SEMA_WaitMultiple(waitList));
    T_CHART_vLoopTail();
  }
}

// Reloads at once when called from another thread, waiting for the chart data to be released, and
// only notes the request when called from inside the chart task's own render. In that second case
// the charts are still the old ones on return.
void T_CHART_vReloadCharts(U32 nLanguage) {
  if (T_CHART_bInOwnRender()) {
    // Inside the chart task's own render: after it returned.
    s_u32PendingLanguage.store(nLanguage);
    s_bReloadPending.store(true);
    s_bAbortDetailedRender.store(true);
    return;
  }
  // Another thread: the render stops at its next checkpoint and releases the chart data.
  if (s_bDetailedRenderingInProgress.load()) s_bAbortDetailedRender.store(true);
  std::unique_lock<std::shared_mutex> lock(s_chartDataLock);
  s_vReloadLocked(nLanguage);
}

// Only marks the work and does not wake the task: the pool is reset at the end of its next pass.
void T_CHART_vReRenderAll(void) {
  T_CHART_PANE_vInvalidateSaved();
  s_bInvalidateChartImages.store(true);
}

// Starts a ten-second declutter. A further call while it runs does not extend it and gives just
// the key click. The first start creates the timer and later ones reuse it.
void T_CHART_vChartDeclutter(void) {
  if (!s_bChartDeclutterEnable.load()) {
    s_bChartDeclutterEnable.store(true);
    if (s_clkChartDeclutter == nullptr) {
      s_clkChartDeclutter = L_TIMER_Start(nullptr, DECLUTTER_MS, 0, SEMA_CHART_CHART_DECLUTTER);
    } else {
      L_TIMER_Start(s_clkChartDeclutter, DECLUTTER_MS, 0, SEMA_CHART_CHART_DECLUTTER);
    }
    s_bInvalidateChartImages.store(true);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// A zoom ends the declutter early. The flag is cleared too, so an expiry already signalled is
// ignored by T_CHART_vHandleSema.
void T_CHART_vChartDeclutterHandleZoom(void) {
  if (s_bChartDeclutterEnable.load()) {
    if (s_clkChartDeclutter != nullptr) L_TIMER_Stop(s_clkChartDeclutter);
    s_bChartDeclutterEnable.store(false);
  }
  log_me("[%d]%s: done\n", __LINE__, __func__);
}

BOOLEAN T_CHART_bChartsAreLoaded(void) { return s_bChartsAvailable.load() ? TRUE : FALSE; }

// With a valid, nonzero "IPFI" and a valid position, the answer is TRUE only if a valid heading is
// lacking. With "IPFI" valid but 0, or the position invalid, it is TRUE. Without a valid "IPFI" it
// is FALSE: nothing is known, so no loss is reported.
BOOLEAN T_CHART_bGPSNoFix(void) {
  U32 u32Fix = 0;
  S32 nLat = 0, nLon = 0;
  float fHeading = 0;
  BOOLEAN bFix = FALSE, bLat = FALSE, bLon = FALSE, bHdg = FALSE;
  const bool bHaveFix = H_DATABASE_bFetchU32(FCID("IPFI"), &u32Fix, &bFix, nullptr);
  H_DATABASE_bFetchS32(FCID("ILAT"), &nLat, &bLat, nullptr);
  H_DATABASE_bFetchS32(FCID("ILON"), &nLon, &bLon, nullptr);
  const bool bHaveHeading = H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, &bHdg, nullptr);
  if (bHaveFix && bFix && u32Fix != 0 && bLat && bLon) return bHaveHeading && bHdg ? FALSE : TRUE;
  return bHaveFix && bFix ? TRUE : FALSE;
}

// Resource contexts are not looked up by slot number: the loaded slots are searched for one
// carrying this chart id. The output is cleared first, so it is null whenever the result is FALSE,
// provided the pointer itself was given.
BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** pResourceContext, SINT nChartId) {
  if (pResourceContext == nullptr) return FALSE;
  *pResourceContext = nullptr;
  if (nChartId == -1) return FALSE;
  const S32 n = std::min<S32>(s_nNumCharts.load(), CHART_MAX_CHARTS);
  for (S32 i = 0; i < n; i++) {
    if (s_pResourceContext[i] != nullptr && s_pResourceContext[i]->iChartDeviceId == nChartId) {
      *pResourceContext = s_pResourceContext[i];
      return TRUE;
    }
  }
  return FALSE;
}

// Here the chart id is the slot number itself, so it is checked against the table size. The result
// is FALSE for an id out of range and for an empty slot.
BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** pMapDirectory, int nChartId) {
  if (pMapDirectory == nullptr) return FALSE;
  *pMapDirectory = nChartId >= 0 && nChartId < CHART_MAX_CHARTS ? s_MapDirectory[nChartId] : nullptr;
  return *pMapDirectory != nullptr ? TRUE : FALSE;
}

// Chooses the chart of the given type for a point at the scale of the pane on view, and fills
// pMapContext with it. The context is initialised even when the result is FALSE, so the result
// must be checked before it is used.
BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, const POINT* pptCenterMM,
                                      MAPCONTEXT2* pMapContext, RESOURCECONTEXT2** ppResourceContext) {
  T_CHART_vInitializeMapContext(pMapContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  const LAYER_ID eView = CHART_SEAM(U_VIEW_eCurrentView)();
  // The left pane of the split chart view has its own scale item; every other view uses the main
  // one.
  const FOURCHARID fcid =
      CHART_SEAM(T_NAV_bIsMyChartPlusChartLeftView)(eView, CHART_SEAM(U_VIEW_eCurrentSplit)()) ? FCID("SNCL") : FCID("SNCS");
  S32 nScale = 0;
  // A missing scale or one below 8 is refused before the chart data is locked.
  if (!H_DATABASE_bFetchS32(fcid, &nScale, nullptr, nullptr) || nScale < 8) return FALSE;
  BOOLEAN bOldEyes = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SCOE"), &bOldEyes, nullptr, nullptr);
  // Held across the choice and the search of the resource contexts, so a reload cannot change the
  // tables between them. Both ways out below release it.
  T_CHART_vLockChartDataShared();
  const ERRORCODE e = T_CHART_eChooseView(eChartFileType, nScale, pptCenterMM, pMapContext, nullptr,
                                          U_CHART_GENERIC_bIsChartVendor() ? 6 : 24, nullptr, nullptr, bOldEyes);
  // Only this code counts as a chart found; anything else ends the call.
  if (e != 0x80000000u) {
    T_CHART_vUnlockChartDataShared();
    return FALSE;
  }
  // A chart without a resource context still gives TRUE, with the output set to null, so callers
  // have to test it.
  if (ppResourceContext != nullptr) {
    *ppResourceContext = nullptr;
    for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
      if (s_pResourceContext[i] != nullptr &&
          s_pResourceContext[i]->iChartDeviceId == pMapContext->sMapHeader.iChartDeviceId) {
        *ppResourceContext = s_pResourceContext[i];
        break;
      }
    }
  }
  T_CHART_vUnlockChartDataShared();
  return TRUE;
}

// Brings the task's state back to that of a fresh start, so that tests do not depend on each
// other. It takes no lock: no render or reload may be running in another thread.
void T_CHART_vResetForTest(void) {
  // Each timer is stopped before it is released, and the pointer is cleared so that the next start
  // allocates a new one.
  for (TIMER_INFO** pp : {&s_pRenderTimer, &s_autozoomblk, &s_clkChartDeclutter}) {
    if (*pp != nullptr) {
      L_TIMER_Stop(*pp);
      L_TIMER_Release(*pp);
      *pp = nullptr;
    }
  }
  s_bRunning = false;
  s_bReloadPending.store(false);
  s_bChartDeclutterEnable.store(false);
  s_nNumCharts.store(0);
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
    s_MapDirectory[i] = nullptr;
    s_nBestChartScale[i] = nullptr;
    s_pResourceContext[i] = nullptr;
    g_pBluePagesTable[i] = g_pBluePagesTable2[i] = nullptr;
    s_eMapwrightFileType[i] = CHART_SELECT_AUTO;
    s_bChartDeviceIsRemovable[i] = FALSE;
  }
  s_bChartsAvailable.store(false);
  s_bInvalidateChartImages.store(false);
  s_bAbortDetailedRender.store(false);
  s_bDetailedRenderingInProgress.store(false);
  s_bUpdateAutoZoomScale.store(false);
  s_bHasChartInPopupWindow.store(false);
  s_bUpdatingBaseMap.store(false);
  s_Mapwright.store(CHART_SELECT_AUTO);
  s_eSlotType[0] = s_eSlotType[1] = -1;
  s_u32BaseLayerIndex = s_u32BaseLayerIndexR = 0;
  s_s32OverlayLayerIndex = s_s32OverlayLayerIndexR = -1;
  s_pBaseCacheID = s_pOverlayCacheID = s_pBaseCacheIDR = s_pOverlayCacheIDR = nullptr;
  s_u32SatelliteMapOption = s_u32SatelliteMapOptionR = 0;
  s_u8SoundmeshUserDataAlpha = s_u8SoundmeshUserDataAlphaR = 255;
  s_eChartDataBoxOption.store(0);
  s_ChartInPopupWindowCenterMM = POINT{0, 0};
  s_bSlotLeftInserted = s_bSlotRightInserted = FALSE;
  T_CHART_vRestoreImageBuffer();
  T_CHART_RENDER_vResetForTest();
  T_CHART_ORIENTATION_vResetForTest();
  T_CHART_PANE_vResetForTest();
}

// The task state the detailed render and the image placement read.
U32 T_CHART_eOverlayStyle(void) { return s_eOverlayStyle; }
BOOLEAN T_CHART_bChartDeclutterEnabled(void) { return s_bChartDeclutterEnable.load() ? TRUE : FALSE; }
BOOLEAN T_CHART_bFishingOverlayOn(void) { return s_BiteplannerOverlayOnOff; }
