/*
 * Moves the radar cursor and runs the editors for the range and bearing markers, the blank sector
 * and the heading line. A cursor key shifts a spot on the screen, which is scaled and turned into
 * a world position around the boat and published through database items; a call without a move
 * recomputes the position under the same spot. The editors share one overlay layer and one set of
 * keys, so one opens only while T_RADAR_CURSOR_bAnyEditor is false. Its key handler then changes
 * working copies until INFO accepts them or EXIT brings back the values saved at opening.
 */
#include "radar/t_radar_cursor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "base/layer_id.h"
#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "board/navmath/datum.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/view/u_view.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_hotmenu.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_menus.h"
#include "radar/t_radar_overlay.h"
#include "radar/radar_seams.h"
#include "radar/u_radar.h"
#include "radar/u_radar_server.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Mercator metres: x wraps round at the half width, y has no wrap and is clamped to the maximum.
constexpr S32 kWorldHalfWidth = 20038300, kWorldWidth = 40076600, kWorldMaxY = 15433198;
constexpr U32 kNoWaypoint = 0xFFFF;

// Cursor: moved by the radar view task's keys and re-evaluated on the navigation task's tick, so
// its state is kept under a lock of its own (a leaf: only item writes and the navigation task's
// publishing run under it).
std::recursive_mutex s_CursorLock;
// Pixels with y up, in the same coordinates as the clip window. This spot, not the published
// position, is what the cursor keeps between calls.
POINT s_ptCurrentCursorPosition = {0, 0};
// World position of the waypoint last snapped to; it counts only while s_u32CursorWaypoint holds a
// slot.
POINT s_ptLastSnap = {0, 0};
U32 s_u32CursorWaypoint = kNoWaypoint;

// Editors: written on the radar view task's thread, read by the frames.
std::atomic<BOOLEAN> s_bEblVrmInProgress{FALSE};
// Marker being edited, counted from 1, with 0 for none; the drawing functions and the helpers
// below that take m count from 0.
std::atomic<U8> s_u8EblVrm{0};
// Values from before the edit, kept as they were, so cancelling the edit of an unplaced marker
// leaves it unplaced again.
float s_fSavedEbl = RADAR_MARKER_NOT_PLACED, s_fSavedVrm = RADAR_MARKER_NOT_PLACED;
std::atomic<U32> s_u32SectorBlankingStart{0}, s_u32SectorBlankingEnd{0};
std::atomic<U32> s_eSectorBlankingState{SECTOR_BLANKING_STATE_NONE};
std::atomic<BOOLEAN> s_bSectorBlankingInProgress{FALSE};
// Way the end was swept from the start: 1 east, -1 west, 0 when both are equal. It decides which
// edge is stored first.
std::atomic<S8> s_s8SectorFillDirection{0};
U32 s_u32SavedStart = 0, s_u32SavedEnd = 0;
// Signed sum of the end's steps since the start was last moved. The two edges alone can't tell a
// sweep of 10 east from one of 1014 west.
S32 s32Delta = 0;
// The unit depends on the radar model: a pulse radar counts 0 to 1024, a Quantum -1795 to 1800.
std::atomic<S32> s_s32HeadingLineAdjustment{0}, s_s32SavedHeadingLineAdjustment{0};
std::atomic<BOOLEAN> s_bHeadingLineAdjustmentInProgress{FALSE};

void Click(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The array reference accepts just four-character literals, so an id of the wrong length fails to
// compile. An item that can't be fetched reads as false.
bool FetchBool(const char (&id)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) && v != 0;
}

float RangeNM(void) { return T_RADAR_DRAW_fRangeNM(); }

// The step of a key: +count for the eastern directions, -count for the western ones.
S32 EastWestStep(const MSG_KEY_CHANGE* pKey) {
  // A count of 0 still moves by one step.
  const S32 n = static_cast<S32>(std::max<U32>(pKey->count, 1));
  switch (pKey->cursor) {
    case CURSOR_NORTH_EAST:
    case CURSOR_EAST:
    case CURSOR_SOUTH_EAST:
      return n;
    case CURSOR_SOUTH_WEST:
    case CURSOR_WEST:
    case CURSOR_NORTH_WEST:
      return -n;
    default:
      return 0;
  }
}

// Every editor opens the same way; FALSE (bad click) outside the radar views.
bool OpenEditor(void) {
  const LAYER_ID eView = U_VIEW_eCurrentView();
  if (eView == RADAR_VIEW_PRIORITY) {
    U_MENU_vHideMenus();
    U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
  } else if (eView == RADAR_PLUS_CHART_VIEW_PRIORITY) {
    U_MENU_vHideMenus();
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER, RADAR_PLUS_CHART_VIEW_PRIORITY, 0,
                               0, TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
  } else {
    Click(false);
    return false;
  }
  U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_BIT_EXIT | KEY_BIT_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_DIALOG_BOX);
  Click(true);
  return true;
}

// ... and closes the same way; the view's own keys are taken again afterwards.
void CloseEditor(void) {
  U_MENU_vRestoreMenus();
  U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_BIT_EXIT | KEY_BIT_CURSOR | KEY_BIT_INFO);
  U_VIEW_bUnRegisterLayer(RADAR_OVERLAY_LAYER);
  U_VIEW_bUnRegisterLayerSplit(RADAR_OVERLAY_LAYER, SPLIT_RIGHT_WINDOW);
  T_RADAR_vRefreshViewKeys();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- cursor ----

struct Boat {
  POINT pt;
  float fHeading;
};

// Fails if any of latitude, longitude or heading is missing; the struct may then be partly filled,
// so callers must not use it.
bool FetchBoat(Boat* pBoat) {
  return H_DATABASE_bFetchS32(FCID("ILAT"), &pBoat->pt.y, nullptr, nullptr) &&
         H_DATABASE_bFetchS32(FCID("ILON"), &pBoat->pt.x, nullptr, nullptr) &&
         H_DATABASE_bFetchFloat(FCID("IHDG"), &pBoat->fHeading, nullptr, nullptr);
}

// The clip edges are inclusive, hence the + 1: left 0 and right 639 give x = 320. With data boxes
// on, a window starting left of the information area's origin has its centre moved 80 pixels
// right. The max with 0 keeps a negative left edge from becoming a huge unsigned number.
POINT ViewCentre(const WINDOW_LOCATION& w) {
  POINT c = {w.s32ClipLeft + (w.s32ClipRight - w.s32ClipLeft + 1) / 2, (w.s32ClipTop - w.s32ClipBottom + 1) / 2};
  if (T_RADAR_DRAW_u32DataBoxOption() == DATA_BOXES_ON &&
      static_cast<U32>(std::max(w.s32ClipLeft, 0)) < RADAR_SEAM(T_INFO_u32XOrigin)())
    c.x += 80;
  return c;
}

// A missing item counts as not north up, so the picture is then turned by the heading.
bool NorthUp(void) {
  U32 v = 1;
  return H_DATABASE_bFetchU32(FCID("SRRO"), &v, nullptr, nullptr) && v == 2;
}

void WriteS32(const char (&id)[5], S32 v, DATA_TYPE t) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, t, nullptr, DB_NEVER_EXPIRES);
}

// Takes the cursor into use at the view centre, which is the boat's own position. The heading is
// stored in "ICHD" because later moves turn by it instead of the current one. ICAC is set after
// the position items, so whoever sees the cursor active finds them written.
void Activate(const Boat& boat, POINT centre) {
  H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), boat.fHeading, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  WriteS32("ICLT", boat.pt.y, D_POSITION_LAT_MM);
  WriteS32("ICLN", boat.pt.x, D_POSITION_LON_MM);
  s_ptCurrentCursorPosition = centre;
  U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_BIT_EXIT | KEY_BIT_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_u32CursorWaypoint = kNoWaypoint;
}

// Screen offset (pixels, y up) -> Mercator offset (metres) and back, turned by the heading.
void ScreenToWorld(double dx, double dy, double ppm, double heading, bool bNorthUp, double* pe, double* pn) {
  dx /= ppm;
  dy /= ppm;
  if (bNorthUp) {
    *pe = dx;
    *pn = dy;
    return;
  }
  const double h = heading * kPi / 180.0;
  *pe = dx * std::cos(h) + dy * std::sin(h);
  *pn = -dx * std::sin(h) + dy * std::cos(h);
}

// Exact inverse of ScreenToWorld, with the rotation before the scaling; a change of sign or order
// in one must be made in the other too.
void WorldToScreen(double e, double n, double ppm, double heading, bool bNorthUp, double* pdx, double* pdy) {
  if (!bNorthUp) {
    const double h = heading * kPi / 180.0;
    const double x = e * std::cos(h) - n * std::sin(h), y = e * std::sin(h) + n * std::cos(h);
    e = x;
    n = y;
  }
  *pdx = e * ppm;
  *pdy = n * ppm;
}

// Brings x back over the date line: 20038400 becomes -20038200. x must be finite, as an infinite
// value would never leave the loops.
S32 Wrap(double x) {
  while (x > kWorldHalfWidth) x -= kWorldWidth;
  while (x < -kWorldHalfWidth) x += kWorldWidth;
  return static_cast<S32>(std::lround(x));
}

// Writes the metre position, the degrees, the distance and bearing from the boat and the screen
// spot, then asks for a redraw. s_ptCurrentCursorPosition must be final before this is called.
void Publish(POINT boat, POINT cursor, bool bClick) {
  WriteS32("ICLN", cursor.x, D_POSITION_LON_MM);
  WriteS32("ICLT", cursor.y, D_POSITION_LAT_MM);
  POSITION pos = {};
  if (!ENG_bIsError(nv_MeterToDegr(&cursor, &pos))) {
    double dLat = pos.lat, dLon = pos.lon;
    U32 u32Datum = 0;
    // Without a chosen datum the degrees go out as converted from the metres, with no shift.
    if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
      WGS84_2_Datum(pos.lat, pos.lon, &dLat, &dLon, static_cast<DATUM_PLANE>(u32Datum));
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), static_cast<float>(dLat), P_NORMAL, D_POSITION_LAT, nullptr,
                                      DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), static_cast<float>(dLon), P_NORMAL, D_POSITION_LON, nullptr,
                                      DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICLV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
  T_NAV_vUpdateCursorWaypoint(static_cast<U16>(kNoWaypoint));
  WriteS32("ICPX", s_ptCurrentCursorPosition.x, D_SIGNED32);
  WriteS32("ICPY", s_ptCurrentCursorPosition.y, D_SIGNED32);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  if (bClick) Click(true);
}

// ---- markers ----

void WriteMarker(U32 m) {
  H_DATABASE_bUpdateEverythingFloat(m == 0 ? FCID("CRE1") : FCID("CRE2"), T_RADAR_DRAW_fEbl(m), P_NORMAL, D_FLOAT,
                                    nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(m == 0 ? FCID("CRV1") : FCID("CRV2"), T_RADAR_DRAW_fVrm(m), P_NORMAL, D_FLOAT,
                                    nullptr, DB_NEVER_EXPIRES);
}

// A marker counts as placed by its range alone; the bearing merely has to be finite.
bool Placed(U32 m) {
  const float v = T_RADAR_DRAW_fVrm(m), e = T_RADAR_DRAW_fEbl(m);
  return std::isfinite(v) && std::isfinite(e) && v != RADAR_MARKER_NOT_PLACED;
}

// Clears the marker number, so a caller that still needs it must have read it before.
void CloseEblVrm(void) {
  s_bEblVrmInProgress = FALSE;
  s_u8EblVrm = 0;
  CloseEditor();
  T_RADAR_vSetupEblVrmMenus();
  U_MENU_vClearMenus();
}

// Works on the drawn marker alone; the items keep the old values until INFO. An unplaced marker
// starts at 10 degrees and about a third of the range, e.g. 0.99 NM at a range of 3 NM.
void EditEblVrm(U8 u8Marker) {
  if (s_bEblVrmInProgress.load() || T_RADAR_CURSOR_bAnyEditor()) return;
  if (!OpenEditor()) return;
  const U32 m = u8Marker - 1u;
  s_fSavedEbl = T_RADAR_DRAW_fEbl(m);
  s_fSavedVrm = T_RADAR_DRAW_fVrm(m);
  float e = s_fSavedEbl, v = s_fSavedVrm;
  if (!std::isfinite(e) || e == RADAR_MARKER_NOT_PLACED) e = 10.0f;
  if (!std::isfinite(v) || v == RADAR_MARKER_NOT_PLACED) v = 0.33f * RangeNM();
  T_RADAR_DRAW_vSetMarker(m, e, v);
  s_u8EblVrm = u8Marker;
  // Raised last, so a frame that sees the edit running also finds the marker number and values
  // set.
  s_bEblVrmInProgress = TRUE;
}

// An edit in progress is cancelled first, even if it is of the other marker, which thereby returns
// to its saved values. Its items need no write, as an unfinished edit hasn't touched them.
void DeleteMarker(U32 m) {
  if (s_bEblVrmInProgress.load()) {
    T_RADAR_DRAW_vSetMarker(s_u8EblVrm.load() - 1u, s_fSavedEbl, s_fSavedVrm);
    s_bEblVrmInProgress = FALSE;
    s_u8EblVrm = 0;
    CloseEditor();
  }
  T_RADAR_DRAW_vSetMarker(m, RADAR_MARKER_NOT_PLACED, RADAR_MARKER_NOT_PLACED);
  WriteMarker(m);
  T_RADAR_vSetupEblVrmMenus();
  Click(true);
}

void WriteSector(U32 u32Start, U32 u32End) {
  H_DATABASE_bUpdateEverythingU32(FCID("SRSB"), u32Start, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SRSE"), u32End, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void WriteHeadingAdjustment(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

}  // namespace

// ---------------------------------------------------------------- cursor

void T_RADAR_vHandleCursor(CURSOR_POSITION eCursor, S32 nCount, BOOLEAN bCursorMove) {
  std::lock_guard<std::recursive_mutex> lock(s_CursorLock);
  Boat boat = {};
  if (!T_RADAR_bIsMyRadarView(-3, -3) || !FetchBoat(&boat)) {
    if (bCursorMove) Click(false);
    return;
  }
  if (eCursor == CURSOR_ILLEGAL) return;
  const double ppm = T_RADAR_fCalcPixelsPerMM();
  // Zero would make the division in ScreenToWorld give infinities, which Wrap could not reduce.
  if (!(ppm > 0.0) || !std::isfinite(ppm)) {  // no range yet: no scale to place the cursor by
    if (bCursorMove) Click(false);
    return;
  }
  const WINDOW_LOCATION w = T_RADAR_DRAW_CursorWindow();
  const POINT centre = ViewCentre(w);
  float fCursorHeading = 0.0f;
  POINT cursor = {};
  const bool bActive = FetchBool("ICAC");
  if (!bActive && !bCursorMove) return;
  // The fetched position just proves that the items exist; it is computed anew from the screen
  // spot below. If one is missing, the cursor starts again at the centre, even on a re-evaluation.
  if (!bActive || !H_DATABASE_bFetchS32(FCID("ICLT"), &cursor.y, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ICLN"), &cursor.x, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("ICHD"), &fCursorHeading, nullptr, nullptr)) {
    Activate(boat, centre);
    fCursorHeading = boat.fHeading;
  }
  if (bCursorMove) {
    // A held key speeds up: count 1 moves 1 pixel, 2 moves 4, 10 moves 20, and from 128 on the
    // step stays at 256.
    const S32 step = nCount <= 1 ? 1 : std::min<S32>(2 * nCount, 256);
    S32 dx = 0, dy = 0;
    switch (eCursor) {
      case CURSOR_NORTH: dy = step; break;
      case CURSOR_NORTH_EAST: dx = step, dy = step; break;
      case CURSOR_EAST: dx = step; break;
      case CURSOR_SOUTH_EAST: dx = step, dy = -step; break;
      case CURSOR_SOUTH: dy = -step; break;
      case CURSOR_SOUTH_WEST: dx = -step, dy = -step; break;
      case CURSOR_WEST: dx = -step; break;
      case CURSOR_NORTH_WEST: dx = -step, dy = step; break;
      default: break;
    }
    const S32 hw = static_cast<S32>(G_ICON_u32GetWidth(&Cursor_icon)) / 2;
    const S32 hh = static_cast<S32>(G_ICON_u32GetHeight(&Cursor_icon)) / 2;
    // Half the icon's size keeps the whole cursor inside the window. The inner max is needed
    // because std::clamp is undefined when the upper limit is below the lower, as in a window
    // smaller than the icon.
    s_ptCurrentCursorPosition.x = std::clamp(s_ptCurrentCursorPosition.x + dx, w.s32ClipLeft + hw,
                                             std::max(w.s32ClipLeft + hw, w.s32ClipRight - hw));
    s_ptCurrentCursorPosition.y = std::clamp(s_ptCurrentCursorPosition.y + dy, w.s32ClipBottom + hh,
                                             std::max(w.s32ClipBottom + hh, w.s32ClipTop - hh));
  }
  // A move turns by the heading the cursor was taken at; a re-evaluation takes the heading of now.
  if (!bCursorMove) {
    fCursorHeading = boat.fHeading;
    H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), fCursorHeading, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  }
  if (!std::isfinite(fCursorHeading)) fCursorHeading = 0.0f;
  const bool bNorthUp = NorthUp();
  double e = 0, n = 0;
  ScreenToWorld(s_ptCurrentCursorPosition.x - centre.x, s_ptCurrentCursorPosition.y - centre.y, ppm, fCursorHeading,
                bNorthUp, &e, &n);
  // The boat is the origin of the offset, so a resting cursor travels with the boat from one
  // re-evaluation to the next.
  cursor.x = Wrap(boat.pt.x + e);
  cursor.y = static_cast<S32>(std::clamp<double>(std::lround(boat.pt.y + n), -kWorldMaxY, kWorldMaxY));
  // Waypoint snap, with the navigation overlay on.
  BOOLEAN bOverlay = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SRWO"), &bOverlay, nullptr, nullptr);
  if (bOverlay) {
    // Ten pixels in world metres: at 0.05 pixels per metre that is 200 metres, so the catch area
    // looks the same at any range.
    const double tolerance = 10.0 / ppm;
    // While the spot stays within the tolerance on both axes, the held waypoint is kept without a
    // new search. Small moves thus shift the spot but not the published position, until the spot
    // leaves the square and a search runs again.
    if (s_u32CursorWaypoint != kNoWaypoint && std::fabs(static_cast<double>(cursor.x) - s_ptLastSnap.x) <= tolerance &&
        std::fabs(static_cast<double>(cursor.y) - s_ptLastSnap.y) <= tolerance) {
      cursor = s_ptLastSnap;
    } else {
      s_u32CursorWaypoint = kNoWaypoint;
      // The cap keeps the cast inside S32 when a very small scale makes the tolerance huge.
      const S32 t = static_cast<S32>(std::min(tolerance, 1e9));
      const U16 slot = RADAR_SEAM(T_NAV_nFindNearbyWaypoint)(cursor, t, t, 0);
      if (slot != kNoWaypoint) {
        POINT wp = cursor;
        RADAR_SEAM(T_NAV_vCopyWaypointPoint)(slot, &wp);
        cursor = wp;
        s_ptLastSnap = wp;
        s_u32CursorWaypoint = slot;
        double pdx = 0, pdy = 0;
        WorldToScreen(static_cast<double>(wp.x) - boat.pt.x, static_cast<double>(wp.y) - boat.pt.y, ppm,
                      fCursorHeading, bNorthUp, &pdx, &pdy);
        // Puts the spot on the waypoint itself, so the next move starts from there and not from
        // where the key had left it.
        s_ptCurrentCursorPosition = {centre.x + static_cast<S32>(std::lround(pdx)),
                                     centre.y + static_cast<S32>(std::lround(pdy))};
      }
    }
  } else {
    s_u32CursorWaypoint = kNoWaypoint;
  }
  // A single press clicks; the repeats of a held key stay silent.
  Publish(boat.pt, cursor, bCursorMove && nCount <= 1);
}

// With ICAC false, re-evaluations return early until the next move. The screen spot is left alone,
// since Activate sets it back to the centre.
void T_RADAR_CURSOR_vEnd(void) {
  std::lock_guard<std::recursive_mutex> lock(s_CursorLock);
  U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_BIT_EXIT | KEY_BIT_INFO);
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_u32CursorWaypoint = kNoWaypoint;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

POINT T_RADAR_CURSOR_ptPosition(void) {
  std::lock_guard<std::recursive_mutex> lock(s_CursorLock);
  return s_ptCurrentCursorPosition;
}
U32 T_RADAR_CURSOR_u32Waypoint(void) {
  std::lock_guard<std::recursive_mutex> lock(s_CursorLock);
  return s_u32CursorWaypoint;
}

// ---------------------------------------------------------------- markers

void T_RADAR_vHandleCheck(void) {
  if (!FetchBool("ICAC")) {
    Click(false);
    return;
  }
  float fDistance = 0.0f, fBearing = 0.0f, fHeading = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("ICBD"), &fDistance, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("ICBH"), &fBearing, nullptr, nullptr) || !std::isfinite(fDistance) ||
      !std::isfinite(fBearing)) {
    Click(false);
    return;
  }
  // "IHDC" is preferred and "IHDG" is the fallback.
  if (!H_DATABASE_bFetchFloat(FCID("IHDC"), &fHeading, nullptr, nullptr))
    H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr);
  // The marker's bearing is relative to the bow: bearing 20 at heading 350 gives -330, which
  // becomes 30.
  float fEbl = fBearing - fHeading;
  if (fEbl < 0) fEbl += 360.0f;
  if (fEbl > 360.0f) fEbl -= 360.0f;
  // Metres to nautical miles: 3704 gives 2.0.
  const float fVrm = fDistance / 1852.0f;
  U32 m = 0;
  if (!Placed(0)) {
    m = 0;
  } else if (!Placed(1)) {
    m = 1;
  } else {
    Click(false);
    return;
  }
  T_RADAR_DRAW_vSetMarker(m, fEbl, fVrm);
  WriteMarker(m);
  T_RADAR_vSetupEblVrmMenus();
  Click(true);
}

void T_RADAR_vHandleEblVrm1(void) { EditEblVrm(1); }
void T_RADAR_vHandleEblVrm2(void) { EditEblVrm(2); }
void T_RADAR_vHandleEditEblVrm1(void) { EditEblVrm(1); }
void T_RADAR_vHandleEditEblVrm2(void) { EditEblVrm(2); }
// With no number given, the first placed marker is taken; with none placed nothing happens.
void T_RADAR_vHandleEditEblVrm(void) {
  if (s_bEblVrmInProgress.load()) return;
  if (Placed(0)) EditEblVrm(1);
  else if (Placed(1)) EditEblVrm(2);
}

void T_RADAR_vHandleDeleteEblVrm1(void) { DeleteMarker(0); }
void T_RADAR_vHandleDeleteEblVrm2(void) { DeleteMarker(1); }
// Unlike the numbered handlers, which cancel a running edit, this one is ignored during an edit.
void T_RADAR_vHandleDeleteEblVrm(void) {
  if (s_bEblVrmInProgress.load()) return;
  if (Placed(0)) DeleteMarker(0);
  else if (Placed(1)) DeleteMarker(1);
}

// FALSE means no marker edit is running and the key is still free for others. During an edit even
// key releases return TRUE, so they are consumed without effect.
BOOLEAN T_RADAR_bHandleEblVrmKeys(const MSG_KEY_CHANGE* pKey) {
  if (!s_bEblVrmInProgress.load()) return FALSE;
  if (pKey->state != KEY_DOWN) return TRUE;
  const U32 m = s_u8EblVrm.load() - 1u;
  float e = T_RADAR_DRAW_fEbl(m), v = T_RADAR_DRAW_fVrm(m);
  if (pKey->key == KEY_BIT_CURSOR) {
    const float n = static_cast<float>(std::max<U32>(pKey->count, 1));
    const float range = RangeNM();
    bool bGood = true;
    switch (pKey->cursor) {
      case CURSOR_EAST:
      case CURSOR_WEST:
        e += (pKey->cursor == CURSOR_EAST ? n : -n) * RADAR_EBL_STEP_DEGREES;
        // fmod keeps the sign, so a step west from 0 gives a negative angle that needs 360 added.
        e = std::fmod(e, 360.0f);
        if (e < 0) e += 360.0f;
        break;
      case CURSOR_NORTH_EAST:
      case CURSOR_SOUTH_EAST:
      case CURSOR_SOUTH_WEST:
      case CURSOR_NORTH_WEST:
        break;  // the diagonals do nothing
      case CURSOR_SOUTH:
        // 300 single steps span the range: at 6 NM one step is 0.02 NM. Stopping at zero or at the
        // full range gives the bad click.
        v -= n * range / 300.0f;
        if (v < 0) v = 0, bGood = false;
        break;
      default:  // north, and any direction outside the eight
        v += n * range / 300.0f;
        if (v > range) v = range, bGood = false;
        break;
    }
    T_RADAR_DRAW_vSetMarker(m, e, v);
    Click(bGood);
  } else if (pKey->key == KEY_BIT_INFO) {
    WriteMarker(m);
    CloseEblVrm();
    Click(true);
  } else if (pKey->key == KEY_BIT_EXIT) {
    T_RADAR_DRAW_vSetMarker(m, s_fSavedEbl, s_fSavedVrm);
    CloseEblVrm();
    Click(true);
  } else {
    log_me("kbz T_RADAR_bHandleEblVrmKeys bad");
    Click(false);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// ---------------------------------------------------------------- blank sector

void T_RADAR_vHandleSectorBlanking(void) {
  if (s_bSectorBlankingInProgress.load() || T_RADAR_CURSOR_bAnyEditor()) return;
  if (!OpenEditor()) return;
  U32 s = 0, e = 0;
  H_DATABASE_bFetchU32(FCID("SRSB"), &s, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SRSE"), &e, nullptr, nullptr);
  // The edges count in 1024 steps per turn. Limiting them here matters because the wrap in the key
  // handler corrects by one turn only.
  s = std::min<U32>(s, 1024);
  e = std::min<U32>(e, 1024);
  s_u32SectorBlankingStart = s_u32SavedStart = s;
  s_u32SectorBlankingEnd = s_u32SavedEnd = e;
  s_eSectorBlankingState = SECTOR_BLANKING_STATE_BEGIN;
  s_s8SectorFillDirection = 0;
  s32Delta = 0;
  s_bSectorBlankingInProgress = TRUE;
}

void T_RADAR_vHandleClearSectorBlanking(void) {
  s_bSectorBlankingInProgress = FALSE;
  s_u32SectorBlankingStart = 0;
  s_u32SectorBlankingEnd = 0;
  s_s8SectorFillDirection = 0;
  s_eSectorBlankingState = SECTOR_BLANKING_STATE_NONE;
  WriteSector(0, 0);
  T_RADAR_vSectorMenus(FALSE);
  Click(true);
}

// The first INFO fixes the start edge, the second fixes the end and stores the sector; EXIT at
// either stage restores the old one. As in the marker editor, FALSE means the key wasn't taken.
BOOLEAN T_RADAR_bHandleSectorBlankingKeys(const MSG_KEY_CHANGE* pKey) {
  if (!s_bSectorBlankingInProgress.load()) return FALSE;
  if (pKey->state != KEY_DOWN) return TRUE;
  // 0 minus 1 gives 1023 and 1025 gives 1, while 1024 itself is left standing.
  auto wrap = [](S32 v) { return static_cast<U32>(v < 0 ? v + 1024 : v > 1024 ? v - 1024 : v); };
  const U32 state = s_eSectorBlankingState.load();
  if (pKey->key == KEY_BIT_CURSOR) {
    const S32 step = EastWestStep(pKey);
    if (state == SECTOR_BLANKING_STATE_BEGIN) {
      s_u32SectorBlankingStart = wrap(static_cast<S32>(s_u32SectorBlankingStart.load()) + step);
      s32Delta = 0;
    } else if (state == SECTOR_BLANKING_STATE_END) {
      s_u32SectorBlankingEnd = wrap(static_cast<S32>(s_u32SectorBlankingEnd.load()) + step);
      // From start 100, ten steps west put the end at 90 and the sum at -10, so the direction is
      // -1. The remainder drops whole turns, so one reversed step after many turns isn't
      // outweighed by them.
      s32Delta += step;
      if (s_u32SectorBlankingEnd.load() == s_u32SectorBlankingStart.load()) {
        s_s8SectorFillDirection = 0;
      } else if (s32Delta > 0) {
        s_s8SectorFillDirection = 1;
        s32Delta %= 1024;
      } else if (s32Delta < 0) {
        s_s8SectorFillDirection = -1;
        s32Delta = -((-s32Delta) % 1024);
      }
    }
    Click(true);
  } else if (pKey->key == KEY_BIT_INFO) {
    if (state == SECTOR_BLANKING_STATE_NONE || state == SECTOR_BLANKING_STATE_BEGIN) {
      s_eSectorBlankingState = SECTOR_BLANKING_STATE_END;
      // The end begins on the start, so the sweep opens from zero width whatever sector was stored
      // before.
      s_u32SectorBlankingEnd = s_u32SectorBlankingStart.load();
    } else if (state == SECTOR_BLANKING_STATE_END) {
      // Lowered before the items are written, because T_RADAR_CURSOR_bSectorItemChanged turns
      // changes away while an edit is running.
      s_bSectorBlankingInProgress = FALSE;
      CloseEditor();
      const U32 s = s_u32SectorBlankingStart.load(), e = s_u32SectorBlankingEnd.load();
      // A westward sweep is stored with its edges swapped: start 100 and end 90 go out as 90 and
      // 100, so the stored sector runs eastward from its first edge.
      if (s_s8SectorFillDirection.load() < 0) WriteSector(e, s);
      else WriteSector(s, e);
      // Both edges at 0 stand for no sector at all.
      s_eSectorBlankingState = (s != 0 || e != 0) ? SECTOR_BLANKING_STATE_EXIST : SECTOR_BLANKING_STATE_NONE;
    }
    Click(true);
  } else if (pKey->key == KEY_BIT_EXIT) {
    s_u32SectorBlankingStart = s_u32SavedStart;
    s_u32SectorBlankingEnd = s_u32SavedEnd;
    s_bSectorBlankingInProgress = FALSE;
    CloseEditor();
    WriteSector(s_u32SavedStart, s_u32SavedEnd);
    s_eSectorBlankingState =
        (s_u32SavedStart != 0 || s_u32SavedEnd != 0) ? SECTOR_BLANKING_STATE_EXIST : SECTOR_BLANKING_STATE_NONE;
    Click(true);
  } else {
    log_me("kbz T_RADAR_bHandleSectorBlankingKeys bad");
    Click(false);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Returns TRUE only when a sector appears or disappears, not when an existing one changes its
// edges. During an edit the state belongs to the editor and is left untouched.
BOOLEAN T_RADAR_CURSOR_bSectorItemChanged(U32 u32Start, U32 u32End) {
  if (s_bSectorBlankingInProgress.load()) return FALSE;
  const U32 old = s_eSectorBlankingState.load();
  const U32 now = (u32Start != 0 || u32End != 0) ? SECTOR_BLANKING_STATE_EXIST : SECTOR_BLANKING_STATE_NONE;
  s_eSectorBlankingState = now;
  return old != now && (old == SECTOR_BLANKING_STATE_EXIST || now == SECTOR_BLANKING_STATE_EXIST) ? TRUE : FALSE;
}
SECTOR_BLANKING_STATE T_RADAR_CURSOR_eSectorState(void) {
  return static_cast<SECTOR_BLANKING_STATE>(s_eSectorBlankingState.load());
}

// ---------------------------------------------------------------- heading line

void T_RADAR_vHandleAdjustHeadingLine(void) {
  if (s_bHeadingLineAdjustmentInProgress.load() || T_RADAR_CURSOR_bAnyEditor()) return;
  if (!OpenEditor()) return;
  S32 v = 0;
  H_DATABASE_bFetchS32(FCID("SRHA"), &v, nullptr, nullptr);
  s_s32HeadingLineAdjustment = v;
  s_s32SavedHeadingLineAdjustment = v;
  log_me("kbz [%d] %s SRHA starting value=%d\n", __LINE__, "T_RADAR_vHandleAdjustHeadingLine", static_cast<int>(v));
  s_bHeadingLineAdjustmentInProgress = TRUE;
}

// Changes a working value that is shown through "CRHA" while "SRHA" keeps the stored one. The step
// and the wrap follow the radar model; for a model of neither kind the cursor keys leave the value
// as it is.
BOOLEAN T_RADAR_bHandleHeadingLineAdjustmentKeys(const MSG_KEY_CHANGE* pKey) {
  if (!s_bHeadingLineAdjustmentInProgress.load()) return FALSE;
  if (pKey->state != KEY_DOWN) return TRUE;
  const U32 model = T_RADAR_DRAW_u32Model();
  S32 v = s_s32HeadingLineAdjustment.load();
  if (pKey->key == KEY_BIT_CURSOR) {
    const S32 step = EastWestStep(pKey);
    if (U_RADAR_SERVER_bIsPulsaRadar(model)) {
      v += step;
      if (v < 0) v += 1024;
      if (v > 1024) v -= 1024;
    } else if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(model)) {
      // Five units a step, wrapped so that each direction has one value: 1800 plus 5 gives -1795,
      // and -1795 minus 5 gives 1800.
      v += 5 * step;
      if (v > 1800) v -= 3600;
      if (v < -1795) v += 3600;
    }
    s_s32HeadingLineAdjustment = v;
    Click(true);
  } else if (pKey->key == KEY_BIT_INFO) {
    s_bHeadingLineAdjustmentInProgress = FALSE;
    CloseEditor();
    // The pulse server takes the adjustment from "SRHA"; the CHIRP scanner confirms it there.
    if (U_RADAR_SERVER_bIsPulsaRadar(model)) WriteHeadingAdjustment("SRHA", v);
    Click(true);
  } else if (pKey->key == KEY_BIT_EXIT) {
    v = s_s32SavedHeadingLineAdjustment.load();
    s_s32HeadingLineAdjustment = v;
    s_bHeadingLineAdjustmentInProgress = FALSE;
    CloseEditor();
    Click(true);
  } else {
    log_me("  T_RADAR_bHandleHeadingLineAdjustmentKeys bad");
    Click(false);
  }
  // Shared by all the branches, so "CRHA" follows each step, holds the accepted value after INFO
  // and returns to the saved one after EXIT.
  WriteHeadingAdjustment("CRHA", v);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// ---------------------------------------------------------------- state

RADAR_EDITOR_STATE T_RADAR_CURSOR_State(void) {
  RADAR_EDITOR_STATE s = {};
  s.bHeadingLineAdjustmentInProgress = s_bHeadingLineAdjustmentInProgress.load();
  s.s32HeadingLineAdjustment = s_s32HeadingLineAdjustment.load();
  s.s32SavedHeadingLineAdjustment = s_s32SavedHeadingLineAdjustment.load();
  s.bEblVrmInProgress = s_bEblVrmInProgress.load();
  s.u8EblVrm = s_u8EblVrm.load();
  s.bSectorBlankingInProgress = s_bSectorBlankingInProgress.load();
  s.eSectorBlankingState = static_cast<SECTOR_BLANKING_STATE>(s_eSectorBlankingState.load());
  s.u32SectorBlankingStart = s_u32SectorBlankingStart.load();
  s.u32SectorBlankingEnd = s_u32SectorBlankingEnd.load();
  s.s8SectorFillDirection = s_s8SectorFillDirection.load();
  return s;
}

U8 T_RADAR_CURSOR_u8EditingMarker(void) { return s_bEblVrmInProgress.load() ? s_u8EblVrm.load() : 0; }
BOOLEAN T_RADAR_CURSOR_bSectorEditing(void) { return s_bSectorBlankingInProgress.load(); }
BOOLEAN T_RADAR_CURSOR_bAnyEditor(void) {
  return (s_bEblVrmInProgress.load() || s_bSectorBlankingInProgress.load() || s_bHeadingLineAdjustmentInProgress.load())
             ? TRUE
             : FALSE;
}

// Resets the variables alone: items, keys and layers stay as they are. s_ptLastSnap needs no
// reset, because it is ignored once no waypoint is held.
void T_RADAR_CURSOR_vReset(void) {
  s_bEblVrmInProgress = FALSE;
  s_u8EblVrm = 0;
  s_bSectorBlankingInProgress = FALSE;
  s_eSectorBlankingState = SECTOR_BLANKING_STATE_NONE;
  s_s8SectorFillDirection = 0;
  s_u32SectorBlankingStart = s_u32SectorBlankingEnd = 0;
  s_bHeadingLineAdjustmentInProgress = FALSE;
  s_s32HeadingLineAdjustment = s_s32SavedHeadingLineAdjustment = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(s_CursorLock);
    s_u32CursorWaypoint = kNoWaypoint;
    s_ptCurrentCursorPosition = {0, 0};
  }
  s32Delta = 0;
}
