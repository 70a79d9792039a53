// JPEG decoding and the tile codec over libjpeg, and the toolkit's JPEG reader: libjpeg's own
// decode as the reference, streams cut short or damaged, sizes refused before decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/image_files.h"
#include "terrain/image/iit_jpeg.h"
#include "terrain/image/iit_toolkit.h"

namespace {

// Each test starts the toolkit on a 3 MiB load buffer with no tile caches, so the reads here go
// straight through the JPEG reader. Pictures are generated, compressed and stored under device
// paths, then read back through the toolkit or through the codec functions, which take their
// sizes, buffers and results in one JpegParams. Refusals are checked by return code, in places by
// a fill pattern that must survive, and by gJpgFileStream, the shared file handle that must be
// null again after success and failure alike.
class IitJpegTest : public ::testing::Test {
 protected:
  std::vector<U8> buffer = std::vector<U8>(3145728);
  void SetUp() override { ASSERT_EQ(iitInitToolkit(buffer.data(), static_cast<U32>(buffer.size()), 0, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    iitShutdown();
    iitSetInterpolationMethod(ITL_NEAREST);
  }
};

// A JPEG whose Huffman table reads but cannot be built: two more codes of length 1 (taken
// from a longer length), so the code space overflows when decoding starts.
std::vector<U8> DamageHuffman(std::vector<U8> jpeg) {
  // Starts past the two-byte start marker. A table segment is read up to i + 20 (marker 2, length
  // 2, table id 1, then 16 counts), which the bound keeps inside the stream.
  for (size_t i = 2; i + 21 < jpeg.size(); i++) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC4) continue;
    U8* bits = &jpeg[i + 5];  // counts of code lengths 1..16
    // Moving two codes keeps the total count, so the segment length and symbol list still agree
    // and the header parses. For example counts 0, 1, 5 for lengths 1 to 3 become 2, 1, 3: the two
    // codes of length 1 use up the whole code space and nothing is left for the longer ones.
    for (int k = 2; k < 16; k++) {
      if (bits[k] >= 2) {
        bits[0] = static_cast<U8>(bits[0] + 2);
        bits[k] = static_cast<U8>(bits[k] - 2);
        return jpeg;
      }
    }
  }
  // Not fatal: the caller gets the stream undamaged and its test carries on, already marked as
  // failed.
  ADD_FAILURE() << "no Huffman table";
  return jpeg;
}

TEST_F(IitJpegTest, ABaselineJpegReadsAsLibjpegDecodesIt) {
  const U32 w = 96, h = 64;
  const std::vector<U8> jpeg = TEST_IMG_Jpeg(TEST_IMG_Rgb(w, h, 3), w, h, 3);
  ASSERT_TRUE(TEST_IMG_Put("/mnt/mmc0/photo.JPG", jpeg));
  U32 rw = 0, rh = 0;
  const std::vector<U8> ref = TEST_IMG_DecodeFast(jpeg, &rw, &rh);
  ASSERT_EQ(rw, w);

  ImageInfo info{};
  ASSERT_EQ(iitGetImageInfo("/mnt/mmc0/photo.JPG", &info), 0);
  EXPECT_EQ(info.width, 96);
  EXPECT_EQ(info.height, 64);
  EXPECT_EQ(info.depth, 3);

  std::vector<U8> px24(w * h * 3);
  ItlImage t24{px24.data(), 96, 64, 3, static_cast<U32>(px24.size())};
  const ItlRect whole{0, 0, 96, 64};
  // Source and target rectangles are equal, so no resampling takes part and the pixels can be
  // compared exactly.
  ASSERT_EQ(iitReadImage("/mnt/mmc0/photo.JPG", &t24, &whole, &whole), 0);
  EXPECT_EQ(px24, ref);

  std::vector<U16> px16(w * h);
  // The capacity is in bytes, not pixels: 96 x 64 pixels of 2 bytes make 12288.
  ItlImage t16{reinterpret_cast<U8*>(px16.data()), 96, 64, 2, static_cast<U32>(px16.size() * 2)};
  ASSERT_EQ(iitReadImage("/mnt/mmc0/photo.JPG", &t16, &whole, &whole), 0);
  EXPECT_EQ(px16, TEST_IMG_To565(ref));
  EXPECT_EQ(gJpgFileStream, nullptr);
}

TEST_F(IitJpegTest, RequestsThatDoNotMatchAreRefusedWithNoFileLeftOpen) {
  const std::vector<U8> jpeg = TEST_IMG_Jpeg(TEST_IMG_Rgb(40, 30, 1), 40, 30, 3);
  ASSERT_TRUE(TEST_IMG_Put("/tmp/a.jpg", jpeg));
  std::vector<U8> out(40 * 30 * 3, 0xEE);
  JpegParams p{};
  // One more than the file's width of 40; the buffer is large enough, so only the size mismatch
  // can cause the refusal.
  p.width = 41;
  p.height = 30;
  p.components = 3;
  p.output = out.data();
  p.outputCapacity = static_cast<U32>(out.size());
  EXPECT_EQ(JpegFileDecompress("/tmp/a.jpg", &p), 0);
  EXPECT_EQ(gJpgFileStream, nullptr);
  EXPECT_EQ(out[0], 0xEE);
  p.width = 40;
  // One byte short of the 3600 needed. The exact size is accepted just below, which pins the limit
  // from both sides.
  p.outputCapacity = 40 * 30 * 3 - 1;
  EXPECT_EQ(JpegFileDecompress("/tmp/a.jpg", &p), 0);
  p.outputCapacity = 40 * 30 * 3;
  EXPECT_EQ(JpegFileDecompress("/tmp/a.jpg", &p), 1);
  EXPECT_EQ(JpegFileDecompress("/tmp/none.jpg", &p), 0);
  // A scaled decode: 1/4 gives 10 x 8 (rounded up); 1/16 is beyond libjpeg's scaling.
  p.width = p.height = 0;
  // The call succeeds with width and height at 0, so the caller need not work out the scaled size
  // first; 10 x 8 x 3 is 240 bytes, well within the capacity.
  EXPECT_EQ(JpegFileDecompressScale("/tmp/a.jpg", &p, 1, 4), 1);
  EXPECT_EQ(JpegFileDecompressScale("/tmp/a.jpg", &p, 1, 16), 0);
}

TEST_F(IitJpegTest, ALargeJpegIsRefusedBeforeDecodingAndAGreyOneMapsNothing) {
  // 1100 x 1000 x 3 bytes do not fit the 3 MiB load buffer. The entropy data is cut off: the
  // refusal comes before any decoding.
  std::vector<U8> big = TEST_IMG_Jpeg(std::vector<U8>(1100 * 1000 * 3, 90), 1100, 1000, 3, {50, false});
  big.resize(big.size() / 2);
  ASSERT_TRUE(TEST_IMG_Put("/tmp/big.jpg", big));
  std::vector<U16> px(64 * 64, 0x1234);
  ItlImage t{reinterpret_cast<U8*>(px.data()), 64, 64, 2, 64 * 64 * 2};
  const ItlRect s{0, 0, 1100, 1000}, d{0, 0, 64, 64};
  // 3300000 bytes are needed and the buffer has 3145728. A reader that began decoding first would
  // have pixels to write, hence the check that the target is unchanged.
  EXPECT_EQ(iitReadImage("/tmp/big.jpg", &t, &s, &d), IIT_ERR_TOO_BIG);
  EXPECT_EQ(px[0], 0x1234);

  ASSERT_TRUE(TEST_IMG_Put("/tmp/grey.jpg", TEST_IMG_Jpeg(TEST_IMG_Grey(64, 64, 2), 64, 64, 1)));
  const ItlRect g{0, 0, 64, 64};
  // A grey picture counts as a successful read although no pixel is written: the target keeps its
  // fill from before both reads.
  EXPECT_EQ(iitReadImage("/tmp/grey.jpg", &t, &g, &g), 0);
  EXPECT_EQ(px, std::vector<U16>(64 * 64, 0x1234));
  ImageInfo info{};
  EXPECT_EQ(iitGetImageInfo("/tmp/grey.jpg", &info), 0);
  EXPECT_EQ(info.depth, 1);
}

TEST_F(IitJpegTest, AStreamCutInTheEntropyDataDecodesFullSize) {
  const std::vector<U8> jpeg = TEST_IMG_Jpeg(TEST_IMG_Rgb(64, 48, 5), 64, 48, 3);
  std::vector<U8> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3));
  std::vector<U8> out(64 * 48 * 3, 0);
  JpegParams p{};
  p.width = 64;
  p.height = 48;
  p.components = 3;
  p.input = cut.data();
  p.inputSize = static_cast<U32>(cut.size());
  p.output = out.data();
  p.outputCapacity = static_cast<U32>(out.size());
  // libjpeg treats a premature end of data as a warning and fills in the rest, so a cut stream
  // still yields a full-size picture and success.
  EXPECT_EQ(JpegMemDecompress(&p), 1);
  EXPECT_EQ(TJpegDecompress(&p), 1);
  // The first rows are the picture's.
  U32 w = 0, h = 0;
  const std::vector<U8> ref = TEST_IMG_DecodeFast(jpeg, &w, &h);
  // Both decoders write to the same buffer, so this sees the output of the second. Eight rows
  // (1536 bytes) are one row of blocks, long before the cut at two thirds.
  EXPECT_EQ(std::memcmp(out.data(), ref.data(), 64 * 3 * 8), 0);
}

TEST_F(IitJpegTest, ADamagedHuffmanTableFailsEveryReaderAndTheProcessGoesOn) {
  const std::vector<U8> jpeg = DamageHuffman(TEST_IMG_Jpeg(TEST_IMG_Rgb(32, 32, 7), 32, 32, 3));
  ASSERT_TRUE(TEST_IMG_Put("/tmp/bad.jpg", jpeg));
  std::vector<U8> out(32 * 32 * 3, 0);
  JpegParams p{};
  p.width = 32;
  p.height = 32;
  p.components = 3;
  p.input = jpeg.data();
  p.inputSize = static_cast<U32>(jpeg.size());
  p.output = out.data();
  p.outputCapacity = static_cast<U32>(out.size());
  // libjpeg's default error handler exits the process, so returning 0 here shows that each reader
  // takes the error back to its caller.
  EXPECT_EQ(JpegFileDecompress("/tmp/bad.jpg", &p), 0);
  EXPECT_EQ(JpegMemDecompress(&p), 0);
  EXPECT_EQ(JpegMemDecompressScale(&p, 1, 2), 0);
  EXPECT_EQ(TJpegDecompress(&p), 0);
  EXPECT_EQ(TJpegDecompressScale(&p, 1, 2), 0);
  EXPECT_EQ(gJpgFileStream, nullptr);
  ItlImage t{out.data(), 32, 32, 3, static_cast<U32>(out.size())};
  const ItlRect r{0, 0, 32, 32};
  // The header of this file is good and only decoding fails, which gives a different code from the
  // unreadable header below.
  EXPECT_EQ(iitReadImage("/tmp/bad.jpg", &t, &r, &r), IIT_ERR_DECODE);
  EXPECT_EQ(gJpgFileStream, nullptr);
  // Not a JPEG at all: the header cannot be read.
  ASSERT_TRUE(TEST_IMG_Put("/tmp/text.jpg", std::vector<U8>{'n', 'o', 't'}));
  EXPECT_EQ(iitReadImage("/tmp/text.jpg", &t, &r, &r), IIT_ERR_HEADER);
  ImageInfo info{};
  EXPECT_EQ(iitGetImageInfo("/tmp/text.jpg", &info), IIT_ERR_OPEN);
}

TEST_F(IitJpegTest, TheTileCodecCompressesAndRefusesAFullBuffer) {
  const std::vector<U8> rgb = TEST_IMG_Rgb(64, 64, 9);
  std::vector<U8> stream(64 * 64 * 3);
  JpegParams c{};
  c.width = 64;
  c.height = 64;
  c.components = 3;
  c.quality = 90;
  c.input = rgb.data();
  c.output = stream.data();
  c.outputCapacity = static_cast<U32>(stream.size());
  ASSERT_EQ(TJpegCompress(&c), 1);
  ASSERT_GT(c.outputSize, 100u);
  // Shrinking a vector does not move its storage, and the pointers for the later calls are taken
  // after this.
  stream.resize(c.outputSize);
  JpegParams info{};
  info.input = stream.data();
  info.inputSize = c.outputSize;
  EXPECT_EQ(TJpegGetInfo(&info), 1);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.components, 3);
  // Scaled by 1/8 into 8 x 8 pixels, no larger buffer needed.
  std::vector<U8> small(8 * 8 * 3);
  JpegParams d{};
  d.components = 3;
  d.input = stream.data();
  d.inputSize = c.outputSize;
  d.output = small.data();
  d.outputCapacity = static_cast<U32>(small.size());
  // 64 / 8 gives 8 x 8 x 3 = 192 bytes, exactly the capacity; at 1/4 the 768 bytes are refused.
  EXPECT_EQ(TJpegDecompressScale(&d, 1, 8), 1);
  EXPECT_EQ(TJpegDecompressScale(&d, 1, 4), 0);  // 16 x 16 does not fit
  // Too small a destination: no stream.
  std::vector<U8> tiny(200);
  c.output = tiny.data();
  c.outputCapacity = static_cast<U32>(tiny.size());
  EXPECT_EQ(TJpegCompress(&c), 0);
  c.width = 0;
  EXPECT_EQ(TJpegCompress(&c), 0);
}

}  // namespace
