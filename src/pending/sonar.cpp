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

// The transducer detector: with the option "fake_transducer" a transducer counts as
// connected, without it none is found.
#include "core/options.h"
BOOLEAN S_DETECT_bTransducerConnected(void) {
  PENDING_NOT_IN_THIS_BUILD("S_DETECT_bTransducerConnected");
  return opt_fake_transducer;
}

// The sonar history: no side-looking imaging view exists.
BOOLEAN T_N_HISTORY_bInSideImageView(void) {
  PENDING_NOT_IN_THIS_BUILD("T_N_HISTORY_bInSideImageView");
  return FALSE;
}
