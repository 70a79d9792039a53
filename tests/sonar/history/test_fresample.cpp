// Column resampling: stretch, shrink and copy, with extents shorter than the column.
#include "sonar/history/s_fresample.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs the resampler on an input of exactly n bytes (heap-allocated, so ASan sees any read
// outside it) into an output of exactly m bytes pre-filled with 0xEE.
std::vector<U8> s_Resample(const std::vector<U8>& in, U32 n, U32 e, U32 m) {
  std::unique_ptr<U8[]> input(new U8[n == 0 ? 1 : n]);
  for (U32 i = 0; i < n; i++) input[i] = in[i];
  std::unique_ptr<U8[]> output(new U8[m == 0 ? 1 : m]);
  for (U32 i = 0; i < (m == 0 ? 1 : m); i++) output[i] = 0xEE;
  S_FRESAMPLE_vFastResample(n == 0 ? input.get() + 1 : input.get(), n, e, output.get(), m);
  if (m == 0) return {output[0]};
  return std::vector<U8>(output.get(), output.get() + m);
}

TEST(FastResample, Table) {
  struct CASE {
    const char* name;
    std::vector<U8> in;
    U32 e;
    U32 m;
    std::vector<U8> expected;
  } cases[] = {
      {"shrink, full extent", std::vector<U8>(1000, 255), 1000, 4, {255, 255, 255, 255}},
      {"shrink, half extent", std::vector<U8>(1000, 255), 500, 4, {255, 255, 0, 0}},
      {"stretch, extent 2", {100, 200}, 2, 4, {100, 150, 200, 200}},
      {"stretch, extent 1", {100, 200}, 1, 4, {100, 100, 100, 0}},
      {"stretch, extent 0", {100, 200}, 0, 4, {0, 0, 0, 0}},
      {"stretch, no input", {}, 0, 4, {0, 0, 0, 0}},
      {"stretch, no input but an extent", {}, 7, 3, {0, 0, 0}},
      {"shrink, extent 0", {9, 9, 9, 9, 9}, 0, 2, {0, 0}},
      {"shrink, averages rounded down", {1, 2, 4, 4, 10, 11}, 6, 2, {2, 10}},
      {"copy, extent 3 of 4", {5, 6, 7, 8}, 3, 4, {5, 6, 7, 0}},
  };
  for (const CASE& k : cases) {
    EXPECT_EQ(s_Resample(k.in, static_cast<U32>(k.in.size()), k.e, k.m), k.expected) << k.name;
  }
}

TEST(FastResample, EqualLengthsCopyTheExtentAndZeroTheRest) {
  std::vector<U8> in(600);
  for (U32 i = 0; i < 600; i++) in[i] = static_cast<U8>(i * 7 + 1);
  const std::vector<U8> out = s_Resample(in, 600, 400, 600);
  for (U32 i = 0; i < 600; i++) ASSERT_EQ(out[i], i < 400 ? in[i] : 0) << i;
}

TEST(FastResample, WideBinsAverageExactly) {
  // Bins of 300 samples: a 16-bit sum or an 8-bit count would wrap.
  const std::vector<U8> out = s_Resample(std::vector<U8>(30000, 255), 30000, 30000, 100);
  EXPECT_EQ(out, std::vector<U8>(100, 255));
  // 71000 samples into 60 pixels: a ramp of period 256 averages near the middle in every bin.
  std::vector<U8> ramp(71000);
  for (U32 i = 0; i < ramp.size(); i++) ramp[i] = static_cast<U8>(i);
  for (U8 v : s_Resample(ramp, 71000, 71000, 60)) {
    EXPECT_GE(v, 110);
    EXPECT_LE(v, 145);
  }
}

TEST(FastResample, ExtentBeyondTheLengthReadsNoFurther) {
  EXPECT_EQ(s_Resample({10, 20, 30, 40}, 4, 100, 2), (std::vector<U8>{20, 40}));
  EXPECT_EQ(s_Resample({10, 20}, 2, 100, 4), (std::vector<U8>{10, 15, 20, 20}));
}

TEST(FastResample, ZeroOutputWritesNothing) {
  EXPECT_EQ(s_Resample({1, 2, 3}, 3, 3, 0), std::vector<U8>{0xEE});
  EXPECT_EQ(s_Resample({}, 0, 0, 0), std::vector<U8>{0xEE});
}

TEST(FastResample, FindMaxAndAverageOverInclusiveRanges) {
  const U8 data[] = {3, 9, 4, 1, 7};
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(data, data + 4), 9);
  EXPECT_EQ(S_FRESAMPLE_u8FindAvg(data, data + 4), 4);  // 24 / 5
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(data + 2, data + 2), 4);
  EXPECT_EQ(S_FRESAMPLE_u8FindAvg(data + 3, data + 4), 4);
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(data + 3, data + 2), 0);
  EXPECT_EQ(S_FRESAMPLE_u8FindAvg(data + 3, data + 2), 0);
}

}  // namespace
