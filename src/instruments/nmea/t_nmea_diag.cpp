// The GPS diagnostic view (see t_nmea_diag.h).

#include "instruments/nmea/t_nmea_diag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/devices/dd_sd.h"
#include "unit/cards/t_mmc.h"
#include "board/util/u_convert.h"
#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_position.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_circle.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"

namespace {

// Texts are picked by indexing a table with the language number and no range check at the point of
// use, so the index must come from s_u32Language, which bounds it. A table needs DB_LANGUAGE_COUNT
// entries.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Title = U_WSTRING_ENGLISH_TEXTS("GPS Diagnostic View");
TABLE Time = U_WSTRING_ENGLISH_TEXTS("Time");
TABLE Date = U_WSTRING_ENGLISH_TEXTS("Date");
TABLE East = U_WSTRING_ENGLISH_TEXTS("EAST");
TABLE West = U_WSTRING_ENGLISH_TEXTS("WEST");
TABLE North = U_WSTRING_ENGLISH_TEXTS("NORTH");
TABLE South = U_WSTRING_ENGLISH_TEXTS("SOUTH");
TABLE Source = U_WSTRING_ENGLISH_TEXTS("Source");
TABLE Fix_Type = U_WSTRING_ENGLISH_TEXTS("Fix Type");
TABLE Cog = U_WSTRING_ENGLISH_TEXTS("COG");
TABLE Speed = U_WSTRING_ENGLISH_TEXTS("Speed");
TABLE Top_4 = U_WSTRING_ENGLISH_TEXTS("Top 4");
TABLE Average_Cno = U_WSTRING_ENGLISH_TEXTS("Average CNO");
TABLE Est_Pos_Error = U_WSTRING_ENGLISH_TEXTS("Est Pos Error");
TABLE Hdop = U_WSTRING_ENGLISH_TEXTS("HDOP");
TABLE SD_Card = U_WSTRING_ENGLISH_TEXTS("SD Card");
TABLE MMC_Card = U_WSTRING_ENGLISH_TEXTS("MMC Card");
TABLE HCSD_Card = U_WSTRING_ENGLISH_TEXTS("HCSD Card");
TABLE Chart_Card = U_WSTRING_ENGLISH_TEXTS("Chart Card");
TABLE Compass_N = U_WSTRING_ENGLISH_TEXTS("N");
TABLE Compass_E = U_WSTRING_ENGLISH_TEXTS("E");
TABLE Compass_S = U_WSTRING_ENGLISH_TEXTS("S");
TABLE Compass_W = U_WSTRING_ENGLISH_TEXTS("W");

// Palette entries of the view. The background is the menus' dark grey, not entry 0: entry 0 is
// the sonar palette's background, white in the usual palettes, where the white texts (entry 35)
// of the view, its satellite numbers and its whole right-hand table vanished.
constexpr U32 BACKGROUND = 237;
constexpr U32 FRAME = 236;
constexpr U32 TEXT = 35;
constexpr U32 USED_BAR = 241, USED_UPPER = 242, USED_LOWER = 240;
constexpr U32 UNUSED_BAR = 236, UNUSED_UPPER = 238, UNUSED_LOWER = 243;

// Two labels touch when their boxes overlap: 69 pixels apart across, 25 up and down.
constexpr S32 LABEL_CLEAR_X = 69;
constexpr S32 LABEL_CLEAR_Y = 25;

// Indexed by the angle of a placed label: lower holds the first angle below it, and upper the
// first above it, at which a second label is clear of it; both wrap at 360. Sideways labels clear
// each other by height and need few degrees, while at the top they must clear by width. With a
// 16-bit fixed-point sine, the limits around 90 come out as 78 and 102, those around 0 as 327 and
// 33.
struct LIMIT_TABLES {
  U16 lower[360];
  U16 upper[360];
};

// Both distances must be within their limits for a collision, and the limits themselves still
// collide: a label 69 pixels across and 25 up from another is too close, one 70 across is clear
// whatever its height.
bool s_bCollide(U16 a, U16 b) {
  S32 ax = 0, ay = 0, bx = 0, by = 0;
  T_NMEA_vLabelOffset(a, &ax, &ay);
  T_NMEA_vLabelOffset(b, &bx, &by);
  return std::abs(ax - bx) <= LABEL_CLEAR_X && std::abs(ay - by) <= LABEL_CLEAR_Y;
}

// The tables follow from the label ring alone; they are worked out once.
const LIMIT_TABLES& s_Limits() {
  static LIMIT_TABLES tables;
  static std::once_flag once;
  // call_once makes a second caller wait until the tables are complete, so no half-filled table is
  // read. The inner loops walk away from the angle one degree at a time and stop at the first
  // clear one.
  std::call_once(once, [] {
    for (U16 a = 0; a < 360; a++) {
      U16 up = a;
      for (int step = 1; step < 360; step++) {
        up = static_cast<U16>((a + step) % 360);
        if (!s_bCollide(a, up)) break;
      }
      U16 down = a;
      for (int step = 1; step < 360; step++) {
        down = static_cast<U16>((a + 360 - step) % 360);
        if (!s_bCollide(a, down)) break;
      }
      tables.upper[a] = up;
      tables.lower[a] = down;
    }
  });
  return tables;
}

S16 s_diff(U16 a, U16 b) { return U_NAV_nHeadingDiff(a, b); }
U16 s_sum(U16 a, S32 d) { return U_NAV_nHeadingSum(a, static_cast<S16>(d)); }

// Moves label k towards its satellite's azimuth, but no further than the limit its neighbour on
// that side sets. The room is negative when the two labels already collide, as crowded labels do
// after the even spread near the top; min or max then pushes the label back from the neighbour
// instead of on towards the azimuth. A label already at its azimuth stays put. It reads the
// neighbour's present angle, so the order in which a caller visits the labels matters.
void s_vRelax(SAT_INFO* p, int n, int k) {
  SAT_INFO& s = p[k];
  const S32 d = s_diff(s.nAzimuth, s.nAngle);
  if (d > 0) {
    const S32 room = s_diff(T_NMEA_u16LowerLabelLimit(p[(k + 1) % n].nAngle), s.nAngle);
    s.nAngle = s_sum(s.nAngle, std::min(d, room));
  } else if (d < 0) {
    const S32 room = s_diff(T_NMEA_u16UpperLabelLimit(p[(k + n - 1) % n].nAngle), s.nAngle);
    s.nAngle = s_sum(s.nAngle, std::max(d, room));
  }
}

U32 s_u32Language() {
  U32 u32Lang = 0;
  H_DATABASE_bFetchU32(FCID("SLNG"), &u32Lang, nullptr, nullptr);
  // A stored number outside the tables falls back to language 0, since the result is used as an
  // array index without another check.
  return u32Lang < DB_LANGUAGE_COUNT ? u32Lang : 0;
}

// ---- Drawing

struct DRAW {
  BITMAP* pBitmap;
  // The left edge of the panel; the columns and the plot's centre are laid out from it, while the
  // right-hand values end at the fixed pixel 1014.
  S32 x0;
  U32 u32Lang;
  const FONT_DEF* pLabel;
  const FONT_DEF* pValue;
};

COLOR s_col(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

void s_vText(const DRAW& d, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText) {
  POINT pt = {x, y};
  G_STRING_vPut(d.pBitmap, s_col(TEXT), &pt, pFont, pcText);
}
void s_vLabel(const DRAW& d, S32 x, S32 y, const TABLE& table) { s_vText(d, x, y, d.pLabel, table[d.u32Lang]); }
// A value in the view's ASCII, widened in the 16-bit languages, right-aligned at xRight.
void s_vValue(const DRAW& d, S32 xRight, S32 y, const char* pcAscii, const FONT_DEF* pFont = nullptr) {
  char acText[128];
  // The limit is 128 / 2 - 1 = 63 characters: at two bytes each, they and a two-byte terminator
  // just fill the buffer.
  U_WSTRING_vAscii2Unicode(acText, pcAscii, sizeof(acText) / 2 - 1, FALSE);
  const FONT_DEF* pF = pFont != nullptr ? pFont : d.pValue;
  s_vText(d, xRight - static_cast<S32>(G_STRING_u32GetWidth(pF, acText)), y, pF, acText);
}
void s_vHLine(const DRAW& d, S32 x1, S32 x2, S32 y) {
  POINT a = {x1, y};
  POINT b = {x2, y};
  G_LINE_vDraw(d.pBitmap, s_col(FRAME), &a, &b);
}

// Unless bNeedValid is set, a value counts even with its valid flag off, so the right-hand column
// goes on showing the last course, speed, error and HDOP that the store still delivers.
bool s_bFloat(const char (&id)[5], float* pf, bool bNeedValid = false) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), pf, &bValid, nullptr) && (!bNeedValid || bValid);
}
bool s_bU32(const char (&id)[5], U32* pu32, BOOLEAN* pbValid = nullptr) {
  return H_DATABASE_bFetchU32(FCID(id), pu32, pbValid, nullptr) != FALSE;
}

UNIT_TYPE s_eUnit(const char (&id)[5], UNIT_TYPE eDefault) {
  // The default goes in before the read and the read's result is not tested, so the default stands
  // when the fetch writes nothing. The stored number is not range-checked either; one without a
  // case in s_pcUnitText gets an empty unit text.
  U32 u32 = eDefault;
  s_bU32(id, &u32);
  return static_cast<UNIT_TYPE>(u32);
}

const char* s_pcUnitText(UNIT_TYPE eUnit) {
  switch (eUnit) {
    case U_KNOTS: return "kn";
    case U_MPH: return "mph";
    case U_KPH: return "kph";
    case U_MPS: return "m/s";
    case U_FEET: return "ft";
    case U_METRES: return "m";
    case U_NAUT_MILES: return "nm";
    case U_STAT_MILES: return "mi";
    case U_KM: return "km";
    // The hex escape ends at T because T is no hex digit. A letter from A to F placed directly
    // after \xB0 would be swallowed by the escape and needs a separate string literal.
    case U_DEG_TRUE: return "\xB0T";
    case U_DEG_MAGNETIC: return "\xB0M";
    default: return "";
  }
}

// Heights count upwards from the bottom edge, so time and date are the lowest rows and the rows
// coded later stand above them.
void s_vLeftColumn(const DRAW& d) {
  const S32 xLabel = d.x0 + 10;
  const S32 xValue = d.x0 + 560;
  U32 u32Time = 0;
  BOOLEAN bTimeValid = FALSE;
  char acTime[64] = "";
  char acDate[64] = "";
  // The time formatter supplies the blink phase that the position and source rows share. It starts
  // as TRUE, so without a time item invalid values are shown steadily rather than hidden.
  BOOLEAN bBlinkOn = TRUE;
  const bool bTime = s_bU32("IDTM", &u32Time, &bTimeValid);
  if (bTime) T_INFO_vFormatTime(static_cast<time_t>(u32Time), TRUE, TRUE, acTime, acDate, &bBlinkOn);
  s_vLabel(d, xLabel, 12, Time);
  s_vLabel(d, xLabel, 43, Date);
  // A valid time is drawn in every frame, an invalid one only in the frames where the blink phase
  // is on.
  if (bTime && (bTimeValid || bBlinkOn)) {
    s_vText(d, xValue - static_cast<S32>(G_STRING_u32GetWidth(d.pValue, acTime)), 12, d.pValue, acTime);
    s_vText(d, xValue - static_cast<S32>(G_STRING_u32GetWidth(d.pValue, acDate)), 43, d.pValue, acDate);
  }
  s_vHLine(d, d.x0 + 2, d.x0 + 570, 70);

  U32 u32Format = 6;
  s_bU32("SIPF", &u32Format);
  const struct {
    const char* id;
    DATA_TYPE type;
    S32 y;
    const TABLE *plus, *minus;
  } rows[] = {{"ILND", D_POSITION_LON, 81, &East, &West}, {"ILTD", D_POSITION_LAT, 112, &North, &South}};
  for (const auto& r : rows) {
    float f = 0.0f;
    BOOLEAN bValid = FALSE;
    const char acId[5] = {r.id[0], r.id[1], r.id[2], r.id[3], '\0'};
    const bool bHave = H_DATABASE_bFetchFloat(FCID(acId), &f, &bValid, nullptr) && std::isfinite(f);
    // The sign picks the row's label: -80.1 in the longitude row gives WEST. Zero, a missing item
    // and a value that is not finite take the positive side, EAST or NORTH.
    s_vLabel(d, xLabel, r.y, bHave && f < 0 ? *r.minus : *r.plus);
    if (!bHave || !(bValid || bBlinkOn)) continue;
    char acPosition[96] = "";
    U_NAV_vFormatPosition(r.type, f, acPosition, static_cast<NAV_FORMAT_ENUM>(u32Format), d.u32Lang, IPS_SPACE);
    // The hemisphere letter is the row's label.
    const size_t nSkip = U_WSTRING_bIsUnicodeLanguage() ? 2 : 1;
    const char* pcValue = strlen(acPosition) > nSkip ? acPosition + nSkip : "";
    s_vText(d, xValue - static_cast<S32>(G_STRING_u32GetWidth(d.pValue, pcValue)), r.y, d.pValue, pcValue);
  }
  s_vHLine(d, d.x0 + 2, d.x0 + 570, 139);

  s_vLabel(d, xLabel, 150, Source);
  U32 u32Source = 0;
  BOOLEAN bSourceValid = FALSE;
  if (s_bU32("CGPS", &u32Source, &bSourceValid) && (bSourceValid || bBlinkOn)) {
    s_vValue(d, xValue, 150, T_NMEA_pcDiagSourceText(u32Source, U_NMEA_Adaptor_bNMEA2kGPSSelected()));
  }
  s_vLabel(d, xLabel, 181, Fix_Type);
  DB_TEXT_TABLE pFix = T_NMEA_pFixType();
  // Both the table and its entry for the language may be null; the label then stands without a
  // value.
  if (pFix != nullptr && pFix[d.u32Lang] != nullptr) {
    const char* pcFix = pFix[d.u32Lang];
    s_vText(d, xValue - static_cast<S32>(G_STRING_u32GetWidth(d.pValue, pcFix)), 181, d.pValue, pcFix);
  }
}

// One card slot, with the value drawn below its label. A chart name takes precedence, then the
// card's kind with its free and total space, and an empty slot shows "SD Card" with "---".
void s_vCard(const DRAW& d, int nDevice, S32 yLabel, S32 yValue) {
  const S32 xLabel = d.x0 + 584;
  const S32 xRight = 1014;
  const TABLE* pLabel = &SD_Card;
  char acValue[64] = "---";
  BOOLEAN bPresent = FALSE;
  BOOLEAN bValid = FALSE;
  const bool bCard = H_DATABASE_bFetchBoolean(FCID(nDevice == 0 ? "CSD0" : "CSD1"), &bPresent, &bValid, nullptr) &&
                     bValid && bPresent;
  // The chart subsystem publishes the card's name as a pointer to its text; at most the
  // column's worth of it is copied.
  void* pvName = nullptr;
  // The name is asked for only when the presence item is valid and true, so a name left in the
  // store after the card has gone is not shown. An empty name counts as none.
  const bool bNamed = bCard && H_DATABASE_bFetchVoidPointer(FCID(nDevice == 0 ? "CCHA" : "CCH1"), &pvName, nullptr,
                                                            nullptr) &&
                      pvName != nullptr && static_cast<const char*>(pvName)[0] != '\0';
  if (bNamed) {
    pLabel = &Chart_Card;
    snprintf(acValue, sizeof(acValue), "%.*s", static_cast<int>(sizeof(acValue) - 1), static_cast<const char*>(pvName));
  } else if (bCard) {
    const CARD_PRESENT eKind = T_MMC_eReadMMCCardType(nDevice);
    pLabel = eKind == MMC_CARD_PRESENT ? &MMC_Card : eKind == HCSD_CARD_PRESENT ? &HCSD_Card : &SD_Card;
    VOL_INFO info{};
    // When the volume cannot be read, the label still names the card's kind and the value stays
    // "---".
    if (T_MMC_bGetVolumeInfoFromDeviceIndex(nDevice, &info)) {
      T_NMEA_vFormatCardSpace(info.u32TotalKB, info.u32FreeKB, acValue, sizeof(acValue));
    }
  }
  s_vLabel(d, xLabel, yLabel, *pLabel);
  // A value wider than the column takes the smaller font.
  const bool bWide = static_cast<S32>(G_STRING_u32GetWidth(d.pValue, acValue)) > xRight - xLabel;
  s_vValue(d, xRight, yValue, acValue, bWide ? U_FONTS_pBoldFont(14) : nullptr);
}

// The averages come from the sky passed in, the other values straight from the store. A missing
// item leaves its label without a value.
void s_vRightColumn(const DRAW& d, const NMEA_DIAG_SKY& sky) {
  const S32 xLabel = d.x0 + 584;
  const S32 xRight = 1014;
  s_vCard(d, 1, 43, 12);
  s_vHLine(d, xLabel, xRight, 70);
  s_vCard(d, 0, 112, 81);
  for (S32 y : {139, 208, 278, 348, 418, 488}) s_vHLine(d, xLabel, xRight, y);
  char acText[64];

  s_vLabel(d, xLabel, 181, Cog);
  float fHeading = 0.0f;
  if (s_bFloat("IHDG", &fHeading)) {
    const UNIT_TYPE eUnit = s_eUnit("SUHD", U_DEG_TRUE);
    float fVariation = 0.0f;
    // A magnetic course needs the variation. Without it dashes are drawn, so that a true course
    // never appears with the magnetic unit.
    if (eUnit == U_DEG_MAGNETIC && !s_bFloat("IMGV", &fVariation)) {
      s_vValue(d, xRight, 150, "---");
    } else {
      double dCourse = fHeading;
      // East variation is positive and is subtracted. Adding 360 first keeps fmod from returning a
      // negative course: 5 degrees with 10 east gives 355, and 350 with 15 west gives 725, which
      // becomes 5.
      if (eUnit == U_DEG_MAGNETIC) dCourse = fmod(fHeading + 360.0 - fVariation, 360.0);
      snprintf(acText, sizeof(acText), "%03.0f%s", dCourse, s_pcUnitText(eUnit));
      s_vValue(d, xRight, 150, acText);
    }
  }
  s_vLabel(d, xLabel, 251, Speed);
  float fSpeed = 0.0f;
  if (s_bFloat("ISPD", &fSpeed)) {
    const UNIT_TYPE eUnit = s_eUnit("SUSP", U_KNOTS);
    snprintf(acText, sizeof(acText), "%6.1f%s", dConvertFromInternal(fSpeed, D_SPEED, eUnit), s_pcUnitText(eUnit));
    s_vValue(d, xRight, 219, acText);
  }
  s_vLabel(d, xLabel, 321, Top_4);
  snprintf(acText, sizeof(acText), "%u", static_cast<unsigned>(sky.u32Top4));
  s_vValue(d, xRight, 289, acText);
  s_vLabel(d, xLabel, 391, Average_Cno);
  snprintf(acText, sizeof(acText), "%u", static_cast<unsigned>(sky.u32AverageCno));
  s_vValue(d, xRight, 359, acText);
  s_vLabel(d, xLabel, 461, Est_Pos_Error);
  float fError = 0.0f;
  if (s_bFloat("IEPE", &fError)) {
    UNIT_TYPE eUnit = s_eUnit("SUDS", U_STAT_MILES);
    char acValue[40] = "";
    // The formatter receives the unit by address and may change it, so the unit text must be
    // looked up after this call and not before.
    T_INFO_vFormatDistance(dConvertFromInternal(fError, D_DISTANCE, eUnit), &eUnit, acValue);
    snprintf(acText, sizeof(acText), "%s%s", acValue, s_pcUnitText(eUnit));
    s_vValue(d, xRight, 429, acText);
  }
  s_vLabel(d, xLabel, 532, Hdop);
  float fHdop = 0.0f;
  if (s_bFloat("IHDP", &fHdop)) {
    snprintf(acText, sizeof(acText), "%6.2f", fHdop);
    s_vValue(d, xRight, 500, acText);
  }
}

void s_vCompassLetter(const DRAW& d, S32 x, S32 y, const TABLE& table) {
  const char* pcText = table[d.u32Lang];
  const FONT_DEF* pFont = U_FONTS_pBoldFont(14);
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pFont, pcText));
  // The filled box lies over the outer ring and keeps its line from running through the letter;
  // the ring must therefore be drawn first.
  POINT box = {x - w / 2 - 3, y - 4};
  G_BOX_vDrawFilled(d.pBitmap, s_col(FRAME), &box, static_cast<U32>(w + 6), 23);
  s_vText(d, x - w / 2, y, pFont, pcText);
}

// Draws from the back forward: rings, compass letters, then the satellites one after another. It
// writes the label angles into pSky, which is why the sky is not const here.
void s_vSkyPlot(const DRAW& d, NMEA_DIAG_SKY* pSky) {
  const S32 cx = d.x0 + 285;
  const S32 cy = 385;
  const POINT centre = {cx, cy};
  // A satellite lies 90 minus its elevation pixels from the centre, so the rings, about 30, 60 and
  // 90 pixels in radius, mark elevations of roughly 60, 30 and 0 degrees. Four circles of growing
  // diameter make one thick ring.
  for (U32 u32Diameter : {58u, 118u, 178u}) {
    for (U32 i = 0; i < 4; i++) G_CIRCLE_vDraw(d.pBitmap, s_col(FRAME), &centre, u32Diameter + i);
  }
  s_vCompassLetter(d, cx, cy + 78, Compass_N);
  s_vCompassLetter(d, cx + 87, cy - 15, Compass_E);
  s_vCompassLetter(d, cx, cy - 101, Compass_S);
  s_vCompassLetter(d, cx - 92, cy - 15, Compass_W);

  // The gathered satellites all have label angle 0, so this must run before the loop reads nAngle.
  // It relies on the azimuth order that gathering leaves.
  T_NMEA_vPlaceLabels(pSky->aSats, pSky->nSats);
  const FONT_DEF* pNumber = U_FONTS_pBoldFont(U_WSTRING_bIsUnicodeLanguage() ? 16 : 14);
  for (int i = 0; i < pSky->nSats; i++) {
    const SAT_INFO& s = pSky->aSats[i];
    S32 sx = 0, sy = 0, lx = 0, ly = 0;
    T_NMEA_vSatelliteOffset(s.nElevation, s.nAzimuth, &sx, &sy);
    T_NMEA_vLabelOffset(s.nAngle, &lx, &ly);
    POINT mark = {cx + sx, cy + sy};
    POINT label = {cx + lx, cy + ly};
    // The line goes first, so that the mark and the label box cover its two ends.
    G_LINE_vDrawThick(d.pBitmap, s_col(TEXT), &mark, &label, 2);
    G_CIRCLE_vDrawFilled(d.pBitmap, s_col(TEXT), &mark, 10);
    POINT frame = {label.x - 43, label.y - 12};
    G_BOX_vDrawFilled(d.pBitmap, s_col(FRAME), &frame, 87, 25);
    // The field is inset by 2 pixels on every side of the 87 x 25 frame, which leaves a border of
    // that width.
    POINT field = {label.x - 41, label.y - 10};
    G_BOX_vDrawFilled(d.pBitmap, s_col(BACKGROUND), &field, 83, 21);
    char acNumber[8];
    snprintf(acNumber, sizeof(acNumber), "%d", s.nSatNum);
    s_vText(d, label.x - 39, label.y - 7, pNumber, acNumber);
    // A signal of 50 or more gives the full 46 pixels, 25 gives 23, and 1 rounds down to no bar.
    // The bar starts 35 pixels into the 83-pixel field, so even the longest ends at 81, inside the
    // border.
    const U32 u32Bar = static_cast<U32>(std::min<int>(s.nSNR, 50) * 46 / 50);
    if (u32Bar > 0) {
      POINT bar = {label.x - 41 + 35, label.y - 10};
      G_BOX_vDrawFilled(d.pBitmap, s_col(s.bUsed ? USED_BAR : UNUSED_BAR), &bar, u32Bar, 21);
      POINT lower = {bar.x, bar.y};
      POINT upper = {bar.x, bar.y + 20};
      G_BOX_vDrawFilled(d.pBitmap, s_col(s.bUsed ? USED_LOWER : UNUSED_LOWER), &lower, u32Bar, 1);
      G_BOX_vDrawFilled(d.pBitmap, s_col(s.bUsed ? USED_UPPER : UNUSED_UPPER), &upper, u32Bar, 1);
    }
  }
}

}  // namespace

// ---- The model

void T_NMEA_vGatherSatellites(const U32* pu32First, int nFirst, const U32* pu32Second, int nSecond,
                              NMEA_DIAG_SKY* pSky) {
  memset(pSky, 0, sizeof(*pSky));
  U32 au32Signals[NMEA_DIAG_MAX_SATS];
  int nSignals = 0;
  // Unpacks one channel word: number in bits 0-6, elevation in 8-14, azimuth in 15-23, signal in
  // 24-30, use in the fix in bit 31. For example 0xA82D2D0C is satellite 12 at elevation 45 and
  // azimuth 90 with signal 40, used.
  auto take = [&](U32 u32Value, bool bFirstSystem) {
    if (u32Value == 0) return;
    SAT_INFO s{};
    s.nSatNum = static_cast<U8>(u32Value & 0x7F);
    s.nElevation = static_cast<U8>((u32Value >> 8) & 0x7F);
    // Nine bits can hold up to 511; the remainder keeps the azimuth below 360, and 360 itself
    // becomes 0.
    s.nAzimuth = static_cast<U16>(((u32Value >> 15) & 0x1FF) % 360);
    s.nSNR = static_cast<U8>((u32Value >> 24) & 0x7F);
    s.bUsed = (u32Value & 0x80000000u) != 0 ? TRUE : FALSE;
    const bool bCounts = bFirstSystem ? s.nSNR != 0 : s.bUsed != FALSE;
    // Signals are collected before the search for a known number, so a satellite reported in two
    // channels has one entry in the list but can count twice in the averages.
    if (bCounts && nSignals < NMEA_DIAG_MAX_SATS) au32Signals[nSignals++] = s.nSNR;
    for (int i = 0; i < pSky->nSats; i++) {
      if (pSky->aSats[i].nSatNum == s.nSatNum) {
        pSky->aSats[i] = s;
        return;
      }
    }
    // With the list full, further satellites are dropped. The first system is taken first, so it
    // is the second system's that lose out.
    if (pSky->nSats >= NMEA_DIAG_MAX_SATS) return;
    int at = pSky->nSats;
    // Insertion keeps the list in azimuth order, and satellites of equal azimuth stay in the order
    // they came.
    while (at > 0 && pSky->aSats[at - 1].nAzimuth > s.nAzimuth) {
      pSky->aSats[at] = pSky->aSats[at - 1];
      at--;
    }
    pSky->aSats[at] = s;
    pSky->nSats++;
  };
  for (int i = 0; i < nFirst; i++) take(pu32First[i], true);
  for (int i = 0; i < nSecond; i++) take(pu32Second[i], false);
  // A satellite replaced by a later reading keeps its place; the order is by azimuth again.
  std::stable_sort(pSky->aSats, pSky->aSats + pSky->nSats,
                   [](const SAT_INFO& a, const SAT_INFO& b) { return a.nAzimuth < b.nAzimuth; });
  if (nSignals == 0) return;
  U32 u32Sum = 0;
  for (int i = 0; i < nSignals; i++) u32Sum += au32Signals[i];
  // Works in tenths to round to the nearest whole: 75 over 2 signals is 375 tenths, plus 5 is 380,
  // which gives 38. Integer division alone would give 37.
  pSky->u32AverageCno = (u32Sum * 10 / static_cast<U32>(nSignals) + 5) / 10;
  // With fewer than four signals the top-four value stays at the 0 set by the memset.
  if (nSignals < 4) return;
  std::sort(au32Signals, au32Signals + nSignals, [](U32 a, U32 b) { return a > b; });
  // Half of five times the sum is the average of four in tenths. For 45, 44, 42 and 40 the sum is
  // 171, so 855 is halved to 427, and 432 / 10 gives 43 for 42.75.
  pSky->u32Top4 = ((((au32Signals[0] + au32Signals[1] + au32Signals[2] + au32Signals[3]) * 5) >> 1) + 5) / 10;
}

void T_NMEA_vGatherSatelliteItems(NMEA_DIAG_SKY* pSky) {
  static const char s_acChannels[] = "123456789ABCDEFGHIJK";
  U32 au32First[20];
  U32 au32Second[20];
  for (int i = 0; i < 20; i++) {
    for (int nSystem = 0; nSystem < 2; nSystem++) {
      const char acId[5] = {'I', 'S', nSystem == 0 ? 'A' : 'B', s_acChannels[i], '\0'};
      U32 u32Value = 0;
      BOOLEAN bValid = FALSE;
      // An unreadable or invalid item becomes 0, the value that the gathering skips as an empty
      // channel.
      const bool bRead = H_DATABASE_bFetchU32(FCID(acId), &u32Value, &bValid, nullptr) && bValid;
      (nSystem == 0 ? au32First : au32Second)[i] = bRead ? u32Value : 0;
    }
  }
  T_NMEA_vGatherSatellites(au32First, 20, au32Second, 20, pSky);
}

void T_NMEA_vSatelliteOffset(U8 u8Elevation, U16 u16Azimuth, S32* pnX, S32* pnY) {
  // The raw elevation has seven bits and may reach 127; capping it at 90 keeps the distance from
  // turning negative and putting the mark on the opposite side. The two lines below round half the
  // offset and double it, so marks sit on even pixel offsets.
  const S32 r = 90 - std::min<S32>(u8Elevation, 90);
  *pnX = 2 * ((r * U_NAV_nIntSin(u16Azimuth) / 2 + 32768) >> 16);
  *pnY = 2 * ((r * U_NAV_nIntCos(u16Azimuth) / 2 + 32768) >> 16);
}

void T_NMEA_vLabelOffset(U16 u16Angle, S32* pnX, S32* pnY) {
  // Adding 512 before scaling by 64 and shifting by 16 rounds to the nearest of 64 steps. The
  // factor 41/20 then widens the ring to a radius of 131 pixels (64 * 41 / 20), outside the 90 of
  // the lowest satellites. s_bCollide uses these same offsets, so a new radius changes the label
  // limits too.
  const S32 tx = ((U_NAV_nIntSin(u16Angle) + 512) * 64) >> 16;
  const S32 ty = ((U_NAV_nIntCos(u16Angle) + 512) * 64) >> 16;
  *pnX = tx * 41 / 20;
  *pnY = ty * 41 / 20;
}

U16 T_NMEA_u16LowerLabelLimit(U16 u16Angle) { return s_Limits().lower[u16Angle % 360]; }
U16 T_NMEA_u16UpperLabelLimit(U16 u16Angle) { return s_Limits().upper[u16Angle % 360]; }

void T_NMEA_vPlaceLabels(SAT_INFO* p, int n) {
  if (p == nullptr || n <= 0) return;
  for (int i = 0; i < n; i++) p[i].nAngle = static_cast<U16>(i * 360 / n);
  // Up to four labels keep the even spread, whatever the azimuths: four satellites get 0, 90, 180
  // and 270.
  if (n <= 4) return;
  // The downward pass handles a label after its upper neighbour has moved, so a row of labels
  // wanting higher angles can advance together; the upward pass does the same for those wanting
  // lower ones.
  for (int k = n - 1; k >= 0; k--) s_vRelax(p, n, k);
  for (int k = 0; k < n; k++) s_vRelax(p, n, k);
  for (int k = n - 1; k >= 0; k--) {
    SAT_INFO& a = p[k];
    SAT_INFO& b = p[(k + 1) % n];
    // Only a pair pressed together is considered, a standing exactly at the limit b sets. The next
    // test also leaves out a pair in which either label has passed its azimuth.
    if (a.nAngle != T_NMEA_u16LowerLabelLimit(b.nAngle)) continue;
    const S32 t = s_diff(a.nAzimuth, a.nAngle);
    const S32 u = s_diff(b.nAzimuth, b.nAngle);
    if (t < 0 || u < 0) continue;
    const S32 h = (t - u) / 2;
    // Label a is further from its azimuth than b, so b gives way and a follows to the new limit.
    // With t = 30 and u = 0, b moves up 15 if the label after it leaves that much room, and the
    // error is shared at about 15 each.
    if (t > u + 1) {
      const S32 room = s_diff(T_NMEA_u16LowerLabelLimit(p[(k + 2) % n].nAngle), b.nAngle);
      b.nAngle = s_sum(b.nAngle, std::min(h, room));
      a.nAngle = T_NMEA_u16LowerLabelLimit(b.nAngle);
    } else if (u > t + 1) {
      const S32 room = s_diff(T_NMEA_u16UpperLabelLimit(p[(k + n - 1) % n].nAngle), a.nAngle);
      a.nAngle = s_sum(a.nAngle, std::max(h, room));
      b.nAngle = T_NMEA_u16UpperLabelLimit(a.nAngle);
    }
  }
  // The pair moves change the room of the neighbouring labels, so one more pass lets them use or
  // restore it.
  for (int k = n - 1; k >= 0; k--) s_vRelax(p, n, k);
}

void T_NMEA_vFormatCardSpace(U32 u32TotalKB, U32 u32FreeKB, char* pcText, size_t nSize) {
  if (pcText == nullptr || nSize == 0) return;
  // The total alone picks the unit, and the free space is shown in the same one: 524288 of 2097152
  // KB reads "0.50/2.0GB". GB starts at exactly 1048576 KB, the MB decimals go from 102400 KB on,
  // and a total of exactly 1024 is still shown in KB.
  if (u32TotalKB > 1048575) {
    snprintf(pcText, nSize, "%.2f/%.1fGB", u32FreeKB / 1048576.0, u32TotalKB / 1048576.0);
  } else if (u32TotalKB > 102399) {
    snprintf(pcText, nSize, "%.0f/%.0fMB", u32FreeKB / 1024.0, u32TotalKB / 1024.0);
  } else if (u32TotalKB > 1024) {
    snprintf(pcText, nSize, "%.1f/%.1fMB", u32FreeKB / 1024.0, u32TotalKB / 1024.0);
  } else {
    snprintf(pcText, nSize, "%u/%uKB", static_cast<unsigned>(u32FreeKB), static_cast<unsigned>(u32TotalKB));
  }
}

const char* T_NMEA_pcDiagSourceText(U32 u32Source, BOOLEAN bNmea2kSelected) {
  // The NMEA2K selection overrides whatever source the item holds. Below, the two AIS sources
  // count as the external GPS, and an unlisted value reads "Auto".
  if (bNmea2kSelected || u32Source == ID_NMEA2K_GPS) return "NMEA2K GPS";
  switch (u32Source) {
    case ID_NETWORK_GPS: return "Ethernet GPS";
    case ID_EXTERNAL_GPS:
    case ID_EXTERNAL_AIS:
    case ID_EXTERNAL_AIS2: return "External GPS";
    case ID_INTERNAL_GPS: return "Internal GPS";
    default: return "Auto";
  }
}

// Returns the average of the satellite's ten readings, at most 255, or a code when it is not in
// the table: 998 for no internal port or no data from it, 997 for data without a sentence, 996 for
// an empty table. Otherwise the code is 1000 plus 100 per satellite held plus the number of the
// last one: five held, the last being 17, gives 1517.
U32 T_NMEA_u32GetAvgCnoValues(U8 u8SatNum) {
  const GPS_TEST_DATA* pData = T_NMEA_pSatelliteTestData();
  for (int i = 0; i < GPS_TEST_CHANNELS; i++) {
    if (pData[i].satNum != u8SatNum) continue;
    U32 u32Sum = 0;
    for (U8 u8 : pData[i].satData) u32Sum += u8;
    // The divisor is 10 however many readings have arrived, so slots still at zero pull the
    // average down.
    return u32Sum / 10;
  }
  const NMEA_PORT_INFO* pInternal = T_NMEA_pPortAt(PORT_INDEX_INTERNAL_GPS);
  if (pInternal == nullptr || !pInternal->bDataReceived) return 998;
  if (!pInternal->bSentenceReceived) return 997;
  U32 u32Held = 0;
  U32 u32Last = 0;
  for (int i = 0; i < GPS_TEST_CHANNELS; i++) {
    if (pData[i].satNum == 0) continue;
    u32Held++;
    u32Last = pData[i].satNum;
  }
  return u32Held == 0 ? 996 : 1000 + 100 * u32Held + u32Last;
}

void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const U32 u32Origin = T_INFO_u32XOrigin();
  // The panel starts one pixel left of the info area's origin; the test keeps an origin of 0 from
  // wrapping round in the unsigned subtraction.
  DRAW d{pBitmap, static_cast<S32>(u32Origin > 0 ? u32Origin - 1 : 0), s_u32Language(), U_FONTS_pRegularFont(19),
         U_FONTS_pBoldFont(19)};
  POINT all = {0, 0};
  G_BOX_vDrawFilled(pBitmap, s_col(BACKGROUND), &all, static_cast<U32>(pBitmap->pixels_wide),
                    static_cast<U32>(pBitmap->pixels_high));
  POINT panel = {d.x0, 0};
  G_BOX_vDraw(pBitmap, s_col(FRAME), &panel, static_cast<U32>(1024 - d.x0), static_cast<U32>(pBitmap->pixels_high));
  POINT title = {d.x0 + 1, pBitmap->pixels_high - 40};
  G_BOX_vDrawFilled(pBitmap, s_col(FRAME), &title, static_cast<U32>(1022 - d.x0), 38);
  const char* pcTitle = Title[d.u32Lang];
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(d.pValue, pcTitle));
  s_vText(d, d.x0 + (1024 - d.x0 - w) / 2, 572, d.pValue, pcTitle);

  NMEA_DIAG_SKY sky;
  // The sky is gathered once per frame, so the plot and the averages in the right-hand column come
  // from the same readings. This call also clears the uninitialised structure, so it must precede
  // both.
  T_NMEA_vGatherSatelliteItems(&sky);
  s_vLeftColumn(d);
  s_vSkyPlot(d, &sky);
  s_vRightColumn(d, sky);
}
