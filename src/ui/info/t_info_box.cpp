// Readout boxes: background bars, the digits box with value, tenths, units, title and
// separator, box measuring, and the layout questions of the readout column.
#include "ui/info/t_info_box.h"

#include <algorithm>
#include <cstring>

#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "core/store/h_language.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_services.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"

namespace {

// Views whose picture always starts at the left edge: start-up, splash, disclaimer, A-scope,
// PC connect, burn-in (0-6), the capture review (155) and the four NMEA 2000 views (156-159).
constexpr U32 LAST_STARTUP_VIEW = 6;
// The 360-degree sweep view and the two combinations whose right pane shows the sweep.
constexpr U32 VIEW_SWEEP = 24;
constexpr U32 VIEW_SWEEP_PLUS_2D = 30;
constexpr U32 VIEW_SWEEP_PLUS_CHART = 56;
// Trolling-motor modes ("IPMD") in which the route values mean nothing.
constexpr U32 MOTOR_CONTOUR_MODE = 9;
constexpr U32 MOTOR_KEEPFIX_MODE = 3;

// Looked up at each draw, so a palette change reaches the boxes the next time they are drawn.
COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

// Negative coordinates count from the right or lower edge: on a bitmap 800 wide, x = -160 becomes
// 640. Values from 0 up stay as they are, so resolving an already resolved position again changes
// nothing.
void s_vResolve(const BITMAP* pBitmap, S32* x, S32* y) {
  if (*x < 0) *x += pBitmap->pixels_wide;
  if (*y < 0) *y += pBitmap->pixels_high;
}

bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// In 16-bit text one byte of a real character can be zero, so the text counts as empty only when
// both bytes of its first character are.
bool s_bEmpty(const char* p) { return p == nullptr || (p[0] == '\0' && (!s_bWide() || p[1] == '\0')); }

// Hands the caller's own point on to the string routine. The digits box relies on that point
// having moved past the text, as it draws the tenths and the units from there. An empty text
// leaves it in place.
void s_vPut(BITMAP* pBitmap, COLOR color, POINT* pAt, const FONT_DEF* pFont, const char* pText) {
  if (s_bEmpty(pText) || pFont == nullptr) return;
  G_STRING_vPut(pBitmap, color, pAt, pFont, pText);
}

U32 s_u32Width(const FONT_DEF* pFont, const char* pText) {
  if (s_bEmpty(pText) || pFont == nullptr) return 0;
  return G_STRING_u32GetWidth(pFont, pText);
}

U32 s_u32CoreHeight(const FONT_DEF* pFont) { return G_FONTS_u32GetCoreHeight(pFont); }

bool s_bFlag(FOURCHARID id) {
  BOOLEAN value = FALSE;
  // A failed fetch counts as false. The validity of the item is not looked at.
  return H_DATABASE_bFetchBoolean(id, &value, nullptr, nullptr) && value;
}

// The three nested rounded outlines of the bordered styles.
void s_vOutlines(BITMAP* pBitmap, COLOR color, S32 x, S32 y, S32 w, S32 h) {
  // Each outline lies one pixel inside the one before: a 100 x 50 box gets outlines of 100 x 50,
  // 98 x 48 and 96 x 46. This leaves 94 x 44 at an offset of 3, exactly what the styles with an
  // inner fill cover.
  const U32 radius[3] = {5, 3, 3};
  for (S32 i = 0; i < 3; i++) {
    // Stops before a size reaches zero, because a negative one would turn into a huge unsigned
    // width.
    if (w - 2 * i <= 0 || h - 2 * i <= 0) return;
    POINT at{x + i, y + i};
    G_BOX_vDrawRounded(pBitmap, color, &at, static_cast<U32>(w - 2 * i), static_cast<U32>(h - 2 * i), radius[i]);
  }
}

// Readout titles by instrument item.
struct TITLE_ROW {
  FOURCHARID id;
  const T_INFO_TEXT* text;
  // Null where the title stays the same with or without the flag.
  const T_INFO_TEXT* numbered;  // with "SFEF"
};

const T_INFO_TEXT ETA("ETA"), TTG("TTG"), DTG("DTG"), Heading("Heading"), Speed("Speed"), XTE("XTE"), COG("COG"),
    CMG("CMG"), SMG("SMG"), VMG("VMG"), SOG("SOG"), Bearing("Bearing"), Pitch("Pitch"), Roll("Roll"), TRK("TRK"),
    Time("Time"), Depth("Depth"), R_Depth("R Depth"), Temp("Temp"), Temp1("Temp.1"), Aux_Temp("Aux Temp"),
    Temp2("Temp.2"), R_Temp("R Temp"), Temp3("Temp.3"), R_A_Temp("R A Temp"), Temp4("Temp.4"), Battery("Battery"),
    VLT("VLT"), DIST("DIST"), Timer("Timer"), STW("STW");

// An item that is not listed here is drawn without a title.
const TITLE_ROW s_titles[] = {
    {FCID("IETA"), &ETA, nullptr},     {FCID("IETF"), &ETA, nullptr},        {FCID("ITTG"), &TTG, nullptr},
    {FCID("ITTF"), &TTG, nullptr},     {FCID("IDTG"), &DTG, nullptr},        {FCID("IDTF"), &DTG, nullptr},
    {FCID("IHDC"), &Heading, nullptr}, {FCID("ISPD"), &Speed, nullptr},      {FCID("IXTE"), &XTE, nullptr},
    {FCID("IHDG"), &COG, nullptr},     {FCID("ICMG"), &CMG, nullptr},        {FCID("ISMG"), &SMG, nullptr},
    {FCID("IVMG"), &VMG, nullptr},     {FCID("ISOG"), &SOG, nullptr},        {FCID("IBRG"), &Bearing, nullptr},
    {FCID("IPTH"), &Pitch, nullptr},   {FCID("IROL"), &Roll, nullptr},       {FCID("ITRK"), &TRK, nullptr},
    {FCID("ITMO"), &Time, nullptr},    {FCID("IDEP"), &Depth, nullptr},      {FCID("IDER"), &R_Depth, nullptr},
    {FCID("ITMP"), &Temp, &Temp1},     {FCID("ITMT"), &Temp, &Temp1},        {FCID("ITMS"), &Aux_Temp, &Temp2},
    {FCID("IRTP"), &R_Temp, &Temp3},   {FCID("IRTS"), &R_A_Temp, &Temp4},    {FCID("IBAT"), &Battery, nullptr},
    {FCID("IVLT"), &VLT, nullptr},     {FCID("IDST"), &DIST, nullptr},       {FCID("ITAW"), &Timer, nullptr},
    {FCID("ISTW"), &STW, nullptr},
};

// Takes effect only when the title is drawn in the 14 bold font; in other fonts these titles start
// at the given x like the rest.
const FOURCHARID s_rightAlignedTitles[] = {FCID("IDTG"), FCID("IXTE"), FCID("IDST"), FCID("ITTG"),
                                           FCID("ISMG"), FCID("ICMG"), FCID("ITRK"), FCID("ITTF"),
                                           FCID("IDTF"), FCID("IETA"), FCID("IETF")};

bool s_bOneOf(FOURCHARID id, std::initializer_list<FOURCHARID> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether slot setting `slot` names a choice that shows something: a D_POINTER choice, or a
// D_FCID choice naming an instrument item that exists.
bool s_bSlotShowsSomething(FOURCHARID slot) {
  U32 choice = 0;
  DB_ATTRIBUTES attributes{};
  if (!H_DATABASE_bFetchU32(slot, &choice, nullptr, &attributes)) return false;
  // An empty slot holds 0, the value of the "Off" choice.
  if (attributes.DataType != D_FCID || choice == 0) return false;
  DB_DATA_TYPE value{};
  DB_ATTRIBUTES choiceAttributes{};
  if (!H_DATABASE_bFetch(choice, &value, nullptr, &choiceAttributes)) return false;
  // A pointer choice is accepted as it stands, without looking at what it points to.
  if (choiceAttributes.DataType == D_POINTER) return true;
  if (choiceAttributes.DataType != D_FCID) return false;
  // Follows the chain to its end: a slot holding "BTAW" leads to that choice, whose value "ITAW"
  // must exist as an item. T_INFO_bFCIDIsValidSelection stops one step earlier, at the choice.
  return H_DATABASE_bFetch(value.u32Val, nullptr, nullptr, nullptr) != FALSE;
}

}  // namespace

// ---- Backgrounds

void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                         INFO_BOX_STYLE eBoxStyle) {
  if (pBitmap == nullptr) return;
  S32 x = nXPosition, y = nYPosition, h = nHeight;
  const S32 w = nBoxWidth;
  s_vResolve(pBitmap, &x, &y);
  // Grows the bar by one pixel above and one below: y = 100 with height 98 covers rows 99 to 198.
  // At the top edge there is no row above, and the height stays as given.
  if (y > 0) {
    y -= 1;
    h += 2;
  }
  if (w <= 0 || h <= 0) return;
  POINT at{x, y};
  const U32 uw = static_cast<U32>(w), uh = static_cast<U32>(h);
  auto fill = [&](U32 entry) { G_BOX_vDrawFilled(pBitmap, s_color(entry), &at, uw, uh); };
  auto rounded = [&](U32 entry) { G_BOX_vDrawRoundedFilled(pBitmap, s_color(entry), &at, uw, uh, 10); };
  POINT inner{x + 3, y + 3};
  // The inner fill is 6 pixels smaller each way and computed unsigned, so a box of 6 or less must
  // skip it; otherwise the size would be zero or wrap around.
  const bool innerFits = w > 6 && h > 6;
  switch (eBoxStyle) {
    case IBS_GRAY_ROUNDED_BORDER: {
      // In the sweep view the colours swap roles: the palette's text colour fills the box and its
      // fill colour draws the border, giving white on black with the white palette.
      const bool sweep = T_INFO_bIsMssView() != FALSE;
      s_vOutlines(pBitmap, s_color(sweep ? 128 : 130), x, y, w, h);
      if (innerFits) {
        G_BOX_vDrawRoundedFilled(pBitmap, s_color(sweep ? 131 : 128), &inner, uw - 6, uh - 6, 3);
      }
      break;
    }
    // Entry 32 lies outside the range 128 to 131 that T_INFO_vApplyPalette writes, so this bar
    // does not follow the palette.
    case IBS_ALWAYS_BLACK_ROUNDED_BAR:
      rounded(32);
      break;
    case IBS_DK_GRAY_ROUNDED_BAR:
      rounded(130);
      break;
    case IBS_LT_GRAY_ROUNDED_BAR:
      rounded(129);
      break;
    // Entry 128 is the fill colour of the current palette, so this bar is white only with the
    // white palette and turns blue or black with the others.
    case IBS_WHITE_ROUNDED_BAR:
      rounded(128);
      break;
    // Uses the palette's text colour, which is black with the white palette but 0xFFFF with the
    // other two.
    case IBS_BLACK_BAR:
      fill(131);
      break;
    case IBS_RED_BAR:
      fill(132);
      break;
    case IBS_WHITE_BAR:
      fill(128);
      break;
    case IBS_ALWAYS_WHITE_BAR:
      fill(35);
      break;
    case IBS_SEMITRANSPARENT_TORVA_DARK_GRAY_BAR:
      G_BOX_vDrawFilledAlpha(pBitmap, s_color(238), &at, uw, uh, T_INFO_u8Alpha());
      break;
    // Only the inside is blended with the picture; the outlines are drawn solid.
    case IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER:
      s_vOutlines(pBitmap, s_color(130), x, y, w, h);
      if (innerFits) {
        G_BOX_vDrawRoundedFilledAlpha(pBitmap, s_color(128), &inner, uw - 6, uh - 6, 3, T_INFO_u8Alpha());
      }
      break;
    case IBS_TORVA_LIGHT_GRAY_BAR:
      fill(236);
      break;
    case IBS_TORVA_DARK_GRAY_BAR:
      fill(238);
      break;
    case IBS_TORVA_SKERRYMOOR_YELLOW_BAR:
      fill(241);
      break;
    default:  // IBS_NONE, IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND and unknown styles draw nothing
      break;
  }
}

// ---- Texts

void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* ppt, FOURCHARID fcid, const FONT_DEF* pUnitsFont, U32 nLang) {
  // Moves the caller's point to where the title is placed, which the digits box then uses for the
  // speed icons. For an item without a title the point is left untouched.
  if (pBitmap == nullptr || ppt == nullptr) return;
  if (nLang >= DB_LANGUAGE_COUNT) nLang = 0;
  const TITLE_ROW* row = nullptr;
  for (const TITLE_ROW& candidate : s_titles) {
    if (candidate.id == fcid) row = &candidate;
  }
  if (row == nullptr) return;
  const T_INFO_TEXT* text = row->numbered != nullptr && s_bFlag(FCID("SFEF")) ? row->numbered : row->text;
  // For 16-bit texts the caller's font is replaced, so those titles take the 14 bold layout below
  // in each case.
  const FONT_DEF* font = s_bWide() ? U_FONTS_pBoldFont(14) : pUnitsFont;
  s_vResolve(pBitmap, &ppt->x, &ppt->y);
  // Fonts are compared by address, so this also holds when the caller itself passed the 14 bold
  // font.
  if (font == U_FONTS_pBoldFont(14)) {
    if (fcid == FCID("ISPD") && !s_bWide()) text = &SOG;
    const char* shown = text->table()[nLang];
    if (std::find(std::begin(s_rightAlignedTitles), std::end(s_rightAlignedTitles), fcid) !=
        std::end(s_rightAlignedTitles)) {
      // The right edge is fixed at x = 156 of the bitmap, whatever x came in: a title 40 pixels
      // wide starts at 116. This fits a box at the left edge of the bitmap.
      ppt->x = 156 - static_cast<S32>(s_u32Width(font, shown));
    } else {
      ppt->x += 2;
    }
    ppt->y += 1;
  }
  // Drawing uses a copy, so neither the 5 extra pixels nor the advance of the text reach the
  // caller's point.
  POINT at{ppt->x, ppt->y + 5};
  s_vPut(pBitmap, s_color(35), &at, font, text->table()[nLang]);
}

void T_INFO_vDrawText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, DB_TEXT_TABLE pString, const FONT_DEF* pFont,
                      U32 nLang) {
  if (pBitmap == nullptr || pString == nullptr) return;
  s_vResolve(pBitmap, &nXPosition, &nYPosition);
  POINT at{nXPosition, nYPosition};
  s_vPut(pBitmap, s_color(35), &at, pFont, pString[nLang < DB_LANGUAGE_COUNT ? nLang : 0]);
}

void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, DB_TEXT_TABLE pString,
                               const FONT_DEF* pFont, U32 nLang) {
  if (pBitmap == nullptr) return;
  // Must be resolved before 5 is added: y = -3 would otherwise become 2 and be taken as measured
  // from the top.
  s_vResolve(pBitmap, &nXPosition, &nYPosition);
  T_INFO_vDrawText(pBitmap, nXPosition, nYPosition + 5, pString, pFont, nLang);
}

void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, DB_TEXT_TABLE pString,
                           const FONT_DEF* pFont, U32 nLang) {
  if (pBitmap == nullptr || pString == nullptr) return;
  s_vResolve(pBitmap, &nXPosition, &nYPosition);
  const char* text = pString[nLang < DB_LANGUAGE_COUNT ? nLang : 0];
  // The given x is the right end of the text. A text wider than the space to its left starts at 0
  // and runs past that end: x = 30 with a width of 50 gives 0, not -20.
  POINT at{std::max<S32>(nXPosition - static_cast<S32>(s_u32Width(pFont, text)), 0), nYPosition};
  s_vPut(pBitmap, s_color(131), &at, pFont, text);
}

// ---- Boxes

S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang) {
  // Returns the width of the box, also when a blinking readout leaves its texts out. The result is
  // 0 when there is no bitmap or the item does not exist.
  if (pBitmap == nullptr) return 0;
  if (nLang >= DB_LANGUAGE_COUNT) nLang = 0;
  const bool motor = s_bFlag(FCID("IPUF"));
  // Stays 0 without "IPUF", which matches neither of the motor modes tested below.
  U32 motorMode = 0;
  if (motor) H_DATABASE_bFetchU32(FCID("IPMD"), &motorMode, nullptr, nullptr);
  DIGITS_FORMAT format = eForceFormat;
  if (format == DONT_FORCE) {
    U32 setting = SMALL_TENTHS;
    H_DATABASE_bFetchU32(FCID("SFMT"), &setting, nullptr, nullptr);
    format = static_cast<DIGITS_FORMAT>(setting);
  }
  // Has to come before the next line, so that large tenths take over the replaced font as well.
  if (fcid == FCID("ITAW")) pValueFont = U_FONTS_pBoldFont(44);
  if (format == LARGE_TENTHS) pTenthsFont = pValueFont;

  char value[T_INFO_VALUE_STRING_SIZE] = {};
  const char* units = nullptr;
  BOOLEAN bValid = TRUE;
  S32 valueWidth = 0, unitsWidth = 0;
  bool dashes = false;
  if (fcid == FCID("INVL")) {
    // A placeholder id that no item carries: a steady "---".
    dashes = true;
  } else {
    // The database is asked only when the text came out with no width. A missing item then draws
    // nothing, not even a background, while an existing one still gets its box.
    if (T_INFO_nInfoStrings(value, &units, &bValid, nMinWidth, fcid, pValueFont, pUnitsFont, pTenthsFont, format, nLang,
                            T_INFO_VALUE_STRING_SIZE, &valueWidth, &unitsWidth) == 0 &&
        !H_DATABASE_bFetch(fcid, nullptr, nullptr, nullptr)) {
      return 0;
    }
    // A value too wide for the column is made again in the 44 font. The text and both widths
    // depend on the font, so the whole call is repeated and its results replace the first ones.
    if (valueWidth > 158 && pValueFont == U_FONTS_pBoldFont(62)) {
      pValueFont = U_FONTS_pBoldFont(44);
      if (format == LARGE_TENTHS) pTenthsFont = pValueFont;
      T_INFO_nInfoStrings(value, &units, &bValid, nMinWidth, fcid, pValueFont, pUnitsFont, pTenthsFont, format, nLang,
                          T_INFO_VALUE_STRING_SIZE, &valueWidth, &unitsWidth);
    }
    const bool paused = motor && T_VECTRO_bIsNavigationPaused();
    // Both flags must be set for these two items to lose their value.
    if (s_bOneOf(fcid, {FCID("IXTE"), FCID("IVMG")}) && s_bFlag(FCID("SNCM")) && s_bFlag(FCID("CCNC"))) dashes = true;
    if (fcid == FCID("IXTE") && paused) dashes = true;
    if (motor && motorMode == MOTOR_CONTOUR_MODE && s_bOneOf(fcid, {FCID("ITTG"), FCID("IDTG")})) dashes = true;
    if (motor && (motorMode == MOTOR_KEEPFIX_MODE || paused) && s_bOneOf(fcid, {FCID("IXTE"), FCID("IDTG"), FCID("ITTG"), FCID("IDST"), FCID("IVMG")})) {
      dashes = true;
    }
  }
  S32 W;
  if (dashes) {
    memset(value, 0, sizeof value);
    // Copies three characters and their ending zero: 8 bytes in 16-bit text, 4 bytes otherwise.
    memcpy(value, T_INFO_pcInvalidText(), s_bWide() ? 8 : 4);
    valueWidth = static_cast<S32>(s_u32Width(pValueFont, value));
    units = nullptr;
    unitsWidth = 0;
    // Equal fonts keep the dashes in one piece further down, where a value may be split at its
    // tenths.
    pTenthsFont = pValueFont;
    W = std::max({valueWidth, 4, nMinWidth});
  } else {
    // Value and units are not added up, as most layouts set them at different heights. With units
    // 20, value 90 and a minimum of 80 the box is 90 wide.
    W = std::max({unitsWidth + 4, valueWidth, nMinWidth});
  }
  S32 x = nXPosition, y = nYPosition;
  s_vResolve(pBitmap, &x, &y);
  // Drawn before the blink test, so the background stays while the texts of an invalid readout
  // come and go.
  T_INFO_vDrawInfoBar(pBitmap, W, nHeight, x, y, eBoxStyle);
  // Invalid readouts show their texts every other second.
  if (!bValid && !T_INFO_bBlinkState()) return W;

  const bool hasUnits = !s_bEmpty(units);
  const S32 vw = valueWidth, uw = hasUnits ? unitsWidth : 0;
  S32 vx;
  // True places the units in the lower right corner; false puts them right behind the value on its
  // own line.
  bool corner = true;
  bool separator = false;
  bool upperLeftTitle = true;
  switch (eJustification) {
    case INSTRUMENTATION_JUSTIFY_LEFT:
      // With x = 0, W = 160, a value of 90 and units of 20 the value starts at 46 and ends at 136,
      // two pixels before the units at 138.
      vx = hasUnits ? x + W - vw - uw - 4 : x + W - vw;
      break;
    case INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK:
      vx = x + W - vw;
      break;
    case JUSTIFY_LEFT:
      vx = x + 4, corner = false, upperLeftTitle = false;
      break;
    case JUSTIFY_RIGHT:
      // Here the units follow the value: with the same numbers it starts at 44 and ends at 134,
      // and the units fill 136 to 156.
      vx = hasUnits ? x + W - vw - uw - 6 : x + W - vw, corner = false, upperLeftTitle = false;
      break;
    default:
      vx = x + W - vw - 2, separator = true;
      break;
  }
  POINT at{vx, y + 4};
  char integer[T_INFO_VALUE_STRING_SIZE] = {};
  char* tenths = nullptr;
  // The font tests come first so that the split is tried only when the tenths really have a font
  // of their own. A value that cannot be split is drawn whole.
  if (pTenthsFont == pValueFont || pTenthsFont == nullptr || !T_INFO_pSplitTenths(value, integer, &tenths, FALSE)) {
    s_vPut(pBitmap, s_color(35), &at, pValueFont, value);
  } else {
    s_vPut(pBitmap, s_color(35), &at, pValueFont, integer);
    s_vPut(pBitmap, s_color(35), &at, pTenthsFont, tenths);
  }
  if (hasUnits) {
    const FONT_DEF* unitsFont = U_FONTS_pBoldFont(14);
    if (corner) {
      const S32 ux = x + W - 2 - uw + (fcid == FCID("STLD") ? 1 : 0);
      const S32 uy = y + nHeight + 7 - static_cast<S32>(s_u32CoreHeight(pUnitsFont));
      if (separator && W > 157) {
        POINT line{ux - 5, uy};
        G_BOX_vDrawFilled(pBitmap, s_color(236), &line, 1, 16);
        line.x = ux - 4;
        G_BOX_vDrawFilled(pBitmap, s_color(236), &line, 1, 16);
      }
      POINT u{ux, uy};
      s_vPut(pBitmap, s_color(35), &u, unitsFont, units);
    } else {
      POINT u{at.x + 2, y + 4};
      s_vPut(pBitmap, s_color(35), &u, unitsFont, units);
    }
  }
  // Counted up from the lower edge of the box and used for both title places, which differ only in
  // x.
  const S32 titleY = y + nHeight - 2 - static_cast<S32>(s_u32CoreHeight(pUnitsFont));
  POINT title = upperLeftTitle ? POINT{x + 4, titleY} : POINT{x + 98, titleY};
  const FONT_DEF* titleFont = upperLeftTitle ? U_FONTS_pBoldFont(17) : pUnitsFont;
  T_INFO_vDrawInfoBoxTitle(pBitmap, &title, fcid, titleFont, nLang);
  if (s_bFlag(FCID("IPUF")) && s_bOneOf(fcid, {FCID("ISPD"), FCID("ISOG")})) {
    // Starts from the point as the title routine left it, so the icons must be placed after the
    // title is drawn.
    POINT icons = title;
    if (titleFont != U_FONTS_pBoldFont(14)) icons.x -= 10;
    T_INFO_vDisplayVectroSpeedBoxIcons(pBitmap, &icons);
  }
  return W;
}

S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, INFO_BOX_STYLE eBoxStyle,
                        INFO_JUSTIFICATION eJustification, U32 nLang) {
  // Passing the value font for the tenths too keeps the number in one piece, while DONT_FORCE
  // still lets "SFMT" decide how it is formatted.
  return T_INFO_nDrawDigitsInfoBox(pBitmap, nMinWidth, nHeight, nXPosition, nYPosition, fcid, pValueFont, pUnitsFont,
                                   pValueFont, DONT_FORCE, eBoxStyle, eJustification, nLang);
}

namespace {
S32 s_nMeasure(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
               const FONT_DEF* pTenthsFont, DIGITS_FORMAT eFormat, INFO_BOX_STYLE eBoxStyle, U32 nLang) {
  if (eFormat == DONT_FORCE) {
    U32 setting = SMALL_TENTHS;
    H_DATABASE_bFetchU32(FCID("SFMT"), &setting, nullptr, nullptr);
    eFormat = static_cast<DIGITS_FORMAT>(setting);
  }
  // A missing item measures 0 even when a minimum width is given, which matches the drawing
  // routine leaving it out.
  if (!H_DATABASE_bFetch(fcid, nullptr, nullptr, nullptr)) return 0;
  // No output is wanted here, so null goes in for the text, the units and the single widths; only
  // the returned width counts.
  const S32 width = T_INFO_nInfoStrings(nullptr, nullptr, nullptr, nMinWidth, fcid, pValueFont, pUnitsFont,
                                        pTenthsFont, eFormat, nLang, T_INFO_VALUE_STRING_SIZE, nullptr, nullptr);
  const bool rounded = eBoxStyle == IBS_GRAY_ROUNDED_BORDER || eBoxStyle == IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER;
  // Adds room for the frame: a text of 90 gives 103 in the rounded styles and 91 in others. With a
  // minimum of 100 the results are 103 and 100.
  return std::max(width + (rounded ? 13 : 1), nMinWidth);
}
}  // namespace

S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                                 const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat,
                                 INFO_BOX_STYLE eBoxStyle, U32 nLang) {
  return s_nMeasure(nMinWidth, fcid, pValueFont, pUnitsFont, pTenthsFont, eForceFormat, eBoxStyle, nLang);
}

S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                           INFO_BOX_STYLE eBoxStyle, U32 nLang) {
  return s_nMeasure(nMinWidth, fcid, pValueFont, pUnitsFont, pValueFont, DONT_FORCE, eBoxStyle, nLang);
}

// ---- Texts and fills of the readout layers

U32 T_INFO_u32Language(void) {
  const int n = nCurrentLanguage();
  // A language outside the table becomes 0, so the result can be used as an index without another
  // test.
  return n >= 0 && n < static_cast<int>(DB_LANGUAGE_COUNT) ? static_cast<U32>(n) : 0;
}

const char* T_INFO_pcText(DB_TEXT_TABLE pTable) {
  const char* p = pTable[T_INFO_u32Language()];
  return p != nullptr ? p : pTable[0];
}

void T_INFO_vFill(BITMAP* pBitmap, U32 entry, S32 x, S32 y, S32 w, S32 h) {
  // Tested while the sizes are still signed, because a negative one would become huge in the
  // conversion below.
  if (w <= 0 || h <= 0) return;
  POINT pt = {x, y};
  G_BOX_vDrawFilled(pBitmap, s_color(entry), &pt, static_cast<U32>(w), static_cast<U32>(h));
}

// ---- Layout questions

U32 T_INFO_u32XOrigin(void) {
  // Answers where the picture begins: at 160 to make room for the readout column, or at 0. A view
  // that cannot be fetched stays 0, which counts as a start-up view.
  U32 view = 0;
  H_DATABASE_bFetchU32(FCID("CVEW"), &view, nullptr, nullptr);
  const bool diagnostic = view >= DIAGNOSTIC_SELF_TEST && view <= DIAGNOSTIC_ACCESSORY_CATALOG;
  // The diagnostic views skip this test, so their column depends on the slots alone.
  if (!diagnostic && T_INFO_eDataBoxOption() != DATA_BOXES_ON) return 0;
  if (view <= LAST_STARTUP_VIEW || view == CAPTURE_REVIEW_VIEW_PRIORITY ||
      (view >= static_cast<U32>(NMEA2K_GAGUE_VIEW) && view <= static_cast<U32>(NMEA2K_DATA_VIEW))) {
    return 0;
  }
  const FOURCHARID* slots = T_INFO_pActiveSelection();
  for (int k = 0; k < T_INFO_SLOTS; k++) {
    // One filled slot is enough to move the picture, as the column takes up its width whatever the
    // number of boxes.
    if (T_INFO_bFCIDIsValidSelection(slots[k])) return 160;
  }
  return 0;
}

S32 T_INFO_nBoxWidth_Common(S32 nMinY, S32 nMaxY, const FOURCHARID* fcidSelection) {
  if (fcidSelection == nullptr) return 0;
  // The two limits may come in either order.
  const S32 low = std::min(nMinY, nMaxY), high = std::max(nMinY, nMaxY);
  for (S32 k = 0; k < T_INFO_SLOTS; k++) {
    // Slot 0 covers 498 to 602, slot 1 covers 398 to 502, and slot 5 covers -2 to 102. Neighbours
    // overlap by a few pixels, so a range on a boundary touches both. A range of 450 to 480 misses
    // slot 0 and meets only slot 1.
    const S32 bottom = 498 - 100 * k, top = 602 - 100 * k;
    if (bottom > high || top < low) continue;
    if (s_bSlotShowsSomething(fcidSelection[k])) return 162;
  }
  return 0;
}

S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY) {
  return T_INFO_nBoxWidth_Common(nMinY, nMaxY,
                                 T_INFO_bFCIDNonZero(FCID("INIP")) ? fcidSelectionNavigation : fcidSelectionSonar);
}

S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY) {
  return T_INFO_nBoxWidth_Common(nMinY, nMaxY,
                                 T_INFO_bFCIDNonZero(FCID("INIP")) ? fcidSelectionNavigation : fcidSelectionTrackChart);
}

BOOLEAN T_INFO_bIsMssView(void) {
  U32 view = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid view the answer is no, and the boxes keep their normal colours.
  if (!H_DATABASE_bFetchU32(FCID("CVEW"), &view, &bValid, nullptr) || !bValid) return FALSE;
  if (view == VIEW_SWEEP) return TRUE;
  if (view == VIEW_SWEEP_PLUS_2D || view == VIEW_SWEEP_PLUS_CHART) {
    // In the combined views the answer depends on the window being drawn at the moment, so it can
    // change within one picture.
    return U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
  }
  return FALSE;
}

BOOLEAN T_INFO_bIsMssSplit(void) {
  U32 view = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("CVEW"), &view, &bValid, nullptr) || !bValid) return FALSE;
  // Asks only whether the view contains the sweep at all; unlike T_INFO_bIsMssView, the current
  // window plays no part.
  return view == VIEW_SWEEP || view == VIEW_SWEEP_PLUS_2D ||
                 view == VIEW_SWEEP_PLUS_CHART
             ? TRUE
             : FALSE;
}
