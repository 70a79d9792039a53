// The chart colours of the day and night palettes: 16 navigation colours at colour-table entry 96
// (96 perspective water, 100 chart background) and the 48 entries of the chart engine's palette
// at entry 148. Our own colours: day charts are light water on a buff land, night charts dark
// water with dim land, lines and grid, so that nothing bright remains at night.
#include "chart/task/t_chart_palettes.h"

#include "gfx/raster/color.h"

namespace {
constexpr COLOR RGB(U32 r, U32 g, U32 b) { return static_cast<COLOR>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
}  // namespace

// 96 perspective water, 97 perspective land, 98 perspective land lines, 99 perspective sky,
// 100 chart background, 101 no-chart grid, 102-111 spare navigation colours.
const COLOR acNavPaletteWhiteBackground[CHART_NAV_PALETTE_COUNT] = {
    RGB(150, 200, 235), RGB(230, 215, 160), RGB(120, 100, 60),  RGB(200, 225, 250),
    RGB(235, 240, 245), RGB(150, 150, 160), RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(200, 0, 0),     RGB(0, 150, 0),     RGB(0, 0, 200),     RGB(230, 180, 0),
    RGB(200, 0, 200),   RGB(0, 170, 170),   RGB(120, 120, 120), RGB(60, 60, 60),
};
const COLOR acNavPaletteBlackBackground[CHART_NAV_PALETTE_COUNT] = {
    RGB(10, 30, 60),    RGB(60, 50, 25),    RGB(110, 90, 50),   RGB(5, 10, 25),
    RGB(8, 12, 20),     RGB(70, 70, 80),    RGB(200, 200, 200), RGB(20, 20, 20),
    RGB(150, 0, 0),     RGB(0, 110, 0),     RGB(40, 40, 160),   RGB(160, 120, 0),
    RGB(140, 0, 140),   RGB(0, 110, 110),   RGB(90, 90, 90),    RGB(160, 160, 160),
};

// Engine palette entries 0-47, as the portrayal uses them: 0 lines and outlines, 1 dark lines,
// 2 intertidal areas, 3 land, 4 built-up land, 5 red, 6 shallow water, 7 white, 8 brown
// (roads, rivers), 9 magenta (restricted areas, prohibitions), 10 green, 11 yellow, 12 orange,
// 13 grey (hatchings, borders), 14 water inside the safety contour, 15 deep water, 16-18 lat/lon
// lines and labels, 19 map borders, 20-24 navaid and light colours (red, green, yellow, white,
// magenta), 25 perspective lakes, 26 perspective land, 27 perspective land lines, 28 dangers,
// 29 soundings, 30 text, 31 tile outlines, 32-47 spare area colours.
const COLOR acCartographyPaletteWhiteBackground[CHART_CARTOGRAPHY_PALETTE_COUNT] = {
    RGB(0, 0, 0),       RGB(60, 60, 60),    RGB(160, 200, 140), RGB(235, 220, 160), RGB(210, 190, 130),
    RGB(220, 0, 0),     RGB(130, 190, 240), RGB(255, 255, 255), RGB(150, 100, 50),  RGB(190, 0, 190),
    RGB(0, 150, 0),     RGB(240, 210, 0),   RGB(240, 140, 0),   RGB(130, 130, 130), RGB(180, 215, 245),
    RGB(235, 244, 254), RGB(120, 120, 120), RGB(90, 90, 90),    RGB(60, 60, 60),    RGB(150, 0, 150),
    RGB(220, 0, 0),     RGB(0, 160, 0),     RGB(240, 200, 0),   RGB(255, 255, 255), RGB(200, 0, 200),
    RGB(110, 170, 220), RGB(200, 180, 120), RGB(120, 100, 60),  RGB(200, 0, 0),     RGB(40, 40, 40),
    RGB(0, 0, 0),       RGB(160, 160, 160), RGB(140, 120, 80),  RGB(200, 120, 60),  RGB(80, 140, 220),
    RGB(160, 200, 120), RGB(230, 200, 200), RGB(200, 200, 230), RGB(180, 180, 180), RGB(100, 100, 140),
    RGB(140, 100, 100), RGB(100, 140, 100), RGB(250, 230, 200), RGB(200, 230, 250), RGB(230, 250, 200),
    RGB(250, 200, 230), RGB(210, 210, 210), RGB(50, 50, 50),
};
const COLOR acCartographyPaletteBlackBackground[CHART_CARTOGRAPHY_PALETTE_COUNT] = {
    RGB(170, 170, 170), RGB(120, 120, 120), RGB(30, 50, 25),    RGB(55, 45, 20),    RGB(70, 60, 35),
    RGB(150, 0, 0),     RGB(10, 35, 70),    RGB(150, 150, 150), RGB(100, 70, 35),   RGB(130, 0, 130),
    RGB(0, 110, 0),     RGB(160, 140, 0),   RGB(160, 90, 0),    RGB(80, 80, 80),    RGB(8, 24, 50),
    RGB(5, 12, 28),     RGB(70, 70, 70),    RGB(60, 60, 75),    RGB(120, 120, 120), RGB(120, 0, 120),
    RGB(170, 0, 0),     RGB(0, 120, 0),     RGB(170, 140, 0),   RGB(160, 160, 160), RGB(140, 0, 140),
    RGB(10, 30, 60),    RGB(60, 50, 25),    RGB(110, 90, 50),   RGB(150, 0, 0),     RGB(150, 150, 150),
    RGB(180, 180, 180), RGB(80, 80, 80),    RGB(70, 60, 40),    RGB(110, 60, 30),   RGB(30, 60, 110),
    RGB(50, 70, 40),    RGB(70, 50, 50),    RGB(50, 50, 70),    RGB(60, 60, 60),    RGB(40, 40, 60),
    RGB(60, 40, 40),    RGB(40, 60, 40),    RGB(80, 70, 60),    RGB(50, 60, 80),    RGB(60, 80, 50),
    RGB(80, 50, 70),    RGB(90, 90, 90),    RGB(30, 30, 30),
};

void T_CHART_vLoadPalettes(U32 u32Palette) {
  const bool bNight = u32Palette == 3;
  COLOR_vSetColorTableSection(CHART_NAV_PALETTE_START, CHART_NAV_PALETTE_COUNT,
                              bNight ? acNavPaletteBlackBackground : acNavPaletteWhiteBackground);
  COLOR_vSetColorTableSection(CHART_CARTOGRAPHY_PALETTE_START, CHART_CARTOGRAPHY_PALETTE_COUNT,
                              bNight ? acCartographyPaletteBlackBackground : acCartographyPaletteWhiteBackground);
}
