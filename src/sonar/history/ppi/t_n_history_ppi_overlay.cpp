/*
 * Draws what lies on top of the 360 sweep picture and turns the cursor's pan into a chart
 * position. One stored scale, s_fPixelsPerMM, ties the parts together: the navigation overlay
 * works it out from the displayed range and fills s_PPINavViewInfo with it, and the cursor code
 * reuses it later, so the cursor gets no position until an overlay pass has found a scale.
 * Position and heading come from the locked copies while the view is frozen, otherwise from the
 * database. The compass average is advanced by the navigation set-up and merely read by the cursor
 * code. The boat and the boxes do not need the scale.
 */
#include "sonar/history/ppi/t_n_history_ppi_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "engine/engine_types.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)

// Zero means that no scale is known; the overlay and the cursor code both stop on it, which also
// keeps the cursor's division by it from running.
float s_fPixelsPerMM = 0.0f;
float s_fHeadingCompass = 0.0f;
NAV_VIEW_INFO s_PPINavViewInfo{};
std::atomic<BOOLEAN> s_bPPICompassReady{FALSE};

namespace {


TEXT(Set_Angle, "Set Angle");
TEXT(Adjust_Angle, "Adjust Angle");
TEXT(Set_Area, "Set Area");
TEXT(Adjust_Size, "Adjust Size");
TEXT(Adjust_Position, "Adjust Position");
TEXT(Quick_Sweep, "Quick Sweep");

// The Mercator world's half width and full width in metres. An easting past one edge is brought
// back by a full width, so it stays within plus or minus the half.
constexpr double MERCATOR_HALF = 20038300.0, MERCATOR_TURN = 40076600.0;
constexpr U32 HEADING_SAMPLES = 40;  // the compass average's weight stops growing here
// Zero means there is no average yet, so the next reading is taken as it stands instead of being
// mixed with the 0 in s_fHeadingCompass.
U32 s_u32HeadingSamples = 0;

// Colour-table entries of the boxes.
constexpr U32 BOX_FRAME = 32, BOX_FILL = 237, BOX_LIGHT = 236, BOX_DARK = 238, BOX_TEXT = 35;
constexpr U32 CONNECTOR = 38;

// Both the call's result and the item's valid flag must be good; a caller must not use *p after a
// false return.
bool s_bS32(const char (&id)[5], S32* p) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), p, &valid, nullptr) && valid;
}
// The 360 window's displayed range as set (the column adder and the lay-out set it under
// RES_S_INFO while the view task draws).
float s_fPPIRangeMetres(void) {
  // The lock is held for this one read, so callers get a copy and do their arithmetic without
  // blocking the code that lays out the windows.
  const L_MUTEX_SCOPE info(RES_S_INFO);
  return SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres;
}

// Infinities and NaN count as missing. A NaN let into the compass average would stay there,
// because each later average is built from the one before.
bool s_bFloat(const char (&id)[5], float* p) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), p, &valid, nullptr) && valid && std::isfinite(*p);
}
bool s_bSimulated(void) {
  const U32 state = T_N_HISTORY_pCopies()->u32SystemState;
  return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
}
// The lock flag alone is not enough: it is also set when no position could be frozen, and while
// the heading offset is adjusted. The locked values may be used once both flags are set.
bool s_bLocked(void) { return s_bMSSDataLocked && s_bLockedPosValid; }

// One text of a table in the current language into a buffer.
const char* s_pcText(DB_TEXT_TABLE table, char* pBuffer, U32 u32Bytes) {
  // The text may come back in the buffer or from elsewhere, so callers must use the returned
  // pointer. A missing text becomes an empty one, which can still be measured and drawn.
  const char* p = U_MENU_pcText(table, pBuffer, u32Bytes);
  return p != nullptr ? p : "";
}

// The framed box with its bevel: frame, fill, a light line under the top and a dark one over
// the bottom.
void s_vBox(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h) {
  // The rows count upwards, so y is the bottom edge. A box at y 530 with height 70 gets its light
  // line at 598 and its dark one at 531, and the outline goes on last.
  U_MENU_vFill(pBitmap, BOX_FILL, x + 1, y + 1, w - 2, h - 2);
  U_MENU_vLine(pBitmap, U_MENU_Color(BOX_LIGHT), x + 1, y + h - 2, x + w - 2, y + h - 2);
  U_MENU_vLine(pBitmap, U_MENU_Color(BOX_DARK), x + 1, y + 1, x + w - 2, y + 1);
  U_MENU_vOutline(pBitmap, BOX_FRAME, x, y, w, h);
}

struct ACTION_ROW {
  const ICON* pIcon;
  DB_TEXT_TABLE pText;
  S32 s32TextY;
};

// An action box: rows of an icon at X + 3 and a text at X + 53; X is the pane's left edge, or
// 161 when the pane starts left of the data-box origin.
void s_vActionBox(BITMAP* pBitmap, const PIXEL* pClip, const ACTION_ROW* pRows, U32 u32Rows, S32 s32Y, S32 s32H) {
  // The rows are walked twice because the box must be drawn before its texts, yet its width
  // depends on the widest of them. The texts are kept in acText between the passes, which limits a
  // box to three rows.
  if (pBitmap == nullptr) return;
  const S32 left = pClip != nullptr ? pClip[0] : 0;
  const S32 x = left < static_cast<S32>(SONAR_SEAM(T_INFO_u32XOrigin)()) ? 161 : left;
  const FONT_DEF* pFont = U_MENU_pFont(14, FALSE);
  char acText[3][160];
  S32 widest = 0;
  for (U32 k = 0; k < u32Rows; k++) {
    const char* p = s_pcText(pRows[k].pText, acText[k], sizeof acText[k]);
    // A text returned from elsewhere is copied in, so that the drawing pass finds it in acText
    // whichever way it came.
    if (p != acText[k]) snprintf(acText[k], sizeof acText[k], "%s", p);
    widest = std::max(widest, U_MENU_s32TextWidth(pFont, acText[k]));
  }
  // The 66 covers the 53 pixels before the text and 13 after it. A widest text of 100 gives a box
  // of 166; short texts still get 156.
  s_vBox(pBitmap, x, s32Y, std::max(widest + 66, 156), s32H);
  for (U32 k = 0; k < u32Rows; k++) {
    const S32 iconY = pRows[k].s32TextY - 7;
    U_MENU_vPutIcon(pBitmap, pRows[k].pIcon, x + 3, iconY);
    U_MENU_vText(pBitmap, BOX_TEXT, x + 53, pRows[k].s32TextY, pFont, acText[k]);
  }
}

// The heading of the overlay: "IHDG" in the simulation and point-of-sale states; otherwise
// the average of "IHDC", restarted by a reading 3 degrees or more away from it.
bool s_bHeading(float* pHeading) {
  // The caller's value is written on success alone. The simulated heading goes out unsmoothed and
  // leaves the compass average untouched.
  float h = 0.0f;
  if (s_bSimulated()) {
    if (!s_bFloat("IHDG", &h)) return false;
    *pHeading = h;
    return true;
  }
  if (!s_bFloat("IHDC", &h)) return false;
  float diff = std::fabs(h - s_fHeadingCompass);
  diff = std::min(diff, 360.0f - diff);
  // A first reading or a real turn replaces the average at once, so the overlay does not lag
  // behind while old readings fade out.
  if (s_u32HeadingSamples == 0 || diff >= 3.0f) {
    s_fHeadingCompass = h;
    s_u32HeadingSamples = 1;
  } else {
    const float n = static_cast<float>(s_u32HeadingSamples);
    // The old average weighs n readings and the new one counts once: with n = 1, an average of 100
    // and a reading of 102 give 101. Once n has reached 40, a new reading moves the average by
    // 1/41 of the difference.
    s_fHeadingCompass = (h + n * s_fHeadingCompass) / (n + 1.0f);
    if (s_u32HeadingSamples < HEADING_SAMPLES) s_u32HeadingSamples++;
  }
  *pHeading = s_fHeadingCompass;
  return true;
}

}  // namespace

// Clearing the sample count is what restarts the average. Zeroing the heading alone would leave a
// false 0 to be averaged in.
void T_N_HISTORY_vResetPPIOverlay(void) {
  s_fPixelsPerMM = 0.0f;
  s_fHeadingCompass = 0.0f;
  s_u32HeadingSamples = 0;
  s_PPINavViewInfo = NAV_VIEW_INFO{};
  s_bPPICompassReady = FALSE;
}

// Finds the scale by projecting two points, the boat and a point one range further north, and
// dividing the pixels up to the outer ring by their distance in projected metres. Measuring in the
// projection takes in the way Mercator stretches with latitude. Any missing or unusable input
// gives 0.
float T_N_HISTORY_fCalcPixelsPerMM(void) {
  POSITION pos{};
  // The locked latitude and longitude are kept in degrees for this use; the projected position is
  // locked separately in s_ptLockedPosition.
  if (s_bLocked()) {
    pos.lat = s_fLockedLat;
    pos.lon = s_fLockedLon;
  } else {
    float lat = 0.0f, lon = 0.0f;
    if (!s_bFloat("ILTD", &lat) || !s_bFloat("ILND", &lon)) return 0.0f;
    pos.lat = lat;
    pos.lon = lon;
  }
  const float range = s_fPPIRangeMetres();
  if (!std::isfinite(range)) return 0.0f;
  // For example, a range of 1852 metres is one nautical mile, so the second point lies 1/60 of a
  // degree further north.
  POINT a{}, b{};
  if (nv_DegrToMeter(&pos, &a) != ENG_SUCCESS) return 0.0f;
  // The range in nautical miles, as minutes of latitude.
  pos.lat += static_cast<double>(range) * 5.3997e-4 / 60.0;
  if (nv_DegrToMeter(&pos, &b) != ENG_SUCCESS) return 0.0f;
  const double span = static_cast<double>(b.y) - a.y;
  // A range of 0 puts both points on the same northing, which would otherwise divide by zero.
  if (span == 0.0) return 0.0f;
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  return static_cast<float>(std::fabs((d.u32CenterRadius + d.u32Width) / span));
}

// Reads s_fPixelsPerMM, so the scale must be brought up to date before the call. The context is
// filled in even when the result is FALSE, with position and heading then at zero.
BOOLEAN T_N_HISTORY_bSetupNVI(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  NAV_VIEW_INFO& nvi = s_PPINavViewInfo;
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  nvi.pBitmap = pBitmap;
  if (psWindowSpec != nullptr) {
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    // The clip edges are inclusive, hence the + 1: 161 to 800 is 640 pixels. Without a window
    // specification the size from the previous call stays in place.
    nvi.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
    nvi.nWindowHeight = w.s32ClipTop - w.s32ClipBottom + 1;
  }
  // The boat sits at the disc centre, which already holds the pane centre, the layout's
  // offset and the cursor's pan.
  nvi.CenterOffset = POINT{d.CenterX, d.CenterY};
  nvi.ptDataOrigin = nvi.CenterOffset;
  nvi.ptCenterRel = nvi.CenterOffset;
  const double ppm = std::isfinite(s_fPixelsPerMM) ? s_fPixelsPerMM : 0.0;
  // The scale as a whole number, multiplied by 1048576 (2 to the 20th): 0.05 pixels per metre
  // becomes 52429. The clamp keeps a very large scale within S32.
  nvi.nPixelsPerMMM = static_cast<S32>(std::clamp(std::lround(ppm * 1048576.0), 0L, 0x7FFFFFFFL));
  // Without a bitmap there is no buffer to bind, so the graphics context keeps what it had.
  if (pBitmap != nullptr) {
    gr_InitGC(&nvi.GrContext, PIXELDIM{G_SCREEN_WIDTH, G_SCREEN_HEIGHT}, pBitmap->pBuffer);
    gr_SetPatternStatus(&nvi.GrContext, FALSE);
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetTranspAttr(&nvi.GrContext, 0, 0);
  }
  POINT boat{};
  float heading = 0.0f;
  bool known = false;
  if (s_bLocked()) {
    boat = s_ptLockedPosition;
    heading = s_fLockedHeading;
    known = true;
  } else {
    S32 lat = 0, lon = 0;
    // The heading is asked for last, so a missing position also leaves the compass average
    // unadvanced. The locked branch does not feed the average either.
    known = s_bS32("ILAT", &lat) && s_bS32("ILON", &lon) && s_bHeading(&heading);
    boat = POINT{lon, lat};
  }
  // A failed read may have filled some of the values already; both are cleared so that the context
  // does not mix a real coordinate with a missing one.
  if (!known) {
    boat = POINT{};
    heading = 0.0f;
  }
  // The view is centred on the boat, so the boat, the centre and the offset centre share one
  // position, with easting in x and northing in y.
  nvi.ptBoatMM = nvi.ptCenterMM = nvi.ptOffsetCenterMM = boat;
  nvi.fBoatHeading = nvi.fHeading = heading;
  nvi.nChartRotation = static_cast<S32>(std::lround(heading));
  gr_ResetRotationContext(&nvi.RotContext);
  if (heading != 0.0f) gr_SetRotationAngle(&nvi.RotContext, heading);
  nvi.bCursorActive = s_bPPICursorActive;
  s_bPPICompassReady = known ? TRUE : FALSE;
  return known ? TRUE : FALSE;
}

void T_N_HISTORY_vDrawPPINavOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  // With the data locked but no position frozen, nothing is drawn: live positions would not match
  // the frozen picture.
  if (!s_bNavInMSS || (s_bMSSDataLocked && !s_bLockedPosValid)) return;
  // The order matters, as the set-up copies this scale into the context. The set-up also runs when
  // the scale is 0, so s_bPPICompassReady is refreshed regardless.
  s_fPixelsPerMM = T_N_HISTORY_fCalcPixelsPerMM();
  if (!T_N_HISTORY_bSetupNVI(pBitmap, psWindowSpec) || s_fPixelsPerMM <= 0.0f) return;
  // The chart overlay's radar-style renderers scale by this value.
  g_fNavRadarPixelsPerMM = s_fPixelsPerMM;
  // FALSE is passed just for the 360-plus-chart view outside its right window; with no window
  // specification it is TRUE.
  const BOOLEAN bCursorWaypoint =
      psWindowSpec != nullptr && psWindowSpec->currentLayer == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY &&
              psWindowSpec->activeWindow != SPLIT_RIGHT_WINDOW
          ? FALSE
          : TRUE;
  const BOOLEAN bLeftPane = psWindowSpec != nullptr && psWindowSpec->drawWindowType == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
  SONAR_SEAM(T_NAV_vDrawSweepOverlay)(&s_PPINavViewInfo, bCursorWaypoint, bLeftPane);
}

// Scales the offset by the displayed range over the disc's width: 10 feet at a range of 100 feet
// (30.48 metres) and a width of 300 gives 30 pixels. A bow mount turns the sign round. A missing
// item or an unusable range gives 0.
S32 T_N_HISTORY_s32PPIMountingOffsetPixels(void) {
  S32 feet = 0;
  if (!s_bS32("YMSO", &feet)) return 0;
  if (s_u32PodIsBowMounted == 1) feet = -feet;
  const double rangeFeet = s_fPPIRangeMetres() / 0.3048;
  if (!std::isfinite(rangeFeet) || rangeFeet <= 0.0) return 0;
  const double px = std::round(feet / rangeFeet * s_PPIDisplayDescriptor.u32Width);
  // A tiny range can make the quotient huge; the clamp keeps the cast and the caller's coordinate
  // sums within S32.
  return static_cast<S32>(std::clamp(px, -4096.0, 4096.0));
}

void T_N_HISTORY_vDrawPPIBoat(BITMAP* pBitmap) {
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  if (pBitmap == nullptr || d.pIcon == nullptr) return;
  const S32 bw = static_cast<S32>(G_ICON_u32GetWidth(d.pIcon)), bh = static_cast<S32>(G_ICON_u32GetHeight(d.pIcon));
  // The icon is placed by its corner, so half its size is taken off to centre it on the disc.
  POINT boat = {d.CenterX - bw / 2, d.CenterY - bh / 2};
  BOOLEAN bShow = TRUE;
  BOOLEAN bValid = FALSE;
  // The boat is hidden by a valid FALSE alone; a missing or invalid item shows it.
  if (!H_DATABASE_bFetchBoolean(FCID("SMSB"), &bShow, &bValid, nullptr) || !bValid) bShow = TRUE;
  if (bShow) G_ICON_vPut(pBitmap, d.pIcon, &boat);

  // A zero offset means the transducer sits at the centre, or that the offset is unknown, so there
  // is no marker to draw.
  const S32 px = T_N_HISTORY_s32PPIMountingOffsetPixels();
  if (px == 0) return;
  const ICON* pMark = &Sweep_Offset_icon;
  const S32 mw = static_cast<S32>(G_ICON_u32GetWidth(pMark)), mh = static_cast<S32>(G_ICON_u32GetHeight(pMark));
  // Below the centre for a bow mount, above it otherwise (y up).
  const S32 markY = s_u32PodIsBowMounted == 1 ? d.CenterY - px : d.CenterY + px;
  POINT mark = {d.CenterX - mw / 2, markY - mh / 2};
  G_ICON_vPut(pBitmap, pMark, &mark);
  if (px > 0) {
    // On its side of the boat: a two-pixel connector between the two icons.
    const S32 from = markY > d.CenterY ? d.CenterY + bh / 2 : markY + mh / 2;
    // The line runs between the facing edges of the icons. With the centre at 300, a boat 40 high
    // and a 20 high marker at 360, it goes from 320 to 350; icons that touch or overlap leave no
    // line.
    const S32 to = markY > d.CenterY ? markY - mh / 2 : d.CenterY - bh / 2;
    for (S32 dx = -1; dx <= 0; dx++)
      if (to > from) U_MENU_vLine(pBitmap, U_MENU_Color(CONNECTOR), d.CenterX + dx, from, d.CenterX + dx, to);
  } else {
    G_ICON_vPut(pBitmap, d.pIcon, &boat);
  }
}

void T_N_HISTORY_vDrawOverlayCursorActionBox(BITMAP* pBitmap, PIXEL* pClip) {
  // The rows are listed from the bottom up, since y counts upwards: 543 is the lower line and 574
  // the upper.
  const ACTION_ROW rows[2] = {{&Sweep_Check_icon, Set_Angle, 543}, {&Sweep_LeftRight_icon, Adjust_Angle, 574}};
  s_vActionBox(pBitmap, pClip, rows, 2, 530, 70);
}

void T_N_HISTORY_vDrawIsolateActionBox(BITMAP* pBitmap, PIXEL* pClip) {
  const ACTION_ROW rows[3] = {{&Sweep_Check_icon, Set_Area, 513},
                              {&Sweep_UpDown_icon, Adjust_Size, 544},
                              {&Sweep_LeftRight_icon, Adjust_Position, 575}};
  s_vActionBox(pBitmap, pClip, rows, 3, 500, 100);
}

void T_N_HISTORY_vDrawSweepZoomInfoBox(BITMAP* pBitmap) {
  const S32 level = s_PPIDisplayDescriptor.u8ZoomLevel;
  // The descriptor's level is used here, not the database item, so the label goes with the
  // picture's lay-out.
  if (pBitmap == nullptr || level <= 0) return;
  char acText[32];
  // The shown factor is twice the level: level 3 reads 6x, and levels above 8 stay at 16x.
  snprintf(acText, sizeof acText, " %dx ", 2 * std::min(level, 8));
  // Converted in place before it is measured, so that the width and the drawing use the same text.
  if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vReplaceNarrowWithWide(acText);
  const FONT_DEF* pFont = U_MENU_pFont(14, TRUE);
  const S32 tw = U_MENU_s32TextWidth(pFont, acText);
  const bool remote = T_N_HISTORY_bRemoteViewOn() != FALSE;
  // The box is placed from its right edge: a text 40 wide starts the box at 981, and its 43 pixels
  // end at column 1023. The remote view uses a right edge further left.
  const S32 boxX = (remote ? 757 : 1021) - tw, textX = (remote ? 758 : 1024) - tw;
  U_MENU_vFill(pBitmap, BOX_FILL, boxX + 1, 48, tw + 1, 21);
  U_MENU_vOutline(pBitmap, BOX_FRAME, boxX, 47, tw + 3, 23);
  U_MENU_vText(pBitmap, BOX_TEXT, textX, 51, pFont, acText);
}

void T_N_HISTORY_vDrawQuickSweepInfoBox(BITMAP* pBitmap, PIXEL* pClipLeft) {
  if (pBitmap == nullptr) return;
  const S32 x = std::max<S32>(pClipLeft != nullptr ? *pClipLeft : 0, 160);
  char acText[160];
  const char* p = s_pcText(Quick_Sweep, acText, sizeof acText);
  const FONT_DEF* pFont = U_MENU_pFont(14, FALSE);
  // The text's width plus 12 pixels of margin on either side.
  s_vBox(pBitmap, x, 568, U_MENU_s32TextWidth(pFont, p) + 24, 30);
  U_MENU_vText(pBitmap, BOX_TEXT, x + 12, 577, pFont, p);
}

void T_N_HISTORY_vDrawPPIBoxes(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  // The range box stands 10 rows above the pane's bottom, or above the man-overboard bar.
  const S32 rangeX = T_N_HISTORY_bRemoteViewOn() ? 610 : 876;
  T_N_HISTORY_vDrawUnderReadoutBox(pBitmap, rangeX, T_N_HISTORY_s32LabelFloor(w.s32ClipBottom, rangeX, rangeX + 149) + 10);
  PIXEL clip[4] = {w.s32ClipLeft, w.s32ClipTop, w.s32ClipRight, w.s32ClipBottom};
  // Read once, so both tests below see the same setting even if a key changes it during the frame.
  const U32 setting = s_MSSObject.SweepingSetting;
  if (s_u32360HeadingOffsetEnabled != 0) T_N_HISTORY_vDrawOverlayCursorActionBox(pBitmap, clip);
  if (setting == ISOLATE_SWEEP_SETTING && psWindowSpec->currentLayer == SONAR_PPI_DISPLAY_VIEW_PRIORITY)
    T_N_HISTORY_vDrawIsolateActionBox(pBitmap, clip);
  T_N_HISTORY_vDrawSweepZoomInfoBox(pBitmap);
  if (setting == QUICK_SWEEP_ON) T_N_HISTORY_vDrawQuickSweepInfoBox(pBitmap, &clip[0]);
}

// Works back from the screen to the chart: the pan offset is turned by the heading, divided by the
// scale and taken from the boat's position. Nothing is published without a position or a scale.
void T_N_HISTORY_vPPICursorPosition(void) {
  if (!s_bNavInMSS) return;
  S32 lat = 0, lon = 0;
  float compass = 0.0f;
  const bool locked = s_bLocked();
  // The compass value read here just proves that a heading exists; the calculation uses the
  // smoothed one, to agree with the drawn overlay.
  const bool live = s_bS32("ILAT", &lat) && s_bS32("ILON", &lon) && (s_bSimulated() || s_bFloat("IHDC", &compass));
  if (!live && !locked) return;
  BOOLEAN active = FALSE, valid = FALSE;
  // With the cursor inactive, or its state unknown, an earlier waypoint choice is dropped before a
  // new position is published.
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &valid, nullptr) || !valid || !active) {
    T_N_HISTORY_vForgetCursorWaypoint();
    SONAR_SEAM(T_NAV_vUpdateCursorWaypoint)(0xFFFF);
  }
  const float ppm = s_fPixelsPerMM;
  if (!std::isfinite(ppm) || ppm <= 0.0f) return;
  float heading = s_fHeadingCompass;
  if (locked) {
    heading = s_fLockedHeading;
    lat = s_ptLockedPosition.y;
    lon = s_ptLockedPosition.x;
  } else if (s_bSimulated()) {
    if (!s_bFloat("IHDG", &heading)) heading = 0.0f;
  }
  GP_ROTCONTEXT rot{};
  gr_ResetRotationContext(&rot);
  // Turning by the full circle less the heading undoes the heading-up view and gives an offset in
  // chart directions. A heading of 90 turns it by 270.
  gr_SetRotationAngle(&rot, 360.0 - heading);
  POINT off = s_PPIDisplayDescriptor.s32CursorOffset;
  U_NAV_vRotatePoint(&rot, &off, &off);
  const double rx = std::trunc(off.x / static_cast<double>(ppm) + 0.5);
  const double ry = std::trunc(off.y / static_cast<double>(ppm) + 0.5);
  // The pan moves the boat away from the cursor, so the offset is subtracted: at 0.5 pixels per
  // metre and heading 0, a pan of 100 puts the cursor 200 metres below the boat's easting. The sum
  // is a double so it cannot overflow, and the loops below wrap it: 20038400 becomes -20038200.
  double easting = static_cast<double>(lon) - rx;
  while (easting > MERCATOR_HALF) easting -= MERCATOR_TURN;
  while (easting < -MERCATOR_HALF) easting += MERCATOR_TURN;
  // A northing does not wrap round, so it is limited to what the S32 item can hold.
  const double northing = std::clamp(static_cast<double>(lat) - ry, -2147483647.0, 2147483647.0);
  // The two coordinates go out before "ICLV" marks them valid.
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), static_cast<S32>(easting), P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), static_cast<S32>(northing), P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), TRUE, P_NORMAL);
}
