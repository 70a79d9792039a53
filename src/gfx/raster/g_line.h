// One-pixel lines (opaque, alpha-blended, dashed) and thick lines on a BITMAP. Coordinates
// are logical (y up), end points are included, and drawing is clipped to the clip rectangle
// (the dashed line: to the whole-surface rectangle).
//
// Horizontal and vertical lines are clipped as segments and written as runs; every other
// line is drawn with the symmetric double-step algorithm (Wyvill, Graphics Gems, 1990) from
// both ends at once, through the clipped pixel put. Steps of that algorithm whose pixels lie
// wholly outside the clip columns (or rows, for steep lines) are skipped by computing the
// stepping state in closed form, so the cost of a line is bounded by the clip rectangle and
// not by its length; any S32 end points are allowed.
#pragma once

#include "base/g_types.h"

void G_LINE_vDraw(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd);

// u8Alpha weights the old pixel (0 draws exactly as G_LINE_vDraw). Horizontal and vertical
// lines are blended; any other line is drawn opaque.
void G_LINE_vDrawAlpha(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 u8Alpha);

// The line and parallel copies shifted across its main direction, thickness pixels in all
// (thickness 0 draws nothing).
void G_LINE_vDrawThick(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 thickness);

// Dashed horizontal or vertical line (any other draws nothing), clipped to the whole-surface
// rectangle; the clamped ends are written back into *pStart and *pEnd.
void G_LINE_vDrawPatterned(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, PATTERN pattern);

// The line of G_LINE_vDraw and the runs of G_LINE_vDrawAlpha with 64-bit end points, for
// drawers whose derived coordinates (box edges, shifted copies) may leave the PIXEL range.
void G_LINE_vDraw64(BITMAP* pDest, COLOR color, S64 x0, S64 y0, S64 x1, S64 y1);
void G_LINE_vDrawAlpha64(BITMAP* pDest, COLOR color, S64 x0, S64 y0, S64 x1, S64 y1, U8 u8Alpha);
