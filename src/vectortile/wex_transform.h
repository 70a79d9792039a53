// Points of doubles and the two-dimensional affine transform (with its inverse) that moves points
// between tile coordinates, root-tile units, view pixels and chart-engine metres; and three small
// utilities of the library.
#pragma once

#include <memory>
#include <string>

#include "vectortile/wex_block.h"

namespace Tarvel {

struct KPoint {
  double X = 0;
  double Y = 0;
  KPoint() = default;
  KPoint(int x, int y) : X(static_cast<double>(x)), Y(static_cast<double>(y)) {}
  KPoint(double x, double y) : X(x), Y(y) {}
  static KPoint New(double x, double y) { return KPoint(x, y); }
  // "(X, Y)" with six significant digits.
  std::string ToString() const;
};

struct TiePoint {
  KPoint Source;
  KPoint Dest;
  TiePoint() = default;
  TiePoint(KPoint source, KPoint dest) : Source(source), Dest(dest) {}
  TiePoint(double sourceX, double sourceY, double destX, double destY) : Source(sourceX, sourceY), Dest(destX, destY) {}
  static TiePoint New(KPoint source, KPoint dest) { return TiePoint(source, dest); }
  static TiePoint New(double sx, double sy, double dx, double dy) { return TiePoint(sx, sy, dx, dy); }
  std::string ToString() const;
};

// One output coordinate: A·x + B·y + C.
struct TransformCoefficients {
  double A = 0;
  double B = 0;
  double C = 0;
  TransformCoefficients() = default;
  TransformCoefficients(double a, double b, double c) : A(a), B(b), C(c) {}
  double Calculate(KPoint point) const { return A * point.X + B * point.Y + C; }
};

struct TransformParameters {
  TransformCoefficients X;
  TransformCoefficients Y;
  TransformParameters() = default;
  TransformParameters(TransformCoefficients x, TransformCoefficients y) : X(x), Y(y) {}
  KPoint Transform(KPoint point) const { return KPoint(X.Calculate(point), Y.Calculate(point)); }
};

class Transform {
 public:
  // All coefficients zero until a transform is assigned.
  Transform() = default;
  // The affine mapping that takes each source point to its destination (degenerate source
  // points give non-finite coefficients; nothing is reported).
  Transform(KPoint source1, KPoint source2, KPoint source3, KPoint dest1, KPoint dest2, KPoint dest3);
  // Rotation by angle (radians) and scaling that takes tie.Source to tie.Dest.
  Transform(TiePoint tie, double angle, double scaleFactor);
  // From pixels of a width x height view centred on (centerEast, centerNorth) Web Mercator metres
  // to root-tile units (the world 0 .. 1, x from the west edge, y from the north edge).
  static Transform RootTransform(int width, int height, double centerEast, double centerNorth, double angle, double mpp);
  KPoint ToDest(KPoint point) const { return forwardParams.Transform(point); }
  KPoint ToSource(KPoint point) const { return inverseParams.Transform(point); }
  static TransformParameters calcParameters(KPoint source1, KPoint source2, KPoint source3, KPoint dest1, KPoint dest2,
                                            KPoint dest3);
  const TransformParameters& Forward() const { return forwardParams; }
  const TransformParameters& Inverse() const { return inverseParams; }

 private:
  TransformParameters forwardParams;
  TransformParameters inverseParams;
};
using WexTransformPtr = std::shared_ptr<Transform>;

// A double truncated toward zero (Int) or rounded half away from zero (Round) into an int,
// saturating at the int limits; NaN gives 0.
int WexSaturatingInt(double value);
int WexSaturatingRound(double value);

namespace Util {
// NaN tests on the IEEE bits (all exponent bits set, fraction not zero); the integer forms take
// raw float and double bit patterns.
bool isNaN(float value);
bool isNaN(double value);
bool isNaN(UInt32 value);
bool isNaN(UInt64 value);
// A new malloc block with the characters and a terminating zero; the caller frees it (null when
// memory is short).
char* stringToChar(const std::string& str);
// True when every character is white space (the empty string too).
bool isEmpty(const std::string& str);
}  // namespace Util

}  // namespace Tarvel
