// The bottom-type overlay: codes of a range, cells without data, full updates on a type or
// opacity change, the palettes (decimated ones, start-up tables) and the opacity.
#include <gtest/gtest.h>

#include <string>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "support/livemap_overlay.h"

namespace {

// Checks how bottom-type values from the shared grid become one-byte colour codes in an overlay
// raster, and which colour table goes with them. Tests set cells or descriptor fields, call
// Update, then read the raster, the descriptor and the palette getters. Update compares the
// descriptor with what it last drew, so a repeated call may leave the raster alone, and several
// tests depend on that order. The shared grid is reset before each test.
class BtOverlay : public ::testing::Test {
 protected:
  void SetUp() override { LIVE_vGridReset(); }
  static BOOLEAN Update(LiveBtOverlay& bt, bool frequent = false) {
    return U_MAPGENERATOR_bUpdateBTBuffer(bt.o.get(), frequent ? TRUE : FALSE);
  }
  // Hardness 0..100 with palette 1 (20 colours).
  static void Hardness(BT_OVERLAY* o) {
    o->s32BtType = 1;
    o->m_s32BTBHMinRange = 0;
    o->m_s32BTBHMaxRange = 100;
    o->m_s32BTBHColorPalette = 1;
  }
};

TEST_F(BtOverlay, CodesOfARangeAndCellsWithoutData) {
  LiveBtOverlay bt;
  Hardness(bt.o.get());
  LIVE_vSetBT(10, 20, 0);
  LIVE_vSetBT(11, 20, 993);
  LIVE_vSetBT(12, 20, 5000);
  LIVE_vSetBT(13, 20, -100);
  LIVE_vSetBT(14, 20, -101);
  LIVE_vSetBT(15, 20, 992);
  LIVE_vSetBT(16, 20, 500);
  ASSERT_TRUE(Update(bt));
  const BT_OVERLAY& o = *bt.o;
  // The range of 0 to 100 is held in tenths, and the lower limit RangeMin0 reaches a further 100
  // below it. A code is (value + 100) * 160 / 1000, so 0 gives 16 and -100 gives 0.
  EXPECT_EQ(o.m_s32RangeMin, 0);
  EXPECT_EQ(o.m_s32RangeMax, 1000);
  EXPECT_EQ(o.m_s32RangeMin0, -100);
  EXPECT_EQ(o.m_s32RangeMaxTop, 993);
  EXPECT_EQ(o.s32BTTransparentColorIndex, 20);
  EXPECT_TRUE(o.bValidBT);
  EXPECT_EQ(bt.At(10, 20), 16);
  // From 993 upwards the code is fixed at 175, the last before the no-data code; the formula alone
  // would give 1093 * 160 / 1000 = 174. No data is (20 + 2) * 8 = 176.
  EXPECT_EQ(bt.At(11, 20), 175);
  EXPECT_EQ(bt.At(12, 20), 175);
  EXPECT_EQ(bt.At(13, 20), 0);
  EXPECT_EQ(bt.At(14, 20), 176) << "below the range: nothing";
  EXPECT_EQ(bt.At(15, 20), 1092 * 160 / 1000);
  EXPECT_EQ(bt.At(16, 20), 600 * 160 / 1000);
  EXPECT_EQ(bt.At(500, 500), 176) << "no data after a full update";
  // Byte layout: the first stored row is the southernmost grid row.
  EXPECT_EQ(static_cast<U8>(bt.raster[(1023 - 20) * 1024 + 10]), 16);
  // Incrementally a cell that lost its value keeps its code.
  LIVE_vSetBT(10, 20, -1);
  // The cell now holds -1, which means no value although it lies within -100 to 993. An
  // incremental update skips such cells, while the full one that follows the advance by 2 writes
  // 176.
  LIVE_vAdvance(1, 5, 20, 15, 25);
  ASSERT_TRUE(Update(bt));
  EXPECT_EQ(bt.At(10, 20), 16);
  LIVE_vAdvance(2, 5, 20, 15, 25);
  ASSERT_TRUE(Update(bt));
  EXPECT_EQ(bt.At(10, 20), 176);
}

TEST_F(BtOverlay, TypeOrOpacityChangesRedrawEverything) {
  LiveBtOverlay bt;
  BT_OVERLAY* o = bt.o.get();
  Hardness(o);
  o->m_s32BTVegMinRange = 0, o->m_s32BTVegMaxRange = 100, o->m_s32BTVegColorPalette = 1;
  ASSERT_TRUE(Update(bt));
  // Plants a byte that a redraw would replace, since this empty cell gets 176 or 200 depending on
  // the palette. If 99 is still there, the raster was not redrawn.
  const auto mark = [&] { bt.raster[0] = 99; };
  mark();
  ASSERT_TRUE(Update(bt));
  EXPECT_EQ(bt.raster[0], 99) << "nothing changed";
  o->s32BtType = 2;
  ASSERT_TRUE(Update(bt));
  EXPECT_EQ(static_cast<U8>(bt.raster[0]), (23 + 2) * 8) << "type switch: full update with the vegetation table";
  EXPECT_EQ(o->s32BTTransparentColorIndex, 23);
  mark();
  // The change is far below one step of 255, which shows that the opacity is compared exactly and
  // not after rounding.
  o->m_dBTVegTransparency = 1.0 - 1e-12;
  ASSERT_TRUE(Update(bt));
  EXPECT_NE(bt.raster[0], 99) << "any opacity change";
  mark();
  EXPECT_TRUE(Update(bt, true)) << "frequent mode: nothing done";
  EXPECT_EQ(bt.raster[0], 99);
  // Without valid bottom-type data the raster is still filled with the no-data code, here 200, and
  // the type in use drops to 0 so that it no longer matches type 2.
  ZrShmGrid.bValidBT = FALSE;
  EXPECT_FALSE(Update(bt));
  EXPECT_FALSE(o->bValidBT);
  EXPECT_EQ(o->s32BtTypeInUse, 0);
  EXPECT_EQ(static_cast<U8>(bt.raster[12345]), (23 + 2) * 8);
}

TEST_F(BtOverlay, PalettesAndStartUpTables) {
  LiveBtOverlay bt;  // the start-up tables: hardness ZrpcRedReversedBH, vegetation BtDefault
  // A descriptor that was never updated, so the getters have to answer from the start-up tables.
  BT_OVERLAY none{};
  none.s32BtType = 1;
  EXPECT_EQ(U_MAPGENERATOR_s32GetBTTransparencyColorIndex(&none), 20);
  EXPECT_EQ(U_MAPGENERATOR_pGetBTColor(&none)[0].cColor.r, 250);
  EXPECT_EQ(U_MAPGENERATOR_pGetBTColor(&none)[0].cColor.a, 255);
  none.s32BtType = 2;
  EXPECT_EQ(U_MAPGENERATOR_s32GetBTTransparencyColorIndex(&none), 20);
  EXPECT_EQ(U_MAPGENERATOR_s32GetBTActiveColorNum(&none), 21);
  EXPECT_EQ(U_MAPGENERATOR_pGetBTColor(&none)[0].cColor.g, 255);  // BtDefault's 0,255,255
  // T is the index of the transparent entry, which follows the colours: 20 colours take 0 to 19.
  // The active number, T + 1, counts that entry too.
  struct Case {
    S32 type, palette, T;
    const char* console;
  };
  const Case cases[] = {{1, 1, 20, ""}, {1, 3, 20, ""}, {1, 4, 29, "bt palette decimated, nremoved: 2, 29"},
                        {1, 6, 29, "bt palette decimated, nremoved: 2, 29"}, {1, 9, 20, ""}, {2, 1, 23, ""},
                        {2, 7, 23, ""}, {2, 0, 23, ""}};
  for (const Case& c : cases) {
    LiveBtOverlay b;
    b.o->s32BtType = c.type;
    (c.type == 1 ? b.o->m_s32BTBHColorPalette : b.o->m_s32BTVegColorPalette) = c.palette;
    // The reduction of a long palette is reported on the console, so the output has to be captured
    // around Update.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Update(b));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.o->s32BTTransparentColorIndex, c.T) << c.type << "/" << c.palette;
    EXPECT_EQ(b.o->s32BTActiveColorNumber, c.T + 1);
    if (*c.console != 0) {
      EXPECT_NE(out.find(c.console), std::string::npos) << out;
    }
  }
  // The 31-colour palette keeps its last 29: palette 4 starts at its third colour 0,223,255.
  LiveBtOverlay four;
  four.o->m_s32BTBHColorPalette = 4;
  ASSERT_TRUE(Update(four));
  EXPECT_EQ(four.o->BTColor[0].cColor.g, 223);
  EXPECT_EQ(four.o->BTColor[28].cColor.r, 0);  // the last, black
}

TEST_F(BtOverlay, OpacityPremultipliesTheDescriptorsTable) {
  // o is the opacity as a byte, cut and not rounded: 0.98 * 255 = 249.9 gives 249 and 0.5 gives
  // 127. The weight is separate: 249 is raised to the full 256, while 127 stays. kept is the
  // opacity after limiting, so -0.5 becomes 0.
  struct Case {
    double t;
    int o, weight;
    double kept;
  };
  for (const Case& c : {Case{1.0, 255, 256, 1.0}, Case{0.98, 249, 256, 0.98}, Case{-0.5, 0, 0, 0.0},
                        Case{0.5, 127, 127, 0.5}}) {
    LiveBtOverlay bt;
    Hardness(bt.o.get());
    bt.o->m_dBTBHTransparency = c.t;
    ASSERT_TRUE(Update(bt));
    EXPECT_EQ(bt.o->u16BTTransparency, c.weight) << c.t;
    EXPECT_DOUBLE_EQ(U_MAPGENERATOR_dBTBHTransparency(), c.kept) << c.t;
    // ZrpcRedReversedBH's first colour 250,0,200 premultiplied.
    EXPECT_EQ(bt.o->BTColor[0].cColor.r, 250 * c.o / 255) << c.t;
    // Integer division cuts here as well: at half opacity blue is 200 * 127 / 255 = 99. Alpha
    // holds o itself.
    EXPECT_EQ(bt.o->BTColor[0].cColor.b, 200 * c.o / 255) << c.t;
    EXPECT_EQ(U_MAPGENERATOR_pGetBTColor(bt.o.get())[0].cColor.a, c.o) << c.t;
  }
}

}  // namespace
