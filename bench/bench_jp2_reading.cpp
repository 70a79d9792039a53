// Benchmark of the JPEG 2000 decoder's reading phase: every tile-part header and packet
// header of the large tiled test image (256 x 256, 3 components, 64 x 64 tiles, 4
// resolutions, RPCL, as opj_compress makes it from the tests' seeded image), in time per
// packet, beside libopenjp2's whole decode of the same bytes in-process (header, packets,
// tier 1, wavelet), in time per packet of the file. The reading should be a small part of a
// decode. They report; they never fail. opj_compress (or TOLVIN_OPJ_COMPRESS) makes the file;
// libopenjp2 is loaded when present.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <openjpeg-2.5/openjpeg.h>

#include "jp2/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/jp2_image.h"
#include "jp2/jp2_precinct.h"
#include "jp2/jp2_resolution.h"
#include "support/jp2_images.h"

extern char** environ;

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

void BM_ReadingLargeTiled(benchmark::State& state) {
  const std::string& bytes = LargeTiled();
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  JP2_Decomp_Handle handle = nullptr;
  if (JP2_Decompress_Start(&handle, Allocate, 0, Release, 0, ReadMemory, reinterpret_cast<JP2_Callback_Param>(&bytes)) !=
      0) {
    state.SkipWithError("the decoder refused the image");
    return;
  }
  for (auto _ : state) {
    if (JP2_Decomp_Read_For_Tiles(handle, nullptr, 32) != 0) state.SkipWithError("the reading failed");
  }
  s_packets = CountPackets(handle);
  state.counters["packets"] = static_cast<double>(s_packets);
  state.counters["time_per_packet"] = benchmark::Counter(static_cast<double>(s_packets),
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  JP2_Decompress_End(handle);
}
BENCHMARK(BM_ReadingLargeTiled)->Unit(benchmark::kMicrosecond);

// libopenjp2's functions, loaded at run time: it is a reference, not a part of the unit.
struct OpenJpeg {
  void* library = nullptr;
  decltype(&opj_create_decompress) create_decompress = nullptr;
  decltype(&opj_set_default_decoder_parameters) set_default_decoder_parameters = nullptr;
  decltype(&opj_setup_decoder) setup_decoder = nullptr;
  decltype(&opj_stream_create) stream_create = nullptr;
  decltype(&opj_stream_set_read_function) stream_set_read_function = nullptr;
  decltype(&opj_stream_set_skip_function) stream_set_skip_function = nullptr;
  decltype(&opj_stream_set_seek_function) stream_set_seek_function = nullptr;
  decltype(&opj_stream_set_user_data) stream_set_user_data = nullptr;
  decltype(&opj_stream_set_user_data_length) stream_set_user_data_length = nullptr;
  decltype(&opj_read_header) read_header = nullptr;
  decltype(&opj_decode) decode = nullptr;
  decltype(&opj_end_decompress) end_decompress = nullptr;
  decltype(&opj_image_destroy) image_destroy = nullptr;
  decltype(&opj_stream_destroy) stream_destroy = nullptr;
  decltype(&opj_destroy_codec) destroy_codec = nullptr;

  OpenJpeg() {
    library = dlopen("libopenjp2.so.7", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool ok = Load(create_decompress, "opj_create_decompress") &&
              Load(set_default_decoder_parameters, "opj_set_default_decoder_parameters") &&
              Load(setup_decoder, "opj_setup_decoder") && Load(stream_create, "opj_stream_create") &&
              Load(stream_set_read_function, "opj_stream_set_read_function") &&
              Load(stream_set_skip_function, "opj_stream_set_skip_function") &&
              Load(stream_set_seek_function, "opj_stream_set_seek_function") &&
              Load(stream_set_user_data, "opj_stream_set_user_data") &&
              Load(stream_set_user_data_length, "opj_stream_set_user_data_length") &&
              Load(read_header, "opj_read_header") && Load(decode, "opj_decode") &&
              Load(end_decompress, "opj_end_decompress") && Load(image_destroy, "opj_image_destroy") &&
              Load(stream_destroy, "opj_stream_destroy") && Load(destroy_codec, "opj_destroy_codec");
    if (!ok) {
      dlclose(library);
      library = nullptr;
    }
  }
  template <typename F>
  bool Load(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
  }
};

struct MemoryStream {
  const std::string* bytes;
  OPJ_SIZE_T at;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  if (s->at >= s->bytes->size()) return static_cast<OPJ_SIZE_T>(-1);
  OPJ_SIZE_T n = std::min<OPJ_SIZE_T>(count, s->bytes->size() - s->at);
  std::memcpy(buffer, s->bytes->data() + s->at, n);
  s->at += n;
  return n;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  s->at = std::min<OPJ_SIZE_T>(s->at + static_cast<OPJ_SIZE_T>(count), s->bytes->size());
  return count;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
  MemoryStream* s = static_cast<MemoryStream*>(user);
  if (position < 0 || static_cast<OPJ_SIZE_T>(position) > s->bytes->size()) return OPJ_FALSE;
  s->at = static_cast<OPJ_SIZE_T>(position);
  return OPJ_TRUE;
}

void BM_OpjDecodeLargeTiled(benchmark::State& state) {
  static OpenJpeg opj;
  if (opj.library == nullptr) {
    state.SkipWithError("libopenjp2.so.7 is not installed");
    return;
  }
  const std::string& bytes = LargeTiled();
  if (bytes.empty()) {
    state.SkipWithError("opj_compress could not make the image");
    return;
  }
  for (auto _ : state) {
    MemoryStream memory{&bytes, 0};
    opj_codec_t* codec = opj.create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj.set_default_decoder_parameters(&parameters);
    opj.setup_decoder(codec, &parameters);
    opj_stream_t* stream = opj.stream_create(1 << 16, OPJ_TRUE);
    opj.stream_set_read_function(stream, StreamRead);
    opj.stream_set_skip_function(stream, StreamSkip);
    opj.stream_set_seek_function(stream, StreamSeek);
    opj.stream_set_user_data(stream, &memory, nullptr);
    opj.stream_set_user_data_length(stream, bytes.size());
    opj_image_t* image = nullptr;
    if (!opj.read_header(stream, codec, &image) || !opj.decode(codec, stream, image) ||
        !opj.end_decompress(codec, stream)) {
      state.SkipWithError("libopenjp2 refused the image");
    }
    if (image != nullptr) opj.image_destroy(image);
    opj.stream_destroy(stream);
    opj.destroy_codec(codec);
  }
  if (s_packets != 0) {
    state.counters["time_per_packet"] = benchmark::Counter(static_cast<double>(s_packets),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_OpjDecodeLargeTiled)->Unit(benchmark::kMicrosecond);

}  // namespace
