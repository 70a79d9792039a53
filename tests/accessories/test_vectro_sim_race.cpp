// The simulated trolling motor between its tasks, as in the unit: the link task runs its
// one-second tick (the simulated motor follows its mode there) while the menu and the wireless
// remote start and cancel a position hold at the boat on their own threads. The simulated
// motor's state is the link task's: the actions' messages reach it through the task's mailbox,
// every one is played, and under ThreadSanitizer the two sides show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_sim.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "support/service_fixture.h"
#include "support/vectro_fixture.h"

namespace {

std::atomic<int> s_nMenuCloses{0}, s_nClicks{0};

class VectroSimRace : public VectroTaskTest {
 protected:
  // The real simulator; the neighbours both threads reach count their calls atomically.
  void Seams(T_VECTRO_SEAMS& s) override {
    s.T_VECTRO_vFreeSimulatedRovelo = T_VECTRO_vFreeSimulatedRovelo;
    s.T_VECTRO_vCancelNavigationPause = T_VECTRO_vCancelNavigationPause;
    s.T_MENU_vRemoveMenus = [] { s_nMenuCloses.fetch_add(1); };
    s.L_SEMA_Signal = [](SEMA) -> ERC {
      s_nClicks.fetch_add(1);
      return 0;
    };
    s.T_NAV_bIsFTCCircleMode = []() -> BOOLEAN { return FALSE; };
    s.vOfferCancelNavigation = [](BOOLEAN) {};
  }
  void SetUp() override {
    VectroTaskTest::SetUp();
    const POSITION at{25.5, -80.25};
    POINT boat{0, 0};
    nv_DegrToMeter(&at, &boat);
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), boat.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), boat.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    SetU32("CCST", 4);  // the simulation state: the simulated motor is switched on
    Drain();
  }
};

TEST_F(VectroSimRace, TheMenuHoldsAndCancelsWhileTheLinkTaskTicks) {
  ASSERT_TRUE(T_VECTRO_Link().bSimulatedVectro);
  constexpr int ROUNDS = 10000;
  std::atomic<bool> running{true};
  std::atomic<int> ticks{0};
  std::thread linkTask([&] {
    T_VECTRO_vSimulatorTaskRuns(TRUE);
    while (running.load(std::memory_order_relaxed)) {
      T_VECTRO_vTick();
      Drain();
      ticks.fetch_add(1, std::memory_order_relaxed);
    }
    Drain();
    T_VECTRO_vSimulatorTaskRuns(FALSE);
  });
  // The remote's hold key toggles the hold; the menu's "Cancel Navigation" ends what runs.
  // A person's pace, not a flood: a few actions at most wait for the link task at any time.
  for (int r = 0; r < ROUNDS; r++) {
    if (r % 2 == 0) {
      T_VECTRO_vBluetoothRemoteKeepfix();
    } else {
      T_VECTRO_vCancelNavigation();
    }
    ASSERT_TRUE(TEST_WaitFor([] { return L_MBOX_u32Pending(M_VECTRO) < 4; }, 60000)) << "round " << r;
  }
  // A last hold, kept: the link task plays it in its turn.
  T_VECTRO_vBluetoothRemoteKeepfix();
  running.store(false);
  linkTask.join();
  EXPECT_GT(ticks.load(), 0);
  EXPECT_EQ(s_nClicks.load(), ROUNDS + 1) << "each action clicks once";
  EXPECT_GE(s_nMenuCloses.load(), ROUNDS / 2);

  // Whatever the order, the last request is a hold or its start; a cancel now, played on this
  // thread (no task loop runs), ends every hold: no hold point is left.
  if (!T_VECTRO_Link().bKeepfixActive) {
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_START_KEEPFIX);
    Drain();
  }
  ASSERT_TRUE(T_VECTRO_Link().bKeepfixActive);
  T_VECTRO_vCancelNavigation();
  Drain();
  EXPECT_FALSE(T_VECTRO_Link().bKeepfixActive);
  EXPECT_EQ(T_VECTRO_Link().eActiveMode.load(), 0u);
  U32 slot = 0;
  H_DATABASE_bFetchU32(FCID("IPSL"), &slot, nullptr, nullptr);
  EXPECT_EQ(slot, 0xFFFFu) << "the hold point of the last hold is gone";
}

}  // namespace
