// The wireless remote task: relay messages (keys, status, acknowledgements, heartbeats), unit
// keys, item notices (views, transducers, radar, the key assignments with any value), timer
// expiries and menu actions fed to its handlers with recording doubles (layout in
// tests/support/btremote_fuzz.h). No table may be indexed outside its rows and the
// confirmation statement stays terminated within its 48 bytes.
#include <cstddef>
#include <cstdint>

#include "support/btremote_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BTREMOTE_FUZZ_vSetUp();
  BTREMOTE_FUZZ_vRun(data, size);
  return 0;
}
