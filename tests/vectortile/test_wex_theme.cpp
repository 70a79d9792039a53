// Icon sheets, text definitions, text styles, the theme switch and the BMP reader.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "support/wex_board.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

// Wraps data in a minimal file (file header, one block header of the given id, the data), reads
// the block back through WexFile and moves it into the typed class T. The result outlives the
// local reader, and the next call writes over the same path, so T must be usable without either.
template <class T>
std::shared_ptr<T> s_Typed(uint16_t id, const WexBytes& data) {
  WexBytes file = WEX_HeaderBytes(WEX_HEADER_FIELDS{});
  const WexBytes h = WEX_BlockHeaderBytes(id, 0, static_cast<int32_t>(data.size()), 0);
  file.insert(file.end(), h.begin(), h.end());
  file.insert(file.end(), data.begin(), data.end());
  EXPECT_TRUE(TEST_bWexPut("/tmp/wt/block.wex", file));
  WexFile f;
  // The block header was appended straight after the file header, so the position passed to Read
  // below has to agree with the length WEX_HeaderBytes produces.
  EXPECT_TRUE(f.Check("/tmp/wt/block.wex"));
  WexBlockPtr b = f.Read(168);
  return std::make_shared<T>(std::move(*b));
}

// Turns the outcome of f into a string a test can compare: the text of a WexException, "(other)"
// for a different exception, and an empty string when nothing was thrown.
template <class F>
std::string s_Message(F f) {
  try {
    f();
  } catch (const WexException& e) {
    return e.what();
  } catch (...) {
    return "(other)";
  }
  return "";
}

// The 4 x 2 sheet whose pixel (x, y) is (16y + 4x + 1, +2, +3, 200 + y).
WexBytes s_Sheet(int colourType = 6) {
  // Colour type 6 stores four bytes a pixel, type 2 only three, so alpha is appended for type 6
  // alone. Every pixel has its own values: (1, 1) is 16 + 4 + 1 = 21, 22, 23 with alpha 201, which
  // lets a test tell from the bytes where a pixel came from.
  WexBytes pixels;
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 4; x++) {
      pixels.insert(pixels.end(), {static_cast<uint8_t>(16 * y + 4 * x + 1), static_cast<uint8_t>(16 * y + 4 * x + 2),
                                   static_cast<uint8_t>(16 * y + 4 * x + 3)});
      if (colourType == 6) pixels.push_back(static_cast<uint8_t>(200 + y));
    }
  }
  return WEX_Png(4, 2, pixels, colourType);
}

// An icon-sheet block: theme 1, the icon table given, then the PNG.
WexBytes s_TextureMap(const std::vector<std::array<int32_t, 4>>& icons, const WexBytes& png, int32_t count = INT32_MIN) {
  // Layout: theme index at byte 0, icon count at byte 4, then from byte 8 one 24-byte record an
  // icon, holding origin x, origin y, width, height and the two float offsets. A count other than
  // INT32_MIN is written as given, so the table can claim more icons than it has, or a negative
  // number such as -3.
  WexBytes b;
  WEX_vPut32(b, 1);
  WEX_vPut32(b, static_cast<uint32_t>(count != INT32_MIN ? count : static_cast<int32_t>(icons.size())));
  for (const auto& i : icons) {
    for (int32_t v : i) WEX_vPut32(b, static_cast<uint32_t>(v));
    WEX_vPutF32(b, 0.5f);
    WEX_vPutF32(b, -1.5f);
  }
  b.insert(b.end(), png.begin(), png.end());
  return b;
}

TEST(WexIcons, CutOutBottomRowFirst) {
  // Icon 0 is the 2 x 2 square starting at (1, 0), which touches neither side edge, so a wrong row
  // stride or origin would show. Icon 1 is the whole second row.
  auto sheet = s_Typed<WexTextureMapBlock>(769, s_TextureMap({{1, 0, 2, 2}, {0, 1, 4, 1}}, s_Sheet()));
  EXPECT_EQ(sheet->ThemeNameIndex(), 1u);
  ASSERT_EQ(sheet->Count(), 2);
  EXPECT_EQ(sheet->AtIndex(0).DeltaX, 0.5f);
  EXPECT_EQ(sheet->AtIndex(0).DeltaY, -1.5f);
  EXPECT_EQ(sheet->GetIconAt(0), nullptr);  // not built yet
  sheet->createIcons();
  const ICON* icon = sheet->GetIconAt(0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->nWidth, 2);
  EXPECT_EQ(icon->nHeight, 2);
  EXPECT_EQ(icon->pMask, nullptr);
  EXPECT_EQ(icon->eCompression, ICON_PNG_IMAGE32);
  // Sheet row 1 comes first: pixels (1, 1) and (2, 1) with alpha 201, then (1, 0) and (2, 0) with
  // alpha 200. The byte order within a pixel stays red, green, blue, alpha.
  const uint8_t expected[16] = {21, 22, 23, 201, 25, 26, 27, 201, 5, 6, 7, 200, 9, 10, 11, 200};
  EXPECT_EQ(std::memcmp(icon->pBitmap, expected, 16), 0);
  const ICON* row = sheet->GetIconAt(1);
  ASSERT_NE(row, nullptr);
  // First pixel of row 1: 16 * 1 + 4 * 0 + 1 = 17.
  EXPECT_EQ(static_cast<const uint8_t*>(row->pBitmap)[0], 17);
  // An index equal to the count or below zero answers null and does not throw, unlike AtIndex of
  // the text definitions.
  EXPECT_EQ(sheet->GetIconAt(2), nullptr);
  EXPECT_EQ(sheet->GetIconAt(-1), nullptr);
}

TEST(WexIcons, BadSheetsRefused) {
  WexBytes truncated = s_Sheet();
  // The closing chunk of a PNG takes 12 bytes, so cutting 30 also removes part of the chunk before
  // it.
  truncated.resize(truncated.size() - 30);
  WexBytes corrupt = s_Sheet();
  corrupt[60] ^= 0xFF;  // inside the pixel data: the checksums no longer hold
  struct CASE {
    const char* what;
    WexBytes block;
    const char* message;  // null: any failure
  };
  // The sheet is 4 x 2, so the rectangles fail by small margins: 3 + 2 = 5 columns against 4, and
  // 1 + 2 = 3 rows against 2. In the two IconCount cases the sheet itself is good and only the
  // count is wrong.
  const CASE cases[] = {
      {"colour type 2", s_TextureMap({{0, 0, 1, 1}}, s_Sheet(2)), "Texture map not in RGBA"},
      {"truncated sheet", s_TextureMap({{0, 0, 1, 1}}, truncated), nullptr},
      {"corrupt sheet", s_TextureMap({{0, 0, 1, 1}}, corrupt), nullptr},
      {"rectangle past the right edge", s_TextureMap({{3, 0, 2, 2}}, s_Sheet()), "icon outside the texture map"},
      {"negative origin", s_TextureMap({{-1, 0, 1, 1}}, s_Sheet()), "icon outside the texture map"},
      {"zero width", s_TextureMap({{0, 0, 0, 1}}, s_Sheet()), "icon outside the texture map"},
      {"past the bottom", s_TextureMap({{0, 1, 1, 2}}, s_Sheet()), "icon outside the texture map"},
      {"IconCount 1,000,000", s_TextureMap({{0, 0, 1, 1}}, s_Sheet(), 1000000), "icon table out of range"},
      {"negative IconCount", s_TextureMap({}, s_Sheet(), -3), "icon table out of range"},
      {"no sheet at all", s_TextureMap({{0, 0, 1, 1}}, {}), "cannot read texture map"},
  };
  for (const CASE& c : cases) {
    auto sheet = s_Typed<WexTextureMapBlock>(769, c.block);
    const std::string message = s_Message([&] { sheet->createIcons(); });
    if (c.message != nullptr) EXPECT_EQ(message, c.message) << c.what;
    else EXPECT_FALSE(message.empty()) << c.what;
    // A failed createIcons must not leave an icon behind that a caller could pick up after
    // catching the exception.
    EXPECT_EQ(sheet->GetIconAt(0), nullptr) << c.what;
  }
}

TEST(WexTexts, FontsColoursAndRecords) {
  struct FONT {
    int32_t font;
    RavickFontFamilyType family;
    int size;
  };
  // Family and size follow from the font number alone. Numbers 30 and -1 give the same result as
  // font 0, so an unexpected number still yields a usable style.
  const FONT fonts[] = {{0, RavickFontFamilyType_MyriadProBold, 1},     {1, RavickFontFamilyType_MyriadProBold, 1},
                        {2, RavickFontFamilyType_MyriadProRegular, 2},  {19, RavickFontFamilyType_MyriadProBold, 10},
                        {20, RavickFontFamilyType_MyriadProRegular, 12}, {27, RavickFontFamilyType_MyriadProBold, 17},
                        {29, RavickFontFamilyType_MyriadProBold, 18},   {30, RavickFontFamilyType_MyriadProBold, 1},
                        {-1, RavickFontFamilyType_MyriadProBold, 1}};
  std::vector<WEX_TEXTDEF_FIELDS> records;
  for (const FONT& f : fonts) {
    WEX_TEXTDEF_FIELDS t;
    t.font = f.font;
    records.push_back(t);
  }
  // Colours: index 1, -1, = count (2), 0.
  records[0].colour = 1;
  records[0].outline = 0;
  // The colour table below has two entries, so index 2 is the first one past its end. It must give
  // colour 0, just as -1 does, and not read beyond the table.
  records[0].background = 2;
  records[1].colour = -1;
  records[2].colour = 2;
  records[3].hoff = -5;
  records[3].voff = 7;
  records[3].type = 2;
  records[3].justification = 1;
  records[3].upper = 1;
  records[3].box = 1;
  records[3].padding = 4;
  records[3].stroke = 2;
  records[3].transparency = 60;
  records[3].outlineThickness = 3;
  auto colours = s_Typed<WexColorTableBlock>(768, WEX_ColorTableBytes(1, {0x00102030, 0x00FF8040}));
  auto texts = s_Typed<WexTextDefinitionBlock>(776, WEX_TextDefinitionBytes(1, records));
  ASSERT_EQ(texts->Count(), static_cast<Int32>(records.size()));
  // The styles come back as one allocated array with an element for each record, in record order.
  // The caller owns it and releases it with std::free, not delete.
  RavickTextStyle* styles = WexBuildTextStyles(*texts, colours.get());
  ASSERT_NE(styles, nullptr);
  for (size_t i = 0; i < std::size(fonts); i++) {
    EXPECT_EQ(styles[i].fontFamily, fonts[i].family) << fonts[i].font;
    EXPECT_EQ(styles[i].uSize, fonts[i].size) << fonts[i].font;
  }
  // Entry 1 is 0x00FF8040 reduced to RGB565: red 0xFF >> 3 = 31, green 0x80 >> 2 = 32, blue 0x40
  // >> 3 = 8, which packs to 0xF800 + 0x0400 + 0x0008 = 0xFC08.
  EXPECT_EQ(styles[0].textColor, 0xFC08);
  EXPECT_EQ(styles[0].outlineColor, WexColorToPixel(0x00102030));
  EXPECT_EQ(styles[0].backgroundColor, 0);
  EXPECT_EQ(styles[1].textColor, 0);
  EXPECT_EQ(styles[2].textColor, 0);
  EXPECT_EQ(styles[3].horizontalOffset, -5);
  EXPECT_EQ(styles[3].verticalOffset, 7);
  EXPECT_EQ(styles[3].textPosition, RavickTextPositionType_Splined);
  EXPECT_EQ(styles[3].textJustification, RavickTextJustificationType_Center);
  EXPECT_EQ(styles[3].upperCase, 1);
  EXPECT_EQ(styles[3].uBackground, 1);
  EXPECT_EQ(styles[3].uPixelPadding, 4);
  EXPECT_EQ(styles[3].uStrokeThickness, 2);
  EXPECT_EQ(styles[3].uTransparency, 60);
  EXPECT_EQ(styles[3].uOutlineThickness, 3);
  // Stroke colour stays 0 here even though the record sets a stroke thickness of 2.
  EXPECT_EQ(styles[3].strokeColor, 0);
  EXPECT_EQ(styles[3].tracking, 0);
  std::free(styles);
  // Without a colour table every colour is 0.
  RavickTextStyle* plain = WexBuildTextStyles(*texts, nullptr);
  EXPECT_EQ(plain[0].textColor, 0);
  std::free(plain);
}

TEST(WexTexts, OldBlocksAndOddHeaders) {
  WEX_TEXTDEF_FIELDS t;
  t.minLevel = 9;
  t.reserved = 8;
  const WexBytes bytes = WEX_TextDefinitionBytes(4, {t, t});
  // The same bytes are read under two block ids. Under 770 the minimum level and the reserved
  // field must come out as 0 although the data holds 9 and 8; under 776 they are taken from the
  // record.
  auto old = s_Typed<WexTextDefinitionBlock>(770, bytes);
  EXPECT_EQ(old->ThemeNameIndex(), 4u);
  EXPECT_EQ(old->AtIndex(1).MinLevel, 0);
  EXPECT_EQ(old->AtIndex(1).Reserved, 0);
  auto now = s_Typed<WexTextDefinitionBlock>(776, bytes);
  EXPECT_EQ(now->AtIndex(1).MinLevel, 9);
  EXPECT_EQ(now->AtIndex(1).Reserved, 8);
  EXPECT_EQ(s_Message([&] { now->AtIndex(2); }), "definition out of range");
  struct CASE {
    const char* what;
    int32_t headerSize, size;
  };
  const CASE zero[] = {{"TextDefinitionSize 0", 12, 0}, {"TextDefinitionSize -24", 12, -24}, {"HeaderSize past the block", 1000, 24},
                       {"negative HeaderSize", -12, 24}};
  for (const CASE& c : zero) {
    WexBytes b = bytes;
    // Overwrites two little-endian header fields, HeaderSize at bytes 0 to 3 and
    // TextDefinitionSize at bytes 8 to 11. For example 1000 = 0x3E8 is stored as E8 03 00 00.
    for (int i = 0; i < 4; i++) {
      b[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(c.headerSize) >> (8 * i));
      b[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(c.size) >> (8 * i));
    }
    auto block = s_Typed<WexTextDefinitionBlock>(776, b);
    EXPECT_EQ(block->Count(), 0) << c.what;
    // With a count of 0 the builder returns null, not an empty array, so callers have to test the
    // pointer before using a style.
    EXPECT_EQ(WexBuildTextStyles(*block, nullptr), nullptr) << c.what;
  }
  // Records that overlap the block's end are refused while the count stands.
  WexBytes shortRecords = bytes;
  // Header and record size both become 20 in a block of 12 + 2 * 24 = 60 bytes. The count is (60 -
  // 20) / 20 = 2, but the second record starts at 40 and its 24 bytes would end at 64, past the
  // block. Replacing the low byte is enough because the old values, 12 and 24, fit in one byte.
  shortRecords[0] = 20;
  shortRecords[8] = 20;
  auto overlapping = s_Typed<WexTextDefinitionBlock>(776, shortRecords);
  EXPECT_EQ(overlapping->Count(), 2);
  EXPECT_EQ(s_Message([&] { WexBuildTextStyles(*overlapping, nullptr); }), "definition out of range");
}

// Day has one icon and one text, Night two of each, and their colour 0 differs, so counts and
// colours reveal which theme's tables are loaded.
const char* const THEMES =
    "header buildtext=\"B\"\n"
    "theme Day\ncolour 0 0x00FF8040\ncolour 1 0x000000\nicon 0 \"rr/rr\" 0 0\ntext 0 font=2 colour=0\nendtheme\n"
    "theme Night\ncolour 0 0x102030\nicon 0 \"k\" 0 0\nicon 1 \"ww\" 1 1\ntext 0 font=29 colour=0\ntext 1 font=3\nendtheme\n"
    "featuredef land type=general area=0\n";

// Writes the two themes to disk and opens them without choosing one, so a test sees the state
// before the first UpdateTheme. If keep is given, it receives a copy of the writer.
std::unique_ptr<WexFile> s_OpenThemes(WexWriter* keep = nullptr) {
  WexWriter w;
  std::string error;
  EXPECT_TRUE(WEX_bParseDescription(THEMES, "test", ".", &w, &error)) << error;
  EXPECT_TRUE(TEST_bWexPutFiles("/tmp/wt/themes.wex", w.Build()));
  if (keep != nullptr) *keep = w;
  auto f = std::make_unique<WexFile>();
  f->Open("/tmp/wt/themes.wex");
  return f;
}

TEST(WexThemeSwitch, LoadsTogetherOnce) {
  auto f = s_OpenThemes();
  EXPECT_EQ(f->currentThemeNameIndex, 0xFFFFFFFFu);
  EXPECT_EQ(f->textStyles, nullptr);
  // These icons are available as soon as the file is open; they do not depend on a theme being
  // selected.
  ASSERT_TRUE(f->queryResponseIcons);
  EXPECT_NE(f->queryResponseIcons->GetIconAt(0), nullptr);
  // An unknown theme right after opening loads nothing.
  testing::internal::CaptureStdout();
  // An unknown name gives index 0xFFFFFFFF, the value the reader already holds after opening, so
  // the switch sees no change and prints nothing.
  f->UpdateTheme(f->getThemeNameIndex("Dusk"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(f->currentColorTableBlockPtr);
  EXPECT_FALSE(f->textureMapBlockPtr);

  const UInt32 night = f->getThemeNameIndex("Night");
  testing::internal::CaptureStdout();
  f->UpdateTheme(night);
  // Taken between the two calls: if the second UpdateTheme reloaded the tables, the pointer
  // compared further down could differ.
  WexColorTableBlock* colours = f->currentColorTableBlockPtr.get();
  f->UpdateTheme(night);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Need to do update -- current = 4294967295, new = " + std::to_string(night) + "\n"), 0u) << out;
  // Searching from position 1 steps over the message at the very start, so a hit would mean that
  // the repeated call ran the switch again.
  EXPECT_EQ(out.find("Need to do update", 1), std::string::npos) << out;
  EXPECT_NE(out.find("Creating 2 textstyles"), std::string::npos) << out;
  EXPECT_EQ(f->currentColorTableBlockPtr.get(), colours);
  EXPECT_EQ(f->currentThemeNameIndex, night);
  EXPECT_EQ(f->currentColorTableBlockPtr->AtIndex(0), 0x102030u);
  ASSERT_NE(f->textStyles, nullptr);
  EXPECT_EQ(f->textStyles[0].uSize, 18);
  EXPECT_EQ(f->textStyles[0].textColor, WexColorToPixel(0x102030));
  EXPECT_EQ(f->textureMapBlockPtr->GetIconAt(1)->nWidth, 2);

  // Back to Day: the styles are rebuilt with Day's colours.
  testing::internal::CaptureStdout();
  // The old style array is freed during this switch, so a pointer read from textStyles earlier
  // must not be used afterwards.
  f->UpdateTheme(f->getThemeNameIndex("Day"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("freeing old textstyles"), std::string::npos);
  EXPECT_EQ(f->currentTextDefinitionBlockPtr->Count(), 1);
  EXPECT_EQ(f->textStyles[0].textColor, 0xFC08);
  EXPECT_EQ(f->textureMapBlockPtr->Count(), 1);
}

TEST(WexThemeSwitch, BadSheetKeepsThePreviousTheme) {
  WexWriter w;
  std::string error;
  ASSERT_TRUE(WEX_bParseDescription(THEMES, "test", ".", &w, &error)) << error;
  // Night's sheet (the second 769 block) gets an icon outside its image.
  int seen = 0;
  for (WEX_BLOCK& b : w.blocks) {
    // seen counts only the 769 blocks, because the id is tested first; it equals 1 at the second
    // one, which is Night's since the themes are written in the order described. Byte 8 follows
    // the theme index and the count.
    if (b.id == 769 && seen++ == 1) {
      b.data[8] = 50;  // OriginX of icon 0
    }
  }
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wt/bad.wex", w.Build()));
  WexFile f;
  f.Open("/tmp/wt/bad.wex");
  const UInt32 day = f.getThemeNameIndex("Day");
  testing::internal::CaptureStdout();
  f.UpdateTheme(day);
  // Day's icon and styles are remembered as addresses, so the comparisons after the failed switch
  // prove that the same objects survived, not that equal ones were rebuilt.
  const ICON* dayIcon = f.textureMapBlockPtr->GetIconAt(0);
  RavickTextStyle* dayStyles = f.textStyles;
  EXPECT_EQ(s_Message([&] { f.UpdateTheme(f.getThemeNameIndex("Night")); }), "icon outside the texture map");
  // Ends the capture and drops the text. It has to run even though the output is not checked, as
  // only one capture of stdout can be active at a time.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(f.currentThemeNameIndex, day);
  EXPECT_EQ(f.textureMapBlockPtr->GetIconAt(0), dayIcon);
  EXPECT_EQ(f.textStyles, dayStyles);
  // Night's colour table is sound by itself, yet it must not be adopted: the switch has to finish
  // everything that can throw before it replaces any part of the current theme.
  EXPECT_EQ(f.currentColorTableBlockPtr->AtIndex(0), 0x00FF8040u);
}

TEST(WexBitmap, WindowsBitmaps) {
  // "BM" with an info header of 12 bytes: nothing recognised.
  WexBytes core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  const Bitmap none(core.data(), static_cast<int>(core.size()));
  EXPECT_EQ(none.Width(), -1);
  EXPECT_EQ(none.Height(), -1);
  EXPECT_EQ(none.Red(0, 0), 0);
  EXPECT_EQ(none.Blue(0, 0), 0);
  // 2 x 1 at 24 bits, pixel data at 54: blue, green, red.
  WexBytes bmp = {'B', 'M', 60, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
  // Zeros fill the rest of the 40-byte info header, so the pixels start at 14 + 40 = 54, the
  // offset stored at byte 10.
  bmp.resize(54, 0);
  // One row of two pixels at three bytes each. The padding to a multiple of four that BMP rows
  // normally have is left out, so reading pixel 1 at bytes 57 to 59 must not require it.
  bmp.insert(bmp.end(), {10, 20, 30, 40, 50, 60});
  const Bitmap two(bmp.data(), static_cast<int>(bmp.size()));
  EXPECT_EQ(two.Width(), 2);
  EXPECT_EQ(two.Height(), 1);
  EXPECT_EQ(two.MapOffset(), 54);
  EXPECT_EQ(two.Blue(1, 0), 40);
  EXPECT_EQ(two.Green(1, 0), 50);
  EXPECT_EQ(two.Red(1, 0), 60);
  // Column 2 equals the width and row 1 equals the height; both lie just outside the image and
  // answer 0.
  EXPECT_EQ(two.Red(2, 0), 0);
  EXPECT_EQ(two.Red(0, 1), 0);
  // 8 bits per pixel: size known, colours 0.
  bmp[28] = 8;
  // Byte 28 is the low byte of the bits per pixel. The size is still reported for a depth whose
  // colours are not read.
  const Bitmap eight(bmp.data(), static_cast<int>(bmp.size()));
  EXPECT_EQ(eight.Width(), 2);
  EXPECT_EQ(eight.Red(0, 0), 0);
  // A height the bytes do not hold answers 0 past the data.
  bmp[28] = 24;
  // Byte 22 is the low byte of the height, now 100 while the data still holds a single row. Row 50
  // would lie hundreds of bytes in, whichever end rows are counted from, against 60 bytes in all,
  // so a check against the height alone would not stop the read.
  bmp[22] = 100;
  const Bitmap tall(bmp.data(), static_cast<int>(bmp.size()));
  EXPECT_EQ(tall.Red(0, 50), 0);
}

}  // namespace
