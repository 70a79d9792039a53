// The accessory download's fuzz driver and seeds (see accessory_fuzz.h).
#include "support/accessory_fuzz.h"

#include <cstdlib>
#include <string>

#include "support/accessory_double.h"

void ACC_FUZZ_vRun(const uint8_t* data, size_t size) {
  if (size < 2) return;
  std::vector<U8> image(60 + 3 * (size_t)data[0]);
  for (size_t i = 0; i < image.size(); i++) image[i] = (U8)(i * 7 + 1);
  const DESTINATION_ENDIAN_MODE endian = (data[1] & 1) ? DESTINATION_LITTLE_ENDIAN : DESTINATION_BIG_ENDIAN;
  const size_t replies = size - 2;
  AccDoubleRun run = ACC_DOUBLE_Run(
      image, 0x12345678, endian,
      [&](int n, const std::vector<U8>& frame) {
        // Every frame is a preset frame whose byte count matches its length.
        if (frame.size() < 7 || frame[1] != 16 || (size_t)frame[6] + 7 != frame.size()) abort();
        const int kind = (size_t)n < replies ? data[2 + n] & 3 : 0;
        return kind == 3 ? 2 : kind;
      },
      (int)replies);
  if (run.status == DOWNLOAD_SUCCESS && run.frames.size() < 3) abort();
}

std::vector<FuzzSeed> ACC_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  // All good for 60, 124 and 125 bytes; bad replies in each state; a little-endian accessory.
  seeds.push_back({"good-60", std::string("\x00\x00", 2) + std::string(3, '\0')});
  seeds.push_back({"good-124", std::string("\x15\x00", 2) + std::string(3, '\0')});
  seeds.push_back({"good-125-little", std::string("\x15\x01", 2) + std::string(4, '\0')});
  seeds.push_back({"switch-fails", std::string("\x00\x00", 2) + "\x01\x02\x01"});
  seeds.push_back({"block0-retried", std::string("\x00\x00", 2) + std::string("\x00\x01\x02\x00\x00", 5)});
  seeds.push_back({"data-fails", std::string("\x40\x00", 2) + std::string("\x00\x00\x01\x01\x01", 5)});
  seeds.push_back({"last-retried", std::string("\x00\x00", 2) + std::string("\x00\x00\x03\x02\x00", 5)});
  return seeds;
}
