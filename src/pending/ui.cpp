// Task entries of the ui area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_KEYBOARD_vMain(void) { PENDING_vTaskNotInThisBuild("T_KEYBOARD_vMain"); }
void T_INFO_vMain(void) { PENDING_vTaskNotInThisBuild("T_INFO_vMain"); }
void T_MENU_vMain(void) { PENDING_vTaskNotInThisBuild("T_MENU_vMain"); }
void T_ALARM_vMain(void) { PENDING_vTaskNotInThisBuild("T_ALARM_vMain"); }
void T_MESSAGEBOX_vMain(void) { PENDING_vTaskNotInThisBuild("T_MESSAGEBOX_vMain"); }
