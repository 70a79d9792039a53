// Task entries and calls of the board area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "core/types.h"
#include "pending/pending.h"

void T_DUMMY_vMain(void) { PENDING_vTaskNotInThisBuild("T_DUMMY_vMain"); }
// The start-up task waits for the display: the placeholder reports the screen ready and
// empties its mailbox.
void T_DISPLAY_vMain(void) {
  log_me("%s: not in this build", "T_DISPLAY_vMain");
  L_SEMA_Signal(SEMA_DISPINIT_COMPLETE);
  const SEMA waitList[] = {SEMA_MBOX_DISPLAY, 0};
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    while (void* message = L_MBOX_Receive(M_DISPLAY)) H_MEMORY_vDumpMail(message);
  }
}
void T_ADC_vMain(void) { PENDING_vTaskNotInThisBuild("T_ADC_vMain"); }
void T_BAROMETER_vMain(void) { PENDING_vTaskNotInThisBuild("T_BAROMETER_vMain"); }
void T_BATTERY_vMain(void) { PENDING_vTaskNotInThisBuild("T_BATTERY_vMain"); }
void T_MMC_vMain(void) { PENDING_vTaskNotInThisBuild("T_MMC_vMain"); }
void T_BUTTON_vMain(void) { PENDING_vTaskNotInThisBuild("T_BUTTON_vMain"); }
void T_BATHYMETRY_vMain(void) { PENDING_vTaskNotInThisBuild("T_BATHYMETRY_vMain"); }

// The SD card driver: the card watcher and both slots.
void DD_SD_vInit(void) { PENDING_NOT_IN_THIS_BUILD("DD_SD_vInit"); }
