// The sonar cursor: its views, switching it on and off, and what lies under it.
#include "sonar/history/views/t_n_history_cursor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "engine/nv/nv_math.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/sonar_seams.h"
#include "ui/menu/t_menu_open.h"
#include "ui/dialog/t_messagebox.h"

namespace {

constexpr U32 KEY_EXIT = 0x8;
constexpr U32 KEY_ZOOMS = 0x60;
// Written to "CPSP" while the cursor is on during playback; the value it replaces is kept in
// u32OldPlaybackMode.
constexpr U32 PLAYBACK_PAUSED = 6;
constexpr U32 NO_WAYPOINT = 0xFFFF;


// The rest state, restored by T_N_HISTORY_vResetCursor: inactive, the window covering the full
// 1024 by 600 screen, and no waypoint.
const T_N_HISTORY_CURSOR s_Start = {FALSE, {0, 0}, {0, 599, 1023, 0}, UNKNOWN_VIEW, FALSE, FALSE, FALSE, 0, 0,
                                    NO_WAYPOINT};
// The leaf lock of the cursor state.
std::mutex s_Lock;
T_N_HISTORY_CURSOR s_Cursor = s_Start;
// The data under the cursor was valid at the last update (history task only).
std::atomic<bool> s_bDataValid{true};

// Runs a short change of the state under the lock. The function passed in must not call
// T_N_HISTORY_Cursor or s_vUpdate again: std::mutex is not recursive, and the thread would block
// on itself.
template <typename F>
void s_vUpdate(F f) {
  std::lock_guard<std::mutex> lock(s_Lock);
  f(s_Cursor);
}

bool s_bIn(S32 v, std::initializer_list<S32> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

// An item that cannot be fetched and one marked invalid both answer with the default.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, &u, &bValid, nullptr) && bValid ? u : u32Default;
}

void s_vRedraw() { SONAR_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE); }

void s_vPublishPixel(POINT p) {
  H_DATABASE_bUpdateEverythingS32(FCID("ICPX"), p.x, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ICPY"), p.y, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}

void s_vBoolean(FOURCHARID id, BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(id, b, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Nothing valid under the cursor (the live strip, or no column store): only the pixel
// position, and the data marked invalid once.
void s_vNothingUnder(POINT p) {
  s_vPublishPixel(p);
  // The exchange lets the two flags go out on the change to invalid, not again for each cursor
  // move across the strip.
  if (s_bDataValid.exchange(false)) {
    s_vBoolean(FCID("ICCV"), FALSE);
    s_vBoolean(FCID("ICLV"), FALSE);
  }
  s_vRedraw();
}

// Restores "ICCV" on the change back to valid. "ICLV" is left to vUpdateCursorNavData, which sets
// it from the position it has computed.
void s_vDataValid() {
  if (!s_bDataValid.exchange(true)) s_vBoolean(FCID("ICCV"), TRUE);
}

// A pane layout the cursor cannot read is logged once and answered with "nothing there"
// rather than ending the unit.
void s_vLogOnce(std::atomic<bool>& logged, const char* pcText) {
  // The exchange tests and sets in one step, so two tasks arriving together still log one line per
  // flag.
  if (!logged.exchange(true)) log_me("%s\n", pcText);
}
std::atomic<bool> s_bNoStoreLogged{false};
std::atomic<bool> s_bSideLogged{false};

// The column store behind a window: beams 0-4 their own, the blended 2D beam the 200 kHz
// store, the combined down-looking picture beam 4's (true down-looking) or beam 2's; a window
// without a beam of its own is looked up in the beam table.
FULL_SCREEN_TSU* s_pStore(const SONAR_WINDOW* w) {
  // A null window comes from s_pWindowWithBeam when no window shows the beam, and is answered like
  // a missing store. The two position updates hold RES_TSU from this lookup until they have copied
  // their column.
  if (w == nullptr) return nullptr;
  const BEAM b = w->Beam;
  if (b < TSU_STORES) return s_sBeamInfo[b].pTSUStore;
  if (b == 5) return s_sBeamInfo[1].pTSUStore;
  if (b == 6) return s_sBeamInfo[T_N_HISTORY_pAddState()->bIsTrueDI ? 4 : 2].pTSUStore;
  for (U32 k = 0; k < TSU_STORES; k++) {
    const BEAM_INFO& i = s_sBeamInfo[k];
    if (i.pMain == w || i.pZoom == w || i.pLowerMain == w || i.pUpperMain == w) return i.pTSUStore;
  }
  return nullptr;
}

const SONAR_WINDOW* s_pWindowWithBeam(BEAM b) {
  for (const SONAR_WINDOW& w : SonarViewInfo.Window)
    if (w.Beam == b) return &w;
  return nullptr;
}

// The remainder of a negative number is negative in C++, so the ring size is added and the
// remainder taken again: -1 becomes the last column, and the ring size itself becomes 0.
U32 s_u32Ring(S64 s64Index) {
  const S64 n = static_cast<S64>(HISTORY_RING_COLUMNS);
  return static_cast<U32>(((s64Index % n) + n) % n);
}

// Converting a double beyond the float range is undefined, so large values stop at 3.0e38, just
// inside it. NaN and infinity become 0.
float s_fFinite(double d) {
  if (!std::isfinite(d)) return 0.0f;
  return static_cast<float>(std::clamp(d, -3.0e38, 3.0e38));
}

S32 s_s32Clamp(S64 v) {
  return static_cast<S32>(std::clamp<S64>(v, std::numeric_limits<S32>::min(), std::numeric_limits<S32>::max()));
}

// The pane kinds of the vertical-scroll cursor.
bool s_bTwoPaneSide(LAYER_ID v) { return v == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY; }
// In these two views the side picture fills rows 0 to 299, so its newest column lies at row 299
// instead of 599.
bool s_bHalfHeightSide(LAYER_ID v) {
  return v == CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY || v == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY;
}

}  // namespace

// ---- State
T_N_HISTORY_CURSOR T_N_HISTORY_Cursor(void) {
  // The state is returned by value: the caller gets a consistent snapshot and holds no lock while
  // working with it.
  std::lock_guard<std::mutex> lock(s_Lock);
  return s_Cursor;
}
void T_N_HISTORY_vSetCursorWindow(const WINDOW_LOCATION& Window) {
  s_vUpdate([&](T_N_HISTORY_CURSOR& c) { c.Window = Window; });
}
WINDOW_LOCATION T_N_HISTORY_CursorWindow(void) { return T_N_HISTORY_Cursor().Window; }
void T_N_HISTORY_vSetCursorPosition(POINT Position) {
  s_vUpdate([&](T_N_HISTORY_CURSOR& c) { c.Position = Position; });
}
void T_N_HISTORY_vSetHorizontalWindowActive(S32 s32Active) {
  s_vUpdate([&](T_N_HISTORY_CURSOR& c) { c.s32HorizontalWindowActive = s32Active; });
}
void T_N_HISTORY_vSetZoomKeyFlags(BOOLEAN bView, BOOLEAN bSi, BOOLEAN bDi) {
  s_vUpdate([&](T_N_HISTORY_CURSOR& c) {
    c.bZoomKeysRegistered = bView;
    c.bSiZoomKeysRegistered = bSi;
    c.bDiZoomKeysRegistered = bDi;
  });
}
// Resets the state and the add flag without unregistering keys, publishing "ICAC" or restoring the
// playback mode; vMakeCursorInactive does those.
void T_N_HISTORY_vResetCursor(void) {
  s_vUpdate([](T_N_HISTORY_CURSOR& c) { c = s_Start; });
  s_bDataValid = true;
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bCursorActive, FALSE);
}


// ---- Views
BOOLEAN T_N_HISTORY_bIsMyCursorView(S32 s32View, S32 s32Pane) {
  U32 u32SideTransducer = 0;
  H_DATABASE_bFetchU32(FCID("YST3"), &u32SideTransducer, nullptr, nullptr);
  // The unknown values stand for what is on the screen now, so a caller may ask about the current
  // view and pane or about given ones.
  const S32 v = s32View == UNKNOWN_VIEW ? static_cast<S32>(SONAR_SEAM(U_VIEW_eCurrentView)()) : s32View;
  const S32 p = s32Pane == UNKNOWN_SPLIT ? static_cast<S32>(SONAR_SEAM(U_VIEW_eCurrentSplit)()) : s32Pane;
  // These views take the cursor in whichever pane is asked for; the groups further down depend on
  // the pane.
  if (s_bIn(v, {SONAR_VIEW_PRIORITY, SONAR_ICE_VIEW_PRIORITY, SONAR_ZOOM_VIEW_PRIORITY, SONAR_ZOOM_ICE_VIEW_PRIORITY,
                SONAR_DUAL_BEAM_VIEW_PRIORITY, SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY, SONAR_2D_PLUS_SI_VIEW_PRIORITY,
                DAVIDEVUZAV_VIEW_PRIORITY, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SONAR_PPI_PLUS_2D_VIEW_PRIORITY,
                DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY, DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY,
                DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY,
                SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY, SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY}))
    return TRUE;
  // If "YST3" gives nothing the value stays 0, and the side view takes the cursor.
  if (v == SONAR_SIDEVIEW) return u32SideTransducer != 3 ? TRUE : FALSE;
  if (v == SONAR_SIDESCAN_PLUS_2D_PRIORITY) return p == SPLIT_LEFT_WINDOW || p == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
  if (s_bIn(v, {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY,
                CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY}))
    return p == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
  if (s_bIn(v, {CHART_PLUS_2D_VIEW_PRIORITY, SONAR_3D_PLUS_2D_VIEW_PRIORITY, CHART_PLUS_SIDESCAN_VIEW_PRIORITY,
                CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY}))
    return p == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
  return FALSE;
}

// True where the picture scrolls vertically: the row selects the column of the history and x the
// range to the side. vSetCursorActive uses the answer to choose between the two position updates,
// so a new side-image pane has to be entered here as well as in T_N_HISTORY_bIsMyCursorView.
BOOLEAN T_N_HISTORY_bIsCursorVerticalPane(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const S32 v = static_cast<S32>(eView);
  if (s_bIn(v, {SONAR_SIDEVIEW, SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY})) return TRUE;
  if (eSplit == SPLIT_RIGHT_WINDOW &&
      s_bIn(v, {SONAR_SIDESCAN_PLUS_2D_PRIORITY, DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY,
                DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY,
                CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY}))
    return TRUE;
  if (eSplit == SPLIT_LEFT_WINDOW && s_bIn(v, {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY,
                                              SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY}))
    return TRUE;
  return FALSE;
}

// ---- Switching on and off
void T_N_HISTORY_vSetCursorActive(void) {
  const LAYER_ID view = SONAR_SEAM(U_VIEW_eCurrentView)();
  const SPLIT_WINDOW_TYPE split = SONAR_SEAM(U_VIEW_eCurrentSplit)();
  const T_N_HISTORY_COPIES& copies = *T_N_HISTORY_pCopies();
  // The data boxes take the left 160 pixels, and the cursor should start in the middle of what
  // they leave visible.
  const S32 L = copies.eDataBoxOption == DATA_BOXES_ON ? 160 : 0;
  BOOLEAN bReadouts = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SIRO"), &bReadouts, nullptr, nullptr);
  POINT p;
  WINDOW_LOCATION w;
  {
    // The window is read and the position stored under one hold of the lock, so the position
    // belongs to that window. The block ends before the updates below because they take the same
    // lock.
    std::lock_guard<std::mutex> lock(s_Lock);
    w = s_Cursor.Window;
    const bool side = view == SONAR_SIDEVIEW || view == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY;
    // For a pane from 0 to 1023 with data boxes the cursor starts at (160 + 1023) / 2 = 591. A
    // side view without readouts ignores the boxes and starts at 511. The sum is 64 bits wide so
    // that extreme clip edges cannot overflow.
    const S64 left = (!bReadouts && side) || L <= w.s32ClipLeft ? w.s32ClipLeft : L;
    // A pane that ends left of the data boxes still gets its cursor inside it.
    p.x = static_cast<S32>(std::clamp<S64>((left + w.s32ClipRight) / 2, w.s32ClipLeft,
                                           std::max(w.s32ClipLeft, w.s32ClipRight)));
    p.y = static_cast<S32>((static_cast<S64>(w.s32ClipBottom) + w.s32ClipTop) / 2);
    s_Cursor.Position = p;
    s_Cursor.eView = view;
  }
  // Has to follow the storing of the position, since both updates read it back through
  // T_N_HISTORY_Cursor.
  if (T_N_HISTORY_bIsMyCursorView(view, split)) {
    if (T_N_HISTORY_bIsCursorVerticalPane(view, split)) vUpdateSonarCursorPositionVerticalScroll();
    else vUpdateSonarCursorPositionHorizScroll(w.s32ClipRight);
  }
  SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, KEY_EXIT, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
  s_vUpdate([](T_N_HISTORY_CURSOR& c) { c.bActive = TRUE; });
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bCursorActive, TRUE);
  s_vBoolean(FCID("ICAC"), TRUE);
  // The running mode is fetched and saved before the pause overwrites it, so that
  // vMakeCursorInactive can put it back.
  if (s_u32Fetch(FCID("CCST"), 0) == STATE_PLAYBACK) {
    const U32 mode = s_u32Fetch(FCID("CPSP"), 0);
    s_vUpdate([&](T_N_HISTORY_CURSOR& c) { c.u32OldPlaybackMode = mode; });
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_PAUSED, P_NORMAL);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("ISIZ"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (T_N_HISTORY_bIsSideImageView(view, split)) {
    const T_N_HISTORY_CURSOR c = T_N_HISTORY_Cursor();
    // The view, the side image and the down image share one registration of the zoom keys. If
    // another of them already holds it, only the flag is set.
    if (!c.bSiZoomKeysRegistered && !c.bZoomKeysRegistered)
      SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, KEY_ZOOMS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    s_vUpdate([](T_N_HISTORY_CURSOR& s) { s.bSiZoomKeysRegistered = TRUE; });
  }
  H_DATABASE_bUpdateEverythingU32(FCID("IDIZ"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (T_N_HISTORY_bIsDownImageView(view, split)) {
    // A fresh copy is needed, because the side-image branch may just have set its flag and
    // registered the keys.
    const T_N_HISTORY_CURSOR c = T_N_HISTORY_Cursor();
    if (!c.bDiZoomKeysRegistered && !c.bZoomKeysRegistered && !c.bSiZoomKeysRegistered)
      SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, KEY_ZOOMS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    s_vUpdate([](T_N_HISTORY_CURSOR& s) { s.bDiZoomKeysRegistered = TRUE; });
  }
}

// Clears the number kept here without telling the navigation task or switching the cursor off.
void T_N_HISTORY_vForgetCursorWaypoint(void) {
  s_vUpdate([](T_N_HISTORY_CURSOR& s) { s.u32CursorWaypoint = NO_WAYPOINT; });
}

void vMakeCursorInactive(void) {
  // The decisions below use this snapshot, taken before the flags are cleared. A second call finds
  // bActive clear and returns without touching keys or playback.
  const T_N_HISTORY_CURSOR c = T_N_HISTORY_Cursor();
  if (!c.bActive) return;
  SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, KEY_EXIT);
  // The saved mode is written back only if playback is still running; outside it "CPSP" stays as
  // it is.
  if (s_u32Fetch(FCID("CCST"), 0) == STATE_PLAYBACK)
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), c.u32OldPlaybackMode, P_NORMAL);
  // Both records of the cursor waypoint change under one hold of RES_MSS_VIEW, so a task that
  // takes this lock does not see one without the other.
  L_MUTEX_LockWait(RES_MSS_VIEW);
  s_vUpdate([](T_N_HISTORY_CURSOR& s) { s.u32CursorWaypoint = NO_WAYPOINT; });
  SONAR_SEAM(T_NAV_vUpdateCursorWaypoint)(NO_WAYPOINT);
  L_MUTEX_Unlock(RES_MSS_VIEW);
  // Keys that the view itself registered stay registered, and its flag is not cleared below
  // either.
  if ((c.bSiZoomKeysRegistered || c.bDiZoomKeysRegistered) && !c.bZoomKeysRegistered)
    SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, KEY_ZOOMS);
  s_vUpdate([](T_N_HISTORY_CURSOR& s) {
    s.bSiZoomKeysRegistered = FALSE;
    s.bDiZoomKeysRegistered = FALSE;
    s.bActive = FALSE;
  });
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bCursorActive, FALSE);
  s_vBoolean(FCID("ICAC"), FALSE);
}

// ---- What lies under the cursor
void vUpdateSonarCursorPositionHorizScroll(S32 s32RightPixel) {
  const T_N_HISTORY_CURSOR c = T_N_HISTORY_Cursor();
  const POINT p = c.Position;
  const LAYER_ID view = SONAR_SEAM(U_VIEW_eCurrentView)();
  const T_N_HISTORY_COPIES& copies = *T_N_HISTORY_pCopies();
  // The x of the newest column in the picture under the cursor; each pixel further left is one
  // column older. The branches below replace it for pictures that end elsewhere.
  S32 right = s32RightPixel;
  const SONAR_WINDOW* window = &SonarViewInfo.Window[0];
  if (view == SONAR_ZOOM_VIEW_PRIORITY || view == SONAR_ZOOM_ICE_VIEW_PRIORITY) {
    // The zoomed picture ends 3 pixels left of the unzoomed one (and of the strip beside it);
    // the live strip holds the right w pixels.
    const S32 W = static_cast<S32>(std::min<U32>(copies.u32UnZoomedWidth, 1024));
    const S32 w = static_cast<S32>(T_N_HISTORY_u32LvsWidth(copies.u32SonarZoomLvsWidth,
                                                           copies.fZoomViewLvsWidthMultiplier, 1024));
    // With W 500 and w 85, Z is 582. From x 939 on lies the strip; up to x 438 the cursor reads
    // Window[1], newest column at 438; between them it reads Window[0], newest column at 938 at
    // most.
    const S32 Z = w != 0 ? W + w - 3 : W;
    if (p.x >= 1024 - w && w != 0) {
      s_vNothingUnder(p);
      return;
    }
    s_vDataValid();
    if (p.x <= 1020 - Z) {
      right = 1020 - Z;
      window = &SonarViewInfo.Window[1];
    } else if (w != 0) {
      right = std::min(right, 1024 - w - 1);
    }
  } else if (view == SONAR_DUAL_BEAM_VIEW_PRIORITY || view == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY) {
    // The left half's newest column is 3 pixels left of the middle of the pictures.
    const S32 C = copies.eDataBoxOption == DATA_BOXES_ON ? 592 : 512;
    // With data boxes the middle is (160 + 1024) / 2 = 592, so x up to 589 reads Window[1] with
    // its newest column at 589. Beyond that the caller's right edge and Window[0] apply.
    if (p.x < C - 2) {
      right = C - 3;
      window = &SonarViewInfo.Window[1];
    }
  } else if (T_N_HISTORY_bIsDownImageView(view, SONAR_SEAM(U_VIEW_eCurrentSplit)())) {
    window = s_pWindowWithBeam(6);
  }
  // The lock covers the lookup and the copy of one column, and is released before the database is
  // written.
  L_MUTEX_LockWait(RES_TSU);
  const FULL_SCREEN_TSU* store = s_pStore(window);
  if (store == nullptr) {
    L_MUTEX_Unlock(RES_TSU);
    s_vLogOnce(s_bNoStoreLogged, "No TSUStore for the cursor's window");
    s_vNothingUnder(p);
    return;
  }
  // The next free column is one past the newest. With next free 5, a cursor at the right edge
  // reads column 4, and one 10 pixels further left gets -5 here, which the next line wraps to 6
  // before the end of the ring.
  S64 index = static_cast<S64>(store->u32NextFreeColumn % HISTORY_RING_COLUMNS) + p.x - right;
  index = index > 0 ? index - 1 : index + static_cast<S64>(HISTORY_RING_COLUMNS) - 1;
  const TSU_STORE_COLUMN column = store->aTsuStore[s_u32Ring(index)];
  L_MUTEX_Unlock(RES_TSU);
  // A column no ping has filled yet holds no depth and no position.
  if (column.u8SampleFactor == 0) {
    s_vNothingUnder(p);
    return;
  }
  s_vDataValid();
  s_vPublishPixel(p);
  vUpdateCursorDepthHorizScroll();
  vUpdateCursorNavData(column.Location.s32LongitudeMM, column.Location.s32LatitudeMM);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICDP"), s_fFinite(column.fDepthMetres), P_NORMAL, D_DEPTH, nullptr,
                                    DB_NEVER_EXPIRES);
  s_vRedraw();
}

void vUpdateSonarCursorPositionVerticalScroll(void) {
  const T_N_HISTORY_CURSOR c = T_N_HISTORY_Cursor();
  const POINT p = c.Position;
  const LAYER_ID view = SONAR_SEAM(U_VIEW_eCurrentView)();
  const bool twoPane = s_bTwoPaneSide(view);
  const bool upper = twoPane && c.s32HorizontalWindowActive == 2;
  // A single side picture uses windows 1 and 2. With two stacked pictures the lower uses 5 and 6
  // and the upper 7 and 8, each with its own selection item.
  FOURCHARID selectionId = FCID("SSWV");
  U32 left = 1, right = 2;
  if (twoPane) {
    selectionId = upper ? FCID("SSWU") : FCID("SSWL");
    left = upper ? 7 : 5;
    right = upper ? 8 : 6;
  }
  const U32 selection = s_u32Fetch(selectionId, 0);
  // The range test relies on the left, right and both values being consecutive. Anything else,
  // including the default 0 if it lies below them, would not tell which window or range formula
  // applies.
  if (selection < SIDE_BEAM_LEFT || selection > SIDE_BEAM_BOTH) {
    s_vLogOnce(s_bSideLogged, "Invalid SSWV");
    s_vNothingUnder(p);
    return;
  }
  const double L = c.Window.s32ClipLeft, R = c.Window.s32ClipRight;
  const double w = R - L + 1;
  const bool leftSide = selection == SIDE_BEAM_LEFT || (selection == SIDE_BEAM_BOTH && p.x < L + w / 2);
  const SONAR_WINDOW* window = &SonarViewInfo.Window[leftSide ? left : right];
  const double mn = window->fUpperDisplayedMetres, mx = window->fLowerDisplayedMetres;
  double r = 0.0;
  // Negative ranges lie to the left. With both sides shown over 1024 pixels and 0 to 30 m, x 768
  // gives 2 * 30 * 256 / 1024 = 15 m and x 256 gives -15 m. A single side spreads the same 30 m
  // over the whole width, with the left one counting from its right edge.
  if (selection == SIDE_BEAM_RIGHT) r = (p.x - L) * (mx - mn) / w + mn;
  else if (selection == SIDE_BEAM_BOTH) r = 2.0 * (mx - mn) * (p.x - L - w / 2) / w + mn;
  else r = -((R - p.x) * (mx - mn) / w + mn);

  L_MUTEX_LockWait(RES_TSU);
  const FULL_SCREEN_TSU* store = s_pStore(window);
  // Clip edges that make the width 0, or limits that are not finite, leave r infinite or NaN; such
  // a range cannot be placed on the ground.
  if (store == nullptr || !std::isfinite(r)) {
    L_MUTEX_Unlock(RES_TSU);
    s_vLogOnce(s_bNoStoreLogged, "No TSUStore for the cursor's window");
    s_vNothingUnder(p);
    return;
  }
  s_vDataValid();
  s_vPublishPixel(p);
  const S64 nf = store->u32NextFreeColumn % HISTORY_RING_COLUMNS;
  S64 index = 0;
  if (twoPane || s_bHalfHeightSide(view)) {
    // Counts the rows between the cursor and the newest column, which lies at the top of its pane.
    // With next free 100, row 589 of the upper pane is 10 back and reads column 89. Rows above a
    // half-height picture count as its top row.
    const S64 back = twoPane ? (upper ? 599 : static_cast<S64>(c.Window.s32ClipTop)) - p.y
                             : 299 - std::min<S64>(p.y, 299);
    index = nf - back - 1;
    if (index <= 0) index += static_cast<S64>(HISTORY_RING_COLUMNS) - 1;
  } else {
    // Row 599 holds the newest column: with next free 100 it reads column 99, and row 589 reads
    // 89. With next free 0 it gives -1, which wraps to the last column of the ring.
    index = nf + p.y - 600;
    if (index < 0) index += static_cast<S64>(HISTORY_RING_COLUMNS);
  }
  const TSU_STORE_COLUMN column = store->aTsuStore[s_u32Ring(index)];
  L_MUTEX_Unlock(RES_TSU);
  // Without a heading the range cannot be turned into a direction, so the position and depth items
  // are not written; the pixel position has already gone out.
  if (column.HeadingSource == HEADING_SOURCE_NO_DATA) {
    s_vRedraw();
    return;
  }
  S32 lon = column.Location.s32LongitudeMM, lat = column.Location.s32LatitudeMM;
  if (column.Location.bPositionValid) {
    const double ar = std::fabs(r);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICCD"), s_fFinite(ar), P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
    // The depth was measured below the boat, so it is published for ranges up to 2 m; further out
    // to the side 0 goes out instead.
    H_DATABASE_bUpdateEverythingFloat(FCID("ICDP"), ar <= 2.0 ? s_fFinite(column.fDepthMetres) : 0.0f, P_NORMAL,
                                      D_DEPTH, nullptr, DB_NEVER_EXPIRES);
    // The inputs are taken by value, so the same variables may receive the result.
    T_N_HISTORY_vGroundOffset(lon, lat, r, column.fDepthMetres, column.fHeadingTrueDegrees, &lon, &lat);
  }
  vUpdateCursorNavData(lon, lat);
  s_vRedraw();
}

// Moves a position sideways by a slant range: negative to the left of the heading, positive to the
// right. The outputs start as the input, so an early return answers with the boat's own position
// at that column. With range 50 and depth 30 the offset over ground is sqrt(2500 - 900) = 40 m.
void T_N_HISTORY_vGroundOffset(S32 s32Longitude, S32 s32Latitude, double dRange, double dDepth, double dHeading,
                               S32* ps32Longitude, S32* ps32Latitude) {
  *ps32Longitude = s32Longitude;
  *ps32Latitude = s32Latitude;
  // Nothing on earth is deeper than 12 km, and no side range is longer.
  constexpr double LIMIT = 12000.0;
  if (!std::isfinite(dRange) || !std::isfinite(dDepth) || !std::isfinite(dHeading) || std::fabs(dDepth) > LIMIT ||
      std::fabs(dRange) > LIMIT)
    return;
  const double ar = std::fabs(dRange), ad = std::fabs(dDepth);
  // An echo no further away than the bottom lies in the water under the boat, and the root below
  // would have no real value for a range shorter than the depth.
  if (ar <= ad) return;
  const double g = (dRange < 0 ? -1.0 : 1.0) * std::sqrt(ar * ar - ad * ad);
  // Scales ground metres to the units of the stored position at this latitude; the factor counts
  // in 1/1024.
  const double gm = g * U_NAV_u16ScalingMMPerKm(s32Latitude) / 1024.0;
  // The sine and cosine take whole degrees from 0 to 359: 359.6 rounds to 360 and becomes 0, and
  // -10 becomes 350.
  S32 h = static_cast<S32>(std::fmod(std::round(dHeading), 360.0));
  if (h < 0) h += 360;
  // Right of the boat is heading plus 90 degrees. Heading 0 puts a positive offset wholly into
  // longitude, to the east; heading 90 takes it off the latitude, to the south. The sums are made
  // in 64 bits and clamped before they are stored.
  const S64 dLat = std::llround(gm * U_NAV_nIntSin(h) / 65536.0);
  const S64 dLon = std::llround(gm * U_NAV_nIntCos(h) / 65536.0);
  *ps32Latitude = s_s32Clamp(static_cast<S64>(s32Latitude) - dLat);
  *ps32Longitude = s_s32Clamp(static_cast<S64>(s32Longitude) + dLon);
}

void vUpdateCursorNavData(S32 s32Longitude, S32 s32Latitude) {
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), s32Longitude, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), s32Latitude, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  // The boat counts as being at 0, 0 when its position items give nothing.
  S32 boatLat = 0, boatLon = 0;
  H_DATABASE_bFetchS32(FCID("ILAT"), &boatLat, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ILON"), &boatLon, nullptr, nullptr);
  // Points carry longitude in x and latitude in y, the reverse of the argument order used for the
  // degrees below.
  POINT boat = {boatLon, boatLat};
  POINT mm = {s32Longitude, s32Latitude};
  SONAR_SEAM(T_NAV_vUpdateCursorDistAndBearing)(&boat, &mm);
  POSITION deg = {0.0, 0.0};
  SONAR_SEAM(nv_MeterToDegr)(&mm, &deg);
  // The degrees are converted in place to the user's datum; without a valid "SDTM" they stay WGS
  // 84.
  U32 datum = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum, &bValid, nullptr) && bValid)
    SONAR_SEAM(WGS84_2_Datum)(deg.lat, deg.lon, &deg.lat, &deg.lon, static_cast<DATUM_PLANE>(datum));
  // Tested before publishing, because s_fFinite turns a bad value into 0; "ICLV" then tells such a
  // 0 from a real position on the equator or prime meridian.
  const bool finite = std::isfinite(deg.lat) && std::isfinite(deg.lon);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), s_fFinite(deg.lat), P_NORMAL, D_POSITION_LAT, nullptr,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), s_fFinite(deg.lon), P_NORMAL, D_POSITION_LON, nullptr,
                                    DB_NEVER_EXPIRES);
  s_vBoolean(FCID("ICLV"), finite ? TRUE : FALSE);
}
