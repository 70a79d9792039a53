// The radar and sweep overlays, AIS on radar, the radar cursor distance, casting rings and the
// cursor waypoint.
#include "nav/motor/t_nav_vectro_radar.h"

#include <cmath>
#include <cstring>

#include "board/util/u_convert.h"
#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_circle.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/view/u_view.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "sonar/history/ppi/t_n_history_ppi_menus.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_view.h"
#include "ui/info/t_info_box.h"

// Draws the navigation layers of the radar and sweep views through the chart overlay's renderers,
// and the highlighted waypoint and casting rings, which also serve charts. The radar overlay takes
// the navigation data lock, then paints in a fixed order: marks and route, tracks, waypoints,
// motor layers, cursor items, so later ones lie on top. Which waypoint or track is highlighted or
// held comes from database items, read afresh on each draw. The scale below must be set and
// non-zero before a radar draw, because pixel windows are divided by it.
float g_fNavRadarPixelsPerMM = 1.0f;

// The colour table (gfx/raster/color.h, whose motor colour names the track store also defines).
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

constexpr S64 WORLD_MM = 40076600;
constexpr U32 COLOUR_RING = 37;
constexpr U32 COLOUR_LABEL_BOX = 238;
constexpr U32 COLOUR_LABEL_TEXT = 35;
constexpr U32 COLOUR_LABEL_TEXT_SWEEP_DARK = 101;

// Takes the shorter way round the world for a difference in x. For example 40000000 becomes
// -76600, so a point just across the seam counts as near. One correction is made, which is enough
// for a difference of up to one and a half world widths.
S64 s_s64WrapX(S64 dx) {
  if (dx > WORLD_MM / 2) dx -= WORLD_MM;
  if (dx < -WORLD_MM / 2) dx += WORLD_MM;
  return dx;
}

// True only when the fetch succeeds and the item is also flagged as valid. Callers preset the
// value and must not rely on it after false.
bool s_bItemU32(const char (&id)[5], U32* pu) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), pu, &b, nullptr) && b;
}

// Every waypoint of the scan with its declutter entry; pfnCheck decides the duplicate check.
template <typename F>
void s_vWaypoints(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane, U32 u32Skip, F&& fnCheck) {
  // The caller must hold RES_NAV_DATA, since the scan hands out pointers to stored waypoints.
  S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
  S32 s32Index = 0xFFFF;
  WAYPOINT* pWp = nullptr;
  while (T_NAV_bScanWaypoints(&s32Index, &pWp, FALSE)) {
    if (pWp == nullptr || pWp->u8Status < NAV_KIND_SAVED || pWp->u8Status > NAV_KIND_MOB) continue;
    const U32 u = static_cast<U32>(s32Index);
    if (u == u32Skip) continue;
    // The declutter table has one entry per slot, so it is used only for an index with bits 12 and
    // 13 clear and a slot number in range. Index 0x1005, for instance, has bit 12 set and gets 0
    // instead of the entry of slot 5.
    const S32 s32Declutter = pDeclutter != nullptr && (u & 0x3000) == 0 && (u & 0xFFF) < NAV_WAYPOINT_SLOTS
                                 ? pDeclutter[u & 0xFFF]
                                 : 0;
    T_NAV_vRenderWaypoint(pNVI, u, s32Declutter, fnCheck(u), TRUE);
  }
}

// A duplicate whose earlier twin is a saved waypoint in no visible group.
bool s_bHiddenTwin(U32 u) {
  // The callers pass the opposite of this result as the renderer's duplicate check, so true here
  // switches that check off for the one waypoint.
  if (!T_NAV_TWR_bIsDuplicateWaypoint(u)) return false;
  const U32 twin = T_NAV_TWR_nGetDuplicateWaypointIndex(u);
  const WAYPOINT* p = T_NAV_pGetWaypoint(twin);
  return p != nullptr && p->u8Status != NAV_KIND_FREE && p->u8Status != NAV_KIND_TEMPORARY &&
         !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(static_cast<U16>(twin));
}

void s_vVectro(NAV_VIEW_INFO* pNVI) {
  // T_NAV_vDrawRadarOverlay already holds this mutex when it calls here, so the lock has to be one
  // that the same task can take again, with one unlock for each lock.
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_tFTCData.s32FtcType == 3 || s_CurrentFTCType == 3) {
    // The circle radius is worked out from both candidate contours, so it is refreshed only once
    // each of them has points.
    if (s_tFtcSMXCandidate1.nTrackPoints > 0 && s_tFtcSMXCandidate2.nTrackPoints > 0)
      T_NAV_bUpdateCircleModeRaidus(CircleModePlanning.dCircleModeRadiusInMeter, TRUE, &CircleModePlanning, TRUE);
    // Type 3 has its own contour renderer up to chart scale 12; above that it shares the candidate
    // renderer with the other types.
    if (pNVI->nChartScale <= 12)
      T_NAV_VECTRO_vRenderContourSelectLowerScaleSMX(pNVI, TRUE);
    else
      T_NAV_vRenderContourCandidates(pNVI, TRUE);
  } else {
    T_NAV_vRenderContourCandidates(pNVI, TRUE);
  }
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    ROVELO* p = T_NAV_pGetRovelo(i);
    if (p != nullptr && p->tHeader.nCount > 0 && T_NAV_bGetRoveloVisibility(i))
      T_NAV_vRenderRovelo(pNVI, p, TRUE, TRUE);
  }
  // The working copy of a move or copy in progress. T_NAV_vResetMoveCopyRovelo in the track code
  // zeroes its count and visible flag, which ends this preview.
  if (s_tMoveCopyRovelo.tHeader.nCount > 0 && s_tMoveCopyRovelo.tHeader.u32Visible) {
    T_NAV_vRenderRovelo(pNVI, &s_tMoveCopyRovelo, TRUE, TRUE);
    T_NAV_vRenderMoveCopyRoveloOffsetArrow(pNVI, TRUE);
  }
  if (s_CurrentFTCType != 3) {
    const ROVELO* p = s_tNavRoveloData.pRovelo;
    if (p != nullptr && p->tHeader.nCount > 0) {
      // One renderer is chosen by the kind of track being navigated. A regular track also needs a
      // current point, as 0xFFFF in u16wpt means none.
      if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_FTC)
        T_NAV_VECTRO_vRenderFTCRovelo(pNVI, TRUE);
      else if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_RECORDING)
        T_NAV_VECTRO_vRenderRecordingRovelo(pNVI, TRUE);
      else if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_REGULAR && s_tNavRoveloData.u16wpt != 0xFFFF)
        T_NAV_vRenderRouteToRovelo(pNVI, TRUE);
    }
    if (s_tContourRovelo.tHeader.u32Visible && s_tContourRovelo.tHeader.nCount > 0)
      T_NAV_vRenderRovelo(pNVI, &s_tContourRovelo, FALSE, TRUE);
  }
  U32 u32Hold = 0xFFFF;
  // The radar overlay skips the "IPSL" waypoint in its own scan, so it is drawn once, here, above
  // the tracks and with the duplicate check off.
  if (s_bItemU32("IPSL", &u32Hold) && u32Hold != 0xFFFF) {
    S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
    const S32 d = pDeclutter != nullptr && (u32Hold & 0xFFF) < NAV_WAYPOINT_SLOTS ? pDeclutter[u32Hold & 0xFFF] : 0;
    T_NAV_vRenderWaypoint(pNVI, u32Hold, d, FALSE, TRUE);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

}  // namespace

// nPixelsPerMMM is a fixed-point scale with 1048576 for one pixel per map unit, and the latitude
// scaling uses 1024 for a factor of one. With a row of 100 metres and a scaling of 2048, dScaled
// is 200, a stretch of 2; 30 metres at 1048576 then give 60.5, cut to 60 pixels.
S32 T_NAV_s32PixelsOfMetres(const NAV_VIEW_INFO* pNVI, double dMetres) {
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (pRow == nullptr || pRow->nMeters == 0) return 0;
  const double dScaled =
      static_cast<double>((static_cast<U64>(pRow->nMeters) * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10);
  const double d = dMetres * pNVI->nPixelsPerMMM / 1048576.0 * dScaled / pRow->nMeters + 0.5;
  // A result that is not finite, not positive, or a million or more becomes 0, which also keeps
  // the cast within range. Callers treat 0 as nothing to draw.
  return std::isfinite(d) && d > 0 && d < 1e6 ? static_cast<S32>(d) : 0;
}

void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt) {
  if (pNVI == nullptr || pt == nullptr || pNVI->nChartScale > 12) return;
  float f = 0;
  if (!H_DATABASE_bFetchFloat(FCID("SNCR"), &f, nullptr, nullptr)) return;
  // The stored "SNCR" value is doubled before the conversion. With the scales of the example
  // above, a value of 15 gives a size of 60.
  const S32 size = T_NAV_s32PixelsOfMetres(pNVI, 2.0 * f);
  if (size <= 0) return;
  const COLOR c = gCOLOR_pcolColorTable[COLOUR_RING];
  // Four circles of growing size, 60 to 63 in that example, make one thick ring.
  for (S32 k = 0; k < 4; k++) G_CIRCLE_vDraw(pNVI->pBitmap, c, pt, static_cast<U32>(size + k));
}

void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  U32 u = 0xFFFF;
  if (pNVI == nullptr || !s_bItemU32("ICWP", &u) || u == 0xFFFF) return;
  const WAYPOINT* pWp = T_NAV_pGetWaypoint(u);
  if (pWp == nullptr || pWp->u8Status < NAV_KIND_SAVED || pWp->u8Status > NAV_KIND_MOB) return;
  // Both forms mean 1024 pixels in map units, as 1073741824 is 1024 times the fixed-point one. At
  // 0.5 radar pixels per unit the limit is 2048. A chart scale of 0 gives a limit of 0, so nothing
  // is drawn.
  const double dLimit = bRadar ? 1024.0 / g_fNavRadarPixelsPerMM
                               : (pNVI->nPixelsPerMMM > 0 ? 1073741824.0 / pNVI->nPixelsPerMMM : 0.0);
  const double dx = static_cast<double>(s_s64WrapX(static_cast<S64>(pWp->pt.x) - pNVI->ptCenterMM.x));
  const double dy = static_cast<double>(pWp->pt.y) - pNVI->ptCenterMM.y;
  if (!(std::fabs(dx) < dLimit && std::fabs(dy) < dLimit)) return;
  if (T_NAV_TWR_bIsDuplicateWaypoint(u)) return;
  POINT px = {static_cast<S32>(dx), static_cast<S32>(dy)};  // relative to the view centre
  // The conversion works in place: the offset from the view centre goes in and the screen pixel
  // comes out.
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&px, &pNVI->RotContext, &pNVI->CenterOffset, g_fNavRadarPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&px, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  // On radar in the 360 sweep, the sonar history keeps where the waypoint is on its screen.
  const BOOLEAN bSweep = bRadar && T_INFO_bIsMssView() ? TRUE : FALSE;
  if (bSweep) T_N_HISTORY_vUpdateMSSCurosrWaypoint(px);
  constexpr S32 ICON = 32;  // the large waypoint icons are 32 x 32
  const BOOLEAN bLocal = T_NAV_TWR_bIsLocalWaypoint(u);
  T_NAV_vRenderWaypointIcon(pNVI, pWp->u8Icon, bLocal, px.x + 1 - ICON / 2, px.y - ICON / 2);
  // Drawn after the waypoint's icon so that the cursor lies on top, centred on the same pixel.
  if (bSweep && pNVI->pBitmap != nullptr) {
    const POINT cursor = {px.x + 1 - static_cast<S32>(Cursor_icon.nWidth) / 2,
                          px.y - static_cast<S32>(Cursor_icon.nHeight) / 2};
    G_ICON_vPut(pNVI->pBitmap, &Cursor_icon, &cursor);
  }
  // The label starts at the icon's right edge. For a pixel of (100, 200) the icon's corner is (85,
  // 184), the box starts at (114, 188) and the text at (118, 189).
  const S32 lx = px.x + 1 + ICON / 2, ly = px.y - 12;
  char acName[13] = {};
  std::memcpy(acName, pWp->sName, 10);  // the last two bytes stand for the terminator
  if (!bRadar) {
    POINT centre = {px.x + 1, px.y};
    T_NAV_vDrawCastingRings(pNVI, &centre);
    POINT box = {lx - 3, ly};
    G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_LABEL_BOX], &box,
                      T_NAV_EDIT_u32GetWidthWaypointName(T_NAV_EDIT_pNameFont(), acName) + 9, 23);
  }
  // On radar the name's colour follows the 360 sweep's dark colour scheme ("SMSC" 2).
  U32 u32Colour = COLOUR_LABEL_TEXT;
  U32 u32Scheme = 0;
  if (bRadar && T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView()) && s_bItemU32("SMSC", &u32Scheme) && u32Scheme == 2)
    u32Colour = COLOUR_LABEL_TEXT_SWEEP_DARK;
  POINT at = {lx + 1, ly + 1};
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, gCOLOR_pcolColorTable[u32Colour], &at,
                                   T_NAV_EDIT_pNameFont(), acName);
}

void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  if (pNVI == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRenderWaypointTarget(pNVI, TRUE);
  T_NAV_vRenderWaypointGrid(pNVI, TRUE);
  T_NAV_vRenderAlarmLimits(pNVI, TRUE);
  T_NAV_vRenderRoute(pNVI, TRUE);
  U32 u32State = 0;
  // State 6 hides the saved tracks only; the current track is still drawn below. If the item
  // cannot be read, the saved tracks are shown.
  if (!(s_bItemU32("CCST", &u32State) && u32State == 6)) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    S32 s32Index = -1;
    TRACK_HEADER* pHeader = nullptr;
    POINT centre = pNVI->ptCenterMM;
    // The scan window is 1024 pixels turned into map units, for example 4096 at a scale of 0.25.
    const S32 s32Window = static_cast<S32>(1024.0f / g_fNavRadarPixelsPerMM);
    while (T_NAV_bScanVisibleTracks(&centre, s32Window, &s32Index, &pHeader)) {
      if (pHeader == nullptr || pHeader->u16Count == 0) continue;  // an empty slot holds no track
      // Each loaded track must be released before the next one is loaded. The two skips above and
      // below come where nothing was loaded, so they owe no release.
      TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(s32Index);
      if (pTrack == nullptr) continue;
      T_NAV_vRenderTrack(pNVI, pTrack, T_NAV_nGetTrackStyle(static_cast<U32>(s32Index)),
                         T_NAV_nGetTrackColor(static_cast<U32>(s32Index)), FALSE, TRUE);
      T_NAV_NVRAM_vReleaseTrack();
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  U32 u32Style = 0, u32Colour = 0;
  s_bItemU32("SNCP", &u32Style);
  s_bItemU32("SNCC", &u32Colour);
  T_NAV_vRenderTrack(pNVI, T_NAV_pGetCurrentTrackPtr(), u32Style, u32Colour, TRUE, TRUE);
  U32 u32Hold = 0xFFFF;
  if (!s_bItemU32("IPSL", &u32Hold)) u32Hold = 0xFFFF;
  // Decided per waypoint: a duplicate is left out only while its own twin is shown.
  s_vWaypoints(pNVI, bLeftPane, u32Hold, [](U32 u) { return s_bHiddenTwin(u) ? FALSE : TRUE; });
  // The motor's layers appear once a motor has been known, even if none is connected now.
  if (NAV_SEAM(U_NAV_VECTRO_bIsVectroConnectedBefore)()) s_vVectro(pNVI);
  if (bRenderCursorWaypoint) {
    T_NAV_vRenderCurosrRovelo(pNVI, TRUE);
    T_NAV_vRenderCursorWaypoint(pNVI, TRUE);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* pNVI) {
  BOOLEAN bOn = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SAIS"), &bOn, nullptr, nullptr);
  L_MUTEX_LockWait(RES_AIS_DATA);
  if (bOn && pNVI != nullptr) {
    ais_DeviceInfo* pVessel = nullptr;
    // The scan ends at the first index that the AIS task refuses. The lock covers both scan and
    // drawing, because the vessel is reached through a pointer.
    for (S32 i = 0; NAV_SEAM(T_NMEA_bScanAisPoints)(i, &pVessel); i++)
      T_NAV_vRenderAIS(pNVI, pVessel, TRUE);
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
}

void T_NAV_vDrawSweepOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN, BOOLEAN bLeftPane) {
  if (pNVI == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  // The sweep shows waypoints only and ignores its cursor flag. The skip value matches no waypoint
  // index, so none is held back.
  s_vWaypoints(pNVI, bLeftPane, 0xFFFFFFFF, [](U32 u) { return s_bHiddenTwin(u) ? FALSE : TRUE; });
  L_MUTEX_Unlock(RES_NAV_DATA);
}

float T_NAV_fRadarDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  if (pptA == nullptr || pptB == nullptr) return 0.0f;
  POSITION a, b;
  nv_MeterToDegr(pptA, &a);
  nv_MeterToDegr(pptB, &b);
  FLOAT course = 0, nm = 0;
  // The course has to be found first, from the map points, because the distance calculation takes
  // it along with the two positions in degrees.
  nv_RouteAngle(pptA, pptB, &course);
  nv_CalcDistance(&a, &b, course, &nm);
  return static_cast<float>(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES));
}

void T_NAV_vRenderCurosrRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  U32 u = 0xFFFF;
  if (pNVI == nullptr || !s_bItemU32("ICIT", &u) || u >= NAV_MAX_ROVELOS) return;
  const ROVELO* p = T_NAV_pGetRovelo(u);
  if (p == nullptr || p->tHeader.nCount == 0) return;
  POINT icon = {0, 0};
  // Without an icon on screen there is no place for the label, so the name is dropped too.
  if (!T_NAV_vRenderRoveloIcon(pNVI, p->aTrackPoints[0], bRadar, &icon)) return;
  // The buffer is zero-filled and must stay longer than the stored name field, so that a name
  // filling its field still ends in a zero.
  char acName[18] = {};
  std::memcpy(acName, p->tHeader.sName, sizeof p->tHeader.sName);
  constexpr S32 ICON = 32;  // roveloStart_icon is 32 x 32
  const S32 x = icon.x + ICON + 1, y = icon.y + ICON / 2 - 11;
  POINT box = {x - 4, y - 1};
  G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_LABEL_BOX], &box,
                    T_NAV_EDIT_u32GetWidthWaypointName(T_NAV_EDIT_pNameFont(), acName) + 8, 23);
  POINT at = {x, y};
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_LABEL_TEXT], &at,
                                   T_NAV_EDIT_pNameFont(), acName);
}
