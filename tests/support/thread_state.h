// What a thread of this process is doing, read from /proc, for tests that must show that a
// thread waits (for a lock, a condition, input) rather than assume it after some time. Task
// threads carry their task's name; a test names its own threads with pthread_setname_np
// (at most 15 characters).
#pragma once

#include <string>

// TRUE when at least one thread is called name and every such thread is asleep: blocked in the
// kernel (on a lock, a condition variable, a read, a poll), neither running nor ready to run.
// A thread woken by an unlock, a signal or new input is ready to run at once, so a thread seen
// asleep after such an event has handled it and waits again.
bool TEST_bThreadAsleep(const std::string& name);

// How many threads of this process are called name now.
int TEST_nThreadsNamed(const std::string& name);

// Names the calling thread.
void TEST_vNameThread(const std::string& name);
