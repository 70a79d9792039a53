/*
 * Builds the big-endian counterparts of the flash records, reusing the byte vector, the name
 * helper and the file writer of navgen. A record builder gives the bare body and ExRecord puts the
 * header before it; the results can then be joined into card files or cut into fixed-size blocks.
 * Unlike the flash track builder, the track builders here work out the end point from the deltas.
 */
#include "support/navgen_exchange.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace navgen {

void PutBe16(Bytes& b, U16 v) {
  b.push_back(static_cast<U8>(v >> 8));
  b.push_back(static_cast<U8>(v));
}

void PutBe32(Bytes& b, U32 v) {
  // Most significant byte first: 0x01020304 is appended as 01 02 03 04.
  for (int i = 3; i >= 0; i--) b.push_back(static_cast<U8>(v >> (8 * i)));
}

Bytes ExHeader(U8 type, U8 version, U16 size, U16 index) {
  Bytes b = {type, version};
  PutBe16(b, size);
  PutBe16(b, index);
  PutBe16(b, 0);
  return b;
}

Bytes ExWaypoint(U8 status, U8 icon, U16 depth, U32 date, S32 x, S32 y, const std::string& name) {
  Bytes b = {status, icon};
  PutBe16(b, depth);
  PutBe32(b, date);
  PutBe32(b, static_cast<U32>(x));
  PutBe32(b, static_cast<U32>(y));
  PutName(b, name, 12);
  return b;
}

// The zero fields between the values keep the slot at 28 bytes, the size of the waypoint and body
// forms.
Bytes ExGroupHeader(U8 status, U8 icon, U32 date, U16 parent, U16 firstBody, const std::string& name) {
  Bytes b = {status, icon};
  PutBe16(b, 0);
  PutBe32(b, date);
  PutBe16(b, parent);
  PutBe16(b, 0);
  PutBe16(b, firstBody);
  PutBe16(b, 0);
  PutName(b, name, 12);
  return b;
}

Bytes ExGroupBody(U8 status, U16 next, const std::vector<U16>& links) {
  Bytes b = {status, 0};
  PutBe16(b, next);
  // The 12 links are written in full: 2 + 2 + 24 = 28 bytes.
  for (size_t i = 0; i < 12; i++) PutBe16(b, i < links.size() ? links[i] : 0xFFFF);
  return b;
}

Bytes ExRoute(U32 count, bool hide, bool notShared, U32 date, const std::string& name, const std::vector<U16>& points) {
  Bytes b;
  PutBe32(b, (count & 0x3FFFFFFF) | (hide ? 1u << 30 : 0) | (notShared ? 1u << 31 : 0));
  PutBe32(b, date);
  PutName(b, name, 20);
  for (size_t i = 0; i < 50; i++) PutBe16(b, i < points.size() ? points[i] : 0);
  return b;
}

Bytes ExRouteV1(U32 count, U32 date, const std::string& name, const std::vector<U16>& points) {
  Bytes b;
  // This form has no flags, so the top two bits are cleared. It holds 20 points instead of 50, and
  // the name follows them.
  PutBe32(b, count & 0x3FFFFFFF);
  PutBe32(b, date);
  for (size_t i = 0; i < 20; i++) PutBe16(b, i < points.size() ? points[i] : 0);
  PutName(b, name, 20);
  return b;
}

Bytes ExTrack(U16 count, U32 date, S32 x, S32 y, const std::string& name, const std::vector<Triple>& deltas) {
  Bytes b;
  PutBe16(b, count);
  PutBe16(b, 0);
  PutBe32(b, date);
  // Follows the track from its start, which counts towards the box. Start (0, 0) with deltas (5,
  // -2) and (-8, 1) ends at (-3, -1), with the box from (-3, -2) to (5, 0).
  S32 lx = x, ly = y, minX = x, minY = y, maxX = x, maxY = y;
  for (const Triple& t : deltas) {
    lx += t.dx;
    ly += t.dy;
    minX = std::min(minX, lx);
    minY = std::min(minY, ly);
    maxX = std::max(maxX, lx);
    maxY = std::max(maxY, ly);
  }
  for (S32 v : {x, y, lx, ly, minX, minY, maxX, maxY}) PutBe32(b, static_cast<U32>(v));
  PutName(b, name, 20);
  for (size_t i = 0; i < 21835; i++) {
    const Triple t = i < deltas.size() ? deltas[i] : Triple{0, 0, 0};
    PutBe16(b, static_cast<U16>(t.dx));
    PutBe16(b, static_cast<U16>(t.dy));
    PutBe16(b, t.depth);
  }
  PutBe16(b, 0);
  return b;
}

Bytes ExTrackOld(U32 pairs, U16 count, U32 date, S32 x, S32 y, const std::string& name,
                 const std::vector<std::pair<S16, S16>>& deltas) {
  Bytes b;
  PutBe16(b, count);
  PutBe16(b, 0);
  PutBe32(b, date);
  S32 lx = x, ly = y;
  for (const auto& d : deltas) {
    lx += d.first;
    ly += d.second;
  }
  for (S32 v : {x, y, lx, ly}) PutBe32(b, static_cast<U32>(v));
  // The number of pairs sets the record's size, 44 + 4 * pairs: 1,999 pairs give 8,040 bytes and
  // 699 give 2,840. The name comes after the pairs here.
  for (size_t i = 0; i < pairs; i++) {
    const auto d = i < deltas.size() ? deltas[i] : std::pair<S16, S16>{0, 0};
    PutBe16(b, static_cast<U16>(d.first));
    PutBe16(b, static_cast<U16>(d.second));
  }
  PutName(b, name, 20);
  return b;
}

Bytes ExRovelo(U32 count, U32 date, const std::string& name, U64 uid, const std::vector<std::pair<S32, S32>>& points) {
  Bytes b;
  PutBe32(b, count);
  PutBe32(b, date);
  PutName(b, name, 12);
  PutBe32(b, 0);       // pad1
  // The one little-endian field of this record; a zero reads the same either way, but a flag value
  // put here would need this order.
  Put32(b, 0);         // flags, as in memory
  PutBe32(b, 0);       // total length
  PutBe32(b, 0);       // last used
  PutBe32(b, 1);       // visible
  PutBe32(b, 0);       // style
  PutBe32(b, 17);      // colour
  for (int i = 0; i < 4; i++) PutBe32(b, 0);  // box
  // High word first, at offset 64 after the 16 fields of four bytes that the name and the words
  // above add up to.
  PutBe32(b, static_cast<U32>(uid >> 32));
  PutBe32(b, static_cast<U32>(uid));
  b.resize(256, 0);
  for (size_t i = 0; i < 352; i++) {
    const auto p = i < points.size() ? points[i] : std::pair<S32, S32>{0, 0};
    PutBe32(b, static_cast<U32>(p.first));
    PutBe32(b, static_cast<U32>(p.second));
  }
  return b;
}

Bytes ExRecord(U8 type, U8 version, U16 index, const Bytes& record) {
  // A full track with its header is 131,080 bytes, more than 16 bits can hold, so type 1 carries 0
  // in all versions. Other records count the header: a 28-byte slot gives 36.
  const U16 size = type == 1 ? 0 : static_cast<U16>(record.size() + 8);
  Bytes b = ExHeader(type, version, size, index);
  b.insert(b.end(), record.begin(), record.end());
  return b;
}

void WriteCard(const std::string& hostDir, const Bytes& ywr, const std::vector<Bytes>& tracks, const Bytes& yit) {
  const std::string folder = hostDir + "/TOLVIN";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/DATA.YWR", ywr);
  for (const Bytes& t : tracks) {
    char name[16];
    // Bytes 4 and 5 are the header's index, high byte first: index 7 gives "007.YT". A record too
    // short to hold one is named "000.YT", and tracks with equal indexes overwrite each other.
    std::snprintf(name, sizeof name, "%03u.YT", static_cast<unsigned>(t.size() >= 6 ? (t[4] << 8 | t[5]) : 0));
    WriteFile(folder + "/" + name, t);
  }
  WriteFile(folder + "/DATA.YIT", yit);
}

std::vector<Bytes> Blocks(const Bytes& stream) {
  std::vector<Bytes> blocks;
  for (size_t at = 0; at < stream.size(); at += 1024) {
    Bytes block(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(std::min(stream.size(), at + 1024)));
    // Fills the last block up to 1,024 bytes: a stream of 2,500 bytes gives three blocks, the last
    // with 452 data bytes and 572 of 0x1A. An empty stream gives none.
    block.resize(1024, 0x1A);
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace navgen
