// The pixel engine of the image toolkit: images of 16-bit RGB565 or 24-bit RGB pixels,
// rectangles, and the copy, rotation and transformation of one image into another with
// nearest or bilinear sampling. All per-pixel work is integer fixed point.
#pragma once

#include <cstdint>

#include "base/types.h"

// One image: rows packed top row first, stride width x depth bytes. Depth 2 is RGB565 in the
// processor's byte order (the screen's COLOR), depth 3 the bytes R, G, B.
struct ItlImage {
  U8* data;
  S32 width;
  S32 height;
  S32 depth;
  U32 imageSize;
};
// A rectangle in pixels; rows grow downwards.
struct ItlRect {
  S32 left;
  S32 top;
  S32 width;
  S32 height;
};

// Interpolation methods; ITL_PLAIN is the same-size copy chosen by itlCopyImage itself.
constexpr int ITL_NEAREST = 0;
constexpr int ITL_BILINEAR = 1;
constexpr int ITL_PLAIN = 2;

// The bilinear weights: [fy][fx] in eighths; bytes (low to high) top-left, top-right,
// bottom-left, bottom-right, summing to 32.
extern U32 gBiLin[8][8];

void itlInit(void);
// 1 when the pixel block was obtained (from the pools, never waiting), else 0.
int itlAllocateImage(ItlImage* image, S32 width, S32 height, S32 depth, int clear);
void itlDeallocateImage(ItlImage* image);
ItlRect* itlSetRect(ItlRect* rect, S32 left, S32 top, S32 width, S32 height);
int itlRectIntersect(const ItlRect* a, const ItlRect* b, ItlRect* out);
// Clips both rectangles in place to their images, keeping the scale between them; 1 when
// something remains to draw.
int itlCheckRects(const ItlImage* source, const ItlImage* target, ItlRect* sourceRect, ItlRect* targetRect);

// Null rectangles mean the whole image. The result carries no meaning.
int itlCopyImage(const ItlImage* source, ItlImage* target, const ItlRect* sourceRect, const ItlRect* targetRect,
                 int method);
void itlRotateImage(const ItlImage* source, ItlImage* target, S32 sourceX, S32 sourceY, S32 targetX, S32 targetY,
                    float angle, int method);
int itlTransformImage(const ItlImage* source, ItlImage* target, S32 sourceX, S32 sourceY, S32 targetX, S32 targetY,
                      const float matrix[4], int method);
int itlScaleRotateImage(const ItlImage* source, ItlImage* target, S32 sourceX, S32 sourceY, S32 targetX,
                        S32 targetY, float scaleX, float scaleY, float angle, int method);

// The members of the three dispatchers (source, target, then the dispatcher's arguments).
typedef void (*ITL_COPY_FN)(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_16to16(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_16to16Near(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_16to16Linear(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to16(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to16Near(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to16Linear(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to24(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to24Near(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to24Linear(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);

// The RGB565 word of an R, G, B pixel.
inline U16 itlPack565(U8 r, U8 g, U8 b) {
  return static_cast<U16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
