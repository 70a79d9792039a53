// The start-up task ("STARTTASK", task 18, mailbox M_STARTUP, item "TTAR"): brings the unit
// from power-on to a run state. Its start sequence (T_STARTUP_vInit, t_startup.cpp) starts the
// display, view, ADC, view-key, NVRAM, keyboard and menu tasks, seeds and checks the unit's
// header items, loads the owner's text, fixes the language, registers the menu tabs and
// proposes a run state; Main waits for it through bStartupTaskInitialized. Its message loop
// (t_startup_states.cpp) shows the splash for 8 s, offers the start-up menu when MENU is
// pressed, shows the chart disclaimer, writes the chosen run state to "CCST" and sends
// CMD_ID_RUN_SYSTEM to 39 tasks; afterwards it drives the data store's expiry pass every 2 s,
// counts the running time, serves the keys of the system status views and stops on shutdown.
// The entry is T_STARTUP_vMain (gen/task_entries.h).
#pragma once

#include <ctime>

#include "board/util/version.h"
#include "core/service/l_timer.h"
#include "unit/startup/t_startup_services.h"
#include "base/types.h"
#include "core/store/run_state.h"

// The start sequence; run once by the task entry before its loop.
void T_STARTUP_vInit(void);
// Starts the system with the chosen run state (or shows the disclaimer first).
void T_STARTUP_vStartSystem(void);
// TRUE in the burn-in state, else whether a transducer counts as connected. Any task.
BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void);
// The splash layer again, and its removal; called by the keyboard task.
void T_STARTUP_vRegisterSplashScreen(void);
void T_STARTUP_vUnRegisterSplashScreen(void);
// Closes the quick-configuration menu when it is shown; called by the menu task.
void T_STARTUP_vRemoveQuickConfigMenu(void);

// The task's drawing layers (the view task calls them with the frame).
void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// The task's loop: it sleeps on this list and hands every wake-up to T_STARTUP_vHandleEvent.
constexpr int T_STARTUP_WAIT_LIST_LENGTH = 5;
extern const SEMA T_STARTUP_WAIT_LIST[T_STARTUP_WAIT_LIST_LENGTH];
// One wake-up: the mailbox (drained), the 2 s poll, the start-up timer; anything else does
// nothing. Runs on the task's thread.
void T_STARTUP_vHandleEvent(SEMA fired);

// The mailboxes that receive CMD_ID_RUN_SYSTEM, in sending order.
constexpr int T_STARTUP_RUN_MAILBOX_COUNT = 39;
extern const MBOX mboxTaskMailboxes[T_STARTUP_RUN_MAILBOX_COUNT];

// The task's state as the screens and the tests read it.
SYSTEM_STATE T_STARTUP_eState(void);
DISCLAIMER T_STARTUP_eDisclaimerState(void);
S32 T_STARTUP_s32MenuLine(void);
BOOLEAN T_STARTUP_bInMenu(void);
BOOLEAN T_STARTUP_bSystemStarted(void);
BOOLEAN T_STARTUP_bDisplayFullSplashScreen(void);
// The owner's text, up to four lines separated by 0x03; empty until it has been loaded.
const char* T_STARTUP_pcPersonalString(void);
// Start of the burn-in clock, 0 while it does not run.
time_t T_STARTUP_tBurnInTimerStart(void);
// The task's timer (null after shutdown).
TIMER_INFO* T_STARTUP_pTimer(void);
