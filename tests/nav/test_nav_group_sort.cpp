// The data manager's sorting: the six orders over a listing, the name orders' rules of case and
// prefixes, the icon order's kinds and names, distances (units, no fix, nested groups, empty
// routes), the root group's own id leaving a list, and groups that hold each other.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/tree/t_nav_group_sort.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "support/nav_group_doubles.h"

namespace {

// Shared fixture. The static helpers write items straight into the stores and return the id each
// kind has in a listing, so a test can build a mixed list, pass it to sorted() and compare ids.
// The stores, the listing and the database are global state, so results depend on what was set
// before each call.
class NavSort : public ::testing::Test {
 protected:
  // English selects one-byte names. Dropping SUDS, ILAT and ILON leaves no unit setting and no
  // boat position, which is the baseline the distance test measures against. The root is read last
  // because the fresh store replaces the earlier one.
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    H_DATABASE_vDeleteEntry(FCID("SUDS"));
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    H_DATABASE_vDeleteEntry(FCID("ILON"));
    root = T_NAV_GROUP_DATA_nGetRootGroup();
  }
  // The returned index serves unchanged as the list id. strncpy fills the whole field, so a name
  // as long as sName would end without a terminator; the names used here are short.
  static U16 wp(const char* name, U8 icon = 0, POINT pt = {1000, 1000}, U32 date = 5) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = icon;
    w.u32DateTime = date;
    w.pt = pt;
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
  // The parent index in the header does not list the group under its parent, so the link is added
  // as a second step. 0xFFFF means no body yet. The checks are EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  static U16 group(U16 parent, const char* name) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = 0xFFFF;
    h.u32DateTime = 9;
    std::strcpy(h.sName, name);
    const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_NE(grp, 0xFFFF);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, grp));
    return grp;
  }
  // The id is the store index with 0x8800 set, so index 2 gives 0x8802. The number of points is
  // not checked against the size of anWaypoint.
  static U16 route(const char* name, std::vector<U16> pts) {
    ROUTE r = {};
    r.nCount = static_cast<U32>(pts.size());
    r.u32DateTime = 11;
    std::strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < pts.size(); i++) r.anWaypoint[i] = pts[i];
    return static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
  }
  // A track id carries the unit id between the 0x8000 bit and the slot, so it counts as this
  // unit's own only while that unit id stays the same.
  static U16 track(const char* name) {
    auto t = std::make_unique<TRACK>();
    std::memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = 2;
    const U16 slot = T_NAV_nAddTrack(t.get(), 1700000000, name, FALSE);
    return static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
  }
  // The record is filled in place, without an add call. Slot 1 gives id 0x4C01, and the date 3 is
  // the oldest of the helpers' fixed dates.
  static U16 rovelo(U32 slot, const char* name) {
    ROVELO* v = T_NAV_TWR_pRoveloSlot(slot);
    v->tHeader.nCount = 1;
    v->tHeader.u32DateTime = 3;
    std::strncpy(v->tHeader.sName, name, sizeof v->tHeader.sName);
    v->aTrackPoints[0] = POINT{5000, 5000};
    return static_cast<U16>(0x4C00 | slot);
  }
  // The result is read back with the count in g_NavGroup, not with ids.size(), because sorting can
  // shorten the list when it drops the root.
  static std::vector<U16> sorted(std::vector<U16> ids, SORTBY_ORDER o) {
    for (size_t i = 0; i < ids.size(); i++) g_NavGroup.u16ListIDs[i] = ids[i];
    g_NavGroup.u16ListCount = static_cast<U16>(ids.size());
    T_NAV_GROUP_vSortByOrder(o);
    return std::vector<U16>(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
  }
  static double dist(POINT p) {
    FLOAT d = 0;
    T_NAV_GROUP_vCalDistance(p, &d);
    return d;
  }
  U16 root = 0xFFFF;
};

// A to Z goes by character code, so "Bob" (B is 0x42) comes before "alice" (a is 0x61). Z to A
// folds case first, so "Bob" leads there too. Names equal but for case fall back to the codes:
// "lake" leads "Lake" in Z to A, whichever was added first.
TEST_F(NavSort, TheNameOrdersCaseAndPrefixes) {
  struct Case {
    const char *a, *b;
    SORTBY_ORDER order;
    const char* first;
  } cases[] = {
      {"alice", "Bob", SORTBY_ATOZ, "Bob"},      {"alice", "Bob", SORTBY_ZTOA, "Bob"},
      {"Lake", "lake", SORTBY_ZTOA, "lake"},     {"lake", "Lake", SORTBY_ZTOA, "lake"},
      {"lake", "Lake", SORTBY_ATOZ, "Lake"},     {"Dock", "Dock 2", SORTBY_ZTOA, "Dock 2"},
      {"Dock 2", "Dock", SORTBY_ZTOA, "Dock 2"}, {"Dock 2", "Dock", SORTBY_ATOZ, "Dock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "/" + c.b + " order " + std::to_string(c.order));
    // Each case starts from an empty store, so waypoints of earlier cases cannot affect the new
    // ones.
    NAV_GROUP_DOUBLES_vFresh();
    const U16 a = wp(c.a), b = wp(c.b);
    const std::vector<U16> got = sorted({a, b}, c.order);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[got[0]].sName), c.first);
  }
}

TEST_F(NavSort, ZToAInTheSixteenBitLanguagesComparesCharacters) {
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_JAPANESE, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  // Builds a name of two-byte characters, high byte first: "a" becomes 00 61, and an extra of
  // 0x30A2 is appended as 30 A2. The zero high bytes come from the cleared record.
  auto wide = [](const char* ascii, U32 extra) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5;
    w.pt = {10, 10};
    U32 i = 0;
    for (; ascii[i] != 0 && 2 * i + 1 < sizeof w.sName; i++) w.sName[2 * i + 1] = ascii[i];
    if (extra != 0 && 2 * i + 1 < sizeof w.sName) {
      w.sName[2 * i] = static_cast<char>(extra >> 8);
      w.sName[2 * i + 1] = static_cast<char>(extra & 0xFF);
    }
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  };
  // Characters past the Latin ones count, capitals fold, a longer name goes before its prefix.
  const U16 abKana = wide("ab", 0x30A2), ab = wide("ab", 0), a = wide("a", 0), B = wide("B", 0);
  EXPECT_EQ(sorted({a, ab, B, abKana}, SORTBY_ZTOA), (std::vector<U16>{B, abKana, ab, a}));
  const U16 lake = wide("lake", 0), Lake = wide("Lake", 0);
  EXPECT_EQ(sorted({Lake, lake}, SORTBY_ZTOA), (std::vector<U16>{lake, Lake}));
  // The language is global, so it is put back for tests that run later. The database entry must be
  // written before the update call that picks it up.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
  U_WSTRING_vUpdateCurrentLanguage();
}

TEST_F(NavSort, TheIconOrderReadsKindsThenIconsDownThenNames) {
  const U16 pier = wp("Pier", 7), camp = wp("Camp", 7), w82 = wp("Top", 82), w0 = wp("Zero", 0);
  const U16 g = group(root, "G"), r = route("R", {pier}), t = track("TR");
  const U16 t2 = rovelo(0, "T2"), t1 = rovelo(1, "T1");
  // T1 leads T2 although it has the higher slot and is listed later, so names decide there. Among
  // waypoints icon 82 comes before 7 and 7 before 0, and the two with icon 7 go by name, Camp
  // before Pier.
  EXPECT_EQ(sorted({w0, pier, g, t2, camp, r, w82, t, t1}, SORTBY_ICON),
            (std::vector<U16>{t1, t2, t, r, g, w82, camp, pier, w0}));
  // Newest and oldest by date (groups 9, routes 11, waypoints 5, recorded tracks 3).
  const std::vector<U16> newest = sorted({w0, g, r, t1}, SORTBY_NEWEST);
  EXPECT_EQ(newest.front(), r);
  EXPECT_EQ(newest.back(), t1);
  EXPECT_EQ(sorted({r, t1, g}, SORTBY_OLDEST), (std::vector<U16>{t1, g, r}));
}

TEST_F(NavSort, DistancesUnitsAndKindsAtTheEnds) {
  // Without a fix every distance is measured from 0 N 0 E.
  const POINT near = {2000, 0}, far = {40000, 30000};
  // Both values are taken without a unit setting and serve as the reference for the later checks,
  // so they must be read before ILAT, ILON or SUDS is set.
  const double dNear = dist(near), dFar = dist(far);
  EXPECT_GT(dNear, 0.0);
  EXPECT_GT(dFar, dNear);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 2000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0, 2);
  EXPECT_NEAR(dist(near), 0.0, 1e-9) << "from the boat once it is valid";
  // Removing the latitude alone is enough to lose the fix. ILON still holds 2000, yet the checks
  // below expect distances from 0 N 0 E again.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  // Units: statute miles and kilometres by their factors.
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_STAT_MILES, 2);
  EXPECT_NEAR(dist(far), dFar * 1.15078, dFar * 1e-9);
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_KM, 2);
  EXPECT_NEAR(dist(far), dFar * 1.852, dFar * 1e-9);
  // Back to the default unit, or the group distance below would not match dFar.
  H_DATABASE_vDeleteEntry(FCID("SUDS"));
  // Beyond 80 degrees of latitude: the far-away key.
  EXPECT_EQ(dist(POINT{0, 20000000}), NAV_GROUP_FAR_AWAY);
  // Kinds: empty groups and saved tracks first, empty routes last; a nested group's farthest
  // waypoint gives its parent at least that distance.
  const U16 wNear = wp("N", 0, near), wFar = wp("F", 0, far);
  const U16 empty = group(root, "E"), parent = group(root, "P"), child = group(parent, "C");
  // The far waypoint sits only in the child and the near one in the parent, so the parent reaches
  // dFar only if the walk goes down into nested groups and keeps the maximum.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(child, wFar));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, wNear));
  FLOAT dParent = 0;
  T_NAV_GROUP_vCalGroupDistance(parent, &dParent);
  EXPECT_NEAR(dParent, dFar, 1e-6);
  const U16 t = track("TR"), none = route("Empty", {}), rt = route("R", {wFar, wNear});
  const std::vector<U16> got = sorted({none, wFar, rt, parent, wNear, t, empty}, SORTBY_DISTANCE);
  ASSERT_EQ(got.size(), 7u);
  // The empty group and the track share the lowest key, so either order is accepted.
  EXPECT_TRUE((got[0] == empty && got[1] == t) || (got[0] == t && got[1] == empty));
  EXPECT_EQ(got.back(), none);
  EXPECT_EQ(got[got.size() - 2], parent) << "as far as its nested waypoint, listed after it";
}

TEST_F(NavSort, TheRootLeavesAnyListAndAnEmptyListStaysEmpty) {
  EXPECT_TRUE(sorted({}, SORTBY_ATOZ).empty());
  const U16 a = wp("A");
  for (SORTBY_ORDER o : {SORTBY_ATOZ, SORTBY_ZTOA, SORTBY_NEWEST, SORTBY_OLDEST, SORTBY_DISTANCE, SORTBY_ICON}) {
    SCOPED_TRACE(o);
    // The root goes in twice, as its full link and with the top two bits masked off. Both forms
    // must go, leaving one id of three.
    EXPECT_EQ(sorted({root, a, static_cast<U16>(root & 0x3FFF)}, o), (std::vector<U16>{a}));
  }
}

TEST_F(NavSort, AnItemOfNoKnownKindKeepsTheLargestKey) {
  const U16 a = wp("A", 5), b = wp("B", 6);
  // A track id of a different unit. The mask keeps the sum from running into bit 0x0800, which
  // would turn the id into a route: unit 0x7C0 plus 0x40 is 0x800, masked to 0, giving 0x8001.
  const U16 foreign = static_cast<U16>(0x8000 | ((T_NAV_GROUP_DATA_u16Getu7UnitID() + 0x40) & 0x17C0) | 1);
  // The largest key puts the item last in the ascending orders and first in the descending ones.
  // In each call it starts away from the end where it is expected.
  EXPECT_EQ(sorted({foreign, a, b}, SORTBY_ATOZ).back(), foreign);
  EXPECT_EQ(sorted({a, foreign, b}, SORTBY_ZTOA).front(), foreign);
  EXPECT_EQ(sorted({a, b, foreign}, SORTBY_NEWEST).front(), foreign);
  EXPECT_EQ(sorted({foreign, a, b}, SORTBY_OLDEST).back(), foreign);
  EXPECT_EQ(sorted({foreign, a, b}, SORTBY_DISTANCE).back(), foreign);
  EXPECT_EQ(sorted({a, b, foreign}, SORTBY_ICON).front(), foreign);
}

TEST_F(NavSort, GroupsHoldingEachOtherAndALoopOfBodiesEndTheDistanceWalk) {
  const U16 a = group(root, "A"), b = group(a, "B");
  const U16 w = wp("W", 0, POINT{30000, 30000}), v = wp("V", 0, POINT{100, 100});
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, w));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(a, v));
  auto firstBody = [](U16 grp) {
    return NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(grp))).u16FirstBodyIndex;
  };
  // Read only after the links above were added, since a new group has no body until its first item
  // arrives.
  const U16 ba = firstBody(a), bb = firstBody(b);
  // B holds A as well, and the two first bodies lead into each other.
  GROUP_BODY bodyB = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(bb)));
  // Only the first free place is taken, so the link to W stays in B's body.
  for (U16& item : bodyB.u16Item)
    if (item == 0xFFFF) {
      item = a;
      break;
    }
  bodyB.u16NextIndex = ba;
  GROUP_BODY bodyA = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(ba)));
  bodyA.u16NextIndex = bb;
  GROUP_SLOT slot = {};
  slot.body = bodyB;
  // The edited bodies are copies, so the loop exists only once both have been written back to
  // their slots.
  ASSERT_TRUE(T_NAV_bSetGroupSlot(bb, &slot));
  slot.body = bodyA;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(ba, &slot));
  // Starting from either group the walk must stop and still reach W, which is farther than V, so
  // both give the same distance.
  for (U16 grp : {a, b}) {
    SCOPED_TRACE(grp);
    FLOAT d = 0;
    T_NAV_GROUP_vCalGroupDistance(grp, &d);
    EXPECT_NEAR(d, dist(POINT{30000, 30000}), 1e-6);
  }
  EXPECT_EQ(sorted({a, b, w}, SORTBY_DISTANCE).size(), 3u);
}

}  // namespace
