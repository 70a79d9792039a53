// The fishing-area search engine against a card change at start-up, as in the unit: the
// prediction task loads the lake cached in internal flash while the navigation task handles the
// card notices. Only the prediction task touches the engine: under ThreadSanitizer the pair
// shows no data race, the load ends with the lake loaded, and the search result is cleared by
// the prediction task's own handling of the card notice (the engine counts each clear in its
// sequence number).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "fishing/fishing_seams.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_search.h"
#include "nav/task/t_nav_smxmenu.h"
#include "support/biteplanner_fixture.h"
#include "support/nav_seams_table.h"

namespace {

bool s_abPrediction[2];

class SfsCardRace : public BiteplannerTest {
 protected:
  void SetUp() override {
    BiteplannerTest::SetUp();
    s_abPrediction[0] = s_abPrediction[1] = false;
    NAV_SEAMS& nav = TEST_NAV_Seams();
    nav.T_MMC_bIsCardWriteable = [](S32) -> BOOLEAN { return FALSE; };
    nav.FS_GetFileAttributes = [](const char*) -> U8 { return 255; };  // no live-chart card
    nav.U_SFS_bIsBiteplannerCard = [](U32 slot) -> BOOLEAN { return s_abPrediction[slot & 1] ? TRUE : FALSE; };
    nav.U_SFS_bLoadLakeList = [](U32) -> BOOLEAN { return TRUE; };
    nav.T_SOUNDMESH_LIVE_vAddMessage = [](U32) {};
    nav.T_BITEPLANNER_bMenuIsUp = []() -> BOOLEAN { return FALSE; };
    nav.T_BITEPLANNER_vResetBiteplannerMenuStatus = [](U32) {};
    TEST_NAV_vApplySeams();
  }
  void TearDown() override {
    TEST_NAV_vResetSeams();
    BiteplannerTest::TearDown();
  }
  static void Cards(bool b0, bool b1) {
    H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), b0 ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), b1 ? TRUE : FALSE, 2);
  }
};

TEST_F(SfsCardRace, CardNoticeOnTheNavigationTaskWhileTheLakeLoadsFromInternal) {
  constexpr int kRounds = 10000;
  Cards(false, false);
  std::atomic<int> started{0};
  std::atomic<bool> done{false};
  std::atomic<int> loads{0};
  auto together = [&] {
    started++;
    while (started.load() < 2) std::this_thread::yield();
  };
  std::thread prediction([&] {
    together();
    do {
      Sfs_LoadLakeDataFromInternal();
      ++loads;
    } while (!done.load());
  });
  std::thread navigation([&] {
    together();
    for (int r = 0; r < kRounds; r++) T_NAV_SMXMENU_vCardsChanged();
    done = true;
  });
  navigation.join();
  prediction.join();
  EXPECT_GT(loads.load(), 0);
  EXPECT_TRUE(Sfs_IsLakeLoaded()) << "the last load from internal flash ended whole";
  EXPECT_FALSE(T_NAV_SMXMENU_bPredictionAvailable());
}

TEST_F(SfsCardRace, ThePredictionTaskClearsTheResultWhenNoPredictionCardIsLeft) {
  static FISHING_SEAMS s;
  s = *FISHING_pSeams();  // the board's, and the card kinds of this test
  s.U_SFS_bIsBiteplannerCard = [](U32 slot) -> BOOLEAN { return s_abPrediction[slot & 1] ? TRUE : FALSE; };
  FISHING_vSetSeams(&s);
  struct Case {
    const char* name;
    bool card0, card1, prediction0, prediction1, menuUp;
    int clears;
  } cases[] = {
      {"no card", false, false, false, false, false, 1},
      {"a chart card", true, false, false, false, false, 1},
      {"a prediction card in slot 0", true, false, true, false, false, 0},
      {"a prediction card in slot 1", false, true, false, true, false, 0},
      {"a prediction flag without a card", false, false, true, true, false, 1},
      {"no card, the prediction menu open", false, false, false, false, true, 0},
  };
  for (const Case& c : cases) {
    BITEPLANNER_TEST_Pump();
    const int before = CFishSearch::instance()->s32GetSequenceNo();
    s_abPrediction[0] = c.prediction0;
    s_abPrediction[1] = c.prediction1;
    T_BITEPLANNER_vResetBiteplannerMenuStatus(c.menuUp ? 1 : 0);
    H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), c.card1 ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), !c.card0, 2);  // a change, so a notice
    H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), c.card0 ? TRUE : FALSE, 2);
    // Only the last notice counts: the first is handled with the cards as they end.
    BITEPLANNER_TEST_Pump();
    EXPECT_EQ(CFishSearch::instance()->s32GetSequenceNo() != before ? 1 : 0, c.clears) << c.name;
  }
  T_BITEPLANNER_vResetBiteplannerMenuStatus(0);
}

}  // namespace
