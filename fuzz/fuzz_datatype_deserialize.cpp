// The standard reader on arbitrary bytes: the first byte chooses a sample descriptor (a table
// of every kind of value the reader allocates for), the rest is the packed body. Whatever the
// bytes, the reader stays inside them, and a value it reads packs again to as many bytes as it
// consumed (to the very same bytes where no marker or count is normalised); everything it
// allocated goes back to the pools.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../tests/support/gmsg_samples.h"
#include "core/net/datatype.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/log_me.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<S32> PoolsFree(void) {
  std::vector<S32> available;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
  return available;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LOG_vSetOutput(fopen("/dev/null", "w"));
  MEM_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1000000) return 0;
  const gmsg_samples::SAMPLE_TYPE& sample = gmsg_samples::SAMPLE_TYPES[data[0] % gmsg_samples::SAMPLE_TYPE_COUNT];
  const G_DATA_TYPE* type = sample.type;
  std::vector<S32> before = PoolsFree();
  // The body in a block of exactly its size: a read past it is caught.
  size_t length = size - 1;
  std::vector<uint8_t> body(data + 1, data + size);
  int remaining = static_cast<int>(length), consumed = 0;
  void* value = nullptr;
  int n = type->pfDeserialize(&value, length > 0 ? body.data() : nullptr, &remaining, &consumed, type);
  if (n >= 0) {
    Check(n == consumed && static_cast<size_t>(n) <= length && remaining == static_cast<int>(length) - n);
    void* packed = nullptr;
    int packedRemaining = 0, packedSize = 0;
    int m = type->pfSerialize(value, &packed, &packedRemaining, &packedSize, type);
    Check(m == n);
    if (sample.exact && m > 0) Check(memcmp(packed, body.data(), static_cast<size_t>(m)) == 0);
    H_MEMORY_vFree(packed);
  } else {
    Check(n == DATATYPE_TOO_SHORT || n == DATATYPE_NO_MEMORY || n == DATATYPE_VERSION_UNKNOWN);
  }
  Check(type->pfDeallocate(value, TRUE, type) == 0);
  Check(PoolsFree() == before);
  return 0;
}
