// The allocator the JPEG 2000 decoder is given by the fuzz targets and the code-block tests:
// malloc behind a budget that counts the bytes handed out and refuses a block that would take
// the total past its limit, so that a test can require that nothing stays allocated. Each
// block carries its size in a 16-byte header. Nothing here uses GoogleTest, so that the fuzz
// targets can use it.
#pragma once

#include <cstddef>

#include "jp2/jp2_decompress.h"

struct TEST_JP2_BUDGET {
  size_t live = 0;   // bytes handed out and not yet freed
  size_t limit = 0;  // most bytes out at once
};

// The decoder's malloc and free callbacks; the parameter is the TEST_JP2_BUDGET*.
void* TEST_JP2_pvCountingMalloc(S32 size, JP2_Callback_Param param);
S32 TEST_JP2_s32CountingFree(void* block, JP2_Callback_Param param);
