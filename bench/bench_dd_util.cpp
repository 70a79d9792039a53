// Benchmarks of the board's fast copy and colour-keyed blit.
//
// - DD_UTIL_Memcpy of one full screen (1024 x 600 pixels of RGB565, 1,228,800 bytes) and of
//   64 bytes at each destination alignment 0-15, each beside the C library's memcpy.
// - Neon_ChromaBlit16 over one full screen (614,400 pixels) with the display driver's key
//   0x8401, beside the frame budget of 100 ms: "blit_ms" is the wall time of one blit and
//   "budget_percent" the part of one frame's budget that it takes.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "base/dd_util.h"

#include "bench_check.h"

namespace {

constexpr U32 kScreenPixels = 1024 * 600;
constexpr U32 kScreenBytes = kScreenPixels * 2;
constexpr U32 kSmallBytes = 64;
constexpr double kFrameBudgetSeconds = 0.100;
constexpr U16 kChromaKey = 0x8401;

// A 16-byte aligned buffer, so that an offset inside it sets the alignment exactly.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t size)
      : m_data(static_cast<U8*>(::operator new(size, std::align_val_t{16}))) {
    for (std::size_t i = 0; i < size; ++i) {
      m_data[i] = static_cast<U8>(i * 7 + 1);
    }
  }
  ~AlignedBuffer() { ::operator delete(m_data, std::align_val_t{16}); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  U8* data() const { return m_data; }

 private:
  U8* m_data;
};

void* s_pMemcpy(void* pDestination, const void* pSource, U32 u32Count) { return std::memcpy(pDestination, pSource, u32Count); }

// One copy into a cleared destination, checked to have moved every byte.
void s_vRequireCopy(void* (*pfnCopy)(void*, const void*, U32), U8* pDestination, const U8* pSource, U32 u32Count) {
  std::memset(pDestination, 0, u32Count);
  pfnCopy(pDestination, pSource, u32Count);
  BENCH_vRequire(BENCH_nBytesDiffer(pDestination, pSource, u32Count) == 0, "the copy moved nothing");
}

// Full-screen copy, both buffers aligned as the display pages are.
void BM_DD_UTIL_Memcpy_Screen(benchmark::State& state) {
  AlignedBuffer source(kScreenBytes);
  AlignedBuffer destination(kScreenBytes);
  s_vRequireCopy(DD_UTIL_Memcpy, destination.data(), source.data(), kScreenBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DD_UTIL_Memcpy(destination.data(), source.data(), kScreenBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kScreenBytes);
}
BENCHMARK(BM_DD_UTIL_Memcpy_Screen);

// Reference: the C library's memcpy over the same screen.
void BM_memcpy_Screen(benchmark::State& state) {
  AlignedBuffer source(kScreenBytes);
  AlignedBuffer destination(kScreenBytes);
  std::size_t count = kScreenBytes;
  s_vRequireCopy(s_pMemcpy, destination.data(), source.data(), kScreenBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(std::memcpy(destination.data(), source.data(), count));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kScreenBytes);
}
BENCHMARK(BM_memcpy_Screen);

// 64 bytes, as in a message body or table record; the argument is the destination alignment.
void BM_DD_UTIL_Memcpy_64(benchmark::State& state) {
  AlignedBuffer source(kSmallBytes + 16);
  AlignedBuffer destination(kSmallBytes + 16);
  U8* const target = destination.data() + state.range(0);
  U32 count = kSmallBytes;
  s_vRequireCopy(DD_UTIL_Memcpy, target, source.data(), kSmallBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(DD_UTIL_Memcpy(target, source.data(), count));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSmallBytes);
}
BENCHMARK(BM_DD_UTIL_Memcpy_64)->DenseRange(0, 15);

// Reference: the C library's memcpy of 64 bytes with the count unknown to the compiler.
void BM_memcpy_64(benchmark::State& state) {
  AlignedBuffer source(kSmallBytes + 16);
  AlignedBuffer destination(kSmallBytes + 16);
  U8* const target = destination.data() + state.range(0);
  std::size_t count = kSmallBytes;
  s_vRequireCopy(s_pMemcpy, target, source.data(), kSmallBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(std::memcpy(target, source.data(), count));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSmallBytes);
}
BENCHMARK(BM_memcpy_64)->DenseRange(0, 15);

// The display driver's merge of the 3D view into the screen. The upper half of the screen
// holds the key (where the view shows through); the source carries the key wherever the
// screen does, so every round merges the same picture and no refill is needed between rounds.
void BM_Neon_ChromaBlit16_Screen(benchmark::State& state) {
  std::vector<U16> screen(kScreenPixels);
  std::vector<U16> view(kScreenPixels);
  for (U32 i = 0; i < kScreenPixels; ++i) {
    const bool keyed = i < kScreenPixels / 2;
    const U16 picture = static_cast<U16>(i * 13 + 5);
    screen[i] = keyed ? kChromaKey : static_cast<U16>(picture == kChromaKey ? picture ^ 1 : picture);
    view[i] = keyed ? kChromaKey : static_cast<U16>(i * 29 + 3);
  }
  {
    // The timed rounds merge the key into the key; checked once with a picture in the keyed
    // half that every keyed pixel takes it and every other pixel stays.
    std::vector<U16> once = screen, picture = view;
    for (U32 i = 0; i < kScreenPixels / 2; ++i) picture[i] = static_cast<U16>(i % 0x8000);
    Neon_ChromaBlit16(once.data(), picture.data(), kScreenPixels, kChromaKey);
    size_t wrong = 0;
    for (U32 i = 0; i < kScreenPixels; ++i) wrong += once[i] != (i < kScreenPixels / 2 ? picture[i] : screen[i]) ? 1 : 0;
    BENCH_vRequire(wrong == 0, "the blit did not merge the picture into the keyed pixels");
  }

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Neon_ChromaBlit16(screen.data(), view.data(), kScreenPixels, kChromaKey));
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScreenPixels);
  const double rounds = static_cast<double>(state.iterations());
  const double blitSeconds = rounds > 0 ? elapsed.count() / rounds : 0.0;
  state.counters["blit_ms"] = blitSeconds * 1000.0;
  state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000.0;
  state.counters["budget_percent"] = blitSeconds / kFrameBudgetSeconds * 100.0;
  state.SetLabel("wall time per blit beside the 100 ms frame budget");
}
BENCHMARK(BM_Neon_ChromaBlit16_Screen)->Unit(benchmark::kMillisecond);

}  // namespace
