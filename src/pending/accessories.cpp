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

// The motor's menus: no Go To entries, no pattern sent.
#include "nav/motor/t_nav_vectro.h"
void T_VECTRO_vRegisterVectroGoTo_RouteMenu(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRegisterVectroGoTo_RouteMenu"); }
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
void T_VECTRO_vOfferCancelNavigation(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vOfferCancelNavigation"); }
void T_VECTRO_REMOTE_vRoveloRecordMenu(BOOLEAN, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_REMOTE_vRoveloRecordMenu"); }
void T_VECTRO_vRegister_FTContour_Quickreel(BOOLEAN, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vRegister_FTContour_Quickreel");
}
void T_VECTRO_vSetupMotorStateMenus(void) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_vSetupMotorStateMenus"); }

// The handlers of the motor's navigation-data exchange: the message is taken and nothing done.
#define PENDING_VECTRO_HANDLER(name)                   \
  BOOLEAN name(MBOX, GMSG_INFO*, void*, void*) {       \
    PENDING_NOT_IN_THIS_BUILD(#name);                  \
    return TRUE;                                       \
  }
#undef PENDING_VECTRO_HANDLER
