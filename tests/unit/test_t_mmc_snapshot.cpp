// Screen snapshots of the SD card task: the PNG file byte by byte and through libpng, the
// thumbnail file, the numbering, the waypoint name, the no-card path, deflate failures and the
// remote screenshots.
#include "unit/snapshot/t_mmc_snapshot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc_services.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/g_buffers.h"
#include "support/card_doubles.h"
#include "support/picture_cards.h"
#include "support/png_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Checks the snapshot code by calling the T_MMC functions directly and reading back what they
// leave behind. A screen bitmap or message goes in; the results come out as encoder output, files
// in the host folder behind slot 0, the save status, the release semaphore and the thumbnail type.
// The "SFID" entry ties the tests together: it holds the last number used, and a new snapshot is
// numbered from it, so the fixture puts it back to 0 before a test. The helpers build and read the
// big-endian bytes that the expected values are written in.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}
// Reads four bytes, highest first, so 00 00 04 00 gives 1024. The uint8_t casts matter where char
// is signed: a byte such as 0xAE would otherwise widen to a negative value and spoil the upper
// bits. The caller must have four bytes left at that position.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint8_t(s[at + 3]);
}

// Output sink for the encoder. The context must point to a std::string, and the sink reports
// success each time, so a failed encode in these tests comes from the encoder itself.
BOOLEAN toString(void* context, const U8* p, U32 n) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(p), n);
  return TRUE;
}

class Snapshots : public PictureCards {
 protected:
  // With "SFID" at 0 the first snapshot becomes S00001, and with "SCSC" at 0 no named waypoint is
  // marked. "IDEP" and "IDTM" are removed so that depth and time read as 0 in the thumbnail header
  // unless a test writes them.
  void SetUp() override {
    PictureCards::SetUp();
    H_DATABASE_bUpdateEverythingS32(FCID("SFID"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("SCSC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_vDeleteEntry(FCID("IDEP"));
    H_DATABASE_vDeleteEntry(FCID("IDTM"));
  }
  // The injected failure lives outside the fixture, so it is put back here; otherwise a test that
  // armed it would disturb the ones that follow.
  void TearDown() override {
    T_MMC_vFailCompressAllocation(-1);
    PictureCards::TearDown();
  }
  // Runs one snapshot as the task would on receiving the message. Message and bitmap are both
  // freed here after the call, so they stay the caller's property throughout.
  void dump() {
    BITMAP* b = screen();
    auto* message = static_cast<MSG_GET_SCREEN_DUMP*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GET_SCREEN_DUMP)));
    message->pBitmap = b;
    T_MMC_vScreenDump(message);
    H_MEMORY_vFree(message);
    G_BUFFERS_vFreeFullScreenBitmap(b);
  }
  static S32 sfid() {
    S32 n = -1;
    H_DATABASE_bFetchS32(FCID("SFID"), &n, nullptr, nullptr);
    return n;
  }
};

TEST_F(Snapshots, PngChunksAreTheWritersFixedForm) {
  BITMAP* b = screen();
  std::string png;
  int rows = 0;
  ASSERT_TRUE(T_MMC_bEncodePng(b, toString, &png, &rows));
  EXPECT_EQ(rows, 600);
  EXPECT_EQ(png.substr(0, 8), bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
  // The IHDR chunk takes 25 bytes: length 4, type 4, data 13, CRC 4. Its data says width 0x400 =
  // 1024, height 0x258 = 600, 8 bits per channel and colour type 2, which is RGB without a
  // palette.
  EXPECT_EQ(png.substr(8, 25), bytes({0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0, 4, 0, 0, 0, 2, 0x58, 8, 2, 0, 0, 0, 0x73,
                                      0x72, 0x03, 0x74}));
  EXPECT_EQ(png.substr(png.size() - 12), bytes({0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  // Every IDAT: length at most 16,384 and a CRC over type and data; together one zlib stream.
  std::string stream;
  // The first IDAT follows the 8-byte signature and the 25-byte IHDR, hence 33.
  size_t at = 33;
  int idats = 0;
  while (at < png.size() - 12) {
    const uint32_t n = be32(png, at);
    ASSERT_EQ(png.substr(at + 4, 4), "IDAT");
    EXPECT_LE(n, 16384u);
    const std::string body = png.substr(at + 4, 4 + n);
    EXPECT_EQ(be32(png, at + 8 + n), crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    stream += png.substr(at + 8, n);
    // A chunk is its n data bytes plus 12 for length, type and CRC. Landing exactly on the IEND
    // chunk after the loop proves that no stray bytes lie between chunks.
    at += 12 + n;
    idats++;
  }
  EXPECT_EQ(at, png.size() - 12);
  EXPECT_GT(idats, 1);
  // 600 rows of one filter byte and 1024 * 3 colour bytes make 600 * 3073 = 1843800. The 16 spare
  // bytes let a slightly long stream show up as a wrong size instead of a full buffer.
  std::vector<uint8_t> raw(1843800 + 16);
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(stream.data()), stream.size()), Z_OK);
  ASSERT_EQ(rawSize, 1843800u);
  for (size_t row = 0; row < 600; row++) ASSERT_EQ(raw[row * 3073], 0) << "filter of row " << row;
  // libpng sees the screen with the low bits 0.
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(TEST_PngDecode(png, &w, &h, &rgb));
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 600);
  for (U32 r = 0; r < 600; r++) {
    for (U32 x = 0; x < 1024; x++) {
      const U16 p = pixel(x, r);
      const uint8_t* q = rgb.data() + (r * 1024 + x) * 3;
      // Five red bits move to the top of the byte, so a full 31 becomes 248, not 255; green's six
      // bits reach 252.
      ASSERT_EQ(q[0], (p >> 11) << 3) << x << "," << r;
      ASSERT_EQ(q[1], ((p >> 5) & 63) << 2) << x << "," << r;
      ASSERT_EQ(q[2], (p & 31) << 3) << x << "," << r;
    }
  }
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshots, DeflateAllocationFailureFailsTheSnapshotAndRemovesBothFiles) {
  BITMAP* b = screen();
  std::string png;
  T_MMC_vFailCompressAllocation(0);
  EXPECT_FALSE(T_MMC_bEncodePng(b, toString, &png, nullptr));
  G_BUFFERS_vFreeFullScreenBitmap(b);

  const std::string folder = card(0, "fail");
  // The same kind of failure, now through the whole snapshot. Neither half of the pair may stay on
  // the card, and the bitmap must still be released, or the view would stay frozen.
  T_MMC_vFailCompressAllocation(1);
  dump();
  EXPECT_EQ(T_MMC_eGetStatus(), FAILURE);
  EXPECT_FALSE(fs::exists(folder + "/SNAPSHOT/S00001.PNG"));
  EXPECT_FALSE(fs::exists(folder + "/SNAPSHOT/S00001.DAT"));
  EXPECT_TRUE(semaPending(SEMA_VIEW_RELEASE_BITMAP));
  EXPECT_EQ(T_VIEW_u32TakeLatestThumbnailType(), static_cast<U32>(THUMBNAIL_IMAGE_TYPE));  // the view may freeze again
}

TEST_F(Snapshots, FullSnapshotWritesPngAndThumbnail) {
  const std::string folder = card(0, "full");
  H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 2.5f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 0x5F5E1000, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  dump();
  EXPECT_EQ(T_MMC_eGetStatus(), SUCCESS);
  EXPECT_EQ(sfid(), 1);
  EXPECT_STREQ(T_MMC_pcPictureStatusName(), "S00001.PNG");
  EXPECT_TRUE(semaPending(SEMA_VIEW_RELEASE_BITMAP));
  EXPECT_EQ(T_VIEW_u32TakeLatestThumbnailType(), static_cast<U32>(THUMBNAIL_IMAGE_TYPE));  // the view may freeze again
  EXPECT_EQ(calls_->namedMarks.load(), 0);
  const std::string dat = TEST_ReadHostFile(folder + "/SNAPSHOT/S00001.DAT");
  // A 32-byte header and 256 * 150 pixels of two bytes: 32 + 76800.
  ASSERT_EQ(dat.size(), 76832u);
  // The header holds big-endian words: flag, depth, time, x and y, then the file name in 12 bytes.
  // The depth 2.5 is stored as 250, which is 0xFA.
  EXPECT_EQ(dat.substr(0, 32), bytes({0, 0, 0, 0, 0, 0, 0, 0xFA, 0x5F, 0x5E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'S', '0',
                                      '0', '0', '0', '1', '.', 'P', 'N', 'G', 0, 0}));
  for (U32 k = 0; k < 150; k++) {
    for (U32 x = 0; x < 256; x++) {
      // The thumbnail takes every fourth pixel and runs from the bottom up: k = 0 reads screen row
      // 599, k = 149 reads row 3.
      const U16 p = pixel(4 * x, 599 - 4 * k);
      const size_t at = 32 + 2 * (k * 256 + x);
      ASSERT_EQ(uint8_t(dat[at]), p >> 8);
      ASSERT_EQ(uint8_t(dat[at + 1]), p & 0xFF);
    }
  }
  const std::string png = TEST_ReadHostFile(folder + "/SNAPSHOT/S00001.PNG");
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  EXPECT_TRUE(TEST_PngDecode(png, &w, &h, &rgb));
}

TEST_F(Snapshots, WaypointOnAndMissingDepth) {
  const std::string folder = card(0, "waypoint");
  H_DATABASE_bUpdateValueU32(FCID("SCSC"), 2, P_NORMAL);
  dump();
  EXPECT_EQ(calls_->namedMarks.load(), 1);
  // The explicit length 12 keeps the padding zeros, which a plain literal would cut off at the
  // first one.
  EXPECT_EQ(calls_->lastMarkName, std::string("S00001\0\0\0\0\0\0", 12));
  const std::string dat = TEST_ReadHostFile(folder + "/SNAPSHOT/S00001.DAT");
  ASSERT_EQ(dat.size(), 76832u);
  // valid, depth 0 (no "IDEP"), time 0, x 1234, y -5678
  EXPECT_EQ(dat.substr(0, 20), bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0xD2, 0xFF, 0xFF, 0xE9, 0xD2}));
}

TEST_F(Snapshots, Numbering) {
  // The search starts at "SFID" + 1, wraps after 99999 and steps over numbers already taken. With
  // "SFID" 7 and both S00008.PNG and S00009 present, 8 and 9 are skipped and 10 is returned.
  struct Case {
    const char* name;
    S32 sfid;
    std::vector<std::string> files;
    S32 expected;
  } cases[] = {
      {"first", 0, {}, 1},
      {"after 99,999 comes 1", 99999, {}, 1},
      {"after 99,999 with S00001 taken", 99999, {"S00001.DAT"}, 2},
      {"lower-case BMP takes its number", 42, {"s00043.bmp"}, 44},
      {"any extension", 7, {"S00008.PNG", "S00009"}, 10},
      {"names that only contain the number do not count", 7, {"XS00008.PNG"}, 8},
  };
  for (const Case& c : cases) {
    // The cases need an empty folder here: S00008.PNG and S00009 left from the fifth case would
    // turn the sixth one's 8 into 10.
    card(0, "numbers");
    fs::create_directories(host(0, "SNAPSHOT"));
    for (const std::string& f : c.files) TEST_WriteHostFile(host(0, "SNAPSHOT/" + f), "x");
    H_DATABASE_bUpdateValueS32(FCID("SFID"), c.sfid, P_NORMAL);
    EXPECT_EQ(T_MMC_s32NextSnapshotNumber("/mnt/mmc0/SNAPSHOT"), c.expected) << c.name;
    eject(0);
  }
  H_DATABASE_vDeleteEntry(FCID("SFID"));
  card(0, "numbers-missing");
  fs::create_directories(host(0, "SNAPSHOT"));
  // A missing "SFID" counts as 0, and the call itself writes the new number back. A folder that
  // does not exist yields 0, which is never a snapshot number.
  EXPECT_EQ(T_MMC_s32NextSnapshotNumber("/mnt/mmc0/SNAPSHOT"), 1);
  EXPECT_EQ(sfid(), 1);
  EXPECT_EQ(T_MMC_s32NextSnapshotNumber("/mnt/mmc0/NOWHERE"), 0);
}

// Without a card the plain mark is made even though "SCSC" is 0, and "SFID" stays at 0, so no
// number is used up.
TEST_F(Snapshots, NoWritableCardMarksAWaypointAndReleases) {
  dump();
  EXPECT_EQ(T_MMC_eGetStatus(), NO_MMC);
  EXPECT_EQ(calls_->marks.load(), 1);
  EXPECT_TRUE(semaPending(SEMA_VIEW_RELEASE_BITMAP));
  EXPECT_EQ(T_VIEW_u32TakeLatestThumbnailType(), static_cast<U32>(THUMBNAIL_IMAGE_TYPE));  // the view may freeze again
  EXPECT_EQ(sfid(), 0);
}

TEST_F(Snapshots, WaypointNameByLanguage) {
  // The field is 12 bytes whatever the language. Two-byte text leaves room for five characters and
  // a terminator, so one leading zero goes and S00042 becomes S0042; the FD FF prefix costs
  // another, giving S042.
  struct Case {
    int language;
    std::string expected;
  } cases[] = {
      {LANGUAGE_ENGLISH, std::string("S00042\0\0\0\0\0\0", 12)},
      {LANGUAGE_JAPANESE, bytes({0, 'S', 0, '0', 0, '0', 0, '4', 0, '2', 0, 0})},
      {LANGUAGE_ENGLISH_UNICODE, bytes({0, 'S', 0, '0', 0, '0', 0, '4', 0, '2', 0, 0})},
      {LANGUAGE_KOREAN, bytes({0xFD, 0xFF, 0, 'S', 0, '0', 0, '4', 0, '2', 0, 0})},
      {LANGUAGE_TRADITIONAL_CHINESE, bytes({0xFD, 0xFF, 0, 'S', 0, '0', 0, '4', 0, '2', 0, 0})},
  };
  for (const Case& c : cases) {
    char name[12];
    // The filler makes any byte the function fails to write visible in the comparison.
    std::memset(name, 0x55, sizeof name);
    T_MMC_vWaypointNameForLanguage(name, "S00042", c.language);
    EXPECT_EQ(std::string(name, 12), c.expected) << c.language;
  }
}

TEST_F(Snapshots, RemoteScreenshots) {
  const std::string folder = card(0, "vectro");
  struct Case {
    std::string data;
    S32 expectedNumber;
  } cases[] = {{"\x01\x02\x03", 1}, {"", 2}};
  for (const Case& c : cases) {
    auto* message = static_cast<MSG_VECTRO_SCREENSHOT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_VECTRO_SCREENSHOT)));
    message->u32Length = static_cast<U32>(c.data.size());
    // One extra byte keeps the empty case from asking for a zero-sized block.
    message->pData = static_cast<U8*>(H_MEMORY_pvMalloc(static_cast<U32>(c.data.size() + 1)));
    std::memcpy(message->pData, c.data.data(), c.data.size());
    T_MMC_vVectroScreenshot(message);
    // The handler takes over the data buffer and clears the pointer, so only the message is freed
    // here. Empty data still produces a file and uses up a number.
    EXPECT_EQ(message->pData, nullptr);
    H_MEMORY_vFree(message);
    char name[32];
    std::snprintf(name, sizeof name, "VECTRO/S%05d.PNG", static_cast<int>(c.expectedNumber));
    EXPECT_EQ(T_MMC_eGetStatus(), SUCCESS);
    ASSERT_TRUE(fs::exists(host(0, name))) << name;
    EXPECT_EQ(TEST_ReadHostFile(host(0, name)), c.data);
    EXPECT_EQ(sfid(), c.expectedNumber);
  }
  EXPECT_FALSE(fs::exists(host(0, "VECTRO/S00001.DAT")));
  EXPECT_EQ(calls_->namedMarks.load() + calls_->marks.load(), 0);
  eject(0);
  auto* message = static_cast<MSG_VECTRO_SCREENSHOT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_VECTRO_SCREENSHOT)));
  message->pData = static_cast<U8*>(H_MEMORY_pvMalloc(1));
  T_MMC_vVectroScreenshot(message);
  H_MEMORY_vFree(message);
  EXPECT_EQ(T_MMC_eGetStatus(), NO_MMC);
}

}  // namespace
