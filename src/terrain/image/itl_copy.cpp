// The nine copy routines: plain same-size copies, nearest and bilinear rescaling, between
// 16-bit and 24-bit images. Each clips its rectangles first; steps are 14.18 fixed point.
#include "terrain/image/itl_pixel.h"

namespace {

// Copies a rectangle of one image into a rectangle of another through two templates whose byte
// depths are fixed at compile time. Both return without drawing unless the images have those
// depths and itlCheckRects leaves something, and both read and write the clipped rectangles.
// s_plain moves pixels one to one, while s_scaled steps through the source in fixed point and
// either takes one pixel or blends four with gBiLin, which itlInit must have filled.
template <int SD, int TD>
void s_plain(const ItlImage* source, ItlImage* target, ItlRect* s, ItlRect* t) {
  if (source->depth != SD || target->depth != TD) return;
  if (!itlCheckRects(source, target, s, t)) return;
  // Takes the smaller size, so rectangles of unequal size are copied without scaling from their
  // top-left corners.
  const S32 w = t->width < s->width ? t->width : s->width;
  const S32 h = t->height < s->height ? t->height : s->height;
  for (S32 y = 0; y < h; y++) {
    const U8* in = itl::At(source, s->left, s->top + y);
    U8* out = itl::At(target, t->left, t->top + y);
    if constexpr (SD == TD) {
      std::memcpy(out, in, static_cast<size_t>(w) * SD);
    } else {
      for (S32 x = 0; x < w; x++) itl::Put<SD, TD>(in + x * SD, out + x * TD);
    }
  }
}

template <int SD, int TD, bool LINEAR>
void s_scaled(const ItlImage* source, ItlImage* target, ItlRect* s, ItlRect* t) {
  if (source->depth != SD || target->depth != TD) return;
  if (!itlCheckRects(source, target, s, t)) return;
  // The division rounds down, so the last step stays inside the source rectangle. 3 pixels onto 4
  // give a step of 0.75, and the columns read are 0, 0, 1, 2.
  const U64 stepX = (static_cast<U64>(s->width) << 18) / static_cast<U64>(t->width);
  const U64 stepY = (static_cast<U64>(s->height) << 18) / static_cast<U64>(t->height);
  U64 ay = 0;
  for (S32 j = 0; j < t->height; j++, ay += stepY) {
    const S32 row = s->top + static_cast<S32>(ay >> 18);
    U8* out = itl::At(target, t->left, t->top + j);
    U64 ax = 0;
    if constexpr (!LINEAR) {
      for (S32 i = 0; i < t->width; i++, ax += stepX) {
        itl::Put<SD, TD>(itl::At(source, s->left + static_cast<S32>(ax >> 18), row), out + i * TD);
      }
    } else {
      U32 fy = static_cast<U32>(ay >> 15) & 7u;
      S32 row1 = row + 1;
      // On the image's last row there is none below, so the weight goes wholly to this one. The
      // test uses the image edge, so blending may read one row past the rectangle.
      if (row >= source->height - 1) {
        fy = 0;
        row1 = row;
      }
      for (S32 i = 0; i < t->width; i++, ax += stepX) {
        const S32 col = s->left + static_cast<S32>(ax >> 18);
        U32 fx = static_cast<U32>(ax >> 15) & 7u;
        S32 col1 = col + 1;
        if (col >= source->width - 1) {
          fx = 0;
          col1 = col;
        }
        itl::Blend<SD, TD>(itl::At(source, col, row), itl::At(source, col1, row), itl::At(source, col, row1),
                           itl::At(source, col1, row1), gBiLin[fy][fx], out + i * TD);
      }
    }
  }
}

}  // namespace

// A new depth pair needs a wrapper here and a case in itlCopyImage. Put copies two bytes for any
// 16-bit source, so it cannot widen to 24 bits.
void itlCopyImage_16to16(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) { s_plain<2, 2>(a, b, s, t); }
void itlCopyImage_24to16(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) { s_plain<3, 2>(a, b, s, t); }
void itlCopyImage_24to24(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) { s_plain<3, 3>(a, b, s, t); }
void itlCopyImage_16to16Near(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) {
  s_scaled<2, 2, false>(a, b, s, t);
}
void itlCopyImage_24to16Near(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) {
  s_scaled<3, 2, false>(a, b, s, t);
}
void itlCopyImage_24to24Near(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) {
  s_scaled<3, 3, false>(a, b, s, t);
}
void itlCopyImage_16to16Linear(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) {
  s_scaled<2, 2, true>(a, b, s, t);
}
void itlCopyImage_24to16Linear(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) {
  s_scaled<3, 2, true>(a, b, s, t);
}
void itlCopyImage_24to24Linear(const ItlImage* a, ItlImage* b, ItlRect* s, ItlRect* t) {
  s_scaled<3, 3, true>(a, b, s, t);
}
