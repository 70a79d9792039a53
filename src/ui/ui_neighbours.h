// What the user-interface framework calls of the floors above it: the display task's standby,
// the start-up task's splash and quick-setup menu, the snapshot request, the Ethernet task's
// address state and the base map's version. The table is filled by the unit's floor
// (unit/startup/t_ui_neighbours.cpp), which knows them all; the framework never includes them.
#pragma once

#include "base/g_types.h"
#include "base/types.h"
#include "core/service/l_sema.h"

struct UI_NEIGHBOURS {
  // The display task: backlight and screen off (TRUE) or on again.
  void (*T_DISPLAY_vStandbyMode)(BOOLEAN bOn);
  // The start-up task: the splash layer in and out (the point-of-sale player's loop), and the
  // quick-setup menu's removal once the user left it.
  void (*T_STARTUP_vRegisterSplashScreen)(void);
  void (*T_STARTUP_vUnRegisterSplashScreen)(void);
  void (*T_STARTUP_vRemoveQuickConfigMenu)(void);
  // The snapshot freeze: a picture file read into a frozen bitmap, sema signalled when done.
  BOOLEAN (*T_VIEW_bRequestSnapshotImage)(BITMAP** pBitmap, const char* sName, SEMA sema);
  // The Ethernet task: the interface runs and has an IPv4 address.
  BOOLEAN (*T_ETHERNET_bIsAddressReady)(void);
  // The base map: the data version number of the base-map file in a folder, 0 without one.
  U32 (*U_CHART_GENERIC_u32GetRavickDataVersionNumber)(const char* pcPath);
};

// The unit's table.
const UI_NEIGHBOURS& UI_neighbours(void);
