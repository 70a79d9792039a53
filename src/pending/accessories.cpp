// Task entries of the accessories area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "gfx/t_view_services.h"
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
