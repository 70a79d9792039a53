// Benchmarks of the JPEG 2000 decoder's read cache and header reading.
//
// - JP2_Cache_Read of 10 KiB pieces in order over a 64 MiB memory source, with a fresh cache
//   (every block comes from the source once) and with a filled one, beside memcpy of the
//   same bytes.
// - JP2_Cache_Read_ULong at 65,536 random offsets of the same source (filled cache), beside
//   a 4-byte memcpy and big-endian composition at the same offsets.
// - JP2_Decompress_Start + JP2_Decompress_End on a 4,096-tile, 3-component codestream, beside
//   OpenJPEG's opj_read_header on the same bytes in-process (libopenjp2, loaded when
//   present; the reference is skipped without it).
// The cache benchmarks check once before timing that the cache delivered the source's bytes.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jp2/stream/jp2_cache.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/stream/jp2_read_data.h"
#include "support/jp2_libopenjp2.h"

#include "bench_check.h"

namespace {

constexpr U32 kSourceBytes = 64u << 20;
constexpr U32 kPiece = 10u << 10;
constexpr U32 kRandomReads = 65536;

const std::vector<U8>& Source(void) {
  static std::vector<U8> bytes = [] {
    std::vector<U8> b(kSourceBytes);
    for (U32 i = 0; i < kSourceBytes; i++) b[i] = static_cast<U8>(i * 7 + (i >> 11));
    return b;
  }();
  return bytes;
}

void* Allocate(S32 size, JP2_Callback_Param) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

S32 Release(void* block, JP2_Callback_Param) {
  std::free(block);
  return 0;
}

U32 ReadMemory(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  const std::vector<U8>* bytes = reinterpret_cast<const std::vector<U8>*>(param);
  if (offset >= bytes->size()) return 0;
  size_t n = std::min<size_t>(count, bytes->size() - offset);
  std::memcpy(destination, bytes->data() + offset, n);
  return static_cast<U32>(n);
}

// A cache over a memory source with malloc-based callbacks.
struct CacheRig {
  JP2_Memory* memory = nullptr;
  JP2_Read_Data* read_data = nullptr;
  JP2_Cache* cache = nullptr;
  explicit CacheRig(const std::vector<U8>& bytes) {
    JP2_Memory_New(&memory, Allocate, 0, Release, 0);
    JP2_Read_Data_New(&read_data, memory, ReadMemory, reinterpret_cast<JP2_Callback_Param>(&bytes));
    JP2_Cache_New(&cache, memory, read_data, JP2_CACHE_STYLE_MEMORY, JP2_CACHE_BLOCK_SIZE, nullptr);
  }
  ~CacheRig() {
    JP2_Cache_Delete(&cache);
    JP2_Read_Data_Delete(&read_data, memory);
    JP2_Memory_Delete(&memory);
  }
  void ReadAll(U8* piece) {
    for (U32 offset = 0; offset < kSourceBytes; offset += kPiece) {
      U32 count = 0;
      JP2_Cache_Read(cache, offset, kPiece, &count, piece);
      benchmark::DoNotOptimize(piece);
    }
  }
};

// Once: a fresh cache read in pieces hands back every byte of the source.
bool CacheDelivers(benchmark::State& state, const std::vector<U8>& bytes) {
  CacheRig rig(bytes);
  std::vector<U8> piece(kPiece);
  U64 delivered = 0, differing = 0;
  for (U32 offset = 0; offset < kSourceBytes; offset += kPiece) {
    U32 count = 0;
    JP2_Cache_Read(rig.cache, offset, kPiece, &count, piece.data());
    delivered += count;
    differing += BENCH_nBytesDiffer(piece.data(), bytes.data() + offset, count);
  }
  return BENCH_bDidWork(state, delivered == kSourceBytes && differing == 0, "the cache did not deliver the source's bytes");
}

void BM_CacheSequentialFresh(benchmark::State& state) {
  const std::vector<U8>& bytes = Source();
  std::vector<U8> piece(kPiece);
  if (!CacheDelivers(state, bytes)) return;
  // The unit's allocator hands out blocks of its pools, allocated once; malloc would give the
  // freed cache's 64 MiB back to the system after each pass and fault every page in again,
  // which measures the host's page faults, not the cache. Keep it.
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  for (auto _ : state) {
    CacheRig rig(bytes);
    rig.ReadAll(piece.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSourceBytes);
}
BENCHMARK(BM_CacheSequentialFresh)->Unit(benchmark::kMillisecond);

void BM_CacheSequentialFilled(benchmark::State& state) {
  const std::vector<U8>& bytes = Source();
  std::vector<U8> piece(kPiece);
  if (!CacheDelivers(state, bytes)) return;
  CacheRig rig(bytes);
  rig.ReadAll(piece.data());
  for (auto _ : state) rig.ReadAll(piece.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSourceBytes);
}
BENCHMARK(BM_CacheSequentialFilled)->Unit(benchmark::kMillisecond);

void BM_MemcpySequential(benchmark::State& state) {
  const std::vector<U8>& bytes = Source();
  std::vector<U8> piece(kPiece);
  std::memcpy(piece.data(), bytes.data() + kPiece, kPiece);
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(piece.data(), bytes.data() + kPiece, kPiece) == 0, "memcpy copied nothing"))
    return;
  for (auto _ : state) {
    for (U32 offset = 0; offset < kSourceBytes; offset += kPiece) {
      std::memcpy(piece.data(), bytes.data() + offset, std::min(kPiece, kSourceBytes - offset));
      benchmark::DoNotOptimize(piece.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSourceBytes);
}
BENCHMARK(BM_MemcpySequential)->Unit(benchmark::kMillisecond);

std::vector<U32> RandomOffsets(void) {
  std::mt19937 generator(2024);
  std::uniform_int_distribution<U32> offset(0, kSourceBytes - 4);
  std::vector<U32> offsets(kRandomReads);
  for (U32& o : offsets) o = offset(generator);
  return offsets;
}

// Once: at every random offset the cache reads the big-endian long the source holds there, and
// the longs read are not all the same.
bool RandomReadsAgree(benchmark::State& state, CacheRig& rig, const std::vector<U8>& bytes,
                      const std::vector<U32>& offsets) {
  U32 wrong = 0, first = 0, distinct = 0;
  for (size_t i = 0; i < offsets.size(); i++) {
    const U8* b = bytes.data() + offsets[i];
    U32 expected = (static_cast<U32>(b[0]) << 24) | (static_cast<U32>(b[1]) << 16) | (static_cast<U32>(b[2]) << 8) | b[3];
    U32 value = ~expected;
    JP2_Cache_Read_ULong(rig.cache, offsets[i], &value);
    wrong += value != expected ? 1 : 0;
    if (i == 0) first = expected;
    distinct += expected != first ? 1 : 0;
  }
  return BENCH_bDidWork(state, offsets.size() == kRandomReads && wrong == 0 && distinct > 0,
                        "the random longs read " + std::to_string(wrong) + " wrong of " + std::to_string(offsets.size()));
}

void BM_CacheRandomULong(benchmark::State& state) {
  const std::vector<U8>& bytes = Source();
  std::vector<U32> offsets = RandomOffsets();
  std::vector<U8> piece(kPiece);
  CacheRig rig(bytes);
  rig.ReadAll(piece.data());
  if (!RandomReadsAgree(state, rig, bytes, offsets)) return;
  for (auto _ : state) {
    U32 sum = 0;
    for (U32 o : offsets) {
      U32 value = 0;
      JP2_Cache_Read_ULong(rig.cache, o, &value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRandomReads);
}
BENCHMARK(BM_CacheRandomULong)->Unit(benchmark::kMicrosecond);

void BM_MemcpyRandomULong(benchmark::State& state) {
  const std::vector<U8>& bytes = Source();
  std::vector<U32> offsets = RandomOffsets();
  {
    // The same longs as the cache reads, so both figures time the same work.
    CacheRig rig(bytes);
    if (!RandomReadsAgree(state, rig, bytes, offsets)) return;
  }
  for (auto _ : state) {
    U32 sum = 0;
    for (U32 o : offsets) {
      U8 b[4];
      std::memcpy(b, bytes.data() + o, 4);
      sum += (static_cast<U32>(b[0]) << 24) | (static_cast<U32>(b[1]) << 16) | (static_cast<U32>(b[2]) << 8) | b[3];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRandomReads);
}
BENCHMARK(BM_MemcpyRandomULong)->Unit(benchmark::kMicrosecond);

// Big-endian fields of a codestream.
void Put16(std::vector<U8>& out, U32 v) {
  out.push_back(static_cast<U8>(v >> 8));
  out.push_back(static_cast<U8>(v));
}
void Put32(std::vector<U8>& out, U32 v) {
  Put16(out, v >> 16);
  Put16(out, v);
}

// 1024 x 1024, 3 components of 8 bits, 64 x 64 tiles of 16 x 16 samples, the 5-3 wavelet
// with 2 levels; each tile-part holds one empty packet.
const std::vector<U8>& TiledCodestream(void) {
  static std::vector<U8> cs = [] {
    std::vector<U8> out;
    Put16(out, 0xFF4F);
    Put16(out, 0xFF51);
    Put16(out, 38 + 3 * 3);
    Put16(out, 0);
    for (U32 v : {1024u, 1024u, 0u, 0u, 16u, 16u, 0u, 0u}) Put32(out, v);
    Put16(out, 3);
    for (int c = 0; c < 3; c++) out.insert(out.end(), {7, 1, 1});
    Put16(out, 0xFF52);  // COD: LRCP, 1 layer, the transform, 2 levels, 64 x 64 blocks
    Put16(out, 12);
    out.insert(out.end(), {0, 0, 0, 1, 1, 2, 4, 4, 0, 1});
    Put16(out, 0xFF5C);  // QCD: no quantisation, 7 exponents
    Put16(out, 10);
    out.insert(out.end(), {0x40, 0x40, 0x48, 0x48, 0x50, 0x48, 0x48, 0x50});
    for (U32 t = 0; t < 4096; t++) {
      Put16(out, 0xFF90);
      Put16(out, 10);
      Put16(out, t);
      Put32(out, 15);
      out.insert(out.end(), {0, 1});
      Put16(out, 0xFF93);
      out.push_back(0);
    }
    Put16(out, 0xFFD9);
    return out;
  }();
  return cs;
}

void BM_StartEnd4096Tiles(benchmark::State& state) {
  const std::vector<U8>& cs = TiledCodestream();
  {
    JP2_Decomp_Handle handle = nullptr;
    std::intptr_t tiles = 0, width = 0;
    int started = JP2_Decompress_Start(&handle, Allocate, 0, Release, 0, ReadMemory, reinterpret_cast<JP2_Callback_Param>(&cs));
    if (started == 0) {
      JP2_Decompress_GetProp(handle, JP2_PROP_TILES, &tiles, 0, 0);
      JP2_Decompress_GetProp(handle, JP2_PROP_XSIZ, &width, 0, 0);
    }
    if (handle != nullptr) JP2_Decompress_End(handle);
    if (!BENCH_bDidWork(state, started == 0 && tiles == 4096 && width == 1024,
                        "the decoder read " + std::to_string(tiles) + " tiles, not 4096"))
      return;
  }
  for (auto _ : state) {
    JP2_Decomp_Handle handle = nullptr;
    if (JP2_Decompress_Start(&handle, Allocate, 0, Release, 0, ReadMemory, reinterpret_cast<JP2_Callback_Param>(&cs)) !=
        0) {
      state.SkipWithError("the decoder refused the codestream");
      break;
    }
    JP2_Decompress_End(handle);
  }
}
BENCHMARK(BM_StartEnd4096Tiles)->Unit(benchmark::kMicrosecond);

void BM_OpjReadHeader4096Tiles(benchmark::State& state) {
  if (!TEST_JP2_OpjAvailable()) {
    state.SkipWithError("libopenjp2.so.7 is not installed");
    return;
  }
  const std::vector<U8>& tiled = TiledCodestream();
  const std::string cs(tiled.begin(), tiled.end());
  if (!BENCH_bDidWork(state, TEST_JP2_OpjReadHeader(cs), "opj_read_header refused the codestream")) return;
  for (auto _ : state) {
    if (!TEST_JP2_OpjReadHeader(cs)) state.SkipWithError("opj_read_header refused the codestream");
  }
}
BENCHMARK(BM_OpjReadHeader4096Tiles)->Unit(benchmark::kMicrosecond);

}  // namespace
