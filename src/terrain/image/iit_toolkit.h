// The image toolkit: the one entry through which the program reads pictures (JPEG, JPEG 2000
// and TPG files, chosen by extension) into rectangles of images it owns, decoding the tiled
// formats at a reduced resolution when the target is much smaller and keeping decoded tiles
// in least-recently-used caches of 16-bit tiles. Every call is made with RES_IIT held.
// Results: 0 success, a negative IIT_ERR_ code on failure.
#pragma once

#include <cstddef>

#include "terrain/image/itl_image.h"

constexpr int IIT_ERR_MEMORY = -1;     // out of memory, or no load buffer
constexpr int IIT_ERR_OPEN = -2;       // the file or its header cannot be read
constexpr int IIT_ERR_TYPE = -3;       // extension not known (JPEG 2000 read: not usable)
constexpr int IIT_ERR_ARGUMENT = -8;   // no such cache, bad count, sizes that do not match
constexpr int IIT_ERR_NOT_TPG = -9;    // not a TPG file, or metadata too old
constexpr int IIT_ERR_DECODE = -11;    // decoding failed, or a file not usable (information)
constexpr int IIT_ERR_METADATA = -14;  // metadata section full, or key absent
constexpr int IIT_ERR_TOO_BIG = -17;   // the load buffer is too small
constexpr int IIT_ERR_NOTHING = -18;   // a TPG read drew nothing
constexpr int IIT_ERR_HEADER = -20;    // a JPEG header, or a TPG tile's stream
constexpr int IIT_ERR_IO = -26;        // a TPG seek or read failed

constexpr int IIT_FILE_NONE = 0;
constexpr int IIT_FILE_JPEG = 1;
constexpr int IIT_FILE_JP2 = 2;
constexpr int IIT_FILE_TPG = 3;

// The longest path stored as a tile name (a longer one is read without a cache).
constexpr size_t IIT_TILE_NAME = 260;

struct ImageInfo {
  S32 width;
  S32 height;
  S32 depth;  // bytes per pixel of the decoded image
};

enum ELoadStatus { eLoadStatus_unloaded = 0, eLoadStatus_loading = 1, eLoadStatus_inMem = 2 };

struct Tile {
  Tile* prev;
  Tile* next;
  ItlImage image;  // tileSize x tileSize, depth 2
  char filename[IIT_TILE_NAME];  // empty: a free entry
  S32 tilePosX;
  S32 tilePosY;
  ELoadStatus status;
};
struct TileCache {
  S32 tileSize;
  Tile* tiles;
  S32 tileCount;
  Tile firstTile;
  Tile lastTile;
};
struct ResamplePlan {
  S32 factor;
  S32 shift;
  float rx;
  float ry;
};

// The bytes of the memory of a cache of `count` tiles of `size` pixels: the entries, then one
// 16-bit pixel block per entry.
constexpr size_t iitCacheBytes(S32 size, S32 count) {
  return static_cast<size_t>(count) * (sizeof(Tile) + static_cast<size_t>(size) * static_cast<size_t>(size) * 2);
}

// What the last iitReadImage did: the plan's factor and cache tile size (0 without a cache),
// tiles decoded and cache hits.
struct IIT_READ_STATS {
  S32 factor;
  S32 cacheTileSize;
  S32 decoded;
  S32 hits;
};

extern U8* gIITLoadBuffer;
extern U32 gIITLoadBufferSize;
extern int gIITInterpMethod;
extern float gIITResamplingThresh;  // half the threshold
extern TileCache* gTileCacheArr;
extern S32 gTileCacheArrCount;
extern IIT_READ_STATS gIITReadStats;

int iitInitToolkit(U8* loadBuffer, U32 loadBufferSize, S32 count, const S32* tileSizes, const S32* tileCounts,
                   void* const* memory);
void iitShutdown(void);
void iitForceFileClose(void);
int iitResizeCache(S32 tileSize, S32 count, void* memory);
int iitEmptyCache(S32 tileSize);
// Accepts 1 <= threshold <= 2 and returns the previous one; else -1.0 and nothing changes.
float iitSetResamplingThreshold(float threshold);
int iitSetInterpolationMethod(int method);
// The target's depth (2 or 3) decides the output format; the rectangles are not changed.
int iitReadImage(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect);
int iitGetImageInfo(const char* path, ImageInfo* info);
// A new image (record and pixels from the pools) holding the source rectangle; null on failure.
ItlImage* iitGetImage(const char* path, const ItlRect* source, S32 width, S32 height, S32 depth);
// Frees an image from iitGetImage.
void iitFreeImage(ItlImage* image);

// The file type by extension (IIT_FILE_...).
int iitFileType(const char* path);

// The pieces, for the readers and their tests.
int InitTileCache(TileCache* cache, S32 tileSize, S32 count, void* memory);
int ResizeCache(TileCache* cache, S32 count, void* memory);
void EmptyCache(TileCache* cache);
void ReleaseTileCache(TileCache* cache);
void BubbleSort(S32* values, S32* companions, S32 n);
// The resampling plan of S into D for a tiled file of tile size T; the cache or null, and the
// source widened to whole tiles in *bounds. maxFactor 0: no limit.
TileCache* iitPlan(S32 tileSize, const ItlRect* source, const ItlRect* target, S32 maxFactor, ResamplePlan* plan,
                   ItlRect* bounds);
int ReadJPGInfo(const char* path, ImageInfo* info);
int ReadJPGImage(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect);
int ReadTpgImage(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect);
int ReadJP2Image(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect);
