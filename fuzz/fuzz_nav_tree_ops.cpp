// The input is one operation on the group tree and a store as found on flash, cards and peers:
// an operation byte, an argument byte, then the store as fuzz_nav_manager reads it (a route count
// R (mod 51), a track count T (mod 51), R routes of 128 bytes, T saved-track headers of 60
// bytes, a slot count K (two bytes, little-endian) and K slots of 28 bytes repeated over the
// 3,000 slots of bank 0), then the operation's own bytes (ids as two bytes, little-endian).
// Operations by the operation byte: a sort of the root's listing in each order (0-5), each
// search with a criterion from the argument and the bytes (6-10), the all-instances deletion of
// an id (11), a group deletion (12), reorder steps in a route (13), a group's distance (14), a
// route copied across the sharing boundary (15), a selection deleted (16), a selection copied (17)
// or moved (18) into a directory. Every walk must end
// by itself and stay inside the tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/host/hostfs.h"
#include "board/navmath/u_nav_track.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/tree/t_nav_group_delete.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/tree/t_nav_group_route.h"
#include "nav/manager/tree/t_nav_group_search.h"
#include "nav/manager/tree/t_nav_group_sort.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/fuzz_folder.h"
#include "support/nav_store_fuzz.h"

namespace {

void* s_malloc(U32) { return nullptr; }
void s_free(void*) {}
// The motor export owns the two lists it is handed.
void s_motorExport(U16, U16* pW, U16, U16* pR) {
  std::free(pW);
  std::free(pR);
}

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_tree_ops_XXXXXX";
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
  static NAV_SEAMS seams{};
  TEST_NavFuzzQuietNeighbours(&seams);
  seams.H_MEMORY_pvMallocNoWait = s_malloc;
  seams.H_MEMORY_vFree = s_free;
  seams.U_VECTRO_vExportToVectro = s_motorExport;
  NAV_vSetSeams(&seams);
}

U16 s_u16(const uint8_t* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size < 6) return 0;
  const U8 op = data[0] % 19, arg = data[1];
  NAV_FUZZ_STORE store;
  const size_t at = TEST_NavFuzzSplitStore(data, size, 4, data[2], data[3], &store);
  if (at == 0) return 0;
  const uint8_t* ops = data + at;
  const size_t nOps = size - at;

  TEST_NavFuzzLoadStore(store);

  T_NAV_GROUP_vResetState();
  T_NAV_GROUP_vSetup();
  const U16 id = nOps >= 2 ? s_u16(ops) : arg;
  if (op <= 5) {
    // A listing of the root, then of ids taken from the bytes, in the order.
    T_NAV_GROUP_vSortByOrder(static_cast<SORTBY_ORDER>(op));
    const size_t n = std::min<size_t>(nOps / 2, NAV_GROUP_LIST_MAX);
    for (size_t i = 0; i < n; i++) g_NavGroup.u16ListIDs[i] = s_u16(ops + 2 * i);
    g_NavGroup.u16ListCount = static_cast<U16>(n);
    T_NAV_GROUP_vSortByOrder(static_cast<SORTBY_ORDER>(op));
  } else if (op <= 10) {
    SEARCHBYMODE c = {};
    const size_t n = std::min<size_t>(nOps, sizeof c.sName - 2);
    std::memcpy(c.sName, ops, n);
    std::memcpy(c.sDateTime, ops, std::min<size_t>(nOps, sizeof c.sDateTime - 2));
    c.fDistanceMin = arg;
    c.fDistanceMax = nOps > 0 ? ops[0] : 0;
    c.u8Icon = arg;
    c.u8IconCategory = arg;
    T_NAV_GROUP_vRunSearch(&c, static_cast<SEARCHBY_MENU_MODE>(op - 6));
    T_NAV_GROUP_vSearchResultMoved();
    if (arg & 1) T_NAV_GROUP_vSearchDelete();
    T_NAV_GROUP_vSearchJumpTo(0);
  } else if (op == 11) {
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  } else if (op == 12) {
    g_NavGroup.u16HighlightIndex = arg % NAV_GROUP_ROWS;
    T_NAV_GROUP_vDeleteGroup();
  } else if (op == 13) {
    if (T_NAV_GROUP_bEnterRoute(static_cast<U16>(0x8800 | (arg % 64)), NAV_GROUP_NO_ITEM)) {
      T_NAV_GROUP_vRouteEditReorder(0);
      for (size_t i = 0; i < nOps; i++) T_NAV_GROUP_vRouteEditChangeWaypointOrder(ops[i] % 64, ops[i] >> 7);
      T_NAV_GROUP_vDiscardRouteEdit();
    }
  } else if (op == 14) {
    FLOAT d = 0;
    T_NAV_GROUP_vCalGroupDistance(id, &d);
  } else if (op == 15) {
    ROUTE r = {};
    if (nOps >= NAV_ROUTE_BYTES) NAV_vRouteFromBytes(ops, &r);
    T_NAV_GROUP_u16CopyRouteContent(&r);
  } else if (op == 17 || op == 18) {
    // A copy (17) or move (18) of a selection into the directory named by the first two bytes.
    const size_t n = nOps >= 2 ? std::min<size_t>((nOps - 2) / 4, NAV_GROUP_LIST_MAX) : 0;
    for (size_t i = 0; i < n; i++) {
      g_NavGroup.u16SelectedIDs[i] = s_u16(ops + 2 + 4 * i);
      g_NavGroup.u16SelectedIDParents[i] = s_u16(ops + 2 + 4 * i + 2);
    }
    g_NavGroup.u16SelectedCount = static_cast<U16>(n);
    if (op == 17) {
      T_NAV_GROUP_vCopySelectedItems();
    } else {
      T_NAV_GROUP_vCutSelectedItems();
    }
    T_NAV_GROUP_bEnterDirectory(id, NAV_GROUP_NO_ITEM);
    T_NAV_GROUP_vPasteSelectedItems();
  } else {
    const size_t n = std::min<size_t>(nOps / 4, NAV_GROUP_LIST_MAX);
    for (size_t i = 0; i < n; i++) {
      g_NavGroup.u16SelectedIDs[i] = s_u16(ops + 4 * i);
      g_NavGroup.u16SelectedIDParents[i] = s_u16(ops + 4 * i + 2);
    }
    g_NavGroup.u16SelectedCount = static_cast<U16>(n);
    T_NAV_GROUP_vDeleteSelectedItemsEx();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_GROUP_vReset(0);
  return 0;
}
