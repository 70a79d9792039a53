#include "board/devices/h_tone.h"

#include <climits>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/options.h"

namespace {

// Only -1 means closed: descriptor 0 is a device like any other.
int s_nHandle = -1;

int s_nFrequency(float fFrequency) {
  if (std::isnan(fFrequency)) return 0;
  if (fFrequency >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (fFrequency <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(fFrequency);
}

}  // namespace

void H_TONE_vInit(void) {}

void H_TONE_vStartTone(float fFrequency) {
  if (opt_notone) return;
  if (s_nHandle == -1) {
    s_nHandle = HOSTFS_open("/dev/buzzer0", O_WRONLY | O_CLOEXEC);
    if (s_nHandle == -1) s_nHandle = HOSTFS_open("/dev/buzzer", O_WRONLY | O_CLOEXEC);
  }
  if (s_nHandle == -1) return;
  int frequency = s_nFrequency(fFrequency);
  if (write(s_nHandle, &frequency, sizeof frequency) != static_cast<ssize_t>(sizeof frequency)) {
    // The buzzer stays as it was; the next start writes again.
  }
}

void H_TONE_vStopTone(void) {
  if (s_nHandle == -1) return;
  HOSTFS_close(s_nHandle);
  s_nHandle = -1;
}

int H_TONE_nHandle(void) { return s_nHandle; }
