// Image fixtures through libjpeg.
#include "support/image_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>

#include "board/host/hostfs.h"

namespace {

// A linear congruential step that wraps at 32 bits. The low byte is dropped because the low bits
// of such a generator repeat after short periods.
U32 s_next(U32* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

// pub must stay the first member: libjpeg hands back a pointer to it, and s_exit casts that
// pointer to ERR to reach the jump buffer.
struct ERR {
  jpeg_error_mgr pub;
  jmp_buf back;
};
// libjpeg requires that error_exit does not return, so control jumps back to the setjmp of the
// running encode or decode.
void s_exit(j_common_ptr c) { longjmp(reinterpret_cast<ERR*>(c->err)->back, 1); }
void s_quiet(j_common_ptr) {}

}  // namespace

std::vector<U8> TEST_IMG_Rgb(U32 w, U32 h, U32 seed) {
  std::vector<U8> out(static_cast<size_t>(w) * h * 3);
  U32 state = seed * 2654435761u + 1;
  for (U32 y = 0; y < h; y++) {
    for (U32 x = 0; x < w; x++) {
      U8* p = &out[(static_cast<size_t>(y) * w + x) * 3];
      // Cuts the picture into 16 x 16 blocks and paints the red and green of every fifth diagonal
      // flat. With seed 0 the block at (0, 0) is flat, the next four to its right are not, and
      // block 5 is flat again.
      const bool edge = ((x / 16) + (y / 16) + seed) % 5 == 0;
      // Dividing by w - 1 brings the last column to 255; a width of 1 divides by 1 instead of 0.
      p[0] = static_cast<U8>(edge ? 240 : (x * 255) / (w > 1 ? w - 1 : 1));
      p[1] = static_cast<U8>(edge ? 16 : (y * 255) / (h > 1 ? h - 1 : 1));
      p[2] = static_cast<U8>(((x ^ y) + seed * 37 + (s_next(&state) & 15)) & 0xFF);
    }
  }
  return out;
}

std::vector<U8> TEST_IMG_Grey(U32 w, U32 h, U32 seed) {
  std::vector<U8> rgb = TEST_IMG_Rgb(w, h, seed), out(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out.size(); i++) out[i] = static_cast<U8>((rgb[i * 3] + rgb[i * 3 + 1] + rgb[i * 3 + 2]) / 3);
  return out;
}

std::vector<U8> TEST_IMG_Jpeg(const std::vector<U8>& pixels, U32 w, U32 h, int components,
                              const TEST_IMG_JPEG& options) {
  jpeg_compress_struct c;
  ERR err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = s_exit;
  // Has to be set before the first libjpeg call that can fail, since s_exit jumps here. The caller
  // then gets an empty stream.
  if (setjmp(err.back) != 0) {
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&c);
  // With a null buffer libjpeg allocates the output itself and enlarges it as needed; the caller
  // has to free it, so the bytes are copied into a vector first.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Derives the defaults from in_color_space, so the colour space must be set before and the
  // quality and progression after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<U8*>(&pixels[static_cast<size_t>(c.next_scanline) * w * components]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<U8> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<U8> TEST_IMG_DecodeFast(const std::vector<U8>& jpeg, U32* w, U32* h) {
  jpeg_decompress_struct d;
  ERR err;
  std::vector<U8> out;
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = s_exit;
  // Silences libjpeg's warnings on damaged streams; real errors still go through s_exit.
  err.pub.output_message = s_quiet;
  if (setjmp(err.back) != 0) {
    jpeg_destroy_decompress(&d);
    return {};
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  // Asks for three bytes per pixel even from a grey stream; the buffer and row sizes below rely on
  // it.
  d.out_color_space = JCS_RGB;
  d.dct_method = JDCT_IFAST;
  d.do_fancy_upsampling = TRUE;
  d.do_block_smoothing = TRUE;
  // The output size is final only after this call, so w and h are written below it and keep their
  // old values if the header or the start fails.
  jpeg_start_decompress(&d);
  *w = d.output_width;
  *h = d.output_height;
  std::vector<U8> pixels(static_cast<size_t>(d.output_width) * d.output_height * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &pixels[static_cast<size_t>(d.output_scanline) * d.output_width * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return pixels;
}

std::vector<U16> TEST_IMG_To565(const std::vector<U8>& rgb) {
  std::vector<U16> out(rgb.size() / 3);
  for (size_t i = 0; i < out.size(); i++) {
    // Keeps the top 5, 6 and 5 bits. For example (255, 128, 8) gives 31, 32 and 1, which pack to
    // 0xFC01.
    out[i] = static_cast<U16>(((rgb[i * 3] >> 3) << 11) | ((rgb[i * 3 + 1] >> 2) << 5) | (rgb[i * 3 + 2] >> 3));
  }
  return out;
}

bool TEST_IMG_Write(const std::string& path, const std::vector<U8>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::vector<U8> TEST_IMG_Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return std::vector<U8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string TEST_IMG_Host(const std::string& unitPath) {
  char host[4096];
  // The empty string stands for a path that does not resolve; TEST_IMG_Put tests for it.
  if (!HOSTFS_bResolve(unitPath.c_str(), host, sizeof host)) return "";
  return host;
}

bool TEST_IMG_Put(const std::string& unitPath, const std::vector<U8>& bytes) {
  const std::string host = TEST_IMG_Host(unitPath);
  if (host.empty()) return false;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  return TEST_IMG_Write(host, bytes);
}
