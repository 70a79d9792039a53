// The group tree: group slots, links and chains, the in-group tests, the collector and the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/h_database.h"
#include "nav/nav_records.h"
#include "nav/t_nav_group_data.h"
#include "nav/t_nav_nvram_movinand.h"
#include "nav/t_nav_twr.h"
#include "nav/t_nav_twr_group.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

WAYPOINT* s_bank(void) { return T_NAV_TWR_pBank0(); }
std::string s_file(U32 slot) { return NAV_DOUBLES_Root() + "/wpts/" + std::to_string(slot); }

U16 s_addWp(bool notShared, const char* name, U8 kind = NAV_KIND_SAVED, U32 date = 1) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.bWpNotShared = notShared ? 1 : 0;
  w.u32DateTime = date;
  w.pt = {100, 200};
  std::strncpy(w.sName, name, sizeof w.sName);
  return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
}

U16 s_newGroup(U16 parent, const char* name, bool notShared = false, bool hide = false) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.bWpNotShared = notShared ? 1 : 0;
  h.bHide = hide ? 1 : 0;
  h.u32DateTime = 7;
  h.u16ParentIndex = NAV_NO_INDEX;
  h.u16FirstBodyIndex = NAV_NO_INDEX;
  std::strncpy(h.sName, name, sizeof h.sName);
  const U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (link != NAV_NO_INDEX && parent != NAV_NO_INDEX) EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, link));
  return link;
}

GROUP_HEADER s_header(U16 link) { return NAV_GroupHeaderOf(&s_bank()[NAV_u32GroupSlotOf(link)]); }
GROUP_BODY s_body(U16 link) { return NAV_GroupBodyOf(&s_bank()[NAV_u32GroupSlotOf(link)]); }

// A slot written by hand as 28 little-endian bytes (memory only).
void s_put(U32 slot, const Bytes& bytes) {
  ASSERT_EQ(bytes.size(), 28u);
  NAV_vWaypointFromBytes(bytes.data(), &s_bank()[slot]);
}
Bytes s_headerBytes(U8 status, U16 parent, U16 first, const std::string& name) {
  Bytes b = {status, 0, 0, 0, 7, 0, 0, 0};
  navgen::Put16(b, parent);
  navgen::Put16(b, 0);
  navgen::Put16(b, first);
  navgen::Put16(b, 0);
  navgen::PutName(b, name, 12);
  return b;
}
Bytes s_bodyBytes(U8 status, U16 next, std::vector<U16> items) {
  Bytes b = {status, 0};
  navgen::Put16(b, next);
  items.resize(12, 0xFFFF);
  for (U16 i : items) navgen::Put16(b, i);
  return b;
}

ROUTE s_route(bool notShared, std::vector<U16> points, U32 date = 9) {
  ROUTE r = {};
  r.nCount = static_cast<U32>(points.size());
  r.bRtNotShared = notShared ? 1 : 0;
  r.u32DateTime = date;
  std::strncpy(r.sName, "R", sizeof r.sName);
  for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
  return r;
}

class NavGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStoreWithGroups(3);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
  }
  void TearDown() override {
    H_DATABASE_vDeleteEntry(FCID("SLNG"));
    H_DATABASE_vDeleteEntry(FCID("IPUF"));
    T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  }
  U16 root = NAV_NO_INDEX;
};

// ---------------------------------------------------------------- group slots
TEST_F(NavGroups, FreshTreeFilesWrittenByHand) {
  EXPECT_EQ(root, 0xC000);
  const Bytes head = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff,
                      0x00, 0x00, 0x01, 0xc0, 0x00, 0x00, 0x48, 0x6f, 0x6d, 0x65, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes body = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0x01, 0x00, 0x11, 0x00, 0xff, 0xcf};
  Bytes lock = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0xb7, 0x0b, 0x91, 0x00, 0xff, 0xff};
  for (int i = 0; i < 24; i++) {
    body.push_back(0xff);
    lock.push_back(0xff);
  }
  EXPECT_EQ(navgen::ReadFile(s_file(0)), head);
  EXPECT_EQ(navgen::ReadFile(s_file(1)), body);
  EXPECT_EQ(navgen::ReadFile(s_file(2999)), lock);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(NAV_DOUBLES_Root() + "/wpts")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3u);
  U32 sndg = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNDG"), &sndg, nullptr, nullptr));
  EXPECT_EQ(sndg, 0xC000u);
}

TEST_F(NavGroups, AllocatedSlotIsReservedAndTheBoundsMove) {
  const U16 shared = T_NAV_nAllocGroupSlot(FALSE), locked = T_NAV_nAllocGroupSlot(TRUE);
  ASSERT_EQ(shared, 0xC002);
  ASSERT_EQ(locked, 0xC000 + 2998);
  for (U16 link : {shared, locked}) {
    U8 bytes[28];
    NAV_vWaypointToBytes(&s_bank()[link & 0xFFF], bytes);
    EXPECT_EQ(bytes[0], 63);
    for (int i = 1; i < 28; i++) EXPECT_EQ(bytes[i], 0) << i;
  }
  S32 maxShare = 0, minLock = 0;
  T_NAV_TWR_vGetSeparators(&maxShare, &minLock, nullptr);
  EXPECT_GE(maxShare, 2);
  EXPECT_LE(minLock, 2998);
}

TEST_F(NavGroups, SeparatorSlotIsNeverReturned) {
  // Shared half full up to the separator: the first free slot is the separator itself.
  for (U32 s = 2; s < 1499; s++) s_bank()[s].u8Status = NAV_KIND_SAVED;
  T_NAV_TWR_vSetSeparators(1498, 2999, 1499);
  EXPECT_EQ(T_NAV_nAllocGroupSlot(FALSE), 0xFFFF);
  EXPECT_EQ(s_bank()[1499].u8Status, NAV_KIND_FREE);
  // With the separator off, a shared allocation never takes slot 0 and a not-shared one never 2999.
  NAV_DOUBLES_vFreshStore(3);
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  EXPECT_EQ(T_NAV_nAllocGroupSlot(FALSE), 0xFFFF);
  EXPECT_EQ(T_NAV_nAllocGroupSlot(TRUE), 0xFFFF);
  EXPECT_EQ(s_bank()[0].u8Status, NAV_KIND_FREE);
  EXPECT_EQ(s_bank()[2999].u8Status, NAV_KIND_FREE);
}

TEST_F(NavGroups, FreeTouchesOnlyGroupSlots) {
  const U16 wp = s_addWp(false, "W");
  ASSERT_EQ(wp, 2);
  T_NAV_vFreeGroupSlot(static_cast<U16>(0xC000 + wp));
  EXPECT_EQ(s_bank()[wp].u8Status, NAV_KIND_SAVED);
  EXPECT_TRUE(navgen::Exists(s_file(wp)));
  const U16 reserved = T_NAV_nAllocGroupSlot(FALSE);
  const U32 slot = reserved & 0xFFF;
  navgen::WriteFile(s_file(slot), navgen::File(147984, 2, 3, static_cast<U16>(slot), s_bodyBytes(0x11, 0xFFFF, {})));
  T_NAV_vFreeGroupSlot(reserved);
  EXPECT_EQ(s_bank()[slot].u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(navgen::Exists(s_file(slot)));
}

TEST_F(NavGroups, SetGroupSlotRefusesASelfLinkAndWritesTheShareLockSlot) {
  const U16 link = T_NAV_nAllocGroupSlot(FALSE);
  GROUP_SLOT slot;
  NAV_vGroupBodyFromBytes(s_bodyBytes(0x11, link, {2}).data(), &slot.body);
  EXPECT_FALSE(T_NAV_bSetGroupSlot(link, &slot));
  EXPECT_EQ(s_bank()[link & 0xFFF].u8Status, NAV_KIND_GROUP_RESERVED);
  ASSERT_FALSE(g_navSeams.calls.empty());
  EXPECT_EQ(g_navSeams.calls.back(), "note Set Group Slot ERR: SLOT LINK ITSELF !!! 2");
  EXPECT_FALSE(T_NAV_bSetGroupSlot(0x4005, &slot));
  EXPECT_EQ(g_navSeams.calls.back(), "note Set Group Slot ERR: SLOT INDEX INVALID !!! 2");
  NAV_vGroupBodyFromBytes(s_bodyBytes(0x91, 0xFFFF, {0x0BB0}).data(), &slot.body);
  EXPECT_TRUE(T_NAV_bSetGroupSlot(0xCFFF, &slot));
  EXPECT_EQ(s_body(0xCFFF).u16Item[0], 0x0BB0);
  const Bytes file = navgen::ReadFile(s_file(2999));
  ASSERT_EQ(file.size(), 36u);
  EXPECT_EQ(file[12], 0xB0);
  EXPECT_EQ(file[13], 0x0B);
}

TEST_F(NavGroups, FindInGroupWidensAStoredName) {
  const U16 wp = s_addWp(false, "AB");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, wp));
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 23, P_NORMAL);
  WAYPOINT wanted = s_bank()[wp];
  std::memset(wanted.sName, 0, sizeof wanted.sName);
  wanted.sName[1] = 'A';
  wanted.sName[3] = 'B';
  EXPECT_EQ(std::memcmp(s_bank()[wp].sName, "AB", 3), 0);  // 8-bit until searched
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &wanted, root), wp);
  EXPECT_EQ(s_bank()[wp].sName[1], 'A');
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(0xFFFF, wp));
  EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(root, wp));
}

// ---------------------------------------------------------------- tree
TEST_F(NavGroups, LinksLandInTheirChains) {
  const U16 ns = s_addWp(true, "N"), sh = s_addWp(false, "S");
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, ns));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, sh));
  EXPECT_EQ(s_body(0xCFFF).u16Item[0], ns);
  EXPECT_EQ(s_body(0xC001).u16Item[0], sh);
  // The same link again: refused, nothing written.
  const auto before = std::filesystem::last_write_time(s_file(1));
  const Bytes bytes = navgen::ReadFile(s_file(1));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root, sh));
  EXPECT_EQ(navgen::ReadFile(s_file(1)), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(s_file(1)), before);
  // The root is an item of no group; an absent link is not removed.
  const U16 g = s_newGroup(root, "G");
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, root));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLink(g, sh));
  EXPECT_EQ(s_header(g).u16ParentIndex, root);
}

TEST_F(NavGroups, ThirteenthItemGetsASecondBodyAndItsRemovalFreesIt) {
  struct Case {
    bool isRoot;
    U16 newNext;   // next link of the new body
    U16 firstNext;  // first body's next link once the second body is freed
  };
  for (const Case& c : {Case{false, 0xFFFF, 0xFFFF}, Case{true, 0xCFFF, 0xCFFF}}) {
    SetUp();
    const U16 g = c.isRoot ? root : s_newGroup(root, "G");
    std::vector<U16> items;
    for (int i = 0; i < 13; i++) {
      items.push_back(s_addWp(false, ("W" + std::to_string(i)).c_str()));
      ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, items.back())) << i;
    }
    const U16 first = s_header(g).u16FirstBodyIndex;
    const U16 second = s_body(first).u16NextIndex;
    ASSERT_TRUE(NAV_bIsGroupLink(second)) << c.isRoot;
    EXPECT_EQ(s_body(second).u16Item[0], items[12]);
    EXPECT_EQ(s_body(second).u16NextIndex, c.newNext);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(g, items[12]));
    if (c.isRoot) {
      // The root's last shared body (next 0xCFFF) stays.
      EXPECT_EQ(s_bank()[second & 0xFFF].u8Status, NAV_KIND_GROUP_BODY);
    } else {
      EXPECT_EQ(s_bank()[second & 0xFFF].u8Status, NAV_KIND_FREE);
      EXPECT_FALSE(navgen::Exists(s_file(second & 0xFFF)));
      EXPECT_EQ(s_body(first).u16NextIndex, c.firstNext);
    }
  }
  // The last item of slot 2999 leaves the share-lock body in place.
  SetUp();
  const U16 ns = s_addWp(true, "N");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, ns));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, ns));
  EXPECT_EQ(s_bank()[2999].u8Status, NAV_KIND_GROUP_BODY);
  EXPECT_EQ(s_bank()[1].u8Status, NAV_KIND_GROUP_BODY);
}

TEST_F(NavGroups, RoutePoints) {
  const U16 sh = s_addWp(false, "A"), other = s_addWp(false, "B"), ns = s_addWp(true, "N");
  ROUTE r = s_route(false, {});
  const U16 n = T_NAV_nAddRoute(&r);
  ASSERT_NE(n, 0xFFFF);
  const U16 link = static_cast<U16>(0x8800 | n);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(link, sh));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(link, sh));  // equal to the last point
  // A not-shared waypoint goes in as a shared copy.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(link, ns));
  const U16 copy = T_NAV_pGetRoute(n)->anWaypoint[1];
  EXPECT_NE(copy, ns);
  EXPECT_EQ(s_bank()[copy].bWpNotShared, 0);
  EXPECT_EQ(s_bank()[copy].u32DateTime, s_bank()[ns].u32DateTime);
  for (int i = 2; i < 50; i++) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(link, i % 2 ? sh : other)) << i;
  EXPECT_EQ(T_NAV_pGetRoute(n)->nCount, 50u);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(link, sh == T_NAV_pGetRoute(n)->anWaypoint[49] ? other : sh));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(link, copy));
  EXPECT_EQ(T_NAV_pGetRoute(n)->nCount, 49u);
}

TEST_F(NavGroups, DeletedGroupFreesNestedHeadersAndItemsWaitForTheCollection) {
  const U16 a = s_newGroup(root, "A"), b = s_newGroup(a, "B"), c = s_newGroup(b, "C");
  const U16 wp = s_addWp(false, "W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(c, wp));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(a));
  for (U16 g : {a, b, c}) EXPECT_EQ(s_bank()[g & 0xFFF].u8Status, NAV_KIND_FREE) << std::hex << g;
  EXPECT_EQ(s_bank()[wp].u8Status, NAV_KIND_SAVED);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bDeleteGroup(a));
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  EXPECT_EQ(s_bank()[wp].u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(navgen::Exists(s_file(wp)));
  // The root's place naming A was blanked.
  const GROUP_BODY rootBody = s_body(0xC001);
  EXPECT_EQ(std::count(std::begin(rootBody.u16Item), std::end(rootBody.u16Item), a), 0);
}

TEST_F(NavGroups, Visibility) {
  const U16 hidden = s_newGroup(root, "H", false, true), inner = s_newGroup(hidden, "I");
  const U16 shown = s_newGroup(root, "S");
  const U16 deep = s_addWp(false, "D"), both = s_addWp(false, "B"), point = s_addWp(false, "P");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(inner, deep));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(inner, both));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shown, both));
  ROUTE r = s_route(false, {point});
  r.bHide = 1;
  const U16 n = T_NAV_nAddRoute(&r);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shown, static_cast<U16>(0x8800 | n)));
  struct Case {
    U16 link;
    bool any, visible;
  } cases[] = {{deep, true, false}, {both, true, true}, {point, true, false}, {static_cast<U16>(s_addWp(false, "X")), false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsInAnyGroup(c.link), c.any) << c.link;
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(c.link), c.visible) << c.link;
  }
}

TEST_F(NavGroups, SearchGivesUpAfterItsStepLimit) {
  // 300 bodies of twelve places naming a route of 50 points: the wanted link sits in the last
  // body, beyond 99,999 steps.
  ROUTE r = s_route(false, std::vector<U16>(50, 2));
  s_addWp(false, "P");
  const U16 n = T_NAV_nAddRoute(&r);
  const U16 target = s_addWp(false, "T");
  for (U32 i = 0; i < 300; i++) {
    const U32 slot = 10 + i;
    const U16 next = i + 1 < 300 ? static_cast<U16>(0xC000 + slot + 1) : 0xFFFF;
    std::vector<U16> items(12, static_cast<U16>(0x8800 | n));
    if (i == 299) items[11] = target;
    s_put(slot, s_bodyBytes(0x11, next, items));
  }
  s_put(9, s_headerBytes(0x10, root, 0xC00A, "BIG"));
  GROUP_BODY b = s_body(0xC001);
  b.u16Item[0] = 0xC009;
  s_bank()[1].u8Status = NAV_KIND_GROUP_BODY;
  std::memcpy(&s_bank()[1], &b, sizeof b);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(target));
  // Within the limit the same search succeeds.
  s_put(10, s_bodyBytes(0x11, 0xFFFF, {target}));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(target));
}

}  // namespace
