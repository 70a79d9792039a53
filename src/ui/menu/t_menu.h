// The menu task (MENUTASK): it owns every menu of the unit. Tasks post registrations
// (ui/menu/u_menu.h) and the task keeps them in its registry, fixed tables of linked item lists:
// 14 main-menu tabs, 100 sub-menus, 80 hot menus, the quick-setup menu, 4 info menus,
// 4 floating menus and the single-centred menu. Identity is by the address of a text table.
#pragma once

#include <vector>

#include "core/store/h_database.h"
#include "base/types.h"
#include "ui/menu/u_menu.h"

struct MSG_KEY_CHANGE;

// Which menu is open, published in "CMNU".
typedef enum tag_ACTIVE_MENU : U32 {
  NO_MENU = 0,
  QUICK_SETUP_MENU = 1,
  EVIVERE_MENU = 2,
  MAIN_MENU = 3,
  EVIVERE_SUB_MENU = 4,
  MAIN_SUB_MENU = 5,
  MAIN_SUB_MENU_1 = 6,
  MAIN_SUB_MENU_2 = 7,
  MAIN_SUB_MENU_3 = 8,
  INFO_MENU = 9,
  FLOATING_MENU = 10,
  SINGLE_CENTERED_MENU = 11,
  INFO_SUB_MENU = 12,
  MAIN_GRP_MENU = 13,
} ACTIVE_MENU;

constexpr U32 MENU_VALUE_TEXT_CHARS = 80;
constexpr int MENU_NUM_SUB_MENUS = 100;
constexpr int MENU_NUM_HOT_MENUS = 80;
constexpr int MENU_NUM_INFO_MENUS = 4;
constexpr int MENU_NUM_FLOATING_MENUS = 4;

// One registered item, owned by the list it is in.
struct menu_item {
  DB_TEXT_TABLE pMenuTitle;  // label and identity
  DB_DATA_TYPE value;
  char value_string[MENU_VALUE_TEXT_CHARS];
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;
  MENU_USER_LEVEL activeLevel;
  MENU_PRIORITY priority;
  menu_item* pNextMenu;
  const ICON* pMenuIcon;
  UNIT_TYPE units;
  DB_DATA_TYPE unitsValue;
  DATA_TYPE DataType;
  DATA_FORMAT dataFormat;
  BOOLEAN bActive;
};

struct menu_tab {
  DB_TEXT_TABLE pTabTitle;  // none: a free slot
  MENU_USER_LEVEL activeLevel;
  const ICON* pTabIcon;
  S16 numMenuItems;
  BOOLEAN bTabActive;
  menu_item* pFirstItem;
  menu_item* pLastItem;
};

struct QUICK_MENU {
  S16 numMenuItems;
  menu_item* pFirstItem;
  menu_item* pLastItem;
};

struct HOT_MENU {
  LAYER_ID view;  // 0: a free slot
  SPLIT_WINDOW_TYPE type;
  S16 numMenuItems;
  menu_item* pFirstItem;
  menu_item* pLastItem;
  S32 lastUsedMenuItem;
};

struct USED_BY_ALL_HOT_MENUS {
  S16 numMenuItems;
  menu_item* pFirstItem;
  menu_item* pLastItem;
};

struct SUB_MENU {
  DB_TEXT_TABLE pSubMenuName;
  const ICON* pHelperIcon;
  BOOLEAN menuRegistered;  // a slot once registered stays registered
  S16 numMenuItems;
  menu_item* pFirstItem;
  menu_item* pLastItem;
  S32 lastUsedMenuItem;
};

struct INFO_MENU_TYPE {
  DB_TEXT_TABLE pInfoMenuName;  // none: a free slot
  char aStrAltName[MENU_ALT_NAME_CHARS];
  BOOLEAN bDisplayAltName;
  S16 numMenuItems;
  menu_item* pFirstItem;
  menu_item* pLastItem;
};

struct FLOATING_MENU_TYPE {
  DB_TEXT_TABLE pFloatingMenuName;  // none: a free slot
  char aStrAltName[MENU_ALT_NAME_CHARS];
  BOOLEAN bDisplayAltName;
  MENU_FUNCTION GoToKeyHandler;
  MENU_FUNCTION ExitKeyHandler;
  S16 numMenuItems;
  menu_item* pFirstItem;
  menu_item* pLastItem;
};

struct SINGLE_CENTERED_MENU_TYPE {
  DB_TEXT_TABLE pSingleCenteredMenuName;
  S16 numMenuItems;
  menu_item* pFirstItem;
  menu_item* pLastItem;
  BOOLEAN bLoopSelection;
};

// The task entry.
void T_MENU_vMain(void);

// Builds an item from a registration (none when a sub-menu chooser finds no free slot).
BOOLEAN T_MENU_bMenuItemFill(menu_item* item, const MSG_ADD_MENU_ITEM* pMessage);
menu_item* T_MENU_pMenuItemInitEntry(const MSG_ADD_MENU_ITEM* pMessage);
// Places an item in a list; TRUE when it was added, FALSE when it replaced the item of the
// same title in place (the new block is freed).
BOOLEAN T_MENU_bInsertItem(menu_item** ppHead, menu_item** ppTail, menu_item* pItem);
// Declares sub-menu pNames[index] (icon pIcons[index] when given); its slot, or -1 when full.
S32 T_MENU_s32RegisterSubMenu(const DB_TEXT_TABLE* pNames, const ICON* const* pIcons, U32 index);
// Marks a menu as open: closes what is open first when activeMenu is not NO_MENU, then
// publishes it in "CMNU".
void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu);

// ---- Read-only inspection of the registry, for tests: a copy taken under the task's lock.
// Each list is the items in order (pNextMenu cleared in the copies).
struct T_MENU_LIST_SNAPSHOT {
  DB_TEXT_TABLE name;
  S16 numMenuItems;
  std::vector<menu_item> items;
};
struct T_MENU_SNAPSHOT {
  T_MENU_LIST_SNAPSHOT tabs[NUM_TAB_PRIORITIES];
  BOOLEAN bTabActive[NUM_TAB_PRIORITIES];
  MENU_USER_LEVEL tabLevel[NUM_TAB_PRIORITIES];
  T_MENU_LIST_SNAPSHOT subMenus[MENU_NUM_SUB_MENUS];
  BOOLEAN subMenuRegistered[MENU_NUM_SUB_MENUS];
  const ICON* subMenuIcon[MENU_NUM_SUB_MENUS];
  T_MENU_LIST_SNAPSHOT hotMenus[MENU_NUM_HOT_MENUS];
  LAYER_ID hotView[MENU_NUM_HOT_MENUS];
  SPLIT_WINDOW_TYPE hotType[MENU_NUM_HOT_MENUS];
  T_MENU_LIST_SNAPSHOT savedHotMenuItems;
  T_MENU_LIST_SNAPSHOT quickMenu;
  T_MENU_LIST_SNAPSHOT infoMenus[MENU_NUM_INFO_MENUS];
  T_MENU_LIST_SNAPSHOT floatingMenus[MENU_NUM_FLOATING_MENUS];
  char floatingAltName[MENU_NUM_FLOATING_MENUS][MENU_ALT_NAME_CHARS];
  BOOLEAN floatingDisplayAltName[MENU_NUM_FLOATING_MENUS];
  T_MENU_LIST_SNAPSHOT singleCentered;
  BOOLEAN bSingleCenteredLoop;
  S32 s32LastTabIndex;
  S32 s32SubMenuIndex;
  S32 s32InfoMenuIndex;
  ACTIVE_MENU activeMenu;
  BOOLEAN bMenuHidden;
  // The open menu and where its highlight is.
  S32 s32ActiveTab;          // the main-menu tab shown
  S32 s32MenuLevel;          // 0: the menu itself, 1..4: a sub-menu level below it
  S32 s32ActiveSubMenu;      // the slot of the open sub-menu (level above 0), else -1
  S32 s32ActiveHotMenu;      // slots of the open hot, info and floating menus
  S32 s32ActiveInfoMenu;
  S32 s32ActiveFloatingMenu;
  BOOLEAN bListFocus;        // main menu: the list, not the tab strip, has the focus
  BOOLEAN bActiveRow;        // a row is highlighted (activeRow holds a copy of it)
  menu_item activeRow;       // its value text refreshed as the menu shows it
  BOOLEAN bActiveRowWide;    // activeRow.value_string is 16-bit big-endian text
  BOOLEAN bConfirmActive;    // the highlighted row's "Confirm:" box is open
};
void T_MENU_vInspect(T_MENU_SNAPSHOT* pSnapshot);

// ---- Operations on the open menu (built with the menu drawing and keys)

// The view of the open hot menu's slot.
U32 T_MENU_u32GetHotMenuView(void);
// Opens the quick-configuration menu (its layer and the menu task's keys).
void T_MENU_vActivateQuickMenu(void);
// Builds the active menu list of the open menu again.
void T_MENU_vUpdateActiveMenuList(void);
// Closes the open menus; bWillPopNewMenu: another menu opens at once.
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu);
// A key event for the open menu.
void T_MENU_vHandleKeys(MSG_KEY_CHANGE* pMessage);
// Refreshes an item's value text (bForceUpdate: also when it is not shown).
void T_MENU_vUpdateDisplayStrings(menu_item* currentItem, BOOLEAN bForceUpdate);
// The openings the task's commands ask for.
void T_MENU_vActivateFloatingMenu(DB_TEXT_TABLE pFloatingMenuName);
void T_MENU_vActivateSingleCenteredMenu(BOOLEAN bDisplayMenu);
void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMessage);
void T_MENU_vActivateSpecifiedHotMenu(U32 u32View);
// The language-mode warning shown when "SLNG" and "SLNS" disagree.
void T_MENU_vRaiseLanguageModeWarning(U32 u32NewLanguage);

// The module's text tables (27 languages).
namespace menu_text {
extern const char* const User_Mode[];
extern const char* const Angler[];
extern const char* const Custom[];
}  // namespace menu_text
