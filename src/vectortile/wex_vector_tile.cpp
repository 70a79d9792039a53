// Vector tile decoding: the header and table checks, records in place, vertex widening and the
// two transforms, text hints.
#include "vectortile/wex_vector_tile.h"

#include <cmath>
#include <cstdio>

namespace Tarvel {

// Decodes one vector tile from a byte buffer that stays in its stored form. Both loading
// constructors end in checkTables, which fills tileHeader; the record accessors then turn an index
// into a bounds-checked position and decode the fields there. Vertices go on through one of two
// transforms to rounded integer points. Those transforms must be set before points are asked for,
// since a default transform sends every vertex to (0, 0). The significant-bit count and the text
// hint map are worked out on first use and kept in the tile.
static_assert(VectorTileHeader::STORED_SIZE == 28);
// The header's count methods divide by literal 12 and 8 while record steps by STORED_SIZE, so
// these sizes must agree with those literals.
static_assert(VectorObjectStruct::STORED_SIZE == 12 && RingStruct::STORED_SIZE == 8);
static_assert(ChainStruct::STORED_SIZE == 12 && TextHintStruct::STORED_SIZE == 8);

namespace {
// Bytes for one X and Y pair. Everything but 0 and 1 counts as 8 bytes, which fits because
// checkTables admits only encodings 0 to 2.
int s_VertexSize(UInt8 encoding) { return encoding == 0 ? 2 : (encoding == 1 ? 4 : 8); }
// Pixels and metres of a vertex, rounded and held within +-2^30: a far tile under a large scale
// must not overflow, and the fill and the line drawing take such values as they come. A value
// that is not a number gives 0, an infinite one the nearer bound.
int s_RoundToInt(double v) {
  constexpr double limit = 1073741824.0;
  if (std::isnan(v)) return 0;
  if (v >= limit) return 1 << 30;
  if (v <= -limit) return -(1 << 30);
  return WexSaturatingRound(v);
}
}  // namespace

// The zeroed header gives every table a count of 0, so any lookup by index throws until a real
// tile is assigned.
WexVectorTile::WexVectorTile() = default;

WexVectorTile::WexVectorTile(int fd) : WexBlock(fd) { checkTables(); }

WexVectorTile::WexVectorTile(std::vector<unsigned char> tileData) {
  data = std::move(tileData);
  dataSize = static_cast<UInt32>(data.size());
  // Gives a tile made from memory a block header of its own, with the data length as its size.
  header = WexBlockHeader(WexBlockId_VectorTile, WexBlockFlags_None, 0, static_cast<Int32>(dataSize));
  checkTables();
}

void WexVectorTile::checkTables() {
  // Must come first: the reads below touch bytes 0 to 27 without further checks.
  if (dataSize < static_cast<UInt32>(VectorTileHeader::STORED_SIZE)) throw WexException("corrupt tile");
  const unsigned char* b = data.data();
  tileHeader.HeaderSize = b[0];
  tileHeader.VertexEncoding = b[1];
  tileHeader.InsignificantBits = b[2];
  tileHeader.Reserved = b[3];
  tileHeader.ObjectTableOffset = WexGetI32(b + 4);
  tileHeader.RingTableOffset = WexGetI32(b + 8);
  tileHeader.ChainTableOffset = WexGetI32(b + 12);
  tileHeader.VertexTableOffset = WexGetI32(b + 16);
  tileHeader.TextHintTableOffset = WexGetI32(b + 20);
  tileHeader.EndOfTablesOffset = WexGetI32(b + 24);
  if (tileHeader.VertexEncoding > WexVertexEncoding_U32) throw WexException("Unrecognized vertex encoding");
  // A signed 64-bit copy, so the comparisons with signed offsets below are not turned into
  // unsigned ones.
  const Int64 size = dataSize;
  const Int32 order[6] = {tileHeader.ObjectTableOffset, tileHeader.RingTableOffset,     tileHeader.ChainTableOffset,
                          tileHeader.VertexTableOffset, tileHeader.TextHintTableOffset, tileHeader.EndOfTablesOffset};
  if (tileHeader.HeaderSize > size) throw WexException("corrupt tile");
  for (int i = 0; i < 6; i++) {
    // Offsets may be equal, which makes an empty table, but may not decrease. The count methods
    // subtract neighbouring offsets and rely on the result not being negative.
    if (order[i] < 0 || order[i] > size || (i > 0 && order[i] < order[i - 1])) throw WexException("corrupt tile");
  }
}

Int32 WexVectorTile::VertexTableCount() const {
  // Integer division ignores a trailing partial vertex: 22 bytes of U16 vertices count as 5.
  return (tileHeader.TextHintTableOffset - tileHeader.VertexTableOffset) / s_VertexSize(tileHeader.VertexEncoding);
}

// The single gate for reading table records. The returned pointer points into data and is valid
// only while that buffer is unchanged, so the accessors copy the fields out at once.
const unsigned char* WexVectorTile::record(Int32 index, Int32 count, Int64 tableStart, int size) const {
  if (index < 0 || index >= count) throw WexException("corrupt tile");
  // Computed in 64 bits because a large index times a record size of 12 would overflow 32.
  const Int64 at = tableStart + static_cast<Int64>(index) * size;
  if (at < 0 || at + size > static_cast<Int64>(dataSize)) throw WexException("corrupt tile");
  return data.data() + at;
}

VectorObjectStruct WexVectorTile::VectorObjectAtIndex(Int32 index) const {
  // Object records are addressed from HeaderSize, while their count comes from two table offsets,
  // so the byte check in record is needed as well as the index check.
  const unsigned char* p = record(index, ObjectTableCount(), tileHeader.HeaderSize, VectorObjectStruct::STORED_SIZE);
  return VectorObjectStruct{WexGetI32(p), WexGetI32(p + 4), WexGetU16(p + 8), p[10], p[11]};
}

RingStruct WexVectorTile::RingStructAtIndex(Int32 index) const {
  const unsigned char* p = record(index, RingTableCount(), tileHeader.RingTableOffset, RingStruct::STORED_SIZE);
  return RingStruct{WexGetI32(p), WexGetI32(p + 4)};
}

ChainStruct WexVectorTile::ChainStructAtIndex(Int32 index) const {
  const unsigned char* p = record(index, ChainTableCount(), tileHeader.ChainTableOffset, ChainStruct::STORED_SIZE);
  // Bytes 6 and 7 of the record are skipped; VertexIndex starts at byte 8.
  return ChainStruct{WexGetI32(p), p[4], p[5], WexGetI32(p + 8)};
}

TextHintStruct WexVectorTile::TextHintAtIndex(Int32 index) const {
  const unsigned char* p = record(index, TextHintTableCount(), tileHeader.TextHintTableOffset, TextHintStruct::STORED_SIZE);
  return TextHintStruct{WexGetI32(p), WexGetI32(p + 4)};
}

Vertex8 WexVectorTile::Vertex8AtIndex(Int32 index) const {
  // The stride is fixed by the method, not by the header's encoding, so the caller has to pick the
  // matching accessor, as VertexAtIndex does.
  const unsigned char* p = record(index, (tileHeader.TextHintTableOffset - tileHeader.VertexTableOffset) / 2, tileHeader.VertexTableOffset, 2);
  return Vertex8{p[0], p[1]};
}

Vertex16 WexVectorTile::Vertex16AtIndex(Int32 index) const {
  const unsigned char* p = record(index, (tileHeader.TextHintTableOffset - tileHeader.VertexTableOffset) / 4, tileHeader.VertexTableOffset, 4);
  return Vertex16{WexGetU16(p), WexGetU16(p + 2)};
}

Vertex32 WexVectorTile::Vertex32AtIndex(Int32 index) const {
  const unsigned char* p = record(index, (tileHeader.TextHintTableOffset - tileHeader.VertexTableOffset) / 8, tileHeader.VertexTableOffset, 8);
  return Vertex32{WexGetU32(p), WexGetU32(p + 4)};
}

Vertex32 WexVectorTile::VertexAtIndex(Int32 index) const {
  switch (tileHeader.VertexEncoding) {
    case WexVertexEncoding_U8: {
      const Vertex8 v = Vertex8AtIndex(index);
      return Vertex32{v.X, v.Y};
    }
    case WexVertexEncoding_U16: {
      const Vertex16 v = Vertex16AtIndex(index);
      return Vertex32{v.X, v.Y};
    }
    default:
      return Vertex32AtIndex(index);
  }
}

Vertex32 WexVectorTile::ConvertVertexAtIndexToVertex32(Int32 index) const {
  // Here a U8 coordinate of 0xAB becomes 0xABABABAB, whereas VertexAtIndex leaves it at 0xAB.
  return Vertex::ToVertex32(VertexAtIndex(index), VertexEncoding());
}

void WexVectorTile::SetPixelTransform(Transform transform) {
  tileCoordsToPixels = transform;
  transformsCreated = true;
}

void WexVectorTile::SetTarvelTransform(Transform transform) {
  tileCoordsToTarvelMM = transform;
  transformsCreated = true;
}

// Feeds the stored, unwidened coordinates to the transform, which must therefore expect the tile's
// own units, 0 to 255 for U8. With A = 2, B = 0 and C = 10, a stored X of 100 gives 210.
POINT WexVectorTile::applyTransformToIndex(Int32 index, const Transform& transform) {
  transformsCreated = true;
  const Vertex32 v = VertexAtIndex(index);
  const KPoint p = transform.ToDest(KPoint(static_cast<double>(v.X), static_cast<double>(v.Y)));
  return POINT{s_RoundToInt(p.X), s_RoundToInt(p.Y)};
}

POINT WexVectorTile::PixelAtIndex(Int32 index) { return applyTransformToIndex(index, tileCoordsToPixels); }

// Derives how many high bits of a coordinate carry data: U16 with 4 insignificant bits leaves 12.
// A U8 tile passes only with 0 insignificant bits, as 1 would leave 7.
void WexVectorTile::setVertexSignificantBits() {
  const int width = tileHeader.VertexEncoding == 0 ? 8 : (tileHeader.VertexEncoding == 1 ? 16 : 32);
  if (tileHeader.InsignificantBits >= width) throw WexException("no significant bits");
  vertexSignificantBits = width - tileHeader.InsignificantBits;
  if (vertexSignificantBits < 8) throw WexException("too few significant bits");
}

POINT WexVectorTile::PixelAtIndex(Int32 index, WexGeometryType geometry) {
  // -1 marks the count as not yet computed. This runs before the geometry is looked at, so a point
  // can raise the header errors too.
  if (vertexSignificantBits == -1) setVertexSignificantBits();
  const Vertex32 v = VertexAtIndex(index);
  UInt32 x = v.X, y = v.Y;
  // Point types and the types ending in 63 are not listed, so their coordinates keep their stored
  // low bits.
  const bool filled = geometry == WexGeometryType_Line || geometry == WexGeometryType_Area ||
                      geometry == WexGeometryType_VirtualLine || geometry == WexGeometryType_VirtualArea;
  if (tileHeader.InsignificantBits != 0 && filled) {
    const int s = vertexSignificantBits;
    // Shifting a 32-bit value by 32 or more is undefined, and 2 * s can reach 62.
    auto shr = [](UInt32 value, int shift) { return shift >= 32 ? 0u : value >> shift; };
    // Repeats the significant bits downwards, assuming the insignificant ones are stored as zero.
    // For U16 with s = 12, 0xABC0 becomes 0xABCA and 0xFFF0 becomes 0xFFFF, so the largest value
    // reaches the tile's edge.
    x |= shr(x, s);
    // The value already holds two copies, so this shift makes four. They cover 32 bits only when s
    // is at least 8, the minimum set by setVertexSignificantBits.
    x |= shr(x, 2 * s);
    y |= shr(y, s);
    y |= shr(y, 2 * s);
  }
  const KPoint p = tileCoordsToPixels.ToDest(KPoint(static_cast<double>(x), static_cast<double>(y)));
  return POINT{s_RoundToInt(p.X), s_RoundToInt(p.Y)};
}

POINT WexVectorTile::TarvelMMAtIndex(Int32 index) { return applyTransformToIndex(index, tileCoordsToTarvelMM); }

// Takes a position in the same units as stored vertices, fractions allowed, and reads no table.
// The pointer is dereferenced unchecked and must not be null.
POINT WexVectorTile::PixelAtTileCoords(const KPoint* source) const {
  const KPoint p = tileCoordsToPixels.ToDest(*source);
  return POINT{s_RoundToInt(p.X), s_RoundToInt(p.Y)};
}

void WexVectorTile::loadTextHints() {
  std::printf("Load text hints\n");
  std::fflush(stdout);
  const Int32 count = TextHintTableCount();
  for (Int32 i = 0; i < count; i++) {
    const TextHintStruct h = TextHintAtIndex(i);
    // Assignment lets a later hint for the same feature replace an earlier one.
    textHintIndex[h.FeatureId] = h.VertexOffset;
    std::printf("%d: thi[%d] = %d\n", static_cast<int>(i), static_cast<int>(h.FeatureId), static_cast<int>(h.VertexOffset));
    std::fflush(stdout);
  }
  // Set for an empty table too, so a tile without hints is not scanned again.
  textHintsLoaded = true;
}

Int32 WexVectorTile::TextHintIndexForFeature(Int32 featureId) {
  // The first lookup fills the map, so first calls from several threads need locking by the
  // caller.
  if (!textHintsLoaded) loadTextHints();
  const auto it = textHintIndex.find(featureId);
  return it == textHintIndex.end() ? -1 : it->second;
}

}  // namespace Tarvel
