// The chart colours of the day and night palettes: 16 navigation colours at colour-table entry 96
// (96 perspective water, 100 chart background) and the 48 entries of the chart engine's palette
// at entry 148 (the 16 track colours, then the chart's own lines and map colours). Our own colours: day charts are light water on a buff land, night charts dark
// water with dim land, lines and grid, so that nothing bright remains at night.
#include "chart/task/t_chart_palettes.h"

#include "gfx/raster/color.h"

namespace {
constexpr COLOR RGB(U32 r, U32 g, U32 b) { return static_cast<COLOR>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
// The pilot book's links and highlight, readable on its slate page.
constexpr COLOR PILOT_BOOK_AMBER = 0xFDC4;
}  // namespace

// 96 perspective water, 97 perspective land, 98 perspective land lines, 99 perspective sky,
// 100 chart background, 101 no-chart grid, 102-111 spare navigation colours. A vendor chart
// leaves water deeper than the safety depth unfilled, on the background: by day a pale water
// blue, lighter than the shaded shallow water (map colours 6 and 14).
const COLOR acNavPaletteWhiteBackground[CHART_NAV_PALETTE_COUNT] = {
    RGB(150, 200, 235), RGB(230, 215, 160), RGB(120, 100, 60),  RGB(200, 225, 250),
    RGB(222, 236, 250), RGB(150, 150, 160), RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(200, 0, 0),     RGB(0, 150, 0),     RGB(0, 0, 200),     RGB(230, 180, 0),
    RGB(200, 0, 200),   RGB(0, 170, 170),   RGB(120, 120, 120), RGB(60, 60, 60),
};
const COLOR acNavPaletteBlackBackground[CHART_NAV_PALETTE_COUNT] = {
    RGB(10, 30, 60),    RGB(60, 50, 25),    RGB(110, 90, 50),   RGB(5, 10, 25),
    RGB(8, 12, 20),     RGB(70, 70, 80),    RGB(200, 200, 200), RGB(20, 20, 20),
    RGB(150, 0, 0),     RGB(0, 110, 0),     RGB(40, 40, 160),   RGB(160, 120, 0),
    RGB(140, 0, 140),   RGB(0, 110, 110),   RGB(90, 90, 90),    RGB(160, 160, 160),
};

// Engine palette entries 0-47. Entries 0-15 are the 16 track colours, the swatches of the colour
// picker, the same in every palette so that a track is drawn in the colour its swatch shows (0
// black, 1 dark red, 2 light green, 3 beige, 4 navy, 5 maroon, 6 light blue, 7 gray, 8 dark gray,
// 9 red, 10 lime, 11 yellow, 12 bright blue, 13 magenta, 14 teal, 15 white). 16-18 lat/lon lines
// and labels, 19 map borders, 20-24 navaid and light colours (red, green, yellow, white,
// magenta), 25 perspective lakes, 26 perspective land, 27 perspective land lines, 28 dangers,
// 29 and 30 the pilot book's links and highlight (amber by day and by night, the value the
// pilot-book task writes there on a change to palette 1 or 3, so that it does not matter which of
// the two tasks loads last), 31 tile outlines. 32-47 are the map colours of the portrayal's areas,
// lines and texts: its colour n (0-15) is drawn from entry 32 + n (PL_MAP_COLOUR_FIRST): 0 lines
// and outlines, 1 dark lines, 2 intertidal areas, 3 land, 4 built-up land, 5 red, 6 shallow water,
// 7 white, 8 brown (roads, rivers), 9 magenta (restricted areas, prohibitions), 10 green,
// 11 yellow, 12 orange, 13 grey (hatchings, borders), 14 water inside the safety contour,
// 15 deep water.
#define TRACK_COLOURS                                                                                        \
  0x0000, 0x8800, 0xB7F4, 0xFFF4, 0x000A, 0x880A, 0x6FFF, 0x8C94, 0x424A, 0xF800, 0x07E0, 0xFFE0, 0x001F, \
      0xB254, 0xB7FF, 0xFFFF
const COLOR acCartographyPaletteWhiteBackground[CHART_CARTOGRAPHY_PALETTE_COUNT] = {
    TRACK_COLOURS,
    RGB(120, 120, 120), RGB(90, 90, 90),    RGB(60, 60, 60),    RGB(150, 0, 150),
    RGB(220, 0, 0),     RGB(0, 160, 0),     RGB(240, 200, 0),   RGB(255, 255, 255), RGB(200, 0, 200),
    RGB(110, 170, 220), RGB(200, 180, 120), RGB(120, 100, 60),  RGB(200, 0, 0),     PILOT_BOOK_AMBER,
    PILOT_BOOK_AMBER,   RGB(160, 160, 160),
    RGB(0, 0, 0),       RGB(60, 60, 60),    RGB(160, 200, 140), RGB(235, 220, 160), RGB(210, 190, 130),
    RGB(220, 0, 0),     RGB(130, 190, 240), RGB(255, 255, 255), RGB(150, 100, 50),  RGB(190, 0, 190),
    RGB(0, 150, 0),     RGB(240, 210, 0),   RGB(240, 140, 0),   RGB(130, 130, 130), RGB(180, 215, 245),
    RGB(235, 244, 254),
};
const COLOR acCartographyPaletteBlackBackground[CHART_CARTOGRAPHY_PALETTE_COUNT] = {
    TRACK_COLOURS,
    RGB(70, 70, 70),    RGB(60, 60, 75),    RGB(120, 120, 120), RGB(120, 0, 120),
    RGB(170, 0, 0),     RGB(0, 120, 0),     RGB(170, 140, 0),   RGB(160, 160, 160), RGB(140, 0, 140),
    RGB(10, 30, 60),    RGB(60, 50, 25),    RGB(110, 90, 50),   RGB(150, 0, 0),     PILOT_BOOK_AMBER,
    PILOT_BOOK_AMBER,   RGB(80, 80, 80),
    RGB(170, 170, 170), RGB(120, 120, 120), RGB(30, 50, 25),    RGB(55, 45, 20),    RGB(70, 60, 35),
    RGB(150, 0, 0),     RGB(10, 35, 70),    RGB(150, 150, 150), RGB(100, 70, 35),   RGB(130, 0, 130),
    RGB(0, 110, 0),     RGB(160, 140, 0),   RGB(160, 90, 0),    RGB(80, 80, 80),    RGB(8, 24, 50),
    RGB(5, 12, 28),
};
#undef TRACK_COLOURS

void T_CHART_vLoadPalettes(U32 u32Palette) {
  const bool bNight = u32Palette == 3;
  COLOR_vSetColorTableSection(CHART_NAV_PALETTE_START, CHART_NAV_PALETTE_COUNT,
                              bNight ? acNavPaletteBlackBackground : acNavPaletteWhiteBackground);
  COLOR_vSetColorTableSection(CHART_CARTOGRAPHY_PALETTE_START, CHART_CARTOGRAPHY_PALETTE_COUNT,
                              bNight ? acCartographyPaletteBlackBackground : acCartographyPaletteWhiteBackground);
}
