// The cursor, the navigation task's keys and the map offset.
#include "nav/task/t_nav_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/navmath/datum.h"
#include "board/navmath/u_nav_geometry.h"
#include "chart/task/t_chart.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "engine/ais_pool.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_gps.h"
#include "nav/task/t_nav_hotmenu.h"
#include "nav/task/t_nav_info.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_cursor.h"
#include "ui/menu/t_menu_services.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Calls into the navigation's other modules, declared here: the view checks
// (t_nav_overlay_views), the key handlers of the editor, the data manager and the info window,
// the waypoint choice (t_nav_edit_select), the motor's mark menu (t_vectro_menus), the mark icons
// (t_nav_group_wpt), the memory warning (t_nav_tick), the chart tab (t_nav_gps), the waypoint
// info menu and the hide flag (t_nav).
BOOLEAN T_NAV_bIsMyChartCursorView(S32 s32View, S32 s32Pane);
// These declarations have to match the definitions in the other modules by hand, since no header
// is shared for them here.
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);
BOOLEAN T_NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_GROUP_bHandleKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_INFO_bHandleKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(void (*pfnSelected)(U32 u32Index), DB_TEXT_TABLE pConfirm, DB_TEXT_TABLE pTitle,
                                        BOOLEAN bPeers);
BOOLEAN T_VECTRO_bRegisterVectroMarkMenu(void);
void T_NAV_GROUP_vSelectWaypointIconForMark(void);
void T_NAV_GROUP_vSelectWaypointIconForVesselMark(void);
BOOLEAN T_NAV_TICK_bMemoryWarningDisplayed(void);
void T_NAV_TICK_vDismissMemoryWarning(void);
DB_TEXT_TABLE T_NAV_GPS_pChartTab(void);
void T_NAV_vOpenWaypointInfoMenu(void);
extern BOOLEAN s_bUpdateHideStatus;

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE Map_Offset_Needs_Cursor = U_WSTRING_ENGLISH_TEXTS(
    "Exit menu mode and move the cursor to the position on the chart where you are currently located, then select "
    "\"Set Map Offset\" again.");
TABLE Set_Map_Offset = U_WSTRING_ENGLISH_TEXTS("Set Map Offset");
TABLE Clear_Map_Offset = U_WSTRING_ENGLISH_TEXTS("Clear Map Offset");
TABLE Cursor_To = U_WSTRING_ENGLISH_TEXTS("Cursor To");
TABLE Cursor_To_Waypoint = U_WSTRING_ENGLISH_TEXTS("Cursor To Waypoint");
TABLE Select_Waypoint = U_WSTRING_ENGLISH_TEXTS("Select Waypoint To Move Cursor To");
TABLE Select_Point = U_WSTRING_ENGLISH_TEXTS("Select Point To Cursor To");
TABLE No_Saved_Waypoints = U_WSTRING_ENGLISH_TEXTS("No Saved Waypoints Available");

// The limit is inclusive: a press of 1499 ms still sets a mark, one of 1500 ms does not.
constexpr U32 MARK_SHORT_PRESS_MS = 1499;
// The wait between letting go of the cursor key and the search for something to snap to. A new
// press within it cancels the snap.
constexpr U32 SNAP_TIMER_MS = 600;
// Metres are pixels times this value divided by the scale. At a scale of 524288, half a pixel per
// metre, 2 pixels make 4 metres.
constexpr S64 ONE_METRE_SCALE = 1048576;  // "ICPM" of one pixel per metre

// The screen vector (x, y) rotated by the chart engine for a heading in degrees.
void s_vRotate(double dDegrees, S32 x, S32 y, S32* px, S32* py) {
  // Turns the vector about the origin, so only its direction changes. The results start as the
  // input, which leaves the vector unrotated if the engine writes nothing.
  GP_ROTCONTEXT r;
  gr_ResetRotationContext(&r);
  gr_SetCenterOfRotation(&r, 0, 0);
  gr_SetRotationAngle(&r, dDegrees);
  SINT xo = x, yo = y;
  gr_PutStraightPoint(&r, x, y, &xo, &yo);
  *px = xo;
  *py = yo;
}

// Cursor state.
U32 s_nSnapCount = 0;
// Compared with the next candidate, so that the cursor is not pulled back to the point it has just
// left. It has a meaning only while s_nSnapCount is not zero.
POINT s_ptLastSnap = {};
// In degrees, taken on the press. The snap search runs only after the release and uses it to know
// which way the cursor was travelling.
U16 s_lastKeyDownDirection = 0;
BOOLEAN s_bCursorMoveKeyDown = FALSE;
BOOLEAN s_bChartSnapEnable = FALSE;
TIMER_INFO* s_clkChartSnap = nullptr;
// The release message, kept until the snap timer fires and hands it to T_NAV_vHandleCursor.
MSG_KEY_CHANGE s_lastCursorKeyChange = {};
U32 s_MarkKeyDownStartTimer = 0;
BOOLEAN s_bMarkKeyDown = FALSE;
BOOLEAN s_bOnMarkedWaypoint = FALSE;
BOOLEAN s_bCursorToWaypointMenuCreated = FALSE;
// The title the item was registered under. It depends on "IPNE" at that moment, so the removal
// must use this copy instead of working it out again.
DB_TEXT_TABLE s_pCursorToWaypointMenuName = nullptr;

void s_vClick(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

// A missing item reads as FALSE. The array parameter accepts only literals of exactly four
// characters, as the database names are.
BOOLEAN s_bFetchedBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

BOOLEAN s_bBoatHeading(float* pfHeading) {
  BOOLEAN bValid = FALSE;
  // "IHDC" is taken only when it is marked valid. The fallback "IHDG" is accepted as soon as it
  // can be read.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), pfHeading, &bValid, nullptr) && bValid) return TRUE;
  return H_DATABASE_bFetchFloat(FCID("IHDG"), pfHeading, nullptr, nullptr);
}

// The cursor position and heading; FALSE when any item cannot be read.
BOOLEAN s_bCursor(POINT* pPt, float* pfHeading) {
  // The reads stop at the first failure, so the outputs may be half filled when this returns
  // FALSE. Both callers then overwrite them with the boat's values.
  return H_DATABASE_bFetchS32(FCID("ICLT"), &pPt->y, nullptr, nullptr) &&
                 H_DATABASE_bFetchS32(FCID("ICLN"), &pPt->x, nullptr, nullptr) &&
                 H_DATABASE_bFetchFloat(FCID("ICHD"), pfHeading, nullptr, nullptr)
             ? TRUE
             : FALSE;
}

void s_vWritePosition(const POINT& pt) {
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), pt.y, 2, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), pt.x, 2, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
}
void s_vWriteHeading(float fHeading) {
  H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), fHeading, 2, D_HEADING, nullptr, DB_NEVER_EXPIRES);
}

// "ICTD"/"ICND" (in the datum of "SDTM" when that exists), "ICBH" and "ICBD".
void s_vPublishDerived(POINT boat, POINT cursor) {
  // The degrees are skipped if the conversion fails, while distance and bearing are still updated
  // because they work on the metre positions.
  POSITION pos = {};
  if (!ENG_bIsError(nv_MeterToDegr(&cursor, &pos))) {
    // Starts with the unconverted degrees, which are what is published when no "SDTM" is stored.
    double dLat = pos.lat, dLon = pos.lon;
    U32 u32Datum = 0;
    if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
      WGS84_2_Datum(pos.lat, pos.lon, &dLat, &dLon, static_cast<DATUM_PLANE>(u32Datum));
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), static_cast<float>(dLat), 2, D_POSITION_LAT, nullptr,
                                      DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), static_cast<float>(dLon), 2, D_POSITION_LON, nullptr,
                                      DB_NEVER_EXPIRES);
  }
  T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
}

void s_vUpdateCursorWaypoint(U16 u16Index) { T_NAV_vUpdateCursorWaypoint(u16Index); }
U32 s_u32CursorWaypoint(void) {
  U32 u = NAV_NO_INDEX;
  // "No waypoint" and "cannot be read" give the same answer, so callers need only one test.
  if (!H_DATABASE_bFetchU32(FCID("ICWP"), &u, nullptr, nullptr)) return NAV_NO_INDEX;
  return u;
}

// The boat position and heading; FALSE when any is missing.
BOOLEAN s_bBoat(POINT* pBoat, float* pfHeading) {
  return T_NAV_ROUTE_bBoatPosition(pBoat) && s_bBoatHeading(pfHeading) ? TRUE : FALSE;
}

U16 s_u16Direction(U32 eCursor) {
  // The compass values follow each other clockwise from CURSOR_NORTH at 1: north gives 0,
  // north-east 45 and north-west 315. Any other key gives 0, the same as north.
  return eCursor >= CURSOR_NORTH && eCursor <= CURSOR_NORTH_WEST ? static_cast<U16>((eCursor - 1) * 45) : 0;
}

// "ICPM"-style scale: FALSE when missing or not positive (the chart has not drawn yet).
BOOLEAN s_bScale(const char (&id)[5], S32* ps32Scale) {
  S32 s = 0;
  // Zero has to be refused as well as a failed read, because the callers divide by the scale.
  if (!H_DATABASE_bFetchS32(FCID(id), &s, nullptr, nullptr) || s <= 0) return FALSE;
  *ps32Scale = s;
  return TRUE;
}

bool s_bBirdsEyePane(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (T_NAV_bIsMyBirdsEyeView(eView) || eView == BIRDS_EYE_VIEW_PRIORITY) return true;
  // Only the left pane of the split counts. The right one shows the flat chart and takes the
  // normal path of T_NAV_vHandleCursor.
  return eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW;
}

// Moves the cursor as if steering it: up and down go forwards and backwards along its heading,
// left and right turn it, and the diagonals do both. There is no snapping here, so releases have
// no effect.
void s_vBirdsEye(U32 eCursor, U32 nCount, U32 eState, POINT boat, float fBoatHeading) {
  S32 q = 0;
  if (!s_bScale("IBPM", &q)) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  POINT cursor = {};
  float fHeading = 0;
  const BOOLEAN bActive = s_bFetchedBool("ICAC") && s_bCursor(&cursor, &fHeading);
  if (eState != KEY_DOWN || eCursor < CURSOR_NORTH || eCursor > CURSOR_NORTH_WEST) return;
  // Without an active cursor, or with one that cannot be read, the first press starts from the
  // boat and its heading.
  if (!bActive) {
    cursor = boat;
    fHeading = fBoatHeading;
  }
  // The step is 8 pixels in metres: a scale of 1048576 gives 8 metres, one of 4194304 gives 2. The
  // lower limit keeps the cursor moving when zoomed far in, the upper one bounds the jump when
  // zoomed far out.
  const S64 d = std::clamp<S64>(8388608 / q, 1, 32767);
  S32 h = static_cast<S32>(std::lround(fHeading)) % 360;
  // The remainder of a negative heading is negative in C++, so -90 becomes 270 here and h stays
  // within 0 to 359.
  if (h < 0) h += 360;
  S64 x = cursor.x, y = cursor.y;
  // Sine and cosine are scaled by 65536; adding 32768 before the shift rounds to the nearest
  // metre. With heading 90 and a step of 8, dx becomes 8 and dy 0.
  const S64 dx = (d * U_NAV_nIntSin(h) + 32768) >> 16;
  const S64 dy = (d * U_NAV_nIntCos(h) + 32768) >> 16;
  if (eCursor == CURSOR_NORTH || eCursor == CURSOR_NORTH_EAST || eCursor == CURSOR_NORTH_WEST) {
    x += dx;
    y += dy;
  } else if (eCursor == CURSOR_SOUTH_EAST || eCursor == CURSOR_SOUTH || eCursor == CURSOR_SOUTH_WEST) {
    x -= dx;
    y -= dy;
  }
  // The turn follows the move, so a diagonal press still travels along the old heading and only
  // the next one uses the new.
  if (eCursor == CURSOR_NORTH_EAST || eCursor == CURSOR_EAST || eCursor == CURSOR_SOUTH_EAST) h = (h + 3) % 360;
  // Adding 357 turns 3 degrees to the left without going below zero: a heading of 1 becomes 358.
  if (eCursor == CURSOR_SOUTH_WEST || eCursor == CURSOR_WEST || eCursor == CURSOR_NORTH_WEST) h = (h + 357) % 360;
  BOOLEAN bClamped = FALSE;
  cursor.x = T_NAV_CURSOR_nWrapX(x);
  cursor.y = T_NAV_CURSOR_nClampY(y, &bClamped);
  T_NAV_vMakeCursorActive();
  s_vWritePosition(cursor);
  s_vWriteHeading(static_cast<float>(h));
  s_vClick(SEMA_VIEW_UPDATE);
  // Repeats of a held key stay silent; only the first press clicks.
  if (nCount <= 1) s_vClick(SEMA_KEYCLICK_GOOD);
}

// Great-circle metres between two Mercator points; a huge value when the maths refuses them.
double s_dMetres(POINT a, POINT b) {
  const float f = T_NAV_fDistanceBetweenPoints(&a, &b);
  // The huge value makes a failed calculation count as far away in s_bFarFromLastSnap, so it does
  // not block a new snap.
  return std::isfinite(f) ? static_cast<double>(f) : 1e12;
}
bool s_bFarFromLastSnap(POINT pt, S32 p) {
  // Converts the metres to pixels before comparing, so the limit of 6 looks the same at every
  // zoom. At a scale of 524288, 13 metres are 6.5 pixels and count as far, 12 metres do not.
  return s_dMetres(pt, s_ptLastSnap) * static_cast<double>(p) / static_cast<double>(ONE_METRE_SCALE) > 6.0;
}

// The zoom keys' range change.
void s_vZoom(bool bIn) {
  // Picks the range item of the pane in use and moves it by one. Bird's-eye panes use "SNBS", the
  // left chart of the listed splits "SNCL", and everything else "SNCS". An unreadable item or a
  // range already at its end gives only the bad click.
  const LAYER_ID eView = NAV_SEAM(U_VIEW_eCurrentView)();
  const SPLIT_WINDOW_TYPE eSplit = NAV_SEAM(U_VIEW_eCurrentSplit)();
  const bool bLeft = eSplit == SPLIT_LEFT_WINDOW;
  const char* pcItem = "SNCS";
  if (eView == BIRDS_EYE_VIEW_PRIORITY || (eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && bLeft)) {
    pcItem = "SNBS";
  } else if (bLeft && (eView == CHART_PLUS_CHART_VIEW_PRIORITY || eView == static_cast<LAYER_ID>(78) ||
                       eView == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY ||
                       eView == CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY ||
                       eView == CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY ||
                       eView == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY)) {
    pcItem = "SNCL";
  }
  const FOURCHARID id = T_NAV_fcid(pcItem);
  U32 u32Index = 0;
  bool bChanged = false;
  if (H_DATABASE_bFetchU32(id, &u32Index, nullptr, nullptr)) {
    if (bIn) {
      // A smaller index means zoomed further in. The index stops at 9 on lake-chart cards and at 8
      // otherwise.
      const U32 u32Min = NAV_SEAM(U_CHART_GENERIC_bIsChartShoalcraft)() ? 9 : 8;
      if (u32Index > u32Min) {
        H_DATABASE_bUpdateValueU32(id, u32Index - 1, 2);
        bChanged = true;
        // Only zooming in writes these companion items, and each chart pane has its own three. The
        // bird's-eye range has none.
        if (std::strcmp(pcItem, "SNCS") == 0) {
          H_DATABASE_bUpdateValueU32(FCID("KZMC"), 1, 2);
          H_DATABASE_bUpdateValueFloat(FCID("KSMC"), 0.0f, 2);
          H_DATABASE_bUpdateValueU32(FCID("KTMC"), 0, 2);
        } else if (std::strcmp(pcItem, "SNCL") == 0) {
          H_DATABASE_bUpdateValueU32(FCID("KZLC"), 1, 2);
          H_DATABASE_bUpdateValueFloat(FCID("KSLC"), 0.0f, 2);
          H_DATABASE_bUpdateValueU32(FCID("KTLC"), 0, 2);
        }
      }
    } else if (u32Index <= 24) {
      H_DATABASE_bUpdateValueU32(id, u32Index + 1, 2);
      bChanged = true;
    }
  }
  if (bChanged) {
    U32 u32Inip = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, &bValid, nullptr) && bValid && u32Inip != 0)
      H_DATABASE_bUpdateValueBoolean(FCID("IARO"), TRUE, 2);
    s_vClick(SEMA_KEYCLICK_GOOD);
  } else {
    s_vClick(SEMA_KEYCLICK_BAD);
  }
}

// "Set Map Offset" or "Clear Map Offset" in the Chart menu, by the offset now stored.
void s_vSwapMapOffsetEntry(void) {
  // Run after the offset has been written, since it chooses the entry from the stored values. An
  // offset of zero on both axes counts as none, so setting it with the cursor exactly on the boat
  // leaves "Set Map Offset" in the menu.
  S32 dx = 0, dy = 0;
  const bool bOffset = H_DATABASE_bFetchS32(FCID("SCON"), &dx, nullptr, nullptr) &&
                       H_DATABASE_bFetchS32(FCID("SCOT"), &dy, nullptr, nullptr) && (dx != 0 || dy != 0);
  U_MENU_bUnregisterMainMenuItem(bOffset ? Set_Map_Offset : Clear_Map_Offset, T_NAV_GPS_pChartTab());
  if (bOffset)
    U_MENU_bRegisterMainActionMenu(Clear_Map_Offset, T_NAV_GPS_pChartTab(), MENU_MAP_OFFSET, T_NAV_vClearMapOffset, TRUE,
                                   M_ADVANCED);
  else
    U_MENU_bRegisterMainActionMenu(Set_Map_Offset, T_NAV_GPS_pChartTab(), MENU_MAP_OFFSET, T_NAV_vSetMapOffset, TRUE,
                                   M_ADVANCED);
  // The charts are drawn again at once, because the stored offset has just changed.
  NAV_SEAM(T_CHART_vReRenderAll)();
  s_vClick(SEMA_KEYCLICK_GOOD);
}

void s_vSelectedWaypoint(U32 u32Index) { T_NAV_vCursorToWaypoint(u32Index); }
}  // namespace

void T_NAV_vUpdateMapOffsetMenu(void) {
  DB_TEXT_TABLE chart = T_NAV_GPS_pChartTab();
  // Relies on the source recorded by T_NAV_vUpdateChartMenu, which must have run first. Before
  // that the source is 5 and both entries are removed.
  if (T_NAV_CHARTMENU_u32MapSource() != CSM_NORMAL) {
    U_MENU_bUnregisterMainMenuItem(Set_Map_Offset, chart);
    U_MENU_bUnregisterMainMenuItem(Clear_Map_Offset, chart);
    return;
  }
  S32 s32Top = 0, s32Side = 0;
  const bool bOffset = H_DATABASE_bFetchS32(FCID("SCOT"), &s32Top, nullptr, nullptr) &&
                       H_DATABASE_bFetchS32(FCID("SCON"), &s32Side, nullptr, nullptr) && (s32Top != 0 || s32Side != 0);
  if (bOffset) {
    U_MENU_bRegisterMainActionMenu(Clear_Map_Offset, chart, MENU_MAP_OFFSET, T_NAV_vClearMapOffset, TRUE, M_ADVANCED);
    U_MENU_bUnregisterMainMenuItem(Set_Map_Offset, chart);
  } else {
    U_MENU_bRegisterMainActionMenu(Set_Map_Offset, chart, MENU_MAP_OFFSET, T_NAV_vSetMapOffset, TRUE, M_ADVANCED);
    U_MENU_bUnregisterMainMenuItem(Clear_Map_Offset, chart);
  }
}

S32 T_NAV_CURSOR_nWrapX(S64 x) {
  while (x > NAV_CURSOR_MAX_X) x -= NAV_CURSOR_WORLD_WIDTH;
  while (x < -NAV_CURSOR_MAX_X) x += NAV_CURSOR_WORLD_WIDTH;
  // Takes 64 bits so that a position plus a step cannot overflow before it is wrapped. An x that
  // is 10 past the eastern limit comes back one world width further west, and after the loops the
  // value fits 32 bits.
  return static_cast<S32>(x);
}

// Latitude has an end where longitude goes round, so y is held at the limit instead of wrapping.
// The flag is only ever set, never cleared: the caller has to start it at FALSE, or pass null if
// it does not care.
S32 T_NAV_CURSOR_nClampY(S64 y, BOOLEAN* pbClamped) {
  if (y > NAV_CURSOR_MAX_Y || y < -NAV_CURSOR_MAX_Y) {
    if (pbClamped != nullptr) *pbClamped = TRUE;
    return y > 0 ? NAV_CURSOR_MAX_Y : -NAV_CURSOR_MAX_Y;
  }
  return static_cast<S32>(y);
}

// Puts the cursor, mark, hot menu and info state back to the start. The timer handle is just
// forgotten; with it null and the snap disabled, T_NAV_CURSOR_vOnSnapTimer ignores a signal that
// still arrives.
void T_NAV_CURSOR_vReset(void) {
  s_nSnapCount = 0;
  s_ptLastSnap = POINT{};
  s_lastKeyDownDirection = 0;
  s_bCursorMoveKeyDown = s_bChartSnapEnable = FALSE;
  s_clkChartSnap = nullptr;
  s_lastCursorKeyChange = MSG_KEY_CHANGE{};
  s_MarkKeyDownStartTimer = 0;
  s_bMarkKeyDown = s_bOnMarkedWaypoint = FALSE;
  s_bCursorToWaypointMenuCreated = FALSE;
  s_pCursorToWaypointMenuName = nullptr;
  s_u32ZoomKeyDownTime = 0;
  T_NAV_MARK_vReset();
  T_NAV_HOTMENU_vReset();
  T_NAV_INFO_vResetState();
}

// ---- Keys

void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return;
  // The key that dismisses the memory warning is used up by it and does nothing else.
  if (T_NAV_TICK_bMemoryWarningDisplayed()) {
    T_NAV_TICK_vDismissMemoryWarning();
    return;
  }
  // The first handler that returns TRUE ends the work, so the order is a priority: editor, data
  // manager, info window. The keys below apply only when none of them wanted the key.
  if (T_NAV_EDIT_bHandleKeys(pMsg) || T_NAV_GROUP_bHandleKeys(pMsg) || T_NAV_INFO_bHandleKeys(pMsg)) return;
  // While the preview is shown, only the exit key has an effect; the others get the bad click.
  if (T_NAV_INFO_bSnapshotPreviewShown()) {
    if (pMsg->key == KEY_BIT_EXIT) {
      T_NAV_vUnRegisterSnapshotPreviewLayer();
      s_vClick(SEMA_KEYCLICK_GOOD);
    } else {
      s_vClick(SEMA_KEYCLICK_BAD);
    }
    return;
  }
  switch (pMsg->key) {
    case KEY_BIT_EXIT: {
      // Drops a snap still waiting for its timer, which would otherwise move the cursor after the
      // user has left it.
      s_bChartSnapEnable = FALSE;
      const LAYER_ID eView = NAV_SEAM(U_VIEW_eCurrentView)();
      // The bird's-eye heading goes back to 0 even if no cursor is active, and in either pane of
      // the split.
      if (eView == BIRDS_EYE_VIEW_PRIORITY || eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY) s_vWriteHeading(0.0f);
      if (s_bFetchedBool("ICAC")) {
        T_NAV_vMakeCursorInactive();
        s_vClick(SEMA_KEYCLICK_GOOD);
      } else {
        s_vClick(SEMA_KEYCLICK_BAD);
      }
      break;
    }
    case KEY_BIT_CURSOR:
      if (pMsg->state == KEY_DOWN) {
        // A new press cancels the pending snap, so the cursor is not pulled away while it is being
        // moved again.
        s_bChartSnapEnable = FALSE;
        T_NAV_vHandleCursor(pMsg->cursor, pMsg->count, pMsg->state);
        s_bCursorMoveKeyDown = TRUE;
      } else if (s_bCursorMoveKeyDown) {
        s_bCursorMoveKeyDown = FALSE;
        s_bChartSnapEnable = TRUE;
        s_lastCursorKeyChange = *pMsg;
        s_clkChartSnap = NAV_SEAM(L_TIMER_Start)(s_clkChartSnap, SNAP_TIMER_MS, 0, SEMA_CURSOR_STOP);
      }
      break;
    case KEY_BIT_ZOOM_IN:
    case KEY_BIT_ZOOM_OUT:
      if (pMsg->state == KEY_DOWN) {
        // Zero means "no zoom key down", so a press at millisecond 0 is stored as 1.
        s_u32ZoomKeyDownTime = std::max<U32>(T_NAV_u32Millis(), 1);
      } else {
        H_DATABASE_bUpdateValueBoolean(FCID("KZHD"), FALSE, 2);
        // The zoom happens on release, and only if the press arrived here too. A press swallowed
        // by another handler leaves the time at zero and changes nothing.
        if (s_u32ZoomKeyDownTime != 0) s_vZoom(pMsg->key == KEY_BIT_ZOOM_IN);
        s_u32ZoomKeyDownTime = 0;
      }
      break;
    case KEY_BIT_MARK:
      if (pMsg->state == KEY_DOWN) {
        s_MarkKeyDownStartTimer = T_NAV_u32Millis();
        s_bMarkKeyDown = TRUE;
      } else if (pMsg->state == KEY_UP) {
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00
        // to 0x00000100 gives 512. A release without a press is never short.
        const bool bShort = s_bMarkKeyDown && T_NAV_u32Millis() - s_MarkKeyDownStartTimer <= MARK_SHORT_PRESS_MS;
        s_bMarkKeyDown = FALSE;
        if (bShort) {
          s_bOnMarkedWaypoint = TRUE;
          s_vClick(SEMA_KEYCLICK_GOOD);
          T_NAV_vHandleMarkKey();
        }
      }
      break;
    case KEY_BIT_GOTO:
      // The key works in two stages: the first press opens the menu, and a second one while it is
      // open goes to the cursor, provided that one is active.
      if (T_NAV_GOTO_bGoToMenuOpen()) {
        if (s_bFetchedBool("ICAC")) {
          T_NAV_vHandleGoTo_GoToCursorPosition();
          s_vClick(SEMA_KEYCLICK_GOOD);
        } else {
          s_vClick(SEMA_KEYCLICK_BAD);
        }
      } else {
        s_vClick(SEMA_KEYCLICK_GOOD);
        T_NAV_vHandleGoTo();
      }
      break;
    case KEY_BIT_INFO:
      if (T_NAV_INFO_bSnapshotAtCursor()) {
        T_NAV_vOpenWaypointInfoMenu();
        s_vClick(SEMA_KEYCLICK_GOOD);
      } else {
        T_NAV_vHandleInfo();
      }
      break;
    default:
      s_vClick(SEMA_KEYCLICK_BAD);
      break;
  }
}

void T_NAV_CURSOR_vOnSnapTimer(void) {
  // Any key that cleared the flag in the meantime, or a cursor key held down again, makes the
  // signal void. Clearing the flag below lets each release snap only once.
  if (!s_bChartSnapEnable || s_clkChartSnap == nullptr || s_bCursorMoveKeyDown) return;
  s_bChartSnapEnable = FALSE;
  // Replays the stored release. Its key state leads T_NAV_vHandleCursor into the snap search
  // instead of a step.
  T_NAV_vHandleCursor(s_lastCursorKeyChange.cursor, s_lastCursorKeyChange.count,
                      static_cast<U32>(s_lastCursorKeyChange.state));
}

// ---- Moving the cursor

void T_NAV_vHandleCursor(U32 eCursor, U32 nCount, U32 eState) {
  // A press moves the cursor by a step that grows with the repeats; a release looks for a recorded
  // track's end or a waypoint to snap to. Either way position, degrees, distance and bearing are
  // published again. Without a boat position and heading nothing moves.
  const LAYER_ID eView = NAV_SEAM(U_VIEW_eCurrentView)();
  const SPLIT_WINDOW_TYPE eSplit = NAV_SEAM(U_VIEW_eCurrentSplit)();
  POINT boat = {};
  float fBoatHeading = 0;
  if (!T_NAV_bIsMyView(eView, eSplit) || !s_bBoat(&boat, &fBoatHeading)) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  if (s_bBirdsEyePane(eView, eSplit)) {
    s_vBirdsEye(eCursor, nCount, eState, boat, fBoatHeading);
    return;
  }
  // The scale comes from the chart drawing: before the first frame there is none, and a step
  // cannot be turned into metres.
  S32 p = 0;
  if (!s_bScale("ICPM", &p) || eCursor == CURSOR_ILLEGAL || eCursor < CURSOR_NORTH || eCursor > CURSOR_ILLEGAL) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  POINT cursor = {};
  float fHeading = 0;
  // A cursor that was not active starts at the boat, with the heading from "ICHH" or 0 if there is
  // none. The same key press then goes on to move it.
  if (!s_bFetchedBool("ICAC") || !s_bCursor(&cursor, &fHeading)) {
    T_NAV_vMakeCursorActive();
    cursor = boat;
    fHeading = 0;
    H_DATABASE_bFetchFloat(FCID("ICHH"), &fHeading, nullptr, nullptr);
    s_vWritePosition(cursor);
    s_vWriteHeading(fHeading);
  }
  // Repeats: a snap holds the cursor for four repeats of the same press.
  S64 n = 1;
  // A count of 1 or less is a fresh press and forgets the last snap. Later repeats are counted
  // from the snap, so the step size builds up anew after it.
  if (nCount <= 1) {
    s_nSnapCount = 0;
  } else {
    n = static_cast<S64>(nCount) - static_cast<S64>(s_nSnapCount);
    if (n < 1) n = 1;
  }
  if (s_nSnapCount != 0) {
    U32 u32Wp = NAV_NO_INDEX;
    // The hold applies only while the cursor rests on a waypoint, not on a recorded track. With a
    // snap count of 6 the repeats 7 to 10 return; repeat 11 gives n = 5, raises the count to 10
    // and moves by a single step.
    if (H_DATABASE_bFetchU32(FCID("ICWP"), &u32Wp, nullptr, nullptr) && u32Wp != NAV_NO_INDEX) {
      if (n < 5) return;
      s_nSnapCount += static_cast<U32>(n - 1);
      n = 1;
    }
  }
  // Recorded on the press only, so the delayed release still searches in the direction last
  // travelled.
  if (eState == KEY_DOWN) s_lastKeyDownDirection = s_u16Direction(eCursor);

  bool bSnapWaypoint = false;
  bool bMoved = false;
  POINT ptSnap = {};
  if (eState == KEY_UP) {
    // The search width is 10 pixels in metres but at least 5: a scale of 1048576 gives 10 metres,
    // one of 4194304 would give 2 and is raised to 5.
    const S32 w = std::max<S32>(static_cast<S32>(10485760 / p), 5);
    const S32 nLength = w + static_cast<S32>(n / p);
    POINT ptNear = {};
    const U16 u16Rovelo = T_NAV_nFindNearbyRoveloStartEnd(cursor, w, nLength, s_lastKeyDownDirection, &ptNear);
    U16 u16Waypoint = NAV_NO_INDEX;
    // A track end found above wins, and the waypoints are not even searched then. At most one of
    // the two indices is set from here on.
    if (u16Rovelo == NAV_NO_INDEX) u16Waypoint = T_NAV_nFindNearbyWaypoint(cursor, w, nLength, s_lastKeyDownDirection);
    // The first snap of a press takes whatever is near. After an earlier snap, the candidate must
    // also lie more than 6 pixels from that point.
    if (s_nSnapCount == 0) {
      // Also written when nothing was found, which clears the waypoint or track the cursor had
      // rested on.
      s_vUpdateCursorWaypoint(u16Waypoint);
      T_NAV_vUpdateCursorRovelo(u16Rovelo);
      if (u16Rovelo != NAV_NO_INDEX) {
        cursor = ptNear;
        s_nSnapCount += static_cast<U32>(n);
        s_ptLastSnap = ptNear;
        bMoved = true;
      } else if (u16Waypoint != NAV_NO_INDEX) {
        bSnapWaypoint = T_NAV_ROUTE_bWaypointPoint(u16Waypoint, &ptSnap) ? true : false;
      }
    } else if (u16Rovelo != NAV_NO_INDEX && s_bFarFromLastSnap(ptNear, p)) {
      s_vUpdateCursorWaypoint(static_cast<U16>(NAV_NO_INDEX));
      T_NAV_vUpdateCursorRovelo(u16Rovelo);
      cursor = ptNear;
      s_nSnapCount += static_cast<U32>(n);
      s_ptLastSnap = ptNear;
      bMoved = true;
    } else {
      POINT ptWp = {};
      const bool bFar = u16Waypoint != NAV_NO_INDEX && T_NAV_ROUTE_bWaypointPoint(u16Waypoint, &ptWp) &&
                        s_bFarFromLastSnap(ptWp, p);
      // A waypoint too close to the last snap is dropped as the cursor waypoint as well, not
      // merely skipped as a target.
      s_vUpdateCursorWaypoint(bFar ? u16Waypoint : static_cast<U16>(NAV_NO_INDEX));
      T_NAV_vUpdateCursorRovelo(static_cast<U16>(NAV_NO_INDEX));
      if (bFar) {
        bSnapWaypoint = true;
        ptSnap = ptWp;
      }
    }
  }

  BOOLEAN bClamped = FALSE;
  S64 s64Base = 0;
  // Snapping replaces the step. The count grows by n, so that later repeats of the same press are
  // measured from this moment.
  if (bSnapWaypoint) {
    cursor = ptSnap;
    s_nSnapCount += static_cast<U32>(n);
    s_ptLastSnap = ptSnap;
  } else if (!bMoved && eState == KEY_DOWN && eCursor != CURSOR_UP) {
    // In pixels. A single press moves 2 at a scale up to 524288 and 1 above it; repeats speed up,
    // 3 for n = 2 and 19 for n = 10, until 61 is reached at n = 31.
    s64Base = n == 1 ? (p <= 524288 ? 2 : 1) : std::min<S64>(2 * n - 1, 61);
    S64 s = s64Base;
    // Above one pixel per metre a small step would be cut to 0 metres by the division below. At 3
    // pixels per metre the step is raised to 3 pixels, which is exactly one metre.
    if (p > ONE_METRE_SCALE) s = std::max<S64>(s, (p + ONE_METRE_SCALE - 1) / ONE_METRE_SCALE);
    // East and north for each direction, clockwise from north, indexed by the key value minus one.
    // The exclusion of CURSOR_UP above keeps that key from being used as an index.
    static const S32 s_aVector[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    S32 vx = static_cast<S32>(s_aVector[eCursor - 1][0] * s);
    S32 vy = static_cast<S32>(s_aVector[eCursor - 1][1] * s);
    S32 s32Orientation = 0;
    // The vector is meant for the screen. When "SCOR" is not 0 it is turned by the cursor heading,
    // so that a key still moves the cursor the way it points on the display.
    if (H_DATABASE_bFetchS32(FCID("SCOR"), &s32Orientation, nullptr, nullptr) && s32Orientation != 0) {
      S32 rx = vx, ry = vy;
      s_vRotate(static_cast<double>(fHeading), vx, vy, &rx, &ry);
      vx = rx;
      vy = ry;
    }
    // From pixels to metres: 2 pixels at a scale of 524288 become 4 metres. The product is formed
    // in 64 bits before dividing.
    const S64 dx = static_cast<S64>(vx) * ONE_METRE_SCALE / p;
    const S64 dy = static_cast<S64>(vy) * ONE_METRE_SCALE / p;
    cursor.x = T_NAV_CURSOR_nWrapX(static_cast<S64>(cursor.x) + dx);
    cursor.y = T_NAV_CURSOR_nClampY(static_cast<S64>(cursor.y) + dy, &bClamped);
  }
  // Written even when the cursor did not move, so a release without a snap still refreshes
  // distance and bearing from the boat's present position.
  s_vWritePosition(cursor);
  s_vPublishDerived(boat, cursor);
  s_vClick(SEMA_VIEW_UPDATE);
  // Only a one-pixel base step gives the good click. Larger steps and snaps stay silent, but
  // running into the latitude limit is always heard.
  if (eState == KEY_DOWN && s64Base == 1)
    s_vClick(bClamped ? SEMA_KEYCLICK_BAD : SEMA_KEYCLICK_GOOD);
  else if (bClamped)
    s_vClick(SEMA_KEYCLICK_BAD);
}

void T_NAV_vMakeCursorActive(void) {
  // Returning early keeps the exit key from being registered a second time. The key belongs to the
  // navigation only while the cursor is active.
  if (s_bFetchedBool("ICAC")) return;
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
}

void T_NAV_vMakeCursorInactive(void) {
  // The stored position is left as it is. It no longer counts because "ICAC" is FALSE, so the next
  // cursor key starts from the boat again.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, KEY_BIT_EXIT);
  s_vUpdateCursorWaypoint(static_cast<U16>(NAV_NO_INDEX));
  T_NAV_vUpdateCursorRovelo(static_cast<U16>(NAV_NO_INDEX));
}

U32 T_NAV_nCursorRovelo(void) {
  U32 u = NAV_NO_INDEX;
  if (!H_DATABASE_bFetchU32(FCID("ICIT"), &u, nullptr, nullptr)) return NAV_NO_INDEX;
  return u;
}

// ---- Placing the cursor

namespace {

// The cursor onto a point. It leaves wherever it rested: a thumbnail shown there goes, and the
// waypoint it rested on is no longer the cursor waypoint (so that the hot menu's "Waypoint" item
// never acts on a waypoint the cursor is not on), unless the caller names the waypoint itself
// right after the move (bOntoWaypoint).
void s_vMoveCursor(const POINT* pptCursorMM, bool bOntoWaypoint) {
  POINT boat = {};
  float fHeading = 0;
  // The boat is needed for the cursor's heading, distance and bearing. Without it, or without a
  // point, nothing is changed, not even the thumbnail.
  if (pptCursorMM == nullptr || !s_bBoat(&boat, &fHeading)) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_vRemoveSnapshotThumbnail();
  if (!bOntoWaypoint && s_u32CursorWaypoint() != NAV_NO_INDEX) s_vUpdateCursorWaypoint(static_cast<U16>(NAV_NO_INDEX));
  T_NAV_vMakeCursorActive();
  s_vWritePosition(*pptCursorMM);
  s_vWriteHeading(fHeading);
  s_vPublishDerived(boat, *pptCursorMM);
  s_vClick(SEMA_KEYCLICK_GOOD);
}

}  // namespace

void T_NAV_vMoveCursorToWaypoint(POINT* pptCursorMM) { s_vMoveCursor(pptCursorMM, false); }

void T_NAV_vCursorToWaypoint(U32 nIndex) {
  POINT pt = {};
  if (!T_NAV_ROUTE_bWaypointPoint(nIndex, &pt)) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  s_vMoveCursor(&pt, true);
  // The waypoint is what the cursor rests on now, no recorded track.
  s_vUpdateCursorWaypoint(static_cast<U16>(nIndex));
  T_NAV_vUpdateCursorRovelo(static_cast<U16>(NAV_NO_INDEX));
}

// The lock is taken once more on top of the caller's, so the mutex must allow nesting within a
// task, and every way out gives back exactly one level.
void T_NAV_vCursorToAisPoint(ais_DeviceInfo* pTarget) {
  // Its callers hold RES_AIS_DATA already (the AIS list, the chart information's nearest vessel).
  // Clearing the cursor waypoint reads nothing from the navigation store, so RES_NAV_DATA, which
  // the navigation task takes before RES_AIS_DATA, is never taken under it here.
  L_MUTEX_LockWait(RES_AIS_DATA);
  POINT boat = {};
  float fHeading = 0;
  if (pTarget == nullptr || !s_bBoat(&boat, &fHeading)) {
    L_MUTEX_Unlock(RES_AIS_DATA);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  if (!s_bFetchedBool("ICAC")) T_NAV_vMakeCursorActive();
  // Refers into the shared target, so it may be used only while the lock is held. What is needed
  // later is converted into pt before that.
  const aisTargetINFO& info = pTarget->aisInfo;
  POSITION to = {info.Latitude, info.Longitude};
  POINT pt = {};
  // The position must be flagged valid, be finite and convert without error. Otherwise the cursor
  // stays put and the bad click follows, though it may already have been made active above.
  const bool bPlaced = info.validityFlag[SHIPPOS_FLAG_INDEX] && std::isfinite(to.lat) && std::isfinite(to.lon) &&
                       !ENG_bIsError(nv_DegrToMeter(&to, &pt));
  if (bPlaced) {
    // The vessel is no waypoint: the cursor waypoint goes.
    if (s_u32CursorWaypoint() != NAV_NO_INDEX) s_vUpdateCursorWaypoint(static_cast<U16>(NAV_NO_INDEX));
    s_vWritePosition(pt);
    s_vWriteHeading(fHeading);
    s_vPublishDerived(boat, pt);
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
  s_vClick(bPlaced ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX* ptSelectedIndex) {
  if (ptSelectedIndex == nullptr) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  // The selection is read as two 32-bit words: the index in the low 16 bits of the first, the type
  // in the low 4 bits of the second. Words 0x0001002A and 0x00000011 give index 42 and type 1, a
  // recorded track.
  U32 au32Words[2];
  std::memcpy(au32Words, ptSelectedIndex, sizeof au32Words);
  const U32 u32Index = au32Words[0] & 0xFFFF;
  const U32 u32Type = au32Words[1] & 0xF;
  POINT pt = {};
  // The point chosen becomes the one cursor item: the waypoint or the recorded track the cursor
  // left is no longer under it. A waypoint becomes the cursor waypoint after the move (which takes
  // the old thumbnail away), so that its own snapshot shows.
  if (u32Type == 0 && T_NAV_ROUTE_bWaypointPoint(u32Index, &pt)) {
    s_vMoveCursor(&pt, true);
    s_vUpdateCursorWaypoint(static_cast<U16>(u32Index));
    T_NAV_vUpdateCursorRovelo(static_cast<U16>(NAV_NO_INDEX));
    return;
  }
  if (u32Type == 1) {
    bool bPoint = false;
    // The lock covers only the copy of the first track point; the cursor is moved after it is
    // released. A track without points yields nothing and ends in the bad click.
    L_MUTEX_LockWait(RES_NAV_DATA);
    const ROVELO* pRovelo = T_NAV_TWR_pRoveloSlot(u32Index);
    if (pRovelo != nullptr && pRovelo->tHeader.nCount > 0) {
      pt = pRovelo->aTrackPoints[0];
      bPoint = true;
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (bPoint) {
      s_vUpdateCursorWaypoint(static_cast<U16>(NAV_NO_INDEX));
      T_NAV_vUpdateCursorRovelo(static_cast<U16>(u32Index));
      T_NAV_vMoveCursorToWaypoint(&pt);
      return;
    }
  }
  s_vClick(SEMA_KEYCLICK_BAD);
}

void T_NAV_vSelectWaypointToCursorTo(void) {
  // The selection is set up only if waypoints exist. A refused set-up ends in the same message as
  // an empty store.
  if (T_NAV_bWaypointsExist() && T_NAV_EDIT_bSelectWaypointSetup(s_vSelectedWaypoint, FALSE, Select_Waypoint, TRUE)) {
    s_vClick(SEMA_KEYCLICK_GOOD);
  } else {
    T_NAV_vSetNavUIError(No_Saved_Waypoints);
    s_vClick(SEMA_KEYCLICK_BAD);
  }
}

void T_NAV_vSelectTWRPointToCursorTo(void) {
  T_NAV_EDIT_bSelectTWRPointSetup(T_NAV_vCursorToTWRPoint, FALSE, Select_Point, TRUE, FALSE, FALSE);
  s_vClick(SEMA_KEYCLICK_GOOD);
}

// ---- "Cursor To"

void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {
  // Recorded tracks count as targets only if the motor has been connected before. Without them and
  // without waypoints the item is taken away.
  const bool bRovelos = NAV_SEAM(U_NAV_VECTRO_bIsVectroConnectedBefore)() && T_NAV_TWR_bRoveloExist();
  if (!T_NAV_bWaypointsExist() && !bRovelos) {
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
    return;
  }
  // Title and action are fixed at the first registration. T_NAV_vUnregister_CursorTo_Waypoint_Menu
  // has to run before a changed "IPNE" can show.
  if (s_bCursorToWaypointMenuCreated) return;
  const bool bMotor = s_bFetchedBool("IPNE");
  // With "IPNE" set, the choice covers waypoints and recorded tracks under the shorter title;
  // otherwise it covers waypoints alone.
  s_pCursorToWaypointMenuName = bMotor ? Cursor_To : Cursor_To_Waypoint;
  T_NAV_ROUTE_vRegisterInChartViewsAt(s_pCursorToWaypointMenuName, MENU_CURSOR_WAYPOINT,
                                      bMotor ? T_NAV_vSelectTWRPointToCursorTo : T_NAV_vSelectWaypointToCursorTo, FALSE,
                                      M_ADVANCED);
  s_bCursorToWaypointMenuCreated = TRUE;
}

void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void) {
  // Removes by the saved title, and does nothing to the menus if no item was created, so it may be
  // called repeatedly.
  if (s_bCursorToWaypointMenuCreated && s_pCursorToWaypointMenuName != nullptr)
    T_NAV_ROUTE_vRemoveFromChartViews(s_pCursorToWaypointMenuName);
  s_bCursorToWaypointMenuCreated = FALSE;
  s_pCursorToWaypointMenuName = nullptr;
}

BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void) { return s_bCursorToWaypointMenuCreated; }

// ---- Map offset

void T_NAV_vSetMapOffset(void) {
  POINT cursor = {};
  const BOOLEAN bActive = s_bFetchedBool("ICAC");
  const bool bCursor = H_DATABASE_bFetchS32(FCID("ICLT"), &cursor.y, nullptr, nullptr) &&
                       H_DATABASE_bFetchS32(FCID("ICLN"), &cursor.x, nullptr, nullptr);
  if (bActive && !bCursor) log_me("T_NAV_vSetMapOffset: cursor active without a position");
  // The note telling the user to place the cursor first appears both for an inactive cursor and
  // for an active one without a readable position; only the latter is logged.
  if (!bActive || !bCursor) {
    T_NAV_vSetNavUINote(Map_Offset_Needs_Cursor, nullptr, FALSE);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  POINT boat = {};
  if (!T_NAV_ROUTE_bBoatPosition(&boat)) {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  // The offset is the cursor minus the boat in metres: boat y 1000 and cursor y 1030 store 30. The
  // 64-bit difference cannot overflow, and wrapping x gives the short way round when the two lie
  // on either side of the date line.
  H_DATABASE_bUpdateValueS32(FCID("SCOT"), T_NAV_CURSOR_nClampY(static_cast<S64>(cursor.y) - boat.y, nullptr), 2);
  H_DATABASE_bUpdateValueS32(FCID("SCON"), T_NAV_CURSOR_nWrapX(static_cast<S64>(cursor.x) - boat.x), 2);
  // The cursor has done its work as the marker of the true position. The menu entry is swapped
  // only after both values are stored, since s_vSwapMapOffsetEntry reads them back.
  T_NAV_vMakeCursorInactive();
  s_vSwapMapOffsetEntry();
}

void T_NAV_vClearMapOffset(void) {
  // Both axes have to be zeroed, since a value left on either one would still count as an offset
  // and keep "Clear Map Offset" in the menu.
  H_DATABASE_bUpdateValueS32(FCID("SCOT"), 0, 2);
  H_DATABASE_bUpdateValueS32(FCID("SCON"), 0, 2);
  s_vSwapMapOffsetEntry();
}

// Only raises the flag that t_nav owns; nothing is updated within this call.
void T_NAV_vActivateUpdateHideStatus(void) { s_bUpdateHideStatus = TRUE; }
