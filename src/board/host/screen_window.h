// The screen on the host: with TOLVIN_WINDOW=1 an SDL2 window (scaled by
// TOLVIN_WINDOW_SCALE, 1 to 8, default 1), owned by a host UI thread, shows the framebuffer's
// scanned-out page as an RGB565 texture, refreshed at every pan. Closing the window ends the
// unit as SIGTERM does (status 2). Without a display, or without TOLVIN_WINDOW=1, no window
// opens and one log line says where snapshots go.
#pragma once

#include "base/types.h"

// Reads the settings and opens the window on its own thread (once). Returns once the window
// is open or known not to open.
void SCREEN_WINDOW_vStart(void);
// TRUE while the window is open.
BOOLEAN SCREEN_WINDOW_bIsOpen(void);

// What closing the window does (null restores ending the unit as SIGTERM does). Runs on the
// UI thread.
void SCREEN_WINDOW_vSetCloseHandler(void (*handler)(void));

// Test seams. Reads the window's rendered picture (1024 x 600 RGB565, top row first, at
// scale 1) into pixels once every pan so far has been drawn; FALSE when no window is open or
// the UI thread did not answer within timeoutMs. And a close as if the user had closed the
// window.
BOOLEAN SCREEN_WINDOW_bReadPixels(U16* pixels, U32 timeoutMs);
void SCREEN_WINDOW_vRequestClose(void);
