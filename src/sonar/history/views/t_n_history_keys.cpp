// The keys of the sonar views.
#include "sonar/history/views/t_n_history_keys.h"

#include <algorithm>
#include <atomic>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/t_n_history_queries.h"
#include "sonar/history/ppi/t_n_history_sweep_keys.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/sonar_seams.h"

namespace {

// Written by the history task's keys and by the menu task's actions that open a dialog, read by
// the dialogs' draws on the view task: each field whole.
struct DIALOG {
  std::atomic<BOOLEAN> bActive{FALSE};
  std::atomic<U32> u32Row{0};
  // The row is stored before the flag, so a draw that sees the dialog turn active through this
  // call also finds the row that belongs to it. Swapping the two stores could show the row of the
  // previous opening.
  void vSet(BOOLEAN bNowActive, U32 u32NowRow) {
    u32Row = u32NowRow;
    bActive = bNowActive;
  }
};
DIALOG s_aDialog[3];
// Indexed by ENHANCE_DIALOG, as are s_aDialog and the row table in s_vDialogKey. The order must
// follow the enum values in all three.
constexpr LAYER_ID s_aeDialogLayer[3] = {SI_ENHANCE_LAYER, DI_ENHANCE_LAYER, SWEEP_ENHANCE_LAYER};

// What vCheckKeyRegistration believes to be registered. It compares these flags with what the new
// pane needs, and so calls the keyboard mostly on changes.
BOOLEAN s_bInfoRegistered = FALSE;
BOOLEAN s_bCursorRegistered = FALSE;
// While TRUE, vCheckKeyRegistration does not newly register the cursor key. A cursor key that is
// already registered stays until the view is left.
std::atomic<BOOLEAN> s_bDeployQuestion{FALSE};

void s_vGood() { SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad() { SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }

void s_vRegister(U32 keys, BOOLEAN bCursor) {
  if (bCursor) SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, keys, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
  else SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, keys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
}
void s_vUnregister(U32 keys) { SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, keys); }

LAYER_ID s_eView(S32 v) { return v == UNKNOWN_VIEW ? SONAR_SEAM(U_VIEW_eCurrentView)() : static_cast<LAYER_ID>(v); }
SPLIT_WINDOW_TYPE s_eSplit(S32 s) {
  return s == UNKNOWN_SPLIT ? SONAR_SEAM(U_VIEW_eCurrentSplit)() : static_cast<SPLIT_WINDOW_TYPE>(s);
}

// The 360 pane: the 360 view, or the right pane of the 360 split views.
bool s_b360(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  return v == SONAR_PPI_DISPLAY_VIEW_PRIORITY ||
         ((v == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || v == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY) && s == SPLIT_RIGHT_WINDOW);
}
bool s_bZoomView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  return v == SONAR_ZOOM_VIEW_PRIORITY || v == SONAR_ZOOM_ICE_VIEW_PRIORITY ||
         (v == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && s == SPLIT_RIGHT_WINDOW);
}

bool s_bIn(U32 t, std::initializer_list<U32> list) { return std::find(list.begin(), list.end(), t) != list.end(); }

// The default is returned both when the fetch fails and when the item is there but flagged
// invalid.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, &u, &bValid, nullptr) && bValid ? u : u32Default;
}

// ---- Zoom keys
// TRUE when the item took a new value.
BOOLEAN s_bStepU32(FOURCHARID id, BOOLEAN bUp, U32 lo, U32 hi) {
  // Both limits are tested before the step, so u = 0 with lo = 0 cannot wrap round on a down key.
  // At a limit the old value is written back unchanged: with 1 to 20 and u = 20, an up key gives
  // the bad click, stores 20 again and returns FALSE. A stored value beyond a limit can still step
  // back towards the range.
  U32 u = 0;
  if (!H_DATABASE_bFetchU32(id, &u, nullptr, nullptr)) return FALSE;
  if ((bUp && u >= hi) || (!bUp && u <= lo)) {
    s_vBad();
    H_DATABASE_bUpdateValueU32(id, u, P_NORMAL);
    return FALSE;
  }
  s_vGood();
  H_DATABASE_bUpdateValueU32(id, bUp ? u + 1 : u - 1, P_NORMAL);
  return TRUE;
}
void s_vStepU32(FOURCHARID id, BOOLEAN bUp, U32 lo, U32 hi) { s_bStepU32(id, bUp, lo, hi); }
// A new inset factor: the picture is frozen under the cursor, so no new ping redraws it; the
// view is asked for a frame that builds the inset at once.
void s_vStepInset(FOURCHARID id, BOOLEAN bUp) {
  if (s_bStepU32(id, bUp, 0, 3)) SONAR_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}
// The signed twin of s_bStepU32, for ranges that reach below zero. Compared unsigned, -1 would
// look larger than 20 and the up key would be refused.
void s_vStepS32(FOURCHARID id, BOOLEAN bUp, S32 lo, S32 hi) {
  S32 s = 0;
  if (!H_DATABASE_bFetchS32(id, &s, nullptr, nullptr)) return;
  if ((bUp && s >= hi) || (!bUp && s <= lo)) {
    s_vBad();
    H_DATABASE_bUpdateValueS32(id, s, P_NORMAL);
    return;
  }
  s_vGood();
  H_DATABASE_bUpdateValueS32(id, bUp ? s + 1 : s - 1, P_NORMAL);
}

// The first matching pane takes the key, so the order of the tests matters: the last two branches
// serve whatever is neither a 2D, side, 360 nor down pane. With the cursor active, the side and
// down panes step the inset factor instead of the sensitivity.
void s_vZoom(BOOLEAN bUp) {
  const LAYER_ID v = SONAR_SEAM(U_VIEW_eCurrentView)();
  const SPLIT_WINDOW_TYPE s = SONAR_SEAM(U_VIEW_eCurrentSplit)();
  const BOOLEAN cursor = T_N_HISTORY_Cursor().bActive;
  if (T_N_HISTORY_bIs2DZoomKeyView(v, s)) s_vStepU32(FCID("SSS2"), bUp, 1, 20);
  else if (T_N_HISTORY_bIsSideImageView(v, s)) {
    if (cursor) s_vStepInset(FCID("ISIZ"), bUp);
    else s_vStepS32(FCID("SSSS"), bUp, -10, 20);
  } else if (s_b360(v, s)) {
    T_N_HISTORY_vSweepZoomKey(bUp);
  } else if (T_N_HISTORY_bIsDownImageView(v, s)) {
    if (cursor) s_vStepInset(FCID("IDIZ"), bUp);
    else s_vStepS32(FCID("SDSS"), bUp, -10, 20);
  } else if (SonarViewInfo.bBottomLockZoom) {
    s_vBad();
  } else {
    BOOLEAN bValid = FALSE;
    U32 u = 0;
    // Unlike the other items, this one must also be valid before it is stepped. Otherwise the key
    // is dropped without a click.
    if (!H_DATABASE_bFetchU32(FCID("SSZL"), &u, &bValid, nullptr) || !bValid) return;
    s_vStepU32(FCID("SSZL"), bUp, 0, 3);
  }
}

// ---- INFO
constexpr FOURCHARID F4 = FCID("SSF4"), F5 = FCID("SSF5"), F1 = FCID("SSF1");

// Steps F4, F5, F1 and back to F4 when the imaging capability is set, else just between F4 and F5.
// A stored F1 still leads back to F4 without the capability, and an unlisted value comes back
// unchanged.
FOURCHARID s_fNextWide(FOURCHARID f) {
  if (f == F4) return F5;
  if (f == F5) return T_N_HISTORY_pCopies()->bVexaImagingCapable ? F1 : F4;
  if (f == F1) return F4;
  return f;
}
// A value that is neither a nor b is kept, so a stored F1 stays F1 when the pair is F4 and F5.
FOURCHARID s_fToggle(FOURCHARID f, FOURCHARID a, FOURCHARID b) { return f == a ? b : f == b ? a : f; }

// The transducer type in YST1 and the chirp switch decide which one of three items is stepped:
// YICA, YSSV or YCFT. The good click comes first, whether or not the type has anything to step.
void s_v2DCheck() {
  s_vGood();
  const U32 mask = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  BOOLEAN chirp = FALSE;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("YCFE"), &chirp, &bValid, nullptr) || !bValid) chirp = FALSE;
  const U32 t = s_u32Fetch(FCID("YST1"), 0);
  // These types cycle the cone angle 0, 1, 2 and back to 0, and type 27 joins them when chirp is
  // off. A stored value above 2 also restarts at 0.
  if (s_bIn(t, {28, 29, 30, 31, 33, 34, 35}) || (t == 27 && !chirp)) {
    const U32 cone = s_u32Fetch(FCID("YICA"), T_N_HISTORY_pCopies()->eConeAngleSelection);
    H_DATABASE_bUpdateValueU32(FCID("YICA"), cone + 1 <= 2 ? cone + 1 : 0, P_NORMAL);
    return;
  }
  if (!chirp) {
    U32 b = 0;
    H_DATABASE_bFetchU32(FCID("YSSV"), &b, nullptr, nullptr);
    // A type steps only if the model supports the matching beam bit. The first two groups run 0,
    // 1, 5, 0, with an unknown value going to 0; type 15 swaps 0 and 1, with an unknown value
    // going to 1. When nothing matches, b is written back as it was read.
    if ((s_bIn(t, {4, 5, 8, 18, 22, 25}) && (mask & 0x4) != 0) ||
        (s_bIn(t, {1, 2, 9, 10, 11, 17, 24, 26}) && (mask & 0x2) != 0))
      b = b == 0 ? 1 : b == 1 ? 5 : 0;
    else if (t == 15 && (mask & 0x8) != 0)
      b = b == 1 ? 0 : 1;
    H_DATABASE_bUpdateValueU32(FCID("YSSV"), b, P_NORMAL);
    return;
  }
  U32 c = 0;
  H_DATABASE_bFetchU32(FCID("YCFT"), &c, nullptr, nullptr);
  // Each group has its own cycle, here 12, 13, 16 and back to 12. A value outside the cycle enters
  // at its first step: 15 left over from a type of the next group becomes 12. Types 19, 20 and 21
  // have a single value each, and an unlisted type keeps c.
  if (s_bIn(t, {1, 2, 9, 10, 11, 17, 24, 26})) c = c == 12 ? 13 : c == 13 ? 16 : 12;
  else if (s_bIn(t, {4, 5, 8, 18, 22, 25})) c = c == 11 ? 13 : c == 13 ? 15 : 11;
  else if (t == 15) c = c == 13 ? 17 : 13;
  else if (t == 19) c = 11;
  else if (t == 20) c = 12;
  else if (t == 21) c = 13;
  else if (t == 23) c = c == 11 ? 12 : c == 12 ? 14 : 11;
  H_DATABASE_bUpdateValueU32(FCID("YCFT"), c, P_NORMAL);
}

// An unsupported type leaves before the write, so YSIF stays untouched. The three groups differ in
// which of F4, F5 and F1 they may reach.
void s_vSideCheck() {
  const U32 t = s_u32Fetch(FCID("YST3"), 0);
  FOURCHARID f = s_u32Fetch(FCID("YSIF"), F4);
  if (t == 26 || t == 31) f = s_fNextWide(f);
  else if (t == 10) f = s_fToggle(f, F4, F5);
  else if (t == 33 || t == 34) f = s_fToggle(f, F4, F1);
  else {
    s_vBad();
    return;
  }
  s_vGood();
  H_DATABASE_bUpdateValueU32(FCID("YSIF"), f, P_NORMAL);
}

// Some types start from the side imaging item YSIF, others from YDIF, and the rest from F4. Types
// 10 and 34 also write back to YSIF, the item s_vSideCheck steps, so for them one key press
// changes the frequency of both pictures.
void s_vDownCheck() {
  const U32 t = s_u32Fetch(FCID("YST2"), 0);
  FOURCHARID f = F4;
  if (s_bIn(t, {5, 9, 10, 16, 25, 34})) f = s_u32Fetch(FCID("YSIF"), F4);
  else if (s_bIn(t, {15, 17, 18, 26, 28, 30, 31, 33, 35})) f = s_u32Fetch(FCID("YDIF"), F4);
  if (s_bIn(t, {26, 28, 30, 31, 33, 35})) {
    f = s_fNextWide(f);
    s_vGood();
  } else if (s_bIn(t, {10, 15, 17, 18})) {
    f = s_fToggle(f, F4, F5);
    s_vGood();
  } else if (t == 34) {
    f = s_fToggle(f, F4, F1);
    s_vGood();
  } else {
    s_vBad();
  }
  // Written after a bad click too: type 5 cannot step, yet the value read from YSIF is stored in
  // YDIF.
  H_DATABASE_bUpdateValueU32(t == 10 || t == 34 ? FCID("YSIF") : FCID("YDIF"), f, P_NORMAL);
}

void s_vInfo() {
  const LAYER_ID v = SONAR_SEAM(U_VIEW_eCurrentView)();
  const SPLIT_WINDOW_TYPE s = SONAR_SEAM(U_VIEW_eCurrentSplit)();
  if (T_N_HISTORY_bIs2DCheckKeyView(v, s)) s_v2DCheck();
  else if (T_N_HISTORY_bIsSideImageView(v, s)) s_vSideCheck();
  else if (T_N_HISTORY_bIsDownImageView(v, s)) s_vDownCheck();
  else if (s_b360(v, s)) T_N_HISTORY_vSweepInfoKey();
}

// ---- Enhance dialogs
void s_vCloseDialog(ENHANCE_DIALOG e) {
  // Cleared before the layer is unregistered, so a draw that checks the flag from here on finds
  // the dialog closed. The row is left alone, since vSet gives a new one at the next opening.
  s_aDialog[e].bActive = FALSE;
  s_vUnregister(HISTORY_KEYS_BUT_CURSOR);
  s_vUnregister(HISTORY_KEY_CURSOR);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(s_aeDialogLayer[e]);
}

struct ROW {
  FOURCHARID id;
  S32 lo, hi;  // 0 / 1 for the contour switch
};

void s_vDialogKey(ENHANCE_DIALOG e, CURSOR_POSITION dir) {
  // One line per dialog in ENHANCE_DIALOG order, one entry per row. The zero entry fills up the DI
  // line and is not reached, because that dialog ends at row 3.
  static const ROW rows[3][4] = {
      {{FCID("SSSS"), -10, 20}, {FCID("SSSN"), 1, 20}, {FCID("SSSL"), 0, 3}, {FCID("SITM"), 0, 1}},
      {{FCID("SDSS"), -10, 20}, {FCID("SDSN"), 1, 20}, {FCID("SDSL"), 0, 3}, {0, 0, 0}},
      {{FCID("SMSS"), 1, 20}, {FCID("SMSN"), 1, 20}, {FCID("SMSL"), 0, 3}, {FCID("SMTM"), 0, 1}},
  };
  DIALOG& d = s_aDialog[e];
  const U32 last = e == ENHANCE_DIALOG_DI ? 3 : 4;
  // The row read once: a menu action may open the dialog afresh meanwhile.
  U32 row = d.u32Row;
  // Keeps the index row - 1 below inside the table. The key is not lost: it acts at once from row
  // 1.
  if (row > last) d.u32Row = row = 1;
  if (row == 0) {
    // A dialog opens with no row chosen: up or down chooses the first row.
    if (dir == CURSOR_NORTH || dir == CURSOR_SOUTH) {
      d.u32Row = 1;
      s_vGood();
    } else if (dir == CURSOR_EAST || dir == CURSOR_WEST) {
      s_vBad();
    }
    return;
  }
  if (dir == CURSOR_NORTH || dir == CURSOR_SOUTH) {
    const bool up = dir == CURSOR_NORTH;
    if ((up && row == 1) || (!up && row == last)) {
      s_vBad();
      return;
    }
    d.u32Row = up ? row - 1 : row + 1;
    s_vGood();
    return;
  }
  // Diagonal directions do nothing in a dialog, not even a click.
  if (dir != CURSOR_EAST && dir != CURSOR_WEST) return;
  const ROW& r = rows[e][row - 1];
  U32 u = 0;
  if (!H_DATABASE_bFetchU32(r.id, &u, nullptr, nullptr)) return;
  // The sensitivity rows go below zero: compare as signed values.
  const S32 value = static_cast<S32>(u);
  const bool east = dir == CURSOR_EAST;
  // A refused step writes nothing here, unlike in s_bStepU32. For a sensitivity row, 0xFFFFFFF6
  // reads as -10, so west is refused and east stores -9. On a 0 / 1 row, east switches on and west
  // switches off.
  if ((east && value >= r.hi) || (!east && value <= r.lo)) {
    s_vBad();
    return;
  }
  H_DATABASE_bUpdateValueU32(r.id, static_cast<U32>(east ? value + 1 : value - 1), P_NORMAL);
  s_vGood();
}

// ---- Cursor
void s_vMoveCursor(const MSG_KEY_CHANGE& m) {
  // A first press moves one pixel and a held key speeds up: count 5 gives 10, and count 128 or
  // more gives 256. Capping the count before doubling keeps the product from overflowing.
  const S32 step = m.count < 2 ? 1 : static_cast<S32>(std::min<U32>(2 * std::min<U32>(m.count, 128), 256));
  const T_N_HISTORY_CURSOR c = T_N_HISTORY_Cursor();
  // Wide enough that neither the step nor the gap arithmetic below can overflow before the clamp.
  S64 x = c.Position.x, y = c.Position.y;
  switch (m.cursor) {
    // Cursor y grows upwards, which is why the clamp below runs from the clip bottom to the clip
    // top.
    case CURSOR_NORTH: y += step; break;
    case CURSOR_NORTH_EAST: y += step; x += step; break;
    case CURSOR_EAST: x += step; break;
    case CURSOR_SOUTH_EAST: y -= step; x += step; break;
    case CURSOR_SOUTH: y -= step; break;
    case CURSOR_SOUTH_WEST: y -= step; x -= step; break;
    case CURSOR_WEST: x -= step; break;
    case CURSOR_NORTH_WEST: y += step; x -= step; break;
    default: break;
  }
  const bool right = m.cursor == CURSOR_NORTH_EAST || m.cursor == CURSOR_EAST || m.cursor == CURSOR_SOUTH_EAST;
  const bool left = m.cursor == CURSOR_SOUTH_WEST || m.cursor == CURSOR_WEST || m.cursor == CURSOR_NORTH_WEST;
  const LAYER_ID v = SONAR_SEAM(U_VIEW_eCurrentView)();
  const SPLIT_WINDOW_TYPE s = SONAR_SEAM(U_VIEW_eCurrentSplit)();
  const T_N_HISTORY_COPIES& copies = *T_N_HISTORY_pCopies();
  if (right && (v == SONAR_ZOOM_VIEW_PRIORITY || v == SONAR_ZOOM_ICE_VIEW_PRIORITY)) {
    // Over the gap between the zoomed and the unzoomed picture the cursor jumps across.
    const S64 W = std::min<U32>(copies.u32UnZoomedWidth, 1024);
    const S64 w = T_N_HISTORY_u32LvsWidth(copies.u32SonarZoomLvsWidth, copies.fZoomViewLvsWidthMultiplier, 1024);
    const S64 Z = w != 0 ? W + w - 3 : W;
    // With W = 512 and w = 256, Z is 765 and the gap covers x 256 to 258, so a move that lands
    // there goes on to 259. Moves to the left are not adjusted here.
    if (x > 1020 - Z && x < 1024 - Z) x = 1024 - Z;
  }
  if ((right || left) && (v == SONAR_DUAL_BEAM_VIEW_PRIORITY || v == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY)) {
    const S64 a = copies.eDataBoxOption == DATA_BOXES_ON ? 589 : 509;
    // The divider between the two beams is three pixels wide. With the data boxes on, x 590 to 592
    // becomes 593 when moving right and 589 when moving left.
    if (x > a && x < a + 4) x = right ? a + 4 : a;
  }
  const WINDOW_LOCATION w = c.Window;
  // Clamping comes after the jumps, so a jump cannot leave the window. The inner max keeps the
  // upper bound from falling below the lower one, which std::clamp does not allow; an inverted
  // window pins the cursor to its left or bottom edge.
  x = std::clamp<S64>(x, w.s32ClipLeft, std::max(w.s32ClipLeft, w.s32ClipRight));
  y = std::clamp<S64>(y, w.s32ClipBottom, std::max(w.s32ClipBottom, w.s32ClipTop));
  T_N_HISTORY_vSetCursorPosition({static_cast<S32>(x), static_cast<S32>(y)});
  if (T_N_HISTORY_bIsMyCursorView(v, s)) {
    if (T_N_HISTORY_bIsCursorVerticalPane(v, s)) vUpdateSonarCursorPositionVerticalScroll();
    else vUpdateSonarCursorPositionHorizScroll(w.s32ClipRight);
  }
  // Repeats of a held key stay silent.
  if (m.count == 1) s_vGood();
}

void s_vCursor(const MSG_KEY_CHANGE& m) {
  // An open dialog takes the cursor keys ahead of the picture, and SI wins over 360 and 360 over
  // DI if more than one is active.
  if (s_aDialog[ENHANCE_DIALOG_SI].bActive) return s_vDialogKey(ENHANCE_DIALOG_SI, m.cursor);
  if (s_aDialog[ENHANCE_DIALOG_360].bActive) return s_vDialogKey(ENHANCE_DIALOG_360, m.cursor);
  if (s_aDialog[ENHANCE_DIALOG_DI].bActive) return s_vDialogKey(ENHANCE_DIALOG_DI, m.cursor);
  if (s_b360(SONAR_SEAM(U_VIEW_eCurrentView)(), SONAR_SEAM(U_VIEW_eCurrentSplit)())) {
    T_N_HISTORY_vSweepCursorKey(m.count, m.cursor);
    return;
  }
  // The first press just brings up the cursor, without moving it. Moves start with the next key
  // message.
  if (!T_N_HISTORY_Cursor().bActive) {
    T_N_HISTORY_vSetCursorActive();
    if (m.count == 1) s_vGood();
    return;
  }
  s_vMoveCursor(m);
}

void s_vExit() {
  const U32 sweep = s_MSSObject.SweepingSetting;
  // The 360 sweep settings take EXIT themselves.
  if (sweep == 1 || sweep == 3 || sweep == 5) {
    T_N_HISTORY_bSweepExitKey();
    return;
  }
  // Tested before heading-offset editing, so EXIT closes an open 360 dialog first and leaves the
  // edit for the next press.
  if (s_aDialog[ENHANCE_DIALOG_360].bActive) {
    s_vCloseDialog(ENHANCE_DIALOG_360);
    s_vGood();
    return;
  }
  // Heading-offset editing drops the edit.
  if (T_N_HISTORY_bSweepExitKey()) return;
  // One press closes one thing: the return keeps the cursor as it is when a dialog was open.
  for (ENHANCE_DIALOG e : {ENHANCE_DIALOG_SI, ENHANCE_DIALOG_DI}) {
    if (s_aDialog[e].bActive) {
      s_vCloseDialog(e);
      s_vGood();
      return;
    }
  }
  // With nothing else to leave, EXIT ends cursor mode. The resample flag is set and the cursor
  // hidden before the view is signalled, so the frame asked for already finds both.
  vMakeCursorInactive();
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
  T_N_HISTORY_vHideCursor();
  SONAR_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  s_vGood();
}

}  // namespace

// Brings the registered keys in line with the pane. UNKNOWN_VIEW and UNKNOWN_SPLIT stand for the
// current ones. The zoom part must run before the INFO part, since it may clear the INFO flag that
// the later test relies on.
void vCheckKeyRegistration(S32 s32View, S32 s32Split) {
  const LAYER_ID v = s_eView(s32View);
  const SPLIT_WINDOW_TYPE s = s_eSplit(s32Split);
  const T_N_HISTORY_CURSOR c = T_N_HISTORY_Cursor();
  // The zoom keys may already be held for the cursor's inset. They are then neither registered a
  // second time nor taken away here, and just the flag follows the pane.
  const bool cursorZoom = c.bSiZoomKeysRegistered || c.bDiZoomKeysRegistered;
  // The trolling-motor panel's pane is no sonar pane: while it is the active pane its keys are
  // the panel's, whichever of the two tasks heard of the view change first.
  const bool sonarPane = s != SPLIT_REMOTE_WINDOW;
  const bool side = sonarPane && T_N_HISTORY_bIsSideImageView(v, s), down = sonarPane && T_N_HISTORY_bIsDownImageView(v, s);
  const bool check2D = sonarPane && T_N_HISTORY_bIs2DCheckKeyView(v, s);
  BOOLEAN zoom = c.bZoomKeysRegistered;
  if (sonarPane && (s_bZoomView(v, s) || side || down || T_N_HISTORY_bIs2DZoomKeyView(v, s))) {
    if (!zoom) {
      if (!cursorZoom) s_vRegister(HISTORY_KEY_ZOOMS, FALSE);
      zoom = TRUE;
    }
  } else if (zoom) {
    if (!cursorZoom) {
      s_vUnregister(HISTORY_KEY_ZOOMS);
      s_vUnregister(HISTORY_KEY_INFO);
    }
    zoom = FALSE;
    // Cleared along with the zoom keys, so that a new pane which has no zoom but does use INFO
    // gets the key registered again further down.
    s_bInfoRegistered = FALSE;
  }
  if (sonarPane && s_b360(v, s)) {
    // Registered on each call for a 360 pane, without looking at the flags.
    s_vRegister(HISTORY_KEY_ZOOMS, FALSE);
    s_vRegister(HISTORY_KEY_INFO, FALSE);
    zoom = TRUE;
    s_bInfoRegistered = TRUE;
  } else if (s_bInfoRegistered && !side && !down && !check2D) {
    s_vUnregister(HISTORY_KEY_INFO);
    s_bInfoRegistered = FALSE;
  }
  // The two inset flags go back as they were read; this function changes the first one alone.
  T_N_HISTORY_vSetZoomKeyFlags(zoom, c.bSiZoomKeysRegistered, c.bDiZoomKeysRegistered);
  if ((check2D || side || down) && !s_bInfoRegistered) {
    s_vRegister(HISTORY_KEY_INFO, FALSE);
    s_bInfoRegistered = TRUE;
  }
  if (sonarPane && T_N_HISTORY_bIsMyCursorView(v, s)) {
    // Clearing the deploy question does not register the key by itself. That takes another call of
    // this function.
    if (!s_bCursorRegistered && !s_bDeployQuestion) {
      s_vRegister(HISTORY_KEY_CURSOR, TRUE);
      s_bCursorRegistered = TRUE;
    }
  } else if (s_bCursorRegistered) {
    s_vUnregister(HISTORY_KEY_CURSOR);
    s_bCursorRegistered = FALSE;
  }
}

void vHandleKeys(MSG_KEY_CHANGE* pMessage) {
  // Key messages other than KEY_DOWN are dropped, which matches the state the keys are registered
  // for.
  if (pMessage == nullptr || pMessage->state != KEY_DOWN) return;
  switch (pMessage->key) {
    case HISTORY_KEY_ZOOM_IN: s_vZoom(TRUE); break;
    case HISTORY_KEY_ZOOM_OUT: s_vZoom(FALSE); break;
    case HISTORY_KEY_INFO: s_vInfo(); break;
    case HISTORY_KEY_EXIT: s_vExit(); break;
    case HISTORY_KEY_CURSOR: s_vCursor(*pMessage); break;
    default: break;
  }
}

void T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG eDialog, BOOLEAN bActive, U32 u32Row) {
  if (eDialog > ENHANCE_DIALOG_360) return;
  // Sets the state alone. The keys and the layer are not touched here, whereas s_vCloseDialog
  // gives them up.
  s_aDialog[eDialog].vSet(bActive, u32Row);
}
BOOLEAN T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG eDialog) {
  return eDialog <= ENHANCE_DIALOG_360 ? s_aDialog[eDialog].bActive.load() : FALSE;
}
U32 T_N_HISTORY_u32EnhanceDialogRow(ENHANCE_DIALOG eDialog) {
  // 0 means no row chosen yet, and is also the answer for a dialog out of range.
  return eDialog <= ENHANCE_DIALOG_360 ? s_aDialog[eDialog].u32Row.load() : 0;
}
void T_N_HISTORY_vDestroySiEnhanceDialog(void) {
  // The flag guards the unregistering, so a second call does nothing. A dialog already set
  // inactive through T_N_HISTORY_vSetEnhanceDialog is skipped as well, and its keys and layer are
  // then not given up here. The DI and 360 versions work the same way.
  if (s_aDialog[ENHANCE_DIALOG_SI].bActive) s_vCloseDialog(ENHANCE_DIALOG_SI);
}
void T_N_HISTORY_vDestroyDiEnhanceDialog(void) {
  if (s_aDialog[ENHANCE_DIALOG_DI].bActive) s_vCloseDialog(ENHANCE_DIALOG_DI);
}
void T_N_HISTORY_vDestroySweepEnhanceDialog(void) {
  if (s_aDialog[ENHANCE_DIALOG_360].bActive) s_vCloseDialog(ENHANCE_DIALOG_360);
}
void T_N_HISTORY_vSetDeployQuestionShown(BOOLEAN bShown) { s_bDeployQuestion = bShown; }
BOOLEAN T_N_HISTORY_bInfoKeyRegistered(void) { return s_bInfoRegistered; }
BOOLEAN T_N_HISTORY_bCursorKeyRegistered(void) { return s_bCursorRegistered; }
// Forgets the state without unregistering any key or layer. The next vCheckKeyRegistration then
// registers INFO and the cursor key afresh where the pane needs them.
void T_N_HISTORY_vResetKeys(void) {
  for (DIALOG& d : s_aDialog) d.vSet(FALSE, 0);
  s_bInfoRegistered = FALSE;
  s_bCursorRegistered = FALSE;
  s_bDeployQuestion = FALSE;
}
