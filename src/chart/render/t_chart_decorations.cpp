// Chart decorations.
#include "chart/render/t_chart_decorations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "board/navmath/datum.h"
#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "chart/chart_seams.h"
#include "chart/task/t_chart.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/h_language.h"
#include "engine/ch2/ch2_read.h"
#include "engine/gr/gr_fonts.h"
#include "engine/gr/gr_lines.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/view/u_view.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_layers.h"
#include "gfx/text/u_wstring.h"

namespace {

// Grid steps are kept in degrees, so an arc second is 1/3600 and an arc minute 1/60.
constexpr double SEC = 1.0 / 3600.0;
constexpr double MIN = 1.0 / 60.0;
// Index 0 of both step tables belongs to scale 8, so the last index, 17, belongs to scale 25.
constexpr S32 GRID_FIRST_SCALE = 8;
constexpr S32 GRID_STEPS = 18;
// Steps under a chart, and without one.
constexpr double dLatLonLineSpacingCartography[GRID_STEPS] = {1 * SEC, 2 * SEC,  3 * SEC,  6 * SEC, 15 * SEC, 30 * SEC,
                                                              1 * MIN, 2 * MIN,  3 * MIN,  6 * MIN, 15 * MIN, 30 * MIN,
                                                              1,       2,        3,        6,       15,       30};
// At the same index this table is finer than the one used under a chart: index 6, which is scale
// 14, gives 15 seconds here and one minute there.
constexpr double dLatLonLineSpacing[GRID_STEPS] = {0.5 * SEC, 1 * SEC,  1 * SEC,  2 * SEC, 5 * SEC, 10 * SEC,
                                                   15 * SEC,  30 * SEC, 1 * MIN,  2 * MIN, 5 * MIN, 10 * MIN,
                                                   15 * MIN,  30 * MIN, 1,        2,       5,       10};
// Half an arc second in degrees. The grid walk adds its step again and again, so a whole degree
// arrives with a small rounding error and an exact comparison would miss it.
constexpr double WHOLE_TOLERANCE = 1.0 / 7200.0;
constexpr S32 GRID_WALK_LIMIT = 100000;  // pairs per direction; the walk ends long before
constexpr S32 BORDER_COLOUR = 24;
constexpr PTTRNTYPE BORDER_PATTERN = 49;
constexpr S32 PORT_BITMAP = 10, TIDE_BITMAP = 11, CURRENT_BITMAP = 12;
constexpr S32 SITE_PORT = 1, SITE_TIDE_STATION = 5, SITE_CURRENT_STATION = 6;

// The map borders' dash: line style 0 of pattern slot 49, 64 bits in drawing order (eight
// pixels on, eight off), which the portrayal's own pattern tables leave free.
const UCHAR s_aucBorderDash[8] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
// The dash pattern is loaded into the engine once, by the first drawing that gets as far as
// needing it.
std::once_flag s_borderDashOnce;

// Saturates instead of wrapping, so a far point stays on its own side of the centre: 3,000,000,000
// becomes 2,147,483,647 and not a negative number.
S32 s_clamp32(S64 v) { return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); }

// A segment in metres relative to the centre, converted to pixels and drawn with the pen.
void s_vDrawMM(NAV_VIEW_INFO* pNVI, S64 x0, S64 y0, S64 x1, S64 y1) {
  // The conversion to pixels works in place, so it gets local points. Rotation, centre offset and
  // scale are applied to both ends in the same way.
  POINT a{s_clamp32(x0), s_clamp32(y0)}, b{s_clamp32(x1), s_clamp32(y1)};
  U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  // The line takes the colour and pattern set in the context, so callers choose both before they
  // call.
  gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
  gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

// One border edge, clipped to the square +-limit.
void s_vDrawEdge(NAV_VIEW_INFO* pNVI, S64 limit, S64 x0, S64 y0, S64 x1, S64 y1) {
  POINT a{s_clamp32(x0), s_clamp32(y0)}, b{s_clamp32(x1), s_clamp32(y1)};
  // Clipping is done in metres, before rotation, against a square centred on the view. The caller
  // has already checked that the edge reaches into this square.
  U_NAV_vClipLineToBox(&a, &b, s_clamp32(-limit), s_clamp32(limit));
  s_vDrawMM(pNVI, a.x, a.y, b.x, b.y);
}

// The label: the number text in 16-bit form, then the unit text of the current language.
void s_vScaleBarText(const SCALE_BAR_LENGTHS* pEntry, char* acText, size_t n) {
  // A missing number becomes an empty text, so the buffer is a terminated string before the unit
  // is appended.
  U_WSTRING_vAscii2Unicode(acText, pEntry->sNumber != nullptr ? pEntry->sNumber : "", n, FALSE);
  if (pEntry->sUnits != nullptr) {
    // A unit without a text in the current language falls back to entry 0 of its table.
    const char* pcUnit = pEntry->sUnits[nCurrentLanguage()] != nullptr ? pEntry->sUnits[nCurrentLanguage()] : pEntry->sUnits[0];
    if (pcUnit != nullptr) U_WSTRING_vw_strncat(acText, pcUnit, n, FALSE);
  }
}

}  // namespace

// The index is the scale minus 8. Scale 12 gives index 4, which is 15 seconds under a chart and 5
// seconds without one; scale 30 is held at index 17, which is 30 or 10 degrees.
double T_CHART_dGridStep(S32 nChartScale, BOOLEAN bHasCartography) {
  // Scales outside the tables take the nearest step (a "No Chart" pane draws at scale 7).
  const S32 i = std::clamp(nChartScale - GRID_FIRST_SCALE, 0, GRID_STEPS - 1);
  return bHasCartography ? dLatLonLineSpacingCartography[i] : dLatLonLineSpacing[i];
}

// Tests the coarsest unit first, because a whole degree is a whole minute too. 12.5 degrees is not
// whole but is 750 minutes, so it gets 17; 12.51 degrees is 750.6 minutes and gets 18. The sign is
// dropped, so south and west behave like north and east.
S32 T_CHART_nGridColour(double dDegrees) {
  const double v = std::fabs(dDegrees);
  if (std::fabs(v - std::round(v)) <= WHOLE_TOLERANCE) return 16;
  // This comparison is made in minutes, so the tolerance is multiplied by 60 to remain half an arc
  // second.
  if (std::fabs(v * 60.0 - std::round(v * 60.0)) <= WHOLE_TOLERANCE * 60.0) return 17;
  return 18;
}

// nPixelsPerMMM is pixels per metre with 20 fraction bits. At 1 << 16, a sixteenth of a pixel per
// metre, 800 pixels cover 12,800 metres. The callers that draw treat the 0 of a missing scale as
// nothing to draw.
S32 T_CHART_nDecorationLimit(const NAV_VIEW_INFO* pNVI, S32 nPixels) {
  if (pNVI->nPixelsPerMMM <= 0 || nPixels <= 0) return 0;
  // The widening to 64 bits comes before the shift, since 2048 << 20 no longer fits a signed
  // 32-bit number.
  return s_clamp32((S64{nPixels} << 20) / pNVI->nPixelsPerMMM);
}

// Takes the shorter way round the world: 30,000,000 becomes -10,076,600. One correction is made,
// so the input must lie within one and a half world widths of zero. A difference of exactly half
// the width is left as it is.
S64 T_CHART_s64WrapX(S64 dx) {
  if (dx > T_CHART_WORLD_WIDTH_MM / 2) dx -= T_CHART_WORLD_WIDTH_MM;
  else if (dx < -T_CHART_WORLD_WIDTH_MM / 2) dx += T_CHART_WORLD_WIDTH_MM;
  return dx;
}

// Draws the parallel and the meridian through one point as straight lines across the square of
// +-nLimitsMM, which Mercator metres allow. TRUE means that at least one of them fell inside the
// square; the grid walk goes on for as long as it gets TRUE.
BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, S32 nLimitsMM, U32 Datum, double WLatDeg, double WLonDeg) {
  POSITION wgs{};
  // The point is given in the selected datum but placed by its WGS84 position. The colours below
  // use the unconverted degrees, so a whole degree of the selected datum is coloured as one.
  Datum_2_WGS84(static_cast<DATUM_PLANE>(Datum), WLatDeg, WLonDeg, &wgs.lat, &wgs.lon);
  POINT mm{};
  // 0x80000000 is the success code here. A point that cannot be converted gives FALSE, which also
  // ends the walk in that direction.
  if (nv_DegrToMeter(&wgs, &mm) != 0x80000000u) return FALSE;
  const S64 limit = nLimitsMM;
  BOOLEAN bDrawn = FALSE;
  const S64 dy = S64{mm.y} - pNVI->ptCenterMM.y;
  if (-limit <= dy && dy <= limit) {
    gr_SetColor(&pNVI->GrContext, T_CHART_nGridColour(WLatDeg));
    s_vDrawMM(pNVI, limit, dy, -limit, dy);
    bDrawn = TRUE;
  }
  // The x difference wraps, so a meridian just across the date line is still found near the
  // centre. Latitude has no such wrap.
  const S64 dx = T_CHART_s64WrapX(S64{mm.x} - pNVI->ptCenterMM.x);
  // With the meridian outside, the answer depends on the parallel alone, so one visible line is
  // enough to keep the walk going.
  if (dx < -limit || dx > limit) return bDrawn;
  gr_SetColor(&pNVI->GrContext, T_CHART_nGridColour(WLonDeg));
  s_vDrawMM(pNVI, dx, limit, dx, -limit);
  return TRUE;
}

// Walks the diagonal through the centre in two directions, one step in latitude and longitude at a
// time, so n pairs give n parallels and n meridians. The limit is the whole larger side, not half
// of it: with the centre in the middle, the corners of an 800 by 800 view lie about 566 pixels out
// and stay covered at any rotation.
void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography) {
  const S32 nSide = pNVI->pBitmap != nullptr ? std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high)
                                             : std::max(pNVI->GrContext.pixdim.pw, pNVI->GrContext.pixdim.ph);
  // A view without pixels per metre (a map of no resolution) gets no grid.
  const S32 limit = T_CHART_nDecorationLimit(pNVI, nSide);
  if (limit <= 0) return;
  POSITION centre{};
  if (nv_MeterToDegr(&pNVI->ptCenterMM, &centre) != 0x80000000u || U_CHART_GENERIC_bIsPOSMode()) return;
  const double s = T_CHART_dGridStep(pNVI->nChartScale, bHasCartography);
  U32 u32Datum = 0;
  double lat = centre.lat, lon = centre.lon;
  // The lines fall on round values of the datum chosen in the settings, so the centre is moved
  // into that datum first. Without a stored datum it keeps its WGS84 values and the pairs get
  // datum 0.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr)) {
    WGS84_2_Datum(centre.lat, centre.lon, &lat, &lon, static_cast<DATUM_PLANE>(u32Datum));
  } else {
    u32Datum = 0;
  }
  // fmod cuts towards zero. With a step of 0.25, 37.4 starts at 37.25, below the centre, and -37.4
  // at -37.25, above it. Either way the second walk starts one step lower, so no multiple near the
  // centre is skipped or drawn twice.
  const double lat0 = lat - std::fmod(lat, s), lon0 = lon - std::fmod(lon, s);
  // North-east, then south-west: each pair draws a parallel and a meridian.
  double la = lat0, lo = lon0 < -180 ? lon0 + 360 : lon0;
  for (S32 n = 0; n < GRID_WALK_LIMIT; n++) {
    // Past the date line the longitude goes on from the other side: 180.5 becomes -179.5.
    if (lo > 180) lo -= 360;
    if (!T_CHART_bRenderLatLonPair(pNVI, limit, u32Datum, la, lo)) break;
    la += s;
    lo += s;
  }
  la = lat0 - s;
  lo = lon0 - s;
  for (S32 n = 0; n < GRID_WALK_LIMIT; n++) {
    // The westward counterpart of the wrap above: -180.5 becomes 179.5.
    if (lo < -180) lo += 360;
    const BOOLEAN bDrawn = T_CHART_bRenderLatLonPair(pNVI, limit, u32Datum, la, lo);
    la -= s;
    lo -= s;
    if (!bDrawn) break;
  }
}

// Outlines the vendor's maps that reach into the view. Mode 1 of the setting keeps to maps on
// removable devices, mode 2 takes them from all devices, and a missing or other value draws
// nothing.
void T_CHART_vRenderMapBorders(NAV_VIEW_INFO* pNVI) {
  U32 u32Mode = 0;
  if (!U_CHART_GENERIC_bIsChartVendor() || !H_DATABASE_bFetchU32(FCID("SCMB"), &u32Mode, nullptr, nullptr) ||
      (u32Mode != 1 && u32Mode != 2)) {
    return;
  }
  const S32 nSide = pNVI->pBitmap != nullptr ? std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high)
                                             : std::max(pNVI->GrContext.pixdim.pw, pNVI->GrContext.pixdim.ph);
  const S64 limit = T_CHART_nDecorationLimit(pNVI, nSide);
  if (limit <= 0) return;
  // The pattern must be in its slot before it is selected below.
  std::call_once(s_borderDashOnce, [] { gr_InitPattern(s_aucBorderDash, BORDER_PATTERN, PIXELDIM{8, 8}, 8); });
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, BORDER_COLOUR);
  gr_SetPatternType(gc, BORDER_PATTERN);
  gr_SetPatternIndex(gc, 0);
  gr_ResetPattern(gc);
  // Pattern drawing is a state of the shared context. It is switched off again after the loop,
  // otherwise whatever is drawn next would be dashed as well.
  gr_SetPatternStatus(gc, TRUE);
  // The source is read once, so all maps of this drawing follow the same choice even if it changes
  // meanwhile.
  const U32 eSource = s_Mapwright.load();
  const S32 n = std::clamp<S32>(s_nNumCharts.load(), 0, CHART_MAX_CHARTS);
  for (S32 i = 0; i < n; i++) {
    const MAPDIRECTORY2* pDir = s_MapDirectory[i];
    if (pDir == nullptr || pDir->sMapHeader == nullptr ||
        U_CHART_CACHE_eGetChartFileType(i) != CHART_FILETYPE_NV2) {
      continue;
    }
    const U32 eType = s_eMapwrightFileType[i];
    // Automatic selection accepts every type but the two named here; a specific selection accepts
    // its own type alone.
    if (eSource == CHART_SELECT_AUTO ? (eType == CHART_SELECT_BOTTOMFISHNCHIP || eType == CHART_SELECT_TOPFISHNCHIP)
                                     : eType != eSource) {
      continue;
    }
    // A directory that claims more maps than iMaxMaps is read up to iMaxMaps.
    const SINT nMaps = std::clamp<SINT>(pDir->iNumOfMaps, 0, pDir->iMaxMaps);
    for (SINT m = 0; m < nMaps; m++) {
      const MAPHEADER2& h = pDir->sMapHeader[m];
      const S32 device = h.iChartDeviceId;
      // The device number comes from the map header, so its range is checked before it indexes the
      // table.
      if (u32Mode == 1 && !(device >= 0 && device < CHART_MAX_CHARTS && s_bChartDeviceIsRemovable[device])) continue;
      // Every map starts its dash afresh, so its outline does not depend on the maps drawn before
      // it.
      gr_ResetPattern(gc);
      // The two sides are wrapped separately. With the centre at 0, a map from 19,000,000 to
      // 21,000,000 gives L = 19,000,000 and R = -19,076,600; the L < R tests below then leave out
      // its top and bottom, which would otherwise run across the whole view.
      const S64 L = T_CHART_s64WrapX(S64{h.slLeftInMercatorMeters} - pNVI->ptOffsetCenterMM.x);
      const S64 R = T_CHART_s64WrapX(S64{h.slRightInMercatorMeters} - pNVI->ptOffsetCenterMM.x);
      const S64 B = S64{h.slBottomInMercatorMeters} - pNVI->ptOffsetCenterMM.y;
      const S64 T = S64{h.slTopInMercatorMeters} - pNVI->ptOffsetCenterMM.y;
      // An edge is drawn when its own line lies in the square and its extent overlaps it. The four
      // edges go round the map in one direction, each beginning at the corner where the one before
      // it ends.
      if (-limit <= T && T <= limit && L < R && R >= -limit && L <= limit) s_vDrawEdge(pNVI, limit, L, T, R, T);
      if (-limit <= R && R <= limit && T >= -limit && B <= limit) s_vDrawEdge(pNVI, limit, R, T, R, B);
      if (-limit <= B && B <= limit && L < R && R >= -limit && L <= limit) s_vDrawEdge(pNVI, limit, R, B, L, B);
      if (-limit <= L && L <= limit && T >= -limit && B <= limit) s_vDrawEdge(pNVI, limit, L, B, L, T);
    }
  }
  gr_SetPatternStatus(gc, FALSE);
}

// Tide and current stations show up to scale 18, ports up to scale 15: at scale 17 a tide station
// gets bitmap 11 and a port gets FALSE. On FALSE the outputs are left untouched.
BOOLEAN T_CHART_bPortSymbol(S32 eQualifier, S32 nChartScale, S32* pnBitmap, S32* pnOffset) {
  if (eQualifier == SITE_TIDE_STATION && nChartScale < 19) {
    *pnBitmap = TIDE_BITMAP;
    *pnOffset = 10;
  } else if (eQualifier == SITE_CURRENT_STATION && nChartScale < 19) {
    *pnBitmap = CURRENT_BITMAP;
    *pnOffset = 10;
  } else if (eQualifier == SITE_PORT && nChartScale < 16) {
    *pnBitmap = PORT_BITMAP;
    *pnOffset = 13;
  } else {
    return FALSE;
  }
  return TRUE;
}

// Draws a symbol for the sites of each loaded ports table that lie near the view. Having nothing
// to draw counts as success; 0x8100 reports that a chart read was broken off, in which case
// symbols already printed stay in the image.
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI) {
  (void)U_CHART_CACHE_pJumpBuffer();
  // T_CHART_bPortSymbol has no symbol above scale 18, so the tables need not be read at all.
  if (pNVI->nChartScale > 18) return 0x80000000u;
  const S64 limit = T_CHART_nDecorationLimit(pNVI, 1350);
  if (limit <= 0) return 0x80000000u;
  try {
    const S32 n = std::clamp<S32>(s_nNumCharts.load(), 0, CHART_MAX_CHARTS);
    for (S32 i = 0; i < n; i++) {
      BPTABLE* pTable = static_cast<BPTABLE*>(g_pBluePagesTable[i]);
      // The filter is set to all sites before the loop. Results below 0x10000000 count as failures
      // throughout this method: here the chart is skipped, below just the site.
      if (pTable == nullptr || CHART_SEAM(bp_SetSiteFilters)(pTable, GENERIC_SITE, ALL_SITES, nullptr) < 0x10000000u) {
        continue;
      }
      // Site codes run from 1 to the number of sites.
      const S32 nSites = pTable->SiteDataTab.nrecords;
      for (S32 j = 1; j <= nSites; j++) {
        SINT eQualifier = 0;
        S32 nBitmap = 0, nOffset = 0;
        if (CHART_SEAM(bp_GetSiteQualifier)(pTable, j, &eQualifier) < 0x10000000u) continue;
        // The symbol is chosen before the coordinates are read, which saves that read for sites
        // that show nothing at this scale.
        if (!T_CHART_bPortSymbol(eQualifier, pNVI->nChartScale, &nBitmap, &nOffset)) continue;
        SLONG xy[2] = {};
        if (CHART_SEAM(bp_GetPortCoord)(pTable, j, xy) < 0x10000000u) continue;
        const POINT at{static_cast<S32>(xy[0]), static_cast<S32>(xy[1])};
        const S64 dx = T_CHART_s64WrapX(S64{at.x} - pNVI->ptOffsetCenterMM.x);
        const S64 dy = S64{at.y} - pNVI->ptOffsetCenterMM.y;
        if (dx <= -limit || dx >= limit || dy <= -limit || dy >= limit) continue;
        POINT p{static_cast<S32>(dx), static_cast<S32>(dy)};
        U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        // The pen is moved back by the symbol's offset on both axes before the bitmap is printed.
        gr_SetAbsPenPos(&pNVI->GrContext, p.x - nOffset, p.y - nOffset);
        gr_PrintBitmapWithType(&pNVI->GrContext, static_cast<BMAPTYPE>(nBitmap), 0);
      }
    }
  } catch (const CH2_READ_ESCAPE&) {
    return 0x8100u;
  }
  return 0x80000000u;
}

// The result has 20 fraction bits, and a scaling of 1024 means a factor of one. With 65,536 pixels
// per MMM, 1000 metres and scaling 1024, the word is 64,000 x 1024 + 0x80000 = 66,060,288. Shifted
// by 20 that is 63: the exact 62.5 pixels, rounded by the added half pixel.
U32 T_CHART_u32ScaleBarWord(S32 nPixelsPerMMM, U32 nMeters, U32 u32Scaling) {
  return ((static_cast<U32>(nPixelsPerMMM) * nMeters + 512u) >> 10) * u32Scaling + 0x80000u;
}

// Computes the place without drawing. The renderer and the methods that keep other things clear of
// the bar all use it, so a change here moves the bar and the space reserved for it together.
BOOLEAN T_CHART_bScaleBarGeometry(const NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont,
                                  T_CHART_SCALE_BAR_BOX* pBox) {
  if (pNVI == nullptr || pBox == nullptr) return FALSE;
  const SCALE_BAR_LENGTHS* pEntry = CHART_SEAM(T_NAV_pGetScaleBarLengths)(pNVI->nChartScale);
  if (pEntry == nullptr) return FALSE;
  // The scaling is taken at the centre's Mercator y, because the ground length of a Mercator metre
  // changes with latitude.
  const U32 v = T_CHART_u32ScaleBarWord(pNVI->nPixelsPerMMM, pEntry->nMeters, U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y));
  T_CHART_SCALE_BAR_BOX& g = *pBox;
  g = T_CHART_SCALE_BAR_BOX{};
  g.n = static_cast<S32>(v >> 20);
  // Half the length below the given row centres the bar on it: a bar of 63 pixels at row 100
  // starts at 69 and ends at 131.
  g.y0 = nYPosition - static_cast<S32>(v >> 21);
  g.x = nXPosition;
  g.pEntry = pEntry;
  if (pFont != nullptr) {
    s_vScaleBarText(pEntry, g.acText, sizeof g.acText);
    g.labelH = static_cast<S32>(G_FONTS_u32GetCoreHeight(pFont));
    // The 8 extra columns are the margin: the text starts 4 columns inside the box and leaves 4
    // after it.
    g.labelW = static_cast<S32>(G_STRING_u32GetWidth(pFont, g.acText)) + 8;
  }
  g.labelY = nYPosition - g.labelH / 2 - 1;
  // A bar at column 160 or beyond is not shifted by the data boxes.
  if (s_eChartDataBoxOption.load() == DATA_BOXES_ON && g.x < 160) {
    g.x += CHART_SEAM(T_INFO_nBoxWidth_TrackChartView)(g.y0 - 1, g.y0 + g.n + 1);
  } else if (s_eChartDataBoxOption.load() == DATA_BOXES_OVERLAY) {
    // The large readouts lie over the chart at the left edge: the bar and its label go right of
    // every readout line beside them.
    const S32 nBottom = std::min(g.y0 - 1, g.labelY), nTop = std::max(g.y0 + g.n, g.labelY + g.labelH);
    const S32 nRight = T_CHART_nOverlayRight(nBottom, nTop);
    // x - 1 is the left column of the bar's shadow. With readouts ending at 120 a bar at 10 moves
    // to 126, so its shadow starts at 125.
    if (nRight > 0 && g.x - 1 < nRight) g.x = nRight + 6;
  }
  g.labelX = g.x + 4;
  return TRUE;
}

// Measures the bar at centre row 0 and shifts the result. A bar of 63 pixels has its shadow at
// -32; if the label reaches less far down, a floor of 40 gives centre row 72. Moving past readouts
// changes the column alone, so the trial column 0 does not affect the answer.
S32 T_CHART_nScaleBarCentreAbove(const NAV_VIEW_INFO* pNVI, S32 nFloor, const FONT_DEF* pFont) {
  T_CHART_SCALE_BAR_BOX g{};
  if (!T_CHART_bScaleBarGeometry(pNVI, 0, 0, pFont, &g)) return nFloor;
  // At centre 0 the lowest row is the bar's shadow or the label's box, whichever reaches lower.
  return nFloor - std::min(g.y0 - 1, g.labelY);
}

S32 T_CHART_nOverlayRight(S32 nMinY, S32 nMaxY) {
  return T_INFO_nChartOverlayRight(CHART_SEAM(U_VIEW_eCurrentView)(), nMinY, nMaxY);
}

// Repeats the placement of the bar without drawing it, so the column and floor used here must
// match those the pane passes to T_CHART_vRenderChartScale.
S32 T_CHART_nLeftEdgeRight(const NAV_VIEW_INFO* pNVI, S32 nMinY, S32 nMaxY, const FONT_DEF* pFont) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return 0;
  S32 nRight = std::max<S32>(0, T_CHART_nOverlayRight(nMinY, nMaxY));
  if (U_CHART_GENERIC_bIsPOSMode()) return nRight;
  const BITMAP* b = pNVI->pBitmap;
  const S32 nCentre = T_CHART_nScaleBarCentreAbove(pNVI, b->s32ClipBottom + T_CHART_SCALE_BAR_FLOOR, pFont);
  T_CHART_SCALE_BAR_BOX g{};
  if (!T_CHART_bScaleBarGeometry(pNVI, b->s32ClipLeft + 10, nCentre, pFont, &g)) return nRight;
  // The bar with its shadow (one row and column out, four columns wide) and the label's box.
  const S32 nBottom = std::min(g.y0 - 1, g.labelY), nTop = std::max(g.y0 + g.n, g.labelY + g.labelH);
  // The shadow's last column is x + 6, so x + 7 is the first free one. Rows are inclusive at both
  // ends, and a bar outside them adds nothing.
  if (nBottom <= nMaxY && nTop >= nMinY) nRight = std::max({nRight, g.x + 7, g.labelX + g.labelW});
  return nRight;
}

// Paints from back to front: the translucent shadow, the two-tone bracket, then the opaque label
// box and its text.
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont) {
  if (U_CHART_GENERIC_bIsPOSMode() || pNVI->pBitmap == nullptr) return;
  T_CHART_SCALE_BAR_BOX g{};
  if (!T_CHART_bScaleBarGeometry(pNVI, nXPosition, nYPosition, pFont, &g)) return;
  const S32 n = g.n, y0 = g.y0, x = g.x;
  BITMAP* b = pNVI->pBitmap;
  const U8 alpha = T_INFO_u8ConvertAlphaVector(0x333333);
  const COLOR shadow = gCOLOR_pcolColorTable[128];
  POINT p{x - 1, y0 - 1};
  // The shadow reaches one row past each end of the bar.
  if (n + 2 > 0) G_BOX_vDrawFilledAlpha(b, shadow, &p, 4, static_cast<U32>(n + 2), alpha);
  p = POINT{x + 3, y0 - 1};
  // The shadows of the end ticks begin where the upright's shadow stops, at x + 3, so that no
  // pixel there is darkened twice.
  G_BOX_vDrawFilledAlpha(b, shadow, &p, 4, 4, alpha);
  p = POINT{x + 3, y0 + n - 3};
  G_BOX_vDrawFilledAlpha(b, shadow, &p, 4, 4, alpha);
  const COLOR c104 = gCOLOR_pcolColorTable[104], c105 = gCOLOR_pcolColorTable[105];
  auto line = [b](COLOR c, S32 x0, S32 y0_, S32 x1, S32 y1) {
    POINT a{x0, y0_}, e{x1, y1};
    G_LINE_vDraw(b, c, &a, &e);
  };
  // Colour 104 forms the outer line of the bracket and 105 the inner one, on the upright and on
  // both ticks.
  line(c104, x, y0 + 1, x, y0 + n - 2);
  line(c105, x + 1, y0 + 1, x + 1, y0 + n - 2);
  line(c104, x + 1, y0, x + 5, y0);
  line(c105, x + 1, y0 + 1, x + 5, y0 + 1);
  line(c105, x + 1, y0 + n - 2, x + 5, y0 + n - 2);
  line(c104, x + 1, y0 + n - 1, x + 5, y0 + n - 1);
  if (pFont == nullptr) return;
  const S32 h = g.labelH;
  p = POINT{g.labelX, g.labelY};
  G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[238], &p, static_cast<U32>(g.labelW), static_cast<U32>(std::max(h, 0)));
  // The text starts 4 columns and 4 rows inside the label's box.
  p = POINT{x + 8, nYPosition - h / 2 + 3};
  G_STRING_vPut(b, gCOLOR_pcolColorTable[35], &p, pFont, g.acText);
}
