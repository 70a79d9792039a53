// Task entries and calls of the accessories area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "gfx/view/t_view_services.h"
#include "pending/pending.h"

void T_BTNC_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTNC_vMain"); }
void T_ACC_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_vMain"); }
void T_ACC_COMM_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_COMM_vMain"); }
void T_BTREMOTE_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTREMOTE_vMain"); }
void T_VECTRO_REMOTE_vMain(void) { PENDING_vTaskNotInThisBuild("T_VECTRO_REMOTE_vMain"); }

// The motor's remote panel: none attached.
void T_VECTRO_REMOTE_vResetSplitControls(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_REMOTE_vResetSplitControls"); }

// The navigation side of the motor: not enabled, nothing near enough, never connected before.
#include "ui/info/t_info_layers.h"
BOOLEAN U_NAV_VECTRO_bIsVectroNavigationEnabled(void) {
  PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_bIsVectroNavigationEnabled");
  return FALSE;
}
#include "nav/task/t_nav_services.h"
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

// The motor's menus: no Go To entries, no pattern sent.
#include "nav/motor/t_nav_vectro.h"
void T_VECTRO_vRegisterVectroGoTo_RouteMenu(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRegisterVectroGoTo_RouteMenu"); }
void T_VECTRO_vSendPatternModeData(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vSendPatternModeData"); }
void T_VECTRO_vUpdateVectroMenus(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vUpdateVectroMenus"); }
void T_VECTRO_vRegisterVectroGoToMenu(DB_TEXT_TABLE, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRegisterVectroGoToMenu"); }
void T_VECTRO_vActivateVectroGoTo_RouteMenu(DB_TEXT_TABLE*, U8*) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vActivateVectroGoTo_RouteMenu");
}

// What the motor link calls of the motor's menus, navigation modes, recording, simulator, remote
// and navigation-data exchange: nothing registered, nothing started, nothing sent.
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_seams.h"
void T_VECTRO_vSetupDynamicMenuItems(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vSetupDynamicMenuItems"); }
void T_VECTRO_vCancelNavigationPause(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vCancelNavigationPause"); }
void T_VECTRO_vGotoWaypointIndex(U32, U32) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vGotoWaypointIndex"); }
void T_VECTRO_vGotoRoveloIndex(U32, U32) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vGotoRoveloIndex"); }
void T_VECTRO_vStartAutoUpload(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vStartAutoUpload"); }
void T_VECTRO_vSetAllUpTrimPos(U32) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vSetAllUpTrimPos"); }
void T_VECTRO_vStartSimulator(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vStartSimulator"); }
void T_VECTRO_vRecord(U32) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRecord"); }
void T_VECTRO_vCancelNavigationBySteering(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vCancelNavigationBySteering"); }
void T_VECTRO_vOfferCancelNavigation(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vOfferCancelNavigation"); }
void T_VECTRO_REMOTE_vRoveloRecordMenu(BOOLEAN, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_REMOTE_vRoveloRecordMenu"); }
void T_VECTRO_vRegister_FTContour_Quickreel(BOOLEAN, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRegister_FTContour_Quickreel");
}
void T_VECTRO_vSetupMotorStateMenus(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vSetupMotorStateMenus"); }
void T_VECTRO_vFreeSimulatedRovelo(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vFreeSimulatedRovelo"); }
void T_VECTRO_vPresetDataNext(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vPresetDataNext"); }
void U_NAV_VECTRO_vRoveloNavEnded(void) { PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_vRoveloNavEnded"); }
void U_NAV_VECTRO_vRoveloNavReversed(BOOLEAN, U16) { PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_vRoveloNavReversed"); }
void U_NAV_VECTRO_vOnFTCEnded(void) { PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_vOnFTCEnded"); }
void U_NAV_VECTRO_vRoveloRecordingEnded(void) { PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_vRoveloRecordingEnded"); }
void U_NAV_VECTRO_vExtendFTC(void) { PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_vExtendFTC"); }
void U_NAV_VECTRO_vRoveloRecordPoint(POINT*) { PENDING_NOT_IN_THIS_BUILD("U_NAV_VECTRO_vRoveloRecordPoint"); }

// The handlers of the motor's navigation-data exchange: the message is taken and nothing done.
#define PENDING_VECTRO_HANDLER(name)                   \
  BOOLEAN name(MBOX, GMSG_INFO*, void*, void*) {       \
    PENDING_NOT_IN_THIS_BUILD(#name);                  \
    return TRUE;                                       \
  }
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgStoreRovelo)
PENDING_VECTRO_HANDLER(T_VECTRO_vPresetData)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgQueryRovelos)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgGetRoveloData)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgFollowRovelo)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgFollowRoveloAck)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgRecordRovelo)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgUploadRovelo)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgDeleteRovelo)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgMarkMultiple)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgStoreWaypoint)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgGoToWaypoint)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgQueryWaypoints)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgGetWaypoints)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgStartKeepfix)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgGoToKeepfix)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgUploadWaypoint)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgGetWaypointData)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgDeleteWaypoint)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgUpdateWaypoint)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgFollowRoute)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgUpdateRoute)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgRouteAdd)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgFollowContour)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgUpdateContour)
PENDING_VECTRO_HANDLER(T_VECTRO_bGmsgNameChange)
#undef PENDING_VECTRO_HANDLER
