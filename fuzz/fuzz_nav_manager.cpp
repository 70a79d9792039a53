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
// The motor's commands: no motor task reads them here.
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
  TEST_NavFuzzQuietNeighbours(&seams);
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
