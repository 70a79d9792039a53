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
#include "net/t_fcidserver.h"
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
std::vector<std::string> s_stored;  // "SFVR 0x7f000007 1900"
void s_sleep(U32 ms) {
  s_sleeps.push_back(ms);
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);  // ready after the first wait
}
void s_store(FOURCHARID id, U32 ip, U32 value) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%c%c%c 0x%08x %u", id & 0xFF, id >> 8 & 0xFF, id >> 16 & 0xFF, id >> 24 & 0xFF,
                ip, value);
  s_stored.push_back(text);
}
const T_FCIDSERVER_SEAMS s_seams = {s_sleep, s_store};

std::string LE32(U32 v) { return TEST_LE32(v); }
FOURCHARID FcidOf(const char* t) {
  return static_cast<U32>(t[0]) | static_cast<U32>(t[1]) << 8 | static_cast<U32>(t[2]) << 16 |
         static_cast<U32>(t[3]) << 24;
}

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
    T_FCIDSERVER_vSetSeams(&s_seams);
    H_DATABASE_bUpdateValueBoolean(FCID("IERD"), FALSE, P_NORMAL);
    ASSERT_TRUE(T_FCIDSERVER_bStart());
  }
  void SetUp() override { s_stored.clear(); }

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
  struct Case {
    const char* id;
    U32 value;
    BOOLEAN valid;
    const char* stored;  // nullptr: nothing
  } cases[] = {
      {"SFVR", 1900, TRUE, "SFVR 0x0ae70301 1900"},
      {"SFVR", 1900, FALSE, nullptr},  // invalid: the version is kept
      {"SAGE", 7200, TRUE, "SAGE 0x0ae70301 7200"},
      {"IBTD", 1, TRUE, "IBTD 0x0ae70301 1"},
      {"ITMP", 55, FALSE, "ITMP 0x0ae70301 0"},  // invalid: the sensor flag cleared
      {"ISTW", 55, TRUE, "ISTW 0x0ae70301 1"},
      {"TFSM", 80, TRUE, nullptr},      // not one of the survey's
  };
  for (const Case& c : cases) {
    s_stored.clear();
    fcidReceiveDataType answer = {FcidOf(c.id), 0x0AE70301, c.value, c.valid};
    GMSG_INFO info = {};
    info.pStructMsg = &answer;
    EXPECT_TRUE(T_FCIDSERVER_bHandleDataReceive(M_FCIDSERVER, &info, nullptr, nullptr));
    if (c.stored == nullptr) {
      EXPECT_TRUE(s_stored.empty()) << c.id;
    } else {
      EXPECT_EQ(s_stored, std::vector<std::string>{c.stored}) << c.id;
    }
  }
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
    T_FCIDSERVER_vSetSeams(&s_seams);
    H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("TFSM"), 12, P_TESTMODE, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_FCIDSERVER_bStart();
    _exit(0);
  });
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("Somebody else registered the FCID Server Mailbox"), std::string::npos) << r.out;
}

}  // namespace
