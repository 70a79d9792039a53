// The hot menu (the short menu of the current view that the MENU key opens) and the
// quick-setup menu offered before first use. Both hang from the top edge of the screen and end
// with the active row. Layer callbacks of the menu task run on the view task's thread; they
// read and write the menu task's state under RES_MENU. An empty hot menu closes the menus from
// inside the frame.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"

// Set each frame while the open hot menu is the views menu (layer 351), drawn with a title.
extern BOOLEAN s_bDrawHotMenuWithTitle;

void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// The module's text tables (27 languages).
namespace menu_hot_text {
extern const char* const Views[];
extern const char* const Quick_Setup[];
extern const char* const Choose_Settings[];
}  // namespace menu_hot_text
