// Waypoint sharing between units: bodies read from hand-written bytes through the mailbox's
// handler table, and the message layer's sends recorded with their bodies packed as they go
// on the wire.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_networkdest.h"
#include "nav/task/t_nav.h"
#include "nav/exchange/t_nav_network.h"
#include "nav/exchange/t_nav_share.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "net/t_slp_client.h"
#include "support/gmsg_testing.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"

namespace {

// The result is in network byte order, which is how the message layer's address fields are
// compared in these tests; an address built from a host-order number needs htonl first.
U32 s_ip(const char* text) { return inet_addr(text); }
// s_ownAddress reports this address as the unit's own, so it must differ from the peers' addresses
// below.
const U32 kOwn = s_ip("127.0.0.2");
const U32 kPeer = s_ip("127.0.0.3");
const U32 kOther = s_ip("127.0.0.4");

// One recorded call of a replaced message function. Fields that a kind does not carry keep their
// defaults: a status has no port, id or body, and a disconnect has just its address.
struct Sent {
  std::string kind;  // "send", "request", "status", "disconnect"
  U32 ip = 0, port = 0, id = 0, status = 0;
  std::string body;  // packed by the body's descriptor
};
// The four recording functions share this one list, so an index in it also gives the order of
// calls across kinds. SetUp empties it, and tests clear it again after their preparations.
std::vector<Sent> s_sent;
// Sends and requests to these addresses return FALSE but are still recorded, so a test can tell a
// failed attempt from no attempt.
std::set<U32> s_unreachable;

// pfLength sizes the buffer before pfSerialize fills it. Position, remaining room and written size
// are passed by address, so the result is taken from out and size and not from p.
std::string s_pack(const G_DATA_TYPE* pType, void* pData) {
  const int n = pType->pfLength(pData, pType);
  std::string out(static_cast<size_t>(n), '\0');
  void* p = out.data();
  int remaining = n, size = 0;
  pType->pfSerialize(pData, &p, &remaining, &size, pType);
  // Cuts the buffer to the size the serializer reports; otherwise a larger length estimate would
  // leave zero bytes at the end and break the byte comparisons.
  return out.substr(0, static_cast<size_t>(size));
}

// Packs the body during the call, so the record stays valid when the caller's data changes or goes
// away. The record is stored before the result is chosen, which keeps failed sends visible in
// s_sent.
BOOLEAN s_record(const char* kind, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* d) {
  Sent s;
  s.kind = kind;
  s.ip = to->uAddr.Socket.u32Address;
  s.port = to->uAddr.Socket.u32Port;
  s.id = id;
  s.body = s_pack(t, d);
  s_sent.push_back(s);
  return s_unreachable.count(s.ip) == 0 ? TRUE : FALSE;
}
BOOLEAN s_send(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* d, U64) {
  return s_record("send", to, id, t, d);
}
BOOLEAN s_request(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* d, U64) {
  return s_record("request", to, id, t, d);
}
// A reply has no address argument: the receiver is the source address in the header of the message
// being answered, which s_deliver fills in.
BOOLEAN s_status(MBOX, GMSG_INFO* info, U32 status) {
  Sent s;
  s.kind = "status";
  s.ip = info->pMsgHeader->SrcAddress.uAddr.Socket.u32Address;
  s.status = status;
  s_sent.push_back(s);
  return TRUE;
}
BOOLEAN s_disconnect(MBOX, const GMSG_ADDRESS* a) {
  Sent s;
  s.kind = "disconnect";
  s.ip = a->uAddr.Socket.u32Address;
  s_sent.push_back(s);
  return TRUE;
}
// Any device other than eth0 has no address here, so code asking for another name gets FALSE. The
// four bytes are copied as they stand, already in network order.
BOOLEAN s_ownAddress(void* p, const char* device) {
  if (std::strcmp(device, "eth0") != 0) return FALSE;
  std::memcpy(p, &kOwn, 4);
  return TRUE;
}

std::vector<Sent> s_of(const std::string& kind) {
  std::vector<Sent> out;
  for (const Sent& s : s_sent)
    if (s.kind == kind) out.push_back(s);
  return out;
}

// Reads body through the handler table's row for id, as the message layer does, and hands it
// to the row's handler as a message from ip:50816. FALSE when the body does not read.
bool s_deliver(U32 id, const std::string& body, U32 ip) {
  // The table ends at the row without a handler, so that field is tested before the id is
  // compared.
  const GMSG_MAP_INFO* row = s_NAV_MsgMapInfo;
  while (row->pfHandler != nullptr && row->MsgIdType != id) row++;
  if (row->pfHandler == nullptr) return false;
  std::string bytes = body;
  // Starts as null so that the checks below can tell whether the deserializer produced a record.
  void* record = nullptr;
  int remaining = static_cast<int>(bytes.size()), got = 0;
  const int n = row->pDataType->pfDeserialize(&record, bytes.data(), &remaining, &got, row->pDataType);
  // Bytes left over also count as a failed read, so a body must match its descriptor's length
  // exactly.
  bool ok = n >= 0 && record != nullptr && remaining == 0;
  if (ok) {
    GMSG_HEADER header = {};
    GMSG_vMakeSocketAddress(&header.SrcAddress, ip, NAV_NETWORK_PORT);
    GMSG_INFO info = {};
    info.pMsgHeader = &header;
    info.pStructMsg = record;
    info.bReceived = TRUE;
    // The handler's own result is checked here and not returned: FALSE from s_deliver means a
    // missing row or an unreadable body, never a refusal by the handler.
    EXPECT_TRUE(row->pfHandler(M_NAV, &info, row->pvParam1, row->pvParam2));
  }
  // A record can exist even when the read failed part way, so it is released on both paths, after
  // the handler is done with it.
  if (record != nullptr) row->pDataType->pfDeallocate(record, TRUE, row->pDataType);
  return ok;
}

std::string s_requestBody(U32 flag) { return TEST_LE32(1) + TEST_LE32(flag) + TEST_LE32(0); }
// Five words, 20 bytes. count is the number of slots the slice claims and n the number of records
// that follow; they are separate so that a test can make them disagree, or send a delete with n =
// 0.
std::string s_sliceHead(S32 op, S32 start, S32 count, S32 n) {
  return TEST_LE32(1) + TEST_LE32(static_cast<U32>(op)) + TEST_LE32(static_cast<U32>(start)) +
         TEST_LE32(static_cast<U32>(count)) + TEST_LE32(static_cast<U32>(n));
}
// A saved waypoint "AB", icon 5, depth 0x0203 cm, time 0x01020304, at (16, -2), as 28 bytes.
const char* const kRecordHex =
    "01 05 03 02 04 03 02 01 10 00 00 00 FE FF FF FF 41 42 00 00 00 00 00 00 00 00 00 00";
// Must stay equal to kRecordHex field by field. On the wire the low byte comes first: depth 0x0203
// reads 03 02 and y = -2 reads FE FF FF FF. The zeroed struct supplies the ten zero bytes after
// "AB".
WAYPOINT s_record28(U8 kind = NAV_KIND_SAVED) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.u8Icon = 5;
  w.u16Depth = 0x0203;
  w.u32DateTime = 0x01020304;
  w.pt = {16, -2};
  std::memcpy(w.sName, "AB", 2);
  return w;
}

// Walks the destination table from its start, with index as the cursor, until no address is left.
int s_destinations(void) {
  int n = 0;
  U32 index = 0, user = 0;
  while (U_NETWORKDEST_gapNext(T_NAV_SHARE_pvDestinations(), &index, &user) != nullptr) n++;
  return n;
}
// An ASSERT in a helper leaves just the helper: the test is marked as failed but runs on.
void s_addDestination(U32 ip) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, ip, NAV_NETWORK_PORT);
  ASSERT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(T_NAV_SHARE_pvDestinations(), &a, TRUE, 0));
}

// Goes through the store's normal add, so with sharing on and a destination registered it also
// sends a slice. Returns the slot, or NAV_NO_INDEX when the add fails.
U16 s_addWaypoint(const char* name) {
  WAYPOINT w = s_record28();
  std::strncpy(w.sName, name, sizeof w.sName);
  return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
}

// Entries not named here stay null. SetUp and TearDown hand over this same table, so what is added
// is also what is dropped.
const NAV_SEAMS kShare = [] {
  NAV_SEAMS s{};
  s.U_GMSG_bSendMsgNoReply = s_send;
  s.U_GMSG_bRequest = s_request;
  s.U_GMSG_bReplyWithStatus = s_status;
  s.U_GMSG_bDisconnect = s_disconnect;
  s.GSOCKET_bGetLocalAddress = s_ownAddress;
  return s;
}();

// Runs the share module against a fresh store with its message functions replaced by the recorders
// above. Each test starts with sharing on, no destinations and no peers.
class NavShare : public ::testing::Test {
 protected:
  // Table-driven tests call this again for each case with no TearDown between, so it has to
  // rebuild the whole state. The recorders go in before the module starts, and the lists are
  // cleared last so that nothing sent during setup is counted.
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    T_NAV_NETWORK_vReset();
    TEST_NAV_vAddSeams(kShare);
    T_NAV_SHARE_vReset();
    T_NAV_SHARE_vStart();
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, 2);
    s_sent.clear();
    s_unreachable.clear();
  }
  // The share module is reset while the recorders are still in place, so a message sent by the
  // reset would not reach the real functions.
  void TearDown() override {
    T_NAV_SHARE_vReset();
    TEST_NAV_vDropSeams(kShare);
    T_NAV_NETWORK_vReset();
  }
};

TEST_F(NavShare, BodiesOnTheWireAreTheHandWrittenBytes) {
  // The struct has two words but the body has three: the descriptor puts a leading 1 in front, as
  // the slice and status bodies below also show.
  NAVRequestDataType request = {1, 0};
  EXPECT_EQ(s_pack(&DT_NAV_REQUEST_DATA, &request), TEST_Hex("01 00 00 00 01 00 00 00 00 00 00 00"));
  WAYPOINT w = s_record28();
  DynamicWaypointArraySlice add = {NAV_NETWORK_OP_ADD, 7, 1, {1, &w}};
  EXPECT_EQ(s_pack(&DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &add),
            TEST_Hex("01 00 00 00 00 00 00 00 07 00 00 00 01 00 00 00 01 00 00 00") + TEST_Hex(kRecordHex));
  // A delete names its range by start and count alone: 40 is 28 hex, three slots, and the record
  // count is 0 with no array behind it.
  DynamicWaypointArraySlice del = {NAV_NETWORK_OP_DELETE, 40, 3, {0, nullptr}};
  EXPECT_EQ(s_pack(&DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &del),
            TEST_Hex("01 00 00 00 02 00 00 00 28 00 00 00 03 00 00 00 00 00 00 00"));
  // The acceptance a registration gets, in the message layer's status body.
  GMSG_STATUS status = {0x1A0000, 0x1A0001, 0x1122334455667788ull};
  EXPECT_EQ(s_pack(&DT_GMSG_STATUS, &status),
            TEST_Hex("01 00 00 00 00 00 1A 00 01 00 1A 00 88 77 66 55 44 33 22 11"));
  EXPECT_EQ(GMSG_ID_NAV_REQUEST_DATA, 0x1A0001u);
  EXPECT_EQ(GMSG_ID_NAV_RECEIVE_DATA, 0x1A0002u);
}

TEST_F(NavShare, AcceptedRegistrationGetsStatusWholeTableAndCounterRegistration) {
  const U16 a = s_addWaypoint("ONE"), b = s_addWaypoint("TWO");
  ASSERT_NE(a, NAV_NO_INDEX);
  ASSERT_NE(b, NAV_NO_INDEX);
  s_sent.clear();
  ASSERT_TRUE(s_deliver(GMSG_ID_NAV_REQUEST_DATA, s_requestBody(1), kPeer));
  ASSERT_EQ(s_sent.size(), 3u);
  EXPECT_EQ(s_sent[0].kind, "status");
  EXPECT_EQ(s_sent[0].status, 0x1A0000u);
  EXPECT_EQ(s_sent[0].ip, kPeer);
  // The slice covers every slot below the bank's high-water mark, not just the two added here, so
  // its size follows from n: with n = 3 it would be 20 + 84 = 104 bytes.
  const int n = T_NAV_TWR_nGetMaxUsedWaypointIndex(0);
  ASSERT_GE(n, 2);
  EXPECT_EQ(s_sent[1].kind, "send");
  EXPECT_EQ(s_sent[1].ip, kPeer);
  EXPECT_EQ(s_sent[1].port, NAV_NETWORK_PORT);
  EXPECT_EQ(s_sent[1].id, GMSG_ID_NAV_RECEIVE_DATA);
  ASSERT_EQ(s_sent[1].body.size(), 20u + 28u * static_cast<size_t>(n));
  EXPECT_EQ(s_sent[1].body.substr(0, 20), s_sliceHead(0, 0, n, n));
  // Compares with the bank's raw memory, which relies on WAYPOINT taking 28 bytes and lying in
  // memory as it does on the wire.
  std::string slots(reinterpret_cast<const char*>(T_NAV_TWR_pBank(0)), 28u * static_cast<size_t>(n));
  EXPECT_EQ(s_sent[1].body.substr(20), slots);
  EXPECT_EQ(s_sent[2].kind, "request");
  EXPECT_EQ(s_sent[2].ip, kPeer);
  EXPECT_EQ(s_sent[2].port, NAV_NETWORK_PORT);
  EXPECT_EQ(s_sent[2].body, s_requestBody(1));
  EXPECT_EQ(s_destinations(), 1);
}

// Status 0x1A0000 accepts and 0x1A0001 refuses. A nonzero flag asks to register, and a peer
// already known gets no counter-registration. Acceptance gives an unknown requester no bank yet:
// that comes with its status reply to the counter-registration, as StatusRepliesGiveAndFreeBanks
// shows.
TEST_F(NavShare, RegistrationsByFlagSharingAndPeerKnowledge) {
  struct Case {
    const char* name;
    bool sharing;
    bool knownPeer;
    U32 flag;
    U32 status;
    bool slice, counter;
    int destinations;
    bool waypoints = true;
  } cases[] = {
      {"known peer", true, true, 1, 0x1A0000, true, false, 1},
      {"flag 7 registers", true, false, 7, 0x1A0000, true, true, 1},
      {"sharing off", false, true, 1, 0x1A0001, false, false, 0},
      {"unregister", true, true, 0, 0x1A0001, false, false, 0},
      // Accepted with nothing to send (no waypoint, the root group's slots freed): no slice, and
      // the counter-registration still goes.
      {"no waypoints", true, false, 1, 0x1A0000, false, true, 1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.waypoints) {
      ASSERT_NE(s_addWaypoint("ONE"), NAV_NO_INDEX);
    } else {
      for (U16 link : {0xC000, 0xC001, 0xCFFF}) T_NAV_vFreeGroupSlot(link);
      ASSERT_EQ(T_NAV_TWR_nGetGroupTotalCount(), 0) << c.name;
      T_NAV_TWR_vSetMaxUsedWaypointIndex(0, 0);  // the high mark of an empty bank
    }
    if (c.knownPeer) {
      ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
    }
    // The unregister case needs an entry to remove; without it the expected count of 0 would prove
    // nothing.
    if (c.flag == 0) s_addDestination(kPeer);
    if (!c.sharing) H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, 2);
    // Drops whatever the preparation sent, so the counts below belong to the delivered request.
    s_sent.clear();
    ASSERT_TRUE(s_deliver(GMSG_ID_NAV_REQUEST_DATA, s_requestBody(c.flag), kPeer)) << c.name;
    ASSERT_EQ(s_of("status").size(), 1u) << c.name;
    EXPECT_EQ(s_of("status")[0].status, c.status) << c.name;
    EXPECT_EQ(s_of("send").size(), c.slice ? 1u : 0u) << c.name;
    EXPECT_EQ(s_of("request").size(), c.counter ? 1u : 0u) << c.name;
    EXPECT_EQ(s_destinations(), c.destinations) << c.name;
    // A refusal frees the requester's bank.
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kPeer), c.status == 0x1A0001 ? -1 : (c.knownPeer ? 1 : -1)) << c.name;
  }
}

TEST_F(NavShare, EveryOwnChangeReachesTheDestinationsAsASlice) {
  s_addDestination(kPeer);
  const U16 slot = s_addWaypoint("ONE");
  ASSERT_NE(slot, NAV_NO_INDEX);
  ASSERT_EQ(s_of("send").size(), 1u);
  const std::string add = s_of("send")[0].body;
  // The slice names the slot the add returned, with one slot and one record: 20 + 28 = 48 bytes in
  // all.
  EXPECT_EQ(add.substr(0, 20), s_sliceHead(NAV_NETWORK_OP_ADD, slot, 1, 1));
  EXPECT_EQ(add.size(), 48u);
  s_sent.clear();
  ASSERT_TRUE(T_NAV_bDeleteWaypoint(slot, FALSE));
  ASSERT_EQ(s_of("send").size(), 1u);
  EXPECT_EQ(s_of("send")[0].body, s_sliceHead(NAV_NETWORK_OP_DELETE, slot, 1, 0));
  // Sharing off: a change sends nothing.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, 2);
  s_sent.clear();
  ASSERT_NE(s_addWaypoint("TWO"), NAV_NO_INDEX);
  EXPECT_TRUE(s_sent.empty());
}

// The first argument selects the receivers: 0 means all destinations, an address means that peer
// alone. kPeer has a bank but no destination entry, and kOther the reverse, so the test shows that
// the peer list decides here.
TEST_F(NavShare, ACallbackNamingAPeerSendsToThatPeerAlone) {
  s_addDestination(kOther);
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
  WAYPOINT w = s_record28();
  T_NAV_SHARE_vWaypointCallback(kPeer, 9, 1, &w, NAV_NETWORK_OP_EDIT);
  ASSERT_EQ(s_sent.size(), 1u);
  EXPECT_EQ(s_sent[0].ip, kPeer);
  EXPECT_EQ(s_sent[0].port, NAV_NETWORK_PORT);
  EXPECT_EQ(s_sent[0].body, s_sliceHead(NAV_NETWORK_OP_EDIT, 9, 1, 1) + TEST_Hex(kRecordHex));
  // An unlisted address gets nothing.
  T_NAV_SHARE_vWaypointCallback(s_ip("127.0.0.9"), 9, 1, &w, NAV_NETWORK_OP_EDIT);
  EXPECT_EQ(s_sent.size(), 1u);
}

TEST_F(NavShare, FailedSendsCountForAllAndRemoveFromTheTwelfthOn) {
  // One unreachable, one reachable: the count returns to 0 and nobody is removed.
  s_addDestination(kPeer);
  s_addDestination(kOther);
  s_unreachable = {kPeer};
  WAYPOINT w = s_record28();
  // Each slice fails for kPeer and then succeeds for kOther, which resets the count. Without the
  // reset, 15 failures would pass the limit of 12.
  for (int k = 0; k < 15; k++) T_NAV_SHARE_vWaypointCallback(0, 1, 1, &w, NAV_NETWORK_OP_ADD);
  EXPECT_EQ(T_NAV_SHARE_u32ConsecutiveErrors(), 0u);
  EXPECT_EQ(s_destinations(), 2);
  EXPECT_TRUE(s_of("disconnect").empty());
  // Three unreachable: failures 1-11 keep them, the 12th and each later one removes one.
  SetUp();
  const U32 c = s_ip("127.0.0.5");
  s_addDestination(kPeer);
  s_addDestination(kOther);
  s_addDestination(c);
  s_unreachable = {kPeer, kOther, c};
  // Slices 1 to 3 make 9 failures. Slice 4 makes the 10th, 11th and 12th, and the 12th falls on
  // the third destination, which goes. Slice 5 makes the 13th and 14th, which remove the other
  // two.
  const int remaining[] = {3, 3, 3, 2, 0};  // after slices 1..5 (3 sends each while there are 3)
  for (int k = 0; k < 5; k++) {
    T_NAV_SHARE_vWaypointCallback(0, 1, 1, &w, NAV_NETWORK_OP_ADD);
    EXPECT_EQ(s_destinations(), remaining[k]) << "slice " << k + 1;
  }
  // Removing a destination does not reset the count; a successful send does.
  EXPECT_EQ(T_NAV_SHARE_u32ConsecutiveErrors(), 14u);
  const std::vector<Sent> gone = s_of("disconnect");
  ASSERT_EQ(gone.size(), 3u);
  // The order follows from the trace above: the last one registered is hit by the 12th failure,
  // then the first two go in table order.
  EXPECT_EQ(gone[0].ip, c);
  EXPECT_EQ(gone[1].ip, kPeer);
  EXPECT_EQ(gone[2].ip, kOther);
}

TEST_F(NavShare, StatusRepliesGiveAndFreeBanks) {
  struct Case {
    const char* name;
    // from is the sender in the message header, and id is the message the status answers. A status
    // changes a bank only when it answers the registration request, 0x1A0001.
    U32 from, status, id;
    bool peerBefore;
    int bankAfter;
  } cases[] = {
      {"accepted", kPeer, 0x1A0000, 0x1A0001, false, 1},
      {"refused", kPeer, 0x1A0001, 0x1A0001, true, -1},
      {"time-out from the peer", kPeer, 3, 0x1A0001, true, -1},
      {"time-out names this unit", kOwn, 3, 0x1A0001, true, 1},
      {"other value", kPeer, 2, 0x1A0001, true, 1},
      {"status of another message", kPeer, 0x1A0000, 0x1A0002, false, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.peerBefore) {
      ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
    }
    // The same layout as the status body checked in the wire test: a leading 1, the status, the id
    // and a 64-bit value, 20 bytes in all.
    const std::string body = TEST_LE32(1) + TEST_LE32(c.status) + TEST_LE32(c.id) + TEST_LE64(0);
    ASSERT_TRUE(s_deliver(GMSG_ID_STATUS, body, c.from)) << c.name;
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kPeer), c.bankAfter) << c.name;
    // A status reply must not cause a message in turn, or two units could keep answering each
    // other.
    EXPECT_TRUE(s_sent.empty()) << c.name;
  }
}

// A slice stores no more records than it carries: count 10 with 2 records fills slots 100 and 101.
// A range that leaves the 3000 slots is dropped whole and not clipped: 2999 + 5 stores nothing,
// while 2999 + 1 = 3000 just fits.
TEST_F(NavShare, PeerSlicesAreBoundedToTheTableAndTheRecordsCarried) {
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
  const std::string rec = TEST_Hex(kRecordHex);
  struct Case {
    const char* name;
    S32 op, start, count, n;
    int storedFrom, stored;  // slots stored from storedFrom on
  } cases[] = {
      {"add of 10 with 2 records", 0, 100, 10, 2, 100, 2},
      {"add of 2 with 2 records", 0, 200, 2, 2, 200, 2},
      {"start 2999 count 5", 0, 2999, 5, 5, 2999, 0},
      {"count -1", 0, 300, -1, 1, 300, 0},
      {"start -1", 1, -1, 1, 1, 0, 0},
      {"start 3000", 1, 3000, 0, 0, 0, 0},
      {"last slot", 1, 2999, 1, 1, 2999, 1},
      {"operation 3", 3, 400, 1, 1, 400, 0},
      {"operation -1", -1, 400, 1, 1, 400, 0},
  };
  for (const Case& c : cases) {
    // kPeer was added first and so owns bank 1. Emptying it for each case keeps the slots of the
    // previous one out of the count.
    T_NAV_TWR_vInitWaypointTable(1);
    std::string body = s_sliceHead(c.op, c.start, c.count, c.n);
    // The body always holds the n records its head announces, so it reads correctly and the
    // handler itself has to judge start, count and operation.
    for (int k = 0; k < c.n; k++) body += rec;
    ASSERT_TRUE(s_deliver(GMSG_ID_NAV_RECEIVE_DATA, body, kPeer)) << c.name;
    int stored = 0;
    // Counts over the whole bank, so a record written to a wrong slot shows up too.
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) stored += T_NAV_TWR_pBank(1)[s].u8Status == NAV_KIND_SAVED ? 1 : 0;
    EXPECT_EQ(stored, c.stored) << c.name;
    if (c.stored > 0) {
      EXPECT_EQ(std::string(T_NAV_TWR_pBank(1)[c.storedFrom].sName), "AB") << c.name;
    }
  }
  // A delete carries no records: the range in start and count.
  ASSERT_TRUE(s_deliver(GMSG_ID_NAV_RECEIVE_DATA, s_sliceHead(0, 10, 2, 2) + rec + rec, kPeer));
  // Covers slot 10 alone; slot 11, stored by the same add, must survive.
  ASSERT_TRUE(s_deliver(GMSG_ID_NAV_RECEIVE_DATA, s_sliceHead(2, 10, 1, 0), kPeer));
  EXPECT_EQ(T_NAV_TWR_pBank(1)[10].u8Status, NAV_KIND_FREE);
  EXPECT_EQ(T_NAV_TWR_pBank(1)[11].u8Status, NAV_KIND_SAVED);
  // From an unlisted unit: ignored. A body that does not read as a slice reaches no handler.
  ASSERT_TRUE(s_deliver(GMSG_ID_NAV_RECEIVE_DATA, s_sliceHead(0, 20, 1, 1) + rec, kOther));
  EXPECT_EQ(T_NAV_TWR_pBank(1)[20].u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(s_deliver(GMSG_ID_NAV_RECEIVE_DATA, s_sliceHead(0, 20, 1, 2) + rec, kPeer));
  EXPECT_EQ(T_NAV_TWR_pBank(1)[20].u8Status, NAV_KIND_FREE);
}

TEST_F(NavShare, DiscoveryRegistersUnregistersOrLeavesEverybody) {
  NETWORK_REGISTER_4DATA_MESSAGE m = {};
  m.bRegister = TRUE;
  m.ip = kPeer;
  m.port = NAV_NETWORK_PORT;
  EXPECT_TRUE(T_NAV_bHandleServerConnection(&m));
  ASSERT_EQ(s_sent.size(), 1u);
  EXPECT_EQ(s_sent[0].kind, "request");
  EXPECT_EQ(s_sent[0].body, s_requestBody(1));
  // A known peer, this unit itself, or sharing off: nothing.
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
  EXPECT_FALSE(T_NAV_bHandleServerConnection(&m));
  // The loopback address counts as this unit, although it differs from the eth0 address that
  // s_ownAddress reports.
  m.ip = s_ip("127.0.0.1");
  EXPECT_FALSE(T_NAV_bHandleServerConnection(&m));
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, 2);
  m.ip = kOther;
  EXPECT_FALSE(T_NAV_bHandleServerConnection(&m));
  EXPECT_EQ(s_sent.size(), 1u);
  // Gone from the directory: an unregistration without reply; the bank waits for the refusal.
  m.bRegister = FALSE;
  m.ip = kPeer;
  EXPECT_TRUE(T_NAV_bHandleServerConnection(&m));
  ASSERT_EQ(s_sent.size(), 2u);
  EXPECT_EQ(s_sent[1].kind, "send");
  EXPECT_EQ(s_sent[1].body, s_requestBody(0));
  // The bank is still held after the unregistration; a refusal status from the peer is what frees
  // it.
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kPeer), 1);
}

// A message with bRegister FALSE and the address left at 0 means everybody. Peers get a request
// here, not the plain send used for a single unit, and their banks are freed at once. kOther is a
// destination without a bank, so it is dropped without a message.
TEST_F(NavShare, UnregisteringFromEverybodyTellsPeersAndEmptiesTheTable) {
  s_addDestination(kPeer);
  s_addDestination(kOther);
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
  NETWORK_REGISTER_4DATA_MESSAGE m = {};
  m.bRegister = FALSE;
  EXPECT_TRUE(T_NAV_bHandleServerConnection(&m));
  ASSERT_EQ(s_sent.size(), 1u);
  EXPECT_EQ(s_sent[0].kind, "request");
  EXPECT_EQ(s_sent[0].ip, kPeer);
  EXPECT_EQ(s_sent[0].body, s_requestBody(0));
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kPeer), -1);
  EXPECT_EQ(s_destinations(), 0);
}

TEST_F(NavShare, ATwentyFirstDestinationIsNotRecordedButServed) {
  for (int k = 0; k < 20; k++) s_addDestination(htonl(0x7F000A00u + static_cast<U32>(k)));
  ASSERT_NE(s_addWaypoint("ONE"), NAV_NO_INDEX);
  // The add above went to the 20 destinations, so those slices are removed before the request is
  // delivered.
  s_sent.clear();
  ASSERT_TRUE(s_deliver(GMSG_ID_NAV_REQUEST_DATA, s_requestBody(1), kPeer));
  // The table stays at 20, yet the requester still gets its status and one slice of the table.
  EXPECT_EQ(s_destinations(), 20);
  EXPECT_EQ(s_of("status").size(), 1u);
  ASSERT_EQ(s_of("send").size(), 1u);
  EXPECT_EQ(s_of("send")[0].ip, kPeer);
}

TEST_F(NavShare, ABulkChangeSendsTheWholeTableOnce) {
  s_addDestination(kPeer);
  // While the flag is set, changes are stored but their slices are held back.
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  ASSERT_NE(s_addWaypoint("ONE"), NAV_NO_INDEX);
  ASSERT_NE(s_addWaypoint("TWO"), NAV_NO_INDEX);
  EXPECT_TRUE(s_sent.empty());
  // The end of the bulk change sends one slice of 3000 records.
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  ASSERT_EQ(s_sent.size(), 1u);
  // 20 bytes of head and 3000 records of 28 bytes: 20 + 84000. Unlike the slice for a new
  // registration, this one does not stop at the high-water mark.
  EXPECT_EQ(s_sent[0].body.size(), 84020u);
  EXPECT_EQ(s_sent[0].body.substr(0, 20), s_sliceHead(NAV_NETWORK_OP_EDIT, 0, 3000, 3000));
}

TEST_F(NavShare, ALostConnectionRemovesTheDestinationWhateverItsUserData) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, kPeer, NAV_NETWORK_PORT);
  // The other tests register with user data 0; 77 shows that the removal goes by address alone.
  ASSERT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(T_NAV_SHARE_pvDestinations(), &a, TRUE, 77));
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
  T_NAV_SHARE_vPeerDisconnect(&a);
  EXPECT_EQ(s_destinations(), 0);
  // Losing the connection ends the sending but keeps the peer's bank, so its waypoints are not
  // dropped here.
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(kPeer), 1);
}

}  // namespace
