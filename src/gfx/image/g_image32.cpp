/*
 * Draws RGBA record streams into the 16-bit buffer in three ways: directly after a clip test of
 * the whole image, pixel by pixel with clipping and the exact blend, or turned with bilinear
 * sampling. The unturned drawers share s_vWalk, which decodes the stream and calls their pixel and
 * run handlers. The turned drawers work backwards from each target pixel to a source position and
 * index the records directly. Blending reads the current buffer content, so the order in which
 * overlapping images are drawn matters.
 */
#include "gfx/image/g_image32.h"

#include <algorithm>
#include <cmath>

#include "gfx/raster/g_pixel.h"

namespace {

// The last pixel record before the first one of an image: opaque black.
constexpr G_IMAGE32_RECORD s_recordStart = {0, 0, 0, 255, FALSE, 0};

// Reads the stream of a w-column image row by row from the bottom for nRows rows, calling
// pixel(col, row, record) for each pixel record and run(col, row, n, last) for each run record,
// n limited to the rest of the row, last the last pixel record (carried from row to row).
template <class PixelFn, class RunFn>
void s_vWalk(const U8* pu8Stream, S64 nWidth, S64 nRows, PixelFn&& pixel, RunFn&& run) {
  G_IMAGE32_RECORD last = s_recordStart;
  for (S64 row = 0; row < nRows; row++) {
    S64 col = 0;
    while (col < nWidth) {
      G_IMAGE32_RECORD record = G_IMAGE32_recordRead(pu8Stream);
      pu8Stream += G_IMAGE32_RECORD_BYTES;
      if (!record.bRun) {
        pixel(col, row, record);
        // A transparent pixel record also becomes the last one, so a run after it is transparent
        // too; the run handlers test its alpha for that reason.
        last = record;
        col++;
      } else {
        // At column 90 of 100, a run of 300 is cut to 10 and the excess is dropped rather than
        // continued in the next row. Handlers can therefore treat a run as lying in a single row.
        S64 n = std::min<S64>(record.u32Count, nWidth - col);
        run(col, row, n, last);
        col += n;
      }
    }
  }
}

bool s_bWhollyInsideClip(const BITMAP* pDest, S64 x, S64 y, S64 w, S64 h) {
  // The clip edges are inclusive: an image at x = 10 with w = 20 covers columns 10 to 29 and needs
  // a right edge of at least 29.
  return h > 0 && x >= pDest->s32ClipLeft && x + w - 1 <= pDest->s32ClipRight && y >= pDest->s32ClipBottom &&
         y + h - 1 <= pDest->s32ClipTop;
}

// The drawing of G_IMAGE32_vPut for the selected rows rowLow .. rowHigh and columns colLow ..
// colHigh, after the whole-image test: straight into the buffer, shift blend.
void s_vPutDirect(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, S64 rowLow, S64 rowHigh,
                  S64 colLow, S64 colHigh) {
  S64 x = pptLowerLeft->x;
  S64 y = pptLowerLeft->y;
  S64 w = pImage32->s32Width;
  S64 h = pImage32->s32Height;
  // The test covers the whole image even when a half is selected, so an unselected half that
  // sticks out also suppresses the drawing.
  if (!s_bWhollyInsideClip(pDest, x, y, w, h)) return;
  // Writes need x + column < pixels_wide and y + row < pixels_high as unsigned values.
  S64 wide = static_cast<U32>(pDest->pixels_wide);
  S64 high = static_cast<U32>(pDest->pixels_high);
  // The clip rectangle may reach beyond the buffer, so the column and row ranges are narrowed to
  // it as well. With x = -5 the first usable column is 5; with x = 90 and a width of 100 the last
  // is 9.
  colLow = std::max<S64>(colLow, -x);
  colHigh = std::min<S64>(colHigh, wide - 1 - x);
  rowLow = std::max<S64>(rowLow, -y);
  rowHigh = std::min<S64>(rowHigh, high - 1 - y);
  COLOR* pBuffer = G_PIXEL_pcolBuffer(pDest);
  auto at = [&](S64 col, S64 row) { return pBuffer + G_PIXEL_iLogicalIndex(pDest, x + col, y + row); };
  auto pixel = [&](S64 col, S64 row, const G_IMAGE32_RECORD& record) {
    // The ranges are tested before the address is formed. Alpha 255 is written without blending
    // because the shift blend would darken it: a channel of 31 would become (31 * 255) >> 8 = 30.
    if (record.u8Alpha == 0 || row < rowLow || row > rowHigh || col < colLow || col > colHigh) return;
    COLOR* p = at(col, row);
    *p = (record.u8Alpha == 255) ? G_IMAGE32_colorOf(record)
                                 : G_IMAGE32_colorShiftBlend(G_IMAGE32_colorOf(record), *p, record.u8Alpha);
  };
  auto run = [&](S64 col, S64 row, S64 n, const G_IMAGE32_RECORD& last) {
    if (last.u8Alpha == 0 || row < rowLow || row > rowHigh) return;
    S64 first = std::max(col, colLow);
    S64 end = std::min(col + n - 1, colHigh);
    if (first > end) return;
    // The address is worked out once, for the first visible pixel; the others follow through p[i],
    // which relies on the columns of a row being adjacent in the buffer.
    COLOR* p = at(first, row);
    COLOR color = G_IMAGE32_colorOf(last);
    S64 count = end - first + 1;
    if (last.u8Alpha == 255) {
      S64 i = 0;
      // Writes four pixels per round and leaves the rest to the next loop: 10 pixels take two
      // rounds and two single writes.
      for (; i + 4 <= count; i += 4) {
        p[i] = color;
        p[i + 1] = color;
        p[i + 2] = color;
        p[i + 3] = color;
      }
      for (; i < count; i++) p[i] = color;
    } else {
      for (S64 i = 0; i < count; i++) p[i] = G_IMAGE32_colorShiftBlend(color, p[i], last.u8Alpha);
    }
  };
  // Reading starts at row 0 even for an upper half, since runs make the length of a row's data
  // unknown until it has been read.
  s_vWalk(static_cast<const U8*>(pImage32->data), w, h, pixel, run);
}

// Alpha 255 writes the colour, 1-254 the exact blend, 0 nothing; clipped.
void s_vPutExact(BITMAP* pDest, S64 x, S64 y, COLOR color, U32 u32Alpha) {
  if (u32Alpha == 0) return;
  // Outside the clip rectangle the old pixel reads as 0, which does no harm because the write
  // below is then dropped too.
  if (u32Alpha != 255) color = G_IMAGE32_colorExactBlend(color, G_IMAGE32_colorOldPixel(pDest, x, y), u32Alpha);
  G_IMAGE32_vPutPixel64(pDest, x, y, color);
}

// The bilinear turn shared by G_IMAGE32_vPutRotated (bOld false) and G_IMAGE32_vPutRotatedOld.
template <bool bOld>
void s_vRotated(BITMAP* pDest, const U8* pu8Stream, S32 nWidth, S32 nHeight, const POINT* pptAnchor,
                const POINT* pptRotateCenter, double dRotateAngle) {
  // Empty images and non-finite angles stop here, before any casts or pixel loops depend on them.
  if (pu8Stream == nullptr || nWidth <= 0 || nHeight <= 0 || !std::isfinite(dRotateAngle)) return;
  double dSin = std::sin(dRotateAngle);
  double dCos = std::cos(dRotateAngle);
  const S32 ax = pptAnchor->x;
  const S32 ay = pptAnchor->y;
  const S32 cx = pptRotateCenter->x;
  const S32 cy = pptRotateCenter->y;

  // The bounding box of the four turned corners, one pixel wider on the left and two on the right.
  double dMinX = HUGE_VAL, dMaxX = -HUGE_VAL, dMinY = HUGE_VAL, dMaxY = -HUGE_VAL;
  // Turns each corner forwards to find the target area. For a 10 x 4 image turned 90 degrees about
  // (0, 0) with the anchor at (50, 50), the corners span x 46 to 50 and y 50 to 60.
  for (double u : {0.0, static_cast<double>(nWidth)}) {
    for (double v : {0.0, static_cast<double>(nHeight)}) {
      double dx = ax + dCos * (u - cx) - dSin * (v - cy);
      double dy = ay + dSin * (u - cx) + dCos * (v - cy);
      dMinX = std::min(dMinX, dx);
      dMaxX = std::max(dMaxX, dx);
      dMinY = std::min(dMinY, dy);
      dMaxY = std::max(dMaxY, dy);
    }
  }
  S64 limitW = bOld ? G_SCREEN_WIDTH : std::max<S32>(pDest->pixels_wide, 0);
  S64 limitH = bOld ? G_SCREEN_HEIGHT : std::max<S32>(pDest->pixels_high, 0);
  // Limits the value before the cast, since converting a double outside the integer's range is
  // undefined.
  auto trunc64 = [](double d) { return static_cast<S64>(std::clamp(d, -1e12, 1e12)); };
  S64 xStart = std::clamp<S64>(trunc64(dMinX) - 1, 0, limitW);
  S64 xEnd = std::clamp<S64>(trunc64(dMaxX) + 2, 0, limitW);
  S64 yStart = std::clamp<S64>(trunc64(dMinY) - 1, 0, limitH);
  S64 yEnd = std::clamp<S64>(trunc64(dMaxY) + 2, 0, limitH);

  // 16.16 fixed point; sx and sy wrap as 32-bit values.
  S32 Sf = static_cast<S32>(std::clamp(std::trunc(dSin * 65536.0), -65536.0, 65536.0));
  S32 Cf = static_cast<S32>(std::clamp(std::trunc(dCos * 65536.0), -65536.0, 65536.0));
  // These limits are 64-bit because a large width or height times 65536 does not fit in 32 bits.
  const S64 sxMax = static_cast<S64>(nWidth) * 65536 + 65535;
  const S64 syMax = static_cast<S64>(nHeight) * 65536 + 65535;
  for (S64 x = xStart; x < xEnd; x++) {
    for (S64 y = yStart; y < yEnd; y++) {
      // Unsigned arithmetic gives the intended wrap-around; signed overflow would be undefined.
      U32 dyU = static_cast<U32>(y) - static_cast<U32>(ay);
      U32 dxU = static_cast<U32>(x) - static_cast<U32>(ax);
      // This is the inverse turn, from target to source. In the example above, target (50, 60) has
      // dx = 0 and dy = 10, which leads back to source column 10 and row 0.
      S32 sx = static_cast<S32>(static_cast<U32>(Sf) * dyU + static_cast<U32>(Cf) * dxU + static_cast<U32>(cx) * 65536u);
      S32 sy = static_cast<S32>(static_cast<U32>(Cf) * dyU + static_cast<U32>(Sf) * (0u - dxU) +
                                static_cast<U32>(cy) * 65536u);
      // Accepts positions up to one pixel outside the image, where one neighbour may still be
      // inside. This is what lets the turned edges fade out.
      if (!(sx > -65536 && sx <= sxMax && sy >= -65535 && sy <= syMax)) continue;
      // The shift rounds towards minus infinity, so a position of -0.5 gives column -1 with column
      // 0 as its right neighbour.
      S32 x0 = sx >> 16;
      S32 y0 = sy >> 16;
      // fx and fy are the shares of the left column and lower row, out of 256. A fraction of 0.25
      // gives 192, leaving 64 for the neighbour; the four products add up to 65536.
      U32 fx = (65536u - (static_cast<U32>(sx) & 0xFFFFu)) >> 8;
      U32 fy = (65536u - (static_cast<U32>(sy) & 0xFFFFu)) >> 8;
      // The sums fit in 32 bits: at most 65536 * 255 * 255 = 4261478400.
      U32 sumA = 0, sumR = 0, sumG = 0, sumB = 0;
      auto sample = [&](S32 col, S32 row, U32 weight) {
        // A neighbour outside the image adds nothing, which lowers the total alpha and lets the
        // background through.
        if (col < 0 || col >= nWidth || row < 0 || row >= nHeight) return;
        // The index holds only when each pixel has its own record; a run record would shift all
        // that follow.
        const U8* p = pu8Stream + (static_cast<S64>(row) * nWidth + col) * G_IMAGE32_RECORD_BYTES;
        U32 a = p[3];
        if (a == 0) return;
        // Colours are weighted by alpha, so the hidden colour of a nearly transparent neighbour
        // hardly tints the result.
        U32 wa = weight * a;
        sumA += wa;
        sumR += wa * p[0];
        sumG += wa * p[1];
        sumB += wa * p[2];
      };
      sample(x0, y0, fx * fy);
      sample(x0, y0 + 1, fx * (256 - fy));
      sample(x0 + 1, y0, (256 - fx) * fy);
      sample(x0 + 1, y0 + 1, (256 - fx) * (256 - fy));
      // A total of 65536 equals alpha 1 over the full weight; anything that faint is skipped.
      if (sumA <= 65536) continue;

      U64 r, g, b;
      // 0xFE0000 is 254 * 65536, so an average alpha of 254 or more counts as opaque and the old
      // pixel is not read.
      if (sumA >= 0xFE0000u) {
        if (bOld) {
          r = ((sumR >> 3) / 0xFF0000u) & 0xFF;
          g = ((sumG >> 2) / 0xFF0000u) & 0xFF;
          b = ((sumB >> 3) / 0xFF0000u) & 0xFF;
        } else {
          // The shift by 27 combines 3 bits for the step from 8 to 5 bits with 24 for the weights.
          // Full red gives 4261478400 >> 27 = 31.
          r = sumR >> 27;
          g = sumG >> 26;
          b = sumB >> 27;
        }
      } else {
        // k is the old pixel's weight, chosen so that both weights add up to 2^24. At half
        // coverage by opaque pixels sumA is 0x7F8000 and k is 0x808000.
        U64 k = 0x1000000u - sumA;
        COLOR old = G_IMAGE32_colorOldPixel(pDest, x, y);
        U64 oldR = (old >> 11) & 31u, oldG = (old >> 5) & 63u, oldB = old & 31u;
        if (bOld) {
          r = (((sumR >> 3) + oldR * k) / 0xFF0000u) & 0xFF;
          g = (((sumG >> 2) + oldG * k) / 0xFF0000u) & 0xFF;
          b = (((sumB >> 3) + oldB * k) / 0xFF0000u) & 0xFF;
        } else {
          r = (oldR * k + (sumR >> 3)) >> 24;
          g = (oldG * k + (sumG >> 2)) >> 24;
          b = (oldB * k + (sumB >> 3)) >> 24;
        }
      }
      // The packing below applies no masks, so a channel above its limit would spill into its
      // neighbour's bits.
      r = std::min<U64>(r, 31);
      g = std::min<U64>(g, 63);
      b = std::min<U64>(b, 31);
      G_IMAGE32_vPutPixel64(pDest, x, y, static_cast<COLOR>((r << 11) | (g << 5) | b));
    }
  }
}

}  // namespace

COLOR G_IMAGE32_colorOldPixel(const BITMAP* pDest, S64 x, S64 y) {
  if (!G_PIXEL_bInsideClip(pDest, x, y)) return 0;
  return G_PIXEL_pcolBuffer(pDest)[G_PIXEL_iLogicalIndex(pDest, x, y)];
}

void G_IMAGE32_vPutPixel64(BITMAP* pDest, S64 x, S64 y, COLOR color) {
  if (G_PIXEL_bInsideClip(pDest, x, y)) G_PIXEL_pcolBuffer(pDest)[G_PIXEL_iLogicalIndex(pDest, x, y)] = color;
}

float G_IMAGE32_fClampFraction(float f) {
  // Written as a negated comparison because any comparison with NaN is false, which sends NaN to 0
  // as well.
  if (!(f > 0.0f)) return 0.0f;
  return (f > 1.0f) ? 1.0f : f;
}

void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft) {
  if (pImage32 == nullptr || pImage32->data == nullptr) return;
  // The bounds are inclusive, hence the last row and column; 1LL keeps the subtraction in 64 bits.
  s_vPutDirect(pDest, pImage32, pptLowerLeft, 0, pImage32->s32Height - 1LL, 0, pImage32->s32Width - 1LL);
}

void G_IMAGE32_vPutBitmap(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft) {
  G_IMAGE32_vPut(pDest, pImage32, pptLowerLeft);
}

void G_IMAGE32_vPut_Half(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U8 u8Top, U8 u8Left) {
  if (pImage32 == nullptr || pImage32->data == nullptr) return;
  S64 w = pImage32->s32Width;
  S64 h = pImage32->s32Height;
  S64 rowLow = 0, rowHigh = h, colLow = 0, colHigh = w;
  // The bounds are inclusive, so with h = 10 the lower half is rows 0 to 5 and the upper half rows
  // 5 to 9: row 5 belongs to both. Value 1 selects the rows nearest the bottom.
  if (u8Top == 1) rowHigh = h / 2;
  if (u8Top == 2) rowLow = h / 2;
  if (u8Left == 1) colHigh = w / 2;
  if (u8Left == 2) colLow = w / 2;
  s_vPutDirect(pDest, pImage32, pptLowerLeft, rowLow, rowHigh, colLow, colHigh);
}

void G_IMAGE32_vPutOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptLowerLeft) {
  if (pImage32 == nullptr || pImage32->pBitmap == nullptr) return;
  S64 x = pptLowerLeft->x;
  S64 y = pptLowerLeft->y;
  // Alpha 0 needs no test here, as s_vPutExact ignores it; the run handler tests it once to spare
  // the loop.
  auto pixel = [&](S64 col, S64 row, const G_IMAGE32_RECORD& record) {
    s_vPutExact(pDest, x + col, y + row, G_IMAGE32_colorOf(record), record.u8Alpha);
  };
  auto run = [&](S64 col, S64 row, S64 n, const G_IMAGE32_RECORD& last) {
    if (last.u8Alpha == 0) return;
    for (S64 i = 0; i < n; i++) s_vPutExact(pDest, x + col + i, y + row, G_IMAGE32_colorOf(last), last.u8Alpha);
  };
  s_vWalk(static_cast<const U8*>(pImage32->pBitmap), pImage32->nWidth, pImage32->nHeight, pixel, run);
}

void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, float fwidthPercent,
                            float fHightPercent) {
  if (pImage32 == nullptr || pImage32->data == nullptr) return;
  S64 w = pImage32->s32Width;
  S64 h = pImage32->s32Height;
  // Products in single precision, as the fractions are given.
  S64 rows = static_cast<S64>(G_IMAGE32_fClampFraction(fHightPercent) * static_cast<float>(h));
  S64 cols = static_cast<S64>(G_IMAGE32_fClampFraction(fwidthPercent) * static_cast<float>(w));
  if (rows <= 0) return;
  S64 x = pptLowerLeft->x;
  S64 y = pptLowerLeft->y;
  auto pixel = [&](S64 col, S64 row, const G_IMAGE32_RECORD& record) {
    // A record beyond the visible columns is ignored here, but s_vWalk has already consumed it, so
    // the next row still starts correctly.
    if (col < cols) s_vPutExact(pDest, x + col, y + row, G_IMAGE32_colorOf(record), record.u8Alpha);
  };
  auto run = [&](S64 col, S64 row, S64 n, const G_IMAGE32_RECORD& last) {
    if (last.u8Alpha == 0) return;
    for (S64 i = col; i < col + n && i < cols; i++) {
      s_vPutExact(pDest, x + i, y + row, G_IMAGE32_colorOf(last), last.u8Alpha);
    }
  };
  // The full width is passed so that rows are decoded to their end. The minimum guards against a
  // large height rounding up as a float.
  s_vWalk(static_cast<const U8*>(pImage32->data), w, std::min(rows, h), pixel, run);
}

void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                           const POINT* pptRotateCenter, double dRotateAngle) {
  if (pImage32 == nullptr) return;
  s_vRotated<false>(pDest, static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height, pptAnchor,
                    pptRotateCenter, dRotateAngle);
}

void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle) {
  // Just the image pointer is tested here, because it is dereferenced for the arguments;
  // s_vRotated checks the stream, size and angle.
  if (pImage32 == nullptr) return;
  s_vRotated<true>(pDest, static_cast<const U8*>(pImage32->pBitmap), pImage32->nWidth, pImage32->nHeight, pptAnchor,
                   pptRotateCenter, dRotateAngle);
}
