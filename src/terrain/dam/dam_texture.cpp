/*
 * Reads a tile's stored images and validity map from its file and answers whether a cell is valid.
 * An image read brings the compressed bytes into the global load buffer, closes the file and
 * decodes into the caller's texture; the composite decodes two single-channel planes inside that
 * buffer and blends them through a colour table. The validity map is loaded on first need and
 * stays with the tile until released. The load buffer and the validity stream buffer are shared,
 * so reads must not overlap.
 */
#include "terrain/dam/dam_texture.h"

#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "core/service/h_memory.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_dataset.h"

// Looked up from the top down: a height sample of 0 takes entry 255, and a sample of 255 takes
// entry 0.
U8 gHeightColorMap[256][3];

static U8 s_aucBufferValMap[DAM_VALIDITY_STREAM_MAX];

namespace {

// Opens the tile's file; null when the tile has no file or it cannot be opened.
FILE* s_pOpenTileFile(DamTile* tile, U32* tileOffset) {
  // The offset handed back is where the tile begins in the file, and the directory's offsets are
  // added to it. The caller closes the file.
  char name[DAM_PATH];
  DatasetMgr_GetTileFileInfo(&gDatasetMgr, tile->number, name, tileOffset);
  if (name[0] == '\0') return nullptr;
  return HOSTFS_fopen(name, "rb");
}

// A short read counts as a failure, so a cut-off stream never reaches a decoder.
bool s_bReadAt(FILE* file, U64 offset, U8* out, U32 count) {
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, file) == count;
}

// Decodes one square image of DIM pixels a side and CHANNELS bytes a pixel into OUT.
int s_nDecode(U16 codec, const U8* data, U32 size, U8* out, U32 dim, int channels) {
  if (dim == 0) return 0;
  if (codec == DAM_CODEC_JPEG) {
    JpegParams p{};
    p.width = static_cast<S32>(dim);
    p.height = static_cast<S32>(dim);
    p.components = channels;
    p.input = data;
    p.inputSize = size;
    p.output = out;
    p.outputCapacity = static_cast<U32>(static_cast<U64>(dim) * dim * static_cast<U32>(channels));
    return JpegDecompress(&p) ? 1 : 0;
  }
  if (codec == DAM_CODEC_JP2) {
    int width = 0, height = 0;
    if (!Jp2_DecodeImage(data, size, &width, &height) || width <= 0) return 0;
    // The image may be stored larger than requested and is reduced by a whole factor: a width of
    // 1024 for a dim of 256 gives 4. The dim check at the top keeps this from dividing by zero.
    const U32 factor = static_cast<U32>(width) == dim ? 1u : static_cast<U32>(width) / dim;
    return Jp2_GetImage(out, static_cast<int>(factor), static_cast<int>(dim), channels) ? 1 : 0;
  }
  return 0;
}

int s_nReadOne(DamTile* tile, U32 offset, U32 size, U16 codec, int channels, DamTexture* texture) {
  // The decoder writes width x width pixels of this many channels, so a texture with another pixel
  // size is refused before any file work. The height is not consulted; the image must have room
  // for the square.
  if (codec == DAM_CODEC_NONE || texture->bytesPerPixel != channels) return 0;
  U32 tileOffset = 0;
  FILE* file = s_pOpenTileFile(tile, &tileOffset);
  if (file == nullptr) return 0;
  if (gLoadBuffer == nullptr || size > static_cast<U32>(gLoadBufferSize < 0 ? 0 : gLoadBufferSize)) {
    std::fclose(file);
    return 0;
  }
  const bool read = s_bReadAt(file, static_cast<U64>(tileOffset) + offset, gLoadBuffer, size);
  std::fclose(file);
  if (!read) return 0;
  return s_nDecode(codec, gLoadBuffer, size, texture->image, static_cast<U32>(texture->width), channels);
}

// One bit per cell, rounded down to whole bytes. A grid of 257 lines has 65536 cells and takes
// 8192 bytes; one of 4 lines has 9 cells and takes 1, leaving the ninth without a bit.
U32 s_ulValidityBytes(const DamTile* tile) {
  const U32 cells = tile->gridSize > 1 ? static_cast<U32>(tile->gridSize - 1) : 0;
  return cells * cells / 8;
}

}  // namespace

// Returns 1 for a known kind even when the tile has no such image; the zeroed info tells the
// caller so. Only an unknown kind returns 0.
int DamTile_GetTextureInfo(DamTile* tile, int kind, DamTextureInfo* info) {
  std::memset(info, 0, sizeof *info);
  const DamTextureDirectory& t = tile->textures;
  auto fill = [info](int dim, int bytes) { *info = DamTextureInfo{dim, dim, bytes, 1}; };
  switch (kind) {
    case DAM_TEXTURE_COLOUR:
      if (t.colourCodec != DAM_CODEC_NONE) fill(t.colourDim, 3);
      return 1;
    case DAM_TEXTURE_HEIGHT:
      if (t.heightCodec != DAM_CODEC_NONE) fill(t.heightDim, 1);
      return 1;
    case DAM_TEXTURE_SHADING:
      if (t.shadeCodec != DAM_CODEC_NONE) fill(t.shadeDim, 1);
      return 1;
    case DAM_TEXTURE_COMPOSITE:
      if (t.heightCodec != DAM_CODEC_NONE && t.shadeCodec != DAM_CODEC_NONE) fill(t.heightDim, 3);
      return 1;
    default:
      return 0;
  }
}

int DamTile_ReadTexture(DamTile* tile, int kind, DamTexture* texture) {
  switch (kind) {
    case DAM_TEXTURE_COLOUR: return DamTile_ReadRGBTexture(tile, texture);
    case DAM_TEXTURE_HEIGHT: return DamTile_ReadHeightMap(tile, texture);
    case DAM_TEXTURE_SHADING: return DamTile_ReadShading(tile, texture);
    case DAM_TEXTURE_COMPOSITE: return DamTile_ReadCompositeTexture(tile, texture);
    default: return 0;
  }
}

int DamTile_ReadRGBTexture(DamTile* tile, DamTexture* texture) {
  const DamTextureDirectory& t = tile->textures;
  return s_nReadOne(tile, t.colourOffset, t.colourSize, t.colourCodec, 3, texture);
}

int DamTile_ReadHeightMap(DamTile* tile, DamTexture* texture) {
  const DamTextureDirectory& t = tile->textures;
  return s_nReadOne(tile, t.heightOffset, t.heightSize, t.heightCodec, 1, texture);
}

int DamTile_ReadShading(DamTile* tile, DamTexture* texture) {
  const DamTextureDirectory& t = tile->textures;
  return s_nReadOne(tile, t.shadeOffset, t.shadeSize, t.shadeCodec, 1, texture);
}

int DamTile_ReadCompositeTexture(DamTile* tile, DamTexture* texture) {
  const DamTextureDirectory& t = tile->textures;
  if (t.shadeCodec == DAM_CODEC_NONE || t.heightCodec == DAM_CODEC_NONE || texture->bytesPerPixel != 3) return 0;
  U32 tileOffset = 0;
  FILE* file = s_pOpenTileFile(tile, &tileOffset);
  if (file == nullptr) return 0;
  const U64 d = texture->width;
  // The load buffer is cut into four parts: both compressed streams, then both decoded planes of d
  // x d bytes. The sum is taken in 64 bits so that large sizes cannot wrap past the check.
  const U64 need = static_cast<U64>(t.heightSize) + t.shadeSize + 2 * d * d;
  if (gLoadBuffer == nullptr || d == 0 || need > static_cast<U64>(gLoadBufferSize < 0 ? 0 : gLoadBufferSize)) {
    std::fclose(file);
    return 0;
  }
  U8* heightData = gLoadBuffer;
  U8* shadeData = heightData + t.heightSize;
  U8* heightPlane = shadeData + t.shadeSize;
  U8* shadePlane = heightPlane + d * d;
  const bool read = s_bReadAt(file, static_cast<U64>(tileOffset) + t.heightOffset, heightData, t.heightSize) &&
                    s_bReadAt(file, static_cast<U64>(tileOffset) + t.shadeOffset, shadeData, t.shadeSize);
  std::fclose(file);
  if (!read) return 0;
  if (!s_nDecode(t.heightCodec, heightData, t.heightSize, heightPlane, static_cast<U32>(d), 1)) return 0;
  if (!s_nDecode(t.shadeCodec, shadeData, t.shadeSize, shadePlane, static_cast<U32>(d), 1)) return 0;
  U8* out = texture->image;
  for (U64 i = 0; i < d * d; i++) {
    const U32 s = shadePlane[i];
    const U8* colour = gHeightColorMap[255 - heightPlane[i]];
    // Multiplies the colour by (shade + 1) / 256, rounded to nearest. For a colour of 200, shade
    // 255 gives 51200 >> 7 = 400 and then 401 >> 1 = 200, while shade 127 gives 100.
    for (int c = 0; c < 3; c++) out[3 * i + c] = static_cast<U8>(((((s + 1) * colour[c]) >> 7) + 1) >> 1);
  }
  return 1;
}

int DamTile_GetHMapMinMax(DamTile* tile, float* min, float* max) {
  const DamTextureDirectory& t = tile->textures;
  // Without a height image, or when both limits are equal, the outputs are left untouched.
  if (t.heightOffset == 0 || t.heightMinZ == t.heightMaxZ) return 0;
  *min = t.heightMinZ;
  *max = t.heightMaxZ;
  return 1;
}

// A result of 0 also covers a tile without a map, so callers check the pointer as well. The map is
// attached only after a full decode, and each failure frees it, so a later call can try again.
int DamTile_LoadValidityMap(DamTile* tile) {
  const DamTextureDirectory& t = tile->textures;
  if (t.validityOffset == 0 || tile->validity != nullptr) return 0;
  // This must come before the read, which fills a static buffer of exactly this many bytes.
  if (t.validitySize > DAM_VALIDITY_STREAM_MAX) return -23;
  const U32 bytes = s_ulValidityBytes(tile);
  U8* map = static_cast<U8*>(H_MEMORY_pvCalloc(bytes > 0 ? bytes : 1, 1));
  U32 tileOffset = 0;
  FILE* file = s_pOpenTileFile(tile, &tileOffset);
  if (file == nullptr) {
    H_MEMORY_vFree(map);
    return -2;
  }
  const bool read = s_bReadAt(file, static_cast<U64>(tileOffset) + t.validityOffset, s_aucBufferValMap, t.validitySize);
  std::fclose(file);
  if (!read) {
    H_MEMORY_vFree(map);
    return -2;
  }
  U32 length = bytes;
  if (Zipper_DecodeData(s_aucBufferValMap, t.validitySize, map, &length) != 0) {
    H_MEMORY_vFree(map);
    return -11;
  }
  tile->validity = map;
  return 0;
}

int DamTile_GetValidityMap(DamTile* tile, DamTexture* texture) {
  if (tile->textures.validityOffset == 0) return 0;
  if (tile->validity == nullptr && (DamTile_LoadValidityMap(tile) != 0 || tile->validity == nullptr)) return 0;
  const unsigned long cells = tile->gridSize > 1 ? tile->gridSize - 1u : 0u;
  // The pixels are written as one unbroken run, so the image has to match the cell grid exactly.
  if (texture->width != cells || texture->height != cells) return 0;
  const int bpp = texture->bytesPerPixel;
  if (bpp < 1 || bpp > 3) return 1;
  const U32 bytes = s_ulValidityBytes(tile);
  U8* out = texture->image;
  for (U32 i = 0; i < bytes; i++) {
    const U8 b = tile->validity[i];
    // Eight equal cells are filled in one step; mixed bytes are spread bit by bit, highest bit
    // first.
    if (b == 0xFF || b == 0x00) {
      std::memset(out, b, 8u * static_cast<U32>(bpp));
      out += 8 * bpp;
      continue;
    }
    for (int k = 0; k < 8; k++) {
      std::memset(out, (b & (0x80 >> k)) ? 0xFF : 0x00, static_cast<size_t>(bpp));
      out += bpp;
    }
  }
  return 1;
}

int DamTile_IsValidPoint(DamTile* tile, int column, int row) {
  // A tile without a map counts as valid everywhere, whereas a map that cannot be loaded makes the
  // answer 0.
  if (tile->textures.validityOffset == 0) return 1;
  if (tile->validity == nullptr && (DamTile_LoadValidityMap(tile) != 0 || tile->validity == nullptr)) return 0;
  const int cells = tile->gridSize - 1;
  if (column < 0 || row < 0 || column >= cells || row >= cells) return 0;
  // Cells are numbered along the rows. With 256 cells a side, column 10 of row 2 is cell 522: byte
  // 65, bit 2 from the top, mask 0x20.
  const U32 k = static_cast<U32>(cells) * static_cast<U32>(row) + static_cast<U32>(column);
  if ((k >> 3) >= s_ulValidityBytes(tile)) return 0;  // the last cells past the whole bytes
  return (tile->validity[k >> 3] & (0x80 >> (k & 7))) ? 1 : 0;
}

void DamTile_ReleaseValidityMap(DamTile* tile) {
  if (tile->validity != nullptr) H_MEMORY_vFree(tile->validity);
  // Clearing the pointer allows a second release and lets the next query load the map again.
  tile->validity = nullptr;
}
