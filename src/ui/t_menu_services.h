// What the menu task calls of its neighbours that have no header of their own yet, under
// their final names; until their areas land they live in src/pending/<area>.cpp.
#pragma once

#include "core/types.h"

// TRUE when the navigation task has found a GPS receiver.
BOOLEAN T_NAV_bGPSDetected(void);
// Marks the go-to menu of the navigation task closed.
void T_NAV_vClearGoToMenu(void);
// Shuts the navigation data manager's own menus.
void T_NAV_GROUP_vShutdown(void);
