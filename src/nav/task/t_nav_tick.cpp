// The navigation tick: once a second the boat's position is read, the simulator moves the boat
// in the simulation states, the current track is recorded, drift is measured, the route
// progress is computed and published, and the alarm logic gets its conditions.
#include <atomic>
#include "nav/nav_seams.h"
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_track.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "engine/nv/nv_math.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "nav/motor/t_nav_vectro.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_format.h"
#include "gfx/text/u_wstring.h"

// T_NAV_vHandleUpdateTimer drives one tick: it reads the position items from the database, passes
// the boat to s_vRecord for the current track and to s_vRouteProgress for the leg figures, and
// publishes the results as items and alarm conditions. The track, the route and the counters are
// file-level state that the menu actions at the end also use to start, stop, clear or save the
// track. Those that empty or save it hold RES_NAV_DATA, so that the track in memory and its
// journal change together.
U16 s_u16MOBWaypoint = 0xFFFF;
// Point from which the distance made good is measured. s_u32TimeOWT is the time that distance is
// divided over, so both must describe the same start.
POINT s_ptOWT = {0, 0};
U32 s_u32TimeOWT = 0;
// 0 means not started: the first progress computation to get that far takes it from "IDTM", and
// "IETM" counts from there.
U32 s_u32NavStartTime = 0;
// While s_bFTCNavOn is set, 3 is the one value with which the track goes on being recorded.
std::atomic<S32> s_CurrentFTCType{0};
// Ticks left until the offset is handed to the motor; 0 means nothing is pending.
S32 s_nOffsetRoveloTimeout = 0;
// Stamp on the clock of T_NAV_u32Millis; 0 when no key press is being timed.
U32 s_u32ZoomKeyDownTime = 0;

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Track_Saved = U_WSTRING_ENGLISH_TEXTS("Track {XXX} Saved");
TABLE Track_Cleared = U_WSTRING_ENGLISH_TEXTS("Track cleared");
TABLE Out_Of_Track_Memory = U_WSTRING_ENGLISH_TEXTS("No more tracks can be saved. Out of track memory.");

// Entries in the track's ring of deltas; the index arithmetic in s_vRecord wraps at this number.
constexpr U32 RING = TRACK_DELTA_COUNT;
constexpr float METRES_PER_NM = 1852.0f;
// In seconds, equal to 99 h 58 min 59 s; s_nTimeToGo reports anything longer as -1.
constexpr S32 MAX_TIME_TO_GO = 359939;
constexpr U32 STATE_PLAYBACK_RUN = 11;

TRACK s_CurrentTrack;
ROUTE s_CurrentRoute;
S32 s_nTrackTickCounter = 0;
// FALSE keeps s_vRecord from adding points, though its memory check and the tick counter go on.
BOOLEAN s_bTrackEnable = TRUE;
// TRUE until the next recorded point, which is then stored as a gap. It is set at the start and
// again while recording is suppressed.
BOOLEAN s_bAddPowerOnGapPoint = TRUE;
// Latched while less than 600 seconds of recording are left, so one shortage raises one warning.
// The flag below tells whether that warning is still up.
BOOLEAN s_bTrackingMemoryWarning = FALSE;
BOOLEAN s_bTrackingMemoryWarningDisplayed = FALSE;
U8 s_u8TrackingMemoryWarningTime = 0;
// Metres since the distance count began; -1 means there is no previous position to measure from
// yet.
float s_fDistTraveled = -1.0f;
POINT ptPrevBoatMM = {0, 0};
// The motor follows a contour: set by the navigation tick, read by the view task's track
// drawing (T_NAV_bIsFTCNavOn).
std::atomic<BOOLEAN> s_bFTCNavOn{FALSE};

void s_vPublishFloat(const char (&id)[5], float f, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), f, 2, eType, nullptr, DB_NEVER_EXPIRES);
}
void s_vPublishS32(const char (&id)[5], S32 n, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), n, 2, eType, nullptr, DB_NEVER_EXPIRES);
}
void s_vPublishU32(const char (&id)[5], U32 n, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), n, 2, eType, nullptr, DB_NEVER_EXPIRES);
}
void s_vPublishBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// A float setting or value that is usable: fetched, valid, finite and not negative.
BOOLEAN s_bFetchDistance(FOURCHARID id, float* pf) {
  BOOLEAN bValid = FALSE;
  float f = 0;
  // The output is left untouched on failure, so a missing, invalid, NaN, infinite or negative
  // value does not reach the caller's arithmetic.
  if (!H_DATABASE_bFetchFloat(id, &f, &bValid, nullptr) || !bValid) return FALSE;
  if (!std::isfinite(f) || f < 0.0f) return FALSE;
  *pf = f;
  return TRUE;
}
// Unlike s_bFetchDistance this lets negative values pass; it serves directions such as "ITRK" and
// "IHDG".
BOOLEAN s_bFetchFiniteValid(FOURCHARID id, float* pf) {
  BOOLEAN bValid = FALSE;
  float f = 0;
  if (!H_DATABASE_bFetchFloat(id, &f, &bValid, nullptr) || !bValid || !std::isfinite(f)) return FALSE;
  *pf = f;
  return TRUE;
}
BOOLEAN s_bFetchedBool(FOURCHARID id, BOOLEAN bDefault) {
  BOOLEAN b = bDefault;
  if (!H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr)) return bDefault;
  return b ? TRUE : FALSE;
}

double s_dMod360(double d) {
  double r = std::fmod(d, 360.0);
  // fmod keeps the sign of its operand: -30 stays -30 and becomes 330 here.
  if (r < 0) r += 360.0;
  return r;
}
double s_dRad(double deg) { return deg * M_PI / 180.0; }

// Bearing and distance from a to b; FALSE when the navigation maths refuses a point.
BOOLEAN s_bBearingDistance(const POINT& a, const POINT& b, double* pdBearing, double* pdMetres) {
  FLOAT brg = 0;
  // The bearing has to come first because nv_CalcDistance takes it as an input, along with both
  // points converted to degrees.
  if (ENG_bIsError(nv_RouteAngle(&a, &b, &brg))) return FALSE;
  POSITION pa = {}, pb = {};
  if (ENG_bIsError(nv_MeterToDegr(&a, &pa)) || ENG_bIsError(nv_MeterToDegr(&b, &pb))) return FALSE;
  FLOAT nm = 0;
  if (ENG_bIsError(nv_CalcDistance(&pa, &pb, brg, &nm))) return FALSE;
  if (!std::isfinite(brg) || !std::isfinite(nm)) return FALSE;
  *pdBearing = brg;
  // Callers that want the bearing alone pass null. The distance arrives in nautical miles, so 0.5
  // becomes 926 m.
  if (pdMetres != nullptr) *pdMetres = nm * METRES_PER_NM;
  return TRUE;
}

// A waypoint of the unit's tables that exists (saved, temporary or man overboard).
BOOLEAN s_bWaypointPoint(U32 u32Index, POINT* pPoint) {
  if (u32Index == 0xFFFF) return FALSE;
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(u32Index, &wp);
  // The range test relies on the accepted kinds lying between NAV_KIND_SAVED and NAV_KIND_MOB; an
  // entry outside them counts as no waypoint.
  if (wp.u8Status < NAV_KIND_SAVED || wp.u8Status > NAV_KIND_MOB) return FALSE;
  *pPoint = wp.pt;
  return TRUE;
}

S32 s_nTimeToGo(double dDistance, float fClosing) {
  // Written as a negated comparison so that NaN is refused together with zero and negative speeds.
  // 1000 m at 4 m/s gives 250; -1 means no estimate.
  if (!(fClosing > 0.0f)) return -1;
  const double q = dDistance / fClosing;
  // Bounded before lrint so that the conversion stays in range. The extra 0.5 admits values that
  // still round to the limit, such as 359939.4.
  if (!std::isfinite(q) || q < 0.0 || q >= MAX_TIME_TO_GO + 0.5) return -1;
  const long n = lrint(q);
  return n > MAX_TIME_TO_GO ? -1 : static_cast<S32>(n);
}

// Takes the short way round: a difference beyond NV_MAX_EASTING is shifted by one circumference,
// so points on both sides of the date line come out close together. The input is 64-bit because
// the difference of two S32 values can overflow; what is still too large is clamped.
S32 s_nWrapDx(S64 dx) {
  if (dx > NV_MAX_EASTING) dx -= NV_CIRCUMFERENCE;
  if (dx < -NV_MAX_EASTING) dx += NV_CIRCUMFERENCE;
  if (dx > NV_MAX_EASTING || dx < -NV_MAX_EASTING) dx = dx > 0 ? NV_MAX_EASTING : -NV_MAX_EASTING;
  return static_cast<S32>(dx);
}

// s_bTrackingMemoryWarning stays set, so a warning taken down does not come back until the free
// time has been at 600 seconds or more and then dropped again.
void s_vUnregisterMemoryWarning(void) {
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(INFO_TRACKING_MEMORY_WARNING_LAYER);
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, 0x8);
  s_bTrackingMemoryWarningDisplayed = FALSE;
}

void s_vRecord(POINT boat, U32 u32TickState) {
  BOOLEAN bValid = FALSE;
  U32 u32Fix = 0;
  // Returning here leaves the tick counter as it is, so the next tick tries again as soon as there
  // is a fix.
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &u32Fix, &bValid, nullptr) || !bValid || u32Fix == 0) return;
  S32 nInterval = 1;
  H_DATABASE_bFetchS32(FCID("SNTI"), &nInterval, nullptr, nullptr);
  if (nInterval <= 0) nInterval = 1;
  TRACK_HEADER& h = s_CurrentTrack.sHeader;
  // Recording time left at one point per interval: an interval of 5 with 100 free entries gives
  // 500 seconds, which raises the warning. The product is 64-bit so that a long interval cannot
  // overflow it.
  const S64 freeSeconds = static_cast<S64>(nInterval) * (static_cast<S64>(RING) + 1 - h.u16Count);
  if (freeSeconds >= 600) {
    s_bTrackingMemoryWarning = FALSE;
  } else if (!s_bTrackingMemoryWarning) {
    NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_vTrackMemoryWarning, INFO_TRACKING_MEMORY_WARNING_LAYER, USED_BY_ALL, 0, 0,
                                     TRUE, nullptr, nullptr, nullptr);
    NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, 0x8, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    s_bTrackingMemoryWarning = TRUE;
    s_bTrackingMemoryWarningDisplayed = TRUE;
    s_u8TrackingMemoryWarningTime = 0;
  }
  if (s_bTrackingMemoryWarningDisplayed) {
    ++s_u8TrackingMemoryWarningTime;
    // This counts calls of s_vRecord, including the one that showed the warning: the eleventh
    // takes it down unless it was dismissed earlier.
    if (s_u8TrackingMemoryWarningTime > 10) s_vUnregisterMemoryWarning();
  }
  // Distance from the last point, in Mercator units at this latitude.
  const POINT last = h.u16Count == 0 ? POINT{0, 0} : h.ptLast;
  const S32 dx = s_nWrapDx(static_cast<S64>(last.x) - boat.x);
  const S32 dy = s_nWrapDx(static_cast<S64>(last.y) - boat.y);
  float fMin = 5.0f;
  if (!s_bFetchDistance(FCID("SNTD"), &fMin)) fMin = 5.0f;
  if (fMin > 100000.0f) fMin = 100000.0f;
  // Mercator units per metre change with latitude, and the factor carries them times 1024: 5 m
  // with a factor of 2048 gives 10240, then 10 units after the division.
  const long scaled = lrint(static_cast<double>(fMin) * U_NAV_u16ScalingMMPerKm(boat.y));
  const S32 nMin = static_cast<S32>(scaled / 1024);
  // A boat that has not moved beyond the minimum adds nothing. The counter is not reset, so the
  // test repeats on the following ticks until the distance is exceeded.
  if (U_NAV_bDistanceLessThanOrEqual(POINT{dx, dy}, nMin)) return;
  BOOLEAN bGap = FALSE;
  if (s_bAddPowerOnGapPoint) {
    s_bAddPowerOnGapPoint = FALSE;
    bGap = TRUE;
  }
  U16 u16Depth = 0;
  float fDepth = 0;
  if (s_bFetchDistance(FCID("IDEP"), &fDepth)) {
    // Depth is stored in hundredths in a U16, so 655.35 is the largest that fits and 12.34 becomes
    // 1234. Without a usable depth the point carries 0.
    if (fDepth > 655.35f) fDepth = 655.35f;
    u16Depth = static_cast<U16>(lrint(static_cast<double>(fDepth) * 100.0));
  }
  const ERC lock = L_MUTEX_Lock(RES_NAV_DATA);
  // With this result the point is given up and a new interval begins. The unlock at the end runs
  // just for a result of 0, when the lock was really taken.
  if (lock == -22) {
    s_nTrackTickCounter = 0;
    return;
  }
  // The slot the next delta will go into, noted before the point is added so that the journal can
  // be given what is new. A track counts its start point but has no delta for it: first 0 and
  // count 5 use slots 0 to 3, giving 4. Adding RING keeps a count of 0 from going below zero.
  const U32 remembered = (static_cast<U32>(h.u16FirstDelta) + h.u16Count + RING - 1) % RING;
  if (s_bTrackEnable) U_NAV_vAddTrackPoint(&s_CurrentTrack, boat, u16Depth, bGap);
  U32 u32State = 0;
  // The journal is written in the normal run alone, so simulated and played-back positions stay
  // out of it. The state is fetched afresh, and the one seen at the start of the tick must not be
  // playback either.
  if (u32TickState != STATE_PLAYBACK_RUN && H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) &&
      u32State == STATE_NORMAL_RUN) {
    const U16 last16 = static_cast<U16>(h.u16FirstDelta + h.u16Count - 2);
    // First delta 0 and count 1 give 0 + 1 - 2, which is 0xFFFF: the track has its start point and
    // no delta yet, so there is no last index to pass.
    if (last16 == 0xFFFF) {
      T_NAV_NVRAM_vAddCurrentTrackPoint(&s_CurrentTrack, static_cast<U16>(remembered), 0xFFFF, FALSE);
    } else {
      // Folds an index that ran past the end back into the ring: first RING - 2 and count 5 give
      // RING + 1, which becomes 1.
      const U32 lastIndex = last16 > RING - 1 ? last16 - RING : last16;
      // Number of slots filled by this point. If it ran over the end, from RING - 1 to 0, the
      // unsigned difference is 2 - RING, and adding RING makes it 2.
      U32 count = lastIndex + 1 - remembered;
      if (lastIndex + 1 < remembered) count += RING;
      if (count > RING) count = 0;  // no point was added
      U32 index = remembered;
      for (U32 used = 0; used < count;) {
        const BOOLEAN bGapEntry = U_NAV_bTrackDeltaIsGapPoint(&s_CurrentTrack, static_cast<U16>(index % RING));
        T_NAV_NVRAM_vAddCurrentTrackPoint(&s_CurrentTrack, static_cast<U16>(index % RING), static_cast<U16>(lastIndex),
                                          bGapEntry);
        // A gap entry takes three slots, so it is journalled with one call and the walk steps over
        // the other two. Stepping by 1 would read their contents as entries of their own.
        const U32 step = bGapEntry ? 3 : 1;
        index += step;
        used += step;
      }
    }
  }
  if (lock == 0) L_MUTEX_Unlock(RES_NAV_DATA);
  s_nTrackTickCounter = 0;
}

// Works out the current leg in steps that build on each other: target, bearing and distance,
// cross-track error, closing speed and times, arrival and passing, then the alarms. With
// bTrackActive the target comes from the motor, otherwise from the waypoint in "IDWP". u32Inip is
// the destination's index in s_CurrentRoute.
void s_vRouteProgress(POINT boat, BOOLEAN bDrift, BOOLEAN bMotorActive, BOOLEAN bTrackActive, U32 u32Inip) {
  // The early exits go through here so that the drift alarm keeps being served while the
  // off-course, passing and arrival conditions are dropped.
  auto noProgress = [&]() { T_NAV_vUpdateAlarms(FALSE, bDrift, FALSE, FALSE, T_NAV_vOnArrival); };
  float fOffLimit = 0, fArrLimit = 0;
  // The motor has its own pair of off-course and arrival limits; if either limit of the chosen
  // pair is unusable, no progress is computed.
  if (!s_bFetchDistance(FCID(bMotorActive ? "SIOC" : "SNAO"), &fOffLimit) ||
      !s_bFetchDistance(FCID(bMotorActive ? "SIAA" : "SNAA"), &fArrLimit))
    return noProgress();
  U32 u32Dwp = 0;
  BOOLEAN bValid = FALSE;
  float fTrk = 0, fSog = 0, fHdg = 0;
  BOOLEAN bCont = FALSE, bCcnc = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDWP"), &u32Dwp, &bValid, nullptr) || !bValid) return noProgress();
  if (!s_bFetchFiniteValid(FCID("ITRK"), &fTrk)) return noProgress();
  if (!s_bFetchDistance(FCID("ISOG"), &fSog)) return noProgress();
  if (!s_bFetchFiniteValid(FCID("IHDG"), &fHdg)) return noProgress();
  if (!H_DATABASE_bFetchBoolean(FCID("SNCM"), &bCont, &bValid, nullptr) || !bValid) return noProgress();
  if (!H_DATABASE_bFetchBoolean(FCID("CCNC"), &bCcnc, &bValid, nullptr) || !bValid) return noProgress();
  float fHdc = 0;
  // A finite "IHDC" takes precedence over "IHDG", but "IHDG" must still be valid for the code to
  // get this far.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHdc, nullptr, nullptr) && std::isfinite(fHdc)) fHdg = fHdc;

  POINT dest = {0, 0};
  double dBrg = 0, dDtg = 0, dRemain = 0;
  if (bTrackActive) {
    T_VECTRO_vGetRoveloTargetPt(&dest);
    dBrg = T_VECTRO_u32GetVectroBearingDeg();
    s_vPublishFloat("IBRG", static_cast<float>(dBrg), D_HEADING);
    if (dest.x == 0 && dest.y == 0) return noProgress();
    POSITION pa = {}, pb = {};
    FLOAT nm = 0;
    if (ENG_bIsError(nv_MeterToDegr(&boat, &pa)) || ENG_bIsError(nv_MeterToDegr(&dest, &pb)) ||
        ENG_bIsError(nv_CalcDistance(&pa, &pb, dBrg, &nm)) || !std::isfinite(nm))
      return noProgress();
    dDtg = nm * METRES_PER_NM;
    // The motor reports feet: 1000 becomes 304.8 m. This remaining distance feeds "IDTG", the
    // times and the arrival test, while dDtg stays the straight line used for the cross-track
    // error.
    dRemain = T_VECTRO_u32GetVectroRemainDistFt() * 0.3048;
    s_vPublishFloat("IDTG", static_cast<float>(dRemain), D_DISTANCE);
  } else {
    if (!s_bWaypointPoint(u32Dwp, &dest) || (dest.x == 0 && dest.y == 0)) return noProgress();
    if (!s_bBearingDistance(boat, dest, &dBrg, &dDtg)) return noProgress();
    s_vPublishFloat("IBRG", static_cast<float>(dBrg), D_HEADING);
    s_vPublishFloat("IDTG", static_cast<float>(dDtg), D_DISTANCE);
    dRemain = dDtg;
  }
  // In the precision of the published items (float), so that a destination straight ahead
  // or exactly abeam is taken as such.
  const float fBrg = static_cast<float>(dBrg);
  // Angle from the destination's bearing to "ITRK", brought into 0 to 360: 10 minus 350 gives 20.
  float fTrkMBrg = std::fmod(fTrk - fBrg + 360.0f, 360.0f);
  if (fTrkMBrg < 0.0f) fTrkMBrg += 360.0f;
  const double dTrkMBrg = fTrkMBrg;
  // The sign tells the side: 1000 m away at an angle of 30 degrees gives 500, at 330 degrees -500.
  const float fXte = static_cast<float>(dDtg * std::sin(s_dRad(dTrkMBrg)));
  // Speed towards the destination, taking the boat to move along its heading: 5 m/s at 60 degrees
  // off gives 2.5. Heading away makes it negative, and s_nTimeToGo then answers -1.
  const float fDcv = static_cast<float>(fSog * std::cos(s_dRad(s_dMod360(fHdg - dBrg + 360.0))));
  s_vPublishFloat("IXTE", fXte, D_DISTANCE);
  s_vPublishFloat("IDCV", fDcv, D_SPEED);
  const S32 nTtg = s_nTimeToGo(dRemain, fDcv);
  s_vPublishS32("ITTG", nTtg, D_TIME);

  BOOLEAN bArrival = fArrLimit > dRemain ? TRUE : FALSE;
  // The destination counts as passed when it lies abeam of or behind the direction in "ITRK".
  BOOLEAN bPast = (dTrkMBrg >= 90.0 && dTrkMBrg <= 270.0) ? TRUE : FALSE;
  const U32 u32Count = s_CurrentRoute.nCount;
  // The index counts from 0, so a route of 4 waypoints is on its last leg at 3. The test for an
  // empty route keeps nCount - 1 from wrapping.
  const BOOLEAN bLastLeg = (u32Count > 0 && u32Inip == u32Count - 1) ? TRUE : FALSE;
  BOOLEAN bContLastLeg = FALSE;
  // When navigation continues past the end, reaching or passing the last waypoint sets "CCNC"
  // instead of raising arrival or passing. Its old value is part of the condition, so once set it
  // stays set here.
  if (bCont && bLastLeg) {
    bCcnc = (bCcnc || bArrival || bPast) ? TRUE : FALSE;
    bArrival = bPast = FALSE;
    bContLastLeg = TRUE;
  } else {
    if (bMotorActive) {
      bPast = FALSE;
      // Under motor control, arrival counts at the last waypoint, or in track mode with index 0;
      // intermediate waypoints raise none.
      if (!((u32Inip == 0 && bTrackActive) || bLastLeg)) bArrival = FALSE;
    }
    s_vPublishBool("IACE", bArrival);
    s_vPublishBool("IPPD", bPast);
  }
  s_vPublishBool("CCNC", bCcnc);

  // Distance and time to the final waypoint.
  double dDtf = dRemain;
  if (!bTrackActive) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    // Adds the legs after the current one: 4 waypoints and index 2 add just the leg from 2 to 3. A
    // leg with a missing waypoint or refused geometry is left out of the sum.
    for (U32 i = u32Inip; i + 1 < u32Count && i + 1 < NAV_MAX_ROUTE_POINTS; ++i) {
      POINT a, b;
      double dB = 0, dM = 0;
      if (s_bWaypointPoint(s_CurrentRoute.anWaypoint[i], &a) && s_bWaypointPoint(s_CurrentRoute.anWaypoint[i + 1], &b) &&
          s_bBearingDistance(a, b, &dB, &dM))
        dDtf += dM;
    }
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  s_vPublishFloat("IDTF", static_cast<float>(dDtf), D_DISTANCE);
  const S32 nTtf = s_nTimeToGo(dDtf, fDcv);
  s_vPublishS32("ITTF", nTtf, D_TIME);

  // Course made good from the leg origin.
  POINT origin;
  double dCmg = 0;
  // Track mode measures from s_ptOWT, a route from the waypoint before the destination. The test
  // for at least 1 keeps that index from wrapping below 0.
  if (bTrackActive) {
    if (s_bBearingDistance(s_ptOWT, boat, &dCmg, nullptr)) s_vPublishFloat("ICMG", static_cast<float>(dCmg), D_HEADING);
  } else if (u32Inip >= 1 && u32Inip - 1 < NAV_MAX_ROUTE_POINTS &&
             s_bWaypointPoint(s_CurrentRoute.anWaypoint[u32Inip - 1], &origin) &&
             s_bBearingDistance(origin, boat, &dCmg, nullptr)) {
    s_vPublishFloat("ICMG", static_cast<float>(dCmg), D_HEADING);
  }
  // Speed along "ITRK", unlike fDcv, which is towards the destination. It is held at 0 while a man
  // overboard waypoint is set.
  const float fVmg = s_u16MOBWaypoint != 0xFFFF
                         ? 0.0f
                         : static_cast<float>(fSog * std::cos(s_dRad(s_dMod360(static_cast<double>(fHdg) - fTrk + 360.0))));
  s_vPublishFloat("IVMG", fVmg, D_SPEED);

  // Distance made good along the leg.
  double dDmg = 0;
  {
    POINT target;
    BOOLEAN bTarget = FALSE;
    if (bTrackActive) {
      T_VECTRO_vGetRoveloTargetPt(&target);
      bTarget = TRUE;
    } else if (u32Inip < NAV_MAX_ROUTE_POINTS) {
      bTarget = s_bWaypointPoint(s_CurrentRoute.anWaypoint[u32Inip], &target);
    }
    double c = 0, t = 0, d = 0;
    // Projects the way from s_ptOWT to the boat onto the direction of the target: 100 m made 60
    // degrees off count as 50 m, and going the wrong way counts negative.
    if (bTarget && s_bBearingDistance(s_ptOWT, boat, &c, &d) && s_bBearingDistance(s_ptOWT, target, &t, nullptr))
      dDmg = std::cos(s_dRad(s_dMod360(t + 360.0 - c))) * d;
  }
  U32 u32Now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr);
  if (s_u32NavStartTime == 0) s_u32NavStartTime = u32Now;
  H_DATABASE_bUpdateValueS32(FCID("IETM"), static_cast<S32>(u32Now - s_u32NavStartTime), 2);
  const U32 u32Leg = u32Now - s_u32TimeOWT;
  // The signed comparison rejects a clock that lies behind s_u32TimeOWT: 95 against 100 is a huge
  // unsigned number but -5 here. Up to 5 m or 5 seconds the average is meaningless, so the item is
  // deleted and no old value remains.
  if (dDmg > 5.0 && static_cast<S32>(u32Leg) > 5)
    s_vPublishFloat("ISMG", static_cast<float>(dDmg / u32Leg), D_SPEED);
  else
    H_DATABASE_vDeleteEntry(FCID("ISMG"));
  // An arrival time is the clock plus the time to go: 1000 and 250 give 1250. All bits set means
  // unknown.
  s_vPublishU32("IETA", nTtg == -1 ? 0xFFFFFFFFu : u32Now + static_cast<U32>(nTtg), D_DATETIME);
  s_vPublishU32("IETF", nTtf == -1 ? 0xFFFFFFFFu : u32Now + static_cast<U32>(nTtf), D_DATETIME);

  // While a man overboard waypoint is set, the time since the leg began is published and the
  // off-course, passing and arrival alarms stay off.
  if (s_u16MOBWaypoint != 0xFFFF) {
    s_vPublishU32("MOBT", u32Leg > static_cast<U32>(MAX_TIME_TO_GO) ? 0xFFFFFFFFu : u32Leg, D_LONG_TIME);
    return noProgress();
  }

  BOOLEAN bOffCourse = FALSE;
  // A limit of 0 switches the check off, and a paused motor suspends it.
  if (fOffLimit != 0.0f && !(bMotorActive && T_VECTRO_bIsNavigationPaused())) {
    if (fXte < -fOffLimit || fXte > fOffLimit) {
      bOffCourse = TRUE;
    } else if (bContLastLeg && dTrkMBrg >= 90.0 && dTrkMBrg <= 270.0 && dDtg > fOffLimit) {
      // Running straight on past the last waypoint leaves the cross-track error near 0, since the
      // sine of 180 degrees is 0, so the distance from that waypoint is tested as well.
      bOffCourse = TRUE;
    } else {
      POINT org = {0, 0};
      BOOLEAN bOrigin = FALSE;
      if (bTrackActive) {
        T_VECTRO_vGetRoveloOriginPt(&org);
        bOrigin = TRUE;
      } else {
        U32 u32Owp = 0xFFFF;
        if (H_DATABASE_bFetchU32(FCID("IOWP"), &u32Owp, nullptr, nullptr)) bOrigin = s_bWaypointPoint(u32Owp, &org);
      }
      double dBto = 0, dToOrigin = 0;
      if (bOrigin && s_bBearingDistance(boat, org, &dBto, &dToOrigin)) {
        const double d = s_dMod360(static_cast<double>(fTrk) - dBto + 360.0);
        // The origin lying ahead means the boat is still behind the start of the leg, which the
        // cross-track error alone would not show.
        if ((d < 90.0 || d > 270.0) && dToOrigin > fOffLimit) bOffCourse = TRUE;
      }
    }
  }
  if (bMotorActive) {
    T_NAV_vUpdateAlarms(FALSE, bDrift, bPast, FALSE, nullptr);
    // Arrival takes precedence over off-course here. The motor's alarms carry both conditions, so
    // the call above passes FALSE for them.
    T_NAV_vUpdateVectroAlarms(bArrival, bArrival ? FALSE : bOffCourse);
  } else {
    T_NAV_vUpdateAlarms(bOffCourse, bDrift, bPast, bArrival, T_NAV_vOnArrival);
  }
}

}  // namespace

// Hands out the live track, not a copy; the tick adds points to it under RES_NAV_DATA.
TRACK* T_NAV_pGetCurrentTrackPtr(void) { return &s_CurrentTrack; }
BOOLEAN T_NAV_bIsFTCNavOn(void) { return s_bFTCNavOn; }
ROUTE* T_NAV_pCurrentRoute(void) { return &s_CurrentRoute; }
BOOLEAN T_NAV_bTrackEnabled(void) { return s_bTrackEnable; }
S32 T_NAV_TICK_nTrackTickCounter(void) { return s_nTrackTickCounter; }
// The next tick that measures distance then takes its position as the starting point, and the
// count begins at 0.
void T_NAV_TICK_vRestartDistance(void) { s_fDistTraveled = -1.0f; }
BOOLEAN T_NAV_TICK_bMemoryWarningDisplayed(void) { return s_bTrackingMemoryWarningDisplayed; }

// Puts the tick's state back to its starting values, with the route marked as not shared. The
// journal in NVRAM is not erased here.
void T_NAV_TICK_vReset(void) {
  U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
  memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
  s_CurrentRoute.bRtNotShared = 1;
  s_nTrackTickCounter = 0;
  s_bTrackEnable = TRUE;
  s_bAddPowerOnGapPoint = TRUE;
  s_bTrackingMemoryWarning = s_bTrackingMemoryWarningDisplayed = FALSE;
  s_u8TrackingMemoryWarningTime = 0;
  s_fDistTraveled = -1.0f;
  ptPrevBoatMM = POINT{0, 0};
  s_bFTCNavOn = FALSE;
  s_u16MOBWaypoint = 0xFFFF;
  s_ptOWT = POINT{0, 0};
  s_u32TimeOWT = 0;
  s_u32NavStartTime = 0;
  s_CurrentFTCType = 0;
  s_nOffsetRoveloTimeout = 0;
  s_u32ZoomKeyDownTime = 0;
}

// Gives metres, and 0 for a null pointer or a refused point, so a running sum such as "IDST"
// simply does not advance.
float T_NAV_fDistanceBetweenPoints(POINT* pA, POINT* pB) {
  double dBrg = 0, dMetres = 0;
  if (pA == nullptr || pB == nullptr || !s_bBearingDistance(*pA, *pB, &dBrg, &dMetres)) return 0.0f;
  return static_cast<float>(dMetres);
}

void T_NAV_vUpdateCursorDistAndBearing(POINT* pBoat, POINT* pCursor) {
  double dBrg = 0, dMetres = 0;
  // On refused geometry both items keep their former values.
  if (!s_bBearingDistance(*pBoat, *pCursor, &dBrg, &dMetres)) return;
  // With their kinds: an item first written without one is shown as a plain number (the float's
  // bits printed as an integer in the cursor bar).
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), static_cast<float>(dBrg), 2, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), static_cast<float>(dMetres), 2, D_DISTANCE, nullptr,
                                    DB_NEVER_EXPIRES);
}

// Returns the bits of a float, not a converted number: 90.0 comes back as 0x42B40000, and the
// caller must copy the bits back. Without a position, a route or an existing waypoint the result
// is 0.
U32 T_NAV_vGetTargetBearing(U32 n) {
  float fResult = 0.0f;
  S32 x = 0, y = 0;
  BOOLEAN bX = FALSE, bY = FALSE;
  POINT wp;
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, &bY, nullptr) && bY && H_DATABASE_bFetchS32(FCID("ILON"), &x, &bX, nullptr) &&
      bX && s_CurrentRoute.nCount >= 1 && n < NAV_MAX_ROUTE_POINTS && s_bWaypointPoint(s_CurrentRoute.anWaypoint[n], &wp)) {
    POINT boat = {x, y};
    FLOAT brg = 0;
    if (!ENG_bIsError(nv_RouteAngle(&boat, &wp, &brg))) fResult = static_cast<float>(brg);
  }
  U32 bits;
  memcpy(&bits, &fResult, sizeof bits);
  return bits;
}

// The order of the steps matters: the simulator moves the boat first, the track then records that
// position, and in track mode the motor's point replaces it before distance, drift, progress and
// cursor figures are computed.
void T_NAV_vHandleUpdateTimer(void) {
  T_NAV_vHandleUpdateNAVUITimer();
  U32 u32Now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr);
  // Held for 1800 ms or longer, the key sets "KZHD" once, because clearing the stamp ends the
  // timing.
  if (s_u32ZoomKeyDownTime != 0 && T_NAV_u32Millis() - s_u32ZoomKeyDownTime > 1799) {
    H_DATABASE_bUpdateValueBoolean(FCID("KZHD"), TRUE, 2);
    s_u32ZoomKeyDownTime = 0;
  }
  S32 x = 0, y = 0;
  BOOLEAN bX = FALSE, bY = FALSE;
  // A coordinate of exactly 0 counts as no position. Without one, recording, progress and alarms
  // are all skipped for this tick.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, &bY, nullptr) && bY && H_DATABASE_bFetchS32(FCID("ILON"), &x, &bX, nullptr) &&
      bX && x != 0 && y != 0) {
    U32 u32Pmd = 0;
    H_DATABASE_bFetchU32(FCID("IPMD"), &u32Pmd, nullptr, nullptr);
    s_bFTCNavOn = u32Pmd == 9 ? TRUE : FALSE;
    const BOOLEAN bMotorActive = s_bFetchedBool(FCID("IPNO"), FALSE);
    U32 u32Pmd2 = 0;
    const BOOLEAN bTrackActive =
        (bMotorActive && H_DATABASE_bFetchU32(FCID("IPMD"), &u32Pmd2, nullptr, nullptr) && (u32Pmd2 == 1 || u32Pmd2 == 2))
            ? TRUE
            : FALSE;
    U32 u32State = 0;
    H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
    if (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE) {
      T_NAV_SIM_vStep(x, y);
      // The step moves the boat through the database, so the position is read back for the rest of
      // the tick.
      H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr);
      H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr);
    }
    POINT boat = {x, y};
    BOOLEAN bRecord = TRUE;
    if (u32State == STATE_PLAYBACK_RUN) {
      U32 u32Mode = 1;
      H_DATABASE_bFetchU32(FCID("CPSP"), &u32Mode, nullptr, nullptr);
      // In these playback modes points are taken off the track at the boat's position instead of
      // being added.
      if (u32Mode == 12 || (u32Mode >= 2 && u32Mode <= 5)) {
        L_MUTEX_LockWait(RES_NAV_DATA);
        U_NAV_bRemoveTrackPoint(&s_CurrentTrack, boat);
        L_MUTEX_Unlock(RES_NAV_DATA);
        bRecord = FALSE;
      }
    }
    if (bRecord) {
      BOOLEAN bSuppressed = FALSE;
      // Following a contour with a type other than 3 stores no points; the flag makes the first
      // one afterwards a gap.
      if (s_bFTCNavOn && s_CurrentFTCType != 3) {
        s_bAddPowerOnGapPoint = TRUE;
        bSuppressed = TRUE;
      }
      // Counts during suppression too, so the interval has usually run out when recording resumes
      // and the first point need not wait.
      ++s_nTrackTickCounter;
      S32 nInterval = 0;
      if (H_DATABASE_bFetchS32(FCID("SNTI"), &nInterval, nullptr, nullptr) && !bSuppressed) {
        if (nInterval <= 0) nInterval = 1;
        if (s_nTrackTickCounter >= nInterval) s_vRecord(boat, u32State);
      }
    }
    // The track above was recorded with the unit's own position; from here on the motor's point is
    // used.
    if (bTrackActive) T_VECTRO_vGetRoveloCurrentPt(&boat);
    U32 u32Inip = 0;
    const BOOLEAN bInip = H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, nullptr, nullptr);
    // Distance is summed while a route is followed without the motor. Otherwise the count falls
    // back to -1, so the next route starts from 0.
    if (bInip && u32Inip != 0 && !bMotorActive) {
      if (s_fDistTraveled == -1.0f) {
        s_fDistTraveled = 0.0f;
      } else {
        s_fDistTraveled += T_NAV_fDistanceBetweenPoints(&ptPrevBoatMM, &boat);
        H_DATABASE_bUpdateValueFloat(FCID("IDST"), s_fDistTraveled, 2);
      }
      ptPrevBoatMM = boat;
    } else {
      s_fDistTraveled = -1.0f;
    }
    BOOLEAN bDrift = FALSE;
    float fDrift = 0;
    S32 nDlt = 0, nDln = 0;
    // A limit of 0 turns the drift check off; the boat drifts when it is farther than the limit
    // from the stored centre.
    if (s_bFetchDistance(FCID("CNDA"), &fDrift) && fDrift > 0.0f &&
        H_DATABASE_bFetchS32(FCID("IDLT"), &nDlt, nullptr, nullptr) &&
        H_DATABASE_bFetchS32(FCID("IDLN"), &nDln, nullptr, nullptr)) {
      POINT centre = {nDln, nDlt};
      double dB = 0, dM = 0;
      if (s_bBearingDistance(boat, centre, &dB, &dM) && dM > fDrift) bDrift = TRUE;
    }
    if ((bInip && u32Inip != 0) || bTrackActive)
      s_vRouteProgress(boat, bDrift, bMotorActive, bTrackActive, bInip ? u32Inip : 0);
    else
      T_NAV_vUpdateAlarms(FALSE, bDrift, FALSE, FALSE, T_NAV_vOnArrival);
    // Must follow s_vRouteProgress, which may just have published a time to go that this 0
    // replaces.
    if (bMotorActive && T_VECTRO_bIsNavigationPaused()) H_DATABASE_bUpdateValueS32(FCID("ITTG"), 0, 2);
    if (s_bFetchedBool(FCID("SAIS"), FALSE)) {
      L_MUTEX_LockWait(RES_AIS_DATA);
      ais_DeviceInfo* pTarget = nullptr;
      // A removal looks at the same index again; the walk is bounded in case a removal
      // reported does not shorten the pool.
      U32 u32Looks = 0;
      for (S32 i = 0; u32Looks < 2 * AIS_POOL_TARGETS && T_NMEA_bScanAisPoints(i, &pTarget); ++u32Looks) {
        if (pTarget == nullptr) break;
        if (T_NMEA_bAisCheckTimeout(pTarget, static_cast<UINT>(i))) continue;
        T_NAV_vUpdateAisAlarm(T_NMEA_bAisHasAlarm(pTarget), pTarget);
        ++i;
      }
      L_MUTEX_Unlock(RES_AIS_DATA);
    }
    BOOLEAN bCursor = FALSE;
    S32 cx = 0, cy = 0;
    if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor &&
        H_DATABASE_bFetchS32(FCID("ICLT"), &cy, nullptr, nullptr) && H_DATABASE_bFetchS32(FCID("ICLN"), &cx, nullptr, nullptr)) {
      POINT cursor = {cx, cy};
      T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
    }
  }
  // Outside the position block, so the countdown runs without a fix as well: set to 3, it hands
  // the offset over on the third tick.
  if (s_nOffsetRoveloTimeout >= 1) {
    --s_nOffsetRoveloTimeout;
    log_me("s_nOffsetRoveloTimeout : %d", s_nOffsetRoveloTimeout);
    if (s_nOffsetRoveloTimeout == 0) {
      log_me("Sending Offset Rovelo to Vectro");
      T_NAV_VECTRO_vHandOverOffset();
    }
  }
}

// ---- Current track operations (menu actions) ----

namespace {

// One lock covers both steps, so a point being recorded cannot end up in the journal after the
// track has been emptied, or the reverse.
void s_vClearTrackAndJournal(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
  T_NAV_NVRAM_vEraseCurrentTrack();
  L_MUTEX_Unlock(RES_NAV_DATA);
}
}  // namespace

void T_NAV_GPS_vRegisterCurrentTrackMenus(BOOLEAN bTracking);

void T_NAV_vStartTrack(void) {
  T_NAV_GPS_vRegisterCurrentTrackMenus(TRUE);
  // "CTRE" mirrors this flag for the rest of the unit, so the two are changed together.
  s_bTrackEnable = TRUE;
  H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), TRUE, 2);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

// The recorded points are discarded, not stored; a track worth keeping has to go through
// T_NAV_vSaveCurrentTrack first.
void T_NAV_vStopTrack(void) {
  s_vClearTrackAndJournal();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  T_NAV_GPS_vRegisterCurrentTrackMenus(FALSE);
  T_NAV_vSetNavUINote(Track_Cleared, nullptr, FALSE);
  s_bTrackEnable = FALSE;
  H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), FALSE, 2);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vClearCurrentTrack(void) {
  s_vClearTrackAndJournal();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vCurrentTrackAppearance(void) {
  T_NAV_EDIT_vCurrentTrackAppearanceSetup();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vTrackDefaults(void) {
  T_NAV_EDIT_vTrackDefaultsSetup();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSaveCurrentTrack(void) {
  // Held from the copy to the clearing, so that no point is added in between and lost.
  L_MUTEX_LockWait(RES_NAV_DATA);
  U32 u32Time = 0;
  BOOLEAN bValid = FALSE;
  U16 u16Track;
  char acName[20] = {};
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bValid, nullptr) && bValid) {
    char acTime[60] = {}, acDate[60] = {};
    T_INFO_vFormatTimeAscii(static_cast<time_t>(u32Time), FALSE, TRUE, acTime, acDate, nullptr, FALSE);
    // The store keeps 20 characters of the name.
    std::string joined = std::string(acDate) + " " + acTime;
    // The buffer starts zeroed and one byte is left over, so a name cut at 19 characters is still
    // terminated.
    memcpy(acName, joined.data(), std::min(joined.size(), sizeof acName - 1));
    u16Track = T_NAV_nAddTrack(&s_CurrentTrack, u32Time, acName, FALSE);
  } else {
    // Without a valid clock the track is stored with time 0 and no name.
    u16Track = T_NAV_nAddTrack(&s_CurrentTrack, 0, nullptr, FALSE);
  }
  // A failed save leaves the current track and its journal as they were; this path has to release
  // the lock itself.
  if (u16Track == 0xFFFF) {
    T_NAV_vSetNavUIError(Out_Of_Track_Memory);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  // The link combines 0x8000, the unit's ID bits and the track index: with ID bits of 0, track 7
  // gives 0x8007. Indexes from 50 up get 0xFFFF.
  const U16 u16Link = u16Track < 50 ? static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | u16Track) : 0xFFFF;
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), u16Link);
  char acSaved[21] = {};
  U16 u16Count = 0;
  U32 u32Date = 0;
  // The name for the note is read from the store, which also covers a track added without one.
  T_NAV_vCopyTrackInfo(u16Track, acSaved, sizeof acSaved, &u16Count, &u32Date);
  U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
  T_NAV_NVRAM_vEraseCurrentTrack();
  T_NAV_vSetNavUINote(Track_Saved, acSaved, FALSE);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vResetXTE(void) {
  U_MENU_vClearMenus();
  // Recalculation and the new origin belong together under one lock, so that other users of it do
  // not meet the route between the two steps.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRecalculate();
  T_NAV_ROUTE_vInsertRecalculateOrigin();
  L_MUTEX_Unlock(RES_NAV_DATA);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_TICK_vDismissMemoryWarning(void) { s_vUnregisterMemoryWarning(); }
