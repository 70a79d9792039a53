// Binary event semaphores 1..317; a task sleeps on a zero-terminated list of them.
#pragma once

#include "base/types.h"

void SEMA_Init(void);

ERC L_SEMA_Signal(SEMA sema);
ERC L_SEMA_SignalMultiple(const SEMA* list);
ERC L_SEMA_SetPending(SEMA sema);
ERC L_SEMA_SetPendingMultiple(const SEMA* list);
ERC L_SEMA_GetWaitingTaskID(SEMA sema);

// Sleeps until one semaphore of the list fires; consumes the earliest and returns its id.
SEMA L_SEMA_WaitMultiple(const SEMA* list);
// As L_SEMA_WaitMultiple with a deadline in ticks (ms); -1 at the deadline.
SEMA L_SEMA_WaitMultipleTicks(const SEMA* list, U32 ticks);
ERC L_SEMA_Wait(SEMA sema);
ERC L_SEMA_WaitTicks(SEMA sema, U32 ticks);
ERC L_SEMA_WaitSeconds(SEMA sema, U32 seconds);

void L_SEMA_Debug(void);
