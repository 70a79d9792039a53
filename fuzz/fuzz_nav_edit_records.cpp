// The waypoint edit dialog, the route edit dialog and the route information dialog over a store
// as found on flash, cards and peers. Input layout:
//   [0] dialog (low two bits mod 3): 0 waypoint edit, 1 route edit, 2 route information;
//       bit 7 opens it without a title
//   [1] language (mod 27: 8-bit and 16-bit names)
//   [2..3] the index opened, little-endian: a waypoint id (bank and slot) or a route slot, any
//       value (outside the tables opens nothing)
//   [4] route count, [5] track count of the store image (as fuzz_nav_tree_ops reads it)
//   [6] bit 0: the boat's position valid ("ILAT", "ILON", "ILTD", "ILND"), otherwise given up
//   [7..46] ten settings words, little-endian: "SDTM", "SIPF", "SNWS", "SUHD", "SUDS", "IMGV"
//       (float bits), "ILAT", "ILON" (Mercator metres), "ILTD", "ILND" (float bits)
//   then the store image: routes, saved-track headers, a slot count and the slots
//   then two bytes per step: the first mod 9 is up, down, right, left, EXIT, INFO, MENU, MARK
//       or an answer to the open question (Yes and No in turn); the second gives the key's
//       repeat count (1 to 4).
// The dialog opens on that, plays the steps and draws frames; every read of a name, a point
// list or a waypoint index must stay inside its field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_rinfo.h"
#include "nav/edit/t_nav_edit_route.h"
#include "nav/edit/t_nav_edit_wpt.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_edit_fuzz.h"
#include "support/nav_store_fuzz.h"

namespace {

constexpr size_t HEAD = 47;
constexpr size_t MAX_STEPS = 96;

void s_done(U32) {}

std::vector<U32> s_pixels(1024 * 600 / 2, 0);
BITMAP s_frame = {};

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  TEST_NavFuzzStartStore("fuzz_nav_edit_records");
  G_TRUETYPE_bInit();
  G_BUFFERS_pCreateBitmap(1024, 600, &s_frame, s_pixels.data());
  static NAV_SEAMS seams = {};
  NAV_EDIT_FUZZ_vFill(&seams);
  NAV_vSetSeams(&seams);
}

U32 s_u32(const uint8_t* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
float s_float(const uint8_t* p) {
  const U32 u = s_u32(p);
  float f = 0;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

void s_vSettings(const uint8_t* p, bool bBoat) {
  H_DATABASE_bUpdateValueU32(FCID("SDTM"), s_u32(p), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPF"), s_u32(p + 4), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNWS"), s_u32(p + 8), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), s_u32(p + 12), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), s_u32(p + 16), P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IMGV"), s_float(p + 20), P_NORMAL);
  if (bBoat) {
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), static_cast<S32>(s_u32(p + 24)), P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), static_cast<S32>(s_u32(p + 28)), P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ILTD"), s_float(p + 32), P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ILND"), s_float(p + 36), P_NORMAL);
    return;
  }
  static const FOURCHARID s_boat[4] = {FCID("ILAT"), FCID("ILON"), FCID("ILTD"), FCID("ILND")};
  for (FOURCHARID id : s_boat) {
    U32 u = 0;
    if (H_DATABASE_bFetchU32(id, &u, nullptr, nullptr)) H_DATABASE_vRelinquishOwnership(id);
  }
}

void s_vFrame(void) {
  WINDOW_SPECIFICATION spec = {};
  T_NAV_EDIT_vRender(&s_frame, &spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size < HEAD) return 0;
  const U32 dialog = (data[0] & 3u) % 3;
  const bool bTitle = (data[0] & 0x80u) == 0;
  const U32 index = static_cast<U32>(data[2] | (data[3] << 8));
  NAV_FUZZ_STORE store;
  size_t at = TEST_NavFuzzSplitStore(data, size, HEAD, data[4], data[5], &store);
  if (at == 0) return 0;

  H_DATABASE_bUpdateValueU32(FCID("SLNG"), data[1] % 27, P_NORMAL);
  U_WSTRING_vUpdateCurrentLanguage();
  s_vSettings(data + 7, (data[6] & 1u) != 0);
  TEST_NavFuzzLoadStore(store);

  g_pfnNavEditFuzzNo = g_pfnNavEditFuzzYes = nullptr;
  T_NAV_EDIT_vResetState();
  static const char* const s_title[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Edit");
  const DB_TEXT_TABLE title = bTitle ? s_title : nullptr;
  switch (dialog) {
    case 0: T_NAV_EDIT_vEditWaypointSetup(index, s_done, s_done, title); break;
    case 1: T_NAV_EDIT_vEditRouteSetup(index, s_done, s_done, title); break;
    default: T_NAV_EDIT_vRouteInfoSetup(index, title); break;
  }
  s_vFrame();

  NAV_EDIT_FUZZ_vSteps(data, size, at, MAX_STEPS, 9, nullptr, s_vFrame);
  T_NAV_EDIT_vResetState();
  return 0;
}
