// Lake-chart card writer.
#include "support/lake_cards.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <lzo/lzo1x.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "lakechart/card/cl_geo.h"

// Low byte first, keeping the low 16 bits: -1 gives FF FF and 0x12345 gives 45 23.
void LAKE_Put16(LakeBytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Takes 64 bits so that signed values, unsigned palette words and file offsets all pass unchanged;
// the value is then cut to its low 32 bits, so -1 becomes four FF bytes.
void LAKE_Put32(LakeBytes& b, int64_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// The bits go through an integer so that the byte order in the file does not depend on the host's.
void LAKE_PutF64(LakeBytes& b, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; i++) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// 24 fixed bytes, then what extra asks for: 1 adds a filler byte (25), 4 adds the hemisphere (28),
// 5 adds both, filler first (29). Other values add nothing. A name of 12 characters or more fills
// its field with no closing zero.
LakeBytes LAKE_SetupBytes(int zone, int maxDepthLayer, const std::string& prefix, char maxSub, const std::string& name,
                          int extra, int hemisphere) {
  LakeBytes b;
  LAKE_Put32(b, zone);
  LAKE_Put32(b, maxDepthLayer);
  b.push_back(prefix.size() > 0 ? static_cast<uint8_t>(prefix[0]) : 0);
  b.push_back(prefix.size() > 1 ? static_cast<uint8_t>(prefix[1]) : 0);
  b.push_back(static_cast<uint8_t>(maxSub));
  b.push_back(0);
  for (size_t i = 0; i < 12; i++) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  if (extra == 1 || extra == 5) b.push_back(0xEE);
  if (extra == 4 || extra == 5) LAKE_Put32(b, hemisphere);
  return b;
}

// A count, 44 bytes per grid (nine 32-bit fields and a double), then the flag words. A
// numGridsOverride of 0 or more replaces the count alone, so the count can be made to disagree
// with the entries.
LakeBytes LAKE_GridDefBytes(const std::vector<LakeGrid>& grids, const std::vector<uint32_t>& flags, int numGridsOverride) {
  LakeBytes b;
  LAKE_Put32(b, numGridsOverride >= 0 ? numGridsOverride : static_cast<int>(grids.size()));
  for (const LakeGrid& g : grids) {
    for (int32_t v : {g.id, g.minX, g.minY, g.maxX, g.maxY, g.cellW, g.cellH, g.cols, g.rows}) LAKE_Put32(b, v);
    LAKE_PutF64(b, g.mpp);
  }
  for (uint32_t f : flags) LAKE_Put32(b, f);
  return b;
}

// The two bounds are written as given and not compared with the number of pairs. Narrow pairs keep
// the low 8 bits of each value, wide pairs 16.
LakeBytes LAKE_SymBytes(int minsym, int maxsym, const std::vector<std::pair<int, int>>& pairs, bool wide) {
  LakeBytes b;
  LAKE_Put16(b, minsym);
  LAKE_Put16(b, maxsym);
  for (const auto& p : pairs) {
    if (wide) {
      LAKE_Put16(b, p.first);
      LAKE_Put16(b, p.second);
    } else {
      b.push_back(static_cast<uint8_t>(p.first));
      b.push_back(static_cast<uint8_t>(p.second));
    }
  }
  return b;
}

LakeBytes LAKE_SubIndexBytes(const std::vector<std::array<int32_t, 4>>& rects) {
  LakeBytes b;
  for (const auto& r : rects)
    for (int32_t v : r) LAKE_Put32(b, v);
  return b;
}

// 1078 is where the pixels start: 14 bytes of file header, 40 of info header and 256 palette
// entries of 4. Rows are not padded to 4 bytes, unlike in LAKE_Bmp8, so the size is exactly 1078 +
// w * h. The positive height means that the first row is the bottom one.
LakeBytes LAKE_TileBmp(int w, int h, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& pixels) {
  LakeBytes b;
  b.push_back('B');
  b.push_back('M');
  LAKE_Put32(b, 1078 + w * h);
  LAKE_Put32(b, 0);
  LAKE_Put32(b, 1078);
  LAKE_Put32(b, 40);
  LAKE_Put32(b, w);
  LAKE_Put32(b, h);
  LAKE_Put16(b, 1);
  LAKE_Put16(b, 8);
  for (int i = 0; i < 6; i++) LAKE_Put32(b, 0);
  // The palette is filled up to 256 entries with zeros, as the pixel offset above counts on its
  // full length.
  for (int i = 0; i < 256; i++) LAKE_Put32(b, i < static_cast<int>(palette.size()) ? palette[i] : 0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// A control byte with its top bit set is a negated run length, followed by the one byte to repeat;
// otherwise it counts the literal bytes that follow. AA AA AA AA 01 02 becomes FC AA 02 01 02.
// Runs stop at 128 (0x80) and literals at 127 (0x7F), so the two kinds cannot be confused.
LakeBytes LAKE_RleEncode(const LakeBytes& in) {
  LakeBytes out;
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && run < 128 && in[i + run] == in[i]) run++;
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(-static_cast<int>(run)));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < in.size() && lit < 127) {
      // A literal stretch ends where three equal bytes begin, since those pack better as a run.
      // That cannot happen at lit 0, because the run test above has just failed there; so lit is
      // at least 1 and the outer loop moves on. Two equal bytes stay in the literal.
      if (i + lit + 2 < in.size() && in[i + lit] == in[i + lit + 1] && in[i + lit] == in[i + lit + 2]) break;
      lit++;
    }
    out.push_back(static_cast<uint8_t>(lit));
    out.insert(out.end(), in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i + lit));
    i += lit;
  }
  return out;
}

LakeBytes LAKE_LzoCompress(const LakeBytes& in) {
  // The library must be initialised before its first use; the static does this once, on the first
  // call.
  static const bool s_init = lzo_init() == LZO_E_OK;
  (void)s_init;
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  // The worst-case growth of LZO1X on data that does not compress; the buffer is cut to the real
  // length afterwards.
  LakeBytes out(in.size() + in.size() / 16 + 64 + 3);
  lzo_uint n = out.size();
  lzo1x_1_compress(in.data(), in.size(), out.data(), &n, work.data());
  out.resize(n);
  return out;
}

// Run-length coding comes first and LZO on top, so a reader has to undo LZO first.
LakeBytes LAKE_CompressTile(const LakeBytes& bmp) { return LAKE_LzoCompress(LAKE_RleEncode(bmp)); }

// Tile data first, then the index, then a 24-byte trailer that gives the offset of the top index
// block, so a reader starts from the end of the file. The tiles are taken by value because they
// are sorted here: the index needs ascending cells.
LakeBytes LAKE_SubFileBytes(std::vector<LakeSubTile> tiles, int w, int h, int perIndex) {
  std::sort(tiles.begin(), tiles.end(), [](const LakeSubTile& a, const LakeSubTile& b) { return a.cell < b.cell; });
  LakeBytes b;
  std::vector<std::pair<int, int>> runs;  // cell, loc
  for (const LakeSubTile& t : tiles) {
    // The offset is that of the tile's leading cell field, not of its compressed bytes.
    runs.push_back({t.cell, static_cast<int>(b.size())});
    LAKE_Put32(b, t.cell);
    LAKE_Put32(b, static_cast<int>(t.compressed.size()));
    b.insert(b.end(), t.compressed.begin(), t.compressed.end());
    LAKE_Put32(b, t.cell);
    LAKE_Put32(b, -1);
  }
  // An index block has perIndex + 1 slots of 8 bytes and is written at full size even when partly
  // used.
  const int per = perIndex + 1;
  auto block = [&](const std::vector<std::pair<int, int>>& recs, size_t from) {
    for (int i = 0; i < per; i++) {
      if (from + i < recs.size()) {
        LAKE_Put32(b, recs[from + i].first);
        LAKE_Put32(b, recs[from + i].second);
      } else {
        // Unused slots hold the largest 32-bit key, so keys still ascend through the block, and -1
        // where an offset would be.
        LAKE_Put32(b, 0x7FFFFFFF);
        LAKE_Put32(b, -1);
      }
    }
  };
  int levels = 1;
  int first = 0;
  if (static_cast<int>(runs.size()) <= per) {
    first = static_cast<int>(b.size());
    block(runs, 0);
  } else {
    // Each lower block is entered in the top block under its first cell. With perIndex 3 a block
    // has 4 slots, so 10 tiles give lower blocks starting at tiles 0, 4 and 8 and a top block with
    // 3 used slots. Two levels reach per * per tiles, here 16.
    levels = 2;
    std::vector<std::pair<int, int>> tops;
    for (size_t i = 0; i < runs.size(); i += static_cast<size_t>(per)) {
      tops.push_back({runs[i].first, static_cast<int>(b.size())});
      block(runs, i);
    }
    // The top block is written after the blocks it points to, when their offsets are known.
    first = static_cast<int>(b.size());
    block(tops, 0);
  }
  for (int v : {w, h, perIndex, levels, first, static_cast<int>(tiles.size())}) LAKE_Put32(b, v);
  return b;
}

// The size field leaves out its own 4 bytes, while glyph offsets count from the start of the file.
// Two glyphs of 12 and 20 pixels give size 68, offsets 40 and 52, and a file of 72 bytes.
LakeBytes LAKE_FontBytes(const std::vector<LakeGlyph>& glyphs) {
  const int n = static_cast<int>(glyphs.size());
  int pixels = 0;
  for (const LakeGlyph& g : glyphs) pixels += static_cast<int>(g.pixels.size());
  LakeBytes b;
  LAKE_Put32(b, 4 + 16 * n + pixels);
  LAKE_Put32(b, n);
  int offset = 8 + 16 * n;
  for (const LakeGlyph& g : glyphs) {
    LAKE_Put32(b, g.code);
    LAKE_Put32(b, offset);
    LAKE_Put32(b, g.w);
    LAKE_Put32(b, g.h);
    offset += static_cast<int>(g.pixels.size());
  }
  for (const LakeGlyph& g : glyphs) b.insert(b.end(), g.pixels.begin(), g.pixels.end());
  return b;
}

// Returns 96 glyphs, codes 32 to 127, whether or not the font can be loaded; pixels are 255 for
// background and 0 for ink, bottom row first. A character that cannot be rendered gets a drawn box
// instead, so a card can be written on a machine without the font.
std::vector<LakeGlyph> LAKE_DejaVuGlyphs(int size) {
  std::vector<LakeGlyph> out;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // The chain stops at the first failure; the null tests at the end then release what was opened.
  const bool ok = FT_Init_FreeType(&lib) == 0 &&
                  FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", 0, &face) == 0 &&
                  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0;
  const int base = size / 5;  // baseline row from the bottom
  for (int c = 32; c < 128; c++) {
    LakeGlyph g{c, std::max(1, size / 2), size, {}};
    if (ok && FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) == 0) {
      const FT_GlyphSlot s = face->glyph;
      // FreeType gives the advance in 1/64 pixel. The glyph is as wide as its advance, not its
      // bitmap, so spacing is part of the cell.
      g.w = std::max(1, static_cast<int>(s->advance.x >> 6));
      g.pixels.assign(static_cast<size_t>(g.w * g.h), 255);
      for (unsigned r = 0; r < s->bitmap.rows; r++) {
        for (unsigned k = 0; k < s->bitmap.width; k++) {
          // Coverage is cut at half, as the glyph has two levels and no grey.
          if (s->bitmap.buffer[r * static_cast<unsigned>(s->bitmap.pitch) + k] < 128) continue;
          const int x = s->bitmap_left + static_cast<int>(k);
          // Bitmap rows run down from bitmap_top above the baseline, glyph rows run up. With size
          // 18 the baseline is row 3; a bitmap_top of 13 puts bitmap row 0 at y 15 and row 12 at y
          // 3.
          const int y = base + s->bitmap_top - 1 - static_cast<int>(r);
          // Ink that overhangs the cell is dropped, or it would land in a neighbouring row or
          // outside the buffer.
          if (x >= 0 && x < g.w && y >= 0 && y < g.h) g.pixels[static_cast<size_t>(y * g.w + x)] = 0;
        }
      }
    } else {
      g.pixels.assign(static_cast<size_t>(g.w * g.h), 255);
      // The box is an outline one pixel inside the cell's edge; the space character stays blank.
      for (int y = 1; y < g.h - 1; y++)
        for (int x = 1; x < g.w - 1; x++)
          if (c != 32 && (y == 1 || y == g.h - 2 || x == 1 || x == g.w - 2)) g.pixels[static_cast<size_t>(y * g.w + x)] = 0;
    }
    out.push_back(std::move(g));
  }
  if (face != nullptr) FT_Done_Face(face);
  if (lib != nullptr) FT_Done_FreeType(lib);
  return out;
}

// rows comes in bottom row first and unpadded, whichever way the file is laid out. bits and
// compression go into the header alone: the data is written as plain 8-bit pixels whatever they
// say.
LakeBytes LAKE_Bmp8(int w, int h, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& rows, bool topDown,
                    int bits, int compression) {
  const int stride = (w + 3) / 4 * 4;
  LakeBytes b;
  b.push_back('B');
  b.push_back('M');
  LAKE_Put32(b, 1078 + stride * h);
  LAKE_Put32(b, 0);
  LAKE_Put32(b, 1078);
  LAKE_Put32(b, 40);
  LAKE_Put32(b, w);
  // In a BMP a negative height marks rows stored from the top down.
  LAKE_Put32(b, topDown ? -h : h);
  LAKE_Put16(b, 1);
  LAKE_Put16(b, bits);
  LAKE_Put32(b, compression);
  for (int i = 0; i < 5; i++) LAKE_Put32(b, 0);
  for (int i = 0; i < 256; i++) LAKE_Put32(b, i < static_cast<int>(palette.size()) ? palette[i] : 0);
  for (int r = 0; r < h; r++) {
    const int src = topDown ? h - 1 - r : r;  // file row r
    for (int x = 0; x < w; x++) b.push_back(rows[static_cast<size_t>(src * w + x)]);
    // Rows are padded to a multiple of 4, so a width of 11 takes 12 bytes. The filler is not zero,
    // so a reader that takes it for a pixel gets index 0xAB.
    for (int x = w; x < stride; x++) b.push_back(0xAB);
  }
  return b;
}

// The first shape in the list that contains the point decides, so a no-data area has to stand
// before the lake it covers. Depth falls off as a parabola: radius 100 and depth 20 give floor(20
// * 0.75) = 15 at 50 from the centre. The result is -1 for no data; a point exactly on the radius
// is outside.
int LAKE_DepthOf(const LakeCardDesc& d, double e, double n) {
  for (const LakeShape& l : d.lakes) {
    const double r = std::hypot(e - l.east, n - l.north);
    if (r >= l.radius) continue;
    if (l.maxDepth < 0) return -1;
    return static_cast<int>(std::floor(l.maxDepth * (1.0 - (r / l.radius) * (r / l.radius))));
  }
  return -2;  // land
}

// The corner is rounded down and the column and row counts up, then the far corner is recomputed,
// so the grid covers the area in whole cells. From 1000.5 to 1500 at 2 per pixel and 64 pixels,
// the cell is 128, minX 1000, cols 4 and maxX 1512.
LakeGrid LAKE_GridOver(int id, double e0, double n0, double e1, double n1, double mpp, int cellPx) {
  LakeGrid g{};
  g.id = id;
  g.mpp = mpp;
  g.cellW = g.cellH = std::max(1, static_cast<int>(std::lround(mpp * cellPx)));
  g.minX = static_cast<int32_t>(std::floor(e0));
  g.minY = static_cast<int32_t>(std::floor(n0));
  g.cols = std::max(1, static_cast<int>(std::ceil((e1 - g.minX) / g.cellW)));
  g.rows = std::max(1, static_cast<int>(std::ceil((n1 - g.minY) / g.cellH)));
  g.maxX = g.minX + g.cols * g.cellW;
  g.maxY = g.minY + g.rows * g.cellH;
  return g;
}

// Indices 0 and 1 are kept for land and no data, so the 254 symbols 0 to 253 exactly fill 2 to
// 255.
uint8_t LAKE_PaletteIndexOfSymbol(int symbol) { return static_cast<uint8_t>(2 + symbol); }

bool LAKE_WriteFile(const std::string& path, const LakeBytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that the file is closed even after a short write. Its
  // result counts too, as buffered bytes may fail to reach the disk until then.
  return std::fclose(f) == 0 && ok;
}

// 76 bytes. Two 16-bit fields are packed into each of the second and third words, low half first;
// the masks stop a negative low half from spilling into its neighbour. Text is cut at 64 bytes,
// and at full length has no closing zero.
LakeBytes LAKE_PointRecord(int id, int value, int flag, int x, int y, const std::string& text) {
  LakeBytes b;
  LAKE_Put32(b, id);
  LAKE_Put32(b, static_cast<int64_t>((static_cast<uint32_t>(value) & 0xFFFFu) | (static_cast<uint32_t>(flag) << 16)));
  LAKE_Put32(b, static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) << 16)));
  for (size_t i = 0; i < 64; i++) b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  return b;
}

// 84 bytes, packed like a point record. length is written as the caller states it, while the text
// itself is cut at 68 bytes.
LakeBytes LAKE_NameRecord(int population, int kind, int length, int x, int y, const std::string& code,
                          const std::string& text) {
  LakeBytes b;
  LAKE_Put32(b, population);
  LAKE_Put32(b, static_cast<int64_t>((static_cast<uint32_t>(kind) & 0xFFFFu) | (static_cast<uint32_t>(length) << 16)));
  LAKE_Put32(b, static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) << 16)));
  for (size_t i = 0; i < 2; i++) b.push_back(i < code.size() ? static_cast<uint8_t>(code[i]) : 0);
  b.push_back(0);
  b.push_back(0);
  for (size_t i = 0; i < 68; i++) b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  return b;
}

LakeBytes LAKE_TextRecord(int position, int character, int x, int y, int fontSize, int angle) {
  LakeBytes b;
  // The character is masked to 8 bits, as a signed char above 127 would otherwise set the byte
  // over it too.
  LAKE_Put32(b, static_cast<int64_t>((static_cast<uint32_t>(position) & 0xFFFFu) | (static_cast<uint32_t>(character & 0xFF) << 16)));
  LAKE_Put32(b, static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) << 16)));
  LAKE_Put32(b, static_cast<int64_t>((static_cast<uint32_t>(fontSize) & 0xFFFFu) | (static_cast<uint32_t>(angle) << 16)));
  return b;
}

// Writes the blocks in key order, then an index built from the bottom up, then a 20-byte trailer
// with the root's offset and the depth. The sort is stable, so blocks with equal keys keep the
// caller's order.
LakeBytes LAKE_CellFileBytes(int gridId, std::vector<LakeBlock> blocks, int fanOut, int fanOutOverride) {
  std::stable_sort(blocks.begin(), blocks.end(), [](const LakeBlock& a, const LakeBlock& b) { return a.key < b.key; });
  LakeBytes out;
  std::vector<std::pair<int, int64_t>> entries;  // the level below: first key, offset
  for (const LakeBlock& k : blocks) {
    entries.push_back({k.key, static_cast<int64_t>(out.size())});
    LAKE_Put32(out, k.key);
    // A lengthOverride other than -1 changes the stated length alone; the records follow in full.
    LAKE_Put32(out, k.lengthOverride != -1 ? k.lengthOverride : static_cast<int64_t>(k.records.size()));
    out.insert(out.end(), k.records.begin(), k.records.end());
  }
  // With no blocks a filler entry stands in, so the loop below still writes one node and the
  // trailer has a root to point to.
  if (entries.empty()) entries.push_back({0x7FFFFFFF, 0});
  const int n = std::max(1, fanOut);
  int depth = 0;
  int64_t root = 0;
  do {
    std::vector<std::pair<int, int64_t>> up;
    for (size_t i = 0; i < entries.size(); i += static_cast<size_t>(n)) {
      up.push_back({entries[i].first, static_cast<int64_t>(out.size())});
      // A node has n + 1 slots, and the last is always filler, even when the other n are used.
      for (int j = 0; j <= n; j++) {
        const size_t e = i + static_cast<size_t>(j);
        if (j < n && e < entries.size()) {
          LAKE_Put32(out, entries[e].first);
          LAKE_Put32(out, entries[e].second);
        } else {
          LAKE_Put32(out, 0x7FFFFFFF);
          LAKE_Put32(out, -1);
        }
      }
    }
    depth++;
    // The nodes just written become the entries of the next level, until one is left as the root.
    // With n 2, five blocks give levels of 3, 2 and 1 nodes and a depth of 3.
    entries = up;
    root = entries.front().second;
  } while (entries.size() > 1);
  LAKE_Put32(out, gridId);
  LAKE_Put32(out, fanOutOverride != -1 ? fanOutOverride : n);
  LAKE_Put32(out, depth);
  LAKE_Put32(out, root);
  LAKE_Put32(out, 0);
  return out;
}

// A position within a cell in ten-thousandths of its size: 1032 in a cell from 1000 of size 128 is
// 2500, or 7500 from the top. The clamp matters for points outside the grid, which cellOf puts
// into an edge cell.
int LAKE_CellPos(double v, int32_t min, int32_t size, bool fromTop) {
  int r = static_cast<int>(std::lround((v - min) * 10000.0 / size));
  r = std::clamp(r, 0, 10000);
  return fromTop ? 10000 - r : r;
}

std::vector<LakeLabel> LAKE_ContourLabels(const LakeShape& lake, int step, int fontSize) {
  std::vector<LakeLabel> out;
  // Besides a zero step, this leaves out no-data areas, whose depth is negative.
  if (step <= 0 || lake.maxDepth <= 0) return out;
  for (int d = step; d < lake.maxDepth; d += step) {
    // depth = max (1 - (r / R)^2): the contour of d lies at r = R sqrt(1 - d / max), just inside.
    const double r = lake.radius * std::sqrt(1.0 - (d + 0.5) / lake.maxDepth);
    const int angles[4] = {0, 900, 1800, 2700};
    for (int k = 0; k < 4; k++) {
      const double a = k * 3.141592653589793 / 2;
      // Angles are in tenths of a degree and turned a quarter from the radius, so the text runs
      // along the contour: the east label gets 900, the south one (2700 + 900) % 3600 = 0.
      out.push_back({lake.east + r * std::cos(a), lake.north + r * std::sin(a), std::to_string(d), (angles[k] + 900) % 3600,
                     fontSize});
    }
  }
  return out;
}

// A diamond around the centre pixel (5, 5): index 1 inside, a black edge at a distance of 5 steps,
// white elsewhere. It is symmetric, so row order does not matter.
LakeBytes LAKE_SymbolBmp(uint32_t bgr0) {
  const int w = 11, h = 11;
  std::vector<uint8_t> px(static_cast<size_t>(w * h), 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (std::abs(x - 5) + std::abs(y - 5) <= 5) px[static_cast<size_t>(y * w + x)] = std::abs(x - 5) + std::abs(y - 5) == 5 ? 2 : 1;
  return LAKE_Bmp8(w, h, {0x00FFFFFFu, bgr0, 0x00000000u}, px);
}

namespace {

// The cell of a world point on a grid (clamped into it).
int cellOf(const LakeGrid& g, double e, double n, int32_t* minX, int32_t* minY) {
  // A point exactly on maxX would give column g.cols, one past the last.
  const int col = std::clamp(static_cast<int>(std::floor((e - g.minX) / g.cellW)), 0, g.cols - 1);
  const int row = std::clamp(static_cast<int>(std::floor((n - g.minY) / g.cellH)), 0, g.rows - 1);
  *minX = g.minX + col * g.cellW;
  *minY = g.minY + row * g.cellH;
  // The same numbering as the tiles in LAKE_WriteCard, with row 0 at minY.
  return row * g.cols + col;
}

// Keeps one block per key and appends records in call order, so the order of calls is the order
// within a cell.
void addTo(std::vector<LakeBlock>& blocks, int key, const LakeBytes& rec) {
  for (LakeBlock& b : blocks) {
    if (b.key == key) {
      b.records.insert(b.records.end(), rec.begin(), rec.end());
      return;
    }
  }
  blocks.push_back({key, rec});
}

bool writeObjects(const std::string& dir, const LakeCardDesc& d) {
  if (d.grids.empty()) return true;
  // The last grid in the list sets the cells for everything here except shields, so the finest one
  // should come last.
  const LakeGrid& fine = d.grids.back();
  std::vector<LakeBlock> pnts, cities, lakes, texts;
  std::vector<std::pair<int, LakeObject>> names;  // sorted by population below
  bool any[3] = {false, false, false};
  for (const LakeObject& o : d.objects) {
    int32_t x0 = 0, y0 = 0;
    const int cell = cellOf(fine, o.east, o.north, &x0, &y0);
    const int px = LAKE_CellPos(o.east, x0, fine.cellW), py = LAKE_CellPos(o.north, y0, fine.cellH);
    if (o.kind == LakeObject::Symbol || o.kind == LakeObject::Text) {
      // A long text in text.bin: flag 1 makes a chart text, 2 keeps a symbol.
      const int flag = o.longText.empty() ? 0 : o.kind == LakeObject::Text ? 1 : 2;
      addTo(pnts, cell, LAKE_PointRecord(o.id, o.value, flag, px, py, o.kind == LakeObject::Text ? o.text : ""));
      // Long texts are keyed by object id and not by cell, which is why text.bin is written with
      // grid id 0.
      if (flag) texts.push_back({o.id, LakeBytes(o.longText.begin(), o.longText.end())});
      any[0] = true;
    } else if (o.kind == LakeObject::City || o.kind == LakeObject::LakeName) {
      names.push_back({o.value, o});
    }
  }
  // Larger populations come first, and addTo keeps that order within each cell. Equal ones stay in
  // the order of the description.
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [pop, o] : names) {
    int32_t x0 = 0, y0 = 0;
    const int cell = cellOf(fine, o.east, o.north, &x0, &y0);
    const bool lake = o.kind == LakeObject::LakeName;
    addTo(lake ? lakes : cities, cell,
          LAKE_NameRecord(pop, lake ? 2 : 1, static_cast<int>(o.text.size()), LAKE_CellPos(o.east, x0, fine.cellW),
                          LAKE_CellPos(o.north, y0, fine.cellH), o.code, o.text));
    any[lake ? 2 : 1] = true;
  }
  bool ok = true;
  const std::string p = dir + d.prefix;
  if (any[0]) ok = ok && LAKE_WriteFile(p + "pnts.bin", LAKE_CellFileBytes(fine.id, pnts));
  if (!texts.empty()) ok = ok && LAKE_WriteFile(p + "text.bin", LAKE_CellFileBytes(0, texts));
  if (any[1]) ok = ok && LAKE_WriteFile(p + "cities.bin", LAKE_CellFileBytes(fine.id, cities));
  if (any[2]) ok = ok && LAKE_WriteFile(p + "lnames.bin", LAKE_CellFileBytes(fine.id, lakes));
  // Route shields on every grid, each file on its own grid's cells.
  std::vector<int> plates;
  for (const LakeGrid& g : d.grids) {
    std::vector<LakeBlock> shields;
    for (const LakeObject& o : d.objects) {
      if (o.kind != LakeObject::Shield) continue;
      int32_t x0 = 0, y0 = 0;
      const int cell = cellOf(g, o.east, o.north, &x0, &y0);
      // The shield number is stored negated in a 16-bit field: 95 becomes 0xFFA1.
      addTo(shields, cell, LAKE_PointRecord(o.id, -o.value, 0, LAKE_CellPos(o.east, x0, g.cellW),
                                            LAKE_CellPos(o.north, y0, g.cellH), o.text));
      plates.push_back(o.value);
    }
    if (!shields.empty()) ok = ok && LAKE_WriteFile(p + std::to_string(g.id) + "S.bin", LAKE_CellFileBytes(g.id, shields));
  }
  // Symbol bitmaps and shield plates.
  for (const LakeObject& o : d.objects)
    if (o.kind == LakeObject::Symbol) ok = ok && LAKE_WriteFile(p + std::to_string(o.value) + ".bmp", LAKE_SymbolBmp(0x000000C0u));
  // plates has an entry per shield and grid, so a repeated number rewrites the same two files with
  // the same content.
  for (int s : plates)
    for (char c : {'a', 'b'})
      ok = ok && LAKE_WriteFile(dir + "sh" + std::to_string(s) + c + ".bmp", LAKE_SymbolBmp(0x00C00000u));
  if (!d.objectNames.empty()) {
    std::string t;
    for (const auto& [id, name] : d.objectNames) t += "|" + std::to_string(id) + "," + name + "\r\n";
    ok = ok && LAKE_WriteFile(p + "objlst.txt", LakeBytes(t.begin(), t.end()));
  }
  // Contour labels.
  std::vector<LakeLabel> labels = d.labels;
  for (const LakeShape& l : d.lakes) {
    // Computed labels are added to those given in the description, in the first font size, or 18
    // when there is none.
    const std::vector<LakeLabel> more = LAKE_ContourLabels(l, d.contourLabelStep, d.fontSizes.empty() ? 18 : d.fontSizes.front());
    labels.insert(labels.end(), more.begin(), more.end());
  }
  if (!labels.empty()) {
    std::vector<LakeBlock> cells;
    for (const LakeLabel& l : labels) {
      int32_t x0 = 0, y0 = 0;
      const int cell = cellOf(fine, l.east, l.north, &x0, &y0);
      // Label rows are measured from the top of the cell, unlike those of points and names above.
      const int px = LAKE_CellPos(l.east, x0, fine.cellW), py = LAKE_CellPos(l.north, y0, fine.cellH, true);
      LakeBytes rec;
      for (size_t i = 0; i < l.text.size(); i++) {
        // One record per character, all with the label's own position and angle; the index i is
        // what tells their order.
        const LakeBytes c = LAKE_TextRecord(static_cast<int>(i), l.text[i], px, py, l.fontSize, l.angle);
        rec.insert(rec.end(), c.begin(), c.end());
      }
      addTo(cells, cell, rec);
    }
    ok = ok && LAKE_WriteFile(p + "ctextA.bin", LAKE_CellFileBytes(fine.id, cells));
    // There is a single label file, so its index holds one rectangle, the whole grid.
    ok = ok && LAKE_WriteFile(p + "ctextX.bin", LAKE_SubIndexBytes({{fine.minX, fine.minY, fine.maxX, fine.maxY}}));
  }
  return ok;
}

}  // namespace

// Writes the card's fixed files, then tiles and index per grid, then fonts, then objects. An
// existing folder is reused and its files overwritten. After the first failed write ok stays false
// and the later writes are skipped, leaving a partial card behind.
bool LAKE_WriteCard(const std::string& root, const LakeCardDesc& d) {
  const std::string dir = root + "/Shoalcft/";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  // An explicit setupExtra wins. Otherwise the hemisphere is added to setup.bin when it differs
  // from 1, and the short 24-byte form is used when it does not.
  const int extra = d.setupExtra != 0 ? d.setupExtra : (d.hemisphere != 1 ? 4 : 0);
  bool ok = LAKE_WriteFile(dir + "setup.bin", LAKE_SetupBytes(d.zone, d.maxDepthLayer, d.prefix, 'A', d.name, extra, d.hemisphere));
  ok = ok && LAKE_WriteFile(dir + d.prefix + "grddef.bin", LAKE_GridDefBytes(d.grids, d.flags));
  std::vector<std::pair<int, int>> pairs;
  // Even symbols are contours and odd ones the bands between them: 10 is {5, 0}, the contour at
  // depth 5, and 11 is {5, 6}, the band from 5 to 6.
  for (int s = 0; s < 254; s++) pairs.push_back(s % 2 == 0 ? std::pair<int, int>{s / 2, 0} : std::pair<int, int>{s / 2, s / 2 + 1});
  ok = ok && LAKE_WriteFile(dir + d.prefix + "symls2.bin", LAKE_SymBytes(0, 253, pairs));
  if (!d.parms.empty()) ok = ok && LAKE_WriteFile(dir + "YvParm.txt", LakeBytes(d.parms.begin(), d.parms.end()));
  std::vector<uint32_t> palette(256, 0);
  palette[0] = d.landBGR0;
  palette[1] = 0x0000F0F0u;
  for (int s = 0; s < 254; s++) {
    const int code = s + 32768;
    // The colour carries the symbol number plus 32768: low byte in red, high byte in green, blue
    // fixed at FF. Symbol 10 is 0x800A and gives 0x000A80FF.
    palette[LAKE_PaletteIndexOfSymbol(s)] = 0xFFu | static_cast<uint32_t>((code >> 8) & 0xFF) << 8 | static_cast<uint32_t>(code & 0xFF) << 16;
  }
  const int px = d.tilePx;
  for (const LakeGrid& g : d.grids) {
    std::vector<LakeSubTile> tiles;
    for (int row = 0; ok && row < g.rows; row++) {
      for (int col = 0; col < g.cols; col++) {
        std::vector<uint8_t> pix(static_cast<size_t>(px * px));
        const double x0 = g.minX + col * static_cast<double>(g.cellW), y0 = g.minY + row * static_cast<double>(g.cellH);
        const double sx = static_cast<double>(g.cellW) / px, sy = static_cast<double>(g.cellH) / px;
        for (int j = 0; j < px; j++) {
          for (int i = 0; i < px; i++) {
            // Depth is sampled at the pixel's centre. Row j 0 is the southern edge, matching the
            // bottom-up rows of LAKE_TileBmp.
            const double e = x0 + (i + 0.5) * sx, n = y0 + (j + 0.5) * sy;
            const int depth = LAKE_DepthOf(d, e, n);
            uint8_t v = 0;
            if (depth == -1) v = 1;
            else if (depth >= 0) {
              // 126 is the deepest that fits, since its band is symbol 2 * 126 + 1 = 253, the last
              // one.
              const int dd = std::min(depth, 126);
              bool contour = false;
              const double step[4][2] = {{sx, 0}, {-sx, 0}, {0, sy}, {0, -sy}};
              for (const auto& k : step) {
                const int nd = LAKE_DepthOf(d, e + k[0], n + k[1]);
                // A pixel is contour when one of its four neighbours is shallower. Land is -2 and
                // so counts, which draws the shoreline; no data is -1 and is left out. A pixel of
                // depth 7 beside one of 6 gets symbol 14, otherwise 15.
                if (nd != -1 && nd < dd) contour = true;
              }
              v = LAKE_PaletteIndexOfSymbol(contour ? 2 * dd : 2 * dd + 1);
            }
            pix[static_cast<size_t>(j * px + i)] = v;
          }
        }
        tiles.push_back({col + row * g.cols, LAKE_CompressTile(LAKE_TileBmp(px, px, palette, pix))});
      }
    }
    const std::string prefix = dir + d.prefix + std::to_string(g.id);
    ok = ok && LAKE_WriteFile(prefix + "A.bin", LAKE_SubFileBytes(tiles, px, px));
    // One tile file per grid, matching the 'A' in setup.bin, so again a single rectangle.
    ok = ok && LAKE_WriteFile(prefix + "X.bin", LAKE_SubIndexBytes({{g.minX, g.minY, g.maxX, g.maxY}}));
  }
  std::string fonts;
  for (int size : d.fontSizes) {
    const std::string name = "font" + std::to_string(size) + ".fnt";
    fonts += std::to_string(size) + " ," + name + "\r\n";
    ok = ok && LAKE_WriteFile(dir + name, LAKE_FontBytes(LAKE_DejaVuGlyphs(size)));
  }
  if (!d.fontSizes.empty()) ok = ok && LAKE_WriteFile(dir + "fonts.txt", LakeBytes(fonts.begin(), fonts.end()));
  return ok && writeObjects(dir, d);
}

// Reads the lines into pending lists first and converts positions at the end, because zone,
// hemisphere and tile size may come after the lines that depend on them. On failure error is set,
// and d may already hold the values of earlier lines.
bool LAKE_ParseDescription(const std::string& text, LakeCardDesc* d, std::string* error) {
  std::istringstream in(text);
  std::string line;
  double areaLat = 0, areaLon = 0, half = 0;
  bool area = false;
  struct PendingGrid {
    int id;
    double mpp;
  };
  std::vector<PendingGrid> grids;
  struct PendingLake {
    double lat, lon, r;
    int depth;
  };
  std::vector<PendingLake> lakes;
  struct PendingObject {
    double lat, lon;
    LakeObject object;
  };
  std::vector<PendingObject> objects;
  bool fontsSet = false;
  int lineNo = 0;
  while (std::getline(in, line)) {
    lineNo++;
    const size_t hash = line.find('#');
    // The cut comes before parsing, so names and texts cannot contain a '#'.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ls(line);
    std::string verb;
    if (!(ls >> verb)) continue;
    bool good = true;
    if (verb == "zone") good = static_cast<bool>(ls >> d->zone);
    else if (verb == "hemisphere") good = static_cast<bool>(ls >> d->hemisphere);
    else if (verb == "prefix") good = static_cast<bool>(ls >> d->prefix) && d->prefix.size() == 2;
    else if (verb == "name") {
      std::getline(ls >> std::ws, d->name);
    } else if (verb == "tile") good = static_cast<bool>(ls >> d->tilePx) && d->tilePx >= 1 && d->tilePx <= 1024;
    else if (verb == "area") good = static_cast<bool>(ls >> areaLat >> areaLon >> half) && (area = true);
    else if (verb == "grid") {
      PendingGrid g{};
      good = static_cast<bool>(ls >> g.id >> g.mpp) && g.mpp > 0;
      grids.push_back(g);
    } else if (verb == "lake" || verb == "nodata") {
      PendingLake l{};
      good = static_cast<bool>(ls >> l.lat >> l.lon >> l.r);
      if (verb == "lake") good = good && static_cast<bool>(ls >> l.depth);
      else l.depth = -1;
      lakes.push_back(l);
    } else if (verb == "param") {
      std::string kv;
      good = static_cast<bool>(ls >> kv);
      std::string rest;
      std::getline(ls, rest);
      d->parms += kv + rest + "\r\n";
    } else if (verb == "font") {
      // The first font line replaces the sizes already in d; later ones add to them.
      if (!fontsSet) d->fontSizes.clear();
      fontsSet = true;
      int s = 0;
      good = static_cast<bool>(ls >> s) && s > 0 && s < 100;
      d->fontSizes.push_back(s);
    } else if (verb == "depthlayer") {
      good = static_cast<bool>(ls >> d->maxDepthLayer);
    } else if (verb == "labels") {
      good = static_cast<bool>(ls >> d->contourLabelStep) && d->contourLabelStep >= 0;
    } else if (verb == "symbol" || verb == "text" || verb == "longtext" || verb == "shield" || verb == "lakename" ||
               verb == "city") {
      PendingObject o{};
      good = static_cast<bool>(ls >> o.lat >> o.lon);
      LakeObject& k = o.object;
      // Ids run from 1 over all object lines in order, whatever their verb.
      k.id = static_cast<int>(objects.size()) + 1;
      if (verb == "symbol") {
        k.kind = LakeObject::Symbol;
        good = good && static_cast<bool>(ls >> k.value);
      } else if (verb == "text" || verb == "longtext") {
        // A longtext is a symbol with a text attached, so it takes a symbol number where a plain
        // text takes none.
        k.kind = verb == "text" ? LakeObject::Text : LakeObject::Symbol;
        if (verb == "longtext") good = good && static_cast<bool>(ls >> k.value);
      } else if (verb == "shield") {
        k.kind = LakeObject::Shield;
        // The limit keeps the number, once negated by writeObjects, within a signed 16-bit field.
        good = good && static_cast<bool>(ls >> k.value) && k.value > 0 && k.value < 32768;
      } else if (verb == "lakename") {
        k.kind = LakeObject::LakeName;
        good = good && static_cast<bool>(ls >> k.value >> k.code);
      } else {
        k.kind = LakeObject::City;
        good = good && static_cast<bool>(ls >> k.value);
      }
      std::string rest;
      std::getline(ls >> std::ws, rest);
      if (verb == "longtext") k.longText = rest;
      else k.text = rest;
      // The text is what these verbs show, so it is required; a symbol or longtext may go without.
      if (verb == "text" || verb == "shield" || verb == "lakename" || verb == "city") good = good && !rest.empty();
      objects.push_back(o);
    } else if (verb == "objname") {
      int id = 0;
      std::string rest;
      good = static_cast<bool>(ls >> id);
      std::getline(ls >> std::ws, rest);
      d->objectNames.push_back({id, rest});
    } else if (verb == "flags") {
      // Words are hexadecimal and read until one does not parse; a line without words is accepted.
      uint32_t w = 0;
      while (ls >> std::hex >> w) d->flags.push_back(w);
    } else {
      good = false;
    }
    if (!good) {
      *error = "line " + std::to_string(lineNo) + ": " + line;
      return false;
    }
  }
  if (!area || grids.empty()) {
    *error = "an area and at least one grid are needed";
    return false;
  }
  char text8[8];
  double cn, ce;
  // The conversion gives northing before easting, while LAKE_GridOver takes east first.
  LLtoUTM(CL_WGS84, areaLat, areaLon, &cn, &ce, d->zone, text8, d->hemisphere);
  // half is half the side of a square around the centre. Grids keep their order in the text, which
  // decides the one writeObjects uses.
  for (const PendingGrid& g : grids)
    d->grids.push_back(LAKE_GridOver(g.id, ce - half, cn - half, ce + half, cn + half, g.mpp, d->tilePx));
  for (const PendingLake& l : lakes) {
    double n, e;
    LLtoUTM(CL_WGS84, l.lat, l.lon, &n, &e, d->zone, text8, d->hemisphere);
    d->lakes.push_back({e, n, l.r, l.depth});
  }
  for (PendingObject& o : objects) {
    double n, e;
    LLtoUTM(CL_WGS84, o.lat, o.lon, &n, &e, d->zone, text8, d->hemisphere);
    o.object.east = e;
    o.object.north = n;
    d->objects.push_back(o.object);
  }
  return true;
}
