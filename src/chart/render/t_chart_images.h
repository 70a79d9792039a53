// The chart image pool: 24 cached chart pictures of 1350 x 768 pixels in one static buffer,
// ordered by recent use, the lookup that finds the best picture for a pane, the test whether an
// existing picture is good enough, and the carve of engine working memory from the buffer's top.
#pragma once

#include <atomic>

#include "chart/task/t_chart_types.h"
#include "engine/ch2/ch2_mapcontext.h"

constexpr S32 CHART_IMAGE_WIDTH = 1350;
constexpr S32 CHART_IMAGE_HEIGHT = 768;
constexpr U32 CHART_IMAGE_BYTES = 1350u * 768u * 2u;  // 2,073,600
constexpr S32 CHART_IMAGE_COUNT = 24;
constexpr U32 CHART_IMAGE_BUFFER_BYTES = CHART_IMAGE_BYTES * CHART_IMAGE_COUNT;  // 49,766,400
static_assert(CHART_IMAGE_BYTES == 2073600u && CHART_IMAGE_BUFFER_BYTES == 49766400u);

// Rotation of an image being prepared, scale of an image with nothing drawn yet.
constexpr S32 CHART_IMAGE_PREPARING_ROTATION = -5;
constexpr S32 CHART_IMAGE_NO_SCALE = 7;

typedef struct chart_image_tag {
  struct chart_image_tag* pOlder;
  struct chart_image_tag* pNewer;
  S32 nChartRotation;
  S32 nChartScale;
  BITMAP* pBitmap;
  S32 nPixelsPerMMM;
  POINT ptCenterRel;
  GP_ROTCONTEXT RotContext;
  MAPCONTEXT2 MapContext;
  S32 nSuitability;
  BOOLEAN bRenderComplete;
  BOOLEAN bChartView;
  char PathID[8];
  U8 SoundmeshTransparency;
  U8 Chart_Type;
  S32 s32SfsSequenceNo;
  double dRavickScaleAdjustment;
} CHART_IMAGE;

// Margins (pixels from the chart centre pixel to each edge of the usable pane), published by the
// pane drawing for the lookup and the chart choice.
extern std::atomic<S32> s_nBorderPixelsLeft;
extern std::atomic<S32> s_nBorderPixelsRight;
extern std::atomic<S32> s_nBorderPixelsBottom;
extern std::atomic<S32> s_nBorderPixelsTop;

// The set-up at task start: the pool reset and one bitmap per image.
void T_CHART_vInitImagePool(void);
// Every image in use back to the unused list (contents untouched), under RES_CHART_IMAGES.
void T_CHART_vResetImagePool(void);
// The full reload gives the whole buffer back: carve position at the end, 24 images.
void T_CHART_vRestoreImageBuffer(void);
// Carves nBytes from the top of the buffer. NULL (logged, nothing changed) when the new position
// would pass the buffer's start or leave no whole image; images whose pixels the carve takes
// leave the pool.
void* T_CHART_pvMalloc(U32 nBytes);
// The whole buffer as scratch memory (internal flash update).
void* T_CHART_vpAlloc(void);

CHART_IMAGE* T_CHART_pGetChartImage(const POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale,
                                    POINT* pptCenterRel, BOOLEAN* pbCovered, BOOLEAN bHasOffset,
                                    const char* ChartPathString, U8 ChartTransparency, CHART_TYPE Chart_Type,
                                    BOOLEAN bOldEyes);
BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pChartImage,
                                      const CHART_IMAGE* pExistingChartImage, S32 nOverZoom, S32* nSuitability,
                                      BOOLEAN* bCoveredByView, BOOLEAN bChartView, BOOLEAN bCoveredByImage);
void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* p);
// Takes the head of the unused list, or the oldest image, as the newest; prepared (scale 7,
// rotation -5, no fishing-area results) before the lock is released.
CHART_IMAGE* T_CHART_pTakeChartImage(void);
// Marks an image so that no lookup finds it again ("INVALID"), under the pool lock.
void T_CHART_vInvalidateChartImage(CHART_IMAGE* p);
void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMapContext, const POINT* pptMM, POINT* pptRel);

// Folded difference of two angles in whole degrees, 0..180.
S32 T_CHART_s32AngleDifference(S32 a, S32 b);

// The pool as it stands (tests, benchmarks, the placement of cached images).
S32 T_CHART_nChartImageCount(void);
CHART_IMAGE* T_CHART_pChartImage(S32 i);
CHART_IMAGE* T_CHART_pNewestImage(void);
CHART_IMAGE* T_CHART_pOldestImage(void);
CHART_IMAGE* T_CHART_pUnusedImages(void);
const U8* T_CHART_pbMallocPosition(void);
