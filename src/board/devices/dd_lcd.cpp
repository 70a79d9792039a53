/*
 * Keeps a table of framebuffer pages and moves each one between idle, lent and visible. A frame
 * starts with a fetched page, which the caller draws and hands to the show routine; that changes
 * the states under the table lock, merges the 3D image and then pans. Screen dumps and clears use
 * the same table, and a clear ends in an ordinary show. Code that needs both locks takes
 * s_showMutex before s_tableMutex, and keeping that order prevents a deadlock. Fetching and
 * showing have no effect until the init routine has succeeded.
 */
#include "board/devices/dd_lcd.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "board/devices/dd_lcd_egl.h"
#include "base/dd_util.h"
#include "core/store/h_database.h"
#include "base/layer_id.h"

// The navigation overlays' answer whether a view is the bird's-eye view; UNKNOWN_VIEW asks
// about the view shown now.
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);

namespace {

// Filled by omapfb_open and passed to each later omapfb call; its displaySize is also the byte
// count of every page copy here.
omapfb_osal_surface_t g_lcdSurface;
DISPLAY_BUF g_displayBuffers[DD_LCD_PAGES];
// 1 once the framebuffer is open, mapped and keyed.
std::atomic<int> frame_buffer_fd{0};
// Guards g_displayBuffers (see the header); s_showMutex serialises whole shows.
std::mutex s_tableMutex;
std::mutex s_showMutex;

BOOLEAN s_bCurrentViewIsBirdsEye(void) { return T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW); }
std::atomic<BOOLEAN (*)(void)> s_pfnBirdsEyeQuery{s_bCurrentViewIsBirdsEye};

// The colour each page is cleared to by DD_LCD_vCLS.
const U32 s_clearColors[DD_LCD_PAGES] = {0, 0, 0, 0};

// The caller holds s_tableMutex. Rows of status 0 are skipped because their buffer is null before
// initialisation, so a null argument would otherwise match one.
DISPLAY_BUF* s_pRowOf(const void* buffer) {
  for (DISPLAY_BUF& row : g_displayBuffers) {
    if (row.bufferStatus != 0 && row.buf.buffer == buffer) return &row;
  }
  return nullptr;
}

// The caller holds s_tableMutex. The first hit is enough, since a show makes the old visible row
// idle before it marks the new one.
DISPLAY_BUF* s_pVisibleRow(void) {
  for (DISPLAY_BUF& row : g_displayBuffers) {
    if (row.bufferStatus == BUFFER_IS_ON_DISPLAY) return &row;
  }
  return nullptr;
}

size_t s_pageBytes(void) { return static_cast<size_t>(g_lcdSurface.s.displaySize); }

// "SP3E": the 3D view is switched on.
bool s_b3DViewEnabled(void) {
  BOOLEAN enabled = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SP3E"), &enabled, nullptr, nullptr) && enabled;
}

}  // namespace

// Both pixmaps must hold at least a whole page, because the merge copies a full page into pixmap 1
// and reads as much from pixmap 0. A 1024 x 600 pixmap of 2 bytes a pixel has 1,228,800 bytes.
BOOLEAN DD_LCD_bMerge3DActive(void) {
  // The view is asked about only when the database value is true.
  if (!s_b3DViewEnabled() || !s_pfnBirdsEyeQuery.load()()) return FALSE;
  if (DD_LCD_EGL_pu16Pixmap(0) == nullptr || DD_LCD_EGL_pu16Pixmap(1) == nullptr) return FALSE;
  return static_cast<size_t>(DD_LCD_EGL_lPixmapBytes(1)) >= s_pageBytes() &&
         static_cast<size_t>(DD_LCD_EGL_lPixmapBytes(0)) >= s_pageBytes();
}

// Holding both locks keeps shows and fetches out until every row is filled.
void DD_LCD_vInit(void) {
  std::lock_guard<std::mutex> show(s_showMutex);
  std::lock_guard<std::mutex> lock(s_tableMutex);
  if (frame_buffer_fd.load() == 1) return;
  if (omapfb_open(&g_lcdSurface) != 0) return;
  if (omapfb_start(&g_lcdSurface) != 0) {
    // The surface is closed again so that a later call can start from the open step.
    omapfb_close(&g_lcdSurface);
    return;
  }
  omapfb_set_chromakey(&g_lcdSurface, DD_LCD_KEY_COLOR);
  // A show that reads this 1 early still waits at s_showMutex until the rows below are ready.
  frame_buffer_fd.store(1);
  for (DISPLAY_BUF& row : g_displayBuffers) {
    row.bufferStatus = BUFFER_IS_IDLE;
    omapfb_getpbuff(&g_lcdSurface, &row.buf);
  }
}

// Finding and marking the row happen under one lock, so two tasks cannot be lent the same page.
U32* DD_LCD_pu32GetDisplayBuffer(void) {
  std::lock_guard<std::mutex> lock(s_tableMutex);
  for (DISPLAY_BUF& row : g_displayBuffers) {
    if (row.bufferStatus == BUFFER_IS_IDLE) {
      row.bufferStatus = BUFFER_IS_ALLOCATED;
      return static_cast<U32*>(row.buf.buffer);
    }
  }
  return nullptr;
}

void DD_LCD_vFreeDisplayBuffer(U32* pu32Buffer) {
  std::lock_guard<std::mutex> lock(s_tableMutex);
  for (DISPLAY_BUF& row : g_displayBuffers) {
    if (row.bufferStatus != 0 && row.buf.buffer == pu32Buffer) row.bufferStatus = BUFFER_IS_IDLE;
  }
}

// Every program the unit runs goes through the host command seam, which waits for its own
// child by pid; the unit has no detached children, so a show collects none and never waits
// for any child (a wait for any child would take the seam's child away from it).
void DD_LCD_vDisplayScreen(U32* pu32ScreenBuffer) {
  if (frame_buffer_fd.load() != 1) return;
  std::lock_guard<std::mutex> show(s_showMutex);
  DISPLAY_BUF* pShown = nullptr;
  {
    // The lock ends with this block, so other tasks can fetch and free pages during the merge and
    // the pan.
    std::lock_guard<std::mutex> lock(s_tableMutex);
    pShown = s_pRowOf(pu32ScreenBuffer);
    if (pShown == nullptr) {
      DISPLAY_BUF* pVisible = s_pVisibleRow();
      if (pVisible != nullptr && pu32ScreenBuffer != nullptr) {
        // The source must hold a full page, as the length comes from the surface and not from the
        // caller.
        DD_UTIL_Memcpy(pVisible->buf.buffer, pu32ScreenBuffer, static_cast<U32>(s_pageBytes()));
      }
      return;
    }
    if (pShown->bufferStatus == BUFFER_IS_ON_DISPLAY) return;
    DISPLAY_BUF* pVisible = s_pVisibleRow();
    if (pVisible != nullptr) pVisible->bufferStatus = BUFFER_IS_IDLE;
    pShown->bufferStatus = BUFFER_IS_ON_DISPLAY;
  }
  // The merge comes before the pan so that the page already contains the 3D image when it is
  // scanned out.
  DD_LCD_vBlend3D(pu32ScreenBuffer);
  omapfb_putpbuff(&g_lcdSurface, &pShown->buf);
}

// The page is copied to pixmap 1, the key-colour pixels are replaced there, and the result is
// copied back. Pixmap 1 is a single shared scratch page; shows reach this under s_showMutex, so
// they cannot mix their frames in it.
void DD_LCD_vBlend3D(U32* pu32Page) {
  if (!DD_LCD_bMerge3DActive()) return;
  U16* pScratch = DD_LCD_EGL_pu16Pixmap(1);
  const U16* p3D = DD_LCD_EGL_pu16Pixmap(0);
  U32 bytes = static_cast<U32>(s_pageBytes());
  DD_UTIL_Memcpy(pScratch, pu32Page, bytes);
  // The blit counts 16-bit pixels, hence half the bytes: 1,228,800 bytes are 614,400 pixels.
  Neon_ChromaBlit16(pScratch, p3D, bytes / 2, DD_LCD_KEY_COLOR);
  DD_UTIL_Memcpy(pu32Page, pScratch, bytes);
}

U32* DD_LCD_pu32GetFrameBufferPointer(void) {
  std::lock_guard<std::mutex> lock(s_tableMutex);
  DISPLAY_BUF* pVisible = s_pVisibleRow();
  return pVisible != nullptr ? static_cast<U32*>(pVisible->buf.buffer) : nullptr;
}

DISPLAY_BUF* DD_LCD_pfGetActiveFramePointer(void) {
  std::lock_guard<std::mutex> lock(s_tableMutex);
  return s_pVisibleRow();
}

void DD_LCD_vScreenDump(U32* pu32Buffer) {
  // Decided before the lock is taken, so the database and the view query do not run while the page
  // table is held.
  bool merge = DD_LCD_bMerge3DActive();
  std::lock_guard<std::mutex> lock(s_tableMutex);
  DISPLAY_BUF* pVisible = s_pVisibleRow();
  if (pVisible == nullptr || pu32Buffer == nullptr) return;
  const U16* pPage = static_cast<const U16*>(pVisible->buf.buffer);
  U16* pOut = reinterpret_cast<U16*>(pu32Buffer);
  size_t pixels = s_pageBytes() / 2;
  if (!merge) {
    memcpy(pOut, pPage, pixels * 2);
    return;
  }
  const U16* p3D = DD_LCD_EGL_pu16Pixmap(0);
  // Merging straight into the caller's buffer leaves both the visible page and the scratch pixmap
  // untouched.
  for (size_t i = 0; i < pixels; i++) pOut[i] = (pPage[i] == DD_LCD_KEY_COLOR) ? p3D[i] : pPage[i];
}

// Clears every page whatever its state, lent ones included. If page 0 is already visible the show
// returns at once, and the clear is seen without a pan.
void DD_LCD_vCLS(void) {
  if (frame_buffer_fd.load() != 1) return;
  U32* pFirst = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_tableMutex);
    for (int k = 0; k < DD_LCD_PAGES; k++) {
      U32* words = static_cast<U32*>(g_displayBuffers[k].buf.buffer);
      // The multiplication repeats a 16-bit colour in both halves of the word, so each write fills
      // two pixels: 0x1234 becomes 0x12341234.
      U32 word = s_clearColors[k] * 0x10001u;
      for (size_t i = 0; i < s_pageBytes() / 4; i++) words[i] = word;
    }
    pFirst = static_cast<U32*>(g_displayBuffers[0].buf.buffer);
  }
  // Called after the block has released s_tableMutex, because the show locks it again and a
  // std::mutex cannot be locked twice by one thread.
  DD_LCD_vDisplayScreen(pFirst);
}

int DD_LCD_iBufferStatus(int row) {
  if (row < 0 || row >= DD_LCD_PAGES) return 0;
  std::lock_guard<std::mutex> lock(s_tableMutex);
  return g_displayBuffers[row].bufferStatus;
}

void DD_LCD_vSetupPins(void) {}
void DD_LCD_vDisplayPowerOn(void) {}
void DD_LCD_vDisplayPowerOff(void) {}
void DD_LCD_vLCDPowerOn(void) {}
void DD_LCD_vLCDPowerOff(void) {}
void DD_LCD_vEnable(void) {}
void DD_LCD_vDisable(void) {}
void DD_LCD_vDisplayOn(void) {}
void DD_LCD_vDisplayOff(void) {}
void DD_LCD_vSetVCom(float fDutyCycle) { (void)fDutyCycle; }

void* DD_UTIL_MemcpyProxy(void* dest, const void* src, size_t n, const char* szFile, int lineNo) {
  (void)szFile;
  (void)lineNo;
  // A zero length skips memcpy, whose pointers must be valid even when nothing is copied.
  return (n == 0) ? dest : memcpy(dest, src, n);
}

void* DD_UTIL_MemsetProxy(void* s, int c, size_t n, const char* szFile, int lineNo) {
  (void)szFile;
  (void)lineNo;
  return (n == 0) ? s : memset(s, c, n);
}

void* DD_UTIL_FastMemcpyProxy(void* dest, const void* src, size_t n) {
  return DD_UTIL_Memcpy(dest, src, static_cast<U32>(n));
}

void DD_LCD_vSetBirdsEyeQuery(BOOLEAN (*query)(void)) {
  // Null is replaced by the default here, so the merge test can call the stored pointer without
  // checking it.
  s_pfnBirdsEyeQuery.store(query != nullptr ? query : s_bCurrentViewIsBirdsEye);
}

// Takes both locks in the same order as the init routine, so no show is in progress while the
// surface is closed.
void DD_LCD_vReset(void) {
  std::lock_guard<std::mutex> show(s_showMutex);
  std::lock_guard<std::mutex> lock(s_tableMutex);
  if (frame_buffer_fd.exchange(0) == 1) {
    omapfb_stop(&g_lcdSurface);
    omapfb_close(&g_lcdSurface);
  }
  memset(&g_lcdSurface, 0, sizeof g_lcdSurface);
  // Zero would be a valid descriptor number, so the cleared surface is marked closed with -1.
  g_lcdSurface.s.fd = -1;
  memset(g_displayBuffers, 0, sizeof g_displayBuffers);
}
