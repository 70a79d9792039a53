// The chart engine's bitmap text and symbols: the six fonts the program registers, character
// and string printing in four orientations with zoom and the horizontal mode for slanted
// text, string measuring, and 16-colour bitmaps in four orientations with zoom and a
// transparent colour. Everything draws into a GR_CONTEXT at the pen, each pixel tested
// against the clip rectangle on its own.
//
// Glyph table of a FONT (constant data, little-endian): 256 offsets of 32 bits from the start
// of the table to a glyph block, indexed by (code - FirstChar) mod 256, codes without a glyph
// pointing to the blank block; then 0xFFFFFFFF; then blocks of BlockSize bytes, the blank one
// first: an advance byte and PixHeight rows of RowSize bytes, the bottom row of the cell
// first, the leftmost pixel in the least significant bit of a row's first byte.
//
// Bitmap tables (BitmapInfo): pw x ph pixels at 4 bits, the even-numbered pixel in the high
// nibble, rows of rowbytes bytes stored bottom row first; bitmap n at base + n x size.
#pragma once

#include "engine/gr/gr_context.h"

// Engine errors of text and bitmap printing (below 0x10000000: the caller stops there).
// Nothing is dereferenced and nothing drawn when one of them is answered.
constexpr ERRORCODE GR_ERR_NO_FONT = 0x40Au;      // no font selected, or a descriptor without a table
constexpr ERRORCODE GR_ERR_NO_BITMAP = 0x40Bu;    // the bitmap slot holds no usable table
constexpr ERRORCODE GR_ERR_ZOOM = 0x40Cu;         // a font or bitmap zoom of 0
constexpr ERRORCODE GR_ERR_ORIENTATION = 0x40Du;  // a glyph or bitmap orientation above 3

// Sizes of a glyph table's head: the offsets and the marker after them.
constexpr SINT FNT_OFFSET_TABLE_BYTES = 1024;
constexpr SINT FNT_FIRST_BLOCK = 1028;

// The colour map of bitmap pixel values: the identity 0 -> 0 ... 15 -> 15.
extern const UCHAR IconColors[16];

// The six fonts of font slots 0-5: each filler sets the name, the glyph table and the
// metrics. 1 when the pointer is missing, else 0.
SINT fnt_INIT_Vendor06x09(FONT* font);
SINT fnt_INIT_Vendor06x11(FONT* font);
SINT fnt_INIT_Vendor09x15(FONT* font);
SINT fnt_INIT_Vendor12x17_OldEy(FONT* font);
SINT fnt_INIT_Vendor12x21_OldEy(FONT* font);
SINT fnt_INIT_Vendor18x29_OldEy(FONT* font);

// One character at the pen in the current font, zoom, orientation and printing direction;
// the pen advances. Ink is drawn in the context's colour, the rest of the cell in palette
// colour 0 unless transpflag is set. Success, or 0x10000401 when a pixel lay outside the
// clip rectangle.
ERRORCODE gf_PrintChar(GR_CONTEXT* gc, UCHAR code);
// The same for orientation 0, zoom 1 x 1 and printing direction 0.
ERRORCODE gf_PrintFastChar(GR_CONTEXT* gc, UCHAR code);
// The pen step of a character of advance w and height h at zoom zx x zy along the printing
// direction angle (degrees counter-clockwise from the horizontal): the shorter way out of the
// cell. dy counts upwards.
void gf_ComputeNewCurPosInHorMode(SINT angle, SINT w, SINT h, SINT zx, SINT zy, SINT* dx, SINT* dy);
// Prints a NUL-terminated string: the fast path for upright unzoomed text along direction 0,
// the characters from the last to the first for upright text along directions 90-269, else
// in order. Stops at the first error and returns it; otherwise the last character's result
// (success for an empty string).
ERRORCODE gr_PrintString(GR_CONTEXT* gc, const char* s);
// out = (sum of zx x advance, zy x PixHeight); 0x41D (out untouched) when the orientation or
// the printing direction is not 0.
ERRORCODE gr_StringPixelDim(GR_CONTEXT* gc, const char* s, PIXELDIM* out);
// Width in pixels of a string in a font at the context's zoom: kind 's' or 'S' for a
// NUL-terminated string, 'l' or 'L' for one whose first byte is its length. -1 for any other
// kind, and for a missing font or a zoom of 0 (the only answer a width can carry).
SINT gf_GetPStrLen(GR_CONTEXT* gc, const FONT* font, const char* s, char kind);
// gf_GetPStrLen with the context's current font.
SINT gr_GetPStrLen(GR_CONTEXT* gc, const char* s, char kind);

// Selects bitmap slot slot in the context and prints its bitmap n at the pen (the bitmap's
// bottom-left pixel at the pen in orientation 0). The pen does not move.
ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, BMAPTYPE slot, BMAPTABLENDX n);
// Bitmap n of the selected slot with orientation, zoom and transparency: pixel value v is
// drawn in palette colour IconColors[v] unless transpflag is set and v is the transparent
// colour. Success or 0x10000401; the pen and the context's colour are unchanged.
ERRORCODE gf_PrintBitmap(GR_CONTEXT* gc, BMAPTABLENDX n);
// The same for orientation 0 and zoom 1 x 1.
ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* gc, BMAPTABLENDX n);
