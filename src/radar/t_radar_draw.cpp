/*
 * Paints the radar pane of a frame and holds the view state it is painted from. The radar view
 * task stores states, settings, markers and picture copies through the small setters, and
 * T_RADAR_vDrawView reads them back in the view task. Slowly changing marks are kept in a prebuilt
 * static layer, rebuilt when a request count, the model, the ring count or the pane geometry
 * differs from the last build. Each frame copies that layer, colours the echoes over it, then adds
 * lines, overlays, readouts and finally the status dialog, so the painting order decides what
 * covers what. Screen y grows upward here: a pane's top is larger than its bottom.
 */
#include "radar/t_radar_draw.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/layer_id.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_arc.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_circle.h"
#include "gfx/raster/g_line.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "radar/t_radar.h"
#include "radar/radar_seams.h"
#include "radar/u_radar.h"
#include "ui/dialog/u_dialog.h"
#include "ui/dialog/u_dialog_bars.h"
#include "chart/task/t_chart_types.h"
#include "engine/gr/gr_context.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_overlay.h"
#include "radar/t_radar_readouts.h"
#include "ui/info/t_info_box.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Dash length in pixels along the ring, by marker index 0 or 1.
const float s_fEblVrmDashLength[2] = {14.0f, 5.0f};
// Dash and gap together, in pixels: the gaps are 4 for marker 0 and 5 for marker 1. It is also the
// smallest radius at which a ring is drawn.
const float s_fEblVrmDashPlusSpaceLength[2] = {18.0f, 10.0f};

// Rows are the palette setting, columns the pulse sample value 0 to 8. Column 0 is not painted by
// ColorBitmap, and column 8, the blanked-sector sample, has the same colour in each row.
const COLOR s_aRadarColorPalette[4][9] = {
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0xC618},
    {0x0000, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0x4F2B, 0xC618},
    {0x0000, 0x23E5, 0x23E5, 0x23E5, 0x6705, 0x6705, 0x6705, 0xFFE5, 0xC618},
    {0x0000, 0x43A2, 0x45E2, 0x4765, 0xFF05, 0xFFE5, 0xC005, 0xF800, 0xC618},
};

namespace {
// A CHIRP palette filled between its telling entries by linear steps in RGB.
struct ChirpPalettes {
  // Row 0 and entry 0 of each row stay zero from the memset; the constructor fills rows 1 to 5,
  // entries 1 to 255.
  COLOR c[6][256];
  ChirpPalettes() {
    std::memset(c, 0, sizeof c);
    struct Stop {
      int at;
      COLOR color;
    };
    // Each row needs six stops in rising order that reach 255. Rows with fewer distinct stops
    // repeat the one at 255 as padding.
    const Stop rows[5][6] = {
        {{1, 0x04D3}, {8, 0x069A}, {64, 0x97EE}, {128, 0xFAE0}, {173, 0xF800}, {255, 0xF800}},
        {{1, 0x0471}, {8, 0x0575}, {64, 0xA7F4}, {128, 0xFFE0}, {255, 0x7800}, {255, 0x7800}},
        {{1, 0xDB60}, {8, 0xC380}, {64, 0xF580}, {128, 0xFFA0}, {161, 0xFF40}, {255, 0xFF40}},
        {{1, 0xFEC0}, {8, 0xFE60}, {64, 0xEB80}, {128, 0xD841}, {255, 0x9880}, {255, 0x9880}},
        {{1, 0x0A61}, {8, 0x0AA1}, {64, 0x0460}, {128, 0x0660}, {173, 0x07E0}, {255, 0x07E0}},
    };
    for (int p = 0; p < 5; ++p)
      for (int k = 0; k + 1 < 6; ++k) {
        const Stop a = rows[p][k], b = rows[p][k + 1];
        // Both ends are included, so a shared stop is written twice with the same colour. Example
        // from the first row: 0x04D3 at 1 is green 38, blue 19 and 0x069A at 8 is green 52, blue
        // 26, so entry 2 gets green 40, blue 20, which is 0x0514.
        for (int i = a.at; i <= b.at; ++i) {
          // A padding stop has b.at equal to a.at; t is then 0 instead of a division by zero.
          const double t = b.at == a.at ? 0.0 : static_cast<double>(i - a.at) / (b.at - a.at);
          auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
          // The channels are split as 5, 6 and 5 bits and interpolated separately; stepping the
          // packed value would carry from one channel into the next.
          const int r = ch(a.color >> 11, b.color >> 11), g = ch((a.color >> 5) & 63, (b.color >> 5) & 63),
                    bl = ch(a.color & 31, b.color & 31);
          c[p + 1][i] = static_cast<COLOR>(r << 11 | g << 5 | bl);
        }
      }
  }
};
const ChirpPalettes s_Chirp;
}  // namespace

const COLOR (&s_aChirpRadarColorPalette)[6][256] = s_Chirp.c;

namespace {

// View state, written by the radar view task and read by the view task's frames.
std::atomic<U32> s_u32ModelCode{0};
std::atomic<U32> s_eRadarState{RADAR_STATE_NOT_PRESENT};
std::atomic<U32> s_u32RangeIdx{0};
std::atomic<U8> s_u8NumberOfRangeRings{0};
std::atomic<U32> s_eRadarColorPalette{1};
std::atomic<BOOLEAN> s_bRangeRingOverlayOn{TRUE}, s_bBearingScaleOn{TRUE}, s_bHeadingVectorOn{TRUE};
std::atomic<U32> s_eDataBoxOption{0};
// Sector edges in 1024ths of a turn; equal values mean that there is no sector to mark.
std::atomic<U32> s_u32SectorBlankingStart{0}, s_u32SectorBlankingEnd{0};
// Bearings in degrees clockwise from straight up, or RADAR_MARKER_NOT_PLACED.
std::atomic<float> s_fEbl[2] = {RADAR_MARKER_NOT_PLACED, RADAR_MARKER_NOT_PLACED};
// Ring distances in the unit of the range "CRRG"; 0 is not drawn either.
std::atomic<float> s_fVrm[2] = {RADAR_MARKER_NOT_PLACED, RADAR_MARKER_NOT_PLACED};
// Seconds left; any value above 0 brings up the standby time dialog on a CHIRP model.
std::atomic<U32> s_u32TimedTransmitPauseRemaining{0};
// The T_RADAR_u32Now time at which the waiting began, 0 while not waiting.
std::atomic<U32> s_u32WaitingToConnect{0};
// Requests for a new static layer (a setting, the range or the model changed), counted: the
// frame keeps the count its layer was built for, so a request made while a layer is being built
// is never lost.
std::atomic<U32> s_u32PreDrawRequests{1};
// Forces a rebuild of the static layer like a request does; set when the data box option arrives
// and when the display centre moves sideways.
std::atomic<BOOLEAN> s_bDataBoxOptionChanged{FALSE};
std::atomic<DB_TEXT_TABLE> s_pDialog{nullptr};
std::atomic<float> s_fRadarRangeInterval{0.0f};
// The pane of the last frame, kept for T_RADAR_DRAW_CursorWindow. The start values cover the whole
// 1024 x 600 screen.
std::atomic<S32> s_CursorWindow[4] = {0, 599, 1023, 0};  // left, top, right, bottom

// The picture copy and the static layer.
std::unique_ptr<RADAR_IMAGE_DATA_STRUCT> s_pRadarImageData;
// What ColorBitmap paints: the copy above or a picture lent through T_RADAR_DRAW_vUsePicture.
// While it is null no echoes are painted.
std::atomic<const RADAR_IMAGE_DATA_STRUCT*> s_pPicture{nullptr};
BITMAP s_PreDrawnBitmap;
std::unique_ptr<U32[]> s_PreDrawnBuffer;
BOOLEAN s_bBitmapInit = FALSE;
// Start values that are meant to match no real view or left edge, so the first frame builds the
// layer.
S32 eLastView = -99;
U32 u32LeftEdge = 0xFFFFFFFF;
POINT s_ptCentre = {512, 300};
S32 s_s32LastCentreX = -1;
// What the static layer was last built for (view task only).
U32 s_u32BuiltRequest = 0, s_u32BuiltModel = 0;
U8 s_u8BuiltRings = 0;

bool IsChirp(void) { return U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode.load()) != 0; }
bool IsPulse(void) { return U_RADAR_SERVER_bIsPulsaRadar(s_u32ModelCode.load()) != 0; }

// True when the data boxes are on and the pane begins left of the information column's origin.
// Centre and ColorBitmap must both use this test, or the echoes would part from the rings and
// lines.
bool DataBoxesShift(const WINDOW_LOCATION& w) {
  return s_eDataBoxOption.load() == DATA_BOXES_ON && static_cast<U32>(w.s32ClipLeft) < RADAR_SEAM(T_INFO_u32XOrigin)();
}

// The pane's middle, moved 80 pixels right when the data boxes take room. For the full screen of
// 1024 x 600 this gives (512, 300), or (592, 300) with the shift.
POINT Centre(const WINDOW_LOCATION& w) {
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1, height = w.s32ClipTop - w.s32ClipBottom + 1;
  POINT c = {w.s32ClipLeft + width / 2, w.s32ClipBottom + height / 2};
  if (DataBoxesShift(w)) c.x += 80;
  return c;
}

// Ring i has the diameter 600 / n * i, so 4 rings give 150, 300, 450 and 600. With n = 0 the loop
// does not run and nothing is divided.
void DrawRings(BITMAP* pBitmap, POINT c, U8 n) {
  for (U32 i = 1; i <= n; ++i) {
    const U32 d = 600 / n * i;
    // Two circles with diameters one pixel apart make the line thicker.
    G_CIRCLE_vDraw(pBitmap, RADAR_RANGE_RING_COLOR, &c, d - 1);
    G_CIRCLE_vDraw(pBitmap, RADAR_RANGE_RING_COLOR, &c, d);
  }
}

void DrawHeadingLine(BITMAP* pBitmap, POINT c, const WINDOW_LOCATION& w) {
  // Two neighbouring columns, from the centre up to the pane's top edge, give a line two pixels
  // wide.
  for (S32 x : {c.x - 1, c.x}) {
    POINT a = {x, c.y}, b = {x, w.s32ClipTop};
    G_LINE_vDraw(pBitmap, RADAR_HEADING_LINE_COLOR, &a, &b);
  }
}

// The bearing scale centred on the display centre, unrotated.
void DrawBearingScale(BITMAP* pBitmap, POINT c) {
  // Half the icon's size is taken off so that its middle, not its corner, falls on the centre.
  const POINT at = {c.x - static_cast<S32>(G_ICON_u32GetWidth(&Radar_BearingScale_icon)) / 2,
                    c.y - static_cast<S32>(G_ICON_u32GetHeight(&Radar_BearingScale_icon)) / 2};
  G_ICON_vPut(pBitmap, &Radar_BearingScale_icon, &at);
}

// The static layer for the model and ring count the frame works with.
void BuildStaticLayer(const WINDOW_LOCATION& w, U32 u32Model, U8 u8Rings) {
  // Cleared first, because marks from the previous build would otherwise remain; a model of
  // neither family leaves the layer empty.
  G_BMP_vSet(&s_PreDrawnBitmap, 0);
  const POINT c = Centre(w);
  // On CHIRP models only the heading line lies beneath the echoes; T_RADAR_vDrawView draws their
  // rings and bearing scale over the picture. On pulse models all three marks are in this layer
  // and echoes cover them.
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(u32Model)) {
    if (s_bHeadingVectorOn.load()) DrawHeadingLine(&s_PreDrawnBitmap, c, w);
  } else if (U_RADAR_SERVER_bIsPulsaRadar(u32Model)) {
    if (s_bRangeRingOverlayOn.load()) DrawRings(&s_PreDrawnBitmap, c, u8Rings);
    DrawHeadingLine(&s_PreDrawnBitmap, c, w);
    if (s_bBearingScaleOn.load()) DrawBearingScale(&s_PreDrawnBitmap, c);
  }
}

// Walks the pane's pixels and looks up the picture sample for each, so scaling leaves no holes.
// Row and column are found by stepping f picture pixels per screen pixel from the start indexes Q
// and P.
void ColorBitmap(BITMAP* pBitmap, const WINDOW_LOCATION& win) {
  const RADAR_IMAGE_DATA_STRUCT* pPicture = s_pPicture.load();
  if (pPicture == nullptr) return;
  const bool bChirp = IsChirp();
  // Picture pixels per screen pixel. At 0.8 the 600 rows of a full-height pane cover 480 pulse
  // picture rows; a CHIRP picture is shown one to one.
  const double f = bChirp ? 1.0 : (IsPulse() ? 0.8 : 1.0);
  // The picture index that falls on the display centre, for a picture side of 1280 or 1024.
  const S32 Z = bChirp ? 639 : 511;
  const S32 w = win.s32ClipRight - win.s32ClipLeft + 1, h = win.s32ClipTop - win.s32ClipBottom + 1;
  S32 V = win.s32ClipLeft + w / 2;
  S32 O = 0;
  if (DataBoxesShift(win)) {
    V += 80;
    O = 160;
  }
  // Distance from the pane's left edge to the centre column. With a width of 1024 and the shift it
  // is 160 + 864 / 2 = 592, the same column as in Centre.
  const S32 H = O + (w - O) / 2;
  // L is the screen column of x = 0 and P the picture column shown there. An unshifted full-screen
  // pulse pane has L = 0 and P = trunc(511 - 512 * 0.8) = 101.
  S32 L = V - H;
  S32 P = static_cast<S32>(std::trunc(Z - H * f));
  // The picture index of the pane's bottom row: trunc(511 - 0.8 * 300) = 271 for a pulse picture
  // in a pane 600 high.
  const S32 Q = static_cast<S32>(std::trunc(Z - f * (h / 2)));
  // The pane reaches beyond the picture's left edge: start at picture column 0 and move the first
  // painted column right by the missing part, converted to screen pixels.
  if (P < 0) {
    L += static_cast<S32>(std::trunc(-P / f));
    P = 0;
  }
  const U32 u32Palette = s_eRadarColorPalette.load();
  // A stored palette number outside the table falls back to palette 1, since the setting is kept
  // as it arrives.
  const COLOR* pPulse = s_aRadarColorPalette[u32Palette < 4 ? u32Palette : 1];
  const COLOR* pChirp = s_aChirpRadarColorPalette[u32Palette < 6 ? u32Palette : 1];
  const S32 size = bChirp ? 1280 : 1024;
  COLOR* pPixels = G_PIXEL_pcolBuffer(pBitmap);
  // The radar view task copies each new picture into this one under the radar data lock: the
  // picture is painted under it too, so a frame shows one whole picture.
  L_MUTEX_LockWait(RES_RADAR_DATA);
  for (S32 y = 0; y < h; ++y) {
    const S32 sy = win.s32ClipBottom + y;
    if (sy > 599 || sy >= pBitmap->pixels_high_full_screen) continue;
    // Rows outside the picture are skipped, not clamped, so the edge row is not repeated.
    const S32 R = Q + static_cast<S32>(std::trunc(y * f));
    if (R < 0 || R >= size) continue;
    for (S32 x = 0; x < w; ++x) {
      const S32 X = L + x;
      if (X > 1023 || X < 0 || X >= pBitmap->pixels_wide_full_screen) continue;
      const S32 K = P + static_cast<S32>(std::trunc(x * f));
      // K never falls as x grows, so the rest of the row is outside the picture too.
      if (K >= size) break;
      U8 v;
      COLOR color;
      if (bChirp) {
        // The CHIRP picture is read with the vertical index first, the pulse picture below with
        // the horizontal index first. Swapping either would mirror the echoes about a diagonal.
        v = pPicture->Data.u8ChirpImageLayout[R][K];
        // A zero sample is left unpainted, so the static layer stays visible there.
        if (v == 0) continue;
        color = pChirp[v];
      } else {
        v = pPicture->Data.u8ImageLayout[K][R];
        if (v == 0) continue;
        color = pPulse[v > 8 ? 7 : v];  // values above 8 show as the strongest echo
      }
      pPixels[G_PIXEL_iLogicalIndex(pBitmap, X, sy)] = color;
    }
  }
  L_MUTEX_Unlock(RES_RADAR_DATA);
}

// Draws the bearing line and distance ring of both markers from the stored values; each part is
// left out on its own when it is not placed or not finite.
void DrawEblVrm(BITMAP* pBitmap, POINT c) {
  float fRange = 0.0f;
  H_DATABASE_bFetchFloat(FCID("CRRG"), &fRange, nullptr, nullptr);
  const U8 u8Editing = T_RADAR_CURSOR_u8EditingMarker();
  for (int m = 0; m < 2; ++m) {
    // The editing number counts markers from 1, with the array index from 0.
    if (u8Editing == m + 1) continue;  // the overlay layer draws the marker being edited
    const float b = s_fEbl[m].load();
    if (std::isfinite(b) && b != RADAR_MARKER_NOT_PLACED) {
      // Sine goes to x and cosine to y because bearings run clockwise from the top: 0 points
      // straight up and 90 to the right.
      const double a = b * kPi / 180.0;
      POINT p0 = c, p1 = {c.x + static_cast<S32>(std::lround(593 * std::sin(a))),
                          c.y + static_cast<S32>(std::lround(593 * std::cos(a)))};
      G_LINE_vDraw(pBitmap, RADAR_MARKER_COLOR[m], &p0, &p1);
      // The second line thickens the first. It is moved sideways, or upward for a horizontal line,
      // where a sideways copy would only fall on the line itself.
      const bool bHorizontal = p0.y == p1.y;
      POINT q0 = {p0.x + (bHorizontal ? 0 : 1), p0.y + (bHorizontal ? 1 : 0)};
      POINT q1 = {p1.x + (bHorizontal ? 0 : 1), p1.y + (bHorizontal ? 1 : 0)};
      G_LINE_vDraw(pBitmap, RADAR_MARKER_COLOR[m], &q0, &q1);
    }
    const float v = s_fVrm[m].load();
    if (std::isfinite(v) && v != 0.0f && v != RADAR_MARKER_NOT_PLACED && fRange > 0.0f) {
      // The ring's diameter, as 600 pixels span twice the range. A distance of 1.5 at range 6
      // gives 150 and, halved below, a radius of 75.
      const double dr = v * 600.0 / fRange;
      // The upper bound keeps a far marker's value within S32 for the cast.
      if (dr > 0 && dr < 1e6) T_RADAR_DRAW_vDashedRing(pBitmap, c, static_cast<S32>(dr) >> 1, static_cast<U32>(m));
    }
  }
}

// The cursor line: from the display centre to the cursor, pen colour 21 of the chart engine.
void DrawCursorLine(BITMAP* pBitmap, POINT c) {
  // Nothing is drawn unless the cursor is active, a radar pane is current and both coordinates can
  // be read.
  U32 u32Active = 0;
  if (!H_DATABASE_bFetchU32(FCID("ICAC"), &u32Active, nullptr, nullptr) || u32Active == 0) return;
  if (!T_RADAR_bIsMyRadarView(-3, -3)) return;
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
    return;
  // The chart engine's palette is used only if it is loaded and has an entry 21; otherwise the
  // built-in colour table supplies the colour.
  const COLOR color = (gl_pucPalette != nullptr && gl_nPaletteEntries > 21) ? gl_pucPalette[21] : gCOLOR_pcolColorTable[21];
  POINT a = c, b = {x, y};
  G_LINE_vDraw(pBitmap, color, &a, &b);
}

// The navigation task's overlays: the context of the pane (boat at the display centre, turned
// by the heading; the scale goes to the overlays in g_fNavRadarPixelsPerMM); FALSE without a
// position and heading.
NAV_VIEW_INFO s_NVI;
bool SetupNVI(BITMAP* pBitmap, const WINDOW_LOCATION& w, POINT c) {
  NAV_VIEW_INFO& nvi = s_NVI;
  // The context is static and reused, so it is reset here to carry nothing over from the previous
  // frame.
  nvi = NAV_VIEW_INFO{};
  nvi.pBitmap = pBitmap;
  nvi.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  nvi.nWindowHeight = w.s32ClipTop - w.s32ClipBottom + 1;
  nvi.CenterOffset = c;
  nvi.ptDataOrigin = c;
  nvi.ptCenterRel = c;
  nvi.nPixelsPerMMM = 0;
  gr_InitGC(&nvi.GrContext, PIXELDIM{pBitmap->pixels_wide_full_screen, pBitmap->pixels_high_full_screen},
            pBitmap->pBuffer);
  gr_SetPatternStatus(&nvi.GrContext, FALSE);
  gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
  gr_SetTranspAttr(&nvi.GrContext, 0, 15);
  S32 lat = 0, lon = 0;
  float heading = 0.0f;
  BOOLEAN bLat = FALSE, bLon = FALSE, bHdg = FALSE;
  // Position and heading must all be fetched, flagged valid and finite; one missing value makes
  // the whole result FALSE.
  const bool bKnown = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) &&
                      H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) &&
                      H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &bHdg, nullptr) && bLat && bLon && bHdg &&
                      std::isfinite(heading);
  if (bKnown) {
    float preferred = 0.0f;
    // "IHDC" replaces the heading when it is available and finite, but cannot stand in for a
    // missing "IHDG".
    if (H_DATABASE_bFetchFloat(FCID("IHDC"), &preferred, nullptr, nullptr) && std::isfinite(preferred))
      heading = preferred;
  } else {
    // The context is still completed, with zero position and heading, although the caller then
    // skips the overlays.
    lat = lon = 0;
    heading = 0.0f;
  }
  // Longitude is the point's x and latitude its y.
  nvi.ptCenterMM = nvi.ptBoatMM = nvi.ptOffsetCenterMM = POINT{lon, lat};
  nvi.fHeading = nvi.fBoatHeading = heading;
  gr_ResetRotationContext(&nvi.RotContext);
  if (heading != 0.0f) gr_SetRotationAngle(&nvi.RotContext, heading);
  return bKnown;
}

// The status dialog's texts, read whole in the language's text form by the dialog.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(kDialogRadar, "Radar");
// T_RADAR_vDrawView recognises this table by its address to choose the dialog with the countdown,
// so it must stay a distinct object.
TEXT(kStandbyTime, "Standby Time");
TEXT(kNoConnection, "No Connection");
TEXT(kConnecting, "Connecting");
#undef TEXT

// Picks at most one dialog, first match wins: on CHIRP the standby countdown comes before the
// connection states. Null means no dialog.
DB_TEXT_TABLE ChooseDialog(void) {
  const U32 state = s_eRadarState.load();
  if (IsChirp()) {
    if (s_u32TimedTransmitPauseRemaining.load() > 0) return kStandbyTime;
    const U32 waiting = s_u32WaitingToConnect.load();
    // "Connecting" is shown up to and including 40 seconds of waiting, "No Connection" from 41.
    // With a start of 100, time 140 still connects and 141 does not.
    if (state == RADAR_STATE_STANDBY && waiting != 0)
      return T_RADAR_u32Now() - waiting > 40 ? kNoConnection : kConnecting;
    if (state == RADAR_STATE_NOT_PRESENT || state == RADAR_STATE_WARMING_UP) return kNoConnection;
    return nullptr;
  }
  if (IsPulse() && (state == RADAR_STATE_NOT_PRESENT || state == RADAR_STATE_WARMING_UP)) return kNoConnection;
  return nullptr;
}

}  // namespace

// Only counts the request, so any task can call it without touching the bitmap; the next frame
// does the rebuild.
void T_RADAR_vPreDrawView(void) { s_u32PreDrawRequests.fetch_add(1); }

// Screen pixels per unit of Mercator northing: 300 pixels, centre to outer ring, stand for the
// range. At the equator a range of 6 spans about 11132 units, which gives about 0.027. A result of
// 0 makes the caller skip the overlays.
float T_RADAR_fCalcPixelsPerMM(void) {
  float fRange = 0.0f;
  H_DATABASE_bFetchFloat(FCID("CRRG"), &fRange, nullptr, nullptr);
  float fLat = 0.0f;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  float fLon = 0.0f;
  H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, &bLat, nullptr);
  H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, &bLon, nullptr);
  // Without a complete position the scale of the equator is used.
  if (!(bLat && bLon)) fLat = 0.0f;
  // Mercator northing of the position and of the position moved north by the range.
  auto northing = [](double lat) { return 6378137.0 * std::log(std::tan(kPi / 4 + lat * kPi / 360.0)); };
  // A nautical mile is taken as 1/60 degree of latitude. The difference comes out negative for a
  // positive range, hence the fabs below.
  const double d = std::floor(northing(fLat)) - std::floor(northing(fLat + fRange / 60.0));
  return d == 0.0 ? 0.0f : static_cast<float>(std::fabs(300.0 / d));
}

// The value -3 in either argument means the current view or pane. The full radar view matches with
// any pane, the split view only with its right pane.
BOOLEAN T_RADAR_bIsMyRadarView(S32 s32View, S32 s32Pane) {
  if (s32View == -3) s32View = U_VIEW_eCurrentView();
  if (s32Pane == -3) s32Pane = U_VIEW_eCurrentSplit();
  if (s32View == RADAR_VIEW_PRIORITY) return TRUE;
  return (s32View == RADAR_PLUS_CHART_VIEW_PRIORITY && s32Pane == SPLIT_RIGHT_WINDOW) ? TRUE : FALSE;
}

BOOLEAN T_RADAR_bIsMyRadarSplitView(S32 s32View, S32 s32Pane) {
  if (s32View == -3) s32View = U_VIEW_eCurrentView();
  if (s32Pane == -3) s32Pane = U_VIEW_eCurrentSplit();
  return (s32View == RADAR_PLUS_CHART_VIEW_PRIORITY && s32Pane == SPLIT_RIGHT_WINDOW) ? TRUE : FALSE;
}

BOOLEAN T_RADAR_bIsMyRadarInfoView(S32 s32View) { return T_RADAR_bIsMyRadarView(s32View, -3); }

// Without data boxes it is a plain percentage of the width: 50 of 1024 gives 512. With them only
// the part right of the information column is divided: an origin of 160 gives 160 + 50 * 864 / 100
// = 592.
S32 T_RADAR_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent) {
  if (s_eDataBoxOption.load() != DATA_BOXES_ON)
    return static_cast<S32>(static_cast<U32>(s32ViewWidth) * static_cast<U32>(s32PositionPercent) / 100u);
  const U32 X = RADAR_SEAM(T_INFO_u32XOrigin)();
  return static_cast<S32>(X + static_cast<U32>(s32PositionPercent) * (static_cast<U32>(s32ViewWidth) - X) / 100u);
}

void T_RADAR_DRAW_vDashedRing(BITMAP* pBitmap, POINT c, S32 r, U32 m) {
  // The index is tested before it is used on the tables. A radius below one dash period draws
  // nothing, which also keeps r = 0 out of the divisions.
  if (m > 1 || s_fEblVrmDashPlusSpaceLength[m] > r) return;
  const double circumference = 2 * kPi * r;
  // Pixel lengths become degrees, so dashes look equally long at each radius. For r = 100 and
  // marker 0 a dash is about 8.0 degrees and a period about 10.3, giving 35 dashes.
  const double dash = s_fEblVrmDashLength[m] / circumference * 360.0;
  const double period = s_fEblVrmDashPlusSpaceLength[m] / circumference * 360.0;
  for (double start = 0; start < 360.0; start += period) {
    G_ARC_vDraw(pBitmap, RADAR_MARKER_COLOR[m], &c, static_cast<U32>(r), static_cast<float>(start),
                static_cast<float>(start + dash));
    G_ARC_vDraw(pBitmap, RADAR_MARKER_COLOR[m], &c, static_cast<U32>(r + 1), static_cast<float>(start),
                static_cast<float>(start + dash));
  }
}

U32 T_RADAR_DRAW_u32Model(void) { return s_u32ModelCode.load(); }
U32 T_RADAR_DRAW_u32RangeIdx(void) { return s_u32RangeIdx.load(); }
U32 T_RADAR_DRAW_u32DataBoxOption(void) { return s_eDataBoxOption.load(); }
BOOLEAN T_RADAR_DRAW_bIsChirp(void) { return IsChirp() ? TRUE : FALSE; }
BOOLEAN T_RADAR_DRAW_bIsPulse(void) { return IsPulse() ? TRUE : FALSE; }
// A range that cannot be read or is not finite is reported as 0.
float T_RADAR_DRAW_fRangeNM(void) {
  float f = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("CRRG"), &f, nullptr, nullptr) || !std::isfinite(f)) return 0.0f;
  return f;
}
float T_RADAR_DRAW_fRingInterval(void) {
  // Recomputed only while the range index has a ring count: an index outside the tables keeps
  // the last interval.
  const U8 n = U_RADAR_u8RangeRings(s_u32ModelCode.load(), s_u32RangeIdx.load());
  // The ring count is tested because it is the divisor; a range of 6 with 4 rings gives 1.5.
  if (n != 0) s_fRadarRangeInterval = T_RADAR_DRAW_fRangeNM() / n;
  return s_fRadarRangeInterval.load();
}
float T_RADAR_DRAW_fEbl(U32 m) { return m < 2 ? s_fEbl[m].load() : RADAR_MARKER_NOT_PLACED; }
float T_RADAR_DRAW_fVrm(U32 m) { return m < 2 ? s_fVrm[m].load() : RADAR_MARKER_NOT_PLACED; }
// Changes only the drawn values; a later marker item through T_RADAR_DRAW_vItemChanged replaces
// them.
void T_RADAR_DRAW_vSetMarker(U32 m, float fEbl, float fVrm) {
  if (m > 1) return;
  s_fEbl[m] = fEbl;
  s_fVrm[m] = fVrm;
}
WINDOW_LOCATION T_RADAR_DRAW_CursorWindow(void) {
  WINDOW_LOCATION w = {};
  w.s32ClipLeft = s_CursorWindow[0].load();
  w.s32ClipTop = s_CursorWindow[1].load();
  w.s32ClipRight = s_CursorWindow[2].load();
  w.s32ClipBottom = s_CursorWindow[3].load();
  return w;
}

// The model is used to look up the ring count and is not stored; T_RADAR_DRAW_vSetState does that.
void T_RADAR_DRAW_vSetRange(U32 u32Model, U32 u32RangeIdx) {
  s_u32RangeIdx = u32RangeIdx;
  s_u8NumberOfRangeRings = U_RADAR_u8RangeRings(u32Model, u32RangeIdx);
  T_RADAR_vPreDrawView();
}

void T_RADAR_DRAW_vSetState(U32 u32State, U32 u32Model) {
  const bool bModelChanged = s_u32ModelCode.load() != u32Model;
  s_eRadarState = u32State;
  s_u32ModelCode = u32Model;
  // A state change alone needs no rebuild, since each frame reads the state itself. The new model
  // is stored before the request is counted, so a frame that sees the request also sees the model.
  if (bModelChanged) {
    s_u8NumberOfRangeRings = U_RADAR_u8RangeRings(u32Model, s_u32RangeIdx.load());
    T_RADAR_vPreDrawView();
  }
}

// Replays the stored items through T_RADAR_DRAW_vItemChanged, so start-up and later changes follow
// one path. Items that cannot be fetched keep their present values.
void T_RADAR_DRAW_vLoadSettings(void) {
  for (const char* pc : {"SRRC", "SRRR", "SRBS", "SRHV", "SDBO", "SRSB", "SRSE", "CRTP"}) {
    const char text[5] = {pc[0], pc[1], pc[2], pc[3], 0};
    U32 v;
    if (H_DATABASE_bFetchU32(FCID(text), &v, nullptr, nullptr)) T_RADAR_DRAW_vItemChanged(FCID(text), v);
  }
  // Marker values are floats; they are fetched as raw 32 bits and turned back into floats by the
  // receiver.
  for (const char* pc : {"CRE1", "CRE2", "CRV1", "CRV2"}) {
    const char text[5] = {pc[0], pc[1], pc[2], pc[3], 0};
    U32 v;
    if (H_DATABASE_bFetchU32(FCID(text), &v, nullptr, nullptr)) T_RADAR_DRAW_vItemChanged(FCID(text), v);
  }
}

void T_RADAR_DRAW_vItemChanged(U32 id, U32 v) {
  float f;
  // The same 32 bits are also read as a float, for the four marker items; memcpy does this without
  // breaking the aliasing rules.
  std::memcpy(&f, &v, 4);
  // The palette needs no new static layer because echoes are coloured in each frame. The ring,
  // scale and heading settings do, and they are stored before the request is counted.
  if (id == FCID("SRRC")) s_eRadarColorPalette = v;
  else if (id == FCID("SRRR")) s_bRangeRingOverlayOn = v != 0, T_RADAR_vPreDrawView();
  else if (id == FCID("SRBS")) s_bBearingScaleOn = v != 0, T_RADAR_vPreDrawView();
  else if (id == FCID("SRHV")) s_bHeadingVectorOn = v != 0, T_RADAR_vPreDrawView();
  else if (id == FCID("SDBO")) s_eDataBoxOption = v, s_bDataBoxOptionChanged = TRUE;
  else if (id == FCID("SRSB")) s_u32SectorBlankingStart = v;
  else if (id == FCID("SRSE")) s_u32SectorBlankingEnd = v;
  else if (id == FCID("CRTP")) s_u32TimedTransmitPauseRemaining = v;
  else if (id == FCID("CRE1")) s_fEbl[0] = f;
  else if (id == FCID("CRE2")) s_fEbl[1] = f;
  else if (id == FCID("CRV1")) s_fVrm[0] = f;
  else if (id == FCID("CRV2")) s_fVrm[1] = f;
}

void T_RADAR_DRAW_vSetWaitingToConnect(U32 u32Seconds) { s_u32WaitingToConnect = u32Seconds; }
void T_RADAR_DRAW_vCursorChanged(void) {}

// Allocates the copy on first use and keeps it.
BOOLEAN T_RADAR_DRAW_bCopyPicture(void) {
  if (s_pRadarImageData == nullptr) s_pRadarImageData = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
  const BOOLEAN b = T_RADAR_DATA_bCopyRadarData(s_pRadarImageData.get());
  // Published after copying, so the first frame to find a picture does not find an unfilled one.
  s_pPicture = s_pRadarImageData.get();
  return b;
}

// Ownership stays with the caller, who must keep the picture alive while frames may paint it. The
// next T_RADAR_DRAW_bCopyPicture switches back to the file's own copy.
void T_RADAR_DRAW_vUsePicture(const RADAR_IMAGE_DATA_STRUCT* pPicture) { s_pPicture = pPicture; }
POINT T_RADAR_DRAW_ptCentre(void) { return s_ptCentre; }
U8 T_RADAR_DRAW_u8Rings(void) { return s_u8NumberOfRangeRings.load(); }
// The English text of the dialog chosen by the last frame, whatever language was drawn; null
// without a dialog.
const char* T_RADAR_DRAW_pcDialog(void) {
  const DB_TEXT_TABLE pDialog = s_pDialog.load();
  return pDialog != nullptr ? pDialog[LANGUAGE_ENGLISH] : nullptr;
}

void T_RADAR_vDrawView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  const WINDOW_LOCATION w = psWindowSpec->drawWindow;
  s_CursorWindow[0] = w.s32ClipLeft;
  s_CursorWindow[1] = w.s32ClipTop;
  s_CursorWindow[2] = w.s32ClipRight;
  s_CursorWindow[3] = w.s32ClipBottom;
  BOOLEAN bTimed = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CRXT"), &bTimed, nullptr, nullptr);
  // Starts from the last known index, which the stored setting replaces when it can be fetched.
  U32 u32Idx = s_u32RangeIdx.load();
  if (H_DATABASE_bFetchU32(FCID("SRRI"), &u32Idx, nullptr, nullptr)) s_u32RangeIdx = u32Idx;
  // The model and the ring count are taken once per frame: the static layer and the rings drawn
  // over the picture follow the same values, and a layer built for others is built again.
  const U32 u32Model = s_u32ModelCode.load();
  const U8 u8Rings = U_RADAR_u8RangeRings(u32Model, u32Idx);
  s_u8NumberOfRangeRings = u8Rings;
  const POINT c = Centre(w);
  // Catches a centre that moved without a setting changing, for instance through the pane's width;
  // the layer's marks are placed around the old centre.
  if (c.x != s_s32LastCentreX) s_bDataBoxOptionChanged = TRUE;
  s_s32LastCentreX = c.x;
  s_ptCentre = c;
  if (!s_bBitmapInit) {
    // The layer is made once, at full screen size. Pixels take 16 bits, so two fit in each U32.
    s_PreDrawnBuffer = std::make_unique<U32[]>(1024 * 600 / 2);
    G_BUFFERS_pCreateBitmap(1024, 600, &s_PreDrawnBitmap, s_PreDrawnBuffer.get());
    G_BMP_vSet(&s_PreDrawnBitmap, 0);
    s_bBitmapInit = TRUE;
  }
  const U32 u32Request = s_u32PreDrawRequests.load();
  if (psWindowSpec->currentLayer != eLastView || static_cast<U32>(w.s32ClipLeft) != u32LeftEdge ||
      s_bDataBoxOptionChanged.load() || u32Request != s_u32BuiltRequest || u32Model != s_u32BuiltModel ||
      u8Rings != s_u8BuiltRings) {
    eLastView = psWindowSpec->currentLayer;
    u32LeftEdge = static_cast<U32>(w.s32ClipLeft);
    // Cleared before the build, so a change that arrives during it leads to another build in the
    // next frame.
    s_bDataBoxOptionChanged = FALSE;
    s_u32BuiltRequest = u32Request;
    s_u32BuiltModel = u32Model;
    s_u8BuiltRings = u8Rings;
    BuildStaticLayer(w, u32Model, u8Rings);
  }
  // The page cleared, then the static layer's pane columns.
  G_BMP_vSet(pBitmap, 0);
  const COLOR* pSrc = G_PIXEL_pcolBuffer(&s_PreDrawnBitmap);
  COLOR* pDst = G_PIXEL_pcolBuffer(pBitmap);
  // Pane bounds are inclusive; the fixed limits guard the 1024 x 600 layer and the others the
  // target bitmap, which may be smaller.
  for (S32 y = w.s32ClipBottom; y <= w.s32ClipTop && y < 600 && y < pBitmap->pixels_high_full_screen; ++y)
    for (S32 x = w.s32ClipLeft; x <= w.s32ClipRight && x < 1024 && x < pBitmap->pixels_wide_full_screen; ++x)
      pDst[G_PIXEL_iLogicalIndex(pBitmap, x, y)] = pSrc[G_PIXEL_iLogicalIndex(&s_PreDrawnBitmap, x, y)];
  const U32 state = s_eRadarState.load();
  // Echoes are painted in states above ready, or in any state while "CRXT" is on.
  if (state > RADAR_STATE_READY || bTimed) ColorBitmap(pBitmap, w);
  // CHIRP rings are drawn after the picture so that echoes do not hide them; pulse rings already
  // came with the static layer.
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(u32Model) && s_bRangeRingOverlayOn.load()) DrawRings(pBitmap, c, u8Rings);
  const U32 s0 = s_u32SectorBlankingStart.load(), s1 = s_u32SectorBlankingEnd.load();
  // The edges are left out during sector editing, and when start equals end.
  if (IsPulse() && s0 != s1 && state > RADAR_STATE_READY && !T_RADAR_CURSOR_bSectorEditing()) {
    for (U32 v : {s0, s1}) {
      // 1024 steps make a full turn: an edge at 256 is 90 degrees and ends 500 pixels right of the
      // centre.
      const double a = v * 360.0 / 1024.0 * kPi / 180.0;
      POINT p0 = c, p1 = {c.x + static_cast<S32>(std::lround(500 * std::sin(a))),
                          c.y + static_cast<S32>(std::lround(500 * std::cos(a)))};
      G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[36], &p0, &p1);
    }
  }
  DrawCursorLine(pBitmap, c);
  // The navigation and AIS overlays of the navigation task, with a position and a scale.
  const float fPixelsPerMM = T_RADAR_fCalcPixelsPerMM();
  if (SetupNVI(pBitmap, w, c) && fPixelsPerMM > 0.0f && std::isfinite(fPixelsPerMM)) {
    // The overlays take their scale from this global, so it must be set before they are called.
    g_fNavRadarPixelsPerMM = fPixelsPerMM;
    BOOLEAN bNav = FALSE, bAis = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SRWO"), &bNav, nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("SRAO"), &bAis, nullptr, nullptr);
    const bool bSplit = psWindowSpec->currentLayer == RADAR_PLUS_CHART_VIEW_PRIORITY;
    // In the split view this is TRUE only when the pane being drawn is the active one; elsewhere
    // it is TRUE throughout.
    const BOOLEAN bCursorWaypoint = (bSplit && psWindowSpec->activeWindow != psWindowSpec->drawWindowType) ? FALSE : TRUE;
    const BOOLEAN bLeftPane = psWindowSpec->drawWindowType == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    if (bNav) T_NAV_vDrawRadarOverlay(&s_NVI, bCursorWaypoint, bLeftPane);
    if (bAis) T_NAV_vDrawRadarAisOverlay(&s_NVI);
  }
  DrawEblVrm(pBitmap, c);
  // Like the rings, the CHIRP bearing scale goes over the echoes.
  if (IsChirp() && s_bBearingScaleOn.load()) DrawBearingScale(pBitmap, c);
  // The readout boxes, unless the information layer drew them in this frame.
  if (!T_RADAR_READOUTS_bTakeInfoLayerDrawing()) T_RADAR_vDrawReadoutInfoBox(pBitmap, 0, 0);
  // The gauges belong to the full radar view of CHIRP models, not to the split view.
  if (IsChirp() && psWindowSpec->currentLayer == RADAR_VIEW_PRIORITY) {
    BOOLEAN bGauges = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("SRGG"), &bGauges, nullptr, nullptr) && bGauges)
      T_RADAR_vDrawGainGauges(pBitmap, w);
  }
  // Chosen and drawn last, so the dialog covers everything painted before it.
  const DB_TEXT_TABLE pDialog = ChooseDialog();
  s_pDialog = pDialog;
  if (pDialog != nullptr) {
    // The dialog's left limit is the pane edge in the split view and the information column's
    // origin otherwise.
    const S32 left = psWindowSpec->currentLayer == RADAR_PLUS_CHART_VIEW_PRIORITY ? w.s32ClipLeft
                                                                                 : static_cast<S32>(RADAR_SEAM(T_INFO_u32XOrigin)());
    const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    if (pDialog == kStandbyTime) {
      char acTime[16];
      const U32 t = s_u32TimedTransmitPauseRemaining.load();
      // Minutes and seconds, so 125 is shown as 02:05; the remainder by 100 holds the minutes to
      // two digits.
      snprintf(acTime, sizeof acTime, "%02u:%02u", t / 60 % 100, t % 60);
      // Two bytes per character for languages drawn with the Unicode font, hence twice the narrow
      // buffer's size.
      char acWideTime[2 * sizeof acTime] = {};
      if (bWide) U_WSTRING_vWidenNarrowText(acWideTime, acTime, sizeof acWideTime);
      U_DIALOG_vDraw2SentenceLocalDialogWithConfirm(pBitmap, T_INFO_pcText(kDialogRadar), T_INFO_pcText(kStandbyTime),
                                                    bWide ? acWideTime : acTime,
                                                    bWide ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr,
                                                    nullptr, nullptr,
                                                    static_cast<JUSTIFICATION>(3), static_cast<JUSTIFICATION>(3),
                                                    FALSE, FALSE, FALSE, 0, left);
    } else {
      U_DIALOG_vDrawLocalDialogWithConfirm(pBitmap, T_INFO_pcText(kDialogRadar), T_INFO_pcText(pDialog),
                                           bWide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr,
                                           nullptr, nullptr, static_cast<JUSTIFICATION>(3), static_cast<JUSTIFICATION>(3),
                                           FALSE, FALSE, FALSE, 0, left, 1024, nullptr, nullptr, nullptr);
    }
  }
}

void T_RADAR_vDrawRadarInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, psWindowSpec);
  U32 u32Active = 0;
  H_DATABASE_bFetchU32(FCID("ICAC"), &u32Active, nullptr, nullptr);
  // The cursor's information is drawn after the instrumentation, and only while a radar pane is
  // current.
  if (u32Active != 0 && T_RADAR_bIsMyRadarView(-3, -3))
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, POINT{0, 0});
}
