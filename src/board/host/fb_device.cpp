#include "board/host/fb_device.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/service/log_me.h"

namespace {

constexpr U32 s_kDefaultVsyncHz = 60;
constexpr U32 s_kMaxVsyncHz = 1000;
constexpr int s_kMaxObservers = 8;

struct OBSERVER {
  FB_DEVICE_OBSERVER pfn;
  void* context;
};

std::mutex s_mutex;                 // the records below
int s_memoryFd = -1;                // the device memory (a memfd)
U8* s_pMemory = nullptr;            // the device's own mapping of it
struct fb_var_screeninfo s_var;
struct omapfb_color_key s_colorKey;
struct FAULT {
  int error;
  U32 remaining;  // 0: every call
};
std::map<unsigned int, FAULT> s_faults;
OBSERVER s_observers[s_kMaxObservers];
std::atomic<U32> s_scannedPage{0};
std::atomic<U32> s_presents{0};
std::atomic<bool> s_bNoFb{false};
std::atomic<U32> s_vsyncHz{s_kDefaultVsyncHz};
const std::chrono::steady_clock::time_point s_vsyncOrigin = std::chrono::steady_clock::now();
std::once_flag s_startOnce;

void s_vInitialMode(void) {
  memset(&s_var, 0, sizeof s_var);
  s_var.xres = FB_DEVICE_WIDTH;
  s_var.yres = FB_DEVICE_PAGE_LINES;
  s_var.xres_virtual = FB_DEVICE_WIDTH;
  s_var.yres_virtual = FB_DEVICE_LINES;
  s_var.bits_per_pixel = 16;
  s_var.red = {11, 5, 0};
  s_var.green = {5, 6, 0};
  s_var.blue = {0, 5, 0};
  s_var.transp = {0, 0, 0};
  memset(&s_colorKey, 0, sizeof s_colorKey);
}

void s_vReadSettingsNow(void) {
  const char* noFb = getenv("TOLVIN_NO_FB");
  s_bNoFb.store(noFb != nullptr && strcmp(noFb, "1") == 0);
  U32 hz = s_kDefaultVsyncHz;
  const char* text = getenv("TOLVIN_VSYNC_HZ");
  if (text != nullptr && text[0] != '\0') {
    char* end = nullptr;
    errno = 0;
    unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] == '-' || value > s_kMaxVsyncHz) {
      log_me("framebuffer: TOLVIN_VSYNC_HZ must be 0..%u, using %u", static_cast<unsigned>(s_kMaxVsyncHz),
             static_cast<unsigned>(s_kDefaultVsyncHz));
    } else {
      hz = static_cast<U32>(value);
    }
  }
  s_vsyncHz.store(hz);
}

bool s_bCreateMemory(void) {
  int fd = memfd_create("tolvin-fb0", MFD_CLOEXEC);
  if (fd < 0) {
    log_me("framebuffer: no device memory: %s", strerror(errno));
    return false;
  }
  if (ftruncate(fd, FB_DEVICE_BYTES) != 0) {
    log_me("framebuffer: no device memory: %s", strerror(errno));
    close(fd);
    return false;
  }
  void* memory = mmap(nullptr, FB_DEVICE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    log_me("framebuffer: cannot map the device memory: %s", strerror(errno));
    close(fd);
    return false;
  }
  s_memoryFd = fd;
  s_pMemory = static_cast<U8*>(memory);
  return true;
}

void s_vWaitForVsync(void) {
  // A slow machine's pace (TOLVIN_SLOW_MS): every frame that late.
  const U32 slowMs = HOSTCTL_u32SlowMs();
  if (slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
  U32 hz = s_vsyncHz.load();
  if (hz == 0) return;
  auto period = std::chrono::nanoseconds(1000000000LL / hz);
  auto elapsed = std::chrono::steady_clock::now() - s_vsyncOrigin;
  auto ticks = elapsed / period + 1;
  std::this_thread::sleep_until(s_vsyncOrigin + ticks * period);
}

int s_iOpen(const char* unitPath, int flags) {
  (void)unitPath;
  int memoryFd;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    memoryFd = s_memoryFd;
  }
  if (s_bNoFb.load() || memoryFd < 0) {
    errno = ENODEV;
    return -1;
  }
  // A descriptor of its own (its own file offset) on the same memory.
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", memoryFd);
  return open(path, (flags & O_ACCMODE) | O_CLOEXEC);
}

int s_iFail(int error) {
  errno = error;
  return -1;
}

int s_iPan(const struct fb_var_screeninfo* requested) {
  U32 page;
  U32 presents;
  OBSERVER observers[s_kMaxObservers];
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (requested->yoffset > FB_DEVICE_LINES - FB_DEVICE_PAGE_LINES) return s_iFail(EINVAL);
    s_var.xoffset = requested->xoffset;
    s_var.yoffset = requested->yoffset;
    page = requested->yoffset / FB_DEVICE_PAGE_LINES;
    s_scannedPage.store(page);
    presents = s_presents.fetch_add(1) + 1;
    memcpy(observers, s_observers, sizeof observers);
  }
  for (const OBSERVER& observer : observers) {
    if (observer.pfn != nullptr) observer.pfn(observer.context, page, presents);
  }
  return 0;
}

int s_iIoctl(int fd, unsigned long request, void* argument) {
  (void)fd;
  unsigned int number = static_cast<unsigned int>(request);
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    auto fault = s_faults.find(number);
    if (fault != s_faults.end()) {
      int error = fault->second.error;
      if (fault->second.remaining > 0 && --fault->second.remaining == 0) s_faults.erase(fault);
      return s_iFail(error);
    }
  }
  switch (number) {
    case FBIOGET_FSCREENINFO: {
      if (argument == nullptr) return s_iFail(EFAULT);
      struct fb_fix_screeninfo fix;
      memset(&fix, 0, sizeof fix);
      snprintf(fix.id, sizeof fix.id, "%s", "tolvin fb");
      fix.smem_len = FB_DEVICE_BYTES;
      fix.type = FB_TYPE_PACKED_PIXELS;
      fix.visual = FB_VISUAL_TRUECOLOR;
      fix.ypanstep = 1;
      fix.line_length = FB_DEVICE_LINE_LENGTH;
      memcpy(argument, &fix, sizeof fix);
      return 0;
    }
    case FBIOGET_VSCREENINFO: {
      if (argument == nullptr) return s_iFail(EFAULT);
      std::lock_guard<std::mutex> lock(s_mutex);
      memcpy(argument, &s_var, sizeof s_var);
      return 0;
    }
    case FBIOPUT_VSCREENINFO: {
      if (argument == nullptr) return s_iFail(EFAULT);
      std::lock_guard<std::mutex> lock(s_mutex);
      memcpy(&s_var, argument, sizeof s_var);
      return 0;
    }
    case FBIOPAN_DISPLAY:
      if (argument == nullptr) return s_iFail(EFAULT);
      return s_iPan(static_cast<const struct fb_var_screeninfo*>(argument));
    case FBIO_WAITFORVSYNC:
      s_vWaitForVsync();
      return 0;
    case OMAPFB_GET_COLOR_KEY: {
      if (argument == nullptr) return s_iFail(EFAULT);
      std::lock_guard<std::mutex> lock(s_mutex);
      memcpy(argument, &s_colorKey, sizeof s_colorKey);
      return 0;
    }
    case OMAPFB_SET_COLOR_KEY: {
      if (argument == nullptr) return s_iFail(EFAULT);
      std::lock_guard<std::mutex> lock(s_mutex);
      memcpy(&s_colorKey, argument, sizeof s_colorKey);
      return 0;
    }
    default:
      return s_iFail(ENOTTY);
  }
}

void* s_pvMmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (offset < 0 || length == 0 || static_cast<U64>(offset) + length > FB_DEVICE_BYTES) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  return mmap(address, length, protection, flags, fd, offset);
}

const HOSTFS_DEVICE s_device = {s_iOpen, nullptr, s_iIoctl, s_pvMmap};

void s_vStartNow(void) {
  s_vReadSettingsNow();
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_vInitialMode();
    s_bCreateMemory();
  }
  HOSTFS_vClaimDevice("/dev/fb0", &s_device);
}

void s_vCopyLines(const U8* pPage, U16* pixels) {
  for (U32 line = 0; line < FB_DEVICE_PAGE_LINES; line++) {
    memcpy(pixels + static_cast<size_t>(line) * FB_DEVICE_WIDTH, pPage + static_cast<size_t>(line) * FB_DEVICE_LINE_LENGTH,
           FB_DEVICE_WIDTH * 2);
  }
}

}  // namespace

void FB_DEVICE_vStart(void) { std::call_once(s_startOnce, s_vStartNow); }

U32 FB_DEVICE_u32ScannedPage(void) { return s_scannedPage.load(); }

U32 FB_DEVICE_u32PresentCount(void) { return s_presents.load(); }

BOOLEAN FB_DEVICE_bCopyPage(U32 page, U16* pixels) {
  if (page * FB_DEVICE_PAGE_LINES >= FB_DEVICE_LINES) return FALSE;
  const U8* pMemory;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    pMemory = s_pMemory;
  }
  if (pMemory == nullptr) return FALSE;
  s_vCopyLines(pMemory + static_cast<size_t>(page) * FB_DEVICE_PAGE_BYTES, pixels);
  return TRUE;
}

BOOLEAN FB_DEVICE_bCopyScannedPage(U16* pixels) { return FB_DEVICE_bCopyPage(s_scannedPage.load(), pixels); }

BOOLEAN FB_DEVICE_bAddObserver(FB_DEVICE_OBSERVER observer, void* context) {
  if (observer == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  for (OBSERVER& slot : s_observers) {
    if (slot.pfn == nullptr) {
      slot = {observer, context};
      return TRUE;
    }
  }
  return FALSE;
}

void FB_DEVICE_vRemoveObserver(FB_DEVICE_OBSERVER observer, void* context) {
  std::lock_guard<std::mutex> lock(s_mutex);
  for (OBSERVER& slot : s_observers) {
    if (slot.pfn == observer && slot.context == context) slot = {nullptr, nullptr};
  }
}

struct fb_var_screeninfo FB_DEVICE_varInfo(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_var;
}

struct omapfb_color_key FB_DEVICE_colorKey(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_colorKey;
}

void FB_DEVICE_vSetFault(unsigned long request, int error, U32 times) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (request == 0) {
    s_faults.clear();
  } else if (error == 0) {
    s_faults.erase(static_cast<unsigned int>(request));
  } else {
    s_faults[static_cast<unsigned int>(request)] = {error, times};
  }
}

void FB_DEVICE_vReadSettings(void) {
  FB_DEVICE_vStart();
  s_vReadSettingsNow();
}

void FB_DEVICE_vReset(void) {
  FB_DEVICE_vStart();
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_pMemory != nullptr) memset(s_pMemory, 0, FB_DEVICE_BYTES);
  s_vInitialMode();
  s_faults.clear();
  s_scannedPage.store(0);
  s_presents.store(0);
}
