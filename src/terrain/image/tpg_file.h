// TPG tiled images: one large RGB image cut into square tiles, each a JPEG stream stored
// without its common leading bytes. The decoder opens a file, checks its header and tile table,
// and decodes single tiles or whole regions at full size or reduced by 2, 4 or 8.
//
// Layout (little-endian 32-bit words): "TPG100a0", tile size, two reserved words, width,
// height, tiles across, tiles down, tile table offset, prefix offset, prefix length, metadata
// offset (52 bytes). Table entries of 24 bytes, row-major: left, top, width, height, data
// offset, data length (0 = no data).
#pragma once

#include <cstdio>

#include "terrain/image/itl_image.h"

constexpr U32 TPG_HEADER_BYTES = 52;
constexpr U32 TPG_ENTRY_BYTES = 24;
constexpr U32 TPG_BUILTIN_PREFIX_BYTES = 10;
// The built-in prefix: start of image, then the start of a JFIF APP0 segment of length 16.
extern const U8 gCommonHeader[TPG_BUILTIN_PREFIX_BYTES];

// Header fields by byte offset.
constexpr U32 TPG_AT_TILE_SIZE = 8;
constexpr U32 TPG_AT_WIDTH = 20;
constexpr U32 TPG_AT_HEIGHT = 24;
constexpr U32 TPG_AT_ACROSS = 28;
constexpr U32 TPG_AT_DOWN = 32;
constexpr U32 TPG_AT_TABLE = 36;
constexpr U32 TPG_AT_PREFIX = 40;
constexpr U32 TPG_AT_PREFIX_LENGTH = 44;
constexpr U32 TPG_AT_METADATA = 48;

// Result codes of the TPG functions.
constexpr int TPG_ERR_MEMORY = -1;
constexpr int TPG_ERR_NOT_OPEN = -6;
constexpr int TPG_ERR_ARGUMENT = -8;
constexpr int TPG_ERR_NOT_TPG = -9;
constexpr int TPG_ERR_SHORT = -11;
constexpr int TPG_ERR_METADATA = -14;
constexpr int TPG_ERR_TILE = -20;
constexpr int TPG_ERR_IO = -26;

struct TpgTileEntry {
  U32 left;
  U32 top;
  U32 width;
  U32 height;
  U32 offset;
  U32 length;
};
struct TpgDecoder {
  FILE* file;
  S32 width;
  S32 height;
  S32 across;
  S32 down;
  S32 tileSize;
  TpgTileEntry* table;
  U8* buffer;  // tile size x tile size x 3 bytes of compressed data
  U32 prefixLength;
  U8* prefix;
};
struct TpgInfo {
  S32 width;
  S32 height;
  S32 bytesPerPixel;
  S32 tileSize;
  S32 across;
  S32 down;
};

// The toolkit's one decoder.
extern TpgDecoder gTpgDecomp;

// On gTpgDecomp; 1 success, 0 failure.
int TpgOpen(const char* path);
int TpgClose(void);
int TpgGetInfo(TpgInfo* info);
int TpgDecompress(ItlImage* target, const ItlRect* region, int factor, int* hasData);
// Reads the header of a file: 0, -2 when it cannot be opened, -26 when the header is short.
int Tpg_GetImageInfo(const char* path, S32* width, S32* height, S32* tileSize);

// On any decoder; 0 success or a negative code.
int Tpg_Decompress_Start(TpgDecoder* decoder);
int Tpg_Decompress_End(TpgDecoder* decoder);
int Tpg_GetTileRect(const TpgDecoder* decoder, S32 column, S32 row, ItlRect* rect);
int Tpg_TileContainsData(const TpgDecoder* decoder, S32 column, S32 row);
// Decodes one tile into output (capacity bytes) as RGB rows of the tile's width / factor.
int Tpg_DecodeTile(TpgDecoder* decoder, S32 column, S32 row, U8* output, U32 capacity, int factor, int* hasData);
int Tpg_DecodeRegion(TpgDecoder* decoder, const ItlRect* region, ItlImage* target, int factor, int* hasData);
U32 iitReadLong(const U8** cursor);
