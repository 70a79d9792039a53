// The simulated trolling motor: switching it on in the simulation run state, its answers to the
// unit's commands and requests, and its part of the link task's one-second tick (arrivals,
// track and contour progress, stowing and deploying). The store is a fresh one on the test's
// board folder; the other neighbours are the link task's recording doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_sim.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "support/nav_doubles.h"
#include "support/vectro_doubles.h"
#include "support/vectro_fixture.h"
#include "support/wide_text.h"

namespace {

constexpr U32 ST(U32 status, U32 param) { return status << 16 | param; }

POINT Mercator(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT out{0, 0};
  nv_DegrToMeter(&p, &out);
  return out;
}

class VectroSim : public VectroTaskTest {
 protected:
  void SetUp() override {
    VectroTaskTest::SetUp();
    Boat(Mercator(25.5, -80.25));
    if (SimulateAtStart()) {
      SetU32("CCST", 4);
      Drain();
    }
  }
  virtual bool SimulateAtStart() { return true; }
  static void Boat(POINT p) {
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), p.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), p.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void Cmd(U32 cmd, U32 p1 = 0) {
    T_VECTRO_vSendGmsgCmd(static_cast<VECTRO_CMD>(cmd), p1, 0);
    Drain();
  }
  static void Tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      T_VECTRO_vTick();
      Drain();
    }
  }
  static std::vector<U32> Reported() {
    const VECTRO_SIM& m = T_VECTRO_Sim();
    return std::vector<U32>(m.au32Reported, m.au32Reported + m.u32Reported);
  }
  static void ClearReported() { T_VECTRO_Sim().u32Reported = 0; }
  static U16 AddWaypoint(const char* name, POINT pt, U8 kind = NAV_KIND_SAVED, U8 icon = 1) {
    WAYPOINT w;
    std::memset(&w, 0, sizeof w);
    w.u8Status = kind;
    w.u8Icon = icon;
    w.u32DateTime = 1000;
    w.pt = pt;
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  }
  // A track of n points going north from 25.5 N, 80.25 W, about 55 m apart.
  static ROVELO* Track(U32 n, U32 target) {
    auto* r = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
    std::strncpy(r->tHeader.sName, "T1", sizeof r->tHeader.sName);
    r->tHeader.nCount = n;
    r->tHeader.u32ClosestTP = target;
    for (U32 i = 0; i < n; i++) r->aTrackPoints[i] = Mercator(25.5 + 0.0005 * (i + 1), -80.25);
    return r;
  }
  static float Dist(POINT a, POINT b) { return T_NAV_fDistanceBetweenPoints(&a, &b); }
  // A point near p whose distance from it lies in (lo, hi] (Mercator points are whole metres).
  static POINT Near(POINT p, float lo, float hi) {
    for (S32 dy = -4; dy <= 4; dy++) {
      for (S32 dx = -4; dx <= 4; dx++) {
        const POINT q{p.x + dx, p.y + dy};
        const float d = Dist(q, p);
        if (d > lo && d <= hi) return q;
      }
    }
    ADD_FAILURE() << "no point at " << lo << ".." << hi;
    return p;
  }
};

TEST_F(VectroSim, SwitchesOnInTheSimulationStateAndIsNeverLost) {
  const VECTRO_LINK& l = T_VECTRO_Link();
  EXPECT_TRUE(l.bSimulatedVectro);
  EXPECT_TRUE(l.bUnitFound);
  EXPECT_EQ(T_VECTRO_u16GetVersion(), 9999);
  EXPECT_EQ(T_VECTRO_u16GetRemoteSwVersion(), 9999);
  EXPECT_EQ(l.eMotorType, 3u);
  EXPECT_EQ(l.eMotorState, 3u);
  EXPECT_EQ(l.u8TrimPosition, 50);
  EXPECT_EQ(l.u8PropThrust, 14);
  EXPECT_EQ(U("IPUF"), 1u);
  EXPECT_EQ(U("IPMT"), 3u);
  EXPECT_EQ(U("IPMS"), 3u);
  EXPECT_EQ(U("IPVR"), 1u);
  EXPECT_EQ(U("IP30"), 1u);
  EXPECT_EQ(U("IPJG"), 0u);
  EXPECT_EQ(U("IPPL"), 0u);
  EXPECT_EQ(U("IPNE"), 1u);
  EXPECT_FLOAT_EQ(F("IPPT"), 7.0f);
  EXPECT_TRUE(TEST_VECTRO_bCalled("note Vectro Connected 5"));
  // The motor's own settings and menus came with it.
  EXPECT_TRUE(TEST_VECTRO_bCalled("selector Vectro Navigation in Vectro"));
  EXPECT_TRUE(TEST_VECTRO_bCalled("selector Auto upload Data in Vectro"));
  TEST_VECTRO_vClear();
  Tick(30);  // past the 20-tick watchdog of a real link
  EXPECT_TRUE(T_VECTRO_Link().bUnitFound);
  EXPECT_EQ(TEST_VECTRO_nDisconnects(), 0);
  EXPECT_FALSE(TEST_VECTRO_bCalled("note Vectro Disconnected"));
  // A second notice of the run state does not build a second motor.
  SetU32("CCST", 4);
  Drain();
  EXPECT_FALSE(TEST_VECTRO_bCalled("note Vectro Connected"));
}

// The run state written before the task listened: the run notice switches the motor on.
class VectroSimLate : public VectroSim {
 protected:
  bool SimulateAtStart() override { return false; }
  static void Run() {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RUN_SYSTEM;
    T_VECTRO_vHandleMessage(m);
    Drain();
  }
};

TEST_F(VectroSimLate, RunNoticeInTheSimulationStateSwitchesItOn) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  Drain();
  Run();
  EXPECT_FALSE(T_VECTRO_Link().bSimulatedVectro);
  // Written while nobody listened (no notice comes), then the run notice.
  H_DATABASE_vUnregisterMailbox(FCID("CCST"), M_VECTRO);
  SetU32("CCST", 4);
  T_VECTRO_vSubscribe(FCID("CCST"));
  Drain();
  EXPECT_FALSE(T_VECTRO_Link().bSimulatedVectro);
  Run();
  EXPECT_TRUE(T_VECTRO_Link().bSimulatedVectro);
  EXPECT_EQ(U("IPMS"), 3u);
  Run();  // a second run notice builds no second motor
  EXPECT_EQ(std::count(TEST_VECTRO_Calls().begin(), TEST_VECTRO_Calls().end(), "note Vectro Connected 5"), 1);
}

TEST_F(VectroSim, SteersInTwentiethsWithTheWrapOfTheCompass) {
  struct Case {
    S32 from;
    U32 param;
    S32 to;
  };
  for (const Case& c : std::vector<Case>{{3590, 2, 10}, {3580, 2, 3600}, {10, 1, 3590}, {0, 1, 3580}, {1800, 2, 1820}}) {
    T_VECTRO_Link().s32MotorHeading = c.from;
    Cmd(QZ_CMD_STEER, c.param);
    EXPECT_EQ(T_VECTRO_Link().s32MotorHeading, c.to) << c.from << " " << c.param;
    S32 item = -1;
    H_DATABASE_bFetchS32(FCID("IPMH"), &item, nullptr, nullptr);
    EXPECT_EQ(item, c.to);
  }
  // "Continue" repeats the last direction (right above); another parameter forgets it.
  T_VECTRO_Link().s32MotorHeading = 100;
  Cmd(QZ_CMD_STEER, 3);
  EXPECT_EQ(T_VECTRO_Link().s32MotorHeading, 120);
  Cmd(QZ_CMD_STEER, 0);
  Cmd(QZ_CMD_STEER, 3);
  EXPECT_EQ(T_VECTRO_Link().s32MotorHeading, 120);
}

// The simulated motor's record question in a 16-bit language: asked and withdrawn by its 16-bit
// text, the form the message box reads.
TEST_F(VectroSim, TheRecordQuestionIsAskedAndWithdrawnInSixteenBitText) {
  TEST_VECTRO_vSetUnicodeLanguage(true);
  const std::string question = TEST_WideText("Save Current Rovelo?");
  TEST_VECTRO_vClear();
  Cmd(QZ_CMD_RECORD_CONFIRM, 1);
  const auto& calls = TEST_VECTRO_Calls();
  const std::string box = "box " + question + "|" + question + "|" + TEST_WideText("No") + "|" + TEST_WideText("Yes");
  EXPECT_NE(std::find(calls.begin(), calls.end(), box), calls.end());
  TEST_VECTRO_vClear();
  Cmd(QZ_CMD_RECORD_CONFIRM, 0);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "remove " + question), calls.end());
}

TEST_F(VectroSim, ShaftLengthsGiveTheTrimLimits) {
  struct Case {
    U32 shaft;
    U8 allUp, lockout;
  };
  for (const Case& c : std::vector<Case>{{0, 5, 8}, {1, 6, 12}, {2, 7, 15}, {3, 4, 10}, {9, 5, 8}}) {
    T_VECTRO_vSetAllUpTrimPos(c.shaft);
    EXPECT_EQ(T_VECTRO_Link().u8AllUpTrimPos, c.allUp) << c.shaft;
    EXPECT_EQ(T_VECTRO_Link().u8LockoutTrimPos, c.lockout) << c.shaft;
    EXPECT_EQ(T_VECTRO_Link().eShaftLength, c.shaft);
  }
}

TEST_F(VectroSim, TrimStopsAtTheEndsAndLocksOutThePropWhenRaised) {
  VECTRO_LINK& l = T_VECTRO_Link();
  l.u8TrimPosition = 48;
  Cmd(QZ_CMD_TRIM, 1);
  EXPECT_EQ(l.u8TrimPosition, 50);
  l.u8TrimPosition = 8;  // all-up (5) + 3
  l.bInPropLockout = TRUE;
  Cmd(QZ_CMD_TRIM, 2);
  EXPECT_EQ(l.u8TrimPosition, 5);
  l.bInPropLockout = FALSE;
  // Raised to the lockout while a track runs: lockouts, the track ends, the prop stops.
  l.u8TrimPosition = 13;
  l.eActiveMode = VECTRO_ROVELO_FWD_MODE;
  l.bNavigationActive = TRUE;
  SetU32("IPRP", 1);
  Drain();  // the task takes the notice of the write before the test goes on
  ClearReported();
  Cmd(QZ_CMD_TRIM, 2);
  EXPECT_EQ(l.u8TrimPosition, 8);
  EXPECT_TRUE(l.bInPropLockout);
  EXPECT_TRUE(l.bInCmdLockout);
  EXPECT_EQ(U("IPPL"), 1u);
  EXPECT_EQ(Reported(), std::vector<U32>{ST(VECTRO_STATUS_ROVELO_CANCEL, 255)});
  EXPECT_EQ(U("IPRP"), 0u);
  // Lowered above the lockout again: both lockouts clear.
  Cmd(QZ_CMD_TRIM, 1);
  EXPECT_EQ(l.u8TrimPosition, 13);
  EXPECT_FALSE(l.bInPropLockout);
  EXPECT_EQ(U("IPPL"), 0u);
  // Stop keeps the position for the next deploy; trim acts only while deployed.
  Cmd(QZ_CMD_TRIM, 4);
  EXPECT_EQ(T_VECTRO_Sim().u8SimPrevTrim, 13);
  l.eMotorState = NG_STOWED;
  Cmd(QZ_CMD_TRIM, 1);
  EXPECT_EQ(l.u8TrimPosition, 13);
}

TEST_F(VectroSim, StowsAndDeploysOnTheTenthTick) {
  ClearReported();
  Cmd(QZ_CMD_STOW_MOTOR);
  EXPECT_EQ(U("IPMS"), 4u);
  EXPECT_EQ(U("IPPL"), 1u);
  Tick(9);
  EXPECT_EQ(U("IPMS"), 4u);
  Tick(1);
  EXPECT_EQ(U("IPMS"), 1u);
  EXPECT_EQ(U("IPPL"), 1u);
  Cmd(QZ_CMD_STOW_MOTOR);  // already stowed: nothing
  Cmd(QZ_CMD_DEPLOY_MOTOR);
  EXPECT_EQ(U("IPMS"), 2u);
  Cmd(QZ_CMD_PAUSE_STOWDEPLOY);
  EXPECT_EQ(U("IPMS"), 5u);
  Cmd(QZ_CMD_DEPLOY_MOTOR);  // from paused
  Tick(9);
  EXPECT_EQ(U("IPMS"), 2u);
  Tick(1);
  EXPECT_EQ(U("IPMS"), 3u);
  EXPECT_EQ(U("IPPL"), 0u);  // the saved trim 50 is above the lockout 8
  EXPECT_EQ(T_VECTRO_Link().u8TrimPosition, 50);
  Cmd(QZ_CMD_DEPLOY_MOTOR);  // deployed: nothing
  EXPECT_EQ(Reported(), (std::vector<U32>{ST(35, 4), ST(35, 1), ST(35, 2), ST(35, 5), ST(35, 2), ST(35, 3)}));
}

TEST_F(VectroSim, CruiseTargetSetsTheThrustAndTheBypassRestoresIt) {
  struct Case {
    U32 tenthsMph, thrust;
  };
  for (const Case& c : std::vector<Case>{{3, 2}, {100, 20}, {30, 20}, {0, 0}}) {
    T_VECTRO_vSetConfigItem(FCID("IPCT"), c.tenthsMph);
    EXPECT_EQ(T_VECTRO_Link().u8PropThrust, c.thrust) << c.tenthsMph;
    EXPECT_FLOAT_EQ(F("IPPT"), c.thrust * 0.5f);
  }
  T_VECTRO_vSetPropThrust(14);
  Cmd(QZ_CMD_TOGGLE_HSB);
  EXPECT_EQ(U("IPHS"), 1u);
  EXPECT_FLOAT_EQ(F("IPPT"), 10.0f);
  Cmd(QZ_CMD_TOGGLE_HSB);
  EXPECT_EQ(U("IPHS"), 0u);
  EXPECT_FLOAT_EQ(F("IPPT"), 7.0f);
  EXPECT_EQ(T_VECTRO_Link().u8PropThrust, 14);
}

TEST_F(VectroSim, CancelTableEndsTheModeInForce) {
  struct Case {
    U32 mode;
    bool autopilot, allowRec, ended;
    U32 report;
  };
  const std::vector<Case> cases{
      {0, true, false, true, ST(23, 0)},     {1, false, false, true, ST(9, 255)},
      {2, false, false, true, ST(9, 255)},   {3, false, false, true, ST(6, 255)},
      {4, false, false, true, ST(21, 0)},    {4, false, true, false, 0},
      {5, false, false, true, ST(2, 255)},   {6, false, false, true, ST(2, 255)},
      {7, false, false, true, ST(16, 255)},  {8, false, false, true, ST(16, 255)},
      {9, false, false, true, ST(20, 255)},  {10, false, false, true, ST(20, 255)},
      {0, false, false, false, 0},           {15, false, false, false, 0},
  };
  for (const Case& c : cases) {
    VECTRO_LINK& l = T_VECTRO_Link();
    l.eActiveMode = c.mode;
    l.bAutoPilotActive = c.autopilot ? TRUE : FALSE;
    ClearReported();
    EXPECT_EQ(T_VECTRO_bCancelActiveMode(c.allowRec ? TRUE : FALSE), c.ended ? TRUE : FALSE) << c.mode;
    EXPECT_EQ(Reported(), c.ended ? std::vector<U32>{c.report} : std::vector<U32>{}) << c.mode;
    l.bAutoPilotActive = FALSE;
  }
}

TEST_F(VectroSim, HoldAtTheBoatMakesATemporaryPointAndStopEndsIt) {
  Cmd(QZ_CMD_START_KEEPFIX);
  const U32 slot = U("IPSL");
  ASSERT_NE(slot, 0xFFFFu);
  WAYPOINT w;
  T_NAV_vCopyWaypoint(slot, &w);
  EXPECT_EQ(std::string(w.sName, 5), "KF001");
  EXPECT_EQ(w.u8Icon, 71);
  EXPECT_EQ(U("SWID"), 1u);
  EXPECT_FLOAT_EQ(F("IPPT"), 0.0f);
  EXPECT_EQ(U("IPRP"), 1u);
  EXPECT_TRUE(T_VECTRO_Link().bKeepfixActive);
  Cmd(QZ_CMD_STOP_KEEPFIX);
  EXPECT_EQ(U("IPSL"), 0xFFFFu);
  EXPECT_FALSE(T_VECTRO_Link().bKeepfixActive);
  T_NAV_vCopyWaypoint(slot, &w);
  EXPECT_EQ(w.u8Status, NAV_KIND_FREE);  // temporary before the hold: deleted
  EXPECT_FLOAT_EQ(F("IPPT"), 7.0f);
  EXPECT_EQ(U("IPRP"), 0u);
}

TEST_F(VectroSim, GoToArrivesWithinTwoMetresAndTakesTheArrivalAction) {
  const POINT wpt = Mercator(0.0, 10.0);
  const U16 slot = AddWaypoint("W1", wpt);
  Boat(POINT{wpt.x, wpt.y - 100});
  T_VECTRO_vGotoWaypointIndex(slot, 0);
  Drain();
  ASSERT_EQ(T_VECTRO_Link().eActiveMode, VECTRO_GOTO_WAYPT_MODE);
  SetU32("IPRP", 1);
  Drain();  // the task takes the notice of the write before the test goes on
  ClearReported();
  // Just beyond 2 m (up to 2.5 m), then just within.
  const POINT far = Near(wpt, 2.0f, 2.5f), near = Near(wpt, 1.9f, 2.0f);
  Boat(far);
  Tick();
  EXPECT_EQ(Reported(), std::vector<U32>{});
  EXPECT_EQ(T_VECTRO_Link().eActiveMode, VECTRO_GOTO_WAYPT_MODE);
  Boat(near);
  Tick();
  EXPECT_EQ(Reported(), std::vector<U32>{ST(2, 0)});
  EXPECT_EQ(U("IPRP"), 0u);  // "SINC" 1: the prop stops
  EXPECT_EQ(U("IPNO"), 0u);
}

TEST_F(VectroSim, ArrivalEndsInAutopilotKeepingTheHeadingWithoutAdvancedMode) {
  VECTRO_LINK& l = T_VECTRO_Link();
  l.eArrivalMode = QZOPT_ENDWITH_AUTOPILOT;
  SetU32("SATO", 0);
  l.s32MotorHeading = 1234;
  H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"), 1.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  ClearReported();
  T_VECTRO_vSimArrivalAction();
  EXPECT_EQ(l.s32MotorHeading, 1234);
  EXPECT_EQ(Reported(), std::vector<U32>{ST(23, 124)});
  // Advanced mode turns the motor to the bearing.
  SetU32("SATO", 1);
  H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"),
                                    static_cast<float>(dConvertToInternal(90.04, D_HEADING, U_DEG_TRUE)), P_NORMAL,
                                    D_HEADING, nullptr, DB_NEVER_EXPIRES);
  T_VECTRO_vSimArrivalAction();
  EXPECT_EQ(l.s32MotorHeading, 900);
}

TEST_F(VectroSim, HoldPointDeletedBeforeArrivalStartsNoHold) {
  const POINT wpt = Mercator(0.0, 11.0);
  const U16 slot = AddWaypoint("H1", wpt);
  Boat(POINT{wpt.x, wpt.y - 50});
  T_VECTRO_vGotoWaypointIndex(slot, VECTRO_FLAG_HOLD);
  Drain();
  ASSERT_EQ(T_VECTRO_Link().eActiveMode, VECTRO_GOTO_KEEPFIX_MODE);
  EXPECT_FLOAT_EQ(F("IPPT"), 10.0f);  // thrust 20 on the way
  ASSERT_TRUE(T_NAV_bDeleteWaypoint(slot, TRUE));
  ClearReported();
  Boat(POINT{wpt.x, wpt.y - 1});
  Tick();
  EXPECT_EQ(Reported(), std::vector<U32>{ST(2, 0)});
  EXPECT_FALSE(T_VECTRO_Link().bKeepfixActive);
  EXPECT_FLOAT_EQ(F("IPPT"), 0.0f);
}

TEST_F(VectroSim, GoToWhileARouteRunsAddsThePoint) {
  const U16 slot = AddWaypoint("R5", Mercator(25.6, -80.2));
  VECTRO_LINK& l = T_VECTRO_Link();
  l.eActiveMode = VECTRO_ROUTE_FWD_MODE;
  l.bNavigationActive = l.bRouteActive = TRUE;
  ClearReported();
  T_VECTRO_vGotoWaypointIndex(slot, 0);
  Drain();
  EXPECT_EQ(Reported(), std::vector<U32>{});
  EXPECT_EQ(l.eActiveMode, VECTRO_ROUTE_FWD_MODE);
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_NAV_bWaypointToCurrentRoute"));
}

TEST_F(VectroSim, TrackStartedAtAMiddlePointCountsTheRemainingLegs) {
  ROVELO* r = Track(10, 4);
  T_VECTRO_vSendRoveloRequest(GMSG_ID_VCTR_U_FOLLOW_ROVELO, 0xFFFF, r, 0);
  Drain();
  const VECTRO_SIM& m = T_VECTRO_Sim();
  ASSERT_EQ(T_VECTRO_Link().eActiveMode, VECTRO_ROVELO_FWD_MODE);
  ASSERT_EQ(m.u32SimIcount, 10u);
  float legs = 0.0f;
  for (int i = 4; i <= 8; i++) legs += Dist(r->aTrackPoints[i], r->aTrackPoints[i + 1]);
  const float intercept = Dist(Mercator(25.5, -80.25), m.pSimRovelo->aTrackPoints[4]);
  EXPECT_NEAR(m.fSimInterceptDist, intercept, 0.5f);
  EXPECT_NEAR(m.fSimDistRemaining, legs + intercept, 1.0f);
  EXPECT_NEAR(T_VECTRO_Link().u32DistRemaining, dConvertFromInternal(legs + intercept, D_DISTANCE, U_FEET), 4.0);
  // At the target (within 3 m) the next point becomes the target; travelled distance grows.
  const POINT at4 = m.pSimRovelo->aTrackPoints[4];
  Tick();  // the boat has not moved: the previous position is the current one
  Boat(POINT{at4.x, at4.y - 2});
  Tick();
  EXPECT_EQ(T_VECTRO_tGetRoveloTarget().u16Index, 5);
  EXPECT_GT(F("IDST"), 0.0f);
  // Through the last point: the track ends with the arrival action.
  ClearReported();
  for (U16 i = 5; i < 10; i++) {
    Boat(m.pSimRovelo->aTrackPoints[i]);
    Tick();
  }
  EXPECT_EQ(Reported().back(), ST(9, 0));
  EXPECT_EQ(T_VECTRO_Link().eActiveMode, VECTRO_MANUAL_MODE);
  H_MEMORY_vFree(r);
}

TEST_F(VectroSim, ContourAsksForMorePointsWithSixOrFewerLeft) {
  ROVELO* r = Track(10, 0);
  T_VECTRO_vSendRoveloRequest(GMSG_ID_VCTR_U_FOLLOW_ROVELO, 0xFFFF, r, VECTRO_FLAG_CONTOUR);
  Drain();
  ASSERT_EQ(T_VECTRO_Link().eActiveMode, 9u);
  std::vector<U16> extendAt;
  for (int step = 0; step < 9; step++) {
    T_VECTRO_Sim().bSimUpdateNav = TRUE;  // forced: the boat stays far away
    ClearReported();
    Tick();
    for (U32 s : Reported()) {
      if (s == ST(18, 0)) extendAt.push_back(T_VECTRO_tGetRoveloTarget().u16Index);
    }
  }
  EXPECT_EQ(extendAt, (std::vector<U16>{4, 5, 6, 7, 8, 9}));
  SetU32("IPRP", 1);
  Drain();  // the task takes the notice of the write before the test goes on
  T_VECTRO_Sim().bSimUpdateNav = TRUE;
  ClearReported();
  Tick();
  EXPECT_EQ(Reported(), std::vector<U32>{ST(20, 0)});
  EXPECT_EQ(U("IPRP"), 0u);
  H_MEMORY_vFree(r);
}

}  // namespace
