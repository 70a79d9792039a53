// The host's SD card slots.
#include "board/host/sd_slots.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "board/host/hostctl.h"
#include "core/service/log_me.h"

namespace {

constexpr U32 s_kSlots = 2;
// Slot 1 is controller mmc2 and block device 2, not 1, so a slot number must go through these
// tables to become a path.
const char* const s_kHosts[s_kSlots] = {"mmc0", "mmc2"};
const int s_kBlockNumbers[s_kSlots] = {0, 2};

std::mutex s_mutex;
// Guarded by s_mutex. True means media is attached, and the slot must be emptied before it takes
// another card.
bool s_bHolds[s_kSlots] = {false, false};
std::once_flag s_startOnce;

std::string s_unitHostDir(U32 slot) { return std::string("/sys/class/mmc_host/") + s_kHosts[slot]; }
std::string s_unitCardDir(U32 slot) { return s_unitHostDir(slot) + "/" + s_kHosts[slot] + ":0001"; }
// Slot 1 gives /dev/mmcblk2 for the whole card and /dev/mmcblk2p1 for its partition.
std::string s_unitDevice(U32 slot, bool partition) {
  return "/dev/mmcblk" + std::to_string(s_kBlockNumbers[slot]) + (partition ? "p1" : "");
}

// The host path of a unit path; empty when it does not resolve.
std::string s_host(const std::string& unit) {
  char host[PATH_MAX];
  return HOSTFS_bResolve(unit.c_str(), host, sizeof host) ? std::string(host) : std::string();
}

bool s_bMakeFolders(const std::string& unit) {
  std::string host = s_host(unit);
  std::error_code error;
  if (host.empty()) return false;
  std::filesystem::create_directories(host, error);
  // create_directories returns false for folders that exist already, so the outcome is judged by
  // what is there now.
  return std::filesystem::is_directory(host, error);
}

bool s_bWriteFile(const std::string& unit, const char* text) {
  FILE* file = HOSTFS_fopen(unit.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = fputs(text, file) >= 0;
  // fclose comes first so that it runs whatever fputs answered; it also reports text that could
  // not be flushed.
  return fclose(file) == 0 && ok;
}

// Decimal digits only, at most max.
bool s_bNumber(const char* text, U64 max, U64* value) {
  if (text == nullptr || *text == '\0') return false;
  U64 result = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return false;
    result = result * 10 + static_cast<U64>(*p - '0');
    // Checked after each digit, so a long string is refused before the result can wrap round to a
    // small number. With max 1, "1" and "01" pass while "2" and "10" fail.
    if (result > max) return false;
  }
  *value = result;
  return true;
}

bool s_bSlotWord(const char* text, U32* slot) {
  U64 value = 0;
  if (!s_bNumber(text, s_kSlots - 1, &value)) return false;
  *slot = static_cast<U32>(value);
  return true;
}

// Options are read into a card that starts zeroed, so one that is not given leaves 0 or FALSE in
// its field; of a repeated option the last counts. A bad option ends the verb before the slot is
// touched.
BOOLEAN s_bVerbSd(int argc, char* argv[]) {
  if (argc >= 3 && strcmp(argv[1], "insert") == 0) {
    U32 slot = 0;
    if (!s_bSlotWord(argv[2], &slot) || argc < 4) {
      log_me("host control: sd insert needs a slot 0 or 1 and a folder");
      return FALSE;
    }
    SD_SLOT_CARD card = {};
    for (int i = 4; i < argc; i++) {
      U64 value = 0;
      if (strcmp(argv[i], "ro") == 0) {
        card.bReadOnly = TRUE;
      } else if (strcmp(argv[i], "nopart") == 0) {
        card.bNoPartition = TRUE;
      } else if (strncmp(argv[i], "size=", 5) == 0 && s_bNumber(argv[i] + 5, 1ULL << 40, &value) && value > 0) {
        card.volume.u64SizeKB = value;
      } else if (strncmp(argv[i], "free=", 5) == 0 && s_bNumber(argv[i] + 5, 1ULL << 40, &value)) {
        card.volume.u64FreeKB = value;
      } else if (strncmp(argv[i], "bs=", 3) == 0 && s_bNumber(argv[i] + 3, 1U << 20, &value) && value > 0) {
        card.volume.u32BlockSize = static_cast<U32>(value);
      } else {
        // Numbers out of range land here as well: size=0, bs=0 or a bs above 1048576. free=0 is
        // accepted.
        log_me("host control: sd insert: bad option %s", argv[i]);
        return FALSE;
      }
    }
    return SD_SLOTS_bInsert(slot, argv[3], &card);
  }
  if (argc == 3 && strcmp(argv[1], "remove") == 0) {
    U32 slot = 0;
    if (!s_bSlotWord(argv[2], &slot)) {
      log_me("host control: sd remove needs a slot 0 or 1");
      return FALSE;
    }
    return SD_SLOTS_bRemove(slot);
  }
  log_me("host control: sd insert SLOT DIR [ro] [nopart] [size=KB] [free=KB] [bs=BYTES] | sd remove SLOT");
  return FALSE;
}

}  // namespace

void SD_SLOTS_vStart(void) {
  std::call_once(s_startOnce, [] {
    const std::string folders[] = {"/dev", "/mnt/mmc0", "/mnt/mmc1", s_unitHostDir(0), s_unitHostDir(1)};
    for (const std::string& folder : folders) {
      if (!s_bMakeFolders(folder)) log_me("sd slots: cannot create %s", folder.c_str());
    }
    HOSTCTL_vRegisterVerb("sd", s_bVerbSd);
  });
}

BOOLEAN SD_SLOTS_bInsert(U32 u32Slot, const char* hostDir, const SD_SLOT_CARD* pCard) {
  if (u32Slot >= s_kSlots || hostDir == nullptr) {
    log_me("sd slots: no slot %u", u32Slot);
    return FALSE;
  }
  char absolute[PATH_MAX];
  struct stat st;
  // realpath turns a relative folder into an absolute one, so the attachment does not depend on a
  // later change of the working directory.
  if (realpath(hostDir, absolute) == nullptr || stat(absolute, &st) != 0 || !S_ISDIR(st.st_mode)) {
    log_me("sd slots: %s is not a folder", hostDir);
    return FALSE;
  }
  SD_SLOT_CARD card = pCard != nullptr ? *pCard : SD_SLOT_CARD{};
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_bHolds[u32Slot]) {
    log_me("sd slots: slot %u holds a card", u32Slot);
    return FALSE;
  }
  // The card's sysfs entries first, then its media, then the device files the watcher sees.
  const std::string cardDir = s_unitCardDir(u32Slot);
  const std::string block = cardDir + "/block/mmcblk" + std::to_string(s_kBlockNumbers[u32Slot]);
  // A failure here leaves the slot unmarked and no media attached, so the insert can be tried
  // again.
  if (!s_bMakeFolders(block) || !s_bWriteFile(cardDir + "/type", "SD")) {
    log_me("sd slots: cannot create %s", cardDir.c_str());
    return FALSE;
  }
  // The whole card and its partition are both attached to the same host folder.
  HOSTFS_vAttachMedia(s_unitDevice(u32Slot, false).c_str(), absolute, card.bReadOnly, &card.volume);
  if (!card.bNoPartition) HOSTFS_vAttachMedia(s_unitDevice(u32Slot, true).c_str(), absolute, card.bReadOnly, &card.volume);
  bool ok = s_bWriteFile(s_unitDevice(u32Slot, false), "");
  if (ok && !card.bNoPartition) ok = s_bWriteFile(s_unitDevice(u32Slot, true), "");
  if (!ok) log_me("sd slots: cannot create the device files of slot %u", u32Slot);
  // Marked even when a device file failed: the media is attached by now, and SD_SLOTS_bRemove,
  // which detaches it, refuses an unmarked slot.
  s_bHolds[u32Slot] = true;
  return ok ? TRUE : FALSE;
}

BOOLEAN SD_SLOTS_bRemove(U32 u32Slot) {
  if (u32Slot >= s_kSlots) {
    log_me("sd slots: no slot %u", u32Slot);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!s_bHolds[u32Slot]) {
    log_me("sd slots: slot %u is empty", u32Slot);
    return FALSE;
  }
  std::error_code error;
  std::string cardDir = s_host(s_unitCardDir(u32Slot));
  // Skipped when the path did not resolve. The controller's own folder above it stays for the next
  // card.
  if (!cardDir.empty()) std::filesystem::remove_all(cardDir, error);
  // The partition's names are cleared even for a card inserted with nopart, as the slot keeps no
  // record of that. The device files go before the media, the reverse of the insert.
  HOSTFS_unlink(s_unitDevice(u32Slot, true).c_str());
  HOSTFS_unlink(s_unitDevice(u32Slot, false).c_str());
  HOSTFS_vDetachMedia(s_unitDevice(u32Slot, true).c_str());
  HOSTFS_vDetachMedia(s_unitDevice(u32Slot, false).c_str());
  s_bHolds[u32Slot] = false;
  return TRUE;
}

BOOLEAN SD_SLOTS_bHoldsCard(U32 u32Slot) {
  std::lock_guard<std::mutex> lock(s_mutex);
  // The range test stands before the array access, so a slot number past the last answers FALSE.
  return (u32Slot < s_kSlots && s_bHolds[u32Slot]) ? TRUE : FALSE;
}
