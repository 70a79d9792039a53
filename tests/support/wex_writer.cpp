// Writer of vector-tile chart files: byte layouts and the file assembler.
#include "support/wex_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

// Only the low 16 bits of v are kept, low byte first: 0x12345 is written as 45 23.
void WEX_vPut16(WexBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void WEX_vPut32(WexBytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void WEX_vPut64(WexBytes& b, uint64_t v) {
  for (int i = 0; i < 8; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Goes through the integer with the same bits, so the byte order in the file is little-endian
// whatever the host's is.
void WEX_vPutF32(WexBytes& b, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  WEX_vPut32(b, u);
}
void WEX_vPutF64(WexBytes& b, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  WEX_vPut64(b, u);
}

// Fields are appended in file order, so moving a line moves every field after it.
WexBytes WEX_HeaderBytes(const WEX_HEADER_FIELDS& h) {
  WexBytes b = {'k', 'c', 'i', 'v', 'a', 'R', 0, 0};
  WEX_vPut64(b, static_cast<uint64_t>(h.headerSize));
  WEX_vPut64(b, static_cast<uint64_t>(h.blockHeaderSize));
  WEX_vPut64(b, static_cast<uint64_t>(h.segmentSize));
  WEX_vPut64(b, static_cast<uint64_t>(h.segmentCount));
  b.insert(b.end(), h.uuid, h.uuid + 16);
  for (int64_t v : {h.version, h.minimumVersion, h.flags, h.tileSize, h.tileOffset, h.presentationOffset, h.featureOffset,
                    h.dictionaryOffset, h.infoOffset}) {
    WEX_vPut64(b, static_cast<uint64_t>(v));
  }
  for (int32_t v : h.software) WEX_vPut32(b, static_cast<uint32_t>(v));
  for (uint32_t v : {h.buildNumberIndex, h.engineeringRevIndex, h.partNameIndex, h.buildNumber, h.partNumberMinor, h.partNumberMajor}) {
    WEX_vPut32(b, v);
  }
  // Pads with zeros up to headerSize, or cuts off fields when headerSize is smaller than what was
  // written; zero or less gives no bytes. Build counts on exactly this length when it places the
  // first block.
  b.resize(h.headerSize > 0 ? static_cast<size_t>(h.headerSize) : 0, 0);
  return b;
}

// Comes to 2 + 2 + 4 + 8 = 16 bytes, the size Build adds to each block when it works out
// positions.
WexBytes WEX_BlockHeaderBytes(uint16_t id, uint16_t flags, int32_t dataSize, int64_t next) {
  WexBytes b;
  WEX_vPut16(b, id);
  WEX_vPut16(b, flags);
  WEX_vPut32(b, static_cast<uint32_t>(dataSize));
  WEX_vPut64(b, static_cast<uint64_t>(next));
  return b;
}

// The words are stored without terminators, so a table of size + 1 end positions delimits them:
// "ab" and "c" give 0, 2, 3 and then the text "abc". An empty list still writes the single 0.
WexBytes WEX_DictionaryBytes(const std::vector<std::string>& words, uint16_t language) {
  WexBytes b(16, 0);
  WEX_vPut32(b, static_cast<uint32_t>(words.size()));
  WEX_vPut16(b, 0);
  WEX_vPut16(b, language);
  WEX_vPut64(b, 0);
  uint32_t at = 0;
  WEX_vPut32(b, 0);
  for (const std::string& w : words) {
    at += static_cast<uint32_t>(w.size());
    WEX_vPut32(b, at);
  }
  for (const std::string& w : words) b.insert(b.end(), w.begin(), w.end());
  return b;
}

WexBytes WEX_FeatureDefinitionBytes(const WEX_FEATUREDEF_FIELDS& d) {
  WexBytes b;
  // Size of the fixed part, up to and including the area field; the next value is the byte size of
  // the attribute entries behind it, 8 each. Both must change with the layout below.
  WEX_vPut16(b, 32);
  WEX_vPut16(b, static_cast<uint32_t>(8 * d.attributes.size()));
  WEX_vPut32(b, d.nameIndex);
  WEX_vPut32(b, 0);
  WEX_vPutF32(b, 0.0f);
  WEX_vPut32(b, static_cast<uint32_t>(d.featureType));
  WEX_vPut32(b, static_cast<uint32_t>(d.point));
  WEX_vPut32(b, static_cast<uint32_t>(d.line));
  WEX_vPut32(b, static_cast<uint32_t>(d.area));
  for (const WEX_ATTRIBUTE_FIELDS& a : d.attributes) {
    WEX_vPut32(b, a.nameIndex);
    WEX_vPut16(b, a.flags);
    b.push_back(a.valueSize);
    b.push_back(0);
  }
  return b;
}

WexBytes WEX_ColorTableBytes(uint32_t themeNameIndex, const std::vector<uint32_t>& colours) {
  WexBytes b;
  WEX_vPut32(b, themeNameIndex);
  for (uint32_t c : colours) WEX_vPut32(b, c);
  return b;
}

// Comes to 4 + 4 * 2 + 8 + 4 = 24 bytes; WEX_TextDefinitionBytes writes that number as the record
// size, so a field added here must be counted there.
WexBytes WEX_TextDefinitionRecord(const WEX_TEXTDEF_FIELDS& t) {
  WexBytes b;
  WEX_vPut32(b, static_cast<uint32_t>(t.font));
  for (int16_t v : {t.colour, t.background, t.backgroundOutline, t.outline}) WEX_vPut16(b, static_cast<uint16_t>(v));
  for (uint8_t v : {t.outlineThickness, t.box, t.padding, t.stroke, t.transparency, t.type, t.justification, t.upper}) b.push_back(v);
  b.push_back(static_cast<uint8_t>(t.hoff));
  b.push_back(static_cast<uint8_t>(t.voff));
  b.push_back(t.minLevel);
  b.push_back(t.reserved);
  return b;
}

WexBytes WEX_TextDefinitionBytes(uint32_t themeNameIndex, const std::vector<WEX_TEXTDEF_FIELDS>& records) {
  WexBytes b;
  // Length of the three leading integers, after which the records start.
  WEX_vPut32(b, 12);
  WEX_vPut32(b, themeNameIndex);
  WEX_vPut32(b, 24);
  for (const WEX_TEXTDEF_FIELDS& t : records) {
    const WexBytes r = WEX_TextDefinitionRecord(t);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

namespace {
void s_vPutBE32(WexBytes& b, uint32_t v) {
  for (int i = 3; i >= 0; i--) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The CRC covers the type and the data but not the length, hence the joined buffer. type must have
// at least four characters.
void s_vChunk(WexBytes& out, const char* type, const WexBytes& data) {
  s_vPutBE32(out, static_cast<uint32_t>(data.size()));
  WexBytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  s_vPutBE32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}
}  // namespace

// Builds an 8-bit PNG without compressing it. Colour type 2 takes three bytes a pixel and every
// other value four; pixels that are too short are filled up with zeros, and surplus bytes are
// ignored.
WexBytes WEX_Png(uint32_t width, uint32_t height, const WexBytes& pixels, int colourType) {
  const size_t channels = colourType == 2 ? 3 : 4;
  WexBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  WexBytes ihdr;
  s_vPutBE32(ihdr, width);
  s_vPutBE32(ihdr, height);
  ihdr.push_back(8);
  ihdr.push_back(static_cast<uint8_t>(colourType));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  s_vChunk(out, "IHDR", ihdr);
  WexBytes raw;
  for (uint32_t y = 0; y < height; y++) {
    raw.push_back(0);  // filter: none
    const size_t row = width * channels;
    for (size_t x = 0; x < row; x++) {
      const size_t at = y * row + x;
      raw.push_back(at < pixels.size() ? pixels[at] : 0);
    }
  }
  // A zlib stream of stored deflate blocks: a two-byte header, the blocks, then the Adler-32 of
  // the raw bytes in big-endian order.
  WexBytes z = {0x78, 0x01};
  size_t at = 0;
  do {
    // A stored block has a 16-bit length, so longer data is split: 70000 raw bytes become a block
    // of 65535 and a final one of 4465. The loop runs at least once, so an empty image still gets
    // its final block.
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    z.push_back(at + n == raw.size() ? 1 : 0);
    WEX_vPut16(z, static_cast<uint32_t>(n));
    // A stored block repeats its length as the one's complement, which inflaters check.
    WEX_vPut16(z, static_cast<uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
  } while (at < raw.size());
  s_vPutBE32(z, static_cast<uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size()))));
  s_vChunk(out, "IDAT", z);
  s_vChunk(out, "IEND", {});
  return out;
}

// The uncompressed size comes first, then the zlib stream. The buffer starts at the worst-case
// size, and compress2 sets n to the length really used.
WexBytes WEX_Compress(const WexBytes& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  WexBytes z(n);
  compress2(z.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
  z.resize(n);
  WexBytes b;
  WEX_vPut32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), z.begin(), z.end());
  return b;
}

// Places the icons side by side in one row, all at the top: icons of 16x16 and 8x20 make a 24x20
// sheet with the second at x = 16. Each gets a 24-byte record ahead of the PNG.
WexBytes WEX_TextureMapBytes(uint32_t themeNameIndex, const std::vector<WEX_ICON_IMAGE>& icons) {
  int width = 0, height = 0;
  for (const WEX_ICON_IMAGE& i : icons) {
    width += i.width;
    height = std::max(height, i.height);
  }
  // PNG does not allow a zero width or height, so an empty icon list still gets a 1x1 sheet.
  width = std::max(width, 1);
  height = std::max(height, 1);
  WexBytes sheet(static_cast<size_t>(width) * height * 4, 0);
  WexBytes b;
  WEX_vPut32(b, themeNameIndex);
  WEX_vPut32(b, static_cast<uint32_t>(icons.size()));
  int x = 0;
  for (const WEX_ICON_IMAGE& i : icons) {
    for (int r = 0; r < i.height; r++) {
      for (int c = 0; c < i.width * 4; c++) {
        const size_t from = static_cast<size_t>(r) * i.width * 4 + c;
        // c counts bytes while x and width count pixels, so only the latter are multiplied by 4.
        // Space below a shorter icon stays fully transparent.
        sheet[(static_cast<size_t>(r) * width + x) * 4 + c] = from < i.rgba.size() ? i.rgba[from] : 0;
      }
    }
    WEX_vPut32(b, static_cast<uint32_t>(x));
    WEX_vPut32(b, 0);
    WEX_vPut32(b, static_cast<uint32_t>(i.width));
    WEX_vPut32(b, static_cast<uint32_t>(i.height));
    WEX_vPutF32(b, i.dx);
    WEX_vPutF32(b, i.dy);
    x += i.width;
  }
  const WexBytes png = WEX_Png(static_cast<uint32_t>(width), static_cast<uint32_t>(height), sheet);
  b.insert(b.end(), png.begin(), png.end());
  return b;
}

// The number goes into the extension as two hex digits: 1 gives .w01 and 26 gives .w1a. A digit
// out of range becomes x, so 256 gives .wx0.
std::string WEX_SegmentName(const std::string& path, int n) {
  if (n == 0) return path;
  auto hex = [](int v) { return v >= 0 && v <= 15 ? std::string(1, "0123456789abcdef"[v]) : std::string("x"); };
  const std::string extension = "w" + hex(n / 16) + hex(n % 16);
  const size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + extension;
}

// Works in passes: place the blocks, chain them, patch their links, then emit the bytes. Positions
// run through all segments as one address space, where position / segment is the file and position
// % segment the place in it.
std::vector<WexBytes> WexWriter::Build() const {
  const int64_t segment = header.segmentSize > 0 ? header.segmentSize : (int64_t{1} << 30);
  // Positions first: a block that does not fit the rest of its segment starts the next one.
  std::vector<WexBytes> stored;
  std::vector<int64_t> at;
  int64_t pos = header.headerSize > 0 ? header.headerSize : 0;
  for (const WEX_BLOCK& b : blocks) {
    // Blocks with links stay uncompressed, because the link offsets refer to the plain data and
    // are patched after this point. A block marked stored is taken over as it is.
    stored.push_back(b.compress && !b.stored && b.links.empty() ? WEX_Compress(b.data) : b.data);
    const int64_t size = 16 + static_cast<int64_t>(stored.back().size());
    // With segments of 1000, a block of 200 bytes at 900 moves to 1000. The first test keeps a
    // block already on a boundary where it is, even if it is larger than a segment.
    if (pos % segment != 0 && pos % segment + size > segment) pos = (pos / segment + 1) * segment;
    at.push_back(pos);
    pos += size;
  }
  WEX_HEADER_FIELDS h = header;
  int64_t first[4] = {0, 0, 0, 0};
  std::vector<int64_t> next(blocks.size(), 0);
  int64_t last[4] = {-1, -1, -1, -1};
  for (size_t i = 0; i < blocks.size(); i++) {
    const int c = blocks[i].chain;
    // Blocks of different chains may be mixed in the list: each chain remembers its latest block,
    // and the next block of that chain fills in its successor. The last one keeps 0. chain must be
    // 0 to 3, as it indexes these arrays.
    if (last[c] < 0) first[c] = at[i];
    else next[static_cast<size_t>(last[c])] = at[i];
    last[c] = static_cast<int64_t>(i);
  }
  for (size_t i = 0; i < blocks.size(); i++) {
    for (const auto& [at8, target] : blocks[i].links) {
      // A link to a block that does not exist, or whose 8 bytes would pass the end of the data, is
      // skipped and leaves the bytes as they were.
      if (target >= at.size() || at8 + 8 > stored[i].size()) continue;
      for (int k = 0; k < 8; k++) stored[i][at8 + k] = static_cast<uint8_t>(static_cast<uint64_t>(at[target]) >> (8 * k));
    }
  }
  // These four offsets replace whatever the caller put in the header, with 0 for a chain without
  // blocks; infoOffset is passed through.
  h.tileOffset = first[WEX_CHAIN_TILE];
  h.presentationOffset = first[WEX_CHAIN_PRESENTATION];
  h.featureOffset = first[WEX_CHAIN_FEATURE];
  h.dictionaryOffset = first[WEX_CHAIN_DICTIONARY];
  // Rounds up: with segments of 1000, an end at 2000 needs 2 files and one at 2001 needs 3. An
  // empty layout still gets one file, since out[0] takes the header.
  const int64_t segments = pos == 0 ? 1 : (pos - 1) / segment + 1;
  // With setSegmentCount the header keeps the caller's count, which may differ from the number of
  // files returned.
  if (!setSegmentCount) h.segmentCount = segments;
  std::vector<WexBytes> out(static_cast<size_t>(segments));
  out[0] = WEX_HeaderBytes(h);
  for (size_t i = 0; i < blocks.size(); i++) {
    WexBytes& file = out[static_cast<size_t>(at[i] / segment)];
    const size_t inside = static_cast<size_t>(at[i] % segment);
    // Needed when an oversized header or block ended inside a later segment: the next block then
    // starts partway into a file that has no bytes yet.
    if (file.size() < inside) file.resize(inside, 0);
    // Unlike the choice above, this ignores the stored mark, so a block supplied as stored with
    // compress set still carries the flag.
    const bool z = blocks[i].compress && blocks[i].links.empty();
    const WexBytes bh = WEX_BlockHeaderBytes(blocks[i].id, z ? 1 : 0, static_cast<int32_t>(stored[i].size()), next[i]);
    file.insert(file.end(), bh.begin(), bh.end());
    file.insert(file.end(), stored[i].begin(), stored[i].end());
  }
  return out;
}

// Stops at the first file that fails; files written before it stay on disk. error may be null.
bool WexWriter::Write(const std::string& path, std::string* error) const {
  const std::vector<WexBytes> files = Build();
  for (size_t n = 0; n < files.size(); n++) {
    const std::string name = WEX_SegmentName(path, static_cast<int>(n));
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr || std::fwrite(files[n].data(), 1, files[n].size(), f) != files[n].size()) {
      if (f != nullptr) std::fclose(f);
      if (error != nullptr) *error = "cannot write " + name;
      return false;
    }
    // Buffered data may only reach the disk here, so a full disk can show up as a failed close.
    if (std::fclose(f) != 0) {
      if (error != nullptr) *error = "cannot write " + name;
      return false;
    }
  }
  return true;
}

// 28 is the tile header, 4 bytes and six 4-byte offsets; objects take 12 bytes, rings 8 and chains
// 12. One of each puts the vertices at 60.
int32_t WEX_i32VertexTableOffset(const WEX_TILE& t) {
  return 28 + 12 * static_cast<int32_t>(t.objects.size()) + 8 * static_cast<int32_t>(t.rings.size()) +
         12 * static_cast<int32_t>(t.chains.size());
}

// The result depends on the table sizes, so call it once the objects, rings and chains are final.
// It is often negative: vertex 3 with the table at 60 gives -57.
int32_t WEX_i32HintForVertex(const WEX_TILE& t, int32_t vertex) { return vertex - WEX_i32VertexTableOffset(t); }

WexBytes WEX_VectorTileBytes(const WEX_TILE& t) {
  // Bytes per x, y pair. Any encoding above 1 is written as two 32-bit values, though the encoding
  // byte itself goes out unchanged.
  const int vertexSize = t.encoding == 0 ? 2 : (t.encoding == 1 ? 4 : 8);
  const int32_t objects = 28, rings = objects + 12 * static_cast<int32_t>(t.objects.size());
  const int32_t chains = rings + 8 * static_cast<int32_t>(t.rings.size());
  const int32_t vertices = WEX_i32VertexTableOffset(t);
  const int32_t hints = vertices + vertexSize * static_cast<int32_t>(t.vertices.size());
  const int32_t end = hints + 8 * static_cast<int32_t>(t.hints.size());
  WexBytes b = {28, t.encoding, t.insignificantBits, 0};
  for (int32_t v : {objects, rings, chains, vertices, hints, end}) WEX_vPut32(b, static_cast<uint32_t>(v));
  for (const WEX_TILE_OBJECT& o : t.objects) {
    WEX_vPut32(b, static_cast<uint32_t>(o.featureId));
    WEX_vPut32(b, static_cast<uint32_t>(o.geometryIndex));
    WEX_vPut16(b, o.count);
    b.push_back(o.renderHints);
    b.push_back(o.geometryType);
  }
  for (const auto& [count, chain] : t.rings) {
    WEX_vPut32(b, static_cast<uint32_t>(count));
    WEX_vPut32(b, static_cast<uint32_t>(chain));
  }
  for (const WEX_TILE_CHAIN& c : t.chains) {
    WEX_vPut32(b, static_cast<uint32_t>(c.count));
    b.push_back(0);
    b.push_back(c.flags);
    WEX_vPut16(b, 0);
    WEX_vPut32(b, static_cast<uint32_t>(c.vertexIndex));
  }
  for (const auto& [x, y] : t.vertices) {
    if (vertexSize == 2) {
      // Narrower encodings keep just the low bits of a coordinate, so the caller must supply
      // values that fit.
      b.push_back(static_cast<uint8_t>(x));
      b.push_back(static_cast<uint8_t>(y));
    } else if (vertexSize == 4) {
      WEX_vPut16(b, x);
      WEX_vPut16(b, y);
    } else {
      WEX_vPut32(b, x);
      WEX_vPut32(b, y);
    }
  }
  for (const auto& [feature, vertex] : t.hints) {
    WEX_vPut32(b, static_cast<uint32_t>(feature));
    WEX_vPut32(b, static_cast<uint32_t>(vertex));
  }
  return b;
}

// The four child offsets take 32 bytes ahead of the records, and null children writes them as
// zeros. Each record is 16 bytes with its offset at byte 8, which WEX_vAddTileTree relies on for
// its links.
WexBytes WEX_TileIndexBytes(bool withChildren, const int64_t children[4], const std::vector<WEX_TILE_RECORD>& records) {
  WexBytes b;
  if (withChildren) {
    for (int q = 0; q < 4; q++) WEX_vPut64(b, static_cast<uint64_t>(children != nullptr ? children[q] : 0));
  }
  for (const WEX_TILE_RECORD& r : records) {
    WEX_vPut32(b, static_cast<uint32_t>(r.layer));
    WEX_vPut32(b, r.flags);
    WEX_vPut64(b, static_cast<uint64_t>(r.offset));
  }
  return b;
}

// Adds one index block per node and one block per tile layer. Offsets are not known yet, so they
// stay zero and are recorded as links that Build resolves.
void WEX_vAddTileTree(WexWriter* w, const std::map<WEX_TILE_KEY, std::map<int, WexBytes>>& tiles, bool compressTiles) {
  std::map<WEX_TILE_KEY, std::map<int, WexBytes>> all = tiles;
  for (const auto& [key, layers] : tiles) {
    auto [level, y, x] = key;
    // Adds every ancestor up to level 0, halving the coordinates each time: level 2, x 3, y 2
    // leads to level 1, x 1, y 1 and then 0, 0. insert leaves an existing node alone, so its
    // layers survive.
    for (int l = level - 1; l >= 0; l--) {
      x >>= 1;
      y >>= 1;
      all.insert({{l, y, x}, {}});
    }
  }
  if (all.empty()) return;
  std::map<WEX_TILE_KEY, size_t> nodeBlock;
  size_t next = w->blocks.size();
  // Fixes the block numbers before any block exists, so a parent can link to a child that comes
  // later. The loop below must append the nodes in this same order. Afterwards next is the number
  // of the first tile block.
  for (const auto& entry : all) nodeBlock[entry.first] = next++;
  std::vector<WEX_BLOCK> tileBlocks;
  for (const auto& [key, layers] : all) {
    const auto [level, y, x] = key;
    WEX_BLOCK b{WEX_CHAIN_TILE, 5, {}, false};
    std::vector<std::pair<size_t, size_t>> childLinks;
    for (int q = 0; q < 4; q++) {
      // Bit 0 of q picks the x half and bit 1 the y half, so q = 2 is the child at 2x, 2y + 1. A
      // missing child gets no link and its offset stays 0.
      const auto child = nodeBlock.find({level + 1, 2 * y + (q >> 1), 2 * x + (q & 1)});
      if (child != nodeBlock.end()) childLinks.push_back({static_cast<size_t>(8 * q), child->second});
    }
    const bool inner = !childLinks.empty();
    std::vector<WEX_TILE_RECORD> records;
    for (const auto& [layer, data] : layers) {
      records.push_back({layer, 0, 0});
      // Points at the offset field of this record: in a node with children the second record's is
      // at 32 + 16 + 8 = 56. The target counts the tiles gathered so far, so this must run before
      // the push below.
      b.links.push_back({(inner ? 32u : 0u) + 16 * (records.size() - 1) + 8, next + tileBlocks.size()});
      tileBlocks.push_back({WEX_CHAIN_TILE, 516, data, compressTiles});
    }
    b.id = inner ? 4 : 5;
    const int64_t none[4] = {0, 0, 0, 0};
    b.data = WEX_TileIndexBytes(inner, none, records);
    b.links.insert(b.links.end(), childLinks.begin(), childLinks.end());
    w->blocks.push_back(b);
  }
  // Tiles go in after all the nodes, as their numbers in the links assume.
  w->blocks.insert(w->blocks.end(), tileBlocks.begin(), tileBlocks.end());
}
