// The network-message tasks: "GMSGTASK" (46, T_GMSG_vMain) reads whole messages from ready
// sockets and posts each to the task that owns the registration, writes the messages tasks
// send, adds and removes registrations and runs the 250 ms tick that times out unanswered
// requests; "GMSGSOCKETTASK" (47, T_GMSG_vSocketMain) watches every socket of the registry with
// select() waits and tells the network-message task which one has something to read;
// "GMSGTESTTASK" (48, T_GMSG_vTestMain) ends at once. Other tasks reach them through the client
// functions of core/net/u_gmsg.h. The entries are declared in gen/task_entries.h.
#pragma once

#include "base/types.h"

// Period of the request time-out tick.
constexpr U32 T_GMSG_TICK_MS = 250;
// Messages read from one connection per notice, so that one busy peer cannot starve the rest.
constexpr int T_GMSG_MESSAGES_PER_NOTICE = 5;
// The socket task's select() time-out in microseconds while a header is incomplete.
constexpr long T_GMSG_SELECT_US = 7500;
// Its time-out in seconds otherwise (changes of the watched set wake it at once).
constexpr long T_GMSG_IDLE_S = 1;

// Ticks the network-message task has served (diagnostics and tests).
U32 T_GMSG_u32TicksServed(void);
// Passes of the socket task's loop (each a wake-up: tests of an idle unit count them).
U32 T_GMSG_u32SocketWakes(void);

// Test seams, set before the task starts: the tick period (0: no timer; a test then drives
// ticks by signalling SEMA_TIMER_GMSG), and the question whether the unit's interface has an
// address (null: T_ETHERNET_bIsAddressReady).
void T_GMSG_vSetTickPeriod(U32 u32PeriodMs);
void T_GMSG_vSetAddressReadyCheck(BOOLEAN (*pfCheck)(void));
