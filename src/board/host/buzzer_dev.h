// The buzzer on the host: "/dev/buzzer0" and "/dev/buzzer" are one host object that keeps a
// log of tone events instead of sounding.
//
// - Open means on: an "open <path>" event. The descriptor is one end of a packet socket pair;
//   a reader thread of the device takes each write from the other end.
// - Each 4-byte write (a native-order int) is a frequency: a "tone <Hz>" event; a write of any
//   other size is a "bad write <bytes>" event.
// - Close (HOSTFS_close) means off: every write made before it is taken, then a "close" event.
//
// Events are kept in memory with their time (milliseconds since process start, lm_gettime)
// and appended to "$TOLVIN_BOARD/host/buzzer.log" as "<ms> <event>" lines.
// TOLVIN_NO_BUZZER=1 makes both opens fail with ENOENT.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct BUZZER_EVENT {
  S64 s64Millis;     // since process start
  std::string text;  // "open /dev/buzzer0", "tone 440", "close", ...
};

// Claims both device paths (once) and reads TOLVIN_NO_BUZZER.
void BUZZER_DEV_vStart(void);

// The events so far, oldest first; forgetting them leaves the log file as it is.
std::vector<BUZZER_EVENT> BUZZER_DEV_Events(void);
void BUZZER_DEV_vClearEvents(void);
// Descriptors the unit holds open on the device.
U32 BUZZER_DEV_u32OpenCount(void);

// Test seam: reads TOLVIN_NO_BUZZER again.
void BUZZER_DEV_vReadSettings(void);
