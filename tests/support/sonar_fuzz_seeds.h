// Seeds of fuzz_frontend_block: commands of the builders and the detection, each followed by
// a receive block of the host's simulated front end (or a short, garbage or empty one).
#pragma once

#include <vector>

#include "support/fuzz_seeds.h"

std::vector<FuzzSeed> TEST_FrontendBlockSeeds(void);

// Seeds of fuzz_sonar_column: a 24-byte header of sizes and settings, then samples.
std::vector<FuzzSeed> TEST_SonarColumnSeeds(void);

// Seeds of fuzz_ping_settings: records of 5 bytes, an index into TEST_PingSettingItems() (taken
// modulo its size) and the item's 32-bit value, little-endian.
std::vector<FuzzSeed> TEST_PingSettingsSeeds(void);
// The items whose change notices the ping task reacts to, in the order the records index them.
const std::vector<const char*>& TEST_PingSettingItems(void);
