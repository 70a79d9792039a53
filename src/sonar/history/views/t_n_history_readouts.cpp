/*
 * Draws the live strips, frequency labels, temperature graph and range box of the sonar panes. The
 * label functions copy what they need from the shared task copies under RES_S_INFO, release the
 * lock, fetch the remaining settings from the database and pass everything to a formatter that
 * touches no shared state. The finished text goes through one common routine that checks the room,
 * lifts the label clear of the bars and records in "CCLO" whether it was drawn. The temperature
 * graph is the exception to drawing from fresh inputs alone: it keeps its scale from one call to
 * the next.
 */
#include "sonar/history/views/t_n_history_readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "ui/info/t_info.h"
#include "ui/info/u_fonts.h"

// Category 0 has no bar; from category 1 on the length is 8 * (category + 1), so 1 gives 16 and 31
// gives the full 256.
const S32 s_s32ColorAScopeLength2D[32] = {0,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,
                                          96,  104, 112, 120, 128, 136, 144, 152, 160, 168, 176,
                                          184, 192, 200, 208, 216, 224, 232, 240, 248, 256};

namespace {

constexpr COLOR LABEL_BOX_COLOR = 14856;
constexpr U32 LABEL_ALPHA_WORD = 3355443;
constexpr U32 DATA_BOXES_ON_VALUE = 2;

COLOR Entry(U32 k) { return COLOR_colEntry(k); }
void Box(BITMAP* b, S32 x, S32 y, U32 w, U32 h, COLOR c) {
  POINT p = {x, y};
  G_BOX_vDrawFilled(b, c, &p, w, h);
}
void HLine(BITMAP* b, S32 x0, S32 x1, S32 y, COLOR c) {
  POINT p0 = {x0, y}, p1 = {x1, y};
  G_LINE_vDraw(b, c, &p0, &p1);
}
void Dot(BITMAP* b, S32 x, S32 y, COLOR c) { HLine(b, x, x, y, c); }

// A failed fetch and a value marked invalid both give the default, so callers need not tell them
// apart.
U32 Fetch(FOURCHARID id, U32 u32Default) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, &v, &valid, nullptr) && valid ? v : u32Default;
}
BOOLEAN FetchFlag(FOURCHARID id) {
  BOOLEAN v = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(id, &v, &valid, nullptr) && valid && v ? TRUE : FALSE;
}
bool In(U32 v, std::initializer_list<U32> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

bool Wide(void) { return nCurrentLanguage() >= 22; }
const FONT_DEF* Font17(void) { return Wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
const FONT_DEF* Font14(void) { return Wide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr; }

void WriteLabelOn(BOOLEAN bOn) { H_DATABASE_bUpdateValueBoolean(FCID("CCLO"), bOn, 2); }

// The label box: when it does not fit before u32XEnd, "CCLO" FALSE and nothing drawn. The box
// is the font's descent plus s32Extra high; the text sits s32Lift higher than in the 2D label.
void Label(BITMAP* b, const char* text, U32 x, S32 y, U32 u32XEnd, S32 s32Extra, S32 s32Lift) {
  const FONT_DEF* font = Font17();
  const U32 tw = G_TRUETYPE_M_u32GetWidth(text, font);
  // The sum is taken in 64 bits so that a large x cannot wrap and appear to fit. The test asks for
  // 10 columns beyond the text while the box takes 5: with x = 100 and a text 80 wide, u32XEnd
  // must be at least 190 and the box ends before column 185.
  if (static_cast<U64>(u32XEnd) < static_cast<U64>(x) + tw + 10) {
    WriteLabelOn(FALSE);
    return;
  }
  const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font));
  const S32 h = fh - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font)) + s32Extra;
  // At the bottom of the screen the label stands on the man-overboard bar and beside the banner.
  const S32 x0 = static_cast<S32>(x), w = static_cast<S32>(tw) + 5;
  y = T_N_HISTORY_s32LabelFloor(y, x0, x0 + w);
  POINT box = {x0, y};
  // The height can come out zero or negative for some font metrics, and the cast to unsigned would
  // turn a negative one into a huge box.
  if (h > 0)
    G_BOX_vDrawFilledAlpha(b, LABEL_BOX_COLOR, &box, static_cast<U32>(w), static_cast<U32>(h),
                           T_INFO_u8ConvertAlphaVector(LABEL_ALPHA_WORD));
  POINT at = {x0 + 3, y + 3 + s32Lift};
  G_TRUETYPE_M_vPut(b, text, &at, Entry(35), font);
  // The text rises above its background box, so the reported height is the larger of the two. With
  // a font 20 high, an ascender of 16, extra 4 and lift 0, the box is 8 high but the report says
  // 23.
  T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL_FREQUENCY, x0, y, w, std::max(h, 3 + s32Lift + fh));
  WriteLabelOn(TRUE);
}

// The temperature window, integer degrees of the display unit.
S32 s_s32LowerRange = 0, s_s32UpperRange = 0;

}  // namespace

void vDrawMonoAScopeLVS(BITMAP* pBitmap, U8* pu8Samples, U32 u32X, U32 u32Width) {
  if (pBitmap == nullptr || pu8Samples == nullptr || u32Width == 0) return;
  // The cap keeps the origin positive after the cast to a signed column.
  const S32 x0 = static_cast<S32>(std::min<U32>(u32X, 1 << 20));
  Box(pBitmap, x0, 0, u32Width, A_SCOPE_ROWS, BackGroundColor);
  const U32 palette = Fetch(FCID("SSPL"), 3);
  const COLOR trace = (palette >= 8 && palette <= 17) || (palette >= 19 && palette <= 22) ? Entry(35) : Entry(32);
  L_MUTEX_LockWait(RES_S_INFO);
  const U64 divisor = T_N_HISTORY_pCopies()->bSelectTvgView ? 180 : 256;
  L_MUTEX_Unlock(RES_S_INFO);
  // Bar length per sample unit in 16.16 fixed point. For a strip 64 wide and the divisor 256 the
  // scale is 16384, and a sample of 255 gives length 63; with 180 it gives 90, which the limit
  // below cuts to 63.
  const U64 scale = (static_cast<U64>(u32Width) * 65536) / divisor;
  // With the divisor 180 a strong sample reaches past the strip: the trace stops at its right
  // edge rather than painting over the neighbouring pane.
  const U64 longest = u32Width - 1;
  for (U32 i = 0; i < A_SCOPE_ROWS; i++) {
    const U64 length = (scale * pu8Samples[i]) >> 16;
    if (length == 0) continue;
    // The end column is included, so a length of u32Width - 1 fills the strip exactly. Sample 0
    // lands on row 599, the top of the screen.
    HLine(pBitmap, x0, x0 + static_cast<S32>(std::min(length, longest)), static_cast<S32>(599 - i), trace);
  }
}

void vDrawColorAScopeLVS(BITMAP* pBitmap, U8* pu8Samples, U16 u16X, U16 u16Width, S8 s8Gain) {
  if (pBitmap == nullptr || pu8Samples == nullptr || u16Width == 0) return;
  // Static buffers hold one colour and one category per row and are overwritten by each call, so
  // two calls must not overlap.
  static COLOR s_aColours[A_SCOPE_ROWS];
  static S32 s_aCategories[A_SCOPE_ROWS];
  S_GRAYSCALE_vCategorize(pu8Samples, s_aColours, s_aCategories, A_SCOPE_ROWS, &StandardBeamGrayScaleTable, 0, s8Gain);
  const S32 x0 = u16X, w = u16Width, xEnd = x0 + w - 1;
  for (U32 i = 0; i < A_SCOPE_ROWS; i++) {
    const S32 row = static_cast<S32>(599 - i);
    // The category indexes the 32-entry length table, so it is held within its bounds.
    const S32 category = std::clamp<S32>(s_aCategories[i], 0, 31);
    // The bar is centred in the strip. With w = 64 and category 15 the length is 128 * 64 / 256 =
    // 32, so it starts 16 columns in and leaves 16 columns of background on each side.
    const S32 bar = s_s32ColorAScopeLength2D[category] * w / 256;
    const COLOR c = s_aColours[i];
    // Each of the three cases paints the full row, which is why the strip is not cleared
    // beforehand as in the mono version.
    if (bar >= w) {
      HLine(pBitmap, x0, xEnd, row, c);
    } else if (bar < 1) {
      // No bar is left here, either from category 0 or because a narrow strip rounds it down to
      // nothing (16 * 10 / 256 = 0). A sample whose colour is not 0 still shows, as a full row in
      // entry 35.
      HLine(pBitmap, x0, xEnd, row, c != 0 ? Entry(35) : BackGroundColor.load());
    } else {
      const S32 start = x0 + (w - bar) / 2;
      if (start > x0) HLine(pBitmap, x0, start - 1, row, BackGroundColor);
      HLine(pBitmap, start, start + bar - 1, row, c);
      if (start + bar <= xEnd) HLine(pBitmap, start + bar, xEnd, row, BackGroundColor);
    }
  }
}

BOOLEAN T_N_HISTORY_bSonar2DFrequencyText(const SONAR_2D_FREQUENCY_INPUT* pIn, char* pcText, size_t n) {
  if (pIn == nullptr || pcText == nullptr || n == 0) return FALSE;
  // The buffer is emptied first, so a FALSE return leaves an empty string and not old text.
  pcText[0] = '\0';
  const U32 t = pIn->u32ChirpType;
  const bool chirp = t >= 11 && t <= 17;
  if (chirp && pIn->bPlayback) {
    // Playback names the bands, live sonar quotes their limits. Type 14 reads "LOW / MEDIUM" in
    // playback; live, with limits 28 to 60 and 80 to 160, it reads "28-60/80-160 kHz". Both tables
    // are indexed by type - 11, so their order must follow the type numbers.
    static const char* const names[] = {"LOW",        "MEDIUM",        "HIGH",          "LOW / MEDIUM",
                                        "LOW / HIGH", "MEDIUM / HIGH", "HIGH (455 kHz)"};
    snprintf(pcText, n, "%s", names[t - 11]);
    return TRUE;
  }
  if (chirp) {
    const U32* bands[7][2] = {{pIn->au32Low, nullptr},       {pIn->au32Medium, nullptr},
                              {pIn->au32High, nullptr},      {pIn->au32Low, pIn->au32Medium},
                              {pIn->au32Low, pIn->au32High}, {pIn->au32Medium, pIn->au32High},
                              {pIn->au32High455, nullptr}};
    const U32* a = bands[t - 11][0];
    const U32* b = bands[t - 11][1];
    if (b == nullptr) snprintf(pcText, n, "%u-%u kHz", a[0], a[1]);
    else snprintf(pcText, n, "%u-%u/%u-%u kHz", a[0], a[1], b[0], b[1]);
    return TRUE;
  }
  const U32 x = pIn->u32Transducer2D;
  const U32 v = pIn->u32BeamSelect;
  const U32 low = In(x, {4, 5, 8, 18, 19, 22, 25}) ? 50 : x == 15 ? 455 : 83;
  // The lower frequency of a dual-beam text has its own rule: transducers 15 and 19 show 455 and
  // 50 when the low beam stands alone, but 83 in a pair.
  const U32 dualLow = In(x, {4, 5, 8, 18, 22, 25}) ? 50 : 83;
  U32 high = 200;
  if (!pIn->bPlayback && In(x, {27, 28, 29, 30, 31, 33, 34, 35})) high = pIn->u32ConeAngleSelection == 1 ? 170 : 210;
  // The 455 kHz beam is value 2 live and value 3 in playback. Each is rejected in the other state,
  // so the caller must fetch the beam setting that belongs to the current state.
  switch (v) {
    case 0:
      snprintf(pcText, n, "%u kHz", low);
      return TRUE;
    case 1:
      snprintf(pcText, n, "%u kHz", high);
      return TRUE;
    case 2:
      if (pIn->bPlayback) return FALSE;
      snprintf(pcText, n, "455 kHz");
      return TRUE;
    case 3:
      if (!pIn->bPlayback) return FALSE;
      snprintf(pcText, n, "455 kHz");
      return TRUE;
    case 5:
      snprintf(pcText, n, "%u/%u kHz", dualLow, high);
      return TRUE;
    default:
      return FALSE;
  }
}

U32 T_N_HISTORY_u32ImagingFrequencyKHz(U32 u32Item) {
  switch (u32Item) {
    case FCID("SSF4"):
      return 462;
    case FCID("SSF5"):
      return 812;
    case FCID("SSF3"):
      return 262;
    case FCID("SSF1"):
      return 1210;
    default:
      return u32Item;
  }
}

void T_N_HISTORY_vImagingFrequencyText(const IMAGING_FREQUENCY_INPUT* pIn, char* pcText, size_t n) {
  if (pIn == nullptr || pcText == nullptr || n == 0) return;
  pcText[0] = '\0';
  const U32 f = pIn->u32FrequencyKHz;
  // This test comes first, so these transducers show their fixed bands whatever the capability and
  // CHIRP flags say. A frequency of 262 is not in the list and goes on to the general rules.
  if (!pIn->bMaxDI && In(pIn->u32ImagingTransducer, {30, 31, 35}) && In(f, {462, 812, 1210})) {
    const char* text = f == 1210  ? (pIn->bSideLooking ? "1.050-1.150 MHz" : "1.075-1.175 MHz")
                       : f == 812 ? "790-850 kHz"
                                  : (pIn->bSideLooking ? "400-500 kHz" : "420-520 kHz");
    snprintf(pcText, n, "%s", text);
    return;
  }
  if (f == 1210 && !pIn->bVexaCapable) {
    snprintf(pcText, n, "Not Supported");
    return;
  }
  // CHIRP limits are shown for live sonar; playback falls through to the single frequency with a
  // suffix. The limits are in kHz, so at 1210 an upper limit of 1150 is divided down to "1.150
  // MHz".
  if (pIn->bChirpOn && !pIn->bPlayback) {
    if (f == 1210)
      snprintf(pcText, n, "%.3f-%.3f MHz", pIn->au32ChirpLimits[0] / 1000.0, pIn->au32ChirpLimits[1] / 1000.0);
    else snprintf(pcText, n, "%u-%u kHz", pIn->au32ChirpLimits[0], pIn->au32ChirpLimits[1]);
    return;
  }
  const char* chirp = pIn->bPlayback && pIn->bPlaybackChirp ? " CHIRP" : "";
  // The internal values are shown as round nominal ones: 462 as 455, 812 as 800 and 1210 as "1.200
  // MHz". Others, such as 262, appear unchanged.
  if (f == 1210) snprintf(pcText, n, "%.3f MHz%s", 1.2, chirp);
  else snprintf(pcText, n, "%u kHz%s", f == 462 ? 455u : f == 812 ? 800u : f, chirp);
}

void T_N_HISTORY_vDrawSonar2DFreqency(BITMAP* pBitmap, U32 u32XOrigin, S32 s32Bottom, U32 u32ScaleBoxLeft,
                                      U32 u32ChirpType) {
  if (pBitmap == nullptr) return;
  SONAR_2D_FREQUENCY_INPUT in = {};
  // Everything needed from the copies is taken in one hold of the lock, so the state, transducer
  // and band limits belong together. The lock is released before the database is read and anything
  // is drawn.
  L_MUTEX_LockWait(RES_S_INFO);
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  const BOOLEAN on = c.bFrequencyLabelOn;
  in.u32ChirpType = u32ChirpType;
  in.bPlayback = c.u32SystemState == STATE_PLAYBACK ? TRUE : FALSE;
  in.u32Transducer2D = c.au32TransducerSelect[0];
  in.u32ConeAngleSelection = c.eConeAngleSelection;
  const CHIRP_INFO& k = c.ChirpInfo;
  in.au32Low[0] = k.u32LowFreqLowLimit, in.au32Low[1] = k.u32LowFreqUpperLimit;
  in.au32Medium[0] = k.u32MedFreqLowLimit, in.au32Medium[1] = k.u32MedFreqUpperLimit;
  in.au32High[0] = k.u32HighFreqLowLimit, in.au32High[1] = k.u32HighFreqUpperLimit;
  in.au32High455[0] = k.u32High455FreqLowLimit, in.au32High455[1] = k.u32High455FreqUpperLimit;
  L_MUTEX_Unlock(RES_S_INFO);
  // With the label switched off "CCLO" keeps its value; it is written further on, where a label is
  // tried and either drawn or dropped.
  if (!on) return;
  in.u32BeamSelect = Fetch(in.bPlayback ? FCID("SSSV") : FCID("YSSV"), 0);
  char text[64];
  if (!T_N_HISTORY_bSonar2DFrequencyText(&in, text, sizeof text)) {
    WriteLabelOn(FALSE);
    return;
  }
  Label(pBitmap, text, u32XOrigin, s32Bottom, u32ScaleBoxLeft, 4, 0);
}

void T_N_HISTORY_vDrawImagingFreqency(BITMAP* pBitmap, U32 u32X, S32 s32Y, U32 u32XEnd, NET_SOURCE_TYPE eSource) {
  if (pBitmap == nullptr) return;
  IMAGING_FREQUENCY_INPUT in = {};
  const bool side = eSource == SONAR_SOURCE_SI;
  L_MUTEX_LockWait(RES_S_INFO);
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  const BOOLEAN on = c.bFrequencyLabelOn;
  in.bSideLooking = side ? TRUE : FALSE;
  in.bVexaCapable = c.bVexaImagingCapable;
  in.bPlayback = c.u32SystemState == STATE_PLAYBACK ? TRUE : FALSE;
  in.bMaxDI = c.u32MaxDI != 0 ? TRUE : FALSE;
  in.u32ImagingTransducer = c.au32TransducerSelect[side ? 2 : 1];
  const CHIRP_IMAGING_INFO& k = side ? c.ChirpInfo.ImagingSI : c.ChirpInfo.ImagingDI;
  const BOOLEAN chirpable = side ? c.bImagingSIChirpable : c.bImagingDIChirpable;
  const BOOLEAN composite = T_N_HISTORY_bGetCompositeDIMode();
  in.bChirpOn = k.bSourceChirpOn;
  // Copied by value because k refers into the shared copies and the limits are still needed after
  // the lock is released.
  const CHIRP_IMAGING_INFO limits = k;
  L_MUTEX_Unlock(RES_S_INFO);
  if (!on) return;
  if (in.bPlayback) {
    // A missing setting falls back to "SSF4", which becomes 462 kHz.
    in.u32FrequencyKHz = T_N_HISTORY_u32ImagingFrequencyKHz(Fetch(side ? FCID("SSIF") : FCID("SDIF"), FCID("SSF4")));
    in.bPlaybackChirp = chirpable && FetchFlag(side ? FCID("SCJE") : FCID("SCIE")) ? TRUE : FALSE;
  } else {
    // In composite mode the down-looking pane follows the side-looking frequency setting.
    in.u32FrequencyKHz =
        T_N_HISTORY_u32ImagingFrequencyKHz(Fetch(side || composite ? FCID("YSIF") : FCID("YDIF"), FCID("SSF4")));
  }
  switch (in.u32FrequencyKHz) {
    case 262:
      in.au32ChirpLimits[0] = limits.u32Low262, in.au32ChirpLimits[1] = limits.u32Upper262;
      break;
    case 812:
      in.au32ChirpLimits[0] = limits.u32Low800, in.au32ChirpLimits[1] = limits.u32Upper800;
      break;
    case 1210:
      in.au32ChirpLimits[0] = limits.u32Low1200, in.au32ChirpLimits[1] = limits.u32Upper1200;
      break;
    // Takes 462 and also any value that matched none of the known frequencies.
    default:
      in.au32ChirpLimits[0] = limits.u32Low455, in.au32ChirpLimits[1] = limits.u32Upper455;
      break;
  }
  char text[64];
  T_N_HISTORY_vImagingFrequencyText(&in, text, sizeof text);
  // The comparison depends on the exact wording the formatter writes, so the two strings must
  // change together. The message gets a taller box and a higher baseline than a frequency.
  const S32 extra = strcmp(text, "Not Supported") == 0 ? 8 : 4;
  Label(pBitmap, text, u32X, s32Y, u32XEnd, extra, extra);
}

void T_N_HISTORY_vTemperatureWindow(S32* ps32Lower, S32* ps32Upper) {
  if (ps32Lower != nullptr) *ps32Lower = s_s32LowerRange;
  if (ps32Upper != nullptr) *ps32Upper = s_s32UpperRange;
}
// The zero width no longer matches the 10 or 20 degrees the graph requires, so the next valid
// reading chooses a new window.
void T_N_HISTORY_vResetTemperatureWindow(void) { s_s32LowerRange = s_s32UpperRange = 0; }

void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, S32 s32X, S32 s32Y, U32 u32Width) {
  if (pBitmap == nullptr || bInitialTemperatureCycle) return;
  const bool fahrenheit = Fetch(FCID("SUTE"), U_CELSIUS) == U_FAHRENHEIT;
  const S32 range = fahrenheit ? 20 : 10;
  const char* unit = fahrenheit ? "\xBA"
                                  "F"
                                : "\xBA"
                                  "C";
  auto shown = [fahrenheit](float c) { return fahrenheit ? c * 9.0f / 5.0f + 32.0f : c; };
  // Readings from outside (a sensor, a recording) may be anything: keep the integers in range.
  auto whole = [](float v) { return static_cast<S32>(std::clamp(v, -100000.0f, 100000.0f)); };
  const float newest = fTemperatureReading[0];
  if (newest != TEMPERATURE_NONE && std::isfinite(newest)) {
    const float T = shown(newest);
    const S32 t = whole(T);
    // The window is kept while the newest reading lies inside it and its width matches the unit.
    // The width test also catches a change of unit, since Celsius uses 10 degrees and Fahrenheit
    // 20.
    if (!(T >= s_s32LowerRange && T <= s_s32UpperRange && s_s32UpperRange - s_s32LowerRange == range)) {
      const S32 mx = whole(shown(fMaxTemperatureReading)), mn = whole(shown(fMinTemperatureReading));
      const S32 spread = mx - mn;
      // The extremes do not fit in one window, so it is centred on the newest reading: 17 degrees
      // Celsius gives 12 to 22, and older readings outside that are skipped.
      if (spread > range) {
        s_s32UpperRange = t + range / 2;
        s_s32LowerRange = t - range / 2;
      } else if (spread < range) {
        // The spare degrees are split evenly above and below, counted in tenths. In Celsius,
        // extremes of 14 and 18 give a pad of 30 tenths and a window of 11 to 21.
        const S32 pad = (range - spread) * 5;
        s_s32UpperRange = (pad + 10 * mx) / 10;
        s_s32LowerRange = (10 * mn - pad) / 10;
        // Division truncates towards zero, so an odd spare across zero loses a degree: extremes of
        // -2 and 1 give -5 to 4, and the lower bound is moved to -6 to restore the width.
        if (s_s32UpperRange - s_s32LowerRange != range) s_s32LowerRange = s_s32UpperRange - range;
      } else {
        s_s32UpperRange = mx;
        s_s32LowerRange = mn;
      }
    }
  }
  L_MUTEX_LockWait(RES_S_INFO);
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // The graph stops further right while data boxes are shown, so that it does not run into the
  // columns at the left.
  const S32 leftLimit = c.eDataBoxOption == DATA_BOXES_ON_VALUE && c.bAtLeastOneDataboxOn ? 180 : 18;
  L_MUTEX_Unlock(RES_S_INFO);
  const bool white = BackGroundColor == 0xFFFF;
  const COLOR dotColour = white ? Entry(32) : Entry(35), barColour = white ? Entry(35) : Entry(32);
  const U32 columns = std::min<U32>(u32Width, TEMPERATURE_READINGS);
  for (U32 i = 0; i < columns; i++) {
    // The newest reading is at the right edge and each older one stands a column further left.
    const S32 x = s32X + static_cast<S32>(u32Width) - 1 - static_cast<S32>(i);
    // The column falls with each step, so once past the limit no later reading can be visible.
    if (x < leftLimit) break;
    const float r = fTemperatureReading[i];
    if (r == TEMPERATURE_NONE || !std::isfinite(r)) continue;
    const float T = shown(r);
    if (T < s_s32LowerRange || T > s_s32UpperRange) continue;
    // A degree is 4 pixels high in Celsius and 2 in Fahrenheit, so either window spans 40 rows.
    // Working in tenths keeps the fraction: 14.5 degrees over a lower bound of 12 gives 4 * 25 /
    // 10 = 10 rows, 15 above the anchor.
    const S32 row = s32Y + 5 + (40 / range) * (whole(10.0f * T) - 10 * s_s32LowerRange) / 10;
    Dot(pBitmap, x, row, dotColour);
    for (S32 k = 1; k <= 4; k++) Dot(pBitmap, x, row - k, barColour);
    Dot(pBitmap, x, row - 5, dotColour);
  }
  // The scale: the lower value at the anchor, ticks every 5 pixels, the upper value on top.
  const FONT_DEF* font = Font14();
  char lower[32], upper[32];
  snprintf(lower, sizeof lower, "%d%s", s_s32LowerRange, unit);
  snprintf(upper, sizeof upper, "%d%s", s_s32UpperRange, unit);
  const U8 alpha = T_INFO_u8ConvertAlphaVector(LABEL_ALPHA_WORD);
  const U32 fh = G_FONTS_u32GetHeight(font);
  // The ticks start 5 rows above the anchor, matching the offset of the readings, and cover the
  // same 40 rows. The two end ticks, which carry the values, are twice as long.
  for (S32 k = 0; k <= 8; k++) Box(pBitmap, s32X, s32Y + 5 + 5 * k, k == 0 || k == 8 ? 10 : 5, 2, Entry(35));
  POINT box = {s32X + 12, s32Y};
  G_BOX_vDrawFilledAlpha(pBitmap, LABEL_BOX_COLOR, &box, G_TRUETYPE_M_u32GetWidth(lower, font) + 6, fh, alpha);
  POINT at = {s32X + 15, s32Y + 2};
  G_TRUETYPE_M_vPut(pBitmap, lower, &at, Entry(35), font);
  // Placed by its upper edge, 53 rows above the anchor whatever the font height, so a taller font
  // grows downwards.
  box = {s32X + 12, s32Y + 45 - static_cast<S32>(fh) + 8};
  G_BOX_vDrawFilledAlpha(pBitmap, LABEL_BOX_COLOR, &box, G_TRUETYPE_M_u32GetWidth(upper, font) + 6, fh, alpha);
  at = {s32X + 15, box.y + 2};
  G_TRUETYPE_M_vPut(pBitmap, upper, &at, Entry(35), font);
}

void T_N_HISTORY_vRangeBoxTexts(float fRange, BOOLEAN bRingsOn, U32 u32Unit, char* pcRing, char* pcRange, size_t n) {
  if (pcRing == nullptr || pcRange == nullptr || n == 0) return;
  const char* unit = u32Unit == 11 ? "ft" : u32Unit == 12 ? "fthm" : "m";
  // A range from a settings file may be anything; the texts stay within their buffers.
  const double range = std::isfinite(fRange) ? std::clamp(static_cast<double>(fRange), -1e9, 1e9) : 0.0;
  char ring[48];
  // A ring is a quarter of the range, shown with a decimal place when it is not whole: 48 gives
  // "12" and 50 gives "12.5". With rings off, dashes take the place of the number.
  if (!bRingsOn) snprintf(ring, sizeof ring, "-----");
  else if (std::fmod(range / 4.0, 1.0) == 0.0) snprintf(ring, sizeof ring, "%.0f", range / 4.0);
  else snprintf(ring, sizeof ring, "%.1f", range / 4.0);
  snprintf(pcRing, n, "Ring:%s %s", ring, unit);
  snprintf(pcRange, n, "Range:%.0f %s", range, unit);
}

void T_N_HISTORY_vDrawRangeBox(BITMAP* pBitmap, S32 s32X, S32 s32Y, float fRange, BOOLEAN bRingsOn, U32 u32Unit) {
  if (pBitmap == nullptr) return;
  char line1[64], line2[64];
  T_N_HISTORY_vRangeBoxTexts(fRange, bRingsOn, u32Unit, line1, line2, sizeof line1);
  POINT p = {s32X, s32Y};
  G_BOX_vDrawFilledAlpha(pBitmap, LABEL_BOX_COLOR, &p, 149, 47, T_INFO_u8ConvertAlphaVector(LABEL_ALPHA_WORD));
  G_BOX_vDraw(pBitmap, Entry(35), &p, 149, 47);
  const FONT_DEF* font = Font14();
  // Rows grow upwards, so the ring line at 26 stands above the range line at 5.
  POINT at = {s32X + 6, s32Y + 26};
  G_TRUETYPE_M_vPut(pBitmap, line1, &at, Entry(35), font);
  at = {s32X + 6, s32Y + 5};
  G_TRUETYPE_M_vPut(pBitmap, line2, &at, Entry(35), font);
  T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL_RANGE, s32X, s32Y, 149, 47);
}

void T_N_HISTORY_vDrawUnderReadoutBox(BITMAP* pBitmap, S32 s32X, S32 s32Y) {
  const U32 unit = Fetch(FCID("YUDP"), 11);
  const float metres = T_N_HISTORY_f360RangeMetres();
  // The range arrives in metres and is converted to the depth unit before the box formats it:
  // 15.24 m becomes 50 ft, or 18.288 m becomes 10 fthm. Without a stored unit the box shows feet.
  const float shown = unit == 11 ? metres / 0.3048f : unit == 12 ? metres / 1.8288f : metres;
  T_N_HISTORY_vDrawRangeBox(pBitmap, s32X, s32Y, shown, FetchFlag(FCID("SRNG")), unit);
}
