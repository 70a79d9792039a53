// Seed inputs of the libFuzzer targets in fuzz/. They are written by our own generator
// (tools/make_fuzz_seeds, target "fuzz-seeds") into fuzz/corpus/<target>/ and committed; tests
// also run them through the code they feed.
#pragma once

#include <string>
#include <vector>

struct FuzzSeed {
  std::string name;   // file name inside the target's corpus folder
  std::string bytes;  // the input
};

// Names of the fuzz targets that have seeds ("fuzz_hostfs_resolve", …).
std::vector<std::string> TEST_FuzzTargets(void);

// The seeds of one target; empty for a target without seeds.
std::vector<FuzzSeed> TEST_FuzzSeeds(const std::string& target);

// Writes the seeds of target into folder (created if missing). Returns how many it wrote, -1
// when the folder or a file could not be written or the target has no seeds.
int TEST_iWriteFuzzSeeds(const std::string& target, const std::string& folder);
