// Large static buffers of the unit (frame buffers, image and cache arenas) in mappings of their
// own instead of the program's zero-filled data segment.
//
// A mapping is zero-filled as static storage is, costs nothing until its pages are touched, and
// lies between two inaccessible guard pages with the buffer's end on the upper one, so that a
// run past either end stops the program at once. The sanitizers' leak check does not look into
// these mappings (it reads every page of the data segment at each exit, which made every
// sanitised program pay for the hundreds of megabytes of the unit's buffers): only buffers whose
// contents never hold the sole pointer to an allocation may live here, that is pixels, samples,
// file blocks and arenas that point only into themselves or into static data.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

// A zero-filled block of szBytes bytes (at least 1) on an alignment of szAlign (a power of two
// no larger than a page; at least 16 is used), in a mapping of its own that is never given back. Ends the program
// with a message on standard error when the mapping cannot be made.
void* H_REGION_pvMap(size_t szBytes, size_t szAlign);

// Has the sanitizers' leak check read szBytes bytes at pv, a part of a mapped buffer that holds
// pointers which may be the only ones to an allocation (a structure's handle members), as it
// reads the data segment. Does nothing in a build without the leak check.
void H_REGION_vScanForLeaks(const void* pv, size_t szBytes);

// A static object or array of type T in a mapping of its own, for a namespace-scope reference:
//   U32 (&s_au32Pixels)[N] = H_REGION_rMap<U32[N]>();
// sizeof, std::begin/end and indexing see the array as before. T is destroyed never, as the
// buffers it replaces lived until the process ended.
template <typename T>
T& H_REGION_rMap(void) {
  static_assert(std::is_trivially_destructible_v<T>, "a mapped buffer is never destroyed");
  void* p = H_REGION_pvMap(sizeof(T), alignof(T));
  if constexpr (std::is_array_v<T>) {
    static_assert(std::is_trivially_default_constructible_v<std::remove_all_extents_t<T>>,
                  "a mapped array holds plain elements");
    return *std::launder(static_cast<T*>(p));
  } else {
    // Default-initialised: the members keep the mapping's zero bytes, as in static storage.
    return *::new (p) T;
  }
}
