// The seeds of fuzz_xp_describe through the walk the fuzz target makes: every bound holds, the
// seeds reach descriptions and sentences, and the committed corpus is the seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/chart_memory.h"
#include "support/xp_describe_walk.h"

namespace {

// Sends the seeds through TEST_XpDescribeBytes and checks the tallies it returns, first for the
// whole seed and then for two shortened copies, and compares the seeds with the corpus files byte
// for byte. The fixture keeps the chart memory installed for the length of a test.
class XpDescribeSeeds : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }
};

TEST_F(XpDescribeSeeds, EveryBoundHolds) {
  U32 sentences = 0, lines = 0;
  for (const FuzzSeed& seed : TEST_XpDescribeSeeds()) {
    const TEST_XpDescribeWalk w =
        TEST_XpDescribeBytes(reinterpret_cast<const U8*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(w.fault, "") << seed.name;
    EXPECT_FALSE(w.escaped) << seed.name;
    EXPECT_GT(w.descriptions, 0u) << seed.name;
    // The walk makes five sentences per description, so a lower number means some were left out.
    EXPECT_EQ(w.sentences, 5 * w.descriptions) << seed.name;
    sentences += w.sentences;
    lines += w.lines;
    if (seed.name == "rocks-130") {
      EXPECT_EQ(w.descriptions, 100u) << "the list stops at 100";
    }
    // Cut files end by themselves.
    for (size_t cut : {seed.bytes.size() / 2, seed.bytes.size() - 7}) {
      const TEST_XpDescribeWalk c = TEST_XpDescribeBytes(reinterpret_cast<const U8*>(seed.bytes.data()), cut);
      EXPECT_EQ(c.fault, "") << seed.name << " cut at " << cut;
    }
  }
  EXPECT_GT(sentences, 100u);
  EXPECT_GT(lines, 3 * sentences) << "every entry's lines were made";
}

TEST_F(XpDescribeSeeds, CommittedCorpusIsTheSeeds) {
  for (const FuzzSeed& seed : TEST_XpDescribeSeeds()) {
    std::ifstream in(std::string(FUZZ_CORPUS_DIR) + "/fuzz_xp_describe/" + seed.name, std::ios::binary);
    ASSERT_TRUE(in) << seed.name;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, seed.bytes) << seed.name;
  }
}

}  // namespace
