// Task entries of the radar area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"
#include "ui/menu/t_menu_services.h"

void T_RADAR_CLIENT_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_CLIENT_vMain"); }
void T_RADAR_SERVER_CHIRP_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_SERVER_CHIRP_vMain"); }

// The CHIRP server's scanner actions: they belong to its task.
#include "radar/t_radar_menus.h"
void T_RADAR_SERVER_CHIRP_vPowerDownRadar(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_SERVER_CHIRP_vPowerDownRadar"); }
void T_RADAR_SERVER_CHIRP_vConnectToRadar(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_SERVER_CHIRP_vConnectToRadar"); }
