// A pilot-book page file (the first byte chooses the width and the reader's block size) through
// the HTML reader, the page model and its queries.
#include <cstddef>
#include <cstdint>

#include "support/pilotbook_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PB_FUZZ_vRunPage(data, size);
  return 0;
}
