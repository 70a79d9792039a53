/*
 * Picks the transmit power from the depth alone; ice mode changes nothing.
 */
#include "sonar/frontend/h_xmitpower.h"

TXPOWER H_XMITPOWER_eSelectTransmitPower(float fDepthInMetres, BOOLEAN bIceMode) {
  (void)bIceMode;
  if (fDepthInMetres < 15.0f) return TXPOWER_LOW;
  if (fDepthInMetres <= 55.0f) return TXPOWER_MED;
  return TXPOWER_HI;
}
