// The recorded trolling-motor tracks of the store (the table itself lives in t_nav_twr).
#pragma once

#include "core/types.h"

// Recorded track 0-49: when used, counted off, its flash file removed and its count set to 0
// (points and the rest of the header stay); TRUE then. The cursor-to-waypoint menu registration
// is refreshed in every case.
BOOLEAN T_NAV_bDeleteRovelo(U32 u32Index, BOOLEAN bOverridePointOfSale);
