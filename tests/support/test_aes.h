// A small AES (FIPS-197) of the tests' own, written from the standard's description (S-box
// computed from the field inverse and the affine map), to check the unit's ciphertexts
// independently of its AES. Keys of 128 or 256 bits; CBC with an all-zero vector.
#pragma once

#include <cstdint>
#include <vector>

struct TEST_AES {
  explicit TEST_AES(const uint8_t* key, int keyBits);
  void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  // Chained over whole blocks, zero vector.
  std::vector<uint8_t> CbcEncrypt(const std::vector<uint8_t>& plain) const;
  std::vector<uint8_t> CbcDecrypt(const std::vector<uint8_t>& cipher) const;

 private:
  int rounds_;
  uint8_t w_[240];
};
