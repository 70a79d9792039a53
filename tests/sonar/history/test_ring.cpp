// The ring pictures (write, duplicate, unroll) and the column store's reset and copy.
#include "sonar/history/t_n_history_ring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sstream>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "sonar/history/s_tsu.h"
#include "support/child_process.h"
#include "support/service_fixture.h"

namespace {

// A ring or target of width x height pixels on its own buffer, y up.
struct Bmp {
  // Pixels start at 0, which the tests take to mean not written. The bitmap points into this
  // vector, so a copied Bmp would still draw into the original's buffer.
  std::vector<U32> store;
  BITMAP b{};
  // Two pixels fit in a word; the extra word covers an odd pixel count, which the division would
  // round down.
  Bmp(S32 width, S32 height) : store(static_cast<size_t>(width) * height / 2 + 1) {
    b.pBuffer = store.data();
    b.pixels_wide = b.pixels_wide_full_screen = width;
    b.pixels_high = b.pixels_high_full_screen = height;
    b.s32ClipRight = b.s32ClipRight_full_screen = width - 1;
    b.s32ClipTop = b.s32ClipTop_full_screen = height - 1;
    b.__u32PixelWidthOfBuffer = static_cast<U32>(width);
    b.__u32PixelHeightOfBuffer = static_cast<U32>(height);
  }
  // Pixel at column x, row y (y up: row height - 1 is buffer line 0).
  COLOR& at(S32 x, S32 y) {
    // For 1024 x 600, at(1023, 599) is index 1023 and at(0, 0) is 599 * 1024 = 613376. The result
    // is a reference, so tests also write through it, and nothing checks the range.
    return G_PIXEL_pcolBuffer(&b)[static_cast<size_t>(b.pixels_high_full_screen - 1 - y) * b.__u32PixelWidthOfBuffer + x];
  }
};

class Ring : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    T_N_HISTORY_vSetReverseScroll(FALSE);
    BackGroundColor = 0x1234;
  }
  // The scroll direction is global and one test turns it on. Clearing it here as well keeps it
  // from reaching tests outside this fixture.
  void TearDown() override { T_N_HISTORY_vSetReverseScroll(FALSE); }
};

TEST_F(Ring, WriteWrapsInBothDirections) {
  Bmp ring(1024, 600);
  // The second member is the next free column. Starting at 1023, the write fills the last column
  // and the index wraps to 0.
  SONAR_HISTORY h{&ring.b, 1023, 0};
  std::vector<COLOR> column(600, 7);
  vDrawColumnInHistory(column.data(), &h, 599, 0);
  EXPECT_EQ(h.u16NextFreeColumn, 0);
  EXPECT_EQ(ring.at(1023, 0), 7);
  EXPECT_EQ(ring.at(1023, 599), 7);
  EXPECT_EQ(ring.at(1022, 0), 0);
  // In reverse the index counts down: the write lands in column 0, where the first one left it,
  // and the next free column wraps to 1023.
  T_N_HISTORY_vSetReverseScroll(TRUE);
  column.assign(600, 9);
  vDrawColumnInHistory(column.data(), &h, 599, 0);
  EXPECT_EQ(h.u16NextFreeColumn, 1023);
  EXPECT_EQ(ring.at(0, 300), 9);
}

TEST_F(Ring, ColumnRowsAndBackground) {
  Bmp ring(1024, 600);
  SONAR_HISTORY h{&ring.b, 5, 0};
  std::vector<COLOR> column(300);
  for (U32 i = 0; i < 300; i++) column[i] = static_cast<COLOR>(1000 + i);
  vDrawColumnInHistory(column.data(), &h, 599, 300);
  EXPECT_EQ(ring.at(5, 599), 1000);  // pNewColumn[0] at the upper row
  EXPECT_EQ(ring.at(5, 300), 1299);  // pNewColumn[299] at the lower row
  // Entries run downward from the upper row, so row 450 takes entry 599 - 450 = 149, which is
  // 1149. Rows below the lower row get the background, so nothing of an older column stays there.
  EXPECT_EQ(ring.at(5, 450), 1149);
  for (S32 y = 299; y >= 0; y--) ASSERT_EQ(ring.at(5, y), 0x1234) << y;
  EXPECT_EQ(h.u16NextFreeColumn, 6);
  // An upper row beyond the ring's 300 rows: only rows within it are written.
  Bmp half(1024, 300);
  SONAR_HISTORY hh{&half.b, 0, 0};
  // All entries are equal, so this shows which rows are written but not which entries land in
  // them.
  std::vector<COLOR> tall(600, 3);
  vDrawColumnInHistory(tall.data(), &hh, 599, 0);
  for (S32 y = 0; y < 300; y++) ASSERT_EQ(half.at(0, y), 3) << y;
}

TEST_F(Ring, DuplicateRepeatsTheNewestColumn) {
  Bmp ring(1024, 600);
  SONAR_HISTORY h{&ring.b, 0, 0};
  std::vector<COLOR> column(600);
  for (U32 i = 0; i < 600; i++) column[i] = static_cast<COLOR>(i + 1);
  vDrawColumnInHistory(column.data(), &h, 599, 0);
  // The newest column is the one before the next free one. Here column 0 is copied to column 1 and
  // the index moves to 2, as an ordinary write would move it.
  vDuplicateColumnInHistory(&h);
  EXPECT_EQ(h.u16NextFreeColumn, 2);
  for (S32 y = 0; y < 600; y++) ASSERT_EQ(ring.at(1, y), ring.at(0, y)) << y;
  EXPECT_EQ(ring.at(1, 599), 1);
  EXPECT_EQ(ring.at(2, 599), 0);
}

TEST_F(Ring, UnrollPutsTheNewestAtTheRightEdge) {
  Bmp ring(1024, 600);
  // A pixel holds its column number plus 1, so 0 still means not written. Rows 0, 199, 398 and 597
  // are filled, and the checks read the first and last of them.
  for (S32 x = 0; x < 1024; x++)
    for (S32 y = 0; y < 600; y += 199) ring.at(x, y) = static_cast<COLOR>(x + 1);
  // c is the next free column, w the number of columns and x the target column of the newest. With
  // c 30, w 50 and x 60, column 29 lands at 60 and column 0 at 31, then column 1023 follows at 30
  // and column 1004 at 11; targets 10 and 61 stay 0.
  struct CASE {
    U16 c;
    U32 w, x;
    std::vector<std::pair<S32, COLOR>> expected;  // target x, ring column + 1
  } cases[] = {
      {0, 1024, 1023, {{0, 1}, {500, 501}, {1023, 1024}}},
      {100, 1024, 1023, {{0, 101}, {923, 1024}, {924, 1}, {1023, 100}}},
      {100, 50, 1023, {{974, 51}, {1023, 100}, {973, 0}}},
      {30, 50, 60, {{11, 1005}, {30, 1024}, {31, 1}, {60, 30}, {10, 0}, {61, 0}}},
  };
  for (const CASE& k : cases) {
    Bmp target(1024, 600);
    SONAR_HISTORY h{&ring.b, k.c, 0};
    vCopyHistoryToBitmap(&target.b, &h, k.w, k.x);
    for (const auto& [tx, value] : k.expected) {
      EXPECT_EQ(target.at(tx, 0), value) << k.c << " " << k.w << " " << tx;
      EXPECT_EQ(target.at(tx, 597), value) << k.c << " " << k.w << " " << tx;
    }
  }
}

TEST_F(Ring, ImpossibleUnrollEndsTheProcess) {
  char path[4096];
  HOSTFS_vInit();
  ASSERT_TRUE(HOSTFS_bResolve("/usr/tolvin/FATAL.LOG", path, sizeof path));
  // Neither request can be drawn: the first asks for no columns, and the second would put the
  // oldest of 1024 columns at 1022 - 1023 = -1.
  for (std::pair<U32, U32> wx : {std::pair<U32, U32>{0, 100}, {1024, 1022}}) {
    // The old log is removed before each run, so the message found afterwards must come from this
    // child.
    std::remove(path);
    // The copy ends the process it runs in, so it runs in a child, and the exit status and the log
    // file carry the result back.
    ChildResult r = TEST_RunInChild([wx] {
      Bmp ring(1024, 600), target(1024, 600);
      SONAR_HISTORY h{&ring.b, 0, 0};
      vCopyHistoryToBitmap(&target.b, &h, wx.first, wx.second);
    });
    EXPECT_EQ(r.status, 10) << wx.first;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("error: Invalid Columns/Offset in t_n_history at "), std::string::npos) << ss.str();
  }
}

// A vertical ring (600 columns of 1024 samples): sample i of column c is 7c + i + 1.
struct VerticalRing : Bmp {
  VerticalRing() : Bmp(600, 1024) {
    for (S32 c = 0; c < 600; c++)
      for (S32 i = 0; i < 1024; i++) at(c, 1023 - i) = static_cast<COLOR>(7 * c + i + 1);
  }
  // Repeats the constructor's formula, and the two must change together. Column c + 1 at sample i
  // equals column c at sample i + 7, so one matching pixel does not prove the right column.
  static COLOR value(S32 c, S32 i) { return static_cast<COLOR>(7 * c + i + 1); }
};

TEST_F(Ring, GenericUnrollOfSidePanes) {
  VerticalRing ring;
  const COLOR untouched = 0xFFFF;
  struct CASE {
    // Sample 0 lies at the shallow corner's x and the samples run toward the deep corner, so the
    // order of the two x values decides the direction. The two strip modes split the rows: 0 to 3
    // in one, 4 to 599 in the other.
    const char* name;
    POINT deep, shallow;
    DRAW_HISTORY mode;
    S32 drawnFrom, drawnTo;  // rows
  } cases[] = {
      {"right pane, full", {1023, 0}, {512, 599}, DRAW_HISTORY_FULL, 0, 599},
      {"left pane, full", {0, 0}, {511, 599}, DRAW_HISTORY_FULL, 0, 599},
      {"oldest strip", {1023, 0}, {512, 599}, DRAW_HISTORY_ONLY_OLDEST_STRIP, 0, 3},
      {"except oldest strip", {1023, 0}, {512, 599}, DRAW_HISTORY_EXCEPT_OLDEST_STRIP, 4, 599},
  };
  for (const CASE& k : cases) {
    Bmp target(1024, 600);
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 1024; x++) target.at(x, y) = untouched;
    vCopyHistoryToBitmapGeneric(&target.b, &ring.b, 10, TRUE, &k.deep, &k.shallow, k.mode);
    const S32 step = k.deep.x >= k.shallow.x ? 1 : -1;
    for (S32 y = 0; y < 600; y++) {
      const bool drawn = y >= k.drawnFrom && y <= k.drawnTo;
      // Each row down is one column older. Row 589 gives -1, which wraps to 599, and row 0 gives
      // 10. The 600 is added because % keeps the sign of a negative number.
      const S32 column = ((9 - (599 - y)) % 600 + 600) % 600;  // newest column 9 at the top row
      for (S32 i : {0, 1, 300, 511}) {
        const COLOR expected = drawn ? VerticalRing::value(column, i) : untouched;
        ASSERT_EQ(target.at(k.shallow.x + step * i, y), expected) << k.name << " row " << y << " sample " << i;
      }
    }
    // The other pane is left alone.
    EXPECT_EQ(target.at(step > 0 ? 511 : 512, 300), untouched) << k.name;
  }
}

TEST_F(Ring, GenericUnrollTerrainStandInAndOrientation) {
  VerticalRing ring;
  const POINT deep{1023, 0}, shallow{0, 599};
  // Terrain with both sides: samples 0-508 copied, the rest of the row repeats sample 509.
  T_N_HISTORY_vSetTerrainBothSides(TRUE);
  Bmp target(1024, 600);
  // With 1 as the next free column the newest is column 0, drawn in the top row. The terrain flag
  // is global, so it is turned off again right after the call.
  vCopyHistoryToBitmapGeneric(&target.b, &ring.b, 1, TRUE, &deep, &shallow, DRAW_HISTORY_FULL);
  T_N_HISTORY_vSetTerrainBothSides(FALSE);
  EXPECT_EQ(target.at(508, 599), VerticalRing::value(0, 508));
  EXPECT_EQ(target.at(509, 599), VerticalRing::value(0, 509));
  EXPECT_EQ(target.at(510, 599), VerticalRing::value(0, 509));
  EXPECT_EQ(target.at(1023, 599), VerticalRing::value(0, 509));
  // The 360 unit standing in while not sweeping: the rectangle takes entry 32.
  for (std::pair<BOOLEAN, U32> state : {std::pair<BOOLEAN, U32>{FALSE, 2}, {TRUE, 1}}) {
    T_N_HISTORY_vSetSweepStandIn(TRUE, state.first, state.second);
    vCopyHistoryToBitmapGeneric(&target.b, &ring.b, 1, TRUE, &deep, &shallow, DRAW_HISTORY_FULL);
    // The target still holds the earlier drawing, so opposite corners show that the fill covers
    // the whole rectangle.
    EXPECT_EQ(target.at(0, 0), gCOLOR_pcolColorTable[32]);
    EXPECT_EQ(target.at(1023, 599), gCOLOR_pcolColorTable[32]);
  }
  T_N_HISTORY_vSetSweepStandIn(TRUE, TRUE, 2);
  vCopyHistoryToBitmapGeneric(&target.b, &ring.b, 1, TRUE, &deep, &shallow, DRAW_HISTORY_FULL);
  EXPECT_EQ(target.at(5, 599), VerticalRing::value(0, 5));
  // Neither SetUp nor TearDown clears this state, so leaving it on would turn later unrolls into
  // plain fills.
  T_N_HISTORY_vSetSweepStandIn(FALSE, FALSE, 0);
  // Newest at the bottom is not drawn: a log line and no pixel.
  Bmp blank(1024, 600);
  FILE* log = std::tmpfile();
  LOG_vSetOutput(log);
  // The shallow corner now lies at y 0 and the deep one at 599, which would put the newest row at
  // the bottom. Both ring orientations are tried.
  const POINT up{0, 599}, down{1023, 0};
  vCopyHistoryToBitmapGeneric(&blank.b, &ring.b, 1, TRUE, &up, &down, DRAW_HISTORY_FULL);
  vCopyHistoryToBitmapGeneric(&blank.b, &ring.b, 1, FALSE, &up, &down, DRAW_HISTORY_FULL);
  // The log is taken off the temporary file before the file is closed, so no later line goes to a
  // closed stream.
  LOG_vSetOutput(nullptr);
  std::rewind(log);
  std::string text;
  for (int ch; (ch = std::fgetc(log)) != EOF;) text.push_back(static_cast<char>(ch));
  std::fclose(log);
  EXPECT_NE(text.find("Fix ME!!!"), std::string::npos) << text;
  EXPECT_NE(text.find("Horizontal: X = 0, Y = 1"), std::string::npos) << text;
  EXPECT_EQ(blank.store, std::vector<U32>(blank.store.size(), 0));
}

TEST_F(Ring, GenericUnrollOfHorizontalRings) {
  Bmp ring(1024, 300);
  for (S32 c = 0; c < 1024; c++)
    for (S32 y = 0; y < 300; y++) ring.at(c, y) = static_cast<COLOR>(c * 3 + y + 1);
  Bmp target(1024, 600);
  // Newest (column 99) at the shallow corner's x 700, older to the left, wrapping.
  const POINT deep{0, 300}, shallow{700, 599};
  // Time runs along x here and depth along y. Target x shows column 99 - (700 - x): 601 gives 0,
  // 600 wraps to 1023, and 0 gives -601, which is column 423. Target row 300 is ring row 0.
  vCopyHistoryToBitmapGeneric(&target.b, &ring.b, 100, FALSE, &deep, &shallow, DRAW_HISTORY_FULL);
  EXPECT_EQ(target.at(700, 300), ring.at(99, 0));
  EXPECT_EQ(target.at(700, 599), ring.at(99, 299));
  EXPECT_EQ(target.at(601, 450), ring.at(0, 150));
  EXPECT_EQ(target.at(600, 450), ring.at(1023, 150));
  EXPECT_EQ(target.at(0, 300), ring.at(1023 - 600, 0));
  EXPECT_EQ(target.at(701, 450), 0);
  EXPECT_EQ(target.at(300, 299), 0);
}

TEST_F(Ring, StoreColumnResetAndCopy) {
  TSU_STORE_COLUMN bare{};
  bare.u8SampleFactor = 9;
  bare.u32SamplesInStore = 77;
  bare.u32SmoothedDepthInSamples = 55;
  bare.Location = {TRUE, 12, 34};
  bare.HeadingSource = HEADING_SOURCE_GPS;
  // The length is set while the buffer pointer is null, so the reset must go by the pointer and
  // not by the length.
  bare.u32TSUDataLength = TSU_DATA_LENGTH;
  S_TSU_vResetColumn(&bare);  // no buffer: nothing to zero
  EXPECT_EQ(bare.au8Data, nullptr);
  EXPECT_EQ(bare.u8SampleFactor, 1);
  EXPECT_EQ(bare.u32SamplesInStore, 0u);
  // The reset is partial: the smoothed depth stays, and the position loses its valid flag but
  // keeps its coordinates.
  EXPECT_EQ(bare.u32SmoothedDepthInSamples, 55u);
  EXPECT_FALSE(bare.Location.bPositionValid);
  EXPECT_EQ(bare.Location.s32LongitudeMM, 12);
  EXPECT_EQ(bare.HeadingSource, HEADING_SOURCE_NO_DATA);

  std::vector<U8> a(TSU_DATA_LENGTH, 0xAA), b(TSU_DATA_LENGTH, 0);
  for (U32 i = 0; i < TSU_DATA_LENGTH; i++) a[i] = static_cast<U8>(i * 3);
  TSU_STORE_COLUMN src{}, dst{};
  src.au8Data = a.data();
  src.u32TSUDataLength = TSU_DATA_LENGTH;
  src.u32SamplesInStore = 2000;
  src.u8SampleFactor = 4;
  src.fDepthMetres = 12.5f;
  src.u32PingIndex = 99;
  dst.au8Data = b.data();
  dst.u32TSUDataLength = TSU_DATA_LENGTH;
  S_TSU_vCopyTsuColumn(&dst, &src);
  // The copy fills the target's own buffer and leaves its pointer alone. If the pointer were
  // copied too, two columns would share one buffer and resetting one would wipe the other; a[1] is
  // read at the end to rule that out.
  EXPECT_EQ(dst.au8Data, b.data());
  EXPECT_EQ(b, a);
  EXPECT_EQ(dst.u32SamplesInStore, 2000u);
  EXPECT_EQ(dst.u8SampleFactor, 4);
  EXPECT_EQ(dst.fDepthMetres, 12.5f);
  EXPECT_EQ(dst.u32PingIndex, 99u);
  S_TSU_vResetColumn(&dst);
  EXPECT_EQ(b, std::vector<U8>(TSU_DATA_LENGTH, 0));
  EXPECT_EQ(a[1], 3);
}

TEST_F(Ring, ColumnStoresOwnTheirSlots) {
  // Old indices, a sample count and a data byte are planted first, so the zeros found below must
  // come from the linking call.
  TSUStore[1].u32NextFreeColumn = 17;
  TSUStore[1].u32ColumnsInUse = 40;
  TSUData[1][5][7] = 0x5A;
  TSUStore[1].aTsuStore[5].u32SamplesInStore = 9;
  T_N_HISTORY_vLinkColumnStores();
  // The order of the planes is the order of the stores: 0 and 1 take TSUData, 2 and 3 TSUSIData,
  // and 4 TSUSTData.
  U8* const planes[5] = {&TSUData[0][0][0], &TSUData[1][0][0], &TSUSIData[0][0][0], &TSUSIData[1][0][0],
                         &TSUSTData[0][0][0]};
  for (U32 k = 0; k < 5; k++) {
    EXPECT_EQ(s_sBeamInfo[k].pTSUStore, &TSUStore[k]);
    EXPECT_EQ(TSUStore[k].u32NextFreeColumn, 0u);
    EXPECT_EQ(TSUStore[k].u32ColumnsInUse, 0u);
    for (U32 c : {0u, 5u, 1043u}) {
      const TSU_STORE_COLUMN& col = TSUStore[k].aTsuStore[c];
      // Slots follow one another without gaps, so column 5 starts 5 * TSU_DATA_LENGTH bytes into
      // its plane. No two columns share bytes.
      EXPECT_EQ(col.au8Data, planes[k] + static_cast<size_t>(c) * TSU_DATA_LENGTH) << k << " " << c;
      EXPECT_EQ(col.u32TSUDataLength, TSU_DATA_LENGTH);
      EXPECT_EQ(col.u8SampleFactor, 1);
      EXPECT_EQ(col.u32SamplesInStore, 0u);
    }
  }
  EXPECT_EQ(TSUData[1][5][7], 0);  // reset columns are zeroed
}

}  // namespace
