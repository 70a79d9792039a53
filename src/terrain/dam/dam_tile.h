// Terrain tile files and the tile object: the 192-byte tile header, the block offset table, the
// stage table and the auxiliary records of a ".dam" file or of a tile inside a ".tdm" supertile
// file, the tile object of a loaded tile, its block and stage operations and the normal table.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "terrain/dam/dam_tree.h"
#include "terrain/dam/dam_types.h"

constexpr U32 DAM_TILE_HEADER_BYTES = 192;
constexpr U32 DAM_STAGE_RECORD_BYTES = 28;
constexpr U32 DAM_AUX_ENTRY_BYTES = 12;
constexpr U32 DAM_CORNER_WATER_BYTES = 16;
constexpr int DAM_MAX_BLOCKS = 1024;
constexpr int DAM_MAX_LEVELS = 23;
constexpr U32 DAM_AUX_CORNER_WATER = 1;
// Texture codecs.
constexpr U16 DAM_CODEC_NONE = 0;
constexpr U16 DAM_CODEC_JP2 = 1;
constexpr U16 DAM_CODEC_JPEG = 2;
// Block flags.
constexpr U8 DAM_BLOCKS_FIXED = 0x01;
constexpr U8 DAM_BLOCKS_ZLIB = 0x02;
// Stage states.
constexpr S32 DAM_STAGE_NOT_LOADED = 1;
constexpr S32 DAM_STAGE_IN_USE = 2;
constexpr S32 DAM_STAGE_LOADED = 3;

// Header bytes 136 .. 191.
struct DamTextureDirectory {
  U32 colourOffset, colourSize;
  U16 colourDim, colourCodec;
  U32 validityOffset, validitySize;
  U32 heightOffset, heightSize;
  U16 heightDim, heightCodec;
  float heightMinZ, heightMaxZ;
  U32 spare;
  U32 shadeOffset, shadeSize;
  U16 shadeDim, shadeCodec;
};

struct TileHeader {
  U8 head[40];
  double minZ, maxZ;
  S32 cornerX[4], cornerY[4];
  float cornerZ[4];
  U16 gridSize;
  U8 levels;
  U8 normals;
  U16 cornerNormal[4];
  U16 blocks[2];
  S32 blockTableOffset;
  U16 blockSize;
  U8 blockFlags;
  U8 stageCount;
  S32 stageTableOffset;
  S32 auxOffset;
  DamTextureDirectory textures;
};

struct StageInfo {
  U32 first0, spare0, count0;
  U32 first1, spare1, count1;
  U32 spare2;
};

struct DamTile {
  S32 number;
  U16 gridSize;
  U16 levels;
  S32 normals;
  damFixed xMin, yMin, xMax, yMax;
  S32 cellSize;
  damFixed minZ, maxZ;
  damFixed centreX, centreY, centreZ;
  DamTree* tree[2];
  StageInfo* stages;
  S32* stageStates;
  U16 stageCount;
  S16 lastUsedStage;
  S32 loadedBlocks;
  S32 blockDataOffset;
  U32* blockOffsets;  // 1024 entries
  U8 blockFlags;
  U16 blockSize;
  U16 blockCount;
  S16 slots[DAM_MAX_BLOCKS];
  U8* validity;
  S32 radius[24];
  void* texture;
  S32 spare;
  DamTextureDirectory textures;
};

extern float (&DamTile_sNormTable)[65536][3];
extern S32 DamTile_sNormalTableInited;
extern U16* DamTile_sNormIdxBuffer;
extern S32 DamTile_sNormIdxBufferSize;

// Decodes the 192 header bytes field by field.
void DamTile_vDecodeHeader(const U8* bytes, TileHeader* header);

// 1 constructed; 0 when a tree cannot be allocated (the object is then destroyed empty).
int DamTile_DamTile(DamTile* tile, S32 number);
void DamTile_Destructor(DamTile* tile);
// 0 loaded; -2 the file cannot be opened; -11 a header beyond the library's limits (grid below
// 2, more than 1024 blocks or 1023 with an offset table, more than 16 stages, levels + extra
// levels above 23, a block larger than the cache's); -22 a header, table or record read short.
int DamTile_LoadDamData(DamTile* tile, const char* path, U32 offset, S32 extraLevels, const damFixed* extents);
int DamTile_ReadTileHeader(const char* path, U32 offset, TileHeader* header);
int DamTile_LoadAuxiliaryData(DamTile* tile, FILE* file, U32 offset, U32 directoryOffset);
int DamTile_LoadCornerWaterLevel(DamTile* tile, FILE* file, U64 fileOffset);
void DamTile_SetRadii(DamTile* tile, S32 extraLevels);
int DamTile_InitStageInfo(DamTile* tile, int count);
void DamTile_ReleaseStageInfo(DamTile* tile);
void DamTile_ReleaseTreeData(DamTile* tile);
int DamTile_LoadBlock(DamTile* tile, S32 block);
int DoLoadStage(S32 tileNumber, S32 stage);
int DamTile_ReleaseStage(DamTile* tile, int stage);
int DamTile_DiscardBlock(CacheBlock* slot);
void DamTile_DiscardAllBlocks(DamTile* tile);
S32 DamTile_ReleaseUnusedBlocks(S32 n);
void DamTile_InitNormalsTable(void);
int DamTile_ResizeNormIdxBuffer(S32 count);
