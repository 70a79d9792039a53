// Orderly shutdown: before the program ends itself, the caller asks every running task to
// finish its work. The tasks are found through their mailbox items in the data store ("T"
// items); each gets CMD_ID_SHUTDOWN (priority 3, semaphore SEMA_SHUTDOWN_KEYB) and is waited
// for, except the keyboard task and the tasks the caller still needs; the NVRAM task comes
// last, so that its save includes whatever the others wrote while shutting down. The caller
// ends the process afterwards.
//
// All tasks acknowledge on the one semaphore, so each wait ends only on the acknowledgement of
// the message sent to that task: a late answer to an earlier message wakes the routine, which
// sees that its own message is still unanswered and waits on. A message is used again only
// once its own task has acknowledged it; one left unanswered after 500 ms stays with its task
// (which frees it when it answers) and the next task gets a fresh one.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

// A task is waited for at most this long, except the NVRAM task (no limit).
constexpr U32 U_SHUTDOWN_WAIT_TICKS = 500;

// Stops the tasks; pKeepAlive lists the mailbox items of tasks to leave running, ended by 0
// (null: none). Returns the result of the wait on the NVRAM task (0 once it acknowledged), or
// 0 when there is no "TNVR" item or no message left for it. No message for the next task is
// fatal: "Out of messages in shutdown" (status 10).
ERC U_SHUTDOWN_vShutdown(const FOURCHARID* pKeepAlive);
