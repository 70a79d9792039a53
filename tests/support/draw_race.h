// Two threads as in the unit, for the race tests of a layer's draw: the calling thread plays the
// owner's task and runs its write path, another plays the view task and calls the draw as the
// view task's frames do (U_VIEW_vCallDraw, under the draw lock named for it).
#pragma once

#include <functional>

#include "base/types.h"
#include "gfx/view/u_view.h"

// Runs write(round) for rounds 0..rounds-1 while the view thread draws into a 1024 x 600 screen
// with spec, over and over; twenty times along the rounds it waits (with a deadline, failing the
// test) until the view has drawn once more. afterDraw, when given, sees each finished screen on
// the view thread. Returns the number of draws.
U32 TEST_u32DrawRace(DRAW_FUNCTION* pfnDraw, const WINDOW_SPECIFICATION& spec, U32 rounds,
                     const std::function<void(U32)>& write,
                     const std::function<void(const BITMAP&)>& afterDraw = nullptr);
