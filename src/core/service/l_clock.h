// The service clock. All service time is monotonic; a tick is one millisecond.
#pragma once

#include <ctime>
#include <sys/time.h>

#include "base/types.h"

// Raw time: the unit's time since boot, which on the host is the time since process start
// (monotonic). Sets the service clock's start at the first call.
void CLOCK_internalGetTimespec(struct timespec* ts);

// Service time since the first clock call.
U64 L_CLOCK_qwGetTimeInNans(void);
U64 L_CLOCK_qwGetTimeInMicros(void);
U64 L_CLOCK_qwGetTimeInMillis(void);
U64 L_CLOCK_qwGetTimeInTicks(void);

// Raw time in milliseconds (64-bit: it never wraps); writes seconds and microseconds into tv
// when given.
S64 lm_gettime(struct timeval* tv);

// Absolute CLOCK_MONOTONIC deadlines for the waiting calls of the service layer.
void L_CLOCK_PrepTimeoutTicks(struct timespec* ts, U32 ticks);
void L_CLOCK_PrepTimeoutSeconds(struct timespec* ts, U32 seconds);

// Interval timer settings in milliseconds.
void L_CLOCK_StoreTimerspec(struct itimerspec* it, U32 start, U32 recur);
U32 L_CLOCK_ScanTimerspec(const struct itimerspec* it);

void L_CLOCK_Sleep(U32 ticks);

// Test seam: takes the raw time in milliseconds from source (null: the real clock).
void L_CLOCK_vSetRawSource(S64 (*source)(void));
