// What the sonar history calls of the filter and fish-target modules and of the process task,
// declared as those modules declare them: the beams' noise-too-high flags, the side-looking
// row sharpening, the fish list merge and copy, and the single-pass imaging test with the
// transducers selected now.
#pragma once

#include "core/types.h"
#include "sonar/ping_descriptor.h"

enum FILTER_TYPE : U32 { NO_FILTER = 0, SHARP_FILTER_1L = 1, SHARP_FILTER_1M = 2, SHARP_FILTER_1H = 3 };

extern BOOLEAN bNoiseTooHighFlag[6];
void S_FILTER_v2D_Latiview_Filter(U32 u32NumberOfSamples, U8* pu8In, U8* pu8Out, FILTER_TYPE eFilter, S32* ps32Line,
                                  U8* pu8FilterBuffer, U32 u32PixelsInRow);

void S_ZADIZA_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, FISH_TARGET_LIST* pNewFish);
void S_ZADIZA_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, FISH_TARGET_LIST* pSource);

BOOLEAN T_N_PROCESS_bIsSinglePassImagingBeam(BEAM Beam);
