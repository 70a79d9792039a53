// Tasks: the numbered threads of the one process.
#pragma once

#include <ctime>
#include <pthread.h>

#include "core/gen/service_tables.h"
#include "base/types.h"

void TASK_Init(void);

// Task id of a thread handle (0: the calling thread); 72 for threads outside the table.
TASK L_TASK_GetID(pthread_t thread);
// Starts a task's thread; returns once the thread runs, before its entry is called.
// 0 also for a task the command line disabled (nothing started); -10 for a running task.
ERC L_TASK_Start(TASK id);
// Ends a task. Terminating oneself never returns; another task ends at its next wait
// inside a service call.
ERC L_TASK_Terminate(TASK id);
S32 L_TASK_GetPriority(TASK id);
ERC L_TASK_SetPriority(TASK id, PRIORITY priority);

// The task's lock and condition on which the semaphore layer puts it to sleep.
ERC L_TASK_LockMutex(TASK id);
ERC L_TASK_UnlockMutex(TASK id);
ERC L_TASK_SignalConditional(TASK id);
ERC L_TASK_WaitConditional(TASK id);
ERC L_TASK_WaitConditionalTimed(TASK id, const struct timespec* deadline);

// Run-time accounting of the calling thread around every blocking service call.
void L_TASK_Activate(void);
void L_TASK_Deactivate(void);

void L_TASK_Debug(void);

// Test seam: runs another entry function on a task's row (before the task is started).
void TASK_vSetEntry(TASK id, TASK_ENTRY entry);

// Converted scheduler priority of a table priority (0 under the default policy).
int TASK_iConvertPriority(PRIORITY priority);

// A blocking service call opens a window in which a task being terminated ends. Create one
// of these around each wait; it is a no-op for threads outside the task table.
class TaskCancelWindow {
 public:
  TaskCancelWindow();
  ~TaskCancelWindow();
  TaskCancelWindow(const TaskCancelWindow&) = delete;
  TaskCancelWindow& operator=(const TaskCancelWindow&) = delete;

 private:
  int m_oldState;
};

// Task start switches of the command line: one flag per task id 1..71 (index id - 1).
extern BOOLEAN task_disabled[ntasks];
