// The own boat on a 2D chart pane (symbol, course projection, cursor line, heading line) and the
// north-up indicator. Runs in the view task after the overlay released the navigation data.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_lines.h"
#include "engine/gr/gr_shapes.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_circle.h"
#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "unit/startup/main_start.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"

namespace {

constexpr U32 GPS_TYPE_COMPASS = 5;
constexpr U32 COLOUR_PROJECTION = 39;
constexpr double PI = 3.14159265358979323846;

// Statute miles between course marks, by chart scale.
constexpr float s_afMarkSpacing[26] = {0,          0,          0,           0,           0,      0,
                                       0,          0,          0.0028409092f, 0.0056818184f, 0.011363637f, 0.030303031f,
                                       0.0625f,    0.13712122f, 0.2935606f, 0.5f,        1,      2,
                                       4,          8,          15,          30,          60,     130,
                                       215,        500};

// Looks the entry up here and sets bit 31, which marks the value as a direct colour; without the
// bit gr_SetColor would take the number as a colour-table entry.
void s_vPen(GR_CONTEXT* gc, U32 u32Entry) {
  gr_SetColor(gc, static_cast<SINT>(0x80000000u | gCOLOR_pcolColorTable[u32Entry]));
}

void s_vLine(GR_CONTEXT* gc, S32 x0, S32 y0, S32 x1, S32 y1) {
  gr_SetAbsPenPos(gc, x0, y0);
  gr_DrawAbsLine(gc, x1, y1);
}

S32 s_s32Round(double d) { return static_cast<S32>(std::lround(d)); }

// Names the symbol for the report lines by comparing addresses. An icon not listed here is
// reported as boat_icon_stationary, so a new symbol needs its own line.
const char* s_pcSymbolName(const ICON* p) {
  if (p == &boat_icon_0) return "boat_icon_0";
  if (p == &boat_icon_0_medium) return "boat_icon_0_medium";
  if (p == &boat_icon_0_small) return "boat_icon_0_small";
  if (p == &boat_icon_no_gps) return "boat_icon_no_gps";
  return "boat_icon_stationary";
}

const char* const min_[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("min");
const char* const ft_[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("ft");
const char* const sm_[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("sm");
const char* const nm_[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("nm");
const char* const m_[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("m");
const char* const km_[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("km");
const char* const Unknown[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Unknown");

// The label unit and factor of the course marks by the distance unit "SUDS" and the spacing.
void s_vMarkUnit(float D, DB_TEXT_TABLE* ppUnit, double* pdFactor) {
  U32 u32Unit = 0;
  // Spacings under half a mile are labelled in feet or metres, longer ones in miles or kilometres.
  // Scale 14 (0.2935606 miles) gives 1550 ft at the first mark; scale 15 (0.5) gives 0.5 sm.
  const bool bSmall = D < 0.5f;
  // An unreadable unit is set to a value that matches no case, so the marks read "Unknown" with
  // factor 1, that is, figures in statute miles.
  if (!T_NAV_OVERLAY_bFetchU32("SUDS", &u32Unit)) u32Unit = 0xFFFFFFFFu;
  switch (u32Unit) {
    case U_STAT_MILES: *ppUnit = bSmall ? ft_ : sm_, *pdFactor = bSmall ? 5280.0 : 1.0; return;
    case U_NAUT_MILES:
    case U_NAUT_MILES_FT: *ppUnit = bSmall ? ft_ : nm_, *pdFactor = bSmall ? 5280.0 : 0.8689763; return;
    case U_KM: *ppUnit = bSmall ? m_ : km_, *pdFactor = bSmall ? 1609.3472 : 1.6093472; return;
    case U_NAUT_MILES_M: *ppUnit = bSmall ? m_ : nm_, *pdFactor = bSmall ? 1609.3472 : 0.8689763; return;
    default: *ppUnit = Unknown, *pdFactor = 1.0; return;
  }
}

const char* s_pcText(DB_TEXT_TABLE p) {
  // A language without its own text falls back to the first entry of the table.
  const char* pc = p[nCurrentLanguage()];
  return pc != nullptr ? pc : p[0];
}

// A label at its anchor when the anchor lies inside the clip rectangle (left and bottom
// inclusive, right and top exclusive); bRight: the anchor is the text's right end.
void s_vLabel(BITMAP* pBitmap, COLOR colour, S32 x, S32 y, const char* pc, bool bRight) {
  const FONT_DEF* pFont = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
  if (pFont == nullptr) return;
  // The shift comes before the clip test, so a right-aligned label is tested at its left end: 40
  // pixels wide with its right end at x = 30, it starts at -10 and is dropped when the clip
  // rectangle begins at 0.
  if (bRight) x -= static_cast<S32>(G_STRING_u32GetWidth(pFont, pc));
  if (x < pBitmap->s32ClipLeft || x >= pBitmap->s32ClipRight || y < pBitmap->s32ClipBottom || y >= pBitmap->s32ClipTop) return;
  POINT at{x, y};
  G_STRING_vPut(pBitmap, colour, &at, pFont, pc);
}

// The left edge used to place the north-up box: 0 in views 56 to 59 and 61, otherwise the bitmap's
// clip edge, also when the view cannot be read.
S32 s_s32ClipLeft(const NAV_VIEW_INFO* pNVI) {
  U32 u32View = 0;
  if (T_NAV_OVERLAY_bFetchU32("CVEW", &u32View) && ((u32View >= 56 && u32View <= 59) || u32View == 61)) return 0;
  return pNVI->pBitmap->s32ClipLeft;
}

}  // namespace

// Gives 0 both for scales outside the table and for scales 0 to 7, so a caller that must tell them
// apart has to test the scale itself, as T_NAV_vRenderBoat does.
float T_NAV_fCourseMarkSpacing(S32 nChartScale) {
  return nChartScale < 0 || nChartScale > 25 ? 0.0f : s_afMarkSpacing[nChartScale];
}

// Rounds to the nearest ten degrees and gives a sector from 0 to 35. Of the 365 added, 5 does the
// rounding and 360 keeps small negative headings positive: 4.9 gives 0, 5 gives 1, 354.9 gives 35
// and 355 wraps to 0.
S32 T_NAV_s32HeadingSector(float fHeading) {
  return static_cast<S32>(std::fmod(static_cast<double>(fHeading) + 365.0, 360.0) * 0.1);
}

namespace {

// Whether the course F from a boat off the screen points into it: between the bearings to the
// two screen corners opposite across the course's quadrant (corners 512 pixels left or right and
// 300 pixels above or below the view centre, in metres at the pane's scale).
bool s_bCourseIntoScreen(const NAV_VIEW_INFO* pNVI, float F) {
  if (pNVI->nPixelsPerMMM <= 0 || !std::isfinite(F)) return false;
  // The scale is pixels per metre times 2^20, hence the shift: a value of 1048576 is one pixel per
  // metre and gives dx = 512 and dy = 300. The guard above keeps the divisor positive.
  const S64 dx = (512LL << 20) / pNVI->nPixelsPerMMM, dy = (300LL << 20) / pNVI->nPixelsPerMMM;
  auto corner = [&](int sx, int sy) {
    // Summed in 64 bits and clamped, because at a very small scale the corner can lie beyond the
    // S32 range.
    return POINT{static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.x + sx * dx, INT32_MIN, INT32_MAX)),
                 static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.y + sy * dy, INT32_MIN, INT32_MAX))};
  };
  const POINT TL = corner(-1, 1), TR = corner(1, 1), BL = corner(-1, -1), BR = corner(1, -1);
  POINT c1, c2;
  // c1 is the corner with the smaller bearing, clockwise, as seen from a boat that heads for the
  // screen in this quadrant. With the centre at 0,0, one pixel per metre and the boat at
  // -1000,-1000, the bearings are about 21 and 65 degrees, so course 45 points into the screen and
  // course 10 does not.
  if (F <= 90) {
    c1 = TL, c2 = BR;
  } else if (F <= 180) {
    c1 = TR, c2 = BL;
  } else if (F < 270) {
    c1 = BR, c2 = TL;
  } else {
    c1 = BL, c2 = TR;
  }
  FLOAT b1 = 0, b2 = 0;
  nv_RouteAngle(&pNVI->ptBoatMM, &c1, &b1);
  nv_RouteAngle(&pNVI->ptBoatMM, &c2, &b2);
  if (b2 > b1) return b1 < F && F < b2;
  // Here the range between the corners crosses north: with b1 = 350 and b2 = 40, courses 355 and
  // 20 are inside and 200 is outside.
  return F > b1 || F < b2;
}

// The trolling motor's heading lock: the held heading, and while the new-heading menu is open
// the held one in dark grey with the new one. A held heading that is not a number is unreadable.
void s_vHeadingLock(NAV_VIEW_INFO* pNVI, POINT B, S32 sh) {
  U32 u32Lock = 0, u32Shown = 0;
  if (!T_NAV_OVERLAY_bFetchU32("IPAH", &u32Lock) || u32Lock == 0) return;
  // Either the option "SIHL" or the open new-heading menu is enough to show the line; the lock
  // itself must be on in both cases.
  if (!(T_NAV_OVERLAY_bFetchU32("SIHL", &u32Shown) && u32Shown != 0) && !s_bDisplayAPNewHeadingLine) return;
  float fHeld = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("IBRG"), &fHeld, &bValid, nullptr) || !bValid || !std::isfinite(fHeld) ||
      std::fabs(fHeld) >= 1e6f)
    return;
  // Cuts off the fraction (123.9 becomes 123). The limit of 1e6 above keeps the float within S32,
  // and the step through S32 is needed because converting a negative float straight to unsigned is
  // undefined.
  const U32 H = static_cast<U32>(static_cast<S32>(fHeld));
  if (s_bDisplayAPNewHeadingLine) {
    U32 u32New = 0;
    if (!T_NAV_OVERLAY_bFetchU32("IPAO", &u32New)) u32New = 0;
    // The held heading is drawn first so that the new one lies on top where the two coincide.
    T_NAV_vRenderHeadingLine(pNVI, H, B, sh, 8);
    T_NAV_vRenderHeadingLine(pNVI, u32New, B, sh, 20);
  } else {
    T_NAV_vRenderHeadingLine(pNVI, H, B, sh, 20);
  }
}

}  // namespace

// Works from the bottom layer up: cursor line, course projection, symbol, compass heading line,
// heading lock. A boat outside the clip limit gets just the cursor line, and a slow boat without a
// compass gets an unrotated symbol and the heading lock.
void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  U32 u32Palette = 0;
  const U32 u32Text = T_NAV_OVERLAY_bFetchU32("SPAL", &u32Palette) && u32Palette == 1 ? 32 : 35;
  const S64 L = T_NAV_s64ClipLimit1024(pNVI, FALSE);
  const POINT rel = T_NAV_ptRelative(pNVI, pNVI->ptBoatMM);
  // Tested on the position relative to the view centre, before the conversion to pixels, so that
  // far positions never reach the pixel arithmetic.
  if (!(-L < rel.x && rel.x < L && -L < rel.y && rel.y < L)) {
    if (pNVI->bCursorActive) {
      // In relative coordinates the view centre is 0,0, so c lies inside the box and clipping
      // moves just the boat's end of the line to the edge.
      POINT c{0, 0}, b = rel;
      const S32 s32L = static_cast<S32>(L);
      U_NAV_vClipLineToBox(&c, &b, -s32L, s32L);
      U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
      s_vPen(gc, u32Text);
      s_vLine(gc, pNVI->CenterOffset.x, pNVI->CenterOffset.y, b.x, b.y);
    }
    T_NAV_OVERLAY_vReport("overlay boat off");
    return;
  }
  POINT B = rel;
  U_NAV_vConvertMMToPixel(&B, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  if (pNVI->bCursorActive) {
    s_vPen(gc, u32Text);
    gr_SetDrawingTool(gc, BRUSH);
    gr_SetPixelSize(gc, 3);
    s_vLine(gc, B.x, B.y, pNVI->CenterOffset.x, pNVI->CenterOffset.y);
    // Back to the thin pen, because the projection of mode 1 draws with whatever pen is set.
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPixelSize(gc, 1);
  }
  float fSpeed = 0, fHdc = 0;
  U32 u32Gps = 0;
  // The reset is needed although the variable starts at 0: the reader stores the value before it
  // rejects it, so a NaN could remain here.
  if (!T_NAV_OVERLAY_bFetchFloat("ISOG", &fSpeed)) fSpeed = 0;
  if (!T_NAV_OVERLAY_bFetchFloat("IHDC", &fHdc)) fHdc = 0;
  T_NAV_OVERLAY_bFetchU32("GPSC", &u32Gps);
  const bool bCompass = u32Gps == GPS_TYPE_COMPASS || T_NAV_OVERLAY_bFetchBool("IPCD");
  const bool bNoFix = T_CHART_bGPSNoFix() != FALSE;
  // The height of the stationary symbol serves as the common measure for line starts, whichever
  // symbol is drawn later.
  const S32 sh = static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_stationary));
  // Without a compass the direction comes from the course, which is not used below this speed, so
  // the symbol stays unrotated. With a compass the code goes on and turns the symbol even at rest.
  if (fSpeed < 0.25f && !bCompass) {
    const ICON* pIcon = bNoFix ? &boat_icon_no_gps : &boat_icon_stationary;
    const POINT ll{B.x - static_cast<S32>(G_ICON_u32GetWidth(pIcon)) / 2 - 1,
                   B.y - static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
    G_ICON_vPut(pNVI->pBitmap, pIcon, &ll);
    T_NAV_OVERLAY_vReport("overlay boat %d %d symbol %s sector 0", B.x, B.y, s_pcSymbolName(pIcon));
    s_vHeadingLock(pNVI, B, sh);
    return;
  }
  const float R = static_cast<float>(pNVI->nChartRotation);
  // Directions on a rotated chart are counted from the chart's up direction: a course of 30 on a
  // chart rotated by 90 gives 30 - 90 + 360 = 300. K is for the course, V for the compass heading.
  const float K = R != 0 ? std::fmod(pNVI->fBoatHeading - R + 360.0f, 360.0f) : pNVI->fBoatHeading;
  const float V = R != 0 ? std::fmod(fHdc - R + 360.0f, 360.0f) : fHdc;
  const S32 Sk = T_NAV_s32HeadingSector(K), Sv = T_NAV_s32HeadingSector(V);
  if (fSpeed >= 0.25f) {
    U32 u32Mode = 1;
    // An unreadable mode falls back to 1, the short line with a dot; mode 0 draws no projection.
    if (!T_NAV_OVERLAY_bFetchU32("SCCP", &u32Mode)) u32Mode = 1;
    s_vPen(gc, COLOUR_PROJECTION);
    const S32 k = s_s32Round(K);
    const S32 sinK = U_NAV_nIntSin(k), cosK = U_NAV_nIntCos(k);
    // P lies one symbol height ahead of the boat. The sine and cosine are scaled by 65536, and
    // adding 32768 before the shift rounds to nearest: a sine of 32768 (one half) with a height of
    // 41 gives 21.
    const POINT P{B.x + static_cast<S32>((static_cast<S64>(sinK) * sh + 32768) >> 16),
                  B.y + static_cast<S32>((static_cast<S64>(cosK) * sh + 32768) >> 16)};
    if (u32Mode == 2 || u32Mode == 3) {
      S32 s32Len = 0;
      POINT E = B;
      if (u32Mode == 2) {
        // The line is 2.5 times the smaller of the usable width and nine tenths of the height. A
        // pane of 1024 by 600 with clip left 0 gives 864 and 540, so 1350 pixels.
        S32 w = pNVI->nWindowWidth - (pNVI->pBitmap->s32ClipLeft == 0 ? 160 : 0);
        const S32 h = pNVI->nWindowHeight * 9 / 10;
        s32Len = static_cast<S32>(2.5 * (w < h ? w : h));
        E = POINT{B.x + static_cast<S32>((static_cast<S64>(sinK) * s32Len + 32768) >> 16),
                  B.y + static_cast<S32>((static_cast<S64>(cosK) * s32Len + 32768) >> 16)};
        gr_SetDrawingTool(gc, BRUSH);
        gr_SetPixelSize(gc, 2);
        s_vLine(gc, B.x, B.y, E.x, E.y);
      } else {
        // Marks every D statute miles; a scale outside the table draws the line only.
        const float D = T_NAV_fCourseMarkSpacing(pNVI->nChartScale);
        const float F = pNVI->fBoatHeading;
        // 0 to 7: all on the boat; a boat off the screen has marks only while heading into it.
        const bool bMarks = pNVI->nChartScale >= 0 && pNVI->nChartScale <= 25 &&
                            ((B.x >= 0 && B.x <= 1024 && B.y >= 0 && B.y <= 600) || s_bCourseIntoScreen(pNVI, F));
        // The direction of the cross strokes, at right angles to the course and corrected for the
        // chart's rotation. For course 0 on an unrotated chart A is -90 degrees, so s18 is -18 and
        // c18 is 0: a level stroke whose minus end lies to the right.
        const double A = (F - 90.0) * PI / 180.0 -
                         std::atan2(static_cast<double>(pNVI->RotContext.IntSinAngle), pNVI->RotContext.IntCosAngle);
        const double s = std::sin(A), c = std::cos(A);
        const S32 s18 = s_s32Round(18 * s), c18 = s_s32Round(18 * c);
        U32 u32Orientation = 0;
        // For a course pointing down, the stroke's ends change sides, and labels placed as usual
        // would run across the course line. At 180 degrees s18 is 18, so the swapped form starts
        // the time at M.x + 18 and ends the distance at M.x - 20, both running outwards.
        const bool bSwap = T_NAV_OVERLAY_bFetchU32("SCOR", &u32Orientation) && u32Orientation == 0 && F > 90 && F < 270;
        DB_TEXT_TABLE pUnit = nullptr;
        double dFactor = 1;
        s_vMarkUnit(D, &pUnit, &dFactor);
        const COLOR text = gCOLOR_pcolColorTable[u32Text];
        if (bMarks) {
          if (!bSwap) {
            s_vLabel(pNVI->pBitmap, text, P.x - s18, P.y - c18 - 9, s_pcText(min_), false);
            s_vLabel(pNVI->pBitmap, text, P.x + s18, P.y + c18 - 9, s_pcText(pUnit), true);
          } else {
            s_vLabel(pNVI->pBitmap, text, P.x + s18, P.y + c18 - 9, s_pcText(min_), false);
            s_vLabel(pNVI->pBitmap, text, P.x - s_s32Round(9 * s), P.y - c18 - 9, s_pcText(pUnit), true);
          }
        }
        for (int i = 1; i <= 4; i++) {
          POINT mark{};
          // The distance is passed in nautical miles, hence the factor: the second mark at scale
          // 17 (D = 2) lies 4 statute or about 3.48 nautical miles ahead.
          nv_PolarToGeographic(pNVI->ptBoatMM, static_cast<FLOAT>(i * D * 0.86897624190065), F, &mark);
          POINT M = T_NAV_ptRelative(pNVI, mark);
          U_NAV_vConvertMMToPixel(&M, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
          // The first mark fixes the line: four times its pixel distance reaches about the fourth
          // mark. The line is drawn in this pass, before the strokes, even when the marks are left
          // out.
          if (i == 1) {
            const double dLen = 4.0 * std::hypot(M.x - B.x, M.y - B.y);
            E = POINT{B.x + s_s32Round(dLen * sinK / 65536.0), B.y + s_s32Round(dLen * cosK / 65536.0)};
            gr_SetDrawingTool(gc, BRUSH);
            gr_SetPixelSize(gc, 2);
            s_vLine(gc, P.x, P.y, E.x, E.y);
            gr_SetDrawingTool(gc, STD_PEN);
            gr_SetPixelSize(gc, 1);
          }
          if (!bMarks) continue;
          s_vLine(gc, M.x - s18, M.y - c18, M.x + s18, M.y + c18);
          s_vLine(gc, M.x - s18, M.y - c18 - 1, M.x + s18, M.y + c18 + 1);
          // Minutes to the mark: miles to metres, divided by the speed in metres per second and by
          // 60. One mile at 10 m/s is 1609.344 / 600, shown as "2.7".
          const double t = fSpeed > 0 ? i * D * 5280.0 * 0.3048 / fSpeed / 60.0 : 0.0;
          char acTime[16], acDist[16];
          if (t < 1400)
            std::snprintf(acTime, sizeof acTime, "%.1f", t);
          else
            std::snprintf(acTime, sizeof acTime, ">1 Day");
          const double v = dFactor * i * D;
          // One decimal below 10, none from there on: with D = 4 in kilometres the first two marks
          // read "6.4" and "13".
          std::snprintf(acDist, sizeof acDist, v < 10 ? "%.1f" : "%.0f", v);
          if (!bSwap) {
            s_vLabel(pNVI->pBitmap, text, M.x - s18 + 2, M.y - c18 - 9, acTime, false);
            s_vLabel(pNVI->pBitmap, text, M.x + s18 - 2, M.y + c18 - 9, acDist, true);
          } else {
            s_vLabel(pNVI->pBitmap, text, M.x + s18, M.y + c18 - 9, acTime, false);
            s_vLabel(pNVI->pBitmap, text, M.x - 2 - s18, M.y - c18 - 9, acDist, true);
          }
          T_NAV_OVERLAY_vReport("overlay mark %d %d %d %s %s", i, M.x, M.y, acTime, acDist);
        }
      }
      gr_SetDrawingTool(gc, STD_PEN);
      gr_SetPixelSize(gc, 1);
      if (u32Mode == 2 || u32Mode == 3) T_NAV_OVERLAY_vReport("overlay projection %u %d %d", u32Mode, E.x, E.y);
    } else if (u32Mode != 0) {
      // Turns the sector, counted clockwise from north, into an angle counted anticlockwise from
      // east: sector 9 gives 0 and a line straight to the right. Using the sector keeps the line
      // in step with the symbol when no compass turns it.
      const double a = (9 - Sk) * 10.0 * PI / 180.0;
      const POINT E{B.x + s_s32Round(175.0 * std::cos(a)), B.y + s_s32Round(175.0 * std::sin(a))};
      s_vLine(gc, B.x - 1, B.y, E.x, E.y);
      const COLOR dot = gCOLOR_pcolColorTable[COLOUR_PROJECTION];
      G_CIRCLE_vDrawFilled(pNVI->pBitmap, dot, &E, 11);
      // The line and its dot are repeated one pixel to the right to make them thicker.
      s_vLine(gc, B.x, B.y, E.x + 1, E.y);
      const POINT E1{E.x + 1, E.y};
      G_CIRCLE_vDrawFilled(pNVI->pBitmap, dot, &E1, 11);
      T_NAV_OVERLAY_vReport("overlay projection %u %d %d", u32Mode, E.x, E.y);
    }
  }
  // With a compass the symbol shows where the bow points, otherwise the course; the projection
  // above follows the course in both cases.
  const S32 S = bCompass ? Sv : Sk;
  // A missing fix takes priority over the scale. Otherwise the symbol shrinks as the scale number
  // grows: large up to 13, medium from 14 to 21, small from 22.
  const ICON* pIcon = bNoFix                      ? &boat_icon_no_gps
                      : pNVI->nChartScale <= 13 ? &boat_icon_0
                      : pNVI->nChartScale <= 21 ? &boat_icon_0_medium
                                                : &boat_icon_0_small;
  const POINT centre{static_cast<S32>(G_ICON_u32GetWidth(pIcon)) / 2, static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
  // The rotation runs against the sector count, so the sector is taken from 36: sector 9 is drawn
  // at 270 degrees and sector 0 at a full turn.
  G_ICON_vPutRotatedAngle(pNVI->pBitmap, pIcon, &B, &centre, (36 - S) * 10.0 * PI / 180.0);
  T_NAV_OVERLAY_vReport("overlay boat %d %d symbol %s sector %d", B.x, B.y, s_pcSymbolName(pIcon), S);
  if (T_NAV_OVERLAY_bFetchBool("SNHL") && bCompass) {
    const S32 v = s_s32Round(V);
    const S32 sinV = U_NAV_nIntSin(v), cosV = U_NAV_nIntCos(v);
    const POINT H0{B.x + static_cast<S32>((static_cast<S64>(sinV) * (sh / 2) + 32768) >> 16),
                   B.y + static_cast<S32>((static_cast<S64>(cosV) * (sh / 2) + 32768) >> 16)};
    // The length is the distance from the boat to the point 1024,600: about 593 pixels for a boat
    // at 512,300.
    const double dLen = std::hypot(1024.0 - B.x, 600.0 - B.y);
    const POINT H1{H0.x + s_s32Round(dLen * sinV / 65536.0), H0.y + s_s32Round(dLen * cosV / 65536.0)};
    gr_SetColor(gc, static_cast<SINT>(0x80000000u | 0x9192u));
    s_vLine(gc, H0.x, H0.y, H1.x, H1.y);
    s_vLine(gc, H0.x, H0.y - 1, H1.x, H1.y - 1);
  }
  s_vHeadingLock(pNVI, B, sh);
}

// Places the box by the pane's right edge and puts the arrow over it, turned by the same rotation
// as the chart so that it keeps pointing to north on the chart.
void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const S32 bw = static_cast<S32>(G_ICON_u32GetWidth(&NupBox)), bh = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
  const S32 aw = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow)), ah = static_cast<S32>(G_ICON_u32GetHeight(&NupArrow));
  // Half the arrow's width is kept free as well, because the arrow is centred near the box's right
  // edge and sticks out beyond it.
  const POINT box{pNVI->nWindowWidth + s_s32ClipLeft(pNVI) - bw - aw / 2 - 10, T_NAV_OVERLAY_s32NupFloor(pNVI) + 25};
  G_ICON_vPut(pNVI->pBitmap, &NupBox, &box);
  const POINT at{box.x + bw - 4, box.y + bh + std::abs(bh - ah) / 2 - ah / 2 + 1};
  const POINT centre{aw / 2, ah / 2};
  const double dAngle =
      static_cast<float>(std::atan2(static_cast<double>(pNVI->RotContext.IntSinAngle), pNVI->RotContext.IntCosAngle));
  G_ICON_vPutRotatedAngle(pNVI->pBitmap, &NupArrow, &at, &centre, dAngle);
}
