// Depth colours of the lake chart: tile palettes rewritten from depth codes into shades,
// contour lines, highlight, hazard and water colours, and the palette helpers of the bitmaps.
#pragma once

#include "base/types.h"
#include "lakechart/cl_library.h"

// A tile palette entry: blue, green, red, reserved.
struct CL_RGBQUAD {
  U8 rgbBlue;
  U8 rgbGreen;
  U8 rgbRed;
  U8 rgbReserved;
};

// The map of tile palette indexes to image palette indexes (256 targets, 256 "known" bits).
struct CL_PALETTE_MAP {
  U8 target[256];
  U8 known[32];
};
static_assert(sizeof(CL_PALETTE_MAP) == 288, "288-byte colour map");

constexpr U32 CL_KEY_COLOR_BGR = 0x00FF00FFu;  // red 255, green 0, blue 255

// Settings of the render in progress.
extern int ShowDepthColors, ShowContourLines, HighlightDepth, HighlightDepthRange;
extern int ShowHazardAreas, HazardDepth, DepthFactor, DepthOffset;
extern U32 g_eLayerType;
extern int g_bRenderingOverlay;
extern U32 g_eUnitType;

// One colour setting each: contour lines (0 none, else the spacing plus 1), depth shades on or
// off, the highlighted depth.
void SetShowContourLines(int n);
void SetShowDepthColors(int flag);
void SetHighlightDepth(int depth);

// Packed blue + green x 256 + red x 65536.
U32 DepthColor(int minimum, int maximum, int highlight, int range, int on);
U32 ColorOfDepth(int depth);
int ConvertSkerrColors(int count, CL_RGBQUAD* palette);
int GetTileElevAtPoint(int x, int y, const struct CL_TILE* tile, CL_RGBQUAD* colour, char* text, int textLength);

void PaletteClear(ClPalette* p);
void PaletteCopy(ClPalette* d, const ClPalette* s);
// colour: red + green x 256 + blue x 65536.
int PaletteColorAdd(ClPalette* p, U32 colour, int* index);
void PaletteMapInit(CL_PALETTE_MAP* map);
int PaletteColorIndexGet(ClPalette* p, CL_PALETTE_MAP* map, const CL_RGBQUAD* colours, int source, int* target);
void PaletteCopyFromRgbQuad(ClPalette* p, const CL_RGBQUAD* entries, int n);
void PaletteCopyToRgbQuad(CL_RGBQUAD* entries, int n, const ClPalette* p);
// The first of the tile's used palette entries (paletteCount) whose blue, green and red are the
// colour's (packed blue + green x 256 + red x 65536); -1 when none is.
int GetPaletteIndexForColor(U32 colour, const struct CL_TILE* tile);
