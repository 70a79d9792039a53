// The on-screen motor remote's panel and the "Accessory Test" view drawn into a 1024 x 600 page
// (beside the view task's 100 ms frame), and one tick of the simulated motor following a
// 352-point track (beside the link task's 1,000 ms tick).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_remote.h"
#include "accessories/motor/t_vectro_sim.h"
#include "accessories/t_acc.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "support/test_bitmap.h"
#include "support/vectro_doubles.h"
#include "support/vectro_navdata_fuzz.h"

#include "bench_check.h"

namespace {

// Draws two motor-related views into an in-memory page and steps the motor simulator along a full
// track. Setup runs once for all three benchmarks and starts the motor task before its simulator,
// with doubles in place of the neighbours. The remote, link and simulator states are shared by the
// process, so each benchmark puts the fields it relies on into a known state before its checked
// first run.
void Setup() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  VECTRO_NAVDATA_FUZZ_vSetUp();
  T_NAV_vInitTracksWaypointsRoutes();
  TEST_VECTRO_vInstallDoubles();
  H_DATABASE_bUpdateEverythingU32(FCID("SINE"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_VECTRO_vStart();
  T_VECTRO_vStartSimulator();
}

struct Page {
  std::vector<U32> store;
  BITMAP bmp{};
  // Pixels are 16 bits, two to a U32, so 1024 x 600 needs 307,200 words, plus one spare. The
  // vector starts zeroed, which lets the checks count every non-zero pixel as drawn. store is
  // declared before bmp because the bitmap is laid over it.
  Page() : store(1024 * 600 / 2 + 1) { TEST_vBitmapOver(&bmp, &store, 1024, 600); }
};

void BM_RemotePanel(benchmark::State& state) {
  Setup();
  T_VECTRO_REMOTE_vReset();
  VECTRO_REMOTE& r = T_VECTRO_REMOTE_State();
  // These fields must be set after the reset, which would undo them, and before the frame tick,
  // which builds the list from them.
  r.bPropMenuEnabled = r.bMenuHasFocus = TRUE;
  r.eMotorType = 3;
  r.eMotorState = 3;
  r.bExitKeyRegistered = TRUE;  // no key registrations from the task's step
  T_VECTRO_REMOTE_vFrameTick();  // the list and the control the frames draw
  Page page;
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(21);
  spec.activeWindow = SPLIT_REMOTE_WINDOW;
  spec.drawWindowType = SPLIT_REMOTE_WINDOW;
  // Covers columns 758 to 1023, 266 wide with both ends counted, over the full height of 600 rows.
  spec.drawWindow = {1024 - 266, 599, 1023, 0};
  T_VECTRO_REMOTE_vDrawLayer(&page.bmp, &spec);
  BENCH_vRequire(r.u32MenuItemCount > 0 && BENCH_nPixelsNot(page.store.data(), 1024 * 600, 0) > 0, "the remote's panel drew nothing");
  for (auto _ : state) T_VECTRO_REMOTE_vDrawLayer(&page.bmp, &spec);
  state.counters["entries"] = r.u32MenuItemCount;
  state.counters["frame_ms"] = 100;
}
BENCHMARK(BM_RemotePanel)->Unit(benchmark::kMicrosecond);

void BM_AccessoryView(benchmark::State& state) {
  Setup();
  T_ACC_vInitSupportedAccessories();
  Page page;
  WINDOW_SPECIFICATION spec{};
  T_ACC_vDrawInventoryView(&page.bmp, &spec);
  BENCH_vRequire(BENCH_nPixelsNot(page.store.data(), 1024 * 600, 0) > 0, "the accessory view drew nothing");
  for (auto _ : state) T_ACC_vDrawInventoryView(&page.bmp, &spec);
  state.counters["frame_ms"] = 100;
}
BENCHMARK(BM_AccessoryView)->Unit(benchmark::kMicrosecond);

void BM_SimTickOnATrack(benchmark::State& state) {
  Setup();
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  r->tHeader.nCount = NAV_MAX_ROVELO_POINTS;
  strncpy(r->tHeader.sName, "T352", sizeof r->tHeader.sName);
  for (U32 i = 0; i < NAV_MAX_ROVELO_POINTS; i++) {
    // The track climbs steadily north while its longitude swings through seven steps, from 0 to
    // 0.0006 degree and back, so the legs are not all of one length.
    const POSITION p{25.5 + 0.0003 * i, -80.25 + 0.0001 * (i % 7)};
    nv_DegrToMeter(&p, &r->aTrackPoints[i]);
  }
  const POINT far = r->aTrackPoints[NAV_MAX_ROVELO_POINTS - 1];
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), far.y + 5000, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), far.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_VECTRO_vSendRoveloRequest(GMSG_ID_VCTR_U_FOLLOW_ROVELO, 0xFFFF, r, 0);
  auto tick = []() {
    T_VECTRO_Sim().bSimUpdateNav = TRUE;  // a step every tick, the legs summed again
    const VECTRO_TARGET target = T_VECTRO_tGetRoveloTarget();
    // Sends the target index back to 0 before the track runs out, so the loop can go on for any
    // number of passes. With 352 points, index 349 goes on and index 350 (350 + 2 = 352) starts
    // again; the target point itself is kept.
    if (target.u16Index + 2u >= NAV_MAX_ROVELO_POINTS) T_VECTRO_vSetTarget(0, target.tPt);
    // Mode and activity are set again on every tick, so that nothing an earlier tick left behind
    // can end the following.
    T_VECTRO_Link().eActiveMode = VECTRO_ROVELO_FWD_MODE;
    T_VECTRO_Link().bNavigationActive = TRUE;
    T_VECTRO_vSimTick();
  };
  {
    // Once before timing: the tick steps to the next point and sums the legs left.
    T_VECTRO_Sim().fSimDistRemaining = 0;
    // With the distance zeroed and the old index kept, the check can tell this tick's work from
    // values left by the follow request.
    const U16 u16Before = T_VECTRO_tGetRoveloTarget().u16Index;
    tick();
    BENCH_vRequire(T_VECTRO_Sim().u32SimIcount == NAV_MAX_ROVELO_POINTS && T_VECTRO_tGetRoveloTarget().u16Index != u16Before &&
                       T_VECTRO_Sim().fSimDistRemaining > 0,
                   "the tick did not follow the track");
  }
  for (auto _ : state) tick();
  state.counters["points"] = T_VECTRO_Sim().u32SimIcount;
  state.counters["tick_ms"] = 1000;
  H_MEMORY_vFree(r);
}
BENCHMARK(BM_SimTickOnATrack)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main for the program, which runs every registered benchmark; a second definition linked
// beside it would clash.
BENCHMARK_MAIN();
