// Region decodes against opj_decompress -d, alone and with a reduction, and the decoder's
// interface around a decode: repeated and interrupted decodes, the abort and output callbacks'
// answers, the order of delivery, and failing every allocation of a decode in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "jp2/jp2_decompress.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_decode.h"
#include "support/jp2_opj.h"
#include "support/jp2_writer.h"

namespace {

U64 CeilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

const TEST_JP2_Case& MatrixCase(const std::string& name) {
  static std::vector<TEST_JP2_Case> s_matrix = [] {
    std::vector<TEST_JP2_Case> m = TEST_JP2_Matrix();
    // Four components, the second and third sub-sampled 2 x 2 (opj_decompress leaves four
    // components as they are; three it would turn from sYCC into RGB).
    TEST_JP2_ImageSpec sub;
    sub.width = 61;
    sub.height = 45;
    sub.components = 4;
    sub.subsampling = {{1, 1}, {2, 2}, {2, 2}, {1, 1}};
    sub.seed = 21;
    m.push_back({"region-subsampled-4", sub, {"-n", "3", "-t", "32,24"}, "j2k"});
    TEST_JP2_ImageSpec rgb;
    rgb.width = 130;
    rgb.height = 98;
    rgb.components = 3;
    rgb.seed = 22;
    m.push_back({"region-rgb-97", rgb, {"-I", "-n", "4", "-t", "64,64", "-d", "3,1", "-T", "1,0"}, "j2k"});
    // 8 x 8 code-blocks in 48 x 40 tiles, 5-3 and 9-7: regions on code-block edges and at tile
    // edges, where the windows of the band samples the region needs end.
    TEST_JP2_ImageSpec blocks;
    blocks.width = 96;
    blocks.height = 80;
    blocks.components = 3;
    blocks.seed = 23;
    m.push_back({"region-blocks-53", blocks, {"-b", "8,8", "-t", "48,40", "-n", "4"}, "j2k"});
    m.push_back({"region-blocks-97", blocks, {"-I", "-b", "8,8", "-t", "48,40", "-n", "4"}, "j2k"});
    return m;
  }();
  for (const TEST_JP2_Case& c : s_matrix)
    if (c.name == name) return c;
  static TEST_JP2_Case s_none;
  ADD_FAILURE() << "no case " << name;
  return s_none;
}

bool Irreversible(const TEST_JP2_Case& c) { return std::find(c.options.begin(), c.options.end(), "-I") != c.options.end(); }

// A region in full-resolution pixels from the image's top-left corner (x1, y1 exclusive).
struct Region {
  U32 x0, y0, x1, y1;
};

struct RegionCase {
  std::string file;
  Region region;
  U32 reduce;
};

// The region in component 0's output grid at reduction 2^reduce, as j2kdec maps it.
void MapRegion(JP2_Decomp_Handle h, const Region& r, U32 reduce, U32 out[4]) {
  std::intptr_t xo = 0, yo = 0;
  JP2_Decompress_GetProp(h, JP2_PROP_XOSIZ, &xo, 0, 0);
  JP2_Decompress_GetProp(h, JP2_PROP_YOSIZ, &yo, 0, 0);
  U64 q = U64{1} << reduce;  // component 0 is not sub-sampled in these files
  out[0] = static_cast<U32>(CeilDiv(xo + r.x0, q) - CeilDiv(xo, q));
  out[1] = static_cast<U32>(CeilDiv(xo + r.x1, q) - CeilDiv(xo, q));
  out[2] = static_cast<U32>(CeilDiv(yo + r.y0, q) - CeilDiv(yo, q));
  out[3] = static_cast<U32>(CeilDiv(yo + r.y1, q) - CeilDiv(yo, q));
}

class Jp2RegionOracle : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Jp2RegionOracle, EqualsOpenJpegDecodeArea) {
  const RegionCase& rc = GetParam();
  const TEST_JP2_Case& c = MatrixCase(rc.file);
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  TEST_JP2_Decoder d;
  ASSERT_EQ(d.Start(TEST_JP2_ReadFile(path)), JP2_OK);
  if (rc.reduce != 0) {
    ASSERT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_REDUCTION, 1 << rc.reduce), JP2_OK);
  }
  U32 m[4];
  MapRegion(d.handle, rc.region, rc.reduce, m);
  // A region that leaves some channel without a column or a row is refused.
  std::intptr_t xo0 = d.Get(JP2_PROP_XOSIZ), yo0 = d.Get(JP2_PROP_YOSIZ);
  bool empty = false;
  for (U32 ch = 0; ch < c.image.components; ch++) {
    U64 dx = c.image.subsampling.empty() ? 1 : c.image.subsampling[ch].first;
    U64 dy = c.image.subsampling.empty() ? 1 : c.image.subsampling[ch].second;
    U64 q = U64{1} << rc.reduce;
    if (CeilDiv(xo0 + rc.region.x0, dx * q) == CeilDiv(xo0 + rc.region.x1, dx * q) ||
        CeilDiv(yo0 + rc.region.y0, dy * q) == CeilDiv(yo0 + rc.region.y1, dy * q))
      empty = true;
  }
  if (empty) {
    EXPECT_EQ(JP2_Decompress_Region(d.handle, m[0], m[1], m[2], m[3]), JP2_ERR_EMPTY_REGION);
    EXPECT_TRUE(d.out.runs.empty());
    return;
  }
  ASSERT_EQ(JP2_Decompress_Region(d.handle, m[0], m[1], m[2], m[3]), JP2_OK);
  EXPECT_FALSE(d.out.duplicate);

  std::intptr_t xo = d.Get(JP2_PROP_XOSIZ), yo = d.Get(JP2_PROP_YOSIZ);
  const Region& r = rc.region;
  std::string base = TEST_JP2_FixtureFolder() + "/region-" + c.name + "-" + std::to_string(r.x0) + "-" +
                     std::to_string(r.y0) + "-" + std::to_string(r.x1) + "-" + std::to_string(r.y1) + "-r" +
                     std::to_string(rc.reduce);
  std::vector<std::string> options = {"-d", std::to_string(xo + r.x0) + "," + std::to_string(yo + r.y0) + "," +
                                                std::to_string(xo + r.x1) + "," + std::to_string(yo + r.y1)};
  if (rc.reduce != 0) options.insert(options.end(), {"-r", std::to_string(rc.reduce)});
  ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + ".pgx", options, &error)) << error;
  S64 tolerance = Irreversible(c) ? 1 : 0;
  for (U32 ch = 0; ch < d.channels; ch++) {
    TEST_JP2_Pgx pgx;
    ASSERT_TRUE(TEST_JP2_ReadPgx(base + "_" + std::to_string(ch) + ".pgx", &pgx, &error)) << error;
    const auto& got = d.out.samples[static_cast<S16>(ch)];
    ASSERT_EQ(got.size(), static_cast<size_t>(pgx.width) * pgx.height) << "channel " << ch;
    S64 worst = 0;
    for (U32 y = 0; y < pgx.height; y++)
      for (U32 x = 0; x < pgx.width; x++) {
        auto it = got.find({y, x});
        ASSERT_NE(it, got.end()) << "channel " << ch << " row " << y << " column " << x;
        worst = std::max<S64>(worst, std::llabs(it->second - pgx.samples[static_cast<size_t>(y) * pgx.width + x]));
      }
    EXPECT_LE(worst, tolerance) << "channel " << ch;
  }
}

std::vector<RegionCase> RegionCases() {
  std::vector<RegionCase> cases;
  auto add = [&](const std::string& file, std::vector<Region> regions, std::vector<U32> reductions) {
    for (const Region& r : regions)
      for (U32 k : reductions) cases.push_back({file, r, k});
  };
  // One tile: odd edges, one pixel, a corner.
  add("grey-default", {{13, 7, 40, 31}, {20, 20, 21, 21}, {0, 0, 5, 3}, {59, 40, 64, 48}}, {0, 1, 2});
  // 32 x 32 tiles: across four tiles, inside one, on tile corners, one pixel.
  add("rgb-tiles", {{31, 31, 33, 33}, {5, 6, 27, 29}, {32, 0, 64, 32}, {32, 32, 33, 33}, {1, 17, 63, 46}}, {0, 1, 3});
  // (A one-pixel region reduced to nothing in both directions would be x0 = x1 and y0 = y1,
  // the whole image; those stay unreduced.)
  add("offsets", {{0, 0, 10, 10}, {20, 17, 45, 40}}, {0, 1});
  add("offsets", {{22, 18, 23, 19}}, {0});
  add("large-tiled", {{60, 60, 200, 131}, {64, 128, 128, 192}}, {0, 2});
  add("prog-pcrl", {{9, 11, 50, 33}}, {0, 2});
  add("irreversible", {{7, 3, 57, 44}}, {0, 1});
  add("grey-12", {{3, 4, 47, 39}}, {0, 1});
  add("signed-8", {{5, 5, 33, 21}}, {0});
  add("region-subsampled-4", {{3, 3, 17, 11}, {1, 1, 60, 44}, {30, 22, 35, 27}}, {0, 1});
  add("region-subsampled-4", {{31, 23, 32, 24}, {30, 22, 31, 23}}, {0});
  add("region-rgb-97", {{60, 60, 70, 70}, {0, 0, 130, 98}, {63, 1, 129, 97}}, {0, 1, 2});
  for (const char* file : {"region-blocks-53", "region-blocks-97"})
    add(file, {{16, 16, 32, 32}, {8, 0, 48, 40}, {40, 32, 56, 48}, {47, 39, 49, 41}, {46, 0, 48, 2}, {0, 38, 96, 40}},
        {0, 1});
  return cases;
}

std::string RegionCaseName(const ::testing::TestParamInfo<RegionCase>& info) {
  const RegionCase& c = info.param;
  std::string n = c.file + "_" + std::to_string(c.region.x0) + "_" + std::to_string(c.region.y0) + "_" +
                  std::to_string(c.region.x1) + "_" + std::to_string(c.region.y1) + "_r" + std::to_string(c.reduce);
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Opj, Jp2RegionOracle, ::testing::ValuesIn(RegionCases()), RegionCaseName);

// The bytes of a matrix file.
std::string FileOf(const std::string& name) {
  std::string error;
  std::string path = TEST_JP2_Compress(MatrixCase(name), &error);
  EXPECT_FALSE(path.empty()) << error;
  return TEST_JP2_ReadFile(path);
}

TEST(Jp2Interface, ImageAfterASmallRegionDeliversTheWholeImageAgain) {
  std::string bytes = FileOf("rgb-tiles");
  TEST_JP2_Decoder fresh, reused;
  ASSERT_EQ(fresh.Start(bytes), JP2_OK);
  ASSERT_EQ(reused.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(fresh.handle), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Region(reused.handle, 40, 45, 3, 9), JP2_OK);
  EXPECT_EQ(reused.out.samples[0].size(), 5u * 6u);
  reused.out.Clear();
  ASSERT_EQ(JP2_Decompress_Image(reused.handle), JP2_OK);
  EXPECT_TRUE(fresh.out.runs == reused.out.runs);
  EXPECT_EQ(reused.out.samples[0].size(), 64u * 48u);
}

TEST(Jp2Interface, TwoIdenticalDecodesGiveIdenticalRuns) {
  for (const char* name : {"region-subsampled-4", "irreversible", "offsets"}) {
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(FileOf(name)), JP2_OK);
    ASSERT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_REDUCTION, 2), JP2_OK);
    ASSERT_EQ(JP2_Decompress_Region(d.handle, 1, 20, 2, 17), JP2_OK);
    std::vector<TEST_JP2_Run> first = d.out.runs;
    d.out.Clear();
    ASSERT_EQ(JP2_Decompress_Region(d.handle, 1, 20, 2, 17), JP2_OK);
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_TRUE(first == d.out.runs) << name;
  }
}

// Within a tile, at each row of the reference grid every channel with a line there, in
// channel order: for a one-tile image whose channels 1 and 2 are sub-sampled 2 x 2, rows
// alternate between channels 0, 1, 2, 3 and channels 0, 3.
TEST(Jp2Interface, LinesArriveInReferenceGridOrder) {
  TEST_JP2_Case c = MatrixCase("region-subsampled-4");
  c.name = "order-subsampled-4";
  c.options = {"-n", "3"};
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  TEST_JP2_Decoder d;
  ASSERT_EQ(d.Start(TEST_JP2_ReadFile(path)), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
  std::vector<std::pair<S16, U32>> expected, got;
  const U32 step[4] = {1, 2, 2, 1};
  for (U32 y = 0; y < c.image.height; y++)
    for (S16 ch = 0; ch < 4; ch++)
      if (y % step[ch] == 0) expected.emplace_back(ch, y / step[ch]);
  for (const TEST_JP2_Run& run : d.out.runs) {
    EXPECT_EQ(run.column, 0u);
    got.emplace_back(run.channel, run.row);
  }
  EXPECT_EQ(got, expected);
}

TEST(Jp2Interface, AnEmptyChannelRegionIsRefused) {
  TEST_JP2_Decoder d;
  ASSERT_EQ(d.Start(FileOf("region-subsampled-4")), JP2_OK);
  struct Case {
    U32 x0, x1, y0, y1;
  } cases[] = {{5, 5, 0, 10}, {0, 10, 7, 7}, {10, 5, 0, 10}, {61, 70, 0, 10}, {0, 10, 45, 60},
               // one column at an odd position: channels 1 and 2 (2 x 2) have no column there
               {3, 4, 0, 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(JP2_Decompress_Region(d.handle, c.x0, c.x1, c.y0, c.y1), JP2_ERR_EMPTY_REGION)
        << c.x0 << "," << c.x1 << "," << c.y0 << "," << c.y1;
  }
  EXPECT_TRUE(d.out.runs.empty());
  EXPECT_EQ(JP2_Decompress_Region(d.handle, 2, 4, 2, 4), JP2_OK);
  EXPECT_EQ(d.out.samples[1].size(), 1u);
}

TEST(Jp2Interface, AbortStopsBeforeTheNextLineEvenInsideATile) {
  std::string bytes = FileOf("rgb-tiles");
  TEST_JP2_Decoder whole;
  ASSERT_EQ(whole.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(whole.handle), JP2_OK);
  U64 questions = whole.out.abort_questions;
  // Every component line is asked about once: 3 channels x 48 rows in each of the two tile
  // columns.
  EXPECT_EQ(questions, 3u * 48u * 2u);
  for (U64 after : {U64{1}, U64{2}, U64{37}, questions}) {
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(bytes), JP2_OK);
    d.out.abort_after = after;
    EXPECT_EQ(JP2_Decompress_Image(d.handle), JP2_ERR_ABORTED) << after;
    EXPECT_EQ(d.out.abort_questions, after);
    EXPECT_EQ(d.out.runs_after_abort, 0u);
    EXPECT_EQ(d.out.runs.size(), after - 1);
    // The handle decodes again.
    d.out.Clear();
    d.out.abort_after = 0;
    EXPECT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
    EXPECT_TRUE(d.out.runs == whole.out.runs);
  }
}

TEST(Jp2Interface, TheOutputCallbacksAnswerEndsTheDecode) {
  std::string bytes = FileOf("grey-default");
  for (S32 answer : {5, -3, 1}) {
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(bytes), JP2_OK);
    d.out.answer = answer;
    EXPECT_EQ(JP2_Decompress_Region(d.handle, 2, 10, 2, 10), answer);
    EXPECT_EQ(d.out.runs.size(), 1u);
    d.out.answer = 0;
    d.out.Clear();
    EXPECT_EQ(JP2_Decompress_Region(d.handle, 2, 10, 2, 10), JP2_OK);
    EXPECT_EQ(d.out.runs.size(), 8u);
  }
}

// The image toolkit's output callback: count 8-bit samples of one channel on one row into an
// interleaved target of width x channels bytes a row, relative to the decoded region.
struct Target {
  U32 width = 0, height = 0, channels = 0;
  std::vector<U8> pixels;
};

S32 ToolkitWrite(const void* samples, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  Target* t = reinterpret_cast<Target*>(param);
  if (t == nullptr) return -3;
  const U8* s = static_cast<const U8*>(samples);
  for (U32 i = 0; i < count; i++) {
    size_t at = channel + static_cast<size_t>(t->channels) * (column + i + static_cast<size_t>(row) * t->width);
    if (at >= t->pixels.size()) return -3;
    t->pixels[at] = s[i];
  }
  return 0;
}

TEST(Jp2Interface, AToolkitShapedCallbackFillsTheRegionAsOpenJpegDecodesIt) {
  const TEST_JP2_Case& c = MatrixCase("large-tiled");
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  TEST_JP2_Source source;
  source.bytes = TEST_JP2_ReadFile(path);
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle h = nullptr;
  ASSERT_EQ(TEST_JP2_Start(&h, &source, &allocator), JP2_OK);
  // Reduced by 2: the region 30..110 x 20..90 of the half-size image.
  Target target;
  target.width = 80, target.height = 70, target.channels = 3;
  target.pixels.assign(static_cast<size_t>(target.width) * target.height * 3, 0);
  EXPECT_EQ(JP2_Decompress_SetProp(h, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(&target)), JP2_OK);
  EXPECT_EQ(JP2_Decompress_SetProp(h, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(&ToolkitWrite)), JP2_OK);
  EXPECT_EQ(JP2_Decompress_SetProp(h, JP2_PROP_REDUCTION, 2), JP2_OK);
  EXPECT_EQ(JP2_Decompress_Region(h, 30, 110, 20, 90), JP2_OK);
  EXPECT_EQ(JP2_Decompress_End(h), JP2_OK);
  std::string base = TEST_JP2_FixtureFolder() + "/toolkit-large-tiled";
  ASSERT_TRUE(TEST_JP2_OpjDecompress(path, base + ".pgx", {"-d", "60,40,220,180", "-r", "1"}, &error)) << error;
  for (U32 ch = 0; ch < 3; ch++) {
    TEST_JP2_Pgx pgx;
    ASSERT_TRUE(TEST_JP2_ReadPgx(base + "_" + std::to_string(ch) + ".pgx", &pgx, &error)) << error;
    ASSERT_EQ(pgx.width, target.width);
    ASSERT_EQ(pgx.height, target.height);
    U32 differing = 0;
    for (size_t i = 0; i < pgx.samples.size(); i++)
      differing += target.pixels[i * 3 + ch] != pgx.samples[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "channel " << ch;
  }
}

// Every allocation of a whole decode fails in turn: each time -1, the runs delivered before
// the failure are the start of the full decode's runs, and the handle then decodes the whole
// image again; End leaves nothing allocated.
TEST(Jp2Interface, FailingEachAllocationOfADecode) {
  for (const char* name : {"rgb-tiles", "irreversible-grey", "region-subsampled-4"}) {
    std::string bytes = FileOf(name);
    TEST_JP2_Decoder reference;
    ASSERT_EQ(reference.Start(bytes), JP2_OK);
    ASSERT_EQ(JP2_Decompress_SetProp(reference.handle, JP2_PROP_REDUCTION, 2), JP2_OK);
    U64 before = reference.allocator.allocations;
    ASSERT_EQ(JP2_Decompress_Image(reference.handle), JP2_OK);
    U64 count = reference.allocator.allocations - before;
    ASSERT_GT(count, 3u);
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(bytes), JP2_OK);
    ASSERT_EQ(JP2_Decompress_SetProp(d.handle, JP2_PROP_REDUCTION, 2), JP2_OK);
    U64 live = d.allocator.live;
    for (U64 i = 1; i <= count; i++) {
      d.out.Clear();
      d.allocator.fail_at = d.allocator.allocations + i;
      ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_ERR_MEMORY) << name << " allocation " << i;
      EXPECT_EQ(d.allocator.live, live) << name << " allocation " << i;
      ASSERT_LE(d.out.runs.size(), reference.out.runs.size());
      EXPECT_TRUE(std::equal(d.out.runs.begin(), d.out.runs.end(), reference.out.runs.begin()))
          << name << " allocation " << i;
      d.allocator.fail_at = 0;
    }
    d.out.Clear();
    ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
    EXPECT_TRUE(d.out.runs == reference.out.runs) << name;
    EXPECT_EQ(JP2_Decompress_End(d.handle), JP2_OK);
    d.handle = nullptr;
    EXPECT_EQ(d.allocator.live, 0u);
  }
}


// A tile of the region none of whose tile-parts can be read fails the decode with the error
// that stopped its reading, after the tiles before it were delivered; a region that leaves the
// tile out still decodes, and so does the handle afterwards. A tile for which the codestream
// holds no tile-part at all is no error: it delivers nothing. The image: 64 x 32 grey in two
// 32 x 32 tiles, one layer, one level, tile-parts of empty packets.
TEST(Jp2Interface, ATileWhoseTilePartsCannotBeReadFailsTheDecode) {
  TEST_JP2_Siz siz;
  siz.xsiz = 64;
  siz.ysiz = 32;
  siz.xtsiz = siz.ytsiz = 32;
  siz.components.push_back({7, 1, 1});
  const std::string main = TEST_JP2_PlainCOD(1) + TEST_JP2_PlainQCD(1);
  TEST_JP2_TilePart first, second;
  first.tile = 0;
  second.tile = 1;
  TEST_JP2_TilePart brokenHeader = second;  // a segment length below 2 in the tile-part header
  brokenHeader.segments = TEST_JP2_RawSegment(0xFF64, 1, "");
  TEST_JP2_TilePart deeper = second;  // three levels where the main QCD has values for one
  deeper.segments = TEST_JP2_PlainCOD(3);
  TEST_JP2_TilePart unknownTile = second;  // Isot 7 of a two-tile image: reading stops there
  unknownTile.tile = 7;
  struct Case {
    const char* what;
    std::vector<TEST_JP2_TilePart> parts;
    int result;
    bool tile1;  // tile 1 delivered
  } cases[] = {
      {"both tiles read", {first, second}, JP2_OK, true},
      {"tile 1's header cannot be read", {first, brokenHeader}, JP2_ERR_CODESTREAM, false},
      {"tile 1's step sizes cannot be computed", {first, deeper}, JP2_ERR_CODESTREAM, false},
      {"a tile-part of no tile before tile 1's", {first, unknownTile, second}, JP2_ERR_CODESTREAM, false},
      {"the codestream holds no tile-part of tile 1", {first}, JP2_OK, false},
  };
  for (const Case& c : cases) {
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(TEST_JP2_Codestream(siz, main, c.parts)), JP2_OK) << c.what;
    EXPECT_EQ(JP2_Decompress_Image(d.handle), c.result) << c.what;
    // Tile 0 comes first and whole; tile 1 only when it could be read.
    std::map<std::pair<U32, U32>, S64>& got = d.out.samples[0];
    EXPECT_EQ(got.size(), c.tile1 ? 64u * 32u : 32u * 32u) << c.what;
    for (const auto& [at, value] : got) {
      EXPECT_EQ(value, 128) << c.what;
      if (!c.tile1) {
        EXPECT_LT(at.second, 32u) << c.what << ": column " << at.second;
      }
    }
    // A region of tile 0 alone does not need tile 1.
    d.out.Clear();
    EXPECT_EQ(JP2_Decompress_Region(d.handle, 4, 20, 3, 30), JP2_OK) << c.what;
    EXPECT_EQ(d.out.samples[0].size(), 16u * 27u) << c.what;
    // The failure repeats for the whole image; the handle is not left broken.
    d.out.Clear();
    EXPECT_EQ(JP2_Decompress_Image(d.handle), c.result) << c.what;
  }
}

}  // namespace
