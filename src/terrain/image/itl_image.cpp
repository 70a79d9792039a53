// Images, rectangles, the bilinear weights, rectangle clipping and the copy dispatcher.
#include "terrain/image/itl_image.h"

#include <cstring>

#include "core/service/h_memory.h"

// Manages pixel blocks, clips rectangle pairs and picks the copy routine for two images.
// itlCopyImage works on its own copies of the rectangles, and the routine it calls clips them
// through itlCheckRects, which handles one axis and one image at a time with s_clipAxis. The
// weights in gBiLin are zero until itlInit runs, and blending with them before that gives black
// pixels.
U32 gBiLin[8][8];

namespace {

int s_aLT[8][8], s_aRT[8][8], s_aLB[8][8], s_aRB[8][8];

constexpr S64 ONE = 0x40000;  // 1.0 in 14.18 fixed point

// The cut of `excess` source pixels in target pixels at ratio k, rounded to nearest.
S64 s_cut(S64 excess, S64 k) { return k == ONE ? excess : (((excess * k) >> 17) + 1) >> 1; }

// Clips one axis of rectangle a (left al, size as) to [0, limit), moving rectangle b (left
// bl, size bs) by the same share; k is b's size per a's size in 14.18. 0 when nothing is left.
int s_clipAxis(S32* al, S32* as, S32* bl, S32* bs, S32 limit, S64 k) {
  // Cuts the part before 0 and moves b by the matching amount. With a at -10, size 100, b of size
  // 50 and k = 0.5, a becomes 0, 90 and b moves 5 and shrinks to 45.
  if (*al < 0) {
    const S64 excess = -static_cast<S64>(*al);
    if (*as + static_cast<S64>(*al) < 1) return 0;
    *as += *al;
    const S64 cut = s_cut(excess, k);
    // Rounding can use up b although a still has pixels. By now a has been changed, so the
    // rectangles are not to be used after a 0.
    if (*bs - cut < 1) return 0;
    *bs = static_cast<S32>(*bs - cut);
    *bl = static_cast<S32>(*bl + cut);
    *al = 0;
  }
  if (static_cast<S64>(*al) + *as > limit) {
    const S64 left = static_cast<S64>(limit) - *al;
    if (left < 1) return 0;
    *as = static_cast<S32>(left);
    // The far end is cut, so b keeps its left edge and its size is recomputed from what remains of
    // a. Shifting by 17 leaves one half bit, and adding 1 before the last shift rounds to nearest.
    const S64 size = k == ONE ? *as : (((k * *as) >> 17) + 1) >> 1;
    if (size < 1) return 0;
    *bs = static_cast<S32>(size);
  }
  return 1;
}

}  // namespace

void itlInit(void) {
  for (int fy = 0; fy < 8; fy++) {
    for (int fx = 0; fx < 8; fx++) {
      // The four products sum to 64 and are halved to 32. The added low bits make up for halves
      // lost when both fractions are odd: fy = fx = 1 gives 49, 7, 7, 1 and then 25, 3, 3, 1. A
      // sum of 32 keeps the packed colour fields in Blend from carrying into each other.
      s_aLT[fy][fx] = ((8 - fy) * (8 - fx) + (fx & 1)) >> 1;
      s_aRT[fy][fx] = ((8 - fy) * fx) >> 1;
      s_aLB[fy][fx] = (fy * (8 - fx)) >> 1;
      s_aRB[fy][fx] = (fy * fx + (fy & 1)) >> 1;
      gBiLin[fy][fx] = static_cast<U32>(s_aLT[fy][fx]) | (static_cast<U32>(s_aRT[fy][fx]) << 8) |
                       (static_cast<U32>(s_aLB[fy][fx]) << 16) | (static_cast<U32>(s_aRB[fy][fx]) << 24);
    }
  }
}

// Overwrites data without freeing it, so an image that holds a block must go through
// itlDeallocateImage first. After a failure data is null and imageSize is 0.
int itlAllocateImage(ItlImage* image, S32 width, S32 height, S32 depth, int clear) {
  image->width = width;
  image->height = height;
  image->depth = depth;
  image->data = nullptr;
  image->imageSize = 0;
  if (width < 0 || height < 0 || depth < 0) return 0;
  const U64 bytes = static_cast<U64>(width) * static_cast<U64>(height) * static_cast<U64>(depth);
  if (bytes > H_MEMORY_MAX_BLOCK) return 0;
  image->imageSize = static_cast<U32>(bytes);
  // An empty image gets one byte, so its data is not null and the call still succeeds.
  image->data = static_cast<U8*>(H_MEMORY_pvMallocNoWait(image->imageSize == 0 ? 1 : image->imageSize));
  if (image->data == nullptr) {
    image->imageSize = 0;
    return 0;
  }
  if (clear) std::memset(image->data, 0, image->imageSize);
  return 1;
}

void itlDeallocateImage(ItlImage* image) {
  if (image->data != nullptr) H_MEMORY_vFree(image->data);
  image->data = nullptr;
  image->imageSize = 0;
}

ItlRect* itlSetRect(ItlRect* rect, S32 left, S32 top, S32 width, S32 height) {
  rect->left = left;
  rect->top = top;
  rect->width = width;
  rect->height = height;
  return rect;
}

// Edges are added in 64 bits. The inputs are read before out is written, so out may be one of
// them. Rectangles that merely touch give a width or height of 0 and the result 0.
int itlRectIntersect(const ItlRect* a, const ItlRect* b, ItlRect* out) {
  const S64 left = a->left > b->left ? a->left : b->left;
  const S64 top = a->top > b->top ? a->top : b->top;
  const S64 ar = static_cast<S64>(a->left) + a->width, br = static_cast<S64>(b->left) + b->width;
  const S64 ab = static_cast<S64>(a->top) + a->height, bb = static_cast<S64>(b->top) + b->height;
  const S64 right = ar < br ? ar : br, bottom = ab < bb ? ab : bb;
  out->left = static_cast<S32>(left);
  out->top = static_cast<S32>(top);
  out->width = static_cast<S32>(right - left);
  out->height = static_cast<S32>(bottom - top);
  return out->width >= 1 && out->height >= 1 ? 1 : 0;
}

int itlCheckRects(const ItlImage* source, const ItlImage* target, ItlRect* s, ItlRect* t) {
  if (s->width < 1 || s->height < 1 || t->width < 1 || t->height < 1) return 0;
  const S64 kx = (static_cast<S64>(t->width) << 18) / s->width;
  if (!s_clipAxis(&s->left, &s->width, &t->left, &t->width, source->width, kx)) return 0;
  const S64 ky = (static_cast<S64>(t->height) << 18) / s->height;
  if (!s_clipAxis(&s->top, &s->height, &t->top, &t->height, source->height, ky)) return 0;
  // The scale is taken anew from the clipped sizes before the target side is cut. They are at
  // least 1 here, so the division is defined.
  const S64 kx2 = (static_cast<S64>(s->width) << 18) / t->width;
  if (!s_clipAxis(&t->left, &t->width, &s->left, &s->width, target->width, kx2)) return 0;
  const S64 ky2 = (static_cast<S64>(s->height) << 18) / t->height;
  if (!s_clipAxis(&t->top, &t->height, &s->top, &s->height, target->height, ky2)) return 0;
  return 1;
}

int itlCopyImage(const ItlImage* source, ItlImage* target, const ItlRect* sourceRect, const ItlRect* targetRect,
                 int method) {
  if (source == nullptr || target == nullptr || source->data == nullptr || target->data == nullptr) return 0;
  ItlRect s = sourceRect != nullptr ? *sourceRect : ItlRect{0, 0, source->width, source->height};
  ItlRect t = targetRect != nullptr ? *targetRect : ItlRect{0, 0, target->width, target->height};
  // Equal sizes need no sampling, so the requested method is replaced.
  if (s.width == t.width && s.height == t.height) method = ITL_PLAIN;
  ITL_COPY_FN fn = nullptr;
  // Packs both depths and the method into one key: 24-bit to 16-bit bilinear is 0x30201.
  switch ((source->depth << 16) | (target->depth << 8) | method) {
    case 0x20200: fn = itlCopyImage_16to16Near; break;
    case 0x20201: fn = itlCopyImage_16to16Linear; break;
    case 0x20202: fn = itlCopyImage_16to16; break;
    case 0x30200: fn = itlCopyImage_24to16Near; break;
    case 0x30201: fn = itlCopyImage_24to16Linear; break;
    case 0x30202: fn = itlCopyImage_24to16; break;
    case 0x30300: fn = itlCopyImage_24to24Near; break;
    case 0x30301: fn = itlCopyImage_24to24Linear; break;
    case 0x30302: fn = itlCopyImage_24to24; break;
    default: return 0;
  }
  fn(source, target, &s, &t);
  return 1;
}
