// Placeholders for what is not built yet.
#include "pending/pending.h"

#include "core/l_clock.h"
#include "core/log_me.h"

void PENDING_vLogOnce(const char* name) { log_me("%s: not in this build", name); }

void PENDING_vTaskNotInThisBuild(const char* name) {
  log_me("%s: not in this build", name);
  for (;;) L_CLOCK_Sleep(3600 * 1000);
}
