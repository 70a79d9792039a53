// The item server: a raw peer on 127.0.0.7 sends GMSG_ID_FCID_REQUEST_DATA to the unit's
// registration on 51072 (header and body written out by hand) and reads the answer the unit
// sends back to the header's source address: value and validity of the item, a float as its
// bit pattern, a missing or pointer item invalid. The answers to this unit's own requests go
// to the connected-devices list by the rules of each item. Runs in a network namespace of its
// own when the process may make one.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_fcidserver.h"
#include "net/t_slp_client_devices.h"
#include "support/alarm_doubles.h"
#include "support/child_process.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"
#include "support/service_fixture.h"

namespace {

class PrivateNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
    setenv("TOLVIN_NETIF", "lo", 1);
  }
};
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

std::vector<U32> s_sleeps;
void s_sleep(U32 ms) {
  s_sleeps.push_back(ms);
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);  // ready after the first wait
}
NET_SEAMS s_doubles(void) {
  NET_SEAMS seams{};
  seams.L_CLOCK_Sleep = s_sleep;
  return seams;
}
const NET_SEAMS s_seams = s_doubles();

FOURCHARID FcidOf(const char* t) {
  return static_cast<U32>(t[0]) | static_cast<U32>(t[1]) << 8 | static_cast<U32>(t[2]) << 16 |
         static_cast<U32>(t[3]) << 24;
}

// The survey that puts the head unit at 10.231.3.1 into the connected-devices list, its own
// requests held back and nothing else on the network.
void s_vQuiet(U32) {}
BOOLEAN s_bHeld(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void*, U64, U32) { return TRUE; }
SLPError s_eNoSlp(const char*, SLPBoolean, SLPHandle*) { return SLP_NETWORK_ERROR; }
BOOLEAN s_bNoRadar(U32, char*, char*) { return FALSE; }
int s_nNoCommand(const char* const[]) { return -1; }
BOOLEAN s_bNoArp(const char*, const char*, U8[6]) { return FALSE; }
NET_SEAMS s_surveyDoubles(void) {
  NET_SEAMS seams{};
  seams.L_CLOCK_Sleep = s_vQuiet;
  seams.U_GMSG_bSendMsgNoWaitAsync = s_bHeld;
  seams.SLPOpen = s_eNoSlp;
  seams.U_RADAR_bRadarIpAndMacAddress = s_bNoRadar;
  seams.HOST_CMD_iRun = s_nNoCommand;
  seams.HOST_NETIF_bArpQuery = s_bNoArp;
  return seams;
}
const NET_SEAMS s_survey = s_surveyDoubles();
constexpr U32 PEER = 0x0AE70301;  // 10.231.3.1

// The index of the peer in the connected-devices list, listed by a survey; -1 when it is not.
int s_nListPeer(void) {
  for (const char* b : {"IPUF", "SNID", "IRDR"}) H_DATABASE_bUpdateValueBoolean(FcidOf(b), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x0000A2, P_NORMAL);
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(d, "(service=client),(instance=base),(address=10.231.3.1),(port=49152),"
                                     "(unitname=HELM),(unitmodel=70),(m2=94),(macaddress=02:54:4c:00:00:a1)");
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  NET_vSetSeams(&s_survey);
  T_SLP_CLIENT_vResetDevices();
  T_SLP_CLIENT_vFindConnectedDevices();
  NET_vSetSeams(&s_seams);
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  for (U32 i = 0; i < T_SLP_CLIENT_u32TotalConnectedDevices(); i++) {
    NET_DEVICE_INFO_FOR_BT e = {};
    if (T_SLP_CLIENT_bDeviceEntry(i, &e) && e.u32IPAddress == PEER) return static_cast<int>(i);
  }
  return -1;
}

std::string LE32(U32 v) { return TEST_LE32(v); }

// A whole message as a peer at 127.0.0.7:51072 writes it: the 72-byte header, then the body.
std::string Message(U32 id, const std::string& body) {
  std::string address = LE32(0) + TEST_Hex("7F 00 00 07") + LE32(51072) + std::string(8, '\0');
  std::string to = LE32(0) + TEST_Hex("7F 00 00 01") + LE32(51072) + std::string(8, '\0');
  return "GMSG" + LE32(id) + LE32(0) + LE32(static_cast<U32>(body.size())) + address + to + std::string(8, '\0') +
         std::string(8, '\xFF') + body;
}

// Drains the item server's mailbox on the test thread until an answer was seen by the peer.
void s_vServe(void) {
  while (void* m = L_MBOX_Receive(M_FCIDSERVER)) T_FCIDSERVER_vHandleMessage(static_cast<GENERIC_MESSAGE*>(m));
}

class ItemServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_GMSG_vStartTasks(false);
    L_MBOX_DefineSema(M_FCIDSERVER, SEMA_MBOX_FCIDSERVER);
    NET_vSetSeams(&s_seams);
    H_DATABASE_bUpdateValueBoolean(FCID("IERD"), FALSE, P_NORMAL);
    ASSERT_TRUE(T_FCIDSERVER_bStart());
  }

  // Sends one request from the peer and returns the answer's body ("" when none came). The
  // answer goes to the header's source address; the network-message layer sends it on the
  // connection that address already has open, the peer's own.
  std::string Ask(const std::string& body) {
    int fd = TEST_NET_nConnectFrom(htonl(0x7F000007), TEST_NET_u32Loopback(), 51072);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(TEST_NET_bSend(fd, Message(0x1E0001, body)));
    std::atomic<bool> done{false};
    std::thread server([&] {
      // Serves the mailbox as the task does: woken by each message it receives.
      while (!done) {
        L_SEMA_WaitTicks(SEMA_MBOX_FCIDSERVER, 10);
        s_vServe();
      }
    });
    const std::string header = TEST_NET_Receive(fd, GMSG_HEADER_SIZE, 10000);
    std::string answer;
    if (header.size() == GMSG_HEADER_SIZE) {
      GMSG_HEADER h = {};
      GMSG_vHeaderFromWire(reinterpret_cast<const U8*>(header.data()), &h);
      EXPECT_EQ(h.u32MsgId, 0x1E0002u);
      EXPECT_EQ(h.u32MsgSize, 17u);
      // Sent from the unit's item server to the request's source.
      EXPECT_EQ(h.DstAddress.uAddr.Socket.u32Address, htonl(0x7F000007));
      EXPECT_EQ(h.DstAddress.uAddr.Socket.u32Port, 51072u);
      if (h.u32MsgSize <= 64) answer = TEST_NET_Receive(fd, h.u32MsgSize, 10000);
    }
    done = true;
    server.join();
    close(fd);
    return answer;
  }
};

TEST_F(ItemServer, StartWaitsForTheAddressAndPublishesTheMailbox) {
  // One wait while "IERD" was FALSE, then the extra second.
  EXPECT_EQ(s_sleeps, (std::vector<U32>{1000, 1000}));
  U32 mailbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TFSM"), &mailbox, nullptr, nullptr));
  EXPECT_EQ(mailbox, 80u);
  GMSG_ADDRESS own = {};
  ASSERT_TRUE(U_GMSG_bGetMailboxAddress(&own, M_FCIDSERVER));
  EXPECT_EQ(own.uAddr.Socket.u32Port, 51072u);
}

TEST_F(ItemServer, RequestIsAnsweredWithValueAndValidity) {
  H_DATABASE_bUpdateEverythingU32(FCID("SFVR"), 1900, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // 01 00 00 00 | "SFVR" | 0x0AE70302 (10.231.3.2): 12 bytes.
  const std::string request = TEST_Hex("01 00 00 00 53 46 56 52 02 03 E7 0A");
  EXPECT_EQ(Ask(request), TEST_Hex("01 00 00 00 53 46 56 52 02 03 E7 0A 6C 07 00 00 01"));
  // A float travels as its bits: 12.5 V.
  H_DATABASE_bUpdateEverythingFloat(FCID("IVLT"), 12.5f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(Ask(TEST_Hex("01 00 00 00 49 56 4C 54 02 03 E7 0A")),
            TEST_Hex("01 00 00 00 49 56 4C 54 02 03 E7 0A 00 00 48 41 01"));
  // An item this unit lacks: validity 0.
  EXPECT_EQ(Ask(TEST_Hex("01 00 00 00 51 51 51 51 02 03 E7 0A")),
            TEST_Hex("01 00 00 00 51 51 51 51 02 03 E7 0A 00 00 00 00 00"));
  // A pointer item's value is an address of this process: never handed out.
  H_DATABASE_bUpdateEverythingU32(FCID("QPTR"), 0x12345678, P_NORMAL, D_POINTER, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(Ask(TEST_Hex("01 00 00 00 51 50 54 52 02 03 E7 0A")),
            TEST_Hex("01 00 00 00 51 50 54 52 02 03 E7 0A 00 00 00 00 00"));
}

TEST_F(ItemServer, AnswersGoToTheDeviceListByTheirItemsRules) {
  const int peer = s_nListPeer();
  ASSERT_GE(peer, 0) << "the survey did not list the peer";
  // What the list holds of the peer's answers, in this order.
  enum Field { VERSION, TIME, TEMP, SPEED, DONGLE, NONE };
  auto values = [peer] {
    NET_DEVICE_INFO_FOR_BT e = {};
    EXPECT_TRUE(T_SLP_CLIENT_bDeviceEntry(static_cast<U32>(peer), &e));
    return std::vector<U32>{e.u32SoftwareVersion, e.u32Time, e.bHasTemp, e.bHasSpeed, e.bBTRemoteDongle, e.u32SEDU};
  };
  struct Case {
    const char* id;
    U32 value;
    BOOLEAN valid;
    U32 before;    // the item's value stored first (through the list's own entry point)
    Field field;   // NONE: nothing changes
    U32 expected;
  } cases[] = {
      {"SFVR", 1900, TRUE, 1234, VERSION, 1900},
      {"SFVR", 1900, FALSE, 1234, NONE, 0},  // invalid: the version is kept
      {"SAGE", 7200, TRUE, 0, TIME, 2},      // seconds to hours
      {"IBTD", 1, TRUE, 0, DONGLE, 1},
      {"ITMP", 55, FALSE, 1, TEMP, 0},       // invalid: the sensor flag cleared
      {"ISTW", 55, TRUE, 0, SPEED, 1},
      {"TFSM", 80, TRUE, 0, NONE, 0},        // not one of the survey's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.field != NONE || c.valid == FALSE) T_SLP_CLIENT_vSetRemoteDeviceInfo(FcidOf(c.id), PEER, c.before);
    std::vector<U32> expected = values();
    if (c.field != NONE) expected[c.field] = c.expected;
    fcidReceiveDataType answer = {FcidOf(c.id), PEER, c.value, c.valid};
    GMSG_INFO info = {};
    info.pStructMsg = &answer;
    EXPECT_TRUE(T_FCIDSERVER_bHandleDataReceive(M_FCIDSERVER, &info, nullptr, nullptr));
    EXPECT_EQ(values(), expected);
  }
  T_SLP_CLIENT_vResetDevices();
}

TEST_F(ItemServer, RequestBodyIsPackedAsWrittenByHand) {
  fcidRequestDataType request = {FCID("SFVR"), 0x0AE70302};
  void* packed = nullptr;
  int remaining = 64, size = 0;
  ASSERT_EQ(DT_FCID_REQUEST_DATA.pfSerialize(&request, &packed, &remaining, &size, &DT_FCID_REQUEST_DATA), 12);
  EXPECT_EQ(std::string(static_cast<char*>(packed), 12), TEST_Hex("01 00 00 00 53 46 56 52 02 03 E7 0A"));
  H_MEMORY_vFree(packed);
  fcidReceiveDataType answer = {FCID("SFVR"), 0x0AE70302, 1900, TRUE};
  packed = nullptr;
  remaining = 64;
  size = 0;
  ASSERT_EQ(DT_FCID_RECEIVE_DATA.pfSerialize(&answer, &packed, &remaining, &size, &DT_FCID_RECEIVE_DATA), 17);
  EXPECT_EQ(std::string(static_cast<char*>(packed), 17), TEST_Hex("01 00 00 00 53 46 56 52 02 03 E7 0A 6C 07 00 00 01"));
  H_MEMORY_vFree(packed);
}

TEST(ItemServerOwner, SecondOwnerOfTheMailboxItemIsFatal) {
  ChildResult r = TEST_RunInChild([] {
    TEST_vServiceInit();
    NET_vSetSeams(&s_seams);
    H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("TFSM"), 12, P_TESTMODE, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_FCIDSERVER_bStart();
    _exit(0);
  });
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("Somebody else registered the FCID Server Mailbox"), std::string::npos) << r.out;
}

}  // namespace
