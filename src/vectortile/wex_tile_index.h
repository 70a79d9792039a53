// The quadtree index of a vector-tile chart file: one node per tile that has data, naming the
// file offsets of its four children and, per layer, where the tile's own block lies. The reader's
// members that walk it (finding a tile's node, reading a tile, collecting the tiles of a view)
// are members of WexFile, defined in wex_tile_index.cpp.
#pragma once

#include <map>
#include <memory>

#include "vectortile/wex_block.h"
#include "vectortile/wex_tile_id.h"

namespace Tarvel {

using TileFlags = UInt32;

// 16 bytes, the same layout in the file and in memory.
struct TilePointerStruct {
  static constexpr int STORED_SIZE = 16;
  Int32 LayerId = 0;
  TileFlags Flags = 0;  // carried to the caller unchanged
  Int64 Offset = 0;     // file offset of the tile's block; 0 or less: no tile
};

class WexTileIndex {
 public:
  WexTileIndex();
  // Reads one block at the descriptor's position and builds the node from it.
  explicit WexTileIndex(int fd);
  explicit WexTileIndex(const WexBlock& block);
  // A TileIndex block (4) has four child offsets in front of its records; any other kind is read
  // as a leaf. Records after the last whole 16-byte record are ignored.
  void init(const WexBlock& block);

  Int64 TopLeft() const { return children[0]; }
  Int64 TopRight() const { return children[1]; }
  Int64 BottomLeft() const { return children[2]; }
  Int64 BottomRight() const { return children[3]; }
  // The child offset of a quadrant; 0 for a quadrant outside 0-3.
  Int64 Child(int quadrant) const { return quadrant >= 0 && quadrant < 4 ? children[quadrant] : 0; }
  void SetChild(int quadrant, Int64 offset) {
    if (quadrant >= 0 && quadrant < 4) children[quadrant] = offset;
  }
  bool IsLeaf() const { return children[0] == 0 && children[1] == 0 && children[2] == 0 && children[3] == 0; }
  bool HasAllChildren() const { return children[0] != 0 && children[1] != 0 && children[2] != 0 && children[3] != 0; }
  bool HasSomeChildren() const { return !IsLeaf(); }
  int ContainsLayer(int layerId) const { return tiles.count(layerId) != 0 ? 1 : 0; }
  // The entry of the layer (an empty entry is added for a layer the node lacks).
  TilePointerStruct TilePointer(Int32 layerId) { return tiles[layerId]; }
  void Add(TilePointerStruct tilePointer) { tiles[tilePointer.LayerId] = tilePointer; }
  const std::map<Int32, TilePointerStruct>& Tiles() const { return tiles; }

 private:
  Int64 children[4];
  std::map<Int32, TilePointerStruct> tiles;
};
using WexTileIndexPtr = std::shared_ptr<WexTileIndex>;

// A tile to draw: its id and its entry for the requested layer.
struct RenderTile {
  TileIdPtr ptrTileId;
  TilePointerStruct pointer;
};

}  // namespace Tarvel
