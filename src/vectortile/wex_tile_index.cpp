// Index nodes, and the reader's walks of the tile index: a tile's node, a tile's block or
// decoded vector tile, the tiles of a range or a view (split at the 180-degree meridian) and the
// tile at a position.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vectortile/wex_file.h"

namespace Tarvel {

// Walks the quadtree of index nodes in a chart file, from the header's tile offset down to the
// blocks that hold tile data. A lookup for one tile follows one child offset per level; a range
// search visits the children that touch the range and falls back to a coarser tile where finer
// data is missing. A view is first turned into a tile range, which is split where it leaves the
// world's sides. Nodes are read at the descriptor's position, so each seek is followed at once by
// its read.
static_assert(TilePointerStruct::STORED_SIZE == 16);

WexTileIndex::WexTileIndex() : children{0, 0, 0, 0} {}

WexTileIndex::WexTileIndex(int fd) : WexTileIndex() { init(WexBlock(fd)); }

WexTileIndex::WexTileIndex(const WexBlock& block) : WexTileIndex() { init(block); }

void WexTileIndex::init(const WexBlock& block) {
  const unsigned char* b = block.Data();
  const size_t size = static_cast<size_t>(block.DataSize());
  size_t at = 0;
  for (Int64& c : children) c = 0;
  if (block.ID() == WexBlockId_TileIndex) {
    if (size < 32) return;  // no room for the child offsets: no children, no records
    for (int q = 0; q < 4; q++) children[q] = WexGetI64(b + 8 * q);
    at = 32;
  }
  for (; at + TilePointerStruct::STORED_SIZE <= size; at += TilePointerStruct::STORED_SIZE) {
    TilePointerStruct p;
    p.LayerId = WexGetI32(b + at);
    p.Flags = WexGetU32(b + at + 4);
    p.Offset = WexGetI64(b + at + 8);
    // Skipped records never enter the map, so a layer that ContainsLayer finds in a node read from
    // the file has an offset above zero.
    if (p.Offset <= 0) continue;
    Add(p);
  }
}

// Reads one node per level, takes the child named by the tile's top bits and strips those bits:
// (2, 1) [2] goes to child 1 as (0, 1) [1], then to child 2 as (0, 0) [0], whose offset is
// returned without reading that node. A child offset of 0 on the way ends the search with 0.
Int64 WexFile::findTileIndex(Int64 offset, TileIdPtr tileId) {
  if (offset <= 0) return 0;
  if (tileId->Level() == 0) return offset;
  // Deeper than a key holds, or a negative level: no node (and the descent stays bounded).
  if (tileId->Level() < 0 || tileId->Level() > WebMercator::maxLevel) return 0;
  const WexTileIndex node(seekTo(offset));
  const int q = tileId->GetQuadrant();
  if (q < 0 || q > 3) return 0;
  return findTileIndex(node.Child(q), tileId->RelativeTileId(1));
}

Int64 WexFile::findTileIndex(TileIdPtr tileId) { return findTileIndex(wexfileHeader.TileOffset, std::move(tileId)); }

WexTileIndexPtr WexFile::getTileIndex(TileIdPtr tileId) {
  const Int64 offset = findTileIndex(std::move(tileId));
  if (offset <= 0) return WexTileIndexPtr();
  return std::make_shared<WexTileIndex>(seekTo(offset));
}

WexTileIndexPtr WexFile::getTileIndex(TileId tileId) { return getTileIndex(std::make_shared<TileId>(tileId)); }

WexBlockPtr WexFile::ReadTile(TileIdPtr tileId, int layerId) {
  const Int64 offset = findTileIndex(std::move(tileId));
  if (offset <= 0) return WexBlockPtr();
  WexTileIndex node(seekTo(offset));
  // This test must come before TilePointer, which adds an empty entry for a layer the node lacks
  // and would lead to a read at offset 0.
  if (node.ContainsLayer(layerId) == 0) return WexBlockPtr();
  return std::make_shared<WexBlock>(seekTo(node.TilePointer(layerId).Offset));
}

WexBlockPtr WexFile::ReadTile(int x, int y, int level, int layerId) { return ReadTile(std::make_shared<TileId>(x, y, level), layerId); }

WexVectorTilePtr WexFile::ReadVectorTile(TileIdPtr tileId, int layerId) {
  const Int64 offset = findTileIndex(std::move(tileId));
  if (offset <= 0) return WexVectorTilePtr();
  WexTileIndex node(seekTo(offset));
  if (node.ContainsLayer(layerId) == 0) {
    // The message is printed whatever debugLevel is, and the result is still null.
    if (node.ContainsLayer(1) != 0) {
      std::printf("we have one on layer 1\n");
      std::fflush(stdout);
    }
    return WexVectorTilePtr();
  }
  return std::make_shared<WexVectorTile>(seekTo(node.TilePointer(layerId).Offset));
}

WexVectorTilePtr WexFile::ReadVectorTile(int x, int y, int level, int layerId) {
  return ReadVectorTile(std::make_shared<TileId>(x, y, level), layerId);
}

// Returns the finest tiles found under this node, with the node's own tile last if it is needed.
// An empty result makes the parent add its own tile, so the area is still covered by coarser data.
std::vector<RenderTile> WexFile::findTiles(Int64 indexOffset, TileId* tileId, TileRange* prange, int layerId) {
  std::vector<RenderTile> result;
  if (indexOffset <= 0) return result;
  // The range's level bounds the descent; a tile deeper than a key holds is never searched.
  if (tileId->Level() > WebMercator::maxLevel) return result;
  // The count starts afresh with each walk from the root. It is needed beside the depth limit
  // because the number of nodes can grow fourfold with each level.
  if (tileId->Level() == 0) tileSearchReads = 0;
  if (++tileSearchReads > TILE_SEARCH_READS_MAX) throw WexException("tile index search too large");
  WexTileIndex node(seekTo(indexOffset));
  if (node.ContainsLayer(layerId) == 0) return result;
  bool needThisLevel = false;
  for (Int32 q : WexQuandrants) {
    TileId child = tileId->Child(q);
    if (!prange->Includes(&child)) continue;
    std::vector<RenderTile> sub = findTiles(node.Child(q), &child, prange, layerId);
    if (sub.empty()) needThisLevel = true;
    else result.insert(result.end(), sub.begin(), sub.end());
  }
  // The node's own tile is left out when each child in range gave tiles. At the range's own level
  // no child is in range, so the result is empty and the tile itself is added.
  if (!needThisLevel && !result.empty()) return result;
  RenderTile self;
  self.ptrTileId = std::make_shared<TileId>(tileId->X(true), tileId->Y(), tileId->Level());
  self.pointer = node.TilePointer(layerId);
  result.push_back(self);
  return result;
}

namespace {
void s_vShift(std::vector<RenderTile>& tiles, int sign) {
  for (RenderTile& t : tiles) {
    // The list can mix levels, so each tile moves by the world's width at its own level: with sign
    // -1, column 7 at level 3 and column 3 at level 2 both become -1.
    const Int64 span = Int64{1} << std::min(t.ptrTileId->Level(), 31);
    t.ptrTileId->SetX(static_cast<int>(t.ptrTileId->X(true) + sign * span));
  }
}
}  // namespace

// Parts of the range outside the world are searched separately, because Includes compares wrapped
// columns, and their tiles are then shifted back to where the view lies. At level 2, columns -1 to
// 1 are searched as 3, shifted to -1, and as 0 to 1. Columns 2 to 5 are searched as 2 to 3 and as
// 0 to 1, the latter shifted to 4 to 5.
std::vector<RenderTile> WexFile::FindTilesEx(TileRange* prange, int layerId) {
  const int level = prange->TL.Level();
  std::vector<RenderTile> result, result1, result2;
  if (debugLevel != 0) std::printf("WexFile::FindTilesEx Initial RANGE: %s\n", prange->ToString().c_str());
  // A range outside the levels a key holds has no tiles.
  if (level < 0 || level > WebMercator::maxLevel) return result;
  const Int64 max = Int64{1} << level;
  TileId root = TileId::Root();
  const Int64 start = wexfileHeader.TileOffset;
  const int tlx = prange->TL.X(false), brx = prange->BR.X(false);
  if (0 <= tlx && tlx < max && 0 <= brx && brx < max) {
    if (debugLevel != 0) std::printf("WexFile::FindTilesEx RANGE: %s\n", prange->ToString().c_str());
    result = findTiles(start, &root, prange, layerId);
  } else {
    TileRange range(*prange);
    if (tlx < 0) {
      range.BR.SetX(-1);
      if (debugLevel != 0) std::printf("WexFile::FindTilesEx RANGE1: %s\n", range.ToString().c_str());
      result = findTiles(start, &root, &range, layerId);
      s_vShift(result, -1);
      range.TL.SetX(0);
    }
    if (brx < max) {
      range.BR.SetX(prange->BR.X(true));
      if (debugLevel != 0) std::printf("WexFile::FindTilesEx RANGE: %s\n", range.ToString().c_str());
      result1 = findTiles(start, &root, &range, layerId);
    } else {
      range.BR.SetX(static_cast<int>(max - 1));
      if (debugLevel != 0) std::printf("WexFile::FindTilesEx RANGE: %s\n", range.ToString().c_str());
      result1 = findTiles(start, &root, &range, layerId);
      range.TL.SetX(static_cast<int>(max));
      range.BR.SetX(brx);
      if (debugLevel != 0) std::printf("WexFile::FindTilesEx RANGE2: %s\n", range.ToString().c_str());
      result2 = findTiles(start, &root, &range, layerId);
      s_vShift(result2, 1);
    }
  }
  // Reversing puts a coarse tile ahead of the finer ones found beneath it, so drawing in list
  // order lays detail on top. Each part is reversed on its own, which keeps the parts in
  // west-to-east order.
  std::reverse(result.begin(), result.end());
  std::reverse(result1.begin(), result1.end());
  std::reverse(result2.begin(), result2.end());
  result.insert(result.end(), result1.begin(), result1.end());
  result.insert(result.end(), result2.begin(), result2.end());
  if (debugLevel != 0) {
    std::printf("WexFile::FindTilesEx result count = %zu\n", result.size());
    if (!result.empty()) {
      std::printf("WexFile::FindTilesEx Tile List:%zu\n", result.size());
      for (size_t i = 0; i < result.size(); i++) std::printf("index =%zu; tile = %s\n", i, result[i].ptrTileId->ToString().c_str());
    }
    std::fflush(stdout);
  }
  return result;
}

TileRange WexFile::ViewRange(POINT centerMM, POINT bitmapSizePX, double mpp, double rotationRad) {
  const int level = WebMercator::ClampLevel(WebMercator::Level(WebMercator::RootScaleFactor(mpp)));
  const Transform root = Transform::RootTransform(bitmapSizePX.x, bitmapSizePX.y, centerMM.x, centerMM.y, rotationRad, mpp);
  const KPoint corners[4] = {root.ToDest(KPoint(0, 0)), root.ToDest(KPoint(bitmapSizePX.x, 0)), root.ToDest(KPoint(0, bitmapSizePX.y)),
                             root.ToDest(KPoint(bitmapSizePX.x, bitmapSizePX.y))};
  double minX = corners[0].X, maxX = corners[0].X, minY = corners[0].Y, maxY = corners[0].Y;
  for (const KPoint& c : corners) {
    minX = std::min(minX, c.X);
    maxX = std::max(maxX, c.X);
    minY = std::min(minY, c.Y);
    maxY = std::max(maxY, c.Y);
  }
  // y is held to the world, but x is left free: a value below 0 or above 1 shows FindTilesEx that
  // the view crosses the 180-degree meridian.
  minY = std::clamp(minY, 0.0, 1.0);
  maxY = std::clamp(maxY, 0.0, 1.0);
  const double mul = std::pow(2.0, level);
  // The range includes both corners and is rounded outwards, so it may hold a column or row beyond
  // the view: at level 2, x from 0.3 to 0.6 scales to 1.2 and 2.4 and gives columns 1 to 3.
  TileId tl(WexSaturatingInt(std::floor(minX * mul)), WexSaturatingInt(std::floor(minY * mul)), level);
  TileId br(WexSaturatingInt(std::ceil(maxX * mul)), WexSaturatingInt(std::ceil(maxY * mul)), level);
  return TileRange(tl, br);
}

std::vector<RenderTile> WexFile::FindTilesEx(POINT centerMM, POINT bitmapSizePX, double mpp, double rotationRad, int layerId) {
  if (debugLevel != 0) {
    std::printf("WexFile::FindTilesEx center MM: x = %d; y = %d; size(pix): x = %d; y = %d; angle(rad): %f; scale factor: %f\n",
                static_cast<int>(centerMM.x), static_cast<int>(centerMM.y), static_cast<int>(bitmapSizePX.x),
                static_cast<int>(bitmapSizePX.y), rotationRad, WebMercator::RootScaleFactor(mpp));
  }
  TileRange range = ViewRange(centerMM, bitmapSizePX, mpp, rotationRad);
  if (debugLevel != 0) std::printf("level : %d\n", range.TL.Level());
  return FindTilesEx(&range, layerId);
}

// Works by arithmetic without reading the index, so true does not mean the file has this tile. On
// false both outputs keep their values; latitude 91 is such a case, since its northing is NaN.
bool WexFile::TileAtLatLon(int pixelsPerMMM, double dLatitude, double dLongitude, TileId* tile, Coverage* tileCoverage) {
  try {
    const double east = WebMercator::LonToX(dLongitude, true), north = WebMercator::LatToY(dLatitude);
    *tile = WebMercator::GetTileId(WebMercator::ClampLevel(WebMercator::Level(pixelsPerMMM)), east, north);
  } catch (const std::exception&) {
    return false;
  }
  *tileCoverage = WebMercator::GetCoverage(*tile);
  return true;
}

}  // namespace Tarvel
