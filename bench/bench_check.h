// The once-before-timing check every benchmark makes that its work was done: a benchmark whose
// drawing changed no pixel, whose copy moved no byte or whose store wrote no entry ends the
// program with "did no work: <what>" instead of reporting a time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Returns when bDone; otherwise prints "did no work: <what>" on standard error and ends the
// program with status 1 before any figure is reported.
inline void BENCH_vRequire(bool bDone, const std::string& what) {
  if (bDone) return;
  std::fflush(stdout);
  std::fprintf(stderr, "did no work: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// The same check for a benchmark's state: true when bDone (it never returns otherwise), so that
// callers may write `if (!BENCH_bDidWork(...)) return;`.
inline bool BENCH_bDidWork(benchmark::State& state, bool bDone, const std::string& what) {
  (void)state;
  BENCH_vRequire(bDone, what);
  return true;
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

// The number of bytes of a buffer that are not zero.
inline size_t BENCH_nNonZero(const void* p, size_t nBytes) {
  const auto* a = static_cast<const unsigned char*>(p);
  size_t n = 0;
  for (size_t i = 0; i < nBytes; i++) n += a[i] != 0 ? 1 : 0;
  return n;
}
