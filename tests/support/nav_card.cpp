/*
 * Emulates a memory card from a host folder and records what the navigation exchange asks of its
 * neighbours. Inserting a card fills the slot, mounts it and then sets its flags; removal undoes
 * all three. The doubles go into a copy of the seam table in force and write to g_navExchange,
 * while notes are collected by comparing a running count at each look.
 */
#include "support/nav_card.h"

#include <sys/mount.h>

#include <algorithm>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "unit/cards/t_mmc.h"
#include "core/service/l_mutex.h"
#include "nav/manager/t_nav_group.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_data.h"
#include "nav/task/t_nav_alarm.h"

NavExchangeLog g_navExchange;

namespace {
const char* s_mount(U32 slot) { return slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1"; }
const char* s_device(U32 slot) { return slot == 0 ? "/dev/mmcblk0p1" : "/dev/mmcblk2p1"; }
}  // namespace

bool NAV_CARD_bInsert(U32 u32Slot, const std::string& hostDir, bool bReadOnly) {
  SD_SLOTS_vStart();
  // Clears a card, mount or flags left from an earlier insertion, so a slot can be refilled
  // without removing its card first.
  NAV_CARD_vRemove(u32Slot);
  SD_SLOT_CARD card = {};
  card.bReadOnly = bReadOnly ? TRUE : FALSE;
  if (!SD_SLOTS_bInsert(u32Slot, hostDir.c_str(), &card)) return false;
  if (HOSTFS_mount(s_device(u32Slot), s_mount(u32Slot), "msdos", bReadOnly ? MS_RDONLY : 0, "check=r") != 0) return false;
  // The flags change after the mount, so code that sees the card present finds its files already
  // there.
  T_MMC_vClearCardFlags(static_cast<S32>(u32Slot), 0xFF);
  T_MMC_vSetCardFlags(static_cast<S32>(u32Slot), static_cast<U8>(CARD_FLAG_CARD_PRESENT | (bReadOnly ? CARD_FLAG_HARDWARE_WP
                                                                                                    : CARD_FLAG_WRITE_ENABLED)));
  return true;
}

void NAV_CARD_vRemove(U32 u32Slot) {
  HOSTFS_vSetFreeBytes(s_mount(u32Slot), -1);
  HOSTFS_umount(s_mount(u32Slot));
  // The check lets removal run on an empty slot, as happens on a first insertion.
  if (SD_SLOTS_bHoldsCard(u32Slot)) SD_SLOTS_bRemove(u32Slot);
  T_MMC_vClearCardFlags(static_cast<S32>(u32Slot), 0xFF);
}

namespace {
NAV_SEAMS s_seams{};
const NAV_SEAMS* s_pBefore = nullptr;  // the table in force before, put back on removal
S32 s_s32NotesSeen = 0;

// The exchange's neighbours in other areas.
NAV_SEAMS s_doubles(void) {
  NAV_SEAMS t{};
  // "Yes" runs inside this call, before the asking code continues. With answerYes false neither
  // callback is run.
  t.T_MESSAGEBOX_vSetupConfMessageWithTitle = [](const char* text, void (*)(void), void (*yes)(void), BOOLEAN, U32) {
    g_navExchange.calls.push_back(std::string("confirm ") + text);
    if (g_navExchange.answerYes && yes != nullptr) yes();
  };
  t.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION* pfnDraw, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                               DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN {
    g_navExchange.calls.push_back(pfnDraw == T_NAV_DATA_vDrawLoadingMessage ? "layer 1" : "layer 0");
    return TRUE;
  };
  t.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN {
    g_navExchange.calls.push_back("unlayer");
    // Runs at each layer removal, so a hook meant to act once must clear itself.
    if (g_navExchange.pfnOnListingDone != nullptr) g_navExchange.pfnOnListingDone();
    return TRUE;
  };
  t.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  t.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    g_navExchange.calls.push_back("keys");
    return TRUE;
  };
  t.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN {
    g_navExchange.calls.push_back("keysback");
    return TRUE;
  };
  t.L_CLOCK_Sleep = [](U32) {};
  t.U_VECTRO_COMMON_vGenerateRoveloUID = [](ROVELO* r) {
    // The counter outlives a reinstallation: the first id is 0x1001 and later ones keep rising, so
    // ids stay distinct within the process.
    static U64 uid = 0x1000;
    r->tHeader.u64UID = ++uid;
  };
  return t;
}
}  // namespace

void NAV_CARD_vInstallDoubles(void) {
  // This also resets answerYes and the listing hook, so a test sets them after installing.
  g_navExchange = NavExchangeLog();
  // A copy of the table in force, its other members kept.
  if (NAV_pSeams() != &s_seams) {
    // Skipped when the doubles are already in force; otherwise s_pBefore would point at s_seams
    // itself and removal could not restore the earlier table.
    s_pBefore = NAV_pSeams();
    s_seams = s_pBefore != nullptr ? *s_pBefore : NAV_SEAMS{};
  }
  const NAV_SEAMS t = s_doubles();
#define NAV_CARD_SET(m) s_seams.m = t.m;
  NAV_CARD_SET(T_MESSAGEBOX_vSetupConfMessageWithTitle)
  NAV_CARD_SET(U_VIEW_bRegisterLayer)
  NAV_CARD_SET(U_VIEW_bUnRegisterLayer)
  NAV_CARD_SET(L_SEMA_Signal)
  NAV_CARD_SET(U_KEYBOARD_bRegisterKeys)
  NAV_CARD_SET(U_KEYBOARD_bUnregisterKeys)
  NAV_CARD_SET(L_CLOCK_Sleep)
  NAV_CARD_SET(U_VECTRO_COMMON_vGenerateRoveloUID)
#undef NAV_CARD_SET
  NAV_vSetSeams(&s_seams);
  T_NAV_GROUP_vResetState();
  // Read after the reset, so notes raised before the installation are not reported.
  s_s32NotesSeen = T_NAV_ALARM_nUINoteCount();
}

void NAV_CARD_vRemoveDoubles(void) {
  if (NAV_pSeams() == &s_seams) NAV_vSetSeams(s_pBefore);
}

std::vector<std::string>& NAV_CARD_Notes(void) {
  const S32 now = T_NAV_ALARM_nUINoteCount();
  if (now < s_s32NotesSeen) s_s32NotesSeen = 0;  // the notes were taken down meanwhile
  // With 2 seen and 5 now, three entries are added, all with the current text.
  for (; s_s32NotesSeen < now; s_s32NotesSeen++) g_navExchange.notes.push_back(T_NAV_ALARM_pcNoteText());
  return g_navExchange.notes;
}

void NAV_CARD_vSelect(const std::vector<unsigned short>& ids) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const size_t n = std::min<size_t>(ids.size(), NAV_GROUP_LIST_MAX);
  for (size_t i = 0; i < n; i++) g_NavGroup.u16SelectedIDs[i] = ids[i];
  // Ids beyond NAV_GROUP_LIST_MAX are dropped. Older ids may remain past n, so the count alone
  // marks the end; an empty list sets it to 0.
  g_NavGroup.u16SelectedForExportCount = static_cast<U16>(n);
  L_MUTEX_Unlock(RES_NAV_DATA);
}
