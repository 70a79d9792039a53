// j2kdec: the JPEG 2000 decoder on a file from the command line.
//   j2kdec IN --info   starts a decoder on IN (a JP2 file or a raw codestream, told apart
//                      by their content) and prints its properties:
//   line 1             P3 P6 P7 P8 P9 P10 P11 P12 P13 P14 P15 P20 of the image;
//   per component c    "C<c>" with P1 P2 P4 P5;
//   then               "T0" with P60 P61 P62 of tile 0;
//   per component c    "T0 C<c>" with P70 to P75 of tile 0.
// Each value is written "P<id> <value>", a refused property "P<id> E<code>".
//   j2kdec IN OUT [--region X0,Y0,X1,Y1] [--reduce K] [--no-mct] [--stats]   decodes IN through the
//                      decoder's output callback into OUT: .pgm/.ppm (binary netpbm: P5 for one
//                      channel, P6 for three equal channels, 16-bit big-endian samples above 8
//                      bits), .png (8- or 16-bit grey or RGB), other channel layouts as
//                      OUT_<n>.pgm per channel; .pgx as OUT_<n>.pgx per channel ("PG ML +|- d w h",
//                      big-endian samples, signed ones as two's complement). Netpbm and PNG
//                      samples of signed channels are written plus 2^(d-1); depths above 16 are
//                      refused. --region takes full-resolution pixels from the image's top-left
//                      corner (X1, Y1 exclusive), --reduce K reduces by 2^K, --no-mct leaves the
//                      colour transform undone, --stats prints "read N of M bytes in K reads"
//                      (the input bytes the decoder asked for) and "decoded B code-blocks in P
//                      precincts, L wavelet levels" (the code-blocks tier 1 decoded, the
//                      precincts holding them and the inverse wavelet levels run, summed over
//                      the tile-components) on standard output.
// The input is read through the decoder's read callback, where and as much as it asks: a
// region or a reduced decode of a tiled file reads only what it needs.
// A decoder error ends with status 1 and "j2kdec: IN: error N: meaning" on standard error; bad
// arguments with status 2 and a usage line.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <png.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_format.h"
#include "jp2/tier1/jp2_image.h"

namespace {

// The decoder's memory: malloc and free, the decoder started with them alone
// (JP2_Decompress_Start_With_Callbacks), so that the program links the decoder and not the
// unit's pools, whose start (the unit's loading, relocation and static constructors) would
// cost more than a reduced decode.
void* s_malloc(S32 size, JP2_Callback_Param) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

S32 s_free(void* block, JP2_Callback_Param) {
  std::free(block);
  return 0;
}

// The input file, read where and as much as the decoder asks (never loaded whole): the bytes
// handed over are counted for --stats.
struct Input {
  int fd = -1;
  U64 size = 0;
  U64 bytes_read = 0;
  U64 reads = 0;
  bool failed = false;
};

U32 s_read(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  Input* input = reinterpret_cast<Input*>(param);
  if (offset >= input->size) return 0;
  size_t wanted = static_cast<size_t>(std::min<U64>(count, input->size - offset));
  size_t done = 0;
  while (done < wanted) {
    ssize_t n = pread(input->fd, destination + done, wanted - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      input->failed = n < 0;
      break;
    }
    done += static_cast<size_t>(n);
  }
  input->bytes_read += done;
  input->reads++;
  return static_cast<U32>(done);
}

// Opens IN for reading through the callback; false with a message on standard error.
bool s_open(const char* path, Input* input) {
  input->fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (input->fd < 0 || fstat(input->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "j2kdec: %s: cannot read the file\n", path);
    return false;
  }
  input->size = static_cast<U64>(st.st_size);
  if (input->size > 0xFFFFFFFFull) {
    std::fprintf(stderr, "j2kdec: %s: larger than 4 GiB\n", path);
    return false;
  }
  return true;
}

struct InputCloser {
  Input* input;
  ~InputCloser() {
    if (input->fd >= 0) close(input->fd);
  }
};

// " P<id> <value>" or " P<id> E<code>".
std::string s_property(JP2_Decomp_Handle handle, S32 id, S32 tile, S16 component) {
  std::intptr_t value = 0;
  int result = JP2_Decompress_GetProp(handle, id, &value, tile, component);
  std::string text = " P" + std::to_string(id) + " ";
  return text + (result == JP2_OK ? std::to_string(value) : "E" + std::to_string(result));
}

void s_printInfo(JP2_Decomp_Handle handle) {
  std::intptr_t components = 0;
  JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &components, 0, 0);
  std::string line;
  for (S32 id : {3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20}) line += s_property(handle, id, 0, 0);
  std::printf("%s\n", line.c_str() + 1);
  for (S32 c = 0; c < components; c++) {
    line = "C" + std::to_string(c);
    for (S32 id : {1, 2, 4, 5}) line += s_property(handle, id, 0, static_cast<S16>(c));
    std::printf("%s\n", line.c_str());
  }
  line = "T0";
  for (S32 id : {60, 61, 62}) line += s_property(handle, id, 0, 0);
  std::printf("%s\n", line.c_str());
  for (S32 c = 0; c < components; c++) {
    line = "T0 C" + std::to_string(c);
    for (S32 id : {70, 71, 72, 73, 74, 75}) line += s_property(handle, id, 0, static_cast<S16>(c));
    std::printf("%s\n", line.c_str());
  }
}

// A zero-filled block of anonymous memory in large pages where the system offers them: a
// whole image's samples are touched once each, and small pages would cost a fault every 4 KiB.
struct Mapping {
  void* at = nullptr;
  size_t bytes = 0;
  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  Mapping(Mapping&& o) noexcept : at(o.at), bytes(o.bytes) { o.at = nullptr, o.bytes = 0; }
  ~Mapping() {
    if (at != nullptr) munmap(at, bytes);
  }
  bool Map(size_t size) {
    bytes = std::max<size_t>(size, 1);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    madvise(block, bytes, MADV_HUGEPAGE);  // advice only: refused, small pages serve
    at = block;
    return true;
  }
  U8* get() const { return static_cast<U8*>(at); }
};

// The samples of one channel as the output callback delivered them: W(d) bytes each,
// big-endian (signed ones in two's complement), row after row, zero-filled (parts of the
// region never delivered read as 0).
struct Plane {
  U32 depth = 0;
  bool is_signed = false;
  U32 bytes = 1;
  U64 full_width = 0, full_height = 0;  // the channel's output size
  U64 width = 0, height = 0;            // the extent delivered (the channel's region)
  Mapping samples;  // full_width x full_height x bytes
  const U8* Row(U64 y) const { return samples.get() + y * full_width * bytes; }
};

struct Output {
  std::vector<Plane> planes;
  bool overflow = false;
};

S32 s_output(const void* data, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  Output* out = reinterpret_cast<Output*>(param);
  if (channel < 0 || static_cast<size_t>(channel) >= out->planes.size()) return -1;
  Plane& p = out->planes[static_cast<size_t>(channel)];
  if (row >= p.full_height || static_cast<U64>(column) + count > p.full_width) {
    out->overflow = true;
    return -1;
  }
  std::memcpy(p.samples.get() + (row * p.full_width + column) * p.bytes, data, static_cast<size_t>(count) * p.bytes);
  p.width = std::max<U64>(p.width, static_cast<U64>(column) + count);
  p.height = std::max<U64>(p.height, static_cast<U64>(row) + 1);
  return 0;
}

// Row y of the planes, interleaved, as netpbm and PNG take it: 1 or out_bytes (2) bytes a
// sample, big-endian, signed samples plus 2^(d-1).
void s_unsignedRow(const std::vector<const Plane*>& planes, U64 y, U32 out_bytes, std::vector<U8>* row) {
  const U64 width = planes[0]->width;
  const size_t n = planes.size();
  row->resize(static_cast<size_t>(width) * n * out_bytes);
  U8* o = row->data();
  for (size_t k = 0; k < n; k++) {
    const Plane& p = *planes[k];
    const U8* in = p.Row(y);
    if (p.bytes == 1) {
      const U8 offset = p.is_signed ? static_cast<U8>(1u << (p.depth - 1)) : 0;
      if (out_bytes == 1) {
        for (U64 x = 0; x < width; x++) o[x * n + k] = static_cast<U8>(in[x] + offset);
      } else {
        for (U64 x = 0; x < width; x++) {
          o[(x * n + k) * 2] = 0;
          o[(x * n + k) * 2 + 1] = static_cast<U8>(in[x] + offset);
        }
      }
    } else {
      const U16 offset = p.is_signed ? static_cast<U16>(1u << (p.depth - 1)) : 0;
      for (U64 x = 0; x < width; x++) {
        U16 v = static_cast<U16>(((in[2 * x] << 8) | in[2 * x + 1]) + offset);
        o[(x * n + k) * 2] = static_cast<U8>(v >> 8);
        o[(x * n + k) * 2 + 1] = static_cast<U8>(v);
      }
    }
  }
}

bool s_endsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool s_writePnm(const std::string& path, const std::vector<const Plane*>& planes) {
  const Plane& first = *planes[0];
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P%c\n%llu %llu\n%llu\n", planes.size() == 1 ? '5' : '6', static_cast<unsigned long long>(first.width),
               static_cast<unsigned long long>(first.height), static_cast<unsigned long long>((U64{1} << first.depth) - 1));
  std::vector<U8> row;
  for (U64 y = 0; y < first.height; y++) {
    s_unsignedRow(planes, y, first.depth > 8 ? 2 : 1, &row);
    std::fwrite(row.data(), 1, row.size(), f);
  }
  bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

bool s_writePng(const std::string& path, const std::vector<const Plane*>& planes) {
  const Plane& first = *planes[0];
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  int bits = first.depth > 8 ? 16 : 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(first.width), static_cast<png_uint_32>(first.height), bits,
               planes.size() == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<U8> row;
  for (U64 y = 0; y < first.height; y++) {
    s_unsignedRow(planes, y, bits == 16 ? 2 : 1, &row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool s_writePgx(const std::string& path, const Plane& p) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "PG ML %c %u %llu %llu\n", p.is_signed ? '-' : '+', p.depth, static_cast<unsigned long long>(p.width),
               static_cast<unsigned long long>(p.height));
  // The delivered bytes are the file's: big-endian, two's complement for signed samples.
  for (U64 y = 0; y < p.height; y++) std::fwrite(p.Row(y), p.bytes, static_cast<size_t>(p.width), f);
  bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

int s_usage(const char* program) {
  std::fprintf(stderr, "usage: %s IN --info | %s IN OUT.{pgm,ppm,png,pgx} [--region X0,Y0,X1,Y1] [--reduce K] [--no-mct] [--stats]\n",
               program, program);
  return 2;
}

int s_fail(const char* path, int result) {
  std::fprintf(stderr, "j2kdec: %s: error %d: %s\n", path, result, JP2_Decompress_Get_Result_Text(result));
  return 1;
}

U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

// Decodes IN into OUT; argv[3..] are the options.
int s_decode(int argc, char* argv[]) {
  const char* path = argv[1];
  std::string out = argv[2];
  bool pnm = s_endsWith(out, ".pgm") || s_endsWith(out, ".ppm"), png = s_endsWith(out, ".png");
  bool pgx = s_endsWith(out, ".pgx");
  if (!pnm && !png && !pgx) return s_usage(argv[0]);
  bool region = false, noMct = false, stats = false;
  unsigned long long r[4] = {0, 0, 0, 0};
  unsigned reduce = 0;
  for (int i = 3; i < argc; i++) {
    char tail = 0;
    if (std::strcmp(argv[i], "--no-mct") == 0) {
      noMct = true;
    } else if (std::strcmp(argv[i], "--stats") == 0) {
      stats = true;
    } else if (std::strcmp(argv[i], "--reduce") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%u%c", &reduce, &tail) != 1 || reduce > 31) return s_usage(argv[0]);
    } else if (std::strcmp(argv[i], "--region") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%llu,%llu,%llu,%llu%c", &r[0], &r[1], &r[2], &r[3], &tail) != 4) return s_usage(argv[0]);
      if (r[0] >= r[2] || r[1] >= r[3] || r[2] > 0xFFFFFFFFull || r[3] > 0xFFFFFFFFull) return s_usage(argv[0]);
      region = true;
    } else {
      return s_usage(argv[0]);
    }
  }
  Input input;
  InputCloser closer{&input};
  if (!s_open(path, &input)) return 1;
  JP2_Decomp_Handle handle = nullptr;
  int result =
      JP2_Decompress_Start_With_Callbacks(&handle, s_malloc, 0, s_free, 0, s_read,
                                          reinterpret_cast<JP2_Callback_Param>(&input));
  if (result != JP2_OK) return s_fail(path, result);
  Output output;
  auto finish = [&](int code) {
    JP2_Decompress_End(handle);
    return code;
  };
  if (reduce != 0 && (result = JP2_Decompress_SetProp(handle, JP2_PROP_REDUCTION, std::intptr_t{1} << reduce)) != JP2_OK)
    return finish(s_fail(path, result));
  if (noMct) JP2_Decompress_No_Colour_Transform(handle);
  std::intptr_t channels = 0;
  JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &channels, 0, 0);
  for (std::intptr_t c = 0; c < channels; c++) {
    Plane p;
    std::intptr_t v = 0;
    S16 ch = static_cast<S16>(c);
    JP2_Decompress_GetProp(handle, JP2_PROP_BIT_DEPTH, &v, 0, ch);
    p.depth = static_cast<U32>(v);
    JP2_Decompress_GetProp(handle, JP2_PROP_SIGNED, &v, 0, ch);
    p.is_signed = v != 0;
    p.bytes = p.depth <= 8 ? 1 : p.depth <= 16 ? 2 : 4;
    JP2_Decompress_GetProp(handle, JP2_PROP_WIDTH, &v, 0, ch);
    p.full_width = static_cast<U64>(v);
    JP2_Decompress_GetProp(handle, JP2_PROP_HEIGHT, &v, 0, ch);
    p.full_height = static_cast<U64>(v);
    if (p.depth > 16) {
      std::fprintf(stderr, "j2kdec: %s: channel %d is deeper than 16 bits\n", path, static_cast<int>(c));
      return finish(1);
    }
    if (p.full_width * p.full_height > (U64{1} << 31)) {
      std::fprintf(stderr, "j2kdec: %s: channel %d is too large to hold\n", path, static_cast<int>(c));
      return finish(1);
    }
    if (!p.samples.Map(static_cast<size_t>(p.full_width * p.full_height) * p.bytes)) {
      std::fprintf(stderr, "j2kdec: %s: channel %d is too large to hold\n", path, static_cast<int>(c));
      return finish(1);
    }
    output.planes.push_back(std::move(p));
  }
  JP2_Decompress_SetProp(handle, JP2_PROP_BYTE_ORDER, 1);
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(&s_output));
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(&output));
  U32 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (region) {
    // Full-resolution pixels from the image's corner into component 0's reduced grid.
    U32 c0 = handle->format->channel_map[0];
    U64 qx = static_cast<U64>(handle->image->xrsiz[c0]) << reduce, qy = static_cast<U64>(handle->image->yrsiz[c0]) << reduce;
    U64 xo = handle->image->xosiz, yo = handle->image->yosiz;
    x0 = static_cast<U32>(s_ceilDiv(xo + r[0], qx) - s_ceilDiv(xo, qx));
    x1 = static_cast<U32>(s_ceilDiv(xo + r[2], qx) - s_ceilDiv(xo, qx));
    y0 = static_cast<U32>(s_ceilDiv(yo + r[1], qy) - s_ceilDiv(yo, qy));
    y1 = static_cast<U32>(s_ceilDiv(yo + r[3], qy) - s_ceilDiv(yo, qy));
    if (x0 == x1 || y0 == y1) return finish(s_fail(path, JP2_ERR_EMPTY_REGION));
  }
  result = JP2_Decompress_Region(handle, x0, x1, y0, y1);
  if (result == JP2_OK && input.failed) {
    std::fprintf(stderr, "j2kdec: %s: cannot read the file\n", path);
    return finish(1);
  }
  if (result != JP2_OK) return finish(s_fail(path, result));
  const JP2_Decode_Counts counts = handle->counts;
  finish(0);
  if (stats) {
    std::printf("read %llu of %llu bytes in %llu reads\n", static_cast<unsigned long long>(input.bytes_read),
                static_cast<unsigned long long>(input.size), static_cast<unsigned long long>(input.reads));
    std::printf("decoded %llu code-blocks in %llu precincts, %llu wavelet levels\n",
                static_cast<unsigned long long>(counts.code_blocks), static_cast<unsigned long long>(counts.precincts),
                static_cast<unsigned long long>(counts.wavelet_levels));
  }
  if (output.planes.empty()) return s_fail(path, JP2_ERR_COMPONENT_COUNT);

  std::string stem = out.substr(0, out.size() - 4);
  auto failWrite = [&](const std::string& file) {
    std::fprintf(stderr, "j2kdec: %s: cannot write\n", file.c_str());
    return 1;
  };
  if (pgx) {
    for (size_t c = 0; c < output.planes.size(); c++) {
      std::string file = stem + "_" + std::to_string(c) + ".pgx";
      if (!s_writePgx(file, output.planes[c])) return failWrite(file);
    }
    return 0;
  }
  std::vector<const Plane*> all;
  for (const Plane& p : output.planes) all.push_back(&p);
  bool grey = all.size() == 1;
  bool rgb = all.size() == 3;
  for (const Plane* p : all)
    rgb = rgb && p->width == all[0]->width && p->height == all[0]->height && p->depth == all[0]->depth;
  if (grey || rgb) {
    bool ok = png ? s_writePng(out, all) : s_writePnm(out, all);
    return ok ? 0 : failWrite(out);
  }
  for (size_t c = 0; c < all.size(); c++) {
    std::string file = stem + "_" + std::to_string(c) + ".pgm";
    if (!s_writePnm(file, {all[c]})) return failWrite(file);
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) return s_usage(argv[0]);
  if (std::strcmp(argv[2], "--info") != 0) return s_decode(argc, argv);
  if (argc != 3) return s_usage(argv[0]);
  const char* path = argv[1];
  Input input;
  InputCloser closer{&input};
  if (!s_open(path, &input)) return 1;
  JP2_Decomp_Handle handle = nullptr;
  int result =
      JP2_Decompress_Start_With_Callbacks(&handle, s_malloc, 0, s_free, 0, s_read,
                                          reinterpret_cast<JP2_Callback_Param>(&input));
  if (result != JP2_OK) {
    std::fprintf(stderr, "j2kdec: %s: error %d: %s\n", path, result, JP2_Decompress_Get_Result_Text(result));
    return 1;
  }
  s_printInfo(handle);
  result = JP2_Decompress_End(handle);
  if (result != JP2_OK) {
    std::fprintf(stderr, "j2kdec: %s: error %d: %s\n", path, result, JP2_Decompress_Get_Result_Text(result));
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
