// Open menus and the active menu list of the menu task. At most one menu is open; which one is
// published in "CMNU". From the open menu the task builds the active list (at most 80 items,
// filtered by the user mode "CUSR") that the menu layers draw and the menu keys move through
// and edit. This module opens every kind of menu, closes them (with the 400 ms hold of the
// EXIT key), frames key events, and serves the calls other tasks make directly.
//
// Locking: everything declared here is guarded by RES_MENU. The menu task holds it while it
// handles a message; the menu layers take it on the view task's thread; the direct calls below
// take it themselves (the lock nests, so callbacks on the menu task's thread are unaffected).
// Lock order: RES_MENU before RES_MESSAGEBOX_CONF and RES_ALARMLIST. A caller that already
// holds one of those two and asks to close the menus has the close done by the menu task.
#pragma once

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "ui/menu/t_menu.h"
#include "ui/keys/u_keyboard.h"

// Holds RES_MENU for the scope it lives in.
class MenuResourceLock {
 public:
  MenuResourceLock() { L_MUTEX_LockWait(RES_MENU); }
  ~MenuResourceLock() { L_MUTEX_Unlock(RES_MENU); }
  MenuResourceLock(const MenuResourceLock&) = delete;
  MenuResourceLock& operator=(const MenuResourceLock&) = delete;
};

constexpr int MENU_MAX_ACTIVE_ITEMS = 80;  // entries of the active list
constexpr int MENU_MAX_LEVELS = 4;         // sub-menu levels below a hot, main or info menu
constexpr S32 MENU_WINDOW_ROWS = 9;        // visible rows of every menu but the quick-setup menu
constexpr S32 QUICK_MENU_WINDOW_ROWS = 4;
constexpr S32 QUICK_MENU_WINDOW_ROWS_ICE = 6;  // on an ice-fishing model
constexpr U32 MENU_EXIT_HOLD_TICKS = 400;      // EXIT stays with the menu task after a close
constexpr U32 MENU_SIDEWAYS_GUARD_TICKS = 500; // a held pad turned sideways is ignored after a move

// Keys the menu task takes while a menu is open, and releases when it closes.
constexpr U32 MENU_KEYS_OPEN = 0xFB8A;     // view, exit, mark, go-to, info, soft keys, 0x4000, 0x8000
constexpr U32 MENU_KEYS_CLOSE = 0xFB92;    // the open mask with the cursor key, without exit
constexpr U32 MENU_KEYS_QUICK = 0xFFEE;    // every key but power and cursor
constexpr U32 MENU_KEYS_VIEW_EXIT = 0x000A;

// Visible range and highlighted entry saved per sub-menu level (the drawing writes them).
struct MENU_ITEM_RANGE {
  S32 s32_BottomMenuItem;
  S32 s32_TopMenuItem;
  S32 s32_LastActiveMenuIndex;
};

// ---- The registry (ui/menu/t_menu.cpp)
extern menu_tab s_mainMenuTabs[NUM_TAB_PRIORITIES];
extern SUB_MENU s_subMenus[MENU_NUM_SUB_MENUS];
extern HOT_MENU s_hotMenus[MENU_NUM_HOT_MENUS];
extern USED_BY_ALL_HOT_MENUS s_savedHotMenuItems;
extern QUICK_MENU s_quickMenu;
extern INFO_MENU_TYPE s_infoMenus[MENU_NUM_INFO_MENUS];
extern FLOATING_MENU_TYPE s_floatingMenus[MENU_NUM_FLOATING_MENUS];
extern SINGLE_CENTERED_MENU_TYPE s_singleCenteredMenus;
extern S32 s_lastTabIndex;
extern S32 s_SubMenuIndex;
extern S32 s_InfoMenuIndex;

// ---- The open menu
extern ACTIVE_MENU s_activeMenu;
extern menu_item* s_activeMenuList[MENU_MAX_ACTIVE_ITEMS];
extern S16 s_numActiveMenuItems;
extern S32 s_activeMenuItemIndex;  // the highlighted entry
extern S32 s_TopMenuItem;          // first visible entry of the main, hot and quick menus
extern S32 s_BottomMenuItem;       // last visible entry
extern S32 s_TopSubMenuItem;
extern S32 s_TopInfoMenuItem;
extern S32 s_TopFloatingMenuItem;
extern S32 s_TopSingleCenteredMenuItem;
extern S32 s_BottomInfoMenuItem;
extern BOOLEAN s_bLoopSelections;  // selectors wrap past their last choice
extern S32 s_currentTopOffset;     // rows of the highlighted entry within the window
extern S32 s_currentSubMenuTopOffset;
extern S32 s_currentInfoMenuTopOffset;
extern S32 s_currentFloatingMenuTopOffset;
extern S32 s_currentSingleCenteredMenuTopOffset;
extern S32 s_activeTab;  // the main-menu tab shown
extern U8 s_activeHotMenu;
extern S32 s_activeInfoMenu;
extern S32 s_activeFloatingMenu;
extern S32 s_activeSingleCenteredMenu;
extern S32 s_menuLevel;  // 0 .. MENU_MAX_LEVELS
extern ACTIVE_MENU s_callingMenu[MENU_MAX_LEVELS];
extern S32 s_activeSubMenu[MENU_MAX_LEVELS];
extern menu_item* s_subMenuCallingItem[MENU_MAX_LEVELS];
extern MENU_ITEM_RANGE MenuItemRange[MENU_MAX_LEVELS];
extern BOOLEAN s_bMenuItemActive;          // main menu: the list, not the tab strip, has the focus
extern DB_TEXT_TABLE s_pActiveItemTitle;   // main menu: the item to highlight after a rebuild
extern BOOLEAN s_bShowMenuList;            // hot menu: the list is shown
extern BOOLEAN s_bMenuHidden;
extern BOOLEAN s_bConfirmActive;           // an item's confirmation dialog is open
extern BOOLEAN s_repeatActive;             // a cursor direction is held
extern U32 s_u32LastCursorDown;            // the direction last pressed (CURSOR_ILLEGAL at start)
extern BOOLEAN s_bLeftRightActionStarted;
extern BOOLEAN s_bReregisterCursorKey;     // the cursor key is held without repeat
extern U32 s_timer;                        // tick of the last up/down move or hot-menu opening
// The sideways guard stands: s_timer was stamped and no new press of the cursor pad has begun
// since. Within MENU_SIDEWAYS_GUARD_TICKS of the stamp a sideways direction of the pad held
// through it is ignored (a thumb rolling off an up or down move, or a pad held while a hot
// menu opens, does not edit the row it meets); a new press always counts.
extern BOOLEAN s_bSidewaysGuard;
extern TIMER_INFO* s_pExitTimer;           // the menu task's exit timer (none: allocation failed)
extern BOOLEAN s_bActivatingMainMenu;
extern S32 s_s32MainMenuOffset;
extern BOOLEAN s_bReadoutMenuActivate;
extern U32 s_u32LastMainMenuIndex;
// The start-up quick-setup menu is shown (the start-up task's flag, shared).
extern std::atomic<BOOLEAN> s_bQuickConfigMenuDisplayed;
extern BOOLEAN s_bJumpIntoSubMenuReady;
extern BOOLEAN s_bBluetoothMobileOn;
// An ice-fishing model: the quick-setup window has 6 rows (shared with the start-up task).
extern std::atomic<BOOLEAN> s_bIceModel;
extern BOOLEAN bSwitchingLanguage;  // a language-mode warning is open

// ---- On the menu task's thread, RES_MENU held

// Allocates the exit timer and sets the open-menu state to its start (menu task start).
void T_MENU_vInitOpenMenuState(void);
// Stamps s_timer and raises the sideways guard (an up or down move, a hot menu's opening).
void T_MENU_vStartSidewaysGuard(void);
// The highlighted item of the active list, or none.
menu_item* T_MENU_pActiveItem(void);
// The level test of the active list for user mode u32Mode ("CUSR").
BOOLEAN T_MENU_bItemListed(MENU_USER_LEVEL level, U32 u32Mode);
// The hot menu of the current view and pane (the MENU key with no menu open); the main menu
// when that view has none.
void T_MENU_vActivateHotMenu(void);
// Switches to the main menu (from a hot menu, or directly).
void T_MENU_vActivateMainMenu(void);
// Opens sub-menu slot s32Slot one level below the open menu.
void T_MENU_vActivateSubMenu(S32 s32Slot);
// Opens the sub-menu with this name (slots 0 .. s_SubMenuIndex).
void T_MENU_vActiveSubMenuByMenuName(DB_TEXT_TABLE pMenuName);
// Close menus as the command table means it: a floating menu tells the navigation task first;
// an open quick-setup menu stays.
void T_MENU_vCloseMenus(void);
// Takes the menu keys (MENU_KEYS_OPEN and the cursor key).
void T_MENU_vTakeMenuKeys(void);
// Takes the cursor key again: without repeat for an M_LEFT_RIGHT_ACTION item, else with
// repeat and acceleration; only when it differs from the registration held.
void T_MENU_vRegisterCursorKeyleftRightAction(void);
// The framing of a key event (exit hold, T_MENU_vHandleKeys, the redraw request).
void T_MENU_vKeyEvent(MSG_KEY_CHANGE* pMessage);
// The exit timer's semaphore fired.
void T_MENU_vExitTimerSignalled(void);
// The hold of the EXIT key is on (a close happened less than 400 ms ago).
BOOLEAN T_MENU_bExitHoldActive(void);

// ---- Direct calls from other tasks (they take RES_MENU themselves)

// Closes the menus (an open quick-setup menu stays).
void T_MENU_vRemoveMenus(void);
// The closing itself; bWillPopNewMenu: another menu opens at once (the kind stays).
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu);
// Opens the main menu and in it the sub-menu named pMenuName, when armed; -1 when no
// sub-menu has the name, else 0.
S32 T_MENU_vJumpIntoSubMenu(DB_TEXT_TABLE pMenuName, BOOLEAN bKeyRegister);
void T_MENU_vSetJumpReady(BOOLEAN bReady);
// Closes the single-centred menu (the wireless remote's confirmation timed out).
void T_MENU_vDoRemoveSingleCenteredMenu(void);
// The single-centred menu's choice for the item titled pMenuTitle (see the module).
U32 T_MENU_u32GetSelection(DB_TEXT_TABLE pMenuTitle, char* pSelection);
// The title of the open menu: none for a hot menu.
DB_TEXT_TABLE T_MENU_aGetActiveMenuTitle(void);
// Row of the highlighted item on screen.
S32 T_MENU_s32GetMenuIndex(void);
// The open floating menu's go-to handler.
MENU_FUNCTION T_MENU_pGetFloatingMenuGoToKeyHandler(void);
// Closes a hot menu whose list is hidden while the item titled pMenuTitle is edited.
void T_MENU_vRemoveHotMenuListIfActive(DB_TEXT_TABLE pMenuTitle);
// Highlights the first listed item titled pMenuName.
void T_MENU_vSetSubMenuFocus(DB_TEXT_TABLE pMenuName);
// The title table of the main-menu tab whose English text is pEnglish (the tab in slot
// fallback when none is); none when that slot is free too.
DB_TEXT_TABLE T_MENU_pFindTab(const char* pEnglish, TAB_PRIORITY fallback);

// The module's text tables (27 languages).
namespace menu_open_text {
extern const char* const Radar_Installation_Warning[];
}  // namespace menu_open_text
