// The seed corpora of fuzz_jp2_decompress and fuzz_jp2_codeblock: every seed of the first
// starts a decoder, has its tile-parts read and ends it with nothing left allocated; every
// seed of the second decodes alone to the coefficients its code-block has in its file, and
// its cut copies decode or fail cleanly. DISABLED_WriteCorpus and
// DISABLED_WriteCodeblockCorpus write the corpora (target "fuzz-seeds-jp2").
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "support/jp2_callbacks.h"
#include "support/jp2_codeblock_input.h"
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

// Writes seeds into the folder named by an environment variable.
void WriteSeeds(const char* variable, const std::vector<FuzzSeed>& seeds) {
  const char* folder = std::getenv(variable);
  ASSERT_NE(folder, nullptr) << variable << " names the corpus folder";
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

TEST(Jp2FuzzSeeds, DISABLED_WriteCorpus) {
  std::string error;
  std::vector<FuzzSeed> seeds = TEST_JP2_FuzzSeeds(&error);
  ASSERT_EQ(error, "");
  WriteSeeds("TOLVIN_JP2_CORPUS", seeds);
}

TEST(Jp2FuzzSeeds, EveryCodeblockSeedDecodesAsInItsFile) {
  std::string error;
  std::vector<TEST_JP2_CodeblockSeed> seeds = TEST_JP2_CodeblockFuzzSeeds(&error);
  EXPECT_EQ(error, "");
  EXPECT_GE(seeds.size(), 20u);
  U32 styles = 0, slots = 0, layered = 0;
  for (const TEST_JP2_CodeblockSeed& s : seeds) {
    const U8* bytes = reinterpret_cast<const U8*>(s.seed.bytes.data());
    ASSERT_GT(s.seed.bytes.size(), 10u);
    styles |= bytes[4];
    slots |= 1u << (bytes[5] & 3);
    layered += bytes[9] > 0 ? 1 : 0;
    TEST_JP2_CodeblockOutcome outcome = TEST_JP2_RunCodeblockInput(bytes, s.seed.bytes.size());
    EXPECT_TRUE(outcome.parsed) << s.seed.name;
    EXPECT_EQ(outcome.result, 0) << s.seed.name;
    EXPECT_EQ(outcome.leaked, 0u) << s.seed.name;
    EXPECT_EQ(outcome.values, s.values) << s.seed.name;
    // Cut anywhere, a seed decodes or fails cleanly.
    for (size_t size : {size_t{0}, size_t{9}, size_t{13}, s.seed.bytes.size() / 2, s.seed.bytes.size() - 1}) {
      TEST_JP2_CodeblockOutcome cut = TEST_JP2_RunCodeblockInput(bytes, size);
      EXPECT_EQ(cut.leaked, 0u) << s.seed.name << " cut at " << size;
      EXPECT_TRUE(cut.result == 0 || cut.result == JP2_ERR_MEMORY) << s.seed.name << " cut at " << size;
    }
  }
  EXPECT_EQ(styles, 0x3Fu) << "every code-block style bit";
  EXPECT_EQ(slots, 0xFu) << "every band kind";
  EXPECT_GE(layered, 2u);
}

TEST(Jp2FuzzSeeds, DISABLED_WriteCodeblockCorpus) {
  std::string error;
  std::vector<FuzzSeed> seeds;
  for (const TEST_JP2_CodeblockSeed& s : TEST_JP2_CodeblockFuzzSeeds(&error)) seeds.push_back(s.seed);
  ASSERT_EQ(error, "");
  WriteSeeds("TOLVIN_JP2_CODEBLOCK_CORPUS", seeds);
}

}  // namespace
