// Sonar task entries of the task table that this unit has no work for (the 3D history, its
// renderer and process, the 360 pod's control and broadcast): each ends its own task at once.
#include "core/gen/task_entries.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {
void s_vEndOwnTask(const char* pcName) {
  log_me("%s: no work on this unit, the task ends", pcName);
  L_TASK_Terminate(L_TASK_GetID(pthread_t{}));
}
}  // namespace

void T_3D_HISTORY_vMain(void) { s_vEndOwnTask("T_3D_HISTORY_vMain"); }
void T_3D_HISTORY_RENDER_vMain(void) { s_vEndOwnTask("T_3D_HISTORY_RENDER_vMain"); }
void T_3D_PROCESS_vMain(void) { s_vEndOwnTask("T_3D_PROCESS_vMain"); }
void T_MSSBCAST_vMain(void) { s_vEndOwnTask("T_MSSBCAST_vMain"); }
void T_MSSCONTROL_vMain(void) { s_vEndOwnTask("T_MSSCONTROL_vMain"); }
