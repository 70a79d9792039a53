// In the running unit (simulator): a board holding a cached lake, written by the card generator
// through the engine's own card load. The prediction task loads it at its start and publishes
// its mailbox and the criteria defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "fishing/sfs_search.h"
#include "support/service_fixture.h"
#include "support/sfs_lake_card.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

TEST(BiteplannerRun, TheTaskLoadsTheCachedLakeAndPublishesItsItems) {
  const std::string board = TEST_FreshBoard("-biteplanner");
  // The cache: the engine loads a generated lake from a folder of the board.
  TEST_vServiceInit();
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  HOSTFS_vInit();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  SFSCARD_LAKE lake;
  lake.name = "Run Lake";
  lake.folder = "run";
  SFSCARD_vBowl(&lake);
  std::filesystem::create_directories(board + "/usr/tolvin/qbcard");
  SFSCARD_vWriteLake(board + "/usr/tolvin/qbcard", lake);
  ASSERT_TRUE(Sfs_LoadLakeData("/usr/tolvin/qbcard", "run", "Run Lake"));
  const int points = Sfs_GetTotalPoints();
  std::filesystem::remove_all(board + "/usr/tolvin/qbcard");
  ASSERT_TRUE(std::filesystem::exists(board + "/usr/tolvin/qbresult"));

  const std::string script = TEST_SimulatorStartScript() + "await item TSMK = 74 60000\n" +
                             "item TSMK CS07 CS08 CS37 CS09 CS39\nterm\n";
  const ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script, {}, 180000);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  EXPECT_NE(r.out.find("T_BITEPLANNER_vMain: LWP ID"), std::string::npos) << r.out;
  const std::string loaded = "****************Lake Run Lake was loaded, total points " + std::to_string(points) +
                             ", max depth 40!********************";
  EXPECT_NE((r.out + r.err).find(loaded), std::string::npos) << r.out;
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  for (const auto& [id, value] : std::vector<std::pair<std::string, long long>>{
           {"TSMK", 74}, {"CS07", 1}, {"CS08", 1}, {"CS37", 1}, {"CS09", 0}, {"CS39", 0}}) {
    const std::vector<long long> v = TEST_ItemValues(items, id);
    ASSERT_FALSE(v.empty()) << id << "\n" << items;
    EXPECT_EQ(v.back(), value) << id;
  }
}

}  // namespace
