// The chart engine's rasteriser core: the four raster operations on a pixel, the square
// brush, horizontal and vertical spans, line patterns, the line clipper and the solid,
// patterned and brush lines with their gr_ entry points.
//
// gf_ operations take buffer rows (0 is the first row of the buffer); gr_ operations take y
// counted upwards. Lines are half-open: the end point is not drawn. Every writer stays inside
// the buffer, whatever positions it is given.
#pragma once

#include "engine/gr/gr_context.h"

// Pixel level. gf_PutPixel and the spans do not test the clip rectangle; positions outside
// the buffer are left alone.
void gf_PutPixel(GR_CONTEXT* gc, SINT x, SINT row);
void gf_SetBit(VSCREENPTR word, SINT shift, GL_COLOUR colour, UCHAR mode);
GL_COLOUR gf_GetPixel(const GR_CONTEXT* gc, SINT x, SINT row);
void gf_PutBrushPixel(GR_CONTEXT* gc, SINT x, SINT row, SINT stepx, SINT steprow);
ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y);
void gf_HorLine(GR_CONTEXT* gc, SINT x, SINT row, SINT d);
void gf_VertLine(GR_CONTEXT* gc, SINT x, SINT row, SINT d);

// Line patterns: a ring of 8 x size bits, each lasting zx pixels; 1 draws.
SINT gf_CheckPattern(GR_CONTEXT* gc);
void gf_ResetPattern(GR_CONTEXT* gc);

// Lines.
ERRORCODE gf_ClipLine(GR_CONTEXT* gc, SINT* x0, SINT* r0, SINT* x1, SINT* r1, SINT* drawLast, SINT* skipFirst);
ERRORCODE gf_DrawSolidLine(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1, SINT clip);
ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1, SINT clip);
ERRORCODE gf_DrawBrushLine(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1);
ERRORCODE gf_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT row);
ERRORCODE gf_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT drow);
ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT dy);
ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y, SINT clip);
ERRORCODE gr_SmartDrawLine(GR_CONTEXT* gc, SINT clip, SINT x0, SINT y0, SINT x1, SINT y1);

// Helpers the engine's other drawing modules share.
// The clip rectangle limited to the buffer; FALSE when it is empty.
BOOL gf_GetClipBox(const GR_CONTEXT* gc, PIXELPOS* orig, PIXELPOS* lim);
// Writes (x, row) with the raster operation when it lies inside the clip rectangle; TRUE
// when it did.
BOOL gf_PutClippedPixel(GR_CONTEXT* gc, SINT x, SINT row);
// Lines whose major extent passes this many pixels are cut to the clip rectangle widened by a
// margin before the pixel walks that cannot clip as they go (brush, undulated and cross
// lines), so that a far-off coordinate costs no more than the visible part.
constexpr S64 GF_LONG_WALK = S64{1} << 24;
// Cuts a long line (see GF_LONG_WALK) to the clip rectangle widened by margin; a shorter line
// is left as it is. FALSE when nothing of it comes near the clip rectangle.
BOOL gf_CutLongLine(const GR_CONTEXT* gc, SINT margin, SINT* x0, SINT* r0, SINT* x1, SINT* r1);
