// Opening a card: the set-up record, grid definitions and their limits, flags, parameters and
// their ranges, the depth-symbol lists. Files written byte by byte.
#include <gtest/gtest.h>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"

namespace {

class Card : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    g_saved = g_ClParams;
    card_ = freshCard("card");
    grids_ = {LAKE_GridOver(1, 500000, 3000000, 501000, 3001000, 8, 32)};
  }
  void TearDown() override {
    QSVToYvClose();
    g_ClParams = g_saved;
    READ_BUFFER_SIZE = g_ClParams.READBUF;
    LakeTest::TearDown();
  }
  void writeSetup(const LakeBytes& setup) {
    write(folder(card_) + "setup.bin", setup);
    write(folder(card_) + "mngrddef.bin", LAKE_GridDefBytes(grids_, flags_));
  }
  int open() {
    char name[13];
    return QSVToYvInit(folder(card_).c_str(), name);
  }
  std::string card_;
  std::vector<LakeGrid> grids_;
  std::vector<uint32_t> flags_;
  CL_PARAMS g_saved{};
};

// The 24-byte record written out by hand: zone 17, layer 40, "mn", 'C', "HAND CARD".
const LakeBytes kSetup24 = {17, 0, 0, 0, 40, 0, 0, 0, 'm', 'n', 'C', 0, 'H', 'A', 'N', 'D', ' ', 'C', 'A', 'R', 'D', 0, 0, 0};

TEST_F(Card, TheSetUpRecordAndItsHemisphereForms) {
  EXPECT_EQ(LAKE_SetupBytes(17, 40, "mn", 'C', "HAND CARD"), kSetup24);
  writeSetup(kSetup24);
  char name[13];
  ASSERT_EQ(QSVToYvInit(folder(card_).c_str(), name), 17);
  EXPECT_STREQ(name, "HAND CARD");
  EXPECT_STREQ(MapPrefix, "mn");
  EXPECT_EQ(MaxSubFileID, 'C');
  EXPECT_EQ(MaxDepthLayer, 40);
  EXPECT_EQ(QsvYv_lGetUtmZoneHemisphere(), 1);
  struct Case {
    LakeBytes extra;
    long hemisphere;
  } cases[] = {{{0, 0, 0, 0}, 0}, {{0xEE}, 1}, {{0xEE, 0, 0, 0, 0}, 0}, {{0xEE, 2, 0, 0, 0, 0x77}, 2}};
  for (const Case& c : cases) {
    LakeBytes b = kSetup24;
    b.insert(b.end(), c.extra.begin(), c.extra.end());
    writeSetup(b);
    ASSERT_EQ(open(), 17);
    EXPECT_EQ(QsvYv_lGetUtmZoneHemisphere(), c.hemisphere) << c.extra.size() << " extra bytes";
  }
}

TEST_F(Card, ZoneZeroAndMissingFilesDoNotOpen) {
  LakeBytes b = kSetup24;
  b[0] = 0;
  writeSetup(b);
  EXPECT_EQ(open(), 0);
  writeSetup(LakeBytes(kSetup24.begin(), kSetup24.begin() + 23));
  EXPECT_EQ(open(), 0);
  std::filesystem::remove(host(folder(card_) + "mngrddef.bin"));
  write(folder(card_) + "setup.bin", kSetup24);
  EXPECT_EQ(open(), 0);
}

TEST_F(Card, GridDefinitionsWrittenByHand) {
  LakeBytes g = {1, 0, 0, 0,                            // one grid
                 7, 0, 0, 0,   0x20, 0xA1, 7, 0,        // id 7, min x 500000
                 0xC0, 0xC6, 0x2D, 0, 0x08, 0xA5, 7, 0, // min y 3000000, max x 501000
                 0xA8, 0xCA, 0x2D, 0, 0, 1, 0, 0,       // max y 3001000, width 256
                 0, 1, 0, 0, 4, 0, 0, 0,                // height 256, 4 columns
                 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x40,  // 4 rows, 8.0 m/px
                 0xC3, 0xE4, 0x73, 0x7F, 0x3C, 0x1B, 0x8C, 0};  // the two flag words
  LakeGrid grid{7, 500000, 3000000, 501000, 3001000, 256, 256, 4, 4, 8.0};
  EXPECT_EQ(LAKE_GridDefBytes({grid}, {0x7F73E4C3u, 0x008C1B3Cu}), g);
  write(folder(card_) + "setup.bin", kSetup24);
  write(folder(card_) + "mngrddef.bin", g);
  write(folder(card_) + "mn7A.bin", LakeBytes(30));
  ASSERT_EQ(open(), 17);
  ASSERT_EQ(NumGrids, 1);
  EXPECT_EQ(GridDefs[0].GridID, 7);
  EXPECT_EQ(GridDefs[0].GridMaxY, 3001000);
  EXPECT_EQ(GridDefs[0].nGridRow, 4);
  EXPECT_DOUBLE_EQ(GridDefs[0].MetersPerPixel, 8.0);
  EXPECT_EQ(GridDefsValid[0], 1);
  EXPECT_EQ(isFTCChip, 1);
  EXPECT_EQ(isMetricEncoded, 1);
  EXPECT_TRUE(IsSoundmeshMetric());
  g.resize(g.size() - 8);  // no flag words
  write(folder(card_) + "mngrddef.bin", g);
  ASSERT_EQ(open(), 17);
  EXPECT_EQ(isFTCChip, 0);
  EXPECT_EQ(isMetricEncoded, 0);
}

TEST_F(Card, GridCountsAndUnusableGrids) {
  // 19 grids overrun the table: the card does not open.
  grids_.assign(19, grids_[0]);
  writeSetup(kSetup24);
  EXPECT_EQ(open(), 0);
  // A count the file does not hold.
  write(folder(card_) + "mngrddef.bin", LAKE_GridDefBytes({grids_[0]}, {}, 3));
  EXPECT_EQ(open(), 0);
  // Width 0, rows 0 and a negative column count: the card opens, the grids are never chosen.
  grids_.assign(4, LAKE_GridOver(1, 500000, 3000000, 501000, 3001000, 8, 32));
  grids_[1].cellW = 0;
  grids_[2].rows = 0;
  grids_[3].cols = -3;
  writeSetup(kSetup24);
  ASSERT_EQ(open(), 17);
  EXPECT_EQ(GridUsable[0], 1);
  for (int i = 1; i < 4; i++) {
    EXPECT_EQ(GridUsable[i], 0) << i;
    EXPECT_EQ(GridDefsValid[i], 0) << i;
  }
}

TEST_F(Card, ParametersAndTheirRanges) {
  writeSetup(kSetup24);
  writeText(folder(card_) + "YvParm.txt",
            "CITYTS=16\r\nHDC=255 0 0\r\nLAKETC=0x10 020 3\r\nSDF=2147483647\r\nREADBUF=-5\r\nMXCTLS=12\r\nDDF=9999999999\r\n");
  ASSERT_EQ(open(), 17);
  EXPECT_EQ(g_ClParams.CityTextSize, 16);
  const U32 hdc = g_ClParams.HazardDepthColor;
  const U8 bytes[4] = {static_cast<U8>(hdc), static_cast<U8>(hdc >> 8), static_cast<U8>(hdc >> 16), static_cast<U8>(hdc >> 24)};
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 255);
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(g_ClParams.LakeTextColor, 16u + 16u * 256 + 3u * 65536);  // hexadecimal and octal
  EXPECT_EQ(g_ClParams.SameDepthFilterBase, 300);  // out of range: the default stays
  EXPECT_EQ(g_ClParams.DiffDepthFilterBase, 48);
  EXPECT_EQ(g_ClParams.READBUF, 1048576);
  EXPECT_EQ(READ_BUFFER_SIZE, 1048576);
  EXPECT_EQ(g_ClParams.MAX_CONTOURLINE_SCALE, 12);
  EXPECT_EQ(g_ClParams.ChartTextSize, 14);  // missing: the default
}

TEST_F(Card, DepthSymbolLists) {
  writeSetup(kSetup24);
  // symls2: min 5, max 7, pairs (10,0) (20,30) (40,0).
  const LakeBytes sym2 = {5, 0, 7, 0, 10, 0, 0, 0, 20, 0, 30, 0, 40, 0, 0, 0};
  EXPECT_EQ(LAKE_SymBytes(5, 7, {{10, 0}, {20, 30}, {40, 0}}), sym2);
  write(folder(card_) + "mnsymls2.bin", sym2);
  write(folder(card_) + "mnsymlst.bin", {5, 0, 6, 0, 1, 2, 3, 4});
  ASSERT_EQ(open(), 17);
  int a = 0, b = 0;
  ASSERT_EQ(ClSymbolDepths(6, &a, &b), 1);
  EXPECT_EQ(a, 20);
  EXPECT_EQ(b, 30);
  EXPECT_EQ(ClSymbolDepths(4, &a, &b), 0);
  EXPECT_EQ(ClSymbolDepths(8, &a, &b), 0);
  // The older list is read only without the newer one.
  std::filesystem::remove(host(folder(card_) + "mnsymls2.bin"));
  ASSERT_EQ(open(), 17);
  ASSERT_EQ(ClSymbolDepths(6, &a, &b), 1);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  // A list that claims more symbols than its file holds keeps what is there.
  write(folder(card_) + "mnsymls2.bin", {0, 0, 0x10, 0x27, 1, 0, 2, 0});
  ASSERT_EQ(open(), 17);
  EXPECT_EQ(nSymDep, 1);
  EXPECT_EQ(ClSymbolDepths(1, &a, &b), 0);
}

TEST_F(Card, TheCardNameWithoutOpening) {
  writeSetup(kSetup24);
  char name[6];
  EXPECT_EQ(QSVGetCardName(folder(card_).c_str(), name, sizeof name), 1);
  EXPECT_STREQ(name, "HAND ");
  EXPECT_EQ(ClChartCardName(card_.c_str(), name, sizeof name), 1);
  EXPECT_EQ(ClChartCardName("/cards/none", name, sizeof name), 0);
  EXPECT_STREQ(name, "");
}

}  // namespace
