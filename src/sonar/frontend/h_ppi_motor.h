// The software model of the 360 sonar's stepper motor: a full turn is 1600 steps. It keeps the
// current step, the turning direction and an optional sweep area (a sector the sweep reverses
// at). The simulated ping cycles step it once per ping; the 360 views set, reverse and cancel
// sweep areas. The model never drives hardware. Every operation but the three unlocked
// accessors holds RES_PPI_MOTOR.
#pragma once

#include "base/types.h"

constexpr S32 PPI_MOTOR_STEPS_PER_TURN = 1600;
constexpr S32 PPI_MOTOR_START_POSITION = 1200;

// Steps the model (initialising it on first use): clockwise adds, counter-clockwise subtracts;
// inside a sweep area the direction turns at the edges (the crossing step is still taken).
// Returns the new position (always 0 to 1599) and writes the direction.
S32 H_PPI_MOTOR_s32Step(S32 s32Steps, BOOLEAN* pbClockwise);
// Reads "SSPA" and "YSPS", turns clockwise and stands at 1200.
void H_PPI_MOTOR_vInitialize(void);
// The same re-initialisation.
void H_PPI_MOTOR_vMoveToSidePosition(void);
// A sweep area from s32StartSweep back by s32SweepRange steps: the model stands at the start
// turning counter-clockwise.
void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange);
// Reverses the direction.
void H_PPI_MOTOR_vSweepAreaStart(void);
// No sweep area; back to 1200 clockwise.
void H_PPI_MOTOR_vReturnFullSweep(void);
// Moves the model, one step every 2 ms, to the nearer edge of the isolate sector whose right
// edge is s32RightEdge and whose width is s32Range, and stands there ready to sweep it.
void H_PPI_MOTOR_vSetPositionAndLimit(S32 s32RightEdge, S32 s32Range);
// Unlocked accessors.
void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise);
BOOLEAN H_PPI_MOTOR_bIsTurningClockwise(void);
void H_PPI_MOTOR_vStartSweeping(BOOLEAN bStatus);

// What the model holds, for the 360 views and tests.
struct PPI_MOTOR_STATE {
  BOOLEAN bInitialized, bRotatingClockwise, bSweepAreaOn, bReadyToSweepingArea, bPassZero, bIsSweeping;
  U32 u32StepFactor;
  S32 s32CurrentPPIPosition, s32SweepAreaStart, s32SweepAreaRange;
  U32 u32Edge1, u32Edge2;
};
PPI_MOTOR_STATE H_PPI_MOTOR_GetState(void);

// Tests: the start state, and the sleep of the 2 ms steps (null: the service clock's sleep).
void H_PPI_MOTOR_vResetForTest(void);
void H_PPI_MOTOR_vSetSleepForTest(void (*pfnSleepMs)(U32));
