// Timers: 75 slots whose expiries signal a semaphore of the owning task.
#pragma once

#include <atomic>
#include <ctime>
#include <sys/time.h>

#include "base/types.h"

enum TIMER_STATE : U8 { TMRST_IDLE = 0, TMRST_RUNNING = 1, TMRST_CYCLING = 2 };

struct TIMER_INFO {
  std::atomic<U8> u8TimerState;
  // Expiries since the slot was queued to the timer thread; 0 = not queued. The slot stays
  // queued until its task has taken the semaphore signal, so a task that falls behind sees
  // one event for several expiries.
  std::atomic<U32> u8TimerSignal;
  std::atomic<TASK> OwningTaskID;
  std::atomic<SEMA> Semaphore;
  timer_t TimerID;
  BOOLEAN bTimerCreated;
  S32 s32Index;  // what the expiry signal carries
  std::atomic<U32> timer_fired_count;
  std::atomic<U32> timer_queue_count;
};

void TIMER_Init(void);

TIMER_INFO* L_TIMER_Allocate(void);
TIMER_INFO* L_TIMER_Start(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema);
ERC L_TIMER_Stop(TIMER_INFO* slot);
ERC L_TIMER_Release(TIMER_INFO* slot);
ERC L_TIMER_InitTimer(TIMER_INFO* slot, TASK owner);
U32 L_TIMER_GetRemaining(TIMER_INFO* slot);
U32 L_TIMER_GetElapsed(U32* ticks);
void L_TIMER_Debug(void);

// Totals over all slots, for the dump and the tests.
U32 L_TIMER_u32FiredCount(void);
U32 L_TIMER_u32QueueCount(void);
