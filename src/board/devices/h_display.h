// The display as tasks see it: full-screen drawing goes into a page taken with
// H_DISPLAY_pu32GetDisplayBuffer and ends with H_DISPLAY_vDisplayBitmap or
// H_DISPLAY_vFreeDisplayBuffer. Each call forwards to the display driver (dd_lcd).
#pragma once

#include "base/types.h"
#include "base/g_types.h"

// Initialises the driver and powers the display on (the mailbox is not used).
void H_DISPLAY_vInitScreen(MBOX mailbox);
U32* H_DISPLAY_pu32GetDisplayBuffer(void);
// Shows the bitmap's buffer (DD_LCD_vDisplayScreen).
void H_DISPLAY_vDisplayBitmap(BITMAP* pBitmap);
void H_DISPLAY_vFreeDisplayBuffer(U32* pu32Buffer);
SCREEN_BUFFER* H_DISPLAY_psbGetFrameBufferPointer(void);
// The screen as seen into the caller's 1,228,800-byte buffer.
void H_DISPLAY_vScreenDump(SCREEN_BUFFER* psbBuffer);
// All pages black, then the display and the panel powered off.
void H_DISPLAY_vPowerDown(void);
