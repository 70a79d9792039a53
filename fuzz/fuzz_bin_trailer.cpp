// The trailer of a software image on arbitrary bytes: the input fills the 512-byte trailer
// (shorter inputs padded with NUL, longer ones cut), held in a buffer of exactly 512 bytes, so
// any read past it is caught. Values come back terminated and at most 63 characters long; a
// value is only found in a line that ends with its NUL inside the trailer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "unit/cards/t_mmc_update.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> trailer(new char[T_MMC_TRAILER_BYTES]);
  memset(trailer.get(), 0, T_MMC_TRAILER_BYTES);
  memcpy(trailer.get(), data, size < T_MMC_TRAILER_BYTES ? size : T_MMC_TRAILER_BYTES);
  for (const char* key : {"model", "version"}) {
    char value[T_MMC_TRAILER_VALUE_CHARS + 1];
    memset(value, 'x', sizeof value);
    if (T_MMC_bTrailerValue(trailer.get(), key, value)) {
      size_t length = strnlen(value, sizeof value);
      Check(length >= 1 && length <= T_MMC_TRAILER_VALUE_CHARS);
      // The value sits in the trailer after "key=".
      Check(memmem(trailer.get(), T_MMC_TRAILER_BYTES, value, length) != nullptr);
    }
  }
  (void)T_MMC_u32FetchNewCodeVersion(trailer.get());
  return 0;
}
