// The remote data store client: the packed bodies against bytes written out by hand, the
// requests as a test registration receives them, and the unpacking of change notices.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/store/database_client.h"
#include "core/gen/service_tables.h"
#include "core/net/gmsg_id.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_gmsg.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"

namespace {

// Starting with a null out pointer and nothing remaining makes the packer allocate the block
// itself, so it must be handed back to H_MEMORY here. A negative result becomes the text
// "<failed>", which cannot equal the expected bytes and so shows up in the comparison.
std::string Pack(const G_DATA_TYPE* type, void* body) {
  void* out = nullptr;
  int remaining = 0, size = 0;
  int n = type->pfSerialize(body, &out, &remaining, &size, type);
  std::string bytes = n >= 0 ? std::string(static_cast<char*>(out), static_cast<size_t>(size)) : std::string("<failed>");
  H_MEMORY_vFree(out);
  return bytes;
}

struct Received {
  U32 id;
  U32 flags;
  U64 token;
  std::string raw;
};

// A registration standing in for the remote store: it records every message it is given.
BOOLEAN Record(MBOX, GMSG_INFO* info, void* param, void*) {
  auto* seen = static_cast<std::vector<Received>*>(param);
  const GMSG_HEADER* h = info->pMsgHeader;
  // The body is copied because Pump releases the message right after the handler returns. A
  // message without a body is recorded as an empty string.
  std::string raw = info->pRawMsg != nullptr ? std::string(static_cast<char*>(info->pRawMsg), h->u32MsgSize) : "";
  seen->push_back({h->u32MsgId, h->u32MsgFlags, h->u64Token, raw});
  return TRUE;
}

// Handles messages until one wait passes with none arriving, so ms bounds the quiet time and not
// the whole call. Messages with another command are released without being handled.
void Pump(MBOX mailbox, int ms) {
  while (void* message = L_MBOX_ReceiveWaitTicks(mailbox, static_cast<U32>(ms))) {
    if (static_cast<GENERIC_MESSAGE*>(message)->Cmd == CMD_ID_GMSG_RECEIVE) {
      U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(message));
    }
    H_MEMORY_vDumpMail(message);
  }
}

}  // namespace

TEST(RemoteStoreClient, BodiesPackAsWrittenByHand) {
  TEST_GMSG_vStartTasks(true);
  GMSG_DATABASE_REGISTER reg{const_cast<char*>("ABCD"), 5};
  // By hand: version word 1, the marker of a non-null pointer, "ABCD" with its NUL, then the word
  // 5, which makes 17 bytes. The fetch body is the same without the last word.
  EXPECT_EQ(Pack(&D_GMSG_DATABASE_REGISTER, &reg), TEST_Hex("01 00 00 00 21 43 65 87 41 42 43 44 00 05 00 00 00"));
  GMSG_DATABASE_FETCH fetch{const_cast<char*>("ABCD")};
  EXPECT_EQ(Pack(&D_GMSG_DATABASE_FETCH, &fetch), TEST_Hex("01 00 00 00 21 43 65 87 41 42 43 44 00"));
  EXPECT_EQ(GMSG_ID_DATABASE_FETCH, 0x30001u);
  EXPECT_EQ(GMSG_ID_DATABASE_NEW_DATA, 0x30005u);
  EXPECT_EQ(GMSG_ID_DATABASE_LAST, 0x30006u);
  EXPECT_STREQ(D_GMSG_DATABASE_NEW_DATA.pTypeId, "D_GMSG_DATABASE_NEW_DATA");
}

TEST(RemoteStoreClient, RequestsReachTheStoreWithTheirIdsAndConditionFlags) {
  TEST_GMSG_vStartTasks(true);
  TEST_NET_vSetAddressReady(true);
  std::vector<Received> seen;
  GMSG_MAP_INFO storeTable[] = {
      {GMSG_ID_DATABASE_FETCH, Record, nullptr, &seen, nullptr},
      {GMSG_ID_DATABASE_REGISTER, Record, nullptr, &seen, nullptr},
      {GMSG_ID_DATABASE_UNREGISTER, Record, nullptr, &seen, nullptr},
      {GMSG_ID_DATABASE_UPDATE, Record, nullptr, &seen, nullptr},
      {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
  };
  // The sending mailbox handles no ids, so its table is just the zero entry that ends a table.
  GMSG_MAP_INFO clientTable[] = {{static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr}};
  const U16 storePort = SERVICE_PORT_DATABASE_BASE;
  ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_VECTRO, RES_GMSG_VECTRO, SEMA_GMSG_VECTRO, storeTable, storePort));
  ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_NMEA, RES_NMEA, SEMA_GMSG_NMEA, clientTable, storePort + 1));
  GMSG_ADDRESS store;
  GMSG_vMakeSocketAddress(&store, TEST_NET_u32Loopback(), storePort);
  DATABASE_CLIENT client;
  ASSERT_TRUE(DATABASE_bClientInitDatabase(&client, &store, M_NMEA));
  EXPECT_TRUE(GMSG_bAddressEqual(&client.DatabaseAddress, &store));

  // The three switches travel as one word: the first adds 1, the second 2 and the third 4. TRUE,
  // FALSE, TRUE therefore arrives as 5, and the next two calls give 6 and 7. The last argument
  // comes back as the token of the message header.
  ASSERT_TRUE(DATABASE_bClientRegisterData(&client, "ABCD", TRUE, FALSE, TRUE, 11));
  ASSERT_TRUE(DATABASE_bClientRegisterData(&client, "ABCD", FALSE, TRUE, TRUE, 12));
  ASSERT_TRUE(DATABASE_bClientRegisterData(&client, "ABCD", TRUE, TRUE, TRUE, 13));
  ASSERT_TRUE(DATABASE_bClientFetchData(&client, "ABCD", 14));
  ASSERT_TRUE(DATABASE_bClientUnregisterData(&client, "ABCD", 15));
  U32 value = 0x01020304;
  ASSERT_TRUE(DATABASE_bClientUpdateData(&client, "ABCD", &DT_UNSIGNED32, &value, 16));
  // Delivery runs through other tasks, so the test polls for the six messages. The limit of 10
  // seconds turns a lost message into a failure instead of a hang.
  auto start = std::chrono::steady_clock::now();
  while (seen.size() < 6 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) Pump(M_VECTRO, 50);
  ASSERT_EQ(seen.size(), 6u);
  const std::string id = TEST_Hex("01 00 00 00 21 43 65 87 41 42 43 44 00");
  // The update carries the length of the packed value, 4, before the value itself, and 0x01020304
  // becomes 04 03 02 01.
  const Received expected[] = {
      {0x30002, GMSG_FLAG_REQUEST, 11, id + TEST_Hex("05 00 00 00")},
      {0x30002, GMSG_FLAG_REQUEST, 12, id + TEST_Hex("06 00 00 00")},
      {0x30002, GMSG_FLAG_REQUEST, 13, id + TEST_Hex("07 00 00 00")},
      {0x30001, GMSG_FLAG_REQUEST, 14, id},
      {0x30003, GMSG_FLAG_REQUEST, 15, id},
      {0x30004, GMSG_FLAG_REQUEST, 16, id + TEST_Hex("04 00 00 00 04 03 02 01")},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(seen[i].id, expected[i].id) << i;
    EXPECT_EQ(seen[i].flags, expected[i].flags) << i;
    EXPECT_EQ(seen[i].token, expected[i].token) << i;
    EXPECT_EQ(seen[i].raw, expected[i].raw) << i;
  }
  // The table entries point at seen, a local of this test, so the registrations have to go before
  // it does. The two pumps then empty the mailboxes for the tests that follow.
  U_GMSG_bUnregisterMailbox(M_NMEA);
  U_GMSG_bUnregisterMailbox(M_VECTRO);
  Pump(M_VECTRO, 100);
  Pump(M_NMEA, 100);
}

TEST(RemoteStoreClient, NewDataIsUnpackedWithinItsBuffer) {
  TEST_GMSG_vStartTasks(true);
  // The notice has no bytes at all. The output starts as a non-null dummy so that the null check
  // proves the failing call cleared it.
  GMSG_DATABASE_NEW_DATA notice{const_cast<char*>("ABCD"), TRUE, {0, nullptr}};
  void* value = reinterpret_cast<void*>(0x1);
  EXPECT_FALSE(DATABASE_bGetNewData(&notice, &value, &DT_UNSIGNED32));
  EXPECT_EQ(value, nullptr);
  EXPECT_FALSE(DATABASE_bFreeNewData(&notice, value, &DT_UNSIGNED32));

  std::string bytes = TEST_Hex("04 03 02 01");
  // The notice only borrows the bytes of the string; the unpacked value is separate and goes back
  // through DATABASE_bFreeNewData.
  notice.Buffer = {4, bytes.data()};
  ASSERT_TRUE(DATABASE_bGetNewData(&notice, &value, &DT_UNSIGNED32));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*static_cast<U32*>(value), 0x01020304u);
  EXPECT_TRUE(DATABASE_bFreeNewData(&notice, value, &DT_UNSIGNED32));

  // Shorter than the value needs: refused, nothing read past the buffer.
  TEST_LogCapture log;
  // The fourth byte is still there in memory, so the refusal can come only from the stated size of
  // 3.
  notice.Buffer = {3, bytes.data()};
  EXPECT_FALSE(DATABASE_bGetNewData(&notice, &value, &DT_UNSIGNED32));
  EXPECT_EQ(value, nullptr);
  EXPECT_TRUE(log.has("DATABASE_bGetNewData: Deserialization failed"));
}
