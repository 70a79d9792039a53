/*
 * Lays out and paints the boxes at the lower corners of the radar pane: gain or mode and
 * orientation with marker 1 on the left, range and ring interval with marker 2 on the right.
 * T_RADAR_vDrawReadoutInfoBox drives it: it refreshes the activity flags first, derives widths and
 * stacking from them, then the frame functions fill borders and body and Contents puts text or
 * icons on top. Widths are measured with the same font and formatters that draw the values. The
 * flags, the last column positions and the draw state are atomics shared with the small accessors.
 */
#include "radar/t_radar_readouts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/layer_id.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "radar/t_radar_draw.h"
#include "radar/radar_seams.h"
#include "radar/u_radar.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"

namespace {

typedef const char* const READOUT_TEXT[DB_LANGUAGE_COUNT];
READOUT_TEXT kGain = U_WSTRING_ENGLISH_TEXTS("Gain");
READOUT_TEXT kMode = U_WSTRING_ENGLISH_TEXTS("Mode");
READOUT_TEXT kRing = U_WSTRING_ENGLISH_TEXTS("Ring");
READOUT_TEXT kRadar = U_WSTRING_ENGLISH_TEXTS("Radar");
READOUT_TEXT kVrm = U_WSTRING_ENGLISH_TEXTS("VRM");
READOUT_TEXT kEbl = U_WSTRING_ENGLISH_TEXTS("EBL");
READOUT_TEXT kOne = U_WSTRING_ENGLISH_TEXTS("1");
READOUT_TEXT kTwo = U_WSTRING_ENGLISH_TEXTS("2");
READOUT_TEXT kNorth = U_WSTRING_ENGLISH_TEXTS("N");
READOUT_TEXT kHead = U_WSTRING_ENGLISH_TEXTS("H");
READOUT_TEXT kCourse = U_WSTRING_ENGLISH_TEXTS("C");
READOUT_TEXT kUp = U_WSTRING_ENGLISH_TEXTS("Up");
// The CHIRP preset modes, indexed by "SRMO".
READOUT_TEXT kHarbor = U_WSTRING_ENGLISH_TEXTS("Harbor");
READOUT_TEXT kCoastal = U_WSTRING_ENGLISH_TEXTS("Coastal");
READOUT_TEXT kOffshore = U_WSTRING_ENGLISH_TEXTS("Offshore");
READOUT_TEXT kWeather = U_WSTRING_ENGLISH_TEXTS("Weather");
const char* const* const aRadarMode[4] = {kHarbor, kCoastal, kOffshore, kWeather};

// Indexed by the CHIRP range index, smallest range first. The interval table below is read with
// the same index and must stay in step: index 9 pairs the 3 nm range with rings 1/2 nm apart,
// index 15 pairs 24 nm with 4 nm.
const ICON* const kRangeIcons[16] = {
    &Yv_Radar_Range_1_16nm, &Yv_Radar_Range_1_8nm, &Yv_Radar_Range_1_4nm,  &Yv_Radar_Range_3_8nm,
    &Yv_Radar_Range_1_2nm,  &Yv_Radar_Range_3_4nm, &Yv_Radar_Range_1nm,    &Yv_Radar_Range_1_12nm,
    &Yv_Radar_Range_2nm,    &Yv_Radar_Range_3nm,   &Yv_Radar_Range_4nm,    &Yv_Radar_Range_6nm,
    &Yv_Radar_Range_8nm,    &Yv_Radar_Range_12nm,  &Yv_Radar_Range_16nm,   &Yv_Radar_Range_24nm,
};
const ICON* const kIntervalIcons[16] = {
    &Yv_Radar_Range_1_16nm, &Yv_Radar_Range_1_8nm, &Yv_Radar_Range_1_16nm, &Yv_Radar_Range_3_16nm,
    &Yv_Radar_Range_1_8nm,  &Yv_Radar_Range_1_4nm, &Yv_Radar_Range_1_4nm,  &Yv_Radar_Range_1_4nm,
    &Yv_Radar_Range_1_2nm,  &Yv_Radar_Range_1_2nm, &Yv_Radar_Range_1nm,    &Yv_Radar_Range_1nm,
    &Yv_Radar_Range_2nm,    &Yv_Radar_Range_2nm,   &Yv_Radar_Range_4nm,    &Yv_Radar_Range_4nm,
};

constexpr COLOR kMarkerColor[2] = {0x6E7E, 0x3317};

// Which boxes have something to show. T_RADAR_vCheckReadoutBoxActive sets all four, Contents also
// raises the gain flag, and the column widths depend on them, so a width is only as current as the
// last check.
std::atomic<BOOLEAN> s_bGainBoxActive{FALSE}, s_bRadarRingBoxActive{FALSE};
std::atomic<BOOLEAN> s_bEBL1VRM1BoxActive{FALSE}, s_bEBL2VRM2BoxActive{FALSE};
std::atomic<BOOLEAN> s_bShowTopGrayBorder{FALSE};
std::atomic<U32> s_ReadoutBoxDraw{READOUTBOX_NOT_DRAWING};
std::atomic<S32> s_s32LastLeftX{0}, s_s32LastRightX{0};

// Chosen on each call, so measuring and drawing follow a change of language together; a cached
// pointer could measure with one font and draw with the other.
const FONT_DEF* Font(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}
COLOR Entry(U32 i) { return gCOLOR_pcolColorTable[i]; }
U32 Lang(void) { return T_INFO_u32Language(); }

// A narrow text made wide in place for the 16-bit languages (the buffer holds twice the text).
void Widen(char* pc) { U_WSTRING_vReplaceNarrowWithWide(pc); }

// Sized for widening in place: the formatters are limited to 32 bytes with the terminator, and 32
// characters of 16 bits fill exactly these 64. Raising that limit means raising this size too.
struct Text {
  char ac[64];
};
Text Separator(void) {
  Text t = {":"};
  Widen(t.ac);
  return t;
}
const char* Label(DB_TEXT_TABLE table) { return T_INFO_pcText(table); }
U32 W(const char* pc) { return pc == nullptr ? 0 : G_STRING_u32GetWidth(Font(), pc); }
U32 WLabel(DB_TEXT_TABLE table) { return W(Label(table)); }
U32 WSep(void) { return W(Separator().ac); }
const char* Unit(void) { return H_DATABASE_pcUnitsString(U_NAUT_MILES_M, Lang()); }
U32 WUnit(void) { return W(Unit()); }

// The finite test is needed beside the comparison: a NaN compares unequal to the not-placed value
// and would otherwise pass as a placed marker.
bool Placed(U32 m) {
  const float v = T_RADAR_DRAW_fVrm(m);
  return std::isfinite(v) && v != RADAR_MARKER_NOT_PLACED;
}

void Fill(BITMAP* pBitmap, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  // Callers subtract insets from the box width, as in w - 8. Without this test a negative result
  // would become a huge unsigned size in the casts below.
  if (w <= 0 || h <= 0) return;
  POINT pt = {x, y};
  G_BOX_vDrawFilled(pBitmap, c, &pt, static_cast<U32>(w), static_cast<U32>(h));
}

// Text at (x, y) in colour c.
void Put(BITMAP* pBitmap, COLOR c, S32 x, S32 y, const char* pc) {
  if (pc == nullptr || pc[0] == '\0') return;
  POINT pt = {x, y};
  G_STRING_vPut(pBitmap, c, &pt, Font(), pc);
}

// Labels at (x, y) one after the other, then the separator; returns the x after them.
S32 Labels(BITMAP* pBitmap, S32 x, S32 y, std::initializer_list<DB_TEXT_TABLE> labels) {
  for (DB_TEXT_TABLE t : labels) {
    T_INFO_vDrawText(pBitmap, x, y, t, Font(), Lang());
    x += static_cast<S32>(WLabel(t));
  }
  const Text sep = Separator();
  Put(pBitmap, Entry(35), x, y, sep.ac);
  return x + static_cast<S32>(W(sep.ac));
}

bool ChirpIcons(void) { return !T_RADAR_DRAW_bIsPulse(); }

Text RangeText(void) {
  Text t = {};
  T_RADAR_vFormatRangeValue(T_RADAR_DRAW_fRangeNM(), t.ac, 32);
  Widen(t.ac);
  return t;
}
Text IntervalText(void) {
  Text t = {};
  T_RADAR_vFormatRingInterval(T_RADAR_DRAW_fRingInterval(), t.ac, 32);
  Widen(t.ac);
  return t;
}
Text VrmText(U32 m) {
  Text t = {};
  if (Placed(m)) T_RADAR_vFormatVrm(T_RADAR_DRAW_fVrm(m), t.ac, 32);
  Widen(t.ac);
  return t;
}
Text EblText(U32 m) {
  Text t = {};
  const float b = T_RADAR_DRAW_fEbl(m);
  if (std::isfinite(b) && b != RADAR_MARKER_NOT_PLACED) T_RADAR_vFormatEbl(b, t.ac, 32);
  Widen(t.ac);
  return t;
}

// Width of a range or interval line: the label, the separator, the value and the unit; a CHIRP
// range index outside the icon tables shows the label alone.
U32 LineWidth(DB_TEXT_TABLE label, const Text& value) {
  // For a valid CHIRP index the width still comes from the number and its unit, although Contents
  // draws an icon there. Of the extra 24, the insets of the right box take 8 (7 on the left, 1 on
  // the right), which leaves at least 16 between separator and value.
  const bool bOutside = ChirpIcons() && T_RADAR_READOUTS_pRangeIcon(T_RADAR_DRAW_u32RangeIdx()) == nullptr;
  const U32 w = WLabel(label) + WSep() + (bOutside ? 0 : W(value.ac) + WUnit()) + 24;
  return std::max(w, RADAR_READOUT_MIN_WIDTH);
}

// The EBL text ending at the left edge of the marker's icon, the icon at (right - its width, iy).
void EblLine(BITMAP* pBitmap, U32 m, S32 R, S32 y, S32 iy) {
  const ICON* pIcon = m == 0 ? &EBL1_Icon : &EBL2_Icon;
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(pIcon));
  POINT at = {R - iw, iy};
  G_ICON_vPut(pBitmap, pIcon, &at);
  const Text t = EblText(m);
  Put(pBitmap, Entry(35), R - iw - static_cast<S32>(W(t.ac)), y, t.ac);
}

void Contents(BITMAP* pBitmap, S32 x, S32 y, FOURCHARID fcid, U32 w, bool bUpper) {
  // The body starts at x + 1 in a left box and at x + 3 in a right one, so both insets put the
  // labels 4 inside it; values are aligned to end at R. With a width of 145, a left box at x = 0
  // gets L = 5 and R = 142, a right one at x = 876 gets L = 883 and R = 1020.
  const bool bLeft = fcid == FCID("CRGN") || fcid == FCID("CRV1");
  const S32 L = x + (bLeft ? 5 : 7);
  const S32 R = x + static_cast<S32>(w) - (bLeft ? 3 : 1);
  const S32 wu = static_cast<S32>(WUnit());
  if (fcid == FCID("CRV1") || fcid == FCID("CRV2")) {
    const U32 m = fcid == FCID("CRV1") ? 0 : 1;
    DB_TEXT_TABLE number = m == 0 ? kOne : kTwo;
    // y grows upwards, so VRM is the lower line and EBL the upper one. In an upper box both sit 2
    // higher, because its body starts at y + 2.
    const S32 yv = y + (bUpper ? 8 : 6), ye = y + (bUpper ? 27 : 25);
    Labels(pBitmap, L, yv, {kVrm, number});
    const Text v = VrmText(m);
    const S32 wv = static_cast<S32>(W(v.ac));
    if (bUpper) {
      Put(pBitmap, Entry(35), R - wu - wv, yv, v.ac);
      Put(pBitmap, Entry(35), R - wu, yv, Unit());
    } else if (m == 0) {
      Put(pBitmap, Entry(35), R - wu - wv, yv, v.ac);
      Put(pBitmap, Entry(35), R + 2 - wu, yv, Unit());
    } else {
      Put(pBitmap, Entry(32), R - wu - wv, yv, v.ac);
      Put(pBitmap, Entry(35), R - wu, yv, Unit());
    }
    Labels(pBitmap, L, ye, {kEbl, number});
    S32 iy = y + 25;
    if (bUpper) {
      const S32 H = static_cast<S32>(G_FONTS_u32GetCoreHeight(Font()));
      // H - H / 2 is half the text height rounded up: a height of 15 gives 8 and puts the icon at
      // y + 31. In an under box the icon simply shares the text's y.
      iy = y + 39 - (H - H / 2);
    }
    EblLine(pBitmap, m, R, ye, iy);
    return;
  }
  if (bUpper) return;  // an upper box has contents for the markers only
  if (fcid == FCID("CRGN")) {
    if (T_RADAR_DRAW_bIsPulse()) {
      Labels(pBitmap, L, y + 6, {kGain});
      U32 u32Gain = 0;
      H_DATABASE_bFetchU32(FCID("CRGN"), &u32Gain, nullptr, nullptr);
      Text t = {};
      snprintf(t.ac, 32, " %u", u32Gain);
      Widen(t.ac);
      Put(pBitmap, Entry(35), R - static_cast<S32>(W(t.ac)), y + 6, t.ac);
    } else {
      Labels(pBitmap, L, y + 6, {kMode});
      // Starts out of range, so that a fetch that writes nothing shows no name instead of Harbor,
      // which is mode 0.
      U32 u32Mode = 0xFFFFFFFF;
      H_DATABASE_bFetchU32(FCID("SRMO"), &u32Mode, nullptr, nullptr);
      if (u32Mode < 4) {  // a mode outside the four names shows the label alone
        const char* pc = Label(aRadarMode[u32Mode]);
        Put(pBitmap, Entry(35), R - static_cast<S32>(W(pc)), y + 6, pc);
      }
    }
    U32 u32Orientation = 0xFFFFFFFF;
    H_DATABASE_bFetchU32(FCID("SRRO"), &u32Orientation, nullptr, nullptr);
    DB_TEXT_TABLE letter = u32Orientation == 2 ? kNorth : u32Orientation == 1 ? kHead : u32Orientation == 0 ? kCourse
                                                                                                          : nullptr;
    if (letter != nullptr) {
      T_INFO_vDrawText(pBitmap, L, y + 25, letter, Font(), Lang());
      T_INFO_vDrawText(pBitmap, L + static_cast<S32>(WLabel(letter)) + 5, y + 25, kUp, Font(), Lang());
    } else {
      T_INFO_vDrawText(pBitmap, x + 10, y + 25, kUp, Font(), Lang());
    }
    // Drawing the box marks it active too, so after a direct call of T_RADAR_vDrawUnderReadoutBox
    // the flag stays TRUE until the next check sets it anew.
    s_bGainBoxActive = TRUE;
    return;
  }
  if (fcid == FCID("CRRG")) {
    Labels(pBitmap, L, y + 6, {kRing});
    Labels(pBitmap, L, y + 25, {kRadar});
    if (ChirpIcons()) {
      const U32 idx = T_RADAR_DRAW_u32RangeIdx();
      for (const auto& [pIcon, iy] : {std::pair{T_RADAR_READOUTS_pIntervalIcon(idx), y + 6},
                                      std::pair{T_RADAR_READOUTS_pRangeIcon(idx), y + 25}}) {
        if (pIcon == nullptr) continue;
        POINT at = {R - static_cast<S32>(G_ICON_u32GetWidth(pIcon)), iy};
        G_ICON_vPut(pBitmap, pIcon, &at);
      }
      return;
    }
    for (const auto& [t, ly] : {std::pair{IntervalText(), y + 6}, std::pair{RangeText(), y + 25}}) {
      Put(pBitmap, Entry(35), R - static_cast<S32>(W(t.ac)) - wu, ly, t.ac);
      Put(pBitmap, Entry(35), R - wu, ly, Unit());
    }
  }
}

}  // namespace

namespace {
// "%.Nf" of the value rounded half away from zero first (0.0625 reads 0.063, as a boater expects).
void Decimals(double v, int n, char* pc, size_t size) {
  // Scales exist for 0 to 3 decimals. Rounding before printing matters because printf works on the
  // exact binary value and usually takes halves to even, which would turn 0.0625 into 0.062.
  const double scale = n == 3 ? 1000.0 : n == 2 ? 100.0 : n == 1 ? 10.0 : 1.0;
  const double r = std::isfinite(v) && std::fabs(v) < 1e12 ? std::round(v * scale) / scale : v;
  snprintf(pc, size, "%.*f", n, r);
}
}  // namespace

// The decimals follow the range: 0.125 gets three, 0.75 two, 1.5 one and 3 none. The comparisons
// with == hold because these fractions have exact float values.
void T_RADAR_vFormatRangeValue(float f, char* pc, size_t n) {
  Decimals(f, f < 0.25f ? 3 : (f == 0.25f || f == 0.75f) ? 2 : (f == 0.5f || f == 1.5f) ? 1 : 0, pc, n);
}

void T_RADAR_vFormatRingInterval(float f, char* pc, size_t n) {
  // A fraction that is not named falls through to three decimals, so 0.1875 reads 0.188, while a
  // whole value such as 2 prints without any.
  const int d = f <= 0.125f ? 3 : (f == 0.25f || f == 0.75f) ? 2 : (f == 0.5f || f == 1.5f) ? 1 : (std::floor(f) == f) ? 0 : 3;
  Decimals(f, d, pc, n);
}

void T_RADAR_vFormatVrm(float f, char* pc, size_t n) { Decimals(f, f <= 10.0f ? 3 : 0, pc, n); }

void T_RADAR_vFormatEbl(float f, char* pc, size_t n) {
  // Brings the bearing into one turn. Adding 360 first makes -10 come out as 350; fmod keeps the
  // sign of its input, so values below -360 still need the correction on the next line: -400 gives
  // -40, then 320.
  double b = std::fmod(static_cast<double>(f) + 360.0, 360.0);
  if (b < 0) b += 360.0;
  // A bearing that would round up to 360 reads 0 instead: 359.5 shows 0, 359.4 shows 359.
  if (b > 359.5 || std::round(b) >= 360.0) b = 0.0;
  char ac[32];
  Decimals(b, 0, ac, sizeof ac);
  snprintf(pc, n, "%s\xBA", ac);
}

U32 T_RADAR_vComputeRadarRangeWidth(void) { return LineWidth(kRadar, RangeText()); }
U32 T_RADAR_vComputeRingIntervalWidth(void) { return LineWidth(kRing, IntervalText()); }

// Index 0 is marker 1, any other value marker 2. Of the extra 28, the insets in Contents use 8, so
// at least 20 remain between separator and distance.
U32 T_RADAR_vComputeVRMWidth(U32 u32Index) {
  const U32 m = u32Index == 0 ? 0 : 1;
  const U32 w = WLabel(kVrm) + WLabel(m == 0 ? kOne : kTwo) + WSep() + W(VrmText(m).ac) + WUnit() + 28;
  return std::max(w, RADAR_READOUT_MIN_WIDTH);
}

// Only marker 1 can widen the left column; the gain box alone takes the minimum width. The flag
// must have been refreshed by T_RADAR_vCheckReadoutBoxActive beforehand.
S32 T_RADAR_vComputeLeftReadoutBoxWidth(void) {
  return static_cast<S32>(s_bEBL1VRM1BoxActive.load() ? T_RADAR_vComputeVRMWidth(0) : RADAR_READOUT_MIN_WIDTH);
}

// The column is as wide as its widest active line, and stacked boxes share this one width so that
// their edges line up. With nothing active the minimum stands.
U32 T_RADAR_vComputeRightReadoutBoxWidth(void) {
  const bool bRange = s_bRadarRingBoxActive.load(), bMarker = s_bEBL2VRM2BoxActive.load();
  if (bRange && bMarker)
    return std::max({T_RADAR_vComputeRadarRangeWidth(), T_RADAR_vComputeRingIntervalWidth(), T_RADAR_vComputeVRMWidth(1)});
  if (bRange) return std::max(T_RADAR_vComputeRadarRangeWidth(), T_RADAR_vComputeRingIntervalWidth());
  if (bMarker) return T_RADAR_vComputeVRMWidth(1);
  return RADAR_READOUT_MIN_WIDTH;
}

// Must run before the widths are computed. The gain box needs a gain that is both fetched and
// valid, whatever the radar type; the range box needs a ring interval other than 0; a marker box
// needs a placed range ring, and a bearing alone does not open one.
void T_RADAR_vCheckReadoutBoxActive(void) {
  U32 u32Gain = 0;
  BOOLEAN bValid = FALSE;
  s_bGainBoxActive = (H_DATABASE_bFetchU32(FCID("CRGN"), &u32Gain, &bValid, nullptr) && bValid) ? TRUE : FALSE;
  s_bRadarRingBoxActive = T_RADAR_DRAW_fRingInterval() != 0.0f ? TRUE : FALSE;
  s_bEBL1VRM1BoxActive = Placed(0) ? TRUE : FALSE;
  s_bEBL2VRM2BoxActive = Placed(1) ? TRUE : FALSE;
}

BOOLEAN T_RADAR_bGainBoxActive(void) { return s_bGainBoxActive.load(); }
BOOLEAN T_RADAR_bEblVrm1BoxActive(void) { return s_bEBL1VRM1BoxActive.load(); }
void T_RADAR_vSetShowTopGrayBorder(void) { s_bShowTopGrayBorder = TRUE; }
void T_RADAR_vClearShowTopGrayBorder(void) { s_bShowTopGrayBorder = FALSE; }

void T_RADAR_vSetReadoutBoxDrawing(void) { s_ReadoutBoxDraw = READOUTBOX_DRAW_IN_WAYPOINTBOX; }
// Test and reset are one atomic step, so each request yields TRUE to a single caller. A failed
// exchange overwrites expected, which is a local and is dropped.
BOOLEAN T_RADAR_READOUTS_bTakeInfoLayerDrawing(void) {
  U32 expected = READOUTBOX_DRAW_IN_WAYPOINTBOX;
  return s_ReadoutBoxDraw.compare_exchange_strong(expected, READOUTBOX_NOT_DRAWING) ? TRUE : FALSE;
}
void T_RADAR_READOUTS_vResetDrawState(void) { s_ReadoutBoxDraw = READOUTBOX_NOT_DRAWING; }
READOUT_DRAW_STATE T_RADAR_READOUTS_eDrawState(void) { return static_cast<READOUT_DRAW_STATE>(s_ReadoutBoxDraw.load()); }
S32 T_RADAR_READOUTS_s32LastLeftX(void) { return s_s32LastLeftX.load(); }
S32 T_RADAR_READOUTS_s32LastRightX(void) { return s_s32LastRightX.load(); }

const ICON* T_RADAR_READOUTS_pRangeIcon(U32 u32RangeIdx) { return u32RangeIdx < 16 ? kRangeIcons[u32RangeIdx] : nullptr; }
const ICON* T_RADAR_READOUTS_pIntervalIcon(U32 u32RangeIdx) {
  return u32RangeIdx < 16 ? kIntervalIcons[u32RangeIdx] : nullptr;
}

// With bGrey set the sides run 46 high instead of 44 and end where the body of an upper box placed
// at y + 44 begins, since that body starts 2 above its own y; a divider fills the two rows
// between. Otherwise the box closes with a line at y + 44 and an edge of 2 rows at y + 45.
void T_RADAR_vDrawUnderReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bGrey, FOURCHARID fcid, U32 u32Width,
                                  READOUT_BOX_POSITION ePosition) {
  const S32 x = pt.x, y = pt.y, w = static_cast<S32>(u32Width), h = bGrey ? 46 : 44;
  if (ePosition == LEFT_READOUTBOX) {
    Fill(pBitmap, Entry(236), x, y, 1, h);
    Fill(pBitmap, Entry(238), x + 1, y, w, h);
    if (!bGrey) {
      Fill(pBitmap, Entry(236), x, y + 44, w + 2, 1);
      Fill(pBitmap, Entry(32), x, y + 45, w + 4, 2);
    } else {
      Fill(pBitmap, Entry(236), x + 5, y + 44, w - 8, 2);
    }
    Fill(pBitmap, Entry(239), x + w + 1, y, 1, h);
    Fill(pBitmap, Entry(32), x + w + 2, y, 2, h + 3);
    if (bGrey) Fill(pBitmap, kMarkerColor[0], x + w + 4, y, 3, 49);
  } else {
    Fill(pBitmap, Entry(32), x, y, 2, h + 1);
    Fill(pBitmap, Entry(236), x + 2, y, 1, h);
    Fill(pBitmap, Entry(238), x + 3, y, w, h);
    if (!bGrey) {
      Fill(pBitmap, Entry(236), x + 2, y + 44, w + 2, 1);
      Fill(pBitmap, Entry(32), x, y + 45, w + 4, 2);
    } else {
      Fill(pBitmap, Entry(236), x + 7, y + 44, w - 8, 2);
    }
    // Drawn on the last column of the screen, not relative to x. A right box must therefore be
    // placed so that x + w + 3 equals the screen width, or this line misses the body's last
    // column.
    Fill(pBitmap, Entry(239), pBitmap->pixels_wide_full_screen - 1, y, 1, h);
    if (bGrey) Fill(pBitmap, kMarkerColor[1], x - 3, y, 3, 48);
  }
  // Comes last, because the body fill would cover the text.
  Contents(pBitmap, x, y, fcid, u32Width, false);
}

void T_RADAR_vDrawUpperReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bGrey, FOURCHARID fcid, U32 u32Width,
                                  READOUT_BOX_POSITION ePosition) {
  // o skips the two divider rows of the box underneath: with that box at 0 and y = 44, rows 44 and
  // 45 are the divider and this body starts at 46.
  const S32 x = pt.x, y = pt.y, w = static_cast<S32>(u32Width), o = y + 2;
  if (ePosition == LEFT_READOUTBOX) {
    Fill(pBitmap, Entry(236), x, o, 1, 44);
    Fill(pBitmap, Entry(238), x + 1, o, w, 44);
    if (!bGrey) {
      Fill(pBitmap, Entry(236), x, y + 46, w + 2, 1);
      Fill(pBitmap, Entry(32), x, y + 47, w + 2, 2);
    } else {
      Fill(pBitmap, Entry(236), x + 5, y + 46, w - 8, 2);
    }
    Fill(pBitmap, Entry(239), x + w + 1, o, 1, 44);
    Fill(pBitmap, Entry(32), x + w + 2, o, 2, 48);
    // The bar takes rows y + 49 to y + 51 over the full w + 7 of the frame. The side strip on the
    // next line ends at y + 48, so the two meet without a gap.
    Fill(pBitmap, kMarkerColor[0], x, y + 49, w + 7, 3);
    Fill(pBitmap, kMarkerColor[0], x + w + 4, o, 3, 47);
  } else {
    Fill(pBitmap, Entry(32), x, o, 2, 45);
    Fill(pBitmap, Entry(236), x + 2, o, 1, 44);
    Fill(pBitmap, Entry(238), x + 3, o, w, 44);
    if (!bGrey) {
      Fill(pBitmap, Entry(236), x + 2, y + 46, w + 2, 1);
      Fill(pBitmap, Entry(32), x, y + 47, w + 2, 2);
    } else {
      Fill(pBitmap, Entry(236), x + 7, y + 46, w - 8, 2);
    }
    Fill(pBitmap, Entry(239), pBitmap->pixels_wide_full_screen - 1, o, 1, 44);
    Fill(pBitmap, kMarkerColor[1], x - 3, o, 3, 47);
    Fill(pBitmap, kMarkerColor[1], x - 3, y + 49, w + 6, 3);
  }
  Contents(pBitmap, x, y, fcid, u32Width, true);
}

// Returns the height of the left column alone: 0, 44 or 88. A y of -1 stands for 0, and the x
// passed in is ignored because both columns work out their own.
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos) {
  (void)s32XPos;
  T_RADAR_vCheckReadoutBoxActive();
  const U32 WL = static_cast<U32>(T_RADAR_vComputeLeftReadoutBoxWidth());
  const U32 WR = T_RADAR_vComputeRightReadoutBoxWidth();
  const S32 Y = s32YPos == -1 ? 0 : s32YPos;
  const bool bGain = s_bGainBoxActive.load(), bV1 = s_bEBL1VRM1BoxActive.load();
  const bool bRange = s_bRadarRingBoxActive.load(), bV2 = s_bEBL2VRM2BoxActive.load();
  const bool bBoxesOn = T_RADAR_DRAW_u32DataBoxOption() == DATA_BOXES_ON;
  S32 XL = 0;
  if (U_VIEW_eCurrentView() == RADAR_PLUS_CHART_VIEW_PRIORITY) {
    U32 P = 40;
    S32 s32Percent = 40;
    if (H_DATABASE_bFetchS32(FCID("SZRC"), &s32Percent, nullptr, nullptr) && s32Percent >= 0 && s32Percent <= 100)
      P = static_cast<U32>(s32Percent);
    const U32 X0 = bBoxesOn ? RADAR_SEAM(T_INFO_u32XOrigin)() : 0;
    // Starts 3 past P percent of the width to the right of X0. Without data boxes and with 40
    // percent this is 3 + 40 * 1024 / 100 = 412; multiplying before dividing keeps the integer
    // share from becoming 0.
    XL = static_cast<S32>(X0 + 3 + P * (1024 - X0) / 100);
  } else if (bBoxesOn && (bGain || bV1)) {
    // In the other views the column starts at the data boxes' x origin, and goes back to the left
    // edge if box selection 5 is not valid.
    XL = static_cast<S32>(RADAR_SEAM(T_INFO_u32XOrigin)()) + (bV1 ? 2 : 0);
    if (!T_INFO_bFCIDIsValidBoxSelection(5)) XL = 0;
  }
  // Reaches only the topmost box of the left column. A stacked under box gets TRUE regardless, and
  // the right column's top box gets FALSE.
  const BOOLEAN bGreyTop = s_bShowTopGrayBorder.load();
  S32 s32Height = 0;
  if (bGain && bV1) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, POINT{XL, Y}, TRUE, FCID("CRGN"), WL, LEFT_READOUTBOX);
    T_RADAR_vDrawUpperReadoutBox(pBitmap, POINT{XL, Y + 44}, bGreyTop, FCID("CRV1"), WL, LEFT_READOUTBOX);
    s32Height = 88;
  } else if (bGain || bV1) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, POINT{XL, Y}, bGreyTop, bGain ? FCID("CRGN") : FCID("CRV1"), WL,
                                 LEFT_READOUTBOX);
    s32Height = 44;
  }
  // A right box covers w + 3 columns from its x, so it ends at the screen's edge: a width of 145
  // gives x = 876, and 876 + 148 = 1024.
  const S32 XR = 1021 - static_cast<S32>(WR);
  if (bRange && bV2) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, POINT{XR, Y}, TRUE, FCID("CRRG"), WR, RIGHT_READOUTBOX);
    T_RADAR_vDrawUpperReadoutBox(pBitmap, POINT{XR, Y + 44}, FALSE, FCID("CRV2"), WR, RIGHT_READOUTBOX);
  } else if (bRange || bV2) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, POINT{XR, Y}, FALSE, bRange ? FCID("CRRG") : FCID("CRV2"), WR,
                                 RIGHT_READOUTBOX);
  }
  s_s32LastLeftX = XL;
  s_s32LastRightX = XR;
  return s32Height;
}
