// The fuzz target's seeds through the library: damaged cards give null or an error code.
#include <gtest/gtest.h>

#include "lake_test.h"
#include "lakechart/image/cl_bitmap.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/cl_library.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/follow/cl_vectro.h"
#include "support/lake_follow_fuzz.h"
#include "support/lake_fuzz.h"

namespace {

class Seeds : public LakeTest {};

TEST_F(Seeds, EverySeedOpensOrIsRefusedAndRendersToACode) {
  int opened = 0;
  for (const FuzzSeed& s : TEST_LakeCardSeeds()) {
    const std::string card = freshCard("seed");
    const auto* d = reinterpret_cast<const uint8_t*>(s.bytes.data());
    ASSERT_TRUE(LAKE_FuzzWriteCard(host(card), d[0], d + 1, s.bytes.size() - 1)) << s.name;
    ClInstance in = ClCreateInstance(card.c_str(), 0);
    if (s.name == "grids-19") {
      EXPECT_EQ(in, nullptr);
    }
    if (in == nullptr) continue;
    opened++;
    std::vector<U8> px(256 * 256);
    ClBitmap b{256, 256, px.data()};
    ClRenderChartParams p{};
    UTMtoLL(CL_WGS84, 3000032, 500032, 17, 1, &p.dblLatitude, &p.dblLongitude);
    p.dblScale = 2;
    p.bIsNorthUp = 1;
    p.iWantDepthColors = 1;
    const ClError e = ClRenderChart(in, &p, &b, nullptr, 0);
    if (s.name.rfind("valid-", 0) == 0 && s.name != "valid-mn12.bmp") {
      EXPECT_EQ(e, 0) << s.name;
    }
    if (s.name == "centre-off-the-plane") {
      EXPECT_EQ(e, clError_InvalidLatLon) << s.name;  // not drawn
    }
    if (s.name == "fonts-long-name") {
      EXPECT_EQ(e, 8) << s.name;  // no font of size 18 listed
    }
    EXPECT_TRUE(e >= 0 && e <= 13) << s.name;
    CL_BITMAP bmp;
    const int loaded = BmLoad(&bmp, (folder(card) + "mn12.bmp").c_str());
    EXPECT_EQ(loaded, s.name == "bmp-24-bits" ? 11 : 0) << s.name;
    BmDestroy(&bmp);
    // The chart information texts at the card's middle: a valid card answers.
    ClEnumTextHandle h = nullptr;
    int texts = 0;
    if (ClBeginEnumObjectsText(in, p.dblLatitude, p.dblLongitude, 50, 2, &h)) {
      char text[64];
      while (texts < 100 && ClEnumNextObjectText(h, text, sizeof text)) texts++;
      ClEndEnumObjectsText(h);
    }
    if (s.name.rfind("valid-", 0) == 0) {
      EXPECT_GE(texts, 1) << s.name;
    }
    ClDestroyInstance(in);
    EXPECT_EQ(ClFreeMemorySize(), static_cast<int>(heap_.size()) - 8) << s.name;  // everything given back
  }
  EXPECT_GE(opened, 26);
}

}  // namespace

namespace {

class FollowSeeds : public LakeTest {};

TEST_F(FollowSeeds, EverySeedPicksAndRequestsWithinTheLibraryHeap) {
  const std::vector<FuzzSeed> seeds = TEST_LakeFollowSeeds();
  ASSERT_GE(seeds.size(), 4u);
  for (const FuzzSeed& s : seeds) {
    const std::string card = freshCard("follow-seed");
    const auto* d = reinterpret_cast<const uint8_t*>(s.bytes.data());
    const int before = ClFreeMemorySize();
    const int made = LAKE_FuzzFollow(host(card), card, d, s.bytes.size());
    // The valid ring: the pick and its requests (kinds 1 to 7 but kind 0 and 8).
    if (s.name == "ring-east") {
      EXPECT_GE(made, 5) << s.name;
    }
    EXPECT_GE(made, -1) << s.name;
    EXPECT_EQ(ClFreeMemorySize(), before) << s.name;  // every context and tile given back
    EXPECT_EQ(numActiveVectros, 0) << s.name;
  }
}

}  // namespace
