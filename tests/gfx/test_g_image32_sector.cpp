// Sector-limited images: the quarters of a sweep, the cut at the end angle, the screen-size
// test of the pixel records, the blends of runs, and the one-sided drawer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/image/g_image32_sector.h"
#include "gfx/raster_text.h"

namespace {

using raster::TextBitmap;

constexpr S32 kSize = 100;
constexpr S32 kAx = 50;
constexpr S32 kAy = 50;
constexpr U32 kRadius = 40;
constexpr COLOR kWhite = 0xFFFF;

// An opaque white image covering the whole kSize x kSize bitmap, pixel records only.
std::vector<U8> WhiteRecords(S32 w, S32 h) {
  std::vector<U8> out;
  for (S32 i = 0; i < w * h; i++) out.insert(out.end(), {255, 255, 255, 255});
  return out;
}

struct Sweep {
  TextBitmap bitmap{kSize, kSize};
  bool at(S32 x, S32 y) { return bitmap.at(x, y) == kWhite; }
};

Sweep Draw(float start, float end, S32 direction) {
  static const std::vector<U8> records = WhiteRecords(kSize, kSize);
  IMAGE32 image = {records.data(), nullptr, kSize, kSize, 5};
  Sweep sweep;
  POINT lowerLeft = {0, 0};
  POINT anchor = {kAx, kAy};
  G_IMAGE32_vPutCondition(sweep.bitmap.get(), &image, &lowerLeft, kRadius, start, end, &anchor, direction);
  return sweep;
}

// The angle of a pixel in the sweep's own terms: 0 to the left of the anchor, growing toward
// the bottom for a positive direction (toward the top otherwise), in degrees 0 .. 360.
double SweepAngle(S32 x, S32 y, S32 direction) {
  double down = (direction > 0) ? (kAy - y) : (y - kAy);
  double a = std::atan2(down, kAx - x) * 180.0 / M_PI;
  return (a < 0) ? a + 360.0 : a;
}

TEST(Sector, HalfSweepDrawsTheLowerHalf) {
  Sweep s = Draw(0.0f, 180.0f, 1);
  for (S32 y = 0; y < kSize; y++) {
    for (S32 x = 0; x < kSize; x++) {
      EXPECT_EQ(s.at(x, y), y <= kAy) << x << "," << y;
    }
  }
}

TEST(Sector, QuarterSweepDrawsTheLowerLeftQuarter) {
  // The end point lies straight below the anchor: nothing right of it.
  Sweep s = Draw(0.0f, 90.0f, 1);
  for (S32 y = 0; y < kSize; y++) {
    for (S32 x = 0; x < kSize; x++) {
      EXPECT_EQ(s.at(x, y), x <= kAx && y <= kAy) << x << "," << y;
    }
  }
}

TEST(Sector, UpwardQuarterSweepWithANegativeDirection) {
  Sweep s = Draw(0.0f, 90.0f, -1);
  for (S32 y = 0; y < kSize; y++) {
    for (S32 x = 0; x < kSize; x++) {
      EXPECT_EQ(s.at(x, y), x <= kAx && y > kAy) << x << "," << y;
    }
  }
}

TEST(Sector, WrappingSweepIsCutOnlyAtItsEnd) {
  // 300 to 30: quarter 3 (upper left) whole, quarter 0 (lower left) up to 30 degrees, the right
  // half empty.
  Sweep s = Draw(300.0f, 30.0f, 1);
  for (S32 y = 0; y < kSize; y++) {
    for (S32 x = 0; x < kSize; x++) {
      bool left = x <= kAx;
      if (!left) {
        EXPECT_FALSE(s.at(x, y)) << x << "," << y;
      } else if (y > kAy) {
        EXPECT_TRUE(s.at(x, y)) << x << "," << y;  // the start quarter is drawn whole
      } else if (x < kAx - 2) {
        double angle = SweepAngle(x, y, 1);
        if (angle < 28.0) {
          EXPECT_TRUE(s.at(x, y)) << x << "," << y;
        }
        if (angle > 32.0) {
          EXPECT_FALSE(s.at(x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(Sector, StartAndEndInOneQuarter) {
  // 10 to 60 within quarter 0: only that quarter, on the near side of the 60-degree line (the
  // start is not cut).
  Sweep s = Draw(10.0f, 60.0f, 1);
  int drawn = 0;
  for (S32 y = 0; y < kSize; y++) {
    for (S32 x = 0; x < kSize; x++) {
      if (!(x <= kAx && y <= kAy)) {
        EXPECT_FALSE(s.at(x, y)) << x << "," << y;
        continue;
      }
      drawn += s.at(x, y);
      if (x >= kAx - 2 && y >= kAy - 2) continue;
      double angle = SweepAngle(x, y, 1);
      if (angle < 58.0) {
        EXPECT_TRUE(s.at(x, y)) << x << "," << y;
      }
      if (angle > 62.0) {
        EXPECT_FALSE(s.at(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(drawn, 1000);
  // The sweep stays in module state for the validity test.
  POINT anchor = {kAx, kAy};
  EXPECT_TRUE(G_IMAGE32_Valid(10, 45, &anchor, &anchor, 1, kRadius));
  EXPECT_FALSE(G_IMAGE32_Valid(45, 10, &anchor, &anchor, 1, kRadius));
  EXPECT_FALSE(G_IMAGE32_Valid(60, 45, &anchor, &anchor, 1, kRadius));
}

TEST(Sector, PixelRecordsOnlyOnTheScreen) {
  // A 60-wide image from x = 1000 in a bitmap 1100 wide: pixel records at x >= 1024 are not
  // drawn, whatever the bitmap's size.
  static const std::vector<U8> records = WhiteRecords(60, 4);
  IMAGE32 image = {records.data(), nullptr, 60, 4, 5};
  TextBitmap bitmap(1100, 10);
  POINT lowerLeft = {1000, 2};
  POINT anchor = {1090, 8};  // every pixel lies left of and below the anchor: quarter 0
  G_IMAGE32_vPutCondition(bitmap.get(), &image, &lowerLeft, 50, 0.0f, 180.0f, &anchor, 1);
  for (S32 x = 990; x < 1100; x++) {
    EXPECT_EQ(bitmap.at(x, 3) == kWhite, x >= 1000 && x < 1024) << x;
  }
}

TEST(Sector, RunsBlendEvenWhenOpaque) {
  // Red pixel record, then a run of 3: the run gives each channel (255 x 31) >> 8 = 30.
  const std::vector<U8> records = {255, 0, 0, 255, 0x5A, 3, 0, 0, 0, 0, 0, 0, 0x5A, 3, 0, 0};
  IMAGE32 image = {records.data(), nullptr, 4, 2, 5};
  TextBitmap bitmap(6, 4, 0x07E0);
  POINT lowerLeft = {0, 0};
  POINT anchor = {5, 3};
  G_IMAGE32_vPutCondition(bitmap.get(), &image, &lowerLeft, 10, 0.0f, 180.0f, &anchor, 1);
  raster::Legend legend = {{'G', 0x07E0}, {'R', 0xF800}, {'r', 0xF000}};
  // Row 1: a transparent record and a run of it leave the green.
  EXPECT_EQ(bitmap.rows(legend), raster::Rows({"GGGGGG", "GGGGGG", "GGGGGG", "RrrrGG"}));
}

TEST(Sector, OneSidedDrawer) {
  static const std::vector<U8> records = WhiteRecords(20, 20);
  IMAGE32 image = {records.data(), nullptr, 20, 20, 5};
  POINT lowerLeft = {0, 0};
  POINT centre = {10, 10};
  struct Case {
    U32 angle;
    bool (*expected)(S32 x, S32 y);
  } cases[] = {
      // 90 degrees: left of the centre and below it.
      {90, [](S32 x, S32 y) { return x < 10 && y < 10; }},
      // 60 degrees: left of the centre and below the line through it, its height truncated.
      {60, [](S32 x, S32 y) { return x < 10 && y < static_cast<S32>(10 - (10 - x) / std::sqrt(3.0)); }},
      // 0 degrees (and above 180): left of or on the centre column; right of it the bound is infinite.
      {0, [](S32 x, S32) { return x <= 10; }},
      // 240 degrees: left of or on the centre column, or on or above the line through the centre.
      {240, [](S32 x, S32 y) { return x <= 10 || y >= static_cast<S32>(10 + (x - 10) / std::sqrt(3.0)); }},
  };
  for (const Case& c : cases) {
    TextBitmap bitmap(20, 20);
    G_IMAGE32_PART_vPut(bitmap.get(), &image, &lowerLeft, &centre, c.angle);
    for (S32 y = 0; y < 20; y++) {
      for (S32 x = 0; x < 20; x++) {
        EXPECT_EQ(bitmap.at(x, y) == kWhite, c.expected(x, y)) << c.angle << ": " << x << "," << y;
      }
    }
  }
  // A bound below 0 counts as 0: with the centre at (3, 2) and 30 degrees every bound left of
  // the centre is below 1 (negative for x = 0 and 1), so nothing is drawn.
  TextBitmap low(20, 20);
  POINT nearCorner = {3, 2};
  G_IMAGE32_PART_vPut(low.get(), &image, &lowerLeft, &nearCorner, 30);
  for (S32 y = 0; y < 20; y++) {
    for (S32 x = 0; x < 20; x++) EXPECT_NE(low.at(x, y), kWhite) << x << "," << y;
  }
}

}  // namespace
