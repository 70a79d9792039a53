// Navigation data spaces: the selection space and the import buffer, made whole or not at all;
// the EX family on a space and on the unit; the FromMMC family; the collection of a space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_space.h"
#include "support/nav_doubles.h"

namespace {

WAYPOINT s_wp(const char* name, U8 kind = NAV_KIND_SAVED) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.u32DateTime = 3;
  w.pt = {10, 20};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

bool s_exists(const std::string& path) { return std::filesystem::exists(NAV_DOUBLES_Root() + "/" + path); }

// The names of the waypoint files on the flash.
std::vector<std::string> s_waypointFiles(void) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(NAV_DOUBLES_Root() + "/wpts", ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An allocator that fails its n-th call (counting from 1) and counts what is still held.
int s_failAt = 0, s_calls = 0, s_held = 0;
void* s_calloc(size_t n) {
  if (++s_calls == s_failAt) return nullptr;
  s_held++;
  return std::calloc(1, n);
}
void s_free(void* p) {
  if (p != nullptr) s_held--;
  std::free(p);
}

class NavSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    T_NAV_SPACE_vSetAllocator(nullptr, nullptr);
  }
  void TearDown() override {
    T_NAV_vFreeNavDataBuffer();
    T_NAV_vFreeImportingBuffer();
    T_NAV_SPACE_vSetAllocator(nullptr, nullptr);
    H_DATABASE_vDeleteEntry(FCID("SLNG"));
  }
};

TEST_F(NavSpace, BuffersAreMadeWholeOrNotAtAll) {
  T_NAV_SPACE_vSetAllocator(s_calloc, s_free);
  // The selection space: the descriptor and four tables, each made to fail in turn.
  for (int fail = 1; fail <= 5; fail++) {
    s_failAt = fail;
    s_calls = 0;
    T_NAV_vInitializeNavDataBuffer();
    EXPECT_EQ(T_NAV_nGetSelectNavDataSpace(), nullptr) << fail;
    EXPECT_EQ(s_held, 0) << fail;
  }
  s_failAt = 0;
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* space = T_NAV_nGetSelectNavDataSpace();
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->u16WaypointCount, 3000);
  EXPECT_EQ(space->u16RouteCount, 50);
  EXPECT_EQ(space->u16TrackCount, 50);
  EXPECT_EQ(space->u16RoveloCount, 50);
  EXPECT_EQ(space->pWaypoint[2999].u8Status, 0);
  EXPECT_EQ(s_held, 5);
  T_NAV_vInitializeNavDataBuffer();  // made again: the old one is released first
  EXPECT_EQ(s_held, 5);
  T_NAV_vFreeNavDataBuffer();
  EXPECT_EQ(T_NAV_nGetSelectNavDataSpace(), nullptr);
  EXPECT_EQ(s_held, 0);
  T_NAV_vFreeNavDataBuffer();  // twice is harmless

  // The import buffer: four tables; while it is absent every FromMMC form fails.
  for (int fail = 1; fail <= 4; fail++) {
    s_failAt = fail;
    s_calls = 0;
    const int heldBefore = s_held;
    T_NAV_vInitializeImportingBuffer();
    EXPECT_EQ(T_NAV_pGetWaypointDataSpaceOnMMC(), nullptr) << fail;
    EXPECT_EQ(s_held, heldBefore) << fail;
    WAYPOINT w = s_wp("W");
    EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&w), NAV_NO_INDEX);
    EXPECT_EQ(T_NAV_pGetWaypointFromMMC(0), nullptr);
    EXPECT_EQ(T_NAV_pGetRouteFromMMC(0), nullptr);
    EXPECT_EQ(T_NAV_u16FindAvailableRouteFromMMC(), NAV_NO_INDEX);
    EXPECT_EQ(T_NAV_pGetTrackHeaderFromMMC(0), nullptr);
    EXPECT_EQ(T_NAV_pGetRoveloHeaderFromMMC(0), nullptr);
    static TRACK track;
    EXPECT_EQ(T_NAV_nAddTrackFromMMC(&track, 1), NAV_NO_INDEX);
    ROVELO_HEADER rh = {};
    EXPECT_EQ(T_NAV_nAddRoveloHeaderFromMMC(&rh, 1, nullptr, FALSE), NAV_NO_INDEX);
  }
  s_failAt = 0;
  T_NAV_vInitializeImportingBuffer();
  EXPECT_NE(T_NAV_pGetWaypointDataSpaceOnMMC(), nullptr);
  EXPECT_EQ(s_held, 4);
  T_NAV_vFreeImportingBuffer();
  EXPECT_EQ(T_NAV_pGetWaypointDataSpaceOnMMC(), nullptr);
  EXPECT_EQ(s_held, 0);
}

TEST_F(NavSpace, NullSpaceIsTheUnit) {
  // Every EX form given null acts on the unit's tables as its plain form, flash included.
  WAYPOINT w = s_wp("UNIT");
  const U16 slot = T_NAV_u16WaypointAddEX(nullptr, &w, FALSE);
  ASSERT_NE(slot, NAV_NO_INDEX);
  EXPECT_TRUE(s_exists("wpts/" + std::to_string(slot)));
  EXPECT_EQ(T_NAV_pGetWaypointEX(nullptr, slot), T_NAV_pGetWaypoint(slot));
  EXPECT_EQ(T_NAV_pGetWaypointEX(nullptr, 0xFFFF), nullptr);
  EXPECT_TRUE(T_NAV_bWaypointsExistEX(nullptr));
  EXPECT_TRUE(T_NAV_bDeleteWaypointEX(nullptr, slot, FALSE));
  EXPECT_FALSE(s_exists("wpts/" + std::to_string(slot)));
  EXPECT_FALSE(T_NAV_bWaypointsExistEX(nullptr));

  ROUTE r = {};
  r.u32DateTime = 5;
  std::strcpy(r.sName, "R");
  const U16 n = T_NAV_nAddRouteEX(nullptr, &r);
  ASSERT_NE(n, NAV_NO_INDEX);
  U32 clrt = 0xFFFF;
  H_DATABASE_bFetchU32(FCID("CLRT"), &clrt, nullptr, nullptr);
  EXPECT_EQ(clrt, n);
  EXPECT_TRUE(s_exists("routes/" + std::to_string(n)));
  EXPECT_EQ(T_NAV_pGetRouteEX(nullptr, n), T_NAV_pGetRoute(n));
  r.u32DateTime = 6;
  T_NAV_vRouteStoreEX(nullptr, n, &r, FALSE);
  EXPECT_EQ(T_NAV_pGetRoute(n)->u32DateTime, 6u);
  EXPECT_EQ(T_NAV_u16FindAvailableRouteEX(nullptr, FALSE), T_NAV_u16FindAvailableRoute(FALSE));
  EXPECT_TRUE(T_NAV_bDeleteRouteEX(nullptr, n, FALSE));
  EXPECT_FALSE(s_exists("routes/" + std::to_string(n)));

  static TRACK track;
  std::memset(&track, 0, sizeof track);
  U_NAV_vAddTrackPoint(&track, POINT{1, 2}, 0, FALSE);
  const U16 t = T_NAV_nAddTrackEX(nullptr, &track, 9, "T", FALSE, 33);
  ASSERT_EQ(t, 0);  // the unit chooses its own number
  EXPECT_TRUE(s_exists("tracks/0"));
  EXPECT_EQ(T_NAV_pGetTrackHeaderEX(nullptr, 0), T_NAV_pGetTrackHeader(0));
  EXPECT_EQ(T_NAV_bGetTrackVisibilityEX(nullptr, 0), T_NAV_bGetTrackVisibility(0));
  T_NAV_vDeleteTrackEX(nullptr, 0, FALSE);
  EXPECT_FALSE(s_exists("tracks/0"));
  // The recorded-track header forms have no unit form: they log and change nothing.
  ROVELO_HEADER h = {};
  h.nCount = 1;
  EXPECT_EQ(T_NAV_nAddRoveloHeaderEX(nullptr, &h, FALSE), NAV_NO_INDEX);
  T_NAV_TWR_pRoveloSlot(0)->tHeader = h;
  T_NAV_vDeleteRoveloEX(nullptr, 0, FALSE);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(0)->tHeader.nCount, 1u);
  EXPECT_EQ(T_NAV_pGetRoveloHeaderEX(nullptr, 0x10000), &T_NAV_TWR_pRoveloSlot(0)->tHeader);
}

TEST_F(NavSpace, FormsOnTheSelectionSpace) {
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* space = T_NAV_nGetSelectNavDataSpace();
  ASSERT_NE(space, nullptr);
  EXPECT_NE(T_NAV_pGetWaypointEX(space, 2999), nullptr);
  EXPECT_EQ(T_NAV_pGetWaypointEX(space, 3000), nullptr);
  EXPECT_EQ(T_NAV_pGetWaypointEX(space, 0xFFFF), nullptr);
  EXPECT_EQ(T_NAV_pGetRouteEX(space, 50), nullptr);
  EXPECT_EQ(T_NAV_pGetTrackHeaderEX(space, 50), nullptr);
  EXPECT_EQ(T_NAV_pGetRoveloHeaderEX(space, 50), nullptr);
  // Waypoints: only kinds 1-3, in the lowest free slot; nothing reaches the flash.
  WAYPOINT group = s_wp("G", NAV_KIND_GROUP_HEADER);
  EXPECT_EQ(T_NAV_u16WaypointAddEX(space, &group, FALSE), NAV_NO_INDEX);
  WAYPOINT w = s_wp("A");
  const std::vector<std::string> files = s_waypointFiles();  // the root group's
  EXPECT_EQ(T_NAV_nAddWaypointEX(space, &w, FALSE), 0);
  EXPECT_EQ(T_NAV_u16WaypointAddEX(space, &w, FALSE), 1);
  EXPECT_EQ(s_waypointFiles(), files);
  EXPECT_TRUE(T_NAV_bWaypointsExistEX(space));
  EXPECT_FALSE(T_NAV_bDeleteWaypointEX(space, 0, FALSE));  // done, but the answer is FALSE
  EXPECT_EQ(space->pWaypoint[0].u8Status, 0);
  EXPECT_EQ(space->pWaypoint[0].pt.x, 0);

  // Korean: the marker 0xFDFF and at most four characters; a second add keeps one marker.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 23, P_NORMAL);
  WAYPOINT k = s_wp("ABCDEFG");
  const U16 ks = T_NAV_u16WaypointAddEX(space, &k, FALSE);
  const U8 marked[12] = {0xFD, 0xFF, 0, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 0};
  EXPECT_EQ(std::memcmp(space->pWaypoint[ks].sName, marked, 12), 0);
  WAYPOINT again = space->pWaypoint[ks];
  const U16 ks2 = T_NAV_u16WaypointAddEX(space, &again, FALSE);
  EXPECT_EQ(std::memcmp(space->pWaypoint[ks2].sName, marked, 12), 0);
  // An import keeps the name as it came.
  const U16 ks3 = T_NAV_u16WaypointAddEX(space, &k, TRUE);
  EXPECT_EQ(std::string(space->pWaypoint[ks3].sName, 7), "ABCDEFG");
  H_DATABASE_vDeleteEntry(FCID("SLNG"));

  // Routes: the lowest free number; deleted only when in use.
  ROUTE r = {};
  r.nCount = 1;
  EXPECT_EQ(T_NAV_u16RouteAddEX(space, &r), 0);
  EXPECT_EQ(T_NAV_nAddRouteEX(space, &r), 1);
  EXPECT_FALSE(s_exists("routes/0"));
  EXPECT_TRUE(T_NAV_bDeleteRouteEX(space, 0, FALSE));
  EXPECT_FALSE(T_NAV_bDeleteRouteEX(space, 0, FALSE));
  EXPECT_EQ(T_NAV_u16FindAvailableRouteEX(space, TRUE), 0);
  r.u32DateTime = 8;
  T_NAV_vSaveRouteEX(space, 7, &r, FALSE);
  T_NAV_vRouteStoreEX(space, 0xFFFF, &r, FALSE);
  EXPECT_EQ(space->pRoute[7].u32DateTime, 8u);

  // Track headers at the number given: 4 without a name is "05", even with entry 0 free.
  static TRACK track;
  std::memset(&track, 0, sizeof track);
  track.sHeader.u16Count = 3;
  EXPECT_EQ(T_NAV_nAddTrackEX(space, &track, 77, nullptr, FALSE, 4), 4);
  EXPECT_STREQ(space->pTrackHeader[4].sName, "05");
  EXPECT_EQ(space->pTrackHeader[4].u32DateTime, 77u);
  EXPECT_EQ(space->pTrackHeader[0].u16Count, 0);
  EXPECT_EQ(T_NAV_nAddTrackEX(space, &track, 77, "A-NAME-LONGER-THAN-TWENTY", FALSE, 5), 5);
  EXPECT_EQ(std::string(space->pTrackHeader[5].sName), "A-NAME-LONGER-THAN-");
  EXPECT_EQ(T_NAV_nAddTrackEX(space, &track, 77, nullptr, FALSE, 50), NAV_NO_INDEX);
  EXPECT_TRUE(T_NAV_bGetTrackVisibilityEX(space, 49));
  EXPECT_FALSE(T_NAV_bGetTrackVisibilityEX(space, 50));
  T_NAV_vDeleteTrackEX(space, 4, FALSE);
  EXPECT_EQ(space->pTrackHeader[4].u16Count, 0);

  // Recorded-track headers: the lowest entry without points.
  ROVELO_HEADER h = {};
  h.nCount = 2;
  EXPECT_EQ(T_NAV_nAddRoveloHeaderEX(space, &h, FALSE), 0);
  EXPECT_EQ(T_NAV_nAddRoveloHeaderEX(space, &h, FALSE), 1);
  T_NAV_vDeleteRoveloEX(space, 0, FALSE);
  EXPECT_EQ(T_NAV_pGetRoveloHeaderEX(space, 0)->nCount, 0u);
  EXPECT_EQ(T_NAV_nAddRoveloHeaderEX(space, &h, FALSE), 0);
}

TEST_F(NavSpace, ImportBufferAndItsMark) {
  T_NAV_vInitializeImportingBuffer();
  ASSERT_NE(T_NAV_pGetWaypointDataSpaceOnMMC(), nullptr);
  EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 0);
  // Two adds without a move of the mark write the same slot.
  WAYPOINT a = s_wp("A"), b = s_wp("B");
  EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&a), 0);
  EXPECT_EQ(T_NAV_nAddWaypointFromMMC(&b, TRUE), 0);
  EXPECT_STREQ(T_NAV_pGetWaypointFromMMC(0)->sName, "B");
  // The mark only rises and stays within the table.
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(5);
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(2);
  EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 5);
  EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&a), 5);
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(70000);
  EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 3000);
  EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&a), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_pGetWaypointFromMMC(3000), nullptr);
  T_NAV_vFreeImportingBuffer();
  T_NAV_vInitializeImportingBuffer();
  // The first group record becomes the root in slot 0 and raises the mark to 1; a waypoint is refused.
  GROUP_SLOT root = {};
  root.header.u8Status = NAV_KIND_GROUP_HEADER;
  std::strcpy(root.header.sName, "Home");
  GROUP_SLOT notGroup = {};
  notGroup.header.u8Status = NAV_KIND_SAVED;
  EXPECT_EQ(T_NAV_u16ReplaceRootGroup(&notGroup), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_nReplaceRootGroup(&root, FALSE), 0);
  EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 1);
  EXPECT_EQ(T_NAV_pGetWaypointFromMMC(0)->u8Status, NAV_KIND_GROUP_HEADER);
  GROUP_SLOT body = {};
  body.body.u8Status = NAV_KIND_GROUP_BODY;
  EXPECT_EQ(T_NAV_u16GroupAddFromMMC(&body), 1);
  EXPECT_EQ(T_NAV_nAddGroupFromMMC(&body, TRUE), 1);
  // Routes, track headers and recorded-track headers.
  ROUTE r = {};
  r.u32DateTime = 1;
  T_NAV_vSaveRouteFromMMC(0, &r);
  T_NAV_vSaveRouteFromMMC(0xFFFF, &r);
  EXPECT_EQ(T_NAV_u16FindAvailableRouteFromMMC(), 1);
  EXPECT_EQ(T_NAV_pGetRouteFromMMC(49), T_NAV_pGetRouteFromMMC(0) + 49);
  EXPECT_EQ(T_NAV_pGetRouteFromMMC(50), nullptr);
  static TRACK track;
  std::memset(&track, 0, sizeof track);
  track.sHeader.u16Count = 2;
  for (U16 i = 0; i < 50; i++) ASSERT_EQ(T_NAV_nAddTrackFromMMC(&track, 12), i);
  EXPECT_EQ(T_NAV_nAddTrackFromMMC(&track, 12), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_pGetTrackHeaderFromMMC(49)->u32DateTime, 12u);
  ROVELO_HEADER h = {};
  h.nCount = 3;
  for (U16 i = 0; i < 50; i++) ASSERT_EQ(T_NAV_nAddRoveloHeaderFromMMC(&h, 13, nullptr, FALSE), i);
  EXPECT_EQ(T_NAV_nAddRoveloHeaderFromMMC(&h, 13, nullptr, FALSE), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_pGetRoveloHeaderFromMMC(0)->u32DateTime, 13u);
  EXPECT_EQ(T_NAV_pGetRoveloHeaderFromMMC(50), nullptr);
}

TEST_F(NavSpace, CollectionDeletesWhatTheSpacesTreeDoesNotReach) {
  NAV_DOUBLES_vFreshStore();  // the unit's root names the collections' root runs
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* space = T_NAV_nGetSelectNavDataSpace();
  ASSERT_NE(space, nullptr);
  WAYPOINT* slots = space->pWaypoint;
  // Without a root nothing is known to be unreachable: nothing is deleted.
  slots[5] = s_wp("LOOSE");
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(space, T_NAV_GROUP_DATA_nGetRootGroup());
  EXPECT_EQ(slots[5].u8Status, NAV_KIND_SAVED);
  // Root "Home" in slot 3 with a body in slot 4 that names waypoint 6, route 2, saved track 1,
  // recorded track 7 and a subgroup in slot 8 (its body 9 names waypoint 10 and loops to itself).
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  GROUP_SLOT g = {};
  g.header.u8Status = NAV_KIND_GROUP_HEADER;
  g.header.u16ParentIndex = 0xFFFF;
  g.header.u16FirstBodyIndex = 0xC004;
  std::strcpy(g.header.sName, "Home");
  std::memcpy(&slots[3], &g, sizeof g);
  GROUP_SLOT b = {};
  b.body.u8Status = NAV_KIND_GROUP_BODY;
  b.body.u16NextIndex = 0xFFFF;
  const U16 items[12] = {
      6,      0x8802, static_cast<U16>(0x8000 | unit | 1), 0x4C07, 0xC008, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF};
  std::memcpy(b.body.u16Item, items, sizeof items);
  std::memcpy(&slots[4], &b, sizeof b);
  g.header.u16ParentIndex = 0xC003;
  g.header.u16FirstBodyIndex = 0xC009;
  std::strcpy(g.header.sName, "Sub");
  std::memcpy(&slots[8], &g, sizeof g);
  b.body.u16NextIndex = 0xC009;  // a chain that loops: the walk still ends
  const U16 sub[12] = {10, 0xC003, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::memcpy(b.body.u16Item, sub, sizeof sub);
  std::memcpy(&slots[9], &b, sizeof b);
  slots[6] = s_wp("KEPT");
  slots[10] = s_wp("DEEP");
  slots[11] = s_wp("ONROUTE");
  slots[12] = s_wp("GONE", NAV_KIND_TEMPORARY);
  space->pRoute[2].nCount = 1;
  space->pRoute[2].anWaypoint[0] = 11;
  space->pRoute[3].u32DateTime = 1;  // not referenced
  space->pTrackHeader[1].u16Count = 5;
  space->pTrackHeader[2].u16Count = 5;
  space->pRoveloHeader[7].nCount = 5;
  space->pRoveloHeader[8].nCount = 5;
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(space, 0xFFFF);  // does nothing
  EXPECT_EQ(slots[5].u8Status, NAV_KIND_SAVED);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(space, T_NAV_GROUP_DATA_nGetRootGroup());
  for (U32 kept : {3u, 4u, 6u, 8u, 9u, 10u, 11u}) EXPECT_NE(slots[kept].u8Status, 0) << kept;
  for (U32 gone : {5u, 12u}) EXPECT_EQ(slots[gone].u8Status, 0) << gone;
  EXPECT_EQ(space->pRoute[2].nCount, 1u);
  EXPECT_EQ(space->pRoute[3].u32DateTime, 0u);
  EXPECT_EQ(space->pTrackHeader[1].u16Count, 5);
  EXPECT_EQ(space->pTrackHeader[2].u16Count, 0);
  EXPECT_EQ(space->pRoveloHeader[7].nCount, 5u);
  EXPECT_EQ(space->pRoveloHeader[8].nCount, 0u);

  // A full recorded-track header table collects and searches again.
  for (U32 i = 0; i < 50; i++) space->pRoveloHeader[i].nCount = i == 7 ? 5 : 1;
  ROVELO_HEADER h = {};
  h.nCount = 9;
  EXPECT_EQ(T_NAV_nAddRoveloHeaderEX(space, &h, FALSE), 0);
  EXPECT_EQ(space->pRoveloHeader[1].nCount, 0u);
  // A full slot table collects but answers 0xFFFF without a second search.
  for (U32 i = 0; i < 3000; i++)
    if (slots[i].u8Status == 0) slots[i] = s_wp("FILL");
  WAYPOINT w = s_wp("NEW");
  EXPECT_EQ(T_NAV_u16WaypointAddEX(space, &w, FALSE), NAV_NO_INDEX);
  EXPECT_EQ(slots[0].u8Status, 0);
  EXPECT_EQ(T_NAV_u16WaypointAddEX(space, &w, FALSE), 0);
}

}  // namespace
