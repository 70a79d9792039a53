/*
 * Lets the user choose which source feeds each data category, and offers two unit selectors.
 * Registration hangs the category sub-menus under the gateway menu and hands it
 * GUI_vSetupDataSourceMenus as its action. That build drops the entries of the previous one, then
 * walks s_categories and appends one check-list entry per source to tables that share one entry
 * number. The menu gets that number as context, and both callbacks use it to find the type,
 * instance and list index again in s_aMenuItemContext.
 */
#include "n2k/menus/n2k_source_menus.h"

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/text/u_wstring.h"
#include "n2k/nmea2k_source.h"
#include "n2k/n2k_seams.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE NMEA2K_Gateway = U_WSTRING_ENGLISH_TEXTS("NMEA2K Gateway");
TABLE NMEA2K_Sources = U_WSTRING_ENGLISH_TEXTS("NMEA2K Sources");
TABLE Engine_1 = U_WSTRING_ENGLISH_TEXTS("Engine 1");
TABLE Engine_2 = U_WSTRING_ENGLISH_TEXTS("Engine 2");
TABLE Tank_1 = U_WSTRING_ENGLISH_TEXTS("Tank 1");
TABLE Tank_2 = U_WSTRING_ENGLISH_TEXTS("Tank 2");
TABLE Speed_Through_Water = U_WSTRING_ENGLISH_TEXTS("Speed Through Water");
TABLE Depth = U_WSTRING_ENGLISH_TEXTS("Depth");
TABLE Attitude = U_WSTRING_ENGLISH_TEXTS("Attitude");
TABLE Heading = U_WSTRING_ENGLISH_TEXTS("Heading");
TABLE Air_Temperature = U_WSTRING_ENGLISH_TEXTS("Air Temperature");
TABLE Water_Temperature = U_WSTRING_ENGLISH_TEXTS("Water Temperature");
TABLE Humidity = U_WSTRING_ENGLISH_TEXTS("Humidity");
TABLE Pressure = U_WSTRING_ENGLISH_TEXTS("Pressure");
TABLE Wind = U_WSTRING_ENGLISH_TEXTS("Wind");
TABLE Units_Pressure = U_WSTRING_ENGLISH_TEXTS("Units - NMEA2K Pressure");
TABLE Units_Volume = U_WSTRING_ENGLISH_TEXTS("Units-Volume");
TABLE hPa_kPa = U_WSTRING_ENGLISH_TEXTS("hPa/kPa");
TABLE inHg_PSI = U_WSTRING_ENGLISH_TEXTS("inHg/PSI");
TABLE Liters = U_WSTRING_ENGLISH_TEXTS("Liters");
TABLE US_Gallons = U_WSTRING_ENGLISH_TEXTS("U.S. Gallons");

// "NMEA2K Sources", then the thirteen categories.
const DB_TEXT_TABLE aMenuNamesDataSource[14] = {NMEA2K_Sources, Engine_1, Engine_2, Tank_1, Tank_2,
                                                Speed_Through_Water, Depth, Attitude, Heading, Air_Temperature,
                                                Water_Temperature, Humidity, Pressure, Wind};

// The type and instance choose the source list; the name is both the sub-menu's text and the
// parent under which its sources are registered.
struct Category {
  DB_TEXT_TABLE name;
  MENU_PRIORITY priority;
  U32 type;
  U8 instance;
};
// The order must match aMenuNamesDataSource from its element 1 on, because registration pairs the
// two by position.
const Category s_categories[13] = {
    {Engine_1, MENU_DATA_SOURCES_ENGINESOURCES_1, e_NMEA2kSourceEngine, 1},
    {Engine_2, MENU_DATA_SOURCES_ENGINESOURCES_2, e_NMEA2kSourceEngine, 2},
    {Tank_1, MENU_DATA_SOURCES_FUELTANKSOURCES_1, e_NMEA2kSourceTank, 1},
    {Tank_2, MENU_DATA_SOURCES_FUELTANKSOURCES_2, e_NMEA2kSourceTank, 2},
    {Speed_Through_Water, MENU_DATA_SOURCES_STW, e_NMEA2kSourceSpeed, 1},
    {Depth, MENU_DATA_SOURCES_DEPTH, e_NMEA2kSourceDepth, 1},
    {Attitude, MENU_DATA_SOURCES_ATTITUDE, e_NMEA2kSourceAttitude, 1},
    {Heading, MENU_DATA_SOURCES_HEADING, e_NMEA2kSourceHeading, 1},
    {Air_Temperature, MENU_DATA_SOURCES_TEMPAIR, e_NMEA2kSourceTempAir, 1},
    {Water_Temperature, MENU_DATA_SOURCES_TEMPWATER, e_NMEA2kSourceTempWater, 1},
    {Humidity, MENU_DATA_SOURCES_HUMIDITY, e_NMEA2kSourceHumidity, 1},
    {Pressure, MENU_DATA_SOURCES_PRESSURE, e_NMEA2kSourcePressure, 1},
    {Wind, MENU_DATA_SOURCES_WIND, e_NMEA2kSourceWind, 1},
};

// Choices and values pair by position: picking hPa/kPa at index 0 stores U_KPA, inHg/PSI at index
// 1 stores U_PSI. The volume arrays below work the same way.
const DB_TEXT_TABLE s_pressureChoices[2] = {hPa_kPa, inHg_PSI};
const U32 s_pressureValues[2] = {U_KPA, U_PSI};
const DB_TEXT_TABLE s_volumeChoices[2] = {Liters, US_Gallons};
const U32 s_volumeValues[2] = {U_LITRES, U_USGALLONS};

// Row i of this table and of the three below describes the same entry; s_u32CntMenuItems is both
// the number of rows in use and the next free row.
T_MenuItemContext s_aMenuItemContext[N2K_MENU_ENTRIES];
char s_strSourceName[N2K_MENU_ENTRIES][N2K_MENU_TEXT_SIZE];
// Every language of an entry points to the same s_strSourceName row, as a device text has no
// translations. The pointers stay fixed while the text under them is rewritten by each build.
const char* s_MenuItemName[N2K_MENU_ENTRIES][DB_LANGUAGE_COUNT];
DB_TEXT_TABLE s_MenuName[N2K_MENU_ENTRIES];
U32 s_u32CntMenuItems = 0;
BOOLEAN s_bInited = FALSE;

// The list texts of one build: 256 texts of 64 bytes.
char s_acList[256][N2K_SOURCE_TEXT_SIZE];

// TRUE only if the fetch succeeds and the item is marked valid; the value itself is dropped.
BOOLEAN s_bValidU32(FOURCHARID id) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  return (H_DATABASE_bFetchU32(id, &v, &bValid, nullptr) && bValid) ? TRUE : FALSE;
}

}  // namespace

// Copies nothing until the first line feed has passed. For example "Acme\nGPS 1\n1234" gives "GPS
// 1, SN1234".
void N2K_MENU_vSourceText(const char* pcSource, char* pcOut) {
  // Clearing the whole buffer supplies the terminator, since at most 63 characters are written
  // after it, and leaves an empty text for a null source.
  std::memset(pcOut, 0, N2K_MENU_TEXT_SIZE);
  if (pcSource == nullptr) return;
  U32 out = 0;
  U32 lineFeeds = 0;
  for (U32 i = 0; i < N2K_SOURCE_TEXT_SIZE && pcSource[i] != '\0' && out < 63; ++i) {
    const char c = pcSource[i];
    if (c == '\n') {
      // Only the second line feed becomes ", SN"; the first just starts the output, and a third or
      // later one vanishes without a separator.
      if (++lineFeeds == 2) {
        for (const char* p = ", SN"; *p != '\0' && out < 63; ++p) pcOut[out++] = *p;
      }
      continue;
    }
    if (lineFeeds >= 1) pcOut[out++] = c;
  }
}

void GUI_vRegisterGatewayMenus(void) {
  U_MENU_bRegisterMainSubMenuWithAction(NMEA2K_Gateway, menu_text::Accessories, MENU_GATEWAY, aMenuNamesDataSource,
                                        aMenuNamesDataSource, nullptr, 1, M_BASIC, GUI_vSetupDataSourceMenus);
  // Each category's own entry of the name list (the registration keeps the pointer).
  for (U32 k = 0; k < 13; ++k) {
    // Element 0 is the parent's own name, hence k + 1: k = 0 pairs Engine_1 with the first row of
    // s_categories.
    const DB_TEXT_TABLE* names = &aMenuNamesDataSource[k + 1];
    U_MENU_bRegisterSubMenuSubMenu(*names, NMEA2K_Sources, nullptr, s_categories[k].priority, names, names, nullptr,
                                   1, M_BASIC);
  }
}

void GUI_vUnRegisterGatewayMenus(void) {
  U_MENU_bUnregisterMainMenuItem(NMEA2K_Gateway, menu_text::Accessories);
  N2K_SEAM(T_ETHERNET_vHandleNMEA2kNetSourceStatus)(FALSE, 255);
}

void GUI_vSetupDataSourceMenus(void) {
  L_MUTEX_LockWait(RES_DATA_SOURCE);
  // The pointers always lead to the same rows, so filling them once is enough for all later
  // builds.
  if (!s_bInited) {
    for (U32 i = 0; i < N2K_MENU_ENTRIES; ++i) {
      for (U32 l = 0; l < DB_LANGUAGE_COUNT; ++l) s_MenuItemName[i][l] = s_strSourceName[i];
    }
    s_bInited = TRUE;
  }
  // Removal comes first because it needs the old count and the old name pointers, and because the
  // build below overwrites the texts those entries show.
  for (U32 i = 0; i < s_u32CntMenuItems; ++i) U_MENU_bUnregisterSubMenuItem(s_MenuName[i], s_MenuItemName[i]);
  s_u32CntMenuItems = 0;
  // The result is not used: a category that adds no entries does not stop the ones after it.
  for (const Category& c : s_categories) GUI_bSetupDataSourceMenuItems(c.name, c.type, c.instance);
  L_MUTEX_Unlock(RES_DATA_SOURCE);
}

// Adds entries only for two or more sources, as fewer leave nothing to choose: one source returns
// FALSE, none returns TRUE. It uses the shared s_acList and entry tables, so it relies on the
// caller holding RES_DATA_SOURCE.
BOOLEAN GUI_bSetupDataSourceMenuItems(DB_TEXT_TABLE pMenuName, U32 eSourceType, U8 u8Instance) {
  U32 n = NMEA2kSource_u32GetSourceCount(eSourceType);
  std::memset(s_acList, 0, sizeof s_acList);
  NMEA2kSource_u32GetSourceInfo(eSourceType, u8Instance, &s_acList[0][0], 256);
  // The count can exceed the 256 rows that the list holds, so it is clipped before it serves as
  // the loop bound.
  if (n > 256) n = 256;
  if (n == 1) return FALSE;
  if (n == 0) return TRUE;
  // The 128 entries are shared by all categories: with 100 in use, a category of 40 sources adds
  // only its first 28.
  for (U32 i = 0; i < n && s_u32CntMenuItems < N2K_MENU_ENTRIES; ++i) {
    const U32 entry = s_u32CntMenuItems;
    // Cut to 63 characters before the conversion, so that the 16-bit form and its two-byte
    // end fit the 128-byte row too.
    N2K_MENU_vSourceText(s_acList[i], s_strSourceName[entry]);
    U_WSTRING_vReplaceNarrowWithWide(s_strSourceName[entry]);
    // The position i in the source list is what the callbacks later compare with, or set as, the
    // selected index.
    s_aMenuItemContext[entry] = {eSourceType, u8Instance, i};
    if (!U_MENU_bRegisterSubMenuCheckListMenu(s_MenuItemName[entry], pMenuName, nullptr,
                                              static_cast<MENU_PRIORITY>(MENU_DATA_SOURCES_LIST_START + entry), entry,
                                              GUI_bIsDataSourceSelected, GUI_bUserSelectDataSource, M_BASIC)) {
      return TRUE;
    }
    // The row counts as used only once its registration has succeeded, so the next build
    // unregisters exactly what was registered, and a failed row is used again.
    s_MenuName[entry] = pMenuName;
    ++s_u32CntMenuItems;
  }
  return TRUE;
}

// Asks for the selected index anew on each call, so the answer follows a changed selection without
// a rebuild.
BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context) {
  if (u32Context >= N2K_MENU_ENTRIES) return FALSE;
  const T_MenuItemContext& c = s_aMenuItemContext[u32Context];
  return NMEA2kSource_u32GetSourceIndex(c.eSourceType, c.u8Instance) == c.u32Index ? TRUE : FALSE;
}

// The outcome of the selection decides the key click and is also passed back to the menu.
BOOLEAN GUI_bUserSelectDataSource(U32 u32Context) {
  if (u32Context >= N2K_MENU_ENTRIES) return FALSE;
  const T_MenuItemContext& c = s_aMenuItemContext[u32Context];
  const BOOLEAN ok = NMEA2kSource_bSetSelectedSource(c.eSourceType, c.u8Instance, c.u32Index);
  L_SEMA_Signal(ok ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  return ok;
}

// The defaults are written before the selectors are registered, and only where no valid value is
// stored, so an earlier choice of the user survives.
void GUI_vRegisterNMEA2KUnits(void) {
  if (!s_bValidU32(FCID("SUPN"))) H_DATABASE_bUpdateValueU32(FCID("SUPN"), U_PSI, P_NORMAL);
  if (!s_bValidU32(FCID("SUFR"))) H_DATABASE_bUpdateValueU32(FCID("SUFR"), U_USGALLONS, P_NORMAL);
  U_MENU_bRegisterMainSelectorMenu(Units_Pressure, menu_text::Setup, MENU_UNITS_PRESSURE, FCID("SUPN"), 2,
                                   s_pressureChoices, s_pressureValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Units_Volume, menu_text::Setup, MENU_UNITS_VOLUME, FCID("SUFR"), 2,
                                   s_volumeChoices, s_volumeValues, M_BASIC);
}

void GUI_vUnRegisterNMEA2KUnits(void) {
  U_MENU_bUnregisterMainMenuItem(Units_Pressure, menu_text::Setup);
  U_MENU_bUnregisterMainMenuItem(Units_Volume, menu_text::Setup);
}

U32 N2K_MENU_u32EntryCount(void) { return s_u32CntMenuItems; }
// After a build the text is in its 16-bit form despite the char pointer. An entry number at or
// beyond the count gives null.
const char* N2K_MENU_pcEntryText(U32 u32Entry) {
  return u32Entry < s_u32CntMenuItems ? s_strSourceName[u32Entry] : nullptr;
}
// Type and instance must both match: the engine type with instance 2 gives Engine_2, with instance
// 3 null.
DB_TEXT_TABLE N2K_MENU_pCategoryName(U32 eSourceType, U8 u8Instance) {
  for (const Category& c : s_categories) {
    if (c.type == eSourceType && c.instance == u8Instance) return c.name;
  }
  return nullptr;
}
DB_TEXT_TABLE N2K_MENU_pSourcesName(void) { return NMEA2K_Sources; }
// Leaves s_bInited and the name pointers alone, as they still lead to the right rows.
void N2K_MENU_vReset(void) {
  s_u32CntMenuItems = 0;
  std::memset(s_strSourceName, 0, sizeof s_strSourceName);
}
