/*
 * Logs its thread id once and then loops for ever over T_ADC_bDrainOnce, while the three other
 * task entries end themselves as soon as they run.
 */
#include "unit/power/t_adc.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {
constexpr U32 ADC_WAIT_TICKS = 1000;
}

BOOLEAN T_ADC_bDrainOnce(void) {
  void* pMessage = L_MBOX_ReceiveWaitTicks(M_ADC, ADC_WAIT_TICKS);
  if (pMessage == nullptr) return FALSE;
  H_MEMORY_vDumpMail(pMessage);
  return TRUE;
}

void T_ADC_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  // The result is ignored: a time-out and a disposed message both lead to the next wait.
  for (;;) T_ADC_bDrainOnce();
}

void T_BAROMETER_vMain(void) { L_TASK_Terminate(0); }
void T_BATHYMETRY_vMain(void) { L_TASK_Terminate(0); }
void T_DUMMY_vMain(void) { L_TASK_Terminate(0); }

int FS__MMC_Init(void) { return -1; }
int FS__MMC_CheckStatus(void) { return -1; }
