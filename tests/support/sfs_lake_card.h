// Fishing-area prediction cards for tests, fuzz seeds and benchmarks: a lake's cell records,
// archive, grid header, species knowledge and previews, written from their byte layouts into a
// host folder, and a card with its lake list.
#pragma once

#include <string>
#include <vector>

#include "fishing/sfs_records.h"

// One water cell: its index in the grid (row-major, row 0 the northernmost) and its record.
struct SFSCARD_CELL {
  unsigned index;
  CSfsData data;
};

struct SFSCARD_LAKE {
  std::string name = "Test Lake";  // display name in the lake list
  std::string folder = "lake1";
  int width = 40, height = 30;     // grid columns and rows
  int cellSize = 5;                // metres
  long xll = 470000, yll = 5120000;  // lower-left corner, UTM metres
  int zone = 15;                   // 0: no projection line naming utm
  std::vector<SFSCARD_CELL> cells;
  std::string fishXml;             // empty: SFSCARD_DefaultFishXml()
  int previewBits = 8;             // 4, 8 or 24; 0 writes no "preview.bmp"
  int previewWidth = 120, previewHeight = 90;
  bool writePng = true;
};

// A bowl with a point from the south shore and a cove to the east: depth, slope, aspect,
// region, curvature, sun exposure and distance classes derived from the height field.
void SFSCARD_vBowl(SFSCARD_LAKE* pLake, int maxDepthFeet = 40);
// The cell records of a lake in file order: delta records, an escape record before any gap of
// 0xFFFF cells or more.
std::vector<U8> SFSCARD_CellFile(const std::vector<SFSCARD_CELL>& cells);
// The archive: header (compressed size, uncompressed size, width, height) and zlib stream.
std::vector<U8> SFSCARD_Archive(const std::vector<U8>& cellFile, int width, int height);
std::string SFSCARD_GridText(const SFSCARD_LAKE& lake);
std::string SFSCARD_DefaultFishXml();
// The preview: palette index per pixel (bottom row first) from the lake's depths.
std::vector<U8> SFSCARD_PreviewIndices(int width, int height);
// The colour of a palette index (red, green, blue).
void SFSCARD_vPaletteColour(unsigned index, U8* pRed, U8* pGreen, U8* pBlue);
// A Windows bitmap of 4, 8 or 24 bits from palette indices.
std::vector<U8> SFSCARD_Bmp(int width, int height, int bits, const std::vector<U8>& indices);
// A small valid PNG.
std::vector<U8> SFSCARD_Png(int width, int height);

void SFSCARD_vWriteFile(const std::string& hostPath, const std::vector<U8>& bytes);
void SFSCARD_vWriteFile(const std::string& hostPath, const std::string& text);
// The lake's folder files into hostDir/<folder>.
void SFSCARD_vWriteLake(const std::string& hostDir, const SFSCARD_LAKE& lake);
// A card: "lakes/lakelist.txt" (one line per lake, its corners in degrees), "lakes/qsyvbp.bin"
// and each lake's folder under "lakes".
void SFSCARD_vWriteCard(const std::string& hostCardDir, const std::vector<SFSCARD_LAKE>& lakes);
