// Axis-aligned boxes on a BITMAP: outlined, filled, with round corners, opaque or blended.
// A box is given by its lower-left corner pAnchor, its width and its height: it covers
// columns x .. x + w - 1 and rows y .. y + h - 1 (logical, y up), clipped to the clip
// rectangle. A box of width or height 0 draws nothing; a rounded box of radius 0 is drawn as
// the plain box of the same kind. Alpha weights the old pixel (0 = the colour itself).
#pragma once

#include "base/g_types.h"

void G_BOX_vDraw(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height);
void G_BOX_vDrawFilled(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height);
void G_BOX_vDrawRounded(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height, U32 u32Radius);
void G_BOX_vDrawRoundedFilled(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height,
                              U32 u32Radius);
// The outline's four edges are blended one after the other, so the corner pixels twice.
void G_BOX_vDrawAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha);
void G_BOX_vDrawFilledAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha);
// The same pixels as G_BOX_vDrawRounded, in the same order and number, each blended.
void G_BOX_vDrawRoundedAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height,
                             U32 u32Radius, U8 u8Alpha);
// Exactly the pixels of G_BOX_vDrawRoundedFilled, each blended once.
void G_BOX_vDrawRoundedFilledAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height,
                                   U32 u32Radius, U8 u8Alpha);
