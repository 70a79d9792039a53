// Field-by-field codecs of the fishing-area engine's file records.

#include "fishing/sfs_records.h"

#include <cstring>

namespace {

U16 get16(const U8* p) { return static_cast<U16>(p[0] | p[1] << 8); }
U32 get32(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
// Low byte first; bits above the sixteenth are dropped, which put32 relies on for its lower half.
void put16(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void put32(U8* p, U32 v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
// The first value lands in the low half: nibbles(3, 10) is 0xA3. The masks keep a large value out
// of its neighbour.
U8 nibbles(U32 low, U32 high) { return static_cast<U8>((low & 0xF) | (high & 0xF) << 4); }
// The first value takes the lowest bits: pairs(1, 2, 3, 0) is 1 + 8 + 48 = 0x39.
U8 pairs(U32 a, U32 b, U32 c, U32 d) {
  return static_cast<U8>((a & 3) | (b & 3) << 2 | (c & 3) << 4 | (d & 3) << 6);
}

}  // namespace

void SFS_vReadOutputHeader(const U8 (&b)[SFS_OUTPUT_HEADER_BYTES], COutputHeader* h) {
  h->compress_filesize = get32(b);
  h->uncompress_filesize = get32(b + 4);
  // The cast through S16 brings the sign back: bytes FF FF read as -1.
  h->width = static_cast<S16>(get16(b + 8));
  h->height = static_cast<S16>(get16(b + 10));
}

void SFS_vWriteOutputHeader(const COutputHeader& h, U8 (&b)[SFS_OUTPUT_HEADER_BYTES]) {
  put32(b, h.compress_filesize);
  put32(b + 4, h.uncompress_filesize);
  put16(b + 8, static_cast<U16>(h.width));
  put16(b + 10, static_cast<U16>(h.height));
}

// The offsets and the low-half-first order must match SFS_vWriteCell field for field, or cells
// change when written back.
void SFS_vReadCell(const U8 (&b)[SFS_CELL_BYTES], CSfsData* c) {
  c->delta = get16(b);
  c->depth = get16(b + 2);
  c->plan = b[4] & 0xF;
  c->prof = b[4] >> 4;
  c->aspect = b[5] & 0xF;
  c->slope = b[5] >> 4;
  c->dropoffDist = b[6] & 0xF;
  c->shorelineDist = b[6] >> 4;
  c->boatrampDist = b[7] & 0xF;
  c->vegetationDist = b[7] >> 4;
  c->shallowDist = b[8] & 0xF;
  c->deepDist = b[8] >> 4;
  c->pointsDist = b[9] & 0xF;
  c->insidebendsDist = b[9] >> 4;
  c->ledgesDist = b[10] & 0xF;
  c->sharpslopeDist = b[10] >> 4;
  c->inletsDist = b[11] & 0xF;
  c->covesDist = b[11] >> 4;
  c->mainlakeDist = b[12] & 0xF;
  c->region = b[12] >> 4;
  c->springMorning = b[13] & 3;
  c->springMidday = (b[13] >> 2) & 3;
  c->springAfternoon = (b[13] >> 4) & 3;
  c->summerMorning = (b[13] >> 6) & 3;
  c->summerMidday = b[14] & 3;
  c->summerAfternoon = (b[14] >> 2) & 3;
  c->autumnMorning = (b[14] >> 4) & 3;
  c->autumnMidday = (b[14] >> 6) & 3;
  c->autumnAfternoon = b[15] & 3;
  c->spare = b[15] >> 2;
}

void SFS_vWriteCell(const CSfsData& c, U8 (&b)[SFS_CELL_BYTES]) {
  put16(b, c.delta);
  put16(b + 2, c.depth);
  b[4] = nibbles(c.plan, c.prof);
  b[5] = nibbles(c.aspect, c.slope);
  b[6] = nibbles(c.dropoffDist, c.shorelineDist);
  b[7] = nibbles(c.boatrampDist, c.vegetationDist);
  b[8] = nibbles(c.shallowDist, c.deepDist);
  b[9] = nibbles(c.pointsDist, c.insidebendsDist);
  b[10] = nibbles(c.ledgesDist, c.sharpslopeDist);
  b[11] = nibbles(c.inletsDist, c.covesDist);
  b[12] = nibbles(c.mainlakeDist, c.region);
  b[13] = pairs(c.springMorning, c.springMidday, c.springAfternoon, c.summerMorning);
  b[14] = pairs(c.summerMidday, c.summerAfternoon, c.autumnMorning, c.autumnMidday);
  // The last byte is the odd one: two bits of season data and six spare bits, kept so that a cell
  // read and written again gives the same bytes.
  b[15] = static_cast<U8>((c.autumnAfternoon & 3) | (c.spare & 0x3F) << 2);
}

// The distance lies across depth, plan, prof, aspect and slope, so the cell is packed again and
// read as one number.
U32 SFS_u32EscapeDistance(const CSfsData& c) {
  U8 b[SFS_CELL_BYTES];
  SFS_vWriteCell(c, b);
  return get32(b + 2);
}

// A distance of 70000 is 0x11170: depth becomes 0x1170 = 4464, plan becomes 1, and the other
// fields after delta are zero.
CSfsData SFS_EscapeCell(U32 u32Distance) {
  U8 b[SFS_CELL_BYTES] = {};
  put16(b, SFS_ESCAPE_DELTA);
  put32(b + 2, u32Distance);
  CSfsData c{};
  SFS_vReadCell(b, &c);
  return c;
}

void SFS_vReadLakeInfo(const U8 (&b)[SFS_LAKE_INFO_BYTES], S_SingleLakeInfo* p) {
  p->s32Width = static_cast<S32>(get32(b));
  p->s32Height = static_cast<S32>(get32(b + 4));
  p->s32TotalPoints = static_cast<S32>(get32(b + 8));
  std::memcpy(p->cLakeName, b + 12, sizeof p->cLakeName);
  // The field may be full to its last byte, so the end is forced; a name of 128 characters loses
  // its last one.
  p->cLakeName[sizeof p->cLakeName - 1] = '\0';
  p->s32MaxDepth = static_cast<S32>(get32(b + 140));
}

void SFS_vWriteLakeInfo(const S_SingleLakeInfo& p, U8 (&b)[SFS_LAKE_INFO_BYTES]) {
  // Clears the whole record, as b is a reference to the array. The bytes behind a short name are
  // then zero and not left over from the caller.
  std::memset(b, 0, sizeof b);
  put32(b, static_cast<U32>(p.s32Width));
  put32(b + 4, static_cast<U32>(p.s32Height));
  put32(b + 8, static_cast<U32>(p.s32TotalPoints));
  // Stops at 127 characters, so at least one zero byte stays before the depth at 12 + 128 = 140.
  const size_t n = strnlen(p.cLakeName, sizeof p.cLakeName - 1);
  std::memcpy(b + 12, p.cLakeName, n);
  put32(b + 140, static_cast<U32>(p.s32MaxDepth));
}
