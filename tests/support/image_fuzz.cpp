// The image toolkit's fuzz bodies and seeds.
#include "support/image_fuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/host/hostfs.h"
#include "support/image_files.h"
#include "support/tpg_writer.h"
#include "terrain/image/iit_jp2.h"
#include "terrain/image/iit_jpeg.h"
#include "terrain/image/iit_toolkit.h"
#include "terrain/image/tpg_file.h"
#include "terrain/image/tpg_metadata.h"
#include "terrain/t_chart_3d_toolkit.h"

namespace {

// The cast through S16 extends the sign, so the bytes FF FF give -1 and rectangles can have
// negative corners and sizes.
S32 s_word(const U8* p) { return static_cast<S16>(static_cast<U16>(p[0] | (p[1] << 8))); }

// Replaces the file at the unit path with the input's bytes. A path that does not resolve or open
// traps, because the run would otherwise go on with an older file or none.
void s_put(const char* unitPath, const U8* data, size_t size) {
  char host[4096];
  if (!HOSTFS_bResolve(unitPath, host, sizeof host)) __builtin_trap();
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  FILE* f = std::fopen(host, "wb");
  if (f == nullptr) __builtin_trap();
  if (size != 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// The toolkit is set up on the first input only; later inputs of the same process reuse it.
void s_started(void) {
  static bool s_bStarted = false;
  if (!s_bStarted) T_CHART_3D_vInitImageToolkit();
  s_bStarted = true;
}

// Looks at the handles of the three readers, JPEG, JPEG 2000 and TPG; one left open would carry
// over into the next input.
void s_noFileOpen(void) {
  if (gJpgFileStream != nullptr || gLwHandle != nullptr || gTpgDecomp.file != nullptr) __builtin_trap();
}

FuzzSeed s_seed(const std::string& name, const std::vector<U8>& head, const std::vector<U8>& file) {
  std::string bytes(head.begin(), head.end());
  bytes.append(file.begin(), file.end());
  return FuzzSeed{name, bytes};
}

std::vector<U8> s_tpg(TEST_TPG_PREFIX prefix, bool metadata) {
  TEST_TPG_OPTIONS o;
  o.tileSize = 32;
  o.prefix = prefix;
  o.quality = 60;
  o.empty = {{1, 1}};
  std::vector<U8> f = TEST_TPG_Write(TEST_IMG_Rgb(80, 70, 5), 80, 70, o);
  if (!metadata) return f;
  // A section of two keys appended as the writer appends it.
  TEST_TPG_SetWord(&f, TPG_AT_METADATA, static_cast<U32>(f.size()));
  const U8 section[] = {'0', '1', '0', '0', 2, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0,
                        7,   0,   0,   0,   1, 0, 0, 0, 48, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 'a', 'b', 'c'};
  // The offset was stored before this append, while the file's size was still the section's start.
  f.insert(f.end(), section, section + sizeof section);
  return f;
}

}  // namespace

void IMAGE_FUZZ_vRead(const U8* data, size_t size) {
  if (size < IMAGE_FUZZ_READ_HEADER) return;
  s_started();
  static const char* const paths[3] = {"/tmp/fuzz/image.jpg", "/tmp/fuzz/image.jp2", "/tmp/fuzz/image.tpg"};
  // The kind picks only the file's extension; the content is whatever the input holds, so it need
  // not match.
  const char* path = paths[data[0] % 3];
  s_put(path, data + IMAGE_FUZZ_READ_HEADER, size - IMAGE_FUZZ_READ_HEADER);
  ImageInfo info{};
  // The answer is ignored, as a damaged file may fail here; what counts is that the call closes
  // its file.
  iitGetImageInfo(path, &info);
  s_noFileOpen();
  const ItlRect s{s_word(data + 1), s_word(data + 3), s_word(data + 5), s_word(data + 7)};
  const ItlRect d{s_word(data + 9), s_word(data + 11), s_word(data + 13), s_word(data + 15)};
  // Width and height run from 1 to 256 and the depth is 2 or 3, so the target is never empty and
  // takes at most 256 * 256 * 3 = 196608 bytes.
  const S32 w = data[17] + 1, h = data[18] + 1, depth = 2 + (data[19] & 1);
  std::vector<U8> pixels(static_cast<size_t>(w) * h * depth, 0x5A);
  ItlImage target{pixels.data(), w, h, depth, static_cast<U32>(pixels.size())};
  iitSetInterpolationMethod(data[20] & 1);
  const int result = iitReadImage(path, &target, &s, &d);
  // The promised results are 0 and the error codes down to -26; anything else traps.
  if (result > 0 || result < -26) __builtin_trap();
  // Checked before the forced close, which could otherwise hide a file that the read left open.
  s_noFileOpen();
  iitForceFileClose();
}

void IMAGE_FUZZ_vTpg(const U8* data, size_t size) {
  if (size < IMAGE_FUZZ_TPG_HEADER) return;
  s_started();
  s_put("/tmp/fuzz/tiles.tpg", data + IMAGE_FUZZ_TPG_HEADER, size - IMAGE_FUZZ_TPG_HEADER);
  // A file that does not open is a normal outcome; TpgClose below runs in both cases.
  if (TpgOpen("/tmp/fuzz/tiles.tpg")) {
    TpgInfo info{};
    // Once a file has opened, its information must be available.
    if (!TpgGetInfo(&info)) __builtin_trap();
    TpgMetadataSection section;
    if (TpgMetadata_Read(gTpgDecomp.file, &section) == 0) {
      for (U32 i = 0; i < section.count; i++) {
        // Room for one element: the request below asks for at most one, and for none when the
        // key's count is 0.
        U8 value[8];
        TpgMetadata_GetValue(&section, section.keys[i]->id, 0, std::min<U32>(section.keys[i]->count, 1), value);
      }
    }
    TpgMetadata_ReleaseMetadataSection(&section);
    ItlRect tile;
    // The tile indices go in as they come, so they may lie outside the grid, unlike those for
    // Tpg_DecodeTile.
    Tpg_GetTileRect(&gTpgDecomp, data[9], data[10], &tile);
    // Gives 1, 2, 4, 8 or 16; a byte of 7 leaves 2 and so a factor of 4.
    const int factor = 1 << (data[8] % 5);
    // Left and top stay within 0-2047, width and height within 1-1024, which bounds the buffer
    // while still reaching past small pictures.
    const ItlRect r{static_cast<U16>(data[0] | (data[1] << 8)) % 2048, static_cast<U16>(data[2] | (data[3] << 8)) % 2048,
                    static_cast<U16>(data[4] | (data[5] << 8)) % 1024 + 1,
                    static_cast<U16>(data[6] | (data[7] << 8)) % 1024 + 1};
    // A region narrower than the factor would divide to 0, as 5 / 16 does, so at least one pixel
    // is kept.
    const S32 w = std::max(1, r.width / factor), h = std::max(1, r.height / factor);
    std::vector<U8> pixels(static_cast<size_t>(w) * h * 3);
    ItlImage target{pixels.data(), w, h, 3, static_cast<U32>(pixels.size())};
    int has = 0;
    TpgDecompress(&target, &r, factor, &has);
    // Guards the two modulo operations against a grid without columns or rows.
    if (info.across > 0 && info.down > 0) {
      std::vector<U8> tilePixels(static_cast<size_t>(info.tileSize) * info.tileSize * 3);
      Tpg_DecodeTile(&gTpgDecomp, data[9] % info.across, data[10] % info.down, tilePixels.data(),
                     static_cast<U32>(tilePixels.size()), factor, &has);
    }
  }
  TpgClose();
  s_noFileOpen();
}

std::vector<FuzzSeed> TEST_TpgFileSeeds(void) {
  // The sizes gain 1 in IMAGE_FUZZ_vTpg, so this asks for 81 x 71 pixels from (0, 0) at factor 1,
  // one more each way than the 80 x 70 picture.
  const std::vector<U8> head = {0, 0, 0, 0, 80, 0, 70, 0, 0, 1, 0};
  // A region of 65 x 49 from (16, 8) at factor 2, which makes a target of 32 x 24.
  const std::vector<U8> half = {16, 0, 8, 0, 64, 0, 48, 0, 1, 0, 1};
  return {
      s_seed("none-meta.bin", head, s_tpg(TEST_TPG_PREFIX::None, true)),
      s_seed("builtin-meta.bin", half, s_tpg(TEST_TPG_PREFIX::Builtin, true)),
      s_seed("file-meta.bin", head, s_tpg(TEST_TPG_PREFIX::File, true)),
      s_seed("file-plain.bin", half, s_tpg(TEST_TPG_PREFIX::File, false)),
  };
}

std::vector<FuzzSeed> TEST_ImageReadSeeds(const std::string& jp2Folder) {
  // Kind, source (0, 0, 80, 70), target (0, 0, 40, 35), a 40 x 35 target, depth, method.
  auto head = [](U8 kind, U8 depth, U8 method) {
    return std::vector<U8>{kind, 0, 0, 0, 0, 80, 0, 70, 0, 0, 0, 0, 0, 40, 0, 35, 0, 39, 34, depth, method};
  };
  const std::vector<U8> rgb = TEST_IMG_Rgb(80, 70, 2);
  std::vector<FuzzSeed> seeds = {
      s_seed("baseline.bin", head(0, 0, 0), TEST_IMG_Jpeg(rgb, 80, 70, 3)),
      s_seed("progressive.bin", head(0, 1, 1), TEST_IMG_Jpeg(rgb, 80, 70, 3, {75, true})),
      s_seed("grey.bin", head(0, 0, 1), TEST_IMG_Jpeg(TEST_IMG_Grey(80, 70, 3), 80, 70, 1)),
      s_seed("tpg-builtin.bin", head(2, 0, 1), s_tpg(TEST_TPG_PREFIX::Builtin, true)),
      s_seed("tpg-file.bin", head(2, 1, 0), s_tpg(TEST_TPG_PREFIX::File, false)),
  };
  // The JPEG 2000 decoder's seeds (our own generator's files), the smaller ones.
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With the error code a missing folder gives an empty range instead of an exception, and the
  // seeds above are returned alone.
  for (const auto& e : std::filesystem::directory_iterator(jp2Folder, ec)) files.push_back(e.path());
  // The directory's order is unspecified; sorting makes the same files the chosen eight on each
  // run.
  std::sort(files.begin(), files.end());
  int n = 0;
  for (const auto& p : files) {
    // A size that cannot be read comes back as the largest value, so that file is skipped too.
    if (std::filesystem::file_size(p, ec) > 4096 || n >= 8) continue;
    std::ifstream f(p, std::ios::binary);
    const std::vector<U8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    seeds.push_back(s_seed("jp2-" + p.filename().string() + ".bin", head(1, static_cast<U8>(n & 1), 0), bytes));
    n++;
  }
  return seeds;
}
