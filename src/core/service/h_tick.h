// Free-running tick counters of the board layer (32-bit, wrapping).
#pragma once

#include "base/types.h"

U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds(void);
U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks(void);
// Service time in 200-microsecond steps.
U32 H_TICK_u32ReadFreeRunningTimer(void);
U32 H_TICK_u32ElapsedTime(U32 start, U32 end);
void H_TICK_vSetFineTimer(U32 number, U32 fineTicks, void (*turnAround)(void));
void H_TICK_vHandleTick(void);
