// The palette hooks of the user interface: the display task calls them; there is nothing for
// them to do on this unit.
#pragma once

#include "base/types.h"

void U_PALETTE_vChangePalette(U32 paletteId);
void U_PALETTE_vRegisterMenuItem(void);
