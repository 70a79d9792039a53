// A stored sonar data block of 508 bytes, whatever it holds, through the loader's conversion of
// the current and the two older layouts, and back into stored bytes.
#include <cstddef>
#include <cstdint>

#include "support/inlinetest_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  INLINETEST_FUZZ_vSonarBlock(data, size);
  return 0;
}
