// Navigation records as little-endian bytes, field by field; link classes; position limits.
#include "board/navmath/nav_records.h"

#include <cstring>

namespace {

// Shifting bytes out one at a time makes the result independent of the host's byte order and of
// the alignment of p: 0x1234 is stored as 34 12.
void s_put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void s_put32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
void s_put64(U8* p, U64 v) {
  for (int i = 0; i < 8; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
U16 s_get16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 s_get32(const U8* p) {
  // Each byte is widened to U32 before its shift; as an int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
U64 s_get64(const U8* p) { return static_cast<U64>(s_get32(p)) | (static_cast<U64>(s_get32(p + 4)) << 32); }
// Takes 8 bytes, x before y. Negative coordinates travel as their two's complement bits, so -1
// becomes FF FF FF FF and the casts in s_getPoint bring it back.
void s_putPoint(U8* p, const POINT& pt) {
  s_put32(p, static_cast<U32>(pt.x));
  s_put32(p + 4, static_cast<U32>(pt.y));
}
POINT s_getPoint(const U8* p) {
  POINT pt;
  pt.x = static_cast<S32>(s_get32(p));
  pt.y = static_cast<S32>(s_get32(p + 4));
  return pt;
}

}  // namespace

// Bits 0 to 5 hold the status, bit 6 bHide and bit 7 bWpNotShared: status 5 on a hidden waypoint
// gives 0x45. The status has to be below 0x40, or it would run into the flags.
U8 NAV_u8StatusByte(const WAYPOINT* pSlot) {
  return static_cast<U8>(pSlot->u8Status | (pSlot->bHide << 6) | (pSlot->bWpNotShared << 7));
}

void NAV_vSetStatusByte(WAYPOINT* pSlot, U8 u8Status) {
  pSlot->u8Status = u8Status & 0x3F;
  pSlot->bHide = (u8Status >> 6) & 1;
  pSlot->bWpNotShared = (u8Status >> 7) & 1;
}

// Fills 28 bytes. The name is 12 raw bytes with no terminator added, so a name that uses all of
// them has none in the record.
void NAV_vWaypointToBytes(const WAYPOINT* pSlot, U8* p) {
  p[0] = NAV_u8StatusByte(pSlot);
  p[1] = pSlot->u8Icon;
  s_put16(p + 2, pSlot->u16Depth);
  s_put32(p + 4, pSlot->u32DateTime);
  s_putPoint(p + 8, pSlot->pt);
  std::memcpy(p + 16, pSlot->sName, 12);
}

void NAV_vWaypointFromBytes(const U8* p, WAYPOINT* pSlot) {
  NAV_vSetStatusByte(pSlot, p[0]);
  pSlot->u8Icon = p[1];
  pSlot->u16Depth = s_get16(p + 2);
  pSlot->u32DateTime = s_get32(p + 4);
  pSlot->pt = s_getPoint(p + 8);
  std::memcpy(pSlot->sName, p + 16, 12);
}

// Reads the same 28-byte slot as a waypoint, but bytes 8 to 15, a waypoint's point, are four
// 16-bit values here, among them the parent and first body indexes.
void NAV_vGroupHeaderFromBytes(const U8* p, GROUP_HEADER* h) {
  h->u8Status = p[0] & 0x3F;
  h->bHide = (p[0] >> 6) & 1;
  h->bWpNotShared = (p[0] >> 7) & 1;
  h->u8Icon = p[1];
  h->u16Depth = s_get16(p + 2);
  h->u32DateTime = s_get32(p + 4);
  h->u16ParentIndex = s_get16(p + 8);
  h->u16Reserved1 = s_get16(p + 10);
  h->u16FirstBodyIndex = s_get16(p + 12);
  h->u16Reserved2 = s_get16(p + 14);
  std::memcpy(h->sName, p + 16, 12);
}

// Only the first two bytes keep their waypoint meaning; the rest is the next index and twelve
// 16-bit items, which end at byte 4 + 24 = 28.
void NAV_vGroupBodyFromBytes(const U8* p, GROUP_BODY* b) {
  b->u8Status = p[0] & 0x3F;
  b->bHide = (p[0] >> 6) & 1;
  b->bWpNotShared = (p[0] >> 7) & 1;
  b->u8Icon = p[1];
  b->u16NextIndex = s_get16(p + 2);
  for (int i = 0; i < 12; i++) b->u16Item[i] = s_get16(p + 4 + 2 * i);
}

// Going through bytes reinterprets the slot without relying on how the compiler lays out either
// struct. A slot with pt.x = 0x00050002 gives parent index 2 and u16Reserved1 5.
GROUP_HEADER NAV_GroupHeaderOf(const WAYPOINT* pSlot) {
  U8 bytes[NAV_SLOT_BYTES];
  NAV_vWaypointToBytes(pSlot, bytes);
  GROUP_HEADER h;
  NAV_vGroupHeaderFromBytes(bytes, &h);
  return h;
}

// Here u16Depth becomes the next index, u32DateTime items 0 and 1, the point items 2 to 5 and the
// name items 6 to 11.
GROUP_BODY NAV_GroupBodyOf(const WAYPOINT* pSlot) {
  U8 bytes[NAV_SLOT_BYTES];
  NAV_vWaypointToBytes(pSlot, bytes);
  GROUP_BODY b;
  NAV_vGroupBodyFromBytes(bytes, &b);
  return b;
}

void NAV_vRouteToBytes(const ROUTE* r, U8* p) {
  // The count shares its word with two flags and has to stay below 2^30: three points on a hidden
  // route give 0x40000003.
  s_put32(p, static_cast<U32>(r->nCount) | (static_cast<U32>(r->bHide) << 30) |
                 (static_cast<U32>(r->bRtNotShared) << 31));
  s_put32(p + 4, r->u32DateTime);
  std::memcpy(p + 8, r->sName, 20);
  // Writes the whole array whatever nCount says, so that the record has a fixed size of 28 + 2 *
  // NAV_MAX_ROUTE_POINTS bytes.
  for (U32 i = 0; i < NAV_MAX_ROUTE_POINTS; i++) s_put16(p + 28 + 2 * i, r->anWaypoint[i]);
}

void NAV_vRouteFromBytes(const U8* p, ROUTE* r) {
  U32 word = s_get32(p);
  r->nCount = word & 0x3FFFFFFF;
  r->bHide = (word >> 30) & 1;
  r->bRtNotShared = (word >> 31) & 1;
  r->u32DateTime = s_get32(p + 4);
  std::memcpy(r->sName, p + 8, 20);
  for (U32 i = 0; i < NAV_MAX_ROUTE_POINTS; i++) r->anWaypoint[i] = s_get16(p + 28 + 2 * i);
}

// A fixed 60 bytes: four 16- and 32-bit fields' worth of header up to byte 8, four points up to
// byte 40, then the 20-byte name.
void NAV_vTrackHeaderToBytes(const TRACK_HEADER* h, U8* p) {
  s_put16(p, h->u16Count);
  s_put16(p + 2, h->u16FirstDelta);
  s_put32(p + 4, h->u32DateTime);
  s_putPoint(p + 8, h->ptFirst);
  s_putPoint(p + 16, h->ptLast);
  s_putPoint(p + 24, h->ptLowerLeft);
  s_putPoint(p + 32, h->ptUpperRight);
  std::memcpy(p + 40, h->sName, 20);
}

void NAV_vTrackHeaderFromBytes(const U8* p, TRACK_HEADER* h) {
  h->u16Count = s_get16(p);
  h->u16FirstDelta = s_get16(p + 2);
  h->u32DateTime = s_get32(p + 4);
  h->ptFirst = s_getPoint(p + 8);
  h->ptLast = s_getPoint(p + 16);
  h->ptLowerLeft = s_getPoint(p + 24);
  h->ptUpperRight = s_getPoint(p + 32);
  std::memcpy(h->sName, p + 40, 20);
}

// The points start at byte 256 whatever the header uses, so h.pad, which starts at 108, has to end
// by then. All NAV_MAX_ROVELO_POINTS points are written, not just nCount. An offset changed here
// needs the same change in NAV_vRoveloFromBytes.
void NAV_vRoveloToBytes(const ROVELO* r, U8* p) {
  const ROVELO_HEADER& h = r->tHeader;
  s_put32(p, h.nCount);
  s_put32(p + 4, h.u32DateTime);
  std::memcpy(p + 8, h.sName, 12);
  s_put32(p + 20, h.pad1);
  s_put32(p + 24, h.u32Flags);
  s_put32(p + 28, h.u32TotalLengthFt);
  s_put32(p + 32, h.u32DateTimeLastUsed);
  s_put32(p + 36, h.u32Visible);
  s_put32(p + 40, h.u32Style);
  s_put32(p + 44, h.u32Color);
  s_putPoint(p + 48, h.ptLowerLeft);
  s_putPoint(p + 56, h.ptUpperRight);
  s_put64(p + 64, h.u64UID);
  s_put32(p + 72, h.u32LastModifiedTimeNDate);
  s_put32(p + 76, h.u32DisplayedOnChart);
  s_put32(p + 80, h.u32ClosestTP);
  s_put32(p + 84, h.u32ClosestDTG);
  s_put32(p + 88, h.u32ClosestBRG);
  s_put32(p + 92, h.u32MMCToRoveloId);
  s_putPoint(p + 96, h.ptOriginPt);
  s_put32(p + 104, h.u32PointsHash);
  std::memcpy(p + 108, h.pad, sizeof h.pad);
  for (U32 i = 0; i < NAV_MAX_ROVELO_POINTS; i++) s_putPoint(p + 256 + 8 * i, r->aTrackPoints[i]);
}

void NAV_vRoveloFromBytes(const U8* p, ROVELO* r) {
  ROVELO_HEADER& h = r->tHeader;
  h.nCount = s_get32(p);
  h.u32DateTime = s_get32(p + 4);
  std::memcpy(h.sName, p + 8, 12);
  h.pad1 = s_get32(p + 20);
  h.u32Flags = s_get32(p + 24);
  h.u32TotalLengthFt = s_get32(p + 28);
  h.u32DateTimeLastUsed = s_get32(p + 32);
  h.u32Visible = s_get32(p + 36);
  h.u32Style = s_get32(p + 40);
  h.u32Color = s_get32(p + 44);
  h.ptLowerLeft = s_getPoint(p + 48);
  h.ptUpperRight = s_getPoint(p + 56);
  h.u64UID = s_get64(p + 64);
  h.u32LastModifiedTimeNDate = s_get32(p + 72);
  h.u32DisplayedOnChart = s_get32(p + 76);
  h.u32ClosestTP = s_get32(p + 80);
  h.u32ClosestDTG = s_get32(p + 84);
  h.u32ClosestBRG = s_get32(p + 88);
  h.u32MMCToRoveloId = s_get32(p + 92);
  h.ptOriginPt = s_getPoint(p + 96);
  h.u32PointsHash = s_get32(p + 104);
  std::memcpy(h.pad, p + 108, sizeof h.pad);
  for (U32 i = 0; i < NAV_MAX_ROVELO_POINTS; i++) r->aTrackPoints[i] = s_getPoint(p + 256 + 8 * i);
}

void NAV_vFileHeaderToBytes(const FILE_HEADER* h, U8* p) {
  s_put32(p, h->U32FSVersion);
  p[4] = h->u8Type;
  p[5] = h->u8Version;
  s_put16(p + 6, h->u16Index);
}

void NAV_vFileHeaderFromBytes(const U8* p, FILE_HEADER* h) {
  h->U32FSVersion = s_get32(p);
  h->u8Type = p[4];
  h->u8Version = p[5];
  h->u16Index = s_get16(p + 6);
}

// The order of the tests matters, since later ones rely on the ranges already taken. The result
// tells the kind of link and that its index is in range, not whether the slot is in use.
NAV_LINK_CLASS NAV_eClassifyLink(U16 u16Link, U16 u16UnitId) {
  const U32 link = u16Link;
  if (link < 0x4000) return NAV_LINK_WAYPOINT;
  // 0xCFFF names slot 2999, the root group's share-lock body.
  if (link == 0xCFFF) return NAV_LINK_GROUP;
  // Bits 12 and 13 are ignored: 0xCBB7 is index 2999, a group, and 0xCBB8 is nothing. 0xCFFF would
  // fail this limit, which is why it is tested first.
  if ((link & 0xC000) == 0xC000) return (link & 0xFFF) <= 2999 ? NAV_LINK_GROUP : NAV_LINK_NOTHING;
  const bool b15 = (link & 0x8000) != 0, b14 = (link & 0x4000) != 0, b11 = (link & 0x0800) != 0;
  if (b15 && !b14 && b11) return (link & 0x7FF) <= 49 ? NAV_LINK_ROUTE : NAV_LINK_NOTHING;
  if (b15 && !b14 && !b11) {
    if ((link & 0x3F) > 49) return NAV_LINK_NOTHING;
    // The unit id is compared in place, so u16UnitId has to be given in bits 6 to 10 and 12; bit
    // 11 is left out because it marks routes. Link 0x8045 is track 5 of unit 0x0040 and foreign to
    // unit 0x0080.
    return (link & 0x17C0) == u16UnitId ? NAV_LINK_TRACK : NAV_LINK_FOREIGN_TRACK;
  }
  // Bit 9 has to be clear and the index at most 49: 0x4C31 is accepted, 0x4C32 and 0x4E00 are not.
  if ((link & 0xCE00) == 0x4C00 && (link & 0x1FF) <= 49) return NAV_LINK_ROVELO;
  return NAV_LINK_NOTHING;
}

// Takes 64 bits so that a sum beyond the 32-bit range can be wrapped before it is narrowed. Both
// limits themselves are left as they are.
S32 NAV_s32WrapX(S64 x) {
  if (x > NAV_X_LIMIT) {
    // The division rounds up to the fewest whole worlds that bring x back to the limit: an excess
    // of 1 or of exactly one width takes off one world, an excess of a width plus 1 takes off two.
    x -= ((x - NAV_X_LIMIT + NAV_WORLD_WIDTH - 1) / NAV_WORLD_WIDTH) * NAV_WORLD_WIDTH;
  } else if (x < -NAV_X_LIMIT) {
    x += ((-NAV_X_LIMIT - x + NAV_WORLD_WIDTH - 1) / NAV_WORLD_WIDTH) * NAV_WORLD_WIDTH;
  }
  return static_cast<S32>(x);
}

// Unlike x, y does not wrap: 10 beyond a limit gives the limit itself.
S32 NAV_s32ClampY(S64 y) {
  if (y > NAV_Y_LIMIT) return NAV_Y_LIMIT;
  if (y < -NAV_Y_LIMIT) return -NAV_Y_LIMIT;
  return static_cast<S32>(y);
}
