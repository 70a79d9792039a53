// The triangle trees of a terrain tile and their node records: the tree object, the node
// object, the decoding of a record packed in a block and the derivation of a child from its
// parent. Every read of a record stays inside the block that holds it.
#pragma once

#include "base/types.h"

struct DamTile;
struct DamTree;
struct CacheBlock;

constexpr int DAM_TREE_STACK = 25;  // entry 0 unused: at most 24 levels deep
constexpr int DAM_MAX_STAGES = 16;

struct DamNode {
  S32 id;
  DamNode* parent;
  DamTree* tree;
  S32 cellSize;
  S32 splitZ;
  S32 error;
  S32 apexX, apexY;
  S32 base1X, base1Y;
  S32 base2X, base2Y;
  S32 apexZ, base1Z, base2Z;
  S32 splitWater;
  S32 apexWater, base1Water, base2Water;
  U16 apexNormal, base1Normal, base2Normal, splitNormal;
  S32 splitX, splitY;
  S32 radius;
  U8 flags;
  const U8* child[2];
  U16 level;
  S32 refOffset[2];
  S16 refBlock[2];
  // Where each child's record must end: the end of the block that holds it.
  const U8* childEnd[2];
};

struct DamTree {
  DamTile* tile;
  U16 levels;
  U16 rootNormal[3];
  U8* data;
  S32 ownsData;
  S32 dataSize;
  U8* stageData[DAM_MAX_STAGES];
  S32 stageSize[DAM_MAX_STAGES];
  S32 blockCount;
  S32 firstBlock;
  DamNode nodes[DAM_TREE_STACK];
  S32 depth;
  U8 index;
};

void DamTree_DamTree(DamTree* tree, DamTile* tile, int index);
void DamTree_InitDamTree(DamTree* tree);
void DamTree_Destructor(DamTree* tree);
void DamTree_ReleaseDamTree(DamTree* tree);
int DamTree_ReserveTreeData(DamTree* tree, S32 size, int exact);
int DamTree_ReserveStageData(DamTree* tree, int stage, S32 size);
void DamTree_ReleaseStage(DamTree* tree, int stage);

void DamNode_DamNode(DamNode* node);
// Derives the node from its parent (the tree's corners for the root, parent null) and decodes
// its record, which must end by end (null record: geometry only). 1 when a record was decoded,
// 0 when there is none or it would end beyond its block (then the node keeps no children).
int DamNode_InitBlockNodeIn(DamNode* node, DamNode* parent, int child, const U8* record, const U8* end);
// The same with the end known: a child's from its parent, the root's from the tile's block size.
int DamNode_InitBlockNode(DamNode* node, DamNode* parent, int child, const U8* record);
// The earlier record form, with the same geometry: flags; s16 split Z and u16 error, absolute,
// scaled by flags bit 7 (x 4, else halved); the split normal with the tile's normals flag; then
// two little-endian fields of flags bits 2-3 and 4-5 bytes. Flags bit 0 (1): the first (second)
// field is child 0's (1's) block (low 4 bits) and offset (the rest); else a field of nonzero
// length puts the child's record after the fields, child 1's after child 0's subtree, whose size
// is the first field. 1 when decoded, 0 for no record or one that would leave its block.
int DamNode_InitNode(DamNode* node, DamNode* parent, int child, const U8* record);

// The root's record: the start of the tree's first block, assigned and loaded (loadThroughTile:
// through DamTile_LoadBlock and its callback, else DoLoadBlock directly); null when unreadable.
const U8* DamTree_pRootRecord(DamTree* tree, int loadThroughTile);
// A child's record, reaching its block when the record is in another one; null when the child
// has no record (no reference, a block outside the tile, an offset beyond the block, a block
// that cannot be loaded).
const U8* DamNode_pChildRecord(DamNode* node, int child, int loadThroughTile);

// Walks a tree depth first to maxLevel (at most the stack's 24 levels): visit is called for
// every decoded record, missing for a child whose record is referenced but unreadable. Returns
// the records visited.
struct DamTreeVisitor {
  void (*visit)(const DamNode* node, void* user);
  void (*missing)(const DamNode* parent, int child, void* user);
  void* user;
  S32 budget;  // records visited at most (0: no limit), for walks of untrusted data
};
S32 DamTree_Walk(DamTree* tree, int maxLevel, const DamTreeVisitor* visitor);
