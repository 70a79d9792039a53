// The drawing surface and the colour and coordinate types every drawing function takes.
//
// A BITMAP is a surface of 16-bit RGB565 pixels whose y axis points UP: the logical pixel
// (x, y) is buffer element x + stride x (pixels_high_full_screen - 1 - y), so logical row 0 is
// the bottom buffer row. Physical coordinates (x, r) count buffer rows r down from the top.
#pragma once

#include "base/types.h"

// RGB565: red in bits 15-11, green in bits 10-5, blue in bits 4-0.
typedef U16 COLOR;
// A dash pattern of 16 pixels, the most significant bit for the first pixel.
typedef U16 PATTERN;

typedef struct tag_BITMAP {
  U32* pBuffer;             // first pixel of the buffer (top row first), 4-byte aligned
  S32 pixels_wide;          // drawing area
  S32 pixels_high;
  PIXEL s32ClipLeft;        // clip rectangle, inclusive; top >= bottom since y points up
  PIXEL s32ClipTop;
  PIXEL s32ClipRight;
  PIXEL s32ClipBottom;
  S32 pixels_wide_full_screen;   // the whole surface
  S32 pixels_high_full_screen;   // maps logical rows to buffer rows
  PIXEL s32ClipLeft_full_screen;  // whole-surface clip rectangle (read by the dashed line)
  PIXEL s32ClipTop_full_screen;
  PIXEL s32ClipRight_full_screen;
  PIXEL s32ClipBottom_full_screen;
  U32 __u32PixelWidthOfBuffer;   // row stride in pixels
  U32 __u32PixelHeightOfBuffer;  // rows in the buffer
} BITMAP;

// The screen.
constexpr S32 G_SCREEN_WIDTH = 1024;
constexpr S32 G_SCREEN_HEIGHT = 600;
constexpr U32 G_SCREEN_PIXELS = 1024 * 600;
constexpr U32 G_SCREEN_BYTES = G_SCREEN_PIXELS * 2;

// A full-screen pixel buffer as the display layer hands it out.
typedef U32 SCREEN_BUFFER;

// Colours by name, for the code that draws fixed colours.
constexpr COLOR G_COLOR_BLACK = 0x0000;
constexpr COLOR G_COLOR_WHITE = 0xFFFF;
constexpr COLOR G_COLOR_RED = 0xF800;
constexpr COLOR G_COLOR_GREEN = 0x07E0;
constexpr COLOR G_COLOR_BLUE = 0x001F;
