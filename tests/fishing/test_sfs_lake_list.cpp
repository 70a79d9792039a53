// A generated prediction card through the chart side's lake list and into the search engine,
// as the navigation task's lake dialog does it.

#include <gtest/gtest.h>

#include <string>

#include "board/util/u_convert.h"
#include "chart/sources/u_sfs.h"
#include "fishing/sfs_search.h"
#include "support/chart_cards.h"
#include "support/sfs_lake_card.h"

namespace {

class SfsLakeList : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    U_CONVERT_vInitialiseConversionUtility();
    U_SFS_vSetUTMtoLatLon(nullptr);
  }
  void TearDown() override { TEST_vChartSetupEnd(); }
};

TEST_F(SfsLakeList, FoldersTieToTheirLakesThroughTheRealConversion) {
  const std::string card = TEST_ChartCardInsert(0, "prediction");
  std::vector<SFSCARD_LAKE> lakes(3);
  const char* names[] = {"Birch Lake", "Cedar Pond", "Ash Reservoir"};
  const char* folders[] = {"b_birch", "c_cedar", "a_ash"};
  for (int i = 0; i < 3; ++i) {
    lakes[i].name = names[i];
    lakes[i].folder = folders[i];
    lakes[i].width = 20 + 4 * i;
    lakes[i].height = 16;
    lakes[i].xll = 440000 + 25000 * i;
    lakes[i].yll = 5100000 + 31000 * i;
    SFSCARD_vBowl(&lakes[i]);
  }
  lakes[2].zone = -21;
  lakes[2].yll = 6200000;
  SFSCARD_vWriteCard(card, lakes);
  ASSERT_TRUE(U_SFS_bIsBiteplannerCard(0));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(U_SFS_bLoadLakeList(SFS_MMC0));
  const std::string out = testing::internal::GetCapturedStdout();
  // A logged line (time and task columns before it, CR-LF after it).
  EXPECT_NE(out.find("number of mismatches 0\r\n"), std::string::npos) << out;
  ASSERT_EQ(U_SFS_u32NumberOfRecords(), 3u);
  EXPECT_STREQ(U_SFS_pGetLakeName(0), "Ash Reservoir");
  EXPECT_STREQ(U_SFS_pGetLakeDirectory(0), "a_ash");
  EXPECT_STREQ(U_SFS_pGetLakeDirectory(2), "c_cedar");
  // The lake the user picks loads from the card.
  EXPECT_TRUE(Sfs_LoadLakeData(U_SFS_pGetPath(1), U_SFS_pGetLakeDirectory(1), U_SFS_pGetLakeName(1)));
  EXPECT_TRUE(Sfs_IsLakeLoaded());
  char name[64];
  vGetSfsStatus(name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "Birch Lake");
  EXPECT_FALSE(Sfs_bRenderOverlay(0));  // no search has finished
}

}  // namespace
