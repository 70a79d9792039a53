// The tile index: node blocks written out by hand, lookups through the quadtree, the tiles of a
// range or a view (split at the 180-degree meridian) and the tile at a position.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "support/wex_board.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

const char* const MAP =
    "theme Day\ncolour 0 0x00FF8040\nicon 0 \"rr/rr\" 0 0\ntext 0 font=2 colour=0\nendtheme\n"
    "featuredef land type=general area=0 name:string:name\n"
    "feature land name=\"Key\"\n";

struct NODE {
  int x, y, level;
  std::vector<int> layers;  // the layers the tile has data of
};

// A file whose tile chain holds an index node for every listed tile (and nodes without data for
// the ancestors that are not listed), each tile's data a vector tile whose one point object
// carries the tile's key as its feature number.
std::string s_vPutTree(const std::string& name, const std::vector<NODE>& nodes) {
  WexWriter w;
  std::string error;
  EXPECT_TRUE(WEX_bParseDescription(MAP, "test", ".", &w, &error)) << error;
  std::map<std::tuple<int, int, int>, std::vector<int>> all;
  for (const NODE& n : nodes) {
    all[{n.level, n.y, n.x}] = n.layers;
    for (int l = n.level - 1, x = n.x >> 1, y = n.y >> 1; l >= 0; l--, x >>= 1, y >>= 1) all.insert({{l, y, x}, {}});
  }
  // Node blocks first (the root leads the tile chain), then the tiles.
  std::map<std::tuple<int, int, int>, size_t> nodeBlock;
  size_t next = w.blocks.size();
  for (const auto& [key, layers] : all) nodeBlock[key] = next++;
  std::vector<WEX_BLOCK> tiles;
  for (const auto& [key, layers] : all) {
    const auto [level, y, x] = key;
    WEX_BLOCK b{WEX_CHAIN_TILE, WexBlockId_LeafTileIndex, {}, false};
    int64_t children[4] = {0, 0, 0, 0};
    std::vector<std::pair<size_t, size_t>> childLinks;
    for (int q = 0; q < 4; q++) {
      const auto child = nodeBlock.find({level + 1, 2 * y + (q >> 1), 2 * x + (q & 1)});
      if (child != nodeBlock.end()) childLinks.push_back({static_cast<size_t>(8 * q), child->second});
    }
    const bool inner = !childLinks.empty();
    std::vector<WEX_TILE_RECORD> records;
    for (int layer : layers) {
      records.push_back({layer, static_cast<uint32_t>(layer + 100), 0});
      b.links.push_back({(inner ? 32 : 0) + 16 * (records.size() - 1) + 8, next + tiles.size()});
      WEX_TILE t;
      t.objects = {{x * 10000 + y * 100 + level, 0, 1, 0, 1}};
      t.vertices = {{1, 2}};
      tiles.push_back({WEX_CHAIN_TILE, WexBlockId_VectorTile, WEX_VectorTileBytes(t), false});
    }
    b.id = inner ? WexBlockId_TileIndex : WexBlockId_LeafTileIndex;
    b.data = WEX_TileIndexBytes(inner, children, records);
    b.links.insert(b.links.end(), childLinks.begin(), childLinks.end());
    w.blocks.push_back(b);
  }
  w.blocks.insert(w.blocks.end(), tiles.begin(), tiles.end());
  const std::string path = "/tmp/ti/" + name + ".wex";
  EXPECT_TRUE(TEST_bWexPutFiles(path, w.Build()));
  return path;
}

std::vector<NODE> s_Full(int level, std::vector<int> layers = {0}) {
  std::vector<NODE> out;
  for (int l = 0; l <= level; l++) {
    for (int y = 0; y < (1 << l); y++) {
      for (int x = 0; x < (1 << l); x++) out.push_back({x, y, l, layers});
    }
  }
  return out;
}

std::vector<std::string> s_Names(const std::vector<RenderTile>& tiles) {
  std::vector<std::string> out;
  for (const RenderTile& t : tiles) out.push_back(t.ptrTileId->ToString());
  return out;
}

TEST(WexTileIndex, HandWrittenNodes) {
  const std::vector<unsigned char> inner = {
      0x00, 0x01, 0, 0, 0, 0, 0, 0,  // top-left child at 0x100
      0, 0, 0, 0, 0, 0, 0, 0,        // top-right: none
      0x00, 0x02, 0, 0, 0, 0, 0, 0,  // bottom-left at 0x200
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // bottom-right: -1
      // layer 0, flags 7, offset 0x300
      0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // layer 1, flags 0, offset 0: absent
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // layer 2, offset -4: absent
      0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      // layer 0 again, flags 9, offset 0x0000000100000400: the later record wins
      0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
      // five trailing bytes: not a whole record
      0x03, 0x00, 0x00, 0x00, 0x00,
  };
  const int64_t children[4] = {0x100, 0, 0x200, -1};
  WexBytes written = WEX_TileIndexBytes(true, children, {{0, 7, 0x300}, {1, 0, 0}, {2, 0, -4}, {0, 9, 0x100000400}});
  written.insert(written.end(), {0x03, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(written, inner);
  WexTileIndex node(WexBlock(WexBlockId_TileIndex, inner));
  EXPECT_EQ(node.TopLeft(), 0x100);
  EXPECT_EQ(node.TopRight(), 0);
  EXPECT_EQ(node.BottomLeft(), 0x200);
  EXPECT_EQ(node.BottomRight(), -1);
  EXPECT_FALSE(node.IsLeaf());
  EXPECT_FALSE(node.HasAllChildren());
  EXPECT_TRUE(node.HasSomeChildren());
  EXPECT_EQ(node.ContainsLayer(0), 1);
  EXPECT_EQ(node.ContainsLayer(1), 0);
  EXPECT_EQ(node.ContainsLayer(2), 0);
  EXPECT_EQ(node.ContainsLayer(3), 0);
  EXPECT_EQ(node.TilePointer(0).Offset, 0x100000400);
  EXPECT_EQ(node.TilePointer(0).Flags, 9u);
  EXPECT_EQ(node.Child(4), 0);
  EXPECT_EQ(node.Child(-1), 0);
  // The same bytes as a leaf block: records from byte 0 (the child offsets read as records).
  WexTileIndex leaf(WexBlock(WexBlockId_LeafTileIndex, std::vector<unsigned char>(inner.begin() + 32, inner.end())));
  EXPECT_TRUE(leaf.IsLeaf());
  for (int q = 0; q < 4; q++) EXPECT_EQ(leaf.Child(q), 0);
  EXPECT_EQ(leaf.TilePointer(0).Offset, 0x100000400);
  // Any other kind is read as a leaf; a TileIndex block too short for its children is empty.
  EXPECT_TRUE(WexTileIndex(WexBlock(WexBlockId_Dictionary, inner)).IsLeaf());
  WexTileIndex shortNode(WexBlock(WexBlockId_TileIndex, std::vector<unsigned char>(inner.begin(), inner.begin() + 20)));
  EXPECT_TRUE(shortNode.IsLeaf());
  EXPECT_EQ(shortNode.ContainsLayer(0), 0);
  WexTileIndex empty;
  EXPECT_TRUE(empty.IsLeaf());
  empty.SetChild(3, 77);
  EXPECT_EQ(empty.BottomRight(), 77);
}

TEST(WexTileIndex, LookupsAndReads) {
  WexFile f;
  f.Open(s_vPutTree("look", {{0, 0, 0, {0}}, {1, 0, 1, {0}}, {3, 1, 2, {0}}, {0, 1, 1, {1}}}));
  ASSERT_GT(f.Header().TileOffset, 0);
  // The root's node is TileOffset itself, found without a read (a bogus offset is not read).
  EXPECT_EQ(f.findTileIndex(987654321, std::make_shared<TileId>(0, 0, 0)), 987654321);
  EXPECT_EQ(f.findTileIndex(std::make_shared<TileId>(0, 0, 0)), f.Header().TileOffset);
  EXPECT_GT(f.findTileIndex(std::make_shared<TileId>(3, 1, 2)), 0);
  EXPECT_EQ(f.findTileIndex(std::make_shared<TileId>(2, 1, 2)), 0);
  // (3, 1, 2) is a leaf: one level below it there is nothing.
  EXPECT_TRUE(f.getTileIndex(TileId(3, 1, 2))->IsLeaf());
  EXPECT_EQ(f.findTileIndex(std::make_shared<TileId>(6, 2, 3)), 0);
  EXPECT_FALSE(f.ReadVectorTile(6, 2, 3, 0));
  EXPECT_FALSE(f.getTileIndex(TileId(6, 2, 3)));
  // Unnormalised and too deep ids have no node.
  EXPECT_EQ(f.findTileIndex(std::make_shared<TileId>(-1, 0, 1)), 0);
  EXPECT_EQ(f.findTileIndex(std::make_shared<TileId>(0, 0, 40)), 0);
  const WexVectorTilePtr t = f.ReadVectorTile(3, 1, 2, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->VectorObjectAtIndex(0).FeatureId, 30102);
  const WexBlockPtr raw = f.ReadTile(1, 0, 1, 0);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->ID(), WexBlockId_VectorTile);
  EXPECT_EQ(WexVectorTile(std::vector<unsigned char>(raw->Data(), raw->Data() + raw->DataSize())).VectorObjectAtIndex(0).FeatureId, 10001);
  // A node with layer 1 only.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(f.ReadVectorTile(0, 1, 1, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "we have one on layer 1\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(f.ReadTile(0, 1, 1, 0));
  EXPECT_TRUE(f.ReadVectorTile(0, 1, 1, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(f.getTileIndex(TileId(0, 1, 1))->TilePointer(1).Flags, 101u);
}

TEST(WexTileIndex, NoTileChain) {
  WexWriter w;
  std::string error;
  ASSERT_TRUE(WEX_bParseDescription(MAP, "test", ".", &w, &error)) << error;
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/ti/none.wex", w.Build()));
  WexFile f;
  f.Open("/tmp/ti/none.wex");
  EXPECT_EQ(f.Header().TileOffset, 0);
  EXPECT_EQ(f.findTileIndex(std::make_shared<TileId>(0, 0, 0)), 0);
  EXPECT_EQ(f.findTileIndex(std::make_shared<TileId>(1, 1, 1)), 0);
  EXPECT_FALSE(f.ReadVectorTile(0, 0, 0, 0));
  TileId tl(0, 0, 1), br(1, 1, 1);
  TileRange r(tl, br);
  EXPECT_TRUE(f.FindTilesEx(&r, 0).empty());
}

TEST(WexTileIndex, CoarseTilesFillGaps) {
  WexFile f;
  // (0, 0, 1) has all its children, (1, 0, 1) only (2, 0, 2).
  std::vector<NODE> nodes = {{0, 0, 0, {0}}, {0, 0, 1, {0}}, {1, 0, 1, {0}}, {2, 0, 2, {0}}};
  for (int q = 0; q < 4; q++) nodes.push_back({q & 1, q >> 1, 2, {0}});
  f.Open(s_vPutTree("gaps", nodes));
  TileId tl(0, 0, 2), br(3, 1, 2);
  TileRange r(tl, br);
  EXPECT_EQ(s_Names(f.FindTilesEx(&r, 0)),
            (std::vector<std::string>{"(1, 0) [1]", "(2, 0) [2]", "(1, 1) [2]", "(0, 1) [2]", "(1, 0) [2]", "(0, 0) [2]"}));
  EXPECT_EQ(f.FindTilesEx(&r, 0)[0].pointer.Flags, 100u);
  // A node without the layer hides its subtree; its parent stands in.
  WexFile g;
  std::vector<NODE> hidden = {{0, 0, 0, {0}}, {0, 0, 1, {1}}};
  for (int q = 0; q < 4; q++) hidden.push_back({q & 1, q >> 1, 2, {0}});
  g.Open(s_vPutTree("hidden", hidden));
  TileId tl2(0, 0, 2), br2(1, 1, 2);
  TileRange r2(tl2, br2);
  EXPECT_EQ(s_Names(g.FindTilesEx(&r2, 0)), (std::vector<std::string>{"(0, 0) [0]"}));
}

TEST(WexTileIndex, RangesAcrossTheMeridian) {
  WexFile f;
  f.Open(s_vPutTree("world", s_Full(2)));
  TileId tl(-1, 0, 2), br(2, 0, 2);
  TileRange west(tl, br);
  EXPECT_EQ(s_Names(f.FindTilesEx(&west, 0)), (std::vector<std::string>{"(-1, 0) [2]", "(2, 0) [2]", "(1, 0) [2]", "(0, 0) [2]"}));
  TileId tl2(3, 0, 2), br2(5, 0, 2);
  TileRange east(tl2, br2);
  EXPECT_EQ(s_Names(f.FindTilesEx(&east, 0)), (std::vector<std::string>{"(3, 0) [2]", "(5, 0) [2]", "(4, 0) [2]"}));
  TileId tl3(1, 2, 2), br3(2, 3, 2);
  TileRange inside(tl3, br3);
  EXPECT_EQ(s_Names(f.FindTilesEx(&inside, 0)), (std::vector<std::string>{"(2, 3) [2]", "(2, 2) [2]", "(1, 3) [2]", "(1, 2) [2]"}));
  // Levels a key cannot hold have no tiles.
  TileId deepTL(0, 0, 31), deepBR(0, 0, 31);
  TileRange deep(deepTL, deepBR);
  EXPECT_TRUE(f.FindTilesEx(&deep, 0).empty());
}

TEST(WexTileIndex, ViewsAndScalesOutsideTheKey) {
  WexFile f;
  f.Open(s_vPutTree("views", s_Full(2)));
  // A world view at level 1 (two tiles of 256 pixels fill 512 x 512 at 1.15 root scale).
  const double mpp1 = WebMercator::rootMPP / 2.0;
  const TileRange r = WexFile::ViewRange(POINT{0, 0}, POINT{512, 512}, mpp1, 0);
  EXPECT_EQ(r.ToString(), "((0, 0) [1] .. (2, 2) [1])");
  // Scale 0.1: below the first level, the root tile is listed.
  std::set<std::string> names;
  for (const RenderTile& t : f.FindTilesEx(POINT{0, 0}, POINT{1024, 600}, WebMercator::rootMPP / 0.1, 0, 0)) {
    EXPECT_EQ(t.ptrTileId->Level(), 0);
    names.insert(t.ptrTileId->ToString());
  }
  EXPECT_EQ(names.count("(0, 0) [0]"), 1u);
  // Metres per pixel of 0, NaN, infinity and 1e300 stay at level 0 and end.
  for (double mpp : {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -5.0}) {
    EXPECT_EQ(WexFile::ViewRange(POINT{0, 0}, POINT{1024, 600}, mpp, 0).TL.Level(), 0) << mpp;
    for (const RenderTile& t : f.FindTilesEx(POINT{0, 0}, POINT{1024, 600}, mpp, 0.3, 0)) EXPECT_EQ(t.ptrTileId->Level(), 0) << mpp;
  }
  // A scale far past the deepest level is held at level 29.
  EXPECT_EQ(WexFile::ViewRange(POINT{0, 0}, POINT{1024, 600}, 1e-12, 0).TL.Level(), 29);
  // Around the world's centre it meets the four level-2 tiles there, the deepest the file has.
  EXPECT_EQ(s_Names(f.FindTilesEx(POINT{0, 0}, POINT{1024, 600}, 1e-12, 0, 0)),
            (std::vector<std::string>{"(2, 2) [2]", "(1, 2) [2]", "(2, 1) [2]", "(1, 1) [2]"}));
}

TEST(WexTileIndex, IndexLeadingBackToItself) {
  // One inner node whose four children are itself, with a tile on layer 0.
  WexWriter w;
  std::string error;
  ASSERT_TRUE(WEX_bParseDescription(MAP, "test", ".", &w, &error)) << error;
  const size_t node = w.blocks.size();
  WEX_BLOCK b{WEX_CHAIN_TILE, WexBlockId_TileIndex, WEX_TileIndexBytes(true, nullptr, {{0, 0, 0}}), false};
  b.links = {{0, node}, {8, node}, {16, node}, {24, node}, {40, node + 1}};
  w.blocks.push_back(b);
  WEX_TILE t;
  t.vertices = {{1, 1}};
  w.blocks.push_back({WEX_CHAIN_TILE, WexBlockId_VectorTile, WEX_VectorTileBytes(t), false});
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/ti/loop.wex", w.Build()));
  WexFile f;
  f.Open("/tmp/ti/loop.wex");
  // Lookups are bounded by the tile's level: every tile seems to have the same node.
  EXPECT_TRUE(f.ReadVectorTile(123, 456, 29, 0));
  // A small range is searched to its level.
  TileId tl(5, 5, 12), br(6, 6, 12);
  TileRange small(tl, br);
  EXPECT_EQ(f.FindTilesEx(&small, 0).size(), 4u);
  // A whole row of level 29 is not walked without end.
  TileId wtl(0, 7, 29), wbr(536870911, 7, 29);
  TileRange row(wtl, wbr);
  try {
    f.FindTilesEx(&row, 0);
    ADD_FAILURE() << "the search ended";
  } catch (const WexException& e) {
    EXPECT_STREQ(e.what(), "tile index search too large");
  }
  // The next search starts with a fresh count.
  EXPECT_EQ(f.FindTilesEx(&small, 0).size(), 4u);
}

TEST(WexTileIndex, TileAtPosition) {
  WexFile f;
  TileId tile(9, 9, 9);
  Coverage c;
  // 8 pixels per MMM is display level 1.
  ASSERT_TRUE(f.TileAtLatLon(8, 0, 0, &tile, &c));
  EXPECT_EQ(tile, TileId(1, 1, 1));
  EXPECT_DOUBLE_EQ(c.MinX(), 0);
  EXPECT_DOUBLE_EQ(c.MaxX(), 20037508.342789244);
  EXPECT_DOUBLE_EQ(c.MinY(), -20037508.342789244);
  EXPECT_DOUBLE_EQ(c.MaxY(), 0);
  // Scales outside the key: level 0 and 29.
  ASSERT_TRUE(f.TileAtLatLon(0, 10, 10, &tile, &c));
  EXPECT_EQ(tile.Level(), 0);
  ASSERT_TRUE(f.TileAtLatLon(2147483647, 10, 10, &tile, &c));
  EXPECT_EQ(tile.Level(), 29);
  // Latitude 90 lies far north of the square (a negative row); past 90 there is no tile.
  ASSERT_TRUE(f.TileAtLatLon(8, 90, 0, &tile, &c));
  EXPECT_LT(tile.Y(), 0);
  EXPECT_FALSE(f.TileAtLatLon(8, 91, 0, &tile, &c));
  EXPECT_FALSE(f.TileAtLatLon(8, 0, std::numeric_limits<double>::quiet_NaN(), &tile, &c));
}

}  // namespace
