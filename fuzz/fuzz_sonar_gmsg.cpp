// Each handler of the sonar service with a body read from the input through its row's
// descriptor and a sender address from the input (layout in tests/support/sonar_net_fuzz.h).
// Registrations, withdrawals, pings, depth wishes and reports from any peer keep the pool
// whole and stay within the 71,000-sample buffers.
#include <cstddef>
#include <cstdint>

#include "support/sonar_net_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SONAR_NET_FUZZ_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 80000) return 0;
  SONAR_NET_FUZZ_vGmsg(data, size);
  return 0;
}
