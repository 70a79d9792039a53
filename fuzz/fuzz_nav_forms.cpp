// The input is one edit form of the data manager and what it opens on: a form number F (mod 12),
// a language L (mod 27), a style and a colour given to the stored saved track, a stored record
// of 256 bytes (zero-filled when shorter: a waypoint or
// group slot of 28 bytes, a saved-track header of 60 bytes or a recorded-track header of 256
// bytes, as the form reads it), then two bytes per key (which key, which direction; the high bit
// of the second answers an open question, Yes and No in turn). The form opens on a fresh store
// holding that record, plays the keys and draws a frame. Forms: 0 waypoint settings, 1 mark
// icon picker, 2 edit waypoint, 3 create waypoint, 4 save waypoint as, 5 edit group, 6 create
// group, 7 add/remove group, 8 edit track, 9 save track as, 10 edit recorded track, 11 the
// recorded track at the cursor.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_track.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_track.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "support/fuzz_folder.h"
#include "support/nav_store_fuzz.h"

namespace {

constexpr size_t RECORD = 256;
constexpr size_t MAX_KEYS = 64;
constexpr U16 RECORD_SLOT = 2;

void (*s_pNo)(void) = nullptr;
void (*s_pYes)(void) = nullptr;

// A question waits here for its answer.
void s_ask(const char*, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  s_pNo = pNo;
  s_pYes = pYes;
}
// The motor's commands: no motor task reads them here.

const U32 s_aKeys[] = {KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_EXIT,
                       KEY_BIT_INFO,   KEY_BIT_MARK,   KEY_BIT_ZOOM_IN, KEY_BIT_GOTO};
const CURSOR_POSITION s_aDirs[] = {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_WEST};

std::vector<U32> s_pixels(1024 * 600 / 2, 0);
BITMAP s_frame = {};
std::vector<WAYPOINT> s_freshBank;

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_forms_XXXXXX";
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
  s_freshBank.assign(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  G_TRUETYPE_bInit();
  G_BUFFERS_pCreateBitmap(1024, 600, &s_frame, s_pixels.data());
  static NAV_SEAMS seams{};
  TEST_NavFuzzQuietNeighbours(&seams);
  seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = s_ask;
  NAV_vSetSeams(&seams);
}

// The fresh store with the record where the form looks for it; the link of the item to
// highlight.
U16 s_u16Store(U32 u32Form, const U8* pRecord) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  std::memcpy(bank, s_freshBank.data(), s_freshBank.size() * sizeof(WAYPOINT));
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) std::memset(T_NAV_pGetRoute(r), 0, sizeof(ROUTE));
  for (U32 t = 0; t < NAV_MAX_TRACKS; t++)
    if (TRACK_HEADER* h = T_NAV_pGetTrackHeader(t)) std::memset(h, 0, sizeof *h);
  for (U32 r = 0; r < NAV_MAX_ROVELOS; r++)
    if (ROVELO* p = T_NAV_pGetRovelo(r)) std::memset(&p->tHeader, 0, sizeof p->tHeader);
  U16 link = RECORD_SLOT;
  if (u32Form == 8 || u32Form == 9) {
    NAV_vTrackHeaderFromBytes(pRecord, T_NAV_pGetTrackHeader(0));
    link = static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID());
  } else if (u32Form == 10 || u32Form == 11) {
    std::memcpy(&T_NAV_pGetRovelo(0)->tHeader, pRecord, sizeof(ROVELO_HEADER));
    link = 0x4C00;
  } else {
    NAV_vWaypointFromBytes(pRecord, &bank[RECORD_SLOT]);
    if (u32Form == 5) link = static_cast<U16>(0xC000 | RECORD_SLOT);
  }
  T_NAV_TWR_vHashWaypoints();
  T_NAV_GROUP_DATA_vInitGroups();
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), link);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return link;
}

void s_vOpen(U32 u32Form, U16 u16Link) {
  switch (u32Form) {
    case 0: T_NAV_GROUP_vWaypointSettings_Setup(); break;
    case 1: T_NAV_GROUP_vSelectWaypointIconForVesselMark(); break;
    case 2: T_NAV_GROUP_vEditWaypoint(0); break;
    case 3: T_NAV_GROUP_vNewWaypoint(0); break;
    case 4: T_NAV_GROUP_vSaveAsWaypoint(0); break;
    case 5: T_NAV_GROUP_vEditGroup(0); break;
    case 6: T_NAV_GROUP_vNewGroup(0); break;
    case 7: T_NAV_GROUP_vAddRemoveGroup(0); break;
    case 8: T_NAV_GROUP_vEditTrack(0); break;
    case 9: T_NAV_GROUP_vSaveAsTrack(0); break;
    case 10: T_NAV_GROUP_vEditRovelo(0); break;
    default: T_NAV_GROUP_vEditSelectedRovelo_Setup(u16Link & 0x3F, FALSE); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size < 4) return 0;
  const U32 form = data[0] % 12;
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), data[1] % 27, P_NORMAL);
  U_WSTRING_vUpdateCurrentLanguage();
  U8 record[RECORD] = {};
  const size_t given = std::min(RECORD, size - 4);
  std::memcpy(record, data + 4, given);
  size_t at = 4 + given;
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -8930000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2960000, P_NORMAL);

  const U16 link = s_u16Store(form, record);
  T_NAV_bSetTrackStyle(0, data[2]);
  T_NAV_bSetTrackColor(0, data[3]);
  s_pNo = s_pYes = nullptr;
  T_NAV_GROUP_vResetState();
  T_NAV_GROUP_vResetEditState();
  // The forms of the manager open on its highlighted item; the others without it.
  if (form >= 2 && form <= 10) {
    T_NAV_GROUP_vSetup();
    T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), link);
    g_NavGroup.InputState = STATE_ITEM_LIST;
  }
  s_vOpen(form, link);
  bool yes = true;
  for (size_t k = 0; k < MAX_KEYS && at + 1 < size; k++, at += 2) {
    if ((data[at + 1] & 0x80) && (s_pNo != nullptr || s_pYes != nullptr)) {
      void (*answer)(void) = yes ? s_pYes : s_pNo;
      s_pNo = s_pYes = nullptr;
      yes = !yes;
      if (answer != nullptr) answer();
      continue;
    }
    MSG_KEY_CHANGE key = {};
    key.key = s_aKeys[data[at] % (sizeof s_aKeys / sizeof s_aKeys[0])];
    key.state = KEY_DOWN;
    key.count = 1;
    key.cursor = key.key == KEY_BIT_CURSOR ? s_aDirs[data[at + 1] % 4] : CURSOR_ILLEGAL;
    T_NAV_GROUP_bHandleKeys(&key);
  }
  WINDOW_SPECIFICATION spec = {};
  spec.currentLayer = NAV_GROUP_MAIN_LAYER;
  spec.activeWindow = SPLIT_FULL_WINDOW;
  spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  if (T_NAV_GROUP_vWindowExist()) T_NAV_GROUP_vRender(&s_frame, &spec);
  else T_NAV_GROUP_vWaypointSettingsRender(&s_frame, &spec);
  T_NAV_GROUP_vReset(0);
  T_NAV_GROUP_vResetEditState();
  return 0;
}
