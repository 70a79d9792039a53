// The on-screen motor remote's task: it follows the motor's items, keeps one panel setting per
// view, offers the "Vectro Controls" switch in the hot menus of 27 panes, shows the panel as a
// split pane of the current view when its setting asks for it and takes the keys while the
// panel is the active pane.
#include "accessories/motor/t_vectro_remote.h"

#include <atomic>
#include <cstring>

#include "accessories/accessories_seams.h"
#include "accessories/motor/u_vectro.h"
#include "base/menu_priority.h"
#include "board/devices/h_keyboard.h"
#include "core/gen/service_tables.h"
#include "core/service/l_task.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/service/l_mbox.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "sonar/history/t_n_history_queries.h"
#include "ui/keys/u_keyboard.h"

using namespace vectro_remote;

namespace {

// Runs a task that follows the motor's database items and shows or closes a side pane for the
// current view. After a reset the task reads its start values, then loops: messages go through
// T_VECTRO_REMOTE_vHandleMessage, which changes the shared state and publishes a copy for the
// drawing. New data may open or close the panel; opening registers the pane and its keys, closing
// gives them back. The state is for this task's thread, so other tasks use the published copy or
// the atomic recording word. The reset must precede the startup step, because it wipes what
// startup fills in.
VECTRO_REMOTE s_tRemote;
// The recording entry the motor task offers: bit 0 offered, bit 1 starts (else stops) recording.
std::atomic<U32> s_u32Record{0};

VECTRO_REMOTE& R(void) { return s_tRemote; }

// A setting holds two values: 21 splits into 21 & 3 = 1, shown, and 21 >> 2 = 5, the panel as the
// active pane.
constexpr U32 PANE_MASK = 0x3;
constexpr U32 PANE_SHIFT = 2;
constexpr U32 KEYS_ALL = 0xFFFE;

// One row per view: the item that keeps its setting, whether the view is split, and the item of
// its split control. The split flag also picks the start value of the setting.
struct VIEW_ROW {
  S32 view;
  const char* setting;
  bool split;
  const char* splitItem;
};
// Some views share a setting: 21 and 72 use SO01, 40 and 75 use SO10, 52 and 77 use SO11.
// Switching the panel on in one of a pair therefore switches it on in the other.
const VIEW_ROW s_aViews[] = {
    {21, "SO01", false, nullptr}, {72, "SO01", false, nullptr}, {22, "SO02", false, nullptr},
    {23, "SO03", false, nullptr}, {24, "SO04", false, nullptr}, {25, "SO05", true, "SZD2"},
    {28, "SO06", true, "SZS2"},   {30, "SO07", true, "SZP2"},   {33, "SO08", true, "SZDS"},
    {36, "SO09", true, "SZDZ"},   {40, "SO10", false, nullptr}, {52, "SO11", true, "SZCO"},
    {53, "SO12", true, "SZCD"},   {55, "SO13", true, "SZCS"},   {56, "SO14", true, "SZPC"},
    {75, "SO10", false, nullptr}, {77, "SO11", true, "SZCO"},
};
// The panes offering the switch: full window of the single views, both panes of the splits.
const S32 s_aFullViews[] = {21, 72, 22, 23, 24, 40, 75};
// A view listed for the switch needs a row in s_aViews too, since its selector is tied to the
// setting found there. Without the row the selector would get item 0. The split flag of the row
// must agree with the list the view is in.
const S32 s_aSplitViews[] = {25, 28, 30, 33, 36, 52, 53, 55, 56, 77};
// Views whose sonar history is told about the panel.
const S32 s_aHistoryViews[] = {21, 22, 23, 24, 25, 28, 30, 33, 36, 52, 53, 55, 56, 72, 77};

// Packs the first character into the lowest byte, so "SO01" gives 0x31304F53. The text needs at
// least four characters. The casts through U8 keep a negative char from spreading its sign into
// the higher bytes. The result must equal FCID of the same text, because items such as IPPT are
// reached both ways.
FOURCHARID s_id(const char* p) {
  return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
}
// Returns null for a view outside the table, so callers test the result before they use a row.
const VIEW_ROW* s_pRow(LAYER_ID v) {
  for (const VIEW_ROW& r : s_aViews) {
    if (r.view == static_cast<S32>(v)) return &r;
  }
  return nullptr;
}

const char* const Vectro_Controls[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Vectro Controls");
const char* const Off_Text[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Off");
const char* const On_Text[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("On");
// The texts and the values in s_au32OffOn go by the same index, so both arrays must keep the same
// order and length.
const DB_TEXT_TABLE s_aOffOn[] = {Off_Text, On_Text};
const U32 s_au32OffOn[] = {0, 1};

// A failed read gives the default and an invalid flag, whatever the database left in the two
// variables. The caller can thus tell a stored 0 from a missing item through pbValid.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default, BOOLEAN* pbValid = nullptr) {
  U32 v = u32Default;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &bValid, nullptr)) {
    v = u32Default;
    bValid = FALSE;
  }
  if (pbValid != nullptr) *pbValid = bValid;
  return v;
}
float s_fFetch(FOURCHARID id) {
  float v = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(id, &v, &bValid, nullptr)) return 0.0f;
  return v;
}
// Changes of the item then arrive in the task's mailbox and are handled in s_vHandleNewData.
void s_vSubscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_VECTRO_REMOTE, TRUE, FALSE, FALSE); }
// Reads an item, creating it with its default when absent; subscribes.
U32 s_u32Watch(const char* id, U32 u32Default) {
  const FOURCHARID f = s_id(id);
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(f, &v, nullptr, nullptr)) {
    // The item is stored without expiry, so the default stays readable until somebody writes a new
    // value.
    H_DATABASE_bUpdateEverythingU32(f, u32Default, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    v = u32Default;
  }
  s_vSubscribe(f);
  return v;
}

// Picks the mode when several flags are set at once. With bCruiseFirst the order is cruise,
// bypass, hold, propeller; without it, cruise comes after hold. Example: cruise and hold both set
// give COMBO_STATE_CRUISE with bCruiseFirst, else COMBO_STATE_JOG.
void s_vComboFromFlags(bool bCruiseFirst) {
  VECTRO_REMOTE& r = R();
  if (bCruiseFirst && r.bCruiseState)
    r.eComboBoxState = COMBO_STATE_CRUISE;
  else if (r.bHSBState)
    r.eComboBoxState = COMBO_STATE_HSB;
  else if (r.bKeepfixState)
    r.eComboBoxState = COMBO_STATE_JOG;
  else if (r.bCruiseState)
    r.eComboBoxState = COMBO_STATE_CRUISE;
  else
    r.eComboBoxState = COMBO_STATE_PROP;
}

// Two tasks come through here with different sources: the remote task passes its live state when
// it closes the panel, the view task passes the published copy.
void s_vResetSplitControls(LAYER_ID eView, BOOLEAN bSplit, FOURCHARID fcidSplit) {
  ACCESSORIES_SEAM(T_VIEW_vResetSplitControls)(eView, bSplit, fcidSplit);
}

bool s_bSwitchAllowed(void) { return R().bVirtualRemoteSupported && R().bPropMenuActive && R().bPropMenuEnabled; }

void s_vGiveKeys(void) {
  VECTRO_REMOTE& r = R();
  ACCESSORIES_SEAM(U_KEYBOARD_bUnregisterKeys)(M_VECTRO_REMOTE, KEYS_ALL);
  r.bMenuHasFocus = FALSE;
  // The flag goes down together with the focus, so T_VECTRO_REMOTE_vPublishPanel does not take
  // EXIT for a key the panel still holds.
  r.bExitKeyRegistered = FALSE;
  log_me("motor panel: keys given back");
}

void s_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  VECTRO_REMOTE& r = R();
  const U32 u = m->dbValue.u32Val;
  // Flags are judged by the low byte alone: 0x100 counts as FALSE, 0x101 as TRUE. Items that carry
  // a number use the whole of u.
  const BOOLEAN b = (u & 0xFF) != 0 ? TRUE : FALSE;
  switch (m->FourCharId) {
    case FCID("IPVR"):
      r.bVirtualRemoteSupported = b;
      if (!b || !r.bPropMenuActive || !r.bPropMenuEnabled) {
        T_VECTRO_REMOTE_vCloseRemote();
        T_VECTRO_REMOTE_vRegisterEvivereMenus(FALSE);
      } else {
        // No display call is needed after this: a first registration shows the panel itself, and a
        // repeated one returns early.
        T_VECTRO_REMOTE_vRegisterEvivereMenus(TRUE);
      }
      break;
    case FCID("IPUF"):
    case FCID("IPNE"):
      if (m->FourCharId == FCID("IPUF"))
        r.bPropMenuActive = b;
      else
        r.bPropMenuEnabled = b;
      // Registering and unregistering both return at once when nothing changes, so this may run on
      // each update of either item.
      T_VECTRO_REMOTE_vRegisterEvivereMenus(s_bSwitchAllowed() ? TRUE : FALSE);
      if (r.bPropMenuActive && r.bPropMenuEnabled)
        T_VECTRO_REMOTE_vDisplayVectroRemoteMenu();
      else
        T_VECTRO_REMOTE_vCloseRemote();
      break;
    case FCID("IPCA"):
      r.bCruiseState = b;
      s_vComboFromFlags(true);
      break;
    case FCID("IPSL"):
      r.u32KeepfixIndex = u;
      // 0xFFFF means that no hold is active; another value is its index and puts the control into
      // jog mode, ahead of cruise and bypass.
      r.bKeepfixState = u != 0xFFFF ? TRUE : FALSE;
      if (r.bKeepfixState)
        r.eComboBoxState = COMBO_STATE_JOG;
      else
        r.eComboBoxState = r.bCruiseState ? COMBO_STATE_CRUISE : (r.bHSBState ? COMBO_STATE_HSB : COMBO_STATE_PROP);
      break;
    case FCID("IPHS"):
      if (!b) {
        r.bHSBState = FALSE;
        // When bypass ends the thrust goes back to the value saved as it began. Example: 4.0 is
        // saved at the start and 4.0 returns at the end, unless a step taken meanwhile replaced
        // the saved value.
        r.fPropThrust = r.fSavedPropThrust;
        r.eComboBoxState = r.bCruiseState ? COMBO_STATE_CRUISE : (r.bKeepfixState ? COMBO_STATE_JOG : COMBO_STATE_PROP);
      } else {
        r.bHSBState = TRUE;
        // The thrust is saved before later IPPT messages can change it, since the end of bypass
        // restores from this field.
        r.fSavedPropThrust = r.fPropThrust;
        r.eComboBoxState = COMBO_STATE_HSB;
      }
      break;
    case FCID("IPMS"):
      r.eMotorState = u;
      T_VECTRO_REMOTE_vFollowMotorState();
      break;
    case FCID("IPPL"):
      r.bPropLockedOut = b;
      T_VECTRO_REMOTE_vFollowMotorState();
      break;
    case FCID("IPJG"):
      r.bJogSupported = b;
      log_me("[%d] %s IPJG JOG=%d\n", __LINE__, "T_VECTRO_REMOTE_vHandleNewData", static_cast<int>(b));
      break;
    case FCID("IPMT"):
      r.eMotorType = u;
      break;
    case FCID("IPPT"):
      r.fPropThrust = m->dbValue.fVal;
      break;
    case FCID("CMNU"):
      r.u32ActiveMenu = u;
      break;
    case FCID("CVEW"):
      // Closing must come before the new view is stored: T_VECTRO_REMOTE_vCloseRemote resets the
      // split controls of r.eCurrentView, which has to be the view the panel was shown in.
      if (static_cast<LAYER_ID>(m->dbValue.s32Val) != r.eCurrentView && r.bMenuDisplayed) T_VECTRO_REMOTE_vCloseRemote();
      r.eCurrentView = static_cast<LAYER_ID>(m->dbValue.s32Val);
      T_VECTRO_REMOTE_vDisplayVectroRemoteMenu();
      break;
    case FCID("CVAS"):
      // This value is written back to CVAS when the panel closes. 5 is the panel itself and would
      // name a pane that is gone by then, so it is not remembered; neither are 0 and 1.
      if (u != 0 && u != 1 && u != 5) r.u32SavedActiveSplit = u;
      if (r.bMenuDisplayed) {
        const FOURCHARID f = T_VECTRO_REMOTE_fcidSetting(r.eCurrentView);
        BOOLEAN bValid = FALSE;
        const U32 s = s_u32Fetch(f, 0, &bValid);
        if (f != 0 && bValid) {
          // Keeps the on/off bits and replaces the pane. With setting 13 (on, pane 3) and u = 5
          // the result is (13 & 3) | 5 << 2 = 21. The display call below then sees pane 5 and
          // takes the keys.
          H_DATABASE_bUpdateValueU32(f, (s & PANE_MASK) | u << PANE_SHIFT, P_NORMAL);
        }
        T_VECTRO_REMOTE_vDisplayVectroRemoteMenu();
      }
      break;
    default: {
      // Compares the first two characters in memory order, which fits the packing of s_id on a
      // little-endian processor. A change of one of the SO settings thus opens or closes the
      // panel.
      const char* p = reinterpret_cast<const char*>(&m->FourCharId);
      if (p[0] == 'S' && p[1] == 'O') T_VECTRO_REMOTE_vDisplayVectroRemoteMenu();
      break;
    }
  }
}

}  // namespace

VECTRO_REMOTE& T_VECTRO_REMOTE_State(void) { return s_tRemote; }
U64 T_VECTRO_REMOTE_u64NowMs(void) { return static_cast<U64>(ACCESSORIES_SEAM(lm_gettime)(nullptr)); }

BOOLEAN T_VECTRO_REMOTE_bKeyHeld(U32 u32KeyBit) {
  if (u32KeyBit == KEY_BIT_ZOOM_IN) return ACCESSORIES_SEAM(H_KEYBOARD_bIsHeld)(HKEY_ZOOM_IN);
  if (u32KeyBit == KEY_BIT_ZOOM_OUT) return ACCESSORIES_SEAM(H_KEYBOARD_bIsHeld)(HKEY_ZOOM_OUT);
  // Other keys are reported as not held, so a timed press of such a key would never be served as a
  // long one.
  return FALSE;
}

FOURCHARID T_VECTRO_REMOTE_fcidSetting(LAYER_ID eView) {
  const VIEW_ROW* row = s_pRow(eView);
  return row != nullptr ? s_id(row->setting) : 0;
}

void T_VECTRO_REMOTE_vReset(void) {
  memset(&s_tRemote, 0, sizeof s_tRemote);
  // Zero is not the idle value of the fields below, so they are set after the memset. 0xFFFF
  // stands for no hold, and bRepeatKey must be TRUE or the first untimed "+" or "-" press would do
  // nothing.
  s_tRemote.u32KeepfixIndex = 0xFFFF;
  s_tRemote.u32LastCursorKey = CURSOR_ILLEGAL;
  s_tRemote.bRepeatKey = TRUE;
  s_tRemote.u32SavedActiveSplit = SPLIT_RIGHT_WINDOW;
  // -2 is not in s_aViews, so no panel can be shown until a real view is known.
  s_tRemote.eCurrentView = static_cast<LAYER_ID>(-2);
  s_tRemote.eComboBoxState = COMBO_STATE_PROP;
  s_u32Record.store(0);
  T_VECTRO_REMOTE_vPublishPanel();
}

void T_VECTRO_REMOTE_vRoveloRecordMenu(BOOLEAN bActive, BOOLEAN bStart) {
  // Both flags in one word: the list never sees one call's entry with another's direction.
  s_u32Record.store((bActive ? 1u : 0u) | (bStart ? 2u : 0u));
}

BOOLEAN T_VECTRO_REMOTE_bRecordOffered(BOOLEAN* pbStart) {
  // Both bits come from a single load, so the offer and its direction belong to the same call of
  // T_VECTRO_REMOTE_vRoveloRecordMenu.
  const U32 u = s_u32Record.load();
  if (pbStart != nullptr) *pbStart = (u & 2u) != 0 ? TRUE : FALSE;
  return (u & 1u) != 0 ? TRUE : FALSE;
}

void T_VECTRO_REMOTE_vResetSplitControls(void) {
  // The view task's call: the split data as the remote task last published it.
  const VECTRO_REMOTE_PANEL p = T_VECTRO_REMOTE_sPanel();
  s_vResetSplitControls(p.eCurrentView, p.bCurrentViewIsSplit, p.fcidSplitControl);
}

void T_VECTRO_REMOTE_vHandleStartup(void) {
  VECTRO_REMOTE& r = R();
  r.bVirtualRemoteSupported = s_u32Watch("IPVR", 0) != 0;
  r.bJogSupported = s_u32Watch("IPJG", 0) != 0;
  // IPPT is a float, but creating it as the integer 0 is fine because 0.0f has the same bits. The
  // value itself is read as a float on the next line, when the item exists.
  s_u32Watch("IPPT", 0);
  r.fPropThrust = s_fFetch(FCID("IPPT"));
  r.bPropMenuEnabled = s_u32Watch("IPNE", 0) != 0;
  r.bPropLockedOut = s_u32Watch("IPPL", 0) != 0;
  r.eMotorState = s_u32Watch("IPMS", 0);
  r.eMotorType = s_u32Watch("IPMT", 0);
  r.u32KeepfixIndex = s_u32Watch("IPSL", 0);
  // An absent item was just created as 0, and 0 would otherwise pass for an active hold, so it is
  // turned into the value for none.
  if (r.u32KeepfixIndex == 0) r.u32KeepfixIndex = 0xFFFF;
  r.bHSBState = s_u32Watch("IPHS", 0) != 0;
  r.bCruiseState = s_u32Watch("IPCA", 0) != 0;
  r.bKeepfixState = r.u32KeepfixIndex != 0xFFFF ? TRUE : FALSE;
  r.eComboBoxState = r.bCruiseState ? COMBO_STATE_CRUISE : COMBO_STATE_PROP;
  for (const VIEW_ROW& row : s_aViews) {
    const FOURCHARID f = s_id(row.setting);
    // Both defaults leave the panel off: 12 is 3 << 2, pane 3 of a split view, and 4 is 1 << 2,
    // pane 1 of a single view.
    const U32 def = row.split ? 12u : 4u;
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(f, &v, nullptr, nullptr)) {
      H_DATABASE_bUpdateEverythingU32(f, def, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    } else if (v == 0) {
      H_DATABASE_bUpdateValueU32(f, def, P_NORMAL);
    } else if (row.split && (v >> PANE_SHIFT) == static_cast<U32>(SPLIT_FULL_WINDOW)) {
      // A split view has no full window to be active, so the pane becomes the panel and the on/off
      // bits stay.
      H_DATABASE_bUpdateValueU32(f, (v & PANE_MASK) | static_cast<U32>(SPLIT_REMOTE_WINDOW) << PANE_SHIFT, P_NORMAL);
    }
    s_vSubscribe(f);
  }
  S32 view = -2;
  H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
  r.eCurrentView = static_cast<LAYER_ID>(view);
  s_vSubscribe(FCID("CVEW"));
  s_vSubscribe(FCID("CVAS"));
  r.u32ActiveMenu = s_u32Fetch(FCID("CMNU"), 0);
  s_vSubscribe(FCID("CMNU"));
  r.bPropMenuActive = s_u32Fetch(FCID("IPUF"), 0) != 0;
  s_vSubscribe(FCID("IPUF"));
  // The call checks for itself that the remote is supported, and showing the panel needs the other
  // two flags as well. On a later run of this function the registered flag prevents a second set
  // of menu entries.
  T_VECTRO_REMOTE_vRegisterEvivereMenus(TRUE);
}

void T_VECTRO_REMOTE_vMain(void) {
  T_VECTRO_REMOTE_vReset();
  if (H_DATABASE_bUpdateEverythingU32(FCID("TIPR"), M_VECTRO_REMOTE, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Vectro Remote Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Done before startup subscribes to items, since the loop below sleeps on this semaphore and the
  // first messages should wake it.
  L_MBOX_DefineSema(M_VECTRO_REMOTE, SEMA_MBOX_VECTRO_REMOTE);
  T_VECTRO_REMOTE_vHandleStartup();
  // Startup is called directly here, without T_VECTRO_REMOTE_vHandleMessage, which otherwise
  // publishes after each step.
  T_VECTRO_REMOTE_vPublishPanel();
  U64 u64LastStep = T_VECTRO_REMOTE_u64NowMs();
  for (;;) {
    // While the panel is shown the task steps at frame rate (the list follows the motor's state,
    // a held "+" or "-" becomes a long press); else it sleeps until a message comes.
    if (R().bMenuDisplayed) {
      const U64 u64Since = T_VECTRO_REMOTE_u64NowMs() - u64LastStep;
      // Waits for the rest of the step: 30 ms after the last one the wait is 70. A message can end
      // it sooner, so the time is checked again before the frame step. At 100 ms or more there is
      // no wait at all.
      if (u64Since < FRAME_MS) L_SEMA_WaitTicks(SEMA_MBOX_VECTRO_REMOTE, static_cast<U32>(FRAME_MS - u64Since));
    } else {
      L_SEMA_Wait(SEMA_MBOX_VECTRO_REMOTE);
    }
    // Empties the mailbox on each wake-up, so one signal may stand for several messages.
    while (void* m = L_MBOX_Receive(M_VECTRO_REMOTE)) {
      if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SHUTDOWN) {
        // This message never reaches T_VECTRO_REMOTE_vHandleMessage, which frees the others, so it
        // is freed here.
        H_MEMORY_vDumpMail(m);
        L_TASK_Terminate(TASK_VECTROREMOTETASK);
        return;
      }
      T_VECTRO_REMOTE_vHandleMessage(m);
    }
    if (R().bMenuDisplayed && T_VECTRO_REMOTE_u64NowMs() - u64LastStep >= FRAME_MS) {
      T_VECTRO_REMOTE_vFrameTick();
      u64LastStep = T_VECTRO_REMOTE_u64NowMs();
    }
  }
}

void T_VECTRO_REMOTE_vHandleMessage(void* pMessage) {
  auto* g = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
      s_vHandleNewData(static_cast<MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_KEY_CHANGE:
      T_VECTRO_REMOTE_vHandleKey(static_cast<MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_RUN_SYSTEM:
      T_VECTRO_REMOTE_vHandleStartup();
      break;
    case CMD_ID_RESET_POS:
      s_u32Fetch(FCID("CCST"), 0);
      break;
    default:
      break;
  }
  // Published after every command, so key and data changes reach the drawing without waiting for a
  // frame step. The message is freed last, and the caller must not touch it afterwards.
  T_VECTRO_REMOTE_vPublishPanel();
  H_MEMORY_vDumpMail(pMessage);
}

void T_VECTRO_REMOTE_vRegisterEvivereMenus(BOOLEAN bRegister) {
  VECTRO_REMOTE& r = R();
  // Visits each pane that offers the switch: 7 full windows and 2 panes for each of 10 split
  // views, 27 in all. Both branches use it, so what is registered and what is removed cannot drift
  // apart.
  auto each = [](auto&& fn) {
    for (S32 v : s_aFullViews) fn(static_cast<LAYER_ID>(v), SPLIT_FULL_WINDOW);
    for (S32 v : s_aSplitViews) {
      fn(static_cast<LAYER_ID>(v), SPLIT_LEFT_WINDOW);
      fn(static_cast<LAYER_ID>(v), SPLIT_RIGHT_WINDOW);
    }
  };
  if (bRegister) {
    if (!r.bVirtualRemoteSupported || r.bEvivereMenuRegistered) return;
    U_MENU_bRegisterEvivereMenu(VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
    each([](LAYER_ID v, SPLIT_WINDOW_TYPE t) {
      U_MENU_bRegisterEvivereMenu(v, t);
      U_MENU_bRegisterHotSelectorMenu(Vectro_Controls, nullptr, MENU_VECTRO_REMOTE_CONTROL, T_VECTRO_REMOTE_fcidSetting(v),
                                      2, s_aOffOn, s_au32OffOn, M_BASIC, v, t);
    });
    // Set before the display call, and it makes further TRUE calls return early until the entries
    // are removed.
    r.bEvivereMenuRegistered = TRUE;
    T_VECTRO_REMOTE_vDisplayVectroRemoteMenu();
  } else {
    if (!r.bEvivereMenuRegistered) return;
    each([](LAYER_ID v, SPLIT_WINDOW_TYPE t) { U_MENU_bUnregisterHotMenuItem(Vectro_Controls, v, t); });
    r.bEvivereMenuRegistered = FALSE;
  }
}

void T_VECTRO_REMOTE_vDisplayVectroRemoteMenu(void) {
  VECTRO_REMOTE& r = R();
  // Returns without closing a panel that is open; the handlers of the three flags do the closing.
  if (!(r.bPropMenuActive && r.bVirtualRemoteSupported && r.bPropMenuEnabled)) return;
  const VIEW_ROW* row = s_pRow(r.eCurrentView);
  if (row == nullptr) {
    T_VECTRO_REMOTE_vCloseRemote();
    return;
  }
  // Kept in the state because T_VECTRO_REMOTE_vCloseRemote and the view task's split reset need
  // them later.
  r.bCurrentViewIsSplit = row->split ? TRUE : FALSE;
  r.fcidSplitControl = row->splitItem != nullptr ? s_id(row->splitItem) : 0;
  BOOLEAN bValid = FALSE;
  const FOURCHARID f = s_id(row->setting);
  const U32 s = s_u32Fetch(f, 0, &bValid);
  if (!bValid) {
    log_me("zaz [%d] %s  invalid db\n", __LINE__, "T_VECTRO_REMOTE_vDisplayVectroRemoteMenu");
    T_VECTRO_REMOTE_vCloseRemote();
  } else if ((s & PANE_MASK) == 1) {
    const U32 pane = s >> PANE_SHIFT;
    // Opening work is done once. Later calls, for example after CVAS changed, pass on to the key
    // handling below.
    if (!r.bMenuDisplayed) {
      r.u32ActiveMenuIndex = r.u32TopMenuIndex = 0;
      ACCESSORIES_SEAM(T_VIEW_vVectroVirtualRemoteView)(TRUE);
      for (S32 v : s_aHistoryViews) {
        if (v == static_cast<S32>(r.eCurrentView)) ACCESSORIES_SEAM(T_N_HISTORY_vSetVectroRemoteView)(TRUE);
      }
      H_DATABASE_bUpdateEverythingU32(FCID("CVAS"), pane, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      ACCESSORIES_SEAM(U_VIEW_bRegisterLayerSplit)(T_VECTRO_REMOTE_vDrawLayer, VECTRO_REMOTE_VIEW_PRIORITY, r.eCurrentView, 0, 0, TRUE,
                                     nullptr, nullptr, nullptr, SPLIT_REMOTE_WINDOW, r.fcidSplitControl);
      r.bMenuDisplayed = TRUE;
      T_VECTRO_REMOTE_vBuildList();  // the panel's first frame shows its list
      U_MENU_bRegisterHotSelectorMenu(Vectro_Controls, nullptr, MENU_VECTRO_REMOTE_CONTROL, f, 2, s_aOffOn, s_au32OffOn,
                                      M_BASIC, VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
    }
    if (pane == static_cast<U32>(SPLIT_REMOTE_WINDOW) && !r.bMenuHasFocus) {
      // The "+", "-" and cursor keys are registered for both edges: the release tells a tap from a
      // long press and ends steering and trimming.
      ACCESSORIES_SEAM(U_KEYBOARD_bRegisterKeys)(M_VECTRO_REMOTE, KEY_BIT_INFO | 0x400, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY,
                                   REGISTER_VIEW);
      ACCESSORIES_SEAM(U_KEYBOARD_bRegisterKeys)(M_VECTRO_REMOTE, KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT, KEY_CHANGE, TRUE, FALSE,
                                   NOT_CURSOR_KEY, REGISTER_VIEW);
      ACCESSORIES_SEAM(U_KEYBOARD_bRegisterKeys)(M_VECTRO_REMOTE, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, FALSE, CURSOR_4, REGISTER_VIEW);
      r.bMenuHasFocus = TRUE;
      r.bExitKeyRegistered = FALSE;
      log_me("motor panel: keys taken");
    } else if (pane != static_cast<U32>(SPLIT_REMOTE_WINDOW) && r.bMenuHasFocus) {
      // The panel stays on screen when another pane becomes active; it just stops receiving keys.
      s_vGiveKeys();
    }
  } else {
    T_VECTRO_REMOTE_vCloseRemote();
  }
  ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

void T_VECTRO_REMOTE_vCloseRemote(void) {
  VECTRO_REMOTE& r = R();
  // Makes closing harmless when nothing is shown, so callers need not check first.
  if (!r.bMenuDisplayed) return;
  U_MENU_vClearMenus();
  ACCESSORIES_SEAM(T_VIEW_vVectroVirtualRemoteView)(FALSE);
  ACCESSORIES_SEAM(T_N_HISTORY_vSetVectroRemoteView)(FALSE);
  // Gives the view back the pane that was active before the panel took over.
  H_DATABASE_bUpdateEverythingU32(FCID("CVAS"), r.u32SavedActiveSplit, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  s_vResetSplitControls(r.eCurrentView, r.bCurrentViewIsSplit, r.fcidSplitControl);
  r.bMenuDisplayed = FALSE;
  if (r.bMenuHasFocus) s_vGiveKeys();
  U_MENU_bUnregisterHotMenuItem(Vectro_Controls, VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
  ACCESSORIES_SEAM(U_VIEW_bUnRegisterLayerSplit)(VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
}
