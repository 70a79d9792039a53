// Navigation exchange records written byte by byte from their layouts (big-endian fields, as on
// cards and the PC link), not through the store: the 8-byte header, slot forms, routes of both
// versions, tracks of versions 1 to 3 and recorded tracks; card folders.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/types.h"
#include "support/navgen.h"

namespace navgen {

void PutBe16(Bytes& b, U16 v);
void PutBe32(Bytes& b, U32 v);

// The header: type, version, size (big-endian), index (big-endian), reserved 0.
Bytes ExHeader(U8 type, U8 version, U16 size, U16 index);
// 28-byte slot forms.
Bytes ExWaypoint(U8 status, U8 icon, U16 depth, U32 date, S32 x, S32 y, const std::string& name);
Bytes ExGroupHeader(U8 status, U8 icon, U32 date, U16 parent, U16 firstBody, const std::string& name);
Bytes ExGroupBody(U8 status, U16 next, const std::vector<U16>& links);  // missing links 0xFFFF
// Routes: version 3 (128 bytes; points beyond the list 0) and version 1 (68 bytes).
Bytes ExRoute(U32 count, bool hide, bool notShared, U32 date, const std::string& name, const std::vector<U16>& points);
Bytes ExRouteV1(U32 count, U32 date, const std::string& name, const std::vector<U16>& points);
// Tracks: version 3 (131,072 bytes, the box given), version 2 (8,040) and 1 (2,840) with pairs.
Bytes ExTrack(U16 count, U32 date, S32 x, S32 y, const std::string& name, const std::vector<Triple>& deltas);
Bytes ExTrackOld(U32 pairs, U16 count, U32 date, S32 x, S32 y, const std::string& name,
                 const std::vector<std::pair<S16, S16>>& deltas);
// 3,072 bytes: count, date, name, uid and points; flags, visible 1, the rest 0.
Bytes ExRovelo(U32 count, U32 date, const std::string& name, U64 uid, const std::vector<std::pair<S32, S32>>& points);
// Header and record: slot (36), route (136), track (size 0), recorded track (3,080).
Bytes ExRecord(U8 type, U8 version, U16 index, const Bytes& record);

// A card's "TOLVIN" folder under hostDir: DATA.YWR from the slot and route records, one file per
// track ("NNN.YT" by its header's index), DATA.YIT.
void WriteCard(const std::string& hostDir, const Bytes& ywr, const std::vector<Bytes>& tracks, const Bytes& yit);

}  // namespace navgen
