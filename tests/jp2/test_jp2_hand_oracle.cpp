// Codestreams written out by hand, field by field and bit by bit, that other writers make but
// opj_compress cannot: tiles that hold no sample of a sub-sampled component (and so carry no
// tile-part), and region-of-interest code-blocks of the background whose zero bit-planes
// exceed the band's magnitude bits. Each is decoded by both decoders and compared sample by
// sample; the code-block bytes are arbitrary arithmetic-coded data, decoded alike by both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_precinct.h"
#include "support/jp2_decode.h"
#include "support/jp2_opj.h"
#include "support/jp2_packets.h"
#include "support/jp2_rig.h"
#include "support/jp2_writer.h"

namespace {

// Code-block bytes without 0xFF, so that no marker can be read into them; low values, so
// that the arithmetic decoder's decisions often take the less probable symbol and samples
// become significant.
std::string CodeBytes(U32 count, U32 seed) {
  std::string out;
  U32 state = seed * 2654435761u + 12345u;
  for (U32 i = 0; i < count; i++) {
    state = state * 1103515245u + 12345u;
    out += static_cast<char>((state >> 16) % 8);
  }
  return out;
}

// The reference's samples of component 0 (one PGX file), by (row, column).
std::map<std::pair<U32, U32>, S64> Reference(const std::string& name, const std::string& bytes, U32* width,
                                            U32* height) {
  std::map<std::pair<U32, U32>, S64> out;
  std::filesystem::create_directories(TEST_JP2_FixtureFolder());
  std::string base = TEST_JP2_FixtureFolder() + "/hand-" + name;
  std::string error;
  EXPECT_TRUE(TEST_JP2_WriteFile(base + ".j2k", bytes));
  EXPECT_TRUE(TEST_JP2_OpjDecompress(base + ".j2k", base + ".pgx", {}, &error)) << error;
  TEST_JP2_Pgx pgx;
  EXPECT_TRUE(TEST_JP2_ReadPgx(base + "_0.pgx", &pgx, &error)) << error;
  for (U32 y = 0; y < pgx.height; y++)
    for (U32 x = 0; x < pgx.width; x++) out[{y, x}] = pgx.samples[static_cast<size_t>(y) * pgx.width + x];
  *width = pgx.width;
  *height = pgx.height;
  return out;
}

// ---------------------------------------------------------------- tiles without samples

// 44 x 21 reference grid, one 8-bit component sub-sampled 5 x 3 (9 x 7 samples), tiles of
// 41 x 12: the right column of tiles (x 41-43) holds no multiple of 5, so tiles 1 and 3 hold
// no sample and the codestream carries no tile-part for them. Tile 0 holds 9 x 4 samples,
// tile 2 9 x 3. No wavelet levels, one 64 x 64 code-block per tile, no quantisation with
// 2 guard bits and exponent 8 (magnitude bits 9).
std::string EmptyTilesCodestream(bool tile2) {
  TEST_JP2_Siz siz;
  siz.xsiz = 44;
  siz.ysiz = 21;
  siz.xtsiz = 41;
  siz.ytsiz = 12;
  siz.components.push_back({7, 5, 3});
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 0, 4, 4, 0, 1) + TEST_JP2_QCD(0x40, "\x40");
  // Tile 0: present, included (1), zero bit-planes 2 (001), 3 passes (1100), no Lblock
  // increment (0), length 12 in 3 + 1 bits (1100).
  TEST_JP2_TilePart t0;
  t0.tile = 0;
  t0.body = TEST_JP2_Bits("1 1 001 1100 0 1100") + CodeBytes(12, 1);
  // Tile 2: present, included, zero bit-planes 1 (01), 1 pass (0), no increment, length 5
  // in 3 bits (101).
  TEST_JP2_TilePart t2;
  t2.tile = 2;
  t2.body = TEST_JP2_Bits("1 1 01 0 0 101") + CodeBytes(5, 2);
  std::vector<TEST_JP2_TilePart> parts = {t0};
  if (tile2) parts.push_back(t2);
  return TEST_JP2_Codestream(siz, main, parts);
}

TEST(Jp2HandOracle, TilesWithoutSamplesCarryNoTilePartAndDeliverNothing) {
  for (bool tile2 : {true, false}) {
    SCOPED_TRACE(tile2 ? "tiles 0 and 2 present" : "the codestream holds tile 0 only");
    std::string bytes = EmptyTilesCodestream(tile2);
    U32 width = 0, height = 0;
    std::map<std::pair<U32, U32>, S64> reference = Reference(tile2 ? "empty-tiles" : "empty-tiles-0", bytes, &width,
                                                             &height);
    ASSERT_EQ(width, 9u);
    ASSERT_EQ(height, 7u);
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(bytes), JP2_OK);
    EXPECT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
    const std::map<std::pair<U32, U32>, S64>& got = d.out.samples[0];
    EXPECT_FALSE(d.out.duplicate);
    // Tile 0 is rows 0-3; tile 2 rows 4-6 when it has its tile-part, else nothing of it.
    EXPECT_EQ(got.size(), tile2 ? 9u * 7u : 9u * 4u);
    U32 distinct = 0;
    for (const auto& [at, value] : got) {
      ASSERT_TRUE(reference.count(at)) << at.first << "," << at.second;
      EXPECT_EQ(value, reference[at]) << "row " << at.first << " column " << at.second;
      if (value != 128) distinct++;
    }
    EXPECT_GT(distinct, 10u) << "the code-blocks decode to more than the level shift";
    // A region of tile 2 alone: whole when it was there, else nothing and no error.
    d.out.Clear();
    EXPECT_EQ(JP2_Decompress_Region(d.handle, 0, 9, 4, 7), JP2_OK);
    EXPECT_EQ(d.out.samples[0].size(), tile2 ? 27u : 0u);
  }
}

// ---------------------------------------------------------------- Maxshift background blocks

// 16 x 8, one 8-bit component, one tile, no wavelet levels, code-blocks of 8 x 8 (two, side by
// side), no quantisation with 1 guard bit and exponent 6 (magnitude bits 6), and a Maxshift
// region of interest of shift 9 on the component. Code-block 0 is of the background and
// signals zero0 zero bit-planes with one pass of 6 bytes; code-block 1 is of the foreground,
// no zero bit-plane, four passes (bit-planes 14 and 13) of 20 bytes.
std::string MaxshiftCodestream(U32 zero0) {
  TEST_JP2_Siz siz;
  siz.xsiz = siz.xtsiz = 16;
  siz.ysiz = siz.ytsiz = 8;
  siz.components.push_back({7, 1, 1});
  std::string rgn = TEST_JP2_Segment(0xFF5E, TEST_JP2_Be8(0) + TEST_JP2_Be8(0) + TEST_JP2_Be8(9));
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 0, 1, 1, 0, 1) + TEST_JP2_QCD(0x20, "\x30") + rgn;
  // Present; code-block 0: inclusion tree root and leaf (1 1), zero bit-plane tree root
  // (value 0: 1) and leaf (zero0 0 bits, then 1), 1 pass (0), no increment (0), length 6 in
  // 3 bits (110); code-block 1: leaf included (1), leaf zero bit-planes 0 (1), 4 passes
  // (1101), no increment, length 20 in 3 + 2 bits (10100).
  std::string bits = "1  1 1  1 " + std::string(zero0, '0') + "1  0 0 110  1 1 1101 0 10100";
  TEST_JP2_TilePart part;
  part.body = TEST_JP2_Bits(bits) + CodeBytes(6, 3) + CodeBytes(20, 4);
  return TEST_JP2_Codestream(siz, main, {part});
}

TEST(Jp2HandOracle, MaxshiftBackgroundBlocksCountZeroBitPlanesUpToMagnitudeBitsPlusShift) {
  struct Case {
    U32 zero;
    bool first_plane;  // code-block 0 decodes bit-plane 0
  } cases[] = {{14, true}, {15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zero << " zero bit-planes");
    std::string bytes = MaxshiftCodestream(c.zero);
    U32 width = 0, height = 0;
    std::map<std::pair<U32, U32>, S64> reference =
        Reference("maxshift-" + std::to_string(c.zero), bytes, &width, &height);
    ASSERT_EQ(width, 16u);
    ASSERT_EQ(height, 8u);
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(bytes), JP2_OK);
    ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
    const std::map<std::pair<U32, U32>, S64>& got = d.out.samples[0];
    ASSERT_EQ(got.size(), 128u);
    U32 background = 0, foreground = 0;
    for (const auto& [at, value] : got) {
      EXPECT_EQ(value, reference[at]) << "row " << at.first << " column " << at.second;
      if (value == 128) continue;
      (at.second < 8 ? background : foreground)++;
      if (at.second < 8) {
        EXPECT_LE(std::abs(value - 128), 1) << "one bit-plane: magnitudes of 0 or 1";
      }
    }
    EXPECT_EQ(background != 0, c.first_plane);
    EXPECT_GT(foreground, 10u) << "the foreground block after the background one is decoded";
  }
}

// Above magnitude bits plus shift (16 > 6 + 9) the packet is refused and nothing after it in
// the tile-part is read: the foreground block stays without passes.
TEST(Jp2HandOracle, MaxshiftZeroBitPlanesAboveTheBoundAreRefused) {
  for (U32 zero : {15u, 16u}) {
    SCOPED_TRACE(testing::Message() << zero << " zero bit-planes");
    TEST_JP2_Rig rig(MaxshiftCodestream(zero));
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Prepare(), 0);
    const JP2_Band& band = rig.Band(0, 0, 0, 0, 0);
    ASSERT_EQ(band.mag_bits, 6u);
    ASSERT_EQ(rig.Component(0, 0).roi_shift, 9u);
    EXPECT_EQ(rig.Packet(0), zero == 16 ? JP2_ERR_CODESTREAM : JP2_OK);
    const JP2_Block_Array& blocks = rig.Blocks(0, 0, 0, 0, 0);
    EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(&blocks, 1), zero == 16 ? 0u : 4u);
    if (zero == 15) {
      EXPECT_EQ(static_cast<S32>(band.num_bitplanes[0]), -9) << "6 magnitude bits less 15";
    }
    // The whole decode: with the packet refused the tile decodes to the level shift alone.
    TEST_JP2_Decoder d;
    ASSERT_EQ(d.Start(MaxshiftCodestream(zero)), JP2_OK);
    ASSERT_EQ(JP2_Decompress_Image(d.handle), JP2_OK);
    U32 shifted = 0;
    for (const auto& [at, value] : d.out.samples[0]) shifted += value == 128 ? 1 : 0;
    if (zero == 16) {
      EXPECT_EQ(shifted, 128u);
    } else {
      EXPECT_LT(shifted, 128u);
    }
  }
}

}  // namespace
