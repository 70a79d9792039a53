// The recorded trolling-motor tracks of the store (the table itself lives in t_nav_twr).
#pragma once

#include "core/types.h"
#include "nav/nav_records.h"

// Recorded track 0-49: when used, counted off, its flash file removed and its count set to 0
// (points and the rest of the header stay); TRUE then. The cursor-to-waypoint menu registration
// is refreshed in every case.
BOOLEAN T_NAV_bDeleteRovelo(U32 u32Index, BOOLEAN bOverridePointOfSale);
// The 256-byte header of recorded track 0-49, copied under the lock; nothing above 49.
void T_NAV_vCopyRoveloHeader(U32 u32Index, ROVELO_HEADER* pHeader);
