// The input is a synced record of a peer's shared half. It reaches the receiver only through
// the record's length check, on a store holding a small tree (root, a group, waypoints on both
// sides, a not-shared route). The receiver must end, stay inside the tables, and never change a
// slot or route of this unit's not-shared half; the store is put back after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_shared.h"
#include "support/fuzz_folder.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<WAYPOINT> s_bank;
std::vector<ROUTE> s_routes;

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_sync_record_XXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
  // The store: the root built by the start, a group, a shared and a not-shared waypoint and a
  // not-shared route; then the point of sale, so that nothing more reaches flash.
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 5;
  std::strncpy(w.sName, "S", sizeof w.sName);
  const U16 shared = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  w.bWpNotShared = 1;
  std::strncpy(w.sName, "L", sizeof w.sName);
  const U16 locked = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u16ParentIndex = 0xFFFF;
  h.u16FirstBodyIndex = 0xFFFF;
  const U16 group = T_NAV_GROUP_DATA_nNewGroup(&h);
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), group);
  T_NAV_GROUP_DATA_bAddLink(group, shared);
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), locked);
  ROUTE r = {};
  r.nCount = 1;
  r.bRtNotShared = 1;
  r.u32DateTime = 9;
  r.anWaypoint[0] = locked;
  T_NAV_nAddRoute(&r);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  s_bank.assign(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) s_routes.push_back(*T_NAV_pGetRoute(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size > NAV_SYNC_MAX_BYTES + 1) return 0;
  std::vector<U8> record(data, data + size);
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_bStoreSyncedRecord(record.data(), static_cast<U32>(record.size()));
  // The not-shared half is untouched.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    if (s_bank[s].u8Status != NAV_KIND_FREE && s_bank[s].bWpNotShared) {
      Check(std::memcmp(&bank[s], &s_bank[s], sizeof(WAYPOINT)) == 0);
    }
  }
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    Check(r->nCount <= NAV_MAX_ROUTE_POINTS);
    if (s_routes[i].bRtNotShared && (s_routes[i].nCount != 0 || s_routes[i].u32DateTime != 0)) {
      Check(std::memcmp(r, &s_routes[i], sizeof(ROUTE)) == 0);
    }
  }
  // The tree and the hashes still work on what was stored.
  T_NAV_u32HashAllSharedNavData();
  T_NAV_GROUP_DATA_bIsInAnyGroup(2);
  std::copy(s_bank.begin(), s_bank.end(), bank);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) *T_NAV_pGetRoute(i) = s_routes[i];
  L_MUTEX_Unlock(RES_NAV_DATA);
  return 0;
}
