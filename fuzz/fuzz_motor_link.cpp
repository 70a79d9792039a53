// The trolling motor's messages: a row of the class's handler table chosen by the input, the
// body read through the row's descriptor (the enciphered ones through the link cipher) and
// handed to the handler, after an optional registration and data key (layout in
// tests/support/vectro_fuzz.h). Nothing may read or write outside a body or a record, and
// every block the motor makes the unit allocate is released.
#include <cstddef>
#include <cstdint>

#include "support/vectro_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VECTRO_FUZZ_vSetUp();
  VECTRO_FUZZ_vRun(data, size);
  return 0;
}
