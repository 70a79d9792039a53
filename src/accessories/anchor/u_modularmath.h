// Unsigned 64-bit modular arithmetic of the anchor challenge.
#pragma once

#include "base/types.h"

// b^e mod m by square and multiply (the base is reduced modulo m first, so any 64-bit base
// gives b mod m raised to e); e = 0 gives 1; m = 0 gives 0.
U64 U_MODULARMATH_ullFastModularExponentiate(U64 b, U64 e, U64 m);
// The same by repeated multiplication (its time grows with e).
U64 U_MODULARMATH_ullModularExponentiate(U64 b, U64 e, U64 m);
// The inverse of e modulo n by the extended Euclidean algorithm (0 for e = 0).
U64 U_MODULARMATH_ullModuloInverse(S64 e, S64 n);
// Greatest common divisor (GCD(a, 0) = a) and least common multiple (0 when either is 0).
U64 U_MODULARMATH_ullGCD(U64 a, U64 b);
U64 U_MODULARMATH_ullLCM(U64 a, U64 b);
