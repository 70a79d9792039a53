// The once-before-timing check every benchmark makes that its work was done: a benchmark whose
// drawing changed no pixel, whose copy moved no byte or whose store wrote no entry reports an
// error instead of a time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// True when bDone; otherwise marks the benchmark failed with "did no work: <what>" and returns
// false, and the caller returns before its timing loop.
inline bool BENCH_bDidWork(benchmark::State& state, bool bDone, const std::string& what) {
  if (bDone) return true;
  const std::string msg = "did no work: " + what;
  state.SkipWithError(msg.c_str());
  return false;
}

// The number of 16-bit pixels of an image that differ from colour u16Colour.
inline size_t BENCH_nPixelsNot(const void* pPixels, size_t nPixels, uint16_t u16Colour) {
  const auto* p = static_cast<const unsigned char*>(pPixels);
  size_t n = 0;
  for (size_t i = 0; i < nPixels; i++) {
    uint16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    n += v != u16Colour ? 1 : 0;
  }
  return n;
}

// The number of bytes that differ between two buffers of nBytes.
inline size_t BENCH_nBytesDiffer(const void* pA, const void* pB, size_t nBytes) {
  const auto* a = static_cast<const unsigned char*>(pA);
  const auto* b = static_cast<const unsigned char*>(pB);
  size_t n = 0;
  for (size_t i = 0; i < nBytes; i++) n += a[i] != b[i] ? 1 : 0;
  return n;
}
