// Seeds of fuzz_wex_file and the layout of its input: one byte n (its low two bits: the number of
// segment files, 0-3), then n + 1 parts, each a 4-byte little-endian length and that many bytes
// (the main file, then segments 1 to n; a length past the input takes what is left), then 4-byte
// little-endian indexes for the tables' AtIndex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"
#include "support/wex_writer.h"

struct WEX_FUZZ_INPUT {
  std::vector<WexBytes> files;  // main file, then segments
  std::vector<uint32_t> indexes;
};

std::string TEST_WexFuzzEncode(const WEX_FUZZ_INPUT& in);
WEX_FUZZ_INPUT TEST_WexFuzzDecode(const uint8_t* data, size_t size);
std::vector<FuzzSeed> TEST_WexFileSeeds(void);
// Seeds of fuzz_wex_render (the same layout): valid maps around 10 N 10 E with areas with holes,
// casings, labelled points, soundings, contours and degenerate rings; indexes: the view's
// latitude and longitude in millionths of a degree and its scale.
std::vector<FuzzSeed> TEST_WexRenderSeeds(void);
// Seeds of fuzz_wex_query (the same layout): maps with points of every vertex encoding,
// soundings, features with every attribute type, a coarse parent standing in, a refinement three
// levels deep; indexes: latitude and longitude in millionths of a degree, scale, radius.
std::vector<FuzzSeed> TEST_WexQuerySeeds(void);

// Input of fuzz_wex_tiles: byte 0 the flags (bit 0: node A is a TileIndex block, else a leaf;
// bit 1: the same for node B; bit 2: the tile block stored compressed), then three parts, each
// a 4-byte little-endian length and that many bytes (a length past the input takes what is
// left): the tile's data, node A's data, node B's data; then the parameters, read in this order
// as little-endian fields (zero once the input ends): i32 centre x, i32 centre y (Web Mercator
// metres), u16 width, u16 height, f64 metres per pixel, i16 rotation (degrees), i32 distance of
// the two views beside the 180-degree meridian, f64 latitude, f64 longitude, i32 pixels per MMM,
// then up to eight u32 indexes.
struct WEX_TILES_INPUT {
  uint8_t flags = 0;
  WexBytes tile, nodeA, nodeB;
  WexBytes params;
};
// Fields of the parameters, for the seed generator.
struct WEX_TILES_PARAMS {
  int32_t centerX = 0, centerY = 0;
  uint16_t width = 0, height = 0;
  double mpp = 0;
  int16_t rotationDeg = 0;
  int32_t meridianDistance = 0;
  double latitude = 0, longitude = 0;
  int32_t pixelsPerMMM = 0;
  std::vector<uint32_t> indexes;
};
WexBytes TEST_WexTilesParams(const WEX_TILES_PARAMS& p);
WEX_TILES_PARAMS TEST_WexTilesReadParams(const WexBytes& bytes);
std::string TEST_WexTilesEncode(const WEX_TILES_INPUT& in);
WEX_TILES_INPUT TEST_WexTilesDecode(const uint8_t* data, size_t size);
// The files of an input: a small valid map whose tile chain is node A (the root, at the
// header's TileOffset), node B and the tile, in that order.
std::vector<WexBytes> TEST_WexTilesFiles(const WEX_TILES_INPUT& in);
std::vector<FuzzSeed> TEST_WexTilesSeeds(void);

// Input of fuzz_wex_fill: byte 0 picks the pixel size (low two bits: 1, 2, 4 or 3), bytes 1 and
// 2 the buffer's width (0-64) and height (0-48), byte 3 the ring count (0-15), then one signed
// byte per ring (its vertex count), a 4-byte colour, then x, y pairs of 4-byte little-endian ints
// for every vertex of the positive counts (missing bytes read as 0).
struct WEX_FILL_INPUT {
  int pixelSize = 1;
  int width = 0;
  int height = 0;
  int color = 0;
  std::vector<int> counts;
  std::vector<int> vertices;
};
std::string TEST_WexFillEncode(const WEX_FILL_INPUT& in);
WEX_FILL_INPUT TEST_WexFillDecode(const uint8_t* data, size_t size);
std::vector<FuzzSeed> TEST_WexFillSeeds(void);
