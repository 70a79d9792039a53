// The terrain library's codecs and helpers, and texture link files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/image_files.h"
#include "support/jp2_opj.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_txl.h"

namespace {

using terrain::Bytes;

// The reader takes a buffer, an offset, a length and a pointer to the input. At offset 96 of 100
// only 4 of the 8 requested bytes exist, so it returns 4 and zeroes the rest of the buffer, which
// the 0xEE fill makes visible.
TEST(DamCodecs, JpxReadAtTheEnd) {
  std::vector<U8> data(100, 7);
  JpxDecompInput in{100, data.data()};
  U8 buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(Jpx_Decomp_Read(buffer, 96, 8, reinterpret_cast<JP2_Callback_Param>(&in)), 4u);
  EXPECT_EQ(std::vector<U8>(buffer, buffer + 8), (std::vector<U8>{7, 7, 7, 7, 0, 0, 0, 0}));
  EXPECT_EQ(Jpx_Decomp_Read(buffer, 100, 8, reinterpret_cast<JP2_Callback_Param>(&in)), 0u);
  // A null parameter means there is no input, and reads as 0 bytes.
  EXPECT_EQ(Jpx_Decomp_Read(buffer, 0, 8, 0), 0u);
}

TEST(DamCodecs, JpxWriteStaysInsideItsImage) {
  // 4 pixels wide, 3 high, 2 interleaved components: a sample sits at (row * width + column) *
  // components + component.
  std::vector<U8> pixels(4 * 3 * 2, 0);
  gJpxDecompOutput = JpxDecompOutput{pixels.data(), 4, 3, 2};
  const U8 run[3] = {1, 2, 3};
  const auto out = reinterpret_cast<JP2_Callback_Param>(&gJpxDecompOutput);
  // The arguments after the samples are component, row, column and count. Component 1 at row 2,
  // columns 1 to 3 lands on bytes 19, 21 and 23.
  EXPECT_EQ(Jpx_Decomp_Write(run, 1, 2, 1, 3, out), 0);
  EXPECT_EQ(pixels[(2 * 4 + 1) * 2 + 1], 1);
  EXPECT_EQ(pixels[(2 * 4 + 3) * 2 + 1], 3);
  // Columns 2 to 4 are asked for, but the last column is 3.
  EXPECT_EQ(Jpx_Decomp_Write(run, 0, 2, 2, 3, out), -3);  // past the row
  EXPECT_EQ(Jpx_Decomp_Write(run, 0, 3, 0, 1, out), -3);  // below the image
  EXPECT_EQ(Jpx_Decomp_Write(run, 2, 0, 0, 1, out), -3);  // no such component
  EXPECT_EQ(Jpx_Decomp_Write(run, 0, 0, 0, 0, out), 0);
  EXPECT_EQ(Jpx_Decomp_Write(run, 0, 0, 0, 1, 0), -3);
  // The global would otherwise keep pointing at pixels, which dies with this test.
  gJpxDecompOutput = JpxDecompOutput{};
}

// The decoder at a reduction on its own, as the oracle of Jp2_GetImage.
struct Plane {
  // Store uses this as the row stride, in bytes.
  size_t width;
  std::vector<U8> pixels;
};
// Copies one byte per sample and ignores the component number, so it suits single-component images
// only. It checks no bounds: the plane must be as large as the reduced image.
S32 Store(const void* samples, S16, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  auto* image = reinterpret_cast<Plane*>(param);
  std::memcpy(image->pixels.data() + row * image->width + column, samples, count);
  return 0;
}
// The whole image decoded by the decoder alone at a reduction.
std::vector<U8> Oracle(const Bytes& file, int reduction, size_t width) {
  JpxDecompInput in{static_cast<U32>(file.size()), file.data()};
  JP2_Decomp_Handle handle = nullptr;
  // The plane is square, so width must be the image side after reduction, such as 512 / 4 = 128.
  Plane want{width, std::vector<U8>(width * width, 0)};
  if (JP2_Decompress_Start(&handle, Jpx_Malloc, 0, Jpx_Free, 0, Jpx_Decomp_Read, reinterpret_cast<JP2_Callback_Param>(&in)) != 0) return {};
  if (reduction != 1) JP2_Decompress_SetProp(handle, JP2_PROP_REDUCTION, reduction);
  // The decoder hands this pointer back to Store on each call, so want has to outlive the
  // decoding.
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<JP2_Callback_Param>(&want));
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(Store));
  const int result = JP2_Decompress_Image(handle);
  // The handle is ended before the result is looked at, so a failed decode releases it too.
  JP2_Decompress_End(handle);
  return result == 0 ? want.pixels : std::vector<U8>{};
}

// Jp2_DecodeImage opens the stream and reports its size, then Jp2_GetImage produces the pixels.
// The handle is null again after Jp2_GetImage, on success and on refusal alike, so each further
// attempt below starts with a new Jp2_DecodeImage.
TEST(DamCodecs, Jpeg2000AtAReduction) {
  TEST_JP2_Case c{"dam_texture_512", {512, 512, 1, 8, false, {}, 5}, {"-n", "5", "-t", "128,128"}, "j2k"};
  std::string error;
  const std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  const std::string s = TEST_JP2_ReadFile(path);
  const Bytes file(s.begin(), s.end());
  int w = 0, h = 0;
  ASSERT_EQ(Jp2_DecodeImage(file.data(), static_cast<U32>(file.size()), &w, &h), 1);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 512);
  std::vector<U8> got(128 * 128, 0xEE);
  // The reduction is 512 / 128 = 4, the output side 128 and the component count 1.
  ASSERT_EQ(Jp2_GetImage(got.data(), 512 / 128, 128, 1), 1);
  EXPECT_EQ(gJpxDecompHandle, nullptr);

  const std::vector<U8> want = Oracle(file, 4, 128);
  // Oracle returns an empty vector on failure, so this stops the test before a meaningless pixel
  // comparison.
  ASSERT_EQ(want.size(), got.size());
  EXPECT_EQ(got, want);

  // At 300 the integer factor is 1: the full image would not fit; refused before decoding.
  std::vector<U8> small(300 * 300, 0xEE);
  ASSERT_EQ(Jp2_DecodeImage(file.data(), static_cast<U32>(file.size()), &w, &h), 1);
  EXPECT_EQ(Jp2_GetImage(small.data(), 512 / 300, 300, 1), 0);
  // The fill value is still everywhere, so the refusal came before any write.
  EXPECT_EQ(small, std::vector<U8>(300 * 300, 0xEE));
  EXPECT_EQ(gJpxDecompHandle, nullptr);
  ASSERT_EQ(Jp2_DecodeImage(file.data(), static_cast<U32>(file.size()), &w, &h), 1);
  EXPECT_EQ(Jp2_GetImage(small.data(), 3, 170, 1), 0);  // not a power of two
  // Reduction 1 at the full size decodes the whole image; a second component count is refused.
  std::vector<U8> full(512 * 512, 0);
  ASSERT_EQ(Jp2_DecodeImage(file.data(), static_cast<U32>(file.size()), &w, &h), 1);
  EXPECT_EQ(Jp2_GetImage(full.data(), 1, 512, 3), 0);
  ASSERT_EQ(Jp2_DecodeImage(file.data(), static_cast<U32>(file.size()), &w, &h), 1);
  EXPECT_EQ(Jp2_GetImage(full.data(), 1, 512, 1), 1);
  EXPECT_EQ(full, Oracle(file, 1, 512));
  // With only the first 10 bytes offered, the stream cannot be opened.
  EXPECT_EQ(Jp2_DecodeImage(file.data(), 10, &w, &h), 0);
}

TEST(DamCodecs, JpegInMemory) {
  const std::vector<U8> rgb = TEST_IMG_Rgb(256, 256, 3);
  const std::vector<U8> jpeg = TEST_IMG_Jpeg(rgb, 256, 256, 3);
  JpegParams p{};
  p.input = jpeg.data();
  p.inputSize = static_cast<U32>(jpeg.size());
  EXPECT_EQ(JpegGetInfo(&p), 1);
  EXPECT_EQ(p.width, 256);
  EXPECT_EQ(p.components, 3);
  std::vector<U8> out(64 * 64 * 3, 0);
  // On input to JpegDecompress the width and height are the wanted size, so the values JpegGetInfo
  // stored are replaced here.
  p.width = p.height = 64;
  p.output = out.data();
  p.outputCapacity = static_cast<U32>(out.size());
  EXPECT_EQ(JpegDecompress(&p), 1);  // 1/4
  U64 sum = 0;
  for (U8 v : out) sum += v;
  // JPEG is lossy, so this only checks that something was written over the zeroes.
  EXPECT_GT(sum, 0u);
  p.components = 1;
  EXPECT_EQ(JpegDecompress(&p), 0);
  p.components = 3;
  // One byte short of 64 * 64 * 3 = 12288 is already refused.
  p.outputCapacity -= 1;
  EXPECT_EQ(JpegDecompress(&p), 0);

  // Beyond 1/8: 4096² asked at 256 is refused, the destination untouched.
  const std::vector<U8> grey = TEST_IMG_Grey(4096, 4096, 1);
  const std::vector<U8> large = TEST_IMG_Jpeg(grey, 4096, 4096, 1);
  std::vector<U8> dest(256 * 256, 0xEE);
  JpegParams q{256, 256, 1, 0, large.data(), static_cast<U32>(large.size()), dest.data(), static_cast<U32>(dest.size()), 0};
  EXPECT_EQ(JpegDecompress(&q), 0);
  EXPECT_EQ(dest, std::vector<U8>(256 * 256, 0xEE));

  // Compression: grey and RGB; other component counts and sizes refused; a full buffer is 0.
  std::vector<U8> stream(64 * 1024);
  // The input size stays 0: the raw size follows from 64 * 64 * 3, and the pixels are those
  // decoded above.
  JpegParams c{64, 64, 3, 85, out.data(), 0, stream.data(), static_cast<U32>(stream.size()), 0};
  EXPECT_EQ(JpegCompress(&c), 1);
  EXPECT_GT(c.outputSize, 100u);
  JpegParams back{};
  back.input = stream.data();
  // Only outputSize bytes of the buffer hold the stream, not its whole 64 KiB.
  back.inputSize = c.outputSize;
  JpegGetInfo(&back);
  EXPECT_EQ(back.width, 64);
  c.components = 2;
  EXPECT_EQ(JpegCompress(&c), 0);
  // A valid component count again, so that the zero width alone causes the refusal.
  c.components = 1;
  c.width = 0;
  EXPECT_EQ(JpegCompress(&c), 0);
  c.width = 64;
  c.outputCapacity = 50;
  EXPECT_EQ(JpegCompress(&c), 0);
}

TEST(DamCodecs, ZlibAndTables) {
  const std::vector<U8> data(1000, 42);
  std::vector<U8> z(200);
  // The length is passed both ways: buffer capacity going in, compressed size coming out. Decoding
  // below uses that result as its input length.
  U32 zl = static_cast<U32>(z.size());
  EXPECT_EQ(Zipper_EncodeData(data.data(), 1000, z.data(), &zl, 9), 0);
  std::vector<U8> back(1000);
  U32 bl = 1000;
  EXPECT_EQ(Zipper_DecodeData(z.data(), zl, back.data(), &bl), 0);
  EXPECT_EQ(back, data);
  // One byte less than the 1000 needed gives -5, the value of zlib's Z_BUF_ERROR.
  bl = 999;
  EXPECT_EQ(Zipper_DecodeData(z.data(), zl, back.data(), &bl), -5);
  // The tables hold values scaled by 64, with 512 steps to a full turn: index 128 is a quarter
  // turn and 256 a half.
  InitCosSinTables();
  EXPECT_EQ(cosTable[0], 64);
  EXPECT_EQ(sinTable[0], 0);
  EXPECT_EQ(cosTable[128], 0);
  EXPECT_EQ(sinTable[128], 64);
  EXPECT_EQ(cosTable[256], -64);
  EXPECT_EQ(sinTable[256], 0);
}

TEST(DamCodecs, Strings) {
  LString path, dir, name, ext;
  LString_LString2(&path, "/mnt/mmc/VENDOR/DEMO.DDS");
  LString_LString(&dir);
  LString_LString(&name);
  LString_LString(&ext);
  // The position counts from 1: the last slash has index 15 and gives 16, which is also the length
  // of the directory with its slash.
  ASSERT_EQ(LString_OffsetCharEnd(&path, '/'), 16);
  LString_SplitFilePath(&path, &dir, &name);
  EXPECT_STREQ(LString_StrPtr(&dir), "/mnt/mmc/VENDOR/");
  EXPECT_STREQ(LString_StrPtr(&name), "DEMO.DDS");
  LString_Set(&path, "/tmp/ab/c");  // the last "/" is the 8th character
  LString_SplitFilePath(&path, &dir, &name);
  EXPECT_STREQ(LString_StrPtr(&dir), "/tmp/ab/");
  EXPECT_STREQ(LString_StrPtr(&name), "c");
  // Without a slash the whole text is the name, and the directory left from the previous split is
  // emptied.
  LString_Set(&path, "T0001.dam");
  LString_SplitFilePath(&path, &dir, &name);
  EXPECT_STREQ(LString_StrPtr(&dir), "");
  EXPECT_STREQ(LString_StrPtr(&name), "T0001.dam");
  LString_GetExtension(&path, &ext);
  EXPECT_STREQ(LString_StrPtr(&ext), "dam");
  LString_Set(&path, "T0001.");
  LString_GetExtension(&path, &ext);
  EXPECT_STREQ(LString_StrPtr(&ext), "");
  LString_Set(&path, "ABC");
  // The comparison ignores case.
  EXPECT_EQ(LString_IsEqualString(&path, "abc"), 1);
  LString none;
  LString_LString(&none);
  EXPECT_EQ(LString_IsEqualString(&none, "abc"), 0);
  EXPECT_EQ(LString_Length(&none), 0);
  for (LString* s : {&path, &dir, &name, &ext}) LString_Destructor(s);
}

TEST(DamLinks, CreateEnlargeOpenAndEntries) {
  const std::string path = "/tmp/links/DATA.D2T";
  TEST_IMG_Put(path, {});
  ASSERT_EQ(DamTxl_CreateIndexFile(path.c_str(), 2, 100), 1);
  Bytes file = TEST_IMG_Read(TEST_IMG_Host(path));
  // A 28-byte header plus 2 tables of 100 entries of 32 bytes: 28 + 6400 = 6428.
  EXPECT_EQ(file.size(), 6428u);
  EXPECT_EQ(file, terrain::LinkFile(2, 100, {}));
  // Little-endian 32-bit values: resolution count, entries per table, then five table offsets. The
  // first table starts at 28, the second at 28 + 3200 = 3228 (0x0C9C), and unused offsets are 0.
  const Bytes head = {2, 0, 0, 0, 100, 0, 0, 0, 28, 0, 0, 0, 0x9C, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 28), head);

  DamTxlMgr m{};
  // Mode 2 is refused and leaves no file open; mode 1 below allows updates.
  EXPECT_EQ(DamTxl_OpenTxlMgr(&m, path.c_str(), 2), 0);
  EXPECT_EQ(m.file, nullptr);
  ASSERT_EQ(DamTxl_OpenTxlMgr(&m, path.c_str(), 1), 1);
  DamTxlEntry e{};
  // The name fills all 16 bytes with no terminator, hence memcpy and memcmp instead of string
  // functions.
  std::memcpy(e.name, "ABCDEFGHIJKLMNOP", 16);
  e.left = 512, e.top = 1024, e.width = 512, e.height = 256;
  // Resolutions count from 1 and entries from 0, so this is the very last entry of the file.
  EXPECT_EQ(DamTxl_UpdateEntry(&m, 2, 99, &e), 1);
  DamTxlEntry r{};
  EXPECT_EQ(DamTxl_GetEntry(&m, 2, 99, &r), 1);
  EXPECT_EQ(std::memcmp(r.name, "ABCDEFGHIJKLMNOP", 16), 0);
  EXPECT_EQ(r.top, 1024);
  EXPECT_EQ(DamTxl_GetEntry(&m, 3, 0, &r), 0);
  EXPECT_EQ(DamTxl_GetEntry(&m, 0, 0, &r), 0);
  EXPECT_EQ(DamTxl_GetEntry(&m, 1, 100, &r), 0);
  EXPECT_EQ(DamTxl_GetEntry(&m, 1, -1, &r), 0);
  // Closed before the file is read back from disk, so that the update is sure to be in it.
  DamTxl_CloseTxlMgr(&m);
  file = TEST_IMG_Read(TEST_IMG_Host(path));
  Bytes entry = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                 0, 2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0};
  // The second table starts at 3228 and entry 99 at 3228 + 3168 = 6396, ending exactly at 6428.
  EXPECT_EQ(Bytes(file.begin() + 3228 + 99 * 32, file.begin() + 3228 + 100 * 32), entry);

  // An equal or smaller count succeeds without shrinking the file.
  EXPECT_EQ(DamTxl_ResizeResolutionCount(path.c_str(), 2), 1);
  EXPECT_EQ(DamTxl_ResizeResolutionCount(path.c_str(), 1), 1);
  EXPECT_EQ(TEST_IMG_Read(TEST_IMG_Host(path)).size(), 6428u);
  EXPECT_EQ(DamTxl_ResizeResolutionCount(path.c_str(), 3), 1);
  file = TEST_IMG_Read(TEST_IMG_Host(path));
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{3, 0, 0, 0}));
  // The third offset is at byte 8 + 2 * 4 = 16 and points to the old end of the file, where the
  // new table would begin.
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 20), (Bytes{0x1C, 0x19, 0, 0}));  // 6428
  ASSERT_EQ(DamTxl_OpenTxlMgr(&m, path.c_str(), 0), 1);
  EXPECT_EQ(m.resolutionCount, 3);
  EXPECT_EQ(DamTxl_GetEntry(&m, 3, 0, &r), 0);  // the new table is not there yet
  DamTxl_CloseTxlMgr(&m);
  // Files that do not open: shorter than the header, a count outside 1..5.
  TEST_IMG_Put(path, Bytes(27, 0));
  EXPECT_EQ(DamTxl_OpenTxlMgr(&m, path.c_str(), 0), 0);
  Bytes six = terrain::LinkFile(1, 1, {});
  // The first byte is the low byte of the resolution count, which makes it 6.
  six[0] = 6;
  TEST_IMG_Put(path, six);
  EXPECT_EQ(DamTxl_OpenTxlMgr(&m, path.c_str(), 0), 0);
  EXPECT_EQ(DamTxl_ResizeResolutionCount(path.c_str(), 6), 0);
  EXPECT_EQ(DamTxl_CreateIndexFile(path.c_str(), 6, 10), 0);
  EXPECT_EQ(DamTxl_CreateIndexFile(path.c_str(), 0, 10), 0);
}

}  // namespace
