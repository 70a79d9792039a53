// Task entries of the instruments area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_UART_vMain(void) { PENDING_vTaskNotInThisBuild("T_UART_vMain"); }
void T_SPEED_vMain(void) { PENDING_vTaskNotInThisBuild("T_SPEED_vMain"); }
void T_TONE_vMain(void) { PENDING_vTaskNotInThisBuild("T_TONE_vMain"); }
void T_NMEA_vMain(void) { PENDING_vTaskNotInThisBuild("T_NMEA_vMain"); }
void T_PCC_vMain(void) { PENDING_vTaskNotInThisBuild("T_PCC_vMain"); }
void T_TEMP_vMain(void) { PENDING_vTaskNotInThisBuild("T_TEMP_vMain"); }
void T_INLINETEST_vMain(void) { PENDING_vTaskNotInThisBuild("T_INLINETEST_vMain"); }
void T_SOUND_vMain(void) { PENDING_vTaskNotInThisBuild("T_SOUND_vMain"); }
void T_XDUCERID_vMain(void) { PENDING_vTaskNotInThisBuild("T_XDUCERID_vMain"); }
