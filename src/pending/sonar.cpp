// Task entries of the sonar area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "gfx/t_view_services.h"
#include "pending/pending.h"

void T_3D_HISTORY_vMain(void) { PENDING_vTaskNotInThisBuild("T_3D_HISTORY_vMain"); }
void T_3D_PROCESS_vMain(void) { PENDING_vTaskNotInThisBuild("T_3D_PROCESS_vMain"); }
void T_3D_HISTORY_RENDER_vMain(void) { PENDING_vTaskNotInThisBuild("T_3D_HISTORY_RENDER_vMain"); }
void T_READ_RECORD_PINGDATA_vMain(void) { PENDING_vTaskNotInThisBuild("T_READ_RECORD_PINGDATA_vMain"); }
void T_MSSCONTROL_vMain(void) { PENDING_vTaskNotInThisBuild("T_MSSCONTROL_vMain"); }
void T_MSSBCAST_vMain(void) { PENDING_vTaskNotInThisBuild("T_MSSBCAST_vMain"); }
void T_NET_PING_RECEIVE_vMain(void) {
  PENDING_vTaskEmptiesMailbox("T_NET_PING_RECEIVE_vMain", M_NETPING, SEMA_MBOX_NETPING_RECEIVE);
}

// The sonar history's lower display range: none yet (a command's set depth is then 0 ft).
#include "sonar/s_coproc.h"

// The sonar history: no side-looking imaging view exists.
BOOLEAN T_N_HISTORY_bInSideImageView(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bInSideImageView");
  return FALSE;
}

// Retracting the sweeping transducer does nothing.
void T_N_HISTORY_vRetractAction(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vRetractAction"); }

// Recording playback and the transducer's menus for the review view: no recording opens.
#include "gfx/t_view_review.h"
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN, const char*) {
  PENDING_NOT_IN_THIS_BUILD("T_MMC_bOpenPlaybackFile");
  return FALSE;
}
void S_TRANSDUCER_vUpdateChirpFreqMenu(void) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpFreqMenu"); }

// The sonar history's cursor: no sonar view draws a cursor, no zoom window is open.
#include "ui/t_info_cursor.h"
BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP*, WINDOW_SPECIFICATION*, U32* pu32Zoom, POINT*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bDrawSiZoomWindow");
  if (pu32Zoom != nullptr) *pu32Zoom = 0;
  return FALSE;
}
BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP*, WINDOW_SPECIFICATION*, U32* pu32Zoom, POINT*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bDrawDiZoomWindow");
  if (pu32Zoom != nullptr) *pu32Zoom = 0;
  return FALSE;
}
BOOLEAN T_N_HISTORY_bInDownImageView(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bInDownImageView");
  return FALSE;
}
BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bMSSCursorOffset");
  return FALSE;
}
BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bCursoredWaypointInMSS");
  return FALSE;
}
void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32) {
  PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu");
}
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32) {
  PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu");
}

// What networking asks of the ping task and the transducer table: no local sonar to switch to,
// no stream clients, no transducer sources or beams.
#include "net/t_net_services.h"
void T_N_PING_vSetClientLost(U32) { PENDING_NOT_IN_THIS_BUILD("T_N_PING_vSetClientLost"); }
BOOLEAN T_N_PING_bActiveClients(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bActiveClients");
  return FALSE;
}
void T_N_PING_vReset2DAdvClients(void) { PENDING_NOT_IN_THIS_BUILD("T_N_PING_vReset2DAdvClients"); }
// The sonar history's tone flag: no history draws yet.
#include "instruments/t_tone.h"

void T_N_HISTORY_vUpdateToneState(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vUpdateToneState"); }

// What the ping task needs of neighbours not in this build: no sweep view, no mirrored
// settings, no imaging cycles, no playback clean-up.
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_director.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_ping_source.h"
BOOLEAN T_N_HISTORY_bIsSweepingView(LAYER_ID) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bIsSweepingView");
  return FALSE;
}
BOOLEAN T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited");
  return FALSE;
}
BOOLEAN T_N_PING_bControlChangeSend(FOURCHARID, U32, U32, void*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bControlChangeSend");
  return TRUE;
}
void vPerformVexaImagingPing(void) { PENDING_NOT_IN_THIS_BUILD("vPerformVexaImagingPing"); }
void vPerformSideScanPing(void) { PENDING_NOT_IN_THIS_BUILD("vPerformSideScanPing"); }
void T_MMC_vCleanupDatabaseAfterPlayback(void) { PENDING_NOT_IN_THIS_BUILD("T_MMC_vCleanupDatabaseAfterPlayback"); }
void T_NET_PING_RECEIVE_vUpdateSonarSource(U32, U16) {
  PENDING_NOT_IN_THIS_BUILD("T_NET_PING_RECEIVE_vUpdateSonarSource");
}

// The ping task's network service, the mirrored settings, peer loss and the network receive
// task: no handler serves a message, no request is withdrawn, no menu control is reloaded.
#include "sonar/t_n_ping_net.h"
BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX, GMSG_INFO*, void*, void*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bHandleNewDataRequest");
  return FALSE;
}
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX, GMSG_INFO*, void*, void*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bHandleDataRecieve");
  return FALSE;
}
BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX, GMSG_INFO*, void*, void*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bHandleControlChangeRecieve");
  return FALSE;
}
BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX, GMSG_INFO*, void*, void*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bHandleReceivePingDepth");
  return FALSE;
}
BOOLEAN T_N_PING_bHandleTransducerChange(MBOX, GMSG_INFO*, void*, void*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bHandleTransducerChange");
  return FALSE;
}
BOOLEAN T_N_PING_bHandleNiceMessageAboutSomethingInThePast(MBOX, GMSG_INFO*, void*, void*) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bHandleNiceMessageAboutSomethingInThePast");
  return FALSE;
}
BOOLEAN T_N_PING_vUnregisterForNetworkData(U32, U32, U32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_vUnregisterForNetworkData");
  return FALSE;
}
BOOLEAN T_N_PING_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT*, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bHandlePeerDisconnect");
  return FALSE;
}
BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(void*) {
  PENDING_NOT_IN_THIS_BUILD("T_NET_PING_RECEIVE_bHandleServerConnection");
  return FALSE;
}
void T_N_PING_vUpdateLocalDatabaseItems(U16) { PENDING_NOT_IN_THIS_BUILD("T_N_PING_vUpdateLocalDatabaseItems"); }
BOOLEAN T_N_PING_bUpdateDatabaseItem(FOURCHARID, U32, NET_SOURCE_TYPE) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bUpdateDatabaseItem");
  return FALSE;
}
BOOLEAN T_N_PING_bUpdateDatabaseDirect(FOURCHARID, U32, U32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bUpdateDatabaseDirect");
  return FALSE;
}

// The sonar history: no displayed range yet (the ping depth stays as searched), no reverse
// scrolling.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bReverseScrollForMode");
  return FALSE;
}

// What the process task needs of the recorder, the playback and the history not in this build:
// no recording opens, no ping is written, no playback preparation, seek or sweep display, the
// scroll direction stays.
#include "core/h_memory.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "sonar/t_n_process.h"
void T_MMC_vSaveRawDataToMMC(PING_DESCRIPTOR*) { PENDING_NOT_IN_THIS_BUILD("T_MMC_vSaveRawDataToMMC"); }
BOOLEAN T_MMC_bOpenSonarMMCFiles(void) {
  PENDING_NOT_IN_THIS_BUILD("T_MMC_bOpenSonarMMCFiles");
  return FALSE;
}
void T_MMC_vCloseSonarMMCFiles(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_MMC_vCloseSonarMMCFiles"); }
void T_MMC_vSeekPingsInPlaybackFile(U32*) { PENDING_NOT_IN_THIS_BUILD("T_MMC_vSeekPingsInPlaybackFile"); }
void T_N_HISTORY_vPrepareForPlayback(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vPrepareForPlayback"); }
void T_N_HISTORY_vProcessPPISonar(S32, BEAM, U32, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vProcessPPISonar");
}
void T_N_HISTORY_vSetReverseScroll(BOOLEAN, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vSetReverseScroll"); }
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN, S32* ps32TimeStamps) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vLookupColumnPingTimeStamps");
  if (ps32TimeStamps != nullptr)
    for (U32 k = 0; k < 5; k++) ps32TimeStamps[k] = 0;
}

// What the history task needs of neighbours not in this build: no window layout beyond the
// rings, no colour tables or blending to change, no transducer to enable, no menus, keys,
// cursor, enhance dialogs or 360 pod, no side-range synchronisation.
#include "sonar/history/t_n_history.h"
void vSelectPingMode(void) { PENDING_NOT_IN_THIS_BUILD("vSelectPingMode"); }
void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vHandleSweepingStatus"); }
void vMenuSideScanRangeOffset(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanRangeOffset"); }
void vMenuImagingAutoPingOff(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuImagingAutoPingOff"); }
void vMenuSweepingSonarSettings(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSweepingSonarSettings"); }
void vMenuPPIDisplay(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuPPIDisplay"); }
void T_N_HISTORY_vPodNewData(const MESSAGE_NEW_DATA*) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vPodNewData"); }
void T_N_HISTORY_vPodTimer(SEMA) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vPodTimer"); }
BOOLEAN T_N_PING_bSyncLocalSideScanRange(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bSyncLocalSideScanRange");
  return FALSE;
}
void T_N_PING_vResetLocalSideScanRangeCondVar(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_vResetLocalSideScanRangeCondVar");
}
void H_PPI_MOTOR_vInitialize(void) { PENDING_NOT_IN_THIS_BUILD("H_PPI_MOTOR_vInitialize"); }

// What the history's column adder needs of neighbours not in this build: the depth ranges
// stay as they are, no composite down-looking column (the left column stays), no end fill.
#include "sonar/history/t_n_history_add.h"
void vSetSideBeamRange(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vSetSideBeamRange"); }
void vCombineDaviDevuzavBeams(U8*, U8*, U8*, U8*, float, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("vCombineDaviDevuzavBeams");
}
void T_MMC_vSetEndFillDone(void) { PENDING_NOT_IN_THIS_BUILD("T_MMC_vSetEndFillDone"); }

// The CHIRP configuration menu: nothing to refresh. The history's zoom actions do nothing.
void S_TRANSDUCER_vUpdateChirpConfigMenu(void) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpConfigMenu"); }

// What the 2D views need of neighbours not built yet: the enable functions of views and menus
// not built yet register nothing; no network client uses a source; no 360 window has a range
// or status icon.
#include "sonar/history/t_n_history_2d.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/history/t_n_history_readouts.h"
float T_N_HISTORY_f360RangeMetres(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_f360RangeMetres");
  return 0.0f;
}
#include "sonar/history/t_n_history_combo.h"
U32 T_N_HISTORY_u32MSSIconYOffset(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_u32MSSIconYOffset");
  return 0;
}
BOOLEAN T_N_PING_bCheckActiveClientList(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bCheckActiveClientList");
  return FALSE;
}
void vMenuChirpConfig(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuChirpConfig"); }
void vMenuChirpSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuChirpSelect"); }
void vMenuDISettings(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuDISettings"); }
void vMenuImagingChirpSelect(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuImagingChirpSelect"); }
void vMenuMaxDI(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuMaxDI"); }
void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanGrayscaleAdjustAllSideViews"); }
void vMenuSideScanRange(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanRange"); }
void vMenuSideScanSettingsCompact(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsCompact"); }
void vMenuSideScanSettingsHiDef(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsHiDef"); }
void vMenuSideScanSettingsNormal(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsNormal"); }
void vMenuSideScanSettingsVexa(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexa"); }
void vMenuSideScanSettingsVexa500kHz(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexa500kHz"); }
void vMenuSideScanSettingsVexaXR(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideScanSettingsVexaXR"); }
void vMenuSideView(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vMenuSideView"); }
void vView2DZoom(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vView2DZoom"); }
void vViewNadiview(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiview"); }
void vViewNadiviewPlus2D(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlus2D"); }
void vViewNadiviewPlusSI(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlusSI"); }
void vViewNadiviewPlusSIPlusSonar(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewNadiviewPlusSIPlusSonar"); }
void vViewPPIDisplay(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewPPIDisplay"); }
void vViewPPIDisplay2DCombo(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewPPIDisplay2DCombo"); }
void vViewSideScan2DCombo(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewSideScan2DCombo"); }
void vViewVerticalScroll(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewVerticalScroll"); }
void vViewVerticalScroll_HorizontalSplit(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("vViewVerticalScroll_HorizontalSplit"); }
