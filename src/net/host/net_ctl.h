// The host verb `net`: `net dump FILE` writes the unit's network view (own address and state,
// the global service directory, the peers, the source lists) to FILE (a host path relative to
// the working directory) through FILE.tmp and a rename; `net event N` posts
// MSG_ETHERNET_EVENT {N} to the Ethernet task; `net survey FILE` runs the connected-devices
// survey on the control reader's thread (about 4 s per head unit) and writes the device list.
#pragma once

#include <string>

#include "base/types.h"

void NET_CTL_vStart(void);

// The dump's text, one line each: "own ...", "service ...", "peer ...", "source ...", then
// "slot <port> <group> <kind> <joined 1|0> <mailbox>" for each open stream receive slot.
std::string NET_CTL_sDumpText(void);
BOOLEAN NET_CTL_bDump(const char* hostPath);

// The device list, one line each: "device <index> <alive> <type> <mac> <address> <unit model>
// <version> <sedu> <seiu> <senu> <volts %.1f> <hours> <temp> <speed> <gps int> <gps ext>|<model
// text>|<unit name>".
std::string NET_CTL_sSurveyText(void);
BOOLEAN NET_CTL_bSurvey(const char* hostPath);
// Writes text to hostPath through hostPath.tmp and a rename; pcVerb names the verb in the log.
BOOLEAN NET_CTL_bWriteFile(const char* hostPath, const std::string& text, const char* pcVerb);
