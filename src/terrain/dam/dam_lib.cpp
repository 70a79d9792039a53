/*
 * Offers plain functions over three global objects: the dataset manager, the camera and the
 * texture link manager. A typical call checks the tile index or fetches the loaded tile object,
 * converts between floating and fixed point where needed, and forwards the work. InitDamLib has to
 * succeed before OpenDataset accepts a path, and a tile has to be loaded before its mesh, textures
 * or heights can be read. Positions come in world coordinates, relative to the dataset origin, or
 * in W3D units, which are relative to the origin and scaled by the camera.
 */
#include "terrain/dam/dam_lib.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "core/service/h_memory.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_query.h"
#include "terrain/dam/dam_refine.h"
#include "terrain/dam/dam_tile.h"

S32 gDamLibInitialized = 0;
DamTxlMgr gTxtLinkMgr;

namespace {

bool s_bValid(int tile) { return tile >= 0 && tile < gDatasetMgr.tileCount; }

DamTile* s_pLoaded(int tile) { return s_bValid(tile) ? gDatasetMgr.tileObjects[tile] : nullptr; }

S32 s_nHeld(S64 v) { return static_cast<S32>(v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : v)); }

// Fixed-point values count eighths: 20 is 2.5.
float s_fFromFixed(S32 v) { return static_cast<float>(v) / 8.0f; }

// Half away from zero.
S64 s_llRound(double v) { return static_cast<S64>(v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5)); }

}  // namespace

int InitDamLib(int loadBufferSize, U8* loadBuffer, int blockCount, int blockSize, U8* blockMemory) {
  if (blockCount > 32766 || gDamLibInitialized) return 0;
  InitCosSinTables();
  DatasetMgr_DatasetMgr(&gDatasetMgr);
  DamCamera_DamCamera(&gDamCamera);
  // Set before the block cache is built, because on failure ShutDownDamLib releases the cache and
  // the manager only if this flag is set.
  gDamLibInitialized = 1;
  const S32 bytes = InitBlockCache(blockCount, blockSize, blockMemory);
  // The cache must report exactly the bytes asked for: 100 blocks of 2048 bytes need 204800. The
  // product is taken in 64 bits so that it cannot wrap to a matching value. A load buffer size of
  // 0 counts as failure.
  if (bytes > 0 && static_cast<S64>(bytes) == static_cast<S64>(blockCount) * blockSize && loadBufferSize != 0) {
    // A load buffer that cannot be had leaves nothing behind either.
    if (InitLoadBuffer(loadBufferSize, loadBuffer)) return 1;
  }
  ShutDownDamLib();
  return 0;
}

// Tiles are destroyed before the block cache goes, since they give their cache slots back. The
// steps outside the flag test run in any case, so a texture link file opened without InitDamLib is
// closed too.
void ShutDownDamLib(void) {
  ReleaseLoadBuffer();
  if (gDamLibInitialized) {
    DatasetMgr_Destructor(&gDatasetMgr);
    gDamLibInitialized = 0;
    ReleaseBlockCache();
  }
  DamTxl_CloseTxlMgr(&gTxtLinkMgr);
  if (DamTile_sNormIdxBuffer != nullptr) H_MEMORY_vFree(DamTile_sNormIdxBuffer);
  DamTile_sNormIdxBuffer = nullptr;
  DamTile_sNormIdxBufferSize = 0;
}

int OpenDataset(const char* path) {
  if (!gDamLibInitialized || path == nullptr) return 0;
  return DatasetMgr_OpenDataset(&gDatasetMgr, path);
}

int DatasetIsOpen(void) { return gDatasetFileName[0] != '\0' ? 1 : 0; }

void CloseDataset(void) { DatasetMgr_CloseDataset(&gDatasetMgr); }

// DatasetMgr_OpenDataset overwrites this path, so set it after opening. File names are appended
// directly, so the closing slash is needed: maps and T01 would give mapsT01.dam. Text beyond 259
// characters is cut off.
void SetDataPath(const char* path) {
  if (path == nullptr) return;
  std::snprintf(gDatasetMgr.dataPath, DAM_PATH, "%s", path);
}

void GetDataPath(char* path) { std::memcpy(path, gDatasetMgr.dataPath, DAM_PATH); }

void GetDatasetExtents(DamRect* rect) {
  const DatasetInfo& h = gDatasetMgr.header;
  *rect = DamRect{h.xMin, h.yMin, h.xMax, h.yMax};
}

int ReadDatasetExtents(const char* path, DamRect* rect) {
  U8 bounds[40];
  if (!DatasetMgr_ReadDatasetBounds(&gDatasetMgr, path, bounds)) return 0;
  *rect = DamRect{DAM_doubleAt(bounds + 8), DAM_doubleAt(bounds + 16), DAM_doubleAt(bounds + 24), DAM_doubleAt(bounds + 32)};
  return 1;
}

void GetDatasetOrigin(double* x, double* y) {
  *x = gDatasetMgr.header.originX;
  *y = gDatasetMgr.header.originY;
}

void GetDatasetMinMaxZ(double* min, double* max) {
  *min = gDatasetMgr.header.minZ;
  *max = gDatasetMgr.header.maxZ;
}

double GetDatasetResolution(void) { return gDatasetMgr.header.resolution; }
int GetDatasetTileNum(void) { return gDatasetMgr.tileCount; }
int GetTileNum(void) { return gDatasetMgr.tileCount; }

// Queries 1 and 2 read bits 8 and 1 of flagsA, while 4, 8 and 16 read the bit of the same value in
// flagsB. With flagsA at 0x0100, query 1 gives 1 and query 2 gives 0. Combined queries such as 12
// give 0.
int GetDatasetFormatInfo(unsigned query) {
  const U16 a = gDatasetMgr.header.flagsA, b = gDatasetMgr.header.flagsB;
  switch (query) {
    case 1: return (a >> 8) & 1;
    case 2: return (a >> 1) & 1;
    case 4:
    case 8:
    case 16: return (b & query) != 0 ? 1 : 0;
    default: return 0;
  }
}

void WorldToDataset(double* x, double* y) {
  *x -= gDatasetMgr.header.originX;
  *y -= gDatasetMgr.header.originY;
}
void DatasetToWorld(double* x, double* y) {
  *x += gDatasetMgr.header.originX;
  *y += gDatasetMgr.header.originY;
}
// A scale of 256 stands for 1.0: with 128 an x of 100 becomes 50.
void DatasetToW3D(double* x, double* y) {
  if (gDamCamera.scale == 256) return;
  *x = *x * gDamCamera.scale / 256.0;
  *y = *y * gDamCamera.scale / 256.0;
}
void W3DToDataset(double* x, double* y) {
  // A scale of 0 has no inverse, so the coordinates are left unchanged instead of being divided by
  // zero.
  if (gDamCamera.scale == 256 || gDamCamera.scale == 0) return;
  *x = *x * 256.0 / gDamCamera.scale;
  *y = *y * 256.0 / gDamCamera.scale;
}
void WorldToW3D(double* x, double* y) {
  WorldToDataset(x, y);
  DatasetToW3D(x, y);
}
// Undoes WorldToW3D in reverse order. The scale has to be removed before the origin is added, or
// the origin would be scaled as well.
void W3DToWorld(double* x, double* y) {
  W3DToDataset(x, y);
  DatasetToWorld(x, y);
}

int GetTileByPos(double x, double y, int kind) {
  if (kind != DAM_KIND_WORLD && kind != DAM_KIND_DATASET) return -1;
  if (kind == DAM_KIND_WORLD) WorldToDataset(&x, &y);
  const double pos[2] = {x, y};
  return DatasetMgr_FindTileByPos(&gDatasetMgr, pos);
}

int GetTilesInRect(const DamRect* rect, int kind, S32* tiles, int max) {
  if (kind != DAM_KIND_WORLD && kind != DAM_KIND_DATASET) return -1;
  U8 bounds[40] = {};
  const double v[4] = {rect->west, rect->south, rect->east, rect->north};
  std::memcpy(bounds + 8, v, sizeof v);
  return DatasetMgr_GetTilesInRect(&gDatasetMgr, bounds, kind, tiles, max);
}

int GetTilesInViewFrustum(float maxDistance, S32* tiles, int max) {
  const S32 m = maxDistance > 0 ? DAM_xToFixed(maxDistance) : 0;
  return DamCamera_GetTilesInViewFrustum(&gDamCamera, m, tiles, max);
}

int TileIsInViewFrustum(int tile, float maxDistance) {
  const S32 m = maxDistance > 0 ? DAM_xToFixed(maxDistance) : 0;
  return DamCamera_TileIsInViewFrustum(&gDamCamera, tile, m);
}

// Returns -1 for an unknown kind or a position without a tile, and then leaves z and depth
// untouched. 0 means that the tile is not loaded or gave no value, with tileOut already naming it.
// 1 means that the mesh answered, but z can still be DAM_NO_Z and has to be tested.
int GetZValue(double x, double y, int kind, S32* z, S32* depth, S32* tileOut) {
  switch (kind) {
    case DAM_KIND_WORLD: WorldToDataset(&x, &y); break;
    case DAM_KIND_DATASET: break;
    case DAM_KIND_W3D: W3DToDataset(&x, &y); break;
    default: return -1;
  }
  const double pos[2] = {x, y};
  const S32 tile = DatasetMgr_FindTileByPos(&gDatasetMgr, pos);
  if (tile < 0) return -1;
  if (tileOut != nullptr) *tileOut = tile;
  DamTile* object = s_pLoaded(tile);
  S32 value = 0, water = 0;
  if (object != nullptr &&
      DamTile_GetMeshValue(object, DAM_xToFixed(x), DAM_xToFixed(y), DAM_POINT_DATASET, &value, &water, nullptr)) {
    if (value == DAM_NO_Z) {
      *z = DAM_NO_Z;
      if (depth != nullptr) *depth = 0;
      return 1;
    }
    // The exaggeration counts eighths, hence the shift by 3: a value of 800 at exaggeration 16,
    // which is twofold, gives 1600. The product is taken in 64 bits and the result held within
    // S32.
    const S64 v = gDamCamera.exaggeration;
    *z = s_nHeld((value * v) >> 3);
    if (depth != nullptr) *depth = s_nHeld((water * v) >> 3);
    return 1;
  }
  *z = DAM_NO_Z;
  if (depth != nullptr) *depth = 0;
  return 0;
}

int GetTileStatus(int tile) {
  if (!s_bValid(tile)) return -1;
  return gDatasetMgr.tileObjects[tile] != nullptr ? 1 : 0;
}

int GetTileExtents(int tile, DamRect* rect) {
  if (!s_bValid(tile)) return 0;
  const TileInfo& t = gDatasetMgr.tiles[tile];
  *rect = DamRect{t.xMin, t.yMin, t.xMax, t.yMax};
  return 1;
}

int GetTileExtents_Fix(int tile, damFixed* e) {
  if (!s_bValid(tile)) return 0;
  if (const DamTile* o = gDatasetMgr.tileObjects[tile]) {
    e[0] = o->xMin, e[1] = o->yMin, e[2] = o->xMax, e[3] = o->yMax;
    return 1;
  }
  const TileInfo& t = gDatasetMgr.tiles[tile];
  const double v[4] = {t.xMin, t.yMin, t.xMax, t.yMax};
  // For a tile that is not loaded the extents are cut toward zero to whole units and then counted
  // in eighths: 12.7 becomes 12, then 96. The limit of 1e15 keeps the conversion and the
  // multiplication within 64 bits before s_nHeld narrows the value.
  for (int i = 0; i < 4; i++) e[i] = std::isfinite(v[i]) ? s_nHeld(8 * static_cast<S64>(std::fmax(-1e15, std::fmin(1e15, std::trunc(v[i]))))) : 0;
  return 1;
}

int GetTileMinMaxZ(int tile, double* min, double* max) {
  if (!s_bValid(tile)) return 0;
  *min = gDatasetMgr.tiles[tile].minZ;
  *max = gDatasetMgr.tiles[tile].maxZ;
  return 1;
}

int GetTileMinMaxZ_Fix(int tile, damFixed* min, damFixed* max) {
  const DamTile* o = s_pLoaded(tile);
  if (o == nullptr) return 0;
  *min = o->minZ;
  *max = o->maxZ;
  return 1;
}

int GetTileGridSize(int tile) { return s_bValid(tile) ? gDatasetMgr.tiles[tile].gridSize : 0; }
double GetTileGridStep(int tile) { return s_bValid(tile) ? gDatasetMgr.tiles[tile].gridStep : 0; }
int GetTileDataSize(int tile) { return s_bValid(tile) ? gDatasetMgr.tiles[tile].dataSize : 0; }
int GetTileStageNum(int tile) {
  const DamTile* o = s_pLoaded(tile);
  return o != nullptr ? o->stageCount : -1;
}
int GetTileLoadedStages(int tile) { return s_bValid(tile) ? DatasetMgr_GetTileLoadedStages(&gDatasetMgr, tile) : -1; }
int GetTileLoadedBlocks(int tile) { return s_bValid(tile) ? DatasetMgr_GetTileLoadedBlocks(&gDatasetMgr, tile) : -1; }
int GetTileBlocks(int tile) { return s_bValid(tile) ? DatasetMgr_GetTileBlocks(&gDatasetMgr, tile) : -1; }

// The buffer must hold DAM_PATH bytes. A path that does not fit comes back as an empty name, still
// with a result of 1.
int GetTileFileName(int tile, char* name) {
  if (!s_bValid(tile)) return 0;
  U32 offset = 0;
  DatasetMgr_GetTileFileInfo(&gDatasetMgr, tile, name, &offset);
  return 1;
}

int GetTileName(int tile, char* name) {
  if (!s_bValid(tile)) return 0;
  std::memcpy(name, gDatasetMgr.tiles[tile].name, sizeof gDatasetMgr.tiles[tile].name);
  return 1;
}

int GetHMapMinMax(int tile, float* min, float* max) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_GetHMapMinMax(o, min, max) : 0;
}

int TileHasInvalidPoints(int tile) {
  const DamTile* o = s_pLoaded(tile);
  return o != nullptr && o->textures.validityOffset != 0 ? 1 : 0;
}

int GetValidityMap(int tile, DamTexture* texture) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_GetValidityMap(o, texture) : 0;
}

int LoadTile(int tile) { return s_bValid(tile) ? DatasetMgr_LoadTile(&gDatasetMgr, tile) : 0; }
// A valid tile that is not loaded gives 1; 0 means a bad index or a stage in use.
int ReleaseTile(int tile) { return s_bValid(tile) ? DatasetMgr_ReleaseTile(&gDatasetMgr, tile) : 0; }
int LoadTileStage(int tile, int stage) { return s_pLoaded(tile) != nullptr ? DatasetMgr_LoadTileStage(&gDatasetMgr, tile, stage) : 0; }
int ReleaseTileStage(int tile, int stage) { return s_bValid(tile) ? DatasetMgr_ReleaseTileStage(&gDatasetMgr, tile, stage) : 0; }

// Returns the number of loaded tiles, not the number written: with 5 loaded and a max of 2 it
// writes 2 and returns 5, so the caller can see that the array was too small.
int GetLoadedTiles(S32* tiles, unsigned max) {
  if (gDatasetMgr.loadedTiles <= 0) return 0;
  unsigned n = 0;
  for (S32 i = 0; i < gDatasetMgr.tileCount && n < max; i++) {
    if (gDatasetMgr.tileObjects[i] != nullptr) tiles[n++] = i;
  }
  return gDatasetMgr.loadedTiles;
}

int DiscardAllTileBlocks(int tile) {
  if (!s_bValid(tile)) return -1;
  DatasetMgr_DiscardAllTileBlocks(&gDatasetMgr, tile);
  return 0;
}

S32 RefineTileMesh(int tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_RefineTileMesh(o, vertices, normals, water, uv, maxVertices) : 0;
}
S32 RefineTileStrip(int tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices, S32* indices,
                    S32 maxIndices, S32* indexCount) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_RefineTileStrip(o, vertices, normals, water, uv, maxVertices, indices, maxIndices, indexCount) : 0;
}
S32 RefineTileMesh_Fix(int tile, S32* vertices, S32* water, S32* uv, S32 maxVertices) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_RefineTileMesh_Fix(o, vertices, water, uv, maxVertices) : 0;
}
S32 RefineTileStrip_Fix(int tile, S32* vertices, S32* water, S32* uv, S32 maxVertices, S32* indices, S32 maxIndices,
                        S32* indexCount) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_RefineTileStrip_Fix(o, vertices, water, uv, maxVertices, indices, maxIndices, indexCount) : 0;
}

void* GetTileTexture(int tile) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? o->texture : nullptr;
}
int SetTileTexture(int tile, void* handle) {
  DamTile* o = s_pLoaded(tile);
  if (o == nullptr) return 0;
  o->texture = handle;
  return 1;
}
int GetTextureInfo(int tile, int kind, DamTextureInfo* info) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_GetTextureInfo(o, kind, info) : 0;
}
int ReadTexture(int tile, int kind, DamTexture* texture) {
  DamTile* o = s_pLoaded(tile);
  return o != nullptr ? DamTile_ReadTexture(o, kind, texture) : 0;
}

// The map is filled with 255 first, so a file that ends early leaves the rest at 255 and still
// gives 1. A file that cannot be opened gives 0, but the previous colours are gone by then.
int LoadHeightMap(const char* path) {
  std::memset(gHeightColorMap, 255, sizeof gHeightColorMap);
  FILE* file = path != nullptr ? HOSTFS_fopen(path, "rb") : nullptr;
  if (file == nullptr) return 0;
  const size_t n = std::fread(gHeightColorMap, 1, sizeof gHeightColorMap, file);
  (void)n;
  std::fclose(file);
  return 1;
}

int SetHeightMapBits(const U8* bits) {
  if (bits == nullptr) return 0;
  std::memcpy(gHeightColorMap, bits, sizeof gHeightColorMap);
  return 1;
}

// Takes n + 1 ascending boundaries in z and n colours in rgb. Heights below zero map to levels
// from 0 up to 127, the others to 128 up to 255. Boundaries -100, 0 and 200 give levels 0, 128 and
// 255, so the first colour fills entries 255 down to 128 and the second 127 down to 0.
int SetHeightMap(int n, const float* z, const U8* rgb) {
  if (n < 1 || n > 256 || z == nullptr || rgb == nullptr) return 0;
  // The negated comparisons refuse NaN as well, and ends other than zero keep the divisions below
  // defined.
  if (!(z[0] < 0) || !(z[n] > 0)) return 0;
  int level[257];
  for (int i = 0; i <= n; i++) {
    double v;
    if (z[i] < 0) v = (static_cast<double>(z[i]) - z[0]) * 127.0 / std::fabs(static_cast<double>(z[0]));
    else v = 128.0 + static_cast<double>(z[i]) * 127.0 / std::fabs(static_cast<double>(z[n]));
    level[i] = static_cast<int>(static_cast<U64>(s_llRound(v)) & 0xFF);
  }
  int j = 0;
  for (int L = 0; L <= 255; L++) {
    // At 255 the loop would run on to the last band, since no level exceeds 255. Skipping it gives
    // the top level the same band as 254.
    if (L < 255) {
      while (j < n - 1 && level[j + 1] <= L) j++;
    }
    std::memcpy(gHeightColorMap[255 - L], rgb + 3 * j, 3);
  }
  return 1;
}

void SetCameraPos(float x, float y, float z) {
  gDamCamera.posX = DAM_xToFixed(x);
  gDamCamera.posY = DAM_xToFixed(y);
  gDamCamera.posZ = DAM_xToFixed(z);
}
void SetCameraPos_Fix(damFixed x, damFixed y, damFixed z) {
  gDamCamera.posX = x;
  gDamCamera.posY = y;
  gDamCamera.posZ = z;
}
void GetCameraPos(float* x, float* y, float* z) {
  *x = s_fFromFixed(gDamCamera.posX);
  *y = s_fFromFixed(gDamCamera.posY);
  *z = s_fFromFixed(gDamCamera.posZ);
}
void GetCameraPos_Fix(damFixed* x, damFixed* y, damFixed* z) {
  *x = gDamCamera.posX;
  *y = gDamCamera.posY;
  *z = gDamCamera.posZ;
}
void SetCameraViewDirection(float x, float y, float z) { DamCamera_SetViewDirection(&gDamCamera, x, y, z); }
void GetCameraViewDirection(float* x, float* y, float* z) {
  *x = static_cast<float>(gDamCamera.dirX) / 64.0f;
  *y = static_cast<float>(gDamCamera.dirY) / 64.0f;
  *z = static_cast<float>(gDamCamera.dirZ) / 64.0f;
}
void SetScreenError(float error) { gDamCamera.screenError = DAM_xToFixed(error); }
float GetScreenError(void) { return s_fFromFixed(gDamCamera.screenError); }

void SetFieldOfViewParams(float horizontal, float vertical, int distance) {
  if (!(horizontal > 0 && horizontal < 170 && vertical > 0 && vertical < 170)) return;
  // 0.7111111 is 256 / 360, which halves the angle and turns degrees into the 512 steps of the
  // cosine table. 90 degrees give 64 steps, or 45 degrees.
  gDamCamera.halfFovH = static_cast<S32>(s_llRound(horizontal * 0.7111111) % 512);
  gDamCamera.halfFovV = static_cast<S32>(s_llRound(vertical * 0.7111111) % 512);
  // 0.008726646 is pi / 360 and gives the half angle in radians. At 90 degrees its tangent is 1,
  // so a distance of 320 stays 320.
  const float proj = static_cast<float>(distance) / std::tan(horizontal * 0.008726646f);
  gDamCamera.projDistance = DAM_xToFixed(proj);
}

// Values up to 0.1, negative ones and NaN fall back to 8, which is 1.0 and leaves heights
// unscaled.
void SetVerticalExageration(float value) { gDamCamera.exaggeration = value > 0.1f ? DAM_xToFixed(value) : 8; }
float GetVerticalExageration(void) { return s_fFromFixed(gDamCamera.exaggeration); }
void SetLightDir(float x, float y, float z) { DamCamera_SetLightDir(&gDamCamera, x, y, z); }

int OpenTextureLinkFile(const char* path) { return DamTxl_OpenTxlMgr(&gTxtLinkMgr, path, 0); }
void CloseTextureLinkFile(void) { DamTxl_CloseTxlMgr(&gTxtLinkMgr); }

// The name buffer needs 17 bytes, 16 from the entry and one for the terminator. On a result of 0
// the outputs stay untouched.
int GetTextureLink(int tile, int kind, char* name, S32* x, S32* y, S32* w, S32* h) {
  if (gTxtLinkMgr.file == nullptr) return 0;
  DamTxlEntry e;
  if (!DamTxl_GetEntry(&gTxtLinkMgr, kind, tile, &e)) return 0;
  std::memcpy(name, e.name, 16);
  name[16] = '\0';
  *x = e.left;
  *y = e.top;
  *w = e.width;
  *h = e.height;
  return 1;
}
