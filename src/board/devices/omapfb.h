// The framebuffer layer over the Linux framebuffer "/dev/fb0" and the display controller's
// colour-key interface: open and set the mode, map the four pages, hand pages out one after
// the other, pan to a page and wait for the vertical blank.
#pragma once

#include <cstdint>
#include <linux/fb.h>

#include "base/types.h"

// Pixel formats of omapfb_setformat.
typedef enum osalcolorspaceenum {
  OSAL_VIDEO_RGB24 = 0,
  OSAL_VIDEO_BGR24 = 1,
  OSAL_VIDEO_ARGB32 = 2,
  OSAL_VIDEO_RGBA32 = 3,
  OSAL_VIDEO_RGB565 = 4,
  OSAL_VIDEO_YCBCR = 5,
  OSAL_VIDEO_YUYV = 6,
  OSAL_VIDEO_UYVY = 7,
  OSAL_VIDEO_YUY422 = 8,
  OSAL_VIDEO_YUV420 = 9,
} osalcolorspaceenum_t;

constexpr int OMAPFB_PAGES = 4;

// One page as the layer hands it out: its first byte in the mapping and its number; page k
// starts at line yres x k of the virtual screen.
typedef struct osal_buf {
  void* buffer;
  int displayIdx;
} osal_buf_t;

typedef struct osal_surface {
  void* virtDisplays[OMAPFB_PAGES];  // base of each page in the mapping
  int displaySize;                   // bytes of one page
  int fd;                            // the open device
} osal_surface_t;

typedef struct omapfb_osal_surface {
  osal_surface_t s;
  int displayIdx;  // the page the next omapfb_getpbuff hands out: 0, 1, 2, 3, 0 ...
  struct fb_var_screeninfo varInfo;
  struct fb_fix_screeninfo fixInfo;
} omapfb_osal_surface_t;

// Opens "/dev/fb0" and sets the 1024 x 600 mode with a virtual height of 2400 lines (four
// pages); remembers the surface for omapfb_pan. 0, or -1 after logging what failed.
int omapfb_open(omapfb_osal_surface_t* pS);
// Maps the four pages (yres_virtual x line_length bytes, shared). 0 or -1.
int omapfb_start(omapfb_osal_surface_t* pS);
// Sets the controller's transparency key (-1: keying off). The requests are not checked.
void omapfb_set_chromakey(omapfb_osal_surface_t* pS, int chroma_val);
// Hands out the next page. Returns 0.
int omapfb_getpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf);
// Pans to the page, sleeps 200 us and waits for the vertical blank; failures are logged.
// 0 when both requests succeeded, else -1.
int omapfb_putpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf);
// Sets the horizontal pan offset and pans the surface remembered at open (yoffset unused).
int omapfb_pan(omapfb_osal_surface_t* pS, int xoffset, int yoffset);
// Fills the next page with the 32-bit value, pans to it and waits for the vertical blank.
int omapfb_fillrgb(omapfb_osal_surface_t* pS, uint32_t rgbValue);
// Sets a w x h mode of the pixel format with four pages; 0, or -1 (mode unchanged for an
// unknown format; logged "%d, %d, %d" when the mode read back differs).
int omapfb_setformat(omapfb_osal_surface_t* pS, int w, int h, osalcolorspaceenum_t pixfmt);
// Logs the mode, one "%s = %d" line per field.
void omapfb_dump(omapfb_osal_surface_t* pS);
// Unmaps the pages. 0 or -1.
int omapfb_stop(omapfb_osal_surface_t* pS);
// Closes the device.
int omapfb_close(omapfb_osal_surface_t* pS);

// A device-control request, repeated while interrupted; any other failure logs
// "errno %d %s" with the request's name and the system error under that name. The result
// of the request (-1 on failure).
int xioctl_trace(int fd, int req, const char* reqstr, void* arg);
