// The terrain dataset library's exported interface: one library state, one open dataset, one
// camera, one block cache and one texture link file, reached through plain functions without
// a handle. The only header the 3D chart task and the renderer include. Not thread-safe: every
// call comes from the 3D chart task's thread.
#pragma once

#include "base/types.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_camera.h"
#include "terrain/dam/dam_texture.h"
#include "terrain/dam/dam_txl.h"
#include "terrain/dam/dam_types.h"

extern S32 gDamLibInitialized;
extern DamTxlMgr gTxtLinkMgr;

// Coordinate kinds.
constexpr int DAM_KIND_WORLD = 0;
constexpr int DAM_KIND_DATASET = 1;
constexpr int DAM_KIND_W3D = 3;
// The Z of no value.
constexpr S32 DAM_NO_Z = 0x7FFFFFFF;

int InitDamLib(int loadBufferSize, U8* loadBuffer, int blockCount, int blockSize, U8* blockMemory);
void ShutDownDamLib(void);

int OpenDataset(const char* path);
int DatasetIsOpen(void);
void CloseDataset(void);
void SetDataPath(const char* path);
void GetDataPath(char* path);  // 260 bytes
void GetDatasetExtents(DamRect* rect);
int ReadDatasetExtents(const char* path, DamRect* rect);
void GetDatasetOrigin(double* x, double* y);
void GetDatasetMinMaxZ(double* min, double* max);
double GetDatasetResolution(void);
int GetDatasetTileNum(void);
int GetTileNum(void);
int GetDatasetFormatInfo(unsigned query);

void WorldToDataset(double* x, double* y);
void DatasetToWorld(double* x, double* y);
void DatasetToW3D(double* x, double* y);
void W3DToDataset(double* x, double* y);
void WorldToW3D(double* x, double* y);
void W3DToWorld(double* x, double* y);

int GetTileByPos(double x, double y, int kind);
int GetTilesInRect(const DamRect* rect, int kind, S32* tiles, int max);
int GetTilesInViewFrustum(float maxDistance, S32* tiles, int max);
int TileIsInViewFrustum(int tile, float maxDistance);
// 1 answered (Z 0x7FFFFFFF when the tile has no value there); 0 the tile is not loaded or
// does not answer (Z 0x7FFFFFFF, depth 0); -1 another kind or no tile at the position.
int GetZValue(double x, double y, int kind, S32* z, S32* depth, S32* tile);

int GetTileStatus(int tile);
int GetTileExtents(int tile, DamRect* rect);
int GetTileExtents_Fix(int tile, damFixed* extents);
int GetTileMinMaxZ(int tile, double* min, double* max);
int GetTileMinMaxZ_Fix(int tile, damFixed* min, damFixed* max);
int GetTileGridSize(int tile);
double GetTileGridStep(int tile);
int GetTileDataSize(int tile);
int GetTileStageNum(int tile);
int GetTileLoadedStages(int tile);
int GetTileLoadedBlocks(int tile);
int GetTileBlocks(int tile);
int GetTileFileName(int tile, char* name);
int GetTileName(int tile, char* name);
int GetHMapMinMax(int tile, float* min, float* max);
int TileHasInvalidPoints(int tile);
int GetValidityMap(int tile, DamTexture* texture);

int LoadTile(int tile);
int ReleaseTile(int tile);
int LoadTileStage(int tile, int stage);
int ReleaseTileStage(int tile, int stage);
int GetLoadedTiles(S32* tiles, unsigned max);
int DiscardAllTileBlocks(int tile);
S32 RefineTileMesh(int tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices);
S32 RefineTileStrip(int tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices, S32* indices,
                    S32 maxIndices, S32* indexCount);
S32 RefineTileMesh_Fix(int tile, S32* vertices, S32* water, S32* uv, S32 maxVertices);
S32 RefineTileStrip_Fix(int tile, S32* vertices, S32* water, S32* uv, S32 maxVertices, S32* indices, S32 maxIndices,
                        S32* indexCount);

void* GetTileTexture(int tile);
int SetTileTexture(int tile, void* handle);
int GetTextureInfo(int tile, int kind, DamTextureInfo* info);
int ReadTexture(int tile, int kind, DamTexture* texture);
int LoadHeightMap(const char* path);
int SetHeightMapBits(const U8* bits);
int SetHeightMap(int n, const float* heights, const U8* rgb);

void SetCameraPos(float x, float y, float z);
void SetCameraPos_Fix(damFixed x, damFixed y, damFixed z);
void GetCameraPos(float* x, float* y, float* z);
void GetCameraPos_Fix(damFixed* x, damFixed* y, damFixed* z);
void SetCameraViewDirection(float x, float y, float z);
void GetCameraViewDirection(float* x, float* y, float* z);
void SetScreenError(float error);
float GetScreenError(void);
void SetFieldOfViewParams(float horizontal, float vertical, int distance);
void SetVerticalExageration(float value);
float GetVerticalExageration(void);
void SetLightDir(float x, float y, float z);

int OpenTextureLinkFile(const char* path);
void CloseTextureLinkFile(void);
int GetTextureLink(int tile, int kind, char* name, S32* x, S32* y, S32* w, S32* h);
