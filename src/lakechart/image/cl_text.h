// Text images: the card's bitmap fonts ("fonts.txt" and its font files), measuring and drawing
// text into library bitmaps, upright or rotated, with an optional outline.
#pragma once

#include "base/types.h"
#include "lakechart/image/cl_bitmap.h"

struct CL_FONT_ENTRY {
  S32 size;
  char name[128];
};

struct CL_GLYPH {
  S32 code;  // 0: no glyph
  S32 offset;
  S32 width;
  S32 height;
};

constexpr int CL_GLYPHS = 97;  // 32 to 127, and one shared by every other character

struct CL_TEXT_IMAGES {
  CL_FONT_ENTRY* list;
  int nFonts;
  int fontSize;
  U8* block;  // the font block from the library heap
  const U8* glyphData;
  int glyphBytes;
  CL_GLYPH glyphs[CL_GLYPHS];
  int error;
};

int TextImagesInit(CL_TEXT_IMAGES* t, const char* folderPath, int fontSize);
void TextImagesDestroy(CL_TEXT_IMAGES* t);
int TextImagesAreValid(const CL_TEXT_IMAGES* t);
int TextChangeFontSize(CL_TEXT_IMAGES* t, const char* folderPath, int fontSize);
// The glyph of a character byte, or null.
const CL_GLYPH* ClGlyphOf(const CL_TEXT_IMAGES* t, U8 c);
// Half the height of all lines together and the widest line.
void TextMeasure(const CL_TEXT_IMAGES* t, const char* text, int length, int* halfHeight, int* width);
int TextRender(CL_TEXT_IMAGES* t, CL_BITMAP* b, const char* text, int length, int centred, int x, int y, int angle,
               int ignored, U32 colour, U32 outline);
int DrawText(CL_TEXT_IMAGES* t, int cx, int cy, CL_BITMAP* b, int x, int y, int angle, const char* text, int length,
             U8 index);
