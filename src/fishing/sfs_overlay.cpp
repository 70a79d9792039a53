// The fishing-area result drawn over a chart image, and the lake's preview.

#include "fishing/sfs_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/navmath/u_nav_geometry.h"
#include "engine/nv/nv_math.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_utm.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster/g_pixel.h"

namespace {

constexpr int s32GridSize = 32;
constexpr S64 kHalfWorld = 20038300;
constexpr S64 kWorld = 40076600;
constexpr int kSquare = 100;

// Opaque magenta, four bytes a pixel. All pixels are alike, so an image of any side up to kSquare
// can be read from its start whatever its row length.
U8 pRedSquare[kSquare * kSquare * 4];
bool bInitRedSquare = false;

void fillSquare() {
  if (bInitRedSquare) return;
  for (int i = 0; i < kSquare * kSquare; ++i) {
    pRedSquare[4 * i] = 255;
    pRedSquare[4 * i + 1] = 0;
    pRedSquare[4 * i + 2] = 255;
    pRedSquare[4 * i + 3] = 255;
  }
  bInitRedSquare = true;
}

// A Mercator point on the screen of the overlay.
POINT toScreen(const NAV_VIEW_INFO* pNVI, const BITMAP* pBitmap, S64 X, S64 Y, S32 cx, S32 cy) {
  // Taken in 64 bits because the difference of two S32 values may not fit in 32. X = 20000000 and
  // cx = -20000000 give 40000000, which wraps to -76600: a point just west of the centre.
  S64 dx = X - cx;
  if (dx > kHalfWorld) dx -= kWorld;
  if (dx < -kHalfWorld) dx += kWorld;
  POINT p{static_cast<PIXEL>(dx), static_cast<PIXEL>(Y - cy)};
  U_NAV_vConvertMMToPixelSfsRotation(&p, &pNVI->RotContext, pNVI->nPixelsPerMMM, pBitmap->pixels_wide / 2,
                                     pBitmap->pixels_high / 2);
  return p;
}

// The zone must be the one x and y were computed in, as the way to the screen leads through
// degrees and Mercator metres.
POINT utmToScreen(const NAV_VIEW_INFO* pNVI, const BITMAP* pBitmap, double x, double y, S32 zone, S32 cx, S32 cy) {
  POSITION pos{};
  ConvertUTMtoLatLonDouble(x, y, &pos.lat, &pos.lon, zone);
  POINT m{};
  nv_DegrToMeter(&pos, &m);
  return toScreen(pNVI, pBitmap, m.x, m.y, cx, cy);
}

}  // namespace

void U_NAV_vConvertMMToPixelSfsRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, int nPixelsPerMMM,
                                        int offsetX, int offsetY) {
  S64 x = pPoint->x, y = pPoint->y;
  S64 ppm = nPixelsPerMMM;
  // A large scale hands a factor of 16 to the coordinates, so the rotation works in finer units: 3
  // metres at 1048576 become 48 at 65536, still 3 pixels.
  if (ppm > 65536) {
    x *= 16;
    y *= 16;
    ppm >>= 4;
  }
  if (pRotContext != nullptr) U_NAV_vRotatePoint64(pRotContext, &x, &y);
  // Adding 0x80000, half of 2^20, rounds to the nearest pixel. The offset comes after the
  // rotation, so the turn is about the chart centre.
  pPoint->x = static_cast<PIXEL>(((x * ppm + 0x80000) >> 20) + offsetX);
  pPoint->y = static_cast<PIXEL>(((y * ppm + 0x80000) >> 20) + offsetY);
}

// Works backwards: each bitmap pixel in the turned image's bounding box is mapped into the source
// and sampled there, which leaves no holes.
void G_IMAGE32_vPutRotatedSfs(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle) {
  const S32 w = pImage32->s32Width, h = pImage32->s32Height;
  if (w <= 0 || h <= 0 || pImage32->data == nullptr) return;
  const U8* src = static_cast<const U8*>(pImage32->data);
  const S64 sinF = std::clamp<S64>(std::llround(std::sin(dRotateAngle) * 65536), -65536, 65536);
  const S64 cosF = std::clamp<S64>(std::llround(std::cos(dRotateAngle) * 65536), -65536, 65536);
  const S64 ax = pptAnchor->x, ay = pptAnchor->y, rcx = pptRotateCenter->x, rcy = pptRotateCenter->y;
  // Bounding box of the turned corners, placed with the centre on the anchor.
  S64 minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  const S64 cornersX[4] = {0, w, 0, w}, cornersY[4] = {0, 0, h, h};
  for (int i = 0; i < 4; ++i) {
    const S64 dx = cornersX[i] - rcx, dy = cornersY[i] - rcy;
    const S64 rx = (cosF * dx - sinF * dy) >> 16, ry = (sinF * dx + cosF * dy) >> 16;
    minX = std::min(minX, rx + ax);
    maxX = std::max(maxX, rx + ax);
    minY = std::min(minY, ry + ay);
    maxY = std::max(maxY, ry + ay);
  }
  // The margin makes up for rounding down and takes in the blended rim. A box wholly outside the
  // bitmap ends with min above max, so nothing is drawn.
  minX = std::max<S64>(minX - 1, 0);
  minY = std::max<S64>(minY - 1, 0);
  maxX = std::min<S64>(maxX + 2, pDest->pixels_wide - 1);
  maxY = std::min<S64>(maxY + 2, pDest->pixels_high - 1);
  for (S64 y = minY; y <= maxY; ++y) {
    for (S64 x = minX; x <= maxX; ++x) {
      const S64 sx = rcx * 65536 + cosF * (x - ax) + sinF * (y - ay);
      const S64 sy = rcy * 65536 - sinF * (x - ax) + cosF * (y - ay);
      // One source pixel below zero is let through, so the first row and column blend into the
      // background.
      if (sx < -65536 || sy < -65536 || sx >= static_cast<S64>(w) * 65536 || sy >= static_cast<S64>(h) * 65536) continue;
      const S64 ix = sx >> 16, iy = sy >> 16;
      const U32 fx = static_cast<U32>((sx & 0xFFFF) >> 8), fy = static_cast<U32>((sy & 0xFFFF) >> 8);
      U64 aSum = 0, rSum = 0, gSum = 0, bSum = 0;
      // The weights add up to 65536: fx = 128 and fy = 0 give 32768, 32768, 0 and 0.
      const U32 weights[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
      const S64 nx[4] = {ix, ix + 1, ix, ix + 1}, ny[4] = {iy, iy, iy + 1, iy + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
        const U8* p = src + 4 * (ny[k] * w + nx[k]);
        const U64 wa = static_cast<U64>(weights[k]) * p[3];
        aSum += wa;
        rSum += wa * p[0];
        gSum += wa * p[1];
        bSum += wa * p[2];
      }
      if (aSum <= 65536) continue;
      U64 r, g, b;
      // From 254 * 65536 up the pixel counts as opaque and the old colour is not read.
      if (aSum > 16646143) {
        r = rSum >> 27;
        g = gSum >> 26;
        b = bSum >> 27;
      } else {
        const COLOR old = G_IMAGE32_colorOldPixel(pDest, x, y);
        // The old colour gets what the alpha leaves of 2^24. Opaque red over half a black pixel
        // has aSum = 8355840 and rSum / 8 = 266342400, which gives 15 of 31.
        const U64 weight = 16777216 - aSum;
        r = (rSum / 8 + ((old >> 11) & 31u) * weight) >> 24;
        g = (gSum / 4 + ((old >> 5) & 63u) * weight) >> 24;
        b = (bSum / 8 + (old & 31u) * weight) >> 24;
      }
      r = std::min<U64>(r, 31);
      g = std::min<U64>(g, 63);
      b = std::min<U64>(b, 31);
      G_PIXEL_vPut(pDest, static_cast<PIXEL>(x), static_cast<PIXEL>(y), static_cast<COLOR>(r << 11 | g << 5 | b));
    }
  }
}

int SFS_s32RenderOverlay(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 cx, S32 cy, S32 ChartLeftXMM, S32 ChartBottomYMM,
                         S32 ChartRightXMM, S32 ChartTopYMM, S32* ps32SequenceNo) {
  fillSquare();
  CFishSearch* e = CFishSearch::instance();
  double lonL, latB, lonR, latT, utmL, utmB, utmR, utmT;
  if (pNVI == nullptr || pBitmap == nullptr || pBitmap->pixels_wide <= 0 || pBitmap->pixels_high <= 0) return 0;
  // The boundary calls fill their outputs only when a lake is loaded and its search has finished,
  // so a refusal must end the drawing here.
  if (!e->bGetLakeBoundary(&lonL, &latB, &lonR, &latT) || !e->bHasSearchResult() ||
      !e->bGetLakeBoundaryinUTM(&utmL, &utmB, &utmR, &utmT))
    return 0;
  const S32 cell = e->s32GetCellSize();
  if (cell <= 0) return 0;
  POSITION lb{latB, lonL}, rt{latT, lonR};
  POINT mLB{}, mRT{};
  nv_DegrToMeter(&lb, &mLB);
  nv_DegrToMeter(&rt, &mRT);
  if (mRT.x < ChartLeftXMM || mLB.x > ChartRightXMM || mRT.y < ChartBottomYMM || mLB.y > ChartTopYMM) return 0;
  const double dMMperPixelX = std::fabs(static_cast<double>(ChartRightXMM) - ChartLeftXMM) / pBitmap->pixels_wide;
  const double dMMperPixelY = std::fabs(static_cast<double>(ChartTopYMM) - ChartBottomYMM) / pBitmap->pixels_high;

  // The lake's box clipped to the window, in the lake's UTM.
  POINT cLB{std::max<PIXEL>(mLB.x, ChartLeftXMM), std::max<PIXEL>(mLB.y, ChartBottomYMM)};
  POINT cRT{std::min<PIXEL>(mRT.x, ChartRightXMM), std::min<PIXEL>(mRT.y, ChartTopYMM)};
  POSITION dLB{}, dRT{};
  nv_MeterToDegr(&cLB, &dLB);
  nv_MeterToDegr(&cRT, &dRT);
  double left = utmL, bottom = utmB, right = utmR, top = utmT;
  // Converted in the lake's own zone, so the window's corners can be compared with utmL and utmB.
  e->vGetUtmPosition(dLB.lat, dLB.lon, &left, &bottom);
  e->vGetUtmPosition(dRT.lat, dRT.lon, &right, &top);
  const S32 zone = e->s32GetUtmZone();

  if (pNVI->nChartScale > 12) {
    // The metres under 32 pixels, cut down to whole cells but at least one: 10 metres a pixel and
    // a cell of 30 give 320, then 300.
    S64 gridX = std::max<S64>(static_cast<S64>(dMMperPixelX * s32GridSize / cell) * cell, cell);
    S64 gridY = std::max<S64>(static_cast<S64>(dMMperPixelY * s32GridSize / cell) * cell, cell);
    const double boxW = right - left, boxH = top - bottom;
    S64 countX = 1, countY = 1;
    double stepX = static_cast<double>(gridX), stepY = static_cast<double>(gridY);
    // A box smaller than one grid square in either direction becomes a single square with at most
    // one icon.
    if (gridX > boxW || gridY > boxH) {
      stepX = boxW;
      stepY = boxH;
    } else {
      // The extra one covers the remainder: a box of 1000 with a step of 300 has 4 squares, the
      // last cut to 900..1000 by the min below.
      countX = static_cast<S64>(boxW / gridX) + 1;
      countY = static_cast<S64>(boxH / gridY) + 1;
    }
    const ICON* icon = &Yv_Torva_Biteplanner_Data_Icon;
    const int iw = static_cast<int>(G_ICON_u32GetWidth(icon)), ih = static_cast<int>(G_ICON_u32GetHeight(icon));
    for (S64 i = 0; i < countX; ++i) {
      for (S64 j = 0; j < countY; ++j) {
        const double bl = left + i * stepX, bb = bottom + j * stepY;
        const double br = std::min(left + (i + 1) * stepX, right), bt = std::min(bottom + (j + 1) * stepY, top);
        double lon = 0, lat = 0;
        if (!e->bHasFishInBoundary(bl, bb, br, bt, &lon, &lat)) continue;
        POSITION pos{lat, lon};
        POINT m{};
        nv_DegrToMeter(&pos, &m);
        POINT p = toScreen(pNVI, pBitmap, m.x, m.y, cx, cy);
        p.x -= iw / 2;
        p.y -= ih / 2;
        G_ICON_vPut(pBitmap, icon, &p);
      }
    }
  } else {
    // The larger of the two directions is used, and at least one pixel, so a match stays visible
    // when a cell is smaller than a pixel.
    const S64 px = std::max<S64>(static_cast<S64>(std::max(cell / dMMperPixelY, cell / dMMperPixelX)), 1);
    // The square's buffer has 100 pixels a side, so px must not grow past it.
    if (px <= 99) {
      IMAGE32 sTestSfs{pRedSquare, nullptr, static_cast<S32>(px), static_cast<S32>(px), 5};
      const POINT origin{0, 0};
      // Only rows and columns of the bit map can hold a match.
      const double yEnd = std::min(top, utmB + static_cast<double>(cell) * (SFS_RESULT_ROWS - 1));
      const double xEnd = std::min(right, utmL + static_cast<double>(cell) * SFS_RESULT_COLUMNS);
      double y0 = std::trunc(bottom), x0 = std::trunc(left);
      // Skips whole cells up to the first row not below the lake: utmB = 1000, y0 = 950 and a cell
      // of 30 start at 1010.
      if (y0 < utmB) y0 += std::ceil((utmB - y0) / cell) * cell;
      // Stops less than a cell left of the lake: utmL = 1000 and x0 = 900 start at 990, whose
      // column -0.33 is cut to 0.
      if (x0 < utmL - cell) x0 += std::floor((utmL - x0) / cell) * cell;
      for (double y = y0; y < yEnd; y += cell) {
        const S32 r = SFS_s32ResultRow(y, utmB, cell);
        for (double x = x0; x < xEnd; x += cell) {
          S32 c = static_cast<S32>((x - utmL) / cell);
          if (c < 0) c = 0;
          if (!CFishSearch::bIsCellSet(c, r)) continue;
          POINT p = utmToScreen(pNVI, pBitmap, x, y, zone, cx, cy);
          p.x -= static_cast<PIXEL>(px / 2);
          p.y -= static_cast<PIXEL>(px / 2);
          // The chart's rotation moves the point only; the square itself is drawn upright.
          G_IMAGE32_vPutRotatedSfs(pBitmap, &sTestSfs, &p, &origin, 0.0);
        }
      }
    }
  }
  // Stored on both paths. From then on bCheckSequenceNo answers FALSE for this number, until the
  // engine counts on.
  if (ps32SequenceNo != nullptr) *ps32SequenceNo = e->s32GetSequenceNo();
  return 1;
}

void T_Sfs_vRenderSfsOverlay(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 nCenterX, S32 nCenterY, S32 nLeft, S32 nBottom,
                             S32 nRight, S32 nTop, S32* ps32SequenceNo) {
  SFS_s32RenderOverlay(pNVI, pBitmap, nCenterX, nCenterY, nLeft, nBottom, nRight, nTop, ps32SequenceNo);
}

void Sfs_vRenderPreview(BITMAP* pBitmap, POINT pt) {
  const U8* data = nullptr;
  int w = 0, h = 0;
  CFishSearch* e = CFishSearch::instance();
  data = bitmapBuffer32;
  w = e->m_bitmapWidth;
  h = e->m_bitmapHeight;
  // Both sizes are zero after vResetLake, so no picture is drawn until a preview has been
  // converted.
  if (w <= 0 || h <= 0) return;
  IMAGE32 image{data, nullptr, w, h, 5};
  POINT at = pt;
  if (w <= 150 && h <= 150) {
    at.x += (150 - w) / 2;
    at.y += (150 - h) / 2;
  }
  G_IMAGE32_vPut(pBitmap, &image, &at);
}
