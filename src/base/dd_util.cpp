// Base utilities of the board layer. Portable C++: fixed-size std::memcpy calls and
// fixed-length loops, which the compiler turns into vector loads, stores and selects.
#include "base/dd_util.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Prefetch distance of the block copy: starts one block ahead, grows by one block per
// block copied, up to nine blocks ahead.
constexpr U32 s_u32PrefetchStart = 32;
constexpr U32 s_u32PrefetchMax = 288;

inline void s_vPrefetch(const U8* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 0, 0);
#else
  (void)address;
#endif
}

// Copies the pieces of 8, 4, 2 and 1 bytes named by the low four bits of count (count < 16).
inline void s_vCopySmall(U8* destination, const U8* source, U32 count) {
  if (count & 8) {
    std::memcpy(destination, source, 8);
    destination += 8;
    source += 8;
  }
  if (count & 4) {
    std::memcpy(destination, source, 4);
    destination += 4;
    source += 4;
  }
  if (count & 2) {
    std::memcpy(destination, source, 2);
    destination += 2;
    source += 2;
  }
  if (count & 1) {
    *destination = *source;
  }
}

// One 32-byte block: unaligned loads, stores to a 16-byte aligned destination.
inline void s_vCopy32(U8* destination, const U8* source) {
  U8 block[32];
  std::memcpy(block, source, sizeof block);
  std::memcpy(std::assume_aligned<16>(destination), block, sizeof block);
}

inline void s_vCopy16(U8* destination, const U8* source) {
  U8 block[16];
  std::memcpy(block, source, sizeof block);
  std::memcpy(std::assume_aligned<16>(destination), block, sizeof block);
}

}  // namespace

void* DD_UTIL_Memcpy(void* destination, const void* source, U32 count) {
  U8* d = static_cast<U8*>(destination);
  const U8* s = static_cast<const U8*>(source);

  if (count < 16) {
    s_vCopySmall(d, s, count);
    return destination;
  }

  // Bring the destination to a 16-byte boundary with pieces of 1, 2, 4 and 8 bytes; each
  // piece lands aligned to its own size. count >= 16 > lead, so the copy never overruns.
  const U32 lead = static_cast<U32>((16 - (reinterpret_cast<std::uintptr_t>(d) & 15)) & 15);
  if (lead & 1) {
    *d = *s;
    d += 1;
    s += 1;
  }
  if (lead & 2) {
    std::memcpy(d, s, 2);
    d += 2;
    s += 2;
  }
  if (lead & 4) {
    std::memcpy(d, s, 4);
    d += 4;
    s += 4;
  }
  if (lead & 8) {
    std::memcpy(d, s, 8);
    d += 8;
    s += 8;
  }
  U32 remaining = count - lead;

  // 32-byte blocks with the source prefetched ahead while the buffer reaches that far.
  U32 distance = s_u32PrefetchStart;
  while (remaining > distance) {
    s_vPrefetch(s + distance);
    s_vCopy32(d, s);
    d += 32;
    s += 32;
    remaining -= 32;
    if (distance < s_u32PrefetchMax) {
      distance += 32;
    }
  }
  // The whole blocks left, without prefetch.
  while (remaining >= 32) {
    s_vCopy32(d, s);
    d += 32;
    s += 32;
    remaining -= 32;
  }
  if (remaining & 16) {
    s_vCopy16(d, s);
    d += 16;
    s += 16;
  }
  s_vCopySmall(d, s, remaining & 15);
  return destination;
}

U32 DD_UTIL_EndianSwap(U32 word) {
  return ((word & 0x000000FFu) << 24) | ((word & 0x0000FF00u) << 8) | ((word & 0x00FF0000u) >> 8) |
         ((word & 0xFF000000u) >> 24);
}

U8 DD_UTIL_XlatCapNumeric(U8 character) {
  const U8 c = static_cast<U8>(character & 0x7F);
  if (c >= '0' && c <= '9') {
    return static_cast<U8>(c - '0');
  }
  if (c >= 'A' && c <= 'Z') {
    return static_cast<U8>(c - 'A' + 10);
  }
  return 0;
}

char DD_UTIL_FormCapNumeric(U8 value) {
  if (value <= 9) {
    return static_cast<char>('0' + value);
  }
  return static_cast<char>('A' + value - 10);
}

U16* Neon_ChromaBlit16(U16* destination, const U16* source, U32 count, U16 key) {
  // A partial last group is done in full: the caller's buffers hold the rounded-up length.
  const U32 groups = count / 16 + ((count % 16) != 0 ? 1 : 0);
  U16* d = destination;
  const U16* s = source;
  for (U32 group = 0; group < groups; ++group) {
    U16 under[16];
    U16 over[16];
    std::memcpy(under, d, sizeof under);
    std::memcpy(over, s, sizeof over);
    for (int i = 0; i < 16; ++i) {
      under[i] = (under[i] == key) ? over[i] : under[i];
    }
    std::memcpy(d, under, sizeof under);
    d += 16;
    s += 16;
  }
  return destination;
}
