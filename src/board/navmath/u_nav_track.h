// The track record: a boat's recorded path as a 60-byte header and a ring of 21835 six-byte
// steps (Mercator metres east and north, plus the depth at the point reached). The record is
// the same in memory and in the navigation flash files (little-endian, 131072 bytes); the
// navigation data layer owns it and holds its lock around these operations, which keep no
// state of their own.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "base/types.h"

// Entries in the ring; a track holds at most one point more than that.
constexpr U16 TRACK_DELTA_COUNT = 21835;
constexpr U16 TRACK_MAX_POINTS = 21836;
// Bytes of the whole record and of its header.
constexpr U32 TRACK_RECORD_BYTES = 131072;
constexpr U32 TRACK_HEADER_BYTES = 60;

// The Mercator world: x is periodic over one circumference, y is limited.
constexpr S32 TRACK_WORLD_WIDTH = 40076600;
constexpr S32 TRACK_X_LIMIT = 20038300;
constexpr S32 TRACK_Y_LIMIT = 15433198;

// The two halves of a gap marker; a marker pair carries no movement, the entry after it is
// the jump across the gap.
constexpr S16 TRACK_GAP_MARK_FIRST = 0x7FFF;
constexpr S16 TRACK_GAP_MARK_SECOND = static_cast<S16>(-0x8000);

typedef struct _tag_TRACK_HEADER_V3 {
  U16 u16Count;        // points, each gap marker entry counted as a point; 0 = empty
  U16 u16FirstDelta;   // ring index of the oldest entry
  U32 u32DateTime;     // creation time, kept by the navigation data layer
  POINT ptFirst;       // the oldest point
  POINT ptLast;        // the newest point
  POINT ptLowerLeft;   // smallest x and y seen
  POINT ptUpperRight;  // largest x and y seen
  char sName[20];      // kept by the navigation data layer
} TRACK_HEADER_V3;
typedef TRACK_HEADER_V3 TRACK_HEADER;

// One step: from the previous point to the next one, and the depth at the next one (in the
// caller's units).
typedef struct _tag_TRACK_DELTA_DEPTH_TRIPLE {
  S16 x;
  S16 y;
  U16 u16Depth;
} TRACK_DELTA_DEPTH_TRIPLE;

typedef struct _tag_TRACK_V3 {
  TRACK_HEADER sHeader;
  TRACK_DELTA_DEPTH_TRIPLE aDelta[TRACK_DELTA_COUNT];
  U16 u16Reserved;
} TRACK_V3;
typedef TRACK_V3 TRACK;

static_assert(sizeof(TRACK_HEADER) == TRACK_HEADER_BYTES);
static_assert(sizeof(TRACK_DELTA_DEPTH_TRIPLE) == 6);
static_assert(sizeof(TRACK) == TRACK_RECORD_BYTES);
static_assert(offsetof(TRACK, aDelta) == TRACK_HEADER_BYTES);
static_assert(offsetof(TRACK, u16Reserved) == 131070);

typedef enum {
  TRACKPOINT_INVALID = 0,  // past the end
  TRACKPOINT_NORMAL = 1,
  TRACKPOINT_GAP = 2,  // the first point after a gap
} TRACKPOINT_TYPE;

// Empties the track: count and first index 0, nothing else changes.
void U_NAV_vClearTrack(TRACK_HEADER* pTrackHeader);

// Appends a point, optionally as the first point after a gap. A step of 32768 m or more on
// an axis is split into a chain of points; a full ring drops its oldest point first.
void U_NAV_vAddTrackPoint(TRACK* pTrack, POINT ptNew, U16 u16Depth, BOOLEAN bGapPoint);

// TRUE when the entry at ring index nDeltaIndex starts a gap marker pair that has at least
// one more entry after it.
BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK* pTrack, U16 nDeltaIndex);

// One step of a walk over the points: start with *pu16Iterator 0; each call gives the next
// point in *ppt (which the walk accumulates, so the caller keeps it between calls) and its
// depth, until TRACKPOINT_INVALID.
TRACKPOINT_TYPE U_NAV_eScanTrack(TRACK* pTrack, U16* pu16Iterator, POINT* ppt, U16* pu16Depth);

// Cuts the track back to just before the newest segment on which ptRemove lies. FALSE when
// no segment (and no single point) holds it; the track is then unchanged.
BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* pTrack, POINT ptRemove);

// The record as it is stored: 131072 bytes, little-endian, written and read field by field.
void U_NAV_vTrackToBytes(const TRACK* pTrack, U8* pu8Record);
void U_NAV_vTrackFromBytes(const U8* pu8Record, TRACK* pTrack);
