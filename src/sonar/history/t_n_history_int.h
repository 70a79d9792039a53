// What the history task's modules (the task, its settings items and its settings handling)
// share among themselves.
#pragma once

#include "core/service/l_timer.h"
#include "base/types.h"
#include "sonar/history/t_n_history.h"

// The task's timers, in the order they are allocated.
enum HISTORY_TIMER : U32 {
  HISTORY_TIMER_TRANSELECTION = 0,
  HISTORY_TIMER_MSS_DEPTH,
  HISTORY_TIMER_SIDE_POSITION_LOCK,
  HISTORY_TIMER_SWEEP_SPEED_ALARM,
  HISTORY_TIMER_START_SWEEPING,
  HISTORY_TIMER_MSS_VIEW_OFFSET,
  HISTORY_TIMER_MSS_YASR_DELAY,
  HISTORY_TIMER_RETRACT_DONE,
  HISTORY_TIMER_POD_AUTO_RETRACT,
  HISTORY_TIMER_PING_PAUSE,
  HISTORY_TIMERS
};
// None before the task has allocated its timers.
TIMER_INFO* T_N_HISTORY_pTimer(HISTORY_TIMER eTimer);
// Allocates the ten timers in their order, as the task's start does (also tests that follow the
// pod's timers without starting the task).
void T_N_HISTORY_vAllocateTimers(void);

// The task's sleep (settable by tests).
void T_N_HISTORY_vSleep(U32 u32Ms);

// The data-box check: the flag is TRUE when a readout of the current kind is chosen ("SC50" to
// "SC55" with "INIP", else "SIS1" to "SIS6"), only with the data-box option on. The change form
// lays the windows out again when the flag changes.
void T_N_HISTORY_vCheckDataBoxes(BOOLEAN bChangeForm);
// Registers (bottom lock on) or removes the "Bottom Range" hot slider of the zoom view.
void T_N_HISTORY_vBottomRangeSlider(void);
// The copies back to their start.
void T_N_HISTORY_vResetCopies(void);
