// A walk of everything the chart reader offers in one chart file: the map directory (8 maps),
// the language directory and text index, the blue pages, and per map every layer, feature,
// vector (both reference lists of area items) and relation. The first byte of the file (the
// start record's type and size code) chooses the view: with m = (byte & 0x3F) ^ 1, bits 0-1
// of m are the feature flags and bits 2-5 the zoom power plus 1, so the usual start record
// (type 1) walks without tests at power -1. Every feature's attributes are read to the end,
// and codes 82, 143 and 191 by code; the texts of every indexed record's first and last id and
// the id behind the index in every language; per map one point, line and area search at a
// position set by the file's last two bytes. Used by the fuzz target and by the test that
// runs its seeds. Escapes are caught.
#pragma once

#include <cstddef>

#include "base/types.h"

struct TEST_ChartWalk {
  U32 maps = 0, layers = 0, features = 0, points = 0, relations = 0;
  U32 attributes = 0, texts = 0, found = 0;
  bool escaped = false;
};

// Serves data as chart id 0 (the memory hooks must be installed) and walks it.
TEST_ChartWalk TEST_ChartWalkBytes(const U8* data, size_t size);
