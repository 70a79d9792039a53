// Vertex conversions, vertex ranges and coverage rectangles.
#include "vectortile/wex_vertex.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Tarvel {

// Holds the arithmetic behind tile vertices, vertex ranges and coverage rectangles, none of which
// keeps state between calls. Widening brings 8- and 16-bit coordinates to the full 32-bit scale.
// On that scale the top bit of each coordinate selects a child tile and the remaining bits give
// the position within it, which ChildCoverage extends to the range that quantisation leaves open.
// Distance works in the plane and ignores z.
double Vertex::Distance(double ox, double oy) const { return std::sqrt((ox - x) * (ox - x) + (oy - y) * (oy - y)); }

Vertex32 Vertex::ToVertex32(Vertex32 v, WexVertexEncoding encoding) {
  switch (encoding) {
    // Multiplying copies the byte into all four positions: 0x12 becomes 0x12121212. The input must
    // be at most 255, or the copies would carry into each other.
    case WexVertexEncoding_U8: return Vertex32{v.X * 0x01010101u, v.Y * 0x01010101u};
    case WexVertexEncoding_U16: return Vertex32{v.X * 0x00010001u, v.Y * 0x00010001u};
    default: return v;
  }
}

UInt32 Vertex::MaxVertexValue(WexVertexEncoding encoding) {
  switch (encoding) {
    case WexVertexEncoding_U8: return 255u;
    case WexVertexEncoding_U16: return 65535u;
    default: return 4294967295u;
  }
}

// Combines the top bits, X as bit 0 and Y as bit 1: X = 0x80000000 with Y = 0 gives 1.
Quadrant Vertex::Vertex32Quadrant(Vertex32 v) { return static_cast<Quadrant>((v.X >> 31) | ((v.Y >> 31) << 1)); }

namespace {
std::string s_Format(const char* format, unsigned x, unsigned y) {
  // The longest text, two ten-digit numbers in the V32 form, takes 27 characters and the
  // terminator. The format must hold exactly two unsigned conversions.
  char text[64];
  std::snprintf(text, sizeof text, format, x, y);
  return text;
}
}  // namespace

std::string Vertex::ToString(Vertex32 v) { return s_Format("V32(%u, %u)", v.X, v.Y); }
std::string Vertex::ToString(Vertex16 v) { return s_Format("V16(%u, %u)", v.X, v.Y); }
std::string Vertex::ToString(Vertex8 v) { return s_Format("V8(%u, %u)", v.X, v.Y); }
std::string Vertex::ToStringHex(Vertex32 v) { return s_Format("V32(0x%08X, 0x%08X)", v.X, v.Y); }
std::string Vertex::ToStringHex(Vertex16 v) { return s_Format("V16(0x%04X, 0x%04X)", v.X, v.Y); }
std::string Vertex::ToStringHex(Vertex8 v) { return s_Format("V8(0x%02X, 0x%02X)", v.X, v.Y); }

// The shift drops the top bit, which is the one Vertex32Quadrant reports.
Vertex32 Vertex32Range::ChildVertex(Vertex32 v) { return Vertex32{v.X << 1, v.Y << 1}; }

Vertex32Range Vertex32Range::ChildCoverage(Vertex32 vertex, WexVertexEncoding encoding) {
  const Vertex32 c = ChildVertex(vertex);
  UInt32 lowMask, highBits;
  switch (encoding) {
    case WexVertexEncoding_U8:
      // A U8 step spans 2^24 units and doubles to 2^25 in the child, so the low 25 bits are open.
      // X = 0x81818181 shifts to 0x03030302 and gives 0x02000000 to 0x03FFFFFF.
      lowMask = 0xFE000000u;
      highBits = 0x01FFFFFFu;
      break;
    case WexVertexEncoding_U16:
      lowMask = 0xFFFE0000u;
      highBits = 0x0001FFFFu;
      break;
    case WexVertexEncoding_U32:
      lowMask = 0xFFFFFFFFu;
      // The shift leaves bit 0 empty, so a U32 vertex covers two child values.
      highBits = 1u;
      break;
    default:
      throw WexException("Unrecognized vertex encoding");
  }
  const Vertex32 low{c.X & lowMask, c.Y & lowMask};
  return New(low, Vertex32{low.X | highBits, low.Y | highBits});
}

bool Vertex32Range::Contains(Vertex32 v) const {
  return TopLeft.X <= v.X && v.X <= BottomRight.X && TopLeft.Y <= v.Y && v.Y <= BottomRight.Y;
}

std::string Vertex32Range::ToString() const { return "(" + Vertex::ToString(TopLeft) + ".." + Vertex::ToString(BottomRight) + ")"; }
std::string Vertex32Range::ToStringHex() const {
  return "(" + Vertex::ToStringHex(TopLeft) + ".." + Vertex::ToStringHex(BottomRight) + ")";
}

Coverage::Coverage()
    : minX(std::numeric_limits<double>::quiet_NaN()),
      maxX(std::numeric_limits<double>::quiet_NaN()),
      minY(std::numeric_limits<double>::quiet_NaN()),
      maxY(std::numeric_limits<double>::quiet_NaN()) {}

bool Coverage::OnBoundary(const Vertex& v) const {
  const double x = v.X(), y = v.Y();
  // Comparison is exact, and the point must lie within the side's extent: for x 0 to 10 and y 0 to
  // 5, (10, 3) is on the boundary and (10, 6) is not.
  const bool onLeftOrRight = (x == minX || x == maxX) && minY <= y && y <= maxY;
  const bool onTopOrBottom = (y == minY || y == maxY) && minX <= x && x <= maxX;
  return onLeftOrRight || onTopOrBottom;
}

}  // namespace Tarvel
