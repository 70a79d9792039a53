// The halves of the store, the content hashes and the synced record of the shared half.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_shared.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

WAYPOINT* s_bank(void) { return T_NAV_TWR_pBank0(); }
bool s_fileExists(U32 slot) { return std::filesystem::exists(NAV_DOUBLES_Root() + "/wpts/" + std::to_string(slot)); }

U16 s_addWp(bool notShared, const char* name, S32 x = 100) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.bWpNotShared = notShared ? 1 : 0;
  w.u32DateTime = 5;
  w.pt = {x, 200};
  std::strncpy(w.sName, name, sizeof w.sName);
  return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
}

U32 s_crc(const U8* p, size_t n) { return static_cast<U32>(crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n))); }
U32 s_be32(const U8* p) { return (U32(p[0]) << 24) | (U32(p[1]) << 16) | (U32(p[2]) << 8) | p[3]; }

std::vector<U8> s_record(void) {
  std::vector<U8> record(NAV_SYNC_MAX_BYTES);
  const U8* end = T_NAV_pBufferSendSyncedGroupNavDataToCrosstie(record.data());
  record.resize(static_cast<size_t>(end - record.data()));
  return record;
}

// ---------------------------------------------------------------- exchange form, by hand
TEST(NavExchangeForm, SlotsAndRouteAgainstBytesWrittenByHand) {
  struct Case {
    const char* what;
    Bytes host;      // the slot as the flash file holds it (little-endian)
    Bytes exchange;  // written out from the field table
  };
  const Case cases[] = {
      {"waypoint",
       {0x81, 7, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x80, 0xfe, 0xff, 0xff, 0xff, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x81, 7, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x80, 0x00, 0x00, 0x01, 0xff, 0xff, 0xff, 0xfe, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"group header",
       {0x50, 1, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x05, 0xc0, 0x00, 0x00, 'H', 'o', 'm', 'e', 0, 0, 0, 0, 0, 0, 0, 0},
       {0x50, 1, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07, 0xc0, 0x00, 0x00, 0x00, 0xc0, 0x05, 0x00, 0x00, 'H', 'o', 'm', 'e', 0, 0, 0, 0, 0, 0, 0, 0}},
      {"group body",
       {0x11, 0, 0xff, 0xcf, 0x02, 0x00, 0x00, 0x88, 0x41, 0x80, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       {0x11, 0, 0xcf, 0xff, 0x00, 0x02, 0x88, 0x00, 0x80, 0x41, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"free slot (left as it is)",
       {0x80, 3, 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x80, 3, 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    WAYPOINT slot;
    NAV_vWaypointFromBytes(c.host.data(), &slot);
    Bytes out(28);
    NAV_vSlotToExchange(&slot, out.data());
    EXPECT_EQ(out, c.exchange) << c.what;
    WAYPOINT back;
    NAV_vSlotFromExchange(c.exchange.data(), &back);
    Bytes again(28);
    NAV_vWaypointToBytes(&back, again.data());
    EXPECT_EQ(again, c.host) << c.what;
  }
  // A route of two points: count word with hide and not-shared bits, date, name, the first two
  // points swapped and the rest as in memory.
  ROUTE r = {};
  r.nCount = 2;
  r.bRtNotShared = 1;
  r.u32DateTime = 0x01020304;
  std::strncpy(r.sName, "RT", sizeof r.sName);
  r.anWaypoint[0] = 0x0102;
  r.anWaypoint[1] = 0x0a0b;
  r.anWaypoint[2] = 0x3344;  // beyond the count: left in memory order
  Bytes expected = {0x80, 0x00, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04, 'R', 'T'};
  expected.resize(28, 0);
  for (U8 b : {0x01, 0x02, 0x0a, 0x0b, 0x44, 0x33}) expected.push_back(b);
  expected.resize(128, 0);
  Bytes out(128);
  NAV_vRouteToExchange(&r, out.data());
  EXPECT_EQ(out, expected);
  ROUTE back;
  NAV_vRouteFromExchange(expected.data(), &back);
  EXPECT_EQ(back.nCount, 2u);
  EXPECT_EQ(back.bRtNotShared, 1u);
  EXPECT_EQ(back.anWaypoint[1], 0x0a0b);
  EXPECT_EQ(back.anWaypoint[2], 0x3344);
}

// ---------------------------------------------------------------- halves, hashes, records
class NavSync : public ::testing::Test {
 protected:
  void SetUp() override { NAV_DOUBLES_vFreshStore(3); }
  void TearDown() override { T_NAV_TWR_bDisableShareLockSeperator(FALSE); }
};

TEST_F(NavSync, NothingSharedGivesTheTwelveByteRecord) {
  // No tree at all: the fresh store's root header, body and not-shared body freed.
  for (U16 link : {0xC000, 0xC001, 0xCFFF}) T_NAV_vFreeGroupSlot(link);
  ASSERT_EQ(T_NAV_TWR_nGetGroupTotalCount(), 0);
  const std::vector<U8> record = s_record();
  EXPECT_EQ(record, (std::vector<U8>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), 0u);
}

TEST_F(NavSync, RecordLayoutHashAndTheHalvesTheyCover) {
  const U16 shared = s_addWp(false, "S"), locked = s_addWp(true, "L");
  ROUTE r = {};
  r.nCount = 1;
  r.u32DateTime = 3;
  r.anWaypoint[0] = shared;
  ASSERT_EQ(T_NAV_nAddRoute(&r), 0);
  const std::vector<U8> record = s_record();
  // Slots 0-2 (root, its body, the shared waypoint) and route 0.
  ASSERT_EQ(record.size(), 12u + 28 * 3 + 128 * 1);
  EXPECT_EQ(Bytes(record.begin() + 4, record.begin() + 12), (Bytes{0, 3, 0, 1, 0, 0, 0, 0}));
  const U32 crc = s_crc(record.data() + 12, record.size() - 12);
  EXPECT_EQ(s_be32(record.data()), crc);
  EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), crc);
  EXPECT_EQ(T_NAV_u32HashAllSharedNavDataInBuffer(record.data() + 12), crc);
  // The root header in the record: exchange form at offset 12.
  EXPECT_EQ(Bytes(record.begin() + 12, record.begin() + 28),
            (Bytes{0x10, 0x01, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0xc0, 0x01, 0, 0}));

  // A not-shared change: the shared hash stays, the all-data hash changes.
  const U32 sharedBefore = T_NAV_u32HashAllSharedNavData(), allBefore = T_NAV_u32HashAllNavData();
  WAYPOINT w = *T_NAV_pGetWaypoint(locked);
  w.pt.x += 1;
  T_NAV_vSaveWaypoint(locked, &w, FALSE, FALSE);
  EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), sharedBefore);
  EXPECT_NE(T_NAV_u32HashAllNavData(), allBefore);
  // The all-data hash covers 84,000 + 6,400 bytes of exchange records.
  std::vector<U8> all(90400);
  for (U32 s = 0; s < 3000; s++) NAV_vSlotToExchange(&s_bank()[s], all.data() + 28 * s);
  for (U32 i = 0; i < 50; i++) NAV_vRouteToExchange(T_NAV_pGetRoute(i), all.data() + 84000 + 128 * i);
  EXPECT_EQ(T_NAV_u32HashAllNavData(), s_crc(all.data(), all.size()));
}

TEST_F(NavSync, ReceivedSmallerRunClearsTheSurplus) {
  const U16 a = s_addWp(false, "A"), b = s_addWp(false, "B", 300);
  ASSERT_EQ(a, 2);
  ASSERT_EQ(b, 3);
  std::vector<U8> record = s_record();
  ASSERT_EQ(record[5], 4);  // W = 4
  // A peer's record holding only the first three slots (root, body, A).
  record[5] = 3;
  record.resize(12 + 28 * 3);
  ASSERT_TRUE(T_NAV_bStoreSyncedRecord(record.data(), static_cast<U32>(record.size())));
  EXPECT_EQ(s_bank()[3].u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(s_fileExists(3));
  EXPECT_EQ(s_bank()[2].u8Status, NAV_KIND_SAVED);
  EXPECT_TRUE(s_fileExists(2));
  EXPECT_TRUE(s_fileExists(2999));  // the not-shared half untouched
}

TEST_F(NavSync, ReceiverRefusesCountsThatReachTheNotSharedHalf) {
  // Not-shared items from slot 1800; a record of W 2000 would write over them.
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.bWpNotShared = 1;
  w.u32DateTime = 4;
  s_bank()[1800] = w;
  T_NAV_vSaveWaypoint(1800, &w, FALSE, FALSE);
  std::vector<WAYPOINT> slots(2000);
  for (WAYPOINT& s : slots) {
    std::memset(&s, 0, sizeof s);
    s.u8Status = NAV_KIND_SAVED;
    s.u32DateTime = 9;
  }
  std::vector<ROUTE> routes(51);
  std::vector<U8> before(3000 * sizeof(WAYPOINT));
  std::memcpy(before.data(), s_bank(), before.size());
  struct Case {
    U32 w, r;
  };
  for (const Case& c : {Case{2000, 0}, Case{3001, 0}, Case{3, 51}}) {
    T_NAV_vStoreAllSyncedGroupNavDataReceived(slots.data(), c.w, routes.data(), c.r);
    EXPECT_EQ(std::memcmp(before.data(), s_bank(), before.size()), 0) << c.w << " " << c.r;
  }
  EXPECT_EQ(s_bank()[1800].bWpNotShared, 1u);
  // A record whose length does not match its counts is refused before anything is read.
  std::vector<U8> record = s_record();
  record.push_back(0);
  EXPECT_FALSE(T_NAV_bStoreSyncedRecord(record.data(), static_cast<U32>(record.size())));
  record.resize(record.size() - 2);
  EXPECT_FALSE(T_NAV_bStoreSyncedRecord(record.data(), static_cast<U32>(record.size())));
  EXPECT_FALSE(T_NAV_bStoreSyncedRecord(record.data(), 11));
}

TEST_F(NavSync, RoomTestAndBounds) {
  // The lowest free shared slot exactly six below the separator: no room.
  for (U32 s = 2; s < 994; s++) s_bank()[s].u8Status = NAV_KIND_SAVED;
  T_NAV_TWR_vSetSeparators(993, 2999, 1000);
  EXPECT_FALSE(T_NAV_vRoomForWptOrGroup(FALSE));
  s_bank()[500].u8Status = NAV_KIND_FREE;
  EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(FALSE));
  EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(TRUE));
  EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 993);
  EXPECT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 2999);
  EXPECT_TRUE(T_NAV_TWR_bDisableShareLockSeperator(TRUE));
  EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(FALSE));  // slot 500, the separator no longer counts
}

TEST_F(NavSync, ReplaceFromADataSpace) {
  std::vector<WAYPOINT> slots(4);
  std::memset(slots.data(), 0, slots.size() * sizeof(WAYPOINT));
  slots[3].u8Status = NAV_KIND_SAVED;
  slots[3].u32DateTime = 11;
  std::memcpy(&slots[0], &s_bank()[0], sizeof(WAYPOINT) * 2);  // root and its body kept
  NAV_DATA_SPACE space = {slots.data(), nullptr, nullptr, nullptr, 0, 4, 0, 0};
  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(nullptr));
  ASSERT_TRUE(T_NAV_bReplaceSharedNavDataSpace(&space));
  EXPECT_EQ(s_bank()[3].u32DateTime, 11u);
  EXPECT_TRUE(s_fileExists(3));
  EXPECT_FALSE(s_fileExists(2));  // a free slot is not written
  space.u16WaypointCount = 3000;  // would reach slot 2999
  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(&space));
}

}  // namespace
