/*
 * Decodes the packed records of a tile's binary triangle trees into nodes and walks them. A node's
 * geometry follows from its parent; its record adds the split height, error, normal and the
 * whereabouts of its children, which are inline in the same block or referenced in another.
 * DamNode_pChildRecord resolves a reference through the block cache, loading the block if needed.
 * DamTree_Walk goes depth first with the tree's node array as its stack, so a tree carries one
 * walk at a time.
 */
#include "terrain/dam/dam_tree.h"

#include <cstring>

#include "core/service/h_memory.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_tile.h"

namespace {

S32 s_nHeld(S64 v) {
  if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<S32>(v);
}

// Forgets the buffers without freeing them. A tree that still holds some has to go through
// DamTree_ReleaseDamTree first, or the memory is lost.
void s_vDropBuffers(DamTree* tree) {
  tree->data = nullptr;
  tree->ownsData = 1;
  tree->dataSize = 0;
  for (int i = 0; i < DAM_MAX_STAGES; i++) {
    tree->stageData[i] = nullptr;
    tree->stageSize[i] = 0;
  }
}

// The record of a block of the tree's tile at offset, loading the block when needed.
const U8* s_pRecordIn(DamTile* tile, S32 block, S32 offset, int loadThroughTile, const U8** end) {
  // The block number counts through the whole tile, not within one tree. A load started here may
  // not be finished on return, so the state is tested again below and a block still loading yields
  // null, like a failed one.
  if (tile == nullptr || block < 0 || block >= tile->blockCount) return nullptr;
  if (offset < 0 || offset >= tile->blockSize) return nullptr;
  CacheBlock* slot = BlockCache_pSlotOf(tile, block);
  if (slot == nullptr) slot = BlockCache_pAssignSlot(tile, block);
  if (slot->state == DAM_SLOT_NONE) return nullptr;
  if (slot->state == DAM_SLOT_ASSIGNED) {
    if (loadThroughTile) {
      DamTile_LoadBlock(tile, block);
    } else {
      DoLoadBlock(tile->number, block);
    }
  }
  if (slot->state != DAM_SLOT_LOADED) return nullptr;
  BlockCache_vTouch(slot);
  *end = slot->data + tile->blockSize;
  return slot->data + offset;
}

// A 3-byte reference: block r >> 14, offset r & 0x3FFF.
void s_vReference(const U8* p, S16* block, S32* offset) {
  // The bytes 0x10, 0xC0, 0x00 give r = 0xC010, which is block 3, offset 16. Ten bits of block
  // number reach the 1024 blocks a tile can have.
  const U32 r = static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16);
  *block = static_cast<S16>(r >> 14);
  *offset = static_cast<S32>(r & 0x3FFF);
}

}  // namespace

void DamTree_DamTree(DamTree* tree, DamTile* tile, int index) {
  std::memset(tree, 0, sizeof *tree);
  // The tree pointer is set after DamNode_DamNode, which zeroes the whole node.
  for (DamNode& n : tree->nodes) {
    DamNode_DamNode(&n);
    n.tree = tree;
  }
  tree->tile = tile;
  tree->index = static_cast<U8>(index);
  s_vDropBuffers(tree);
  tree->nodes[1].id = 1;
}

void DamTree_InitDamTree(DamTree* tree) {
  s_vDropBuffers(tree);
  tree->levels = 0;
  tree->depth = 0;
  tree->blockCount = 0;
  tree->firstBlock = 0;
  tree->nodes[1].id = 1;
}

void DamTree_Destructor(DamTree* tree) { DamTree_ReleaseDamTree(tree); }

// The main buffer is freed only when the tree owns it; the stage buffers are freed regardless of
// ownsData.
void DamTree_ReleaseDamTree(DamTree* tree) {
  if (tree->ownsData && tree->data != nullptr) H_MEMORY_vFree(tree->data);
  tree->data = nullptr;
  tree->dataSize = 0;
  for (int i = 0; i < DAM_MAX_STAGES; i++) DamTree_ReleaseStage(tree, i);
}

// Keeps the present buffer if it is large enough with at most 65536 bytes to spare, or of equal
// size when exact is set. A buffer of 200000 bytes serves a request for 140000 but not one for
// 100000. Replacing it discards its contents and the stage buffers too.
int DamTree_ReserveTreeData(DamTree* tree, S32 size, int exact) {
  if (tree->data != nullptr && tree->dataSize >= size && tree->dataSize - size <= 65536 && (!exact || tree->dataSize == size)) {
    return 1;
  }
  if (tree->data != nullptr) {
    if (tree->ownsData) H_MEMORY_vFree(tree->data);
    for (int i = 0; i < DAM_MAX_STAGES; i++) DamTree_ReleaseStage(tree, i);
  }
  tree->data = size > 0 ? static_cast<U8*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(size))) : nullptr;
  tree->ownsData = 1;
  tree->dataSize = tree->data != nullptr ? size : 0;
  return tree->data != nullptr ? 1 : 0;
}

int DamTree_ReserveStageData(DamTree* tree, int stage, S32 size) {
  if (stage < 0 || stage >= DAM_MAX_STAGES) return 0;
  if (tree->stageSize[stage] != size || tree->stageData[stage] == nullptr) {
    DamTree_ReleaseStage(tree, stage);
    tree->stageData[stage] = size > 0 ? static_cast<U8*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(size))) : nullptr;
    tree->stageSize[stage] = tree->stageData[stage] != nullptr ? size : 0;
  }
  return tree->stageData[stage] != nullptr ? 1 : 0;
}

void DamTree_ReleaseStage(DamTree* tree, int stage) {
  if (stage < 0 || stage >= DAM_MAX_STAGES) return;
  if (tree->stageData[stage] != nullptr) H_MEMORY_vFree(tree->stageData[stage]);
  tree->stageData[stage] = nullptr;
  tree->stageSize[stage] = 0;
}

void DamNode_DamNode(DamNode* node) {
  std::memset(node, 0, sizeof *node);
  node->cellSize = 8;
}

// Sets the geometry first, then decodes the record. A result of 0 means the record was absent or
// cut short: the node then has usable geometry and a predicted split height, but no children. The
// root's corners are not set here; they must already be in the node.
int DamNode_InitBlockNodeIn(DamNode* node, DamNode* parent, int child, const U8* record, const U8* end) {
  DamTree* tree = node->tree;
  DamTile* tile = tree->tile;
  if (parent == nullptr) {
    node->id = 1;
    node->parent = nullptr;
    node->apexNormal = tree->rootNormal[0];
    node->base1Normal = tree->rootNormal[1];
    node->base2Normal = tree->rootNormal[2];
    node->level = 1;
    node->splitWater = node->apexWater;
  } else {
    const DamNode& p = *parent;
    node->parent = parent;
    // A triangle is split at the middle of its base, and that point becomes the apex of both
    // children. It therefore takes over the parent's split height, normal and water level.
    node->apexX = static_cast<S32>((static_cast<S64>(p.base1X) + p.base2X) >> 1);
    node->apexY = static_cast<S32>((static_cast<S64>(p.base1Y) + p.base2Y) >> 1);
    node->apexZ = p.splitZ;
    node->apexNormal = p.splitNormal;
    node->level = static_cast<U16>(p.level + 1);
    node->splitWater = node->apexWater = p.splitWater;
    // Child numbers swap sides at each level, while the winding stays the same. For a level 1
    // parent with apex (0,0), base1 (8,0) and base2 (0,8), child 0 gets apex (4,4), base (0,8) to
    // (0,0), and child 1 the same apex, base (0,0) to (8,0).
    const bool first = (child == 0 && (p.level & 1) == 0) || (child == 1 && (p.level & 1) == 1);
    if (first) {
      node->base1X = p.apexX, node->base1Y = p.apexY, node->base1Z = p.apexZ;
      node->base1Normal = p.apexNormal, node->base1Water = p.apexWater;
      node->base2X = p.base1X, node->base2Y = p.base1Y, node->base2Z = p.base1Z;
      node->base2Normal = p.base1Normal, node->base2Water = p.base1Water;
    } else {
      node->base1X = p.base2X, node->base1Y = p.base2Y, node->base1Z = p.base2Z;
      node->base1Normal = p.base2Normal, node->base1Water = p.base2Water;
      node->base2X = p.apexX, node->base2Y = p.apexY, node->base2Z = p.apexZ;
      node->base2Normal = p.apexNormal, node->base2Water = p.apexWater;
    }
    // Heap numbering from root 1: child 1 of the root is 3, and its child 0 is 6. Deep paths stop
    // at the largest S32 instead of wrapping.
    node->id = s_nHeld(2 * static_cast<S64>(p.id) + child);
  }
  // The midpoint in 64 bits: corners read from a damaged tile may lie near both ends of the range.
  node->splitX = static_cast<S32>((static_cast<S64>(node->base1X) + node->base2X) >> 1);
  node->splitY = static_cast<S32>((static_cast<S64>(node->base1Y) + node->base2Y) >> 1);
  node->radius = tile != nullptr && node->level < 24 ? tile->radius[node->level] : 0;
  node->cellSize = tile != nullptr ? tile->cellSize : 8;
  node->child[0] = node->child[1] = nullptr;
  node->childEnd[0] = node->childEnd[1] = nullptr;
  node->refOffset[0] = node->refOffset[1] = -1;
  node->refBlock[0] = node->refBlock[1] = -1;
  // The mean of the base heights is the prediction that the record's delta corrects further down.
  node->splitZ = s_nHeld((static_cast<S64>(node->base1Z) + node->base2Z) >> 1);
  node->error = 0;
  node->splitNormal = 0;
  node->flags = 0;
  if (record == nullptr || end == nullptr || record >= end) return 0;

  // Every field is checked against the end of the block before it is read.
  const U8* p = record;
  auto fits = [&](size_t n) { return static_cast<size_t>(end - p) >= n; };
  U8 flags = *p++;
  const bool big = (flags & 0x80) != 0;
  S32 splitWater = node->splitWater;
  // Both bits together announce a water level. They are cleared afterwards so that the error below
  // is read as two bytes, not taken for an inherited or one-byte error.
  if ((flags & 0x60) == 0x60) {
    if (!fits(2)) return 0;
    const S32 water = DAM_s16At(p);
    p += 2;
    splitWater = big ? water * 4 : water >> 1;
    flags = static_cast<U8>(flags & ~0x60);
  }
  S32 delta;
  if ((flags & 0x10) != 0) {
    if (!fits(1)) return 0;
    delta = static_cast<S8>(*p++);
  } else {
    if (!fits(2)) return 0;
    delta = DAM_s16At(p);
    p += 2;
  }
  S32 error;
  // An inherited error takes no bytes in the record. The root has no parent to inherit from, so
  // there the bit is ignored and the error is read.
  if (parent != nullptr && (flags & 0x40) != 0) {
    error = parent->error;
  } else {
    U32 e;
    if ((flags & 0x20) != 0) {
      if (!fits(1)) return 0;
      e = *p++;
    } else {
      if (!fits(2)) return 0;
      e = DAM_u16At(p);
      p += 2;
    }
    error = static_cast<S32>(big ? e << 2 : e >> 1);
  }
  U16 normal = 0;
  if (tile != nullptr && tile->normals) {
    if (!fits(2)) return 0;
    normal = DAM_u16At(p);
    p += 2;
  }
  const int layout = flags & 0x0F;
  S16 refBlock[2] = {-1, -1};
  S32 refOffset[2] = {-1, -1};
  const U8* inlineChild[2] = {nullptr, nullptr};
  // Layout 1 has child 0 inline, 2 child 1, and 3 both, with the size of child 0's subtree in
  // front. Layout 7 adds an inline child 1 to its reference, 11 an inline child 0. Values not
  // listed have no children.
  switch (layout) {
    case 1: inlineChild[0] = p; break;
    case 2: inlineChild[1] = p; break;
    case 3: {
      if (!fits(2)) return 0;
      const U16 size = DAM_u16At(p);
      p += 2;
      inlineChild[0] = p;
      // A size reaching past the block puts child 1 at end, and the test at the bottom then leaves
      // it out.
      inlineChild[1] = static_cast<size_t>(end - p) > size ? p + size : end;
      refOffset[0] = 0;
      refOffset[1] = size;
      break;
    }
    case 5:
    case 7:
    case 10:
    case 11:
    case 15: {
      // Layouts 5 and 7 reference child 0, 10 and 11 child 1, 15 both (child 0's first).
      const size_t need = layout == 15 ? 6 : 3;
      if (!fits(need)) return 0;
      const int referenced = layout == 10 || layout == 11 ? 1 : 0;
      s_vReference(p, &refBlock[referenced], &refOffset[referenced]);
      if (layout == 15) s_vReference(p + 3, &refBlock[1], &refOffset[1]);
      p += need;
      if (layout == 7) {
        inlineChild[1] = p;
        refOffset[1] = 0;
      } else if (layout == 11) {
        inlineChild[0] = p;
        refOffset[0] = 0;
      }
      break;
    }
    default: break;
  }
  // Stored only now that the whole record has been read, so a record cut short does not leave half
  // its values in the node.
  node->flags = flags;
  node->splitWater = splitWater;
  // With base heights 80 and 96 the prediction is 88; a delta of 5 makes it 90, or 108 when the
  // 0x80 flag scales by 4 instead of halving.
  node->splitZ = s_nHeld(static_cast<S64>(node->splitZ) + (big ? static_cast<S64>(delta) * 4 : delta >> 1));
  node->error = error;
  node->splitNormal = normal;
  for (int c = 0; c < 2; c++) {
    node->refBlock[c] = refBlock[c];
    node->refOffset[c] = refOffset[c];
    // An inline child must start inside the block.
    if (inlineChild[c] != nullptr && inlineChild[c] < end) {
      node->child[c] = inlineChild[c];
      node->childEnd[c] = end;
    }
  }
  return 1;
}

namespace {

// Where a record may run to: a child's from its parent, the root's from the tile's block size.
const U8* s_pRecordEnd(const DamNode* node, const DamNode* parent, int child, const U8* record) {
  // For the root this holds only if the record starts its block, as the one from
  // DamTree_pRootRecord does.
  if (parent != nullptr) return child >= 0 && child < 2 ? parent->childEnd[child] : nullptr;
  if (record != nullptr && node->tree->tile != nullptr) return record + node->tree->tile->blockSize;
  return nullptr;
}

}  // namespace

int DamNode_InitBlockNode(DamNode* node, DamNode* parent, int child, const U8* record) {
  return DamNode_InitBlockNodeIn(node, parent, child, record, s_pRecordEnd(node, parent, child, record));
}

// Decodes a second record format, in which the split height is absolute and replaces the
// prediction instead of correcting it. There is no water field, so splitWater keeps the value from
// the geometry step.
int DamNode_InitNode(DamNode* node, DamNode* parent, int child, const U8* record) {
  const U8* end = s_pRecordEnd(node, parent, child, record);
  DamNode_InitBlockNodeIn(node, parent, child, nullptr, nullptr);  // the geometry
  if (record == nullptr || end == nullptr || record >= end) return 0;
  const DamTile* tile = node->tree->tile;
  const U8* p = record;
  auto fits = [&](size_t n) { return static_cast<size_t>(end - p) >= n; };
  // Flags, absolute split Z (s16) and error (u16), the split normal with the tile's flag.
  if (!fits(5)) return 0;
  const U8 flags = *p++;
  const bool big = (flags & 0x80) != 0;
  const S32 z = DAM_s16At(p);
  const U32 e = DAM_u16At(p + 2);
  p += 4;
  U16 normal = 0;
  if (tile != nullptr && tile->normals) {
    if (!fits(2)) return 0;
    normal = DAM_u16At(p);
    p += 2;
  }
  // Two little-endian fields of flags bits 2-3 and 4-5 bytes.
  const int length[2] = {(flags >> 2) & 3, (flags >> 4) & 3};
  U32 field[2] = {0, 0};
  for (int f = 0; f < 2; f++) {
    if (!fits(static_cast<size_t>(length[f]))) return 0;
    for (int k = 0; k < length[f]; k++) field[f] |= static_cast<U32>(*p++) << (8 * k);
  }
  const U8* inlineChild[2] = {nullptr, nullptr};
  for (int c = 0; c < 2; c++) {
    if ((flags & (1 << c)) != 0) {
      // A block (low 4 bits) and an offset inside it.
      node->refBlock[c] = static_cast<S16>(field[c] & 0x0F);
      node->refOffset[c] = static_cast<S32>(field[c] >> 4);
    } else if (length[c] != 0) {
      // Child 0 follows the fields (the first field is its subtree's size); child 1 follows
      // them too when child 0 is in another block, else after child 0's subtree.
      const size_t skip = c == 1 && (flags & 1) == 0 ? field[0] : 0;
      if (static_cast<size_t>(end - p) > skip) inlineChild[c] = p + skip;
    }
  }
  node->flags = flags;
  node->splitZ = big ? z * 4 : z >> 1;
  node->error = static_cast<S32>(big ? e << 2 : e >> 1);
  node->splitNormal = normal;
  for (int c = 0; c < 2; c++) {
    if (inlineChild[c] != nullptr) {
      node->child[c] = inlineChild[c];
      node->childEnd[c] = end;
    }
  }
  return 1;
}

const U8* DamTree_pRootRecord(DamTree* tree, int loadThroughTile) {
  if (tree->blockCount <= 0) return nullptr;
  const U8* end = nullptr;
  return s_pRecordIn(tree->tile, tree->firstBlock, 0, loadThroughTile, &end);
}

// The found record is kept in the node, so a repeated call skips the cache. childEnd must be set
// along with it, because decoding the child is bounded by it. The pointer leads into the cache
// slot's data and is not a copy.
const U8* DamNode_pChildRecord(DamNode* node, int child, int loadThroughTile) {
  if (child < 0 || child > 1) return nullptr;
  if (node->child[child] != nullptr) return node->child[child];
  if (node->refBlock[child] == -1 || node->refOffset[child] == -1) return nullptr;
  const U8* end = nullptr;
  const U8* record = s_pRecordIn(node->tree->tile, node->refBlock[child], node->refOffset[child], loadThroughTile, &end);
  if (record != nullptr) {
    node->child[child] = record;
    node->childEnd[child] = end;
  }
  return record;
}

namespace {

// tree->depth indexes the current node, and its children are decoded one after the other into the
// next entry. A visitor must therefore copy what it wants to keep. A budget of zero or less sets
// no limit.
void s_vWalk(DamTree* tree, int maxLevel, const DamTreeVisitor* v, S32* visited) {
  DamNode* node = &tree->nodes[tree->depth];
  if (v->budget > 0 && *visited >= v->budget) return;
  (*visited)++;
  if (v->visit != nullptr) v->visit(node, v->user);
  if (node->level >= maxLevel || tree->depth + 1 >= DAM_TREE_STACK) return;
  for (int c = 0; c < 2; c++) {
    // Separates a child that does not exist, which is passed over silently, from one whose record
    // cannot be had now, which is reported through missing.
    const bool referenced = node->child[c] != nullptr || node->refBlock[c] != -1;
    if (!referenced) continue;
    const U8* record = DamNode_pChildRecord(node, c, 1);
    tree->depth++;
    DamNode* childNode = &tree->nodes[tree->depth];
    if (record != nullptr && DamNode_InitBlockNodeIn(childNode, node, c, record, node->childEnd[c])) {
      s_vWalk(tree, maxLevel, v, visited);
    } else if (v->missing != nullptr) {
      v->missing(node, c, v->user);
    }
    tree->depth--;
  }
}

}  // namespace

// Returns the number of nodes visited. If the root cannot be decoded this is 0, and missing is
// called with a null node. The visitor must not be null, though its two callbacks may be.
S32 DamTree_Walk(DamTree* tree, int maxLevel, const DamTreeVisitor* visitor) {
  S32 visited = 0;
  if (maxLevel < 1) return 0;
  if (maxLevel > DAM_TREE_STACK - 1) maxLevel = DAM_TREE_STACK - 1;
  const U8* record = DamTree_pRootRecord(tree, 1);
  tree->depth = 1;
  DamNode* root = &tree->nodes[1];
  const U8* end = record != nullptr ? record + tree->tile->blockSize : nullptr;
  if (record != nullptr && DamNode_InitBlockNodeIn(root, nullptr, 0, record, end)) {
    s_vWalk(tree, maxLevel, visitor, &visited);
  } else if (visitor->missing != nullptr) {
    visitor->missing(nullptr, 0, visitor->user);
  }
  tree->depth = 0;
  return visited;
}
