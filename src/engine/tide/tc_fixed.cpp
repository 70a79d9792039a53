// The tide predictor's fixed-point kernel: 16.16 numbers that wrap modulo 2^32 (computed in
// unsigned or 64-bit arithmetic and converted, so the wrap is defined), table-driven square
// root, sine, cosine, arctangent and vector length.
#include <algorithm>

#include "engine/tide/tc.h"
#include "engine/tide/tc_tables.h"

// A const at namespace scope is local to its file unless declared extern. Entry k is 2^k, the
// factor by which a root changes when its argument changes by 4^k.
extern const U32 sqrt_scale[9] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

namespace {

fixed Wrap(U32 v) { return static_cast<fixed>(v); }
// Negating as unsigned gives 0x80000000 for the most negative value, where signed negation would
// overflow.
U32 Mag(fixed a) { return a < 0 ? 0u - static_cast<U32>(a) : static_cast<U32>(a); }

// Linear interpolation in a table with a step of 2^s input units, rounding by half a step.
template <typename T>
fixed Interpolate(const T* table, U32 x, U32 s) {
  // Entry i + 1 is read even when x falls exactly on entry i, so a table needs one entry beyond
  // its highest input.
  const U32 i = x >> s;
  const S32 f = static_cast<S32>(x - (i << s));
  const S32 d = static_cast<S32>(table[i + 1]) - static_cast<S32>(table[i]);
  return static_cast<S32>(table[i]) + ((f * d + (1 << (s - 1))) >> s);
}

}  // namespace

// Whole numbers outside -32768 to 32767 wrap: 40000 becomes -25536.0.
fixed int_to_fixed(S32 n) { return Wrap(static_cast<U32>(n) << 16); }
// Halves round away from zero: 1.5 gives 2 and -1.5 gives -2.
S32 round_fixed_to_int(fixed a) {
  if (a >= 0) return static_cast<S32>((static_cast<S64>(a) + 0x8000) >> 16);
  return -static_cast<S32>((0x8000 - static_cast<S64>(a)) >> 16);
}
fixed fixed_minus(fixed a) { return Wrap(0u - static_cast<U32>(a)); }
fixed unsigned_change_sign(fixed a) { return fixed_minus(a); }
fixed fixed_add(fixed a, fixed b) { return Wrap(static_cast<U32>(a) + static_cast<U32>(b)); }
fixed fixed_subtract(fixed a, fixed b) { return Wrap(static_cast<U32>(a) - static_cast<U32>(b)); }
fixed fixed_multiply_int(fixed a, S32 n) { return Wrap(static_cast<U32>(a) * static_cast<U32>(n)); }

// Divides by a whole number with halves away from zero, so raw 7 / 2 gives 4 and -7 / 2 gives -4.
fixed fixed_scale(fixed a, U32 d) {
  if (d == 0) return 0;
  if (a >= 0) return Wrap((static_cast<U32>(a) + d / 2) / d);
  return Wrap(0u - static_cast<U32>((static_cast<U64>(d / 2) + Mag(a)) / d));
}

S32 fixed_same_sign(fixed a, fixed b) { return (a >= 0) == (b >= 0) ? 1 : 0; }
S32 int_same_sign(S32 a, S32 b) { return (a >= 0) == (b >= 0) ? 1 : 0; }

fixed fixed_multiply(fixed a, fixed b) {
  const U32 A = Mag(a), B = Mag(b);
  const U32 ah = A >> 8, al = A & 255, bh = B >> 8, bl = B & 255;
  // The product of the two low bytes is left out, so the last bit can differ from a full 64-bit
  // product: raw 255 x 255 gives 0 rather than 1.
  const U32 m = ah * bh + ((ah * bl + al * bh + 128) >> 8);
  return ((a < 0) != (b < 0) && m != 0) ? Wrap(0u - m) : Wrap(m);
}

fixed fixed_square(fixed a) {
  const U32 A = Mag(a);
  const U32 ah = A >> 8, al = A & 255;
  return Wrap(ah * ah + ((ah * al + 64) >> 7));
}

// Long division, one fraction bit per round, for a <= b only, as each round subtracts b at most
// once. 1 / 3 gives 21845, and a = b ends at 0xFFFF plus the rounding step, exactly 1.0.
fixed fixed_long_ratio(U32 a, U32 b) {
  if (b == 0) return 0;
  U64 r = a;
  U32 q = 0;
  for (int bit = 0; bit < 16; bit++) {
    r <<= 1;
    q <<= 1;
    if (r >= b) {
      r -= b;
      q |= 1;
    }
  }
  if (2 * r >= b) q++;
  return Wrap(q);
}

fixed fixed_divide(fixed a, fixed b) {
  if (b == 0) return 0;
  const U32 A = Mag(a), B = Mag(b);
  const U32 q = A / B, r = A % B;
  const U32 m = (q << 16) + static_cast<U32>(fixed_long_ratio(r, B));
  return ((a < 0) != (b < 0) && m != 0) ? Wrap(0u - m) : Wrap(m);
}

// The table covers arguments below 4.0. Smaller values are multiplied by 4^k and the root divided
// by 2^k: 1/16 becomes 1.0 with k = 2, giving 0.25. Non-positive input gives 0.
fixed fixed_square_root(fixed a) {
  if (a <= 0) return 0;
  U32 k = 0;
  if (a < 0x40000) {
    U32 x = static_cast<U32>(a);
    // Even raw 1 reaches 0x10000 after four rounds, so k stays within the 9 entries of sqrt_scale.
    while (x <= 0x3FFF) {
      x *= 16;
      k += 2;
    }
    if (x < 0x10000) {
      x *= 4;
      k += 1;
    }
    const fixed r = Interpolate(sqrt_array, x, 10);
    return k == 0 ? r : fixed_scale(r, sqrt_scale[k]);
  }
  U32 b = static_cast<U32>(a);
  if (b > 0xFFFFF) {
    while (b > 0xFFFFF) {
      b = (b + 8) >> 4;
      k += 2;
    }
    if (b >= 0x40000) {
      while (b > 0x3FFFF) {
        b = (b + 2) >> 2;
        k += 1;
      }
    }
  } else {
    do {
      b = (b + 2) >> 2;
      k += 1;
    } while (b > 0x3FFFF);
  }
  const fixed r = Interpolate(sqrt_array, b, 10);
  const fixed d = Wrap(sqrt_scale[std::min<U32>(k, 8)] * static_cast<U32>(r));
  // One Newton step, the mean of d and a / d, recovers precision lost by scaling down. For 16.0, k
  // = 2 and d = 4.0, and the mean stays 4.0.
  return Wrap((static_cast<U32>(d) + static_cast<U32>(fixed_divide(a, d)) + 1) >> 1);
}

// The clamp bounds the index at 128, so entry 129 of the table is also read.
fixed fixed_distance(fixed t) { return Interpolate(distance_array, static_cast<U32>(std::clamp(t, 0, 0x10000)), 9); }
fixed fixed_reduced_atan(fixed t) { return Interpolate(atan_array, static_cast<U32>(std::clamp(t, 0, 0x10000)), 9); }

// A full turn is 0x10000, so the mask drops whole turns and also maps negative angles correctly:
// -0x4000 becomes 0xC000.
fixed fixed_positive_sin(fixed angle) {
  const U32 u = static_cast<U32>(angle) & 0xFFFF;
  const U32 i = u >> 7;
  const S32 f = static_cast<S32>(u & 127);
  const S32 p = (sin_array[i + 1] - sin_array[i]) * f;
  return p >= 0 ? sin_array[i] + ((p + 64) >> 7) : sin_array[i] - ((64 - p) >> 7);
}

fixed fixed_positive_cos(fixed angle) { return fixed_positive_sin(fixed_add(angle, 0x4000)); }

// Divides the smaller magnitude by the larger to keep the table argument within 0 to 1, then
// unfolds the angle by the signs. For (-3, 3) the first-quadrant angle 0x2000 becomes 0x6000.
void cartesian_to_polar(fixed x, fixed y, fixed* angle, fixed* length) {
  // Magnitudes of the most negative value stay at the largest positive one.
  const fixed ax = static_cast<fixed>(std::min<U32>(Mag(x), 0x7FFFFFFFu));
  const fixed ay = static_cast<fixed>(std::min<U32>(Mag(y), 0x7FFFFFFFu));
  fixed t = 0, a = 0, m = 0;
  if (ay < ax) {
    t = fixed_divide(ay, ax);
    a = fixed_reduced_atan(t);
    m = ax;
  } else {
    // ax <= ay holds here, so a zero ay means both are zero and there is nothing to divide by.
    if (ay == 0) {
      *angle = 0;
      *length = 0;
      return;
    }
    t = fixed_divide(ax, ay);
    a = 0x4000 - fixed_reduced_atan(t);
    m = ay;
  }
  if (x < 0) a = 0x8000 - a;
  // An angle of 0 is left alone, since reflecting it would give 0x10000, a full turn.
  if (y < 0 && a != 0) a = 0x10000 - a;
  *angle = a;
  *length = fixed_multiply(m, fixed_distance(t));
}
