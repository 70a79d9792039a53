// What the main thread's start sequence shares with the start-up task: the start orders,
// the mailbox wake-up bindings and the hand-over flag.
#pragma once

#include <atomic>

#include "core/types.h"

// Set by the start-up task once its own initialisation is done; Main polls it.
extern std::atomic<BOOLEAN> bStartupTaskInitialized;

// Started by Main before it waits for the start-up task, in this order.
constexpr int MAIN_EARLY_TASK_COUNT = 2;
extern const TASK MAIN_EARLY_TASKS[MAIN_EARLY_TASK_COUNT];
// Started by the start-up task, in this order.
constexpr int STARTUP_TASK_COUNT = 7;
extern const TASK STARTUP_TASKS[STARTUP_TASK_COUNT];
// Started by Main once the start-up task is ready, in this order.
constexpr int MAIN_LATE_TASK_COUNT = 47;
extern const TASK MAIN_LATE_TASKS[MAIN_LATE_TASK_COUNT];

// Mailboxes bound to their wake-up semaphores by Main, in binding order.
struct MBOX_SEMA_BINDING {
  MBOX mbox;
  SEMA sema;
};
constexpr int MAIN_MBOX_BINDING_COUNT = 64;
extern const MBOX_SEMA_BINDING MAIN_MBOX_BINDINGS[MAIN_MBOX_BINDING_COUNT];

[[noreturn]] void Main(void);
