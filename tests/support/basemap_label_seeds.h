// Seeds of fuzz_basemap_labels: one byte of options (bit 0 spot soundings on, bit 1 depths in
// feet), then a render-item description of the vector-tile fake (TEST_WexParse).
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_BasemapLabelSeeds(void);
