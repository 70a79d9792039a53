// The sonar colours: the 2D palettes (colour-table entries 0-31 with the background and the
// frequency-label colour), the side-looking palettes (entries 200-231) and the routing of the
// acquired beams into the blended down-looking picture.
#pragma once

#include "base/types.h"
#include "base/g_types.h"

constexpr U32 SONAR_2D_PALETTES = 19;
constexpr U32 SONAR_SIDE_PALETTES = 12;
constexpr U32 SONAR_PALETTE_ENTRIES = 32;

// The 2D palette of an "SSPL" value (any value outside 1-19 is palette 1 on white) with its
// background and frequency-indicator colour.
typedef struct tag_SONAR_2D_PALETTE {
  const COLOR* pPalette;
  COLOR colorBackground;
  COLOR colorFrequencyIndicator;
} SONAR_2D_PALETTE;
SONAR_2D_PALETTE T_N_HISTORY_s2DPalette(U32 u32Sspl);
// The side-looking palette of a colour setting (1-12; any other value Amber 1).
const COLOR* T_N_HISTORY_pSidePalette(U32 u32Color);

// Loads the 2D palette of item "SSPL" into entries 0-31 and sets BackGroundColor and the
// frequency-indicator colour. The argument (the system palette) does not change the choice.
void T_N_HISTORY_vSet2DColorTable(U32 u32Palette);
// Loads a side-looking palette into entries 200-231.
void T_N_HISTORY_vSetSonarColorTable(U32 u32Color);
COLOR T_N_HISTORY_colorFrequencyIndicator(void);

// Routes beams 2-4 into the down-looking picture (beam 6) by the down- and side-looking
// transducers ("YST2"/"YST3" copies) and sets the true down-looking flag.
void T_N_HISTORY_vSetDIBeamBlend(void);
BOOLEAN T_N_HISTORY_bIsTrueDI(void);
COLOR colorBlendDILeft(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlendDIRight(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);

// Fuses the resampled left, right and down columns of the down-looking picture into the output
// column (which may be the left or the right column), over the height of beam 6's main window
// (nothing without that window or when it is taller than 600 rows). The fusion share comes
// from "SDBW" (0: the smaller side, 1: 65 % of the smaller, otherwise the larger); the sonar
// type "YST2" 34 also takes the down column below the bottom row of fDepthMetres (all rows
// when bZoomed), and 16 gives a blank column while the 360 unit is not sweeping deployed.
// pu8DownColumn may be null: the down column is then not used. Results stay within 0-255.
void vCombineNadiviewBeams(U8* pu8LeftColumn, U8* pu8RightColumn, U8* pu8DownColumn, U8* pu8OutputColumn,
                           float fDepthMetres, BOOLEAN bZoomed);
