// Chart searches and nearest objects.
#include "engine/ch2/ch2_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_range.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_vector.h"

namespace {

// Finds the chart features nearest to a position, and features by identifier. The position
// searches go through Find, which hands out one result per call from a sorted table in
// SEARCHCONTEXT2 and has Search refill it once a full table is used up. A refill walks the map
// again and passes over as many features at or below the last distance as earlier batches held, so
// map and criteria must not change between restarts. Identifier searches instead walk the maps of
// a directory with EveryFeature until its visitor stops it.
constexpr UCHAR kValid[6] = {'V', 'A', 'L', 'I', 'D', 0};
constexpr FLOAT kSameDistance = 1e-4;
constexpr UINT16 kUniqueId = 191;

enum class Kind { POINTS, LINES, AREAS };

SINT FeatureFlags(SINT viewFilter) { return viewFilter == 1 ? (CH2_FEATURE_VIEW_TESTS | CH2_FEATURE_ZOOM_TEST) : 0; }

// A limit of 0 means no limit. The limit is in the unit of the distance it meets: nautical miles
// for points, screen pixels for lines.
bool Offered(const SEARCHCRITERIA2& c, FLOAT distance) { return c.fMaxDistance == 0 || c.fMaxDistance >= distance; }

// The feature's identifier; false when it has none readable.
bool UniqueId(MAPCONTEXT2* map, FEATURECONTEXT2* f, UINT32* id) {
  ATTRIBUTEINFO2 a{};
  if (ch2_GetSpecificAttribute(map, f, &a, kUniqueId) != ENG_SUCCESS) return false;
  *id = a.uAttributeValue.UnSignedInteger;
  return true;
}

// The search position in screen pixels.
ERRORCODE SearchPixel(const MAPCONTEXT2* map, const SEARCHCRITERIA2& c, POINT* p) {
  const POINT m{static_cast<S32>(c.lLongitudeCoordinates), static_cast<S32>(c.lLatitudeCoordinates)};
  POINT absolute{};
  const ERRORCODE e = ch2_MeterToPixel(map, &m, &absolute);
  if (ENG_bIsError(e)) return e;
  return ch2_RelativePixels(map, &absolute, p);
}

// The smallest distance from p to the points of a line, and with segments to its segments.
struct LineDistance {
  // Stays infinite when nothing was measured, which Search takes as no result.
  double best = INFINITY;
  void Vertex(double px, double py, double x, double y) { best = std::min(best, std::hypot(x - px, y - py)); }
  void Segment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // A segment of length 0 (a repeated point of an over-zoomed chain) has no perpendicular.
    if (len2 == 0) return;
    // For a segment from (0, 0) to (10, 0), the point (4, 3) gives t = 0.4, a foot at (4, 0) and
    // distance 3. The point (13, 4) has its foot at (13, 0), beyond the end, so only the vertex
    // (10, 0) counts, at distance 5.
    const double t = ((px - ax) * dx + (py - ay) * dy) / len2;
    const double fx = std::round(ax + t * dx), fy = std::round(ay + t * dy);
    if (fx < std::min(ax, bx) || fx > std::max(ax, bx) || fy < std::min(ay, by) || fy > std::max(ay, by)) return;
    best = std::min(best, std::hypot(fx - px, fy - py));
  }
};

ERRORCODE LineFeatureDistance(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f, const POINT& p,
                              bool verticesOnly, double* distance) {
  VECTORCONTEXT2 v{};
  auto buffer = std::make_unique<MAPDATA2>();
  LineDistance d;
  for (;;) {
    const ERRORCODE e = ch2_GetVector(map, layer, f, &v, buffer.get());
    if (ENG_bIsError(e)) return e;
    const SINT n = buffer->iCount / 2;
    if (n >= 2) {
      for (SINT i = 0; i < n; ++i) {
        d.Vertex(p.x, p.y, buffer->iBuf[2 * i], buffer->iBuf[2 * i + 1]);
        if (!verticesOnly && i + 1 < n)
          d.Segment(p.x, p.y, buffer->iBuf[2 * i], buffer->iBuf[2 * i + 1], buffer->iBuf[2 * i + 2], buffer->iBuf[2 * i + 3]);
      }
    }
    // After either code the loop fetches more with the same v. Otherwise the layer's state, as
    // ch2_GetVector left it, decides whether there is another call.
    if (e == CH2_BUFFER_FULL || e == CH2_CHAIN_CONTINUES) continue;
    if (layer->usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
  }
  *distance = d.best;
  return ENG_SUCCESS;
}

// The nearest point of the feature's pixel box to p, back in metres, and its distance.
ERRORCODE NearestBoxDistance(MAPCONTEXT2* map, const FEATURECONTEXT2* f, const POINT& p, const SEARCHCRITERIA2& c,
                             FLOAT* distance) {
  POINT q = p;
  // std::clamp needs its lower bound not above its upper one, so a box with right below left
  // shrinks to its left edge. A point already inside stays where it is.
  q.x = std::clamp(q.x, f->iLowerLeftLonInPixels, std::max(f->iLowerLeftLonInPixels, f->iUpperRightLonInPixels));
  q.y = std::clamp(q.y, f->iLowerLeftLatInPixels, std::max(f->iLowerLeftLatInPixels, f->iUpperRightLatInPixels));
  POINT absolute{}, metres{};
  ch2_AbsolutePixels(map, &q, &absolute);
  const ERRORCODE e = ch2_PixelToMeter(map, &absolute, &metres);
  if (ENG_bIsError(e)) return e;
  const POINT from{static_cast<S32>(c.lLongitudeCoordinates), static_cast<S32>(c.lLatitudeCoordinates)};
  return ch2_LinearDistance(map, &metres, &from, TRUE, distance);
}

// One batch: every matching feature of the matching layers offered by its distance.
ERRORCODE Search(Kind kind, MAPCONTEXT2* map, UCHAR layerCode, SEARCHCONTEXT2* s, SINT restart, SINT viewFilter,
                 SINT allLayers, SINT extra) {
  ch2_InitNearest(s, restart);
  const SEARCHCRITERIA2& c = s->sCriteria;
  const UCHAR type = kind == Kind::POINTS ? 0 : kind == Kind::LINES ? 1 : 2;
  POINT p{};
  if (kind != Kind::POINTS) {
    const ERRORCODE e = SearchPixel(map, c, &p);
    if (ENG_bIsError(e)) return e;
  }
  auto layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 f{};
  ERRORCODE e;
  for (SINT first = 1; (e = ch2_GetLayer(map, layer.get(), first)) == ENG_SUCCESS; first = 0) {
    const UCHAR code = layer->sLayerInformation.ucLayerCode;
    // The continue still runs first = 0, so the next ch2_GetLayer call goes on instead of starting
    // over.
    if (ch2_GetLayerTypeFromLayerCode(code) != type || !ch2_LayerMatching(map, code, layerCode, allLayers)) continue;
    while ((e = ch2_GetFeature(map, layer.get(), &f, FeatureFlags(viewFilter))) == ENG_SUCCESS) {
      if (!ch2_FeatureMatching(map, &f, &c)) continue;
      FLOAT distance = 0;
      switch (kind) {
        case Kind::POINTS: {
          const POINT at{static_cast<S32>(f.sFeatureRecordInfo.lLongitudeCoordinates),
                         static_cast<S32>(f.sFeatureRecordInfo.lLatitudeCoordinates)};
          const POINT from{static_cast<S32>(c.lLongitudeCoordinates), static_cast<S32>(c.lLatitudeCoordinates)};
          if (ENG_bIsError(ch2_LinearDistance(map, &at, &from, TRUE, &distance))) continue;
          if (Offered(c, distance)) ch2_AddNewNearest(s, restart, distance, &f);
          break;
        }
        case Kind::LINES: {
          // Without extra, a line counts only when the position passes the test against its pixel
          // box. With extra the box is ignored and only vertices are measured, so distant lines
          // can enter too.
          if (!extra && ch2_CheckPointAgainstRect(p.x, p.y, f.iLowerLeftLonInPixels, f.iLowerLeftLatInPixels,
                                                  f.iUpperRightLonInPixels, f.iUpperRightLatInPixels) != 0)
            continue;
          double d = 0;
          const ERRORCODE v = LineFeatureDistance(map, layer.get(), &f, p, extra != 0, &d);
          if (ENG_bIsError(v)) return v;
          if (!std::isfinite(d)) continue;
          if (Offered(c, d)) ch2_AddNewNearest(s, restart, d, &f);
          break;
        }
        case Kind::AREAS: {
          // The first matching area of the walk ends the search at once, with the distance to its
          // box and no check of fMaxDistance.
          if (extra) {
            const ERRORCODE b = NearestBoxDistance(map, &f, p, c, &distance);
            if (ENG_bIsError(b)) return b;
            ch2_AddNewNearest(s, restart, distance, &f);
            return ENG_SUCCESS;
          }
          const ERRORCODE inside = ch2_PointInsidePolygon(map, layer.get(), &f, &p, &distance);
          if (ENG_bIsError(inside)) return inside;
          if (distance == 0.0) ch2_AddNewNearest(s, restart, 0.0, &f);
          break;
        }
      }
    }
    if (ENG_bIsError(e)) return e;
  }
  return ENG_bIsError(e) ? e : ENG_SUCCESS;
}

ERRORCODE Find(Kind kind, MAPCONTEXT2* map, UCHAR layerCode, FEATURECONTEXT2* feature, SEARCHCONTEXT2* s, SINT restart,
               SINT viewFilter, SINT allLayers, SINT extra) {
  if (restart) {
    std::memcpy(s->ucValidString, kValid, sizeof kValid);
    // For lines and areas the flag is forced to 0, which makes ch2_FeatureMatching refuse record
    // types 44 and 45. Point searches keep the caller's value.
    if (kind != Kind::POINTS) s->sCriteria.usVALFLAG = 0;
  } else {
    // The mark is written only on a restart, so a context that never had one is refused before its
    // indexes are used.
    if (std::memcmp(s->ucValidString, kValid, sizeof kValid) != 0) return CH2_ERR_NOT_STARTED;
    if (s->iNearestIdx >= 0 && s->iNearestIdx < s->iNearestCount && s->iNearestIdx < CH2_NEAREST) {
      *feature = s->sNearestTable[s->iNearestIdx++];
      return ENG_SUCCESS;
    }
    // A table that did not fill already held all the last walk had to offer, so no further walk is
    // made.
    if (s->iNearestCount < CH2_NEAREST) return CH2_NO_MORE_FEATURES;
  }
  const ERRORCODE e = Search(kind, map, layerCode, s, restart ? 1 : 0, viewFilter, allLayers, extra);
  if (ENG_bIsError(e)) return e;
  if (s->iNearestCount == 0) return CH2_NO_MORE_FEATURES;
  *feature = s->sNearestTable[0];
  s->iNearestIdx = 1;
  return ENG_SUCCESS;
}

// The maps of the directory the box reaches.
bool MapInBox(const MAPHEADER2& h, S32 l, S32 b, S32 r, S32 t) {
  const SINT a = ch2_CheckBoundingBoxesInMeters(l, b, r, t, h.slLeftInMercatorMeters, h.slBottomInMercatorMeters,
                                                h.slRightInMercatorMeters, h.slTopInMercatorMeters);
  if (a != 0) return true;
  // The swap matters for a map whose right edge lies left of its left edge:
  // ch2_CheckBoundingBoxesInMeters makes that exception only for its first box.
  return ch2_CheckBoundingBoxesInMeters(h.slLeftInMercatorMeters, h.slBottomInMercatorMeters, h.slRightInMercatorMeters,
                                        h.slTopInMercatorMeters, l, b, r, t) != 0;
}

void SetMap(MAPCONTEXT2* map, SINT chartId, const MAPHEADER2& h) {
  ch2_SetMapHeader(map, &h);
  // Must follow the copy, which brings in the directory entry's own device id.
  map->sMapHeader.iChartDeviceId = chartId;
}

// Walks every feature of every layer of the map; visit answers true to stop. Returns the walk's
// error, CH2_NO_MORE_LAYERS at its end, or ENG_SUCCESS when stopped.
template <typename Visit>
ERRORCODE EveryFeature(MAPCONTEXT2* map, SINT flags, Visit visit) {
  auto layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 f{};
  ERRORCODE e;
  for (SINT first = 1; (e = ch2_GetLayer(map, layer.get(), first)) == ENG_SUCCESS; first = 0) {
    while ((e = ch2_GetFeature(map, layer.get(), &f, flags)) == ENG_SUCCESS)
      if (visit(&f)) return ENG_SUCCESS;
    if (ENG_bIsError(e)) return e;
  }
  return e;
}

}  // namespace

// A later batch adds one table size to iSameDistNum, the number of features to pass over, and
// takes the farthest distance of the old table as fMaxDist, which has to be read before
// iNearestCount is cleared.
ERRORCODE ch2_InitNearest(SEARCHCONTEXT2* s, SINT restart) {
  if (restart) {
    s->iSameDistNum = 0;
    s->fMaxDist = 0;
  } else {
    s->iSameDistNum += CH2_NEAREST;
    const SINT last = s->iNearestCount;
    if (last > 0 && last <= CH2_NEAREST) s->fMaxDist = s->fDistanceTable[last - 1];
  }
  s->iNearestCount = 0;
  s->iNearestIdx = 0;
  s->iSameDistIdx = 0;
  return ENG_SUCCESS;
}

ERRORCODE ch2_AddNewNearest(SEARCHCONTEXT2* s, SINT restart, FLOAT distance, const FEATURECONTEXT2* feature) {
  // A later batch drops the first iSameDistNum offers that are nearer than fMaxDist or within
  // kSameDistance of it. For areas holding the point, all at distance 0, the second batch thus
  // drops the first CH2_NEAREST in walk order and stores those that follow.
  if (!restart && s->iSameDistIdx < s->iSameDistNum &&
      (distance < s->fMaxDist || std::fabs(distance - s->fMaxDist) <= kSameDistance)) {
    ++s->iSameDistIdx;
    return ENG_SUCCESS;
  }
  const SINT count = std::clamp(s->iNearestCount, 0, CH2_NEAREST);
  // The search for the place goes past equal distances, so ties keep their order of arrival: with
  // room left, 3 offered to a table of 1, 3, 7 goes to index 2 and 7 moves to index 3.
  SINT at = 0;
  while (at < count && !(s->fDistanceTable[at] > distance)) ++at;
  if (at >= CH2_NEAREST) return ENG_SUCCESS;
  // When the table is full, its farthest entry falls out.
  const SINT last = count < CH2_NEAREST ? count : CH2_NEAREST - 1;
  for (SINT i = last; i > at; --i) {
    s->sNearestTable[i] = s->sNearestTable[i - 1];
    s->fDistanceTable[i] = s->fDistanceTable[i - 1];
  }
  s->sNearestTable[at] = *feature;
  s->fDistanceTable[at] = distance;
  s->iNearestCount = count < CH2_NEAREST ? count + 1 : CH2_NEAREST;
  return ENG_SUCCESS;
}

BOOL ch2_FeatureMatching(MAPCONTEXT2* map, FEATURECONTEXT2* f, const SEARCHCRITERIA2* c) {
  if (c->ucS57Type != 0 && f->sFeatureRecordInfo.ucS57Type != c->ucS57Type) return FALSE;
  if (c->ulUNIQID != 0) {
    UINT32 id = 0;
    if (!UniqueId(map, f, &id) || id != c->ulUNIQID) return FALSE;
  }
  const UINT16 t = f->usRecordTypeOfFeature;
  const bool valued = t == 44 || t == 45, plain = t == 40 || t == 41 || t == 42;
  // A usVALFLAG of 0 keeps out types 44 and 45, and 1 keeps out 40 to 42. Other flag values, and
  // record types in neither list, pass both tests.
  if (c->usVALFLAG == 0 && valued) return FALSE;
  if (c->usVALFLAG == 1 && plain) return FALSE;
  return TRUE;
}

BOOL ch2_LayerMatching(const MAPCONTEXT2* map, UCHAR code, UCHAR wanted, SINT allLayers) {
  if (wanted != 0 && wanted != code) return FALSE;
  return (allLayers || ch2_IsLayerOn(map, code)) ? TRUE : FALSE;
}

// Even-odd test, ring by ring, with a ray running left from the point; the first ring is taken as
// the outer one, the rest as holes. The answer is in *distance, 0 inside and -1 outside, both with
// ENG_SUCCESS. No closing edge is added, so a ring's data must end at its first point.
ERRORCODE ch2_PointInsidePolygon(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature, const POINT* point,
                                 FLOAT* distance) {
  VECTORCONTEXT2 v{};
  auto buffer = std::make_unique<MAPDATA2>();
  bool odd = false, firstRing = true;
  const double py = point->y, px = point->x;
  *distance = -1.0;
  for (;;) {
    const ERRORCODE e = ch2_GetVector(map, layer, feature, &v, buffer.get());
    if (ENG_bIsError(e)) return e;
    const SINT n = buffer->iCount / 2;
    for (SINT i = 0; i + 1 < n; ++i) {
      const double x1 = buffer->iBuf[2 * i], y1 = buffer->iBuf[2 * i + 1];
      const double x2 = buffer->iBuf[2 * i + 2], y2 = buffer->iBuf[2 * i + 3];
      // An end at exactly py counts as above, so a vertex the ring passes through on its way up or
      // down is crossed once, not twice. Level edges are skipped too, which keeps y2 - y1 from
      // being 0.
      if ((y1 < py) == (y2 < py)) continue;
      // For the edge (2, 0) to (4, 10) and the point (5, 5), x = 2 + 5 * 2 / 10 = 3, left of the
      // point, so the parity flips.
      const double x = x1 + (py - y1) * (x2 - x1) / (y2 - y1);
      if (x < px) odd = !odd;
    }
    if (e == CH2_BUFFER_FULL || e == CH2_CHAIN_CONTINUES) continue;
    // A ring ends: the outer one must hold the point, no hole may.
    if (firstRing ? !odd : odd) {
      *distance = -1.0;
      return ENG_SUCCESS;
    }
    firstRing = false;
    odd = false;
    if (layer->usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
  }
  *distance = firstRing ? -1.0 : 0.0;
  return ENG_SUCCESS;
}

// Answers 2 when the first box lies within the second, 0 when they are apart and 1 otherwise;
// boxes that only touch, such as 0 to 10 and 10 to 20, give 1. A first box with right below left
// gives 1 whatever its heights, so that test comes first.
SINT ch2_CheckBoundingBoxesInMeters(S32 l1, S32 b1, S32 r1, S32 t1, S32 l2, S32 b2, S32 r2, S32 t2) {
  if (r1 < l1) return 1;
  if (l1 >= l2 && r1 <= r2 && b1 >= b2 && t1 <= t2) return 2;
  if (r1 < l2 || l1 > r2 || t1 < b2 || b1 > t2) return 0;
  return 1;
}

ERRORCODE ch2_FindArea(MAPCONTEXT2* map, UCHAR layerCode, FEATURECONTEXT2* feature, SEARCHCONTEXT2* search,
                       SINT restart, SINT viewFilter, SINT allLayers, SINT nearestBox) {
  return Find(Kind::AREAS, map, layerCode, feature, search, restart, viewFilter, allLayers, nearestBox);
}

ERRORCODE ch2_FindLine(MAPCONTEXT2* map, UCHAR layerCode, FEATURECONTEXT2* feature, SEARCHCONTEXT2* search,
                       SINT restart, SINT viewFilter, SINT allLayers, SINT verticesOnly) {
  return Find(Kind::LINES, map, layerCode, feature, search, restart, viewFilter, allLayers, verticesOnly);
}

ERRORCODE ch2_FindPoint(MAPCONTEXT2* map, UCHAR layerCode, FEATURECONTEXT2* feature, SEARCHCONTEXT2* search,
                        SINT restart, SINT viewFilter, SINT allLayers) {
  return Find(Kind::POINTS, map, layerCode, feature, search, restart, viewFilter, allLayers, 0);
}

ERRORCODE ch2_FindPointByID(SINT chartId, const MAPDIRECTORY2* directory, UINT32 identifier, MAPCONTEXT2* map,
                            FEATURECONTEXT2* feature) {
  for (SINT m = 0; m < directory->iNumOfMaps && m < directory->iMaxMaps; ++m) {
    // The caller's map is switched to each directory entry in turn, so after a hit it holds the
    // map the feature was found in.
    SetMap(map, chartId, directory->sMapHeader[m]);
    const ERRORCODE e = EveryFeature(map, 0, [&](FEATURECONTEXT2* f) {
      UINT32 id = 0;
      if (!UniqueId(map, f, &id) || id != identifier) return false;
      *feature = *f;
      return true;
    });
    if (e == ENG_SUCCESS) return ENG_SUCCESS;
    if (ENG_bIsError(e)) return e;
  }
  return CH2_ID_NOT_FOUND;
}

ERRORCODE ch2_FindPointByIDInArea(SINT chartId, FINDBYIDREQUEST2* q) {
  MAPCONTEXT2* map = q->psMap;
  for (SINT m = 0; m < q->psDirectory->iNumOfMaps && m < q->psDirectory->iMaxMaps; ++m) {
    const MAPHEADER2& h = q->psDirectory->sMapHeader[m];
    if (!MapInBox(h, q->slLeft, q->slBottom, q->slRight, q->slTop)) continue;
    SetMap(map, chartId, h);
    // The search box takes the place of the view for the view tests asked of ch2_GetFeature, so
    // the caller's view corners are overwritten.
    map->sMapView.sLeftBottomInMM = {q->slLeft, q->slBottom};
    map->sMapView.sRightTopInMM = {q->slRight, q->slTop};
    const ERRORCODE e = EveryFeature(map, CH2_FEATURE_VIEW_TESTS, [&](FEATURECONTEXT2* f) {
      UINT32 id = 0;
      if (!UniqueId(map, f, &id) || id != q->ulIdentifier) return false;
      *q->psFeature = *f;
      return true;
    });
    if (e == ENG_SUCCESS) return ENG_SUCCESS;
    if (ENG_bIsError(e)) return e;
  }
  return CH2_ID_NOT_FOUND;
}

ERRORCODE ch2_FindPointByMultipeIDsInArea(SINT chartId, FINDBYIDSREQUEST2* q) {
  SEARCHRESULTSET2* set = q->psResults;
  const SINT wanted = q->iNumberOfIdentifiers;
  // The count already in the set is tested first, so the sum after it cannot wrap around. A
  // refusal here leaves the set untouched.
  if (wanted < 0 || set->ulCount > static_cast<UINT32>(CH2_NEAREST) ||
      set->ulCount + static_cast<UINT32>(wanted) > static_cast<UINT32>(CH2_NEAREST))
    return CH2_BUFFER_FULL;
  const SINT stored = static_cast<SINT>(set->ulCount);
  for (SINT i = stored; i < CH2_NEAREST; ++i) {
    std::memset(&set->sMap[i], 0, sizeof set->sMap[i]);
    std::memset(&set->sFeature[i], 0, sizeof set->sFeature[i]);
    set->sMap[i].sMapHeader.iChartDeviceId = chartId;
  }
  auto work = std::make_unique<MAPCONTEXT2>();
  SINT next = stored;
  for (SINT m = 0; m < q->psDirectory->iNumOfMaps && m < q->psDirectory->iMaxMaps && next - stored < wanted; ++m) {
    const MAPHEADER2& h = q->psDirectory->sMapHeader[m];
    if (!MapInBox(h, q->slLeft, q->slBottom, q->slRight, q->slTop)) continue;
    SetMap(work.get(), chartId, h);
    work->sMapView.sLeftBottomInMM = {q->slLeft, q->slBottom};
    work->sMapView.sRightTopInMM = {q->slRight, q->slTop};
    const ERRORCODE e = EveryFeature(work.get(), CH2_FEATURE_VIEW_TESTS, [&](FEATURECONTEXT2* f) {
      UINT32 id = 0;
      if (!UniqueId(work.get(), f, &id)) return false;
      // An identifier listed twice takes two slots from one feature. Several slots per feature can
      // carry next past the wanted number, so it is also held to CH2_NEAREST.
      for (SINT k = 0; k < wanted && next < CH2_NEAREST; ++k) {
        if (q->pulIdentifiers[k] != id) continue;
        set->sMap[next] = *work;
        set->sFeature[next] = *f;
        ++next;
      }
      return next - stored >= wanted || next >= CH2_NEAREST;
    });
    if (ENG_bIsError(e)) return e;
  }
  // ulCount grows only when the wanted number of slots was filled; after a partial result the new
  // entries stay uncounted, and the code returned below depends only on what the set held before.
  if (next - stored >= wanted && wanted > 0) {
    set->ulCount = static_cast<UINT32>(next);
    return ENG_SUCCESS;
  }
  return stored > 0 ? ENG_SUCCESS : CH2_ID_NOT_FOUND;
}
