// Tile addressing and the Web Mercator conversions.
#include "vectortile/wex_tile_id.h"

#include <cmath>

namespace Tarvel {

// Converts between degrees, Web Mercator metres, tile addresses and positions on a tile, by
// arithmetic on the world's width and 2^level. Degrees become metres first, and metres then become
// a tile. Rows count from the north, so y is flipped wherever metres meet tiles. The ratio set
// here is shared state: both Level overloads read it, so changing it moves the scales at which
// levels change.
std::atomic<double> WebMercator::minRatio{0.5744};

namespace {
// 2^level as a 64-bit count (levels are below 32 wherever it is used).
Int64 s_Span(int level) { return level <= 0 ? 1 : (level >= 62 ? (Int64{1} << 62) : (Int64{1} << level)); }
}  // namespace

// Adding n brings a negative remainder into range, and the outer remainder turns a result of n
// back into 0: at level 2, -1 gives 3 and -4 gives 0.
int TileId::X(bool normalize) const {
  if (!normalize) return x;
  const Int64 n = s_Span(level);
  if (x >= 0) return static_cast<int>(x % n);
  return static_cast<int>((n + (x % n)) % n);
}

// The fields are added without masking, so x and y must lie within 0 to 2^29 - 1; a larger or
// negative value would carry into the neighbouring field.
UInt64 TileId::Encode() const {
  return (static_cast<UInt64>(static_cast<Int64>(level)) << levelShift) + (static_cast<UInt64>(static_cast<Int64>(y)) << yShift) +
         static_cast<UInt64>(static_cast<Int64>(x));
}

TileId TileId::translate(int deltaX, int deltaY) const {
  const Int64 top = s_Span(level) - 1;
  auto clamp = [top](Int64 v) { return static_cast<int>(v < 0 ? 0 : (v > top ? top : v)); };
  return TileId(clamp(Int64{x} + deltaX), clamp(Int64{y} + deltaY), level);
}

TileId TileId::Child(Quadrant quadrant) const {
  return TileId(static_cast<int>(2 * Int64{x} + (quadrant & 1)), static_cast<int>(2 * Int64{y} + ((quadrant >> 1) & 1)), level + 1);
}

TileId TileId::Parent() const {
  if (level <= 0) throw WexException("This tile has no parent");
  return TileId(x >> 1, y >> 1, level - 1);
}

// The top bits of x and y at this level form the quadrant: (5, 2) [3] shifts by 2 to 1 and 0,
// giving 1. WexFile::findTileIndex pairs this with RelativeTileId(1) to descend from the root.
int TileId::GetQuadrant() const {
  if (level <= 0) throw WexException("Cannot find quadrant of root tile");
  const int shift = level - 1 > 31 ? 31 : level - 1;
  return (x >> shift) + 2 * (y >> shift);
}

// Keeps the low newLevel bits and drops those that named the ancestor: (5, 2) [3] with levelCount
// 1 becomes (1, 2) [2].
TileIdPtr TileId::RelativeTileId(int levelCount) const {
  const int newLevel = level - levelCount;
  if (newLevel < 0) throw WexException("Invalid level adjustment");
  const auto m = static_cast<int>(s_Span(newLevel > 31 ? 31 : newLevel) - 1);
  return std::make_shared<TileId>(x & m, y & m, newLevel);
}

// Scales the tile to 0 .. 4294967295 from its north-west corner. Both ends are accepted, so a
// point on a shared edge fits either tile.
Vertex32 TileId::GetVertex32(double east, double north) const {
  const double n = std::pow(2.0, level);
  const double tileX = std::round(((east / WebMercator::ec + 0.5) * n - x) * 4294967295.0);
  const double tileY = std::round(((0.5 - north / WebMercator::ec) * n - y) * 4294967295.0);
  // A NaN is not on the tile either.
  if (!(tileX >= 0 && tileX <= 4294967295.0) || !(tileY >= 0 && tileY <= 4294967295.0)) {
    throw WexException("Coordinate is not on the tile");
  }
  return Vertex32{static_cast<UInt32>(tileX), static_cast<UInt32>(tileY)};
}

Vertex32 TileId::GetVertex32LL(double latitude, double longitude) const {
  return GetVertex32(WebMercator::LonToX(longitude, true), WebMercator::LatToY(latitude));
}

void TileId::ToRootTile(double px, double py, double* rootX, double* rootY, UInt32 tileSize) const {
  const double factor = std::pow(2.0, level);
  *rootX = (static_cast<UInt32>(static_cast<UInt32>(x) * tileSize) + px) / factor;
  *rootY = (static_cast<UInt32>(static_cast<UInt32>(y) * tileSize) + py) / factor;
}

// The factor is 1 / 4294967295, the reverse of the scale in GetVertex32, so the largest coordinate
// lands on tileSize.
void TileId::ToRootTile(Vertex32 vertex, double* rootX, double* rootY, UInt32 tileSize) const {
  ToRootTile(vertex.X * 2.3283064370807974e-10 * tileSize, vertex.Y * 2.3283064370807974e-10 * tileSize, rootX, rootY, tileSize);
}

void TileId::GetLocation(double px, double py, double* latitude, double* longitude, UInt32 tileSize) const {
  const double n = std::pow(2.0, level);
  *longitude = WebMercator::XToLon(((px / tileSize + x) / n - 0.5) * WebMercator::ec);
  *latitude = WebMercator::YToLat((0.5 - (py / tileSize + y) / n) * WebMercator::ec);
}

// Corners are fractions of the world: (1, 2) [2] starts at (0.25, 0.5). x is not wrapped, so a
// tile shifted past the 180-degree meridian keeps its shifted place.
void TileId::SetTransform(Transform rootTransform, UInt32 /*tileSize*/) {
  const double d = 1.0 / std::pow(2.0, level);
  const KPoint tl(d * x, d * y), tr(d * (x + 1.0), d * y), bl(d * x, d * (y + 1.0));
  TransformPtr = std::make_shared<Transform>(tl, tr, bl, rootTransform.ToDest(tl), rootTransform.ToDest(tr), rootTransform.ToDest(bl));
}

std::string TileId::ToString() const {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ") [" + std::to_string(level) + "]";
}

// Shifts the range's corners up to the tile's level: columns 4 to 7 at level 3 become column 1 at
// level 1. Tiles deeper than the range are refused, which ends the descent in findTiles. Columns
// are compared wrapped, so a range across the 180-degree meridian has to be split first.
bool TileRange::Includes(const TileId* tileId) const {
  const int lr = TL.Level(), lt = tileId->Level();
  if (lr < lt) return false;
  const int tx = tileId->X(true), ty = tileId->Y();
  if (lr == lt) return TL.X(true) <= tx && tx <= BR.X(true) && TL.Y() <= ty && ty <= BR.Y();
  const int d = lr - lt > 31 ? 31 : lr - lt;
  return (TL.X(true) >> d) <= tx && tx <= (BR.X(true) >> d) && (TL.Y() >> d) <= ty && ty <= (BR.Y() >> d);
}

std::string TileRange::ToString() const { return "(" + TL.ToString() + " .. " + BR.ToString() + ")"; }

void WebMercator::SetMinRatio(double ratio) {
  if (ratio > 0.1 && ratio < 8) minRatio.store(ratio, std::memory_order_relaxed);
}

double WebMercator::LonToX(double lon, bool normalize) {
  double a = std::fmod(lon, 360.0);
  // fmod leaves a value between -360 and 360, so one turn is enough: 190 becomes -170, while 180
  // stays.
  if (normalize) {
    if (a > 180) a -= 360;
    else if (a < -180) a += 360;
  }
  return a * 111319.49079327357;
}

// Just past a pole, as at 91 degrees, the tangent is negative and the logarithm NaN, which
// GetTileId and GetVertex32 refuse.
double WebMercator::LatToY(double lat) { return std::log(std::tan(0.7853981633974483 + lat * 0.008726646259971648)) * 6378137; }

double WebMercator::XToLon(double x) {
  double a = std::fmod(x * 8.983152841195214e-06, 360.0);
  if (a > 180) a -= 360;
  else if (a < -180) a += 360;
  return a;
}

double WebMercator::YToLat(double y) {
  return (2 * std::atan(std::exp(y * 1.567855942887398e-07)) - 1.5707963267948966) * 57.29577951308232;
}

TileId WebMercator::GetTileId(int level, double east, double north) {
  if (!std::isfinite(east) || !std::isfinite(north)) throw WexException("Coordinate is not a number");
  const double tileSize = ec / std::pow(2.0, level);
  return TileId(WexSaturatingInt((east + halfEC) / tileSize), WexSaturatingInt((halfEC - north) / tileSize), level);
}

TileId WebMercator::GetTileIdPPMMM(int viewPixelsPerMMM, double east, double north) {
  return GetTileId(Level(viewPixelsPerMMM), east, north);
}

TileId WebMercator::GetTileIdLL(int viewPixelsPerMMM, double dLatitude, double dLongitude) {
  return GetTileIdPPMMM(viewPixelsPerMMM, LonToX(dLongitude, true), LatToY(dLatitude));
}

Coverage WebMercator::GetCoverage(const TileId& tileId) {
  const double s = ec / std::pow(2.0, tileId.Level());
  const double west = tileId.X(true) * s - halfEC;
  const double north = halfEC - tileId.Y() * s;
  return Coverage(west, north - s, west + s, north);
}

void WebMercator::GetCoverageRect(const TileId& tileId, int* width, int* height, int* x, int* y) {
  const Coverage c = GetCoverage(tileId);
  *width = WexSaturatingInt(c.MaxX() - c.MinX());
  *x = WexSaturatingInt(c.MinX());
  *height = WexSaturatingInt(c.MaxY() - c.MinY());
  *y = WexSaturatingInt(c.MinY());
}

int WebMercator::Level(double scaleFactor) {
  if (!std::isfinite(scaleFactor) || scaleFactor <= 0) return 0;
  return WexSaturatingInt(std::floor(std::log2(scaleFactor / MinRatio())));
}

int WebMercator::Level(int viewPixelsPerMMM) {
  if (viewPixelsPerMMM <= 0) return 0;
  // The factor is 1 / rootPixelsPerMMM, which turns the pixels into a scale. With the ratio at
  // 0.5744, 7 gives level 0 and 8 gives level 1.
  return WexSaturatingInt(std::floor(std::log2(viewPixelsPerMMM * 0.1492910708699699 / MinRatio())));
}

double WebMercator::LevelMpp(int level) { return rootMPP / (std::pow(2.0, level) - 1); }

}  // namespace Tarvel
