/*
 * Keeps the registry of menus and runs the task that changes it. Other tasks post messages;
 * T_MENU_vMain takes them one at a time, holds RES_MENU while s_vHandle acts on each, and then
 * gives the block back. T_MENU_bMenuItemFill turns a registration into a menu_item and
 * T_MENU_bInsertItem links it into a list, which owns it from then on. Menus and items are matched
 * by the address of their text table, so sender and registry must name the same table. A tab,
 * submenu, info or floating menu must be registered before its items, since an item for an unknown
 * one is dropped.
 */
#include "ui/menu/t_menu.h"

#include <atomic>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/h_slab.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/text/g_truetype.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_services.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"

// ---- The registry (guarded by RES_MENU; the open-menu module and the menu layers read it)

menu_tab s_mainMenuTabs[NUM_TAB_PRIORITIES];
SUB_MENU s_subMenus[MENU_NUM_SUB_MENUS];
// A slot is free while its view is USED_BY_NONE. Each hot menu owns its own copies of the items
// meant for all hot menus, so taking one out means visiting every list.
HOT_MENU s_hotMenus[MENU_NUM_HOT_MENUS];
USED_BY_ALL_HOT_MENUS s_savedHotMenuItems;
QUICK_MENU s_quickMenu;
INFO_MENU_TYPE s_infoMenus[MENU_NUM_INFO_MENUS];
FLOATING_MENU_TYPE s_floatingMenus[MENU_NUM_FLOATING_MENUS];
SINGLE_CENTERED_MENU_TYPE s_singleCenteredMenus;

// These three hold the highest slot used so far, not a count: 0 can mean one entry or none, so the
// searches also check the slot itself. Removing a tab does not lower the tab index.
S32 s_lastTabIndex = 0;
S32 s_SubMenuIndex = 0;
S32 s_InfoMenuIndex = 0;

// The module's screen texts: one English text in both text forms until translations exist.
namespace menu_text {
const char* const User_Mode[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("User Mode");
const char* const Angler[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Angler");
const char* const Custom[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Custom");
}  // namespace menu_text
using namespace menu_text;

namespace {

// The two arrays are paired by position: the choice Angler stores 1 and Custom stores 2. They must
// keep the same length and order, and their length is passed as the literal 2 in s_vRunSystem.
const DB_TEXT_TABLE s_aUserModeChoices[] = {Angler, Custom};
const U32 s_aUserModeValues[] = {1, 2};

// These two must agree with s_aUserModeValues, because the value the selector writes to CUSR is
// compared with them before it is saved.
constexpr U32 USER_MODE_BASIC = 1;
constexpr U32 USER_MODE_ADVANCED = 2;
// While CCST has this value, the saved user mode is ignored at start and a change of mode is not
// copied to SUSR.
constexpr U32 STATE_POINT_OF_SALE = 6;
constexpr U32 READOUTS_AS_BOXES = 2;

// The view looked up among the hot menus in place of CVEW when the current pane is the remote
// window.
constexpr LAYER_ID VECTRO_REMOTE_VIEW = static_cast<LAYER_ID>(68);
// While CVEW has this value the main menu offset is 38; for any other view it goes back to 0.
constexpr U32 BIRDS_EYE_VIEW = 44;
constexpr S32 BIRDS_EYE_MAIN_MENU_OFFSET = 38;

// Holds RES_MENU for a scope (the lock nests).
class MenuLock {
 public:
  // Because the lock nests, a handler already running under the task's lock may call code that
  // takes it again. Copying is deleted since a second object would unlock once more than was
  // locked.
  MenuLock() { L_MUTEX_LockWait(RES_MENU); }
  ~MenuLock() { L_MUTEX_Unlock(RES_MENU); }
  MenuLock(const MenuLock&) = delete;
  MenuLock& operator=(const MenuLock&) = delete;
};

// The English entry of a text table, for the few lookups by title text.
bool s_bEnglishIs(DB_TEXT_TABLE table, const char* text) {
  // A null table or a table without an English entry counts as no match, so empty tab slots can be
  // passed in without a check.
  return table != nullptr && table[LANGUAGE_ENGLISH] != nullptr && strcmp(table[LANGUAGE_ENGLISH], text) == 0;
}

// Menu items live in slabs: one pool block holds many items. An item (a few hundred
// bytes) has no pool of its own size: the pool above it has 80 blocks, and once those are taken
// every item would take a 4,096- or 8,796-byte block. An item registered for every hot menu is
// kept once per declared hot menu, so a playback's two such items alone took hundreds of large
// blocks; packed, they take a tenth. A slab goes back to the pools when its last item is freed.
H_SLAB_POOL<menu_item> s_items;

// A zeroed item; null when the pools give no block for a new slab.
menu_item* s_pSlabItem(void) { return s_items.pNew("menu item"); }
// Items must go back through the same slab pool they came from; the item must be out of its list
// by now, or the list would lead into freed memory.
void s_vFreeItem(menu_item* item) { s_items.vFree(item, "menu item"); }

void s_vFreeList(menu_item** ppHead, menu_item** ppTail) {
  for (menu_item* item = *ppHead; item != nullptr;) {
    // The link is read before the item is freed, because afterwards its memory may already belong
    // to something else.
    menu_item* next = item->pNextMenu;
    s_vFreeItem(item);
    item = next;
  }
  *ppHead = nullptr;
  *ppTail = nullptr;
}

// The menu task takes item blocks under the menu lock while every other task's registration
// waits for it to drain its mailbox: it never waits for a block. Without one the item is not
// kept (one log line per burst) and the task goes on with its mailbox, whose messages give
// their blocks back.
menu_item* s_pNewItem(void) {
  // Set by the first failure and cleared by the next success, so each new shortage is logged again
  // but a long one gives a single line.
  static std::atomic<bool> s_bShort{false};
  menu_item* item = s_pSlabItem();
  if (item == nullptr) {
    if (!s_bShort.exchange(true)) log_me("[%d]%s: no memory block for a menu item: not registered", __LINE__, __func__);
    return nullptr;
  }
  s_bShort.store(false, std::memory_order_relaxed);
  return item;
}

menu_item* s_pCopyItem(const menu_item* pItem) {
  menu_item* copy = s_pNewItem();
  if (copy == nullptr) return nullptr;
  // A flat copy: pointers to texts, icons and limits are shared with the original, so only the
  // item itself is owned. The link is cleared because it would otherwise lead into the source
  // list.
  memcpy(copy, pItem, sizeof(menu_item));
  copy->pNextMenu = nullptr;
  return copy;
}

// Unlinks and frees the item titled pTitle; TRUE when the list held it.
bool s_bTakeOut(menu_item** ppHead, menu_item** ppTail, S16* pCount, DB_TEXT_TABLE pTitle) {
  menu_item* previous = nullptr;
  for (menu_item* item = *ppHead; item != nullptr; previous = item, item = item->pNextMenu) {
    // Titles are compared by table address. The search stops at the first hit, which is enough
    // because T_MENU_bInsertItem keeps a title at most once in a list.
    if (item->pMenuTitle != pTitle) continue;
    if (previous == nullptr) {
      *ppHead = item->pNextMenu;
    } else {
      previous->pNextMenu = item->pNextMenu;
    }
    // When the last item goes, the tail moves back to its predecessor. For a list of one, that
    // predecessor is null, so head and tail both end up null.
    if (*ppTail == item) *ppTail = previous;
    s_vFreeItem(item);
    (*pCount)--;
    return true;
  }
  return false;
}

void s_vTakeOutAndRebuild(menu_item** ppHead, menu_item** ppTail, S16* pCount, DB_TEXT_TABLE pTitle) {
  // The active list is rebuilt only when something was really removed; a request for an unknown
  // title costs no more than the search.
  if (s_bTakeOut(ppHead, ppTail, pCount, pTitle)) T_MENU_vUpdateActiveMenuList();
}

void s_vInsertCounted(menu_item** ppHead, menu_item** ppTail, S16* pCount, menu_item* pItem, bool bRebuild) {
  // Lets callers pass the result of s_pCopyItem or s_pNewItem directly: a failed allocation simply
  // adds nothing and leaves the count as it was.
  if (pItem == nullptr) return;
  // From here the list owns pItem, or T_MENU_bInsertItem has freed it because the title was
  // already there. The count rises only in the first case, which keeps it equal to the length of
  // the list.
  if (T_MENU_bInsertItem(ppHead, ppTail, pItem)) {
    (*pCount)++;
    if (bRebuild) T_MENU_vUpdateActiveMenuList();
  }
}

// A registration into one list: an item of the same title is refreshed in place, and only a
// new title takes a block. Views re-register their items on every change of the sonar
// sources; the refreshes then need no memory, so the menu task works through such a burst
// even while the pools are short.
void s_vRegisterInto(menu_item** ppHead, menu_item** ppTail, S16* pCount, const MSG_ADD_MENU_ITEM* m, bool bRebuild) {
  // The item is first built on the stack, so a registration that fails half way cannot damage the
  // entry already in the list. It is zeroed because T_MENU_bMenuItemFill writes only the fields
  // its control type uses.
  menu_item filled;
  memset(&filled, 0, sizeof filled);
  if (!T_MENU_bMenuItemFill(&filled, m)) return;
  for (menu_item* existing = *ppHead; existing != nullptr; existing = existing->pNextMenu) {
    if (existing->pMenuTitle != filled.pMenuTitle) continue;
    // The link is saved around the copy, since the stack item has a null link and would cut off
    // the rest of the list. The refreshed item keeps its place and the count does not change.
    menu_item* next = existing->pNextMenu;
    memcpy(existing, &filled, sizeof(menu_item));
    existing->pNextMenu = next;
    T_MENU_vUpdateDisplayStrings(existing, FALSE);
    return;
  }
  // Only now is a block needed. If none can be had, the list stays as it was.
  menu_item* item = s_pNewItem();
  if (item == nullptr) return;
  memcpy(item, &filled, sizeof(menu_item));
  s_vInsertCounted(ppHead, ppTail, pCount, item, bRebuild);
}

// Every tab slot is searched: the user level filters what is shown, never what is kept.
menu_tab* s_pFindTab(DB_TEXT_TABLE pTabName) {
  // A free slot has a null title, so a null name would match it; the check keeps that from
  // happening. The other find functions guard against the same thing.
  if (pTabName == nullptr) return nullptr;
  for (menu_tab& tab : s_mainMenuTabs) {
    if (tab.pTabTitle == pTabName) return &tab;
  }
  return nullptr;
}

SUB_MENU* s_pFindSubMenu(DB_TEXT_TABLE pName) {
  if (pName == nullptr) return nullptr;
  // The index is the highest slot used, hence the test with <=; the second bound keeps the loop
  // inside the array.
  for (S32 slot = 0; slot <= s_SubMenuIndex && slot < MENU_NUM_SUB_MENUS; slot++) {
    if (s_subMenus[slot].menuRegistered && s_subMenus[slot].pSubMenuName == pName) return &s_subMenus[slot];
  }
  return nullptr;
}

INFO_MENU_TYPE* s_pFindInfoMenu(DB_TEXT_TABLE pName) {
  if (pName == nullptr) return nullptr;
  for (S32 slot = 0; slot <= s_InfoMenuIndex && slot < MENU_NUM_INFO_MENUS; slot++) {
    if (s_infoMenus[slot].pInfoMenuName == pName) return &s_infoMenus[slot];
  }
  return nullptr;
}

FLOATING_MENU_TYPE* s_pFindFloatingMenu(DB_TEXT_TABLE pName) {
  if (pName == nullptr) return nullptr;
  for (FLOATING_MENU_TYPE& menu : s_floatingMenus) {
    if (menu.pFloatingMenuName == pName) return &menu;
  }
  return nullptr;
}

S32 s_s32FirstActiveTabFromSetup(void) {
  // Starts at the Setup slot and not at 0, so tabs in lower slots are passed over even when
  // active. Slot 0 is the fallback when nothing from Setup onwards is active.
  for (S32 slot = SETUP_TAB_PRIORITY; slot <= s_lastTabIndex && slot < static_cast<S32>(NUM_TAB_PRIORITIES); slot++) {
    if (s_mainMenuTabs[slot].bTabActive) return slot;
  }
  return 0;
}

// Declares the hot menu of a view and pane (nothing when it exists); the slot or -1.
S32 s_s32DeclareHotMenu(LAYER_ID view, SPLIT_WINDOW_TYPE type) {
  // These two values are markers, not views: one stands for a free slot and the other for all hot
  // menus, so neither can be declared.
  if (view == USED_BY_NONE || view == USED_BY_ALL) return -1;
  for (S32 slot = 0; slot < MENU_NUM_HOT_MENUS; slot++) {
    HOT_MENU& hot = s_hotMenus[slot];
    // Slots are taken from the front and are not given back here, so an existing declaration is
    // always met before the first free slot and no pair is declared twice.
    if (hot.view == view && hot.type == type) return slot;
    if (hot.view != USED_BY_NONE) continue;
    hot.view = view;
    hot.type = type;
    hot.lastUsedMenuItem = 0;
    // Items registered earlier for every hot menu are copied in now, which is why the order of
    // declaring a hot menu and registering such items does not matter. If the pools run short,
    // single items are left out and the others still go in.
    for (const menu_item* saved = s_savedHotMenuItems.pFirstItem; saved != nullptr; saved = saved->pNextMenu) {
      s_vInsertCounted(&hot.pFirstItem, &hot.pLastItem, &hot.numMenuItems, s_pCopyItem(saved), false);
    }
    return slot;
  }
  return -1;
}

// ---- Commands

void s_vRegisterTab(const MSG_ADD_MENU_TAB* m) {
  // The priority is used directly as the array index, so this check is what keeps the write below
  // inside s_mainMenuTabs.
  if (m->priority >= NUM_TAB_PRIORITIES) {
    log_me("menu tab priority %u out of range: ignored", static_cast<unsigned>(m->priority));
    return;
  }
  if (m->pTabName == nullptr) return;
  menu_tab& tab = s_mainMenuTabs[m->priority];
  // Registering again at the same priority replaces the title, icon and level but leaves the
  // slot's item list alone.
  tab.pTabTitle = m->pTabName;
  tab.bTabActive = TRUE;
  tab.pTabIcon = m->pTabIcon;
  tab.activeLevel = m->menuUserLevel;
  if (static_cast<S32>(m->priority) > s_lastTabIndex) s_lastTabIndex = static_cast<S32>(m->priority);
  T_MENU_vUpdateActiveMenuList();
}

void s_vRegisterHotItems(const MSG_ADD_MENU_ITEM* m) {
  if (m->view != USED_BY_ALL) {
    bool declared = false;
    // Only the view is compared, not the split. If a view is declared for the full window alone
    // and an item arrives for another split, no new hot menu is made: the item goes through the
    // loop below and is not kept.
    for (const HOT_MENU& hot : s_hotMenus) declared = declared || hot.view == m->view;
    if (!declared) s_s32DeclareHotMenu(m->view, m->splitType);
    for (HOT_MENU& hot : s_hotMenus) {
      // The second test matters when the message itself names USED_BY_NONE: free slots would match
      // it and receive items.
      if (hot.view != m->view || hot.view == USED_BY_NONE) continue;
      if (hot.type == m->splitType) {
        s_vRegisterInto(&hot.pFirstItem, &hot.pLastItem, &hot.numMenuItems, m, true);
      } else {
        // Another split of the view: nothing is kept, but the item's submenus are registered.
        menu_item unused;
        // The filled item is thrown away; the call is made for its side effect, which is that
        // T_MENU_bMenuItemFill registers the submenus the item names.
        memset(&unused, 0, sizeof unused);
        T_MENU_bMenuItemFill(&unused, m);
      }
    }
    return;
  }
  // An item for every hot menu: into each one in use, and once into the list that hot menus
  // declared later copy, also while none is declared yet.
  menu_item check;
  memset(&check, 0, sizeof check);
  // A trial run: when a submenu of the item cannot be registered, the item is refused before it
  // reaches any list, so hot menus and the saved list do not get out of step.
  if (!T_MENU_bMenuItemFill(&check, m)) return;
  s_vRegisterInto(&s_savedHotMenuItems.pFirstItem, &s_savedHotMenuItems.pLastItem, &s_savedHotMenuItems.numMenuItems,
                  m, false);
  for (HOT_MENU& hot : s_hotMenus) {
    if (hot.view == USED_BY_NONE) continue;
    s_vRegisterInto(&hot.pFirstItem, &hot.pLastItem, &hot.numMenuItems, m, true);
  }
}

void s_vRegisterItem(const MSG_ADD_MENU_ITEM* m) {
  menu_item** head = nullptr;
  menu_item** tail = nullptr;
  S16* count = nullptr;
  bool rebuild = true;
  // The first name that is set decides the destination, in the order tab, submenu, info menu.
  // Without a name, the split type chooses between the quick menu and the hot menus.
  if (m->pTabName != nullptr) {
    menu_tab* tab = s_pFindTab(m->pTabName);
    // An item for a tab that is not registered is dropped and not held for later, so the tab's
    // message must be handled first. The same goes for submenus and info menus below.
    if (tab == nullptr) return;
    head = &tab->pFirstItem, tail = &tab->pLastItem, count = &tab->numMenuItems;
  } else if (m->pSubMenuName != nullptr) {
    SUB_MENU* sub = s_pFindSubMenu(m->pSubMenuName);
    if (sub == nullptr) return;
    head = &sub->pFirstItem, tail = &sub->pLastItem, count = &sub->numMenuItems;
  } else if (m->pInfoMenuName != nullptr) {
    INFO_MENU_TYPE* info = s_pFindInfoMenu(m->pInfoMenuName);
    if (info == nullptr) return;
    head = &info->pFirstItem, tail = &info->pLastItem, count = &info->numMenuItems;
  } else if (m->splitType == SPLIT_QUICK_WINDOW) {
    head = &s_quickMenu.pFirstItem, tail = &s_quickMenu.pLastItem, count = &s_quickMenu.numMenuItems;
    // Items of the quick menu are stored without rebuilding the active list.
    rebuild = false;
  } else {
    s_vRegisterHotItems(m);
    return;
  }
  if (m->descriptor.pMenuName == nullptr) return;
  s_vRegisterInto(head, tail, count, m, rebuild);
}

void s_vRegisterSubMenu(const MSG_ADD_SUB_MENU* m) {
  // The first registration of a name wins; a repeat leaves its icon and items untouched, unlike
  // T_MENU_s32RegisterSubMenu, which takes over a new icon.
  if (m->pSubMenuName == nullptr || s_pFindSubMenu(m->pSubMenuName) != nullptr) return;
  for (S32 slot = 0; slot < MENU_NUM_SUB_MENUS; slot++) {
    SUB_MENU& sub = s_subMenus[slot];
    if (sub.menuRegistered) {
      if (sub.pSubMenuName == m->pSubMenuName) return;
      continue;
    }
    sub.pSubMenuName = m->pSubMenuName;
    sub.pHelperIcon = m->pMenuIcon;
    sub.menuRegistered = TRUE;
    sub.pFirstItem = nullptr;
    sub.pLastItem = nullptr;
    sub.lastUsedMenuItem = 0;
    // Raised before returning because s_pFindSubMenu looks no further than this index; a slot
    // above it would not be found and its items would be dropped.
    if (slot > s_SubMenuIndex) s_SubMenuIndex = slot;
    return;
  }
}

void s_vRegisterInfoMenu(const MSG_ADD_INFO_MENU* m) {
  if (m->pInfoMenuName == nullptr) return;
  for (S32 slot = 0; slot < MENU_NUM_INFO_MENUS; slot++) {
    INFO_MENU_TYPE& info = s_infoMenus[slot];
    // Passes over slots held by other names, so the loop stops either at the slot that already has
    // this name or at a free one. When all slots hold other names, the request is dropped.
    if (info.pInfoMenuName != nullptr && info.pInfoMenuName != m->pInfoMenuName) continue;
    info.pInfoMenuName = m->pInfoMenuName;
    if (slot > s_InfoMenuIndex) s_InfoMenuIndex = slot;
    return;
  }
}

void s_vEmptyFloatingMenu(FLOATING_MENU_TYPE& menu) {
  // The items are freed but name and key handlers stay, so the caller decides whether the slot is
  // reused or released.
  s_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  menu.numMenuItems = 0;
}

void s_vRegisterFloatingMenu(const MSG_ADD_FLOATING_MENU* m) {
  // No floating menu is registered while one is open, since the slot chosen below is emptied and
  // could be the one on screen.
  if (s_activeMenu == FLOATING_MENU || m->pFloatingMenuName == nullptr) return;
  MenuLock again;
  // The last slot is the fallback: when all slots hold other names, its menu is replaced by the
  // new one.
  FLOATING_MENU_TYPE* target = &s_floatingMenus[MENU_NUM_FLOATING_MENUS - 1];
  for (FLOATING_MENU_TYPE& menu : s_floatingMenus) {
    if (menu.pFloatingMenuName == nullptr || menu.pFloatingMenuName == m->pFloatingMenuName) {
      target = &menu;
      break;
    }
  }
  // Runs for a repeated name too, so registering a floating menu again always starts it with an
  // empty list and its items must be sent once more.
  s_vEmptyFloatingMenu(*target);
  target->pFloatingMenuName = m->pFloatingMenuName;
  target->GoToKeyHandler = m->GoToKeyHandler;
  target->ExitKeyHandler = m->ExitKeyHandler;
  target->bDisplayAltName = m->bDisplayAltName;
  memset(target->aStrAltName, 0, sizeof(target->aStrAltName));
  if (m->bDisplayAltName) {
    // Bounded by the field and terminated whatever the sender wrote.
    memcpy(target->aStrAltName, m->aStrAltName, sizeof(target->aStrAltName));
    target->aStrAltName[MENU_ALT_NAME_CHARS - 1] = '\0';
    // In the wide text form a terminator takes two bytes, so the byte before the last is cleared
    // as well.
    if (U_WSTRING_bIsUnicodeLanguage()) target->aStrAltName[MENU_ALT_NAME_CHARS - 2] = '\0';
  }
}

void s_vUnregisterFloatingMenu(const MSG_REMOVE_FLOATING_MENU* m) {
  if (s_activeMenu != FLOATING_MENU) return;
  for (S32 slot = 0; slot < MENU_NUM_FLOATING_MENUS; slot++) {
    FLOATING_MENU_TYPE& menu = s_floatingMenus[slot];
    if (m->pFloatingMenuName == nullptr || menu.pFloatingMenuName != m->pFloatingMenuName) continue;
    // The floating menu on screen keeps its slot and its items.
    if (slot == s_activeFloatingMenu) return;
    s_vEmptyFloatingMenu(menu);
    menu.pFloatingMenuName = nullptr;
    return;
  }
}

void s_vRegisterFloatingItem(const MSG_ADD_MENU_ITEM* m) {
  // For floating items the tab name field carries the name of the floating menu.
  FLOATING_MENU_TYPE* menu = s_pFindFloatingMenu(m->pTabName);
  if (menu == nullptr || m->descriptor.pMenuName == nullptr) return;
  menu_item* item = T_MENU_pMenuItemInitEntry(m);
  if (item == nullptr) return;
  // Must be set before the insertion, because an item whose title is already in the list is copied
  // over the old one and then freed.
  item->bActive = TRUE;
  s_vInsertCounted(&menu->pFirstItem, &menu->pLastItem, &menu->numMenuItems, item, true);
}

void s_vUnregisterFloatingItem(const MSG_REMOVE_MENU* m) {
  if (s_activeMenu != FLOATING_MENU) return;
  FLOATING_MENU_TYPE* menu = s_pFindFloatingMenu(m->pTabName);
  if (menu != nullptr) s_vTakeOutAndRebuild(&menu->pFirstItem, &menu->pLastItem, &menu->numMenuItems, m->pMenuName);
}

// Empties the single-centred menu and puts a copy of pItem in it.
void s_vFillSingleCentered(const menu_item* pItem, BOOLEAN bLoopSelection) {
  SINGLE_CENTERED_MENU_TYPE& menu = s_singleCenteredMenus;
  // The old content is freed first, so pItem must not be an item of this menu. Both callers keep
  // to that: one passes a separate new item, the other an item of a tab, submenu or hot menu.
  s_vFreeList(&menu.pFirstItem, &menu.pLastItem);
  menu.numMenuItems = 0;
  menu_item* copy = s_pCopyItem(pItem);
  if (copy == nullptr) return;
  T_MENU_vUpdateDisplayStrings(copy, TRUE);
  copy->bActive = TRUE;
  s_vInsertCounted(&menu.pFirstItem, &menu.pLastItem, &menu.numMenuItems, copy, false);
  // The copy is still valid after the insertion: the list was just emptied, so no equal title
  // exists and the item is linked, not freed.
  menu.pSingleCenteredMenuName = copy->pMenuTitle;
  menu.bLoopSelection = bLoopSelection;
}

void s_vRegisterSingleCenteredItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* m) {
  MSG_ADD_MENU_ITEM asItem;
  memcpy(&asItem, m, sizeof(asItem));  // the record begins with the fields of an item registration
  // A temporary item that is never linked into a list. s_vFillSingleCentered makes its own copy,
  // so this one is freed right after; for a moment two items are taken from the slabs.
  menu_item* item = T_MENU_pMenuItemInitEntry(&asItem);
  if (item == nullptr) return;
  s_vFillSingleCentered(item, m->bLoopSelection);
  s_vFreeItem(item);
  T_MENU_vActivateSingleCenteredMenu(m->bDisplayMenu);
}

const menu_item* s_pFindInList(const menu_item* head, DB_TEXT_TABLE pTitle) {
  for (const menu_item* item = head; item != nullptr; item = item->pNextMenu) {
    if (item->pMenuTitle == pTitle) return item;
  }
  return nullptr;
}

void s_vActivateSingleCentered(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* m) {
  // A request that arrives while a single-centred menu is open is ignored, so its list is not
  // replaced under the user.
  if (s_activeMenu == SINGLE_CENTERED_MENU) return;
  const menu_item* found = nullptr;
  // With a location, the item is searched in the tabs and then in the submenus of that name;
  // without one, in the hot menus of the given view, whatever their split. The tests on found make
  // the first match win.
  if (m->pMenuLocation != nullptr) {
    for (const menu_tab& tab : s_mainMenuTabs) {
      if (found == nullptr && tab.pTabTitle == m->pMenuLocation && tab.numMenuItems > 0) {
        found = s_pFindInList(tab.pFirstItem, m->pSingleCenteredMenuName);
      }
    }
    for (const SUB_MENU& sub : s_subMenus) {
      if (found == nullptr && sub.menuRegistered && sub.pSubMenuName == m->pMenuLocation) {
        found = s_pFindInList(sub.pFirstItem, m->pSingleCenteredMenuName);
      }
    }
  } else {
    for (const HOT_MENU& hot : s_hotMenus) {
      if (found == nullptr && hot.view != USED_BY_NONE && hot.view == m->eCurrentView && hot.numMenuItems > 0) {
        found = s_pFindInList(hot.pFirstItem, m->pSingleCenteredMenuName);
      }
    }
  }
  if (found == nullptr) {
    // Nothing is opened, but the view update is signalled all the same.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  // The item is copied and not moved, so it also stays in the menu where it was found.
  s_vFillSingleCentered(found, m->bLoopSelection);
  T_MENU_vActivateSingleCenteredMenu(m->bDisplayMenu);
}

void s_vUnregisterTab(const MSG_REMOVE_TAB* m) {
  menu_tab* tab = s_pFindTab(m->pTabName);
  if (tab == nullptr) return;
  // Cleared before a new active tab is searched for, so that s_s32FirstActiveTabFromSetup cannot
  // choose the tab being removed.
  tab->bTabActive = FALSE;
  tab->pTabTitle = nullptr;
  // The distance from the start of the array is the slot, which is what s_activeTab holds. Another
  // tab is chosen only if the removed one was active.
  if (tab - s_mainMenuTabs == s_activeTab) s_activeTab = s_s32FirstActiveTabFromSetup();
  T_MENU_vUpdateActiveMenuList();
}

void s_vUnregisterItem(const MSG_REMOVE_MENU* m) {
  if (m->pMenuName == nullptr) return;
  if (m->pTabName != nullptr) {
    menu_tab* tab = s_pFindTab(m->pTabName);
    if (tab != nullptr) s_vTakeOutAndRebuild(&tab->pFirstItem, &tab->pLastItem, &tab->numMenuItems, m->pMenuName);
    return;
  }
  if (m->pSubMenuName != nullptr) {
    SUB_MENU* sub = s_pFindSubMenu(m->pSubMenuName);
    if (sub != nullptr) s_vTakeOutAndRebuild(&sub->pFirstItem, &sub->pLastItem, &sub->numMenuItems, m->pMenuName);
    return;
  }
  if (m->splitType == SPLIT_QUICK_WINDOW) {
    s_vTakeOutAndRebuild(&s_quickMenu.pFirstItem, &s_quickMenu.pLastItem, &s_quickMenu.numMenuItems, m->pMenuName);
    return;
  }
  if (m->view == USED_BY_ALL) {
    // Taken out of the saved list as well, otherwise a hot menu declared later would bring the
    // item back.
    s_bTakeOut(&s_savedHotMenuItems.pFirstItem, &s_savedHotMenuItems.pLastItem, &s_savedHotMenuItems.numMenuItems,
               m->pMenuName);
  }
  for (HOT_MENU& hot : s_hotMenus) {
    if (hot.view == USED_BY_NONE) continue;
    // A removal for the full window reaches every split of the view: if a view has a full-window
    // and a split hot menu, both lose the item. Any other split type touches only its own hot
    // menu.
    const bool match =
        m->view == USED_BY_ALL || (hot.view == m->view && (hot.type == m->splitType || m->splitType == SPLIT_FULL_WINDOW));
    if (match) s_vTakeOutAndRebuild(&hot.pFirstItem, &hot.pLastItem, &hot.numMenuItems, m->pMenuName);
  }
}

// Sets the readout item's level from the readouts option.
void s_vReadoutsOption(U32 u32Option) {
  // Option 2 gives the items the advanced level; every other value gives them the super-user
  // level.
  const MENU_USER_LEVEL level = u32Option == READOUTS_AS_BOXES ? M_ADVANCED : M_SUPER_USER;
  menu_tab* setup = nullptr;
  for (S32 slot = 0; slot < static_cast<S32>(NUM_TAB_PRIORITIES) && setup == nullptr; slot++) {
    // Setup is found by its English text here, since this function has no table address to compare
    // with. If no tab has that title, no level changes.
    if (s_bEnglishIs(s_mainMenuTabs[slot].pTabTitle, "Setup")) setup = &s_mainMenuTabs[slot];
  }
  for (const char* title : {"Select Readouts", "Select Nav Readouts"}) {
    if (setup != nullptr) {
      for (menu_item* item = setup->pFirstItem; item != nullptr; item = item->pNextMenu) {
        if (s_bEnglishIs(item->pMenuTitle, title)) item->activeLevel = level;
      }
    }
    T_MENU_vUpdateActiveMenuList();
  }
}

void s_vLanguageChanged(U32 u32Language) {
  // A value above the last known language leaves the font set alone; the rest of the function
  // still runs.
  if (u32Language <= LANGUAGE_ENGLISH_UNICODE) {
    // A 16-bit language keeps the font set; the 8-bit ones choose between the two code pages.
    const bool sixteenBit = u32Language >= LANGUAGE_JAPANESE;
    if (!sixteenBit) {
      const bool cyrillic = u32Language == LANGUAGE_CROATIAN || u32Language == LANGUAGE_RUSSIAN ||
                            u32Language == LANGUAGE_BULGARIAN;
      G_TRUETYPE_vSelectFontSet(cyrillic ? 1 : 0);
    }
  }
  // The current language is updated before the active list is rebuilt, so that the rebuild works
  // with the new language.
  U_WSTRING_vUpdateCurrentLanguage();
  T_MENU_vUpdateActiveMenuList();
  U32 languageSet = 0;
  BOOLEAN bValid = FALSE;
  // A missing or invalid setting counts as 0. The warning is then raised for the wide English when
  // the setting is 0 and for the 8-bit English when it is 1; other pairs raise none.
  if (!H_DATABASE_bFetchU32(FCID("SLNS"), &languageSet, &bValid, nullptr) || !bValid) languageSet = 0;
  if ((u32Language == LANGUAGE_ENGLISH_UNICODE && languageSet == 0) ||
      (u32Language == LANGUAGE_ENGLISH && languageSet == 1)) {
    T_MENU_vRaiseLanguageModeWarning(u32Language);
  }
}

void s_vViewChanged(FOURCHARID id, U32 u32Value) {
  // The offset follows each change of view, even when no menu is open; the rest applies only while
  // a hot menu is on screen.
  if (id == FCID("CVEW")) s_s32MainMenuOffset = u32Value == BIRDS_EYE_VIEW ? BIRDS_EYE_MAIN_MENU_OFFSET : 0;
  if (s_activeMenu != EVIVERE_MENU) return;
  // The results of the two fetches are not tested, so these starting values stand in when nothing
  // could be read: view 0 in a full window.
  U32 view = 0;
  U32 pane = SPLIT_FULL_WINDOW;
  H_DATABASE_bFetchU32(FCID("CVEW"), &view, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("CVAS"), &pane, nullptr, nullptr);
  LAYER_ID wanted = static_cast<LAYER_ID>(view);
  if (pane == SPLIT_REMOTE_WINDOW) wanted = VECTRO_REMOTE_VIEW;
  s_activeHotMenu = 0;
  for (S32 slot = 0; slot < MENU_NUM_HOT_MENUS; slot++) {
    const HOT_MENU& hot = s_hotMenus[slot];
    // The first matching slot wins, and a full-window hot menu fits every pane. If a view has its
    // full-window menu in slot 2 and a split one in slot 5, slot 2 is chosen in both cases.
    if (hot.view == wanted && (hot.type == static_cast<SPLIT_WINDOW_TYPE>(pane) || hot.type == SPLIT_FULL_WINDOW)) {
      s_activeHotMenu = static_cast<U8>(slot);
      // Puts the highlight back on the row last used in that hot menu. Without a match slot 0
      // becomes active and the row index keeps its earlier value.
      s_activeMenuItemIndex = hot.lastUsedMenuItem;
      break;
    }
  }
  s_TopMenuItem = 0;
  s_bShowMenuList = TRUE;
  s_bMenuItemActive = TRUE;
  T_MENU_vUpdateActiveMenuList();
}

void s_vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  const U32 value = m->dbValue.u32Val;
  if (id == FCID("CUSR")) {
    T_MENU_vUpdateActiveMenuList();
    // The user's choice is kept at once, not only by an orderly shutdown: a unit that loses its
    // power or is ended otherwise starts in the mode chosen (the point-of-sale demonstration's
    // own mode is never kept).
    U32 state = 0;
    // If CCST cannot be read, the unit is taken not to be at the point of sale and the choice is
    // saved.
    if (!(H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) && state == STATE_POINT_OF_SALE)) {
      // Anything other than 2 is saved as 1, so SUSR receives only the two modes the selector
      // offers.
      H_DATABASE_bUpdateValueU32(FCID("SUSR"), value == USER_MODE_ADVANCED ? USER_MODE_ADVANCED : USER_MODE_BASIC,
                                 P_NORMAL);
      L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    }
  } else if (id == FCID("SDBO")) {
    // This branch and the next act on the value carried in the message, so the database is not
    // read again.
    s_vReadoutsOption(value);
  } else if (id == FCID("SBMO")) {
    s_bBluetoothMobileOn = value != 0;
  } else if (id == FCID("SLNG")) {
    s_vLanguageChanged(value);
  } else if (id == FCID("IPCS")) {
    if (T_NAV_bGPSDetected()) L_SEMA_Signal(SEMA_GPS_DETECTED);
    T_MENU_vUpdateActiveMenuList();
  } else if (id == FCID("CVEW") || id == FCID("CVAS")) {
    s_vViewChanged(id, value);
  }
}

void s_vRunSystem(void) {
  U32 mode = USER_MODE_ADVANCED;
  U32 state = 0;
  U32 saved = 0;
  BOOLEAN bValid = FALSE;
  const bool pointOfSale = H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) && state == STATE_POINT_OF_SALE;
  // The advanced mode set above stays when the unit is at the point of sale or when SUSR has no
  // valid value.
  if (!pointOfSale && H_DATABASE_bFetchU32(FCID("SUSR"), &saved, &bValid, nullptr) && bValid) mode = saved;
  // The restored mode is written before this task registers for CUSR and before the selector that
  // shows it is added.
  H_DATABASE_bUpdateValueU32(FCID("CUSR"), mode, P_NORMAL);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CUSR"), M_MENU, TRUE, FALSE, FALSE);
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_MENU, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
  // The "Setup" tab the start-up task declared, found by its text: the registration names
  // the tab by its table.
  DB_TEXT_TABLE setup = nullptr;
  for (const menu_tab& tab : s_mainMenuTabs) {
    if (setup == nullptr && s_bEnglishIs(tab.pTabTitle, "Setup")) setup = tab.pTabTitle;
  }
  // If no tab has the English text, whatever title stands in the Setup slot is used. That may
  // still be null when no tab was registered there.
  if (setup == nullptr) setup = s_mainMenuTabs[SETUP_TAB_PRIORITY].pTabTitle;
  // The length 2 covers both arrays. The basic level is given so that the selector belongs to the
  // lowest of the modes it switches between.
  U_MENU_bRegisterMainSelectorMenu(User_Mode, setup, MENU_USER_MODE, FCID("CUSR"), 2, s_aUserModeChoices,
                                   s_aUserModeValues, M_BASIC);
}

void s_vShutdown(void) {
  // If CUSR cannot be read, the mode stays 0 and the basic mode is saved.
  U32 mode = 0;
  H_DATABASE_bFetchU32(FCID("CUSR"), &mode, nullptr, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("SUSR"), mode == USER_MODE_ADVANCED ? USER_MODE_ADVANCED : USER_MODE_BASIC,
                             P_NORMAL);
  T_MENU_vCloseMenus();
  U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_BIT_MENU);
}

void s_vResetPos(void) {
  // The active tab is set before the menus are closed, so the reset position is already in place
  // when the close runs.
  s_activeTab = s_s32FirstActiveTabFromSetup();
  H_DATABASE_bUpdateValueU32(FCID("CUSR"), USER_MODE_ADVANCED, P_NORMAL);
  T_MENU_vCloseMenus();
}

void s_vHandle(void* message) {
  // Every message begins with the generic header, and its Cmd tells which record the block really
  // holds. The casts below rely on the sender having matched the two. The block belongs to the
  // task loop, so handlers must copy what they want to keep.
  const GENERIC_MESSAGE* header = static_cast<const GENERIC_MESSAGE*>(message);
  switch (header->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_vShutdown();
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(message));
      break;
    case CMD_ID_RESET_POS:
      s_vResetPos();
      break;
    case CMD_ID_REGISTER_MENU_TAB:
      s_vRegisterTab(static_cast<const MSG_ADD_MENU_TAB*>(message));
      break;
    case CMD_ID_REGISTER_MENU_ITEM:
      s_vRegisterItem(static_cast<const MSG_ADD_MENU_ITEM*>(message));
      break;
    case CMD_ID_REGISTER_SUB_MENU:
      s_vRegisterSubMenu(static_cast<const MSG_ADD_SUB_MENU*>(message));
      break;
    case CMD_ID_REGISTER_HOT_MENU: {
      const MSG_ADD_HOT_MENU* m = static_cast<const MSG_ADD_HOT_MENU*>(message);
      // The returned slot is not needed: a repeated declaration finds the existing one and a full
      // table drops the request.
      s_s32DeclareHotMenu(m->view, m->type);
      break;
    }
    case CMD_ID_REGISTER_INFO_MENU:
      s_vRegisterInfoMenu(static_cast<const MSG_ADD_INFO_MENU*>(message));
      break;
    case CMD_ID_REGISTER_FLOATING_MENU:
      s_vRegisterFloatingMenu(static_cast<const MSG_ADD_FLOATING_MENU*>(message));
      break;
    case CMD_ID_UNREGISTER_FLOATING_MENU:
      s_vUnregisterFloatingMenu(static_cast<const MSG_REMOVE_FLOATING_MENU*>(message));
      break;
    case CMD_ID_REGISTER_FLOATING_MENU_ITEM:
      s_vRegisterFloatingItem(static_cast<const MSG_ADD_MENU_ITEM*>(message));
      break;
    case CMD_ID_UNREGISTER_FLOATING_MENU_ITEM:
      s_vUnregisterFloatingItem(static_cast<const MSG_REMOVE_MENU*>(message));
      break;
    case CMD_ID_ACTIVATE_FLOATING_MENU:
      // A floating menu that is already open is not replaced by another; the request is dropped.
      if (s_activeMenu != FLOATING_MENU) {
        T_MENU_vActivateFloatingMenu(static_cast<const MSG_ACTIVATE_FLOATING_MENU*>(message)->pFloatingMenuName);
      }
      break;
    case CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU:
      // The single-centred menu is never emptied while it is on screen.
      break;
    case CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM:
      s_vRegisterSingleCenteredItem(static_cast<const MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(message));
      break;
    case CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU:
      s_vActivateSingleCentered(static_cast<const MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(message));
      break;
    case CMD_ID_UNREGISTER_MENU_TAB:
      s_vUnregisterTab(static_cast<const MSG_REMOVE_TAB*>(message));
      break;
    case CMD_ID_UNREGISTER_MENU_ITEM:
      s_vUnregisterItem(static_cast<const MSG_REMOVE_MENU*>(message));
      break;
    case CMD_ID_ACTIVATE_INFO_MENU:
      if (s_activeMenu != INFO_MENU) T_MENU_vActivateInfoMenu(static_cast<const MSG_ACTIVATE_INFO_MENU*>(message));
      break;
    case CMD_ID_ACTIVATE_HOT_MENU:
      T_MENU_vActivateSpecifiedHotMenu(static_cast<const MSG_ACTIVATE_HOT_MENU*>(message)->u32view);
      break;
    case CMD_ID_CLEAR_MENU:
      // Closing resets the menu, while the hide and restore commands below only switch a flag and
      // leave the open menu's state as it is.
      T_MENU_vCloseMenus();
      T_NAV_GROUP_vShutdown();
      break;
    case CMD_ID_HIDE_MENU:
      s_bMenuHidden = TRUE;
      break;
    case CMD_ID_RESTORE_MENU:
      s_bMenuHidden = FALSE;
      break;
    case CMD_ID_KEY_CHANGE:
      // The key handler gets the message without const, the only one here that does.
      T_MENU_vKeyEvent(static_cast<MSG_KEY_CHANGE*>(message));
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    default:
      break;
  }
}

void s_vEmptyRegistry(void) {
  // List heads are overwritten below without freeing items, so this belongs at the start of the
  // task, before the first registration is handled. Tabs, submenu slots and hot menus are not
  // touched, only the submenu search index.
  for (INFO_MENU_TYPE& info : s_infoMenus) info.pInfoMenuName = nullptr;
  s_SubMenuIndex = 0;
  s_InfoMenuIndex = 0;
  for (FLOATING_MENU_TYPE& menu : s_floatingMenus) {
    menu.pFloatingMenuName = nullptr;
    menu.pFirstItem = menu.pLastItem = nullptr;
    menu.numMenuItems = 0;
  }
  s_singleCenteredMenus = SINGLE_CENTERED_MENU_TYPE{};
  s_quickMenu = QUICK_MENU{};
  s_savedHotMenuItems = USED_BY_ALL_HOT_MENUS{};
}

void s_vSnapshotList(T_MENU_LIST_SNAPSHOT* out, DB_TEXT_TABLE name, S16 count, const menu_item* head) {
  out->name = name;
  out->numMenuItems = count;
  // Cleared first, so a snapshot object can be used again without keeping rows of an earlier call.
  out->items.clear();
  for (const menu_item* item = head; item != nullptr; item = item->pNextMenu) {
    out->items.push_back(*item);
    // The copies are held in a vector, so the link is cleared: it would still point into the live
    // list, which may change once the lock is released.
    out->items.back().pNextMenu = nullptr;
  }
}

}  // namespace

// ---- Items and lists

// Fills a zeroed item from a registration; FALSE when a submenu of it cannot be registered.
BOOLEAN T_MENU_bMenuItemFill(menu_item* item, const MSG_ADD_MENU_ITEM* pMessage) {
  // The item must come in zeroed: each control type sets only its own parameters, and the value
  // stays zero when nothing is fetched. A control type not listed keeps just the common fields.
  const MENU_DESCRIPTOR& d = pMessage->descriptor;
  const CONTROL_PARAMETERS& from = d.parameters;
  item->pMenuTitle = d.pMenuName;
  item->activeLevel = d.menuUserLevel;
  item->control = d.control;
  item->priority = d.menuPriority;
  item->pMenuIcon = pMessage->pMenuIcon;
  CONTROL_PARAMETERS& to = item->parameters;
  // Stays 0 for controls that show no stored number, which skips the database read at the end. The
  // selection box is one of them, although it has an id.
  FOURCHARID fetch = 0;
  switch (d.control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
      to.slider.FourCharId = from.slider.FourCharId;
      to.slider.valueStrSuffix = from.slider.valueStrSuffix;
      to.slider.pCtrlTextLeft = from.slider.pCtrlTextLeft;
      to.slider.pCtrlTextRight = from.slider.pCtrlTextRight;
      to.slider.pLimits = from.slider.pLimits;
      to.slider.pSelectorIcon = from.slider.pSelectorIcon;
      // Levels are taken over only for the variable-step slider; for the other two the field stays
      // null.
      if (d.control == M_SLIDER_VARIABLE_STEP) to.slider.pLevels = from.slider.pLevels;
      fetch = from.slider.FourCharId;
      break;
    case M_PROGRESS_BAR:
      to.progress.FourCharId = from.progress.FourCharId;
      to.progress.valueStrSuffix = from.progress.valueStrSuffix;
      to.progress.pCtrlTextLeft = from.progress.pCtrlTextLeft;
      to.progress.pCtrlTextRight = from.progress.pCtrlTextRight;
      to.progress.pLimits = from.progress.pLimits;
      fetch = from.progress.FourCharId;
      break;
    case M_NUMERIC_ENTRY:
      to.numEntry.FourCharId = from.numEntry.FourCharId;
      to.numEntry.valueStrSuffix = from.numEntry.valueStrSuffix;
      to.numEntry.pCtrlTextLeft = from.numEntry.pCtrlTextLeft;
      to.numEntry.pCtrlTextRight = from.numEntry.pCtrlTextRight;
      to.numEntry.pLimits = from.numEntry.pLimits;
      fetch = from.numEntry.FourCharId;
      break;
    case M_SELECTION_BOX:
      to.selector.FourCharId = from.selector.FourCharId;
      to.selector.pSelectionList = from.selector.pSelectionList;
      to.selector.pSelectionIcons = from.selector.pSelectionIcons;
      to.selector.pSelectionValueArray = from.selector.pSelectionValueArray;
      to.selector.numberSelections = from.selector.numberSelections;
      break;
    case M_ACTION:
    case M_ACTION_HOT:
      to.action = from.action;
      break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT: {
      to.submenu.pSubMenuChoices = from.submenu.pSubMenuChoices;
      to.submenu.pSubMenuIcons = from.submenu.pSubMenuIcons;
      to.submenu.numberChoices = from.submenu.numberChoices;
      to.submenu.pt2Function = from.submenu.pt2Function;
      to.submenu.pSubMenuNames = from.submenu.pSubMenuNames;
      // Each choice needs a submenu slot. Only the slot of choice 0 is remembered in the item. If
      // a later choice fails, the item is refused but the submenus already registered stay.
      for (U32 choice = 0; choice < from.submenu.numberChoices; choice++) {
        const S32 slot = from.submenu.pSubMenuNames == nullptr
                             ? -1
                             : T_MENU_s32RegisterSubMenu(from.submenu.pSubMenuNames, from.submenu.pSubMenuIcons, choice);
        if (slot < 0) return FALSE;
        if (choice == 0) to.submenu.subMenuID = slot;
      }
      break;
    }
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      to.actionList.pActionListChoices = from.actionList.pActionListChoices;
      to.actionList.numberChoices = from.actionList.numberChoices;
      to.actionList.pt2Function = from.actionList.pt2Function;
      to.actionList.FourCharId = from.actionList.FourCharId;
      to.actionList.bConfirm = from.actionList.bConfirm;
      // The shrunken list carries no selector icon, so the field stays null for it.
      if (d.control == M_ACTION_LIST) to.actionList.pSelectorIcon = from.actionList.pSelectorIcon;
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX:
      to.checkList = from.checkList;
      break;
    case M_ACTION_EXT:
      to.actionExt = from.actionExt;
      break;
    case M_ANGLE_ADJUST:
      to.angleadjust.FourCharId = from.angleadjust.FourCharId;
      to.angleadjust.minValue = from.angleadjust.minValue;
      to.angleadjust.maxValue = from.angleadjust.maxValue;
      to.angleadjust.stepValue = from.angleadjust.stepValue;
      to.angleadjust.bWrapOver = from.angleadjust.bWrapOver;
      to.angleadjust.pChkItemName = from.angleadjust.pChkItemName;
      to.angleadjust.pChkIcon = from.angleadjust.pChkIcon;
      to.angleadjust.fnCbOnInfo = from.angleadjust.fnCbOnInfo;
      fetch = from.angleadjust.FourCharId;
      break;
    case M_LEFT_RIGHT_ACTION:
      for (auto side : {&M_LEFT_RIGHT_ACTION_PARAMETERS::left, &M_LEFT_RIGHT_ACTION_PARAMETERS::right}) {
        (to.leftRightAction.*side).pText = (from.leftRightAction.*side).pText;
        (to.leftRightAction.*side).fnSelected = (from.leftRightAction.*side).fnSelected;
        (to.leftRightAction.*side).fnRelease = (from.leftRightAction.*side).fnRelease;
      }
      break;
    default:
      break;
  }
  if (fetch != 0) {
    BOOLEAN bValid = FALSE;
    DB_ATTRIBUTES attributes{};
    DB_DATA_TYPE value{};
    // Without a valid value in the database the item is still good: value, type and format just
    // stay zero, and the function returns TRUE.
    if (H_DATABASE_bFetch(fetch, &value, &bValid, &attributes) && bValid) {
      item->value = value;
      item->DataType = attributes.DataType;
      item->dataFormat = H_DATABASE_DataType(attributes.DataType);
    }
  }
  return TRUE;
}

menu_item* T_MENU_pMenuItemInitEntry(const MSG_ADD_MENU_ITEM* pMessage) {
  // The caller owns the returned item and must insert or free it. Null means either no memory or a
  // submenu that could not be registered, and in the second case the item has already been freed
  // here.
  menu_item* item = s_pNewItem();
  if (item == nullptr) return nullptr;
  if (!T_MENU_bMenuItemFill(item, pMessage)) {
    s_vFreeItem(item);
    return nullptr;
  }
  return item;
}

BOOLEAN T_MENU_bInsertItem(menu_item** ppHead, menu_item** ppTail, menu_item* pItem) {
  for (menu_item* existing = *ppHead; existing != nullptr; existing = existing->pNextMenu) {
    if (existing->pMenuTitle != pItem->pMenuTitle) continue;
    menu_item* next = existing->pNextMenu;
    // The new content replaces the old in place and pItem is freed, so after FALSE the caller must
    // not touch it. The saved link keeps the rest of the list attached.
    memcpy(existing, pItem, sizeof(menu_item));
    existing->pNextMenu = next;
    s_vFreeItem(pItem);
    T_MENU_vUpdateDisplayStrings(existing, FALSE);
    return FALSE;
  }
  pItem->pNextMenu = nullptr;
  if (*ppHead == nullptr) {
    *ppHead = *ppTail = pItem;
    return TRUE;
  }
  // Items without a priority go to the end in order of arrival. That keeps them behind all items
  // that have one.
  if (pItem->priority == NO_PRIORITY) {
    (*ppTail)->pNextMenu = pItem;
    *ppTail = pItem;
    return TRUE;
  }
  menu_item* previous = nullptr;
  menu_item* at = *ppHead;
  // Finds the first item that is not lower. With priorities 1, 3 and none, a new 2 goes between 1
  // and 3, a new 3 goes before the old 3, and a new 5 goes after 3 but before the item without
  // priority.
  while (at != nullptr && at->priority != NO_PRIORITY && at->priority < pItem->priority) {
    previous = at;
    at = at->pNextMenu;
  }
  pItem->pNextMenu = at;
  if (previous == nullptr) {
    *ppHead = pItem;
  } else {
    previous->pNextMenu = pItem;
  }
  // The tail moves only when the walk ran off the end, which happens when every item has a lower
  // priority.
  if (at == nullptr) *ppTail = pItem;
  return TRUE;
}

S32 T_MENU_s32RegisterSubMenu(const DB_TEXT_TABLE* pNames, const ICON* const* pIcons, U32 index) {
  const DB_TEXT_TABLE name = pNames[index];
  if (name == nullptr) return -1;
  const ICON* icon = pIcons == nullptr ? nullptr : pIcons[index];
  for (S32 slot = 0; slot < MENU_NUM_SUB_MENUS; slot++) {
    SUB_MENU& sub = s_subMenus[slot];
    // A free slot ends the search, which relies on slots being filled from the front without gaps:
    // a name registered earlier is met before the first free one.
    if (!sub.menuRegistered) {
      sub.pSubMenuName = name;
      sub.pHelperIcon = icon;
      sub.menuRegistered = TRUE;
      sub.pFirstItem = nullptr;
      sub.pLastItem = nullptr;
      sub.lastUsedMenuItem = 0;
      if (slot > s_SubMenuIndex) s_SubMenuIndex = slot;
      return slot;
    }
    if (sub.pSubMenuName == name) {
      // Without an icon array the old icon stays; with one, a null entry does clear it.
      if (pIcons != nullptr && sub.pHelperIcon != icon) sub.pHelperIcon = icon;
      return slot;
    }
  }
  return -1;
}

void T_MENU_vInspect(T_MENU_SNAPSHOT* p) {
  // Held for the whole function, so lists, counts and open-menu state all belong to the same
  // moment.
  MenuLock lock;
  for (int slot = 0; slot < static_cast<int>(NUM_TAB_PRIORITIES); slot++) {
    const menu_tab& tab = s_mainMenuTabs[slot];
    s_vSnapshotList(&p->tabs[slot], tab.pTabTitle, tab.numMenuItems, tab.pFirstItem);
    p->bTabActive[slot] = tab.bTabActive;
    p->tabLevel[slot] = tab.activeLevel;
  }
  for (int slot = 0; slot < MENU_NUM_SUB_MENUS; slot++) {
    const SUB_MENU& sub = s_subMenus[slot];
    s_vSnapshotList(&p->subMenus[slot], sub.pSubMenuName, sub.numMenuItems, sub.pFirstItem);
    p->subMenuRegistered[slot] = sub.menuRegistered;
    p->subMenuIcon[slot] = sub.pHelperIcon;
  }
  for (int slot = 0; slot < MENU_NUM_HOT_MENUS; slot++) {
    const HOT_MENU& hot = s_hotMenus[slot];
    s_vSnapshotList(&p->hotMenus[slot], nullptr, hot.numMenuItems, hot.pFirstItem);
    p->hotView[slot] = hot.view;
    p->hotType[slot] = hot.type;
  }
  s_vSnapshotList(&p->savedHotMenuItems, nullptr, s_savedHotMenuItems.numMenuItems, s_savedHotMenuItems.pFirstItem);
  s_vSnapshotList(&p->quickMenu, nullptr, s_quickMenu.numMenuItems, s_quickMenu.pFirstItem);
  for (int slot = 0; slot < MENU_NUM_INFO_MENUS; slot++) {
    const INFO_MENU_TYPE& info = s_infoMenus[slot];
    s_vSnapshotList(&p->infoMenus[slot], info.pInfoMenuName, info.numMenuItems, info.pFirstItem);
  }
  for (int slot = 0; slot < MENU_NUM_FLOATING_MENUS; slot++) {
    const FLOATING_MENU_TYPE& menu = s_floatingMenus[slot];
    s_vSnapshotList(&p->floatingMenus[slot], menu.pFloatingMenuName, menu.numMenuItems, menu.pFirstItem);
    memcpy(p->floatingAltName[slot], menu.aStrAltName, MENU_ALT_NAME_CHARS);
    p->floatingDisplayAltName[slot] = menu.bDisplayAltName;
  }
  s_vSnapshotList(&p->singleCentered, s_singleCenteredMenus.pSingleCenteredMenuName,
                  s_singleCenteredMenus.numMenuItems, s_singleCenteredMenus.pFirstItem);
  p->bSingleCenteredLoop = s_singleCenteredMenus.bLoopSelection;
  p->s32LastTabIndex = s_lastTabIndex;
  p->s32SubMenuIndex = s_SubMenuIndex;
  p->s32InfoMenuIndex = s_InfoMenuIndex;
  p->activeMenu = s_activeMenu;
  p->bMenuHidden = s_bMenuHidden;
  p->s32ActiveTab = s_activeTab;
  p->s32MenuLevel = s_menuLevel;
  // Level 1 reads entry 0, level 2 entry 1, and so on. At level 0 no submenu is open and the
  // result is -1; the upper bound keeps the index inside the array.
  p->s32ActiveSubMenu = s_menuLevel >= 1 && s_menuLevel <= MENU_MAX_LEVELS ? s_activeSubMenu[s_menuLevel - 1] : -1;
  p->s32ActiveHotMenu = s_activeHotMenu;
  p->s32ActiveInfoMenu = s_activeInfoMenu;
  p->s32ActiveFloatingMenu = s_activeFloatingMenu;
  p->bListFocus = s_bMenuItemActive;
  p->bConfirmActive = s_bConfirmActive;
  // The highlighted row: a copy whose value text is refreshed as the menu draws it, so that
  // the registry itself is left as it was.
  const menu_item* active = s_activeMenu == NO_MENU ? nullptr : T_MENU_pActiveItem();
  // In the main menu's top level, without focus on the list, the user is on the tabs, so no row is
  // reported as active.
  if (s_activeMenu == MAIN_MENU && s_menuLevel == 0 && !s_bMenuItemActive) active = nullptr;
  p->bActiveRow = active != nullptr ? TRUE : FALSE;
  memset(&p->activeRow, 0, sizeof p->activeRow);
  p->bActiveRowWide = FALSE;
  if (active != nullptr) {
    p->activeRow = *active;
    p->activeRow.pNextMenu = nullptr;
    // For an angle control the value text is blanked, not refreshed.
    if (active->control != M_ANGLE_ADJUST) T_MENU_vUpdateDisplayStrings(&p->activeRow, FALSE);
    else memset(p->activeRow.value_string, 0, sizeof p->activeRow.value_string);
    p->bActiveRowWide = U_WSTRING_bIsUnicodeLanguage();
  }
}

// ---- The task

void T_MENU_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  // The confirm layer draws the open menu's active row whole under RES_MENU. The menu layers
  // (main, sub, hot, quick) name no lock: they copy what they decide on under RES_MENU and put
  // the mask without it.
  U_VIEW_bNameDrawLock(T_MENU_vDrawConfirmMenuLayer, RES_MENU);
  // Claims the mailbox entry for this task. If it is already taken, the menu cannot work as its
  // only owner, so the error is reported and the unit reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error("Working/SOURCE/t_menu", __LINE__, "Somebody else registered the Menu Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  {
    MenuLock lock;
    T_MENU_vInitOpenMenuState();
  }
  U_WSTRING_vUpdateCurrentLanguage();
  H_DATABASE_bRegisterForDataWithConditions(FCID("SLNG"), M_MENU, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVEW"), M_MENU, TRUE, FALSE, FALSE);
  // Read into a local before the lock is taken, so the database call is made without holding
  // RES_MENU. It stays FALSE when nothing is stored.
  BOOLEAN bBluetooth = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SBMO"), &bBluetooth, nullptr, nullptr);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SBMO"), M_MENU, TRUE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVAS"), M_MENU, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IPCS"), M_MENU, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingU32(FCID("CMNU"), NO_MENU, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  {
    MenuLock lock;
    s_bBluetoothMobileOn = bBluetooth;
    // Nothing is lost here: registrations sent so far still wait in the mailbox, which is first
    // read in the loop below.
    s_vEmptyRegistry();
    s_bActivatingMainMenu = FALSE;
    s_s32MainMenuOffset = 0;
    s_bIceModel = MODEL_bIceModel();
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("SDBO"), M_MENU, TRUE, FALSE, FALSE);

  // The list ends with 0, so a new semaphore must be added before it.
  const SEMA waitList[] = {SEMA_TIMER_EXIT_KEY, SEMA_MBOX_MENU, 0};
  for (;;) {
    const SEMA signalled = L_SEMA_WaitMultiple(waitList);
    if (signalled == SEMA_TIMER_EXIT_KEY) {
      MenuLock lock;
      // The timer semaphore carries no message, so the loop goes straight back to waiting.
      T_MENU_vExitTimerSignalled();
      continue;
    }
    // One signal may stand for several messages, so the mailbox is read until it is empty.
    while (void* message = L_MBOX_Receive(M_MENU)) {
      {
        // Taken anew for each message, so drawing layers waiting for RES_MENU get a chance between
        // two messages of a long burst.
        MenuLock lock;
        s_vHandle(message);
      }
      // The block is given back for every command, also unknown ones, and only after the lock is
      // released. Nothing in the registry may still point into it.
      H_MEMORY_vDumpMail(message);
    }
  }
}
