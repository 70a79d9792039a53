// Little-endian bytes written field by field, for chart fixtures written out by hand.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "base/types.h"

struct TEST_ChartBytes {
  std::vector<U8> v;

  size_t size() const { return v.size(); }
  TEST_ChartBytes& u8(U32 x) {
    v.push_back(static_cast<U8>(x));
    return *this;
  }
  TEST_ChartBytes& u16(U32 x) { return u8(x).u8(x >> 8); }
  TEST_ChartBytes& u32(U32 x) { return u16(x).u16(x >> 16); }
  TEST_ChartBytes& s32(S32 x) { return u32(static_cast<U32>(x)); }
  TEST_ChartBytes& raw(std::initializer_list<U8> bytes) {
    v.insert(v.end(), bytes);
    return *this;
  }
  TEST_ChartBytes& pad(size_t n) {
    v.resize(v.size() + n, 0);
    return *this;
  }
  // Overwrites a 32-bit value at an offset written before.
  void put32(size_t at, U32 x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<U8>(x >> (8 * i));
  }
};
