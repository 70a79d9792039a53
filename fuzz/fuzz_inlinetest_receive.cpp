// Bytes from the test station through the in-line test's frame receiver and every command
// handler, with every neighbour doubled (layout of the input: tests/support/inlinetest_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/inlinetest_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  INLINETEST_FUZZ_vReceive(data, size);
  return 0;
}
