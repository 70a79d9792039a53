// The 360 motor model: steps, sweep areas (also across step 0), the return to the full sweep,
// steps beyond one turn, and the move to an isolate sector's nearer edge.
#include <gtest/gtest.h>

#include <vector>

#include "core/store/h_database.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

std::vector<U32> s_aSleeps;
void s_Sleep(U32 ms) { s_aSleeps.push_back(ms); }

class PpiMotor : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_vInit();
    H_PPI_MOTOR_vResetForTest();
    H_PPI_MOTOR_vSetSleepForTest(s_Sleep);
    s_aSleeps.clear();
  }
  void TearDown() override { H_PPI_MOTOR_vSetSleepForTest(nullptr); }
  // n steps of f: the positions, and the direction after each step.
  static std::vector<S32> Steps(S32 f, U32 n, std::vector<BOOLEAN>* pDirs = nullptr) {
    std::vector<S32> out;
    for (U32 k = 0; k < n; k++) {
      BOOLEAN cw = 2;
      out.push_back(H_PPI_MOTOR_s32Step(f, &cw));
      if (pDirs != nullptr) pDirs->push_back(cw);
    }
    return out;
  }
};

TEST_F(PpiMotor, FirstUseStartsAt1200ClockwiseAndWrapsPastTheTurn) {
  H_DATABASE_bUpdateValueU32(FCID("YSPS"), 6, P_NORMAL);
  BOOLEAN cw = FALSE;
  EXPECT_EQ(H_PPI_MOTOR_s32Step(8, &cw), 1208);
  EXPECT_TRUE(cw);
  EXPECT_EQ(H_PPI_MOTOR_GetState().u32StepFactor, 6u) << "read at initialisation";
  EXPECT_EQ(H_PPI_MOTOR_s32Step(388, &cw), 1596);
  EXPECT_EQ(H_PPI_MOTOR_s32Step(8, &cw), 4);
  H_PPI_MOTOR_vTurningDirection(FALSE);
  EXPECT_EQ(H_PPI_MOTOR_s32Step(8, &cw), 1596);
  EXPECT_FALSE(cw);
}

TEST_F(PpiMotor, SweepAreaReversesAtItsEdges) {
  struct Case {
    S32 start, range, step;
    std::vector<S32> pos;
    std::vector<BOOLEAN> cw;
  };
  const Case cases[] = {
      // Back from 400 to 200, one step past the edge, then forwards again.
      {400, 200, 8, {392, 384}, {FALSE, FALSE}},
      {400, 200, 50, {350, 300, 250, 200, 150, 200, 250, 300, 350, 400, 450, 400},
       {FALSE, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, FALSE}},
      // A sector crossing step 0: 1400 to 1599 and 0 to 100.
      {100, 300, 50, {50, 0, 1550, 1500, 1450, 1400, 1350, 1400, 1450, 1500, 1550, 0, 50, 100, 150, 100},
       {FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, FALSE}},
  };
  for (const Case& c : cases) {
    H_PPI_MOTOR_vResetForTest();
    H_PPI_MOTOR_vInitialize();
    H_PPI_MOTOR_vSetSweepArea(c.start, c.range);
    std::vector<BOOLEAN> dirs;
    EXPECT_EQ(Steps(c.step, static_cast<U32>(c.pos.size()), &dirs), c.pos) << c.start << "/" << c.range;
    EXPECT_EQ(dirs, c.cw) << c.start << "/" << c.range;
  }
  // Steps of 8 from 400: 392 ... 200 (25 steps), then 192 turned clockwise, then 200, 208.
  H_PPI_MOTOR_vResetForTest();
  H_PPI_MOTOR_vInitialize();
  H_PPI_MOTOR_vSetSweepArea(400, 200);
  std::vector<BOOLEAN> dirs;
  const std::vector<S32> pos = Steps(8, 28, &dirs);
  EXPECT_EQ(pos[24], 200);
  EXPECT_FALSE(dirs[24]);
  EXPECT_EQ(pos[25], 192);
  EXPECT_TRUE(dirs[25]);
  EXPECT_EQ(pos[26], 200);
  EXPECT_EQ(pos[27], 208);
}

TEST_F(PpiMotor, ReturnToTheFullSweepAlwaysLeaves1200Clockwise) {
  H_PPI_MOTOR_vInitialize();
  H_PPI_MOTOR_vSetSweepArea(400, 200);
  Steps(8, 30);
  H_PPI_MOTOR_vReturnFullSweep();
  const PPI_MOTOR_STATE s = H_PPI_MOTOR_GetState();
  EXPECT_EQ(s.s32CurrentPPIPosition, 1200);
  EXPECT_TRUE(s.bRotatingClockwise);
  EXPECT_FALSE(s.bSweepAreaOn);
  EXPECT_EQ(s.s32SweepAreaStart, -1800);
  EXPECT_EQ(s.s32SweepAreaRange, 0);
  EXPECT_EQ(Steps(8, 50).back(), 0) << "no edge any more: on past 1599";
}

TEST_F(PpiMotor, StepFactorsOfATurnOrMoreStayWithinTheTurn) {
  BOOLEAN cw = FALSE;
  EXPECT_EQ(H_PPI_MOTOR_s32Step(5000, &cw), 1400) << "(1200 + 5000) mod 1600";
  H_PPI_MOTOR_vTurningDirection(FALSE);
  EXPECT_EQ(H_PPI_MOTOR_s32Step(65535, &cw), 1465) << "(1400 - 65535) mod 1600";
  for (S32 p : Steps(65535, 50)) {
    EXPECT_GE(p, 0);
    EXPECT_LT(p, 1600);
  }
}

TEST_F(PpiMotor, MoveToTheNearerEdgeOfAnIsolateSector) {
  struct Case {
    S32 right, range;
    S32 target;
    BOOLEAN cw;
    U32 edge1, edge2, moves;
    bool inside;
  };
  const Case cases[] = {
      // Inside 1100..1300, both edges 100 away: the left edge, backwards.
      {1300, 200, 1100, FALSE, 1100, 1300, 100, true},
      // Inside 1150..1250 nearer the right edge: forwards.
      {1250, 150, 1250, TRUE, 1100, 1250, 50, true},
      // Outside 400..600: the right edge is nearer, backwards.
      {600, 200, 600, FALSE, 400, 600, 600, false},
      // Outside a sector across step 0 (1400..100): its left edge, forwards.
      {100, 300, 1400, TRUE, 1400, 100, 200, false},
  };
  for (const Case& c : cases) {
    H_PPI_MOTOR_vResetForTest();
    H_PPI_MOTOR_vInitialize();
    s_aSleeps.clear();
    LogCapture log;
    H_PPI_MOTOR_vSetPositionAndLimit(c.right, c.range);
    const PPI_MOTOR_STATE s = H_PPI_MOTOR_GetState();
    EXPECT_EQ(s.s32CurrentPPIPosition, c.target) << c.right;
    EXPECT_EQ(s.bRotatingClockwise, c.cw) << c.right;
    EXPECT_TRUE(s.bReadyToSweepingArea);
    EXPECT_EQ(s.u32Edge1, c.edge1);
    EXPECT_EQ(s.u32Edge2, c.edge2);
    EXPECT_EQ(s_aSleeps, std::vector<U32>(c.moves, 2)) << "one step every 2 ms";
    EXPECT_EQ(log.count("bInSweeping = TRUE"), c.inside ? 1u : 0u) << c.right;
    EXPECT_EQ(log.count("Stopped at : " + std::to_string(c.target)), 1u);
  }
  // A full circle: clockwise, not standing at an edge, no move.
  H_PPI_MOTOR_vResetForTest();
  H_PPI_MOTOR_vInitialize();
  s_aSleeps.clear();
  H_PPI_MOTOR_vSetPositionAndLimit(300, 1600);
  EXPECT_TRUE(H_PPI_MOTOR_GetState().bRotatingClockwise);
  EXPECT_FALSE(H_PPI_MOTOR_GetState().bReadyToSweepingArea);
  EXPECT_TRUE(s_aSleeps.empty());
}

}  // namespace
