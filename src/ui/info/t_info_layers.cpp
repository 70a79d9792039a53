// Readout layers and data-box overlays.
#include "ui/info/t_info_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_cursor.h"
#include "ui/info/t_info_format.h"
#include "ui/menu/t_menu_strings.h"
#include "gfx/view/t_view_services.h"
#include "ui/info/t_info_services.h"
#include "ui/info/u_fonts.h"
#include "ui/ui_seams.h"
#include "gfx/text/u_wstring.h"

namespace {

const T_INFO_TEXT MOB_at("MOB at");
const T_INFO_TEXT Elapsed_Time("Elapsed Time");

COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }
// Rows or columns between two corners, both included.
void s_vSpan(BITMAP* pBitmap, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
  // The corners are inclusive, hence the added 1: columns 0 to 159 make a width of 160.
  T_INFO_vFill(pBitmap, entry, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

bool s_bValidNonZero(FOURCHARID fcid) { return T_INFO_bFCIDNonZero(fcid) != FALSE; }

bool s_bIn(LAYER_ID eView, std::initializer_list<int> views) {
  for (int v : views)
    if (eView == v) return true;
  return false;
}

bool s_bSideLookingView(LAYER_ID eView) { return s_bIn(eView, {23, 35, 38, 39}); }
// These views get the readout column whatever the data-box option says.
bool s_bDiagnosticView(LAYER_ID eView) {
  return eView == DIAGNOSTIC_SELF_TEST || eView == DIAGNOSTIC_GPS_CARTOGRAPHY || eView == DIAGNOSTIC_ACCESSORY_CATALOG;
}

// Motor navigation panel or motor navigating (and, for the chart layers, holding position).
bool s_bMotorNavigation(bool bWithKeepfix) {
  // The validity of "IPNO" is fetched but does not take part in the decision; a stored TRUE is
  // enough. Holding position counts only where the caller asks for it.
  BOOLEAN bIpno = FALSE, bValid = FALSE;
  const bool bNavigating = H_DATABASE_bFetchBoolean(FCID("IPNO"), &bIpno, &bValid, nullptr) && bIpno;
  return s_bValidNonZero(FCID("INIP")) || bNavigating || (bWithKeepfix && UI_SEAM(T_VECTRO_bIsKeepfixActive)());
}

// ---- Overlay lines: a value split at its decimal point, then its units.
// Without a bitmap a line is only measured: each text moves the pen by its width, and the box
// the line covers (from its lower-left point up by the integer font's core height, one more
// column for the outline) is added to the list.
struct OverlayLine {
  // A null pBitmap turns the same drawing code into a measuring pass. Drawing and box listing thus
  // share one layout and cannot drift apart when a line is moved.
  BITMAP* pBitmap;
  COLOR text;
  COLOR outline;
  T_INFO_OVERLAY_BOXES* pBoxes = nullptr;
  void put(POINT* pt, const FONT_DEF* pFont, const char* pText) {
    if (pBitmap == nullptr) {
      // Measuring has to move the pen as drawing does, because the end of the line in box() is
      // taken from pt.x after the last text.
      if (pFont != nullptr && pText != nullptr) pt->x += static_cast<S32>(G_STRING_u32GetWidth(pFont, pText));
      return;
    }
    G_STRING_vPutWithOutline(pBitmap, text, pt, pFont, pText, outline);
  }
  // From the lowest descender (of the line's font or of its units) to the top of its integer
  // font; the outline reaches one pixel past the text on every side.
  void box(S32 x, S32 y, S32 xEnd, const FONT_DEF* pFont, const FONT_DEF* pUnits) {
    // Without a list nothing is recorded, which is the case while drawing. Once the list is full,
    // further lines are dropped rather than written past its end.
    if (pBoxes == nullptr || pBoxes->u32Count >= T_INFO_OVERLAY_LINES) return;
    const S32 nDown = static_cast<S32>(std::max(G_FONTS_u32GetDescenderHeight(pFont), G_FONTS_u32GetDescenderHeight(pUnits)));
    // Rows count upwards. With x 20, pen end 100, y 21, descender 5 and core height 30, the box
    // starts at (19, 15) and is 82 by 37, so it covers columns 19 to 100 and rows 15 to 51.
    pBoxes->box[pBoxes->u32Count++] = T_INFO_OVERLAY_BOX{
        x - 1, y - nDown - 1, xEnd - x + 2, static_cast<S32>(G_FONTS_u32GetCoreHeight(pFont)) + nDown + 2};
  }
  void clock(S32 x, S32 y, const char* pTime) {
    POINT pt = {x, y};
    put(&pt, U_FONTS_pBoldFont(32), pTime);
    box(x, y, pt.x, U_FONTS_pBoldFont(32), U_FONTS_pBoldFont(32));
  }
  void draw(S32 x, S32 y, const char* pValue, const char* pUnits, U32 u32IntSize, U32 u32LargeTenths) {
    POINT pt = {x, y};
    char cInteger[48] = {};
    char cValue[48];
    const size_t len = strnlen(pValue, sizeof cValue - 1);  // a longer value is cut
    memcpy(cValue, pValue, len);
    cValue[len] = '\0';
    char* pTenths = nullptr;
    T_INFO_pSplitTenths(cValue, cInteger, &pTenths, FALSE);
    const FONT_DEF* pInt = U_FONTS_pBoldFont(u32IntSize);
    put(&pt, pInt, pTenths != nullptr ? cInteger : cValue);
    if (pTenths != nullptr) {
      // Small tenths are the starting choice, and a stored DONT_FORCE draws them too. With
      // NO_TENTHS neither line below draws the fraction, so the value is cut and not rounded: 7.9
      // reads "7".
      U32 u32Format = SMALL_TENTHS;
      H_DATABASE_bFetchU32(FCID("SFMT"), &u32Format, nullptr, nullptr);
      if (u32Format == LARGE_TENTHS) put(&pt, U_FONTS_pBoldFont(u32LargeTenths), pTenths);
      if (u32Format == SMALL_TENTHS || u32Format == DONT_FORCE) put(&pt, U_FONTS_pBoldFont(32), pTenths);
    }
    put(&pt, U_FONTS_pBoldFont(21), pUnits);
    box(x, y, pt.x, pInt, U_FONTS_pBoldFont(21));
  }
};

// The instrument item named by a choice item, its value in internal units and its data type.
bool s_bChoiceValue(FOURCHARID fcidChoice, double* pdValue, DATA_TYPE* peType) {
  // This takes two steps: the choice item holds the code of the instrument item, which is then
  // fetched. Code 0 means nothing is chosen. The outputs are written only on success, and an
  // instrument item flagged invalid counts as a failure, so its line is left out of the overlay.
  U32 u32Item = 0;
  if (!H_DATABASE_bFetchU32(fcidChoice, &u32Item, nullptr, nullptr) || u32Item == 0) return false;
  float fValue = 0.0f;
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES extras = {};
  if (!H_DATABASE_bFetchFloat(static_cast<FOURCHARID>(u32Item), &fValue, &bValid, &extras) || !bValid) return false;
  *pdValue = fValue;
  *peType = extras.DataType;
  return true;
}

U32 s_u32Setting(FOURCHARID fcid) {
  // The result of the fetch is not reported. A missing setting reads as the 0 set here, and
  // callers then end in whichever branch 0 selects.
  U32 u32 = 0;
  H_DATABASE_bFetchU32(fcid, &u32, nullptr, nullptr);
  return u32;
}

// pFormat must take exactly one double. A value that is not finite becomes "---", so the line
// keeps its place and its units.
void s_vFormat(char* pText, size_t n, const char* pFormat, double dValue) {
  if (!std::isfinite(dValue)) {
    snprintf(pText, n, "---");
    return;
  }
  snprintf(pText, n, pFormat, dValue);
}

bool s_bTemperature(char* pValue, const char** ppUnits) {
  double d = 0;
  DATA_TYPE t = D_UNKNOWN;
  if (!s_bChoiceValue(FCID("BTMP"), &d, &t)) return false;
  // Everything but Fahrenheit counts as Celsius. In the units texts the degree sign is a literal
  // of its own, because F and C are hexadecimal digits and would otherwise be read as part of the
  // "\xBA" escape.
  const bool bF = s_u32Setting(FCID("SUTE")) == U_FAHRENHEIT;
  s_vFormat(pValue, 40, "%0.1f", dConvertFromInternal(d, t, bF ? U_FAHRENHEIT : U_CELSIUS));
  *ppUnits = bF ? "\xBA" "F" : "\xBA" "C";
  return true;
}
bool s_bSpeed(char* pValue, const char** ppUnits) {
  double d = 0;
  DATA_TYPE t = D_UNKNOWN;
  if (!s_bChoiceValue(FCID("BSPD"), &d, &t)) return false;
  const U32 u = s_u32Setting(FCID("SUSP"));
  // The text must name the unit the value was converted to, so the setting is first narrowed to
  // one of three units and both steps use the result. Any other setting ends in miles per hour.
  const UNIT_TYPE eUnit = u == U_KNOTS ? U_KNOTS : u == U_KPH ? U_KPH : U_MPH;
  s_vFormat(pValue, 40, "%0.1f", dConvertFromInternal(d, t, eUnit));
  *ppUnits = eUnit == U_KNOTS ? "kts" : eUnit == U_KPH ? "kph" : "mph";
  return true;
}
bool s_bDepth(char* pValue, const char** ppUnits, bool bLongFathoms) {
  double d = 0;
  DATA_TYPE t = D_UNKNOWN;
  if (!s_bChoiceValue(FCID("BDEP"), &d, &t)) return false;
  const U32 u = s_u32Setting(FCID("YUDP"));
  // Settings other than feet and fathoms show metres. bLongFathoms changes the units text and
  // leaves the value alone.
  const UNIT_TYPE eUnit = u == U_FEET ? U_FEET : u == U_FATHOMS ? U_FATHOMS : U_METRES;
  s_vFormat(pValue, 40, "%0.1f", dConvertFromInternal(d, t, eUnit));
  *ppUnits = eUnit == U_FEET ? "ft" : eUnit == U_FATHOMS ? (bLongFathoms ? "Fathoms" : "fthm") : "m";
  return true;
}
bool s_bHeading(char* pValue, const char** ppUnits) {
  double d = 0;
  DATA_TYPE t = D_UNKNOWN;
  if (!s_bChoiceValue(FCID("BHDG"), &d, &t)) return false;
  double dDegrees = dConvertFromInternal(d, t, U_DEG_TRUE);
  *ppUnits = "\xBA" "t";
  if (s_u32Setting(FCID("SUHD")) == U_DEG_MAGNETIC) {
    *ppUnits = "\xBA" "m";
    float fVariation = 0.0f;
    DB_ATTRIBUTES extras = {};
    // Without a variation the line still counts as present and shows "---" with the magnetic
    // units, so the lines stacked after it keep their places.
    if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &fVariation, nullptr, &extras)) {
      snprintf(pValue, 40, "---");
      return true;
    }
    // The variation is converted with its own data type before it is subtracted. A true heading of
    // 5 with variation 12 gives 353; the added 360 keeps the remainder positive.
    dDegrees = std::fmod(dDegrees + 360.0 - dConvertFromInternal(fVariation, extras.DataType, U_DEG_TRUE), 360.0);
    if (dDegrees >= 359.5) dDegrees = 0.0;
  }
  s_vFormat(pValue, 40, "%0.0f", dDegrees);
  return true;
}
bool s_bDistanceToGo(char* pValue, const char** ppUnits) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES extras = {};
  // The distance is read from its own item and not through a choice item, but the rule is the
  // same: invalid data gives no line.
  if (!H_DATABASE_bFetchFloat(FCID("IDTG"), &f, &bValid, &extras) || !bValid) return false;
  const U32 u = s_u32Setting(FCID("SUDS"));
  const UNIT_TYPE eUnit = u == U_NAUT_MILES ? U_NAUT_MILES : u == U_KM ? U_KM : U_STAT_MILES;
  s_vFormat(pValue, 40, "%0.1f", dConvertFromInternal(f, extras.DataType, eUnit));
  *ppUnits = eUnit == U_NAUT_MILES ? "nm" : eUnit == U_KM ? "km" : "sm";
  return true;
}
bool s_bClock(char* pTime) {
  U32 u32Time = 0;
  BOOLEAN bValid = FALSE;
  // pTime must hold a full time string of T_INFO_TIME_STRING_SIZE bytes. The blink phase that
  // comes with the text is not used here.
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bValid, nullptr) || !bValid) return false;
  BOOLEAN bBlink = FALSE;
  T_INFO_vFormatTime(static_cast<time_t>(u32Time), FALSE, TRUE, pTime, nullptr, &bBlink);
  return true;
}

// Texts are formatted 8-bit; in the 16-bit languages they are widened before drawing.
struct Texts {
  char cValue[2 * 64 + 2];
  char cUnits[2 * 16 + 2];
  void widen(const char* pUnits) {
    snprintf(cUnits, sizeof cUnits, "%s", pUnits);
    if (U_WSTRING_bIsUnicodeLanguage()) {
      // The narrow text goes through a copy, because source and destination of the widening would
      // otherwise be the same buffer. The buffers hold 64 and 16 characters of two bytes, plus the
      // terminator.
      char cTmp[sizeof cValue];
      memcpy(cTmp, cValue, sizeof cTmp);
      U_WSTRING_vWidenNarrowText(cValue, cTmp, sizeof cValue);
      snprintf(cTmp, sizeof cTmp, "%s", pUnits);
      U_WSTRING_vWidenNarrowText(cUnits, cTmp, sizeof cUnits);
    }
  }
};

void s_vClockLine(OverlayLine& line, S32 x, S32 y, const char* pTime) { line.clock(x, y, pTime); }

// ---- Man-overboard bar at (x0, 0).
void s_vMobBar(BITMAP* pBitmap, S32 x0) {
  const S32 y0 = 0;
  // The bar runs from x0 to the right edge of the bitmap, so it narrows when the readout column
  // takes the left part.
  const S32 W = pBitmap->pixels_wide - x0;
  T_INFO_vFill(pBitmap, 238, x0, y0, W, 48);
  T_INFO_vFill(pBitmap, 239, x0, y0, 1, 48);
  T_INFO_vFill(pBitmap, 239, x0, y0 + 47, W, 1);
  T_INFO_vFill(pBitmap, 36, x0 + 46, y0 + 2, 2, 43);
  T_INFO_vFill(pBitmap, 36, x0 + 458, y0 + 2, 2, 43);
  const U32 nLang = T_INFO_u32Language();
  const FONT_DEF* p14 = U_FONTS_pRegularFont(14);
  const FONT_DEF* p17 = U_FONTS_pRegularFont(17);
  POINT pt = {x0 + 54, y0 + 28};
  G_STRING_vPut(pBitmap, s_color(35), &pt, p14, T_INFO_pcText(MOB_at));
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(p17, T_INFO_pcText(MOB_at)));
  // Both position boxes start w pixels after x0 + 48 and are 402 - w wide. Their right edge
  // therefore stays at x0 + 450, left of the divider at x0 + 458, however long the label is in the
  // current language.
  T_INFO_nDrawDigitsInfoBox(pBitmap, 402 - w, 24, x0 + 48 + w, y0 + 24, FCID("MOBX"), p17, p17, p17, DONT_FORCE,
                            IBS_NONE, JUSTIFY_RIGHT, nLang);
  T_INFO_nDrawDigitsInfoBox(pBitmap, 402 - w, 24, x0 + 48 + w, y0, FCID("MOBY"), p17, p17, p17, DONT_FORCE, IBS_NONE,
                            JUSTIFY_RIGHT, nLang);
  // The width leaves 6 pixels free at the right: the box starts at x0 + 466 and ends at the
  // bitmap's width minus 6.
  T_INFO_nDrawDigitsInfoBox(pBitmap, pBitmap->pixels_wide - x0 - 472, 48, x0 + 466, y0 + 2, FCID("MOBT"),
                            U_FONTS_pRegularFont(32), U_FONTS_pRegularFont(21), U_FONTS_pRegularFont(32), DONT_FORCE,
                            IBS_NONE, JUSTIFY_RIGHT, nLang);
  pt = {x0 + 466, y0 + 28};
  G_STRING_vPut(pBitmap, s_color(35), &pt, p14, T_INFO_pcText(Elapsed_Time));
}

// ---- The readout column; returns whether each slot was drawn.
bool s_bSmallTenthsItem(FOURCHARID fcid) {
  for (FOURCHARID id : {FCID("ISPD"), FCID("ISOG"), FCID("ISTW"), FCID("ITMP"), FCID("ITMS"), FCID("IVLT"),
                        FCID("IVMG"), FCID("IDEP"), FCID("IRTP"), FCID("IRTS"), FCID("ITMT")})
    if (id == fcid) return true;
  return false;
}

bool s_bDrawSlot(BITMAP* pBitmap, FOURCHARID fcidSetting, S32 y, LAYER_ID eView) {
  // A slot is resolved in steps: the setting names a choice item, and the type of that item tells
  // whether it holds the code of a data item to show or the address of a function that draws the
  // slot. Any failed step leaves the slot undrawn, which the caller needs to know for the frame
  // lines.
  if (!T_INFO_bFCIDIsValidSelection(fcidSetting)) return false;
  U32 u32Choice = 0;
  H_DATABASE_bFetchU32(fcidSetting, &u32Choice, nullptr, nullptr);
  DB_DATA_TYPE value = {};
  DB_ATTRIBUTES extras = {};
  if (!H_DATABASE_bFetch(static_cast<FOURCHARID>(u32Choice), &value, nullptr, &extras)) return false;
  const U32 nLang = T_INFO_u32Language();
  if (extras.DataType == D_FCID) {
    const FOURCHARID fcidItem = static_cast<FOURCHARID>(value.u32Val);
    const INFO_BOX_STYLE eStyle =
        eView == 24 ? IBS_TORVA_DARK_GRAY_BAR : IBS_SEMITRANSPARENT_TORVA_DARK_GRAY_BAR;
    // A returned width of 0 means nothing was drawn. Items on the small-tenths list get their
    // fraction in font 32, the others in the size of the integer part.
    return T_INFO_nDrawDigitsInfoBox(pBitmap, 158, 98, 0, y, fcidItem, U_FONTS_pBoldFont(62), U_FONTS_pBoldFont(17),
                                     U_FONTS_pBoldFont(s_bSmallTenthsItem(fcidItem) ? 32 : 62), DONT_FORCE, eStyle,
                                     INSTRUMENTATION_JUSTIFY_RIGHT, nLang) != 0;
  }
  if (extras.DataType == D_POINTER) {
    // The whole 8-byte value is the function's address.
    T_INFO_BOX_DRAW_FUNCTION pfDraw = nullptr;
    static_assert(sizeof pfDraw == sizeof value.u64Raw);
    // The address is copied byte by byte out of the union, and the assertion above makes the build
    // fail where a function pointer has another size.
    memcpy(&pfDraw, &value.u64Raw, sizeof pfDraw);
    if (pfDraw != nullptr) {
      POINT pt = {0, y};
      pfDraw(pBitmap, &pt, 0, nLang);
    }
    return true;
  }
  return false;
}

bool s_bReadoutColumn(BITMAP* pBitmap, const FOURCHARID* fcidSelection, S32 nSlots, LAYER_ID eView) {
  if (T_INFO_u32XOrigin() != 0 &&
      (s_bIn(eView, {23, 35, 38, 39, 55}) ||
       (UI_SEAM(T_NAV_GROUP_bIsWPMWindowUp)() && s_bIn(eView, {40, 44, 46, 47, 56, 57, 58, 59, 75, 78}))))
    s_vSpan(pBitmap, 238, 0, 0, 159, 599);
  // Slots beyond nSlots stay false, so the frame code below treats them as empty ones.
  bool bDrawn[T_INFO_SLOTS] = {};
  for (S32 k = 0; k < T_INFO_SLOTS && k < nSlots; ++k)
    bDrawn[k] = s_bDrawSlot(pBitmap, fcidSelection[k], 501 - 100 * k, eView);
  for (S32 k = 1; k < T_INFO_SLOTS; ++k) {
    // Slot k stands at 501 - 100 * k, from 501 for slot 0 down to 1 for slot 5. A slot is 98 rows
    // high, which leaves two rows for the line between neighbours: for k = 1 these are rows 499
    // and 500.
    const S32 y = 501 - 100 * k;
    const bool bPrev = bDrawn[k - 1], bCur = bDrawn[k];
    if (bPrev && bCur) s_vSpan(pBitmap, 236, 4, y + 98, 155, y + 99);
    if (!bPrev && bCur) {
      // A slot with an empty one above it gets its own top edge, and the right edge is started a
      // little below it.
      s_vSpan(pBitmap, 239, 0, y + 98, 157, y + 99);
      s_vSpan(pBitmap, 239, 158, y - 3, 159, y + 99);
    }
    if (bPrev && !bCur) s_vSpan(pBitmap, 239, 0, y + 97, 157, y + 98);
    // Each round draws the right edge of the slot above the current one. It reaches two rows lower
    // when the current slot is empty, so that it meets the bottom edge drawn in that case.
    if (bPrev) s_vSpan(pBitmap, 239, 158, bCur ? y + 99 : y + 97, 159, y + 199);
  }
  // The loop covers the right edge of the slot above each k, so the lowest slot has none yet and
  // gets it here.
  if (bDrawn[5]) s_vSpan(pBitmap, 239, 158, 0, 159, 100);
  return true;
}

const FOURCHARID* s_pSlots(const FOURCHARID* pStandard, bool bWithKeepfix) {
  // While the motor navigates, the caller's slots give way to the navigation set. The flag decides
  // whether holding position counts as navigating.
  return s_bMotorNavigation(bWithKeepfix) ? fcidSelectionNavigation : pStandard;
}

LAYER_ID s_eView(WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // Without a window specification the view currently on screen is used.
  return psWindowSpec != nullptr ? psWindowSpec->currentLayer : U_VIEW_eCurrentView();
}

}  // namespace

BOOLEAN T_INFO_bIsSonarOverlayView(LAYER_ID eView) {
  return s_bIn(eView, {21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 33, 35, 36, 38, 39, 52, 53, 54, 55, 56, 58, 59, 61, 62,
                       72, 73, 74, 77})
             ? TRUE
             : FALSE;
}
BOOLEAN T_INFO_bIsChartOverlayView(LAYER_ID eView) {
  return s_bIn(eView, {40, 41, 42, 44, 45, 46, 47, 48, 50, 51, 57, 60, 75, 78, RADAR_VIEW_PRIORITY}) ? TRUE : FALSE;
}

// Colour entries 32 and 35 serve as text and outline and change places when bInverted is set, so
// the two stay distinct. Which setting decides depends on the view group; a view in none of the
// lists gets entry 32 for text. The outline pointer may be NULL.
U32 T_INFO_u32GetDataBoxOverlayColor(LAYER_ID eView, U32* pu32ColorOutline) {
  bool bInverted = false;
  if (s_bIn(eView, {21, 25, 28, 30, 31, 32, 36, 39, 52, 72, 73, 74, 77})) {
    const U32 p = s_u32Setting(FCID("SSPL"));
    // Palettes 8 to 17 and 19 to 22 invert the pair. Palette 18 lies between the two ranges and
    // does not.
    bInverted = (p >= 8 && p <= 17) || (p >= 19 && p <= 22);
  } else if (s_bIn(eView, {22, 27, 33, 53})) {
    bInverted = s_u32Setting(FCID("SDSC")) != 2;
  } else if (s_bIn(eView, {23, 35, 38, 54, 55})) {
    bInverted = s_u32Setting(FCID("SSSC")) != 2;
  } else if (s_bIn(eView, {24, 62, RADAR_VIEW_PRIORITY})) {
    bInverted = true;
  } else if (s_bIn(eView, {40, 41, 42, 44, 46, 47, 48, 56, 57, 58, 59})) {
    U32 u32Palette = 0;
    const bool bHave = H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr);
    const U32 eSource = UI_SEAM(U_CHART_GENERIC_eGetChartSourceMode)();
    // Here the text gets a fixed colour value instead of a table entry. That needs a palette
    // setting other than 1 and a chart source mode of 0 or 4; otherwise the plain pair below
    // applies.
    if (bHave && u32Palette != 1 && (eSource == 0 || eSource == 4)) {
      if (pu32ColorOutline != nullptr) *pu32ColorOutline = s_color(35);
      return 0x94B2;
    }
  }
  if (pu32ColorOutline != nullptr) *pu32ColorOutline = s_color(bInverted ? 32 : 35);
  return s_color(bInverted ? 35 : 32);
}

S32 T_INFO_s32BottomBarHeight(void) {
  // This is the same pair of conditions under which the common layer draws the man-overboard bar.
  // Both places must change together, or the overlay lines would run into the bar or float above
  // an empty strip.
  return s_bMotorNavigation(true) && UI_SEAM(T_NAV_bIsMOBInProgress)() ? T_INFO_MOB_BAR_HEIGHT : 0;
}

namespace {
// Draws the sonar overlay into pBitmap, or without a bitmap lists the boxes of its lines. The
// lines start above the man-overboard bar while it is drawn.
void s_vSonarOverlay(BITMAP* pBitmap, LAYER_ID eView, T_INFO_OVERLAY_BOXES* pBoxes) {
  U32 u32Outline = 0;
  const U32 u32Text = T_INFO_u32GetDataBoxOverlayColor(eView, &u32Outline);
  OverlayLine line{pBitmap, static_cast<COLOR>(u32Text), static_cast<COLOR>(u32Outline), pBoxes};
  // The lines are stacked upwards, and y advances only past a line that exists, so missing data
  // leaves no gap. Without bar and label the clock stands at 21, temperature at 66, speed at 123
  // and depth at 180; without a clock the temperature moves down to 21.
  S32 y = 21 + T_INFO_s32BottomBarHeight();
  if (T_INFO_bChirpLabelOn()) {
    const FONT_DEF* p17 = U_FONTS_pRegularFont(17);
    // The label in the corner takes the height of font 17 without its ascender, plus 4 rows, and
    // the first line moves up by that much.
    y += static_cast<S32>(G_FONTS_u32GetHeight(p17)) - static_cast<S32>(G_FONTS_u32GetAscenderHeight(p17)) + 4;
  }
  Texts t{};
  char cTime[T_INFO_TIME_STRING_SIZE] = {};
  // On a chart overlay view with "INIP" set the clock is left out.
  if (s_bClock(cTime) && !(T_INFO_bIsChartOverlayView(eView) && s_bValidNonZero(FCID("INIP")))) {
    s_vClockLine(line, 20, y, cTime);
    y += 45;
  }
  const char* pUnits = nullptr;
  if (s_bTemperature(t.cValue, &pUnits)) {
    t.widen(pUnits);
    line.draw(20, y, t.cValue, t.cUnits, 44, 44);
    y += 57;
  }
  if (s_bSpeed(t.cValue, &pUnits)) {
    t.widen(pUnits);
    line.draw(20, y, t.cValue, t.cUnits, 44, 44);
    y += 57;
  }
  if (s_bDepth(t.cValue, &pUnits, false)) {
    t.widen(pUnits);
    line.draw(20, y, t.cValue, t.cUnits, 62, 62);
  }
}
}  // namespace

void T_INFO_vDrawSonarDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  // Only Off suppresses the drawing. The option On passes, which the side-looking branch of the
  // sonar view layer relies on.
  if (pBitmap == nullptr || T_INFO_eDataBoxOption() == DATA_BOXES_OFF) return;
  s_vSonarOverlay(pBitmap, eView, nullptr);
}

void T_INFO_vSonarOverlayBoxes(LAYER_ID eView, T_INFO_OVERLAY_BOXES* pBoxes) {
  if (pBoxes == nullptr) return;
  // The count is cleared before the tests, so a caller finds an empty list, not old boxes, when no
  // overlay applies.
  pBoxes->u32Count = 0;
  if (T_INFO_eDataBoxOption() != DATA_BOXES_OVERLAY || !T_INFO_bIsSonarOverlayView(eView)) return;
  s_vSonarOverlay(nullptr, eView, pBoxes);
}

namespace {
// Draws the chart overlay into pBitmap, or without a bitmap lists the boxes of its lines (above
// the man-overboard bar while it is drawn).
void s_vChartOverlay(BITMAP* pBitmap, LAYER_ID eView, T_INFO_OVERLAY_BOXES* pBoxes) {
  U32 u32Outline = 0;
  const U32 u32Text = T_INFO_u32GetDataBoxOverlayColor(eView, &u32Outline);
  OverlayLine line{pBitmap, static_cast<COLOR>(u32Text), static_cast<COLOR>(u32Outline), pBoxes};
  const bool bInip = s_bValidNonZero(FCID("INIP"));
  const bool bRadar = eView == RADAR_VIEW_PRIORITY;
  Texts t{};
  const char* pUnits = nullptr;
  char cTime[T_INFO_TIME_STRING_SIZE] = {};
  if (bRadar) {
    // On the radar the lines start near the top and go down, beginning with the depth. They start
    // 45 rows lower while "ICAC" is set.
    S32 y = 522 - (s_bValidNonZero(FCID("ICAC")) ? 45 : 0);
    if (s_bDepth(t.cValue, &pUnits, false)) {
      t.widen(pUnits);
      line.draw(20, y, t.cValue, t.cUnits, 62, 62);
      y -= 58;
    }
    if (s_bSpeed(t.cValue, &pUnits)) {
      t.widen(pUnits);
      line.draw(20, y, t.cValue, t.cUnits, 44, 44);
      y -= 58;
    }
    if (s_bHeading(t.cValue, &pUnits)) {
      t.widen(pUnits);
      line.draw(20, y, t.cValue, t.cUnits, 44, 44);
      // The step depends on what follows: 59 rows for the larger distance line, 46 for the clock.
      // With all values present the lines stand at 522, 464 and 406, then the distance at 347 or
      // the clock at 360.
      y -= bInip ? 59 : 46;
    }
    if (bInip && s_bDistanceToGo(t.cValue, &pUnits)) {
      t.widen(pUnits);
      line.draw(20, y, t.cValue, t.cUnits, 44, 44);
      y -= 83;
    }
    if (!bInip && s_bClock(cTime)) s_vClockLine(line, 20, y, cTime);
    return;
  }
  // On a chart the stack grows upwards, and "INIP" decides whether the clock or the distance to go
  // takes the lowest place. Above the clock, heading, speed and depth stand at 67, 125 and 183;
  // above the distance at 79, 137 and 195.
  S32 y = 21 + T_INFO_s32BottomBarHeight();
  if (!bInip && s_bClock(cTime)) {
    s_vClockLine(line, 20, y, cTime);
    y += 46;
  }
  if (bInip && s_bDistanceToGo(t.cValue, &pUnits)) {
    t.widen(pUnits);
    line.draw(20, y, t.cValue, t.cUnits, 44, 44);
    y += 58;
  }
  if (s_bHeading(t.cValue, &pUnits)) {
    t.widen(pUnits);
    line.draw(20, y, t.cValue, t.cUnits, 44, 44);
    y += 58;
  }
  if (s_bSpeed(t.cValue, &pUnits)) {
    t.widen(pUnits);
    line.draw(20, y, t.cValue, t.cUnits, 44, 44);
    y += 58;
  }
  if (s_bDepth(t.cValue, &pUnits, true)) {
    t.widen(pUnits);
    line.draw(20, y, t.cValue, t.cUnits, 62, 62);
  }
}
}  // namespace

void T_INFO_vDrawChartDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView) {
  if (pBitmap == nullptr || T_INFO_eDataBoxOption() == DATA_BOXES_OFF) return;
  s_vChartOverlay(pBitmap, eView, nullptr);
}

void T_INFO_vChartOverlayBoxes(LAYER_ID eView, T_INFO_OVERLAY_BOXES* pBoxes) {
  if (pBoxes == nullptr) return;
  // As in the sonar variant, the list is emptied first, so that each return leaves it defined.
  pBoxes->u32Count = 0;
  if (T_INFO_eDataBoxOption() != DATA_BOXES_OVERLAY) return;
  // A sonar overlay view with a chart pane (the chart combinations) has the sonar overlay's lines
  // over its chart.
  if (T_INFO_bIsChartOverlayView(eView)) {
    s_vChartOverlay(nullptr, eView, pBoxes);
  } else if (T_INFO_bIsSonarOverlayView(eView)) {
    s_vSonarOverlay(nullptr, eView, pBoxes);
  }
}

S32 T_INFO_nChartOverlayRight(LAYER_ID eView, S32 nMinY, S32 nMaxY) {
  T_INFO_OVERLAY_BOXES boxes{};
  T_INFO_vChartOverlayBoxes(eView, &boxes);
  // The two rows may come in either order.
  const S32 low = std::min(nMinY, nMaxY), high = std::max(nMinY, nMaxY);
  S32 right = 0;
  for (U32 i = 0; i < boxes.u32Count; i++) {
    const T_INFO_OVERLAY_BOX& b = boxes.box[i];
    // A box covers rows b.y to b.y + b.h - 1. One at 15 with height 37 ends at row 51, so it
    // counts for a band from 51 on but not for one from 52. The result is the first column to the
    // right of the widest box that is met, or 0 when none is.
    if (b.y > high || b.y + b.h - 1 < low) continue;
    right = std::max(right, b.x + b.w);
  }
  return right;
}

// The layers are painted from back to front: the column or the overlay digits, then the cursor
// bar, then the bar along the bottom. Later ones cover earlier ones, so the order matters. bColumn
// remembers whether the left 160 columns are taken.
void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                                  const FOURCHARID* fcidSelection, S32 number_of_infoboxes) {
  if (pBitmap == nullptr) return;
  const LAYER_ID eView = s_eView(psWindowSpec);
  const DATA_BOXES_OPTION eOption = T_INFO_eDataBoxOption();
  bool bColumn = false;
  if (s_bDiagnosticView(eView) || eOption == DATA_BOXES_ON) {
    bColumn = s_bReadoutColumn(pBitmap, fcidSelection, number_of_infoboxes, eView);
  } else if (eOption == DATA_BOXES_OVERLAY) {
    if (T_INFO_bIsSonarOverlayView(eView)) {
      T_INFO_vDrawSonarDataBoxOverlay(pBitmap, eView);
    } else if (T_INFO_bIsChartOverlayView(eView)) {
      T_INFO_vDrawChartDataBoxOverlay(pBitmap, eView);
    }
  }
  if (T_INFO_bIsMssView()) {
    T_INFO_vDrawSweepCursorBar(pBitmap, psWindowSpec);
  } else {
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, POINT{-2, 541});
  }
  const S32 s32Pane = psWindowSpec != nullptr ? psWindowSpec->drawWindowType : U_VIEW_eCurrentSplit();
  const S32 s32ClipLeft = psWindowSpec != nullptr ? psWindowSpec->drawWindow.s32ClipLeft : 0;
  if (s_bMotorNavigation(true)) {
    // The bottom bar starts right of the column, which fills columns 0 to 159, if the column is
    // shown and "SC55" holds a valid selection. Otherwise it starts at the left edge.
    POINT pt = {bColumn && T_INFO_bFCIDIsValidSelection(FCID("SC55")) ? 160 : 0, 0};
    const bool bRadarView = eView == RADAR_VIEW_PRIORITY;
    const bool bRadarSplit = !bRadarView && UI_SEAM(T_RADAR_bIsMyRadarSplitView)(eView, s32Pane);
    S32 s32Split = 0;
    if (bRadarSplit) {
      S32 s32Percent = 0;
      H_DATABASE_bFetchS32(FCID("SZRC"), &s32Percent, nullptr, nullptr);
      // On a split view the radar readout belongs beside the split line, whose position follows
      // from the stored percentage of a 1024-pixel width.
      s32Split = UI_SEAM(T_RADAR_s32CalculateSplitPosition)(1024, s32Percent) + 2;
    }
    if (UI_SEAM(T_NAV_bIsMOBInProgress)()) {
      if (bRadarView) {
        // During a man-overboard event the radar readout is placed at row 0 and drawn before the
        // bar. Without one the position -1 is passed instead.
        UI_SEAM(T_RADAR_vSetReadoutBoxDrawing)();
        UI_SEAM(T_RADAR_vDrawReadoutInfoBox)(pBitmap, s32ClipLeft, 0);
      } else if (bRadarSplit) {
        UI_SEAM(T_RADAR_vDrawReadoutInfoBox)(pBitmap, s32Split, 0);
      }
      s_vMobBar(pBitmap, pt.x);
    } else {
      if (bRadarView) {
        // The readout's result, plus 4 rows, becomes the height at which the waypoint bar is
        // drawn, so the bar follows the size of the box.
        pt.y = UI_SEAM(T_RADAR_vDrawReadoutInfoBox)(pBitmap, s32ClipLeft, -1) + 4;
      } else if (bRadarSplit) {
        UI_SEAM(T_RADAR_vDrawReadoutInfoBox)(pBitmap, s32Split, -1);
      }
      T_INFO_vDrawInfoLayer_WaypointIndicatorBar(pBitmap, &pt);
    }
  } else {
    BOOLEAN bConnected = FALSE;
    U32 u32Mode = 0, u32Heading = 0;
    H_DATABASE_bFetchBoolean(FCID("IPUF"), &bConnected, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("IPMD"), &u32Mode, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("IPAH"), &u32Heading, nullptr, nullptr);
    // Without motor navigation a single icon tells that the autopilot is engaged. It needs the
    // connection flag, a mode other than 4 and a heading setting other than 0.
    if (bConnected && u32Mode != 4 && u32Heading != 0) {
      POINT pt = {159, 0};
      G_ICON_vPut(pBitmap, s_u32Setting(FCID("SATO")) != 0 ? &Vectro_Autopilot_icon : &Vectro_autopilot_legacy_icon,
                  &pt);
    }
  }
}

void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* ppt) {
  // The bar belongs to the column layout; with overlay digits or data boxes off nothing is drawn.
  if (pBitmap == nullptr || ppt == nullptr || T_INFO_eDataBoxOption() != DATA_BOXES_ON) return;
  S32 x = ppt->x, y = ppt->y;
  // With the gain box open on the radar view the bar moves to the right of the readout boxes, 7
  // pixels or 4 depending on the EBL/VRM box, and drops to row 0.
  if (U_VIEW_eCurrentView() == RADAR_VIEW_PRIORITY && UI_SEAM(T_RADAR_bGainBoxActive)()) {
    x += UI_SEAM(T_RADAR_vComputeLeftReadoutBoxWidth)() + 7 - (UI_SEAM(T_RADAR_bEblVrm1BoxActive)() ? 0 : 3);
    y = 0;
  }
  const U32 u32Mode = s_u32Setting(FCID("IPMD"));
  const bool bRecording = u32Mode == 4;
  const bool bKeepfix = UI_SEAM(T_VECTRO_bIsKeepfixActive)() != FALSE;
  BOOLEAN bIpno = FALSE;
  H_DATABASE_bFetchBoolean(FCID("IPNO"), &bIpno, nullptr, nullptr);
  const bool bNavigating = bKeepfix || bIpno;
  // The target icon T and its text.
  const ICON* pT = nullptr;
  S32 Th = 0;
  char cText[2 * 48 + 2] = {};
  auto waypoint = [&](U16 u16Index) {
    WAYPOINT wp = {};
    T_NAV_vCopyWaypoint(u16Index, &wp);
    // An icon number outside the table falls back to entry 0, so a damaged waypoint record cannot
    // index past the end.
    pT = g_NAV_Icons_Large[wp.u8Icon < NAV_ICON_COUNT ? wp.u8Icon : 0];  // above 82: icon 0
    // At most 12 characters of the name.
    T_NAV_vCopyWaypointName(u16Index, cText, U_WSTRING_bIsUnicodeLanguage() ? 2 * 12 + 2 : 12 + 1);
    Th = pT != nullptr ? pT->nHeight : 0;
  };
  // The sources have a fixed order: a destination under "INIP" wins, then the held position, then
  // the motor's own active item. If none applies, the text stays empty and there is no target
  // icon.
  if (s_bValidNonZero(FCID("INIP"))) {
    waypoint(static_cast<U16>(s_u32Setting(FCID("IDWP"))));
  } else if (bNavigating || bRecording) {
    if (bKeepfix) {
      waypoint(UI_SEAM(T_VECTRO_u16GetKeepfixIndex)());
    } else if (u32Mode != 0) {
      char cActive[64] = {};
      UI_SEAM(T_VECTRO_vGetActiveStr)(cActive);
      snprintf(cText, sizeof cText, "%s", cActive);
      pT = u32Mode == 1 ? &roveloStart_icon : u32Mode == 2 ? &roveloEnd_icon : u32Mode == 4 ? &rec_active_icon : nullptr;
      // The height starts from the motor icon even without a target icon. Th is used further down
      // to centre the icons, and 0 would place them from the middle of the bar upwards.
      Th = VectroNav_icon.nHeight;
      if (pT != nullptr && pT->nHeight > Th) Th = pT->nHeight;
    }
  }
  const S32 Tw = pT != nullptr ? pT->nWidth : 0;
  // The lead icon L.
  const ICON* pL = nullptr;
  // Mode 4 shows the autopilot icon, and only if a heading is set. Holding position takes
  // precedence and goes to the other branch, where a paused navigation gets its own icon.
  if (bRecording && !bKeepfix) {
    if (s_bValidNonZero(FCID("IPAH"))) pL = &Vectro_Autopilot_icon;
  } else if (bNavigating) {
    pL = UI_SEAM(T_VECTRO_bIsNavigationPaused)() ? &VectroNavPaused_icon : &VectroNav_icon;
  }
  const S32 S = pL != nullptr ? pL->nWidth : 0;
  // The bar is at least 47 rows high. A lead icon alone decides about more height; without one the
  // target icon counts with 3 rows of margin, so a 50-row icon gives 53.
  S32 h = pL != nullptr ? (pL->nHeight > 47 ? pL->nHeight : 47) : (Th + 3 > 47 ? Th + 3 : 47);
  const FONT_DEF* p17 = U_FONTS_pRegularFont(17);
  auto frame = [&](S32 W) {
    POINT pt = {x, y};
    // Two nested outlines make a border two pixels thick, and the fill covers what is left inside,
    // hence W - 4 and h - 4.
    G_BOX_vDraw(pBitmap, s_color(32), &pt, static_cast<U32>(W), static_cast<U32>(h));
    pt = {x + 1, y + 1};
    G_BOX_vDraw(pBitmap, s_color(32), &pt, static_cast<U32>(W - 2), static_cast<U32>(h - 2));
    T_INFO_vFill(pBitmap, 238, x + 2, y + 2, W - 4, h - 4);
  };
  auto icon = [&](const ICON* pIcon, S32 ix, S32 iy) {
    POINT pt = {ix, iy};
    G_ICON_vPut(pBitmap, pIcon, &pt);
  };
  // In circle mode the radius slider takes the place of target icon and text, so this branch sizes
  // and draws its own frame and returns.
  if ((bNavigating || bRecording) && UI_SEAM(T_NAV_bIsFTCCircleMode)()) {
    const S32 sw = Circle_Radius_Slider_Active_Asset.nWidth;
    const S32 W = pL != nullptr ? S + 7 + sw + 5 : 15 + sw + 5;
    frame(W);
    if (pL != nullptr) icon(pL, x + 5, y + (h - Th) / 2);
    icon(&Circle_Radius_Slider_Active_Asset, x + 5 + S, y + (h - Circle_Radius_Slider_Active_Asset.nHeight) / 2);
    return;
  }
  const S32 s32TextWidth = static_cast<S32>(G_STRING_u32GetWidth(p17, cText));
  // The frame must be sized from all its parts before anything is drawn on it. With a lead icon of
  // 40, a target of 30 and a text of 100 pixels, W is 30 + 37 + 100 + 24 = 191; without the lead
  // icon it is 159.
  const S32 W = Tw + (pL != nullptr ? S - 3 : 5) + s32TextWidth + 24;
  frame(W);
  const S32 iy = y + (h - Th) / 2;
  if (pL != nullptr) icon(pL, x + 5, iy);
  if (pT != nullptr) icon(pT, pL != nullptr ? x + S - 3 : x + 5, iy);
  // The text follows the icons with a gap of 2 pixels when both are there, otherwise 10. Its row
  // is centred for a 23-row text and then raised by 2.
  POINT pt = {pL != nullptr && pT != nullptr ? x + S + Tw + 2 : x + S + Tw + 10, y + (h - 23) / 2 + 2};
  G_STRING_vPut(pBitmap, s_color(35), &pt, p17, cText);
  // The edges are painted last because they replace parts of the border drawn by frame().
  s_vSpan(pBitmap, 238, x, y, x + 1, y + h - 3);
  s_vSpan(pBitmap, 238, x, y, x + W - 3, y + 1);
  s_vSpan(pBitmap, 236, x, y + h - 3, x + W - 3, y + h - 3);
  s_vSpan(pBitmap, 239, x + W - 3, y, x + W - 3, y + h - 4);
}

void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr) return;
  // The alpha value comes with the window and must be set before the boxes below are drawn.
  // Without a specification the earlier setting stays in force.
  if (psWindowSpec != nullptr) T_INFO_vSetAlpha(psWindowSpec->u32User);
  const LAYER_ID eView = s_eView(psWindowSpec);
  BOOLEAN bSiro = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SIRO"), &bSiro, nullptr, nullptr);
  // With "SIRO" off, the side-looking views return from this branch with just the cursor bar and
  // the digits. They get neither the column nor the bottom bars of the common layer.
  if (!bSiro && s_bSideLookingView(eView)) {
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, POINT{-2, 541});
    // The overlay digits stand in for the column, whatever "SDBO" says (but nothing with Off).
    T_INFO_vDrawSonarDataBoxOverlay(pBitmap, eView);
    return;
  }
  // Holding position does not switch the sonar slots to the navigation set; the chart variant
  // passes true and does switch.
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec, s_pSlots(fcidSelectionSonar, false),
                                               T_INFO_SLOTS);
}

void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr) return;
  if (psWindowSpec != nullptr) T_INFO_vSetAlpha(psWindowSpec->u32User);
  T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, psWindowSpec, s_pSlots(fcidSelectionTrackChart, true),
                                               T_INFO_SLOTS);
}

void T_INFO_vDrawInfoLayer_Instrumentation_Bare(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // The bitmap is handed on without a test here, unlike in the other layer functions.
  T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, psWindowSpec, POINT{-2, 541});
}

void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustify, U32 nLang) {
  const FOURCHARID ids[] = {FCID("DDB1"), FCID("DDB2"), FCID("DDB3"), FCID("DDB4"), FCID("DDB5"), FCID("DDB6")};
  const FONT_DEF* p14 = U_FONTS_pRegularFont(14);
  for (S32 i = 0; i < 6; ++i)
    T_INFO_nDrawDigitsInfoBox(pBitmap, 20, 24, 0, -24 * (i + 1), ids[i], p14, p14, p14, DONT_FORCE, IBS_WHITE_BAR,
                              eJustify, nLang);
}

void T_INFO_vDisplayVectroSpeedBoxIcons(BITMAP* pBitmap, POINT* tpPointPos) {
  if (pBitmap == nullptr || tpPointPos == nullptr || !UI_SEAM(U_NAV_VECTRO_bIsVectroNavigationEnabled)()) return;
  static const ICON* const s_apPropIcons[3] = {&VectroNav_prop_A_icon, &VectroNav_prop_C_icon, &VectroNav_prop_B_icon};
  BOOLEAN bRunning = FALSE, bMotor = FALSE;
  H_DATABASE_bFetchBoolean(FCID("IPRP"), &bRunning, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("IPRA"), &bMotor, nullptr, nullptr);
  float fThrust = 0.0f;
  H_DATABASE_bFetchFloat(FCID("IPPT"), &fThrust, nullptr, nullptr);
  S32 s32Heading = 0;
  H_DATABASE_bFetchS32(FCID("IPAH"), &s32Heading, nullptr, nullptr);
  const U32 u32Cruise = s_u32Setting(FCID("IPCA"));
  // The animation counter is shared with the rest of the readout code, and the remainder maps it
  // to one of the three pictures.
  int nFrame = T_INFO_nPropIconId() % 3;
  bool bDraw = false;
  if (bRunning) {
    // A propeller that reports running but has practically no thrust is shown standing still.
    // Resetting the counter lets the animation start from the first picture when thrust returns.
    if (std::fabs(fThrust) < 0.00001f) {
      nFrame = 0;
      T_INFO_vResetPropIconId();
    }
    // A running motor is drawn without a break. One that is merely engaged, by mode, heading,
    // cruise or motor flag, blinks on the first picture, and with none of these no propeller is
    // drawn.
    bDraw = true;
  } else if (s_u32Setting(FCID("IPMD")) != 0 || s32Heading > 0 || u32Cruise != 0 || bMotor) {
    nFrame = 0;
    T_INFO_vResetPropIconId();
    bDraw = T_INFO_bBlinkState() != FALSE;
  }
  const ICON* pProp = s_apPropIcons[nFrame];
  // The caller's point is moved down by the icon's height plus 4 even when nothing is drawn, so
  // whatever the caller places next does not jump while the icon blinks.
  tpPointPos->y -= pProp->nHeight + 4;
  if (bDraw) {
    POINT pt = {tpPointPos->x + 11, tpPointPos->y + 1};
    G_ICON_vPut(pBitmap, pProp, &pt);
  }
  if (u32Cruise != 0) {
    // The cruise icon stands to the right of the propeller's place and does not depend on bDraw,
    // so it stays visible through the dark phase of the blinking.
    POINT pt = {tpPointPos->x + pProp->nWidth + 12, tpPointPos->y + 6};
    G_ICON_vPut(pBitmap, &Vectro_Cruise_icon, &pt);
  }
}

