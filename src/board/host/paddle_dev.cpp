/*
 * Keeps a pulse count and mirrors it into an anonymous memory file, so that code reading the
 * device path gets the count through an ordinary descriptor. PADDLE_DEV_vAdd, PADDLE_DEV_vSetCount
 * and PADDLE_DEV_vSetShortRead change the state under s_mutex and call s_vPublish before they
 * release it. An open of the device lands in s_iOpen, which hands out a descriptor on that same
 * file, so later counts also show through descriptors already open. PADDLE_DEV_vStart must have
 * run before an open can succeed.
 */
#include "board/host/paddle_dev.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/service/log_me.h"

namespace {

// The register: a memfd holding the count. Every open gets a descriptor of its own on it.
std::mutex s_mutex;  // the records below
int s_registerFd = -1;
U32 s_u32Count = 0;
bool s_bShortRead = false;
std::atomic<bool> s_bNoPaddle{false};
std::once_flag s_startOnce;

// Writes the register as it must read now. Called with s_mutex held.
void s_vPublish(void) {
  // Before the start there is no file; the count is kept in s_u32Count and published by
  // PADDLE_DEV_vStart.
  if (s_registerFd < 0) return;
  if (s_bShortRead) {
    // Two bytes are left, so a 4-byte read at offset 0 returns 2. The pwrite below makes the file
    // 4 bytes long again once the flag is cleared.
    if (ftruncate(s_registerFd, 2) != 0) log_me("paddle wheel: cannot shorten the register: %s", strerror(errno));
    return;
  }
  if (pwrite(s_registerFd, &s_u32Count, sizeof s_u32Count, 0) != static_cast<ssize_t>(sizeof s_u32Count)) {
    log_me("paddle wheel: cannot write the register: %s", strerror(errno));
  }
}

int s_iOpen(const char* unitPath, int flags) {
  (void)unitPath;
  (void)flags;
  int registerFd;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    registerFd = s_registerFd;
  }
  if (s_bNoPaddle.load() || registerFd < 0) {
    errno = ENOENT;
    return -1;
  }
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", registerFd);
  // Opening the /proc link gives a file offset of its own and read-only access; a dup would share
  // the offset with the other descriptors.
  return open(path, O_RDONLY | O_CLOEXEC);
}

const HOSTFS_DEVICE s_device = {s_iOpen, nullptr, nullptr, nullptr};

// "paddle add N": N decimal digits, at most 4294967295.
BOOLEAN s_bVerbPaddle(int argc, char* argv[]) {
  if (argc != 3 || strcmp(argv[1], "add") != 0) {
    log_me("host control: paddle needs \"add N\"");
    return FALSE;
  }
  const char* text = argv[2];
  U64 value = 0;
  size_t length = strlen(text);
  // Ten digits at most keep the value below 10^10, well inside a U64. 4294967296 passes here and
  // fails the range check below.
  bool digits = length > 0 && length <= 10;
  for (size_t i = 0; digits && i < length; i++) {
    if (text[i] < '0' || text[i] > '9') {
      digits = false;
    } else {
      value = value * 10 + static_cast<U64>(text[i] - '0');
    }
  }
  if (!digits || value > 0xFFFFFFFFull) {
    log_me("host control: paddle add takes 0..4294967295 pulses, not %.32s", text);
    return FALSE;
  }
  PADDLE_DEV_vAdd(static_cast<U32>(value));
  return TRUE;
}

}  // namespace

void PADDLE_DEV_vReadSettings(void) {
  const char* noPaddle = getenv("TOLVIN_NO_PADDLE");
  s_bNoPaddle.store(noPaddle != nullptr && strcmp(noPaddle, "1") == 0);
}

void PADDLE_DEV_vStart(void) {
  std::call_once(s_startOnce, [] {
    PADDLE_DEV_vReadSettings();
    int fd = memfd_create("tolvin-paddlewheel", MFD_CLOEXEC);
    if (fd < 0) {
      log_me("paddle wheel: no register: %s", strerror(errno));
    } else {
      std::lock_guard<std::mutex> lock(s_mutex);
      s_registerFd = fd;
      s_vPublish();
    }
    HOSTFS_vClaimDevice("/dev/paddlewheel", &s_device);
    HOSTCTL_vRegisterVerb("paddle", s_bVerbPaddle);
  });
}

void PADDLE_DEV_vAdd(U32 u32Pulses) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_u32Count += u32Pulses;
  s_vPublish();
}

void PADDLE_DEV_vSetCount(U32 u32Count) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_u32Count = u32Count;
  s_vPublish();
}

U32 PADDLE_DEV_u32Count(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_u32Count;
}

void PADDLE_DEV_vSetShortRead(BOOLEAN bShort) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_bShortRead = bShort != FALSE;
  s_vPublish();
}
