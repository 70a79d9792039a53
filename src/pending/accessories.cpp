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

// What the motor link calls of the on-screen remote: no record entry shown.
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_seams.h"
void T_VECTRO_REMOTE_vRoveloRecordMenu(BOOLEAN, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_VECTRO_REMOTE_vRoveloRecordMenu"); }

// The handlers of the motor's navigation-data exchange: the message is taken and nothing done.
#define PENDING_VECTRO_HANDLER(name)                   \
  BOOLEAN name(MBOX, GMSG_INFO*, void*, void*) {       \
    PENDING_NOT_IN_THIS_BUILD(#name);                  \
    return TRUE;                                       \
  }
#undef PENDING_VECTRO_HANDLER
