// The peer waypoint tables: banks of peer addresses, slices from peers, and the notifications of
// own changes passed to the sharing protocol (a recording callback here).
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "nav/exchange/t_nav_network.h"
#include "nav/store/t_nav_twr.h"
#include "core/gen/service_tables.h"
#include "nav/manager/t_nav_group.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"

namespace {

// inet_addr gives the address in network byte order, and the tests pass, store and compare it as
// that raw 32-bit value without converting it.
U32 s_ip(const char* text) { return inet_addr(text); }

const U32 kOwn = s_ip("127.0.0.9");

// One notification as the callback received it. Of the record only its presence is kept, not its
// contents.
struct Call {
  U32 address;
  U16 index, count;
  bool hasRecord;
  NAV_NETWORK_OP op;
};
std::vector<Call> s_calls;
std::vector<std::string> s_refreshes;

void s_record(U32 a, U16 i, U16 c, WAYPOINT* p, NAV_NETWORK_OP op) { s_calls.push_back({a, i, c, p != nullptr, op}); }

// Answers for "eth0" alone, copying the four address bytes as they stand; for another device name
// it returns FALSE and leaves the buffer untouched.
BOOLEAN s_ownAddress(void* p, const char* device) {
  if (std::strcmp(device, "eth0") != 0) return FALSE;
  std::memcpy(p, &kOwn, 4);
  return TRUE;
}
BOOLEAN s_noAddress(void*, const char*) { return FALSE; }
// Every entry but the address lookup stays null. TearDown builds an equal table again to name the
// one it drops.
NAV_SEAMS s_addressSeams(BOOLEAN (*pfnAddress)(void*, const char*)) {
  NAV_SEAMS seams{};
  seams.GSOCKET_bGetLocalAddress = pfnAddress;
  return seams;
}
// The data manager's listing refreshed: it signals a view update (its other signals are clicks).
ERC s_signal(SEMA sema) {
  // Other semaphores are accepted with the same result 0 but not recorded, so s_refreshes counts
  // listing updates only.
  if (sema == SEMA_VIEW_UPDATE) s_refreshes.push_back("refresh");
  return 0;
}
NAV_SEAMS s_signalSeams(void) {
  NAV_SEAMS seams{};
  seams.L_SEMA_Signal = s_signal;
  return seams;
}

WAYPOINT s_wp(U8 kind, const char* name) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.u32DateTime = 7;
  w.pt = {100, 200};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

class NavNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    // The store tells the real peer tables of its changes.
    T_NAV_NETWORK_vReset();
    // The address lookup has to be in place before T_NAV_NETWORK_bInit below, which fails when no
    // own address can be had.
    TEST_NAV_vAddSeams(s_addressSeams(s_ownAddress));
    TEST_NAV_vAddSeams(s_signalSeams());
    s_calls.clear();
    s_refreshes.clear();
    ASSERT_TRUE(T_NAV_NETWORK_bInit(s_record));
  }
  void TearDown() override {
    T_NAV_NETWORK_vReset();
    TEST_NAV_vDropSeams(s_addressSeams(s_ownAddress));
    TEST_NAV_vDropSeams(s_signalSeams());
  }
};

TEST_F(NavNetwork, InitWithoutAnAddressSetsNoCallback) {
  // Undoes the init of SetUp, so the empty call list at the end speaks for the failed init alone.
  T_NAV_NETWORK_vReset();
  TEST_NAV_vAddSeams(s_addressSeams(s_noAddress));
  EXPECT_FALSE(T_NAV_NETWORK_bInit(s_record));
  WAYPOINT w = s_wp(1, "A");
  // The store itself still takes the waypoint; only the notification is missing.
  EXPECT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NO_INDEX);
  EXPECT_TRUE(s_calls.empty());
}

TEST_F(NavNetwork, PeersGetBanksOnceAndFreeBanksAreReusedEmpty) {
  const U32 a = s_ip("127.0.0.2"), b = s_ip("127.0.0.3"), c = s_ip("127.0.0.4"), d = s_ip("127.0.0.5");
  // Bank 0 belongs to the own unit, so the first peer gets bank 1.
  EXPECT_EQ(T_NAV_NETWORK_nAddPeer(a), 1);
  WAYPOINT w = s_wp(1, "PEER");
  ASSERT_NE(T_NAV_TWR_nAddNetworkWaypoint(5, &w, 1), NAV_NO_INDEX);
  // The same address again: same bank, not cleared a second time.
  EXPECT_EQ(T_NAV_NETWORK_nAddPeer(a), 1);
  EXPECT_EQ(T_NAV_TWR_pBank(1)[5].u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(T_NAV_NETWORK_nAddPeer(b), 2);
  EXPECT_EQ(T_NAV_NETWORK_nAddPeer(c), 3);
  // Banks 1 to 3 are taken by now, so a fourth peer is refused with -1 and stays unlisted.
  EXPECT_EQ(T_NAV_NETWORK_nAddPeer(d), -1);
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(d), -1);
  // Leaves a record in slot 9 of bank 2, so that the reuse of this bank by another peer further
  // down can be seen to start empty.
  ASSERT_NE(T_NAV_TWR_nAddNetworkWaypoint(9, &w, 2), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(b), T_NAV_TWR_nGetMaxUsedWaypointIndex(2));
  EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(b), 2);
  EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(b), -1);
  EXPECT_EQ(T_NAV_NETWORK_nAddPeer(d), 2);
  EXPECT_EQ(T_NAV_TWR_pBank(2)[9].u8Status, NAV_KIND_FREE);
  // An empty bank reports 0, while an address without a bank reports -1.
  EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(d), 0);
  EXPECT_EQ(T_NAV_NETWORK_nGetMaxWaypointIndex(b), -1);
  EXPECT_EQ(T_NAV_NETWORK_u32PeerAddress(2), d);
}

TEST_F(NavNetwork, OwnAddressesAreBankZeroAndCannotBeDeleted) {
  // Zero, the loopback address and the eth0 address all mean the own unit: adding yields bank 0
  // and deleting is refused.
  for (U32 address : {0u, s_ip("127.0.0.1"), kOwn}) {
    EXPECT_EQ(T_NAV_NETWORK_nAddPeer(address), 0) << address;
    EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(address), -1) << address;
  }
  // None of the three additions used up a peer bank; a free bank shows address 0.
  for (int bank = 1; bank <= 3; bank++) EXPECT_EQ(T_NAV_NETWORK_u32PeerAddress(bank), 0u);
  EXPECT_EQ(T_NAV_NETWORK_u32PeerAddress(0), kOwn);
}

TEST_F(NavNetwork, SlicesStoreDeleteAndLeaveByKind) {
  const U32 peer = s_ip("127.0.0.2");
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(peer), 1);
  WAYPOINT add[3] = {s_wp(1, "A"), s_wp(2, "B"), s_wp(16, "G")};
  // Record i of a slice goes to slot start + i, here slots 10, 11 and 12.
  EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(peer, 10, 3, add, NAV_NETWORK_OP_ADD));
  const WAYPOINT* bank = T_NAV_TWR_pBank(1);
  EXPECT_EQ(bank[10].u8Status, 1);
  EXPECT_EQ(bank[11].u8Status, 2);
  EXPECT_EQ(bank[12].u8Status, 0);  // a group slot is not kept for a peer
  // EDIT of kinds 1, 0 and 16: stores, deletes, leaves.
  WAYPOINT edit[3] = {s_wp(1, "NEW"), s_wp(0, ""), s_wp(16, "G")};
  // Slot 22 is filled beforehand, since only an occupied slot can show that the kind 16 record of
  // the edit leaves it as it was.
  ASSERT_NE(T_NAV_TWR_nAddNetworkWaypoint(22, &add[0], 1), NAV_NO_INDEX);
  EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(peer, 20, 3, edit, NAV_NETWORK_OP_EDIT));
  EXPECT_EQ(std::string(bank[20].sName, 3), "NEW");
  EXPECT_EQ(bank[21].u8Status, 0);
  EXPECT_EQ(bank[22].u8Status, 1);
  EXPECT_EQ(std::string(bank[22].sName), "A");
  // DELETE of count 0: TRUE, nothing changes; of count 2: both slots freed.
  EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(peer, 10, 0, nullptr, NAV_NETWORK_OP_DELETE));
  EXPECT_EQ(bank[10].u8Status, 1);
  EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(peer, 10, 2, nullptr, NAV_NETWORK_OP_DELETE));
  EXPECT_EQ(bank[10].u8Status, 0);
  EXPECT_EQ(bank[11].u8Status, 0);
  // Unlisted address, unknown operation: FALSE, the listing is refreshed all the same.
  s_refreshes.clear();
  EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointData(s_ip("127.0.0.7"), 0, 1, add, NAV_NETWORK_OP_ADD));
  EXPECT_FALSE(T_NAV_NETWORK_bSetWaypointData(peer, 0, 1, add, static_cast<NAV_NETWORK_OP>(7)));
  EXPECT_EQ(s_refreshes.size(), 2u);
  // Bulk mode must be off again after slices, refused ones included; while it is on, own changes
  // are held back instead of being sent one by one.
  EXPECT_FALSE(T_NAV_TWR_bGetMultiWaypointFlag());
  // A slice for the own address changes nothing of bank 0.
  const std::vector<WAYPOINT> own(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(0, 0, 1, add, NAV_NETWORK_OP_ADD));
  EXPECT_EQ(std::memcmp(own.data(), T_NAV_TWR_pBank0(), sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS), 0);
}

TEST_F(NavNetwork, SlicesAndFetchesBeyondTheTableAreRefused) {
  const U32 peer = s_ip("127.0.0.2");
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(peer), 1);
  std::vector<WAYPOINT> records(10, s_wp(1, "EDGE"));
  // A slice running past slot 2999 stores what lies within and nothing beyond.
  EXPECT_TRUE(T_NAV_NETWORK_bSetWaypointData(peer, 2995, 10, records.data(), NAV_NETWORK_OP_ADD));
  EXPECT_EQ(T_NAV_TWR_pBank(1)[2999].u8Status, 1);
  std::vector<WAYPOINT> out(10);
  // Unlike storing, a fetch is all or nothing: start + count may be at most 3000. So 2995 + 5
  // passes and 2995 + 6 fails, and a start of 3001 fails even for no records. 0xFFFF + 2 is 65537,
  // which cut to 16 bits would be 1 and wrongly pass.
  struct Case {
    U16 start, count;
    BOOLEAN ok;
  } cases[] = {{2995, 5, TRUE}, {2995, 6, FALSE}, {3000, 0, TRUE}, {3001, 0, FALSE}, {0xFFFF, 2, FALSE}, {0, 0, TRUE}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_NAV_NETWORK_bFetchWaypointData(peer, c.start, c.count, out.data()), c.ok) << c.start << " " << c.count;
  }
  // Reads slots 2998 and 2999, so the second record is the last one the clipped slice stored.
  ASSERT_TRUE(T_NAV_NETWORK_bFetchWaypointData(peer, 2998, 2, out.data()));
  EXPECT_EQ(std::string(out[1].sName, 4), "EDGE");
  EXPECT_FALSE(T_NAV_NETWORK_bFetchWaypointData(s_ip("127.0.0.6"), 0, 1, out.data()));
}

TEST_F(NavNetwork, NotificationsGoToEveryoneOrToTheNamedPeer) {
  const U32 a = s_ip("127.0.0.2"), b = s_ip("127.0.0.3");
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(a), 1);
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(b), 2);
  WAYPOINT w = s_wp(1, "X");
  // The last argument is a bank: 2 is translated to the address of b, while 0 gives address 0,
  // which stands for everyone.
  T_NAV_NETWORK_vEditWaypoint(4, 1, &w, 2);
  T_NAV_NETWORK_vEditWaypoint(5, 1, &w, 0);
  T_NAV_NETWORK_vDeleteWaypoint(6, 2, 1);
  T_NAV_NETWORK_vAddWaypoint(7, 1, &w);
  // Dropped: beyond slot 2999, no record, a bank outside 0-3.
  T_NAV_NETWORK_vAddWaypoint(2999, 2, &w);
  T_NAV_NETWORK_vAddWaypoint(1, 1, nullptr);
  T_NAV_NETWORK_vEditWaypoint(1, 1, &w, 4);
  T_NAV_NETWORK_vDeleteWaypoint(1, 1, -1);
  // Eight notifications were made and four dropped; the rest arrive in the order they were made.
  ASSERT_EQ(s_calls.size(), 4u);
  EXPECT_EQ(s_calls[0].address, b);
  EXPECT_EQ(s_calls[0].op, NAV_NETWORK_OP_EDIT);
  EXPECT_EQ(s_calls[1].address, 0u);
  EXPECT_EQ(s_calls[2].address, a);
  EXPECT_EQ(s_calls[2].count, 2);
  // A delete carries only index and count, so the callback gets a null record.
  EXPECT_FALSE(s_calls[2].hasRecord);
  EXPECT_EQ(s_calls[2].op, NAV_NETWORK_OP_DELETE);
  EXPECT_EQ(s_calls[3].op, NAV_NETWORK_OP_ADD);
  EXPECT_EQ(s_calls[3].index, 7);
}

TEST_F(NavNetwork, BulkChangesSendTheWholeTableOnce) {
  // While the flag is set, changes to the store are only remembered; clearing it sends them as one
  // notification.
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  for (int i = 0; i < 100; i++) {
    WAYPOINT w = s_wp(1, ("B" + std::to_string(i)).c_str());
    w.pt.x = i;
    ASSERT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NO_INDEX);
  }
  EXPECT_TRUE(s_calls.empty());
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  ASSERT_EQ(s_calls.size(), 1u);
  EXPECT_EQ(s_calls[0].address, 0u);
  EXPECT_EQ(s_calls[0].index, 0);
  // The count covers all slots from 0 on, not just the hundred that were added, and goes out as an
  // edit to everyone.
  EXPECT_EQ(s_calls[0].count, 3000);
  EXPECT_EQ(s_calls[0].op, NAV_NETWORK_OP_EDIT);
  // Nothing held back: clearing again sends nothing.
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  EXPECT_EQ(s_calls.size(), 1u);
  // A single add outside bulk mode goes out by itself.
  WAYPOINT w = s_wp(1, "ONE");
  // The slot returned by the store must be the index the peers are told, since they file the
  // record under that number.
  const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  ASSERT_EQ(s_calls.size(), 2u);
  EXPECT_EQ(s_calls[1].index, slot);
  EXPECT_EQ(s_calls[1].op, NAV_NETWORK_OP_ADD);
}

}  // namespace
