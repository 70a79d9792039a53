// The XMODEM receiver fed from a byte script on a virtual line (tests/support/xmodem_line):
// byte 0 chooses the mode (bit 0: a block callback), bytes 1-2 the buffer size (little-endian,
// at most 4096), the rest is what the sender says, all of it waiting from the start. The
// buffer is exactly that large, so a write past it is caught; the count returned never passes
// it, a callback only ever sees 128 or 1024 bytes (and one final 0), and the transfer ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/util/u_xmodem.h"
#include "core/service/l_mutex.h"
#include "support/xmodem_line.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct Blocks {
  int ends = 0;
  U32 last = 0;
};

void TakeBlock(U32 count, U8* buffer, void* param) {
  Blocks* blocks = static_cast<Blocks*>(param);
  if (count == 0) {
    Check(buffer == nullptr);
    blocks->ends++;
    return;
  }
  Check(count == 128 || count == 1024);
  blocks->last = count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bReady = [] {
    MUTEX_Init();
    return true;
  }();
  (void)s_bReady;
  if (size < 3 || size > 65536) return 0;
  const bool bCallback = (data[0] & 1) != 0;
  S32 capacity = static_cast<S32>(data[1] | data[2] << 8);
  if (capacity > 4096) capacity = 4096;
  XmodemTestLine line;
  line.Feed(std::vector<U8>(data + 3, data + size));
  std::unique_ptr<U8[]> buffer(new U8[capacity > 0 ? capacity : 1]);
  S32 count = capacity;
  Blocks blocks;
  BOOLEAN bResult = U_XMODEM_bReceive(0, buffer.get(), &count, bCallback ? TakeBlock : nullptr, &blocks);
  (void)bResult;
  Check(count >= 0 && count <= capacity);
  if (bCallback) {
    Check(blocks.ends == 1);
    Check(count == static_cast<S32>(blocks.last));
  } else {
    Check(count % 128 == 0);
  }
  Check(line.pending() <= size);
  return 0;
}
