// Task entries of the accessories area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "gfx/view/t_view_services.h"
#include "pending/pending.h"

void T_BTNC_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTNC_vMain"); }
void T_ACC_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_vMain"); }
void T_ACC_COMM_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_COMM_vMain"); }
void T_VECTRO_vMain(void) { PENDING_vTaskNotInThisBuild("T_VECTRO_vMain"); }
void T_BTREMOTE_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTREMOTE_vMain"); }
void T_VECTRO_REMOTE_vMain(void) { PENDING_vTaskNotInThisBuild("T_VECTRO_REMOTE_vMain"); }

// The trolling motor and its remote panel: none attached.
void T_VECTRO_REMOTE_vResetSplitControls(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_REMOTE_vResetSplitControls"); }
void T_VECTRO_vGetActiveStr(char* pBuffer) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vGetActiveStr");
  if (pBuffer != nullptr) pBuffer[0] = '\0';
}

// The readouts ask whether the motor's navigation is paused: no motor, so never.
#include "ui/info/t_info_services.h"
BOOLEAN T_VECTRO_bIsNavigationPaused(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_bIsNavigationPaused");
  return FALSE;
}

// The trolling-motor commands of the power-key menu: no motor link sends anything.
#include "unit/display/t_display.h"
void U_VECTRO_vSendHighSpeedBypassSetting(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendHighSpeedBypassSetting"); }
void U_VECTRO_vSendJogLeft(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendJogLeft"); }
void U_VECTRO_vSendJogRight(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendJogRight"); }
void U_VECTRO_vSendJogForward(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendJogForward"); }
void U_VECTRO_vSendJogBack(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendJogBack"); }
void U_VECTRO_vSendSteerLeft(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendSteerLeft"); }
void U_VECTRO_vSendSteerRight(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendSteerRight"); }
void U_VECTRO_vSendSteerStop(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendSteerStop"); }
void U_VECTRO_vSendTrimUp(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendTrimUp"); }
void U_VECTRO_vSendTrimDown(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendTrimDown"); }
void U_VECTRO_vSendTrimStop(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendTrimStop"); }
void U_VECTRO_vStowMotor(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vStowMotor"); }
void U_VECTRO_vDeployMotor(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vDeployMotor"); }
void U_VECTRO_vPauseMotor(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vPauseMotor"); }

// The trolling motor's position hold: never active until the motor task lands.
#include "ui/info/t_info_layers.h"
BOOLEAN T_VECTRO_bIsKeepfixActive(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_bIsKeepfixActive");
  return FALSE;
}
U16 T_VECTRO_u16GetKeepfixIndex(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_u16GetKeepfixIndex");
  return 0xFFFF;
}
// The motor's navigation: not enabled until the motor task lands.
BOOLEAN U_NAV_VECTRO_bIsVectroNavigationEnabled(void) {
  PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_bIsVectroNavigationEnabled");
  return FALSE;
}

// The trolling motor's ids for recorded tracks: none is given.
#include "nav/store/t_nav_twr.h"
void U_VECTRO_COMMON_vGenerateRoveloUID(ROVELO*) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_COMMON_vGenerateRoveloUID"); }
// The motor does not follow a back-track: there is no motor.
void U_VECTRO_vFollowBackTrack(U16) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vFollowBackTrack"); }

// What the navigation task asks of the trolling motor: no motor, no point, no bearing.
#include "nav/task/t_nav_services.h"
void T_VECTRO_vGetRoveloCurrentPt(POINT*) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vGetRoveloCurrentPt"); }
void T_VECTRO_vGetRoveloTargetPt(POINT*) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vGetRoveloTargetPt"); }
void T_VECTRO_vGetRoveloOriginPt(POINT*) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vGetRoveloOriginPt"); }
U32 T_VECTRO_u32GetVectroBearingDeg(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_u32GetVectroBearingDeg");
  return 0;
}
U32 T_VECTRO_u32GetVectroRemainDistFt(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_u32GetVectroRemainDistFt");
  return 0;
}
BOOLEAN T_VECTRO_bIsAutoPilotNavigating(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_bIsAutoPilotNavigating");
  return FALSE;
}
void T_VECTRO_vRegisterVectroGoTo_RouteMenu(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRegisterVectroGoTo_RouteMenu"); }
void U_VECTRO_vStopGoto(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vStopGoto"); }
// The motor's contour, circle and autopilot commands: nothing is sent; its target index is the
// first point.
#include "nav/motor/t_nav_vectro.h"
void U_VECTRO_vFollowContour(POINT*, int, char*) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vFollowContour"); }
void U_VECTRO_vExtendFTContour(POINT*, int) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vExtendFTContour"); }
void U_VECTRO_vOffsetFTContour(POINT*, int) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vOffsetFTContour"); }
void U_VECTRO_vUpdateContourStr(const char*) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vUpdateContourStr"); }
void U_VECTRO_vAdjustAutoPilot(U32) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vAdjustAutoPilot"); }
U32 T_VECTRO_vGetRoveloTargetIndex(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vGetRoveloTargetIndex");
  return 0;
}
void T_VECTRO_vSendPatternModeData(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vSendPatternModeData"); }
void U_VECTRO_vDeleteRovelo(U32) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vDeleteRovelo"); }
void T_VECTRO_vUpdateVectroMenus(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vUpdateVectroMenus"); }

// The motor's route and go-to commands and its Go To menu entries: nothing is sent, no entry is
// added, no waypoint or track is near enough, no motor was ever connected.
void U_VECTRO_vSendCommandOneParam(U32, U32) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSendCommandOneParam"); }
void U_VECTRO_vSkipNextRoutePt(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vSkipNextRoutePt"); }
void U_VECTRO_vGotoWaypoint(U32, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vGotoWaypoint"); }
void U_VECTRO_vFollowRoute(U32, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vFollowRoute"); }
void U_VECTRO_vFollowRouteFromPt(U32, U32, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vFollowRouteFromPt"); }
void U_VECTRO_vReverseRoute(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vReverseRoute"); }
void U_VECTRO_vFollowRovelo(U32, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vFollowRovelo"); }
void T_VECTRO_vRegisterVectroGoToMenu(DB_TEXT_TABLE, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRegisterVectroGoToMenu"); }
void T_VECTRO_vActivateVectroGoTo_RouteMenu(DB_TEXT_TABLE*, U8*) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vActivateVectroGoTo_RouteMenu");
}
BOOLEAN U_NAV_VECTRO_bIsWaypointCloseForVectroNav(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_bIsWaypointCloseForVectroNav");
  return FALSE;
}
BOOLEAN U_NAV_VECTRO_bIsRoveloCloseForVectroNav(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_bIsRoveloCloseForVectroNav");
  return FALSE;
}
BOOLEAN U_NAV_VECTRO_bIsVectroConnectedBefore(void) {
  PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_bIsVectroConnectedBefore");
  return FALSE;
}
// The accessory updater's questions to the trolling motor: no motor to ask or update.
#include "net/t_net_services.h"
BOOLEAN U_VECTRO_bRequestSwUpdate(U32, U32) {
  PENDING_NOT_IN_THIS_BUILD("U_VECTRO_bRequestSwUpdate");
  return FALSE;
}
void U_VECTRO_vQuerySoftwareVersions(BOOLEAN, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vQuerySoftwareVersions"); }
U16 T_VECTRO_u16GetVersion(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_u16GetVersion");
  return 0;
}
U16 T_VECTRO_u16GetRemoteSwVersion(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_u16GetRemoteSwVersion");
  return 0;
}
