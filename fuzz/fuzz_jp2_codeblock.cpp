// The JPEG 2000 code-block decoder on untrusted records and bytes: the first bytes choose the
// code-block's size (within the code-block limits of the codestream headers), its style, band
// kind, bit-planes, region-of-interest shift, passes, layer contributions and codeword segment
// lengths; the rest is its data (tests/support/jp2_codeblock_input.h states the layout). The
// decoder reads only inside its code buffer (a sanitiser sees any read past it), writes only
// inside a work area of exactly the code-block's size, answers 0, -1 or -19, and leaves
// nothing allocated.
#include <cstddef>
#include <cstdint>

#include "jp2/jp2_decompress.h"
#include "support/jp2_codeblock_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TEST_JP2_CodeblockOutcome outcome = TEST_JP2_RunCodeblockInput(data, size);
  if (outcome.leaked != 0) __builtin_trap();
  if (outcome.result != JP2_OK && outcome.result != JP2_ERR_MEMORY && outcome.result != JP2_ERR_CODESTREAM)
    __builtin_trap();
  if (outcome.result == JP2_OK && outcome.parsed && outcome.values.size() != size_t{outcome.width} * outcome.height)
    __builtin_trap();
  return 0;
}
