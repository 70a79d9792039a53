/*
 * Turns depths in metres into rounded display digits, sample numbers and screen rows, picks the
 * automatic lower range and the zoom window, and draws the depth scale and lines over the sonar
 * picture. Results pass through SonarViewInfo: the automatic choice sets window 0's lower metres,
 * vCalculateDisplayedDepthRanges derives digits and samples from them, and the drawing code reads
 * the digits. That order matters, as does running the split copy after the calculation. The file's
 * static values remember the last results, so pictures are rebuilt on a change and not at every
 * ping. Rows count upwards from the bottom of a 600-row screen.
 */
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_cursor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_truetype.h"
#include "gfx/raster/color.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/process/s_depthalgorithms.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/info/u_fonts.h"

// Left column of the upper scale box as last drawn, never below 0; vDrawDepthScale sets it.
U32 s_u32ScaleBoxLeft = 0;
// When TRUE, vDrawSonarWindow leaves out the scale and the ordinary depth lines; the white lines
// of beam 6 are still drawn.
BOOLEAN s_bSonarDoNotDisplayScale = FALSE;

namespace {

// Divides window 0's span by zoom level: a span of 60 at level 1 gives a zoom window of 60 / 4 =
// 15.
constexpr U8 u8ZoomLevelTable[4] = {2, 4, 6, 8};
constexpr COLOR SCALE_BOX_COLOR = 0x3A08;
constexpr U32 SCALE_ALPHA_VECTOR = 0x333333;
constexpr U32 SCREEN_ROWS = 600;
constexpr U32 DATA_BOXES_ON_VALUE = 2;

// Set by the process task as it adds columns, read by the view task's down-looking fusion.
std::atomic<float> s_fCurrentDisplayedLowerRange{0.0f};
// A copy of SonarViewInfo.unitsDepth that other tasks can read without a lock.
std::atomic<UNIT_TYPE> s_eDepthUnits{U_FEET};
// The deepest recent depth in metres, held for five seconds and then drawn back towards the
// current depth.
float s_fDeepest = 0.0f;
U64 s_u64DeepestTime = 0;
// The metres last turned into digits. -1 lies outside the normal depths, so the first calculation
// after a reset sees a change.
float s_fLastUpperMetres = -1.0f, s_fLastLowerMetres = -1.0f;
U32 s_u32LastZoomUpperDigits = 0, s_u32LastZoomLowerDigits = 0, s_u32LastZoomLevel = 0;
// Upper edge of the bottom-tracking zoom window, kept unrounded between calls so that the tracking
// does not drift with the digits.
float s_fZoomUpperMetres = 0.0f;
BOOLEAN s_bTrackBottomZoom = TRUE;

U64 s_u64SystemMillis(void) { return L_CLOCK_qwGetTimeInMillis(); }
T_N_HISTORY_CLOCK* s_pClock = s_u64SystemMillis;

UNIT_TYPE Units(void) { return static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth); }

// Whole digits of a depth, rounded; depths that are not finite or negative give 0.
U32 Near(double d) {
  // The test comes before the addition, and the limit before the cast, because a NaN or an
  // oversized double has no defined U32 value. 2.5 gives 3.
  if (!std::isfinite(d) || d <= 0.0) return 0;
  d += 0.5;
  return d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(d);
}

// The window that shows the same depth range as window 0 in the current view and so receives its
// digits and samples; null when the view has none.
SONAR_WINDOW* Partner(void) {
  switch (static_cast<S32>(T_N_HISTORY_eCurrentView())) {
    case 25: return &SonarViewInfo.Window[1];
    case 36: case 38: case 39: case 58: case 61: return &SonarViewInfo.Window[3];
    default: return nullptr;
  }
}

const FONT_DEF* Font(U32 u32Size) { return U_FONTS_pBoldFont(u32Size); }
U8 Alpha(void) { return T_INFO_u8ConvertAlphaVector(SCALE_ALPHA_VECTOR); }
COLOR Entry(U32 k) { return COLOR_colEntry(k); }

void VLine(BITMAP* b, S32 x, S32 y0, S32 y1, COLOR c) {
  POINT p0 = {x, y0}, p1 = {x, y1};
  G_LINE_vDraw(b, c, &p0, &p1);
}
void HLine(BITMAP* b, S32 x0, S32 x1, S32 y, COLOR c) {
  // A label wider than its pane would leave the line's end left of its start; such a line is
  // dropped.
  if (x1 < x0) return;
  POINT p0 = {x0, y}, p1 = {x1, y};
  G_LINE_vDraw(b, c, &p0, &p1);
}

// The left end of a depth line: right of the readout boxes when they are on (the chart
// views' boxes in the chart-plus-sonar views; the white lines have none in view 103).
S32 LineStart(U32 u32Left, S32 y, bool bWhite) {
  U32 option = 0;
  BOOLEAN valid = FALSE;
  // The cheap column test comes first and saves the database read for panes that start at column
  // 160 or beyond.
  if (u32Left >= 160 || !H_DATABASE_bFetchU32(FCID("SDBO"), &option, &valid, nullptr) || !valid ||
      option != DATA_BOXES_ON_VALUE)
    return static_cast<S32>(u32Left);
  const S32 view = static_cast<S32>(T_N_HISTORY_eCurrentView());
  if (bWhite && view == 103) return static_cast<S32>(u32Left);
  const bool chart = view == 52 || view == 53 || view == 77 || (!bWhite && (view == 103 || view == 104));
  // The box width is asked for the line's own row, so lines at different heights can start at
  // different columns.
  return std::max<S32>(static_cast<S32>(u32Left),
                       chart ? T_INFO_nBoxWidth_TrackChartView(y, y) : T_INFO_nBoxWidth_SonarView(y, y));
}

}  // namespace

// Places line k of N so that the lines cut the range into N + 1 equal parts, k = 0 being the
// deepest. The depth comes back in tenths of a digit. With U = 0, L = 60, N = 3 and height 600, k
// = 0 gives (3 * 600 + 2) / 4 = 450, that is 45.0, at row (600 * 150 + 300) / 600 = 150. L must be
// greater than U because the range is a divisor; the drawing routines return before calling
// otherwise.
void T_N_HISTORY_vDepthLinePlace(U32 k, U32 N, U32 U, U32 L, U32 height, U32 top, U32* pv, S32* py) {
  // Widened to 64 bits so that the products below cannot overflow.
  const U64 R = L - U;
  U64 v = ((N - k) * R * 10 + (N + 1) / 2) / (N + 1) + static_cast<U64>(U) * 10;
  // With fewer than two rows to a digit the depth is rounded to a whole digit: 2625 tenths becomes
  // 2630. The row is computed afterwards from the rounded value, so line and label agree.
  if (height / 2 < R) v = ((v + 5) / 10) * 10;
  *pv = static_cast<U32>(v);
  *py = static_cast<S32>(SCREEN_ROWS) - static_cast<S32>(height) - static_cast<S32>(top) +
        static_cast<S32>((static_cast<U64>(height) * (static_cast<U64>(L) * 10 - v) + R * 5) / (R * 10));
}

namespace {
void LinePlace(U32 k, U32 N, U32 U, U32 L, U32 height, U32 top, U32* pv, S32* py) {
  T_N_HISTORY_vDepthLinePlace(k, N, U, L, height, top, pv, py);
}

// The rows the depth scale's lower box covers from its row y0 (its text and box, font 21).
S32 LowerBoxRows(void) {
  const FONT_DEF* font = Font(21);
  // The larger of the box's rows and the text's rows, the text starting 3 rows above the box's
  // edge. With an ascender of 16 and a font height of 21 that is max(16, 24) = 24.
  return std::max(32 - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font)), 3 + static_cast<S32>(G_FONTS_u32GetHeight(font)));
}

// The first row above the lower depth box of a pane whose bottom row is s32Bottom, where that box
// stands lifted (on the man-overboard bar or beside the banner, its columns within 60 of the
// scale's edge x0 .. x1); below it a depth line's label would run into the box and is left out.
// Without a lift nothing is left out (the rows the view gives them).
S32 LiftedLowerBoxTop(S32 s32Bottom, S32 x0, S32 x1) {
  const S32 floor = T_N_HISTORY_s32LabelFloor(s32Bottom, x0, x1);
  // INT32_MIN makes the callers' test against this row false for every line, so all labels stay.
  return floor > s32Bottom ? floor + LowerBoxRows() : INT32_MIN;
}
}  // namespace

U32 T_N_HISTORY_u32MetresToSamples(double dMetres) {
  // Falls back to 1463 metres per second while no speed is set, which also avoids a division by
  // zero.
  const U32 c = g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463;
  if (!std::isfinite(dMetres) || dMetres <= 0.0) return 0;
  // The echo travels down and back, hence twice the distance, in microseconds. One sample is 26 of
  // them and the added 13 rounds to the nearest: 10 m at 1463 gives 13670, then 13683 / 26, sample
  // 526.
  const double us = std::trunc(dMetres * 2000000.0 / c);
  const double s = (us + 13.0) / 26.0;
  return s >= 2147483647.0 ? 0x7FFFFFFFu : static_cast<U32>(s);
}

double T_N_HISTORY_dDigits(double dMetres, UNIT_TYPE units) { return dConvertFromInternal(dMetres, D_DEPTH, units); }
double T_N_HISTORY_dMetres(double dDigits, UNIT_TYPE units) { return dConvertToInternal(dDigits, D_DEPTH, units); }

float T_N_HISTORY_fCurrentDisplayedLowerRange(void) { return s_fCurrentDisplayedLowerRange; }
void T_N_HISTORY_vSetDepthUnits(UNIT_TYPE units) {
  // Both copies are set here; changing the field alone would leave readers of
  // T_N_HISTORY_eDepthUnits with the old unit.
  SonarViewInfo.unitsDepth = units;
  s_eDepthUnits = units;
}
UNIT_TYPE T_N_HISTORY_eDepthUnits(void) { return s_eDepthUnits; }
void T_N_HISTORY_vSetTrackBottomZoom(BOOLEAN bTrack) { s_bTrackBottomZoom = bTrack; }
void T_N_HISTORY_vSetRangeClock(T_N_HISTORY_CLOCK* pClock) { s_pClock = pClock != nullptr ? pClock : s_u64SystemMillis; }

// Forgets all remembered results, so the next range and zoom calculations start afresh. The hold
// time starts at the clock's present value, not at 0, and bottom tracking is switched on again.
void T_N_HISTORY_vResetRanges(void) {
  s_fCurrentDisplayedLowerRange = 0.0f;
  s_fDeepest = 0.0f;
  s_u64DeepestTime = s_pClock();
  s_fLastUpperMetres = s_fLastLowerMetres = -1.0f;
  s_u32LastZoomUpperDigits = s_u32LastZoomLowerDigits = s_u32LastZoomLevel = 0;
  s_fZoomUpperMetres = 0.0f;
  s_bTrackBottomZoom = TRUE;
}

// Follows a deepening bottom at once but a rising one slowly, so that the range does not jump back
// and forth over uneven ground. Writes window 0's lower metres only; the digits and samples follow
// in vCalculateDisplayedDepthRanges.
void vAutoSelectLowerDepthRange(void) {
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  float current = T_N_HISTORY_pAddState()->fCurrentDepth;
  if (!std::isfinite(current)) current = 0.0f;
  const U64 now = s_pClock();
  // An equal depth also restarts the five seconds, so a level bottom keeps the hold fresh.
  if (current >= s_fDeepest) {
    s_fDeepest = current;
    s_u64DeepestTime = now;
  } else if (now - s_u64DeepestTime > 5000) {
    // The age is above 5000 here, so the factor is below 1. With current 20, deepest 30 and age
    // 10000 the result is 20 + 10 * 0.5 = 25. The time stays as it was, so the next call shrinks
    // the remaining 5 again.
    const double age = static_cast<double>(now - s_u64DeepestTime);
    s_fDeepest = static_cast<float>(current + (s_fDeepest - current) * 5000.0 / age);
  }
  const float upper = std::isfinite(w0.fUpperDisplayedMetres) ? w0.fUpperDisplayedMetres : 0.0f;
  // The range is chosen to reach at least the upper edge shown, even when the bottom is shallower.
  const double m = std::max(s_fDeepest, upper);
  const U32 digits = Near(T_N_HISTORY_dDigits(m, Units()));
  // Limited before the cast to 16 bits; 70000 would otherwise wrap to 4464 and select a far too
  // shallow range.
  const U16 range = S_DEPTH_u16SelectDepthRange(static_cast<U16>(std::min<U32>(digits, 0xFFFF)), Units());
  w0.fLowerDisplayedMetres = static_cast<float>(T_N_HISTORY_dMetres(range, Units()));
  // The stored value and the notice change only with the range itself, not at each ping.
  if (w0.fLowerDisplayedMetres != s_fCurrentDisplayedLowerRange) {
    s_fCurrentDisplayedLowerRange = w0.fLowerDisplayedMetres;
    H_DATABASE_bUpdateValueBoolean(FCID("CLDC"), TRUE, 2);
  }
}

// Handles the upper and lower edges separately and recomputes an edge only when it moved by more
// than 0.0001 m or the caller forces it. Force is needed after a change of units, since the metres
// then stay the same while the digits do not.
void vCalculateDisplayedDepthRanges(BOOLEAN bForceRecalculation) {
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  SONAR_WINDOW* p = Partner();
  BOOLEAN changed = FALSE;
  if (bForceRecalculation || std::fabs(w0.fUpperDisplayedMetres - s_fLastUpperMetres) > 0.0001f) {
    w0.u32UpperDigits = Near(T_N_HISTORY_dDigits(w0.fUpperDisplayedMetres, Units()));
    // Samples are taken from the rounded digits, not from the metres, so that the picture's edge
    // matches the printed number. In feet, 18.3 m is 60.04, shown as 60, and the sample is that of
    // 18.288 m: 962 at the speed 1463.
    w0.u32UpperSample = T_N_HISTORY_u32MetresToSamples(T_N_HISTORY_dMetres(w0.u32UpperDigits, Units()));
    if (p != nullptr) {
      p->u32UpperDigits = w0.u32UpperDigits;
      p->u32UpperSample = w0.u32UpperSample;
    }
    s_fLastUpperMetres = w0.fUpperDisplayedMetres;
    changed = TRUE;
  }
  if (bForceRecalculation || std::fabs(w0.fLowerDisplayedMetres - s_fLastLowerMetres) > 0.0001f) {
    H_DATABASE_bUpdateValueFloat(FCID("CSLD"), w0.fLowerDisplayedMetres, 2);
    w0.u32LowerDigits = Near(T_N_HISTORY_dDigits(w0.fLowerDisplayedMetres, Units()));
    w0.u32LowerSample = T_N_HISTORY_u32MetresToSamples(T_N_HISTORY_dMetres(w0.u32LowerDigits, Units()));
    if (p != nullptr) {
      p->u32LowerDigits = w0.u32LowerDigits;
      p->u32LowerSample = w0.u32LowerSample;
    }
    s_fLastLowerMetres = w0.fLowerDisplayedMetres;
    changed = TRUE;
  }
  // One rebuild covers both edges. The partner is marked too because it received the same digits.
  if (changed) {
    w0.bTriggerTotalScreenUpdate = TRUE;
    if (p != nullptr) p->bTriggerTotalScreenUpdate = TRUE;
    T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
  }
}

// Sets window 1 in one of two ways: locked to the bottom, where the edges are distances from the
// bottom, or as a slice of window 0's range, where they are depths.
void vSetupZoomRange(BOOLEAN bForceRecalculation) {
  const float current = T_N_HISTORY_pAddState()->fCurrentDepth;
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // depths; the last zoom window then stays.
  if (!(current > 0.0f) || !std::isfinite(current)) return;
  SONAR_WINDOW& Z = SonarViewInfo.Window[1];
  const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  const UNIT_TYPE u = Units();
  if (SonarViewInfo.bBottomLockZoom) {
    // Here the upper edge is the height shown above the bottom.
    const U32 digits = Near(T_N_HISTORY_dDigits(SonarViewInfo.fBottomRange, u));
    Z.bManualDepthRange = FALSE;
    if (!bForceRecalculation && digits == s_u32LastZoomUpperDigits) return;
    Z.u32UpperDigits = digits;
    Z.u32UpperSample = T_N_HISTORY_u32MetresToSamples(T_N_HISTORY_dMetres(digits, u));
    // A fifth of that height is shown below the bottom: upper sample 526 gives 105. The lower edge
    // is thus a distance in the other direction, which vUpdateCursorDepthHorizScroll allows for.
    Z.u32LowerSample = Z.u32UpperSample / 5;
    Z.u32LowerDigits = 0;
    Z.fUpperDisplayedMetres = static_cast<float>(T_N_HISTORY_dMetres(digits, u));
    Z.fLowerDisplayedMetres = 0.2f * Z.fUpperDisplayedMetres;
    Z.bTriggerTotalScreenUpdate = TRUE;
    T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
    s_u32LastZoomUpperDigits = digits;
    return;
  }
  // Levels above 3 use the last divisor and do not read past the table.
  const U32 level = std::min<U32>(SonarViewInfo.u32ZoomLevel, 3);
  const U32 h = Near(T_N_HISTORY_dDigits((w0.fLowerDisplayedMetres - w0.fUpperDisplayedMetres) /
                                              static_cast<double>(u8ZoomLevelTable[level]), u));
  // The span is taken back from the rounded digits, so the tracking works with the size that is
  // really shown.
  const double H = T_N_HISTORY_dMetres(h, u);
  U32 upper = 0, lower = 0;
  if (s_bTrackBottomZoom) {
    if (H > 0.0) {
      // r is the bottom's place in the window, 0 at the top and 1 at the lower edge. Between 0.6
      // and 0.9 the window stands still, which avoids a rebuild at each small change. With H = 10
      // and depth 30, an upper edge of 0 gives r = 3, so it moves to 23.5 and r becomes 0.65. The
      // edge never goes above the surface.
      const double r = (current - s_fZoomUpperMetres) / H;
      if (r < 0.6) s_fZoomUpperMetres = static_cast<float>(std::max(0.0, current - 0.85 * H));
      else if (r > 0.9) s_fZoomUpperMetres = static_cast<float>(std::max(0.0, current - 0.65 * H));
    }
    upper = Near(T_N_HISTORY_dDigits(s_fZoomUpperMetres, u));
    lower = upper + h;
  } else {
    // Without tracking, and while the level stays the same, the window keeps its last upper depth
    // and only the span below it is renewed.
    upper = s_u32LastZoomUpperDigits;
    lower = upper + h;
    const S32 n = static_cast<S32>(s_u32LastZoomLevel) - static_cast<S32>(level);
    if (n > 0) {
      lower *= static_cast<U32>(n);
      upper /= static_cast<U32>(n);
    } else if (n < 0) {
      upper *= static_cast<U32>(-n);
      lower /= static_cast<U32>(-n);
    }
  }
  // Compared in digits: a movement too small to change either printed number causes no rebuild.
  if (!bForceRecalculation && upper == s_u32LastZoomUpperDigits && lower == s_u32LastZoomLowerDigits) return;
  Z.u32UpperDigits = upper;
  Z.u32LowerDigits = lower;
  Z.u32UpperSample = T_N_HISTORY_u32MetresToSamples(T_N_HISTORY_dMetres(upper, u));
  Z.u32LowerSample = T_N_HISTORY_u32MetresToSamples(T_N_HISTORY_dMetres(lower, u));
  Z.fUpperDisplayedMetres = static_cast<float>(T_N_HISTORY_dMetres(upper, u));
  Z.fLowerDisplayedMetres = static_cast<float>(T_N_HISTORY_dMetres(lower, u));
  Z.bTriggerTotalScreenUpdate = TRUE;
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
  s_u32LastZoomUpperDigits = upper;
  s_u32LastZoomLowerDigits = lower;
  s_u32LastZoomLevel = level;
}

// Copies window 0's complete range, with its manual and redraw flags, to the second window of a
// split view. It calculates nothing, so window 0 must be up to date first.
void vSetSplitSonarRange(void) {
  const S32 v = static_cast<S32>(T_N_HISTORY_eCurrentView());
  const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  SONAR_WINDOW& d = SonarViewInfo.Window[(v == 36 || v == 39 || v == 58 || v == 61) ? 3 : 1];
  d.bTriggerTotalScreenUpdate = w0.bTriggerTotalScreenUpdate;
  d.bManualDepthRange = w0.bManualDepthRange;
  d.fUpperDisplayedMetres = w0.fUpperDisplayedMetres;
  d.fLowerDisplayedMetres = w0.fLowerDisplayedMetres;
  d.u32UpperDigits = w0.u32UpperDigits;
  d.u32LowerDigits = w0.u32LowerDigits;
  d.u32UpperSample = w0.u32UpperSample;
  d.u32LowerSample = w0.u32LowerSample;
}

// Turns the cursor's row into a depth and stores it. Without a valid row the stored depth is left
// alone.
void vUpdateCursorDepthHorizScroll(void) {
  S32 y = 0, x = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ICPY"), &y, &valid, nullptr) || !valid) return;
  const S32 view = static_cast<S32>(T_N_HISTORY_eCurrentView());
  const SONAR_WINDOW* w = &SonarViewInfo.Window[0];
  BOOLEAN zoom = FALSE;
  // These views show the zoom picture beside the normal one; a cursor at or left of the column
  // worked out here is in the zoom picture and is measured by window 1's range.
  if (view == 31 || view == 73) {
    BOOLEAN xValid = FALSE;
    if (H_DATABASE_bFetchS32(FCID("ICPX"), &x, &xValid, nullptr) && xValid &&
        x <= 1020 - static_cast<S32>(T_N_HISTORY_pCopies()->u32UnZoomedWidth)) {
      w = &SonarViewInfo.Window[1];
      zoom = TRUE;
    }
  }
  const WINDOW_LOCATION cursorWindow = T_N_HISTORY_CursorWindow();
  const double span = static_cast<double>(cursorWindow.s32ClipTop) - cursorWindow.s32ClipBottom;
  // An empty cursor window has no height to divide by.
  if (span == 0.0) return;
  const double f = (y - cursorWindow.s32ClipBottom) / span;
  // f runs from 0 at the bottom row to 1 at the top. Normally, row 150 of 600 with a range of 0 to
  // 60 gives 0.25 * (0 - 60) + 60 = 45. Locked to the bottom, the result is the height above it:
  // with 10 above and 2 below, f = 0.5 gives 0.5 * 12 - 2 = 4, and values below the bottom are
  // negative.
  double depth = 0.0;
  if (zoom && SonarViewInfo.bBottomLockZoom)
    depth = f * (w->fUpperDisplayedMetres + w->fLowerDisplayedMetres) - w->fLowerDisplayedMetres;
  else
    depth = f * (w->fUpperDisplayedMetres - w->fLowerDisplayedMetres) + w->fLowerDisplayedMetres;
  H_DATABASE_bUpdateEverythingFloat(FCID("ICCD"), static_cast<float>(depth), 2, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
}

// Prints the decimal only when there is one: 450 gives "45" and 455 gives "45.5". A null or
// zero-sized buffer is left untouched.
void T_N_HISTORY_vDepthLineLabel(char* pcText, size_t size, U32 u32Tenths) {
  if (pcText == nullptr || size == 0) return;
  if (u32Tenths % 10 == 0) std::snprintf(pcText, size, "%u", u32Tenths / 10);
  else std::snprintf(pcText, size, "%u.%u", u32Tenths / 10, u32Tenths % 10);
}

// Draws the upper and lower depth numbers with their boxes and, inside the screen, a divider at
// the pane's right edge. Only the lower box may be lifted off the pane's bottom.
void vDrawDepthScale(BITMAP* pBitmap, U32 u32LeftPixel, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits,
                     U32 u32Height, U32 u32TopOffset, BOOLEAN bManualFlag, BOOLEAN bSuppressDivider,
                     BOOLEAN bDrawOnLeft) {
  const FONT_DEF* font = Font(21);
  const S32 A = static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  char upper[16], lower[16];
  std::snprintf(upper, sizeof upper, "%u", u32UpperDigits);
  std::snprintf(lower, sizeof lower, "%u", u32LowerDigits);
  const S32 wU = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(upper, font));
  const S32 wL = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(lower, font));
  const S32 top = static_cast<S32>(u32TopOffset);
  const S32 height = static_cast<S32>(std::min<U32>(u32Height, SCREEN_ROWS));
  const S32 right = static_cast<S32>(u32RightPixel);
  const S32 yU = 570 - top + A, yL = 600 - height - top;
  S32 xU = static_cast<S32>(u32LeftPixel), xL = xU;
  // A scale that ends at the screen's last column needs no divider.
  const BOOLEAN divider = !bSuppressDivider && u32RightPixel != 1023;
  if (!bDrawOnLeft) {
    // Leaves room for the three divider columns. With right = 500 and a text 20 wide, the box
    // starts at 473 and covers 25 columns up to 497; the divider takes 498 to 500. Without a
    // divider the box ends at the right column itself.
    const S32 shift = divider ? 6 : 3;
    xU = right - 1 - wU - shift;
    xL = right - 1 - wL - shift;
  }
  if (divider) {
    VLine(pBitmap, right, yL, 599 - top, Entry(35));
    VLine(pBitmap, right - 1, yL, 599 - top, Entry(131));
    VLine(pBitmap, right - 2, yL, 599 - top, Entry(35));
  }
  s_u32ScaleBoxLeft = static_cast<U32>(std::max<S32>(xU, 0));
  // The lower box (with the manual mark left of its text) stands on the man-overboard bar and
  // beside the banner where the pane reaches the bottom of the screen.
  const S32 xMark = bManualFlag ? xL + 3 - static_cast<S32>(T_N_HISTORY_u32ManualIconWidth()) - 3 : xL;
  // The columns tested include the manual mark, so the number is lifted even when only the mark
  // would be covered.
  const S32 yLow = T_N_HISTORY_s32LabelFloor(yL, std::min(xMark, xL), xL + wL + 5);
  const S32 boxRows = 32 - A;
  // A font with an ascender of 32 or more leaves no box rows, and a negative count would become
  // huge as U32.
  if (boxRows > 0) {
    POINT bu = {xU, yU}, bl = {xL, yLow};
    G_BOX_vDrawFilledAlpha(pBitmap, SCALE_BOX_COLOR, &bu, static_cast<U32>(wU + 5), static_cast<U32>(boxRows), Alpha());
    G_BOX_vDrawFilledAlpha(pBitmap, SCALE_BOX_COLOR, &bl, static_cast<U32>(wL + 5), static_cast<U32>(boxRows), Alpha());
  }
  POINT tu = {xU + 3, yU + 3}, tl = {xL + 3, yLow + 3};
  G_TRUETYPE_M_vPut(pBitmap, upper, &tu, Entry(35), font);
  G_TRUETYPE_M_vPut(pBitmap, lower, &tl, Entry(35), font);
  if (bManualFlag) T_N_HISTORY_vDrawManualIcon(pBitmap, tl.x, tl.y);
  // The reported area starts at the mark when there is one and is as high as the taller of mark
  // and text, so it covers all that was drawn.
  const S32 x0 = std::min(xMark, xL);
  const S32 markRows = bManualFlag ? static_cast<S32>(T_N_HISTORY_u32ManualIconHeight()) : 0;
  T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL_LOWER_DEPTH, x0, yLow, xL + wL + 5 - x0,
                           std::max(LowerBoxRows(), markRows));
}

// Draws each line with a background-coloured row above and below it, so it stands out from the
// picture, and puts its depth at one end. The line stops short of the label.
void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                     U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits, BOOLEAN bDrawOnLeft) {
  // An empty or reversed range would divide by zero in the line placement.
  if (u32DepthLines == 0 || u32UpperDigits >= u32LowerDigits) return;
  const U32 N = std::min<U32>(u32DepthLines, 100);
  const U32 height = std::min<U32>(u32Height, SCREEN_ROWS);
  const FONT_DEF* font = Font(14);
  const S32 boxRows = 23 - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  // On a white background the line takes another palette entry.
  const COLOR line = BackGroundColor == 0xFFFF ? Entry(32) : Entry(35);
  const BOOLEAN noLabels = T_N_HISTORY_eCurrentView() == static_cast<LAYER_ID>(25);
  const S32 left = static_cast<S32>(u32LeftPixel), right = static_cast<S32>(u32RightPixel);
  const S32 paneBottom = static_cast<S32>(SCREEN_ROWS - height - u32TopOffset);
  // Looks at the columns on the side where the scale stands, as only there can a label meet the
  // lower box.
  const S32 boxTop = bDrawOnLeft ? LiftedLowerBoxTop(paneBottom, left, left + 60)
                                 : LiftedLowerBoxTop(paneBottom, right - 60, right + 1);
  for (U32 k = 0; k < N; k++) {
    U32 v = 0;
    S32 y = 0;
    LinePlace(k, N, u32UpperDigits, u32LowerDigits, height, u32TopOffset, &v, &y);
    char text[16];
    T_N_HISTORY_vDepthLineLabel(text, sizeof text, v);
    const S32 lw = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, font));
    // Starts as a line over the full pane; the branches below shorten the end that holds the
    // label. With right = 1019 and a label 20 wide the line ends at 994, the box covers 995 to
    // 1019 and the text starts at 998.
    S32 x0 = LineStart(u32LeftPixel, y, false), x1 = right, labelX = 0;
    if (noLabels || y - 9 < boxTop) {
      x1 = right - 3;
    } else if (bDrawOnLeft) {
      x0 = left + lw + 5;
      labelX = left;
    } else {
      x1 = right - lw - 5;
      labelX = right - lw - 1;
    }
    HLine(pBitmap, x0, x1, y - 1, BackGroundColor);
    HLine(pBitmap, x0, x1, y + 1, BackGroundColor);
    HLine(pBitmap, x0, x1, y, line);
    // Must be the same test as above, where the line was given the label's room.
    if (noLabels || y - 9 < boxTop) continue;
    const S32 boxX = bDrawOnLeft ? left : labelX - 3;
    if (boxRows > 0) {
      POINT box = {boxX, y - 9};
      G_BOX_vDrawFilledAlpha(pBitmap, SCALE_BOX_COLOR, &box, static_cast<U32>(lw + 5), static_cast<U32>(boxRows),
                             Alpha());
    }
    POINT at = {labelX, y - 6};
    G_TRUETYPE_M_vPut(pBitmap, text, &at, Entry(35), font);
    T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL_DEPTH_LINE, boxX, y - 9, lw + 5,
                             std::max(boxRows, 3 + static_cast<S32>(G_FONTS_u32GetHeight(font))));
  }
}

// The variant for beam 6: labels are at the right only, and no background rows are drawn beside
// the line.
void vDrawDepthLinesWhite(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                          U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits) {
  if (u32DepthLines == 0 || u32UpperDigits >= u32LowerDigits) return;
  const U32 N = std::min<U32>(u32DepthLines, 100);
  const U32 height = std::min<U32>(u32Height, SCREEN_ROWS);
  const FONT_DEF* font = Font(14);
  const S32 boxRows = 23 - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  // The line's entry depends on the chosen palette here, not on the background colour.
  const COLOR line = T_N_HISTORY_pCopies()->u32DIColor == 2 ? Entry(32) : Entry(35);
  const S32 right = static_cast<S32>(u32RightPixel);
  const S32 boxTop =
      LiftedLowerBoxTop(static_cast<S32>(SCREEN_ROWS - height - u32TopOffset), right - 60, right + 1);
  for (U32 k = 0; k < N; k++) {
    U32 v = 0;
    S32 y = 0;
    LinePlace(k, N, u32UpperDigits, u32LowerDigits, height, u32TopOffset, &v, &y);
    char text[16];
    T_N_HISTORY_vDepthLineLabel(text, sizeof text, v);
    const S32 lw = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, font));
    // The label would meet the lifted lower box, so the line takes its room.
    if (y - 9 < boxTop) {
      HLine(pBitmap, LineStart(u32LeftPixel, y, true), right - 1, y, line);
      continue;
    }
    HLine(pBitmap, LineStart(u32LeftPixel, y, true), right - 1 - lw - 4, y, line);
    if (boxRows > 0) {
      POINT box = {right - 1 - lw - 3, y - 9};
      G_BOX_vDrawFilledAlpha(pBitmap, SCALE_BOX_COLOR, &box, static_cast<U32>(lw + 5), static_cast<U32>(boxRows),
                             Alpha());
    }
    POINT at = {right - 1 - lw, y - 6};
    G_TRUETYPE_M_vPut(pBitmap, text, &at, Entry(35), font);
    T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL_DEPTH_LINE, right - 1 - lw - 3, y - 9, lw + 5,
                             std::max(boxRows, 3 + static_cast<S32>(G_FONTS_u32GetHeight(font))));
  }
}

// Paints one pane from back to front: the history picture, the fish symbols, the depth lines and
// last the scale. Another order would let the picture cover the marks.
void vDrawSonarWindow(BITMAP* pBitmap, SONAR_WINDOW* pWindow, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                      UNIT_TYPE unitsDepth, U32 u32DepthLines, BOOLEAN bZadiZA, BOOLEAN bDrawScale) {
  // A window without a picture, or columns reversed or beyond 1023, draws nothing.
  if (pWindow->ScreenHistory.pBmp == nullptr || u32RightPixel < u32LeftPixel || u32RightPixel > 1023) return;
  vCopyHistoryToBitmap(pBitmap, T_N_HISTORY_pWindowRing(pWindow), u32RightPixel - u32LeftPixel + 1, u32RightPixel);
  const U32 height = std::min<U32>(u32Height, SCREEN_ROWS);
  const BOOLEAN left = T_N_HISTORY_eCurrentView() == static_cast<LAYER_ID>(69);
  if (bZadiZA) {
    const BEAM b = pWindow->Beam;
    // Beam 5 stands for beams 0 and 1 together, so the fish of both are drawn; other values name a
    // single beam, and the loop's second test keeps them inside s_sBeamInfo.
    const BEAM first = b == 5 ? 0 : b, last = b == 5 ? 1 : b;
    for (BEAM k = first; k <= last && k < SONAR_DISPLAY_BEAMS; k++)
      S_ZADIZA_vDrawStandardFishHistory(pBitmap, &s_sBeamInfo[k].FishHistory, static_cast<S32>(u32LeftPixel),
                                        static_cast<S32>(u32RightPixel), static_cast<S32>(SCREEN_ROWS - height), 599,
                                        pWindow->u32UpperSample, pWindow->u32LowerSample, unitsDepth, Entry(35),
                                        FALSE);
  }
  // Beam 6 takes the white lines whatever s_bSonarDoNotDisplayScale says.
  if (pWindow->Beam == 6) {
    vDrawDepthLinesWhite(pBitmap, u32DepthLines, u32LeftPixel, u32RightPixel, height, 0, pWindow->u32UpperDigits,
                         pWindow->u32LowerDigits);
  } else if (!s_bSonarDoNotDisplayScale) {
    vDrawDepthLines(pBitmap, u32DepthLines, u32LeftPixel, u32RightPixel, height, 0, pWindow->u32UpperDigits,
                    pWindow->u32LowerDigits, left);
  }
  // The scale's edge lies three columns right of the picture, so the divider falls beside it: a
  // picture ending at 500 has it at 501 to 503. From 1020 on the edge is held at 1023, which also
  // drops the divider.
  if (bDrawScale && !s_bSonarDoNotDisplayScale)
    vDrawDepthScale(pBitmap, u32LeftPixel, u32RightPixel + 3 > 1022 ? 1023 : u32RightPixel + 3,
                    pWindow->u32UpperDigits, pWindow->u32LowerDigits, height, 0, pWindow->bManualDepthRange, FALSE,
                    left);
}
