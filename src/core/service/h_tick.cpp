// Free-running tick counters: the low 32 bits of the service clock.
#include "core/service/h_tick.h"

#include "core/service/l_clock.h"

// Cuts the 64-bit service clock down to 32-bit counters, which start again from zero when they
// overflow.
U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInMillis()); }

U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInTicks()); }

U32 H_TICK_u32ReadFreeRunningTimer(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInMicros()) / 200; }

// Unsigned subtraction stays right when a counter wraps at 32 bits between the readings: start
// 0xFFFFFFF0 and end 0x10 give 0x20.
U32 H_TICK_u32ElapsedTime(U32 start, U32 end) { return end - start; }

namespace {
struct FINE_TIMER {
  U32 u32FineTicks;
  void (*pfTurnAround)(void);
};
FINE_TIMER s_fineTimers[3];
}  // namespace

void H_TICK_vSetFineTimer(U32 number, U32 fineTicks, void (*turnAround)(void)) {
  if (number < 3) s_fineTimers[number] = {fineTicks, turnAround};
}

void H_TICK_vHandleTick(void) {}
