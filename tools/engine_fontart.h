// The ASCII-art view of a chart-engine glyph table, shared by the font generator (which
// commits it beside each table) and engine_fontdump (which prints it from the tables built
// into the program), so that the two can be compared byte for byte.
//
// Layout: a title line, then every code whose offset leads to a block other than the blank
// one: a line "code 0xNN 'c' advance A" ('c' only for printable ASCII) and the glyph's rows
// from the top of the cell down, '#' for ink and '.' for clear, the rows below the baseline
// marked with a trailing ','.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace engine_fontart {

inline uint32_t LoadLE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The art of a whole table: name, cell width and height, bytes per row and the rows below
// the baseline; table holds the offsets, the marker and the blocks (firstChar is 0).
inline std::string Render(const char* name, int width, int height, int rowSize, int descender,
                          const unsigned char* table, std::size_t tableBytes) {
  const int blockSize = rowSize * height + 1;
  const std::size_t nBlocks = tableBytes > 1028 ? (tableBytes - 1028) / static_cast<std::size_t>(blockSize) : 0;
  char line[128];
  std::snprintf(line, sizeof line, "%s: %d x %d cells, descender %d, %zu blocks of %d bytes\n", name, width, height,
                descender, nBlocks, blockSize);
  std::string out = line;
  for (int code = 0; code < 256; ++code) {
    const uint32_t offset = LoadLE32(table + 4 * code);
    if (offset == 1028 || offset + static_cast<std::size_t>(blockSize) > tableBytes) continue;
    const unsigned char* block = table + offset;
    if (code > 0x20 && code < 0x7F) {
      std::snprintf(line, sizeof line, "\ncode 0x%02X '%c' advance %d\n", code, code, block[0]);
    } else {
      std::snprintf(line, sizeof line, "\ncode 0x%02X advance %d\n", code, block[0]);
    }
    out += line;
    for (int j = height - 1; j >= 0; --j) {
      const unsigned char* row = block + 1 + j * rowSize;
      for (int c = 0; c < width; ++c) out += ((row[c >> 3] >> (c & 7)) & 1) ? '#' : '.';
      if (j < descender) out += ',';
      out += '\n';
    }
  }
  return out;
}

}  // namespace engine_fontart
