// The chart colours of the day and night palettes and their load into the colour table.
#pragma once

#include "base/types.h"
#include "base/g_types.h"

constexpr U32 CHART_NAV_PALETTE_START = 96;
constexpr U32 CHART_NAV_PALETTE_COUNT = 16;
constexpr U32 CHART_CARTOGRAPHY_PALETTE_START = 148;
constexpr U32 CHART_CARTOGRAPHY_PALETTE_COUNT = 48;

extern const COLOR acNavPaletteWhiteBackground[CHART_NAV_PALETTE_COUNT];
extern const COLOR acNavPaletteBlackBackground[CHART_NAV_PALETTE_COUNT];
extern const COLOR acCartographyPaletteWhiteBackground[CHART_CARTOGRAPHY_PALETTE_COUNT];
extern const COLOR acCartographyPaletteBlackBackground[CHART_CARTOGRAPHY_PALETTE_COUNT];

// Night palettes for "SPAL" 3, day palettes for every other value.
void T_CHART_vLoadPalettes(U32 u32Palette);
