// Network destinations, the server monitor (with an injected clock) and the service directory.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <string>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_netmsg.h"
#include "core/net/u_networkdest.h"
#include "core/net/u_server_monitor.h"
#include "core/net/u_service_directory.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// Checks three pieces of bookkeeping behind the network layer: a fixed table of destinations, a
// watch on silent servers and a growing list of service texts, plus the event callbacks. The
// destination and directory tests make their own objects and cast them to the real types to look
// inside. The monitor tests work on shared state, so the fixture resets it, puts in a clock moved
// by hand and empties the M_DUMMY mailbox where timeouts arrive. The global directory is shared
// too, and its test sets it to null at the start and the end.
U32 Ip(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// The address starts uninitialised, so GMSG_vMakeSocketAddress has to set whatever
// GMSG_bAddressEqual later reads.
GMSG_ADDRESS Socket(const char* dotted, U32 port) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, Ip(dotted), port);
  return a;
}

// A new table for each test, so slot numbers can be stated outright: the first registration lands
// in slot 0.
class NetworkDest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override { table = U_NETWORKDEST_pvNew(); }
  void TearDown() override { U_NETWORKDEST_pvFree(table); }
  void* table = nullptr;
};

}  // namespace

TEST_F(NetworkDest, SameAddressKeepsOneSlotPerUserData) {
  GMSG_ADDRESS peer = Socket("127.0.0.2", 50000);
  // The key is the address together with the user word. Registering 7 twice uses one slot and
  // still answers true; 8 for the same peer takes a second slot.
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, TRUE, 7));
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, TRUE, 7));
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, TRUE, 8));
  auto* real = static_cast<NetworkDestinationsType*>(table);
  EXPECT_TRUE(GMSG_bAddressEqual(&real->slot[0], &peer));
  EXPECT_TRUE(GMSG_bAddressEqual(&real->slot[1], &peer));
  // A free slot holds NULL_GMSG_ADDRESS, which is how the walk and the removal below can tell it
  // from a used one.
  EXPECT_TRUE(GMSG_bAddressEqual(&real->slot[2], &NULL_GMSG_ADDRESS));
  EXPECT_EQ(real->userData[0], 7u);
  EXPECT_EQ(real->userData[1], 8u);
  // 0xFFFFFFFF frees the first slot with the address only.
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, FALSE, 0xFFFFFFFF));
  EXPECT_TRUE(GMSG_bAddressEqual(&real->slot[0], &NULL_GMSG_ADDRESS));
  EXPECT_TRUE(GMSG_bAddressEqual(&real->slot[1], &peer));
  // Another user word does not match; the right one does.
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, FALSE, 9));
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, FALSE, 8));
  // Both slots are free by now, so even the word that matches any user data finds nothing and the
  // call reports false.
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, FALSE, 0xFFFFFFFF));
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(nullptr, &peer, TRUE, 1));
}

TEST_F(NetworkDest, TwentySlotsThenFalse) {
  // The ports 50000 to 50019 differ, so no registration can share a slot with an earlier one and
  // the table really fills up.
  for (U32 i = 0; i < 20; ++i) {
    GMSG_ADDRESS peer = Socket("127.0.0.2", 50000 + i);
    EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(table, &peer, TRUE, i));
  }
  GMSG_ADDRESS extra = Socket("127.0.0.2", 60000);
  // The address is new to the table, so it would need a 21st slot.
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(table, &extra, TRUE, 0));
}

TEST_F(NetworkDest, WalkFindsUsedSlotsInOrder) {
  auto* real = static_cast<NetworkDestinationsType*>(table);
  // Slots are written directly to leave gaps at 0 to 2 and 4 to 6, which registration alone would
  // fill from the front.
  real->slot[3] = Socket("127.0.0.3", 1);
  real->userData[3] = 33;
  real->slot[7] = Socket("127.0.0.7", 2);
  real->userData[7] = 77;
  U32 index = 0, user = 0;
  // The index is both input and output: the walk starts there and leaves it one past the slot
  // found, so 3 gives 4. Calling again with the same variable continues from that point.
  EXPECT_EQ(U_NETWORKDEST_gapNext(table, &index, &user), &real->slot[3]);
  EXPECT_EQ(user, 33u);
  EXPECT_EQ(index, 4u);
  EXPECT_EQ(U_NETWORKDEST_gapNext(table, &index, &user), &real->slot[7]);
  EXPECT_EQ(user, 77u);
  EXPECT_EQ(U_NETWORKDEST_gapNext(table, &index, &user), nullptr);
  // At the end the index is beyond the last slot, 19, so another call with it would not start
  // over.
  EXPECT_GT(index, 19u);
  EXPECT_EQ(U_NETWORKDEST_gapNext(nullptr, &index, &user), nullptr);

  // The preset 5 shows whether the call wrote anything: a match overwrites it with 77, a miss
  // leaves it as it was. A caller therefore has to preset its own default.
  U32 found = 5;
  U_NETWORKDEST_vFindUserData(table, Ip("127.0.0.7"), &found);
  EXPECT_EQ(found, 77u);
  found = 5;
  U_NETWORKDEST_vFindUserData(table, Ip("127.0.0.9"), &found);
  EXPECT_EQ(found, 5u);
}

namespace {

// The start is 4096 below the 32-bit limit. The first step of 10000 in the timeout test takes it
// past zero to 5904, so the later steps count up from there.
std::atomic<U32> s_now{0xFFFFF000u};  // wraps during the test
U32 FakeClock(void) { return s_now.load(); }

class ServerMonitor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  // Reset makes handles start at 0 again. Mail left in M_DUMMY by an earlier test would be counted
  // as a timeout, so it is drained before the test as well as after it.
  void SetUp() override {
    U_SERVER_MONITOR_vReset();
    U_SERVER_MONITOR_vSetClock(FakeClock);
    while (void* m = L_MBOX_Receive(M_DUMMY)) H_MEMORY_vDumpMail(m);
  }
  void TearDown() override {
    U_SERVER_MONITOR_vSetClock(nullptr);
    while (void* m = L_MBOX_Receive(M_DUMMY)) H_MEMORY_vDumpMail(m);
  }
  // Empties the mailbox, so a second call counts just what arrived since the first. pLast gets the
  // address from the latest message and stays unchanged when there is none. The checks are EXPECT
  // because ASSERT can't be used in a function that returns a value.
  int Timeouts(GMSG_ADDRESS* pLast) {
    int n = 0;
    while (auto* m = static_cast<MSG_GMSG_DISCONNECT*>(L_MBOX_Receive(M_DUMMY))) {
      EXPECT_EQ(m->Header.Cmd, CMD_ID_SERVER_MONITOR_TIMEOUT);
      EXPECT_EQ(m->Mailbox, M_DUMMY);
      *pLast = m->Address;
      H_MEMORY_vDumpMail(m);
      ++n;
    }
    return n;
  }
};

}  // namespace

TEST_F(ServerMonitor, HandlesZeroToEighteenThenMinusOne) {
  // Despite the u32 in its name the call returns a signed value, and -1 means that no entry is
  // left. Callers have to test for it before using the handle.
  for (S32 i = 0; i < 19; ++i) EXPECT_EQ(U_SERVER_MONITOR_u32Allocate(), i);
  EXPECT_EQ(U_SERVER_MONITOR_u32Allocate(), -1);
}

TEST_F(ServerMonitor, OneTimeoutPerSilenceUntilReactivated) {
  S32 h = U_SERVER_MONITOR_u32Allocate();
  ASSERT_EQ(h, 0);
  GMSG_ADDRESS server = Socket("127.0.0.2", 49152);
  U_SERVER_MONITOR_vSetMailbox(h, M_DUMMY);
  U_SERVER_MONITOR_vSetServerAddress(h, &server);
  U_SERVER_MONITOR_vSetTimeoutInterval(h, 5000);
  GMSG_ADDRESS last{};
  // Inactive entries are not watched.
  s_now += 10000;
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(Timeouts(&last), 0);

  // Activation starts the silence count at the current time. The clock already moved 10000 since
  // the interval was set, yet 5000 later there is still no timeout.
  U_SERVER_MONITOR_vSetActive(h, TRUE);
  s_now += 5000;  // exactly the interval: not yet
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(Timeouts(&last), 0);
  // A received message restarts the count at 10904. The step of 5001 brings the clock to 15905,
  // one past the interval, which gives the timeout; the comparison is strictly greater.
  U_SERVER_MONITOR_vReceivedMessage(h);
  s_now += 5001;
  U_SERVER_MONITOR_vCheckForTimeouts();
  ASSERT_EQ(Timeouts(&last), 1);
  EXPECT_TRUE(GMSG_bAddressEqual(&last, &server));
  // The server stays silent twelve times longer than the interval, but the timeout was already
  // reported, so the entry stays quiet until it is activated again.
  s_now += 60000;
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(Timeouts(&last), 0);
  U_SERVER_MONITOR_vSetActive(h, TRUE);
  s_now += 5001;
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(Timeouts(&last), 1);
  // Handles not handed out are ignored.
  U_SERVER_MONITOR_vSetActive(5, TRUE);
  // The real handle timed out just before and is not reactivated, so a message after this could
  // come only from one of these two calls.
  U_SERVER_MONITOR_vSetActive(-1, TRUE);
  s_now += 100000;
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(Timeouts(&last), 0);
}

namespace {
class ServiceDirectory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};
}  // namespace

TEST_F(ServiceDirectory, GrowsByFourAndBoundsItsTexts) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  auto* real = static_cast<RealServiceDirectoryType*>(d);
  EXPECT_EQ(real->u32Allocated, 0u);
  // Space goes from 0 to 4 on the first element and to 8 on the fifth. The text passed is a
  // temporary that dies at the end of the statement, so the directory has to keep its own copy.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(U_SERVICE_DIRECTORY_bAddElement(d, ("e" + std::to_string(i)).c_str()));
  EXPECT_EQ(real->u32Allocated, 8u);
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(d), 5u);
  EXPECT_STREQ(U_SERVICE_DIRECTORY_u32GetItem(d, 4), "e4");
  // Five items have the indexes 0 to 4; an index past the end gives null.
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetItem(d, 5), nullptr);
  EXPECT_TRUE(U_SERVICE_DIRECTORY_pcContainsItem(d, "e2"));
  // An entry counts as contained when the whole text is equal; a mere beginning such as "e" does
  // not match.
  EXPECT_FALSE(U_SERVICE_DIRECTORY_pcContainsItem(d, "e"));
  EXPECT_FALSE(U_SERVICE_DIRECTORY_bRemoveElement(d, "e2"));
  // 511 characters fit an entry; 512 are refused.
  EXPECT_TRUE(U_SERVICE_DIRECTORY_bAddElement(d, std::string(511, 'x').c_str()));
  // The long text is the sixth item, index 5. With its terminator it takes 512 bytes, and the
  // refused one below would need 513.
  EXPECT_EQ(std::string(U_SERVICE_DIRECTORY_u32GetItem(d, 5)), std::string(511, 'x'));
  EXPECT_FALSE(U_SERVICE_DIRECTORY_bAddElement(d, std::string(512, 'x').c_str()));
  // The refused add leaves the count at 6, so no half-filled entry remains.
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(d), 6u);
  EXPECT_FALSE(U_SERVICE_DIRECTORY_bAddElement(nullptr, "x"));
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(nullptr), 0u);
  EXPECT_TRUE(U_SERVICE_DIRECTORY_vFree(d));
  EXPECT_FALSE(U_SERVICE_DIRECTORY_vFree(nullptr));
}

TEST_F(ServiceDirectory, FiltersKeepEntriesWithEveryText) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(d, "(service=gpsStream),(unitmodel=7),");
  U_SERVICE_DIRECTORY_bAddElement(d, "(service=client),(unitmodel=7),");
  U_SERVICE_DIRECTORY_bAddElement(d, "(service=gpsStream),(port=1),");
  U_SERVICE_DIRECTORY_bAddElement(d, "(unitmodel=9),(service=gpsStream),");
  // The texts end with a nullptr, which the variable argument list needs to find its end. They
  // match anywhere inside an entry, so "(unitmodel=" accepts any value and the pairs may stand in
  // either order: entries 0 and 3 pass.
  ServiceDirectoryType* both = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, "(service=gpsStream)", "(unitmodel=", nullptr);
  ASSERT_NE(both, nullptr);
  ASSERT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(both), 2u);
  EXPECT_STREQ(U_SERVICE_DIRECTORY_u32GetItem(both, 0), "(service=gpsStream),(unitmodel=7),");
  EXPECT_STREQ(U_SERVICE_DIRECTORY_u32GetItem(both, 1), "(unitmodel=9),(service=gpsStream),");
  // Three entries hold the first text but none holds the second. No match gives null and not an
  // empty directory, so the result must be checked before use.
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, "(service=gpsStream)", "(queue=", nullptr), nullptr);
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, nullptr), nullptr);
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(d, "(radar"), nullptr);

  // Set difference: entries of A not in B, in order.
  ServiceDirectoryType* diff = U_SERVICE_DIRECTORY_pcSetDifference(d, both);
  // Entries 0 and 3 are in both, which leaves entries 1 and 2 in their old order.
  ASSERT_NE(diff, nullptr);
  ASSERT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(diff), 2u);
  EXPECT_STREQ(U_SERVICE_DIRECTORY_u32GetItem(diff, 0), "(service=client),(unitmodel=7),");
  EXPECT_STREQ(U_SERVICE_DIRECTORY_u32GetItem(diff, 1), "(service=gpsStream),(port=1),");
  ServiceDirectoryType* empty = U_SERVICE_DIRECTORY_pNew();
  // Here an empty result is a real directory with 0 items, unlike the filters above; null is kept
  // for a missing input.
  ServiceDirectoryType* none = U_SERVICE_DIRECTORY_pcSetDifference(empty, d);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(none), 0u);
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcSetDifference(d, nullptr), nullptr);

  LogCapture log;
  U_SERVICE_DIRECTORY_vPrint(empty);
  U_SERVICE_DIRECTORY_vPrint(both);
  EXPECT_EQ(log.count("pRealDirectory is EMPTY!"), 1u);
  EXPECT_EQ(log.count("pRealDirectory->pValueArray[1] = (unitmodel=9),(service=gpsStream),"), 1u);
  // The filter and difference results are directories of their own, which the caller frees beside
  // the source.
  for (ServiceDirectoryType* p : {d, both, diff, empty, none}) U_SERVICE_DIRECTORY_vFree(p);
}

TEST_F(ServiceDirectory, GlobalDirectoryIsObtainedReleasedAndReplaced) {
  // Clears whatever an earlier test may have left, so the null check that follows doesn't depend
  // on the order of the tests.
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  EXPECT_EQ(U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(), nullptr);
  ServiceDirectoryType* first = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(first, "one");
  // From here on the global holder owns the directory: the test doesn't free first or second
  // itself.
  EXPECT_TRUE(U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(first));
  ServiceDirectoryType* got = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  EXPECT_EQ(got, first);
  // Released before the replacement, because setting the second directory frees this one and a
  // holder would be left with a dead pointer.
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(got);
  ServiceDirectoryType* second = U_SERVICE_DIRECTORY_pNew();
  EXPECT_TRUE(U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(second));  // frees the first
  got = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  EXPECT_EQ(got, second);
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(got);
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
}

TEST(NetMsg, EventCallbacksDoNothingAndAnswerTrue) {
  GMSG_ADDRESS a = Socket("127.0.0.2", 1);
  // No fixture is used here. The failure callbacks answer true as well, so their result says
  // nothing about whether the connection or the send worked.
  U_NETMSG_vConnectSucceeded(&a, "x");
  EXPECT_TRUE(U_NETMSG_bConnectFailed(&a, "x"));
  EXPECT_TRUE(U_NETMSG_bSendDataSucceeded(&a, "x"));
  EXPECT_TRUE(U_NETMSG_bSendDataFailed(&a, "x"));
  EXPECT_TRUE(U_NETMSG_bConnectionLost(&a, "x"));
}
