// Font choice of the user-interface texts. Faces are chosen per call: the bold or regular Latin
// face of a size in the 8-bit languages, the CJK face of the same size while a 16-bit language
// is active.
#pragma once

#include "base/types.h"
#include "gfx/text/g_truetype.h"

// Called at start and on every language change. Fonts are chosen per call by the 16-bit
// language test, so there is no font set to switch: it does nothing.
void U_FONTS_vSelectFontSet(U32 u32Language);

// The bold face of nominal size u32Size (0-161) in the current text form: the CJK face in a
// 16-bit language. A size outside the table gives the size-17 face.
const FONT_DEF* U_FONTS_pBoldFont(U32 u32Size);
// The same for the regular face.
const FONT_DEF* U_FONTS_pRegularFont(U32 u32Size);
