// The small geometric values of the vector-tile library: packed tile vertices of the three
// encodings, the vertex of doubles with the encoding conversions, the range of 32-bit vertices,
// the rectangle Coverage, and the two records of the older geometry layout.
#pragma once

#include <string>

#include "vectortile/wex_block.h"

namespace Tarvel {

enum WexVertexEncoding : UInt8 {
  WexVertexEncoding_U8 = 0,
  WexVertexEncoding_U16 = 1,
  WexVertexEncoding_U32 = 2,
};

enum WexGeometryType : UInt8 {
  WexGeometryType_None = 0,
  WexGeometryType_Point = 1,
  WexGeometryType_Line = 2,
  WexGeometryType_Area = 3,
  WexGeometryType_Point63 = 17,
  WexGeometryType_Line63 = 18,
  WexGeometryType_Area63 = 19,
  WexGeometryType_FullTile = 32,
  WexGeometryType_Virtual = 128,
  WexGeometryType_VirtualPoint = 129,
  WexGeometryType_VirtualLine = 130,
  WexGeometryType_VirtualArea = 131,
  WexGeometryType_VirtualPoint63 = 145,
  WexGeometryType_VirtualLine63 = 146,
  WexGeometryType_VirtualArea63 = 147,
};
using WexGeometryEncoding = UInt8;
using WexGeometryFlags = UInt16;

// Packed vertices as stored in a tile (little-endian, no gaps).
struct Vertex8 {
  UInt8 X;
  UInt8 Y;
};
struct Vertex16 {
  UInt16 X;
  UInt16 Y;
};
struct Vertex32 {
  UInt32 X;
  UInt32 Y;
};
static_assert(sizeof(Vertex8) == 2 && sizeof(Vertex16) == 4 && sizeof(Vertex32) == 8);

// 0 north-west, 1 north-east, 2 south-west, 3 south-east (bit 0 east, bit 1 south).
using Quadrant = int;
inline constexpr Int32 WexQuandrants[4] = {0, 1, 2, 3};

class Vertex {
 public:
  Vertex(double x, double y, double z) : x(x), y(y), z(z) {}
  Vertex(const Vertex& vertex) = default;
  Vertex& operator=(const Vertex& vertex) = default;
  double X() const { return x; }
  double Y() const { return y; }
  double Z() const { return z; }
  bool Valid() const { return true; }
  double Distance(double ox, double oy) const;
  double Distance(const Vertex& other) const { return Distance(other.x, other.y); }

  // An 8- or 16-bit vertex widened by repeating its bits (the largest value becomes 4294967295);
  // U32 and any other encoding unchanged.
  static Vertex32 ToVertex32(Vertex32 vertex, WexVertexEncoding encoding);
  // 255, 65535, 4294967295 for U8, U16, U32 (any other encoding: 4294967295).
  static UInt32 MaxVertexValue(WexVertexEncoding encoding);
  // The quadrant of the child tile that holds a 32-bit vertex.
  static Quadrant Vertex32Quadrant(Vertex32 vertex);
  static std::string ToString(Vertex32 vertex);
  static std::string ToString(Vertex16 vertex);
  static std::string ToString(Vertex8 vertex);
  static std::string ToStringHex(Vertex32 vertex);
  static std::string ToStringHex(Vertex16 vertex);
  static std::string ToStringHex(Vertex8 vertex);

 private:
  double x, y, z;
};

// An inclusive range of unsigned 32-bit coordinates.
struct Vertex32Range {
  Vertex32 TopLeft;
  Vertex32 BottomRight;

  static Vertex32Range New(Vertex32 topLeft, Vertex32 bottomRight) { return Vertex32Range{topLeft, bottomRight}; }
  static Vertex32Range New(UInt32 left, UInt32 top, UInt32 right, UInt32 bottom) {
    return Vertex32Range{Vertex32{left, top}, Vertex32{right, bottom}};
  }
  // The vertex's coordinates inside the child tile that holds it.
  static Vertex32 ChildVertex(Vertex32 vertex);
  // The child-tile coordinates a vertex widened from the encoding may stand for; "Unrecognized
  // vertex encoding" for an encoding other than 0-2.
  static Vertex32Range ChildCoverage(Vertex32 vertex, WexVertexEncoding encoding);
  bool Contains(Vertex32 vertex) const;
  std::string ToString() const;
  std::string ToStringHex() const;
};

// A rectangle, y growing northwards for tiles in Web Mercator metres. Fields in the order minX,
// maxX, minY, maxY; the four-value constructor takes minX, minY, maxX, maxY.
class Coverage {
 public:
  Coverage();  // all NaN: contains and intersects nothing
  Coverage(double minX, double minY, double maxX, double maxY) : minX(minX), maxX(maxX), minY(minY), maxY(maxY) {}
  double MinX() const { return minX; }
  double MaxX() const { return maxX; }
  double MinY() const { return minY; }
  double MaxY() const { return maxY; }
  double Perimeter() const { return 2 * ((maxX - minX) + (maxY - minY)); }
  bool Valid() const { return true; }
  bool Contains(double x, double y) const { return minX <= x && x <= maxX && minY <= y && y <= maxY; }
  bool Contains(const Vertex& vertex) const { return Contains(vertex.X(), vertex.Y()); }
  bool Intersects(const Coverage& other) const {
    return minX <= other.maxX && other.minX <= maxX && other.maxY >= minY && maxY >= other.minY;
  }
  bool OnBoundary(const Vertex& vertex) const;

 private:
  double minX, maxX, minY, maxY;
};

// Records of the older geometry layout; nothing reads them.
struct Wx0GeometryHeader {
  UInt32 FeatureId;
  Int32 GeometrySize;
  UInt8 GeometryType;
  WexGeometryEncoding Encoding;
  WexGeometryFlags Flags;
  Wx0GeometryHeader(UInt32 featureId, int geometrySize, WexGeometryType type, WexGeometryEncoding encoding,
                    WexGeometryFlags flags)
      : FeatureId(featureId), GeometrySize(geometrySize), GeometryType(type), Encoding(encoding), Flags(flags) {}
};
struct Wx0Vertex {
  double X;
  double Y;
  Wx0Vertex(double x, double y) : X(x), Y(y) {}
};

}  // namespace Tarvel
