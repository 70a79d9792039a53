// Lake-chart cards for tests, tools, fuzz seeds and the demo card: every file written byte by
// byte from its documented layout (little-endian), tiles compressed with LZO1X over our
// run-length stream, fonts rasterised from DejaVu.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using LakeBytes = std::vector<uint8_t>;

void LAKE_Put16(LakeBytes& b, int v);
void LAKE_Put32(LakeBytes& b, int64_t v);
void LAKE_PutF64(LakeBytes& b, double v);

// "setup.bin": 24 bytes, then extra: 0 none, 1 one skipped byte, 4 the hemisphere, 5 a skipped
// byte and the hemisphere.
LakeBytes LAKE_SetupBytes(int zone, int maxDepthLayer, const std::string& prefix, char maxSub, const std::string& name,
                          int extra = 0, int hemisphere = 1);

struct LakeGrid {
  int32_t id;
  int32_t minX, minY, maxX, maxY;
  int32_t cellW, cellH, cols, rows;
  double mpp;
};
// The grid definitions; flags: 0, 1 or 2 flag words after the grids.
LakeBytes LAKE_GridDefBytes(const std::vector<LakeGrid>& grids, const std::vector<uint32_t>& flags = {},
                            int numGridsOverride = -1);
// "symls2.bin" (pairs of int16) or "symlst.bin" (pairs of bytes).
LakeBytes LAKE_SymBytes(int minsym, int maxsym, const std::vector<std::pair<int, int>>& pairs, bool wide = true);
// A grid's sub-file index: one 16-byte rectangle per sub-file letter.
LakeBytes LAKE_SubIndexBytes(const std::vector<std::array<int32_t, 4>>& rects);

// A tile's BMP bytes: 14 + 40 header bytes, 256 palette entries (blue, green, red, reserved),
// width x height pixels from the bottom row up.
LakeBytes LAKE_TileBmp(int w, int h, const std::vector<uint32_t>& paletteBGR0, const std::vector<uint8_t>& pixels);
// The run-length stream of the tile codec.
LakeBytes LAKE_RleEncode(const LakeBytes& in);
LakeBytes LAKE_LzoCompress(const LakeBytes& in);
// A compressed tile: RLE then LZO.
LakeBytes LAKE_CompressTile(const LakeBytes& bmp);

struct LakeSubTile {
  int cell;
  LakeBytes compressed;
};
// An image sub-file: data runs (one record each, ended by a negative length), a one- or
// two-level index of perIndex + 1 records per block, and the 24-byte header.
LakeBytes LAKE_SubFileBytes(std::vector<LakeSubTile> tiles, int w, int h, int perIndex = 64);

// A font file: total, count, records {code, file offset, width, height}, pixels (0 ink).
struct LakeGlyph {
  int code;
  int w, h;
  std::vector<uint8_t> pixels;  // rows from the bottom
};
LakeBytes LAKE_FontBytes(const std::vector<LakeGlyph>& glyphs);
// Glyphs 32-127 of DejaVu Sans Condensed at a pixel size (box glyphs when the face is missing).
std::vector<LakeGlyph> LAKE_DejaVuGlyphs(int size);
// An 8-bit BMP file (topDown: negative height); bits/compression for other forms.
LakeBytes LAKE_Bmp8(int w, int h, const std::vector<uint32_t>& paletteBGR0, const std::vector<uint8_t>& rowsBottomUp,
                    bool topDown = false, int bits = 8, int compression = 0);

// Object files. Records: a point (76 bytes: id, value | flag << 16, x | y << 16, 64 text bytes),
// a name (84 bytes: population, kind | length << 16, x | y << 16, 2 code bytes, 2 zero bytes,
// 68 text bytes) and a contour-label character (12 bytes: position | character << 16,
// x | y << 16, font size | angle << 16). Positions are 1/10000 of the cell (text y from the top).
LakeBytes LAKE_PointRecord(int id, int value, int flag, int x, int y, const std::string& text);
LakeBytes LAKE_NameRecord(int population, int kind, int length, int x, int y, const std::string& code,
                          const std::string& text);
LakeBytes LAKE_TextRecord(int position, int character, int x, int y, int fontSize, int angle);
struct LakeBlock {
  int key;            // cell id, or the object id in "text.bin"
  LakeBytes records;  // the block's bytes
  int lengthOverride = -1;  // written as the block length when not -1
};
// A cell file: the blocks {key, length, bytes} in key order, index nodes of fanOut + 1 pairs
// {key, offset} (unused pairs: key 0x7FFFFFFF, offset -1; as many levels as needed) and the
// 20-byte trailer {grid id, fan-out, depth, root offset, 0}. fanOutOverride is written as the
// trailer's fan-out when not -1.
LakeBytes LAKE_CellFileBytes(int gridId, std::vector<LakeBlock> blocks, int fanOut = 64, int fanOutOverride = -1);
// The record position of a world coordinate inside [min, min + size) (fromTop: y counted down).
int LAKE_CellPos(double v, int32_t min, int32_t size, bool fromTop = false);

// Objects of a described card (world positions in UTM metres).
struct LakeObject {
  enum Kind { Symbol, Text, Shield, City, LakeName } kind;
  double east, north;
  int value;            // symbol number, shield number, or population for names
  std::string code;     // lake names: the two-digit code
  std::string text;
  int id = 0;           // object id (text.bin key)
  std::string longText; // written into text.bin (flag 1 for a text, 2 for a symbol)
};
struct LakeLabel {
  double east, north;
  std::string text;  // depth digits
  int angle;         // tenths of a degree
  int fontSize;
};

// A card described by lakes over an area; LAKE_WriteCard writes ROOT/Shoalcft/.
struct LakeShape {
  double east, north;  // UTM centre
  double radius;       // metres
  int maxDepth;        // feet; -1: water without depth data
};
struct LakeCardDesc {
  int zone = 17;
  int hemisphere = 1;
  int setupExtra = 0;
  std::string prefix = "mn";
  std::string name = "TEST LAKE";
  std::vector<LakeGrid> grids;  // bounds and cells as written
  int tilePx = 64;              // tile width and height in pixels
  std::vector<LakeShape> lakes;
  std::vector<uint32_t> flags;
  std::string parms;            // "YvParm.txt" text (empty: none)
  std::vector<int> fontSizes{18};
  uint32_t landBGR0 = 0x00D6C496u;  // red 214, green 196, blue 150
  int maxDepthLayer = 40;
  std::vector<LakeObject> objects;  // object files on the finest grid, shields on every grid
  std::vector<LakeLabel> labels;    // contour labels ("ctextA.bin" on the finest grid)
  int contourLabelStep = 0;         // feet: labels on each lake's contours (0: none)
  std::vector<std::pair<int, std::string>> objectNames;  // "objlst.txt"
};
// Symbol numbers of the card's palette: single depth d is 2d, the range d..d+1 is 2d + 1.
int LAKE_DepthOf(const LakeCardDesc& d, double east, double north);
// A grid covering [e0, e1] x [n0, n1] with square cells of cellPx pixels at mpp.
LakeGrid LAKE_GridOver(int id, double e0, double n0, double e1, double n1, double mpp, int cellPx);
// Writes the card; false on a file error. The palette of every tile: 0 land, 1 water without
// depth data, then the depth codes of symbols 0 .. 2 x 127 + 1.
bool LAKE_WriteCard(const std::string& root, const LakeCardDesc& d);
uint8_t LAKE_PaletteIndexOfSymbol(int symbol);
bool LAKE_WriteFile(const std::string& path, const LakeBytes& bytes);
// Parses the description grammar of `lakecard make` (see tools/lakecard.cpp); error text on failure.
// The contour labels of a lake every step feet: four labels a contour, at the compass points.
std::vector<LakeLabel> LAKE_ContourLabels(const LakeShape& lake, int step, int fontSize);
// A small symbol bitmap (a filled diamond of a colour on white) and a route-shield plate.
LakeBytes LAKE_SymbolBmp(uint32_t bgr0);
bool LAKE_ParseDescription(const std::string& text, LakeCardDesc* d, std::string* error);
