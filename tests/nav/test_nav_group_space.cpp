// The group tree on a data space (groups and links, the integrity test), the merge of an imported
// tree and of a space's loose items into the unit, the unit-id change, the root made for loading
// and made anew, the route filled point by point, and routes compared with a space's routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_space.h"
#include "nav/task/t_nav.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

namespace {

constexpr U16 G = NAV_LINK_GROUP_BASE;
constexpr U16 LOCK = NAV_LINK_SHARE_LOCK;
constexpr U16 NONE = 0xFFFF;

WAYPOINT s_wp(const char* name, U8 kind = NAV_KIND_SAVED, bool notShared = false, U32 date = 5) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.bWpNotShared = notShared ? 1 : 0;
  w.u32DateTime = date;
  w.pt = {100, 200};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}
GROUP_HEADER s_head(const char* name, U16 parent, U16 first, bool notShared = false) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.bWpNotShared = notShared ? 1 : 0;
  h.u8Icon = 2;
  h.u32DateTime = 7;
  h.u16ParentIndex = parent;
  h.u16FirstBodyIndex = first;
  std::strncpy(h.sName, name, sizeof h.sName);
  return h;
}
GROUP_BODY s_body(U16 next, std::vector<U16> items, bool notShared = false) {
  GROUP_BODY b = {};
  b.u8Status = NAV_KIND_GROUP_BODY;
  b.bWpNotShared = notShared ? 1 : 0;
  b.u16NextIndex = next;
  items.resize(12, NONE);
  std::copy(items.begin(), items.end(), b.u16Item);
  return b;
}
ROUTE s_route(std::vector<U16> points, U32 date = 9, const char* name = "R") {
  ROUTE r = {};
  r.nCount = static_cast<U32>(points.size());
  r.u32DateTime = date;
  std::strncpy(r.sName, name, sizeof r.sName);
  for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
  return r;
}

// A slot of a space (or of the unit's bank 0 with null) written as a header or body.
void s_put(NAV_DATA_SPACE* d, U32 slot, const GROUP_HEADER& h) {
  WAYPOINT* p = d != nullptr ? &d->pWaypoint[slot] : &T_NAV_TWR_pBank0()[slot];
  std::memcpy(p, &h, sizeof *p);
}
void s_put(NAV_DATA_SPACE* d, U32 slot, const GROUP_BODY& b) {
  WAYPOINT* p = d != nullptr ? &d->pWaypoint[slot] : &T_NAV_TWR_pBank0()[slot];
  std::memcpy(p, &b, sizeof *p);
}
GROUP_HEADER s_headAt(NAV_DATA_SPACE* d, U32 slot) {
  return NAV_GroupHeaderOf(d != nullptr ? &d->pWaypoint[slot] : &T_NAV_TWR_pBank0()[slot]);
}
GROUP_BODY s_bodyAt(NAV_DATA_SPACE* d, U32 slot) {
  return NAV_GroupBodyOf(d != nullptr ? &d->pWaypoint[slot] : &T_NAV_TWR_pBank0()[slot]);
}

// The items of a group in chain order (at most 40 bodies: a loop shows as a long list).
std::vector<U16> s_items(NAV_DATA_SPACE* d, U16 group) {
  std::vector<U16> out;
  U16 link = s_headAt(d, NAV_u32GroupSlotOf(group)).u16FirstBodyIndex;
  for (int n = 0; n < 40 && link != NONE; n++) {
    const GROUP_BODY b = s_bodyAt(d, NAV_u32GroupSlotOf(link));
    for (U16 i : b.u16Item)
      if (i != NONE) out.push_back(i);
    link = b.u16NextIndex;
  }
  return out;
}
bool s_has(const std::vector<U16>& v, U16 x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// ---------------------------------------------------------------- a data space
class NavGroupSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore(3);
    T_NAV_vInitializeNavDataBuffer();
    d = T_NAV_nGetSelectNavDataSpace();
    ASSERT_NE(d, nullptr);
    // Root "Home" (slot 0) with its shared body (slot 1, on to 0xCFFF) and the not-shared body in
    // slot 2999; group "G" (slot 3) without a body. Waypoints 10 (shared), 11 (not shared),
    // 13 (temporary); slot 12 is empty. Route 0 holds waypoint 10; route 1 is free.
    s_put(d, 0, s_head("Home", NONE, G + 1));
    s_put(d, 1, s_body(LOCK, {10, G + 3}));
    s_put(d, 2999, s_body(NONE, {}, true));
    s_put(d, 3, s_head("G", G, NONE));
    d->pWaypoint[10] = s_wp("A");
    d->pWaypoint[11] = s_wp("B", NAV_KIND_SAVED, true);
    d->pWaypoint[13] = s_wp("T", NAV_KIND_TEMPORARY);
    d->pRoute[0] = s_route({10});
  }
  void TearDown() override { T_NAV_vFreeNavDataBuffer(); }
  NAV_DATA_SPACE* d = nullptr;
};

struct LinkCase {
  const char* what;
  std::function<BOOLEAN(NAV_DATA_SPACE*)> op;
  BOOLEAN expect;
  std::function<bool(NAV_DATA_SPACE*)> after;  // what must hold afterwards
};

TEST_F(NavGroupSpace, FormsAgainstATableOfLinkStates) {
  const U16 root = G, g = G + 3, r0 = NAV_LINK_ROUTE_BASE, r1 = NAV_LINK_ROUTE_BASE + 1;
  const std::vector<LinkCase> cases = {
      {"a link already there", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, root, 10); }, FALSE,
       [&](auto s) {
         const std::vector<U16> items = s_items(s, root);
         return std::count(items.begin(), items.end(), 10) == 1;
       }},
      {"an empty slot", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, root, 12); }, FALSE,
       [&](auto s) { return !s_has(s_items(s, root), 12); }},
      {"a slot past the bank", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, root, 3000); }, FALSE,
       [&](auto s) { return !s_has(s_items(s, root), 3000); }},
      {"the root into itself", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, root, root); }, FALSE, nullptr},
      {"into a slot that is no header", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, G + 12, 10); }, FALSE, nullptr},
      {"a not-shared waypoint to the root: slot 2999",
       [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, root, 11); }, TRUE,
       [&](auto s) { return s_bodyAt(s, 2999).u16Item[0] == 11; }},
      {"a route to the root: the shared body", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, root, r0); }, TRUE,
       [&](auto s) { return s_bodyAt(s, 1).u16Item[2] == r0; }},
      {"a free route", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, root, r1); }, FALSE, nullptr},
      {"a group without a body gets its first",
       [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, g, 10); }, TRUE,
       [&](auto s) {
         const U16 first = s_headAt(s, 3).u16FirstBodyIndex;
         return first != NONE && s_bodyAt(s, NAV_u32GroupSlotOf(first)).u16Item[0] == 10 &&
                s_bodyAt(s, NAV_u32GroupSlotOf(first)).u16NextIndex == NONE;
       }},
      {"a waypoint the route holds", [&](auto s) { return T_NAV_GROUP_DATA_bAddLinkEX(s, r0, 10); }, FALSE,
       [&](auto s) { return s->pRoute[0].nCount == 1; }},
      {"a waypoint to the route", [&](auto s) { return T_NAV_GROUP_DATA_bRouteAddLinkEX(s, r0, 11); }, TRUE,
       [&](auto s) { return s->pRoute[0].nCount == 2 && s->pRoute[0].anWaypoint[1] == 11; }},
      {"an empty slot to the route", [&](auto s) { return T_NAV_GROUP_DATA_bRouteAddLinkEX(s, r0, 12); }, FALSE,
       [&](auto s) { return s->pRoute[0].nCount == 2; }},
      {"a point to a free route", [&](auto s) { return T_NAV_GROUP_DATA_bRouteAddLinkEX(s, r1, 10); }, FALSE, nullptr},
      {"remove a route point", [&](auto s) { return T_NAV_GROUP_DATA_bRouteRemoveLinkEX(s, r0, 10); }, TRUE,
       [&](auto s) { return s->pRoute[0].nCount == 1 && s->pRoute[0].anWaypoint[0] == 11; }},
      {"remove it again", [&](auto s) { return T_NAV_GROUP_DATA_bRouteRemoveLinkEX(s, r0, 10); }, FALSE, nullptr},
      {"remove a link", [&](auto s) { return T_NAV_GROUP_DATA_bRemoveLinkEX(s, root, 10); }, TRUE,
       [&](auto s) { return !s_has(s_items(s, root), 10) && s_bodyAt(s, 1).u16Item[0] == NONE; }},
      {"remove it again", [&](auto s) { return T_NAV_GROUP_DATA_bRemoveLinkEX(s, root, 10); }, FALSE, nullptr},
      {"replace with an empty slot", [&](auto s) { return T_NAV_GROUP_DATA_bReplaceLinkEX(s, root, r0, 12); }, FALSE,
       [&](auto s) { return s_has(s_items(s, root), r0); }},
      {"replace a route by a waypoint", [&](auto s) { return T_NAV_GROUP_DATA_bReplaceLinkEX(s, root, r0, 13); }, TRUE,
       [&](auto s) { return s_bodyAt(s, 1).u16Item[2] == 13 && !s_has(s_items(s, root), r0); }},
      {"replace what is not there", [&](auto s) { return T_NAV_GROUP_DATA_bReplaceLinkEX(s, root, r0, 10); }, FALSE, nullptr},
      {"the only item of G's body: the body goes",
       [&](auto s) { return T_NAV_GROUP_DATA_bRemoveLinkEX(s, g, 10); }, TRUE,
       [&](auto s) { return s_headAt(s, 3).u16FirstBodyIndex == NONE; }},
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(c.op(d), c.expect) << c.what;
    if (c.after) {
      EXPECT_TRUE(c.after(d)) << c.what;
    }
  }
}

TEST_F(NavGroupSpace, ThirteenthItemAppendsABodyAndALoopIsCut) {
  const U16 g = G + 3;
  for (U16 i = 0; i < 13; i++) {
    d->pWaypoint[100 + i] = s_wp(("W" + std::to_string(i)).c_str());
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, g, static_cast<U16>(100 + i))) << i;
  }
  const U16 first = s_headAt(d, 3).u16FirstBodyIndex;
  const U16 second = s_bodyAt(d, NAV_u32GroupSlotOf(first)).u16NextIndex;
  ASSERT_NE(second, NONE);
  EXPECT_EQ(s_bodyAt(d, NAV_u32GroupSlotOf(second)).u16Item[0], 112);
  EXPECT_EQ(s_bodyAt(d, NAV_u32GroupSlotOf(second)).u16NextIndex, NONE);
  EXPECT_EQ(s_items(d, g).size(), 13u);

  // A second body that leads back to the first: the add cuts the chain there and appends.
  GROUP_BODY full = s_bodyAt(d, NAV_u32GroupSlotOf(second));
  for (U16 i = 1; i < 12; i++) {
    d->pWaypoint[200 + i] = s_wp(("X" + std::to_string(i)).c_str());
    full.u16Item[i] = static_cast<U16>(200 + i);
  }
  full.u16NextIndex = first;
  s_put(d, NAV_u32GroupSlotOf(second), full);
  d->pWaypoint[300] = s_wp("Y");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, g, 300));
  const U16 third = s_bodyAt(d, NAV_u32GroupSlotOf(second)).u16NextIndex;
  ASSERT_NE(third, first);
  ASSERT_NE(third, NONE);
  EXPECT_EQ(s_bodyAt(d, NAV_u32GroupSlotOf(third)).u16Item[0], 300);
  EXPECT_EQ(s_bodyAt(d, NAV_u32GroupSlotOf(third)).u16NextIndex, NONE);

  // Removing the only item of the last body frees it; the chain ends at the one before.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLinkEX(d, g, 300));
  EXPECT_EQ(s_bodyAt(d, NAV_u32GroupSlotOf(second)).u16NextIndex, NONE);
  EXPECT_EQ(d->pWaypoint[NAV_u32GroupSlotOf(third)].u8Status, NAV_KIND_FREE);
}

TEST_F(NavGroupSpace, FullNotSharedChainOfTheRootIsChainedAfterSlot2999) {
  GROUP_BODY lock = s_bodyAt(d, 2999);
  for (U16 i = 0; i < 12; i++) {
    d->pWaypoint[400 + i] = s_wp(("N" + std::to_string(i)).c_str(), NAV_KIND_SAVED, true);
    lock.u16Item[i] = static_cast<U16>(400 + i);
  }
  s_put(d, 2999, lock);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, G, 11));
  const U16 next = s_bodyAt(d, 2999).u16NextIndex;
  ASSERT_NE(next, NONE);  // reached by the root's walk, not left behind
  EXPECT_EQ(s_bodyAt(d, NAV_u32GroupSlotOf(next)).u16Item[0], 11);
  EXPECT_EQ(s_bodyAt(d, NAV_u32GroupSlotOf(next)).bWpNotShared, 1);
  EXPECT_TRUE(s_has(s_items(d, G), 11));
}

TEST_F(NavGroupSpace, GroupsNewModifiedAndDeleted) {
  GROUP_HEADER h = s_head("New", G, NONE);
  const U16 link = T_NAV_GROUP_DATA_nNewGroupEX(d, &h);
  ASSERT_NE(link, NONE);
  EXPECT_STREQ(s_headAt(d, NAV_u32GroupSlotOf(link)).sName, "New");
  h.bHide = 1;
  std::strcpy(h.sName, "Renamed");
  EXPECT_TRUE(T_NAV_GROUP_DATA_bModifyGroupEX(d, link, &h));
  EXPECT_STREQ(s_headAt(d, NAV_u32GroupSlotOf(link)).sName, "Renamed");
  EXPECT_EQ(s_headAt(d, NAV_u32GroupSlotOf(link)).bHide, 1);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bModifyGroupEX(d, G + 12, &h));  // an empty slot is no group
  GROUP_HEADER bad = h;
  bad.u8Status = NAV_KIND_SAVED;
  EXPECT_FALSE(T_NAV_GROUP_DATA_bModifyGroupEX(d, link, &bad));

  // G holds "New", which holds a group of its own: deleting G frees all three headers, items stay.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, G + 3, link));
  GROUP_HEADER inner = s_head("Inner", link, NONE);
  const U16 innerLink = T_NAV_GROUP_DATA_nNewGroupEX(d, &inner);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, link, innerLink));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, innerLink, 10));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bDeleteGroupEX(d, G + 3));
  for (U16 l : {static_cast<U16>(G + 3), link, innerLink}) EXPECT_EQ(d->pWaypoint[NAV_u32GroupSlotOf(l)].u8Status, NAV_KIND_FREE);
  EXPECT_EQ(d->pWaypoint[10].u8Status, NAV_KIND_SAVED);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bDeleteGroupEX(d, G + 3));
}

TEST_F(NavGroupSpace, NullSpaceAnswersAsTheUnit) {
  // Each form without a space is the unit's own operation, with its answer.
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  WAYPOINT w = s_wp("U");
  const U16 wp = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  ASSERT_NE(wp, NONE);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(nullptr, root, wp));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(wp));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLinkEX(nullptr, root, wp));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLinkEX(nullptr, root, wp));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLinkEX(nullptr, NAV_LINK_ROUTE_BASE + 7, wp));  // no route 7
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteRemoveLinkEX(nullptr, NAV_LINK_ROUTE_BASE + 7, wp));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bDeleteGroupEX(nullptr, G + 2500));
}

TEST_F(NavGroupSpace, VisitListStep) {
  d->pWaypoint[20] = s_wp("W");
  s_put(d, 21, s_body(NONE, {}));
  T_NAV_GROUP_DATA_vResetBodyVisits(G + 1);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, NONE));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, G + 21));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, G + 21));  // met before
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, G + 1));   // the start
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, G + 20));  // a waypoint
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, G + 3));   // a header
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, 20));      // no group form
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, LOCK));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(d, G + 2999));  // the same body as 0xCFFF
  NAV_DATA_SPACE small = *d;
  small.u16WaypointCount = 100;
  T_NAV_GROUP_DATA_vResetBodyVisits(G + 1);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(&small, LOCK));  // no such chain there
}

// ---------------------------------------------------------------- integrity
TEST_F(NavGroupSpace, IntegrityOfDamagedTrees) {
  d->pWaypoint[20] = s_wp("W");
  const struct {
    const char* what;
    std::function<void(NAV_DATA_SPACE*)> damage;
    BOOLEAN expect;
  } cases[] = {
      {"a sound tree", [](auto) {}, TRUE},
      {"an empty sound tree", [](auto s) { s_put(s, 1, s_body(LOCK, {})); }, TRUE},
      {"a chain that loops", [](auto s) {
         s_put(s, 1, s_body(G + 5, {10}));
         s_put(s, 5, s_body(G + 1, {20}));
       }, FALSE},
      {"a body linked to itself", [](auto s) { s_put(s, 1, s_body(G + 1, {10})); }, FALSE},
      {"a next link to a waypoint", [](auto s) { s_put(s, 1, s_body(G + 20, {10})); }, FALSE},
      {"an orphan place: a waypoint link to an empty slot", [](auto s) { s_put(s, 1, s_body(LOCK, {10, 12})); }, FALSE},
      {"a group place naming a body", [](auto s) { s_put(s, 1, s_body(LOCK, {G + 2999})); }, FALSE},
      {"a duplicate link: one group in two groups", [](auto s) {
         s_put(s, 4, s_head("H", G, G + 5));
         s_put(s, 5, s_body(NONE, {G + 3}));
         s_put(s, 1, s_body(LOCK, {G + 3, G + 4}));
       }, FALSE},
      {"a route point to an empty slot", [](auto s) {
         s->pRoute[0] = s_route({10, 12});
         s_put(s, 1, s_body(LOCK, {NAV_LINK_ROUTE_BASE}));
       }, FALSE},
      {"a route without a date", [](auto s) {
         s->pRoute[0] = s_route({10}, 0);
         s_put(s, 1, s_body(LOCK, {NAV_LINK_ROUTE_BASE}));
       }, FALSE},
      {"a sound route and a temporary waypoint", [](auto s) {
         s_put(s, 1, s_body(LOCK, {NAV_LINK_ROUTE_BASE, 13}));
       }, TRUE},
  };
  for (const auto& c : cases) {
    SetUp();
    d->pWaypoint[20] = s_wp("W");
    c.damage(d);
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(d, G), c.expect) << c.what;
    T_NAV_vFreeNavDataBuffer();
  }
  SetUp();
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(d, NONE));  // a root exists
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(d, G + 12));
  d->pWaypoint[0] = WAYPOINT{};
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(d, NONE));  // no root, nothing to test
  // The unit's own tree, fresh.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, T_NAV_GROUP_DATA_nGetRootGroup()));
}

// ---------------------------------------------------------------- merge of two trees
TEST_F(NavGroupSpace, MergeOfTwoTrees) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 uid = T_NAV_GROUP_DATA_u16Getu7UnitID();
  const U16 other = uid == 64 ? 128 : 64;
  // The unit: waypoint "A" in the root, group "Lake" holding "B".
  WAYPOINT a = s_wp("A"), b = s_wp("B");
  const U16 la = T_NAV_u16WaypointAdd(&a, TRUE, FALSE), lb = T_NAV_u16WaypointAdd(&b, TRUE, FALSE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, la));
  GROUP_HEADER lake = s_head("Lake", NONE, NONE);
  const U16 lakeLink = T_NAV_GROUP_DATA_nNewGroup(&lake);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, lakeLink));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(lakeLink, lb));

  // The space: its root holds "A" (equal content), "Lake" (equal header) with "C" and route
  // A-C, group "New" with "D", a not-shared waypoint, another unit's track and one of this unit.
  d->pWaypoint[10] = s_wp("A");
  d->pWaypoint[14] = s_wp("C");
  d->pWaypoint[15] = s_wp("D");
  d->pRoute[0] = s_route({10, 14}, 9, "Way");
  s_put(d, 1, s_body(LOCK, {10, G + 3, G + 4, 11, static_cast<U16>(0x8000 | other | 4), static_cast<U16>(0x8000 | uid | 5)}));
  s_put(d, 3, s_head("Lake", G, G + 6));
  s_put(d, 6, s_body(NONE, {14, NAV_LINK_ROUTE_BASE}));
  s_put(d, 4, s_head("New", G, G + 7));
  s_put(d, 7, s_body(NONE, {15}));

  GROUP_HEADER* spaceRoot = reinterpret_cast<GROUP_HEADER*>(&d->pWaypoint[0]);
  ASSERT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(d, spaceRoot, root));

  auto childList = [](U16 group) {
    U16 list[40];
    const U16 n = T_NAV_GROUP_DATA_nGetGroupChildList(group, 0, list, 40);
    return std::vector<U16>(list, list + n);
  };
  auto named = [](U16 link, const char* name) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(link);
    return w != nullptr && std::strcmp(w->sName, name) == 0;
  };
  const std::vector<U16> top = childList(root);
  EXPECT_EQ(std::count_if(top.begin(), top.end(), [&](U16 l) { return NAV_bIsWaypointLink(l) && named(l, "A"); }), 1);
  EXPECT_EQ(std::count_if(top.begin(), top.end(), [](U16 l) { return NAV_bIsGroupLink(l); }), 2);  // Lake once, New
  EXPECT_TRUE(s_has(top, static_cast<U16>(0x8000 | other | 4)));
  EXPECT_FALSE(s_has(top, static_cast<U16>(0x8000 | uid | 5)));
  EXPECT_FALSE(std::any_of(top.begin(), top.end(), [&](U16 l) { return NAV_bIsWaypointLink(l) && named(l, "B"); }));
  const std::vector<U16> inLake = childList(lakeLink);
  ASSERT_EQ(inLake.size(), 3u);  // B, C and the route
  EXPECT_EQ(inLake[0], lb);
  EXPECT_TRUE(named(inLake[1], "C"));
  ASSERT_TRUE(NAV_bIsRouteLink(inLake[2]));
  const ROUTE* way = T_NAV_pGetRoute(inLake[2] & 0x37FF);
  ASSERT_EQ(way->nCount, 2u);
  EXPECT_EQ(way->anWaypoint[0], la);  // the unit's own "A", not a copy
  EXPECT_EQ(way->anWaypoint[1], inLake[1]);
  EXPECT_TRUE(T_NAV_bCompareRoutesEX(way, &d->pRoute[0], d));
  const U16 newLink = *std::find_if(top.begin(), top.end(), [&](U16 l) { return NAV_bIsGroupLink(l) && l != lakeLink; });
  const std::vector<U16> inNew = childList(newLink);
  ASSERT_EQ(inNew.size(), 1u);
  EXPECT_TRUE(named(inNew[0], "D"));
  EXPECT_EQ(s_headAt(nullptr, NAV_u32GroupSlotOf(newLink)).u16ParentIndex, root);

  // Merged again: nothing new.
  ASSERT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(d, spaceRoot, root));
  EXPECT_EQ(childList(root), top);
  EXPECT_EQ(childList(lakeLink), inLake);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root));

  // A space group that holds itself ends; a not-shared header merges nothing.
  s_put(d, 7, s_body(NONE, {15, G + 4}));
  EXPECT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(d, reinterpret_cast<GROUP_HEADER*>(&d->pWaypoint[4]), newLink));
  EXPECT_EQ(childList(newLink), inNew);
}

TEST_F(NavGroupSpace, LooseItemsOfASpaceJoinTheUnitRoot) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  d->pWaypoint[20] = s_wp("F");
  d->pWaypoint[21] = s_wp("M", NAV_KIND_MOB);
  d->pWaypoint[22] = s_wp("Tmp", NAV_KIND_TEMPORARY);
  d->pRoute[5] = s_route({20, 12, 21}, 4, "Loose");  // its middle point names an empty slot
  T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(G + 3, d);  // not the space's root: nothing
  U16 list[40];
  const U16 before = T_NAV_GROUP_DATA_nGetGroupChildList(root, 0, list, 40);
  EXPECT_EQ(before, 0);
  T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(G, d);
  const U16 n = T_NAV_GROUP_DATA_nGetGroupChildList(root, 0, list, 40);
  std::vector<std::string> names;
  const ROUTE* loose = nullptr;
  for (U16 i = 0; i < n; i++) {
    if (NAV_bIsWaypointLink(list[i])) names.push_back(T_NAV_pGetWaypoint(list[i])->sName);
    if (NAV_bIsRouteLink(list[i])) loose = T_NAV_pGetRoute(list[i] & 0x37FF);
  }
  std::sort(names.begin(), names.end());
  // B (not shared, unreached) too; A is reached by the space's tree, the temporary one stays out.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "F", "M"}));
  ASSERT_NE(loose, nullptr);
  ASSERT_EQ(loose->nCount, 2u);  // the points are the unit's own waypoints
  EXPECT_STREQ(T_NAV_pGetWaypoint(loose->anWaypoint[0])->sName, "F");
  EXPECT_STREQ(T_NAV_pGetWaypoint(loose->anWaypoint[1])->sName, "M");
  EXPECT_EQ(T_NAV_pGetWaypoint(loose->anWaypoint[1])->u8Status, NAV_KIND_MOB);
}

// ---------------------------------------------------------------- routes against a space
TEST_F(NavGroupSpace, RoutesComparedWithASpacesRoutes) {
  WAYPOINT a = s_wp("A"), c = s_wp("C");
  const U16 la = T_NAV_u16WaypointAdd(&a, TRUE, FALSE), lc = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
  ROUTE stored = s_route({la, lc}, 9, "Way");
  const U16 index = T_NAV_u16RouteAdd(&stored);
  ASSERT_LT(index, 50);
  d->pWaypoint[14] = s_wp("C");
  const struct {
    const char* what;
    ROUTE other;
    BOOLEAN expect;
  } cases[] = {
      {"equal", s_route({10, 14}, 9, "Way"), TRUE},
      {"other name", s_route({10, 14}, 9, "Wax"), FALSE},
      {"other date", s_route({10, 14}, 8, "Way"), FALSE},
      {"one point fewer", s_route({10}, 9, "Way"), FALSE},
      {"a point naming another waypoint", s_route({10, 11}, 9, "Way"), FALSE},
      {"a point past the space", s_route({10, 3000}, 9, "Way"), FALSE},
      {"a point naming an empty slot", s_route({10, 12}, 9, "Way"), FALSE},
  };
  for (const auto& k : cases) {
    ROUTE other = k.other;
    EXPECT_EQ(T_NAV_bCompareRoutesEX(T_NAV_pGetRoute(index), &other, d), k.expect) << k.what;
    EXPECT_EQ(T_NAV_u16FindRouteEx(&other, d), k.expect ? index : NONE) << k.what;
  }
  ROUTE hidden = s_route({10, 14}, 9, "Way");
  hidden.bHide = 1;
  hidden.bRtNotShared = 1;  // the bits of a space's route do not count
  EXPECT_TRUE(T_NAV_bCompareRoutesEX(T_NAV_pGetRoute(index), &hidden, d));
  // Without a space: the point indexes themselves and the not-shared bit.
  ROUTE same = stored;
  EXPECT_TRUE(T_NAV_bCompareRoutesEX(T_NAV_pGetRoute(index), &same, nullptr));
  same.bRtNotShared = 1;
  EXPECT_FALSE(T_NAV_bCompareRoutesEX(T_NAV_pGetRoute(index), &same, nullptr));
}

// ---------------------------------------------------------------- the unit's tree
class NavGroupUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore(3);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
  }
  void TearDown() override { H_DATABASE_vDeleteEntry(FCID("SUID")); }
  U16 root = NONE;
};

TEST_F(NavGroupUnit, UnitIdChangeAcrossTheTreeAndThePeerTables) {
  const U16 uid = T_NAV_GROUP_DATA_u16Getu7UnitID();
  const U16 fresh = uid == 128 ? 192 : 128, other = uid == 64 || fresh == 64 ? 1984 : 64;
  auto track = [](U16 unit, U16 n) { return static_cast<U16>(0x8000 | unit | n); };
  // The root's shared body: tracks of this unit and another, the three peer tables' waypoint
  // links, and group "G" (slot 5, body 6) with a track of this unit; slot 2999 holds one too.
  GROUP_SLOT slot;
  slot.body = s_body(LOCK, {track(uid, 3), track(other, 4), 0x1005, 0x2005, 0x3005, G + 5});
  ASSERT_TRUE(T_NAV_bSetGroupSlot(G + 1, &slot));
  slot.header = s_head("G", root, G + 6);
  ASSERT_TRUE(T_NAV_bSetGroupSlot(G + 5, &slot));
  slot.body = s_body(NONE, {track(uid, 7)});
  ASSERT_TRUE(T_NAV_bSetGroupSlot(G + 6, &slot));
  slot.body = s_body(NONE, {track(uid, 9)}, true);
  ASSERT_TRUE(T_NAV_bSetGroupSlot(LOCK, &slot));

  for (U16 bad : {0, 63, 100, 2048}) EXPECT_FALSE(T_NAV_GROUP_DATA_bChangeu7UnitID(bad)) << bad;
  EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), uid);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bChangeu7UnitID(fresh));
  EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), fresh);
  U32 suid = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SUID"), &suid, nullptr, nullptr));
  EXPECT_EQ(suid, fresh);
  const std::vector<U16> want1 = {track(fresh, 3), track(other, 4), 0x1005, 0x2005, 0x3005, G + 5};
  const GROUP_BODY first = s_bodyAt(nullptr, 1);
  EXPECT_EQ(std::vector<U16>(first.u16Item, first.u16Item + 6), want1);
  EXPECT_EQ(s_bodyAt(nullptr, 6).u16Item[0], track(fresh, 7));
  EXPECT_EQ(s_bodyAt(nullptr, 2999).u16Item[0], track(fresh, 9));
  // The rewritten bodies are on flash: a restart sees the new links (little-endian, place 0 at
  // byte 4 of the slot file).
  const navgen::Bytes file = navgen::ReadFile(NAV_DOUBLES_Root() + "/wpts/6");
  ASSERT_GE(file.size(), 14u);
  const size_t at = file.size() - 28 + 4;
  EXPECT_EQ(file[at] | (file[at + 1] << 8), track(fresh, 7));
}

TEST_F(NavGroupUnit, RootForLoadingLoadAndReload) {
  // Loading: slot 0 holds the root already.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bLoadRootGroup());
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), G);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), G);

  // Made anew around the stored items: the old group goes, every item is in the new tree.
  WAYPOINT a = s_wp("A"), b = s_wp("B", NAV_KIND_SAVED, true);
  const U16 la = T_NAV_u16WaypointAdd(&a, TRUE, FALSE), lb = T_NAV_u16WaypointAdd(&b, TRUE, FALSE);
  ROUTE r = s_route({la}, 9, "Way");
  const U16 ri = T_NAV_u16RouteAdd(&r);
  bool linked = false;
  const U16 old = NAV_DOUBLES_u16NewGroup(root, "Old", false, false, &linked);
  ASSERT_TRUE(linked);
  T_NAV_GROUP_DATA_vReloadGroups();
  const U16 fresh = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(fresh, NONE);
  EXPECT_EQ(s_headAt(nullptr, NAV_u32GroupSlotOf(fresh)).u16ParentIndex, NONE);
  EXPECT_STREQ(s_headAt(nullptr, NAV_u32GroupSlotOf(fresh)).sName, "Home");
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), fresh);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(la));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(lb));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(static_cast<U16>(NAV_LINK_ROUTE_BASE | ri)));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(old));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, fresh));

  // A store without groups (the fresh store's root header, body and not-shared body freed): a
  // root alone is made for loading; slot 0 holds no root to load.
  NAV_DOUBLES_vFreshStore();
  for (U16 link : {0xC000, 0xC001, 0xCFFF}) T_NAV_vFreeGroupSlot(link);
  ASSERT_EQ(T_NAV_TWR_nGetGroupTotalCount(), 0);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bLoadRootGroup());
  ASSERT_TRUE(T_NAV_GROUP_DATA_bCreateRootGroupForLoading());
  const U16 made = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_TRUE(NAV_bIsGroupLink(made));
  EXPECT_EQ(s_headAt(nullptr, NAV_u32GroupSlotOf(made)).u16FirstBodyIndex, NONE);
  U32 sndg = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNDG"), &sndg, nullptr, nullptr));
  EXPECT_EQ(sndg, made);
}

TEST_F(NavGroupUnit, ChildListAndListRemoval) {
  std::vector<U16> links;
  for (int i = 0; i < 14; i++) {
    WAYPOINT w = s_wp(("C" + std::to_string(i)).c_str());
    links.push_back(T_NAV_u16WaypointAdd(&w, TRUE, FALSE));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, links.back()));
  }
  U16 list[20];
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetGroupChildList(root, 0, list, 20), 14);
  EXPECT_EQ(std::vector<U16>(list, list + 14), links);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetGroupChildList(root, 12, list, 5), 2);
  EXPECT_EQ(list[0], links[12]);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetGroupChildList(root, 0, list, 0), 0);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetGroupChildList(links[0], 0, list, 20), 0);  // a waypoint is no group
  // A list is not removed at once: nothing changes.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLinks(root, links.data(), 2));
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetGroupChildList(root, 0, list, 20), 14);
}

TEST_F(NavGroupUnit, RouteFilledPointByPoint) {
  WAYPOINT a = s_wp("A"), a2 = s_wp("A"), b = s_wp("B");
  a2.pt = a.pt;
  const U16 la = T_NAV_u16WaypointAdd(&a, TRUE, FALSE), lb = T_NAV_u16WaypointAdd(&b, TRUE, FALSE);
  ROUTE r = s_route({}, 9, "Card");
  r.nCount = 3;  // the caller sets the count beforehand
  const U16 ri = T_NAV_u16RouteAdd(&r);
  ASSERT_LT(ri, 50);
  const U16 link = static_cast<U16>(NAV_LINK_ROUTE_BASE | ri);
  U32 place = 0;
  U16 last = NONE;
  const struct {
    U16 waypoint;
    BOOLEAN expect;
    U32 place, count;
  } steps[] = {
      {la, TRUE, 1, 3},
      {la, FALSE, 1, 2},    // the same point again: left out, one point fewer
      {lb, TRUE, 2, 2},
      {3000, FALSE, 2, 2},  // past the bank
      {2500, FALSE, 2, 2},  // an empty slot
  };
  for (const auto& s : steps) {
    NAV_DOUBLES_vClearNote();
    EXPECT_EQ(T_NAV_GROUP_DATA_bRouteAddLinkOnline(link, s.waypoint, 1, &place, &last), s.expect) << s.waypoint;
    // A waypoint past the bank is refused with a note of two seconds; nothing else shows one.
    U32 seconds = 0;
    EXPECT_EQ(NAV_DOUBLES_Note(&seconds), s.waypoint >= NAV_WAYPOINT_SLOTS ? "CANNOT ADD this data!" : "") << s.waypoint;
    EXPECT_EQ(seconds, s.waypoint >= NAV_WAYPOINT_SLOTS ? 2u : 0u) << s.waypoint;
    EXPECT_EQ(place, s.place) << s.waypoint;
    EXPECT_EQ(T_NAV_pGetRoute(ri)->nCount, s.count) << s.waypoint;
  }
  EXPECT_EQ(last, lb);
  EXPECT_EQ(T_NAV_pGetRoute(ri)->anWaypoint[0], la);
  EXPECT_EQ(T_NAV_pGetRoute(ri)->anWaypoint[1], lb);
  NAV_DOUBLES_vClearNote();
  place = 50;  // past the route's places
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLinkOnline(link, la, 0, &place, &last));
}

TEST_F(NavGroupUnit, RouteCheckedAgainstTheCurrentRoute) {
  WAYPOINT start = s_wp("S"), p1 = s_wp("P1"), p2 = s_wp("P2");
  const U16 ls = T_NAV_u16WaypointAdd(&start, TRUE, FALSE);
  const U16 l1 = T_NAV_u16WaypointAdd(&p1, TRUE, FALSE), l2 = T_NAV_u16WaypointAdd(&p2, TRUE, FALSE);
  WAYPOINT t1 = p1, t2 = p2;
  t1.u8Status = t2.u8Status = NAV_KIND_TEMPORARY;
  const U16 lt1 = T_NAV_u16WaypointAdd(&t1, TRUE, FALSE), lt2 = T_NAV_u16WaypointAdd(&t2, TRUE, FALSE);
  ROUTE* current = T_NAV_pCurrentRoute();
  const ROUTE saved = *current;
  *current = s_route({ls, lt1, lt2});
  ROUTE same = s_route({l1, l2}), differs = s_route({l2, l1}), shorter = s_route({l1});
  EXPECT_TRUE(T_NAV_bCheckCurrentRoute(&same));
  EXPECT_FALSE(T_NAV_bCheckCurrentRoute(&differs));
  EXPECT_TRUE(T_NAV_bCheckCurrentRoute(&shorter));  // counts that do not fit: nothing to compare
  *current = s_route({ls, l2, lt2});  // a saved point of the current route is not compared
  EXPECT_TRUE(T_NAV_bCheckCurrentRoute(&same));
  EXPECT_FALSE(T_NAV_bCheckCurrentRoute(&differs));
  *current = saved;
}

}  // namespace
