// Not a target of the unit's code: scripts/fuzz's own check (fuzz/check_slow_rule.sh) runs it on
// inputs it writes. The input is a decimal count of milliseconds; the call spins that long (at
// most 5,000 ms), so the check can give the script an input slower than its limit.
#include <chrono>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  long ms = 0;
  for (size_t i = 0; i < size && i < 6 && data[i] >= '0' && data[i] <= '9'; i++) ms = ms * 10 + (data[i] - '0');
  if (ms > 5000) ms = 5000;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
  }
  return 0;
}
