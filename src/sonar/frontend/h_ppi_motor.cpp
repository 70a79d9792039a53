/*
 * Keeps one simulated motor position in file-level variables and moves it by arithmetic alone.
 * H_PPI_MOTOR_s32Step advances it and flips the direction when a step leaves the active sweep
 * area. The sweep area calls set up or drop that sector, while H_PPI_MOTOR_vSetPositionAndLimit
 * walks to a sector edge in timed single steps. Computed positions go through s_s32Wrap before
 * they are stored. s_vInitialise expects its caller to hold RES_PPI_MOTOR, and the first step runs
 * it if nothing has done so before.
 */
#include "sonar/frontend/h_ppi_motor.h"

#include <algorithm>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"

namespace {

BOOLEAN s_bInitialized = FALSE;
BOOLEAN s_bRotatingClockwise = FALSE;
U32 s_u32StepFactor = 0;
S32 s_s32CurrentPPIPosition = 0;
BOOLEAN s_bSweepAreaOn = FALSE;
S32 s_s32SweepAreaStart = -1800;
S32 s_s32SweepAreaRange = 0;
S32 s_s32SweepStep = 0;
U32 s_u32CurrentRotationCount = 0;
BOOLEAN s_bReadyToSweepingArea = FALSE;
BOOLEAN s_bPassZero = FALSE;
U32 s_u32Edge1 = 0;
U32 s_u32Edge2 = PPI_MOTOR_STEPS_PER_TURN;
BOOLEAN s_bIsSweeping = TRUE;
void (*s_pfnSleepMs)(U32) = nullptr;

// Any step count lands within one turn: the step factor comes from peers and recordings and
// may exceed a turn.
S32 s_s32Wrap(S64 p) {
  // The C++ remainder takes the sign of p, so a negative one is moved up by a turn: -5 gives 1595,
  // and 3205 gives 5.
  const S64 m = p % PPI_MOTOR_STEPS_PER_TURN;
  return static_cast<S32>(m < 0 ? m + PPI_MOTOR_STEPS_PER_TURN : m);
}

U32 s_u32Fetch(const char (&id)[5]) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  // A failed read and a value marked invalid both give 0, so callers cannot tell them from a
  // stored 0.
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || !bValid) return 0;
  return v;
}

// Under the lock.
void s_vInitialise(void) {
  (void)s_u32Fetch("SSPA");  // the sweep angle is read but the model does not use it
  s_u32StepFactor = s_u32Fetch("YSPS");
  s_bRotatingClockwise = TRUE;
  // The sweep area variables are left alone here; H_PPI_MOTOR_vReturnFullSweep clears them itself
  // before it calls this.
  s_s32CurrentPPIPosition = PPI_MOTOR_START_POSITION;
  s_bInitialized = TRUE;
}

void s_vSleep(U32 ms) {
  if (s_pfnSleepMs != nullptr) {
    s_pfnSleepMs(ms);
  } else {
    L_CLOCK_Sleep(ms);
  }
}

}  // namespace

S32 H_PPI_MOTOR_s32Step(S32 s32Steps, BOOLEAN* pbClockwise) {
  L_MUTEX_Lock(RES_PPI_MOTOR);
  if (!s_bInitialized) s_vInitialise();
  // Summed in 64 bits, so a large step count cannot overflow before the wrap.
  S64 p = s_bRotatingClockwise ? static_cast<S64>(s_s32CurrentPPIPosition) + s32Steps
                               : static_cast<S64>(s_s32CurrentPPIPosition) - s32Steps;
  if (s_bSweepAreaOn) {
    const S64 S = s_s32SweepAreaStart;
    const S64 W = s_s32SweepAreaRange;
    // With S = 100 and W = 300 the sector runs from 1400 through 0 to 100, so just 100 < p < 1400
    // lies outside.
    if (S < W) {
      // The sector crosses step 0: it is [S - W + 1600, 1600) and [0, S].
      if (S < p && p < S + PPI_MOTOR_STEPS_PER_TURN - W) s_bRotatingClockwise = !s_bRotatingClockwise;
    } else if (p > S || p < S - W) {
      // With S = 800 and W = 400, a counter-clockwise step of 4 from 402 gives 398, below 400: the
      // model stands at 398 and now turns clockwise, and the next step of 4 is back at 402.
      s_bRotatingClockwise = !s_bRotatingClockwise;
    }
  }
  const S32 s32New = s_s32Wrap(p);
  s_s32CurrentPPIPosition = s32New;
  const BOOLEAN bClockwise = s_bRotatingClockwise;
  L_MUTEX_Unlock(RES_PPI_MOTOR);
  // Written from the copy taken under the lock; a null pointer means the caller does not want the
  // direction.
  if (pbClockwise != nullptr) *pbClockwise = bClockwise;
  return s32New;
}

void H_PPI_MOTOR_vInitialize(void) {
  L_MUTEX_Lock(RES_PPI_MOTOR);
  s_vInitialise();
  L_MUTEX_Unlock(RES_PPI_MOTOR);
}

void H_PPI_MOTOR_vMoveToSidePosition(void) { H_PPI_MOTOR_vInitialize(); }

void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange) {
  L_MUTEX_Lock(RES_PPI_MOTOR);
  s_s32SweepAreaStart = s32StartSweep;
  s_s32SweepAreaRange = s32SweepRange;
  s_s32CurrentPPIPosition = s_s32Wrap(s32StartSweep);
  s_bRotatingClockwise = FALSE;
  s_bSweepAreaOn = TRUE;
  L_MUTEX_Unlock(RES_PPI_MOTOR);
}

void H_PPI_MOTOR_vSweepAreaStart(void) {
  L_MUTEX_Lock(RES_PPI_MOTOR);
  s_bRotatingClockwise = !s_bRotatingClockwise;
  L_MUTEX_Unlock(RES_PPI_MOTOR);
}

void H_PPI_MOTOR_vReturnFullSweep(void) {
  L_MUTEX_Lock(RES_PPI_MOTOR);
  s_bSweepAreaOn = FALSE;
  s_s32SweepAreaStart = -1800;
  s_s32SweepAreaRange = 0;
  s_s32SweepStep = 0;
  s_u32CurrentRotationCount = 0;
  s_vInitialise();
  L_MUTEX_Unlock(RES_PPI_MOTOR);
}

void H_PPI_MOTOR_vSetPositionAndLimit(S32 s32RightEdge, S32 s32Range) {
  const S32 c = s_s32CurrentPPIPosition;
  L_MUTEX_Lock(RES_PPI_MOTOR);
  // A full turn or more has no edge to go to: the position and the stored edges stay as they are.
  if (s32Range >= PPI_MOTOR_STEPS_PER_TURN) {
    s_bRotatingClockwise = TRUE;
    s_bReadyToSweepingArea = FALSE;
    L_MUTEX_Unlock(RES_PPI_MOTOR);
    return;
  }
  const S32 E = s_s32Wrap(s32RightEdge);
  const S32 W = s32Range < 0 ? 0 : s32Range;
  S32 L;
  if (W < E) {
    L = E - W;
    s_bPassZero = FALSE;
  } else {
    // E = 100 and W = 300 give a left edge of 1400. When W equals E the result is 1600, which is
    // why the target and s_u32Edge1 wrap L again.
    L = std::min(E + PPI_MOTOR_STEPS_PER_TURN - W, PPI_MOTOR_STEPS_PER_TURN);
    s_bPassZero = TRUE;
  }
  if (E + 32 >= PPI_MOTOR_STEPS_PER_TURN) {
    log_me("special condition\n");
    s_bPassZero = TRUE;
  }
  // Positions measured clockwise from the left edge: inside the sector when within (0, W].
  const S32 fromLeft = s_s32Wrap(static_cast<S64>(c) - L);
  const BOOLEAN bInside = fromLeft > 0 && fromLeft <= W;
  if (bInside) log_me("[%d]: bInSweeping = TRUE, left %d right %d current %d\n", __LINE__, L, E, c);
  auto distance = [](S32 a, S32 b) {
    // The shorter way round the circle: 1200 and 100 are 1100 steps apart one way and 500 the
    // other, so 500.
    const S32 d = s_s32Wrap(static_cast<S64>(a) - b);
    return std::min(d, PPI_MOTOR_STEPS_PER_TURN - d);
  };
  const BOOLEAN bLeft = distance(c, L) <= distance(c, E);
  const S32 target = s_s32Wrap(bLeft ? L : E);
  // From outside, the left edge is reached clockwise and the right edge counter-clockwise; from
  // inside it is the other way round. At 1200 with edges 100 and 400, the left edge is nearer (500
  // against 800), so the walk goes clockwise through 0 to 100.
  BOOLEAN bClockwise = bInside;
  if (bLeft) bClockwise = !bClockwise;
  S32 pos = s_s32Wrap(c);
  // Both values lie within 0 to 1599, so single steps in one direction must meet the target. A
  // position already on the edge skips the loop without sleeping.
  while (pos != target) {
    s_vSleep(2);
    pos = s_s32Wrap(static_cast<S64>(pos) + (bClockwise ? 1 : -1));
  }
  log_me("stepfactor = %d\n", static_cast<int>(s_u32Fetch("YSPS")));
  s_s32CurrentPPIPosition = target;
  log_me("Stopped at : %d\r\n", target);
  s_bRotatingClockwise = bClockwise;
  s_bReadyToSweepingArea = TRUE;
  s_u32Edge1 = static_cast<U32>(s_s32Wrap(L));
  s_u32Edge2 = static_cast<U32>(E);
  L_MUTEX_Unlock(RES_PPI_MOTOR);
}

void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise) { s_bRotatingClockwise = bClockwise; }

BOOLEAN H_PPI_MOTOR_bIsTurningClockwise(void) { return s_bRotatingClockwise; }

void H_PPI_MOTOR_vStartSweeping(BOOLEAN bStatus) { s_bIsSweeping = bStatus; }

PPI_MOTOR_STATE H_PPI_MOTOR_GetState(void) {
  L_MUTEX_Lock(RES_PPI_MOTOR);
  PPI_MOTOR_STATE s;
  s.bInitialized = s_bInitialized;
  s.bRotatingClockwise = s_bRotatingClockwise;
  s.bSweepAreaOn = s_bSweepAreaOn;
  s.bReadyToSweepingArea = s_bReadyToSweepingArea;
  s.bPassZero = s_bPassZero;
  s.bIsSweeping = s_bIsSweeping;
  s.u32StepFactor = s_u32StepFactor;
  s.s32CurrentPPIPosition = s_s32CurrentPPIPosition;
  s.s32SweepAreaStart = s_s32SweepAreaStart;
  s.s32SweepAreaRange = s_s32SweepAreaRange;
  s.u32Edge1 = s_u32Edge1;
  s.u32Edge2 = s_u32Edge2;
  L_MUTEX_Unlock(RES_PPI_MOTOR);
  return s;
}

void H_PPI_MOTOR_vResetForTest(void) {
  L_MUTEX_Lock(RES_PPI_MOTOR);
  // Makes the next step read the settings again. The sleep function set for tests is not reset
  // here.
  s_bInitialized = FALSE;
  s_bRotatingClockwise = FALSE;
  s_u32StepFactor = 0;
  s_s32CurrentPPIPosition = 0;
  s_bSweepAreaOn = FALSE;
  s_s32SweepAreaStart = -1800;
  s_s32SweepAreaRange = 0;
  s_s32SweepStep = 0;
  s_u32CurrentRotationCount = 0;
  s_bReadyToSweepingArea = FALSE;
  s_bPassZero = FALSE;
  s_u32Edge1 = 0;
  s_u32Edge2 = PPI_MOTOR_STEPS_PER_TURN;
  s_bIsSweeping = TRUE;
  L_MUTEX_Unlock(RES_PPI_MOTOR);
}

void H_PPI_MOTOR_vSetSleepForTest(void (*pfnSleepMs)(U32)) { s_pfnSleepMs = pfnSleepMs; }
