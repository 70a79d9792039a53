// The NMEA 2000 source selection, gateway and unit menus: per data category and instance the
// devices the user may pick to feed the instruments ("NMEA2K Gateway" under "Accessories",
// its thirteen category sub-menus under "NMEA2K Sources", rebuilt from the source lists each
// time the user opens it), and the two unit selectors "Units - NMEA2K Pressure" and
// "Units-Volume" under "Setup". Registration runs on the view task; the build and the
// callbacks on the menu task, the build under RES_DATA_SOURCE.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "n2k/n2k_types.h"

constexpr U32 N2K_MENU_ENTRIES = 128;
constexpr U32 N2K_MENU_TEXT_SIZE = 128;

struct T_MenuItemContext {
  U32 eSourceType;
  U8 u8Instance;
  U32 u32Index;
};

void GUI_vRegisterGatewayMenus(void);
void GUI_vUnRegisterGatewayMenus(void);
void GUI_vSetupDataSourceMenus(void);
BOOLEAN GUI_bSetupDataSourceMenuItems(DB_TEXT_TABLE pMenuName, U32 eSourceType, U8 u8Instance);
BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context);
BOOLEAN GUI_bUserSelectDataSource(U32 u32Context);
void GUI_vRegisterNMEA2KUnits(void);
void GUI_vUnRegisterNMEA2KUnits(void);

// The menu text of a source text (64 bytes at most read): the first line dropped, the second
// line, ", SN" where the second line feed stands, the third line; cut to 63 characters and
// terminated. pcOut holds N2K_MENU_TEXT_SIZE bytes.
void N2K_MENU_vSourceText(const char* pcSource, char* pcOut);
// Entries registered by the last build, and the text and context of one (tests, tools).
U32 N2K_MENU_u32EntryCount(void);
const char* N2K_MENU_pcEntryText(U32 u32Entry);
// The language table of the category sub-menu of a category and instance (null for none),
// and "NMEA2K Sources".
DB_TEXT_TABLE N2K_MENU_pCategoryName(U32 eSourceType, U8 u8Instance);
DB_TEXT_TABLE N2K_MENU_pSourcesName(void);
// Back to the state before the first build (tests).
void N2K_MENU_vReset(void);
