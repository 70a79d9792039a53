// Seeds of the navigation fuzz targets, written with navgen: flash record files behind their
// folder byte (fuzz_nav_flash_scan) and journal files (fuzz_nav_journal).
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_NavFlashScanSeeds(void);
std::vector<FuzzSeed> TEST_NavJournalSeeds(void);
