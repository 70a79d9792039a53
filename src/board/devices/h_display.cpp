/*
 * Passes display requests straight to the LCD driver and keeps no state; start-up initialises the
 * driver before power-on, and power-down clears the screen first.
 */
#include "board/devices/h_display.h"

#include "board/devices/dd_lcd.h"

void H_DISPLAY_vInitScreen(MBOX mailbox) {
  (void)mailbox;
  DD_LCD_vInit();
  DD_LCD_vDisplayPowerOn();
}

U32* H_DISPLAY_pu32GetDisplayBuffer(void) { return DD_LCD_pu32GetDisplayBuffer(); }

// pBitmap must not be null; its pBuffer is the one member used.
void H_DISPLAY_vDisplayBitmap(BITMAP* pBitmap) { DD_LCD_vDisplayScreen(pBitmap->pBuffer); }

void H_DISPLAY_vFreeDisplayBuffer(U32* pu32Buffer) { DD_LCD_vFreeDisplayBuffer(pu32Buffer); }

SCREEN_BUFFER* H_DISPLAY_psbGetFrameBufferPointer(void) { return DD_LCD_pu32GetFrameBufferPointer(); }

void H_DISPLAY_vScreenDump(SCREEN_BUFFER* psbBuffer) { DD_LCD_vScreenDump(psbBuffer); }

void H_DISPLAY_vPowerDown(void) {
  DD_LCD_vCLS();
  DD_LCD_vDisplayOff();
  DD_LCD_vDisplayPowerOff();
  DD_LCD_vLCDPowerOff();
}
