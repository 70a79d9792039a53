// Navigation flash files written byte by byte from their layouts, not through the store: slot
// records, routes, saved tracks, recorded tracks, the 8-byte file header, whole folders and the
// current-track journal. Little-endian throughout.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

namespace navgen {

using Bytes = std::vector<U8>;

struct Triple {
  S16 dx;
  S16 dy;
  U16 depth;
};

void Put16(Bytes& b, U16 v);
void Put32(Bytes& b, U32 v);
void PutName(Bytes& b, const std::string& name, size_t field);  // zero-padded, cut at the field

// 28 bytes: status byte, icon, depth, date, x, y, name[12].
Bytes Waypoint(U8 status, U8 icon, U16 depth, U32 date, S32 x, S32 y, const std::string& name);
// 128 bytes: count in bits 0-29, hide 30, not shared 31, date, name[20], 50 points (0 after the list).
Bytes Route(U32 count, bool hide, bool notShared, U32 date, const std::string& name, const std::vector<U16>& points);
// 131,072 bytes: the 60-byte header, the ring of 21,835 triples (given ones first), reserved.
Bytes Track(U16 count, U16 firstDelta, U32 date, S32 firstX, S32 firstY, S32 lastX, S32 lastY, S32 llX, S32 llY, S32 urX,
            S32 urY, const std::string& name, const std::vector<Triple>& deltas);
// 3,072 bytes: the 256-byte header (count, date, name[12], uid at 64) and 352 points.
Bytes Rovelo(U32 count, U32 date, const std::string& name, U64 uid, const std::vector<std::pair<S32, S32>>& points);
// The 8-byte header followed by the record.
Bytes File(U32 word, U8 type, U8 version, U16 index, const Bytes& record);
// The journal: a base record (x, y, depth) and triples.
Bytes Journal(S32 x, S32 y, U16 depth, const std::vector<Triple>& triples);

// Host path of a unit path in the board folder; writing creates the folders on the way.
std::string BoardPath(const std::string& unitPath);
void WriteFile(const std::string& hostPath, const Bytes& bytes);
Bytes ReadFile(const std::string& hostPath);
bool Exists(const std::string& hostPath);

}  // namespace navgen
