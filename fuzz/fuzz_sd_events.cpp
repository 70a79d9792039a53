// Arbitrary inotify event buffers through the SD card watcher's walk. The first byte picks
// the watch descriptor, the rest is the buffer read from the watch.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/devices/dd_sd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<U8> buffer(data + 1, data + size);
  U32 prevMask[DD_SD_SLOTS] = {0, 0};
  DD_SD_u32WalkEvents(buffer.data(), buffer.size(), data[0], prevMask, nullptr, nullptr);
  return 0;
}
