// The fishing-area prediction menu's own small menu model: three tabs ("Options", "Species",
// "Advanced") of items, each item possibly holding a popup or flyout list of entries, a flyout
// entry possibly holding a third-level list. Every value lives in a data-store item "CS01" to
// "CS40". The model's operations, the whole tree with its choices and defaults, the reactions to
// value changes, the eleven preset searches and the two search builders. Items are identified by
// the English entry (0) of their title tables.
#pragma once

#include <atomic>

#include "base/types.h"
#include "core/store/h_database.h"
#include "fishing/sfs_search.h"

// A language text table of the menu: entry 0 is the English text (the only one used).
constexpr U32 SFS_TEXT_LANGUAGES = 27;
typedef const char* const SFS_TEXT[SFS_TEXT_LANGUAGES];

typedef enum SFS_MenuTypeTag : S32 {
  SELECTOR = 0,
  ACTION = 1,
  CHECKBOX = 2,
  POPUP = 3,
  FLYOUT = 4,
  FLYOUT_SUBMENU = 5,
  SLIDER = 6,
  PNG_ACTION = 7,
} SFS_Menu_Type;

constexpr S16 SFS_MAX_CHOICES = 15;

struct SFS_menu_item {
  DB_TEXT_TABLE pMenuTitle;
  DB_TEXT_TABLE pParentMenuTitle;
  DB_TEXT_TABLE pChoices[SFS_MAX_CHOICES];
  SFS_Menu_Type eMenuType;
  S16 s16NumChoices;
  S16 s16CurrentSelection;
  S16 s16CurrentSubMenuIndex;
  S16 s16CurrentFlyoutSubMenuIndex;
  S16 s16NumSubMenuItems;
  S16 s16NumFlyoutSubMenuItems;
  void (*p2Function)(void);
  SFS_menu_item* pNextMenu;
  SFS_menu_item* pSubMenu;
  SFS_menu_item* pFlyoutSubMenu;
  FOURCHARID fcid;
  BOOLEAN bActive;
};

typedef enum SFS_TabTag : S16 { SFS_OPTIONS = 0, SFS_SPECIES = 1, SFS_ADVANCED = 2, SFS_NUM_TABS = 3 } SFS_TAB_ID;

struct SFS_TAB {
  DB_TEXT_TABLE pTabTitle;
  S16 s16CurrentMenuIndex;  // 0: the cursor is on the tab row; 1..N: on the N-th item
  S16 s16NumMenuItems;
  SFS_menu_item* pFirstItem;
};

// The task's state, shared by the task, the menu model and the menu layer. Values one thread
// writes and another reads without a lock are atomic.
struct T_BITEPLANNER_STATE {
  SFS_TAB SFSMenuTabs[SFS_NUM_TABS];
  std::atomic<S16> s16CurrentTab;
  std::atomic<SFS_menu_item*> pSelectedMenuItem;
  std::atomic<SFS_menu_item*> pFirstSubmenu;
  std::atomic<SFS_menu_item*> pSelectedSubmenuItem;
  std::atomic<SFS_menu_item*> pFirstFlyoutSubmenu;
  std::atomic<SFS_menu_item*> pSelectedFlyoutSubmenuItem;
  std::atomic<S16> s16ActiveSubMenus;
  std::atomic<S16> s16TopMenuIndex, s16BottomMenuIndex;
  std::atomic<BOOLEAN> bScrollUp, bScrollDown;
  std::atomic<BOOLEAN> bPopupMenuUp;
  char cLakeName[128];  // display name of the menu's lake
  SFS_FISH_SEARCH_INFO* pFishSearch;
  CAdvancedSearchData* AdvancedSearch;
  std::atomic<BOOLEAN> bSFSLoadingComplete;
  std::atomic<BOOLEAN> bBiteplannerMenuUp;
  std::atomic<BOOLEAN> bFirstBoot;
  std::atomic<BOOLEAN> bReloadSpecies;
  std::atomic<BOOLEAN> bSearching;
  std::atomic<BOOLEAN> bNoResults;
  std::atomic<BOOLEAN> bSearchRunning;  // the task's own search call has not returned yet
  std::atomic<BOOLEAN> bShutDown;       // CMD_ID_SHUTDOWN handled: the model is gone
  std::atomic<UNIT_TYPE> eCurrentDepthUnit;
};
extern T_BITEPLANNER_STATE g_Biteplanner;

// Titles and choice tables used beyond the model (English entry 0).
extern SFS_TEXT sfsTxtOptions, sfsTxtSpecies, sfsTxtAdvanced;
extern SFS_TEXT sfsTxtDisplayResults, sfsTxtClearResults, sfsTxtSelectLake, sfsTxtClearCriteria;
extern SFS_TEXT sfsTxtTargetSpecies, sfsTxtTimeOfYear, sfsTxtTimeOfDay, sfsTxtWeather, sfsTxtWind, sfsTxtWater;
extern SFS_TEXT sfsTxtExecuteSearch, sfsTxtPresetSearches, sfsTxtLakeRegion, sfsTxtDepthSlope, sfsTxtSunDirection;
extern SFS_TEXT sfsTxtProximity, sfsTxtStructure, sfsTxtEntireLake, sfsTxtLimitSpots;
extern SFS_TEXT sfsTxtUnknown, sfsTxtSelect;

// The id of a data-store item named at run time (four characters).
inline FOURCHARID SFS_Fcid(const char* id) {
  return static_cast<FOURCHARID>(static_cast<U8>(id[0])) | static_cast<FOURCHARID>(static_cast<U8>(id[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(id[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(id[3])) << 24;
}

// The English text of a title table ("" for none).
const char* SFS_pcText(DB_TEXT_TABLE pText);

// The model.
BOOLEAN T_BITEPLANNER_vAddMenu(S16 s16Tab, SFS_menu_item* pNewMenu, DB_TEXT_TABLE pString1, DB_TEXT_TABLE pString2);
void T_BITEPLANNER_vResetValue(DB_TEXT_TABLE pString, DB_TEXT_TABLE pParent, S16 s16Tab, S16 s16Value);
void T_BITEPLANNER_vActivateSubMenuItem(DB_TEXT_TABLE pSubMenuTitle, DB_TEXT_TABLE pMenuTitle, BOOLEAN bActive,
                                        S16 s16Tab);
// The top-level item titled pTitle of a tab, or its entry titled pEntry (null: the item itself).
SFS_menu_item* T_BITEPLANNER_pFindItem(S16 s16Tab, const char* pTitle, const char* pEntry);
void T_BITEPLANNER_vFreeMenus(S16 s16Tab);
// A zeroed item from a slab of items (a 4,096-byte pool block holds about twenty); null when no
// slab has room and the pools give no block for a new one.
SFS_menu_item* T_BITEPLANNER_pNewItem(void);
// Gives an item back to its slab; the slab goes back to the pools with its last item.
void T_BITEPLANNER_vFreeItem(SFS_menu_item* p);

// The popup's scroll window: the count of shown entries; the window (only while the layer draws
// a popup); the window computed at once (the key handler, after every cursor move).
void T_BITEPLANNER_vSetActiveMenuItems(void);
void T_BITEPLANNER_vFindTopAndBottom(void);
void T_BITEPLANNER_vComputeTopAndBottom(void);
// The n-th (1-based) shown entry of a popup list, or null.
SFS_menu_item* T_BITEPLANNER_pNthActiveEntry(SFS_menu_item* pFirst, S16 s16N);
// The selection pointers from the cursor indexes (the layer's per-frame resolution, also run by
// the key handler so that a key never acts on a stale selection).
void T_BITEPLANNER_vResolveSelection(void);

// The tabs' builders.
void T_BITEPLANNER_vSetupOptionsTab(void);
void T_BITEPLANNER_vSetupSpeciesTab(void);
void T_BITEPLANNER_vSetupAdvancedTab(void);

// Reactions to value changes, refill of the species-dependent choices.
void T_BITEPLANNER_vHandleNewData(FOURCHARID FourCharId, DB_DATA_TYPE* pValue);
void T_BITEPLANNER_vModifyMenu(DB_TEXT_TABLE pTitle);

// Menu actions.
void T_BITEPLANNER_vClearCriteria(void);
void T_BITEPLANNER_vClearResults(void);
void T_BITEPLANNER_vExecSpeciesSearch(void);
void T_BITEPLANNER_vExecAdvancedSearch(void);
void T_BITEPLANNER_vSetDepth(S32 s32Upper, S32 s32Lower);
void T_BITEPLANNER_vResetMenus(void);
void T_BITEPLANNER_vLoadShallowStructure(void);
void T_BITEPLANNER_vLoadShallowSpots(void);
void T_BITEPLANNER_vLoadShallowShelves(void);
void T_BITEPLANNER_vLoadMidDepthStructure(void);
void T_BITEPLANNER_vLoadMidDepthSpots(void);
void T_BITEPLANNER_vLoadDeepStructure(void);
void T_BITEPLANNER_vLoadDeepSpots(void);
void T_BITEPLANNER_vLoadDeepShelves(void);
void T_BITEPLANNER_vLoadOtherDrops(void);
void T_BITEPLANNER_vLoadOtherWeedline(void);
void T_BITEPLANNER_vLoadOtherThermocline(void);

// Builders of a search request (what the search actions hand the engine), for the actions and
// tests: the species condition with the weather, wind and water adjustments; the advanced record.
BOOLEAN T_BITEPLANNER_bBuildSpeciesSearch(FISH_INFO_SPECIES_SEARCH_INFO* pOut);
void T_BITEPLANNER_vBuildAdvancedSearch(CAdvancedSearchData* pOut);
