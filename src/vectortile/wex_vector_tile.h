// One vector tile: a block whose data holds the objects, rings, chains, quantised vertices and
// text hints of one tile, read in place. Every table offset is checked against the data when the
// tile is made and every record index against its table's count, so a corrupt tile raises
// "corrupt tile" instead of being read outside its block.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/types.h"
#include "vectortile/wex_block.h"
#include "vectortile/wex_transform.h"
#include "vectortile/wex_vertex.h"

namespace Tarvel {

// The 28-byte header at offset 0 of the tile data.
struct VectorTileHeader {
  static constexpr int STORED_SIZE = 28;
  UInt8 HeaderSize;
  UInt8 VertexEncoding;
  UInt8 InsignificantBits;
  UInt8 Reserved;
  Int32 ObjectTableOffset;
  Int32 RingTableOffset;
  Int32 ChainTableOffset;
  Int32 VertexTableOffset;
  Int32 TextHintTableOffset;
  Int32 EndOfTablesOffset;
};

// 12 bytes per object.
struct VectorObjectStruct {
  static constexpr int STORED_SIZE = 12;
  Int32 FeatureId;
  Int32 GeometryIndex;
  UInt16 Count;
  UInt8 RenderHints;
  UInt8 GeometryType;
  int MinLevel() const { return RenderHints & 0x1F; }
  bool HasRenderOverrides() const { return (RenderHints & 0x20) == 0; }
  bool HideLabel() const { return (RenderHints & 0x40) != 0; }
};

// 8 bytes per ring: Count chains from ChainIndex.
struct RingStruct {
  static constexpr int STORED_SIZE = 8;
  Int32 Count;
  Int32 ChainIndex;
};

enum WexChainFlags : UInt8 {
  WexChainFlags_None = 0,
  WexChainFlags_Edge = 1,  // line drawing skips the chain
};

// 12 bytes per chain: Count vertices from VertexIndex.
struct ChainStruct {
  static constexpr int STORED_SIZE = 12;
  Int32 Count;
  UInt8 Reserved;
  UInt8 Flags;
  Int32 VertexIndex;
};

// 8 bytes per text hint.
struct TextHintStruct {
  static constexpr int STORED_SIZE = 8;
  Int32 FeatureId;
  Int32 VertexOffset;
};

class WexVectorTile : public WexBlock {
 public:
  // Reads one block at the descriptor's position and checks its tables.
  explicit WexVectorTile(int fd);
  // A tile of data already in memory (the tables are checked).
  explicit WexVectorTile(std::vector<unsigned char> tileData);
  WexVectorTile();

  const VectorTileHeader& Header() const { return tileHeader; }
  Int32 ObjectTableSize() const { return tileHeader.RingTableOffset - tileHeader.ObjectTableOffset; }
  Int32 ObjectTableCount() const { return static_cast<Int32>(static_cast<UInt32>(ObjectTableSize()) / 12u); }
  Int32 TextHintTableSize() const { return tileHeader.EndOfTablesOffset - tileHeader.TextHintTableOffset; }
  Int32 TextHintTableCount() const { return static_cast<Int32>(static_cast<UInt32>(TextHintTableSize()) / 8u); }
  Int32 RingTableCount() const { return (tileHeader.ChainTableOffset - tileHeader.RingTableOffset) / 8; }
  Int32 ChainTableCount() const { return (tileHeader.VertexTableOffset - tileHeader.ChainTableOffset) / 12; }
  Int32 VertexTableCount() const;
  WexVertexEncoding VertexEncoding() const { return static_cast<WexVertexEncoding>(tileHeader.VertexEncoding); }
  int InsignificantBits() const { return tileHeader.InsignificantBits; }
  Int32 VertexTableOffset() const { return tileHeader.VertexTableOffset; }

  // Records by index; "corrupt tile" for an index outside its table.
  VectorObjectStruct VectorObjectAtIndex(Int32 index) const;
  RingStruct RingStructAtIndex(Int32 index) const;
  ChainStruct ChainStructAtIndex(Int32 index) const;
  TextHintStruct TextHintAtIndex(Int32 index) const;
  Vertex8 Vertex8AtIndex(Int32 index) const;
  Vertex16 Vertex16AtIndex(Int32 index) const;
  Vertex32 Vertex32AtIndex(Int32 index) const;

  // The index offset records after first (an object's geometry, a ring's chains, a chain's
  // vertices), summed without overflow: -1, outside every table, when it leaves 0 .. 2^31 - 1.
  static Int32 RecordIndex(Int32 first, Int64 offset) {
    const Int64 index = static_cast<Int64>(first) + offset;
    return index < 0 || index > 0x7FFFFFFF ? -1 : static_cast<Int32>(index);
  }

  UInt32 MaxVertexValue() const { return Vertex::MaxVertexValue(VertexEncoding()); }
  // The stored X and Y, zero-extended, not widened.
  Vertex32 VertexAtIndex(Int32 index) const;
  Vertex32 ConvertVertexAtIndexToVertex32(Int32 index) const;

  void SetPixelTransform(Transform transform);
  void SetTarvelTransform(Transform transform);
  void createTransforms() { transformsCreated = true; }
  POINT PixelAtIndex(Int32 index);
  // Lines and areas get their insignificant bits filled; "no significant bits" or "too few
  // significant bits" when the header leaves fewer than 8.
  POINT PixelAtIndex(Int32 index, WexGeometryType geometry);
  POINT TarvelMMAtIndex(Int32 index);
  POINT TarvelMMAtTextHintIndex(Int32 index) { return TarvelMMAtIndex(index); }
  // Pixel coordinates are rounded and held within +-2^30 (not a number: 0).
  POINT PixelAtTileCoords(const KPoint* source) const;
  // The VertexOffset of the feature's (last) text hint, -1 when the tile has none.
  Int32 TextHintIndexForFeature(Int32 featureId);
  int VertexSignificantBits() const { return vertexSignificantBits; }

 private:
  void checkTables();
  POINT applyTransformToIndex(Int32 index, const Transform& transform);
  void setVertexSignificantBits();
  void loadTextHints();
  // Start of record index of a table, after the index and bounds checks.
  const unsigned char* record(Int32 index, Int32 count, Int64 tableStart, int size) const;

  VectorTileHeader tileHeader{};
  bool textHintsLoaded = false;
  bool transformsCreated = false;
  std::map<int, int> textHintIndex;
  Transform tileCoordsToPixels;
  Transform tileCoordsToTarvelMM;
  int vertexSignificantBits = -1;
};
using WexVectorTilePtr = std::shared_ptr<WexVectorTile>;

}  // namespace Tarvel
