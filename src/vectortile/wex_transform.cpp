// Affine transforms from tie points or from a rotation and scale, and the library's utilities.
#include "vectortile/wex_transform.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace Tarvel {

// Builds two-dimensional affine maps and keeps each one with its inverse. Three tie points go
// through s_Coefficients once per output coordinate, while the rotation-and-scale constructor
// writes both directions in closed form, and RootTransform feeds that constructor. ToDest and
// ToSource then only evaluate stored coefficients. The remaining functions are independent helpers
// for saturating conversion, NaN tests and strings.
std::string KPoint::ToString() const {
  std::ostringstream s;
  s << "(" << X << ", " << Y << ")";
  return s.str();
}

std::string TiePoint::ToString() const { return "[" + Source.ToString() + ", " + Dest.ToString() + "]"; }

namespace {
// One output coordinate u (the values of the three destination points) from the sources.
TransformCoefficients s_Coefficients(KPoint s1, KPoint s2, KPoint s3, double d1, double d2, double d3) {
  // Solves a·x + b·y + c = d for three points by eliminating one unknown at a time. Sources (0,0),
  // (1,0), (0,1) with values 5, 7, 9 give b = 4 directly, then f = 1, a = 2 and c = 5.
  double b;
  // With equal X the a term cancels between points 1 and 3, and the general branch would divide by
  // zero.
  if (s1.X == s3.X) {
    b = (d3 - d1) / (s3.Y - s1.Y);
  } else {
    const double g = (s2.X - s3.X) / (s1.X - s3.X);
    b = ((d2 - d3) - (d1 - d3) * g) / ((s2.Y - s3.Y) - (s1.Y - s3.Y) * g);
  }
  double a;
  if (s1.Y == s3.Y) {
    a = (d3 - d1) / (s3.X - s1.X);
  } else {
    const double f = (s2.Y - s3.Y) / (s1.Y - s3.Y);
    a = ((d2 - d3) - (d1 - d3) * f) / ((s2.X - s3.X) - (s1.X - s3.X) * f);
  }
  return TransformCoefficients(a, b, d1 - s1.Y * b - s1.X * a);
}
}  // namespace

TransformParameters Transform::calcParameters(KPoint s1, KPoint s2, KPoint s3, KPoint d1, KPoint d2, KPoint d3) {
  return TransformParameters(s_Coefficients(s1, s2, s3, d1.X, d2.X, d3.X), s_Coefficients(s1, s2, s3, d1.Y, d2.Y, d3.Y));
}

Transform::Transform(KPoint source1, KPoint source2, KPoint source3, KPoint dest1, KPoint dest2, KPoint dest3)
    : forwardParams(calcParameters(source1, source2, source3, dest1, dest2, dest3)),
      inverseParams(calcParameters(dest1, dest2, dest3, source1, source2, source3)) {}

Transform::Transform(TiePoint tie, double angle, double scaleFactor) {
  const double s = std::sin(angle), c = std::cos(angle), m = scaleFactor;
  const double sx = tie.Source.X, sy = tie.Source.Y, dx = tie.Dest.X, dy = tie.Dest.Y;
  // The constant term is chosen so that the tie source lands exactly on the tie destination.
  forwardParams.X = TransformCoefficients(c * m, -s * m, dx - c * m * sx + s * m * sy);
  forwardParams.Y = TransformCoefficients(s * m, c * m, dy - s * m * sx - c * m * sy);
  // The inverse rotates by -angle and divides by the scale, so scaleFactor must not be zero.
  inverseParams.X = TransformCoefficients(c / m, s / m, sx - (c / m) * dx - (s / m) * dy);
  inverseParams.Y = TransformCoefficients(std::sin(-angle) / m, c / m, sy + (s / m) * dx - (c / m) * dy);
}

Transform Transform::RootTransform(int width, int height, double centerEast, double centerNorth, double angle, double mpp) {
  const double f = 1.0 / 40075016.68557849;
  const double scaleFactor = mpp * f;
  const double rootEast = (centerEast + 20037508.342789244) * f;
  // Northing is subtracted because root y grows southwards: centerNorth 0 gives 0.5, and
  // 20037508.34 gives 0.
  const double rootNorth = (20037508.342789244 - centerNorth) * f;
  return Transform(TiePoint(width * 0.5, height * 0.5, rootEast, rootNorth), angle, scaleFactor);
}

int WexSaturatingInt(double value) {
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast because converting an out-of-range double to int is
  // undefined.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

int WexSaturatingRound(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(std::lround(value));
}

// Infinity, 0x7F800000, has a zero fraction and is not a NaN; 0x7FC00000 is.
bool Util::isNaN(UInt32 value) { return (value & 0x7F800000u) == 0x7F800000u && (value & 0x007FFFFFu) != 0; }
bool Util::isNaN(UInt64 value) {
  return (value & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (value & 0x000FFFFFFFFFFFFFull) != 0;
}
bool Util::isNaN(float value) {
  UInt32 u;
  std::memcpy(&u, &value, sizeof u);
  return isNaN(u);
}
bool Util::isNaN(double value) {
  UInt64 u;
  std::memcpy(&u, &value, sizeof u);
  return isNaN(u);
}

char* Util::stringToChar(const std::string& str) {
  auto* copy = static_cast<char*>(std::malloc(str.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, str.data(), str.size());
  copy[str.size()] = '\0';
  return copy;
}

bool Util::isEmpty(const std::string& str) {
  for (char c : str) {
    // The cast matters because isspace is undefined for negative char values.
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace Tarvel
