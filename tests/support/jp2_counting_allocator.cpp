/*
 * Wraps malloc and free so that each block carries its size in front of the address handed out,
 * which lets the free side, told only that address, lower the live count by the right amount.
 */
#include "support/jp2_counting_allocator.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t s_HEADER = 16;
}  // namespace

void* TEST_JP2_pvCountingMalloc(S32 size, JP2_Callback_Param param) {
  TEST_JP2_BUDGET* budget = reinterpret_cast<TEST_JP2_BUDGET*>(param);
  // Testing live against limit first keeps the unsigned subtraction from wrapping.
  if (size <= 0 || budget->live > budget->limit || static_cast<size_t>(size) > budget->limit - budget->live) {
    return nullptr;
  }
  U8* block = static_cast<U8*>(std::malloc(static_cast<size_t>(size) + s_HEADER));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->live += static_cast<size_t>(size);
  return block + s_HEADER;
}

S32 TEST_JP2_s32CountingFree(void* block, JP2_Callback_Param param) {
  TEST_JP2_BUDGET* budget = reinterpret_cast<TEST_JP2_BUDGET*>(param);
  U8* start = static_cast<U8*>(block) - s_HEADER;
  S32 size = 0;
  std::memcpy(&size, start, sizeof size);
  budget->live -= static_cast<size_t>(size);
  std::free(start);
  return 0;
}
