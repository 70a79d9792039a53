// Shared arithmetic of the renderer's vertex paths: wrapping 64-bit products and sums, and a
// point through the combined matrix into clip space.
#pragma once

#include <cstdint>

#include "terrain/render/ts_display.h"

namespace ts_math {

inline int64_t Mul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
inline int64_t Add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
inline int64_t Sub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
inline S32 Low(int64_t v) { return static_cast<S32>(static_cast<uint64_t>(v)); }
// 2^32 / w (w not 0), kept to 64 bits.
inline int64_t Recip(int64_t w) { return (w == -1) ? -(int64_t{1} << 32) : (int64_t{1} << 32) / w; }

// Column j of P through M: ((sum of P_i M[i][j]) >> 16) + M[3][j].
inline int64_t Column(const tsMatrix& m, const int64_t p[3], int j) {
  int64_t sum = 0;
  for (int i = 0; i < 3; i++) sum = Add(sum, Mul(p[i], m.m[i][j]));
  return Add(sum >> 16, m.m[3][j]);
}

inline S32 Outcode(int64_t x, int64_t y, int64_t z, int64_t w) {
  S32 c = 0;
  if (x < -w) c |= 4;
  else if (x > w) c |= 8;
  if (y < -w) c |= 1;
  else if (y > w) c |= 2;
  if (z < 0) c |= 16;
  else if (z > w) c |= 32;
  return c;
}

}  // namespace ts_math
