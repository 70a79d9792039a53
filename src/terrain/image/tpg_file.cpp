// The TPG decoder.
#include "terrain/image/tpg_file.h"

#include <cstring>

#include "board/host/hostfs.h"
#include "core/service/h_memory.h"
#include "terrain/image/iit_jpeg.h"

// Opens a tiled image file and decodes single tiles or whole regions of it, optionally reduced by
// 2, 4 or 8. Tpg_Decompress_Start checks the header and loads the tile table and the prefix shared
// by the tiles. Tpg_DecodeTile then joins that prefix with a tile's stored bytes in the decoder's
// buffer and hands the result to the JPEG routines, and Tpg_DecodeRegion assembles tiles into a
// target image. The Tpg_Decompress functions leave the file to the caller, while TpgOpen and
// TpgClose manage both file and memory for the one shared decoder.
const U8 gCommonHeader[TPG_BUILTIN_PREFIX_BYTES] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};
// Serves TpgOpen, TpgGetInfo, TpgDecompress and TpgClose, so one image is open at a time. Decodes
// on it must not overlap, since they share its buffer and file position.
TpgDecoder gTpgDecomp = {};

namespace {

const char s_acMagic[8] = {'T', 'P', 'G', '1', '0', '0', 'a', '0'};

// Takes the size in 64 bits so that the limit is tested before narrowing. A size of 0 gives null,
// which the callers here treat as a failed allocation.
void* s_pvAlloc(U64 bytes) {
  if (bytes == 0 || bytes > H_MEMORY_MAX_BLOCK) return nullptr;
  return H_MEMORY_pvMallocNoWait(static_cast<U32>(bytes));
}
void s_vFree(void** p) {
  if (*p != nullptr) H_MEMORY_vFree(*p);
  *p = nullptr;
}

// Seeks before reading, so callers need not care where the last read ended. The offset must fit a
// long of 32 bits, and a short read counts as failure.
bool s_bReadAt(FILE* file, U64 offset, void* out, size_t bytes) {
  if (offset > 0x7FFFFFFFu) return false;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, bytes, file) == bytes;
}

S64 s_llFileSize(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// Rounds up: 1000 pixels in tiles of 256 give 1255 / 256 = 4.
U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

bool s_bPowerOfTwo(int f) { return f > 0 && (f & (f - 1)) == 0; }

}  // namespace

// Reads the low byte first whatever the processor's order, and moves the cursor on by 4. The
// caller must make sure that four bytes are there.
U32 iitReadLong(const U8** cursor) {
  const U8* p = *cursor;
  *cursor += 4;
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

// Needs d->file open. The pointers are reset without being freed, so a decoder in use must go
// through Tpg_Decompress_End first. After an error its memory is released but the file stays open.
int Tpg_Decompress_Start(TpgDecoder* d) {
  if (d == nullptr || d->file == nullptr) return TPG_ERR_NOT_OPEN;
  d->table = nullptr;
  d->buffer = nullptr;
  d->prefix = nullptr;
  d->prefixLength = 0;
  U8 header[TPG_HEADER_BYTES];
  if (!s_bReadAt(d->file, 0, header, sizeof header)) return TPG_ERR_IO;
  // The first three bytes must match exactly, and all eight must not sort below the magic. A
  // header starting TPG2 passes, one starting TPG0 does not.
  if (std::memcmp(header, s_acMagic, 3) != 0 || std::memcmp(header, s_acMagic, 8) < 0) return TPG_ERR_NOT_TPG;
  const U8* c = header + 8;
  U32 w[11];
  for (U32& v : w) v = iitReadLong(&c);
  const U32 tileSize = w[0], width = w[3], height = w[4], across = w[5], down = w[6];
  const U32 tableAt = w[7], prefixAt = w[8], prefixLength = w[9];
  const S64 fileSize = s_llFileSize(d->file);
  // The header must describe a consistent image before anything is sized from it.
  if (tileSize == 0 || width == 0 || height == 0 || tileSize > 0x7FFFFFFFu || width > 0x7FFFFFFFu ||
      height > 0x7FFFFFFFu)
    return TPG_ERR_NOT_TPG;
  // The grid must follow from the sizes: 1000 x 600 with tiles of 256 needs exactly 4 across and 3
  // down.
  if (across != s_ceilDiv(width, tileSize) || down != s_ceilDiv(height, tileSize)) return TPG_ERR_NOT_TPG;
  const U64 tableBytes = static_cast<U64>(across) * down * TPG_ENTRY_BYTES;
  if (fileSize < 0 || static_cast<U64>(tableAt) + tableBytes > static_cast<U64>(fileSize)) return TPG_ERR_NOT_TPG;
  // An offset of 0 selects the built-in prefix, so a nonzero length must then be the length of
  // that prefix.
  if (prefixAt == 0 && prefixLength != 0 && prefixLength != TPG_BUILTIN_PREFIX_BYTES) return TPG_ERR_NOT_TPG;
  // The buffer has the size of one uncompressed 24-bit tile, and prefix plus compressed tile must
  // fit in it.
  const U64 bufferBytes = static_cast<U64>(tileSize) * tileSize * 3;
  if (prefixLength > bufferBytes) return TPG_ERR_NOT_TPG;

  int result = 0;
  if (prefixLength != 0) {
    d->prefix = static_cast<U8*>(s_pvAlloc(prefixLength));
    if (d->prefix == nullptr) {
      result = TPG_ERR_MEMORY;
    } else if (prefixAt != 0) {
      if (!s_bReadAt(d->file, prefixAt, d->prefix, prefixLength)) result = TPG_ERR_IO;
    } else {
      std::memcpy(d->prefix, gCommonHeader, TPG_BUILTIN_PREFIX_BYTES);
    }
  }
  U8* raw = nullptr;
  if (result == 0) {
    // The file's table goes into a separate raw block and is parsed word by word, so the layout of
    // TpgTileEntry need not match the file.
    d->table = static_cast<TpgTileEntry*>(s_pvAlloc(static_cast<U64>(across) * down * sizeof(TpgTileEntry)));
    d->buffer = static_cast<U8*>(s_pvAlloc(bufferBytes));
    raw = static_cast<U8*>(s_pvAlloc(tableBytes));
    if (d->table == nullptr || d->buffer == nullptr || raw == nullptr) result = TPG_ERR_MEMORY;
  }
  if (result == 0 && !s_bReadAt(d->file, tableAt, raw, static_cast<size_t>(tableBytes))) result = TPG_ERR_IO;
  if (result == 0) {
    const U8* cursor = raw;
    for (U64 i = 0; i < static_cast<U64>(across) * down; i++) {
      TpgTileEntry& e = d->table[i];
      e.left = iitReadLong(&cursor);
      e.top = iitReadLong(&cursor);
      e.width = iitReadLong(&cursor);
      e.height = iitReadLong(&cursor);
      e.offset = iitReadLong(&cursor);
      e.length = iitReadLong(&cursor);
      // A tile larger than tileSize would not fit the work image of Tpg_DecodeRegion, and the
      // position limits let Tpg_GetTileRect convert to S32.
      if (e.width > tileSize || e.height > tileSize || e.left > 0x7FFFFFFFu || e.top > 0x7FFFFFFFu)
        result = TPG_ERR_NOT_TPG;
    }
  }
  s_vFree(reinterpret_cast<void**>(&raw));
  if (result != 0) {
    // Handles a partial start too, since pointers not yet filled are still null.
    Tpg_Decompress_End(d);
    return result;
  }
  d->width = static_cast<S32>(width);
  d->height = static_cast<S32>(height);
  d->across = static_cast<S32>(across);
  d->down = static_cast<S32>(down);
  d->tileSize = static_cast<S32>(tileSize);
  d->prefixLength = prefixLength;
  return 0;
}

// Can be called repeatedly. The null table it leaves makes the tile functions refuse the decoder
// until the next start.
int Tpg_Decompress_End(TpgDecoder* d) {
  if (d == nullptr) return 0;
  s_vFree(reinterpret_cast<void**>(&d->table));
  s_vFree(reinterpret_cast<void**>(&d->buffer));
  s_vFree(reinterpret_cast<void**>(&d->prefix));
  d->prefixLength = 0;
  return 0;
}

int Tpg_GetTileRect(const TpgDecoder* d, S32 column, S32 row, ItlRect* rect) {
  if (d == nullptr || d->table == nullptr || column < 0 || row < 0 || column >= d->across || row >= d->down)
    return TPG_ERR_ARGUMENT;
  // The table is stored row by row, and the rectangle is in pixels of the full-size image.
  const TpgTileEntry& e = d->table[column + static_cast<size_t>(row) * d->across];
  itlSetRect(rect, static_cast<S32>(e.left), static_cast<S32>(e.top), static_cast<S32>(e.width),
             static_cast<S32>(e.height));
  return 0;
}

int Tpg_TileContainsData(const TpgDecoder* d, S32 column, S32 row) {
  if (d == nullptr || d->table == nullptr || column < 0 || row < 0 || column >= d->across || row >= d->down) return 0;
  return d->table[column + static_cast<size_t>(row) * d->across].length != 0 ? 1 : 0;
}

// A tile without data returns 0 with hasData 0 and leaves output as it was, so callers must look
// at both. hasData is already 1 when decompression itself fails.
int Tpg_DecodeTile(TpgDecoder* d, S32 column, S32 row, U8* output, U32 capacity, int factor, int* hasData) {
  *hasData = 0;
  if (d == nullptr || d->table == nullptr || d->file == nullptr) return TPG_ERR_NOT_OPEN;
  if (column < 0 || row < 0 || column >= d->across || row >= d->down) return TPG_ERR_ARGUMENT;
  if (factor <= 0) factor = 1;
  // With the test for a power of two this leaves 1, 2, 4 and 8.
  if (factor > 8 || !s_bPowerOfTwo(factor)) return TPG_ERR_ARGUMENT;
  const TpgTileEntry& e = d->table[column + static_cast<size_t>(row) * d->across];
  if (e.length == 0) return 0;
  const U64 bufferBytes = static_cast<U64>(d->tileSize) * d->tileSize * 3;
  if (static_cast<U64>(d->prefixLength) + e.length > bufferBytes) return TPG_ERR_IO;
  if (d->prefixLength != 0) std::memcpy(d->buffer, d->prefix, d->prefixLength);
  // The tile's bytes land directly behind the prefix, so the two form one stream.
  if (!s_bReadAt(d->file, e.offset, d->buffer + d->prefixLength, e.length)) return TPG_ERR_IO;
  JpegParams p{};
  p.input = d->buffer;
  p.inputSize = d->prefixLength + e.length;
  // The stream must be the tile the table describes.
  TJpegGetInfo(&p);
  if (p.width != static_cast<S32>(e.width) || p.height != static_cast<S32>(e.height) || p.components != 3)
    return TPG_ERR_TILE;
  p.components = 3;
  p.output = output;
  p.outputCapacity = capacity;
  *hasData = 1;
  if (!TJpegDecompressScale(&p, 1, factor)) return TPG_ERR_TILE;
  return 0;
}

// The region is in full-size pixels and the target must be exactly factor times smaller: 512 x 256
// at factor 2 needs 256 x 128. Pixels outside the grid or in tiles without data keep their old
// contents.
int Tpg_DecodeRegion(TpgDecoder* d, const ItlRect* r, ItlImage* target, int factor, int* hasData) {
  *hasData = 0;
  if (d == nullptr || d->file == nullptr || d->table == nullptr) return TPG_ERR_NOT_OPEN;
  if (factor <= 0) factor = 1;
  if (factor > 8 || !s_bPowerOfTwo(factor)) return TPG_ERR_ARGUMENT;
  if (target == nullptr || target->data == nullptr || target->depth != 3 || r->left < 0 || r->top < 0 ||
      r->width < 1 || r->height < 1)
    return TPG_ERR_ARGUMENT;
  if (static_cast<S64>(r->width) != static_cast<S64>(factor) * target->width ||
      static_cast<S64>(r->height) != static_cast<S64>(factor) * target->height)
    return TPG_ERR_ARGUMENT;
  const S32 ts = d->tileSize;
  // The last row comes from the last pixel inside: top 200 and height 100 with tiles of 256 end at
  // 299, so rows 0 and 1 are needed.
  const S32 firstRow = r->top / ts, lastRow = static_cast<S32>((static_cast<S64>(r->top) + r->height - 1) / ts);
  const S32 firstCol = r->left / ts, lastCol = static_cast<S32>((static_cast<S64>(r->left) + r->width - 1) / ts);
  const U32 targetBytes = static_cast<U32>(target->width) * static_cast<U32>(target->height) * 3;
  // A square of tile size that touches one tile must coincide with its grid cell, so a full-size
  // tile can be decoded straight into the target. Smaller edge tiles take the general path.
  if (firstRow == lastRow && firstCol == lastCol && r->width == ts && r->width == r->height && firstRow < d->down &&
      firstCol < d->across) {
    const TpgTileEntry& e = d->table[firstCol + static_cast<size_t>(firstRow) * d->across];
    if (static_cast<S32>(e.width) == ts && static_cast<S32>(e.height) == ts)
      return Tpg_DecodeTile(d, firstCol, firstRow, target->data, targetBytes, factor, hasData);
  }
  ItlImage work;
  // One work image serves the tiles in turn. A tile size below the factor leaves no pixel and ends
  // as a memory error.
  const S32 side = factor <= 1 ? ts : ts / factor;
  if (side < 1 || !itlAllocateImage(&work, side, side, 3, 0)) return TPG_ERR_MEMORY;
  const S64 rl = r->left / factor, rt = r->top / factor;
  for (S32 row = firstRow; row <= lastRow && row < d->down; row++) {
    for (S32 col = firstCol; col <= lastCol && col < d->across; col++) {
      int tileData = 0;
      const int result = Tpg_DecodeTile(d, col, row, work.data, work.imageSize, factor, &tileData);
      // Stops at the first failing tile, and tiles copied before it remain in the target.
      if (result != 0) {
        itlDeallocateImage(&work);
        return result;
      }
      *hasData |= tileData;
      ItlRect tile, overlap;
      Tpg_GetTileRect(d, col, row, &tile);
      // Rows are packed by width, so the work image must take on the tile's reduced size before it
      // is copied from. Its block keeps the full size for the next tile.
      work.width = tile.width / factor;
      work.height = tile.height / factor;
      if (!tileData || !itlRectIntersect(&tile, r, &overlap) || work.width < 1 || work.height < 1) continue;
      ItlRect s, t;
      if (factor < 2) {
        itlSetRect(&s, overlap.left - tile.left, overlap.top - tile.top, overlap.width, overlap.height);
        itlSetRect(&t, overlap.left - r->left, overlap.top - r->top, overlap.width, overlap.height);
      } else {
        // Positions are reduced before they are subtracted, which keeps tiles on one common grid.
        // At factor 4, a tile at 256 and a region at 300 give ol = 75, source column 75 - 64 = 11
        // and target column 0.
        const S32 ol = overlap.left / factor, ot = overlap.top / factor;
        const S32 ow = overlap.width / factor, oh = overlap.height / factor;
        itlSetRect(&s, ol - tile.left / factor, ot - tile.top / factor, ow, oh);
        itlSetRect(&t, static_cast<S32>(ol - rl), static_cast<S32>(ot - rt), ow, oh);
      }
      // Both rectangles have the same size, so the clipping in the copy trims them equally. A size
      // reduced to 0 copies nothing.
      itlCopyImage_24to24(&work, target, &s, &t);
    }
  }
  itlDeallocateImage(&work);
  return 0;
}

int TpgOpen(const char* path) {
  // The previous image is closed first, so it is gone even when the new path is null or cannot be
  // opened.
  TpgClose();
  gTpgDecomp = TpgDecoder{};
  if (path == nullptr) return 0;
  gTpgDecomp.file = HOSTFS_fopen(path, "rb");
  if (gTpgDecomp.file == nullptr) return 0;
  if (Tpg_Decompress_Start(&gTpgDecomp) != 0) {
    // Tpg_Decompress_Start has already released its memory, which leaves the file to close here.
    std::fclose(gTpgDecomp.file);
    gTpgDecomp = TpgDecoder{};
    return 0;
  }
  return 1;
}

// The result is that of fclose, or 0 when no file was open.
int TpgClose(void) {
  Tpg_Decompress_End(&gTpgDecomp);
  int result = 0;
  if (gTpgDecomp.file != nullptr) result = std::fclose(gTpgDecomp.file);
  gTpgDecomp = TpgDecoder{};
  return result;
}

int TpgGetInfo(TpgInfo* info) {
  if (gTpgDecomp.file == nullptr || gTpgDecomp.table == nullptr || info == nullptr) return 0;
  *info = TpgInfo{gTpgDecomp.width, gTpgDecomp.height, 3, gTpgDecomp.tileSize, gTpgDecomp.across, gTpgDecomp.down};
  return 1;
}

// Turns the error codes into 1 for success and 0 for failure. hasData must not be null.
int TpgDecompress(ItlImage* target, const ItlRect* region, int factor, int* hasData) {
  return Tpg_DecodeRegion(&gTpgDecomp, region, target, factor, hasData) == 0 ? 1 : 0;
}

// Uses its own file handle, so the image open in gTpgDecomp is not disturbed. The outputs are
// written only when the whole header was read.
int Tpg_GetImageInfo(const char* path, S32* width, S32* height, S32* tileSize) {
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return -2;
  U8 header[TPG_HEADER_BYTES];
  const bool ok = s_bReadAt(file, 0, header, sizeof header);
  std::fclose(file);
  if (!ok) return TPG_ERR_IO;
  const U8* c = header + TPG_AT_TILE_SIZE;
  *tileSize = static_cast<S32>(iitReadLong(&c));
  // The height follows the width directly, so the cursor simply runs on.
  c = header + TPG_AT_WIDTH;
  *width = static_cast<S32>(iitReadLong(&c));
  *height = static_cast<S32>(iitReadLong(&c));
  return 0;
}
