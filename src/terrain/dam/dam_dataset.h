// The dataset manager: the one open terrain dataset, read from its info file (header, tile
// table, tile file table, supertile table), its tile files, tiles by position and rectangle,
// and the tile objects of loaded tiles.
#pragma once

#include "base/types.h"
#include "terrain/dam/dam_types.h"

struct DamTile;

constexpr U32 DAM_INFO_HEADER_BYTES = 112;
constexpr U32 DAM_TILE_INFO_BYTES = 80;
constexpr U32 DAM_TILE_FILE_BYTES = 8;
constexpr U32 DAM_SUPERTILE_BYTES = 64;
constexpr int DAM_MAX_TILES = 16384;  // at most 16383 open
constexpr int DAM_MAX_SUPERTILES = 4096;
constexpr int DAM_PATH = 260;

struct DatasetInfo {
  U8 head[8];
  double xMin, yMin, xMax, yMax;
  char tag[8];
  double originX, originY;
  float minZ, maxZ;
  U8 spare[8];
  double resolution;
  S32 tileCount;
  U16 flagsA, flagsB;
  U16 supertileColumns, supertileRows;
  U32 tileTableOffset, tileFileTableOffset, supertileTableOffset;
};

struct TileInfo {
  char name[16];  // terminated within the 16 bytes
  U8 spare[8];
  double xMin, yMin, xMax, yMax;
  float minZ, maxZ;
  double gridStep;
  U16 gridSize;
  U16 stages;
  S32 dataSize;
};

struct TileInfoFix {
  damFixed xMin, yMin, xMax, yMax, minZ, maxZ;
  U8 initialised;
};
typedef TileInfoFix SupertileInfoFix;

struct TileFileInfo {
  U16 spare;
  U16 supertile;
  U32 offset;
};

struct SupertileInfo {
  U8 spare[8];
  double xMin, yMin, xMax, yMax;
  char name[8];  // 8 characters fill it without a terminator
  float minZ, maxZ;
  U16 bias;
  U16 count;
  S32 first;
};

struct DatasetMgr {
  S32 open;
  char dataPath[DAM_PATH];
  S32 tileCount;
  TileInfo tiles[DAM_MAX_TILES];
  TileInfoFix tilesFix[DAM_MAX_TILES];
  // The only member the leak check reads (the manager lives in a mapping of its own): another
  // pointer to an allocation needs its own H_REGION_vScanForLeaks.
  DamTile* tileObjects[DAM_MAX_TILES];
  S32 loadedTiles;
  DatasetInfo header;
  damFixed originFix[2];
  TileFileInfo tileFiles[DAM_MAX_TILES];
  SupertileInfo supertiles[DAM_MAX_SUPERTILES];
  SupertileInfoFix supertilesFix[DAM_MAX_SUPERTILES];
  S32 supertileCount;
};

extern DatasetMgr& gDatasetMgr;
extern char gDatasetFileName[DAM_PATH];

// Decoders of the on-disk records (field by field, little-endian).
void DatasetMgr_vDecodeHeader(const U8* bytes, DatasetInfo* info);
void DatasetMgr_vDecodeTileInfo(const U8* bytes, TileInfo* info);
void DatasetMgr_vDecodeSupertile(const U8* bytes, SupertileInfo* info);
// The version tag test: "DNV" and not below "DNV200a0".
int DatasetMgr_bTagAccepted(const char* tag);

void DatasetMgr_DatasetMgr(DatasetMgr* mgr);
void DatasetMgr_Destructor(DatasetMgr* mgr);
void DatasetMgr_CloseDataset(DatasetMgr* mgr);
void DatasetMgr_InitDatasetInfo(DatasetMgr* mgr);
// 1 open; 0 for an unreadable or refused file (a bad tag, 16384 tiles or more or a negative
// count, more than 4096 supertiles, a table read short, a supertile whose tiles leave the tile
// table, a tile file entry naming no supertile, a resolution not above 0).
int DatasetMgr_OpenDataset(DatasetMgr* mgr, const char* path);
int DatasetMgr_ReadDatasetBounds(DatasetMgr* mgr, const char* path, U8* bounds40);
void DatasetMgr_GetTileFileInfo(DatasetMgr* mgr, S32 tile, char* name, U32* offset);
S32 DatasetMgr_GetTileSuperTileId(DatasetMgr* mgr, S32 tile);
S32 DatasetMgr_FindTileByPos(DatasetMgr* mgr, const double* pos);
S32 DatasetMgr_GetTilesInRect(DatasetMgr* mgr, const U8* bounds40, int kind, S32* tiles, S32 max);
void DatasetMgr_InitTileInfoFix(DatasetMgr* mgr, S32 tile);
void DatasetMgr_InitSupertileInfoFix(DatasetMgr* mgr, S32 supertile);
int DatasetMgr_LoadTile(DatasetMgr* mgr, S32 tile);
// The result of the last DatasetMgr_LoadTile's tile loader (0, or its negative code).
extern S32 gDatasetMgrLastLoadResult;
int DatasetMgr_ReleaseTile(DatasetMgr* mgr, S32 tile);
void DatasetMgr_ReleaseAllTileInfo(DatasetMgr* mgr);
int DatasetMgr_LoadTileStage(DatasetMgr* mgr, S32 tile, S32 stage);
int DatasetMgr_ReleaseTileStage(DatasetMgr* mgr, S32 tile, S32 stage);
S32 DatasetMgr_GetTileLoadedStages(DatasetMgr* mgr, S32 tile);
S32 DatasetMgr_GetTileLoadedSize(DatasetMgr* mgr, S32 tile);
S32 DatasetMgr_GetTileLastUsedStage(DatasetMgr* mgr, S32 tile);
S32 DatasetMgr_GetTileLoadedBlocks(DatasetMgr* mgr, S32 tile);
S32 DatasetMgr_GetTileBlocks(DatasetMgr* mgr, S32 tile);
void DatasetMgr_DiscardAllTileBlocks(DatasetMgr* mgr, S32 tile);
