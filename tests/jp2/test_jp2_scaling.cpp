// The output stage's scaling and delivery: averaging down and interpolating up (the steps
// alone and whole decodes checked against the rule applied in the test to an unscaled or
// less reduced decode), palette reduction, clipping runs to a region, byte order, regions at
// every scale equal to the part of the whole image they cover, a colour transform under a
// reordering channel definition and under components of different level counts, and
// reference-grid arithmetic near 2^32.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_scale.h"
#include "jp2/output/jp2_write.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_decode.h"
#include "support/jp2_opj.h"
#include "support/jp2_restream.h"
#include "support/jp2_writer.h"

namespace {

const TEST_JP2_Case& MatrixCase(const std::string& name) {
  static std::vector<TEST_JP2_Case> s_matrix = TEST_JP2_Matrix();
  for (const TEST_JP2_Case& c : s_matrix)
    if (c.name == name) return c;
  static TEST_JP2_Case s_none;
  ADD_FAILURE() << "no case " << name;
  return s_none;
}

std::string FileOf(const std::string& name) {
  std::string error;
  std::string path = TEST_JP2_Compress(MatrixCase(name), &error);
  EXPECT_FALSE(path.empty()) << error;
  return TEST_JP2_ReadFile(path);
}

// A channel's samples as rows, from the recorded decode (width x height, every sample there).
std::vector<std::vector<S64>> Rows(TEST_JP2_Decoder& d, S16 channel, U32* width, U32* height) {
  *width = static_cast<U32>(d.Get(JP2_PROP_WIDTH, channel));
  *height = static_cast<U32>(d.Get(JP2_PROP_HEIGHT, channel));
  if (*width > 65536 || *height > 65536) {
    ADD_FAILURE() << "channel " << channel << " has no sound size";
    *width = *height = 0;
  }
  std::vector<std::vector<S64>> rows(*height, std::vector<S64>(*width, -1));
  for (const auto& [at, v] : d.out.samples[channel])
    if (at.first < *height && at.second < *width) rows[at.first][at.second] = v;
  EXPECT_EQ(d.out.samples[channel].size(), static_cast<size_t>(*width) * *height);
  return rows;
}

TEST(Jp2ScaleSteps, DownwardsAveragesGroupsThenRunsAMeanOverTheLines) {
  // Two lines of 5 samples into 2: groups {0, 1, 2} and {3, 4} (floor(i x 2 / 5)).
  const S64 store[10] = {10, 11, 13, 100, 103, 20, 20, 21, 50, 52};
  S64 out[2] = {-1, -1};
  JP2_Scale_Downwards(store, 5, 2, 5, out, 2, 0);
  // Line means 11 and 20 (61 / 3 truncated), then (1 x 11 + 20) / 2 = 15; 101 and 51: 76.
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 76);
  // Three lines: after the third (2 x previous + mean) / 3.
  const S64 three[6] = {9, 9, 0, 0, 3, 4};
  S64 one = -1;
  JP2_Scale_Downwards(three, 2, 3, 2, &one, 1, 0);
  EXPECT_EQ(one, (2 * ((1 * 9 + 0) / 2) + 3) / 3);
  // One column: the lines alone are averaged.
  const S64 column[4] = {7, 8, 9, 12};
  JP2_Scale_Downwards(column, 1, 4, 1, &one, 1, 0);
  EXPECT_EQ(one, 8);
  // Palette: the last sample of each group on the first line, the other lines unused.
  const S64 indices[8] = {1, 2, 3, 4, 90, 90, 90, 90};
  S64 picked[2] = {-1, -1};
  JP2_Scale_Downwards(indices, 4, 2, 4, picked, 2, 1);
  EXPECT_EQ(picked[0], 2);
  EXPECT_EQ(picked[1], 4);
  // Nothing happens for an output width of 0.
  JP2_Scale_Downwards(indices, 4, 2, 4, picked, 0, 0);
  EXPECT_EQ(picked[0], 2);
}

TEST(Jp2ScaleSteps, UpwardsInterpolatesBetweenSamplesAndLines) {
  const S64 a[3] = {10, 20, 41};
  const S64 b[3] = {30, 0, 40};
  S64 row[6];
  JP2_Scale_Upwards(a, b, row, 3, 2, 0);
  EXPECT_EQ(std::vector<S64>(row, row + 6), (std::vector<S64>{10, 15, 20, 30, 41, 41}));
  // P = A + (B - A) / 2 = {20, 10, 41} (-1 / 2 truncates to 0), then the same rule.
  JP2_Scale_Upwards(a, b, row, 3, 2, 1);
  EXPECT_EQ(std::vector<S64>(row, row + 6), (std::vector<S64>{20, 15, 10, 25, 41, 41}));
  // Wide values do not overflow: i x (B - A) near 2^37.
  const S64 low[2] = {0, 0};
  const S64 high[2] = {4294967295, 0};
  S64 wide[64];
  JP2_Scale_Upwards(low, high, wide, 2, 32, 31);
  EXPECT_EQ(wide[0], 4294967295LL * 31 / 32);
  EXPECT_EQ(wide[63], 0);
  EXPECT_EQ(wide[16], wide[0] - wide[0] * 16 / 32);
}

struct WriteLog {
  std::vector<std::array<U32, 4>> calls;  // channel, row, column, count
  std::string bytes;
};

S32 LogWrite(const void* samples, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  WriteLog* log = reinterpret_cast<WriteLog*>(param);
  log->calls.push_back({static_cast<U32>(channel), row, column, count});
  log->bytes.assign(static_cast<const char*>(samples), count * 2);
  return 7;
}

TEST(Jp2ScaleSteps, ClipAndWriteSkipsToTheRegionAndReportsRelativePositions) {
  WriteLog log;
  JP2_Write writer{LogWrite, reinterpret_cast<JP2_Callback_Param>(&log)};
  const U8 samples[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  const U64 region[4] = {3, 8, 10, 12};  // columns 3-7, rows 10-11
  // A run from column 0: 3 samples of 2 bytes skipped, column 0 reported, 5 delivered.
  EXPECT_EQ(JP2_Clip_and_Write_Decomp_Array(&writer, samples, 2, 10, 11, 0, 2, region), 7);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0], (std::array<U32, 4>{2, 1, 0, 5}));
  EXPECT_EQ(log.bytes, std::string(reinterpret_cast<const char*>(samples) + 6, 10));
  // A run starting inside the region: its own column, relative.
  EXPECT_EQ(JP2_Clip_and_Write_Decomp_Array(&writer, samples, 2, 2, 10, 5, 0, region), 7);
  EXPECT_EQ(log.calls.back(), (std::array<U32, 4>{0, 0, 2, 2}));
  // Outside: rows 9 and 12, a run ending at column 3, one starting at column 8.
  struct Outside {
    U64 row, column, count;
  } outside[] = {{9, 3, 4}, {12, 3, 4}, {10, 0, 3}, {10, 8, 4}};
  for (const Outside& o : outside)
    EXPECT_EQ(JP2_Clip_and_Write_Decomp_Array(&writer, samples, 2, o.count, o.row, o.column, 0, region), 0);
  EXPECT_EQ(log.calls.size(), 2u);
}

// Reduction beyond the levels: "resolutions-2" has one level, so f = 4 reconstructs at
// half size (a = 2) and averages pairs (r = 2); the result is the f = 2 decode averaged in
// the test by the rule.
TEST(Jp2Scaling, ReductionBeyondTheLevelsAveragesTheLowestResolution) {
  std::string bytes = FileOf("resolutions-2");
  TEST_JP2_Decoder half, quarter;
  ASSERT_EQ(half.Start(bytes), JP2_OK);
  ASSERT_EQ(quarter.Start(bytes), JP2_OK);
  ASSERT_EQ(half.Get(JP2_PROP_LEVELS), 1);
  ASSERT_EQ(JP2_Decompress_SetProp(half.handle, JP2_PROP_REDUCTION, 2), JP2_OK);
  ASSERT_EQ(JP2_Decompress_SetProp(quarter.handle, JP2_PROP_REDUCTION, 4), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(half.handle), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(quarter.handle), JP2_OK);
  U32 hw, hh, qw, qh;
  auto a = Rows(half, 0, &hw, &hh);
  auto q = Rows(quarter, 0, &qw, &qh);
  ASSERT_EQ(hw, 32u);
  ASSERT_EQ(qw, 16u);
  ASSERT_EQ(qh, 12u);
  U32 wrong = 0;
  for (U32 y = 0; y < qh; y++)
    for (U32 x = 0; x < qw; x++) {
      S64 m0 = (a[2 * y][2 * x] + a[2 * y][2 * x + 1]) / 2;
      S64 m1 = (a[2 * y + 1][2 * x] + a[2 * y + 1][2 * x + 1]) / 2;
      wrong += q[y][x] != (m0 + m1) / 2 ? 1 : 0;
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_FALSE(quarter.out.duplicate);
}

// Enlargement by 2: every row and column interpolated from the unscaled decode.
TEST(Jp2Scaling, EnlargementInterpolatesTheUnscaledImage) {
  std::string bytes = FileOf("grey-default");
  TEST_JP2_Decoder plain, big;
  ASSERT_EQ(plain.Start(bytes), JP2_OK);
  ASSERT_EQ(big.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decompress_SetProp(big.handle, JP2_PROP_ENLARGEMENT, 2), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(plain.handle), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(big.handle), JP2_OK);
  U32 w, h, bw, bh;
  auto a = Rows(plain, 0, &w, &h);
  auto b = Rows(big, 0, &bw, &bh);
  ASSERT_EQ(bw, 2 * w);
  ASSERT_EQ(bh, 2 * h);
  U32 wrong = 0;
  for (U32 y = 0; y < h; y++) {
    const auto& next = a[std::min(y + 1, h - 1)];
    for (U32 i = 0; i < 2; i++) {
      std::vector<S64> p(w);
      for (U32 j = 0; j < w; j++) p[j] = a[y][j] + i * (next[j] - a[y][j]) / 2;
      for (U32 j = 0; j < w; j++)
        for (U32 t = 0; t < 2; t++) {
          S64 expected = j + 1 < w ? p[j] + (p[j + 1] - p[j]) * t / 2 : p[j];
          wrong += b[2 * y + i][2 * j + t] != expected ? 1 : 0;
        }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// A palette image reduced by 2 keeps every level and picks the last index of each pair on
// the pair's first line (the decoder delivers the indices, one channel).
TEST(Jp2Scaling, APaletteImageIsReducedByPickingIndices) {
  std::string codestream = TEST_JP2_CodestreamOf(FileOf("grey-default"));
  std::vector<std::vector<U32>> entries;
  for (U32 i = 0; i < 256; i++) entries.push_back({i, 255 - i, i / 2});
  TEST_JP2_FileParts parts;
  parts.header_boxes =
      TEST_JP2_ColrEnum(0, 0, 16) + TEST_JP2_Pclr({7, 7, 7}, entries) + TEST_JP2_Cmap({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}});
  std::string file = TEST_JP2_Wrap(codestream, parts);
  TEST_JP2_Decoder plain, half;
  ASSERT_EQ(plain.Start(file), JP2_OK);
  ASSERT_EQ(half.Start(file), JP2_OK);
  ASSERT_EQ(JP2_Decompress_SetProp(half.handle, JP2_PROP_REDUCTION, 2), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(plain.handle), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(half.handle), JP2_OK);
  U32 w, h, hw, hh;
  auto a = Rows(plain, 0, &w, &h);
  auto b = Rows(half, 0, &hw, &hh);
  ASSERT_EQ(hw, w / 2);
  ASSERT_EQ(hh, h / 2);
  U32 wrong = 0;
  for (U32 y = 0; y < hh; y++)
    for (U32 x = 0; x < hw; x++) wrong += b[y][x] != a[2 * y][2 * x + 1] ? 1 : 0;
  EXPECT_EQ(wrong, 0u);
}

// At every scale a region delivers exactly the samples of the whole image it covers.
TEST(Jp2Scaling, RegionsAtEveryScaleArePartsOfTheWholeImage) {
  struct Scale {
    S32 property;
    std::intptr_t factor;
  };
  const Scale scales[] = {{JP2_PROP_REDUCTION, 1},  {JP2_PROP_REDUCTION, 2},   {JP2_PROP_REDUCTION, 4},
                          {JP2_PROP_REDUCTION, 16}, {JP2_PROP_ENLARGEMENT, 2}, {JP2_PROP_ENLARGEMENT, 4}};
  for (const char* name : {"offsets", "rgb-tiles", "subsampled", "resolutions-1", "grey-12"}) {
    std::string bytes = FileOf(name);
    for (const Scale& s : scales) {
      TEST_JP2_Decoder whole, part;
      ASSERT_EQ(whole.Start(bytes), JP2_OK);
      ASSERT_EQ(part.Start(bytes), JP2_OK);
      if (JP2_Decompress_SetProp(whole.handle, s.property, s.factor) != JP2_OK) continue;
      ASSERT_EQ(JP2_Decompress_SetProp(part.handle, s.property, s.factor), JP2_OK);
      ASSERT_EQ(JP2_Decompress_Image(whole.handle), JP2_OK) << name << " " << s.factor;
      U32 w = static_cast<U32>(whole.Get(JP2_PROP_WIDTH)), h = static_cast<U32>(whole.Get(JP2_PROP_HEIGHT));
      U32 x0 = w / 3, x1 = std::max(x0 + 1, w - w / 5), y0 = h / 4 + 1, y1 = std::max(y0 + 1, h - 1);
      if (x1 > w || y1 > h) continue;
      ASSERT_EQ(JP2_Decompress_Region(part.handle, x0, x1, y0, y1), JP2_OK) << name << " " << s.factor;
      EXPECT_FALSE(part.out.duplicate);
      const auto& all = whole.out.samples[0];
      const auto& got = part.out.samples[0];
      EXPECT_EQ(got.size(), static_cast<size_t>(x1 - x0) * (y1 - y0)) << name << " " << s.factor;
      U32 wrong = 0;
      for (const auto& [at, v] : got) {
        auto it = all.find({at.first + y0, at.second + x0});
        wrong += it == all.end() || it->second != v ? 1 : 0;
      }
      EXPECT_EQ(wrong, 0u) << name << " factor " << s.factor;
    }
  }
}

TEST(Jp2Scaling, TwoByteSamplesFollowTheByteOrderAsked) {
  std::string bytes = FileOf("grey-12");
  TEST_JP2_Decoder little, big;
  big.out.byte_order = 1;
  ASSERT_EQ(little.Start(bytes), JP2_OK);
  ASSERT_EQ(big.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Region(little.handle, 0, 50, 3, 4), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Region(big.handle, 0, 50, 3, 4), JP2_OK);
  ASSERT_EQ(little.out.runs.size(), 1u);
  ASSERT_EQ(big.out.runs.size(), 1u);
  const std::string& l = little.out.runs[0].bytes;
  const std::string& b = big.out.runs[0].bytes;
  ASSERT_EQ(l.size(), 100u);
  bool some = false;
  for (size_t i = 0; i < 100; i += 2) {
    EXPECT_EQ(l[i], b[i + 1]);
    EXPECT_EQ(l[i + 1], b[i]);
    U32 v = static_cast<U8>(l[i]) | (static_cast<U8>(l[i + 1]) << 8);
    EXPECT_LT(v, 4096u);
    some |= v > 255;
  }
  EXPECT_TRUE(some);  // the high byte is used
}

// A JP2 whose channel definition maps components 2, 1, 0 to colours 1, 2, 3 of a
// colour-transformed codestream: the transform works on the codestream components, each
// channel then delivers its own (compared with opj_decompress, which applies the definition).
TEST(Jp2Scaling, TheColourTransformWorksOnCodestreamComponentsUnderAReorderingDefinition) {
  std::string codestream = TEST_JP2_CodestreamOf(FileOf("rgb-tiles"));
  TEST_JP2_FileParts parts;
  parts.header_boxes = TEST_JP2_ColrEnum(0, 0, 16) + TEST_JP2_Cdef({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}});
  std::string file = TEST_JP2_Wrap(codestream, parts);
  std::string path = TEST_JP2_FixtureFolder() + "/cdef-reordered.jp2";
  ASSERT_TRUE(TEST_JP2_WriteFile(path, file));
  TEST_JP2_Decoder d;
  ASSERT_EQ(d.Start(file), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
  std::string error;
  std::string base = TEST_JP2_FixtureFolder() + "/cdef-reordered-out";
  ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + ".pgx", {}, &error)) << error;
  for (S16 ch = 0; ch < 3; ch++) {
    TEST_JP2_Pgx pgx;
    ASSERT_TRUE(TEST_JP2_ReadPgx(base + "_" + std::to_string(ch) + ".pgx", &pgx, &error)) << error;
    U32 w, h;
    auto rows = Rows(d, ch, &w, &h);
    ASSERT_EQ(w, pgx.width);
    U32 wrong = 0;
    for (U32 y = 0; y < h; y++)
      for (U32 x = 0; x < w; x++) wrong += rows[y][x] != pgx.samples[static_cast<size_t>(y) * w + x] ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << "channel " << ch;
  }
}

// Components 0-2 under the colour transform with 5, 1 and 5 levels (a COC), reduced by 4:
// the three share the factor their smallest level count allows (2) and the rest is
// averaged, which equals the reduction-2 decode averaged by the rule. (The code-blocks carry
// no data; a decoder that reduced each by its own levels would pair lines of different
// widths.)
TEST(Jp2Scaling, ComponentsUnderTheTransformShareOneReductionFactor) {
  TEST_JP2_Siz siz;
  siz.xsiz = 64, siz.ysiz = 48, siz.xtsiz = 64, siz.ytsiz = 48;
  siz.components = {{7, 1, 1}, {7, 1, 1}, {7, 1, 1}};
  std::string main = TEST_JP2_PlainCOD(5, 1) + TEST_JP2_COC(1, false, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(5);
  std::string bytes = TEST_JP2_Codestream(siz, main, {TEST_JP2_TilePart{}});
  TEST_JP2_Decoder half, quarter;
  ASSERT_EQ(half.Start(bytes), JP2_OK);
  ASSERT_EQ(quarter.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decompress_SetProp(half.handle, JP2_PROP_REDUCTION, 2), JP2_OK);
  ASSERT_EQ(JP2_Decompress_SetProp(quarter.handle, JP2_PROP_REDUCTION, 4), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(half.handle), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(quarter.handle), JP2_OK);
  for (S16 ch = 0; ch < 3; ch++) {
    U32 hw, hh, qw, qh;
    auto a = Rows(half, ch, &hw, &hh);
    auto q = Rows(quarter, ch, &qw, &qh);
    ASSERT_EQ(qw, 16u);
    U32 wrong = 0;
    for (U32 y = 0; y < qh; y++)
      for (U32 x = 0; x < qw; x++) {
        S64 m0 = (a[2 * y][2 * x] + a[2 * y][2 * x + 1]) / 2;
        S64 m1 = (a[2 * y + 1][2 * x] + a[2 * y + 1][2 * x + 1]) / 2;
        wrong += q[y][x] != (m0 + m1) / 2 ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0u) << "channel " << ch;
  }
}

// Reference-grid arithmetic near 2^32: image offsets just below it with sub-sampling 2, 3 and
// 255, every reduction from 2 to 2^31 and every enlargement to 32; each setting and decode
// ends with 0, -8, -40 or -67 (and the sanitizers stay quiet).
TEST(Jp2Scaling, OffsetsNearTheTopOfTheGridAtEveryScale) {
  for (U8 sub : {U8{2}, U8{3}, U8{255}}) {
    TEST_JP2_Siz siz;
    siz.xsiz = 0xFFFFFFFFu, siz.ysiz = 0xFFFFFFFEu;
    siz.xosiz = 0xFFFFFFFFu - 1000, siz.yosiz = 0xFFFFFFFEu - 700;
    siz.xtosiz = siz.xosiz, siz.ytosiz = siz.yosiz;
    siz.xtsiz = 600, siz.ytsiz = 400;
    siz.components = {{7, 1, 1}, {7, sub, sub}};
    std::vector<TEST_JP2_TilePart> parts;
    for (U16 t = 0; t < 4; t++) {
      TEST_JP2_TilePart p;
      p.tile = t;
      parts.push_back(p);
    }
    std::string bytes = TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(2) + TEST_JP2_PlainQCD(2), parts);
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(bytes), JP2_OK) << int{sub};
    auto allowed = [](int r) { return r == JP2_OK || r == JP2_ERR_VALUE || r == JP2_ERR_SCALE || r == JP2_ERR_EMPTY_REGION; };
    for (U32 k = 1; k <= 31; k++) {
      int set = JP2_Decompress_SetProp(d.handle, JP2_PROP_REDUCTION, std::intptr_t{1} << k);
      EXPECT_TRUE(allowed(set)) << int{sub} << " reduction 2^" << k << ": " << set;
      if (set != JP2_OK || k > 12) continue;
      int r = JP2_Decompress_Image(d.handle);
      EXPECT_TRUE(allowed(r)) << int{sub} << " reduction 2^" << k << ": " << r;
      r = JP2_Decompress_Region(d.handle, 1, 3, 1, 2);
      EXPECT_TRUE(allowed(r)) << int{sub} << " reduction 2^" << k << ": " << r;
    }
    for (std::intptr_t e : {1, 2, 4, 8, 16, 32}) {
      ASSERT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_ENLARGEMENT, e), JP2_OK);
      int r = JP2_Decompress_Region(d.handle, 5, 70, 3, 9);
      EXPECT_TRUE(allowed(r)) << int{sub} << " enlargement " << e << ": " << r;
    }
    EXPECT_EQ(d.Get(JP2_PROP_WIDTH, 0), 32 * 1000);
  }
}

TEST(Jp2Scaling, AnEnlargedWidthBeyond32BitsIsRefused) {
  TEST_JP2_Siz siz;
  siz.xsiz = 1u << 28, siz.ysiz = 8, siz.xtsiz = 1u << 14, siz.ytsiz = 8;
  siz.components = {{7, 1, 1}};
  std::string bytes = TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(1) + TEST_JP2_PlainQCD(1), {TEST_JP2_TilePart{}});
  TEST_JP2_Decoder d;
  ASSERT_EQ(d.Start(bytes), JP2_OK);
  EXPECT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_ENLARGEMENT, 32), JP2_ERR_SCALE);
  EXPECT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_ENLARGEMENT, 16), JP2_ERR_SCALE);
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), 1 << 28);
  EXPECT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_ENLARGEMENT, 8), JP2_OK);
  EXPECT_EQ(d.Get(JP2_PROP_WIDTH), std::intptr_t{1} << 31);
  EXPECT_EQ(d.Get(JP2_PROP_HEIGHT), 64);
}

}  // namespace
