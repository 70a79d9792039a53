// Start sequence and task entries of the runtime core that are not built yet: a provisional
// Main (the data store, mailbox bindings, the "sync" thread, the early tasks, the hand-over
// wait, the late tasks) and a start-up task that only starts its seven tasks and hands over.
#include "core/fs_utils.h"
#include "core/gen/task_entries.h"
#include "core/h_database.h"
#include "core/l_clock.h"
#include "core/l_mbox.h"
#include "core/l_task.h"
#include "core/log_me.h"
#include "core/main_start.h"
#include "pending/pending.h"

void Main(void) {
  H_DATABASE_vInit();
  for (const MBOX_SEMA_BINDING& binding : MAIN_MBOX_BINDINGS) L_MBOX_DefineSema(binding.mbox, binding.sema);
  LS_sync_vInit();
  for (TASK task : MAIN_EARLY_TASKS) L_TASK_Start(task);
  // Polled in 1 ms steps: a busier poll only keeps a core spinning for nothing.
  while (!bStartupTaskInitialized.load()) L_CLOCK_Sleep(1);
  for (TASK task : MAIN_LATE_TASKS) L_TASK_Start(task);
  for (;;) L_CLOCK_Sleep(3600 * 1000);
}

void T_STARTUP_vMain(void) {
  log_me("%s: not in this build", "T_STARTUP_vMain");
  for (TASK task : STARTUP_TASKS) {
    L_TASK_Start(task);
    L_CLOCK_Sleep(1);
  }
  bStartupTaskInitialized.store(TRUE);
  for (;;) L_CLOCK_Sleep(3600 * 1000);
}

void T_GMSG_vMain(void) { PENDING_vTaskNotInThisBuild("T_GMSG_vMain"); }
void T_GMSG_vSocketMain(void) { PENDING_vTaskNotInThisBuild("T_GMSG_vSocketMain"); }
void T_GMSG_vTestMain(void) { PENDING_vTaskNotInThisBuild("T_GMSG_vTestMain"); }
