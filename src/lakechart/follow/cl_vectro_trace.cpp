// Contour tracing inside a depth tile: neighbour rings, contour index, marking.
#include "lakechart/follow/cl_vectro_trace.h"

#include <array>

namespace {

// Finds, follows and recolours the pixels of one contour line inside a single tile. A colour is
// first turned into the tile's own palette index, and the other functions compare pixels with that
// index. One offset table, ordered from near to far, drives both the search for the next pixel and
// the marking of neighbours. Recolouring is the only record of where a walk has been, so each
// pixel must be marked before the next one is sought.
constexpr std::array<VECTRO_OFFSET, VECTRO_RING_OFFSETS> s_aMakeRings() {
  std::array<VECTRO_OFFSET, VECTRO_RING_OFFSETS> o{};
  const VECTRO_OFFSET ring1[8] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  int n = 0;
  for (const auto& r : ring1) o[n++] = r;
  // The square of radius d: from (-d, 0) up the left side, along the top, down the right
  // side, along the bottom and up the left side to (-d, -1).
  for (int d = 2; d <= VECTRO_RINGS; d++) {
    // Radius d gives 8d offsets (16 for d = 2, 40 for d = 5); with ring 1 they fill the table's
    // 120 entries exactly, so a changed path must keep that count.
    int x = -d, y = 0;
    auto put = [&]() { o[n++] = VECTRO_OFFSET{static_cast<S8>(x), static_cast<S8>(y)}; };
    put();
    while (y < d) ++y, put();
    while (x < d) ++x, put();
    while (y > -d) --y, put();
    while (x > -d) --x, put();
    while (y < -1) ++y, put();
  }
  return o;
}

bool s_bInside(const CL_TILE* t, int x, int y) { return x >= 0 && y >= 0 && x < t->width && y < t->height; }

// Does no bounds check; callers test the position first.
U8& s_pixel(CL_TILE* t, int x, int y) { return t->pixels[static_cast<size_t>(y) * t->width + x]; }

}  // namespace

const std::array<VECTRO_OFFSET, VECTRO_RING_OFFSETS> VectroRingOffsets = s_aMakeRings();

U8 VectroContourIndex(const CL_TILE* tile, const CL_RGBQUAD* colour) {
  if (tile == nullptr || colour == nullptr) return VECTRO_NO_CONTOUR;
  // Stops at entry 254, so a real index can never equal VECTRO_NO_CONTOUR (255), even with a full
  // palette of 256.
  const int n = tile->paletteCount < 0 ? 0 : tile->paletteCount > 255 ? 255 : tile->paletteCount;
  for (int i = 0; i < n; i++) {
    const CL_RGBQUAD& p = tile->palette[i];
    if (p.rgbRed == colour->rgbRed && p.rgbGreen == colour->rgbGreen && p.rgbBlue == colour->rgbBlue)
      return static_cast<U8>(i);
  }
  return VECTRO_NO_CONTOUR;
}

int VectroNextPixelInTile(const CL_TILE* tile, int* x, int* y, U8 contourIndex) {
  if (tile == nullptr || tile->pixels == nullptr || x == nullptr || y == nullptr) return 0;
  if (contourIndex == VECTRO_NO_CONTOUR) return 0;
  // Table order decides between candidates: a nearer ring wins over a farther one, and in ring 1
  // straight neighbours win over diagonal ones.
  for (const auto& o : VectroRingOffsets) {
    const int cx = *x + o.dx, cy = *y + o.dy;
    if (!s_bInside(tile, cx, cy)) continue;
    if (tile->pixels[static_cast<size_t>(cy) * tile->width + cx] == contourIndex) {
      *x = cx;
      *y = cy;
      return 1;
    }
  }
  return 0;
}

int VectroMarkPixelInTile(CL_TILE* tile, int x, int y, U8 contourIndex, U8 marker, int wide) {
  if (tile == nullptr || tile->pixels == nullptr || !s_bInside(tile, x, y)) return 0;
  int n = 0;
  if (s_pixel(tile, x, y) != marker) {
    s_pixel(tile, x, y) = marker;
    n++;
  }
  // Relies on the table starting with ring 1 (8 entries) followed by radius 2 (16 entries).
  const int count = wide ? 8 + 16 : 8;
  for (int i = 0; i < count; i++) {
    const int cx = x + VectroRingOffsets[i].dx, cy = y + VectroRingOffsets[i].dy;
    if (s_bInside(tile, cx, cy) && s_pixel(tile, cx, cy) == contourIndex) {
      s_pixel(tile, cx, cy) = marker;
      n++;
    }
  }
  return n;
}

int VectroPaintFromPixel(CL_TILE* tile, int x, int y, U8 contourIndex, const VECTRO_PAINT* paint) {
  if (tile == nullptr || tile->pixels == nullptr || paint == nullptr || !s_bInside(tile, x, y)) return 0;
  if (contourIndex == VECTRO_NO_CONTOUR || s_pixel(tile, x, y) != contourIndex) return 0;
  int n = 0;
  // Every painted pixel leaves the contour colour, so the walk ends within width x height steps.
  do {
    // The marker must differ from contourIndex, or the walk could return to this pixel without
    // end.
    s_pixel(tile, x, y) = paint->marker;
    n++;
    if (paint->width > 0 && paint->wide != nullptr) {
      bool widen = true;
      if (paint->dashed && paint->dashCount != nullptr) widen = ((*paint->dashCount)++ / 8) % 2 == 1;
      // The dot goes into the separate buffer because in tile->pixels it would cover contour
      // pixels the walk has yet to find.
      if (widen) SetWidePoint(paint->wide, x, y, paint->marker, paint->width, tile);
    }
    // Tested on exact landing: a walk that steps past the stop pixel runs on to the contour's end.
    if (paint->stop && x == paint->stopX && y == paint->stopY) break;
  } while (VectroNextPixelInTile(tile, &x, &y, contourIndex));
  return n;
}

int VectroFixSeams(CL_TILE* tile, const CL_TILE* above, const CL_TILE* right, U8 contourIndex,
                   const CL_RGBQUAD* colour, U8 marker) {
  if (tile == nullptr || tile->pixels == nullptr || contourIndex == VECTRO_NO_CONTOUR) return 0;
  int n = 0;
  // One edge: count pixels along it, the tile's pixel at step i, the neighbour's pixel beside it.
  auto edge = [&](const CL_TILE* other, int count, auto here, auto there) {
    if (other == nullptr || other->pixels == nullptr) return;
    // Palettes belong to their tiles, so the same colour may have another index in the neighbour.
    const U8 otherIndex = VectroContourIndex(other, colour);
    if (otherIndex == VECTRO_NO_CONTOUR) return;
    bool before1 = false;  // the pixel before, as it was
    for (int i = 0; i < count; i++) {
      U8& px = here(i);
      const bool on = px == contourIndex;
      const bool nextOn = i + 1 < count && here(i + 1) == contourIndex;
      if (before1 && on && nextOn && there(i) == otherIndex) {
        px = marker;
        n++;
      }
      // Keeps the colour from before marking: in a run of five, pixels 1, 2 and 3 are set while 0
      // and 4 stay as ends. Reading px here instead would skip pixel 2.
      before1 = on;
    }
  };
  const int w = tile->width, h = tile->height;
  if (above != nullptr && above->width == w)
    edge(
        above, w, [&](int i) -> U8& { return s_pixel(tile, i, h - 1); },
        [&](int i) { return above->pixels[static_cast<size_t>(i)]; });
  if (right != nullptr && right->height == h)
    edge(
        right, h, [&](int i) -> U8& { return s_pixel(tile, w - 1, i); },
        [&](int i) { return right->pixels[static_cast<size_t>(i) * right->width]; });
  return n;
}
