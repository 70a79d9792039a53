// Codestream marker segments: the main header, tile-part headers, precedence, limits.
#include <gtest/gtest.h>

#include "jp2/stream/jp2_codestream.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_tlm.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_writer.h"

namespace {

// Starts a decoder over the given bytes and keeps the result in started instead of checking it,
// because many tests expect the start to fail. Tests read the decoder's state directly through
// handle, which is usable only when started is 0.
struct Decoder {
  TEST_JP2_Source source;
  TEST_JP2_Allocator allocator;
  JP2_Decomp_Handle handle = nullptr;
  int started = 0;

  explicit Decoder(const std::string& bytes) {
    source.bytes = bytes;
    started = TEST_JP2_Start(&handle, &source, &allocator);
  }
  // The allocator is checked even without a handle, so each test of a failing start also verifies
  // that the failed start released what it had allocated.
  ~Decoder() {
    if (handle != nullptr) {
      EXPECT_EQ(JP2_Decompress_End(handle), 0);
    }
    EXPECT_EQ(allocator.live, 0u);
  }
  JP2_Image* Image() { return handle->image; }
  JP2_Tile& Tile(U32 t) { return handle->image->tiles[t]; }
  JP2_Component& Component(U32 t, U32 c) { return handle->image->tiles[t].components[c]; }
  // Reads the tile-part headers one after the other from the first; the results.
  std::vector<int> ReadTileParts(U32 count, std::vector<U32>* tiles = nullptr, std::vector<U32>* nexts = nullptr) {
    // The list ends early after a failure or when no next tile-part is given, so it can be shorter
    // than count. Comparing it with an expected vector therefore checks the number of headers read
    // as well as their results.
    std::vector<int> results;
    U32 position = handle->first_tile_part;
    for (U32 i = 0; i < count; i++) {
      // Preset to 99 so that a tile or position the call did not write stands out.
      U32 next = 99, tile = 99;
      results.push_back(JP2_Codestream_Read_Tile_Header(handle, &next, position, &tile));
      if (tiles != nullptr) tiles->push_back(tile);
      if (nexts != nullptr) nexts->push_back(next);
      if (results.back() != 0 || next == 0) break;
      position = next;
    }
    return results;
  }
};

TEST_JP2_Siz Siz(U32 components, U32 size = 64, U32 tile = 64) {
  TEST_JP2_Siz siz;
  siz.xsiz = siz.ysiz = size;
  siz.xtsiz = siz.ytsiz = tile;
  // The first value is the bit depth less one, so 7 means 8 bits unsigned; the two others are the
  // horizontal and vertical subsampling. Size 64 with tile 32 gives 2 x 2 tiles.
  for (U32 c = 0; c < components; c++) siz.components.push_back({7, 1, 1});
  return siz;
}

// The same level count goes into both segments because the quantisation needs a value for each
// subband: 3 x levels + 1, so 4 for one level.
std::string Plain(U8 levels = 1) { return TEST_JP2_PlainCOD(levels) + TEST_JP2_PlainQCD(levels); }

std::string Stream(const TEST_JP2_Siz& siz, const std::string& main,
                   std::vector<TEST_JP2_TilePart> parts = {TEST_JP2_TilePart{}}) {
  return TEST_JP2_Codestream(siz, main, parts);
}

TEST(Jp2MainHeader, TheHandBuiltBytesAreWhereTheyAreExpected) {
  std::string cs = Stream(Siz(1, 16, 16), Plain());
  // SOC, then SIZ: its length 41 and Csiz 1 at offset 40 (where the decoder first looks).
  EXPECT_EQ(cs.substr(0, 6), std::string("\xFF\x4F\xFF\x51\x00\x29", 6));
  // SOC takes 2 bytes, the SIZ marker and its length 4, and the fields before Csiz 34, which puts
  // Csiz at offset 40.
  EXPECT_EQ(cs.substr(40, 2), std::string("\x00\x01", 2));
  Decoder d(cs);
  ASSERT_EQ(d.started, 0);
  // SOC 2 + SIZ 43 + COD 14 + QCD 9 (4 exponents)
  EXPECT_EQ(d.handle->first_tile_part, 2u + 43 + 14 + 9);
  // 2 + 43 + 14 + 9 = 68, and the SOT marker 0xFF90 stands there: the start stops right behind the
  // main header without consuming the first tile-part.
  EXPECT_EQ(cs.substr(d.handle->first_tile_part, 2), std::string("\xFF\x90", 2));
}

TEST(Jp2MainHeader, CodAndQcdAreRequired) {
  // One COC for each of the two components, so no component lacks its own coding style, and still
  // a COD is required. The QCCs below do the same for the QCD.
  std::string cocs = TEST_JP2_COC(0, false, 0, 1, 4, 4, 0, 1) + TEST_JP2_COC(1, false, 0, 1, 4, 4, 0, 1);
  std::string qccs =
      TEST_JP2_QCC(0, false, 0x40, std::string(4, '\x40')) + TEST_JP2_QCC(1, false, 0x40, std::string(4, '\x40'));
  Decoder noCod(Stream(Siz(2), cocs + TEST_JP2_PlainQCD(1)));
  EXPECT_EQ(noCod.started, JP2_ERR_CODESTREAM);
  Decoder noQcd(Stream(Siz(2), TEST_JP2_PlainCOD(1) + qccs));
  EXPECT_EQ(noQcd.started, JP2_ERR_CODESTREAM);
  // The QCCs come before the QCD and the COCs after the COD, so both are accepted in either order.
  Decoder both(Stream(Siz(2), TEST_JP2_PlainCOD(1) + qccs + TEST_JP2_PlainQCD(1) + cocs));
  EXPECT_EQ(both.started, 0);
}

TEST(Jp2MainHeader, CodingStylePrecedence) {
  // A main COC for component 1 before the main COD; tile 1 has a tile-part COD and a
  // tile-part COC for component 2.
  std::string main =
      TEST_JP2_COC(1, false, 0, 3, 2, 2, 0x01, 0) + TEST_JP2_COD(0, 1, 5, 0, 2, 4, 3, 0x04, 1) + TEST_JP2_PlainQCD(4);
  // Tile-part 0 keeps its defaults and belongs to tile 0, which shows whether the changes for tile
  // 1 leak into another tile.
  std::vector<TEST_JP2_TilePart> parts(2);
  parts[1].tile = 1;
  // The COC stands before the COD here too, so it must win by its kind and not by coming last. The
  // ranking is tile-part COC, tile-part COD, main COC, main COD.
  parts[1].segments = TEST_JP2_COC(2, false, 0, 4, 1, 1, 0x20, 0) + TEST_JP2_COD(6, 3, 7, 0, 1, 3, 3, 0x10, 0);
  Decoder d(Stream(Siz(3, 64, 32), main, parts));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Component(0, 1).num_levels, 3) << "the COC beats the later COD";
  EXPECT_EQ(d.Component(0, 1).bypass, 1);
  EXPECT_EQ(d.Component(0, 0).num_levels, 2);
  // The segment stores the code-block exponents less 2: the COD's 4 and 3 become 6 and 5, blocks
  // of 64 x 32.
  EXPECT_EQ(d.Component(0, 0).cb_width_exp, 6);
  EXPECT_EQ(d.Component(0, 0).cb_height_exp, 5);
  EXPECT_EQ(d.Component(0, 0).termall, 1);
  EXPECT_EQ(d.Tile(0).num_layers, 5);
  // The main header's largest count, from component 1. It rises to 4 below once the tile-part COC
  // for component 2 has been read.
  EXPECT_EQ(d.Image()->max_levels, 3);
  EXPECT_EQ(d.ReadTileParts(2), (std::vector<int>{0, 0}));
  EXPECT_EQ(d.Tile(1).progression, 3);
  EXPECT_EQ(d.Tile(1).num_layers, 7);
  // Bits 1 and 2 of the tile-part COD's style 6 turn on SOP and EPH.
  EXPECT_EQ(d.Tile(1).use_sop, 1);
  EXPECT_EQ(d.Tile(1).use_eph, 1);
  EXPECT_EQ(d.Component(1, 1).num_levels, 1) << "the tile-part COD beats the main COC";
  EXPECT_EQ(d.Component(1, 0).num_levels, 1);
  EXPECT_EQ(d.Component(1, 0).pterm, 1);
  EXPECT_EQ(d.Component(1, 2).num_levels, 4) << "the tile-part COC for component 2 only";
  EXPECT_EQ(d.Component(1, 2).segsym, 1);
  EXPECT_EQ(d.Component(0, 1).num_levels, 3) << "tile 0 keeps the main values";
  EXPECT_EQ(d.Image()->max_levels, 4);
}

TEST(Jp2MainHeader, QuantisationValuesAndPrecedence) {
  std::string values7 = std::string("\x40\x48\x48\x50", 4);  // style 0: four exponents
  std::string main =
      TEST_JP2_QCD(0x20, values7) + TEST_JP2_PlainCOD(1) + TEST_JP2_QCC(1, false, 0x41, TEST_JP2_Be16(0x8805)) +
      TEST_JP2_QCC(2, false, 0x62,
                   TEST_JP2_Be16(0x4801) + TEST_JP2_Be16(0x5002) + TEST_JP2_Be16(0x5003) + TEST_JP2_Be16(0x5804));
  Decoder d(Stream(Siz(3), main));
  ASSERT_EQ(d.started, 0);
  const JP2_Component& c0 = d.Component(0, 0);
  // The first byte holds the style in its low 5 bits and the guard bits above them: 0x20 is style
  // 0 with 1 guard bit, 0x41 style 1 with 2, 0x62 style 2 with 3.
  EXPECT_EQ(c0.quant_style, 0);
  EXPECT_EQ(c0.guard_bits, 1);
  // Without quantisation the exponent is the upper 5 bits of a byte: 0x40 >> 3 = 8, 0x48 >> 3 = 9,
  // 0x50 >> 3 = 10.
  EXPECT_EQ((std::vector<U32>{c0.exponent[0], c0.exponent[1], c0.exponent[2], c0.exponent[3]}),
            (std::vector<U32>{8, 9, 9, 10}));
  EXPECT_EQ(c0.mantissa[0], 1u) << "no quantisation stores mantissa 1";
  const JP2_Component& c1 = d.Component(0, 1);
  EXPECT_EQ(c1.quant_style, 1);
  EXPECT_EQ(c1.guard_bits, 2);
  // A 16-bit value has 5 bits of exponent above 11 bits of mantissa: 0x8805 >> 11 = 17, leaving 5.
  EXPECT_EQ(c1.exponent[0], 17u);
  EXPECT_EQ(c1.mantissa[0], 5u);
  const JP2_Component& c2 = d.Component(0, 2);
  EXPECT_EQ(c2.quant_style, 2);
  EXPECT_EQ(c2.guard_bits, 3);
  // The fourth value, 0x5804, splits into exponent 11 and mantissa 4.
  EXPECT_EQ(c2.exponent[3], 11u);
  EXPECT_EQ(c2.mantissa[3], 4u);
  EXPECT_EQ(c2.mantissa[0], 1u);
}

TEST(Jp2MainHeader, RegionOfInterest) {
  // The segment length tells the width of Crgn: 2 for the length, 2 for Crgn and 1 each for style
  // and shift make 6. The second decoder below uses a one-byte Crgn and style 1, which is refused
  // as unsupported.
  std::string rgn6 = TEST_JP2_Segment(0xFF5E, TEST_JP2_Be16(2) + TEST_JP2_Be8(0) + TEST_JP2_Be8(7));
  Decoder d(Stream(Siz(3), Plain() + rgn6));
  ASSERT_EQ(d.started, 0);
  EXPECT_EQ(d.Component(0, 2).roi_shift, 7) << "Lrgn 6: a two-byte Crgn with 3 components";
  Decoder style(
      Stream(Siz(3), Plain() + TEST_JP2_Segment(0xFF5E, TEST_JP2_Be8(0) + TEST_JP2_Be8(1) + TEST_JP2_Be8(7))));
  EXPECT_EQ(style.started, JP2_ERR_UNSUPPORTED);
}

TEST(Jp2MainHeader, ProgressionOrderChangesOfMainAndTilePartHeaders) {
  // An entry takes 7 bytes here, as the component fields have one byte each and the layer end has
  // two.
  auto poc = [](U8 rs, U8 cs, U16 lye, U8 re, U8 ce, U8 p) {
    return TEST_JP2_Be8(rs) + TEST_JP2_Be8(cs) + TEST_JP2_Be16(lye) + TEST_JP2_Be8(re) + TEST_JP2_Be8(ce) +
           TEST_JP2_Be8(p);
  };
  // Two entries and one stray byte, 15 bytes, of which 15 / 7 = 2 whole entries count.
  std::string main = Plain() + TEST_JP2_Segment(0xFF5F, poc(0, 0, 1, 2, 2, 0) + poc(1, 1, 2, 3, 3, 4) + "x");
  TEST_JP2_TilePart part;
  part.segments = TEST_JP2_Segment(0xFF5F, poc(0, 2, 9, 1, 3, 2));
  Decoder d(Stream(Siz(3), main, {part}));
  ASSERT_EQ(d.started, 0);
  ASSERT_EQ(d.Tile(0).poc_count, 2u) << "the byte left over is ignored";
  EXPECT_EQ(d.ReadTileParts(1), (std::vector<int>{0}));
  ASSERT_EQ(d.Tile(0).poc_count, 3u);
  // Looked at only after the tile-part header was read, since its entry goes in front and moves
  // the two of the main header from 0 and 1 to 1 and 2.
  const JP2_POC_Entry* e = d.Tile(0).poc;
  EXPECT_EQ(e[0].progression, 2) << "the tile-part entry first";
  EXPECT_EQ(e[0].comp_start, 2u);
  EXPECT_EQ(e[0].layer_end, 9u);
  EXPECT_EQ(e[0].res_end, 1u);
  EXPECT_EQ(e[0].comp_end, 3u);
  EXPECT_EQ(e[1].progression, 0);
  EXPECT_EQ(e[2].progression, 4);
  EXPECT_EQ(e[2].res_start, 1u);
  EXPECT_EQ(d.Tile(0).poc_insert, 1u);
}

TEST(Jp2MainHeader, TlmSegments) {
  // In the second byte, bits 4 and 5 give the size of the tile index (0, 1 or 2 bytes) and bit 6
  // chooses a length of 4 bytes instead of 2. So 0x50 means entries of 1 + 4 bytes, and 0x00
  // entries of just 2.
  auto tlm = [](U8 z, U8 stlm, const std::string& entries) {
    return TEST_JP2_Segment(0xFF55, TEST_JP2_Be8(z) + TEST_JP2_Be8(stlm) + entries);
  };
  Decoder d(
      Stream(Siz(1), Plain() + tlm(0, 0x60, std::string("\0\0", 2)) +  // Ltlm 6, ST 2, SP 1: no whole entry
                         tlm(3, 0x50, TEST_JP2_Be8(7) + TEST_JP2_Be32(1000) + TEST_JP2_Be8(9) + TEST_JP2_Be32(20)) +
                         tlm(255, 0x00, TEST_JP2_Be16(300) + TEST_JP2_Be16(400))));
  ASSERT_EQ(d.started, 0);
  const JP2_TLM_Marker_Array* array = d.Image()->tlm_markers;
  EXPECT_EQ(array->markers[0], nullptr) << "ignored";
  ASSERT_NE(array->markers[3], nullptr);
  EXPECT_EQ(array->markers[3]->count, 2u);
  EXPECT_EQ(array->markers[3]->tile_index[1], 9);
  EXPECT_EQ(array->markers[3]->length[0], 1000u);
  ASSERT_NE(array->markers[255], nullptr);
  EXPECT_EQ(array->markers[255]->tile_index[1], 1) << "without Ttlm the index counts";
  EXPECT_EQ(array->markers[255]->length[1], 400u);
  // One more than the highest index in use, 255, and not the number of filled slots, which is two
  // here. A loop over the array has to expect null entries.
  EXPECT_EQ(JP2_TLM_Marker_Array_Get_Num_Markers(array), 256u);
  // The same index 4 in two segments is refused, even though their contents agree.
  Decoder twice(Stream(Siz(1), Plain() + tlm(4, 0x00, TEST_JP2_Be16(1)) + tlm(4, 0x00, TEST_JP2_Be16(1))));
  EXPECT_EQ(twice.started, JP2_ERR_CODESTREAM);
  // 0x30 asks for an index size of 3, which has no meaning.
  Decoder st3(Stream(Siz(1), Plain() + tlm(4, 0x30, TEST_JP2_Be16(1))));
  EXPECT_EQ(st3.started, JP2_ERR_CODESTREAM);
}

TEST(Jp2MainHeader, MarkersAllowedWhere) {
  // The length is passed explicitly because a string built from a bare literal would end at its
  // first zero byte.
  std::string plm = TEST_JP2_Segment(0xFF57, std::string("\0\x01\x02", 3));
  std::string plt = TEST_JP2_Segment(0xFF58, std::string("\0\x01\x02", 3));
  std::string ppt = TEST_JP2_Segment(0xFF61, std::string("\0\x01\x02", 3));
  std::string ppm = TEST_JP2_Segment(0xFF60, std::string("\0\0\0\0\x01\x02", 6));
  // 0xFF63 is skipped by its length; 0xFF35 is a marker alone, with no length behind it, so
  // skipping it must move on by 2 bytes only.
  std::string unknown = TEST_JP2_Segment(0xFF63, std::string("crg.", 4)) + TEST_JP2_Marker(0xFF35);
  struct {
    const char* what;
    std::string main;
    std::string tile;
    // Expected results of the start and of the first tile-part header; the second is not looked at
    // when the start is meant to fail.
    int start, tilePart;
  } cases[] = {
      {"PLM in the main header", plm, "", 0, 0},
      {"PLT in a tile-part header", "", plt, 0, 0},
      {"CRG and a 0xFF35 marker", unknown, unknown, 0, 0},
      {"PPT in the main header", ppt, "", JP2_ERR_CODESTREAM, 0},
      {"PLT in the main header", plt, "", JP2_ERR_CODESTREAM, 0},
      {"PPM in a tile-part header", "", ppm, 0, JP2_ERR_CODESTREAM},
      {"PLM in a tile-part header", "", plm, 0, JP2_ERR_CODESTREAM},
      {"TLM in a tile-part header", "", TEST_JP2_Segment(0xFF55, std::string("\0\0\0\x01", 4)), 0, JP2_ERR_CODESTREAM},
      {"SIZ again", TEST_JP2_SIZ(Siz(1)), "", JP2_ERR_CODESTREAM, 0},
      {"SIZ in a tile-part header", "", TEST_JP2_SIZ(Siz(1)), 0, JP2_ERR_CODESTREAM},
      {"SOP in the main header", TEST_JP2_Segment(0xFF91, std::string("\0\0", 2)), "", JP2_ERR_CODESTREAM, 0},
      {"EOC in a tile-part header", "", TEST_JP2_Marker(0xFFD9), 0, JP2_ERR_CODESTREAM},
      {"not a marker", std::string("\x12\x34\0\x02", 4), "", JP2_ERR_CODESTREAM, 0},
      {"COM with Rcom 2", TEST_JP2_Segment(0xFF64, TEST_JP2_Be16(2) + "x"), "", JP2_ERR_CODESTREAM, 0},
      {"COM in a tile-part header", "", TEST_JP2_Segment(0xFF64, TEST_JP2_Be16(1) + "tile"), 0, 0},
  };
  for (const auto& c : cases) {
    TEST_JP2_TilePart part;
    part.segments = c.tile;
    Decoder d(Stream(Siz(1), Plain() + c.main, {part}));
    EXPECT_EQ(d.started, c.start) << c.what;
    if (d.started != 0) continue;
    EXPECT_EQ(d.ReadTileParts(1), (std::vector<int>{c.tilePart})) << c.what;
    // Preset to 9 so that the 0 below is known to come from the call.
    U32 comments = 9;
    EXPECT_EQ(JP2_Decompress_GetCOM_Num(d.handle, &comments), 0);
    EXPECT_EQ(comments, 0u) << c.what << ": tile-part comments are not kept";
  }
}

TEST(Jp2TilePart, SotFieldsAndPositions) {
  std::vector<TEST_JP2_TilePart> parts(3);
  // The tile-parts come in the order 2, 0, 3 and tile 1 has none, so the tile number must be taken
  // from the SOT and not from the position in the stream.
  parts[0].tile = 2;
  parts[0].body = "abcd";
  parts[1].tile = 0;
  parts[2].tile = 3;
  parts[2].psot_zero = true;
  Decoder d(Stream(Siz(1, 64, 32), Plain(), parts));
  ASSERT_EQ(d.started, 0);
  std::vector<U32> tiles, nexts;
  EXPECT_EQ(d.ReadTileParts(3, &tiles, &nexts), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(tiles, (std::vector<U32>{2, 0, 3}));
  U32 first = d.handle->first_tile_part;
  // SOT 12, SOD 2 and the body of 4 make 18 bytes; the second tile-part has 15, with a body of one
  // byte.
  EXPECT_EQ(nexts, (std::vector<U32>{first + 18, first + 18 + 15, 0})) << "Psot 0: no next tile-part";
  EXPECT_EQ(d.Tile(2).body_position, first + 14);
  // Without packed headers the packet headers are read from the body itself, so both positions
  // start together.
  EXPECT_EQ(d.Tile(2).header_position, first + 14);
  EXPECT_EQ(d.Tile(2).header_limit, first + 18);
  EXPECT_EQ(d.Tile(3).header_limit, 0u) << "runs to EOC";
}

TEST(Jp2TilePart, UnsoundTileParts) {
  // Psot counts from the SOT marker, so 14 is the least that holds the SOT segment (12) and SOD
  // (2); 5 and 13 fall short. For the two cases with 14 + 6, a COM with two characters takes 8
  // bytes and pushes SOD to offset 20, the end of the tile-part, while an empty one takes 6 and
  // SOD ends right at 20.
  auto sot = [](U16 isot, U32 psot) { return TEST_JP2_SOT(isot, psot, 0, 1); };
  std::string sod = TEST_JP2_Marker(0xFF93);
  struct {
    const char* what;
    std::string tilePart;
    int result;
  } cases[] = {
      {"Isot equal to the tile count", sot(4, 0) + sod, JP2_ERR_CODESTREAM},
      {"Psot 5", sot(0, 5) + sod + "xxxxxx", JP2_ERR_CODESTREAM},
      {"Psot 13", sot(0, 13) + sod + "xxxxxx", JP2_ERR_CODESTREAM},
      {"Psot past 2^32 - 1", sot(0, 0xFFFFFFF0u) + sod, JP2_ERR_CODESTREAM},
      {"SOD at the next tile-part", sot(0, 14 + 6) + TEST_JP2_Segment(0xFF64, TEST_JP2_Be16(1) + "ab") + sod,
       JP2_ERR_CODESTREAM},
      {"SOD just fits", sot(0, 14 + 6) + TEST_JP2_Segment(0xFF64, TEST_JP2_Be16(1)) + sod, 0},
      {"segment length 1", sot(0, 0) + TEST_JP2_RawSegment(0xFF64, 1, "") + sod, JP2_ERR_CODESTREAM},
      {"Lsot 11", TEST_JP2_RawSegment(0xFF90, 11, std::string(9, '\0')) + sod, JP2_ERR_CODESTREAM},
      {"header cut short", sot(0, 0) + std::string("\xFF\x64\0", 3), JP2_ERR_SHORT_READ},
  };
  for (const auto& c : cases) {
    // Put together without the Stream helper, which writes the tile-parts itself, so that the
    // broken bytes stand directly behind a sound main header.
    std::string cs = TEST_JP2_Marker(0xFF4F) + TEST_JP2_SIZ(Siz(1, 64, 32)) + Plain() + c.tilePart;
    Decoder d(cs);
    // The start has to succeed, since the faults lie behind the main header and show only when the
    // tile-part header is read.
    ASSERT_EQ(d.started, 0) << c.what;
    EXPECT_EQ(d.ReadTileParts(1), (std::vector<int>{c.result})) << c.what;
  }
  Decoder d(Stream(Siz(1), Plain()));
  ASSERT_EQ(d.started, 0);
  U32 next = 0, tile = 0;
  // The SOT segment is 12 bytes long and the default tile-part has nothing between it and SOD.
  EXPECT_EQ(JP2_Codestream_Read_Tile_Header(d.handle, &next, d.handle->first_tile_part + 12, &tile), JP2_ERR_CODESTREAM)
      << "SOD where SOT should be";
}

TEST(Jp2TilePart, PackedHeadersInTilePartsAreTakenInTheOrderOfZ) {
  TEST_JP2_TilePart part;
  // Segment 1 is written before segment 0, so the order in the stream and the order of use differ.
  part.segments = TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(1) + "B") + TEST_JP2_Segment(0xFF61, TEST_JP2_Be8(0) + "AA");
  TEST_JP2_TilePart second;
  second.tpsot = 1;
  Decoder d(Stream(Siz(1), Plain(), {part, second}));
  ASSERT_EQ(d.started, 0);
  U32 first = d.handle->first_tile_part;
  U32 next = 0, tile = 0;
  ASSERT_EQ(JP2_Codestream_Read_Tile_Header(d.handle, &next, first, &tile), 0);
  // A reference, so the checks after the second header see the tile's new state.
  const JP2_Tile& t = d.Tile(0);
  ASSERT_EQ(t.ppt_count, 2u);
  // The segment begins behind the 12 bytes of SOT, and its data behind marker, length and index: 2
  // + 2 + 1 = 5. It takes 6 bytes in all, which gives the 6 in the position of segment 0.
  EXPECT_EQ(t.ppt_position[1], first + 12 + 5);
  EXPECT_EQ(t.ppt_length[1], 1u);
  EXPECT_EQ(t.ppt_position[0], first + 12 + 6 + 5);
  EXPECT_EQ(t.ppt_length[0], 2u);
  EXPECT_EQ(t.header_position, t.ppt_position[0]) << "segment 0 is read first";
  EXPECT_EQ(t.header_limit, t.ppt_position[0] + 2);
  // Once the packet headers of segment 0 are read, the next tile-part goes on with segment 1.
  d.Tile(0).header_position = t.ppt_position[0] + 2;
  ASSERT_EQ(JP2_Codestream_Read_Tile_Header(d.handle, &next, next, &tile), 0);
  EXPECT_EQ(t.ppt_segment, 1u);
  EXPECT_EQ(t.header_position, t.ppt_position[1]);
  EXPECT_EQ(t.header_limit, t.ppt_position[1] + 1);
}

TEST(Jp2TilePart, PackedHeadersOfTheMainHeader) {
  Decoder d(TEST_JP2_RichCodestream());
  ASSERT_EQ(d.started, 0);
  const JP2_Image* image = d.Image();
  ASSERT_EQ(image->ppm_count, 1u);
  // Four tile-parts with a 4-byte Nppm and one byte of packet headers each: 4 x 5 = 20.
  EXPECT_EQ(image->ppm_length[0], 20u);
  std::vector<U32> tiles;
  EXPECT_EQ(d.ReadTileParts(4, &tiles), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(tiles, (std::vector<U32>{0, 1, 2, 3}));
  for (U32 t = 0; t < 4; t++) {
    // For tile 2 the data starts at 5 x 2 + 4 = 14, behind its own Nppm, and ends at 15.
    EXPECT_EQ(d.Tile(t).header_position, image->ppm_position[0] + 5 * t + 4) << t;
    // The headers of a tile-part end where the next tile-part's Nppm starts.
    EXPECT_EQ(d.Tile(t).header_limit, image->ppm_position[0] + 5 * t + 5) << t;
  }
  // Reading a tile-part header advances this position past that tile-part's share, so the headers
  // have to be read in stream order; after four of them the segment is used up.
  EXPECT_EQ(image->ppm_next, image->ppm_position[0] + 20);
}

TEST(Jp2Siz, UnsoundValues) {
  // Each case starts from a sound SIZ of one component, 64 x 64 in tiles of 32, and changes only
  // the values it names.
  auto with = [](auto change) {
    TEST_JP2_Siz siz = Siz(1, 64, 32);
    change(siz);
    return siz;
  };
  struct {
    const char* what;
    TEST_JP2_Siz siz;
    int result;
  } cases[] = {
      {"XTsiz 0", with([](TEST_JP2_Siz& s) { s.xtsiz = 0; }), JP2_ERR_CODESTREAM},
      {"YTsiz 0", with([](TEST_JP2_Siz& s) { s.ytsiz = 0; }), JP2_ERR_CODESTREAM},
      {"XRsiz 0", with([](TEST_JP2_Siz& s) { s.components[0][1] = 0; }), JP2_ERR_CODESTREAM},
      {"YRsiz 0", with([](TEST_JP2_Siz& s) { s.components[0][2] = 0; }), JP2_ERR_CODESTREAM},
      {"Xsiz at XOsiz", with([](TEST_JP2_Siz& s) {
         // The tile origin moves along with the image origin; otherwise the check on the origins,
         // which has its own error code, could be the one that answers.
         s.xosiz = 64;
         s.xtosiz = 64;
       }),
       JP2_ERR_CODESTREAM},
      {"Ysiz below YOsiz", with([](TEST_JP2_Siz& s) {
         s.yosiz = 70;
         s.ytosiz = 70;
       }),
       JP2_ERR_CODESTREAM},
      {"65536 tiles", with([](TEST_JP2_Siz& s) {
         // 256 x 256 = 65536, one more than the largest count accepted; the last case has exactly
         // 65535.
         s.xsiz = s.ysiz = 256;
         s.xtsiz = s.ytsiz = 1;
       }),
       JP2_ERR_CODESTREAM},
      {"tile count wrapping", with([](TEST_JP2_Siz& s) {
         // In 32 bits the product 0xFFFFFFFF x 0xFFFFFFFF wraps to 1 and would look like a single
         // tile, so the count has to be checked without wrapping.
         s.xsiz = s.ysiz = 0xFFFFFFFF;
         s.xtsiz = s.ytsiz = 1;
       }),
       JP2_ERR_CODESTREAM},
      {"33-bit depth", with([](TEST_JP2_Siz& s) { s.components[0][0] = 32; }), JP2_ERR_UNSUPPORTED},
      {"tile origin beyond the image origin", with([](TEST_JP2_Siz& s) {
         s.xtosiz = 5;
         s.xosiz = 4;
       }),
       JP2_ERR_IMAGE_OFFSET},
      {"image origin beyond the first tile", with([](TEST_JP2_Siz& s) {
         // The first tile covers rows 0 to 31 and would lie wholly above the image; Ysiz grows to
         // 100 so that the image height stays positive.
         s.yosiz = 40;
         s.ysiz = 100;
       }),
       JP2_ERR_IMAGE_OFFSET},
      {"32-bit depth, signed", with([](TEST_JP2_Siz& s) { s.components[0][0] = 0x9F; }), 0},
      {"65535 tiles", with([](TEST_JP2_Siz& s) {
         s.xsiz = 65535;
         s.ysiz = 1;
         s.xtsiz = s.ytsiz = 1;
       }),
       0},
  };
  for (const auto& c : cases) {
    Decoder d(Stream(c.siz, Plain()));
    EXPECT_EQ(d.started, c.result) << c.what;
  }
}

TEST(Jp2Siz, LengthsAndComponentCounts) {
  std::string good = Stream(Siz(2), Plain());
  std::string longer = good;
  longer[5] = 48 + 1;  // Lsiz one more than 38 + 3 x 2
  Decoder lsiz(longer);
  EXPECT_EQ(lsiz.started, JP2_ERR_CODESTREAM);
  std::string csiz = good;
  csiz[41] = 0x41;  // Csiz 0x4001, also read at offset 40 before anything else
  csiz[40] = 0x40;
  Decoder many(csiz);
  // Lsiz does not fit this count either, but the count has its own error and is reported first.
  EXPECT_EQ(many.started, JP2_ERR_COMPONENT_COUNT);
  TEST_JP2_FileParts parts;
  // The usual image header box is left out so that header_boxes can supply one with a component
  // count of its own.
  parts.image_header = false;
  parts.header_boxes = TEST_JP2_Ihdr(64, 64, 3, 7);  // NC 3, Csiz 2
  Decoder mismatch(TEST_JP2_Wrap(good, parts));
  EXPECT_EQ(mismatch.started, JP2_ERR_CODESTREAM);
  parts.header_boxes = TEST_JP2_Ihdr(64, 64, 0, 7);
  Decoder none(TEST_JP2_Wrap(good, parts));
  // A count of 0 in the box is refused as such, with a different error from a count that merely
  // disagrees with Csiz.
  EXPECT_EQ(none.started, JP2_ERR_COMPONENT_COUNT);
  // The unchanged stream starts, so the failures above come from the changed bytes.
  Decoder ok(good);
  ASSERT_EQ(ok.started, 0);
  std::intptr_t value = 0;
  EXPECT_EQ(JP2_Decompress_GetProp(ok.handle, JP2_PROP_COMPONENTS, &value, 0, 0), 0);
  EXPECT_EQ(value, 2);
}

TEST(Jp2CodingStyle, UnsoundSegments) {
  struct {
    const char* what;
    // Everything in the main header behind SIZ. Each case brings both a COD and a QCD, because a
    // missing one gives JP2_ERR_CODESTREAM as well and would hide the fault under test.
    std::string segments;
    // Several limits are tested from both sides. 32 levels need 3 x 32 + 1 = 97 quantisation
    // values, so 97 pass and 100, enough for 33 levels, fail. The code-block exponents are stored
    // less 2, so xcb + ycb 8 means 4096 samples a block and 9 is too many. The longest QCC is 199:
    // 2 for the length, 2 for the component, 1 for the style and 97 x 2 for the values.
    int result;
  } cases[] = {
      {"Lcod 13 without precincts",
       TEST_JP2_RawSegment(0xFF52, 13, std::string("\0\0\0\x01\0\x01\x04\x04\0\x01\0", 11)) + TEST_JP2_PlainQCD(1),
       JP2_ERR_CODESTREAM},
      {"precincts for fewer resolutions", TEST_JP2_COD(1, 0, 1, 0, 2, 4, 4, 0, 1, "\x55\x55") + TEST_JP2_PlainQCD(2),
       JP2_ERR_CODESTREAM},
      {"33 levels", TEST_JP2_COD(0, 0, 1, 0, 33, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1), JP2_ERR_CODESTREAM},
      {"32 levels", TEST_JP2_COD(0, 0, 1, 0, 32, 4, 4, 0, 1) + TEST_JP2_PlainQCD(32), 0},
      {"COC with 33 levels", TEST_JP2_PlainCOD(1) + TEST_JP2_COC(0, false, 0, 33, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1),
       JP2_ERR_CODESTREAM},
      {"xcb 9", TEST_JP2_COD(0, 0, 1, 0, 1, 9, 0, 0, 1) + TEST_JP2_PlainQCD(1), JP2_ERR_CODESTREAM},
      {"xcb + ycb 9", TEST_JP2_COD(0, 0, 1, 0, 1, 5, 4, 0, 1) + TEST_JP2_PlainQCD(1), JP2_ERR_CODESTREAM},
      {"xcb + ycb 8", TEST_JP2_COD(0, 0, 1, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1), 0},
      {"PPx 0 above resolution 0",
       TEST_JP2_COD(1, 0, 1, 0, 1, 4, 4, 0, 1, std::string("\x00\x50", 2)) + TEST_JP2_PlainQCD(1), JP2_ERR_CODESTREAM},
      {"PPy 0 above resolution 0",
       TEST_JP2_COD(1, 0, 1, 0, 1, 4, 4, 0, 1, std::string("\x00\x05", 2)) + TEST_JP2_PlainQCD(1), JP2_ERR_CODESTREAM},
      {"PPx, PPy 0 at resolution 0",
       TEST_JP2_COD(1, 0, 1, 0, 1, 4, 4, 0, 1, std::string("\x00\x55", 2)) + TEST_JP2_PlainQCD(1), 0},
      {"progression 5", TEST_JP2_COD(0, 5, 1, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1), JP2_ERR_CODESTREAM},
      {"transformation 2", TEST_JP2_COD(0, 0, 1, 0, 1, 4, 4, 0, 2) + TEST_JP2_PlainQCD(1), JP2_ERR_UNSUPPORTED},
      {"style bit 6", TEST_JP2_COD(0, 0, 1, 0, 1, 4, 4, 0x40, 1) + TEST_JP2_PlainQCD(1), JP2_ERR_UNSUPPORTED},
      {"COC for component 2 of 2",
       TEST_JP2_PlainCOD(1) + TEST_JP2_COC(2, false, 0, 1, 4, 4, 0, 1) + TEST_JP2_PlainQCD(1), JP2_ERR_CODESTREAM},
      {"QCC for component 2 of 2", Plain() + TEST_JP2_QCC(2, false, 0x40, std::string(4, '\x40')), JP2_ERR_CODESTREAM},
      {"RGN for component 2 of 2", Plain() + TEST_JP2_Segment(0xFF5E, std::string("\x02\x00\x01", 3)),
       JP2_ERR_CODESTREAM},
      {"QCD style 0, Lqcd 5", TEST_JP2_PlainCOD(1) + TEST_JP2_QCD(0x40, "\x40\x40"), JP2_ERR_CODESTREAM},
      {"QCD style 3", TEST_JP2_PlainCOD(1) + TEST_JP2_QCD(0x43, "\x40"), JP2_ERR_CODESTREAM},
      {"QCD style 1, Lqcd 7", TEST_JP2_PlainCOD(1) + TEST_JP2_QCD(0x41, "\x40\x40\x40\x40"), JP2_ERR_CODESTREAM},
      {"QCD of 100 values", TEST_JP2_PlainCOD(1) + TEST_JP2_QCD(0x40, std::string(100, '\x40')), JP2_ERR_CODESTREAM},
      {"QCD of 97 values", TEST_JP2_PlainCOD(1) + TEST_JP2_QCD(0x40, std::string(97, '\x40')), 0},
      {"QCD style 2 of 97 values", TEST_JP2_PlainCOD(1) + TEST_JP2_QCD(0x42, std::string(194, '\x40')), 0},
      {"QCC of 193 values", Plain() + TEST_JP2_QCC(0, false, 0x40, std::string(193, '\x40')), JP2_ERR_CODESTREAM},
      {"QCC longer than 199", Plain() + TEST_JP2_QCC(0, false, 0x42, std::string(200, '\x40')), JP2_ERR_CODESTREAM},
      {"Lrgn 7", Plain() + TEST_JP2_Segment(0xFF5E, std::string("\x00\x00\x00\x01\x01", 5)), JP2_ERR_CODESTREAM},
      {"Lppm 6", Plain() + TEST_JP2_Segment(0xFF60, std::string("\0\0\0\0", 4)), JP2_ERR_CODESTREAM},
      {"segment length 0", Plain() + TEST_JP2_RawSegment(0xFF64, 0, ""), JP2_ERR_CODESTREAM},
      {"COM cut short", Plain() + TEST_JP2_RawSegment(0xFF64, 200, TEST_JP2_Be16(1)), JP2_ERR_INPUT_ENDED},
  };
  for (const auto& c : cases) {
    // Two components, so index 2 in a COC, QCC or RGN is the first one out of range.
    Decoder d(Stream(Siz(2), c.segments));
    EXPECT_EQ(d.started, c.result) << c.what;
  }
}

}  // namespace
