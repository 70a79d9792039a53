// Follow-the-contour route updates: the chosen section of a traced contour is smoothed, shifted
// sideways by the offset, cleared of the loops the shift makes in tight bends, thinned and
// published; the traced cell behind a route point, the shallowest depth along the route, the
// whole-section update and the extension from a position (see zr_ftc.h).
#include <cmath>
#include <cstring>

#include "core/service/log_me.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/zr_ftc.h"

namespace {

constexpr double RAD_PER_DEG = 0.017453292519943295;
constexpr double DEG_PER_RAD = 57.29577951308232;
// The two weights sum to 1, so a constant coordinate passes through the filter unchanged; each new
// sample counts for 0.3 and the running value for 0.7.
constexpr double SMOOTH_NEW = 0.30000000000000004;
constexpr double SMOOTH_OLD = 0.7;
// Cap on the thinned highlight line, applied before it is sampled down to the room in the result.
constexpr int HL_MAX = 1024;

// The index list of the route matches it (set by the segment update, stale after a
// whole-section update).
BOOLEAN s_bIndexListCurrent = FALSE;

// The section's traced cells and count (1 = list A, any other = list B).
void s_vSection(S32 s32Section, const S32** ppx, const S32** ppy, S32* pn) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  if (s32Section == 1) {
    *ppx = f.s32IndX_A, *ppy = f.s32IndY_A, *pn = f.s32Ind_A_Index;
  } else {
    *ppx = f.s32IndX_B, *ppy = f.s32IndY_B, *pn = f.s32Ind_B_Index;
  }
  // Clamps the caller's copy of the count and leaves the stored one alone, so loops over the
  // section stay between 0 and FTC_LIST_ROOM even if the stored count is out of range.
  if (*pn < 0) *pn = 0;
  if (*pn > FTC_LIST_ROOM) *pn = FTC_LIST_ROOM;
}

// Whether an offset applies to a route of n points, and the sign-corrected shift W.
bool s_bOffsetApplies(S32 n, double dOffsetm) { return n >= 11 && std::fabs(std::trunc(dOffsetm)) > 0.1; }
// A shift is taken relative to the order of travel along the list. The whole-section update joins
// one section reversed to the other, so with a non-zero s32FTCDirection the negated value for
// section 2 puts both shifts on the same side of the joined line.
double s_dShiftFor(S32 s32Section, double dOffsetm) {
  return s32Section == 2 && MapGenerator_FTCData.s32FTCDirection != 0 ? -dOffsetm : dOffsetm;
}
// How many points ahead loop removal may search: four per whole metre of offset, but at least a
// third and at most half of the route. With n = 100, an offset of 5.7 gives 20, raised to 33, and
// an offset of 20 gives 80, lowered to 50.
S32 s_s32DeLoopRange(S32 n, double dOffsetm) {
  const double whole = std::fabs(std::trunc(dOffsetm));
  // The bound keeps the conversion and the multiplication by 4 inside S32; the limits below then
  // bring the large value down to n / 2.
  S32 r = whole < 1e6 ? 4 * static_cast<S32>(whole) : 4000000;
  if (r < n / 3) r = n / 3;
  if (r > n / 2) r = n / 2;
  return r;
}

// Smooths the route, moves each point at right angles to its heading and then cuts the loops this
// makes. The headings go to the shared dHeading array, so a later call for another route
// overwrites them. The count in pn can shrink.
void s_vShift(double* px, double* py, S32* pn, double w, S32 range, bool bExt) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  U_MAPGENERATOR_vSmoothAndGetHeading(px, py, f.dHeading, *pn);
  log_me("[%d]%s: OffsetRoute %f", __LINE__, __func__, w);
  for (S32 i = 0; i < *pn; ++i) {
    // Headings turn from +x towards +y, so adding 90 gives the perpendicular. At heading 0 a shift
    // of 10 adds 10 to y; since y grows southwards, a positive shift lies to the right of travel.
    const double h = (f.dHeading[i] + 90.0) * RAD_PER_DEG;
    px[i] += w * std::cos(h);
    py[i] += w * std::sin(h);
  }
  // The Ext form also moves the shared index list, so it fits just the route that list describes.
  if (bExt)
    U_MAPGENERATOR_vRemoveLoopsExt(px, py, pn, range);
  else
    U_MAPGENERATOR_vRemoveLoops(px, py, pn, range);
}

// Loop removal over a route, moving the index entries along when pIndex is given.
void s_vRemoveLoops(double* px, double* py, S32* pn, S32 range, S32* pIndex) {
  S32 n = *pn;
  log_me("[%d]%s: s32Data in: %d", __LINE__, __func__, static_cast<int>(n));
  if (n <= 4) return;
  // Tests segment (k-2, k-1) against later segments (j-1, j), with j falling from the far end of
  // the range so that the widest loop is cut first. The lowest j is k+1, because segment (k-1, k)
  // shares a point with the first one and would count as a crossing.
  for (S32 k = 2; k <= n - 2; ++k) {
    const S32 rk = range + k - 2;
    const double ax = px[k - 2], ay = py[k - 2], d1x = px[k - 1] - ax, d1y = py[k - 1] - ay;
    for (S32 j = rk < n - 1 ? rk : n - 1; j >= k + 1; --j) {
      const double bx = px[j - 1], by = py[j - 1], d2x = px[j] - bx, d2y = py[j] - by;
      const double det = d1x * d2y - d1y * d2x;
      // A cross product below 1 in size means nearly parallel or very short segments; skipping
      // them also keeps the division below away from zero.
      if (std::trunc(det) == 0) continue;
      // The crossing lies at fraction t along the first segment. It is found on the endless lines
      // through both, so the box tests must confirm that it falls on each segment; their 0.01
      // margin absorbs rounding where a segment runs along an axis and its box has no width.
      const double t = ((bx - ax) * d2y - (by - ay) * d2x) / det;
      const double ix = ax + t * d1x, iy = ay + t * d1y;
      const auto inside = [&](double x0, double y0, double x1, double y1) {
        return ix >= std::fmin(x0, x1) - 0.01 && ix <= std::fmax(x0, x1) + 0.01 && iy >= std::fmin(y0, y1) - 0.01 &&
               iy <= std::fmax(y0, y1) + 0.01;
      };
      if (!inside(ax, ay, px[k - 1], py[k - 1]) || !inside(bx, by, px[j], py[j])) continue;
      log_me("[%d]%s: Loop, i: %d, j: %d", __LINE__, __func__, static_cast<int>(k - 2), static_cast<int>(j));
      // The crossing replaces point k-1, points k to j-1 drop out and j moves to k. With k = 2 and
      // j = 5, point 1 becomes the crossing, points 2, 3 and 4 go and point 5 becomes point 2.
      // Point k-1 keeps its index entry, so it still refers to the traced cell it came from.
      px[k - 1] = ix;
      py[k - 1] = iy;
      const S32 gone = j - k;
      for (S32 i = j; i < n; ++i) {
        px[i - gone] = px[i];
        py[i - gone] = py[i];
        if (pIndex != nullptr) pIndex[i - gone] = pIndex[i];
      }
      n -= gone;
      break;
    }
  }
  *pn = n;
  log_me("[%d]%s: Loop, s32Data out: %d", __LINE__, __func__, static_cast<int>(n));
}

// Thinning: from each anchor the chord runs as far as no point between lies more than the
// tolerance off it (whole metres) and it is not longer than dMaxDist.
void s_vDecimate(double* px, double* py, S32* pn, double dMaxDist, double dMaxXte, S32* pIndex) {
  // Works in place: out never passes the point being read, so no unread point is overwritten.
  // Points are dropped but none are added, so neighbours already farther apart than dMaxDist stay
  // that way.
  const S32 n = *pn;
  log_me("[%d]%s: s32Data in: %d", __LINE__, __func__, static_cast<int>(n));
  if (n <= 4) return;
  S32 out = 1;  // points [0, out) are final; the anchor is point out - 1
  const auto keep = [&](S32 i) {
    px[out] = px[i];
    py[out] = py[i];
    if (pIndex != nullptr) pIndex[out] = pIndex[i];
    ++out;
  };
  S32 a = 0, k = 2;
  bool ended = false;
  while (k < n) {
    const double dx = px[k] - px[a], dy = py[k] - py[a];
    const double len = std::sqrt(dx * dx + dy * dy);
    // The chord turns with each new end point, so the points between are measured again for each
    // k.
    bool breaks = len > dMaxDist;
    for (S32 i = a + 1; i < k && !breaks; ++i) {
      // Distance from the chord is the cross product over its length. When the end falls exactly
      // on the anchor there is no chord direction, and the plain distance to the anchor is used
      // instead.
      const double off = len > 0 ? std::fabs(dx * (py[i] - py[a]) - dy * (px[i] - px[a])) / len
                                 : std::hypot(px[i] - px[a], py[i] - py[a]);
      // Truncation makes the real limit the next whole number: a tolerance of 1 accepts 1.9 and
      // breaks at 2.0, and 0.5 accepts anything below 1.
      if (std::trunc(off) > dMaxXte) breaks = true;
    }
    if (breaks) {
      // The last end point that still passed becomes the new anchor. As k is at least a + 2, the
      // anchor moves forward each time and the loop must end.
      keep(k - 1);
      a = k - 1;
      k = a + 2;
    } else if (k == n - 1) {
      keep(k);
      ended = true;
      break;
    } else {
      ++k;
    }
  }
  // A break at the last point makes the one before it the anchor and ends the loop, so the final
  // point still has to be added here.
  if (!ended)
    for (S32 i = a + 1; i < n; ++i) keep(i);
  *pn = out;
  log_me("[%d]%s: s32Data out: %d", __LINE__, __func__, static_cast<int>(out));
}

void s_vToPosition(double x, double y, double* pdLat, double* pdLon) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  U_MAPGENERATOR_vFTCCellToPosition(x, y, f.dFTCRefLat, f.dFTCRefLong, pdLat, pdLon);
}

// Publishes route points [first, first + count) of the route into a section's lists, reversed
// when asked; the other list's count becomes 0.
void s_vPublish(S32 s32Section, const double* px, const double* py, S32 first, S32 count, bool bReverse) {
  ZrShmFTCResult_Struct& r = ZrShmFTCResult;
  if (count < 0) count = 0;
  if (count > FTC_SECTION_POINTS) count = FTC_SECTION_POINTS;
  double* lat = s32Section == 1 ? r.dLatA : r.dLatB;
  double* lon = s32Section == 1 ? r.dLonA : r.dLonB;
  for (S32 i = 0; i < count; ++i) {
    const S32 at = first + (bReverse ? count - 1 - i : i);
    s_vToPosition(px[at], py[at], &lat[i], &lon[i]);
  }
  r.s32FTCPointsA = s32Section == 1 ? count : 0;
  r.s32FTCPointsB = s32Section == 1 ? 0 : count;
}

// The highlight line from the second route: thinned, then sampled evenly to the result's room.
void s_vHighlight(void) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const S32 before = f.s32Ind_T_Index;
  double xte = 0.5;
  s_vDecimate(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, 25, xte, nullptr);
  // Each looser pass thins the result of the one before, not the traced line, and stops as soon as
  // the line fits HL_MAX. What is still too long after tolerance 4 loses its tail.
  for (double t : {1.0, 2.0, 4.0}) {
    if (f.s32Ind_T_Index <= HL_MAX) break;
    xte = t;
    s_vDecimate(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, 25, xte, nullptr);
  }
  if (f.s32Ind_T_Index > HL_MAX) {
    log_me("[%d]%s: FTC HL data cut to %d points", __LINE__, __func__, HL_MAX);
    f.s32Ind_T_Index = HL_MAX;
  }
  log_me("[%d]%s: FTC HL data, s32Data0: %d, s32DataD: %d, dXTEMax: %f", __LINE__, __func__, static_cast<int>(before),
         static_cast<int>(f.s32Ind_T_Index), xte);
  ZrShmFTCResult_Struct& r = ZrShmFTCResult;
  const S32 m = f.s32Ind_T_Index;
  const S32 stored = m < FTC_RESULT_POINTS ? m : FTC_RESULT_POINTS;
  for (S32 i = 0; i < stored; ++i) {
    // Adding half the divisor rounds to the nearest index, and the first and last points are
    // always picked. With room for 5 and m = 9 the indexes are 0, 2, 4, 6 and 8.
    const S32 at =
        m <= FTC_RESULT_POINTS
            ? i
            : static_cast<S32>((static_cast<S64>(i) * (m - 1) + (FTC_RESULT_POINTS - 1) / 2) / (FTC_RESULT_POINTS - 1));
    s_vToPosition(f.dIndX_T[at], f.dIndY_T[at], &r.dLatHL[i], &r.dLonHL[i]);
  }
  r.s32FTCPointsHL = stored;
}

// The route point nearest to a position (index 0 for a route of fewer than 2 points).
S32 s_s32Nearest(double dLat, double dLong, double* pdX, double* pdY, double* pdDist) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  // Turns the position into route cells of one metre around 507. Latitude is subtracted because y
  // grows southwards, and the cosine shortens a degree of longitude at this latitude.
  const double y = 507 + (f.dFTCRefLat - dLat) * MAPGEN_M_PER_DEG;
  const double x = 507 + (dLong - f.dFTCRefLong) * MAPGEN_M_PER_DEG * std::cos(f.dFTCRefLat * RAD_PER_DEG);
  *pdX = x;
  *pdY = y;
  S32 best = 0;
  double bestDist = 0;
  if (f.s32Ind_D_Index >= 2) {
    bestDist = std::hypot(f.dIndX[0] - x, f.dIndY[0] - y);
    for (S32 i = 1; i < f.s32Ind_D_Index; ++i) {
      const double d = std::hypot(f.dIndX[i] - x, f.dIndY[i] - y);
      // The strict comparison keeps the lower index on a tie.
      if (d < bestDist) bestDist = d, best = i;
    }
  }
  *pdDist = bestDist;
  return best;
}

}  // namespace

// Smooths the points in place and then takes headings from the smoothed line, in degrees from +x
// towards +y. The filter runs forwards and then backwards, so the lag of the first pass is largely
// undone by the second.
void U_MAPGENERATOR_vSmoothAndGetHeading(double* pdIndX, double* pdIndY, double* pdHeading, S32 s32Data) {
  const S32 n = s32Data;
  // The padding and the end headings need three points; a shorter route keeps its points and gets
  // heading 0.
  if (n < 3) {
    for (S32 i = 0; i < n; ++i) pdHeading[i] = 0;
    return;
  }
  const bool loop = MapGenerator_FTCData.bFTCIsLoop;
  for (double* p : {pdIndX, pdIndY}) {
    // Both pads are read before the pass changes p. An open route is extended two steps past its
    // end, so 10, 12 starts from 6; a loop takes the neighbour from the other end of the list.
    const double startPad = loop ? p[n - 2] : p[0] + 2 * (p[0] - p[1]);
    const double endPad = loop ? p[1] : p[n - 1] + 2 * (p[n - 1] - p[n - 2]);
    double s = startPad;
    for (S32 i = 0; i < n; ++i) {
      s = SMOOTH_NEW * p[i] + SMOOTH_OLD * s;
      p[i] = s;
    }
    // The backward pass starts from the forward pass's last value blended with the end pad.
    s = SMOOTH_NEW * endPad + SMOOTH_OLD * s;
    for (S32 i = n - 1; i >= 0; --i) {
      s = SMOOTH_NEW * p[i] + SMOOTH_OLD * s;
      p[i] = s;
    }
  }
  for (S32 i = 0; i < n; ++i) {
    S32 i0, i1;
    // Inner points use the direction from the previous to the next point. On an open route the
    // first and last points have one neighbour, so they take the span of three points at their end
    // and share the heading of the point beside them.
    if (i == 0)
      i0 = loop ? n - 1 : 0, i1 = loop ? 1 : 2;
    else if (i == n - 1)
      i0 = loop ? n - 2 : n - 3, i1 = loop ? 0 : n - 1;
    else
      i0 = i - 1, i1 = i + 1;
    const double dx = pdIndX[i1] - pdIndX[i0], dy = pdIndY[i1] - pdIndY[i0];
    double h;
    if (dx != 0) {
      // The arctangent of the absolute slope gives 0 to 90 degrees and the signs pick the
      // quadrant: dx = -1, dy = 1 gives 45 and then 135. With dy = 0 and dx > 0 the result is 360,
      // which the sine and cosine treat as 0.
      const double a = std::atan(std::fabs(dy / dx)) * DEG_PER_RAD;
      if (dx > 0)
        h = dy > 0 ? a : 360 - a;
      else
        h = dy > 0 ? 180 - a : 180 + a;
    } else {
      // Two coinciding points also end up here, with 270.
      h = dy > 0 ? 90 : 270;
    }
    pdHeading[i] = h;
  }
}

void U_MAPGENERATOR_vRemoveLoops(double* pdIndX, double* pdIndY, S32* s32DataIn, S32 s32MaxDeLoopRange) {
  s_vRemoveLoops(pdIndX, pdIndY, s32DataIn, s32MaxDeLoopRange, nullptr);
}
// The route passed in must be the one s32IndIndex describes, entry for entry, or the list is
// shifted against the wrong points.
void U_MAPGENERATOR_vRemoveLoopsExt(double* pdIndX, double* pdIndY, S32* s32DataIn, S32 s32MaxDeLoopRange) {
  s_vRemoveLoops(pdIndX, pdIndY, s32DataIn, s32MaxDeLoopRange, MapGenerator_FTCData.s32IndIndex);
}
void U_MAPGENERATOR_vDecimateRoute(double* pdIndX, double* pdIndY, S32* ps32DataIn, double dMaxDist,
                                   double dMaxXTrackError) {
  s_vDecimate(pdIndX, pdIndY, ps32DataIn, dMaxDist, dMaxXTrackError, nullptr);
}
void U_MAPGENERATOR_vDecimateRouteExt(double* pdIndX, double* pdIndY, S32* ps32DataIn, double dMaxDist,
                                      double dMaxXTrackError) {
  s_vDecimate(pdIndX, pdIndY, ps32DataIn, dMaxDist, dMaxXTrackError, MapGenerator_FTCData.s32IndIndex);
}

// Rebuilds the route from one section and keeps for each point the number of the traced cell
// behind it. The list starts as 0, 1, 2 and so on, and the Ext helpers drop its entries together
// with the points, which is what U_MAPGENERATOR_bGetOriginalPoint later relies on.
BOOLEAN U_MAPGENERATOR_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, double dOffsetm) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  ZrShmFTCResult_Struct& r = ZrShmFTCResult;
  f.s32FTCSideSelected = s32Section;
  r.s32FTCStatus = ZR_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT;
  const S32 *cx, *cy;
  S32 n;
  s_vSection(s32Section, &cx, &cy, &n);
  for (S32 i = 0; i < n; ++i) {
    f.dIndX[i] = cx[i];
    f.dIndY[i] = cy[i];
    f.s32IndIndex[i] = i;
  }
  f.s32Ind_D_Index = n;
  f.s32IndIndex_Index = n;
  const S32 range = s_s32DeLoopRange(n, dOffsetm);
  log_me("[%d]%s: FTC, s32MaxDeLoopRange: %d", __LINE__, __func__, static_cast<int>(range));
  if (s_bOffsetApplies(n, dOffsetm)) {
    const double w = s_dShiftFor(s32Section, dOffsetm);
    s_vShift(f.dIndX, f.dIndY, &f.s32Ind_D_Index, w, range, true);
    r.bFTCRouteHasOffset = TRUE;
    // The result carries the sign-corrected shift, which can differ in sign from dOffsetm.
    r.dFTCRouteOffsetm = w;
  } else {
    r.bFTCRouteHasOffset = FALSE;
    r.dFTCRouteOffsetm = 0;
  }
  U_MAPGENERATOR_vDecimateRouteExt(f.dIndX, f.dIndY, &f.s32Ind_D_Index, 8, 1);
  // The Ext helpers update the point count alone, so the length of the index list is brought into
  // line here.
  f.s32IndIndex_Index = f.s32Ind_D_Index;
  s_bIndexListCurrent = TRUE;
  const S32 count = f.s32Ind_D_Index;
  // A closed contour is published halfway round, rounded up: 101 points give 51. An open one is
  // published whole, and both are capped at the room of the list.
  const S32 p = (f.bFTCIsLoop ? (count + 1) / 2 : count) < FTC_SECTION_POINTS ? (f.bFTCIsLoop ? (count + 1) / 2 : count)
                                                                              : FTC_SECTION_POINTS;
  s_vPublish(s32Section, f.dIndX, f.dIndY, 0, p, s32Direction < 0);
  log_me("[%d]%s: s32FTCSideSelected %d", __LINE__, __func__, static_cast<int>(f.s32FTCSideSelected));
  // The highlight line: the traced cells up to the one behind the first unpublished point.
  S32 e = p < count ? f.s32IndIndex[p] : n;
  if (e > n) e = n;
  if (e < 0) e = 0;
  for (S32 i = 0; i < e; ++i) {
    f.dIndX_T[i] = cx[i];
    f.dIndY_T[i] = cy[i];
  }
  f.s32Ind_T_Index = e;
  s_vHighlight();
  log_me("[%d]%s: side: %d", __LINE__, __func__, static_cast<int>(s32Section));
  return TRUE;
}

// Finds the route point nearest to the given position and returns the traced cell it came from, so
// the answer lies on the contour and not on the shifted route. The outputs are written just before
// TRUE is returned.
BOOLEAN U_MAPGENERATOR_bGetOriginalPoint(double dNewPointLat, double dNewPointLon, double* dOriginalPointLat,
                                         double* dOriginalPointLong) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  // After a whole-section update the index list no longer belongs to the route.
  if (!s_bIndexListCurrent) return FALSE;
  double x, y, dist;
  S32 s = s_s32Nearest(dNewPointLat, dNewPointLon, &x, &y, &dist);
  const S32 *cx, *cy;
  S32 n;
  if (f.s32FTCSideSelected == 1) {
    if (s >= f.s32Ind_A_Index) s = 0;
  } else if (f.s32FTCSideSelected == 2) {
    if (s >= f.s32Ind_B_Index) s = 0;
  } else {
    return FALSE;
  }
  s_vSection(f.s32FTCSideSelected, &cx, &cy, &n);
  // An index past the end of the list falls back to the first route point.
  if (s >= f.s32IndIndex_Index) s = 0;
  const S32 c = f.s32IndIndex[s];
  if (c < 0 || c >= n) return FALSE;
  s_vToPosition(cx[c], cy[c], dOriginalPointLat, dOriginalPointLong);
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bGetFtcMinimumDepth(double* pdMinDepth) {
  *pdMinDepth = 0.0;
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  S16(*depth)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  // Larger than any S16, so the first positive depth replaces it.
  S32 least = 9999999;
  bool found = false;
  for (S32 i = 0; i < f.s32Ind_D_Index && i < 2 * FTC_LIST_ROOM; ++i) {
    // Adding 0.5 before the cast rounds to the nearest cell. The range is tested on the double,
    // which also turns away NaN before the conversion to an index.
    const double fx = f.dIndX[i] + 0.5, fy = f.dIndY[i] + 0.5;
    if (!(fx >= 1 && fx < ZRSHM_CELLS - 1 && fy >= 1 && fy < ZRSHM_CELLS - 1)) continue;
    const S16 d = depth[static_cast<int>(fx)][static_cast<int>(fy)];
    // Cells at 0 or below carry no depth; a redraw clears the grid to -1. Stored values are depth
    // times 80, so 400 is returned as 5.0.
    if (d > 0 && d < least) least = d, found = true;
  }
  if (!found) return FALSE;
  *pdMinDepth = least * 0.0125;
  return TRUE;
}

// Builds the route from both sections unless the contour is closed, and publishes the selected
// section's part. With bOffsetChange set, s32Section does not change the selection and the
// highlight line stays as it was.
BOOLEAN U_MAPGENERATOR_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  ZrShmFTCResult_Struct& r = ZrShmFTCResult;
  if (!bOffsetChange) f.s32FTCSideSelected = s32Section;
  r.s32FTCStatus = ZR_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT;
  // The helpers used here do not maintain the index list, and the merge moves the points as well,
  // so original-point lookups are refused until the next segment update.
  s_bIndexListCurrent = FALSE;
  const S32 side = f.s32FTCSideSelected == 1 ? 1 : 2;
  const S32 other = side == 1 ? 2 : 1;
  const S32 *cx, *cy, *ox, *oy;
  S32 n, no;
  s_vSection(side, &cx, &cy, &n);
  s_vSection(other, &ox, &oy, &no);
  for (S32 i = 0; i < n; ++i) f.dIndX[i] = cx[i], f.dIndY[i] = cy[i];
  f.s32Ind_D_Index = n;
  const S32 range = s_s32DeLoopRange(n, dOffsetm);
  log_me("[%d]%s: FTC, s32MaxDeLoopRange: %d", __LINE__, __func__, static_cast<int>(range));
  if (s_bOffsetApplies(n, dOffsetm)) {
    const double w = s_dShiftFor(side, dOffsetm);
    s_vShift(f.dIndX, f.dIndY, &f.s32Ind_D_Index, w, range, false);
    r.bFTCRouteHasOffset = TRUE;
    r.dFTCRouteOffsetm = w;
  } else {
    r.bFTCRouteHasOffset = FALSE;
    r.dFTCRouteOffsetm = 0;
  }
  U_MAPGENERATOR_vDecimateRoute(f.dIndX, f.dIndY, &f.s32Ind_D_Index, 8, 1);
  S32 first = 0, p;
  if (!f.bFTCIsLoop) {
    for (S32 i = 0; i < no; ++i) f.dIndX_T[i] = ox[i], f.dIndY_T[i] = oy[i];
    f.s32Ind_T_Index = no;
    // The second section is shifted on its own, with its own sign and search range, so its length
    // decides separately whether the offset applies.
    if (s_bOffsetApplies(no, dOffsetm))
      s_vShift(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, s_dShiftFor(other, dOffsetm), s_s32DeLoopRange(no, dOffsetm),
               false);
    U_MAPGENERATOR_vDecimateRoute(f.dIndX_T, f.dIndY_T, &f.s32Ind_T_Index, 8, 1);
    const S32 m = f.s32Ind_T_Index, d = f.s32Ind_D_Index;
    // Makes room for the other section in front; the ranges can overlap, hence memmove. With m = 3
    // and d = 4 the route becomes T2, T1, T0, D0, D1, D2, D3 and publishing starts at index 3. The
    // total can reach twice FTC_LIST_ROOM, which the route arrays must hold.
    memmove(f.dIndX + m, f.dIndX, sizeof(double) * static_cast<size_t>(d));
    memmove(f.dIndY + m, f.dIndY, sizeof(double) * static_cast<size_t>(d));
    for (S32 i = 0; i < m; ++i) f.dIndX[i] = f.dIndX_T[m - 1 - i], f.dIndY[i] = f.dIndY_T[m - 1 - i];
    f.s32Ind_D_Index = m + d;
    log_me("[%d%s: FTC, merge processed arrays, total: %d, inserted points: %d", __LINE__, __func__,
           static_cast<int>(m + d), static_cast<int>(m));
    first = m;
    p = d;
  } else {
    p = (f.s32Ind_D_Index + 1) / 2;
  }
  s_vPublish(side, f.dIndX, f.dIndY, first, p, false);
  log_me("[%d]%s: s32FTCSideSelected %d", __LINE__, __func__, static_cast<int>(f.s32FTCSideSelected));
  // The highlight follows the traced cells, which an offset does not move, so it is rebuilt for a
  // new selection but not for an offset change. The second route is refilled here because the
  // merge used it for the processed section.
  if (!bOffsetChange) {
    S32 t = 0;
    if (!f.bFTCIsLoop)
      for (S32 i = no - 1; i >= 0; --i) f.dIndX_T[t] = ox[i], f.dIndY_T[t++] = oy[i];
    for (S32 i = 0; i < n; ++i) f.dIndX_T[t] = cx[i], f.dIndY_T[t++] = cy[i];
    f.s32Ind_T_Index = t;
    s_vHighlight();
  }
  log_me("[%d]%s: side: %d", __LINE__, __func__, static_cast<int>(s32Section));
  return TRUE;
}

// Publishes the stretch of the existing route that starts at the point nearest to the position.
// The route itself is not changed, so repeated calls work on the same points. TRUE is also
// returned when nothing is left, and the zero counts tell the caller so.
BOOLEAN U_MAPGENERATOR_bExtendFTCContour(double dLat, double dLong, S32 s32Direction) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  ZrShmFTCResult_Struct& r = ZrShmFTCResult;
  const bool backwards =
      (f.s32FTCSideSelected == 1 && s32Direction < 0) || (f.s32FTCSideSelected == 2 && s32Direction > 0);
  if (backwards) log_me("[%d]%s: reverse!", __LINE__, __func__);
  r.s32FTCStatus = ZR_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT;
  double x, y, dist;
  const S32 s = s_s32Nearest(dLat, dLong, &x, &y, &dist);
  log_me("[%d]%s: index X: %f, Y: %f, dDistMin: %f, s32IndMin: %d", __LINE__, __func__, x, y, dist,
         static_cast<int>(s));
  const S32 count = f.s32Ind_D_Index;
  const S32 side = f.s32FTCSideSelected == 1 ? 1 : 2;
  double* lat = side == 1 ? r.dLatA : r.dLatB;
  double* lon = side == 1 ? r.dLonA : r.dLonB;
  S32 out = 0;
  // An empty route must stop here, because the loop case below divides by count.
  if (count <= 0) {
    r.s32FTCPointsA = r.s32FTCPointsB = 0;
    log_me("[%d]%s: no data left", __LINE__, __func__);
    return TRUE;
  }
  if (!f.bFTCIsLoop) {
    // Standing on the last point in the direction of travel leaves no line to draw, so both counts
    // become 0.
    if ((!backwards && s == count - 1) || (backwards && s == 0)) {
      r.s32FTCPointsA = r.s32FTCPointsB = 0;
      log_me("[%d]%s: no data left", __LINE__, __func__);
      return TRUE;
    }
    if (!backwards) {
      for (S32 i = s; i < count && out < FTC_SECTION_POINTS; ++i, ++out)
        s_vToPosition(f.dIndX[i], f.dIndY[i], &lat[out], &lon[out]);
    } else {
      for (S32 i = s; i >= 0 && out < FTC_SECTION_POINTS; --i, ++out)
        s_vToPosition(f.dIndX[i], f.dIndY[i], &lat[out], &lon[out]);
    }
  } else {
    const S32 want = (count + 1) / 2 < FTC_SECTION_POINTS ? (count + 1) / 2 : FTC_SECTION_POINTS;
    // Points available before the index wraps; the value serves the log message alone.
    const S32 first = backwards ? (s + 1 < want ? s + 1 : want) : (count - s < want ? count - s : want);
    if (first < want)
      log_me("[%d]%s: second lap, s32Data: %d, s32Data2: %d", __LINE__, __func__, static_cast<int>(first),
             static_cast<int>(want - first));
    for (S32 k = 0; k < want; ++k, ++out) {
      // Wraps round the closed contour: with 10 points and s = 8 it takes 8, 9, 0, 1, 2. Backwards
      // from 1 it takes 1, 0, 9, 8, 7; the extra count keeps the remainder from being negative.
      const S32 i = backwards ? ((s - k) % count + count) % count : (s + k) % count;
      s_vToPosition(f.dIndX[i], f.dIndY[i], &lat[out], &lon[out]);
    }
  }
  r.s32FTCPointsA = side == 1 ? out : 0;
  r.s32FTCPointsB = side == 1 ? 0 : out;
  return TRUE;
}
