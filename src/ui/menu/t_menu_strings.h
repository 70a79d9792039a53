// Menu widths and value texts: the value text of each menu row (value_string) and its value in
// display units (unitsValue), clamped to the limits of the current unit, with the limit texts
// and precision the controls draw; the width of the open list, measured row by row; the width
// of the digit box of a numeric entry; the navigation objects that some rows name.
//
// Everything here runs with RES_MENU held by the caller (the menu task's thread or the menu
// layers on the view task's thread), except T_MENU_u32GetMinMenuWidth.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "ui/menu/t_menu.h"
#include "board/navmath/nav_records.h"
#include "ui/menu/u_menu.h"

// ---- What the menus read of the navigation data store (records in board/navmath/nav_records.h).
void T_NAV_vCopyRoute(U32 u32RouteIndex, ROUTE* pRoute);
void T_NAV_vCopyWaypoint(U32 u32SlotIndex, WAYPOINT* pWaypoint);
void T_NAV_vCopyRoveloHeader(U32 u32TrackIndex, ROVELO_HEADER* pHeader);
// The large icon of each waypoint icon number (entries may be none).
extern const ICON* const g_NAV_Icons_Large[NAV_ICON_COUNT];

// ---- Texts
extern const char* const Hidden[];  // as a slider's suffix: the row shows no value text
extern const char* const Freq_MHz[];
extern const char* const Freq_kHz[];
extern const char* const No_Menus_Available[];

// ---- Drawing results and navigation copies (RES_MENU)
extern U32 s_minMenuWidth;
extern U32 s_minSelectorWidth;
extern ROUTE s_CursoredRouteList[5];
extern ROUTE s_LastSavedRoute;
extern ROUTE s_CurrentTravelingRoute;
extern WAYPOINT s_CursorWaypoint;
extern WAYPOINT s_LastCreatedWaypoint;
extern ROVELO_HEADER s_CursorRoveloHeader;

// Refreshes value, value_string, units, unitsValue and the derived parameters of one item.
void T_MENU_vUpdateDisplayStrings(menu_item* currentItem, BOOLEAN bForceUpdate);
// Refreshes the first numMenuItems items of the active list (at most 80), loads the navigation
// objects they name and returns the width of the open list (also in s_minMenuWidth).
U32 T_MENU_u32FindMinMenuWidths(S16 numMenuItems);
// Width in pixels of the digit boxes of a numeric entry.
U32 T_MENU_u32FindNumericEntryBoxWidth(const M_NUMERIC_ENTRY_PARAMETERS* pParameters, DATA_FORMAT dataFormat);
// s_minMenuWidth + 1, read without the lock.
U32 T_MENU_u32GetMinMenuWidth(void);

// The left edge of a menu of width W centred in the view area right of the readout column.
S32 T_MENU_s32CenteredLeft(U32 u32Width);

// The title of a row: the navigation object the item names (with its list icon and its marker)
// when it names one that is loaded, else the item's own title in the current language (English,
// widened in the 16-bit languages, when that entry is missing). An M_ACTION_EXT item shown as
// an icon only has an empty title. pTitle is terminated in the language's width.
void T_MENU_vRowTitle(const menu_item* pItem, char* pTitle, U32 u32TitleBytes, const ICON** ppListIcon,
                      const ICON** ppMarker);
// TRUE when the item is an action list whose FourCharId names one of the navigation ids and
// that object is loaded (its index was valid at the last width pass).
BOOLEAN T_MENU_bNamesLoadedNavObject(const menu_item* pItem);
// The name of route k of s_CursoredRouteList in the screen form, or FALSE when none is loaded.
BOOLEAN T_MENU_bCursoredRouteName(U32 k, char* pName, U32 u32NameBytes);
// Appends a text (8-bit, or 16-bit in the 16-bit languages; 8-bit text is widened there) to
// pDest within u32DestBytes, terminated in the language's width.
void T_MENU_vAppendText(char* pDest, U32 u32DestBytes, const char* pSource);
