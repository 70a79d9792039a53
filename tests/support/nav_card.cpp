#include "support/nav_card.h"

#include <sys/mount.h>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "unit/cards/t_mmc.h"
#include "nav/store/t_nav_data.h"

NavExchangeLog g_navExchange;

namespace {
const char* s_mount(U32 slot) { return slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1"; }
const char* s_device(U32 slot) { return slot == 0 ? "/dev/mmcblk0p1" : "/dev/mmcblk2p1"; }
}  // namespace

bool NAV_CARD_bInsert(U32 u32Slot, const std::string& hostDir, bool bReadOnly) {
  SD_SLOTS_vStart();
  NAV_CARD_vRemove(u32Slot);
  SD_SLOT_CARD card = {};
  card.bReadOnly = bReadOnly ? TRUE : FALSE;
  if (!SD_SLOTS_bInsert(u32Slot, hostDir.c_str(), &card)) return false;
  if (HOSTFS_mount(s_device(u32Slot), s_mount(u32Slot), "msdos", bReadOnly ? MS_RDONLY : 0, "check=r") != 0) return false;
  T_MMC_vClearCardFlags(static_cast<S32>(u32Slot), 0xFF);
  T_MMC_vSetCardFlags(static_cast<S32>(u32Slot), static_cast<U8>(CARD_FLAG_CARD_PRESENT | (bReadOnly ? CARD_FLAG_HARDWARE_WP
                                                                                                    : CARD_FLAG_WRITE_ENABLED)));
  return true;
}

void NAV_CARD_vRemove(U32 u32Slot) {
  HOSTFS_vSetFreeBytes(s_mount(u32Slot), -1);
  HOSTFS_umount(s_mount(u32Slot));
  if (SD_SLOTS_bHoldsCard(u32Slot)) SD_SLOTS_bRemove(u32Slot);
  T_MMC_vClearCardFlags(static_cast<S32>(u32Slot), 0xFF);
}

void NAV_CARD_vInstallDoubles(void) {
  g_navExchange = NavExchangeLog();
  static T_NAV_DATA_SEAMS seams;
  seams = *T_NAV_DATA_pSeams();
  T_NAV_DATA_vSetSeams(nullptr);
  const T_NAV_DATA_SEAMS real = *T_NAV_DATA_pSeams();
  seams = real;
  seams.pfnNote = [](DB_TEXT_TABLE t) { g_navExchange.notes.push_back(t[0]); };
  seams.pfnRawNote = [](char* text) { g_navExchange.notes.push_back(text); };
  seams.pfnConfirm = [](const char* text, void (*)(void), void (*yes)(void), BOOLEAN, U32) {
    g_navExchange.calls.push_back(std::string("confirm ") + text);
    if (g_navExchange.answerYes && yes != nullptr) yes();
  };
  seams.pfnShowMessageLayer = [](BOOLEAN loading) { g_navExchange.calls.push_back(loading ? "layer 1" : "layer 0"); };
  seams.pfnRemoveMessageLayer = [] {
    g_navExchange.calls.push_back("unlayer");
    if (g_navExchange.pfnOnListingDone != nullptr) g_navExchange.pfnOnListingDone();
  };
  seams.pfnViewUpdate = [] {};
  seams.pfnTakeKeys = [] { g_navExchange.calls.push_back("keys"); };
  seams.pfnGiveKeysBack = [] { g_navExchange.calls.push_back("keysback"); };
  seams.pfnSleep = [](U32) {};
  seams.pfnYield = [] {};
  seams.pfnExportSelectedDataItems = [](SELECT_EXPORT_DATA* list) {
    list->SelectedExportCount = static_cast<U16>(g_navExchange.selection.size());
    for (size_t i = 0; i < g_navExchange.selection.size() && i < NAV_WAYPOINT_SLOTS; i++) {
      list->SelectedExportIDs[i] = g_navExchange.selection[i];
    }
  };
  seams.pfnReturnToBrowseState = [] { g_navExchange.calls.push_back("browse"); };
  seams.pfnRefreshDirectory = [] { g_navExchange.calls.push_back("refresh"); };
  seams.pfnUpdateGroupNameCounter = [] {};
  seams.pfnActivateUpdateHideStatus = [] {};
  static U64 uid = 0x1000;
  seams.pfnGenerateRoveloUID = [](ROVELO* r) { r->tHeader.u64UID = ++uid; };
  T_NAV_DATA_vSetSeams(&seams);
}
