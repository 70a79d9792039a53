// Community depth tiles, tile archives and blank charting cards for the live-charting tests,
// tools and fuzz seeds, written byte by byte from their layouts (little-endian).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using LiveBytes = std::vector<uint8_t>;

// The 32 bytes of the tile key (the SHA-256 digest of "tolvin community depth tiles").
LiveBytes LIVE_SocialKey(void);
// AES-256-CBC with an all-zero vector over whole blocks (the length must be a multiple of 16).
LiveBytes LIVE_SocialEncrypt(const LiveBytes& plain);

struct LiveSample {
  uint16_t lat, lon;  // 0..65535 across the tile from its south and west edges
  int16_t depth;
};
// A tile file: version, revision, then the encrypted payload (16 leading bytes, count, scale,
// samples, zero padding to whole blocks). count < 0 writes the number of samples.
LiveBytes LIVE_SocialTile(const std::vector<LiveSample>& samples, float scale, int64_t count = -1,
                          uint32_t version = 20, uint32_t revision = 7);
// "%04X%04X.zrs" of a zoom-15 column and row.
std::string LIVE_SocialTileName(int x, int y);

struct LiveZipEntry {
  std::string name;
  LiveBytes bytes;
  int method = 8;        // 0 stored, 8 deflated, other: written as given with the bytes stored
  uint16_t flags = 0;    // bit 0: encrypted
  bool badCrc = false;   // the CRC of both headers off by one
  bool zip64 = false;    // sizes 0xFFFFFFFF in the central directory
};
// A ZIP archive: local headers and data, central directory, end record.
LiveBytes LIVE_Zip(const std::vector<LiveZipEntry>& entries);

// A blank charting card under a card root (a host folder): "Shoalcft/" with setup, grid
// definitions (13 grids: 10 of 800 m cells, 11 of 400 m, 12 of 200 m; grids 0-9 of 1600 m),
// symbols (100: depths 0 0, 101: 1 2), the label font of the chart's texts ("fonts.txt" naming
// "zrfont18.fnt", size 18, which every render loads), the sub-file index and sub-file 'A' of the
// shoreline grid. Tiles are 256 x 256 classes, row 0 the southern row: 0 land, 1 zero depth, 2
// water.
struct LiveBlankCard {
  int zone = 32;
  int setupExtra = 0;  // 0: 24 bytes; 4: hemisphere; 5: a byte, then the hemisphere
  int hemisphere = 1;
  int zoom = 20;       // the shoreline grid file: zr20A, zr40A or zr80A
  int32_t minX = 650000, minY = 6410000;
  int numGridsOverride = -1;
  int gridCount = 13;
  bool trailer = false;  // a 268-byte trailer after the sub-file header
  bool fonts = true;     // the label font (without it every render of the card fails)
  std::map<int, LiveBytes> tiles;  // cell id -> compressed record (LIVE_ShoreTile)
};
// The palette indices the tiles use.
constexpr uint8_t LIVE_SHORE_LAND = 1, LIVE_SHORE_ZERO = 5, LIVE_SHORE_DEEP = 6, LIVE_SHORE_WATER = 7;
// A decoded tile (66,614 bytes) of classes (65,536, south row first).
LiveBytes LIVE_ShoreBmp(const std::vector<uint8_t>& classes);
// The stored record of a tile: the BMP run-length coded, then LZO1X.
LiveBytes LIVE_ShoreRecord(const LiveBytes& bmp);
LiveBytes LIVE_ShoreTile(const std::vector<uint8_t>& classes);
// The sub-file bytes of the card's tiles (header last, or before the trailer).
LiveBytes LIVE_ShoreSubFile(const LiveBlankCard& card);
// Writes the card under host folder root; the shoreline grid's cell size in metres.
void LIVE_WriteBlankCard(const std::string& hostRoot, const LiveBlankCard& card);
int LIVE_ShoreCellMetres(int zoom);
