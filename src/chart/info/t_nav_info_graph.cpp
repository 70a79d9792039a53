// The tide and current graph of the chart information window.
#include "chart/info/t_nav_info_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/util/u_convert.h"
#include "chart/chart_seams.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "ui/info/t_info_format.h"
#include "gfx/text/u_wstring.h"

#include "engine/tide/tc.h"

namespace {

// Draws one local day of a station's tide or current as a curve over a 24-hour axis.
// T_NAV_INFO_bDrawGraphInto finds the first second of the day, has s_ePredict fill the shared
// prediction buffer, and then paints background, date and time labels before the tide or current
// panels. The panels convert the predictions to display units, replace values out of range and
// scale the rest to pixels, with y growing upward. Because the buffer is shared, two draws must
// not overlap; the information window draws under its own lock.
constexpr S32 X0 = 68, X1 = 452;
constexpr S32 GRAPH_W = 460;

// The chart engine's series: 25 hours at a step of 5 (15 minutes) from local midnight, 100
// values, on the unit's local time (time zone and daylight saving).
S32 s_s32LocalOffset(void) {
  // The zone setting is in minutes and the result in seconds: a zone of 60 with daylight saving
  // gives 60 * 60 + 3600 = 7200. If either setting cannot be read the offset is 0.
  S32 zone = 0;
  U32 dst = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, nullptr, nullptr) ||
      !H_DATABASE_bFetchU32(FCID("SDST"), &dst, nullptr, nullptr)) {
    return 0;
  }
  return zone * 60 + (dst != 0 ? 3600 : 0);
}
// The station's predictions from a local day start (seconds, local time) at a 15-minute step.
ERRORCODE s_ePredict(void* pTable, SINT nSiteCode, BOOLEAN bTide, S32 nDay, NAV_INFO_PREDICTION* pOut,
                     U32 u32Count) {
  constexpr U32 kValues = 100;
  // The copy loops below write 100 values, so a shorter output buffer is refused before anything
  // is computed.
  if (u32Count < kValues) return TC_ERR_STEP;
  UT_DATETIME when{};
  if (!tc_bSecondsToDateTime(nDay, &when.Date, &when.Time)) return TC_ERR_CONVERSION;
  BPTABLE* table = static_cast<BPTABLE*>(pTable);
  // Written into the caller's table just before the engine runs, so a changed zone or daylight
  // setting takes effect at the next draw.
  table->HarmonicInfoTable.LocalTimeOffset = s_s32LocalOffset();
  if (bTide) {
    TIDE tides[kValues];
    const ERRORCODE e = CHART_SEAM(tc_GetTidesByPortCode)(table, nSiteCode, when, 25, 5, tides);
    if (e != TC_SUCCESS) return e;
    // A tide has no direction; 0.0 overwrites what an earlier current left in the shared buffer.
    for (U32 i = 0; i < kValues; i++) pOut[i] = {tides[i].Intensity, 0.0};
    return e;
  }
  CURRENT currents[kValues];
  const ERRORCODE e = CHART_SEAM(tc_GetCurrentsByPortCode)(table, nSiteCode, when, 25, 5, currents);
  if (e != TC_SUCCESS) return e;
  for (U32 i = 0; i < kValues; i++) pOut[i] = {currents[i].Intensity, currents[i].Direction};
  return e;
}
// Heights (m) and speeds (kn) in the display units.
double s_dHeight(double m) {
  return dConvertFromInternal(dConvertToInternal(m, D_DEPTH, U_METRES), D_DEPTH, H_DATABASE_CurrentUnits(D_DEPTH));
}
double s_dSpeed(double kn) {
  return dConvertFromInternal(dConvertToInternal(kn, D_SPEED, U_KNOTS), D_SPEED, H_DATABASE_CurrentUnits(D_SPEED));
}
const char* s_pcUnit(DATA_TYPE e) {
  const char* p = H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(e), static_cast<U32>(nCurrentLanguage()));
  return p != nullptr ? p : "";
}
// Whether headings show magnetic, with the variation to apply.
BOOLEAN s_bMagnetic(double* pdVariation) {
  // For other heading units the variation stays as the caller set it. A magnetic display without a
  // valid stored variation still returns TRUE, with a variation of 0.
  if (H_DATABASE_CurrentUnits(D_HEADING) != U_DEG_MAGNETIC) return FALSE;
  float f = 0;
  BOOLEAN bValid = FALSE;
  *pdVariation = H_DATABASE_bFetchFloat(FCID("IMGV"), &f, &bValid, nullptr) && bValid ? f : 0.0;
  return TRUE;
}
// The prediction buffers.
NAV_INFO_PREDICTION s_aPredictions[NAV_INFO_GRAPH_PREDICTIONS];

COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }
S32 s_s32Round(double v) { return static_cast<S32>(std::nearbyint(v)); }  // ties to even

const FONT_DEF* s_pSmall(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
}
const FONT_DEF* s_pLarge(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}

void s_vLine(BITMAP* b, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a{x0, y0}, c{x1, y1};
  G_LINE_vDraw(b, s_color(entry), &a, &c);
}
void s_vText(BITMAP* b, U32 entry, const FONT_DEF* f, S32 x, S32 y, const char* t) {
  POINT at{x, y};
  G_STRING_vPut(b, s_color(entry), &at, f, t);
}
S32 s_s32Width(const FONT_DEF* f, const char* t) { return static_cast<S32>(G_STRING_u32GetWidth(f, t)); }
void s_vRightAligned(BITMAP* b, const char* t, S32 xEnd, S32 y) {
  s_vText(b, 128, s_pSmall(), xEnd - s_s32Width(s_pSmall(), t), y, t);
}
void s_vUnitLabel(BITMAP* b, S32 value, const char* unit, S32 y) {
  char text[64];
  std::snprintf(text, sizeof text, "%1d %s", static_cast<int>(value), unit);
  s_vRightAligned(b, text, X0, y);
}
void s_vGrid(BITMAP* b, S32 y0, S32 y1) {
  s_vLine(b, 131, X0, y0, X1, y0);
  s_vLine(b, 131, X0, y1, X1, y1);
  for (S32 x = X0; x <= X1; x += 96) s_vLine(b, 131, x, y0, x, y1);
}
void s_vTimeLabels(BITMAP* b, S32 y) {
  U32 u32Format = 3;
  if (!H_DATABASE_bFetchU32(FCID("SITF"), &u32Format, nullptr, nullptr)) u32Format = 3;
  const BOOLEAN b12 = u32Format == 3 ? TRUE : FALSE;
  const FONT_DEF* f = s_pSmall();
  for (U32 k = 0; k < 5; k++) {
    const char* t = T_NAV_INFO_pcTimeLabel(k, b12);
    const S32 w = s_s32Width(f, t);
    // The outer labels are aligned to the ends of the axis, the inner three centred on their grid
    // lines: noon is centred on 68 + 96 * 2 = 260.
    const S32 x = k == 0 ? X0 : (k == 4 ? 454 - w : X0 + 96 * static_cast<S32>(k) - w / 2);
    s_vText(b, 128, f, x, y, t);
  }
}

void s_vTide(BITMAP* b, const NAV_INFO_GRAPH_REQUEST& r) {
  double h[NAV_INFO_GRAPH_VALUES];
  for (U32 i = 0; i < NAV_INFO_GRAPH_VALUES; i++) {
    h[i] = s_dHeight(s_aPredictions[i].dIntensity);
    // The negated range test also catches a NaN, for which both comparisons are false.
    if (!(h[i] >= -100 && h[i] <= 100)) h[i] = 0;
  }
  S32 bottom = 0, top = 0;
  T_NAV_INFO_vTideScale(h, NAV_INFO_GRAPH_VALUES, &bottom, &top);
  s_vUnitLabel(b, bottom, s_pcUnit(D_DEPTH), 26);
  s_vUnitLabel(b, top, s_pcUnit(D_DEPTH), 130);
  s_vGrid(b, 26, 146);
  const S32 zero = T_NAV_INFO_s32TideZeroY(bottom, top);
  s_vLine(b, 131, X0, zero, X1, zero);
  // An empty scale (a day of zero heights) draws the curve on the bottom line.
  const double range = top > bottom ? top - bottom : 1;
  POINT prev{};
  for (U32 i = 0; i < NAV_INFO_GRAPH_VALUES; i++) {
    // Each value advances 4 pixels and the scale spans 120 pixels. With bottom -1 and top 3, a
    // height of 1 lies at 26 + 2 * 120 / 4 = 86.
    const POINT p{X0 + 4 * static_cast<S32>(i), 26 + s_s32Round((h[i] - bottom) * 120 / range)};
    if (i > 0) s_vLine(b, 128, prev.x, prev.y, p.x, p.y);
    prev = p;
  }
  const S32 x = T_NAV_INFO_s32TimeMarkX(r.nLocalTimeOffset, r.nGraphDate);
  s_vLine(b, 241, x, 27, x, 145);
}

void s_vCurrent(BITMAP* b, const NAV_INFO_GRAPH_REQUEST& r) {
  double s[NAV_INFO_GRAPH_VALUES], d[NAV_INFO_GRAPH_VALUES];
  double largest = -1000;
  for (U32 i = 0; i < NAV_INFO_GRAPH_VALUES; i++) {
    s[i] = s_dSpeed(s_aPredictions[i].dIntensity);
    d[i] = s_aPredictions[i].dDirection;
    // A bad speed or a bad direction clears both, so the point counts as slack for the direction
    // curve below. NaN fails the comparisons and is cleared too.
    if (!(s[i] >= 0 && s[i] <= 100) || !(d[i] >= 0 && d[i] <= 360)) s[i] = d[i] = 0;
    largest = std::max(largest, s[i]);
  }
  // Adding 0.5 before rounding keeps the scale at or above the largest speed: 1.8 becomes 2.3 and
  // then 2, while 2.1 becomes 3. On a top of 2, a speed of 1.8 is drawn at 82 + 54 = 136.
  const S32 top = s_s32Round(largest + 0.5);
  s_vUnitLabel(b, 0, s_pcUnit(D_SPEED), 82);
  s_vUnitLabel(b, top, s_pcUnit(D_SPEED), 126);
  s_vGrid(b, 82, 142);
  // A day without current has an empty scale: the curve lies on the bottom line.
  const double range = top > 0 ? top : 1;
  POINT prev{};
  for (U32 i = 0; i < NAV_INFO_GRAPH_VALUES; i++) {
    const POINT p{X0 + 4 * static_cast<S32>(i), 82 + s_s32Round(s[i] * 60 / range)};
    if (i > 0) s_vLine(b, 128, prev.x, prev.y, p.x, p.y);
    prev = p;
  }
  s_vUnitLabel(b, 0, s_pcUnit(D_HEADING), 1);
  s_vUnitLabel(b, 359, s_pcUnit(D_HEADING), 45);
  s_vGrid(b, 1, 61);
  double variation = 0;
  const bool bMagnetic = s_bMagnetic(&variation) != FALSE;
  for (U32 i = 0; i < NAV_INFO_GRAPH_VALUES; i++) {
    // Adding 360 first keeps the sum positive for fmod: variation 10 with direction 5 gives 355,
    // and variation -10 with direction 355 gives 725, which wraps to 5.
    const double v = bMagnetic ? std::fmod(360 - variation + d[i], 360) : d[i];
    const POINT p{X0 + 4 * static_cast<S32>(i), 1 + s_s32Round(v / 6)};
    // A slack or invalid point without direction keeps the previous direction.
    const POINT q = i > 0 && s[i] < 0.2 && d[i] == 0 ? POINT{p.x, prev.y} : p;
    if (i > 0) s_vLine(b, 128, prev.x, prev.y, q.x, q.y);
    prev = q;
  }
  const S32 x = T_NAV_INFO_s32TimeMarkX(r.nLocalTimeOffset, r.nGraphDate);
  // The mark is drawn in two pieces that stop one pixel inside each frame, leaving the time labels
  // between the panels clear.
  s_vLine(b, 241, x, 141, x, 83);
  s_vLine(b, 241, x, 60, x, 2);
}

}  // namespace

void T_NAV_INFO_vTideScale(const double* pdHeights, U32 u32Count, S32* ps32Bottom, S32* ps32Top) {
  // The start values lie outside the -100 to 100 that s_vTide lets through, so the first height
  // replaces both. Without heights the clamps yield 0 and 0. Heights from -0.2 to 2.3 give -0.7
  // and 2.8, hence bottom -1 and top 3; a largest height of exactly 2 gives 2.5, which rounds to
  // 2, so the curve touches the top line without passing it.
  double largest = -1000, smallest = 1000;
  for (U32 i = 0; i < u32Count; i++) {
    largest = std::max(largest, pdHeights[i]);
    smallest = std::min(smallest, pdHeights[i]);
  }
  *ps32Top = std::max(0, s_s32Round(largest + 0.5));
  *ps32Bottom = std::min(0, s_s32Round(smallest - 0.5));
}

S32 T_NAV_INFO_s32TideZeroY(S32 s32Bottom, S32 s32Top) {
  if (s32Bottom >= 0 || s32Top <= s32Bottom) return 86;
  // The bottom is negative here, so the quotient is the distance in pixels from the foot of the
  // frame up to zero: bottom -1 and top 3 give 26 + 120 / 4 = 56.
  return 26 + (-120 * s32Bottom) / (s32Top - s32Bottom);
}

S32 T_NAV_INFO_s32TimeMarkX(S32 nLocalTimeOffset, S32 nGraphDate) {
  // The sum is taken in 64 bits so that it cannot overflow; a negative remainder is then moved up
  // by one day.
  S64 t = (static_cast<S64>(nLocalTimeOffset) + nGraphDate) % 86400;
  if (t < 0) t += 86400;
  // 450 seconds take 2 pixels, so the mark moves in steps of 7.5 minutes: noon gives 2 * (96 + 34)
  // = 260.
  return static_cast<S32>(2 * (t / 450 + 34));
}

const char* T_NAV_INFO_pcTimeLabel(U32 k, BOOLEAN b12Hour) {
  static const char* const h12[5] = {"12AM", "6AM", "12PM", "6PM", "12AM"};
  static const char* const h24[5] = {"0:00", "6:00", "12:00", "18:00", "0:00"};
  if (k > 4) return "";
  return b12Hour ? h12[k] : h24[k];
}

BOOLEAN T_NAV_INFO_bDrawGraphInto(BITMAP* pBitmap, const NAV_INFO_GRAPH_REQUEST* pRequest) {
  if (pBitmap == nullptr || pRequest == nullptr) return FALSE;
  const NAV_INFO_GRAPH_REQUEST& r = *pRequest;
  S64 local = static_cast<S64>(r.nGraphDate) + r.nLocalTimeOffset;
  // The double remainder rounds down to the start of the day for negative times as well: a local
  // time of -3600 has the remainder 82800 and belongs to the day that starts at -86400.
  S64 day = local - (local % 86400 + 86400) % 86400;
  // Predicting comes before the first write to the bitmap, so a failure leaves the old picture.
  if (s_ePredict(r.pTable, r.nSiteCode, r.bTide, static_cast<S32>(day), s_aPredictions, NAV_INFO_GRAPH_PREDICTIONS) !=
      0x80000000u) {
    return FALSE;
  }
  G_BMP_vSet(pBitmap, s_color(237));
  char sDate[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(r.nGraphDate), FALSE, FALSE, nullptr, sDate, nullptr);
  const S32 w = s_s32Width(s_pLarge(), sDate);
  s_vText(pBitmap, 241, s_pLarge(), (GRAPH_W - w) / 2, 156, sDate);
  // The labels go below the tide frame, whose foot is at 26, or into the gap between the direction
  // panel's top at 61 and the speed panel's foot at 82.
  s_vTimeLabels(pBitmap, r.bTide ? 2 : 64);
  if (r.bTide) {
    s_vTide(pBitmap, r);
  } else {
    s_vCurrent(pBitmap, r);
  }
  return TRUE;
}
