// engine_specimen OUT.png: draws specimen sheets of the chart engine's drawing library into a
// 1024 x 600 GR_CONTEXT and writes each as an 8-bit RGB PNG (channels expanded as the unit's
// snapshots do: R = (p >> 11) << 3, G = ((p >> 5) & 63) << 2, B = (p & 31) << 3).
//
// Page 1 goes to OUT.png; a page n > 1 to OUT-n.png. Page 1 holds eight panels:
//   top row     the four raster modes (copy, AND, OR, XOR) over the same striped background;
//   bottom row  clipped lines (the clip rectangle framed), patterned and brush lines, arcs with
//               undulated and cross lines, rectangles and area-pattern spans.
// Page 2: every code of the six bitmap fonts, each cell painted in palette colour 0 behind
// white ink (slots 0-4 in rows of 32 codes, slot 5 in rows of 16).
// Page 3: text at zoom 2 x 2, in the four orientations and along printing directions 45 and
// 180; a 16-colour symbol in four orientations and three zooms, with and without its
// transparent colour; polygons with holes filled solid and patterned, and the inverse-mask fill
// of what no solid polygon covered.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <memory>

#include "engine/gr/gr_fonts.h"
#include "engine/gr/gr_lines.h"
#include "engine/gr/gr_polyfill.h"
#include "engine/gr/gr_shapes.h"

namespace {

constexpr SINT kWidth = 1024;
constexpr SINT kHeight = 600;
constexpr SINT kPanelW = 256;
constexpr SINT kPanelH = 300;

// The specimen palette: a few named entries, then a ramp of hues.
enum : SINT {
  PAL_BLACK = 0,
  PAL_WHITE = 1,
  PAL_RED = 2,
  PAL_GREEN = 3,
  PAL_BLUE = 4,
  PAL_YELLOW = 5,
  PAL_CYAN = 6,
  PAL_MAGENTA = 7,
  PAL_GREY = 8,
  PAL_DARK = 9,
  PAL_SEA = 10,
  PAL_LAND = 11,
  PAL_ORANGE = 12,
};

U16 Rgb(int r, int g, int b) {
  return static_cast<U16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::vector<U16> MakePalette() {
  std::vector<U16> p(GR_PALETTE_ENTRIES, 0);
  p[PAL_BLACK] = Rgb(0, 0, 0);
  p[PAL_WHITE] = Rgb(255, 255, 255);
  p[PAL_RED] = Rgb(230, 40, 40);
  p[PAL_GREEN] = Rgb(40, 200, 60);
  p[PAL_BLUE] = Rgb(40, 80, 230);
  p[PAL_YELLOW] = Rgb(250, 230, 40);
  p[PAL_CYAN] = Rgb(40, 220, 230);
  p[PAL_MAGENTA] = Rgb(220, 40, 220);
  p[PAL_GREY] = Rgb(128, 128, 128);
  p[PAL_DARK] = Rgb(24, 28, 40);
  p[PAL_SEA] = Rgb(150, 200, 240);
  p[PAL_LAND] = Rgb(240, 220, 160);
  p[PAL_ORANGE] = Rgb(250, 150, 30);
  for (int i = 16; i < GR_PALETTE_ENTRIES; ++i) {
    const double h = (i - 16) / 240.0 * 6.0;
    const int sector = static_cast<int>(h) % 6;
    const int f = static_cast<int>((h - std::floor(h)) * 255);
    const int rgb[6][3] = {{255, f, 0}, {255 - f, 255, 0}, {0, 255, f}, {0, 255 - f, 255}, {f, 0, 255}, {255, 0, 255 - f}};
    p[i] = Rgb(rgb[sector][0], rgb[sector][1], rgb[sector][2]);
  }
  return p;
}

// Line patterns (slot 0, 8 x 8 bits a pattern, also the area patterns' 8 x 8 slot) and a
// 16 x 16 area-pattern slot.
const UCHAR kPatterns8[] = {
    0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,  // 0: dashes (line); vertical bars (area)
    0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33,  // 1: short dashes
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,  // 2: dots
    0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00,  // 3: long dash, long gap (line); stripes (area)
    0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81,  // 4: crosses (area)
    0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA,  // 5: checker (area)
};
UCHAR g_aPatterns16[32];

void SetPalColour(GR_CONTEXT* gc, SINT index) {
  gr_SetColor(gc, index);
}

// A one-pixel frame around the panel at column px, upward y py.
void Frame(GR_CONTEXT* gc, SINT px, SINT py, SINT w, SINT h, SINT colour) {
  SetPalColour(gc, colour);
  gr_DrawRectangle(gc, px, py, w, 1);
  gr_DrawRectangle(gc, px, py + h - 1, w, 1);
  gr_DrawRectangle(gc, px, py, 1, h);
  gr_DrawRectangle(gc, px + w - 1, py, 1, h);
}

// Origin (left column, bottom y) of panel n: 0-3 top row, 4-7 bottom row.
void PanelOrigin(int n, SINT* x, SINT* y) {
  *x = (n % 4) * kPanelW;
  *y = n < 4 ? kPanelH : 0;
}

void ResetState(GR_CONTEXT* gc) {
  gr_SetClipArea(gc, 0, 0, kWidth, kHeight);
  gr_SetGMode(gc, GR_MODE_COPY);
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
  gr_SetPatternStatus(gc, 0);
}

// The four raster modes: the same figures over the same stripes, in each mode.
void DrawRasterModes(GR_CONTEXT* gc) {
  const UCHAR modes[4] = {GR_MODE_COPY, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR};
  for (int n = 0; n < 4; ++n) {
    SINT ox, oy;
    PanelOrigin(n, &ox, &oy);
    ResetState(gc);
    for (SINT s = 0; s < 8; ++s) {
      SetPalColour(gc, 16 + s * 30);
      gr_DrawRectangle(gc, ox + 8 + s * 30, oy + 8, 30, kPanelH - 16);
    }
    gr_SetClipArea(gc, ox + 4, oy + 4, kPanelW - 8, kPanelH - 8);
    gr_SetGMode(gc, modes[n]);
    gr_SetColor(gc, static_cast<SINT>(0x8000F81Fu));  // magenta, direct
    gr_DrawRectangle(gc, ox + 30, oy + 170, 190, 90);
    gr_SetColor(gc, static_cast<SINT>(0x80007FE0u));
    gr_DrawRectangle(gc, ox + 60, oy + 120, 120, 120);
    SetPalColour(gc, PAL_WHITE);
    for (SINT k = 0; k < 24; ++k) {
      gr_SetAbsPenPos(gc, ox + 128, oy + 70);
      const double a = k * 2 * 3.141592654 / 24;
      gr_DrawAbsLine(gc, ox + 128 + static_cast<SINT>(100 * std::cos(a)), oy + 70 + static_cast<SINT>(60 * std::sin(a)));
    }
    gr_SetAbsPenPos(gc, ox + 128, oy + 70);
    gr_DrawArc(gc, 0, 0, 0.0, 6.26, 50);
    ResetState(gc);
    Frame(gc, ox, oy, kPanelW, kPanelH, PAL_GREY);
  }
}

// Clipped lines: a fan from outside the clip rectangle and lines crossing it, the rectangle
// framed just outside itself.
void DrawClippedLines(GR_CONTEXT* gc) {
  SINT ox, oy;
  PanelOrigin(4, &ox, &oy);
  ResetState(gc);
  SetPalColour(gc, PAL_DARK);
  gr_DrawRectangle(gc, ox + 1, oy + 1, kPanelW - 2, kPanelH - 2);
  const SINT cx = ox + 48, cy = oy + 60, cw = 160, ch = 180;
  Frame(gc, cx - 1, cy - 1, cw + 2, ch + 2, PAL_YELLOW);
  gr_SetClipArea(gc, cx, cy, cw, ch);
  for (SINT k = 0; k < 36; ++k) {
    SetPalColour(gc, 16 + (k * 7) % 240);
    const double a = k * 2 * 3.141592654 / 36;
    gr_SetAbsPenPos(gc, ox + 20, oy + 20);
    gr_DrawAbsLine(gc, ox + 20 + static_cast<SINT>(400 * std::cos(a)), oy + 20 + static_cast<SINT>(400 * std::sin(a)));
  }
  SetPalColour(gc, PAL_WHITE);
  for (SINT k = 0; k < 12; ++k) {
    gr_SmartDrawLine(gc, 1, ox - 50 + k * 30, oy + 280, ox + 60 + k * 20, oy + 10);
  }
  ResetState(gc);
  Frame(gc, ox, oy, kPanelW, kPanelH, PAL_GREY);
}

// Patterned lines at zoom 1 to 3 and brush lines of pixel sizes 2 to 5.
void DrawPatternAndBrushLines(GR_CONTEXT* gc) {
  SINT ox, oy;
  PanelOrigin(5, &ox, &oy);
  ResetState(gc);
  for (SINT n = 0; n < 4; ++n) {
    for (ZOOMFACTOR z = 1; z <= 3; ++z) {
      SetPalColour(gc, PAL_CYAN + (z % 2));
      gr_SetPatternType(gc, 0);
      gr_SetPatternIndex(gc, static_cast<PTTRNTABLENDX>(n));
      gr_SetPatternStatus(gc, 1);
      gr_SetPatternZoom(gc, z, 1);
      const SINT y = oy + 285 - (n * 3 + (z - 1)) * 10;
      gr_SetAbsPenPos(gc, ox + 10, y);
      gr_DrawAbsLine(gc, ox + 240, y);
    }
  }
  gr_SetPatternType(gc, 0);
  gr_SetPatternIndex(gc, 0);
  gr_SetPatternStatus(gc, 1);
  SetPalColour(gc, PAL_YELLOW);
  gr_SetAbsPenPos(gc, ox + 10, oy + 160);
  gr_DrawAbsLine(gc, ox + 120, oy + 110);
  gr_DrawAbsLine(gc, ox + 240, oy + 160);
  gr_SetPatternStatus(gc, 0);

  gr_SetDrawingTool(gc, BRUSH);
  for (SINT s = 2; s <= 5; ++s) {
    gr_SetPixelSize(gc, s);
    SetPalColour(gc, PAL_ORANGE + (s % 2) * 4);
    const SINT x = ox + 20 + (s - 2) * 58;
    gr_SetAbsPenPos(gc, x, oy + 20);
    gr_DrawAbsLine(gc, x + 40, oy + 90);
    gr_DrawAbsLine(gc, x + 10, oy + 95);
    gr_SetPixel(gc, x + 40, oy + 20);
  }
  ResetState(gc);
  Frame(gc, ox, oy, kPanelW, kPanelH, PAL_GREY);
}

// Arcs of several radii and spans, undulated lines in four directions, cross lines.
void DrawArcsAndSpecialLines(GR_CONTEXT* gc) {
  SINT ox, oy;
  PanelOrigin(6, &ox, &oy);
  ResetState(gc);
  for (SINT r = 10; r <= 60; r += 10) {
    SetPalColour(gc, 16 + r * 3);
    gr_SetAbsPenPos(gc, ox + 70, oy + 220);
    gr_DrawArc(gc, 0, 0, 0.0, r * 0.1, r);
  }
  SetPalColour(gc, PAL_WHITE);
  gr_SetAbsPenPos(gc, ox + 190, oy + 220);
  gr_DrawArc(gc, 0, 0, 0.0, 6.26, 45);  // a whole turn would be one dot
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 3);
  SetPalColour(gc, PAL_RED);
  gr_SetAbsPenPos(gc, ox + 190, oy + 220);
  gr_DrawArc(gc, 0, 0, 0.5, 2.5, 30);
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);

  const SINT r0 = kHeight - 1 - (oy + 140);  // buffer row of the upward y oy + 140
  SetPalColour(gc, PAL_CYAN);
  gf_DrawUndulatedLine(gc, ox + 10, r0, ox + 120, r0);
  gf_DrawUndulatedLine(gc, ox + 10, r0 + 15, ox + 120, r0 + 45);
  gf_DrawUndulatedLine(gc, ox + 130, r0 + 45, ox + 240, r0 + 10);
  gf_DrawUndulatedLine(gc, ox + 135, r0 - 10, ox + 175, r0 + 40);
  SetPalColour(gc, PAL_YELLOW);
  const SINT r1 = kHeight - 1 - (oy + 60);
  gf_DrawCrossLine(gc, ox + 10, r1, ox + 120, r1, 1);
  gf_DrawCrossLine(gc, ox + 10, r1 + 20, ox + 110, r1 + 50, 0);
  gf_DrawCrossLine(gc, ox + 150, r1 - 40, ox + 180, r1 + 50, 1);
  gf_DrawCrossLine(gc, ox + 200, r1 + 50, ox + 240, r1 - 30, 1);
  ResetState(gc);
  Frame(gc, ox, oy, kPanelW, kPanelH, PAL_GREY);
}

// Rectangles in the palette, and area-pattern spans filling a disc and a triangle.
void DrawRectanglesAndAreaPatterns(GR_CONTEXT* gc) {
  SINT ox, oy;
  PanelOrigin(7, &ox, &oy);
  ResetState(gc);
  for (SINT k = 0; k < 12; ++k) {
    SetPalColour(gc, 16 + k * 20);
    gr_DrawRectangle(gc, ox + 10 + (k % 6) * 40, oy + 250 - (k / 6) * 40, 36 - k, 30 - k * 2);
  }
  // A disc of vertical bars, crosses and checks in three bands, each span clipped by hand.
  gr_SetPatternType(gc, 0);
  const SINT cx = ox + 80, cy = oy + 90, r = 70;
  for (SINT dy = -r; dy <= r; ++dy) {
    const SINT half = static_cast<SINT>(std::sqrt(static_cast<double>(r * r - dy * dy)));
    const PTTRNTABLENDX band = dy < -25 ? 0 : (dy < 25 ? 4 : 5);
    gr_SetPatternIndex(gc, band);
    SetPalColour(gc, band == 4 ? PAL_RED : PAL_BLUE);
    gf_HorLineWithPattern(gc, cx - half, kHeight - 1 - (cy + dy), 2 * half + 1);
  }
  // A triangle in the 16 x 16 diamonds, drawn right to left.
  gr_SetPatternType(gc, 1);
  SetPalColour(gc, PAL_GREEN);
  for (SINT row = 0; row < 140; ++row) {
    const SINT yy = oy + 20 + row;
    const SINT w = (140 - row) / 2;
    gf_HorLineWithPattern(gc, ox + 240, kHeight - 1 - yy, -w);
  }
  ResetState(gc);
  Frame(gc, ox, oy, kPanelW, kPanelH, PAL_GREY);
}

void DrawPage1(GR_CONTEXT* gc) {
  ResetState(gc);
  SetPalColour(gc, PAL_BLACK);
  gr_DrawRectangle(gc, 0, 0, kWidth, kHeight);
  DrawRasterModes(gc);
  DrawClippedLines(gc);
  DrawPatternAndBrushLines(gc);
  DrawArcsAndSpecialLines(gc);
  DrawRectanglesAndAreaPatterns(gc);
}

// The six fonts in slots 0-5, as the platform set-up installs them.
FONT g_aFonts[6];

void InstallFonts() {
  SINT (*const fillers[6])(FONT*) = {fnt_INIT_Vendor06x09,       fnt_INIT_Vendor06x11,       fnt_INIT_Vendor09x15,
                                     fnt_INIT_Vendor12x17_OldEy, fnt_INIT_Vendor12x21_OldEy, fnt_INIT_Vendor18x29_OldEy};
  for (int i = 0; i < 6; ++i) {
    fillers[i](&g_aFonts[i]);
    gr_AddFont(&g_aFonts[i], i);
  }
}

// A label in font slot 1, white ink only, at (x, y) (y up, the baseline's cell bottom).
void Label(GR_CONTEXT* gc, SINT x, SINT y, const char* text) {
  gr_SetFontType(gc, 1);
  gr_SetFontZoom(gc, 1, 1);
  gr_SetFontDirection(gc, 0);
  gr_SetPrintingDirection(gc, 0);
  gr_SetTranspAttr(gc, 1, 15);
  SetPalColour(gc, PAL_WHITE);
  gr_SetAbsPenPos(gc, x, y);
  gr_PrintString(gc, text);
}

// Every code of a font slot in a grid of perRow columns, the cell's bottom-left at the pen.
void CodeGrid(GR_CONTEXT* gc, int slot, SINT x, SINT top, int perRow) {
  const FONT& f = g_aFonts[slot];
  char title[64];
  std::snprintf(title, sizeof title, "%d: %s", slot, reinterpret_cast<const char*>(f.FontDescr));
  Label(gc, x, top - 11, title);
  gr_SetFontType(gc, slot);
  gr_SetTranspAttr(gc, 0, 15);
  SetPalColour(gc, PAL_WHITE);
  for (int code = 0; code < 256; ++code) {
    const SINT cx = x + (code % perRow) * f.PixWidth;
    const SINT cy = top - 14 - (code / perRow + 1) * f.PixHeight;
    gr_SetAbsPenPos(gc, cx, cy);
    gf_PrintFastChar(gc, static_cast<UCHAR>(code));
  }
}

void DrawPage2(GR_CONTEXT* gc) {
  ResetState(gc);
  SetPalColour(gc, PAL_DARK);
  gr_DrawRectangle(gc, 0, 0, kWidth, kHeight);
  CodeGrid(gc, 0, 8, 592, 32);
  CodeGrid(gc, 1, 8, 500, 32);
  CodeGrid(gc, 2, 8, 390, 32);
  CodeGrid(gc, 3, 312, 592, 32);
  CodeGrid(gc, 4, 312, 430, 32);
  CodeGrid(gc, 5, 712, 592, 16);
}

// A 16 x 16 symbol at 4 bits a pixel (a lit buoy): rows top first, one hex digit per pixel;
// f is the transparent colour.
const char* const kSymbolArt[16] = {
    "fffffff55fffffff", "ffffff5555ffffff", "fffffff55fffffff", "fffffff11fffffff",
    "ffffff1221ffffff", "ffffff1221ffffff", "fffff122221fffff", "fffff111111fffff",
    "ffff12222221ffff", "ffff12222221ffff", "fff1111111111fff", "fff1222222221fff",
    "ff122222222221ff", "ff111111111111ff", "f44444444444444f", "4444444444444444",
};
UCHAR g_aSymbol[16 * 8];

void BuildSymbol() {
  for (int i = 0; i < 16; ++i) {
    const char* row = kSymbolArt[15 - i];  // stored bottom row first
    for (int j = 0; j < 16; ++j) {
      const int v = row[j] <= '9' ? row[j] - '0' : row[j] - 'a' + 10;
      UCHAR& b = g_aSymbol[i * 8 + j / 2];
      b = static_cast<UCHAR>(j % 2 == 0 ? (b & 0x0F) | (v << 4) : (b & 0xF0) | v);
    }
  }
}

// Text at zoom 2 x 2, in the four orientations and along printing directions 45 and 180.
void DrawTextPanel(GR_CONTEXT* gc) {
  const SINT ox = 0, oy = 300;
  Label(gc, ox + 8, oy + 282, "zoom 2 x 2");
  gr_SetTranspAttr(gc, 1, 15);
  const int slots[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    gr_SetFontType(gc, slots[i]);
    gr_SetFontZoom(gc, 2, 2);
    SetPalColour(gc, PAL_YELLOW);
    gr_SetAbsPenPos(gc, ox + 8, oy + 236 - i * 52);
    gr_PrintString(gc, "Tolvin 12.5\x7F");
  }
  gr_SetFontZoom(gc, 1, 1);

  // The four orientations around one point.
  const SINT cx = ox + 390, cy = oy + 170;
  Label(gc, cx - 60, oy + 282, "orientations 0-3");
  gr_SetFontType(gc, 2);
  const int colours[4] = {PAL_WHITE, PAL_CYAN, PAL_ORANGE, PAL_MAGENTA};
  for (int dir = 0; dir < 4; ++dir) {
    gr_SetFontDirection(gc, static_cast<PRINTDIR>(dir));
    SetPalColour(gc, colours[dir]);
    gr_SetAbsPenPos(gc, cx + (dir == 0 ? 6 : dir == 2 ? -4 : dir == 3 ? 4 : -40), cy + (dir == 1 ? 4 : dir == 0 ? 4 : dir == 2 ? 6 : -6));
    gr_PrintString(gc, dir == 1 ? "DOWN" : "N 45\x7F");
  }
  gr_SetFontDirection(gc, 0);
  SetPalColour(gc, PAL_GREY);
  gr_SetAbsPenPos(gc, cx - 3, cy);
  gr_DrawRelLine(gc, 7, 0);
  gr_SetAbsPenPos(gc, cx, cy - 3);
  gr_DrawRelLine(gc, 0, 7);

  // Printing directions 45 and 180 (text running leftwards still reads left to right).
  Label(gc, ox + 8, oy + 24, "directions 45 and 180");
  gr_SetFontType(gc, 2);
  SetPalColour(gc, PAL_GREEN);
  gr_SetPrintingDirection(gc, 45);
  gr_SetAbsPenPos(gc, ox + 200, oy + 8);
  gr_PrintString(gc, "SLANTED");
  SetPalColour(gc, PAL_RED);
  gr_SetPrintingDirection(gc, 180);
  gr_SetAbsPenPos(gc, ox + 480, oy + 40);
  gr_PrintString(gc, "LEFTWARDS");
  gr_SetPrintingDirection(gc, 0);
  Frame(gc, ox, oy, 512, 300, PAL_GREY);
}

// The symbol in four orientations and at zooms 1 to 3, over stripes, with and without its
// transparent colour.
void DrawBitmapPanel(GR_CONTEXT* gc) {
  const SINT ox = 512, oy = 300;
  for (SINT s = 0; s < 17; ++s) {
    SetPalColour(gc, s % 2 == 0 ? PAL_SEA : PAL_GREY);
    gr_DrawRectangle(gc, ox + 1, oy + 1 + s * 18, 510, s < 16 ? 18 : 10);
  }
  gr_InitBitmap(gc, g_aSymbol, 0, PIXELDIM{16, 16}, sizeof g_aSymbol);
  for (int pass = 0; pass < 2; ++pass) {
    const SINT rowY = oy + (pass == 0 ? 180 : 50);
    Label(gc, ox + 8, rowY + 70, pass == 0 ? "colour 15 drawn" : "colour 15 transparent");
    gr_SetTranspAttr(gc, pass, 15);
    for (int dir = 0; dir < 4; ++dir) {
      gr_SetBitmapZoom(gc, 2, 2);
      gr_SetBitmapDirection(gc, static_cast<PRINTDIR>(dir));
      // The pen is the corner the orientation grows from: bottom-left, top-left, top-right,
      // bottom-right of the 32 x 32 square.
      const SINT x0 = ox + 10 + dir * 60, y0 = rowY;
      const SINT px = (dir == 0 || dir == 1) ? x0 : x0 + 31;
      const SINT py = (dir == 0 || dir == 3) ? y0 : y0 + 31;
      gr_SetAbsPenPos(gc, px, py);
      gr_PrintBitmapWithType(gc, 0, 0);
    }
    for (int z = 1; z <= 3; ++z) {
      gr_SetBitmapDirection(gc, 0);
      gr_SetBitmapZoom(gc, static_cast<ZOOMFACTOR>(z), static_cast<ZOOMFACTOR>(z));
      gr_SetAbsPenPos(gc, ox + 260 + (z * (z + 1) / 2 - 1) * 18, rowY);
      gr_PrintBitmapWithType(gc, 0, 0);
    }
  }
  gr_SetTranspAttr(gc, 0, 15);
  Frame(gc, ox, oy, 512, 300, PAL_GREY);
}

// A ring of n vertices around (cx, cy) with a wavy radius, closed.
std::vector<PIXELPOS> Ring(SINT cx, SINT cy, double r, int n, double wave, bool bReverse = false) {
  std::vector<PIXELPOS> v;
  for (int k = 0; k <= n; ++k) {
    const int i = bReverse ? n - k : k;
    const double a = 2 * 3.141592653589793 * (i % n) / n;
    const double rr = r * (1.0 + wave * std::sin(5 * a) + 0.5 * wave * std::cos(11 * a));
    v.push_back(PIXELPOS{cx + static_cast<SINT>(rr * std::cos(a)), cy + static_cast<SINT>(rr * std::sin(a))});
  }
  return v;
}

void FillPolygon(GL_POLYFILL* pf, GR_CONTEXT* gc, const std::vector<std::vector<PIXELPOS>>& chains, SINT colour,
                 bool bSolid) {
  gr_PolyFillStart(pf, nullptr, 1);
  for (const auto& c : chains) gr_PolyFillAddVertices(pf, c.data(), static_cast<SINT>(c.size()));
  gr_PolyFillProcess(pf, nullptr);
  gr_PolyFillDraw(pf, gc, static_cast<GL_COLOUR>(colour), nullptr);
  if (bSolid) gr_PolyFillAddToInverseMask(pf);
}

// Land with a lake and an island in it, a coast running off the panel, a patterned marsh
// that still counts as uncovered, and the sea as the inverse-mask fill.
void DrawPolygonPanel(GR_CONTEXT* gc) {
  const SINT oy = 0;
  static std::vector<UINT32> s_mask(static_cast<std::size_t>(kWidth / 32) * kHeight);
  static std::vector<UINT32> s_inverse(s_mask.size());
  auto pf = std::make_unique<GL_POLYFILL>();
  gr_PolyFillInit(pf.get(), PIXELDIM{kWidth, kHeight}, s_mask.data());
  pf->inversefillmask = s_inverse.data();
  gr_PolyFillClearInverseMask(pf.get());
  gr_SetClipArea(gc, 1, oy + 1, kWidth - 2, 298);

  // An island with a lake and an islet in the lake: three chains, even-odd.
  FillPolygon(pf.get(), gc,
              {Ring(200, oy + 150, 115, 60, 0.12), Ring(215, oy + 150, 50, 30, 0.15, true), Ring(220, oy + 150, 14, 12, 0.0)},
              PAL_LAND, true);
  // A coast from beyond the panel's bottom edge, with a bay.
  std::vector<PIXELPOS> coast;
  for (int k = 0; k <= 40; ++k) {
    const double t = k / 40.0;
    coast.push_back(PIXELPOS{static_cast<SINT>(380 + 300 * t), oy + 170 + static_cast<SINT>(40 * std::sin(t * 9.0))});
  }
  coast.push_back(PIXELPOS{680, oy - 200});
  coast.push_back(PIXELPOS{380, oy - 200});
  coast.push_back(coast.front());
  FillPolygon(pf.get(), gc, {coast, Ring(540, oy + 90, 35, 20, 0.1)}, PAL_GREEN, true);
  // Two overlapping islands drawn as one polygon: their overlap is a hole.
  FillPolygon(pf.get(), gc, {Ring(800, oy + 200, 60, 24, 0.05), Ring(870, oy + 180, 55, 24, 0.05)}, PAL_ORANGE, true);
  gr_PolyFillDrawInverseMask(pf.get(), gc, static_cast<GL_COLOUR>(PAL_SEA), nullptr);
  // A marsh in a cross pattern over land and sea alike, drawn last.
  gr_SetPatternType(gc, 0);
  gr_SetPatternIndex(gc, 4);
  gr_SetPatternStatus(gc, 1);
  FillPolygon(pf.get(), gc, {Ring(880, oy + 70, 70, 30, 0.2)}, PAL_BLUE, false);
  gr_SetPatternStatus(gc, 0);
  ResetState(gc);
  Label(gc, 8, oy + 282, "polygons with holes, patterned fill, inverse-mask sea");
  Frame(gc, 0, oy, kWidth, 300, PAL_GREY);
}

void DrawPage3(GR_CONTEXT* gc) {
  ResetState(gc);
  SetPalColour(gc, PAL_DARK);
  gr_DrawRectangle(gc, 0, 0, kWidth, kHeight);
  DrawTextPanel(gc);
  DrawBitmapPanel(gc);
  DrawPolygonPanel(gc);
}

struct SpecimenPage {
  void (*pfDraw)(GR_CONTEXT* gc);
};

const SpecimenPage s_aPages[] = {
    {DrawPage1},
    {DrawPage2},
    {DrawPage3},
};

bool WritePng(const std::string& path, const std::vector<U32>& words) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(kWidth) * 3);
  for (SINT r = 0; r < kHeight; ++r) {
    for (SINT x = 0; x < kWidth; ++x) {
      const U32 w = words[static_cast<std::size_t>(r * (kWidth / 2) + x / 2)];
      const U16 p = static_cast<U16>((x & 1) ? (w >> 16) : (w & 0xFFFF));
      row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>((p >> 11) << 3);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(((p >> 5) & 63) << 2);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>((p & 31) << 3);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

std::string PagePath(const std::string& out, int page) {
  if (page == 1) return out;
  const std::size_t dot = out.rfind('.');
  const std::size_t slash = out.rfind('/');
  const bool bHasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = bHasExt ? out.substr(0, dot) : out;
  const std::string ext = bHasExt ? out.substr(dot) : std::string();
  return stem + "-" + std::to_string(page) + ext;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  const std::vector<U16> palette = MakePalette();
  gr_SetColorPalette(palette.data());
  gr_InitPattern(kPatterns8, 0, PIXELDIM{8, 8}, 8);
  for (int r = 0; r < 16; ++r) {
    // Diamonds: a 16 x 16 pattern, two bytes a row.
    const int d = r < 8 ? r : 15 - r;
    const U32 bits = (1u << (7 - d)) | (1u << (8 + d));
    g_aPatterns16[r * 2] = static_cast<UCHAR>(bits & 0xFF);
    g_aPatterns16[r * 2 + 1] = static_cast<UCHAR>(bits >> 8);
  }
  gr_InitPattern(g_aPatterns16, 1, PIXELDIM{16, 16}, 32);
  InstallFonts();
  BuildSymbol();

  std::vector<U32> words(static_cast<std::size_t>(kWidth / 2) * kHeight, 0);
  int page = 0;
  for (const SpecimenPage& p : s_aPages) {
    ++page;
    GR_CONTEXT gc;
    gr_InitGC(&gc, PIXELDIM{kWidth, kHeight}, words.data());
    p.pfDraw(&gc);
    const std::string path = PagePath(argv[1], page);
    if (!WritePng(path, words)) {
      std::fprintf(stderr, "engine_specimen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
