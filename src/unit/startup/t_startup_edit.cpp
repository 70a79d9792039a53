/*
 * Formats stored network settings as text and runs the IP address editor together with a queue of
 * yes/no questions. Opening the editor copies the settings into one shared edit record; key
 * presses then move through a table of focus states and change that copy. Saving writes the copy
 * back to the data store and sends it to the Ethernet task. Leaving with changes queues a question
 * whose answers save or discard them. The editor consumes cursor and exit keys while it is open,
 * so the question's key handler has to be offered each key before the editor's.
 */
#include "unit/startup/t_startup_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The value starts at 0, so an item whose fetch writes nothing is formatted as 0.
U32 s_u32Item(FOURCHARID fcid) {
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(fcid, &u32Value, nullptr, nullptr);
  return u32Value;
}

}  // namespace

void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sAddress) {
  U32 v = s_u32Item(fcid);
  std::snprintf(sAddress, 16, "%03u.%03u.%03u.%03u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sAddress) {
  U32 v = s_u32Item(fcid);
  std::snprintf(sAddress, 16, "%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The first three bytes are the fixed prefix and the last three are the low 24 bits of the item;
// its top byte is ignored. For 0x00012345 the text ends in "01:23:45". sAddress needs 18 bytes: 17
// characters and the terminator.
void T_STARTUP_EDIT_vFormatMACAddress(char* sAddress) {
  U32 v = s_u32Item(FCID("SMAC"));
  std::snprintf(sAddress, 18, "%02x:%02x:%02x:%02x:%02x:%02x", ETH_MAC_PREFIX[0], ETH_MAC_PREFIX[1], ETH_MAC_PREFIX[2],
                (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// ---- The IP address editor

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_truetype.h"
#include "ui/dialog/u_dialog.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

namespace edit_text {
// One entry per language, looked up through s_pcLang, which falls back to entry 0 where a language
// has a null entry.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE IP_Address_Setup = U_WSTRING_ENGLISH_TEXTS("IP Address Setup");
TABLE Mode = U_WSTRING_ENGLISH_TEXTS("Mode");
TABLE Address = U_WSTRING_ENGLISH_TEXTS("Address");
TABLE Subnet = U_WSTRING_ENGLISH_TEXTS("Subnet");
TABLE Mask = U_WSTRING_ENGLISH_TEXTS("Mask");
TABLE Default = U_WSTRING_ENGLISH_TEXTS("Default");
TABLE Gateway = U_WSTRING_ENGLISH_TEXTS("Gateway");
TABLE Save = U_WSTRING_ENGLISH_TEXTS("Save");
TABLE Dynamic = U_WSTRING_ENGLISH_TEXTS("Dynamic");
TABLE Static = U_WSTRING_ENGLISH_TEXTS("Static");
TABLE Save_Changes = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
TABLE Confirm = U_WSTRING_ENGLISH_TEXTS("Confirm:");
TABLE No = U_WSTRING_ENGLISH_TEXTS("No");
TABLE Yes = U_WSTRING_ENGLISH_TEXTS("Yes");
}  // namespace edit_text

namespace {

// One queued question. The statement is kept as a pointer, not copied, so the text must live until
// the question is answered. nLang holds the language at the time of queueing, so the heading and
// the buttons stay in that language if it changes while the question waits.
struct STARTUP_CONF_NODE {
  STARTUP_CONF_NODE* pNext;
  const char* pStatement;
  U32 nLang;
  STARTUP_EDIT_ACTION pYes;
  STARTUP_EDIT_ACTION pNo;
};

// The editor and the question queue are written by the start-up task (its keys) and the menu
// task (the editor's opening) and drawn by the view task: every write holds s_editLock, and the
// draws copy what they show under it. A leaf: nothing is called while it is held.
std::mutex s_editLock;
// STARTUP_EDIT_NONE means closed: the key handler then declines keys and the draw returns without
// painting.
STARTUP_EDIT_STATE s_eStartupEditState = STARTUP_EDIT_NONE;
// Keeps its old contents after closing; the next opening refills every field the editor uses.
IP_ADDRESS_EDIT s_IPAddressEdit = {};
// Head of the queue and the question on screen; later ones follow through pNext in the order they
// were queued.
STARTUP_CONF_NODE* s_pConf = nullptr;
using EditLock = std::lock_guard<std::mutex>;

// An action returns TRUE when it handled the key; FALSE makes the key handler sound the bad click.
// Actions take s_editLock themselves.
typedef BOOLEAN (*EDIT_ACTION)(void);

void s_vClick(bool good) { UNIT_SEAM(L_SEMA_Signal)(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Used both when the editor opens and when the first question is queued.
void s_vRegisterKeys(void) {
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_STARTUP, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_STARTUP, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

// Clears the state before the layer is removed, so a draw that still arrives in between finds the
// editor closed and paints nothing. Takes s_editLock, which is not recursive, so the caller must
// not hold it.
void s_vClose(void) {
  {
    EditLock lock(s_editLock);
    s_eStartupEditState = STARTUP_EDIT_NONE;
  }
  UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_STARTUP, 0xFFFE);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_EDIT_LAYER);
}

// The fixed width matters: the octets start at offsets 0, 4, 8 and 12, which is what nPosition
// steps through. The out buffer must hold 34 bytes.
void s_vFormat(U32 v, char* out) {
  std::snprintf(out, 34, "%03u.%03u.%03u.%03u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Returns the text being edited, or null in a state that edits no address. The octet functions
// call it with s_editLock held and treat null as nothing to do.
char* s_pcText(IPA_EDIT_STATE state) {
  switch (state) {
    case IPA_EDIT_ADDR_VALUE: return s_IPAddressEdit.sIPAddress;
    case IPA_EDIT_MASK_VALUE: return s_IPAddressEdit.sSubnetMask;
    case IPA_EDIT_GATE_VALUE: return s_IPAddressEdit.sDefaultGateway;
    default: return nullptr;
  }
}

bool s_bDigit(char c) { return c >= '0' && c <= '9'; }

// Changes the octet at nPosition by one and wraps at both ends: up from "255" gives "000", down
// from "000" gives "255". With step 1, "077" is read as 0 * 100 + 7 * 10 + 7 = 77 and written back
// as "078".
BOOLEAN s_bOctet(int step) {
  EditLock lock(s_editLock);
  char* text = s_pcText(s_IPAddressEdit.eState);
  if (text == nullptr) return TRUE;
  S32 at = s_IPAddressEdit.nPosition;
  int v = (text[at] - '0') * 100 + (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
  if (step > 0) v = v == 255 ? 0 : v + 1;
  if (step < 0) v = v == 0 ? 255 : v - 1;
  v = std::clamp(v, 0, 255);  // a field that held no digits comes back as a number of the range
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", v);
  // Copies three digits without the terminator, so the dot or the end of text after the octet
  // stays as it is.
  std::memcpy(text + at, digits, 3);
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}

// Moves four characters on, past three digits and a dot, and skips positions that hold no digit.
// From offset 12 the next would be 16, beyond the last octet, so the focus goes to Save instead.
BOOLEAN s_bNextOctet(void) {
  EditLock lock(s_editLock);
  char* text = s_pcText(s_IPAddressEdit.eState);
  if (text == nullptr) return TRUE;
  S32 at = s_IPAddressEdit.nPosition + 4;
  while (at <= 12 && text[at] != '\0' && !s_bDigit(text[at])) at += 4;
  if (at > 12 || text[at] == '\0') {
    s_IPAddressEdit.nPosition = 0;
    s_IPAddressEdit.eState = IPA_EDIT_SAVE;
  } else {
    s_IPAddressEdit.nPosition = at;
  }
  return TRUE;
}

// Moves one octet back. From the first octet it leaves the value and returns to the row's label.
BOOLEAN s_bPreviousOctet(void) {
  EditLock lock(s_editLock);
  char* text = s_pcText(s_IPAddressEdit.eState);
  if (text == nullptr) return TRUE;
  S32 at = s_IPAddressEdit.nPosition;
  if (text[at] == '\0' || at == 0) {
    s_IPAddressEdit.nPosition = 0;
    // Relies on each value state following directly after its label state in the enumeration; the
    // exit key and the draw depend on the same order.
    s_IPAddressEdit.eState = static_cast<IPA_EDIT_STATE>(s_IPAddressEdit.eState - 1);
    return TRUE;
  }
  do {
    at -= 4;
  } while (at > 0 && !s_bDigit(text[at]));
  s_IPAddressEdit.nPosition = at;
  return TRUE;
}

BOOLEAN s_bUp(void) { return s_bOctet(1); }
BOOLEAN s_bDown(void) { return s_bOctet(-1); }

// With a dynamic address the three address rows do not apply, so the focus jumps over them to
// Save.
BOOLEAN T_STARTUP_EDIT_bEditModeDown(void) {
  EditLock lock(s_editLock);
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode != 0 ? IPA_EDIT_SAVE : IPA_EDIT_ADDR;
  return TRUE;
}
BOOLEAN T_STARTUP_EDIT_bEditToggleMode(void) {
  EditLock lock(s_editLock);
  s_IPAddressEdit.nMode = s_IPAddressEdit.nMode != 0 ? 0 : 1;
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}
// Mirror of the step down: in dynamic mode it goes from Save straight back to Mode, otherwise to
// the gateway row.
BOOLEAN T_STARTUP_EDIT_bEditSaveUp(void) {
  EditLock lock(s_editLock);
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode != 0 ? IPA_EDIT_MODE : IPA_EDIT_GATE;
  return TRUE;
}

// Per state and direction (north, east, south, west): the next focus and the action.
const IPA_EDIT_STATE s_aeNextState[IPA_EDIT_STATE_COUNT][4] = {
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_MODE, IPA_EDIT_MODE_VALUE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_MODE, IPA_EDIT_ADDR_VALUE, IPA_EDIT_MASK, IPA_EDIT_ADDR},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_ADDR, IPA_EDIT_MASK_VALUE, IPA_EDIT_GATE, IPA_EDIT_MASK},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_MASK, IPA_EDIT_GATE_VALUE, IPA_EDIT_SAVE, IPA_EDIT_GATE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_SAVE, IPA_EDIT_NONE},
};
// Same layout as the focus table, and an entry here wins over the one there. Where both are empty
// the key is consumed without a click. Both tables are indexed by the state's number, so a change
// to the enumeration needs the same change to the rows of both.
const EDIT_ACTION s_apAction[IPA_EDIT_STATE_COUNT][4] = {
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, T_STARTUP_EDIT_bEditModeDown, nullptr},
    {T_STARTUP_EDIT_bEditToggleMode, nullptr, T_STARTUP_EDIT_bEditToggleMode, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {s_bUp, s_bNextOctet, s_bDown, s_bPreviousOctet},
    {nullptr, nullptr, nullptr, nullptr},
    {s_bUp, s_bNextOctet, s_bDown, s_bPreviousOctet},
    {nullptr, nullptr, nullptr, nullptr},
    {s_bUp, s_bNextOctet, s_bDown, s_bPreviousOctet},
    {T_STARTUP_EDIT_bEditSaveUp, T_STARTUP_EDIT_bEditSave, nullptr, nullptr},
};

// "010.000.005.077" -> 0x0A00054D: the text and a trailing "." split into at most four numbers.
U32 s_u32Parse(const char* text) {
  // Holds the longest text s_vFormat can write, 33 characters, plus the added dot and the
  // terminator. The added dot lets the last number end like the others.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s.", text);
  U32 value = 0;
  int octet = 0;
  char* p = buffer;
  while (octet < 4 && *p != '\0') {
    char* dot = std::strchr(p, '.');
    if (dot == nullptr) break;
    *dot = '\0';
    value |= (static_cast<U32>(std::strtoul(p, nullptr, 10)) & 0xFF) << (24 - 8 * octet);
    octet++;
    p = dot + 1;
  }
  return value;
}

// Stores the edited settings, notifies the Ethernet task and closes the editor. The message is
// sent even when nothing was edited, with bChanged FALSE and the store left alone. In dynamic mode
// the stored static addresses are not overwritten. Must be called without s_editLock, because
// s_vClose takes it.
void s_vSave(void) {
  auto* pSave = static_cast<MSG_SAVE_IP_SETUP*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SAVE_IP_SETUP)));
  IP_ADDRESS_EDIT& e = s_IPAddressEdit;
  if (e.bDirty) {
    H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), e.nMode != 0 ? TRUE : FALSE, P_NORMAL);
    if (e.nMode != 0) {
      pSave->bDynamic = TRUE;
    } else {
      pSave->bDynamic = FALSE;
      const struct {
        const char* text;
        FOURCHARID id;
        char* out;
      } rows[3] = {{e.sIPAddress, FCID("SIPA"), pSave->sIPAddress},
                   {e.sSubnetMask, FCID("SIPM"), pSave->sSubnetMask},
                   {e.sDefaultGateway, FCID("SIPG"), pSave->sDefaultGateway}};
      for (const auto& row : rows) {
        // The update has to come first: the next call builds the message's unpadded text by
        // reading the item back from the store.
        H_DATABASE_bUpdateValueU32(row.id, s_u32Parse(row.text), P_NORMAL);
        T_STARTUP_EDIT_vFormatAddressLinux(row.id, row.out);
      }
    }
  }
  pSave->bChanged = e.bDirty;
  pSave->header.Cmd = CMD_ID_SAVE_IP_SETUP;
  // The message goes to the receiver with the send; nothing here touches it afterwards.
  L_MBOX_Send(M_ETHERNET, pSave, NORMAL_PRIORITY, 0);
  s_vClose();
}

// An out-of-range language or a null entry gives entry 0, so entry 0 of each table must exist.
const char* s_pcLang(const char* const* table, U32 lang) {
  return lang < DB_LANGUAGE_COUNT && table[lang] != nullptr ? table[lang] : table[0];
}

}  // namespace

STARTUP_EDIT_STATE T_STARTUP_EDIT_eState(void) { return s_eStartupEditState; }
const IP_ADDRESS_EDIT* T_STARTUP_EDIT_pEdit(void) { return &s_IPAddressEdit; }
const char* T_STARTUP_EDIT_pcQuestion(void) { return s_pConf != nullptr ? s_pConf->pStatement : nullptr; }

// Opens the editor on the Mode row with fresh values from the store, so edits dropped earlier do
// not come back. The store is read before the lock is taken, and the record is complete before the
// layer that draws it is registered.
void T_STARTUP_EDIT_vIPAddressSetup(void) {
  s_vClick(true);
  U32 mode = 0, a = 0, m = 0, g = 0;
  H_DATABASE_bFetchU32(FCID("SIPD"), &mode, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SIPA"), &a, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SIPM"), &m, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SIPG"), &g, nullptr, nullptr);
  {
    EditLock lock(s_editLock);
    s_eStartupEditState = STARTUP_EDIT_IPADDRESS;
    IP_ADDRESS_EDIT& e = s_IPAddressEdit;
    e.eState = IPA_EDIT_MODE;
    e.nPosition = 0;
    e.nMode = mode & 0xFF;
    s_vFormat(a, e.sIPAddress);
    s_vFormat(m, e.sSubnetMask);
    s_vFormat(g, e.sDefaultGateway);
    e.bDirty = FALSE;
  }
  s_vRegisterKeys();
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_STARTUP_EDIT_vRenderIPAddressSetup, STARTUP_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                   nullptr, nullptr, nullptr);
}

// Closes the editor without saving or clicking; does nothing when it is already closed. The state
// is copied out first because s_vClose takes the same lock again.
void T_STARTUP_EDIT_vResetState(void) {
  bool bOpen = false;
  {
    EditLock lock(s_editLock);
    bOpen = s_eStartupEditState != STARTUP_EDIT_NONE;
  }
  if (bOpen) s_vClose();
}

// The "No" answer to the save question: closes without storing, so the edits are lost.
void T_STARTUP_EDIT_vEditCancel(void) {
  s_vClose();
  s_vClick(true);
}

void T_STARTUP_EDIT_vEditSave(void) {
  s_vSave();
  s_vClick(true);
}

// The form of saving used by the action table. It does not click itself, since the key handler
// clicks after an action that returns TRUE.
BOOLEAN T_STARTUP_EDIT_bEditSave(void) {
  s_vSave();
  return TRUE;
}

// Appends a question; it is shown once those before it are answered. Either action may be null, in
// which case the answer just dismisses the question.
void T_STARTUP_EDIT_vConfirmationSetup(const char* pStatement, STARTUP_EDIT_ACTION pYes, STARTUP_EDIT_ACTION pNo) {
  auto* node = static_cast<STARTUP_CONF_NODE*>(H_MEMORY_pvCalloc(1, sizeof(STARTUP_CONF_NODE)));
  node->pStatement = pStatement;
  node->nLang = static_cast<U32>(nCurrentLanguage());
  node->pYes = pYes;
  node->pNo = pNo;
  bool bFirst = false;
  {
    EditLock lock(s_editLock);
    if (s_pConf == nullptr) {
      s_pConf = node;
      bFirst = true;
    } else {
      // The walk stops at a null pNext, which is not set above: it relies on the allocation being
      // zeroed.
      STARTUP_CONF_NODE* last = s_pConf;
      while (last->pNext != nullptr) last = last->pNext;
      last->pNext = node;
    }
  }
  // Keys and layer are registered for the first question only; later ones reuse them until the
  // queue is empty.
  if (bFirst) {
    s_vRegisterKeys();
    UNIT_SEAM(U_VIEW_bRegisterLayer)(T_STARTUP_EDIT_vRenderConf, STARTUP_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                     nullptr, nullptr);
  }
}

// East answers yes; west or exit answers no. Up and down sound the bad click and leave the
// question open. Returns FALSE, leaving the key to the caller, when no question waits or the key
// is neither cursor nor exit.
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(MSG_KEY_CHANGE* pMessage) {
  if (s_pConf == nullptr || (pMessage->key != KEY_BIT_EXIT && pMessage->key != KEY_BIT_CURSOR)) return FALSE;
  STARTUP_CONF_NODE* node = s_pConf;
  STARTUP_EDIT_ACTION action = nullptr;
  if (pMessage->key == KEY_BIT_CURSOR && pMessage->cursor == CURSOR_EAST) {
    action = node->pYes;
  } else if (pMessage->key == KEY_BIT_EXIT || pMessage->cursor == CURSOR_WEST) {
    action = node->pNo;
  } else {
    s_vClick(false);
    return TRUE;
  }
  {
    EditLock lock(s_editLock);  // no draw holds the node once it is unlinked
    s_pConf = node->pNext;
  }
  // The action was copied from the node beforehand, so the node can go before the action runs.
  H_MEMORY_vFree(node);
  // An action is expected to click for itself, as the editor's save and cancel do; the click here
  // covers an answer without one.
  if (action != nullptr) {
    action();
  } else {
    s_vClick(true);
  }
  // Checked after the action because the action may queue a new question. That question has then
  // registered its own keys and layer, which must stay.
  if (s_pConf == nullptr) {
    UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_STARTUP, 0xFFFE);
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_CONF_LAYER);
  }
  UNIT_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Consumes cursor and exit keys while the editor is open and returns FALSE for anything else. A
// cursor key picks a table column; exit steps from a value back to its label, and from a label or
// Save leaves the editor.
BOOLEAN T_STARTUP_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMessage) {
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return FALSE;
  IP_ADDRESS_EDIT& e = s_IPAddressEdit;
  if (pMessage->key == KEY_BIT_CURSOR) {
    int column = -1;
    switch (pMessage->cursor) {
      case CURSOR_NORTH: column = 0; break;
      case CURSOR_EAST: column = 1; break;
      case CURSOR_SOUTH: column = 2; break;
      case CURSOR_WEST: column = 3; break;
      default: break;
    }
    if (column >= 0 && e.eState < IPA_EDIT_STATE_COUNT) {
      EDIT_ACTION action = s_apAction[e.eState][column];
      // Called without s_editLock, since the actions lock it themselves and a second lock by the
      // same thread would hang.
      if (action != nullptr) {
        if (!action()) {
          // A successful action clicks only at count 1, so a larger count changes the value
          // silently.
          s_vClick(false);
        } else if (pMessage->count == 1) {
          s_vClick(true);
        }
      } else if (s_aeNextState[e.eState][column] != IPA_EDIT_NONE) {
        {
          EditLock lock(s_editLock);
          e.eState = s_aeNextState[e.eState][column];
          e.nPosition = 0;
        }
        s_vClick(true);
      }
    }
    UNIT_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  if (pMessage->key != KEY_BIT_EXIT) return FALSE;
  switch (e.eState) {
    case IPA_EDIT_MODE_VALUE:
    case IPA_EDIT_ADDR_VALUE:
    case IPA_EDIT_MASK_VALUE:
    case IPA_EDIT_GATE_VALUE: {
      {
        EditLock lock(s_editLock);
        e.eState = static_cast<IPA_EDIT_STATE>(e.eState - 1);
        e.nPosition = 0;
      }
      s_vClick(true);
      break;
    }
    case IPA_EDIT_MODE:
    case IPA_EDIT_ADDR:
    case IPA_EDIT_MASK:
    case IPA_EDIT_GATE:
    case IPA_EDIT_SAVE:
      // With unsaved changes the editor stays open beneath the question, and the chosen answer
      // closes it. Without changes it closes at once.
      if (e.bDirty) {
        T_STARTUP_EDIT_vConfirmationSetup(s_pcLang(edit_text::Save_Changes, 0), T_STARTUP_EDIT_vEditSave,
                                          T_STARTUP_EDIT_vEditCancel);
      } else {
        s_vClose();
      }
      s_vClick(true);
      break;
    default:
      s_vClose();
      break;
  }
  UNIT_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Draws from a copy taken under the lock, so the painting itself does not hold up the key
// handling. The row values point into that copy and are valid until the function returns.
void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  IP_ADDRESS_EDIT e;
  {
    EditLock lock(s_editLock);
    if (s_eStartupEditState == STARTUP_EDIT_NONE) return;
    e = s_IPAddressEdit;
  }
  U32 lang = static_cast<U32>(nCurrentLanguage());
  const FONT_DEF* labelFont = &myriad_pro_fonts[0][14];
  const FONT_DEF* valueFont = &myriad_pro_fonts[0][17];
  const S32 w = 362, h = 402;
  POINT corner = {(1024 - w) / 2, (600 - h) / 2};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[237], &corner, w, h);
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[32], &corner, w, h);
  POINT title = {corner.x + 10, corner.y + h + 8};
  G_TRUETYPE_M_vPut(pBitmap, s_pcLang(edit_text::IP_Address_Setup, lang), &title, gCOLOR_pcolColorTable[35], valueFont);
  // A two-word label ("Subnet" "Mask", "Default" "Gateway") takes two lines, 9 pixels above and
  // below the row's line.
  constexpr S32 HALF_LINE = 9;
  struct ROW {
    const char* const* label;
    const char* const* second;
    IPA_EDIT_STATE field;
    const char* value;
  } rows[5] = {
      {edit_text::Mode, nullptr, IPA_EDIT_MODE,
       s_pcLang(e.nMode != 0 ? edit_text::Dynamic : edit_text::Static, lang)},
      {edit_text::Address, nullptr, IPA_EDIT_ADDR, e.sIPAddress},
      {edit_text::Subnet, edit_text::Mask, IPA_EDIT_MASK, e.sSubnetMask},
      {edit_text::Default, edit_text::Gateway, IPA_EDIT_GATE, e.sDefaultGateway},
      {edit_text::Save, nullptr, IPA_EDIT_SAVE, ""},
  };
  for (int i = 0; i < 5; i++) {
    // The box's lower left corner is (331, 99) and y runs upwards, so the rows lie at 441, 369,
    // 297, 225 and 153 from Mode down to Save.
    S32 y = corner.y + h - 60 - i * 72;
    const bool two = rows[i].second != nullptr;
    POINT label = {corner.x + 16, two ? y + HALF_LINE : y};
    bool focus = e.eState == rows[i].field;
    // A value state is its label state plus one. Save has no value state, so it is excluded.
    bool editing = e.eState == rows[i].field + 1 && rows[i].field != IPA_EDIT_SAVE;
    if (focus) {
      // For a two-line label the frame starts 9 pixels lower and is 18 taller, from y - 15 to y +
      // 33, enclosing both lines.
      POINT frame = {label.x - 4, two ? y - 6 - HALF_LINE : y - 6};
      G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[241], &frame, 120, two ? 30 + 2 * HALF_LINE : 30);
    }
    G_TRUETYPE_M_vPut(pBitmap, s_pcLang(rows[i].label, lang), &label, gCOLOR_pcolColorTable[35], labelFont);
    if (two) {
      POINT under = {label.x, y - HALF_LINE};
      G_TRUETYPE_M_vPut(pBitmap, s_pcLang(rows[i].second, lang), &under, gCOLOR_pcolColorTable[35], labelFont);
    }
    POINT value = {corner.x + 150, y};
    if (editing) {
      POINT frame = {value.x - 4, y - 6};
      G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[241], &frame, 200, 30);
    }
    // Rows 1 to 3 are the addresses; in dynamic mode their values are drawn in the other colour,
    // matching the focus skipping them.
    bool dim = e.nMode != 0 && i >= 1 && i <= 3;
    G_TRUETYPE_M_vPut(pBitmap, rows[i].value, &value, gCOLOR_pcolColorTable[dim ? 32 : 35], valueFont);
  }
}

// Draws the head of the queue, or nothing if the last question was answered before this frame. The
// language is the node's own, not the current one.
void T_STARTUP_EDIT_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  const char* pStatement = nullptr;  // a text of the tables: it outlives the node
  U32 nLang = 0;
  {
    EditLock lock(s_editLock);
    if (s_pConf == nullptr) return;
    pStatement = s_pConf->pStatement;
    nLang = s_pConf->nLang;
  }
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, s_pcLang(edit_text::Confirm, nLang), pStatement, &myriad_pro_fonts[0][17],
                                  s_pcLang(edit_text::No, nLang), s_pcLang(edit_text::Yes, nLang),
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}
