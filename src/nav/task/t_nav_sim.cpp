// The boat simulator: in the simulation and point-of-sale states the navigation task plays the
// GPS, moving a boat with a simple rudder model round a 1000 m square, towards the destination
// while a navigation runs, or along the trolling motor's targets while the motor is simulated.
#include <cmath>
#include "nav/nav_seams.h"
#include <cstring>

#include "board/navmath/datum.h"
#include "board/navmath/u_magvar.h"
#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "engine/nv/nv_math.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "ui/menu/t_menu_services.h"
#include "gfx/text/u_wstring.h"

// Feeds a moving boat into the database items that a GPS would fill. T_NAV_vInitSimulation places
// the boat and creates the items; T_NAV_SIM_vStep then runs one cycle: choose a point or course,
// turn the course error into a rudder angle, move and turn the boat, ramp its speed and publish
// the result. Both work on one file-wide boat record and aim point without locking, so they belong
// on the same task. The square's corner and aim point have restore copies, which let the square
// resume after a motor run or a navigation.
void T_RADAR_vUpdateCursorPosition(void);

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Simulation_Position_Note = U_WSTRING_ENGLISH_TEXTS(
    "Exit menu mode and move the cursor to the position where you would like the simulation to begin, then select "
    "\"Set Simulation Position\" again.");

struct BOAT_DESCRIPTOR {
  double fHeadingDegrees;
  float fSpeedMetresPerSecond;
  float fSpeedLimitMetresPerSecond;
  float fTurnGain;
  float fRudderAngle;
  float fAccelerationMetresPerSecondPerSecond;
  struct {
    // Projected easting and northing as doubles. A step may cover only a fraction of a metre, and
    // rounding here as in the published integers would lose that movement. The easting is left
    // unwrapped and is brought into range when published.
    double x, y;
  } CurrentPositionDoubleMM;
};

struct SIMULATION_STEP {
  float fAcceleration;
  float fSpeedLimit;
  POINT ptAimpoint;
};

// Corners of the square as offsets from the start point, not from the previous corner: north,
// north-west, west, then back to the start. T_NAV_SIM_vStep walks the rows in this order and wraps
// from 3 to 0. The sign of the acceleration also decides whether the speed limit acts as a ceiling
// or a floor.
const SIMULATION_STEP s_BoatSimulatorAimPoints[4] = {
    {0.1f, 2.5f, {0, 1000}},
    {-0.05f, 2.0f, {-1000, 1000}},
    {0.1f, 2.5f, {-1000, 0}},
    {-0.1f, 2.5f, {0, 0}},
};
// Rudder offsets in degrees for a weave during navigation. The eight values add up to zero, so a
// full cycle has no lasting bias to either side.
const S32 s_as32RudderAdjustment[8] = {0, -7, -15, -7, 0, 7, 15, 7};

constexpr double BUILT_IN_LAT = 34.325;
constexpr double BUILT_IN_LON = -83.95833333333333;
constexpr float MAX_RUDDER = 20.0f;

BOAT_DESCRIPTOR s_BoatDescriptor;
POINT s_ptSimulationStartPoint;
POINT s_ptAbsoluteAimPoint;
U32 s_u32IndexInAimpointList = 0;
BOOLEAN s_bSimulatingSquare = TRUE;
// Tells whether the previous step ran in motor mode, so that the turn gain and the saved square
// are switched on the change and not on every step.
BOOLEAN s_bVectroOn = FALSE;
POINT s_ptTempRestoreAbsoluteAimPoint;
U32 s_u32TempRestoreIndexInAimpointList = 0;
BOOLEAN s_bCurrentNavInProgress = FALSE;
U32 s_u32RudderAdjustmentIndex = 0;
U32 s_TimeStamp = 0;
// The simulated clock: its last value and the free-running milliseconds when it was written. A
// simulation started again (after a playback, which leaves the clock at the recording's time and
// then removes it) carries on from it, so the unit's clock never runs backwards.
BOOLEAN s_bSimClockSet = FALSE;
U32 s_u32SimClock = 0;
U32 s_u32SimClockMillis = 0;

void s_vNoteSimClock(U32 u32Clock) {
  s_bSimClockSet = TRUE;
  s_u32SimClock = u32Clock;
  s_u32SimClockMillis = T_NAV_u32Millis();
}

// The array reference accepts exactly four characters and the terminator, so an id of another
// length does not compile. The helpers create the item with its type; the steps later update just
// the value.
void s_vPublish(const char (&id)[5], U32 value, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), value, 2, eType, nullptr, DB_NEVER_EXPIRES);
}
void s_vPublishS32(const char (&id)[5], S32 value, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), value, 2, eType, nullptr, DB_NEVER_EXPIRES);
}
void s_vPublishFloat(const char (&id)[5], float value, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), value, 2, eType, nullptr, DB_NEVER_EXPIRES);
}

// Converts the position in place to the datum held in "SDTM". Without that item the position stays
// in WGS84.
void s_vToDatum(POSITION* pPos) {
  U32 u32Datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
    WGS84_2_Datum(pPos->lat, pPos->lon, &pPos->lat, &pPos->lon, static_cast<DATUM_PLANE>(u32Datum));
}

// Shifts the easting so that the world starts at 0, takes the remainder and shifts it back.
S32 s_nWrapX(double x) {
  // Bring the internal (unwrapped) easting into the world before it becomes an integer.
  double w = std::fmod(x + NV_MAX_EASTING, static_cast<double>(NV_CIRCUMFERENCE));
  // fmod keeps the sign of its first argument, so a boat that has gone past the western edge gives
  // a negative remainder.
  if (w < 0) w += NV_CIRCUMFERENCE;
  long n = lrint(w - NV_MAX_EASTING);
  // Rounding to a whole number can push a value just inside the edge over it, hence this second
  // correction on the integer.
  if (n > NV_MAX_EASTING) n -= NV_CIRCUMFERENCE;
  if (n < -NV_MAX_EASTING) n += NV_CIRCUMFERENCE;
  return static_cast<S32>(n);
}

}  // namespace

// Takes the short way round: steering 10 with a heading of 350 gives -340, which becomes 20 to
// starboard. One fold is enough for differences within 540 degrees either way; exactly 180 or -180
// is left as it is.
double T_NAV_SIM_dWrapError(double dError) {
  if (dError > 180.0) dError -= 360.0;
  if (dError < -180.0) dError += 360.0;
  return dError;
}

float T_NAV_SIM_fRudderFor(double dError, float fSpeed, float fTurnGain) {
  const double dDen = static_cast<double>(fSpeed) * fTurnGain;
  // A boat at rest cannot turn, and the division would have no finite result, so the rudder stays
  // amidships.
  if (fSpeed == 0.0f || dDen == 0.0 || !std::isfinite(dDen)) return 0.0f;
  double r = dError / dDen;
  if (!std::isfinite(r)) return 0.0f;
  if (r > MAX_RUDDER) r = MAX_RUDDER;
  if (r < -MAX_RUDDER) r = -MAX_RUDDER;
  return static_cast<float>(r);
}

// Returns the file's state to its starting values. Clearing s_bSimClockSet is enough to drop the
// saved clock, because its two values are read only while the flag is set.
void T_NAV_SIM_vReset(void) {
  memset(&s_BoatDescriptor, 0, sizeof s_BoatDescriptor);
  s_ptSimulationStartPoint = s_ptAbsoluteAimPoint = s_ptTempRestoreAbsoluteAimPoint = POINT{0, 0};
  s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList = 0;
  s_bSimulatingSquare = TRUE;
  s_bVectroOn = FALSE;
  s_bCurrentNavInProgress = FALSE;
  s_u32RudderAdjustmentIndex = 0;
  s_TimeStamp = 0;
  s_bSimClockSet = FALSE;
}

U32 T_NAV_SIM_u32Corner(void) { return s_u32IndexInAimpointList; }
POINT T_NAV_SIM_ptStart(void) { return s_ptSimulationStartPoint; }
float T_NAV_SIM_fRudder(void) { return s_BoatDescriptor.fRudderAngle; }

// Makes corner 0 the current one again. The aim point itself is not touched here.
void T_NAV_vResetInteractiveNavSim(void) {
  s_bSimulatingSquare = TRUE;
  s_u32IndexInAimpointList = 0;
}

// Puts the boat at rest at the stored start position, or at the built-in one if either coordinate
// is missing, and creates the items that T_NAV_SIM_vStep later updates. It can be called again to
// move a running simulation.
void T_NAV_vInitSimulation(void) {
  // Read before "IDTM" is published again below, so the magnetic variation uses the time that was
  // there on entry, or 0 if there was none.
  U32 u32Time = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr);
  S32 nLon = 0, nLat = 0;
  POSITION pos = {};
  if (H_DATABASE_bFetchS32(FCID("SNLN"), &nLon, nullptr, nullptr) &&
      H_DATABASE_bFetchS32(FCID("SNLT"), &nLat, nullptr, nullptr)) {
    s_ptSimulationStartPoint = POINT{nLon, nLat};
    nv_MeterToDegr(&s_ptSimulationStartPoint, &pos);
  } else {
    pos.lat = BUILT_IN_LAT;
    pos.lon = BUILT_IN_LON;
    nv_DegrToMeter(&pos, &s_ptSimulationStartPoint);
  }
  T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(pos.lat, pos.lon);
  s_BoatDescriptor.fHeadingDegrees = 90.0;
  s_BoatDescriptor.fSpeedMetresPerSecond = 0.0f;
  s_BoatDescriptor.fSpeedLimitMetresPerSecond = 2.5f;
  s_BoatDescriptor.fTurnGain = 0.2f;
  s_BoatDescriptor.fRudderAngle = 0.0f;
  s_BoatDescriptor.fAccelerationMetresPerSecondPerSecond = 0.1f;
  s_BoatDescriptor.CurrentPositionDoubleMM.x = s_ptSimulationStartPoint.x;
  s_BoatDescriptor.CurrentPositionDoubleMM.y = s_ptSimulationStartPoint.y;
  // The same offset as row 0 of the corner table, so the first leg runs north although the boat
  // starts with a heading of 90.
  s_ptAbsoluteAimPoint = POINT{s_ptSimulationStartPoint.x, s_ptSimulationStartPoint.y + 1000};
  // The first step measures its time from here.
  s_TimeStamp = T_NAV_u32Millis();
  // From here pos is in the user's datum and serves the degree items, while the integer items keep
  // the unshifted projected point.
  s_vToDatum(&pos);

  static const U32 au32Satellites[9] = {0xA67B4804, 0xA60DBF07, 0xA6472B1C, 0xA873A618, 0xA51B1814,
                                        0x23911609, 0x9F9E8805, 0x002B0A02, 0xA89F3B08};
  s_vPublish("IPFI", 2, D_UNKNOWN);
  for (U32 i = 0; i < 9; ++i) {
    // Builds the ids "ISA1" to "ISA9". The single digit limits this scheme to nine entries.
    char id[5] = {'I', 'S', 'A', static_cast<char>('1' + i), '\0'};
    H_DATABASE_bUpdateEverythingU32(FCID(id), au32Satellites[i], 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  s_vPublish("IGSM", 3, D_UNKNOWN);
  s_vPublishFloat("IHDP", 1.0f, D_FLOAT);
  s_vPublishFloat("IEPE", 5.3f, D_DISTANCE);
  s_vPublishFloat("IALT", 330.0f, D_DEPTH);
  s_vPublishS32("ILAT", s_ptSimulationStartPoint.y, D_POSITION_LAT_MM);
  s_vPublishS32("ILON", s_ptSimulationStartPoint.x, D_POSITION_LON_MM);
  s_vPublish("CGPS", 7, D_UNKNOWN);
  s_vPublishFloat("ILTD", static_cast<float>(pos.lat), D_POSITION_LAT);
  s_vPublishFloat("ILND", static_cast<float>(pos.lon), D_POSITION_LON);
  s_vPublishS32("ICLT", s_ptSimulationStartPoint.y, D_POSITION_LAT_MM);
  s_vPublishS32("ICLN", s_ptSimulationStartPoint.x, D_POSITION_LON_MM);
  s_vPublishFloat("ICTD", static_cast<float>(pos.lat), D_POSITION_LAT);
  s_vPublishFloat("ICND", static_cast<float>(pos.lon), D_POSITION_LON);
  s_vPublishFloat("IHDG", 0.0f, D_HEADING);
  s_vPublishFloat("ISOG", 0.0f, D_SPEED);
  s_vPublishFloat("IMGV", static_cast<float>(dMagneticVariation(0.0, pos.lat, pos.lon, u32Time)), D_UNKNOWN);
  U32 u32Clock = 1213461000u;
  // Adds the whole seconds since the clock was last noted: a clock noted at 100 goes on at 102
  // after 2500 ms. The unsigned difference stays right when the millisecond counter wraps.
  if (s_bSimClockSet) u32Clock = s_u32SimClock + (T_NAV_u32Millis() - s_u32SimClockMillis) / 1000;
  s_vPublish("IDTM", u32Clock, D_DATETIME);
  s_vNoteSimClock(u32Clock);
}

// Stores the cursor position as the new start. It needs an active cursor with both coordinates
// known; otherwise the stored start is left alone and the user gets the note and the refusal
// click.
void T_NAV_vSetBoatSimulationStartPosition(void) {
  BOOLEAN bActive = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr) && bActive) {
    S32 nLat = 0, nLon = 0;
    if (!H_DATABASE_bFetchS32(FCID("ICLT"), &nLat, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ICLN"), &nLon, nullptr, nullptr)) {
      // A menu action never restarts the unit: an unknown cursor position is refused.
      log_me("T_NAV_vSetBoatSimulationStartPosition: cursor position unknown");
      T_NAV_vSetNavUINote(Simulation_Position_Note, nullptr, FALSE);
      NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
      return;
    }
    H_DATABASE_bUpdateValueS32(FCID("SNLT"), nLat, 2);
    H_DATABASE_bUpdateValueS32(FCID("SNLN"), nLon, 2);
    POINT pt = {nLon, nLat};
    POSITION pos = {};
    nv_MeterToDegr(&pt, &pos);
    T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(pos.lat, pos.lon);
    // The simulation is restarted only in the states that use it, since T_NAV_vInitSimulation
    // overwrites the GPS items.
    U32 u32State = 0;
    if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) &&
        (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE))
      T_NAV_vInitSimulation();
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    return;
  }
  T_NAV_vSetNavUINote(Simulation_Position_Note, nullptr, FALSE);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
}

// Runs one cycle. nBoatX and nBoatY serve for the distance and bearing to the aim point, while the
// movement continues from the unrounded position in s_BoatDescriptor. The distance moved follows
// the measured milliseconds, but the turn and the clock advance by a fixed amount per call.
void T_NAV_SIM_vStep(S32 nBoatX, S32 nBoatY) {
  BOAT_DESCRIPTOR& b = s_BoatDescriptor;
  BOOLEAN bSine = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SINE"), &bSine, nullptr, nullptr);
  float fSog = 0, fHdg = 0;
  U32 u32Time = 0;
  // Without these items there is nothing to continue from. The time stamp is not renewed on this
  // path, so the next full step covers the skipped time as well.
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHdg, nullptr, nullptr) ||
      !H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr))
    return;
  U32 u32Inip = 0;
  H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, nullptr, nullptr);
  POINT P = {nBoatX, nBoatY};

  if (bSine) {
    // The motor moves the boat slowly, so it gets a higher gain: at 1.34 m/s full rudder turns it
    // about 21 degrees per step, against about 5 with a gain of 0.2.
    if (!s_bVectroOn) b.fTurnGain = 0.8f;
    s_bVectroOn = TRUE;
    BOOLEAN bProp = FALSE;
    float fPpt = 0.0f;
    if (H_DATABASE_bFetchBoolean(FCID("IPRP"), &bProp, nullptr, nullptr) && bProp) {
      // The propeller speed, 0 to 10 (a float item): a tenth of it in miles per hour.
      if (!H_DATABASE_bFetchFloat(FCID("IPPT"), &fPpt, nullptr, nullptr) || !std::isfinite(fPpt)) fPpt = 0.0f;
      // The clamp bounds the speed whatever the item holds: 10 gives 1.34112 m/s and 5 gives about
      // 0.67. Speed and limit are set to the same value, so the ramp at the end of the step leaves
      // the speed unchanged.
      fPpt = std::fmin(std::fmax(fPpt, 0.0f), 10.0f);
      b.fSpeedMetresPerSecond = b.fSpeedLimitMetresPerSecond = static_cast<float>(fPpt * 0.1 * 1.34112);
    } else {
      b.fSpeedMetresPerSecond = b.fSpeedLimitMetresPerSecond = 0.0f;
    }
  } else {
    // Only the limit: the speed ramps towards it with the corner's acceleration.
    b.fSpeedLimitMetresPerSecond = 2.5f;
    // First step after motor mode: take back the corner, aim point and gain of the square.
    if (s_bVectroOn) {
      s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
      s_ptAbsoluteAimPoint = s_ptTempRestoreAbsoluteAimPoint;
      s_bSimulatingSquare = TRUE;
      b.fTurnGain = 0.2f;
      s_bCurrentNavInProgress = FALSE;
      s_bVectroOn = FALSE;
    }
    if (u32Inip != 0) {
      U32 u32Dwp = 0xFFFF;
      H_DATABASE_bFetchU32(FCID("IDWP"), &u32Dwp, nullptr, nullptr);
      T_NAV_vCopyWaypointPoint(u32Dwp, &s_ptAbsoluteAimPoint);
      s_bCurrentNavInProgress = TRUE;
      s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
      // The restore point follows the destination. When the navigation ends, the boat therefore
      // keeps heading for the last destination and takes up the next corner once it is within 15
      // m.
      s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
      s_bSimulatingSquare = FALSE;
    } else if (s_bCurrentNavInProgress) {
      s_bCurrentNavInProgress = FALSE;
      s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
      s_bSimulatingSquare = TRUE;
      s_ptAbsoluteAimPoint = s_ptTempRestoreAbsoluteAimPoint;
    }
  }
  // Reaching the aim point within 15 m counts as arrival, as a moving boat would seldom hit it
  // exactly. The restore copies are renewed together with the new corner.
  if (s_bSimulatingSquare && T_NAV_fDistanceBetweenPoints(&P, &s_ptAbsoluteAimPoint) < 15.0f) {
    s_u32IndexInAimpointList = (s_u32IndexInAimpointList + 1) % 4;
    s_u32TempRestoreIndexInAimpointList = s_u32IndexInAimpointList;
    const SIMULATION_STEP& s = s_BoatSimulatorAimPoints[s_u32IndexInAimpointList];
    s_ptAbsoluteAimPoint = POINT{s_ptSimulationStartPoint.x + s.ptAimpoint.x, s_ptSimulationStartPoint.y + s.ptAimpoint.y};
    b.fAccelerationMetresPerSecondPerSecond = s.fAcceleration;
    b.fSpeedLimitMetresPerSecond = s.fSpeedLimit;
    s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
  }
  // Steering for the present heading is the fallback: if no bearing can be worked out, the error
  // is 0 and the boat goes straight on.
  double dSteer = b.fHeadingDegrees;
  FLOAT brg = 0;
  if (!bSine) {
    if (!ENG_bIsError(nv_RouteAngle(&P, &s_ptAbsoluteAimPoint, &brg))) dSteer = brg;
  } else {
    BOOLEAN bMotorActive = FALSE;
    U32 u32Pmd = 0;
    H_DATABASE_bFetchBoolean(FCID("IPNO"), &bMotorActive, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("IPMD"), &u32Pmd, nullptr, nullptr);
    // Modes 1 and 2 count only while the motor is active; mode 9 or a running navigation follows
    // the target point in any case.
    const BOOLEAN bTrackActive = (bMotorActive && (u32Pmd == 1 || u32Pmd == 2)) ? TRUE : FALSE;
    if (bTrackActive || u32Pmd == 9 || u32Inip != 0) {
      POINT target = {0, 0};
      T_VECTRO_vGetRoveloTargetPt(&target);
      if (!ENG_bIsError(nv_RouteAngle(&P, &target, &brg))) dSteer = brg;
    } else if (T_VECTRO_bIsAutoPilotNavigating()) {
      U32 u32Pah = 1;
      H_DATABASE_bFetchU32(FCID("IPAH"), &u32Pah, nullptr, nullptr);
      // The item holds the heading plus one, so 91 steers 90 and the default of 1 steers north.
      dSteer = static_cast<double>(u32Pah) - 1.0;
      s_vPublishFloat("IBRG", static_cast<float>(dSteer), D_HEADING);
    } else {
      S32 nPmh = 0;
      H_DATABASE_bFetchS32(FCID("IPMH"), &nPmh, nullptr, nullptr);
      // The item is in tenths of a degree and the integer division drops the tenths: 905 steers
      // 90. Motor steps write the boat's heading back to it below.
      dSteer = nPmh / 10;
    }
  }
  const double dError = T_NAV_SIM_dWrapError(dSteer - b.fHeadingDegrees);
  b.fRudderAngle = T_NAV_SIM_fRudderFor(dError, b.fSpeedMetresPerSecond, b.fTurnGain);
  // During navigation the boat weaves for the first 4 of every 20 seconds of the millisecond
  // counter. The offset is added after the clamp, so the rudder can reach 35 degrees here.
  if (u32Inip != 0 && T_NAV_u32Millis() % 20000 < 4000) {
    s_u32RudderAdjustmentIndex = (s_u32RudderAdjustmentIndex + 1) % 8;
    b.fRudderAngle += static_cast<float>(s_as32RudderAdjustment[s_u32RudderAdjustmentIndex]);
  }
  // Move.
  BOOLEAN bSmx = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CSMX"), &bSmx, nullptr, nullptr);
  const U32 u32StepNow = T_NAV_u32Millis();
  // Subtracting as U32 gives the right interval across a wrap of the counter: 5 minus 0xFFFFFFFB
  // is 10 ms.
  const double dSeconds = static_cast<U32>(u32StepNow - s_TimeStamp) * 0.001;
  s_TimeStamp = u32StepNow;
  // The northing is clamped before rounding, so the scale is looked up for a point inside the
  // projection.
  const U16 u16Scale = U_NAV_u16ScalingMMPerKm(static_cast<S32>(lrint(
      std::fmax(-NV_MAX_NORTHING, std::fmin(NV_MAX_NORTHING, b.CurrentPositionDoubleMM.y)))));
  U32 u32State = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  float fLtd = 0, fLnd = 0;
  // With "CSMX" on in a simulated state, the boat takes its position and heading from the
  // published items instead of moving by its own model.
  if (bSmx && (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE) &&
      H_DATABASE_bFetchFloat(FCID("ILTD"), &fLtd, nullptr, nullptr) &&
      H_DATABASE_bFetchFloat(FCID("ILND"), &fLnd, nullptr, nullptr)) {
    POSITION pos = {fLtd, fLnd};
    POINT pt = {};
    if (!ENG_bIsError(nv_DegrToMeter(&pos, &pt))) {
      b.CurrentPositionDoubleMM.x = pt.x;
      b.CurrentPositionDoubleMM.y = pt.y;
    }
    // Brings the heading into 0 to 360, so -10 becomes 350. A heading that is not finite is
    // ignored, because it would spoil every later step.
    if (std::isfinite(fHdg)) b.fHeadingDegrees = std::fmod(std::fmod(static_cast<double>(fHdg), 360.0) + 360.0, 360.0);
  } else {
    // Converts metres travelled into projected metres; a scale of 1024 means one to one, so 2.5
    // m/s for one second moves 2.5. The heading counts clockwise from north, hence sine for
    // easting and cosine for northing.
    const double dStep = b.fSpeedMetresPerSecond / 1024.0 * dSeconds * u16Scale;
    const double dRad = b.fHeadingDegrees * M_PI / 180.0;
    b.CurrentPositionDoubleMM.x += std::sin(dRad) * dStep;
    b.CurrentPositionDoubleMM.y += std::cos(dRad) * dStep;
    // The boat has moved on its old heading and turns afterwards. Adding 360 keeps fmod's argument
    // positive: 5 with a turn of -10 gives 355.
    const float fTurned = static_cast<float>(
        std::fmod(b.fHeadingDegrees + 360.0 + static_cast<double>(b.fSpeedMetresPerSecond * b.fTurnGain * b.fRudderAngle), 360.0));
    b.fHeadingDegrees = fTurned;
  }
  // Acceleration towards the limit.
  const float fNew = static_cast<float>(b.fSpeedMetresPerSecond + dSeconds * b.fAccelerationMetresPerSecondPerSecond);
  // A positive acceleration climbs to the limit as a ceiling, any other falls to it as a floor.
  // From rest, 0.1 reaches 2.5 m/s after 25 seconds.
  if (b.fAccelerationMetresPerSecondPerSecond > 0)
    b.fSpeedMetresPerSecond = std::fmin(fNew, b.fSpeedLimitMetresPerSecond);
  else
    b.fSpeedMetresPerSecond = std::fmax(fNew, b.fSpeedLimitMetresPerSecond);
  // Publish as the GPS would.
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), b.fSpeedMetresPerSecond, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), static_cast<float>(b.fHeadingDegrees), 2);
  if (bSine) H_DATABASE_bUpdateValueS32(FCID("IPMH"), static_cast<S32>(b.fHeadingDegrees * 10), 2);
  const double dY = std::fmax(-NV_MAX_NORTHING, std::fmin(NV_MAX_NORTHING, b.CurrentPositionDoubleMM.y));
  POINT pt = {s_nWrapX(b.CurrentPositionDoubleMM.x), static_cast<S32>(lrint(dY))};
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), pt.y, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), pt.x, 2);
  POSITION pos = {};
  nv_MeterToDegr(&pt, &pos);
  // The variation is taken from the WGS84 position, so this comes before the datum shift below.
  H_DATABASE_bUpdateValueFloat(FCID("IMGV"), static_cast<float>(dMagneticVariation(0.0, pos.lat, pos.lon, u32Time)), 2);
  s_vToDatum(&pos);
  H_DATABASE_bUpdateValueFloat(FCID("ILTD"), static_cast<float>(pos.lat), 2);
  H_DATABASE_bUpdateValueFloat(FCID("ILND"), static_cast<float>(pos.lon), 2);
  // One second per call, whatever time was measured above; the value is noted so that a restarted
  // simulation can go on from it.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), u32Time + 1, 2);
  s_vNoteSimClock(u32Time + 1);
  const LAYER_ID eView = U_VIEW_eCurrentView();
  if (T_NAV_bIsMyChartView(UNKNOWN_VIEW, UNKNOWN_SPLIT) || eView == BIRDS_EYE_VIEW_PRIORITY ||
      eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY)
    NAV_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  if (T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
    T_RADAR_vUpdateCursorPosition();
    NAV_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  }
}
