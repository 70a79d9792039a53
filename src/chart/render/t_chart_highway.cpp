// The perspective chart view.
#include "chart/render/t_chart_highway.h"

#include <algorithm>
#include <cmath>

#include "board/navmath/datum.h"
#include "board/navmath/u_nav_highway.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_highway_land.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_pane.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_lines.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"

namespace {

// One full turn of longitude and half of it, in the units of ptOffsetCenterMM; used to bring
// differences across the 180 degree meridian back to the short way round.
constexpr S64 WORLD = 40076600, HALF_WORLD = 20038300;
constexpr U32 BACKGROUND_ENTRY = 100, WATER_ENTRY = 96, CUSTOM_ENTRY = 179;
constexpr S32 BIRDS_EYE_VIEW = 44, CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW = 48;
constexpr S32 READOUT_COLUMN = 160;
constexpr S32 TILE_ENGINE_COLOUR = 31;

// Grid spacing in degrees, indexed by chart scale minus 8: scale 8 gives half a second, scale 16
// one minute, scale 25 and above 10 degrees.
const double s_adLatLonLineSpacing[18] = {1.0 / 7200, 1.0 / 3600, 1.0 / 3600, 1.0 / 1800, 1.0 / 720, 1.0 / 360,
                                          1.0 / 240,  1.0 / 120,  1.0 / 60,   1.0 / 30,   1.0 / 12,  1.0 / 6,
                                          0.25,       0.5,        1,          2,          5,         10};
const COLOR s_acRederudiCustomPaletteBlackBackground[8] = {0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF, 0xFFF5, 0xFFAB, 0x0000, 0xFFFF};
const COLOR s_acRederudiCustomPaletteWhiteBackground[8] = {0x0000, 0x0000, 0x0000, 0xE000, 0xC5F7, 0xFFAB, 0xFFFF, 0x0000};

// The last drawn view context and horizon centre, for the saved copy.
NAV_VIEW_INFO s_NVI{};
S32 s_nLastCenterX = -1;
// Keeps the first frame from being compared with an s_NVI that was never filled.
bool s_bHaveSaved = false;
T_CHART_HIGHWAY_REPORT s_report{};
bool s_bReported = false;
// The chart-view context of a frame (view task only).
MAPCONTEXT2 s_MapContext{};

S32 s_nXOrigin(void) { return static_cast<S32>(CHART_SEAM(T_INFO_u32XOrigin)()); }

// Keeps the shift counts derived from a scale within 0 to 32.
S32 s_nClampScale(S32 nScale) { return std::clamp(nScale, 0, 32); }

// The clip edges are inclusive and rows count upwards, so the bottom edge is the lower number and
// the corner handed to the fill is the lower left. An empty rectangle draws nothing.
void s_vFillPane(BITMAP* pBitmap, const WINDOW_LOCATION& w, U32 entry) {
  POINT ll{w.s32ClipLeft, w.s32ClipBottom};
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1, height = w.s32ClipTop - w.s32ClipBottom + 1;
  if (width > 0 && height > 0) {
    G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[entry], &ll, static_cast<U32>(width), static_cast<U32>(height));
  }
}

// Graphic context over the bitmap, drawing within the pane's columns.
void s_vInitContext(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap) {
  gr_InitGC(&pNVI->GrContext, PIXELDIM{pBitmap->pixels_wide, pBitmap->pixels_high}, pBitmap->pBuffer);
  gr_SetPatternStatus(&pNVI->GrContext, 0);
  gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
  gr_SetBitmapDirection(&pNVI->GrContext, 0);
  gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
  // Limits drawing to the pane's columns, cut to the bitmap; rows are left open over the whole
  // height.
  const S32 left = std::max<S32>(pBitmap->s32ClipLeft, 0);
  const S32 right = std::min<S32>(pBitmap->s32ClipRight, pBitmap->pixels_wide - 1);
  if (right >= left) gr_SetClipArea(&pNVI->GrContext, left, 0, right - left + 1, pBitmap->pixels_high);
}

// One bound of a x (or y) range from a*v <= rhs (bUpper true) or a*v >= rhs; a divisor of 0 gives
// no bound.
void s_vBound(S64 a, S64 rhs, bool bLessOrEqual, S64* pMin, S64* pMax) {
  // Dividing by a negative number turns the inequality round: -2v <= 10 becomes v >= -5 and raises
  // the minimum. The division truncates towards zero, so a bound can be off by less than one unit.
  if (a == 0) return;
  const S64 v = rhs / a;  // truncating
  const bool bUpper = (a > 0) == bLessOrEqual;
  if (bUpper) *pMax = std::min(*pMax, v);
  else *pMin = std::max(*pMin, v);
}

// The visible part of the line "the other axis = nFixed": bAcrossX picks x = free (a line of
// constant y) or y = free (a line of constant x).
BOOLEAN s_bLimits(S32 nFixed, S32* pnMin, S32* pnMax, const GP_ROTCONTEXT* pRot, S32 nEyeOffsetMM, bool bFreeX) {
  // Starts with the chord of a circle of 14 eye offsets round the centre, then cuts it with the
  // right, left and near edges of the view. Example: E = 64, c = 1024, s = 0 and the line y = 64
  // give a chord of -893 .. 893; the side edges cut it to -64 .. 64, and the near edge sets no
  // bound because its divisor is 0. For the line x = 0 the same values give y from -32 to 896.
  const S64 E = nEyeOffsetMM, R = 14 * E, f = nFixed;
  // Beyond the circle there is no chord and the root would be of a negative number. The outputs
  // stay unwritten here.
  if (f * f > R * R) return FALSE;
  const S64 r = static_cast<S64>(std::sqrt(static_cast<double>(R * R - f * f)));
  S64 lo = -r, hi = r;
  const S64 c = pRot->IntCosAngle, s = pRot->IntSinAngle;
  if (bFreeX) {
    // y = f: right x(2c - s) <= y(c + 2s) + 1024E; left x(s + 2c) >= y(2s - c) - 1024E; near
    // x s >= -(y c + 512E).
    s_vBound(2 * c - s, f * (c + 2 * s) + 1024 * E, true, &lo, &hi);
    s_vBound(s + 2 * c, f * (2 * s - c) - 1024 * E, false, &lo, &hi);
    s_vBound(s, -(f * c + 512 * E), false, &lo, &hi);
  } else {
    // x = f: right -y(2s + c) <= 1024E - x(2c - s); left y(c - 2s) >= -1024E - x(2c + s); near
    // y c >= -(512E + x s).
    s_vBound(-(2 * s + c), 1024 * E - f * (2 * c - s), true, &lo, &hi);
    s_vBound(c - 2 * s, -1024 * E - f * (2 * c + s), false, &lo, &hi);
    s_vBound(c, -(512 * E + f * s), false, &lo, &hi);
  }
  *pnMin = static_cast<S32>(std::clamp<S64>(lo, INT32_MIN, INT32_MAX));
  *pnMax = static_cast<S32>(std::clamp<S64>(hi, INT32_MIN, INT32_MAX));
  // A range that is empty or shrinks to one point counts as not visible.
  return lo < hi ? TRUE : FALSE;
}

// Projects two points relative to the centre and joins them. The grid passes ends already cut to
// the visible range, which keeps points behind the viewer out of the projection.
void s_vLine(NAV_VIEW_INFO* pNVI, POINT a, POINT b) {
  U_NAV_vConvertMMToHighwayViewPixel(&a, 0, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM,
                                     pNVI->nEyeOffsetMM);
  U_NAV_vConvertMMToHighwayViewPixel(&b, 0, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM,
                                     pNVI->nEyeOffsetMM);
  gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
  gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

// The outlines of the 3D dataset's tiles.
void s_vTileOutlines(NAV_VIEW_INFO* pNVI) {
  U32 u32Borders = 0;
  if (!H_DATABASE_bFetchU32(FCID("SCMB"), &u32Borders, nullptr, nullptr) || u32Borders == 0) return;
  static CHART_3D_TILE_BOX boxes[CHART_3D_MAX_TILES];  // 256 KiB: not on the drawing task's stack
  S32 n = 0;
  CHART_SEAM(T_CHART_3D_vGetTilesInCurrentDataset)(boxes, &n);
  // The count comes from outside and bounds the loop over the fixed array.
  n = std::clamp<S32>(n, 0, CHART_3D_MAX_TILES);
  U32 u32Palette = 1;
  H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr);
  const COLOR c = u32Palette == 2 ? 0xFFF5 : 0xC5F7;
  COLOR_vSetColorTableSection(CUSTOM_ENTRY, 1, &c);
  gr_SetColor(&pNVI->GrContext, TILE_ENGINE_COLOUR);
  for (S32 i = 0; i < n; i++) {
    const CHART_3D_TILE_BOX& b = boxes[i];
    // The first corner is repeated as the fifth to close the outline.
    const POINT corners[5] = {T_CHART_HIGHWAY_ptRelative(pNVI, b.s32West, b.s32South),
                              T_CHART_HIGHWAY_ptRelative(pNVI, b.s32East, b.s32South),
                              T_CHART_HIGHWAY_ptRelative(pNVI, b.s32East, b.s32North),
                              T_CHART_HIGHWAY_ptRelative(pNVI, b.s32West, b.s32North),
                              T_CHART_HIGHWAY_ptRelative(pNVI, b.s32West, b.s32South)};
    T_CHART_HIGHWAY_vPolyline(pNVI, corners, 5);
  }
}

}  // namespace

// Scales outside 8 to 25 take the first or last spacing.
double T_CHART_dHighwayLineSpacing(S32 nChartScale) { return s_adLatLonLineSpacing[std::clamp(nChartScale - 8, 0, 17)]; }

// Sorts a grid value into whole degrees (16), whole minutes (17) and the rest (18). The tolerance
// of half a second absorbs rounding from adding up spacings: 12.5 is 750 minutes and gives 17,
// while 12 + 1/240 lies a quarter minute off and gives 18.
S32 T_CHART_nHighwayGridColour(double d) {
  constexpr double TOLERANCE = 1.0 / 7200;
  if (std::fabs(d - std::round(d)) <= TOLERANCE) return 16;
  if (std::fabs(d - std::round(d * 60) / 60) <= TOLERANCE) return 17;
  return 18;
}

// Doubles with each scale step above 6: scale 12 gives 64, scale 6 and below give 1, and scale 32
// gives 2^26.
S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale) {
  const S32 shift = std::max(s_nClampScale(nChartScale) - 6, 0);
  return static_cast<S32>(S64{1} << shift);
}

// Halves with each scale step while the eye offset doubles, so from scale 6 up their product stays
// factor * 2^26 and the view keeps its proportions. With an origin of 0 the factor is 1024 / 60 =
// 17, and scale 12 gives 17 * 2^20 = 17825792. At scale 5 that factor would already exceed 32
// bits, hence the cap.
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale) {
  const S64 power = S64{1} << (32 - s_nClampScale(nChartScale));
  const S64 factor = CHART_SEAM(U_VIEW_eCurrentView)() == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW
                         ? 10
                         : static_cast<S64>(static_cast<U32>(1024 - s_nXOrigin()) / 60u);
  return static_cast<S32>(std::min<S64>(factor * power, INT32_MAX));
}

// Derives the projection values from nChartScale, which must be set before the call, and publishes
// them in the database together with the right clip edge. A change to one of these formulas
// therefore also reaches the readers of those entries.
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView) {
  if (s_nXOrigin() != 0) {
    // With an origin set, the centre is taken over the columns from 160 on: a pane of 0 .. 1023
    // gives 160 + 431 = 591, against 511 without an origin.
    const S32 L = std::max(s32ClipLeft, READOUT_COLUMN);
    pNVI->CenterOffset.x = eView == BIRDS_EYE_VIEW ? 614 : L + (s32ClipRight - L) / 2;
  } else {
    pNVI->CenterOffset.x = eView == BIRDS_EYE_VIEW ? 512 : s32ClipLeft + (s32ClipRight - s32ClipLeft) / 2;
  }
  pNVI->CenterOffset.y = T_CHART_HIGHWAY_HORIZON_ROW;
  pNVI->nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(pNVI->nChartScale);
  pNVI->nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(pNVI->nChartScale);
  H_DATABASE_bUpdateEverythingS32(FCID("IBCX"), pNVI->CenterOffset.x, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("IBCY"), pNVI->CenterOffset.y, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("IBEO"), pNVI->nEyeOffsetMM, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("IBPM"), pNVI->nPixelsPerMMM, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("IBCR"), s32ClipRight, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Takes nY relative to the view centre. The result has to be tested before the limits are used, as
// they may be unset on FALSE.
BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  return s_bLimits(nY, nMinX, nMaxX, pRotContext, nEyeOffsetMM, true);
}

BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  return s_bLimits(nX, nMinY, nMaxY, pRotContext, nEyeOffsetMM, false);
}

// Draws up to 17 parallels and 17 meridians round the offset centre. It needs the rotation, centre
// offset, eye offset and pixel scale in pNVI to be set already.
void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI) {
  double s = T_CHART_dHighwayLineSpacing(pNVI->nChartScale);
  if (pNVI->bRederudiRender) s /= 2;
  POSITION centre{};
  if (nv_MeterToDegr(&pNVI->ptOffsetCenterMM, &centre) != ENG_SUCCESS) return;
  U32 u32Datum = 0;
  if (!H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr)) u32Datum = 0;
  const DATUM_PLANE datum = static_cast<DATUM_PLANE>(u32Datum);
  double lat = 0, lon = 0;
  WGS84_2_Datum(centre.lat, centre.lon, &lat, &lon, datum);
  // The grid is laid out in the chosen datum, so that lines fall on round values there, and
  // converted back to WGS84 for plotting. It starts eight spacings below the line next to the
  // centre: latitude 47.3 with a spacing of 1 runs from 39 to 55.
  const double lat0 = lat - std::fmod(lat, s) - 8 * s, lon0 = lon - std::fmod(lon, s) - 8 * s;
  for (S32 i = 0; i <= 16; i++) {
    const double gridLat = lat0 + i * s, gridLon = lon0 + i * s;
    POSITION wgs{};
    // One point on the grid's diagonal serves two lines: its latitude places a parallel and its
    // longitude a meridian. If it cannot be converted, both are skipped.
    Datum_2_WGS84(datum, gridLat, gridLon, &wgs.lat, &wgs.lon);
    POINT m{};
    if (nv_DegrToMeter(&wgs, &m) != ENG_SUCCESS) continue;
    if (pNVI->bRederudiRender) continue;
    S32 lo = 0, hi = 0;
    const S32 y = static_cast<S32>(std::clamp<S64>(S64{m.y} - pNVI->ptOffsetCenterMM.y, INT32_MIN, INT32_MAX));
    if (T_CHART_bPerspectiveLimitsX(y, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM)) {
      gr_SetColor(&pNVI->GrContext, T_CHART_nHighwayGridColour(gridLat));
      s_vLine(pNVI, POINT{lo, y}, POINT{hi, y});
      s_report.nGridLines++;
    }
    S64 dx = S64{m.x} - pNVI->ptOffsetCenterMM.x;
    // Takes the short way round the globe: a centre at 20000000 and a meridian at -20000000 differ
    // by -40000000, which becomes 76600.
    if (dx > HALF_WORLD) dx -= WORLD;
    else if (dx < -HALF_WORLD) dx += WORLD;
    const S32 x = static_cast<S32>(dx);
    if (T_CHART_bPerspectiveLimitsY(x, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM)) {
      gr_SetColor(&pNVI->GrContext, T_CHART_nHighwayGridColour(gridLon));
      s_vLine(pNVI, POINT{x, lo}, POINT{x, hi});
      s_report.nGridLines++;
    }
  }
}

// Leaves a gap round the centre column in twelve rows, with a half-width per row from the table,
// and fills the rows above solidly up to row 599. It paints over what is there, so anything meant
// to show on the sky must be drawn later.
void T_CHART_vDrawHighwaySky(POINT* pCenterOffset, BITMAP* pBitmap) {
  const S32 c = pCenterOffset->x, left = pBitmap->s32ClipLeft, right = pBitmap->s32ClipRight;
  const S32 origin = s_nXOrigin();
  for (S32 i = 0; i < 12; i++) {
    const S32 row = T_CHART_HIGHWAY_SKY_FIRST_ROW + i, w = T_CHART_HIGHWAY_SKY_HALF_WIDTHS[i];
    // The left piece runs up to and including column c - w: c = 512, w = 100 and left = 0 fill 413
    // pixels, and the right piece starts at column 611.
    if (origin <= c - w && c - w >= left) {
      POINT a{left, row};
      G_BOX_vDrawFilled(pBitmap, T_CHART_HIGHWAY_SKY, &a, static_cast<U32>(c - w - left + 1), 1);
    }
    if (c + w - 1 <= right) {
      POINT a{c + w - 1, row};
      G_BOX_vDrawFilled(pBitmap, T_CHART_HIGHWAY_SKY, &a, static_cast<U32>(right - (c + w - 1) + 1), 1);
    }
  }
  POINT a{left, T_CHART_HIGHWAY_SKY_FULL_ROW};
  if (right >= left) {
    G_BOX_vDrawFilled(pBitmap, T_CHART_HIGHWAY_SKY, &a, static_cast<U32>(right - left + 1),
                      static_cast<U32>(599 - T_CHART_HIGHWAY_SKY_FULL_ROW + 1));
  }
}

COLOR T_CHART_colRederudiHighwayViewCustomColor(U32 u32ColorIndex) {
  // An index past the eight palette entries yields the current colour of table entry 179 instead.
  if (u32ColorIndex > 7) return gCOLOR_pcolColorTable[CUSTOM_ENTRY];
  U32 u32Palette = 1;
  if (!H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr)) u32Palette = 1;
  return u32Palette == 2 ? s_acRederudiCustomPaletteBlackBackground[u32ColorIndex]
                         : s_acRederudiCustomPaletteWhiteBackground[u32ColorIndex];
}


// Draws one pane in two stages. The chart picture with its grid is either copied back from the
// saved rectangle or rendered and then saved; the overlay, sky, compass and tile outlines follow
// on top in each frame that gets past the early exit, so they are not part of the saved picture.
void T_CHART_vDrawHighwayView(BITMAP* pScreen, WINDOW_SPECIFICATION* psWindowSpec) {
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  const S32 eLayer = psWindowSpec->currentLayer;
  s_bReported = true;
  s_report = T_CHART_HIGHWAY_REPORT{};
  S32 nScale = 0, nLat = 0, nLon = 0;
  float fBoatHeading = 0;
  // The checks also deliver the position and heading used below. When one fails, the pane is
  // filled with the background colour and the saved copy is left as it was.
  if (s_bHasChartInPopupWindow.load() || !H_DATABASE_bFetchS32(FCID("SNBS"), &nScale, nullptr, nullptr) ||
      !T_CHART_bCheckErrorConditions(&nLat, &nLon, &fBoatHeading)) {
    s_vFillPane(pScreen, w, BACKGROUND_ENTRY);
    s_report.bFilledOnly = TRUE;
    return;
  }
  // A readable IHDC replaces the heading from the check. A heading that is not finite becomes 0
  // before it can reach the rotation.
  float fHdc = 0;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHdc, nullptr, nullptr)) fBoatHeading = fHdc;
  if (!std::isfinite(fBoatHeading)) fBoatHeading = 0;
  // A copy of the bitmap header lets the clip be narrowed to the pane without touching the
  // caller's, while drawing goes to the same pixels.
  BITMAP pane = *pScreen;
  pane.s32ClipLeft = pane.s32ClipLeft_full_screen = w.s32ClipLeft;
  pane.s32ClipRight = pane.s32ClipRight_full_screen = w.s32ClipRight;
  pane.s32ClipTop = pane.s32ClipTop_full_screen = w.s32ClipTop;
  pane.s32ClipBottom = pane.s32ClipBottom_full_screen = w.s32ClipBottom;
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &pane;
  nvi.ptBoatMM = POINT{nLon, nLat};
  nvi.fBoatHeading = fBoatHeading;
  nvi.nChartScale = nScale;

  // The centre: the cursor in its pane, else the boat.
  BOOLEAN bCursor = FALSE;
  S32 nCursorLat = 0, nCursorLon = 0;
  float fCursorHeading = 0;
  // The cursor takes over only if position and heading can both be read; otherwise centre and
  // heading come from the boat together, so the two sources never mix.
  if (CHART_SEAM(T_NAV_bIsMyBirdsEyeCursorView)(eLayer, psWindowSpec->activeWindow) &&
      H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor &&
      H_DATABASE_bFetchS32(FCID("ICLT"), &nCursorLat, nullptr, nullptr) &&
      H_DATABASE_bFetchS32(FCID("ICLN"), &nCursorLon, nullptr, nullptr) &&
      H_DATABASE_bFetchFloat(FCID("ICHD"), &fCursorHeading, nullptr, nullptr) && std::isfinite(fCursorHeading)) {
    nvi.ptCenterMM = POINT{nCursorLon, nCursorLat};
    nvi.fHeading = fCursorHeading;
    nvi.bCursorActive = TRUE;
  } else {
    nvi.ptCenterMM = nvi.ptBoatMM;
    nvi.fHeading = fBoatHeading;
  }
  S32 nMapN = 0, nMapE = 0;
  if (H_DATABASE_bFetchS32(FCID("SCOT"), &nMapN, nullptr, nullptr) && H_DATABASE_bFetchS32(FCID("SCON"), &nMapE, nullptr, nullptr)) {
    // The sums are formed in 64 bits, so adding the map offset cannot overflow before
    // T_CHART_ptWrapClamp gets them.
    nvi.ptOffsetCenterMM = T_CHART_ptWrapClamp(static_cast<S64>(nvi.ptCenterMM.x) + nMapE,
                                               static_cast<S64>(nvi.ptCenterMM.y) + nMapN);
  } else {
    nvi.ptOffsetCenterMM = nvi.ptCenterMM;
  }
  // The rotation must be set before any drawing, as both the visible limits and the projection
  // read it.
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, nvi.fHeading);
  s_vInitContext(&nvi, &pane);
  nvi.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  nvi.nWindowHeight = pane.pixels_high;
  T_CHART_vCalculateHighwayParameters(&nvi, w.s32ClipLeft, w.s32ClipRight, static_cast<LAYER_ID>(eLayer));
  nvi.bRederudiRender = FALSE;

  // The saved copy: kept while the horizon, scale, centre and heading stay.
  CHART_BITMAP_STATE& state = s_stateMain;
  if (eLayer != T_CHART_PANE_eLastView()) {
    T_CHART_PANE_vSetLastView(eLayer);
    // The saved picture belongs to the view drawn last, so a change of view drops it.
    state.bInvalidateSavedBitmap.store(true);
  }
  bool bInvalidated = false;
  // Reading and clearing the flag in one step keeps a request that arrives during the drawing for
  // the next frame.
  if (state.bInvalidateSavedBitmap.exchange(false)) {
    state.eSavedBitmapState = SBS_NONE;
    bInvalidated = true;
  }
  // The boat's own position is not compared. Nor are the grid datum or the navaid switch, although
  // both shape the saved picture: a change in them shows once the copy is invalidated or a
  // compared value changes.
  if (!bInvalidated && s_bHaveSaved && nvi.CenterOffset.x == s_nLastCenterX && nScale == s_NVI.nChartScale &&
      nvi.ptOffsetCenterMM.x == s_NVI.ptOffsetCenterMM.x && nvi.ptOffsetCenterMM.y == s_NVI.ptOffsetCenterMM.y &&
      std::fabs(static_cast<double>(nvi.fHeading) - s_NVI.fHeading) <= 1e-4) {
    T_CHART_PANE_vCopySavedRect(&pane, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight, w.s32ClipTop, FALSE);
    // No chart is chosen on this path, so the relative centre comes from the frame that rendered
    // the copy.
    nvi.ptCenterRel = s_NVI.ptCenterRel;
    s_report.bSavedCopy = TRUE;
  } else {
    s_vFillPane(&pane, w, WATER_ENTRY);
    bool bLinesOnly = true;
    // The lock is tried and not waited for, so the view task does not stall on chart data in use
    // elsewhere; without it the frame gets water and grid lines.
    if (s_bChartsAvailable.load() && nScale > 7 && !psWindowSpec->bExpedited && T_CHART_bTryLockChartDataShared()) {
      T_CHART_vInitializeMapContext(&s_MapContext, 2700, 1536);
      // The chart is chosen two scale steps below the view's; the test for a scale above 7 keeps
      // that value at 6 or more.
      const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_NV2, nScale - 2, &nvi.ptOffsetCenterMM, &s_MapContext,
                                              &nvi.ptCenterRel, 8, nullptr, nullptr, FALSE);
      if (e == ENG_SUCCESS && s_MapContext.sMapHeader.slResolutionX != 0 && s_MapContext.sMapHeader.slResolutionY != 0) {
        bLinesOnly = false;
        s_report.bChartRead = TRUE;
        // The order is the stacking: land first, the grid over it, then land lines and navaids on
        // top of the grid.
        T_CHART_eRenderPerspectiveLand(&s_MapContext, &nvi);
        T_CHART_vRenderPerspectiveLatLonLines(&nvi);
        BOOLEAN bNavaids = FALSE;
        H_DATABASE_bFetchBoolean(FCID("SCSN"), &bNavaids, nullptr, nullptr);
        T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_MapContext, &nvi, TRUE, bNavaids ? TRUE : FALSE);
      }
      // Stands outside the test of the chosen view, so the lock is released when no chart was
      // found too.
      T_CHART_vUnlockChartDataShared();
    }
    if (bLinesOnly) T_CHART_vRenderPerspectiveLatLonLines(&nvi);
    // Saved before the overlay is drawn; saving later would freeze the overlay and compass into
    // the copy.
    T_CHART_PANE_vCopySavedRect(&pane, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight, w.s32ClipTop, TRUE);
    s_NVI = nvi;
    // The bitmap header is a local of this call, so the pointer must not outlive it.
    s_NVI.pBitmap = nullptr;
    s_nLastCenterX = nvi.CenterOffset.x;
    s_bHaveSaved = true;
  }
  CHART_SEAM(T_NAV_vDrawHighwayOverlay)(&nvi);
  // Drawn after the overlay to cover whatever reaches above the horizon, and before the compass,
  // which would otherwise be hidden.
  T_CHART_vDrawHighwaySky(&nvi.CenterOffset, &pane);
  CHART_SEAM(T_NAV_vDrawHighwayCompass)(&nvi);
  s_vTileOutlines(&nvi);
  s_report.nvi = nvi;
  s_report.nvi.pBitmap = nullptr;
}

// Adds grid, overlay, navaids, sky and compass to a picture already in the bitmap, without filling
// or saving it. The caller supplies the projection values and rotation in pNVI; just the graphic
// context is set up anew here. A null pNVI or bitmap draws nothing.
void T_CHART_vDrawRederudiHighwayViewOverlay(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  s_vInitContext(pNVI, pNVI->pBitmap);
  T_CHART_vRenderPerspectiveLatLonLines(pNVI);
  CHART_SEAM(T_NAV_vDrawHighwayOverlay)(pNVI);
  BOOLEAN bNavaids = FALSE;
  // The lock is not even tried with navaids switched off, since nothing else here reads chart
  // data.
  if (H_DATABASE_bFetchBoolean(FCID("SCSN"), &bNavaids, nullptr, nullptr) && bNavaids && T_CHART_bTryLockChartDataShared()) {
    static MAPCONTEXT2 s_Overlay;  // the view task's
    T_CHART_vInitializeMapContext(&s_Overlay, 2700, 1536);
    POINT rel{};
    if (T_CHART_eChooseView(CHART_FILETYPE_NV2, pNVI->nChartScale - 2, &pNVI->ptOffsetCenterMM, &s_Overlay, &rel, 8,
                            nullptr, nullptr, FALSE) == ENG_SUCCESS &&
        s_Overlay.sMapHeader.slResolutionX != 0 && s_Overlay.sMapHeader.slResolutionY != 0) {
      T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_Overlay, pNVI, FALSE, TRUE);
    }
    T_CHART_vUnlockChartDataShared();
  }
  T_CHART_vDrawHighwaySky(&pNVI->CenterOffset, pNVI->pBitmap);
  CHART_SEAM(T_NAV_vDrawHighwayCompass)(pNVI);
}

// Gives FALSE and leaves the output alone until a first frame has been drawn; a frame that was
// just filled counts as drawn.
BOOLEAN T_CHART_HIGHWAY_bLastDraw(T_CHART_HIGHWAY_REPORT* pReport) {
  if (!s_bReported || pReport == nullptr) return FALSE;
  *pReport = s_report;
  return TRUE;
}

// Forgets the saved frame's description and the report. The pane's last view and the invalidation
// flag are kept elsewhere and stay as they are.
void T_CHART_HIGHWAY_vResetForTest(void) {
  s_NVI = NAV_VIEW_INFO{};
  s_nLastCenterX = -1;
  s_bHaveSaved = false;
  s_report = T_CHART_HIGHWAY_REPORT{};
  s_bReported = false;
}
