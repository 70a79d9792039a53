// Seeds of fuzz_png_reader: PNGs from our own writer and from libpng (Sub, Up and Paeth rows,
// ancillary chunks, several IDATs), and broken variants of them.
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_PngReaderSeeds(void);
