/*
 * Drives the unit-name editor and the source menu as one state machine, and decides when the task
 * holds the keyboard. A key goes first to an open source question, then to the map of the current
 * menu state, which changes the state and says which click to sound. Key registration is derived
 * from the menu and dialog states, so code that opens or closes either one sets the state first
 * and then calls T_ETHERNET_vUpdateKeyRegistration. A saved name goes to the database and from
 * there into the source lists. The functions that change this state hold RES_NET_DIALOG and take
 * it again in nested calls.
 */
#include "net/t_ethernet_menu.h"

#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_truetype.h"
#include "net/t_ethernet.h"
#include "net/net_seams.h"
#include "net/t_net_services.h"
#include "ui/info/t_info_box.h"
#include "ui/dialog/u_dialog.h"
#include "gfx/text/u_wstring.h"

namespace eth_text {
TABLE Edit_Unit_Name = U_WSTRING_ENGLISH_TEXTS("Edit Unit Name");
TABLE Confirm = U_WSTRING_ENGLISH_TEXTS("Confirm:");
TABLE Save_Changes = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
TABLE No = U_WSTRING_ENGLISH_TEXTS("No");
TABLE Yes = U_WSTRING_ENGLISH_TEXTS("Yes");
TABLE Press = U_WSTRING_ENGLISH_TEXTS("Press");
TABLE To_Save = U_WSTRING_ENGLISH_TEXTS("to save");
}  // namespace eth_text

namespace {

struct Lock {
  Lock() { L_MUTEX_LockWait(RES_NET_DIALOG); }
  ~Lock() { L_MUTEX_Unlock(RES_NET_DIALOG); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// Starts on tab 9, the status page, which scrolls rows instead of selecting a source.
ETH_NET_SETUP_MENU_CTRL s_ethNetSetupCtrl = {ETH_MENU_NONE, NET_DIALOG_HIDDEN, 9, FALSE, FALSE, nullptr, FALSE};
ETH_UNIT_NAME_MENU_CTRL s_UnitNameMenuCtrl = {};
// The status page scrolls in a window of 8 rows, so with 9 items the top row is 0 or 1.
U8 s_u8StatusTotalItems = 9;
U8 s_u8StatusTopItem = 0;

void s_vClick(bool good) { NET_SEAM(L_SEMA_Signal)(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Steps to the next character in the alphabet of the language noted when the editor opened;
// Unicode languages use alphabet 0 instead.
char s_cNext(char c) {
  U32 lang = U_WSTRING_bIsUnicodeLanguage() ? 0 : s_UnitNameMenuCtrl.nLang;
  return NET_SEAM(T_NAV_cNextCharInAlphabet)(lang, c);
}
char s_cPrev(char c) {
  U32 lang = U_WSTRING_bIsUnicodeLanguage() ? 0 : s_UnitNameMenuCtrl.nLang;
  return NET_SEAM(T_NAV_cPrevCharInAlphabet)(lang, c);
}

// Stores the edited name: 12 characters at most, the rest of an item after the first NUL is 0.
void s_vSaveName(void) {
  ETH_UNIT_NAME_MENU_CTRL& u = s_UnitNameMenuCtrl;
  // The menu item is taken away while the name is being stored and registered again at the end
  // with the new label.
  T_ETHERNET_vRegisterUnitNameItem(nullptr);
  u.bConfirm = FALSE;
  u.bNameChanged = FALSE;
  H_DATABASE_bUpdateValueU32(FCID("SSET"), 1, P_NORMAL);
  static const FOURCHARID ids[3] = {FCID("SUN0"), FCID("SUN1"), FCID("SUN2")};
  bool ended = false;
  for (int i = 0; i < 3; i++) {
    U32 word = 0;
    for (int k = 0; k < 4; k++) {
      char c = ended ? '\0' : u.sName[i * 4 + k];
      if (c == '\0') ended = true;
      // The first character goes into the top byte, so "BOAT" becomes 0x424F4154 and "BOB"
      // 0x424F4200. This is the reverse of the byte order in an item id.
      word |= static_cast<U32>(static_cast<U8>(c)) << (24 - 8 * k);
    }
    H_DATABASE_bUpdateValueU32(ids[i], word, P_NORMAL);
  }
  // Has to follow the three writes, because it reads the name back through
  // T_ETHERNET_vGetUnitName.
  T_ETHERNET_vPropagateUnitName();
  // The pointer passed is the static edit buffer, which outlives this call.
  T_ETHERNET_vRegisterUnitNameItem(u.sName);
}

// Leaves the editor: a changed name raises the save question, an unchanged one closes the menu at
// once. The result is true in both cases, so the key sounds a good click.
bool s_bQuestionOrClose(void) {
  ETH_UNIT_NAME_MENU_CTRL& u = s_UnitNameMenuCtrl;
  if (u.bNameChanged) {
    s_ethNetSetupCtrl.eEthMenuState = UNIT_EDIT_SAVE;
    u.bConfirm = TRUE;
  } else {
    T_ETHERNET_vRemoveEthMenus();
  }
  return true;
}

// Null when the tab has no list or its list is empty; the key map then treats the tab as having
// nothing to enter.
NETSOURCE_ITEM* s_pFirst(S32 tab) {
  NETSOURCE_MENU* list = T_ETHERNET_pList(static_cast<U32>(tab));
  return list != nullptr ? list->pHeadItem : nullptr;
}

void s_vNextTab(int step) {
  S32 tab = s_ethNetSetupCtrl.activeTab;
  for (int i = 0; i < 10; i++) {
    // Adding 10 keeps the remainder from going negative: from tab 0 a step of -1 gives 9. The
    // tenth try is the starting tab again, so with no other active tab the selection stays where
    // it was.
    tab = (tab + step + 10) % 10;
    const ETH_TAB_MENU_CTRL* t = T_ETHERNET_pTab(static_cast<U32>(tab));
    if (t != nullptr && t->bActive) break;
  }
  s_ethNetSetupCtrl.activeTab = static_cast<S8>(tab);
  // The old item belongs to the list of the tab just left, so the selection restarts at the head
  // of the new one.
  s_ethNetSetupCtrl.pActiveItem = s_pFirst(tab);
}

// The key map by menu state; returns the click: 1 good, 0 bad, -1 none.
int s_iMenuKey(U32 key, U32 cursor) {
  ETH_NET_SETUP_MENU_CTRL& m = s_ethNetSetupCtrl;
  ETH_UNIT_NAME_MENU_CTRL& u = s_UnitNameMenuCtrl;
  const bool north = key == KEY_BIT_CURSOR && cursor == CURSOR_NORTH;
  const bool south = key == KEY_BIT_CURSOR && cursor == CURSOR_SOUTH;
  const bool east = key == KEY_BIT_CURSOR && cursor == CURSOR_EAST;
  const bool west = key == KEY_BIT_CURSOR && cursor == CURSOR_WEST;
  const bool info = key == KEY_BIT_INFO;
  const bool exit = key == KEY_BIT_EXIT;
  switch (m.eEthMenuState) {
    case ETH_MENU_NONE:
      // Left and right are swallowed without a click while no menu is open.
      if (east || west) return -1;
      if (exit) {
        T_ETHERNET_vRemoveEthMenus();
        return 1;
      }
      return 0;
    case UNIT_EDIT_NONE:
      if (south) {
        m.eEthMenuState = UNIT_EDIT_SAVE;
        return 1;
      }
      // Editing starts again at the first cell each time the name row is entered.
      if (east) {
        m.eEthMenuState = UNIT_EDIT_NAME;
        u.nPosition = 0;
        return 1;
      }
      if (exit) return s_bQuestionOrClose() ? 1 : 0;
      return 0;
    case UNIT_EDIT_NAME:
      if (north || south) {
        char& c = u.sName[u.nPosition];
        c = north ? s_cNext(c) : s_cPrev(c);
        // The mark is set by any step, so going up and back down to the same letter still leads to
        // the save question.
        u.bNameChanged = TRUE;
        return 1;
      }
      if (east) {
        // Right wraps from the last cell to the first, while left on the first cell leaves the
        // name row.
        u.nPosition = (u.nPosition + 1) % static_cast<S32>(ETH_NAME_CELLS);
        return 1;
      }
      if (west) {
        if (u.nPosition == 0) {
          m.eEthMenuState = UNIT_EDIT_NONE;
        } else {
          u.nPosition--;
        }
        return 1;
      }
      if (info) {
        // INFO saves without asking; an unchanged name closes the editor without a database write.
        if (u.bNameChanged) s_vSaveName();
        T_ETHERNET_vRemoveEthMenus();
        return 1;
      }
      if (exit) return s_bQuestionOrClose() ? 1 : 0;
      return 0;
    case UNIT_EDIT_SAVE:
      if (north) {
        m.eEthMenuState = UNIT_EDIT_NONE;
        return 1;
      }
      if (east) {
        if (u.bNameChanged) s_vSaveName();
        T_ETHERNET_vRemoveEthMenus();
        return 1;
      }
      if (west) {
        // Left means No and counts only while the question is open. It puts the saved name back
        // into the edit buffer before closing.
        if (!u.bConfirm) return 0;
        std::memset(u.sName, 0, sizeof u.sName);
        std::memcpy(u.sName, u.sSavedName, 12);
        u.bConfirm = FALSE;
        u.bNameChanged = FALSE;
        T_ETHERNET_vRemoveEthMenus();
        return 1;
      }
      if (exit) {
        // EXIT does not answer the open question: it gets a bad click and the question stays.
        if (u.bConfirm) return 0;
        return s_bQuestionOrClose() ? 1 : 0;
      }
      return 0;
    case TAB_SELECT:
      if (north) {
        // Only the status page scrolls with up, and only until its first row is on top.
        if (m.activeTab == 9 && s_u8StatusTopItem > 0) {
          s_u8StatusTopItem--;
          return 1;
        }
        return 0;
      }
      if (south) {
        // A tab with sources is entered at the selected item; the scrolling below is for the
        // status page, which has none selected.
        if (m.pActiveItem != nullptr) {
          m.eEthMenuState = NET_SOURCE_SELECT;
          return 1;
        }
        // With 9 items the top row may move from 0 to 1 and then stops, as the last 8 are visible.
        if (m.activeTab == 9 && s_u8StatusTotalItems > 8 && s_u8StatusTopItem < s_u8StatusTotalItems - 8) {
          s_u8StatusTopItem++;
          return 1;
        }
        return 0;
      }
      if (east || west) {
        s_vNextTab(east ? 1 : -1);
        return 1;
      }
      if (exit) {
        T_ETHERNET_vRemoveEthMenus();
        return 1;
      }
      return 0;
    case NET_SOURCE_SELECT:
      if (north) {
        // Up from the first item returns to the tab row, whereas down on the last one is refused.
        if (m.pActiveItem == nullptr || m.pActiveItem->pPrevItem == nullptr) {
          m.eEthMenuState = TAB_SELECT;
        } else {
          m.pActiveItem = m.pActiveItem->pPrevItem;
        }
        return 1;
      }
      if (south) {
        if (m.pActiveItem == nullptr || m.pActiveItem->pNextItem == nullptr) return 0;
        m.pActiveItem = m.pActiveItem->pNextItem;
        return 1;
      }
      if (east || info) {
        if (m.pActiveItem == nullptr) return 0;
        // Temperature sources are switched on and off one by one, other types are selected; a
        // refusal from either call gives the bad click.
        BOOLEAN ok = m.pActiveItem->eType == TEMP_SOURCE
                         ? T_ETHERNET_bToggleNetSource(m.activeTab, m.pActiveItem)
                         : T_ETHERNET_bSelectNetSource(m.activeTab, m.pActiveItem, TRUE);
        return ok ? 1 : 0;
      }
      // EXIT goes back one level only, from the list to the tab row, with the selection at the
      // head again.
      if (exit) {
        m.eEthMenuState = TAB_SELECT;
        m.pActiveItem = s_pFirst(m.activeTab);
        return 1;
      }
      return 0;
    case NET_SOURCE_SAVE:
      if (east || west) return -1;
      if (exit) {
        T_ETHERNET_vRemoveEthMenus();
        return 1;
      }
      return 0;
  }
  return 0;
}

}  // namespace

// Hands out the live state without locking. The dialog code changes eNetDialogState through it
// while it holds the mutex.
ETH_NET_SETUP_MENU_CTRL* T_ETHERNET_pMenuCtrl(void) { return &s_ethNetSetupCtrl; }
ETH_UNIT_NAME_MENU_CTRL* T_ETHERNET_pUnitNameCtrl(void) { return &s_UnitNameMenuCtrl; }
U8 T_ETHERNET_u8StatusTopItem(void) { return s_u8StatusTopItem; }

void T_ETHERNET_vUpdateKeyRegistration(void) {
  Lock lock;
  ETH_NET_SETUP_MENU_CTRL& m = s_ethNetSetupCtrl;
  // A menu or a shown question is enough to hold the keys, so closing one while the other is open
  // releases nothing.
  bool want = m.eEthMenuState != ETH_MENU_NONE || m.eNetDialogState == NET_DIALOG_SHOWN;
  // bKeysRegistered makes repeated calls harmless: keys are registered or released only when the
  // need changes. The cursor key has a registration of its own, so both are undone together.
  if (want && !m.bKeysRegistered) {
    NET_SEAM(U_KEYBOARD_bRegisterKeys)(M_ETHERNET, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                       REGISTER_DIALOG_BOX);
    NET_SEAM(U_KEYBOARD_bRegisterKeys)(M_ETHERNET, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    m.bKeysRegistered = TRUE;
  } else if (!want && m.bKeysRegistered) {
    NET_SEAM(U_KEYBOARD_bUnregisterKeys)(M_ETHERNET, 0xFFEF);
    NET_SEAM(U_KEYBOARD_bUnregisterKeys)(M_ETHERNET, KEY_BIT_CURSOR);
    m.bKeysRegistered = FALSE;
  }
}

void T_ETHERNET_vResetMenuState(void) {
  Lock lock;
  // Both states must be cleared before the key update further down, which would otherwise find the
  // keys still wanted and not release them.
  s_ethNetSetupCtrl.eEthMenuState = ETH_MENU_NONE;
  s_ethNetSetupCtrl.eNetDialogState = NET_DIALOG_HIDDEN;
  s_ethNetSetupCtrl.activeTab = 9;
  s_ethNetSetupCtrl.pActiveItem = nullptr;
  s_ethNetSetupCtrl.bDataChanged = FALSE;
  s_ethNetSetupCtrl.bConfirm = FALSE;
  NET_SEAM(U_VIEW_bUnRegisterLayer)(ETHERNET_MENU_LAYER);
  NET_SEAM(U_VIEW_bUnRegisterLayer)(ETHERNET_CONFIRM_LAYER);
  s_ethNetSetupCtrl.bKeysRegistered = TRUE;  // release whatever may be held
  T_ETHERNET_vUpdateKeyRegistration();
  T_ETHERNET_vResetDialogs();
  s_u8StatusTotalItems = 9;
  s_u8StatusTopItem = 0;
}

void T_ETHERNET_vUnitNameSetup(void) {
  Lock lock;
  ETH_UNIT_NAME_MENU_CTRL& u = s_UnitNameMenuCtrl;
  // Clearing both buffers leaves NUL after the name, so the unused cells are drawn blank and
  // stored as 0.
  std::memset(u.sName, 0, sizeof u.sName);
  std::memset(u.sSavedName, 0, sizeof u.sSavedName);
  T_ETHERNET_vGetUnitName(u.sSavedName, THIS_UNIT_NAME);
  std::memcpy(u.sName, u.sSavedName, 15);
  u.nPosition = 0;
  // Opens straight in the first cell; set before the key update, which registers the keys because
  // of this state.
  s_ethNetSetupCtrl.eEthMenuState = UNIT_EDIT_NAME;
  u.bConfirm = FALSE;
  u.bNameChanged = FALSE;
  // Fixed for the whole edit, so the alphabet stays the same if the language changes meanwhile.
  u.nLang = static_cast<U32>(nCurrentLanguage());
  T_ETHERNET_vUpdateKeyRegistration();
  NET_SEAM(U_VIEW_bRegisterLayer)(T_ETHERNET_vDrawEditUnitName, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                  nullptr, nullptr);
  s_vClick(true);
}

// Closes the menu without saving and leaves an open source question alone, whose keys stay
// registered.
void T_ETHERNET_vRemoveEthMenus(void) {
  Lock lock;
  s_ethNetSetupCtrl.eEthMenuState = ETH_MENU_NONE;
  T_ETHERNET_vUpdateKeyRegistration();
  NET_SEAM(U_VIEW_bUnRegisterLayer)(ETHERNET_MENU_LAYER);
}

void T_ETHERNET_vPropagateUnitName(void) {
  U32 mac = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid "SMAC" the unit's own entries cannot be told from those of others, so the
  // lists stay as they are.
  if (!H_DATABASE_bFetchU32(FCID("SMAC"), &mac, &bValid, nullptr) || !bValid) return;
  Lock lock;
  char name[13];
  T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    for (NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem; e != nullptr; e = e->pNextItem) {
      if ((e->id & 0xFFFFFF) != (mac & 0xFFFFFF)) continue;
      std::memset(e->sourceName, 0, sizeof e->sourceName);
      std::memcpy(e->sourceName, name, std::strlen(name));
      // A selected entry is saved again, so that the stored selection follows the new name.
      if (e->bSelected) T_ETHERNET_vSaveNetSource(static_cast<U8>(tab));
    }
  }
}

void T_ETHERNET_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  Lock lock;
  const U32 key = pKey->key;
  const U32 cursor = pKey->cursor;
  if (key == KEY_BIT_CURSOR && cursor != CURSOR_NORTH && cursor != CURSOR_EAST && cursor != CURSOR_SOUTH &&
      cursor != CURSOR_WEST) {
    return;  // diagonals: no click
  }
  // Any other key gets a bad click and reaches neither the question nor the menu.
  if (key != KEY_BIT_CURSOR && key != KEY_BIT_INFO && key != KEY_BIT_EXIT) {
    s_vClick(false);
    return;
  }
  // A shown question takes the cursor and EXIT: right is Yes, left and EXIT are No, up and down
  // are refused. INFO passes on to the menu map, where it gives a bad click if no menu is open.
  if (s_ethNetSetupCtrl.eNetDialogState == NET_DIALOG_SHOWN && key != KEY_BIT_INFO) {
    if (key == KEY_BIT_CURSOR && cursor == CURSOR_EAST) {
      T_ETHERNET_vHandleNetworkDialog(TRUE);
      s_vClick(true);
    } else if (key == KEY_BIT_EXIT || cursor == CURSOR_WEST) {
      T_ETHERNET_vHandleNetworkDialog(FALSE);
      s_vClick(true);
    } else {
      s_vClick(false);
    }
    return;
  }
  int click = s_iMenuKey(key, cursor);
  // -1 stays silent, but the redraw below is requested even then.
  if (click >= 0) s_vClick(click == 1);
  NET_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

void T_ETHERNET_vDrawEditUnitName(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  Lock lock;
  const ETH_UNIT_NAME_MENU_CTRL& u = s_UnitNameMenuCtrl;
  int lang = nCurrentLanguage();
  const FONT_DEF* title = &myriad_pro_fonts[0][19];
  const FONT_DEF* cellFont = &myriad_pro_fonts[0][17];
  const S32 width = 512, height = 150;
  // Centres the box in the part of the 1024-pixel width right of the info area: an origin of 200
  // gives 200 + (824 - 512) / 2 = 356.
  S32 x0 = static_cast<S32>(T_INFO_u32XOrigin()) + (1024 - static_cast<S32>(T_INFO_u32XOrigin()) - width) / 2;
  S32 y0 = (600 - height) / 2;
  POINT corner = {x0, y0};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[237], &corner, width, height);
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[32], &corner, width, height);
  const char* text = eth_text::Edit_Unit_Name[lang] != nullptr ? eth_text::Edit_Unit_Name[lang] : "Edit Unit Name";
  POINT anchor = {x0 + (width - static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, title))) / 2, y0 + height - 30};
  G_TRUETYPE_M_vPut(pBitmap, text, &anchor, gCOLOR_pcolColorTable[35], title);
  for (U32 cell = 0; cell < ETH_NAME_CELLS; cell++) {
    // Cells are 32 pixels apart and 30 wide, which leaves a gap of 2; cell 3 starts at x0 + 112.
    POINT box = {x0 + 16 + static_cast<S32>(cell) * 32, y0 + 60};
    // The highlight shows only while letters are edited, not on the save row or under the
    // question.
    bool selected = static_cast<S32>(cell) == u.nPosition && s_ethNetSetupCtrl.eEthMenuState == UNIT_EDIT_NAME;
    if (selected) G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[241], &box, 30, 34);
    char c[2] = {u.sName[cell] != '\0' ? u.sName[cell] : ' ', '\0'};
    POINT at = {box.x + (30 - static_cast<S32>(G_TRUETYPE_M_u32GetWidth(c, cellFont))) / 2, box.y + 8};
    G_TRUETYPE_M_vPut(pBitmap, c, &at, gCOLOR_pcolColorTable[selected ? 32 : 35], cellFont);
  }
  // Drawn last so that the question lies over the editor.
  if (u.bConfirm) {
    U_DIALOG_vDrawDialogWithConfirm(pBitmap, eth_text::Confirm[lang], eth_text::Save_Changes[lang], cellFont,
                                    eth_text::No[lang], eth_text::Yes[lang], JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE,
                                    FALSE, 0);
  }
}
