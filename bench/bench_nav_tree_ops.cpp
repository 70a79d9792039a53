// The data manager's work on the group tree beside the view task's 100 ms frame budget: each
// sort order over the root's 3,150 members (2,600 waypoints of this unit in 217 bodies and 550 of
// a peer; distance keys computed once per entry), a name search and a distance search over the
// tree, a whole tree moved across the sharing boundary (16 groups nested, 960 waypoints and 20
// routes copied with the other sharing, the originals collected), and the reference: a plain
// qsort of 3,150 CMP_DATA entries with precomputed keys.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/tree/t_nav_group_clip.h"
#include "nav/manager/tree/t_nav_group_search.h"
#include "nav/manager/tree/t_nav_group_sort.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "support/nav_manager_bench.h"

namespace {

U16 s_root = 0xFFFF;

void s_init(void) { s_root = NAV_MANAGER_BENCH_u16FillRoot("bench_nav_tree_ops"); }

// The moved tree: 16 groups, each inside the one before, of 60 waypoints each; 20 routes of 10
// of the first group's waypoints in the innermost group.
constexpr U32 TREE_DEPTH = 16;
constexpr U32 TREE_WAYPOINTS = 60;
constexpr U32 TREE_ROUTES = 20;

U16 s_u16Group(U16 u16Parent, const char* pcName, bool bNotShared) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.bWpNotShared = bNotShared ? 1 : 0;
  h.u16ParentIndex = u16Parent;
  h.u16FirstBodyIndex = 0xFFFF;
  h.u32DateTime = 9;
  std::snprintf(h.sName, sizeof h.sName, "%s", pcName);
  const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (grp == 0xFFFF || !T_NAV_GROUP_DATA_bAddLink(u16Parent, grp)) return 0xFFFF;
  return grp;
}

// The tree in a shared group below the root; the top group of the tree, 0xFFFF when the store
// refused a part.
U16 s_u16BuildTree(U16 u16In) {
  U16 top = 0xFFFF, parent = u16In;
  std::vector<U16> first;
  for (U32 d = 0; d < TREE_DEPTH; d++) {
    char name[12];
    std::snprintf(name, sizeof name, "Level %u", d);
    const U16 grp = s_u16Group(parent, name, false);
    if (grp == 0xFFFF) return 0xFFFF;
    if (top == 0xFFFF) top = grp;
    for (U32 i = 0; i < TREE_WAYPOINTS; i++) {
      WAYPOINT w = {};
      w.u8Status = NAV_KIND_SAVED;
      w.u32DateTime = 1000 + d;
      w.pt = POINT{-9345639 + 40 * static_cast<S32>(i), 4048494 + 40 * static_cast<S32>(d)};
      std::snprintf(w.sName, sizeof w.sName, "T%u.%u", d, i);
      const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
      if (slot == 0xFFFF || !T_NAV_GROUP_DATA_bAddLink(grp, slot)) return 0xFFFF;
      if (d == 0) first.push_back(slot);
    }
    parent = grp;
  }
  for (U32 r = 0; r < TREE_ROUTES; r++) {
    ROUTE route = {};
    route.nCount = 10;
    route.u32DateTime = 77;
    std::snprintf(route.sName, sizeof route.sName, "Route %u", r);
    for (U32 k = 0; k < 10; k++) route.anWaypoint[k] = first[(r + 3 * k) % first.size()];
    const U16 index = T_NAV_u16RouteAdd(&route);
    if (index == 0xFFFF || !T_NAV_GROUP_DATA_bAddLink(parent, static_cast<U16>(NAV_LINK_ROUTE_BASE | index))) return 0xFFFF;
  }
  return top;
}

// The one member of a group, 0xFFFF when it holds none or more than one.
U16 s_u16OnlyMember(U16 u16Group) {
  T_NAV_GROUP_bEnterGroup(u16Group, 0xFFFF);
  return g_NavGroup.u16ListCount == 1 ? g_NavGroup.u16ListIDs[0] : static_cast<U16>(0xFFFF);
}

// Moves the one member of u16From into u16To as the manager's "Move" and "Paste here" do.
void s_vMove(U16 u16From, U16 u16To) {
  const U16 item = s_u16OnlyMember(u16From);
  T_NAV_GROUP_bEnterGroup(u16From, item);
  T_NAV_GROUP_vCutHighlightedItem(0);
  T_NAV_GROUP_bEnterGroup(u16To, 0xFFFF);
  T_NAV_GROUP_vPasteSelectedItems();
}

// Whether the tree below u16Top has the sharing bNotShared all through: its groups, waypoints
// and routes counted.
struct TreeCount {
  U32 groups = 0, waypoints = 0, routes = 0;
  bool bMixed = false;
};
TreeCount s_count(U16 u16Top, bool bNotShared) {
  TreeCount c;
  std::vector<U16> todo{u16Top};
  while (!todo.empty()) {
    const U16 grp = todo.back();
    todo.pop_back();
    const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(grp)));
    c.groups++;
    c.bMixed |= (h.bWpNotShared != 0) != bNotShared;
    T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
    const std::vector<U16> ids(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
    for (const U16 id : ids) {
      if (NAV_bIsGroupLink(id)) {
        todo.push_back(id);
      } else if (NAV_bIsWaypointLink(id)) {
        c.waypoints++;
        c.bMixed |= (T_NAV_TWR_pBank0()[id].bWpNotShared != 0) != bNotShared;
      } else if (NAV_bIsRouteLink(id)) {
        c.routes++;
        c.bMixed |= (T_NAV_pGetRoute(id & 0x7FF)->bRtNotShared != 0) != bNotShared;
      }
    }
  }
  return c;
}

// Listed before the benchmarks that fill the root: it needs the room of an empty bank.
void BM_MoveATreeAcrossTheSharingBoundary(benchmark::State& state) {
  if (NAV_MANAGER_BENCH_bFilled()) {
    state.SkipWithError("the bank was filled by an earlier benchmark: run this one first or alone");
    return;
  }
  const U16 root = NAV_MANAGER_BENCH_u16Start("bench_nav_tree_ops");
  const U16 shared = s_u16Group(root, "Shared", false), locked = s_u16Group(root, "Locked", true);
  const bool bBuilt = shared != 0xFFFF && locked != 0xFFFF && s_u16BuildTree(shared) != 0xFFFF;
  if (!BENCH_bDidWork(state, bBuilt, "the tree was not stored")) return;
  // Once before timing: there and back, each time the whole tree with the other sharing.
  s_vMove(shared, locked);
  const TreeCount there = s_count(s_u16OnlyMember(locked), true);
  s_vMove(locked, shared);
  const TreeCount back = s_count(s_u16OnlyMember(shared), false);
  const bool bMoved = there.groups == TREE_DEPTH && there.waypoints == TREE_DEPTH * TREE_WAYPOINTS &&
                      there.routes == TREE_ROUTES && !there.bMixed && back.groups == TREE_DEPTH &&
                      back.waypoints == there.waypoints && back.routes == TREE_ROUTES && !back.bMixed &&
                      s_u16OnlyMember(locked) == 0xFFFF;
  if (!BENCH_bDidWork(state, bMoved, "the tree did not move whole with the other sharing")) return;
  bool bToLocked = true;
  for (auto _ : state) {
    if (bToLocked) s_vMove(shared, locked);
    else s_vMove(locked, shared);
    bToLocked = !bToLocked;
  }
  state.counters["groups"] = TREE_DEPTH;
  state.counters["waypoints"] = TREE_DEPTH * TREE_WAYPOINTS;
  state.counters["routes"] = TREE_ROUTES;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_MoveATreeAcrossTheSharingBoundary)->Unit(benchmark::kMillisecond);

void BM_SortTheRoot(benchmark::State& state) {
  s_init();
  const SORTBY_ORDER order = static_cast<SORTBY_ORDER>(state.range(0));
  U32 members = 0;
  g_NavGroup.SortByOrder = SORTBY_ATOZ;
  T_NAV_GROUP_bEnterGroup(s_root, 0xFFFF);
  members = g_NavGroup.u16ListCount;
  T_NAV_GROUP_vSortByOrder(order);
  BENCH_vRequire(members > 1000 && g_NavGroup.u16ListCount == members, "the root's listing was not there to sort");
  for (auto _ : state) {
    state.PauseTiming();
    g_NavGroup.SortByOrder = SORTBY_ATOZ;
    T_NAV_GROUP_bEnterGroup(s_root, 0xFFFF);  // the listing, in the A to Z order
    members = g_NavGroup.u16ListCount;
    state.ResumeTiming();
    T_NAV_GROUP_vSortByOrder(order);
  }
  state.counters["members"] = members;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_SortTheRoot)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_QsortOfPrecomputedKeys(benchmark::State& state) {
  std::vector<CMP_DATA> keys(NAV_GROUP_LIST_MAX), work;
  for (U32 i = 0; i < NAV_GROUP_LIST_MAX; i++) {
    keys[i] = CMP_DATA{};
    keys[i].puff.fBuff = static_cast<float>((i * 7919u) % 3163u);
    keys[i].u16ListIDs = static_cast<U16>(i);
  }
  work = keys;
  std::qsort(work.data(), work.size(), sizeof(CMP_DATA), T_NAV_GROUP_iCmpDistance);
  BENCH_vRequire(std::is_sorted(work.begin(), work.end(),
                                [](const CMP_DATA& a, const CMP_DATA& b) { return T_NAV_GROUP_iCmpDistance(&a, &b) < 0; }) &&
                     work.front().puff.fBuff < work.back().puff.fBuff,
                 "qsort left the keys out of order");
  for (auto _ : state) {
    work = keys;
    std::qsort(work.data(), work.size(), sizeof(CMP_DATA), T_NAV_GROUP_iCmpDistance);
    benchmark::DoNotOptimize(work.data());
  }
  state.counters["entries"] = NAV_GROUP_LIST_MAX;
}
BENCHMARK(BM_QsortOfPrecomputedKeys)->Unit(benchmark::kMillisecond);

void BM_SearchTheTree(benchmark::State& state) {
  s_init();
  SEARCHBYMODE c = {};
  const SEARCHBY_MENU_MODE mode = state.range(0) == 0 ? SEARCHBY_NAME : SEARCHBY_DISTANCE;
  std::strcpy(c.sName, "w12");  // every name holding "W12", without regard to case
  c.fDistanceMin = 0.5;
  T_NAV_GROUP_vRunSearch(&c, mode);
  BENCH_vRequire(g_NavGroup.u16ListCount > 0, "the search found nothing");
  for (auto _ : state) {
    T_NAV_GROUP_vRunSearch(&c, mode);
    benchmark::DoNotOptimize(g_NavGroup.u16ListCount);
  }
  state.counters["results"] = g_NavGroup.u16ListCount;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_SearchTheTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
