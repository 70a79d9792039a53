// Tile-parts and progression orders on hand-made codestreams: passes over several tile-parts,
// POC entries, the stop rules, the position-driven orders against a walk over every
// reference-grid position, tiles not wanted, and resolutions beyond the ones needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"
#include "support/jp2_restream.h"
#include "support/jp2_rig.h"
#include "support/jp2_writer.h"

namespace {

// w and h are the right and lower edges on the reference grid, not sizes: with x0 = 5 and w = 45
// the image is 40 wide. The last two numbers of a component are its sub-sampling across and down.
TEST_JP2_Siz Siz(U32 w, U32 h, U32 tw, U32 th, std::vector<std::array<U8, 3>> components = {{7, 1, 1}}, U32 x0 = 0,
                 U32 y0 = 0) {
  TEST_JP2_Siz siz;
  siz.xsiz = w;
  siz.ysiz = h;
  siz.xtsiz = tw;
  siz.ytsiz = th;
  siz.xosiz = x0;
  siz.yosiz = y0;
  siz.components = components;
  return siz;
}

// A POC entry with one-byte component fields.
std::string PocEntry(U8 rs, U8 cs, U16 lye, U8 re, U8 ce, U8 order) {
  // The ends are exclusive: rs 0 and re 2 stand for resolutions 0 and 1. An entry is seven bytes,
  // with two for the layer end and one for each other field.
  return TEST_JP2_Be8(rs) + TEST_JP2_Be8(cs) + TEST_JP2_Be16(lye) + TEST_JP2_Be8(re) + TEST_JP2_Be8(ce) +
         TEST_JP2_Be8(order);
}

// One segment can hold several entries one after another, simply by joining their strings.
std::string Poc(const std::string& entries) { return TEST_JP2_Segment(0xFF5F, entries); }

// The positions come from the test's own walk over the segments, not from the decoder, so they can
// be used to check what the decoder recorded.
TEST_JP2_Layout Layout(const std::string& cs) {
  TEST_JP2_Layout layout;
  std::string error;
  EXPECT_TRUE(TEST_JP2_ReadLayout(cs, &layout, &error)) << error;
  return layout;
}

TEST(Jp2Progression, LayerMajorOverTwoTileParts) {
  // LRCP, two layers, one level: layer 0 in the first tile-part, layer 1 in the second.
  std::vector<TEST_JP2_TilePart> parts(2);
  // Each zero byte is an empty packet, as its first bit is 0. One level gives two resolutions, so
  // a layer takes two bytes and each tile-part holds exactly one layer.
  parts[0].body = std::string(2, '\0');
  parts[0].tnsot = 2;
  parts[1].body = std::string(2, '\0');
  parts[1].tpsot = 1;
  parts[1].tnsot = 2;
  std::string cs = TEST_JP2_Codestream(Siz(16, 16, 16, 16), TEST_JP2_COD(0, 0, 2, 0, 1, 4, 4, 0, 1) +
                                                                TEST_JP2_PlainQCD(1),
                                       parts);
  TEST_JP2_Layout layout = Layout(cs);
  TEST_JP2_Rig rig(cs);
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Read(), 0);
  for (U32 r = 0; r < 2; r++) {
    const JP2_Precinct& p = rig.Precinct(0, 0, r, 0);
    EXPECT_EQ(p.processed[0], 1u);
    EXPECT_EQ(p.processed[1], 1u);
    // The packet of resolution r is byte r of its tile-part. At the second tile-part the pass
    // begins again at layer 0, whose two packets must use up no byte there.
    EXPECT_EQ(p.header_start[0], layout.tile_parts[0].body + r) << "layer 0 is passed over, not read again";
    EXPECT_EQ(p.header_start[1], layout.tile_parts[1].body + r);
  }
  EXPECT_EQ(rig.Tile(0).header_position, layout.tile_parts[1].end);
}

TEST(Jp2Progression, ASecondPocEntryReadsOnlyWhatTheFirstLeft) {
  // Three levels, one layer: the first entry covers resolutions 0-1, the second 0-3.
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 3, 4, 4, 0, 1) + TEST_JP2_PlainQCD(3) +
                     Poc(PocEntry(0, 0, 1, 2, 1, 0) + PocEntry(0, 0, 1, 4, 1, 0));
  TEST_JP2_TilePart part;
  // Four bytes for four resolutions. If the second entry read resolutions 0 and 1 again, the bytes
  // would run out before resolutions 2 and 3 had their turn.
  part.body = std::string(4, '\0');
  std::string cs = TEST_JP2_Codestream(Siz(64, 64, 64, 64), main, {part});
  TEST_JP2_Rig rig(cs);
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Read(), 0);
  U32 body = Layout(cs).tile_parts[0].body;
  for (U32 r = 0; r < 4; r++) {
    EXPECT_EQ(rig.Precinct(0, 0, r, 0).processed[0], 1u) << r;
    EXPECT_EQ(rig.Precinct(0, 0, r, 0).header_start[0], body + r) << r;
  }
  // The index counts from 0, so the second entry is the one in force at the end.
  EXPECT_EQ(rig.Tile(0).poc_index, 1u);
}

TEST(Jp2Progression, ALastTilePartWithoutLengthEndsAtEoc) {
  TEST_JP2_TilePart part;
  // Two bytes for three resolutions: the packet of resolution 2 is left out on purpose, so that
  // the pass runs into the EOC marker.
  part.body = std::string(2, '\0');
  part.psot_zero = true;
  std::string cs =
      TEST_JP2_Codestream(Siz(64, 64, 64, 64), TEST_JP2_COD(0, 0, 1, 0, 2, 4, 4, 0, 1) + TEST_JP2_PlainQCD(2), {part});
  TEST_JP2_Rig rig(cs);
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Read(), 0);
  // A limit of 0 stands for a tile-part of unstated length, where the marker has to end the pass.
  EXPECT_EQ(rig.Tile(0).header_limit, 0u);
  EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[0], 1u);
  EXPECT_EQ(rig.Precinct(0, 0, 1, 0).processed[0], 1u);
  EXPECT_EQ(rig.Precinct(0, 0, 2, 0).processed[0], 0u) << "EOC stands where its packet would";
  // The failed packet does not move the position: it stays on the two bytes of EOC, and the
  // reading as a whole still returns 0.
  EXPECT_EQ(rig.Tile(0).header_position, cs.size() - 2);
}

TEST(Jp2Progression, AnUnknownOrderReadsNothingAndIsTriedAgain) {
  // Entry 0 reads resolutions 0-1; entry 1 has order 5. The second tile-part's packets stay
  // unread.
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 2, 4, 4, 0, 1) + TEST_JP2_PlainQCD(2) +
                     Poc(PocEntry(0, 0, 1, 2, 1, 0) + PocEntry(0, 0, 1, 3, 1, 5));
  std::vector<TEST_JP2_TilePart> parts(2);
  // The first tile-part holds just the two packets of entry 0, so the unknown order comes into
  // force when the second tile-part begins. Its single byte would be the packet of resolution 2.
  parts[0].body = std::string(2, '\0');
  parts[1].body = std::string(1, '\0');
  std::string cs = TEST_JP2_Codestream(Siz(64, 64, 64, 64), main, parts);
  TEST_JP2_Layout layout = Layout(cs);
  TEST_JP2_Rig rig(cs);
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Read(), 0);
  EXPECT_EQ(rig.Precinct(0, 0, 1, 0).processed[0], 1u);
  EXPECT_EQ(rig.Precinct(0, 0, 2, 0).processed[0], 0u);
  EXPECT_EQ(rig.Tile(0).poc_index, 1u) << "the entry stays in force";
  EXPECT_EQ(rig.Tile(0).header_position, layout.tile_parts[1].body) << "nothing of the second tile-part read";
}

// The packets of a tile in the order of a position-driven progression, found by visiting
// every reference-grid position of the tile (the standard's walk, without any step):
// (component, resolution, precinct) of every precinct that meets its resolution.
struct Geometry {
  // Sub-sampling and number of levels of one component. ppx and ppy hold the exponents of the
  // precinct sizes, one for each resolution from 0 to levels.
  U32 xrsiz, yrsiz, levels;
  std::vector<U32> ppx, ppy;
};

// The quotient rounded up. b must not be 0, and the work in 64 bits keeps the sum from overflowing
// for grid positions of 32 bits.
U64 CeilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

std::vector<std::tuple<U32, U32, U32>> ReferenceOrder(U8 order, U32 tx0, U32 ty0, U32 tx1, U32 ty1,
                                                      const std::vector<Geometry>& comps) {
  // The edges of one resolution in its own samples, and the number of its precincts across.
  struct Res {
    U64 trx0, try0, trx1, try1, nw;
  };
  // The edges are rounded up twice, first for the sub-sampling, then for the level. For component
  // 0 at resolution 0, x from 5 to 45 becomes 2 to 15 and then 1 to 4; with precincts of width 2
  // that gives 2 - 0 = 2 across.
  auto res = [&](U32 c, U32 r) {
    const Geometry& g = comps[c];
    U64 d = 1ull << (g.levels - r);
    Res out;
    out.trx0 = CeilDiv(CeilDiv(tx0, g.xrsiz), d);
    out.try0 = CeilDiv(CeilDiv(ty0, g.yrsiz), d);
    out.trx1 = CeilDiv(CeilDiv(tx1, g.xrsiz), d);
    out.try1 = CeilDiv(CeilDiv(ty1, g.yrsiz), d);
    out.nw = CeilDiv(out.trx1, 1ull << g.ppx[r]) - (out.trx0 >> g.ppx[r]);
    return out;
  };
  std::vector<std::tuple<U32, U32, U32>> out;
  auto visit = [&](U32 c, U32 r, U64 x, U64 y) {
    const Geometry& g = comps[c];
    // The loops below run up to the most levels of any component. This check also has to come
    // before res(), where a larger r would make the shift wrap round.
    if (r > g.levels) return;
    Res rs = res(c, r);
    U64 n = g.levels - r;
    // A precinct belongs to the position of its top left corner on the reference grid. If the tile
    // cuts through the first row or column that corner lies outside, and the tile's own edge takes
    // its place. For component 0 at resolution 0 the columns start at 5 and at 24, as 3 << (1 + 2)
    // = 24.
    bool rowStart = y % (static_cast<U64>(g.yrsiz) << (g.ppy[r] + n)) == 0 || (y == ty0 && rs.try0 % (1ull << g.ppy[r]));
    bool colStart = x % (static_cast<U64>(g.xrsiz) << (g.ppx[r] + n)) == 0 || (x == tx0 && rs.trx0 % (1ull << g.ppx[r]));
    if (!rowStart || !colStart) return;
    if (rs.trx0 == rs.trx1 || rs.try0 == rs.try1) return;
    // The position is brought to the samples of the resolution, then to precincts, and counted
    // from the first precinct of the tile. At x = 24 this is (24 / 12) >> 1 = 1, the second
    // column.
    U64 i = (CeilDiv(x, static_cast<U64>(g.xrsiz) << n) >> g.ppx[r]) - (rs.trx0 >> g.ppx[r]);
    U64 j = (CeilDiv(y, static_cast<U64>(g.yrsiz) << n) >> g.ppy[r]) - (rs.try0 >> g.ppy[r]);
    // A precinct that does not meet the resolution has no packet bytes.
    U64 px0 = ((rs.trx0 >> g.ppx[r]) + i) << g.ppx[r], py0 = ((rs.try0 >> g.ppy[r]) + j) << g.ppy[r];
    U64 px1 = px0 + (1ull << g.ppx[r]), py1 = py0 + (1ull << g.ppy[r]);
    if (std::max(px0, rs.trx0) >= std::min(px1, rs.trx1) || std::max(py0, rs.try0) >= std::min(py1, rs.try1)) return;
    // Precincts are numbered row by row, the same index the decoder's precinct array is read with
    // in the test.
    out.emplace_back(c, r, static_cast<U32>(i + j * rs.nw));
  };
  U32 maxLevels = 0;
  for (const Geometry& g : comps) maxLevels = std::max(maxLevels, g.levels);
  U32 nc = static_cast<U32>(comps.size());
  // The orders differ just in the nesting of the loops: 2 has the resolution outermost, 3 the
  // position, and any other value, here 4, the component.
  if (order == 2) {
    for (U32 r = 0; r <= maxLevels; r++)
      for (U64 y = ty0; y < ty1; y++)
        for (U64 x = tx0; x < tx1; x++)
          for (U32 c = 0; c < nc; c++) visit(c, r, x, y);
  } else if (order == 3) {
    for (U64 y = ty0; y < ty1; y++)
      for (U64 x = tx0; x < tx1; x++)
        for (U32 c = 0; c < nc; c++)
          for (U32 r = 0; r <= maxLevels; r++) visit(c, r, x, y);
  } else {
    for (U32 c = 0; c < nc; c++)
      for (U64 y = ty0; y < ty1; y++)
        for (U64 x = tx0; x < tx1; x++)
          for (U32 r = 0; r <= maxLevels; r++) visit(c, r, x, y);
  }
  return out;
}

TEST(Jp2Progression, PositionDrivenOrdersMeetEveryPrecinctInTheStandardsOrder) {
  // Two components sub-sampled by 3 and 2 across (1 and 2 down), two levels, small precincts,
  // a tile at an odd origin.
  std::string precincts = std::string("\x11\x11\x22", 3);
  std::string main = TEST_JP2_COD(1, 0, 1, 0, 2, 4, 4, 0, 1, precincts) + TEST_JP2_PlainQCD(2);
  // The same geometry as in the codestream, written out for the reference walk. The exponents 1, 1
  // and 2 repeat the bytes 0x11, 0x11 and 0x22, so both have to be changed together.
  std::vector<Geometry> comps = {{3, 1, 2, {1, 1, 2}, {1, 1, 2}}, {2, 2, 2, {1, 1, 2}, {1, 1, 2}}};
  for (U8 order : {2, 3, 4}) {
    SCOPED_TRACE(int(order));
    std::string cod = TEST_JP2_COD(1, order, 1, 0, 2, 4, 4, 0, 1, precincts);
    TEST_JP2_TilePart part;
    // More zero bytes than packets: by the formulas above the two components have 68 + 50 = 118
    // precincts in one layer.
    part.body = std::string(400, '\0');
    std::string cs = TEST_JP2_Codestream(Siz(45, 31, 45, 31, {{7, 3, 1}, {7, 2, 2}}, 5, 3),
                                         cod + TEST_JP2_PlainQCD(2), {part});
    TEST_JP2_Rig rig(cs);
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    std::vector<std::tuple<U32, U32, U32>> expected = ReferenceOrder(order, 5, 3, 45, 31, comps);
    // Every non-empty packet took one byte from the body: its order is that of header_start.
    std::vector<std::pair<U32, std::tuple<U32, U32, U32>>> read;
    U32 all = 0;
    for (U32 c = 0; c < 2; c++) {
      for (U32 r = 0; r <= 2; r++) {
        const JP2_Resolution& res = rig.Resolution(0, c, r);
        for (U32 p = 0; p < res.nprec_w * res.nprec_h; p++) {
          const JP2_Precinct& precinct = res.precincts[p];
          // Empty precincts have to be marked as well, though they take no byte and are left out
          // of the list that is compared.
          EXPECT_EQ(precinct.processed[0], 1u) << c << " " << r << " " << p;
          all++;
          if (!precinct.empty) read.push_back({precinct.header_start[0], {c, r, p}});
        }
      }
    }
    // Sorting by position puts the packets in the order in which they were read. Two packets at
    // one position would fall back on their indices, which the check of the span at the end would
    // reveal.
    std::sort(read.begin(), read.end());
    std::vector<std::tuple<U32, U32, U32>> got;
    for (const auto& entry : read) got.push_back(entry.second);
    EXPECT_EQ(got, expected);
    // Keeps the comparison from passing on a geometry with hardly a precinct in it.
    EXPECT_GT(all, 30u);
    EXPECT_EQ(read.back().first - read.front().first + 1, read.size()) << "one byte each";
  }
}

TEST(Jp2Progression, TilesNotWantedHaveTheirHeadersReadButNotTheirPackets) {
  // Two tiles; tile 0's tile-part header holds a POC; a TLM segment lists both tile-parts.
  std::vector<TEST_JP2_TilePart> parts(2);
  // This POC serves as a trace: the poc_count of tile 0 tells afterwards whether its tile-part
  // header was read.
  parts[0].segments = Poc(PocEntry(0, 0, 1, 2, 1, 0));
  parts[0].body = std::string(2, '\0');
  parts[1].tile = 1;
  parts[1].body = std::string(2, '\0');
  std::string main = TEST_JP2_COD(0, 0, 1, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1);
  // A first codestream without TLM is built to measure the tile-parts. A segment added to the main
  // header moves them but leaves their lengths as they are.
  std::string plain = TEST_JP2_Codestream(Siz(32, 16, 16, 16), main, parts);
  TEST_JP2_Layout layout = Layout(plain);
  U32 length0 = layout.tile_parts[0].end - layout.tile_parts[0].offset;
  U32 length1 = layout.tile_parts[1].end - layout.tile_parts[1].offset;
  // After the index 0 and the byte that sets the field sizes, each entry is a tile number in two
  // bytes and a tile-part length in four.
  std::string tlm = TEST_JP2_Segment(0xFF55, TEST_JP2_Be8(0) + TEST_JP2_Be8(0x60) + TEST_JP2_Be16(0) +
                                                 TEST_JP2_Be32(length0) + TEST_JP2_Be16(1) + TEST_JP2_Be32(length1));
  std::string indexed = TEST_JP2_Codestream(Siz(32, 16, 16, 16), main + tlm, parts);
  for (bool withTlm : {false, true}) {
    SCOPED_TRACE(withTlm ? "TLM" : "in stream order");
    const std::string& cs = withTlm ? indexed : plain;
    TEST_JP2_Layout l = Layout(cs);
    TEST_JP2_Rig rig(cs);
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(JP2_Decompress_SetProp(rig.handle, JP2_PROP_CACHE, 0), 0);
    rig.source.calls.clear();
    ASSERT_EQ(rig.Read({1}), 0);
    EXPECT_EQ(rig.Tile(0).arrays_ready, 0u);
    EXPECT_EQ(rig.Tile(0).poc_count, withTlm ? 0u : 1u) << "its header is read only in stream order";
    EXPECT_EQ(rig.Precinct(1, 0, 1, 0).processed[0], 1u);
    // In stream order the header of tile 0 has to be read to get past it, so the forbidden range
    // begins at its body. With a TLM the length is known beforehand, and the whole tile-part must
    // stay untouched.
    U32 from = withTlm ? l.tile_parts[0].offset : l.tile_parts[0].body;
    for (const auto& call : rig.source.calls) {
      // A call is an offset and a count; it has to end before the range or start at its end or
      // later.
      EXPECT_TRUE(call.first + call.second <= from || call.first >= l.tile_parts[0].end)
          << "read " << call.first << "+" << call.second << " of tile 0";
    }
  }
}

TEST(Jp2Progression, FinerResolutionsThanNeededAreNotParsedWhereTheyComeLast) {
  // Orders 1 and 2 have the resolution outermost, so the finer ones come last with any number of
  // layers. In order 0 that holds for a single layer; with two, layer 1 of resolution 0 follows
  // the finest packets of layer 0, which must then be read. Order 3 is led by the position and is
  // read in full.
  struct {
    U8 order;
    U16 layers;
    bool finest_read;
  } cases[] = {{1, 1, false}, {1, 2, false}, {2, 1, false}, {0, 1, false}, {0, 2, true}, {3, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.order) + " with " + std::to_string(c.layers) + " layers");
    TEST_JP2_TilePart part;
    // Enough for the largest case, three resolutions in two layers.
    part.body = std::string(6, '\0');
    std::string main = TEST_JP2_COD(0, c.order, c.layers, 0, 2, 4, 4, 0, 1) + TEST_JP2_PlainQCD(2);
    TEST_JP2_Rig rig(TEST_JP2_Codestream(Siz(64, 64, 64, 64), main, {part}));
    ASSERT_EQ(rig.started, 0);
    // The second argument is the finest resolution needed.
    ASSERT_EQ(rig.Read({}, 0), 0);
    EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[0], 1u);
    // Where the resolutions above the one needed (0) are not read, they get no precincts.
    if (c.finest_read) {
      EXPECT_EQ(rig.Precinct(0, 0, 2, 0).processed[0], 1u);
    } else {
      EXPECT_EQ(rig.Resolution(0, 0, 1).precincts, nullptr);
      EXPECT_EQ(rig.Resolution(0, 0, 2).precincts, nullptr);
    }
  }
}

// The two-layer packets of an LL band of 2 x 1 code-blocks (128 x 64, no level, 64 x 64
// code-blocks): their headers, and their bodies of 17 and 14 bytes.
const std::string kHeader0("\xF3\x94\x40", 3), kHeader1("\xE2\x72\x80", 3);
// Layer 0 has 17 bytes of code-block 0, layer 1 has 9 + 5. The tile-part's body consists of these
// alone, as the headers travel in marker segments.
const std::string kBodies = std::string(17, 'a') + std::string(14, 'b');

// The packet headers go either into the main header, as PPM through the first argument, or into
// the tile-part header, as PPT through the second.
std::string PackedStream(const std::string& main_extra, const std::string& tile_part_segments) {
  TEST_JP2_TilePart part;
  part.segments = tile_part_segments;
  part.body = kBodies;
  return TEST_JP2_Codestream(Siz(128, 64, 128, 64),
                             TEST_JP2_COD(0, 0, 2, 0, 0, 4, 4, 0, 1) + TEST_JP2_QCD(0x40, "\x40") + main_extra, {part});
}

TEST(Jp2PackedHeaders, TheHeadersOfATilePartGoOnInTheNextSegment) {
  // The segment with index 1 stands before the one with index 0, so the decoder has to go by the
  // index and not by the order in the stream.
  std::string ppt = TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(1) + kHeader1) + TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(0) + kHeader0);
  // The second PPM segment ends with an Nppm 0 of no tile-part (a segment holds at least 4
  // bytes).
  std::string ppm = TEST_JP2_Segment(0xFF60, TEST_JP2_Be8(1) + kHeader1 + TEST_JP2_Be32(0)) +
                    TEST_JP2_Segment(0xFF60, TEST_JP2_Be8(0) + TEST_JP2_Be32(6) + kHeader0);
  // In the PPM case the count 6 covers both headers of 3 bytes, while segment 0 holds just the
  // first of them. The rest is taken from the start of segment 1, with no new count before it.
  for (bool main : {false, true}) {
    SCOPED_TRACE(main ? "PPM" : "PPT");
    std::string cs = main ? PackedStream(ppm, "") : PackedStream("", ppt);
    TEST_JP2_Rig rig(cs);
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    const JP2_Precinct& precinct = rig.Precinct(0, 0, 0, 0);
    EXPECT_EQ(precinct.processed[0], 1u);
    EXPECT_EQ(precinct.processed[1], 1u) << "read from the second segment";
    U32 body = Layout(cs).tile_parts[0].body;
    // Two positions advance separately here: this one through the 31 bytes of the tile-part's
    // body, the other through the packed headers.
    EXPECT_EQ(rig.Tile(0).body_position, body + kBodies.size());
    EXPECT_EQ(rig.Tile(0).header_position, rig.Tile(0).header_limit) << "all the tile-part's headers used";
  }
}

TEST(Jp2PackedHeaders, AHeaderRunningPastItsSegmentEndsThePass) {
  std::string both = kHeader0 + kHeader1;
  // The cut falls inside the first header: its 5-bit length starts at bit 13, so three of its bits
  // are in the first segment and two in the next. Headers may go on in another segment, but a
  // single one may not be split.
  std::string ppt = TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(0) + both.substr(0, 2)) +
                    TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(1) + both.substr(2));
  TEST_JP2_Rig rig(PackedStream("", ppt));
  ASSERT_EQ(rig.started, 0);
  ASSERT_EQ(rig.Read(), 0);
  // Layer 1 stays unread too, although its header is complete in the second segment: the pass ends
  // at the first packet that fails.
  EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[0], 0u);
  EXPECT_EQ(rig.Precinct(0, 0, 0, 0).processed[1], 0u);
  EXPECT_EQ(JP2_Block_Array_Get_Passes_Read(&rig.Blocks(0, 0, 0, 0, 0), 0), 0u);
}

}  // namespace
