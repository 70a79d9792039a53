// The line pipeline of one tile-component: band buffers feeding the line-by-line inverse
// wavelet. Losslessly compressed images come back line by line equal to the whole-image decode
// (itself held to opj_decompress by the differential tests), in the 32- and 16-bit 5-3 forms, with tile and image offsets that make first rows and columns odd,
// tiles one to five samples wide, and sub-sampled components; a failing code-block decode
// reaches the caller; the rows the vertical synthesis keeps stay within ten lines per level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "jp2/stream/jp2_decomp.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/tier1/jp2_tile.h"
#include "jp2/output/jp2_wavelet.h"
#include "support/jp2_decode.h"
#include "support/jp2_opj.h"

namespace {

U64 CeilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

std::vector<TEST_JP2_Case> Cases(void) {
  std::vector<TEST_JP2_Case> cases;
  TEST_JP2_ImageSpec grey;
  grey.width = 97;
  grey.height = 75;
  grey.seed = 51;
  cases.push_back({"lines-offsets", grey, {"-n", "4", "-t", "40,32", "-d", "3,5", "-T", "1,2"}, "j2k"});
  TEST_JP2_ImageSpec narrow;
  narrow.width = 5;
  narrow.height = 37;
  narrow.seed = 52;
  cases.push_back({"lines-narrow", narrow, {"-n", "3", "-d", "1,2"}, "j2k"});
  TEST_JP2_ImageSpec sub;
  sub.width = 61;
  sub.height = 45;
  sub.components = 4;
  sub.subsampling = {{1, 1}, {2, 2}, {2, 2}, {1, 1}};
  sub.seed = 53;
  cases.push_back({"lines-subsampled", sub, {"-n", "3", "-t", "32,24"}, "j2k"});
  return cases;
}

// The same images through the 9-7 wavelet (-I).
std::vector<TEST_JP2_Case> IrreversibleCases(void) {
  std::vector<TEST_JP2_Case> cases = Cases();
  for (TEST_JP2_Case& c : cases) {
    c.name += "-97";
    c.options.push_back("-I");
  }
  return cases;
}

// A line sample in sample units: the 5-3 forms hold v, the float form v x 2^(32 - R - G), the
// fixed form v x 2^(12 - R); rounded to the nearest integer.
S64 SampleValue(const void* line, U32 x, U32 form, U32 depth, U32 guard) {
  switch (form) {
    case JP2_WAVELET_LONG:
      return static_cast<const S32*>(line)[x];
    case JP2_WAVELET_SHORT:
      return static_cast<const S16*>(line)[x];
    case JP2_WAVELET_FLOAT:
      return static_cast<S64>(
          std::nearbyint(std::ldexp(static_cast<const float*>(line)[x], -(32 - static_cast<int>(depth + guard)))));
    default:
      return static_cast<S64>(std::nearbyint(
          std::ldexp(static_cast<float>(static_cast<const S16*>(line)[x]), -(12 - static_cast<int>(depth)))));
  }
}

// Decodes every tile-component of a file through band buffers and the line-by-line wavelet
// in the form chosen by wide and compares each line, level-shifted and clamped to 8 bits, with
// the whole-image decode of the same file, within tolerance; *largest gets the largest
// difference met.
void CompareLines(const TEST_JP2_Case& c, U32 wide, S64 tolerance, S64* largest) {
  *largest = 0;
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  const std::string bytes = TEST_JP2_ReadFile(path);
  TEST_JP2_Decoder whole;  // the whole-image decode in the same numeric form
  ASSERT_EQ(whole.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decompress_SetProp(whole.handle, JP2_PROP_WIDE_ARITH, wide), JP2_OK);
  ASSERT_EQ(JP2_Decompress_Image(whole.handle), JP2_OK);
  TEST_JP2_Decoder d;
  ASSERT_EQ(d.Start(bytes), JP2_OK);
  ASSERT_EQ(JP2_Decomp_Read_For_Tiles(d.handle, nullptr, 32), JP2_OK);
  JP2_Image* im = d.handle->image;
  im->region[0] = im->xosiz, im->region[1] = im->xsiz, im->region[2] = im->yosiz, im->region[3] = im->ysiz;
  U64 lines = 0;
  for (U32 t = 0; t < im->num_tiles; t++) {
    JP2_Tile& tile = im->tiles[t];
    ASSERT_TRUE(tile.arrays_ready) << c.name << " tile " << t;
    for (U32 comp = 0; comp < im->num_components; comp++) tile.components[comp].wide_arith = wide;
    ASSERT_EQ(JP2_Tile_Allocate_Band_Buffers(im->tiles, d.handle->memory, im, t), JP2_OK);
    for (U32 comp = 0; comp < im->num_components; comp++) {
      const JP2_Component& tc = tile.components[comp];
      JP2_Wavelet_Decomp* w = nullptr;
      ASSERT_EQ(JP2_Wavelet_Decomp_New(&w, d.handle->memory, d.handle, t, comp), JP2_OK);
      U32 form = w->form;
      U32 dx = c.image.subsampling.empty() ? 1 : c.image.subsampling[comp].first;
      U32 dy = c.image.subsampling.empty() ? 1 : c.image.subsampling[comp].second;
      U64 cx0 = CeilDiv(im->xosiz, dx), cy0 = CeilDiv(im->yosiz, dy);
      for (U32 y = 0; y < tc.tcy1 - tc.tcy0; y++) {
        void* line = nullptr;
        ASSERT_EQ(JP2_Wavelet_Decomp_Next_Line(w, &line), JP2_OK);
        ASSERT_NE(line, nullptr) << c.name << " tile " << t << " component " << comp << " line " << y;
        lines++;
        for (U32 x = 0; x < tc.tcx1 - tc.tcx0; x++) {
          S64 v = std::clamp<S64>(SampleValue(line, x, form, 8, tc.guard_bits) + 128, 0, 255);
          U32 row = static_cast<U32>(tc.tcy0 + y - cy0), column = static_cast<U32>(tc.tcx0 + x - cx0);
          auto found = whole.out.samples[static_cast<S16>(comp)].find({row, column});
          ASSERT_NE(found, whole.out.samples[static_cast<S16>(comp)].end());
          S64 difference = v > found->second ? v - found->second : found->second - v;
          *largest = std::max(*largest, difference);
          ASSERT_LE(difference, tolerance) << c.name << " form " << form << " tile " << t << " component " << comp
                                           << " at (" << x << ", " << y << ")";
        }
      }
      void* after = reinterpret_cast<void*>(1);
      EXPECT_EQ(JP2_Wavelet_Decomp_Next_Line(w, &after), JP2_OK);
      EXPECT_EQ(after, nullptr) << "only the tile-component's rows";
      EXPECT_EQ(JP2_Wavelet_Decomp_Delete(&w, d.handle->memory), JP2_OK);
    }
    EXPECT_EQ(JP2_Tile_Free_Band_Buffers(im->tiles, d.handle->memory, im, t), JP2_OK);
  }
  EXPECT_GT(lines, 0u);
}

TEST(Jp2LinePipeline, LosslessImagesComeBackLineByLine) {
  for (const TEST_JP2_Case& c : Cases()) {
    for (U32 wide : {1u, 0u}) {
      S64 largest = -1;
      CompareLines(c, wide, 0, &largest);
      EXPECT_EQ(largest, 0) << c.name << " wide " << wide;
    }
  }
}

// The 9-7 wavelet line by line: the float form lifts exactly as the whole-tile decode does;
// the fixed form keeps 12 - 8 = 4 fraction bits and rounds four lifting steps per
// dimension and level, staying within one sample of it at 8 bits.
TEST(Jp2LinePipeline, IrreversibleImagesLineByLine) {
  for (const TEST_JP2_Case& c : IrreversibleCases()) {
    S64 largest = -1;
    CompareLines(c, 1, 0, &largest);
    EXPECT_EQ(largest, 0) << c.name << " float";
    CompareLines(c, 0, 1, &largest);
    RecordProperty(c.name + "-fixed-largest", static_cast<int>(largest));
  }
}

// An allocation failing inside a code-block decode while lines are pulled: the line call
// returns -1 rather than a stale line.
TEST(Jp2LinePipeline, ACodeBlockFailureReachesTheCaller) {
  TEST_JP2_Case c = Cases()[0];
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  TEST_JP2_Decoder d;
  ASSERT_EQ(d.Start(TEST_JP2_ReadFile(path)), JP2_OK);
  ASSERT_EQ(JP2_Decomp_Read_For_Tiles(d.handle, nullptr, 32), JP2_OK);
  JP2_Image* im = d.handle->image;
  im->region[0] = im->xosiz, im->region[1] = im->xsiz, im->region[2] = im->yosiz, im->region[3] = im->ysiz;
  im->tiles[0].components[0].wide_arith = 1;
  ASSERT_EQ(JP2_Tile_Allocate_Band_Buffers(im->tiles, d.handle->memory, im, 0), JP2_OK);
  JP2_Wavelet_Decomp* w = nullptr;
  ASSERT_EQ(JP2_Wavelet_Decomp_New(&w, d.handle->memory, d.handle, 0, 0), JP2_OK);
  d.allocator.fail_at = d.allocator.allocations + 1;
  int result = JP2_OK;
  U32 calls = 0;
  while (result == JP2_OK && calls < 100) {
    void* line = nullptr;
    result = JP2_Wavelet_Decomp_Next_Line(w, &line);
    calls++;
  }
  EXPECT_EQ(result, JP2_ERR_MEMORY);
  EXPECT_EQ(calls, 1u) << "the first line needs code-blocks decoded";
  d.allocator.fail_at = 0;
  EXPECT_EQ(JP2_Wavelet_Decomp_Delete(&w, d.handle->memory), JP2_OK);
  EXPECT_EQ(JP2_Tile_Free_Band_Buffers(im->tiles, d.handle->memory, im, 0), JP2_OK);
}

// The vertical synthesis keeps at most ten rows of each level's width: on a tile 4096 wide with
// five levels, the wavelet object's bytes (counted through the allocate callback) stay within
// ten lines of every synthesised level plus its fixed records, in the 32-bit 5-3 and float
// 9-7 forms, and every line of the tile comes out of them.
TEST(Jp2LinePipeline, TheSynthesisKeepsAtMostTenRowsPerLevel) {
  for (bool irreversible : {false, true}) {
    SCOPED_TRACE(irreversible ? "9-7" : "5-3");
    TEST_JP2_ImageSpec wide;
    wide.width = 4096;
    wide.height = 96;
    wide.seed = 41;
    std::vector<std::string> options = {"-n", "6", "-t", "4096,96"};
    if (irreversible) options.push_back("-I");
    TEST_JP2_Case c{irreversible ? "synthesis-rows-97" : "synthesis-rows-53", wide, options, "j2k"};
    std::string error;
    std::string path = TEST_JP2_Compress(c, &error);
    ASSERT_FALSE(path.empty()) << error;
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(TEST_JP2_ReadFile(path)), JP2_OK);
    ASSERT_EQ(JP2_Decomp_Read_For_Tiles(d.handle, nullptr, 32), JP2_OK);
    JP2_Image* im = d.handle->image;
    im->region[0] = im->xosiz, im->region[1] = im->xsiz, im->region[2] = im->yosiz, im->region[3] = im->ysiz;
    JP2_Tile& tile = im->tiles[0];
    ASSERT_TRUE(tile.arrays_ready);
    JP2_Component& tc = tile.components[0];
    ASSERT_EQ(tc.num_levels, 5u);
    tc.wide_arith = 1;
    ASSERT_EQ(JP2_Tile_Allocate_Band_Buffers(im->tiles, d.handle->memory, im, 0), JP2_OK);
    U64 before = d.allocator.live;
    JP2_Wavelet_Decomp* w = nullptr;
    ASSERT_EQ(JP2_Wavelet_Decomp_New(&w, d.handle->memory, d.handle, 0, 0), JP2_OK);
    U64 wavelet = d.allocator.live - before;
    // Ten rows of 4-byte samples of the widths of the five synthesised levels (4096 down to
    // 256), and 1 KiB for the object, its six level records and the memory object's header.
    U64 bound = 1024;
    for (U32 r = 1; r <= 5; r++) bound += 10ull * 4 * (tc.resolutions[r].trx1 - tc.resolutions[r].trx0);
    EXPECT_LE(wavelet, bound);
    EXPECT_GT(wavelet, bound / 2) << "every level keeps its rows";
    for (U32 y = 0; y < 96; y++) {
      void* line = nullptr;
      ASSERT_EQ(JP2_Wavelet_Decomp_Next_Line(w, &line), JP2_OK);
      ASSERT_NE(line, nullptr) << "line " << y;
    }
    EXPECT_EQ(JP2_Wavelet_Decomp_Delete(&w, d.handle->memory), JP2_OK);
    EXPECT_EQ(JP2_Tile_Free_Band_Buffers(im->tiles, d.handle->memory, im, 0), JP2_OK);
  }
}

}  // namespace
