// The case-blind comparisons of the navigation edit helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "support/test_bitmap.h"
#include "unit/startup/main_start.h"

#include "nav/edit/t_nav_edit_draw.h"

// Checks text comparison and drawing helpers by calling them and reading the results back, for
// drawing as pixels in a bitmap laid over a plain vector. The comparison test needs no setup; the
// others run in two fixtures that start the database and the fonts, then lay the bitmap over their
// own store. Language, colour table and icon palette are global state shared between tests, so the
// fixture that changes one puts it back in TearDown. Expected positions are either worked out from
// measured text widths or given as fixed pixel coordinates.
TEST(NavEditDraw, CaseBlindComparisons) {
  struct Case {
    const char* a;
    const char* b;
    U32 length;  // 0xFFFFFFFF: the whole text
    S32 result;
  } cases[] = {
      {"Lake Ontario", "LAKE ONTARIO", 0xFFFFFFFFu, 0},
      {"a", "B", 0xFFFFFFFFu, -1},
      {"B", "a", 0xFFFFFFFFu, 1},
      {"\xC9", "\xE9", 0xFFFFFFFFu, -1},  // accented capitals are not folded
      {"abc", "abcd", 0xFFFFFFFFu, -1},
      {"abcd", "abc", 0xFFFFFFFFu, 1},
      {"abcX", "ABCY", 3, 0},
      {"abcX", "ABCY", 4, -1},
      {"ab", "AB", 10, 0},  // stops at the end of the first text
      {"xa", "Yb", 0, -1},  // a length of 0 still compares the first characters
      {"xa", "Xb", 0, 0},
      {"_", "A", 0xFFFFFFFFu, -1},  // '_' (0x5F) lies below the folded 'a', above 'A'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b + " / " + std::to_string(c.length));
    // The plain comparison takes no length, so only whole-text rows suit it. Those rows also go
    // through the counted form below, which holds the two functions to the same answers.
    if (c.length == 0xFFFFFFFFu) {
      EXPECT_EQ(T_NAV_EDIT_s32StrcmpIgnoreCase(c.a, c.b), c.result);
    }
    EXPECT_EQ(T_NAV_EDIT_s32StrncmpIgnoreCase(c.a, c.b, c.length), c.result);
  }
}

namespace {

constexpr S32 W = 300, H = 60;

class NavEditNames : public ::testing::Test {
 protected:
  // Two 16-bit pixels share each U32, so 300 x 60 pixels need 9000 elements, plus one spare. The
  // bitmap is laid over this memory, so the vector must not be resized during a test.
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  const FONT_DEF* font = nullptr;
  void SetUp() override {
    H_DATABASE_vInit();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    TEST_vBitmapOver(&bitmap, &store, W, H);
    Language(LANGUAGE_ENGLISH);
  }
  void TearDown() override { Language(LANGUAGE_ENGLISH); }
  // The order matters: the setting is written first, the current language is refreshed from it,
  // and only then can the Unicode check pick the matching font. A test that switches language must
  // use the font member afterwards, not an earlier copy.
  void Language(U32 u) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), u, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  }
  // Counts pixels of exactly 0xFFFF, the colour the name tests draw in, so the store must be
  // cleared between draws that are counted separately.
  int Lit() const {
    int n = 0;
    for (int i = 0; i < W * H; i++) n += reinterpret_cast<const U16*>(store.data())[i] == 0xFFFF;
    return n;
  }
};

TEST_F(NavEditNames, DrawnWholeOrNotAtAll) {
  const U32 w = T_NAV_EDIT_u32GetWidthWaypointName(font, "HARBOUR");
  // Guards the cases below, which rely on a real width: with w = 0 the second and third anchors
  // would merely be 299 and 300.
  ASSERT_GT(w, 10u);
  struct Case {
    S32 x;
    bool drawn;
  } cases[] = {{0, true},
               {W - 1 - static_cast<S32>(w), true},   // ends on the right edge
               {W - static_cast<S32>(w), false},      // would run one pixel past it
               {W, false}};                           // anchor right of the clip box
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Without this, pixels from an earlier drawn case would make the two undrawn cases fail.
    std::fill(store.begin(), store.end(), 0u);
    POINT anchor{c.x, 20};
    T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap, 0xFFFF, &anchor, font, "HARBOUR");
    EXPECT_EQ(Lit() > 0, c.drawn);
  }
}

TEST_F(NavEditNames, A16BitLanguageWidensIntoItsOwnBuffer) {
  Language(LANGUAGE_JAPANESE);
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());
  // A 12-character 8-bit name filling its 12-byte field, then the terminator and guard bytes.
  char record[16];
  // Widened to 16 bits, the 12 characters take 24 bytes, more than the 16 of the record. Widening
  // in place would therefore change the name or the guard bytes, which the final memcmp would
  // show.
  std::memcpy(record, "TWELVE_CHARS", 12);
  record[12] = '\0';
  record[13] = record[14] = record[15] = static_cast<char>(0xA5);
  char before[16];
  std::memcpy(before, record, sizeof record);
  POINT anchor{2, 20};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap, 0xFFFF, &anchor, font, record);
  EXPECT_GT(Lit(), 0);
  EXPECT_EQ(std::memcmp(record, before, sizeof record), 0);
}

TEST_F(NavEditNames, PresetCodesMeasureAsTheirText) {
  Language(LANGUAGE_SIMPLIFIED_CHINESE);
  // The bytes are read in pairs, high byte first: 0xFDD3 is the preset code, 0x0041 the letter A
  // and 0x0000 the end. The casts are needed because 0xFD does not fit a signed char, and braces
  // refuse a narrowing constant.
  const char beverage[] = {static_cast<char>(0xFD), static_cast<char>(0xD3), 0, 'A', 0, 0};
  const char none[] = {static_cast<char>(0xFD), static_cast<char>(0xFF), 0, 'A', 0, 0};
  const char rest[] = {0, 'A', 0, 0};
  const U32 wRest = G_STRING_u32GetWidth(font, rest);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(font, beverage),
            G_STRING_u32GetWidth(font, T_NAV_EDIT_sGetChineseWyptType(3)->sName[LANGUAGE_SIMPLIFIED_CHINESE]) + wRest);
  // Code 0xFDFF has an entry but no name, so it counts as 2 pixels instead of a text width; entry
  // 30 below is that code, and index 31 yields null.
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(font, none), 2 + wRest);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(3)->u16Id, 0xFDD3);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(30)->sName, nullptr);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(30)->u16Id, 0xFDFF);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(31), nullptr);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthChineseWypt(font, 0xFDFF), 2u);
}

}  // namespace

namespace {

// The dialog pieces on a 1024 x 480 bitmap with distinct colour-table entries.
class NavEditDialogPieces : public ::testing::Test {
 protected:
  static constexpr S32 BW = 1024, BH = 480;
  std::vector<U32> store = std::vector<U32>(BW * BH / 2 + 1);
  BITMAP bitmap = {};
  COLOR saved[256] = {};
  void SetUp() override {
    H_DATABASE_vInit();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    TEST_vBitmapOver(&bitmap, &store, BW, BH);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    for (int i = 0; i < 256; i++) saved[i] = gCOLOR_pcolColorTable[i];
    // Each entry gets its own value, so a pixel tells which entry painted it: 0x40EE is entry 238.
    // The icon colours start at 0x7000, clear of this range, and none is 0, which leaves 0 to mean
    // untouched.
    for (int i = 0; i < 256; i++) gCOLOR_pcolColorTable[i] = static_cast<COLOR>(0x4000 + i);
    for (int i = 0; i < 16; i++) s_aIconPalette[i] = static_cast<COLOR>(0x7000 + i);
    G_ICON_vSetIconPalette(s_aIconPalette);
  }
  static inline COLOR s_aIconPalette[16] = {};
  void TearDown() override {
    for (int i = 0; i < 256; i++) gCOLOR_pcolColorTable[i] = saved[i];
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  }
  // Rows are stored top first while y counts up from the bottom, hence the flip: px(100, 200)
  // reads index 279 * 1024 + 100. Coordinates are not checked, so they must lie inside the bitmap.
  U16 px(S32 x, S32 y) const { return reinterpret_cast<const U16*>(store.data())[(BH - 1 - y) * BW + x]; }
  int Count(COLOR c) const {
    int n = 0;
    for (int i = 0; i < BW * BH; i++) n += reinterpret_cast<const U16*>(store.data())[i] == c;
    return n;
  }
  // Leftmost column holding a pixel of colour c, -1 for none.
  S32 Leftmost(COLOR c) const {
    // Columns form the outer loop, so the first match is the leftmost whatever its row.
    for (S32 x = 0; x < BW; x++)
      for (S32 y = 0; y < BH; y++)
        if (px(x, y) == c) return x;
    return -1;
  }
};

TEST_F(NavEditDialogPieces, TitleBoxWidthAndPlace) {
  struct Case {
    U32 title;
    S32 bitmap;
    U32 box;
  } cases[] = {{100, 1024, 456}, {416, 1024, 456}, {417, 1024, 456}, {418, 1024, 457},
               {600, 1024, 639}, {985, 1024, 1024}, {470, 500, 500}, {470, 400, 456}};
  // The rows fit title + 39, cut to the bitmap width and then raised to at least 456: 418 gives
  // 457, 470 on 500 gives 500. The minimum comes last, as 470 on 400 still gives 456.
  for (const Case& c : cases) EXPECT_EQ(T_NAV_u32TitleBoxWidth(c.title, c.bitmap), c.box) << c.title << " " << c.bitmap;
  // A short title: the 456-pixel box at x = (1024 - 160 - 456) / 2 + 160 = 364, y 410 to 459,
  // framed in entry 32 and filled in 238; the title in 35.
  T_NAV_vDrawTitleBoxString(&bitmap, "Edit Waypoint");
  const COLOR frame = 0x4000 + 32, fill = 0x4000 + 238, text = 0x4000 + 35;
  EXPECT_EQ(px(364, 410), frame);
  EXPECT_EQ(px(364 + 455, 459), frame);
  EXPECT_EQ(px(363, 410), 0);
  EXPECT_EQ(px(364 + 456, 459), 0);
  EXPECT_EQ(px(365, 411), fill);
  EXPECT_EQ(px(364 + 454, 458), fill);
  const S32 w17 = static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr, "Edit Waypoint"));
  EXPECT_NEAR(Leftmost(text), (1024 - 160 - w17) / 2 + 160, 3);
}

// Wider than the bitmap minus 38 pixels: measured and drawn again in the 14-point font.
TEST_F(NavEditDialogPieces, ALongTitleTakesTheSmallerFont) {
  const char* title = "Waypoint Proximity Alarm Distance Settings For Every Saved Waypoint Of This Unit";
  const S32 w17 = static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr, title));
  const S32 w14 = static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size14_font_def_ptr, title));
  ASSERT_GE(w17, BW - 38);
  // Centring halves the difference, so the two fonts would start more than 20 pixels apart, well
  // beyond the tolerance of 3 used below.
  ASSERT_GT(w17 - w14, 40);
  T_NAV_vDrawTitleBoxString(&bitmap, title);
  EXPECT_NEAR(Leftmost(0x4000 + 35), (1024 - 160 - w14) / 2 + 160, 3);
}

TEST_F(NavEditDialogPieces, ScrollTabOnlyWithADirection) {
  T_NAV_vDrawScrollTab(&bitmap, 100, 200, 300, FALSE, FALSE);
  EXPECT_EQ(Count(0), BW * BH) << "nothing, not even the line";
  struct Case {
    BOOLEAN up, down;
    const ICON* icon;
  } cases[] = {{TRUE, TRUE, &Yv_Torva_Footer_Both}, {TRUE, FALSE, &Yv_Torva_Footer_Up},
               {FALSE, TRUE, &Yv_Torva_Footer_Down}};
  for (const Case& c : cases) {
    std::fill(store.begin(), store.end(), 0u);
    T_NAV_vDrawScrollTab(&bitmap, 100, 200, 300, c.up, c.down);
    EXPECT_EQ(px(100, 200), 0x4000 + 236);
    EXPECT_EQ(px(400, 200), 0x4000 + 236);
    EXPECT_EQ(px(401, 200), 0);
    // The icon hangs below the line, centred in the width: compare with the icon put there.
    std::vector<U32> other(store.size(), 0u);
    BITMAP ref = {};
    TEST_vBitmapOver(&ref, &other, BW, BH);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(c.icon)), ih = static_cast<S32>(G_ICON_u32GetHeight(c.icon));
    // With y counting upwards, subtracting the icon height puts its top row at 199, just under the
    // line at 200.
    POINT at{100 + (300 - iw) / 2, 200 - ih};
    G_ICON_vPut(&ref, c.icon, &at);
    const auto* a = reinterpret_cast<const U16*>(store.data());
    const auto* b = reinterpret_cast<const U16*>(other.data());
    int same = 0, lit = 0;
    int below = 0;
    // Only pixels lit in the reference are compared, so the line itself does not disturb the
    // match. The loop also covers the two spare pixels past the bitmap, which stay 0 and add
    // nothing.
    for (size_t i = 0; i < other.size() * 2; i++) {
      lit += b[i] != 0;
      same += b[i] != 0 && a[i] == b[i];
      below += b[i] != 0 && static_cast<S32>(BH - 1 - i / BW) < 200;
    }
    // An icon that drew nothing would satisfy both equalities below with 0 on each side.
    EXPECT_GT(lit, 0);
    EXPECT_EQ(same, lit);
    EXPECT_EQ(below, lit) << "the icon hangs below the line";
    (void)ih;
  }
}

TEST_F(NavEditDialogPieces, UpAndDownTab) {
  POINT at{100, 100};
  T_NAV_vDrawMoreDownTab(&bitmap, &at, TRUE, FALSE);
  const COLOR arrow = 0x4000 + 130;
  // The up triangle: rows 105 to 110, the first from x 105 to 127, each 2 shorter at each end.
  EXPECT_EQ(px(105, 105), arrow);
  EXPECT_EQ(px(127, 105), arrow);
  // Five rows up, the left end has moved from 105 to 105 + 2 * 5 = 115, so 114 is already outside.
  EXPECT_EQ(px(115, 110), arrow);
  EXPECT_NE(px(114, 110), arrow);
  EXPECT_EQ(px(159, 114), 0x4000 + 128);
  EXPECT_EQ(px(131, 110), 0x4000 + 129) << "no down triangle";
  // The store is not cleared here, so the last check also shows that this call paints over the
  // earlier up triangle.
  T_NAV_vDrawMoreDownTab(&bitmap, &at, FALSE, TRUE);
  EXPECT_EQ(px(131, 110), arrow);
  EXPECT_EQ(px(153, 110), arrow);
  // The down triangle narrows the other way: from 131 in row 110 to 131 + 10 = 141 in row 105.
  EXPECT_EQ(px(141, 105), arrow);
  EXPECT_EQ(px(105, 105), 0x4000 + 129) << "no up triangle";
}

}  // namespace
