// The actions on the navigation data as a whole: formatting the navigation folders of the
// internal flash (which ends the application with status 5), exporting all data or the data
// manager's selection to the card (commands to the SD card task), and deleting all data.
// Each runs in the task that handles the menu or the data manager and ends with a key click:
// good when it went on, bad when it was refused.
#pragma once

#include "core/service/l_mbox.h"
#include "base/types.h"

// The export request to the SD card task; the receiving task frees it.
struct MSG_EXPORT_NAV_DATA {
  GENERIC_MESSAGE Header;  // Cmd: CMD_ID_EXPORT_NAV_DATA or CMD_ID_EXPORT_SELECTED_NAV_DATA
};

// "Format Nav Directories": asks "Continue Format Nav Directories", then T_NAV_bWipeFlash.
void T_NAV_vWipeNav(void);
// Busy notice, keyboard task ended, folders erased and made again, orderly shutdown keeping
// the view and display tasks, then the process ends with status 5 (also CMD_ID_NAV_WIPE_FLASH).
BOOLEAN T_NAV_bWipeFlash(void);
void T_NAV_vExportAllNavData(void);
void T_NAV_vDoExportAllNavData(void);
void T_NAV_vExportSelectNavData(void);
// Resets the name counters at once, refuses while navigating, else asks, then deletes all.
void T_NAV_vDeleteAllNavData(void);
void T_NAV_vDoDeleteAllNavData(void);
// The Setup tab's "Format Nav Directories" (advanced user level).
void T_NAV_MAINT_vRegisterMenu(void);
