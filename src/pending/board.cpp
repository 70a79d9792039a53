// Task entries and calls of the board area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "core/types.h"
#include "pending/pending.h"

void T_DUMMY_vMain(void) { PENDING_vTaskNotInThisBuild("T_DUMMY_vMain"); }
void T_DISPLAY_vMain(void) { PENDING_vTaskNotInThisBuild("T_DISPLAY_vMain"); }
void T_ADC_vMain(void) { PENDING_vTaskNotInThisBuild("T_ADC_vMain"); }
void T_BAROMETER_vMain(void) { PENDING_vTaskNotInThisBuild("T_BAROMETER_vMain"); }
void T_BATTERY_vMain(void) { PENDING_vTaskNotInThisBuild("T_BATTERY_vMain"); }
void T_MMC_vMain(void) { PENDING_vTaskNotInThisBuild("T_MMC_vMain"); }
void T_BUTTON_vMain(void) { PENDING_vTaskNotInThisBuild("T_BUTTON_vMain"); }
void T_BATHYMETRY_vMain(void) { PENDING_vTaskNotInThisBuild("T_BATHYMETRY_vMain"); }

// The backlight set-up: creates "SBAK", subscribes the mailbox and applies the level.
void H_BACKLIGHT_vSetup(MBOX) { PENDING_NOT_IN_THIS_BUILD("H_BACKLIGHT_vSetup"); }
