/*
 * Runs fuzz inputs through the navigation store's record reader, card import, PC-link receiver and
 * peer slices, traps on a broken invariant, and builds the matching seeds. Each body except the
 * item one starts with s_vStoreOnce, which makes a temporary board, loads a small store and keeps
 * a snapshot of it. The import and PC-link bodies end with s_vRestore, so the next input finds the
 * same slots, routes and headers. The peer body checks that the unit's own bank did not change and
 * restores nothing, so the peer's bank carries over between inputs. The seed functions write the
 * byte layouts that the bodies parse.
 */
#include "support/nav_exchange_fuzz.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/exchange/t_nav_network.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "support/fuzz_folder.h"
#include "support/nav_seams_table.h"
#include "support/navgen.h"
#include "support/navgen_exchange.h"

namespace {

using navgen::Bytes;

// The trap stops the process at once and does not depend on NDEBUG as assert does, so a broken
// invariant ends the run as a crash in every build.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string s_text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes s_cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// ---- A small store on a board of its own, nothing written to flash after the start.
struct Snapshot {
  // Bank 0 and the other lists are copied by value. For tracks only the headers are kept, so
  // s_vRestore does not bring back track points.
  std::vector<WAYPOINT> bank;
  std::vector<ROUTE> routes;
  std::vector<TRACK_HEADER> tracks;
  std::vector<ROVELO> rovelos;
  S32 maxUsed = 0;
};
Snapshot s_snapshot;
// In network byte order, as inet_addr returns it; 0 until s_vStoreOnce has run.
U32 s_peer = 0;

void s_vStoreOnce(void) {
  static bool setUp = false;
  // The flag is set before the work, so the setup runs once per process and later calls return
  // here at once.
  if (setUp) return;
  setUp = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_exchange_XXXXXX";
  // mkdtemp writes the final name over the X characters in place, so it needs the string's own
  // writable buffer.
  char* board = boardPattern.data();
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  // board points into a local string that is gone after this call, so the exit handler needs a
  // static copy. The copy is built before atexit registers the handler; exit runs these in reverse
  // order, so the handler still finds the string alive.
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  // The files have to be on the board before T_NAV_vInitTracksWaypointsRoutes below, which loads
  // the store from them.
  HOSTFS_vInit();
  // The store loaded from flash files written from their layouts: two waypoints and a route.
  navgen::WriteFile(navgen::BoardPath("/usr/tolvin/wpts/5"),
                    navgen::File(NAV_FS_VERSION, 2, 1, 5, navgen::Waypoint(1, 3, 0, 42, 10, 7, "HELD")));
  navgen::WriteFile(navgen::BoardPath("/usr/tolvin/wpts/6"),
                    navgen::File(NAV_FS_VERSION, 2, 1, 6, navgen::Waypoint(0x81, 4, 0, 43, 11, 8, "LOCK")));
  navgen::WriteFile(navgen::BoardPath("/usr/tolvin/routes/0"),
                    navgen::File(NAV_FS_VERSION, 3, 3, 0, navgen::Route(2, false, false, 9, "R", {5, 6})));
  // The load runs between the two updates of CCST: it sees 3, and the rest of the setup sees 6.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  // The exchange's screen, keys and waits are not there; every question is answered "Yes".
  NAV_SEAMS& seams = TEST_NAV_Seams();
  // The answer is given inside the call that asks, so the question is settled before the box
  // function returns and no key step is needed.
  seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = [](const char*, void (*)(void), void (*yes)(void), BOOLEAN, U32) {
    yes();
  };
  seams.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                   DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
  seams.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN { return TRUE; };
  seams.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  seams.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  seams.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  // Waits return at once, so an input costs no real time.
  seams.L_CLOCK_Sleep = [](U32) {};
  // A fixed UID keeps runs repeatable; every rovelo that asks for one gets 1.
  seams.U_VECTRO_COMMON_vGenerateRoveloUID = [](ROVELO* r) { r->tHeader.u64UID = 1; };
  TEST_NAV_Seams().GSOCKET_bGetLocalAddress = [](void*, const char*) -> BOOLEAN { return FALSE; };
  TEST_NAV_vApplySeams();
  s_peer = inet_addr("127.0.0.2");
  // The peer body names this address in its slices and fetches, and reads the resulting records
  // from bank 1.
  T_NAV_NETWORK_nAddPeer(s_peer);
  Snapshot& s = s_snapshot;
  // The snapshot is taken last, when the store is loaded. Its vectors get exactly as many entries
  // as the loops in s_vRestore index.
  s.bank.assign(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) s.routes.push_back(*T_NAV_pGetRoute(i));
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) s.tracks.push_back(*T_NAV_pGetTrackHeader(i));
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) s.rovelos.push_back(*T_NAV_TWR_pRoveloSlot(i));
  s.maxUsed = T_NAV_TWR_nGetMaxUsedWaypointIndex(0);
}

// Needs a filled snapshot, so s_vStoreOnce must have run. It takes RES_NAV_DATA itself; callers
// release the lock first.
void s_vRestore(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const Snapshot& s = s_snapshot;
  std::copy(s.bank.begin(), s.bank.end(), T_NAV_TWR_pBank0());
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) *T_NAV_pGetRoute(i) = s.routes[i];
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) *T_NAV_pGetTrackHeader(i) = s.tracks[i];
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) *T_NAV_TWR_pRoveloSlot(i) = s.rovelos[i];
  T_NAV_TWR_vSetMaxUsedWaypointIndex(0, s.maxUsed);
  // The two Statistic calls come after the copies and the highest used index, so they work on the
  // restored store and not on what the input left behind.
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// The unit's tree is sound: from the root no body is reached twice, every group link names a
// header, every route holds at most 50 points.
void s_vCheckTree(void) {
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  // One mark per slot, shared by bodies and headers. The root is not marked at the start, yet a
  // link back to it is caught: visiting it a second time meets its first body already marked.
  std::vector<bool> seen(NAV_WAYPOINT_SLOTS, false);
  std::vector<U16> groups = {T_NAV_GROUP_DATA_nGetRootGroup()};
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack. The walk
  // ends because a slot reached twice traps.
  while (!groups.empty()) {
    const U16 g = groups.back();
    groups.pop_back();
    const U32 head = NAV_u32GroupSlotOf(g);
    Check(head < NAV_WAYPOINT_SLOTS && bank[head].u8Status == NAV_KIND_GROUP_HEADER);
    U16 body = NAV_GroupHeaderOf(&bank[head]).u16FirstBodyIndex;
    while (body != NAV_NO_INDEX) {
      // The chain may go on through the share lock value as well as through a group link; items
      // below must pass the group link test alone.
      Check(body == NAV_LINK_SHARE_LOCK || NAV_bIsGroupLink(body));
      const U32 slot = NAV_u32GroupSlotOf(body);
      Check(bank[slot].u8Status == NAV_KIND_GROUP_BODY && !seen[slot]);
      seen[slot] = true;
      const GROUP_BODY b = NAV_GroupBodyOf(&bank[slot]);
      for (U16 item : b.u16Item) {
        // Values under 0xC000 are waypoints, routes or tracks and are skipped, and NAV_NO_INDEX is
        // an empty place. An item 0xC005, for example, must name a header in slot 5.
        if (item >= 0xC000 && item != NAV_NO_INDEX) {
          Check(NAV_bIsGroupLink(item) && bank[NAV_u32GroupSlotOf(item)].u8Status == NAV_KIND_GROUP_HEADER);
          // A group listed in two places traps here too, not only a loop.
          Check(!seen[NAV_u32GroupSlotOf(item)]);
          seen[NAV_u32GroupSlotOf(item)] = true;
          groups.push_back(item);
        }
      }
      body = b.u16NextIndex;
    }
  }
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) Check(T_NAV_pGetRoute(i)->nCount <= NAV_MAX_ROUTE_POINTS);
}

// The top byte is widened to U32 before the shift, because 0x80 or more shifted by 24 would not
// fit a signed int.
U32 s_le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<U32>(p[3]) << 24; }
U16 s_le16(const uint8_t* p) { return static_cast<U16>(p[0] | p[1] << 8); }

// One part of a length-prefixed input.
Bytes s_part(const uint8_t*& p, size_t& left) {
  // Fewer than four bytes cannot hold a length, so they become the part as they are. Otherwise the
  // length is cut to what is left: with 10 bytes left and a prefix of 100, the part is 6 bytes and
  // left becomes 0. Both references move on, so the order of calls decides which part is read.
  if (left < 4) {
    Bytes rest(p, p + left);
    p += left;
    left = 0;
    return rest;
  }
  const size_t n = std::min<size_t>(s_le32(p), left - 4);
  Bytes part(p + 4, p + 4 + n);
  p += 4 + n;
  left -= 4 + n;
  return part;
}

void s_vWriteHost(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  // An empty part still creates an empty file; the test keeps fwrite from getting the null pointer
  // an empty vector may hold.
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// The inverse of the split in NAV_EXCHANGE_FUZZ_vImport. The last part has no length, since it
// takes all that remains.
Bytes s_lengthPrefixed(const Bytes& ywr, const Bytes& yt, const Bytes& yit) {
  Bytes out;
  navgen::Put32(out, static_cast<U32>(ywr.size()));
  out.insert(out.end(), ywr.begin(), ywr.end());
  navgen::Put32(out, static_cast<U32>(yt.size()));
  out.insert(out.end(), yt.begin(), yt.end());
  out.insert(out.end(), yit.begin(), yit.end());
  return out;
}

Bytes s_slot(U16 index, const Bytes& record) { return navgen::ExRecord(2, 3, index, record); }

}  // namespace

void NAV_EXCHANGE_FUZZ_vItem(const uint8_t* data, size_t size) {
  if (size < NAV_DATA_HEADER_BYTES || size > NAV_DATA_TRACK_SIZE + 64) return;
  // The reader over the bytes as a file.
  std::vector<U8> copy(data, data + size);
  // fmemopen takes a writable buffer, which is why the input is copied first.
  FILE* f = fmemopen(copy.data(), copy.size(), "rb");
  if (f != nullptr) {
    U8 b[NAV_DATA_HEADER_BYTES];
    if (std::fread(b, 1, sizeof b, f) == sizeof b) {
      NAV_DATA_STRUCTURE_HEADER h;
      T_NAV_DATA_vHeaderFromBytes(b, &h);
      void* item = T_NAV_DATA_pvReadItem(f, &h);
      if (item != nullptr) {
        // An item that is not null means the reader accepted the record, so its type must be one
        // of the four known ones, and a track's count and first delta must lie in range.
        Check(h.u8Type >= 1 && h.u8Type <= 4);
        if (h.u8Type == NAV_DATA_TYPE_TRACK) {
          TRACK_HEADER t;
          NAV_vTrackHeaderFromBytes(static_cast<U8*>(item), &t);
          Check(t.u16Count <= TRACK_MAX_POINTS && t.u16FirstDelta < TRACK_DELTA_COUNT);
        }
      }
      // The item belongs to the caller and is freed here on both outcomes; free accepts null.
      std::free(item);
    }
    std::fclose(f);
  }
  // The conversions over a buffer large enough for any record.
  std::vector<U8> record(NAV_DATA_TRACK_SIZE, 0);
  // The input may be up to 64 bytes longer than the buffer, so the copy is cut; a shorter input
  // leaves zeros behind it.
  std::memcpy(record.data(), data, std::min(size, record.size()));
  // Copied before the conversions below change record, so the opposite direction starts from the
  // input's own bytes.
  std::vector<U8> again = record;
  NAV_DATA_STRUCTURE_HEADER h;
  T_NAV_DATA_vHeaderFromBytes(record.data(), &h);
  // The payload is swapped first and the header written back after it, so that
  // T_NAV_DATA_nConvertRecord reads the whole record after both steps.
  T_NAV_DATA_vBigEndianToHost(&h, record.data() + NAV_DATA_HEADER_BYTES);
  T_NAV_DATA_vHeaderToBytes(&h, record.data());
  std::vector<U8> dest(TRACK_RECORD_BYTES, 0);
  U8 header[NAV_DATA_HEADER_BYTES];
  const S32 newSize = T_NAV_DATA_nConvertRecord(header, dest.data(), record.data());
  // 36 is the 8-byte header with a 28-byte slot, 136 the header with a 128-byte payload; no other
  // size but 0 may come back.
  Check(newSize == 0 || newSize == 36 || newSize == 136);
  T_NAV_DATA_vHostToBigEndian(again.data());
  T_NAV_DATA_vGNDBigEndianToHost(0, data[0], again.data() + NAV_DATA_HEADER_BYTES);
  T_NAV_DATA_vGNDHostToBigEndian(data[0], again.data() + NAV_DATA_HEADER_BYTES);
}

void NAV_EXCHANGE_FUZZ_vImport(const uint8_t* data, size_t size) {
  s_vStoreOnce();
  if (size > 600000) return;
  const uint8_t* p = data;
  size_t left = size;
  // The three declarators are evaluated from left to right, so the first two calls advance p and
  // left before the last part takes the rest.
  const Bytes ywr = s_part(p, left), yt = s_part(p, left), yit(p, p + left);
  const std::string folder = navgen::BoardPath("/mnt/mmc0/TOLVIN");
  // The folder is emptied first, so files of an earlier input cannot be imported again.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  s_vWriteHost(folder + "/DATA.YWR", ywr);
  s_vWriteHost(folder + "/000.YT", yt);
  s_vWriteHost(folder + "/DATA.YIT", yit);
  T_NAV_DATA_vImportFromMMC(0);
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_vCheckTree();
  L_MUTEX_Unlock(RES_NAV_DATA);
  s_vRestore();
}

void NAV_EXCHANGE_FUZZ_vPcLink(const uint8_t* data, size_t size) {
  s_vStoreOnce();
  if (size > 300000) return;
  T_NAV_DATA_vSaveBufferInit();
  for (size_t at = 0; at < size; at += NAV_PCLINK_BLOCK) {
    U8 block[NAV_PCLINK_BLOCK];
    // Each block is filled with 0x1A before the copy, so a short last block is padded as XMODEM
    // does. An input one byte longer than a block gives a second block with one data byte and
    // padding.
    std::memset(block, 0x1A, sizeof block);
    std::memcpy(block, data + at, std::min<size_t>(NAV_PCLINK_BLOCK, size - at));
    T_NAV_DATA_vSaveBufferSegment(NAV_PCLINK_BLOCK, block, nullptr);
  }
  T_NAV_DATA_vSaveBufferFree();
  // Checked after the buffer is freed: a receive that stops in mid-record must not leave the flag
  // set.
  Check(!T_NAV_TWR_bGetMultiWaypointFlag());
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) Check(T_NAV_pGetRoute(i)->nCount <= NAV_MAX_ROUTE_POINTS);
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
    Check(h->u16Count <= TRACK_MAX_POINTS && h->u16FirstDelta < TRACK_DELTA_COUNT);
  }
  s_vRestore();
}

void NAV_EXCHANGE_FUZZ_vPeerSlice(const uint8_t* data, size_t size) {
  s_vStoreOnce();
  // The fixed part is 9 bytes: one for the operation and four 16-bit numbers.
  if (size < 9 || size > 9 + 3001 * NAV_SLOT_BYTES) return;
  // The remainder also lets 3 through, which is none of add, edit and delete; the bad_operation
  // seed uses it.
  const NAV_NETWORK_OP op = static_cast<NAV_NETWORK_OP>(data[0] % 4);
  const U16 start = s_le16(data + 1), count = s_le16(data + 3), fetchStart = s_le16(data + 5), fetchCount = s_le16(data + 7);
  const size_t n = (size - 9) / NAV_SLOT_BYTES;
  // Bytes after the last whole record are ignored: 10 left over add none. At least one element is
  // kept, so data() is valid when no record came.
  std::vector<WAYPOINT> records(std::max<size_t>(n, 1));
  for (size_t i = 0; i < n; i++) NAV_vWaypointFromBytes(data + 9 + i * NAV_SLOT_BYTES, &records[i]);
  // The protocol hands over as many records as it received; a delete names its count only.
  const U16 sliceCount = op == NAV_NETWORK_OP_DELETE ? count : static_cast<U16>(std::min<size_t>(count, n));
  const std::vector<WAYPOINT> own(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  T_NAV_NETWORK_bSetWaypointData(s_peer, start, sliceCount, records.data(), op);
  // Address 0 repeats the slice for a sender that was not added. After both calls the unit's own
  // bank must be the same byte for byte.
  T_NAV_NETWORK_bSetWaypointData(0, start, sliceCount, records.data(), op);
  Check(std::memcmp(own.data(), T_NAV_TWR_pBank0(), own.size() * sizeof(WAYPOINT)) == 0);
  // Widened before adding 1, so a count of 0xFFFF gives 65,536 elements and a count of 0 still
  // gives one.
  std::vector<WAYPOINT> out(static_cast<size_t>(fetchCount) + 1);
  const BOOLEAN ok = T_NAV_NETWORK_bFetchWaypointData(s_peer, fetchStart, fetchCount, out.data());
  Check(!ok || static_cast<U32>(fetchStart) + fetchCount <= NAV_WAYPOINT_SLOTS);
  const WAYPOINT* peer = T_NAV_TWR_pBank(1);
  // Records of a higher status, such as G with status 16 in the add seed, must not appear in the
  // peer's bank as they came.
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) Check(peer[s].u8Status <= NAV_KIND_MOB);
}

const char* NAV_EXCHANGE_FUZZ_pcLastNote(void) { return T_NAV_ALARM_pcNoteText(); }

// ---------------------------------------------------------------- seeds
std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_ItemSeeds(void) {
  using namespace navgen;
  const Bytes v2 = ExTrackOld(1999, 2, 5, 10, 10, "V2", {{1, 1}, {2, 2}});
  // Types 1 to 4 are track, slot, route and rovelo. The size in a header includes its own 8 bytes,
  // so type5 states 36 for 28 bytes of payload, while size_zero_slot states 0 before a whole slot.
  return {
      {"slot", s_text(s_slot(2, ExWaypoint(1, 5, 250, 1700000000, 1000, -2000, "HOME")))},
      {"slot_v2_keepfix", s_text(ExRecord(2, 2, 3, ExWaypoint(1, 31, 0, 1, 2, 3, "KF1")))},
      {"group_header", s_text(s_slot(0, ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Home")))},
      {"group_body", s_text(s_slot(1, ExGroupBody(17, 0xCFFF, {2, 0x8800})))},
      {"route", s_text(ExRecord(3, 3, 0, ExRoute(60, false, true, 7, "R", {2, 3})))},
      {"route_v1", s_text(ExRecord(3, 1, 1, ExRouteV1(25, 7, "OLD", {2, 3})))},
      {"rovelo", s_text(ExRecord(4, 1, 0, ExRovelo(2, 5, "RV", 0, {{1, 2}, {3, 4}})))},
      {"track_v2", s_text(s_cat({ExHeader(1, 2, 0, 4), v2}))},
      {"track_v1", s_text(ExRecord(1, 1, 5, ExTrackOld(699, 3, 5, 0, 0, "V1", {{1, 1}})))},
      {"track_v3", s_text(ExRecord(1, 3, 6, ExTrack(3, 9, 0, 0, "V3", {{1, 1, 1}, {2, 2, 2}})))},
      {"type5", s_text(s_cat({ExHeader(5, 2, 36, 1), Bytes(28, 1)}))},
      {"size_zero_slot", s_text(s_cat({ExHeader(2, 3, 0, 1), Bytes(28, 0)}))},
  };
}

std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_ImportSeeds(void) {
  using namespace navgen;
  const Bytes root = s_slot(0, ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Home"));
  const Bytes wps = s_cat({s_slot(20, ExWaypoint(1, 3, 0, 42, 10, 7, "HELD")), s_slot(21, ExWaypoint(1, 2, 0, 1, 5, 5, "NEW")),
                           s_slot(22, ExWaypoint(0x81, 2, 0, 1, 6, 6, "LOCKED"))});
  const Bytes track = ExRecord(1, 3, 0, ExTrack(3, 9, 0, 0, "T", {{1, 1, 1}, {2, 2, 2}}));
  const Bytes rovelo = ExRecord(4, 1, 0, ExRovelo(2, 5, "RV", 0, {{1, 2}, {3, 4}}));
  // The root's body in slot 1 lists group 0xC005, whose header is in slot 5 and whose body is in
  // slot 6. Waypoint 20 is a member of both. The body in slot 2999 has the 0x80 bit set in its
  // status, as does waypoint 22, which it lists.
  const Bytes full = s_cat({root, s_slot(1, ExGroupBody(17, 0xCFFF, {0xC005, 20, 21, 0x8800, 0x8040, 0x4C00})),
                            s_slot(5, ExGroupHeader(16, 1, 3, 0xC000, 0xC006, "SUB")), s_slot(6, ExGroupBody(17, 0xFFFF, {20})),
                            wps, s_slot(2999, ExGroupBody(0x91, 0xFFFF, {22})),
                            ExRecord(3, 3, 0, ExRoute(2, false, false, 5, "R1", {21, 20}))});
  // body_loop names its own body as the next one and the root as a member. missing_point has a
  // route through point 99, which has no slot, and a route that counts 51 points, one over the
  // limit.
  return {
      {"full_export", s_text(s_lengthPrefixed(full, track, rovelo))},
      {"old_versions", s_text(s_lengthPrefixed(s_cat({root, s_slot(1, ExGroupBody(17, 0xFFFF, {20, 0x8000})),
                                                      ExRecord(2, 2, 20, ExWaypoint(1, 31, 0, 1, 2, 3, "KF"))}),
                                               s_cat({ExHeader(1, 2, 0, 0), ExTrackOld(1999, 2, 5, 1, 1, "V2", {{1, 1}})}), {}))},
      {"body_loop", s_text(s_lengthPrefixed(s_cat({root, s_slot(1, ExGroupBody(17, 0xC001, {20, 0xC000})), wps}), {}, {}))},
      {"missing_point", s_text(s_lengthPrefixed(s_cat({root, s_slot(1, ExGroupBody(17, 0xFFFF, {0x8800, 0x8801})), wps,
                                                       ExRecord(3, 3, 0, ExRoute(3, false, false, 0, "U", {20, 99, 21})),
                                                       ExRecord(3, 3, 1, ExRoute(51, false, false, 5, "L", {20}))}),
                                                {}, {}))},
      {"foreign_home", s_text(s_lengthPrefixed(s_cat({s_slot(0, ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Heim")),
                                                      s_slot(1, ExGroupBody(17, 0xFFFF, {20})), wps}),
                                               track, rovelo))},
      {"truncated", s_text(s_lengthPrefixed(Bytes(root.begin(), root.begin() + 20), Bytes(track.begin(), track.begin() + 100),
                                            Bytes(rovelo.begin(), rovelo.begin() + 50)))},
  };
}

std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_PcLinkSeeds(void) {
  using namespace navgen;
  const Bytes stream = s_cat({ExRecord(1, 3, 0, ExTrack(3, 9, 0, 0, "T", {{1, 1, 1}, {2, 2, 2}})),
                              s_slot(0, ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Home")),
                              s_slot(1, ExGroupBody(17, 0xCFFF, {2})), s_slot(2, ExWaypoint(1, 3, 0, 1, 2, 3, "W")),
                              ExRecord(3, 3, 0, ExRoute(1, false, false, 5, "R", {2}))});
  // A header split after 2 bytes: 28 slot records fill 1,008 bytes, a 14-byte record of an
  // unknown type brings the next header to byte 1,022.
  Bytes split;
  for (U16 i = 0; i < 28; i++) {
    const Bytes r = s_slot(i, ExWaypoint(1, 1, 0, 1, i, i, "F"));
    split.insert(split.end(), r.begin(), r.end());
  }
  split = s_cat({split, ExHeader(9, 1, 14, 0), Bytes(6, 0), s_slot(100, ExWaypoint(1, 1, 0, 1, 1, 1, "SPLIT"))});
  return {
      {"full_stream", s_text(stream)},
      {"older_versions", s_text(s_cat({ExRecord(3, 1, 0, ExRouteV1(25, 7, "OLD", {2})),
                                       ExRecord(1, 1, 1, ExTrackOld(699, 3, 5, 0, 0, "V1", {{1, 1}}))}))},
      {"split_header", s_text(split)},
      {"size_zero_and_small", s_text(s_cat({ExHeader(2, 3, 0, 1), Bytes(28, 0), ExHeader(2, 3, 5, 2), Bytes(28, 0)}))},
  };
}

std::vector<FuzzSeed> NAV_EXCHANGE_FUZZ_PeerSliceSeeds(void) {
  using namespace navgen;
  // Writes the same 9 leading bytes that NAV_EXCHANGE_FUZZ_vPeerSlice reads, then the records
  // without a count of their own.
  auto seed = [](U8 op, U16 start, U16 count, U16 fetchStart, U16 fetchCount, const std::vector<Bytes>& records) {
    Bytes b = {op};
    Put16(b, start);
    Put16(b, count);
    Put16(b, fetchStart);
    Put16(b, fetchCount);
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return s_text(b);
  };
  const Bytes w = Waypoint(1, 3, 0, 1, 2, 3, "P"), g = Waypoint(16, 0, 0, 0, 0, 0, "G"), gone(28, 0);
  // edge starts at slot 2998 with five records and so runs past slot 2999; its fetch of two from
  // 2999 does too.
  return {
      {"add", seed(0, 10, 3, 10, 3, {w, g, w})},
      {"edit", seed(1, 10, 3, 0, 20, {w, gone, g})},
      {"delete", seed(2, 10, 0, 0, 0, {})},
      {"edge", seed(0, 2998, 5, 2999, 2, {w, w, w, w, w})},
      {"bad_operation", seed(3, 0, 1, 0xFFFF, 0xFFFF, {w})},
  };
}
