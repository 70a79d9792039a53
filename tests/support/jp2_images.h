// Seeded test images for the JPEG 2000 decoder's oracles: a gradient, sharp edges and a
// noise patch in every component, of any size, component count, bit depth, signedness and
// per-component sub-sampling, written as PGM/PPM or as opj_compress raw input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

struct TEST_JP2_ImageSpec {
  U32 width = 64;
  U32 height = 48;
  U32 components = 1;
  U32 depth = 8;
  bool is_signed = false;
  std::vector<std::pair<U32, U32>> subsampling;  // per component (dx, dy); empty: all 1 x 1
  U32 seed = 1;
};

struct TEST_JP2_Image {
  TEST_JP2_ImageSpec spec;
  std::vector<std::vector<S32>> planes;  // per component, row by row in its own grid
  U32 ComponentWidth(U32 c) const;
  U32 ComponentHeight(U32 c) const;
};

TEST_JP2_Image TEST_JP2_MakeImage(const TEST_JP2_ImageSpec& spec);
// PGM (1 component) or PPM (3) for an unsigned image without sub-sampling; "" otherwise.
std::string TEST_JP2_EncodePnm(const TEST_JP2_Image& image);
// opj raw: component after component, one byte per sample up to 8 bits, else two bytes
// big-endian; and its "-F" option value.
std::string TEST_JP2_EncodeRaw(const TEST_JP2_Image& image);
std::string TEST_JP2_RawFormat(const TEST_JP2_Image& image);
