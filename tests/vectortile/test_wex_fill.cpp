// The scan-line polygon fill and its span writers, pixel by pixel against rasters worked out by
// hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vectortile/wex_fill.h"

namespace {

constexpr int BIG = 1 << 30;

// A 1-byte-per-pixel buffer with its rows shown as text: '#' for the fill colour, '.' else.
struct Canvas {
  int width, height, pixelSize;
  std::vector<uint8_t> bytes;
  WEX_BITMAP bitmap;
  Canvas(int w, int h, int size = 1)
      : width(w), height(h), pixelSize(size), bytes(static_cast<size_t>(w) * h * size, 0) {
    bitmap = {bytes.data(), w, h, size};
  }
  void Fill(const std::vector<std::vector<int>>& rings, int color = 0x5A) {
    std::vector<int> counts, vertices;
    for (const auto& ring : rings) {
      counts.push_back(static_cast<int>(ring.size() / 2));
      vertices.insert(vertices.end(), ring.begin(), ring.end());
    }
    polygonFill(&bitmap, color, static_cast<int>(counts.size()), counts.data(), vertices.data());
  }
  bool Set(int x, int y) const {
    for (int b = 0; b < pixelSize; ++b)
      if (bytes[(static_cast<size_t>(y) * width + x) * pixelSize + b] != 0) return true;
    return false;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) row += Set(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

TEST(WexFill, RectangleOfTheBufferFillsEveryPixelAndNothingPastIt) {
  // Rows 0..H-1 spanned from column 0 to W clamped to W-1; row H is not processed. The buffer
  // sits inside guard bytes that must stay untouched.
  constexpr int W = 7, H = 5;
  std::vector<uint8_t> bytes(W * (H + 2), 0);
  WEX_BITMAP bitmap{bytes.data() + W, W, H, 1};
  const int counts[] = {4};
  const int ring[] = {0, 0, 0, H, W, H, W, 0};
  polygonFill(&bitmap, 0x33, 1, counts, ring);
  for (int i = 0; i < W; ++i) EXPECT_EQ(bytes[i], 0) << "guard before, byte " << i;
  for (int i = W; i < W * (H + 1); ++i) EXPECT_EQ(bytes[i], 0x33) << "byte " << i;
  for (int i = W * (H + 1); i < W * (H + 2); ++i) EXPECT_EQ(bytes[i], 0) << "guard after, byte " << i;
}

TEST(WexFill, DiagonalTriangleAndItsCopyReachingFarAboveTheBuffer) {
  // (0,0),(8,8),(0,8): the shallow rightward edge draws its own run, row y spans 0..y.
  Canvas plain(10, 8);
  plain.Fill({{0, 0, 8, 8, 0, 8}});
  EXPECT_EQ(plain.Rows(), (std::vector<std::string>{"#.........", "##........", "###.......", "####......",
                                                   "#####.....", "######....", "#######...", "########.."}));
  // The same ring moved up by 4 rows: its edges enter row -1 in one step (the diagonal at
  // x 3 + 1 after the row -1 step), so row y spans 0..y+4 as the rows 4.. of the plain copy.
  Canvas moved(10, 4);
  moved.Fill({{0, -4, 8, 4, 0, 4}});
  EXPECT_EQ(moved.Rows(), (std::vector<std::string>{"#####.....", "######....", "#######...", "########.."}));
}

TEST(WexFill, InnerRingStaysEmpty) {
  Canvas c(8, 8);
  c.Fill({{0, 0, 0, 8, 8, 8, 8, 0}, {2, 2, 2, 6, 6, 6, 6, 2}});
  // Rows 2..5: spans 0..2 and 6..7 (both ends of a span included); row 6 is the inner ring's
  // lower edge, drawn left to right.
  EXPECT_EQ(c.Rows(), (std::vector<std::string>{"########", "########", "###...##", "###...##", "###...##",
                                               "###...##", "########", "########"}));
}

TEST(WexFill, HorizontalEdgeRunningRightToLeftDrawsNothingOnItsRow) {
  // Row 5 is covered only by the lower horizontal edge: drawn when it runs left to right,
  // nothing when it runs right to left (the vertical edges end there).
  Canvas leftward(8, 7), rightward(8, 7);
  leftward.Fill({{2, 2, 6, 2, 6, 5, 2, 5}});
  rightward.Fill({{2, 2, 2, 5, 6, 5, 6, 2}});
  const std::vector<std::string> body{"........", "........", "..#####.", "..#####.", "..#####."};
  std::vector<std::string> withRow5 = body, withoutRow5 = body;
  withRow5.insert(withRow5.end(), {"..#####.", "........"});
  withoutRow5.insert(withoutRow5.end(), {"........", "........"});
  EXPECT_EQ(leftward.Rows(), withoutRow5);
  EXPECT_EQ(rightward.Rows(), withRow5);
}

TEST(WexFill, PixelSizesWriteTheSameSpansAndSizeThreeNothing) {
  const std::vector<std::vector<int>> rings{{1, 0, 9, 3, 5, 7, 0, 6}, {3, 2, 5, 4, 4, 5}};
  Canvas one(11, 8, 1), two(11, 8, 2), four(11, 8, 4), three(11, 8, 3);
  one.Fill(rings, 0x7F);
  two.Fill(rings, 0x12345);      // low 16 bits 0x2345
  four.Fill(rings, 0x0BADCAFE);  // all 32 bits
  three.Fill(rings, 0x7F);
  EXPECT_EQ(two.Rows(), one.Rows());
  EXPECT_EQ(four.Rows(), one.Rows());
  for (uint8_t b : three.bytes) ASSERT_EQ(b, 0);
  int filled = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 11; ++x) {
      if (!one.Set(x, y)) continue;
      ++filled;
      const size_t i = static_cast<size_t>(y) * 11 + x;
      EXPECT_EQ(one.bytes[i], 0x7F);
      uint16_t p2;
      memcpy(&p2, &two.bytes[i * 2], 2);
      EXPECT_EQ(p2, 0x2345);
      uint32_t p4;
      memcpy(&p4, &four.bytes[i * 4], 4);
      EXPECT_EQ(p4, 0x0BADCAFEu);
    }
  EXPECT_GT(filled, 20);
}

TEST(WexFill, NothingForBadArguments) {
  Canvas c(4, 4);
  const int counts[] = {4, -3, 0};
  const int ring[] = {0, 0, 0, 4, 4, 4, 4, 0};
  polygonFill(&c.bitmap, 1, 0, counts, ring);
  polygonFill(nullptr, 1, 1, counts, ring);
  WEX_BITMAP empty{c.bytes.data(), 0, 4, 1};
  polygonFill(&empty, 1, 1, counts, ring);
  for (uint8_t b : c.bytes) ASSERT_EQ(b, 0);
  // Negative and zero counts add no vertices: the one real ring is still filled.
  polygonFill(&c.bitmap, 1, 3, counts, ring);
  for (uint8_t b : c.bytes) ASSERT_EQ(b, 1);
}

TEST(WexFill, SpanWritersMatchByteByByteForEveryAlignment) {
  for (int size : {2, 4}) {
    for (int offset = 0; offset < 8; ++offset)
      for (int x0 = 0; x0 < 6; ++x0)
        for (int len = -1; len < 19; ++len) {
          std::vector<uint8_t> buffer(8 + 2 * 32 * size + 8, 0xEE), expect;
          WEX_BITMAP b{buffer.data() + offset, 32, 2, size};
          const int color = size == 2 ? 0xA1B2 : static_cast<int>(0xC3D4E5F6u);
          expect = buffer;
          for (int x = x0; x <= x0 + len - 1; ++x)
            for (int k = 0; k < size; ++k)
              expect[offset + (32 + x) * size + k] = static_cast<uint8_t>(static_cast<uint32_t>(color) >> (8 * k));
          (size == 2 ? plotLine2 : plotLine4)(&b, color, x0, x0 + len - 1, 1);
          ASSERT_EQ(buffer, expect) << "size " << size << " offset " << offset << " x0 " << x0 << " len " << len;
        }
  }
}

TEST(WexFill, FarVerticesAreHeldAndFillAsTheClippedRing) {
  // A square far past every side (beyond +-2^30 too) fills the buffer exactly.
  Canvas whole(9, 6);
  whole.Fill({{-BIG, -BIG, -BIG, BIG, BIG, BIG, INT32_MAX, INT32_MIN}});
  for (uint8_t b : whole.bytes) ASSERT_EQ(b, 0x5A);
  // The triangle (0,0),(2^30,2^30),(0,2^30): its diagonal steps one column per row as the
  // small triangle's does, row y spans 0..y.
  Canvas diagonal(10, 8);
  diagonal.Fill({{0, 0, BIG, BIG, 0, BIG}});
  EXPECT_EQ(diagonal.Rows(), (std::vector<std::string>{"#.........", "##........", "###.......", "####......",
                                                      "#####.....", "######....", "#######...", "########.."}));
}

TEST(WexFill, FastForwardOfAGigaRowSteepEdge) {
  // Right edge from (a, -2^30) to (a + 2^20, 2^30), a = 3 - 2^19: dx 2^20, dy 2^31, forwarded
  // 2^30 - 1 rows to row -1: x = a + (2^20 * (2^30 - 1)) / 2^31 = a + 2^19 - 1 = 2, error
  // 2^31 - 2^20. Row -1 steps to 3 (error 0), row 0 reads 3 and steps to 4 (error 2^20 - 2^31),
  // and the later rows stay at 4 for about 2^11 rows. The left edge lies near x = -2^29.
  const int a = 3 - (1 << 19);
  Canvas c(8, 6);
  c.Fill({{a, -BIG, a + (1 << 20), BIG, -BIG, BIG}});
  EXPECT_EQ(c.Rows(), (std::vector<std::string>{"####....", "#####...", "#####...", "#####...", "#####...",
                                               "#####..."}));
}

TEST(WexFill, WritersIgnoreAReversedSpan) {
  std::vector<uint8_t> bytes(16, 0);
  WEX_BITMAP b1{bytes.data(), 4, 1, 1}, b2{bytes.data(), 4, 1, 2}, b4{bytes.data(), 4, 1, 4};
  plotLine1(&b1, 9, 3, 2, 0);
  plotLine2(&b2, 9, 3, 2, 0);
  plotLine4(&b4, 9, 3, 2, 0);
  for (uint8_t b : bytes) EXPECT_EQ(b, 0);
}

TEST(WexFill, EdgeTableDumpText) {
  // One ring (2,1),(5,4),(1,4): its edges as the fill builds them, filed under rows 0 (y 1)
  // and 3 (y 4).
  edgeTable t;
  t.polygonCount = 1;
  t.endVertices = {3};
  t.vertices = {2, 1, 5, 4, 1, 4};
  t.edges = {{4, 2, 3, 3, 0, 7, 0, 2, 5}, {4, 5, -4, 0, 0, 3, 0, 5, 1}, {4, 2, -1, 3, 1, 5, 2, 2, 1}};
  t.nexts = {-1, -1, 0};
  t.minY = 1;
  t.maxY = 4;
  t.firstRowY = 1;
  t.rows = {2, -1, -1, 1};
  testing::internal::CaptureStderr();
  dumpEdgeTable(&t);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "edgetable:\n"
            " polygon 0 (3 points):\n"
            "    p0 (0) = ( 2,  1)\n"
            "    p1 (1) = ( 5,  4)\n"
            "    p2 (2) = ( 1,  4)\n"
            "  edges (ymax xmin dx dy reversed octant error currentX limitX):\n"
            "polygon 0:\n"
            "    p0e0 = 4 2 3 3 0 7 0 2 5\n"
            "    p0e1 = 4 5 -4 0 0 3 0 5 1\n"
            "    p0e2 = 4 2 -1 3 1 5 2 2 1\n"
            "  edge table:\n"
            "    et0: e2 e0\n"
            "    et1:\n"
            "    et2:\n"
            "    et3: e1\n");
}

}  // namespace
