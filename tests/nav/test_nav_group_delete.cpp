// The data manager's deletions: one occurrence and every occurrence, groups and the default
// group, selections, the refusals of what the navigation uses, and the all-instances walk over
// groups that hold each other with a store that refuses a removal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/tree/t_nav_group_delete.h"
#include "nav/manager/tree/t_nav_group_route.h"
#include "nav/manager/tree/t_nav_group_search.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_route.h"
#include "board/navmath/u_nav_track.h"
#include "support/child_process.h"
#include "support/nav_doubles.h"
#include "support/nav_group_doubles.h"
#include "support/nav_task_doubles.h"

namespace {

class NavDelete : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
    T_NAV_ALARM_vReset();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_vSetup();
    NAV_TASK_DOUBLES_Alarms();
    g_navGroup.calls.clear();
  }
  void TearDown() override { *T_NAV_vGetCurrentRoute() = ROUTE{}; }
  static U16 wp(const char* name, U16 in) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5;
    w.pt = {100, static_cast<S32>(std::strlen(name))};
    std::strncpy(w.sName, name, sizeof w.sName);
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, slot));
    return slot;
  }
  static U16 group(U16 parent, const char* name) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = 0xFFFF;
    h.u32DateTime = 9;
    std::strcpy(h.sName, name);
    const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, grp));
    return grp;
  }
  static U16 route(const char* name, std::vector<U16> pts, U16 in) {
    ROUTE r = {};
    r.nCount = static_cast<U32>(pts.size());
    r.u32DateTime = 11;
    std::strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < pts.size(); i++) r.anWaypoint[i] = pts[i];
    const U16 id = static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, id));
    return id;
  }
  static std::vector<U16> points(U16 link) {
    const ROUTE* r = T_NAV_pGetRoute(link & 0x7FF);
    return std::vector<U16>(r->anWaypoint, r->anWaypoint + r->nCount);
  }
  // The listing of a group (the shown directory is entered again afterwards).
  static std::vector<U16> listing(U16 grp) {
    const U16 dir = g_NavGroup.u16CurrentGroupID;
    T_NAV_GROUP_bEnterGroup(grp, NAV_GROUP_NO_ITEM);
    std::vector<U16> out(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
    T_NAV_GROUP_bEnterDirectory(dir, NAV_GROUP_NO_ITEM);
    return out;
  }
  static bool in(const std::vector<U16>& v, U16 id) { return std::find(v.begin(), v.end(), id) != v.end(); }
  static void highlight(U16 dir, U16 id) {
    T_NAV_GROUP_bEnterDirectory(dir, id);
    ASSERT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], id);
  }
  static std::string click() {
    if (g_navGroup.has("sema 101")) return "bad";
    if (g_navGroup.has("sema 100")) return "good";
    return "none";
  }
  static bool alarmed(const std::string& text) {
    bool found = false;
    for (const std::string& a : NAV_TASK_DOUBLES_Alarms()) found = found || a.find(text) != std::string::npos;
    return found;
  }
  static void navigate(std::vector<U16> pts) {
    ROUTE* cur = T_NAV_vGetCurrentRoute();
    *cur = ROUTE{};
    cur->nCount = static_cast<U32>(pts.size());
    for (size_t i = 0; i < pts.size(); i++) cur->anWaypoint[i] = pts[i];
  }
  U16 root = 0xFFFF;
};

TEST_F(NavDelete, SelectedRemovesOnlyTheShownOccurrence) {
  const U16 a = group(root, "A"), b = group(root, "B");
  const U16 w = wp("W", a);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, w));
  highlight(a, w);
  T_NAV_GROUP_vDeleteWaypointEX(0);
  ASSERT_TRUE(g_navGroup.has("ask Delete Waypoint?"));
  g_navGroup.askYes();
  EXPECT_FALSE(in(listing(a), w));
  EXPECT_TRUE(in(listing(b), w));
  // A waypoint of the navigated route: the error, no question.
  const U16 v = wp("V", a);
  navigate({v});
  highlight(a, v);
  g_navGroup.calls.clear();
  T_NAV_GROUP_vDeleteWaypointEX(0);
  EXPECT_EQ(click(), "bad");
  EXPECT_EQ(g_navGroup.count("ask"), 0u);
  EXPECT_TRUE(alarmed("Waypoint cannot be deleted because it is used in a route"));
}

TEST_F(NavDelete, AllInstancesLeavesEveryGroupAndRouteButRoutesKeepTheirOtherPoints) {
  const U16 a = group(root, "A"), b = group(a, "B");
  const U16 w = wp("W", a), x = wp("X", b);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, w));
  const U16 r = route("R", {x, w, x, w}, b);
  highlight(a, w);
  T_NAV_GROUP_vDeleteAllInstancesWaypoint(0);
  EXPECT_EQ(click(), "good");
  ASSERT_TRUE(g_navGroup.has("ask Delete All Waypoint Instances?"));
  g_navGroup.askYes();
  EXPECT_FALSE(in(listing(a), w));
  EXPECT_FALSE(in(listing(b), w));
  EXPECT_TRUE(in(listing(b), x));
  EXPECT_EQ(points(r), (std::vector<U16>{x, x}));
  // A saved track's "All Instances" runs at once.
  auto t = std::make_unique<TRACK>();
  std::memset(t.get(), 0, sizeof(TRACK));
  t->sHeader.u16Count = 2;
  const U16 tr = static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | T_NAV_nAddTrack(t.get(), 7, "T", FALSE));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(a, tr));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, tr));
  highlight(a, tr);
  g_navGroup.calls.clear();
  T_NAV_GROUP_vDeleteAllInstancesTrack(0);
  EXPECT_EQ(g_navGroup.count("ask"), 0u);
  EXPECT_FALSE(in(listing(a), tr));
  EXPECT_FALSE(in(listing(b), tr));
}

TEST_F(NavDelete, AGroupHoldingTheDefaultGroupDeepDownResetsItToTheRoot) {
  const U16 a = group(root, "A"), b = group(a, "B"), c = group(b, "C"), d = group(c, "D");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(d));
  highlight(root, a);
  T_NAV_GROUP_vDeleteGroupEX(0);
  ASSERT_TRUE(g_navGroup.has("ask Delete Group?"));
  g_navGroup.askYes();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  U32 sndg = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNDG"), &sndg, nullptr, nullptr));
  EXPECT_EQ(sndg, root);
  ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "The default group will be deleted and reset to Home.");
  EXPECT_FALSE(in(listing(root), a));
}

TEST_F(NavDelete, WhatTheNavigationUsesIsRefused) {
  const U16 g1 = group(root, "G1"), g2 = group(g1, "G2");
  const U16 w1 = wp("W1", g2), w2 = wp("W2", root), w3 = wp("W3", root);
  const U16 r = route("R", {w2, w3}, root);
  navigate({w1, w3});  // shares W3 with R; W1 lies two groups down in G1
  // A route sharing one waypoint with the navigated one.
  highlight(root, r);
  T_NAV_GROUP_vDeleteRouteEX(0);
  NAV_TASK_DOUBLES_Alarms();
  g_navGroup.calls.clear();
  g_navGroup.askYes();
  EXPECT_EQ(click(), "bad");
  EXPECT_TRUE(alarmed("This Route is in use and cannot be deleted"));
  EXPECT_TRUE(in(listing(root), r));
  // A group holding a navigated waypoint at depth.
  highlight(root, g1);
  T_NAV_GROUP_vDeleteGroupEX(0);
  g_navGroup.calls.clear();
  g_navGroup.askYes();
  EXPECT_EQ(click(), "bad");
  EXPECT_TRUE(alarmed("Some of the selected data is in use and cannot be deleted"));
  EXPECT_TRUE(in(listing(root), g1));
  // Selections: with the route refused whole; with the group refused; unrelated ones deleted.
  struct Case {
    std::vector<U16> ids;
    bool refused;
  } cases[] = {{{w2, r}, true}, {{g1}, true}, {{w2}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.size());
    g_NavGroup.u16SelectedCount = static_cast<U16>(c.ids.size());
    for (size_t i = 0; i < c.ids.size(); i++) {
      g_NavGroup.u16SelectedIDs[i] = c.ids[i];
      g_NavGroup.u16SelectedIDParents[i] = root;
    }
    g_navGroup.calls.clear();
    T_NAV_GROUP_vDeleteSelectedItemsEx();
    const std::vector<U16> now = listing(root);
    for (U16 id : c.ids) EXPECT_EQ(in(now, id), c.refused) << id;
    EXPECT_EQ(click(), c.refused ? "bad" : "none");
    EXPECT_EQ(g_NavGroup.GroupMgrMode, c.refused ? MODE_MULTI_SELECT : MODE_BROWSE);
  }
}

TEST_F(NavDelete, TheAllInstancesWalkEndsOnGroupsHoldingEachOtherAndPassesARefusal) {
  const U16 a = group(root, "A"), b = group(a, "B");
  const U16 w = wp("W", a);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, w));
  // B also holds A.
  const U16 bodyLink = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(b))).u16FirstBodyIndex;
  GROUP_BODY body = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(bodyLink)));
  for (U16& item : body.u16Item)
    if (item == 0xFFFF) {
      item = a;
      break;
    }
  GROUP_SLOT slot = {};
  slot.body = body;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(bodyLink, &slot));
  // The root holds W in its shared chain, and W is then marked not shared: the store looks for it
  // in the root's not-shared chain only and refuses the removal there. The walk goes on past the
  // refusal, through the groups holding each other, and ends.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, w));
  T_NAV_TWR_pBank0()[w].bWpNotShared = 1;
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, w);
    EXPECT_TRUE(in(listing(root), w)) << "refused";
    EXPECT_FALSE(in(listing(a), w));
    EXPECT_FALSE(in(listing(b), w));
  }
}

// A waypoint deleted through each of the manager's deletions stays deleted across a start: none
// leaves the record behind without any group reaching it (a start links such a record into the
// default group), also not while the motor is connected, whose deletions are told to the motor
// one waypoint at a time.
TEST_F(NavDelete, ADeletedWaypointStaysDeletedAfterAStart) {
  void (*deleteOne)(U16, U16) = [](U16, U16 w) {
    highlight(g_NavGroup.u16CurrentGroupID, w);
    T_NAV_GROUP_vDeleteWaypointEX(0);
    g_navGroup.askYes();
  };
  const struct {
    const char* name;
    bool motor;
    void (*run)(U16 root, U16 w);
  } paths[] = {
      {"Delete, its one group", false, deleteOne},
      {"Delete, its one group, the motor connected", true, deleteOne},
      {"Delete All Instances, the motor connected", true,
       [](U16, U16 w) {
         highlight(g_NavGroup.u16CurrentGroupID, w);
         T_NAV_GROUP_vDeleteAllInstancesWaypoint(0);
         g_navGroup.askYes();
       }},
      {"the group that holds it, the motor connected", true,
       [](U16 root, U16) {
         highlight(root, g_NavGroup.u16CurrentGroupID);
         T_NAV_GROUP_vDeleteGroupEX(0);
         g_navGroup.askYes();
       }},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vSetup();
    const U16 top = T_NAV_GROUP_DATA_nGetRootGroup();
    const U16 a = group(top, "A");
    const U16 w = wp("GONE", a);
    const U16 kept = wp("KEPT", a);
    H_DATABASE_bUpdateValueU32(FCID("IPUF"), p.motor ? 1 : 0, 2);
    T_NAV_GROUP_bEnterDirectory(a, NAV_GROUP_NO_ITEM);
    g_navGroup.calls.clear();
    p.run(top, w);
    // Power off and on: the motor is not connected at the start.
    H_DATABASE_bUpdateValueU32(FCID("IPUF"), 0, 2);
    NAV_DOUBLES_vRestart();
    std::vector<std::string> names;
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
      const WAYPOINT& x = T_NAV_TWR_pBank0()[i];
      if (x.u8Status == NAV_KIND_SAVED) names.push_back(x.sName);
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "GONE"), 0);
    if (std::string(p.name).find("group that holds") == std::string::npos) {
      EXPECT_EQ(std::count(names.begin(), names.end(), "KEPT"), 1);
    }
    (void)kept;
  }
  H_DATABASE_bUpdateValueU32(FCID("IPUF"), 0, 2);
}

// Every path that takes a record's last link away deletes the record, whatever the menu: after a
// start (the store read back from its files) it is gone and its slot free; what another group
// or route still holds stays. Each path: a group A under the root, the record in it, and a copy of
// the same kind kept elsewhere.
namespace unlinked {
U16 s_track(const char* name, U16 in) {
  static TRACK t;
  std::memset(&t, 0, sizeof t);
  for (int i = 0; i < 3; i++) U_NAV_vAddTrackPoint(&t, POINT{i * 7, i * 3}, static_cast<U16>(i * 10), FALSE);
  const U16 n = T_NAV_nAddTrack(&t, 77, name, FALSE);
  EXPECT_NE(n, NAV_NO_INDEX);
  const U16 link = static_cast<U16>(NAV_LINK_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | n);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, link));
  return link;
}
bool s_trackNamed(const char* name) {
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(i);
    if (t != nullptr && t->u16Count != 0 && std::strcmp(t->sName, name) == 0) return true;
  }
  return false;
}
int s_waypointsNamed(const char* name) {
  int n = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT& x = T_NAV_TWR_pBank0()[i];
    if ((x.u8Status == NAV_KIND_SAVED || x.u8Status == NAV_KIND_MOB) && std::strcmp(x.sName, name) == 0) n++;
  }
  return n;
}
U16 s_rovelo(const char* name, U16 in) {
  static ROVELO r;
  std::memset(&r, 0, sizeof r);
  r.tHeader.nCount = 2;
  r.tHeader.u32DateTime = 88;
  std::strncpy(r.tHeader.sName, name, sizeof r.tHeader.sName);
  r.aTrackPoints[1] = POINT{40, 50};
  const U16 link = static_cast<U16>(NAV_LINK_ROVELO_BASE | T_NAV_u16RoveloAdd(&r));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, link));
  return link;
}
bool s_roveloNamed(const char* name) {
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    const ROVELO* v = T_NAV_TWR_pRoveloSlot(i);
    if (v != nullptr && v->tHeader.nCount != 0 && std::strcmp(v->tHeader.sName, name) == 0) return true;
  }
  return false;
}
bool s_routeNamed(const char* name) {
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r != nullptr && (r->nCount != 0 || r->u32DateTime != 0) && std::strcmp(r->sName, name) == 0) return true;
  }
  return false;
}
bool s_groupNamed(const char* name) {
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT& x = T_NAV_TWR_pBank0()[i];
    if (x.u8Status == NAV_KIND_GROUP_HEADER && std::strcmp(NAV_GroupHeaderOf(&x).sName, name) == 0) return true;
  }
  return false;
}
// One entry of the search results, highlighted, deleted with the confirmation's Yes.
void s_searchDelete(U16 id, U16 parent) {
  g_NavGroup.u16ShowItemsCount = 1;
  g_NavGroup.u16ShowItemIDs[0] = id;
  g_NavGroup.u16ShowCurrentParentID[0] = parent;
  g_NavGroup.u16HighlightIndex = 0;
  g_NavGroup.u16ListCount = 1;
  g_NavGroup.u16ListIDs[0] = id;
  g_NavGroup.u16HighLightSearchResultListIndex = 0;
  T_NAV_GROUP_vSearchDelete();
}
}  // namespace unlinked

class NavUnlinked : public NavDelete {};

TEST_F(NavUnlinked, ARecordWhoseLastLinkGoesIsGoneAfterAStartAndOneStillLinkedStays) {
  using namespace unlinked;
  struct WORLD {
    U16 root, a, w, only, both, r, t, sub, v;
  };
  void (*deleteTrack)(const WORLD&) = [](const WORLD& x) {
    highlight(x.a, x.t);
    T_NAV_GROUP_vDeleteTrackEX(0);
    g_navGroup.askYes();
  };
  bool (*trackGone)(void) = [] { return !s_trackNamed("TRK"); };
  bool (*trackKept)(void) = [] { return s_trackNamed("KEEPTRK"); };
  const struct {
    const char* name;
    bool motor;  // "IPUF": deletions are listed for the motor, which is never told here
    void (*run)(const WORLD&);
    bool (*gone)(void);  // the record deleted, read after the start
    bool (*kept)(void);  // what another group or route still holds
  } paths[] = {
      {"saved track: Delete", false, deleteTrack, trackGone, trackKept},
      {"saved track: Delete All Instances", false,
       [](const WORLD& x) {
         highlight(x.a, x.t);
         T_NAV_GROUP_vDeleteAllInstancesTrack(0);
       },
       [] { return !s_trackNamed("TRK"); }, [] { return s_trackNamed("KEEPTRK"); }},
      {"search results: Delete of a group", false, [](const WORLD& x) { s_searchDelete(x.sub, x.a); },
       [] { return !s_groupNamed("SUB") && s_waypointsNamed("INSUB") == 0; },
       [] { return s_waypointsNamed("BOTH") == 1; }},
      {"search results: Delete of a route", false, [](const WORLD& x) { s_searchDelete(x.r, x.a); },
       [] { return !s_routeNamed("RTE") && s_waypointsNamed("ONLY") == 0; },
       [] { return s_waypointsNamed("BOTH") == 1; }},
      {"search results: Delete of a saved track", false, [](const WORLD& x) { s_searchDelete(x.t, x.a); },
       [] { return !s_trackNamed("TRK"); }, [] { return s_trackNamed("KEEPTRK"); }},
      {"route edit in the data manager: Delete, then Save", false,
       [](const WORLD& x) {
         T_NAV_GROUP_bEnterDirectory(x.a, x.r);
         T_NAV_GROUP_vAddRemoveRoute(0);
         T_NAV_GROUP_bEnterRoute(x.r, x.only);
         T_NAV_GROUP_vRouteEditDelete(0);
         T_NAV_GROUP_vEditRouteDone();
       },
       [] { return s_waypointsNamed("ONLY") == 0; }, [] { return s_waypointsNamed("BOTH") == 1 && s_routeNamed("RTE"); }},
      {"route edit in the data manager: Delete, then discarded", false,
       [](const WORLD& x) {
         T_NAV_GROUP_bEnterDirectory(x.a, x.r);
         T_NAV_GROUP_vAddRemoveRoute(0);
         T_NAV_GROUP_bEnterRoute(x.r, x.only);
         T_NAV_GROUP_vRouteEditDelete(0);
         T_NAV_GROUP_vDiscardRouteEdit();
       },
       [] { return true; },
       [] {
         for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
           const ROUTE* r = T_NAV_pGetRoute(i);
           if (r != nullptr && std::strcmp(r->sName, "RTE") == 0)
             return r->nCount == 2 && s_waypointsNamed("ONLY") == 1 && std::strcmp(T_NAV_TWR_pBank0()[r->anWaypoint[0]].sName, "ONLY") == 0;
         }
         return false;
       }},
      {"Delete of one occurrence (waypoint)", false,
       [](const WORLD& x) {
         highlight(x.a, x.w);
         T_NAV_GROUP_vDeleteWaypointEX(0);
         g_navGroup.askYes();
       },
       [] { return s_waypointsNamed("GONE") == 0; }, [] { return s_waypointsNamed("BOTH") == 1; }},
      {"search results: Delete of a recorded track, the motor connected", true,
       [](const WORLD& x) { s_searchDelete(x.v, x.a); },
       [] { return !s_roveloNamed("ROV"); }, [] { return s_roveloNamed("KEEPROV"); }},
      {"saved track: Delete, the motor connected", true, deleteTrack, trackGone, trackKept},
      {"Select Multiple > Delete", false,
       [](const WORLD& x) {
         g_NavGroup.u16SelectedCount = 2;
         g_NavGroup.u16SelectedIDs[0] = x.w;
         g_NavGroup.u16SelectedIDParents[0] = x.a;
         g_NavGroup.u16SelectedIDs[1] = x.t;
         g_NavGroup.u16SelectedIDParents[1] = x.a;
         T_NAV_GROUP_vDeleteSelectedItemsEx();
       },
       [] { return s_waypointsNamed("GONE") == 0 && !s_trackNamed("TRK"); },
       [] { return s_waypointsNamed("BOTH") == 1 && s_trackNamed("KEEPTRK"); }},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vSetup();
    WORLD x = {};
    x.root = T_NAV_GROUP_DATA_nGetRootGroup();
    x.a = group(x.root, "A");
    x.w = wp("GONE", x.a);
    // ONLY is held by the route alone; BOTH by the route and group A.
    WAYPOINT only = {};
    only.u8Status = NAV_KIND_SAVED;
    only.u32DateTime = 5;
    only.pt = {300, 400};
    std::strncpy(only.sName, "ONLY", sizeof only.sName);
    x.only = T_NAV_u16WaypointAdd(&only, TRUE, FALSE);
    x.both = wp("BOTH", x.a);
    x.r = route("RTE", {x.only, x.both}, x.a);
    x.t = s_track("TRK", x.a);
    x.sub = group(x.a, "SUB");
    wp("INSUB", x.sub);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(x.sub, x.both));
    s_track("KEEPTRK", x.root);
    x.v = s_rovelo("ROV", x.a);
    s_rovelo("KEEPROV", x.root);
    H_DATABASE_bUpdateValueU32(FCID("IPUF"), p.motor ? 1 : 0, 2);
    ASSERT_EQ(s_waypointsNamed("ONLY"), 1) << "held by the route";
    T_NAV_GROUP_bEnterDirectory(x.a, NAV_GROUP_NO_ITEM);
    g_navGroup.calls.clear();
    p.run(x);
    // A motor connected stays connected at the start (the simulator's does), and is never told:
    // what was listed for it must not outlive the start.
    NAV_DOUBLES_vRestart();
    H_DATABASE_bUpdateValueU32(FCID("IPUF"), 0, 2);
    EXPECT_TRUE(p.gone());
    EXPECT_TRUE(p.kept());
    // Nothing of the world came back loose into Home.
    const std::vector<U16> home = listing(x.root);
    for (U16 id : home) EXPECT_TRUE(NAV_bIsGroupLink(id) || NAV_bIsTrackLink(id) || NAV_bIsRoveloLink(id)) << std::hex << id;
  }
}

// A record saved whose link was not (a reset between the two writes) is kept at the next start,
// linked into the default group: the store deletes only what an operation unlinked.
TEST_F(NavUnlinked, ARecordSavedWithoutItsLinkIsKeptAtTheNextStart) {
  using namespace unlinked;
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 5;
  w.pt = {100, 200};
  std::strncpy(w.sName, "SAVED", sizeof w.sName);
  const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  ASSERT_NE(slot, NAV_NO_INDEX);
  static TRACK t;
  std::memset(&t, 0, sizeof t);
  U_NAV_vAddTrackPoint(&t, POINT{1, 2}, 0, FALSE);
  ASSERT_NE(T_NAV_nAddTrack(&t, 77, "LOOSE", FALSE), NAV_NO_INDEX);
  NAV_DOUBLES_vRestart();
  EXPECT_EQ(s_waypointsNamed("SAVED"), 1);
  EXPECT_TRUE(s_trackNamed("LOOSE"));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(slot));
}

// A test program started by hand from a folder holding the unit's board ("board", the one
// scripts/run starts the unit on), without TOLVIN_BOARD, leaves that board's store alone: a
// fresh store emptied it before, and the unit found its waypoints gone at the next start.
TEST(NavUnlinkedByHand, ATestProgramStartedWithoutABoardLeavesTheUnitsBoardAlone) {
  namespace fs = std::filesystem;
  const char* tmp = std::getenv("TEST_TMPDIR");
  const fs::path folder = fs::absolute(fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) /
                                       ("by-hand-" + std::to_string(getpid())));
  const fs::path kept = folder / "board/usr/tolvin/wpts/3";
  fs::remove_all(folder);
  fs::create_directories(kept.parent_path());
  std::ofstream(kept) << "the unit's waypoint";
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  // A bare "TOLVIN_BOARD" takes it out of the child's environment.
  const ChildResult r = TEST_RunProgram(
      {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" --gtest_filter=NavUnlinked.ARecordSavedWithoutItsLinkIsKeptAtTheNextStart",
       folder.string(), exe},
      {"TOLVIN_BOARD"}, 300000);
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0) << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  std::ifstream in(kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the unit's waypoint");
  fs::remove_all(folder);
}

}  // namespace
