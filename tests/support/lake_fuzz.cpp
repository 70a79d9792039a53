// The small card of the lake-chart fuzz target and its seeds.
#include "support/lake_fuzz.h"

#include <filesystem>

namespace {

const char* const kNames[LAKE_FUZZ_FILES] = {"setup.bin", "mngrddef.bin", "YvParm.txt", "mnsymls2.bin", "mn1X.bin",
                                             "mn1A.bin",  "fonts.txt",    "f12.fnt",    "sym.bmp"};

LakeCardDesc smallCard() {
  LakeCardDesc d;
  d.tilePx = 8;
  d.fontSizes = {};
  d.grids.push_back(LAKE_GridOver(1, 500000, 3000000, 500064, 3000064, 4, 8));
  d.grids.push_back(LAKE_GridOver(2, 500000, 3000000, 500064, 3000064, 2, 8));
  d.lakes.push_back({500032, 3000032, 30, 12});
  d.lakes.push_back({500005, 3000005, 6, -1});
  d.parms = "CITYTS=16\r\nHDC=255 0 0\r\nMXCTLS=40\r\nREADBUF=65536\r\n";
  return d;
}

}  // namespace

const char* LAKE_FuzzFileName(int selector) { return kNames[((selector % LAKE_FUZZ_FILES) + LAKE_FUZZ_FILES) % LAKE_FUZZ_FILES]; }

LakeBytes LAKE_FuzzBaseFile(int selector) {
  const LakeCardDesc d = smallCard();
  std::vector<LakeGlyph> glyphs;
  switch (selector % LAKE_FUZZ_FILES) {
    case 0:
      return LAKE_SetupBytes(d.zone, 20, d.prefix, 'A', "FUZZ", 4, 1);
    case 1:
      return LAKE_GridDefBytes(d.grids, {0x7F73E4C3u});
    case 2:
      return LakeBytes(d.parms.begin(), d.parms.end());
    case 3: {
      std::vector<std::pair<int, int>> pairs;
      for (int s = 0; s < 40; s++) pairs.push_back(s % 2 == 0 ? std::pair<int, int>{s / 2, 0} : std::pair<int, int>{s / 2, s / 2 + 1});
      return LAKE_SymBytes(0, 39, pairs);
    }
    case 4: {
      const LakeGrid& g = d.grids[0];
      return LAKE_SubIndexBytes({{g.minX, g.minY, g.maxX, g.maxY}});
    }
    case 5: {
      std::vector<uint32_t> pal(256, 0x00D6C496u);
      pal[1] = 0x0000F0F0u;
      for (int s = 0; s < 40; s++) pal[2 + s] = 0xFFu | 0x80u << 8 | static_cast<uint32_t>(s) << 16;
      std::vector<LakeSubTile> tiles;
      for (int cell = 0; cell < 4; cell++) {
        std::vector<uint8_t> px(64);
        for (int i = 0; i < 64; i++) px[i] = static_cast<uint8_t>((i + cell * 7) % 42);
        tiles.push_back({cell, LAKE_CompressTile(LAKE_TileBmp(8, 8, pal, px))});
      }
      return LAKE_SubFileBytes(tiles, 8, 8, 2);
    }
    case 6: {
      const std::string t = "12 ,f12.fnt\r\n18 ,f12.fnt\r\n";
      return LakeBytes(t.begin(), t.end());
    }
    case 7:
      for (int c = 'A'; c <= 'C'; c++) glyphs.push_back({c, 3, 4, std::vector<uint8_t>(12, static_cast<uint8_t>(c & 1))});
      glyphs.push_back({200, 2, 2, {0, 0, 0, 0}});
      return LAKE_FontBytes(glyphs);
    default:
      return LAKE_Bmp8(5, 3, {0xFFu, 0xFF00u}, std::vector<uint8_t>(15, 1));
  }
}

bool LAKE_FuzzWriteCard(const std::string& hostRoot, int selector, const uint8_t* data, size_t size) {
  const LakeCardDesc d = smallCard();
  if (!LAKE_WriteCard(hostRoot, d)) return false;
  const std::string dir = hostRoot + "/Shoalcft/";
  bool ok = true;
  for (int i = 0; i < LAKE_FUZZ_FILES; i++) {
    if (i == selector % LAKE_FUZZ_FILES) ok = ok && LAKE_WriteFile(dir + kNames[i], LakeBytes(data, data + size));
    else ok = ok && LAKE_WriteFile(dir + kNames[i], LAKE_FuzzBaseFile(i));
  }
  return ok;
}

std::vector<FuzzSeed> TEST_LakeCardSeeds(void) {
  std::vector<FuzzSeed> seeds;
  auto add = [&](const std::string& name, int selector, const LakeBytes& bytes) {
    std::string s(1, static_cast<char>(selector));
    s.append(bytes.begin(), bytes.end());
    seeds.push_back({name, s});
  };
  for (int i = 0; i < LAKE_FUZZ_FILES; i++) add(std::string("valid-") + kNames[i], i, LAKE_FuzzBaseFile(i));
  LakeBytes b = LAKE_FuzzBaseFile(1);
  b[0] = 19;
  add("grids-19", 1, b);
  b = LAKE_FuzzBaseFile(5);
  b[b.size() - 16] = 65;  // records a block
  add("subfile-65-records", 5, b);
  b = LAKE_FuzzBaseFile(5);
  b[b.size() - 12] = 9;  // index levels
  add("subfile-9-levels", 5, b);
  b = LAKE_FuzzBaseFile(5);
  b[5] = 0x7F;  // a length beyond the file
  add("subfile-long-record", 5, b);
  const std::string list = "12 ," + std::string(300, 'n') + "\r\n";
  add("fonts-long-name", 6, LakeBytes(list.begin(), list.end()));
  add("bmp-24-bits", 8, LAKE_Bmp8(5, 3, {}, std::vector<uint8_t>(15, 1), false, 24));
  const std::string parms = "SDF=2147483647\r\nREADBUF=-5\r\nHDC=300 0 0\r\n";
  add("parms-out-of-range", 2, LakeBytes(parms.begin(), parms.end()));
  return seeds;
}
