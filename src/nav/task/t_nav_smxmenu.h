// The live chart's ("Soundmesh") menus kept by the navigation task: where recordings are saved
// ("Save Location", from the cards that can hold them), the bottom-type sets of the main pane,
// the raw/map data toggle and the transparency of the shown data, and the cards' reactions: the
// live-chart cards offered for saving and the fishing-area prediction cards whose lake list is
// loaded. Runs on the navigation task; the toggle also as a menu callback.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"

// Flags per slot: 1 when the slot's card can hold live-chart data.
void T_NAV_vAddSMXSaveLocationsMenu(const U32* u32SMXCardIn);
// "SABL" and "SABT": the main pane's "Bottom Type" and the hardness or vegetation set.
void T_NAV_vSMXBottomOptionsMenu(void);
// Map data (1) and raw data (0): flips, writes "SACM" and offers the other action.
void T_NAV_vRawOrMapData(void);
// The options of a bottom type (1 hardness, 2 vegetation) as floating items of the floating
// menu of their name; another type registers nothing.
void T_NAV_vSMXBottomOptionsFloatingMenu(U32 u32BottomType);
// Menu actions: the right pane's bottom-type options, the main pane's "Soundmesh" hot item
// (jumps into the main menu's "Soundmesh"), the right chart pane's "Soundmesh" hot item (its
// floating menu).
void T_NAV_vRegisterSMXBottomOptionsFloatingMenus(void);
void T_NAV_vRegisterSMXFloatingMenus(void);
void T_NAV_vRegisterSMXRighChartFloatingMenus(void);
// Menu action "Delete": the recorded live-chart points of the area the renderer offered.
void T_NAV_vDeleteSMXData(void);
// "Delete" under "Soundmesh" and in the "Soundmesh" floating menu (the action above): registered
// (TRUE) or removed (FALSE). The renderer calls it once each time the offer starts or ends.
void T_NAV_SMXMENU_vDeleteEntries(BOOLEAN bRegister);
// "Shoreline Reference" ("SACR") under "Soundmesh Options": registered (TRUE, a blank charting
// card in a slot) or removed. The menu task finds a sub-menu by its title table, so the row is
// registered here, with the table the sub-menu was registered with.
void T_NAV_SMXMENU_vShorelineReferenceRow(BOOLEAN bShow);
// The renderer offers "Delete" for this area (degrees, diameter in metres).
void T_NAV_vSetSMXDeleteArea(double dLat, double dLon, double dDiameter);
// The community-data items of the main pane's sub-menus and of the right pane's floating
// menus, after the live-chart data manager has rescanned the community data.
void T_NAV_vUpdateSoundmesh_Live_LayerMenu(void);
void T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu(void);
// The right pane's floating pair of a bottom type in the floating menu "Soundmesh": type 1
// hardness, 2 vegetation, 0 none; the pair registered before is removed first.
void T_NAV_SMXMENU_vRightPanePair(U32 u32Type);
U32 T_NAV_SMXMENU_u32RightPaneOptionStatus(void);  // 0 none, 1 hardness, 2 vegetation
// "SARO": the right pane's transparency slider while it shows live-chart data.
void T_NAV_SMXMENU_vShowRightPaneData(BOOLEAN bShow);
// "SABR": the right pane's "Bottom Type" and the pair of the bottom type while the layer shows.
void T_NAV_SMXMENU_vRightPaneBottomLayer(BOOLEAN bShown, U32 u32Type);

// Flags per slot: 1 when the slot holds a fishing-area prediction card.
void T_NAV_vLoadSfsLakelist(const U32* u32SfsCardIn);

// Change notices handled here: "SACH" (the main pane shows live-chart data), "CSD0"/"CSD1"
// (a card came or went).
void T_NAV_SMXMENU_vShowData(BOOLEAN bShow);
void T_NAV_SMXMENU_vCardsChanged(void);
// The live-chart rows of "Yv Chart" at GPS detection, in their order: the "Soundmesh" sub-menu
// with "Soundmesh Options" (ranges, depth colours, contour rows), "Record" ("CSMX"),
// "Soundmesh" ("SACH") with its transparency and raw/map action while shown, the community
// rows, "Bottom Layer" with its options, "Soundmesh Color Bar" and "Save Location".
void T_NAV_SMXMENU_vRegisterLiveChartRows(DB_TEXT_TABLE pYvChartTab);

U32 T_NAV_SMXMENU_u32MapMode(void);
U32 T_NAV_SMXMENU_u32BottomOptionStatus(void);  // 0 none, 1 hardness, 2 vegetation
BOOLEAN T_NAV_SMXMENU_bPredictionAvailable(void);
BOOLEAN T_NAV_SMXMENU_bTwoPredictionCards(void);
// The chart-select reload finds prediction cards too.
void T_NAV_SMXMENU_vSetPredictionState(BOOLEAN bAvailable, BOOLEAN bTwoCards);
// Map mode, no set registered, no prediction card: as at the task's start.
void T_NAV_SMXMENU_vReset(void);

// The cards ("/mnt/mmc<slot>/Shoalcft/zrgrddef.bin" marks a live-chart card) and the neighbours
// are reached through NAV_SEAMS (nav/nav_seams.h).

// The live chart's contour-interval lists by depth unit: feet 8 choices (1 to 60 ft), fathoms 9
// (0.2 to 10 fathoms), metres and any other unit 9 (0.25 to 20 m); the setting is the choice's
// index. The interval of a choice in metres (the internal depth unit); FALSE past the list.
U32 T_NAV_SMX_u32IntervalChoices(U32 u32DepthUnit);
BOOLEAN T_NAV_SMX_bIntervalMetres(U32 u32DepthUnit, U32 u32Index, float* pfMetres);
