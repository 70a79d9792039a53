// Resources 1..117: nestable locks that remember their owner.
#pragma once

#include "base/types.h"

void MUTEX_Init(void);

ERC L_MUTEX_LockWait(RESOURCE res);
ERC L_MUTEX_Lock(RESOURCE res);
ERC L_MUTEX_LockTime(RESOURCE res, U32 ticks);
ERC L_MUTEX_Unlock(RESOURCE res);
ERC L_MUTEX_GetOwnerTaskID(RESOURCE res);
void L_MUTEX_Debug(void);

// Lock wrappers of the network message layer.
BOOLEAN MUTEX_bInit(GMUTEX* lock, BOOLEAN recursive);
BOOLEAN MUTEX_bDestroy(GMUTEX* lock);
BOOLEAN MUTEX_bLock(GMUTEX* lock);
BOOLEAN MUTEX_bUnlock(GMUTEX* lock);
BOOLEAN MUTEX_bTryLock(GMUTEX* lock);
