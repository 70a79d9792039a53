// Byte layouts of the terrain dataset files, written field by field for tests, the fuzz seeds
// and terrgen: the dataset info file with its tables, the tile header, stage, auxiliary and
// block tables of a tile, node records of every flag form and layout, texture link files.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

namespace terrain {

typedef std::vector<U8> Bytes;

void Put16(Bytes& b, U32 v);
void Put32(Bytes& b, U32 v);
void PutFloat(Bytes& b, float v);
void PutDouble(Bytes& b, double v);
void PutText(Bytes& b, const std::string& text, size_t width);  // zero padded, no terminator at full width
void Set32(Bytes& b, size_t at, U32 v);

struct InfoHeader {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string tag = "DNV260a0";
  double originX = 0, originY = 0;
  float minZ = 0, maxZ = 0;
  double resolution = 1;
  S32 tileCount = 0;
  U16 flagsA = 0, flagsB = 0;
  U16 supertileColumns = 0, supertileRows = 0;
  U32 tileTable = 0, tileFileTable = 0, supertileTable = 0;
};
struct TileRecord {
  std::string name;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  float minZ = 0, maxZ = 0;
  double step = 1;
  U16 grid = 0, stages = 0;
  S32 dataSize = 0;
};
struct TileFileEntry {
  U16 supertile = 0;
  U32 offset = 0;
};
struct SupertileRecord {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string name;
  float minZ = 0, maxZ = 0;
  U16 bias = 0, count = 0;
  S32 first = 0;
};

Bytes InfoHeaderBytes(const InfoHeader& h);      // 112 bytes
Bytes TileRecordBytes(const TileRecord& t);      // 80
Bytes TileFileBytes(const TileFileEntry& e);     // 8
Bytes SupertileBytes(const SupertileRecord& s);  // 64
// Header, tile table, tile file table and supertile table one after another; the header's
// table offsets and tile count are filled in.
Bytes InfoFile(InfoHeader h, const std::vector<TileRecord>& tiles, const std::vector<TileFileEntry>& files,
               const std::vector<SupertileRecord>& supertiles);

struct TextureEntry {
  U32 offset = 0, size = 0;
  U16 dim = 0, codec = 0;
};
struct TileHeaderFields {
  double minZ = 0, maxZ = 0;
  S32 cornerX[4] = {0, 0, 0, 0}, cornerY[4] = {0, 0, 0, 0};
  float cornerZ[4] = {0, 0, 0, 0};
  U16 grid = 0;
  U8 levels = 0, normals = 0;
  U16 cornerNormal[4] = {0, 0, 0, 0};
  U16 blocks0 = 0, blocks1 = 0;
  S32 blockTable = 0;
  U16 blockSize = 0;
  U8 blockFlags = 0, stages = 0;
  S32 stageTable = 0, aux = 0;
  TextureEntry colour;
  U32 validityOffset = 0, validitySize = 0;
  TextureEntry height;
  float heightMinZ = 0, heightMaxZ = 0;
  U32 spare = 0;
  TextureEntry shade;
};
Bytes TileHeaderBytes(const TileHeaderFields& h);  // 192

struct StageRecord {
  U32 first0 = 0, count0 = 0, first1 = 0, count1 = 0;
};
Bytes StageBytes(const StageRecord& s);  // 28

// One node record. Fields are written exactly as given (the caller picks the flag forms).
struct NodeRecord {
  U8 flags = 0;
  S16 water = 0;      // written when (flags & 0x60) == 0x60
  S32 delta = 0;      // s8 with bit 4, else s16
  U32 error = 0;      // u8 with bit 5, else u16; written unless writeError is false
  bool writeError = true;
  bool normals = false;
  U16 normal = 0;
  U16 size = 0;          // layout 3
  U32 ref[2] = {0, 0};   // references (block << 14 | offset), the first one and child 1's of layout 15
};
Bytes NodeBytes(const NodeRecord& r);
U32 Reference(U32 block, U32 offset);

// A whole tile's data: its header fields (offsets filled in), stages, corner water levels
// (sixteenths; none without), blocks (each as loaded: fixed blocks padded to the block size,
// zlib blocks compressed here), texture payloads.
struct TileData {
  TileHeaderFields header;
  std::vector<StageRecord> stages;
  bool water = false;
  S32 cornerWater[4] = {0, 0, 0, 0};
  std::vector<Bytes> blocks;
  Bytes colour, height, shade, validity;  // validity: the zlib stream
};
enum class BlockKind { Fixed, Plain, Zlib };
Bytes TileFileBytes(TileData tile, BlockKind kind);

// A texture link file: count levels, every entry of entries[level - 1][tile].
struct LinkEntry {
  std::string name;
  S32 left = 0, top = 0, width = 0, height = 0;
};
Bytes LinkFile(int levels, int tiles, const std::vector<std::vector<LinkEntry>>& entries);

bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

}  // namespace terrain
