// The harness of fuzz_motor_navdata (see the header).
#include "support/vectro_navdata_fuzz.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/u_qzcrypt.h"
#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "support/fuzz_folder.h"
#include "support/vectro_doubles.h"

namespace {

// The first input byte selects from this list by position, so its order is part of the input
// format: inserting an id in the middle changes what saved inputs mean. With 27 entries, byte 30
// selects entry 3, the waypoint update.
const U32 s_rows[] = {
    GMSG_ID_VCTR_U_STORE_WAYPOINT, GMSG_ID_VCTR_U_UPLOAD_WAYPT,      GMSG_ID_VCTR_U_DELETE_WAYPOINT,
    GMSG_ID_VCTR_U_UPDATE_WAYPOINT, GMSG_ID_VECTRO_GET_WAYPOINT_DATA, GMSG_ID_VCTR_U_STORE_ROVELO,
    GMSG_ID_VECTRO_UPLOAD_ROVELO,  GMSG_ID_VCTR_U_DELETE_ROVELO,     GMSG_ID_VECTRO_GET_ROVELO_DATA,
    GMSG_ID_VCTR_U_NAME_CHANGE,    GMSG_ID_VCTR_U_ROUTE_ADD,         GMSG_ID_VCTR_U_UPDATE_ROUTE,
    GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, GMSG_ID_VCTR_U_GOTO_WAYPOINT,  GMSG_ID_VCTR_U_GOTO_KEEPFIX,
    GMSG_ID_VCTR_U_START_KEEPFIX,  GMSG_ID_VCTR_U_FOLLOW_ROVELO,     GMSG_ID_VCTR_U_FOLLOW_CONTOUR,
    GMSG_ID_VCTR_U_UPDATE_CONTOUR, GMSG_ID_VCTR_U_FOLLOW_ROUTE,      GMSG_ID_VECTRO_QUERY_WAYPOINTS,
    GMSG_ID_VECTRO_GET_WAYPOINTS,  GMSG_ID_VECTRO_QUERY_ROVELOS,     GMSG_ID_VCTR_U_STORE_WP_ACK,
    GMSG_ID_VCTR_U_STORE_ROVELO_ACK, GMSG_ID_VECTRO_MARKFOR_UID_ACK, GMSG_ID_VCTR_U_START_RECORDING,
};
constexpr size_t ROWS = sizeof s_rows / sizeof s_rows[0];
// The data key for runs whose body goes in plain; the enciphered ones get theirs from
// MOTOR_vEncipher.
const U8 s_key[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
std::string s_board;

// Tells which ids have their body enciphered before delivery. Not every track message is among
// them: the track query and the track data request go in plain.
bool s_bEnciphered(U32 id) {
  return id == GMSG_ID_VCTR_U_STORE_ROVELO || id == GMSG_ID_VECTRO_UPLOAD_ROVELO || id == GMSG_ID_VCTR_U_DELETE_ROVELO ||
         id == GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK || id == GMSG_ID_VCTR_U_FOLLOW_ROVELO ||
         id == GMSG_ID_VCTR_U_FOLLOW_CONTOUR || id == GMSG_ID_VCTR_U_UPDATE_CONTOUR ||
         id == GMSG_ID_VCTR_U_STORE_ROVELO_ACK;
}

// Removes the saved folders before the navigation store is initialised, so each input starts
// without the waypoints, routes and tracks of the one before.
void s_vFreshStore(void) {
  for (const char* dir : {"wpts", "routes", "tracks", "rovelos", "cr_track"})
    std::filesystem::remove_all(s_board + "/usr/tolvin/" + dir);
  T_NAV_vInitTracksWaypointsRoutes();
}

void s_vDrain(void) {
  while (void* m = L_MBOX_Receive(M_VECTRO)) T_VECTRO_vHandleMessage(m);
}

// Finds the selector byte for a seed. An unlisted id gives 0, which is the waypoint store message,
// so an id used in a seed must also be in s_rows.
size_t s_row(U32 id) {
  for (size_t i = 0; i < ROWS; i++) {
    if (s_rows[i] == id) return i;
  }
  return 0;
}

}  // namespace

void VECTRO_NAVDATA_FUZZ_vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  // Kept at file scope because both s_vFreshStore and the exit handler need the path. It must be
  // filled before the first run, otherwise the folders to remove would be looked for under the
  // root.
  s_board = FUZZ_sFolderRoot() + "/fuzz_motor_navdata_XXXXXX";
  if (mkdtemp(s_board.data()) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(s_board); });
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  U_CONVERT_vInitialiseConversionUtility();
  HOSTFS_vInit();
  // The database is initialised once per process, whereas the navigation store is renewed for each
  // input.
  H_DATABASE_vInit();
}

// Checks the store after a message: the counts lie within their limits, and each waypoint that a
// route names exists. It only reads, so it can be called at any point between messages.
bool VECTRO_NAVDATA_FUZZ_bInvariantsHold(void) {
  if (T_NAV_TWR_nGetWaypointCount() < 0 || T_NAV_TWR_nGetWaypointCount() > static_cast<int>(NAV_WAYPOINT_SLOTS))
    return false;
  if (T_NAV_TWR_u16GetRoveloCount() > NAV_MAX_ROVELOS) return false;
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    const ROVELO* r = T_NAV_pGetRovelo(i);
    // Empty track slots come back as null and are passed over; only a track that is present has
    // its point count checked.
    if (r != nullptr && r->tHeader.nCount > NAV_MAX_ROVELO_POINTS) return false;
  }
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r == nullptr || r->nCount == 0) continue;
    // This must come before the loop below, which uses nCount as its bound when indexing
    // anWaypoint.
    if (r->nCount > NAV_MAX_ROUTE_POINTS) return false;
    for (U32 k = 0; k < r->nCount; k++) {
      const U16 s = r->anWaypoint[k];
      // 0xFFFF marks a route entry without a waypoint, which is allowed; any other value has to
      // lead to a slot in use.
      if (s == 0xFFFF) continue;
      const WAYPOINT* w = T_NAV_pGetWaypoint(s);
      if (w == nullptr || w->u8Status == NAV_KIND_FREE) return false;
    }
  }
  return true;
}

// Bytes 0 to 3 choose the row, the 16-bit index and the state, and the rest is the body. The
// message is delivered once, then the store is checked.
void VECTRO_NAVDATA_FUZZ_vRun(const uint8_t* data, size_t size) {
  if (size < VECTRO_NAVDATA_FUZZ_CONTROL) return;
  s_vFreshStore();
  TEST_VECTRO_vInstallDoubles();
  T_VECTRO_vStart();
  s_vDrain();
  // The link state is written directly instead of being reached through a registration. This
  // follows the start and the drain, so neither of them can overwrite the flags.
  VECTRO_LINK& l = T_VECTRO_Link();
  const U8 state = data[3];
  l.bUnitFound = l.bNavEnabled = TRUE;
  l.bNavAllowed = (state & 1) ? TRUE : FALSE;
  l.bRouteActive = (state & 2) ? TRUE : FALSE;
  l.bKeepfixActive = (state & 4) ? TRUE : FALSE;
  l.bNavigationActive = (state & 8) ? TRUE : FALSE;
  const U32 id = s_rows[data[0] % ROWS];
  // Bits 4 to 6 of the state become the lowest three token bits, and the index goes to bits 16 to
  // 31. State 0x90 with index 5 gives 0x50001; bit 7 of the state has no effect.
  TEST_VECTRO_vSetToken(static_cast<U64>((state >> 4) & 7) | static_cast<U64>(data[1] | data[2] << 8) << 16);
  std::vector<U8> body(data + VECTRO_NAVDATA_FUZZ_CONTROL, data + size);
  if (s_bEnciphered(id)) {
    // MOTOR_vEncipher also sets the unit's data key, so only the other branch has to set one.
    body = MOTOR_vEncipher(body);
  } else {
    U_QZCRYPT_vSetDataKey(s_key);
  }
  TEST_VECTRO_bReceive(id, body);
  s_vDrain();
  // Aborting turns a damaged store into a crash, which the fuzzer records together with the input.
  if (!VECTRO_NAVDATA_FUZZ_bInvariantsHold()) std::abort();
  TEST_VECTRO_vRemoveDoubles();
}

std::vector<FuzzSeed> VECTRO_NAVDATA_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  // Writes the four control bytes in the order the run reads them, with the index low byte first.
  // Bodies are given in plain, since the run enciphers those that need it.
  auto add = [&](const std::string& name, U32 id, U16 index, U8 state, const std::vector<U8>& body) {
    std::string b;
    b.push_back(static_cast<char>(s_row(id)));
    b.push_back(static_cast<char>(index & 0xFF));
    b.push_back(static_cast<char>(index >> 8));
    b.push_back(static_cast<char>(state));
    b.append(body.begin(), body.end());
    seeds.push_back({name, b});
  };
  const S32 x = static_cast<S32>(-80.25 * 6000000.0), y = static_cast<S32>(25.5 * 6000000.0);
  const std::vector<U8> wp = MOTOR_vWaypoint(0, "W1", 5, 100, 1, 1, x, y);
  std::vector<S32> v352, v353;
  for (int i = 0; i < 353; i++) {
    (i < 352 ? v352 : v353).push_back(x + i * 600);
    (i < 352 ? v352 : v353).push_back(y + i * 600);
  }
  // The loop put points 0 to 351 in v352 and only point 352 in v353. Inserting the first list in
  // front gives 353 points, so the two tracks differ by exactly one point.
  v353.insert(v353.begin(), v352.begin(), v352.end());
  const std::vector<U8> track = MOTOR_vRovelo(0, "T1", 0x6A00000100000002ull, 5, {x, y, x + 600, y + 600, x + 1200, y});
  // State 0x0F turns on all four link flags and leaves the token at 0.
  for (U32 id : {GMSG_ID_VCTR_U_STORE_WAYPOINT, GMSG_ID_VCTR_U_UPLOAD_WAYPT, GMSG_ID_VCTR_U_DELETE_WAYPOINT,
                 GMSG_ID_VCTR_U_UPDATE_WAYPOINT, GMSG_ID_VCTR_U_ROUTE_ADD, GMSG_ID_VCTR_U_GOTO_WAYPOINT,
                 GMSG_ID_VCTR_U_GOTO_KEEPFIX, GMSG_ID_VCTR_U_START_KEEPFIX, GMSG_ID_VCTR_U_STORE_WP_ACK})
    add("waypoint-" + std::to_string(id & 0xFF), id, 0, 0x0F, wp);
  for (U32 id : {GMSG_ID_VCTR_U_STORE_ROVELO, GMSG_ID_VECTRO_UPLOAD_ROVELO, GMSG_ID_VCTR_U_DELETE_ROVELO,
                 GMSG_ID_VCTR_U_FOLLOW_ROVELO, GMSG_ID_VCTR_U_FOLLOW_CONTOUR, GMSG_ID_VCTR_U_UPDATE_CONTOUR,
                 GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, GMSG_ID_VCTR_U_STORE_ROVELO_ACK})
    add("track-" + std::to_string(id & 0xFF), id, 0, 0x01, track);
  add("track-352", GMSG_ID_VECTRO_UPLOAD_ROVELO, 0, 1, MOTOR_vRovelo(0, "BIG", 1, 5, v352));
  add("track-353", GMSG_ID_VECTRO_UPLOAD_ROVELO, 0, 1, MOTOR_vRovelo(0, "BIG", 1, 5, v353));
  const std::vector<U8> w2 = MOTOR_vWaypoint(0, "Point", 5, 0, 1, 1, x + 6000, y + 6000);
  add("route-follow", GMSG_ID_VCTR_U_FOLLOW_ROUTE, 0, 1, MOTOR_vRoute(0x60000, "R1", 2, 1, {wp, w2}));
  add("route-update", GMSG_ID_VCTR_U_UPDATE_ROUTE, 0, 3, MOTOR_vRoute(1, "R1", 2, 1, {wp, w2}));
  // The count word says three points, but only two follow.
  add("route-lying", GMSG_ID_VCTR_U_UPDATE_ROUTE, 0, 1, MOTOR_vRoute(0, "R1", 3, 0, {wp, w2}));
  add("get-waypoint", GMSG_ID_VECTRO_GET_WAYPOINT_DATA, 0, 0, MOTOR_vU32(1));
  add("get-track", GMSG_ID_VECTRO_GET_ROVELO_DATA, 0, 0, MOTOR_vU32(1));
  add("get-waypoints", GMSG_ID_VECTRO_GET_WAYPOINTS, 0, 0, MOTOR_vU32(0x0000000A));
  MOTOR_WRITER q;
  // Negative coordinates are cast to unsigned, which keeps their 32-bit pattern for the wire.
  q.u32(1).u16(2000).u8(1).u8(3).u32(static_cast<U32>(x)).u32(static_cast<U32>(y));
  // State 0x90 leaves the four flags off and makes the token 1; the track query below sends the
  // same body with token 0.
  add("query-waypoints", GMSG_ID_VECTRO_QUERY_WAYPOINTS, 0, 0x90, q);
  add("query-tracks", GMSG_ID_VECTRO_QUERY_ROVELOS, 0, 0, q);
  MOTOR_WRITER n;
  n.u32(1).u32(0).u32(49);
  // The letters A to L fill all twelve characters, so the name has no terminating zero.
  for (int i = 0; i < 12; i++) n.u16(static_cast<U16>('A' + i));
  add("name", GMSG_ID_VCTR_U_NAME_CHANGE, 0, 0, n);
  add("mark-ack", GMSG_ID_VECTRO_MARKFOR_UID_ACK, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0});
  MOTOR_WRITER rec;
  rec.u32(1).u32(0);
  // Four letters and eight zeros, so this name, unlike the one above, ends before its field does.
  for (int i = 0; i < 12; i++) rec.u16(i < 4 ? static_cast<U16>("REC1"[i]) : 0);
  // Here y is written before x, the reverse of the query body.
  rec.u32(5).u32(0).u32(5).u32(static_cast<U32>(y)).u32(static_cast<U32>(x));
  add("record-start", GMSG_ID_VCTR_U_START_RECORDING, 0, 1, rec);
  return seeds;
}
