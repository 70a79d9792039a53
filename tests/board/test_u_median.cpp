// Tests of the median filters: each window path against its rule, short rows with guard bytes,
// the comparison trees and the sorted 7-sample window.
#include "board/navmath/u_median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

typedef std::vector<U8> Row;

constexpr U8 kGuard = 0xA5;
constexpr size_t kGuardBytes = 16;

// Filters `input` into an output row that starts as `initial`, with guard bytes on both sides
// of the output; a guard byte that changed fails the test.
Row Filter(const Row& input, U32 window, U8 initial = 0xEE) {
  std::vector<U8> in(input);
  std::vector<U8> buffer(input.size() + 2 * kGuardBytes, kGuard);
  std::fill(buffer.begin() + kGuardBytes, buffer.end() - kGuardBytes, initial);
  U_MEDIAN_vFilter(in.data(), buffer.data() + kGuardBytes, static_cast<U32>(in.size()), window);
  for (size_t i = 0; i < kGuardBytes; i++) {
    EXPECT_EQ(buffer[i], kGuard) << "before the row";
    EXPECT_EQ(buffer[buffer.size() - 1 - i], kGuard) << "after the row";
  }
  EXPECT_EQ(in, input) << "input changed";
  return Row(buffer.begin() + kGuardBytes, buffer.end() - kGuardBytes);
}

// The median of input[i - half .. i + half], indexes before and after the row reading the
// first and the last sample.
Row Reference(const Row& input, U32 window) {
  Row out(input.size());
  long half = window / 2;
  long n = static_cast<long>(input.size());
  for (long i = 0; i < n; i++) {
    std::vector<U8> samples;
    for (long k = i - half; k <= i + half; k++) samples.push_back(input[static_cast<size_t>(std::clamp(k, 0L, n - 1))]);
    std::sort(samples.begin(), samples.end());
    out[static_cast<size_t>(i)] = samples[(static_cast<size_t>(window) + 1) / 2 - 1];
  }
  return out;
}

TEST(Median, ExamplesOfEachWindow) {
  struct Case {
    U32 window;
    Row input;
    Row expected;
  } cases[] = {
      {3, {10, 200, 10, 10}, {10, 10, 10, 10}},
      {5, {77, 77, 77, 77, 77, 77}, {77, 77, 77, 77, 77, 77}},
      {7, {0, 0, 0, 255, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {9, {10, 50, 30}, {10, 30, 30}},  // missing samples are copies of the first and last
      {5, {9, 1, 5, 7}, {9, 7, 7, 7}},  // the shortest row of the window-5 path
      {3, {1, 9, 2, 8, 3}, {1, 2, 8, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    EXPECT_EQ(Filter(c.input, c.window), c.expected);
  }
}

TEST(Median, SevenWindowLeavesAShortRowUntouched) {
  EXPECT_EQ(Filter({1, 2, 3, 4, 5, 6}, 7, 0x33), Row(6, 0x33));
}

// Rows shorter than the window-3 and window-5 paths need are copied; n = 0 writes nothing.
TEST(Median, ShortRowsAreCopied) {
  EXPECT_EQ(Filter({}, 3), Row{});
  EXPECT_EQ(Filter({42}, 3), (Row{42}));
  EXPECT_EQ(Filter({42, 7}, 3), (Row{42, 7}));
  EXPECT_EQ(Filter({}, 5), Row{});
  EXPECT_EQ(Filter({1, 200, 3}, 5), (Row{1, 200, 3}));
  EXPECT_EQ(Filter({}, 7), Row{});
  EXPECT_EQ(Filter({}, 9), Row{});
}

TEST(Median, EveryWindowAgreesWithTheSlowWay) {
  std::mt19937 random(11);
  for (U32 window : {1u, 3u, 5u, 7u, 9u, 11u, 31u}) {
    for (size_t length : {7u, 8u, 20u, 257u}) {
      Row input(length);
      for (U8& sample : input) sample = static_cast<U8>(random() % 6 * 50);
      Row got = Filter(input, window);
      Row expected = Reference(input, window);
      if (window == 3 || window == 5) {
        // The fast paths copy the ends instead of reading copies beyond them.
        expected.front() = input.front();
        expected.back() = input.back();
      }
      EXPECT_EQ(got, expected) << "window " << window << " length " << length;
    }
  }
}

// An even window counts input[i - L/2] .. input[i + L/2] (L + 1 samples) and takes the
// smallest value whose count reaches (L + 1) / 2: the second smallest of five for L = 4.
TEST(Median, EvenWindowCountsTheSamplesItNames) {
  EXPECT_EQ(Filter({10, 100, 200, 50, 60}, 4), (Row{10, 10, 50, 60, 60}));
}

TEST(Median, HugeWindowIsAllEdgeCopies) {
  // A window of 2^32 - 1: nearly half its samples are copies of the first value and nearly
  // half copies of the last. At i = 0 the first value has exactly (L + 1) / 2 of them, at
  // i = 4 it falls four short and the three 9s are not enough to reach it.
  Row input = {3, 9, 9, 9, 200};
  EXPECT_EQ(Filter(input, 0xFFFFFFFFu), (Row{3, 9, 9, 9, 200}));
}

TEST(MedianTrees, ThreeAndFiveAgainstSorting) {
  for (U32 a = 0; a < 4; a++)
    for (U32 b = 0; b < 4; b++)
      for (U32 c = 0; c < 4; c++) {
        std::vector<U32> v = {a, b, c};
        std::sort(v.begin(), v.end());
        ASSERT_EQ(u32FastMedian3(a, b, c), v[1]);
      }
  for (U32 i = 0; i < 3125; i++) {
    U32 x[5] = {i % 5, i / 5 % 5, i / 25 % 5, i / 125 % 5, i / 625 % 5};
    std::vector<U32> v(x, x + 5);
    std::sort(v.begin(), v.end());
    ASSERT_EQ(u32FastMedian5(x[0], x[1], x[2], x[3], x[4]), v[2]) << i;
  }
  EXPECT_EQ(u32FastMedian5(0xFFFFFFFFu, 0, 7, 0xFFFFFFFEu, 8), 8u);
}

TEST(MedianWindow7, ReplaceKeepsOrderAndPutsNewBeforeEquals) {
  S32 index[7];
  U8 data[7];
  U8 values[7] = {5, 1, 5, 9, 3, 5, 7};
  for (S32 k = 0; k < 7; k++) U_MEDIAN_vInsert7(index, data, k, 100 + k, values[k]);
  EXPECT_EQ(std::vector<U8>(data, data + 7), (std::vector<U8>{1, 3, 5, 5, 5, 7, 9}));
  // Equal values keep their arrival order reversed: each new one goes before its equals.
  EXPECT_EQ(std::vector<S32>(index + 2, index + 5), (std::vector<S32>{105, 102, 100}));
  // Out goes the 9 (index 103); in comes a 5, which sorts before the other 5s.
  U_MEDIAN_vReplace7(index, data, 103, 200, 5);
  EXPECT_EQ(std::vector<U8>(data, data + 7), (std::vector<U8>{1, 3, 5, 5, 5, 5, 7}));
  EXPECT_EQ(index[2], 200);
  // Out goes the 1; in comes the largest.
  U_MEDIAN_vReplace7(index, data, 101, 201, 250);
  EXPECT_EQ(std::vector<U8>(data, data + 7), (std::vector<U8>{3, 5, 5, 5, 5, 7, 250}));
  EXPECT_EQ(index[6], 201);
}

}  // namespace
