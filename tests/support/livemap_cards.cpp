// Community tiles, archives and blank charting cards (see livemap_cards.h).
#include "livemap_cards.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "board/util/u_aes.h"
#include "lake_cards.h"

namespace {

// Keeps the low 16 bits and drops the rest, low byte first.
void s_put16(LiveBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void s_put32(LiveBytes& b, uint32_t v) {
  s_put16(b, v & 0xFFFF);
  s_put16(b, v >> 16);
}

void s_write(const std::string& path, const LiveBytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check after the write also covers a failed open, because the stream keeps its error state.
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace

LiveBytes LIVE_SocialKey(void) {
  return {0xD7, 0xBF, 0x1A, 0xD4, 0x72, 0x36, 0x98, 0xA9, 0xCA, 0xBF, 0x30, 0xB7, 0xA8, 0xDD, 0xE5, 0x58,
          0x85, 0x0A, 0x9F, 0xE8, 0x66, 0x85, 0x87, 0xFF, 0x9A, 0x3D, 0x39, 0xE7, 0x99, 0x50, 0xF7, 0xA2};
}

LiveBytes LIVE_SocialEncrypt(const LiveBytes& plain) {
  U32 rk[U_AES_MAX_SCHEDULE_WORDS];
  const LiveBytes key = LIVE_SocialKey();
  const int rounds = U_AES_nSetupEncrypt(rk, key.data(), 256);
  LiveBytes out(plain.size());
  U8 chain[16] = {};
  // CBC by hand: chain holds the previous cipher block, zero at the start, and is mixed into the
  // next plain block before encryption. Only whole blocks are processed, so 20 bytes of input
  // would give one encrypted block followed by 4 zero bytes.
  for (size_t at = 0; at + 16 <= plain.size(); at += 16) {
    U8 block[16];
    for (int i = 0; i < 16; i++) block[i] = plain[at + i] ^ chain[i];
    U_AES_vEncrypt(rk, rounds, block, chain);
    memcpy(&out[at], chain, 16);
  }
  return out;
}

LiveBytes LIVE_SocialTile(const std::vector<LiveSample>& samples, float scale, int64_t count, uint32_t version,
                          uint32_t revision) {
  // The payload is 16 + 4 + 4 bytes plus 6 for each sample, padded to whole blocks. Three samples
  // give 42 bytes, padded to 48, and a file of 56 bytes with the two plain words in front.
  LiveBytes plain(16, 0xA5);
  // The count is 64 bits wide so that a test can state any unsigned 32-bit number, even
  // 0xFFFFFFFF, while negative values still mean the real number of samples.
  s_put32(plain, static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(samples.size()) : count));
  uint32_t bits = 0;
  memcpy(&bits, &scale, 4);
  s_put32(plain, bits);
  for (const LiveSample& s : samples) {
    s_put16(plain, s.lat);
    s_put16(plain, s.lon);
    s_put16(plain, static_cast<uint16_t>(s.depth));
  }
  while (plain.size() % 16 != 0) plain.push_back(0);
  LiveBytes b;
  s_put32(b, version);
  s_put32(b, revision);
  const LiveBytes cipher = LIVE_SocialEncrypt(plain);
  b.insert(b.end(), cipher.begin(), cipher.end());
  return b;
}

std::string LIVE_SocialTileName(int x, int y) {
  char name[32];
  // Zoom-15 columns and rows stay below 32768, so four digits are enough: column 17000, row 10
  // gives "4268000A.zrs".
  snprintf(name, sizeof name, "%04X%04X.zrs", static_cast<unsigned>(x), static_cast<unsigned>(y));
  return name;
}

// Fills two buffers side by side: b takes the local headers and data, cd the matching directory
// entries. The directory can be appended only after the last entry, when its offset and size are
// known.
LiveBytes LIVE_Zip(const std::vector<LiveZipEntry>& entries) {
  LiveBytes b, cd;
  for (const LiveZipEntry& e : entries) {
    LiveBytes data = e.bytes;
    if (e.method == 8) {
      z_stream z{};
      // Negative window bits make zlib write a raw deflate stream without its own header and
      // checksum, which is the form a ZIP entry holds.
      deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can
      // complete; the buffer is then cut to total_out.
      data.assign(deflateBound(&z, static_cast<uLong>(e.bytes.size())) + 16, 0);
      z.next_in = const_cast<Bytef*>(e.bytes.data());
      z.avail_in = static_cast<uInt>(e.bytes.size());
      z.next_out = data.data();
      z.avail_out = static_cast<uInt>(data.size());
      deflate(&z, Z_FINISH);
      data.resize(z.total_out);
      deflateEnd(&z);
    }
    // The CRC covers the uncompressed bytes for every method. A bad one is altered before either
    // header is written, so the two headers agree with each other but not with the data.
    uint32_t crc = static_cast<uint32_t>(crc32(0L, e.bytes.data(), static_cast<uInt>(e.bytes.size())));
    if (e.badCrc) crc += 1;
    // Taken before the local header is appended, because the directory entry must point at that
    // header's first byte.
    const uint32_t at = static_cast<uint32_t>(b.size());
    s_put32(b, 0x04034B50);
    s_put16(b, 20);
    s_put16(b, e.flags);
    s_put16(b, static_cast<uint32_t>(e.method));
    s_put16(b, 0);
    s_put16(b, 0x5921);
    s_put32(b, crc);
    s_put32(b, static_cast<uint32_t>(data.size()));
    s_put32(b, static_cast<uint32_t>(e.bytes.size()));
    s_put16(b, static_cast<uint32_t>(e.name.size()));
    s_put16(b, 0);
    b.insert(b.end(), e.name.begin(), e.name.end());
    b.insert(b.end(), data.begin(), data.end());
    s_put32(cd, 0x02014B50);
    s_put16(cd, 20);
    s_put16(cd, 20);
    s_put16(cd, e.flags);
    s_put16(cd, static_cast<uint32_t>(e.method));
    s_put16(cd, 0);
    s_put16(cd, 0x5921);
    s_put32(cd, crc);
    // Only the directory loses its sizes: the local header above keeps the true ones, and no extra
    // field is written to supply them.
    s_put32(cd, e.zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
    s_put32(cd, e.zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(e.bytes.size()));
    s_put16(cd, static_cast<uint32_t>(e.name.size()));
    s_put16(cd, 0);
    s_put16(cd, 0);
    s_put16(cd, 0);
    s_put16(cd, 0);
    s_put32(cd, 0);
    s_put32(cd, at);
    cd.insert(cd.end(), e.name.begin(), e.name.end());
  }
  const uint32_t cdAt = static_cast<uint32_t>(b.size());
  b.insert(b.end(), cd.begin(), cd.end());
  s_put32(b, 0x06054B50);
  s_put16(b, 0);
  s_put16(b, 0);
  s_put16(b, static_cast<uint32_t>(entries.size()));
  s_put16(b, static_cast<uint32_t>(entries.size()));
  s_put32(b, static_cast<uint32_t>(cd.size()));
  s_put32(b, cdAt);
  s_put16(b, 0);
  return b;
}

LiveBytes LIVE_ShoreBmp(const std::vector<uint8_t>& classes) {
  std::vector<uint32_t> palette(256, 0);
  palette[LIVE_SHORE_LAND] = 0x3C8C50;   // blue 0x50, green 0x8C, red 0x3C
  palette[LIVE_SHORE_ZERO] = 0x6480FE;   // blue 254, green 0x80, red 100: symbol 100
  palette[LIVE_SHORE_DEEP] = 0x6580FE;   // symbol 101
  palette[LIVE_SHORE_WATER] = 0x0080FB;  // blue 251, green 128, red 0
  palette[9] = 0xFFFFFE;                 // blue-white: names no symbol
  std::vector<uint8_t> pixels(65536, LIVE_SHORE_LAND);
  // Maps classes 1, 2 and 3 to the zero-depth, water and deep indices and any other value to land.
  // A short list leaves the remaining pixels as land, and values past 65,536 are ignored.
  for (size_t i = 0; i < pixels.size() && i < classes.size(); i++)
    pixels[i] = classes[i] == 1 ? LIVE_SHORE_ZERO : classes[i] == 2 ? LIVE_SHORE_WATER : classes[i] == 3 ? LIVE_SHORE_DEEP
                                                                                                       : LIVE_SHORE_LAND;
  return LAKE_TileBmp(256, 256, palette, pixels);
}

LiveBytes LIVE_ShoreRecord(const LiveBytes& bmp) { return LAKE_CompressTile(bmp); }

LiveBytes LIVE_ShoreTile(const std::vector<uint8_t>& classes) { return LIVE_ShoreRecord(LIVE_ShoreBmp(classes)); }

// Any zoom other than 20 or 40 counts as 80. The sizes must match those of grids 12, 11 and 10 in
// LIVE_WriteBlankCard.
int LIVE_ShoreCellMetres(int zoom) { return zoom == 20 ? 200 : zoom == 40 ? 400 : 800; }

LiveBytes LIVE_ShoreSubFile(const LiveBlankCard& card) {
  std::vector<LakeSubTile> tiles;
  // The map iterates in ascending cell id, so the tiles are handed over in that order however the
  // test inserted them.
  for (const auto& [cell, bytes] : card.tiles) tiles.push_back({cell, bytes});
  LiveBytes b = LAKE_SubFileBytes(tiles, 256, 256);
  if (card.trailer)
    for (int i = 0; i < 268; i++) b.push_back(static_cast<uint8_t>(0x40 + i % 7));
  return b;
}

void LIVE_WriteBlankCard(const std::string& hostRoot, const LiveBlankCard& card) {
  const std::string dir = hostRoot + "/Shoalcft/";
  s_write(dir + "setup.bin", LAKE_SetupBytes(card.zone, 3, "zr", 'A', "BLANKCARD", card.setupExtra, card.hemisphere));
  std::vector<LakeGrid> grids;
  for (int i = 0; i < card.gridCount; i++) {
    const int m = i == 12 ? 200 : i == 11 ? 400 : i == 10 ? 800 : 1600;
    // Rounds up so that the cells cover at least 2000 m: 200 m needs 10 cells, 400 m needs 5, 800
    // m needs 3 (2400 m) and 1600 m needs 2 (3200 m).
    const int n = (2000 + m - 1) / m;
    grids.push_back({i, card.minX, card.minY, card.minX + n * m, card.minY + n * m, m, m, n, n, m / 256.0});
  }
  s_write(dir + "zrgrddef.bin", LAKE_GridDefBytes(grids, {}, card.numGridsOverride));
  // Numbers 100 and 101 are the ones LIVE_ShoreBmp puts in the red part of its two depth colours,
  // so both places must change together.
  s_write(dir + "zrsymls2.bin", LAKE_SymBytes(100, 101, {{0, 0}, {1, 2}}));
  if (card.fonts) {
    // Static, so the glyphs are built once per process and reused for later cards.
    static const LakeBytes s_font = LAKE_FontBytes(LAKE_DejaVuGlyphs(18));
    static const std::string s_list = "18 ,zrfont18.fnt\r\n";
    s_write(dir + "zrfont18.fnt", s_font);
    s_write(dir + "fonts.txt", LiveBytes(s_list.begin(), s_list.end()));
  }
  const int m = LIVE_ShoreCellMetres(card.zoom);
  // The same rounding as in the grid loop, so the index box equals the box of the matching grid;
  // at zoom 80 both are 2400 m wide.
  const int n = (2000 + m - 1) / m;
  s_write(dir + "zr" + std::to_string(card.zoom) + "X.bin",
          LAKE_SubIndexBytes({{card.minX, card.minY, card.minX + n * m, card.minY + n * m}}));
  s_write(dir + "zr" + std::to_string(card.zoom) + "A.bin", LIVE_ShoreSubFile(card));
}
