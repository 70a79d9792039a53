/*
 * Draws the part of an IMAGE32 that falls inside a gauge sweep or on one side of a line. For a
 * sweep, s_vSetUpSweep turns the two angles into a status per quarter and an end line, both kept
 * in module variables; the record loop then asks G_IMAGE32_Valid about every pixel it is about to
 * write. The anchor and direction are passed again with each question, so they must be the ones
 * the sweep was set up with. G_IMAGE32_PART_vPut uses none of that state and tests each pixel
 * against its own line.
 */
#include "gfx/image/g_image32_sector.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdlib>

#include "gfx/image/g_image32.h"

namespace {

// The four quarter sectors of a sweep, and what each of them holds.
enum tag_ePART { PART0 = 0, PART1 = 1, PART2 = 2, PART3 = 3 };
enum tag_ePARTSTATUS { EMPTY = 0, START = 1, FULL = 2, END = 3, SAME_LOW = 4, SAME_HIGH = 5 };

// The sweep of the current G_IMAGE32_vPutCondition call.
U32 parts[4] = {EMPTY, EMPTY, EMPTY, EMPTY};
S32 x_end_test = 0;
S32 y_end_test = 0;
// The end line as y = s_ke * x + s_be, in bitmap coordinates.
float s_ke = 0.0f;
float s_be = 0.0f;

// A float as the unsigned integer the sweep works with: truncated, negative and not-a-number
// give 0, values beyond the range the largest value.
U32 s_u32Unsigned(double d) {
  // Written as a negated comparison so that not-a-number, for which every comparison is false,
  // also ends here.
  if (!(d > 0.0)) return 0;
  if (d >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<U32>(d);
}

S32 s_s32Trunc(double d) {
  // Range and not-a-number are settled before the cast, because converting a double that does not
  // fit S32 is undefined.
  if (std::isnan(d)) return 0;
  return static_cast<S32>(std::clamp(d, -2147483648.0, 2147483647.0));
}

// Whole turns drop out and fractions are cut first: 89.9 gives quarter 0, 450 gives 450 / 90 = 5,
// so quarter 1.
U32 s_u32Quarter(float fAngle) { return (s_u32Unsigned(fAngle) / 90) % 4; }

void s_vSetUpSweep(U32 u32Radius, float fStartAngle, float fEndAngle, const POINT* archor, S32 direction) {
  U32 qs = s_u32Quarter(fStartAngle);
  U32 qe = s_u32Quarter(fEndAngle);
  std::fill(std::begin(parts), std::end(parts), static_cast<U32>(EMPTY));
  if (qs != qe) {
    parts[qs] = START;
    // Walks forward modulo 4, so a sweep may pass 360: from 300 to 100 degrees, quarter 3 is
    // START, 0 is FULL and 1 is END.
    for (U32 k = (qs + 1) % 4; k != qe; k = (k + 1) % 4) parts[k] = FULL;
    parts[qe] = END;
  } else {
    parts[qs] = (s_u32Unsigned(fStartAngle) % 360 < s_u32Unsigned(fEndAngle) % 360) ? SAME_LOW : SAME_HIGH;
  }

  const double dEnd = static_cast<double>(fEndAngle) * 0.017453;
  const double dRadius = u32Radius;
  // The factor above is slightly below pi / 180, and the result is cut toward zero: anchor x 100,
  // radius 50 and 90 degrees give 99.9987, so 99. The vertical test in G_IMAGE32_Valid therefore
  // needs its tolerance.
  x_end_test = s_s32Trunc(archor->x - dRadius * std::cos(dEnd));
  // The direction is a plain factor here, so only 1 and -1 keep the end point on the circle.
  y_end_test = s_s32Trunc(archor->y - static_cast<double>(direction) * dRadius * std::sin(dEnd));
  if (x_end_test == archor->x) {
    s_ke = static_cast<float>(direction) * 10000.0f;
    s_be = 0.0f;
  } else {
    s_ke = static_cast<float>(static_cast<S64>(y_end_test) - archor->y) /
           static_cast<float>(static_cast<S64>(x_end_test) - archor->x);
    s_be = static_cast<float>(y_end_test) - s_ke * static_cast<float>(x_end_test);
  }
}

}  // namespace

BOOLEAN G_IMAGE32_Valid(PIXEL nX, PIXEL nY, const POINT*, const POINT* archor, S32 direction, U32) {
  const S64 ax = archor->x;
  const S64 ay = archor->y;
  // An end line within two columns of vertical admits nothing right of the anchor.
  if (std::llabs(static_cast<S64>(x_end_test) - ax) <= 2 && nX > ax) return FALSE;
  // The anchor's own column counts as left and its own row as below, so each pixel belongs to
  // exactly one quarter.
  bool bLeft = nX <= ax;
  bool bBelow = nY <= ay;
  U32 k;
  if (direction > 0) {
    k = bBelow ? (bLeft ? PART0 : PART1) : (bLeft ? PART3 : PART2);
  } else {
    k = bBelow ? (bLeft ? PART3 : PART2) : (bLeft ? PART0 : PART1);
  }
  switch (parts[k]) {
    case START:
    case FULL:
      return TRUE;
    case END:
    case SAME_LOW:
    case SAME_HIGH: {
      // Height of the end line over the pixel. With anchor (100, 100), radius 50, 45 degrees and
      // direction 1 the end point is (64, 64), so the line is y = x: pixel (60, 80) gives -20 and
      // is inside quarter 0, pixel (80, 60) gives 20 and is outside.
      float v = s_ke * static_cast<float>(nX) + s_be - static_cast<float>(nY);
      float dv = static_cast<float>(direction) * v;
      // Quarters 0 and 3 are the left ones in both directions. The sweep crosses the left half and
      // the right half in opposite vertical senses, hence the reversed comparison; pixels on the
      // line are kept in both.
      bool bInside = (k == PART0 || k == PART3) ? (dv <= 0.0f) : (dv >= 0.0f);
      return bInside ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U32 u32Radius,
                             float fStartAngle, float fEndAngle, const POINT* archor, S32 direction) {
  // Comes before the image check, so even a call without an image replaces the sweep that
  // G_IMAGE32_Valid answers for, and the anchor must be valid then too.
  s_vSetUpSweep(u32Radius, fStartAngle, fEndAngle, archor, direction);
  if (pImage32 == nullptr || pImage32->data == nullptr) return;
  const U8* pu8Stream = static_cast<const U8*>(pImage32->data);
  const S64 w = pImage32->s32Width;
  const S64 h = pImage32->s32Height;
  const S64 x = pptLowerLeft->x;
  const S64 y = pptLowerLeft->y;
  auto put = [&](S64 px, S64 py, COLOR color, U32 u32Alpha) {
    if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) return;
    if (!G_IMAGE32_Valid(static_cast<PIXEL>(px), static_cast<PIXEL>(py), archor, archor, direction, u32Radius)) return;
    if (u32Alpha != 255) color = G_IMAGE32_colorShiftBlend(color, G_IMAGE32_colorOldPixel(pDest, px, py), u32Alpha);
    G_IMAGE32_vPutPixel64(pDest, px, py, color);
  };

  // Declared outside the row loop: a run that opens a row repeats the last pixel record of an
  // earlier row, and a run before any pixel record paints opaque black.
  G_IMAGE32_RECORD last = {0, 0, 0, 255, FALSE, 0};
  for (S64 row = 0; row < h; row++) {
    S64 col = 0;
    while (col < w) {
      G_IMAGE32_RECORD record = G_IMAGE32_recordRead(pu8Stream);
      pu8Stream += G_IMAGE32_RECORD_BYTES;
      if (!record.bRun) {
        S64 px = x + col;
        S64 py = y + row;
        // Pixel records only on the screen (as unsigned values), whatever the bitmap.
        if (record.u8Alpha != 0 && px >= 0 && px <= G_SCREEN_WIDTH - 1 && py >= 0 && py <= G_SCREEN_HEIGHT - 1) {
          COLOR color = G_IMAGE32_colorOf(record);
          put(px, py, color, record.u8Alpha);
        }
        // Remembered even when the pixel was transparent or off the screen, since a following run
        // repeats it and may reach visible columns.
        last = record;
        col++;
        continue;
      }
      // A run is cut at the row's end and the rest is dropped: count 300 at column 90 of a
      // 100-pixel row gives 10.
      S64 n = std::min<S64>(record.u32Count, w - col);
      if (last.u8Alpha != 0) {
        // Runs always blend, so an opaque run gives each channel (255 x s) >> 8.
        COLOR color = G_IMAGE32_colorOf(last);
        for (S64 i = 0; i < n; i++) {
          S64 px = x + col + i;
          S64 py = y + row;
          if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) continue;
          if (!G_IMAGE32_Valid(static_cast<PIXEL>(px), static_cast<PIXEL>(py), archor, archor, direction, u32Radius)) {
            continue;
          }
          // An opaque red of 31 becomes (255 x 31) >> 8 = 30, so a run can differ by one step from
          // the pixel record it repeats.
          COLOR blended = G_IMAGE32_colorShiftBlend(color, G_IMAGE32_colorOldPixel(pDest, px, py), last.u8Alpha);
          G_IMAGE32_vPutPixel64(pDest, px, py, blended);
        }
      }
      col += n;
    }
  }
}

void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, const POINT* pptCenter,
                         U32 u32RotatedAngle) {
  if (pImage32 == nullptr || pImage32->data == nullptr) return;
  const double t = std::tan(u32RotatedAngle * 0.017453292519943295);
  const S64 cx = pptCenter->x;
  const S64 cy = pptCenter->y;
  // A centre left of column 0 is treated as column 0.
  const S64 cxBound = s_u32Unsigned(static_cast<double>(cx));
  const bool bBelowLine = u32RotatedAngle >= 1 && u32RotatedAngle <= 180;
  auto passes = [&](S64 px, S64 py) {
    if (bBelowLine) {
      // With centre (100, 100) and 30 degrees, column 60 gives 100 - 40 / 0.577 = 30.7, cut to 30,
      // so rows below 30 are kept. A negative bound becomes 0.
      return px < cxBound && py < static_cast<S64>(s_u32Unsigned(cy - (cx - px) / t));
    }
    // At angle 0 the tangent is 0 and the quotient is infinite right of the centre; the conversion
    // turns it into the largest U32, which leaves just the columns up to the centre.
    return px <= cxBound || py >= static_cast<S64>(s_u32Unsigned(cy + (px - cx) / t));
  };
  auto put = [&](S64 px, S64 py, COLOR color, U32 u32Alpha) {
    if (u32Alpha == 0 || !passes(px, py)) return;
    if (u32Alpha != 255) color = G_IMAGE32_colorExactBlend(color, G_IMAGE32_colorOldPixel(pDest, px, py), u32Alpha);
    G_IMAGE32_vPutPixel64(pDest, px, py, color);
  };

  const U8* pu8Stream = static_cast<const U8*>(pImage32->data);
  const S64 w = pImage32->s32Width;
  const S64 x = pptLowerLeft->x;
  const S64 y = pptLowerLeft->y;
  G_IMAGE32_RECORD last = {0, 0, 0, 255, FALSE, 0};
  for (S64 row = 0; row < pImage32->s32Height; row++) {
    S64 col = 0;
    while (col < w) {
      G_IMAGE32_RECORD record = G_IMAGE32_recordRead(pu8Stream);
      pu8Stream += G_IMAGE32_RECORD_BYTES;
      if (!record.bRun) {
        put(x + col, y + row, G_IMAGE32_colorOf(record), record.u8Alpha);
        last = record;
        col++;
        continue;
      }
      S64 n = std::min<S64>(record.u32Count, w - col);
      // Runs take the same path as single pixels, so an opaque run is written unblended here,
      // unlike in G_IMAGE32_vPutCondition.
      for (S64 i = 0; i < n; i++) put(x + col + i, y + row, G_IMAGE32_colorOf(last), last.u8Alpha);
      col += n;
    }
  }
}
