// Accessory power of the board. The host has no accessory supply: the hooks are empty.
#pragma once

void DD_ACCPOWER_vPowerOn(void);
void DD_ACCPOWER_vPowerOff(void);
void H_ACCPOWER_vPowerOn(void);
void H_ACCPOWER_vPowerOff(void);
