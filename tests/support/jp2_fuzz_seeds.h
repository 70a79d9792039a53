// The seed corpus of fuzz_jp2_decompress: hand-built JP2 files and codestreams with every
// box and marker segment the decoder reads, and small files from opj_compress.
#pragma once

#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

// The seeds; with opj_compress missing or failing, *error tells why and the seeds made by
// hand are still returned.
std::vector<FuzzSeed> TEST_JP2_FuzzSeeds(std::string* error);
