// The simulated motor's answers: commands become status changes, the unit's go-to, track,
// contour and route requests become the motor's announcements (processed at once, no replies),
// and the simulator keeps its own copy of the followed track for the tick (t_vectro_simtick).
#include "accessories/motor/t_vectro_sim.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_navdata.h"
#include "accessories/motor/u_nav_vectro.h"
#include "board/util/u_convert.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_sort.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_services.h"

namespace {

// Plays the motor's side of the link: T_VECTRO_vSimulateGmsg picks a handler, which changes the
// link's flags, writes database items and announces the result through T_VECTRO_vSimReport.
// Handlers nest on one call stack, because s_vCmd feeds further commands back into
// T_VECTRO_vSimulateGmsg before it returns. Messages from other threads are packed by
// T_VECTRO_bPostToSimulator and played later by T_VECTRO_vPlayPosted. This object and VECTRO_LINK
// carry the state from one command to the next and to the tick. A new navigation ends what runs
// first, then sets origin and target, then deals with the prop.
VECTRO_SIM s_tSim;
// The thread that runs the link task's loop (none before its start and after its end).
std::atomic<std::thread::id> s_tTaskThread{};

// A message of another task for the simulated motor, copied whole: the body, then the points
// of a track or the waypoints of a route (the body's array then points at that copy).
struct SIM_REQUEST {
  // Tells which member of the union is valid; T_VECTRO_vPlayPosted passes both on to
  // T_VECTRO_vSimulateGmsg, which casts by this id.
  U32 u32MsgId;
  union {
    GMSG_VECTRO_CMD tCmd;
    GMSG_VECTRO_CFGITEM tConfig;
    GMSG_VCTR_U_WAYPOINT tWaypoint;
    GMSG_VCTR_U_ROVELO tRovelo;
    GMSG_VCTR_U_ROUTE tRoute;
  } body;
};
// T_VECTRO_bPostToSimulator asks for two blocks in turn with this limit, so a caller can be held
// for about 4000 ms before its message is dropped.
constexpr U32 MAIL_WAIT_MS = 2000;

VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

constexpr U32 P_MOTOR = P_NORMAL;
constexpr U16 NO_SLOT = 0xFFFF;
// A go-to with this bit starts afresh where s_vGoTo would otherwise add it to the running
// navigation.
constexpr U32 FLAG_NO_ROUTE_ADD = 0x10000;
constexpr U32 STEER_LEFT = 1, STEER_RIGHT = 2, STEER_CONTINUE = 3;
constexpr U32 TRIM_DOWN = 1, TRIM_UP = 2, TRIM_CONTINUE = 3, TRIM_STOP = 4;
// Bits 0x20000 and 0x80000 together, which s_vClearRoute tests one by one for a temporary unified
// route.
constexpr U32 ROUTE_SAVE_PARAM = 0xA0000;

// The command is carried out before this returns, so the flags and items it changes are already up
// to date on the caller's next line.
void s_vCmd(U32 u32Cmd, U32 u32P1) {
  GMSG_VECTRO_CMD c{u32Cmd, u32P1, 0};
  T_VECTRO_vSimulateGmsg(GMSG_ID_VECTRO_COMMAND, &c);
}
void s_vPropOnWhenAuto(void) {
  if (L().bAutoPropOn) s_vCmd(QZ_CMD_SET_PROP, 1);
}
// The array reference takes a four-character item name plus its terminator, so a name of another
// length does not compile.
void s_vHeadingItem(const char (&id)[5], double dDegrees) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id),
                                    static_cast<float>(dConvertToInternal(dDegrees, D_HEADING, U_DEG_TRUE)), P_MOTOR,
                                    D_HEADING, nullptr, DB_NEVER_EXPIRES);
}
void s_vU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

POINT s_ptBoat(void) {
  S32 x = 0, y = 0;
  H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr);
  return POINT{x, y};
}
// The boat's position into a body's origin (left as it was when it does not convert).
void s_vOrigin(S32* ps32X, S32* ps32Y) {
  const POINT boat = s_ptBoat();
  S32 x = 0, y = 0;
  if (T_VECTRO_bPointToWire(&boat, &x, &y)) {
    *ps32X = x;
    *ps32Y = y;
  }
}

BOOLEAN s_bHoldRuns(void) { return L().bKeepfixActive; }
void s_vCancelHold(void) { T_VECTRO_vSimReport(VECTRO_STATUS_KEEPFIX_CANCEL, 0); }

// The end of whatever runs before a new navigation of the simulator.
void s_vEndBeforeNew(bool bTrack) {
  const VECTRO_LINK& l = L();
  if (l.bNavigationActive) {
    // A track that follows a running contour starts without a cancel for the contour. Other
    // navigation is cancelled, a recording included, since bAllowREC is FALSE.
    if (!(bTrack && l.bFTContourActive)) T_VECTRO_bCancelActiveMode(FALSE);
  } else if (l.bAutoPilotActive) {
    T_VECTRO_vSimReport(VECTRO_STATUS_AUTOPILOT, 0);
  }
}

// Turns the motor heading, held in tenths of a degree, by 20 (2 degrees) per command.
// STEER_CONTINUE repeats the direction kept in ePrevSteer; an unknown value, or a continue with
// nothing to repeat, clears it and leaves the heading alone. A running hold ends first, even when
// no turn follows.
void s_vSteer(U32 u32Param) {
  VECTRO_LINK& l = L();
  if (s_bHoldRuns()) s_vCancelHold();
  U32 dir = u32Param;
  if (u32Param == STEER_CONTINUE) dir = s_tSim.ePrevSteer;
  S32 h = l.s32MotorHeading;
  if (dir == STEER_LEFT) {
    h -= 20;
    // Wraps to the left of north: 10 (1 degree) becomes -10 and then 3590 (359 degrees).
    if (h < 0) h += 3600;
  } else if (dir == STEER_RIGHT) {
    h += 20;
    if (h > 3600) h -= 3600;
  } else {
    s_tSim.ePrevSteer = 0;
    return;
  }
  s_tSim.ePrevSteer = dir;
  l.s32MotorHeading = h;
  H_DATABASE_bUpdateEverythingS32(FCID("IPMH"), h, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The held heading follows the motor while autopilot is on. IPAH carries whole degrees plus one,
  // the same form START_AUTOPILOT reports: heading 1234 gives IPAO 123 and IPAH 124.
  if (l.bAutoPilotActive) {
    s_vHeadingItem("IHDG", h / 10);
    s_vU32("IPAO", static_cast<U32>(h / 10));
    s_vU32("IPAH", static_cast<U32>(h / 10 + 1));
  }
}

// Moves the trim by 5 per command, down to 50 at most and up to u8AllUpTrimPos at most, with the
// motor deployed. Crossing u8LockoutTrimPos switches the prop and command lockouts together.
// TRIM_CONTINUE repeats the direction in ePrevTrimCmd.
void s_vTrim(U32 u32Param) {
  VECTRO_LINK& l = L();
  if (l.eMotorState != NG_DEPLOYED) return;
  U32 dir = u32Param;
  if (u32Param == TRIM_CONTINUE) dir = s_tSim.ePrevTrimCmd;
  if (dir == TRIM_DOWN) {
    s_tSim.ePrevTrimCmd = dir;
    const U32 t = l.u8TrimPosition + 5u;
    if (t > 49) {
      l.u8TrimPosition = 50;
      return;
    }
    l.u8TrimPosition = static_cast<U8>(t);
    // The lockouts lift strictly above the lockout position: with it at 12, going from 10 to 15
    // lifts them, while going from 7 to 12 does not.
    if (l.bInPropLockout && l.u8TrimPosition > l.u8LockoutTrimPos) {
      T_VECTRO_vSetPropLockout(FALSE);
      T_VECTRO_vSetCmdLockout(FALSE);
    }
  } else if (dir == TRIM_UP) {
    s_tSim.ePrevTrimCmd = dir;
    // Tested before subtracting, so that a step cannot pass the all-up position: with it at 6,
    // trim 10 goes to 6 instead of 5.
    if (l.u8TrimPosition <= l.u8AllUpTrimPos + 4u)
      l.u8TrimPosition = l.u8AllUpTrimPos.load();
    else
      l.u8TrimPosition = static_cast<U8>(l.u8TrimPosition - 5);
    // Standing on the lockout position already locks: with it at 12, going from 17 to 12 sets both
    // lockouts. A hold is cancelled on its own; otherwise the active mode ends, a recording goes
    // on, and the prop is switched off.
    if (!l.bInPropLockout && l.u8TrimPosition <= l.u8LockoutTrimPos) {
      T_VECTRO_vSetPropLockout(TRUE);
      T_VECTRO_vSetCmdLockout(TRUE);
      if (s_bHoldRuns()) {
        s_vCancelHold();
      } else {
        T_VECTRO_bCancelActiveMode(TRUE);
        T_VECTRO_vSetPropState(FALSE);
      }
    }
  } else {
    // s_vStowDeploy puts this trim back when the motor is deployed again, so a new position is
    // remembered once TRIM_STOP arrives and not while the trim still moves.
    if (u32Param == TRIM_STOP) s_tSim.u8SimPrevTrim = l.u8TrimPosition;
    s_tSim.ePrevTrimCmd = 0;
  }
}

// A route that is not both temporary and unified is saved if the parameter equals
// ROUTE_SAVE_PARAM. A temporary unified one is deleted if 0x20000 is set without 0x80000:
// parameter 0x20000 deletes it, 0xA0000 keeps it.
void s_vClearRoute(U32 u32Param) {
  VECTRO_LINK& l = L();
  if (!(l.bRouteIsTemporary && l.bRouteFromUnified)) {
    if (u32Param == ROUTE_SAVE_PARAM) ACCESSORIES_SEAM(T_NAV_vSaveCurrentRoute)();
  } else if ((u32Param & 0x20000) != 0 && (u32Param & 0x80000) == 0) {
    T_NAV_bDeleteRoute(l.u16ActiveRouteNdx, TRUE);
  }
  // Comes after the save or the delete, because both work on the route that is still the current
  // one.
  ACCESSORIES_SEAM(T_NAV_vEndNavigationNow)();
}

// Saves a waypoint without starting a hold, at the cursor when ICAC is valid and set, otherwise at
// the boat. SWID is the running number shared with T_VECTRO_vStartSimKeepfix, so both draw names
// from one sequence: a stored 7 becomes 8 and gives KF008.
void s_vMarkHold(void) {
  S32 id = 0;
  H_DATABASE_bFetchS32(FCID("SWID"), &id, nullptr, nullptr);
  id++;
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), id, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  char name[16];
  snprintf(name, sizeof name, "KF%03d", static_cast<int>(id));
  BOOLEAN bCursor = FALSE, bValid = FALSE;
  POINT at = s_ptBoat();
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, &bValid, nullptr) && bValid && bCursor) {
    S32 x = 0, y = 0;
    H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr);
    H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr);
    at = POINT{x, y};
  }
  BOOLEAN bMarked = FALSE;
  ACCESSORIES_SEAM(T_NAV_vHandleNamedMarkWithIcon)(name, VECTRO_KEEPFIX_ICON, &at, &bMarked);
}

// Carries out one command; an unknown one is dropped without a report. Skip, reverse and next set
// bSimUpdateNav, which makes the tick change target without waiting for the boat to arrive.
void s_vCommand(const GMSG_VECTRO_CMD* c) {
  VECTRO_LINK& l = L();
  const U32 p1 = c->u32CmdParam1;
  switch (c->u32Command) {
    case QZ_CMD_SKIP_NEXT_ROUTEPT:
      ACCESSORIES_SEAM(T_NAV_vSkipCurrentRouteWaypoint)();
      s_tSim.bSimUpdateNav = TRUE;
      break;
    case QZ_CMD_REVERSE_NAV:
      // A paused navigation is resumed first, so that the reversal below meets a running one with
      // its earlier thrust restored.
      if (l.bNavigationPaused) T_VECTRO_vResumeSimNav();
      if (l.bFTContourActive) {
        U_NAV_VECTRO_vReverseFTC();
        T_VECTRO_vSimReport(VECTRO_STATUS_FTCONTOUR_REVERSE, 0);
      } else if (l.bRouteActive) {
        T_VECTRO_vSimReport(VECTRO_STATUS_ROUTE_REVERSE, 0);
      } else if (l.bPlayBackActive) {
        const U16 t = T_VECTRO_tGetRoveloTarget().u16Index;
        // Going back starts towards the point before the present target: target 5 gives 4, and 0
        // stays 0 instead of wrapping to 65535.
        T_VECTRO_vSimReport(VECTRO_STATUS_ROVELO_REVERSE, t == 0 ? 0 : static_cast<U16>(t - 1));
      }
      s_tSim.bSimUpdateNav = TRUE;
      // Gives the direction to s_vContour; s_vTrack goes by the active mode instead.
      s_tSim.bSimReversed = s_tSim.bSimReversed ? FALSE : TRUE;
      break;
    case QZ_CMD_STOP_GOTO:
      // The prop stops if something was really ended, so a stop with nothing running leaves it as
      // it is.
      if (T_VECTRO_bCancelActiveMode(FALSE)) T_VECTRO_vSetPropState(FALSE);
      break;
    case QZ_CMD_START_KEEPFIX:
      T_VECTRO_vStartSimKeepfix();
      break;
    case QZ_CMD_STOP_KEEPFIX:
      s_vCancelHold();
      T_VECTRO_vSetPropState(FALSE);
      // The hold had set the thrust to 0; this puts back the value saved when it started.
      T_VECTRO_vSetPropThrust(s_tSim.u8PrevThrust);
      break;
    case QZ_CMD_START_AUTOPILOT: {
      const S32 hdg = l.s32MotorHeading / 10;
      s_vHeadingItem("IHDG", hdg);
      // One is added because parameter 0 means autopilot off: north, heading 0, is reported as 1,
      // and 123 degrees as 124.
      T_VECTRO_vSimReport(VECTRO_STATUS_AUTOPILOT, static_cast<U16>(hdg + 1));
      if (l.bAutoPropOn) T_VECTRO_vSetPropState(TRUE);
      break;
    }
    case QZ_CMD_START_AP_HEADING:
      T_VECTRO_vSimReport(VECTRO_STATUS_AUTOPILOT, static_cast<U16>(p1 & 0xFFFF));
      if (l.bAutoPropOn) T_VECTRO_vSetPropState(TRUE);
      break;
    case QZ_CMD_STOP_AUTOPILOT:
      T_VECTRO_vSimReport(VECTRO_STATUS_AUTOPILOT, 0);
      T_VECTRO_vSetPropState(FALSE);
      break;
    case QZ_CMD_SET_PROP:
      T_VECTRO_vWriteQuietU32(FCID("IPRP"), p1 & 0xFF);
      break;
    case QZ_CMD_MARK_KEEPFIX:
      s_vMarkHold();
      break;
    case QZ_CMD_RESUME_NAV:
      T_VECTRO_vResumeSimNav();
      break;
    case QZ_CMD_SET_THRUST:
      l.u8PropThrust = static_cast<U8>(p1 & 0xFF);
      // The item holds half the thrust value: 20 is written as 10.0 and 14 as 7.0.
      T_VECTRO_vWriteQuietFloat(FCID("IPPT"), static_cast<float>(p1) * 0.5f);
      if (l.bHighSpeedBypassActive) T_VECTRO_vSimReport(VECTRO_STATUS_HISPEED_BYPASS, 0);
      break;
    case QZ_CMD_SET_CRUISE:
      if (l.bCruiseControlActive) {
        // Thrust 20 gives factor 1.0 and so 1.34112; thrust 10 gives half of that. s_vConfig goes
        // the other way, from an IPCT value to a thrust.
        const float f = static_cast<float>(l.u8PropThrust) * 0.05f;
        T_VECTRO_vWriteQuietFloat(FCID("IPCT"), static_cast<float>(static_cast<double>(f) * 1.34112));
      }
      if (s_bHoldRuns()) s_vCancelHold();
      break;
    case QZ_CMD_CLR_ROUTE_CONFIRM:
      s_vClearRoute(p1);
      break;
    case QZ_CMD_UNIFIED_NEXT_ROUTEPT:
      ACCESSORIES_SEAM(T_NAV_vUnifiedNextRouteWaypoint)(l.u16ActiveRouteNdx);
      s_tSim.bSimUpdateNav = TRUE;
      break;
    case QZ_CMD_RECORD_CONFIRM:
      if (p1 != 0)
        T_VECTRO_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE);
      else
        ACCESSORIES_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(T_VECTRO_pcBoxText(Save_Current_Rovelo));
      break;
    case QZ_CMD_STOW_MOTOR:
      // Stowing starts from deployed or paused and is refused in other states. The lockouts are
      // set at once, while s_vStowDeploy finishes the movement some ticks later.
      if (l.eMotorState != NG_DEPLOYED && l.eMotorState != NG_PAUSED) break;
      T_VECTRO_vSimReport(VECTRO_STATUS_MOTOR_STATE, NG_STOWING);
      T_VECTRO_vSetPropLockout(TRUE);
      T_VECTRO_vSetCmdLockout(TRUE);
      if (s_bHoldRuns()) {
        s_vCancelHold();
      } else if (T_VECTRO_bCancelActiveMode(TRUE)) {
        T_VECTRO_vSetPropState(FALSE);
      }
      break;
    case QZ_CMD_DEPLOY_MOTOR:
      if (l.eMotorState == NG_STOWED || l.eMotorState == NG_PAUSED)
        T_VECTRO_vSimReport(VECTRO_STATUS_MOTOR_STATE, NG_DEPLOYING);
      break;
    case QZ_CMD_PAUSE_STOWDEPLOY:
      // The tick count in u32SimStowDeploy is not cleared here, so a movement paused after 4 ticks
      // needs 6 more once it goes on.
      if (l.eMotorState == NG_DEPLOYING || l.eMotorState == NG_STOWING)
        T_VECTRO_vSimReport(VECTRO_STATUS_MOTOR_STATE, NG_PAUSED);
      break;
    case QZ_CMD_STEER:
      s_vSteer(p1);
      break;
    case QZ_CMD_TRIM:
      s_vTrim(p1);
      break;
    case QZ_CMD_TOGGLE_HSB:
      if (s_tSim.u32HSBon != 0) {
        T_VECTRO_vSetPropThrust(s_tSim.u32HSBon - 1);
        T_VECTRO_vSimReport(VECTRO_STATUS_HISPEED_BYPASS, 0);
        s_tSim.u32HSBon = 0;
      } else {
        // Thrust plus one, so that a bypass begun at thrust 0 still differs from no bypass: 14 is
        // kept as 15, and 0 as 1. The next toggle subtracts the one again.
        s_tSim.u32HSBon = l.u8PropThrust + 1u;
        T_VECTRO_vSetPropThrust(20);
        T_VECTRO_vSimReport(VECTRO_STATUS_HISPEED_BYPASS, 1);
      }
      break;
    default:
      break;
  }
}

// Starts a go-to, or adds it to the route when a hold, go-to or route is in force and
// FLAG_NO_ROUTE_ADD is clear. The mode is tested before anything is ended, since ending it would
// remove the navigation the waypoint is to join.
void s_vGoTo(GMSG_VCTR_U_WAYPOINT* g) {
  VECTRO_LINK& l = L();
  const U32 m = l.eActiveMode;
  if ((g->u32commFlags & FLAG_NO_ROUTE_ADD) == 0 &&
      (m == VECTRO_KEEPFIX_MODE || m == VECTRO_GOTO_WAYPT_MODE || m == VECTRO_GOTO_KEEPFIX_MODE ||
       m == VECTRO_ROUTE_FWD_MODE || m == VECTRO_ROUTE_REV_MODE)) {
    T_VECTRO_bProcessRouteAddGmsg(g);
    return;
  }
  s_vEndBeforeNew(false);
  // Written into the message before it is processed, so that the announcement carries the boat's
  // present position as its origin.
  s_vOrigin(&g->s32OriginPtX, &g->s32OriginPtY);
  POINT target{0, 0};
  if (T_VECTRO_bWireToPoint(g->s32coordX, g->s32coordY, &target)) T_VECTRO_vSetTargetPt(target);
  if ((g->u32commFlags & VECTRO_FLAG_HOLD) != 0) {
    T_VECTRO_bProcessGoToKeepfix(g);
    // A go-to that ends in a hold sets thrust 20 and switches the prop on whatever bAutoPropOn
    // says; a plain go-to leaves the thrust and obeys that setting.
    l.u8PropThrust = 20;
    s_vCmd(QZ_CMD_SET_THRUST, 20);
    s_vCmd(QZ_CMD_SET_PROP, 1);
  } else {
    T_VECTRO_bProcessGoToWaypoint(g);
    s_vPropOnWhenAuto();
  }
}

// Forwards: legs from the target to the last; backwards: legs before the target.
float s_fLegsLeft(U32 u32Target, bool bReversed) {
  float sum = 0.0f;
  const U32 n = s_tSim.u32SimIcount;
  // n points have n - 1 legs, and leg i joins points i and i + 1. With 5 points and target 2,
  // forwards adds legs 2 and 3, backwards legs 1 and 0. A target of n or beyond gives 0 in both
  // directions.
  if (n < 2) return 0.0f;
  if (!bReversed) {
    for (U32 i = u32Target; i + 1 < n; i++) sum += s_tSim.afSimSegmentDist[i];
  } else {
    for (U32 i = u32Target; i > 0 && i - 1 < n - 1; i--) sum += s_tSim.afSimSegmentDist[i - 1];
  }
  return sum;
}

void s_vFollow(GMSG_VCTR_U_ROVELO* g) {
  VECTRO_LINK& l = L();
  const U32 f = g->u32commFlags;
  // These flags change a contour that already runs, so nothing is ended and the distances are
  // kept. A reverse flips the direction and asks for a new target on the next tick; an extend
  // without a reverse returns to forwards.
  if ((f & (VECTRO_FLAG_EXTEND | VECTRO_FLAG_OFFSET | VECTRO_FLAG_REVERSED)) != 0) {
    T_VECTRO_bProcessContourUpdate(g);
    if ((f & VECTRO_FLAG_REVERSED) != 0) {
      s_tSim.bSimUpdateNav = TRUE;
      s_tSim.bSimReversed = s_tSim.bSimReversed ? FALSE : TRUE;
    } else if ((f & VECTRO_FLAG_EXTEND) != 0) {
      s_tSim.bSimReversed = FALSE;
    }
    return;
  }
  const bool bContour = (f & (VECTRO_FLAG_CONTOUR | VECTRO_FLAG_CIRCLE)) != 0;
  s_vEndBeforeNew(!bContour);
  s_vOrigin(&g->s32OriginPtX, &g->s32OriginPtY);
  l.u32DistRemaining = 0;
  s_tSim.fSimDistTraveled = 0.0f;
  H_DATABASE_bUpdateEverythingFloat(FCID("IDST"), 0.0f, P_MOTOR, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  s_tSim.bSimReversed = FALSE;
  if (!bContour) {
    T_VECTRO_bProcessRoveloFollow(g);
    s_tSim.bSimFirstArrival = FALSE;
    POINT origin{0, 0};
    T_VECTRO_bWireToPoint(g->s32OriginPtX, g->s32OriginPtY, &origin);
    const VECTRO_TARGET target = T_VECTRO_tGetRoveloTarget();
    POINT targetPt = target.tPt;
    // The stretch from the boat to the first target is not one of the track's legs, so it is
    // measured apart and added to them below.
    s_tSim.fSimInterceptDist = T_NAV_fDistanceBetweenPoints(&origin, &targetPt);
    if (l.eActiveMode == VECTRO_ROVELO_REV_MODE) s_tSim.bSimReversed = TRUE;
    // Read after T_VECTRO_bProcessRoveloFollow, since the announcement is what gives
    // T_VECTRO_vSimKeepRovelo the new track. Without a copy the count is 0 and no leg is measured.
    const U32 n = s_tSim.u32SimIcount;
    for (U32 i = 1; i < n && s_tSim.pSimRovelo != nullptr; i++) {
      s_tSim.afSimSegmentDist[i - 1] =
          T_NAV_fDistanceBetweenPoints(&s_tSim.pSimRovelo->aTrackPoints[i], &s_tSim.pSimRovelo->aTrackPoints[i - 1]);
    }
    // With legs of 100, 50 and 30 metres, target 1 forwards and 20 metres to reach it, 50 + 30 +
    // 20 = 100 metres remain. The simulator counts on in metres; the link gets feet.
    const float remaining = s_fLegsLeft(target.u16Index, s_tSim.bSimReversed != FALSE) + s_tSim.fSimInterceptDist;
    s_tSim.fSimDistRemaining = remaining;
    l.u32DistRemaining = static_cast<U32>(dConvertFromInternal(remaining, D_DISTANCE, U_FEET));
    H_DATABASE_bUpdateEverythingFloat(FCID("IDST"), s_tSim.fSimDistTraveled, P_MOTOR, D_DISTANCE, nullptr,
                                      DB_NEVER_EXPIRES);
  } else {
    T_VECTRO_bProcessContourFollow(g);
  }
  s_vPropOnWhenAuto();
}

void s_vRoute(GMSG_VCTR_U_ROUTE* g) {
  s_vEndBeforeNew(false);
  s_vOrigin(&g->s32OriginPtX, &g->s32OriginPtY);
  T_VECTRO_bProcessRouteFollow(g);
  const U32 at = T_VECTRO_u32FetchU32(FCID("INIP"), 0);
  const ROUTE* r = ACCESSORIES_SEAM(T_NAV_vGetCurrentRoute)();
  // INIP is read after the processing and checked against the route's count and the array size.
  // With a bad index or a freed waypoint the target stays as it was.
  if (r != nullptr && at < r->nCount && at < NAV_MAX_ROUTE_POINTS) {
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    T_NAV_vCopyWaypoint(r->anWaypoint[at], &w);
    if (w.u8Status != NAV_KIND_FREE) T_VECTRO_vSetTargetPt(w.pt);
  }
  s_vPropOnWhenAuto();
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
}

void s_vConfig(const GMSG_VECTRO_CFGITEM* c) {
  if (c->tConfigId != FCID("IPCT")) return;
  // Scales 30 to thrust 20 and rounds to the nearest step: 10 gives 200 / 3 = 66, plus 5 is 71,
  // divided by 10 is 7. Higher values are capped at 20.
  U32 t = (c->u32ConfigValu * 20u / 3u + 5u) / 10u;
  if (t > 20) t = 20;
  L().u8PropThrust = static_cast<U8>(t);
  s_vCmd(QZ_CMD_SET_THRUST, t);
}

}  // namespace

VECTRO_SIM& T_VECTRO_Sim(void) { return s_tSim; }

void T_VECTRO_vSimulatorTaskRuns(BOOLEAN bRuns) {
  // Stores the id of the calling thread, so the link task has to make this call itself. It is
  // atomic because other tasks read it in T_VECTRO_bOffLinkTask.
  s_tTaskThread.store(bRuns ? std::this_thread::get_id() : std::thread::id{});
}

BOOLEAN T_VECTRO_bOffLinkTask(void) {
  const std::thread::id task = s_tTaskThread.load();
  return task != std::thread::id{} && task != std::this_thread::get_id() ? TRUE : FALSE;
}

// Copies the message into one pool block, with the array elements right behind the SIM_REQUEST,
// and posts it by way of a second block. The sender's message is no longer needed after the
// return.
BOOLEAN T_VECTRO_bPostToSimulator(U32 eMsgID, const void* pMsg) {
  if (pMsg == nullptr || !T_VECTRO_bOffLinkTask()) return FALSE;
  U32 u32Body = 0;
  const C_DYNAMIC_ARRAY* pArray = nullptr;
  U32 u32Element = 0;
  switch (eMsgID) {
    case GMSG_ID_VECTRO_COMMAND:
      u32Body = sizeof(GMSG_VECTRO_CMD);
      break;
    case GMSG_ID_VECTRO_CONFIG_ITEM:
      u32Body = sizeof(GMSG_VECTRO_CFGITEM);
      break;
    case GMSG_ID_VCTR_U_GOTO_WAYPOINT:
      u32Body = sizeof(GMSG_VCTR_U_WAYPOINT);
      break;
    case GMSG_ID_VCTR_U_FOLLOW_ROVELO:
      u32Body = sizeof(GMSG_VCTR_U_ROVELO);
      pArray = &static_cast<const GMSG_VCTR_U_ROVELO*>(pMsg)->daPoints;
      u32Element = sizeof(S32);
      break;
    case GMSG_ID_VCTR_U_FOLLOW_ROUTE:
      u32Body = sizeof(GMSG_VCTR_U_ROUTE);
      pArray = &static_cast<const GMSG_VCTR_U_ROUTE*>(pMsg)->daWaypts;
      u32Element = sizeof(GMSG_VCTR_U_WAYPOINT);
      break;
    default:
      return FALSE;  // the simulated motor does not answer it: nothing to move
  }
  // A null element pointer or a count of zero or less is treated as an empty array, so a negative
  // count cannot turn into a huge block size.
  const U32 u32Count =
      pArray != nullptr && pArray->pElements != nullptr && pArray->nElements > 0 ? static_cast<U32>(pArray->nElements) : 0;
  const U32 u32Size = static_cast<U32>(sizeof(SIM_REQUEST)) + u32Count * u32Element;
  // Never waits for ever: the caller may hold the menu's or a message box's lock.
  auto* pRequest = static_cast<SIM_REQUEST*>(H_MEMORY_pvMallocWithin(u32Size, MAIL_WAIT_MS));
  auto* pMail = pRequest != nullptr ? static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvMallocWithin(sizeof(VECTRO_DATA_MSG),
                                                                                             MAIL_WAIT_MS))
                                    : nullptr;
  // Reached when either block is missing; a request block already obtained is given back. The
  // answer is TRUE although the message is lost, because FALSE would have the caller play it on
  // the wrong thread.
  if (pMail == nullptr) {
    if (pRequest != nullptr) H_MEMORY_vFree(pRequest);
    log_me("[%d]%s: no block for message %u to the simulated motor: dropped", __LINE__, "T_VECTRO_bPostToSimulator",
           static_cast<unsigned>(eMsgID));
    return TRUE;
  }
  memset(pRequest, 0, sizeof *pRequest);
  pRequest->u32MsgId = eMsgID;
  memcpy(&pRequest->body, pMsg, u32Body);
  if (pArray != nullptr) {
    U8* pElements = reinterpret_cast<U8*>(pRequest + 1);
    if (u32Count != 0) memcpy(pElements, pArray->pElements, u32Count * u32Element);
    // Finds the array member by its offset in the sender's body, which serves tracks and routes
    // alike. The copied member still points at the sender's elements, which may be gone when the
    // task plays the request, so it is redirected.
    auto* pCopy = reinterpret_cast<C_DYNAMIC_ARRAY*>(reinterpret_cast<U8*>(&pRequest->body) +
                                                     (reinterpret_cast<const U8*>(pArray) - static_cast<const U8*>(pMsg)));
    pCopy->nElements = static_cast<int>(u32Count);
    pCopy->pElements = u32Count != 0 ? pElements : nullptr;
  }
  memset(pMail, 0, sizeof *pMail);
  pMail->msg.Cmd = CMD_ID_VECTRO;
  pMail->eVectroCmd = VECTRO_CMD_SIMULATE;
  pMail->pMsgData = pRequest;
  L_MBOX_Send(M_VECTRO, pMail, NORMAL_PRIORITY, 0);
  return TRUE;
}

void T_VECTRO_vPlayPosted(const void* pRequest) {
  const auto* p = static_cast<const SIM_REQUEST*>(pRequest);
  if (p == nullptr || !L().bSimulatedVectro) return;  // the simulated motor went meanwhile
  // The copy covers the body alone: its array pointer still leads into the request block, which
  // must therefore stay allocated until this call returns.
  SIM_REQUEST copy = *p;  // the simulator may write into the body (origin fields)
  T_VECTRO_vSimulateGmsg(copy.u32MsgId, &copy.body);
}

// The report is stored before it is processed, so reports raised from inside
// T_VECTRO_vStatusChange come after it in the list. Once 16 are held, the oldest is shifted out.
// Status 3 with parameter 255 is stored as 0x300FF.
void T_VECTRO_vSimReport(VECTRO_STATUS_CHANGE eStatus, U16 u16Param) {
  constexpr U32 KEEP = sizeof s_tSim.au32Reported / sizeof s_tSim.au32Reported[0];
  if (s_tSim.u32Reported == KEEP) {
    memmove(s_tSim.au32Reported, s_tSim.au32Reported + 1, (KEEP - 1) * sizeof(U32));
    s_tSim.u32Reported--;
  }
  s_tSim.au32Reported[s_tSim.u32Reported++] = static_cast<U32>(eStatus) << 16 | u16Param;
  T_VECTRO_vStatusChange(eStatus, u16Param);
}

// The body must match eMsgID, as it is cast without a check. It is not const because the go-to,
// track and route handlers write the boat's position into its origin fields.
void T_VECTRO_vSimulateGmsg(U32 eMsgID, void* pMsg) {
  if (pMsg == nullptr) return;
  switch (eMsgID) {
    case GMSG_ID_VECTRO_COMMAND:
      s_vCommand(static_cast<const GMSG_VECTRO_CMD*>(pMsg));
      break;
    case GMSG_ID_VECTRO_CONFIG_ITEM:
      s_vConfig(static_cast<const GMSG_VECTRO_CFGITEM*>(pMsg));
      break;
    case GMSG_ID_VCTR_U_GOTO_WAYPOINT:
      s_vGoTo(static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsg));
      break;
    case GMSG_ID_VCTR_U_FOLLOW_ROVELO:
      s_vFollow(static_cast<GMSG_VCTR_U_ROVELO*>(pMsg));
      break;
    case GMSG_ID_VCTR_U_FOLLOW_ROUTE:
      s_vRoute(static_cast<GMSG_VCTR_U_ROUTE*>(pMsg));
      break;
    default:  // exports, deletes, name changes...: a simulated motor does not answer them
      break;
  }
}

// Autopilot is looked at before the mode, and one call ends one thing, so a mode active beside
// autopilot would need a second call.
BOOLEAN T_VECTRO_bCancelActiveMode(BOOLEAN bAllowREC) {
  const VECTRO_LINK& l = L();
  if (l.bAutoPilotActive) {
    T_VECTRO_vSimReport(VECTRO_STATUS_AUTOPILOT, 0);
    return TRUE;
  }
  switch (l.eActiveMode) {
    case VECTRO_ROVELO_REV_MODE:
    case VECTRO_ROVELO_FWD_MODE:
      T_VECTRO_vSimReport(VECTRO_STATUS_ROVELO_CANCEL, 255);
      return TRUE;
    case VECTRO_KEEPFIX_MODE:
      T_VECTRO_vSimReport(VECTRO_STATUS_KEEPFIX_CANCEL, 255);
      return TRUE;
    case VECTRO_RECORD_MODE:
      // FALSE tells the caller that nothing ended, so stowing during a recording does not switch
      // the prop off.
      if (bAllowREC) return FALSE;
      T_VECTRO_vSimReport(VECTRO_STATUS_RECORDING, 0);
      return TRUE;
    case VECTRO_GOTO_WAYPT_MODE:
    case VECTRO_GOTO_KEEPFIX_MODE:
      T_VECTRO_vSimReport(VECTRO_STATUS_GOWAYPT_CANCEL, 255);
      return TRUE;
    case VECTRO_ROUTE_FWD_MODE:
    case VECTRO_ROUTE_REV_MODE:
      T_VECTRO_vSimReport(VECTRO_STATUS_ROUTE_CANCEL, 255);
      return TRUE;
    case 9:  // contour
    case VECTRO_CIRCLE_MODE:
      T_VECTRO_vSimReport(VECTRO_STATUS_FTCONTOUR_CANCEL, 255);
      return TRUE;
    default:
      return FALSE;
  }
}

// Holds at a waypoint already stored at the boat's position, or else at a new temporary one, and
// then takes the thrust to 0 with the prop on.
void T_VECTRO_vStartSimKeepfix(void) {
  VECTRO_LINK& l = L();
  const POINT boat = s_ptBoat();
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  const U16 at = T_NAV_nFindWaypointAtPosition(boat, FALSE);
  if (at != NO_SLOT) {
    T_NAV_vCopyWaypoint(at, &w);
  } else {
    S32 id = 0;
    H_DATABASE_bFetchS32(FCID("SWID"), &id, nullptr, nullptr);
    id++;
    H_DATABASE_bUpdateValueS32(FCID("SWID"), id, P_NORMAL);
    snprintf(w.sName, sizeof w.sName, "KF%03d", static_cast<int>(id));
    w.u8Status = NAV_KIND_TEMPORARY;
    w.u8Icon = VECTRO_KEEPFIX_ICON;
    w.pt = boat;
    w.u32DateTime = 0;
    float depth = 0.0f;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &bValid, nullptr) && bValid && depth > 0.0f) {
      // The field holds hundredths in 16 bits, so 655.35 is the largest depth that fits, as 65535;
      // 12.5 becomes 1250. An invalid or zero depth leaves the field at 0.
      const float capped = depth > 655.35f ? 655.35f : depth;
      w.u16Depth = static_cast<U16>(lrint(capped * 100.0f));
    }
    // The hold starts even when the store is full, because the message below is built from w and
    // not from the stored waypoint.
    if (T_NAV_nAddWaypoint(&w, TRUE) == NO_SLOT) log_me("motor simulator: no room for the hold waypoint");
  }
  GMSG_VCTR_U_WAYPOINT g;
  memset(&g, 0, sizeof g);
  T_VECTRO_bWaypointToGmsg(&w, &g);
  g.u32commFlags = 0;
  // During navigation the hold is flagged as one to resume from. Cruise control has to be noted
  // here, before the report further down switches it off.
  if (l.bNavigationActive) {
    g.u32commFlags = VECTRO_FLAG_RESUME_IN_ROUTE;
    if (l.bCruiseControlActive) s_tSim.bSimRestoreCruise = TRUE;
  } else if (l.bAutoPilotActive) {
    T_VECTRO_vSimReport(VECTRO_STATUS_AUTOPILOT, 0);
  }
  T_VECTRO_bProcessStartKeepfix(&g);
  // Must be read before the thrust is set to 0, since STOP_KEEPFIX and T_VECTRO_vResumeSimNav
  // restore this value.
  s_tSim.u8PrevThrust = l.u8PropThrust;
  if (l.bCruiseControlActive) T_VECTRO_vSimReport(VECTRO_STATUS_CRUISECONTROL, 0);
  if (l.bHighSpeedBypassActive) T_VECTRO_vSimReport(VECTRO_STATUS_HISPEED_BYPASS, 0);
  l.u8PropThrust = 0;
  s_vCmd(QZ_CMD_SET_THRUST, 0);
  s_vCmd(QZ_CMD_SET_PROP, 1);
}

void T_VECTRO_vResumeSimNav(void) {
  VECTRO_LINK& l = L();
  T_VECTRO_vSimReport(VECTRO_STATUS_KEEPFIX_RESUME, 0);
  l.u8PropThrust = s_tSim.u8PrevThrust;
  s_vCmd(QZ_CMD_SET_THRUST, l.u8PropThrust);
  s_vPropOnWhenAuto();
  // Cruise control returns after the thrust is restored, and the note is cleared so that a later
  // resume does not switch it on again.
  if (s_tSim.bSimRestoreCruise) {
    s_tSim.bSimRestoreCruise = FALSE;
    T_VECTRO_vSimReport(VECTRO_STATUS_CRUISECONTROL, 1);
  }
}

// The old copy is freed before the new block is asked for, so a failed allocation leaves no track
// and a count of 0, and the tick then does nothing for it.
void T_VECTRO_vSimKeepRovelo(const ROVELO* pRovelo) {
  if (!L().bSimulatedVectro || pRovelo == nullptr) return;
  T_VECTRO_vFreeSimulatedRovelo();
  auto* copy = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
  if (copy == nullptr) {
    log_me("motor simulator: no block for the track copy");
    return;
  }
  memcpy(copy, pRovelo, sizeof(ROVELO));
  U32 n = copy->tHeader.nCount;
  // The count bounds the loops over the points and legs, so it may not exceed the size of those
  // arrays.
  if (n > NAV_MAX_ROVELO_POINTS) n = NAV_MAX_ROVELO_POINTS;
  s_tSim.pSimRovelo = copy;
  s_tSim.u32SimIcount = n;
}

void T_VECTRO_vFreeSimulatedRovelo(void) {
  if (s_tSim.pSimRovelo != nullptr) H_MEMORY_vFree(s_tSim.pSimRovelo);
  s_tSim.pSimRovelo = nullptr;
  s_tSim.u32SimIcount = 0;
}

// Sets the two limits s_vTrim works with. In each case the lockout position lies above the all-up
// position, so trimming up reaches the lockout before the end of travel.
void T_VECTRO_vSetAllUpTrimPos(U32 u32Shaft) {
  VECTRO_LINK& l = L();
  switch (u32Shaft) {
    case NG_SHAFT_54:
      l.u8AllUpTrimPos = 6;
      l.u8LockoutTrimPos = 12;
      break;
    case NG_SHAFT_45:
      l.u8AllUpTrimPos = 7;
      l.u8LockoutTrimPos = 15;
      break;
    case NG_SHAFT_72:
      l.u8AllUpTrimPos = 4;
      l.u8LockoutTrimPos = 10;
      break;
    default:
      l.u8AllUpTrimPos = 5;
      l.u8LockoutTrimPos = 8;
      break;
  }
  l.eShaftLength = u32Shaft;
}

void T_VECTRO_vSimReset(void) {
  // Freed first, because clearing the structure would lose the pointer to the pool block.
  T_VECTRO_vFreeSimulatedRovelo();
  memset(&s_tSim, 0, sizeof s_tSim);
}
