// What the sonar history calls of the filter and fish-target modules and of the process task,
// declared as those modules declare them (the filters in sonar/process/s_filter.h): the fish list
// merge and copy, and the single-pass imaging test with the
// transducers selected now.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/s_filter.h"

void S_ZADIZA_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, FISH_TARGET_LIST* pNewFish);
void S_ZADIZA_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, FISH_TARGET_LIST* pSource);

BOOLEAN T_N_PROCESS_bIsSinglePassImagingBeam(BEAM Beam);
