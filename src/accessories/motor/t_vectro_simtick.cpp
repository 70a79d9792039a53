// The simulated motor in the link task: switching it on in the simulation run states, and its
// part of the one-second tick (following the target as the simulated boat moves, arrivals and
// their end action, the ten ticks of stowing and deploying).
#include <cmath>
#include <cstring>

#include "accessories/motor/t_vectro.h"
#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_navdata.h"
#include "accessories/motor/t_vectro_sim.h"
#include "board/util/u_convert.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_sort.h"
#include "nav/task/t_nav.h"

namespace {

// Moves the simulated navigation along with the boat: T_VECTRO_vSimTick takes the new position,
// measures the distance to the target and passes both to the step for the active mode. On arrival
// that step picks the next target, or reports the end and carries out the arrival action. Flags,
// target and track copy are shared with the command handlers, which leave requests such as
// bSimUpdateNav for the next tick. Results go out as status reports or as commands to
// T_VECTRO_vSimulateGmsg, both handled before the call returns.
VECTRO_LINK& L(void) { return T_VECTRO_Link(); }
VECTRO_SIM& Sim(void) { return T_VECTRO_Sim(); }

constexpr U32 P_MOTOR = P_NORMAL;
constexpr U16 NO_SLOT = 0xFFFF;
constexpr float GOTO_ARRIVAL_M = 2.0f;
constexpr float TRACK_ARRIVAL_M = 3.0f;
constexpr U32 STOW_DEPLOY_TICKS = 9;  // done when the count exceeds this (the tenth tick)
// At this many points from the end in the direction of travel, s_vContour begins to ask for an
// extension.
constexpr U32 CONTOUR_EXTEND_POINTS = 6;
constexpr U32 CONTOUR_MODE = 9;
constexpr U32 SIM_VERSION = 9999;

void s_vU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void s_vHeading(const char (&id)[5], double dDegrees) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id),
                                    static_cast<float>(dConvertToInternal(dDegrees, D_HEADING, U_DEG_TRUE)), P_MOTOR,
                                    D_HEADING, nullptr, DB_NEVER_EXPIRES);
}
double s_dHeadingDeg(const char (&id)[5]) {
  const float f = T_VECTRO_fFetchFloat(FCID(id), 0.0f, nullptr);
  return dConvertFromInternal(f, D_HEADING, U_DEG_TRUE);
}
void s_vDistance(const char (&id)[5], float fMetres) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), fMetres, P_MOTOR, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
}
double s_dBearing(const POINT& a, const POINT& b) {
  FLOAT brg = 0.0;
  nv_RouteAngle(&a, &b, &brg);
  return brg;
}
float s_fDist(POINT a, POINT b) { return T_NAV_fDistanceBetweenPoints(&a, &b); }

POINT s_ptBoat(void) {
  S32 x = 0, y = 0;
  H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr);
  return POINT{x, y};
}

// Sent as a command so that the IPPT item is written too and a running high-speed bypass ends.
void s_vThrustZero(void) {
  L().u8PropThrust = 0;
  GMSG_VECTRO_CMD c{QZ_CMD_SET_THRUST, 0, 0};
  T_VECTRO_vSimulateGmsg(GMSG_ID_VECTRO_COMMAND, &c);
}

// Arrival at the hold point: the hold starts at the last saved hold waypoint, if it still exists.
void s_vArriveAtHold(void) {
  VECTRO_LINK& l = L();
  bool bStarted = false;
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  if (l.u16LastSavedWaypt != NO_SLOT) T_NAV_vCopyWaypoint(l.u16LastSavedWaypt, &w);
  if (l.u16LastSavedWaypt != NO_SLOT && w.u8Status != NAV_KIND_FREE) {
    GMSG_VCTR_U_WAYPOINT g;
    memset(&g, 0, sizeof g);
    if (T_VECTRO_bWaypointToGmsg(&w, &g)) {
      g.u32commFlags = 0;
      T_VECTRO_bProcessStartKeepfix(&g);
      bStarted = true;
    }
  }
  // The thrust goes to 0 whether or not the hold started. Without a usable waypoint the go-to is
  // reported as cancelled, since the boat has arrived and nothing else would end it.
  s_vThrustZero();
  if (!bStarted) T_VECTRO_vSimReport(VECTRO_STATUS_GOWAYPT_CANCEL, 0);
}

// The next target of a track or contour; FALSE at the end of its points.
bool s_bStep(bool bReverse) {
  VECTRO_LINK& l = L();
  VECTRO_SIM& m = Sim();
  const U32 n = m.u32SimIcount;
  const VECTRO_TARGET before = T_VECTRO_tGetRoveloTarget();
  U32 idx = before.u16Index;
  if (!bReverse) {
    // With 5 points, target 3 steps to 4, and at 4 the track is at its end. Backwards, target 0 is
    // the end.
    if (idx + 1 >= n) return false;
    idx++;
  } else {
    if (idx == 0 || idx > n) return false;
    idx--;
  }
  l.tNavOriginPt = before.tPt;
  T_VECTRO_vSetTarget(static_cast<U16>(idx), m.pSimRovelo->aTrackPoints[idx]);
  s_vHeading("ITRK", s_dBearing(before.tPt, m.pSimRovelo->aTrackPoints[idx]));
  POINT origin = l.tNavOriginPt;
  ACCESSORIES_SEAM(T_NAV_vUpdateVectroOWT)(&origin, FALSE);
  return true;
}

float s_fLegs(U32 u32Index, bool bReverse) {
  const VECTRO_SIM& m = Sim();
  float sum = 0.0f;
  if (m.u32SimIcount < 2) return 0.0f;
  if (!bReverse) {
    for (U32 i = u32Index; i + 1 < m.u32SimIcount; i++) sum += m.afSimSegmentDist[i];
  } else {
    // An index beyond the last point is brought back to it, so that no leg outside the track is
    // added: with 5 points, index 7 counts from point 4 and adds legs 3 to 0.
    for (U32 i = u32Index < m.u32SimIcount ? u32Index : m.u32SimIcount - 1; i > 0; i--) sum += m.afSimSegmentDist[i - 1];
  }
  return sum;
}

// Called after a possible change of target, so the bearing is to the new one. u32Bearing drops the
// fraction, and s_vContour computes with that whole number.
void s_vProgress(float s) {
  VECTRO_LINK& l = L();
  VECTRO_SIM& m = Sim();
  const double brg = s_dBearing(l.tRoveloCurrentPt, T_VECTRO_tGetRoveloTarget().tPt);
  s_vHeading("IBRG", brg);
  l.u32Bearing = static_cast<U32>(brg);
  m.fSimDistTraveled += s;
  s_vDistance("IDST", m.fSimDistTraveled);
}

void s_vTrack(float d, float s) {
  VECTRO_LINK& l = L();
  VECTRO_SIM& m = Sim();
  if (m.pSimRovelo == nullptr || m.u32SimIcount == 0) return;
  const bool bReverse = l.eActiveMode == VECTRO_ROVELO_REV_MODE;
  // bSimUpdateNav changes the target as if the boat had arrived. It is cleared at once so that one
  // request makes one step.
  if (d <= TRACK_ARRIVAL_M || m.bSimUpdateNav) {
    m.bSimUpdateNav = FALSE;
    if (!s_bStep(bReverse)) {
      // The cancel is reported before the arrival action, because T_VECTRO_vStartSimKeepfix marks
      // a hold for resuming while navigation is still active.
      T_VECTRO_vSimReport(VECTRO_STATUS_ROVELO_CANCEL, 0);
      T_VECTRO_vSimArrivalAction();
      return;
    }
    const VECTRO_TARGET target = T_VECTRO_tGetRoveloTarget();
    // Measured afresh at each new target, which removes the error built up by subtracting the
    // boat's movement, since a boat off the line covers more than the leg's length.
    m.fSimDistRemaining = s_fLegs(target.u16Index, bReverse) + s_fDist(l.tRoveloCurrentPt, target.tPt);
  } else {
    m.fSimDistRemaining -= s;
    if (m.fSimDistRemaining < 0.0f) m.fSimDistRemaining = 0.0f;
  }
  l.u32DistRemaining = static_cast<U32>(dConvertFromInternal(m.fSimDistRemaining, D_DISTANCE, U_FEET));
  s_vProgress(s);
}

// Like s_vTrack, but the direction comes from bSimReversed, no remaining distance is kept, and
// reaching the end stops the prop without the arrival action.
void s_vContour(float d, float s) {
  VECTRO_LINK& l = L();
  VECTRO_SIM& m = Sim();
  if (m.pSimRovelo == nullptr || m.u32SimIcount == 0) return;
  const bool bReverse = m.bSimReversed != FALSE;
  if (d <= TRACK_ARRIVAL_M || m.bSimUpdateNav) {
    if (!s_bStep(bReverse)) {
      T_VECTRO_vSetPropState(FALSE);
      m.bSimReversed = FALSE;
      m.bSimUpdateNav = FALSE;
      T_VECTRO_vSimReport(VECTRO_STATUS_FTCONTOUR_CANCEL, 0);
      return;
    }
    const U32 idx = T_VECTRO_tGetRoveloTarget().u16Index;
    // With 20 points going forwards, the extension is first asked for at index 14 (20 - 14 = 6);
    // going backwards, at index 6. The test runs just when the target changes.
    const bool bFew = !bReverse ? (m.u32SimIcount - idx <= CONTOUR_EXTEND_POINTS) : (idx <= CONTOUR_EXTEND_POINTS);
    if (bFew) T_VECTRO_vSimReport(VECTRO_STATUS_FTCONTOUR_EXTEND, 0);
  }
  s_vProgress(s);
  const double track = s_dHeadingDeg("ITRK");
  // Adding 360 keeps the angle from going negative: track 10 and bearing 350 give 20. For a
  // distance of 100 metres and an angle of 30 degrees the cross-track value is 50.
  const double angle = std::fmod(track - static_cast<double>(l.u32Bearing) + 360.0, 360.0);
  s_vDistance("IXTE", static_cast<float>(d * std::sin(angle * M_PI / 180.0)));
  m.bSimUpdateNav = FALSE;
}

U32 s_u32Inip(void) { return T_VECTRO_u32FetchU32(FCID("INIP"), 0); }

void s_vRoute(float d) {
  VECTRO_SIM& m = Sim();
  bool bHold = false;
  U32 before = 0;
  const ROUTE* r = ACCESSORIES_SEAM(T_NAV_vGetCurrentRoute)();
  if (d <= TRACK_ARRIVAL_M) {
    // The index and the hold icon are read before the arrival is handled, because that may move
    // the route on to another waypoint.
    before = s_u32Inip();
    if (r != nullptr && before < r->nCount && before < NAV_MAX_ROUTE_POINTS) {
      WAYPOINT w;
      memset(&w, 0, sizeof w);
      T_NAV_vCopyWaypoint(r->anWaypoint[before], &w);
      bHold = w.u8Status != NAV_KIND_FREE && w.u8Icon == VECTRO_KEEPFIX_ICON;
    }
    ACCESSORIES_SEAM(T_NAV_vOnArrival)(nullptr);
  } else if (m.bSimUpdateNav) {
    m.bSimUpdateNav = FALSE;
    before = s_u32Inip();
  } else {
    return;
  }
  // Fetched again, since handling the arrival can end or change the route. A null route gives
  // count 0, so r is not used below.
  r = ACCESSORIES_SEAM(T_NAV_vGetCurrentRoute)();
  const U32 count = r != nullptr ? r->nCount : 0;
  // With 5 waypoints, arriving at index 3 goes on and arriving at index 4, the last, ends the
  // route.
  bool bGoesOn = before >= 1 && before + 1 < count;
  if (bGoesOn) {
    const U32 now = s_u32Inip();
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    if (now < count && now < NAV_MAX_ROUTE_POINTS) T_NAV_vCopyWaypoint(r->anWaypoint[now], &w);
    if (w.u8Status != NAV_KIND_FREE)
      T_VECTRO_vSetTargetPt(w.pt);
    else
      bGoesOn = false;
  }
  if (!bGoesOn) T_VECTRO_vSimReport(VECTRO_STATUS_ROUTE_CANCEL, 0);
  // A hold waypoint starts a hold in place of the arrival action. In mid-route no cancel has been
  // reported, so the hold can be resumed from.
  if (bHold)
    T_VECTRO_vStartSimKeepfix();
  else if (!bGoesOn)
    T_VECTRO_vSimArrivalAction();
}

// Both positions are updated before the early returns, so movement under autopilot or during a
// hold is not added to the track's distance afterwards.
void s_vNavigationStep(void) {
  VECTRO_LINK& l = L();
  VECTRO_SIM& m = Sim();
  m.tRoveloPreviousPt = l.tRoveloCurrentPt;
  l.tRoveloCurrentPt = s_ptBoat();
  if (l.bAutoPilotActive) return;
  const float d = s_fDist(l.tRoveloCurrentPt, T_VECTRO_tGetRoveloTarget().tPt);
  const float s = s_fDist(m.tRoveloPreviousPt, l.tRoveloCurrentPt);
  if (l.eActiveMode == VECTRO_GOTO_KEEPFIX_MODE) {
    if (d <= GOTO_ARRIVAL_M) s_vArriveAtHold();
    return;
  }
  if (l.bKeepfixActive) return;
  switch (l.eActiveMode) {
    case VECTRO_ROVELO_REV_MODE:
    case VECTRO_ROVELO_FWD_MODE:
      s_vTrack(d, s);
      break;
    case VECTRO_GOTO_WAYPT_MODE:
      if (d <= GOTO_ARRIVAL_M) {
        T_VECTRO_vSimReport(VECTRO_STATUS_GOWAYPT_CANCEL, 0);
        T_VECTRO_vSimArrivalAction();
      }
      break;
    case VECTRO_ROUTE_FWD_MODE:
    case VECTRO_ROUTE_REV_MODE:
      s_vRoute(d);
      break;
    case CONTOUR_MODE:
    case VECTRO_CIRCLE_MODE:
      s_vContour(d, s);
      break;
    default:
      break;
  }
}

void s_vStowDeploy(void) {
  VECTRO_LINK& l = L();
  VECTRO_SIM& m = Sim();
  if (l.eMotorState != NG_DEPLOYING && l.eMotorState != NG_STOWING) return;
  // Counts while the motor moves and is cleared on completion; with a limit of 9, the tenth tick
  // passes.
  if (++m.u32SimStowDeploy <= STOW_DEPLOY_TICKS) return;
  if (l.eMotorState == NG_DEPLOYING) {
    T_VECTRO_vSimReport(VECTRO_STATUS_MOTOR_STATE, NG_DEPLOYED);
    // The trim from the last TRIM_STOP, or 50 if there was none since the start, comes back. The
    // lockouts lift if it lies above the lockout position; otherwise they stay until s_vTrim
    // passes it.
    l.u8TrimPosition = m.u8SimPrevTrim;
    if (l.u8LockoutTrimPos < m.u8SimPrevTrim) {
      T_VECTRO_vSetPropLockout(FALSE);
      T_VECTRO_vSetCmdLockout(FALSE);
    }
  } else {
    T_VECTRO_vSimReport(VECTRO_STATUS_MOTOR_STATE, NG_STOWED);
    T_VECTRO_vSetPropLockout(TRUE);
    T_VECTRO_vSetCmdLockout(TRUE);
  }
  m.u32SimStowDeploy = 0;
}

}  // namespace

void T_VECTRO_vSimArrivalAction(void) {
  VECTRO_LINK& l = L();
  if (l.eArrivalMode == QZOPT_ENDWITH_KEEPFIX) {
    T_VECTRO_vStartSimKeepfix();
  } else if (l.eArrivalMode == QZOPT_ENDWITH_AUTOPILOT) {
    // Unless SATO is 0, autopilot goes on along the last bearing: 123.46 degrees becomes 1235
    // tenths, is held as 123 and reported as 124. With SATO at 0 the present motor heading is
    // kept.
    if (T_VECTRO_u32FetchU32(FCID("SATO"), 1) != 0) {
      l.s32MotorHeading = static_cast<S32>(std::lround(s_dHeadingDeg("IBRG") * 10.0));
    }
    const S32 hdg = l.s32MotorHeading / 10;
    s_vHeading("IHDG", hdg);
    T_VECTRO_vSimReport(VECTRO_STATUS_AUTOPILOT, static_cast<U16>(hdg + 1));
  } else {
    GMSG_VECTRO_CMD c{QZ_CMD_SET_PROP, 0, 0};
    T_VECTRO_vSimulateGmsg(GMSG_ID_VECTRO_COMMAND, &c);
  }
}

void T_VECTRO_vSimTick(void) {
  VECTRO_LINK& l = L();
  if (!l.bSimulatedVectro) return;
  if (l.bNavigationActive || l.bAutoPilotActive) s_vNavigationStep();
  if (l.bUnitFound) s_vStowDeploy();
}

// Sets up the link as if a deployed motor had just been found, without going through the stow and
// deploy ticks.
void T_VECTRO_vStartSimulator(void) {
  VECTRO_LINK& l = L();
  VECTRO_SIM& m = Sim();
  l.bFirstTimeFound = l.bStartUp = FALSE;
  l.u16VectroSwVersion = l.u16RemoteSwVersion = SIM_VERSION;
  l.bPreviouslyFound = l.bUnitFound = TRUE;
  T_VECTRO_vSetSimulated(TRUE);
  T_VECTRO_vRegisterSettingsMenus(TRUE);
  T_VECTRO_vSetupDynamicMenuItems();
  s_vU32("IPUF", TRUE);
  T_VECTRO_bCheckNavAllowed();
  l.eMotorType = QZ_MT_OSTRANE;
  l.eMotorState = NG_DEPLOYED;
  s_vU32("IPMT", QZ_MT_OSTRANE);
  s_vU32("IPMS", NG_DEPLOYED);
  T_VECTRO_vSetAllUpTrimPos(NG_SHAFT_60);
  T_VECTRO_vSetupMotorStateMenus();
  // 50 is the lowest trim s_vTrim allows and lies above each lockout position in
  // T_VECTRO_vSetAllUpTrimPos, which agrees with the lockouts being lifted below. The remembered
  // trim is set too, so a first stow and deploy returns here.
  l.u8TrimPosition = 50;
  m.u8SimPrevTrim = 50;
  l.bBackTrackAllowed = TRUE;
  T_VECTRO_vSetPropLockout(FALSE);
  T_VECTRO_vSetCmdLockout(FALSE);
  s_vU32("IPPL", FALSE);
  // Asked a second time because the motor state and the lockouts have been set since the first
  // call.
  T_VECTRO_bCheckNavAllowed();
  s_vU32("IPVR", TRUE);
  s_vU32("IP30", TRUE);
  l.bVectroGpsSharing = FALSE;
  l.u32VectroVersion = 3;
  T_VECTRO_vWriteQuietU32(FCID("IPJG"), FALSE);
  T_VECTRO_vSubscribe(FCID("IPJG"));
  T_VECTRO_vSubscribe(FCID("IPMH"));
  T_VECTRO_vSetPropThrust(14);
  l.bAutoPropOn = static_cast<BOOLEAN>(T_VECTRO_u32FetchU32(FCID("SIAP"), 0) & 0xFF);
  ACCESSORIES_SEAM(T_NAV_ALARM_vSetNavUIRawNoteWithTimeout)("Vectro Connected", 5);
  log_me("motor link: simulated motor switched on (run state %u)", static_cast<unsigned>(l.u32SystemState));
}
