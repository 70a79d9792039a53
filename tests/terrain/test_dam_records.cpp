// Node records and triangle trees: the record forms written out by hand, the derivation of
// children, records that would reach beyond their block, and complete trees built from height
// fields read back through the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dam_fixture.h"
#include "support/terrain_builder.h"
#include "terrain/dam/dam_tree.h"

namespace {

using terrain::Bytes;

// A tile object of its own for decoding records outside any file.
struct Loose {
  DamTile tile;
  // The defaults give records without a normal index and a block of 64 bytes, the length to which
  // the tests below pad their hand-written blocks. The block size matters to DamNode_InitNode,
  // which is passed no end pointer.
  Loose(bool normals = false, U16 blockSize = 64) {
    DamTile_DamTile(&tile, 0);
    tile.normals = normals ? 1 : 0;
    tile.blockSize = blockSize;
    // Decoded coordinates stay in grid steps whatever this value is: the hypotenuse from (4, 0) to
    // (0, 4) is expected to split at (2, 2), not at (16, 16).
    tile.cellSize = 8;
  }
  ~Loose() { DamTile_Destructor(&tile); }
  // Prepares the corners that a root must have before its record is decoded, since a record holds
  // only what is added at the split point. Nodes are numbered as in a binary heap: the root is 1
  // and the children of node i are 2i and 2i + 1, which is why the tests take nodes 2 and 3 for
  // its children.
  DamNode* Root(S32 z1, S32 z2) {
    DamNode* r = &tile.tree[0]->nodes[1];
    r->apexX = 0, r->apexY = 0, r->apexZ = 0;
    r->base1X = 4, r->base1Y = 0, r->base1Z = z1;
    r->base2X = 0, r->base2Y = 4, r->base2Z = z2;
    return r;
  }
};

// Covers the scaling and the optional fields. Without bit 7 the stored numbers are halved: delta
// 16 gives 150 + 8 = 158 and error 10 gives 5. With bit 7 they are multiplied by four: delta -3
// gives 150 - 12 and error 7 gives 28. Bits 5 and 6 set together announce a water level before the
// delta, scaled in the same way, so 40 becomes 20 and -3 becomes -12.
TEST(DamRecords, HandWrittenFormsDecode) {
  struct Case {
    const char* what;
    Bytes bytes;
    S32 splitZ, error, water;
    // The flags as the node keeps them, not as stored: the pair of bits that announces a water
    // level is cleared after use, so 0x60 ends as 0x00 and 0xE0 as 0x80. A lone bit 6 stays.
    U8 flags;
  };
  // Base Z 100 and 200: the hypotenuse mean is 150.
  const Case cases[] = {
      {"s16 delta 16, u16 error 10", {0x00, 0x10, 0x00, 0x0A, 0x00}, 158, 5, 0, 0x00},
      {"bit 7, s8 delta -3, u16 error 7", {0x90, 0xFD, 0x07, 0x00}, 150 - 12, 28, 0, 0x90},
      {"water 40 then s16 delta and u16 error", {0x60, 0x28, 0x00, 0x02, 0x00, 0x06, 0x00}, 151, 3, 20, 0x00},
      {"bit 6 on the root still reads an error", {0x40, 0x04, 0x00, 0x08, 0x00}, 152, 4, 0, 0x40},
      {"s8 delta and u8 error", {0x30, 0x0A, 0x09}, 155, 4, 0, 0x30},
      {"bit 7 water -3", {0xE0, 0xFD, 0xFF, 0x01, 0x00, 0x02, 0x00}, 154, 8, -12, 0x80},
  };
  for (const Case& c : cases) {
    Loose l;
    DamNode* r = l.Root(100, 200);
    // A null parent marks the root. It has nobody to inherit an error from, so bit 6 does not
    // suppress its error field as it does for a child.
    ASSERT_EQ(DamNode_InitBlockNodeIn(r, nullptr, 0, c.bytes.data(), c.bytes.data() + c.bytes.size()), 1) << c.what;
    EXPECT_EQ(r->splitZ, c.splitZ) << c.what;
    EXPECT_EQ(r->error, c.error) << c.what;
    EXPECT_EQ(r->splitWater, c.water) << c.what;
    EXPECT_EQ(r->flags, c.flags) << c.what;
    EXPECT_EQ(r->level, 1);
    EXPECT_EQ(r->splitX, 2);
    EXPECT_EQ(r->splitY, 2);
  }
}

TEST(DamRecords, WriterMatchesHandBytes) {
  terrain::NodeRecord r;
  r.flags = 0x90;
  r.delta = -3;
  r.error = 7;
  EXPECT_EQ(terrain::NodeBytes(r), (Bytes{0x90, 0xFD, 0x07, 0x00}));
  r = terrain::NodeRecord{};
  r.flags = 0x6F;
  r.water = 40;
  r.delta = 2;
  r.error = 6;
  r.normals = true;
  r.normal = 0x4040;
  // A reference takes three bytes, low byte first, with the offset in the low 14 bits and the
  // block above them. Block 3, offset 5 is 3 * 0x4000 + 5 = 0xC005, written 05 C0 00; block 1 with
  // the largest offset, 0x3FFF, is 0x7FFF, written FF 7F 00.
  r.ref[0] = terrain::Reference(3, 5);
  r.ref[1] = terrain::Reference(1, 0x3FFF);
  EXPECT_EQ(terrain::NodeBytes(r), (Bytes{0x6F, 0x28, 0x00, 0x02, 0x00, 0x06, 0x00, 0x40, 0x40, 0x05, 0xC0, 0x00, 0xFF, 0x7F, 0x00}));
  r = terrain::NodeRecord{};
  r.flags = 0x53;
  r.delta = 1;
  // The error has to be switched off separately from the flags, because bit 6 alone does not
  // settle whether one is present: a root with that bit still carries it. The size is written here
  // because both children are inline (layout 3).
  r.writeError = false;
  r.size = 12;
  EXPECT_EQ(terrain::NodeBytes(r), (Bytes{0x53, 0x01, 0x0C, 0x00}));
}

// The low four flag bits choose the layout: bits 0 and 1 say that child 0 and child 1 exist, bits
// 2 and 3 that they are reached by reference. With both inline, a u16 size of child 0's subtree
// comes first: 12 puts child 0 at 7 and child 1 at 7 + 12 = 19. A reference bit without its
// existence bit voids the whole layout, so 0x0E yields no child 1 either, although bits 1 and 3
// are set.
TEST(DamRecords, LayoutsPlaceTheChildren) {
  struct Case {
    Bytes bytes;
    int inline0, inline1;  // byte offset of an inline child, -1 none
    S16 block0, block1;
    // For an inline child that follows layout data this is the distance from the end of that data,
    // as 0 and 12 in layout 3. Hence an offset of 0 or more does not mean a reference; the block
    // number does, being -1 for inline children.
    S32 offset0, offset1;
  };
  // Records: flags, s16 delta 0, u16 error 0, then the layout data.
  const Case cases[] = {
      {{0x00, 0, 0, 0, 0}, -1, -1, -1, -1, -1, -1},
      {{0x01, 0, 0, 0, 0}, 5, -1, -1, -1, -1, -1},
      {{0x02, 0, 0, 0, 0}, -1, 5, -1, -1, -1, -1},
      {{0x03, 0, 0, 0, 0, 0x0C, 0x00}, 7, 19, -1, -1, 0, 12},
      {{0x05, 0, 0, 0, 0, 0x05, 0xC0, 0x00}, -1, -1, 3, -1, 5, -1},
      {{0x07, 0, 0, 0, 0, 0x05, 0xC0, 0x00}, -1, 8, 3, -1, 5, 0},
      {{0x0A, 0, 0, 0, 0, 0x05, 0xC0, 0x00}, -1, -1, -1, 3, -1, 5},
      {{0x0B, 0, 0, 0, 0, 0x05, 0xC0, 0x00}, 8, -1, -1, 3, 0, 5},
      {{0x0F, 0, 0, 0, 0, 0x05, 0xC0, 0x00, 0x02, 0x40, 0x00}, -1, -1, 3, 1, 5, 2},
      {{0x04, 0, 0, 0, 0}, -1, -1, -1, -1, -1, -1},
      {{0x0E, 0, 0, 0, 0}, -1, -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    Bytes block = c.bytes;
    // Without the padding an inline child at offset 5 of a 5-byte block would lie at the block's
    // end and be dropped. The node's child pointers point into this buffer, so it has to outlive
    // their use.
    block.resize(64, 0);
    Loose l;
    DamNode* r = l.Root(0, 0);
    ASSERT_EQ(DamNode_InitBlockNodeIn(r, nullptr, 0, block.data(), block.data() + block.size()), 1);
    const int layout = c.bytes[0] & 0x0F;
    EXPECT_EQ(r->child[0], c.inline0 < 0 ? nullptr : block.data() + c.inline0) << layout;
    EXPECT_EQ(r->child[1], c.inline1 < 0 ? nullptr : block.data() + c.inline1) << layout;
    EXPECT_EQ(r->refBlock[0], c.block0) << layout;
    EXPECT_EQ(r->refBlock[1], c.block1) << layout;
    EXPECT_EQ(r->refOffset[0], c.offset0) << layout;
    EXPECT_EQ(r->refOffset[1], c.offset1) << layout;
  }
}

// A record does not say itself whether it carries a normal index; the tile's flag decides. The
// same bytes therefore decode both ways, and without the flag 34 12 is left unread after the
// error.
TEST(DamRecords, NormalIndexOnlyWithTheTileFlag) {
  const Bytes bytes = {0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x12, 0x01};
  {
    Loose l(false);
    DamNode* r = l.Root(0, 0);
    DamNode_InitBlockNodeIn(r, nullptr, 0, bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(r->splitNormal, 0);
    EXPECT_EQ(r->child[0], nullptr);  // layout 0
  }
  {
    Loose l(true);
    DamNode* r = l.Root(0, 0);
    DamNode_InitBlockNodeIn(r, nullptr, 0, bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(r->splitNormal, 0x1234);
  }
}

TEST(DamRecords, ChildrenOfTheRoot) {
  Loose l;
  DamNode* r = l.Root(80, 160);  // apex T (0,0), U (4,0), V (0,4)
  const Bytes root = {0x00, 0x08, 0x00, 0x00, 0x00};
  r->apexZ = 40;
  // The root record has no water field, so its split point takes over this level, and the
  // children, which have no record at all, pass it on to theirs.
  r->apexWater = 7;
  DamNode_InitBlockNodeIn(r, nullptr, 0, root.data(), root.data() + root.size());
  // The hypotenuse mean of 80 and 160 is 120, and the stored delta 8 adds 4.
  EXPECT_EQ(r->splitZ, 124);
  DamNode* c0 = &l.tile.tree[0]->nodes[2];
  DamNode* c1 = &l.tile.tree[0]->nodes[3];
  // With null data the child gets its geometry and inherited values from the parent alone. Its
  // apex is the parent's split point, so the parent must have been decoded first.
  DamNode_InitBlockNodeIn(c0, r, 0, nullptr, nullptr);
  DamNode_InitBlockNodeIn(c1, r, 1, nullptr, nullptr);
  for (DamNode* c : {c0, c1}) {
    EXPECT_EQ(c->apexX, 2);
    EXPECT_EQ(c->apexY, 2);
    EXPECT_EQ(c->apexZ, 124);
    EXPECT_EQ(c->level, 2);
    EXPECT_EQ(c->splitWater, 7);
  }
  // Child 0: V then T; child 1: T then U.
  EXPECT_EQ(c0->base1X, 0);
  EXPECT_EQ(c0->base1Y, 4);
  EXPECT_EQ(c0->base1Z, 160);
  EXPECT_EQ(c0->base2X, 0);
  EXPECT_EQ(c0->base2Y, 0);
  EXPECT_EQ(c1->base1X, 0);
  EXPECT_EQ(c1->base1Y, 0);
  EXPECT_EQ(c1->base2X, 4);
  EXPECT_EQ(c1->base2Y, 0);
  EXPECT_EQ(c1->base2Z, 80);
  EXPECT_EQ(c0->id, 2);
  EXPECT_EQ(c1->id, 3);
  // The inherited error of a child with bit 6.
  r->error = 9;
  const Bytes child = {0x50, 0x00};
  DamNode_InitBlockNodeIn(c0, r, 0, child.data(), child.data() + child.size());
  EXPECT_EQ(c0->error, 9);
}

// The earlier record form: absolute split Z and error, two fields of 0 to 3 bytes naming the
// children's blocks or their places after the fields.
TEST(DamRecords, EarlierFormDecodes) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool normals;
    S32 splitZ, error;
    U16 normal;
    int inline0, inline1;  // offsets of inline children, -1 none
    S16 block0, block1;
    // Unlike in the current form, inline children leave both the block and the offset at -1.
    S32 offset0, offset1;
  };
  const Case cases[] = {
      {"s16 Z 16, u16 error 10, no children", {0x00, 0x10, 0x00, 0x0A, 0x00}, false, 8, 5, 0, -1, -1, -1, -1, -1, -1},
      {"bit 7: Z -3, error 7", {0x80, 0xFD, 0xFF, 0x07, 0x00}, false, -12, 28, 0, -1, -1, -1, -1, -1, -1},
      {"a normal with the tile's flag", {0x00, 0x10, 0x00, 0x0A, 0x00, 0x34, 0x12}, true, 8, 5, 0x1234, -1, -1, -1, -1,
       -1, -1},
      {"one-byte fields: child 0's subtree of 5, then child 1",
       {0x14, 0x10, 0x00, 0x0A, 0x00, 0x05, 0x01}, false, 8, 5, 0, 7, 12, -1, -1, -1, -1},
      {"both in other blocks: 3-byte 0x53 and 1-byte 0x21",
       {0x1F, 0x10, 0x00, 0x0A, 0x00, 0x53, 0x00, 0x00, 0x21}, false, 8, 5, 0, -1, -1, 3, 1, 5, 2},
      {"child 0 in block 2, child 1 right after the fields",
       {0x19, 0x10, 0x00, 0x0A, 0x00, 0x52, 0x00, 0x01}, false, 8, 5, 0, -1, 8, 2, -1, 5, -1},
  };
  for (const Case& c : cases) {
    Loose l(c.normals);
    DamNode* r = l.Root(100, 200);
    Bytes block = c.bytes;
    block.resize(64, 0);
    ASSERT_EQ(DamNode_InitNode(r, nullptr, 0, block.data()), 1) << c.what;
    EXPECT_EQ(r->splitZ, c.splitZ) << c.what;
    EXPECT_EQ(r->error, c.error) << c.what;
    EXPECT_EQ(r->splitNormal, c.normal) << c.what;
    EXPECT_EQ(r->child[0], c.inline0 < 0 ? nullptr : block.data() + c.inline0) << c.what;
    EXPECT_EQ(r->child[1], c.inline1 < 0 ? nullptr : block.data() + c.inline1) << c.what;
    EXPECT_EQ(r->refBlock[0], c.block0) << c.what;
    EXPECT_EQ(r->refBlock[1], c.block1) << c.what;
    EXPECT_EQ(r->refOffset[0], c.offset0) << c.what;
    EXPECT_EQ(r->refOffset[1], c.offset1) << c.what;
  }
  // A child decoded from its parent's block: the geometry of the current form, its own values.
  Loose l;
  DamNode* r = l.Root(80, 160);
  Bytes block = {0x14, 0x10, 0x00, 0x0A, 0x00, 0x05, 0x01,  // root, children at 7 and 12
                 0x00, 0x02, 0x00, 0x02, 0x00,              // child 0
                 0x80, 0x02, 0x00, 0x01, 0x00};             // child 1
  block.resize(64, 0);
  ASSERT_EQ(DamNode_InitNode(r, nullptr, 0, block.data()), 1);
  DamNode* c1 = &l.tile.tree[0]->nodes[3];
  // Child 1 is reached through the pointer that decoding the root left behind, so the order of
  // these two calls matters.
  ASSERT_EQ(DamNode_InitNode(c1, r, 1, r->child[1]), 1);
  // Bit 7 turns the stored 2 and 1 into 8 and 4. Child 0's record would have given 1 and 1, so
  // these values also show that the right record was read.
  EXPECT_EQ(c1->splitZ, 8);
  EXPECT_EQ(c1->error, 4);
  EXPECT_EQ(c1->level, 2);
  EXPECT_EQ(c1->apexX, 2);
  EXPECT_EQ(c1->apexZ, 8);
  EXPECT_EQ(c1->base2X, 4);  // T then U
  EXPECT_EQ(c1->id, 3);
  // A record longer than its block gives none.
  Loose small(false, 4);
  // A block size of 4 against a record of 5 bytes: the error's second byte falls outside.
  DamNode* s = small.Root(0, 0);
  const Bytes cut = {0x00, 0x10, 0x00, 0x0A};
  EXPECT_EQ(DamNode_InitNode(s, nullptr, 0, cut.data()), 0);
  EXPECT_EQ(s->child[0], nullptr);
}

// A field that crosses the end makes the whole record fail, and nothing of it may remain in the
// links. The last case shows why that matters: its first reference is complete and only the second
// is cut, yet block 0 must still read -1.
TEST(DamRecords, FieldsBeyondTheBlockGiveNoRecord) {
  const Bytes cases[] = {
      {0x00},                                      // delta missing
      {0x00, 0x01, 0x00, 0x02},                    // error half there
      {0x60, 0x28},                                // water override cut
      {0x03, 0x00, 0x00, 0x00, 0x00, 0x0C},        // size field cut
      {0x05, 0x00, 0x00, 0x00, 0x00, 0x05, 0xC0},  // reference cut
      {0x0F, 0x00, 0x00, 0x00, 0x00, 0x05, 0xC0, 0x00, 0x01},
  };
  for (const Bytes& b : cases) {
    Loose l;
    DamNode* r = l.Root(0, 0);
    EXPECT_EQ(DamNode_InitBlockNodeIn(r, nullptr, 0, b.data(), b.data() + b.size()), 0) << b.size();
    EXPECT_EQ(r->child[0], nullptr);
    EXPECT_EQ(r->child[1], nullptr);
    EXPECT_EQ(r->refBlock[0], -1);
  }
  // An inline child that would start at the block's end, a layout-3 child 1 beyond it.
  Loose l;
  DamNode* r = l.Root(0, 0);
  const Bytes one = {0x01, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(DamNode_InitBlockNodeIn(r, nullptr, 0, one.data(), one.data() + one.size()), 1);
  EXPECT_EQ(r->child[0], nullptr);
  // The record itself is whole, so decoding succeeds and only the unreachable child is dropped.
  // Size 0x40 would put child 1 at 7 + 64 = 71 in a block of 12 bytes, while child 0 at 7 still
  // fits.
  const Bytes three = {0x03, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(DamNode_InitBlockNodeIn(r, nullptr, 0, three.data(), three.data() + three.size()), 1);
  EXPECT_EQ(r->child[0], three.data() + 7);
  EXPECT_EQ(r->child[1], nullptr);
}

// A tile file of hand records in plain blocks of 32 bytes.
struct Walked {
  // Kept in visiting order, which the tests compare: a parent comes before its children, and child
  // 0 before child 1.
  std::vector<std::pair<int, int>> nodes;  // tree, id
  std::vector<std::pair<int, int>> missing;
};
void Visit(const DamNode* n, void* user) { static_cast<Walked*>(user)->nodes.push_back({n->tree->index, n->id}); }
// Records the heap number that the unread node would have had, 2 * parent + c. A null parent means
// that a root could not be read, noted as node 1 of tree -1 because the tree is not known here.
void Missing(const DamNode* p, int c, void* user) {
  static_cast<Walked*>(user)->missing.push_back({p != nullptr ? p->tree->index : -1, p != nullptr ? 2 * p->id + c : 1});
}

// The first blocks0 blocks belong to tree 0 and the rest to tree 1, so each tree's root record
// must open its own share. The dataset stays open on return, which lets a caller still look at the
// block cache.
Walked WalkTile(const std::vector<Bytes>& blocks, U16 blocks0, U16 blockSize, int maxLevel = 24) {
  dam_test::InitCache(8, 256);
  terrain::TileData t;
  t.header.grid = 5;
  t.header.levels = 5;
  t.header.blockSize = blockSize;
  t.header.blocks0 = blocks0;
  t.header.blocks1 = static_cast<U16>(blocks.size() - blocks0);
  t.header.cornerX[1] = t.header.cornerX[2] = 4;
  t.header.cornerY[2] = t.header.cornerY[3] = 4;
  t.blocks = blocks;
  const std::string path = dam_test::WriteDataset("/tmp/rec", {dam_test::Tile("R0", 0, 0, 4, 5)},
                                                  {terrain::TileFileBytes(t, terrain::BlockKind::Plain)});
  Walked w;
  if (!DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()) || !DatasetMgr_LoadTile(&gDatasetMgr, 0)) {
    ADD_FAILURE() << "the dataset does not load: " << gDatasetMgrLastLoadResult;
    return w;
  }
  DamTile* tile = gDatasetMgr.tileObjects[0];
  const DamTreeVisitor v{Visit, Missing, &w, 0};
  for (int i = 0; i < 2; i++) DamTree_Walk(tile->tree[i], maxLevel, &v);
  return w;
}

TEST(DamRecords, ReferencesReachOtherBlocksOrNothing) {
  // Tree 0: a root with both children referenced (block 1 offset 0, block 1 offset 3); tree 1:
  // a root whose children name block 9 (beyond the tile) and offset 40 (beyond a 32-byte block).
  const Bytes b0 = {0x0F, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x03, 0x40, 0x00};
  // Each record needs two bytes, flags and s8 delta, as bit 6 lets the child inherit its error.
  // The third byte is filler that no reference points to; the second record is found at offset 3.
  const Bytes b1 = {0x50, 0x00, 0x00, 0x50, 0x00, 0x00};
  // Read low byte first, 00 40 02 is 0x24000, which is block 9, offset 0; 28 40 00 is 0x4028,
  // which is block 1, offset 40.
  const Bytes b2 = {0x0F, 0, 0, 0, 0, 0x00, 0x40, 0x02, 0x28, 0x40, 0x00};
  const Walked w = WalkTile({b0, b1, b2}, 2, 32);
  EXPECT_EQ(w.nodes, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 1}}));
  EXPECT_EQ(w.missing, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
  // The two references into block 1 share one cached block, and the refused reference to block 9
  // leaves no entry.
  EXPECT_EQ(GetLoadedBlocks(), 3);
}

TEST(DamRecords, DepthStopsAtTheStack) {
  // 30 records, each with child 0 following at once: the walk stops at level 24.
  Bytes chain;
  // Flags 0x31 mean s8 delta, u8 error and an inline child 0, so a record is 3 bytes and the next
  // one starts right behind it. The 90 bytes fit the block size of 128, so the block's end is not
  // what stops the walk.
  for (int i = 0; i < 30; i++) chain.insert(chain.end(), {0x31, 0x00, 0x00});
  // The limit of 100 passed here is above the depth the walk supports, so the 24 nodes counted
  // below come from the walk's own bound.
  const Walked w = WalkTile({chain, {0x00, 0, 0, 0, 0}}, 1, 128, 100);
  int tree0 = 0;
  for (auto& n : w.nodes) tree0 += n.first == 0;
  EXPECT_EQ(tree0, 24);
  // Stopping at the depth bound is not reported as a missing child.
  EXPECT_TRUE(w.missing.empty());
}

// A height field from a smooth function with a few sharp features.
terrain::HeightGrid Field(int n, int kind) {
  terrain::HeightGrid g;
  g.n = n;
  g.z.resize(static_cast<size_t>(n) * n);
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) {
      const double x = static_cast<double>(c) / (n - 1), y = static_cast<double>(r) / (n - 1);
      double z = 0;
      if (kind == 1) z = -20 + 30 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)) + (std::hypot(x - 0.3, y - 0.6) < 0.1 ? 6 : 0);
      if (kind == 2) z = y > 0.6 ? 2 + 13 * (y - 0.6) : -10 - 10 * (0.6 - y) + 0.25 * std::sin(c * 1.7 + r);
      // Rounding to eighths makes the heights exact in fixed form, which the equality test on
      // splitZ in CheckNode relies on.
      g.z[static_cast<size_t>(r) * n + c] = static_cast<float>(std::round(z * 8) / 8);
    }
  }
  return g;
}

struct Check {
  const terrain::HeightGrid* grid;
  int count[2] = {0, 0};
  int deepest = 0;
  int bad = 0;
};
// Counts mismatches instead of raising a failure at each grid point. It expects the node's corners
// to be grid indices, which it uses directly to look up heights.
void CheckNode(const DamNode* n, void* user) {
  Check& c = *static_cast<Check*>(user);
  const terrain::HeightGrid& g = *c.grid;
  c.count[n->tree->index]++;
  c.deepest = std::max<int>(c.deepest, n->level);
  if (n->splitZ != DAM_xToFixed(g.At(n->splitX, n->splitY))) c.bad++;
  // The error bounds the plane of the triangle at the grid points inside it.
  const double x0 = n->apexX, y0 = n->apexY, x1 = n->base1X, y1 = n->base1Y, x2 = n->base2X, y2 = n->base2Y;
  // Twice the signed area of the triangle. Dividing by it makes u and v independent of the
  // winding: for (0,0), (16,0), (0,16) it is 256, and the point (4, 4) gets u = v = 64 / 256 =
  // 0.25.
  const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  for (int r = static_cast<int>(std::min({y0, y1, y2})); r <= std::max({y0, y1, y2}); r++) {
    for (int k = static_cast<int>(std::min({x0, x1, x2})); k <= std::max({x0, x1, x2}); k++) {
      const double u = ((k - x0) * (y2 - y0) - (x2 - x0) * (r - y0)) / det;
      const double v = ((x1 - x0) * (r - y0) - (k - x0) * (y1 - y0)) / det;
      // The small tolerance keeps points on the edges and corners inside despite rounding.
      if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9) continue;
      const double plane = n->apexZ + u * (n->base1Z - n->apexZ) + v * (n->base2Z - n->apexZ);
      if (std::fabs(DAM_xToFixed(g.At(k, r)) - plane) > n->error + 1e-6) c.bad++;
    }
  }
}

TEST(DamRecords, BuiltTreesReadBackComplete) {
  for (int kind = 0; kind < 3; kind++) {
    for (terrain::BlockKind blocks : {terrain::BlockKind::Fixed, terrain::BlockKind::Plain, terrain::BlockKind::Zlib}) {
      const terrain::HeightGrid g = Field(17, kind);
      terrain::BuildOptions o;
      o.blockSize = 256;
      // One kind of field has normal indices and two have none, so both record lengths are read
      // back with all three block kinds.
      o.normals = kind == 2;
      o.stages = 2;
      terrain::BuiltTile built = terrain::BuildTile(g, o);
      dam_test::InitCache(64, 4096);
      const std::string path = dam_test::WriteDataset("/tmp/built", {dam_test::Tile("B0", 0, 0, 16, 17)},
                                                      {terrain::TileFileBytes(built.data, blocks)});
      ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
      ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
      DamTile* tile = gDatasetMgr.tileObjects[0];
      // The 16 by 16 cells make 512 finest triangles, 256 for each tree, reached after 8 halvings.
      // Level 9 therefore has no records of its own, and the walk ends at level 8.
      EXPECT_EQ(tile->levels, 9);
      // More than four blocks for two trees means that at least one tree spans several, so a
      // complete walk has to follow references between blocks.
      EXPECT_GT(tile->blockCount, 4);
      Check c{&g};
      const DamTreeVisitor v{CheckNode, nullptr, &c, 0};
      for (int i = 0; i < 2; i++) DamTree_Walk(tile->tree[i], 24, &v);
      EXPECT_EQ(c.count[0], 255) << kind;  // levels 1 .. 8: 2^8 - 1 records
      EXPECT_EQ(c.count[1], 255) << kind;
      EXPECT_EQ(c.deepest, 8);
      EXPECT_EQ(c.bad, 0) << kind;
      // The next round writes its files to the same path, so this round's dataset is closed first.
      DatasetMgr_CloseDataset(&gDatasetMgr);
    }
  }
}

}  // namespace
