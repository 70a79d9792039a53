// One-pixel, blended, thick and dashed lines.
#include "gfx/raster/g_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "gfx/raster/g_circle.h"
#include "gfx/raster/g_pixel.h"
#include "raster_text.h"

namespace {

using raster::Legend;
using raster::Rows;
using raster::TextBitmap;
using Pixels = std::set<std::pair<S64, S64>>;

// Collects the coordinates whose colour differs from the background. A pixel drawn in the
// background colour itself would go unseen, so the tests draw in another one. The y here counts
// upwards, while rows() lists the top line first.
Pixels Lit(TextBitmap& b, COLOR background = 0x0000) {
  Pixels lit;
  for (S32 y = 0; y < b->pixels_high; y++) {
    for (S32 x = 0; x < b->pixels_wide; x++) {
      if (b.at(x, y) != background) lit.insert({x, y});
    }
  }
  return lit;
}

// Draws one opaque line on a fresh black bitmap, so the result holds that line's pixels and
// nothing from an earlier call.
Pixels Draw(S32 w, S32 h, POINT a, POINT b) {
  TextBitmap bitmap(w, h);
  G_LINE_vDraw(bitmap.get(), 0xFFFF, &a, &b);
  return Lit(bitmap);
}

// The double-step line written straight from its description, every step from end to end,
// every pixel collected unclipped: the oracle for lines that are neither horizontal nor
// vertical.
// Only pixels inside [left, right] x [bottom, top] are kept.
Pixels Reference(S64 x0, S64 y0, S64 x1, S64 y1, S64 left = INT64_MIN, S64 bottom = INT64_MIN, S64 right = INT64_MAX,
                 S64 top = INT64_MAX) {
  Pixels out;
  S64 dx = x1 > x0 ? x1 - x0 : x0 - x1;
  S64 dy = y1 > y0 ? y1 - y0 : y0 - y1;
  // The change of v for one step towards larger u: 1 when x and y move the same way, otherwise -1.
  // Reversing the line flips both differences, so the value also holds after the ends are ordered
  // below.
  S64 step = ((x1 - x0 >= 0) == (y1 - y0 >= 0)) ? 1 : -1;
  // Only a strictly steeper line swaps its axes; at 45 degrees x stays the major axis.
  bool swap = dx < dy;
  S64 u0 = x0, v0 = y0, u1 = x1, v1 = y1;
  if (swap) {
    std::swap(dx, dy);
    u0 = y0, v0 = x0, u1 = y1, v1 = x1;
  }
  auto plot = [&](S64 u, S64 v) {
    S64 x = swap ? v : u, y = swap ? u : v;
    if (x >= left && x <= right && y >= bottom && y <= top) out.insert({x, y});
  };
  S64 uL = u0, vL = v0, uR = u1, vR = v1;
  // The walk starts from the end with the smaller u, which makes a line and its reverse give the
  // same pixels.
  if (u1 < u0) uL = u1, vL = v1, uR = u0, vR = v0;
  plot(uL, vL);
  plot(uR, vR);
  // Both ends are already set, leaving dx - 1 pixels between them. A pass of the loop sets four,
  // two from either side, and 0 to 3 remain for the closing step. For a single point dx is 0, so n
  // is 0 and rest is -1, and neither loop runs.
  S64 n = (dx - 1) / 4, rest = (dx - 1) % 4;
  S64 s = step;
  // Below a slope of one half, two steps of u raise v by 0 or 1; from one half upwards they raise
  // it by 1 or 2. The two branches therefore choose among different patterns.
  if (4 * dy - 2 * dx < 0) {
    S64 c = 2 * dy, D = 4 * dy - dx;
    for (S64 i = 0; i < n; i++) {
      if (D < 0) {
        plot(uL + 1, vL), plot(uL + 2, vL), plot(uR - 1, vR), plot(uR - 2, vR);
        D += 4 * dy;
      } else if (D < c) {
        plot(uL + 1, vL), plot(uL + 2, vL + s), plot(uR - 1, vR), plot(uR - 2, vR - s);
        vL += s, vR -= s, D += 4 * dy - 2 * dx;
      } else {
        plot(uL + 1, vL + s), plot(uL + 2, vL + s), plot(uR - 1, vR - s), plot(uR - 2, vR - s);
        vL += s, vR -= s, D += 4 * dy - 2 * dx;
      }
      uL += 2, uR -= 2;
    }
    // The order matters because only the first rest entries are plotted: one left pixel, then the
    // second left one, then one from the right.
    std::vector<std::pair<S64, S64>> last;
    if (D < 0) {
      last = {{uL + 1, vL}, {uL + 2, vL}, {uR - 1, vR}};
    } else if (D < c) {
      last = {{uL + 1, vL}, {uL + 2, vL + s}, {uR - 1, vR}};
    } else {
      last = {{uL + 1, vL + s}, {uL + 2, vL + s}, {uR - 1, vR - s}};
    }
    for (S64 i = 0; i < rest; i++) plot(last[i].first, last[i].second);
  } else {
    // Here c is zero or negative, and a positive D means two rises. From (20, 20) to (4, 37) the
    // axes swap to dx 17 and dy 16, so c is -2 and D starts at 13, then 9, 5 and 1. Four double
    // rises from both sides leave the single flat step in the middle.
    S64 c = 2 * (dy - dx), D = 4 * (dy - dx) + dx;
    for (S64 i = 0; i < n; i++) {
      if (D > 0) {
        plot(uL + 1, vL + s), plot(uL + 2, vL + 2 * s), plot(uR - 1, vR - s), plot(uR - 2, vR - 2 * s);
        vL += 2 * s, vR -= 2 * s, D += 4 * (dy - dx);
      } else if (D < c) {
        plot(uL + 1, vL), plot(uL + 2, vL + s), plot(uR - 1, vR), plot(uR - 2, vR - s);
        vL += s, vR -= s, D += 4 * dy - 2 * dx;
      } else {
        plot(uL + 1, vL + s), plot(uL + 2, vL + s), plot(uR - 1, vR - s), plot(uR - 2, vR - s);
        vL += s, vR -= s, D += 4 * dy - 2 * dx;
      }
      uL += 2, uR -= 2;
    }
    std::vector<std::pair<S64, S64>> last;
    if (D > 0) {
      last = {{uL + 1, vL + s}, {uL + 2, vL + 2 * s}, {uR - 1, vR - s}};
    } else if (D < c) {
      last = {{uL + 1, vL}, {uL + 2, vL + s}, {uR - 1, vR}};
    } else {
      // When D equals c exactly, the single right pixel stays level although the left ones rise.
      // The shallow branch has no such exception.
      last = {{uL + 1, vL + s}, {uL + 2, vL + s}, {uR - 1, D > c ? vR - s : vR}};
    }
    for (S64 i = 0; i < rest; i++) plot(last[i].first, last[i].second);
  }
  return out;
}

// Traced by hand: dx 7 and dy 2 give c = 4 and D = 8 - 7 = 1, so the first pass sets (1, 0), (2,
// 1), (6, 2) and (5, 1). D falls by 6 to -5, and the two pixels left over lie flat at (3, 1) and
// (4, 1). The expected set is written out, so this case does not depend on Reference.
TEST(GLine, SevenByTwo) {
  POINT a{0, 0}, b{7, 2};
  EXPECT_EQ(Draw(8, 3, a, b), (Pixels{{0, 0}, {7, 2}, {1, 0}, {2, 1}, {6, 2}, {5, 1}, {3, 1}, {4, 1}}));
  TextBitmap bitmap(8, 3);
  G_LINE_vDraw(bitmap.get(), 0xFFFF, &a, &b);
  EXPECT_EQ(bitmap.rows(), (Rows{
                               "......##",
                               "..####..",
                               "##......",
                           }));
}

// Swapping x and y of the ends must swap x and y of the pixels. Five major steps give six pixels.
TEST(GLine, SteepLinesAreTheTransposeOfShallowOnes) {
  Pixels steep = Draw(8, 8, {0, 0}, {2, 5});
  Pixels shallow = Draw(8, 8, {0, 0}, {5, 2});
  Pixels transposed;
  for (auto [x, y] : shallow) transposed.insert({y, x});
  EXPECT_EQ(steep, transposed);
  EXPECT_EQ(steep.size(), 6u);
}

// One line into each octant from (20, 20), and a few more slopes: both ends set, one pixel
// per step of the major axis, neighbours at most one apart, and the reversed line the same.
TEST(GLine, EveryOctant) {
  // The first eight ends are the offset (13, 5) mirrored and transposed into the octants. After
  // them come nearly flat and nearly upright lines, two diagonals, and the offsets (16, 4) and
  // (-16, 17). They all fit in the 40 by 40 bitmap, so clipping plays no part.
  const std::vector<POINT> ends = {{33, 25}, {25, 33}, {15, 33}, {7, 25}, {7, 15}, {15, 7}, {25, 7}, {33, 15},
                                   {39, 21}, {21, 39}, {1, 19},  {19, 1}, {30, 30}, {10, 30}, {36, 24}, {4, 37}};
  for (POINT end : ends) {
    POINT start{20, 20};
    Pixels forward = Draw(40, 40, start, end);
    Pixels backward = Draw(40, 40, end, start);
    S64 dx = std::abs(end.x - start.x), dy = std::abs(end.y - start.y);
    SCOPED_TRACE(testing::Message() << "to (" << end.x << ", " << end.y << ")");
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.size(), static_cast<size_t>(std::max(dx, dy) + 1));
    EXPECT_TRUE(forward.count({start.x, start.y}));
    EXPECT_TRUE(forward.count({end.x, end.y}));
    bool xMajor = dx >= dy;
    // Keyed by the major coordinate, two pixels sharing one would overwrite each other, and the
    // map would end up smaller than the set.
    std::map<S64, S64> byMajor;
    for (auto [x, y] : forward) byMajor[xMajor ? x : y] = xMajor ? y : x;
    EXPECT_EQ(byMajor.size(), forward.size());
    S64 previous = byMajor.begin()->second;
    for (auto [major, minor] : byMajor) {
      EXPECT_LE(std::abs(minor - previous), 1) << major;
      previous = minor;
    }
    EXPECT_EQ(forward, Reference(start.x, start.y, end.x, end.y));
  }
}

TEST(GLine, RandomLinesEqualTheReference) {
  // The fixed seed repeats the same lines on each run with the same library, so a failure can be
  // reproduced from the printed ends.
  std::mt19937 random(11);
  std::uniform_int_distribution<S32> coordinate(0, 63);
  for (int i = 0; i < 2000; i++) {
    POINT a{coordinate(random), coordinate(random)}, b{coordinate(random), coordinate(random)};
    if (a.x == b.x || a.y == b.y) continue;
    ASSERT_EQ(Draw(64, 64, a, b), Reference(a.x, a.y, b.x, b.y)) << a.x << "," << a.y << " " << b.x << "," << b.y;
  }
}

TEST(GLine, HorizontalAndVerticalAreClippedAsSegments) {
  TextBitmap b(10, 600);
  POINT p0{5, -10}, p1{5, 10};
  G_LINE_vDraw(b.get(), 0xFFFF, &p0, &p1);
  Pixels expected;
  for (S64 y = 0; y <= 10; y++) expected.insert({5, y});
  EXPECT_EQ(Lit(b), expected);
  TextBitmap none(10, 600);
  // Segments wholly above the top, wholly left of the edge, and above the top with their ends
  // reversed. Clamping the ends without first rejecting such lines would leave pixels on the
  // border.
  POINT q0{5, 700}, q1{5, 800}, r0{-50, 3}, r1{-20, 3}, t0{3, 800}, t1{3, 700};
  G_LINE_vDraw(none.get(), 0xFFFF, &q0, &q1);
  G_LINE_vDraw(none.get(), 0xFFFF, &r0, &r1);
  G_LINE_vDraw(none.get(), 0xFFFF, &t0, &t1);
  EXPECT_TRUE(Lit(none).empty());
  // Reversed ends, partly outside on both sides.
  TextBitmap row(10, 4);
  POINT h0{20, 2}, h1{-20, 2};
  G_LINE_vDraw(row.get(), 0xFFFF, &h0, &h1);
  EXPECT_EQ(row.rows(), (Rows{"..........", "##########", "..........", ".........."}));
}

TEST(GLine, OnePointIsOnePixel) {
  EXPECT_EQ(Draw(6, 6, {3, 3}, {3, 3}), (Pixels{{3, 3}}));
}

// A small clip rectangle inside a larger bitmap: nothing outside it, and inside exactly what
// the unclipped line has there.
TEST(GLine, ClippedLinesEqualTheUnclippedOnesInsideTheClip) {
  std::mt19937 random(5);
  std::uniform_int_distribution<S32> coordinate(-150, 350);
  for (int i = 0; i < 1500; i++) {
    POINT a{coordinate(random), coordinate(random)}, b{coordinate(random), coordinate(random)};
    TextBitmap clipped(200, 200);
    clipped.clip(60, 70, 130, 110);
    G_LINE_vDraw(clipped.get(), 0xFFFF, &a, &b);
    Pixels expected;
    // Reference covers only lines with a slope, so upright and level ones are listed pixel by
    // pixel instead.
    Pixels all = (a.x == b.x || a.y == b.y) ? Pixels{} : Reference(a.x, a.y, b.x, b.y);
    if (a.x == b.x) {
      for (S64 y = std::min(a.y, b.y); y <= std::max(a.y, b.y); y++) all.insert({a.x, y});
    } else if (a.y == b.y) {
      for (S64 x = std::min(a.x, b.x); x <= std::max(a.x, b.x); x++) all.insert({x, a.y});
    }
    for (auto [x, y] : all) {
      // The clip bounds are inclusive on all four sides.
      if (x >= 60 && x <= 130 && y >= 70 && y <= 110) expected.insert({x, y});
    }
    ASSERT_EQ(Lit(clipped), expected) << a.x << "," << a.y << " " << b.x << "," << b.y;
  }
}

// Long lines through a small clip rectangle: the steps outside it are skipped, yet the
// pixels inside equal the reference line's.
TEST(GLine, LongLinesThroughTheClip) {
  std::mt19937 random(3);
  std::uniform_int_distribution<S32> far(-40000, 40000);
  std::uniform_int_distribution<S32> inside(20, 43);
  for (int i = 0; i < 200; i++) {
    POINT through{inside(random), inside(random)};
    // The chosen point is the midpoint of the line: with through.x 30 and a.x 40000, b.x becomes
    // -39940. It lies at least four pixels inside the clip, so rounding cannot carry the line past
    // the rectangle.
    POINT a{far(random), far(random)};
    // The far end mirrored through a point inside, so the line crosses the clip.
    POINT b{2 * through.x - a.x, 2 * through.y - a.y};
    if (a.x == b.x || a.y == b.y) continue;
    TextBitmap bitmap(64, 64);
    bitmap.clip(16, 16, 47, 47);
    G_LINE_vDraw(bitmap.get(), 0xFFFF, &a, &b);
    // The window makes Reference keep only pixels inside the clip, instead of storing up to about
    // 80000 for a line. The check that follows stops two empty sets from passing as equal.
    Pixels expected = Reference(a.x, a.y, b.x, b.y, 16, 16, 47, 47);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(Lit(bitmap), expected) << a.x << "," << a.y << " " << b.x << "," << b.y;
  }
}

TEST(GLine, EndsAtTheLimitsWriteOnlyInsideTheClip) {
  // From one limit to the other the difference is 4294967295, which does not fit in 32 bits, so
  // the line code needs wider arithmetic for its deltas.
  const S32 lo = INT32_MIN, hi = INT32_MAX;
  const std::vector<std::pair<POINT, POINT>> lines = {
      {{lo, lo}, {hi, hi}}, {{lo, hi}, {hi, lo}}, {{lo, 5}, {hi, 40}},  {{20, lo}, {40, hi}},  {{lo, lo}, {lo, hi}},
      {{hi, 3}, {lo, 3}},   {{lo, lo}, {lo + 1, hi}}, {{hi, hi}, {hi - 7, lo}}, {{30, 30}, {hi, hi - 1}},
      {{lo, 30}, {hi, 31}}, {{0, 0}, {hi, 1}},
  };
  auto started = std::chrono::steady_clock::now();
  for (const auto& [a0, b0] : lines) {
    POINT a = a0, b = b0;
    TextBitmap bitmap(64, 64, 0x8401);
    bitmap.clip(16, 16, 47, 47);
    // The dashed line keeps to the whole-surface rectangle: the same one here.
    bitmap->s32ClipLeft_full_screen = 16;
    bitmap->s32ClipBottom_full_screen = 16;
    bitmap->s32ClipRight_full_screen = 47;
    bitmap->s32ClipTop_full_screen = 47;
    G_LINE_vDraw(bitmap.get(), 0xFFFF, &a, &b);
    G_LINE_vDrawAlpha(bitmap.get(), 0xFFFF, &a, &b, 100);
    G_LINE_vDrawThick(bitmap.get(), 0xFFFF, &a, &b, 5);
    // The dashed call writes clamped ends back through its pointers, so it gets copies of its own.
    POINT pa = a0, pb = b0;
    G_LINE_vDrawPatterned(bitmap.get(), 0xFFFF, &pa, &pb, 0xF0F0);
    for (S32 y = 0; y < 64; y++) {
      for (S32 x = 0; x < 64; x++) {
        bool inside = x >= 16 && x <= 47 && y >= 16 && y <= 47;
        if (!inside) {
          ASSERT_EQ(bitmap.at(x, y), 0x8401) << x << "," << y;
        }
      }
    }
  }
  // The cost follows the clip, not the length.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// A clip with its left past its right or its bottom above its top (a pane narrowed to nothing)
// holds no pixel: runs, lines and filled circles across it write nothing, in the bitmap or
// beyond it.
TEST(GLine, AnEmptyClipWritesNothing) {
  struct Clip {
    S32 left, bottom, right, top;
  };
  // Empty in x only, in y only, in both, and in both with corners that are themselves valid
  // pixels.
  const Clip clips[] = {{40, 10, 20, 50}, {10, 40, 50, 20}, {40, 40, 20, 20}, {63, 63, 0, 0}};
  for (const Clip& c : clips) {
    TextBitmap bitmap(64, 64, 0x8401);
    bitmap.clip(c.left, c.bottom, c.right, c.top);
    // Alpha 0 takes the opaque path and 100 the blending one, so level and upright runs are tried
    // through both.
    for (U8 alpha : {U8{0}, U8{100}}) {
      G_LINE_vDrawAlpha64(bitmap.get(), 0xFFFF, -100, 30, 200, 30, alpha);
      G_LINE_vDrawAlpha64(bitmap.get(), 0xFFFF, 30, -100, 30, 200, alpha);
      G_LINE_vDrawAlpha64(bitmap.get(), 0xFFFF, 0, 0, 63, 63, alpha);
    }
    const POINT centre{30, 30};
    G_CIRCLE_vDrawFilled(bitmap.get(), 0xFFFF, &centre, 60);
    for (S32 y = 0; y < 64; y++) {
      for (S32 x = 0; x < 64; x++) ASSERT_EQ(bitmap.at(x, y), 0x8401) << c.left << " " << x << "," << y;
    }
  }
}

TEST(GLine, Thick) {
  TextBitmap two(10, 14), three(10, 14);
  POINT a{0, 10}, b{9, 10};
  // An even thickness puts the extra row on the lower side: 2 covers rows 9 and 10, while 3 is
  // centred on row 10.
  G_LINE_vDrawThick(two.get(), 0xFFFF, &a, &b, 2);
  G_LINE_vDrawThick(three.get(), 0xFFFF, &a, &b, 3);
  Pixels rows9and10, rows9to11;
  for (S64 x = 0; x < 10; x++) {
    rows9and10.insert({x, 9}), rows9and10.insert({x, 10});
    rows9to11.insert({x, 9}), rows9to11.insert({x, 10}), rows9to11.insert({x, 11});
  }
  EXPECT_EQ(Lit(two), rows9and10);
  EXPECT_EQ(Lit(three), rows9to11);

  // 45 degrees, thickness 3: m = 3 / cos 45 = 4.24, so four copies at offsets -2 .. 1 in y.
  TextBitmap diagonal(12, 12);
  POINT c{3, 3}, d{8, 8};
  G_LINE_vDrawThick(diagonal.get(), 0xFFFF, &c, &d, 3);
  Pixels expected;
  for (S64 o = -2; o <= 1; o++) {
    for (S64 i = 0; i <= 5; i++) expected.insert({3 + i, 3 + i + o});
  }
  EXPECT_EQ(Lit(diagonal), expected);

  TextBitmap zero(10, 14);
  G_LINE_vDrawThick(zero.get(), 0xFFFF, &a, &b, 0);
  EXPECT_TRUE(Lit(zero).empty());
  TextBitmap one(10, 14);
  G_LINE_vDrawThick(one.get(), 0xFFFF, &a, &b, 1);
  EXPECT_EQ(Lit(one).size(), 10u);
  // A steep line is widened in x.
  TextBitmap steep(12, 12);
  POINT e{5, 1}, f{5, 9};
  G_LINE_vDrawThick(steep.get(), 0xFFFF, &e, &f, 3);
  Pixels columns;
  for (S64 y = 1; y <= 9; y++) columns.insert({4, y}), columns.insert({5, y}), columns.insert({6, y});
  EXPECT_EQ(Lit(steep), columns);
}

TEST(GLine, Patterned) {
  TextBitmap b(20, 8);
  POINT a{0, 5}, e{19, 5};
  // The pattern is read from bit 15 down and repeats after 16 pixels. 0xF0F0 gives four set, four
  // clear, four set, four clear, and pixels 16 to 19 begin again with four set.
  G_LINE_vDrawPatterned(b.get(), 0xFFFF, &a, &e, 0xF0F0);
  EXPECT_EQ(b.rows()[8 - 1 - 5], "####....####....####");

  // Clamped to the whole-surface rectangle, the clamped ends written back; the pattern
  // starts at the clamped start and runs towards the end.
  TextBitmap c(20, 8);
  c.clip(5, 0, 6, 7);  // the ordinary clip is not used
  POINT s{25, 2}, t{-3, 2};
  // The start 25 clamps to 19 and the end -3 to 0. Bits 15 and 14 set pixels 0 and 1 along the
  // line, at x 19 and 18, and again pixels 16 and 17, at x 3 and 2.
  G_LINE_vDrawPatterned(c.get(), 0xFFFF, &s, &t, 0xC000);
  EXPECT_EQ(s.x, 19);
  EXPECT_EQ(s.y, 2);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 2);
  EXPECT_EQ(c.rows()[8 - 1 - 2], "..##..............##");

  TextBitmap v(4, 40);
  POINT v0{1, -5}, v1{1, 39};
  G_LINE_vDrawPatterned(v.get(), 0xFFFF, &v0, &v1, 0x8001);
  EXPECT_EQ(v0.y, 0);
  EXPECT_EQ(v1.y, 39);
  Pixels column;
  // Bits 15 and 0, doubled: pixels 0, 15, 16, 31, 32 along the line.
  for (S64 y : {0, 15, 16, 31, 32}) column.insert({1, y});
  EXPECT_EQ(Lit(v), column);

  TextBitmap diagonal(20, 8);
  POINT d0{0, 0}, d1{5, 5};
  // A sloped line draws nothing even with a full pattern, and its ends stay unchanged.
  G_LINE_vDrawPatterned(diagonal.get(), 0xFFFF, &d0, &d1, 0xFFFF);
  EXPECT_TRUE(Lit(diagonal).empty());
  EXPECT_EQ(d0.x, 0);
  EXPECT_EQ(d1.x, 5);

  // Ends that clamp to one pixel write it whatever the pattern.
  TextBitmap dot(20, 8);
  POINT o0{30, 4}, o1{40, 4};
  G_LINE_vDrawPatterned(dot.get(), 0xFFFF, &o0, &o1, 0x0000);
  EXPECT_TRUE(Lit(dot).empty());  // both beyond the right edge: dropped
  // Only one end is outside here, so the line is kept and 40 clamps to 19. Both ends then name the
  // same pixel.
  POINT p0{19, 4}, p1{40, 4};
  G_LINE_vDrawPatterned(dot.get(), 0xFFFF, &p0, &p1, 0x0000);
  EXPECT_EQ(Lit(dot), (Pixels{{19, 4}}));
}

TEST(GLine, AlphaBlendsHorizontalAndVerticalRuns) {
  // 0x7BEF is white at alpha 128 over black: (31 x 128) >> 8 = 15 for red and blue, (63 x 128) >>
  // 8 = 31 for green. The two lines do not cross, so no pixel is blended twice.
  const Legend legend = {{'.', 0x0000}, {'a', 0x7BEF}, {'#', 0xFFFF}};
  TextBitmap b(40, 6);
  POINT a{1, 4}, e{38, 4}, v0{0, 0}, v1{0, 5};
  G_LINE_vDrawAlpha(b.get(), 0xFFFF, &a, &e, 128);
  G_LINE_vDrawAlpha(b.get(), 0xFFFF, &v0, &v1, 128);
  EXPECT_EQ(b.rows(legend), (Rows{
                                "a.......................................",
                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.",
                                "a.......................................",
                                "a.......................................",
                                "a.......................................",
                                "a.......................................",
                            }));
  // Alpha 0 and lines of any other direction are drawn opaque.
  TextBitmap opaque(8, 3);
  POINT d0{0, 0}, d1{7, 2};
  G_LINE_vDrawAlpha(opaque.get(), 0xFFFF, &d0, &d1, 128);
  EXPECT_EQ(opaque.rows(legend), (Rows{"......##", "..####..", "##......"}));
  TextBitmap zero(8, 3);
  POINT h0{0, 1}, h1{7, 1};
  G_LINE_vDrawAlpha(zero.get(), 0xFFFF, &h0, &h1, 0);
  EXPECT_EQ(zero.rows(legend), (Rows{"........", "########", "........"}));
}

}  // namespace
