// The simulated trolling motor between its tasks, as in the unit: the link task runs its
// one-second tick (the simulated motor follows its mode there) while, each on its own thread,
// the wireless remote toggles a position hold, the menus start a hold at the boat and cancel
// the navigation, and the navigation task names the contour, sends its pattern, asks for the
// Go To menu's entries and reads the target. Every action reaches the link's state on the link
// task's thread: its mail is played there, every one is played, the neighbours the actions call
// are called only on the link task, and under ThreadSanitizer the threads show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_sim.h"
#include "accessories/motor/u_vectro.h"
#include "accessories/motor/vectro_msgs.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "support/service_fixture.h"
#include "support/vectro_fixture.h"

namespace {

std::atomic<int> s_nMenuCloses{0}, s_nClicks{0}, s_nPatterns{0}, s_nOffTask{0};
std::atomic<std::thread::id> s_tLinkThread{};

// A neighbour of the link the actions reach: counted when called on another thread than the
// link task's (once the link task runs).
void s_vOnLinkTask(void) {
  const std::thread::id link = s_tLinkThread.load();
  if (link != std::thread::id{} && link != std::this_thread::get_id()) s_nOffTask.fetch_add(1);
}

class VectroSimRace : public VectroTaskTest {
 protected:
  // The real simulator and mailbox; the neighbours the threads reach count their calls
  // atomically.
  void Seams(ACCESSORIES_SEAMS& s) override {
    s.L_MBOX_Send = nullptr;
    s.T_MENU_vRemoveMenus = [] {
      s_vOnLinkTask();
      s_nMenuCloses.fetch_add(1);
    };
    s.L_SEMA_Signal = [](SEMA) -> ERC {
      s_vOnLinkTask();
      s_nClicks.fetch_add(1);
      return 0;
    };
    s.T_NAV_bPatternModeParams = [](S32* pDir, S32* pStart, S32* pPassed, U32* pRadius, POINT* pCentre) -> BOOLEAN {
      s_vOnLinkTask();
      s_nPatterns.fetch_add(1);
      *pDir = 1;
      *pStart = *pPassed = 0;
      *pRadius = 3000;
      *pCentre = POINT{100, 200};
      return TRUE;
    };
    s.T_NAV_bIsFTCCircleMode = []() -> BOOLEAN { return FALSE; };
  }
  void SetUp() override {
    s_nMenuCloses = s_nClicks = s_nPatterns = s_nOffTask = 0;
    s_tLinkThread = std::thread::id{};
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

// A person's pace, not a flood: a few actions at most wait for the link task at any time.
bool s_bPaced(void) { return TEST_WaitFor([] { return L_MBOX_u32Pending(M_VECTRO) < 8; }, 60000); }

TEST_F(VectroSimRace, TheRemoteMenusAndNavigationActWhileTheLinkTaskTicks) {
  ASSERT_TRUE(T_VECTRO_Link().bSimulatedVectro);
  constexpr int ROUNDS = 3000;
  std::atomic<bool> running{true};
  std::atomic<int> ticks{0};
  std::thread linkTask([&] {
    s_tLinkThread = std::this_thread::get_id();
    T_VECTRO_vSimulatorTaskRuns(TRUE);
    while (running.load(std::memory_order_relaxed)) {
      T_VECTRO_vTick();
      Drain();
      ticks.fetch_add(1, std::memory_order_relaxed);
    }
    Drain();
    T_VECTRO_vSimulatorTaskRuns(FALSE);
  });
  // The other tasks act once the link task runs, as in the unit.
  ASSERT_TRUE(TEST_WaitFor([&] { return ticks.load() > 0; }, 60000));

  std::atomic<int> failed{0};
  // The wireless remote's hold key toggles the hold.
  std::thread remote([&] {
    for (int r = 0; r < ROUNDS && failed == 0; r++) {
      T_VECTRO_vBluetoothRemoteKeepfix();
      if (!s_bPaced()) failed = 1;
    }
  });
  // The Go To menu's "Keepfix At Vessel" and the hot "Cancel Navigation".
  std::thread menu([&] {
    for (int r = 0; r < ROUNDS && failed == 0; r++) {
      if (r % 2 == 0)
        T_VECTRO_vStartKeepfix(nullptr);
      else
        T_VECTRO_vCancelNavigation();
      if (!s_bPaced()) failed = 2;
    }
  });
  // The navigation task: the contour's name, its pattern, the route's Go To entries, the
  // target and the name read back, a go-to stopped.
  std::thread nav([&] {
    for (int r = 0; r < ROUNDS && failed == 0; r++) {
      char name[16];
      snprintf(name, sizeof name, "C%d", r % 1000);
      U_VECTRO_vUpdateContourStr(name);
      T_VECTRO_vSendPatternModeData();
      DB_TEXT_TABLE entries[16];
      U8 n = 0;
      T_VECTRO_vActivateVectroGoTo_RouteMenu(entries, &n);
      if (n == 0 || n > 12) failed = 3;
      POINT target{0, 0};
      T_VECTRO_vGetRoveloTargetPt(&target);
      char shown[VECTRO_NAME_CHARS + 1] = {};
      T_VECTRO_vGetActiveStr(shown);
      (void)T_VECTRO_u16GetKeepfixIndex();
      if (r % 16 == 0) U_VECTRO_vStopGoto();
      if (!s_bPaced()) failed = 4;
    }
  });
  remote.join();
  menu.join();
  nav.join();
  // A last hold, kept: the link task plays it in its turn.
  T_VECTRO_vBluetoothRemoteKeepfix();
  ASSERT_TRUE(TEST_WaitFor([] { return L_MBOX_u32Pending(M_VECTRO) == 0; }, 60000));
  running.store(false);
  linkTask.join();
  ASSERT_EQ(failed.load(), 0) << "a thread stopped (1 remote, 2 menu: the link task fell behind; 3: Go To entries)";
  EXPECT_GT(ticks.load(), 0);
  EXPECT_EQ(s_nOffTask.load(), 0) << "the actions' neighbours were called off the link task";
  EXPECT_EQ(s_nClicks.load(), 2 * ROUNDS + 1) << "each remote and menu action clicks once";
  EXPECT_EQ(s_nPatterns.load(), ROUNDS) << "every pattern request played";
  EXPECT_GE(s_nMenuCloses.load(), ROUNDS / 2);
  char shown[VECTRO_NAME_CHARS + 1] = {};
  T_VECTRO_vGetActiveStr(shown);
  EXPECT_GT(strlen(shown), 0u) << "a name the link task set is shown whole";

  // Whatever the order, a cancel now, played on this thread (no task loop runs), ends every
  // hold: no hold point is left.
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

// An action another task starts while the link task runs waits a bounded time for its mail's
// block (its caller may hold the menu's or a message box's lock): with the pools empty it is
// dropped and the caller goes on; nothing is played.
TEST_F(VectroSimRace, AnActionReturnsWithTheLinkTasksPoolEmpty) {
  std::atomic<bool> registered{false}, done{false};
  std::thread linkTask([&] {
    T_VECTRO_vSimulatorTaskRuns(TRUE);
    registered = true;
    while (!done.load()) std::this_thread::yield();
    T_VECTRO_vSimulatorTaskRuns(FALSE);
  });
  ASSERT_TRUE(TEST_WaitFor([&] { return registered.load(); }, 60000));
  const int clicks = s_nClicks.load();
  EXPECT_TRUE(TEST_ReturnsWithEmptyPool(TASK_MENUTASK, sizeof(VECTRO_DATA_MSG), [] { T_VECTRO_vCancelNavigation(); }));
  EXPECT_TRUE(TEST_ReturnsWithEmptyPool(TASK_MENUTASK, sizeof(VECTRO_DATA_MSG), [] { U_VECTRO_vUpdateContourStr("C7"); }));
  done = true;
  linkTask.join();
  EXPECT_EQ(L_MBOX_u32Pending(M_VECTRO), 0u) << "nothing posted without a block";
  EXPECT_EQ(s_nClicks.load(), clicks) << "a dropped action does nothing";
}

// The motor's progress reports, each naming a new target of a followed track, handled by the
// link task while the navigation task reads the target: every read gives an index with its own
// point, never one target's index with another's point.
TEST_F(VectroSimRace, TheTargetIsReadAsOnePairWhileTheLinkTaskMovesIt) {
  VECTRO_LINK& l = T_VECTRO_Link();
  l.bNavigationActive = TRUE;
  l.bRouteActive = TRUE;  // a route's legs: the navigation task is not told of each track leg
  constexpr U16 TARGETS = 64;
  GMSG_VECTRO_OPSTATUS reports[TARGETS];
  for (U16 i = 0; i < TARGETS; i++) {
    // Targets apart in both coordinates, the motor's wire degrees (1/6,000,000).
    reports[i] = GMSG_VECTRO_OPSTATUS{QZ_CMD_UPDATE_PLAYBACK, 153000000 + 7919 * i, -481000000 - 104729 * i,
                                      static_cast<U32>(i + 1), 100, 200, 900};
  }
  const auto report = [&](U16 i) {
    GMSG_INFO info{};
    info.pStructMsg = &reports[i];
    T_VECTRO_bGmsgOpStatus(0, &info, nullptr, nullptr);
  };
  // Each target's point as the link task sets it, one report at a time.
  std::map<U16, POINT> pointOf;
  for (U16 i = 0; i < TARGETS; i++) {
    report(i);
    const VECTRO_TARGET t = T_VECTRO_tGetRoveloTarget();
    ASSERT_EQ(t.u16Index, i + 1);
    pointOf[t.u16Index] = t.tPt;
  }
  ASSERT_NE(pointOf[1].x, pointOf[2].x);
  ASSERT_NE(pointOf[1].y, pointOf[2].y);

  constexpr int ROUNDS = 200000;
  std::atomic<bool> running{true};
  std::thread linkTask([&] {
    for (unsigned r = 0; running.load(std::memory_order_relaxed); r++) report(static_cast<U16>((r * 37u) % TARGETS));
  });
  int mixed = 0;
  std::string first;
  for (int r = 0; r < ROUNDS; r++) {
    const VECTRO_TARGET t = T_VECTRO_tGetRoveloTarget();
    const auto it = pointOf.find(t.u16Index);
    if (it == pointOf.end() || it->second.x != t.tPt.x || it->second.y != t.tPt.y) {
      if (mixed++ == 0) {
        first = "index " + std::to_string(t.u16Index) + " with point " + std::to_string(t.tPt.x) + "," +
                std::to_string(t.tPt.y);
      }
    }
  }
  running.store(false);
  linkTask.join();
  EXPECT_EQ(mixed, 0) << "reads of " << ROUNDS << " mixed two targets, first: " << first;
}

}  // namespace
