// Label drawing of the vector base map.
#include "chart/sources/u_chart_labels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype_rotated.h"
#include "gfx/text/u_wstring.h"

namespace {

// Places and draws map labels, either turned along a segment or upright at a point. For a segment,
// outcodes and up to two clipping steps decide whether it reaches the bitmap; the clipped ends
// then give the angle and the original ends the position. Both drawers change case first and then
// measure a bounded copy of the text, since its width sets the pivot or the justification. Nothing
// is kept between calls.
constexpr U32 OUT_LEFT = 1, OUT_RIGHT = 2, OUT_BELOW = 4, OUT_ABOVE = 8;

// The bits combine at corners: with both maxima 100, the point (-5, 120) gives 1 | 8 = 9. A point
// on a border counts as inside.
U32 s_u32OutCode(S64 x, S64 y, S64 maxX, S64 maxY) {
  U32 c = 0;
  if (x < 0) c |= OUT_LEFT;
  if (x > maxX) c |= OUT_RIGHT;
  if (y < 0) c |= OUT_BELOW;
  if (y > maxY) c |= OUT_ABOVE;
  return c;
}

S32 s_s32Clamp(S64 v) {
  return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX));
}

// One clipping step: the start when it lies outside, else the end, moved onto the border its
// outcode names first (above, below, right, left). Products in 64 bits; the quotient truncates
// towards zero.
void s_vClipStep(S64& x0, S64& y0, S64& x1, S64& y1, U32 c0, U32 c1, S64 maxX, S64 maxY) {
  const U32 c = c0 != 0 ? c0 : c1;
  S64 x = 0, y = 0;
  // For (0, 0) to (100, 200) with maxY 100 only the end is outside, so x = 0 + 100 * 100 / 200 =
  // 50 and the end becomes (50, 100). The y1 != y0 test keeps the divisor from being zero.
  if ((c & OUT_ABOVE) != 0) {
    x = y1 != y0 ? x0 + (x1 - x0) * (maxY - y0) / (y1 - y0) : x0;
    y = maxY;
  } else if ((c & OUT_BELOW) != 0) {
    x = y1 != y0 ? x0 + y0 * (x0 - x1) / (y1 - y0) : x0;
    y = 0;
  } else if ((c & OUT_RIGHT) != 0) {
    y = x1 != x0 ? y0 + (y1 - y0) * (maxX - x0) / (x1 - x0) : y0;
    x = maxX;
  } else {
    y = x1 != x0 ? y0 + x0 * (y0 - y1) / (x1 - x0) : y0;
    x = 0;
  }
  if (c0 != 0) {
    x0 = x;
    y0 = y;
  } else {
    x1 = x;
    y1 = y;
  }
}

// The bounded 8-bit copy of a label text (U_CHART_LABEL_CHARS characters and the terminator).
void s_vNarrowCopy(const char* pText, char* pcOut) {
  size_t n = 0;
  while (n < U_CHART_LABEL_CHARS && pText[n] != '\0') n++;
  std::memcpy(pcOut, pText, n);
  pcOut[n] = '\0';
}

}  // namespace

S32 s32ClipLine(S32* pStartX, S32* pStartY, S32* pEndX, S32* pEndY, S32 s32MaxBoundaryX, S32 s32MaxBoundaryY) {
  if (pStartX == nullptr || pStartY == nullptr || pEndX == nullptr || pEndY == nullptr) return 1;
  // 64-bit copies keep coordinate differences from overflowing and leave the caller's points
  // unchanged on a rejection.
  S64 x0 = *pStartX, y0 = *pStartY, x1 = *pEndX, y1 = *pEndY;
  const S64 maxX = s32MaxBoundaryX, maxY = s32MaxBoundaryY;
  U32 c0 = s_u32OutCode(x0, y0, maxX, maxY);
  U32 c1 = s_u32OutCode(x1, y1, maxX, maxY);
  if ((c0 | c1) == 0) return 0;
  // A shared bit means both ends lie beyond the same border, so the segment cannot cross the area.
  if ((c0 & c1) != 0) return 1;
  s_vClipStep(x0, y0, x1, y1, c0, c1, maxX, maxY);
  c0 = s_u32OutCode(x0, y0, maxX, maxY);
  c1 = s_u32OutCode(x1, y1, maxX, maxY);
  // The first step can reveal a miss. With maxima 100, (-50, 60) to (60, 170) shares no bit at
  // first; moving the start to x = 0 gives (0, 110), and now both ends are above.
  if ((c0 & c1) != 0) return 1;
  // The second step is the last: an end may stay outside.
  if ((c0 | c1) != 0) s_vClipStep(x0, y0, x1, y1, c0, c1, maxX, maxY);
  *pStartX = s_s32Clamp(x0);
  *pStartY = s_s32Clamp(y0);
  *pEndX = s_s32Clamp(x1);
  *pEndY = s_s32Clamp(y1);
  return 0;
}

void U_CHART_LABELS_vUpperCase(char* pText) {
  if (pText == nullptr) return;
  // std::toupper is only defined for unsigned char values and EOF, so a negative char must be cast
  // first.
  for (char* p = pText; *p != '\0'; p++) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

U32 U_CHART_LABELS_u32Prepare(const char* pText, const FONT_DEF* pFont, char* pcOut) {
  // Two zero bytes end the text in 8-bit and 16-bit form alike, so a null pText leaves a valid
  // empty label.
  pcOut[0] = pcOut[1] = '\0';
  if (pText == nullptr) return 0;
  s_vNarrowCopy(pText, pcOut);
  U_WSTRING_vReplaceNarrowWithWide(pcOut);
  return pFont != nullptr ? G_STRING_u32GetWidth(pFont, pcOut) : 0;
}

double U_CHART_LABELS_dReadableAngle(S32 x0, S32 y0, S32 x1, S32 y1) {
  double theta = std::atan2(static_cast<double>(y1) - y0, static_cast<double>(x1) - x0) * 180.0 / std::numbers::pi;
  // atan2 yields -180 to 180 degrees, so one half turn is enough. A segment from (100, 0) to (0,
  // 100) gives 135, which becomes -45; exactly 90 becomes -90.
  if (theta >= 90.0) theta -= 180.0;
  if (theta < -90.0) theta += 180.0;
  return theta;
}

// A positive offset moves to the left of the reading direction: for (0, 0) to (100, 0), angle 0
// and offset 10, the middle (50, 0) becomes (50, 10).
POINT U_CHART_LABELS_ptLabelCentre(S32 x0, S32 y0, S32 x1, S32 y1, double dAngle, int nOffset) {
  const double r = (dAngle + 90.0) * std::numbers::pi / 180.0;
  const S64 mx = (static_cast<S64>(x0) + x1) / 2, my = (static_cast<S64>(y0) + y1) / 2;
  const double x = static_cast<double>(mx) + std::cos(r) * nOffset;
  const double y = static_cast<double>(my) + std::sin(r) * nOffset;
  return POINT{s_s32Clamp(static_cast<S64>(x)), s_s32Clamp(static_cast<S64>(y))};
}

void vDrawTextFollowLine(int startX, int startY, int endX, int endY, BITMAP* pBitmap, char* pText,
                         RavickTextStyle eTextStyle, RavickTarvelTextStyle eFontStyle) {
  if (pBitmap == nullptr || pText == nullptr || eFontStyle.font == nullptr) return;
  S32 x0 = startX, y0 = startY, x1 = endX, y1 = endY;
  if (s32ClipLine(&x0, &y0, &x1, &y1, pBitmap->pixels_wide, pBitmap->pixels_high) != 0) return;
  const double theta = U_CHART_LABELS_dReadableAngle(x0, y0, x1, y1);
  // Must come before the text is measured and copied, because capitals can have other widths.
  if (eTextStyle.upperCase != 0) U_CHART_LABELS_vUpperCase(pText);
  char wide[2 * U_CHART_LABEL_CHARS + 2];
  const U32 w = U_CHART_LABELS_u32Prepare(pText, eFontStyle.font, wide);
  // Half the width and half the line height make the text turn about its own centre, which is
  // placed on the point computed next.
  const POINT pivot{static_cast<S32>(w / 2), eFontStyle.s32FontHeight / 2};
  const POINT at = U_CHART_LABELS_ptLabelCentre(startX, startY, endX, endY, theta, eTextStyle.verticalOffset);
  // The rotated drawer reads 8-bit texts: it gets the bounded 8-bit copy in every language.
  char narrow[U_CHART_LABEL_CHARS + 1];
  s_vNarrowCopy(pText, narrow);
  vDrawRotateText(pBitmap, narrow, &at, eTextStyle.textColor, eFontStyle.font, &pivot, theta * std::numbers::pi / 180.0,
                  eTextStyle.uOutlineThickness, eTextStyle.outlineColor, eTextStyle.uBackground != 0 ? TRUE : FALSE,
                  eTextStyle.backgroundColor);
}

void vDrawTextAtPoint(int startX, int startY, NAV_VIEW_INFO* pNVI, char* pText, RavickTextStyle eTextStyle,
                      RavickTarvelTextStyle eFontStyle) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pText == nullptr || eFontStyle.font == nullptr) return;
  BITMAP* pBitmap = pNVI->pBitmap;
  if (startX < 0 || startX > pBitmap->pixels_wide || startY < 0 || startY > pBitmap->pixels_high) return;
  if (eTextStyle.upperCase != 0) U_CHART_LABELS_vUpperCase(pText);
  char text[2 * U_CHART_LABEL_CHARS + 2];
  const S32 w = static_cast<S32>(U_CHART_LABELS_u32Prepare(pText, eFontStyle.font, text));
  const S32 h = eFontStyle.s32FontHeight;
  const S32 y = startY - h / 2 + eTextStyle.verticalOffset;
  S32 x = startX + eTextStyle.horizontalOffset;
  // With startX 200, no horizontal offset and w = 60, x is 140 for right, 200 for left and 170 for
  // every other value, which centres the text.
  if (eTextStyle.textJustification == RavickTextJustificationType_Right) {
    x -= w;
  } else if (eTextStyle.textJustification != RavickTextJustificationType_Left) {
    x -= w / 2;
  }
  // The box reaches 2 pixels past the text on each side; h > -4 keeps h + 4 positive before the
  // unsigned cast.
  if (eTextStyle.uBackground != 0 && h > -4) {
    POINT box{x - 2, y - 2};
    G_BOX_vDrawFilled(pBitmap, eTextStyle.backgroundColor, &box, static_cast<U32>(w + 4), static_cast<U32>(h + 4));
  }
  const S32 t = eTextStyle.uOutlineThickness;
  if (t > 0) {
    // The outline is the same text drawn at four diagonal shifts of t pixels. It goes after the
    // background and before the final text, which must stay on top.
    const POINT around[4] = {{x - t, y - t}, {x + t, y + t}, {x - t, y + t}, {x + t, y - t}};
    for (const POINT& p : around) {
      POINT pen = p;
      G_STRING_vPut(pBitmap, eTextStyle.outlineColor, &pen, eFontStyle.font, text);
    }
  }
  POINT pen{x, y};
  G_STRING_vPut(pBitmap, eTextStyle.textColor, &pen, eFontStyle.font, text);
}
