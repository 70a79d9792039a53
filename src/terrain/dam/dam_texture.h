// The images a terrain tile carries beside its mesh: colour texture, height map, shading map,
// the composite of height colours and shading, and the validity map of the grid cells holding
// real data. Images are read from the tile file into the library's load buffer and decoded
// straight into the caller's pixels; nothing is cached except the inflated validity bitmap.
#pragma once

#include "base/types.h"
#include "terrain/dam/dam_tile.h"

// Texture kinds.
constexpr int DAM_TEXTURE_COLOUR = 0;     // 3 bytes a pixel
constexpr int DAM_TEXTURE_HEIGHT = 1;     // 1 byte
constexpr int DAM_TEXTURE_SHADING = 2;    // 1 byte
constexpr int DAM_TEXTURE_COMPOSITE = 3;  // 3 bytes: height colours times shading
// Largest compressed validity stream.
constexpr U32 DAM_VALIDITY_STREAM_MAX = 32768;

struct DamTextureInfo {
  int width;
  int height;
  int bytesPerPixel;
  int present;
};

// The caller's request: width is the dimension wanted (images are square), image holds
// width x width x bytesPerPixel bytes.
struct DamTexture {
  unsigned long id;
  unsigned long width;
  unsigned long height;
  U8* image;
  U8 bytesPerPixel;
};

// 256 RGB triples; the composite takes entry 255 - height for each pixel.
extern U8 gHeightColorMap[256][3];

// 1 for kinds 0 .. 3 (present says whether the tile has the image), 0 for any other kind.
int DamTile_GetTextureInfo(DamTile* tile, int kind, DamTextureInfo* info);
// 1 when texture->image was filled, else 0.
int DamTile_ReadTexture(DamTile* tile, int kind, DamTexture* texture);
int DamTile_ReadRGBTexture(DamTile* tile, DamTexture* texture);
int DamTile_ReadHeightMap(DamTile* tile, DamTexture* texture);
int DamTile_ReadShading(DamTile* tile, DamTexture* texture);
int DamTile_ReadCompositeTexture(DamTile* tile, DamTexture* texture);
// 0 without a height map or with equal minimum and maximum; else 1 and the two values.
int DamTile_GetHMapMinMax(DamTile* tile, float* min, float* max);
// 0 loaded or nothing to do; -2 the file cannot be opened or read, -11 the stream does not
// inflate, -23 the stream is longer than 32768 bytes. On failure no bitmap stays attached.
int DamTile_LoadValidityMap(DamTile* tile);
// Expands the bitmap, one pixel per cell in bit order, into a (N-1) x (N-1) image: 1 or 0.
int DamTile_GetValidityMap(DamTile* tile, DamTexture* texture);
int DamTile_IsValidPoint(DamTile* tile, int column, int row);
void DamTile_ReleaseValidityMap(DamTile* tile);
