// The walk of fuzz_chart_reader over its seeds: every record type, size code and opcode form
// read back, damaged and cut files ending by themselves; the committed corpus is the seeds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/chart_fuzz_seeds.h"
#include "support/chart_memory.h"
#include "support/chart_walk.h"

namespace {

class ChartWalk : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }
};

TEST_F(ChartWalk, Seeds) {
  for (const FuzzSeed& seed : TEST_ChartReaderSeeds()) {
    const TEST_ChartWalk w =
        TEST_ChartWalkBytes(reinterpret_cast<const U8*>(seed.bytes.data()), seed.bytes.size());
    SCOPED_TRACE(seed.name);
    if (seed.name.rfind("chart-", 0) == 0) {
      EXPECT_EQ(w.maps, 1u);
      EXPECT_EQ(w.layers, 4u);
      EXPECT_FALSE(w.escaped);
    }
    if (seed.name == "chart-smallest-no-tests") {
      // Three area layers of one area each; the full list: 24, 32, 25 x2, 26, 33, 34, 40, 41 x3,
      // 42 x2, 44, 45 x3, 54 (the deleted point and the type 50 passed over).
      EXPECT_EQ(w.features, 21u);
      EXPECT_EQ(w.relations, 3u);
      EXPECT_GT(w.points, 100u);
    }
    if (seed.name == "chart-size-2-zoom-power-12") {
      // Zoom level 6: only the second item of the type-25 record (zoom 7..8) fails.
      EXPECT_EQ(w.features, 20u);
    }
    if (seed.name == "chart-size-1-view-power-13") {
      // A view of 256 grid units around the centre: the features far from it are left out.
      EXPECT_GT(w.features, 0u);
      EXPECT_LT(w.features, 21u);
    }
    if (seed.name == "aerial-mark" || seed.name == "self-link") {
      EXPECT_EQ(w.maps, 0u);
    }
    if (seed.name == "cut-in-the-features") {
      EXPECT_TRUE(w.escaped);
    }
    if (seed.name == "attributes-and-texts") {
      EXPECT_EQ(w.features, 3u);
      EXPECT_FALSE(w.escaped);
      // Walks of 3 + 6 + 2 attributes; by code DRVAL1 and uniqid twice.
      EXPECT_EQ(w.attributes, 11u + 3u);
      // English: 9, 12, 20 twice and 21 missing; German: 9 twice, 10 missing.
      EXPECT_EQ(w.texts, 4u + 2u);
      // At the middle: the two points, no line, the depth area.
      EXPECT_EQ(w.found, 2u + 1u);
      EXPECT_EQ(w.layers, 2u);
    }
  }
}

TEST_F(ChartWalk, CommittedCorpusIsTheSeeds) {
  for (const FuzzSeed& seed : TEST_ChartReaderSeeds()) {
    std::ifstream in(std::string(FUZZ_CORPUS_DIR) + "/fuzz_chart_reader/" + seed.name, std::ios::binary);
    ASSERT_TRUE(in) << seed.name;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, seed.bytes) << seed.name;
  }
}

}  // namespace
