// Benchmarks of the JPEG 2000 decoder's whole decode: reading, tier 1, dequantisation, inverse
// wavelet, colour transform and sample delivery through the output callback.
//
// The image: 8-bit RGB, 4096 x 4096 in 512 x 512 tiles and as one tile (the tests' seeded image,
// opj_compress defaults otherwise: 6 resolutions, 64 x 64 code-blocks, one layer), once with the
// reversible 5-3 wavelet and once with the 9-7 one (-I).
// - The whole image at full resolution and reduced by 2, 4 and 8 (property 23; libopenjp2's
//   opj_set_decoded_resolution_factor 1, 2 and 3), in output Mpixel/s.
// - A 512 x 512 region centred on a tile corner, so it meets four tiles (JP2_Decompress_Region;
//   opj_set_decode_area); in the one-tile image the same place.
// - The bytes our decoder reads through its read callback (read_MiB), which for a region of
//   the tiled image are the tile-parts it needs.
// - A 256 x 256 region of the one-tile image: the bytes of pool our decoder holds at its peak
//   (pool_bytes), printed beside the whole image's when every case has run.
// - Peak memory of each case in MiB: ours counted through the allocate callback; libopenjp2's as
//   the peak of live heap bytes counted by the malloc interposer below during its run (it
//   includes the decoded image it keeps). The interposer is left out of sanitizer builds,
//   whose run-time owns malloc; libopenjp2's peak then reads 0.
//
// Every run starts a handle (or codec) on the codestream in memory, decodes and ends it, on one
// thread. Each case first decodes once before timing and ends the program ("did no work") when
// that decode fails or delivers too few samples; otherwise they report and never fail.
// libopenjp2 runs with opj_codec_set_threads(1), as opj_decompress -threads 1 does, so its
// decode may run on its one worker thread: every run is timed by the user CPU time of the
// whole process (getrusage), which counts that thread too. When every case has run, a table
// gives per case the median user CPU time of ours and of libopenjp2 over all runs, their
// ratio and both peaks; --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// interleaves the runs of ours and libopenjp2, so that a load on the machine hits both. opj_compress (or TOLVIN_OPJ_COMPRESS) makes the
// files, kept in the fixture folder of the tests (TOLVIN_JP2_FIXTURES, else
// /tmp/tolvin-jp2-fixtures).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"
#include "jp2/jp2_decompress.h"
#include "support/jp2_libopenjp2.h"
#include "support/jp2_opj.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BENCH_JP2_NO_INTERPOSER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_JP2_NO_INTERPOSER 1
#endif

namespace {

// Live and peak heap bytes of the whole process, kept by the interposer.
std::atomic<int64_t> s_heap_live{0};
std::atomic<int64_t> s_heap_peak{0};

#if !defined(BENCH_JP2_NO_INTERPOSER)
void s_heap_add(void* block) {
  if (block == nullptr) return;
  int64_t size = static_cast<int64_t>(malloc_usable_size(block));
  int64_t live = s_heap_live.fetch_add(size, std::memory_order_relaxed) + size;
  int64_t peak = s_heap_peak.load(std::memory_order_relaxed);
  while (live > peak && !s_heap_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void s_heap_remove(void* block) {
  if (block != nullptr)
    s_heap_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}
#endif

}  // namespace

#if !defined(BENCH_JP2_NO_INTERPOSER)
// The malloc family of this program over glibc's own entry points, counting every block's
// usable size. libopenjp2, loaded at run time, binds to these.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  s_heap_add(block);
  return block;
}
void free(void* block) {
  s_heap_remove(block);
  __libc_free(block);
}
void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  s_heap_add(block);
  return block;
}
void* realloc(void* block, size_t size) {
  size_t before = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr) return nullptr;  // the old block stays, still counted
  s_heap_live.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
  s_heap_add(moved);
  return moved;
}
void* memalign(size_t alignment, size_t size) {
  void* block = __libc_memalign(alignment, size);
  s_heap_add(block);
  return block;
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
void* valloc(size_t size) { return memalign(4096, size); }
}
#endif

namespace {

constexpr U32 kSide = 4096;
constexpr U32 kTile = 512;

// The decoder's allocations with a 16-byte header holding their size: live and peak bytes.
struct Counted {
  int64_t live = 0;
  int64_t peak = 0;
};

void* Allocate(S32 size, JP2_Callback_Param param) {
  if (size <= 0) return nullptr;
  Counted* counted = reinterpret_cast<Counted*>(param);
  U8* block = static_cast<U8*>(std::malloc(static_cast<size_t>(size) + 16));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  counted->live += size;
  counted->peak = std::max(counted->peak, counted->live);
  return block + 16;
}

S32 Release(void* block, JP2_Callback_Param param) {
  if (block == nullptr) return 0;
  U8* start = static_cast<U8*>(block) - 16;
  S32 size = 0;
  std::memcpy(&size, start, sizeof size);
  reinterpret_cast<Counted*>(param)->live -= size;
  std::free(start);
  return 0;
}

// The codestream in memory, with the bytes the decoder has read.
struct Input {
  const std::string* bytes = nullptr;
  U64 read = 0;
};

U32 ReadMemory(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  Input* input = reinterpret_cast<Input*>(param);
  if (offset >= input->bytes->size()) return 0;
  size_t n = std::min<size_t>(count, input->bytes->size() - offset);
  std::memcpy(destination, input->bytes->data() + offset, n);
  input->read += n;
  return static_cast<U32>(n);
}

// Counts the delivered samples and folds their first bytes, so nothing is optimised away.
struct Sink {
  U64 samples = 0;
  U32 fold = 0;
};

S32 Output(const void* samples, S16, U32, U32, U32 count, JP2_Callback_Param param) {
  Sink* sink = reinterpret_cast<Sink*>(param);
  sink->samples += count;
  sink->fold += *static_cast<const U8*>(samples);
  return 0;
}

// The compressed image, 5-3 or 9-7, tiled or one tile; "" when opj_compress fails.
const std::string& Codestream(bool irreversible, bool tiled) {
  static std::map<std::pair<bool, bool>, std::string> s_files;
  auto found = s_files.find({irreversible, tiled});
  if (found != s_files.end()) return found->second;
  TEST_JP2_Case c;
  c.name = std::string("bench-output-rgb-") + (irreversible ? "97" : "53") + (tiled ? "" : "-one-tile");
  c.image.width = c.image.height = kSide;
  c.image.components = 3;
  c.image.depth = 8;
  c.image.seed = 29;
  if (tiled) c.options = {"-t", std::to_string(kTile) + "," + std::to_string(kTile)};
  if (irreversible) c.options.push_back("-I");
  c.extension = "j2k";
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  return s_files[{irreversible, tiled}] = path.empty() ? std::string() : TEST_JP2_ReadFile(path);
}

// What one case decodes: the reduction exponent, and a region (x1 > x0) in output pixels.
struct Case {
  bool tiled = true;
  U32 reduce = 0;
  U32 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  U64 OutputPixels(void) const {
    if (x1 > x0) return static_cast<U64>(x1 - x0) * (y1 - y0);
    U64 side = (kSide + (1u << reduce) - 1) >> reduce;
    return side * side;
  }
};

// The 512 x 512 region around the corner shared by four tiles.
Case RegionCase(bool tiled = true) {
  Case c;
  c.tiled = tiled;
  c.x0 = c.y0 = 4 * kTile - kTile / 2;
  c.x1 = c.y1 = 4 * kTile + kTile / 2;
  return c;
}

// A 256 x 256 region inside the one-tile image, away from every edge and code-block corner.
Case Region256Case(void) {
  Case c;
  c.tiled = false;
  c.x0 = 2917, c.x1 = 2917 + 256;
  c.y0 = 1309, c.y1 = 1309 + 256;
  return c;
}

// The user CPU time of every run per case and decoder, and its peak memory, kept for the table
// of ratios printed when the program ends (after every case has run): the medians, ours over
// libopenjp2's, CPU time being what a loaded machine disturbs least.
struct Timing {
  std::vector<double> ours, theirs;
  int64_t ours_peak = 0, theirs_peak = 0;
  U64 ours_read = 0, file_bytes = 0;
};

double Median(std::vector<double> runs) {
  if (runs.empty()) return 0;
  std::sort(runs.begin(), runs.end());
  size_t n = runs.size();
  return n % 2 == 1 ? runs[n / 2] : 0.5 * (runs[n / 2 - 1] + runs[n / 2]);
}

struct RatioTable {
  std::map<std::string, Timing> cases;
  ~RatioTable() {
    if (cases.empty()) return;
    std::printf("\n%-28s %12s %12s %8s %6s %14s %14s %16s\n", "case", "ours ms", "libopenjp2", "ratio", "runs",
                "ours peak MiB", "theirs peak", "ours read MiB");
    for (const auto& [name, t] : cases) {
      double ours = Median(t.ours), theirs = Median(t.theirs);
      if (ours <= 0 || theirs <= 0) continue;
      std::printf("%-28s %12.1f %12.1f %8.3f %2zu/%-3zu %14.1f %14.1f %7.2f of %5.2f\n", name.c_str(), 1e3 * ours,
                  1e3 * theirs, ours / theirs, t.ours.size(), t.theirs.size(),
                  static_cast<double>(t.ours_peak) / (1024.0 * 1024.0),
                  static_cast<double>(t.theirs_peak) / (1024.0 * 1024.0),
                  static_cast<double>(t.ours_read) / (1024.0 * 1024.0),
                  static_cast<double>(t.file_bytes) / (1024.0 * 1024.0));
    }
    // The pool a region of an untiled image needs beside the whole image's.
    for (const char* kernel : {"53", "97"}) {
      auto region = cases.find(std::string(kernel) + "_onetile_region256");
      auto whole = cases.find(std::string(kernel) + "_onetile_full");
      if (region == cases.end() || whole == cases.end()) continue;
      std::printf("%s, one tile of %u x %u: pool bytes of a 256 x 256 region %lld, of the whole image %lld\n", kernel,
                  kSide, kSide, static_cast<long long>(region->second.ours_peak),
                  static_cast<long long>(whole->second.ours_peak));
    }
  }
};

RatioTable s_ratios;

std::string CaseName(bool irreversible, const Case& c) {
  std::string name = std::string(irreversible ? "97_" : "53_") + (c.tiled ? "" : "onetile_");
  if (c.x1 > c.x0) return name + "region" + std::to_string(c.x1 - c.x0);
  return name + (c.reduce == 0 ? "full" : "reduce" + std::to_string(1u << c.reduce));
}

// The user CPU time of the whole process, every thread included.
double UserSeconds(void) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
}

void Report(benchmark::State& state, const Case& c, int64_t peak_bytes) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(c.OutputPixels()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

// One decode of ours on a fresh handle; the decoder's result.
int DecodeOurs(const std::string& bytes, const Case& c, Counted* counted, Input* input, Sink* sink) {
  input->bytes = &bytes;
  JP2_Decomp_Handle handle = nullptr;
  JP2_Callback_Param memory = reinterpret_cast<JP2_Callback_Param>(counted);
  int result = JP2_Decompress_Start(&handle, Allocate, memory, Release, memory, ReadMemory,
                                    reinterpret_cast<JP2_Callback_Param>(input));
  if (result == JP2_OK && c.reduce != 0)
    result = JP2_Decompress_SetProp(handle, JP2_PROP_REDUCTION, std::intptr_t{1} << c.reduce);
  if (result == JP2_OK) {
    JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(&Output));
    JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(sink));
    result = c.x1 > c.x0 ? JP2_Decompress_Region(handle, c.x0, c.x1, c.y0, c.y1) : JP2_Decompress_Image(handle);
  }
  if (handle != nullptr) JP2_Decompress_End(handle);
  return result;
}

void BM_Ours(benchmark::State& state, bool irreversible, Case c) {
  const std::string& bytes = Codestream(irreversible, c.tiled);
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  // Once before timing: the decode succeeds, delivers every sample of the case and reads
  // its bytes through the read callback; its peak and bytes read are those of every run.
  Counted counted;
  Input input;
  Sink sink;
  int result = DecodeOurs(bytes, c, &counted, &input, &sink);
  BENCH_vRequire(result == JP2_OK && sink.samples == 3 * c.OutputPixels() && input.read > 0,
                 "our decode of " + CaseName(irreversible, c) + " (result " + std::to_string(result) + ", " +
                     std::to_string(sink.samples) + " samples)");
  const int64_t peak = counted.peak;
  const U64 read = input.read;
  Timing& timing = s_ratios.cases[CaseName(irreversible, c)];
  for (auto _ : state) {
    double start = UserSeconds();
    Counted runCounted;
    Input runInput;
    Sink runSink;
    benchmark::DoNotOptimize(DecodeOurs(bytes, c, &runCounted, &runInput, &runSink));
    benchmark::DoNotOptimize(runSink.fold);
    timing.ours.push_back(UserSeconds() - start);
  }
  timing.ours_peak = peak;
  timing.ours_read = read;
  timing.file_bytes = bytes.size();
  Report(state, c, peak);
  state.counters["pool_bytes"] = static_cast<double>(peak);
  state.counters["read_MiB"] = static_cast<double>(read) / (1024.0 * 1024.0);
}

void BM_OpenJpeg(benchmark::State& state, bool irreversible, Case c) {
  if (!TEST_JP2_OpjAvailable()) {
    state.SkipWithError("libopenjp2.so.7 is not installed");
    return;
  }
  const std::string& bytes = Codestream(irreversible, c.tiled);
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  // The area is on the reference grid at full resolution; the image has no offset.
  auto decode = [&] {
    return c.x1 > c.x0 ? TEST_JP2_OpjDecodeArea(bytes, c.reduce, c.x0 << c.reduce, c.y0 << c.reduce,
                                                c.x1 << c.reduce, c.y1 << c.reduce, 1)
                       : TEST_JP2_OpjDecodeReduced(bytes, c.reduce, 1);
  };
  // Once before timing: libopenjp2 decodes the case; its peak is that of every run.
  int64_t base = s_heap_live.load(std::memory_order_relaxed);
  s_heap_peak.store(base, std::memory_order_relaxed);
  BENCH_vRequire(decode(), "libopenjp2's decode of " + CaseName(irreversible, c));
  const int64_t peak = s_heap_peak.load(std::memory_order_relaxed) - base;
  Timing& timing = s_ratios.cases[CaseName(irreversible, c)];
  for (auto _ : state) {
    double start = UserSeconds();
    benchmark::DoNotOptimize(decode());
    timing.theirs.push_back(UserSeconds() - start);
  }
  timing.theirs_peak = peak;
  Report(state, c, peak);
}

Case Reduced(U32 reduce, bool tiled = true) {
  Case c;
  c.tiled = tiled;
  c.reduce = reduce;
  return c;
}

// Each case of ours is followed by the reference's, so that both run under the same load.
#define BENCH_JP2_PAIR(name, irreversible, c)                                                                   \
  BENCHMARK_CAPTURE(BM_Ours, ours_##name, irreversible, c)->Unit(benchmark::kMillisecond);                     \
  BENCHMARK_CAPTURE(BM_OpenJpeg, openjpeg_##name, irreversible, c)->Unit(benchmark::kMillisecond);

#define BENCH_JP2_CASES(kernel, irreversible)                                                                   \
  BENCH_JP2_PAIR(kernel##_full, irreversible, Reduced(0))                                                       \
  BENCH_JP2_PAIR(kernel##_reduce2, irreversible, Reduced(1))                                                    \
  BENCH_JP2_PAIR(kernel##_reduce4, irreversible, Reduced(2))                                                    \
  BENCH_JP2_PAIR(kernel##_reduce8, irreversible, Reduced(3))                                                    \
  BENCH_JP2_PAIR(kernel##_region512, irreversible, RegionCase())                                                \
  BENCH_JP2_PAIR(kernel##_onetile_full, irreversible, Reduced(0, false))                                        \
  BENCH_JP2_PAIR(kernel##_onetile_reduce2, irreversible, Reduced(1, false))                                     \
  BENCH_JP2_PAIR(kernel##_onetile_reduce4, irreversible, Reduced(2, false))                                     \
  BENCH_JP2_PAIR(kernel##_onetile_region512, irreversible, RegionCase(false))                                   \
  BENCH_JP2_PAIR(kernel##_onetile_region256, irreversible, Region256Case())

BENCH_JP2_CASES(53, false)
BENCH_JP2_CASES(97, true)

}  // namespace
