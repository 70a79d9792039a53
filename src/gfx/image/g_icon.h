// Compiled-in icons (ICON, g_image_types.h): the 4-bit forms are decoded through a palette of
// 16 colours and placed pixel by pixel through a put-pixel function, which also turns the icon
// in quarter turns; 32-bit RGBA icons go to the IMAGE32 drawers.
//
// Icon coordinates: (nX, nY) with nX = 0 the left column and nY = 0 the BOTTOM row; the data
// of the 4-bit forms runs from the top row down, so data row r is nY = nHeight - 1 - r.
#pragma once

#include "gfx/image/g_image_types.h"

// Places icon pixel (nX, nY) relative to the anchor.
typedef void G_ICON_PUT_PIXEL_FUNCTION(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color,
                                       void* vpOther);

typedef enum tag_G_ICON_ROTATION : S32 {
  G_ICON_ROTATE_0 = 0,
  G_ICON_ROTATE_90 = 1,
  G_ICON_ROTATE_180 = 2,
  G_ICON_ROTATE_270 = 3,
} G_ICON_ROTATION;

// The icon with its lower-left pixel at the point. A form-5 icon narrower or lower than 60
// pixels is clipped pixel by pixel (G_IMAGE32_vPutOld); a larger one is drawn only when it lies
// wholly inside the clip rectangle (G_IMAGE32_vPut). NULL draws nothing.
void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft);
// A 4-bit icon turned by a quarter-turn value (any other value draws it unturned); a form-5
// icon draws nothing.
void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, G_ICON_ROTATION eRotation);
// A form-5 icon turned counterclockwise by dRotateAngle radians about pptRotateCenter
// (G_IMAGE32_vPutRotatedOld). A 4-bit icon turns CLOCKWISE about the anchor by the quarter turn
// nearest the angle: 45 up to 135 degrees a quarter, 135 up to 225 a half, 225 up to 315 three
// quarters, any other angle (negative ones included) none; the centre is not used.
void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                             const POINT* pptRotateCenter, double dRotateAngle);
// Decodes a 4-bit icon (forms 0-4) and calls pPutPixel for each visible pixel, top data row
// first, passing vpOther through. NULL, another form or no palette draws nothing.
void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther);

// (ax + nX, ay + nY): unturned.
void G_ICON_vRot0PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (ax + nY, ay - nX): a quarter turn clockwise.
void G_ICON_vRot90PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (ax - nX, ay - nY): a half turn.
void G_ICON_vRot180PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (ax - nY, ay + nX): a quarter turn counterclockwise.
void G_ICON_vRot270PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);

// nWidth / nHeight; 0 for NULL.
U32 G_ICON_u32GetWidth(const ICON* pIcon);
U32 G_ICON_u32GetHeight(const ICON* pIcon);

// Keeps the pointer to the 16 palette colours (not a copy): the platform set-up passes entry
// 80 of the colour table, so a change of those entries shows at the next frame.
void G_ICON_vSetIconPalette(COLOR* pcolorTable);
