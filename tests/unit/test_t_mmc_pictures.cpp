// Picture readers: saved snapshots (PNG with None and Sub rows, the BMP fallback), the
// request numbers, broken files, and the built-in picture.
#include "unit/snapshot/t_mmc_pictures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/cards/t_mmc_services.h"
#include "unit/snapshot/t_mmc_snapshot.h"
#include "core/service/h_memory.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "support/card_doubles.h"
#include "support/fuzz_seeds.h"
#include "support/picture_cards.h"
#include "support/png_fixtures.h"

namespace {

// Checks the picture readers by feeding them files and comparing the resulting pixels with a
// reference. Most tests write a file to the host folder of the card in slot 0, call read(), which
// issues a current request and returns the status, and then inspect the bitmap through at(),
// shows() or allGrey(). The grey below is the fill a reader leaves where no row was drawn, so it
// shows how far a failed read got. The built-in picture and the fuzz seeds are decoded from memory
// instead.
constexpr U16 kGrey = 0xA514;

// Gives the reader a block from H_MEMORY with the terminator included. The callers here do not
// free it; it is handed on to T_MMC_vReadBMP16.
char* copy(const std::string& s) {
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(s.size() + 1)));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

class Pictures : public PictureCards {
 protected:
  void SetUp() override {
    PictureCards::SetUp();
    COLOR_vSetStandardPalette();
    card(0, "pictures");
    bitmap_ = G_BUFFERS_pCreateFullScreenBitmap();
  }
  // The bitmap goes back before the base class takes down what it was created in.
  void TearDown() override {
    G_BUFFERS_vFreeFullScreenBitmap(bitmap_);
    PictureCards::TearDown();
  }
  // Counts rows in buffer order, not by logical y, and steps by the buffer's own pixel width,
  // which may differ from the visible width.
  U16 at(U32 x, U32 memoryRow) const {
    return reinterpret_cast<const U16*>(bitmap_->pBuffer)[memoryRow * bitmap_->__u32PixelWidthOfBuffer + x];
  }
  // Reads the unit file into the bitmap as the card task does for the latest request.
  SAVE_STATUS read(const std::string& unitName) {
    // The request number equals the latest one, so the read is carried out; with a newer latest
    // number it would be skipped.
    U32 latest = 7;
    T_MMC_vReadBMP16(copy(unitName), bitmap_, 7, &latest);
    return T_MMC_eGetStatus();
  }
  // TRUE when every pixel equals the RGB565 of the picture (top row first).
  bool shows(const std::vector<uint8_t>& rgb) const {
    for (U32 r = 0; r < 600; r++)
      for (U32 x = 0; x < 1024; x++) {
        const uint8_t* p = rgb.data() + (r * 1024 + x) * 3;
        if (at(x, r) != TEST_Rgb565(p[0], p[1], p[2])) return false;
      }
    return true;
  }
  bool allGrey() const {
    for (U32 r = 0; r < 600; r++)
      for (U32 x = 0; x < 1024; x++)
        if (at(x, r) != kGrey) return false;
    return true;
  }
  BITMAP* bitmap_ = nullptr;
};

// 0xA514 splits into red 20, green 40 and blue 20, and green has one bit more, so the three are
// level.
TEST_F(Pictures, GreyIsColourEntry34) { EXPECT_EQ(gCOLOR_pcolColorTable[34], kGrey); }

// Request 4 is older than 5, so the reader must return before opening anything. The path does not
// exist, so SUCCESS shows that no file was tried, and the 0x11 bytes read back as 0x1111 pixels
// show that no grey fill took place.
TEST_F(Pictures, OvertakenRequestTouchesNothing) {
  std::memset(bitmap_->pBuffer, 0x11, 1024 * 600 * 2);
  U32 latest = 5;
  T_MMC_vReadBMP16(copy("/mnt/mmc0/NOWHERE/S00001.PNG"), bitmap_, 4, &latest);
  EXPECT_EQ(T_MMC_eGetStatus(), SUCCESS);
  EXPECT_EQ(at(0, 0), 0x1111);
  EXPECT_EQ(at(1023, 599), 0x1111);
}

TEST_F(Pictures, OwnSnapshotReadsBackExactly) {
  BITMAP* source = screen();
  std::string png;
  // The encoder hands its output to the callback, with &png coming back as the context c. The
  // lambda captures nothing, so it can convert to a plain function pointer.
  ASSERT_TRUE(T_MMC_bEncodePng(
      source,
      [](void* c, const U8* p, U32 n) -> BOOLEAN {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(p), n);
        return TRUE;
      },
      &png, nullptr));
  std::filesystem::create_directories(host(0, "SNAPSHOT"));
  TEST_WriteHostFile(host(0, "SNAPSHOT/S00001.PNG"), png);
  EXPECT_EQ(read("/mnt/mmc0/SNAPSHOT/S00001.PNG"), SUCCESS);
  // Widening RGB565 to eight bits and cutting it back loses nothing, so the buffers must match
  // byte for byte, row order included.
  EXPECT_EQ(std::memcmp(bitmap_->pBuffer, source->pBuffer, 1024 * 600 * 2), 0);
  G_BUFFERS_vFreeFullScreenBitmap(source);
}

// Only None and Sub are undone. Up and Paeth rows are drawn as if unfiltered: the read still
// reports SUCCESS, but the pixels differ from the source.
TEST_F(Pictures, RowFilters) {
  const std::vector<uint8_t> rgb = TEST_PictureRgb();
  struct Case {
    const char* name;
    int filter;
    bool exact;
  } cases[] = {
      {"none", PNG_FILTER_NONE, true},
      {"sub", PNG_FILTER_SUB, true},
      {"up: taken as none", PNG_FILTER_UP, false},
      {"paeth: taken as none", PNG_FILTER_PAETH, false},
  };
  for (const Case& c : cases) {
    TEST_WriteHostFile(host(0, "P.PNG"), TEST_PngEncode(rgb, 1024, 600, PNG_COLOR_TYPE_RGB, c.filter));
    EXPECT_EQ(read("/mnt/mmc0/P.PNG"), SUCCESS) << c.name;
    EXPECT_EQ(shows(rgb), c.exact) << c.name;
  }
}

TEST_F(Pictures, AncillaryChunksBeforeAndBetweenIdats) {
  const std::vector<uint8_t> rgb = TEST_PictureRgb();
  // A 4096-byte limit splits the stream over several IDATs, which the assertion on two
  // neighbouring ones confirms.
  auto chunks = TEST_PngChunks(TEST_PngEncode(rgb, 1024, 600, PNG_COLOR_TYPE_RGB, PNG_FILTER_SUB, 4096));
  size_t first = 0;
  while (chunks[first].first != "IDAT") first++;
  ASSERT_EQ(chunks[first + 1].first, "IDAT");
  // Inserting from back to front keeps the index valid. The result is empty IDAT, tEXt, IDAT,
  // teXt, IDAT.
  chunks.insert(chunks.begin() + static_cast<long>(first) + 1, {"teXt", "between"});
  // The explicit length 14 keeps the text after the embedded NUL; without it the string would end
  // at "Comment".
  chunks.insert(chunks.begin() + static_cast<long>(first), {"tEXt", std::string("Comment\0before", 14)});
  // An empty IDAT adds no stream bytes and must not be taken for the end of the data.
  chunks.insert(chunks.begin() + static_cast<long>(first), {"IDAT", ""});
  TEST_WriteHostFile(host(0, "A.PNG"), TEST_PngAssemble(chunks));
  EXPECT_EQ(read("/mnt/mmc0/A.PNG"), SUCCESS);
  EXPECT_TRUE(shows(rgb));
}

TEST_F(Pictures, BmpFallback) {
  const std::vector<uint8_t> rgb = TEST_PictureRgb();
  const std::string bmp = TEST_BmpBytes(rgb, 1024, 600);
  // 1024 x 600 x 3 = 1843200 pixel bytes plus 54 header bytes.
  ASSERT_EQ(bmp.size(), 1843254u);
  TEST_WriteHostFile(host(0, "S00002.BMP"), bmp);
  // Only the BMP exists, yet the PNG name is requested, so the reader has to switch extension by
  // itself.
  EXPECT_EQ(read("/mnt/mmc0/S00002.PNG"), SUCCESS);
  EXPECT_TRUE(shows(rgb));
  // One byte more than the exact size is refused, and the grey fill stays.
  TEST_WriteHostFile(host(0, "S00003.BMP"), bmp + "x");
  EXPECT_EQ(read("/mnt/mmc0/S00003.PNG"), FAILURE);
  EXPECT_TRUE(allGrey());
  EXPECT_EQ(read("/mnt/mmc0/S00004.PNG"), FAILURE);
  EXPECT_TRUE(allGrey());
}

TEST_F(Pictures, BrokenFilesFailAndKeepTheGrey) {
  const std::vector<uint8_t> rgb = TEST_PictureRgb();
  const std::string good = TEST_PngEncode(rgb, 1024, 600, PNG_COLOR_TYPE_RGB, PNG_FILTER_NONE, 4096);
  auto chunks = TEST_PngChunks(good);
  // Chunk 0 is IHDR: width in bytes 0 to 3, height in 4 to 7, both high byte first, and colour
  // type in byte 9. Width 800 becomes 00 00 03 20. The lambda edits a copy, so the good chunks
  // stay usable.
  auto withIhdr = [&](uint32_t w, uint32_t h, uint8_t type) {
    auto c = chunks;
    std::string& d = c[0].second;
    for (int i = 0; i < 4; i++) {
      d[i] = static_cast<char>(w >> (24 - 8 * i));
      d[4 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    d[9] = static_cast<char>(type);
    return TEST_PngAssemble(c);
  };
  // Starting at byte 2 spares the two-byte zlib header, so the damage is met in the compressed
  // data and not at the start of the stream.
  auto corrupt = [&]() {
    auto c = chunks;
    for (auto& [type, data] : c)
      if (type == "IDAT")
        for (size_t i = 2; i < data.size(); i += 7) data[i] = static_cast<char>(data[i] ^ 0x5A);
    return TEST_PngAssemble(c);
  };
  // The stream holds 300 complete rows while bytes 6 and 7 of the header claim 0x0258 = 600, so it
  // ends cleanly but too early.
  auto halfHeight = [&]() {
    const std::vector<uint8_t> top(rgb.begin(), rgb.begin() + 1024 * 300 * 3);
    auto c = TEST_PngChunks(TEST_PngEncode(top, 1024, 300, PNG_COLOR_TYPE_RGB, PNG_FILTER_NONE));
    c[0].second[6] = 0x02;  // height 600
    c[0].second[7] = 0x58;
    return TEST_PngAssemble(c);
  };
  std::vector<uint8_t> rgba(1024 * 600 * 4, 0x80);
  std::string hugeIdat = good;
  // Offset 33 follows the 8-byte signature and the 25-byte IHDR chunk, so this is the high byte of
  // the next chunk's length.
  hugeIdat[33] = 0x7F;  // the first IDAT's length far beyond the file
  // Files that fail before any row keep the whole grey fill; the others keep the rows drawn.
  struct Case {
    const char* name;
    std::string bytes;
    bool allGrey;
  } cases[] = {
      {"800 x 600", withIhdr(800, 600, 2), true},
      {"colour type 6", TEST_PngEncode(rgba, 1024, 600, PNG_COLOR_TYPE_RGBA, PNG_FILTER_NONE), true},
      {"short IHDR", good.substr(0, 20), true},
      {"bad signature", "\x89PNX" + good.substr(4), true},
      {"empty file", "", true},
      {"truncated IDAT", good.substr(0, good.size() / 2), false},
      {"chunk length beyond the file", hugeIdat, false},
      {"stream ends before 600 rows", halfHeight(), false},
      {"corrupt stream", corrupt(), false},
  };
  for (const Case& c : cases) {
    TEST_WriteHostFile(host(0, "B.PNG"), c.bytes);
    EXPECT_EQ(read("/mnt/mmc0/B.PNG"), FAILURE) << c.name;
    // False only skips the check, because how many rows were drawn before the failure is not
    // fixed.
    if (c.allGrey) {
      EXPECT_TRUE(allGrey()) << c.name;
    }
    EXPECT_EQ(at(0, 599), kGrey) << c.name << ": the bottom line is never reached";
  }
}

TEST_F(Pictures, BuiltInPictureIsOurOwnUnfilteredPng) {
  const U8* image = U_MMC_pu8ShoalcraftImage();
  const int size = U_MMC_nShoalcraftImageSize();
  // Signature, IHDR chunk and IEND chunk alone take 45 bytes; a picture with data must be longer.
  ASSERT_GT(size, 8 + 25 + 12);
  const std::string bytes(reinterpret_cast<const char*>(image), static_cast<size_t>(size));
  // The array ends with IEND: its size is the picture's real size.
  EXPECT_EQ(bytes.substr(bytes.size() - 12, 8), std::string("\0\0\0\0IEND", 8));
  // One zlib stream runs across the IDAT chunks, so they are joined before inflating.
  std::string stream;
  for (const auto& [type, data] : TEST_PngChunks(bytes))
    if (type == "IDAT") stream += data;
  std::vector<uint8_t> raw(1843800);
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(stream.data()), stream.size()), Z_OK);
  // An inflated row is one filter byte plus 3072 colour bytes, hence 600 x 3073 = 1843800. A
  // filter byte of 0 means None.
  for (size_t row = 0; row < 600; row++) ASSERT_EQ(raw[row * 3073], 0);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(TEST_PngDecode(bytes, &w, &h, &rgb));

  // Into a 1106 x 684 bitmap: rows at y 84..683, pixels from x 82.
  std::vector<U32> pixels(1106 * 684 / 2);
  BITMAP* big = G_BUFFERS_pCreateBitmap(1106, 684, nullptr, pixels.data());
  T_MMC_vReadShoalcraftBMP(big);
  EXPECT_EQ(T_MMC_eGetStatus(), SUCCESS);
  const U16* p = reinterpret_cast<const U16*>(big->pBuffer);
  // Logical y counts upwards from the bottom, so y 683 is memory row 0 and picture row 599 lands
  // on y 84.
  auto logical = [&](int x, int y) { return p[static_cast<size_t>(683 - y) * big->__u32PixelWidthOfBuffer + x]; };
  for (int r = 0; r < 600; r++)
    for (int x = 0; x < 1024; x++) {
      const uint8_t* q = rgb.data() + (static_cast<size_t>(r) * 1024 + x) * 3;
      ASSERT_EQ(logical(82 + x, 683 - r), TEST_Rgb565(q[0], q[1], q[2])) << x << "," << r;
    }
  // One pixel left of the picture and one line below it: the margins, 1106 - 1024 = 82 wide and
  // 684 - 600 = 84 high, keep the grey.
  EXPECT_EQ(logical(81, 300), kGrey);
  EXPECT_EQ(logical(500, 83), kGrey);
  // The vector owns the pixels, so the pointer is cleared before the bitmap is freed.
  big->pBuffer = nullptr;
  G_BUFFERS_vFreeBitmap(big);

  char buffer[16];
  int position = size - 4;
  EXPECT_EQ(U_MMC_nShoalcraftImageRead(buffer, 16, &position), 4);
  EXPECT_EQ(position, size);
  EXPECT_EQ(U_MMC_nShoalcraftImageRead(buffer, 16, &position), 0);
  // A position past the end must give 0, not the negative count that size minus position would
  // yield.
  position = size + 100;
  EXPECT_EQ(U_MMC_nShoalcraftImageRead(buffer, 16, &position), 0);
  // A copy cut short ends with FAILURE.
  PICTURE_PLACEMENT place = {0, 0, FALSE};
  EXPECT_EQ(T_MMC_eDecodePngMemory(image, static_cast<size_t>(size) / 3, bitmap_, &place), FAILURE);
}

TEST_F(Pictures, FuzzSeedsDecodeAsTheirNamesSay) {
  const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_png_reader");
  // Without a minimum, a missing seed folder would let the loop run zero times and the test pass.
  ASSERT_GE(seeds.size(), 7u);
  const PICTURE_PLACEMENT place = {0, 0, TRUE};
  for (const FuzzSeed& seed : seeds) {
    // These two names mark the seeds that must fail; a seed added under another name is expected
    // to decode.
    const bool bad = seed.name == "width-800.png" || seed.name == "truncated.png";
    EXPECT_EQ(T_MMC_eDecodePngMemory(reinterpret_cast<const U8*>(seed.bytes.data()), seed.bytes.size(), bitmap_, &place),
              bad ? FAILURE : SUCCESS)
        << seed.name;
  }
}

}  // namespace
