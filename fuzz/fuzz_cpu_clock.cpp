// Every target's entry point. The build renames each harness's own entry to
// TolvinFuzzTestOneInput and links this one in front of it: with FUZZ_CPU_TIMES set in the
// environment (scripts/fuzz sets it for its replays), each input's cost is printed as the CPU
// time the process spent on it, all its threads together. That is what a slow path costs on any
// machine; libFuzzer's own "Executed ... in N ms" is wall time, which grows with the machine's
// load and so cannot tell a slow input from a busy machine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fuzz_cpu_clock.h"

extern "C" int TolvinFuzzTestOneInput(const uint8_t* data, size_t size);

long FUZZ_CPU_lMicroseconds(void) {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<long>(t.tv_sec) * 1000000L + t.tv_nsec / 1000L;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReport = std::getenv("FUZZ_CPU_TIMES") != nullptr;
  if (!s_bReport) return TolvinFuzzTestOneInput(data, size);
  const long start = FUZZ_CPU_lMicroseconds();
  const int result = TolvinFuzzTestOneInput(data, size);
  std::fprintf(stderr, "CPU time %ld ms\n", (FUZZ_CPU_lMicroseconds() - start) / 1000L);
  return result;
}
