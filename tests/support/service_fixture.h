// Brings the service layer up once per test program and runs test code on task threads.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <string>

#include "core/service/l_mbox.h"
#include "base/types.h"

// MUTEX_Init .. TASK_Init in the order of the process entry; once per process.
void TEST_vServiceInit(void);

// Runs body on the thread of a table task (its entry replaced for the test) and returns once
// the task runs. The task's thread ends when body returns; a thread of the same task that is
// still ending is waited for (at most 5 s).
ERC TEST_StartTask(TASK id, std::function<void()> body);

// The one way tests wait for another task, thread or process: polls condition about every
// millisecond until it holds, at most timeoutMs. It returns at once when the condition already
// holds, and counts as met when it holds at the deadline (a test starved of the processor is
// not failed for that). A condition that never holds fails after the deadline with a message
// naming what was awaited (the text given, or the file and line of the wait) and how long, so
// that EXPECT_TRUE(TEST_WaitFor(...)) says what did not happen. Deadlines are generous
// (seconds): a met condition ends the wait early, so they cost nothing when all is well. A
// condition that throws ends the wait at once as a failure naming the exception, so that the
// test reports it (and ends the units and threads it runs) instead of the program aborting.
::testing::AssertionResult TEST_WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000,
                                        std::source_location where = std::source_location::current());
::testing::AssertionResult TEST_WaitFor(const std::string& what, const std::function<bool()>& condition,
                                        int timeoutMs = 10000);

// Returns once the task reading mailbox has handled everything posted to it so far: posts a
// bare marker message with command cmd (one the task ignores) at the lowest priority, sent with
// semaphore sema (one no task waits on), and waits at most timeoutMs for the task to answer it.
// A task that also wakes on other semaphores may not have handled those yet: wait for what
// their handling shows instead.
::testing::AssertionResult TEST_MailboxSync(MBOX mailbox, CMD_ID cmd, SEMA sema, int timeoutMs = 20000);

// Runs body on the thread of task with every pool block that could serve a request of size
// bytes taken (the fitting pool and every larger one), and gives them back once body returned
// or timeoutMs passed; then waits (at most 30 s more) for a body that was still waiting. Passes
// when body returned before the blocks came back: the path never waits for ever on the pools.
::testing::AssertionResult TEST_ReturnsWithEmptyPool(TASK task, U32 size, const std::function<void()>& body,
                                                     int timeoutMs = 10000);
