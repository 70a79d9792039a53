// What the user-interface framework calls in other areas through one table, so that its tests
// can replace the key layer, the clocks and timers, the view task's layers, the card's files and
// what the framework asks of the sonar history, the navigation task, the trolling motor, the
// chart sources and the radar. The floors above the framework are reached by name (the
// application areas, declared in the framework's own headers) or, for the unit's own tasks,
// through UI_NEIGHBOURS (ui_neighbours.h), which the real table forwards to. Calls between the
// framework's own files never go through it.
#pragma once

#include "base/g_types.h"
#include "base/types.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"
#include "board/devices/h_keyboard.h"
#include "board/devices/model.h"
#include "board/host/hostfs.h"
#include "board/devices/tone_types.h"
#include "board/util/u_shutdown.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/t_view_services.h"
#include "gfx/view/u_view.h"
#include "ui/alarm/t_alarm.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/info/t_info_cursor.h"
#include "ui/info/t_info_layers.h"
#include "ui/info/t_info_services.h"
#include "ui/keys/t_keyboard_pos.h"

struct UI_SEAMS {
  // The service layer.
  decltype(&::L_TIMER_Allocate) L_TIMER_Allocate;
  decltype(&::L_TIMER_Start) L_TIMER_Start;
  decltype(&::L_TIMER_Stop) L_TIMER_Stop;
  decltype(&::L_TIMER_Release) L_TIMER_Release;
  ERC (*L_SEMA_Signal)(SEMA sema);
  decltype(&::L_SEMA_WaitTicks) L_SEMA_WaitTicks;
  decltype(&::L_MBOX_Send) L_MBOX_Send;
  U32 (*H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(void);
  decltype(&::L_UTILS_vSetSysDate) L_UTILS_vSetSysDate;
  void (*L_CLOCK_Sleep)(U32 u32Ticks);
  // The keyboard task: the key layer, the orderly shutdown, the power-down and the reset.
  decltype(&::H_KEYBOARD_vInit) H_KEYBOARD_vInit;
  decltype(&::H_KEYBOARD_bProcessKeys) H_KEYBOARD_bProcessKeys;
  decltype(&::H_KEYBOARD_bFetchKeyEvent) H_KEYBOARD_bFetchKeyEvent;
  decltype(&::H_KEYBOARD_vSetupKey) H_KEYBOARD_vSetupKey;
  decltype(&::H_KEYBOARD_bIsPowerPressed) H_KEYBOARD_bIsPowerPressed;
  decltype(&::H_KEYBOARD_bIsDown) H_KEYBOARD_bIsDown;
  decltype(&::H_KEYBOARD_u32EdgeMs) H_KEYBOARD_u32EdgeMs;
  decltype(&::H_KEYBOARD_vSetEdgeWake) H_KEYBOARD_vSetEdgeWake;
  decltype(&::U_SHUTDOWN_vShutdown) U_SHUTDOWN_vShutdown;
  void (*H_SHUTDOWN_vShutdown)(void);
  void (*U_RESET_vReset)(BOOLEAN bUpload, BOOLEAN bBootROM);
  // The view task's layers and panes.
  decltype(&::U_VIEW_bRegisterLayer) U_VIEW_bRegisterLayer;
  decltype(&::U_VIEW_bUnRegisterLayer) U_VIEW_bUnRegisterLayer;
  decltype(&::U_VIEW_eCurrentSplit) U_VIEW_eCurrentSplit;
  // The demonstration player: the views by name, the model, the chart's demonstration mode, the
  // card's script and photos, the photo's release; the start-up splash and the snapshot request
  // (the unit's own tasks, through UI_neighbours()).
  decltype(&::T_VIEW_GetSelectableView) T_VIEW_GetSelectableView;
  decltype(&::MODEL_bIceModel) MODEL_bIceModel;
  decltype(&::U_CHART_GENERIC_vSetPOSMode) U_CHART_GENERIC_vSetPOSMode;
  decltype(&::HOSTFS_access) HOSTFS_access;
  decltype(&::HOSTFS_fopen) HOSTFS_fopen;
  decltype(&::G_BUFFERS_vFreeFullScreenBitmap) G_BUFFERS_vFreeFullScreenBitmap;
  void (*T_STARTUP_vRegisterSplashScreen)(void);
  void (*T_STARTUP_vUnRegisterSplashScreen)(void);
  BOOLEAN (*T_VIEW_bRequestSnapshotImage)(BITMAP** pBitmap, const char* sName, SEMA sema);
  // The alarm task: the tone lengths, the speed alarm's keys; the display's standby and the
  // Ethernet address (the unit's own tasks, through UI_neighbours()).
  decltype(&::T_TONE_u32CalculateToneLength) T_TONE_u32CalculateToneLength;
  decltype(&::S_SPEEDALARM_bHandleKeys) S_SPEEDALARM_bHandleKeys;
  void (*T_DISPLAY_vStandbyMode)(BOOLEAN bOn);
  BOOLEAN (*T_ETHERNET_bIsAddressReady)(void);
  // The message boxes: the base map's version (through UI_neighbours()) and update progress.
  U32 (*U_CHART_GENERIC_u32GetRavickDataVersionNumber)(const char* pcPath);
  decltype(&::U_CHART_GENERIC_u32GetUpdateMapdataPercent) U_CHART_GENERIC_u32GetUpdateMapdataPercent;
  // The cursor bars: the sonar history, the navigation overlays and the radar.
  decltype(&::T_N_HISTORY_bIsMyCursorView) T_N_HISTORY_bIsMyCursorView;
  decltype(&::T_N_HISTORY_bDrawSiZoomWindow) T_N_HISTORY_bDrawSiZoomWindow;
  decltype(&::T_N_HISTORY_bDrawDiZoomWindow) T_N_HISTORY_bDrawDiZoomWindow;
  BOOLEAN (*T_N_HISTORY_bInSideImageView)(void);
  decltype(&::T_N_HISTORY_bInDownImageView) T_N_HISTORY_bInDownImageView;
  decltype(&::T_N_HISTORY_bMSSCursorOffset) T_N_HISTORY_bMSSCursorOffset;
  decltype(&::T_N_HISTORY_bCursoredWaypointInMSS) T_N_HISTORY_bCursoredWaypointInMSS;
  decltype(&::T_NAV_bIsMyChartCursorView) T_NAV_bIsMyChartCursorView;
  BOOLEAN (*T_NAV_bIsMyBirdsEyeCursorView)(S32 s32View, S32 s32Pane);
  decltype(&::T_RADAR_bIsMyRadarInfoView) T_RADAR_bIsMyRadarInfoView;
  // The readout layers: the navigation task, the data manager, the trolling motor, the chart
  // sources and the radar.
  decltype(&::T_NAV_bIsMOBInProgress) T_NAV_bIsMOBInProgress;
  decltype(&::T_NAV_GROUP_bIsWPMWindowUp) T_NAV_GROUP_bIsWPMWindowUp;
  decltype(&::T_VECTRO_bIsKeepfixActive) T_VECTRO_bIsKeepfixActive;
  decltype(&::U_CHART_GENERIC_eGetChartSourceMode) U_CHART_GENERIC_eGetChartSourceMode;
  decltype(&::T_RADAR_vSetReadoutBoxDrawing) T_RADAR_vSetReadoutBoxDrawing;
  decltype(&::T_RADAR_vDrawReadoutInfoBox) T_RADAR_vDrawReadoutInfoBox;
  decltype(&::T_RADAR_s32CalculateSplitPosition) T_RADAR_s32CalculateSplitPosition;
  decltype(&::T_RADAR_bIsMyRadarSplitView) T_RADAR_bIsMyRadarSplitView;
  decltype(&::T_RADAR_bGainBoxActive) T_RADAR_bGainBoxActive;
  decltype(&::T_RADAR_bEblVrm1BoxActive) T_RADAR_bEblVrm1BoxActive;
  decltype(&::T_RADAR_vComputeLeftReadoutBoxWidth) T_RADAR_vComputeLeftReadoutBoxWidth;
  decltype(&::T_VECTRO_u16GetKeepfixIndex) T_VECTRO_u16GetKeepfixIndex;
  decltype(&::T_NAV_bIsFTCCircleMode) T_NAV_bIsFTCCircleMode;
  BOOLEAN (*T_VECTRO_bIsNavigationPaused)(void);
  void (*T_VECTRO_vGetActiveStr)(char* pBuffer);
  decltype(&::U_NAV_VECTRO_bIsVectroNavigationEnabled) U_NAV_VECTRO_bIsVectroNavigationEnabled;
};
// The real neighbours, every member set (the unit's own tasks through UI_neighbours()).
extern const UI_SEAMS UI_REAL_SEAMS;
// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void UI_vSetSeams(const UI_SEAMS* pSeams);
// The table in force, or nullptr.
const UI_SEAMS* UI_pSeams(void);
// The one calling form: UI_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE).
#define UI_SEAM(name) \
  ((UI_pSeams() != nullptr && UI_pSeams()->name != nullptr) ? UI_pSeams()->name : UI_REAL_SEAMS.name)
