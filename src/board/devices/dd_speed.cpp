/*
 * Turns the device's running count into pulses per call by subtracting the previous good reading;
 * without an open handle the answer is 0.
 */
#include "board/devices/dd_speed.h"

#include <fcntl.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"

namespace {

int s_nHandle = -1;
// A separate flag, since 0 is also a valid count.
bool s_bHaveReference = false;
U32 s_u32Reference = 0;

}  // namespace

void DD_SPEED_vInit(void) {
  s_nHandle = HOSTFS_open("/dev/paddlewheel", O_RDONLY | O_CLOEXEC);
  if (s_nHandle == -1) {
    ERROR_error(__FILE__, __LINE__, "DD_SPEED_vInit open?");
    U_RESET_vReset(FALSE, FALSE);
  }
}

U32 DD_SPEED_u32GetPulses(void) {
  if (s_nHandle == -1) return 0;
  // The count is a register: every read takes it from its start.
  U32 u32Count = 0;
  // A failed read keeps the reference, so the next good one also covers these pulses.
  if (pread(s_nHandle, &u32Count, sizeof u32Count, 0) != static_cast<ssize_t>(sizeof u32Count)) return 0;
  if (!s_bHaveReference) {
    s_bHaveReference = true;
    s_u32Reference = u32Count;
    return 0;
  }
  // Modulo 2^32: a reference of 0xFFFFFFFE and a count of 3 give 5.
  U32 u32Pulses = u32Count - s_u32Reference;
  s_u32Reference = u32Count;
  return u32Pulses;
}

void DD_SPEED_vReset(void) {
  if (s_nHandle != -1) HOSTFS_close(s_nHandle);
  s_nHandle = -1;
  s_bHaveReference = false;
  s_u32Reference = 0;
}
