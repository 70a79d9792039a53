// engine_fontgen [--misc DIR] [--dejavu FILE] OUTDIR: draws the chart engine's six bitmap
// fonts from the public-domain misc-fixed fonts (Debian xfonts-base), with DejaVu Sans Mono
// Bold (Debian fonts-dejavu-core) for any glyph a misc-fixed face lacks in slots 3 and 5, and
// writes for each slot the glyph table as a C++ array (OUTDIR/fNNxMM_0.cpp) and its ASCII-art
// view (OUTDIR/fNNxMM_0.txt). The target "regen-engine-fonts" runs it over src/engine/fonts.
//
// Table format: 256 little-endian 32-bit offsets, 0xFFFFFFFF, then blocks of one advance byte
// and PixHeight rows of RowSize bytes, the bottom row first, the leftmost pixel in the least
// significant bit; the blank block first, then one block per covered code in code order.
//
// Exit status: 0 written; 2 usage; 3 a source font is missing (the font packages are not
// installed); 1 anything else.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine_fontart.h"

namespace {

constexpr int kExitMissingFonts = 3;

// The mapping table: character codes of the engine's fonts and the characters drawn for
// them. CP1252, with three choices of our own for codes that CP1252 leaves to control
// characters: 0x18 and 0x19 the arrows up and down, 0x7F the degree sign.
unsigned UnicodeOf(int code) {
  static const std::map<int, unsigned> s_special = {
      {0x18, 0x2191},  // upwards arrow
      {0x19, 0x2193},  // downwards arrow
      {0x7F, 0x00B0},  // degree sign (also at 0xB0, as in CP1252)
      // CP1252 0x80-0x9F
      {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
      {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
      {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
      {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
      {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
  };
  const auto it = s_special.find(code);
  if (it != s_special.end()) return it->second;
  return static_cast<unsigned>(code);  // ASCII and Latin-1 (0xA0-0xFF) are their own code points
}

// The codes that have a glyph. Numeral fonts: plus, minus, full stop, the digits, colon and
// the degree sign at 0x7F. Text fonts: the arrows, 0x21-0x7F, five CP1252 letters and marks,
// and the Latin-1 signs and letters below.
std::vector<int> Coverage(bool bNumerals) {
  std::vector<int> codes;
  if (bNumerals) {
    for (int c : {'+', '-', '.'}) codes.push_back(c);
    for (int c = '0'; c <= ':'; ++c) codes.push_back(c);
    codes.push_back(0x7F);
    return codes;
  }
  codes = {0x18, 0x19};
  for (int c = 0x21; c <= 0x7F; ++c) codes.push_back(c);
  for (int c : {0x82, 0x8A, 0x8C, 0x9A, 0x9C}) codes.push_back(c);
  for (int c = 0xA1; c <= 0xA5; ++c) codes.push_back(c);
  for (int c : {0xA7, 0xA9, 0xB0, 0xB1, 0xB5, 0xB6, 0xBF}) codes.push_back(c);
  for (int c = 0xC0; c <= 0xFF; ++c) codes.push_back(c);
  return codes;
}

// How a slot is drawn from its misc-fixed source: the source glyph's pixel at height h above
// the baseline (0 = the first row above it) and column x lands, scale x scale times, in cell
// row descender + scale x h and column xOffset + scale x x; what falls outside the cell is
// dropped (slot 5: the doubled source's top row).
struct SlotSpec {
  const char* file;
  const char* name;
  int width;
  int height;
  int descender;
  const char* source;  // misc-fixed face
  int sourceAscent;
  int sourceDescent;
  int xOffset;
  int scale;
  bool bNumerals;
  bool bDejaVuFallback;
};

const SlotSpec kSlots[6] = {
    {"f06x09_0", "Vendor06x09", 6, 9, 2, "6x9", 7, 2, 0, 1, true, false},
    {"f06x11_0", "Vendor06x11", 6, 11, 2, "6x10", 8, 2, 0, 1, false, false},      // one blank top row
    {"f09x15_0", "Vendor09x15", 9, 15, 3, "9x15", 12, 3, 0, 1, false, false},
    {"f12x17_0", "Vendor12x17_OldEy", 12, 17, 4, "9x15B", 12, 3, 2, 1, true, true},  // centred, baseline up one row
    {"f12x21_0", "Vendor12x21_OldEy", 12, 21, 4, "10x20", 16, 4, 1, 1, false, false},  // one-column margins, blank top row
    {"f18x29_0", "Vendor18x29_OldEy", 18, 29, 6, "9x15B", 12, 3, 0, 2, false, true},   // doubled, top row dropped
};

// A glyph in cell coordinates: ink[j][c], j = 0 the bottom row.
struct Cell {
  std::vector<std::vector<bool>> ink;
  std::string source;
  int dropped = 0;  // ink pixels that fell outside the cell
};

Cell EmptyCell(const SlotSpec& s) {
  Cell cell;
  cell.ink.assign(static_cast<std::size_t>(s.height), std::vector<bool>(static_cast<std::size_t>(s.width), false));
  return cell;
}

// Places a rendered monochrome glyph: its top row lies top - 1 rows above the baseline.
void Place(const SlotSpec& s, const FT_Bitmap& bm, int left, int top, int xOffset, int scale, int descender,
           Cell* cell) {
  for (unsigned by = 0; by < bm.rows; ++by) {
    const unsigned char* row = bm.buffer + static_cast<long>(by) * bm.pitch;
    for (unsigned bx = 0; bx < bm.width; ++bx) {
      if (!((row[bx >> 3] >> (7 - (bx & 7))) & 1)) continue;
      const int h = top - 1 - static_cast<int>(by);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          const int j = descender + scale * h + dy;
          const int c = xOffset + scale * (left + static_cast<int>(bx)) + dx;
          if (j < 0 || j >= s.height || c < 0 || c >= s.width) {
            ++cell->dropped;
            continue;
          }
          cell->ink[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)] = true;
        }
      }
    }
  }
}

class FontSources {
 public:
  FontSources(std::string miscDir, std::string dejavu) : m_misc(std::move(miscDir)), m_dejavu(std::move(dejavu)) {}
  ~FontSources() {
    for (auto& f : m_faces) FT_Done_Face(f.second);
    if (m_lib != nullptr) FT_Done_FreeType(m_lib);
  }
  bool Init() { return FT_Init_FreeType(&m_lib) == 0; }

  std::string MiscPath(const char* stem) const { return m_misc + "/" + stem + ".pcf.gz"; }
  const std::string& DejaVuPath() const { return m_dejavu; }

  // The face at path, opened once; null when it cannot be opened.
  FT_Face Face(const std::string& path) {
    const auto it = m_faces.find(path);
    if (it != m_faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(m_lib, path.c_str(), 0, &face) != 0) return nullptr;
    m_faces[path] = face;
    return face;
  }

 private:
  std::string m_misc;
  std::string m_dejavu;
  FT_Library m_lib = nullptr;
  std::map<std::string, FT_Face> m_faces;
};

// Draws code's character from the slot's misc-fixed face; FALSE when the face lacks it.
bool DrawMisc(const SlotSpec& s, FT_Face face, unsigned unicode, Cell* cell) {
  const FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_GlyphSlot g = face->glyph;
  if (g->bitmap.pixel_mode != FT_PIXEL_MODE_MONO && g->bitmap.rows > 0) return false;
  Place(s, g->bitmap, g->bitmap_left, g->bitmap_top, s.xOffset, s.scale, s.descender, cell);
  cell->source = s.source;
  return true;
}

// Draws code's character from DejaVu Sans Mono Bold, monochrome, sized so that its ascent and
// descent fill the cell, centred on the cell's width.
bool DrawDejaVu(const SlotSpec& s, FT_Face face, unsigned unicode, Cell* cell) {
  const FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0) return false;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.height - 2)) != 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_GlyphSlot g = face->glyph;
  const int advance = static_cast<int>(g->advance.x >> 6);
  Place(s, g->bitmap, g->bitmap_left, g->bitmap_top, (s.width - advance) / 2, 1, s.descender, cell);
  cell->source = "DejaVu Sans Mono Bold";
  return true;
}

void AppendLE32(std::vector<unsigned char>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void AppendBlock(const SlotSpec& s, const Cell& cell, std::vector<unsigned char>* out) {
  const int rowSize = (s.width + 7) / 8;
  out->push_back(static_cast<unsigned char>(s.width));  // monospaced: every advance is the cell width
  for (int j = 0; j < s.height; ++j) {
    for (int b = 0; b < rowSize; ++b) {
      unsigned char byte = 0;
      for (int k = 0; k < 8; ++k) {
        const int c = b * 8 + k;
        if (c < s.width && cell.ink[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)]) {
          byte = static_cast<unsigned char>(byte | (1u << k));
        }
      }
      out->push_back(byte);
    }
  }
}

std::string CppSource(const SlotSpec& s, const std::vector<unsigned char>& table, const std::vector<std::string>& notes,
                      const std::string& sources) {
  std::string out;
  char line[256];
  out += "// Generated by tools/engine_fontgen (target regen-engine-fonts); do not edit.\n";
  std::snprintf(line, sizeof line, "// %s: %d x %d cells, descender %d, drawn from %s.\n", s.name, s.width, s.height,
                s.descender, sources.c_str());
  out += line;
  std::snprintf(line, sizeof line, "// The glyphs as ASCII art: %s.txt beside this file.\n", s.file);
  out += line;
  out += "// Every code without a glyph points at the blank block 0, so the fonts' offset tables repeat.\n";
  out += "#include \"engine/fonts/vendor_fonts.h\"\n\n";
  std::snprintf(line, sizeof line, "const UCHAR %s[%zu] = {\n", s.file, table.size());
  out += line;
  auto bytes = [&](std::size_t from, std::size_t count) {
    std::string text = "   ";
    for (std::size_t i = 0; i < count; ++i) {
      std::snprintf(line, sizeof line, " 0x%02X,", table[from + i]);
      text += line;
      if ((i + 1) % 16 == 0 && i + 1 < count) text += "\n   ";
    }
    return text + "\n";
  };
  for (int code = 0; code < 256; code += 4) {
    if (code % 32 == 0) {
      std::snprintf(line, sizeof line, "    // offsets of codes 0x%02X-0x%02X\n", code, code + 31);
      out += line;
    }
    out += bytes(static_cast<std::size_t>(code) * 4, 16);
  }
  out += "    // end of the offsets\n";
  out += bytes(1024, 4);
  const std::size_t blockSize = static_cast<std::size_t>((s.width + 7) / 8 * s.height + 1);
  for (std::size_t b = 0; b < notes.size(); ++b) {
    out += "    // " + notes[b] + "\n";
    out += bytes(1028 + b * blockSize, blockSize);
  }
  out += "};\n";
  std::snprintf(line, sizeof line, "const UINT32 %s_size = sizeof %s;\n", s.file, s.file);
  out += line;
  return out;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  return static_cast<bool>(f);
}

int Generate(FontSources* fonts, const SlotSpec& s, const std::string& outDir) {
  FT_Face misc = fonts->Face(fonts->MiscPath(s.source));
  if (misc == nullptr) {
    std::fprintf(stderr, "engine_fontgen: cannot open %s (is xfonts-base installed?)\n", fonts->MiscPath(s.source).c_str());
    return kExitMissingFonts;
  }
  if (FT_Select_Size(misc, 0) != 0) {
    std::fprintf(stderr, "engine_fontgen: %s has no bitmap strike\n", s.source);
    return 1;
  }
  const int ascent = static_cast<int>(misc->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-(misc->size->metrics.descender >> 6));
  if (ascent != s.sourceAscent || descent != s.sourceDescent) {
    std::fprintf(stderr, "engine_fontgen: %s has ascent %d and descent %d, expected %d and %d\n", s.source, ascent,
                 descent, s.sourceAscent, s.sourceDescent);
    return 1;
  }

  const std::vector<int> codes = Coverage(s.bNumerals);
  std::vector<Cell> cells;
  std::vector<std::string> notes = {"block 0: blank (the space and every code without a glyph)"};
  int nFromDejaVu = 0;
  int nDropped = 0;
  for (int code : codes) {
    const unsigned unicode = UnicodeOf(code);
    Cell cell = EmptyCell(s);
    if (!DrawMisc(s, misc, unicode, &cell)) {
      FT_Face dejavu = s.bDejaVuFallback ? fonts->Face(fonts->DejaVuPath()) : nullptr;
      if (s.bDejaVuFallback && dejavu == nullptr) {
        std::fprintf(stderr, "engine_fontgen: cannot open %s (is fonts-dejavu-core installed?)\n",
                     fonts->DejaVuPath().c_str());
        return kExitMissingFonts;
      }
      cell = EmptyCell(s);
      if (dejavu == nullptr || !DrawDejaVu(s, dejavu, unicode, &cell)) {
        std::fprintf(stderr, "engine_fontgen: no glyph for code 0x%02X (U+%04X) in slot %s\n", code, unicode, s.name);
        return 1;
      }
      ++nFromDejaVu;
    }
    nDropped += cell.dropped;
    char note[96];
    std::snprintf(note, sizeof note, "block %zu: code 0x%02X, U+%04X from %s", cells.size() + 1, code, unicode,
                  cell.source.c_str());
    notes.push_back(note);
    cells.push_back(std::move(cell));
  }

  // Offsets (codes without a glyph lead to the blank block), marker, blocks.
  const uint32_t blockSize = static_cast<uint32_t>((s.width + 7) / 8 * s.height + 1);
  std::vector<uint32_t> offsets(256, 1028);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    offsets[static_cast<std::size_t>(codes[i])] = 1028 + static_cast<uint32_t>(i + 1) * blockSize;
  }
  std::vector<unsigned char> table;
  for (uint32_t o : offsets) AppendLE32(&table, o);
  AppendLE32(&table, 0xFFFFFFFFu);
  AppendBlock(s, EmptyCell(s), &table);
  for (const Cell& cell : cells) AppendBlock(s, cell, &table);

  std::string sources = std::string("misc-fixed ") + s.source + " (public domain, Debian xfonts-base)";
  if (nFromDejaVu > 0) sources += " and DejaVu Sans Mono Bold (licence in DejaVu-LICENSE.txt)";
  const std::string base = outDir + "/" + s.file;
  if (!WriteFile(base + ".cpp", CppSource(s, table, notes, sources)) ||
      !WriteFile(base + ".txt", engine_fontart::Render(s.name, s.width, s.height, (s.width + 7) / 8, s.descender,
                                                       table.data(), table.size()))) {
    std::fprintf(stderr, "engine_fontgen: cannot write %s.cpp/.txt\n", base.c_str());
    return 1;
  }
  if (nFromDejaVu > 0) {
    std::error_code ec;
    std::filesystem::copy_file("/usr/share/doc/fonts-dejavu-core/copyright", outDir + "/DejaVu-LICENSE.txt",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "engine_fontgen: cannot copy DejaVu's licence: %s\n", ec.message().c_str());
      return 1;
    }
  }
  std::printf("%s: %zu glyphs (%d from DejaVu Sans Mono Bold), %zu bytes%s\n", s.name, codes.size(), nFromDejaVu,
              table.size(), nDropped > 0 ? ", some source ink outside the cell left out" : "");
  if (nDropped > 0) std::printf("  %d source pixels fell outside the cell\n", nDropped);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string miscDir = "/usr/share/fonts/X11/misc";
  std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
  std::string outDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--misc" && i + 1 < argc) {
      miscDir = argv[++i];
    } else if (arg == "--dejavu" && i + 1 < argc) {
      dejavu = argv[++i];
    } else if (outDir.empty() && !arg.empty() && arg[0] != '-') {
      outDir = arg;
    } else {
      outDir.clear();
      break;
    }
  }
  if (outDir.empty()) {
    std::fprintf(stderr, "usage: %s [--misc DIR] [--dejavu FILE] OUTDIR\n", argv[0]);
    return 2;
  }
  FontSources fonts(miscDir, dejavu);
  if (!fonts.Init()) {
    std::fprintf(stderr, "engine_fontgen: FreeType did not start\n");
    return 1;
  }
  for (const SlotSpec& s : kSlots) {
    const int status = Generate(&fonts, s, outDir);
    if (status != 0) return status;
  }
  return 0;
}
