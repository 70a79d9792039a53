// The main menu and the list menus: the tabbed main menu, every list menu that opens on top of
// it or stands alone (sub-menus, info, floating and single-centred menus) and the confirmation
// dialog of an item that asks for one. Layer callbacks of the menu task, run by the view task
// at every frame; they read the menu task's state under RES_MENU and write back the drawing
// results (the active row's anchor, the menu width, the visible range of the current level).
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"

void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawSubMenuItems(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// The full-screen mask under the menus of the self-test, GPS and cartography diagnostics,
// accessory catalogue and capture review views; nothing over any other view.
void T_MENU_vDrawMaskBackground(BITMAP* pBitmap);
// The scroll footer icon of a 24-pixel strip: both arrows, up, down or nothing.
void T_MENU_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown,
                             BOOLEAN bHotMenu, BOOLEAN bNetworkSetup);

// Whether the data source named by a readout menu item's context is available (the NMEA 2000
// area).
BOOLEAN GUI_bIsSourceAvailable(U32 u32Context);

// The module's text tables (27 languages).
namespace menu_draw_text {
extern const char* const Confirm[];
extern const char* const No[];
extern const char* const Yes[];
}  // namespace menu_draw_text
