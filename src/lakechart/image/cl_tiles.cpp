// Depth image tiles. Every count, offset and length of a sub-file is checked against the
// header's limits and the file's length before it drives a loop, a seek or an allocation.
#include "lakechart/image/cl_tiles.h"

#include <cstring>

#include "core/service/log_me.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/image/cl_tile_codec.h"

// Reads depth tiles out of a level's lettered sub-files and keeps a few for reuse. GetQSVImageInit
// sets the view and opens one sub-file, GetQSVImageTile then hands out the tiles it finds row by
// row, and GetQSVImageTerminate closes the file. GetQSVImageTileFromScaleAndID loads a single cell
// and may run in the middle of such a scan. Both routes use openSubFile and readCell, which share
// FidIndex, s_lFileLength and g_GridFileHeader, so these three must describe the same sub-file.
int InitialImageTileSize = 0;
FILE* FidIndex = nullptr;
GRIDFILEHEADER g_GridFileHeader;

namespace {

constexpr int SLOT_BYTES = 67756;
constexpr int MAX_SUBFILES = 32;

U8* s_pImageTileBuffer = nullptr;
int s_nImageTileSlots = 0;
// Level of the last GetQSVImageInit; a different one empties the read cache.
int s_nPrevLevel = -100;
// Rectangles from the index file of level CurSubFileLev, entry 0 belonging to letter A.
MNMXCORL s_SubFileBounds[MAX_SUBFILES];
int s_nSubFiles = 0;
long s_lFileLength = 0;
char s_cLetter = 'A';
int s_nLevel = 0;
// The scan: the next cell in the view's rows and columns.
int s_c0 = 0, s_c1 = -1, s_r0 = 0, s_r1 = -1, s_col = 0, s_row = 0;
// True from a successful GetQSVImageInit until the scan runs out, fails or is terminated.
bool s_bScanOpen = false;
CL_TILE_STATS s_stats{};

S32 le32(const U8* p) { return ClLe32(p); }

// Floor division for columns and rows west or south of the grid.
S32 floorDiv(long long a, S32 b) { return ClFloorDiv(a, b); }

// Reads exactly length bytes or fails. The range is tested against s_lFileLength, so openSubFile
// must set that before its first call.
bool readAt(long offset, void* buffer, int length, int site) {
  if (offset < 0 || length <= 0 || offset + length > s_lFileLength) return false;
  if (db_fseek(FidIndex, offset, SEEK_SET) != 0) return false;
  return db_fread(buffer, site, length, FidIndex) == length;
}

// The sub-file's cell index: NumIndexLevs levels of NumPerIndexRec + 1 pairs, then the runs of
// data records up to the header.
CL_CELL_INDEX cellIndex() {
  const GRIDFILEHEADER& h = g_GridFileHeader;
  return CL_CELL_INDEX{FidIndex, s_lFileLength, s_lFileLength - CL_GRIDFILEHEADER_BYTES, h.FirstIndexLoc,
                       h.NumIndexLevs, h.NumPerIndexRec + 1, h.NumPerIndexRec + 1, 10, 11};
}

// The tile's rectangle in the image, from its north-west to its south-east corner.
void destination(CL_TILE* t) {
  CL_POINT nw{}, se{};
  WorldPointToImagePoint(&nw, t->bounds.xmn, t->bounds.ymx);
  WorldPointToImagePoint(&se, t->bounds.xmx, t->bounds.ymn);
  t->dstX = nw.x;
  t->dstY = nw.y;
  t->dstW = se.x - nw.x;
  t->dstH = se.y - nw.y;
}

// Looks cell c up and decodes its record; 1 tile, 0 missing (*next: the next cell the file
// holds, or -1), -1 failure.
int readCell(int c, CL_TILE** out, int* next, int* error) {
  const GRIDFILEHEADER& h = g_GridFileHeader;
  // For 256 by 256 tiles limit is 1082 + 65536 = 66618, its stream needs at most 66618 + 524 + 16
  // = 67158 bytes, and maxLength is 67158 + 4197 + 67 = 71422. The last step is LZO's worst-case
  // growth for data that doesn't compress, so a longer record can't be a valid tile.
  const int limit = 1082 + h.TileWidth * h.TileHeight;
  const int maxLength = ClTileStreamLimit(limit) + ClTileStreamLimit(limit) / 16 + 64 + 3;
  const CL_CELL_INDEX index = cellIndex();
  U8 node[CL_CELL_INDEX_MAX_PAIRS * 8];
  S32 length = 0, following = -1;
  const long at = ClCellIndexFind(&index, c, &length, &following, node);
  *next = following;
  if (at < 0 || length == 0 || length > maxLength) return 0;
  s_stats.recordsRead++;
  U8* data = static_cast<U8*>(cl_trymalloc(static_cast<size_t>(length)));
  if (data == nullptr) {
    *error = CL_TILE_NO_MEMORY;
    return -1;
  }
  // A short read counts as a missing cell, not as a failure, so a scan goes on past it.
  if (!readAt(at, data, length, 12)) {
    cl_free(data);
    return 0;
  }
  CL_TILE* t = ClDecodeTile(data, length, h.TileWidth, h.TileHeight, error);
  cl_free(data);
  if (t == nullptr) return -1;
  *out = t;
  return 1;
}

// Opens sub-file letter of a level (the current grid) and reads its header; false when it is
// missing or its header is unusable.
bool openSubFile(int level, char letter) {
  char name[220];
  std::snprintf(name, sizeof name, "%s%ld%c.bin", ImageLibraryIndex, static_cast<long>(GridDefs[level].GridID), letter);
  FidIndex = db_fopen2(name, "rb");
  if (FidIndex == nullptr) {
    // A column count of 0 makes GetQSVImageTile return null at once. It also spoils the grid for
    // other letters, which is why s_pLoadCell calls SetGridVals again.
    nGridCol = 0;
    return false;
  }
  s_stats.subFilesOpened++;
  s_lFileLength = db_flength(FidIndex);
  U8 raw[CL_GRIDFILEHEADER_BYTES];
  GRIDFILEHEADER& h = g_GridFileHeader;
  // The header is the file's last 24 bytes. A file shorter than that gives a negative offset,
  // which readAt refuses.
  if (!readAt(s_lFileLength - CL_GRIDFILEHEADER_BYTES, raw, CL_GRIDFILEHEADER_BYTES, 27)) {
    db_fclose(FidIndex);
    FidIndex = nullptr;
    return false;
  }
  h = GRIDFILEHEADER{le32(raw), le32(raw + 4), le32(raw + 8), le32(raw + 12), le32(raw + 16), le32(raw + 20)};
  // These limits bound later work: the tile sides size the decode buffer, and NumPerIndexRec and
  // NumIndexLevs size the index walk in readCell. On refusal the stream is closed and FidIndex
  // cleared, so a non-null FidIndex has a usable header.
  if (h.TileWidth < 1 || h.TileWidth > CL_TILE_MAX_SIDE || h.TileHeight < 1 || h.TileHeight > CL_TILE_MAX_SIDE ||
      h.NumPerIndexRec < 0 || h.NumPerIndexRec > CL_MAX_PER_INDEX_REC || h.NumIndexLevs < 1 ||
      h.NumIndexLevs > CL_MAX_INDEX_LEVELS || h.FirstIndexLoc < 0 ||
      h.FirstIndexLoc > s_lFileLength - CL_GRIDFILEHEADER_BYTES) {
    log_me("lake chart: %s has an unusable header", name);
    db_fclose(FidIndex);
    FidIndex = nullptr;
    return false;
  }
  return true;
}

// The tile's cell, level, world bounds and place in the grid's pixel raster.
void placeTile(CL_TILE* t, int c, int level) {
  t->cell = c;
  t->level = level;
  GetGridBounds(c, &t->bounds);
  // In 1/64 metres (held to 32 bits the way the card's own arithmetic wraps).
  auto x64 = [](S32 v) { return static_cast<S32>(static_cast<U32>(v) * 64u); };
  t->bounds64 = MNMXCORL{x64(t->bounds.xmn), x64(t->bounds.ymn), x64(t->bounds.xmx), x64(t->bounds.ymx)};
  // With 10 columns and 256-pixel tiles, cell 23 is column 3, row 2 and covers 768 to 1024 across
  // and 512 to 768 along the rows.
  const int col = nGridCol > 0 ? c % nGridCol : 0, row = nGridCol > 0 ? c / nGridCol : 0;
  t->gridPixels = MNMXCORL{col * t->width, row * t->height, (col + 1) * t->width, (row + 1) * t->height};
}

}  // namespace

// Record and BMP bytes share one heap block, with bmp, pixels and the palette copy filled from the
// decoded data. A single cl_free of the tile therefore releases everything, and bmp or pixels must
// not be freed or kept beyond it.
CL_TILE* ClDecodeTile(const U8* data, int length, int width, int height, int* error) {
  if (width < 1 || width > CL_TILE_MAX_SIDE || height < 1 || height > CL_TILE_MAX_SIDE) {
    *error = CL_TILE_DECODE_FAILED;
    return nullptr;
  }
  const int limit = 1082 + width * height;
  // Rounded up to a multiple of 16, so the BMP bytes start aligned behind the record.
  const size_t head = (sizeof(CL_TILE) + 15) / 16 * 16;
  const size_t bytes = head + (static_cast<size_t>(limit) + 3) / 4 * 4;
  auto* block = static_cast<U8*>(cl_trymalloc(bytes));
  if (block == nullptr) {
    *error = CL_TILE_NO_MEMORY;
    return nullptr;
  }
  auto* t = reinterpret_cast<CL_TILE*>(block);
  std::memset(t, 0, sizeof *t);
  t->bmp = block + head;
  int decoded = 0;
  // The decoded size must reach the last pixel. Otherwise GetLeastUsedPaletteEntry, which reads
  // width * height bytes, would count bytes that were never written.
  if (!DecompressTile(t->bmp, limit, data, length, &decoded) || decoded < CL_BMP_PIXELS + width * height) {
    cl_free(block);
    *error = CL_TILE_DECODE_FAILED;
    return nullptr;
  }
  t->width = width;
  t->height = height;
  t->srcW = width;
  t->srcH = height;
  for (int i = 0; i < 256; i++) {
    // The palette follows the 14-byte file header and the 40-byte info header of a BMP, at four
    // bytes an entry.
    const U8* q = t->bmp + 54 + 4 * i;
    t->palette[i] = CL_RGBQUAD{q[0], q[1], q[2], q[3]};
  }
  t->pixels = t->bmp + CL_BMP_PIXELS;
  GetLeastUsedPaletteEntry(t);
  return t;
}

// The rectangles are read once per level and reused until another level is asked for. A missing or
// empty index file is remembered as no sub-files, so it isn't opened again for the same level.
int ImageBoundsInFileBounds(int level, char* letter, const MNMXCORL* bounds) {
  if (level != CurSubFileLev) {
    CurSubFileLev = level;
    s_nSubFiles = 0;
    if ((level >= 0 && level < NumGrids) || level == CL_CONTOUR_TEXT_LEVEL) {
      char name[220];
      if (level == CL_CONTOUR_TEXT_LEVEL) std::snprintf(name, sizeof name, "%sctextX.bin", ImageLibraryIndex);
      else std::snprintf(name, sizeof name, "%s%ldX.bin", ImageLibraryIndex, static_cast<long>(GridDefs[level].GridID));
      FILE* f = db_fopen2(name, "rb");
      if (f != nullptr) {
        long length = db_flength(f);
        if (length > MAX_SUBFILES * 16) length = MAX_SUBFILES * 16;
        U8 raw[MAX_SUBFILES * 16];
        const int n = length > 0 ? db_fread(raw, 9, static_cast<int>(length), f) : 0;
        s_nSubFiles = n > 0 ? n / 16 : 0;
        for (int i = 0; i < s_nSubFiles; i++)
          s_SubFileBounds[i] = MNMXCORL{le32(raw + 16 * i), le32(raw + 16 * i + 4), le32(raw + 16 * i + 8),
                                        le32(raw + 16 * i + 12)};
        db_fclose(f);
      }
    }
  }
  // A letter beyond the index is replaced by MaxSubFileID, which tells a caller looping over
  // letters that no later one can match.
  const int i = *letter - 'A';
  if (i < 0 || i >= s_nSubFiles) {
    *letter = MaxSubFileID;
    return 0;
  }
  return BoundsInBound(&s_SubFileBounds[i], bounds, 1);
}

// Stores the view in the shared globals, selects the grid and opens one sub-file. It returns 0
// when the grid or the sub-file can't be used, but the view globals have changed by then. A
// negative level is replaced by the one that suits the scale.
int GetQSVImageInit(int width, int height, S32 cx, S32 cy, double mpp, int level, char letter, int, int depthColours,
                    int contourLines, int highlightDepth, int highlightRange, CL_POINT* scan) {
  s_bScanOpen = false;
  ImageWidth = width;
  ImageHeight = height;
  MetersPerPixel = mpp;
  YvImageCenterWorld = CL_POINT{cx, cy};
  YvImageCenter = CL_POINT{width / 2, height / 2};
  YvImageCenterWorld_100 = CL_POINT{cx * 100, cy * 100};
  MetersPerPixel_100000 = static_cast<S32>(mpp * 100000);
  ShowContourLines = contourLines;
  ShowDepthColors = depthColours;
  HighlightDepth = highlightDepth;
  HighlightDepthRange = highlightRange;
  if (level < 0) level = ClLevelForScale(mpp);
  if (level != s_nPrevLevel) {
    ClEmptyReadCache();
    s_nPrevLevel = level;
  }
  if (!SetGridVals(level)) return 0;
  s_nLevel = level;
  s_cLetter = letter;
  if (scan != nullptr) *scan = CL_POINT{YvImageBounds.xmn - GridWidth, YvImageBounds.ymn};
  if (!openSubFile(level, letter)) return 0;
  // The view's columns and rows on this grid.
  s_c0 = floorDiv(static_cast<long long>(YvImageBounds.xmn) - GridMinX, GridWidth);
  // Rounding down matters for a view wholly west of the grid: its east edge gives column -1, so
  // s_c1 stays below s_c0 and the scan is empty. Division towards zero would give column 0 for an
  // edge less than one cell outside.
  s_c1 = floorDiv(static_cast<long long>(YvImageBounds.xmx) - GridMinX, GridWidth);
  s_r0 = floorDiv(static_cast<long long>(YvImageBounds.ymn) - GridMinY, GridHeight);
  s_r1 = floorDiv(static_cast<long long>(YvImageBounds.ymx) - GridMinY, GridHeight);
  if (s_c0 < 0) s_c0 = 0;
  if (s_r0 < 0) s_r0 = 0;
  if (s_c1 >= nGridCol) s_c1 = nGridCol - 1;
  if (s_r1 >= nGridRow) s_r1 = nGridRow - 1;
  s_col = s_c0;
  s_row = s_r0;
  s_bScanOpen = true;
  return 1;
}

// Returns the next tile, which the caller must free, or null at the end and on failure. The two
// differ only in *errorFlag, which is written on failure and not cleared here, so the caller sets
// it to 0 first. The level argument is just recorded in the tile; the grid is the one
// GetQSVImageInit selected.
CL_TILE* GetQSVImageTile(CL_POINT* scan, int level, void*, int* errorFlag) {
  if (!s_bScanOpen || FidIndex == nullptr || nGridCol == 0) return nullptr;
  while (s_row <= s_r1 && s_c0 <= s_c1) {
    if (s_col > s_c1) {
      s_row++;
      s_col = s_c0;
      continue;
    }
    const int c = s_col + s_row * nGridCol;
    if (scan != nullptr) *scan = CL_POINT{GridMinX + s_col * GridWidth, GridMinY + s_row * GridHeight};
    // Moved on before the read, so the next call continues behind this cell whatever the result.
    s_col++;
    s_stats.lookups++;
    int next = -1;
    CL_TILE* t = nullptr;
    const int got = readCell(c, &t, &next, errorFlag);
    // A tile that fails to decode or finds no memory ends the whole scan; later calls return null
    // until a new GetQSVImageInit.
    if (got < 0) {
      s_bScanOpen = false;
      return nullptr;
    }
    if (got > 0) {
      t->subFile = s_cLetter;
      placeTile(t, c, level);
      if (scan != nullptr) t->scan = *scan;
      destination(t);
      return t;
    }
    // Missing: jump on to the next cell the file holds.
    const int to = next;
    // With 10 columns and a view of columns 3 to 5, rows 2 to 4, a missing cell 23 followed by
    // cell 41 jumps to row 4, column 1, which is raised to column 3. A column past s_c1 is handled
    // by the wrap at the top of the loop. Without a later cell the scan steps on one cell at a
    // time.
    if (to > c && nGridCol > 0) {
      const int row = to / nGridCol, col = to % nGridCol;
      if (row > s_r1) break;
      if (row > s_row || (row == s_row && col > s_col)) {
        if (row > s_row) {
          s_row = row;
          s_col = col > s_c0 ? col : s_c0;
        } else {
          s_col = col;
        }
        if (row < s_r0) {
          s_row = s_r0;
          s_col = s_c0;
        }
      }
    }
  }
  s_bScanOpen = false;
  return nullptr;
}

void GetQSVImageTerminate(void) {
  if (FidIndex != nullptr) db_fclose(FidIndex);
  FidIndex = nullptr;
  s_bScanOpen = false;
}

// Finds two palette entries that can be given other colours with the least harm to the picture,
// and stores them in spare.
int GetLeastUsedPaletteEntry(CL_TILE* t) {
  unsigned counts[256] = {};
  const size_t n = static_cast<size_t>(t->width) * static_cast<size_t>(t->height);
  int highest = 0;
  for (size_t i = 0; i < n; i++) {
    counts[t->pixels[i]]++;
    if (t->pixels[i] > highest) highest = t->pixels[i];
  }
  // Two indexes above the highest used are still free: a highest of 200 gives spares 201 and 202
  // and a count of 203.
  if (highest <= 253) {
    t->spare[0] = highest + 1;
    t->spare[1] = highest + 2;
    t->paletteCount = highest + 3;
    return t->paletteCount;
  }
  int a = 0;
  for (int i = 1; i < 256; i++)
    if (counts[i] < counts[a]) a = i;
  // Starts on an entry other than a, so the two spares always differ. Ties go to the lower index.
  int b = a == 0 ? 1 : 0;
  for (int i = 0; i < 256; i++)
    if (i != a && counts[i] < counts[b]) b = i;
  t->spare[0] = a;
  t->spare[1] = b;
  t->paletteCount = 256;
  return 256;
}

// The old buffer goes first, so both never exist together. If the new one can't be had, the slot
// count stays 0 and ClearImageTileBuffer does nothing.
void AllocateImageTileBuffer(int slots) {
  if (s_pImageTileBuffer != nullptr) cl_free(s_pImageTileBuffer);
  s_pImageTileBuffer = nullptr;
  s_nImageTileSlots = 0;
  if (slots <= 0) return;
  const size_t bytes = static_cast<size_t>(slots) * SLOT_BYTES;
  if (!cl_chkmalloc(bytes)) return;
  s_pImageTileBuffer = static_cast<U8*>(cl_trymalloc(bytes));
  if (s_pImageTileBuffer == nullptr) return;
  s_nImageTileSlots = slots;
  ClearImageTileBuffer();
}

void ClearImageTileBuffer(void) {
  for (int i = 0; i < s_nImageTileSlots; i++) std::memset(s_pImageTileBuffer + static_cast<size_t>(i) * SLOT_BYTES + 44, 0, 4);
}

void SetQSVImageMode(int mode) {
  if (mode == 1) AllocateImageTileBuffer(InitialImageTileSize);
  else if (mode == 2) AllocateImageTileBuffer(InitialImageTileSize / 2);
  else ClearImageTileBuffer();
}

namespace {

// Filled from the front and emptied only as a whole, so a null slot has no tile behind it.
CL_TILE* pQSVTileBuffer[CL_QSV_TILE_BUFFER];
int lastUse = 0;

}  // namespace

// Takes ownership of the tile. Adding may free the tile with the oldest stamp, so a pointer from
// GetTileFromBuffer must not be used after a later add. With stamps 4, 1, 7, 5 and 6 the second
// slot gives way.
void AddTileToBuffer(CL_TILE* tile) {
  if (tile == nullptr) return;
  CL_TILE** slot = nullptr;
  for (CL_TILE*& t : pQSVTileBuffer) {
    if (t == tile) return;  // already held
    // Stopping here can't miss a duplicate, because the slots behind the first null are null too.
    if (t == nullptr) {
      slot = &t;
      break;
    }
  }
  if (slot == nullptr) {
    slot = &pQSVTileBuffer[0];
    for (CL_TILE*& t : pQSVTileBuffer)
      if (t->useStamp < (*slot)->useStamp) slot = &t;
    cl_free(*slot);
  }
  tile->useStamp = lastUse++;
  *slot = tile;
}

CL_TILE* GetTileFromBuffer(int level, int cell) {
  for (CL_TILE* t : pQSVTileBuffer) {
    if (t != nullptr && t->level == level && t->cell == cell) {
      t->useStamp = lastUse++;
      return t;
    }
  }
  return nullptr;
}

void ClearVectroTileBuffer(void) {
  for (CL_TILE*& t : pQSVTileBuffer) {
    if (t != nullptr) cl_free(t);
    t = nullptr;
  }
  lastUse = 0;
}

// Fills a square of side 2r + 1 around the point, clipped to the tile; pixels must hold the tile's
// width times height bytes. Widths up to 1 give 3 by 3, width 3 gives 7 by 7, and widths from 5
// give 11 by 11.
void SetWidePoint(U8* pixels, int x, int y, U8 value, int width, const CL_TILE* t) {
  const int r = width <= 1 ? 1 : (width > 5 ? 5 : width);
  for (int j = y - r; j <= y + r; j++) {
    if (j < 0 || j >= t->height) continue;
    for (int i = x - r; i <= x + r; i++)
      if (i >= 0 && i < t->width) pixels[static_cast<size_t>(j) * t->width + i] = value;
  }
}

// A point outside the tile matches no value, so callers may probe neighbours across the edge.
int IsPixelValue(int x, int y, U8 value, const CL_TILE* t) {
  if (x < 0 || y < 0 || x >= t->width || y >= t->height) return 0;
  return t->pixels[static_cast<size_t>(y) * t->width + x] == value;
}

CL_TILE_STATS ClTileStats(void) { return s_stats; }

namespace {
CL_TILE* s_pLoadCell(int level, int cell, int* errorFlag);
}  // namespace

CL_TILE* GetQSVImageTileFromScaleAndID(int level, int cell, int* errorFlag) {
  // During a scan (a render's tile reader holds its sub-file) the cell is read through a stream
  // of its own; the scan's file, header, grid and read position come back afterwards, its reads
  // then going to its stream uncached (the cache's slots may have moved meanwhile).
  FILE* const scanFile = FidIndex;
  const long scanLength = s_lFileLength;
  const GRIDFILEHEADER scanHeader = g_GridFileHeader;
  // Hides the scan's stream, so that s_pLoadCell opens and closes one of its own.
  FidIndex = nullptr;
  CL_TILE* t = s_pLoadCell(level, cell, errorFlag);
  if (scanFile != nullptr) {
    if (FidIndex != nullptr) db_fclose(FidIndex);
    FidIndex = scanFile;
    s_lFileLength = scanLength;
    g_GridFileHeader = scanHeader;
    ClFileSelectSlot(-1);
    SetGridVals(s_nLevel);
  }
  return t;
}

namespace {

// Tries the sub-files in letter order and leaves FidIndex null on return. A cell missing from one
// sub-file may be in the next, but a decode or memory failure ends the search. The tile's dst
// fields and scan stay 0, because no view is applied here.
CL_TILE* s_pLoadCell(int level, int cell, int* errorFlag) {
  if (!SetGridVals(level) || nGridCol < 1 || cell < 0 || cell >= nGridCol * nGridRow) return nullptr;
  MNMXCORL b{};
  GetGridBounds(cell, &b);
  for (char letter = 'A'; letter <= MaxSubFileID && letter <= 'Z'; letter++) {
    char l = letter;
    if (!ImageBoundsInFileBounds(level, &l, &b)) continue;
    if (!openSubFile(level, letter)) {
      SetGridVals(level);  // a missing sub-file clears the column count
      continue;
    }
    s_stats.lookups++;
    int next = -1;
    CL_TILE* t = nullptr;
    const int got = readCell(cell, &t, &next, errorFlag);
    db_fclose(FidIndex);
    FidIndex = nullptr;
    if (got < 0) return nullptr;
    if (got > 0) {
      t->subFile = letter;
      placeTile(t, cell, level);
      return t;
    }
  }
  return nullptr;
}

}  // namespace
