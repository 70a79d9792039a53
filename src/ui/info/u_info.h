// Readout placement for other tasks: a task that detects a sensor puts its readout choice into
// one of the standard readout slots 1 to 5 ("SIS1".."SIS5"; "SIS6" is never touched). Runs on
// the caller's thread; the slot writes go through the data store's own lock.
#pragma once

#include "core/store/h_database.h"

// Puts fcidItemToBeDisplayed into the first empty slot from u32Desired_window (1-5) on, going
// round; TRUE when placed or already in a slot, FALSE for a slot number outside 1-5 or when all
// five are taken.
BOOLEAN U_INFO_bSelectBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window);
// Records the request (at most 5, from any thread) and places it with U_INFO_bSelectBox; a sixth
// request returns FALSE and changes nothing.
BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window);
// Places every recorded request again, oldest first (after the slots were reset).
void U_INFO_vReinitializeInfoBoxes(void);

// For tests: the number of recorded requests, and forgetting them.
U32 U_INFO_u32Requests(void);
void U_INFO_vForgetRequests(void);
