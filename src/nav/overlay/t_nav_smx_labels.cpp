/*
 * Draws the depth labels of the overlay's table on a rotated pane. For each usable cell the
 * renderer finds the Mercator position, takes its offset from the image centre, turns it with the
 * pane, scales it to pixels and draws the text if the point is inside the clip. The helpers for
 * step, text and angle keep no state, but the renderer writes converted positions back into the
 * overlay.
 */
#include "nav/overlay/t_nav_smx_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/navmath/u_nav_geometry.h"
#include "board/util/u_convert.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/g_truetype_rotated.h"
#include "gfx/text/u_wstring.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_smx.h"

namespace {
constexpr S32 LABEL_COLOUR = 32;  // colour-table entry of the label text
}  // namespace

S32 T_NAV_SMX_s32LabelStep(double dZoom) {
  if (dZoom >= 0.9) return 1;
  if (dZoom >= 0.5) return 2;
  if (dZoom >= 0.25) return 3;
  return 5;
}

BOOLEAN T_NAV_SMX_bLabelText(double dDepth, U32 u32DepthUnit, char* pcText, U32 u32Size) {
  if (pcText == nullptr || u32Size == 0 || !std::isfinite(dDepth)) return FALSE;
  double d = dDepth;
  if (u32DepthUnit == U_FEET || u32DepthUnit == U_FATHOMS)
    d = dConvertFromInternal(d, D_DEPTH, static_cast<UNIT_TYPE>(u32DepthUnit));
  // The bound keeps the cast below inside an int. Units other than feet and fathoms stay in
  // metres; 3.6 prints as 4.
  if (!std::isfinite(d) || d > 1.0e9) return FALSE;
  const int n = d < 0 ? 0 : static_cast<int>(d + 0.5);
  std::snprintf(pcText, u32Size, "%d", n);
  return TRUE;
}

double T_NAV_SMX_dLabelAngle(double dPaneDegrees, double dLabelDegrees) {
  double a = dPaneDegrees - dLabelDegrees;
  if (!std::isfinite(a)) return 0.0;
  // fmod leaves less than a full turn, so at most two steps of 180 follow: pane 30 and label 200
  // give -170, then 10.
  a = std::fmod(a, 360.0);
  while (a > 90.0) a -= 180.0;
  while (a < -90.0) a += 180.0;
  return a;
}

void T_NAV_vRenderSMXLabel(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, SMX_OVERLAY* pSmx, S32 ChartRelativeCenterX,
                           S32 ChartRelativeCenterY, S32 s32ScreenClipXLeft, S32 s32ScreenClipYBottom,
                           S32 s32ScreenClipWidth, S32 s32ScreenClipHeight, double dZoom) {
  if (pNVI == nullptr || pBitmap == nullptr || pSmx == nullptr || !pSmx->MapLabels.bValid || pNVI->nPixelsPerMMM <= 0)
    return;
  const S32 k = T_NAV_SMX_s32LabelStep(dZoom);
  const FONT_DEF* pFont =
      U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  const double dPaneDegrees = pNVI->RotContext.AngleRad * 180.0 / M_PI;
  const S64 right = S64{s32ScreenClipXLeft} + s32ScreenClipWidth, top = S64{s32ScreenClipYBottom} + s32ScreenClipHeight;
  S32 i = 0;
  while (i < SMX_LABEL_CELLS) {
    bool bRowDrawn = false;
    S32 j = 0;
    while (j < SMX_LABEL_CELLS) {
      SMX_DEPTH_LABEL& l = pSmx->MapLabels.eDepthLabels[i][j];
      bool bDrawn = false;
      if (l.bIsValid && !l.bNeedUpdate) {
        // The position is converted once and kept in the label. If that fails the flag stays
        // clear, the label is left out and the next call tries again.
        if (!l.bConvertedIntoMM) {
          const POSITION pos{l.dLabelLat, l.dLabelLong};
          POINT mm{};
          if (!ENG_bIsError(nv_DegrToMeter(&pos, &mm))) {
            l.s32LabelLatMM = mm.y;
            l.s32LabelLongMM = mm.x;
            l.bConvertedIntoMM = TRUE;
          }
        }
        char acText[16];
        if (l.bConvertedIntoMM && T_NAV_SMX_bLabelText(l.dDepth, pSmx->u32CurrentDepthUnit, acText, sizeof acText)) {
          // Takes the short way across the 180-degree meridian: centre 20,000,000 and label
          // -20,000,000 differ by -40,000,000, which becomes 76,600 m.
          S64 east = S64{l.s32LabelLongMM} - ChartRelativeCenterX;
          if (east > 20038300) east -= 40076600;
          if (east < -20038300) east += 40076600;
          const S64 north = S64{l.s32LabelLatMM} - ChartRelativeCenterY;
          POINT before{static_cast<S32>(std::clamp<S64>(east, INT32_MIN, INT32_MAX)),
                       static_cast<S32>(std::clamp<S64>(north, INT32_MIN, INT32_MAX))};
          POINT after = before;
          U_NAV_vRotatePoint(&pNVI->RotContext, &before, &after);
          // The same conversion serves both axes, and the offset is the bitmap's middle, not the
          // clip rectangle's.
          const S64 x = T_NAV_SMX_s64NorthPixel(after.x, pNVI->nPixelsPerMMM, pBitmap->pixels_wide / 2);
          const S64 y = T_NAV_SMX_s64NorthPixel(after.y, pNVI->nPixelsPerMMM, pBitmap->pixels_high / 2);
          // Only the anchor is tested, not the extent of the text.
          if (x > s32ScreenClipXLeft && x < right && y > s32ScreenClipYBottom && y < top) {
            const POINT anchor{static_cast<S32>(x), static_cast<S32>(y)};
            const POINT centre{static_cast<S32>(G_TRUETYPE_M_u32GetWidth(acText, pFont) / 2), 6};
            const double dAngle = T_NAV_SMX_dLabelAngle(dPaneDegrees, l.dRotation);
            G_TRUETYPE_M_vPutRotated(pBitmap, acText, &anchor, gCOLOR_pcolColorTable[LABEL_COLOUR], pFont, &centre,
                                     dAngle);
            T_NAV_OVERLAY_vReport("overlay smx label %d %d %d %d %s %.1f", i, j, anchor.x, anchor.y, acText, dAngle);
            bDrawn = true;
          }
        }
      }
      // With k = 3 a label drawn at 4 makes 7 the next candidate. An undrawn cell moves on by one,
      // so its neighbour can take its place.
      if (bDrawn) {
        bRowDrawn = true;
        j += k;
      } else {
        j++;
      }
    }
    i += bRowDrawn ? k : 1;
  }
}
