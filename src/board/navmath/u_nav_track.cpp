// The track record and its five operations: clear, append, the gap test, walk and cut back.
//
// Arithmetic on positions is done in 64 bits and every position is brought back into the
// world (x periodic over one circumference, y limited) before it is stored, so that a record
// loaded from a file with any values makes no operation overflow, loop for ever or touch
// memory outside the record: ring indexes are always taken modulo the ring size.
#include "board/navmath/u_nav_track.h"

#include <cstring>

namespace {

constexpr U32 s_u32Ring = TRACK_DELTA_COUNT;
// Steps of this many metres or more on an axis are split.
constexpr S64 s_s64MaxStep = 32768;

inline S64 s_s64Abs(S64 value) { return value < 0 ? -value : value; }

// x brought into -20038300..20038300 by whole world widths (one width at most for any x a
// track step can reach; any number of them for values from outside).
S64 s_s64WrapX(S64 x) {
  if (x > TRACK_X_LIMIT) {
    x -= ((x - TRACK_X_LIMIT + TRACK_WORLD_WIDTH - 1) / TRACK_WORLD_WIDTH) * TRACK_WORLD_WIDTH;
  } else if (x < -TRACK_X_LIMIT) {
    x += ((-TRACK_X_LIMIT - x + TRACK_WORLD_WIDTH - 1) / TRACK_WORLD_WIDTH) * TRACK_WORLD_WIDTH;
  }
  return x;
}

S64 s_s64LimitY(S64 y) {
  if (y > TRACK_Y_LIMIT) return TRACK_Y_LIMIT;
  if (y < -TRACK_Y_LIMIT) return -TRACK_Y_LIMIT;
  return y;
}

POINT s_ptWrap(S64 x, S64 y) {
  POINT pt;
  pt.x = static_cast<S32>(s_s64WrapX(x));
  pt.y = static_cast<S32>(s_s64LimitY(y));
  return pt;
}

bool s_bSamePoint(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// An x difference taken the short way round the world.
S64 s_s64ShortDx(S64 dx) {
  if (dx > TRACK_X_LIMIT || dx < -TRACK_X_LIMIT) dx = s_s64WrapX(dx);
  return dx;
}

int s_iSign(S64 value) { return (value > 0) - (value < 0); }

// Points in use, limited to what the ring can hold (a record from outside may claim more).
U32 s_u32Points(const TRACK_HEADER* pHeader) {
  return pHeader->u16Count > TRACK_MAX_POINTS ? TRACK_MAX_POINTS : pHeader->u16Count;
}

U32 s_u32RingIndex(U32 index) { return index % s_u32Ring; }

bool s_bIsMarkerFirst(const TRACK_DELTA_DEPTH_TRIPLE& entry) {
  return entry.x == TRACK_GAP_MARK_FIRST && entry.y == TRACK_GAP_MARK_FIRST;
}

bool s_bIsMarkerSecond(const TRACK_DELTA_DEPTH_TRIPLE& entry) {
  return entry.x == TRACK_GAP_MARK_SECOND && entry.y == TRACK_GAP_MARK_SECOND;
}

void s_vGrowBox(TRACK_HEADER* pHeader, const POINT& pt) {
  if (pt.x < pHeader->ptLowerLeft.x) pHeader->ptLowerLeft.x = pt.x;
  if (pt.y < pHeader->ptLowerLeft.y) pHeader->ptLowerLeft.y = pt.y;
  if (pt.x > pHeader->ptUpperRight.x) pHeader->ptUpperRight.x = pt.x;
  if (pt.y > pHeader->ptUpperRight.y) pHeader->ptUpperRight.y = pt.y;
}

// Drops the oldest point, or the whole gap when the oldest two entries are a marker pair with
// an entry after it. The bounding box is not shrunk.
void s_vDropOldest(TRACK* pTrack) {
  TRACK_HEADER* pHeader = &pTrack->sHeader;
  U32 first = s_u32RingIndex(pHeader->u16FirstDelta);
  U32 entries = s_u32Points(pHeader) - 1;
  const TRACK_DELTA_DEPTH_TRIPLE& oldest = pTrack->aDelta[first];
  U32 step = 1;
  const TRACK_DELTA_DEPTH_TRIPLE* pMove = &oldest;
  if (entries >= 3 && s_bIsMarkerFirst(oldest) &&
      s_bIsMarkerSecond(pTrack->aDelta[s_u32RingIndex(first + 1)])) {
    step = 3;
    pMove = &pTrack->aDelta[s_u32RingIndex(first + 2)];
  }
  pHeader->ptFirst = s_ptWrap(static_cast<S64>(pHeader->ptFirst.x) + pMove->x,
                              static_cast<S64>(pHeader->ptFirst.y) + pMove->y);
  pHeader->u16FirstDelta = static_cast<U16>(s_u32RingIndex(first + step));
  pHeader->u16Count = static_cast<U16>(s_u32Points(pHeader) - step);
}

// Writes one entry at the next ring position and counts it.
void s_vPutEntry(TRACK* pTrack, S64 dx, S64 dy, U16 u16Depth) {
  TRACK_HEADER* pHeader = &pTrack->sHeader;
  TRACK_DELTA_DEPTH_TRIPLE& entry =
      pTrack->aDelta[s_u32RingIndex(static_cast<U32>(pHeader->u16FirstDelta) + pHeader->u16Count - 1)];
  entry.x = static_cast<S16>(dx);
  entry.y = static_cast<S16>(dy);
  entry.u16Depth = u16Depth;
  pHeader->u16Count++;
}

// The new x as seen from the last one: shifted by one world width when that crosses the
// antimeridian with a shorter step.
S64 s_s64ChooseX(S64 lastX, S64 x) {
  if ((x > 0 && lastX < 0) || (x < 0 && lastX > 0)) {
    S64 shifted = x > 0 ? x - TRACK_WORLD_WIDTH : x + TRACK_WORLD_WIDTH;
    if (s_s64Abs(shifted - lastX) < s_s64Abs(x - lastX)) return shifted;
  }
  return x;
}

// Appends pt (inside the world) to a track that has a last point inside the world. Long steps
// first append their midpoint the same way, so the recursion halves the distance each level.
void s_vAppend(TRACK* pTrack, const POINT& pt, U16 u16Depth, BOOLEAN bGapPoint) {
  TRACK_HEADER* pHeader = &pTrack->sHeader;
  S64 x;
  for (;;) {
    x = s_s64ChooseX(pHeader->ptLast.x, pt.x);
    S64 lastX = pHeader->ptLast.x;
    S64 lastY = pHeader->ptLast.y;
    if (s_s64Abs(x - lastX) < s_s64MaxStep && s_s64Abs(pt.y - lastY) < s_s64MaxStep) break;
    POINT mid = s_ptWrap((lastX + x) / 2, (lastY + pt.y) / 2);
    s_vAppend(pTrack, mid, u16Depth, bGapPoint);
  }
  if (bGapPoint) {
    while (pHeader->u16Count > TRACK_MAX_POINTS - 3) s_vDropOldest(pTrack);
    s_vPutEntry(pTrack, TRACK_GAP_MARK_FIRST, TRACK_GAP_MARK_FIRST, 0);
    s_vPutEntry(pTrack, TRACK_GAP_MARK_SECOND, TRACK_GAP_MARK_SECOND, 0);
  } else {
    while (pHeader->u16Count >= TRACK_MAX_POINTS) s_vDropOldest(pTrack);
  }
  s_vPutEntry(pTrack, x - pHeader->ptLast.x, static_cast<S64>(pt.y) - pHeader->ptLast.y, u16Depth);
  pHeader->ptLast = pt;
  s_vGrowBox(pHeader, pt);
}

void s_vPutU16(U8* p, U16 value) {
  p[0] = static_cast<U8>(value);
  p[1] = static_cast<U8>(value >> 8);
}

void s_vPutU32(U8* p, U32 value) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(value >> (8 * i));
}

U16 s_u16Get(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }

U32 s_u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

void s_vPutPoint(U8* p, const POINT& pt) {
  s_vPutU32(p, static_cast<U32>(pt.x));
  s_vPutU32(p + 4, static_cast<U32>(pt.y));
}

POINT s_ptGet(const U8* p) {
  POINT pt;
  pt.x = static_cast<S32>(s_u32Get(p));
  pt.y = static_cast<S32>(s_u32Get(p + 4));
  return pt;
}

}  // namespace

void U_NAV_vClearTrack(TRACK_HEADER* pTrackHeader) {
  pTrackHeader->u16Count = 0;
  pTrackHeader->u16FirstDelta = 0;
}

void U_NAV_vAddTrackPoint(TRACK* pTrack, POINT ptNew, U16 u16Depth, BOOLEAN bGapPoint) {
  TRACK_HEADER* pHeader = &pTrack->sHeader;
  // Both ends of the step inside the world: a point beyond the y limit would otherwise make
  // the halving of long steps chase a target it can never reach.
  POINT pt = s_ptWrap(ptNew.x, ptNew.y);
  if (pHeader->u16Count == 0) {
    pHeader->ptFirst = pt;
    pHeader->ptLast = pt;
    pHeader->ptLowerLeft = pt;
    pHeader->ptUpperRight = pt;
    pHeader->u16Count = 1;
    return;
  }
  pHeader->ptLast = s_ptWrap(pHeader->ptLast.x, pHeader->ptLast.y);
  s_vAppend(pTrack, pt, u16Depth, bGapPoint);
}

BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK* pTrack, U16 nDeltaIndex) {
  const TRACK_HEADER* pHeader = &pTrack->sHeader;
  // An empty ring at index 0 has its last index at 0xFFFF.
  if (static_cast<U16>(pHeader->u16FirstDelta + pHeader->u16Count - 2) == 0xFFFF) return FALSE;
  U32 points = s_u32Points(pHeader);
  if (points < 4) return FALSE;  // no room for a pair and an entry after it
  // The entry's place among the entries in use, counted from the oldest; the pair must be
  // followed by one more entry in use.
  U32 index = s_u32RingIndex(nDeltaIndex);
  U32 place = s_u32RingIndex(index + s_u32Ring - s_u32RingIndex(pHeader->u16FirstDelta));
  if (place + 2 >= points - 1) return FALSE;
  return s_bIsMarkerFirst(pTrack->aDelta[index]) &&
                 s_bIsMarkerSecond(pTrack->aDelta[s_u32RingIndex(index + 1)])
             ? TRUE
             : FALSE;
}

TRACKPOINT_TYPE U_NAV_eScanTrack(TRACK* pTrack, U16* pu16Iterator, POINT* ppt, U16* pu16Depth) {
  const TRACK_HEADER* pHeader = &pTrack->sHeader;
  U16 iterator = *pu16Iterator;
  if (iterator >= s_u32Points(pHeader)) {
    *pu16Iterator = static_cast<U16>(iterator + 1);
    return TRACKPOINT_INVALID;
  }
  if (iterator == 0) {
    *ppt = pHeader->ptFirst;
    *pu16Depth = 0;
    *pu16Iterator = 1;
    return TRACKPOINT_NORMAL;
  }
  U32 index = s_u32RingIndex(static_cast<U32>(pHeader->u16FirstDelta) + iterator - 1);
  TRACKPOINT_TYPE eType = TRACKPOINT_NORMAL;
  if (U_NAV_bTrackDeltaIsGapPoint(pTrack, static_cast<U16>(index))) {
    index = s_u32RingIndex(index + 2);
    iterator = static_cast<U16>(iterator + 2);
    eType = TRACKPOINT_GAP;
  }
  const TRACK_DELTA_DEPTH_TRIPLE& entry = pTrack->aDelta[index];
  *ppt = s_ptWrap(static_cast<S64>(ppt->x) + entry.x, static_cast<S64>(ppt->y) + entry.y);
  *pu16Depth = entry.u16Depth;
  *pu16Iterator = static_cast<U16>(iterator + 1);
  return eType;
}

BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* pTrack, POINT ptRemove) {
  TRACK_HEADER* pHeader = &pTrack->sHeader;
  U32 points = s_u32Points(pHeader);
  if (points == 0) return FALSE;
  if (points == 1) {
    if (!s_bSamePoint(pHeader->ptLast, ptRemove)) return FALSE;
    pHeader->u16Count = 0;
    return TRUE;
  }
  U32 first = s_u32RingIndex(pHeader->u16FirstDelta);
  POINT ptP = pHeader->ptLast;
  U32 index = s_u32RingIndex(first + points - 2);
  // P is point k, Q = P minus its entry is point k - 1.
  for (U32 k = points - 1; k >= 1; k--) {
    const TRACK_DELTA_DEPTH_TRIPLE& entry = pTrack->aDelta[index];
    POINT ptQ = s_ptWrap(static_cast<S64>(ptP.x) - entry.x, static_cast<S64>(ptP.y) - entry.y);
    // On the segment when, on each axis, P sees the point at no distance or on the other
    // side than Q does. Full 32-bit differences: a point 33 km or more off the segment must
    // not look as if it were on it.
    S64 dxP = s_s64ShortDx(static_cast<S64>(ptRemove.x) - ptP.x);
    S64 dxQ = s_s64ShortDx(static_cast<S64>(ptRemove.x) - ptQ.x);
    S64 dyP = static_cast<S64>(ptRemove.y) - ptP.y;
    S64 dyQ = static_cast<S64>(ptRemove.y) - ptQ.y;
    bool onX = dxP == 0 || s_iSign(dxP) != s_iSign(dxQ);
    bool onY = dyP == 0 || s_iSign(dyP) != s_iSign(dyQ);
    if (onX && onY) {
      pHeader->u16Count = static_cast<U16>(k);
      pHeader->u16FirstDelta = static_cast<U16>(first);
      pHeader->ptLast = ptQ;
      POINT pt = pHeader->ptFirst;
      pHeader->ptLowerLeft = pt;
      pHeader->ptUpperRight = pt;
      for (U32 i = 0; i + 1 < k; i++) {
        const TRACK_DELTA_DEPTH_TRIPLE& step = pTrack->aDelta[s_u32RingIndex(first + i)];
        pt = s_ptWrap(static_cast<S64>(pt.x) + step.x, static_cast<S64>(pt.y) + step.y);
        s_vGrowBox(pHeader, pt);
      }
      return TRUE;
    }
    ptP = ptQ;
    index = s_u32RingIndex(index + s_u32Ring - 1);
  }
  if (!s_bSamePoint(pHeader->ptFirst, ptRemove)) return FALSE;
  pHeader->u16Count = 0;
  return TRUE;
}

void U_NAV_vTrackToBytes(const TRACK* pTrack, U8* pu8Record) {
  const TRACK_HEADER* pHeader = &pTrack->sHeader;
  s_vPutU16(pu8Record + 0, pHeader->u16Count);
  s_vPutU16(pu8Record + 2, pHeader->u16FirstDelta);
  s_vPutU32(pu8Record + 4, pHeader->u32DateTime);
  s_vPutPoint(pu8Record + 8, pHeader->ptFirst);
  s_vPutPoint(pu8Record + 16, pHeader->ptLast);
  s_vPutPoint(pu8Record + 24, pHeader->ptLowerLeft);
  s_vPutPoint(pu8Record + 32, pHeader->ptUpperRight);
  std::memcpy(pu8Record + 40, pHeader->sName, sizeof(pHeader->sName));
  U8* p = pu8Record + TRACK_HEADER_BYTES;
  for (U32 i = 0; i < s_u32Ring; i++, p += 6) {
    s_vPutU16(p, static_cast<U16>(pTrack->aDelta[i].x));
    s_vPutU16(p + 2, static_cast<U16>(pTrack->aDelta[i].y));
    s_vPutU16(p + 4, pTrack->aDelta[i].u16Depth);
  }
  s_vPutU16(pu8Record + 131070, pTrack->u16Reserved);
}

void U_NAV_vTrackFromBytes(const U8* pu8Record, TRACK* pTrack) {
  TRACK_HEADER* pHeader = &pTrack->sHeader;
  pHeader->u16Count = s_u16Get(pu8Record + 0);
  pHeader->u16FirstDelta = s_u16Get(pu8Record + 2);
  pHeader->u32DateTime = s_u32Get(pu8Record + 4);
  pHeader->ptFirst = s_ptGet(pu8Record + 8);
  pHeader->ptLast = s_ptGet(pu8Record + 16);
  pHeader->ptLowerLeft = s_ptGet(pu8Record + 24);
  pHeader->ptUpperRight = s_ptGet(pu8Record + 32);
  std::memcpy(pHeader->sName, pu8Record + 40, sizeof(pHeader->sName));
  const U8* p = pu8Record + TRACK_HEADER_BYTES;
  for (U32 i = 0; i < s_u32Ring; i++, p += 6) {
    pTrack->aDelta[i].x = static_cast<S16>(s_u16Get(p));
    pTrack->aDelta[i].y = static_cast<S16>(s_u16Get(p + 2));
    pTrack->aDelta[i].u16Depth = s_u16Get(p + 4);
  }
  pTrack->u16Reserved = s_u16Get(pu8Record + 131070);
}
