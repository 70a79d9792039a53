// Test doubles of the JPEG 2000 decoder's callbacks: a memory read source that logs every
// call, and a counting allocator that can fail on demand.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jp2/jp2_decompress.h"

// An input held in memory. Pass its address as the read parameter of TEST_JP2_Read.
struct TEST_JP2_Source {
  std::string bytes;
  // Every call as (offset, count asked).
  std::vector<std::pair<U32, U32>> calls;
  // Optional limit: the number of bytes delivered for a call (offset, count) before the
  // usual end-of-data clipping; null delivers everything there is.
  std::function<U32(U32 offset, U32 count)> limit;
};

// Copies from the source; delivers what lies below its end.
U32 TEST_JP2_Read(U8* destination, U32 offset, U32 count, JP2_Callback_Param param);

// Counts blocks and bytes. Pass its address as both callback parameters.
struct TEST_JP2_Allocator {
  // Settings.
  U64 fail_at = 0;           // fail the fail_at-th allocation (1 the first), 0 never
  U64 refuse_above = ~0ull;  // refuse larger requests
  U64 live_limit = ~0ull;    // refuse a request that would take the live bytes above this
  S32 free_result = 0;       // a non-zero value makes every free fail with it (block kept)
  // Observations.
  U64 allocations = 0;  // calls of the allocate callback
  U64 frees = 0;        // calls of the free callback
  U64 live = 0;         // bytes allocated and not freed
  U64 peak = 0;
  U64 largest_request = 0;
  std::map<void*, size_t> blocks;

  TEST_JP2_Allocator() = default;
  TEST_JP2_Allocator(const TEST_JP2_Allocator&) = delete;
  TEST_JP2_Allocator& operator=(const TEST_JP2_Allocator&) = delete;
  // Releases what is still live, so that a failed test leaks nothing.
  ~TEST_JP2_Allocator();
};

void* TEST_JP2_Malloc(S32 size, JP2_Callback_Param param);
S32 TEST_JP2_Free(void* block, JP2_Callback_Param param);

// The parameter value of a test double.
template <typename T>
JP2_Callback_Param TEST_JP2_Param(T* object) {
  return reinterpret_cast<JP2_Callback_Param>(object);
}

// Starts a decoder on source with the counting allocator (or, with a null allocator, the
// default callbacks).
int TEST_JP2_Start(JP2_Decomp_Handle* handle, TEST_JP2_Source* source, TEST_JP2_Allocator* allocator);
