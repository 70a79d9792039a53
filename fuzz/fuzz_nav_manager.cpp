// The input is a store as found on flash and cards, then keys: a route count R (mod 51) and a
// track count T (mod 51), R routes of 128 bytes, T saved-track headers of 60 bytes, a slot count
// K (two bytes, little-endian), K slots of 28 bytes repeated to fill the 3,000 slots of bank 0,
// then two bytes per key (which key, which direction). The data manager opens on that store,
// plays the keys (its popup menus included) and draws a frame, then closes. Every walk must end
// by itself and stay inside the tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/navmath/u_nav_track.h"
#include "core/gen/service_tables.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_conf.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_store_fuzz.h"

namespace {

constexpr size_t MAX_KEYS = 96;

// The neighbours do nothing: no task, keyboard, view or chart runs here.
ERC s_signal(SEMA) { return 0; }
BOOLEAN s_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_unkeys(MBOX, U32) { return TRUE; }
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID) { return TRUE; }
void s_menu(ACTIVE_MENU) {}
void s_popup(BOOLEAN) {}
void s_chart(BITMAP*, WINDOW_SPECIFICATION*, POINT*, U16*) {}
void s_ask(const char*, void (*)(void), void (*)(void), BOOLEAN, U32) {}
BOOLEAN s_false(void) { return FALSE; }
// The motor's commands: no motor task reads them here.
void s_motorGoto(U32, BOOLEAN) {}
void s_motorFollow(U32, BOOLEAN) {}
void s_motorRecord(BOOLEAN) {}
// The motor export owns the two lists it is handed.
void s_motorExport(U16, U16* pW, U16, U16* pR) {
  std::free(pW);
  std::free(pR);
}

const U32 s_aKeys[] = {KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_EXIT,
                       KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_MARK, KEY_BIT_GOTO, KEY_BIT_INFO, KEY_BIT_MENU};
const CURSOR_POSITION s_aDirs[] = {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_WEST};

std::vector<U32> s_pixels(1024 * 600 / 2, 0);
BITMAP s_frame = {};

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  TEST_NavFuzzStartStore("fuzz_nav_manager");  // point of sale: nothing written to or deleted from flash
  G_TRUETYPE_bInit();
  G_BUFFERS_pCreateBitmap(1024, 600, &s_frame, s_pixels.data());
  static NAV_SEAMS seams{};
  seams.L_SEMA_Signal = s_signal;
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.T_MENU_vUpdateActivateMenu = s_menu;
  seams.T_CHART_vEnableChartInPopupWindow = s_popup;
  seams.T_CHART_vDrawChartInPopupWindow = s_chart;
  seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = s_ask;
  seams.U_NAV_VECTRO_bIsVectroConnectedBefore = s_false;
  seams.U_NAV_VECTRO_bIsVectroNavigationEnabled = s_false;
  seams.T_VECTRO_bIsRoveloRecordActive = s_false;
  seams.U_VECTRO_vGotoWaypoint = s_motorGoto;
  seams.U_VECTRO_vFollowRovelo = s_motorFollow;
  seams.U_VECTRO_vRecord = s_motorRecord;
  seams.U_VECTRO_vExportToVectro = s_motorExport;
  NAV_vSetSeams(&seams);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size < 4) return 0;
  NAV_FUZZ_STORE store;
  size_t at = TEST_NavFuzzSplitStore(data, size, 2, data[0], data[1], &store);
  if (at == 0) return 0;
  TEST_NavFuzzLoadStore(store);

  T_NAV_GROUP_vResetState();
  T_NAV_GROUP_vSetup();
  for (size_t k = 0; k < MAX_KEYS && at + 1 < size; k++, at += 2) {
    MSG_KEY_CHANGE key = {};
    key.key = s_aKeys[data[at] % (sizeof s_aKeys / sizeof s_aKeys[0])];
    key.state = KEY_DOWN;
    key.count = 1;
    key.cursor = key.key == KEY_BIT_CURSOR ? s_aDirs[data[at + 1] % 4] : CURSOR_ILLEGAL;
    if (T_NAV_GROUP_vWindowExist() == FALSE) T_NAV_GROUP_vSetup();  // a closed manager opens again
    T_NAV_GROUP_bHandleKeys(&key);
    if (data[at + 1] & 0x80) T_NAV_vHandleUpdateNAVUITimer();
  }
  WINDOW_SPECIFICATION spec = {};
  spec.currentLayer = NAV_GROUP_MAIN_LAYER;
  spec.activeWindow = SPLIT_FULL_WINDOW;
  spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  T_NAV_GROUP_vRender(&s_frame, &spec);
  T_NAV_CONF_vRender(&s_frame, &spec);
  T_NAV_GROUP_vReset(0);
  T_NAV_CONF_vReset(0);
  return 0;
}
