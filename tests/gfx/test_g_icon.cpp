// Icons in every storage form, written by hand from their layouts: palette lookup, masks and
// transparent indexes, quarter turns, and the 32-bit icons' way through the image drawers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster_text.h"

namespace {

using raster::TextBitmap;

// A palette of 16 colours that are easy to tell apart, none of them the background.
class IconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 16; i++) m_palette[i] = static_cast<COLOR>(0x1000 + i);
    G_ICON_vSetIconPalette(m_palette);
  }
  void TearDown() override { G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]); }

  // Legend: hex digit c for palette entry c, '.' the background 0.
  raster::Legend Legend() const {
    raster::Legend legend = {{'.', 0x0000}};
    for (int i = 0; i < 16; i++) legend["0123456789ABCDEF"[i]] = m_palette[i];
    return legend;
  }
  COLOR m_palette[16];
};

TEST_F(IconTest, SizesOfNoIcon) {
  EXPECT_EQ(G_ICON_u32GetWidth(nullptr), 0u);
  EXPECT_EQ(G_ICON_u32GetHeight(nullptr), 0u);
  const U8 data[] = {0x12, 0x34, 0x56};
  ICON icon = {data, nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
  EXPECT_EQ(G_ICON_u32GetWidth(&icon), 3u);
  EXPECT_EQ(G_ICON_u32GetHeight(&icon), 2u);
}

TEST_F(IconTest, CodedRingAroundAHole) {
  // 6 x 6: a ring of 3 around a 2 x 2 hole of 0. Marker 1: 14 x 3 (1 8 D 3), 0 0, 4 x 3 (1 3 3),
  // 0 0, 14 x 3 (1 8 D 3).
  const U8 code[] = {0x11, 0x8D, 0x30, 0x01, 0x33, 0x00, 0x18, 0xD3};
  ICON icon = {code, nullptr, 6, 6, ICON_RLE_BUFFERS};
  TextBitmap bitmap(8, 8);
  POINT at = {1, 1};
  G_ICON_vPut(bitmap.get(), &icon, &at);
  EXPECT_EQ(bitmap.rows(Legend()), raster::Rows({"........", ".333333.", ".333333.", ".330033.", ".330033.",
                                                 ".333333.", ".333333.", "........"}));
  int ring = 0, hole = 0;
  for (S32 y = 0; y < 8; y++) {
    for (S32 x = 0; x < 8; x++) {
      ring += bitmap.at(x, y) == m_palette[3];
      hole += bitmap.at(x, y) == m_palette[0];
    }
  }
  EXPECT_EQ(ring, 32);
  EXPECT_EQ(hole, 4);
}

TEST_F(IconTest, TransparentIndexForms) {
  // Form 4: marker 0; 5, 5, F, F, F, 5: nibbles 0 5 5 F F F 5 (three F plain). Form 2: the same
  // pixels uncoded. F is transparent.
  const U8 coded[] = {0x05, 0x5F, 0xFF, 0x50};
  const U8 plain[] = {0x55, 0xFF, 0xF5};
  const U8 transparent = 0xF;
  const COLOR fill = 0x0F0F;
  raster::Legend legend = Legend();
  legend['*'] = fill;
  for (ICON icon : {ICON{coded, &transparent, 3, 2, ICON_RLE_TRANSPARENT_COLOR},
                    ICON{plain, &transparent, 3, 2, ICON_TRANSPARENT_COLOR}}) {
    TextBitmap bitmap(3, 2, fill);
    POINT at = {0, 0};
    G_ICON_vPut(bitmap.get(), &icon, &at);
    EXPECT_EQ(bitmap.rows(legend), raster::Rows({"55*", "**5"})) << icon.eCompression;
    // Without the transparent byte nothing is drawn.
    icon.pMask = nullptr;
    TextBitmap none(3, 2, fill);
    G_ICON_vPut(none.get(), &icon, &at);
    EXPECT_EQ(none.rows(legend), raster::Rows({"***", "***"})) << icon.eCompression;
  }
}

TEST_F(IconTest, MaskedFormsAndRowsThatBeginInALowNibble) {
  // 3 x 2, rows "123" and "456"; mask "0F0" and "00F" (F transparent). Row 1 of the unpadded
  // forms begins in the low nibble of byte 1.
  const U8 unpadded[] = {0x12, 0x34, 0x56};
  const U8 unpaddedMask[] = {0x0F, 0x00, 0x0F};
  // Form 0: a BITMAP of 4-bit pixels, 8 per native word, stride 8 pixels (one word a row).
  U32 words[] = {0x12300000u, 0x45600000u};
  U32 maskWords[] = {0x0F000000u, 0x00F00000u};
  BITMAP padded = {}, paddedMask = {};
  padded.pBuffer = words;
  padded.__u32PixelWidthOfBuffer = 8;
  paddedMask.pBuffer = maskWords;
  paddedMask.__u32PixelWidthOfBuffer = 8;
  // Form 3: picture all 7 (marker 0: 0 5 7), mask coded with marker 1: F 0 F 0 0 0.
  const U8 sevens[] = {0x00, 0x57};
  const U8 codedMask[] = {0x1F, 0x0F, 0x00, 0x00};

  struct Case {
    ICON icon;
    raster::Rows rows;
  } cases[] = {
      {{unpadded, unpaddedMask, 3, 2, ICON_UNPADDED_BUFFERS}, {"1.3", "45."}},
      {{unpadded, nullptr, 3, 2, ICON_UNPADDED_BUFFERS}, {"123", "456"}},
      {{&padded, &paddedMask, 3, 2, ICON_PADDED_BITMAPS}, {"1.3", "45."}},
      {{&padded, nullptr, 3, 2, ICON_PADDED_BITMAPS}, {"123", "456"}},
      {{sevens, codedMask, 3, 2, ICON_RLE_BUFFERS}, {".7.", "777"}},
  };
  for (const Case& c : cases) {
    TextBitmap bitmap(3, 2);
    POINT at = {0, 0};
    G_ICON_vPut(bitmap.get(), &c.icon, &at);
    EXPECT_EQ(bitmap.rows(Legend()), c.rows) << "form " << c.icon.eCompression;
  }
}

TEST_F(IconTest, PaddedRowsSpanWords) {
  // 10 x 1 in form 0 with a stride of 16 pixels: pixels 8 and 9 are in the second word, read
  // by column (nX mod 8) from its top nibble.
  U32 words[] = {0x01234567u, 0x89000000u};
  BITMAP padded = {};
  padded.pBuffer = words;
  padded.__u32PixelWidthOfBuffer = 16;
  ICON icon = {&padded, nullptr, 10, 1, ICON_PADDED_BITMAPS};
  TextBitmap bitmap(10, 1);
  POINT at = {0, 0};
  G_ICON_vPut(bitmap.get(), &icon, &at);
  EXPECT_EQ(bitmap.rows(Legend()), raster::Rows({"0123456789"}));
}

TEST_F(IconTest, QuarterTurnPutPixels) {
  // Width 3, height 2 at (100, 100) turned a quarter clockwise: columns 100 .. 101, rows 98 .. 100.
  const U8 data[] = {0x12, 0x34, 0x56};  // rows "123" (nY 1) and "456" (nY 0)
  ICON icon = {data, nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
  POINT anchor = {100, 100};
  TextBitmap bitmap(104, 104);
  G_ICON_vDecompressAndPutIndirect(bitmap.get(), &icon, &anchor, G_ICON_vRot90PutPixel, nullptr);
  // (nX, nY) at (100 + nY, 100 - nX).
  EXPECT_EQ(bitmap.at(100, 100), m_palette[4]);
  EXPECT_EQ(bitmap.at(101, 100), m_palette[1]);
  EXPECT_EQ(bitmap.at(100, 99), m_palette[5]);
  EXPECT_EQ(bitmap.at(101, 99), m_palette[2]);
  EXPECT_EQ(bitmap.at(100, 98), m_palette[6]);
  EXPECT_EQ(bitmap.at(101, 98), m_palette[3]);
  int drawn = 0;
  for (S32 y = 0; y < 104; y++) {
    for (S32 x = 0; x < 104; x++) {
      if (bitmap.at(x, y) == 0) continue;
      drawn++;
      EXPECT_TRUE(x >= 100 && x <= 101 && y >= 98 && y <= 100) << x << "," << y;
    }
  }
  EXPECT_EQ(drawn, 6);
}

TEST_F(IconTest, RotationsAboutTheAnchor) {
  const U8 data[] = {0x12, 0x34, 0x56};
  ICON icon = {data, nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
  POINT anchor = {4, 4};
  raster::Legend legend = Legend();
  struct Case {
    G_ICON_ROTATION rotation;
    raster::Rows rows;
  } cases[] = {
      {G_ICON_ROTATE_0, {".........", ".........", ".........", "....123..", "....456..", ".........", ".........",
                         ".........", "........."}},
      {G_ICON_ROTATE_90, {".........", ".........", ".........", ".........", "....41...", "....52...", "....63...",
                          ".........", "........."}},
      {G_ICON_ROTATE_180, {".........", ".........", ".........", ".........", "..654....", "..321....", ".........",
                           ".........", "........."}},
      {G_ICON_ROTATE_270, {".........", ".........", "...36....", "...25....", "...14....", ".........", ".........",
                           ".........", "........."}},
      {static_cast<G_ICON_ROTATION>(7), {".........", ".........", ".........", "....123..", "....456..", ".........",
                                         ".........", ".........", "........."}},
  };
  for (const Case& c : cases) {
    TextBitmap bitmap(9, 9);
    G_ICON_vPutRotated(bitmap.get(), &icon, &anchor, c.rotation);
    EXPECT_EQ(bitmap.rows(legend), c.rows) << c.rotation;
  }
}

TEST_F(IconTest, AngleSelectsAQuarterTurnClockwise) {
  const U8 data[] = {0x12, 0x34, 0x56};
  ICON icon = {data, nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
  POINT anchor = {4, 4};
  POINT centre = {50, 50};  // not used for 4-bit icons
  struct Case {
    double angle;
    G_ICON_ROTATION same;
  } cases[] = {{0.7, G_ICON_ROTATE_0},    {0.8, G_ICON_ROTATE_90},   {-1.0, G_ICON_ROTATE_0},
               {3.14, G_ICON_ROTATE_180}, {4.7, G_ICON_ROTATE_270}, {5.6, G_ICON_ROTATE_0},
               {1e300, G_ICON_ROTATE_0},  {NAN, G_ICON_ROTATE_0}};
  for (const Case& c : cases) {
    TextBitmap turned(9, 9), expected(9, 9);
    G_ICON_vPutRotatedAngle(turned.get(), &icon, &anchor, &centre, c.angle);
    G_ICON_vPutRotated(expected.get(), &icon, &anchor, c.same);
    EXPECT_EQ(turned.rows(Legend()), expected.rows(Legend())) << c.angle;
  }
}

TEST_F(IconTest, IndirectDrawingVisitsTopRowFirstAndPassesTheUserWord) {
  const U8 data[] = {0x12, 0xF4};
  const U8 transparent = 0xF;
  ICON icon = {data, &transparent, 2, 2, ICON_TRANSPARENT_COLOR};
  struct Visit {
    S32 x, y;
    COLOR color;
  };
  std::vector<Visit> visits;
  POINT anchor = {0, 0};
  G_ICON_vDecompressAndPutIndirect(
      nullptr, &icon, &anchor,
      [](BITMAP*, const POINT*, S32 nX, S32 nY, COLOR color, void* vpOther) {
        static_cast<std::vector<Visit>*>(vpOther)->push_back({nX, nY, color});
      },
      &visits);
  ASSERT_EQ(visits.size(), 3u);
  EXPECT_EQ(visits[0].x, 0);
  EXPECT_EQ(visits[0].y, 1);
  EXPECT_EQ(visits[0].color, m_palette[1]);
  EXPECT_EQ(visits[1].x, 1);
  EXPECT_EQ(visits[1].y, 1);
  EXPECT_EQ(visits[2].x, 1);
  EXPECT_EQ(visits[2].y, 0);
  EXPECT_EQ(visits[2].color, m_palette[4]);
  // A form outside 0-4 and no icon draw nothing.
  visits.clear();
  ICON other = {data, nullptr, 2, 2, static_cast<ICON_COMPRESSION>(9)};
  auto record = [](BITMAP*, const POINT*, S32, S32, COLOR, void* vpOther) {
    static_cast<std::vector<Visit>*>(vpOther)->push_back({0, 0, 0});
  };
  G_ICON_vDecompressAndPutIndirect(nullptr, &other, &anchor, record, &visits);
  G_ICON_vDecompressAndPutIndirect(nullptr, nullptr, &anchor, record, &visits);
  EXPECT_TRUE(visits.empty());
}

TEST_F(IconTest, ThePaletteIsReadWhenDrawing) {
  const U8 data[] = {0x30};
  const U8 transparent = 0x0;
  ICON icon = {data, &transparent, 1, 1, ICON_TRANSPARENT_COLOR};
  TextBitmap bitmap(1, 1);
  POINT at = {0, 0};
  m_palette[3] = 0xABCD;
  G_ICON_vPut(bitmap.get(), &icon, &at);
  EXPECT_EQ(bitmap.at(0, 0), 0xABCD);
}

TEST_F(IconTest, RgbaIconsBySize) {
  // 59 x 80 half outside the clip rectangle: clipped pixel by pixel. 60 x 60 at the same place:
  // only drawn when wholly inside, so not at all.
  std::vector<U8> tall, square;
  for (int i = 0; i < 59 * 80; i++) tall.insert(tall.end(), {255, 0, 0, 255});
  for (int i = 0; i < 60 * 60; i++) square.insert(square.end(), {255, 0, 0, 255});
  ICON tallIcon = {tall.data(), nullptr, 59, 80, ICON_PNG_IMAGE32};
  ICON squareIcon = {square.data(), nullptr, 60, 60, ICON_PNG_IMAGE32};
  POINT at = {70, 10};
  TextBitmap a(100, 100), b(100, 100);
  G_ICON_vPut(a.get(), &tallIcon, &at);
  G_ICON_vPut(b.get(), &squareIcon, &at);
  int drawnA = 0, drawnB = 0;
  for (S32 y = 0; y < 100; y++) {
    for (S32 x = 0; x < 100; x++) {
      drawnA += a.at(x, y) == 0xF800;
      drawnB += b.at(x, y) == 0xF800;
    }
  }
  EXPECT_EQ(drawnA, 30 * 80);
  EXPECT_EQ(drawnB, 0);
  // Wholly inside, the large one is drawn.
  POINT inside = {20, 20};
  G_ICON_vPut(b.get(), &squareIcon, &inside);
  EXPECT_EQ(b.at(20, 20), 0xF800);
  EXPECT_EQ(b.at(79, 79), 0xF800);
  EXPECT_EQ(b.at(80, 79), 0x0000);
}

TEST_F(IconTest, RgbaIconsTurnOnlyByAngle) {
  std::vector<U8> stream;
  for (int i = 0; i < 4; i++) stream.insert(stream.end(), {255, 255, 255, 255});
  ICON icon = {stream.data(), nullptr, 2, 2, ICON_PNG_IMAGE32};
  POINT anchor = {3, 3};
  POINT centre = {0, 0};
  TextBitmap quarter(6, 6), angle(6, 6);
  G_ICON_vPutRotated(quarter.get(), &icon, &anchor, G_ICON_ROTATE_90);
  EXPECT_EQ(quarter.rows(), raster::Rows({"......", "......", "......", "......", "......", "......"}));
  // By angle the image drawer turns it counterclockwise about the centre: (u, v) to (3 - v, 3 + u).
  G_ICON_vPutRotatedAngle(angle.get(), &icon, &anchor, &centre, M_PI / 2);
  EXPECT_EQ(angle.rows(), raster::Rows({"......", "..##..", "..##..", "......", "......", "......"}));
}

TEST_F(IconTest, NoPaletteDrawsNothing) {
  G_ICON_vSetIconPalette(nullptr);
  const U8 data[] = {0x12};
  ICON icon = {data, nullptr, 2, 1, ICON_UNPADDED_BUFFERS};
  TextBitmap bitmap(2, 1);
  POINT at = {0, 0};
  G_ICON_vPut(bitmap.get(), &icon, &at);
  EXPECT_EQ(bitmap.rows(), raster::Rows({".."}));
}

}  // namespace
