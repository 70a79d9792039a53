// Rotated text: the text is rendered upright into a temporary 32-bit RGBA image (baseline on a
// fixed image row, 32 rows of room below it) and handed to the rotated-image drawer, which turns
// it about the caller's centre moved 32 rows up. 8-bit texts only; the anchor never moves.
#pragma once

#include "gfx/image/g_image_types.h"
#include "gfx/text/g_truetype.h"

// Pen start 2, baseline row 34; an optional one-pixel diagonal outline and a background box
// (rows 32 .. N + 33, columns 0 .. width + 3).
void vDrawRotateText(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, COLOR colorText,
                     const FONT_DEF* pFontPtr, const POINT* pptRotateCenter, double dRotateAngle,
                     int s32OutLineThickness, COLOR cOutLineColor, BOOLEAN bHasBackGround, COLOR cBackGroundColor);
// As vDrawRotateText; after a '.' (not drawn, no advance) the decimal font is used, 6 rows lower.
void vDrawRotateDepth(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, COLOR colorText,
                      const FONT_DEF* pFontPtr, const FONT_DEF* pDecimalFontPtr, const POINT* pptRotateCenter,
                      double dRotateAngle, int s32OutLineThickness, COLOR cOutLineColor, BOOLEAN bHasBackGround,
                      COLOR cBackGroundColor);
// Plain rotated text: pen start 0, baseline row 32, the font set's code page only.
void G_TRUETYPE_M_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, COLOR colorText,
                              const FONT_DEF* pFontPtr, const POINT* pptRotateCenter, double dRotateAngle);
// The font by size (1-161) and style as G_TRUETYPE_vPut picks it, without the 16-bit cap.
void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, const POINT* pptRotateCenter,
                            double dRotateAngle, COLOR colorText, U32 u32Height, U32 u32FontStyle);

// Test hook: sees each temporary image before it is drawn (NULL: none).
typedef void (*G_TRUETYPE_ROTATED_IMAGE_HOOK)(const IMAGE32* pImage);
void G_TRUETYPE_vSetRotatedImageHook(G_TRUETYPE_ROTATED_IMAGE_HOOK pfnHook);
