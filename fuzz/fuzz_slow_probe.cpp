// Not a target of the unit's code: scripts/fuzz's own check (fuzz/check_slow_rule.sh) runs it on
// inputs it writes. The input is a decimal count of milliseconds; the call spins that much CPU
// time (at most 5,000 ms), so the check can give the script an input slower than its limit on a
// machine however busy. An input starting with "s" sleeps that long instead: wall time that
// costs no CPU, as a busy machine stretches a fast input.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "fuzz_cpu_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool sleep = size > 0 && data[0] == 's';
  long ms = 0;
  for (size_t i = sleep ? 1 : 0; i < size && i < 7 && data[i] >= '0' && data[i] <= '9'; i++) ms = ms * 10 + (data[i] - '0');
  if (ms > 5000) ms = 5000;
  if (sleep) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
  }
  const long end = FUZZ_CPU_lMicroseconds() + ms * 1000L;
  while (FUZZ_CPU_lMicroseconds() < end) {
  }
  return 0;
}
