// In the running unit (simulator): a generated prediction card inserted into slot 0. The card
// notice loads the fishing-area lake list, which ties every lake to its folder through the
// engine's own UTM conversion, so the log reports no mismatch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sfs_lake_card.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

TEST(SfsCardRun, AnInsertedPredictionCardTiesItsLakesToTheirFolders) {
  const std::string board = TEST_FreshBoard("-sfscard");
  const fs::path card = board + "-card0";
  fs::remove_all(card);
  fs::create_directories(card);
  // Two lakes in two zones, one of them southern.
  std::vector<SFSCARD_LAKE> lakes(2);
  lakes[0].name = "Birch Lake";
  lakes[0].folder = "b_birch";
  lakes[0].xll = 440000;
  lakes[0].yll = 5100000;
  lakes[1].name = "Ash Reservoir";
  lakes[1].folder = "a_ash";
  lakes[1].xll = 465000;
  lakes[1].yll = 6200000;
  lakes[1].zone = -21;
  for (SFSCARD_LAKE& lake : lakes) SFSCARD_vBowl(&lake);
  SFSCARD_vWriteCard(card.string(), lakes);

  const std::string script = TEST_SimulatorStartScript() + "sd insert 0 " + card.string() +
                             "\nawait log 60000 number of mismatches 0\nterm\n";
  const ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script, {"TOLVIN_VSYNC_HZ=0"}, 180000);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  EXPECT_NE(r.out.find("number of mismatches 0\r\n"), std::string::npos) << r.out;
  fs::remove_all(card);
}

}  // namespace
