// The system start on the main thread: Main prepares the shared state (the data store, the
// random generator, the board's graphics and chart-engine resources), binds the task
// mailboxes to their wake-up semaphores, starts the "sync" thread, the serial task and the
// start-up task, waits until the start-up task is ready and then starts every other task.
// Also the start orders, the mailbox bindings, and the hand-over flag.
#pragma once

#include <atomic>

#include "base/types.h"
#include "core/store/h_language.h"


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

// Called by main on the main thread once the service layer exists; never returns.
[[noreturn]] void Main(void);
// The board's one-time set-up: icon palette, SD card driver, chart block cache, the chart
// engine's palette, six fonts, patterns and bitmaps, and the 3D chart's image toolkit.
void H_PLATFORM_vSetup(void);

// Main's step that binds the 64 task mailboxes to their wake-up semaphores.
void MAIN_vBindMailboxes(void);

// Test seam: the call with which Main starts its tasks (null restores L_TASK_Start).
void MAIN_vSetStartHook(ERC (*pfnStart)(TASK id));
