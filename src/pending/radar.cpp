// Task entries of the radar area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_RADAR_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_vMain"); }
void T_RADAR_DATA_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_DATA_vMain"); }
void T_RADAR_SERVER_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_SERVER_vMain"); }
void T_RADAR_CLIENT_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_CLIENT_vMain"); }
void T_RADAR_SERVER_CHIRP_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_SERVER_CHIRP_vMain"); }
