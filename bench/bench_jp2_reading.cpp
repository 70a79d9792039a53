// Benchmark of the JPEG 2000 decoder's reading phase: every tile-part header and packet
// header of the large tiled test image (256 x 256, 3 components, 64 x 64 tiles, 4
// resolutions, RPCL, as opj_compress makes it from the tests' seeded image), in time per
// packet, beside libopenjp2's whole decode of the same bytes in-process (header, packets,
// tier 1, wavelet), in time per packet of the file. The reading should be a small part of a
// decode. They report; they never fail. opj_compress (or TOLVIN_OPJ_COMPRESS) makes the file;
// libopenjp2 is loaded when present.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"
#include "support/jp2_images.h"
#include "support/jp2_libopenjp2.h"

extern char** environ;

namespace {

void* Allocate(S32 size, JP2_Callback_Param) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

S32 Release(void* block, JP2_Callback_Param) {
  std::free(block);
  return 0;
}

// The codestream in memory, with the bytes read from it.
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

std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

// The large tiled image compressed by opj_compress; "" when that fails.
const std::string& LargeTiled(void) {
  static std::string s_bytes = [] {
    TEST_JP2_ImageSpec spec;
    spec.width = spec.height = 256;
    spec.components = 3;
    spec.seed = 10;
    std::string ppm = TEST_JP2_EncodePnm(TEST_JP2_MakeImage(spec));
    std::string base = "/tmp/tolvin-bench-jp2-" + std::to_string(getpid());
    std::string input = base + ".ppm", output = base + ".j2k";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr) return std::string();
    std::fwrite(ppm.data(), 1, ppm.size(), file);
    std::fclose(file);
    const char* tool = std::getenv("TOLVIN_OPJ_COMPRESS");
    std::string program = tool != nullptr && tool[0] != '\0' ? tool : "opj_compress";
    std::vector<std::string> args = {program, "-i", input, "-o", output, "-t", "64,64", "-n", "4", "-p", "RPCL"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string bytes = status == 0 ? ReadFile(output) : std::string();
    std::remove(input.c_str());
    std::remove(output.c_str());
    return bytes;
  }();
  return s_bytes;
}

// Packets that hold bytes (precincts meeting their resolution, every layer) after a reading.
U64 CountPackets(JP2_Decomp_Handle handle) {
  U64 packets = 0;
  const JP2_Image* image = handle->image;
  for (U32 t = 0; t < image->num_tiles; t++) {
    const JP2_Tile& tile = image->tiles[t];
    for (U32 c = 0; c < image->num_components && tile.arrays_ready; c++) {
      const JP2_Component& tc = tile.components[c];
      for (U32 r = 0; r <= tc.num_levels; r++) {
        const JP2_Resolution& res = tc.resolutions[r];
        for (U64 p = 0; p < JP2_Resolution_Num_Precincts(&res); p++) {
          for (U32 l = 0; l < tile.num_layers; l++)
            packets += !res.precincts[p].empty && res.precincts[p].processed[l] ? 1 : 0;
        }
      }
    }
  }
  return packets;
}

U64 s_packets = 0;

// A handle started on the codestream; null when the decoder refuses it.
JP2_Decomp_Handle StartOn(Input* input) {
  JP2_Decomp_Handle handle = nullptr;
  if (JP2_Decompress_Start(&handle, Allocate, 0, Release, 0, ReadMemory, reinterpret_cast<JP2_Callback_Param>(input)) !=
      0) {
    if (handle != nullptr) JP2_Decompress_End(handle);
    return nullptr;
  }
  return handle;
}

// Each run reads a fresh handle (started and ended outside the timing): a reading marks the
// packets it has read, and a second reading of the same handle passes over every one of them.
void BM_ReadingLargeTiled(benchmark::State& state) {
  const std::string& bytes = LargeTiled();
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  Input input;
  input.bytes = &bytes;
  // Once before timing: a reading finds packets and reads their bytes.
  JP2_Decomp_Handle handle = StartOn(&input);
  BENCH_vRequire(handle != nullptr, "the decoder refused the image");
  U64 headerBytes = input.read;
  int first = JP2_Decomp_Read_For_Tiles(handle, nullptr, 32);
  s_packets = CountPackets(handle);
  JP2_Decompress_End(handle);
  BENCH_vRequire(first == 0 && s_packets > 0 && input.read > headerBytes,
                 "the reading (" + std::to_string(s_packets) + " packets)");
  for (auto _ : state) {
    state.PauseTiming();
    handle = StartOn(&input);
    state.ResumeTiming();
    benchmark::DoNotOptimize(JP2_Decomp_Read_For_Tiles(handle, nullptr, 32));
    state.PauseTiming();
    JP2_Decompress_End(handle);
    state.ResumeTiming();
  }
  state.counters["packets"] = static_cast<double>(s_packets);
  state.counters["time_per_packet"] = benchmark::Counter(static_cast<double>(s_packets),
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadingLargeTiled)->Unit(benchmark::kMicrosecond);

void BM_OpjDecodeLargeTiled(benchmark::State& state) {
  if (!TEST_JP2_OpjAvailable()) {
    state.SkipWithError("libopenjp2.so.7 is not installed");
    return;
  }
  const std::string& bytes = LargeTiled();
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  BENCH_vRequire(TEST_JP2_OpjDecodeCodestream(bytes), "libopenjp2's decode of the image");
  for (auto _ : state) benchmark::DoNotOptimize(TEST_JP2_OpjDecodeCodestream(bytes));
  if (s_packets != 0) {
    state.counters["time_per_packet"] = benchmark::Counter(static_cast<double>(s_packets),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_OpjDecodeLargeTiled)->Unit(benchmark::kMicrosecond);

}  // namespace
