// The aerial photo overlay of a detailed render: the photos of the chart's aerial-photo file that
// cover the image are read (the needed part of each) into a picture of the image's size, north
// up or rotated to the chart's orientation through a larger square, and blended into the image
// by the overlay transparency "SPOT".
#pragma once

#include "chart/task/t_chart_types.h"
#include "engine/ch2/ap_photo.h"
#include "engine/pl/pl_frame.h"
#include "terrain/image/iit_toolkit.h"

// The image toolkit's images and rectangles under the chart's names.
typedef ItlImage IIT_IMAGE;
typedef ItlRect IIT_RECT;

// The photo picture (1350 x 768) and the north-up square before rotation (1554 x 1554, the
// diagonal of the picture rounded up), RGB565.
constexpr S32 T_CHART_PHOTO_WIDTH = 1350, T_CHART_PHOTO_HEIGHT = 768, T_CHART_PHOTO_SQUARE = 1554;
constexpr U32 T_CHART_PHOTO_FINAL_BYTES = 2073600, T_CHART_PHOTO_ROTATE_BYTES = 4829832;
static_assert(T_CHART_PHOTO_FINAL_BYTES == 1350u * 768u * 2u && T_CHART_PHOTO_ROTATE_BYTES == 1554u * 1554u * 2u);
constexpr S64 T_CHART_PHOTO_WORLD = 40076600;

// Draws the photos into the image of the detailed render in progress.
void T_CHART_vDrawAerialPhotos(PLTK_WINDOWINFO* info);
// The same for a given image (bitmap and map context) and view (tests).
void T_CHART_vDrawAerialPhotosInto(BITMAP* pImage, const MAPCONTEXT2* pMapContext, const NAV_VIEW_INFO* pNVI);
// The chart's blend weight: "SPOT" x 255 / 100, 153 when it cannot be read.
U32 T_CHART_u32PhotoChartWeight(void);
// One RGB565 pixel of the blend: each channel (a x chart + (256 - a) x photo) >> 8; a = 0 takes
// the photo.
COLOR T_CHART_colorPhotoBlend(COLOR chart, COLOR photo, U32 a);

// What the last photo pass did (tests and tools).
struct T_CHART_PHOTO_REPORT {
  S32 nBatches;        // batches that held photos
  S32 nPhotosRead;     // image reads
  S32 nSkipped;        // photos without extent or resolution, or whose name did not compose
  BOOLEAN bBlended;
  FLOAT fRange;        // the range of the walk that found photos
  AP_VIEW_CORNERS viewBox;
};
const T_CHART_PHOTO_REPORT& T_CHART_PHOTO_LastReport(void);
