// The image toolkit's operations, its tile caches, the resampling plan and the cached tiled
// read shared by the TPG and JPEG 2000 readers.
#include "terrain/image/iit_toolkit.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/service/h_memory.h"
#include "terrain/image/iit_jp2.h"
#include "terrain/image/iit_jpeg.h"
#include "terrain/image/tpg_file.h"

// Reads JPEG, JPEG 2000 and TPG pictures into a rectangle of a caller's image, picking the reader
// by extension. Every read decodes into the one shared load buffer and is then copied with
// itlCopyImage, so iitInitToolkit must come first and two reads cannot overlap. JPEG is decoded
// whole; the tiled formats go through s_tiledRead, where iitPlan chooses a power-of-two reduction
// and looks for a cache of the reduced tile size. With such a cache the tiles pass through
// s_loadTile and stay for later reads; without one s_direct decodes just the wanted rectangle.
U8* gIITLoadBuffer = nullptr;
U32 gIITLoadBufferSize = 0;
int gIITInterpMethod = ITL_NEAREST;
// Half the public threshold: 0.65 here is reported as 1.3 by iitSetResamplingThreshold.
float gIITResamplingThresh = 0.65f;
TileCache* gTileCacheArr = nullptr;
// Counts only the records InitTileCache has accepted, so s_releaseAll never walks into one that
// was not set up.
S32 gTileCacheArrCount = 0;
IIT_READ_STATS gIITReadStats = {};

namespace {

constexpr S32 MAX_TILES = 1000;
// libjpeg scales by 1/8 at most; larger TPG reductions are left to the copy.
constexpr S32 TPG_MAX_FACTOR = 8;

// Needs no end-of-list tests because real tiles always lie between the firstTile and lastTile
// sentinels. The links of t itself go stale until s_insertAfter sets them again.
void s_unlink(Tile* t) {
  t->prev->next = t->next;
  t->next->prev = t->prev;
}
void s_insertAfter(Tile* at, Tile* t) {
  t->prev = at;
  t->next = at->next;
  at->next->prev = t;
  at->next = t;
}

// A null tiles pointer marks a slot that got no memory or was released; such a slot counts as no
// cache at all, and the reads fall back to direct decoding.
TileCache* s_findCache(S32 tileSize) {
  for (S32 i = 0; i < gTileCacheArrCount; i++) {
    if (gTileCacheArr[i].tileSize == tileSize && gTileCacheArr[i].tiles != nullptr) return &gTileCacheArr[i];
  }
  return nullptr;
}

// Frees only the array of records. The tile memory was handed in by the caller of iitInitToolkit
// and remains the caller's.
void s_releaseAll(void) {
  for (S32 i = 0; i < gTileCacheArrCount; i++) ReleaseTileCache(&gTileCacheArr[i]);
  if (gTileCacheArr != nullptr) H_MEMORY_vFree(gTileCacheArr);
  gTileCacheArr = nullptr;
  gTileCacheArrCount = 0;
}

// Either all n caches are set up or none remain. With n of zero or less it succeeds without
// caches, and every tiled read is then decoded directly.
int s_initCaches(const S32* sizes, const S32* counts, void* const* memory, S32 n) {
  gTileCacheArrCount = 0;
  if (n <= 0) return 0;
  const U64 bytes = static_cast<U64>(n) * sizeof(TileCache);
  if (bytes > H_MEMORY_MAX_BLOCK) return IIT_ERR_MEMORY;
  gTileCacheArr = static_cast<TileCache*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(bytes)));
  if (gTileCacheArr == nullptr) return IIT_ERR_MEMORY;
  // InitTileCache leaves a record untouched when its memory is null, so the zeroes are what make
  // s_findCache skip that slot.
  std::memset(static_cast<void*>(gTileCacheArr), 0, static_cast<size_t>(bytes));
  for (S32 i = 0; i < n; i++) {
    // The record is set up in its final place: its first and last tiles point back at the
    // sentinels inside it, so a TileCache must not be copied or moved afterwards.
    const int result = InitTileCache(&gTileCacheArr[i], sizes[i], counts[i], memory[i]);
    if (result != 0) {
      s_releaseAll();
      return result;
    }
    gTileCacheArrCount++;
  }
  return 0;
}

// What a tiled reader does with one file: TPG or JPEG 2000.
struct TILED {
  bool tpg;
  S32 width, height, bpp, tileSize;
};

// Decodes the reduced rectangle (x, y, w, h) of the file at factor f into image (load
// buffer): 0 decoded, 1 no data (TPG), a negative code on failure.
int s_decode(const TILED& file, ItlImage* image, S32 x, S32 y, S32 w, S32 h, S32 factor) {
  if (file.tpg) {
    ItlRect region{x * factor, y * factor, w * factor, h * factor};
    int hasData = 0;
    if (!TpgDecompress(image, &region, factor, &hasData)) return IIT_ERR_DECODE;
    return hasData ? 0 : 1;
  }
  ItlRect region{x, y, w, h};
  return JwDecompress(image, &region, factor) ? 0 : IIT_ERR_DECODE;
}

// The load buffer holds the decoded pixels (and, for JPEG 2000, the file at its end).
bool s_fits(const TILED& file, S64 w, S64 h) {
  // Multiplied in 64 bits so that a large picture cannot wrap round and appear to fit.
  const U64 bytes = static_cast<U64>(w) * static_cast<U64>(h) * static_cast<U64>(file.bpp);
  const U64 held = file.tpg ? 0 : gDecompMemInput.size;
  return bytes + held <= gIITLoadBufferSize;
}

// One tile through a cache: 0 with *out, 1 no data, or a negative code. A failure leaves the
// cache as it was.
int s_loadTile(TileCache* cache, const char* path, const TILED& file, const ResamplePlan& plan, S32 x, S32 y, S32 w,
               S32 h, Tile** out) {
  *out = nullptr;
  for (Tile* t = cache->firstTile.next; t != &cache->lastTile && t->filename[0] != '\0'; t = t->next) {
    if (t->tilePosX != x || t->tilePosY != y || std::strcmp(t->filename, path) != 0) continue;
    // A hit moves to the front, so the entry before lastTile is always the one unused for longest,
    // or a free one.
    if (cache->firstTile.next != t) {
      s_unlink(t);
      s_insertAfter(&cache->firstTile, t);
    }
    gIITReadStats.hits++;
    *out = t;
    return 0;
  }
  // The victim is taken out before decoding, but its name and pixels stay intact until the decode
  // has succeeded.
  Tile* victim = cache->lastTile.prev;
  if (victim == &cache->firstTile) return IIT_ERR_MEMORY;
  s_unlink(victim);
  int result = 0;
  if (w < 1 || h < 1 || w > cache->tileSize || h > cache->tileSize) {
    result = IIT_ERR_DECODE;
  } else if (!s_fits(file, w, h)) {
    result = IIT_ERR_TOO_BIG;
  } else {
    // w and h are at most 4096 here through the cache's tile size, so the product fits in 32 bits.
    ItlImage decoded{gIITLoadBuffer, w, h, file.bpp, static_cast<U32>(w * h * file.bpp)};
    result = s_decode(file, &decoded, x, y, w, h, plan.factor);
    if (result == 0) {
      gIITReadStats.decoded++;
      // A tile at the right or bottom edge of the picture fills only part of the block; clearing
      // first keeps the previous tile's pixels out of the rest.
      std::memset(victim->image.data, 0, victim->image.imageSize);
      // Fits because s_tiledRead drops the cache for paths of IIT_TILE_NAME characters or more.
      std::strcpy(victim->filename, path);
      victim->tilePosX = x;
      victim->tilePosY = y;
      const ItlRect r{0, 0, w, h};
      itlCopyImage(&decoded, &victim->image, &r, &r, gIITInterpMethod);
      s_insertAfter(&cache->firstTile, victim);
      *out = victim;
      return 0;
    }
  }
  // Without new pixels the victim returns to the end under its old name. An empty TPG tile also
  // comes this way, so it is not remembered and is asked for again on the next read.
  s_insertAfter(cache->lastTile.prev, victim);
  return result;
}

// Decodes the source rectangle in one piece at the planned factor and stretches all of it over d.
// For TPG every failure becomes IIT_ERR_NOTHING, while JPEG 2000 tells a buffer that is too small
// from a failed decode.
int s_direct(const char* path, const TILED& file, const ResamplePlan& plan, ItlImage* target, const ItlRect& s,
             const ItlRect& d) {
  (void)path;
  const S32 w = s.width >> plan.shift, h = s.height >> plan.shift;
  if (w < 1 || h < 1) return file.tpg ? IIT_ERR_NOTHING : IIT_ERR_DECODE;
  if (!s_fits(file, w, h)) return file.tpg ? IIT_ERR_NOTHING : IIT_ERR_TOO_BIG;
  ItlImage decoded{gIITLoadBuffer, w, h, file.bpp, static_cast<U32>(w * h * file.bpp)};
  int result;
  if (file.tpg) {
    const ItlRect region = s;
    int hasData = 0;
    // The test groups as (decoded && hasData) ? 0 : error, and hasData is read only after the call
    // has set it.
    result = TpgDecompress(&decoded, &region, plan.factor, &hasData) && hasData ? 0 : IIT_ERR_NOTHING;
  } else {
    const ItlRect region{s.left >> plan.shift, s.top >> plan.shift, w, h};
    result = JwDecompress(&decoded, &region, plan.factor) ? 0 : IIT_ERR_DECODE;
  }
  if (result != 0) return result;
  itlCopyImage(&decoded, target, nullptr, &d, gIITInterpMethod);
  return 0;
}

// The cached tiled read of an open file.
int s_tiledRead(const char* path, const TILED& file, ItlImage* target, ItlRect s, ItlRect d) {
  // An image without pixels stands in for the file, so that the rectangles can be checked against
  // its size before anything is decoded.
  const ItlImage pseudo{nullptr, file.width, file.height, file.bpp, 0};
  if (!itlCheckRects(&pseudo, target, &s, &d)) return file.tpg ? IIT_ERR_NOTHING : 0;
  ResamplePlan plan;
  ItlRect b;
  TileCache* cache = iitPlan(file.tileSize, &s, &d, file.tpg ? TPG_MAX_FACTOR : 0, &plan, &b);
  if (std::strlen(path) >= IIT_TILE_NAME) cache = nullptr;
  gIITReadStats.factor = plan.factor;
  gIITReadStats.cacheTileSize = cache != nullptr ? cache->tileSize : 0;
  if (cache == nullptr) return s_direct(path, file, plan, target, s, d);

  const S64 T = file.tileSize;
  // An axis that keeps its size is mapped with whole numbers alone; only a scaled axis goes
  // through the ratio and its rounding.
  const bool sameX = s.width == d.width, sameY = s.height == d.height;
  const double rx = sameX ? 1.0 : static_cast<double>(static_cast<float>(d.width) / static_cast<float>(s.width));
  const double ry = sameY ? 1.0 : static_cast<double>(static_cast<float>(d.height) / static_cast<float>(s.height));
  // The offset that makes a source position p land at ox + p * rx in the target.
  const double ox = d.left - rx * s.left, oy = d.top - ry * s.top;
  int result = 0;
  bool drawn = false;
  // Walks the tile grid in full-size pixels; b starts and ends on tile borders, and positions are
  // reduced only when handed to s_loadTile.
  for (S64 y = b.top; y < static_cast<S64>(b.top) + b.height; y += T) {
    for (S64 x = b.left; x < static_cast<S64>(b.left) + b.width; x += T) {
      // The last tile is cut at the picture's edge: with a width of 1300 and tiles of 512, the
      // tile at 1024 is 276 wide.
      const S64 width = (x + T < file.width ? x + T : file.width) - x;
      const S64 height = (y + T < file.height ? y + T : file.height) - y;
      Tile* tile = nullptr;
      const int loaded = s_loadTile(cache, path, file, plan, static_cast<S32>(x >> plan.shift),
                                    static_cast<S32>(y >> plan.shift), static_cast<S32>(width >> plan.shift),
                                    static_cast<S32>(height >> plan.shift), &tile);
      if (loaded == 1) continue;  // a TPG tile without data
      if (loaded < 0) {
        // TPG stops at the first failing tile, and the tile's own code is returned only if
        // something was already drawn.
        if (file.tpg) return drawn ? loaded : IIT_ERR_NOTHING;
        result = IIT_ERR_DECODE;
        break;  // the next row of tiles
      }
      result = 0;
      // The part of the source rectangle inside this tile. With s from 700 to 1100 and tiles of
      // 512, the first tile gives 700 with width 324 and the second 1024 with width 76.
      const S64 ix = x > s.left ? x : s.left, iy = y > s.top ? y : s.top;
      const S64 iw = (static_cast<S64>(s.left) + s.width < x + T ? static_cast<S64>(s.left) + s.width : x + T) - ix;
      const S64 ih = (static_cast<S64>(s.top) + s.height < y + T ? static_cast<S64>(s.top) + s.height : y + T) - iy;
      ItlRect t;
      if (sameX) {
        t.left = static_cast<S32>(d.left - s.left + ix);
        t.width = static_cast<S32>(iw);
      } else {
        // Both edges are rounded by the same formula, and the width is their difference, so
        // neighbouring tiles meet without gap or overlap. At ratio 0.3 and tiles of 256 the edges
        // fall at 0, 77 and 154.
        t.left = static_cast<S32>(ox + 0.5 + static_cast<double>(ix) * rx);
        t.width = static_cast<S32>(ox + 0.5 + static_cast<double>(ix + iw) * rx) - t.left;
      }
      if (sameY) {
        t.top = static_cast<S32>(d.top - s.top + iy);
        t.height = static_cast<S32>(ih);
      } else {
        t.top = static_cast<S32>(oy + 0.5 + static_cast<double>(iy) * ry);
        t.height = static_cast<S32>(oy + 0.5 + static_cast<double>(iy + ih) * ry) - t.top;
      }
      // Keeps the piece inside the target when rounding carries its right or bottom edge past the
      // border.
      if (static_cast<S64>(t.left) + t.width > target->width) t.width = target->width - t.left;
      if (static_cast<S64>(t.top) + t.height > target->height) t.height = target->height - t.top;
      // Position within the tile, in reduced pixels: for the tile at 512, a start of 700 at shift
      // 2 is (700 - 512) >> 2 = 47.
      const ItlRect src{static_cast<S32>((ix - x) >> plan.shift), static_cast<S32>((iy - y) >> plan.shift),
                        static_cast<S32>(iw >> plan.shift), static_cast<S32>(ih >> plan.shift)};
      itlCopyImage(&tile->image, target, &src, &t, gIITInterpMethod);
      drawn = true;
    }
  }
  if (file.tpg) return drawn ? 0 : IIT_ERR_NOTHING;
  return result;
}

int s_readTpgInfo(const char* path, TpgInfo* info) {
  if (!TpgOpen(path)) return IIT_ERR_DECODE;
  const int ok = TpgGetInfo(info);
  TpgClose();
  return ok ? 0 : IIT_ERR_DECODE;
}

bool s_targetOk(const ItlImage* target) {
  return target != nullptr && target->data != nullptr && target->width > 0 && target->height > 0 &&
         (target->depth == 2 || target->depth == 3);
}

}  // namespace

// Looks at what follows the last dot, ignoring case. Without a dot the whole path is compared, so
// a file named just "jpg" counts as JPEG.
int iitFileType(const char* path) {
  if (path == nullptr || path[0] == '\0') return IIT_FILE_NONE;
  const char* dot = std::strrchr(path, '.');
  const char* ext = dot != nullptr ? dot + 1 : path;
  if (strcasecmp(ext, "jpg") == 0 || strcasecmp(ext, "jpeg") == 0 || strcasecmp(ext, "g1") == 0) return IIT_FILE_JPEG;
  if (strcasecmp(ext, "jp2") == 0 || strcasecmp(ext, "g2") == 0) return IIT_FILE_JP2;
  if (strcasecmp(ext, "tpg") == 0) return IIT_FILE_TPG;
  return IIT_FILE_NONE;
}

// Splits the caller's memory, iitCacheBytes long, into the entries followed by their pixel blocks.
// The count is checked even when memory is null, which otherwise succeeds and leaves the slot
// unused. Errors are returned before the record is changed.
int InitTileCache(TileCache* cache, S32 tileSize, S32 count, void* memory) {
  if (count < 1 || count > MAX_TILES) return IIT_ERR_ARGUMENT;
  if (cache == nullptr || memory == nullptr) return 0;
  if (tileSize < 1 || tileSize > 4096) return IIT_ERR_ARGUMENT;
  cache->tileSize = tileSize;
  cache->tileCount = count;
  cache->tiles = static_cast<Tile*>(memory);
  std::memset(static_cast<void*>(cache->tiles), 0, sizeof(Tile) * static_cast<size_t>(count));
  std::memset(static_cast<void*>(&cache->firstTile), 0, sizeof(Tile));
  std::memset(static_cast<void*>(&cache->lastTile), 0, sizeof(Tile));
  cache->firstTile.next = &cache->lastTile;
  cache->lastTile.prev = &cache->firstTile;
  U8* pixels = static_cast<U8*>(memory) + sizeof(Tile) * static_cast<size_t>(count);
  // Two bytes per pixel; the limit of 4096 keeps the block at 33,554,432 bytes at most, well
  // within 32 bits.
  const U32 block = static_cast<U32>(tileSize) * static_cast<U32>(tileSize) * 2;
  for (S32 i = 0; i < count; i++) {
    Tile* t = &cache->tiles[i];
    t->image = ItlImage{pixels + static_cast<size_t>(i) * block, tileSize, tileSize, 2, block};
    t->status = eLoadStatus_unloaded;
    // Each entry goes in at the front, so the list starts in reverse and tiles[0] is the first to
    // be used.
    s_insertAfter(&cache->firstTile, t);
  }
  return 0;
}

// An unchanged count returns at once: the tiles are kept and the new memory is not taken over. A
// bad count is refused before the release, so the old cache survives it. A null memory with a new
// valid count leaves the cache released, and s_findCache no longer returns it.
int ResizeCache(TileCache* cache, S32 count, void* memory) {
  if (count == cache->tileCount) return 0;
  if (count < 1 || count > MAX_TILES) return IIT_ERR_ARGUMENT;
  const S32 size = cache->tileSize;
  ReleaseTileCache(cache);
  return InitTileCache(cache, size, count, memory);
}

// Clears names only; order and pixel blocks stay, and every entry is free again. It can stop at
// the first empty name because free entries are always last.
void EmptyCache(TileCache* cache) {
  for (Tile* t = cache->firstTile.next; t != &cache->lastTile && t->filename[0] != '\0'; t = t->next) {
    t->filename[0] = '\0';
  }
}

void ReleaseTileCache(TileCache* cache) {
  for (S32 i = 0; cache->tiles != nullptr && i < cache->tileCount; i++) cache->tiles[i].image.data = nullptr;
  cache->firstTile.next = &cache->lastTile;
  cache->lastTile.prev = &cache->firstTile;
  cache->tiles = nullptr;
  cache->tileSize = 0;
  cache->tileCount = 0;
}

// Sorts into descending order by swapping the largest remaining value to the front on each pass,
// and moves companions along so the pairs stay together. {3, 9, 5} becomes {9, 3, 5}, then {9, 5,
// 3}.
void BubbleSort(S32* values, S32* companions, S32 n) {
  for (S32 i = 0; i < n; i++) {
    S32 best = i;
    for (S32 j = i + 1; j < n; j++) {
      if (values[j] > values[best]) best = j;
    }
    if (best == i) continue;
    const S32 v = values[i], c = companions[i];
    values[i] = values[best];
    companions[i] = companions[best];
    values[best] = v;
    companions[best] = c;
  }
}

TileCache* iitPlan(S32 tileSize, const ItlRect* s, const ItlRect* d, S32 maxFactor, ResamplePlan* plan,
                   ItlRect* bounds) {
  plan->factor = 1;
  plan->shift = 0;
  plan->rx = plan->ry = 1.0f;
  float r = 1.0f;
  // Reduces only when both sides shrink; the larger ratio then decides, so neither axis is reduced
  // further than the less shrunken one allows.
  if (d->width < s->width && d->height < s->height) {
    plan->rx = static_cast<float>(d->width) / static_cast<float>(s->width);
    plan->ry = static_cast<float>(d->height) / static_cast<float>(s->height);
    r = plan->rx > plan->ry ? plan->rx : plan->ry;
  }
  // Halves the source until the ratio reaches the stored half threshold. From 1024 to 256 the
  // ratio goes 0.25, 0.5, 1.0, which gives factor 4 and shift 2; 0.35 stops at 0.7 with factor 2.
  // The last doubling starts below the half threshold, so the copy enlarges by less than the full
  // threshold. The shift limit of 30 keeps the factor within S32.
  while (r < gIITResamplingThresh && (maxFactor == 0 || plan->factor < maxFactor) && plan->shift < 30) {
    plan->factor *= 2;
    plan->shift++;
    r *= 2.0f;
  }
  *bounds = *s;
  if (tileSize <= 0) return nullptr;
  // Caches are chosen by reduced size: a file with tiles of 512 read at shift 2 needs a cache of
  // 128.
  TileCache* cache = s_findCache(tileSize >> (plan->shift > 31 ? 31 : plan->shift));
  if (cache == nullptr) return nullptr;
  const S64 T = tileSize;
  const S64 left = T * (s->left / T), top = T * (s->top / T);
  bounds->left = static_cast<S32>(left);
  bounds->top = static_cast<S32>(top);
  // Rounds the last covered pixel up to a tile border. With T 512, left 700 and width 400, the
  // last pixel 1099 gives an end of 1536, so the bounds start at 512 and are 1024 wide.
  bounds->width = static_cast<S32>(T * ((static_cast<S64>(s->left) + s->width - 1) / T + 1) - left);
  bounds->height = static_cast<S32>(T * ((static_cast<S64>(s->top) + s->height - 1) / T + 1) - top);
  return cache;
}

// May be called again: the old caches are released first, and their tiles are lost. The load
// buffer is only referenced, so it must outlive the toolkit's use.
int iitInitToolkit(U8* loadBuffer, U32 loadBufferSize, S32 count, const S32* tileSizes, const S32* tileCounts,
                   void* const* memory) {
  itlInit();
  s_releaseAll();
  gIITLoadBuffer = loadBuffer;
  gIITLoadBufferSize = loadBuffer != nullptr ? loadBufferSize : 0;
  if (loadBuffer == nullptr) return IIT_ERR_MEMORY;
  return s_initCaches(tileSizes, tileCounts, memory, count);
}

void iitShutdown(void) {
  gIITLoadBuffer = nullptr;
  gIITLoadBufferSize = 0;
  s_releaseAll();
}

void iitForceFileClose(void) {
  TpgClose();
  JwFileClose();
  JwMemClose();
  CloseJPGFile();
}

int iitResizeCache(S32 tileSize, S32 count, void* memory) {
  TileCache* cache = s_findCache(tileSize);
  if (cache == nullptr) return IIT_ERR_ARGUMENT;
  return ResizeCache(cache, count, memory);
}

// Tiles are matched by path and position alone, so emptying the cache is what makes the next read
// decode the file afresh.
int iitEmptyCache(S32 tileSize) {
  TileCache* cache = s_findCache(tileSize);
  if (cache == nullptr) return IIT_ERR_ARGUMENT;
  EmptyCache(cache);
  return 0;
}

float iitSetResamplingThreshold(float threshold) {
  // Written as a negated range test so that a NaN is refused too.
  if (!(threshold >= 1.0f && threshold <= 2.0f)) return -1.0f;
  const float old = gIITResamplingThresh * 2.0f;
  gIITResamplingThresh = threshold / 2.0f;
  return old;
}

int iitSetInterpolationMethod(int method) {
  const int old = gIITInterpMethod;
  gIITInterpMethod = method;
  return old;
}

int ReadJPGInfo(const char* path, ImageInfo* info) {
  JpegParams p{};
  if (!JpegGetFileInfo(path, &p)) return IIT_ERR_OPEN;
  *info = ImageInfo{p.width, p.height, p.components};
  return 0;
}

int ReadJPGImage(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect) {
  JpegParams p{};
  gIITReadStats.factor = 1;
  // Fills in the size and components that JpegFileDecompress then requires of the stream.
  if (!JpegGetFileInfo(path, &p)) return IIT_ERR_HEADER;
  ItlRect s = *source, d = *targetRect;
  const ItlImage pseudo{nullptr, p.width, p.height, p.components, 0};
  if (!itlCheckRects(&pseudo, target, &s, &d)) return 0;
  const U64 bytes = static_cast<U64>(p.width) * static_cast<U64>(p.height) * static_cast<U64>(p.components);
  // The whole picture is decoded even for a small source rectangle, so the load buffer must hold
  // all of it.
  if (bytes > gIITLoadBufferSize) return IIT_ERR_TOO_BIG;
  p.output = gIITLoadBuffer;
  p.outputCapacity = gIITLoadBufferSize;
  if (!JpegFileDecompress(path, &p)) return IIT_ERR_DECODE;
  const ItlImage decoded{gIITLoadBuffer, p.width, p.height, p.components, static_cast<U32>(bytes)};
  itlCopyImage(&decoded, target, &s, &d, gIITInterpMethod);
  return 0;
}

int ReadTpgImage(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect) {
  if (!TpgOpen(path)) return IIT_ERR_OPEN;
  TpgInfo info;
  if (!TpgGetInfo(&info)) {
    TpgClose();
    return IIT_ERR_NOTHING;
  }
  const TILED file{true, info.width, info.height, 3, info.tileSize};
  const int result = s_tiledRead(path, file, target, *source, *targetRect);
  TpgClose();
  return result;
}

int ReadJP2Image(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect) {
  Jp2Info info;
  if (!JwMemOpen(path)) return IIT_ERR_TYPE;
  if (!JwGetInfo(&info) || !JwCompatible(&info)) {
    JwMemClose();
    return IIT_ERR_TYPE;
  }
  // Tiles that are not square are reported as size 0, since a cache holds square tiles only; the
  // read then goes through s_direct, still at a reduced resolution.
  const S32 tile = info.tileWidth == info.tileHeight && info.tileWidth > 0 ? info.tileWidth : 0;
  const TILED file{false, info.width, info.height, info.components, tile};
  const int result = s_tiledRead(path, file, target, *source, *targetRect);
  JwMemClose();
  return result;
}

int iitReadImage(const char* path, ItlImage* target, const ItlRect* source, const ItlRect* targetRect) {
  // Reset before any check, so a refused read does not show the figures of the one before.
  gIITReadStats = IIT_READ_STATS{1, 0, 0, 0};
  const int type = iitFileType(path);
  if (type == IIT_FILE_NONE) return IIT_ERR_TYPE;
  if (!s_targetOk(target) || source == nullptr || targetRect == nullptr) return IIT_ERR_ARGUMENT;
  if (gIITLoadBuffer == nullptr) return IIT_ERR_MEMORY;
  switch (type) {
    case IIT_FILE_JPEG: return ReadJPGImage(path, target, source, targetRect);
    case IIT_FILE_JP2: return ReadJP2Image(path, target, source, targetRect);
    default: return ReadTpgImage(path, target, source, targetRect);
  }
}

int iitGetImageInfo(const char* path, ImageInfo* info) {
  switch (iitFileType(path)) {
    case IIT_FILE_JPEG: return ReadJPGInfo(path, info);
    case IIT_FILE_JP2: {
      // Only JPEG 2000 needs the load buffer for an information query, because JwMemOpen places
      // the file in it.
      if (gIITLoadBuffer == nullptr) return IIT_ERR_MEMORY;
      if (!JwMemOpen(path)) return IIT_ERR_OPEN;
      Jp2Info j;
      const bool ok = JwGetInfo(&j) && JwCompatible(&j);
      JwMemClose();
      if (!ok) return IIT_ERR_DECODE;
      *info = ImageInfo{j.width, j.height, j.components};
      return 0;
    }
    case IIT_FILE_TPG: {
      TpgInfo t;
      const int result = s_readTpgInfo(path, &t);
      if (result == 0) *info = ImageInfo{t.width, t.height, 3};
      return result;
    }
    default: return IIT_ERR_TYPE;
  }
}

// The source rectangle is scaled to fill the whole new image. A depth other than 2 or 3 ends in
// null, as iitReadImage refuses such a target.
ItlImage* iitGetImage(const char* path, const ItlRect* source, S32 width, S32 height, S32 depth) {
  if (iitFileType(path) == IIT_FILE_NONE) return nullptr;
  ItlImage* image = static_cast<ItlImage*>(H_MEMORY_pvMallocNoWait(sizeof(ItlImage)));
  if (image == nullptr) return nullptr;
  if (width < 1 || height < 1 || !itlAllocateImage(image, width, height, depth, 0)) {
    // No pixels exist yet at this point, so only the record is freed; after a failed read
    // iitFreeImage releases both.
    H_MEMORY_vFree(image);
    return nullptr;
  }
  const ItlRect whole{0, 0, width, height};
  if (iitReadImage(path, image, source, &whole) != 0) {
    iitFreeImage(image);
    return nullptr;
  }
  return image;
}

void iitFreeImage(ItlImage* image) {
  if (image == nullptr) return;
  // The pixels go first, because the record holds the only pointer to them.
  itlDeallocateImage(image);
  H_MEMORY_vFree(image);
}
