// File-system helpers and the "sync" thread.
//
// The "sync" thread flushes at most every 5 s and only after files were closed: any thread
// sets the flag; the thread polls it every second, clears it, flushes and rests 5 s. A burst
// of closes therefore costs one flush. On the host the flush is syncfs of the board folder:
// the unit's file system, never the whole host.
#include "core/store/fs_utils.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"

namespace {

// A flush request waits up to about one second for the next poll, or for the rest below as well
// when it arrives just after a flush.
constexpr U32 SYNC_POLL_MS = 1000;
constexpr U32 SYNC_REST_MS = 5000;

std::atomic<BOOLEAN> s_bSync{FALSE};
pthread_t s_sync_thread{};
std::once_flag s_syncOnce;

// syncfs needs an open descriptor on the file system it flushes, hence the folder is opened first.
// Failures are logged here and not passed on, so callers cannot tell whether the flush took place.
void s_syncBoard(void) {
  int fd = HOSTFS_open("/", O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    log_me("[%d]%s: cannot open the board folder: %s", __LINE__, __func__, strerror(errno));
    return;
  }
  if (syncfs(fd) != 0) log_me("[%d]%s: syncfs: %s", __LINE__, __func__, strerror(errno));
  HOSTFS_close(fd);
}

void s_sleep(U32 milliseconds) { L_CLOCK_Sleep(milliseconds); }

// Both hooks are loaded afresh at each call, so a replacement also reaches a thread that is
// already running.
std::atomic<void (*)(void)> s_pfnSync{s_syncBoard};
std::atomic<void (*)(U32)> s_pfnSleep{s_sleep};

void* s_syncThread(void*) {
  // The thread detaches itself because its loop has no exit and nobody joins it.
  pthread_detach(pthread_self());
  for (;;) {
    while (!s_bSync.load()) s_pfnSleep.load()(SYNC_POLL_MS);
    // The flag must be cleared before the flush. A file closed while the flush runs then sets it
    // again and gets a flush of its own; clearing afterwards would lose that request.
    s_bSync.store(FALSE);
    s_pfnSync.load()();
    s_pfnSleep.load()(SYNC_REST_MS);
  }
  return nullptr;
}

// Copies text into a FS_NAME_SIZE buffer; false (nothing copied) when it does not fit.
bool s_bCopyName(char (&out)[FS_NAME_SIZE], const char* text) {
  size_t length = strnlen(text, FS_NAME_SIZE);
  if (length >= FS_NAME_SIZE) return false;
  memcpy(out, text, length + 1);
  return true;
}

}  // namespace

TOLVIN_DIR* FS_OpenDir(const char* path) {
  if (path == nullptr) return nullptr;
  if (strnlen(path, FS_NAME_SIZE) >= FS_NAME_SIZE) {
    log_me("[%d]%s: path too long, not opened: %.64s...", __LINE__, __func__, path);
    return nullptr;
  }
  // The directory is opened before the block is taken, so a failed open leaves nothing to free.
  DIR* handle = HOSTFS_opendir(path);
  if (handle == nullptr) return nullptr;
  auto* dir = static_cast<TOLVIN_DIR*>(H_MEMORY_pvMalloc(sizeof(TOLVIN_DIR)));
  memset(dir, 0, sizeof *dir);
  s_bCopyName(dir->name, path);
  dir->pDir = handle;
  return dir;
}

TOLVIN_DIRENT* FS_ReadDir(TOLVIN_DIR* dir) {
  if (dir == nullptr || dir->pDir == nullptr) return nullptr;
  for (;;) {
    struct dirent* entry = readdir(dir->pDir);
    if (entry == nullptr) return nullptr;
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    TOLVIN_DIRENT& out = dir->mdirent;
    // snprintf returns the length the full text would need. A 200-character path and a
    // 60-character name need 261, which is not below 256, so that entry is skipped and the loop
    // reads on.
    int length = snprintf(out.full_name, sizeof out.full_name, "%s/%s", dir->name, entry->d_name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof out.full_name) {
      log_me("[%d]%s: name too long, skipped: %s/%.64s...", __LINE__, __func__, dir->name, entry->d_name);
      out.full_name[0] = '\0';
      continue;
    }
    out.pDirent = entry;
    struct stat st;
    if (HOSTFS_stat(out.full_name, &st) != 0) {
      // EOVERFLOW means the size does not fit struct stat, so the entry exists and is returned
      // with the largest size and no directory flag.
      if (errno != EOVERFLOW) return nullptr;
      out.size = 0xFFFFFFFF;
      out.attr = 0;
      return &out;
    }
    // Sizes are clamped rather than cut to 32 bits: a 5 GiB file gives 0xFFFFFFFF, not 1 GiB.
    out.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<U32>(st.st_size);
    out.attr = S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
    return &out;
  }
}

void FS_RewindDir(TOLVIN_DIR* dir) {
  if (dir != nullptr && dir->pDir != nullptr) rewinddir(dir->pDir);
}

void FS_CloseDir(TOLVIN_DIR* dir) {
  if (dir == nullptr) return;
  if (dir->pDir != nullptr) closedir(dir->pDir);
  H_MEMORY_vFree(dir);
}

void FS_DirEnt2Name(const TOLVIN_DIRENT* entry, char* buffer) {
  if (entry == nullptr || buffer == nullptr) return;
  if (entry->pDirent == nullptr) {
    buffer[0] = '\0';
    return;
  }
  // The buffer must hold FS_NAME_SIZE bytes. A longer name is cut to 255 characters plus the
  // terminator.
  size_t length = strnlen(entry->pDirent->d_name, FS_NAME_SIZE - 1);
  memcpy(buffer, entry->pDirent->d_name, length);
  buffer[length] = '\0';
}

void FS_DirEnt2Attr(const TOLVIN_DIRENT* entry, U8* attrOut) {
  if (entry != nullptr && attrOut != nullptr) *attrOut = entry->attr;
}

U32 FS_DirEnt2Size(const TOLVIN_DIRENT* entry) { return entry != nullptr ? entry->size : 0; }

U32 FS_GetFileSize(FILE* file) {
  if (file == nullptr) return 0xFFFFFFFF;
  long position = ftell(file);
  if (position < 0 || fseek(file, 0, SEEK_END) != 0) return 0xFFFFFFFF;
  long end = ftell(file);
  // The old position is restored before the end value is judged, so a failed second ftell does not
  // leave the stream at its end.
  if (end != position && fseek(file, position, SEEK_SET) != 0) return 0xFFFFFFFF;
  if (end < 0) return 0xFFFFFFFF;
  return end > 0xFFFFFFFFL ? 0xFFFFFFFF : static_cast<U32>(end);
}

U8 FS_GetFileAttributes(const char* path) {
  struct stat st;
  if (HOSTFS_stat(path, &st) != 0) return FS_ATTR_MISSING;
  return S_ISDIR(st.st_mode) ? FS_ATTR_DIRECTORY : 0;
}

int FS_Remove(const char* path) {
  if (HOSTFS_unlink(path) != 0) return -1;
  // The flush runs on the calling thread, so the call returns after it; the "sync" thread and its
  // flag are not involved.
  s_pfnSync.load()();
  return 0;
}

int LS_feof(FILE* file) {
  if (file == nullptr) return 1;
  // The end shows only once a read runs into it, so one byte is read and then stepped back over.
  // The stream must therefore be readable and seekable.
  if (fgetc(file) == EOF) return 1;
  fseek(file, -1, SEEK_CUR);
  return 0;
}

int LS_fclose(FILE* file) {
  if (file == nullptr) return EOF;
  int rc = fclose(file);
  // The request follows fclose because fclose hands the buffered data to the system; a flush
  // before that would miss it. It is made even when fclose reports an error.
  s_bSync.store(TRUE);
  return rc;
}

void LS_sync(void) { s_bSync.store(TRUE); }

void FS_vSyncNow(void) { s_pfnSync.load()(); }

void LS_sync_vInit(void) {
  std::call_once(s_syncOnce, [] { s_sync_thread = L_UTILS_threadCreateSimpleThread("sync", s_syncThread, nullptr); });
}

char* itoa(int value, char* text, int radix) {
  if (text == nullptr) return text;
  if (radix < 2 || radix > 36) {
    text[0] = '\0';
    return text;
  }
  char digits[40];
  int count = 0;
  // Negating in unsigned arithmetic also works for the smallest int: -2147483648 gives the
  // magnitude 2147483648, which an int cannot hold.
  U32 magnitude = value < 0 ? 0u - static_cast<U32>(value) : static_cast<U32>(value);
  do {
    U32 digit = magnitude % static_cast<U32>(radix);
    // Digits come out lowest first and are copied backwards below. Radix 2 needs at most 32 of the
    // 40 places; -255 in radix 16 collects F, F and becomes "-FF".
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    magnitude /= static_cast<U32>(radix);
  } while (magnitude != 0);
  char* out = text;
  if (value < 0) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  return text;
}

// "1F" gives 1 * 16 + 15 = 31. Letters beyond F are not refused: "1G" gives 1 * 16 + 16 = 32.
// There is no prefix or sign handling, so "0x10" stops at... the x counts as a digit too, with the
// value 33.
S32 atoh(const char* text) {
  if (text == nullptr) return 0;
  U32 value = 0;
  for (const char* p = text;; p++) {
    U32 digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<U32>(*p - '0');
    } else if (*p >= 'A' && *p <= 'Z') {
      digit = static_cast<U32>(*p - 'A' + 10);
    } else if (*p >= 'a' && *p <= 'z') {
      digit = static_cast<U32>(*p - 'a' + 10);
    } else {
      break;
    }
    value = value * 16 + digit;  // kept as the 32-bit two's complement the unit accumulates
  }
  return static_cast<S32>(value);
}

// Lock and unlock must be paired by the caller around a file operation; both use the one resource
// RES_FS_FOP.
void FS_X_OS_Lock(void) { L_MUTEX_LockWait(RES_FS_FOP); }
void FS_X_OS_Unlock(void) { L_MUTEX_Unlock(RES_FS_FOP); }
U32 FS_X_OS_GetDate(void) { return 0; }
U32 FS_X_OS_GetTime(void) { return 0; }
int FS_X_OS_Init(void) { return 0; }
int FS_X_OS_Exit(void) { return 0; }

void FS_vSetSyncHooks(void (*pfnSync)(void), void (*pfnSleep)(U32 milliseconds)) {
  s_pfnSync.store(pfnSync != nullptr ? pfnSync : s_syncBoard);
  s_pfnSleep.store(pfnSleep != nullptr ? pfnSleep : s_sleep);
}
