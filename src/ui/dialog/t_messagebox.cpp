// The message-box task and its three queues.
#include "ui/dialog/t_messagebox.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/text/g_truetype.h"
#include "base/layer_id.h"
#include "gfx/view/t_view_frame.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"
#include "ui/ui_seams.h"

namespace {

const T_INFO_TEXT s_Confirm("Confirm:");
const T_INFO_TEXT s_Warning("Warning");
const T_INFO_TEXT s_No("No");
const T_INFO_TEXT s_Yes("Yes");
const T_INFO_TEXT s_Cancel("Cancel");
const T_INFO_TEXT s_Basemap("Skerrymoor Basemap");
const T_INFO_TEXT s_IBMU("IBMU");

// s_vFill replaces each placeholder in order, here name, version, name, version;
// s_bBuildBaseMapText has to pass its values in that same order. Rewording a template may
// therefore mean reordering its values.
const char* const s_pcQuestion =
    "Losing power during this process may corrupt the unit and require shipment to Skerrymoor Service which is "
    "not covered under the warranty.  Replace # version #.### with # version #.### from MMC/SD card?";
const char* const s_pcAbortOlder = "Abort replacing # software version #.### with older version #.### ?";
const char* const s_pcAbort = "Abort # software update to version #.### ?";
const char* const s_pcUpdating = "Updating # to version #.###. Do not interrupt this operation!";

}  // namespace

namespace messagebox_text {
// These read the objects above, which works because variables in one source file are initialised
// in the order of their definitions. Keep them below.
DB_TEXT_TABLE Confirm = s_Confirm;
DB_TEXT_TABLE Warning = s_Warning;
DB_TEXT_TABLE No = s_No;
DB_TEXT_TABLE Yes = s_Yes;
DB_TEXT_TABLE Cancel = s_Cancel;
DB_TEXT_TABLE Basemap_Name = s_Basemap;
}  // namespace messagebox_text

namespace {

// ---- State, guarded by RES_MESSAGEBOX_CONF.
MESSAGEBOX_CONF_NODE* s_pConf = nullptr;
// Info boxes are a queue of their own: they take no keys and are drawn after, and so over, the
// front confirmation.
MESSAGEBOX_INFO_NODE* s_pInfo = nullptr;
// Boxes tied to a window pane. Their key events are handled only while the confirmation list is
// empty.
MESSAGEBOX_LOCAL_CONF_NODE* s_pLocalConf = nullptr;
// The two flags are read together. Both set: only the cursor key is held, for a pane box. Only
// this one set: the full dialog keys are held, for a confirmation.
BOOLEAN s_bKeysRegistered = FALSE;
BOOLEAN s_bLocalKeysRegistered = FALSE;
// TRUE while s_cMessage holds the finished base-map text; clearing it makes the next frame build
// the text again.
BOOLEAN s_bBasemapMessageSetup = FALSE;
char s_cMessage[600];
// Two bytes for each narrow character and two for the terminator: 2 * 600 + 2 = 1202.
char s_cWideMessage[2 * sizeof(s_cMessage) + 2];
U32 s_u32CurrentBaseMap = 0;
U32 s_u32NewBaseMap = 0;
U32 s_u32MinorVersion = 0;
U32 s_u32LastPercent = 0;
// A value that matches no state, so the first comparison fails.
U32 s_u32BuiltForState = 0xFFFFFFFF;

// The same thread may take this lock again while holding it: answer actions run under it and may
// queue boxes, and s_vDrawConf calls T_MESSAGEBOX_vResetConfState. The mutex must therefore go on
// allowing nested takes.
struct Lock {
  Lock() { L_MUTEX_LockWait(RES_MESSAGEBOX_CONF); }
  ~Lock() { L_MUTEX_Unlock(RES_MESSAGEBOX_CONF); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// The draw callbacks wait at most 100 ticks; a nested take counts as had.
struct DrawLock {
  bool bHad;
  DrawLock() {
    // The bounded wait keeps a busy lock from holding up the view; after a time-out the frame is
    // drawn without the boxes.
    const ERC rc = L_MUTEX_LockTime(RES_MESSAGEBOX_CONF, 100);
    bHad = rc == lsSUCCESS || rc == -lsMUTEX_NESTED;
  }
  ~DrawLock() {
    // A nested take is released here as well, so takes and releases stay balanced.
    if (bHad) L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
  }
  DrawLock(const DrawLock&) = delete;
  DrawLock& operator=(const DrawLock&) = delete;
};

// The entry of a table in the current language; English when the entry is missing.
const char* s_pcText(DB_TEXT_TABLE pTable) {
  if (pTable == nullptr) return nullptr;
  const int nLang = nCurrentLanguage();
  // A language number outside the table is treated like a missing entry and gives entry 0.
  const char* pText = (nLang >= 0 && nLang < static_cast<int>(DB_LANGUAGE_COUNT)) ? pTable[nLang] : nullptr;
  return pText != nullptr ? pText : pTable[0];
}

void s_vSignal(SEMA sema) { UI_SEAM(L_SEMA_Signal)(sema); }
U32 s_u32Now(void) { return UI_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(); }

// Bytes of a screen text including its terminator (two zero bytes in 16-bit text).
U32 s_u32TextBytes(const char* pText) {
  // strlen would stop inside 16-bit text, where a plain Latin letter contains a zero byte. The
  // 16-bit length is used as a count of bytes, not of characters.
  if (U_WSTRING_bIsUnicodeLanguage()) return U_WSTRING_u32w_strlen(pText, FALSE) + 2;
  return static_cast<U32>(strlen(pText)) + 1;
}

// A pool copy of a screen text, at most u32MaxBytes bytes with the terminator (0: no limit);
// null when no block is given.
char* s_pcCopy(const char* pText, U32 u32MaxBytes) {
  const bool bWide = U_WSTRING_bIsUnicodeLanguage();
  U32 u32Bytes = s_u32TextBytes(pText);
  const U32 u32Term = bWide ? 2 : 1;
  if (u32MaxBytes != 0 && u32Bytes > u32MaxBytes) u32Bytes = u32MaxBytes;
  // A limit other than 0 must cover at least the terminator, or this subtraction wraps.
  U32 u32Text = u32Bytes - u32Term;
  // A cut 16-bit text has to end on a whole character: a limit of 51 bytes leaves 49 for the text,
  // rounded down to 48.
  if (bWide) u32Text &= ~1u;
  auto* pCopy = static_cast<char*>(H_MEMORY_pvMallocNoWait(u32Text + u32Term));
  if (pCopy == nullptr) return nullptr;
  memcpy(pCopy, pText, u32Text);
  // Written separately because a shortened text does not bring its own terminator.
  memset(pCopy + u32Text, 0, u32Term);
  return pCopy;
}

// Equal statements: byte for byte up to the terminator of the current text form.
bool s_bSameText(const char* a, const char* b) {
  // A null statement matches nothing, not even another null, so removing by a null text removes no
  // box.
  if (a == nullptr || b == nullptr) return false;
  if (!U_WSTRING_bIsUnicodeLanguage()) return strcmp(a, b) == 0;
  const U32 la = U_WSTRING_u32w_strlen(a, FALSE), lb = U_WSTRING_u32w_strlen(b, FALSE);
  return la == lb && memcmp(a, b, la) == 0;
}

// The node owns its statement and its lines. Title, choices and icon are borrowed pointers that
// are neither copied nor freed, so a caller must keep them valid for as long as the box is queued.
void s_vFreeConf(MESSAGEBOX_CONF_NODE* p) {
  if (p == nullptr) return;
  if (p->pStatement != nullptr) H_MEMORY_vFree(const_cast<char*>(p->pStatement));
  for (char*& pLine : p->apMultiLineStatement) {
    if (pLine != nullptr) H_MEMORY_vFree(pLine);
    pLine = nullptr;
  }
  H_MEMORY_vFree(p);
}
void s_vFreeLocal(MESSAGEBOX_LOCAL_CONF_NODE* p) {
  if (p == nullptr) return;
  if (p->pStatement != nullptr) H_MEMORY_vFree(const_cast<char*>(p->pStatement));
  H_MEMORY_vFree(p);
}
void s_vFreeInfo(MESSAGEBOX_INFO_NODE* p) {
  if (p == nullptr) return;
  if (p->pStatement != nullptr) H_MEMORY_vFree(const_cast<char*>(p->pStatement));
  H_MEMORY_vFree(p);
}

// Boxes are added at the end and shown from the front, so they appear in the order they were
// queued. Working on the link itself makes the empty list no special case.
template <typename NODE>
void s_vAppend(NODE*& pHead, NODE* pNode) {
  pNode->pNext = nullptr;
  NODE** pp = &pHead;
  while (*pp != nullptr) pp = &(*pp)->pNext;
  *pp = pNode;
}

template <typename NODE>
U32 s_u32Count(const NODE* p) {
  U32 n = 0;
  for (; p != nullptr; p = p->pNext) ++n;
  return n;
}

// ---- Keys (the lock is held).
void s_vGiveUpKeys(void) {
  if (s_bKeysRegistered) U_KEYBOARD_bUnregisterKeys(M_MESSAGEBOX, MESSAGEBOX_ALL_KEYS);
  s_bKeysRegistered = FALSE;
  s_bLocalKeysRegistered = FALSE;
}

// Takes only the cursor key, at view level, which is why s_vLocalKey has no EXIT answer.
void s_vRegisterPaneKey(void) {
  U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_VIEW);
  s_bKeysRegistered = TRUE;
  s_bLocalKeysRegistered = TRUE;
}

void s_vRegisterDialogKeys(void) {
  // Runs on every frame that shows a box with keys, so it returns at once when the dialog keys are
  // already held.
  if (s_bKeysRegistered && !s_bLocalKeysRegistered) return;
  // The pane box's cursor key is handed back first, so that it can be registered again at dialog
  // level.
  if (s_bLocalKeysRegistered) U_KEYBOARD_bUnregisterKeys(M_MESSAGEBOX, KEY_BIT_CURSOR);
  U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, MESSAGEBOX_DIALOG_KEYS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  s_bKeysRegistered = TRUE;
  s_bLocalKeysRegistered = FALSE;
}

// After a removal function: with the confirmation list empty a waiting pane box gets the cursor
// key, and with no box left the keys are given up.
void s_vKeysAfterRemoval(void) {
  // Another confirmation still waits, so the keys held now stay with it.
  if (s_pConf != nullptr) return;
  if (s_pLocalConf != nullptr) {
    if (!s_bLocalKeysRegistered) {
      // The wider dialog keys go back before the pane box takes just the cursor.
      if (s_bKeysRegistered) U_KEYBOARD_bUnregisterKeys(M_MESSAGEBOX, MESSAGEBOX_ALL_KEYS);
      s_vRegisterPaneKey();
    }
  } else {
    s_vGiveUpKeys();
  }
}

// After a key event removed a box.
void s_vAfterAnswer(void) {
  // The keys are given up even when more boxes wait. The requested redraw then registers the keys
  // that suit the box now at the front.
  s_vSignal(SEMA_VIEW_UPDATE);
  s_bLocalKeysRegistered = FALSE;
  if (s_bKeysRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_MESSAGEBOX, MESSAGEBOX_ALL_KEYS);
    s_bKeysRegistered = FALSE;
  }
}

// Basic and Bluetooth pop-up boxes only inform: no keys are registered for them, and they go by
// time-out or removal. The upper bound relies on the order of the enum.
bool s_bTakesKeys(MESSAGE_BOX_TYPE eType) {
  return eType != MESSAGE_BOX_TYPE_BASIC && eType != MESSAGE_BOX_TYPE_BT_MSG_POPUP &&
         eType <= MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE;
}
// A range test, so the image types have to stay next to each other in the enum.
bool s_bImageType(MESSAGE_BOX_TYPE eType) {
  return eType >= MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE &&
         eType <= MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE;
}

// Ownership passes to the caller. An empty list gives null, which s_vFreeConf accepts, so the two
// can be chained without a test.
MESSAGEBOX_CONF_NODE* s_pUnlinkFrontConf(void) {
  MESSAGEBOX_CONF_NODE* p = s_pConf;
  if (p != nullptr) s_pConf = p->pNext;
  return p;
}

// ---- The base-map question.
U32 s_u32Ibmu(bool* pbHave = nullptr) {
  // "IBMU" holds the step of the base-map update: 0 asks whether to replace, 1 asks whether to
  // abort, 2 shows the progress and 3 takes the box down. A missing item counts as 0.
  U32 u32 = 0;
  const BOOLEAN bHave = H_DATABASE_bFetchU32(FCID("IBMU"), &u32, nullptr, nullptr);
  if (pbHave != nullptr) *pbHave = bHave != FALSE;
  return bHave ? u32 : 0;
}
void s_vWriteIbmu(U32 u32Value) {
  H_DATABASE_bUpdateEverythingU32(FCID("IBMU"), u32Value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // A new step needs a new text, so the one built for the old step is dropped.
  s_bBasemapMessageSetup = FALSE;
}

struct FILL_ARG {
  U32 u32Minor;    // for a name placeholder
  U32 u32Version;  // for a version placeholder
};

// Fills the template's "#" placeholders: a "#" that begins "#.###" takes the next version
// ("%1d.%03d"), any other the base-map name (with " %d" of a minor version above 1).
void s_vFill(const char* pTemplate, const U32* pValues, int nValues) {
  // Besides emptying the old text, this supplies the terminator: both ways of adding characters
  // stop one byte short of the end, so an overlong text is cut and still ends in zero.
  memset(s_cMessage, 0, sizeof(s_cMessage));
  size_t o = 0;
  int nArg = 0;
  const char* pName = messagebox_text::Basemap_Name[0];
  auto put = [&](const char* p) {
    while (*p != '\0' && o + 1 < sizeof(s_cMessage)) s_cMessage[o++] = *p++;
  };
  for (const char* p = pTemplate; *p != '\0';) {
    if (*p != '#') {
      if (o + 1 < sizeof(s_cMessage)) s_cMessage[o++] = *p;
      ++p;
      continue;
    }
    // Each placeholder uses up one value, whichever kind it is; one without a value gets 0.
    const U32 u32Value = nArg < nValues ? pValues[nArg] : 0;
    ++nArg;
    char cPiece[32];
    // The longer form has to be tested first, since it also begins with "#". A version of 4070
    // becomes 4070 / 1000 and 4070 % 1000, written "4.070".
    if (strncmp(p, "#.###", 5) == 0) {
      snprintf(cPiece, sizeof(cPiece), "%1d.%03d", static_cast<int>(u32Value / 1000), static_cast<int>(u32Value % 1000));
      put(cPiece);
      p += 5;
    } else {
      put(pName);
      // A minor version of 2 adds " 2" after the name, while 0 and 1 add nothing.
      if (u32Value > 1) {
        snprintf(cPiece, sizeof(cPiece), " %d", static_cast<int>(u32Value));
        put(cPiece);
      }
      ++p;
    }
  }
}

// Builds the text of the base-map question for state u32State; FALSE when nothing is drawn.
bool s_bBuildBaseMapText(U32 u32State) {
  U32 u32Percent = 0;
  if (u32State == 2) u32Percent = UI_SEAM(U_CHART_GENERIC_u32GetUpdateMapdataPercent)();
  // The draw code asks on every frame, so the finished text is used again until the step changes
  // or, during the update, the percentage does.
  if (s_bBasemapMessageSetup && s_u32BuiltForState == u32State && (u32State != 2 || u32Percent == s_u32LastPercent))
    return true;
  if (u32State == 0) {
    // Looked up only when the text is built, not on each frame.
    const U32 u32InstalledMinor = UI_SEAM(U_CHART_GENERIC_u32GetRavickDataVersionNumber)("/usr/tolvin");
    const U32 values[] = {u32InstalledMinor, s_u32CurrentBaseMap, s_u32MinorVersion, s_u32NewBaseMap};
    s_vFill(s_pcQuestion, values, 4);
  } else if (u32State == 1) {
    // Only a lower new version gets the wording about an older one; an equal or higher version
    // uses the short question.
    if (s_u32NewBaseMap < s_u32CurrentBaseMap) {
      const U32 values[] = {s_u32MinorVersion, s_u32CurrentBaseMap, s_u32NewBaseMap};
      s_vFill(s_pcAbortOlder, values, 3);
    } else {
      const U32 values[] = {s_u32MinorVersion, s_u32NewBaseMap};
      s_vFill(s_pcAbort, values, 2);
    }
  } else if (u32State == 2) {
    const U32 values[] = {s_u32MinorVersion, s_u32NewBaseMap};
    s_vFill(s_pcUpdating, values, 2);
    const size_t o = strlen(s_cMessage);
    // The percentage goes after the filled template, so a change in it means building the whole
    // text again.
    snprintf(s_cMessage + o, sizeof(s_cMessage) - o, "  %d%c", static_cast<int>(u32Percent), '%');
    s_u32LastPercent = u32Percent;
  } else {
    return false;
  }
  // The text is built in English 8-bit form, and a 16-bit language needs a widened copy for the
  // screen.
  if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vWidenNarrowText(s_cWideMessage, s_cMessage, sizeof(s_cWideMessage));
  s_bBasemapMessageSetup = TRUE;
  s_u32BuiltForState = u32State;
  return true;
}

const char* s_pcBaseMapScreenText(void) { return U_WSTRING_bIsUnicodeLanguage() ? s_cWideMessage : s_cMessage; }

// The base-map question is in English whatever the language, so in 8-bit languages its choices are
// too. A 16-bit language needs the entry that is already in wide text.
const char* s_pcEnglishOrCurrent(DB_TEXT_TABLE pTable) {
  return U_WSTRING_bIsUnicodeLanguage() ? s_pcText(pTable) : pTable[0];
}

void s_vDrawBaseMap(BITMAP* pBitmap) {
  const U32 u32State = s_u32Ibmu();
  // The update is over: the step goes back to 0, so that a later question is possible, and the box
  // and its keys go. This is done while drawing because no key event brings it about.
  if (u32State == 3) {
    s_bBasemapMessageSetup = FALSE;
    s_vWriteIbmu(0);
    s_vFreeConf(s_pUnlinkFrontConf());
    s_vAfterAnswer();
    return;
  }
  if (!s_bBuildBaseMapText(u32State)) return;
  // During the update no choices are drawn, in line with s_vBaseMapKey, which refuses every key
  // then.
  const bool bChoices = u32State < 2;
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, nullptr, s_pcBaseMapScreenText(), U_FONTS_pRegularFont(17),
                                  bChoices ? s_pcEnglishOrCurrent(messagebox_text::No) : nullptr,
                                  bChoices ? s_pcEnglishOrCurrent(messagebox_text::Yes) : nullptr,
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, bChoices ? TRUE : FALSE,
                                  bChoices ? TRUE : FALSE, FALSE, 0);
}

void s_vCancelBaseMap(void) {
  // Back to 0 first, because T_MESSAGEBOX_vSetupUpdateBaseMapDialog refuses a new question while
  // the step is anything else.
  s_vWriteIbmu(0);
  s_vSignal(SEMA_KEYCLICK_GOOD);
  s_vFreeConf(s_pUnlinkFrontConf());
  s_vAfterAnswer();
}

// The two questions are put the opposite way round: the first asks whether to replace, the second
// whether to abort. Going ahead takes East and then West, so pressing the same side twice does not
// start the update.
void s_vBaseMapKey(const MSG_KEY_CHANGE* pKey) {
  const U32 u32State = s_u32Ibmu();
  const bool bEast = pKey->key == KEY_BIT_CURSOR && pKey->cursor == CURSOR_EAST;
  const bool bWest = pKey->key == KEY_BIT_CURSOR && pKey->cursor == CURSOR_WEST;
  const bool bExit = pKey->key == KEY_BIT_EXIT;
  if (u32State == 0) {
    if (bEast) {
      // Only moves on to the second question; the box stays queued, and its text is rebuilt for
      // the new step.
      s_vWriteIbmu(1);
      s_vSignal(SEMA_KEYCLICK_GOOD);
    } else if (bWest || bExit) {
      s_vCancelBaseMap();
    } else {
      s_vSignal(SEMA_KEYCLICK_BAD);
    }
  } else if (u32State == 1) {
    if (bWest) {
      // "No" to aborting is what lets the update begin.
      s_vWriteIbmu(2);
      s_vSignal(SEMA_KEYCLICK_GOOD);
    } else if (bEast || bExit) {
      s_vCancelBaseMap();
    } else {
      s_vSignal(SEMA_KEYCLICK_BAD);
    }
  } else if (u32State == 2) {
    s_vSignal(SEMA_KEYCLICK_BAD);
  }
}

// ---- Time-outs: the time runs from the first frame that shows the box.
template <typename NODE>
bool s_bExpired(NODE* p) {
  const U32 u32Now = s_u32Now();
  // The deadline is set on the first call, so time spent waiting behind other boxes does not
  // count. The timer is in seconds, and 0 means the box does not expire.
  if (p->u32Timer != 0 && p->u32TimerExpire == 0) p->u32TimerExpire = u32Now + 1000 * p->u32Timer;
  // The signed difference copes with the wrap of the tick counter: at 0xFFFFFF00 with a deadline
  // of 0x00000100 it is -512, so the box stays.
  return p->u32TimerExpire != 0 && static_cast<S32>(u32Now - p->u32TimerExpire) > 0;
}

void s_vDrawConf(BITMAP* pBitmap) {
  MESSAGEBOX_CONF_NODE* p = s_pConf;
  // Keys are taken when the box is first drawn, not when it is queued, so a waiting box does not
  // hold the keypad.
  if (s_bTakesKeys(p->eType)) s_vRegisterDialogKeys();
  // The base-map question returns before the expiry test below: it ends by an answer, by step 3 or
  // by removal.
  if (p->eType == MESSAGE_BOX_TYPE_UPDATE_BASE_MAP) {
    s_vDrawBaseMap(pBitmap);
    return;
  }
  const FONT_DEF* pFont = U_FONTS_pRegularFont(17);
  if (s_bImageType(p->eType)) {
    // Left-aligned text in a centred box is the default; the first image type centres the text as
    // well, and the screen-wide one changes the placing of the box.
    JUSTIFICATION eText = JUSTIFICATION_LEFT, eBox = JUSTIFICATION_CENTER;
    if (p->eType == MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE) eText = JUSTIFICATION_CENTER;
    if (p->eType == MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE) eBox = JUSTIFICATION_SCREEN_CENTER;
    U_DIALOG_vDrawDialogWithFixedImage(pBitmap, p->pTitle, p->apMultiLineStatement, p->u32NumberOfInputLines, pFont,
                                       p->pLeftChoice, p->pRightChoice, eText, eBox,
                                       p->pLeftChoice != nullptr ? TRUE : FALSE,
                                       p->pRightChoice != nullptr ? TRUE : FALSE, FALSE, 0, p->pIcon);
  } else {
    // The type decides the title: CONF and WARN use the current language's own word at the time of
    // drawing and do not read pTitle, while the custom types show the title they were given.
    const char* pTitle = nullptr;
    switch (p->eType) {
      case MESSAGE_BOX_TYPE_CONF:
        pTitle = s_pcText(messagebox_text::Confirm);
        break;
      case MESSAGE_BOX_TYPE_WARN:
        pTitle = s_pcText(messagebox_text::Warning);
        break;
      case MESSAGE_BOX_TYPE_CONF_CUSTOM:
      case MESSAGE_BOX_TYPE_WARN_SPECIAL:
        pTitle = p->pTitle;
        break;
      default:
        break;
    }
    // A box from T_MESSAGEBOX_vSetupBasicMessage has null choices, so both allow flags below come
    // out FALSE although the texts No and Yes are passed.
    const bool bBasic = p->eType == MESSAGE_BOX_TYPE_BASIC;
    U_DIALOG_vDrawDialogWithConfirm(pBitmap, pTitle, p->pStatement, pFont,
                                    bBasic ? s_pcText(messagebox_text::No) : p->pLeftChoice,
                                    bBasic ? s_pcText(messagebox_text::Yes) : p->pRightChoice, JUSTIFICATION_CENTER,
                                    JUSTIFICATION_CENTER, p->pLeftChoice != nullptr ? TRUE : FALSE,
                                    p->pRightChoice != nullptr ? TRUE : FALSE, FALSE, 0);
  }
  // Has to stay the last use of p, because the reset unlinks and frees it. The lock held by the
  // caller ensures that p is still the front box.
  if (s_bExpired(p)) T_MESSAGEBOX_vResetConfState();
}

void s_vDrawInfo(BITMAP* pBitmap) {
  MESSAGEBOX_INFO_NODE* p = s_pInfo;
  if (p->eIcon != ICON_NULL) G_TRUETYPE_vSetASCIIMode(TRUE);
  U_DIALOG_vDrawDialogGenericNotificationWithIcon(pBitmap, p->pStatement, p->eIcon);
  // Switched off after each info box, with or without an icon, so the mode does not carry over
  // into the next text.
  G_TRUETYPE_vSetASCIIMode(FALSE);
  // No key handling is needed on expiry, since info boxes hold none.
  if (s_bExpired(p)) {
    s_pInfo = p->pNext;
    s_vFreeInfo(p);
  }
}

// ---- Key events (the lock is held).
void s_vConfKey(const MSG_KEY_CHANGE* pKey) {
  MESSAGEBOX_CONF_NODE* p = s_pConf;
  if (p->eType == MESSAGE_BOX_TYPE_UPDATE_BASE_MAP) {
    s_vBaseMapKey(pKey);
    return;
  }
  if (!s_bTakesKeys(p->eType)) return;
  if (pKey->key == KEY_BIT_EXIT) {
    // EXIT means the cautious answer. For WARN_SPECIAL that is found in pYes, because
    // T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle puts "No" on the right and the
    // right-hand action is stored there.
    MESSAGEBOX_ACTION pfAction = p->eType == MESSAGE_BOX_TYPE_WARN_SPECIAL ? p->pYes : p->pNo;
    if (pfAction != nullptr) {
      pfAction();
    } else {
      s_vSignal(SEMA_KEYCLICK_GOOD);
    }
    // The action may have queued or removed boxes: remove the box answered, wherever it is.
    MESSAGEBOX_CONF_NODE** pp = &s_pConf;
    while (*pp != nullptr && *pp != p) pp = &(*pp)->pNext;
    // If the action has already removed the box, the search ends at null and nothing is freed a
    // second time.
    if (*pp == p) {
      *pp = p->pNext;
      s_vFreeConf(p);
    }
    s_vAfterAnswer();
    return;
  }
  if (pKey->key != KEY_BIT_CURSOR || (pKey->cursor != CURSOR_EAST && pKey->cursor != CURSOR_WEST)) {
    s_vSignal(SEMA_KEYCLICK_BAD);
    return;
  }
  const bool bImage = s_bImageType(p->eType);
  MESSAGEBOX_ACTION pfAction = nullptr;
  if (pKey->cursor == CURSOR_EAST) {
    // A cancel-only box has nothing on the right, and an image box needs an action there. In other
    // types a missing action still closes the box, with the good click.
    if ((bImage && p->pYes == nullptr) || p->eType == MESSAGE_BOX_TYPE_CANCEL_ONLY) {
      s_vSignal(SEMA_KEYCLICK_BAD);
      return;
    }
    pfAction = p->pYes;
  } else {
    // West counts when there is a left action or, except in image boxes, a left label alone, which
    // just closes the box.
    if ((bImage && p->pNo == nullptr) || (p->pNo == nullptr && p->pLeftChoice == nullptr)) {
      s_vSignal(SEMA_KEYCLICK_BAD);
      return;
    }
    pfAction = p->pNo;
  }
  // The action was picked out above because p is gone after this line. Unlike on EXIT, the box
  // leaves the list before the action runs, so an action that queues or removes boxes no longer
  // meets it.
  s_vFreeConf(s_pUnlinkFrontConf());
  if (pfAction != nullptr) {
    pfAction();
  } else {
    s_vSignal(SEMA_KEYCLICK_GOOD);
  }
  s_vAfterAnswer();
}

void s_vLocalKey(const MSG_KEY_CHANGE* pKey) {
  MESSAGEBOX_LOCAL_CONF_NODE* p = s_pLocalConf;
  if (pKey->key != KEY_BIT_CURSOR || (pKey->cursor != CURSOR_EAST && pKey->cursor != CURSOR_WEST)) {
    s_vSignal(SEMA_KEYCLICK_BAD);
    return;
  }
  // East needs no test here: without an action it closes the box with the good click.
  MESSAGEBOX_ACTION pfAction = nullptr;
  if (pKey->cursor == CURSOR_EAST) {
    pfAction = p->pYes;
  } else {
    if (p->pNo == nullptr && p->pLeftChoice == nullptr) {
      s_vSignal(SEMA_KEYCLICK_BAD);
      return;
    }
    pfAction = p->pNo;
  }
  // Unlinked and freed before the action runs, as for a cursor answer to a confirmation.
  s_pLocalConf = p->pNext;
  s_vFreeLocal(p);
  if (pfAction != nullptr) {
    pfAction();
  } else {
    s_vSignal(SEMA_KEYCLICK_GOOD);
  }
  s_vAfterAnswer();
}

void s_vKey(const MSG_KEY_CHANGE* pKey) {
  Lock lock;
  // A confirmation takes the key ahead of a pane box. With both lists empty the event is dropped
  // without a click.
  if (s_pConf != nullptr) {
    s_vConfKey(pKey);
  } else if (s_pLocalConf != nullptr) {
    s_vLocalKey(pKey);
  }
}

// The noreturn mark holds only as long as U_RESET_vReset does not come back.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// A fresh, zeroed node from the memory pool; NULL when the pool has none.
template <typename NODE>
NODE* s_pNew(void) {
  auto* p = static_cast<NODE*>(H_MEMORY_pvMallocNoWait(sizeof(NODE)));
  // Pool memory comes as it is. The null pointers set here let the free functions take a
  // half-built node, and a zero u32TimerExpire tells s_bExpired that the time has not started.
  if (p != nullptr) *p = NODE{};
  return p;
}

// A fresh node holding its own copy of the statement; NULL when the pool has no room for
// either.
template <typename NODE>
NODE* s_pNewWithStatement(const char* pStatement) {
  auto* p = s_pNew<NODE>();
  if (p == nullptr) return nullptr;
  p->pStatement = s_pcCopy(pStatement, 0);
  if (p->pStatement == nullptr) {
    H_MEMORY_vFree(p);
    return nullptr;
  }
  return p;
}

// What every queued confirmation holds: title, choices and their answers, timer and type, with
// the statement centred.
template <typename NODE>
void s_vSetChoices(NODE* p, const char* pTitle, const char* pLeftChoice, const char* pRightChoice,
                   MESSAGEBOX_ACTION pfLeftAction, MESSAGEBOX_ACTION pfRightAction, U32 u32Timer,
                   MESSAGE_BOX_TYPE eType) {
  // Stored by side and not by meaning: pYes is what East runs and pNo what West runs, whatever the
  // labels say.
  p->pYes = pfRightAction;
  p->pNo = pfLeftAction;
  p->pTitle = pTitle;
  p->pLeftChoice = pLeftChoice;
  p->pRightChoice = pRightChoice;
  p->u32Timer = u32Timer;
  p->TextJustification = JUSTIFICATION_CENTER;
  p->eType = eType;
}

}  // namespace

// ---- Queueing.
void T_MESSAGEBOX_vAddMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                 const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                 MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType) {
  // Nothing is reported back: without a statement, or with the pool exhausted, the box is not
  // queued.
  if (pStatement == nullptr) return;
  auto* p = s_pNewWithStatement<MESSAGEBOX_CONF_NODE>(pStatement);
  if (p == nullptr) return;
  // Taken only after the copy is made, so the lock is held just for filling in the node and
  // linking it.
  Lock lock;
  s_vSetChoices(p, pTitle, pLeftChoice, pRightChoice, pfLeftAction, pfRightAction, u32Timer, eType);
  p->u32TimerExpire = 0;
  p->pIcon = nullptr;
  p->u32NumberOfInputLines = 1;
  s_vAppend(s_pConf, p);
}

void T_MESSAGEBOX_vAddMessageBoxWithIcon(const char* pTitle, const char* const* pStatement, const char* pLeftChoice,
                                         const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                         MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, const ICON* pIcon,
                                         U32 u32NumberOfInputLines, MESSAGE_BOX_TYPE eType) {
  if (pStatement == nullptr || u32NumberOfInputLines == 0 || pStatement[0] == nullptr) return;
  if (u32NumberOfInputLines > MESSAGEBOX_MAX_IMAGE_LINES) u32NumberOfInputLines = MESSAGEBOX_MAX_IMAGE_LINES;
  auto* p = s_pNew<MESSAGEBOX_CONF_NODE>();
  if (p == nullptr) return;
  // An extra copy of the first line, apart from the line array. It lets
  // T_MESSAGEBOX_vRemoveAllMatching find an image box by its first line, and s_vFreeConf releases
  // both copies.
  p->pStatement = s_pcCopy(pStatement[0], MESSAGEBOX_MAX_IMAGE_LINE_BYTES);
  bool bOk = p->pStatement != nullptr;
  for (U32 i = 0; bOk && i < u32NumberOfInputLines; ++i) {
    if (pStatement[i] == nullptr) {
      // A null line ends the list early. At least one line is left, since the first was tested on
      // entry.
      u32NumberOfInputLines = i;
      break;
    }
    p->apMultiLineStatement[i] = s_pcCopy(pStatement[i], MESSAGEBOX_MAX_IMAGE_LINE_BYTES);
    bOk = p->apMultiLineStatement[i] != nullptr;
  }
  if (!bOk) {
    // Frees the lines copied so far along with the node; the entries not reached are still null.
    s_vFreeConf(p);
    return;
  }
  Lock lock;
  s_vSetChoices(p, pTitle, pLeftChoice, pRightChoice, pfLeftAction, pfRightAction, u32Timer, eType);
  p->pIcon = pIcon;
  p->u32NumberOfInputLines = u32NumberOfInputLines;
  s_vAppend(s_pConf, p);
}

void T_MESSAGEBOX_vAddInfo(const char* pStatement, U32 u32Timer, INFO_ICON_TYPE eIcon) {
  if (pStatement == nullptr) return;
  auto* p = s_pNewWithStatement<MESSAGEBOX_INFO_NODE>(pStatement);
  if (p == nullptr) return;
  Lock lock;
  p->eIcon = eIcon;
  p->u32Timer = u32Timer;
  s_vAppend(s_pInfo, p);
}

void T_MESSAGEBOX_vAddLocalConfMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                          const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                          MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType,
                                          U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit, const ICON* pStatementIcon,
                                          const ICON* pLeftIcon, const ICON* pRightIcon) {
  auto* p = s_pNew<MESSAGEBOX_LOCAL_CONF_NODE>();
  if (p == nullptr) {
    log_me(" zaz T_MESSAGEBOX_vAddLocalConfMessageBox NULL memory!!!\n\n");
    return;
  }
  // A pane box may come without a statement, unlike the boxes of the other two lists.
  if (pStatement != nullptr) {
    p->pStatement = s_pcCopy(pStatement, 0);
    if (p->pStatement == nullptr) {
      log_me("zaz No statement memory !!!!\n\n");
      // The node owns nothing else yet, so freeing it alone is enough.
      H_MEMORY_vFree(p);
      return;
    }
  }
  Lock lock;
  s_vSetChoices(p, pTitle, pLeftChoice, pRightChoice, pfLeftAction, pfRightAction, u32Timer, eType);
  // The data-store item with the split percentage; 0 means the box uses the whole width.
  p->u32SplitSizeFcid = u32Fcid;
  p->eViewSplit = eSplit;
  p->pStatementIcon = pStatementIcon;
  p->pLeftIcon = pLeftIcon;
  p->pRightIcon = pRightIcon;
  s_vAppend(s_pLocalConf, p);
}

// ---- The setup family.
void T_MESSAGEBOX_vSetupConfMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  // Without the left choice the label is null; if pNo is null too, s_vConfKey refuses West.
  T_MESSAGEBOX_vAddMessageBox(s_pcText(messagebox_text::Confirm), pStatement,
                              bLeftChoiceAllowed ? s_pcText(messagebox_text::No) : nullptr,
                              s_pcText(messagebox_text::Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF);
}
void T_MESSAGEBOX_vSetupConfMessageNoTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                           BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(nullptr, pStatement, bLeftChoiceAllowed ? s_pcText(messagebox_text::No) : nullptr,
                              s_pcText(messagebox_text::Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF);
}
void T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel(const char* pStatement, MESSAGEBOX_ACTION pCancel, U32 u32Timer) {
  // Cancel sits on the left, so West and EXIT both run pCancel, and the type makes East a refused
  // key.
  T_MESSAGEBOX_vAddMessageBox(nullptr, pStatement, s_pcText(messagebox_text::Cancel), nullptr, pCancel, nullptr,
                              u32Timer, MESSAGE_BOX_TYPE_CANCEL_ONLY);
}
void T_MESSAGEBOX_vSetupWarnMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(s_pcText(messagebox_text::Warning), pStatement,
                              bLeftChoiceAllowed ? s_pcText(messagebox_text::No) : nullptr,
                              s_pcText(messagebox_text::Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_WARN);
}
void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(const char* pTitle, const char* pStatement,
                                                               MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  // Left "Yes" answers pYes, right "No" answers pNo.
  T_MESSAGEBOX_vAddMessageBox(pTitle, pStatement, bLeftChoiceAllowed ? s_pcText(messagebox_text::Yes) : nullptr,
                              s_pcText(messagebox_text::No), pYes, pNo, u32Timer, MESSAGE_BOX_TYPE_WARN_SPECIAL);
}
void T_MESSAGEBOX_vSetupBasicMessage(const char* pStatement, U32 u32Timer) {
  // With a timer of 0 this box stays until it is removed by a call, and the confirmations behind
  // it wait that long.
  T_MESSAGEBOX_vAddMessageBox(nullptr, pStatement, nullptr, nullptr, nullptr, nullptr, u32Timer,
                              MESSAGE_BOX_TYPE_BASIC);
}

namespace {
// A statement of a table in the current text form, widened into buffer when the current entry
// is missing in a 16-bit language.
const char* s_pcStatementOf(DB_TEXT_TABLE pTable, char* pBuffer, U32 u32Bytes) {
  if (pTable == nullptr) return nullptr;
  const int nLang = nCurrentLanguage();
  const char* pEntry = (nLang >= 0 && nLang < static_cast<int>(DB_LANGUAGE_COUNT)) ? pTable[nLang] : nullptr;
  if (pEntry != nullptr) return pEntry;
  // An 8-bit language can show the English entry directly, without the buffer.
  if (!U_WSTRING_bIsUnicodeLanguage()) return pTable[0];
  if (pTable[0] == nullptr || u32Bytes < 2) return nullptr;
  // The widened text is cut to the buffer, and the last two bytes always end it.
  U_WSTRING_vWidenNarrowText(pBuffer, pTable[0], u32Bytes - 2);
  pBuffer[u32Bytes - 2] = '\0';
  pBuffer[u32Bytes - 1] = '\0';
  return pBuffer;
}
}  // namespace

void T_MESSAGEBOX_vSetupBasicMessage(DB_TEXT_TABLE pStatement, U32 u32Timer) {
  // One buffer per thread, so two tasks cannot overwrite each other's text. It only has to last
  // until the statement is copied into the node. It holds 512 characters of 16-bit text and the
  // terminator.
  static thread_local char s_cWide[1026];
  T_MESSAGEBOX_vSetupBasicMessage(s_pcStatementOf(pStatement, s_cWide, sizeof(s_cWide)), u32Timer);
}
void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(DB_TEXT_TABLE pTitle, DB_TEXT_TABLE pStatement,
                                                               MENU_FUNCTION pNo, MENU_FUNCTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  static thread_local char s_cWide[1026];
  // The title goes through s_pcText, not through the buffer: the node keeps the title pointer
  // without copying it, so it has to point at a table entry that stays put.
  T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(s_pcText(pTitle),
                                                            s_pcStatementOf(pStatement, s_cWide, sizeof(s_cWide)),
                                                            pNo, pYes, bLeftChoiceAllowed, u32Timer);
}

void T_MESSAGEBOX_vSetupUpdateBaseMapDialog(U32 u32CurrentVersion, U32 u32NewVersion, U32 u32MinorVersion) {
  {
    Lock lock;
    // Any step but 0 means an earlier question has been accepted and is still being dealt with;
    // its versions must not be replaced.
    if (s_u32Ibmu() != 0) {
      printf("Already popup and during the handle, cannot popup again\n");
      fflush(stdout);
      return;
    }
    // While a Bluetooth pop-up is at the front the question is not queued at all, and the stored
    // versions stay as they were.
    if (s_pConf != nullptr && s_pConf->eType == MESSAGE_BOX_TYPE_BT_MSG_POPUP) return;
    s_u32CurrentBaseMap = u32CurrentVersion;
    s_u32NewBaseMap = u32NewVersion;
    s_u32MinorVersion = u32MinorVersion;
    s_bBasemapMessageSetup = FALSE;
  }
  // T_MESSAGEBOX_vAddMessageBox insists on a statement, so one is given. It is not what the user
  // sees: s_vDrawConf passes this type on to s_vDrawBaseMap, which builds its own text.
  const char* pPlaceholder = s_pcText(s_IBMU);
  T_MESSAGEBOX_vAddMessageBox(pPlaceholder, pPlaceholder, pPlaceholder, pPlaceholder, nullptr, nullptr, 0,
                              MESSAGE_BOX_TYPE_UPDATE_BASE_MAP);
}

void T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage(const char* pTitle, const char* const* pStatement,
                                                          U32 u32NumberOfInputLines, const char* pLeftText,
                                                          const char* pRightText, MESSAGEBOX_ACTION pNo,
                                                          MESSAGEBOX_ACTION pYes, const ICON* pIcon, U32 u32Timer,
                                                          BOOLEAN bTextCentered, BOOLEAN bBoxCentered) {
  // Centred text decides first; bBoxCentered matters only when the text is left-aligned.
  const MESSAGE_BOX_TYPE eType = bTextCentered  ? MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE
                                 : bBoxCentered ? MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED
                                                : MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE;
  T_MESSAGEBOX_vAddMessageBoxWithIcon(pTitle, pStatement, pLeftText, pRightText, pNo, pYes, u32Timer, pIcon,
                                      u32NumberOfInputLines, eType);
}
void T_MESSAGEBOX_vSetupInfoMessage(const char* pStatement, U32 u32Timer) {
  T_MESSAGEBOX_vAddInfo(pStatement, u32Timer, ICON_NULL);
}
void T_MESSAGEBOX_vSetupInfoMessageWithIcon(const char* pStatement, INFO_ICON_TYPE eIcon, U32 u32Timer) {
  T_MESSAGEBOX_vAddInfo(pStatement, u32Timer, eIcon);
}
void T_MESSAGEBOX_vSetupLocalBasicMessage(const char* pStatement, U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit) {
  // T_MESSAGEBOX_vDrawLocalMessageBoxLayer registers a key only for the CONF type, so this box
  // shows without one.
  T_MESSAGEBOX_vAddLocalConfMessageBox(nullptr, pStatement, nullptr, nullptr, nullptr, nullptr, u32Timer,
                                       MESSAGE_BOX_TYPE_BASIC, u32Fcid, eSplit, nullptr, nullptr, nullptr);
}
void T_MESSAGEBOX_vSetupLocalConfMessageWithTitle(const char* pStatement, MESSAGEBOX_ACTION pNo,
                                                  MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed, U32 u32Timer,
                                                  U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(s_pcText(messagebox_text::Confirm), pStatement,
                                       bLeftChoiceAllowed ? s_pcText(messagebox_text::No) : nullptr,
                                       s_pcText(messagebox_text::Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF,
                                       u32Fcid, eSplit, nullptr, nullptr, nullptr);
}
void T_MESSAGEBOX_vSetupLocalConfMessageNoTitle(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid,
                                                SPLIT_WINDOW_TYPE eSplit) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(nullptr, pStatement, bLeftChoiceAllowed ? s_pcText(messagebox_text::No) : nullptr,
                                       s_pcText(messagebox_text::Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF,
                                       u32Fcid, eSplit, nullptr, nullptr, nullptr);
}
void T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(const char* pTitle, const char* pStatement,
                                                           const ICON* pStatementIcon, const char* pLeftLabel,
                                                           const ICON* pLeftIcon, MESSAGEBOX_ACTION pNo,
                                                           const char* pRightLabel, const ICON* pRightIcon,
                                                           MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed,
                                                           U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(pTitle, pStatement, bLeftChoiceAllowed ? pLeftLabel : nullptr, pRightLabel,
                                       pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF, u32Fcid, eSplit, pStatementIcon,
                                       pLeftIcon, pRightIcon);
}

// ---- Removal.
const char* T_MESSAGEBOX_pcText(DB_TEXT_TABLE pTable, BOOLEAN bWide) {
  const int nLang = nCurrentLanguage();
  const bool bWideLanguage = nLang >= static_cast<int>(LANGUAGE_JAPANESE);
  // The current entry is used only when its text form is the one asked for; otherwise the English
  // entry of that form is taken. Wide text asked for in an 8-bit language gives the
  // LANGUAGE_ENGLISH_UNICODE entry.
  const char* pText = (bWide != FALSE) == bWideLanguage ? pTable[nLang] : nullptr;
  return pText != nullptr ? pText : pTable[bWide ? LANGUAGE_ENGLISH_UNICODE : LANGUAGE_ENGLISH];
}
const char* T_MESSAGEBOX_pcText(DB_TEXT_TABLE pTable) {
  return T_MESSAGEBOX_pcText(pTable, U_WSTRING_bIsUnicodeLanguage());
}

void T_MESSAGEBOX_vRemoveAllMatching(const char* pStatement) {
  Lock lock;
  // pp stays where it is after a removal and moves on only past a box that is kept, so
  // neighbouring duplicates all go and the head needs no special case.
  for (MESSAGEBOX_CONF_NODE** pp = &s_pConf; *pp != nullptr;) {
    MESSAGEBOX_CONF_NODE* p = *pp;
    if (!s_bSameText(p->pStatement, pStatement)) {
      pp = &p->pNext;
      continue;
    }
    if (pp == &s_pConf) log_me("msgbox [%d] %s ", __LINE__, "T_MESSAGEBOX_vRemoveAllMatching");
    *pp = p->pNext;
    s_vFreeConf(p);
  }
  for (MESSAGEBOX_LOCAL_CONF_NODE** pp = &s_pLocalConf; *pp != nullptr;) {
    MESSAGEBOX_LOCAL_CONF_NODE* p = *pp;
    if (p->pStatement == nullptr || !s_bSameText(p->pStatement, pStatement)) {
      pp = &p->pNext;
      continue;
    }
    *pp = p->pNext;
    s_vFreeLocal(p);
  }
  // Done once after both lists are finished, because who gets the keys depends on what is left in
  // each.
  s_vKeysAfterRemoval();
}

void T_MESSAGEBOX_vRemoveAllMatchingInfo(const char* pStatement) {
  Lock lock;
  // Info boxes hold no keys, so nothing has to be handed back afterwards.
  for (MESSAGEBOX_INFO_NODE** pp = &s_pInfo; *pp != nullptr;) {
    MESSAGEBOX_INFO_NODE* p = *pp;
    if (!s_bSameText(p->pStatement, pStatement)) {
      pp = &p->pNext;
      continue;
    }
    *pp = p->pNext;
    s_vFreeInfo(p);
  }
}

void T_MESSAGEBOX_vRemoveAllMatchingIcon(const ICON* pIcon) {
  Lock lock;
  for (MESSAGEBOX_LOCAL_CONF_NODE** pp = &s_pLocalConf; *pp != nullptr;) {
    MESSAGEBOX_LOCAL_CONF_NODE* p = *pp;
    // Icons are compared by address, not by content. A null pIcon matches the pane boxes that have
    // no statement icon.
    if (p->pStatementIcon != pIcon) {
      pp = &p->pNext;
      continue;
    }
    *pp = p->pNext;
    s_vFreeLocal(p);
  }
  s_vKeysAfterRemoval();
}

void T_MESSAGEBOX_vRemoveBaseMapUpdate(void) {
  Lock lock;
  bool bRemoved = false;
  for (MESSAGEBOX_CONF_NODE** pp = &s_pConf; *pp != nullptr;) {
    MESSAGEBOX_CONF_NODE* p = *pp;
    if (p->eType != MESSAGE_BOX_TYPE_UPDATE_BASE_MAP) {
      pp = &p->pNext;
      continue;
    }
    *pp = p->pNext;
    s_vFreeConf(p);
    bRemoved = true;
  }
  // Without a question in the list, both the keys and "IBMU" are left as they are.
  if (!bRemoved) return;
  // The keys the question held go back to a waiting pane box, else are given up; a pulled card
  // must not leave the keypad with nobody answering it.
  if (s_pConf != nullptr) {
    s_vAfterAnswer();
  } else {
    s_vKeysAfterRemoval();
  }
  // An update already running keeps its step, which also goes on blocking a new question; an
  // unanswered one goes back to 0.
  if (s_u32Ibmu() != 2) s_vWriteIbmu(0);
  s_bBasemapMessageSetup = FALSE;
  s_vSignal(SEMA_VIEW_UPDATE);
}

void T_MESSAGEBOX_vResetConfState(void) {
  Lock lock;
  // An empty list is allowed: nothing is freed and only the keys are given up. A box that follows
  // takes its keys when it is next drawn.
  s_vFreeConf(s_pUnlinkFrontConf());
  s_vGiveUpKeys();
}

// ---- Drawing.
void T_MESSAGEBOX_vDrawMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  DrawLock lock;
  if (!lock.bHad) return;
  // The info box is drawn second and so lies over the confirmation. Either call may free the box
  // it has drawn.
  if (s_pConf != nullptr) s_vDrawConf(pBitmap);
  if (s_pInfo != nullptr) s_vDrawInfo(pBitmap);
}

void T_MESSAGEBOX_vDrawLocalMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  DrawLock lock;
  if (!lock.bHad || s_pLocalConf == nullptr) return;
  MESSAGEBOX_LOCAL_CONF_NODE* p = s_pLocalConf;
  const SPLIT_WINDOW_TYPE eActive = UI_SEAM(U_VIEW_eCurrentSplit)();
  // A pane box answers keys only while its pane is the active one; when the user moves to the
  // other pane the cursor is given back.
  if (s_bLocalKeysRegistered && p->eViewSplit != SPLIT_FULL_WINDOW && p->eViewSplit != eActive) s_vGiveUpKeys();
  // A side counts as a choice when it has a label or just an icon.
  const BOOLEAN bNo = p->pLeftChoice != nullptr || p->pLeftIcon != nullptr ? TRUE : FALSE;
  const BOOLEAN bYes = p->pRightChoice != nullptr || p->pRightIcon != nullptr ? TRUE : FALSE;
  const char* pTitle = nullptr;
  if (p->eType == MESSAGE_BOX_TYPE_CONF) {
    pTitle = p->pTitle != nullptr ? p->pTitle : s_pcText(messagebox_text::Confirm);
    // Registers only when no keys are held, so a pane box does not take them from a confirmation
    // on display.
    if (!s_bKeysRegistered && (p->eViewSplit == SPLIT_FULL_WINDOW || p->eViewSplit == eActive)) s_vRegisterPaneKey();
  }
  const S32 X = static_cast<S32>(T_INFO_u32XOrigin());
  S32 s32Left = X, s32Right = 1024;
  if (p->u32SplitSizeFcid != 0) {
    S32 s32Percent = 0;
    H_DATABASE_bFetchS32(p->u32SplitSizeFcid, &s32Percent, nullptr, nullptr);
    s32Left = T_VIEW_s32SplitViewClipLeft(1024, s32Percent, p->eViewSplit);
    // The left pane ends at its share of the width beyond X: with X = 0 and 50 percent that is
    // 512. In the other panes the right edge stays at 1024.
    if (p->eViewSplit == SPLIT_LEFT_WINDOW) s32Right = X + static_cast<S32>(s32Percent * 0.01 * (1024 - X));
  }
  const char* pLeft = p->pLeftChoice != nullptr ? p->pLeftChoice : s_pcText(messagebox_text::No);
  const char* pRight = p->pRightChoice;
  // The default "Yes" is only for a side with neither label nor icon; an icon by itself stays
  // without text.
  if (pRight == nullptr && p->pRightIcon == nullptr) pRight = s_pcText(messagebox_text::Yes);
  U_DIALOG_vDrawLocalDialogWithConfirm(pBitmap, pTitle, p->pStatement, U_FONTS_pRegularFont(17), pLeft, pRight,
                                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, bNo, bYes, FALSE, 0, s32Left,
                                       s32Right, p->pStatementIcon, p->pLeftIcon, p->pRightIcon);
  if (s_bExpired(p)) {
    s_pLocalConf = p->pNext;
    s_vFreeLocal(p);
    // If a confirmation held the keys, its next frame registers them again.
    s_vGiveUpKeys();
  }
}

// ---- The task.
void T_MESSAGEBOX_vHandleMessage(void* pMessage) {
  const auto* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      // A TRUE result means that the item was there before, so a second task claiming the mailbox
      // ends in a reset.
      if (H_DATABASE_bUpdateEverythingU32(FCID("TMBX"), M_MESSAGEBOX, P_NORMAL, D_MAILBOX, nullptr,
                                          DB_NEVER_EXPIRES)) {
        s_vFatal(__LINE__, "Somebody else registered the MessageBox Task Maibox");
      }
      UI_SEAM(U_VIEW_bRegisterLayer)(T_MESSAGEBOX_vDrawMessageBoxLayer, MESSAGEBOX_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                  nullptr, nullptr);
      UI_SEAM(U_VIEW_bRegisterLayer)(T_MESSAGEBOX_vDrawLocalMessageBoxLayer, SWEEP_NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                  nullptr, nullptr, nullptr);
      break;
    case CMD_ID_KEY_CHANGE:
      s_vKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_SHUTDOWN:
      // Only the drawing stops here; the queued boxes stay in their lists.
      UI_SEAM(U_VIEW_bUnRegisterLayer)(MESSAGEBOX_LAYER);
      UI_SEAM(U_VIEW_bUnRegisterLayer)(SWEEP_NOTE_LAYER);
      break;
    default:
      break;
  }
  // Each message is released here, whichever case handled it, so the handlers must not free it or
  // keep a pointer to it.
  H_MEMORY_vDumpMail(pMessage);
}

void T_MESSAGEBOX_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_MESSAGEBOX_vMain", static_cast<long>(syscall(SYS_gettid)));
  // The zero entry ends the list.
  const SEMA waitList[] = {SEMA_MBOX_MESSAGEBOX, static_cast<SEMA>(0)};
  for (;;) {
    // One wake-up may stand for several messages, so the mailbox is emptied before waiting again.
    L_SEMA_WaitMultiple(waitList);
    while (void* pMessage = L_MBOX_Receive(M_MESSAGEBOX)) T_MESSAGEBOX_vHandleMessage(pMessage);
  }
}

// ---- State for tests.
U32 T_MESSAGEBOX_u32ConfCount(void) {
  Lock lock;
  return s_u32Count(s_pConf);
}
U32 T_MESSAGEBOX_u32InfoCount(void) {
  Lock lock;
  return s_u32Count(s_pInfo);
}
U32 T_MESSAGEBOX_u32LocalCount(void) {
  Lock lock;
  return s_u32Count(s_pLocalConf);
}
BOOLEAN T_MESSAGEBOX_bFrontConf(MESSAGEBOX_CONF_NODE* pCopy) {
  Lock lock;
  if (s_pConf == nullptr) return FALSE;
  // A copy of the node only: its pointers still lead to texts the queue owns, and they are good
  // only while the box is queued.
  if (pCopy != nullptr) *pCopy = *s_pConf;
  return TRUE;
}
BOOLEAN T_MESSAGEBOX_bFrontLocal(MESSAGEBOX_LOCAL_CONF_NODE* pCopy) {
  Lock lock;
  if (s_pLocalConf == nullptr) return FALSE;
  if (pCopy != nullptr) *pCopy = *s_pLocalConf;
  return TRUE;
}
BOOLEAN T_MESSAGEBOX_bKeysRegistered(void) {
  Lock lock;
  return s_bKeysRegistered;
}
BOOLEAN T_MESSAGEBOX_bShownQuestion(std::string* pStatement) {
  Lock lock;
  // Dialog keys are registered by drawing, so holding them, and not just the pane box's cursor
  // key, shows that a question has reached the screen. A box that is only queued gives FALSE.
  if (s_pConf == nullptr || !s_bKeysRegistered || s_bLocalKeysRegistered || s_pConf->pStatement == nullptr) return FALSE;
  pStatement->assign(s_pConf->pStatement);
  return TRUE;
}
BOOLEAN T_MESSAGEBOX_bLocalKeysRegistered(void) {
  Lock lock;
  return s_bLocalKeysRegistered;
}
const char* T_MESSAGEBOX_pcBaseMapText(void) { return s_cMessage; }

void T_MESSAGEBOX_vReset(void) {
  Lock lock;
  while (s_pConf != nullptr) s_vFreeConf(s_pUnlinkFrontConf());
  while (s_pInfo != nullptr) {
    MESSAGEBOX_INFO_NODE* p = s_pInfo;
    s_pInfo = p->pNext;
    s_vFreeInfo(p);
  }
  while (s_pLocalConf != nullptr) {
    MESSAGEBOX_LOCAL_CONF_NODE* p = s_pLocalConf;
    s_pLocalConf = p->pNext;
    s_vFreeLocal(p);
  }
  s_bKeysRegistered = FALSE;
  s_bLocalKeysRegistered = FALSE;
  s_bBasemapMessageSetup = FALSE;
  // Together with the cleared flag, this makes the next base-map question build its text afresh.
  s_u32BuiltForState = 0xFFFFFFFF;
  memset(s_cMessage, 0, sizeof(s_cMessage));
}
