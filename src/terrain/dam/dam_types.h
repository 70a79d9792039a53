// The terrain dataset library's shared types: its fixed-point number (eighths of a unit) and
// its rectangle, and the little-endian field readers every file reader of the library uses.
#pragma once

#include <cmath>
#include <cstring>

#include "base/types.h"

typedef S32 damFixed;

// West, south, east, north: x min, y min, x max, y max.
struct DamRect {
  double west;
  double south;
  double east;
  double north;
};

// A value to fixed point: rounded to single precision, times 16, truncated, plus 1, shifted
// right by one (0 stays 0). Values outside the fixed-point range (or not numbers, from a
// damaged file) are held at the range's ends instead of overflowing.
inline damFixed DAM_xToFixed(double value) {
  const float f = static_cast<float>(value);
  if (f == 0.0f) return 0;
  if (std::isnan(f)) return 0;
  const double scaled = std::trunc(static_cast<double>(f) * 16.0);
  if (scaled >= 2147483646.0) return 0x3FFFFFFF;
  if (scaled <= -2147483647.0) return -0x40000000;
  return (static_cast<S32>(scaled) + 1) >> 1;
}

inline U16 DAM_u16At(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
inline U32 DAM_u32At(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
inline S16 DAM_s16At(const U8* p) { return static_cast<S16>(DAM_u16At(p)); }
inline S32 DAM_s32At(const U8* p) { return static_cast<S32>(DAM_u32At(p)); }
inline float DAM_floatAt(const U8* p) {
  const U32 bits = DAM_u32At(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline double DAM_doubleAt(const U8* p) {
  const U64 bits = static_cast<U64>(DAM_u32At(p)) | (static_cast<U64>(DAM_u32At(p + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
