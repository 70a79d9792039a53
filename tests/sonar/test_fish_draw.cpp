// The fish symbols and their drawing: the symbol table, the label texts, and probes of the
// standard, bottom-locked and vertical drawings on a test bitmap against the icons put directly.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "ui/info/u_fonts.h"

namespace {

constexpr S32 W = 1024, H = 600;

// Pixels with a bitmap over them, so two drawings can be compared word by word: one made by the
// drawing code, one with the icons put at their expected places. A word packs two 16-bit pixels,
// hence W x H / 2 words.
struct Surface {
  std::vector<U32> store = std::vector<U32>(W * H / 2, 0);
  BITMAP bmp{};
  Surface() { TEST_vBitmapOver(&bmp, &store, W, H); }
  // The clip rectangle the drawings use for their window.
  Surface& Clip(S32 left, S32 right, S32 bottom, S32 top) {
    // Icons put directly need the same clip as the drawing: a symbol centred on column 500 spans
    // 470 to 530, and the part right of 500 must be cut in both.
    bmp.s32ClipLeft = left;
    bmp.s32ClipRight = right;
    bmp.s32ClipBottom = bottom;
    bmp.s32ClipTop = top;
    return *this;
  }
  // x and y must lie on the surface. Example: (1, 599) is in the top row, i = 1, the high half of
  // word 0.
  COLOR At(S32 x, S32 y) const {
    // y up: logical row y is buffer row H - 1 - y; two pixels a word, the even one low.
    const size_t i = static_cast<size_t>(H - 1 - y) * W + static_cast<size_t>(x);
    const U32 word = store[i / 2];
    return static_cast<COLOR>(i % 2 == 0 ? word & 0xFFFF : word >> 16);
  }
  // Counts words, not pixels. It proves that something was drawn, since two blank surfaces would
  // also compare equal.
  size_t Drawn() const {
    size_t n = 0;
    for (U32 w : store) n += w != 0 ? 1 : 0;
    return n;
  }
};

FISH_TARGET Fish(U32 depth, U8 size, BEAM beam, bool label = false) {
  FISH_TARGET t{};
  t.u32DepthInSamples = depth;
  t.u8Size = size;
  t.beam = beam;
  t.bIdPlusThisFish = label ? TRUE : FALSE;
  return t;
}

// Tests place fish in the history by index: 10 is the newest column and 9 the one before. Fonts
// and icon palette are made ready first, for the labels and the palette icons.
class FishDraw : public ::testing::Test {
 protected:
  std::unique_ptr<FISH_TARGET_HISTORY> history = std::make_unique<FISH_TARGET_HISTORY>();
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    g_u32SpeedOfSoundInWater = 1463;
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    S_ZADIZA_vSetReverseScroll(FALSE);
    S_ZADIZA_vInitialiseHistory(history.get());
    history->u16IndexToMostRecentTargets = 10;
  }
  // The scroll direction is set in the drawing module, not in the history, so it would carry over
  // to later tests.
  void TearDown() override { S_ZADIZA_vSetReverseScroll(FALSE); }
  void Put(U16 index, std::initializer_list<FISH_TARGET> fish) {
    FISH_TARGET_LIST& l = history->Items[index];
    l.u8NumberOfTargets = 0;
    for (const FISH_TARGET& f : fish) l.target[l.u8NumberOfTargets++] = f;
  }
  void Standard(Surface& s, UNIT_TYPE units = U_METRES, BOOLEAN slanted = FALSE) {
    // Columns 0 to 500 and rows 0 to 599 show depths 0 to 600, so one sample is one row.
    S_ZADIZA_vDrawStandardFishHistory(&s.bmp, history.get(), 0, 500, 0, 599, 0, 600, units, 0xFFFF, slanted);
  }
};

TEST_F(FishDraw, SymbolsHaveTheirSizes) {
  struct {
    const ICON* icon;
    U32 w, h;
  } sizes[] = {
      {FishIconsHorizontal[0][0], 49, 25}, {FishIconsHorizontal[0][1], 60, 31}, {FishIconsHorizontal[0][2], 75, 38},
      {FishIconsHorizontal[1][0], 49, 25}, {FishIconsHorizontal[1][1], 61, 31}, {FishIconsHorizontal[1][2], 74, 37},
      {FishIconsHorizontal[2][0], 49, 25}, {FishIconsHorizontal[2][1], 60, 31}, {FishIconsHorizontal[2][2], 75, 38},
      {FishIconsHorizontal[3][0], 49, 25}, {FishIconsHorizontal[3][1], 60, 31}, {FishIconsHorizontal[3][2], 75, 38},
      {FishIconsVertical[2][0], 16, 32},   {FishIconsVertical[2][1], 20, 40},   {FishIconsVertical[3][2], 24, 52},
  };
  for (const auto& s : sizes) {
    ASSERT_NE(s.icon, nullptr);
    EXPECT_EQ(G_ICON_u32GetWidth(s.icon), s.w);
    EXPECT_EQ(G_ICON_u32GetHeight(s.icon), s.h);
  }
  EXPECT_EQ(FishIconsHorizontal[0][1], &MedfishClr_icon);
  EXPECT_EQ(FishIconsHorizontal[3][2], &fish_lcr_icon);
  EXPECT_EQ(FishIconsVertical[0][0], &VertFishS_icon);
  for (U32 k = 0; k < 3; k++) {
    EXPECT_EQ(FishIconsHorizontal[4][k], nullptr);
    EXPECT_EQ(FishIconsVertical[4][k], nullptr);
  }
  EXPECT_EQ(Smfish_icon.eCompression, ICON_PNG_IMAGE32);
  EXPECT_NE(VertFishM_icon.eCompression, ICON_PNG_IMAGE32) << "a palette icon";
}

TEST_F(FishDraw, LabelTexts) {
  // Below 10 the label has one decimal, from 10 on none, and the choice follows the rounded value:
  // 9.96 becomes 10, not 10.0. Metres are converted first, so 3.048 in feet is 10.
  struct {
    double metres;
    UNIT_TYPE units;
    const char* text;
  } cases[] = {{1.0, U_METRES, "1.0"}, {12.3, U_METRES, "12"}, {9.94, U_METRES, "9.9"},
               {9.96, U_METRES, "10"}, {1.0, U_FEET, "3.3"},   {3.048, U_FEET, "10"}};
  for (const auto& c : cases) {
    char text[24];
    S_ZADIZA_vFishLabel(text, sizeof text, c.metres, c.units);
    EXPECT_STREQ(text, c.text) << c.metres;
  }
}

TEST_F(FishDraw, StandardDrawingPutsTheSymbolAtItsDepthAndColumn) {
  // Newest column 10 at screen column 500, the one before at 499; depth 300 of 0-600 samples over
  // rows 599 down to 0 gives y = 599 + 1 - 300 = 300.
  Put(10, {Fish(300, FISH_SIZE_MEDIUM, BEAM_200KHZ)});
  Put(9, {Fish(150, FISH_SIZE_LARGE, BEAM_LF)});
  // None of these four may appear: one is flagged to be ignored, depths 0 and 600 are the window's
  // limits, which are themselves excluded, and BEAM_DI is not drawn here.
  Put(8, {[] {
        FISH_TARGET t = Fish(200, 0, BEAM_200KHZ);
        t.bIgnoreThisFish = TRUE;
        return t;
      }(),
      Fish(0, 0, BEAM_200KHZ), Fish(600, 0, BEAM_200KHZ), Fish(200, 0, BEAM_DI)});
  Surface mine, direct;
  direct.Clip(0, 500, 0, 599);  // the window between the oldest and the newest column
  Standard(mine);
  // The icon is centred on the column and starts one row above the fish's row: x = 500 - 30 = 470,
  // y = 300 + 1 = 301.
  const POINT a = {500 - 61 / 2, 301};
  G_ICON_vPut(&direct.bmp, &Medfish_icon, &a);
  const POINT b = {499 - 75 / 2, 599 + 1 - 150 + 1};
  G_ICON_vPut(&direct.bmp, &LrgfishClr_icon, &b);
  EXPECT_GT(mine.Drawn(), 500u);
  EXPECT_TRUE(mine.store == direct.store) << "ignored, out of range and down-looking fish are not drawn";
}

TEST_F(FishDraw, TheLabelBoxIsBlendedAboveTheSymbol) {
  Put(10, {Fish(300, FISH_SIZE_SMALL, BEAM_200KHZ, true)});
  Surface mine;
  Standard(mine);
  // The box's lower-left corner: column - text width / 2 - 4, y + symbol height + 1.
  char text[24];
  // 300 samples of 26 microseconds are 7800; half the way at 1463 m/s is 5.7 m. The factor 5e-7
  // holds both the halving and the microseconds.
  S_ZADIZA_vFishLabel(text, sizeof text, 1463 * 5e-7 * 300 * 26, U_METRES);
  EXPECT_STREQ(text, "5.7");
  const S32 tw = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, U_FONTS_pBoldFont(14)));
  // 25 is the small symbol's height: the icon fills rows 301 to 325 and the box starts at 326.
  const POINT corner = {500 - tw / 2 - 4, 300 + 25 + 1};
  Surface box;
  POINT at = corner;
  // The same blend onto a blank surface gives the expected colour, so its arithmetic is not
  // repeated here.
  G_BOX_vDrawFilledAlpha(&box.bmp, 14856, &at, 1, 1, 51);
  EXPECT_NE(box.At(corner.x, corner.y), 0);
  EXPECT_EQ(mine.At(corner.x, corner.y), box.At(corner.x, corner.y));
  EXPECT_EQ(mine.At(corner.x - 1, corner.y), 0) << "left of the box";
  EXPECT_EQ(mine.At(corner.x, corner.y - 1), 0) << "below the box";
  // The label's text is drawn in the number colour somewhere in the box.
  bool white = false;
  for (S32 y = corner.y; y < corner.y + 20; y++)
    for (S32 x = corner.x; x < corner.x + tw + 5; x++) white = white || mine.At(x, y) == 0xFFFF;
  EXPECT_TRUE(white);
}

TEST_F(FishDraw, ReverseScrollingStartsOneColumnBeforeTheNewest) {
  Put(10, {Fish(300, FISH_SIZE_MEDIUM, BEAM_200KHZ)});
  Put(9, {Fish(300, FISH_SIZE_SMALL, BEAM_200KHZ)});
  S_ZADIZA_vSetReverseScroll(TRUE);
  Surface mine, direct;
  direct.Clip(0, 500, 0, 599);
  Standard(mine);
  const POINT a = {500 - 49 / 2, 301};
  G_ICON_vPut(&direct.bmp, &Smfish_icon, &a);
  // Used by the wrapped drawing below: index 0 is empty at column 500, index 1043 follows at 499,
  // so x = 499 - 30 = 469.
  const POINT b = {499 - 61 / 2, 301};
  // Column 10 comes 1,043 steps later: beyond the screen's 501 columns.
  EXPECT_TRUE(mine.store == direct.store);
  // The walk wraps from index 0 to 1043.
  S_ZADIZA_vSetReverseScroll(FALSE);
  S_ZADIZA_vInitialiseHistory(history.get());
  Put(0, {});
  Put(1043, {Fish(300, FISH_SIZE_MEDIUM, BEAM_200KHZ)});
  history->u16IndexToMostRecentTargets = 0;
  Surface wrapped, expected;
  expected.Clip(0, 500, 0, 599);
  Standard(wrapped);
  G_ICON_vPut(&expected.bmp, &Medfish_icon, &b);
  EXPECT_TRUE(wrapped.store == expected.store);
}

TEST_F(FishDraw, BottomLockPlacesFishByTheirHeightAboveTheBottom) {
  auto tsu = std::make_unique<FULL_SCREEN_TSU>();
  *tsu = FULL_SCREEN_TSU{};
  // Depth entries and history are walked together: entry 4 belongs to fish column 10 and entry 3
  // to column 9, so each fish is measured against the bottom of its own column.
  tsu->u32NextFreeColumn = 5;  // newest entry 4
  tsu->aTsuStore[4].u32SmoothedDepthInSamples = 400;
  tsu->aTsuStore[3].u32SmoothedDepthInSamples = 420;
  Put(10, {Fish(350, FISH_SIZE_SMALL, BEAM_200KHZ), Fish(520, FISH_SIZE_SMALL, BEAM_200KHZ)});
  Put(9, {Fish(380, FISH_SIZE_LARGE, BEAM_LF)});
  Surface mine, direct;
  direct.Clip(100, 700, 400, 599);  // 200 rows at the top of the screen between the edges
  S_ZADIZA_vDrawBottomLockFishHistory(&mine.bmp, history.get(), tsu.get(), 100, 700, 200, 100, 100, U_METRES, 0xFFFF);
  // 350 over a bottom of 400, 100 samples each side, 200 rows: y = 600 - 200 x 50 / 200 = 550.
  const POINT a = {700 - 49 / 2, 551};
  G_ICON_vPut(&direct.bmp, &Smfish_icon, &a);
  // 380 over 420 one column left: y = 600 - 200 x 60 / 200 = 540.
  const POINT b = {699 - 75 / 2, 541};
  G_ICON_vPut(&direct.bmp, &LrgfishClr_icon, &b);
  EXPECT_TRUE(mine.store == direct.store) << "520 lies beyond the lower range";
}

TEST_F(FishDraw, VerticalDrawingRunsDepthAcrossAndColumnsDown) {
  Put(10, {Fish(50, FISH_SIZE_LARGE, BEAM_SI_LEFT), Fish(20, FISH_SIZE_SMALL, BEAM_SI_RIGHT)});
  Put(9, {Fish(150, FISH_SIZE_SMALL, BEAM_SI_LEFT)});
  // old lies right of young, so depth grows to the right, 200 pixels for 100 samples. Row 500 is
  // the newest column.
  POINT young = {100, 500}, old = {300, 0};
  Surface mine, direct;
  S_ZADIZA_vDrawVerticalFishHistory(history.get(), &mine.bmp, &old, &young, 100, U_METRES, FALSE);
  // x = 100 + depth x 200 / 100 - width; y centred on the row.
  const POINT a = {100 + 100 - 24, 500 - 52 / 2};
  G_ICON_vPut(&direct.bmp, &VertFishL_icon, &a);
  const POINT b = {100 + 40 - 16, 500 - 32 / 2};
  G_ICON_vPut(&direct.bmp, &VertFishS_icon, &b);
  EXPECT_GT(mine.Drawn(), 50u);
  EXPECT_TRUE(mine.store == direct.store) << "150 lies beyond the lower samples";
  // Broadcan: only the first fish of a column, always medium; to the left of young.x the
  // depth runs leftwards.
  POINT young2 = {600, 500}, old2 = {400, 0};
  Surface broad, expected;
  S_ZADIZA_vDrawVerticalFishHistory(history.get(), &broad.bmp, &old2, &young2, 100, U_METRES, TRUE);
  // Leftwards the symbol begins at its depth instead, 600 - 100 + 1 = 501, so no width is taken
  // off. The fish is stored as large but drawn with the medium icon.
  const POINT c = {600 - 200 * 50 / 100 + 1, 500 - 40 / 2};
  G_ICON_vPut(&expected.bmp, &VertFishM_icon, &c);
  EXPECT_TRUE(broad.store == expected.store);
}

TEST_F(FishDraw, AFishSeenInFiveColumnsIsDrawnOnceInTheNewest) {
  // SetUp moved the newest index to 10; this starts the history over before lists are added.
  S_ZADIZA_vInitialiseHistory(history.get());
  for (U32 k = 0; k < 5; k++) {
    FISH_TARGET_LIST l{};
    l.u8NumberOfTargets = 1;
    FISH_TARGET& t = l.target[0];
    // 6 samples are 156 microseconds, about 0.37 feet, so each column continues the fish before
    // it. The newest column holds depth 324, the one place it is drawn: y = 600 - 324 = 276.
    t = Fish(300 + 6 * k, FISH_SIZE_MEDIUM, BEAM_200KHZ);  // within half a foot of the last
    t.u8Peak = 150;
    t.criteria = {20, 250, FALSE, 10, 1000, 100};
    S_ZADIZA_vAddFishTargetListToHistory(history.get(), &l);
  }
  Surface mine, direct;
  direct.Clip(0, 500, 0, 599);
  Standard(mine);
  const POINT a = {500 - 61 / 2, 599 + 1 - 324 + 1};
  G_ICON_vPut(&direct.bmp, &Medfish_icon, &a);
  EXPECT_TRUE(mine.store == direct.store);
}

}  // namespace
