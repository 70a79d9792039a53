// Decoding structures: the geometry of tiles, tile-components, resolutions, bands, precincts
// and code-blocks; the step sizes of the bands; the allocation and release of the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/tier1/jp2_tile.h"
#include "support/jp2_rig.h"
#include "support/jp2_writer.h"

namespace {

TEST_JP2_Siz Siz(U32 xsiz, U32 ysiz, U32 xtsiz, U32 ytsiz, std::vector<std::array<U8, 3>> components = {{7, 1, 1}},
                 U32 xosiz = 0, U32 yosiz = 0) {
  TEST_JP2_Siz siz;
  siz.xsiz = xsiz;
  siz.ysiz = ysiz;
  siz.xtsiz = xtsiz;
  siz.ytsiz = ytsiz;
  siz.xosiz = xosiz;
  siz.yosiz = yosiz;
  siz.components = components;
  return siz;
}

// One empty tile-part per tile.
std::vector<TEST_JP2_TilePart> Parts(U32 tiles) {
  std::vector<TEST_JP2_TilePart> parts(tiles);
  for (U32 t = 0; t < tiles; t++) parts[t].tile = static_cast<U16>(t);
  return parts;
}

TEST(Jp2Geometry, TilesAndTileComponents) {
  // XRsiz 2: the tile from 3 to 10 has its tile-component from 2 to 5; the right-edge tile of
  // an image 29 wide with tiles of 7 (from 3) ends at 29.
  TEST_JP2_Siz siz = Siz(29, 8, 7, 8, {{7, 2, 1}}, 3, 0);
  siz.xtosiz = 3;
  TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, TEST_JP2_PlainCOD(1) + TEST_JP2_PlainQCD(1), Parts(4)));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Image()->num_tiles, 4u);
  EXPECT_EQ(rig.Tile(0).tx0, 3u);
  EXPECT_EQ(rig.Tile(0).tx1, 10u);
  EXPECT_EQ(rig.Component(0, 0).tcx0, 2u);
  EXPECT_EQ(rig.Component(0, 0).tcx1, 5u);
  EXPECT_EQ(rig.Tile(3).tx0, 24u);
  EXPECT_EQ(rig.Tile(3).tx1, 29u) << "the right-edge tile is narrower";
  EXPECT_EQ(rig.Component(3, 0).tcx0, 12u);
  EXPECT_EQ(rig.Component(3, 0).tcx1, 15u);
}

TEST(Jp2Geometry, ResolutionsBandsAndCodeBlockSizes) {
  // 100 x 60 from (0, 0), two levels, code-blocks 2^5 x 2^4, precincts 2^4 at resolution 0,
  // 2^5 x 2^4 at 1, default above.
  std::string precincts = std::string("\x44\x45", 2) + std::string(1, '\xFF');
  std::string main = TEST_JP2_COD(1, 0, 1, 0, 2, 3, 2, 0, 1, precincts) + TEST_JP2_PlainQCD(2);
  TEST_JP2_Rig rig(TEST_JP2_Codestream(Siz(100, 60, 100, 60), main, Parts(1)));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  const JP2_Resolution& r0 = rig.Resolution(0, 0, 0);
  EXPECT_EQ(r0.num_bands, 1u);
  EXPECT_EQ(r0.cb_w_exp, 4u) << "min(xcb 5, PPx 4)";
  EXPECT_EQ(r0.cb_h_exp, 4u) << "min(ycb 4, PPy 4)";
  EXPECT_EQ(r0.trx1, 25u);
  EXPECT_EQ(r0.try1, 15u);
  EXPECT_EQ(r0.band_x1[JP2_BAND_LL], 25u);
  EXPECT_EQ(r0.nprec_w, 2u);
  EXPECT_EQ(r0.nprec_h, 1u);
  const JP2_Resolution& r1 = rig.Resolution(0, 0, 1);
  EXPECT_EQ(r1.num_bands, 3u);
  EXPECT_EQ(r1.ppx, 5u);
  EXPECT_EQ(r1.ppy, 4u);
  EXPECT_EQ(r1.cb_w_exp, 4u) << "min(xcb 5, PPx 5 - 1)";
  EXPECT_EQ(r1.cb_h_exp, 3u) << "min(ycb 4, PPy 4 - 1)";
  // Level 2 bands of a 100 x 60 tile-component: HL 25 x 15 from 0.
  EXPECT_EQ(r1.band_x1[JP2_BAND_HL], 25u);
  EXPECT_EQ(r1.band_y1[JP2_BAND_LH], 15u);
  EXPECT_EQ(r1.nprec_w, 2u);
  EXPECT_EQ(r1.nprec_h, 2u);
  EXPECT_EQ(r1.step_x, 1ull << (5 + 1));
  const JP2_Resolution& r2 = rig.Resolution(0, 0, 2);
  EXPECT_EQ(r2.ppx, 15u);
  EXPECT_EQ(r2.nprec_w * r2.nprec_h, 1u) << "PPx 15: one precinct";
  EXPECT_EQ(r2.cb_w_exp, 5u);
  EXPECT_EQ(r2.band_x1[JP2_BAND_HH], 50u);
  // Precinct 1 of resolution 1 spans 32 to 64 on its grid: its bands 16 to 25 (HL) wide.
  const JP2_Band& hl = rig.Band(0, 0, 1, 1, 0);
  EXPECT_EQ(hl.x0, 16u);
  EXPECT_EQ(hl.x1, 25u);
  EXPECT_EQ(hl.ncb_w, 1u) << "16 to 25 in code-blocks of 16";
  EXPECT_EQ(hl.cb_grid_x0, 16u);
}

TEST(Jp2Geometry, LargeTilesHaveOnePrecinctPerResolutionWithoutPrecinctSizes) {
  TEST_JP2_Rig rig(TEST_JP2_Codestream(Siz(32767, 20000, 32767, 20000), TEST_JP2_PlainCOD(5) + TEST_JP2_PlainQCD(5),
                                       Parts(1)));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  for (U32 r = 0; r <= 5; r++) {
    EXPECT_EQ(rig.Resolution(0, 0, r).nprec_w, 1u) << r;
    EXPECT_EQ(rig.Resolution(0, 0, r).nprec_h, 1u) << r;
  }
  // The HL band of resolution 5: 16383 x 10000 in code-blocks of 64: 256 x 157.
  const JP2_Band& hl = rig.Band(0, 0, 5, 0, 0);
  EXPECT_EQ(hl.ncb_w, 256u);
  EXPECT_EQ(hl.ncb_h, 157u);
  EXPECT_EQ(JP2_Precinct_Array_Approx_Packet_Header_Size(&rig.Precinct(0, 0, 5, 0)), 2u * 256 * 157);
  EXPECT_EQ(JP2_Precinct_Array_Approx_Packet_Header_Size(&rig.Precinct(0, 0, 0, 0)), 2u * 16 * 10)
      << "LL 1024 x 625: 16 x 10 code-blocks";
}

TEST(Jp2Geometry, EmptyPartsAndEmptyPrecincts) {
  // A 1-wide tile-component at x = 1, one level, precincts of 2 at resolution 1: its band
  // parts right of the tile-component are empty; resolution 0 has zero width at 1.
  std::string main = TEST_JP2_COD(1, 0, 1, 0, 1, 4, 4, 0, 1, std::string("\xFF\x11", 2)) + TEST_JP2_PlainQCD(1);
  TEST_JP2_Siz siz = Siz(2, 8, 8, 8, {{7, 1, 1}}, 1, 0);
  TEST_JP2_TilePart part;
  part.body = std::string(8, '\0');
  TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, main, {part}));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  const JP2_Resolution& r0 = rig.Resolution(0, 0, 0);
  EXPECT_EQ(r0.trx0, 1u);
  EXPECT_EQ(r0.trx1, 1u);
  EXPECT_EQ(r0.nprec_w * r0.nprec_h, 1u) << "a zero-width resolution at an odd origin has one precinct";
  EXPECT_EQ(rig.Precinct(0, 0, 0, 0).empty, 1u);
  const JP2_Resolution& r1 = rig.Resolution(0, 0, 1);
  ASSERT_EQ(r1.nprec_w, 1u);
  ASSERT_EQ(r1.nprec_h, 4u);
  // The LH band (low in x) of resolution 1 lies from ceil(1/2) = 1 to ceil(2/2) = 1: empty.
  const JP2_Band& lh = rig.Band(0, 0, 1, 0, 1);
  EXPECT_EQ(lh.ncb_w, 0u);
  EXPECT_EQ(lh.ncb_h, 0u);
  EXPECT_EQ(lh.blocks, nullptr);
  EXPECT_NE(rig.Band(0, 0, 1, 0, 0).blocks, nullptr) << "HL has its one column";
  // The whole reading: every precinct processed, one byte per packet of a precinct that
  // meets its resolution; the band without code-blocks contributes nothing.
  ASSERT_EQ(rig.Read(), 0);
  for (U32 p = 0; p < 4; p++) EXPECT_EQ(rig.Precinct(0, 0, 1, p).processed[0], 1u) << p;
  EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[0], 1u);
  EXPECT_EQ(rig.Tile(0).header_position, rig.Precinct(0, 0, 1, 0).header_start[0] + 4);
}

TEST(Jp2Geometry, SegmentsKeptPerCodeBlock) {
  struct {
    U8 style;
    U32 segments;
  } cases[] = {{0x04, 60}, {0x05, 60}, {0x01, 40}, {0x00, 1}, {0x3A, 1}};
  for (const auto& c : cases) {
    TEST_JP2_Rig rig(TEST_JP2_OneTile(64, 64, 1, 0, c.style, 0, std::string(1, '\0')));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Prepare(), 0);
    EXPECT_EQ(rig.Blocks(0, 0, 0, 0, 0).max_segments, c.segments) << int(c.style);
  }
}

TEST(Jp2Geometry, CodeBlockPositionsAreClippedToTheBandPart) {
  // A band from 5 to 70 by 3 to 9 with code-blocks of 32 x 4: the grid starts at 0 and 0.
  TEST_JP2_Siz siz = Siz(70, 9, 70, 9, {{7, 1, 1}}, 5, 3);
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 0, 3, 0, 0, 1) + TEST_JP2_PlainQCD(0);
  TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, main, Parts(1)));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  const JP2_Band& band = rig.Band(0, 0, 0, 0, 0);
  ASSERT_EQ(band.ncb_w, 3u);
  ASSERT_EQ(band.ncb_h, 3u);
  EXPECT_EQ(band.cb_grid_x0, 0u);
  EXPECT_EQ(band.cb_grid_y0, 0u);
  struct {
    U32 block, x0, y0, w, h;
  } cases[] = {{0, 5, 3, 27, 1}, {1, 32, 3, 32, 1}, {2, 64, 3, 6, 1}, {3, 5, 4, 27, 4}, {8, 64, 8, 6, 1}};
  for (const auto& c : cases) {
    U32 x0 = 0, y0 = 0, w = 0, h = 0;
    JP2_Block_Array_Get_Position(band.blocks, c.block, &x0, &y0, &w, &h);
    EXPECT_EQ(x0, c.x0) << c.block;
    EXPECT_EQ(y0, c.y0) << c.block;
    EXPECT_EQ(w, c.w) << c.block;
    EXPECT_EQ(h, c.h) << c.block;
  }
}

TEST(Jp2Geometry, ThirtyTwoLevelsAtAnOddOrigin) {
  // 5 x 3 at (1, 1), NL 32, one layer, no precinct sizes: only resolutions 31 and 32 meet
  // the tile-component; every other has its one empty precinct. One byte 00 per packet of a
  // precinct that meets its resolution.
  TEST_JP2_Siz siz = Siz(6, 4, 6, 4, {{7, 1, 1}}, 1, 1);
  for (U8 order : {2, 3, 4}) {
    SCOPED_TRACE(int(order));
    TEST_JP2_TilePart part;
    part.body = std::string(2, '\0');
    std::string main = TEST_JP2_COD(0, order, 1, 0, 32, 4, 4, 0, 1) + TEST_JP2_QCD(0x40, std::string(97, '\x40'));
    TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, main, {part}));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    const JP2_Component& tc = rig.Component(0, 0);
    ASSERT_NE(tc.resolutions, nullptr);
    for (U32 r = 0; r <= 32; r++) {
      const JP2_Resolution& res = tc.resolutions[r];
      ASSERT_EQ(res.nprec_w * res.nprec_h, 1u) << r;
      EXPECT_EQ(res.precincts[0].processed[0], 1u) << r;
      EXPECT_EQ(res.precincts[0].empty, r < 31 ? 1u : 0u) << r;
    }
    EXPECT_EQ(tc.resolutions[0].step_x, 1ull << 47) << "a spacing beyond 32 bits";
    EXPECT_EQ(rig.Tile(0).header_position, rig.source.bytes.size() - 2) << "ends at EOC";
  }
}

TEST(Jp2Geometry, ReleaseWalksTheTreeAndEndLeavesNothing) {
  std::string main = TEST_JP2_COD(0, 0, 3, 0, 3, 2, 2, 0x04, 1) + TEST_JP2_PlainQCD(3);
  TEST_JP2_Rig rig(TEST_JP2_Codestream(Siz(64, 48, 32, 32, {{7, 1, 1}, {7, 2, 2}}), main, Parts(4)));
  ASSERT_EQ(rig.started, 0);
  U64 before = rig.allocator.live;
  ASSERT_EQ(rig.Prepare(1), 0);
  EXPECT_EQ(rig.Tile(1).arrays_ready, 1u);
  EXPECT_GT(rig.allocator.live, before);
  ASSERT_EQ(JP2_Tile_Free_Resolution_to_Block_Arrays(rig.Image()->tiles, rig.handle->memory, rig.Image(), 1), 0);
  EXPECT_EQ(rig.Tile(1).arrays_ready, 0u);
  EXPECT_EQ(rig.Component(1, 0).resolutions, nullptr);
  EXPECT_EQ(rig.allocator.live, before);
  ASSERT_EQ(rig.Prepare(1), 0);  // left for End
}

// ---------------------------------------------------------------- step sizes

TEST(Jp2StepSizes, NoQuantisation) {
  TEST_JP2_Rig rig(TEST_JP2_OneTile(64, 64, 1, 2, 0, 0, std::string(1, '\0')));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  for (U32 r = 0; r <= 2; r++) {
    for (U32 b = 0; b < rig.Resolution(0, 0, r).num_bands; b++) {
      const JP2_Band& band = rig.Band(0, 0, r, 0, b);
      EXPECT_EQ(band.step, 1.0f);
      EXPECT_EQ(band.step_q28, 0x10000000);
      EXPECT_EQ(band.mag_bits, 9u) << "exponent 8 - 1 + 2 guard bits";
    }
  }
}

TEST(Jp2StepSizes, DerivedFromTheFirstBand) {
  // Scalar derived, 3 guard bits, exponent 10, mantissa 1024; three levels.
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 3, 4, 4, 0, 0) + TEST_JP2_QCD(0x61, TEST_JP2_Be16((10 << 11) | 1024));
  TEST_JP2_Siz siz = Siz(64, 64, 64, 64);
  TEST_JP2_Rig rig(TEST_JP2_Codestream(siz, main, Parts(1)));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  for (U32 r = 0; r <= 3; r++) {
    U32 exponent = r == 0 ? 10 : 10 + 1 - r;
    for (U32 b = 0; b < rig.Resolution(0, 0, r).num_bands; b++) {
      const JP2_Band& band = rig.Band(0, 0, r, 0, b);
      float gain = r == 0 ? 1.0f : b < 2 ? 2.0f : 4.0f;
      float step = 1.5f * std::ldexp(1.0f, -static_cast<int>(3 + exponent)) * gain;
      EXPECT_EQ(band.step, step) << r << " " << b;
      EXPECT_EQ(band.step_q28, static_cast<S32>(step * 268435456.0)) << r << " " << b;
      EXPECT_EQ(band.mag_bits, exponent - 1 + 3) << r << " " << b;
    }
  }
  EXPECT_EQ(rig.Component(0, 0).exponent[4], 9u) << "written into the tile-component";
  EXPECT_EQ(rig.Component(0, 0).mantissa[9], 1024u);
}

TEST(Jp2StepSizes, TheBandIndexAdvancesOverResolutionsWithoutPrecincts) {
  // A 1 x 1 image at (4, 4) with three levels and PPx = PPy = 0 at resolution 0, which lies at
  // 1 with zero width: no precinct there. Resolution 1 still takes values 1 to 3.
  std::string precincts = std::string("\x00\x11\x11\x11", 4);
  std::string values;
  for (U32 b = 0; b < 10; b++) values += TEST_JP2_Be16(((8 + b) << 11) | (b * 100));
  std::string main = TEST_JP2_COD(1, 0, 1, 0, 3, 4, 4, 0, 0, precincts) + TEST_JP2_QCD(0x42, values);
  TEST_JP2_Rig rig(TEST_JP2_Codestream(Siz(5, 5, 5, 5, {{7, 1, 1}}, 4, 4), main, Parts(1)));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Prepare(), 0);
  ASSERT_EQ(rig.Resolution(0, 0, 0).nprec_w * rig.Resolution(0, 0, 0).nprec_h, 0u);
  ASSERT_EQ(rig.Resolution(0, 0, 0).precincts, nullptr);
  for (U32 b = 0; b < 3; b++) {
    const JP2_Band& band = rig.Band(0, 0, 1, 0, b);
    EXPECT_EQ(band.mag_bits, 8 + 1 + b - 1 + 2) << b;
    float gain = b < 2 ? 2.0f : 4.0f;
    EXPECT_EQ(band.step, (1.0f + (1 + b) * 100 / 2048.0f) * std::ldexp(1.0f, -static_cast<int>(2 + 9 + b)) * gain) << b;
  }
}

TEST(Jp2StepSizes, UnsoundQuantisationEndsTheTilesReading) {
  struct {
    const char* what;
    std::string main;
  } cases[] = {
      {"derived exponent 2 with five levels", TEST_JP2_COD(0, 0, 1, 0, 5, 4, 4, 0, 0) +
                                                  TEST_JP2_QCD(0x41, TEST_JP2_Be16(2 << 11))},
      {"four expounded values for three levels",
       TEST_JP2_COD(0, 0, 1, 0, 3, 4, 4, 0, 0) + TEST_JP2_QCD(0x42, std::string(8, '\x40'))},
      {"exponent 0 without guard bits", TEST_JP2_COD(0, 0, 1, 0, 0, 4, 4, 0, 1) + TEST_JP2_QCD(0x00, std::string(1, '\0'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TEST_JP2_TilePart part;
    TEST_JP2_Rig rig(TEST_JP2_Codestream(Siz(64, 64, 64, 64), c.main, {part}));
    ASSERT_EQ(rig.started, 0);
    EXPECT_EQ(rig.Prepare(), JP2_ERR_CODESTREAM);
    ASSERT_EQ(rig.Read(), 0) << "the reading goes on without the tile";
    EXPECT_EQ(rig.Tile(0).arrays_ready, 0u);
    EXPECT_EQ(rig.Component(0, 0).resolutions, nullptr);
    U32 next = 0;
    EXPECT_EQ(JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(rig.handle, rig.handle->first_tile_part, &next),
              JP2_ERR_CODESTREAM);
  }
}

}  // namespace
