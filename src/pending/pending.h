// Placeholders for what is not built yet.
#pragma once

#include <atomic>

#include "base/types.h"

// A task entry whose area is not built: logs "%s: not in this build" and sleeps for ever
// (the task can still be terminated).
[[noreturn]] void PENDING_vTaskNotInThisBuild(const char* name);

// A task entry whose area is not built but whose mailbox other tasks post to: logs "%s: not in
// this build", then empties the mailbox each time its semaphore is signalled, freeing the
// message blocks and the stream buffers delivered with CMD_ID_SUDP_IN_RECEIVE, so that the
// posts do not drain the pools.
[[noreturn]] void PENDING_vTaskEmptiesMailbox(const char* name, MBOX mailbox, SEMA sema);

// A call whose area is not built: logs "%s: not in this build" the first time only.
#define PENDING_NOT_IN_THIS_BUILD(name)            \
  do {                                              \
    static std::atomic<bool> s_bLogged{false};      \
    if (!s_bLogged.exchange(true)) PENDING_vLogOnce(name); \
  } while (0)
void PENDING_vLogOnce(const char* name);
