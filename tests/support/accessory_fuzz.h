// The input of fuzz_accessory_download: byte 0 sizes the seeded image (60 + 3 * byte bytes),
// byte 1 bit 0 chooses a little-endian accessory, and every further byte answers one posted
// frame: its low two bits 0 good, 1 exception, 2 and 3 a link error.
// The download runs through the accessory double until it ends or the input does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

void ACC_FUZZ_vRun(const uint8_t* data, size_t size);
std::vector<FuzzSeed> ACC_FUZZ_Seeds(void);
