// The "Chart" tab's items that follow the chart source: the vendor charts' items, the items
// the vendor and lake charts share, "Spot Soundings", the base map's text and symbol sizes,
// and the "Chart Declutter" hot item of the chart views. Runs on the navigation task.
#pragma once

#include "base/types.h"

void T_NAV_vUpdateChartMenu(void);
void T_NAV_vSetupVendorChartMenu(BOOLEAN bEnable);
void T_NAV_vSetupShoalercraftVendorShareMenu(BOOLEAN bEnable, BOOLEAN bShoalcraft);
// "Chart Detail Level": the full set with "Custom" when the charts need custom layers, else
// the four fixed levels; none on other sources than the vendor's charts. Also run by the
// chart task once its charts are set up.
void T_NAV_vRegisterChartDetailMenuItem(void);
// The bird's-eye view and the chart + bird's-eye split: none on the base map, no split on
// lake-chart cards.
void T_NAV_vRefreshBirdEyesViews(void);
// Menu action of the lake chart pane's hot item "Overlay Options": opens its floating menu.
void T_NAV_vRegisterSFFloatingMenus(void);
// Menu action of "Base/Overlay Reset": forgets the chosen base and overlay layers of both
// panes, reloads the charts and removes itself (a later "SCB1" brings it back).
void T_NAV_vResetBaseOverlaySelections(void);
// "SCB1" changed: "Base/Overlay Reset" is offered while a base layer is chosen (not negative).
void T_NAV_CHARTMENU_vBaseLayerChosen(S32 s32Base);
// The source the items are registered for forgotten (none yet), as at the task's start.
void T_NAV_CHARTMENU_vReset(void);
// The chart source the chart menus were last built for (5 before the first build).
U32 T_NAV_CHARTMENU_u32MapSource(void);
// The lake-chart cards' layer rows of "Yv Chart" by "IPCS" (GPS detection, and again on every
// "IPCS" change): with the cards, "Base Layer", "Overlay Options" (with "Map Overlay" and
// "Overlay Transparency"), "Base/Overlay Reset" while "SCB1" is not negative and the right
// pane's hot "Overlay Options" when there is more than one layer record or both slots hold a
// card, and "Contour Lines"; without, they go (with "Lake List") and the open menus close unless
// the quick set-up menu is open or the main menu shows another tab.
void T_NAV_vUpdateLakeChartLayerMenus(void);
// Test seam: the count of available chart layer records it reads (null: the chart-source
// layer's own).
void T_NAV_CHARTMENU_vSetLayerRecordCount(U32 (*pfnRecords)(void));
