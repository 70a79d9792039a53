/*
 * Composes the terrain files in memory as little-endian byte vectors. The Put functions append
 * single values, the record functions string them into fixed-size records, and the file functions
 * join the records and work out the offsets between them. Offsets count from the start of the
 * file, so most are taken from the buffer's current size and the order of appending matters.
 * Functions that fill in a header work on their own copy, leaving the caller's fields as they
 * were.
 */
#include "support/terrain_writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace terrain {

// Keeps the low 16 bits only: 0x12345 is written as 45 23.
void Put16(Bytes& b, U32 v) {
  b.push_back(static_cast<U8>(v));
  b.push_back(static_cast<U8>(v >> 8));
}
void Put32(Bytes& b, U32 v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<U8>(v >> (8 * i)));
}
void PutFloat(Bytes& b, float v) {
  U32 u;
  std::memcpy(&u, &v, 4);
  Put32(b, u);
}
// The low word goes first to keep the whole value little-endian; 1.0 ends in the bytes F0 3F.
void PutDouble(Bytes& b, double v) {
  U64 u;
  std::memcpy(&u, &v, 8);
  Put32(b, static_cast<U32>(u));
  Put32(b, static_cast<U32>(u >> 32));
}
void PutText(Bytes& b, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; i++) b.push_back(i < text.size() ? static_cast<U8>(text[i]) : 0);
}
// Overwrites in place without growing the buffer, so at + 4 must not pass its end.
void Set32(Bytes& b, size_t at, U32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<U8>(v >> (8 * i));
}

// The order and widths here are the format. InfoFile counts on a total of 112 bytes, with the
// three table offsets last, from byte 100.
Bytes InfoHeaderBytes(const InfoHeader& h) {
  Bytes b;
  PutText(b, "", 8);
  PutDouble(b, h.xMin);
  PutDouble(b, h.yMin);
  PutDouble(b, h.xMax);
  PutDouble(b, h.yMax);
  PutText(b, h.tag, 8);
  PutDouble(b, h.originX);
  PutDouble(b, h.originY);
  PutFloat(b, h.minZ);
  PutFloat(b, h.maxZ);
  PutText(b, "", 8);
  PutDouble(b, h.resolution);
  Put32(b, static_cast<U32>(h.tileCount));
  Put16(b, h.flagsA);
  Put16(b, h.flagsB);
  Put16(b, h.supertileColumns);
  Put16(b, h.supertileRows);
  Put32(b, h.tileTable);
  Put32(b, h.tileFileTable);
  Put32(b, h.supertileTable);
  return b;
}

Bytes TileRecordBytes(const TileRecord& t) {
  Bytes b;
  PutText(b, t.name, 16);
  PutText(b, "", 8);
  PutDouble(b, t.xMin);
  PutDouble(b, t.yMin);
  PutDouble(b, t.xMax);
  PutDouble(b, t.yMax);
  PutFloat(b, t.minZ);
  PutFloat(b, t.maxZ);
  PutDouble(b, t.step);
  Put16(b, t.grid);
  Put16(b, t.stages);
  Put32(b, static_cast<U32>(t.dataSize));
  return b;
}

Bytes TileFileBytes(const TileFileEntry& e) {
  Bytes b;
  Put16(b, 0);
  Put16(b, e.supertile);
  Put32(b, e.offset);
  return b;
}

Bytes SupertileBytes(const SupertileRecord& s) {
  Bytes b;
  PutText(b, "", 8);
  PutDouble(b, s.xMin);
  PutDouble(b, s.yMin);
  PutDouble(b, s.xMax);
  PutDouble(b, s.yMax);
  PutText(b, s.name, 8);
  PutFloat(b, s.minZ);
  PutFloat(b, s.maxZ);
  Put16(b, s.bias);
  Put16(b, s.count);
  Put32(b, static_cast<U32>(s.first));
  return b;
}

Bytes InfoFile(InfoHeader h, const std::vector<TileRecord>& tiles, const std::vector<TileFileEntry>& files,
               const std::vector<SupertileRecord>& supertiles) {
  h.tileCount = static_cast<S32>(tiles.size());
  // Each table starts where the one before it ends. One tile and one file entry give 112, 192 and
  // 200; with no supertiles the last offset is simply the end of the file.
  h.tileTable = 112;
  h.tileFileTable = h.tileTable + 80 * static_cast<U32>(tiles.size());
  h.supertileTable = h.tileFileTable + 8 * static_cast<U32>(files.size());
  Bytes b = InfoHeaderBytes(h);
  for (const TileRecord& t : tiles) {
    const Bytes r = TileRecordBytes(t);
    b.insert(b.end(), r.begin(), r.end());
  }
  for (const TileFileEntry& e : files) {
    const Bytes r = TileFileBytes(e);
    b.insert(b.end(), r.begin(), r.end());
  }
  for (const SupertileRecord& s : supertiles) {
    const Bytes r = SupertileBytes(s);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

namespace {
void PutTexture(Bytes& b, const TextureEntry& t) {
  Put32(b, t.offset);
  Put32(b, t.size);
  Put16(b, t.dim);
  Put16(b, t.codec);
}
}  // namespace

// Must come to exactly 192 bytes, the room TileFileBytes reserves before it knows the offsets.
Bytes TileHeaderBytes(const TileHeaderFields& h) {
  Bytes b;
  PutText(b, "", 40);
  PutDouble(b, h.minZ);
  PutDouble(b, h.maxZ);
  for (int i = 0; i < 4; i++) {
    Put32(b, static_cast<U32>(h.cornerX[i]));
    Put32(b, static_cast<U32>(h.cornerY[i]));
    PutFloat(b, h.cornerZ[i]);
  }
  Put16(b, h.grid);
  b.push_back(h.levels);
  b.push_back(h.normals);
  for (int i = 0; i < 4; i++) Put16(b, h.cornerNormal[i]);
  Put16(b, h.blocks0);
  Put16(b, h.blocks1);
  Put32(b, static_cast<U32>(h.blockTable));
  Put16(b, h.blockSize);
  b.push_back(h.blockFlags);
  b.push_back(h.stages);
  Put32(b, static_cast<U32>(h.stageTable));
  Put32(b, static_cast<U32>(h.aux));
  PutTexture(b, h.colour);
  Put32(b, h.validityOffset);
  Put32(b, h.validitySize);
  PutTexture(b, h.height);
  PutFloat(b, h.heightMinZ);
  PutFloat(b, h.heightMaxZ);
  Put32(b, h.spare);
  PutTexture(b, h.shade);
  return b;
}

Bytes StageBytes(const StageRecord& s) {
  Bytes b;
  Put32(b, s.first0);
  Put32(b, 0);
  Put32(b, s.count0);
  Put32(b, s.first1);
  Put32(b, 0);
  Put32(b, s.count1);
  Put32(b, 0);
  return b;
}

// The offset has 14 bits, the block number the bits above: block 2, offset 5 is 0x8005. NodeBytes
// stores only three bytes, so the block must stay below 1024.
U32 Reference(U32 block, U32 offset) { return (block << 14) | (offset & 0x3FFF); }

Bytes NodeBytes(const NodeRecord& r) {
  Bytes b;
  b.push_back(r.flags);
  // Water comes before the delta, so its presence shifts every later field by two bytes.
  if ((r.flags & 0x60) == 0x60) Put16(b, static_cast<U16>(r.water));
  if ((r.flags & 0x10) != 0) {
    b.push_back(static_cast<U8>(static_cast<S8>(r.delta)));
  } else {
    Put16(b, static_cast<U16>(r.delta));
  }
  // The flags alone do not drop the error: a caller using bit 6 without bit 5 has to clear
  // writeError itself.
  if (r.writeError) {
    const bool oneByte = (r.flags & 0x20) != 0 && (r.flags & 0x60) != 0x60;
    if (oneByte) {
      b.push_back(static_cast<U8>(r.error));
    } else {
      Put16(b, r.error);
    }
  }
  if (r.normals) Put16(b, r.normal);
  auto ref = [&](U32 v) {
    b.push_back(static_cast<U8>(v));
    b.push_back(static_cast<U8>(v >> 8));
    b.push_back(static_cast<U8>(v >> 16));
  };
  // The low four bits pick the tail: a size, one reference, two, or nothing. A plain 0x0F record
  // without normals takes 1 + 2 + 2 + 6 = 11 bytes.
  switch (r.flags & 0x0F) {
    case 3: Put16(b, r.size); break;
    case 5:
    case 7:
    case 10:
    case 11: ref(r.ref[0]); break;
    case 15:
      ref(r.ref[0]);
      ref(r.ref[1]);
      break;
    default: break;
  }
  return b;
}

Bytes TileFileBytes(TileData t, BlockKind kind) {
  TileHeaderFields& h = t.header;
  h.stages = static_cast<U8>(t.stages.size());
  h.blockFlags = kind == BlockKind::Fixed ? 0x01 : kind == BlockKind::Zlib ? 0x02 : 0x00;
  // Zeros hold the header's place, because its offsets are known only after everything else is
  // appended.
  Bytes b(192, 0);
  if (!t.stages.empty()) {
    h.stageTable = static_cast<S32>(b.size());
    for (const StageRecord& s : t.stages) {
      const Bytes r = StageBytes(s);
      b.insert(b.end(), r.begin(), r.end());
    }
  }
  if (t.water) {
    h.aux = static_cast<S32>(b.size());
    Put32(b, 1);
    Put32(b, 1);
    // Evaluated after two words are in, so adding 8 skips this word and the next and lands on the
    // corner levels. With the block at 248, the word at 256 holds 264.
    Put32(b, static_cast<U32>(b.size() + 8));
    Put32(b, 0);
    for (S32 w : t.cornerWater) Put32(b, static_cast<U32>(w));
  }
  auto payload = [&](const Bytes& data, U32* offset, U32* size) {
    // Without data the offset and size keep what the caller's header gave.
    if (data.empty()) return;
    *offset = static_cast<U32>(b.size());
    *size = static_cast<U32>(data.size());
    b.insert(b.end(), data.begin(), data.end());
  };
  payload(t.height, &h.height.offset, &h.height.size);
  payload(t.shade, &h.shade.offset, &h.shade.size);
  payload(t.colour, &h.colour.offset, &h.colour.size);
  payload(t.validity, &h.validityOffset, &h.validitySize);
  h.blockTable = static_cast<S32>(b.size());
  const U32 count = static_cast<U32>(t.blocks.size());
  if (kind == BlockKind::Fixed) {
    // Fixed blocks need just the first block's offset, which follows this word; block i then lies
    // i * blockSize further on. The resize below pads short blocks and cuts long ones.
    Put32(b, static_cast<U32>(b.size() + 4));
    for (Bytes block : t.blocks) {
      block.resize(h.blockSize, 0);
      b.insert(b.end(), block.begin(), block.end());
    }
  } else {
    const size_t table = b.size();
    // One entry more than there are blocks: the last holds the end of the data, so each block's
    // stored size is the next entry minus its own. The table is reserved first and patched as
    // block positions become known.
    b.resize(b.size() + 4 * (count + 1), 0);
    for (U32 i = 0; i < count; i++) {
      Set32(b, table + 4 * i, static_cast<U32>(b.size()));
      Bytes block = t.blocks[i];
      if (kind == BlockKind::Zlib) {
        // Starts as the worst case for the buffer; compress2 replaces it with the real length, to
        // which the buffer is then cut.
        uLongf length = compressBound(block.size());
        Bytes z(length);
        compress2(z.data(), &length, block.data(), block.size(), 9);
        z.resize(length);
        block = z;
      }
      b.insert(b.end(), block.begin(), block.end());
    }
    Set32(b, table + 4 * count, static_cast<U32>(b.size()));
  }
  const Bytes header = TileHeaderBytes(h);
  std::copy(header.begin(), header.end(), b.begin());
  return b;
}

Bytes LinkFile(int levels, int tiles, const std::vector<std::vector<LinkEntry>>& entries) {
  Bytes b;
  Put32(b, static_cast<U32>(levels));
  Put32(b, static_cast<U32>(tiles));
  // The head is 28 bytes, two counts and five offsets, and an entry is 32. Two levels of one tile
  // give 28, 60, 0, 0, 0; a sixth level would have no slot.
  for (int k = 0; k < 5; k++) Put32(b, k < levels ? static_cast<U32>(28 + k * tiles * 32) : 0);
  for (int k = 0; k < levels; k++) {
    for (int i = 0; i < tiles; i++) {
      LinkEntry e;
      // Missing entries are written blank rather than skipped, which keeps the 32-byte spacing the
      // offsets rely on.
      if (static_cast<size_t>(k) < entries.size() && static_cast<size_t>(i) < entries[k].size()) e = entries[k][i];
      PutText(b, e.name, 16);
      Put32(b, static_cast<U32>(e.left));
      Put32(b, static_cast<U32>(e.top));
      Put32(b, static_cast<U32>(e.width));
      Put32(b, static_cast<U32>(e.height));
    }
  }
  return b;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also answers false, since writing to an unopened stream sets its error state.
  return static_cast<bool>(f);
}

// A file that can't be opened gives an empty result, the same as an empty file.
Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace terrain
