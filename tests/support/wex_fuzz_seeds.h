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
