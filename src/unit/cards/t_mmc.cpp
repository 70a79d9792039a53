// The SD card task: slots, card flags, the writable card and the volume information.
#include "unit/cards/t_mmc.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc_profile.h"
#include "unit/cards/t_mmc_services.h"
#include "unit/cards/t_mmc_status.h"
#include "unit/cards/t_mmc_update.h"
#include "board/util/u_file.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "base/layer_id.h"
#include "gfx/text/u_wstring.h"

namespace {

// Runs the card task's loop and the choice of the card that other threads write to. T_MMC_vMain
// sets up the items and timers, then waits: mail goes to s_vHandleMessage, the card wake-up to
// T_MMC_vHandleTimer, and the notice timer takes the chart-card notice down. A poll compares each
// slot's present bit with the driver, and either empties the slot or hands a newly mounted card to
// s_vAcceptCard, which settles the flags before the later steps read them. The flag bytes are the
// state shared with T_MMC_pcDeviceMakeDirectory, hence atomic. The shutdown flag is tested again
// during a poll because a shutdown can run inside the update step.
std::atomic<U8> s_sCardFlags[T_MMC_SLOTS];
// The slot that the choice of an ordinary card passes over. -1 equals no slot number, so nothing
// is reserved.
std::atomic<S32> s_s32MapwrightDevice{-1};
std::atomic<SAVE_STATUS> s_eSuccess{BUSY};
// True until the first poll has gone through the slots, which tells cards already in at start from
// cards inserted later.
std::atomic<bool> s_bSDcardInitCheck{true};
std::atomic<U32> s_eSystemState{0};
std::atomic<bool> s_bPolling{false};
std::atomic<bool> s_bShutDown{false};
std::atomic<bool> s_bWarningMsgDisplayed{false};
std::atomic<TIMER_INFO*> s_pTimer{nullptr};
// Null until T_MMC_vMain allocates it, so users test it before starting it.
TIMER_INFO* s_pVendorMsgTimer = nullptr;
std::atomic<void (*)(U32)> s_pfnSleep{nullptr};

constexpr U32 s_kSettleMs = 1000;
constexpr U32 s_kVendorNoticeMs = 6000;
const FOURCHARID s_kPresentItems[T_MMC_SLOTS] = {FCID("CSD0"), FCID("CSD1")};
// The second name is not the first with another digit, so the items are looked up by slot and
// cannot be composed from the number.
const FOURCHARID s_kChartItems[T_MMC_SLOTS] = {FCID("CCHA"), FCID("CCH1")};
// Folders and files on a card.
const char* const s_kVendorFolder = "VENDOR";
const char* const s_kExchangeFolder = "TOLVIN";
const char* const s_kExchangeExtensions[] = {"YT", "YWR", "YIT"};

// The pointer is loaded once into a local, so the test and the call use the same value even if
// T_MMC_vSetSleep changes it in between.
void s_vSleep(U32 milliseconds) {
  void (*pfn)(U32) = s_pfnSleep.load();
  if (pfn != nullptr) {
    pfn(milliseconds);
  } else {
    L_CLOCK_Sleep(milliseconds);
  }
}

// The flag helpers below index the array without a check, so a slot number that comes from outside
// has to pass this test first.
bool s_bSlot(S32 slot) { return slot >= 0 && slot < T_MMC_SLOTS; }

U8 s_flags(S32 slot) { return s_sCardFlags[slot].load(); }
void s_vSet(S32 slot, U8 bits) { s_sCardFlags[slot].fetch_or(bits); }
// The complement is computed as an int, and the cast brings it back to one byte: for bits 0x08 the
// mask is 0xF7, which leaves the other seven bits alone.
void s_vClear(S32 slot, U8 bits) { s_sCardFlags[slot].fetch_and(static_cast<U8>(~bits)); }

// "/mnt/mmc<slot>/" + name into out; FALSE when it does not fit.
bool s_bCardPath(S32 slot, const char* name, char* out, size_t size) {
  // snprintf returns the length the full text needs without its terminator, so a length equal to
  // size is already cut short. Slot 0 with "VENDOR" gives "/mnt/mmc0/VENDOR", 16 characters, and
  // needs 17 bytes. After FALSE the buffer must not be used as a path.
  int length = snprintf(out, size, "/mnt/mmc%1d/%s", static_cast<int>(slot), name);
  return length >= 0 && static_cast<size_t>(length) < size;
}

bool s_bFolderExists(const char* path) {
  DIR* dir = HOSTFS_opendir(path);
  if (dir == nullptr) return false;
  closedir(dir);
  return true;
}

// The empty state of a slot: nothing mounted, write-protected for both reasons.
void s_vMarkEmpty(S32 slot) {
  // The write permission goes before the protection bits are set, so no thread finds the slot
  // writable between the two steps. The vendor bit is kept: 0x39 (writable, settled, present,
  // vendor) becomes 0x20 here and 0x26 after the next line.
  s_vClear(slot, CARD_FLAG_CARD_PRESENT | CARD_FLAG_HARDWARE_WP | CARD_FLAG_WRITE_ENABLED | CARD_FLAG_QUESTION_ASKED);
  s_vSet(slot, CARD_FLAG_HARDWARE_WP | CARD_FLAG_VENDOR_WP);
}

// Gives two answers: the result says whether a matching file was found, and pbFolder whether the
// folder could be opened at all. An empty folder therefore returns false with *pbFolder true.
bool s_bExchangeFilesOn(S32 slot, bool* pbFolder) {
  char folder[U_FILE_PATH_BLOCK];
  *pbFolder = false;
  if (!s_bCardPath(slot, s_kExchangeFolder, folder, sizeof folder)) return false;
  DIR* dir = HOSTFS_opendir(folder);
  if (dir == nullptr) return false;
  *pbFolder = true;
  bool found = false;
  while (struct dirent* entry = readdir(dir)) {
    for (const char* extension : s_kExchangeExtensions) {
      if (U_FILE_bCheckExtension(entry->d_name, extension)) found = true;
    }
    // Leaves the outer loop rather than returning, so the directory is closed on this path too.
    if (found) break;
  }
  closedir(dir);
  return found;
}

// The first call shows the notice and starts its timer. Further calls while it is up only give it
// a full period again, so two chart cards in a row do not raise it twice.
void s_vShowVendorNotice(void) {
  if (!s_bWarningMsgDisplayed.load()) {
    if (s_pVendorMsgTimer != nullptr) L_TIMER_Start(s_pVendorMsgTimer, s_kVendorNoticeMs, 0, SEMA_TIMER_VENDOR_MSG);
    T_MMC_vShowCardWarning();
    s_bWarningMsgDisplayed.store(true);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    // Resets an expiry that was signalled but not yet handled; otherwise the main loop would take
    // down the notice that is being prolonged here.
    L_SEMA_SetPending(SEMA_TIMER_VENDOR_MSG);
    if (s_pVendorMsgTimer != nullptr) L_TIMER_Start(s_pVendorMsgTimer, s_kVendorNoticeMs, 0, SEMA_TIMER_VENDOR_MSG);
  }
}

// A card has been mounted in the slot: its flags, the follow-up checks, the published state.
void s_vAcceptCard(S32 slot) {
  log_me("[%d]%s: card remounted as MSDOS", __LINE__, "T_MMC_bInitMMC");
  s_vSet(slot, CARD_FLAG_CARD_PRESENT);
  if (!DD_SD_bIsHardwareWriteEnabled(static_cast<FS_U32>(slot))) {
    // A write-protected card keeps bCardVendor from before.
    s_vSet(slot, CARD_FLAG_HARDWARE_WP);
    s_vClear(slot, CARD_FLAG_WRITE_ENABLED);
  } else {
    s_vClear(slot, CARD_FLAG_HARDWARE_WP);
    char vendor[U_FILE_PATH_BLOCK];
    if (s_bCardPath(slot, s_kVendorFolder, vendor, sizeof vendor) && s_bFolderExists(vendor)) {
      s_vSet(slot, CARD_FLAG_CARD_VENDOR | CARD_FLAG_QUESTION_ASKED);
    } else {
      s_vClear(slot, CARD_FLAG_CARD_VENDOR);
    }
    // From the empty state 0x06, a card that can be written ends at 0x11 (present, writable), or
    // at 0x39 with the vendor folder, as the question then counts as settled too.
    s_vClear(slot, CARD_FLAG_VENDOR_WP);
    s_vSet(slot, CARD_FLAG_WRITE_ENABLED);
  }

  U32 state = 0;
  BOOLEAN valid = FALSE;
  bool bChecks = H_DATABASE_bFetchU32(FCID("CCST"), &state, &valid, nullptr) != FALSE;
  if (bChecks) {
    // The updating state is not kept, because the software update restores the saved value and
    // would otherwise put back its own passing state.
    if (state != STATE_UPDATING_CODE) s_eSystemState.store(state);
    // In these three states only the profile step is left out; the update steps below still run.
    // The profile step is also left out when "CCST" cannot be read.
    if (state == STATE_BURN_IN || state == STATE_DIAGNOSTIC || state == STATE_INLINE_TEST) bChecks = false;
  }
  // Read after the flags are settled. On a write-protected card the bit can still come from an
  // earlier card in this slot.
  const bool bVendor = (s_flags(slot) & CARD_FLAG_CARD_VENDOR) != 0;
  if (bChecks && !bVendor) {
    T_MMC_vHandleProfile(slot, (s_flags(slot) & CARD_FLAG_WRITE_ENABLED) != 0 ? TRUE : FALSE);
  }
  if (U_WSTRING_bIsUnicodeLanguage() && bVendor) s_vShowVendorNotice();
  // This call can run T_MMC_vShutdown before it returns, so everything after it depends on the
  // test of s_bShutDown.
  T_MMC_vUpdateFlash(slot);
  if (s_bShutDown.load()) {
    // A shutdown came during the update question and unmounted the card: it is not published.
    s_vMarkEmpty(slot);
    return;
  }
  U_MOVINAND_bUpdateMoviNAND(slot);

  // Navigation exchange files on a card inserted while the unit runs.
  if (!s_bSDcardInitCheck.load()) {
    bool bFolder = false;
    bool bFiles = s_bExchangeFilesOn(slot, &bFolder);
    if (bFolder) s_vSleep(s_kSettleMs);
    if (bFiles) {
      // "INIP" is written by the first navigation: absent, no navigation is in progress.
      U32 navigating = 0;
      H_DATABASE_bFetchU32(FCID("INIP"), &navigating, nullptr, nullptr);
      if (navigating == 0) {
        T_NAV_DATA_vImportFromMMC(slot);
      } else {
        T_MMC_vShowImportNotice();
      }
    }
  }

  // Published only after the flags and checks are done, so a task that reacts to the item finds
  // the slot's flags already settled.
  H_DATABASE_bUpdateValueBoolean(s_kPresentItems[slot], TRUE, P_NORMAL);
  T_MMC_vInvalidateThumbnailList();
  H_DATABASE_bUpdateValueU32(FCID("CBMI"), 0, P_NORMAL);
  log_me("[%d]%s: CBMI to 0, CSD%d to TRUE", __LINE__, "T_MMC_vHandleTimer", static_cast<int>(slot));
}

// Cmd decides which message type the block is cast to, which works because those types begin with
// the generic header. Branches end with break, not return, so the block reaches H_MEMORY_vDumpMail
// at the end.
void s_vHandleMessage(GENERIC_MESSAGE* message) {
  switch (message->Cmd) {
    case CMD_ID_SHUTDOWN: T_MMC_vShutdown(); break;
    case CMD_ID_NEW_DATA: {
      auto* notice = reinterpret_cast<MESSAGE_NEW_DATA*>(message);
      // Once an image with another version has been examined, whether from a card or from
      // the download folder, later announcements are not examined again in this run.
      if (notice->FourCharId == FCID("DLUA") && !T_MMC_bUpdateQueried()) {
        log_me("\x1b[31;5m Calling T_MMC_vUpdateFlash(10) \x1b[0m");
        T_MMC_vUpdateFlash(10);
        // Written back without a notice to this task: its own write is no new download, and
        // examining again would show an image of the running version a second time.
        H_DATABASE_bUpdateValueU32Except(FCID("DLUA"), FALSE, P_NORMAL, M_MMC);
      }
      break;
    }
    case CMD_ID_KEY_CHANGE: T_MMC_vHandleStatusKey(reinterpret_cast<MSG_KEY_CHANGE*>(message)); break;
    case CMD_ID_EXPORT_NAV_DATA:
      H_DATABASE_bUpdateValueBoolean(FCID("CSNE"), TRUE, P_NORMAL);
      T_NAV_DATA_vExportAllTracksWaypointsRoutes();
      break;
    case CMD_ID_SCREEN_DUMP: T_MMC_vScreenDump(reinterpret_cast<MSG_GET_SCREEN_DUMP*>(message)); break;
    case CMD_ID_LOAD_BMP: {
      auto* load = reinterpret_cast<MSG_LOAD_BITMAP*>(message);
      T_MMC_vReadBMP16(load->pFileName, load->pBitmap, load->u32RequestID, load->pu32LatestRequestID);
      SEMA sema = message->msghdr.sema;
      if (sema != 0) {
        // The semaphore is taken out of the message before it is signalled, so nothing later finds
        // it there again. The signal comes after the read has returned, so a waiting sender does
        // not look at the bitmap too early; 0 means that nobody waits.
        message->msghdr.sema = 0;
        L_SEMA_Signal(sema);
      }
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    }
    case CMD_ID_DELETE_IMAGE: T_MMC_vDeleteImage(message); break;
    case CMD_ID_LOAD_THUMBNAIL: T_MMC_vLoadThumbnail(message); break;
    case CMD_ID_LOAD_RECORDING: T_MMC_vLoadRecording(message); break;
    case CMD_ID_LOAD_SHOALCRAFT_IMAGE:
      L_MUTEX_LockWait(RES_CHART_IMAGES);
      T_MMC_vReadShoalcraftBMP(reinterpret_cast<MSG_LOAD_SHOALCRAFT_IMAGE*>(message)->pBitmap);
      // Unlocked before the view is signalled, so a redraw that needs the chart images does not
      // find the lock still held here.
      L_MUTEX_Unlock(RES_CHART_IMAGES);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case CMD_ID_EXPORT_SELECTED_NAV_DATA: T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(); break;
    case CMD_ID_VECTRO_SCREENSHOT: T_MMC_vVectroScreenshot(reinterpret_cast<MSG_VECTRO_SCREENSHOT*>(message)); break;
    default: break;
  }
  H_MEMORY_vDumpMail(message);
}

// Fills a volume record from statvfs; raw: block counts, else KB.
BOOLEAN s_bVolumeInfo(const char* path, VOL_INFO* pVolInfo, bool bRaw) {
  if (pVolInfo == nullptr) return FALSE;
  // Cleared before the path is tested, so a caller gets zeros, not old values, when the call
  // fails.
  memset(pVolInfo, 0, sizeof *pVolInfo);
  struct statvfs st;
  if (path == nullptr || HOSTFS_statvfs(path, &st) != 0) return FALSE;
  U32 blockSize = static_cast<U32>(st.f_bsize);
  pVolInfo->u32BytesPerBlock = blockSize;
  U32 blocks = static_cast<U32>(st.f_blocks);
  U32 freeBlocks = static_cast<U32>(st.f_bfree);
  if (bRaw) {
    pVolInfo->u32TotalKB = blocks;
    pVolInfo->u32FreeKB = freeBlocks;
  } else if (blockSize % 1024 == 0) {
    // Multiplying by the KB in a block keeps the product small: 1,000,000 blocks of 32768 bytes
    // give 1,000,000 * 32 = 32,000,000 KB, while the same size in bytes would not fit in 32 bits.
    // A block size of 0 also comes here, gives zeros and is reported as FALSE below.
    pVolInfo->u32TotalKB = blocks * (blockSize / 1024);
    pVolInfo->u32FreeKB = freeBlocks * (blockSize / 1024);
  } else {
    pVolInfo->u32TotalKB = (blocks * blockSize) >> 10;
    pVolInfo->u32FreeKB = (freeBlocks * blockSize) >> 10;
  }
  return blockSize != 0 ? TRUE : FALSE;
}

// The first listed folder that exists on the slot, as a new path block; null when none.
char* s_pcExistingFolder(S32 slot, char** pcDirList) {
  // The order of the list is the order of preference within the slot. A name whose path would not
  // fit is passed over, and the search goes on with the next.
  for (char** name = pcDirList; *name != nullptr; name++) {
    char path[U_FILE_PATH_BLOCK];
    if (!s_bCardPath(slot, *name, path, sizeof path)) continue;
    if (s_bFolderExists(path)) {
      char* root = U_FILE_psCreateDeviceName("mmc", slot);
      if (root == nullptr) return nullptr;
      char* result = U_FILE_psComposeFileName(root, *name);
      H_MEMORY_vFree(root);
      return result;
    }
  }
  return nullptr;
}

// Creates the first listed folder on the slot; the new path block, null when it fails.
char* s_pcCreateFolder(S32 slot, char** pcDirList) {
  char* root = U_FILE_psCreateDeviceName("mmc", slot);
  if (root == nullptr) return nullptr;
  char* path = U_FILE_psComposeFileName(root, pcDirList[0]);
  H_MEMORY_vFree(root);
  if (path == nullptr) return nullptr;
  if (HOSTFS_mkdir(path, 0777) != 0) {
    H_MEMORY_vFree(path);
    return nullptr;
  }
  return path;
}

}  // namespace

SAVE_STATUS T_MMC_eGetStatus(void) { return s_eSuccess.load(); }
void T_MMC_vSetStatus(SAVE_STATUS eStatus) { s_eSuccess.store(eStatus); }

CARD_FLAGS T_MMC_u8CardFlags(S32 s32Slot) { return s_bSlot(s32Slot) ? s_flags(s32Slot) : 0; }
void T_MMC_vSetCardFlags(S32 s32Slot, U8 u8Bits) {
  if (s_bSlot(s32Slot)) s_vSet(s32Slot, u8Bits);
}
void T_MMC_vClearCardFlags(S32 s32Slot, U8 u8Bits) {
  if (s_bSlot(s32Slot)) s_vClear(s32Slot, u8Bits);
}
U32 T_MMC_u32SavedSystemState(void) { return s_eSystemState.load(); }

void T_MMC_vSetSleep(void (*pfnSleep)(U32 milliseconds)) { s_pfnSleep.store(pfnSleep); }

// Leaves the timers, the polling switch and the sleep function as they are. The flag bytes become
// 0, not the protected empty state; the next poll brings that about through s_vMarkEmpty.
void T_MMC_vResetState(void) {
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) s_sCardFlags[slot].store(0);
  s_s32MapwrightDevice.store(-1);
  s_eSuccess.store(BUSY);
  s_bSDcardInitCheck.store(true);
  s_eSystemState.store(0);
  s_bWarningMsgDisplayed.store(false);
  s_bShutDown.store(false);
}

void T_MMC_vHandleTimer(void) {
  for (S32 slot = 0; slot < T_MMC_SLOTS && !s_bShutDown.load(); slot++) {
    if ((s_flags(slot) & CARD_FLAG_CARD_PRESENT) != 0) {
      // The slot was occupied and still is: nothing to do, so the follow-up checks run once for
      // each insertion and not at each poll.
      if (DD_SD_bIsCardPresent(static_cast<FS_U32>(slot))) continue;
      // The card is gone.
      s_vMarkEmpty(slot);
      H_DATABASE_bUpdateValueBoolean(s_kPresentItems[slot], FALSE, P_NORMAL);
      H_DATABASE_bUpdateValueVoidPointer(s_kChartItems[slot], nullptr, P_NORMAL);
      T_MMC_vInvalidateThumbnailList();
      // The pause lies between announcing the removal and unmounting, which gives tasks that react
      // to the items time to let go of the card.
      s_vSleep(s_kSettleMs);
      DD_SD_vUmount(static_cast<U32>(slot));
      continue;
    }
    s_vMarkEmpty(slot);
    // A card that cannot be mounted leaves the slot in its empty state, and the next poll tries it
    // again.
    if (!DD_SD_bInitCard(static_cast<FS_U32>(slot))) continue;
    s_vAcceptCard(slot);
  }
  // Cleared after the loop, not inside it, so that in the first poll a card in slot 1 counts as
  // present from the start just as one in slot 0 does.
  s_bSDcardInitCheck.store(false);
}

void T_MMC_vShutdown(void) {
  // The exchange hands the timer to one caller only, so a second shutdown finds null and does not
  // release it again.
  if (TIMER_INFO* timer = s_pTimer.exchange(nullptr)) {
    L_TIMER_Stop(timer);
    L_TIMER_Release(timer);
  }
  s_bPolling.store(false);
  s_bShutDown.store(true);
  L_SEMA_SetPending(SEMA_TIMER_MMC);
  // The log is closed before the unmounts, as a file still open on a volume would stand in the way
  // of unmounting it.
  U_LIVEMAPPER_bCloseLog();
  DD_SD_vUmount(0);
  DD_SD_vUmount(1);
}

BOOLEAN T_MMC_bIsShutDown(void) { return s_bShutDown.load() ? TRUE : FALSE; }

void T_MMC_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_MMC_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A true result is taken to mean that the item already existed, so another task holds this
  // mailbox entry, and the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), static_cast<U32>(M_MMC), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the MMC Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    H_DATABASE_bUpdateEverythingBoolean(s_kPresentItems[slot], FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingVoidPointer(s_kChartItems[slot], nullptr, P_NORMAL, D_POINTER, nullptr,
                                            DB_NEVER_EXPIRES);
  }
  // The expiry only signals a semaphore, and the poll runs on this same thread, so it cannot start
  // before the setup below is finished and the loop is waiting.
  s_pTimer.store(L_TIMER_Start(L_TIMER_Allocate(), 2, 0, SEMA_TIMER_MMC));
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    s_vClear(slot, CARD_FLAG_WRITE_ENABLED | CARD_FLAG_QUESTION_ASKED | CARD_FLAG_CARD_PRESENT);
    s_vSet(slot, CARD_FLAG_HARDWARE_WP | CARD_FLAG_VENDOR_WP);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("CTCU"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
  s_pVendorMsgTimer = L_TIMER_Allocate();
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSNE"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(FCID("DLUA"), M_MMC, TRUE, FALSE, FALSE);
  s_bPolling.store(true);
  // The list ends with 0, so a new semaphore goes before it and needs a branch of its own in the
  // loop.
  const SEMA waitList[] = {SEMA_MBOX_MMC, SEMA_TIMER_MMC, SEMA_TIMER_VENDOR_MSG, 0};
  for (;;) {
    SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired == SEMA_MBOX_MMC) {
      while (void* message = L_MBOX_Receive(M_MMC)) s_vHandleMessage(static_cast<GENERIC_MESSAGE*>(message));
    } else if (fired == SEMA_TIMER_MMC) {
      // A wake-up after shutdown still ends the wait but mounts nothing, because T_MMC_vShutdown
      // has switched polling off.
      if (s_bPolling.load()) T_MMC_vHandleTimer();
    } else if (fired == SEMA_TIMER_VENDOR_MSG) {
      T_MMC_vRemoveCardWarning();
      // With the flag down, the next chart card shows the notice again instead of only restarting
      // its timer.
      s_bWarningMsgDisplayed.store(false);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
  }
}

BOOLEAN T_MMC_bDeviceSpaceCheck(int nDeviceIndex, U32* pu32SizeList) {
  if (!s_bSlot(nDeviceIndex)) return FALSE;
  char root[16];
  snprintf(root, sizeof root, "/mnt/mmc%1d/", nDeviceIndex);
  struct statvfs st;
  if (HOSTFS_statvfs(root, &st) != 0 || st.f_bsize == 0) return FALSE;
  // Starts at 1 to keep one block beyond the data, and each size is rounded up to whole blocks.
  // With 4096-byte blocks, sizes 5000 and 4096 need 1 + 2 + 1 = 4 free blocks. The sum is 64 bits
  // wide, so rounding up a size near the 32-bit limit does not wrap. Without a list one free block
  // is enough.
  U64 needed = 1;
  if (pu32SizeList != nullptr) {
    for (U32* size = pu32SizeList; *size != 0; size++) needed += (static_cast<U64>(*size) + st.f_bsize - 1) / st.f_bsize;
  }
  return static_cast<U64>(st.f_bfree) >= needed ? TRUE : FALSE;
}

// Works in passes from the least to the most intrusive choice, each going through both slots
// before the next begins. An existing folder on slot 1 thus wins over creating one on slot 0.
char* T_MMC_pcDeviceMakeDirectory(char** pcDirList, U32* pu32SizeList) {
  // The caller sets its own status: a status shown on screen is left alone here.
  if (pcDirList == nullptr || pcDirList[0] == nullptr) return nullptr;
  const S32 reserved = s_s32MapwrightDevice.load();
  bool candidate[T_MMC_SLOTS];
  bool vendor[T_MMC_SLOTS];
  bool any = false;
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    U8 flags = s_flags(slot);
    // A card qualifies if it is writable, or if it is an unprotected chart card whose question is
    // still open. Flags 0x11 pass by the first rule and 0x34 by the second; 0x16 fails, being
    // write-protected by hardware.
    candidate[slot] = (flags & CARD_FLAG_CARD_PRESENT) != 0 &&
                      ((flags & CARD_FLAG_WRITE_ENABLED) != 0 ||
                       ((flags & CARD_FLAG_HARDWARE_WP) == 0 && (flags & CARD_FLAG_CARD_VENDOR) != 0 &&
                        (flags & CARD_FLAG_QUESTION_ASKED) == 0));
    // The space test comes after the flag test, so an empty slot is never asked for its volume
    // data.
    if (pu32SizeList != nullptr && candidate[slot] && !T_MMC_bDeviceSpaceCheck(slot, pu32SizeList)) candidate[slot] = false;
    if (candidate[slot]) {
      s_vSet(slot, CARD_FLAG_WRITE_CANDIDATE);
    } else {
      s_vClear(slot, CARD_FLAG_WRITE_CANDIDATE);
    }
    vendor[slot] = (flags & CARD_FLAG_CARD_VENDOR) != 0;
    any = any || candidate[slot];
  }
  if (!any) return nullptr;
  // Ordinary cards first, the reserved chart slot avoided: an existing folder, then a new one.
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    if (slot == reserved || !candidate[slot] || vendor[slot]) continue;
    if (char* path = s_pcExistingFolder(slot, pcDirList)) return path;
  }
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    if (slot == reserved || !candidate[slot] || vendor[slot]) continue;
    // A failed creation does not end the search: the next slot is tried, then the wider passes.
    if (char* path = s_pcCreateFolder(slot, pcDirList)) return path;
  }
  // Then any writable card, chart cards included.
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    // The reserved slot is allowed here. The write bit is required afresh, which leaves chart
    // cards with an open question to the last pass.
    if (!candidate[slot] || (s_flags(slot) & CARD_FLAG_WRITE_ENABLED) == 0) continue;
    if (char* path = s_pcExistingFolder(slot, pcDirList)) return path;
  }
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    if (!candidate[slot] || (s_flags(slot) & CARD_FLAG_WRITE_ENABLED) == 0) continue;
    if (char* path = s_pcCreateFolder(slot, pcDirList)) return path;
  }
  // Last, a chart card whose question is not settled is switched to writable.
  for (S32 slot = 0; slot < T_MMC_SLOTS; slot++) {
    if (slot == reserved) {
      if (slot == 1) return nullptr;
      continue;
    }
    U8 flags = s_flags(slot);
    if (!candidate[slot] || !vendor[slot] || (flags & CARD_FLAG_HARDWARE_WP) != 0 || (flags & CARD_FLAG_QUESTION_ASKED) != 0) {
      continue;
    }
    // Settles the question together with the permission, so this card counts as an ordinary
    // writable chart card next time: 0x74 becomes 0x7D, and 0x79 once the vendor protection is
    // cleared. The flags stay this way even if creating the folder fails.
    s_vSet(slot, CARD_FLAG_WRITE_ENABLED | CARD_FLAG_QUESTION_ASKED);
    s_vClear(slot, CARD_FLAG_VENDOR_WP);
    return s_pcCreateFolder(slot, pcDirList);
  }
  return nullptr;
}

BOOLEAN T_MMC_bIsCardWriteable(S32 s32Device) {
  return (s_bSlot(s32Device) && (s_flags(s32Device) & CARD_FLAG_WRITE_ENABLED) != 0) ? TRUE : FALSE;
}

int T_MMC_vMapwrightDevice(void) { return s_s32MapwrightDevice.load(); }
// Only drops the reservation; no slot's write flag changes here.
void T_MMC_vEnableMMCWrite(void) { s_s32MapwrightDevice.store(-1); }
// Device index and slot number are the same thing, so this is merely a range check, with -1 for an
// index outside it.
int T_MMC_vFindMMCSlot(int nDeviceIndex) { return s_bSlot(nDeviceIndex) ? nDeviceIndex : -1; }
CARD_PRESENT T_MMC_eReadMMCCardType(int nDeviceIndex) {
  return s_bSlot(nDeviceIndex) ? DD_SD_eReadCardType(static_cast<U32>(nDeviceIndex)) : NO_CARD_PRESENT;
}

BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(int nDeviceIndex, VOL_INFO* pVolInfo) {
  // A bad index is passed on as a null path, so the record is still cleared before FALSE is
  // returned.
  if (!s_bSlot(nDeviceIndex)) return s_bVolumeInfo(nullptr, pVolInfo, false);
  char root[16];
  snprintf(root, sizeof root, "/mnt/mmc%1d/", nDeviceIndex);
  return s_bVolumeInfo(root, pVolInfo, false);
}
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* pcDevice, VOL_INFO* pVolInfo) {
  return s_bVolumeInfo(pcDevice, pVolInfo, false);
}
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(int nDeviceIndex, VOL_INFO* pVolInfo) {
  if (!s_bSlot(nDeviceIndex)) return s_bVolumeInfo(nullptr, pVolInfo, true);
  char root[16];
  snprintf(root, sizeof root, "/mnt/mmc%1d/", nDeviceIndex);
  return s_bVolumeInfo(root, pVolInfo, true);
}
// The raw form leaves the scaling to the caller: 1000 blocks of 4096 bytes are reported as 1000
// here and as 4000 by the KB form.
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* pcDevice, VOL_INFO* pVolInfo) {
  return s_bVolumeInfo(pcDevice, pVolInfo, true);
}
