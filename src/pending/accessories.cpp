// Task entries of the accessories area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_BTNC_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTNC_vMain"); }
void T_ACC_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_vMain"); }
void T_ACC_COMM_vMain(void) { PENDING_vTaskNotInThisBuild("T_ACC_COMM_vMain"); }
void T_VECTRO_vMain(void) { PENDING_vTaskNotInThisBuild("T_VECTRO_vMain"); }
void T_BTREMOTE_vMain(void) { PENDING_vTaskNotInThisBuild("T_BTREMOTE_vMain"); }
void T_VECTRO_REMOTE_vMain(void) { PENDING_vTaskNotInThisBuild("T_VECTRO_REMOTE_vMain"); }
