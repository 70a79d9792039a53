// Seeds of fuzz_frontend_block: commands of the builders and the detection, each followed by
// a receive block of the host's simulated front end (or a short, garbage or empty one).
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_FrontendBlockSeeds(void);

// Seeds of fuzz_sonar_column: a 24-byte header of sizes and settings, then samples.
std::vector<FuzzSeed> TEST_SonarColumnSeeds(void);
