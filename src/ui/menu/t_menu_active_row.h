// The active menu row: the highlighted row of every open menu list, painted over the plain row
// that a list layer drew at s_activeItemAnchor: the filled row, the title (or the navigation
// object the item names, with its icon), the value text, the item's control placed by its kind
// and drawn by the control library, and the three-pixel amber focus frame. Called by the list
// layers on the view task's thread while they hold RES_MENU.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"

// Lower-left corner of the active row, written by the list layers each frame (RES_MENU).
extern POINT s_activeItemAnchor;

// Draws the active row at s_activeItemAnchor, s_minMenuWidth wide.
void T_MENU_vDrawMenuActiveItem(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
