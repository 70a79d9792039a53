// Brings the service layer up once per test program and runs test code on task threads.
#pragma once

#include <functional>

#include "core/types.h"

// MUTEX_Init .. TASK_Init in the order of the process entry; once per process.
void TEST_vServiceInit(void);

// Runs body on the thread of a table task (its entry replaced for the test) and returns once
// the task runs. The task's thread ends when body returns; a thread of the same task that is
// still ending is waited for (at most 5 s).
ERC TEST_StartTask(TASK id, std::function<void()> body);

// Polls condition every millisecond for at most timeoutMs; TRUE when it became true.
bool TEST_WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
