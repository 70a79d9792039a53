// The input of fuzz/fuzz_lake_follow: 5 header bytes, then the bytes of the finest grid's image
// sub-file ("mn2A.bin") of the small card of fuzz_lake_card. Header: the pick's east and north
// in quarter metres from the card's south-west corner, the track offset in metres (signed),
// the east and north of the re-trace position in quarter metres.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

constexpr size_t LAKE_FOLLOW_HEADER = 5;
// Writes the card into hostRoot (unit path unitRoot), opens it, runs the pick and one request
// of each kind (0 to 8) on the pick's context, clears every context and closes the card. The
// number of requests that gave a context; -1 when the pick found no contour or the card did
// not open. The library heap must be set.
int LAKE_FuzzFollow(const std::string& hostRoot, const std::string& unitRoot, const uint8_t* data, size_t size);
std::vector<FuzzSeed> TEST_LakeFollowSeeds(void);
