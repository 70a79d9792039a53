/*
 * Builds a terrain tile object from its file and drives the loading of its blocks. DamTile_DamTile
 * must run first; DamTile_LoadDamData then decodes the header, places two root triangles on the
 * tile's corners and reads the stage, block offset and auxiliary tables. Block contents come
 * later: DamTile_LoadBlock takes a cache slot and hands the work to the installed callback, and
 * DoLoadStage repeats that over a stage's two runs of blocks. The normal table and the normal
 * index buffer are globals shared between tiles.
 */
#include "terrain/dam/dam_tile.h"

#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "board/host/hostfs.h"
#include "core/service/h_memory.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"

float (&DamTile_sNormTable)[65536][3] = H_REGION_rMap<float[65536][3]>();
S32 DamTile_sNormalTableInited = 0;
U16* DamTile_sNormIdxBuffer = nullptr;
S32 DamTile_sNormIdxBufferSize = 0;

namespace {

// Succeeds only when all count bytes were read. Callers form the offset as a 64-bit sum of 32-bit
// values, so it cannot wrap before it is checked here.
bool s_bReadAt(FILE* file, U64 offset, U8* out, U32 count) {
  if (offset > 0x7FFFFFFFFFFFull) return false;
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, file) == count;
}

void s_vFreeStages(DamTile* tile) {
  if (tile->stages != nullptr) H_MEMORY_vFree(tile->stages);
  if (tile->stageStates != nullptr) H_MEMORY_vFree(tile->stageStates);
  tile->stages = nullptr;
  tile->stageStates = nullptr;
}

// The corner water levels (sixteenths) halved into the two roots' corners.
void s_vApplyCornerWater(DamTile* tile, const U8* record) {
  // Corners 1 and 3 belong to both roots, so their levels are stored twice, in opposite order. The
  // shift turns sixteenths into eighths and rounds down: 41 becomes 20, -3 becomes -2.
  S32 w[4];
  for (int i = 0; i < 4; i++) w[i] = DAM_s32At(record + 4 * i) >> 1;
  DamNode* r0 = &tile->tree[0]->nodes[1];
  DamNode* r1 = &tile->tree[1]->nodes[1];
  r0->apexWater = w[0];
  r0->base1Water = w[1];
  r0->base2Water = w[3];
  r1->apexWater = w[2];
  r1->base1Water = w[3];
  r1->base2Water = w[1];
}

// Water starts at zero because the corner water record is optional. DamTile_LoadCornerWaterLevel
// writes over these values, so the roots must be set before the auxiliary data is read.
void s_vSetRoot(DamTree* tree, const TileHeader& h, int apex, int base1, int base2) {
  DamNode* r = &tree->nodes[1];
  r->apexX = h.cornerX[apex];
  r->apexY = h.cornerY[apex];
  r->apexZ = DAM_xToFixed(h.cornerZ[apex]);
  r->base1X = h.cornerX[base1];
  r->base1Y = h.cornerY[base1];
  r->base1Z = DAM_xToFixed(h.cornerZ[base1]);
  r->base2X = h.cornerX[base2];
  r->base2Y = h.cornerY[base2];
  r->base2Z = DAM_xToFixed(h.cornerZ[base2]);
  tree->rootNormal[0] = h.cornerNormal[apex];
  tree->rootNormal[1] = h.cornerNormal[base1];
  tree->rootNormal[2] = h.cornerNormal[base2];
  r->apexNormal = h.cornerNormal[apex];
  r->base1Normal = h.cornerNormal[base1];
  r->base2Normal = h.cornerNormal[base2];
  r->splitWater = r->apexWater = r->base1Water = r->base2Water = 0;
}

}  // namespace

// Reads by byte offset, so struct padding does not matter. Corner 2, for example, has x at 80, y
// at 84, z at 88 and its normal at 112.
void DamTile_vDecodeHeader(const U8* b, TileHeader* h) {
  std::memcpy(h->head, b, 40);
  h->minZ = DAM_doubleAt(b + 40);
  h->maxZ = DAM_doubleAt(b + 48);
  for (int i = 0; i < 4; i++) {
    h->cornerX[i] = DAM_s32At(b + 56 + 12 * i);
    h->cornerY[i] = DAM_s32At(b + 60 + 12 * i);
    h->cornerZ[i] = DAM_floatAt(b + 64 + 12 * i);
    h->cornerNormal[i] = DAM_u16At(b + 108 + 2 * i);
  }
  h->gridSize = DAM_u16At(b + 104);
  h->levels = b[106];
  h->normals = b[107];
  h->blocks[0] = DAM_u16At(b + 116);
  h->blocks[1] = DAM_u16At(b + 118);
  h->blockTableOffset = DAM_s32At(b + 120);
  h->blockSize = DAM_u16At(b + 124);
  h->blockFlags = b[126];
  h->stageCount = b[127];
  h->stageTableOffset = DAM_s32At(b + 128);
  h->auxOffset = DAM_s32At(b + 132);
  DamTextureDirectory& t = h->textures;
  t.colourOffset = DAM_u32At(b + 136);
  t.colourSize = DAM_u32At(b + 140);
  t.colourDim = DAM_u16At(b + 144);
  t.colourCodec = DAM_u16At(b + 146);
  t.validityOffset = DAM_u32At(b + 148);
  t.validitySize = DAM_u32At(b + 152);
  t.heightOffset = DAM_u32At(b + 156);
  t.heightSize = DAM_u32At(b + 160);
  t.heightDim = DAM_u16At(b + 164);
  t.heightCodec = DAM_u16At(b + 166);
  t.heightMinZ = DAM_floatAt(b + 168);
  t.heightMaxZ = DAM_floatAt(b + 172);
  t.spare = DAM_u32At(b + 176);
  t.shadeOffset = DAM_u32At(b + 180);
  t.shadeSize = DAM_u32At(b + 184);
  t.shadeDim = DAM_u16At(b + 188);
  t.shadeCodec = DAM_u16At(b + 190);
}

// The object is zeroed before any allocation, so that DamTile_Destructor meets null pointers if a
// tree cannot be had. Slots start at -1 because that, not 0, marks a block without a cache slot.
int DamTile_DamTile(DamTile* tile, S32 number) {
  std::memset(tile, 0, sizeof *tile);
  tile->number = number;
  tile->lastUsedStage = -1;
  for (S16& s : tile->slots) s = -1;
  if (!DamTile_sNormalTableInited) DamTile_InitNormalsTable();
  tile->cellSize = 8;
  for (int i = 0; i < 2; i++) {
    tile->tree[i] = static_cast<DamTree*>(H_MEMORY_pvMallocNoWait(sizeof(DamTree)));
    if (tile->tree[i] == nullptr) {
      DamTile_Destructor(tile);
      return 0;
    }
    DamTree_DamTree(tile->tree[i], tile, i);
  }
  return 1;
}

// Frees what the tile points to, not the tile object itself. Pointers are cleared on the way, so a
// repeated call finds nothing left to free.
void DamTile_Destructor(DamTile* tile) {
  for (int i = 0; i < 2; i++) {
    if (tile->tree[i] != nullptr) {
      DamTree_Destructor(tile->tree[i]);
      H_MEMORY_vFree(tile->tree[i]);
      tile->tree[i] = nullptr;
    }
  }
  s_vFreeStages(tile);
  tile->stageCount = 0;
  if (tile->blockOffsets != nullptr) H_MEMORY_vFree(tile->blockOffsets);
  tile->blockOffsets = nullptr;
  DamTile_DiscardAllBlocks(tile);
  if (tile->validity != nullptr) H_MEMORY_vFree(tile->validity);
  tile->validity = nullptr;
}

int DamTile_ReadTileHeader(const char* path, U32 offset, TileHeader* header) {
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return -2;
  U8 bytes[DAM_TILE_HEADER_BYTES];
  const bool ok = s_bReadAt(file, offset, bytes, DAM_TILE_HEADER_BYTES);
  std::fclose(file);
  if (!ok) return -22;
  DamTile_vDecodeHeader(bytes, header);
  return 0;
}

// The header is checked before the tile is written, so a failure up to that point leaves the old
// contents. A later failure returns its code with the tile partly updated. The extents are xMin,
// yMin, xMax, yMax.
int DamTile_LoadDamData(DamTile* tile, const char* path, U32 offset, S32 extraLevels, const damFixed* extents) {
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return -2;
  U8 bytes[DAM_TILE_HEADER_BYTES];
  TileHeader h;
  int result = 0;
  if (!s_bReadAt(file, offset, bytes, DAM_TILE_HEADER_BYTES)) result = -22;
  if (result == 0) {
    DamTile_vDecodeHeader(bytes, &h);
    const int blocks = h.blocks[0] + h.blocks[1];
    const bool fixed = (h.blockFlags & DAM_BLOCKS_FIXED) != 0;
    // The limits of the tile object's tables, and the arithmetic below.
    if (h.gridSize < 2 || blocks > (fixed ? DAM_MAX_BLOCKS : DAM_MAX_BLOCKS - 1) || h.stageCount > DAM_MAX_STAGES ||
        extraLevels < 0 || h.levels + extraLevels > DAM_MAX_LEVELS || h.blockSize > gBlockCache.blockSize) {
      result = -11;
    }
  }
  if (result != 0) {
    std::fclose(file);
    return result;
  }
  tile->gridSize = h.gridSize;
  tile->xMin = extents[0];
  tile->yMin = extents[1];
  tile->xMax = extents[2];
  tile->yMax = extents[3];
  // The width goes from eighths to whole units, is divided among the cells and scaled back. With a
  // width of 8000 and 65 grid points, 1000 / 64 gives 15 units, so the cell size is 120 and the
  // remainder is dropped.
  const S64 width = (static_cast<S64>(tile->xMax) - tile->xMin) >> 3;
  S64 cell64 = 8 * (width / (h.gridSize - 1));
  if (cell64 > 0x3FFFFFFF) cell64 = 0x3FFFFFFF;
  if (cell64 < -0x3FFFFFFF) cell64 = -0x3FFFFFFF;
  const S32 cell = static_cast<S32>(cell64);
  tile->minZ = DAM_xToFixed(static_cast<float>(h.minZ));
  tile->maxZ = DAM_xToFixed(static_cast<float>(h.maxZ));
  tile->centreX = static_cast<S32>((static_cast<S64>(tile->xMin) + tile->xMax) >> 1);
  tile->centreY = static_cast<S32>((static_cast<S64>(tile->yMin) + tile->yMax) >> 1);
  tile->centreZ = static_cast<S32>((static_cast<S64>(tile->minZ) + tile->maxZ) >> 1);
  if (h.levels != tile->levels || cell != tile->cellSize) {
    tile->cellSize = cell;
    tile->levels = h.levels;
    DamTile_SetRadii(tile, extraLevels);
  }
  for (int i = 0; i < 2; i++) tile->tree[i]->levels = h.levels;
  // The two triangles share the edge between corners 1 and 3. Tree 1 takes its ends in the
  // opposite order, which gives both triangles the same winding when the corners are numbered
  // round the square.
  s_vSetRoot(tile->tree[0], h, 0, 1, 3);
  s_vSetRoot(tile->tree[1], h, 2, 3, 1);
  tile->normals = h.normals != 0 ? 1 : 0;
  tile->blockSize = h.blockSize;
  tile->blockFlags = h.blockFlags;
  tile->tree[0]->blockCount = h.blocks[0];
  tile->tree[1]->blockCount = h.blocks[1];
  tile->blockCount = static_cast<U16>(h.blocks[0] + h.blocks[1]);
  tile->tree[0]->firstBlock = 0;
  tile->tree[1]->firstBlock = h.blocks[0];
  tile->textures = h.textures;
  if (h.stageCount != tile->stageCount && !DamTile_InitStageInfo(tile, h.stageCount)) result = -11;
  if (result == 0 && h.stageTableOffset != 0) {
    U8 record[DAM_STAGE_RECORD_BYTES];
    for (int s = 0; s < tile->stageCount && result == 0; s++) {
      // The signed table offset is cast to U32 before widening, so a set top bit is not
      // sign-extended into the 64-bit sum.
      const U64 at = static_cast<U64>(offset) + static_cast<U32>(h.stageTableOffset) + static_cast<U64>(s) * DAM_STAGE_RECORD_BYTES;
      if (!s_bReadAt(file, at, record, DAM_STAGE_RECORD_BYTES)) {
        result = -22;
        break;
      }
      StageInfo& st = tile->stages[s];
      st = StageInfo{DAM_u32At(record), DAM_u32At(record + 4), DAM_u32At(record + 8), DAM_u32At(record + 12),
                     DAM_u32At(record + 16), DAM_u32At(record + 20), DAM_u32At(record + 24)};
    }
  }
  if (result == 0) {
    tile->blockDataOffset = h.blockTableOffset;
    const U64 at = static_cast<U64>(offset) + static_cast<U32>(h.blockTableOffset);
    // With fixed blocks the table position holds one word, the offset of the block data. Otherwise
    // it holds one offset per block and one more, and blockDataOffset stays at the table itself.
    if ((h.blockFlags & DAM_BLOCKS_FIXED) != 0) {
      U8 word[4];
      if (!s_bReadAt(file, at, word, 4)) {
        result = -22;
      } else {
        tile->blockDataOffset = DAM_s32At(word);
      }
    } else {
      // Allocated once at full size, so that a later load into the same tile can reuse it whatever
      // its block count.
      if (tile->blockOffsets == nullptr) {
        tile->blockOffsets = static_cast<U32*>(H_MEMORY_pvMallocNoWait(DAM_MAX_BLOCKS * sizeof(U32)));
      }
      U8 table[DAM_MAX_BLOCKS * 4];
      const U32 count = static_cast<U32>(tile->blockCount) + 1;
      if (tile->blockOffsets == nullptr) {
        result = -11;
      } else if (!s_bReadAt(file, at, table, count * 4)) {
        result = -22;
      } else {
        for (U32 i = 0; i < count; i++) tile->blockOffsets[i] = DAM_u32At(table + 4 * i);
      }
    }
  }
  if (result == 0 && h.auxOffset != 0) result = DamTile_LoadAuxiliaryData(tile, file, offset, static_cast<U32>(h.auxOffset));
  std::fclose(file);
  return result;
}

// The directory is a count followed by 12-byte entries: a type word, then an offset measured from
// the start of the tile, not of the directory. Other types are skipped; of several corner water
// entries the last one stands.
int DamTile_LoadAuxiliaryData(DamTile* tile, FILE* file, U32 offset, U32 directoryOffset) {
  U8 word[4];
  if (!s_bReadAt(file, static_cast<U64>(offset) + directoryOffset, word, 4)) return -22;
  const U32 count = DAM_u32At(word);
  for (U32 i = 0; i < count; i++) {
    U8 entry[DAM_AUX_ENTRY_BYTES];
    if (!s_bReadAt(file, static_cast<U64>(offset) + directoryOffset + 4 + static_cast<U64>(i) * DAM_AUX_ENTRY_BYTES, entry,
                   DAM_AUX_ENTRY_BYTES)) {
      return -22;
    }
    if (DAM_u32At(entry) != DAM_AUX_CORNER_WATER) continue;
    const int result = DamTile_LoadCornerWaterLevel(tile, file, static_cast<U64>(offset) + DAM_u32At(entry + 4));
    if (result != 0) return result;
  }
  return 0;
}

int DamTile_LoadCornerWaterLevel(DamTile* tile, FILE* file, U64 fileOffset) {
  U8 record[DAM_CORNER_WATER_BYTES];
  if (!s_bReadAt(file, fileOffset, record, DAM_CORNER_WATER_BYTES)) return -22;
  s_vApplyCornerWater(tile, record);
  return 0;
}

// Works from the finest level up. The finest radius is half a cell's diagonal; each coarser level
// adds a step larger by the square root of 2 to the radius below it, rounding up. For cell size 8
// and three levels: ceil(5.66) = 6, 6 + 8 = 14, ceil(14 + 11.31) = 26.
void DamTile_SetRadii(DamTile* tile, S32 extraLevels) {
  const S32 last = tile->levels + extraLevels;
  if (extraLevels < 0 || last > DAM_MAX_LEVELS) return;
  double b = static_cast<double>(std::ldexp(static_cast<float>(tile->cellSize), -3) * 0.70710677f);
  for (S32 i = 0; i < extraLevels; i++) b *= 0.7071067932881648;
  // Held inside the s32 range for cell sizes no real tile has.
  auto held = [](double v) { return static_cast<S32>(std::fmin(std::fmax(v, -1073741824.0), 1073741824.0)); };
  tile->radius[last] = held(std::ceil(b * 8.0));
  for (S32 k = last - 1; k >= 1; k--) {
    b *= 1.4142135381698608;
    tile->radius[k] = held(std::ceil(tile->radius[k + 1] + b * 8.0));
  }
}

// The two arrays exist together or not at all: if either allocation fails, both are freed and the
// count stays 0. A count of zero succeeds without arrays.
int DamTile_InitStageInfo(DamTile* tile, int count) {
  if (count == tile->stageCount && (count == 0 || tile->stages != nullptr)) return 1;
  s_vFreeStages(tile);
  tile->stageCount = 0;
  if (count <= 0) return 1;
  tile->stages = static_cast<StageInfo*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(count) * sizeof(StageInfo)));
  tile->stageStates = static_cast<S32*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(count) * sizeof(S32)));
  if (tile->stages == nullptr || tile->stageStates == nullptr) {
    s_vFreeStages(tile);
    return 0;
  }
  std::memset(tile->stages, 0, static_cast<size_t>(count) * sizeof(StageInfo));
  tile->stageCount = static_cast<U16>(count);
  for (int i = 0; i < count; i++) tile->stageStates[i] = DAM_STAGE_NOT_LOADED;
  return 1;
}

void DamTile_ReleaseStageInfo(DamTile* tile) { s_vFreeStages(tile); }

void DamTile_ReleaseTreeData(DamTile* tile) {
  for (int i = 0; i < 2; i++) {
    if (tile->tree[i] != nullptr) DamTree_ReleaseDamTree(tile->tree[i]);
  }
}

// A result of 0 may mean that the load is still under way, so a caller needing the data must check
// the slot's state afterwards. -14 is a block outside the tile, -19 a block that got no slot.
int DamTile_LoadBlock(DamTile* tile, S32 block) {
  if (block < 0 || block >= tile->blockCount) return -14;
  CacheBlock* slot = BlockCache_pSlotOf(tile, block);
  if (slot == nullptr) slot = BlockCache_pAssignSlot(tile, block);
  if (slot->state == DAM_SLOT_ASSIGNED) {
    // Set before the callback runs, so that another request for this block during the load returns
    // 0 instead of starting a second one.
    slot->state = DAM_SLOT_LOADING;
    return DamTile_sLoadBlockCallback(tile->number, block);
  }
  return slot->state == DAM_SLOT_NONE ? -19 : 0;
}

// The first error ends the work, and blocks obtained before it stay in the cache. The stage's
// entry in stageStates is not changed here.
int DoLoadStage(S32 tileNumber, S32 stage) {
  if (tileNumber < 0 || tileNumber >= DAM_MAX_TILES) return -6;
  DamTile* tile = gDatasetMgr.tileObjects[tileNumber];
  if (tile == nullptr) return -6;
  if (stage < 0 || stage >= tile->stageCount) return -14;
  // DamTile_LoadBlock calls whichever callback is installed, so DoLoadBlock is put in for this
  // loop, and each return below has to restore the previous one.
  DamLoadBlockCallback previous = SetLoadBlockCallback(DoLoadBlock);
  const StageInfo& st = tile->stages[stage];
  const U32 first[2] = {st.first0, st.first1};
  const U32 count[2] = {st.count0, st.count1};
  for (int t = 0; t < 2; t++) {
    for (U32 k = 0; k < count[t]; k++) {
      // Stage records name tile block numbers (tree 1's after tree 0's).
      const U64 block = static_cast<U64>(first[t]) + k;
      // A run beyond the tile's blocks ends the stage with -14 at its first block outside.
      if (block >= tile->blockCount) {
        SetLoadBlockCallback(previous);
        return -14;
      }
      if (tile->slots[block] != -1) continue;
      const int result = DamTile_LoadBlock(tile, static_cast<S32>(block));
      if (result != 0) {
        SetLoadBlockCallback(previous);
        return result;
      }
    }
  }
  SetLoadBlockCallback(previous);
  return 0;
}

// Goes back from the last stage and stops at one in use, so 1 means that something was freed, not
// that the requested stage was. With states loaded, in use, loaded, loaded, a request for stage 0
// frees 3 and 2 and stops at 1.
int DamTile_ReleaseStage(DamTile* tile, int stage) {
  if (stage < 0 || stage >= tile->stageCount || tile->stageStates[stage] != DAM_STAGE_LOADED) return 0;
  int released = 0;
  for (int i = tile->stageCount - 1; i >= stage; i--) {
    if (tile->stageStates[i] == DAM_STAGE_IN_USE) break;
    if (tile->stageStates[i] != DAM_STAGE_LOADED) continue;
    for (int t = 0; t < 2; t++) DamTree_ReleaseStage(tile->tree[t], i);
    tile->stageStates[i] = DAM_STAGE_NOT_LOADED;
    released = 1;
  }
  return released;
}

int DamTile_DiscardBlock(CacheBlock* slot) {
  BlockCache_vReleaseBlock(slot);
  return 0;
}

// Every block holding a slot is released, whatever the loaded count says: a block whose load
// failed holds a slot without being counted, and must not keep a pointer to a freed tile.
void DamTile_DiscardAllBlocks(DamTile* tile) {
  // Covers the whole slot table and not just blockCount, which a later load may have lowered.
  for (S32 b = 0; b < DAM_MAX_BLOCKS; b++) {
    CacheBlock* slot = BlockCache_pSlotOf(tile, b);
    if (slot != nullptr) BlockCache_vReleaseBlock(slot);
    tile->slots[b] = -1;
  }
  tile->loadedBlocks = 0;
}

S32 DamTile_ReleaseUnusedBlocks(S32 n) { return n - BlockCache_nReleaseUnused(n); }

// The upper 9 index bits turn around the z axis and the lower 7 tilt away from it, both in steps
// of 2 pi / 512. The tilt stays below 90 degrees, so z is never negative. Index 16448 is turn 128,
// tilt 64: 90 and 45 degrees, about (0, 0.707, 0.707).
void DamTile_InitNormalsTable(void) {
  float c[512], s[512];
  for (int k = 0; k < 512; k++) {
    c[k] = std::cos(static_cast<float>(k) * 0.012271847f);
    s[k] = std::sin(static_cast<float>(k) * 0.012271847f);
  }
  for (int i = 0; i < 512; i++) {
    for (int j = 0; j < 128; j++) {
      float* n = DamTile_sNormTable[(i << 7) | j];
      n[0] = c[i] * s[j];
      n[1] = s[i] * s[j];
      n[2] = c[j];
    }
  }
  DamTile_sNormalTableInited = 1;
}

// Counts 16-bit entries, not bytes, and never shrinks. Growing loses the old contents, since the
// buffer is freed before the new one is requested; a failed request leaves no buffer and size 0.
int DamTile_ResizeNormIdxBuffer(S32 count) {
  if (count > DamTile_sNormIdxBufferSize || DamTile_sNormIdxBuffer == nullptr) {
    if (DamTile_sNormIdxBuffer != nullptr) H_MEMORY_vFree(DamTile_sNormIdxBuffer);
    DamTile_sNormIdxBuffer = nullptr;
    DamTile_sNormIdxBufferSize = 0;
    if (count > 0) DamTile_sNormIdxBuffer = static_cast<U16*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(count) * 2));
    if (DamTile_sNormIdxBuffer != nullptr) DamTile_sNormIdxBufferSize = count;
  }
  return DamTile_sNormIdxBuffer != nullptr ? 1 : 0;
}
