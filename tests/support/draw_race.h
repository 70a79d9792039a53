// Two threads as in the unit, for the race tests of state one task writes and another reads: the
// calling thread plays the writer's task and runs its write path, another thread plays the
// reader's task. For a layer's draw the reader is the view task, which calls the draw as its
// frames do (U_VIEW_vCallDraw, under the draw lock named for it).
#pragma once

#include <functional>

#include "base/types.h"
#include "gfx/view/u_view.h"

// Runs write(round) for rounds 0..rounds-1 while the reader's thread runs read() over and over;
// twenty times along the rounds it waits (with a deadline, failing the test) until the reader has
// run once more. Returns the number of reads.
U32 TEST_u32TaskRace(U32 rounds, const std::function<void(U32)>& write, const std::function<void(void)>& read);

// The same with the view task drawing into a 1024 x 600 screen with spec as the reader. afterDraw,
// when given, sees each finished screen on the view thread. Returns the number of draws.
U32 TEST_u32DrawRace(DRAW_FUNCTION* pfnDraw, const WINDOW_SPECIFICATION& spec, U32 rounds,
                     const std::function<void(U32)>& write,
                     const std::function<void(const BITMAP&)>& afterDraw = nullptr);
