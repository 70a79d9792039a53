/*
 * Drives the waypoint-sharing message handlers with one arbitrary message per run and traps when
 * the state they leave breaks a rule. The board folder, the services and the doubles for outgoing
 * messages are set up once per process; each run then resets peers, peer banks and the destination
 * table, reads the body through the handler table's descriptor and calls the handler. The doubles
 * record what was sent in a shared list that callers can read until the next run. Bank 0 is
 * compared with a copy taken after setup, so nothing in a run may write to it.
 */
#include "support/nav_share_fuzz.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "nav/task/t_nav.h"
#include "nav/exchange/t_nav_network.h"
#include "nav/exchange/t_nav_share.h"
#include "nav/store/t_nav_twr.h"
#include "support/fuzz_folder.h"
#include "support/nav_seams_table.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

// A trap instead of assert, so the check also stops the process in builds with NDEBUG.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// inet_addr gives network byte order, the same form as the htonl values used for peers, so the two
// can be compared directly.
const U32 kOwn = inet_addr("127.0.0.2");
std::vector<WAYPOINT> s_own;
std::vector<const char*> s_sent;

BOOLEAN s_send(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE, const G_DATA_TYPE* t, void* d, U64) {
  // What goes out must pack.
  Check(to != nullptr && t->pfLength(d, t) > 0);
  s_sent.push_back("send");
  return TRUE;
}
BOOLEAN s_request(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE, const G_DATA_TYPE* t, void* d, U64) {
  // Twelve bytes are three 32-bit words, the same size as the body of the request seed below.
  Check(to != nullptr && t->pfLength(d, t) == 12);
  s_sent.push_back("request");
  return TRUE;
}
BOOLEAN s_status(MBOX, GMSG_INFO*, U32) {
  s_sent.push_back("status");
  return TRUE;
}
BOOLEAN s_disconnect(MBOX, const GMSG_ADDRESS*) {
  s_sent.push_back("disconnect");
  return TRUE;
}
BOOLEAN s_ownAddress(void* p, const char* device) {
  // Only eth0 has an address here; any other device is answered with FALSE and p stays untouched.
  if (std::strcmp(device, "eth0") != 0) return FALSE;
  std::memcpy(p, &kOwn, 4);
  return TRUE;
}

void s_vOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_gmsg_XXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  // A captureless lambda can reach only static data, and boardPattern is gone at exit. The string
  // is built before atexit is called, so it is destroyed after the handler has run.
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  // Two own waypoints, slots 5 and 6, from their flash files.
  navgen::WriteFile(navgen::BoardPath("/usr/tolvin/wpts/5"),
                    navgen::File(NAV_FS_VERSION, 2, 1, 5, navgen::Waypoint(1, 3, 0, 42, 10, 7, "HELD")));
  navgen::WriteFile(navgen::BoardPath("/usr/tolvin/wpts/6"),
                    navgen::File(NAV_FS_VERSION, 2, 1, 6, navgen::Waypoint(2, 4, 0, 43, 11, 8, "TEMP")));
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
  TEST_NAV_vAddSeams([] {
    NAV_SEAMS s{};
    s.U_GMSG_bSendMsgNoReply = s_send;
    s.U_GMSG_bRequest = s_request;
    s.U_GMSG_bReplyWithStatus = s_status;
    s.U_GMSG_bDisconnect = s_disconnect;
    s.GSOCKET_bGetLocalAddress = s_ownAddress;
    return s;
  }());
  // Taken after the waypoints are loaded and never renewed, so a change to bank 0 in any later run
  // shows up.
  s_own.assign(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
}

void s_vCheckBanks(void) {
  Check(std::memcmp(s_own.data(), T_NAV_TWR_pBank0(), s_own.size() * sizeof(WAYPOINT)) == 0);
  for (int bank = 1; bank <= 3; bank++) {
    const U32 a = T_NAV_NETWORK_u32PeerAddress(bank);
    Check(a != kOwn && a != htonl(INADDR_LOOPBACK));
    // Address 0 marks a bank without a peer and may occur more than once; other addresses must
    // differ.
    for (int other = bank + 1; other <= 3; other++) Check(a == 0 || a != T_NAV_NETWORK_u32PeerAddress(other));
    const WAYPOINT* slots = T_NAV_TWR_pBank(static_cast<U32>(bank));
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      Check(slots[s].u8Status <= NAV_KIND_MOB);
      Check(a != 0 || slots[s].u8Status == NAV_KIND_FREE);
    }
  }
}

// The top byte is widened before the shift, because shifting it into the sign bit of an int is not
// well defined. 7F 00 00 03 gives 0x0300007F, which on a little-endian host equals
// htonl(0x7F000003).
U32 s_le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<U32>(p[3]) << 24; }

}  // namespace

void NAV_SHARE_FUZZ_vRun(const uint8_t* data, size_t size) {
  s_vOnce();
  if (size < 6) return;
  // A fresh start: no peers, empty peer banks, an empty destination table.
  T_NAV_NETWORK_vReset();
  for (int bank = 1; bank <= 3; bank++) T_NAV_TWR_vInitWaypointTable(bank);
  T_NAV_SHARE_vReset();
  T_NAV_SHARE_vStart();
  // Cleared after the resets, so that anything they send does not count for this input.
  s_sent.clear();
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), (data[5] & 1) != 0 ? TRUE : FALSE, P_NORMAL);
  // Flags 0x05 have bits 0 and 2 set: sharing is on and k = 1 adds 127.0.0.4.
  for (int k = 0; k < 3; k++)
    if ((data[5] >> (k + 1) & 1) != 0) T_NAV_NETWORK_nAddPeer(htonl(0x7F000003u + static_cast<U32>(k)));
  const GMSG_MAP_INFO& row = s_NAV_MsgMapInfo[data[0] % 3];
  // A copy of exactly the body's size, so a memory checker can notice a read past its end.
  std::vector<uint8_t> body(data + 6, data + size);
  void* record = nullptr;
  int remaining = static_cast<int>(body.size()), got = 0;
  const int n = row.pDataType->pfDeserialize(&record, body.data(), &remaining, &got, row.pDataType);
  if (n >= 0 && record != nullptr) {
    GMSG_HEADER header = {};
    GMSG_vMakeSocketAddress(&header.SrcAddress, s_le32(data + 1), NAV_NETWORK_PORT);
    GMSG_INFO info = {};
    info.pMsgHeader = &header;
    info.pStructMsg = record;
    info.bReceived = TRUE;
    Check(row.pfHandler(M_NAV, &info, row.pvParam1, row.pvParam2) == TRUE);
  }
  // Also runs when reading failed after the record had been allocated, which would otherwise leak.
  if (record != nullptr) row.pDataType->pfDeallocate(record, TRUE, row.pDataType);
  s_vCheckBanks();
}

std::vector<const char*> NAV_SHARE_FUZZ_Sent(void) { return s_sent; }

std::vector<FuzzSeed> NAV_SHARE_FUZZ_Seeds(void) {
  using navgen::Put32;
  // Kind, sender 127.0.0.3 (7F 00 00 03 in the header's byte order), flags, then the body of
  // the message from its table: every body starts with the record version 1.
  auto head = [](U8 kind, U8 flags) { return Bytes{kind, 0x7F, 0x00, 0x00, 0x03, flags}; };
  auto slice = [&](U8 flags, S32 op, S32 start, S32 count, const std::vector<Bytes>& records) {
    Bytes b = head(1, flags);
    for (U32 v : {1u, static_cast<U32>(op), static_cast<U32>(start), static_cast<U32>(count),
                  static_cast<U32>(records.size())})
      Put32(b, v);
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
  };
  auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
  Bytes request = head(0, 1);
  for (U32 v : {1u, 1u, 0u}) Put32(request, v);
  Bytes status = head(2, 1);
  for (U32 v : {1u, 0x1A0000u, 0x1A0001u, 0u, 0u}) Put32(status, v);
  const Bytes w = navgen::Waypoint(1, 3, 250, 1700000000, 1000, -2000, "P1");
  const Bytes t = navgen::Waypoint(2, 4, 0, 1, 5, 6, "T2"), gone(28, 0);
  return {
      {"request", text(request)},
      {"slice_of_3", text(slice(3, 0, 10, 3, {w, t, gone}))},
      {"delete", text(slice(3, 2, 10, 2, {}))},
      {"status_accepted", text(status)},
  };
}
