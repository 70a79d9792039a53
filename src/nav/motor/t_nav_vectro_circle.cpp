// Circle mode: the planned and the followed circle (360 points a degree apart around a centre,
// and the navigation points handed to the motor a few metres apart), the circle build of the
// contour-following sequence, patterns reported by the motor link and the pattern the motor
// task asks for.
#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/motor/t_nav_vectro.h"
#include "core/service/h_memory.h"
#include "nav/task/t_nav_services.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_mark.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_sort.h"
#include "nav/nav_seams.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"
#include <cstdio>

// Builds a circle as 360 points a degree apart, picks spaced points in both directions from the
// one nearest the boat, and turns one of the two lists into the track the motor follows. The menu
// or the remote fills CircleModePlanning; T_NAV_VECTRO_bFollowCircle copies that plan into
// CircleModeNavigating, then writes s_tContourRovelo and s_tFTCTrack. The pattern functions take a
// circle reported by the motor link and hand back the followed one. The kind must be 3 before a
// radius update, which computes nothing for another kind. Point arrays and track are filled under
// RES_NAV_DATA.
Circle_Mode_Data CircleModePlanning = {}, CircleModeNavigating = {};
// Negative means counterclockwise (falling point index), anything else clockwise;
// T_NAV_VECTRO_bFollowCircle picks the left or right list by this sign.
int s32CircleCurrentDirection = -1;
// Progress in degrees: the total covers sections already replaced by an extension, the last index
// count covers the section in hand. The two extend counters differ just while an extension has not
// yet been added to the total.
int s32CircleTotalIndexPassed = 0, s32CircleLastIndexPassed = 0, s32CircleTotalExtendPassed = 0,
    s32CircleLastExtendPassed = 0;

namespace {

// Metres. The world limit in s_bInsideWorld is half the circumference for this same radius: pi x
// 6378388 is about 20038297, rounded up to 20038300.
constexpr double EARTH_RADIUS_M = 6378388.0;
constexpr double DEG = M_PI / 180.0;
constexpr int NAV_POINTS_MAX = 60;

// Gives 0 when the time is missing or not valid, so a track built then carries date 0.
U32 s_u32Now(void) {
  U32 u = 0;
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchU32(FCID("IDTM"), &u, &b, nullptr) && b ? u : 0;
}

// The array index is the bearing from the centre, 0 north and 90 east, so a rising index runs
// clockwise. The direction and wrapping arithmetic below rests on this. Centre and radius must be
// set before the call.
void s_vComputePoints(Circle_Mode_Data* c) {
  for (int b = 0; b < 360; b++) {
    double la = 0, lo = 0;
    vFromPointDistanceAndBearing(c->dCircleModelLat, c->dCircleModelLong, c->dCircleModeRadiusInMeter, b, &la, &lo);
    c->astCircleModePointsLL[b] = POSITION{la, lo};
    nv_DegrToMeter(&c->astCircleModePointsLL[b], &c->astCircleModePointsMM[b]);
  }
}

// Degrees between navigation points: the spacing as a share of the circumference, cut to a whole
// number and kept within 1 to 360. With 3 m spacing a 6 m radius gives 1080 / 37.7 = 28.6, so 28;
// a 200 m radius gives 0.86, raised to 1 because a step of 0 would never advance the point loop.
int s_nStep(const Circle_Mode_Data* c) {
  const double d = (c->s32CircleModeStepSpacingInMeter * 360.0) / (c->dCircleModeRadiusInMeter * 6.2831852);
  const int n = std::isfinite(d) && d < 360.0 ? static_cast<int>(d) : 360;
  return n < 1 ? 1 : n;
}

void s_vActiveRing(const Circle_Mode_Data* c) {
  for (int i = 0; i < 360; i++)
    tFtcSMXSelectedContour.FTCTrackPoints[i] = FTC_POINT{c->astCircleModePointsMM[i].x, c->astCircleModePointsMM[i].y};
  // The first point is repeated as number 361 so that the drawn line closes.
  tFtcSMXSelectedContour.FTCTrackPoints[360] = tFtcSMXSelectedContour.FTCTrackPoints[0];
  tFtcSMXSelectedContour.nTrackPoints = 361;
}

// The coordinates are widened to long before std::abs, and both limits are inclusive.
BOOLEAN s_bInsideWorld(int x, int y) {
  // The Mercator world: half its width east and west, and the latitudes the engine maps.
  return std::abs(static_cast<long>(x)) <= 20038300L && std::abs(static_cast<long>(y)) <= 20038300L ? TRUE : FALSE;
}

}  // namespace

void vFromPointDistanceAndBearing(double dLatitude_in, double dLongitude_in, double dDistance_in, double dBearing_in,
                                  double* pLatitudeOut, double* pLongitudeOut) {
  const double lat1 = dLatitude_in * DEG, lon1 = dLongitude_in * DEG, b = dBearing_in * DEG;
  const double d = dDistance_in / EARTH_RADIUS_M;
  // Great-circle destination on a sphere: d is the distance as an angle in radians, b the bearing
  // clockwise from north. The longitude formula on the next line uses lat2, so this has to come
  // first.
  const double lat2 = std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b));
  const double lon2 = lon1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * std::sin(lat2));
  *pLatitudeOut = lat2 / DEG;
  *pLongitudeOut = lon2 / DEG;
}

// Compares plain differences in degrees, so the distance serves for ranking and is not a length.
// The strict less-than keeps the lowest index on a tie, and the i == 0 test seeds the best value.
int T_NAV_nNearestCirclePoint(const Circle_Mode_Data* pCircle, double dLat, double dLon) {
  int best = 0;
  double dBest = 0;
  for (int i = 0; i < 360; i++) {
    const double a = pCircle->astCircleModePointsLL[i].lat - dLat, b = pCircle->astCircleModePointsLL[i].lon - dLon;
    const double d = std::sqrt(a * a + b * b);
    if (i == 0 || d < dBest) {
      best = i;
      dBest = d;
    }
  }
  return best;
}

// Gives the same index that vUpdateCirclePoint uses for its point k, so the two must change
// together. With current index 10 and step 28, point 1 is 342 to the left (10 - 28 = -18, wrapped)
// and 38 to the right.
int T_NAV_nCircleNavigationIndex(const Circle_Mode_Data* c, BOOLEAN bLeft, int k) {
  const int step = c->s32CircleModeStepInDegree < 1 ? 1 : c->s32CircleModeStepInDegree;
  const int cur = ((c->s32CircleCurrentIndex % 360) + 360) % 360;
  return ((bLeft ? cur - k * step : cur + k * step) % 360 + 360) % 360;
}

POINT T_NAV_ptCirclePoint(const Circle_Mode_Data* pCircle, int nBearing) {
  // The double modulo also brings negative bearings into range: -1 becomes 359.
  return pCircle->astCircleModePointsMM[((nBearing % 360) + 360) % 360];
}

BOOLEAN T_NAV_bInitializeCircleMode(POINT* ptCursorMM) {
  S32 sx = 0, sy = 0;
  BOOLEAN bx = FALSE, by = FALSE;
  POINT off = {0, 0};
  // The offset is applied when both halves are present and valid; otherwise the centre stays
  // exactly at the given point.
  if (H_DATABASE_bFetchS32(FCID("SCON"), &sx, &bx, nullptr) && bx && H_DATABASE_bFetchS32(FCID("SCOT"), &sy, &by, nullptr) &&
      by)
    off = POINT{sx, sy};
  float fRadius = 6.0f;
  if (!H_DATABASE_bFetchFloat(FCID("SPCR"), &fRadius, nullptr, nullptr)) fRadius = 6.0f;
  const POINT centre = {ptCursorMM->x + off.x, ptCursorMM->y + off.y};
  POSITION pos;
  nv_MeterToDegr(&centre, &pos);
  T_NAV_FTC_vSetKind(3);
  // Clearing the plan also zeroes its points, step and current index. They stay zero until
  // T_NAV_bUpdateCircleModeRaidus runs, so that call has to follow before the plan is drawn or
  // started.
  std::memset(&CircleModePlanning, 0, sizeof CircleModePlanning);
  CircleModePlanning.dCircleModelLat = pos.lat;
  CircleModePlanning.dCircleModelLong = pos.lon;
  CircleModePlanning.dCircleModelMMX = centre.x;
  CircleModePlanning.dCircleModelMMY = centre.y;
  CircleModePlanning.s32CircleModeStepSpacingInMeter = 3;
  CircleModePlanning.dCircleModeRadiusInMeter = fRadius;
  return TRUE;
}

// Fills one navigation list from the current index outwards, left with falling and right with
// rising bearings. The circle points, the current index and the step must already be up to date;
// the callers here hold RES_NAV_DATA.
void vUpdateCirclePoint(BOOLEAN bLeft, Circle_Mode_Data* c) {
  const int step = c->s32CircleModeStepInDegree < 1 ? 1 : c->s32CircleModeStepInDegree;
  // Sixty steps are the most a list holds. Up to step 5 that is less than a lap: step 1 covers 0
  // to 59 degrees, and extensions supply the rest. From step 6 on the limit becomes one lap plus a
  // step, so step 28 gives 14 points at 0 to 364 degrees, the last one just past the start.
  int limit = NAV_POINTS_MAX * step;
  if (limit > 359) limit = step + 360;
  int& count = bLeft ? c->s32CircleDirectionLeft : c->s32CircleDirectionRight;
  POINT* pMM = bLeft ? c->astCircleModeLeftNavigationPointsMM : c->astCircleModeRightNavigationPointsMM;
  POSITION* pLL = bLeft ? c->astCircleModeLeftNavigationPointsLL : c->astCircleModeRightNavigationPointsLL;
  count = 0;
  const int cur = ((c->s32CircleCurrentIndex % 360) + 360) % 360;
  for (int off = 0; off < limit && count < NAV_POINTS_MAX; off += step) {
    // Offsets reach one lap and a step (up to 530 degrees for the widest step): wrap fully.
    const int i = ((bLeft ? cur - off : cur + off) % 360 + 360) % 360;
    pMM[count] = c->astCircleModePointsMM[i];
    pLL[count] = c->astCircleModePointsLL[i];
    count++;
  }
}

// Recomputes everything that depends on the radius. FALSE means the boat's position or heading is
// not known, or the radius is not a finite value above 1 m; the circle is then left untouched.
// bRefreshChart has an effect just while planning.
BOOLEAN T_NAV_bUpdateCircleModeRaidus(double dRadiusInMeter, BOOLEAN bRefreshChart, Circle_Mode_Data* c,
                                      BOOLEAN bPlanning) {
  S32 x = 0, y = 0;
  float h = 0;
  BOOLEAN bx = FALSE, by = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &by, nullptr) || !by) return FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &bx, nullptr) || !bx) return FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("IHDG"), &h, nullptr, nullptr)) return FALSE;
  if (!(dRadiusInMeter > 1.0) || !std::isfinite(dRadiusInMeter)) return FALSE;
  // For another kind of contour this succeeds without changing anything, so TRUE alone does not
  // prove that points were computed.
  if (s_tFTCData.s32FtcType != 3) return TRUE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  c->dCircleModeRadiusInMeter = dRadiusInMeter;
  s_vComputePoints(c);
  const POINT boat = {x, y};
  POSITION pos;
  nv_MeterToDegr(&boat, &pos);
  // Searches the points just computed, so it must follow s_vComputePoints; the index and the step
  // on the next line are in turn inputs to vUpdateCirclePoint.
  c->s32CircleCurrentIndex = T_NAV_nNearestCirclePoint(c, pos.lat, pos.lon);
  c->s32CircleModeStepInDegree = s_nStep(c);
  if (!bPlanning) {
    vUpdateCirclePoint(FALSE, c);
    vUpdateCirclePoint(TRUE, c);
    s_vActiveRing(c);
  } else {
    const int cur = c->s32CircleCurrentIndex;
    for (int i = 0; i < 180; i++) {
      // The rendering arrays run opposite to the navigation lists of the same side: this "right"
      // half has falling bearings (counterclockwise) and the "left" half below rising ones. They
      // become candidates 1 and 2, which matches start options 1 and 2.
      c->astCircleModeRightRenderingPointsMM[i] = c->astCircleModePointsMM[((cur - i) % 360 + 360) % 360];
      c->astCircleModeLeftPointsMM[i] = c->astCircleModePointsMM[(cur + i) % 360];
    }
    vUpdateCirclePoint(FALSE, c);
    vUpdateCirclePoint(TRUE, c);
    for (int i = 0; i < 180; i++) {
      s_tFtcSMXCandidate2.FTCTrackPoints[i] = FTC_POINT{c->astCircleModeLeftPointsMM[i].x, c->astCircleModeLeftPointsMM[i].y};
      s_tFtcSMXCandidate1.FTCTrackPoints[i] =
          FTC_POINT{c->astCircleModeRightRenderingPointsMM[i].x, c->astCircleModeRightRenderingPointsMM[i].y};
    }
    s_tFtcSMXCandidate1.nTrackPoints = s_tFtcSMXCandidate2.nTrackPoints = 180;
    if (bRefreshChart) {
      NAV_SEAM(T_CHART_vReRenderAll)();
      s_bChartRefreshReqd = TRUE;
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

// Options: 1 and 2 start the planned circle counterclockwise or clockwise, 3 extends the track
// from the motor's target, 4 turns it round, 5 rebuilds it after a radius change, and 6 writes the
// track again from the present lists. Any other value gives FALSE.
BOOLEAN T_NAV_VECTRO_bFollowCircle(int nOption) {
  T_NAV_FTC_vSetCurrentType(3);
  Circle_Mode_Data& nav = CircleModeNavigating;
  if (nOption == 4) {
    // Turning round leaves the navigation lists alone; the copy loop below then reads the chosen
    // list from its far end.
    s_tFTCTrack.bReverseFTCData = s_tFTCTrack.bReverseFTCData == 0 ? TRUE : FALSE;
  } else if (nOption == 5) {
    T_NAV_bUpdateCircleModeRaidus(nav.dCircleModeRadiusInMeter, TRUE, &nav, FALSE);
  } else if (nOption == 1 || nOption == 2) {
    s_tFTCTrack.bReverseFTCData = FALSE;
    const Circle_Mode_Data& plan = CircleModePlanning;
    nav.dCircleModelLat = plan.dCircleModelLat;
    nav.dCircleModelLong = plan.dCircleModelLong;
    nav.dCircleModelMMX = plan.dCircleModelMMX;
    nav.dCircleModelMMY = plan.dCircleModelMMY;
    nav.dCircleModeRadiusInMeter = plan.dCircleModeRadiusInMeter;
    nav.s32CircleModeStepSpacingInMeter = plan.s32CircleModeStepSpacingInMeter;
    nav.s32CircleCurrentIndex = plan.s32CircleCurrentIndex;
    nav.s32CircleDirectionLeft = plan.s32CircleDirectionLeft;
    nav.s32CircleDirectionRight = plan.s32CircleDirectionRight;
    // This replaces the current index and both counts copied above with values for the boat's
    // present position. The start index on the next line still comes from the plan.
    T_NAV_bUpdateCircleModeRaidus(nav.dCircleModeRadiusInMeter, TRUE, &nav, FALSE);
    nav.s32CircleStartIndex = plan.s32CircleCurrentIndex;
    // The navigation task's registration is lifted while it writes its own value. A radius notice
    // would lead to T_NAV_VECTRO_vOnCircleRadius, which makes the radius a new offset target.
    H_DATABASE_vUnregisterMailbox(FCID("SPCN"), M_NAV);
    H_DATABASE_bUpdateValueFloat(FCID("SPCN"), static_cast<float>(nav.dCircleModeRadiusInMeter), 2);
    H_DATABASE_bRegisterForDataWithConditions(FCID("SPCN"), M_NAV, TRUE, FALSE, FALSE);
    s32CircleTotalIndexPassed = s32CircleLastIndexPassed = s32CircleTotalExtendPassed = s32CircleLastExtendPassed = 0;
    s32CircleCurrentDirection = nOption == 1 ? -1 : 1;
  } else if (nOption == 3) {
    // The index is that of the track point from which the circle goes on. An empty track gives -1,
    // and the extension is refused before any circle data changes.
    const int t = T_NAV_VECTRO_nExtensionIndex(NAV_SEAM(T_VECTRO_vGetRoveloTargetIndex)(),
                                               s_tContourRovelo.tHeader.nCount, s_tFTCTrack.bReverseFTCData);
    if (t < 0) return FALSE;
    POSITION pos;
    nv_MeterToDegr(&s_tContourRovelo.aTrackPoints[t], &pos);
    if (s_tFTCTrack.bReverseFTCData) s32CircleCurrentDirection = -s32CircleCurrentDirection;
    L_MUTEX_LockWait(RES_NAV_DATA);
    // The track point is mapped back to a circle index, and both lists are then laid out afresh
    // from there. Step and radius are unchanged, so the 360 points can stay as they are.
    nav.s32CircleCurrentIndex = T_NAV_nNearestCirclePoint(&nav, pos.lat, pos.lon);
    vUpdateCirclePoint(FALSE, &nav);
    vUpdateCirclePoint(TRUE, &nav);
    L_MUTEX_Unlock(RES_NAV_DATA);
    s32CircleTotalExtendPassed++;
    nOption = 6;
  } else if (nOption > 6 || nOption < 1) {
    return FALSE;
  }
  const BOOLEAN bLeft = s32CircleCurrentDirection < 0 ? TRUE : FALSE;
  const int n = bLeft ? nav.s32CircleDirectionLeft : nav.s32CircleDirectionRight;
  const POINT* pMM = bLeft ? nav.astCircleModeLeftNavigationPointsMM : nav.astCircleModeRightNavigationPointsMM;
  const POSITION* pLL = bLeft ? nav.astCircleModeLeftNavigationPointsLL : nav.astCircleModeRightNavigationPointsLL;
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (n > 0) {
    const int step = nav.s32CircleModeStepInDegree;
    // A start, turn or rebuild just replaces the length of the section in hand. An extension first
    // adds the old length to the total, once: at step 1 with 60 points the start sets 60, the
    // first extension makes the total 60, and a later rebuild leaves it at 60.
    if (s32CircleTotalExtendPassed == s32CircleLastExtendPassed) {
      s32CircleLastIndexPassed = step * n;
    } else if (s32CircleTotalExtendPassed > 0 && s32CircleTotalExtendPassed > s32CircleLastExtendPassed) {
      s32CircleLastExtendPassed = s32CircleTotalExtendPassed;
      s32CircleTotalIndexPassed += s32CircleLastIndexPassed;
      s32CircleLastIndexPassed = step * n;
    }
    for (int i = 0; i < n; i++) {
      const int k = s_tFTCTrack.bReverseFTCData ? n - 1 - i : i;
      // The same points are kept twice: Mercator metres in the track record, micro-degrees in the
      // list for the motor, where 45.5 degrees becomes 45500000 and further decimals are cut off.
      s_tContourRovelo.aTrackPoints[i] = pMM[k];
      s_tFTCTrack.astCtrPoints[i].x = static_cast<S32>(pLL[k].lon * 1000000.0);
      s_tFTCTrack.astCtrPoints[i].y = static_cast<S32>(pLL[k].lat * 1000000.0);
    }
    ROVELO_HEADER& hdr = s_tContourRovelo.tHeader;
    hdr.nCount = static_cast<U32>(n);
    // Copies as many bytes as the field has, so the field must not grow beyond the 13 bytes of the
    // text with its terminator.
    std::memcpy(hdr.sName, "CONTOUR ROVL", sizeof hdr.sName);
    hdr.u32DateTime = s_u32Now();
    hdr.u32Visible = FALSE;
    hdr.u32Style = ROVELO_STYLE_WIDE_LINE;
    hdr.u32Color = NAV_QZ_CONTOUR_COLOUR;
    T_NAV_VECTRO_vCalculateLLURPoints(&s_tContourRovelo);
    NAV_SEAM(T_VECTRO_vSendPatternModeData)();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_VECTRO_vDropNavCopy();
  L_MUTEX_LockWait(RES_NAV_DATA);
  // The two candidate lines belong to the choice, so they disappear once a track is followed.
  s_tFtcSMXCandidate1.nTrackPoints = s_tFtcSMXCandidate2.nTrackPoints = 0;
  // Taken from the record rather than from n: with an empty navigation list the block above is
  // skipped and the record keeps its earlier count.
  s_tFTCTrack.nCtrPoints = static_cast<int>(s_tContourRovelo.tHeader.nCount);
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (nOption != 4 && nOption != 5) NAV_SEAM(T_CHART_vReRenderAll)();
  return TRUE;
}

// Takes over a circle reported by the motor link. It is refused while another kind of contour is
// in use, or when an index, radius or centre is out of range. On success it rebuilds the points
// and the displayed ring, but not the navigation lists.
BOOLEAN T_NAV_bUpdateNetworkPatternMode(U32 u32PatternType, S32 s32Direction, S32 s32StartIndex,
                                        S32 s32PassedIndex, double dRadiusInMeter, int CenterX, int CenterY) {
  (void)u32PatternType;
  if (s_tFTCData.s32FtcType != 0 && s_tFTCData.s32FtcType != 3) return FALSE;
  // The index is used as a bearing, hence 0 to 359. The negated comparison also catches a radius
  // that is not a number, and isfinite catches infinity.
  if (s32StartIndex < 0 || s32StartIndex > 359 || !std::isfinite(dRadiusInMeter) || !(dRadiusInMeter > 1.0) ||
      !s_bInsideWorld(CenterX, CenterY)) {
    log_me("T_NAV_vUpdateNetworkPatternMode: pattern refused (start %d, radius %g, centre %d %d)\n",
           static_cast<int>(s32StartIndex), dRadiusInMeter, CenterX, CenterY);
    return FALSE;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_tFTCData.s32FtcType = 3;
  s_CurrentFTCType = 3;
  Circle_Mode_Data& nav = CircleModeNavigating;
  const POINT centre = {CenterX, CenterY};
  POSITION pos;
  nv_MeterToDegr(&centre, &pos);
  nav.dCircleModelMMX = CenterX;
  nav.dCircleModelMMY = CenterY;
  nav.dCircleModelLat = pos.lat;
  nav.dCircleModelLong = pos.lon;
  nav.dCircleModeRadiusInMeter = dRadiusInMeter;
  // The spacing is 0 if no circle was started here since the last reset. Left at 0 it would make
  // s_nStep return 1 whatever the radius.
  if (nav.s32CircleModeStepSpacingInMeter == 0) nav.s32CircleModeStepSpacingInMeter = 3;
  H_DATABASE_bUpdateValueFloat(FCID("SPCN"), static_cast<float>(dRadiusInMeter), 2);
  s_vComputePoints(&nav);
  nav.s32CircleModeStepInDegree = s_nStep(&nav);
  s_vActiveRing(&nav);
  s_tFtcSMXCandidate1.nTrackPoints = s_tFtcSMXCandidate2.nTrackPoints = 0;
  nav.s32CircleCurrentIndex = nav.s32CircleStartIndex = s32StartIndex;
  s32CircleCurrentDirection = s32Direction;
  s32CircleTotalIndexPassed = s32PassedIndex;
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

void T_NAV_vUpdateNetworkPatternMode(U32 u32PatternType, S32 s32Direction, S32 s32StartIndex, S32 s32PassedIndex,
                                     double dRadiusInMeter, int CenterX, int CenterY) {
  T_NAV_bUpdateNetworkPatternMode(u32PatternType, s32Direction, s32StartIndex, s32PassedIndex, dRadiusInMeter,
                                  CenterX, CenterY);
}

// Describes the followed circle for the motor link; the outputs are left unwritten when the
// current type is not a circle. The radius goes out in hundredths of a metre, cut to a whole
// number: 6.0 m gives 600. The centre is cut to whole metres.
BOOLEAN T_NAV_bPatternModeParams(S32* s32Direction, S32* s32StartIndex, S32* s32PassedIndex, U32* u32Radius,
                                 POINT* ptCenter) {
  if (s_CurrentFTCType != 3) return FALSE;
  const Circle_Mode_Data& nav = CircleModeNavigating;
  *s32Direction = s32CircleCurrentDirection;
  *s32StartIndex = nav.s32CircleStartIndex;
  *s32PassedIndex = s32CircleTotalIndexPassed;
  *u32Radius = static_cast<U32>(nav.dCircleModeRadiusInMeter * 100.0);
  *ptCenter = POINT{static_cast<S32>(nav.dCircleModelMMX), static_cast<S32>(nav.dCircleModelMMY)};
  return TRUE;
}

BOOLEAN T_NAV_bIsFTCCircleMode(void) { return s_CurrentFTCType == 3 ? TRUE : FALSE; }

void T_NAV_VECTRO_vResetCircle(void) {
  std::memset(&CircleModePlanning, 0, sizeof CircleModePlanning);
  std::memset(&CircleModeNavigating, 0, sizeof CircleModeNavigating);
  // Same direction as the initial value at the top of the file.
  s32CircleCurrentDirection = -1;
  s32CircleTotalIndexPassed = s32CircleLastIndexPassed = s32CircleTotalExtendPassed = s32CircleLastExtendPassed = 0;
}

// ---- The circle menu

namespace {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Circle = U_WSTRING_ENGLISH_TEXTS("Circle");
TABLE Clockwise = U_WSTRING_ENGLISH_TEXTS("Clockwise");
TABLE Counterclockwise = U_WSTRING_ENGLISH_TEXTS("Counterclockwise");
TABLE Radius = U_WSTRING_ENGLISH_TEXTS("Radius");
const MENU_LIMITS s_CircleRadiusLimits[] = {
    {U_FEET, 30, 500, 5}, {U_METRES, 9, 150, 1}, {static_cast<UNIT_TYPE>(0), 5, 500, 5}};

// The start numbers must agree with the directions in T_NAV_VECTRO_bFollowCircle, where 2 is
// clockwise and 1 counterclockwise.
void s_vClockwise(void) { T_NAV_VECTRO_bPostStart(NAV_QZ_FTC_START_2); }
void s_vCounterclockwise(void) { T_NAV_VECTRO_bPostStart(NAV_QZ_FTC_START_1); }

// The fallback of 6 m has to match the one in T_NAV_bInitializeCircleMode, which reads the same
// item.
float s_fPlannedRadius(void) {
  float f = 6.0f;
  if (!H_DATABASE_bFetchFloat(FCID("SPCR"), &f, nullptr, nullptr)) f = 6.0f;
  return f;
}

// The array parameters accept just four-letter item names, checked when compiling. The point is
// left unwritten unless both coordinates can be fetched.
bool s_bPoint(const char (&x)[5], const char (&y)[5], POINT* pt) {
  S32 sx = 0, sy = 0;
  if (!H_DATABASE_bFetchS32(FCID(x), &sx, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID(y), &sy, nullptr, nullptr))
    return false;
  *pt = POINT{sx, sy};
  return true;
}
}  // namespace

// Plans the circle first and builds the menu afterwards, so that the candidate lines are ready
// when it opens. The radius item is unregistered for the duration and registered again at the end,
// after which slider changes reach the navigation task. A null point does nothing.
void T_NAV_vHandleGoTo_ShowCircle(POINT* pptCircleMM) {
  if (pptCircleMM == nullptr) return;
  H_DATABASE_vUnregisterMailbox(FCID("SPCR"), M_NAV);
  T_NAV_bInitializeCircleMode(pptCircleMM);
  T_NAV_bUpdateCircleModeRaidus(s_fPlannedRadius(), TRUE, &CircleModePlanning, TRUE);
  if (s_tFTCData.s32FtcType != 3) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
  } else {
    s_bInGoToContourMenu = FALSE;
    U_MENU_vClearMenus();
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  }
  // Removes an earlier menu under this title before its entries are registered again. Leaving the
  // new menu runs T_NAV_vClearContour, which releases a pick that was not started.
  U_MENU_bUnregisterFloatingMenu(Circle);
  U_MENU_bRegisterFloatingMenu(Circle, nullptr, T_NAV_vClearContour, FALSE, nullptr);
  U_MENU_bRegisterFloatingActionMenu(Circle, Clockwise, &Pattern_Menu_Asset_Circle_Clockwise, MENU_FOLLOW_CIRCLE,
                                     s_vClockwise, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(Circle, Counterclockwise, &Pattern_Menu_Asset_Circle_Counterclockwise,
                                     MENU_FOLLOW_CIRCLE, s_vCounterclockwise, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItemWithIcon(Circle, Radius, &ContourOffset_icon,
                                                 &Circle_Radius_Slider_Active_Asset, MENU_CIRCLE_RADIUS, FCID("SPCR"),
                                                 s_CircleRadiusLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_ActivateFloatingMenu(Circle);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SPCR"), M_NAV, TRUE, FALSE, FALSE);
}

// Without a cursor position there is a bad key click and no menu; the vessel variant below behaves
// the same with the boat's position.
void T_NAV_vSelectCircleAtCursor(void) {
  POINT pt;
  if (!s_bPoint("ICLN", "ICLT", &pt)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_vHandleGoTo_ShowCircle(&pt);
}

void T_NAV_vSelectCircleAtVessel(void) {
  POINT pt;
  if (!s_bPoint("ILON", "ILAT", &pt)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_vHandleGoTo_ShowCircle(&pt);
}

void T_NAV_VECTRO_vRadiusLabel(char* pcNumber, size_t nSize, const char** ppcUnit) {
  float f = 0.0f;
  H_DATABASE_bFetchFloat(FCID("SPCN"), &f, nullptr, nullptr);
  U32 u = 0;
  H_DATABASE_bFetchU32(FCID("SUDS"), &u, nullptr, nullptr);
  const bool bFeet = u == 2 || u == 32;
  // A value that is not finite is shown as 0, since lround has no defined result for it. A radius
  // of 15 m in feet is 49.2 and reads "49".
  const double d = std::isfinite(f) ? (bFeet ? f * 3.28084 : static_cast<double>(f)) : 0.0;
  std::snprintf(pcNumber, nSize, "%d", static_cast<int>(std::lround(d)));
  *ppcUnit = bFeet ? "ft" : "m";
}

namespace {
typedef const char* const TABLE2[DB_LANGUAGE_COUNT];
TABLE2 Too_Far = U_WSTRING_ENGLISH_TEXTS("Selected location is too far for Vectro navigation");

// A circle at waypoint u when the boat is near enough for the motor.
bool s_bCircleAtWaypoint(U32 u, bool bCursor) {
  // 0xFFFF stands for no waypoint and is tested first, so the distance check does not see it. Both
  // cases show the same "too far" note.
  if (u == 0xFFFF || !U_NAV_VECTRO_bIsWaypointCloseForVectroNav(u)) {
    T_NAV_vSetNavUINoteWithTimeout(Too_Far, nullptr, 3, FALSE);
    if (bCursor) NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return false;
  }
  // The cursor route clears the menus itself and confirms with a key click; the other route goes
  // through the menu task's own removal and stays silent.
  if (bCursor) {
    U_MENU_vClearMenus();
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  } else {
    NAV_SEAM(T_MENU_vRemoveMenus)();
  }
  POINT pt = {0, 0};
  T_NAV_vCopyWaypointPoint(u, &pt);
  T_NAV_vHandleGoTo_ShowCircle(&pt);
  return true;
}
}  // namespace

void T_NAV_vCircleCursorWaypoint(void) {
  U32 u = 0xFFFF;
  if (!H_DATABASE_bFetchU32(FCID("ICWP"), &u, nullptr, nullptr)) u = 0xFFFF;
  s_bCircleAtWaypoint(u, true);
}

void T_NAV_vCircleLastWaypoint(void) {
  U32 u = 0xFFFF;
  if (!H_DATABASE_bFetchU32(FCID("CLWC"), &u, nullptr, nullptr)) u = 0xFFFF;
  s_bCircleAtWaypoint(u, false);
}

// Looks at the centre of the planned circle, while T_NAV_vSaveWaypointAtCircle below uses the
// centre of the followed one. Both cut it to whole metres.
BOOLEAN T_NAV_bWaypointExistsAtPattern(void) {
  const POINT pt = {static_cast<S32>(CircleModePlanning.dCircleModelMMX), static_cast<S32>(CircleModePlanning.dCircleModelMMY)};
  return T_NAV_nFindWaypointAtPosition(pt, TRUE) != 0xFFFF ? TRUE : FALSE;
}

void T_NAV_vSaveWaypointAtCircle(void) {
  POINT pt = {static_cast<S32>(CircleModeNavigating.dCircleModelMMX), static_cast<S32>(CircleModeNavigating.dCircleModelMMY)};
  // Switched on just around the creation of the mark; the matching FALSE call must stay on every
  // path out of this function.
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  U32 u32Icon = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &u32Icon, &bValid, nullptr) || !bValid) u32Icon = 0;
  T_NAV_vHandleNamedMarkWithoutUpdatingPos(nullptr, static_cast<U8>(u32Icon), &pt, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
  T_VECTRO_vUpdateVectroMenus(FALSE);
}

// Plans a circle without opening a menu. The centre comes from ICLN and ICLT, the same pair that
// T_NAV_vSelectCircleAtCursor reads, and FALSE is returned before anything changes when either is
// missing.
BOOLEAN T_NAV_bInitBluetoothRemoteCircleAtVessel(void) {
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr))
    return FALSE;
  POINT pt = {x, y};
  T_NAV_bInitializeCircleMode(&pt);
  // Set up once the planned circle's points are computed (the boat's position and heading known,
  // a radius above 1 m): the remote's key starts a circle whether or not one is followed now.
  const BOOLEAN bPlanned = T_NAV_bUpdateCircleModeRaidus(s_fPlannedRadius(), TRUE, &CircleModePlanning, TRUE);
  s_bInGoToContourMenu = FALSE;
  return bPlanned;
}

void T_NAV_VECTRO_vOnCircleRadius(float fRadius) {
  // Tests the type being followed, not the kind being chosen. The two can differ while a contour
  // is picked during a circle, which is why the kind is tested separately further down.
  if (s_CurrentFTCType != 3) return;
  if (!(fRadius > 1.0f) || !std::isfinite(fRadius)) {
    log_me("Circle: radius %f refused\n", static_cast<double>(fRadius));
    return;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Stores just the radius. The points and the ring keep the old size until the rebuild, while the
  // motor is sent the new radius at the end of this function. The lock is released before the next
  // one is taken, so the two are not nested.
  CircleModeNavigating.dCircleModeRadiusInMeter = fRadius;
  L_MUTEX_Unlock(RES_NAV_DATA);
  // The radius becomes the offset target: once it rests the followed circle is rebuilt.
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);  // the pick context's lock (the menu task clears it)
  const bool bIgnored =
      s_tFTCData.s32FtcType == 1 && (s_pContourAddr != nullptr || s_tFTCTrack.pVectroStructAddr == nullptr);
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  if (!bIgnored) H_DATABASE_bUpdateValueFloat(FCID("IPOT"), fRadius, 2);
  NAV_SEAM(T_VECTRO_vSendPatternModeData)();
}

// ---- The point-selection dialog's actions and the go-to menu's circle entry

void T_NAV_vGoToSelectedAction(U32 u32Action, ST_POINT_TYPE_INDEX* ptSelectedIndex) {
  // Handled before the waypoint check because a plain go-to also accepts other point types.
  if (u32Action == 0) {
    T_NAV_vGoToPoint(ptSelectedIndex);
    return;
  }
  if (u32Action != 1 && u32Action != 2) return;
  // The motor and the circle take waypoints only.
  if (ptSelectedIndex == nullptr || ptSelectedIndex->nType != TWR_POINT_TYPE_WPT) {
    log_me("Go to: action %u needs a waypoint\n", static_cast<unsigned>(u32Action));
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  const U32 u32Slot = ptSelectedIndex->nIndex;
  if (u32Action == 1) {
    // The waypoint's icon decides the second argument: TRUE makes the motor hold its position on
    // arrival.
    NAV_SEAM(U_VECTRO_vGotoWaypoint)(u32Slot, T_NAV_u8GetWaypointIcon(u32Slot) == VECTRO_KEEPFIX_ICON ? TRUE : FALSE);
    return;
  }
  POINT pt = {0, 0};
  T_NAV_vCopyWaypointPoint(u32Slot, &pt);
  T_NAV_vHandleGoTo_ShowCircle(&pt);
}

namespace {
typedef const char* const TABLE3[DB_LANGUAGE_COUNT];
TABLE3 At_Cursor = U_WSTRING_ENGLISH_TEXTS("At Cursor");
TABLE3 At_Vessel = U_WSTRING_ENGLISH_TEXTS("At Vessel");
}  // namespace

void T_NAV_vRegisterGoTo_Circle(DB_TEXT_TABLE pMenuTitle) {
  if (pMenuTitle == nullptr) return;
  BOOLEAN bCursor = FALSE;
  // With the cursor active there are two possible centres, so a list is offered; if the flag is
  // off or cannot be fetched, the entry acts directly on the vessel.
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor) {
    // Choice and function are paired by position, so both arrays must keep the same order and
    // match the count of 2 passed below.
    static const DB_TEXT_TABLE s_apChoices[] = {At_Cursor, At_Vessel};
    static const MENU_FUNCTION s_apfn[] = {T_NAV_vSelectCircleAtCursor, T_NAV_vSelectCircleAtVessel};
    U_MENU_bRegisterFloatingActionListMenu(pMenuTitle, Circle, &Pattern_Menu_Asset_Circle_White, MENU_GOTO_CIRCLE,
                                           s_apChoices, s_apfn, 2, M_BASIC, 0, nullptr);
  } else {
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, Circle, &Pattern_Menu_Asset_Circle_White, MENU_GOTO_CIRCLE,
                                       T_NAV_vSelectCircleAtVessel, FALSE, M_BASIC);
  }
}
