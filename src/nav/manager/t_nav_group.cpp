// The navigation data manager: state, opening and closing, refreshes, notes and their time-out.
#include "nav/manager/t_nav_group.h"
#include "nav/manager/tree/t_nav_group_route.h"

#include <cstdio>
#include <cstring>

#include "chart/render/t_chart_popup.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/gen/service_tables.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/manager/t_nav_group_track.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_services.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/u_vectro.h"
#include "nav/motor/t_nav_vectro.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/info/t_info_layers.h"
#include "ui/keys/u_keyboard.h"
#include "gfx/view/u_view.h"

// Keeps the state of the navigation data window in one shared manager and opens, refreshes and
// closes that window. Opening names the draw locks, enters the default directory and only then
// registers the keys and the layer; closing puts InputState to STATE_SLEEP, which most later calls
// test before doing any work. Notes use two reused records, of which g.pPopupAlarmWindow selects
// the current one, and a periodic tick times them out. Changes to the state are made under
// RES_NAV_DATA, the lock also named for the draw functions, while a redraw is requested by
// signalling SEMA_VIEW_UPDATE.
NAV_GROUP_MANAGER g_NavGroup;

namespace {

NAV_GROUP_TEXT s_txtDefaultGroup = U_WSTRING_ENGLISH_TEXTS("Default Group");

// A reference, so sizeof g is the size of the whole manager and clearing it clears g_NavGroup.
NAV_GROUP_MANAGER& g = g_NavGroup;
// One note record of each kind, reused.
POPUP_ALARMWINDOW s_NoteCentre;
// Both records share the one pointer g.pPopupAlarmWindow, so showing a note on one side takes the
// place of a note on the other.
POPUP_ALARMWINDOW s_NoteLeft;

// Leaves out bit 0x0010; the cursor key is registered by a call of its own, with different
// arguments.
constexpr U32 KEYS_ALL_BUT_CURSOR = 0xFFEF;
// Includes bit 0x0010, so one call gives up both registrations.
constexpr U32 KEYS_OF_THE_MAILBOX = 0xFFFE;

// The navigation data held for a scope.
struct LOCK : L_MUTEX_SCOPE {
  // The lock must be nestable: T_NAV_GROUP_vHandleNewData, for one, holds it while the note's exit
  // function takes it again.
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vSignal(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

// Enters the default group (or route); the root when the default is neither.
void s_vEnterDefault(U16 u16Highlight) {
  // Callers hold the lock. The highlight is passed on unchanged to whichever directory is entered.
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  if (!T_NAV_GROUP_bEnterDirectory(def, u16Highlight))
    T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), u16Highlight);
}

// Fills the record and makes it the current note in one hold of the lock, so neither the tick nor
// a draw under that lock meets a half-filled note.
void s_vShowNote(POPUP_ALARMWINDOW* pNote, void (*pDraw)(POPUP_WINDOW*, BITMAP*), char* pText, U32 u32Seconds) {
  LOCK lock;
  // The text is taken before the note is cleared: it may be the note's own text shown again.
  char text[NAV_GROUP_NOTE_BYTES] = {};
  if (pText != nullptr) NAV_GROUP_vCopyName(text, sizeof text, pText, sizeof text);
  std::memset(pNote, 0, sizeof *pNote);
  pNote->window.bActive = TRUE;
  pNote->window.pDrawFunc = pDraw;
  std::memcpy(pNote->acText, text, sizeof text);
  // Points into the record, so the caller's buffer may be reused as soon as this returns. A null
  // text stays null instead of becoming an empty string.
  pNote->pStrMessage = pText == nullptr ? nullptr : pNote->acText;
  // Compared with a count of ticks: 1 to 65534 time the note out, while 0 or a larger number
  // leaves it up until something closes it.
  pNote->nUINoteCountdown = u32Seconds;
  pNote->pExitHandleFunc = T_NAV_GROUP_vExitAlarmMessage;
  g.pPopupAlarmWindow = pNote;
  // Every note is timed from the first tick that sees it.
  g.bNoteRestart = TRUE;
  s_vSignal(SEMA_VIEW_UPDATE);
}

}  // namespace

void T_NAV_GROUP_vResetState(void) {
  LOCK lock;
  // Zero is a valid row index, so the index and item fields must be set to NAV_GROUP_NO_ITEM after
  // this clear. It also drops the note pointer before the two note records are wiped.
  std::memset(&g, 0, sizeof g);
  g.u16CurrentGroupID = NAV_GROUP_NO_ITEM;
  g.u16ParentGroupID = NAV_GROUP_NO_ITEM;
  g.u16CurrentEditGroupID = NAV_GROUP_NO_ITEM;
  g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
  g.u16NewMarkedWpUid = NAV_GROUP_NO_ITEM;
  g.u16ShowItemIDs[0] = NAV_GROUP_NO_ITEM;
  g.u16GroupIndexBackupForDelete = NAV_GROUP_NO_ITEM;
  g.bNoteRestart = TRUE;
  std::memset(&s_NoteCentre, 0, sizeof s_NoteCentre);
  std::memset(&s_NoteLeft, 0, sizeof s_NoteLeft);
  T_NAV_GROUP_vResetRouteState();
}

// Gives all three draw functions the lock that guards the manager, so a frame does not read the
// state in the middle of a change.
void T_NAV_GROUP_vNameDrawLocks(void) {
  for (DRAW_FUNCTION* pfnDraw : {T_NAV_GROUP_vRender, T_NAV_GROUP_vWaypointSettingsRender, T_NAV_GROUP_vRoveloSettingsRender})
    U_VIEW_bNameDrawLock(pfnDraw, RES_NAV_DATA);
}

void T_NAV_GROUP_vSetup(void) {
  // Comes before the layer is registered, so even its first frame is drawn under the lock.
  T_NAV_GROUP_vNameDrawLocks();
  {
    // The directory is made ready inside this scope, before the layer exists, so the first frame
    // has something to show. The scope ends before the keyboard and view calls.
    LOCK lock;
    NAV_SEAM(T_MENU_vUpdateActivateMenu)(MAIN_GRP_MENU);
    T_NAV_GROUP_vSwitchToBrowseMode();
    g.FuncPtr_MultiSelectDone = nullptr;
    g.GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    g.u16HighlightIndex = 0;
    g.InputState = STATE_ITEM_LIST;
    g.u16MaxShowItems = NAV_GROUP_ROWS;
    g.u16CurrentGroupPathDepth = 1;
    s_vEnterDefault(NAV_GROUP_NO_ITEM);
    T_NAV_GROUP_vComputeChartScale();
    // A path is built for groups only; when the default is a route this step is skipped.
    if (!NAV_bIsRouteLink(g.u16CurrentGroupID)) T_NAV_GROUP_vBuildPathFrom(g.u16CurrentGroupID);
    T_NAV_GROUP_vSwitchToBrowseMode();
  }
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEYS_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                     REGISTER_DIALOG_BOX);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_GROUP_vRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                                  nullptr);
  {
    // Set only after the keys and the layer are registered; T_NAV_GROUP_vClose clears it only
    // after giving them up.
    LOCK lock;
    g.bWPMWindowUp = TRUE;
  }
  NAV_SEAM(T_CHART_vEnableChartInPopupWindow)(TRUE);
  s_vSignal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_GROUP_vClose(void) {
  {
    LOCK lock;
    // Set first, so data messages arriving during the rest of the close no longer touch the
    // directory.
    g.InputState = STATE_SLEEP;
    // An edit left open is kept as it stands: its held deletions are made.
    T_NAV_GROUP_DATA_vHoldUnlinked(FALSE);
    // Runs after the hold is lifted, so the scan from the root sees the groups with those
    // deletions made.
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  }
  NAV_SEAM(T_CHART_vEnableChartInPopupWindow)(FALSE);
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEYS_OF_THE_MAILBOX);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_GROUP_MAIN_LAYER);
  {
    LOCK lock;
    g.bWPMWindowUp = FALSE;
  }
  NAV_SEAM(T_MENU_vUpdateActivateMenu)(NO_MENU);
}

void T_NAV_GROUP_vReset(U32) {
  // A window already asleep is left alone, so its keys and layer are not given up twice. The
  // argument is not used.
  if (g.InputState == STATE_SLEEP) return;
  T_NAV_GROUP_vClose();
}

// Shorter than T_NAV_GROUP_vClose: the held deletions, the garbage scan and the menu are not
// touched.
void T_NAV_GROUP_vShutdown(void) {
  if (g.InputState == STATE_SLEEP) return;
  {
    LOCK lock;
    g.InputState = STATE_SLEEP;
  }
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEYS_OF_THE_MAILBOX);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_GROUP_MAIN_LAYER);
  NAV_SEAM(T_CHART_vEnableChartInPopupWindow)(FALSE);
}

BOOLEAN T_NAV_GROUP_bIsWPMWindowUp(void) { return g.bWPMWindowUp; }
S32 T_NAV_GROUP_vWindowExist(void) { return g.InputState != STATE_SLEEP ? TRUE : FALSE; }
// TRUE means the window is asleep, the exact opposite of T_NAV_GROUP_vWindowExist.
BOOLEAN T_NAV_GROUP_vKeepInputStateMode(void) { return g.InputState == STATE_SLEEP ? TRUE : FALSE; }
void T_NAV_GROUP_vNavGroup(void) {}

// Gives up the keys and the layer only; the chart in the popup window, the menu and the stored
// data stay as they are.
void T_NAV_GROUP_vExitDialog(void) {
  {
    LOCK lock;
    g.InputState = STATE_SLEEP;
  }
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEYS_OF_THE_MAILBOX);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_GROUP_MAIN_LAYER);
}

// Tells whether there was a note to close. Both kinds of note carry T_NAV_GROUP_vExitAlarmMessage
// as exit function, which also clears the pointer, so a second call returns FALSE.
BOOLEAN T_NAV_GROUP_bExitNote(void) {
  POPUP_ALARMWINDOW* note = g.pPopupAlarmWindow;
  if (note == nullptr || !note->window.bActive || note->pExitHandleFunc == nullptr) return FALSE;
  note->pExitHandleFunc();
  return TRUE;
}

void T_NAV_GROUP_vHandleNewData(MESSAGE_NEW_DATA* pMessage) {
  if (pMessage == nullptr) return;
  LOCK lock;
  // Done before the tests below: new data closes a note even when the message itself is then
  // ignored.
  const bool bNoteClosed = T_NAV_GROUP_bExitNote() != FALSE;
  if (g.InputState == STATE_SLEEP) return;
  // An active popup that handles keys keeps the directory beneath it from being entered anew.
  if (g.pPopupWindow != nullptr && g.pPopupWindow->bActive && g.pPopupWindow->pKeyHandleFunc != nullptr) return;
  if (pMessage->FourCharId == FCID("CLWC")) {
    // Preset so that a fetch that writes nothing asks for no highlight.
    U32 u32Wpt = NAV_GROUP_NO_ITEM;
    H_DATABASE_bFetchU32(FCID("CLWC"), &u32Wpt, nullptr, nullptr);
    g.InputState = STATE_ITEM_LIST;
    // Enters the current group again with the fetched waypoint as the item to highlight.
    T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, static_cast<U16>(u32Wpt));
    s_vSignal(SEMA_VIEW_UPDATE);
    return;
  }
  if (pMessage->FourCharId == FCID("CLRT")) {
    U32 u32Route = 0;
    H_DATABASE_bFetchU32(FCID("CLRT"), &u32Route, nullptr, nullptr);
    log_me("[%d]%s: last saved route index = %d\n", __LINE__, __func__, static_cast<int>(u32Route));
  }
  if (bNoteClosed) s_vSignal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vRefreshDirectory(void) {
  {
    LOCK lock;
    // Search mode is left before the directory is looked at, so what follows works on the current
    // group.
    if (g.GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vExitSearch();
    // A sleeping window stays asleep: a refresh must not open it.
    if (g.InputState != STATE_SLEEP) g.InputState = STATE_ITEM_LIST;
    // The current group may have been deleted since it was entered; then the default takes its
    // place.
    if (!T_NAV_GROUP_bItemExists(g.u16CurrentGroupID)) {
      s_vEnterDefault(NAV_GROUP_NO_ITEM);
      if (!NAV_bIsRouteLink(g.u16CurrentGroupID)) T_NAV_GROUP_vBuildPathFrom(g.u16CurrentGroupID);
      if (g.InputState != STATE_ITEM_LIST) g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
    } else {
      // Remembers the item, not its row, because entering the directory can move it: item 25 in
      // row 3 is still found if it is now in row 2. A row beyond the list, NAV_GROUP_NO_ITEM
      // included, gives no item.
      const U16 high = g.u16HighlightIndex < g.u16ShowItemsCount ? g.u16ShowItemIDs[g.u16HighlightIndex] : NAV_GROUP_NO_ITEM;
      T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, high);
    }
  }
  s_vSignal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vRefreshData(void) {
  LOCK lock;
  s_vEnterDefault(NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vBuildPathFrom(T_NAV_GROUP_DATA_nGetDefaultGroup());
  // The separator is plain ASCII and has to be appended in the width of the current language's
  // text.
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_txtDefaultGroup[nCurrentLanguage()]);
  NAV_GROUP_vAppendAscii(g.strInstructionText, sizeof g.strInstructionText, ": ", wide);
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  // Only a group adds its name. With a route as default, or without a slot, the text ends after ":
  // ".
  if (NAV_bIsGroupLink(def)) {
    if (GROUP_SLOT* p = T_NAV_pGetGroupSlot(def)) {
      const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
      // The slot is used only while its status marks it as a group header.
      if (h.u8Status == NAV_KIND_GROUP_HEADER) {
        char name[NAV_GROUP_PATH_NAME] = {};
        // Copied with both sizes given, so neither the stored field nor the local buffer is
        // overrun.
        NAV_GROUP_vCopyName(name, sizeof name, h.sName, sizeof h.sName);
        NAV_GROUP_vAppendText(g.strInstructionText, sizeof g.strInstructionText, name);
      }
    }
  }
  g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
}

void T_NAV_GROUP_vSetDirectoryForRender(void) {
  LOCK lock;
  s_vEnterDefault(NAV_GROUP_NO_ITEM);
  if (!NAV_bIsRouteLink(g.u16CurrentGroupID)) T_NAV_GROUP_vBuildPathFrom(g.u16CurrentGroupID);
  // The highlight survives only while the item list has the input.
  if (g.InputState != STATE_ITEM_LIST) g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
}

void T_NAV_GROUP_vReturnToBrowseState(void) {
  LOCK lock;
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.u16SelectedCount = 0;
  g.u16HighlightIndex = 0;
  g.InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
}

// Only stores the item as newly marked; the highlighted row and the screen do not change here.
void T_NAV_GROUP_vSetCurrentHighlight(U16 u16Uid) {
  LOCK lock;
  g.u16NewMarkedWpUid = u16Uid;
}

void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char* pText, U32 u32Seconds) {
  s_vShowNote(&s_NoteCentre, T_NAV_GROUP_vDrawAlarmMessage, pText, u32Seconds);
}
void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(char* pText, U32 u32Seconds) {
  s_vShowNote(&s_NoteLeft, T_NAV_GROUP_vDrawAlarmMessageLeft, pText, u32Seconds);
}

// Returns TRUE even without a note. The record is only marked inactive, not freed, since it is
// reused.
BOOLEAN T_NAV_GROUP_vExitAlarmMessage(void) {
  LOCK lock;
  if (g.pPopupAlarmWindow != nullptr && g.pPopupAlarmWindow->window.bActive) {
    g.pPopupAlarmWindow->window.bActive = FALSE;
    g.pPopupAlarmWindow = nullptr;
  }
  return TRUE;
}

void T_NAV_vHandleUpdateNAVUITimer(void) {
  bool bClosed = false;
  // The tick never waits for the view task's frame: while RES_NAV_DATA is taken elsewhere the
  // counter runs on and the note is looked at on a later tick.
  if (++g.u32NavTimerCount > 65534) g.u32NavTimerCount = 0;
  // Returns without unlocking, as the lock was not obtained.
  if (L_MUTEX_Lock(RES_NAV_DATA) != 0) return;
  {
    POPUP_ALARMWINDOW* note = g.pPopupAlarmWindow;
    // The limits match the counter, which runs from 0 to 65534: a countdown outside 1 to 65534 is
    // not timed.
    if (note != nullptr && note->window.bActive && note->nUINoteCountdown >= 1 && note->nUINoteCountdown <= 65534) {
      if (g.bNoteRestart) {
        // The first tick that sees the note starts it at 0. With a countdown of 5 the next five
        // ticks count 1 to 5, and the fifth of them closes it.
        g.u32NavTimerCount = 0;
        g.bNoteRestart = FALSE;
      } else if (g.u32NavTimerCount == note->nUINoteCountdown) {
        note->window.bActive = FALSE;
        g.pPopupAlarmWindow = nullptr;
        g.bNoteRestart = TRUE;
        bClosed = true;
      }
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  // Signalled after the unlock, and only when a note was closed, so ordinary ticks cause no
  // redraw.
  if (bClosed) s_vSignal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vClosePopupWindow(POPUP_WINDOW* pWindow) {
  if (pWindow == nullptr) return;
  {
    LOCK lock;
    // Runs while the window still counts as active, and must leave the record itself alive because
    // bActive is written next.
    if (pWindow->pDestoryFunc != nullptr) pWindow->pDestoryFunc();
    pWindow->bActive = FALSE;
  }
  s_vSignal(SEMA_KEYCLICK_GOOD);
}

namespace {
// Takes the address of the slot so that it can clear it; an empty slot does nothing, so an answer
// runs at most once for each time it is set.
void s_vRunAnswer(void (**ppAction)(void)) {
  LOCK lock;
  void (*action)(void) = *ppAction;
  if (action == nullptr) return;
  *ppAction = nullptr;  // cleared first: the action may ask the next question
  // Runs with RES_NAV_DATA held, so the action must not wait for a task that needs this lock.
  action();
}
}  // namespace

// Uses up its own slot only: the action for the other answer stays stored. The argument is
// ignored.
void T_NAV_GROUP_vNavConfYes(U32) { s_vRunAnswer(&g.FuncPtr_NavConf_Yes); }
void T_NAV_GROUP_vNavConfNo(U32) { s_vRunAnswer(&g.FuncPtr_NavConf_No); }
