// Placeholders for what is not built yet.
#pragma once

#include <atomic>

// A task entry whose area is not built: logs "%s: not in this build" and sleeps for ever
// (the task can still be terminated).
[[noreturn]] void PENDING_vTaskNotInThisBuild(const char* name);

// A call whose area is not built: logs "%s: not in this build" the first time only.
#define PENDING_NOT_IN_THIS_BUILD(name)            \
  do {                                              \
    static std::atomic<bool> s_bLogged{false};      \
    if (!s_bLogged.exchange(true)) PENDING_vLogOnce(name); \
  } while (0)
void PENDING_vLogOnce(const char* name);
