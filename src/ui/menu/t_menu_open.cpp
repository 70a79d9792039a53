/*
 * Keeps track of which menu is open, which of its items are listed, which entry is highlighted and
 * which rows show, and moves this state as menus open, nest and close. An opening sets the kind,
 * level and highlight, clears the list, and then calls T_MENU_vUpdateActiveMenuList, which filters
 * the registered items by user mode, places the highlight and fits the window. Layers and keys are
 * registered around that step and given back by T_MENU_vDoRemoveMenus. After a close the EXIT key
 * may stay held for a short time, through a small state machine that the menu task finishes.
 * Functions that change the state take RES_MENU and call each other while holding it, so the mutex
 * has to let its owner lock it again.
 */
#include "ui/menu/t_menu_open.h"

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "base/layer_id.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/u_view.h"
#include "ui/menu/t_menu_keys.h"
#include "ui/menu/t_menu_services.h"
#include "ui/keys/u_keyboard.h"
#include "gfx/text/u_wstring.h"

// ---- The open-menu state (guarded by RES_MENU)

ACTIVE_MENU s_activeMenu = NO_MENU;
// Pointers to the registered items that passed the filters, in list order. Entries below
// s_numActiveMenuItems are valid; clearing the list just resets that count, so older pointers stay
// behind it and must not be read.
menu_item* s_activeMenuList[MENU_MAX_ACTIVE_ITEMS];
S16 s_numActiveMenuItems = 0;
S32 s_activeMenuItemIndex = 0;
S32 s_TopMenuItem = 0;
// Last visible row. Unlike the first row, which has one variable per kind of menu, this one is
// shared: s_vFitWindow sets it whichever first row it is given.
S32 s_BottomMenuItem = 0;
S32 s_TopSubMenuItem = 0;
S32 s_TopInfoMenuItem = 0;
S32 s_TopFloatingMenuItem = 0;
S32 s_TopSingleCenteredMenuItem = 0;
S32 s_BottomInfoMenuItem = 0;
BOOLEAN s_bLoopSelections = FALSE;
S32 s_currentTopOffset = 0;
S32 s_currentSubMenuTopOffset = 0;
S32 s_currentInfoMenuTopOffset = 0;
S32 s_currentFloatingMenuTopOffset = 0;
S32 s_currentSingleCenteredMenuTopOffset = 0;
S32 s_activeTab = 0;
U8 s_activeHotMenu = 0;
S32 s_activeInfoMenu = 0;
S32 s_activeFloatingMenu = -1;
S32 s_activeSingleCenteredMenu = 0;
// Depth of nesting: 0 is the menu that was opened first, 1 its sub-menu. The arrays below are
// written at the level being left, so the open sub-menu is described by entry s_menuLevel - 1, and
// s_menuLevel itself may equal MENU_MAX_LEVELS. Check the range before indexing with it.
S32 s_menuLevel = 0;
ACTIVE_MENU s_callingMenu[MENU_MAX_LEVELS];
S32 s_activeSubMenu[MENU_MAX_LEVELS];
// The item each sub-menu was opened from, so that the highlight can go back to it.
// s_pTakeCallingItem empties an entry as it reads it, and a non-null entry at the current level is
// what marks a return from a sub-menu.
menu_item* s_subMenuCallingItem[MENU_MAX_LEVELS];
MENU_ITEM_RANGE MenuItemRange[MENU_MAX_LEVELS];
// FALSE makes the next main menu build start at entry 0; TRUE lets it look for the entry to keep.
BOOLEAN s_bMenuItemActive = FALSE;
DB_TEXT_TABLE s_pActiveItemTitle = nullptr;
BOOLEAN s_bShowMenuList = FALSE;
BOOLEAN s_bMenuHidden = FALSE;
BOOLEAN s_bConfirmActive = FALSE;
BOOLEAN s_repeatActive = FALSE;
U32 s_u32LastCursorDown = CURSOR_ILLEGAL;
BOOLEAN s_bLeftRightActionStarted = FALSE;
// TRUE while the cursor key is registered in the form used for an M_LEFT_RIGHT_ACTION item. It has
// to match the real registration, because the key is registered again just when this flag and the
// highlighted item disagree.
BOOLEAN s_bReregisterCursorKey = FALSE;
U32 s_timer = 0;
BOOLEAN s_bSidewaysGuard = FALSE;
TIMER_INFO* s_pExitTimer = nullptr;
BOOLEAN s_bActivatingMainMenu = FALSE;
S32 s_s32MainMenuOffset = 0;
BOOLEAN s_bReadoutMenuActivate = FALSE;
U32 s_u32LastMainMenuIndex = 0;
BOOLEAN s_bJumpIntoSubMenuReady = FALSE;
BOOLEAN s_bBluetoothMobileOn = FALSE;
BOOLEAN bSwitchingLanguage = FALSE;

// The module's screen texts: one English text in both text forms until translations exist.
namespace menu_open_text {
const char* const Radar_Installation_Warning[NUMBER_OF_LANGUAGES] =
    U_WSTRING_ENGLISH_TEXTS("Change to a radar view before adjusting the installation settings");
}  // namespace menu_open_text
using namespace menu_open_text;

namespace {

constexpr U32 USER_MODE_BASIC = 1;
constexpr U32 RADAR_WARNING_SECONDS = 5;
constexpr LAYER_ID VECTRO_REMOTE_VIEW = VECTRO_REMOTE_VIEW_PRIORITY;

// The hold of the EXIT key after a close. A close on the menu task's thread starts the exit
// timer at once; a close on another thread (which the timer service would refuse, the timer
// being the menu task's) asks the menu task to start it with the time left. Only the menu task
// stops the timer; it is never released.
enum EXIT_HOLD : U8 { EXIT_HOLD_IDLE = 0, EXIT_HOLD_REQUESTED = 1, EXIT_HOLD_RUNNING = 2 };
// Guarded by RES_MENU. REQUESTED means that no timer runs yet and the menu task still has to start
// it; RUNNING means that the timer was started.
EXIT_HOLD s_exitHold = EXIT_HOLD_IDLE;
U32 s_u32ExitHoldStamp = 0;
// A close handed over by a caller that holds a lock ordered after RES_MENU.
std::atomic<bool> s_bCloseRequested{false};

// Holds RES_MENU for a scope, so early returns release it too. Copying is forbidden because a copy
// would unlock a second time.
class MenuLock {
 public:
  MenuLock() { L_MUTEX_LockWait(RES_MENU); }
  ~MenuLock() { L_MUTEX_Unlock(RES_MENU); }
  MenuLock(const MenuLock&) = delete;
  MenuLock& operator=(const MenuLock&) = delete;
};

bool s_bOnMenuTask(void) { return L_TASK_GetID(0) == TASK_MENUTASK; }

// Compares the English entry, so the result does not depend on the language in use. The match is
// exact: "Manual Tune" does not match "Tune". A null table or a null English entry gives false.
bool s_bEnglishIs(DB_TEXT_TABLE table, const char* text) {
  return table != nullptr && table[LANGUAGE_ENGLISH] != nullptr && strcmp(table[LANGUAGE_ENGLISH], text) == 0;
}

bool s_bEnglishBeginsWith(DB_TEXT_TABLE table, const char* text) {
  if (table == nullptr) return false;
  const int language = nCurrentLanguage();
  // A language number outside the table is replaced by English, and so is a null entry for the
  // current language below.
  const int index = language >= 0 && language < static_cast<int>(NUMBER_OF_LANGUAGES) ? language : static_cast<int>(LANGUAGE_ENGLISH);
  const char* entry = table[index];
  if (entry == nullptr) entry = table[LANGUAGE_ENGLISH];
  if (entry == nullptr) return false;
  if (U_WSTRING_bIsUnicodeLanguage() && language != LANGUAGE_ENGLISH) {
    // A 16-bit text: big-endian pairs, compared with the widened prefix.
    for (size_t i = 0; text[i] != '\0'; i++) {
      // For the prefix "NM" the entry has to start with the bytes 0, 'N', 0, 'M'. An entry that
      // ends early with a 0, 0 pair fails here, since the prefix character is not 0, and so the
      // loop does not read past that end.
      if (entry[2 * i] != 0 || entry[2 * i + 1] != text[i]) return false;
    }
    return true;
  }
  return strncmp(entry, text, strlen(text)) == 0;
}

void s_vPublish(ACTIVE_MENU kind) { H_DATABASE_bUpdateValueU32(FCID("CMNU"), kind, P_NORMAL); }

void s_vRegisterLayer(DRAW_FUNCTION* draw, LAYER_ID layer) {
  U_VIEW_bRegisterLayer(draw, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

// Falls back to mode 2 when the store has no valid value, including when the fetch fails after
// touching the variable. In mode 2 T_MENU_bItemListed accepts levels 0 to 2.
U32 s_u32UserMode(void) {
  U32 mode = 2;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("CUSR"), &mode, &bValid, nullptr) || !bValid) mode = 2;
  return mode;
}



// The hot slot of a view and pane, or -1.
S32 s_s32FindHotMenu(LAYER_ID view, S32 pane) {
  for (S32 slot = 0; slot < MENU_NUM_HOT_MENUS; slot++) {
    const HOT_MENU& hot = s_hotMenus[slot];
    if (hot.view == USED_BY_NONE || hot.view != view) continue;
    // A slot registered for the full window matches whatever pane is asked for. The first match in
    // slot order wins, so the order of registration decides between a full-window slot and one for
    // a single pane.
    if (hot.type == static_cast<SPLIT_WINDOW_TYPE>(pane) || hot.type == SPLIT_FULL_WINDOW) return slot;
  }
  return -1;
}

// The first visible row of the open menu's window.
S32* s_pTopOfOpenMenu(void) {
  switch (s_activeMenu) {
    case EVIVERE_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU:
      return &s_TopSubMenuItem;
    case INFO_MENU:
      return &s_TopInfoMenuItem;
    case FLOATING_MENU:
      return &s_TopFloatingMenuItem;
    case SINGLE_CENTERED_MENU:
      return &s_TopSingleCenteredMenuItem;
    default:
      return &s_TopMenuItem;
  }
}

// Brings the highlighted entry into a window of `rows` rows starting at *pTop and sets the
// last visible row.
void s_vFitWindow(S32* pTop, S32 rows) {
  const S32 n = s_numActiveMenuItems;
  // An empty list has no last row; both ends go to 0, and code that needs an item has to test
  // T_MENU_pActiveItem for null.
  if (n <= 0) {
    *pTop = 0;
    s_BottomMenuItem = 0;
    return;
  }
  if (*pTop < 0) *pTop = 0;
  if (*pTop > n - 1) *pTop = n - 1;
  // Moves the window by the least amount that shows the highlight. With 10 entries, 6 rows, first
  // row 0 and highlight 7, the window ends at row 5, so the first row becomes 7 - 6 + 1 = 2.
  if (s_activeMenuItemIndex < *pTop) *pTop = s_activeMenuItemIndex;
  if (s_activeMenuItemIndex > *pTop + rows - 1) *pTop = s_activeMenuItemIndex - rows + 1;
  S32 bottom = n < rows ? *pTop + n - 1 : *pTop + rows - 1;
  // Pulls a window that runs past the end back, so no rows stay blank while earlier entries are
  // hidden. With 10 entries, 6 rows and first row 7, the last row would be 12; it becomes 9 and
  // the first row 4. The highlight stays visible, as the first row only moves up here.
  if (bottom > n - 1) {
    bottom = n - 1;
    *pTop = n - rows < 0 ? 0 : n - rows;
  }
  s_BottomMenuItem = bottom;
}

void s_vAppend(menu_item* item) {
  // Entries beyond the capacity are dropped without notice.
  if (s_numActiveMenuItems < MENU_MAX_ACTIVE_ITEMS) s_activeMenuList[s_numActiveMenuItems++] = item;
}

// Finds an item by its address, not its title. Null and unlisted items both give -1, so callers
// can chain several candidates without testing each for null.
S32 s_s32IndexOf(const menu_item* item) {
  if (item == nullptr) return -1;
  for (S32 i = 0; i < s_numActiveMenuItems; i++) {
    if (s_activeMenuList[i] == item) return i;
  }
  return -1;
}

// Appends the items of a chain whose level suits the user mode. With bActiveOnly, used for info,
// floating and single centered menus, an item must also have bActive set.
void s_vListFrom(menu_item* head, U32 mode, bool bActiveOnly) {
  for (menu_item* item = head; item != nullptr && s_numActiveMenuItems < MENU_MAX_ACTIVE_ITEMS;
       item = item->pNextMenu) {
    if (!T_MENU_bItemListed(item->activeLevel, mode)) continue;
    if (bActiveOnly && !item->bActive) continue;
    s_vAppend(item);
  }
}

// The hot menu of the quick view-selection keeps only these rows.
bool s_bVirtualDisplayRow(const menu_item* item) {
  // The first four titles must match the English text exactly; the last one is compared by its
  // beginning and in the current language.
  for (const char* title : {"Sonar", "Radar", "Chart", "System"}) {
    if (s_bEnglishIs(item->pMenuTitle, title)) return true;
  }
  return s_bEnglishBeginsWith(item->pMenuTitle, "NMEA 2000");
}

// The item that opened the level just left, when returning from a sub-menu.
menu_item* s_pTakeCallingItem(void) {
  // Reads the entry of the current level, so it finds the item only once the level has been
  // lowered. A sub-menu opened at level 0 stores its caller in entry 0 and raises the level to 1;
  // back at level 0, entry 0 is found. It is emptied so that later rebuilds do not pull the
  // highlight back again.
  if (s_menuLevel < 0 || s_menuLevel >= MENU_MAX_LEVELS) return nullptr;
  menu_item* calling = s_subMenuCallingItem[s_menuLevel];
  s_subMenuCallingItem[s_menuLevel] = nullptr;
  return calling;
}

// Decides again on each build which tabs are usable, as the user mode may have changed, then lists
// the current tab and picks the highlight. Candidates are tried in order: the wanted title, the
// calling item, the previous item, the preset index.
void s_vBuildMainMenu(const menu_item* previous, U32 mode) {
  s_lastTabIndex = 0;
  for (S32 slot = 0; slot < static_cast<S32>(NUM_TAB_PRIORITIES); slot++) {
    menu_tab& tab = s_mainMenuTabs[slot];
    tab.bTabActive = tab.pTabTitle != nullptr && mode >= static_cast<U32>(tab.activeLevel) ? TRUE : FALSE;
    if (tab.bTabActive && slot >= 1) s_lastTabIndex = slot;
  }
  // A tab that the new mode hides cannot stay current, so the setup tab takes its place before the
  // list is built.
  if (s_activeTab < 0 || s_activeTab >= static_cast<S32>(NUM_TAB_PRIORITIES) || !s_mainMenuTabs[s_activeTab].bTabActive) {
    s_activeTab = SETUP_TAB_PRIORITY;
  }
  const menu_tab& tab = s_mainMenuTabs[s_activeTab];
  s_vListFrom(tab.pFirstItem, mode, false);
  if (!s_bMenuItemActive) {
    s_activeMenuItemIndex = 0;
    s_TopMenuItem = 0;
    return;
  }
  S32 index = -1;
  if (s_pActiveItemTitle != nullptr) {
    // The item with this title, or the last listed one before it when it is filtered out.
    S32 lastListed = -1;
    // Walks the full chain, not the filtered list, so that a hidden item still has a position.
    // With items A, B, C and B filtered out, looking for B finds lastListed 0 and highlights A. If
    // nothing is listed before the item, the index stays -1 and the other candidates are tried.
    // Titles are compared by table address.
    for (const menu_item* item = tab.pFirstItem; item != nullptr; item = item->pNextMenu) {
      const S32 at = s_s32IndexOf(item);
      if (item->pMenuTitle == s_pActiveItemTitle) {
        index = at >= 0 ? at : lastListed;
        break;
      }
      if (at >= 0) lastListed = at;
    }
  }
  if (index < 0) {
    menu_item* calling = s_pTakeCallingItem();
    index = s_s32IndexOf(calling);
    if (index < 0) index = s_s32IndexOf(previous);
    // The stored index counts only when there was no previous item, which is the case after the
    // list was cleared for an opening. Otherwise it would point at whatever item moved into that
    // place.
    if (index < 0 && previous == nullptr && s_activeMenuItemIndex < s_numActiveMenuItems) index = s_activeMenuItemIndex;
  }
  if (index < 0) {
    s_bMenuItemActive = FALSE;
    s_activeMenuItemIndex = 0;
    s_TopMenuItem = 0;
    s_pActiveItemTitle = nullptr;
    return;
  }
  s_activeMenuItemIndex = index;
}

// The highlight follows the item it was on: the calling item after a return from a sub-menu,
// else the previous item, else the index an opening set; gone: entry 0.
void s_vFollow(const menu_item* previous, bool bUseCalling) {
  S32 index = -1;
  if (bUseCalling) index = s_s32IndexOf(s_pTakeCallingItem());
  if (index < 0) index = s_s32IndexOf(previous);
  // A null previous item means that the list was cleared or the index was out of range. In the
  // first case the index was set on purpose by the opening and is kept if the new list reaches
  // that far: a saved index 7 with 5 entries falls back to 0.
  if (index < 0 && previous == nullptr && s_activeMenuItemIndex >= 0 && s_activeMenuItemIndex < s_numActiveMenuItems) {
    index = s_activeMenuItemIndex;
  }
  s_activeMenuItemIndex = index < 0 ? 0 : index;
}

void s_vRegisterCursorKey(BOOLEAN bLeftRight) {
  // The old registration is given up first, so the cursor key is held once and with one set of
  // flags.
  U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_BIT_CURSOR);
  if (bLeftRight) {
    U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_MENU);
  } else {
    U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
  }
}

// Closes an open choice or action list of an item.
void s_vCloseItemList(menu_item* item) {
  if (item == nullptr) return;
  // The value is reset just for a list that is open. An item of another control keeps its value,
  // which there is the setting itself.
  if (item->control == M_SUB_MENU || item->control == M_SUB_MENU_HOT) {
    if (item->parameters.submenu.bIsActive) {
      item->parameters.submenu.bIsActive = FALSE;
      item->value.u32Val = 0;
    }
  } else if (item->control == M_ACTION_LIST || item->control == M_ACTION_LIST_SHRUNKEN) {
    if (item->parameters.actionList.bIsActive) {
      item->parameters.actionList.bIsActive = FALSE;
      item->value.u32Val = 0;
    }
  }
}

// Removes the layers of the hot, main, sub and confirmation menus. The quick setup menu draws on
// QUICK_CONFIGURE_LAYER, which is not touched here.
void s_vUnregisterMenuLayers(void) {
  U_VIEW_bUnRegisterLayer(CONFIRM_MENU_LAYER);
  U_VIEW_bUnRegisterLayer(SUB_MENU_LAYER);
  U_VIEW_bUnRegisterLayer(MAIN_MENU_LAYER);
  U_VIEW_bUnRegisterLayer(EVIVERE_MENU_LAYER);
}

void s_vReleaseExitNow(void) { U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_BIT_EXIT); }

// On the menu task: starts the timer for what is left of the hold.
void s_vStartExitTimer(void) {
  // Works on a copy, because L_TIMER_GetElapsed takes the stamp by address and can write to it.
  U32 stamp = s_u32ExitHoldStamp;
  const U32 elapsed = L_TIMER_GetElapsed(&stamp);
  // The time between the close and this call counts towards the hold: after 3 ticks the timer runs
  // for MENU_EXIT_HOLD_TICKS - 3. The test comes before the subtraction because the values are
  // unsigned and a late start would wrap to a huge time; it then runs for 1 tick.
  const U32 left = elapsed >= MENU_EXIT_HOLD_TICKS ? 1 : MENU_EXIT_HOLD_TICKS - elapsed;
  // Without a timer nothing would end the hold later, so the key is released here and the state
  // goes back to idle.
  if (L_TIMER_Start(s_pExitTimer, left, 0, SEMA_TIMER_EXIT_KEY) == nullptr) {
    s_vReleaseExitNow();
    s_exitHold = EXIT_HOLD_IDLE;
    return;
  }
  s_exitHold = EXIT_HOLD_RUNNING;
}

// Step 2 of a close: hold the EXIT key for 400 ms, or release it at once.
void s_vHoldExitKey(void) {
  // A second close during a hold, or a close without a timer, does not start another hold.
  if (s_exitHold != EXIT_HOLD_IDLE || s_pExitTimer == nullptr) {
    s_vReleaseExitNow();
    return;
  }
  // A stamp of 0 is handed to L_TIMER_GetElapsed to set the start time that s_vStartExitTimer
  // measures from.
  s_u32ExitHoldStamp = 0;
  L_TIMER_GetElapsed(&s_u32ExitHoldStamp);
  if (s_bOnMenuTask()) {
    s_vStartExitTimer();
  } else {
    // The same semaphore carries close requests, start requests and the timer's expiry, so
    // T_MENU_vExitTimerSignalled needs this state to know why it was woken.
    s_exitHold = EXIT_HOLD_REQUESTED;
    L_SEMA_Signal(SEMA_TIMER_EXIT_KEY);
  }
}

// On the menu task: ends the hold now (a key other than EXIT, or a floating menu opening).
void s_vCancelExitHold(void) {
  if (s_exitHold == EXIT_HOLD_IDLE) return;
  s_vReleaseExitNow();
  // In the REQUESTED state the timer has not been started, so there is nothing to stop.
  if (s_exitHold == EXIT_HOLD_RUNNING) L_TIMER_Stop(s_pExitTimer);
  s_exitHold = EXIT_HOLD_IDLE;
  L_SEMA_SetPending(SEMA_TIMER_EXIT_KEY);
}

// Whether the caller holds one of the locks ordered after RES_MENU without RES_MENU itself.
bool s_bHoldsLaterLock(void) {
  const TASK me = L_TASK_GetID(0);
  // A caller that already owns RES_MENU does not wait for it, so there is no deadlock to avoid
  // whatever else it holds.
  if (L_MUTEX_GetOwnerTaskID(RES_MENU) == me) return false;
  return L_MUTEX_GetOwnerTaskID(RES_MESSAGEBOX_CONF) == me || L_MUTEX_GetOwnerTaskID(RES_ALARMLIST) == me;
}

// Besides emptying the list, this makes T_MENU_pActiveItem return null, so the next rebuild has no
// previous item to follow and keeps the index the opening has set. Without it the highlight could
// jump to an item of the menu left behind.
void s_vClearList(void) { s_numActiveMenuItems = 0; }

// Opens a hot menu at the entry last used there. The index and kind are set before the list is
// cleared and rebuilt, and the layer is registered last, once there is a complete list to draw.
void s_vOpenHotSlot(S32 slot, bool bRefreshStrings) {
  HOT_MENU& hot = s_hotMenus[slot];
  s_activeHotMenu = static_cast<U8>(slot);
  s_activeMenuItemIndex = hot.lastUsedMenuItem;
  s_activeMenu = EVIVERE_MENU;
  s_vPublish(EVIVERE_MENU);
  s_bMenuItemActive = TRUE;
  s_vClearList();
  T_MENU_vUpdateActiveMenuList();
  if (bRefreshStrings) {
    for (menu_item* item = hot.pFirstItem; item != nullptr; item = item->pNextMenu) {
      T_MENU_vUpdateDisplayStrings(item, TRUE);
    }
  }
  s_vRegisterLayer(T_MENU_vDrawHotMenuLayer, EVIVERE_MENU_LAYER);
}

}  // namespace

// ---- Menu task thread

void T_MENU_vInitOpenMenuState(void) {
  s_activeMenu = NO_MENU;
  s_activeMenuItemIndex = 0;
  s_numActiveMenuItems = 0;
  s_bConfirmActive = FALSE;
  s_menuLevel = 0;
  s_u32LastCursorDown = CURSOR_ILLEGAL;
  for (int level = 0; level < MENU_MAX_LEVELS; level++) {
    s_callingMenu[level] = NO_MENU;
    s_activeSubMenu[level] = 0;
    s_subMenuCallingItem[level] = nullptr;
    MenuItemRange[level] = MENU_ITEM_RANGE{0, 0, 0};
  }
  s_exitHold = EXIT_HOLD_IDLE;
  // Allocated once and kept, so a second initialisation does not take another timer. Without one,
  // the menus still work and s_vHoldExitKey releases EXIT at each close.
  if (s_pExitTimer == nullptr) s_pExitTimer = L_TIMER_Allocate();
  if (s_pExitTimer == nullptr) log_me("[%d]%s: no exit timer; EXIT is released at every close", __LINE__, __func__);
}

menu_item* T_MENU_pActiveItem(void) {
  // Also covers the empty list, where index 0 is not below the count 0. Callers have to expect
  // null.
  if (s_activeMenuItemIndex < 0 || s_activeMenuItemIndex >= s_numActiveMenuItems) return nullptr;
  return s_activeMenuList[s_activeMenuItemIndex];
}

BOOLEAN T_MENU_bItemListed(MENU_USER_LEVEL level, U32 u32Mode) {
  // Mode 1 lists levels 0 and 1 and the exclusive-basic level; other modes list levels up to their
  // own number. A level 2 item is therefore hidden in mode 1 and listed in mode 2.
  if (u32Mode == USER_MODE_BASIC) return (static_cast<U32>(level) < 2 || level == M_EXCLUSIVE_BASIC) ? TRUE : FALSE;
  return static_cast<U32>(level) <= u32Mode ? TRUE : FALSE;
}

void T_MENU_vUpdateActiveMenuList(void) {
  MenuLock lock;
  // Has to be read before the count is reset below, because it looks in the old list. The items
  // outlive the list, so the pointer can be searched for in the new one.
  const menu_item* previous = T_MENU_pActiveItem();
  const bool bReturning = s_menuLevel >= 0 && s_menuLevel < MENU_MAX_LEVELS && s_subMenuCallingItem[s_menuLevel] != nullptr;
  s_numActiveMenuItems = 0;
  s_bLoopSelections = FALSE;
  const U32 mode = s_u32UserMode();
  switch (s_activeMenu) {
    case QUICK_SETUP_MENU: {
      // The quick setup menu is listed whole: neither the user mode nor bActive filters it.
      for (menu_item* item = s_quickMenu.pFirstItem; item != nullptr; item = item->pNextMenu) s_vAppend(item);
      const S32 rows = s_bIceModel ? QUICK_MENU_WINDOW_ROWS_ICE : QUICK_MENU_WINDOW_ROWS;
      s_vFollow(previous, false);
      s_TopMenuItem = 0;
      const S32 shown = s_numActiveMenuItems < rows ? s_numActiveMenuItems : rows;
      s_BottomMenuItem = shown > 0 ? shown - 1 : 0;
      // The window normally starts at entry 0 and is moved just for a highlight below it. With 8
      // entries and 5 rows the last row is 4, so a highlight at 6 moves the first row to 2.
      if (s_activeMenuItemIndex > s_BottomMenuItem) s_vFitWindow(&s_TopMenuItem, rows);
      return;
    }
    case EVIVERE_MENU: {
      const HOT_MENU& hot = s_hotMenus[s_activeHotMenu];
      for (menu_item* item = hot.pFirstItem; item != nullptr && s_numActiveMenuItems < MENU_MAX_ACTIVE_ITEMS;
           item = item->pNextMenu) {
        if (!T_MENU_bItemListed(item->activeLevel, mode)) continue;
        if (hot.view == VIRTUAL_DISPLAY_VIEW_LAYER && !s_bVirtualDisplayRow(item)) continue;
        s_vAppend(item);
      }
      s_vFollow(previous, bReturning);
      s_vFitWindow(&s_TopMenuItem, MENU_WINDOW_ROWS);
      return;
    }
    case MAIN_MENU:
      s_vBuildMainMenu(previous, mode);
      s_vFitWindow(&s_TopMenuItem, MENU_WINDOW_ROWS);
      return;
    case EVIVERE_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU: {
      // The slot sits one below the level. At level 0 there is no open sub-menu and the list stays
      // empty.
      if (s_menuLevel >= 1 && s_menuLevel <= MENU_MAX_LEVELS) {
        const S32 slot = s_activeSubMenu[s_menuLevel - 1];
        if (slot >= 0 && slot < MENU_NUM_SUB_MENUS) s_vListFrom(s_subMenus[slot].pFirstItem, mode, false);
      }
      s_vFollow(previous, bReturning);
      // Restores the highlight's distance from the top of the window: highlight 5 with offset 2
      // starts the window at 3. A negative result is corrected to 0 by s_vFitWindow.
      s_TopSubMenuItem = s_activeMenuItemIndex - s_currentSubMenuTopOffset;
      s_vFitWindow(&s_TopSubMenuItem, MENU_WINDOW_ROWS);
      menu_item* active = T_MENU_pActiveItem();
      // The cursor key needs another registration on a left/right action item. It is changed only
      // on entering or leaving such an item, so rebuilding the list with the same highlight does
      // not disturb a key being held.
      if (active != nullptr && active->control == M_LEFT_RIGHT_ACTION) {
        if (!s_bReregisterCursorKey) s_vRegisterCursorKey(TRUE);
        s_bReregisterCursorKey = TRUE;
      } else if (s_bReregisterCursorKey) {
        s_vRegisterCursorKey(FALSE);
        s_bReregisterCursorKey = FALSE;
      }
      return;
    }
    case INFO_MENU: {
      if (s_activeInfoMenu >= 0 && s_activeInfoMenu < MENU_NUM_INFO_MENUS) {
        s_vListFrom(s_infoMenus[s_activeInfoMenu].pFirstItem, mode, true);
      }
      // Despite its name, this is the place of the previous item in the new list. If that item is
      // gone and the highlight fell back to entry 0, the old window offset no longer applies and
      // the window starts at the top.
      const S32 before = s_s32IndexOf(previous);
      s_vFollow(previous, bReturning);
      if (previous != nullptr && before < 0 && s_activeMenuItemIndex == 0) s_TopInfoMenuItem = 0;
      else s_TopInfoMenuItem = s_activeMenuItemIndex - s_currentInfoMenuTopOffset;
      s_vFitWindow(&s_TopInfoMenuItem, MENU_WINDOW_ROWS);
      return;
    }
    case FLOATING_MENU: {
      if (s_activeFloatingMenu >= 0 && s_activeFloatingMenu < MENU_NUM_FLOATING_MENUS) {
        s_vListFrom(s_floatingMenus[s_activeFloatingMenu].pFirstItem, mode, true);
      }
      s_vFollow(previous, false);
      s_TopFloatingMenuItem = s_activeMenuItemIndex - s_currentFloatingMenuTopOffset;
      s_vFitWindow(&s_TopFloatingMenuItem, MENU_WINDOW_ROWS);
      return;
    }
    case SINGLE_CENTERED_MENU:
      s_bLoopSelections = s_singleCenteredMenus.bLoopSelection;
      s_vListFrom(s_singleCenteredMenus.pFirstItem, mode, true);
      // This menu does not follow the previous item: each rebuild puts the highlight back on entry
      // 0.
      s_activeMenuItemIndex = 0;
      s_TopSingleCenteredMenuItem = 0;
      s_currentSingleCenteredMenuTopOffset = 0;
      s_vFitWindow(&s_TopSingleCenteredMenuItem, MENU_WINDOW_ROWS);
      return;
    default:
      s_activeMenuItemIndex = 0;
      s_BottomMenuItem = 0;
      return;
  }
}

// Takes the keys of an open menu with the cursor key in its ordinary form, which is why the
// left/right flag is cleared with it.
void T_MENU_vTakeMenuKeys(void) {
  U_KEYBOARD_bRegisterKeys(M_MENU, MENU_KEYS_OPEN, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_MENU);
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
  s_bReregisterCursorKey = FALSE;
}

void T_MENU_vRegisterCursorKeyleftRightAction(void) {
  MenuLock lock;
  const menu_item* active = T_MENU_pActiveItem();
  const bool bLeftRight = active != nullptr && active->control == M_LEFT_RIGHT_ACTION;
  if (bLeftRight == (s_bReregisterCursorKey != FALSE)) return;
  s_vRegisterCursorKey(bLeftRight ? TRUE : FALSE);
  s_bReregisterCursorKey = bLeftRight ? TRUE : FALSE;
}

void T_MENU_vStartSidewaysGuard(void) {
  L_TIMER_GetElapsed(&s_timer);
  s_bSidewaysGuard = TRUE;
}

void T_MENU_vActivateHotMenu(void) {
  T_MENU_vStartSidewaysGuard();
  LAYER_ID view = U_VIEW_eCurrentView();
  const S32 pane = U_VIEW_eCurrentSplit();
  // In the remote window the menu belongs to the remote view, whatever view is reported as
  // current.
  if (pane == SPLIT_REMOTE_WINDOW) view = VECTRO_REMOTE_VIEW;
  s_activeHotMenu = 0;
  s_bShowMenuList = TRUE;
  s_menuLevel = 0;
  const S32 slot = s_s32FindHotMenu(view, pane);
  // Done before the choice below because T_MENU_vActivateMainMenu does not register keys itself.
  T_MENU_vTakeMenuKeys();
  // A view without a hot menu, or with an empty one, gets the main menu instead.
  if (slot >= 0 && s_hotMenus[slot].numMenuItems > 0) {
    s_TopMenuItem = 0;
    s_vOpenHotSlot(slot, true);
  } else {
    T_MENU_vActivateMainMenu();
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateSpecifiedHotMenu(U32 u32View) {
  MenuLock lock;
  T_MENU_vStartSidewaysGuard();
  const S32 pane = U_VIEW_eCurrentSplit();
  // The keys an open menu holds are given back before they are taken again, so that each is
  // held once and the next close releases it.
  const bool bWasOpen = s_activeMenu != NO_MENU;
  if (bWasOpen) U_KEYBOARD_bUnregisterKeys(M_MENU, MENU_KEYS_CLOSE | KEY_BIT_EXIT);
  s_vUnregisterMenuLayers();
  s_repeatActive = FALSE;
  s_bConfirmActive = FALSE;
  // A caller left over from the previous menu would be taken for a return from a sub-menu and
  // override the entry last used in the hot menu.
  for (menu_item*& calling : s_subMenuCallingItem) calling = nullptr;
  s_menuLevel = 0;
  s_activeHotMenu = 0;
  s_TopMenuItem = 0;
  s_bShowMenuList = TRUE;
  const S32 slot = s_s32FindHotMenu(static_cast<LAYER_ID>(u32View), pane);
  T_MENU_vTakeMenuKeys();
  if (slot >= 0 && s_hotMenus[slot].numMenuItems > 0) {
    s_vOpenHotSlot(slot, false);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  // Nothing opens: end closed, with the keys given back as a close gives them back.
  T_MENU_vDoRemoveMenus(FALSE);
}

void T_MENU_vActivateMainMenu(void) {
  MenuLock lock;
  // Saves the hot menu's highlight while the kind and index still describe it; both are
  // overwritten below.
  if (s_activeMenu == EVIVERE_MENU) s_hotMenus[s_activeHotMenu].lastUsedMenuItem = s_activeMenuItemIndex;
  s_TopMenuItem = 0;
  s_activeMenu = MAIN_MENU;
  s_menuLevel = 0;
  s_bActivatingMainMenu = TRUE;
  s_activeMenuItemIndex = 0;
  U_VIEW_bUnRegisterLayer(EVIVERE_MENU_LAYER);
  s_bMenuItemActive = FALSE;
  s_pActiveItemTitle = nullptr;
  s_vPublish(MAIN_MENU);
  s_vClearList();
  T_MENU_vUpdateActiveMenuList();
  // Comes after the list update, which may have switched s_activeTab to the setup tab; the texts
  // refreshed are those of the tab that is shown.
  if (s_activeTab >= 0 && s_activeTab < static_cast<S32>(NUM_TAB_PRIORITIES)) {
    for (menu_item* item = s_mainMenuTabs[s_activeTab].pFirstItem; item != nullptr; item = item->pNextMenu) {
      T_MENU_vUpdateDisplayStrings(item, TRUE);
    }
  }
  s_vRegisterLayer(T_MENU_vDrawMainMenuLayer, MAIN_MENU_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Opens a sub-menu one level below the current menu. The tests that can refuse it come before the
// level, kind and list are changed, so a refusal leaves the open menu in place.
void T_MENU_vActivateSubMenu(S32 s32Slot) {
  MenuLock lock;
  if (s32Slot < 0 || s32Slot >= MENU_NUM_SUB_MENUS || !s_subMenus[s32Slot].menuRegistered ||
      s_subMenus[s32Slot].numMenuItems <= 0) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    GUI_vResetReadoutSubMenuStatus();
    return;
  }
  // The level arrays hold four entries: a fifth level is refused.
  if (s_menuLevel < 0 || s_menuLevel >= MENU_MAX_LEVELS) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  SUB_MENU& sub = s_subMenus[s32Slot];
  // Fetched before the list is cleared; afterwards the highlighted item could no longer be found.
  menu_item* calling = T_MENU_pActiveItem();
  const LAYER_ID view = U_VIEW_eCurrentView();
  if (view >= NMEA2K_GAGUE_VIEW && view <= NMEA2K_DATA_VIEW && calling != nullptr &&
      s_bEnglishIs(calling->pMenuTitle, "Select Readouts")) {
    s_bReadoutMenuActivate = TRUE;
  }
  if (s_bEnglishIs(sub.pSubMenuName, "Installation") && !T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_VIEW)) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    T_MESSAGEBOX_vSetupBasicMessage(Radar_Installation_Warning, RADAR_WARNING_SECONDS);
    return;
  }
  if (s_bEnglishIs(sub.pSubMenuName, "Trigger Delay")) L_SEMA_Signal(SEMA_RADAR_TRIGGER_DELAY);
  if (s_bEnglishIs(sub.pSubMenuName, "Manual Tune")) T_RADAR_vHandleManualTune();
  // When T_RADAR_bHandleTune returns FALSE nothing is opened. The names are compared exactly, so
  // "Manual Tune" does not reach this test.
  if (s_bEnglishIs(sub.pSubMenuName, "Tune") && !T_RADAR_bHandleTune()) return;
  for (menu_item* item = sub.pFirstItem; item != nullptr; item = item->pNextMenu) T_MENU_vUpdateDisplayStrings(item, TRUE);
  const ACTIVE_MENU from = s_activeMenu;
  s_callingMenu[s_menuLevel] = from;
  s_menuLevel++;
  ACTIVE_MENU kind = from;
  // Nesting below the main menu has a kind per level: MAIN_MENU at level 0 leads to MAIN_SUB_MENU
  // at 1, MAIN_SUB_MENU_1 at 2, and so on. A sub-menu opened from a hot or info sub-menu keeps its
  // kind, and there only s_menuLevel tells the depth.
  switch (from) {
    case EVIVERE_MENU:
      kind = EVIVERE_SUB_MENU;
      s_hotMenus[s_activeHotMenu].lastUsedMenuItem = s_activeMenuItemIndex;
      break;
    case MAIN_MENU:
      kind = MAIN_SUB_MENU;
      break;
    case MAIN_SUB_MENU:
      kind = MAIN_SUB_MENU_1;
      break;
    case MAIN_SUB_MENU_1:
      kind = MAIN_SUB_MENU_2;
      break;
    case MAIN_SUB_MENU_2:
      kind = MAIN_SUB_MENU_3;
      break;
    case INFO_MENU:
      kind = INFO_SUB_MENU;
      break;
    default:
      break;
  }
  s_activeMenu = kind;
  s_currentSubMenuTopOffset = 0;
  s_currentTopOffset = s_activeMenuItemIndex - *s_pTopOfOpenMenu();
  s_TopSubMenuItem = 0;
  s_activeSubMenu[s_menuLevel - 1] = s32Slot;
  s_subMenuCallingItem[s_menuLevel - 1] = calling;
  s_activeMenuItemIndex = 0;
  s_vPublish(kind);
  s_vClearList();
  T_MENU_vUpdateActiveMenuList();
  // Deeper sub-menus draw on the layer that the first one registered, so it is not registered
  // again.
  if (from == EVIVERE_MENU || from == MAIN_MENU || from == INFO_MENU) {
    s_vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActiveSubMenuByMenuName(DB_TEXT_TABLE pMenuName) {
  MenuLock lock;
  for (S32 slot = 0; pMenuName != nullptr && slot <= s_SubMenuIndex && slot < MENU_NUM_SUB_MENUS; slot++) {
    // Names are compared by table address, so the caller has to pass the same table the sub-menu
    // was registered with; an equal text elsewhere does not match.
    if (s_subMenus[slot].menuRegistered && s_subMenus[slot].pSubMenuName == pMenuName) {
      T_MENU_vActivateSubMenu(slot);
      return;
    }
  }
  GUI_vResetReadoutSubMenuStatus();
}

void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMessage) {
  MenuLock lock;
  S32 found = -1;
  for (S32 slot = 0; pMessage->pInfoMenuName != nullptr && slot <= s_InfoMenuIndex && slot < MENU_NUM_INFO_MENUS;
       slot++) {
    if (s_infoMenus[slot].pInfoMenuName == pMessage->pInfoMenuName) {
      found = slot;
      break;
    }
  }
  // A name no info slot holds opens nothing.
  if (found < 0) return;
  INFO_MENU_TYPE& info = s_infoMenus[found];
  s_BottomInfoMenuItem = static_cast<S32>(pMessage->u8numActiveMenus) - 1;
  info.bDisplayAltName = pMessage->bDisplayAltName;
  if (info.bDisplayAltName) {
    memcpy(info.aStrAltName, pMessage->aStrAltName, sizeof(info.aStrAltName));
    // Two zero bytes end the name in both the 8-bit and the 16-bit text form, even if the message
    // filled the whole array.
    info.aStrAltName[MENU_ALT_NAME_CHARS - 1] = '\0';
    info.aStrAltName[MENU_ALT_NAME_CHARS - 2] = '\0';
  }
  // Sets bActive anew on each item from the titles in the message, so nothing remains from an
  // earlier opening. It must come before the list update, which takes active items only; a null
  // title array leaves the menu empty.
  for (menu_item* item = info.pFirstItem; item != nullptr; item = item->pNextMenu) {
    item->bActive = FALSE;
    for (U32 i = 0; pMessage->pActiveMenus != nullptr && i < pMessage->u8numActiveMenus; i++) {
      if (pMessage->pActiveMenus[i] == item->pMenuTitle) item->bActive = TRUE;
    }
  }
  s_activeMenu = INFO_MENU;
  s_vPublish(INFO_MENU);
  s_menuLevel = 0;
  s_TopInfoMenuItem = 0;
  s_currentInfoMenuTopOffset = 0;
  s_activeInfoMenu = found;
  s_activeMenuItemIndex = 0;
  s_bMenuItemActive = TRUE;
  s_vClearList();
  T_MENU_vUpdateActiveMenuList();
  T_MENU_vTakeMenuKeys();
  s_vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateFloatingMenu(DB_TEXT_TABLE pFloatingMenuName) {
  MenuLock lock;
  // While a hold lasts, T_MENU_vKeyEvent drops EXIT presses, and its end unregisters EXIT. Both
  // would hit the new menu, so the hold is ended before the keys are taken.
  s_vCancelExitHold();
  for (S32 slot = 0; pFloatingMenuName != nullptr && slot < MENU_NUM_FLOATING_MENUS; slot++) {
    FLOATING_MENU_TYPE& menu = s_floatingMenus[slot];
    if (menu.pFloatingMenuName != pFloatingMenuName || menu.numMenuItems <= 0) continue;
    s_activeMenu = FLOATING_MENU;
    s_menuLevel = 0;
    s_TopFloatingMenuItem = 0;
    s_currentFloatingMenuTopOffset = 0;
    s_activeFloatingMenu = slot;
    s_vPublish(FLOATING_MENU);
    s_activeMenuItemIndex = 0;
    s_bMenuItemActive = TRUE;
    s_vClearList();
    T_MENU_vUpdateActiveMenuList();
    const menu_item* first = menu.pFirstItem;
    // The first item's action is remembered as the handler for the "Go To" menu and is not
    // replaced at later openings. The control type decides which member of the parameters holds
    // the function.
    if (s_bEnglishIs(menu.pFloatingMenuName, "Go To") && menu.GoToKeyHandler == nullptr && first != nullptr) {
      if (first->control == M_ACTION) menu.GoToKeyHandler = first->parameters.action.pt2Function;
      if (first->control == M_ACTION_EXT) menu.GoToKeyHandler = first->parameters.actionExt.pt2Function;
    }
    T_MENU_vTakeMenuKeys();
    s_vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
    break;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateSingleCenteredMenu(BOOLEAN bDisplayMenu) {
  MenuLock lock;
  s_activeMenu = SINGLE_CENTERED_MENU;
  s_menuLevel = 0;
  s_TopSingleCenteredMenuItem = 0;
  s_currentSingleCenteredMenuTopOffset = 0;
  s_TopMenuItem = 0;
  s_activeSingleCenteredMenu = 0;
  s_vPublish(SINGLE_CENTERED_MENU);
  s_activeMenuItemIndex = 0;
  s_bMenuItemActive = TRUE;
  s_vClearList();
  T_MENU_vUpdateActiveMenuList();
  // Without display no layer is registered, but the highlighted item's texts are still brought up
  // to date so that its value can be read.
  if (bDisplayMenu) {
    s_vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
  } else if (menu_item* active = T_MENU_pActiveItem()) {
    T_MENU_vUpdateDisplayStrings(active, TRUE);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateQuickMenu(void) {
  MenuLock lock;
  s_menuLevel = 0;
  s_activeMenuItemIndex = 0;
  s_activeMenu = QUICK_SETUP_MENU;
  s_bShowMenuList = TRUE;
  s_bQuickConfigMenuDisplayed = TRUE;
  s_bMenuItemActive = TRUE;
  s_vClearList();
  T_MENU_vUpdateActiveMenuList();
  s_vRegisterLayer(T_MENU_vDrawQuickMenuLayer, QUICK_CONFIGURE_LAYER);
  U_KEYBOARD_bRegisterKeys(M_MENU, MENU_KEYS_QUICK, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
  // Told once its keys are asked for: whoever sees the menu open and presses a key reaches it
  // (the key task takes its mail before its next scan).
  s_vPublish(QUICK_SETUP_MENU);
  s_bReregisterCursorKey = FALSE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vCloseMenus(void) {
  MenuLock lock;
  if (s_activeMenu == FLOATING_MENU) T_NAV_vClearGoToMenu();
  // The quick setup menu stays open: a general request to close menus does not end it.
  if (s_activeMenu != QUICK_SETUP_MENU) T_MENU_vDoRemoveMenus(FALSE);
}

void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu) {
  MenuLock lock;
  s_vUnregisterMenuLayers();
  U_KEYBOARD_bUnregisterKeys(M_MENU, MENU_KEYS_CLOSE);
  s_vHoldExitKey();
  // Has to run while s_activeMenu still names the menu being closed; likewise the call below needs
  // the list, which is emptied further down.
  if (s_activeMenu == EVIVERE_MENU) s_hotMenus[s_activeHotMenu].lastUsedMenuItem = s_activeMenuItemIndex;
  s_vCloseItemList(T_MENU_pActiveItem());
  s_repeatActive = FALSE;
  // When another menu follows, the kind and list are kept and NO_MENU is not published, so readers
  // of the store do not see a closed state in between. The caller then sets the new kind.
  if (!bWillPopNewMenu) {
    s_activeMenu = NO_MENU;
    s_vPublish(NO_MENU);
    s_numActiveMenuItems = 0;
  }
  s_bConfirmActive = FALSE;
  for (menu_item*& calling : s_subMenuCallingItem) calling = nullptr;
  s_menuLevel = 0;
  s_bReregisterCursorKey = FALSE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vKeyEvent(MSG_KEY_CHANGE* pMessage) {
  MenuLock lock;
  // During a hold EXIT is swallowed, so the press that closed a menu does not act a second time.
  // Another key ends the hold and is then handled as usual.
  if (s_exitHold != EXIT_HOLD_IDLE) {
    if (pMessage->key == KEY_BIT_EXIT) return;
    s_vCancelExitHold();
  }
  T_MENU_vHandleKeys(pMessage);
  if (pMessage->state != KEY_DOWN) return;
  // Looked up after the key was handled, as the key may have moved the highlight, opened another
  // menu or closed this one. With no menu left there is nothing to redraw here.
  const menu_item* active = T_MENU_pActiveItem();
  if (active == nullptr || s_activeMenu == NO_MENU) return;
  const bool sideways = pMessage->cursor == CURSOR_EAST || pMessage->cursor == CURSOR_WEST;
  // Slider and angle edits ask for a normal view update; other keys ask for an expedited one. A
  // variable-step slider counts as ordinary only for cursor left and right.
  const bool ordinary = active->control == M_SLIDER || active->control == M_SLIDER_IMMEDIATE ||
                        active->control == M_ANGLE_ADJUST ||
                        (active->control == M_SLIDER_VARIABLE_STEP && pMessage->key == KEY_BIT_CURSOR && sideways);
  if (ordinary) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    T_VIEW_vRequestExpeditedViewUpdate();
  }
}

void T_MENU_vExitTimerSignalled(void) {
  MenuLock lock;
  // Reads and clears the request in one step, so one made meanwhile is kept for the next wake-up.
  // The close runs on the menu task here and can start the exit timer itself, leaving the state at
  // RUNNING for the tests below.
  if (s_bCloseRequested.exchange(false)) T_MENU_vCloseMenus();
  if (s_exitHold == EXIT_HOLD_REQUESTED) {
    // Ends the hold only when the timer has really run out. The semaphore is also signalled for
    // other reasons, and such a wake-up finds the timer still active and leaves EXIT held.
    s_vStartExitTimer();
  } else if (s_exitHold == EXIT_HOLD_RUNNING && s_pExitTimer != nullptr &&
             s_pExitTimer->u8TimerState.load() == TMRST_IDLE) {
    s_vReleaseExitNow();
    s_exitHold = EXIT_HOLD_IDLE;
  }
}

BOOLEAN T_MENU_bExitHoldActive(void) {
  MenuLock lock;
  return s_exitHold != EXIT_HOLD_IDLE ? TRUE : FALSE;
}

// ---- Direct calls from other tasks

void T_MENU_vRemoveMenus(void) {
  // The menu task itself does not take this path; it closes directly.
  if (!s_bOnMenuTask() && s_bHoldsLaterLock()) {
    // Waiting for RES_MENU here could deadlock with a menu callback that waits for the lock
    // this caller holds: the menu task closes the menus instead.
    s_bCloseRequested.store(true);
    L_SEMA_Signal(SEMA_TIMER_EXIT_KEY);
    return;
  }
  T_MENU_vCloseMenus();
}

void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu) {
  MenuLock lock;
  // Removes the old menu's layers and keys but leaves the kind to the line below. For NO_MENU just
  // the kind is set and published. The item list is not rebuilt in either case.
  if (activeMenu != NO_MENU) T_MENU_vDoRemoveMenus(TRUE);
  s_activeMenu = activeMenu;
  s_vPublish(activeMenu);
}

U32 T_MENU_u32GetHotMenuView(void) {
  MenuLock lock;
  return static_cast<U32>(s_hotMenus[s_activeHotMenu].view);
}

// Opens a named sub-menu as if it had been chosen from the main menu. It returns -1 for an unknown
// name, and 0 both after trying to open it and when no jump was prepared, so 0 does not prove that
// a menu opened.
S32 T_MENU_vJumpIntoSubMenu(DB_TEXT_TABLE pMenuName, BOOLEAN bKeyRegister) {
  MenuLock lock;
  if (!s_bJumpIntoSubMenuReady) return 0;
  S32 found = -1;
  for (S32 slot = 0; pMenuName != nullptr && slot <= s_SubMenuIndex && slot < MENU_NUM_SUB_MENUS; slot++) {
    // The search goes on after a match, so with two slots of the same name the last one is used.
    if (s_subMenus[slot].menuRegistered && s_subMenus[slot].pSubMenuName == pMenuName) found = slot;
  }
  if (found < 0) return -1;
  // Sets the level to 0 and the kind to MAIN_MENU, so the sub-menu opens as MAIN_SUB_MENU at level
  // 1 with the main menu behind it.
  T_MENU_vActivateMainMenu();
  if (bKeyRegister) {
    U_KEYBOARD_bRegisterKeys(M_MENU, MENU_KEYS_QUICK, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST);
    U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
  }
  T_MENU_vActivateSubMenu(found);
  // Each T_MENU_vSetJumpReady(TRUE) is good for one jump; an unknown name returns earlier and
  // leaves it prepared.
  s_bJumpIntoSubMenuReady = FALSE;
  return 0;
}

void T_MENU_vSetJumpReady(BOOLEAN bReady) {
  MenuLock lock;
  s_bJumpIntoSubMenuReady = bReady;
}

void T_MENU_vDoRemoveSingleCenteredMenu(void) {
  MenuLock lock;
  s_vUnregisterMenuLayers();
  // Releases EXIT together with the other keys, without the hold that follows an ordinary close.
  U_KEYBOARD_bUnregisterKeys(M_MENU, MENU_KEYS_CLOSE | KEY_BIT_EXIT);
  s_vCloseItemList(T_MENU_pActiveItem());
  s_repeatActive = FALSE;
  s_bConfirmActive = FALSE;
  s_activeMenu = NO_MENU;
  s_numActiveMenuItems = 0;
  s_vPublish(NO_MENU);
}

// Returns the chosen number for a selection box. For other controls it copies the value text
// instead and returns 0xFFFFFFFF, the same value as for a menu that does not match, so the caller
// has to look at the text. pSelection needs room for the whole value_string array, since its full
// size is copied.
U32 T_MENU_u32GetSelection(DB_TEXT_TABLE pMenuTitle, char* pSelection) {
  MenuLock lock;
  menu_item* active = T_MENU_pActiveItem();
  if (s_activeMenu != SINGLE_CENTERED_MENU || active == nullptr || active->pMenuTitle != pMenuTitle) return 0xFFFFFFFF;
  if (active->control == M_SELECTION_BOX) return active->parameters.selector.CurSelection;
  T_MENU_vUpdateDisplayStrings(active, TRUE);
  if (pSelection != nullptr) memcpy(pSelection, active->value_string, sizeof(active->value_string));
  return 0xFFFFFFFF;
}

DB_TEXT_TABLE T_MENU_aGetActiveMenuTitle(void) {
  MenuLock lock;
  switch (s_activeMenu) {
    case EVIVERE_MENU:
    case NO_MENU:
      return nullptr;
    case MAIN_MENU:
      return s_activeTab >= 0 && s_activeTab < static_cast<S32>(NUM_TAB_PRIORITIES) ? s_mainMenuTabs[s_activeTab].pTabTitle
                                                                                 : nullptr;
    case INFO_MENU:
      return s_activeInfoMenu >= 0 && s_activeInfoMenu < MENU_NUM_INFO_MENUS ? s_infoMenus[s_activeInfoMenu].pInfoMenuName
                                                                              : nullptr;
    case FLOATING_MENU:
      return s_activeFloatingMenu >= 0 && s_activeFloatingMenu < MENU_NUM_FLOATING_MENUS
                 ? s_floatingMenus[s_activeFloatingMenu].pFloatingMenuName
                 : nullptr;
    case SINGLE_CENTERED_MENU:
      return s_singleCenteredMenus.pSingleCenteredMenuName;
    default:
      // Covers the sub-menu kinds, whose name comes from the slot stored one below the level. A
      // kind without a sub-menu, at level 0, gives null.
      if (s_menuLevel >= 1 && s_menuLevel <= MENU_MAX_LEVELS) {
        const S32 slot = s_activeSubMenu[s_menuLevel - 1];
        if (slot >= 0 && slot < MENU_NUM_SUB_MENUS) return s_subMenus[slot].pSubMenuName;
      }
      return nullptr;
  }
}

S32 T_MENU_s32GetMenuIndex(void) {
  MenuLock lock;
  // Row of the highlight within the window that starts at s_TopMenuItem: highlight 7 with first
  // row 5 gives 2.
  return s_activeMenuItemIndex - s_TopMenuItem;
}

MENU_FUNCTION T_MENU_pGetFloatingMenuGoToKeyHandler(void) {
  MenuLock lock;
  if (s_activeMenu != FLOATING_MENU || s_activeFloatingMenu < 0 || s_activeFloatingMenu >= MENU_NUM_FLOATING_MENUS) {
    return nullptr;
  }
  return s_floatingMenus[s_activeFloatingMenu].GoToKeyHandler;
}

void T_MENU_vRemoveHotMenuListIfActive(DB_TEXT_TABLE pMenuTitle) {
  MenuLock lock;
  const menu_item* active = T_MENU_pActiveItem();
  // Closes the hot menu only if its list is hidden and the highlighted item has this title; with
  // the list showing, the user keeps the menu.
  if (s_activeMenu == EVIVERE_MENU && !s_bShowMenuList && active != nullptr && active->pMenuTitle == pMenuTitle) {
    T_MENU_vCloseMenus();
  }
}

void T_MENU_vSetSubMenuFocus(DB_TEXT_TABLE pMenuName) {
  MenuLock lock;
  for (S32 i = 0; i < s_numActiveMenuItems; i++) {
    if (s_activeMenuList[i]->pMenuTitle == pMenuName) {
      s_activeMenuItemIndex = i;
      // Fits the window that belongs to the open kind of menu, so the new highlight is visible. A
      // title that is not listed changes nothing.
      s_vFitWindow(s_pTopOfOpenMenu(), MENU_WINDOW_ROWS);
      return;
    }
  }
}

DB_TEXT_TABLE T_MENU_pFindTab(const char* pEnglish, TAB_PRIORITY fallback) {
  MenuLock lock;
  for (const menu_tab& tab : s_mainMenuTabs) {
    // Returns the table the tab was registered with, not the English text, so the result can be
    // compared by address like the other titles here. A fallback outside the tab range gives null.
    if (s_bEnglishIs(tab.pTabTitle, pEnglish)) return tab.pTabTitle;
  }
  return fallback < NUM_TAB_PRIORITIES ? s_mainMenuTabs[fallback].pTabTitle : nullptr;
}
