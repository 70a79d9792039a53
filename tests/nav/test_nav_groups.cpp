// The group tree: group slots, links and chains, the in-group tests, the collector and the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_track.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "support/service_fixture.h"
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
  bool linked = false;
  const U16 link = NAV_DOUBLES_u16NewGroup(parent, name, notShared, hide, &linked);
  if (link != NAV_NO_INDEX && parent != NAV_NO_INDEX) {
    EXPECT_TRUE(linked);
  }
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
    NAV_DOUBLES_vFreshStore(3);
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
  // With the separator off, a shared allocation never takes slot 0 and a not-shared one never
  // 2999: the root group's header, body and not-shared body freed, both are the first free slots.
  NAV_DOUBLES_vFreshStore(3);
  for (U16 link : {0xC000, 0xC001, 0xCFFF}) T_NAV_vFreeGroupSlot(link);
  ASSERT_EQ(s_bank()[0].u8Status, NAV_KIND_FREE);
  ASSERT_EQ(s_bank()[1].u8Status, NAV_KIND_FREE);
  ASSERT_EQ(s_bank()[2999].u8Status, NAV_KIND_FREE);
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
  NAV_DOUBLES_vClearNote();
  EXPECT_FALSE(T_NAV_bSetGroupSlot(link, &slot));
  EXPECT_EQ(s_bank()[link & 0xFFF].u8Status, NAV_KIND_GROUP_RESERVED);
  U32 seconds = 0;
  EXPECT_EQ(NAV_DOUBLES_Note(&seconds), "Set Group Slot ERR: SLOT LINK ITSELF !!!");
  EXPECT_EQ(seconds, 2u);
  NAV_DOUBLES_vClearNote();
  EXPECT_FALSE(T_NAV_bSetGroupSlot(0x4005, &slot));
  seconds = 0;
  EXPECT_EQ(NAV_DOUBLES_Note(&seconds), "Set Group Slot ERR: SLOT INDEX INVALID !!!");
  EXPECT_EQ(seconds, 2u);
  NAV_DOUBLES_vClearNote();
  NAV_vGroupBodyFromBytes(s_bodyBytes(0x91, 0xFFFF, {0x0BB0}).data(), &slot.body);
  EXPECT_TRUE(T_NAV_bSetGroupSlot(0xCFFF, &slot));
  EXPECT_EQ(s_body(0xCFFF).u16Item[0], 0x0BB0);
  const Bytes file = navgen::ReadFile(s_file(2999));
  ASSERT_EQ(file.size(), 36u);
  EXPECT_EQ(file[12], 0xB0);
  EXPECT_EQ(file[13], 0x0B);
}

TEST_F(NavGroups, GroupSlotsOfADataSpace) {
  std::vector<WAYPOINT> slots(6);
  std::memset(slots.data(), 0, slots.size() * sizeof(WAYPOINT));
  slots[0].u8Status = NAV_KIND_SAVED;
  NAV_DATA_SPACE space = {slots.data(), nullptr, nullptr, nullptr, 0, 6, 0, 0};
  // The lowest free slot of the space, set to kind 63; the unit's tables are not touched.
  const U16 link = T_NAV_nAllocGroupSlotEX(&space, TRUE);
  ASSERT_EQ(link, 0xC001);
  EXPECT_EQ(slots[1].u8Status, NAV_KIND_GROUP_RESERVED);
  EXPECT_EQ(s_bank()[1].u8Status, NAV_KIND_GROUP_BODY);  // the unit's root body stays
  GROUP_SLOT slot;
  NAV_vGroupHeaderFromBytes(s_headerBytes(0x10, 0xFFFF, 0xC002, "Home").data(), &slot.header);
  ASSERT_TRUE(T_NAV_bSetGroupSlotEX(&space, link, &slot));
  EXPECT_EQ(T_NAV_pGetRootGroupSlotEX(&space), reinterpret_cast<GROUP_SLOT*>(&slots[1]));
  EXPECT_EQ(T_NAV_pGetGroupSlotEX(&space, 0xC001), reinterpret_cast<GROUP_SLOT*>(&slots[1]));
  EXPECT_EQ(T_NAV_pGetGroupSlotEX(&space, 0xC000), nullptr);  // a waypoint
  EXPECT_EQ(T_NAV_pGetGroupSlotEX(&space, 0xC006), nullptr);  // beyond the space
  // 0xCFFF is refused by a space's writer and written by the unit's.
  NAV_vGroupBodyFromBytes(s_bodyBytes(0x91, 0xFFFF, {0x0BB1}).data(), &slot.body);
  EXPECT_FALSE(T_NAV_bSetGroupSlotEX(&space, 0xCFFF, &slot));
  EXPECT_TRUE(T_NAV_bSetGroupSlotEX(nullptr, 0xCFFF, &slot));
  EXPECT_EQ(s_body(0xCFFF).u16Item[0], 0x0BB1);
  T_NAV_vFreeGroupSlotEX(&space, 0xC000);  // a waypoint: left
  EXPECT_EQ(slots[0].u8Status, NAV_KIND_SAVED);
  T_NAV_vFreeGroupSlotEX(&space, link);
  EXPECT_EQ(slots[1].u8Status, NAV_KIND_FREE);
  for (WAYPOINT& w : slots) w.u8Status = NAV_KIND_SAVED;
  EXPECT_EQ(T_NAV_nAllocGroupSlotEX(&space, FALSE), 0xFFFF);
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

// A saved-track header written by hand (60 little-endian bytes: count, first delta, date, first,
// last, lower left, upper right, name).
TRACK_HEADER s_trackHeader(const std::string& name, S32 lastY) {
  Bytes b;
  navgen::Put16(b, 3);
  navgen::Put16(b, 0);
  navgen::Put32(b, 100);
  for (S32 v : {10, 20, 13, lastY, 10, 20, 13, lastY}) navgen::Put32(b, static_cast<U32>(v));
  navgen::PutName(b, name, 20);
  EXPECT_EQ(b.size(), 60u);
  TRACK_HEADER h = {};
  NAV_vTrackHeaderFromBytes(b.data(), &h);
  return h;
}
U16 s_addTrack(const TRACK_HEADER& h) {
  static TRACK t;
  std::memset(&t, 0, sizeof t);
  t.sHeader = h;
  char name[20];
  std::memcpy(name, h.sName, sizeof name);
  return T_NAV_nAddTrack(&t, h.u32DateTime, name, FALSE);
}

// The track rows of both group searches: a saved track of this unit equal by its header (an equal
// one found; one differing only in its name or in its last point not; a link with another unit's
// id never), a recorded track equal by count, date and name.
TEST_F(NavGroups, TheSearchesFindSavedTracksOfThisUnitAndRecordedTracksOfEqualContent) {
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID(), other = unit == 64 ? 128 : 64;
  const TRACK_HEADER trk = s_trackHeader("TRK", 23);
  const U16 t = s_addTrack(trk);
  ASSERT_LT(t, NAV_MAX_TRACKS);
  const U16 own = static_cast<U16>(NAV_LINK_TRACK_BASE | unit | t);
  const U16 g = s_newGroup(root, "G"), h = s_newGroup(root, "H");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, own));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(h, static_cast<U16>(NAV_LINK_TRACK_BASE | other | t)));
  const struct {
    const char* what;
    TRACK_HEADER wanted;
    U16 group, found;
  } cases[] = {
      {"equal", trk, g, own},
      {"equal but for its name", s_trackHeader("TRL", 23), g, NAV_NO_INDEX},
      {"its last point differs", s_trackHeader("TRK", 24), g, NAV_NO_INDEX},
      {"named with another unit's id", trk, h, NAV_NO_INDEX},
  };
  for (const auto& c : cases) EXPECT_EQ(T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, &c.wanted, c.group), c.found) << c.what;
  // Same content: a second track of the same header is not linked where one is.
  const U16 twin = s_addTrack(trk), differs = s_addTrack(s_trackHeader("TRL", 23));
  EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(g, static_cast<U16>(NAV_LINK_TRACK_BASE | unit | twin)));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(g, static_cast<U16>(NAV_LINK_TRACK_BASE | unit | differs)));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(h, static_cast<U16>(NAV_LINK_TRACK_BASE | unit | twin)))
      << "another unit's link holds no track of this unit";
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, static_cast<U16>(NAV_LINK_TRACK_BASE | unit | twin)));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, static_cast<U16>(NAV_LINK_TRACK_BASE | unit | differs)));

  // Recorded tracks: count, date and name.
  auto rovelo = [](const char* name, U32 date) {
    auto r = std::make_unique<ROVELO>();
    std::memset(r.get(), 0, sizeof(ROVELO));
    r->tHeader.nCount = 2;
    r->tHeader.u32DateTime = date;
    std::strncpy(r->tHeader.sName, name, sizeof r->tHeader.sName);
    return static_cast<U16>(NAV_LINK_ROVELO_BASE | T_NAV_u16RoveloAdd(r.get()));
  };
  const U16 rv = rovelo("RV", 50), rvTwin = rovelo("RV", 50), rvName = rovelo("RW", 50), rvDate = rovelo("RV", 51);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, rv));
  ROVELO_HEADER wanted = *T_NAV_pGetRoveloHeader(rvTwin & 0x3F);
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_ROVELO_IN_GROUP, &wanted, g), rv);
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_ROVELO_IN_GROUP, T_NAV_pGetRoveloHeader(rvName & 0x3F), g), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_ROVELO_IN_GROUP, T_NAV_pGetRoveloHeader(rvDate & 0x3F), g), NAV_NO_INDEX);
  EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(g, rvTwin));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(g, rvName));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(h, rvTwin));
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

// A waypoint the store had no room for (its add gave 0xFFFF) is no link: one add refuses it,
// the list form drops it and links the others in order.
TEST_F(NavGroups, AWaypointTheStoreRefusedIsNoLink) {
  const U16 g = s_newGroup(root, "G");
  const U16 a = s_addWp(false, "A"), b = s_addWp(false, "B");
  ASSERT_NE(a, NAV_NO_INDEX);
  ASSERT_NE(b, NAV_NO_INDEX);
  // The shared half full up to six below the separator (1500): the store counts its bounds
  // again and takes the next slot above instead of refusing with slots free.
  S32 sep = 0;
  T_NAV_TWR_vGetSeparators(nullptr, nullptr, &sep);
  ASSERT_EQ(sep, 1500);
  for (U32 s = 0; s < 1494; s++)
    if (s_bank()[s].u8Status == NAV_KIND_FREE) s_bank()[s].u8Status = NAV_KIND_SAVED;
  EXPECT_EQ(s_addWp(false, "C"), 1494);
  // What a refused add answers (0xFFFF) is no link: one add refuses it, the list form drops it.
  const U16 refused = NAV_NO_INDEX;

  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, refused));
  EXPECT_EQ(s_header(g).u16FirstBodyIndex, NAV_NO_INDEX);  // no body was made for it
  U16 list[] = {refused, a, refused, b, refused};
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinks(g, list, 5));
  const U16 first = s_header(g).u16FirstBodyIndex;
  ASSERT_TRUE(NAV_bIsGroupLink(first));
  const GROUP_BODY body = s_body(first);
  EXPECT_EQ(body.u16Item[0], a);
  EXPECT_EQ(body.u16Item[1], b);
  for (int i = 2; i < 12; i++) EXPECT_EQ(body.u16Item[i], NAV_NO_INDEX) << i;
  EXPECT_EQ(body.u16NextIndex, NAV_NO_INDEX);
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

// The bodies of a group's chain, from its header (the root's not-shared chain included).
std::vector<U16> s_chain(U16 group) {
  std::vector<U16> bodies;
  for (U16 l = s_header(group).u16FirstBodyIndex; l != 0xFFFF && bodies.size() < 3000; l = s_body(l).u16NextIndex) bodies.push_back(l);
  return bodies;
}

// Every slot of bank 0 (a free slot as zeros), every route and saved-track header: what a start
// reads back.
Bytes s_tables(void) {
  Bytes out;
  for (U32 i = 0; i < 3000; i++) {
    Bytes b(28);
    NAV_vWaypointToBytes(&s_bank()[i], b.data());
    if (b[0] == 0) std::fill(b.begin(), b.end(), 0);
    out.insert(out.end(), b.begin(), b.end());
  }
  for (U32 i = 0; i < 50; i++) {
    Bytes r(NAV_ROUTE_BYTES), t(TRACK_HEADER_BYTES);
    NAV_vRouteToBytes(T_NAV_pGetRoute(i), r.data());
    NAV_vTrackHeaderToBytes(T_NAV_pGetTrackHeader(i), t.data());
    out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

TEST_F(NavGroups, DeletedGroupFreesNestedHeadersTheirBodiesAndWhatOnlyTheyHeld) {
  const U16 a = s_newGroup(root, "A"), b = s_newGroup(a, "B"), c = s_newGroup(b, "C");
  const U16 wp = s_addWp(false, "W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(c, wp));
  std::vector<U16> bodies;
  for (U16 g : {a, b, c})
    for (U16 body : s_chain(g)) bodies.push_back(body);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(a));
  for (U16 g : {a, b, c}) EXPECT_EQ(s_bank()[g & 0xFFF].u8Status, NAV_KIND_FREE) << std::hex << g;
  for (U16 body : bodies) {
    EXPECT_EQ(s_bank()[body & 0xFFF].u8Status, NAV_KIND_FREE) << std::hex << body;
    EXPECT_FALSE(navgen::Exists(s_file(body & 0xFFF))) << std::hex << body;
  }
  // The waypoint only the group held went as the delete ended, without a collection.
  EXPECT_EQ(s_bank()[wp].u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(navgen::Exists(s_file(wp)));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bDeleteGroup(a));
  // The root's place naming A was blanked.
  const GROUP_BODY rootBody = s_body(0xC001);
  EXPECT_EQ(std::count(std::begin(rootBody.u16Item), std::end(rootBody.u16Item), a), 0);
  // The root is no group to delete.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bDeleteGroup(root));
  EXPECT_EQ(s_bank()[root & 0xFFF].u8Status, NAV_KIND_GROUP_HEADER);
}

// A group with members (one of them also in another group), a route and a subgroup, deleted:
// what only it held is gone at once, the rest stays, and a start (the store read back from
// flash) brings nothing of it back and loses nothing else.
TEST_F(NavGroups, ADeletedGroupStaysGoneAfterAStartAndNothingElseIsLost) {
  const U16 a = s_newGroup(root, "A"), sub = s_newGroup(a, "SUB"), other = s_newGroup(root, "OTHER");
  const U16 onlyA1 = s_addWp(false, "A1"), onlyA2 = s_addWp(false, "A2"), onlySub = s_addWp(false, "S1");
  const U16 both = s_addWp(false, "BOTH"), elsewhere = s_addWp(false, "ELSE"), point = s_addWp(false, "PT");
  ROUTE r = s_route(false, {point});
  const U16 route = T_NAV_nAddRoute(&r);
  ASSERT_NE(route, 0xFFFF);
  for (U16 l : {onlyA1, onlyA2, both, static_cast<U16>(0x8800 | route)}) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(a, l)) << l;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, onlySub));
  for (U16 l : {both, elsewhere}) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(other, l)) << l;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(sub));
  std::vector<U16> bodies = s_chain(a);
  for (U16 body : s_chain(sub)) bodies.push_back(body);
  ASSERT_EQ(bodies.size(), 2u);

  ASSERT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(a));
  for (U16 w : {onlyA1, onlyA2, onlySub, point}) {
    EXPECT_EQ(s_bank()[w].u8Status, NAV_KIND_FREE) << w;
    EXPECT_FALSE(navgen::Exists(s_file(w))) << w;
  }
  for (U16 g : {a, sub}) EXPECT_EQ(s_bank()[g & 0xFFF].u8Status, NAV_KIND_FREE) << std::hex << g;
  for (U16 body : bodies) EXPECT_EQ(s_bank()[body & 0xFFF].u8Status, NAV_KIND_FREE) << std::hex << body;
  EXPECT_EQ(T_NAV_pGetRoute(route)->u32DateTime, 0u);
  EXPECT_FALSE(navgen::Exists(NAV_DOUBLES_Root() + "/routes/" + std::to_string(route)));
  EXPECT_EQ(NAV_DOUBLES_nInGroup(a, root), 0u);
  EXPECT_EQ(NAV_DOUBLES_nInGroup(other, root), 1u);
  for (U16 w : {both, elsewhere}) {
    EXPECT_EQ(s_bank()[w].u8Status, NAV_KIND_SAVED) << w;
    EXPECT_EQ(NAV_DOUBLES_nInGroup(w, other), 1u) << w;
  }
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);

  const Bytes deleted = s_tables();
  NAV_DOUBLES_vRestart();
  EXPECT_EQ(s_tables(), deleted);
  for (U16 w : {onlyA1, onlyA2, onlySub, point}) EXPECT_EQ(s_bank()[w].u8Status, NAV_KIND_FREE) << w;
  EXPECT_EQ(NAV_DOUBLES_Children(root), (std::vector<U16>{other}));
}

// A full store that no group reaches (the root's header and bodies and 2,767 waypoints fill the
// 3,000 slots once linked; 50 routes of two points each, 50 saved tracks): the start links each
// record once (a route's points through the route), adds what the root takes in one step (each
// body written once, the root's chain read once), and keeps every record.
TEST_F(NavGroups, AStartLinksAFullStoreThatNoGroupReachesInOnePass) {
  constexpr U32 WAYPOINTS = 2767;
  for (U32 i = 0; i < WAYPOINTS; i++) {
    WAYPOINT& w = s_bank()[2 + i];
    w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 1 + i;
    w.pt = {static_cast<S32>(i), static_cast<S32>(7 * i)};
    std::snprintf(w.sName, sizeof w.sName, "W%u", i);
  }
  for (U32 i = 0; i < 50; i++) {
    ROUTE* r = T_NAV_pGetRoute(i);
    *r = s_route(false, {static_cast<U16>(2 + 2 * i), static_cast<U16>(3 + 2 * i)}, 5 + i);
    std::snprintf(r->sName, sizeof r->sName, "R%u", i);
    TRACK_HEADER* t = T_NAV_pGetTrackHeader(i);
    *t = {};
    t->u16Count = 1;
    t->u32DateTime = 3 + i;
    std::snprintf(t->sName, sizeof t->sName, "T%u", i);
  }
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);  // the shared half may take every slot
  T_NAV_TWR_vHashWaypoints();
  static std::map<std::string, int> written;
  written.clear();
  T_NAV_NVRAM_vSetStepObserver([](T_NAV_NVRAM_STEP step, const char* path) {
    if (step == NAV_STEP_WRITTEN) written[path]++;
  });
  const U32 builds = T_NAV_GROUP_INDEX_u32ChainBuilds();
  T_NAV_GROUP_DATA_vInitGroups();
  const U32 built = T_NAV_GROUP_INDEX_u32ChainBuilds() - builds;
  T_NAV_NVRAM_vSetStepObserver(nullptr);

  ASSERT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root);
  std::map<U16, int> placed;
  for (U16 body : s_chain(root))
    for (U16 item : s_body(body).u16Item)
      if (item != 0xFFFF) placed[item]++;
  const size_t links = placed.size();
  for (U32 i = 0; i < WAYPOINTS; i++) {
    EXPECT_EQ(s_bank()[2 + i].u8Status, NAV_KIND_SAVED) << i;
    // The first 100 are the routes' points, reached through them.
    EXPECT_EQ(placed[static_cast<U16>(2 + i)], i < 100 ? 0 : 1) << i;
  }
  for (U32 i = 0; i < 50; i++) {
    EXPECT_EQ(placed[static_cast<U16>(0x8800 | i)], 1) << "route " << i;
    EXPECT_EQ(placed[static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | i)], 1) << "track " << i;
    EXPECT_EQ(T_NAV_pGetRoute(i)->nCount, 2u) << i;
    EXPECT_EQ(T_NAV_pGetTrackHeader(i)->u16Count, 1u) << i;
  }
  EXPECT_EQ(links, WAYPOINTS - 100 + 100u);
  U32 freeSlots = 0;
  for (U32 s = 0; s < 3000; s++) freeSlots += s_bank()[s].u8Status == NAV_KIND_FREE ? 1 : 0;
  EXPECT_EQ(freeSlots, 0u);
  // One pass: each body's file written once, the root's chain read at most once per half.
  EXPECT_GE(written.size(), s_chain(root).size() - 1);
  for (const auto& [path, count] : written) EXPECT_EQ(count, 1) << path;
  EXPECT_LE(built, 2u);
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

// ---------------------------------------------------------------- collector and start
TEST_F(NavGroups, CollectorDeletesWhatNoGroupReaches) {
  struct Case {
    U8 kind;
    bool motor;
    bool kept, listed;
  } cases[] = {
      {NAV_KIND_SAVED, false, false, false},
      {NAV_KIND_TEMPORARY, false, true, false},
      {NAV_KIND_SAVED, true, true, true},
      {NAV_KIND_MOB, true, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    T_NAV_GROUP_vInitVectroDeleteData();
    if (c.motor) H_DATABASE_bUpdateValueBoolean(FCID("IPUF"), TRUE, P_NORMAL);
    const U16 linked = s_addWp(false, "L"), loose = s_addWp(false, "U", c.kind);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, linked));
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
    EXPECT_EQ(s_bank()[linked].u8Status, NAV_KIND_SAVED);
    EXPECT_EQ(s_bank()[loose].u8Status != NAV_KIND_FREE, c.kept) << int(c.kind) << c.motor;
    const U16* list = nullptr;
    const U32 n = T_NAV_GROUP_u32WaypointsListedForVectro(&list);
    EXPECT_EQ(n == 1 && list[0] == loose, c.listed) << int(c.kind) << c.motor;
    H_DATABASE_vDeleteEntry(FCID("IPUF"));
  }
  // Only the root starts a collection.
  const U16 g = s_newGroup(root, "G"), loose = s_addWp(false, "U");
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(g);
  EXPECT_EQ(s_bank()[loose].u8Status, NAV_KIND_SAVED);
}

// The motor is told of the deletions by the data manager's menu actions, which must never wait
// for ever on the pools: with every block taken the call returns (the motor not told) and the
// list starts again.
TEST_F(NavGroups, TellingTheMotorOfDeletionsWithThePoolsEmptyReturns) {
  T_NAV_GROUP_vInitVectroDeleteData();
  H_DATABASE_bUpdateValueBoolean(FCID("IPUF"), TRUE, P_NORMAL);
  const U16 loose = s_addWp(false, "U");
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  const U16* list = nullptr;
  ASSERT_EQ(T_NAV_GROUP_u32WaypointsListedForVectro(&list), 1u);
  ASSERT_EQ(list[0], loose);
  EXPECT_TRUE(TEST_ReturnsWithEmptyPool(TASK_MENUTASK, sizeof(U16), [] { T_NAV_GROUP_vSendNavDataBeingDeletedToVectro(); }));
  EXPECT_EQ(T_NAV_GROUP_u32WaypointsListedForVectro(nullptr), 0u);
  H_DATABASE_vDeleteEntry(FCID("IPUF"));
}

TEST_F(NavGroups, PlaceOfAnUndatedWaypointIsBlanked) {
  const U16 wp = s_addWp(false, "Z");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, wp));
  s_bank()[wp].u32DateTime = 0;
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  EXPECT_EQ(s_body(0xC001).u16Item[0], 0xFFFF);
  EXPECT_EQ(navgen::ReadFile(s_file(1))[8 + 4], 0xFF);
  EXPECT_EQ(s_bank()[wp].u8Status, NAV_KIND_FREE);
}

TEST_F(NavGroups, EqualSharedWaypointsEndAsTheLowerSlot) {
  const U16 i = s_addWp(false, "E"), j = s_addWp(false, "E");
  ASSERT_LT(i, j);
  const U16 g = s_newGroup(root, "G");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, j));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, j));
  // Both in G (j first), written by hand: the equal-content test refuses the second link.
  GROUP_BODY b = s_body(s_header(g).u16FirstBodyIndex);
  b.u16Item[1] = i;
  std::memcpy(&s_bank()[s_header(g).u16FirstBodyIndex & 0xFFF], &b, sizeof b);
  ROUTE r = s_route(false, {j});
  const U16 n = T_NAV_nAddRoute(&r);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(0x8800 | n)));
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  EXPECT_EQ(s_bank()[j].u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(navgen::Exists(s_file(j)));
  const GROUP_BODY gb = s_body(s_header(g).u16FirstBodyIndex);
  EXPECT_EQ(gb.u16Item[0], i);
  EXPECT_EQ(gb.u16Item[1], 0xFFFF);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(i));
  EXPECT_EQ(T_NAV_pGetRoute(n)->anWaypoint[0], i);
}

TEST_F(NavGroups, ManyEqualWaypointsInManyGroupsEndAsOne) {
  // 1,200 equal shared waypoints, twelve in each of 100 groups: one collection leaves the lowest
  // slot, once in every group (one walk of the tree for all duplicates).
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);  // the tables only
  std::vector<U16> groups, wps;
  for (int g = 0; g < 100; g++) groups.push_back(s_newGroup(root, ("G" + std::to_string(g)).c_str()));
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  for (int i = 0; i < 1200; i++) wps.push_back(s_addWp(false, "E"));
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  for (int g = 0; g < 100; g++) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(groups[g], wps.data() + 12 * g, 12));
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  const U16 lowest = *std::min_element(wps.begin(), wps.end());
  U32 left = 0;
  for (U16 w : wps) left += s_bank()[w].u8Status == NAV_KIND_SAVED ? 1 : 0;
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(s_bank()[lowest].u8Status, NAV_KIND_SAVED);
  for (U16 g : groups) {
    const GROUP_BODY b = s_body(s_header(g).u16FirstBodyIndex);
    EXPECT_EQ(std::count(std::begin(b.u16Item), std::end(b.u16Item), lowest), 1) << g;
    EXPECT_EQ(std::count(std::begin(b.u16Item), std::end(b.u16Item), 0xFFFF), 11) << g;
  }
}

TEST_F(NavGroups, GroupLinkedTwiceKeepsTheFirstReferenceAndForeignTracksStay) {
  const U16 a = s_newGroup(root, "A"), b = s_newGroup(root, "B");
  const U16 wp = s_addWp(false, "W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(a, wp));
  const U16 foreign = static_cast<U16>(0x8000 | ((T_NAV_GROUP_DATA_u16Getu7UnitID() + 64) % 2048) | 3);
  s_put(20, s_bodyBytes(0x11, 0xFFFF, {a, foreign}));
  GROUP_HEADER h = s_header(b);
  h.u16FirstBodyIndex = 0xC014;
  std::memcpy(&s_bank()[b & 0xFFF], &h, sizeof h);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  const GROUP_BODY bb = s_body(0xC014);
  EXPECT_EQ(bb.u16Item[0], 0xFFFF);
  EXPECT_EQ(bb.u16Item[1], foreign);
  EXPECT_EQ(s_bank()[a & 0xFFF].u8Status, NAV_KIND_GROUP_HEADER);
  EXPECT_EQ(s_bank()[wp].u8Status, NAV_KIND_SAVED);
}

TEST_F(NavGroups, UnitIdAtStart) {
  struct Case {
    bool suid;
    U32 suidValue, model, serial, expected;
  } cases[] = {{false, 0, 1, 0, 320}, {true, 2000, 0, 0, 64}, {true, 640, 1, 0, 640}, {false, 0, 0, 93, 64}};
  for (const Case& c : cases) {
    SetUp();  // its start wrote an id: the case decides what "SUID" holds
    H_DATABASE_vDeleteEntry(FCID("SUID"));
    if (c.suid) H_DATABASE_bUpdateValueU32(FCID("SUID"), c.suidValue, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.model, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), c.serial, P_NORMAL);
    NAV_DOUBLES_vRestart();
    EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), c.expected) << c.suidValue;
    U32 stored = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SUID"), &stored, nullptr, nullptr));
    EXPECT_EQ(stored, c.expected);
    H_DATABASE_vDeleteEntry(FCID("SUID"));
  }
}

TEST_F(NavGroups, StartRebuildsOnlyWithoutARoot) {
  // No root: every item is linked into a new root.
  const std::string r = NAV_DOUBLES_Root();
  navgen::WriteFile(s_file(5), navgen::File(147984, 2, 3, 5, navgen::Waypoint(0x01, 1, 0, 5, 1, 1, "S")));
  navgen::WriteFile(s_file(2990), navgen::File(147984, 2, 3, 2990, navgen::Waypoint(0x81, 1, 0, 5, 2, 2, "N")));
  navgen::WriteFile(r + "/routes/4", navgen::File(147984, 3, 3, 4, navgen::Route(1, false, false, 7, "RT", {5})));
  for (U32 s : {0u, 1u, 2999u}) std::filesystem::remove(s_file(s));
  NAV_DOUBLES_vRestart();
  const U16 rebuilt = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(rebuilt, 0xFFFF);
  for (U16 link : {U16(5), U16(2990), U16(0x8804)}) EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(link)) << link;
  EXPECT_EQ(s_body(0xCFFF).u16Item[0], 2990);

  // A root in slot 0 and one in slot 1700 (with a free slot before it, as after an upgrade whose
  // marks were never saved) are kept with their trees. Slot 3 holds a group whose creation a
  // reset cut short before it was linked: no parent either, yet it is not taken for the root.
  for (U32 rootSlot : {0u, 1700u}) {
    NAV_DOUBLES_vFreshStore(3);
    for (const auto& e : std::filesystem::directory_iterator(r + "/wpts")) std::filesystem::remove(e.path());
    const U16 head = static_cast<U16>(0xC000 + rootSlot), body = static_cast<U16>(head + 1);
    navgen::WriteFile(s_file(rootSlot), navgen::File(147984, 2, 3, static_cast<U16>(rootSlot), s_headerBytes(0x10, 0xFFFF, body, "Home")));
    navgen::WriteFile(s_file(rootSlot + 1), navgen::File(147984, 2, 3, static_cast<U16>(rootSlot + 1), s_bodyBytes(0x11, 0xCFFF, {0xC00A, 5})));
    navgen::WriteFile(s_file(2999), navgen::File(147984, 2, 3, 2999, s_bodyBytes(0x91, 0xFFFF, {})));
    navgen::WriteFile(s_file(10), navgen::File(147984, 2, 3, 10, s_headerBytes(0x10, head, 0xC00B, "FOLDER")));
    navgen::WriteFile(s_file(11), navgen::File(147984, 2, 3, 11, s_bodyBytes(0x11, 0xFFFF, {6})));
    navgen::WriteFile(s_file(5), navgen::File(147984, 2, 3, 5, navgen::Waypoint(0x01, 1, 0, 5, 1, 1, "A")));
    navgen::WriteFile(s_file(6), navgen::File(147984, 2, 3, 6, navgen::Waypoint(0x01, 1, 0, 5, 1, 2, "B")));
    navgen::WriteFile(s_file(3), navgen::File(147984, 2, 3, 3, s_headerBytes(0x10, 0xFFFF, 0xFFFF, "NEW")));
    NAV_DOUBLES_vRestart();
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), head) << rootSlot;
    EXPECT_EQ(s_bank()[3].u8Status, NAV_KIND_FREE) << rootSlot;
    EXPECT_EQ(s_bank()[10].u8Status, NAV_KIND_GROUP_HEADER) << rootSlot;
    EXPECT_EQ(s_bank()[6].u8Status, NAV_KIND_SAVED) << rootSlot;
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(6)) << rootSlot;
  }
}

TEST_F(NavGroups, ManyNotSharedWaypointsLinkedByOneStartSurviveACollection) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);  // no files for the slots set up here
  for (U32 s = 2998; s > 2998 - 2100; s--) {
    WAYPOINT& w = s_bank()[s];
    w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.bWpNotShared = 1;
    w.u32DateTime = 1;
    w.pt = {static_cast<S32>(s), 0};
  }
  // The tree is dropped so that the start links everything again.
  for (U32 s : {0u, 1u, 2999u}) s_bank()[s] = {};
  T_NAV_GROUP_DATA_vInitGroups();
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  U32 kept = 0;
  for (U32 s = 0; s < 3000; s++) kept += s_bank()[s].u8Status == NAV_KIND_SAVED ? 1 : 0;
  EXPECT_EQ(kept, 2100u);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(2998 - 2099));
}

TEST_F(NavGroups, CorruptTreesEnd) {
  enum Shape { GROUP_CYCLE, SELF_BODY, BODY_CYCLE, DEEP };
  for (Shape shape : {GROUP_CYCLE, SELF_BODY, BODY_CYCLE, DEEP}) {
    SetUp();
    const U16 wp = s_addWp(false, "W");
    U16 top = 0;
    if (shape == GROUP_CYCLE) {
      // A holds B, B holds A and the waypoint.
      s_put(100, s_headerBytes(0x10, root, 0xC065, "A"));
      s_put(101, s_bodyBytes(0x11, 0xFFFF, {0xC066}));
      s_put(102, s_headerBytes(0x10, 0xC064, 0xC067, "B"));
      s_put(103, s_bodyBytes(0x11, 0xFFFF, {0xC064, wp}));
      top = 0xC064;
    } else if (shape == SELF_BODY || shape == BODY_CYCLE) {
      s_put(100, s_headerBytes(0x10, root, 0xC065, "A"));
      s_put(101, s_bodyBytes(0x11, shape == SELF_BODY ? 0xC065 : 0xC066, {wp}));
      s_put(102, s_bodyBytes(0x11, 0xC065, {}));
      top = 0xC064;
    } else {
      for (U32 d = 0; d < 800; d++) {
        const U32 slot = 100 + 2 * d;
        const U16 child = d + 1 < 800 ? static_cast<U16>(0xC000 + slot + 2) : wp;
        s_put(slot, s_headerBytes(0x10, d == 0 ? root : static_cast<U16>(0xC000 + slot - 2), static_cast<U16>(0xC000 + slot + 1), "D"));
        s_put(slot + 1, s_bodyBytes(0x11, 0xFFFF, {child}));
      }
      top = 0xC064;
    }
    GROUP_BODY rb = s_body(0xC001);
    rb.u16Item[0] = top;
    std::memcpy(&s_bank()[1], &rb, sizeof rb);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsInAnyGroup(wp), shape != DEEP) << shape;
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(0x0BB0)) << shape;
    const U16 other = s_addWp(false, "O");
    T_NAV_GROUP_DATA_bAddLink(top, other);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
    // Every body is now reached once: no chain returns to a body met before.
    std::vector<int> met(3000, 0);
    std::function<void(U16, int)> walk = [&](U16 g, int depth) {
      ASSERT_LT(depth, 800);
      for (U16 l = s_header(g).u16FirstBodyIndex; l != 0xFFFF;) {
        ASSERT_TRUE(l == 0xCFFF || NAV_bIsGroupLink(l));
        ASSERT_EQ(met[NAV_u32GroupSlotOf(l)]++, 0) << shape;
        const GROUP_BODY b = s_body(l);
        for (U16 item : b.u16Item)
          if (NAV_bIsGroupLink(item)) walk(item, depth + 1);
        l = b.u16NextIndex;
      }
    };
    walk(root, 0);
    if (shape == SELF_BODY || shape == BODY_CYCLE) {
      EXPECT_EQ(s_bank()[wp].u8Status, NAV_KIND_SAVED) << shape;
    }
    if (shape == DEEP) {
      EXPECT_EQ(s_bank()[100 + 2 * 700].u8Status, NAV_KIND_GROUP_HEADER);
      EXPECT_EQ(s_bank()[100 + 2 * 790].u8Status, NAV_KIND_FREE);
    }
    EXPECT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(top)) << shape;
  }
}

TEST_F(NavGroups, CompactionKeepsMovedWaypointsLinked) {
  // Not-shared waypoints just above the shared half: the compaction moves them to the top.
  const U16 shared = s_addWp(false, "S");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, shared));
  const U16 g = s_newGroup(root, "G", true);  // a not-shared group, from the top
  std::vector<U16> low;
  for (U32 s = 6; s < 10; s++) {
    WAYPOINT& w = s_bank()[s];
    w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.bWpNotShared = 1;
    w.u32DateTime = 1;
    w.pt = {static_cast<S32>(s), 3};
    low.push_back(static_cast<U16>(s));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(s == 6 ? root : g, static_cast<U16>(s))) << s;
  }
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  ASSERT_EQ(s_bank()[6].u8Status, NAV_KIND_FREE);  // moved
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  U32 found = 0;
  for (U32 s = 0; s < 3000; s++) {
    const WAYPOINT& w = s_bank()[s];
    if (w.u8Status != NAV_KIND_SAVED || w.pt.y != 3) continue;
    found++;
    EXPECT_GT(s, 10u);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(static_cast<U16>(s))) << s;
    if (w.pt.x == 6) {
      EXPECT_EQ(s_body(0xCFFF).u16Item[1], s);  // after the group G
    }
  }
  EXPECT_EQ(found, 4u);
}

TEST_F(NavGroups, CompactionRescansTheStoreOnceForAllItsMoves) {
  // Forty not-shared waypoints below a shared one: the compaction moves every one of them to
  // the top. Each move frees a slot; the duplicate scan (a sort of the whole store) runs once
  // after the moves, not once a move, and still sees the moved twins.
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  auto put = [](U32 s, bool notShared, S32 x) {
    WAYPOINT& w = s_bank()[s];
    w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.bWpNotShared = notShared ? 1 : 0;
    w.u32DateTime = 1;
    w.pt = {x, 7};
  };
  for (U32 s = 6; s < 46; s++) {
    put(s, true, static_cast<S32>(s / 2));  // twins: slots 2k and 2k + 1 hold the same point
  }
  put(50, false, 1000);
  const U32 scans = T_NAV_TWR_u32DuplicateScans();
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  EXPECT_LE(T_NAV_TWR_u32DuplicateScans() - scans, 1u);
  U32 moved = 0, twins = 0;
  for (U32 s = 0; s < 3000; s++) {
    const WAYPOINT& w = s_bank()[s];
    if (w.u8Status != NAV_KIND_SAVED || w.pt.y != 7 || w.pt.x == 1000) continue;
    moved += s > 50 ? 1 : 0;
    twins += T_NAV_TWR_bIsDuplicateWaypoint(s) ? 1 : 0;
  }
  EXPECT_EQ(moved, 40u);
  EXPECT_EQ(twins, 20u);
}

}  // namespace
