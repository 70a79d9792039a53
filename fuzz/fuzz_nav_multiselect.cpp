// The input is a multi-selection over a store as found on flash, cards and peers: a kind byte
// (mod 11) and a flags byte, then the store as fuzz_nav_tree_ops reads it (route count, track
// count, routes, saved-track headers, slot count and slots), then a recorded-track header of 256
// bytes (any count and closest point) drawn as the information window's lines, then toggles of
// four bytes each: the directory shown and the highlighted item (ids as two bytes,
// little-endian). Flags: bit 0 complete the multi-select (its question answered Yes when bit 1
// is set, No otherwise), bit 2 share and bit 3 lock the whole tree, bit 4 hide and bit 5 show it,
// bit 6 fetch the card export. Every walk must end by itself and stay inside the tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "board/host/hostfs.h"
#include "board/navmath/u_nav_track.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_info.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_select.h"
#include "nav/manager/tree/t_nav_group_export.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_store_fuzz.h"

namespace {

void (*s_pfnYes)(void) = nullptr;
void (*s_pfnNo)(void) = nullptr;

void s_ask(const char*, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  s_pfnNo = pNo;
  s_pfnYes = pYes;
}
BOOLEAN s_true(void) { return TRUE; }
void* s_malloc(U32 size) { return std::malloc(size); }
void s_free(void* p) { std::free(p); }
void s_motorExport(U16, U16* pW, U16, U16* pR) {
  std::free(pW);
  std::free(pR);
}

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  TEST_NavFuzzStartStore("fuzz_nav_multiselect");
  static NAV_SEAMS seams{};
  TEST_NavFuzzQuietNeighbours(&seams);
  seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = s_ask;
  seams.U_NAV_VECTRO_bIsVectroConnectedBefore = s_true;
  seams.H_MEMORY_pvMallocNoWait = s_malloc;
  seams.H_MEMORY_vFree = s_free;
  seams.U_VECTRO_vExportToVectro = s_motorExport;
  NAV_vSetSeams(&seams);
  T_NAV_GROUP_vSetSharePause([] {});
}

U16 s_u16(const uint8_t* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size < 6) return 0;
  const U8 kind = data[0] % 11, flags = data[1];
  NAV_FUZZ_STORE store;
  size_t at = TEST_NavFuzzSplitStore(data, size, 4, data[2], data[3], &store);
  if (at == 0) return 0;
  const size_t given = store.nSlots;
  const U8* slots = store.pSlots;

  // The recorded-track window's lines over any header (points from the slots' bytes).
  if (size - at >= NAV_ROVELO_HEADER_BYTES) {
    auto rovelo = std::make_unique<ROVELO>();
    std::vector<U8> record(NAV_ROVELO_BYTES, 0);
    std::memcpy(record.data(), data + at, NAV_ROVELO_HEADER_BYTES);
    std::memcpy(record.data() + NAV_ROVELO_HEADER_BYTES, slots,
                std::min<size_t>(given * NAV_SLOT_BYTES, NAV_ROVELO_BYTES - NAV_ROVELO_HEADER_BYTES));
    NAV_vRoveloFromBytes(record.data(), rovelo.get());
    NAV_GROUP_INFO_LINE lines[10];
    T_NAV_GROUP_u32RoveloInfoLines(rovelo.get(), lines, 10);
    at += NAV_ROVELO_HEADER_BYTES;
  }
  const uint8_t* ops = data + at;
  const size_t nOps = size - at;

  TEST_NavFuzzLoadStore(store);

  T_NAV_GROUP_vResetState();
  T_NAV_GROUP_vSetup();
  s_pfnYes = s_pfnNo = nullptr;
  static void (*const starts[11])(U32) = {
      T_NAV_GROUP_vSelectMultipleAndExport,     T_NAV_GROUP_vSelectMultipleAndDelete,
      T_NAV_GROUP_vSelectMultipleAndExport,     T_NAV_GROUP_vSelectMultipleAndDuplicate,
      T_NAV_GROUP_vSelectMultipleAndMove,       T_NAV_GROUP_vSelectMultipleAndShare,
      T_NAV_GROUP_vSelectMultipleAndLock,       T_NAV_GROUP_vSelectMultipleAndShow,
      T_NAV_GROUP_vSelectMultipleAndHide,       T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon,
      T_NAV_GROUP_vSelectMultipleAndExportToVectro};
  starts[kind](0);
  for (size_t i = 0; i + 4 <= nOps && i < 4 * 64; i += 4) {
    const U16 dir = s_u16(ops + i), item = s_u16(ops + i + 2);
    if (!T_NAV_GROUP_bEnterDirectory(dir, item)) continue;
    if (g_NavGroup.u16HighlightIndex == NAV_GROUP_NO_ITEM) g_NavGroup.u16HighlightIndex = 0;
    const U16 shown = g_NavGroup.u16HighlightIndex < g_NavGroup.u16ShowItemsCount
                          ? g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex]
                          : NAV_GROUP_NO_ITEM;
    if (i & 4) T_NAV_GROUP_vSelectItem(0);
    else T_NAV_GROUP_vMultiSelectRight(shown);
    if (g_NavGroup.pPopupWindow != nullptr) g_NavGroup.pPopupWindow = nullptr;  // a group's small menu
  }
  if (flags & 1) {
    T_NAV_GROUP_vMultiSelectDone();
    void (*answer)(void) = (flags & 2) ? s_pfnYes : s_pfnNo;
    s_pfnYes = s_pfnNo = nullptr;
    if (answer != nullptr) answer();
  }
  if (flags & 4) T_NAV_GROUP_vSelectAllAndShare(0);
  if (flags & 8) T_NAV_GROUP_vSelectAllAndLock(0);
  if (flags & 16) T_NAV_GROUP_vSelectAllAndHide(0);
  if (flags & 32) T_NAV_GROUP_vSelectAllAndShow(0);
  if (flags & 64) {
    auto list = std::make_unique<SELECT_EXPORT_DATA>();
    T_NAV_GROUP_vExportSelectedDataItems(list.get());
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_GROUP_vReset(0);
  return 0;
}
