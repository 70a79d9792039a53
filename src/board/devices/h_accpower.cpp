/*
 * The H_ hooks forward to the DD_ pair, which does nothing.
 */
#include "board/devices/h_accpower.h"

void DD_ACCPOWER_vPowerOn(void) {}
void DD_ACCPOWER_vPowerOff(void) {}
void H_ACCPOWER_vPowerOn(void) { DD_ACCPOWER_vPowerOn(); }
void H_ACCPOWER_vPowerOff(void) { DD_ACCPOWER_vPowerOff(); }
