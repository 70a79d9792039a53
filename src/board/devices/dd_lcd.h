// The display driver: the table of the four framebuffer pages, their states and the 3D
// merge. A task takes a free page, draws a whole frame into it and shows it: the display pans
// to that page and waits for the vertical blank, and the page shown before goes back to the
// free pages. A page that is not needed after all is given back unseen.
//
// One lock guards the page table: fetching, the state change of a show and giving back. It
// is not held across the pan or the vertical-sync wait; shows are serialised among
// themselves, so pans reach the display in the order of their state changes.
#pragma once

#include <cstddef>

#include "board/devices/omapfb.h"
#include "base/types.h"

enum DISPLAY_BUFFER_STATUS {
  BUFFER_IS_ON_DISPLAY = 1,  // the page the display scans out
  BUFFER_IS_IDLE = 2,        // free, may be handed out
  BUFFER_IS_ALLOCATED = 3,   // lent to a caller
};

typedef struct tag_DISPLAY_BUF {
  osal_buf_t buf;
  DISPLAY_BUFFER_STATUS bufferStatus;
} DISPLAY_BUF;

constexpr int DD_LCD_PAGES = 4;
// Drawn by the 2D layers where the 3D image shows through.
constexpr U16 DD_LCD_KEY_COLOR = 0x8401;
constexpr U32 DD_LCD_PAGE_PIXELS = 1024 * 600;

// Opens and maps the framebuffer, sets the colour key and makes the four pages idle (row k
// holds page k); no page is on display afterwards. A failure leaves the driver not ready:
// fetching gives null and showing does nothing. A call while the driver is ready does nothing.
void DD_LCD_vInit(void);
// A free page (the first idle row), now lent to the caller, or null when none is idle or the
// driver is not ready. The page is not cleared.
U32* DD_LCD_pu32GetDisplayBuffer(void);
// Shows a page: it becomes the visible one (the previous one idle), gets the 3D image merged
// into its key-colour pixels when the 3D view is on, and the display pans to it. Showing the
// visible page again does nothing. A buffer that is no page is copied onto the visible page
// without a pan (nothing before the first show).
void DD_LCD_vDisplayScreen(U32* pu32ScreenBuffer);
// Every row holding this page becomes idle, whatever its state; an unknown pointer changes
// nothing.
void DD_LCD_vFreeDisplayBuffer(U32* pu32Buffer);
// The visible page, or null.
U32* DD_LCD_pu32GetFrameBufferPointer(void);
// The visible row, or null.
DISPLAY_BUF* DD_LCD_pfGetActiveFramePointer(void);
// The screen as seen, into the caller's 1,228,800-byte buffer: the visible page, with the
// 3D image's pixel in every key-colour pixel while the 3D merge is on. Nothing before the
// first show.
void DD_LCD_vScreenDump(U32* pu32Buffer);
// All pages black, then page 0 shown.
void DD_LCD_vCLS(void);
// The 3D merge of one page: its key-colour pixels take pixmap 0's pixels, through pixmap 1,
// when "SP3E" reads true and the bird's-eye view is current (and the pixmaps exist).
void DD_LCD_vBlend3D(U32* pu32Page);
// TRUE when the 3D merge is on: "SP3E" fetched and true, the bird's-eye view current, and
// pixmaps 0 and 1 present.
BOOLEAN DD_LCD_bMerge3DActive(void);

// Board hooks; this board has nothing to switch, they return at once.
void DD_LCD_vSetupPins(void);
void DD_LCD_vDisplayPowerOn(void);
void DD_LCD_vDisplayPowerOff(void);
void DD_LCD_vLCDPowerOn(void);
void DD_LCD_vLCDPowerOff(void);
void DD_LCD_vEnable(void);
void DD_LCD_vDisable(void);
void DD_LCD_vDisplayOn(void);
void DD_LCD_vDisplayOff(void);
void DD_LCD_vSetVCom(float fDutyCycle);

// Copy proxies beside the driver. The first two are a plain copy and a plain fill (file and
// line are not used); the fast one is DD_UTIL_Memcpy, for bitmap region copies and chart
// drawing. All return the destination.
void* DD_UTIL_MemcpyProxy(void* dest, const void* src, size_t n, const char* szFile, int lineNo);
void* DD_UTIL_MemsetProxy(void* s, int c, size_t n, const char* szFile, int lineNo);
void* DD_UTIL_FastMemcpyProxy(void* dest, const void* src, size_t n);

// The state of row k (0..3); 0 before initialisation.
int DD_LCD_iBufferStatus(int row);

// Test seams: the question whether the bird's-eye view is current (null restores the
// navigation layer's own), and the driver back to not ready (pages unmapped, device closed).
void DD_LCD_vSetBirdsEyeQuery(BOOLEAN (*query)(void));
void DD_LCD_vReset(void);
