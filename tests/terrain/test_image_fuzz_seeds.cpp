// The seeds of the image toolkit's fuzz targets run through the targets' bodies, and a few
// inputs made to break them: every read ends with a result in range and no file open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_fuzz.h"
#include "support/tpg_writer.h"
#include "terrain/image/iit_jp2.h"
#include "terrain/image/iit_jpeg.h"
#include "terrain/image/tpg_file.h"

namespace {

void Feed(void (*body)(const U8*, size_t), const std::string& bytes) {
  body(reinterpret_cast<const U8*>(bytes.data()), bytes.size());
  EXPECT_EQ(gJpgFileStream, nullptr);
  EXPECT_EQ(gLwHandle, nullptr);
  EXPECT_EQ(gTpgDecomp.file, nullptr);
}

TEST(ImageFuzzSeeds, EverySeedRunsThroughItsTarget) {
  const std::vector<FuzzSeed> read = TEST_ImageReadSeeds(TOLVIN_FUZZ_CORPUS "/fuzz_jp2_decompress");
  const std::vector<FuzzSeed> tpg = TEST_TpgFileSeeds();
  ASSERT_GE(read.size(), 8u);  // JPEGs, TPGs and the decoder's seeds
  ASSERT_EQ(tpg.size(), 4u);
  for (const FuzzSeed& s : read) Feed(IMAGE_FUZZ_vRead, s.bytes);
  for (const FuzzSeed& s : tpg) Feed(IMAGE_FUZZ_vTpg, s.bytes);
  // Every seed cut short and with its table words bent.
  for (const FuzzSeed& s : tpg) {
    for (size_t cut : {size_t{20}, size_t{80}, s.bytes.size() / 2}) Feed(IMAGE_FUZZ_vTpg, s.bytes.substr(0, cut));
    std::string bent = s.bytes;
    for (size_t at = IMAGE_FUZZ_TPG_HEADER + 8; at + 4 < bent.size() && at < 400; at += 12) bent[at] ^= 0x7F;
    Feed(IMAGE_FUZZ_vTpg, bent);
  }
  for (const FuzzSeed& s : read) Feed(IMAGE_FUZZ_vRead, s.bytes.substr(0, s.bytes.size() * 2 / 3));
}

}  // namespace
