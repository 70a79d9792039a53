// The gateway intake: what a checked datagram does (sources, values, heartbeat), the fuel-tank,
// fuel-rate and trip steps, and the receive loop on a loopback socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "support/n2k_datagrams.h"
#include "support/n2k_doubles.h"
#include "support/service_fixture.h"

namespace {

// Feeds raw datagrams to the gateway intake and checks the results in the item store, the source
// lists and the value store. Feed hands over one datagram and returns its verdict; Item and
// ItemU32 then read the resulting items by their four-letter ids. Tank and engine entries age by a
// clock the tests move by hand, so the order of feeds and clock steps decides what a total
// contains, and N2K_TEST_vReset has to come before each scenario. The last test runs the gateway
// pass as a task on real sockets.
const std::string kTankA = "GW\nWYQ,TAN2000,Instance 0\n1011020030";
const std::string kTankB = "GW\nWYQ,TAN2000,Instance 1\n1011020031";
const std::string kEngA = "GW\nWYQ,ENG2000,Instance 0\n1011020010";
const std::string kEngB = "GW\nWYQ,ENG2000,Instance 1\n1011020011";

N2K_VERDICT Feed(const std::vector<U8>& b) { return T_ETHBCAST_eHandleDatagram(b.data(), static_cast<U32>(b.size())); }

// NaN stands for an item that is absent or not valid. It equals nothing and fails EXPECT_LE too,
// so such an item cannot pass a comparison by accident.
float Item(const char (&id)[5]) {
  float f = NAN;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr) || !bValid) return NAN;
  return f;
}
// Does not ask whether the item is valid; 0xDEADBEEF remains if the fetch writes nothing, so that
// cannot look like a total of 0.
U32 ItemU32(const char (&id)[5]) {
  U32 u = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr);
  return u;
}

TEST(N2kIntake, ModesAndTheirItems) {
  N2K_TEST_vReset();
  struct {
    U32 state;
    N2K_MODE mode;
  } cases[] = {{3, N2K_MODE_GATEWAY},    {12, N2K_MODE_GATEWAY}, {4, N2K_MODE_SIMULATION},
               {6, N2K_MODE_SIMULATION}, {0, N2K_MODE_WAITING},  {11, N2K_MODE_WAITING}};
  for (const auto& c : cases) EXPECT_EQ(T_ETHBCAST_eModeOf(c.state), c.mode) << c.state;
  // A leftover total of 5.0 shows that entering the simulation clears FCTC.
  H_DATABASE_bUpdateValueFloat(FCID("FCTC"), 5.0f, P_NORMAL);
  T_ETHBCAST_vEnterMode(N2K_MODE_SIMULATION);
  BOOLEAN bSim = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CSIM"), &bSim, nullptr, nullptr));
  EXPECT_TRUE(bSim);
  EXPECT_EQ(Item("FCTC"), 0.0f);
  T_ETHBCAST_vEnterMode(N2K_MODE_GATEWAY);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CSIM"), &bSim, nullptr, nullptr));
  EXPECT_FALSE(bSim);
}

TEST(N2kIntake, ValidRecordListedAndStoredCorruptOneDropped) {
  N2K_TEST_vReset();
  std::vector<U8> depth = N2K_TEST_Float(DI_DEPTH, 3.5f, "GW\nWYQ,DEP2000,Instance 0\n1011020060");
  std::vector<U8> flipped = depth;
  // The source text starts at byte 28, so this flips one bit inside it; the checksum no longer
  // fits, and neither list nor value may change.
  flipped[40] ^= 0x20;
  EXPECT_EQ(Feed(flipped), N2K_BAD_CRC);
  EXPECT_TRUE(std::isnan(N2K_TEST_fValue(DI_DEPTH)));
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 1u);
  ASSERT_EQ(Feed(depth), N2K_ACCEPTED);
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 2u);
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_DEPTH), 3.5f);
  EXPECT_TRUE(NMEA2kSource_bIsSourceValid());
  // A text with bytes behind its terminator is the same source.
  std::vector<U8> tail = depth;
  // The text has 36 characters in a 64-byte field, so byte 60 lies behind its terminator. The
  // repair makes the checks pass again; comparing the whole field would list a second source.
  tail[28 + 60] = 'x';
  N2K_TEST_Repair(tail);
  ASSERT_EQ(Feed(tail), N2K_ACCEPTED);
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 2u);
}

TEST(N2kIntake, HeartbeatMarksTheGatewayAndStoresNothing) {
  N2K_TEST_vReset();
  const U32 records = DataMgr_u32RecordCount();
  // Past the 5000 ms limit, so the gateway counts as gone and the connection seen next must come
  // from the heartbeat.
  N2K_TEST_vAdvance(6000);
  NMEA2kSource_bDataRefresh(0);
  ASSERT_FALSE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  ASSERT_EQ(Feed(N2K_TEST_Heartbeat("GW\nWYQ,GW2000,Instance 0\n1011020099")), N2K_ACCEPTED);
  EXPECT_TRUE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  EXPECT_FALSE(NMEA2kSource_bIsSourceValid());  // no data yet
  // A good datagram with neither a category nor the heartbeat value is still accepted, but not
  // listed or stored.
  ASSERT_EQ(Feed(N2K_TEST_Unsigned(DI_MAX, 0x12345678, "GW\nWYQ,GW2000,Instance 0\n1011020099")), N2K_ACCEPTED);
  for (U32 c = 0; c < e_NMEA2kSourceMAX; c++) EXPECT_LE(NMEA2kSource_u32GetSourceCount(c), 1u) << c;
  EXPECT_EQ(DataMgr_u32RecordCount(), records);
}

TEST(N2kIntake, TankTotals) {
  N2K_TEST_vReset();
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_CAPACITY, 500.0f, kTankA));  // before its first level: dropped
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 0.5f, kTankA));
  EXPECT_EQ(Item("FCTC"), 0.0f);
  EXPECT_EQ(Item("FCTF"), 0.0f);  // no capacity: 0, not a division by zero
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 1.0f, kTankB));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_CAPACITY, 100.0f, kTankA));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_CAPACITY, 300.0f, kTankB));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 0.5f, kTankA));
  // Levels are weighted by capacity: (0.5 * 100 + 1.0 * 300) / 400 = 0.875, where a plain mean
  // would give 0.75.
  EXPECT_FLOAT_EQ(Item("FCTF"), 0.875f);
  EXPECT_FLOAT_EQ(Item("FCTC"), 400.0f);
  // Neither id reaches the source lists or the value store.
  EXPECT_EQ(NMEA2kSource_u32GetTankCount(), 0u);
  // Not a number is no level.
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, std::numeric_limits<float>::quiet_NaN(), kTankA));
  EXPECT_FLOAT_EQ(Item("FCTF"), 0.875f);
}

TEST(N2kIntake, SilentTankLeavesAndIsNeverCountedTwice) {
  N2K_TEST_vReset();
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 0.5f, kTankA));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 1.0f, kTankB));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_CAPACITY, 100.0f, kTankA));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_CAPACITY, 300.0f, kTankB));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 0.5f, kTankA));
  ASSERT_FLOAT_EQ(Item("FCTC"), 400.0f);
  std::vector<float> seen;
  // Only tank B reports from here on. Tank A passes 5000 ms at the sixth second and leaves, taking
  // the total from 400 to 300; B counted twice on the way would read 600 or more.
  for (int s = 1; s <= 8; s++) {
    N2K_TEST_vAdvance(1000);
    Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 1.0f, kTankB));
    seen.push_back(Item("FCTC"));
  }
  for (float f : seen) EXPECT_LE(f, 400.0f);
  EXPECT_FLOAT_EQ(seen.back(), 300.0f);
  EXPECT_FLOAT_EQ(Item("FCTF"), 1.0f);
  // Exactly 5000 ms is not yet stale; 5001 ms is.
  N2K_TEST_vReset();
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 0.5f, kTankA));
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_CAPACITY, 100.0f, kTankA));
  N2K_TEST_vAdvance(5000);
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 1.0f, kTankB));
  // B has no capacity yet, so the 100 is A's alone; one millisecond later A is gone and the sum is
  // 0.
  EXPECT_FLOAT_EQ(Item("FCTC"), 100.0f);
  N2K_TEST_vAdvance(1);
  Feed(N2K_TEST_Float(DI_TOTAL_FUEL_LEVEL, 1.0f, kTankB));
  EXPECT_FLOAT_EQ(Item("FCTC"), 0.0f);
}

TEST(N2kIntake, FuelRatesAddUpAndSilentEngineLeaves) {
  N2K_TEST_vReset();
  Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 12.0f, kEngB));
  Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 10.0f, kEngA));
  EXPECT_FLOAT_EQ(Item("FCFR"), 22.0f);
  // The rate also reaches the lists and the store like any other engine value.
  EXPECT_EQ(NMEA2kSource_u32GetEngineCount(), 2u);
  // Engine B was heard first and so is the selected first engine: the value store keeps its 12.0,
  // while FCFR adds up both.
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_FUEL_RATE_GAL_PER_HR), 12.0f);
  std::vector<float> seen;
  for (int s = 1; s <= 8; s++) {
    N2K_TEST_vAdvance(1000);
    Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 10.0f, kEngA));
    seen.push_back(Item("FCFR"));
  }
  for (float f : seen) EXPECT_LE(f, 22.0f);
  EXPECT_FLOAT_EQ(seen.back(), 10.0f);
}

// SFDT and SFUT hold tenths. Until 30 s of run time have passed they are left alone, as writing
// the young totals over them would lose the stored trip; then the stored trip is added to what has
// run up since the first record.
TEST(N2kIntake, TripContinuesFromTheStoredSettingsAfterThirtySeconds) {
  N2K_TEST_vReset();
  const U32 t0 = N2K_TEST_u32Now();
  H_DATABASE_bUpdateValueU32(FCID("SFDT"), 100, P_NORMAL);  // 10.0
  H_DATABASE_bUpdateValueU32(FCID("SFUT"), 50, P_NORMAL);   // 5.0
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 10.0f, P_NORMAL);
  N2K_TEST_vSetNow(t0 + 1000);
  Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 3600.0f, kEngA));  // one unit a second
  EXPECT_EQ(ItemU32("SFDT"), 100u);  // the first total writes no trip
  EXPECT_EQ(ItemU32("SFUT"), 50u);
  N2K_TEST_vSetNow(t0 + 2000);
  Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 3600.0f, kEngA));
  EXPECT_EQ(ItemU32("SFDT"), 100u);  // not read back before 30 s of run time
  EXPECT_EQ(ItemU32("SFUT"), 50u);
  N2K_TEST_vSetNow(t0 + 31000);
  Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 3600.0f, kEngA));
  // Fuel 1 + 5 + 29, distance 36 + 10 + 1044 (10 m/s over 1 s and 29 s, times 3.6).
  EXPECT_NEAR(ItemU32("SFUT"), 350.0, 1.0);
  // The sums are 35 and 1090, in tenths 350 and 10900; the margin of 1 leaves room for rounding.
  EXPECT_NEAR(ItemU32("SFDT"), 10900.0, 1.0);
  T_ETHBCAST_vResetTripFuel();
  EXPECT_EQ(ItemU32("SFUT"), 0u);
  EXPECT_EQ(ItemU32("SFDT"), 0u);
  N2K_TEST_vSetNow(t0 + 32000);
  Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 3600.0f, kEngA));
  // One second at one unit a second is 1.0, or 10 in tenths: after the reset the old trip is not
  // added again.
  EXPECT_NEAR(ItemU32("SFUT"), 10.0, 1.0);
  // A huge speed clamps the setting instead of overflowing it.
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 3e38f, P_NORMAL);
  N2K_TEST_vSetNow(t0 + 33000);
  Feed(N2K_TEST_Float(DI_FUEL_RATE_GAL_PER_HR, 3600.0f, kEngA));
  EXPECT_EQ(ItemU32("SFDT"), 0xFFFFFFFFu);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.0f, P_NORMAL);
}

// The fuzz target's seeds are what they say: their records pass the checks (the bad ones do
// not) and reach the lists and the tables.
TEST(N2kIntake, FuzzSeedsFeedTheIntake) {
  for (const FuzzSeed& seed : N2K_TEST_FuzzSeeds()) {
    N2K_TEST_vReset();
    U32 accepted = 0, refused = 0;
    const std::string& in = seed.bytes;
    // A seed is a chain of records: two length bytes, low byte first, a flag byte, then the
    // datagram. Bytes 2C 01 give 0x012C = 300. The length is cut to what is left, so a short last
    // record is not read past its end.
    for (size_t at = 0; at + 3 <= in.size();) {
      size_t n = static_cast<U8>(in[at]) | static_cast<size_t>(static_cast<U8>(in[at + 1])) << 8;
      const U8 flag = static_cast<U8>(in[at + 2]);
      at += 3;
      n = std::min(n, in.size() - at);
      std::vector<U8> bytes(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
      at += n;
      // The upper seven bits of the flag move the clock in steps of 256 ms: 0x28 gives 20 * 256 =
      // 5120 ms, enough to make an entry stale. With bit 0 set the record goes in unrepaired.
      N2K_TEST_vAdvance(static_cast<U32>(flag >> 1) * 256);
      if ((flag & 1) == 0) N2K_TEST_Repair(bytes);
      (Feed(bytes) == N2K_ACCEPTED ? accepted : refused)++;
    }
    if (seed.name == "bad") {
      EXPECT_EQ(accepted, 0u);
      EXPECT_EQ(refused, 4u);
    } else {
      EXPECT_EQ(refused, 0u) << seed.name;
      EXPECT_GT(accepted, 0u) << seed.name;
    }
    if (seed.name == "categories") {
      // One source besides "None" makes 2; GPS has no "None" entry, so its one source makes 1.
      for (U32 c = 0; c <= e_NMEA2kSourceWind; c++) EXPECT_EQ(NMEA2kSource_u32GetSourceCount(c), 2u) << c;
      EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceGPS), 1u);
    }
    if (seed.name == "fuel") {
      EXPECT_FLOAT_EQ(Item("FCFR"), 10.0f + 11.0f + 12.0f);  // the fourth engine finds no entry
    }
  }
}

// A free UDP port of the loopback interface.
U16 FreePort(void) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free one, which getsockname then reads back; closing the
  // socket gives it up for the caller to bind.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// Returns a UDP socket bound to the port on all interfaces, or -1 if the bind fails; the caller
// closes it. Bound to the loopback address alone, it would miss what is sent to a broadcast
// address.
int Bound(U16 port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// An empty vector is sent too: UDP carries datagrams of length 0, which the receive loop must not
// take for a failure.
void SendTo(U16 port, const std::vector<U8>& b) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  close(fd);
}

TEST(N2kIntake, ReceiveLoopOnLoopback) {
  N2K_TEST_vReset();
  N2kRecorder& rec = N2K_TEST_Doubles();
  const U16 port = FreePort();
  N2K_TEST_vSetPort(port);
  EXPECT_FALSE(T_ETHBCAST_bBroadcastData(reinterpret_cast<const U8*>("abcd"), 4, port));  // no socket yet
  // The port is taken: the bind fails, is logged as a receive failure and tried again.
  int blocker = Bound(port);
  ASSERT_GE(blocker, 0);
  const U32 failures = T_ETHBCAST_u32ReceiveFailures();
  ASSERT_EQ(TEST_StartTask(TASK_ETHBCASTTASK, [] {
              for (;;) T_ETHBCAST_vGatewayPass();
            }),
            0);
  // More than one new failure shows that the pass tried the bind again after the first.
  EXPECT_TRUE(TEST_WaitFor("a failed bind", [&] { return T_ETHBCAST_u32ReceiveFailures() > failures + 1; }));
  EXPECT_EQ(T_ETHBCAST_u32ReceiveSocketsOpened(), 0u);
  for (U32 ms : rec.Sleeps()) EXPECT_EQ(ms, N2K_POLL_MS);
  close(blocker);
  ASSERT_TRUE(TEST_WaitFor("the receive socket", [] { return T_ETHBCAST_u32ReceiveSocketsOpened() == 1; }));
  // Read after the socket opened, so a later rise would come from the datagrams below and not from
  // the blocked bind.
  const U32 after = T_ETHBCAST_u32ReceiveFailures();
  // An empty datagram is dropped like any malformed one; the next is taken on the same socket.
  SendTo(port, {});
  SendTo(port, N2K_TEST_Float(DI_DEPTH, 3.5f, "GW\nWYQ,DEP2000,Instance 0\n1011020060"));
  EXPECT_TRUE(TEST_WaitFor("the depth value", [] { return N2K_TEST_fValue(DI_DEPTH) == 3.5f; }));
  EXPECT_EQ(T_ETHBCAST_u32ReceiveFailures(), after);
  EXPECT_EQ(T_ETHBCAST_u32ReceiveSocketsOpened(), 1u);
  // The broadcast sender is ready now; it sends to the interface's directed broadcast address.
  const U16 listenPort = FreePort();
  const int listener = Bound(listenPort);
  ASSERT_GE(listener, 0);
  EXPECT_FALSE(T_ETHBCAST_bBroadcastData(nullptr, 4, listenPort));
  EXPECT_FALSE(T_ETHBCAST_bBroadcastData(reinterpret_cast<const U8*>("abcd"), 0, listenPort));
  ASSERT_TRUE(T_ETHBCAST_bBroadcastData(reinterpret_cast<const U8*>("abcd"), 4, listenPort));
  char got[8] = {};
  sockaddr_in from{};
  socklen_t n = sizeof from;
  // This call blocks until a datagram arrives, which is why the send is asserted first. The buffer
  // is zeroed and longer than 4 bytes, so the text compared next is terminated.
  EXPECT_EQ(recvfrom(listener, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &n), 4);
  EXPECT_STREQ(got, "abcd");
  close(listener);
}

}  // namespace
