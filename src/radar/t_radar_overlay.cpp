/*
 * Paints what lies over the radar picture: editing aids, gain gauges, the centred message and two
 * blinking captions; it also puts up the standby message box. The layer callbacks read editor,
 * marker and range state from the other radar modules and draw it, with y growing upward and
 * bearings clockwise from the top. Each caption shares a timer, a tick count and a shown flag
 * between its functions. Loading starts the timer, registers the layers and shows the caption;
 * from then on every timer signal has to reach T_RADAR_OVERLAY_vBlinkTick, which moves the count
 * and requests a redraw when the flag flips.
 */
#include "radar/t_radar_overlay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "base/layer_id.h"
#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "radar/t_radar.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_readouts.h"
#include "radar/radar_seams.h"
#include "radar/u_radar.h"
#include "radar/u_radar_server.h"
#include "radar/t_radar_menus.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/dialog/u_dialog.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/info/t_info_box.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr COLOR kPreviewColor = 0xB596;

typedef const char* const OVERLAY_TEXT[DB_LANGUAGE_COUNT];
OVERLAY_TEXT kSetAngle = U_WSTRING_ENGLISH_TEXTS("Set Angle");
OVERLAY_TEXT kAdjustAngle = U_WSTRING_ENGLISH_TEXTS("Adjust Angle");
OVERLAY_TEXT kAdjustEbl = U_WSTRING_ENGLISH_TEXTS("Adjust EBL");
OVERLAY_TEXT kAdjustVrm = U_WSTRING_ENGLISH_TEXTS("Adjust VRM");
OVERLAY_TEXT kRain = U_WSTRING_ENGLISH_TEXTS("Rain");
OVERLAY_TEXT kSea = U_WSTRING_ENGLISH_TEXTS("Sea");
// The standby box's title and labels, read whole in the language's text form (16-bit in the
// 16-bit languages, as the message box measures them).
OVERLAY_TEXT kRadar = U_WSTRING_ENGLISH_TEXTS("Radar");
OVERLAY_TEXT kStandby = U_WSTRING_ENGLISH_TEXTS("Standby");
OVERLAY_TEXT kNone = U_WSTRING_ENGLISH_TEXTS("");
OVERLAY_TEXT kGain = U_WSTRING_ENGLISH_TEXTS("Gain");
OVERLAY_TEXT kOff = U_WSTRING_ENGLISH_TEXTS("Off");
OVERLAY_TEXT kAuto = U_WSTRING_ENGLISH_TEXTS("Auto");
OVERLAY_TEXT kRadarStandby = U_WSTRING_ENGLISH_TEXTS("Radar Standby");
OVERLAY_TEXT kSimulation = U_WSTRING_ENGLISH_TEXTS("Simulation");

const ICON* const kGaugeLevels[10] = {&Radar_Gauge_Level1_icon, &Radar_Gauge_Level2_icon, &Radar_Gauge_Level3_icon,
                                      &Radar_Gauge_Level4_icon, &Radar_Gauge_Level5_icon, &Radar_Gauge_Level6_icon,
                                      &Radar_Gauge_Level7_icon, &Radar_Gauge_Level8_icon, &Radar_Gauge_Level9_icon,
                                      &Radar_Gauge_Level10_icon};

// Blink state: written by the radar view task's timers, read by the frames.
std::atomic<BOOLEAN> s_bDisplayStandbyMessage{FALSE}, s_bDisplaySimMessage{FALSE};
std::atomic<U32> s_u32StandbyTicks{0}, s_u32SimTicks{0};
// A non-null timer pointer is also the mark that the caption is loaded: the bStandbyLoaded and
// bSimLoaded queries read it, and unloading does nothing when it is null.
TIMER_INFO* s_pStandbyTimer = nullptr;
TIMER_INFO* s_pSimTimer = nullptr;

COLOR Entry(U32 i) { return gCOLOR_pcolColorTable[i]; }
bool Unicode(void) { return U_WSTRING_bIsUnicodeLanguage() != 0; }
const FONT_DEF* Regular14(void) { return Unicode() ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr; }
// In the 16-bit languages one arialuni font serves both weights, so regular and bold text have the
// same width there. Measure and draw with the same helper, or boxes and centring drift apart.
const FONT_DEF* Bold14(void) { return Unicode() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr; }
const FONT_DEF* Bold17(void) { return Unicode() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }

// Sizes of zero or less are dropped here because the cast to U32 would turn them into huge ones: a
// width of -1 would become 4294967295.
void Fill(BITMAP* pBitmap, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT pt = {x, y};
  G_BOX_vDrawFilled(pBitmap, c, &pt, static_cast<U32>(w), static_cast<U32>(h));
}
void Put(BITMAP* pBitmap, COLOR c, S32 x, S32 y, const FONT_DEF* pFont, const char* pc) {
  POINT pt = {x, y};
  G_STRING_vPut(pBitmap, c, &pt, pFont, pc);
}
S32 Width(const FONT_DEF* pFont, DB_TEXT_TABLE t) { return static_cast<S32>(G_STRING_u32GetWidth(pFont, T_INFO_pcText(t))); }
void Icon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y) {
  POINT pt = {x, y};
  G_ICON_vPut(pBitmap, pIcon, &pt);
}
S32 IconH(const ICON* pIcon) { return static_cast<S32>(G_ICON_u32GetHeight(pIcon)); }

// The frame of a key help box of height h at y0, width w, at the right edge of the screen.
void Frame(BITMAP* pBitmap, S32 w, S32 y0, S32 h, bool bEditing) {
  const S32 x0 = 1024 - w;
  Fill(pBitmap, Entry(32), x0, y0, w, 2);
  Fill(pBitmap, Entry(32), x0, y0, 2, h);
  Fill(pBitmap, Entry(236), x0 + 2, y0 + 2, 1, h - 4);
  Fill(pBitmap, Entry(238), x0 + 3, y0 + 2, w - 5, 1);
  Fill(pBitmap, Entry(32), x0, y0 + h - 2, w, 2);
  Fill(pBitmap, Entry(236), x0 + 2, y0 + h - 3, bEditing ? w - 4 : w - 3, 1);
  Fill(pBitmap, Entry(32), 1022, y0, 2, h);
  Fill(pBitmap, Entry(238), 1021, y0 + 3, 1, h - 6);
  Fill(pBitmap, Entry(237), x0 + 3, y0 + 3, w - 6, h - 6);
}

// Degrees count clockwise from straight up, hence sine for x and cosine for y: length 500 at 90
// degrees ends 500 pixels to the right of a. The end point is rounded, not truncated, so lines
// mirrored about the centre stay symmetrical.
void Line(BITMAP* pBitmap, COLOR c, POINT a, S32 length, double degrees) {
  const double r = degrees * kPi / 180.0;
  POINT b = {a.x + static_cast<S32>(std::lround(length * std::sin(r))),
             a.y + static_cast<S32>(std::lround(length * std::cos(r)))};
  G_LINE_vDraw(pBitmap, c, &a, &b);
}

bool InsideClip(const BITMAP* p, double x, double y) {
  return x >= p->s32ClipLeft && x <= p->s32ClipRight && y >= p->s32ClipBottom && y <= p->s32ClipTop;
}

// The bearing line of marker m at b degrees, dashed, each dash twice.
void DashedBearing(BITMAP* pBitmap, POINT c, double b, U32 m) {
  const double D = s_fEblVrmDashLength[m], P = s_fEblVrmDashPlusSpaceLength[m];
  const double sn = std::sin(b * kPi / 180.0), cs = std::cos(b * kPi / 180.0);
  // Dash k starts k * P pixels out from the centre. The cap ends the loop even when P is 0, where
  // the start would never leave the clip.
  for (int k = 0; k < 10000; ++k) {
    const double x0 = c.x + k * P * sn, y0 = c.y + k * P * cs;
    // Only the start of a dash is tested, so the last one may reach past the edge. The centre
    // itself must lie inside the clip, since otherwise the loop ends at k = 0 with nothing drawn.
    if (!InsideClip(pBitmap, x0, y0)) break;
    POINT a = {static_cast<S32>(std::lround(x0)), static_cast<S32>(std::lround(y0))};
    POINT e = {static_cast<S32>(std::lround(c.x + (k * P + D) * sn)), static_cast<S32>(std::lround(c.y + (k * P + D) * cs))};
    G_LINE_vDraw(pBitmap, RADAR_MARKER_COLOR[m], &a, &e);
    // The second stroke thickens the dash to two pixels. It moves one row for a horizontal dash
    // and one column for the rest, because a horizontal dash shifted sideways would mostly cover
    // itself.
    const bool bHorizontal = a.y == e.y;
    POINT a2 = {a.x + (bHorizontal ? 0 : 1), a.y + (bHorizontal ? 1 : 0)};
    POINT e2 = {e.x + (bHorizontal ? 0 : 1), e.y + (bHorizontal ? 1 : 0)};
    G_LINE_vDraw(pBitmap, RADAR_MARKER_COLOR[m], &a2, &e2);
  }
}

// Allocates the timer on first use and keeps it, so a second call only starts the same timer
// again. The period is 1000 ms, the blink tick. Running out of timers is treated as fatal: it is
// logged and the unit reset is called.
void StartBlinkTimer(TIMER_INFO** ppTimer, SEMA sema, const char* pcWhat) {
  if (*ppTimer == nullptr) {
    *ppTimer = L_TIMER_Allocate();
    if (*ppTimer == nullptr) {
      ERROR_error("./Working/SOURCE/t_radar", __LINE__, pcWhat);
      U_RESET_vReset(0, 0);
      return;
    }
  }
  L_TIMER_Start(*ppTimer, 1000, 1000, sema);
}

// Returns false when there was no timer, which the unload paths take to mean that no layers need
// unregistering. Clearing the pointer lets the next start allocate afresh and keeps a released
// timer from being stopped twice.
bool StopBlinkTimer(TIMER_INFO** ppTimer) {
  if (*ppTimer == nullptr) return false;
  L_TIMER_Stop(*ppTimer);
  L_TIMER_Release(*ppTimer);
  *ppTimer = nullptr;
  return true;
}

// The left edge of the captions: the pane, right of the data-box column when it is on.
S32 CaptionX0(const WINDOW_LOCATION& w) {
  S32 L = w.s32ClipLeft;
  if (T_RADAR_DRAW_u32DataBoxOption() == DATA_BOXES_ON) L = std::max(L, static_cast<S32>(RADAR_SEAM(T_INFO_u32XOrigin)()));
  // Centres a caption 180 pixels wide between inclusive edges, hence 179. With L = 160 and a right
  // edge of 1023, x0 is 160 + 684 / 2 = 502; the caption covers 502 to 681 and leaves 342 pixels
  // on either side.
  return L + (w.s32ClipRight - L - 179) / 2;
}

}  // namespace

// Folds the offset into one octant, finds the step s (0 to 127) away from the nearer axis with the
// tangent table, then unfolds it by the signs and by which axis is nearer. The result must agree
// with the sectors T_RADAR_vFillArc works out for the same pixel, so change both together.
U32 T_RADAR_OVERLAY_u32Step(S32 dx, S32 dy) {
  const S32 ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  if (dx == 0 && dy == 0) return 0;
  const S32 lo = std::min(ax, ay), hi = std::max(ax, ay);
  U32 s = 0;
  if (lo != 0) {
    // The ratio is longer side over shorter, scaled by 65536; the 64-bit product keeps long
    // offsets from overflowing. Every fourth table entry is used, one for each 1024th of a turn.
    const float ratio = static_cast<float>((65536 * static_cast<S64>(hi)) / lo);
    while (s <= 126 && ratio <= fpTangentTable4096[4 * (s + 1)]) ++s;
  }
  // s within the octant next to the nearer axis; mirrored as the fill's octant walk does.
  if (dx == 0) return dy > 0 ? 0 : 512;
  // On an axis the shorter side is 0 and no ratio exists, so the four exact steps are returned
  // directly: (300, 0) gives 256 and (-300, 0) gives 768.
  if (dy == 0) return dx > 0 ? 256 : 768;
  const bool bSteep = ax <= ay;  // the octant next to the y axis
  // Each quadrant holds 256 steps. To the upper right, s = 10 gives step 10 beside the y axis and
  // 245 beside the x axis. The diagonal counts as steep, as in the fill.
  if (dx > 0 && dy > 0) return bSteep ? s : 255 - s;
  if (dx < 0 && dy > 0) return bSteep ? 1023 - s : 768 + s;
  if (dx < 0 && dy < 0) return bSteep ? 512 + s : 767 - s;
  return bSteep ? 511 - s : 256 + s;
}

// Walks a single octant (0 <= x <= y) row by row and mirrors each pixel into the other seven, so
// the table search runs once for eight pixels. Both ends are taken modulo 1024, and equal ends
// fill just that one step.
void T_RADAR_vFillArc(BITMAP* pBitmap, POINT c, U32 u32From, U32 u32To) {
  const U32 A = u32From & 1023, span = (u32To - u32From) & 1023;
  auto put = [&](S32 X, S32 Y, U32 s) {
    // Measuring from A modulo 1024 lets the arc cross the top. From 1000 to 20 the span is 44:
    // step 5 lies 29 past the start and is filled, step 500 lies 524 past it and is not.
    if (((s - A) & 1023) <= span) G_PIXEL_vPutAlpha(pBitmap, c.x + X, c.y + Y, 0xFFFF, 51);
  };
  S32 s32StartX = 0;
  U32 u32StartSector = 0;
  for (S32 y = 299; y >= 1; --y) {
    S32 s32NextX = s32StartX;
    U32 u32NextSector = u32StartSector;
    bool bFirst = true;
    U32 s = u32StartSector;
    S32 r2 = s32StartX * s32StartX + y * y;
    for (S32 x = s32StartX; x <= y; ++x) {
      // Keeps x * x + y * y up to date without multiplying afresh, since the square grows by 2 * x
      // - 1 from x - 1 to x. The first pixel of a row already has its full value.
      if (x != s32StartX) r2 += 2 * x - 1;
      // Leaves out the 3 by 3 pixels around the centre, whose squared distances are 0, 1 and 2.
      if (r2 < 4) continue;
      if (r2 > 90000) break;
      // On the axes the mirrored pixels coincide, so four are put instead of eight; blending one
      // twice would make it brighter. This branch also keeps x = 0 out of the division below.
      if (x == 0) {
        put(0, y, 0);
        put(0, -y, 512);
        put(y, 0, 256);
        put(-y, 0, 768);
      } else {
        // As x grows along a row the ratio falls, so s only has to move forward. The product fits
        // 32 bits because y is at most 299.
        const float ratio = static_cast<float>((65536 * y) / x);
        while (s <= 126 && ratio <= fpTangentTable4096[4 * (s + 1)]) ++s;
        put(x, y, s);
        put(-x, y, 1023 - s);
        put(-x, -y, 512 + s);
        put(x, -y, 511 - s);
        // On the diagonal, swapping x and y gives the same pixel, which must not be blended a
        // second time.
        if (x != y) {
          put(y, x, 255 - s);
          put(-y, x, 768 + s);
          put(-y, -x, 767 - s);
          put(y, -x, 256 + s);
        }
      }
      if (bFirst) {
        s32NextX = x;
        u32NextSector = s;
        bFirst = false;
      }
    }
    s32StartX = s32NextX;
    u32StartSector = u32NextSector;
  }
}

void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* pBitmap) {
  const FONT_DEF* f = Regular14();
  // The 66 pixels hold the icon column and margins: text starts 53 in, leaving 13 to its right. A
  // widest text of 80 gives 146, raised to the minimum of 156; one of 120 gives 186.
  const S32 w = std::max(std::max(Width(f, kSetAngle), Width(f, kAdjustAngle)) + 66, 156);
  const S32 x0 = 1024 - w;
  Frame(pBitmap, w, 530, 70, false);
  Icon(pBitmap, &Radar_KeyHelp_Check_icon, x0 + 3, 533);
  Put(pBitmap, Entry(35), x0 + 53, 543, f, T_INFO_pcText(kSetAngle));
  Icon(pBitmap, &Radar_KeyHelp_LeftRight_icon, x0 + 3, 533 + IconH(&Radar_KeyHelp_UpDown_icon));
  Put(pBitmap, Entry(35), x0 + 53, 574, f, T_INFO_pcText(kAdjustAngle));
}

void T_RADAR_vDrawEditingBox(BITMAP* pBitmap) {
  const FONT_DEF* f = Regular14();
  const S32 w = std::max(std::max({Width(f, kAdjustEbl), Width(f, kAdjustVrm), Width(f, kSetAngle)}) + 66, 156);
  const S32 x0 = 1024 - w;
  Frame(pBitmap, w, 500, 100, true);
  // Rows are stacked from the bottom up, each raised by the height of the icon below it, while the
  // text rows sit at fixed heights. An icon of another height would need the text positions and
  // the frame adjusted too.
  S32 y = 503;
  Icon(pBitmap, &Radar_KeyHelp_Check_icon, x0 + 3, y);
  Put(pBitmap, Entry(35), x0 + 53, 513, f, T_INFO_pcText(kSetAngle));
  y += IconH(&Radar_KeyHelp_Check_icon);
  Icon(pBitmap, &Radar_KeyHelp_UpDown_icon, x0 + 3, y);
  Put(pBitmap, Entry(35), x0 + 53, 544, f, T_INFO_pcText(kAdjustVrm));
  y += IconH(&Radar_KeyHelp_UpDown_icon);
  Icon(pBitmap, &Radar_KeyHelp_LeftRight_icon, x0 + 3, y);
  Put(pBitmap, Entry(35), x0 + 53, 575, f, T_INFO_pcText(kAdjustEbl));
}

void T_RADAR_vDrawRadarOverlayLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  const WINDOW_LOCATION w = psWindowSpec->drawWindow;
  // The bitmap's clip is narrowed for this layer only, so the old left edge is kept and put back
  // at the end. An early return added in between would leave later drawing clipped.
  const S32 s32SavedLeft = pBitmap->s32ClipLeft;
  S32 left = w.s32ClipLeft;
  const U32 X = RADAR_SEAM(T_INFO_u32XOrigin)();
  // A negative left edge is raised to 0 before the unsigned comparison; cast as it is, it would
  // look larger than the origin and the data-box column would not be kept clear.
  if (T_RADAR_DRAW_u32DataBoxOption() == DATA_BOXES_ON && static_cast<U32>(std::max(left, 0)) < X) left = 160;
  pBitmap->s32ClipLeft = left;
  const RADAR_EDITOR_STATE st = T_RADAR_CURSOR_State();
  const POINT c = T_RADAR_DRAW_ptCentre();
  if (st.bHeadingLineAdjustmentInProgress) {
    T_RADAR_vDrawOverlayCursorActionBox(pBitmap);
    for (S32 x : {c.x - 1, c.x}) {
      POINT a = {x, c.y}, b = {x, w.s32ClipTop};
      G_LINE_vDraw(pBitmap, RADAR_HEADING_LINE_COLOR, &a, &b);
    }
    const S32 d = st.s32HeadingLineAdjustment - st.s32SavedHeadingLineAdjustment;
    if (d != 0) {
      // The adjustment counts 3600 to the turn on CHIRP and 1024 otherwise. A change of +100
      // therefore previews 10 degrees anticlockwise on CHIRP and about 35.2 degrees on the others,
      // because of the minus sign.
      const double turn = T_RADAR_DRAW_bIsChirp() ? 3600.0 : 1024.0;
      Line(pBitmap, kPreviewColor, c, 500, -d * 360.0 / turn);
    }
  } else if (st.bEblVrmInProgress && (st.u8EblVrm == 1 || st.u8EblVrm == 2)) {
    // The editor numbers the markers 1 and 2 while the marker arrays start at 0. The condition
    // above admits no other number, so the subtraction cannot wrap.
    const U32 m = st.u8EblVrm - 1u;
    T_RADAR_vDrawEditingBox(pBitmap);
    const float b = T_RADAR_DRAW_fEbl(m), v = T_RADAR_DRAW_fVrm(m), range = T_RADAR_DRAW_fRangeNM();
    if (std::isfinite(b)) DashedBearing(pBitmap, c, b, m);
    if (std::isfinite(v) && range > 0.0f) {
      // The range setting spans 300 pixels: a marker at 1.5 with a range of 6 gives 1.5 * 600 / 6
      // * 0.5 = 75 pixels. The range has been checked to be above 0 before the division.
      const double dr = v * 600.0 / range * 0.5;
      // Bounds the radius before the cast, as converting a double too large for S32 is undefined.
      if (dr >= 0 && dr < 1e6) {
        const S32 r = static_cast<S32>(dr);
        T_RADAR_DRAW_vDashedRing(pBitmap, c, r, m);
        if (T_RADAR_DRAW_bIsChirp() && std::isfinite(b)) {
          const double a = b * kPi / 180.0;
          // The cursor goes where the ring meets the bearing line, so both values must be finite.
          // Half the icon's size is taken off to centre it on that point.
          const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&WhiteCursor_icon)), ih = IconH(&WhiteCursor_icon);
          Icon(pBitmap, &WhiteCursor_icon, c.x + static_cast<S32>(std::lround(r * std::sin(a))) - iw / 2,
               c.y + static_cast<S32>(std::lround(r * std::cos(a))) - ih / 2);
        }
      }
    }
  } else if (st.bSectorBlankingInProgress) {
    T_RADAR_vDrawOverlayCursorActionBox(pBitmap);
    Line(pBitmap, 0xFFFF, c, 500, st.u32SectorBlankingStart * 360.0 / 1024.0);
    if (st.s8SectorFillDirection != 0) {
      const U32 end = st.eSectorBlankingState == SECTOR_BLANKING_STATE_END ? st.u32SectorBlankingEnd : 0;
      Line(pBitmap, 0xFFFF, c, 500, end * 360.0 / 1024.0);
      // The fill runs clockwise from its first bearing to its second, so a sector laid out the
      // other way swaps its ends. Start 100 and end 50 with a negative direction fill 50 to 100,
      // not the 974 steps around the far side.
      if (st.s8SectorFillDirection > 0) T_RADAR_vFillArc(pBitmap, c, st.u32SectorBlankingStart, st.u32SectorBlankingEnd);
      else T_RADAR_vFillArc(pBitmap, c, st.u32SectorBlankingEnd, st.u32SectorBlankingStart);
    }
  }
  pBitmap->s32ClipLeft = s32SavedLeft;
  T_RADAR_READOUTS_vResetDrawState();
}

void T_RADAR_vDrawGainGauges(BITMAP* pBitmap, const WINDOW_LOCATION& pane) {
  struct Gauge {
    const char* id;
    DB_TEXT_TABLE label;
    DB_TEXT_TABLE zero;
    S32 labelY;
  };
  // Each row ties a database item to its label, the word shown for a value of 0, and the label's
  // height above the pane's bottom. The heights are 101 apart, the same as the height of the
  // shaded boxes, so the boxes stack without overlap.
  const Gauge gauges[3] = {{"SRFC", kRain, kOff, 134}, {"CRSC", kSea, kAuto, 235}, {"CRGN", kGain, kAuto, 336}};
  const S32 x = pane.s32ClipRight - 114, bottom = pane.s32ClipBottom;
  const S32 H = IconH(&Radar_Gauge_Inactive_icon), W = static_cast<S32>(G_ICON_u32GetWidth(&Radar_Gauge_Inactive_icon));
  for (const Gauge& g : gauges) {
    const S32 labelY = bottom + g.labelY, iconY = labelY - 5 - H;
    POINT box = {x, iconY - 9};
    G_BOX_vDrawFilledAlpha(pBitmap, Entry(32), &box, static_cast<U32>(W), 101, 51);
    Put(pBitmap, Entry(35), x, labelY, Bold14(), T_INFO_pcText(g.label));
    for (S32 dy : {3, 4}) Fill(pBitmap, Entry(237), x, labelY - dy, pane.s32ClipRight - 17 - x + 1, 1);
    const char id[5] = {g.id[0], g.id[1], g.id[2], g.id[3], 0};
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    if (v >= 1) {
      char ac[32];
      // Only half the buffer is offered to snprintf because the next call widens the text in
      // place, and 16-bit characters need twice the room.
      snprintf(ac, 16, "%u", v);
      U_WSTRING_vReplaceNarrowWithWide(ac);
      Put(pBitmap, Entry(241), x, labelY - 18, Bold14(), ac);
      Icon(pBitmap, &Radar_Gauge_Active_icon, x, iconY);
      // One level picture covers ten values: 1 to 10 show the first, 11 the second, 91 and above
      // the tenth. The v >= 1 test keeps the unsigned v - 1 from wrapping, and the cap protects
      // the table from values over 100.
      Icon(pBitmap, kGaugeLevels[std::min<U32>((v - 1) / 10, 9)], x, iconY);
    } else {
      Put(pBitmap, Entry(241), x, labelY - 18, Bold14(), T_INFO_pcText(g.zero));
      Icon(pBitmap, &Radar_Gauge_Inactive_icon, x, iconY);
    }
  }
}

void T_RADAR_vDrawMessage(BITMAP* pBitmap) {
  // The pointer is null when the view task has no message, so the layer then draws nothing.
  const char* pc = T_RADAR_pcMessageShowing();
  if (pc == nullptr) return;
  if (T_RADAR_bMessageGenericFormat()) {
    U_DIALOG_vDrawDialogGenericNotification(pBitmap, pc);
  } else {
    U_DIALOG_vDrawDialog(pBitmap, pc, Unicode() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr,
                         nullptr, nullptr, static_cast<JUSTIFICATION>(3), static_cast<JUSTIFICATION>(3));
  }
}

void T_RADAR_vDrawMessageLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { T_RADAR_vDrawMessage(pBitmap); }

void T_RADAR_vDrawStandbyMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // The layers stay registered through the hidden phase; blinking is only this flag, read afresh
  // at each draw.
  if (!s_bDisplayStandbyMessage.load()) return;
  const S32 x0 = CaptionX0(psWindowSpec->drawWindow), y0 = pBitmap->pixels_high_full_screen - 35;
  Fill(pBitmap, Entry(32), x0, y0, 180, 1);
  Fill(pBitmap, Entry(241), x0 + 2, y0 + 3, 176, 30);
  Fill(pBitmap, Entry(240), x0, y0 + 1, 2, 34);
  Fill(pBitmap, Entry(240), x0, y0 + 33, 180, 2);
  Fill(pBitmap, Entry(242), x0 + 1, y0 + 1, 179, 1);
  Fill(pBitmap, Entry(242), x0 + 2, y0 + 2, 178, 1);
  Fill(pBitmap, Entry(242), x0 + 178, y0 + 2, 1, 31);
  Fill(pBitmap, Entry(242), x0 + 179, y0 + 2, 1, 32);
  const char* pc = T_INFO_pcText(kRadarStandby);
  const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(Bold17(), pc));
  // Centres the text in the 180 pixels: a width of 120 starts 30 in. Text wider than the caption
  // starts left of it, but not left of the screen.
  Put(pBitmap, Entry(32), std::max(0, x0 + (180 - tw) / 2), y0 + 11, Bold17(), pc);
}

void T_RADAR_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!s_bDisplaySimMessage.load()) return;
  // Same box as the standby caption but at the bottom of the screen, rows 0 to 34, so both can
  // show at once.
  const S32 x0 = CaptionX0(psWindowSpec->drawWindow);
  Fill(pBitmap, Entry(236), x0, 0, 2, 34);
  Fill(pBitmap, Entry(236), x0, 32, 180, 2);
  Fill(pBitmap, Entry(32), x0, 34, 180, 1);
  Fill(pBitmap, Entry(237), x0 + 2, 2, 176, 30);
  Fill(pBitmap, Entry(238), x0 + 1, 0, 178, 1);
  Fill(pBitmap, Entry(238), x0 + 2, 1, 178, 1);
  Fill(pBitmap, Entry(238), x0 + 178, 0, 1, 32);
  Fill(pBitmap, Entry(238), x0 + 179, 0, 1, 33);
  const char* pc = T_INFO_pcText(kSimulation);
  const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(Bold17(), pc));
  Put(pBitmap, Entry(35), std::max(0, x0 + (180 - tw) / 2), 9, Bold17(), pc);
}

// Loads or unloads the caption for the full radar view and the right pane of the split view
// together; the two registrations must be undone as a pair. Loading again while loaded restarts
// the timer and the blink phase.
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bRadarStandby) {
  if (bRadarStandby) {
    StartBlinkTimer(&s_pStandbyTimer, SEMA_TIMER_RADAR_STANDBY_MSG, "T_RADAR_vStartTimer Standby Msg Timer- Out of timers");
    U_VIEW_bRegisterLayer(T_RADAR_vDrawStandbyMessage, RADAR_STANDBY_MESSAGE_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawStandbyMessage, RADAR_STANDBY_SPLIT_MESSAGE_LAYER,
                               RADAR_PLUS_CHART_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr,
                               SPLIT_RIGHT_WINDOW, FCID("SZRC"));
    // Starting at tick 0 and shown, the caption stays up through ticks 1 and 2 and goes out at
    // tick 3, so its first showing lasts the full three seconds.
    s_u32StandbyTicks = 0;
    s_bDisplayStandbyMessage = TRUE;
  } else {
    // Without a timer nothing was loaded, so the layers and the view are left alone.
    if (!StopBlinkTimer(&s_pStandbyTimer)) return;
    U_VIEW_bUnRegisterLayer(RADAR_STANDBY_MESSAGE_LAYER);
    U_VIEW_bUnRegisterLayerSplit(RADAR_STANDBY_SPLIT_MESSAGE_LAYER, SPLIT_RIGHT_WINDOW);
    s_bDisplayStandbyMessage = FALSE;
  }
  // Asks for a redraw so the change appears without waiting for a blink tick.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_RADAR_vLoadSimMessageLayer(BOOLEAN bTransmit) {
  if (bTransmit) {
    StartBlinkTimer(&s_pSimTimer, SEMA_TIMER_RADAR_SIM_MSG, "T_RADAR_vStartTimer Simulation Msg Timer- Out of timers");
    U_VIEW_bRegisterLayer(T_RADAR_vDrawSimMessage, RADAR_SIM_MESSAGE_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawSimMessage, RADAR_SIM_SPLIT_MESSAGE_LAYER, RADAR_PLUS_CHART_VIEW_PRIORITY, 0,
                               0, TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
    s_u32SimTicks = 0;
    s_bDisplaySimMessage = TRUE;
  } else {
    if (!StopBlinkTimer(&s_pSimTimer)) return;
    U_VIEW_bUnRegisterLayer(RADAR_SIM_MESSAGE_LAYER);
    U_VIEW_bUnRegisterLayerSplit(RADAR_SIM_SPLIT_MESSAGE_LAYER, SPLIT_RIGHT_WINDOW);
    s_bDisplaySimMessage = FALSE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Counts 0 to 10 and round again, separately for each caption. The load and the store are two
// steps, so ticks for one caption must come from one thread or a count could be lost.
void T_RADAR_OVERLAY_vBlinkTick(BOOLEAN bStandby) {
  std::atomic<U32>& ticks = bStandby ? s_u32StandbyTicks : s_u32SimTicks;
  std::atomic<BOOLEAN>& shown = bStandby ? s_bDisplayStandbyMessage : s_bDisplaySimMessage;
  const U32 t = (ticks.load() + 1) % 11;  // ticks 0, 1, 2 shown; 3 to 10 hidden
  ticks = t;
  const BOOLEAN bNow = t < 3 ? TRUE : FALSE;
  // A redraw is requested only on a change, at ticks 3 and 0, and not for the other nine ticks of
  // the cycle.
  if (bNow != shown.load()) {
    shown = bNow;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

BOOLEAN T_RADAR_OVERLAY_bStandbyShown(void) { return s_bDisplayStandbyMessage.load(); }
BOOLEAN T_RADAR_OVERLAY_bSimShown(void) { return s_bDisplaySimMessage.load(); }
BOOLEAN T_RADAR_OVERLAY_bStandbyLoaded(void) { return s_pStandbyTimer != nullptr ? TRUE : FALSE; }
BOOLEAN T_RADAR_OVERLAY_bSimLoaded(void) { return s_pSimTimer != nullptr ? TRUE : FALSE; }
void T_RADAR_OVERLAY_vStop(void) {
  StopBlinkTimer(&s_pStandbyTimer);
  StopBlinkTimer(&s_pSimTimer);
  // With both flags cleared the draw callbacks return at once, even if a frame still calls them.
  s_bDisplayStandbyMessage = s_bDisplaySimMessage = FALSE;
}

void T_RADAR_vDisplayInPaneMessage(BOOLEAN bDisplay) {
  if (!bDisplay) {
    // Removal goes by the power icon and by the "Standby" text, both of which appear in either box
    // below, so the caller need not know which one was up. Keep them in step if a box changes.
    T_MESSAGEBOX_vRemoveAllMatchingIcon(&Radar_Power_icon);
    T_MESSAGEBOX_vRemoveAllMatching(T_INFO_pcText(kStandby));
    return;
  }
  // In the split view the box is tied to the right pane and its "SZRC" item; otherwise it belongs
  // to the full window with no item.
  const bool bSplit = U_VIEW_eCurrentView() == RADAR_PLUS_CHART_VIEW_PRIORITY;
  const U32 fcid = bSplit ? FCID("SZRC") : 0;
  const SPLIT_WINDOW_TYPE ePane = bSplit ? SPLIT_RIGHT_WINDOW : SPLIT_FULL_WINDOW;
  const U32 state = T_RADAR_u32State();
  // The state is read once, so both tests see the same value. States other than ready and standby
  // put up no box and leave existing ones in place.
  if (state == RADAR_STATE_READY) {
    T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(T_INFO_pcText(kRadar), T_INFO_pcText(kStandby), nullptr,
                                                          T_INFO_pcText(kOff), &Radar_Power_icon,
                                                          T_RADAR_SERVER_CHIRP_vPowerDownRadar, T_INFO_pcText(kNone),
                                                          &Radar_Transmit_icon, T_RADAR_vStartChirpTransmit, TRUE, 0,
                                                          fcid, ePane);
  } else if (state == RADAR_STATE_STANDBY) {
    T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(T_INFO_pcText(kRadar), T_INFO_pcText(kNone), &Radar_Power_icon,
                                                          T_INFO_pcText(kNone), nullptr, nullptr, T_INFO_pcText(kStandby),
                                                          nullptr, T_RADAR_vConnectToRadar, FALSE, 0, fcid, ePane);
  }
}
