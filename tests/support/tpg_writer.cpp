// The TPG writer of the tests and of imgtool.
#include "support/tpg_writer.h"

#include <algorithm>
#include <cstring>

#include "terrain/image/iit_jpeg.h"
#include "terrain/image/tpg_file.h"

// Reads four bytes with no bounds check, so at + 3 must lie inside the file.
U32 TEST_TPG_Word(const std::vector<U8>& file, size_t at) {
  return static_cast<U32>(file[at]) | (static_cast<U32>(file[at + 1]) << 8) | (static_cast<U32>(file[at + 2]) << 16) |
         (static_cast<U32>(file[at + 3]) << 24);
}

void TEST_TPG_SetWord(std::vector<U8>* file, size_t at, U32 value) {
  for (int i = 0; i < 4; i++) (*file)[at + i] = static_cast<U8>(value >> (8 * i));
}

// Works in two passes: all tiles are compressed first, because a shared prefix can only be
// measured once every stream exists, and then header, table, prefix and tile data are laid out.
// rgb must hold w * h * 3 bytes and tileSize must not be 0.
std::vector<U8> TEST_TPG_Write(const std::vector<U8>& rgb, U32 w, U32 h, const TEST_TPG_OPTIONS& o) {
  // Rounds up so that a partial tile counts: w = 600 with ts = 256 gives 855 / 256 = 3 columns,
  // the last one 88 pixels wide.
  const U32 ts = o.tileSize, across = (w + ts - 1) / ts, down = (h + ts - 1) / ts;
  // Every tile compressed in full first.
  std::vector<std::vector<U8>> streams(static_cast<size_t>(across) * down);
  std::vector<U8> pixels, out(static_cast<size_t>(ts) * ts * 3 + 4096);
  for (U32 r = 0; r < down; r++) {
    for (U32 c = 0; c < across; c++) {
      // The stream stays empty, which the table pass below writes as offset 0 and length 0.
      if (o.empty.count({c, r}) != 0) continue;
      const U32 tw = std::min(ts, w - c * ts), th = std::min(ts, h - r * ts);
      pixels.assign(static_cast<size_t>(tw) * th * 3, 0);
      for (U32 y = 0; y < th; y++) {
        // The source index steps by the picture's width, the target by the tile's: for w = 600, ts
        // = 256, c = 1, r = 0, y = 2 the copy starts at byte (2 * 600 + 256) * 3 = 4368.
        std::memcpy(&pixels[static_cast<size_t>(y) * tw * 3], &rgb[((static_cast<size_t>(r) * ts + y) * w + c * ts) * 3],
                    static_cast<size_t>(tw) * 3);
      }
      JpegParams p{};
      p.width = static_cast<S32>(tw);
      p.height = static_cast<S32>(th);
      p.components = 3;
      p.quality = o.quality;
      p.input = pixels.data();
      p.output = out.data();
      p.outputCapacity = static_cast<U32>(out.size());
      if (!TJpegCompress(&p)) return {};
      streams[static_cast<size_t>(c) + static_cast<size_t>(r) * across].assign(out.begin(), out.begin() + p.outputSize);
    }
  }
  // The prefix.
  std::vector<U8> prefix;
  U32 prefixAt = 0, prefixLength = 0;
  if (o.prefix == TEST_TPG_PREFIX::Builtin) {
    // Only the length is set: prefix stays empty, so nothing is stored and prefixAt stays 0, yet
    // each tile still loses this many leading bytes.
    prefixLength = TPG_BUILTIN_PREFIX_BYTES;
  } else if (o.prefix == TEST_TPG_PREFIX::File) {
    const std::vector<U8>* first = nullptr;
    size_t common = 0;
    for (const auto& s : streams) {
      if (s.empty()) continue;
      if (first == nullptr) {
        first = &s;
        // One byte short of the whole stream, so that a single tile, or several identical ones,
        // keep a byte of their own and do not get the length 0 of an empty tile.
        common = s.size() - 1;
        continue;
      }
      size_t n = 0;
      while (n < common && n < s.size() && s[n] == (*first)[n]) n++;
      common = n;
    }
    if (first != nullptr) prefix.assign(first->begin(), first->begin() + static_cast<long>(common));
    prefixLength = static_cast<U32>(prefix.size());
  }
  const U32 tableAt = TPG_HEADER_BYTES;
  const U32 tableBytes = across * down * TPG_ENTRY_BYTES;
  std::vector<U8> file(TPG_HEADER_BYTES + tableBytes, 0);
  // A magic shorter than 8 bytes leaves zeros after it, from the fill of the file.
  std::memcpy(file.data(), o.magic.data(), std::min<size_t>(8, o.magic.size()));
  if (!prefix.empty()) {
    prefixAt = static_cast<U32>(file.size());
    file.insert(file.end(), prefix.begin(), prefix.end());
  }
  // Eleven words from byte 8 end at 8 + 44 = 52, the size of the header. They are written only now
  // because prefixAt depends on where the prefix landed.
  const U32 words[11] = {ts, 0, 0, w, h, across, down, tableAt, prefixAt, prefixLength, 0};
  for (int i = 0; i < 11; i++) TEST_TPG_SetWord(&file, 8 + 4 * i, words[i]);
  for (U32 r = 0; r < down; r++) {
    for (U32 c = 0; c < across; c++) {
      const std::vector<U8>& s = streams[static_cast<size_t>(c) + static_cast<size_t>(r) * across];
      const size_t entry = tableAt + (static_cast<size_t>(c) + static_cast<size_t>(r) * across) * TPG_ENTRY_BYTES;
      const U32 tw = std::min(ts, w - c * ts), th = std::min(ts, h - r * ts);
      U32 offset = 0, length = 0;
      if (!s.empty()) {
        // Taken before the insert, so it is the position of the tile's first stored byte.
        offset = static_cast<U32>(file.size());
        file.insert(file.end(), s.begin() + prefixLength, s.end());
        length = static_cast<U32>(s.size()) - prefixLength;
      }
      const U32 e[6] = {c * ts, r * ts, tw, th, offset, length};
      for (int i = 0; i < 6; i++) TEST_TPG_SetWord(&file, entry + 4 * i, e[i]);
    }
  }
  return file;
}
