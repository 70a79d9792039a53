// Seed inputs of the software-in fuzz targets (image trailers, the internal-flash script, the
// XMODEM receiver on a byte script), written from their byte layouts by hand.
#pragma once

#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_BinTrailerSeeds(void);
std::vector<FuzzSeed> TEST_MovinandInfSeeds(void);
std::vector<FuzzSeed> TEST_XmodemReceiveSeeds(void);
