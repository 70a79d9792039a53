// The input of fuzz_jp2_codeblock: one code-block with its records, decoded on its own
// through JP2_EBCOT_Decode_Block. Written by the seed generator from code-blocks of real
// files, read by the fuzz target and by the tests that check the seeds. Nothing here uses
// GoogleTest, so that the fuzz target can use it.
//
// Layout, big-endian:
//   0  u16  width - 1 (modulo 1024)
//   2  u16  height - 1 (modulo 1024); the height is then cut so that the nominal code-block
//           (both sides rounded up to powers of two) holds at most 4096 samples
//   4  u8   code-block style (bits 0-5: bypass, reset, termall, vcausal, pterm, segsym)
//   5  u8   bits 0-1: band slot (0 LL, 1 HL, 2 LH, 3 HH); bit 2: 32-bit numeric form
//   6  u8   num_bitplanes
//   7  u8   roi_shift
//   8  u8   coding passes read
//   9  u8   layers L = 1 + value modulo 8
//   10 u16  x L: each layer's contribution in bytes
//      u8   segment lengths S, then u16 x S: the codeword segment lengths (those beyond the
//           code-block's max_segments are dropped)
//      the code-block's bytes: the layers' contributions one after another; a contribution
//      running past the end is read short
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"

struct TEST_JP2_CodeblockInput {
  U32 width = 1, height = 1;
  U8 style = 0, slot = 0, wide = 0;
  U8 bitplanes = 0, roi_shift = 0, passes = 0;
  std::vector<U16> layers;    // 1 to 8 contributions
  std::vector<U16> segments;  // at most 255
  std::string data;
};

std::string TEST_JP2_WriteCodeblockInput(const TEST_JP2_CodeblockInput& input);

struct TEST_JP2_CodeblockOutcome {
  bool parsed = false;     // false: the input is shorter than its header
  int result = 0;          // JP2_EBCOT_Decode_Block's
  U64 leaked = 0;          // bytes the decoder left allocated (must be 0)
  U32 width = 0, height = 0;
  std::vector<S32> values;  // width x height, row by row, when result is 0
};

// Decodes one input with a memory object over malloc limited to 64 MiB, a read cache over the
// input bytes, an image record for the tables and a work area of exactly the code-block's size.
TEST_JP2_CodeblockOutcome TEST_JP2_RunCodeblockInput(const U8* data, size_t size);
