// The host verb `net`: `net dump FILE` writes the unit's network view (own address and state,
// the global service directory, the peers, the source lists) to FILE (a host path relative to
// the working directory) through FILE.tmp and a rename; `net event N` posts
// MSG_ETHERNET_EVENT {N} to the Ethernet task.
#pragma once

#include <string>

#include "core/types.h"

void NET_CTL_vStart(void);

// The dump's text, one line each: "own ...", "service ...", "peer ...", "source ...", then
// "slot <port> <group> <kind> <joined 1|0> <mailbox>" for each open stream receive slot.
std::string NET_CTL_sDumpText(void);
BOOLEAN NET_CTL_bDump(const char* hostPath);
