// Chart information (the INFO key and the "Chart Info" menu), the "AIS" menu items, the
// full-screen view of a saved screen snapshot, the arrival-alarm sliders for the trolling-motor
// menus and the two orderings of the chart overlay's waypoint proximity records.
#pragma once

#include "core/types.h"
#include "gfx/u_view.h"

void T_NAV_vHandleInfo(void);
void T_NAV_vSetupChartInfo(void);
void T_NAV_vSetupAISMenuItems(void);
BOOLEAN T_NAV_bIsAISAvailable(void);
void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove);

// A proximity record of the chart overlay (16 bytes): distance from the boat, distance from the
// view centre (internal distance unit), the waypoint's Mercator x and y.
struct NAV_PROXIMITY {
  float fBoat;
  float fCenter;
  S32 x;
  S32 y;
};
static_assert(sizeof(NAV_PROXIMITY) == 16, "a proximity record is 16 bytes");
// Ascending by the distance from the boat / from the view centre; a NaN distance orders after
// every number and equal to another NaN, so that the order is total and a sort stays inside its
// array.
int T_NAV_iProximitySortBoat(const void* X, const void* Y);
int T_NAV_iProximitySortCenter(const void* X, const void* Y);

// Neighbours that tests answer (a null entry keeps the real call): the prediction cards and
// their lake list, the chart source.
struct T_NAV_INFO_SEAMS {
  BOOLEAN (*bIsBiteplannerCard)(U32 u32Slot);
  BOOLEAN (*bLoadLakeList)(U32 u32Which);  // 0 both slots, 1 the first, 2 the second
  BOOLEAN (*bIsChartRavick)(void);
};
void T_NAV_INFO_vSetSeams(const T_NAV_INFO_SEAMS* pSeams);
// Back to the state of a fresh process.
void T_NAV_INFO_vResetState(void);
