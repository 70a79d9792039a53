// Area, line and point definitions, vector options, colour tables, theme names and overrides.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/wex_board.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

// One block of the given kind and data, read back through the reader.
template <class T>
T s_Typed(uint16_t id, const WexBytes& data) {
  // A default header takes 168 bytes, so the block put after it starts at offset 168, where it is
  // read below.
  WexBytes file = WEX_HeaderBytes(WEX_HEADER_FIELDS{});
  // Neither compressed nor linked to a next block.
  const WexBytes h = WEX_BlockHeaderBytes(id, 0, static_cast<int32_t>(data.size()), 0);
  file.insert(file.end(), h.begin(), h.end());
  file.insert(file.end(), data.begin(), data.end());
  EXPECT_TRUE(TEST_bWexPut("/tmp/wp/block.wex", file));
  WexFile f;
  EXPECT_TRUE(f.Check("/tmp/wp/block.wex"));
  WexBlockPtr b = f.Read(168);
  // The block is moved into the typed one, which the tests go on using after the reader has gone
  // out of scope.
  return T(std::move(*b));
}

// Negative words keep their two's complement bits through the cast.
WexBytes s_Words(std::initializer_list<int32_t> words) {
  WexBytes b;
  for (int32_t w : words) WEX_vPut32(b, static_cast<uint32_t>(w));
  return b;
}

template <class F>
std::string s_Message(F f) {
  // Three outcomes stay distinct: the text of a WexException, "(other)" for a different exception,
  // and an empty string when nothing was thrown. A missing throw thus fails the comparison instead
  // of passing unnoticed.
  try {
    f();
  } catch (const WexException& e) {
    return e.what();
  } catch (...) {
    return "(other)";
  }
  return "";
}

TEST(WexPresentation, ColourTables) {
  // The first word is the theme name index and the rest are colours, so a single word is a valid
  // table of no colours.
  const auto empty = s_Typed<WexColorTableBlock>(768, s_Words({7}));
  EXPECT_EQ(empty.ThemeNameIndex(), 7u);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(s_Message([&] { empty.AtIndex(0); }), "Invalid color table index 0");
  // With no bytes at all there is no index to read, and the result is 0xFFFFFFFF, no theme.
  const auto none = s_Typed<WexColorTableBlock>(768, {});
  EXPECT_EQ(none.ThemeNameIndex(), 0xFFFFFFFFu);
  const auto table = s_Typed<WexColorTableBlock>(768, s_Words({3, 0x00FF8040, 0x00102030}));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.AtIndex(0), 0x00FF8040u);
  EXPECT_EQ(table.AtIndex(1), 0x00102030u);
  EXPECT_EQ(s_Message([&] { table.AtIndex(2); }), "Invalid color table index 2");
  EXPECT_EQ(s_Message([&] { table.AtIndex(-1); }), "Invalid color table index -1");
  // Colours are cut to 5 bits of red, 6 of green and 5 of blue. For 0x00FF8040: 255 >> 3 = 31, 128
  // >> 2 = 32 and 64 >> 3 = 8, which gives 0xF800 + 0x0400 + 0x0008 = 0xFC08.
  const std::pair<uint32_t, COLOR> pixels[] = {{0x00FF8040, 0xFC08}, {0x00FFFFFF, 0xFFFF}, {0, 0},
                                               {0x000000FF, 0x001F}, {0x0000FF00, 0x07E0}, {0x00FF0000, 0xF800}};
  for (const auto& [c, p] : pixels) EXPECT_EQ(WexColorToPixel(c), p) << std::hex << c;
}

TEST(WexPresentation, DefinitionRecords) {
  // The first two words are the header size and the record size in bytes. Six words are 24 bytes,
  // so (24 - 8) / 8 = 2 records, and record 1 holds the words 3 and 4.
  const auto areas = s_Typed<WexAreaDefinitionBlock>(773, s_Words({8, 8, 1, 2, 3, 4}));
  EXPECT_EQ(areas.Count(), 2);
  EXPECT_EQ(areas.AtIndex(1).TextIndex, 3);
  EXPECT_EQ(areas.AtIndex(1).ColorIndex, 4);
  EXPECT_EQ(s_Message([&] { areas.AtIndex(2); }), "definition out of range");
  EXPECT_EQ(s_Message([&] { areas.AtIndex(-1); }), "definition out of range");

  const auto lines = s_Typed<WexLineDefinitionBlock>(772, s_Words({8, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(lines.Count(), 2);
  const WexLineDefinition l = lines.AtIndex(1);
  EXPECT_EQ(l.TextIndex, 6);
  EXPECT_EQ(l.ColorIndex, 7);
  EXPECT_EQ(l.Thickness, 8);
  EXPECT_EQ(l.BackgroundColorIndex, 9);
  EXPECT_EQ(l.BackgroundThickness, 10);
  // Records addressed by the header's sizes: 24-byte records after a 12-byte header.
  const auto wide = s_Typed<WexLineDefinitionBlock>(772, s_Words({12, 24, 0, 1, 2, 3, 4, 5, 99, 11, 12, 13, 14, 15, 99}));
  // Record 1 starts at byte 12 + 24 = 36, the tenth word, which is 11. The 99 closing each record
  // is extra space that a reader assuming 20-byte records would step into.
  EXPECT_EQ(wide.AtIndex(1).TextIndex, 11);
  EXPECT_EQ(wide.AtIndex(1).BackgroundThickness, 15);
  // HeaderSize 64 on a 48-byte block: the count stays as computed, the record is refused.
  const auto shifted = s_Typed<WexLineDefinitionBlock>(772, s_Words({64, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(shifted.Count(), 2);
  // Record 0 would begin at byte 64 of 48, so an index below Count() is not enough: AtIndex must
  // also check the record against the block's end.
  EXPECT_EQ(s_Message([&] { shifted.AtIndex(0); }), "definition out of range");

  const auto points = s_Typed<WexPointDefinitionBlock>(771, s_Words({8, 12, 1, 2, 0x10, 3, 4, 0x0F}));
  EXPECT_EQ(points.Count(), 2);
  EXPECT_EQ(points.AtIndex(0).IconIndex, 2);
  EXPECT_TRUE(points.AtIndex(0).LinkTextAndIcon());
  // 0x0F sets the four bits below 0x10, which shows that only the bit 0x10 links text and icon.
  EXPECT_FALSE(points.AtIndex(1).LinkTextAndIcon());
  EXPECT_EQ(s_Message([&] { points.AtIndex(2); }), "definition out of range");
}

// The old record is 8 bytes with two values, the newer one 16 bytes with four. Values the old one
// lacks must read as -1 or 0xFFFFFFFF, not as bytes beyond the record.
TEST(WexPresentation, VectorOptionsBothLayouts) {
  const auto old = s_Typed<WexVectorOptionsBlock>(774, s_Words({8, 8, 5, 6}));
  EXPECT_TRUE(old.OldVectorOptionsStruct());
  EXPECT_EQ(old.BackgroundColorIndex(), 5);
  EXPECT_EQ(old.SoundingRadius(), 6);
  EXPECT_EQ(old.SoundingTextIndex(), -1);
  EXPECT_EQ(old.QueryThemeName(), 0xFFFFFFFFu);
  const auto now = s_Typed<WexVectorOptionsBlock>(774, s_Words({8, 16, 5, 6, 7, 8}));
  EXPECT_FALSE(now.OldVectorOptionsStruct());
  EXPECT_EQ(now.QueryThemeName(), 7u);
  EXPECT_EQ(now.SoundingTextIndex(), 8);
  // Options whose header points past the block.
  const auto past = s_Typed<WexVectorOptionsBlock>(774, s_Words({100, 16, 5, 6, 7, 8}));
  // Building the block succeeds even with a header size of 100 in 24 bytes; the exception comes
  // when a value is asked for.
  EXPECT_EQ(s_Message([&] { past.BackgroundColorIndex(); }), "definition out of range");
}

TEST(WexPresentation, ThemeNamesAndOverrides) {
  WexWriter w;
  std::string error;
  ASSERT_TRUE(WEX_bParseDescription("theme Day\ncolour 0 0x000000\nendtheme\ntheme Night\ncolour 0 0x101010\nendtheme\n"
                                    "featuredef buoy type=general point=0 text:int:text pt:int:point ln:int:line ar:int:area\n"
                                    "featuredef rock type=general point=1\n"
                                    "feature buoy text=4 pt=5 ln=6 ar=7\n"
                                    "feature rock\n",
                                    "test", ".", &w, &error))
      << error;
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wp/themes.wex", w.Build()));
  WexFile f;
  f.Open("/tmp/wp/themes.wex");
  ASSERT_EQ(f.themeNameIndices.size(), 2u);
  EXPECT_EQ(f.getThemeNameIndex("Day"), 1u);
  EXPECT_EQ(f.getThemeNameIndex("Night"), 2u);
  // An unknown name gives 0xFFFFFFFF, and the colour table lookup below answers that value with
  // the first theme, Day. A real but unmatched index such as 9 gives a null pointer instead.
  EXPECT_EQ(f.getThemeNameIndex("Dusk"), 0xFFFFFFFFu);
  EXPECT_EQ(f.ReadColorTableBlock(2)->AtIndex(0), 0x101010u);
  EXPECT_EQ(f.ReadColorTableBlock(0xFFFFFFFFu)->ThemeNameIndex(), 1u);
  EXPECT_FALSE(f.ReadColorTableBlock(9));
  const WexFeature buoy = f.featureTablePtr->AtIndex(0);
  const WexFeature rock = f.featureTablePtr->AtIndex(1);
  // Each override comes from the feature's own attribute of the matching type, text, point, line
  // or area, and the stored number is returned as it is.
  EXPECT_EQ(f.findOverrideTextDefinition(buoy), 4);
  EXPECT_EQ(f.findOverridePointDefinition(buoy), 5);
  EXPECT_EQ(f.findOverrideLineDefinition(buoy), 6);
  EXPECT_EQ(f.findOverrideAreaDefinition(buoy), 7);
  EXPECT_EQ(f.findOverrideTextDefinition(rock), -1);
  // The rock's definition names point 1, yet the answer is -1: the override lookup does not fall
  // back to the feature definition.
  EXPECT_EQ(f.findOverridePointDefinition(rock), -1);
}

}  // namespace
