// The anchor challenge: ten RSA key sets on 64-bit words with moduli below 2^32, random
// plaintexts and the two conversions. Returned arrays come from malloc; the caller frees them.
#pragma once

#include <ctime>

#include "base/types.h"

enum { AUTHENTICATION_KEY_COUNT = 10 };

typedef struct {
  U64 e;
  U64 n;
} RSA_PublicKey;

typedef struct {
  U64 e;
  U64 n;
  U64 d;
} RSA_PrivateKey;

// Row k of the key tables (k 0..9), none outside.
const RSA_PublicKey* U_AUTHENTICATION_psPublicKey(int key);
const RSA_PrivateKey* U_AUTHENTICATION_psPrivateKey(int key);

// size random plaintexts below the key's modulus; the C library's generator is seeded with the
// current second at every call. None for a key outside 0..9 or when no memory is left.
U64* U_AUTHENTICATION_ullGetRandomPlaintext(int key, int size);
// Each value to the key's public (ciphertext) or private (plaintext) exponent modulo n.
U64* U_AUTHENTICATION_ullConvertToCiphertext(int key, int size, U64* plaintext);
U64* U_AUTHENTICATION_ullConvertToPlaintext(int key, int size, U64* ciphertext);

// The clock that seeds the generator (tests hold it still); null restores time().
void U_AUTHENTICATION_vSetClock(time_t (*pfNow)(void));
// The generator (seed and draw); nulls restore the C library's srand and rand.
void U_AUTHENTICATION_vSetGenerator(void (*pfSeed)(unsigned), int (*pfDraw)(void));
