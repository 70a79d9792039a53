// The "Chart" tab's items that follow the chart source: the vendor charts' items, the items
// the vendor and lake charts share, "Spot Soundings", the base map's text and symbol sizes,
// and the "Chart Declutter" hot item of the chart views. Runs on the navigation task.
#pragma once

#include "core/types.h"

void T_NAV_vUpdateChartMenu(void);
void T_NAV_vSetupVendorChartMenu(BOOLEAN bEnable);
void T_NAV_vSetupShoalercraftVendorShareMenu(BOOLEAN bEnable, BOOLEAN bShoalcraft);
// The source the items are registered for forgotten (none yet), as at the task's start.
void T_NAV_CHARTMENU_vReset(void);
