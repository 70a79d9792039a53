// The small card of the lake-chart fuzz target and its seeds.
#include "support/lake_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "support/fuzz_folder.h"

namespace {

// The position in this list is the selector, so an entry can move only together with its case in
// LAKE_FuzzBaseFile and the selector numbers used in TEST_LakeCardSeeds.
const char* const kNames[LAKE_FUZZ_FILES] = {
    "setup.bin",    "mngrddef.bin", "YvParm.txt", "mnsymls2.bin", "mn1X.bin",     "mn1A.bin",
    "fonts.txt",    "f12.fnt",      "mn12.bmp",   "mnpnts.bin",   "mncities.bin", "mnlnames.bin",
    "mn2S.bin",     "mntext.bin",   "mnctextA.bin", "mnctextX.bin", "mnobjlst.txt"};

// The finest grid (id 2): 4 x 4 cells of 16 m from (500000, 3000000).
constexpr int CELL = 16;
// Reduces a distance from the grid's corner to the offset inside its cell; the cell id is picked
// separately by the caller. For example, 24 m east and 24 m north is 8 m into column 1, row 1,
// which is cell 1 * 4 + 1 = 5.
int at(int metres) { return LAKE_CellPos(metres % CELL, 0, CELL); }

LakeBytes concat(std::initializer_list<LakeBytes> parts) {
  LakeBytes out;
  for (const LakeBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

LakeBytes text(const std::string& t) { return LakeBytes(t.begin(), t.end()); }

// A contour label's characters at one position.
LakeBytes label(const std::string& chars, int x, int y, int angle) {
  LakeBytes out;
  for (size_t i = 0; i < chars.size(); i++) {
    // Each character becomes a record of its own with its index in the label, and all of them
    // share one position and angle.
    const LakeBytes r = LAKE_TextRecord(static_cast<int>(i), chars[i], x, y, 12, angle);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

LakeCardDesc smallCard() {
  LakeCardDesc d;
  d.tilePx = 8;
  d.fontSizes = {};
  d.grids.push_back(LAKE_GridOver(1, 500000, 3000000, 500064, 3000064, 4, 8));
  // Grid 2 has to keep its 4 x 4 cells of 16 m over the 64 m square, because CELL and the cell ids
  // in LAKE_FuzzBaseFile are worked out from them.
  d.grids.push_back(LAKE_GridOver(2, 500000, 3000000, 500064, 3000064, 2, 8));
  d.lakes.push_back({500032, 3000032, 30, 12});
  d.lakes.push_back({500005, 3000005, 6, -1});
  d.parms = "CITYTS=16\r\nHDC=255 0 0\r\nMXCTLS=40\r\nREADBUF=65536\r\nMNLTS=1\r\nMNCTYTS=1\r\nCHARTTS=12\r\n"
            "LAKETS=12\r\n";
  return d;
}

}  // namespace

// The remainder of a negative number is negative in C++, so the sum and second modulo fold it back
// into range: -1 becomes 16 and 17 becomes 0.
const char* LAKE_FuzzFileName(int selector) { return kNames[((selector % LAKE_FUZZ_FILES) + LAKE_FUZZ_FILES) % LAKE_FUZZ_FILES]; }

// Builds each file from the same smallCard description that LAKE_FuzzWriteCard uses, so that the
// files agree on grids, symbol numbers and text ids. A change to one case can therefore need a
// matching change in another.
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
      // Symbols 0 to 39 alternate between a whole number and the same number with a second part:
      // symbol 6 is (3, 0) and symbol 7 is (3, 4).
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
      // Entries 2 to 41 carry the symbol numbers 0 to 39 of case 3 in bits 16 to 23, so symbol 7
      // is entry 9 with the value 0x0780FF.
      for (int s = 0; s < 40; s++) pal[2 + s] = 0xFFu | 0x80u << 8 | static_cast<uint32_t>(s) << 16;
      std::vector<LakeSubTile> tiles;
      for (int cell = 0; cell < 4; cell++) {
        std::vector<uint8_t> px(64);
        // The modulo keeps pixels within the 42 palette entries set up for them, and the shift of
        // 7 per cell makes the four tiles differ: pixel 0 is 0 in cell 0 and 7 in cell 1.
        for (int i = 0; i < 64; i++) px[i] = static_cast<uint8_t>((i + cell * 7) % 42);
        tiles.push_back({cell, LAKE_CompressTile(LAKE_TileBmp(8, 8, pal, px))});
      }
      return LAKE_SubFileBytes(tiles, 8, 8, 2);
    }
    case 6: {
      const std::string t = "12 ,f12.fnt\r\n18 ,f12.fnt\r\n16 ,f12.fnt\r\n";
      return LakeBytes(t.begin(), t.end());
    }
    case 7:
      // The pixel vector holds width times height bytes, here 3 * 4 = 12. The low bit of the code
      // fills 'A' and 'C' with ones and 'B' with zeros.
      for (int c = 'A'; c <= 'C'; c++) glyphs.push_back({c, 3, 4, std::vector<uint8_t>(12, static_cast<uint8_t>(c & 1))});
      glyphs.push_back({200, 2, 2, {0, 0, 0, 0}});
      return LAKE_FontBytes(glyphs);
    case 8:
      return LAKE_Bmp8(5, 3, {0xFFu, 0xFF00u}, std::vector<uint8_t>(15, 1));
    case 9:  // a symbol 12, a chart text, a symbol with a long text, a chart text in text.bin
      // Records 3 and 4 have no inline text; their ids are the keys of the two texts in case 13
      // and must stay equal to them.
      return LAKE_CellFileBytes(2, {{0, concat({LAKE_PointRecord(1, 12, 0, at(8), at(8), ""), LAKE_PointRecord(2, 0, 0, at(4), at(12), "Pier")})},
                                    {5, concat({LAKE_PointRecord(3, 12, 2, at(24), at(24), ""), LAKE_PointRecord(4, 0, 1, at(20), at(28), "")})}},
                                2);
    case 10:
      return LAKE_CellFileBytes(2, {{5, LAKE_NameRecord(50, 1, 4, at(26), at(22), "", "Town")}});
    case 11:
      return LAKE_CellFileBytes(2, {{5, concat({LAKE_NameRecord(900, 2, 3, at(30), at(30), "07", "Big"),
                                                LAKE_NameRecord(300, 2, 5, at(20), at(20), "12", "Small")})},
                                    {10, LAKE_NameRecord(80, 2, 4, at(40), at(40), "3", "Cove")}});
    case 12:
      // 36 m east and 20 m north is column 2, row 1, hence cell 1 * 4 + 2 = 6. A position changed
      // across a 16 m border needs a new cell id too.
      return LAKE_CellFileBytes(2, {{6, LAKE_PointRecord(5, -41, 0, at(36), at(20), "41")}});
    case 13:
      return LAKE_CellFileBytes(0, {{3, text("Launch ramp")}, {4, text("Marina with fuel")}});
    case 14: {
      // The y positions call LAKE_CellPos directly because they pass its last flag, which at()
      // leaves out.
      const LakeBytes c5 = concat({label("10", at(25), LAKE_CellPos(25 % CELL, 0, CELL, true), 900),
                                   label("!5", at(18), LAKE_CellPos(30 % CELL, 0, CELL, true), 2000)});
      return LAKE_CellFileBytes(2, {{5, c5}, {6, label("12345", at(40), LAKE_CellPos(20 % CELL, 0, CELL, true), -300)}});
    }
    case 15:
      // The box repeats the 64 m square of smallCard as literals, so both must change together.
      return LAKE_SubIndexBytes({{500000, 3000000, 500064, 3000064}});
    default:
      return text("|11,Ramp\r\n|12,Buoy\r\n");
  }
}

bool LAKE_FuzzWriteCard(const std::string& hostRoot, int selector, const uint8_t* data, size_t size) {
  const LakeCardDesc d = smallCard();
  // This goes before the loop so that the loop's files are the last ones written under their
  // names.
  if (!LAKE_WriteCard(hostRoot, d)) return false;
  const std::string dir = hostRoot + "/Shoalcft/";
  bool ok = true;
  for (int i = 0; i < LAKE_FUZZ_FILES; i++) {
    // Once a write has failed, the && skips the remaining writes and the function returns false. A
    // size of 0 passes an empty byte vector for the selected file.
    if (i == selector % LAKE_FUZZ_FILES) ok = ok && LAKE_WriteFile(dir + kNames[i], LakeBytes(data, data + size));
    else ok = ok && LAKE_WriteFile(dir + kNames[i], LAKE_FuzzBaseFile(i));
  }
  return ok;
}

std::vector<FuzzSeed> TEST_LakeCardSeeds(void) {
  std::vector<FuzzSeed> seeds;
  auto add = [&](const std::string& name, int selector, const LakeBytes& bytes) {
    // A seed has the form of a fuzz input: one selector byte, then the file's bytes. The 17
    // selectors fit a char of either signedness.
    std::string s(1, static_cast<char>(selector));
    s.append(bytes.begin(), bytes.end());
    seeds.push_back({name, s});
  };
  for (int i = 0; i < LAKE_FUZZ_FILES; i++) add(std::string("valid-") + kNames[i], i, LAKE_FuzzBaseFile(i));
  LakeBytes b = LAKE_FuzzBaseFile(1);
  b[0] = 19;
  add("grids-19", 1, b);
  b = LAKE_FuzzBaseFile(5);
  // Patched from the end because the sub-file's header comes last, so the offset holds whatever
  // length the compressed tiles have.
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
  // Each value breaks a different bound: the largest signed 32-bit number, a negative size and a
  // colour part above 255.
  const std::string parms = "SDF=2147483647\r\nREADBUF=-5\r\nHDC=300 0 0\r\n";
  add("parms-out-of-range", 2, LakeBytes(parms.begin(), parms.end()));
  b = LAKE_FuzzBaseFile(9);
  b[b.size() - 16] = 65;  // the trailer's fan-out
  add("pnts-fanout-65", 9, b);
  b = LAKE_FuzzBaseFile(9);
  // Little-endian 0x7FFFFFF0, which is still positive as a signed 32-bit number but overflows as
  // soon as 16 or more is added to it.
  b[4] = 0xF0, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0x7F;  // the first block's length
  add("pnts-length-huge", 9, b);
  b = LAKE_FuzzBaseFile(11);
  b[4] = 77;  // not a whole number of name records
  add("lnames-length-77", 11, b);
  add("pnts-64-inline", 9, LAKE_CellFileBytes(2, {{0, LAKE_PointRecord(9, 0, 0, 10, 10, std::string(64, 'x'))}}));
  // One line of 1104 characters without a line end, while the valid list closes each entry with CR
  // LF.
  add("objlst-no-cr", 16, text(std::string(1000, '#') + "|12," + std::string(100, 'z')));
  add("ctext-long-label", 14, LAKE_CellFileBytes(2, {{0, label("1234567890", at(4), at(4), 3599)}}));
  // A header whose zone puts the card's middle tens of thousands of kilometres off its plane (the
  // fuzzer's find: the label pass's centimetres overflowed).
  add("centre-off-the-plane", 0,
      LakeBytes{0x31, 0, 0, 0, 0x14, 0, 0, 0, 0x6d, 0x6e, 0x41, 0, 0x46, 0x2a, 0x5a, 0x5a, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  return seeds;
}

std::string LAKE_FuzzStart(const char* name) {
  std::string pattern = FUZZ_sFolderRoot() + "/" + name + "-XXXXXX";
  // mkdtemp replaces the XXXXXX inside the string itself, so pattern holds the real folder name
  // from here on.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  // The variable has to be set before the HOSTFS calls below, so that they start from this run's
  // own folder.
  setenv("TOLVIN_BOARD", pattern.c_str(), 1);
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  const std::string root = pattern + "/cards/lake";
  std::filesystem::create_directories(root);
  // atexit takes a plain function, so the lambda cannot capture pattern and asks HOSTFS for the
  // root instead. The error_code form keeps remove_all from throwing on a file system error, since
  // an exception leaving an exit handler would terminate the process.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(HOSTFS_pcBoardRoot(), ec);
  });
  // Only standard output is silenced; standard error stays open for messages.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return root;
}
