// Resources 1..117: nestable locks that remember their owner.
#pragma once

#include "base/types.h"

void MUTEX_Init(void);

ERC L_MUTEX_LockWait(RESOURCE res);
ERC L_MUTEX_Lock(RESOURCE res);
ERC L_MUTEX_LockTime(RESOURCE res, U32 ticks);
ERC L_MUTEX_Unlock(RESOURCE res);
ERC L_MUTEX_GetOwnerTaskID(RESOURCE res);

// Holds a resource for the life of a scope (L_MUTEX_LockWait, then L_MUTEX_Unlock).
class L_MUTEX_SCOPE {
 public:
  explicit L_MUTEX_SCOPE(RESOURCE res) : m_res(res) { L_MUTEX_LockWait(res); }
  ~L_MUTEX_SCOPE() { L_MUTEX_Unlock(m_res); }
  L_MUTEX_SCOPE(const L_MUTEX_SCOPE&) = delete;
  L_MUTEX_SCOPE& operator=(const L_MUTEX_SCOPE&) = delete;

 private:
  RESOURCE m_res;
};
void L_MUTEX_Debug(void);

// Lock wrappers of the network message layer.
BOOLEAN MUTEX_bInit(GMUTEX* lock, BOOLEAN recursive);
BOOLEAN MUTEX_bDestroy(GMUTEX* lock);
BOOLEAN MUTEX_bLock(GMUTEX* lock);
BOOLEAN MUTEX_bUnlock(GMUTEX* lock);
BOOLEAN MUTEX_bTryLock(GMUTEX* lock);
