// The fishing-area search result over a chart image (marker icons at wide scales, magenta cell
// squares zoomed in) and the lake's preview picture.
#pragma once

#include "chart/task/t_chart_types.h"
#include "gfx/image/g_image_types.h"

// Draws the result when a lake is loaded, its last search finished with matches, and the lake
// meets the chart window (Mercator metres); then stores the result's number through
// ps32SequenceNo and answers 1. Otherwise 0, the number untouched.
int SFS_s32RenderOverlay(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 ChartRelativeCenterXMM, S32 ChartRelativeCenterYMM,
                         S32 ChartLeftXMM, S32 ChartBottomYMM, S32 ChartRightXMM, S32 ChartTopYMM,
                         S32* ps32SequenceNo);
// The chart task's entry: the same, its answer seen through the stored number.
void T_Sfs_vRenderSfsOverlay(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 nCenterX, S32 nCenterY, S32 nLeft, S32 nBottom,
                             S32 nRight, S32 nTop, S32* ps32SequenceNo);
// The preview at pt, centred in a 150 x 150 box when it fits one.
void Sfs_vRenderPreview(BITMAP* pBitmap, POINT pt);

// A point relative to the chart centre (metres) to a pixel: rotated by the context (when given),
// scaled by nPixelsPerMMM (pixels per 2^20 metres), offset.
void U_NAV_vConvertMMToPixelSfsRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, int nPixelsPerMMM,
                                        int offsetX, int offsetY);
// A 32-bit image of plain pixels (red, green, blue, alpha; bottom row first) turned by
// dRotateAngle about pptRotateCenter placed on pptAnchor, bilinear, blended into the bitmap.
void G_IMAGE32_vPutRotatedSfs(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle);
