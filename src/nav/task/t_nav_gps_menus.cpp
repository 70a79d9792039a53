// The settings rows the navigation task adds to the "Chart", "Setup" and "Nav" tabs when a GPS
// is detected: chart zoom, range and orientation, the vessel offset, time zone, date, time and
// position formats, side-looking imaging navigation, the course projection line, the trolling
// grid, casting rings and the waypoint display. Sent again on every detection; the menu task
// keeps one row per text table.
#include "nav/task/t_nav_gps.h"

#include <algorithm>
#include <cmath>

#include "base/menu_priority.h"
#include "board/util/u_convert.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "gfx/text/u_wstring.h"
#include "nav/task/t_nav.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"

namespace nav_menu_text {
// These two tables are external because the header declares them extern first; a const array at
// namespace scope would otherwise be private to this file, and other tasks could not name the row.
TABLE Casting_Rings = U_WSTRING_ENGLISH_TEXTS("Casting Rings");
TABLE Chart_Orientation = U_WSTRING_ENGLISH_TEXTS("Chart Orientation");
}  // namespace nav_menu_text

namespace {

using nav_menu_text::Casting_Rings;
using nav_menu_text::Chart_Orientation;

// Repeated here because the two using-declarations above bring in single tables, not the typedef
// of nav_menu_text.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
// Rows.
TABLE Auto_Zoom = U_WSTRING_ENGLISH_TEXTS("Auto Zoom");
TABLE Auto_Range = U_WSTRING_ENGLISH_TEXTS("Auto Range");
TABLE Vessel_Offset = U_WSTRING_ENGLISH_TEXTS("Vessel Offset");
TABLE Offset_Speed = U_WSTRING_ENGLISH_TEXTS("Offset Speed");
TABLE Local_Time_Zone = U_WSTRING_ENGLISH_TEXTS("Local Time Zone");
TABLE Date_Format = U_WSTRING_ENGLISH_TEXTS("Date Format");
TABLE Time_Format = U_WSTRING_ENGLISH_TEXTS("Time Format");
TABLE Daylight_Saving_Time = U_WSTRING_ENGLISH_TEXTS("Daylight Saving Time");
TABLE Position_Format = U_WSTRING_ENGLISH_TEXTS("Position Format");
TABLE SI_Navigation = U_WSTRING_ENGLISH_TEXTS("SI Navigation");
TABLE Course_Projection_Line = U_WSTRING_ENGLISH_TEXTS("Course Projection Line");
TABLE Trolling_Grid_Rotation = U_WSTRING_ENGLISH_TEXTS("Trolling Grid Rotation");
TABLE North_Up_Indicator = U_WSTRING_ENGLISH_TEXTS("North Up Indicator");
TABLE North_Reference = U_WSTRING_ENGLISH_TEXTS("North Reference");
TABLE Waypoint_Proximity_Flags = U_WSTRING_ENGLISH_TEXTS("Waypoint Proximity Flags");
TABLE Waypoint_Decluttering = U_WSTRING_ENGLISH_TEXTS("Waypoint Decluttering");
// Choices.
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE On = U_WSTRING_ENGLISH_TEXTS("On");
TABLE Hidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
TABLE Visible = U_WSTRING_ENGLISH_TEXTS("Visible");
TABLE Standard = U_WSTRING_ENGLISH_TEXTS("Standard");
TABLE Single_Vector = U_WSTRING_ENGLISH_TEXTS("Single Vector");
TABLE COG_SOG = U_WSTRING_ENGLISH_TEXTS("COG/SOG");
TABLE North_Up = U_WSTRING_ENGLISH_TEXTS("North-Up");
TABLE Head_Up = U_WSTRING_ENGLISH_TEXTS("Head-Up");
TABLE Course_Up = U_WSTRING_ENGLISH_TEXTS("Course-Up");
TABLE True_North = U_WSTRING_ENGLISH_TEXTS("True");
TABLE Magnetic = U_WSTRING_ENGLISH_TEXTS("Magnetic");
TABLE MM_DD_YY = U_WSTRING_ENGLISH_TEXTS("mm/dd/yy");
TABLE DD_MM_YY = U_WSTRING_ENGLISH_TEXTS("dd.mm.yy");
TABLE YY_MM_DD = U_WSTRING_ENGLISH_TEXTS("yy.mm.dd");
TABLE Hour_12 = U_WSTRING_ENGLISH_TEXTS("12-Hour");
TABLE Hour_24 = U_WSTRING_ENGLISH_TEXTS("24-Hour");
TABLE Degrees = U_WSTRING_ENGLISH_TEXTS("dd.ddddd\xBA");
// A hex escape takes in every hex digit that follows it. It ends after BA here because m is not
// one; a text that continued with a digit or a letter from a to f would need the literal split at
// that point.
TABLE Degrees_Minutes = U_WSTRING_ENGLISH_TEXTS("dd\xBAmm.mmm'");
TABLE Degrees_Minutes_Seconds = U_WSTRING_ENGLISH_TEXTS("dd\xBAmm'ss\"");
TABLE Degree_Suffix = U_WSTRING_ENGLISH_TEXTS("\xBA");
// The 35 time zones.
TABLE TZ_M660 = U_WSTRING_ENGLISH_TEXTS("UTC-11");
TABLE TZ_M600 = U_WSTRING_ENGLISH_TEXTS("HST (UTC-10)");
TABLE TZ_M540 = U_WSTRING_ENGLISH_TEXTS("AKST (UTC-9)");
TABLE TZ_M480 = U_WSTRING_ENGLISH_TEXTS("PST (UTC-8)");
TABLE TZ_M420 = U_WSTRING_ENGLISH_TEXTS("MST (UTC-7)");
TABLE TZ_M360 = U_WSTRING_ENGLISH_TEXTS("CST (UTC-6)");
TABLE TZ_M300 = U_WSTRING_ENGLISH_TEXTS("EST (UTC-5)");
TABLE TZ_M240 = U_WSTRING_ENGLISH_TEXTS("AST (UTC-4)");
TABLE TZ_M210 = U_WSTRING_ENGLISH_TEXTS("NST (UTC-3:30)");
TABLE TZ_M180 = U_WSTRING_ENGLISH_TEXTS("UTC-3");
TABLE TZ_M120 = U_WSTRING_ENGLISH_TEXTS("UTC-2");
TABLE TZ_M60 = U_WSTRING_ENGLISH_TEXTS("UTC-1");
TABLE TZ_0 = U_WSTRING_ENGLISH_TEXTS("GMT (UTC)");
TABLE TZ_60 = U_WSTRING_ENGLISH_TEXTS("CET (UTC+1)");
TABLE TZ_120 = U_WSTRING_ENGLISH_TEXTS("EET (UTC+2)");
TABLE TZ_180 = U_WSTRING_ENGLISH_TEXTS("MSK (UTC+3)");
TABLE TZ_210 = U_WSTRING_ENGLISH_TEXTS("UTC+3:30");
TABLE TZ_240 = U_WSTRING_ENGLISH_TEXTS("UTC+4");
TABLE TZ_270 = U_WSTRING_ENGLISH_TEXTS("UTC+4:30");
TABLE TZ_300 = U_WSTRING_ENGLISH_TEXTS("UTC+5");
TABLE TZ_330 = U_WSTRING_ENGLISH_TEXTS("UTC+5:30");
TABLE TZ_345 = U_WSTRING_ENGLISH_TEXTS("UTC+5:45");
TABLE TZ_360 = U_WSTRING_ENGLISH_TEXTS("UTC+6");
TABLE TZ_390 = U_WSTRING_ENGLISH_TEXTS("UTC+6:30");
TABLE TZ_420 = U_WSTRING_ENGLISH_TEXTS("UTC+7");
TABLE TZ_480 = U_WSTRING_ENGLISH_TEXTS("AWST (UTC+8)");
TABLE TZ_540 = U_WSTRING_ENGLISH_TEXTS("UTC+9");
TABLE TZ_570 = U_WSTRING_ENGLISH_TEXTS("ACST (UTC+9:30)");
TABLE TZ_600 = U_WSTRING_ENGLISH_TEXTS("AEST (UTC+10)");
TABLE TZ_660 = U_WSTRING_ENGLISH_TEXTS("UTC+11");
TABLE TZ_690 = U_WSTRING_ENGLISH_TEXTS("NFT (UTC+11:30)");
TABLE TZ_720 = U_WSTRING_ENGLISH_TEXTS("NZST (UTC+12)");
TABLE TZ_765 = U_WSTRING_ENGLISH_TEXTS("CHAST (UTC+12:45)");
TABLE TZ_780 = U_WSTRING_ENGLISH_TEXTS("UTC+13");
TABLE TZ_840 = U_WSTRING_ENGLISH_TEXTS("UTC+14");

// Sizes both arrays below. With fewer entries than this, the rest would be filled silently with
// null names or offset 0, so a new zone needs the count, a name and an offset together.
constexpr U32 TIME_ZONES = 35;
// Entry i belongs to entry i of s_au32TimeZones, so both must keep the same order. Index 8, for
// example, is "NST (UTC-3:30)" and -210 minutes, held as 4294967086 and read back as -210 when
// taken as signed.
const DB_TEXT_TABLE s_apTimeZones[TIME_ZONES] = {
    TZ_M660, TZ_M600, TZ_M540, TZ_M480, TZ_M420, TZ_M360, TZ_M300, TZ_M240, TZ_M210, TZ_M180, TZ_M120, TZ_M60,
    TZ_0,    TZ_60,   TZ_120,  TZ_180,  TZ_210,  TZ_240,  TZ_270,  TZ_300,  TZ_330,  TZ_345,  TZ_360,  TZ_390,
    TZ_420,  TZ_480,  TZ_540,  TZ_570,  TZ_600,  TZ_660,  TZ_690,  TZ_720,  TZ_765,  TZ_780,  TZ_840,
};
// Minutes from UTC as the 32-bit pattern of the S32 that "SLTZ" holds.
const U32 s_au32TimeZones[TIME_ZONES] = {
    static_cast<U32>(-660), static_cast<U32>(-600), static_cast<U32>(-540), static_cast<U32>(-480),
    static_cast<U32>(-420), static_cast<U32>(-360), static_cast<U32>(-300), static_cast<U32>(-240),
    static_cast<U32>(-210), static_cast<U32>(-180), static_cast<U32>(-120), static_cast<U32>(-60),
    0,   60,  120, 180, 210, 240, 270, 300, 330, 345, 360, 390,
    420, 480, 540, 570, 600, 660, 690, 720, 765, 780, 840,
};

const DB_TEXT_TABLE s_apOffOn[] = {Off, On};
// Also serves the Hidden/Visible choice, where Hidden is 0 and Visible is 1.
const U32 s_au32OffOn[] = {0, 1};
const DB_TEXT_TABLE s_apHiddenVisible[] = {Hidden, Visible};
const DB_TEXT_TABLE s_apDateFormats[] = {MM_DD_YY, DD_MM_YY, YY_MM_DD};
const U32 s_au32DateFormats[] = {0, 1, 2};
const DB_TEXT_TABLE s_apTimeFormats[] = {Hour_12, Hour_24};
// The value is what the setting holds, not the position in the list: choosing "24-Hour", the
// second entry, gives 4. Renumbering from 0 would change the meaning of settings already saved.
const U32 s_au32TimeFormats[] = {3, 4};
const DB_TEXT_TABLE s_apPositionFormats[] = {Degrees, Degrees_Minutes, Degrees_Minutes_Seconds};
const U32 s_au32PositionFormats[] = {5, 6, 7};
const DB_TEXT_TABLE s_apProjection[] = {Hidden, Standard, Single_Vector, COG_SOG};
const U32 s_au32Projection[] = {0, 1, 2, 3};
const DB_TEXT_TABLE s_apOrientation[] = {North_Up, Head_Up, Course_Up};
const U32 s_au32Orientation[] = {0, 1, 2};
const DB_TEXT_TABLE s_apNorthReference[] = {True_North, Magnetic};
const U32 s_au32NorthReference[] = {30, 31};

// Limits per display unit; the last row (unit 0) is taken when no row matches.
const MENU_LIMITS s_OffsetSpeedLimits[] = {
    {U_KPH, 8, 95, 1}, {U_MPH, 5, 60, 1}, {U_KNOTS, 5, 50, 1}, {U_NONE, 1, 10, 1}};
// With only a unit 0 row, the same 0 to 89 applies whatever the display unit is.
const MENU_LIMITS s_GridRotationLimits[] = {{U_NONE, 0, 89, 1}};
const MENU_LIMITS s_CastingRingLimits[] = {{U_METRES, 0, 50, 1}, {U_FEET, 0, 150, 1}, {U_NONE, 0, 50, 1}};

// The side-looking imaging transducers that can steer by their picture.
bool s_bSINavigationTransducer(U8 u8Transducer) {
  // A number added here makes T_NAV_GPS_vRegisterNavRows show the "SI Navigation" row for that
  // transducer; for any other number it removes the row.
  for (const U8 u8 : {3, 5, 9, 10, 25, 26, 31, 34})
    if (u8 == u8Transducer) return true;
  return false;
}

// N comes from the array of choice texts, so the count passed on cannot disagree with it. The
// values arrive as a bare pointer whose length is not checked: the array must hold at least N
// entries in the order of the texts. The id must be a literal of exactly four characters, since
// the reference to five chars includes the terminator and other lengths do not compile.
template <size_t N>
void s_vSelector(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab, MENU_PRIORITY ePriority, const char (&id)[5],
                 const DB_TEXT_TABLE (&apChoices)[N], const U32* pu32Values, MENU_USER_LEVEL eLevel) {
  U_MENU_bRegisterMainSelectorMenu(pName, pTab, ePriority, T_NAV_fcid(id), N, apChoices, pu32Values, eLevel);
}

}  // namespace

void T_NAV_GPS_vRegisterChartAndSetupRows(void) {
  DB_TEXT_TABLE chart = T_NAV_GPS_pChartTab();
  s_vSelector(Auto_Zoom, chart, MENU_AUTO_ZOOM, "SAZM", s_apOffOn, s_au32OffOn, M_ADVANCED);
  s_vSelector(Auto_Range, chart, MENU_AUTO_RANGE, "SARS", s_apOffOn, s_au32OffOn, M_ADVANCED);
  s_vSelector(Vessel_Offset, chart, MENU_VESSEL_OFFSET, "SVOS", s_apOffOn, s_au32OffOn, M_ADVANCED);
  // Clamping comes before the registration and uses the same table, so the slider starts from a
  // value inside its own limits. With speeds shown in mph, a saved 80 becomes 60 and a saved 2
  // becomes 5.
  T_NAV_GPS_vClampSliderSetting(FCID("SNOS"), s_OffsetSpeedLimits);
  U_MENU_bRegisterMainSliderMenu(Offset_Speed, chart, MENU_OFFSET_SPEED, FCID("SNOS"), s_OffsetSpeedLimits, nullptr,
                                 nullptr, nullptr, M_ADVANCED);
  s_vSelector(Local_Time_Zone, menu_text::Setup, MENU_TIME_ZONE, "SLTZ", s_apTimeZones, s_au32TimeZones, M_BASIC);
  s_vSelector(Date_Format, menu_text::Setup, MENU_DATE_FORMAT, "SIDF", s_apDateFormats, s_au32DateFormats, M_ADVANCED);
  s_vSelector(Time_Format, menu_text::Setup, MENU_TIME_FORMAT, "SITF", s_apTimeFormats, s_au32TimeFormats, M_ADVANCED);
  s_vSelector(Daylight_Saving_Time, menu_text::Setup, MENU_DST, "SDST", s_apOffOn, s_au32OffOn, M_BASIC);
  s_vSelector(Position_Format, menu_text::Setup, MENU_POSITION_FORMAT, "SIPF", s_apPositionFormats,
              s_au32PositionFormats, M_ADVANCED);
}

void T_NAV_GPS_vRegisterNavRows(void) {
  DB_TEXT_TABLE nav = T_NAV_GPS_pNavTab();
  DB_TEXT_TABLE chart = T_NAV_GPS_pChartTab();
  // The transducer can differ from one call to the next, so the other branch takes away a row that
  // an earlier call may have added. It must name the same text table and tab as the registration.
  if (s_bSINavigationTransducer(T_N_HISTORY_u8CurrentSITransducer()))
    s_vSelector(SI_Navigation, nav, MENU_SI_NAVIGATION, "SSIN", s_apOffOn, s_au32OffOn, M_ADVANCED);
  else
    U_MENU_bUnregisterMainMenuItem(SI_Navigation, nav);
  s_vSelector(Course_Projection_Line, nav, MENU_COURSE_PROJECTION_LINE, "SCCP", s_apProjection, s_au32Projection,
              M_ADVANCED);
  T_NAV_GPS_vClampSliderSetting(FCID("SNGA"), s_GridRotationLimits);
  U_MENU_bRegisterMainSliderMenu(Trolling_Grid_Rotation, nav, MENU_GRID_ROTATION, FCID("SNGA"), s_GridRotationLimits,
                                 nullptr, nullptr, Degree_Suffix, M_ADVANCED);
  // The limit depends on the unit: a setting that shows as 200 feet is brought to 150, while one
  // that shows as 60 metres is brought to 50.
  T_NAV_GPS_vClampSliderSetting(FCID("SNCR"), s_CastingRingLimits);
  U_MENU_bRegisterMainSliderMenu(Casting_Rings, nav, MENU_CASTING_RINGS, FCID("SNCR"), s_CastingRingLimits, Off,
                                 nullptr, nullptr, M_ADVANCED);
  s_vSelector(North_Up_Indicator, chart, MENU_NORTH_UP_INDICATOR, "SNUP", s_apOffOn, s_au32OffOn, M_ADVANCED);
  s_vSelector(Chart_Orientation, chart, MENU_CHART_ORIENTATION, "SCOR", s_apOrientation, s_au32Orientation, M_BASIC);
  s_vSelector(North_Reference, chart, MENU_NORTH_REFERENCE, "SUHD", s_apNorthReference, s_au32NorthReference,
              M_ADVANCED);
}

void T_NAV_GPS_vRegisterWaypointRows(void) {
  DB_TEXT_TABLE nav = T_NAV_GPS_pNavTab();
  s_vSelector(Waypoint_Proximity_Flags, nav, MENU_WAYPOINT_PROXIMITY, "SNWP", s_apHiddenVisible, s_au32OffOn,
              M_ADVANCED);
  s_vSelector(Waypoint_Decluttering, nav, MENU_WAYPOINT_DECLUTTERING, "SNWD", s_apOffOn, s_au32OffOn, M_ADVANCED);
}

// Reads the item, finds the limits row for the display unit, compares in that unit and converts
// back only when a limit was crossed. The table must end with a unit 0 row: the search stops there
// and reads it as the fallback, and without one it would read up to index 16.
void T_NAV_GPS_vClampSliderSetting(FOURCHARID id, const MENU_LIMITS* pLimits) {
  if (pLimits == nullptr) return;
  DB_DATA_TYPE value;
  value.u64Raw = 0;
  DB_ATTRIBUTES attributes{};
  if (!H_DATABASE_bFetch(id, &value, nullptr, &attributes)) return;
  const DATA_TYPE eType = attributes.DataType;
  // The range check comes before the type is used to look up its format, and the unsigned cast
  // also catches negative values. Positions and waypoints are not a single number that could be
  // held to a minimum and maximum.
  if (static_cast<U32>(eType) >= NUMBER_OF_DATA_TYPES || eType == D_POSITION || eType == D_WAYPOINT) return;
  const DATA_FORMAT eFormat = H_DATABASE_DataType(eType);
  // The reads and writes below handle just these three formats, so an item of another format is
  // left as it is.
  if (eFormat != DF_FLOAT && eFormat != DF_UNSIGNED32 && eFormat != DF_SIGNED32) return;
  // The row the slider shows, found as the menus find it (at most 16 rows before unit 0).
  UNIT_TYPE eUnits = H_DATABASE_CurrentUnits(eType);
  const MENU_LIMITS* pRow = nullptr;
  // The first pass looks for the current unit. A second one runs only for distances, with a
  // substitute unit; for other types the first pass already ends on the fallback row.
  for (int pass = 0; pass < 2 && pRow == nullptr; pass++) {
    // Declared outside the loop because its final value is the index of the unit 0 row, used as
    // the fallback.
    U32 i = 0;
    for (; i < 16 && pLimits[i].Units != U_NONE; i++)
      if (pLimits[i].Units == eUnits) pRow = &pLimits[i];
    // Distances shown in a large unit have a small-unit row instead. With kilometres and the
    // casting ring table, no row matches at first, then the metres row gives 0 to 50. The changed
    // unit is kept for both conversions below, so value and limits are compared in metres.
    if (pRow == nullptr && pass == 0 && eType == D_DISTANCE) {
      eUnits = eUnits == U_KM || eUnits == U_NAUT_MILES_M ? U_METRES : U_FEET;
      continue;
    }
    // The unit is not reset here, so the value is still converted to the display unit and then
    // held to the limits of the unit 0 row.
    if (pRow == nullptr) pRow = &pLimits[i];
  }
  // The member read must match the format. A signed -5 read as unsigned would be 4294967291 and be
  // clamped to the maximum instead of the minimum.
  const double dStored = eFormat == DF_FLOAT    ? static_cast<double>(value.fVal)
                         : eFormat == DF_SIGNED32 ? static_cast<double>(value.s32Val)
                                                  : static_cast<double>(value.u32Val);
  const double dShown = dConvertFromInternal(dStored, eType, eUnits);
  const double dMin = pRow->fMinimum, dMax = pRow->fMaximum;
  double dClamped = dShown;
  // NaN compares false with everything, so without the finite test it would pass both limits
  // unchanged. It goes to the minimum.
  if (!std::isfinite(dShown) || dShown < dMin) dClamped = dMin;
  // Not an else branch: positive infinity is set to the minimum by the line above and must still
  // reach the maximum here.
  if (dShown > dMax) dClamped = dMax;
  // Exact comparison works because the clamped value is a plain copy unless a limit replaced it.
  // Values within the limits are therefore never rewritten, which avoids rounding drift from
  // converting there and back on every detection.
  if (dClamped == dShown) return;
  const double dInternal = dConvertToInternal(dClamped, eType, eUnits);
  if (eFormat == DF_FLOAT) {
    H_DATABASE_bUpdateValueFloat(id, static_cast<float>(dInternal), P_NORMAL);
  } else if (eFormat == DF_SIGNED32) {
    // Rounds to the nearest whole number, where a plain cast would cut 26.8 down to 26.
    H_DATABASE_bUpdateValueS32(id, static_cast<S32>(std::lround(dInternal)), P_NORMAL);
  } else {
    // A negative result is raised to 0 first, as it has no unsigned counterpart. llround is used
    // because long may be 32 bits wide, too narrow for the upper half of the U32 range.
    H_DATABASE_bUpdateValueU32(id, static_cast<U32>(std::llround(std::max(0.0, dInternal))), P_NORMAL);
  }
  // Unpacks the id from its lowest byte upwards and adds the terminator that %s needs.
  const char acId[5] = {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                        static_cast<char>((id >> 16) & 0xFF), static_cast<char>((id >> 24) & 0xFF), 0};
  // The logged numbers are in the unit used for the comparison, not the stored one, so they can be
  // checked directly against the limits table.
  log_me("[%d]%s: %s %g outside the slider's %g..%g, set to %g", __LINE__, __func__, acId, dShown, dMin, dMax,
         dClamped);
}
