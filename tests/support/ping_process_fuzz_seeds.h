// Seeds of fuzz_ping_process: series of pings with fish echoes, hostile headers and simulated
// fish lists.
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_PingProcessSeeds(void);
