/*
 * Fills the navigation tables from one byte string, runs the store's scans, sorts, searches and
 * back-track over them, and traps when an answer leaves its range. The set-up must come first,
 * since the run takes a lock and writes to the data store. In the run an offset moves past the
 * control block, then routes, recorded tracks, current-track points and waypoint slots, and the
 * seeds append their records in that same order. The tables are global, so a run clears what the
 * input does not fill and holds RES_NAV_DATA from the first write to the last check.
 */
#include "support/nav_tables_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_sort.h"
#include "support/fuzz_folder.h"
#include "support/navgen.h"

namespace {

// Traps instead of using assert, so a failed check also stops builds that define NDEBUG.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The navigation task's current track, which the back-track reads.
TRACK& s_current = *T_NAV_pGetCurrentTrackPtr();

// The bytes are widened to U32 before the shift, because a top byte of 0x80 or more would
// otherwise shift into the sign of an int. FF FF FF FF gives -1.
S32 s_s32(const uint8_t* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
                          static_cast<U32>(p[3]) << 24);
}
S16 s_s16(const uint8_t* p) { return static_cast<S16>(p[0] | p[1] << 8); }

// The trolling motor's calls of the store: the back-track's follow request names a recorded
// track; no unique ids.
NAV_SEAMS s_vMotor(const NAV_SEAMS* pBefore) {
  // Starts from the caller's table so that its other members stay in force; with no table set, the
  // rest are empty.
  NAV_SEAMS seams = pBefore != nullptr ? *pBefore : NAV_SEAMS{};
  seams.U_VECTRO_vFollowBackTrack = [](U16 slot) { Check(slot < NAV_MAX_ROVELOS); };
  seams.U_VECTRO_COMMON_vGenerateRoveloUID = [](ROVELO*) {};
  return seams;
}

// The whole index is tested first, so NAV_u32Slot is asked only about indexes below
// NAV_SLOT_INDEXES.
bool s_bValidSlot(U32 index) { return index < NAV_SLOT_INDEXES && NAV_u32Slot(index) < NAV_WAYPOINT_SLOTS; }

void s_vCheckPoints(const std::vector<ST_POINT_TYPE_INDEX>& list, U32 count) {
  // The list has NAV_SORTED_POINTS_MAX entries, so the count must pass before an entry is read.
  Check(count <= NAV_SORTED_POINTS_MAX);
  for (U32 i = 0; i < count; i++) {
    const ST_POINT_TYPE_INDEX& e = list[i];
    if (e.nType == TWR_POINT_TYPE_WPT)
      Check(s_bValidSlot(e.nIndex));
    else if (e.nType == TWR_POINT_TYPE_ROVELO)
      Check(e.nIndex < NAV_MAX_ROVELOS && e.nRoveloStartEnd <= 2);
    else
      Check(e.nType == TWR_POINT_TYPE_ROUTE && e.nIndex < NAV_MAX_ROUTES && e.nRouteStartEnd <= 2);
    char name[64];
    T_NAV_vGetTwrPointName(&e, name, sizeof name, TRUE);
    // memchr stops at the 64th byte, where strlen would run on past a name without a terminator.
    Check(std::memchr(name, 0, sizeof name) != nullptr);
    (void)T_NAV_dGetTwrPointDistance(&e);
  }
}

}  // namespace

void NAV_TABLES_FUZZ_vSetUp(const char* pcName) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  // mkdtemp writes the folder's real name over the six X's, so it needs a writable buffer with its
  // own terminating zero.
  std::string pattern = FUZZ_sFolderRoot() + "/" + pcName + "_XXXXXX";
  std::vector<char> board(pattern.begin(), pattern.end());
  board.push_back(0);
  if (mkdtemp(board.data()) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board.data(), 1);
  // The exit handler captures nothing and runs after this function's locals are gone, hence a
  // static copy of the path. It is built before atexit is called, so at exit the handler runs
  // before the string is destroyed.
  static std::string s_board = board.data();
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  // Set between the data store's start and the navigation start-up load, so that the load already
  // runs in point of sale.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
}

void NAV_TABLES_FUZZ_vRun(const uint8_t* data, size_t size) {
  // From here on bytes 0 to 23 can be read without further tests, and size - at cannot wrap below
  // zero.
  if (size < NAV_TABLES_FUZZ_CONTROL) return;
  const NAV_SEAMS* before = NAV_pSeams();
  const NAV_SEAMS seams = s_vMotor(before);
  NAV_vSetSeams(&seams);
  const U8 flags = data[0];
  const BOOLEAN peers = flags & 1, temp = (flags >> 1) & 1, motor = (flags >> 2) & 1, ends = (flags >> 3) & 1;
  const U16 direction = static_cast<U16>(data[3] | data[4] << 8);
  const POINT where = {s_s32(data + 5), s_s32(data + 9)};
  const S32 width = s_s16(data + 13), length = s_s16(data + 15);
  size_t at = NAV_TABLES_FUZZ_CONTROL;
  // The smaller of the wish and what fits. A count byte of 55 asks for 55 % 51 = 4 routes, but 300
  // bytes after the control block hold 300 / 128 = 2, so two are read.
  const U32 routes = std::min<U32>(data[17] % 51, static_cast<U32>((size - at) / NAV_ROUTE_BYTES));

  L_MUTEX_LockWait(RES_NAV_DATA);
  // The cast to S8 makes a byte of 0xFF the level -1, so negative levels are reached too.
  H_DATABASE_bUpdateValueS32(FCID("SNCS"), static_cast<S8>(data[1]), P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SNCL"), static_cast<S8>(data[2]), P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), where.x, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), where.y, P_NORMAL);
  // Goes over the whole table, not just the routes given, so nothing from an earlier input remains
  // and the same bytes give the same result.
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    ROUTE* r = T_NAV_pGetRoute(i);
    std::memset(r, 0, sizeof *r);
    if (i < routes) NAV_vRouteFromBytes(data + at + i * NAV_ROUTE_BYTES, r);
  }
  at += routes * NAV_ROUTE_BYTES;
  const U32 rovelos = std::min<U32>(data[18] % 51, static_cast<U32>((size - at) / NAV_ROVELO_BYTES));
  S16 used = 0;
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    ROVELO* r = T_NAV_TWR_pRoveloSlot(i);
    std::memset(r, 0, sizeof *r);
    if (i < rovelos) NAV_vRoveloFromBytes(data + at + i * NAV_ROVELO_BYTES, r);
    // Counts tracks that have points, not records read. Of three records with one count of zero,
    // used becomes 2 while the highest-index value below is still set to 3.
    used += r->tHeader.nCount != 0 ? 1 : 0;
  }
  *T_NAV_TWR_pState()->pnRovelosUsed = used;
  *T_NAV_TWR_pState()->pnMaxUsedRoveloIndex = static_cast<S32>(rovelos);
  at += rovelos * NAV_ROVELO_BYTES;
  const U32 points = std::min<U32>(data[19], static_cast<U32>((size - at) / 8));
  // Points are appended one by one below, so the track has to be empty first.
  std::memset(&s_current, 0, sizeof s_current);
  for (U32 i = 0; i < points; i++) {
    U_NAV_vAddTrackPoint(&s_current, POINT{s_s32(data + at + 8 * i), s_s32(data + at + 8 * i + 4)}, 0, FALSE);
  }
  at += points * 8;
  const U32 slots = std::min<U32>(static_cast<U32>((size - at) / NAV_SLOT_BYTES), NAV_SLOT_INDEXES);
  for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++) {
    std::memset(T_NAV_TWR_pBank(b), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    const U32 first = b * NAV_WAYPOINT_SLOTS;
    // Slots are numbered through the banks. With N slots to a bank and N + 5 records, bank 0 takes
    // N, bank 1 takes 5 and the others 0; the comparison keeps the unsigned subtraction from
    // wrapping for banks past the last record.
    const U32 inBank = slots > first ? std::min(slots - first, NAV_WAYPOINT_SLOTS) : 0;
    for (U32 s = 0; s < inBank; s++)
      NAV_vWaypointFromBytes(data + at + (first + s) * NAV_SLOT_BYTES, &T_NAV_TWR_pBank(b)[s]);
    T_NAV_TWR_vSetMaxUsedWaypointIndex(static_cast<int>(b), static_cast<S32>(inBank));
  }

  // Both rescans and the one-slot updates.
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  T_NAV_TWR_vInitialScan();
  for (U32 i = 0; i < NAV_SLOT_INDEXES; i++) {
    // A duplicate must point to a lower index, so following such links always ends.
    if (T_NAV_TWR_bIsDuplicateWaypoint(i)) Check(T_NAV_TWR_nGetDuplicateWaypointIndex(i) < i);
  }
  // The direction doubles as a waypoint index here and is not reduced to the table's size, so the
  // one-slot updates also meet indexes far out of place.
  T_NAV_TWR_vSetDuplicateFlag(direction, 0);
  T_NAV_TWR_vDeclutterWaypointsAdd(direction);
  T_NAV_TWR_vSetDeclutterFlag(0, 0, static_cast<U32>(s_s32(data + 5)), T_NAV_TWR_pGetDeclutterWaypointTable(TRUE));

  // Every sort.
  std::vector<ST_POINT_TYPE_INDEX> list(NAV_SORTED_POINTS_MAX);
  std::vector<U16> wpts(NAV_SLOT_INDEXES);
  // The mixed list is sorted by the orders up to NAV_WPT_SORT_BY_ROVELOS; the waypoint and track
  // sorts below end at NAV_WPT_SORT_BY_DISTANCE.
  for (U32 order = 0; order <= NAV_WPT_SORT_BY_ROVELOS; order++) {
    U32 count = 0;
    T_NAV_vGetSortedPointsList(static_cast<NAV_WPT_SORT_ORDER>(order), &count, list.data(), temp, peers, motor, ends);
    s_vCheckPoints(list, count);
  }
  for (U32 order = 0; order <= NAV_WPT_SORT_BY_DISTANCE; order++) {
    U32 count = 0;
    T_NAV_vGetSortedWaypoints(static_cast<NAV_WPT_SORT_ORDER>(order), &count, wpts.data(), temp, peers);
    Check(count <= NAV_SLOT_INDEXES);
    for (U32 i = 0; i < count; i++) Check(s_bValidSlot(wpts[i]));
  }
  U16 tracks[NAV_MAX_ROVELOS];
  U32 trackCount = 0;
  T_NAV_vGetRovelos(&trackCount, tracks);
  Check(trackCount <= NAV_MAX_ROVELOS);
  for (U32 order = 0; order <= NAV_WPT_SORT_BY_DISTANCE; order++) {
    // Sorts the same array in place, so a later order starts from the result of the one before.
    T_NAV_vGetSortedRovelos(static_cast<NAV_WPT_SORT_ORDER>(order), trackCount, tracks);
    for (U32 i = 0; i < trackCount; i++) Check(tracks[i] < NAV_MAX_ROVELOS);
  }

  // Searches and closest points.
  const U16 near = T_NAV_nFindNearbyWaypoint(where, width, length, direction);
  Check(near == NAV_NO_INDEX || s_bValidSlot(near));
  const U16 exact = T_NAV_nFindWaypointAtPosition(where, peers);
  Check(exact == NAV_NO_INDEX || s_bValidSlot(exact));
  T_NAV_vSetAllRoveloClosest();
  T_NAV_vSetAllRoveloClosest2Pos(&where);
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    T_NAV_vSetRoveloClosest(i);
    const ROVELO_HEADER& h = T_NAV_TWR_pRoveloSlot(i)->tHeader;
    // Holds for empty slots as well, since the loop covers the whole table.
    Check(h.u32ClosestTP < NAV_MAX_ROVELO_POINTS && h.u32ClosestBRG < 360);
  }
  // Marks all slots as displayed, whatever the input said, before the two searches for a nearby
  // track.
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) T_NAV_TWR_pRoveloSlot(i)->tHeader.u32DisplayedOnChart = 1;
  const U16 nearTrack = T_NAV_nFindNearbyRovelo(where, width, length);
  Check(nearTrack == NAV_NO_INDEX || nearTrack < NAV_MAX_ROVELOS);
  POINT nearPoint = {};
  const U16 end = T_NAV_nFindNearbyRoveloStartEnd(where, width, length, direction, &nearPoint);
  Check(end == NAV_NO_INDEX || end < NAV_MAX_ROVELOS);
  if (slots > 0) {
    const WAYPOINT probe = T_NAV_TWR_pBank(0)[0];
    const U16 same = T_NAV_TWR_u16FindWaypointEX(nullptr, &probe);
    Check(same == NAV_NO_INDEX || same < NAV_WAYPOINT_SLOTS);
    S32 index = 0xFFFF;
    WAYPOINT* slot = nullptr;
    // The counter bounds the scan: one that never reports its end traps after NAV_SLOT_INDEXES
    // steps instead of hanging.
    for (U32 n = 0; T_NAV_bScanWaypoints(&index, &slot, peers); n++) Check(n < NAV_SLOT_INDEXES && s_bValidSlot(index));
  }

  // A back-track from the current track: when made, it takes a free slot and at most 352 points.
  bool wasFree[NAV_MAX_ROVELOS];
  // Noted before the back-track is made, because occupied slots may hold a count taken from the
  // input and are left out of the check below.
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) wasFree[i] = T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount == 0;
  T_NAV_TWR_vCreateBackTrackRovelo(static_cast<double>(data[20]));
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    if (wasFree[i]) Check(T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount <= NAV_MAX_ROVELO_POINTS);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  NAV_vSetSeams(before);
}

namespace {

// Writes the 24 control bytes in the order the run reads them: 3 + 2 + 8 + 4 + 7. The one scale
// value goes to both "SNCS" and "SNCL".
navgen::Bytes s_control(U8 flags, S8 scale, U16 direction, S32 x, S32 y, S16 width, S16 length, U8 routes, U8 rovelos,
                        U8 points, U8 spacing) {
  navgen::Bytes b = {flags, static_cast<U8>(scale), static_cast<U8>(scale)};
  navgen::Put16(b, direction);
  navgen::Put32(b, static_cast<U32>(x));
  navgen::Put32(b, static_cast<U32>(y));
  navgen::Put16(b, static_cast<U16>(width));
  navgen::Put16(b, static_cast<U16>(length));
  for (U8 v : {routes, rovelos, points, spacing, U8{0}, U8{0}, U8{0}}) b.push_back(v);
  return b;
}

std::string s_str(const navgen::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

std::vector<FuzzSeed> NAV_TABLES_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  // A few waypoints, one duplicated, two routes (one with a missing point), two recorded tracks
  // and a current track of 30 points 20 m apart.
  {
    navgen::Bytes b = s_control(0x0F, 20, 45, 0, 0, 50, 80, 2, 2, 30, 10);
    for (const navgen::Bytes& r : {navgen::Route(2, false, false, 5, "ROUTE", {0, 1}),
                                   navgen::Route(2, false, false, 6, "BROKEN", {0, 0xFFFF})}) {
      b.insert(b.end(), r.begin(), r.end());
    }
    for (const navgen::Bytes& r : {navgen::Rovelo(3, 7, "TRACK", 1, {{0, 100}, {0, 200}, {0, 300}}),
                                   navgen::Rovelo(1, 8, "ONE", 2, {{-100, -100}})}) {
      b.insert(b.end(), r.begin(), r.end());
    }
    for (S32 i = 0; i < 30; i++) {
      navgen::Put32(b, 0);
      navgen::Put32(b, static_cast<U32>(i * 20));
    }
    // The first two records are identical, so the duplicate at index 1 has to point to index 0.
    for (const navgen::Bytes& w :
         {navgen::Waypoint(1, 3, 0, 5, 10, 10, "A"), navgen::Waypoint(1, 3, 0, 5, 10, 10, "A"),
          navgen::Waypoint(3, 1, 0, 6, 500, 0, "MOB"), navgen::Waypoint(2, 71, 0, 7, 0, 40, "HOLD"),
          navgen::Waypoint(0x10, 0, 0, 0, 0, 0, "Home")}) {
      b.insert(b.end(), w.begin(), w.end());
    }
    seeds.push_back({"mixed", s_str(b)});
  }
  // Names without terminators and positions at the ends of the S32 range, across the 180th
  // meridian, at scale levels outside the charts' range.
  {
    navgen::Bytes b = s_control(0x01, 40, 359, INT32_MAX, INT32_MIN, INT16_MAX, INT16_MAX, 0, 0, 0, 0);
    // The first two names fill all twelve characters and differ in the last, so a comparison that
    // stops early would take them as equal.
    for (const navgen::Bytes& w :
         {navgen::Waypoint(1, 1, 1, 1, INT32_MAX, INT32_MAX, "ABCDEFGHIJKL"),
          navgen::Waypoint(1, 1, 1, 1, INT32_MIN, INT32_MIN, "ABCDEFGHIJKM"),
          navgen::Waypoint(1, 1, 1, 1, 20038000, 0, "EAST"), navgen::Waypoint(1, 1, 1, 1, -20038000, 0, "WEST")}) {
      b.insert(b.end(), w.begin(), w.end());
    }
    seeds.push_back({"extremes", s_str(b)});
  }
  // A recorded track whose count lies far beyond 352, and a route of 255 points.
  {
    navgen::Bytes b = s_control(0x04, -5, 90, 0, 0, -1, 1000, 1, 1, 5, 255);
    navgen::Bytes route = navgen::Route(50, true, true, 9, "LONG", {3, 4});
    // Changed in the finished record, whose length stays the same, so the track after it still
    // begins where the run looks for it.
    route[0] = route[1] = route[2] = 0xFF;
    b.insert(b.end(), route.begin(), route.end());
    navgen::Bytes track = navgen::Rovelo(0xFFFFFFFF, 1, "HUGE", 3, {{1, 1}});
    b.insert(b.end(), track.begin(), track.end());
    // The input ends with these points. No waypoint slots follow, so the run skips its probe of
    // the first slot.
    for (S32 i = 0; i < 5; i++) {
      navgen::Put32(b, static_cast<U32>(i * 300));
      navgen::Put32(b, 0);
    }
    seeds.push_back({"counts", s_str(b)});
  }
  return seeds;
}
