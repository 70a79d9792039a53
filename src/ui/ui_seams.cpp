// The user-interface framework's table of outward calls.
#include "ui/ui_seams.h"

#include <atomic>

#include "ui/ui_neighbours.h"

#include "core/service/h_tick.h"

namespace {
// Redirects the framework's outward calls through one replaceable pointer, backed by a constant
// table of default targets. A call written with UI_SEAM reads the pointer and takes the member
// from the installed table if both are non-null; otherwise it uses the same member of
// UI_REAL_SEAMS. The pointer starts null, so the defaults are in force until UI_vSetSeams installs
// something. Six of the default entries are the small forwarders below, and the others are bound
// straight to the functions they name.
std::atomic<const UI_SEAMS*> s_pSeams{nullptr};

// The unit's own tasks, a floor above: reached through the table the unit fills.
void s_vStandbyMode(BOOLEAN bOn) { UI_neighbours().T_DISPLAY_vStandbyMode(bOn); }
// UI_neighbours() is evaluated at each call, not when UI_REAL_SEAMS is built, so the constant
// table can hold a fixed address whenever the unit fills its own table.
BOOLEAN s_bAddressReady(void) { return UI_neighbours().T_ETHERNET_bIsAddressReady(); }
void s_vRegisterSplash(void) { UI_neighbours().T_STARTUP_vRegisterSplashScreen(); }
void s_vUnRegisterSplash(void) { UI_neighbours().T_STARTUP_vUnRegisterSplashScreen(); }
BOOLEAN s_bRequestSnapshot(BITMAP** pBitmap, const char* sName, SEMA sema) {
  return UI_neighbours().T_VIEW_bRequestSnapshotImage(pBitmap, sName, sema);
}
// The prefix does not tell the route: the other U_CHART_GENERIC entries of the table are bound
// directly, and only this one goes through UI_neighbours().
U32 s_u32BaseMapVersion(const char* pcPath) {
  return UI_neighbours().U_CHART_GENERIC_u32GetRavickDataVersionNumber(pcPath);
}
}  // namespace

// Designated initialisers must follow the member order of UI_SEAMS, so a new member goes in the
// same place in both. A member left out here would be null, and UI_SEAM has nothing to fall back
// on after this table: the call would go through a null pointer.
const UI_SEAMS UI_REAL_SEAMS = {
    .L_TIMER_Allocate = L_TIMER_Allocate,
    .L_TIMER_Start = L_TIMER_Start,
    .L_TIMER_Stop = L_TIMER_Stop,
    .L_TIMER_Release = L_TIMER_Release,
    .L_SEMA_Signal = L_SEMA_Signal,
    .L_SEMA_WaitTicks = L_SEMA_WaitTicks,
    .L_MBOX_Send = L_MBOX_Send,
    .H_TICK_u32ReadFreeRunningTimerInMilliSeconds = H_TICK_u32ReadFreeRunningTimerInMilliSeconds,
    .L_UTILS_vSetSysDate = L_UTILS_vSetSysDate,
    .L_CLOCK_Sleep = L_CLOCK_Sleep,
    .H_KEYBOARD_vInit = H_KEYBOARD_vInit,
    .H_KEYBOARD_bProcessKeys = H_KEYBOARD_bProcessKeys,
    .H_KEYBOARD_bFetchKeyEvent = H_KEYBOARD_bFetchKeyEvent,
    .H_KEYBOARD_vSetupKey = H_KEYBOARD_vSetupKey,
    .H_KEYBOARD_bIsPowerPressed = H_KEYBOARD_bIsPowerPressed,
    .H_KEYBOARD_bIsDown = H_KEYBOARD_bIsDown,
    .H_KEYBOARD_u32EdgeMs = H_KEYBOARD_u32EdgeMs,
    .H_KEYBOARD_vSetEdgeWake = H_KEYBOARD_vSetEdgeWake,
    .U_SHUTDOWN_vShutdown = U_SHUTDOWN_vShutdown,
    .H_SHUTDOWN_vShutdown = H_SHUTDOWN_vShutdown,
    .U_RESET_vReset = U_RESET_vReset,
    .U_VIEW_bRegisterLayer = U_VIEW_bRegisterLayer,
    .U_VIEW_bUnRegisterLayer = U_VIEW_bUnRegisterLayer,
    .U_VIEW_eCurrentSplit = U_VIEW_eCurrentSplit,
    .T_VIEW_GetSelectableView = T_VIEW_GetSelectableView,
    .MODEL_bIceModel = MODEL_bIceModel,
    .U_CHART_GENERIC_vSetPOSMode = U_CHART_GENERIC_vSetPOSMode,
    .HOSTFS_access = HOSTFS_access,
    .HOSTFS_fopen = HOSTFS_fopen,
    .G_BUFFERS_vFreeFullScreenBitmap = G_BUFFERS_vFreeFullScreenBitmap,
    .T_STARTUP_vRegisterSplashScreen = s_vRegisterSplash,
    .T_STARTUP_vUnRegisterSplashScreen = s_vUnRegisterSplash,
    .T_VIEW_bRequestSnapshotImage = s_bRequestSnapshot,
    .T_TONE_u32CalculateToneLength = T_TONE_u32CalculateToneLength,
    .S_SPEEDALARM_bHandleKeys = S_SPEEDALARM_bHandleKeys,
    .T_DISPLAY_vStandbyMode = s_vStandbyMode,
    .T_ETHERNET_bIsAddressReady = s_bAddressReady,
    .U_CHART_GENERIC_u32GetRavickDataVersionNumber = s_u32BaseMapVersion,
    .U_CHART_GENERIC_u32GetUpdateMapdataPercent = U_CHART_GENERIC_u32GetUpdateMapdataPercent,
    .T_N_HISTORY_bIsMyCursorView = T_N_HISTORY_bIsMyCursorView,
    .T_N_HISTORY_bDrawSiZoomWindow = T_N_HISTORY_bDrawSiZoomWindow,
    .T_N_HISTORY_bDrawDiZoomWindow = T_N_HISTORY_bDrawDiZoomWindow,
    .T_N_HISTORY_bInSideImageView = T_N_HISTORY_bInSideImageView,
    .T_N_HISTORY_bInDownImageView = T_N_HISTORY_bInDownImageView,
    .T_N_HISTORY_bMSSCursorOffset = T_N_HISTORY_bMSSCursorOffset,
    .T_N_HISTORY_bCursoredWaypointInMSS = T_N_HISTORY_bCursoredWaypointInMSS,
    .T_NAV_bIsMyChartCursorView = T_NAV_bIsMyChartCursorView,
    .T_NAV_bIsMyBirdsEyeCursorView = T_NAV_bIsMyBirdsEyeCursorView,
    .T_RADAR_bIsMyRadarInfoView = T_RADAR_bIsMyRadarInfoView,
    .T_NAV_bIsMOBInProgress = T_NAV_bIsMOBInProgress,
    .T_NAV_GROUP_bIsWPMWindowUp = T_NAV_GROUP_bIsWPMWindowUp,
    .T_VECTRO_bIsKeepfixActive = T_VECTRO_bIsKeepfixActive,
    .U_CHART_GENERIC_eGetChartSourceMode = U_CHART_GENERIC_eGetChartSourceMode,
    .T_RADAR_vSetReadoutBoxDrawing = T_RADAR_vSetReadoutBoxDrawing,
    .T_RADAR_vDrawReadoutInfoBox = T_RADAR_vDrawReadoutInfoBox,
    .T_RADAR_s32CalculateSplitPosition = T_RADAR_s32CalculateSplitPosition,
    .T_RADAR_bIsMyRadarSplitView = T_RADAR_bIsMyRadarSplitView,
    .T_RADAR_bGainBoxActive = T_RADAR_bGainBoxActive,
    .T_RADAR_bEblVrm1BoxActive = T_RADAR_bEblVrm1BoxActive,
    .T_RADAR_vComputeLeftReadoutBoxWidth = T_RADAR_vComputeLeftReadoutBoxWidth,
    .T_VECTRO_u16GetKeepfixIndex = T_VECTRO_u16GetKeepfixIndex,
    .T_NAV_bIsFTCCircleMode = T_NAV_bIsFTCCircleMode,
    .T_VECTRO_bIsNavigationPaused = T_VECTRO_bIsNavigationPaused,
    .T_VECTRO_vGetActiveStr = T_VECTRO_vGetActiveStr,
    .U_NAV_VECTRO_bIsVectroNavigationEnabled = U_NAV_VECTRO_bIsVectroNavigationEnabled,
};

// Keeps the pointer, not a copy, so the table must stay alive while it is installed. The release
// store pairs with the acquire load below: a thread that sees the new pointer also sees the
// members filled in before this call. A table with only L_CLOCK_Sleep set redirects the sleeps and
// leaves the rest real.
void UI_vSetSeams(const UI_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

// UI_SEAM loads the pointer afresh at each use, so callers need not refresh anything after a
// change of table.
const UI_SEAMS* UI_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
