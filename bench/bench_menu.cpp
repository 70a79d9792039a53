// The 16-bit text functions the menu and readout layers call for every row of every frame:
// the length and the copy of an 80-byte 16-bit text (39 characters and the 16-bit zero),
// beside strlen and memcpy of the same 80 bytes as the reference. Each checks its result once
// before timing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gfx/text/u_wstring.h"

#include "bench_check.h"

namespace {

constexpr size_t TEXT_BYTES = 80;

struct WideText {
  char bytes[TEXT_BYTES];
  WideText() {
    for (size_t i = 0; i + 2 < TEXT_BYTES; i += 2) {
      bytes[i] = 0;
      bytes[i + 1] = static_cast<char>('A' + (i / 2) % 26);
    }
    bytes[TEXT_BYTES - 2] = 0;
    bytes[TEXT_BYTES - 1] = 0;
  }
};

// The reference for the length: an 8-bit text of 79 characters and its zero.
struct NarrowText {
  char bytes[TEXT_BYTES];
  NarrowText() {
    memset(bytes, 'A', TEXT_BYTES - 1);
    bytes[TEXT_BYTES - 1] = 0;
  }
};

void BM_WStrlen(benchmark::State& state) {
  WideText text;
  const U32 length = U_WSTRING_u32w_strlen(text.bytes, TRUE);
  if (!BENCH_bDidWork(state, length > 0, "the text measured empty")) return;
  state.counters["length"] = length;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.bytes);
    benchmark::DoNotOptimize(U_WSTRING_u32w_strlen(text.bytes, TRUE));
  }
}
BENCHMARK(BM_WStrlen);

void BM_Strlen_Reference(benchmark::State& state) {
  NarrowText text;
  if (!BENCH_bDidWork(state, strlen(text.bytes) == TEXT_BYTES - 1, "the length is not 79")) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.bytes);
    benchmark::DoNotOptimize(strlen(text.bytes));
  }
}
BENCHMARK(BM_Strlen_Reference);

void BM_WStrncpy(benchmark::State& state) {
  WideText text;
  char out[TEXT_BYTES + 2] = {};
  U_WSTRING_vw_strncpy(out, text.bytes, 0, TRUE);
  if (!BENCH_bDidWork(state, std::memcmp(out, text.bytes, TEXT_BYTES) == 0, "the text was not copied")) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.bytes);
    U_WSTRING_vw_strncpy(out, text.bytes, 0, TRUE);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TEXT_BYTES);
}
BENCHMARK(BM_WStrncpy);

void BM_Memcpy_Reference(benchmark::State& state) {
  WideText text;
  char out[TEXT_BYTES + 2] = {};
  memcpy(out, text.bytes, TEXT_BYTES);
  if (!BENCH_bDidWork(state, std::memcmp(out, text.bytes, TEXT_BYTES) == 0, "memcpy copied nothing")) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.bytes);
    memcpy(out, text.bytes, TEXT_BYTES);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TEXT_BYTES);
}
BENCHMARK(BM_Memcpy_Reference);

}  // namespace
