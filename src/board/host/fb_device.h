// The framebuffer "/dev/fb0" on the host: an in-memory device of 2400 lines of 2048 bytes
// (four pages of 1024 x 600 RGB565 pixels). HOSTFS_open of "/dev/fb0" gives a descriptor of
// its own on the device memory, so read() from offset 0 returns page 0's bytes and mmap
// maps the memory itself; HOSTFS_ioctl answers the framebuffer and colour-key requests:
//
// - FBIOGET_FSCREENINFO: line_length 2048, the memory's size.
// - FBIOGET_VSCREENINFO / FBIOPUT_VSCREENINFO: one fb_var_screeninfo, kept as written.
// - FBIOPAN_DISPLAY: page yoffset / 600 becomes the scanned-out page; counts a present and
//   tells the observers. A pan beyond the memory is refused (EINVAL).
// - FBIO_WAITFORVSYNC: sleeps to the next tick of TOLVIN_VSYNC_HZ (60 by default; 0: no
//   wait).
// - OMAPFB_GET_COLOR_KEY / OMAPFB_SET_COLOR_KEY: keep one record; nothing reads it back.
//
// TOLVIN_NO_FB=1 makes the open fail (ENODEV).
#pragma once

#include <cstddef>  // linux/omapfb.h uses size_t without declaring it
#include <linux/fb.h>
#include <linux/omapfb.h>

#include "base/types.h"

constexpr U32 FB_DEVICE_LINE_LENGTH = 2048;
constexpr U32 FB_DEVICE_LINES = 2400;
constexpr U32 FB_DEVICE_PAGE_LINES = 600;
constexpr U32 FB_DEVICE_WIDTH = 1024;
constexpr U32 FB_DEVICE_PAGE_BYTES = FB_DEVICE_PAGE_LINES * FB_DEVICE_LINE_LENGTH;
constexpr U32 FB_DEVICE_BYTES = FB_DEVICE_LINES * FB_DEVICE_LINE_LENGTH;

// Creates the device memory (once) and claims "/dev/fb0"; reads the settings.
void FB_DEVICE_vStart(void);

// The scanned-out page (0 until the first pan) and the number of pans so far.
U32 FB_DEVICE_u32ScannedPage(void);
U32 FB_DEVICE_u32PresentCount(void);

// Copies the scanned-out page, 1024 x 600 pixels from the top row, into pixels. FALSE when
// the device memory does not exist.
BOOLEAN FB_DEVICE_bCopyScannedPage(U16* pixels);
// Copies page 0..3 the same way.
BOOLEAN FB_DEVICE_bCopyPage(U32 page, U16* pixels);

// Told after each accepted pan, on the panning thread: the new scanned-out page and the
// present count. At most 8 observers.
typedef void (*FB_DEVICE_OBSERVER)(void* context, U32 page, U32 presents);
BOOLEAN FB_DEVICE_bAddObserver(FB_DEVICE_OBSERVER observer, void* context);
void FB_DEVICE_vRemoveObserver(FB_DEVICE_OBSERVER observer, void* context);

// The mode and the colour-key record as last written.
struct fb_var_screeninfo FB_DEVICE_varInfo(void);
struct omapfb_color_key FB_DEVICE_colorKey(void);

// Test seams: a request (its number) that fails with error, for the next times calls or, with
// times 0, from now on (error 0 clears it; request 0 clears all); TOLVIN_NO_FB and
// TOLVIN_VSYNC_HZ read again; and the device back to its power-on state (memory zero, page 0,
// no presents, the initial mode, no faults).
void FB_DEVICE_vSetFault(unsigned long request, int error, U32 times = 0);
void FB_DEVICE_vReadSettings(void);
void FB_DEVICE_vReset(void);
