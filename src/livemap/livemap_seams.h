// What the live-charting modules call in other areas through one table, so that tests can
// replace them: the millisecond clock of the slices, the wall clock of the log stamps and dates,
// the data store's items, the card volumes' free space, the navigation task's GPS state and
// live-chart menus, the view's message layer and the dialog drawn on it. Calls between the
// live-charting modules' own files never go through it.
#pragma once

#include <ctime>

#include "base/types.h"
#include "core/service/h_tick.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "nav/infobox/gtime.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_smxmenu.h"
#include "ui/dialog/u_dialog.h"
#include "unit/cards/t_mmc.h"

struct LIVEMAP_SEAMS {
  // The clocks: free-running milliseconds, and the wall clock (seconds since 1970 in tv_sec).
  U32 (*H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(void);
  decltype(&::GTIME_bGetTime) GTIME_bGetTime;
  // The data store's items (the save location's water type, the data-use choice).
  decltype(&::H_DATABASE_bFetchU32) H_DATABASE_bFetchU32;
  // The free space of a card's volume.
  decltype(&::T_MMC_bGetVolumeInfoFromDeviceIndex) T_MMC_bGetVolumeInfoFromDeviceIndex;
  // The navigation task: GPS detection and the live chart's layer menus.
  decltype(&::T_NAV_bGPSDetected) T_NAV_bGPSDetected;
  decltype(&::T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu) T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu;
  decltype(&::T_NAV_vUpdateSoundmesh_Live_LayerMenu) T_NAV_vUpdateSoundmesh_Live_LayerMenu;
  // The message layer of the card messages and its dialog.
  decltype(&::U_VIEW_bRegisterLayer) U_VIEW_bRegisterLayer;
  decltype(&::U_VIEW_bUnRegisterLayer) U_VIEW_bUnRegisterLayer;
  decltype(&::U_DIALOG_vDrawDialog) U_DIALOG_vDrawDialog;
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void LIVEMAP_vSetSeams(const LIVEMAP_SEAMS* pSeams);
// The table in force, or nullptr.
const LIVEMAP_SEAMS* LIVEMAP_pSeams(void);
// The one calling form: LIVEMAP_SEAM(T_NAV_bGPSDetected)().
#define LIVEMAP_SEAM(name) \
  ((LIVEMAP_pSeams() != nullptr && LIVEMAP_pSeams()->name != nullptr) ? LIVEMAP_pSeams()->name : ::name)

// The wall clock in seconds since 1970 (0 when it cannot be read).
U32 LIVEMAP_u32Seconds(void);
