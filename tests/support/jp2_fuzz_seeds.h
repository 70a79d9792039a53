// The seed corpus of fuzz_jp2_decompress: hand-built JP2 files and codestreams with every
// box and marker segment the decoder reads, and small files from opj_compress.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

// The seeds; with opj_compress missing or failing, *error tells why and the seeds made by
// hand are still returned.
std::vector<FuzzSeed> TEST_JP2_FuzzSeeds(std::string* error);

// A seed of fuzz_jp2_codeblock: a code-block cut from a file opj_compress made, with its
// records, and the coefficients it decodes to in its file.
struct TEST_JP2_CodeblockSeed {
  FuzzSeed seed;
  std::vector<S32> values;
};
// Code-blocks of the tier-1 files in every code-block style, 8 and 16 bits, several layers and
// a region of interest, and of a file with wavelet levels for the HL, LH and HH bands. With
// opj_compress missing or failing, *error tells why.
std::vector<TEST_JP2_CodeblockSeed> TEST_JP2_CodeblockFuzzSeeds(std::string* error);
