// The diagnostic log on standard output and every planned end of the process.
#pragma once

#include <cstdio>

#include "base/types.h"

// Writes one log line: "%5d.%03d %5d.%03d %2d %s %s\r\n" (time since the previous line,
// time since boot, caller's task id and name, the text). Texts are cut to 255 characters.
void log_me(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "exit from file %s line #%d status %d", flushes and ends the process with status.
[[noreturn]] void lm_exit(const char* file, int line, int status);

// Command-line bail-out: logs the formatted text, then ends with status 1.
[[noreturn]] void lm_bail_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the time line and "error: %s in %s at %d\n" to "FATAL.LOG" in the root folder and
// logs the error line. The caller then ends the process with U_RESET_vReset.
void ERROR_error(const char* file, int line, const char* description);

// The board's power-down: status 10, for a switch-off (POWER held) as for a reset or a fatal
// error. The log line before the exit line says which: "switched off: power down (status
// 10)", "power down for a reset (status 10)" (U_RESET_vReset without an error) or "power down
// after a fatal error (status 10)" (after ERROR_error). The arguments are not used.
[[noreturn]] void U_RESET_vReset(BOOLEAN bUpload, BOOLEAN bBootROM);
[[noreturn]] void H_SHUTDOWN_vShutdown(void);
[[noreturn]] void DD_POWER_vShutdown(void);
void DD_POWER_vSetupPins(void);

// The run-time library's error hook.
[[noreturn]] void __rt_raise(void);

// Logs the scheduling priority and policy of the calling thread.
void show_linux_priority(const char* name);

// Ends the process as the termination signals do: for SIGINT the service-layer dump goes to
// standard error first; both end with status 2. Called on the signal thread and by the host
// control's "term".
[[noreturn]] void LOG_vSignalExit(int signal);

// Writes the state of the whole service layer into the log (task, timer, semaphore, queue,
// mutex, mailbox and memory tables, in that order).
void LOG_vDump(void);

// Test seam: where log lines go instead of standard output (null restores standard output).
void LOG_vSetOutput(FILE* stream);

// A thread that asked for the real-time FIFO policy and was refused says so once per process.
void LOG_vRealtimeRefused(const char* thread);
