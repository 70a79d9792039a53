// Received datagrams through the Ethernet ping's reply check (layout of the input:
// tests/support/inlinetest_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/inlinetest_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  INLINETEST_FUZZ_vIcmpReply(data, size);
  return 0;
}
