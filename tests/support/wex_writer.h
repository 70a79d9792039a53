// Writer of vector-tile chart files for tests and tools: the byte layouts of the header, block
// header, dictionary, feature definitions, colour tables, text definitions and icon-sheet PNGs,
// a file assembler that links the block chains and splits the file into segment files, and the
// plain description that wexgen reads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using WexBytes = std::vector<uint8_t>;

// Little-endian appenders.
void WEX_vPut16(WexBytes& b, uint32_t v);
void WEX_vPut32(WexBytes& b, uint32_t v);
void WEX_vPut64(WexBytes& b, uint64_t v);
void WEX_vPutF32(WexBytes& b, float v);
void WEX_vPutF64(WexBytes& b, double v);

struct WEX_HEADER_FIELDS {
  int64_t headerSize = 168;
  int64_t blockHeaderSize = 16;
  int64_t segmentSize = int64_t{1} << 30;
  int64_t segmentCount = 1;
  uint8_t uuid[16] = {};
  int64_t version = 4;
  int64_t minimumVersion = 4;
  int64_t flags = 0;
  int64_t tileSize = 256;
  int64_t tileOffset = 0;
  int64_t presentationOffset = 0;
  int64_t featureOffset = 0;
  int64_t dictionaryOffset = 0;
  int64_t infoOffset = 0;
  int32_t software[4] = {};
  uint32_t buildNumberIndex = 0;
  uint32_t engineeringRevIndex = 0;
  uint32_t partNameIndex = 0;
  uint32_t buildNumber = 0;
  uint32_t partNumberMinor = 0;
  uint32_t partNumberMajor = 0;
};

// The 168 header bytes, cut to headerSize when it is smaller, zero-padded when larger.
WexBytes WEX_HeaderBytes(const WEX_HEADER_FIELDS& h);
WexBytes WEX_BlockHeaderBytes(uint16_t id, uint16_t flags, int32_t dataSize, int64_t next);
// A dictionary block's data: header, Count + 1 offsets, texts.
WexBytes WEX_DictionaryBytes(const std::vector<std::string>& words, uint16_t language);

struct WEX_ATTRIBUTE_FIELDS {
  uint32_t nameIndex;
  uint16_t flags;
  uint8_t valueSize;
};
struct WEX_FEATUREDEF_FIELDS {
  uint32_t nameIndex = 0;
  int32_t featureType = 0;
  int32_t point = -1, line = -1, area = -1;
  std::vector<WEX_ATTRIBUTE_FIELDS> attributes;
};
// One definition: 32-byte header and 8 bytes per attribute.
WexBytes WEX_FeatureDefinitionBytes(const WEX_FEATUREDEF_FIELDS& d);
WexBytes WEX_ColorTableBytes(uint32_t themeNameIndex, const std::vector<uint32_t>& colours);

struct WEX_TEXTDEF_FIELDS {
  int32_t font = 0;
  int16_t colour = 0, background = -1, backgroundOutline = -1, outline = -1;
  uint8_t outlineThickness = 0, box = 0, padding = 0, stroke = 0, transparency = 0;
  uint8_t type = 0, justification = 0, upper = 0;
  int8_t hoff = 0, voff = 0;
  uint8_t minLevel = 0, reserved = 0;
};
WexBytes WEX_TextDefinitionRecord(const WEX_TEXTDEF_FIELDS& t);
// A text-definition block's data: {HeaderSize 12, theme, TextDefinitionSize 24} and the records.
WexBytes WEX_TextDefinitionBytes(uint32_t themeNameIndex, const std::vector<WEX_TEXTDEF_FIELDS>& records);

// A PNG of 8-bit pixels (colour type 6: RGBA; 2: RGB, 3 bytes per pixel given), rows top-down,
// stored uncompressed (deflate stored blocks).
WexBytes WEX_Png(uint32_t width, uint32_t height, const WexBytes& pixels, int colourType = 6);
// A compressed block's stored data: the inflated length as 4 bytes, then the zlib stream.
WexBytes WEX_Compress(const WexBytes& data);

struct WEX_ICON_IMAGE {
  int width = 0, height = 0;
  WexBytes rgba;  // top-down
  float dx = 0, dy = 0;
};
// An icon-sheet block's data: the icons packed left to right in one RGBA PNG, with their table.
WexBytes WEX_TextureMapBytes(uint32_t themeNameIndex, const std::vector<WEX_ICON_IMAGE>& icons);

// Chains of the file header.
enum WEX_CHAIN { WEX_CHAIN_TILE = 0, WEX_CHAIN_PRESENTATION = 1, WEX_CHAIN_FEATURE = 2, WEX_CHAIN_DICTIONARY = 3 };

struct WEX_BLOCK {
  int chain;
  uint16_t id;
  WexBytes data;
  bool compress;
  bool stored = false;  // data is already the stored form (with compress: written as given, flagged)
  // File offsets patched into the data once the blocks are placed: at byte .first the 8-byte
  // offset of block .second (blocks with links are written uncompressed).
  std::vector<std::pair<size_t, size_t>> links = {};
};

// One vector tile (header, objects, rings, chains, vertices, text hints) as its block data: the
// 28-byte header, objects from byte 28, then the ring, chain, vertex and text hint tables.
struct WEX_TILE_OBJECT {
  int32_t featureId;
  int32_t geometryIndex;
  uint16_t count;
  uint8_t renderHints;
  uint8_t geometryType;
};
struct WEX_TILE_CHAIN {
  int32_t count;
  uint8_t flags;
  int32_t vertexIndex;
};
struct WEX_TILE {
  uint8_t encoding = 1;
  uint8_t insignificantBits = 0;
  std::vector<WEX_TILE_OBJECT> objects;
  std::vector<std::pair<int32_t, int32_t>> rings;  // {chain count, first chain}
  std::vector<WEX_TILE_CHAIN> chains;
  std::vector<std::pair<uint32_t, uint32_t>> vertices;
  std::vector<std::pair<int32_t, int32_t>> hints;  // {feature, vertex}
};
WexBytes WEX_VectorTileBytes(const WEX_TILE& tile);
// Where the tile's vertex table starts in its data: 28 + 12 per object + 8 per ring + 12 per chain.
int32_t WEX_i32VertexTableOffset(const WEX_TILE& tile);
// The hint the reader expects for a label at vertex index `vertex`: readers add the vertex
// table's offset to a hint's stored value to find the label's vertex, so the stored value is
// the index less that offset (negative for every small tile).
int32_t WEX_i32HintForVertex(const WEX_TILE& tile, int32_t vertex);
// An index node's data: with children, four 8-byte child offsets first (block kind 4), then one
// 16-byte record {layer, flags, offset} per entry. Offsets are patched in by links.
struct WEX_TILE_RECORD {
  int32_t layer;
  uint32_t flags;
  int64_t offset;
};
WexBytes WEX_TileIndexBytes(bool withChildren, const int64_t children[4], const std::vector<WEX_TILE_RECORD>& records);

class WexWriter {
 public:
  WEX_HEADER_FIELDS header;
  bool setSegmentCount = false;  // keep header.segmentCount as given instead of the real one
  std::vector<WEX_BLOCK> blocks;

  void Add(int chain, uint16_t id, WexBytes data, bool compress = false) { blocks.push_back({chain, id, std::move(data), compress}); }
  // The segment files' bytes: the header, then the blocks in the order added, each chain linked
  // in that order; a block that does not fit the rest of a segment starts the next one.
  std::vector<WexBytes> Build() const;
  // Writes the main file and its segments (named as the reader names them).
  bool Write(const std::string& path, std::string* error) const;
};

// Name of segment n of a main file, as the reader builds it.
std::string WEX_SegmentName(const std::string& path, int n);

// The tile chain of a file: an index node for every tile given (and for its ancestors, without
// records when they have no data), TileIndex blocks (4) for nodes with children and
// LeafTileIndex blocks (5) for the others, the root first, then the tiles' blocks. tiles: key
// {level, y, x} -> layer -> tile data.
using WEX_TILE_KEY = std::tuple<int, int, int>;
void WEX_vAddTileTree(WexWriter* w, const std::map<WEX_TILE_KEY, std::map<int, WexBytes>>& tiles, bool compressTiles);

// The plain description of wexgen (one statement a line; see tools/wexgen.cpp). baseDir is
// where icon PNG files are found. On error: false and "DESC:LINE: reason" in *error.
bool WEX_bParseDescription(const std::string& text, const std::string& descName, const std::string& baseDir, WexWriter* out,
                           std::string* error);
