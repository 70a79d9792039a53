/*
 * Shows pictures on "/dev/fb0" by drawing into one of four mapped pages and panning the display to
 * it. The caller's surface carries the descriptor, the mode and the page addresses from call to
 * call; only the pan offset and the surface to pan are file-wide. omapfb_open must come first,
 * then an optional omapfb_setformat, then omapfb_start, because the page addresses are computed
 * there from the page size. After that each frame takes a page with omapfb_getpbuff, is drawn, and
 * goes to omapfb_putpbuff, which pans and waits for the vertical blank.
 */
#include "board/devices/omapfb.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/omapfb.h>
#include <sys/mman.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"

namespace {

constexpr int s_kWidth = 1024;
constexpr int s_kHeight = 600;
// Forced activation of a mode.
constexpr U32 s_kActivateForce = 128;

// The surface remembered by omapfb_open, for omapfb_pan.
omapfb_osal_surface_t* s_pPanSurface = nullptr;
// Horizontal pan offset.
int s_panOffset = 0;

void s_vSystemError(const char* name) { log_me("%s: %s", name, strerror(errno)); }

// A failed open leaves no descriptor behind: the driver stays not ready and never closes.
int s_iCloseAfterFailure(omapfb_osal_surface_t* pS) {
  HOSTFS_close(pS->s.fd);
  pS->s.fd = -1;
  return -1;
}

void s_vPause200us(void) { usleep(200); }

// Pans to the page of pBuf and waits for the vertical blank.
int s_iPanAndWait(omapfb_osal_surface_t* pS, int displayIdx) {
  pS->varInfo.xoffset = static_cast<U32>(s_panOffset);
  pS->varInfo.yoffset = pS->varInfo.yres * static_cast<U32>(displayIdx);
  int pan = xioctl_trace(pS->s.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &pS->varInfo);
  s_vPause200us();
  int vsync = xioctl_trace(pS->s.fd, FBIO_WAITFORVSYNC, "FBIO_WAITFORVSYNC", nullptr);
  return (pan < 0 || vsync < 0) ? -1 : 0;
}

void s_vSetField(struct fb_bitfield& field, U32 offset, U32 length) {
  field.offset = offset;
  field.length = length;
  field.msb_right = 0;
}

}  // namespace

int xioctl_trace(int fd, int req, const char* reqstr, void* arg) {
  int result;
  do {
    // The detour through unsigned int keeps a request code with bit 31 set from being
    // sign-extended where unsigned long has 64 bits.
    result = HOSTFS_ioctl(fd, static_cast<unsigned long>(static_cast<unsigned int>(req)), arg);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    int error = errno;
    log_me("errno %d %s", error, reqstr);
    errno = error;
    s_vSystemError(reqstr);
  }
  return result;
}

int omapfb_open(omapfb_osal_surface_t* pS) {
  // Only the pointer is kept, so the surface must live as long as omapfb_pan may be called.
  s_pPanSurface = pS;
  pS->s.fd = HOSTFS_open("/dev/fb0", O_RDWR);
  if (pS->s.fd < 0) {
    s_vSystemError("omapfb_open");
    return -1;
  }
  if (xioctl_trace(pS->s.fd, FBIOGET_FSCREENINFO, "FBIOGET_FSCREENINFO", &pS->fixInfo) < 0 ||
      xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &pS->varInfo) < 0) {
    return s_iCloseAfterFailure(pS);
  }
  pS->displayIdx = 0;
  pS->s.displaySize = static_cast<int>(pS->varInfo.yres * pS->fixInfo.line_length);
  if (xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &pS->varInfo) < 0) {
    return s_iCloseAfterFailure(pS);
  }
  // The fields not set here, the pixel format among them, keep the values just read from the
  // driver.
  pS->varInfo.xres = s_kWidth;
  pS->varInfo.yres = s_kHeight;
  pS->varInfo.xres_virtual = s_kWidth;
  pS->varInfo.yres_virtual = s_kHeight * OMAPFB_PAGES;
  pS->varInfo.xoffset = 0;
  pS->varInfo.yoffset = 0;
  s_panOffset = 0;
  if (xioctl_trace(pS->s.fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &pS->varInfo) < 0) {
    return s_iCloseAfterFailure(pS);
  }
  return 0;
}

int omapfb_start(omapfb_osal_surface_t* pS) {
  size_t length = static_cast<size_t>(pS->varInfo.yres_virtual) * pS->fixInfo.line_length;
  void* base = HOSTFS_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, pS->s.fd, 0);
  if (base == MAP_FAILED) {
    s_vSystemError("omapfb_start");
    return -1;
  }
  for (int k = 0; k < OMAPFB_PAGES; k++) {
    pS->s.virtDisplays[k] = static_cast<U8*>(base) + static_cast<size_t>(k) * static_cast<size_t>(pS->s.displaySize);
  }
  return 0;
}

void omapfb_set_chromakey(omapfb_osal_surface_t* pS, int chroma_val) {
  struct omapfb_color_key key;
  memset(&key, 0, sizeof key);
  // Reading first keeps the fields not set below; the memset gives them a defined value in case
  // the read fails.
  HOSTFS_ioctl(pS->s.fd, OMAPFB_GET_COLOR_KEY, &key);
  key.trans_key = static_cast<U32>(chroma_val);
  key.key_type = (chroma_val == -1) ? OMAPFB_COLOR_KEY_DISABLED : OMAPFB_COLOR_KEY_VID_SRC;
  HOSTFS_ioctl(pS->s.fd, OMAPFB_SET_COLOR_KEY, &key);
}

int omapfb_getpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf) {
  pBuf->displayIdx = pS->displayIdx;
  // After page 3 comes page 0. Nothing records which pages are in use, so a fifth call returns the
  // first page again even if its buffer is still held.
  pS->displayIdx = (pS->displayIdx + 1) % OMAPFB_PAGES;
  pBuf->buffer = pS->s.virtDisplays[pBuf->displayIdx];
  return 0;
}

int omapfb_putpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf) { return s_iPanAndWait(pS, pBuf->displayIdx); }

int omapfb_pan(omapfb_osal_surface_t* pS, int xoffset, int yoffset) {
  (void)pS;
  (void)yoffset;
  // The offset also goes into every later page pan through s_iPanAndWait, until omapfb_open resets
  // it. There is no wait for the vertical blank here.
  s_panOffset = xoffset;
  if (s_pPanSurface == nullptr) return -1;
  s_pPanSurface->varInfo.xoffset = static_cast<U32>(xoffset);
  return xioctl_trace(s_pPanSurface->s.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &s_pPanSurface->varInfo) < 0 ? -1 : 0;
}

int omapfb_fillrgb(omapfb_osal_surface_t* pS, uint32_t rgbValue) {
  int page = pS->displayIdx;
  pS->displayIdx = (pS->displayIdx + 1) % OMAPFB_PAGES;
  U32* words = static_cast<U32*>(pS->s.virtDisplays[page]);
  // Whole 32-bit words are written, so in a 16-bit format each one covers two pixels. The page
  // comes from the same ring as in omapfb_getpbuff.
  size_t count = static_cast<size_t>(pS->s.displaySize) / 4;
  for (size_t i = 0; i < count; i++) words[i] = rgbValue;
  return s_iPanAndWait(pS, page);
}

int omapfb_setformat(omapfb_osal_surface_t* pS, int w, int h, osalcolorspaceenum_t pixfmt) {
  struct fb_var_screeninfo& v = pS->varInfo;
  struct fb_var_screeninfo previous = v;
  switch (pixfmt) {
    case OSAL_VIDEO_RGB24:
      v.bits_per_pixel = 24;
      v.nonstd = 7;
      break;
    case OSAL_VIDEO_ARGB32:
      v.bits_per_pixel = 32;
      v.nonstd = 13;
      // Opaque red is 0xFFFF0000 in this layout and 0x0000FFFF in the RGBA one below.
      s_vSetField(v.red, 16, 8);
      s_vSetField(v.green, 8, 8);
      s_vSetField(v.blue, 0, 8);
      s_vSetField(v.transp, 24, 8);
      break;
    case OSAL_VIDEO_RGBA32:
      v.bits_per_pixel = 32;
      v.nonstd = 13;
      s_vSetField(v.red, 8, 8);
      s_vSetField(v.green, 16, 8);
      s_vSetField(v.blue, 24, 8);
      s_vSetField(v.transp, 0, 8);
      break;
    case OSAL_VIDEO_RGB565:
      v.bits_per_pixel = 16;
      v.nonstd = 0;
      break;
    case OSAL_VIDEO_YCBCR:
      v.bits_per_pixel = 16;
      v.nonstd = 1;
      break;
    default:
      return -1;
  }
  // Kept apart because the read-back overwrites v, and the comparison needs the depth that was
  // asked for.
  U32 bitsPerPixel = v.bits_per_pixel;
  v.xres = static_cast<U32>(w);
  v.yres = static_cast<U32>(h);
  v.xoffset = 0;
  v.yoffset = 0;
  v.activate = s_kActivateForce;
  v.yres_virtual = static_cast<U32>(h) * OMAPFB_PAGES;
  if (xioctl_trace(pS->s.fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &v) < 0) {
    // varInfo must go on describing the mode in force, since the pans and the mapping length are
    // taken from it.
    v = previous;
    return -1;
  }
  xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &v);
  if (v.xres != static_cast<U32>(w) || v.yres != static_cast<U32>(h) || v.bits_per_pixel != bitsPerPixel ||
      v.yres_virtual != static_cast<U32>(h) * OMAPFB_PAGES) {
    log_me("%d, %d, %d", static_cast<int>(v.xres), static_cast<int>(v.yres), static_cast<int>(v.bits_per_pixel));
    return -1;
  }
  pS->s.displaySize = h * static_cast<int>(pS->fixInfo.line_length);
  return 0;
}

void omapfb_dump(omapfb_osal_surface_t* pS) {
  const struct fb_var_screeninfo& v = pS->varInfo;
  const struct {
    const char* name;
    U32 value;
  } fields[] = {
      {"xres", v.xres},
      {"yres", v.yres},
      {"xres_virtual", v.xres_virtual},
      {"yres_virtual", v.yres_virtual},
      {"xoffset", v.xoffset},
      {"yoffset", v.yoffset},
      {"bits_per_pixel", v.bits_per_pixel},
      {"nonstd", v.nonstd},
      {"activate", v.activate},
      {"height", v.height},
      {"width", v.width},
      {"red.length", v.red.length},
      {"blue.length", v.blue.length},
      {"green.length", v.green.length},
      {"transp.length", v.transp.length},
      {"red.offset", v.red.offset},
      {"blue.offset", v.blue.offset},
      {"green.offset", v.green.offset},
      {"transp.offset", v.transp.offset},
  };
  for (const auto& field : fields) log_me("%s = %d", field.name, static_cast<int>(field.value));
}

int omapfb_stop(omapfb_osal_surface_t* pS) {
  // The length must equal the one mapped by omapfb_start, so yres_virtual and line_length may not
  // change in between. The page addresses stay in the surface but are invalid afterwards.
  size_t length = static_cast<size_t>(pS->varInfo.yres_virtual) * pS->fixInfo.line_length;
  if (munmap(pS->s.virtDisplays[0], length) != 0) {
    s_vSystemError("omapfb_stop");
    return -1;
  }
  return 0;
}

int omapfb_close(omapfb_osal_surface_t* pS) {
  int result = HOSTFS_close(pS->s.fd);
  // Cleared whatever the result, so that the old number, which a later open may receive, is not
  // used through this surface again.
  pS->s.fd = -1;
  return result;
}
