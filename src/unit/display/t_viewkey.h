// The view key task ("VIEWKEYTASK", task 6, mailbox 6): a short press of View steps to the
// next view, Exit steps back, holding View for a second opens the quick view-selection menu.
// It also chooses the first view after start-up, returns to the default view after a factory
// reset and keeps the current view in "SVEW" across power cycles. It changes views only by
// writing "CVEW" (and the view task's change flags).
#pragma once

#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "base/layer_id.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

// The view shown after start-up and after a factory reset.
constexpr LAYER_ID VIEWKEY_DEFAULT_VIEW = static_cast<LAYER_ID>(53);
// The quick view-selection menu is the hot menu of this layer.
constexpr U32 VIEWKEY_QUICK_VIEW_LAYER = 351;
constexpr U32 VIEWKEY_QUICK_VIEW_MS = 1000;

void T_VIEWKEY_vMain(void);

// The start without the loop, one message, one semaphore: the entry uses them and tests drive
// the task through them on one thread.
void T_VIEWKEY_vStart(void);
void T_VIEWKEY_vHandleMessage(void* pMessage);
void T_VIEWKEY_vHandleSemaphore(SEMA sema);

// The task's state back to its start (tests).
void T_VIEWKEY_vReset(void);
