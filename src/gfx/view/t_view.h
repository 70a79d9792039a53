// The view task ("VIEWTASK", task 5, mailbox 5): it owns the layer list, composes the frames,
// serves the mailbox commands and draws the status banner of simulation, point-of-sale
// demonstration, playback and recordings over every view.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"

// The task entry: start, then wait for ever.
void T_VIEW_vMain(void);

// The start without the wait loop, one mailbox message, and one semaphore's handling; the
// entry uses them, and tests drive the task through them on one thread.
void T_VIEW_vStart(void);
void T_VIEW_vHandleMessage(void* pMessage);
void T_VIEW_vHandleSemaphore(SEMA sema);
// Receives and handles every message waiting in the mailbox.
void T_VIEW_vServeMailbox(void);

// The banner's draw callbacks (layer 344).
void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// The banner is in its visible phase.
BOOLEAN T_VIEW_bBannerVisible(void);
// The text the banner draws, into pcText (u32Size bytes, terminated), while its layer is on,
// whether or not it shows at this moment: it blinks, and what stands beside it keeps its place
// through both phases. FALSE (an empty text) while no banner is on or it has no text.
BOOLEAN T_VIEW_bBannerText(char* pcText, U32 u32Size);

// The task's state back to its start (tests; the list is emptied too).
void T_VIEW_vReset(void);
