// The seed corpus of fuzz_jp2_decompress: every seed starts a decoder, has its tile-parts
// read and ends it with nothing left allocated. DISABLED_WriteCorpus writes the corpus (target
// "fuzz-seeds-jp2").
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "jp2/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_fuzz_seeds.h"

namespace {

TEST(Jp2FuzzSeeds, EverySeedStartsAndEnds) {
  std::string error;
  std::vector<FuzzSeed> seeds = TEST_JP2_FuzzSeeds(&error);
  EXPECT_EQ(error, "");
  EXPECT_GE(seeds.size(), 20u);
  for (const FuzzSeed& seed : seeds) {
    TEST_JP2_Source source;
    source.bytes = seed.bytes;
    TEST_JP2_Allocator allocator;
    JP2_Decomp_Handle handle = nullptr;
    ASSERT_EQ(TEST_JP2_Start(&handle, &source, &allocator), 0) << seed.name;
    U32 count = 0;
    EXPECT_EQ(JP2_Decompress_GetXML_Num(handle, &count), 0) << seed.name;
    EXPECT_EQ(JP2_Decomp_Read_For_Tiles(handle, nullptr, 32), 0) << seed.name;
    EXPECT_EQ(JP2_Decompress_End(handle), 0) << seed.name;
    EXPECT_EQ(allocator.live, 0u) << seed.name;
  }
}

TEST(Jp2FuzzSeeds, DISABLED_WriteCorpus) {
  const char* folder = std::getenv("TOLVIN_JP2_CORPUS");
  ASSERT_NE(folder, nullptr) << "TOLVIN_JP2_CORPUS names the corpus folder";
  std::string error;
  std::vector<FuzzSeed> seeds = TEST_JP2_FuzzSeeds(&error);
  ASSERT_EQ(error, "");
  std::string dir = folder;
  ASSERT_TRUE(mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) << dir;
  for (const FuzzSeed& seed : seeds) {
    FILE* file = std::fopen((dir + "/" + seed.name).c_str(), "wb");
    ASSERT_NE(file, nullptr) << seed.name;
    EXPECT_EQ(std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file), seed.bytes.size());
    EXPECT_EQ(std::fclose(file), 0);
  }
  std::printf("%zu seeds in %s\n", seeds.size(), folder);
}

}  // namespace
