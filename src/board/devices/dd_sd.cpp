// SD card driver.
#include "board/devices/dd_sd.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"

namespace {

// Indexed by slot, not by the host's number: slot 1 belongs to host "mmc2". The watcher thread
// does not touch these records.
SD_STATUS s_sSDStatus[DD_SD_SLOTS];
pthread_t s_hw_thread{};
std::atomic<bool> s_bThreadStarted{false};
std::atomic<U32> s_u32WatcherSignals{0};
// Null means the real clock; otherwise every wait in this driver goes to the stored function.
std::atomic<void (*)(U32)> s_pfnSleep{nullptr};

const char* const s_kHostNames[DD_SD_SLOTS] = {"mmc0", "mmc2"};
constexpr int s_kMountTries = 3;
// Only a busy mount point uses up these tries; another error ends the unmount at once.
constexpr int s_kUmountTries = 5;
constexpr U32 s_kMountRetryMs = 1000;
constexpr U32 s_kCardSettleMs = 2000;
// inotify: the creation and deletion of files in "/dev".
constexpr U32 s_kWatchMask = IN_CREATE | IN_DELETE;
static_assert(s_kWatchMask == 0x300);
constexpr size_t s_kEventHeader = 16;
// The event walk reads header fields at fixed byte offsets, so a different layout must stop the
// build.
static_assert(sizeof(struct inotify_event) == s_kEventHeader);

void s_vSleep(U32 milliseconds) {
  void (*pfn)(U32) = s_pfnSleep.load();
  if (pfn != nullptr) {
    pfn(milliseconds);
  } else {
    L_CLOCK_Sleep(milliseconds);
  }
}

SD_STATUS* s_pSlot(U32 slot) { return slot < DD_SD_SLOTS ? &s_sSDStatus[slot] : nullptr; }

// The caller has checked the slot. Absent and read-only are the starting values, so a slot does
// not count as writable before a mount has succeeded.
void s_vResetSlot(U32 slot) {
  SD_STATUS* status = &s_sSDStatus[slot];
  memset(status, 0, sizeof *status);
  snprintf(status->cDeviceName, sizeof status->cDeviceName, "%s", s_kHostNames[slot]);
  status->eCardPresent = NO_CARD_PRESENT;
  status->bReadOnly = 1;
}

// The caller has checked the slot. Makes up to five tries, one second apart, so a mount point that
// stays busy costs four seconds.
void s_vUmountPath(U32 slot) {
  char path[16];
  snprintf(path, sizeof path, "/mnt/mmc%d", static_cast<int>(slot));
  for (int retry = s_kUmountTries; retry >= 1; retry--) {
    int result = HOSTFS_umount(path);
    // errno is saved before the log call, which could change it.
    int error = result == 0 ? 0 : errno;
    log_me("pmp Unmounting %s, retry = %d, result = %d, error = %d, %s", path, retry, result, error, strerror(error));
    if (result == 0 || error != EBUSY) break;
    // No wait follows the last try.
    if (retry > 1) s_vSleep(s_kMountRetryMs);
  }
  // The record goes to absent and read-only whatever the unmount returned.
  s_sSDStatus[slot].eCardPresent = NO_CARD_PRESENT;
  s_sSDStatus[slot].bReadOnly = 1;
}

// One mount try of a device at the slot's mount point: read-write, then read-only when the
// card refuses writing. 0 on success (bReadOnly set), else the error number of the last try.
int s_iTryMount(const char* device, const char* point, BOOLEAN* pbReadOnly) {
  if (HOSTFS_mount(device, point, "msdos", 0, "check=r") == 0) {
    *pbReadOnly = 0;
    return 0;
  }
  int error = errno;
  // Only a refusal to write leads to the read-only try; any other error goes straight back to the
  // caller's retry loop.
  if (error != EROFS) return error;
  if (HOSTFS_mount(device, point, "msdos", MS_RDONLY, "check=r") == 0) {
    *pbReadOnly = 1;
    return 0;
  }
  return errno;
}

// Reads "mmcblk<N>" at the start of name: N when it has 1 to 9 digits, else -1.
int s_iBlockNumber(const char* name) {
  // Text after the digits is accepted, so "mmcblk0" and "mmcblk0p1" both give 0, while "mmcblk"
  // alone gives -1.
  if (strncmp(name, "mmcblk", 6) != 0) return -1;
  const char* p = name + 6;
  if (*p < '0' || *p > '9') return -1;
  long value = 0;
  for (int digits = 0; *p >= '0' && *p <= '9'; p++, digits++) {
    // Nine digits reach at most 999,999,999, which fits a 32-bit int; a tenth digit rejects the
    // name.
    if (digits == 9) return -1;
    value = value * 10 + (*p - '0');
  }
  return static_cast<int>(value);
}

// Runs on the watcher thread, so the settling wait also delays the reading of further events;
// inotify queues them meanwhile. It reports the change and leaves the mounting to other code.
void s_vWatcherChange(int slot, int number, U32 mask, void*) {
  (void)slot;
  log_me((mask & IN_CREATE) != 0 ? "PMP DD_SD inserting MMC %d" : "PMP DD_SD removing MMC %d", number);
  // The kernel finishes setting the card up meanwhile.
  s_vSleep(s_kCardSettleMs);
  // Counted before the signal, so a task woken by the semaphore already sees the new count.
  s_u32WatcherSignals++;
  L_SEMA_Signal(SEMA_TIMER_MMC);
}

// Does not return, and the watcher relies on that: it would otherwise go on with an invalid
// descriptor or watch.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

}  // namespace

// The thread starts once, but every call resets the slots and unmounts whatever is still mounted
// at their mount points.
void DD_SD_vInit(void) {
  bool expected = false;
  // The exchange succeeds for one caller only, even if two tasks arrive together.
  if (s_bThreadStarted.compare_exchange_strong(expected, true)) {
    s_hw_thread = L_UTILS_threadCreateSimpleThread("sd", DD_SD_vThread, nullptr);
  }
  for (U32 slot = 0; slot < DD_SD_SLOTS; slot++) {
    s_vResetSlot(slot);
    s_vUmountPath(slot);
  }
}

// Follows two directory levels: the host's directory holds a card entry such as "mmc0:0001", and
// that entry's "block" directory holds "mmcblk<N>". N goes to nLogicalID for the mount. Gives
// FALSE when either level is missing.
BOOLEAN DD_SD_vFindDevice(FS_U32 u32DeviceIndex) {
  SD_STATUS* status = s_pSlot(u32DeviceIndex);
  if (status == nullptr) return FALSE;
  // Fills in the host name when the slot has not been reset yet, so a lookup also works before
  // DD_SD_vInit.
  if (status->cDeviceName[0] == '\0') snprintf(status->cDeviceName, sizeof status->cDeviceName, "%s", s_kHostNames[u32DeviceIndex]);
  char hostDir[sizeof status->dir_name];
  snprintf(hostDir, sizeof hostDir, "/sys/class/mmc_host/%s", status->cDeviceName);
  DIR* dir = HOSTFS_opendir(hostDir);
  if (dir == nullptr) return FALSE;
  char prefix[sizeof status->cDeviceName + 1];
  // The colon separates card entries from the other names in the host's directory.
  snprintf(prefix, sizeof prefix, "%s:", status->cDeviceName);
  char card[sizeof status->cFullName] = {};
  while (struct dirent* entry = readdir(dir)) {
    // A card directory whose name does not fit the slot's record is not this board's card.
    if (strncmp(entry->d_name, prefix, strlen(prefix)) == 0 && strlen(entry->d_name) < sizeof card) {
      // Copied at once, because the entry belongs to the directory stream and is not valid after
      // closedir.
      memcpy(card, entry->d_name, strlen(entry->d_name) + 1);
      break;
    }
  }
  closedir(dir);
  if (card[0] == '\0') return FALSE;
  char cardDir[sizeof status->dir_name];
  int length = snprintf(cardDir, sizeof cardDir, "%s/%s", hostDir, card);
  // snprintf returns the length it needed, so a value at or above the size means the path was cut;
  // the record is left unchanged then.
  if (length < 0 || static_cast<size_t>(length) >= sizeof cardDir) return FALSE;
  snprintf(status->cFullName, sizeof status->cFullName, "%s", card);
  memcpy(status->dir_name, cardDir, static_cast<size_t>(length) + 1);

  char blockDir[sizeof status->dir_name + 8];
  snprintf(blockDir, sizeof blockDir, "%s/block", cardDir);
  dir = HOSTFS_opendir(blockDir);
  if (dir == nullptr) return FALSE;
  BOOLEAN found = FALSE;
  while (struct dirent* entry = readdir(dir)) {
    int number = s_iBlockNumber(entry->d_name);
    if (number >= 0) {
      // Stored because the block number is the kernel's choice and need not equal the slot number.
      status->nLogicalID = number;
      found = TRUE;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Looks the card up afresh each time and refreshes the slot's names; it does not consult
// eCardPresent.
BOOLEAN DD_SD_bIsCardPresent(FS_U32 u32DeviceIndex) { return DD_SD_vFindDevice(u32DeviceIndex); }

// Tries the first partition three times, then the whole device three times, for example
// "/dev/mmcblk0p1" and then "/dev/mmcblk0" at "/mnt/mmc0". Each failure is followed by a
// one-second wait, so a complete failure takes at least six seconds. The caller sets eCardPresent.
BOOLEAN DD_SD_bMount(int nBlockDeviceID, U32 u32DeviceIndex) {
  SD_STATUS* status = s_pSlot(u32DeviceIndex);
  if (status == nullptr || nBlockDeviceID < 0) return FALSE;
  LS_sync();
  char point[16];
  snprintf(point, sizeof point, "/mnt/mmc%1d", static_cast<int>(u32DeviceIndex));
  char device[32];
  // The first partition, quietly.
  snprintf(device, sizeof device, "/dev/mmcblk%1dp1", nBlockDeviceID);
  for (int attempt = 0; attempt < s_kMountTries; attempt++) {
    if (s_iTryMount(device, point, &status->bReadOnly) == 0) return TRUE;
    s_vSleep(s_kMountRetryMs);
  }
  // Cards without a partition table: the whole device.
  snprintf(device, sizeof device, "/dev/mmcblk%1d", nBlockDeviceID);
  for (int attempt = 0; attempt < s_kMountTries; attempt++) {
    int error = s_iTryMount(device, point, &status->bReadOnly);
    if (error == 0) return TRUE;
    log_me("pmp mount failed %d, %s", error, strerror(error));
    s_vSleep(s_kMountRetryMs);
  }
  return FALSE;
}

// The order matters: the lookup supplies the block number for the mount and the directory for the
// type read.
BOOLEAN DD_SD_bInitCard(FS_U32 u32DeviceIndex) {
  SD_STATUS* status = s_pSlot(u32DeviceIndex);
  if (status == nullptr) return FALSE;
  if (!DD_SD_vFindDevice(u32DeviceIndex)) return FALSE;
  if (!DD_SD_bMount(status->nLogicalID, u32DeviceIndex)) return FALSE;
  DD_SD_vFetchType(u32DeviceIndex);
  // Set after the type read, which marks the slot absent when the type cannot be opened; a mounted
  // card therefore still ends as present.
  status->eCardPresent = SD_CARD_PRESENT;
  return TRUE;
}

void DD_SD_vUmount(U32 u32DeviceIndex) {
  // The range is checked here because s_vUmountPath indexes the table directly.
  if (u32DeviceIndex < DD_SD_SLOTS) s_vUmountPath(u32DeviceIndex);
}

BOOLEAN DD_SD_bIsHardwareWriteEnabled(FS_U32 u32DeviceIndex) {
  SD_STATUS* status = s_pSlot(u32DeviceIndex);
  // The answer comes from how the last mount succeeded, read-write or read-only, and is FALSE
  // after a reset or an unmount.
  return (status != nullptr && status->bReadOnly == 0) ? TRUE : FALSE;
}

CARD_PRESENT DD_SD_eReadCardType(U32 id) {
  SD_STATUS* status = s_pSlot(id);
  // Returns the recorded state without probing the card.
  return status != nullptr ? status->eCardPresent : NO_CARD_PRESENT;
}

// Needs the directory that DD_SD_vFindDevice stored. The type text is only logged, not kept.
void DD_SD_vFetchType(U32 u32DeviceIndex) {
  SD_STATUS* status = s_pSlot(u32DeviceIndex);
  if (status == nullptr) return;
  char path[sizeof status->dir_name + 8];
  snprintf(path, sizeof path, "%s/type", status->dir_name);
  int fd = HOSTFS_open(path, O_RDONLY);
  if (fd == -1) {
    status->eCardPresent = NO_CARD_PRESENT;
    return;
  }
  // Five characters plus a zero that is never overwritten, so the text is terminated even after a
  // short or failed read.
  char text[6] = {};
  ssize_t n = read(fd, text, 5);
  (void)n;
  HOSTFS_close(fd);
  log_me("pmp %s:%d type = %s", "./Working/SOURCE/Platform/AM335X/dd_sd", 647, text);
}

void DD_SD_vSetCallback(VENDOR_QUERY_CALLBACK* pfn) { (void)pfn; }
void DD_SD_vWriteProtect(FS_U32 u32DeviceIndex) { (void)u32DeviceIndex; }

// Walks packed inotify events and returns how many changes it reported. prevMask belongs to the
// caller and must survive between calls, as it suppresses repeats: creating "mmcblk0" and
// "mmcblk0p1" reports one insertion, and deleting both reports one removal, so the result is 2.
U32 DD_SD_u32WalkEvents(const U8* buffer, size_t length, int wd, U32 prevMask[DD_SD_SLOTS], DD_SD_CHANGE pfnChange,
                        void* context) {
  if (buffer == nullptr || prevMask == nullptr) return 0;
  U32 changes = 0;
  size_t offset = 0;
  // The offset never passes length, so this unsigned subtraction cannot wrap.
  while (length - offset >= s_kEventHeader) {
    // The header field by field: {wd, mask, cookie, len} in the host's order.
    S32 eventWd;
    U32 mask;
    U32 nameLength;
    // Copied bytewise, so the buffer needs no alignment here; the cookie at offset 8 is not used.
    memcpy(&eventWd, buffer + offset, 4);
    memcpy(&mask, buffer + offset + 4, 4);
    memcpy(&nameLength, buffer + offset + 12, 4);
    offset += s_kEventHeader;
    if (nameLength > length - offset) break;  // the name crosses the end: nothing more to read
    const char* name = reinterpret_cast<const char*>(buffer + offset);
    // Advanced before the filters below, so a skipped event is still stepped over.
    offset += nameLength;
    // inotify pads names with zeros, so the real length ends at the first zero.
    size_t nameChars = strnlen(name, nameLength);
    // Drops events of another watch and events without a name.
    if (eventWd != wd || nameChars == 0) continue;
    char text[NAME_MAX + 1];
    if (nameChars > NAME_MAX) continue;
    memcpy(text, name, nameChars);
    text[nameChars] = '\0';
    int number = s_iBlockNumber(text);
    if (number < 0 || number > 2) continue;
    // Block numbers 0 and 1 both belong to slot 0, and number 2 to slot 1.
    int slot = number == 2 ? 1 : 0;
    // The masks start at 0, so the first creation or deletion for a slot always counts as a
    // change.
    if (mask == prevMask[slot]) continue;
    prevMask[slot] = mask;
    changes++;
    if (pfnChange != nullptr) pfnChange(slot, slot + 1, mask, context);
  }
  return changes;
}

void* DD_SD_vThread(void* vptr) {
  (void)vptr;
  // Detached because the thread is not joined; its resources are released when it ends.
  pthread_detach(pthread_self());
  struct sched_param param = {};
  param.sched_priority = 98;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) LOG_vRealtimeRefused("sd");
  int fd = inotify_init();
  if (fd < 0) s_vFatal(__LINE__, "DD_SD inotify_init_fail");
  char dev[PATH_MAX];
  int wd = HOSTFS_bResolve("/dev", dev, sizeof dev) ? inotify_add_watch(fd, dev, s_kWatchMask) : -1;
  if (wd < 0) s_vFatal(__LINE__, "DD_SD inotify_add_watch fail");
  // Declared outside the loop so that repeats are recognised across separate reads.
  U32 prevMask[DD_SD_SLOTS] = {0, 0};
  // Room for at least one event with the longest name, so no event is too large to read.
  alignas(struct inotify_event) U8 buffer[sizeof(struct inotify_event) + NAME_MAX + 1 + 512];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file or a real error ends the watching; an interrupted read was retried above.
    if (n <= 0) break;
    DD_SD_u32WalkEvents(buffer, static_cast<size_t>(n), wd, prevMask, s_vWatcherChange, nullptr);
  }
  close(fd);
  return nullptr;
}

// Gives the live record, not a copy, so its contents change with later calls; null for a slot out
// of range.
const SD_STATUS* DD_SD_pGetStatus(U32 u32DeviceIndex) { return s_pSlot(u32DeviceIndex); }

U32 DD_SD_u32WatcherSignals(void) { return s_u32WatcherSignals.load(); }

// Null brings back L_CLOCK_Sleep.
void DD_SD_vSetSleep(void (*pfnSleep)(U32 milliseconds)) { s_pfnSleep.store(pfnSleep); }
