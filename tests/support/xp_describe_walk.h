// The chart-object sentences over one chart file: every feature of every layer of every map
// (8 at most) through the object list's loader (a fresh list per layer), then every
// description composed in the five languages, with the attribute-by-attribute lines of its
// entries. Used by fuzz_xp_describe and the test that runs
// its seeds; the seeds are navaid groups of every rule, lists, floats of each unit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

struct TEST_XpDescribeWalk {
  U32 features = 0, descriptions = 0, sentences = 0, lines = 0;
  bool escaped = false;
  std::string fault;   // empty, or the first broken bound
};

// Serves data as chart id 0 (the memory hooks must be installed) and describes it.
TEST_XpDescribeWalk TEST_XpDescribeBytes(const U8* data, size_t size);

std::vector<FuzzSeed> TEST_XpDescribeSeeds(void);
