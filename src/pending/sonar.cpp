// Task entries of the sonar area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "gfx/t_view_services.h"
#include "pending/pending.h"

void T_N_PROCESS_vMain(void) { PENDING_vTaskNotInThisBuild("T_N_PROCESS_vMain"); }
void T_N_PING_vMain(void) { PENDING_vTaskNotInThisBuild("T_N_PING_vMain"); }
void T_N_HISTORY_vMain(void) { PENDING_vTaskNotInThisBuild("T_N_HISTORY_vMain"); }
void T_3D_HISTORY_vMain(void) { PENDING_vTaskNotInThisBuild("T_3D_HISTORY_vMain"); }
void T_3D_PROCESS_vMain(void) { PENDING_vTaskNotInThisBuild("T_3D_PROCESS_vMain"); }
void T_3D_HISTORY_RENDER_vMain(void) { PENDING_vTaskNotInThisBuild("T_3D_HISTORY_RENDER_vMain"); }
void T_READ_RECORD_PINGDATA_vMain(void) { PENDING_vTaskNotInThisBuild("T_READ_RECORD_PINGDATA_vMain"); }
void T_MSSCONTROL_vMain(void) { PENDING_vTaskNotInThisBuild("T_MSSCONTROL_vMain"); }
void T_MSSBCAST_vMain(void) { PENDING_vTaskNotInThisBuild("T_MSSBCAST_vMain"); }
void T_NET_PING_RECEIVE_vMain(void) { PENDING_vTaskNotInThisBuild("T_NET_PING_RECEIVE_vMain"); }

// The sonar history's lower display range: none yet (a command's set depth is then 0 ft).
#include "sonar/s_coproc.h"
U32 T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_u32GetDisplayedLowerRangeInFeet");
  return 0;
}

// The sonar history: no side-looking imaging view exists.
BOOLEAN T_N_HISTORY_bInSideImageView(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bInSideImageView");
  return FALSE;
}

// What the display task asks of the ping task: no ping task to put into standby.
#include "board/t_display.h"
void T_N_PING_vSonarStandbyMode(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_N_PING_vSonarStandbyMode"); }

// The 360-degree sonar's speed alarm: takes no key and draws nothing.
#include "ui/t_alarm.h"
BOOLEAN S_SPEEDALARM_bHandleKeys(void) {
  PENDING_NOT_IN_THIS_BUILD("S_SPEEDALARM_bHandleKeys");
  return FALSE;
}
void S_SPEEDALARM_vRender(BITMAP*, WINDOW_SPECIFICATION*) { PENDING_NOT_IN_THIS_BUILD("S_SPEEDALARM_vRender"); }

// Recording playback and the transducer's menus for the review view: no recording opens.
#include "gfx/t_view_review.h"
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN, const char*) {
  PENDING_NOT_IN_THIS_BUILD("T_MMC_bOpenPlaybackFile");
  return FALSE;
}
void S_TRANSDUCER_vUpdateChirpFreqMenu(void) { PENDING_NOT_IN_THIS_BUILD("S_TRANSDUCER_vUpdateChirpFreqMenu"); }

// The sonar history's cursor: no sonar view draws a cursor, no zoom window is open.
#include "ui/t_info_cursor.h"
BOOLEAN T_N_HISTORY_bIsMyCursorView(S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bIsMyCursorView");
  return FALSE;
}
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
BOOLEAN T_N_PING_vSwitchToLocalSonar(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_vSwitchToLocalSonar");
  return FALSE;
}
void T_N_PING_vSetClientLost(U32) { PENDING_NOT_IN_THIS_BUILD("T_N_PING_vSetClientLost"); }
BOOLEAN T_N_PING_bActiveClients(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_PING_bActiveClients");
  return FALSE;
}
void T_N_PING_vReset2DAdvClients(void) { PENDING_NOT_IN_THIS_BUILD("T_N_PING_vReset2DAdvClients"); }
void T_N_PING_vSwitchToNetworkSonar(U32, U32, U32) { PENDING_NOT_IN_THIS_BUILD("T_N_PING_vSwitchToNetworkSonar"); }
void T_N_HISTORY_vSetCompositeDIMode(void) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vSetCompositeDIMode"); }
// The sonar history's tone flag: no history draws yet.
#include "instruments/t_tone.h"

void T_N_HISTORY_vUpdateToneState(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_vUpdateToneState"); }
