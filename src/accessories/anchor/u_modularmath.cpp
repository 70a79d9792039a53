// Unsigned 64-bit modular arithmetic of the anchor challenge (see u_modularmath.h).
#include "accessories/anchor/u_modularmath.h"

U64 U_MODULARMATH_ullFastModularExponentiate(U64 b, U64 e, U64 m) {
  if (e == 0) return 1;
  if (m == 0) return 0;
  // A peer's value may be 2^32 or more: reduced first, every product of two residues below
  // 2^32 fits in 64 bits.
  b %= m;
  U64 r = 1;
  for (;;) {
    if (e & 1u) r = (r * b) % m;
    e >>= 1;
    if (e == 0) return r;
    b = (b * b) % m;
  }
}

U64 U_MODULARMATH_ullModularExponentiate(U64 b, U64 e, U64 m) {
  if (e == 0) return 1;
  if (m == 0) return 0;
  b %= m;
  U64 r = b;
  for (U64 i = 1; i < e; i++) r = (r * b) % m;
  return r;
}

U64 U_MODULARMATH_ullModuloInverse(S64 e, S64 n) {
  if (e == 0) return 0;
  S64 r = n, r1 = e, t = 0, t1 = 1;
  for (;;) {
    const S64 q = r / r1;
    const S64 next = r - q * r1;
    const S64 nextT = t - q * t1;
    if (next == 0) break;
    r = r1, r1 = next, t = t1, t1 = nextT;
  }
  if (t1 < 0) t1 += n;
  return (U64)t1;
}

U64 U_MODULARMATH_ullGCD(U64 a, U64 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  for (;;) {
    if (b < a) {
      const U64 r = a % b;
      if (r == 0) return b;
      a = b;
      b = r;
    } else {
      const U64 r = b % a;
      if (r == 0) return a;
      b = r;
    }
  }
}

U64 U_MODULARMATH_ullLCM(U64 a, U64 b) {
  if (a == 0 || b == 0) return 0;
  return (a * b) / U_MODULARMATH_ullGCD(a, b);
}
