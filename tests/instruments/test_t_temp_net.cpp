// The water temperature task's network half: serving this unit's sensors, using network
// sources, their menus, and the message bodies, with the network layer as a recording double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/net/datatype.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/net/u_gmsg.h"
#include "instruments/sensors/t_temp.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/temp_doubles.h"

namespace {

constexpr U32 PEER = 0x0200007F;  // 127.0.0.2 in network byte order
constexpr U32 SERVER = 0x0300007F;

// Word 1 of a recorded send is the raw 32-bit word, so a float is compared through its bit
// pattern: 26.04f gives 0x41D051EC. Copying the bytes avoids reading the float through a pointer
// of another type.
U32 Bits(float f) {
  U32 u = 0;
  std::memcpy(&u, &f, 4);
  return u;
}

class TempNet : public ::testing::Test {
 protected:
  // The database, the doubles and the settings must be in place before T_TEMP_vStart, so that the
  // task starts on known values. Both raw inputs begin at 65535; the tests then send readings such
  // as 32000, which converts to 26.04 degrees.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    TEST_TEMP_vInstallDoubles();
    TEST_TEMP_vSetAddressReady(true);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SFEF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_CELSIUS, P_NVR, D_UNITS, nullptr, DB_NEVER_EXPIRES);
    // The low 24 bits, 0xCDEF12, are what a source id is matched with in
    // OwnMacFeedsTemp1WithoutTraffic. The 0x11 above them must not take part, because a source id
    // uses bit 24 to choose the sensor.
    H_DATABASE_bUpdateEverythingU32(FCID("SMAC"), 0x11CDEF12, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    TEST_TEMP_vPublishRaw(FCID("AD02"), 65535);
    TEST_TEMP_vPublishRaw(FCID("AD00"), 65535);
    T_TEMP_vStart();
    // Hands the task the notices waiting from its start. Tests repeat this after a database write,
    // so that the task has seen the change before they check its effect.
    TEST_TEMP_vDeliverNotices();
  }
  void TearDown() override { TEST_TEMP_vRemoveDoubles(); }

  // Calls a network handler directly on the test thread. The request and data bodies hold no
  // address, so the handler can learn the other unit only from the source address built here.
  // Header, info and body live on the stack and are gone once the call returns.
  static void Deliver(GMSG_HANDLER_FP pfn, U32 u32From, void* pBody) {
    GMSG_HEADER header{};
    GMSG_vMakeSocketAddress(&header.SrcAddress, u32From, TEMP_SERVICE_PORT);
    GMSG_INFO info{};
    info.pMsgHeader = &header;
    info.pStructMsg = pBody;
    info.bReceived = TRUE;
    EXPECT_TRUE(pfn(M_WTEMP, &info, nullptr, nullptr));
  }
  // The low byte of the flag decides: nonzero registers the sender as a destination, zero cancels
  // it. The user data names both ends: 0x41 has 0x40 for the requester's second slot and 1 for
  // this unit's paddle wheel.
  static void Request(U32 u32From, U32 u32Flag, U32 u32UserData) {
    tempRequestDataType r{u32Flag, u32UserData};
    Deliver(T_TEMP_bHandleNewDataRequest, u32From, &r);
  }
  // Data always comes from SERVER here. The slot is the user data divided by 64, so 0x00, 0x40,
  // 0x80 and 0xC0 reach slots 0 to 3 (TEMP1 to TEMP4).
  static void Receive(U32 u32UserData, float f) {
    tempNetworkDataType d{u32UserData, f};
    Deliver(T_TEMP_bHandleDataRecieve, SERVER, &d);
  }
  // Asks the task to use a network source, or to stop using it. The message comes from H_MEMORY
  // and is handed over with the call; the helper does not touch it afterwards.
  static void Register(BOOLEAN bRegister, U32 ip, U32 userData) {
    auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
    m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m->bRegister = bRegister;
    m->ip = ip;
    m->port = TEMP_SERVICE_PORT;
    m->userData = userData;
    T_TEMP_vHandleMessage(m);
  }
  // Serves both the server monitor's time-out and a disconnect, since the two commands share one
  // message body. The task has to find the affected entries by the address alone.
  static void Lost(CMD_ID cmd, U32 ip) {
    auto* m = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
    m->Header.Cmd = cmd;
    m->Mailbox = M_WTEMP;
    GMSG_vMakeSocketAddress(&m->Address, ip, TEMP_SERVICE_PORT);
    T_TEMP_vHandleMessage(m);
  }
  // The parameter type accepts only arrays of five characters, so an id of the wrong length does
  // not compile. Starting from NAN makes the caller's comparison fail as well when the fetch
  // fails, because NaN equals nothing.
  static float F(const char (&id)[5]) {
    float f = NAN;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr)) << id;
    return f;
  }
  // Fetches without naming a value type, so it tells a missing entry from one that holds zero.
  static bool Exists(const char (&id)[5]) {
    DB_DATA_TYPE v;
    return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) == TRUE;
  }
};

// Fixes the byte layout that goes over the network. Each record takes 12 bytes: 4 for the version
// word and 4 for each of two members. 26.04f is 0x41D051EC and therefore travels as EC 51 D0 41.
TEST(TempNetBodies, BytesOfTheSerialiser) {
  tempRequestDataType request{1, 0x41};
  tempNetworkDataType data{0x41, 26.04f};
  const struct {
    const G_DATA_TYPE* type;
    void* value;
    std::vector<U8> bytes;
  } cases[] = {
      // A record: its version word 1, then the members, little-endian.
      {&DT_TEMP_REQUEST_DATA, &request, {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x41, 0, 0, 0}},
      {&DT_TEMP_NETWORK_DATA, &data, {0x01, 0, 0, 0, 0x41, 0, 0, 0, 0xEC, 0x51, 0xD0, 0x41}},
  };
  for (const auto& c : cases) {
    U8 out[32] = {};
    void* p = out;
    int remaining = sizeof(out), size = 0;
    // The serialiser gets the address of the cursor p and may advance it, so the bytes are read
    // from out, which still marks the start. The return value and size must both be 12.
    ASSERT_EQ(c.type->pfSerialize(c.value, &p, &remaining, &size, c.type), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::vector<U8>(out, out + size), c.bytes) << c.type->pTypeId;
    // And back.
    U8 back[8] = {};
    void* pBack = back;
    int left = size, used = 0;
    // The 12 bytes read fill only 8 bytes of structure, because the version word belongs to the
    // message and has no member. The result must land in back itself, which is compared byte for
    // byte.
    ASSERT_EQ(c.type->pfDeserialize(&pBack, out, &left, &used, c.type), size);
    EXPECT_EQ(std::memcmp(back, c.value, 8), 0);
  }
}

TEST_F(TempNet, RegistrationWaitsForTheNetworkMessageTask) {
  // Started again without "TMSG": the network mailbox is not registered (it would wait for ever).
  TEST_TEMP_vRemoveDoubles();
  TEST_TEMP_vInstallDoubles();
  // The entry has to go before T_TEMP_vStart, so that the start already finds no network message
  // task.
  H_DATABASE_vDeleteEntry(FCID("TMSG"));
  TEST_TEMP_vSetAddressReady(true);
  T_TEMP_vStart();
  TEST_TEMP_vDeliverNotices();
  EXPECT_EQ(TEST_TEMP_u32RegisteredPort(), 0u);
  // Once the task runs, the next address notice registers it.
  H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_GMSG, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // The address notice is what makes the task try again; writing "TMSG" alone is not followed by a
  // check here.
  TEST_TEMP_vNotice(FCID("IERD"), 1);
  EXPECT_EQ(TEST_TEMP_u32RegisteredPort(), TEMP_SERVICE_PORT);
}

TEST_F(TempNet, ServesTheAskedSensorWithTheRequestersUserData) {
  EXPECT_EQ(TEST_TEMP_u32RegisteredPort(), TEMP_SERVICE_PORT);
  // 0x41 = 0x40 + 1. The task uses the 1 to pick its sensor and sends the whole value back
  // unchanged, so that the requester can file the reading in its own slot.
  Request(PEER, 1, 0x41);  // the paddle wheel, for the peer's TEMP2
  EXPECT_EQ(T_TEMP_u32DestinationCount(), 1u);
  TEST_TEMP_vNotice(FCID("AD02"), 32000);
  EXPECT_TRUE(TEST_TEMP_Sends().empty());  // the transducer was not asked for
  TEST_TEMP_vNotice(FCID("AD00"), 32000);
  TEST_TEMP_vNotice(FCID("AD00"), 2000);  // not valid: not served
  TEST_TEMP_vNotice(FCID("AD00"), 32000);
  // Three paddle wheel readings came in, but 2000 was dropped, which leaves two sends.
  ASSERT_EQ(TEST_TEMP_Sends().size(), 2u);
  for (const TEST_TEMP_SEND& s : TEST_TEMP_Sends()) {
    // Serving must not hold up the measuring task, so data goes out without waiting for an answer,
    // unlike the registration requests sent to a server.
    EXPECT_TRUE(s.bNoWait);
    EXPECT_EQ(s.u32Id, static_cast<U32>(GMSG_ID_TEMP_RECEIVE_DATA));
    EXPECT_EQ(s.u32Word0, 0x41u);
    EXPECT_EQ(s.u32Word1, Bits(26.04f));
    EXPECT_EQ(s.u32TimeoutMs, 500u);
    EXPECT_EQ(s.address.uAddr.Socket.u32Address, PEER);
  }
  // 0x100 & 0xFF is 0, so this cancels although the whole word is nonzero. Address and user data
  // are those of the first request, which is how the entry is found.
  Request(PEER, 0x100, 0x41);  // only the low byte of the flag counts: a cancel
  EXPECT_EQ(T_TEMP_u32DestinationCount(), 0u);
}

TEST_F(TempNet, ReceivedTemperaturesReachTheirSlots) {
  T_TEMP_vUpdateNetworkTempMenus(4, FALSE);
  // 0x80 / 64 = 2, the third slot, whose value is published as "IRTP". Its arrival alone also
  // marks the sensor as present.
  Receive(0x80, 18.5f);
  EXPECT_FLOAT_EQ(F("IRTP"), 18.5f);
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TEMP3));
  Receive(0x00, 26.04f);
  EXPECT_FLOAT_EQ(F("ITMT"), 26.04f);
  EXPECT_FLOAT_EQ(F("ITMP"), 26.04f);  // TEMP1 is the primary temperature on a network
  // 0xC1 / 64 = 3. The remaining 1 names the sender's sensor and does not affect the slot.
  Receive(0xC1, 85.0f);                // out of range: the slot is found, nothing published
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TEMP4));
  EXPECT_FALSE(Exists("IRTS"));
  // NaN compares false with both limits, so a check that only rejects values below the minimum or
  // above the maximum would let it through.
  Receive(0x40, NAN);
  EXPECT_FALSE(Exists("ITMS"));
  LogCapture log;
  // 0x100 / 64 = 4, one past the last slot. The value must be logged and dropped without touching
  // TEMP1, as the last check confirms.
  Receive(0x100, 10.0f);
  EXPECT_EQ(log.count("T_TEMP_bHandleDataRecieve: arrayIndex out of range!"), 1u);
  EXPECT_FLOAT_EQ(F("ITMT"), 26.04f);
}

TEST_F(TempNet, OwnMacFeedsTemp1WithoutTraffic) {
  // Equal to the low 24 bits of "SMAC", with bit 24 clear: TEMP1 is fed from this unit's own
  // transducer.
  H_DATABASE_bUpdateEverythingU32(FCID("SNT1"), 0xCDEF12, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TEST_TEMP_vDeliverNotices();
  TEST_TEMP_vNotice(FCID("AD02"), 32000);
  EXPECT_FLOAT_EQ(F("ITMT"), 26.04f);
  EXPECT_FLOAT_EQ(F("ITMP"), 26.04f);
  // 38400 / 64 = 600 and 32000 / 64 = 500, so the two inputs give different temperatures (17.14
  // and 26.04) and the value in "ITMT" shows which sensor fed it.
  TEST_TEMP_vNotice(FCID("AD00"), 38400);  // entry 600: the paddle wheel does not feed TEMP1
  EXPECT_FLOAT_EQ(F("ITMT"), 26.04f);
  // Bit 24: this unit's paddle wheel.
  H_DATABASE_bUpdateValueU32(FCID("SNT1"), 0x1CDEF12, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  TEST_TEMP_vNotice(FCID("AD00"), 38400);
  EXPECT_FLOAT_EQ(F("ITMT"), 17.14f);
  EXPECT_TRUE(TEST_TEMP_Sends().empty());
  // Another unit's id: no local feed.
  H_DATABASE_bUpdateValueU32(FCID("SNT1"), 0xCDEF13, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  // 32000 would give 26.04 if the local feed were still on; "ITMT" keeps the last local value
  // instead.
  TEST_TEMP_vNotice(FCID("AD00"), 32000);
  EXPECT_FLOAT_EQ(F("ITMT"), 17.14f);
}

TEST_F(TempNet, SourceCountDownToZeroBringsTheLocalMenusBack) {
  // A local sensor must be known first, since its menu is the one expected back at the end.
  TEST_TEMP_vNotice(FCID("AD02"), 32000);  // the transducer is found
  H_DATABASE_bUpdateEverythingU32(FCID("ITMC"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TEST_TEMP_vDeliverNotices();
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp1 Alarm", "SATM"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp2 Alarm", "SATX"));
  EXPECT_FALSE(TEST_TEMP_bMenu("Temp3 Alarm", "SRTM"));
  // "Temp1 Alarm" and "Temp. Alarm" are two names for the same setting "SATM", so only one of them
  // may be on the menu at a time.
  EXPECT_FALSE(TEST_TEMP_bMenu("Temp. Alarm", "SATM"));
  U32 u = 0;
  // "BTMP" holds the id of another entry, not a temperature. It points to "ITMT" while network
  // sources are in use and to "ITMP" once they are gone.
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("BTMP"), &u, nullptr, nullptr));
  EXPECT_EQ(u, FCID("ITMT"));
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("BTMX"), &u, nullptr, nullptr));
  EXPECT_EQ(u, FCID("ITMS"));
  H_DATABASE_bUpdateValueU32(FCID("ITMC"), 0, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  EXPECT_FALSE(TEST_TEMP_bMenu("Temp1 Alarm", "SATM"));
  EXPECT_FALSE(TEST_TEMP_bMenu("Temp2 Alarm", "SATX"));
  // The second reference is deleted and not set to zero, so readers find no entry.
  EXPECT_FALSE(Exists("BTMX"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp. Alarm", "SATM"));
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("BTMP"), &u, nullptr, nullptr));
  EXPECT_EQ(u, FCID("ITMP"));
}

TEST_F(TempNet, TwelfthConsecutiveFailedSendRemovesTheDestination) {
  Request(PEER, 1, 0x00);
  TEST_TEMP_vSetSendResult(false);
  // Eleven failures in a row must leave the destination in place; only the next one reaches the
  // limit.
  for (int i = 1; i <= 11; i++) {
    TEST_TEMP_vNotice(FCID("AD02"), 32000);
    EXPECT_EQ(T_TEMP_u32DestinationCount(), 1u) << i;
  }
  EXPECT_TRUE(TEST_TEMP_Disconnects().empty());
  // Capturing starts after the eleven failures, so the count of one belongs to the twelfth send.
  LogCapture log;
  TEST_TEMP_vNotice(FCID("AD02"), 32000);
  EXPECT_EQ(T_TEMP_u32DestinationCount(), 0u);
  ASSERT_EQ(TEST_TEMP_Disconnects().size(), 1u);
  EXPECT_EQ(TEST_TEMP_Disconnects()[0].uAddr.Socket.u32Address, PEER);
  EXPECT_EQ(log.count("T_TEMP_bSendToNetworkDestinations: calling U_GMSG_bDisconnect."), 1u);
}

TEST_F(TempNet, RegistrationsTimeOutsAndDisconnects) {
  // User data 0 and 64 give slots 0 and 1, both fed by the same server. This matters below, where
  // one lost address has to free two slots.
  Register(TRUE, SERVER, 0);
  Register(TRUE, SERVER, 64);
  EXPECT_TRUE(T_TEMP_bUsingNetworkServer(0));
  EXPECT_TRUE(T_TEMP_bUsingNetworkServer(1));
  ASSERT_EQ(TEST_TEMP_Sends().size(), 2u);
  // A registration waits for the result of its send, because a failure has to free the slot again.
  EXPECT_FALSE(TEST_TEMP_Sends()[1].bNoWait);
  EXPECT_EQ(TEST_TEMP_Sends()[1].u32Id, static_cast<U32>(GMSG_ID_TEMP_REQUEST_DATA));
  EXPECT_EQ(TEST_TEMP_Sends()[1].u32Word0, 1u);
  EXPECT_EQ(TEST_TEMP_Sends()[1].u32Word1, 64u);
  ASSERT_EQ(TEST_TEMP_SlpNotices().size(), 2u);
  EXPECT_TRUE(TEST_TEMP_SlpNotices()[1].bConnect);
  EXPECT_EQ(TEST_TEMP_SlpNotices()[1].u32Service, SERVICE_SEL_TEMP1 + 1);
  // Emptied so that the indexes below count only the notices caused by the time-outs.
  TEST_TEMP_SlpNotices().clear();
  // A time-out for another address changes nothing; the server's frees both slots.
  Lost(CMD_ID_SERVER_MONITOR_TIMEOUT, PEER);
  EXPECT_TRUE(TEST_TEMP_SlpNotices().empty());
  Lost(CMD_ID_SERVER_MONITOR_TIMEOUT, SERVER);
  EXPECT_FALSE(T_TEMP_bUsingNetworkServer(0));
  EXPECT_FALSE(T_TEMP_bUsingNetworkServer(1));
  ASSERT_EQ(TEST_TEMP_SlpNotices().size(), 2u);
  // One notice for each freed slot, in slot order, with the slot number added to the base code.
  for (U32 i = 0; i < 2; i++) {
    EXPECT_FALSE(TEST_TEMP_SlpNotices()[i].bConnect);
    EXPECT_EQ(TEST_TEMP_SlpNotices()[i].u32Service, DIA_TEMP1_SOURCE_LOST + i);
    EXPECT_EQ(TEST_TEMP_SlpNotices()[i].u32Reason, static_cast<U32>(CONNECTION_LOST_TIMEOUT));
  }
  // Two slots are lost but there is only one connection, so the server is disconnected once.
  EXPECT_EQ(TEST_TEMP_Disconnects().size(), 1u);
  EXPECT_TRUE(TEST_TEMP_RemovedPeers().empty());
  // A peer's disconnect removes up to four of its registrations and its alarm sharing.
  for (U32 u : {0u, 1u, 0x40u, 0x41u, 0x80u}) Request(PEER, 1, u);
  // Five entries for one address: a destination is told apart by address and user data together.
  // The disconnect takes four of them, and 5 - 4 leaves one.
  EXPECT_EQ(T_TEMP_u32DestinationCount(), 5u);
  Lost(CMD_ID_GMSG_DISCONNECT, PEER);
  EXPECT_EQ(T_TEMP_u32DestinationCount(), 1u);
  EXPECT_EQ(TEST_TEMP_RemovedPeers().size(), 1u);
}

TEST_F(TempNet, RegistrationFailureUserDataOutOfRangeAndLeaving) {
  // With sends failing, slot 3 (0xC0 / 64) is taken and given up within the one registration, and
  // the reason differs from that of a time-out.
  TEST_TEMP_vSetSendResult(false);
  Register(TRUE, SERVER, 0xC0);
  EXPECT_FALSE(T_TEMP_bUsingNetworkServer(3));
  ASSERT_EQ(TEST_TEMP_SlpNotices().size(), 1u);
  EXPECT_EQ(TEST_TEMP_SlpNotices()[0].u32Service, DIA_TEMP1_SOURCE_LOST + 3);
  EXPECT_EQ(TEST_TEMP_SlpNotices()[0].u32Reason, static_cast<U32>(CONNECTION_LOST_REG_FAILED));
  // User data of 256 and more names no slot: nothing is sent or changed.
  TEST_TEMP_vSetSendResult(true);
  TEST_TEMP_Sends().clear();
  LogCapture log;
  // The first value past the four slots (256 / 64 = 4) and the largest possible one.
  for (U32 u : {0x100u, 0xFFFFFFFFu}) Register(TRUE, SERVER, u);
  EXPECT_TRUE(TEST_TEMP_Sends().empty());
  EXPECT_EQ(TEST_TEMP_SlpNotices().size(), 1u);
  EXPECT_EQ(log.count("out of range"), 2u);
  // Leaving sends {0, user data} without waiting; re-registering leaves first.
  Register(TRUE, SERVER, 0x80);
  Register(TRUE, PEER, 0x80);
  // In order: the request to SERVER, the cancel to SERVER, the request to PEER. Leaving first
  // keeps the old server from feeding a slot that now belongs to another.
  ASSERT_EQ(TEST_TEMP_Sends().size(), 3u);
  EXPECT_TRUE(TEST_TEMP_Sends()[1].bNoWait);
  EXPECT_EQ(TEST_TEMP_Sends()[1].u32Word0, 0u);
  EXPECT_EQ(TEST_TEMP_Sends()[1].address.uAddr.Socket.u32Address, SERVER);
  EXPECT_EQ(TEST_TEMP_Sends()[2].address.uAddr.Socket.u32Address, PEER);
  // The task's shutdown leaves every server in use.
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  T_TEMP_vHandleMessage(m);
  // Only slot 2 is in use, so the shutdown adds a single cancel to the three sends above.
  ASSERT_EQ(TEST_TEMP_Sends().size(), 4u);
  EXPECT_EQ(TEST_TEMP_Sends()[3].u32Word0, 0u);
  EXPECT_EQ(TEST_TEMP_Sends()[3].u32Word1, 0x80u);
  EXPECT_FALSE(T_TEMP_bUsingNetworkServer(2));
}

}  // namespace
