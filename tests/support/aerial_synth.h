// The procedural aerial picture of imgtool's "synth" and of terrgen's photos: fields, tree
// cover, a sand shore and water, roads.
#pragma once

#include <vector>

#include "base/types.h"

// w x h RGB bytes, rows from the top.
std::vector<U8> TEST_IMG_Synth(S32 w, S32 h, U32 seed);
