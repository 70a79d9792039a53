// The group tree's costs beside their references, on a full tree (2,000 waypoints in 40 groups,
// 50 routes of 50 points, 50 saved tracks; the point of sale is set, so no flash file is
// written and the numbers are the tables' own work):
// - a collection from the root beside one pass over the 84,000-byte bank;
// - linking 2,000 waypoints into a group with the list form beside one single add per item,
//   each answered by the group-content index;
// - the hash of all slots and routes beside zlib's crc32 over the same 90,400 bytes;
// - delete-all of the full store;
// - the start of a full store that no group reaches (every waypoint slot, route and saved-track
//   slot used once the root holds them) beside one collection of the same store.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_shared.h"

#include "bench_check.h"

namespace {

std::vector<U16> s_waypoints;

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  char board[] = "/tmp/bench_nav_groups_XXXXXX";
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
}

U16 s_group(U16 parent, U32 n) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u32DateTime = n + 1;
  h.u16ParentIndex = NAV_NO_INDEX;
  h.u16FirstBodyIndex = NAV_NO_INDEX;
  std::snprintf(h.sName, sizeof h.sName, "G%u", n);
  const U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (parent != NAV_NO_INDEX) T_NAV_GROUP_DATA_bAddLink(parent, link);
  return link;
}

// The full tree, built afresh on empty tables.
void s_vFullTree(void) {
  s_init();
  T_NAV_vInitTracksWaypointsRoutes();
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  s_waypoints.clear();
  for (U32 i = 0; i < 2000; i++) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = i + 1;
    w.pt = {static_cast<S32>(i * 10), static_cast<S32>(i * 7)};
    std::snprintf(w.sName, sizeof w.sName, "W%u", i);
    s_waypoints.push_back(T_NAV_u16WaypointAdd(&w, TRUE, FALSE));
  }
  for (U32 g = 0; g < 40; g++) {
    const U16 group = s_group(root, g);
    T_NAV_GROUP_DATA_bAddLinks(group, s_waypoints.data() + 50 * g, 50);
  }
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  for (U32 r = 0; r < 50; r++) {
    ROUTE route = {};
    route.nCount = 50;
    route.u32DateTime = r + 1;
    for (U32 p = 0; p < 50; p++) route.anWaypoint[p] = s_waypoints[(r * 37 + p) % 2000];
    const U16 n = T_NAV_u16RouteAdd(&route);
    T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(NAV_LINK_ROUTE_BASE | n));
  }
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  for (U32 t = 0; t < 50; t++) {
    TRACK_HEADER* h = T_NAV_pGetTrackHeader(t);
    h->u16Count = 10;
    h->u32DateTime = t + 1;
    std::snprintf(h->sName, sizeof h->sName, "T%u", t);
    T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(NAV_LINK_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | t));
  }
}

void BM_CollectFullTree(benchmark::State& state) {
  s_vFullTree();
  {
    // Once: a waypoint no group holds is swept, every one the groups hold stays.
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5000;
    std::snprintf(w.sName, sizeof w.sName, "LOOSE");
    const U16 loose = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    const WAYPOINT* bank = T_NAV_TWR_pBank0();
    bool kept = true;
    for (U16 held : s_waypoints) kept = kept && bank[held].u8Status == NAV_KIND_SAVED;
    BENCH_vRequire(loose != NAV_NO_INDEX && bank[loose].u8Status != NAV_KIND_SAVED && kept,
                   "the collection swept no loose waypoint or took a held one");
  }
  for (auto _ : state) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
}
BENCHMARK(BM_CollectFullTree)->Unit(benchmark::kMicrosecond);

void BM_OnePassOverTheBank(benchmark::State& state) {
  s_vFullTree();
  {
    const U8* p = reinterpret_cast<const U8*>(T_NAV_TWR_pBank0());
    BENCH_vRequire(BENCH_nNonZero(p, NAV_WAYPOINT_SLOTS * NAV_SLOT_BYTES) > 0, "the bank is empty");
  }
  for (auto _ : state) {
    const U8* p = reinterpret_cast<const U8*>(T_NAV_TWR_pBank0());
    U32 sum = 0;
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS * NAV_SLOT_BYTES; i++) sum += p[i];
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_OnePassOverTheBank)->Unit(benchmark::kMicrosecond);

// Linking every waypoint into a new group: the list form, or one add per item.
void s_vLinkInto(benchmark::State& state, bool list) {
  s_vFullTree();
  U32 n = 100;
  {
    // Once: the links are taken (the list accepted, or each add counted). With the full tree
    // one add at a time links fewer than the 2,000 (1,492 on this set): reported as "linked".
    const U16 group = s_group(NAV_NO_INDEX, n++);
    size_t linked = 0;
    if (list) {
      linked = T_NAV_GROUP_DATA_bAddLinks(group, s_waypoints.data(), static_cast<U32>(s_waypoints.size())) ? s_waypoints.size() : 0;
    } else {
      for (U16 w : s_waypoints) linked += T_NAV_GROUP_DATA_bAddLink(group, w) ? 1 : 0;
    }
    T_NAV_GROUP_DATA_bDeleteGroup(group);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    if (!BENCH_bDidWork(state, linked > 0, "no waypoint was linked")) return;
    state.counters["linked"] = static_cast<double>(linked);
  }
  for (auto _ : state) {
    state.PauseTiming();
    const U16 group = s_group(NAV_NO_INDEX, n++);
    state.ResumeTiming();
    if (list) {
      T_NAV_GROUP_DATA_bAddLinks(group, s_waypoints.data(), static_cast<U32>(s_waypoints.size()));
    } else {
      for (U16 w : s_waypoints) T_NAV_GROUP_DATA_bAddLink(group, w);
    }
    state.PauseTiming();
    T_NAV_GROUP_DATA_bDeleteGroup(group);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    state.ResumeTiming();
  }
}
// The one-by-one form goes through every check of a single add (the item's validity, the
// equal-content check, the same link placed, the first blank place, the last body), each
// answered by the group-content index without walking the chain; the list form walks the group
// once. Its reference is the list.
void BM_LinkAllWithTheListForm(benchmark::State& state) { s_vLinkInto(state, true); }
void BM_LinkAllOneByOne(benchmark::State& state) { s_vLinkInto(state, false); }
BENCHMARK(BM_LinkAllWithTheListForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkAllOneByOne)->Unit(benchmark::kMillisecond);

void BM_HashAllNavData(benchmark::State& state) {
  s_vFullTree();
  {
    const U32 full = T_NAV_u32HashAllNavData();
    BENCH_vRequire(full != 0 && full == T_NAV_u32HashAllNavData(), "the hash is empty or unsteady");
  }
  for (auto _ : state) benchmark::DoNotOptimize(T_NAV_u32HashAllNavData());
}
BENCHMARK(BM_HashAllNavData)->Unit(benchmark::kMicrosecond);

void BM_Crc32Of90400Bytes(benchmark::State& state) {
  std::vector<U8> bytes(90400, 0x5A);
  BENCH_vRequire(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())) != 0, "zlib's CRC-32 was not computed");
  for (auto _ : state) benchmark::DoNotOptimize(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}
BENCHMARK(BM_Crc32Of90400Bytes)->Unit(benchmark::kMicrosecond);

void BM_DeleteAllOfAFullStore(benchmark::State& state) {
  {
    const auto routes = [] {
      U32 n = 0;
      for (U32 i = 0; i < NAV_MAX_ROUTES; i++) n += T_NAV_pGetRoute(i)->nCount != 0 ? 1 : 0;
      return n;
    };
    s_vFullTree();
    const U32 before = routes();
    T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
    BENCH_vRequire(before == 50 && routes() == 0, "the full store's 50 routes were not deleted");
  }
  for (auto _ : state) {
    state.PauseTiming();
    s_vFullTree();
    state.ResumeTiming();
    T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  }
}
BENCHMARK(BM_DeleteAllOfAFullStore)->Unit(benchmark::kMillisecond)->Iterations(3);

// A full store that no group reaches: the root's header and its two bodies, 2,767 waypoints, 50
// routes of two points each and 50 saved tracks; once the start linked them, the root's bodies
// take every other slot.
constexpr U32 UNREACHED_WAYPOINTS = 2767;
std::vector<U16> s_unreached;  // their slots

void s_vUnreachedStore(void) {
  s_init();
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_vInitTracksWaypointsRoutes();
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  // Delete-all leaves the root alone (its header, its first body, its not-shared body): the
  // waypoints take the free slots from the lowest.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  std::vector<U16> slots;
  for (U32 s = 0; s < NAV_SHARE_LOCK_SLOT && slots.size() < UNREACHED_WAYPOINTS; s++)
    if (bank[s].u8Status == NAV_KIND_FREE) slots.push_back(static_cast<U16>(s));
  for (U32 i = 0; i < slots.size(); i++) {
    WAYPOINT& w = bank[slots[i]];
    w = WAYPOINT{};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = i + 1;
    w.pt = {static_cast<S32>(i * 10), static_cast<S32>(i * 7)};
    std::snprintf(w.sName, sizeof w.sName, "W%u", i);
  }
  s_unreached = slots;
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) {
    ROUTE* route = T_NAV_pGetRoute(r);
    *route = ROUTE{};
    route->nCount = 2;
    route->u32DateTime = r + 1;
    route->anWaypoint[0] = slots[2 * r];
    route->anWaypoint[1] = slots[2 * r + 1];
    std::snprintf(route->sName, sizeof route->sName, "R%u", r);
  }
  for (U32 t = 0; t < NAV_MAX_TRACKS; t++) {
    TRACK_HEADER* h = T_NAV_pGetTrackHeader(t);
    h->u16Count = 10;
    h->u32DateTime = t + 1;
    std::snprintf(h->sName, sizeof h->sName, "T%u", t);
  }
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);  // the shared half takes every slot
  T_NAV_TWR_vHashWaypoints();
  T_NAV_GROUP_INDEX_vForget();
}

U32 s_u32FreeSlots(void) {
  U32 n = 0;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) n += T_NAV_TWR_pBank0()[s].u8Status == NAV_KIND_FREE ? 1 : 0;
  return n;
}

// The start links every record no group reaches into the root in one step per chain, linear in
// the records (it linked them one at a time, each link building the root's chain index again: it
// grew with the square of the records). Its reference is one collection of the same store once
// linked.
void BM_StartLinksAFullStoreNoGroupReaches(benchmark::State& state) {
  {
    s_vUnreachedStore();
    const U32 builds = T_NAV_GROUP_INDEX_u32ChainBuilds();
    T_NAV_GROUP_DATA_vInitGroups();
    const WAYPOINT* bank = T_NAV_TWR_pBank0();
    bool kept = true;
    for (U16 slot : s_unreached) kept = kept && bank[slot].u8Status == NAV_KIND_SAVED;
    BENCH_vRequire(kept && s_unreached.size() == UNREACHED_WAYPOINTS && s_u32FreeSlots() == 0 &&
                       T_NAV_GROUP_DATA_bIsInAnyGroup(s_unreached.back()) &&
                       T_NAV_GROUP_INDEX_u32ChainBuilds() - builds <= 2,
                   "the start did not link the full store into the root in one pass");
  }
  for (auto _ : state) {
    state.PauseTiming();
    s_vUnreachedStore();
    state.ResumeTiming();
    T_NAV_GROUP_DATA_vInitGroups();
  }
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
}
BENCHMARK(BM_StartLinksAFullStoreNoGroupReaches)->Unit(benchmark::kMillisecond);

void BM_Reference_CollectTheLinkedFullStore(benchmark::State& state) {
  s_vUnreachedStore();
  T_NAV_GROUP_DATA_vInitGroups();
  BENCH_vRequire(s_u32FreeSlots() == 0, "the start left the full store unlinked");
  for (auto _ : state) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
}
BENCHMARK(BM_Reference_CollectTheLinkedFullStore)->Unit(benchmark::kMillisecond);

}  // namespace
