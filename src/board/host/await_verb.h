// The host-control verb "await": the reader waits for something the unit shows before it
// takes the next line, so that scripts follow the unit's own pace instead of guessing times.
//   await log MS TEXT...            a log text holding TEXT (its words joined by one blank),
//                                   logged after the text the previous "await log" matched
//   await item ID OP VALUE MS       the data-store item ID valid and its low 32 bits OP VALUE
//                                   (OP one of = != < <= > >=, VALUE decimal)
//   await pixel X Y [!]RGB565 MS    the scanned-out page's pixel (x right, y up from the bottom
//                                   left, as the unit's bitmaps count) equal to (or, with "!",
//                                   different from) the colour, 0x and four hexadecimal digits
// MS (decimal, 0..86,400,000) bounds the wait: when it passes, the reader logs
// "host control: await ... timed out after MS ms" and goes on. A met condition logs nothing.
//
// The verb "if" makes a line depend on what the unit shows now, for a script that must act
// only in one case (the quick-setup menu of a first start):
//   if item ID OP VALUE LINE...     LINE (its words joined by one blank) runs as a host-control
//                                   line when the item is valid and compares so; otherwise it
//                                   is skipped without a log line
#pragma once

#include "base/types.h"

// Registers the verbs "await" and "if" and starts collecting logged texts; call it before the unit logs what
// scripts wait for (first thing of the host board's start).
void AWAIT_VERB_vStart(void);

// Test seam: forgets the collected texts and the position of the last match.
void AWAIT_VERB_vReset(void);
