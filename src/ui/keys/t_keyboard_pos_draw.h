// The point-of-sale demonstration's message layer (POS_MESSAGE_LAYER, view task): the photo,
// the text balloon with its annotations and the "more information" hint, or the script's error
// instead, and the "Press EXIT to leave demo" box.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// The pieces, for tests: the balloon (frame and text) and the exit box at their anchors.
struct D_BALLOON;
void T_KEYBOARD_POS_vDrawBalloon(BITMAP* pBitmap, const D_BALLOON* pBalloon);
void T_KEYBOARD_POS_vDrawExitBox(BITMAP* pBitmap, POINT anchor);
