/*
 * Lays the bitmap over the store first, because the drawing context is then built on the bitmap's
 * buffer pointer. Fields not set here keep the caller's values.
 */
#include "support/nav_view.h"

#include "engine/gr/gr_context.h"
#include "support/test_bitmap.h"

void TEST_vNavViewOver(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, std::vector<U32>* pStore, S32 w, S32 h,
                       S32 nPixelsPerMMM, S32 nChartScale) {
  TEST_vBitmapOver(pBitmap, pStore, w, h);
  pNVI->pBitmap = pBitmap;
  gr_InitGC(&pNVI->GrContext, PIXELDIM{w, h}, pBitmap->pBuffer);
  gr_SetPatternStatus(&pNVI->GrContext, FALSE);
  gr_SetClipArea(&pNVI->GrContext, 0, 0, w, h);
  pNVI->CenterOffset = POINT{w / 2, h / 2};
  // A cosine of 1 in 1/1024 units, so no rotation.
  pNVI->RotContext.IntCosAngle = 1024;
  pNVI->nPixelsPerMMM = nPixelsPerMMM;
  pNVI->nChartScale = nChartScale;
  pNVI->nWindowWidth = w;
  pNVI->nWindowHeight = h;
}
