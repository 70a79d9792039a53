// Position, speed, course, date, time and satellite values of GPS sentences.
#include "instruments/nmea/t_nmea_gps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/navmath/datum.h"
#include "board/util/u_convert.h"
#include "board/navmath/u_magvar.h"
#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "engine/nv/nv_math.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_store.h"
#include "gfx/text/u_wstring.h"

namespace nmea_gps_text {
TABLE No_Fix = U_WSTRING_ENGLISH_TEXTS("No Fix");
TABLE Fix = U_WSTRING_ENGLISH_TEXTS("Fix");
TABLE Enhanced = U_WSTRING_ENGLISH_TEXTS("Enhanced");
TABLE Fix_2D = U_WSTRING_ENGLISH_TEXTS("2D Fix");
TABLE Fix_3D = U_WSTRING_ENGLISH_TEXTS("3D Fix");
TABLE Unknown = U_WSTRING_ENGLISH_TEXTS("Unknown");
TABLE Ethernet_GPS = U_WSTRING_ENGLISH_TEXTS("Ethernet GPS");
TABLE External_GPS = U_WSTRING_ENGLISH_TEXTS("External GPS");
TABLE Internal_GPS = U_WSTRING_ENGLISH_TEXTS("Internal GPS");
TABLE NMEA2K_GPS = U_WSTRING_ENGLISH_TEXTS("NMEA2K GPS");
TABLE Auto = U_WSTRING_ENGLISH_TEXTS("Auto");
}  // namespace nmea_gps_text

namespace {

using namespace nmea_gps_text;

// Items written here expire after this time unless the call passes another timeout, so a silent
// receiver makes its values disappear by themselves.
constexpr U32 ITEM_TIMEOUT_S = 4;
constexpr U32 RUN_STATE_INLINE_TEST = 9;
constexpr U32 CLOCK_GATE_S = 3600;
constexpr int SATS_IN_USE = 24;
// Tied to two literals in T_NMEA_vParseRMC: the average multiplies by 0.1f, and the counter's wrap
// subtracts a multiple of ten. Change all three together.
constexpr int SPEED_SAMPLES = 10;

// Speed averaging of one source (internal 0, external 1, network 2).
struct SPEED_RING {
  float afSamples[SPEED_SAMPLES];
  // Counts the samples stored, not the slots filled. Modulo ten it gives the next slot, and its
  // parity decides which sentences write "ISOG".
  U32 u32Count;
  float fPreviousCourse;
};
SPEED_RING s_aRings[3];
// The sentence time at which the system clock was last set; 0 until then, which lets the first
// accepted time through the one-hour gate.
time_t time_tLastTime = 0;
POSITION s_CurPos = {0.0, 0.0};       // the NMEA task's "IPOS" record
POSITION s_OtherCurPos = {0.0, 0.0};  // the record of every other writer
float s_fMagVar = 0.0f;
GPS_TEST_DATA s_satelliteTestData[GPS_TEST_CHANNELS];

// Sources other than these three have no ring and yield nullptr, which T_NMEA_vParseRMC takes as
// "do not average".
SPEED_RING* s_pRing(GPS_SOURCE_ID eSource) {
  switch (eSource) {
    case ID_INTERNAL_GPS:
      return &s_aRings[0];
    case ID_EXTERNAL_GPS:
      return &s_aRings[1];
    case ID_NETWORK_GPS:
      return &s_aRings[2];
    default:
      return nullptr;
  }
}

// Each write is followed by a note of the same id and value. The U32 and S32 helpers below keep
// the same pairing, so items of this file should go through them.
void s_vWriteFloat(const char (&id)[5], float fValue, U32 ePriority, DATA_TYPE eType, U32 u32Timeout = ITEM_TIMEOUT_S) {
  T_NMEA_vWriteFloat(FCID(id), fValue, ePriority, eType, u32Timeout);
  T_NMEA_vNoteWritten(FCID(id), DB_VALUE_FLOAT(fValue));
}
// Takes a ready id instead of a literal because the satellite channel ids are built at run time.
void s_vWriteU32(FOURCHARID fcid, U32 u32Value, U32 ePriority, DATA_TYPE eType, U32 u32Timeout = ITEM_TIMEOUT_S) {
  T_NMEA_vWriteU32(fcid, u32Value, ePriority, eType, u32Timeout);
  T_NMEA_vNoteWritten(fcid, DB_VALUE_U32(u32Value));
}
void s_vWriteS32(const char (&id)[5], S32 s32Value, U32 ePriority, DATA_TYPE eType, U32 u32Timeout = ITEM_TIMEOUT_S) {
  T_NMEA_vWriteS32(FCID(id), s32Value, ePriority, eType, u32Timeout);
  T_NMEA_vNoteWritten(FCID(id), DB_VALUE_S32(s32Value));
}

// Degrees of "ddmm.mmm" (nDegreeDigits 2) or "dddmm.mmm" (3).
double s_dDegrees(const char* pcField, int nDegreeDigits) {
  char acDegrees[4] = {0, 0, 0, 0};
  int n = 0;
  // Stops at the terminator too, so a field shorter than its degree digits is not read past its
  // end.
  while (n < nDegreeDigits && pcField[n] != '\0') {
    acDegrees[n] = pcField[n];
    n++;
  }
  // "4807.038" with two degree digits gives 48 + 7.038 / 60 = 48.1173 degrees.
  return atof(acDegrees) + T_NMEA_dNumber(pcField + n) / 60.0;
}

// The magnetic variation last computed: where, on which day, and how far the boat may move
// before it is computed again. The field model costs more than the rest of a sentence, while
// the variation moves far less than the tenth of a degree it is shown in between two fixes.
struct MAGVAR_CACHE {
  bool bValid;
  double dLat, dLon;   // degrees
  U32 u32Day;          // days since 1970 of the time it was computed for
  double dReach;       // metres the position may move with the value kept
  float fValue;        // degrees, east positive
};
MAGVAR_CACHE s_magVar = {};
U32 s_u32MagVarComputed = 0;

// The variation may be off by at most this many degrees through the cache.
constexpr double MAGVAR_TOLERANCE_DEG = 0.01;
// The steepest turn of the model's horizontal field (nT a metre, across the horizontal strength
// it turns the declination) the reach allows for: two and a half times the steepest found on a
// half-degree grid of the whole globe (0.008).
constexpr double MAGVAR_FIELD_GRADIENT = 0.02;
// Caps the reach where the horizontal field is strong. 0.005 degrees of longitude is about 556 m
// at the equator, so there this limit ends the reuse first; above roughly 69 degrees of latitude
// the longitude step is the shorter one and decides.
constexpr double MAGVAR_REACH_MAX_M = 200.0;
// Meridians converge: near a pole the direction of true north itself turns with longitude.
constexpr double MAGVAR_LONGITUDE_STEP_DEG = 0.005;
constexpr double EARTH_RADIUS_M = 6371000.0;
constexpr double DEG_TO_RAD = 0.017453292519943295;

// The cached value holds only for the same day, within the longitude step and within the reach;
// failing one of these makes T_NMEA_fMagneticVariation compute anew.
bool s_bMagVarHolds(double dLat, double dLon, U32 u32Day) {
  const MAGVAR_CACHE& c = s_magVar;
  if (!c.bValid || c.u32Day != u32Day) return false;
  // The difference is not wrapped at 180 degrees. Crossing that meridian gives nearly 360, which
  // fails the step test and merely costs one more computation.
  const double dLonStep = std::fabs(dLon - c.dLon);
  if (dLonStep > MAGVAR_LONGITUDE_STEP_DEG) return false;
  const double dNorth = (dLat - c.dLat) * DEG_TO_RAD * EARTH_RADIUS_M;
  const double dEast = dLonStep * DEG_TO_RAD * EARTH_RADIUS_M * std::cos(dLat * DEG_TO_RAD);
  // Comparing squares gives the same answer as comparing distances and spares the square root.
  return dNorth * dNorth + dEast * dEast <= c.dReach * c.dReach;
}

// Writes everything that follows from one position. If the conversion to metres fails, nothing is
// written and the caller gets FALSE. Without a readable "SDTM" the datum-shifted items and "IPOS"
// are left out, yet the result is still TRUE.
BOOLEAN s_bPublish(const POSITION* pPosition, U32 u32Time, U32 ePriority, POSITION* pHeld) {
  POINT point = {0, 0};
  if (nv_DegrToMeter(pPosition, &point) != ENG_SUCCESS) return FALSE;
  s_vWriteS32("ILAT", point.y, ePriority, D_POSITION_LAT_MM);
  s_vWriteS32("ILON", point.x, ePriority, D_POSITION_LON_MM);
  // The same coordinates again without expiry, so the last known position outlives "ILAT" and
  // "ILON" when fixes stop.
  s_vWriteS32("SLAT", point.y, ePriority, D_POSITION_LAT_MM, DB_NEVER_EXPIRES);
  s_vWriteS32("SLON", point.x, ePriority, D_POSITION_LON_MM, DB_NEVER_EXPIRES);
  // Uses the position as received, before the datum shift below.
  s_fMagVar = T_NMEA_fMagneticVariation(pPosition->lat, pPosition->lon, u32Time);
  s_vWriteFloat("IMGV", s_fMagVar, ePriority, D_UNKNOWN);
  U32 u32Datum = 0;
  if (T_NMEA_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr)) {
    double dLat = pPosition->lat, dLon = pPosition->lon;
    WGS84_2_Datum(pPosition->lat, pPosition->lon, &dLat, &dLon, static_cast<DATUM_PLANE>(u32Datum));
    s_vWriteFloat("ILTD", static_cast<float>(dLat), ePriority, D_POSITION_LAT);
    s_vWriteFloat("ILND", static_cast<float>(dLon), ePriority, D_POSITION_LON);
    // "IPOS" carries a pointer, not the coordinates, so the record must outlive this call and is
    // filled before the item is written. Both callers pass static records.
    pHeld->lat = dLat;
    pHeld->lon = dLon;
    T_NMEA_vWriteItem(FCID("IPOS"), DB_VALUE_POINTER(pHeld), ePriority, D_POINTER, ITEM_TIMEOUT_S);
  }
  return TRUE;
}

// The course item: the course when present and the boat moves, else the stored course again.
void s_vWriteCourse(BOOLEAN bPresent, float fCourse, float fSpeed, const NMEA_PORT_INFO* pPort) {
  // Below this speed a course is not taken over; the limit is in the unit that dConvertToInternal
  // yields for D_SPEED.
  const float fMinimum = pPort->eSourceID == ID_EXTERNAL_GPS ? 0.09f : 0.12f;
  float fValue = fCourse;
  // Writing the stored course again renews its timeout, so the heading stays put while the boat
  // lies still. If no stored course can be read, the passed value is written after all.
  if (!(bPresent && fSpeed >= fMinimum)) {
    float fStored = 0.0f;
    if (T_NMEA_bFetchFloat(FCID("IHDG"), &fStored, nullptr, nullptr)) fValue = fStored;
  }
  s_vWriteFloat("IHDG", fValue, pPort->GPSWritePriority, D_HEADING);
}

}  // namespace

float T_NMEA_fMagneticVariation(double dLat, double dLon, U32 u32Time) {
  const U32 u32Day = u32Time / 86400u;
  if (s_bMagVarHolds(dLat, dLon, u32Day)) return s_magVar.fValue;
  double dNorth = 0.0, dEast = 0.0, dDown = 0.0;
  U_MAGVAR_vField(0.0, dLat, dLon, u32Time, &dNorth, &dEast, &dDown);
  // Counts cache misses only, so the counter shows how often the field model really ran.
  s_u32MagVarComputed++;
  // As dMagneticVariation gives it, from the same field.
  const float fValue = static_cast<float>(std::atan2(dEast, dNorth) * 57.29577951307855);
  // The declination turns by the field's change across its horizontal strength.
  const double dHorizontal = std::hypot(dNorth, dEast);
  // With a horizontal field of 20000 nT this is 0.01 * 0.01745 * 20000 / 0.02, about 175 m; 40000
  // nT would give 349 m and is capped at 200. Near a magnetic pole the horizontal field and with
  // it the reach shrink towards zero, so the value is recomputed after ever shorter moves.
  const double dReach = MAGVAR_TOLERANCE_DEG * DEG_TO_RAD * dHorizontal / MAGVAR_FIELD_GRADIENT;
  s_magVar = MAGVAR_CACHE{true, dLat, dLon, u32Day, std::min(dReach, MAGVAR_REACH_MAX_M), fValue};
  return fValue;
}

U32 T_NMEA_u32MagneticVariationsComputed(void) { return s_u32MagVarComputed; }

// Splits the text in place: the comma becomes a terminator and the cursor moves behind it, so the
// buffer must be writable and is consumed by parsing. "A,,B" gives "A", an empty string and "B",
// then nullptr for every further call. An empty field is thus distinct from a missing one.
char* T_NMEA_pcNextField(char** ppCursor) {
  if (ppCursor == nullptr || *ppCursor == nullptr) return nullptr;
  char* pcField = *ppCursor;
  char* pcComma = strchr(pcField, ',');
  // The last field keeps whatever follows it, such as a "*" and checksum, if the caller left that
  // in.
  if (pcComma == nullptr) {
    *ppCursor = nullptr;
  } else {
    *pcComma = '\0';
    *ppCursor = pcComma + 1;
  }
  return pcField;
}

namespace {

// The common field, a plain decimal of at most 15 digits: its digits as an exact integer
// divided by an exact power of ten is one correctly rounded operation, the very value strtod
// gives. Anything else (an exponent, hexadecimal, more digits, "inf") is left to strtod.
bool s_bPlainDecimal(const char* pcField, double* pdValue) {
  static constexpr double s_adPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = pcField;
  const bool bNegative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  U64 u64Digits = 0;
  int nDigits = 0, nFraction = 0;
  // An overlong number may wrap the unsigned sum, which is harmless because the digit count
  // rejects it below.
  for (; *p >= '0' && *p <= '9'; p++, nDigits++) u64Digits = u64Digits * 10 + static_cast<U64>(*p - '0');
  if (*p == '.') {
    for (p++; *p >= '0' && *p <= '9'; p++, nDigits++, nFraction++) u64Digits = u64Digits * 10 + static_cast<U64>(*p - '0');
  }
  // A following letter may belong to an exponent or a hexadecimal number, so strtod decides; other
  // trailing characters end the number, as in "12.5*". The digit limit also keeps nFraction inside
  // the power table, so this test must precede the division.
  if (nDigits == 0 || nDigits > 15 || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) return false;
  // "4807.038" becomes 4807038 / 1000.
  const double d = static_cast<double>(u64Digits) / s_adPowers[nFraction];
  *pdValue = bNegative ? -d : d;
  return true;
}

}  // namespace

// On failure *pdValue is left untouched; a null pdValue turns the call into a mere test.
BOOLEAN T_NMEA_bNumber(const char* pcField, double* pdValue) {
  if (pcField == nullptr) return FALSE;
  double dPlain = 0.0;
  if (s_bPlainDecimal(pcField, &dPlain)) {
    if (pdValue != nullptr) *pdValue = dPlain;
    return TRUE;
  }
  char* pcEnd = nullptr;
  const double d = strtod(pcField, &pcEnd);
  // No character consumed means no number; infinities and NaN are refused so that they never reach
  // the items.
  if (pcEnd == pcField || !std::isfinite(d)) return FALSE;
  if (pdValue != nullptr) *pdValue = d;
  return TRUE;
}

// Missing, empty and unreadable fields all give 0.0. Use T_NMEA_bNumber where a real zero must be
// told apart.
double T_NMEA_dNumber(const char* pcField) {
  double d = 0.0;
  return T_NMEA_bNumber(pcField, &d) ? d : 0.0;
}

// Consumes up to four fields: latitude, N or S, longitude, E or W. A bad hemisphere letter ends it
// before anything is published, with the cursor already past the fields read.
BOOLEAN T_NMEA_bParseLatLon(char** ppCursor, U32 ePriority, double* pdLat, double* pdLon) {
  U32 u32Time = 0;
  // The time comes from the stored item, since in an RMC sentence the date follows the position
  // and is not parsed yet. It only selects the day for the magnetic variation.
  T_NMEA_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr);
  const char* pcLat = T_NMEA_pcNextField(ppCursor);
  const char* pcNS = T_NMEA_pcNextField(ppCursor);
  if (pcLat == nullptr || pcNS == nullptr || (pcNS[0] != 'N' && pcNS[0] != 'S')) return FALSE;
  const char* pcLon = T_NMEA_pcNextField(ppCursor);
  const char* pcEW = T_NMEA_pcNextField(ppCursor);
  if (pcLon == nullptr || pcEW == nullptr || (pcEW[0] != 'E' && pcEW[0] != 'W')) return FALSE;
  POSITION position;
  position.lat = s_dDegrees(pcLat, 2);
  if (pcNS[0] == 'S') position.lat = -position.lat;
  position.lon = s_dDegrees(pcLon, 3);
  if (pcEW[0] == 'W') position.lon = -position.lon;
  // Handed out before publishing, so the caller's values change even when s_bPublish then fails.
  if (pdLat != nullptr) *pdLat = position.lat;
  if (pdLon != nullptr) *pdLon = position.lon;
  return s_bPublish(&position, u32Time, ePriority, &s_CurPos);
}

BOOLEAN T_NMEA_bUpdateLatLon(const POSITION* pPosition, U32 u32Time, U32 ePriority) {
  if (pPosition == nullptr) return FALSE;
  // A record of its own, so other writers do not overwrite the one T_NMEA_bParseLatLon publishes.
  return s_bPublish(pPosition, u32Time, ePriority, &s_OtherCurPos);
}

// Takes the fields from the time onwards and cuts them up in place. Position is published first,
// then speed and course, then date and time. Each stage returns on bad input but leaves the items
// already written, so a sentence with a bad date still updates the position.
void T_NMEA_vParseRMC(char* pcFields, NMEA_PORT_INFO* pPort) {
  if (pcFields == nullptr || pPort == nullptr) return;
  char* pcCursor = pcFields;
  const char* pcTime = T_NMEA_pcNextField(&pcCursor);
  const char* pcStatus = T_NMEA_pcNextField(&pcCursor);
  // The length test also covers the reads of pcTime[0] to pcTime[5] further down.
  if (pcTime == nullptr || pcStatus == nullptr || strlen(pcTime) < 6 || pcStatus[0] != 'A') return;
  if (!T_NMEA_bParseLatLon(&pcCursor, pPort->GPSWritePriority, &pPort->RMC_Lat, &pPort->RMC_Lon)) return;
  const char* pcSpeed = T_NMEA_pcNextField(&pcCursor);
  const char* pcCourse = T_NMEA_pcNextField(&pcCursor);
  float fSpeed = static_cast<float>(dConvertToInternal(T_NMEA_dNumber(pcSpeed), D_SPEED, U_KNOTS));
  float fCourse = static_cast<float>(T_NMEA_dNumber(pcCourse));
  // An empty field, or one that starts with the checksum mark, means the receiver gave no course;
  // T_NMEA_dNumber alone would turn that into north.
  const BOOLEAN bCourse = pcCourse != nullptr && pcCourse[0] != '\0' && pcCourse[0] != '*';
  const BOOLEAN bUblox = pPort->eGPSType == GPS_TYPE_UBLOX;
  if (bCourse) {
    SPEED_RING* pRing = s_pRing(pPort->eSourceID);
    if (pRing != nullptr && !bUblox) {
      // An exactly repeated position counts as standing still: the previous course is kept and a
      // tiny speed becomes zero before it enters the average.
      if (pPort->RMC_Lat == pPort->RMC_pre_Lat && pPort->RMC_Lon == pPort->RMC_pre_Lon) {
        fCourse = pRing->fPreviousCourse;
        if (fSpeed <= 0.09f) fSpeed = 0.0f;
      }
      pRing->afSamples[pRing->u32Count % SPEED_SAMPLES] = fSpeed;
      pRing->u32Count++;
      // At 1000000000 the count drops to 10: slot 0 and even, as before.
      if (pRing->u32Count >= 1000000000u) pRing->u32Count -= 999999990u;  // keeps the slot and parity
      pPort->RMC_pre_Lat = pPort->RMC_Lat;
      pPort->RMC_pre_Lon = pPort->RMC_Lon;
      pRing->fPreviousCourse = fCourse;
      float fSum = 0.0f;
      // Sums all ten slots, unused ones being zero, so a steady speed shows in full from the tenth
      // sample on.
      for (float f : pRing->afSamples) fSum += f;
      fSpeed = fSum * 0.1f;
    } else {
      // Written here because the block below is skipped when the course comes from velocity
      // messages.
      s_vWriteFloat("ISOG", fSpeed, pPort->GPSWritePriority, D_SPEED);
      s_vWriteCourse(bCourse, fCourse, fSpeed, pPort);
    }
  } else {
    s_vWriteFloat("ISOG", fSpeed, pPort->GPSWritePriority, D_SPEED);
    // Moving without a course field switches the internal source to a calculated course. The flag
    // is not cleared in this function, and "SCCG" records it without expiry.
    if (pPort->eSourceID == ID_INTERNAL_GPS && fSpeed > 2.0f) {
      pPort->bCalculateCOG = TRUE;
      H_DATABASE_bUpdateEverythingBoolean(FCID("SCCG"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
  }
  // Once velocity messages arrive as well, this sentence must not write a course of its own over
  // theirs.
  const bool bVelocityCourse =
      pPort->eSourceID == ID_INTERNAL_GPS && pPort->bCalculateCOG && pPort->bReceivedVELNED;
  if (!bVelocityCourse) {
    U32 u32SGPP = ID_AUTO_SELECT, u32CGPS = 0;
    T_NMEA_bFetchU32(FCID("SGPP"), &u32SGPP, nullptr, nullptr);
    const BOOLEAN bCGPS = T_NMEA_bFetchU32(FCID("CGPS"), &u32CGPS, nullptr, nullptr);
    bool bGated = false;
    // Decides whether "ISOG" is thinned out. That applies to receivers other than u-blox when
    // "CGPS" names the external or network source, or names the internal one while selection is
    // automatic or this port writes with the override priority.
    if (!bUblox && bCGPS) {
      const bool bNotChosen = u32SGPP != ID_AUTO_SELECT && pPort->GPSWritePriority != P_SELECTED_GPS_OVERRIDE;
      bGated = u32CGPS == ID_EXTERNAL_GPS || u32CGPS == ID_NETWORK_GPS || (!bNotChosen && u32CGPS == ID_INTERNAL_GPS);
    }
    const SPEED_RING* pNamed = bGated ? s_pRing(static_cast<GPS_SOURCE_ID>(u32CGPS)) : nullptr;
    // The ring is that of the source named by "CGPS", which need not be this port's. A count of 7
    // skips the write and 8 lets it through, so the averaged speed is shown at half the rate while
    // the course below is written each time.
    if (pNamed == nullptr || pNamed->u32Count % 2 == 0) {
      s_vWriteFloat("ISOG", fSpeed, pPort->GPSWritePriority, D_SPEED);
    }
    s_vWriteCourse(bCourse, fCourse, fSpeed, pPort);
  }
  const char* pcDate = T_NMEA_pcNextField(&pcCursor);
  if (pcDate == nullptr || strlen(pcDate) < 6) return;
  const auto two = [](const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); };
  // Checks all twelve characters before two() turns pairs into numbers, which it does without any
  // test of its own.
  for (int i = 0; i < 6; i++) {
    if (pcDate[i] < '0' || pcDate[i] > '9' || pcTime[i] < '0' || pcTime[i] > '9') return;
  }
  struct tm when = {};
  when.tm_mday = two(pcDate);
  when.tm_mon = two(pcDate + 2) - 1;
  // tm_year counts from 1900 and the two digits are taken as years of this century: "24" gives
  // 124. tm_mon above counts from 0, hence the minus one.
  when.tm_year = 100 + two(pcDate + 4);
  when.tm_hour = two(pcTime);
  when.tm_min = two(pcTime + 2);
  when.tm_sec = two(pcTime + 4);
  when.tm_isdst = -1;
  const time_t t = mktime(&when);
  // The time items are 32 bits wide and unsigned, so a time outside that range is dropped rather
  // than truncated.
  if (t == static_cast<time_t>(-1) || t < 0 || t > static_cast<time_t>(0xFFFFFFFFu)) return;
  const U32 u32Time = static_cast<U32>(t);
  s_vWriteU32(FCID("ITME"), u32Time, pPort->GPSWritePriority, D_DATETIME);
  // T_NMEA_bParseLatLon reads this item when the next position arrives.
  s_vWriteU32(FCID("IDTM"), u32Time, pPort->GPSWritePriority, D_DATETIME);
  s_vWriteU32(FCID("STDB"), T_NMEA_STDB, pPort->GPSWritePriority, D_DATETIME);
  const time_t difference = t > time_tLastTime ? t - time_tLastTime : time_tLastTime - t;
  // The clock is set again only when the sentence time is at least an hour away, in either
  // direction, from the time it was last set to.
  if (difference >= static_cast<time_t>(CLOCK_GATE_S)) {
    INSTRUMENTS_SEAM(L_UTILS_vSetSysDate)(u32Time);
    time_tLastTime = t;
  }
  if (INSTRUMENTS_SEAM(T_NAV_bIsMyChartView)(UNKNOWN_VIEW, UNKNOWN_SPLIT) ||
      INSTRUMENTS_SEAM(T_NAV_bIsMyBirdsEyeView)(UNKNOWN_VIEW)) {
    T_NMEA_vSendBatch();  // the view reads what the sentence wrote
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// Packs number in bits 0 to 6, elevation in 8 to 14, azimuth in 15 to 23, signal in 24 to 30 and
// "used in the fix" in bit 31. Satellite 5 at elevation 45, azimuth 180, signal 40 gives
// 0x285A2D05, or 0xA85A2D05 when used. The range test keeps fields from running into each other,
// and since number 0 is refused, a zero word can only mean an empty channel.
U32 T_NMEA_u32SatelliteWord(S32 s32Number, S32 s32Elevation, S32 s32Azimuth, S32 s32SNR, const int* pnSatsInUse) {
  const bool bValid = s32Number > 0 && s32Number < 100 && s32Elevation >= 0 && s32Elevation <= 90 && s32Azimuth >= 0 &&
                      s32Azimuth <= 359 && s32SNR >= 0 && s32SNR <= 99;
  if (!bValid) return 0;
  U32 u32Word = static_cast<U32>(s32Number) | static_cast<U32>(s32Elevation) << 8 |
                static_cast<U32>(s32Azimuth) << 15 | static_cast<U32>(s32SNR) << 24;
  if (pnSatsInUse != nullptr) {
    // The list ends at its first zero or after 24 entries.
    for (int i = 0; i < SATS_IN_USE && pnSatsInUse[i] != 0; i++) {
      if (pnSatsInUse[i] == s32Number) {
        u32Word |= 0x80000000u;
        break;
      }
    }
  }
  return u32Word;
}

// Channels 1 to 9 use their digit, 10 to 20 the letters A to K, so channel 10 is "ISAA". Outside
// that range the id is 0, which the caller must not write to.
FOURCHARID T_NMEA_fcidSatelliteChannel(int nChannel, BOOLEAN bGlonass) {
  if (nChannel < 1 || nChannel > 20) return 0;
  static const char s_acDigits[] = "123456789ABCDEFGHIJK";
  const char acId[5] = {'I', 'S', bGlonass ? 'B' : 'A', s_acDigits[nChannel - 1], '\0'};
  return FCID(acId);
}

void T_NMEA_vParseSatelliteDetails(char** ppCursor, int nChannel, NMEA_PORT_INFO* pPort, BOOLEAN bGlonass) {
  if (pPort == nullptr) return;
  // A field reads only up to 10 digits: larger texts are out of every range anyway.
  const auto read = [&]() -> S32 {
    const double d = T_NMEA_dNumber(T_NMEA_pcNextField(ppCursor));
    // The bound keeps the conversion to S32 defined, and -1 fails every range test in
    // T_NMEA_u32SatelliteWord. A missing field reads as 0 instead: an empty signal is a valid
    // satellite without signal, an empty number makes the channel empty.
    return d < -1000.0 || d > 1000.0 ? -1 : static_cast<S32>(d);
  };
  const S32 s32Number = read();
  const S32 s32Elevation = read();
  const S32 s32Azimuth = read();
  const S32 s32SNR = read();
  const U32 u32Word = T_NMEA_u32SatelliteWord(s32Number, s32Elevation, s32Azimuth, s32SNR, pPort->pnSatsInUse);
  const FOURCHARID fcid = T_NMEA_fcidSatelliteChannel(nChannel, bGlonass);
  // An invalid satellite is written as 0 too, which clears what the channel held before. The
  // priority here is the source id, not the port's GPSWritePriority.
  if (fcid != 0) s_vWriteU32(fcid, u32Word, static_cast<U32>(pPort->eSourceID), D_SAT_DATA);
  if (T_NMEA_u32SystemState() == RUN_STATE_INLINE_TEST && !bGlonass && pPort->eSourceID == ID_INTERNAL_GPS &&
      nChannel >= 1 && nChannel <= GPS_TEST_CHANNELS) {
    GPS_TEST_DATA& entry = s_satelliteTestData[nChannel - 1];
    entry.satData[entry.nextSatIndex % 10] = static_cast<U8>(s32SNR >= 0 && s32SNR <= 255 ? s32SNR : 0);
    entry.satNum = static_cast<U8>(u32Word & 0x7F);
    entry.nextSatIndex++;
    // Every tenth reading of a channel wakes the waiting test; the index is back at 0 before the
    // signal, so the ten values are complete.
    if (entry.nextSatIndex >= 10) {
      entry.nextSatIndex = 0;
      L_SEMA_Signal(SEMA_USER_TEST);
    }
  }
}

// Like s_vWriteCourse but with a fixed threshold of 2.0, and it returns the value actually
// written, which may be the stored heading.
float T_NMEA_fUpdateHeading(BOOLEAN bCourseValid, float fCourse, float fSpeed, U32 ePriority) {
  float fValue = fCourse;
  if (!(bCourseValid && fSpeed >= 2.0f)) {
    float fStored = 0.0f;
    if (T_NMEA_bFetchFloat(FCID("IHDG"), &fStored, nullptr, nullptr)) fValue = fStored;
  }
  s_vWriteFloat("IHDG", fValue, ePriority, D_HEADING);
  return fValue;
}

U32 T_NMEA_u32GetInternalIPFI(void) {
  const NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(ID_INTERNAL_GPS);
  // 0 stands for "no such port" as well as for a stored 0; the getters below do the same.
  return pPort != nullptr ? pPort->u32PFI.load() : 0;
}
U32 T_NMEA_u32GetExternalIPFI(void) {
  const NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(ID_EXTERNAL_GPS);
  return pPort != nullptr ? pPort->u32PFI.load() : 0;
}
U32 T_NMEA_u32GetGPSType(BOOLEAN bExternal) {
  const NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(bExternal ? ID_EXTERNAL_GPS : ID_INTERNAL_GPS);
  return pPort != nullptr ? static_cast<U32>(pPort->eGPSType) : 0;
}
U32 T_NMEA_u32GetExternalDataTimeout(void) {
  const NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(ID_EXTERNAL_GPS);
  return pPort != nullptr ? static_cast<U32>(pPort->nDataTimeout.load()) : 0;
}

DB_TEXT_TABLE T_NMEA_pGPSSource(void) {
  U32 u32CGPS = 0;
  if (!T_NMEA_bFetchU32(FCID("CGPS"), &u32CGPS, nullptr, nullptr)) return nullptr;
  // Tested before the switch, so a selected and live NMEA 2000 source wins over whatever "CGPS"
  // says. nullptr is returned only when "CGPS" cannot be read.
  if (INSTRUMENTS_SEAM(U_NMEA_Adaptor_bNMEA2kGPSSelected)() && T_NMEA_bNMEA2kGPSAlive()) return NMEA2K_GPS;
  switch (u32CGPS) {
    case ID_NETWORK_GPS:
      return Ethernet_GPS;
    case ID_EXTERNAL_GPS:
    case ID_EXTERNAL_AIS:
    case ID_EXTERNAL_AIS2:
      return External_GPS;
    case ID_INTERNAL_GPS:
      return Internal_GPS;
    case ID_NMEA2K_GPS:
      return NMEA2K_GPS;
    default:
      return Auto;
  }
}

DB_TEXT_TABLE T_NMEA_pFixTypeFromEnum(U32 u32FixQuality) {
  if (u32FixQuality == 0) return No_Fix;
  if (u32FixQuality == 1) return Fix;
  return Enhanced;
}

DB_TEXT_TABLE T_NMEA_pFixType(void) {
  U32 u32PFI = 0, u32GSM = 0, u32GPSC = 0;
  BOOLEAN bPFIValid = FALSE, bGSMValid = FALSE, bGPSCValid = FALSE;
  const BOOLEAN bPFI = T_NMEA_bFetchU32(FCID("IPFI"), &u32PFI, &bPFIValid, nullptr);
  const BOOLEAN bGSM = T_NMEA_bFetchU32(FCID("IGSM"), &u32GSM, &bGSMValid, nullptr);
  const BOOLEAN bGPSC = T_NMEA_bFetchU32(FCID("GPSC"), &u32GPSC, &bGPSCValid, nullptr);
  // A valid "IPFI" is needed together with a valid "IGSM" or "GPSC". Of "GPSC" only the validity
  // counts; its value is not used.
  if (!(bPFI && bPFIValid) || !((bGSM && bGSMValid) || (bGPSC && bGPSCValid))) return No_Fix;
  if (u32PFI == 0) return No_Fix;
  // Comes before the mode tests, so a quality of 2 or more reads Enhanced whether the mode is 2D,
  // 3D or absent.
  if (u32PFI >= 2) return Enhanced;
  // A fix without a mode item (the heading sensor made the fix readable) is a plain fix.
  if (!(bGSM && bGSMValid)) return Fix;
  if (u32GSM == 2) return Fix_2D;
  if (u32GSM == 3) return Fix_3D;
  return Unknown;
}

GPSFixType T_NMEA_pFixTypeEnum(void) {
  U32 u32PFI = 0, u32GSM = 0;
  BOOLEAN bPFIValid = FALSE, bGSMValid = FALSE;
  const BOOLEAN bGSM = T_NMEA_bFetchU32(FCID("IGSM"), &u32GSM, &bGSMValid, nullptr);
  const BOOLEAN bPFI = T_NMEA_bFetchU32(FCID("IPFI"), &u32PFI, &bPFIValid, nullptr);
  // Stricter than T_NMEA_pFixType: "IGSM" is required and "GPSC" is not consulted, and mode 1
  // means no fix here, where the text function answers Unknown.
  if (!bGSM || !bGSMValid || u32GSM == 1 || !bPFI || !bPFIValid || u32PFI == 0) return GPS_FIXTYPE_NONE;
  if (u32PFI >= 2) return GPS_FIXTYPE_ENHANCED;
  if (u32GSM == 2) return GPS_FIXTYPE_2D;
  if (u32GSM == 3) return GPS_FIXTYPE_3D;
  return GPS_FIXTYPE_UNKNOWN;
}

const GPS_TEST_DATA* T_NMEA_pSatelliteTestData(void) { return s_satelliteTestData; }

// Hands out the live ring, not a copy. For a source without a ring the result is nullptr and
// *pu32Count stays as it was.
const float* T_NMEA_pSpeedRing(GPS_SOURCE_ID eSource, U32* pu32Count) {
  const SPEED_RING* pRing = s_pRing(eSource);
  if (pRing == nullptr) return nullptr;
  if (pu32Count != nullptr) *pu32Count = pRing->u32Count;
  return pRing->afSamples;
}

void T_NMEA_vResetGps(void) {
  memset(s_aRings, 0, sizeof(s_aRings));
  // With 0 here the next valid sentence sets the system clock again.
  time_tLastTime = 0;
  // The records are cleared in place, so a pointer already published in "IPOS" stays valid but
  // then reads 0, 0.
  s_CurPos = s_OtherCurPos = POSITION{0.0, 0.0};
  s_fMagVar = 0.0f;
  s_magVar = MAGVAR_CACHE{};
  s_u32MagVarComputed = 0;
  memset(s_satelliteTestData, 0, sizeof(s_satelliteTestData));
}
