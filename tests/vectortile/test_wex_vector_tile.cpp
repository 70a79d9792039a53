// Vector tile decoding: the byte layout written out by hand, vertex widening and quantisation,
// text hints, and the checks that keep a corrupt tile inside its block.
#include <gtest/gtest.h>

#include "support/wex_writer.h"
#include "vectortile/wex_vector_tile.h"

using namespace Tarvel;

namespace {

// A 16-bit tile with 4 insignificant bits: a point, a line of one chain, an area of one ring of
// one (edge) chain, and two text hints of the area's feature.
const std::vector<unsigned char> HAND_TILE = {
    // header: HeaderSize 28, encoding 1 (U16), 4 insignificant bits, reserved
    0x1C, 0x01, 0x04, 0x00,
    0x1C, 0x00, 0x00, 0x00,  // ObjectTableOffset 28
    0x40, 0x00, 0x00, 0x00,  // RingTableOffset 64 (3 objects of 12 bytes)
    0x48, 0x00, 0x00, 0x00,  // ChainTableOffset 72
    0x60, 0x00, 0x00, 0x00,  // VertexTableOffset 96
    0x78, 0x00, 0x00, 0x00,  // TextHintTableOffset 120 (6 vertices of 4 bytes)
    0x88, 0x00, 0x00, 0x00,  // EndOfTablesOffset 136
    // object 0: feature 7, vertex 0, 1 point, min level 5 + hide label, Point
    0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x45, 0x01,
    // object 1: feature 8, chain 0, 1 chain, no overrides, Line
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x02,
    // object 2: feature 9, ring 0, 1 ring, Area
    0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03,
    // ring 0: 1 chain from chain 1
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    // chain 0: 2 vertices, flags 0, from vertex 1
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0x01, 0x00, 0x00, 0x00,
    // chain 1: 3 vertices, flags 1 (edge), from vertex 3
    0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0xEE, 0xEE, 0x03, 0x00, 0x00, 0x00,
    // vertices (X, Y) u16
    0xF0, 0xFF, 0x00, 0x80,  // 0 (0xFFF0, 0x8000)
    0xF0, 0xFF, 0x00, 0x80,  // 1 (0xFFF0, 0x8000)
    0x10, 0x00, 0x20, 0x00,  // 2 (0x0010, 0x0020)
    0x00, 0x00, 0x00, 0x00,  // 3 (0, 0)
    0xF0, 0xFF, 0x00, 0x00,  // 4 (0xFFF0, 0)
    0xF0, 0xFF, 0xF0, 0xFF,  // 5 (0xFFF0, 0xFFF0)
    // text hints: feature 9 at vertex 3, then again at vertex 5
    0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x09, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
};

// Tile coordinates straight to pixels.
Transform s_Identity() { return Transform(KPoint(0, 0), KPoint(1, 0), KPoint(0, 1), KPoint(0, 0), KPoint(1, 0), KPoint(0, 1)); }

template <typename F>
std::string s_Raised(F f) {
  try {
    f();
  } catch (const WexException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(WexVectorTile, HandWrittenLayout) {
  ASSERT_EQ(HAND_TILE.size(), 136u);
  // The writer lays out the same bytes (the two unread chain bytes aside).
  WEX_TILE t;
  t.encoding = 1;
  t.insignificantBits = 4;
  t.objects = {{7, 0, 1, 0x45, 1}, {8, 0, 1, 0x20, 2}, {9, 0, 1, 0, 3}};
  t.rings = {{1, 1}};
  t.chains = {{2, 0, 1}, {3, 1, 3}};
  t.vertices = {{0xFFF0, 0x8000}, {0xFFF0, 0x8000}, {0x10, 0x20}, {0, 0}, {0xFFF0, 0}, {0xFFF0, 0xFFF0}};
  t.hints = {{9, 3}, {9, 5}};
  WexBytes written = WEX_VectorTileBytes(t);
  std::vector<unsigned char> hand = HAND_TILE;
  for (size_t at : {78u, 79u, 90u, 91u}) hand[at] = 0;
  EXPECT_EQ(written, hand);

  const WexVectorTile tile(HAND_TILE);
  EXPECT_EQ(tile.ObjectTableSize(), 36);
  EXPECT_EQ(tile.ObjectTableCount(), 3);
  EXPECT_EQ(tile.TextHintTableCount(), 2);
  EXPECT_EQ(tile.VertexEncoding(), WexVertexEncoding_U16);
  EXPECT_EQ(tile.InsignificantBits(), 4);
  EXPECT_EQ(tile.VertexTableOffset(), 96);
  EXPECT_EQ(tile.MaxVertexValue(), 65535u);
  const VectorObjectStruct point = tile.VectorObjectAtIndex(0);
  EXPECT_EQ(point.FeatureId, 7);
  EXPECT_EQ(point.MinLevel(), 5);
  EXPECT_TRUE(point.HideLabel());
  EXPECT_TRUE(point.HasRenderOverrides());
  EXPECT_EQ(point.GeometryType, WexGeometryType_Point);
  const VectorObjectStruct line = tile.VectorObjectAtIndex(1);
  EXPECT_FALSE(line.HasRenderOverrides());
  EXPECT_FALSE(line.HideLabel());
  EXPECT_EQ(line.MinLevel(), 0);
  EXPECT_EQ(tile.VectorObjectAtIndex(2).GeometryType, WexGeometryType_Area);
  EXPECT_EQ(tile.RingStructAtIndex(0).ChainIndex, 1);
  const ChainStruct edge = tile.ChainStructAtIndex(1);
  EXPECT_EQ(edge.Count, 3);
  EXPECT_EQ(edge.Flags, WexChainFlags_Edge);
  EXPECT_EQ(edge.VertexIndex, 3);
  EXPECT_EQ(tile.Vertex16AtIndex(2).X, 0x10);
  EXPECT_EQ(tile.Vertex16AtIndex(2).Y, 0x20);
  EXPECT_EQ(tile.TextHintAtIndex(1).VertexOffset, 5);
}

TEST(WexVectorTile, InsignificantBitsFilledForLinesAndAreasOnly) {
  WexVectorTile tile(HAND_TILE);
  tile.SetPixelTransform(s_Identity());
  struct Case {
    Int32 index;
    WexGeometryType type;
    int x, y;
  } cases[] = {
      {1, WexGeometryType_Line, 0xFFFF, 0x8008},       {1, WexGeometryType_Area, 0xFFFF, 0x8008},
      {1, WexGeometryType_VirtualLine, 0xFFFF, 0x8008}, {1, WexGeometryType_VirtualArea, 0xFFFF, 0x8008},
      {0, WexGeometryType_Point, 0xFFF0, 0x8000},      {0, WexGeometryType_VirtualPoint, 0xFFF0, 0x8000},
      {0, WexGeometryType_Line63, 0xFFF0, 0x8000},     {5, WexGeometryType_Area, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    const POINT p = tile.PixelAtIndex(c.index, c.type);
    EXPECT_EQ(p.x, c.x) << c.index << " " << static_cast<int>(c.type);
    EXPECT_EQ(p.y, c.y) << c.index << " " << static_cast<int>(c.type);
  }
  EXPECT_EQ(tile.VertexSignificantBits(), 12);
  const POINT raw = tile.PixelAtIndex(1);
  EXPECT_EQ(raw.x, 0xFFF0);
  EXPECT_EQ(raw.y, 0x8000);
}

TEST(WexVectorTile, NoInsignificantBitsNeverAltered) {
  WEX_TILE t;
  t.encoding = 1;
  t.vertices = {{0xFFF0, 0x8001}};
  WexVectorTile tile(WEX_VectorTileBytes(t));
  tile.SetPixelTransform(s_Identity());
  for (WexGeometryType type : {WexGeometryType_Point, WexGeometryType_Line, WexGeometryType_Area, WexGeometryType_VirtualArea}) {
    const POINT p = tile.PixelAtIndex(0, type);
    EXPECT_EQ(p.x, 0xFFF0);
    EXPECT_EQ(p.y, 0x8001);
  }
}

TEST(WexVectorTile, SignificantBitLimits) {
  WEX_TILE t8;
  t8.encoding = 0;
  t8.insignificantBits = 1;
  t8.vertices = {{0x80, 0xFF}};
  WexVectorTile eight(WEX_VectorTileBytes(t8));
  eight.SetPixelTransform(s_Identity());
  EXPECT_EQ(s_Raised([&] { eight.PixelAtIndex(0, WexGeometryType_Line); }), "too few significant bits");
  // The count stays; later calls use it without raising.
  EXPECT_EQ(eight.VertexSignificantBits(), 7);
  EXPECT_EQ(s_Raised([&] { eight.PixelAtIndex(0, WexGeometryType_Line); }), "(nothing raised)");
  WEX_TILE t16;
  t16.encoding = 1;
  t16.insignificantBits = 16;
  t16.vertices = {{1, 1}};
  WexVectorTile none(WEX_VectorTileBytes(t16));
  EXPECT_EQ(s_Raised([&] { none.PixelAtIndex(0, WexGeometryType_Point); }), "no significant bits");
  EXPECT_EQ(s_Raised([&] { none.PixelAtIndex(0, WexGeometryType_Point); }), "no significant bits");
  WEX_TILE t32;
  t32.encoding = 2;
  t32.insignificantBits = 24;
  t32.vertices = {{0xFF000000u, 0}};
  WexVectorTile wide(WEX_VectorTileBytes(t32));
  wide.SetPixelTransform(s_Identity());
  EXPECT_EQ(wide.PixelAtIndex(0, WexGeometryType_Area).x, 1 << 30);  // 0xFFFFFFFF is held at 2^30
}

TEST(WexVectorTile, WideningAndCorners) {
  WEX_TILE t;
  t.encoding = 0;
  t.vertices = {{0x80, 0xFF}};
  WexVectorTile tile(WEX_VectorTileBytes(t));
  const Vertex32 raw = tile.VertexAtIndex(0);
  EXPECT_EQ(raw.X, 0x80u);
  EXPECT_EQ(raw.Y, 0xFFu);
  const Vertex32 wide = tile.ConvertVertexAtIndexToVertex32(0);
  EXPECT_EQ(wide.X, 0x80808080u);
  EXPECT_EQ(wide.Y, 0xFFFFFFFFu);
  // Tile (0, 0), (255, 0), (255, 255) onto a 100-pixel square at (10, 20), y upward.
  tile.SetPixelTransform(Transform(KPoint(0, 0), KPoint(255, 0), KPoint(255, 255), KPoint(10, 120), KPoint(110, 120), KPoint(110, 20)));
  const KPoint nw(0, 0), se(255, 255);
  EXPECT_EQ(tile.PixelAtTileCoords(&nw).x, 10);
  EXPECT_EQ(tile.PixelAtTileCoords(&nw).y, 120);
  EXPECT_EQ(tile.PixelAtTileCoords(&se).x, 110);
  EXPECT_EQ(tile.PixelAtTileCoords(&se).y, 20);
  tile.SetTarvelTransform(Transform(KPoint(0, 0), KPoint(255, 0), KPoint(255, 255), KPoint(0, 510), KPoint(510, 510), KPoint(510, 0)));
  EXPECT_EQ(tile.TarvelMMAtIndex(0).x, 256);
  EXPECT_EQ(tile.TarvelMMAtIndex(0).y, 0);
}

TEST(WexVectorTile, TextHints) {
  WexVectorTile tile(HAND_TILE);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tile.TextHintIndexForFeature(9), 5);  // the later of the two
  EXPECT_EQ(tile.TextHintIndexForFeature(7), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Load text hints\n0: thi[9] = 3\n1: thi[9] = 5\n");
  WEX_TILE t;
  WexVectorTile empty(WEX_VectorTileBytes(t));
  testing::internal::CaptureStdout();
  EXPECT_EQ(empty.TextHintIndexForFeature(0), -1);
  EXPECT_EQ(empty.TextHintIndexForFeature(9), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Load text hints\n");
}

TEST(WexVectorTile, CorruptTilesRaise) {
  auto patch32 = [](std::vector<unsigned char> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  } cases[] = {
      {"20-byte block", std::vector<unsigned char>(HAND_TILE.begin(), HAND_TILE.begin() + 20), "corrupt tile"},
      {"ring table beyond the data", patch32(HAND_TILE, 8, 137), "corrupt tile"},
      {"end beyond the data", patch32(HAND_TILE, 24, 1000), "corrupt tile"},
      {"negative offset", patch32(HAND_TILE, 4, 0xFFFFFFF0u), "corrupt tile"},
      {"tables out of order", patch32(HAND_TILE, 16, 70), "corrupt tile"},
      {"encoding 3", [] { auto b = HAND_TILE; b[1] = 3; return b; }(), "Unrecognized vertex encoding"},
      {"header size beyond the data",
       [] {
         auto b = std::vector<unsigned char>(HAND_TILE.begin(), HAND_TILE.begin() + 28);
         b[0] = 200;
         for (size_t at = 4; at < 28; at += 4) b[at] = 28;
         return b;
       }(),
       "corrupt tile"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s_Raised([&] { WexVectorTile tile(c.bytes); }), c.message) << c.what;
  }
  // Indexes outside their tables.
  WexVectorTile tile(HAND_TILE);
  tile.SetPixelTransform(s_Identity());
  EXPECT_EQ(s_Raised([&] { tile.VectorObjectAtIndex(3); }), "corrupt tile");
  EXPECT_EQ(s_Raised([&] { tile.VectorObjectAtIndex(-1); }), "corrupt tile");
  EXPECT_EQ(s_Raised([&] { tile.RingStructAtIndex(1); }), "corrupt tile");
  EXPECT_EQ(s_Raised([&] { tile.ChainStructAtIndex(2); }), "corrupt tile");
  EXPECT_EQ(s_Raised([&] { tile.TextHintAtIndex(2); }), "corrupt tile");
  EXPECT_EQ(s_Raised([&] { tile.VertexAtIndex(6); }), "corrupt tile");  // index = count
  EXPECT_EQ(s_Raised([&] { tile.PixelAtIndex(6, WexGeometryType_Line); }), "corrupt tile");
  EXPECT_EQ(s_Raised([&] { tile.VertexAtIndex(5); }), "(nothing raised)");
  // An object whose geometry range passes its table: its last ring is outside.
  std::vector<unsigned char> bad = HAND_TILE;
  bad[28 + 24 + 8] = 2;  // object 2 counts 2 rings
  WexVectorTile passing(bad);
  const VectorObjectStruct area = passing.VectorObjectAtIndex(2);
  EXPECT_EQ(s_Raised([&] { passing.RingStructAtIndex(area.GeometryIndex + area.Count - 1); }), "corrupt tile");
  // An object record addressed from a header size that leaves the data.
  std::vector<unsigned char> shifted = HAND_TILE;
  shifted[0] = 120;  // object 2 would lie at 144..155
  WexVectorTile late(shifted);
  EXPECT_EQ(s_Raised([&] { late.VectorObjectAtIndex(2); }), "corrupt tile");
  // Sums of a record's first index and an offset never overflow: past 2^31 - 1 they are -1.
  EXPECT_EQ(WexVectorTile::RecordIndex(5, 3), 8);
  EXPECT_EQ(WexVectorTile::RecordIndex(2147483647, 1), -1);
  EXPECT_EQ(WexVectorTile::RecordIndex(-3, 1), -1);
  EXPECT_EQ(s_Raised([&] { tile.ChainStructAtIndex(WexVectorTile::RecordIndex(2147483647, 1)); }), "corrupt tile");
  // A tile made without data has no records.
  WexVectorTile blank;
  EXPECT_EQ(blank.ObjectTableCount(), 0);
  EXPECT_EQ(s_Raised([&] { blank.VertexAtIndex(0); }), "corrupt tile");
}

}  // namespace
