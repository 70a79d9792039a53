// Tile addresses in the Web Mercator quadtree (level 0 one root tile over the whole world, every
// level splitting each tile into four), rectangles of tiles, and the conversions between degrees,
// Web Mercator metres ("RavickMM"), tiles and display levels.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "vectortile/wex_block.h"
#include "vectortile/wex_transform.h"
#include "vectortile/wex_vertex.h"

namespace Tarvel {

// Key layout of Encode: 29 bits of x, 29 of y, the level above.
inline constexpr UInt64 mask = 536870911;
inline constexpr int yShift = 29;
inline constexpr int levelShift = 58;

class TileId;
using TileIdPtr = std::shared_ptr<TileId>;

class TileId {
 public:
  WexTransformPtr TransformPtr;  // empty unless SetTransform was called

  TileId() = default;  // x, y and level zero
  TileId(int x, int y, int level) : x(x), y(y), level(level) {}
  // Copies x, y and level; the copy's transform is empty.
  TileId(const TileId& other) : x(other.x), y(other.y), level(other.level) {}
  // Copies all four: the target shares the source's transform.
  TileId& operator=(const TileId& other) = default;
  static TileId Root() { return TileId(0, 0, 0); }

  // x as stored, or wrapped into 0 .. 2^level - 1.
  int X(bool normalize) const;
  void SetX(int value) { x = value; }
  int Y() const { return y; }
  void SetY(int value) { y = value; }
  int Level() const { return level; }
  void SetLevel(int value) { level = value; }
  bool IsRoot() const { return level == 0; }
  bool operator==(const TileId& other) const { return x == other.x && y == other.y && level == other.level; }
  UInt64 Encode() const;

  // Moves by whole tiles, clamped to the world's edges (no wrap at the 180-degree meridian).
  TileId translate(int deltaX, int deltaY) const;
  TileId PanEast(int tileCount) const { return translate(tileCount, 0); }
  TileId PanWest(int tileCount) const { return translate(-tileCount, 0); }
  TileId PanSouth(int tileCount) const { return translate(0, tileCount); }
  TileId PanNorth(int tileCount) const { return translate(0, -tileCount); }
  TileId Child(Quadrant quadrant) const;
  // "This tile has no parent" at level 0 or below.
  TileId Parent() const;
  // The quadrant of the level-1 tile that holds this tile; "Cannot find quadrant of root tile".
  int GetQuadrant() const;
  // The quadrant of pixel (x, y) of a 256-pixel tile.
  static int GetQuadrant(int px, int py) { return (px >> 7) + 2 * (py >> 7); }
  TileIdPtr ChildForPoint(int px, int py) const { return std::make_shared<TileId>(Child(GetQuadrant(px, py))); }
  // The address inside the ancestor levelCount levels up; "Invalid level adjustment".
  TileIdPtr RelativeTileId(int levelCount) const;
  // 32-bit tile coordinates of a Web Mercator point; "Coordinate is not on the tile".
  Vertex32 GetVertex32(double east, double north) const;
  Vertex32 GetVertex32LL(double latitude, double longitude) const;
  void ToRootTile(double px, double py, double* rootX, double* rootY, UInt32 tileSize) const;
  void ToRootTile(Vertex32 vertex, double* rootX, double* rootY, UInt32 tileSize) const;
  void GetLocation(double px, double py, double* latitude, double* longitude, UInt32 tileSize) const;
  // The tile's own transform: its corners in root units through rootTransform.
  void SetTransform(Transform rootTransform, UInt32 tileSize);
  // "(x, y) [level]".
  std::string ToString() const;

 private:
  int x = 0;
  int y = 0;
  int level = 0;
};

class TileRange {
 public:
  TileId TL;
  TileId BR;
  TileRange(TileId& tl, TileId& br) : TL(tl), BR(br) {}
  TileRange(const TileRange& other) : TL(other.TL), BR(other.BR) {}
  bool Includes(const TileId* tileId) const;
  std::string ToString() const;
};

class WebMercator {
 public:
  static constexpr double er = 6378137.0;
  static constexpr double ec = 40075016.68557849;
  static constexpr double halfEC = 20037508.342789244;
  static constexpr double degreesToRadians = 0.017453292519943295;
  static constexpr double radiansToDegrees = 57.29577951308232;
  static constexpr double rootPixelsPerMMM = 6.698324247878052;
  static constexpr double rootMPP = 156543.03392804097;
  // The deepest level a key holds (29 bits of x and y).
  static constexpr int maxLevel = 29;

  // Process-wide; set while a chart file opens, read by the chart task.
  static std::atomic<double> minRatio;

  // Accepted when 0.1 < ratio < 8; anything else is ignored.
  static void SetMinRatio(double ratio);
  static double MinRatio() { return minRatio.load(std::memory_order_relaxed); }
  static double LonToX(double lon, bool normalize);
  static double LatToY(double lat);
  static double XToLon(double x);
  static double YToLat(double y);
  // Raises "Coordinate is not a number" for a coordinate that is not finite.
  static TileId GetTileId(int level, double east, double north);
  static TileId GetTileIdPPMMM(int viewPixelsPerMMM, double east, double north);
  static TileId GetTileIdLL(int viewPixelsPerMMM, double dLatitude, double dLongitude);
  static Coverage GetCoverage(const TileId& tileId);
  static void GetCoverageRect(const TileId& tileId, int* width, int* height, int* x, int* y);
  // The largest L with 2^L x minRatio <= scale (negative below minRatio); 0 for a scale that is
  // not finite and positive.
  static int Level(double scaleFactor);
  static int Level(int viewPixelsPerMMM);
  // A display level held within 0 .. maxLevel.
  static int ClampLevel(int level) { return level < 0 ? 0 : (level > maxLevel ? maxLevel : level); }
  static double LevelMpp(int level);
  static double RootScaleFactor(double mpp) { return rootMPP / mpp; }
};

}  // namespace Tarvel
