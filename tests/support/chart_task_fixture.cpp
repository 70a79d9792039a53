/*
 * Sets up the service layer, mailboxes and data store before the chart doubles and the task reset;
 * both calls finish by freeing mail left for the chart task, so none reaches the next test.
 */
#include "support/chart_task_fixture.h"

#include "chart/task/t_chart.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "support/service_fixture.h"
#include "unit/startup/main_start.h"

CHART_DOUBLES& CHART_DOUBLES_vFreshTask(void) {
  TEST_vServiceInit();
  MAIN_vBindMailboxes();
  H_DATABASE_vInit();
  CHART_DOUBLES& d = CHART_DOUBLES_vInstall();
  T_CHART_vResetForTest();
  while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  return d;
}

void CHART_DOUBLES_vEndTask(void) {
  T_CHART_vResetForTest();
  CHART_DOUBLES_vUninstall();
  while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
}
