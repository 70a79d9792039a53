// Task entries and calls of the accessories area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "gfx/view/t_view_services.h"
#include "pending/pending.h"

void T_BTNC_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTNC_vMain"); }
void T_ACC_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_vMain"); }
void T_ACC_COMM_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_COMM_vMain"); }
void T_BTREMOTE_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTREMOTE_vMain"); }

// The handlers of the motor's navigation-data exchange: the message is taken and nothing done.
#define PENDING_VECTRO_HANDLER(name)                   \
  BOOLEAN name(MBOX, GMSG_INFO*, void*, void*) {       \
    PENDING_NOT_IN_THIS_BUILD(#name);                  \
    return TRUE;                                       \
  }
#undef PENDING_VECTRO_HANDLER
