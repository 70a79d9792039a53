// The input is a group tree as found on flash: a route count R (mod 51), R routes of 128 bytes,
// then 28-byte slots, repeated to fill the 3,000 slots of bank 0. The start of the tree, a
// collection, the in-group tests and adds, removes and deletes of links named by the input run
// on it. Every call must end and stay inside the tables, and afterwards no body may be reached
// twice from the root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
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
#include "support/fuzz_folder.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_group_tree_XXXXXX";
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
  // Point of sale: nothing is written to or deleted from flash.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
}

// Every body reached from the root, counted; FALSE when one is reached twice.
bool s_bWalk(U16 group, std::vector<U8>& bodies, std::vector<U8>& headers, U32 depth) {
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  const U32 head = NAV_u32GroupSlotOf(group);
  if (headers[head]++ != 0 || depth > NAV_GROUP_VISIT_MAX) return true;  // a second reference is only blanked later
  for (U16 l = NAV_GroupHeaderOf(&bank[head]).u16FirstBodyIndex; l != 0xFFFF;) {
    if (l != 0xCFFF && !NAV_bIsGroupLink(l)) return true;
    const U32 slot = NAV_u32GroupSlotOf(l);
    if (bank[slot].u8Status != NAV_KIND_GROUP_BODY) return true;
    if (bodies[slot]++ != 0) return false;
    const GROUP_BODY b = NAV_GroupBodyOf(&bank[slot]);
    for (U16 item : b.u16Item) {
      if (NAV_bIsGroupLink(item) && bank[NAV_u32GroupSlotOf(item)].u8Status == NAV_KIND_GROUP_HEADER &&
          !s_bWalk(item, bodies, headers, depth + 1)) {
        return false;
      }
    }
    l = b.u16NextIndex;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size < 1) return 0;
  const U32 routes = std::min<U32>(data[0] % 51, static_cast<U32>((size - 1) / NAV_ROUTE_BYTES));
  const U8* slots = data + 1 + routes * NAV_ROUTE_BYTES;
  const size_t slotBytes = size - 1 - routes * NAV_ROUTE_BYTES;
  const size_t given = std::min<size_t>(slotBytes / NAV_SLOT_BYTES, NAV_WAYPOINT_SLOTS);
  if (given == 0) return 0;
  L_MUTEX_LockWait(RES_NAV_DATA);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) NAV_vWaypointFromBytes(slots + (s % given) * NAV_SLOT_BYTES, &bank[s]);
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) {
    ROUTE* route = T_NAV_pGetRoute(r);
    if (r < routes) NAV_vRouteFromBytes(data + 1 + r * NAV_ROUTE_BYTES, route);
    else std::memset(route, 0, sizeof *route);
  }
  T_NAV_TWR_vHashWaypoints();
  T_NAV_GROUP_DATA_vInitGroups();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // Links named by the first slot's bytes, used as items and as groups.
  U16 links[12];
  for (int i = 0; i < 12; i++) links[i] = static_cast<U16>(slots[2 * i + 4] | (slots[2 * i + 5] << 8));
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  for (int i = 0; i < 12; i++) {
    T_NAV_GROUP_DATA_bIsInAnyGroup(links[i]);
    T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(links[i]);
    T_NAV_GROUP_DATA_bAddLink(i % 2 ? root : links[(i + 1) % 12], links[i]);
  }
  T_NAV_GROUP_DATA_bAddLinks(root, links, 12);
  for (int i = 0; i < 12; i += 3) T_NAV_GROUP_DATA_bRemoveLink(i % 2 ? root : links[(i + 5) % 12], links[i]);
  T_NAV_GROUP_DATA_bDeleteGroup(links[11]);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  if (root != 0xFFFF && bank[NAV_u32GroupSlotOf(root)].u8Status == NAV_KIND_GROUP_HEADER) {
    std::vector<U8> bodies(NAV_WAYPOINT_SLOTS, 0), headers(NAV_WAYPOINT_SLOTS, 0);
    Check(s_bWalk(root, bodies, headers, 0));
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return 0;
}
