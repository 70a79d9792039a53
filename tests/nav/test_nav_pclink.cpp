// The PC-link block streams: the producer's records and blocks, the older producer, the receiver
// across block boundaries and what a receive leaves in the store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_doubles.h"

namespace {

using Bytes = std::vector<U8>;

WAYPOINT s_wp(const char* name, U8 icon = 3, bool hide = false) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u8Icon = icon;
  w.bHide = hide;
  w.u32DateTime = 1000;
  w.pt = {static_cast<S32>(std::strlen(name)) * 1000, -500};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

U16 s_track(const char* name, int points) {
  static TRACK t;
  std::memset(&t, 0, sizeof t);
  for (int i = 0; i < points; i++) U_NAV_vAddTrackPoint(&t, POINT{i * 10, i * 20}, static_cast<U16>(i), FALSE);
  return T_NAV_nAddTrack(&t, 77, name, FALSE);
}

// The whole stream of a producer, block by block.
std::vector<Bytes> s_stream(U32 (*pfnFill)(U8*, void*)) {
  std::vector<Bytes> blocks;
  T_NAV_DATA_vFillBufferInit();
  for (;;) {
    Bytes b(1024, 0x1A);
    const U32 n = pfnFill(b.data(), nullptr);
    if (n == 0) break;
    b.resize(n);
    blocks.push_back(b);
    if (blocks.size() > 2000) break;
  }
  return blocks;
}

Bytes s_join(const std::vector<Bytes>& blocks) {
  Bytes all;
  for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

U32 s_groupSlots(void) {
  U32 n = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const U8 k = T_NAV_TWR_pBank0()[i].u8Status;
    n += k == NAV_KIND_GROUP_HEADER || k == NAV_KIND_GROUP_BODY ? 1 : 0;
  }
  return n;
}

// Hands the bytes to the receiver in 1,024-byte blocks, the last padded with 0x1A.
void s_receive(const Bytes& all) {
  T_NAV_DATA_vSaveBufferInit();
  for (size_t at = 0; at < all.size(); at += 1024) {
    Bytes b(1024, 0x1A);
    std::memcpy(b.data(), all.data() + at, std::min<size_t>(1024, all.size() - at));
    T_NAV_DATA_vSaveBufferSegment(1024, b.data(), nullptr);
  }
  T_NAV_DATA_vSaveBufferFree();
}

class NavPcLink : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
  }
  void TearDown() override {
    T_NAV_DATA_vFillBufferEnd();
    T_NAV_DATA_vSaveBufferFree();
  }
  // Two tracks, five waypoints (one hidden with a large icon), one route.
  void Fill() {
    ASSERT_EQ(s_track("T0", 5), 0);
    ASSERT_EQ(s_track("T1", 9), 1);
    const char* names[] = {"A", "BB", "CCC", "DDDD", "EEEEE"};
    for (int i = 0; i < 5; i++) {
      WAYPOINT w = s_wp(names[i], i == 4 ? 45 : 3, i == 4);
      wp[i] = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
      ASSERT_NE(wp[i], NAV_NO_INDEX);
      T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), wp[i]);
    }
    ROUTE r = {};
    r.nCount = 3;
    r.u32DateTime = 5;
    std::strcpy(r.sName, "R");
    r.anWaypoint[0] = wp[0];
    r.anWaypoint[1] = wp[2];
    r.anWaypoint[2] = wp[4];
    ASSERT_EQ(T_NAV_nAddRoute(&r), 0);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), NAV_LINK_ROUTE_BASE);
  }
  U16 wp[5] = {};
};

TEST_F(NavPcLink, StreamHoldsTracksThenSlotsThenRoutesInWholeBlocks) {
  Fill();
  const U32 groups = s_groupSlots();
  ASSERT_GT(groups, 0u);
  const std::vector<Bytes> blocks = s_stream(T_NAV_DATA_u32FillBufferSegment);
  const Bytes all = s_join(blocks);
  const size_t expected = 2 * 131080 + 5 * 36 + 136 + 36 * groups;
  EXPECT_EQ(all.size(), expected);
  EXPECT_EQ(blocks.size(), (expected + 1023) / 1024);
  for (size_t i = 0; i + 1 < blocks.size(); i++) EXPECT_EQ(blocks[i].size(), 1024u);
  // Records in order: two tracks (size 0), slots, one route; headers big-endian.
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 8), (Bytes{1, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(all.begin() + 131080, all.begin() + 131088), (Bytes{1, 3, 0, 0, 0, 1, 0, 0}));
  size_t at = 2 * 131080;
  U32 slots = 0;
  while (at < all.size() && all[at] == 2) {
    EXPECT_EQ(all[at + 1], 3);
    EXPECT_EQ(all[at + 2] << 8 | all[at + 3], 36);
    at += 36;
    slots++;
  }
  EXPECT_EQ(slots, 5 + groups);
  ASSERT_EQ(at + 136, all.size());
  EXPECT_EQ(Bytes(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at) + 12),
            (Bytes{3, 3, 0, 0x88, 0, 0, 0, 0, 0, 0, 0, 3}));
  // The stream has ended: the lock is free for another thread again.
  EXPECT_EQ(L_MUTEX_Lock(RES_NAV_DATA), 0);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

TEST_F(NavPcLink, OlderProducerSendsPlainWaypointsOnly) {
  Fill();
  const Bytes all = s_join(s_stream(T_NAV_DATA_u32FillNoGroupBufferSegment));
  ASSERT_EQ(all.size(), 2 * 131080 + 5 * 36 + 136u);
  const U8* last = &all[2 * 131080 + 4 * 36];
  EXPECT_EQ(last[0], 2);
  EXPECT_EQ(last[8], NAV_KIND_SAVED);  // no hide bit
  EXPECT_EQ(last[9], 0);               // icon 45 goes out as 0
  EXPECT_EQ(all[2 * 131080 + 9], 3);   // a small icon as it is
}

TEST_F(NavPcLink, ABrokenSendGivesItsLockBack) {
  Fill();
  T_NAV_DATA_vFillBufferInit();
  Bytes b(1024);
  ASSERT_EQ(T_NAV_DATA_u32FillBufferSegment(b.data(), nullptr), 1024u);
  T_NAV_DATA_vFillBufferEnd();
  T_NAV_DATA_vFillBufferEnd();  // harmless when idle
  EXPECT_EQ(T_NAV_DATA_u32FillBufferSegment(b.data(), nullptr), 0u);
  EXPECT_EQ(L_MUTEX_Lock(RES_NAV_DATA), 0);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

TEST_F(NavPcLink, ReceiveRebuildsTheSameRecordsAtTheSameIndexes) {
  Fill();
  // A third track that was not sent must be gone after the receive.
  ASSERT_EQ(s_track("GONE", 3), 2);
  std::vector<WAYPOINT> before(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  const ROUTE route = *T_NAV_pGetRoute(0);
  const TRACK_HEADER t1 = *T_NAV_pGetTrackHeader(1);
  T_NAV_vDeleteTrack(2, FALSE);
  const Bytes all = s_join(s_stream(T_NAV_DATA_u32FillBufferSegment));
  ASSERT_EQ(s_track("GONE", 3), 2);
  s_receive(all);
  EXPECT_EQ(T_NAV_pGetTrackHeader(2)->u16Count, 0);
  EXPECT_EQ(std::memcmp(T_NAV_pGetTrackHeader(1), &t1, sizeof t1), 0);
  EXPECT_EQ(std::memcmp(T_NAV_pGetRoute(0), &route, sizeof route), 0);
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const U8 kind = before[i].u8Status;
    if (kind == 0) continue;
    EXPECT_EQ(std::memcmp(&T_NAV_TWR_pBank0()[i], &before[i], sizeof(WAYPOINT)), 0) << i;
  }
  EXPECT_FALSE(T_NAV_TWR_bGetMultiWaypointFlag());
  EXPECT_EQ(L_MUTEX_Lock(RES_NAV_DATA), 0);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// One slot record (36 bytes) for slot n, written by hand in exchange order.
Bytes s_slotRecord(U16 n, const char* name) {
  Bytes r = {2, 3, 0, 36, static_cast<U8>(n >> 8), static_cast<U8>(n), 0, 0, 1, 4, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 2};
  r.resize(36, 0);
  std::memcpy(&r[24], name, std::strlen(name));
  return r;
}

TEST_F(NavPcLink, HeadersSplitAcrossBlocksAreCompleted) {
  // Block 1: filler slots, then a slot whose header is cut after 2 bytes at the block's end.
  // Block 2: its rest, then a route whose header starts at byte 1,020 (4 bytes left).
  Bytes stream;
  U16 n = 0;
  while (stream.size() + 36 <= 1022) {
    const Bytes r = s_slotRecord(n++, "FILL");
    stream.insert(stream.end(), r.begin(), r.end());
  }
  // Pad to exactly 1,022 with one shortened fill: a slot record can't be shortened, so start
  // the split record earlier by adjusting with an unknown 36-byte record of type 9.
  while (stream.size() < 1022) {
    const size_t room = 1022 - stream.size();
    ASSERT_GE(room, 8u);
    Bytes other = {9, 1, 0, static_cast<U8>(room), 0, 0, 0, 0};
    other.resize(room, 0);
    stream.insert(stream.end(), other.begin(), other.end());
  }
  const U16 split = 100;
  const Bytes cut = s_slotRecord(split, "SPLIT");
  stream.insert(stream.end(), cut.begin(), cut.end());  // 2 bytes in block 1, 34 in block 2
  // Fill block 2 up to byte 1,020 with one type-9 record, then the route's header.
  const size_t room = 2048 - 4 - stream.size();
  Bytes other = {9, 1, static_cast<U8>(room >> 8), static_cast<U8>(room), 0, 0, 0, 0};
  other.resize(room, 0);
  stream.insert(stream.end(), other.begin(), other.end());
  ASSERT_EQ(stream.size() % 1024, 1020u);
  Bytes route = {3, 3, 0, 0x88, 0, 7, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 'S', 'P', 'L', 'I', 'T', 'R'};
  route.resize(36, 0);
  route.push_back(0);
  route.push_back(static_cast<U8>(split));
  route.resize(136, 0);
  stream.insert(stream.end(), route.begin(), route.end());
  s_receive(stream);
  const WAYPOINT& w = T_NAV_TWR_pBank0()[split];
  EXPECT_EQ(w.u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(w.u8Icon, 4);
  EXPECT_EQ(w.u32DateTime, 9u);
  EXPECT_EQ(w.pt.x, 1);
  EXPECT_EQ(w.pt.y, 2);
  EXPECT_EQ(std::string(w.sName), "SPLIT");
  const ROUTE* r = T_NAV_pGetRoute(7);
  EXPECT_EQ(r->nCount, 1u);
  EXPECT_EQ(r->u32DateTime, 5u);
  EXPECT_EQ(r->anWaypoint[0], split);
  EXPECT_EQ(std::string(r->sName), "SPLITR");
  EXPECT_EQ(T_NAV_TWR_pBank0()[0].u8Status, NAV_KIND_SAVED);
}

TEST_F(NavPcLink, UndelimitedRecordsDropTheRestOfTheirBlockOnly) {
  // Size 0 (not a track) and size 5: each drops its block; the next block is read again.
  for (U8 size : {0, 5}) {
    Bytes stream = s_slotRecord(1, "ONE");
    Bytes bad = {2, 3, 0, size, 0, 2, 0, 0};
    stream.insert(stream.end(), bad.begin(), bad.end());
    const Bytes lost = s_slotRecord(3, "LOST");
    stream.insert(stream.end(), lost.begin(), lost.end());
    stream.resize(1024, 0x1A);
    const Bytes next = s_slotRecord(4, "NEXT");
    stream.insert(stream.end(), next.begin(), next.end());
    s_receive(stream);
    const WAYPOINT* bank = T_NAV_TWR_pBank0();
    EXPECT_EQ(std::string(bank[1].sName), "ONE") << int(size);
    EXPECT_EQ(bank[2].u8Status, 0) << int(size);
    EXPECT_EQ(bank[3].u8Status, 0) << int(size);
    EXPECT_EQ(std::string(bank[4].sName), "NEXT") << int(size);
  }
}

TEST_F(NavPcLink, OlderRouteAndTrackVersionsAreStoredInTheCurrentLayout) {
  // Written by hand in exchange order: a version-1 route (68 bytes, size 76) and a version-1
  // track (2,840 bytes, size 2,848) of two steps.
  Bytes stream = {3, 1, 0, 76, 0, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 9, 0x01, 0x02, 0x01, 0x03};
  stream.resize(8 + 48, 0);
  for (char c : std::string("OLDROUTE")) stream.push_back(static_cast<U8>(c));
  stream.resize(8 + 68, 0);
  Bytes track = {1, 1, 0x0b, 0x20, 0, 6, 0, 0, 0, 2, 0, 0, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 13, 0, 0, 0, 27,
                 0, 1, 0, 2, 0, 2, 0, 5};
  track.resize(8 + 2820, 0);
  for (char c : std::string("OLDTRACK")) track.push_back(static_cast<U8>(c));
  track.resize(8 + 2840, 0);
  stream.insert(stream.end(), track.begin(), track.end());
  s_receive(stream);
  const ROUTE* r = T_NAV_pGetRoute(4);
  EXPECT_EQ(r->nCount, 2u);
  EXPECT_EQ(r->u32DateTime, 9u);
  EXPECT_EQ(r->anWaypoint[0], 0x0102);
  EXPECT_EQ(r->anWaypoint[1], 0x0103);
  EXPECT_EQ(r->anWaypoint[2], 0);
  EXPECT_EQ(std::string(r->sName), "OLDROUTE");
  const TRACK_HEADER* h = T_NAV_pGetTrackHeader(6);
  EXPECT_EQ(h->u16Count, 2);
  EXPECT_EQ(h->u32DateTime, 5u);
  EXPECT_EQ(h->ptFirst.x, 10);
  EXPECT_EQ(h->ptFirst.y, 20);
  EXPECT_EQ(h->ptUpperRight.x, 13);  // 10 + 1 + 2
  EXPECT_EQ(h->ptUpperRight.y, 27);  // 20 + 2 + 5
  EXPECT_EQ(std::string(h->sName), "OLDTRACK");
}

}  // namespace
