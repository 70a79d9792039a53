// The fishing-area prediction task: start, mailbox loop, the navigation task's entry points,
// opening and closing the menu, the keys and the end of a search.
#include "fishing/t_biteplanner.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "chart/sources/u_sfs.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "fishing/fishing_seams.h"
#include "fishing/sfs_search.h"
#include "fishing/t_biteplanner_menu.h"
#include "gfx/text/u_wstring.h"
#include "nav/task/t_nav_lakes.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/keys/u_keyboard.h"

namespace {

const char* const No_Results[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("No results found within search area.");


constexpr U32 kPriority = 2;
constexpr LAYER_ID kLayer = NAV_BITEPLANNER_LAYER;

T_BITEPLANNER_STATE& S = g_Biteplanner;

void signal(SEMA sema) { FISHING_SEAM(L_SEMA_Signal)(sema); }

// Stores an item's current selection in the database, so callers change s16CurrentSelection first.
// Items without an fcid live only in the menu model and are skipped. A check box is stored as a
// boolean and the other kinds as a U32.
void write(SFS_menu_item* p) {
  if (p == nullptr || p->fcid == 0) return;
  if (p->eMenuType == CHECKBOX)
    H_DATABASE_bUpdateValueBoolean(p->fcid, p->s16CurrentSelection != 0 ? TRUE : FALSE, kPriority);
  else
    H_DATABASE_bUpdateValueU32(p->fcid, static_cast<U32>(p->s16CurrentSelection), kPriority);
}

}  // namespace


// ---- start, loop, messages -------------------------------------------------------------------

void T_BITEPLANNER_vReset(void) {
  // The tabs' items are freed before the selection pointers below are cleared, and this function
  // takes no lock itself, so it must not run while the layer may draw the model. Setting
  // bFirstBoot again makes the next menu set-up rebuild the Species tab.
  for (S16 t = 0; t < SFS_NUM_TABS; ++t) T_BITEPLANNER_vFreeMenus(t);
  if (S.AdvancedSearch != nullptr) H_MEMORY_vFree(S.AdvancedSearch);
  S.AdvancedSearch = nullptr;
  S.s16CurrentTab = SFS_OPTIONS;
  S.pSelectedMenuItem = nullptr;
  S.pFirstSubmenu = nullptr;
  S.pSelectedSubmenuItem = nullptr;
  S.pFirstFlyoutSubmenu = nullptr;
  S.pSelectedFlyoutSubmenuItem = nullptr;
  S.s16ActiveSubMenus = 0;
  S.s16TopMenuIndex = 0;
  S.s16BottomMenuIndex = 0;
  S.bScrollUp = FALSE;
  S.bScrollDown = FALSE;
  S.bPopupMenuUp = FALSE;
  S.cLakeName[0] = '\0';
  S.pFishSearch = nullptr;
  S.bSFSLoadingComplete = FALSE;
  S.bBiteplannerMenuUp = FALSE;
  S.bFirstBoot = TRUE;
  S.bReloadSpecies = FALSE;
  S.bSearching = FALSE;
  S.bNoResults = FALSE;
  S.bSearchRunning = FALSE;
  S.bShutDown = FALSE;
  S.eCurrentDepthUnit = U_FEET;
}

void T_BITEPLANNER_vNameDrawLock(void) { U_VIEW_bNameDrawLock(T_BITEPLANNER_vDrawBiteplannerMenu, RES_SFS); }

// Prepares what does not depend on a chosen lake: draw lock, tab titles, registrations, depth
// unit, and the Options and Advanced tabs. The Species tab is left to
// T_BITEPLANNER_vSetupBiteplannerMenu, which builds it from the loaded lake's knowledge.
void T_BITEPLANNER_vInit(void) {
  T_BITEPLANNER_vNameDrawLock();
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_BITEPLANNER_vMain", static_cast<long>(syscall(SYS_gettid)));
  S.SFSMenuTabs[SFS_OPTIONS].pTabTitle = sfsTxtOptions;
  S.SFSMenuTabs[SFS_SPECIES].pTabTitle = sfsTxtSpecies;
  S.SFSMenuTabs[SFS_ADVANCED].pTabTitle = sfsTxtAdvanced;
  Sfs_LoadLakeDataFromInternal();
  // A nonzero return is taken to mean that another task already holds this mailbox registration.
  // The task cannot share it, so the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSMK"), M_BITEPLANNER, kPriority, D_MAILBOX, nullptr, 0xFFFFFFFFu)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Biteplanner Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("SUDP"), M_BITEPLANNER, TRUE, FALSE, FALSE);
  // The unit is fetched once here because later changes arrive only as messages. Feet stand if the
  // fetch fails, and a stored value other than U_METRES also counts as feet.
  U32 unit = U_FEET;
  if (H_DATABASE_bFetchU32(FCID("SUDP"), &unit, nullptr, nullptr))
    S.eCurrentDepthUnit = unit == U_METRES ? U_METRES : U_FEET;
  // These are the criteria that T_BITEPLANNER_vHandleNewData reacts to, next to "SUDP". A new
  // reaction there needs its id in this list too, or its message will not be asked for here.
  for (const char* id : {"CS09", "CS10", "CS11", "CS13", "CS14", "CS28", "CS31", "CS33", "CS34", "CS35", "CS36", "CS39"})
    H_DATABASE_bRegisterForDataWithConditions(SFS_Fcid(id), M_BITEPLANNER, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_BITEPLANNER, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_BITEPLANNER, TRUE, FALSE, FALSE);
  {
    L_MUTEX_SCOPE lock(RES_SFS);
    T_BITEPLANNER_vSetupOptionsTab();
    T_BITEPLANNER_vSetupAdvancedTab();
  }
  S.AdvancedSearch = static_cast<CAdvancedSearchData*>(H_MEMORY_pvMalloc(sizeof(CAdvancedSearchData)));
  Sfs_InitAdvanceSearch(S.AdvancedSearch);
}

// Sorts one message by its command. Unknown commands fall through without effect, and every path
// ends in the release of the message, so the caller must not touch it afterwards.
void T_BITEPLANNER_vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  if (pGeneric->Cmd == CMD_ID_NEW_DATA) {
    MESSAGE_NEW_DATA* pData = static_cast<MESSAGE_NEW_DATA*>(pMessage);
    if (pData->FourCharId == FCID("CSD0") || pData->FourCharId == FCID("CSD1")) {
      if (!S.bShutDown) T_BITEPLANNER_vCardsChanged();
    } else {
      L_MUTEX_SCOPE lock(RES_SFS);  // the reactions change entries the layer draws
      T_BITEPLANNER_vHandleNewData(pData->FourCharId, &pData->dbValue);
    }
  } else if (pGeneric->Cmd == CMD_ID_KEY_CHANGE) {
    if (!S.bShutDown) T_BITEPLANNER_vHandleKeys(static_cast<const MSG_KEY_CHANGE*>(pMessage));
  } else if (pGeneric->Cmd == CMD_ID_SHUTDOWN) {
    // The model goes back to the pools: not while a frame draws it.
    L_MUTEX_SCOPE lock(RES_SFS);
    // A second shutdown message does nothing, so the model is freed once. The flag is raised and
    // the pointers cleared under the lock before the items go; from then on keys, new values and
    // menu requests return early instead of reaching freed items.
    if (!S.bShutDown) {
      S.bShutDown = TRUE;
      S.pSelectedMenuItem = nullptr;
      S.pFirstSubmenu = nullptr;
      S.pSelectedSubmenuItem = nullptr;
      S.pFirstFlyoutSubmenu = nullptr;
      S.pSelectedFlyoutSubmenuItem = nullptr;
      if (S.AdvancedSearch != nullptr) H_MEMORY_vFree(S.AdvancedSearch);
      S.AdvancedSearch = nullptr;
      for (S16 t = 0; t < SFS_NUM_TABS; ++t) T_BITEPLANNER_vFreeMenus(t);
    }
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_BITEPLANNER_vCardsChanged(void) {
  if (U_WSTRING_bIsUnicodeLanguage()) return;
  for (U32 slot = 0; slot < 2; slot++) {
    // Starting from FALSE makes a slot whose state cannot be fetched count as empty. One present
    // prediction card in either slot is enough to keep the result.
    BOOLEAN bPresent = FALSE;
    H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bPresent, nullptr, nullptr);
    if (bPresent && FISHING_SEAM(U_SFS_bIsBiteplannerCard)(slot)) return;
  }
  if (S.bBiteplannerMenuUp) return;
  Sfs_ClearSearchResult();
}

void T_BITEPLANNER_vMain(void) {
  T_BITEPLANNER_vInit();
  const SEMA waitList[] = {SEMA_MBOX_BITEPLANNER, 0};
  for (;;) {
    // One wake-up may stand for several messages, so the inner loop empties the mailbox until it
    // returns null before the task waits again.
    if (L_SEMA_WaitMultiple(waitList) != SEMA_MBOX_BITEPLANNER) continue;
    while (void* pMessage = L_MBOX_Receive(M_BITEPLANNER)) T_BITEPLANNER_vHandleMessage(pMessage);
  }
}

// ---- the navigation task's entry points -----------------------------------------------------

BOOLEAN T_BITEPLANNER_bMenuIsUp(void) { return S.bBiteplannerMenuUp; }

// Returns FALSE without touching the output strings when the menu is closed or the task is shut
// down. Otherwise it returns TRUE, and row and value stay empty where there is nothing to name, as
// with the focus on the tab row (menu index 0).
BOOLEAN T_BITEPLANNER_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue) {
  L_MUTEX_SCOPE lock(RES_SFS);
  if (!S.bBiteplannerMenuUp || S.bShutDown) return FALSE;
  *pKind = "biteplanner";
  pTitle->clear();
  pRow->clear();
  pValue->clear();
  const S16 tab = S.s16CurrentTab;
  if (tab < 0 || tab >= SFS_NUM_TABS) return TRUE;
  *pTitle = SFS_pcText(S.SFSMenuTabs[tab].pTabTitle);
  if (S.SFSMenuTabs[tab].s16CurrentMenuIndex == 0) return TRUE;
  // The model's items, read as the menu's layer reads them while it draws.
  const SFS_menu_item* pItem = S.pSelectedMenuItem.load();
  if (pItem == nullptr) return TRUE;
  // The selected entry counts only while a list is open, which a set pFirstSubmenu marks. An open
  // entry is reported by its title alone, without a value.
  const SFS_menu_item* pEntry = S.pFirstSubmenu.load() != nullptr ? S.pSelectedSubmenuItem.load() : nullptr;
  if (pEntry != nullptr) {
    *pRow = SFS_pcText(pEntry->pMenuTitle);
    return TRUE;
  }
  *pRow = SFS_pcText(pItem->pMenuTitle);
  if (pItem->eMenuType == CHECKBOX) *pValue = pItem->s16CurrentSelection == 1 ? "on" : "off";
  // The selection is checked against the item's own choice count and against SFS_MAX_CHOICES
  // before it indexes pChoices. A selection outside either leaves the value empty.
  if (pItem->eMenuType == SELECTOR && pItem->s16CurrentSelection >= 0 && pItem->s16CurrentSelection < pItem->s16NumChoices &&
      pItem->s16CurrentSelection < SFS_MAX_CHOICES)
    *pValue = SFS_pcText(pItem->pChoices[pItem->s16CurrentSelection]);
  return TRUE;
}

// Sets just the flag: layer and keys are neither registered nor released here, so the caller must
// have seen to them. A status above 1 is refused and leaves the flag as it was.
void T_BITEPLANNER_vResetBiteplannerMenuStatus(U32 u32Status) {
  if (u32Status > 1) {
    log_me("[%d]%s: refused status %u", __LINE__, __func__, u32Status);
    return;
  }
  S.bBiteplannerMenuUp = u32Status == 1 ? TRUE : FALSE;
}

// Opens the menu for a lake, or changes the lake of a menu that is already up. Name, path and
// directory are looked up before anything is altered, so a refused index leaves an open menu as it
// stands.
void T_BITEPLANNER_vSetupBiteplannerMenu(S32 s32LakeIndex) {
  if (s32LakeIndex < 0 || S.bShutDown) {
    log_me("[%d]%s: refused lake %d", __LINE__, __func__, static_cast<int>(s32LakeIndex));
    return;
  }
  const U32 index = static_cast<U32>(s32LakeIndex);
  const char* name = FISHING_SEAM(U_SFS_pGetLakeName)(index);
  const char* path = FISHING_SEAM(U_SFS_pGetPath)(index);
  const char* dir = FISHING_SEAM(U_SFS_pGetLakeDirectory)(index);
  if (name == nullptr || name[0] == '\0' || path == nullptr || dir == nullptr) {
    log_me("[%d]%s: no lake %u in the list", __LINE__, __func__, index);
    return;
  }
  // Remembered before the flag can change: layer and keys are registered only for a menu that was
  // closed, and the failure path needs to know which of them it must release.
  const BOOLEAN wasUp = S.bBiteplannerMenuUp;
  {
    L_MUTEX_SCOPE lock(RES_SFS);
    S.s16CurrentTab = SFS_OPTIONS;
    // While this is FALSE, moveByKey drops the keys, so no key works on the Species items during
    // the load and the rebuild. It turns TRUE again only at the end of the rebuild below.
    S.bSFSLoadingComplete = FALSE;
    std::snprintf(S.cLakeName, sizeof S.cLakeName, "%s", name);
  }
  if (!wasUp) {
    T_BITEPLANNER_vNameDrawLock();
    log_me("[%d]%s: register NAV_BITEPLANNER_LAYER", __LINE__, __func__);
    FISHING_SEAM(U_VIEW_bRegisterLayer)(T_BITEPLANNER_vDrawBiteplannerMenu, kLayer, static_cast<LAYER_ID>(0xFFFFFFFFu),
                                        0, 0, TRUE, nullptr, nullptr, nullptr);
  }
  char held[128] = "";
  vGetSfsStatus(held, sizeof held, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The name the engine holds tells whether the requested lake is already loaded. If it is, the
  // load is skipped, but the first opening still needs the Species tab built, hence the test of
  // bFirstBoot.
  const bool isNew = std::strcmp(held, S.cLakeName) != 0;
  if (isNew || S.bFirstBoot) S.bReloadSpecies = TRUE;
  if (!Sfs_IsLakeLoaded() || isNew) {
    if (!Sfs_LoadLakeData(path, dir, S.cLakeName)) {
      log_me("[%d]%s: no lake data", __LINE__, __func__);
      log_me("[%d]%s: unregister NAV_BITEPLANNER_LAYER", __LINE__, __func__);
      // The layer is registered by now in either case, so it is always released. The keys are held
      // only if the menu was up before, since a new registration comes after a successful load.
      FISHING_SEAM(U_VIEW_bUnRegisterLayer)(kLayer);
      if (wasUp) FISHING_SEAM(U_KEYBOARD_bUnregisterKeys)(M_BITEPLANNER, 0xFFFE);
      S.bBiteplannerMenuUp = FALSE;
      // Taken back so that a later clearing of the criteria shows its message again;
      // T_BITEPLANNER_vClearCriteria stays silent while this flag is set.
      S.bReloadSpecies = FALSE;
      return;
    }
  }
  {
    // The lake is loaded (without the lock: a load takes seconds); the Species tab is rebuilt
    // under it, away from the layer's frames and the task's keys.
    L_MUTEX_SCOPE lock(RES_SFS);
    S.pFishSearch = pGetSearchCondition();
    if (S.bReloadSpecies) {
      // The criteria are cleared while bReloadSpecies is still set, which keeps the "Criteria
      // Cleared" box away. That function takes RES_SFS again, so this relies on the holder being
      // able to nest the lock. Old items are freed before the tab is built anew.
      T_BITEPLANNER_vClearCriteria();
      if (S.pSelectedMenuItem.load() != nullptr && S.s16CurrentTab == SFS_SPECIES) S.pSelectedMenuItem = nullptr;
      T_BITEPLANNER_vFreeMenus(SFS_SPECIES);
      T_BITEPLANNER_vSetupSpeciesTab();
      S.bFirstBoot = FALSE;
    }
    S.bReloadSpecies = FALSE;
    // The menu shows only once the Species tab is whole again.
    S.bSFSLoadingComplete = TRUE;
  }
  if (!wasUp) {
    // The two masks do not overlap: 0xFFEF is 0xFFFF without bit 0x10, and the next call takes
    // that bit with CURSOR_4 in place of NOT_CURSOR_KEY. The menu counts as up only after both
    // calls.
    FISHING_SEAM(U_KEYBOARD_bRegisterKeys)(M_BITEPLANNER, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                           REGISTER_DIALOG_BOX);
    FISHING_SEAM(U_KEYBOARD_bRegisterKeys)(M_BITEPLANNER, 0x10, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    S.bBiteplannerMenuUp = TRUE;
  }
}

// Both callers in this file have given RES_SFS back before they come here. The tab's items stay
// allocated, so opening the same lake again needs neither a load nor a rebuild; it does start on
// the Options tab.
void T_BITEPLANNER_vCloseMenu(void) {
  FISHING_SEAM(U_KEYBOARD_bUnregisterKeys)(M_BITEPLANNER, 0xFFFE);
  FISHING_SEAM(U_VIEW_bUnRegisterLayer)(kLayer);
  log_me("[%d]%s: unregister NAV_BITEPLANNER_LAYER", __LINE__, __func__);
  S.bBiteplannerMenuUp = FALSE;
}

// The count starts at 0, so a status that reports nothing is treated as no result. In that case
// the menu stays open behind the message and the criteria can be changed; bNoResults keeps the
// outcome for the caller.
void T_BITEPLANNER_vSearchDone(void) {
  S32 found = 0;
  S.bNoResults = FALSE;
  S.bSearching = TRUE;
  vGetSfsStatus(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &found);
  if (found < 1) {
    S.bNoResults = TRUE;
    FISHING_SEAM(T_MESSAGEBOX_vSetupBasicMessage)(T_MESSAGEBOX_pcText(No_Results), 4);
  } else {
    log_me("[%d]%s: found %d points", __LINE__, __func__, static_cast<int>(found));
  }
  S.bSearching = FALSE;
  if (!S.bNoResults) {
    {
      L_MUTEX_SCOPE lock(RES_SFS);
      // Puts the focus back on the tab row before closing, so the tab does not come up later with
      // the search button still selected.
      S.SFSMenuTabs[S.s16CurrentTab].s16CurrentMenuIndex = 0;
    }
    T_BITEPLANNER_vCloseMenu();
  }
}

// ---- keys -----------------------------------------------------------------------------------

namespace {

enum class Dir { North, South, East, West };

// The species rule after a selector of the item list changed.
void speciesRule(SFS_menu_item* p) {
  if (std::strcmp(SFS_pcText(p->pMenuTitle), "Target Species") == 0 && S.s16CurrentTab == SFS_SPECIES) {
    T_BITEPLANNER_vModifyMenu(sfsTxtTimeOfYear);
    T_BITEPLANNER_vModifyMenu(sfsTxtTimeOfDay);
  } else if (std::strcmp(SFS_pcText(p->pMenuTitle), "Time of Year") == 0 && S.s16CurrentTab == SFS_SPECIES) {
    T_BITEPLANNER_vModifyMenu(sfsTxtTimeOfDay);
  }
}

// Selections are S16, so the lake's depth is held to 0..32767 in the unit now shown: -1 gives 0
// and 40000 gives 32767.
S16 sliderMax(void) {
  const int m = Sfs_GetMaxDepth(S.eCurrentDepthUnit.load());
  return static_cast<S16>(m < 0 ? 0 : m > 32767 ? 32767 : m);
}

// Returns FALSE when the key only signals SEMA_VIEW_UPDATE (a repeated slider step).
bool entryKey(SFS_menu_item* item, SFS_menu_item* e, Dir d, U32 count) {
  const bool slider = e->eMenuType == SLIDER;
  if (d == Dir::East) {
    // "Entire Lake" can be switched on with this key but not off, and the four regions are set to
    // 0 each time. The opposite way runs through the reactions: ticking a region switches it off.
    if (e->eMenuType == CHECKBOX && std::strcmp(SFS_pcText(e->pMenuTitle), "Entire Lake") == 0) {
      if (e->s16CurrentSelection == 0) {
        e->s16CurrentSelection = 1;
        write(e);
      }
      static const char* const regions[] = {"Inlets", "Main Lake/Channel", "Coves/Bays with Inlets",
                                            "Coves/Bays/Side Channel"};
      for (const char* r : regions) {
        // Only the first language is filled; the other elements are null. The table lives for this
        // one call, so T_BITEPLANNER_vResetValue must not keep the pointer.
        const char* const text[SFS_TEXT_LANGUAGES] = {r};
        T_BITEPLANNER_vResetValue(text, item->pMenuTitle, SFS_ADVANCED, 0);
      }
    } else if (e->eMenuType == CHECKBOX) {
      e->s16CurrentSelection = e->s16CurrentSelection == 0 ? 1 : 0;
      write(e);
    } else if (e->eMenuType == SELECTOR) {
      // A selector stops at its last choice and does not wrap: with 4 choices, East leads from 0
      // up to 3 and then changes nothing.
      if (e->s16CurrentSelection < e->s16NumChoices - 1) {
        ++e->s16CurrentSelection;
        write(e);
      }
    } else if (slider) {
      if (e->s16CurrentSelection < sliderMax()) {
        ++e->s16CurrentSelection;
        write(e);
      } else {
        signal(SEMA_KEYCLICK_BAD);
        return count == 1;
      }
    } else if (e->eMenuType == FLYOUT_SUBMENU) {
      // Entry positions count from 1, so 1 is the head of the list, and both pointers are set to
      // match. Position 0 means that no entry is selected.
      e->s16CurrentFlyoutSubMenuIndex = 1;
      S.pFirstFlyoutSubmenu = e->pFlyoutSubMenu;
      S.pSelectedFlyoutSubmenuItem = e->pFlyoutSubMenu;
    }
  } else if (d == Dir::West) {
    if (slider) {
      if (e->s16CurrentSelection > 0) {
        --e->s16CurrentSelection;
        write(e);
      } else {
        signal(SEMA_KEYCLICK_BAD);
        return count == 1;
      }
    } else if (e->s16CurrentSelection > 0) {
      --e->s16CurrentSelection;
      if (e->fcid != 0) H_DATABASE_bUpdateValueU32(e->fcid, static_cast<U32>(e->s16CurrentSelection), kPriority);
    }
  }
  // A held slider key repeats quickly, so only its first step (count 1) asks for the click; other
  // entries click every time.
  return !slider || count == 1;
}

// What a key leaves to do once the model is moved and RES_SFS given back: close the menu, or
// run an item's action (a search holds the engine for seconds, while the layer's frames go on
// under RES_SFS and show its progress).
struct KeyAfter {
  bool bClose = false;
  bool bMoved = false;  // the cursor moved: resolve, click and redraw
  bool bClick = true;
  void (*pfnAction)(void) = nullptr;
};

// The model moved by one key, under RES_SFS.
void moveByKey(const MSG_KEY_CHANGE* pKey, KeyAfter& after) {
  // Returning here leaves KeyAfter at its defaults, so the key has no effect at all, not even a
  // click.
  if (S.bShutDown || !S.bBiteplannerMenuUp || !S.bSFSLoadingComplete) return;
  const S16 t = S.s16CurrentTab;
  SFS_TAB& tab = S.SFSMenuTabs[t];
  T_BITEPLANNER_vResolveSelection();
  // EXIT goes back one level for each press. From an open flyout list it takes four: the flyout
  // closes, then the submenu, then the focus moves to the tab row, and the last one closes the
  // menu.
  if (pKey->key == KEY_BIT_EXIT) {
    if (tab.s16CurrentMenuIndex == 0) {
      after.bClose = true;
      return;
    } else if (S.pSelectedFlyoutSubmenuItem.load() != nullptr) {
      SFS_menu_item* e = S.pSelectedSubmenuItem.load();
      if (e != nullptr) e->s16CurrentFlyoutSubMenuIndex = 0;
      S.pFirstFlyoutSubmenu = nullptr;
      S.pSelectedFlyoutSubmenuItem = nullptr;
    } else if (S.pFirstSubmenu.load() != nullptr) {
      S.pFirstSubmenu = nullptr;
      S.pSelectedSubmenuItem = nullptr;
      SFS_menu_item* item = S.pSelectedMenuItem.load();
      if (item != nullptr) item->s16CurrentSubMenuIndex = 0;
      S.bPopupMenuUp = FALSE;
    } else {
      tab.s16CurrentMenuIndex = 0;
    }
    // The click is given here and bMoved stays false, so T_BITEPLANNER_vHandleKeys does not click
    // a second time.
    signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  if (pKey->key != KEY_BIT_CURSOR) {
    log_me("[%d]%s: received %d", __LINE__, __func__, static_cast<int>(pKey->key));
    if (pKey->state == KEY_DOWN) signal(SEMA_KEYCLICK_BAD);
    return;
  }
  Dir d;
  switch (pKey->cursor) {
    case CURSOR_NORTH: d = Dir::North; break;
    case CURSOR_SOUTH: d = Dir::South; break;
    case CURSOR_EAST: d = Dir::East; break;
    case CURSOR_WEST: d = Dir::West; break;
    default:
      signal(SEMA_VIEW_UPDATE);
      return;
  }
  after.bMoved = true;
  bool& click = after.bClick;
  SFS_menu_item* item = S.pSelectedMenuItem.load();
  // An entry or third-level item is used only while its list is open. The branches below go from
  // the innermost open level outwards, so the key acts on the level the user is in.
  SFS_menu_item* entry = S.pFirstSubmenu.load() != nullptr ? S.pSelectedSubmenuItem.load() : nullptr;
  SFS_menu_item* third = S.pFirstFlyoutSubmenu.load() != nullptr ? S.pSelectedFlyoutSubmenuItem.load() : nullptr;
  const bool onTabRow = tab.s16CurrentMenuIndex == 0;
  if (d == Dir::North || d == Dir::South) {
    const int step = d == Dir::North ? -1 : 1;
    if (third != nullptr && entry != nullptr) {
      // Positions run from 1 to the count and wrap: with 3 entries, North from 1 gives 0 and so 3,
      // and South from 3 gives 4 and so 1.
      S16 i = static_cast<S16>(entry->s16CurrentFlyoutSubMenuIndex + step);
      if (i <= 0) i = entry->s16NumFlyoutSubMenuItems;
      if (i > entry->s16NumFlyoutSubMenuItems) i = 1;
      entry->s16CurrentFlyoutSubMenuIndex = i;
    } else if (entry != nullptr && item != nullptr) {
      // A popup wraps at s16ActiveSubMenus, since some entries can be inactive, while a flyout
      // wraps at its full count. The computation runs before that count is read and again once the
      // position has changed.
      if (item->eMenuType == POPUP) T_BITEPLANNER_vComputeTopAndBottom();
      const S16 n = item->eMenuType == POPUP ? S.s16ActiveSubMenus.load() : item->s16NumSubMenuItems;
      S16 i = static_cast<S16>(item->s16CurrentSubMenuIndex + step);
      if (i <= 0) i = n;
      if (i > n) i = 1;
      item->s16CurrentSubMenuIndex = i;
      if (item->eMenuType == POPUP) T_BITEPLANNER_vComputeTopAndBottom();
    } else {
      // Here 0 is a valid position, the tab row. With 5 items, South from 5 returns to the tab row
      // and North from the tab row goes to item 5.
      S16 i = static_cast<S16>(tab.s16CurrentMenuIndex + step);
      if (i < 0) i = tab.s16NumMenuItems;
      if (i > tab.s16NumMenuItems) i = 0;
      tab.s16CurrentMenuIndex = i;
    }
  } else if (d == Dir::East && onTabRow) {
    S.s16CurrentTab = static_cast<S16>((t + 1) % SFS_NUM_TABS);
    S.pSelectedMenuItem = nullptr;
  } else if (d == Dir::West && onTabRow) {
    // Adding SFS_NUM_TABS - 1 instead of subtracting 1 keeps the dividend from going negative, so
    // tab 0 leads to the last tab. The selected item belonged to the old tab and is dropped.
    S.s16CurrentTab = static_cast<S16>((t + SFS_NUM_TABS - 1) % SFS_NUM_TABS);
    S.pSelectedMenuItem = nullptr;
  } else if (d == Dir::East && third != nullptr) {
    if (third->eMenuType == ACTION) after.pfnAction = third->p2Function;
  } else if (entry != nullptr && item != nullptr) {
    click = entryKey(item, entry, d, pKey->count);
  } else if (item != nullptr && d == Dir::East) {
    switch (item->eMenuType) {
      case SELECTOR:
        if (item->s16CurrentSelection < item->s16NumChoices - 1) {
          ++item->s16CurrentSelection;
          write(item);
          speciesRule(item);
        }
        break;
      case ACTION:
      case PNG_ACTION:
        // Only noted here: the action runs in T_BITEPLANNER_vHandleKeys after RES_SFS has been
        // released.
        after.pfnAction = item->p2Function;
        break;
      case CHECKBOX:
        item->s16CurrentSelection = item->s16CurrentSelection == 0 ? 1 : 0;
        write(item);
        break;
      case POPUP:
      case FLYOUT:
        if (item->pSubMenu != nullptr) {
          item->s16CurrentSubMenuIndex = 1;
          S.pFirstSubmenu = item->pSubMenu;
          if (item->eMenuType == POPUP) T_BITEPLANNER_vComputeTopAndBottom();
        }
        break;
      default:
        break;
    }
  } else if (item != nullptr && d == Dir::West) {
    // West acts only on selectors in the item list; a check box there is toggled with East alone.
    if (item->eMenuType == SELECTOR && item->s16CurrentSelection > 0) {
      --item->s16CurrentSelection;
      write(item);
      speciesRule(item);
    }
  }
}

}  // namespace

// Handles a key in steps: move the model under the lock, close the menu or run the action without
// it, then take the lock again to resolve the selection. Keys that did not move the cursor end
// after the first steps.
void T_BITEPLANNER_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return;
  KeyAfter after;
  {
    L_MUTEX_SCOPE lock(RES_SFS);
    moveByKey(pKey, after);
  }
  if (after.bClose) {
    T_BITEPLANNER_vCloseMenu();
    signal(SEMA_KEYCLICK_GOOD);
  }
  if (!after.bMoved) return;
  if (after.pfnAction != nullptr) after.pfnAction();
  {
    L_MUTEX_SCOPE lock(RES_SFS);
    // Resolved after the action, because an action can change the menu position itself, as
    // T_BITEPLANNER_vResetMenus and T_BITEPLANNER_vSearchDone do.
    T_BITEPLANNER_vResolveSelection();
  }
  if (after.bClick) signal(SEMA_KEYCLICK_GOOD);
  signal(SEMA_VIEW_UPDATE);
}
