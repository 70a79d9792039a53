// The AES block cipher (FIPS-197) on single 16-byte blocks: the key schedules and the block
// operations, for the modules that protect data on their links and files. Modes, padding and
// keys belong to the callers. Words are formed from key and block bytes big-endian. No state;
// safe on any thread.
#pragma once

#include "base/types.h"

// Words of the largest round-key schedule (AES-256: 4 x (14 + 1)).
constexpr int U_AES_MAX_SCHEDULE_WORDS = 60;

// Expands a key of keybits 128, 192 or 256 into the encryption schedule rk (4 x (rounds + 1)
// words); returns the rounds (10, 12, 14), or 0 for any other keybits (rk untouched).
int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits);
// The decryption schedule: the encryption schedule with its round keys in reverse order and
// InvMixColumns applied to all but the first and the last; returns the rounds, 0 as above.
int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits);
// One block with an encryption schedule (nrounds 10, 12 or 14; others leave the output as
// it is).
void U_AES_vEncrypt(const U32* rk, int nrounds, const U8 plaintext[16], U8 ciphertext[16]);
// One block with a decryption schedule (nrounds as above).
void U_AES_vDecrypt(const U32* rk, int nrounds, const U8 ciphertext[16], U8 plaintext[16]);

// The forward and inverse S-boxes, for checks of the generated tables.
U8 U_AES_u8SBox(U8 u8Value);
U8 U_AES_u8InvSBox(U8 u8Value);
// Entry index of the first encryption and decryption tables.
U32 U_AES_u32Te0(U8 u8Index);
U32 U_AES_u32Td0(U8 u8Index);
