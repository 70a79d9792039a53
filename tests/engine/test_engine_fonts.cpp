// The six committed glyph tables and their descriptors: structure, coverage and metrics (not
// the pixel images), the ASCII-art dump tool, and that a fresh regeneration gives the
// committed bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/vendor_fonts.h"
#include "engine/gr/gr_fonts.h"
#include "support/child_process.h"
#include "support/engine_canvas.h"

namespace {

// Checks the fonts from three sides: descriptors and glyph tables in memory, a letter drawn
// through the graphics calls, and the output of the dump and generator programs compared with
// files in the fonts directory. Most tests loop over kSlots, whose entries supply the expected
// metrics and whose positions are the slot numbers passed to the dump tool. A table is 256
// offsets, a marker and equal-sized glyph blocks; the set from Coverage decides which codes must
// have a block of their own.
struct SlotExpect {
  SINT (*pfnInit)(FONT*);
  const char* name;
  const char* file;
  SINT width, height, blockSize, rowSize, descender;
  bool bNumerals;
  const UINT32* pSize;
};

// Block size is row size times height plus one byte for the glyph's width: the 18 x 29 font needs
// 3 * 29 + 1 = 88.
const SlotExpect kSlots[6] = {
    {fnt_INIT_Vendor06x09, "Vendor06x09", "f06x09_0", 6, 9, 10, 1, 2, true, &f06x09_0_size},
    {fnt_INIT_Vendor06x11, "Vendor06x11", "f06x11_0", 6, 11, 12, 1, 2, false, &f06x11_0_size},
    {fnt_INIT_Vendor09x15, "Vendor09x15", "f09x15_0", 9, 15, 31, 2, 3, false, &f09x15_0_size},
    {fnt_INIT_Vendor12x17_OldEy, "Vendor12x17_OldEy", "f12x17_0", 12, 17, 35, 2, 4, true, &f12x17_0_size},
    {fnt_INIT_Vendor12x21_OldEy, "Vendor12x21_OldEy", "f12x21_0", 12, 21, 43, 2, 4, false, &f12x21_0_size},
    {fnt_INIT_Vendor18x29_OldEy, "Vendor18x29_OldEy", "f18x29_0", 18, 29, 88, 3, 6, false, &f18x29_0_size},
};

// The codes with a glyph, as the fonts' coverage lists them.
std::set<int> Coverage(bool bNumerals) {
  std::set<int> codes;
  if (bNumerals) {
    for (int c : {int{'+'}, int{'-'}, int{'.'}, int{':'}, 0x7F}) codes.insert(c);
    for (int c = '0'; c <= '9'; ++c) codes.insert(c);
    return codes;
  }
  // These 14 codes plus 95, 5 and 64 from the ranges make 178; space (0x20) is left out because it
  // shows the blank block.
  codes = {0x18, 0x19, 0x82, 0x8A, 0x8C, 0x9A, 0x9C, 0xA7, 0xA9, 0xB0, 0xB1, 0xB5, 0xB6, 0xBF};
  for (int c = 0x21; c <= 0x7F; ++c) codes.insert(c);
  for (int c = 0xA1; c <= 0xA5; ++c) codes.insert(c);
  for (int c = 0xC0; c <= 0xFF; ++c) codes.insert(c);
  return codes;
}

U32 LE32(const UCHAR* p) {
  // Assembling the bytes by hand keeps the result independent of the host's byte order and the
  // table's alignment; the casts keep the shift by 24 out of signed int.
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

std::string ReadFile(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string rather than an error, so callers have to
  // rule out that case.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream os;
  os << f.rdbuf();
  return os.str();
}

TEST(EngineFonts, FillersSetNamesAndMetrics) {
  for (const SlotExpect& s : kSlots) {
    FONT font;
    // The fill pattern makes a field that the initialiser leaves unset fail its comparison;
    // FirstChar, expected to be 0, could otherwise pass by luck.
    std::memset(&font, 0xAB, sizeof font);
    EXPECT_EQ(s.pfnInit(&font), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(font.FontDescr), s.name);
    EXPECT_EQ(font.PixWidth, s.width) << s.name;
    EXPECT_EQ(font.PixHeight, s.height) << s.name;
    EXPECT_EQ(font.BlockSize, s.blockSize) << s.name;
    EXPECT_EQ(font.BlockSize, font.RowSize * font.PixHeight + 1) << s.name;
    EXPECT_EQ(font.RowSize, s.rowSize) << s.name;
    EXPECT_EQ(font.Descender, s.descender) << s.name;
    EXPECT_EQ(font.FirstChar, 0);
    EXPECT_EQ(font.LastChar, 255);
    EXPECT_NE(font.TablePtr, nullptr);
    EXPECT_EQ(s.pfnInit(nullptr), 1);
  }
}

TEST(EngineFonts, TablesHoldTheOffsetsTheMarkerAndTheCoveredBlocks) {
  for (const SlotExpect& s : kSlots) {
    SCOPED_TRACE(s.name);
    FONT font;
    s.pfnInit(&font);
    const UCHAR* t = font.TablePtr;
    const std::set<int> covered = Coverage(s.bNumerals);
    const std::size_t nBlocks = covered.size() + 1;
    EXPECT_EQ(nBlocks, s.bNumerals ? 16u : 179u);
    // Stops the test on failure, as the reads below rely on this size. The offsets take 1024 bytes
    // and the marker 4, so blocks start at 1028; for 6 x 9 the total is 1028 + 16 * 10 = 1188.
    ASSERT_EQ(*s.pSize, 1028u + nBlocks * static_cast<U32>(s.blockSize));
    EXPECT_EQ(LE32(t + 1024), 0xFFFFFFFFu);

    std::set<U32> used;
    for (int code = 0; code < 256; ++code) {
      const U32 offset = LE32(t + 4 * code);
      ASSERT_GE(offset, 1028u) << code;
      ASSERT_LE(offset + static_cast<U32>(s.blockSize), *s.pSize) << code;
      ASSERT_EQ((offset - 1028) % static_cast<U32>(s.blockSize), 0u) << code;
      if (covered.count(code) != 0) {
        EXPECT_NE(offset, 1028u) << "code " << code << " shows the blank block";
        EXPECT_TRUE(used.insert(offset).second) << "code " << code << " shares a block";
      } else {
        EXPECT_EQ(offset, 1028u) << "code " << code << " (space and the uncovered codes are blank)";
      }
    }
    EXPECT_EQ(used.size() + 1, nBlocks);  // every block but the blank one belongs to one code

    // Pixels in a row's last byte sit in its low bits, so the bits above them must stay clear:
    // width 12 uses four and gives 0xF0, width 9 uses one and gives 0xFE. A width divisible by 8
    // would shift by 8 and give 0.
    const U8 spareBits = static_cast<U8>(0xFFu << (s.width % 8 == 0 ? 8 : s.width % 8) & 0xFFu);
    for (std::size_t b = 0; b < nBlocks; ++b) {
      const UCHAR* block = t + 1028 + b * static_cast<std::size_t>(s.blockSize);
      EXPECT_EQ(block[0], s.width) << "block " << b;  // monospaced
      bool bInk = false;
      for (SINT j = 0; j < s.height; ++j) {
        const UCHAR* row = block + 1 + j * s.rowSize;
        for (SINT k = 0; k < s.rowSize; ++k) bInk = bInk || row[k] != 0;
        EXPECT_EQ(row[s.rowSize - 1] & spareBits, 0) << "block " << b << " row " << j << ": ink beyond the cell";
      }
      EXPECT_EQ(bInk, b != 0) << "block " << b;  // the blank block is blank, every glyph has ink
    }
  }
}

// The letter T of the 12 x 21 font at the pen (100, r): nothing in its four descender rows,
// its stem from row r - 4 upwards, the pen 12 pixels on.
TEST(EngineFonts, TwelveByTwentyOneTSitsOnTheBaseline) {
  EngineTablesGuard guard;
  static const U16 palette[GR_PALETTE_ENTRIES] = {};
  gr_SetColorPalette(palette);
  FONT font;
  fnt_INIT_Vendor12x21_OldEy(&font);
  gr_AddFont(&font, 4);
  EngineCanvas canvas(128, 40);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetFontType(gc, 4);
  gr_SetTranspAttr(gc, 1, 15);
  // The pen's y counts up from the bottom of the 40-row canvas, so 9 becomes row 40 - 1 - 9 = 30.
  gr_SetAbsPenPos(gc, 100, 9);  // r = buffer row 30
  const SINT r = gc->cp.py;
  ASSERT_EQ(r, 30);
  EXPECT_EQ(gr_PrintString(gc, "T"), 0x80000000u);
  for (SINT row = r - 3; row <= r; ++row) {
    for (SINT x = 100; x < 112; ++x) EXPECT_EQ(canvas.pixel(x, row), 0) << x << "," << row;
  }
  int nStem = 0;
  for (SINT x = 100; x < 112; ++x) nStem += canvas.pixel(x, r - 4) != 0 ? 1 : 0;
  EXPECT_GT(nStem, 0);
  EXPECT_EQ(gc->cp.px, 112);
  EXPECT_EQ(gc->cp.py, r);
  for (SINT row = 0; row < 40; ++row) {  // nothing outside the cell
    for (SINT x = 0; x < 128; ++x) {
      // The cell is columns 100 to 111 and rows 10 to 30, 12 by 21 pixels with the pen's row as
      // its last.
      if (x >= 100 && x < 112 && row > r - 21 && row <= r) continue;
      EXPECT_EQ(canvas.pixel(x, row), 0) << x << "," << row;
    }
  }
}

TEST(EngineFonts, DumpToolPrintsTheCommittedArt) {
  for (int slot = 0; slot < 6; ++slot) {
    const ChildResult r = TEST_RunProgram({ENGINE_FONTDUMP_BIN, std::to_string(slot)}, {}, 60000);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string committed = ReadFile(std::filesystem::path(ENGINE_FONTS_DIR) / (std::string(kSlots[slot].file) + ".txt"));
    EXPECT_EQ(r.out, committed) << "slot " << slot;
    // With position 0, rfind can match at the start alone, so this is a prefix test; it also fails
    // when the output and the committed file are both empty.
    EXPECT_EQ(r.out.rfind(kSlots[slot].name, 0), 0u);
  }
  const std::string zero = TEST_RunProgram({ENGINE_FONTDUMP_BIN, "0"}, {}, 60000).out;
  EXPECT_NE(zero.find("code 0x31 '1' advance 6\n"), std::string::npos);
  EXPECT_EQ(zero.find("code 0x41"), std::string::npos);  // no letters in the numeral font
  for (const char* bad : {"6", "-1", "x", ""}) {
    const ChildResult r = TEST_RunProgram({ENGINE_FONTDUMP_BIN, bad}, {}, 60000);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
}

TEST(EngineFonts, RegenerationGivesTheCommittedBytes) {
#ifndef ENGINE_FONTGEN_BIN
  GTEST_SKIP() << "FreeType was not found when the build was configured: engine_fontgen is not built";
#else
  // The process id keeps parallel runs in separate directories, and a leftover from an earlier run
  // with the same id is cleared before use.
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("engine_fontgen_" + std::to_string(getpid()));
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const ChildResult r = TEST_RunProgram({ENGINE_FONTGEN_BIN, out.string()}, {}, 120000);
  if (r.status == 3) {
    // GTEST_SKIP returns from the test, so the directory has to be removed first.
    std::filesystem::remove_all(out);
    GTEST_SKIP() << "font packages missing (xfonts-base, fonts-dejavu-core): " << r.err;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  for (const SlotExpect& s : kSlots) {
    for (const char* ext : {".cpp", ".txt"}) {
      const std::string name = std::string(s.file) + ext;
      const std::string fresh = ReadFile(out / name);
      // Two missing files would both read as empty and compare equal, hence this check.
      EXPECT_FALSE(fresh.empty()) << name;
      EXPECT_TRUE(fresh == ReadFile(std::filesystem::path(ENGINE_FONTS_DIR) / name))
          << name << " differs from the committed file: run the target regen-engine-fonts";
    }
  }
  std::filesystem::remove_all(out);
#endif
}

}  // namespace
