// The depth image tiles: sub-file indexes, the multi-level cell index of an image sub-file,
// the scan of every tile that covers the view, and the tile record.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/card/cl_grid.h"

constexpr int CL_TILE_MAX_SIDE = 1024;
constexpr int CL_BMP_PIXELS = 1078;  // file header, info header and 256 palette entries

// One decoded tile (from the library heap; the receiver frees it with cl_free).
struct CL_TILE {
  int width;
  int height;
  int srcX, srcY, srcW, srcH;
  int dstX, dstY, dstW, dstH;  // image pixels, x east, y south from the top
  int cell;
  int level;
  char subFile;
  int useStamp;
  MNMXCORL bounds;
  MNMXCORL bounds64;
  MNMXCORL gridPixels;  // the tile's place in the pixel raster of its whole grid
  CL_POINT scan;
  int paletteCount;
  int spare[2];
  CL_RGBQUAD palette[256];
  U8* bmp;     // the decoded BMP bytes
  U8* pixels;  // its rows, from the bottom (south) up
};

// The last 24 bytes of an image sub-file.
struct GRIDFILEHEADER {
  S32 TileWidth;
  S32 TileHeight;
  S32 NumPerIndexRec;
  S32 NumIndexLevs;
  S32 FirstIndexLoc;
  S32 NumRecs;
};
constexpr int CL_GRIDFILEHEADER_BYTES = 24;
constexpr int CL_MAX_INDEX_LEVELS = 8;
constexpr int CL_MAX_PER_INDEX_REC = 64;

// Error flag values of the tile scan.
constexpr int CL_TILE_DECODE_FAILED = 1;
constexpr int CL_TILE_NO_MEMORY = 2;

extern int InitialImageTileSize;
extern FILE* FidIndex;
extern GRIDFILEHEADER g_GridFileHeader;

int GetQSVImageInit(int width, int height, S32 centreX, S32 centreY, double metresPerPixel, int level, char letter,
                    int rotation, int depthColours, int contourLines, int highlightDepth, int highlightRange,
                    CL_POINT* scan);
CL_TILE* GetQSVImageTile(CL_POINT* scan, int level, void* context, int* errorFlag);
void GetQSVImageTerminate(void);
// Cell of a level loaded on its own, also while a scan holds its sub-file (the scan goes on
// unchanged): the first sub-file whose bounds meet the cell and that holds it; null when none
// does or on failure (*errorFlag set then).
CL_TILE* GetQSVImageTileFromScaleAndID(int level, int cell, int* errorFlag);
// Whether sub-file *letter of a level (or of the contour texts, level -2) meets bounds.
constexpr int CL_CONTOUR_TEXT_LEVEL = -2;
int ImageBoundsInFileBounds(int level, char* letter, const MNMXCORL* bounds);
int GetLeastUsedPaletteEntry(CL_TILE* tile);
void AllocateImageTileBuffer(int slots);
void ClearImageTileBuffer(void);
// Sizes the image tile buffer: InitialImageTileSize slots (mode 1) or half of them (mode 2); any
// other mode empties the slots.
void SetQSVImageMode(int mode);

// The contour-follow tile cache: CL_QSV_TILE_BUFFER tiles with use stamps. A tile added is the
// cache's (it frees it); with no slot free the tile used longest ago gives way.
constexpr int CL_QSV_TILE_BUFFER = 5;
void AddTileToBuffer(CL_TILE* tile);
// The cached tile of a level and cell (its use renewed), or null; it stays the cache's.
CL_TILE* GetTileFromBuffer(int level, int cell);
// Frees every cached tile.
void ClearVectroTileBuffer(void);
void SetWidePoint(U8* pixels, int x, int y, U8 value, int width, const CL_TILE* tile);
int IsPixelValue(int x, int y, U8 value, const CL_TILE* tile);
// Decodes one compressed tile into a new record (null and *error set on failure).
CL_TILE* ClDecodeTile(const U8* data, int length, int width, int height, int* error);
// Cells looked up and data records read in this process (for tests and statistics).
struct CL_TILE_STATS {
  int lookups;
  int recordsRead;
  int subFilesOpened;
};
CL_TILE_STATS ClTileStats(void);
