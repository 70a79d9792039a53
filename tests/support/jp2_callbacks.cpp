/*
 * Serves the decoder from memory and records what it asks for, each callback finding its state
 * object through the opaque parameter. The map of live blocks ties the allocator's two sides
 * together: allocation enters a block with its size, release looks it up to take that size off
 * again, and the destructor frees what remains.
 */
#include "support/jp2_callbacks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

U32 TEST_JP2_Read(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  TEST_JP2_Source* source = reinterpret_cast<TEST_JP2_Source*>(param);
  source->calls.emplace_back(offset, count);
  U32 wanted = count;
  // The limit is consulted even for an offset past the end, and it can only shorten a read.
  if (source->limit) wanted = std::min(wanted, source->limit(offset, count));
  if (offset >= source->bytes.size()) return 0;
  U32 available = static_cast<U32>(std::min<size_t>(wanted, source->bytes.size() - offset));
  std::memcpy(destination, source->bytes.data() + offset, available);
  return available;
}

TEST_JP2_Allocator::~TEST_JP2_Allocator() {
  for (auto& block : blocks) std::free(block.first);
}

void* TEST_JP2_Malloc(S32 size, JP2_Callback_Param param) {
  TEST_JP2_Allocator* a = reinterpret_cast<TEST_JP2_Allocator*>(param);
  // Counted before any refusal, so fail_at numbers every call, including those refused for their
  // size.
  a->allocations++;
  if (size <= 0) return nullptr;
  U64 bytes = static_cast<U64>(size);
  a->largest_request = std::max(a->largest_request, bytes);
  if (a->allocations == a->fail_at || bytes > a->refuse_above || a->live + bytes > a->live_limit) return nullptr;
  void* block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  a->blocks[block] = bytes;
  a->live += bytes;
  a->peak = std::max(a->peak, a->live);
  return block;
}

S32 TEST_JP2_Free(void* block, JP2_Callback_Param param) {
  TEST_JP2_Allocator* a = reinterpret_cast<TEST_JP2_Allocator*>(param);
  a->frees++;
  // The block stays in the map, so the destructor still releases it.
  if (a->free_result != 0) return a->free_result;
  auto it = a->blocks.find(block);
  if (it == a->blocks.end()) return -12345;  // not a block of this allocator
  a->live -= it->second;
  a->blocks.erase(it);
  std::free(block);
  return 0;
}

int TEST_JP2_Start(JP2_Decomp_Handle* handle, TEST_JP2_Source* source, TEST_JP2_Allocator* allocator) {
  if (allocator == nullptr)
    return JP2_Decompress_Start(handle, nullptr, 0, nullptr, 0, TEST_JP2_Read, TEST_JP2_Param(source));
  return JP2_Decompress_Start(handle, TEST_JP2_Malloc, TEST_JP2_Param(allocator), TEST_JP2_Free,
                              TEST_JP2_Param(allocator), TEST_JP2_Read, TEST_JP2_Param(source));
}
