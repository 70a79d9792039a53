// Benchmarks of the JPEG 2000 tier-1 decoder.
//
// Code-blocks: every code-block of a 1024 x 1024 image without wavelet levels (-n 1, lossless,
// 64 x 64 code-blocks, the tests' seeded image) decoded through JP2_EBCOT_Decode_Block from the
// records of one reading, 8- and 16-bit, in the code-block styles -M 0, 1, 4, 38 and 63, in
// Msamples/s; beside libopenjp2's whole decode of the same codestream in-process, one thread
// (tier 1 dominates it without wavelet levels).
//
// MQ decisions: the MQ coder test sequence of ITU-T T.88 repeated to 1 MiB, decoded as one
// segment with one context until the segment ends, in decisions per second; beside reading the
// same bytes as raw bits, in bits per second.
//
// Each checks once before timing that it decodes what it should. opj_compress (or TOLVIN_OPJ_COMPRESS) makes the files, kept in
// the fixture folder of the tests (TOLVIN_JP2_FIXTURES, else /tmp/tolvin-jp2-fixtures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_mq.h"
#include "support/jp2_libopenjp2.h"
#include "support/jp2_opj.h"
#include "support/jp2_tier1.h"
#include "bench_check.h"

namespace {

void* Allocate(S32 size, JP2_Callback_Param) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

S32 Release(void* block, JP2_Callback_Param) {
  std::free(block);
  return 0;
}

U32 ReadMemory(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  const std::string* bytes = reinterpret_cast<const std::string*>(param);
  if (offset >= bytes->size()) return 0;
  size_t n = std::min<size_t>(count, bytes->size() - offset);
  std::memcpy(destination, bytes->data() + offset, n);
  return static_cast<U32>(n);
}

// The compressed image of a depth and a code-block style; "" when opj_compress fails.
const std::string& Codestream(U32 depth, const std::string& mode) {
  static std::map<std::string, std::string> s_files;
  std::string key = std::to_string(depth) + "/" + mode;
  auto found = s_files.find(key);
  if (found != s_files.end()) return found->second;
  TEST_JP2_Case c;
  c.name = "bench-tier1-" + std::to_string(depth) + "-mode-" + mode;
  c.image.width = c.image.height = 1024;
  c.image.depth = depth;
  c.image.seed = 13;
  c.options = {"-n", "1", "-b", "64,64", "-M", mode};
  c.extension = "j2k";
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  return s_files[key] = path.empty() ? std::string() : TEST_JP2_ReadFile(path);
}

void BM_Tier1CodeBlocks(benchmark::State& state, U32 depth, const std::string& mode) {
  const std::string& bytes = Codestream(depth, mode);
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  JP2_Decomp_Handle handle = nullptr;
  if (JP2_Decompress_Start(&handle, Allocate, 0, Release, 0, ReadMemory, reinterpret_cast<JP2_Callback_Param>(&bytes)) !=
          0 ||
      JP2_Decomp_Read_For_Tiles(handle, nullptr, 32) != 0) {
    state.SkipWithError("the decoder refused the image");
    if (handle != nullptr) JP2_Decompress_End(handle);
    return;
  }
  {
    // Once: every code-block decodes, together they cover the image, and they hold coefficients.
    U64 covered = 0, failed = 0, nonzero = 0;
    for (const TEST_JP2_DecodedBlock& b : TEST_JP2_DecodeBlocks(handle, true)) {
      failed += b.result != 0 ? 1 : 0;
      covered += static_cast<U64>(b.width) * b.height;
      for (S32 v : b.values) nonzero += v != 0 ? 1 : 0;
    }
    if (!BENCH_bDidWork(state, failed == 0 && covered == 1024u * 1024u && nonzero > covered / 2,
                        std::to_string(failed) + " code-blocks failed, " + std::to_string(covered) +
                            " samples decoded, " + std::to_string(nonzero) + " not zero")) {
      JP2_Decompress_End(handle);
      return;
    }
  }
  U64 samples = 0;
  for (auto _ : state) {
    samples = 0;
    for (const TEST_JP2_DecodedBlock& b : TEST_JP2_DecodeBlocks(handle, false)) {
      if (b.result != 0) state.SkipWithError("a code-block failed");
      samples += static_cast<U64>(b.width) * b.height;
    }
  }
  state.counters["Msamples/s"] =
      benchmark::Counter(static_cast<double>(samples) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  JP2_Decompress_End(handle);
}

void BM_OpjWholeDecode(benchmark::State& state, U32 depth, const std::string& mode) {
  if (!TEST_JP2_OpjAvailable()) {
    state.SkipWithError("libopenjp2.so.7 is not installed");
    return;
  }
  const std::string& bytes = Codestream(depth, mode);
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  {
    std::vector<TEST_JP2_OpjComponent> components;
    bool decoded = TEST_JP2_OpjDecodeComponents(bytes, false, &components);
    bool whole = decoded && components.size() == 1 && components[0].width == 1024 && components[0].height == 1024 &&
                 components[0].samples.size() == 1024u * 1024u &&
                 std::any_of(components[0].samples.begin(), components[0].samples.end(), [](S32 v) { return v != 0; });
    if (!BENCH_bDidWork(state, whole, "libopenjp2 did not decode the 1024 x 1024 image")) return;
  }
  for (auto _ : state) {
    if (!TEST_JP2_OpjDecodeCodestream(bytes)) state.SkipWithError("libopenjp2 refused the image");
  }
  state.counters["Msamples/s"] =
      benchmark::Counter(1024.0 * 1024.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The T.88 test sequence repeated to 1 MiB, with the code buffer's leading 0 and its 0xFF 0xFF.
std::vector<U8>& T88Buffer(void) {
  static std::vector<U8> s_buffer = [] {
    const U8 coded[28] = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D,
                          0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF};
    std::vector<U8> buffer(1, 0);
    while (buffer.size() < (1u << 20) + 1) buffer.insert(buffer.end(), coded, coded + 28);
    buffer.resize((1u << 20) + 1);
    buffer.push_back(0xFF);
    buffer.push_back(0xFF);
    return buffer;
  }();
  return s_buffer;
}

struct MqBench {
  JP2_Memory* memory = nullptr;
  JP2_MQ_State table[JP2_MQ_NUM_ENTRIES];
  JP2_MQ_Decoder* decoder = nullptr;
  U32 length = 1u << 20;
  JP2_MQ_Segment_Cursor cursor{};
  MqBench() {
    JP2_Memory_New(&memory, Allocate, 0, Release, 0);
    JP2_MQ_Build_States_Look_Up_Table(table);
    JP2_MQ_Decoder_New(&decoder, memory, table, T88Buffer().data());
  }
  ~MqBench() {
    JP2_MQ_Decoder_Delete(&decoder, memory);
    JP2_Memory_Delete(&memory);
  }
  // Opens the 1 MiB segment again from its start.
  void Open(bool raw) {
    decoder->segment_end = T88Buffer().data() + 1;
    decoder->saved[0] = T88Buffer()[1];
    decoder->saved[1] = T88Buffer()[2];
    cursor.next = &length;
    cursor.end = &length + 1;
    S64 left = length;
    if (raw)
      _JP2_MQ_Decoder_Init_Raw(decoder, &cursor, &left);
    else
      JP2_MQ_Decoder_Init_J(decoder, &cursor, &left);
    JP2_MQ_Decoder_Reset_States(decoder, table);
    decoder->contexts[2] = &table[0];
  }
};

// The first decisions of the sequence, one per bit from the high bit.
const U8 kT88Decisions[32] = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                              0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                              0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};

void BM_MqDecisions(benchmark::State& state) {
  MqBench bench;
  {
    bench.Open(false);
    JP2_MQ_Decoder* d = bench.decoder;
    U32 wrong = 0;
    for (U32 i = 0; i < 256; i++) {
      U32 expected = (kT88Decisions[i / 8] >> (7 - i % 8)) & 1u;
      wrong += JP2_MQ_Decode(&d->contexts[2], d->a, d->c, d->ct, d->position) != expected ? 1 : 0;
    }
    if (!BENCH_bDidWork(state, wrong == 0, std::to_string(wrong) + " of the sequence's 256 decisions wrong")) return;
  }
  U64 decisions = 0;
  for (auto _ : state) {
    bench.Open(false);
    JP2_MQ_Decoder* d = bench.decoder;
    U32 a = d->a, ct = d->ct, sum = 0;
    U64 c = d->c;
    U8* position = d->position;
    const U8* end = d->segment_end;
    decisions = 0;
    while (position < end) {
      sum += JP2_MQ_Decode(&d->contexts[2], a, c, ct, position);
      decisions++;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["decisions/s"] =
      benchmark::Counter(static_cast<double>(decisions), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RawBits(benchmark::State& state) {
  MqBench bench;
  {
    // The first 19 coded bytes hold no 0xFF, so no bit is stuffed: the raw bits are theirs.
    bench.Open(true);
    JP2_MQ_Decoder* d = bench.decoder;
    U32 wrong = 0;
    for (U32 i = 0; i < 19 * 8; i++) {
      U32 expected = (T88Buffer()[1 + i / 8] >> (7 - i % 8)) & 1u;
      wrong += JP2_MQ_Raw_Bit(d->ct, d->position) != expected ? 1 : 0;
    }
    if (!BENCH_bDidWork(state, wrong == 0, std::to_string(wrong) + " of the first 152 raw bits wrong")) return;
  }
  U64 bits = 0;
  for (auto _ : state) {
    bench.Open(true);
    JP2_MQ_Decoder* d = bench.decoder;
    U32 ct = d->ct, sum = 0;
    U8* position = d->position;
    const U8* end = d->segment_end;
    bits = 0;
    while (position < end) {
      sum += JP2_MQ_Raw_Bit(ct, position);
      bits++;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["bits/s"] = benchmark::Counter(static_cast<double>(bits), benchmark::Counter::kIsIterationInvariantRate);
}

const bool s_registered = [] {
  for (U32 depth : {8u, 16u}) {
    for (const char* mode : {"0", "1", "4", "38", "63"}) {
      std::string suffix = "/" + std::to_string(depth) + "bit/M" + mode;
      benchmark::RegisterBenchmark(("BM_Tier1CodeBlocks" + suffix).c_str(), BM_Tier1CodeBlocks, depth,
                                   std::string(mode))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(("BM_OpjWholeDecode" + suffix).c_str(), BM_OpjWholeDecode, depth, std::string(mode))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark("BM_MqDecisions/T88x1MiB", BM_MqDecisions)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_RawBits/T88x1MiB", BM_RawBits)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
