// The placement and drawing of the vector base map's render items. The first byte chooses the
// options (bit 0 spot soundings on, bit 1 depths in feet); the rest is a render-item
// description of the vector-tile fake, whose text styles and items (points inside and far
// outside the bitmap, long and non-ASCII texts, any justification, upper case, bad style
// indices) go through the sounding boxes, the declutter pass and the four drawing passes into
// a 1350 x 768 bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "support/chart_source_fakes.h"
#include "support/fuzz_folder.h"
#include "support/test_bitmap.h"

namespace {

COLOR s_iconPalette[16] = {0, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777,
                           0x8888, 0x9999, 0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xEEEE, 0xFFFF};
std::vector<U32> s_store(1350 * 768 / 2);
BITMAP s_bitmap{};

bool s_bStart(void) {
  std::string patternPattern = FUZZ_sFolderRoot() + "/fuzz-basemap-labels-XXXXXX";
  char* pattern = patternPattern.data();
  if (mkdtemp(pattern) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", pattern, 1);
  static std::string s_board = pattern;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  // The unit's log goes nowhere.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  HOSTFS_vInit();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  if (!G_TRUETYPE_bInit()) std::abort();
  G_ICON_vSetIconPalette(s_iconPalette);
  TEST_vBitmapOver(&s_bitmap, &s_store, 1350, 768);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bStarted = s_bStart();
  (void)s_bStarted;
  if (size < 1) return 0;
  H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), (data[0] & 2) != 0 ? U_FEET : U_METRES, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  TEST_WEX_LISTS lists = TEST_WexParse(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  U_CHART_GENERIC_ChartInstance_RBTestChartData instance{};
  TEST_WexAttach(lists, &instance);
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &s_bitmap;
  G_TRUETYPE_vSetASCIIMode(TRUE);
  U_CHART_GENERIC_vPlaceRenderItems(&instance, &nvi, (data[0] & 1) != 0 ? TRUE : FALSE);
  G_TRUETYPE_vSetASCIIMode(FALSE);
  if (U_CHART_GENERIC_u32LabelBoxes() > U_CHART_BASEMAP_LABEL_BOXES) std::abort();
  return 0;
}
