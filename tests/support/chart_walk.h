// A walk of everything the chart reader offers in one chart file: the map directory (8 maps),
// the language directory and text index, the blue pages, and per map every layer, feature,
// vector (both reference lists of area items) and relation. The first byte of the file (the
// start record's type and size code) chooses the view: with m = (byte & 0x3F) ^ 1, bits 0-1
// of m are the feature flags and bits 2-5 the zoom power plus 1, so the usual start record
// (type 1) walks without tests at power -1. Used by the fuzz target and by the test that runs
// its seeds. Escapes are caught.
#pragma once

#include <cstddef>

#include "core/types.h"

struct TEST_ChartWalk {
  U32 maps = 0, layers = 0, features = 0, points = 0, relations = 0;
  bool escaped = false;
};

// Serves data as chart id 0 (the memory hooks must be installed) and walks it.
TEST_ChartWalk TEST_ChartWalkBytes(const U8* data, size_t size);
