/*
 * Both hooks have empty bodies, so a call changes no state.
 */
#include "ui/info/u_palette.h"

void U_PALETTE_vChangePalette(U32 paletteId) { (void)paletteId; }
void U_PALETTE_vRegisterMenuItem(void) {}
