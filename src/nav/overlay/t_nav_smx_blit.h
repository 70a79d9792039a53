// The live chart's rasters put on a chart pane: the depth raster (colour indexes into a
// 32-entry palette, with a transparent index) and the bottom-type raster (levels, eight to a
// palette entry), each turned by the pane's rotation, clipped to the pane's rectangle and
// blended into an RGB565 bitmap in 16.16 fixed point.
//
// The blits read only the few fields below of the live-charting task's overlay descriptors; the
// caller copies them from its descriptor. Rasters count rows upward (row 0 at the bottom); the
// IMAGE32's data is the raster's bytes, s32Width x s32Height.
#pragma once

#include "base/g_types.h"
#include "base/types.h"
#include "engine/gr/gr_context.h"
#include "gfx/image/g_image_types.h"

// A palette entry: 8-bit components and alpha.
struct T_NAV_SMX_CLR {
  U8 r, g, b, a;
};
constexpr U32 NAV_SMX_PALETTE_ENTRIES = 32;

// What the depth blit reads of the depth overlay: the used part of the raster (columns
// FrameMinX..FrameMaxX, rows from the top FrameMinY..FrameMaxY), the raster position of the clip
// centre and the transparent index.
struct T_NAV_SMX_DEPTH_FRAME {
  S32 s32FrameMinX, s32FrameMaxX, s32FrameMinY, s32FrameMaxY;
  double dScrCenterPixX, dScrCenterPixY;
  S32 s32SoundmeshTransparentColorIndex;
};

// What the bottom-type blit reads of the bottom-type overlay.
struct T_NAV_SMX_BT_FRAME {
  BOOLEAN bValidBT;
  T_NAV_SMX_CLR BTColor[NAV_SMX_PALETTE_ENTRIES];  // premultiplied by their alpha
  S32 s32BTTransparentColorIndex;
  U16 u16BTTransparency;  // 0 to 256
  double dScale;          // raster cells per screen pixel
  double dScrCenterPixX, dScrCenterPixY;
};

// The depth palette lookup, rebuilt before every depth blit from the descriptor's palette and
// its count of valid colours (taken as 32 below 1 or above 31): RGB565 entries, premultiplied
// components, and the transparency (entry 0's alpha: 0 below 8, 256 above 248).
void T_NAV_vUpdateSMXNeonColorPaletteVector(const T_NAV_SMX_CLR* pPalette, S32 s32Colours);
U16 T_NAV_SMX_u16Transparency(void);
COLOR T_NAV_SMX_colNeon(U32 u32Index);
// The premultiplied components of an entry in *pR, *pG, *pB (FALSE past the table).
BOOLEAN T_NAV_SMX_bPremultiplied(U32 u32Index, U8* pR, U8* pG, U8* pB);

// The depth blit with the lookup in force: nearest sampling up to 0.001 rad of rotation,
// bilinear beyond it; an index that is the transparent one, or 32 or more, draws nothing and
// adds nothing to a blend.
void vPutRotatedSMX_V2(BITMAP* pDest, const IMAGE32* pRaster, double dAngle, S32 s32ScreenClipXLeft,
                       S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth, S32 s32ScreenClipHeight,
                       const T_NAV_SMX_DEPTH_FRAME* pFrame);
// The earlier form of the depth blit: the whole raster, its point *pptRotCenter at screen
// *pptAnchor, the transparent index the live chart's renderer names. No caller.
void vPutRotatedSMX(BITMAP* pDest, const IMAGE32* pRaster, const POINT* pptAnchor, const POINT* pptRotCenter,
                    double dAngle, S32 s32ScreenClipXLeft, S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth,
                    S32 s32ScreenClipHeight);
// Mercator metres to pixels as the pane render converts the boundary ((m x ppm + 2^19) >> 20,
// m x 16 and ppm / 16 above 65,536), plus the offsets; the second turns the point by the context
// (when given) first, after the x16 pre-scaling. No callers.
void U_NAV_vConvertMMToPixelSMX(POINT* pPoint, S32 nPixelsPerMMM, S32 offsetX, S32 offsetY);
void U_NAV_vConvertMMToPixelSMXRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, S32 nPixelsPerMMM,
                                        S32 offsetX, S32 offsetY);

// The bottom-type blit: levels below 16 and the no-data level (transparent index + 2) x 8 draw
// nothing; level v draws entry (v >> 3) - 2. Enlarged (dScale below 1) bilinear on levels,
// else nearest; unrotated up to 0.001 rad.
void vPutRotatedBT(BITMAP* pDest, const IMAGE32* pRaster, double dAngle, S32 s32ScreenClipXLeft,
                   S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth, S32 s32ScreenClipHeight,
                   const T_NAV_SMX_BT_FRAME* pFrame);

// A premultiplied colour with alpha A (0 to 256) over an RGB565 pixel.
COLOR T_NAV_SMX_colBlend(COLOR old, U32 u32R, U32 u32G, U32 u32B, U32 u32A);
