// Loading a fishing-area lake from a card into the cache, and from the cache.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "fishing/sfs_engine.h"
#include "fishing/sfs_grid.h"
#include "support/sfs_engine_fixture.h"

namespace {

// Writes generated lakes to a card directory, loads them through the engine and compares its state
// and the cache files under /usr/tolvin/qbresult with what the generator made. The tests work on
// the one engine that CFishSearch::instance() returns, so a lake loaded early in a test is the
// state a later refused load must leave alone. Damage is made by rewriting a card or cache file
// after a good one has been put down. The grid parser, the bitmap reader and the decoder are also
// called directly, for cases that need exact input or bounds.
std::vector<U8> readHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(f), {});
}

// A snapshot of what the engine reports about its lake. The name is copied into a string, so a
// later load cannot change it before the comparison.
struct Status {
  std::string name;
  BOOLEAN loaded;
  int points, depth, width, height;
};
Status status() {
  CFishSearch* e = CFishSearch::instance();
  return {e->pcLakeName(), e->bIsLakeLoaded(), static_cast<int>(e->u32GetTotalPoints()), e->s32GetMaxDepth(),
          static_cast<int>(e->u32Width()), static_cast<int>(e->u32Height())};
}

using SfsLoad = SfsEngineTest;

TEST_F(SfsLoad, CardLoadFillsTheCacheAndLoadsTheLake) {
  SFSCARD_LAKE lake = bowl("bowl", 300, 200);
  lake.name = "Mille Lacs (North)";
  ASSERT_TRUE(load(lake));
  CFishSearch* e = CFishSearch::instance();
  EXPECT_TRUE(e->bIsLakeLoaded());
  EXPECT_STREQ(e->pcLakeName(), "Mille Lacs (North)");
  EXPECT_EQ(e->u32Width(), 300u);
  EXPECT_EQ(e->u32Height(), 200u);
  EXPECT_EQ(e->u32GetTotalPoints(), lake.cells.size());
  EXPECT_EQ(e->s32GetMaxDepth(), 40);
  EXPECT_EQ(e->s32GetCellSize(), 5);
  EXPECT_EQ(e->s32GetUtmZone(), 15);
  EXPECT_TRUE(e->bPreviewLoaded());
  double l, b, r, t;
  EXPECT_FALSE(e->bGetLakeBoundaryinUTM(&l, &b, &r, &t));  // no search finished yet
  // 300 columns of 5 m put the right edge 1,500 m east of 470,000, and 200 rows put the top 1,000
  // m north of 5,120,000.
  EXPECT_EQ(e->m_dUtmRightTopX, 470000.0 + 1500);
  EXPECT_EQ(e->m_dUtmRightTopY, 5120000.0 + 1000);
  // Zone 15 has its central meridian at 93 degrees west, easting 500,000. The lake's edge is 30 km
  // west of that, about 0.39 of a degree at this latitude.
  EXPECT_NEAR(e->m_dLeftBottomLong, -93.38, 0.01);
  // The cache: the cell file, the copies and the lake information.
  const std::string cache = SFS_TEST_HostPath("/usr/tolvin/qbresult/bowl");
  EXPECT_EQ(readHost(cache + "/bowl.dec"), SFSCARD_CellFile(lake.cells));
  for (const char* f : {"grid.txt", "fish.xml", "preview.bmp", "preview.png"})
    EXPECT_EQ(readHost(cache + "/" + f), readHost(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/bowl/" + f))) << f;
  const std::vector<U8> info = readHost(cache + "/lakeinfo.txt");
  ASSERT_EQ(info.size(), 144u);
  // Numbers are stored low byte first: 0x012C is 300 columns and 0xC8 is 200 rows. The point count
  // follows at 8, the name at 12 and the maximum depth at 140. The whole record is compared, so
  // the unused bytes after the name must be zero.
  U8 expect[144] = {0x2C, 0x01, 0, 0, 0xC8, 0, 0, 0};
  const unsigned n = static_cast<unsigned>(lake.cells.size());
  expect[8] = static_cast<U8>(n);
  expect[9] = static_cast<U8>(n >> 8);
  expect[10] = static_cast<U8>(n >> 16);
  std::memcpy(expect + 12, "Mille Lacs (North)", 18);
  expect[140] = 40;
  EXPECT_EQ(0, std::memcmp(info.data(), expect, 144));
  U32 loadPercent = 0;
  // Both flags start at the opposite of the expected answer, so a call that left them unwritten
  // would fail the checks below.
  BOOLEAN loaded = FALSE, finished = TRUE;
  char name[8];
  vGetSfsStatus(name, sizeof name, &loaded, nullptr, &loadPercent, &finished, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "Mille L");  // bounded and terminated
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(finished);
  EXPECT_EQ(loadPercent, 100u);
}

TEST_F(SfsLoad, GridThatDisagreesWithTheArchiveFailsAndKeepsTheCachedLake) {
  ASSERT_TRUE(load(bowl("first", 30, 20)));
  const Status before = status();
  SFSCARD_LAKE other = bowl("second", 300, 200);
  // The files are written before the height changes, so the archive keeps 200 rows and only the
  // grid text says 201.
  writeLake(other);
  // 201 rows in the grid header against 200 in the archive.
  other.height = 201;
  SFSCARD_vWriteFile(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/second/grid.txt"), SFSCARD_GridText(other));
  EXPECT_FALSE(Sfs_LoadLakeData(SFS_TEST_CARD, "second", "Second"));
  const Status after = status();
  EXPECT_EQ(after.name, before.name);
  EXPECT_TRUE(after.loaded);
  EXPECT_EQ(after.points, before.points);
  EXPECT_TRUE(std::filesystem::exists(SFS_TEST_HostPath("/usr/tolvin/qbresult/first/first.dec")));
  // The refused load must not leave a directory behind either, because the cache load takes an
  // entry found there for the lake.
  EXPECT_FALSE(std::filesystem::exists(SFS_TEST_HostPath("/usr/tolvin/qbresult/second")));
}

TEST_F(SfsLoad, HeaderSizesOutsideOneTo32767AreRefused) {
  // 0x8000 is the first value past the signed 16-bit range, and 0xFFFF has all 16 bits set.
  for (int width : {0x8000, 0, 0xFFFF}) {
    SFSCARD_LAKE lake = bowl("wide", 10, 10);
    writeLake(lake);
    std::vector<U8> archive = readHost(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/wide/data.qb"));
    // The width sits at bytes 8 and 9 of the archive header, low byte first. The grid text is
    // given the same number below, so for width 0 the two files agree and a mismatch cannot be the
    // cause of the refusal.
    archive[8] = static_cast<U8>(width);
    archive[9] = static_cast<U8>(width >> 8);
    SFSCARD_vWriteFile(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/wide/data.qb"), archive);
    lake.width = width == 0x8000 ? 32768 : width;
    SFSCARD_vWriteFile(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/wide/grid.txt"), SFSCARD_GridText(lake));
    EXPECT_FALSE(Sfs_LoadLakeData(SFS_TEST_CARD, "wide", "Wide")) << width;
    EXPECT_FALSE(Sfs_IsLakeLoaded());
  }
}

TEST_F(SfsLoad, EscapeRecordsDoNotCountAsDepths) {
  SFSCARD_LAKE lake;
  lake.folder = "esc";
  lake.width = 400;
  lake.height = 200;
  CSfsData d{};
  d.depth = 7;
  CSfsData deep{};
  deep.depth = 12;
  // The distance between the cells does not fit the 16-bit delta, so an escape record goes between
  // them. Its low half lies where a cell keeps its depth, and counting it would give a maximum of
  // 4464 instead of 12. The grid has 80,000 cells, so cell 70,000 is inside it.
  lake.cells = {{0, d}, {70000, deep}};  // an escape of 70,000 (depth bytes 0x1170 = 4464)
  ASSERT_TRUE(load(lake));
  EXPECT_EQ(Sfs_GetMaxDepth(U_FEET), 12);
  // The total counts records, so the escape is included: two cells and one escape.
  EXPECT_EQ(Sfs_GetTotalPoints(), 3);
}

TEST_F(SfsLoad, GridHeaderLines) {
  CReadGridFile reader;
  CReadGridFile::Lake_Data g{};
  const std::string text =
      "g_numberRows,200\r\ng_numberCols,300\r\ng_xllCenter,470123.75\r\ng_yllCenter,5120000.5\r\n"
      "g_cellSize,10\r\ng_projeciton,+proj=utm +zone=15 +datum=WGS84 +units=m +no_defs\r\n";
  ASSERT_TRUE(reader.bParseGridText(text.data(), text.size(), g));
  EXPECT_EQ(g.iNumberRows, 200);
  EXPECT_EQ(g.iNumberCols, 300);
  EXPECT_EQ(g.dUtmXCenter, 470123.0);  // the fraction is lost
  EXPECT_EQ(g.dUtmYCenter, 5120000.0);
  EXPECT_EQ(g.s32CellSize, 10);
  EXPECT_TRUE(g.bUtmProjection);
  EXPECT_EQ(g.s32UtmZone, 15);
  // Lengths here include the line end: "7\n" has 2 characters and is dropped, while "100" at the
  // end of the text has 3 and is taken. A dropped value leaves its field at 0 and does not make
  // the parse fail.
  const struct {
    const char* text;
    bool ok;
    int rows, cellSize, zone;
    bool utm;
  } cases[] = {
      {"g_numberRows,7\ng_cellSize,5\n", true, 0, 0, 0, false},                  // values of 2 characters are not taken
      {"g_numberRows,12345678901234567890\ng_cellSize,25\n", true, 0, 25, 0, false},  // 21 characters
      {"g_numberRowsAndMoreThanTwenty,5000\n", true, 0, 0, 0, false},           // key past 20 characters
      {"g_cellSize,10", true, 0, 0, 0, false},                                   // 2 characters without a line end
      {"g_cellSize,100", true, 0, 100, 0, false},
      {"g_projeciton,+proj=utm +datum=WGS84\n", false, 0, 0, 0, true},           // utm without a zone
      {"g_projeciton,+proj=merc +zone=15\n", true, 0, 0, 15, false},
      {"g_projeciton,+zone=-21 +proj=utm\n", true, 0, 0, -21, true},
      {"g_projeciton,+proj=utm+zone=16\n", true, 0, 0, 16, true},
      {"g_projeciton,+proj=utm +zone=99\n", false, 0, 0, 0, true},             // not a zone
      {"", true, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    CReadGridFile::Lake_Data r{};
    // A zone left over from earlier use must not survive: the rows without a zone expect 0, not
    // 44.
    r.s32UtmZone = 44;
    EXPECT_EQ(reader.bParseGridText(c.text, std::strlen(c.text), r), c.ok) << c.text;
    // After a failed parse only the return value is checked, so the other columns of those rows
    // are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(r.iNumberRows, c.rows) << c.text;
    EXPECT_EQ(r.s32CellSize, c.cellSize) << c.text;
    EXPECT_EQ(r.s32UtmZone, c.zone) << c.text;
    EXPECT_EQ(r.bUtmProjection, c.utm) << c.text;
  }
}

TEST_F(SfsLoad, CacheLoadChecks) {
  SFSCARD_LAKE lake = bowl("cached", 30, 20);
  ASSERT_TRUE(load(lake));
  const std::string cache = SFS_TEST_HostPath("/usr/tolvin/qbresult/cached");
  // A maximum depth of 0 in the lake information loads as 999.
  std::vector<U8> info = readHost(cache + "/lakeinfo.txt");
  // Byte 140 is the low byte of the maximum depth. The bowl's depth of 40 fits in it, so clearing
  // this byte makes the whole number 0.
  info[140] = 0;
  SFSCARD_vWriteFile(cache + "/lakeinfo.txt", info);
  Sfs_LoadLakeDataFromInternal();
  EXPECT_TRUE(Sfs_IsLakeLoaded());
  EXPECT_EQ(Sfs_GetMaxDepth(U_FEET), 999);
  // A point count that disagrees with the cell file's length.
  info[8] = static_cast<U8>(info[8] + 1);
  SFSCARD_vWriteFile(cache + "/lakeinfo.txt", info);
  testing::internal::CaptureStdout();
  Sfs_LoadLakeDataFromInternal();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("cached.dec file might broken"), std::string::npos);
  // Unlike a refused card load, a failed cache load drops the lake that was loaded before it.
  EXPECT_FALSE(Sfs_IsLakeLoaded());
  // A short lake information file.
  info.resize(100);
  SFSCARD_vWriteFile(cache + "/lakeinfo.txt", info);
  Sfs_LoadLakeDataFromInternal();
  EXPECT_FALSE(Sfs_IsLakeLoaded());
}

TEST_F(SfsLoad, StrayCacheEntryIsTakenForTheLakeAndStops) {
  // The directory is empty. Its name alone supplies the lake's name, which is why the message asks
  // for stray/stray.dec.
  std::filesystem::create_directories(SFS_TEST_HostPath("/usr/tolvin/qbresult/stray"));
  testing::internal::CaptureStdout();
  Sfs_LoadLakeDataFromInternal();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("some file is missing\nfiles /usr/tolvin/qbresult/stray/grid.txt\n"
                     "files /usr/tolvin/qbresult/stray/stray.dec\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(Sfs_IsLakeLoaded());
}

TEST_F(SfsLoad, WithoutTheSecondPreviewTheCardLoadSucceedsButNoLakeLoads) {
  SFSCARD_LAKE lake = bowl("nopng", 20, 20);
  lake.writePng = false;
  // The return value covers the card load only, so a caller has to ask Sfs_IsLakeLoaded as well to
  // know that there is a lake to use.
  EXPECT_TRUE(load(lake));
  EXPECT_FALSE(Sfs_IsLakeLoaded());
}

// Preview pixels after conversion against the generator's palette.
void expectPreview(int width, int height, int bits) {
  CFishSearch* e = CFishSearch::instance();
  const std::vector<U8> idx = SFSCARD_PreviewIndices(width, height);
  // Converted rows are padded to a multiple of 4 pixels: 31 becomes 28 + 4 = 32, 150 becomes 152
  // and 120 stays. The width the engine reports is this padded one.
  const int row = width % 4 == 0 ? width : (width & ~3) + 4;
  const U8* data = nullptr;
  int w = 0, h = 0;
  // A failed ASSERT leaves only this helper, and the calling test goes on with its next case.
  ASSERT_TRUE(e->bGetPreViewIcon(&data, &w, &h));
  ASSERT_EQ(w, row);
  ASSERT_EQ(h, height);
  int bad = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < row; ++x) {
      const U8* p = data + 4 * (y * row + x);
      // All four bytes stay 0 for the padding to the right of the picture and for index 0 at 4
      // bits. At 8 and 24 bits index 0 is an opaque colour like the others.
      U8 r = 0, g = 0, b = 0, a = 0;
      if (x < width) {
        const U8 index = idx[static_cast<size_t>(y) * width + x];
        if (!(bits == 4 && index == 0)) {
          SFSCARD_vPaletteColour(index, &r, &g, &b);
          a = 255;
        }
      }
      // Wrong pixels are counted and reported once per picture, not with a failure for each pixel.
      if (p[0] != r || p[1] != g || p[2] != b || p[3] != a) ++bad;
    }
  EXPECT_EQ(bad, 0) << width << " x " << height << ", " << bits << " bits";
}

TEST_F(SfsLoad, PreviewsOfFourEightAnd24BitsConvertPixelByPixel) {
  // The widths include multiples of 4 and others, so both padded and unpadded rows are converted.
  // At 4 bits a width of 33 also ends a row in the middle of a byte.
  const struct {
    int w, h, bits;
  } cases[] = {{120, 90, 8}, {150, 90, 24}, {120, 90, 24}, {150, 90, 4}, {31, 9, 8}, {33, 17, 4}};
  CFishSearch* e = CFishSearch::instance();
  for (const auto& c : cases) {
    const std::vector<U8> bmp = SFSCARD_Bmp(c.w, c.h, c.bits, SFSCARD_PreviewIndices(c.w, c.h));
    SFSCARD_vWriteFile(SFS_TEST_HostPath("/tmp/p.bmp"), bmp);
    e->m_bPreviewBitmapLoaded = e->bLoadBmpFile("/tmp/p.bmp");
    ASSERT_TRUE(e->m_bPreviewBitmapLoaded) << c.w << " " << c.bits;
    expectPreview(c.w, c.h, c.bits);
  }
  // Index 0 of a 4-bit preview is transparent: the generator's water edge.
  const U8* data = nullptr;
  int w = 0, h = 0;
  // The engine still holds the last picture of the loop, so the table has to end with a 4-bit case
  // for this check to hold.
  e->bGetPreViewIcon(&data, &w, &h);
  EXPECT_EQ(data[0] | data[1] | data[2] | data[3], 0);
}

TEST_F(SfsLoad, BadPreviewHeadersLoadNoPixels) {
  CFishSearch* e = CFishSearch::instance();
  const std::vector<U8> good = SFSCARD_Bmp(20, 10, 8, SFSCARD_PreviewIndices(20, 10));
  // Each case overwrites one header field of a good bitmap: the signature at 0, the pixel data's
  // offset at 10, the width at 18, the height at 22 and the bits per pixel at 28.
  const struct {
    size_t at;
    U32 value;
    int bytes;
  } cases[] = {
      {28, 16, 2},        // 16 bits
      {28, 32, 2},        // 32 bits
      {18, 0, 4},         // width 0
      {22, 0xFFFFFFF6, 4},  // height -10 (top-down)
      {18, 100000, 4},    // larger than the buffers
      {10, 5000, 4},      // pixels past the file
      {0, 0x4D43, 2},     // not "BM"
  };
  for (const auto& c : cases) {
    // A fresh copy each time keeps one case's bad field out of the next.
    std::vector<U8> bmp = good;
    // Bytes go in low first: 5000 is 0x1388 and is written as 88 13 00 00.
    for (int i = 0; i < c.bytes; ++i) bmp[c.at + i] = static_cast<U8>(c.value >> (8 * i));
    SFSCARD_vWriteFile(SFS_TEST_HostPath("/tmp/bad.bmp"), bmp);
    EXPECT_FALSE(e->bLoadBmpFile("/tmp/bad.bmp")) << c.at << " " << c.value;
  }
  std::vector<U8> shortFile(good.begin(), good.begin() + 60);
  SFSCARD_vWriteFile(SFS_TEST_HostPath("/tmp/bad.bmp"), shortFile);
  EXPECT_FALSE(e->bLoadBmpFile("/tmp/bad.bmp"));
}

TEST_F(SfsLoad, DamagedArchiveFailsAndKeepsTheCachedLake) {
  ASSERT_TRUE(load(bowl("old", 30, 20)));
  const Status before = status();
  const std::vector<U8> oldCells = readHost(SFS_TEST_HostPath("/usr/tolvin/qbresult/old/old.dec"));
  SFSCARD_LAKE lake = bowl("new", 60, 40);
  writeLake(lake);
  const std::string archivePath = SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/new/data.qb");
  const std::vector<U8> archive = readHost(archivePath);
  std::vector<U8> truncated(archive.begin(), archive.begin() + static_cast<long>(archive.size() / 2));
  std::vector<U8> flipped = archive;
  // An exclusive or with a nonzero value is sure to change the byte, whatever it held.
  flipped[archive.size() / 2] ^= 0x5A;
  // Here all data up to the last 4 bytes is intact, so the decoder has to insist on the end of the
  // stream and not only on having received the cells.
  std::vector<U8> noTrailer(archive.begin(), archive.end() - 4);
  for (const auto& bytes : {truncated, flipped, noTrailer}) {
    SFSCARD_vWriteFile(archivePath, bytes);
    EXPECT_FALSE(Sfs_LoadLakeData(SFS_TEST_CARD, "new", "New"));
    const Status after = status();
    EXPECT_EQ(after.name, before.name);
    EXPECT_TRUE(after.loaded);
    EXPECT_EQ(after.points, before.points);
    EXPECT_EQ(after.depth, before.depth);
    EXPECT_EQ(readHost(SFS_TEST_HostPath("/usr/tolvin/qbresult/old/old.dec")), oldCells);
    EXPECT_FALSE(std::filesystem::exists(SFS_TEST_HostPath("/usr/tolvin/qbresult/new")));
  }
  // Loading the same lake again over a damaged archive keeps it too.
  SFSCARD_vWriteFile(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/old/data.qb"), truncated);
  // The folder has the same name as the cached lake, so both claim the same cache directory. The
  // old cell file must still come through byte for byte.
  EXPECT_FALSE(Sfs_LoadLakeData(SFS_TEST_CARD, "old", "Lake old"));
  EXPECT_TRUE(Sfs_IsLakeLoaded());
  EXPECT_EQ(readHost(SFS_TEST_HostPath("/usr/tolvin/qbresult/old/old.dec")), oldCells);
}

TEST_F(SfsLoad, InflationStopsAtTheGridsBound) {
  // 100 MB of zeros in a stream of about 100 KB, behind a 10 x 10 header.
  std::vector<U8> zeros(100u << 20, 0);
  SFSCARD_LAKE lake;
  lake.folder = "bomb";
  lake.width = lake.height = 10;
  writeLake(lake);
  const std::vector<U8> archive = SFSCARD_Archive(zeros, 10, 10);
  ASSERT_LT(archive.size(), 200000u);
  const std::string path = SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/bomb/data.qb");
  SFSCARD_vWriteFile(path, archive);
  CFishSearch* e = CFishSearch::instance();
  FILE* src = std::fopen(path.c_str(), "rb");
  FILE* dst = std::tmpfile();
  ASSERT_NE(src, nullptr);
  // The compressed stream starts after the 12-byte header.
  std::fseek(src, 12, SEEK_SET);
  // The bound is 16 bytes for each record the grid could need: 100 cells, 100 / 65535 = 0 escapes
  // and one spare, so 101 records or 1,616 bytes. The output must end there, with a nonzero
  // result.
  EXPECT_NE(e->s32DecodeLakeFile(src, dst, 16 * (100 + 100 / 65535 + 1)), 0);
  std::fflush(dst);
  EXPECT_EQ(std::ftell(dst), 1616);
  std::fclose(src);
  std::fclose(dst);
  EXPECT_FALSE(Sfs_LoadLakeData(SFS_TEST_CARD, "bomb", "Bomb"));
  EXPECT_FALSE(std::filesystem::exists(SFS_TEST_HostPath("/usr/tolvin/qbresult/bomb")));
}

TEST_F(SfsLoad, LoadingPercentageStaysZeroWithoutACompressedSize) {
  SFSCARD_LAKE lake = bowl("zero", 20, 20);
  writeLake(lake);
  const std::string path = SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/zero/data.qb");
  std::vector<U8> archive = readHost(path);
  // The first four bytes of the header hold the compressed size.
  archive[0] = archive[1] = archive[2] = archive[3] = 0;
  SFSCARD_vWriteFile(path, archive);
  CFishSearch* e = CFishSearch::instance();
  FILE* src = std::fopen(path.c_str(), "rb");
  FILE* dst = std::tmpfile();
  std::fseek(src, 12, SEEK_SET);
  // The decoder starts past the header, so the test sets the size for the percentage through this
  // member. With 0 there is nothing to take a percentage of, and the decode must still succeed.
  e->m_u32TotalPoints = 0;
  e->m_LoadingPercentage = 0;
  EXPECT_EQ(e->s32DecodeLakeFile(src, dst, 1u << 30), 0);
  EXPECT_EQ(e->m_LoadingPercentage, 0);
  // A compressed size smaller than the stream stays at 100.
  std::fseek(src, 12, SEEK_SET);
  std::rewind(dst);
  // The stream is longer than 10 bytes, so an unlimited percentage would run past 100.
  e->m_u32TotalPoints = 10;
  EXPECT_EQ(e->s32DecodeLakeFile(src, dst, 1u << 30), 0);
  EXPECT_EQ(e->m_LoadingPercentage, 100);
  std::fclose(src);
  std::fclose(dst);
}

}  // namespace
