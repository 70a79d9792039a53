// Spot soundings: a depth in whole display units and tenths, and its print centred on the
// sounding's position with a subscript tenth and an underline for drying heights.
#include <cmath>
#include <cstdio>

#include "engine/gr/gr_fonts.h"
#include "engine/pl/pl_point.h"

namespace {

// The largest depth still shown with a tenth, per display unit (metres, feet, fathoms).
constexpr FLOAT kTenthLimit[3] = {30.0, 98.42519685, 16.4105997};
constexpr FLOAT kFromFeet = 0.3048000000012192;
constexpr FLOAT kFromFathoms = 1.8280867578532185;
constexpr FLOAT kToFeet = 3.280839895;
constexpr FLOAT kToFathoms = 0.54701999;
// Beyond this the sounding is held (far deeper than any sea, and within 64 bits).
constexpr FLOAT kLargest = 1.0e12;

SINT s_nUnit(SINT unit) { return unit == 1 || unit == 2 ? unit : 0; }

}  // namespace

ERRORCODE ConvertSpotSoundings(FLOAT value, SINT chartUnit, SINT displayUnit, SINT* whole, SINT* tenths, UCHAR* flags) {
  const SINT from = s_nUnit(chartUnit), to = s_nUnit(displayUnit);
  FLOAT v = std::fabs(value);
  if (!std::isfinite(v)) v = 0;
  if (from != to) {
    if (from == 1) v *= kFromFeet;
    else if (from == 2) v *= kFromFathoms;
    if (to == 1) v *= kToFeet;
    else if (to == 2) v *= kToFathoms;
  }
  if (v > kLargest) v = kLargest;
  // Taken in 64 bits: a large value word in fathoms shown in feet passes 32 bits.
  const U64 m = static_cast<U64>(v * 1000.0 + 0.5);
  const U64 w = m / 1000;
  *whole = static_cast<SINT>(w > 0x7FFFFFFFu ? 0x7FFFFFFFu : w);
  *tenths = static_cast<SINT>((m % 1000) / 100);
  UCHAR f = 0;
  if (value < 0) f |= 2;
  if (*tenths == 0 || v > kTenthLimit[to]) f |= 1;
  *flags = f;
  return ENG_SUCCESS;
}

void PrintSpotSoundings(PLTK_WINDOWINFO* info, SINT x, SINT y, BOOL drying, SINT whole, SINT tenths,
                        PL_TOGGLE oldEyes) {
  GR_CONTEXT* gc = plur_GetChartAreaGC(info);
  const bool oe = oldEyes == PL_TOGGLE_ON;
  char text[16];
  std::snprintf(text, sizeof text, "%d", whole);
  SINT digits = 0;
  while (text[digits] != 0) ++digits;
  const FONTINDEX font = oe ? 4 : 1;
  const SINT W = gr_GetFontWidth(font), H = gr_GetFontHeight(font), d = gr_GetFontDescender(font);
  const SINT w = W * digits + (tenths >= 0 ? W : 0);
  const SINT x0 = x - w / 2, y0 = y - (H - d) / 2;
  gr_SetFontType(gc, font);
  gr_SetAbsPenPos(gc, x0, y0);
  if (ENG_bIsError(gr_PrintString(gc, text))) return;
  if (drying) {
    gr_SetAbsPenPos(gc, x0, y0 - 1);
    if (ENG_bIsError(gr_PrintString(gc, "_"))) return;
  }
  if (tenths >= 0) {
    char tenth[2] = {static_cast<char>('0' + tenths % 10), 0};
    gr_SetFontType(gc, oe ? 3 : 0);
    gr_SetAbsPenPos(gc, x0 + W * digits, y0 - 2);
    gr_PrintString(gc, tenth);
  }
}
