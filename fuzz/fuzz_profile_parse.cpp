// Arbitrary "profile.txt" bytes through the profile parser (the parse reads only the bytes
// given, and rejects files over 512 bytes).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unit/cards/t_mmc_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so a read past the end is caught.
  std::vector<char> text(data, data + size);
  MMC_PROFILE_DATA profile;
  T_MMC_bParseProfile(text.data(), text.size(), &profile);
  return 0;
}
