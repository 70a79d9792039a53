// Collision values and accessors of the AIS target pool.
#include "instruments/nmea/t_nmea_ais.h"

#include <cmath>
#include <cstring>

#include "board/util/u_convert.h"
#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/service/h_tick.h"
#include "core/service/l_mutex.h"
#include "engine/nv/nv_math.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "gfx/text/u_wstring.h"

namespace {

// Predicts how close AIS targets will come to the own vessel, decides on the alarm and drops
// targets that fell silent. T_NMEA_vAisCalculateCollisionValue takes the own position, speed and
// course from the data store and leaves CPA and TCPA in the pool's targets. T_NMEA_bAisHasAlarm
// relies on those stored values, so the calculation has to run first. Both put target positions
// into the metre plane of "ILAT" and "ILON" and share the same projection and distance helpers.
// The pool belongs to the task and is reached through T_NMEA_pAisPool.
constexpr double KNOTS_TO_MM_PER_MINUTE = 30.866666666666667;  // 1852 / 60
// Metres per minute for one knot, divided by 1024 because U_NAV_u16ScalingMMPerKm is applied in
// 1024ths. Speeds built with it are in map units per minute, which makes the computed TCPA
// minutes.
constexpr double KNOTS_TO_SCALED_VELOCITY = 0.030143229166666667;  // 1852 / 61440
constexpr double DISTANCE_FACTOR = 0.8689765802121867;
constexpr U32 AIS_SILENCE_S = 960;

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Wing_in_ground = U_WSTRING_ENGLISH_TEXTS("Wing in ground");
TABLE Fishing = U_WSTRING_ENGLISH_TEXTS("Fishing");
TABLE Towing = U_WSTRING_ENGLISH_TEXTS("Towing");
TABLE Dredger = U_WSTRING_ENGLISH_TEXTS("Dredger");
TABLE Dive_vessel = U_WSTRING_ENGLISH_TEXTS("Dive vessel");
TABLE Millitary = U_WSTRING_ENGLISH_TEXTS("Millitary");
TABLE Sailing = U_WSTRING_ENGLISH_TEXTS("Sailing");
TABLE Passenger = U_WSTRING_ENGLISH_TEXTS("Passenger");
TABLE Reserved = U_WSTRING_ENGLISH_TEXTS("Reserved");
TABLE High_speed_craft = U_WSTRING_ENGLISH_TEXTS("High speed craft");
TABLE Pilot_Vessel = U_WSTRING_ENGLISH_TEXTS("Pilot Vessel");
TABLE Tugs = U_WSTRING_ENGLISH_TEXTS("Tugs");
TABLE Port_tenders = U_WSTRING_ENGLISH_TEXTS("Port tenders");
TABLE Antipollution = U_WSTRING_ENGLISH_TEXTS("Vessel with antipollution");
TABLE Law_enforcement = U_WSTRING_ENGLISH_TEXTS("Law enforcement");
TABLE Spare = U_WSTRING_ENGLISH_TEXTS("Spare for assignment");
TABLE Medical_transport = U_WSTRING_ENGLISH_TEXTS("Medical transport");
TABLE RR_resolution = U_WSTRING_ENGLISH_TEXTS("RR resolution N18");
TABLE Cargo = U_WSTRING_ENGLISH_TEXTS("Cargo");
TABLE Tanker = U_WSTRING_ENGLISH_TEXTS("Tanker");
TABLE Unknown = U_WSTRING_ENGLISH_TEXTS("Unknown");
TABLE Blank = U_WSTRING_ENGLISH_TEXTS(" ");

// Codes without a text of their own, such as 0 or 100, get the table holding a single space, so
// the result is never null.
DB_TEXT_TABLE s_pShipType(ULONG code) {
  if (code >= 20 && code <= 29) return Wing_in_ground;
  if ((code >= 60 && code <= 69) || code == 37) return Passenger;
  if (code >= 40 && code <= 49) return High_speed_craft;
  if (code >= 70 && code <= 79) return Cargo;
  if (code >= 80 && code <= 89) return Tanker;
  if (code >= 90 && code <= 99) return Unknown;
  switch (code) {
    case 30: return Fishing;
    case 31: case 32: return Towing;
    case 33: return Dredger;
    case 34: return Dive_vessel;
    case 35: return Millitary;
    case 36: return Sailing;
    case 38: case 39: return Reserved;
    case 50: return Pilot_Vessel;
    case 52: return Tugs;
    case 53: return Port_tenders;
    case 54: return Antipollution;
    case 55: return Law_enforcement;
    case 56: case 57: return Spare;
    case 58: return Medical_transport;
    case 59: return RR_resolution;
    default: return Blank;
  }
}

// The own course: "IHDC" when present, else "IHDG".
bool s_bOwnCourse(float* pfCourse) {
  float fHeading = 0.0f;
  // Read into a local, so a failed fetch of "IHDC" cannot disturb the caller's value before "IHDG"
  // is tried.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHeading, nullptr, nullptr)) {
    *pfCourse = fHeading;
    return true;
  }
  return H_DATABASE_bFetchFloat(FCID("IHDG"), pfCourse, nullptr, nullptr) == TRUE;
}

bool s_bVesselPoint(const ais_DeviceInfo* pVessel, POINT* pPoint) {
  const POSITION position = {pVessel->aisInfo.Latitude, pVessel->aisInfo.Longitude};
  return nv_DegrToMeter(&position, pPoint) == ENG_SUCCESS;
}

// Converting a NaN or an out-of-range double to S32 is undefined, so such values become 0; an
// unusable course then counts as 0 degrees.
S32 s_s32Round(double d) { return std::isfinite(d) && std::fabs(d) < 1e9 ? static_cast<S32>(lrint(d)) : 0; }

}  // namespace

// Works in two steps: the bearing comes from the metre points, and the distance from the same
// points in degrees together with that bearing. The result has the unit in which CPA is stored and
// the "SCPA" limit is compared.
double T_NMEA_dAisDistance(const POINT* pFrom, const POINT* pTo) {
  POSITION from = {0, 0}, to = {0, 0};
  nv_MeterToDegr(pFrom, &from);
  nv_MeterToDegr(pTo, &to);
  FLOAT fBearing = 0.0f, fDistance = 0.0f;
  nv_RouteAngle(pFrom, pTo, &fBearing);
  nv_CalcDistance(&from, &to, fBearing, &fDistance);
  return static_cast<double>(fDistance) * DISTANCE_FACTOR;
}

// Moves a point along a straight course, using whole degrees and the map scale at the starting
// latitude. For example, 10 knots for 1 minute is 308.67 m, cut to 308; a scale of 1024 leaves it
// at 308, and the sine and cosine split it into x and y.
void T_NMEA_vCalFuturePos(const POINT* pCurrent, double dKnots, double dCourse, double dMinutes, POINT* pResult) {
  const S32 h = s_s32Round(dCourse);
  const double dTravel = dKnots * KNOTS_TO_MM_PER_MINUTE * dMinutes;
  // The bound keeps the integer products below inside S64: 1e12 times a 16-bit scale is at most
  // about 6.6e16. A travel that is not finite or too large becomes 0 and the point stays where it
  // is.
  const S64 s64Travel = std::isfinite(dTravel) && std::fabs(dTravel) < 1e12 ? static_cast<S64>(dTravel) : 0;
  const S64 d = static_cast<S64>(U_NAV_u16ScalingMMPerKm(pCurrent->y)) * s64Travel / 1024;
  pResult->x = static_cast<S32>(pCurrent->x + ((static_cast<S64>(U_NAV_nIntSin(h)) * d) >> 16));
  pResult->y = static_cast<S32>(pCurrent->y + ((d * static_cast<S64>(U_NAV_nIntCos(h))) >> 16));
}

// Finds for each target the time at which the relative motion brings both vessels closest, then
// measures the distance between the two projected positions. It does not take RES_AIS_DATA itself,
// so holding it while the pool changes is up to the caller.
void T_NMEA_vAisCalculateCollisionValue(AISPOOL* pPool) {
  // Targets fill the pool from its first slot: an empty pool has nothing to compute, and the
  // own vessel's items are not read for it (this runs after every sentence).
  if (pPool == nullptr || !pPool->TargetStruct[0].aisInfo.validTarget) return;
  float fSog = 0.0f, fCourse = 0.0f;
  S32 s32Lat = 0, s32Lon = 0;
  // If one of these items is missing, the targets keep the CPA and TCPA of the last successful
  // run.
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &fCourse, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, nullptr, nullptr)) {
    return;
  }
  s_bOwnCourse(&fCourse);
  const POINT own = {s32Lon, s32Lat};
  const double dOwnKnots = dConvertFromInternal(fSog, D_SPEED, U_KNOTS);
  // At 0.25 knots or less the own vessel counts as stopped. The zero also blocks the time
  // calculation below, so targets then get TCPA 0 and their present distance as CPA.
  const double vb = dOwnKnots > 0.25 ? dOwnKnots * KNOTS_TO_SCALED_VELOCITY * U_NAV_u16ScalingMMPerKm(own.y) : 0.0;
  const S32 ownCourse = s_s32Round(fCourse);
  for (UINT i = 0; i < AIS_POOL_TARGETS && pPool->TargetStruct[i].aisInfo.validTarget; i++) {
    aisTargetINFO& info = pPool->TargetStruct[i].aisInfo;
    POINT vessel = {0, 0};
    // A target whose position cannot be converted keeps its earlier values, and the loop goes on
    // with the next one.
    if (!s_bVesselPoint(&pPool->TargetStruct[i], &vessel)) continue;
    const double vt = info.Sog * KNOTS_TO_SCALED_VELOCITY * U_NAV_u16ScalingMMPerKm(vessel.y);
    const S32 vesselCourse = s_s32Round(info.Cog);
    // Checks the product before the cast, which would be undefined out of range, and shifts off
    // the 16-bit scale of the integer sine and cosine.
    const auto scaled = [](double v, S32 trig) {
      const double p = v * trig;
      return std::isfinite(p) && std::fabs(p) < 9e18 ? static_cast<S64>(p) >> 16 : 0;
    };
    const S64 dvx = scaled(vt, U_NAV_nIntSin(vesselCourse)) - scaled(vb, U_NAV_nIntSin(ownCourse));
    const S64 dvy = scaled(vt, U_NAV_nIntCos(vesselCourse)) - scaled(vb, U_NAV_nIntCos(ownCourse));
    const double B = static_cast<double>(dvx) * dvx + static_cast<double>(dvy) * dvy;
    double t = 0.0;
    // B is the squared relative speed; it is 0 when both move alike, and the division must not
    // happen then. Example: own vessel at x 0 moving 300 units a minute east, target standing at x
    // 3000: dvx is -300, the numerator 900000, B 90000, so t is 10 minutes.
    if (B > 0.0001 && vb != 0.0) {
      t = (static_cast<double>(dvy) * (static_cast<double>(own.y) - vessel.y) +
           static_cast<double>(dvx) * (static_cast<double>(own.x) - vessel.x)) /
          B;
    }
    // A time of 0 or less means that the vessels are not closing or that no time was computed, so
    // the present distance is the nearest one.
    if (t <= 0.0) {
      info.TCPA = 0.0;
      info.CPA = T_NMEA_dAisDistance(&own, &vessel);
    } else {
      POINT ownThen = own, vesselThen = vessel;
      T_NMEA_vCalFuturePos(&own, dOwnKnots, fCourse, t, &ownThen);
      T_NMEA_vCalFuturePos(&vessel, info.Sog, info.Cog, t, &vesselThen);
      info.TCPA = t;
      info.CPA = T_NMEA_dAisDistance(&ownThen, &vesselThen);
    }
  }
}

// Tests from cheap to costly: the present distance, then the stored CPA and TCPA, and last a
// projection to the "STCP" time limit. Without a valid own position there is no alarm.
BOOLEAN T_NMEA_bAisHasAlarm(const ais_DeviceInfo* pVessel) {
  if (pVessel == nullptr) return FALSE;
  float fCourse = 0.0f, fCPA = 0.0f, fSog = 0.0f;
  U32 u32TCPA = 0;
  s_bOwnCourse(&fCourse);
  H_DATABASE_bFetchFloat(FCID("SCPA"), &fCPA, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("STCP"), &u32TCPA, nullptr, nullptr);
  S32 s32Lat = 0, s32Lon = 0;
  BOOLEAN bLatValid = FALSE, bLonValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, &bLatValid, nullptr) || !bLatValid ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, &bLonValid, nullptr) || !bLonValid) {
    return FALSE;
  }
  const POINT own = {s32Lon, s32Lat};
  POINT vessel = {0, 0};
  if (!s_bVesselPoint(pVessel, &vessel)) return FALSE;
  const double dLimit = fCPA;
  const double d0 = T_NMEA_dAisDistance(&own, &vessel);
  // A target already inside the limit alarms whatever its course; a distance of exactly 0 does not
  // count here.
  if (d0 > 0.0 && d0 <= dLimit) return TRUE;
  if (pVessel->aisInfo.CPA > dLimit) return FALSE;
  // Has to precede the next test, because a TCPA of 0, stored for targets that are not closing,
  // would otherwise pass as being within the time limit.
  if (pVessel->aisInfo.TCPA <= 0.0) return FALSE;
  if (pVessel->aisInfo.TCPA <= u32TCPA) return TRUE;
  // The closest point lies beyond the time limit, but the target may enter the circle earlier.
  // With a limit of 10 minutes and a TCPA of 12, the distance at minute 10 decides.
  H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog, nullptr, nullptr);
  POINT ownThen = own, vesselThen = vessel;
  T_NMEA_vCalFuturePos(&own, dConvertFromInternal(fSog, D_SPEED, U_KNOTS), fCourse, u32TCPA, &ownThen);
  T_NMEA_vCalFuturePos(&vessel, pVessel->aisInfo.Sog, pVessel->aisInfo.Cog, u32TCPA, &vesselThen);
  const double d = T_NMEA_dAisDistance(&ownThen, &vesselThen);
  return d > 0.0 && d <= dLimit ? TRUE : FALSE;
}

// TRUE means the target was removed, so the caller should no longer rely on pVessel or the index.
// Removal starts at exactly 960 elapsed; 959 still keeps the target.
BOOLEAN T_NMEA_bAisCheckTimeout(const ais_DeviceInfo* pVessel, UINT index) {
  if (pVessel == nullptr) return FALSE;
  U32 u32Now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr);
  if (H_TICK_u32ElapsedTime(pVessel->ReceiveLastTime, u32Now) < AIS_SILENCE_S) return FALSE;
  // Copied before the removal, since pVessel may point into the pool slot being removed, and the
  // target list still needs the number.
  const ULONG mmsi = pVessel->aisInfo.MMSI;
  INSTRUMENTS_SEAM(ais_RemoveTarget)(T_NMEA_pAisPool(), static_cast<int>(index));
  INSTRUMENTS_SEAM(T_NAV_vDeleteTargetListIndex)(mmsi, static_cast<int>(index));
  return TRUE;
}

// Meant for stepping an index up from 0 until FALSE. The caller gets a pointer into the live pool,
// not a copy, and no lock is taken here.
BOOLEAN T_NMEA_bScanAisPoints(S32 index, ais_DeviceInfo** ppVessel) {
  AISPOOL* pPool = T_NMEA_pAisPool();
  if (ppVessel == nullptr || index < 0 || static_cast<UINT>(index) >= pPool->NumOfTargets ||
      static_cast<UINT>(index) >= AIS_POOL_TARGETS) {
    return FALSE;
  }
  *ppVessel = &pPool->TargetStruct[index];
  return TRUE;
}

U32 T_NMEA_u32GetAisNumOfTargets(void) { return T_NMEA_pAisPool()->NumOfTargets; }

// Returns -1 when no target has this MMSI, and the first slot if several do. The lock is released
// before returning, so the index holds only until the pool next changes.
int T_NMEA_s32GetAisIndex(ULONG mmsi) {
  L_MUTEX_LockWait(RES_AIS_DATA);
  const AISPOOL* pPool = T_NMEA_pAisPool();
  int found = -1;
  for (UINT i = 0; i < pPool->NumOfTargets && i < AIS_POOL_TARGETS; i++) {
    if (pPool->TargetStruct[i].aisInfo.MMSI == mmsi) {
      found = static_cast<int>(i);
      break;
    }
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
  return found;
}

void T_NMEA_vGetShipTypeStr(ULONG shipType, U32 u32Language, char* pcOut) {
  if (pcOut == nullptr) return;
  const DB_TEXT_TABLE table = s_pShipType(shipType);
  // An unknown language falls back to the first text of the table; pcOut must have room for the
  // limit of 64 passed here.
  U_WSTRING_vw_strncpy(pcOut, table[u32Language < DB_LANGUAGE_COUNT ? u32Language : 0], 64, FALSE);
}
