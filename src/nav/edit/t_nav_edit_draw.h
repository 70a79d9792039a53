// Drawing and text helpers of the navigation edit dialogs that other parts use as well. So far:
// the two case-blind comparisons (card paths and layer descriptors of the chart task, the
// fishing-area prediction). The name drawing and the dialog boxes join them later.
#pragma once

#include "base/types.h"

// Byte by byte as unsigned values after folding "A" to "Z" into "a" to "z" (no other letters);
// -1, 0 or 1 at the first difference or the common end.
S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2);
// The same over at most u32Length characters, stopping early at a difference or at the end of
// the first text; the first characters are always compared (a length of 0 acts as 1).
S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length);
