// The navigation edit dialog frame: state, opening, closing, the layer's renderer and the key
// handler that routes keys to the open dialog.
#include "nav/edit/t_nav_edit.h"

#include "base/layer_id.h"
#include "chart/sources/u_chart_generic_lakes.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_language.h"
#include "nav/edit/t_nav_edit_ais.h"
#include "nav/edit/t_nav_edit_rinfo.h"
#include "nav/edit/t_nav_edit_route.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/edit/t_nav_edit_track.h"
#include "nav/edit/t_nav_edit_wpt.h"
#include "nav/manager/t_nav_conf.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/nav_seams.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"

namespace {

// All 16 key bits except 0x10, the cursor key, which is registered on its own because it needs
// repeat and four directions.
constexpr U32 KEYS_ALL_BUT_CURSOR = 0xFFEF;
// Includes the cursor bit, so one call covers the keys of both registrations, bit 0 excepted.
constexpr U32 KEYS_OF_THE_MAILBOX = 0xFFFE;

NAV_EDIT_STATE s_eNavEditState = NAV_EDIT_NONE;
// The state to go back to when the point action ends; T_NAV_EDIT_vResetState_PointAction reads and
// clears it.
NAV_EDIT_STATE s_eNavEditStateSaved = NAV_EDIT_NONE;
DB_TEXT_TABLE s_pNavEditTitle = nullptr;
U16 s_au16SortedIndexes[NAV_EDIT_SORTED_MAX];

// Holds RES_NAV_EDIT until the end of the enclosing scope, on every return path. The mutex must be
// recursive, since functions here call one another while holding it, as T_NAV_EDIT_vReset does
// with T_NAV_EDIT_vClose.
struct EDIT_LOCK : L_MUTEX_SCOPE {
  EDIT_LOCK() : L_MUTEX_SCOPE(RES_NAV_EDIT) {}
};

// Rule 4 of the frame: keys no dialog state takes.
BOOLEAN s_bOtherKey(const MSG_KEY_CHANGE* pMsg) {
  switch (pMsg->key) {
    case KEY_BIT_INFO:
    case KEY_BIT_GOTO:
    case KEY_BIT_ZOOM_IN:
    case KEY_BIT_ZOOM_OUT:
    case KEY_BIT_MARK:
      // These five keys are answered with the bad click and reported as used, so they do not act
      // on anything behind the open dialog.
      T_NAV_EDIT_vClick(FALSE);
      T_NAV_EDIT_vRedraw();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// ---- Helpers of the dialogs

void T_NAV_EDIT_vClick(BOOLEAN bGood) { NAV_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
void T_NAV_EDIT_vRedraw(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE); }

const char* T_NAV_EDIT_pcText(DB_TEXT_TABLE pTable, U32 u32Language) {
  // The empty text in both widths (a 16-bit reader takes two bytes for its end).
  static const char s_acEmpty[2] = {0, 0};
  if (pTable == nullptr) return s_acEmpty;
  // A language out of range and a missing translation both fall back to entry 0, and a missing
  // entry 0 to the empty text, so callers do not get null.
  const char* pc = u32Language < DB_LANGUAGE_COUNT ? pTable[u32Language] : nullptr;
  if (pc == nullptr) pc = pTable[0];
  return pc != nullptr ? pc : s_acEmpty;
}

S32 T_NAV_EDIT_s32DialogX(void) {
  // A 410-wide dialog at 614 ends at 1024, so 614 is the rightmost left edge. The dialog is
  // centred between the origin and 1024: origin 400 gives 400 + 214 / 2 = 507, and an origin of
  // 614 or more gives 614.
  const S32 o = static_cast<S32>(NAV_SEAM(T_INFO_u32XOrigin)() > 614 ? 614 : NAV_SEAM(T_INFO_u32XOrigin)());
  return o + (614 - o) / 2;
}

// One buffer serves all the lists, and the pointer is handed out without locking: the caller must
// hold RES_NAV_EDIT for as long as it uses the entries.
U16* T_NAV_EDIT_pu16SortedIndexes(void) { return s_au16SortedIndexes; }

// ---- State

NAV_EDIT_STATE T_NAV_EDIT_eGetState(void) {
  // The lock covers only the read; a caller that acts on the answer must hold RES_NAV_EDIT itself,
  // or the state may have changed by then.
  EDIT_LOCK lock;
  return s_eNavEditState;
}
BOOLEAN T_NAV_EDIT_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue) {
  // Held across the whole query, so that state, title and highlighted entry belong to the same
  // dialog.
  EDIT_LOCK lock;
  // The four outputs are left untouched in this case.
  if (s_eNavEditState == NAV_EDIT_NONE) return FALSE;
  *pKind = "dialog";
  *pTitle = s_pNavEditTitle != nullptr && s_pNavEditTitle[0] != nullptr ? s_pNavEditTitle[0] : "";
  // Cleared first, because most states set no row and the caller's old text would otherwise
  // remain.
  pRow->clear();
  pValue->clear();
  if (s_eNavEditState == NAV_EDIT_SELECT_WAYPOINT) {
    const WPT_SEL sel = T_NAV_EDIT_sGetWptSel();
    // A negative position means no entry to show, and the row stays empty.
    if (sel.nPosition >= 0) {
      char acText[64];
      T_NAV_EDIT_vWptSelEntryText(static_cast<U32>(sel.nPosition), acText, sizeof acText);
      *pRow = acText;
    }
  } else if (s_eNavEditState == NAV_EDIT_SELECT_TWR_POINT) {
    const TWR_POINT_SEL sel = T_NAV_EDIT_sGetTwrPointSel();
    if (sel.nPosition >= 0) {
      char acText[64];
      T_NAV_EDIT_vTwrPointSelEntryText(static_cast<U32>(sel.nPosition), acText, sizeof acText);
      *pRow = acText;
    }
  } else if (s_eNavEditState == NAV_AIS_LIST) {
    const AIS_LIST list = T_NAV_EDIT_sGetAisList();
    if (list.nMMSI != 0) *pRow = std::to_string(list.nMMSI);
  }
  return TRUE;
}

void T_NAV_EDIT_vSetState(NAV_EDIT_STATE eState) {
  EDIT_LOCK lock;
  // Changes the state word alone, for moves between states of an open frame. Closing must go
  // through T_NAV_EDIT_vClose: with NONE set here, that function would return early and leave keys
  // and layer registered.
  s_eNavEditState = eState;
}
void T_NAV_EDIT_vSetSavedState(NAV_EDIT_STATE eState) {
  EDIT_LOCK lock;
  s_eNavEditStateSaved = eState;
}
NAV_EDIT_STATE T_NAV_EDIT_eGetSavedState(void) {
  EDIT_LOCK lock;
  return s_eNavEditStateSaved;
}
DB_TEXT_TABLE T_NAV_EDIT_pGetTitle(void) {
  EDIT_LOCK lock;
  return s_pNavEditTitle;
}

void T_NAV_EDIT_vNameDrawLocks(void) {
  // The AIS list draws through a function of its own, so it is named beside the frame's renderer.
  for (DRAW_FUNCTION* pfnDraw : {T_NAV_EDIT_vRender, T_NAV_vAisRenderTargetList}) U_VIEW_bNameDrawLock(pfnDraw, RES_NAV_EDIT);
}

void T_NAV_EDIT_vOpen(NAV_EDIT_STATE eState, DB_TEXT_TABLE pTitle, DRAW_FUNCTION* pfnDraw) {
  // Before the layer is registered: the view task draws the dialogs under RES_NAV_EDIT.
  T_NAV_EDIT_vNameDrawLocks();
  // A dialog's own draw function needs the same lock, or it could read the dialog records while a
  // key changes them.
  if (pfnDraw != nullptr) U_VIEW_bNameDrawLock(pfnDraw, RES_NAV_EDIT);
  // Held to the end, so a frame drawn under this lock sees the dialog fully opened.
  EDIT_LOCK lock;
  s_pNavEditTitle = pTitle;
  s_eNavEditState = eState;
  // Two registrations, because repeat and direction settings apply to a whole call: the cursor key
  // repeats in four directions, the others do not repeat.
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEYS_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                          REGISTER_DIALOG_BOX);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  NAV_SEAM(U_VIEW_bRegisterLayer)(pfnDraw != nullptr ? pfnDraw : T_NAV_EDIT_vRender, NAV_EDIT_LAYER, USED_BY_ALL,
                                       0, 0, TRUE, nullptr, nullptr, nullptr);
}

void T_NAV_EDIT_vClose(void) {
  EDIT_LOCK lock;
  // Makes closing repeatable: keys and layer are unregistered once for an opening, and a call with
  // no dialog open does nothing.
  if (s_eNavEditState == NAV_EDIT_NONE) return;
  // The title is left as it is; T_NAV_EDIT_bShownScreen does not report it while the state is
  // NONE.
  s_eNavEditState = NAV_EDIT_NONE;
  s_eNavEditStateSaved = NAV_EDIT_NONE;
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEYS_OF_THE_MAILBOX);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_EDIT_LAYER);
}

void T_NAV_EDIT_vResetState(void) { T_NAV_EDIT_vClose(); }

void T_NAV_EDIT_vReset(U32 u32Priority) {
  // Keeps another task from opening a dialog between the closing and the write below. The write
  // happens even when no dialog was open.
  EDIT_LOCK lock;
  T_NAV_EDIT_vClose();
  H_DATABASE_bUpdateEverythingU32(FCID("SNWS"), 0, u32Priority, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
}

void T_NAV_EDIT_vResetState_PointAction(void) {
  EDIT_LOCK lock;
  // Returns from the action to the list it was started from: with state 13 and saved state 12, the
  // state becomes 12 and the saved one 0. The state to return to must have been saved beforehand.
  // In any other state only the saved one is cleared.
  if (s_eNavEditState == NAV_EDIT_SELECT_TWR_POINT_ACTION) s_eNavEditState = s_eNavEditStateSaved;
  s_eNavEditStateSaved = NAV_EDIT_NONE;
}

// ---- Drawing

void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // Taken again inside the view task's draw lock, which works because the mutex is recursive; it
  // also covers a call from elsewhere.
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  switch (s_eNavEditState) {
    case NAV_EDIT_SELECT_TRACK:
      T_NAV_vSelectTrackRender(pBitmap);
      break;
    case NAV_EDIT_TRACK:
      T_NAV_vEditTrackRender(pBitmap);
      break;
    // Both appearance states share one renderer, which tells them apart by the state passed to it.
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK_DEFAULT:
      T_NAV_vTrackAppearanceRender(pBitmap, s_eNavEditState, s_pNavEditTitle);
      break;
    case NAV_EDIT_SELECT_WAYPOINT:
      T_NAV_vSelectWaypointRender(pBitmap);
      break;
    case NAV_EDIT_SELECT_ROUTE:
      T_NAV_vSelectRouteRender(pBitmap);
      break;
    case NAV_EDIT_WAYPOINT:
      T_NAV_vEditWaypointRender(pBitmap);
      break;
    case NAV_EDIT_ROUTE:
      T_NAV_vEditRouteRender(pBitmap);
      break;
    case NAV_EDIT_ROUTE_INFO:
      T_NAV_vRouteInfoRender(pBitmap);
      break;
    case NAV_EDIT_AIS_CPA_LIMIT:
      T_NAV_vAisLimitsRender(pBitmap, s_pNavEditTitle);
      break;
    case NAV_AIS_LIST:
      // The list registers its own draw function; drawn here too when the frame's is asked.
      T_NAV_vAisRenderTargetList(pBitmap, psWindowSpec);
      break;
    // The point list is drawn the same way while an action on one of its points is open.
    case NAV_EDIT_SELECT_TWR_POINT:
    case NAV_EDIT_SELECT_TWR_POINT_ACTION:
      T_NAV_vSelectTWRPointRender(pBitmap);
      break;
    // A frame that was already due when the dialog closed ends up here and draws nothing.
    default:  // none
      break;
  }
}

// ---- Keys

BOOLEAN T_NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  // FALSE means the key was not used, so the caller can offer it elsewhere.
  if (s_eNavEditState == NAV_EDIT_NONE || pMsg == nullptr) return FALSE;
  if (pMsg->state != KEY_DOWN) return FALSE;
  // Most dialogs are offered only EXIT and the cursor key; their other keys fall through to
  // s_bOtherKey at the end.
  const bool bExitOrCursor = pMsg->key == KEY_BIT_EXIT || pMsg->key == KEY_BIT_CURSOR;
  BOOLEAN bUsed = FALSE;
  switch (s_eNavEditState) {
    case NAV_EDIT_SELECT_TRACK:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bSelectTrackKeys(pMsg);
      break;
    case NAV_EDIT_TRACK:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bEditTrackKeys(pMsg);
      break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK_DEFAULT:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bTrackAppearanceKeys(s_eNavEditState, pMsg);
      break;
    case NAV_EDIT_SELECT_WAYPOINT:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bSelectWaypointKeys(pMsg);
      break;
    case NAV_EDIT_SELECT_ROUTE:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bSelectRouteKeys(pMsg);
      break;
    case NAV_EDIT_WAYPOINT:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bEditWaypointKeys(pMsg);
      break;
    case NAV_EDIT_ROUTE:
      // The route editor is offered every pressed key, as are the AIS limits below, so neither is
      // filtered by bExitOrCursor.
      bUsed = T_NAV_vEditRouteHandleKeys(pMsg);
      break;
    case NAV_EDIT_ROUTE_INFO:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bRouteInfoKeys(pMsg);
      break;
    case NAV_EDIT_SELECT_TWR_POINT:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bSelectTWRPointKeys(pMsg);
      break;
    case NAV_EDIT_SELECT_TWR_POINT_ACTION:
      if (bExitOrCursor) bUsed = T_NAV_EDIT_bSelectTWRPointActionKeys(pMsg);
      break;
    case NAV_EDIT_AIS_CPA_LIMIT:
      bUsed = T_NAV_EDIT_bAisLimitsKeys(pMsg);
      break;
    case NAV_AIS_LIST:
      // The target list takes every key but power; those it has no use for give the bad click.
      if (pMsg->key == KEY_BIT_POWER) return FALSE;
      if (!T_NAV_EDIT_bAisListKeys(pMsg)) T_NAV_EDIT_vClick(FALSE);
      // Returns directly, past the common ending: the list has already answered unused keys, and
      // s_bOtherKey would click a second time.
      T_NAV_EDIT_vRedraw();
      return TRUE;
    // All thirteen dialog states have a case above, so only a value outside the enumeration
    // arrives here.
    default:
      // A state of no dialog: its keys pass as rule 4 says; EXIT closes it.
      if (pMsg->key == KEY_BIT_EXIT) {
        T_NAV_EDIT_vClose();
        T_NAV_EDIT_vClick(TRUE);
        bUsed = TRUE;
      }
      break;
  }
  if (bUsed) {
    // The handler may have closed the dialog or changed its state, so the redraw is asked for
    // without looking at the state again.
    T_NAV_EDIT_vRedraw();
    return TRUE;
  }
  // Also reached when a dialog declines EXIT or the cursor key; s_bOtherKey does not know those,
  // so they are reported as unused.
  return s_bOtherKey(pMsg);
}
