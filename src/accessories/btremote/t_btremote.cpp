// The wireless remote task: its start and mailbox loop, the link to the dongle (operating mode,
// heartbeat watch, requests and their acknowledgement), the remote's keys and what they do in the
// active view, the visual confirmations and the item reactions.
#include "accessories/btremote/t_btremote.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "accessories/btremote/t_btremote_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/u_nav_vectro.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_mark.h"
#include "radar/t_radar.h"
#include "radar/u_radar.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "sonar/history/t_n_history.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu_open.h"
#include "unit/snapshot/t_view_review.h"

namespace {

// The longest wait for the block of a request to the remote's dongle.
constexpr U32 BTREMOTE_REQUEST_WAIT_MS = 500;

constexpr U32 PRIO_ITEM = P_NORMAL;             // 2
constexpr U32 BUTTON_MS = 1000;
constexpr U32 ACK_MS = 1000;
constexpr U32 HEARTBEAT_MS = 15000;
constexpr U32 CONF_MS = 2000;
// The silence is looked at every HEARTBEAT_MS, so the loss shows at the first check after the
// limit: with checks 15 s apart, a dead link is reported somewhere between 45 and about 60 seconds
// after its last message.
constexpr U32 LINK_LOST_SECONDS = 45;  // lost when more than this has passed
constexpr U32 MAX_RESENDS = 5;

// Key codes of the unit's own keypad, put in MSG_KEY_CHANGE so that the receiving tasks see the
// remote's keys as ordinary unit keys.
constexpr U32 KEY_VIEW = 0x2;
constexpr U32 KEY_EXIT = 0x8;
constexpr U32 KEY_CURSOR = 0x10;

// The task's whole state. Fields that the two draw functions read (the message box, the sync flag,
// the data-box page, the battery) are changed under RES_BT_REMOTE; key and request bookkeeping is
// changed without it.
BTREMOTE_STATE s_tState;
// Row numbers into the action tables, by view and key. Columns 0 to REMOTE_KEY_COUNT - 1 serve a
// short press, and the same key plus REMOTE_KEY_COUNT serves a hold. The view index must be
// checked against REMOTE_VIEW_INVALID before the table is read.
U32 s_au32ViewKeyDefs[REMOTE_VIEW_COUNT][2 * REMOTE_KEY_COUNT];

U32 s_u32NowSeconds(void) { return static_cast<U32>(ACCESSORIES_SEAM(L_CLOCK_qwGetTimeInMillis)() / 1000u); }
// Logs the text and asks for a unit reset. Callers still return right after it, so nothing below
// them runs on a failed start or a null timer.
void s_vFatal(const char* pcText) {
  ACCESSORIES_SEAM(ERROR_error)(__FILE__, __LINE__, pcText);
  ACCESSORIES_SEAM(U_RESET_vReset)(FALSE, FALSE);
}

// The items the task follows: changed, and also updated ("same value written again").
struct SUBSCRIPTION {
  const char* pcId;
  // Passed on as the last registration condition. With TRUE the same value can arrive again, which
  // is why many branches of s_vNewData compare with the stored value before they rebuild a menu.
  BOOLEAN bUpdated;
};
const SUBSCRIPTION s_aSubscriptions[] = {
    {"CVEW", FALSE}, {"CVAS", FALSE}, {"YST1", TRUE},  {"YST2", TRUE},  {"YST3", TRUE},  {"YCFE", TRUE},
    {"YCIE", TRUE},  {"YCJE", TRUE},  {"YMSS", TRUE},  {"YBMT", TRUE},  {"SIUF", TRUE},  {"IPNE", FALSE},
    {"IPCS", FALSE}, {"IPEN", FALSE}, {"CSD0", FALSE}, {"CSD1", FALSE}, {"CSL0", FALSE}, {"CSL1", FALSE},
    {"CRXM", FALSE}, {"CRXT", FALSE}, {"SRXT", FALSE}, {"SRMC", FALSE},
};
// These need no branch of their own in s_vNewData: all begin with "SK", and that prefix alone
// sends them to T_BTREMOTE_vSetSelected.
const char* const s_apcAssignmentItems[] = {"SK01", "SK12", "SK13", "SK14", "SK22", "SK23", "SK24", "SK32",
                                            "SK33", "SK34", "SK42", "SK43", "SK44", "SK52", "SK53", "SK54",
                                            "SK62", "SK63", "SK64", "SK72", "SK73", "SK74"};

FOURCHARID s_Id(const char* pc) {
  return T_BTREMOTE_Id(pc);
}

// Gives the default when the fetch fails. The item's validity flag is not asked for, unlike in
// s_bMailboxValid, so a fetched value counts whatever its flag says.
U32 s_u32Fetch(FOURCHARID fcid, U32 u32Default) {
  U32 v = u32Default;
  if (!H_DATABASE_bFetchU32(fcid, &v, nullptr, nullptr)) return u32Default;
  return v;
}

// A task's mailbox item exists and is valid.
BOOLEAN s_bMailboxValid(FOURCHARID fcid, MBOX* pMbox) {
  // Both conditions are needed: the item can be fetched and still be marked invalid. *pMbox is
  // written only on success, and a caller that just wants the yes or no passes null.
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(fcid, &v, &bValid, nullptr) || !bValid) return FALSE;
  if (pMbox != nullptr) *pMbox = static_cast<MBOX>(v);
  return TRUE;
}

// Builds one key message and posts it. The block goes with the message and must not be touched
// after the send; without a block the key is dropped silently.
void s_vSendKey(MBOX mbox, U32 u32Key, KEY_STATE eState, CURSOR_POSITION eCursor) {
  auto* pKey = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  if (pKey == nullptr) return;
  pKey->header.Cmd = CMD_ID_KEY_CHANGE;
  pKey->key = u32Key;
  pKey->state = eState;
  pKey->count = 1;
  pKey->cursor = eCursor;
  ACCESSORIES_SEAM(L_MBOX_Send)(mbox, pKey, NORMAL_PRIORITY, 0);
}

// Cursor steps go to the menu task, and only once its mailbox item is valid, so a key pressed
// before that task is up has no effect.
void s_vSendCursor(KEY_STATE eState, CURSOR_POSITION eDirection) {
  if (!s_bMailboxValid(FCID("TMNU"), nullptr)) return;
  s_vSendKey(M_MENU, KEY_CURSOR, eState, eDirection);
}

// This table and the one below are indexed by BT_TIMER, so their entries must stay in the order of
// that enum; a swapped entry would run another timer's handler in T_BTREMOTE_vHandleTimer.
const SEMA s_aTimerSema[BT_TIMER_COUNT] = {SEMA_TIMER_BT_BUTTON, SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB, SEMA_TIMER_BT_CONF};
const char* const s_apcTimerFatal[BT_TIMER_COUNT] = {
    "T_BTREMOTE_vStartTimer Button Timer - Out of timers", "T_BTREMOTE_vStartTimer ACK Timer - Out of timers",
    "T_BTREMOTE_vStartTimer Heartbeat Timer - Out of timers",
    "T_BTREMOTE_vStartTimer Confirmation Timer - Out of timers"};

// Plus and minus count as one control: s_vKeyPress uses this to keep a confirmation on screen
// while the person goes back and forth between them.
BOOLEAN s_bIsPlusMinus(REMOTE_KEY eKey) { return eKey == REMOTE_KEY_PLUS || eKey == REMOTE_KEY_MINUS; }

// The setting of a row opened as a single-centred menu: its own choice list, or the menu item
// the menu task already holds.
void s_vOpenSetting(REMOTE_KEY_ACTION* pAction, BOOLEAN bDisplay, BOOLEAN bLoop) {
  // Index 0 means the row has no choice list of its own and the setting is found by its title.
  if (pAction->u32AddMenuIndex != 0) {
    T_BTREMOTE_vAddUnhandledMenu(pAction, bDisplay, bLoop);
  } else {
    ACCESSORIES_SEAM(U_MENU_vActivateSingleCenteredMenu)(pAction->pString, s_tState.eCurrentView, bDisplay, bLoop,
                                           pAction->pLocationMenuString);
  }
}

// The confirmation box of a row whose title is recorded: the setting opened without display, the
// box allocated and its layer registered.
void s_vOpenBox(REMOTE_KEY_ACTION* pAction, BOOLEAN bLoop) {
  // Callers may come here for any row: without a recorded title, or with a box already up, nothing
  // happens. That makes repeated presses keep the one box instead of allocating another.
  if (s_tState.pMessageBoxString == nullptr || s_tState.pMessageBox != nullptr) return;
  s_vOpenSetting(pAction, FALSE, bLoop);
  auto* pBox = static_cast<CONF_MSG_BOX*>(H_MEMORY_pvCalloc(1, sizeof(CONF_MSG_BOX)));
  if (pBox == nullptr) return;  // not shown
  pBox->pTitle = s_tState.pMessageBoxString;
  pBox->pTitleIcon = &confirm_icon;
  // The draw reads the box and its row together, so both are set under one lock. The layer is
  // registered after the unlock, when the box is complete.
  L_MUTEX_LockWait(RES_BT_REMOTE);
  s_tState.pMessageBox = pBox;
  s_tState.pBoxAction = pAction;
  L_MUTEX_Unlock(RES_BT_REMOTE);
  ACCESSORIES_SEAM(U_VIEW_bRegisterLayer)(T_BTREMOTE_vRenderMessageBox, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                            nullptr, nullptr);
}

// The checked row of a view's table cell, or null.
REMOTE_KEY_ACTION* s_pRow(REMOTE_TABLE eTable, U32 u32Row) {
  // RT_COUNT is the table lookup's answer for a view that has no table for this key, so it must
  // not reach T_BTREMOTE_pAction.
  if (eTable == RT_COUNT) return nullptr;
  return T_BTREMOTE_pAction(eTable, u32Row);
}

// Runs once for the press and once for the release of plus or minus. Both keys share the row in
// the REMOTE_KEY_PLUS column, and the key itself only chooses the direction. The view is looked up
// anew each time.
void s_vKeyPlusMinus(REMOTE_KEY eKey, REMOTE_KEY_STATE eState) {
  const REMOTE_KEY_VIEW eView = T_BTREMOTE_eActiveView();
  if (eView == REMOTE_VIEW_INVALID) return;
  REMOTE_KEY_ACTION* pAction = s_pRow(T_BTREMOTE_ePlusMinusTable(eView), s_au32ViewKeyDefs[eView][REMOTE_KEY_PLUS]);
  if (pAction == nullptr) return;
  // A recorded menu title means its menu is already open, so later presses skip the opening and
  // just move the cursor.
  if (pAction->eConf != VISUAL_CONF_NONE && s_tState.pMenuString == nullptr) {
    if (pAction->eConf == VISUAL_CONF_MENU) {
      s_tState.pMenuString = pAction->pString;
      if (s_tState.pMenuString != nullptr && !s_tState.bMenuActive) {
        s_vOpenSetting(pAction, TRUE, FALSE);
        s_tState.bMenuActive = TRUE;
      }
    } else if (pAction->eConf == VISUAL_CONF_MESSAGEBOX) {
      s_tState.pMessageBoxString = pAction->pString;
    }
    // Reached for menu rows too; there it returns at once as long as no box title is recorded.
    s_vOpenBox(pAction, FALSE);
  }
  // Plus steps east and minus west, except for CRRG, where they change places: plus gives bEast
  // TRUE, the next line turns it to FALSE, and CURSOR_WEST is sent.
  BOOLEAN bEast = eKey == REMOTE_KEY_PLUS ? TRUE : FALSE;
  if (pAction->fcid == FCID("CRRG")) bEast = bEast ? FALSE : TRUE;  // the range list runs the other way
  const CURSOR_POSITION eDirection = bEast ? CURSOR_EAST : CURSOR_WEST;
  if (eState == REMOTE_KEY_PRESS) {
    // A row with bAction runs its own function instead of pressing the cursor. A null function
    // makes the press do nothing more.
    if (pAction->bAction) {
      if (pAction->pfn != nullptr) pAction->pfn();
      return;
    }
    s_vSendCursor(KEY_DOWN, eDirection);
    return;
  }
  s_vSendCursor(KEY_UP, eDirection);
  // The confirmation timer starts again at each release, so a series of quick presses keeps the
  // menu or box up until two seconds after the last one.
  T_BTREMOTE_vStartTimer(BT_TIMER_CONF);
}

// A Menu-table or mark-table row: confirmation, then its function or one step east.
void s_vRunMenuRow(REMOTE_KEY_ACTION* pAction, BOOLEAN bLoop) {
  // The title is recorded before anything is opened, because the opening below depends on it. A
  // menu title with no active menu opens the menu; every other case goes to s_vOpenBox, which
  // checks for itself whether there is a box to show.
  if (pAction->eConf == VISUAL_CONF_MENU) s_tState.pMenuString = pAction->pString;
  if (pAction->eConf == VISUAL_CONF_MESSAGEBOX) s_tState.pMessageBoxString = pAction->pString;
  if (s_tState.pMenuString != nullptr && !s_tState.bMenuActive) {
    s_vOpenSetting(pAction, TRUE, bLoop);
    s_tState.bMenuActive = TRUE;
  } else {
    s_vOpenBox(pAction, bLoop);
  }
  if (pAction->bAction) {
    if (pAction->pfn != nullptr) pAction->pfn();
  } else {
    // Down and up go out as a pair, so one press of the key is exactly one step and no held cursor
    // key is left behind in the menu task.
    s_vSendCursor(KEY_DOWN, CURSOR_EAST);
    s_vSendCursor(KEY_UP, CURSOR_EAST);
  }
}

void s_vKeyMenu(REMOTE_KEY_VIEW eView, U32 u32Row) {
  if (eView == REMOTE_VIEW_INVALID) return;
  REMOTE_KEY_ACTION* pAction = s_pRow(T_BTREMOTE_eMenuTable(eView), u32Row);
  if (pAction == nullptr) return;
  s_vRunMenuRow(pAction, TRUE);
  // Started after the row has run. This restarts a timer that is already running, so pressing the
  // key again prolongs the display.
  T_BTREMOTE_vStartTimer(BT_TIMER_CONF);
}

// Compares just the first text of the table, exactly and with case. A null table or a null first
// entry gives FALSE.
BOOLEAN s_bTitleIs(DB_TEXT_TABLE pTitle, const char* pcText) {
  return pTitle != nullptr && pTitle[0] != nullptr && strcmp(pTitle[0], pcText) == 0 ? TRUE : FALSE;
}

void s_vKeyMark(U32 u32Row) {
  REMOTE_KEY_ACTION* pAction = s_pRow(RT_MARK_HOLD, u32Row);
  if (pAction == nullptr) return;
  // The deploy title depends on the mount, so it is set before s_vRunMenuRow records and shows the
  // row's title.
  if (pAction->fcid == FCID("YMSS")) T_BTREMOTE_vSetMarkDeployTitle(s_tState.bBowMount);
  s_vRunMenuRow(pAction, pAction->fcid == FCID("SSEN") ? TRUE : FALSE);
  // Only a message box gets the timeout here; for a row shown as a menu this function starts no
  // timer.
  if (pAction->eConf == VISUAL_CONF_MESSAGEBOX) T_BTREMOTE_vStartTimer(BT_TIMER_CONF);
}

// What a key does when held for longer than BUTTON_MS. Reached from the button timer, or from
// s_vKeyRelease when the release is handled before the timer's expiry.
void s_vHoldAction(REMOTE_KEY eKey) {
  switch (eKey) {
    case REMOTE_KEY_MENU: {
      const REMOTE_KEY_VIEW eView = T_BTREMOTE_eActiveView();
      if (eView != REMOTE_VIEW_INVALID) s_vKeyMenu(eView, s_au32ViewKeyDefs[eView][REMOTE_KEY_COUNT + REMOTE_KEY_MENU]);
      break;
    }
    case REMOTE_KEY_MARK:
      // The hold row of the mark key is taken from view 0, whatever view is active, so this key
      // needs no valid view.
      s_vKeyMark(s_au32ViewKeyDefs[0][REMOTE_KEY_COUNT + REMOTE_KEY_MARK]);
      break;
    case REMOTE_KEY_DATA_BOX:
      // Holding the key turns the page between 1 and 2, and only while the bar is shown; otherwise
      // the hold does nothing.
      if (s_tState.bDataBarDisplayOn) {
        L_MUTEX_SCOPE lock(RES_BT_REMOTE);  // the data-box page's draw lock
        s_tState.u32DataBarPage = s_tState.u32DataBarPage == 1 ? 2 : 1;
        ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
      }
      break;
    default:
      break;
  }
}

// What the same three keys do when let go within BUTTON_MS. The menu key uses the short-press
// column of the table, so its row can differ from the hold row.
void s_vShortAction(REMOTE_KEY eKey) {
  switch (eKey) {
    case REMOTE_KEY_MARK:
      ACCESSORIES_SEAM(T_NAV_vHandleMark)();
      break;
    case REMOTE_KEY_MENU: {
      const REMOTE_KEY_VIEW eView = T_BTREMOTE_eActiveView();
      if (eView != REMOTE_VIEW_INVALID) s_vKeyMenu(eView, s_au32ViewKeyDefs[eView][REMOTE_KEY_MENU]);
      break;
    }
    case REMOTE_KEY_DATA_BOX:
      T_BTREMOTE_vShowDataBar(s_tState.bDataBarDisplayOn ? FALSE : TRUE);
      break;
    default:
      break;
  }
}

void s_vKeyRelease(U32 u32Timestamp);

void s_vKeyPress(REMOTE_KEY eKey, U32 u32Timestamp) {
  // The dongle reports every press with its release: a second press of the key still held means
  // its release was lost on the line. The held key ends first, so this press is not lost too.
  if (eKey == s_tState.eKey) s_vKeyRelease(u32Timestamp);
  // Both view keys down together cancel each other: no key counts as held, and bDoubleKeyPress
  // blocks further presses until a release arrives. The first of the two has already sent its key
  // at its own press.
  if ((eKey == REMOTE_KEY_VIEW2 && s_tState.eKey == REMOTE_KEY_VIEW1) ||
      (eKey == REMOTE_KEY_VIEW1 && s_tState.eKey == REMOTE_KEY_VIEW2)) {
    T_BTREMOTE_vCancelTimer(BT_TIMER_BUTTON);
    s_tState.eKey = REMOTE_KEY_NONE;
    s_tState.bDoubleKeyPress = TRUE;
    return;
  }
  // One key at a time. REMOTE_KEY_WAITING_FOR_RELEASE also differs from NONE, so after a hold has
  // acted, other presses are ignored until the release.
  if (s_tState.bDoubleKeyPress || s_tState.eKey != REMOTE_KEY_NONE) return;
  s_tState.eKey = eKey;
  // Decides whether the confirmation on screen belongs to another key. PLUS then MINUS keeps it,
  // MENU then MENU keeps it, MENU then MARK clears it, and with no last key it is always cleared.
  BOOLEAN bClear = FALSE;
  if (s_tState.eLastKey == REMOTE_KEY_NONE) {
    bClear = TRUE;
  } else if (s_bIsPlusMinus(eKey)) {
    bClear = s_bIsPlusMinus(s_tState.eLastKey) ? FALSE : TRUE;
  } else {
    bClear = eKey != s_tState.eLastKey ? TRUE : FALSE;
  }
  if (bClear) T_BTREMOTE_vClearVisualConfirmation();
  // Must follow the clearing, which may set eLastKey back to REMOTE_KEY_NONE.
  s_tState.eLastKey = eKey;
  // The time stamped in the button message, not the time of handling, so a delay in the mailbox
  // does not turn a short press into a hold.
  s_tState.u32KeyPressTimestamp = u32Timestamp;
  switch (eKey) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
      T_BTREMOTE_vShowDataBar(FALSE);
      // These keys do not act yet: the action is chosen by whichever comes first, the release or
      // the timer.
      T_BTREMOTE_vStartTimer(BT_TIMER_BUTTON);
      break;
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS:
      T_BTREMOTE_vShowDataBar(FALSE);
      s_vKeyPlusMinus(eKey, REMOTE_KEY_PRESS);
      break;
    case REMOTE_KEY_DATA_BOX:
      T_BTREMOTE_vKeyClick(TRUE);
      T_BTREMOTE_vStartTimer(BT_TIMER_BUTTON);
      break;
    case REMOTE_KEY_VIEW1:
    case REMOTE_KEY_VIEW2: {
      T_BTREMOTE_vShowDataBar(FALSE);
      T_BTREMOTE_vKeyClick(TRUE);
      MBOX mbox = M_VIEWKEY;
      // Without a valid view-key task nothing is sent, but the key still counts as held until its
      // release.
      if (!s_bMailboxValid(FCID("TVUE"), nullptr)) break;
      const U32 u32Key = eKey == REMOTE_KEY_VIEW1 ? KEY_EXIT : KEY_VIEW;
      // Down and up are sent together at the press, and the later release of a view key sends
      // nothing.
      s_vSendKey(mbox, u32Key, KEY_DOWN, CURSOR_POSITION{});
      s_vSendKey(mbox, u32Key, KEY_UP, CURSOR_POSITION{});
      break;
    }
    default:
      break;
  }
}

// Ends whichever key is recorded as held; the key named in the release message is not consulted.
// After a double press or a hold that has acted, no real key is recorded and only the flags are
// put back.
void s_vKeyRelease(U32 u32Timestamp) {
  s_tState.bDoubleKeyPress = FALSE;
  const REMOTE_KEY eHeld = s_tState.eKey;
  switch (eHeld) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
    case REMOTE_KEY_DATA_BOX: {
      // Stopped before the action runs, so the hold cannot fire after the release has been served.
      T_BTREMOTE_vCancelTimer(BT_TIMER_BUTTON);
      // Exactly 1000 ms is still a short press; 1001 ms is a hold. The hold case arises here when
      // the release is handled ahead of the timer's expiry.
      const BOOLEAN bHold = H_TICK_u32ElapsedTime(s_tState.u32KeyPressTimestamp, u32Timestamp) > BUTTON_MS ? TRUE : FALSE;
      // Short press and hold of one key can open different rows, so a change between the two
      // clears the old confirmation even though the key is the same.
      if (bHold != s_tState.bLastKeyPressAndHold) T_BTREMOTE_vClearVisualConfirmation();
      s_tState.bLastKeyPressAndHold = bHold;
      if (bHold) {
        s_vHoldAction(eHeld);
      } else {
        s_vShortAction(eHeld);
      }
      break;
    }
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS:
      s_vKeyPlusMinus(eHeld, REMOTE_KEY_RELEASE);
      break;
    default:
      break;
  }
  // Cleared last, after the action, which opens the way for the next press in s_vKeyPress.
  s_tState.eKey = REMOTE_KEY_NONE;
}

void s_vKeyEvent(const MSG_BLUETOOTH_REMOTE_BUTTON* pButton) {
  // Any button message proves that the remote is there, so it is marked connected even when the
  // key number below is refused.
  if (!s_tState.bRemoteConnected) {
    s_tState.bRemoteConnected = TRUE;
    T_BTREMOTE_vWriteItem(FCID("IBTR"), 1, PRIO_ITEM);
  }
  // Compared as a signed number before the cast to REMOTE_KEY, so a value outside the range from
  // MARK to VIEW2 never becomes a held key.
  const S32 s32Key = pButton->eRemoteKey;
  if (s32Key < REMOTE_KEY_MARK || s32Key > REMOTE_KEY_VIEW2) return;
  if (pButton->eRemoteKeyState == REMOTE_KEY_PRESS) {
    s_vKeyPress(static_cast<REMOTE_KEY>(s32Key), pButton->u32Timestamp);
  } else if (pButton->eRemoteKeyState == REMOTE_KEY_RELEASE) {
    s_vKeyRelease(pButton->u32Timestamp);
  }
}

void s_vButtonTimer(void) {
  // Releases the one-shot timer, so that the next press can allocate and start it;
  // T_BTREMOTE_vStartTimer refuses while the old one exists.
  T_BTREMOTE_vCancelTimer(BT_TIMER_BUTTON);
  const REMOTE_KEY eHeld = s_tState.eKey;
  // The expiry may be handled after the key was let go; then there is nothing to act on.
  if (eHeld != REMOTE_KEY_MARK && eHeld != REMOTE_KEY_MENU && eHeld != REMOTE_KEY_DATA_BOX) return;
  if (!s_tState.bLastKeyPressAndHold) T_BTREMOTE_vClearVisualConfirmation();
  s_tState.bLastKeyPressAndHold = TRUE;
  s_vHoldAction(eHeld);
  // The release still to come finds no real key held and does nothing more, so the hold action
  // runs once.
  s_tState.eKey = REMOTE_KEY_WAITING_FOR_RELEASE;
}

// The dongle's first sign: heartbeat watch, menus and the status request.
void s_vDongleStart(void) {
  // The heartbeat timer doubles as the mark that the dongle was already welcomed: while it exists,
  // the menus are not set up again and no second status request goes out.
  if (s_tState.apTimer[BT_TIMER_HEARTBEAT] != nullptr) return;
  T_BTREMOTE_vStartTimer(BT_TIMER_HEARTBEAT);
  T_BTREMOTE_vSetupAccessoryMenu(TRUE);
  T_BTREMOTE_vSendRequest(BLUETOOTH_TYPE_STATUS, REMOTE_STATUS_TYPE_OP_MODE);
}

// Carries out a change of operating mode. In normal mode a pending sync is completed and the
// unit's keys are given back; in the modes from FACTORY to IDLE the remote counts as disconnected.
// In both cases the dongle itself is marked present.
void s_vHandleBtOpMode(void) {
  // With a Unicode language the remote is not used: it is marked disconnected, and neither the
  // menus nor the heartbeat watch is started from here.
  if (ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)()) {
    s_tState.bRemoteConnected = FALSE;
    T_BTREMOTE_vWriteItem(FCID("IBTR"), 0, PRIO_ITEM);
    return;
  }
  const S32 eMode = s_tState.eBtOpMode;
  if (eMode == BT_OP_MODE_NORMAL) {
    if (s_tState.bSyncMessage) {
      s_tState.bRemoteConnected = TRUE;
      T_BTREMOTE_vWriteItem(FCID("IBTR"), 1, PRIO_ITEM);
      // The waiting message's layer is taken down first, then the flags change, then the same
      // layer is registered anew, now to draw the completed sync.
      ACCESSORIES_SEAM(U_VIEW_bUnRegisterLayer)(INFO_BT_CONF_LAYER);
      s_tState.bSyncMessage = FALSE;
      L_MUTEX_LockWait(RES_BT_REMOTE);  // the box's draw reads it
      s_tState.bSyncComplete = TRUE;
      L_MUTEX_Unlock(RES_BT_REMOTE);
      ACCESSORIES_SEAM(U_VIEW_bRegisterLayer)(T_BTREMOTE_vRenderMessageBox, INFO_BT_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
      T_BTREMOTE_vKeyClick(TRUE);
      ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
      // Takes the completed-sync box down after two seconds through
      // T_BTREMOTE_vClearVisualConfirmation, which treats bSyncComplete as a case of its own.
      T_BTREMOTE_vStartTimer(BT_TIMER_CONF);
    }
    T_BTREMOTE_vGiveBackUnitKeys();
  } else if (eMode >= BT_OP_MODE_FACTORY && eMode <= BT_OP_MODE_IDLE) {
    s_tState.bRemoteConnected = FALSE;
    T_BTREMOTE_vWriteItem(FCID("IBTR"), 0, PRIO_ITEM);
  }
  // IBTD stands for the dongle and IBTR for the remote: in idle mode, for example, IBTD is 1 while
  // IBTR is 0.
  T_BTREMOTE_vWriteItem(FCID("IBTD"), 1, PRIO_ITEM);
  s_vDongleStart();
  s_tState.bDoubleKeyPress = FALSE;
}

// Takes the digits 0 to 9 and capital A to F: 'A' is 65, and 65 - 55 = 10. Other characters are
// not refused, so the caller must pass valid digits.
int s_nHexDigit(U8 c) { return c <= '9' ? c - '0' : c - 55; }

void s_vRelayMessage(const void* pMessage) {
  if (s_tState.bIceMode) return;
  // Every message of the dongle, whatever its type, counts as a sign of life for
  // s_vHeartbeatTimer.
  s_tState.u32LastBluetoothRemoteHB = s_u32NowSeconds();
  if (s_tState.u32LastBluetoothRemoteHB == 0) s_tState.u32LastBluetoothRemoteHB = 1;  // 0 means none
  // The first message after the start moves the mode from not present to idle and runs the mode
  // handler before the message itself is served. The real mode then comes with a status message.
  if (s_tState.eBtOpMode == BT_OP_MODE_NOT_PRESENT) {
    s_tState.eBtOpMode = BT_OP_MODE_IDLE;
    s_vHandleBtOpMode();
  }
  const auto* pGeneric = static_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(pMessage);
  switch (static_cast<S32>(pGeneric->eMsgtype)) {
    case BLUETOOTH_TYPE_BUTTON:
      s_vKeyEvent(static_cast<const MSG_BLUETOOTH_REMOTE_BUTTON*>(pMessage));
      break;
    case BLUETOOTH_TYPE_STATUS: {
      const auto* pStatus = static_cast<const MSG_BLUETOOTH_REMOTE_STATUS*>(pMessage);
      if (pStatus->eStatusType != REMOTE_STATUS_TYPE_OP_MODE) break;
      // The mode arrives as two hexadecimal characters: '0' and '4' give 0 * 16 + 4 = 4.
      const U8 u8Mode = static_cast<U8>(s_nHexDigit(pStatus->au8Status[0]) * 16 + s_nHexDigit(pStatus->au8Status[1]));
      // Modes 0..6 keep their values; any other byte is a mode the task does not name.
      const S32 eMode = static_cast<S32>(u8Mode);
      // A repeated mode is ignored, so the items and the sync box are not handled again for each
      // status message.
      if (eMode != s_tState.eBtOpMode) {
        s_tState.eBtOpMode = static_cast<BT_OP_MODE>(eMode);
        s_vHandleBtOpMode();
      }
      break;
    }
    case BLUETOOTH_TYPE_ACK:
      // An acknowledgement carries the checksum of the request it answers. It closes the request
      // only if it equals the checksum that the dongle reported in its last CHECKSUM message.
      if (pGeneric->u8Value == s_tState.u8LastMessageChecksum) {
        s_tState.eLastMsgType = BLUETOOTH_TYPE_NONE;
        s_tState.u8LastValue = 0;
        s_tState.u8LastMessageChecksum = 0;
        s_tState.u32Resends = 0;
      }
      T_BTREMOTE_vCancelTimer(BT_TIMER_ACK);
      break;
    case BLUETOOTH_TYPE_HEARTBEAT: {
      L_MUTEX_SCOPE lock(RES_BT_REMOTE);  // the data-box page draws the battery
      s_tState.u32BatteryStatus = pGeneric->u8Value;
      break;
    }
    case BLUETOOTH_TYPE_HELLO:
      if (s_tState.apTimer[BT_TIMER_HEARTBEAT] == nullptr) s_vDongleStart();
      break;
    case BLUETOOTH_TYPE_CHECKSUM:
      // The dongle answers a sent request with its checksum, and the wait for the acknowledgement
      // starts here, not at the sending. This is also how each resend arms the timer again.
      s_tState.u8LastMessageChecksum = pGeneric->u8Value;
      T_BTREMOTE_vStartTimer(BT_TIMER_ACK);
      break;
    default:
      break;
  }
}

void s_vAckTimer(void) {
  // Every resend arms the acknowledge timer again: the request goes out once a second until the
  // dongle acknowledges it, at most MAX_RESENDS times.
  T_BTREMOTE_vCancelTimer(BT_TIMER_ACK);
  // Forgotten with the expiry, so a late acknowledgement carrying the old non-zero checksum no
  // longer closes the request; the resend brings its own checksum.
  s_tState.u8LastMessageChecksum = 0;
  if (s_tState.eLastMsgType == BLUETOOTH_TYPE_NONE) return;
  // With five resends the request goes out at most six times, counting the first sending. Then it
  // is logged and dropped, and the state is ready for a new one.
  if (s_tState.u32Resends >= MAX_RESENDS) {
    T_BTREMOTE_vLog("wireless remote: request %d,%u not acknowledged", static_cast<int>(s_tState.eLastMsgType),
                    static_cast<unsigned>(s_tState.u8LastValue));
    s_tState.eLastMsgType = BLUETOOTH_TYPE_NONE;
    s_tState.u8LastValue = 0;
    s_tState.u32Resends = 0;
    return;
  }
  s_tState.u32Resends++;
  auto* pRequest = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  if (pRequest == nullptr) return;
  pRequest->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
  pRequest->eMsgtype = static_cast<REMOTE_MSG_TYPE>(s_tState.eLastMsgType);
  pRequest->u8Value = s_tState.u8LastValue;
  ACCESSORIES_SEAM(L_MBOX_Send)(M_NMEA, pRequest, NORMAL_PRIORITY, 0);
}

void s_vHeartbeatTimer(void) {
  // Zero means that nothing was heard yet or that the loss is already reported, so the two items
  // are not written again at each check.
  if (s_tState.u32LastBluetoothRemoteHB == 0) return;
  const U32 u32Now = s_u32NowSeconds();
  // Whole seconds: last heard at 100, a check at 145 gives 45 and the link stands; at 146 it is
  // lost.
  if (u32Now - s_tState.u32LastBluetoothRemoteHB <= LINK_LOST_SECONDS) return;
  s_tState.bRemoteConnected = FALSE;
  T_BTREMOTE_vWriteItem(FCID("IBTR"), 0, PRIO_ITEM);
  T_BTREMOTE_vWriteItem(FCID("IBTD"), 0, PRIO_ITEM);
  s_tState.u32LastBluetoothRemoteHB = 0;
}

// Rebuilds one view menu around a stored value (only the value while the menus are not there).
void s_vRebuild(void (*pfnSetup)(BOOLEAN), void (*pfnStore)(void)) {
  // The old menu is taken down while the old value is still stored, and the new one is built after
  // the store. Storing first would let the removal see other settings than the menu was built
  // with.
  if (s_tState.bDongleConnectedMenuSetup) pfnSetup(FALSE);
  pfnStore();
  if (s_tState.bDongleConnectedMenuSetup) pfnSetup(TRUE);
}

// The new value for the store functions given to s_vRebuild. They are plain function pointers, so
// their lambdas cannot capture it; s_vNewData sets it before any of them runs.
U32 s_u32NoticeValue;

void s_vReadRadarFamily(U32 u32Code) {
  // Each radar family has its own timed-transmit item, so that flag is read again with the family.
  // A code of neither family leaves all three flags as they were.
  if (ACCESSORIES_SEAM(U_RADAR_SERVER_bIsPulsaRadar)(u32Code)) {
    s_tState.bPulseRadar = TRUE;
    s_tState.bChirpRadar = FALSE;
    s_tState.bTimedTransmit = s_u32Fetch(FCID("CRXT"), 0) != 0 ? TRUE : FALSE;
  } else if (ACCESSORIES_SEAM(U_RADAR_SERVER_CHIRP_bIsQuantumRadar)(u32Code)) {
    s_tState.bChirpRadar = TRUE;
    s_tState.bPulseRadar = FALSE;
    s_tState.bTimedTransmit = s_u32Fetch(FCID("SRXT"), 0) != 0 ? TRUE : FALSE;
  }
}

void s_vNewData(const MESSAGE_NEW_DATA* pNotice) {
  const FOURCHARID fcid = pNotice->FourCharId;
  const U32 v = pNotice->dbValue.u32Val;
  // Set before the branches, since the store lambdas below read it instead of the local value.
  s_u32NoticeValue = v;
  BTREMOTE_STATE& t = s_tState;
  if (fcid == FCID("CVEW")) {
    // The bar and the confirmation belong to the view being left, so they go before the new view
    // is recorded.
    T_BTREMOTE_vShowDataBar(FALSE);
    T_BTREMOTE_vClearVisualConfirmation();
    t.eCurrentView = static_cast<LAYER_ID>(pNotice->dbValue.s32Val);
    T_BTREMOTE_vSetSISideItem();
  } else if (fcid == FCID("CVAS")) {
    t.eActiveSplit = static_cast<SPLIT_WINDOW_TYPE>(pNotice->dbValue.s32Val);
    T_BTREMOTE_vSetSISideItem();
  } else if (fcid == FCID("YST1")) {
    if (v != t.au32Transducer[0]) s_vRebuild(T_BTREMOTE_vSetupSonar2DMenu, [] { s_tState.au32Transducer[0] = s_u32NoticeValue; });
  } else if (fcid == FCID("YST2")) {
    if (v != t.au32Transducer[1]) s_vRebuild(T_BTREMOTE_vSetupSonarDIMenu, [] { s_tState.au32Transducer[1] = s_u32NoticeValue; });
  } else if (fcid == FCID("YST3")) {
    // This menu exists only for a non-zero transducer, so s_vRebuild does not fit: it is removed
    // if the old value was non-zero and built if the new one is.
    if (t.bDongleConnectedMenuSetup && t.au32Transducer[2] != 0) T_BTREMOTE_vSetupSonarSIMenu(FALSE);
    t.au32Transducer[2] = v;
    if (t.bDongleConnectedMenuSetup && v != 0) T_BTREMOTE_vSetupSonarSIMenu(TRUE);
  } else if (fcid == FCID("YCFE")) {
    // Compared as on or off, so a change from one non-zero value to another does not rebuild the
    // menu.
    if ((v != 0) != (t.abChirp[0] != 0)) s_vRebuild(T_BTREMOTE_vSetupSonar2DMenu, [] { s_tState.abChirp[0] = s_u32NoticeValue != 0; });
  } else if (fcid == FCID("YCIE")) {
    if ((v != 0) != (t.abChirp[1] != 0)) s_vRebuild(T_BTREMOTE_vSetupSonarDIMenu, [] { s_tState.abChirp[1] = s_u32NoticeValue != 0; });
  } else if (fcid == FCID("YCJE")) {
    if (t.au32Transducer[2] != 0) {
      s_vRebuild(T_BTREMOTE_vSetupSonarSIMenu, [] { s_tState.abChirp[2] = s_u32NoticeValue != 0; });
    } else {
      t.abChirp[2] = v != 0;
    }
    // In composite mode the DI menu follows the SI chirp flag, so it is rebuilt as well. This must
    // come after abChirp[2] has its new value.
    if (ACCESSORIES_SEAM(T_N_HISTORY_bGetCompositeDIMode)()) {
      s_vRebuild(T_BTREMOTE_vSetupSonarDIMenu, [] { s_tState.abChirp[1] = s_tState.abChirp[2]; });
    }
  } else if (fcid == FCID("YMSS")) {
    // The menu depends on whether the value is zero: 0 to 2 rebuilds it, 2 to 3 merely stores the
    // new value below.
    if (t.u32MSS == 0 || v == 0) {
      s_vRebuild(T_BTREMOTE_vSetupOptionsMenu, [] { s_tState.u32MSS = s_u32NoticeValue; });
    }
    t.u32MSS = v;
  } else if (fcid == FCID("YBMT")) {
    // 255 is the value that T_BTREMOTE_vStart uses for an unknown mount; it leaves the recorded
    // mount alone.
    if (v != 255) s_vRebuild(T_BTREMOTE_vSetupSonar360Menu, [] { s_tState.bBowMount = s_u32NoticeValue == 1; });
  } else if (fcid == FCID("IPNE")) {
    if ((v != 0) != (t.bMotorConnected != 0)) s_vRebuild(T_BTREMOTE_vSetupOptionsMenu, [] { s_tState.bMotorConnected = s_u32NoticeValue != 0; });
  } else if (fcid == FCID("SIUF")) {
    // A latch: the first non-zero value sets it, and a later zero does not clear it, so the
    // options menu is rebuilt once for this item.
    if (v != 0 && !t.bMotorEverConnected) s_vRebuild(T_BTREMOTE_vSetupOptionsMenu, [] { s_tState.bMotorEverConnected = TRUE; });
  } else if (fcid == FCID("IPCS")) {
    if (v != t.u32ChartSource) s_vRebuild(T_BTREMOTE_vSetupChartSkerrymoorMenu, [] { s_tState.u32ChartSource = s_u32NoticeValue; });
  } else if (fcid == FCID("CSD0") || fcid == FCID("CSD1") || fcid == FCID("CSL0") || fcid == FCID("CSL1")) {
    // Nothing is stored from these four items; the menu is simply taken down and built again.
    s_vRebuild(T_BTREMOTE_vSetupChartSkerrymoorMenu, [] {});
  } else if (fcid == FCID("IPEN")) {
    s_vRebuild(T_BTREMOTE_vSetupChartVendorMenu, [] { s_tState.bRederudi = s_u32NoticeValue != 0; });
  } else if (fcid == FCID("CRXM")) {
    t.bTransmitting = v != 0;
  } else if (fcid == FCID("CRXT") || fcid == FCID("SRXT")) {
    t.bTimedTransmit = v != 0;
  } else if (fcid == FCID("SRMC")) {
    s_vRebuild(T_BTREMOTE_vSetupRadarMenu, [] { s_vReadRadarFamily(s_u32NoticeValue); });
  } else if ((fcid & 0xFFFF) == (static_cast<U32>('S') | (static_cast<U32>('K') << 8))) {
    // The branch tests the two low bytes, where the first two letters of the identifier lie:
    // "SK12" and "SK74" both match 'S' and 'K'.
    T_BTREMOTE_vSetSelected(fcid, v);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

BTREMOTE_STATE& T_BTREMOTE_State(void) { return s_tState; }

// Formats into a fixed buffer, so a text is cut at 159 characters. It is handed on through "%s",
// so that a percent sign in the finished text is not read as a format again.
void T_BTREMOTE_vLog(const char* pcFormat, ...) {
  char acText[160];
  va_list args;
  va_start(args, pcFormat);
  vsnprintf(acText, sizeof(acText), pcFormat, args);
  va_end(args);
  ACCESSORIES_SEAM(log_me)("%s", acText);
}

void T_BTREMOTE_vWriteItem(FOURCHARID fcid, U32 u32Value, U32 u32Priority) {
  H_DATABASE_bUpdateEverythingU32(fcid, u32Value, u32Priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void T_BTREMOTE_vKeyClick(BOOLEAN bGood) { ACCESSORIES_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The mask 0xFFEE is 0xFFFE without bit 0x10, the cursor key, which is registered on its own with
// other settings. T_BTREMOTE_vGiveBackUnitKeys returns both groups with the single mask 0xFFFE.
void T_BTREMOTE_vTakeUnitKeys(void) {
  ACCESSORIES_SEAM(U_KEYBOARD_bRegisterKeys)(M_BT_REMOTE, 0xFFEE, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  ACCESSORIES_SEAM(U_KEYBOARD_bRegisterKeys)(M_BT_REMOTE, KEY_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  s_tState.bKeysTaken = TRUE;
}

void T_BTREMOTE_vGiveBackUnitKeys(void) {
  ACCESSORIES_SEAM(U_KEYBOARD_bUnregisterKeys)(M_BT_REMOTE, 0xFFFE);
  s_tState.bKeysTaken = FALSE;
}

// Allocates the timer on first use and starts it. Button, acknowledge and heartbeat timers keep
// their running time when started again; the confirmation timer begins anew. Only the heartbeat
// recurs, the others fire once.
void T_BTREMOTE_vStartTimer(BT_TIMER eTimer) {
  TIMER_INFO*& pTimer = s_tState.apTimer[eTimer];
  U32 u32Start = 0, u32Recur = 0;
  switch (eTimer) {
    case BT_TIMER_BUTTON:
      if (pTimer != nullptr) return;  // not restarted while allocated
      u32Start = BUTTON_MS;
      break;
    case BT_TIMER_ACK:
      if (pTimer != nullptr) return;
      u32Start = ACK_MS;
      break;
    case BT_TIMER_HEARTBEAT:
      if (pTimer != nullptr) return;
      u32Start = HEARTBEAT_MS;
      u32Recur = HEARTBEAT_MS;
      break;
    case BT_TIMER_CONF:
      u32Start = CONF_MS;  // a running timer starts again
      break;
  }
  if (pTimer == nullptr) pTimer = ACCESSORIES_SEAM(L_TIMER_Allocate)();
  // No timer to be had counts as fatal: the error is logged and the unit reset is asked for.
  if (pTimer == nullptr) {
    s_vFatal(s_apcTimerFatal[eTimer]);
    return;
  }
  ACCESSORIES_SEAM(L_TIMER_Start)(pTimer, u32Start, u32Recur, s_aTimerSema[eTimer]);
}

// Can be called for a timer that is not allocated. The pointer is cleared because a null entry is
// what tells T_BTREMOTE_vStartTimer and s_vDongleStart that the timer is not running.
void T_BTREMOTE_vCancelTimer(BT_TIMER eTimer) {
  TIMER_INFO*& pTimer = s_tState.apTimer[eTimer];
  if (pTimer == nullptr) return;
  ACCESSORIES_SEAM(L_TIMER_Stop)(pTimer);
  ACCESSORIES_SEAM(L_TIMER_Release)(pTimer);
  pTimer = nullptr;
}

// Sends one request to the dongle and remembers it, so that s_vAckTimer can build it again. There
// is room for one request: a new one replaces an unacknowledged one and starts its resend count
// from zero.
void T_BTREMOTE_vSendRequest(S32 eType, U8 u8Value) {
  s_tState.eLastMsgType = eType;
  s_tState.u8LastValue = u8Value;
  s_tState.u32Resends = 0;
  // Without a block in time the request is not sent (logged): the task goes on with its mail, and
  // the person may choose "Sync New Remote" again.
  auto* pRequest = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(
      H_MEMORY_pvMallocWithin(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC), BTREMOTE_REQUEST_WAIT_MS));
  if (pRequest == nullptr) {
    log_me("[%d]%s: no memory block within %u ms: request %d not sent to the remote", __LINE__, __func__,
           static_cast<unsigned>(BTREMOTE_REQUEST_WAIT_MS), static_cast<int>(eType));
    return;
  }
  std::memset(pRequest, 0, sizeof *pRequest);
  pRequest->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
  pRequest->eMsgtype = static_cast<REMOTE_MSG_TYPE>(eType);
  pRequest->u8Value = u8Value;
  ACCESSORIES_SEAM(L_MBOX_Send)(M_NMEA, pRequest, NORMAL_PRIORITY, 0);
}

// Lets another task hand this one a bare command, such as the start of a sync, through the
// mailbox, so the work runs in the remote's own task. FALSE means that nothing was posted.
BOOLEAN T_BTREMOTE_bPostCommand(CMD_ID eCmd) {
  // The poster (the menu task) never waits for ever on the pools.
  auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMallocWithin(sizeof(GENERIC_MESSAGE), BTREMOTE_REQUEST_WAIT_MS));
  if (pMessage == nullptr) {
    log_me("[%d]%s: no memory block within %u ms: command %d not posted to the remote's task", __LINE__, __func__,
           static_cast<unsigned>(BTREMOTE_REQUEST_WAIT_MS), static_cast<int>(eCmd));
    return FALSE;
  }
  std::memset(pMessage, 0, sizeof *pMessage);
  pMessage->Cmd = eCmd;
  L_MBOX_Send(M_BT_REMOTE, pMessage, NORMAL_PRIORITY, 0);
  return TRUE;
}

// Takes down whatever confirmation is shown: the sync result, a menu or a message box. It is
// called by the confirmation timer, by a key that does not continue the last one, and on a change
// of view.
void T_BTREMOTE_vClearVisualConfirmation(void) {
  BTREMOTE_STATE& t = s_tState;
  L_MUTEX_LockWait(RES_BT_REMOTE);
  T_BTREMOTE_vCancelTimer(BT_TIMER_CONF);
  ACCESSORIES_SEAM(U_VIEW_bUnRegisterLayer)(INFO_BT_CONF_LAYER);
  // The sync result has no menu or box behind it: dropping its layer and flag is enough, and the
  // last key stays recorded.
  if (t.bSyncComplete) {
    t.bSyncComplete = FALSE;
    L_MUTEX_Unlock(RES_BT_REMOTE);
    return;
  }
  if (t.pMenuString != nullptr) {
    // The title identifies the menu to unregister, so it is cleared only afterwards.
    ACCESSORIES_SEAM(T_MENU_vDoRemoveSingleCenteredMenu)();
    ACCESSORIES_SEAM(U_MENU_bUnregisterSingleCenteredMenu)(t.pMenuString);
    t.pMenuString = nullptr;
    t.bMenuActive = FALSE;
  }
  if (t.pMessageBox != nullptr) {
    // These two boxes also show a progress state, which is put back so that the next box starts
    // empty.
    if (s_bTitleIs(t.pMessageBoxString, "Deploy/Retract") || s_bTitleIs(t.pMessageBoxString, "360 Pinging")) {
      t.u32MSSCurrentState = 0;
      t.cMSSStateString[0] = '\0';
      t.bMSSFrozen = FALSE;
    }
    ACCESSORIES_SEAM(T_MENU_vDoRemoveSingleCenteredMenu)();
    // The title is read from the box, so the unregistering must come before the block is freed.
    // The pointers are cleared under the same lock, so the draw never finds a freed box.
    ACCESSORIES_SEAM(U_MENU_bUnregisterSingleCenteredMenu)(t.pMessageBox->pTitle);
    H_MEMORY_vFree(t.pMessageBox);
    t.pMessageBox = nullptr;
    t.pMessageBoxString = nullptr;
    t.pBoxAction = nullptr;
  }
  L_MUTEX_Unlock(RES_BT_REMOTE);
  // The next press of any key then counts as a first press and opens its confirmation anew.
  t.eLastKey = REMOTE_KEY_NONE;
}

// Maps a view number and the active pane to the kind of view whose key rows apply. A pane that is
// neither left nor right takes the second choice of each line: view 25 gives DI for the right pane
// and 2D otherwise, view 27 gives SI for the left pane and DI otherwise.
REMOTE_KEY_VIEW T_BTREMOTE_eRemoteViewOf(LAYER_ID eView, SPLIT_WINDOW_TYPE ePane, BOOLEAN bOwnCharts) {
  const REMOTE_KEY_VIEW C = bOwnCharts ? REMOTE_VIEW_CHART_KESH : REMOTE_VIEW_CHART_NAV;
  const BOOLEAN L = ePane == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
  const BOOLEAN R = ePane == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
  constexpr REMOTE_KEY_VIEW D2 = REMOTE_VIEW_SONAR_2D, DI = REMOTE_VIEW_SONAR_DI, SI = REMOTE_VIEW_SONAR_SI,
                            P = REMOTE_VIEW_SONAR_360, RA = REMOTE_VIEW_RADAR, X = REMOTE_VIEW_INVALID;
  switch (static_cast<S32>(eView)) {
    case 21: case 26: case 29: case 31: case 32: case 72: case 73: case 74:
      return D2;
    case 22: case 34:
      return DI;
    case 23: case 35: case 37:
      return SI;
    case 24: case 62:
      return P;
    case 25:
      return R ? DI : D2;
    case 27: case 38:
      return L ? SI : DI;
    case 28: case 36:
      return R ? SI : D2;
    case 30:
      return R ? P : D2;
    case 33:
      return L ? DI : SI;
    case 39:
      return L ? SI : D2;
    case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 60: case 75:
    case 78:
      return C;
    case 50: case 76:
      return L ? C : X;
    case 52: case 77:
      return R ? C : D2;
    case 53:
      return R ? C : DI;
    case 54: case 55:
      return R ? C : SI;
    case 56:
      return R ? P : C;
    case 57:
      return L ? C : RA;
    case 58: case 59:
      return L ? C : D2;
    case 61:
      return L ? C : SI;
    case 104:
      return R ? C : X;
    case 160:
      return RA;
    // Unlisted views have no key rows; callers must test for REMOTE_VIEW_INVALID before they index
    // the key table.
    default:
      return X;
  }
}

REMOTE_KEY_VIEW T_BTREMOTE_eActiveView(void) {
  // Either of the two chart kinds selects the KESH rows for chart panes; any other selects the NAV
  // rows. The pane is asked from the view code at each call and not taken from eActiveSplit.
  const BOOLEAN bOwn = ACCESSORIES_SEAM(U_CHART_GENERIC_bIsChartShoalcraft)() || ACCESSORIES_SEAM(U_CHART_GENERIC_bIsChartRavick)() ? TRUE : FALSE;
  return T_BTREMOTE_eRemoteViewOf(s_tState.eCurrentView, ACCESSORIES_SEAM(U_VIEW_eCurrentSplit)(), bOwn);
}

U32 T_BTREMOTE_u32ViewKeyDef(U32 u32View, U32 u32Column) {
  // Out of range answers row 0, and the setter below ignores such a call, so neither reaches past
  // the table.
  if (u32View >= REMOTE_VIEW_COUNT || u32Column >= 2 * REMOTE_KEY_COUNT) return 0;
  return s_au32ViewKeyDefs[u32View][u32Column];
}

void T_BTREMOTE_vSetViewKeyDef(U32 u32View, U32 u32Column, U32 u32Row) {
  if (u32View >= REMOTE_VIEW_COUNT || u32Column >= 2 * REMOTE_KEY_COUNT) return;
  s_au32ViewKeyDefs[u32View][u32Column] = u32Row;
}

// A field-by-field copy of the state. The box is given as a flag and not as a pointer, because its
// block is freed when the confirmation is cleared.
void T_BTREMOTE_vGetStatus(T_BTREMOTE_STATUS* p) {
  const BTREMOTE_STATE& t = s_tState;
  p->eBtOpMode = t.eBtOpMode;
  p->bRemoteConnected = t.bRemoteConnected;
  p->bMenusRegistered = t.bDongleConnectedMenuSetup;
  p->bDataBarDisplayOn = t.bDataBarDisplayOn;
  p->u32DataBarPage = t.u32DataBarPage;
  p->bSyncMessage = t.bSyncMessage;
  p->bSyncComplete = t.bSyncComplete;
  p->u32BatteryStatus = t.u32BatteryStatus;
  p->u32LastHeartbeat = t.u32LastBluetoothRemoteHB;
  p->eKey = t.eKey;
  p->eLastKey = t.eLastKey;
  p->eLastMsgType = t.eLastMsgType;
  p->u8LastValue = t.u8LastValue;
  p->u8LastChecksum = t.u8LastMessageChecksum;
  p->u32Resends = t.u32Resends;
  p->pMenuString = t.pMenuString;
  p->pMessageBoxString = t.pMessageBoxString;
  p->bMessageBox = t.pMessageBox != nullptr ? TRUE : FALSE;
  p->bIceMode = t.bIceMode;
}

void T_BTREMOTE_vReset(void) {
  L_MUTEX_LockWait(RES_BT_REMOTE);  // the layers' draw lock
  // Freed before the state is overwritten, since the state holds the only pointer to it here.
  if (s_tState.pMessageBox != nullptr) H_MEMORY_vFree(s_tState.pMessageBox);
  s_tState = BTREMOTE_STATE{};
  // Start values whose meaning should not rest on the zeroed state: no key held, no dongle, the
  // first data-box page, and the split value 3 that T_BTREMOTE_vStart also uses as its default.
  s_tState.eKey = REMOTE_KEY_NONE;
  s_tState.eLastKey = REMOTE_KEY_NONE;
  s_tState.eBtOpMode = BT_OP_MODE_NOT_PRESENT;
  s_tState.u32DataBarPage = 1;
  s_tState.eActiveSplit = static_cast<SPLIT_WINDOW_TYPE>(3);
  s_tState.eCurrentView = static_cast<LAYER_ID>(0);
  L_MUTEX_Unlock(RES_BT_REMOTE);
  // The key table lies outside the state and is cleared by itself, before T_BTREMOTE_vResetKeys
  // runs.
  memset(s_au32ViewKeyDefs, 0, sizeof(s_au32ViewKeyDefs));
  T_BTREMOTE_vResetKeys();
}

void T_BTREMOTE_vStart(void) {
  // The data-box page's and the confirmation box's draws read the remote's state: they draw
  // under RES_BT_REMOTE.
  U_VIEW_bNameDrawLock(T_BTREMOTE_vDrawRemoteInfoLayer, RES_BT_REMOTE);
  U_VIEW_bNameDrawLock(T_BTREMOTE_vRenderMessageBox, RES_BT_REMOTE);
  T_BTREMOTE_vReset();
  // The write answers TRUE when the item kept another value (a stronger writer holds it).
  if (H_DATABASE_bUpdateEverythingU32(FCID("TBTR"), M_BT_REMOTE, PRIO_ITEM, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    // A second task on this mailbox item would split the mail, so the start ends here, before any
    // item is subscribed.
    s_vFatal("Somebody else registered the Bluetooth Remote Task Maibox");
    return;
  }
  s_tState.eActiveSplit = static_cast<SPLIT_WINDOW_TYPE>(s_u32Fetch(FCID("CVAS"), 3));
  S32 s32View = 0;
  if (H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) s_tState.eCurrentView = static_cast<LAYER_ID>(s32View);
  // Subscribed before the mirrors below are read, so a change that falls in between still arrives
  // as mail.
  for (const SUBSCRIPTION& sub : s_aSubscriptions) {
    H_DATABASE_bRegisterForDataWithConditions(s_Id(sub.pcId), M_BT_REMOTE, TRUE, FALSE, sub.bUpdated);
  }
  for (const char* pc : s_apcAssignmentItems) {
    H_DATABASE_bRegisterForDataWithConditions(s_Id(pc), M_BT_REMOTE, TRUE, FALSE, FALSE);
  }
  // 255 stands for an item that cannot be read; the mount then keeps its reset value.
  const U32 u32Bow = s_u32Fetch(FCID("YBMT"), 255);
  if (u32Bow != 255) s_tState.bBowMount = u32Bow == 1 ? TRUE : FALSE;
  // Read at the start and not subscribed to. While set, the dongle's messages, the unit's keys and
  // the timers are all ignored by the handlers below.
  s_tState.bIceMode = s_u32Fetch(FCID("SICE"), 0) != 0 ? TRUE : FALSE;
  T_BTREMOTE_vSetDefaults(FALSE);
  // Mirrors of the items read at the start.
  BTREMOTE_STATE& t = s_tState;
  t.u32ChartSource = s_u32Fetch(FCID("IPCS"), 0);
  t.u32MSS = s_u32Fetch(FCID("YMSS"), 0);
  t.bMotorEverConnected = s_u32Fetch(FCID("SIUF"), 0) != 0 ? TRUE : FALSE;
  t.bMotorConnected = s_u32Fetch(FCID("IPNE"), 0) != 0 ? TRUE : FALSE;
  t.bRederudi = s_u32Fetch(FCID("IPEN"), 0) != 0 ? TRUE : FALSE;
  t.au32Transducer[1] = s_u32Fetch(FCID("YST2"), 0);
  t.au32Transducer[2] = s_u32Fetch(FCID("YST3"), 0);
  t.au32Transducer[0] = s_u32Fetch(FCID("YST1"), 0);
  t.abChirp[0] = s_u32Fetch(FCID("YCFE"), 0) != 0 ? TRUE : FALSE;
  t.abChirp[1] = s_u32Fetch(FCID("YCIE"), 0) != 0 ? TRUE : FALSE;
  t.abChirp[2] = s_u32Fetch(FCID("YCJE"), 0) != 0 ? TRUE : FALSE;
  t.bTransmitting = s_u32Fetch(FCID("CRXM"), 0) != 0 ? TRUE : FALSE;
  U32 u32Code = 0;
  // The code decides which timed-transmit item is read, so without it both radar flags stay off.
  if (H_DATABASE_bFetchU32(FCID("SRMC"), &u32Code, nullptr, nullptr)) s_vReadRadarFamily(u32Code);
}

void T_BTREMOTE_vHandleMessage(void* pMessage) {
  const auto* pHeader = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pHeader->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_BTREMOTE_vCancelTimer(BT_TIMER_BUTTON);
      T_BTREMOTE_vCancelTimer(BT_TIMER_ACK);
      T_BTREMOTE_vCancelTimer(BT_TIMER_HEARTBEAT);
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      T_BTREMOTE_vSetDefaults(TRUE);
      break;
    case CMD_ID_KEY_CHANGE:
      if (!s_tState.bIceMode) T_BTREMOTE_vHandleUnitKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_BLUETOOTH_REMOTE_RX:
      s_vRelayMessage(pMessage);
      break;
    case CMD_ID_BLUETOOTH_REMOTE_SYNC:
      T_BTREMOTE_vStartSync();
      break;
    default:
      break;
  }
  // Reached for each command, also an unknown one, so the handlers above must not keep a pointer
  // into the message or free it.
  H_MEMORY_vDumpMail(pMessage);
}

void T_BTREMOTE_vHandleTimer(SEMA sema) {
  if (s_tState.bIceMode) return;
  switch (sema) {
    case SEMA_TIMER_BT_BUTTON:
      s_vButtonTimer();
      break;
    case SEMA_TIMER_BT_ACK:
      s_vAckTimer();
      break;
    case SEMA_TIMER_BT_HB:
      s_vHeartbeatTimer();
      break;
    case SEMA_TIMER_BT_CONF:
      T_BTREMOTE_vClearVisualConfirmation();
      break;
    default:
      break;
  }
}

void T_BTREMOTE_vMain(void) {
  T_BTREMOTE_vStart();
  // The zero entry ends the list for L_SEMA_WaitMultiple. A new timer needs its semaphore here as
  // well as a case in T_BTREMOTE_vHandleTimer.
  static const SEMA s_aWaitList[] = {SEMA_MBOX_BTREMOTE, SEMA_TIMER_BT_BUTTON, SEMA_TIMER_BT_ACK, SEMA_TIMER_BT_HB,
                                     SEMA_TIMER_BT_CONF, 0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(s_aWaitList);
    // The mailbox is emptied before the next wait, so messages that queued up behind one signal
    // are served together.
    if (fired == SEMA_MBOX_BTREMOTE) {
      while (void* pMessage = L_MBOX_Receive(M_BT_REMOTE)) T_BTREMOTE_vHandleMessage(pMessage);
    } else {
      T_BTREMOTE_vHandleTimer(fired);
    }
  }
}

// The Bluetooth task takes no part in the remote: its thread ends at once.
void T_BTNC_vMain(void) {}
