// Exchange records: byte order, older versions, the reader of one record, comparisons and the
// template splitter (see t_nav_data.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/navmath/u_nav_track.h"
#include "core/store/fs_utils.h"
#include "nav/store/t_nav_data.h"
#include "gfx/text/u_wstring.h"

namespace {

void s_swap16(U8* p) { std::swap(p[0], p[1]); }
// Reversal is its own inverse, so the same swap helpers serve both directions: 0x12345678 is
// stored as 78 56 34 12, becomes 12 34 56 78, and a second call restores it.
void s_swap32(U8* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
void s_swap64(U8* p) { std::reverse(p, p + 8); }
void s_swapPoint(U8* p) {
  s_swap32(p);
  s_swap32(p + 4);
}

// Values are built from single bytes, so the result depends neither on the machine's byte order
// nor on the alignment of p.
U16 s_le16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
// Each byte is widened to U32 before its shift; a top byte of 0x80 or more shifted by 24 as a
// plain int would reach the sign bit.
U32 s_le32(const U8* p) { return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) | (static_cast<U32>(p[3]) << 24); }
void s_put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void s_put32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
U16 s_bswap16(U16 v) { return static_cast<U16>((v >> 8) | (v << 8)); }

// Offset of the point list within a recorded track, after the header. In a 3,072-byte record it
// leaves (3,072 - 256) / 8 = 352 places of 8 bytes.
constexpr U32 kRoveloPointsAt = 256;

// Which side the count is read on: before the swap (host to exchange) or after it.
enum Direction { TO_EXCHANGE, TO_HOST };

// Reverses a count field and returns its value, which must be read while the bytes are
// little-endian. A count of 5 in exchange order is 00 05 and would read as 1,280 before the swap,
// so TO_HOST swaps first and TO_EXCHANGE swaps last.
U32 s_count16(U8* p, Direction d) {
  if (d == TO_HOST) s_swap16(p);
  const U32 n = s_le16(p);
  if (d == TO_EXCHANGE) s_swap16(p);
  return n;
}
U32 s_count32(U8* p, Direction d) {
  if (d == TO_HOST) s_swap32(p);
  const U32 n = s_le32(p);
  if (d == TO_EXCHANGE) s_swap32(p);
  return n;
}

// A slot in the form of the given kind (the waypoint form for any kind but 16 and 17).
void s_vSlotAs(U8* p, U8 kind) {
  // No direction is needed here: the form is chosen by the caller or by the one-byte status, which
  // reads the same in both orders, and no count is involved. Byte 0 and byte 1 stay in place in
  // all three forms.
  switch (kind) {
    case NAV_KIND_GROUP_HEADER:
      s_swap16(p + 2);
      s_swap32(p + 4);
      // Four 16-bit fields at 8, 10, 12 and 14; the bytes from 16 on are left as they are.
      for (int at = 8; at < 16; at += 2) s_swap16(p + at);
      break;
    case NAV_KIND_GROUP_BODY:
      // A group body is 16-bit values from offset 2 to the end of the 28 bytes, thirteen in all.
      for (int at = 2; at < 28; at += 2) s_swap16(p + at);
      break;
    default:  // the waypoint form, also for free slots and kind 63
      s_swap16(p + 2);
      s_swap32(p + 4);
      s_swapPoint(p + 8);
      break;
  }
}

// A slot by the kind in its status byte.
void s_vSlot(U8* p) { s_vSlotAs(p, p[0] & 0x3F); }

void s_vRouteV3(U8* p, Direction d) {
  // The top two bits of the count word are flags and must be masked off before the word is used as
  // a loop bound: 0x80000003 means 3 entries. The swap itself still turns the whole word, flags
  // included.
  const U32 count = s_count32(p, d) & 0x3FFFFFFF;
  s_swap32(p + 4);
  // The cap keeps a damaged count from running the swap past the record. Entries beyond the count
  // are not reversed, so their bytes are the same in both orders.
  for (U32 i = 0; i < std::min<U32>(count, NAV_MAX_ROUTE_POINTS); i++) s_swap16(p + 28 + 2 * i);
}

void s_vRouteV1(U8* p, Direction d) {
  const U32 count = s_count32(p, d) & 0x3FFFFFFF;
  s_swap32(p + 4);
  // The old layout has its 20 entries directly after the first 8 bytes, up to 8 + 2 * 20 = 48,
  // where the name begins; the current layout has the name first and the entries from 28.
  for (U32 i = 0; i < std::min<U32>(count, 20); i++) s_swap16(p + 8 + 2 * i);
}

void s_vTrackV3(U8* p, Direction d) {
  const U32 count = s_count16(p, d);
  s_swap16(p + 2);
  s_swap32(p + 4);
  // Eight 32-bit values, the x and y of the first, last, lower-left and upper-right points. The
  // name behind them is bytes and is not turned.
  for (int at = 8; at < 40; at += 4) s_swap32(p + at);
  for (U32 i = 0; i < std::min<U32>(count, TRACK_DELTA_COUNT); i++) {
    U8* t = p + TRACK_HEADER_BYTES + 6 * i;
    s_swap16(t);
    s_swap16(t + 2);
    s_swap16(t + 4);
  }
}

// Versions 1 and 2: two points, then pairs from offset 24.
void s_vTrackOld(U8* p, U32 u32Pairs, Direction d) {
  const U32 count = s_count16(p, d);
  s_swap16(p + 2);
  s_swap32(p + 4);
  // Only the first and last points are stored in the old versions, so four values are turned here
  // against eight in version 3; the box is worked out when the track is converted.
  for (int at = 8; at < 24; at += 4) s_swap32(p + at);
  for (U32 i = 0; i < std::min(count, u32Pairs); i++) {
    s_swap16(p + 24 + 4 * i);
    s_swap16(p + 26 + 4 * i);
  }
}

// Turning a record to exchange order and back does not restore it fully, because the 12 bytes at
// offset 80 are cleared in both directions. The count is a plain 32-bit number here, without the
// flag bits a route has.
void s_vRovelo(U8* p, Direction d) {
  const U32 count = s_count32(p, d);
  s_swap32(p + 4);
  for (int at : {28, 32, 36, 40, 44, 72}) s_swap32(p + at);
  s_swapPoint(p + 48);
  s_swapPoint(p + 56);
  s_swap64(p + 64);
  std::memset(p + 80, 0, 12);  // the closest-point fields mean nothing to another unit
  for (U32 i = 0; i < std::min<U32>(count, NAV_MAX_ROVELO_POINTS); i++) s_swapPoint(p + kRoveloPointsAt + 8 * i);
}

// Step 2 of the track conversion: the old ring of pairs from its first entry into new triples
// from entry 0, the box widened over the points reached.
void s_vConvertOldTrack(const U8* pOld, U32 u32Pairs, U32 u32NameAt, U8* pNew) {
  TRACK t;
  // The destination is read before it is written, so the caller must pass initialised memory;
  // entries that the old track does not fill come out with whatever was there.
  U_NAV_vTrackFromBytes(pNew, &t);  // the rest of the new ring stays as it was
  TRACK_HEADER& h = t.sHeader;
  h.u16Count = s_le16(pOld);
  // The modulo folds a first entry outside the old ring back into it, so 2,000 in a ring of 1,999
  // becomes 1.
  const U32 first = s_le16(pOld + 2) % u32Pairs;
  h.u16FirstDelta = 0;
  h.u32DateTime = s_le32(pOld + 4);
  h.ptFirst = {static_cast<S32>(s_le32(pOld + 8)), static_cast<S32>(s_le32(pOld + 12))};
  h.ptLast = {static_cast<S32>(s_le32(pOld + 16)), static_cast<S32>(s_le32(pOld + 20))};
  // The old record carries no box, so it starts as the single first point and grows with each step
  // of the walk below.
  h.ptLowerLeft = h.ptUpperRight = h.ptFirst;
  std::memcpy(h.sName, pOld + u32NameAt, sizeof h.sName);
  POINT at = h.ptFirst;
  for (U32 n = 0; n < h.u16Count && n < u32Pairs; n++) {
    // Entries are taken in track order across the ring's end. With 1,999 pairs and a first entry
    // of 1,998, step 0 reads offset 24 + 4 * 1,998 = 8,016 and step 1 wraps to offset 24.
    const U8* pair = pOld + 24 + 4 * ((first + n) % u32Pairs);
    const S16 dx = static_cast<S16>(s_le16(pair)), dy = static_cast<S16>(s_le16(pair + 2));
    // Old pairs hold no depth, so the third value of each new triple is 0.
    t.aDelta[n] = {dx, dy, 0};
    // The sum is made in 64 bits so that it cannot overflow before x is wrapped and y is clamped
    // to the map's range.
    at.x = NAV_s32WrapX(static_cast<S64>(at.x) + dx);
    at.y = NAV_s32ClampY(static_cast<S64>(at.y) + dy);
    h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, at.x);
    h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, at.y);
    h.ptUpperRight.x = std::max(h.ptUpperRight.x, at.x);
    h.ptUpperRight.y = std::max(h.ptUpperRight.y, at.y);
  }
  U_NAV_vTrackToBytes(&t, pNew);
}

// Counts that later bound walks over the record: a track's points and first ring entry, a
// recorded track's points. A record beyond them does not read.
bool s_bSound(U8 u8Type, const U8* p) {
  if (u8Type == NAV_DATA_TYPE_TRACK) return s_le16(p) <= TRACK_MAX_POINTS && s_le16(p + 2) < TRACK_DELTA_COUNT;
  if (u8Type == NAV_DATA_TYPE_ROVELO) return s_le32(p) <= NAV_MAX_ROVELO_POINTS;
  return true;
}

// A partial read counts as a failure, and the file position has then already moved.
bool s_bRead(FILE* pFile, U8* p, U32 n) { return std::fread(p, 1, n, pFile) == n; }

}  // namespace

void T_NAV_DATA_vHeaderFromBytes(const U8* b, NAV_DATA_STRUCTURE_HEADER* h) {
  h->u8Type = b[0];
  h->u8Version = b[1];
  h->u16Size = s_le16(b + 2);
  h->u16Index = s_le16(b + 4);
  h->u16Reserved = s_le16(b + 6);
}

void T_NAV_DATA_vHeaderToBytes(const NAV_DATA_STRUCTURE_HEADER* h, U8* b) {
  b[0] = h->u8Type;
  b[1] = h->u8Version;
  s_put16(b + 2, h->u16Size);
  s_put16(b + 4, h->u16Index);
  s_put16(b + 6, h->u16Reserved);
}

void T_NAV_DATA_vHostToBigEndian(U8* pSource) {
  if (pSource == nullptr) return;
  // The type and version are single bytes and the last header field is left alone, so only size
  // and index are turned. The type can therefore still be read from byte 0 afterwards.
  s_swap16(pSource + 2);
  s_swap16(pSource + 4);
  U8* p = pSource + NAV_DATA_HEADER_BYTES;
  switch (pSource[0]) {
    case NAV_DATA_TYPE_TRACK: s_vTrackV3(p, TO_EXCHANGE); break;
    case NAV_DATA_TYPE_SLOT: s_vSlot(p); break;
    case NAV_DATA_TYPE_ROUTE: s_vRouteV3(p, TO_EXCHANGE); break;
    case NAV_DATA_TYPE_ROVELO: s_vRovelo(p, TO_EXCHANGE); break;
    default: break;
  }
}

void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, U8* p) {
  if (pHeader == nullptr) return;
  // The header was read little-endian from big-endian bytes, so its fields arrive reversed: a size
  // of 36 is stored as 00 24, reads as 0x2400 and becomes 36 here. Calling this twice on one
  // header would reverse them again.
  pHeader->u16Size = s_bswap16(pHeader->u16Size);
  pHeader->u16Index = s_bswap16(pHeader->u16Index);
  if (p == nullptr) {
    pHeader->u8Type = 0;
    return;
  }
  const U8 v = pHeader->u8Version;
  switch (pHeader->u8Type) {
    case NAV_DATA_TYPE_TRACK:
      // Version 0 is handled as version 1. The record keeps its old layout here; only its byte
      // order changes, and moving it to the current layout is a separate step.
      if (v <= NAV_DATA_TRACK_V1) s_vTrackOld(p, NAV_TRACK_V1_PAIRS, TO_HOST);
      else if (v == NAV_DATA_TRACK_V2) s_vTrackOld(p, NAV_TRACK_V2_PAIRS, TO_HOST);
      else if (v == NAV_DATA_TRACK_V3) s_vTrackV3(p, TO_HOST);
      else pHeader->u8Type = 0;
      break;
    case NAV_DATA_TYPE_SLOT: {
      const U8 kind = p[0] & 0x3F;
      // Group headers and bodies are taken at any version, while the other kinds are refused above
      // version 3.
      if (kind == NAV_KIND_GROUP_HEADER || kind == NAV_KIND_GROUP_BODY || v <= NAV_SLOT_V3) s_vSlot(p);
      else pHeader->u8Type = 0;
      break;
    }
    case NAV_DATA_TYPE_ROUTE:
      if (v < NAV_DATA_ROUTE_V3 ) s_vRouteV1(p, TO_HOST);
      else if (v == NAV_DATA_ROUTE_V3) s_vRouteV3(p, TO_HOST);
      else pHeader->u8Type = 0;
      break;
    case NAV_DATA_TYPE_ROVELO: s_vRovelo(p, TO_HOST); break;
    default: pHeader->u8Type = 0; break;
  }
}

U16 U_ACCESSORY_vExtractBigendianU16(const U8* pu8Buffer) {
  return pu8Buffer == nullptr ? 0 : static_cast<U16>((pu8Buffer[0] << 8) | pu8Buffer[1]);
}
U32 U_ACCESSORY_vExtractBigendianU32(const U8* pu8Buffer) {
  if (pu8Buffer == nullptr) return 0;
  return (static_cast<U32>(pu8Buffer[0]) << 24) | (static_cast<U32>(pu8Buffer[1]) << 16) |
         (static_cast<U32>(pu8Buffer[2]) << 8) | pu8Buffer[3];
}
void U_ACCESSORY_vReverseGroupWaypoint(void* pSlot) {
  // The kind passed selects the waypoint form whatever the slot's own status byte says.
  if (pSlot != nullptr) s_vSlotAs(static_cast<U8*>(pSlot), NAV_KIND_SAVED);
}
void U_ACCESSORY_vReverseGroupHeader(void* pSlot) {
  if (pSlot != nullptr) s_vSlotAs(static_cast<U8*>(pSlot), NAV_KIND_GROUP_HEADER);
}
void U_ACCESSORY_vReverseGroupBody(void* pSlot) {
  if (pSlot != nullptr) s_vSlotAs(static_cast<U8*>(pSlot), NAV_KIND_GROUP_BODY);
}

void T_NAV_DATA_vGNDHostToBigEndian(U8 DataType, U8* pSource) {
  if (pSource == nullptr) return;
  switch (DataType) {
    case NAV_DATA_TYPE_SLOT:
      // A free slot stays untouched here, unlike in the conversions with a header, which turn it
      // in the waypoint form.
      if ((pSource[0] & 0x3F) != NAV_KIND_FREE) s_vSlot(pSource);
      break;
    case NAV_KIND_GROUP_HEADER:
    case NAV_KIND_GROUP_BODY: s_vSlotAs(pSource, DataType); break;
    case NAV_DATA_TYPE_ROUTE: s_vRouteV3(pSource, TO_EXCHANGE); break;
    case NAV_DATA_TYPE_TRACK: s_vTrackV3(pSource, TO_EXCHANGE); break;
    default: break;
  }
}

// The version is ignored: routes and tracks are always taken in the current layout, so older
// records have to go through T_NAV_DATA_vBigEndianToHost instead.
void T_NAV_DATA_vGNDBigEndianToHost(U8, U8 dataType, U8* pSource) {
  if (pSource == nullptr) return;
  switch (dataType) {
    case NAV_DATA_TYPE_SLOT:
      if ((pSource[0] & 0x3F) != NAV_KIND_FREE) s_vSlot(pSource);
      break;
    case NAV_KIND_GROUP_HEADER:
    case NAV_KIND_GROUP_BODY: s_vSlotAs(pSource, dataType); break;
    case NAV_DATA_TYPE_ROUTE: s_vRouteV3(pSource, TO_HOST); break;
    case NAV_DATA_TYPE_TRACK: s_vTrackV3(pSource, TO_HOST); break;
    default: break;
  }
}

void vConvertV2ToV3Track(const U8* pOldTrack, U8* pNewTrack) {
  // The name follows the pairs: 24 + 4 * 1,999 = 8,020, and its 20 bytes end the record at 8,040.
  // For version 1 the same sum gives 24 + 4 * 699 = 2,820.
  s_vConvertOldTrack(pOldTrack, NAV_TRACK_V2_PAIRS, 8020, pNewTrack);
}

void vConvertV1ToV3Track(const U8* pOldTrack, U8* pNewTrack) {
  s_vConvertOldTrack(pOldTrack, NAV_TRACK_V1_PAIRS, 2820, pNewTrack);
}

// A result of 0 does not mean failure by itself: null arguments, tracks and unknown types all
// return it. For routes before version 3 and for old tracks the destination's previous content is
// partly kept, so it must be initialised.
S32 T_NAV_DATA_nConvertRecord(void* pDestHeader, void* pDestData, const U8* pSource) {
  if (pDestData == nullptr || pSource == nullptr) return 0;
  NAV_DATA_STRUCTURE_HEADER h;
  T_NAV_DATA_vHeaderFromBytes(pSource, &h);
  const U8* p = pSource + NAV_DATA_HEADER_BYTES;
  U8* d = static_cast<U8*>(pDestData);
  S32 size = 0;
  // Slots, routes and tracks all have 3 as their current version, so one value serves the three.
  U8 version = NAV_SLOT_V3;
  switch (h.u8Type) {
    case NAV_DATA_TYPE_SLOT:
      std::memcpy(d, p, NAV_SLOT_BYTES);
      size = NAV_DATA_SLOT_SIZE;
      break;
    case NAV_DATA_TYPE_ROUTE:
      if (h.u8Version > 2) {
        std::memcpy(d, p, NAV_ROUTE_BYTES);
      } else {
        // The count bits move over; the destination keeps its own two flag bits.
        s_put32(d, (s_le32(d) & 0xC0000000u) | (s_le32(p) & 0x3FFFFFFFu));
        std::memcpy(d + 4, p + 4, 4);
        // The name moves from behind the entries to in front of them: bytes 48 to 67 go to 8, the
        // 20 entries at 8 go to 28, and the rest of the 128 bytes, from 68, is cleared.
        std::memcpy(d + 8, p + 48, 20);
        std::memcpy(d + 28, p + 8, 40);
        std::memset(d + 68, 0, 60);
      }
      size = NAV_DATA_ROUTE_SIZE;
      break;
    case NAV_DATA_TYPE_TRACK:
      if (h.u8Version <= NAV_DATA_TRACK_V1) vConvertV1ToV3Track(p, d);
      else if (h.u8Version == NAV_DATA_TRACK_V2) vConvertV2ToV3Track(p, d);
      else std::memcpy(d, p, TRACK_RECORD_BYTES);
      break;
    default:
      version = 0;
      break;
  }
  if (pDestHeader != nullptr) {
    NAV_DATA_STRUCTURE_HEADER out = {h.u8Type, version, static_cast<U16>(size), h.u16Index, h.u16Reserved};
    T_NAV_DATA_vHeaderToBytes(&out, static_cast<U8*>(pDestHeader));
  }
  return size;
}

// Type, version and size are all checked before anything is read, then the bytes are turned to
// host order, and only then are the counts tested. On success the header is in host order too.
void* T_NAV_DATA_pvReadItem(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader) {
  if (pFile == nullptr || pHeader == nullptr) return nullptr;
  // A local copy of the size in host order; the header itself stays in exchange order until the
  // record has been read, because T_NAV_DATA_vBigEndianToHost turns it.
  const U32 size = s_bswap16(pHeader->u16Size);
  const U8 type = pHeader->u8Type, version = pHeader->u8Version;
  const U32 fileSize = FS_GetFileSize(pFile);
  // The bytes of the record: to the end of the file when the size field is 0.
  S64 n = size == 0 ? static_cast<S64>(fileSize) - NAV_DATA_HEADER_BYTES : static_cast<S64>(size) - NAV_DATA_HEADER_BYTES;
  if (fileSize == 0xFFFFFFFFu || n <= 0) return nullptr;
  const U32 whole = size == 0 ? fileSize : size;

  // The total may come from the size field or, when that is 0, from the file: both must give 8,040
  // + 8 = 8,048.
  if (type == NAV_DATA_TYPE_TRACK && version == NAV_DATA_TRACK_V2 && whole == NAV_TRACK_V2_BYTES + NAV_DATA_HEADER_BYTES) {
    U8* old = static_cast<U8*>(std::malloc(NAV_TRACK_V2_BYTES));
    // Zeroed because the conversion starts from the destination's content; unused ring entries
    // would otherwise hold random bytes.
    U8* track = static_cast<U8*>(std::calloc(1, TRACK_RECORD_BYTES));
    if (old == nullptr || track == nullptr || !s_bRead(pFile, old, NAV_TRACK_V2_BYTES)) {
      std::free(old);
      std::free(track);
      return nullptr;
    }
    T_NAV_DATA_vBigEndianToHost(pHeader, old);
    vConvertV2ToV3Track(old, track);
    std::free(old);
    if (!s_bSound(NAV_DATA_TYPE_TRACK, track)) {
      std::free(track);
      return nullptr;
    }
    // The block now has the version 3 layout, so the version must say so; the size field still
    // holds what the old record gave.
    pHeader->u8Version = NAV_DATA_TRACK_V3;
    return track;
  }

  // A version 3 track is too large for the 16-bit size field, so it must carry 0 there and fill
  // its file exactly, 131,080 bytes. The other types are checked by their record length, for
  // example 36 - 8 = 28 for a slot.
  const bool accepted = (type == NAV_DATA_TYPE_TRACK && version == NAV_DATA_TRACK_V3 && size == 0 && fileSize == NAV_DATA_TRACK_SIZE) ||
                        (type == NAV_DATA_TYPE_SLOT && (version == NAV_SLOT_V3 || version == 2) && n == NAV_SLOT_BYTES) ||
                        (type == NAV_DATA_TYPE_ROUTE && version == NAV_DATA_ROUTE_V3 && n == NAV_ROUTE_BYTES) ||
                        (type == NAV_DATA_TYPE_ROVELO && version == NAV_DATA_ROVELO_V1 && n == NAV_ROVELO_BYTES);
  if (!accepted) return nullptr;
  U8* block = static_cast<U8*>(std::malloc(static_cast<size_t>(n)));
  if (block == nullptr) return nullptr;
  if (!s_bRead(pFile, block, static_cast<U32>(n))) {
    std::free(block);
    return nullptr;
  }
  T_NAV_DATA_vBigEndianToHost(pHeader, block);
  if (pHeader->u8Type == 0) {
    std::free(block);
    return nullptr;
  }
  if (!s_bSound(type, block)) {
    std::free(block);
    return nullptr;
  }
  if (type == NAV_DATA_TYPE_SLOT && version == 2) {
    pHeader->u8Version = NAV_SLOT_V3;
    // An old ice-hole mark of the trolling motor ("KF...") is its keep-fix icon today.
    if (block[1] == 31 && block[16] == 'K' && block[17] == 'F') block[1] = 71;
  }
  return block;
}

BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK* pTrack1, const TRACK* pTrack2) {
  if (pTrack1 == nullptr || pTrack2 == nullptr) return FALSE;
  return T_NAV_DATA_bTrackHeaderCompare(&pTrack1->sHeader, &pTrack2->sHeader);
}

// Two null headers do not compare as equal. The date is part of this comparison, but the points
// between the first and the last are not looked at.
BOOLEAN T_NAV_DATA_bTrackHeaderCompare(const TRACK_HEADER* pHeader1, const TRACK_HEADER* pHeader2) {
  if (pHeader1 == nullptr || pHeader2 == nullptr) return FALSE;
  const TRACK_HEADER& a = *pHeader1;
  const TRACK_HEADER& b = *pHeader2;
  auto same = [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; };
  return same(a.ptFirst, b.ptFirst) && same(a.ptLast, b.ptLast) && same(a.ptLowerLeft, b.ptLowerLeft) &&
                 same(a.ptUpperRight, b.ptUpperRight) && a.u16Count == b.u16Count &&
                 a.u16FirstDelta == b.u16FirstDelta && a.u32DateTime == b.u32DateTime &&
                 U_WSTRING_s32w_strncmp(a.sName, b.sName, sizeof a.sName) == 0
             ? TRUE
             : FALSE;
}

// Compares the stored triples, depths included, but not the date, so two copies of a track that
// differ only in date are equal here and different in T_NAV_DATA_bTrackHeaderCompare.
BOOLEAN T_NAV_DATA_bTrackCompare(const TRACK* pTrack1, const TRACK* pTrack2) {
  if (pTrack1 == nullptr || pTrack2 == nullptr) return FALSE;
  const TRACK_HEADER& a = pTrack1->sHeader;
  const TRACK_HEADER& b = pTrack2->sHeader;
  auto same = [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; };
  if (!same(a.ptFirst, b.ptFirst) || !same(a.ptLast, b.ptLast) || !same(a.ptLowerLeft, b.ptLowerLeft) ||
      !same(a.ptUpperRight, b.ptUpperRight) || a.u16Count != b.u16Count || a.u16FirstDelta != b.u16FirstDelta) {
    return FALSE;
  }
  for (U32 i = 0; i < std::min<U32>(a.u16Count, TRACK_DELTA_COUNT); i++) {
    const TRACK_DELTA_DEPTH_TRIPLE &p = pTrack1->aDelta[i], &q = pTrack2->aDelta[i];
    if (p.x != q.x || p.y != q.y || p.u16Depth != q.u16Depth) return FALSE;
  }
  return U_WSTRING_s32w_strncmp(a.sName, b.sName, sizeof a.sName) == 0 ? TRUE : FALSE;
}

BOOLEAN T_NAV_DATA_bRoveloCompareEX(const ROVELO_HEADER* a, const ROVELO_HEADER* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return a->nCount == b->nCount && a->u32DateTime == b->u32DateTime &&
                 U_WSTRING_s32w_strncmp(a->sName, b->sName, sizeof a->sName) == 0
             ? TRUE
             : FALSE;
}

// Splits in place at '#', so the template must be writable and outlive the markers, which point
// into it. "Go#left#now" with room for 3 strings gives "Go", "left", "now" and returns 3; with
// room for 2 the second piece is "left#now".
int T_NAV_DATA_nSplitString(char* pTemplate, char** pStringMarkers, int nMaxMessage, int nMaxStrings) {
  if (pTemplate == nullptr || pStringMarkers == nullptr) return 0;
  // Set before the limits are checked, so the marker array needs at least one entry, and an empty
  // template still counts as one piece.
  pStringMarkers[0] = pTemplate;
  if (nMaxStrings < 2 || nMaxMessage < 1 || pTemplate[0] == 0) return 1;
  int pieces = 1;
  for (int i = 0; i < nMaxMessage && pTemplate[i] != 0 && pieces < nMaxStrings; i++) {
    if (pTemplate[i] == '#') {
      pTemplate[i] = 0;
      pStringMarkers[pieces++] = &pTemplate[i + 1];
    }
  }
  return pieces;
}
