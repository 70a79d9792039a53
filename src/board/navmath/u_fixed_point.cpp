// 16.16 fixed-point vector maths. Products are taken in 64 bits (sums of squares unsigned),
// so no input overflows; results that cannot be represented are limited to the S32 range.
#include "board/navmath/u_fixed_point.h"

namespace {

constexpr S64 s_s64Degree = 65536;
constexpr S64 s_s64Quarter = 90 * s_s64Degree;
constexpr S64 s_s64Half = 180 * s_s64Degree;
constexpr S64 s_s64ThreeQuarters = 270 * s_s64Degree;
constexpr S64 s_s64Turn = 360 * s_s64Degree;

// The table at an angle of 0..90 degrees, rounded to the nearest sixteenth.
FIXED_POINT s_fpnLookup(S64 angle) { return fpnSinLookupTable[static_cast<size_t>((angle + 2048) >> 12)]; }

FIXED_POINT s_fpnSin64(S64 angle) {
  bool negative = angle < 0;
  S64 reduced = (negative ? -angle : angle) % s_s64Turn;
  FIXED_POINT value;
  if (reduced <= s_s64Quarter) {
    value = s_fpnLookup(reduced);
  } else if (reduced <= s_s64Half) {
    value = s_fpnLookup(s_s64Half - reduced);
  } else if (reduced <= s_s64ThreeQuarters) {
    value = -s_fpnLookup(reduced - s_s64Half);
  } else {
    value = -s_fpnLookup(s_s64Turn - reduced);
  }
  return negative ? -value : value;
}

// Integer square root, two bits per step.
U64 s_u64Isqrt(U64 value) {
  U64 root = 0;
  U64 bit = static_cast<U64>(1) << 62;
  while (bit > value) bit >>= 2;
  while (bit != 0) {
    if (value >= root + bit) {
      value -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

U64 s_u64Square(S64 value) {
  U64 magnitude = value < 0 ? static_cast<U64>(-value) : static_cast<U64>(value);
  return magnitude * magnitude;
}

}  // namespace

FIXED_POINT U_FIXED_POINT_fpnSin(FIXED_POINT fpnAngle) { return s_fpnSin64(fpnAngle); }

FIXED_POINT U_FIXED_POINT_fpnCos(FIXED_POINT fpnAngle) {
  return s_fpnSin64(static_cast<S64>(fpnAngle) + s_s64Quarter);
}

FIXED_POINT U_FIXED_POINT_fpnSqrt(FIXED_POINT fpnA) {
  if (fpnA < 1) return 0;
  return static_cast<FIXED_POINT>(s_u64Isqrt(static_cast<U32>(fpnA)) << 8);
}

FIXED_POINT U_FIXED_POINT_fpnVectorLength(VECTOR_3D* pv3) {
  U64 sum = s_u64Square(pv3->x) + s_u64Square(pv3->y) + s_u64Square(pv3->z);
  U64 root = s_u64Isqrt(sum);
  return root > INT32_MAX ? INT32_MAX : static_cast<FIXED_POINT>(root);
}

void U_FIXED_POINT_vNormalizedCrossProduct(VECTOR_3D* pv3Result, VECTOR_3D* pv3L, VECTOR_3D* pv3R) {
  S64 lx = pv3L->x, ly = pv3L->y, lz = pv3L->z;
  S64 rx = pv3R->x, ry = pv3R->y, rz = pv3R->z;
  S64 x = ((ly * rz) >> 16) - ((lz * ry) >> 16);
  S64 y = ((lz * rx) >> 16) - ((lx * rz) >> 16);
  S64 z = ((lx * ry) >> 16) - ((ly * rx) >> 16);
  // Components of large vectors can exceed 32 bits; halving all three keeps the direction,
  // which is all the normalised result depends on.
  while (x > INT32_MAX || x < INT32_MIN || y > INT32_MAX || y < INT32_MIN || z > INT32_MAX || z < INT32_MIN) {
    x /= 2;
    y /= 2;
    z /= 2;
  }
  U64 length = s_u64Isqrt(s_u64Square(x) + s_u64Square(y) + s_u64Square(z));
  if (length != 0) {
    S64 scaled = static_cast<S64>(length);
    x = x * 65536 / scaled;
    y = y * 65536 / scaled;
    z = z * 65536 / scaled;
  }
  pv3Result->x = static_cast<FIXED_POINT>(x);
  pv3Result->y = static_cast<FIXED_POINT>(y);
  pv3Result->z = static_cast<FIXED_POINT>(z);
}
