/*
 * Turns fuzz input into a filled navigation store and prepares the process for it. Input is first
 * split into counted runs of route, track header and waypoint slot records, which are then decoded
 * into the live tables under the navigation data lock. The one-time start has to come before the
 * first load, since it initialises the mutexes and the store itself. A set of do-nothing doubles
 * can be put in place of neighbours such as menus, layers and keys.
 */
#include "support/nav_store_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_track.h"
#include "core/gen/service_tables.h"
#include "board/util/u_convert.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/fuzz_folder.h"

// Returns the offset just behind the slots, or 0 if the input cannot give a store. pStore only
// points into data, so the buffer must outlive it.
size_t TEST_NavFuzzSplitStore(const uint8_t* data, size_t size, size_t at, U8 u8RouteCount, U8 u8TrackCount,
                              NAV_FUZZ_STORE* pStore) {
  if (at > size) return 0;
  // A count byte of 120 asks for 120 % 51 = 18 routes, cut down to the whole records that are
  // left.
  pStore->u32Routes = std::min<U32>(u8RouteCount % 51, static_cast<U32>((size - at) / NAV_ROUTE_BYTES));
  pStore->pRoutes = data + at;
  at += pStore->u32Routes * NAV_ROUTE_BYTES;
  pStore->u32Tracks = std::min<U32>(u8TrackCount % 51, static_cast<U32>((size - at) / TRACK_HEADER_BYTES));
  pStore->pTracks = data + at;
  at += pStore->u32Tracks * TRACK_HEADER_BYTES;
  if (size - at < 2) return 0;
  const size_t asked = static_cast<size_t>(data[at] | (data[at + 1] << 8));
  at += 2;
  pStore->nSlots = std::min<size_t>({asked, (size - at) / NAV_SLOT_BYTES, NAV_WAYPOINT_SLOTS});
  // At least one slot is required, because TEST_NavFuzzLoadStore takes indexes modulo nSlots.
  if (pStore->nSlots == 0) return 0;
  pStore->pSlots = data + at;
  return at + pStore->nSlots * NAV_SLOT_BYTES;
}

void TEST_NavFuzzLoadStore(const NAV_FUZZ_STORE& store) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  // The given slots repeat until the bank is full: with 3 of them, slot 4 gets record 1. Nothing
  // of the previous input remains.
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++)
    NAV_vWaypointFromBytes(store.pSlots + (s % store.nSlots) * NAV_SLOT_BYTES, &bank[s]);
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) {
    ROUTE* route = T_NAV_pGetRoute(r);
    if (r < store.u32Routes) NAV_vRouteFromBytes(store.pRoutes + r * NAV_ROUTE_BYTES, route);
    else std::memset(route, 0, sizeof *route);
  }
  for (U32 t = 0; t < NAV_MAX_TRACKS; t++) {
    TRACK_HEADER* header = T_NAV_pGetTrackHeader(t);
    if (header == nullptr) continue;
    if (t < store.u32Tracks) NAV_vTrackHeaderFromBytes(store.pTracks + t * TRACK_HEADER_BYTES, header);
    else std::memset(header, 0, sizeof *header);
  }
  // Hashes and groups are rebuilt from the new records before the lock is released, so other
  // holders of the lock do not see them out of step.
  T_NAV_TWR_vHashWaypoints();
  T_NAV_GROUP_DATA_vInitGroups();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Only the first call has an effect, so a later pcTarget is ignored.
void TEST_NavFuzzStartStore(const char* pcTarget) {
  static bool s_bStarted = false;
  if (s_bStarted) return;
  s_bStarted = true;
  std::string pattern = FUZZ_sFolderRoot() + "/" + pcTarget + "_XXXXXX";
  // mkdtemp writes the final name over the X characters in pattern, so the lines below use the
  // real folder.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", pattern.c_str(), 1);
  static std::string s_board;
  s_board = pattern;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  HOSTFS_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
}

namespace {
ERC s_quietSignal(SEMA) { return 0; }
BOOLEAN s_quietKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_quietUnkeys(MBOX, U32) { return TRUE; }
BOOLEAN s_quietLayer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                     DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_quietUnlayer(LAYER_ID) { return TRUE; }
void s_quietMenu(ACTIVE_MENU) {}
void s_quietPopup(BOOLEAN) {}
void s_quietChart(BITMAP*, WINDOW_SPECIFICATION*, POINT*, U16*) {}
// Calls neither callback, so a question to the user stays unanswered.
void s_quietAsk(const char*, void (*)(void), void (*)(void), BOOLEAN, U32) {}
BOOLEAN s_quietFalse(void) { return FALSE; }
void s_quietGoto(U32, BOOLEAN) {}
void s_quietFollow(U32, BOOLEAN) {}
void s_quietRecord(BOOLEAN) {}
void s_quietSleep(U32) {}
}  // namespace

// Only fills in members; the caller still has to hand the table in.
void TEST_NavFuzzQuietNeighbours(NAV_SEAMS* pSeams) {
  pSeams->L_SEMA_Signal = s_quietSignal;
  pSeams->U_KEYBOARD_bRegisterKeys = s_quietKeys;
  pSeams->U_KEYBOARD_bUnregisterKeys = s_quietUnkeys;
  pSeams->U_VIEW_bRegisterLayer = s_quietLayer;
  pSeams->U_VIEW_bUnRegisterLayer = s_quietUnlayer;
  pSeams->T_MENU_vUpdateActivateMenu = s_quietMenu;
  pSeams->T_CHART_vEnableChartInPopupWindow = s_quietPopup;
  pSeams->T_CHART_vDrawChartInPopupWindow = s_quietChart;
  pSeams->T_MESSAGEBOX_vSetupConfMessageWithTitle = s_quietAsk;
  pSeams->U_NAV_VECTRO_bIsVectroConnectedBefore = s_quietFalse;
  pSeams->U_NAV_VECTRO_bIsVectroNavigationEnabled = s_quietFalse;
  pSeams->T_VECTRO_bIsRoveloRecordActive = s_quietFalse;
  pSeams->U_VECTRO_vGotoWaypoint = s_quietGoto;
  pSeams->U_VECTRO_vFollowRovelo = s_quietFollow;
  pSeams->U_VECTRO_vRecord = s_quietRecord;
  // The busy notice's second on screen (and any other pause for the user): no one looks here.
  pSeams->L_CLOCK_Sleep = s_quietSleep;
}
