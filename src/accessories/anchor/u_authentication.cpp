// The anchor challenge (see u_authentication.h).
#include "accessories/anchor/u_authentication.h"

#include <cstdlib>

#include "accessories/anchor/u_modularmath.h"
#include "core/service/log_me.h"

namespace {

// Makes the numbers of the anchor challenge and converts them with one of ten key rows. Both
// conversions share s_Convert and differ only in the exponent, so what one produces the other can
// turn back. Clock, seed and draw go through replaceable pointers, which lets a test repeat a
// sequence. Each returned array is a fresh malloc block that passes to the caller.
const RSA_PrivateKey s_PrivateKeys[AUTHENTICATION_KEY_COUNT] = {
#include "accessories/anchor/u_authentication_keys.inc"
};

// The public rows are derived from the private table, so the two cannot drift apart; the private
// table must stay defined first.
RSA_PublicKey s_MakePublic(int k) { return RSA_PublicKey{s_PrivateKeys[k].e, s_PrivateKeys[k].n}; }

const RSA_PublicKey s_PublicKeys[AUTHENTICATION_KEY_COUNT] = {
    s_MakePublic(0), s_MakePublic(1), s_MakePublic(2), s_MakePublic(3), s_MakePublic(4),
    s_MakePublic(5), s_MakePublic(6), s_MakePublic(7), s_MakePublic(8), s_MakePublic(9)};

time_t s_SystemNow(void) { return time(nullptr); }
time_t (*s_pfNow)(void) = s_SystemNow;
void (*s_pfSeed)(unsigned) = srand;
int (*s_pfDraw)(void) = rand;

BOOLEAN s_bKeyValid(int key) {
  if (key >= 0 && key < AUTHENTICATION_KEY_COUNT) return TRUE;
  log_me("authentication: key %d refused", key);
  return FALSE;
}

U64* s_Alloc(int size) {
  // An empty request still allocates one element, so a null result means failure and not zero
  // size.
  const size_t count = size > 0 ? (size_t)size : 1;
  return static_cast<U64*>(malloc(count * sizeof(U64)));
}

U64* s_Convert(int key, int size, const U64* in, BOOLEAN bPublic) {
  if (!s_bKeyValid(key) || (size > 0 && in == nullptr)) return nullptr;
  U64* out = s_Alloc(size);
  if (out == nullptr) return nullptr;
  const U64 exp = bPublic ? s_PublicKeys[key].e : s_PrivateKeys[key].d;
  for (int i = 0; i < size; i++) out[i] = U_MODULARMATH_ullFastModularExponentiate(in[i], exp, s_PrivateKeys[key].n);
  return out;
}

}  // namespace

const RSA_PublicKey* U_AUTHENTICATION_psPublicKey(int key) {
  return (key >= 0 && key < AUTHENTICATION_KEY_COUNT) ? &s_PublicKeys[key] : nullptr;
}

const RSA_PrivateKey* U_AUTHENTICATION_psPrivateKey(int key) {
  return (key >= 0 && key < AUTHENTICATION_KEY_COUNT) ? &s_PrivateKeys[key] : nullptr;
}

void U_AUTHENTICATION_vSetClock(time_t (*pfNow)(void)) { s_pfNow = pfNow != nullptr ? pfNow : s_SystemNow; }

void U_AUTHENTICATION_vSetGenerator(void (*pfSeed)(unsigned), int (*pfDraw)(void)) {
  s_pfSeed = pfSeed != nullptr ? pfSeed : srand;
  s_pfDraw = pfDraw != nullptr ? pfDraw : rand;
}

U64* U_AUTHENTICATION_ullGetRandomPlaintext(int key, int size) {
  if (!s_bKeyValid(key)) return nullptr;
  U64* out = s_Alloc(size);
  if (out == nullptr) return nullptr;
  s_pfSeed((unsigned)s_pfNow());
  // Reducing modulo n keeps each value below the modulus; a larger one would come back from the
  // two conversions as its remainder.
  for (int i = 0; i < size; i++) out[i] = (U64)(unsigned)s_pfDraw() % s_PublicKeys[key].n;
  return out;
}

U64* U_AUTHENTICATION_ullConvertToCiphertext(int key, int size, U64* plaintext) {
  return s_Convert(key, size, plaintext, TRUE);
}

U64* U_AUTHENTICATION_ullConvertToPlaintext(int key, int size, U64* ciphertext) {
  return s_Convert(key, size, ciphertext, FALSE);
}
