// The data manager's keys (navigation task): notes and popup windows first, then the global
// keys (EXIT, ZOOM IN, ZOOM OUT, MARK, GO TO), then the focus area: the item list, the lower
// selection bar or the upper selection bar. Every consumed key asks for a redraw.
#pragma once

#include "base/key_types.h"
#include "base/types.h"

BOOLEAN T_NAV_GROUP_bHandleKeys(MSG_KEY_CHANGE* pKey);
BOOLEAN T_NAV_GROUP_bLowSelectionBarHandleKeys(U32 u32Key, CURSOR_POSITION eDirection);

// The popup menus of the manager (its options menu and the item menus).
#include "nav/manager/t_nav_group_menus.h"
