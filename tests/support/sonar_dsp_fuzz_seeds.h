// Seeds of fuzz_depth_chain (series of pings of the host front end and of the simulator's
// scene) and fuzz_synthsim_replay (small recordings).
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_DepthChainSeeds(void);
std::vector<FuzzSeed> TEST_SynthsimReplaySeeds(void);
