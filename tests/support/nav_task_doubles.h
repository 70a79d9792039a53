// Recording doubles of the navigation task's neighbours (T_NAV_SEAMS), the alarm mailbox read
// back as "+S TEXT" / "-S", and a fresh task on a fresh store.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

struct NavTaskLog {
  std::vector<std::string> calls;  // "sema 100", "timer 1000 1000 80", "keys 16 256 2", "unkeys 16 8",
                                   // "layer 268", "unlayer 268", "tab 4", "gmsg 50816", "terminate 8",
                                   // "shutdown", "exit 5", "sleep 1000000", "fatal TEXT"
  bool addressReady = false;       // what T_ETHERNET_bIsAddressReady answers
  U32 millis = 0;                  // the service clock the task reads
  size_t count(const std::string& prefix) const;
};
extern NavTaskLog g_navTask;

// A fresh data store (every item gone), a fresh navigation store in run state u32State, the
// doubles installed, "TALR" naming the alarm mailbox, the task's statics reset and T_NAV_vInit
// run; both mailboxes emptied.
void NAV_TASK_DOUBLES_vFresh(U32 u32State);
// The alarm mailbox's messages since the last call: "+25 Off Course Alarm", "-25".
std::vector<std::string> NAV_TASK_DOUBLES_Alarms(void);
// One tick with the service clock 1000 ms later; mailbox 16 emptied afterwards.
void NAV_TASK_DOUBLES_vTick(void);
