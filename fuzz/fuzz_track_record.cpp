// The track operations on arbitrary records: the first 131,072 bytes are a track record (read
// field by field, zeros after a shorter input); each 10 bytes after it are one operation
// (kind, x, y little-endian, depth). Then a fixed tail of appends and cut backs runs, so that
// short inputs exercise them too. Every operation must stay inside the record, every walk
// must end, an append must leave a full ring at most and its last point inside the world, and
// a successful cut back must shorten the track.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "board/navmath/u_nav_track.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

S32 GetS32(const uint8_t* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                          (static_cast<U32>(p[3]) << 24));
}

bool InWorld(const POINT& pt) {
  return pt.x >= -TRACK_X_LIMIT && pt.x <= TRACK_X_LIMIT && pt.y >= -TRACK_Y_LIMIT && pt.y <= TRACK_Y_LIMIT;
}

// A full walk: ends within the ring's size; every point after the first is inside the world.
std::vector<POINT> WalkAll(TRACK* pTrack) {
  std::vector<POINT> points;
  U16 iterator = 0;
  POINT pt{0, 0};
  for (int step = 0;; step++) {
    Check(step <= TRACK_MAX_POINTS);
    U16 depth = 0;
    TRACKPOINT_TYPE type = U_NAV_eScanTrack(pTrack, &iterator, &pt, &depth);
    if (type == TRACKPOINT_INVALID) break;
    Check(type == TRACKPOINT_NORMAL || type == TRACKPOINT_GAP);
    Check(points.empty() || InWorld(pt));
    points.push_back(pt);
  }
  return points;
}

void Append(TRACK* pTrack, POINT pt, U16 depth, BOOLEAN bGap) {
  U_NAV_vAddTrackPoint(pTrack, pt, depth, bGap);
  Check(pTrack->sHeader.u16Count >= 1 && pTrack->sHeader.u16Count <= TRACK_MAX_POINTS);
  Check(InWorld(pTrack->sHeader.ptLast));
}

// The point moved by (dx, dy), kept inside the S32 range: the input's points may lie anywhere,
// up to the limits of the type.
POINT Moved(POINT pt, int64_t dx, int64_t dy) {
  auto saturate = [](int64_t v) {
    return static_cast<S32>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return POINT{saturate(int64_t{pt.x} + dx), saturate(int64_t{pt.y} + dy)};
}

void CutBack(TRACK* pTrack, POINT pt) {
  U16 before = pTrack->sHeader.u16Count;
  if (U_NAV_bRemoveTrackPoint(pTrack, pt)) Check(pTrack->sHeader.u16Count < before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<U8> record(TRACK_RECORD_BYTES, 0);
  memcpy(record.data(), data, size < record.size() ? size : record.size());
  auto track = std::make_unique<TRACK>();
  U_NAV_vTrackFromBytes(record.data(), track.get());
  WalkAll(track.get());

  size_t offset = TRACK_RECORD_BYTES;
  for (int op = 0; op < 64 && offset + 10 <= size; op++, offset += 10) {
    const uint8_t* p = data + offset;
    POINT pt{GetS32(p + 1), GetS32(p + 5)};
    switch (p[0] % 4) {
      case 0:
        Append(track.get(), pt, p[9], FALSE);
        break;
      case 1:
        Append(track.get(), pt, p[9], TRUE);
        break;
      case 2:
        CutBack(track.get(), pt);
        break;
      default:
        U_NAV_bTrackDeltaIsGapPoint(track.get(), static_cast<U16>(pt.x));
        WalkAll(track.get());
        break;
    }
  }

  POINT last = track->sHeader.ptLast;
  Append(track.get(), Moved(last, 100, -100), 1, FALSE);
  Append(track.get(), Moved(last, -40000, 70000), 2, TRUE);
  Check(!WalkAll(track.get()).empty());
  CutBack(track.get(), last);
  CutBack(track.get(), track->sHeader.ptFirst);
  WalkAll(track.get());
  return 0;
}
