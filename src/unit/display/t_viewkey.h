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

// ---- Neighbours
// The navigation task's snapshot preview layer goes, with its full-screen bitmap.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);
// The NMEA 2000 view-selection entries of the quick view menu; the views' visibility at
// shutdown (it does nothing).
void GUI_vUnRegisterSelectViewMenu(void);
void GUI_vRegisterSelectViewMenu(void);
void GUI_vSaveN2KViewsVisibility(void);
// The review view: ends playback of a recording; gives back the display page it holds for a
// full image (and frees its header), when it holds one.
void T_VIEW_vStopPlayback(void);
void T_VIEW_vReleaseFullImagePage(void);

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

// The neighbours and service calls of the task, replaceable by tests.
struct T_VIEWKEY_SEAMS {
  decltype(&::U_KEYBOARD_bRegisterKeys) U_KEYBOARD_bRegisterKeys;
  decltype(&::T_NAV_vUnRegisterSnapshotPreviewLayer) T_NAV_vUnRegisterSnapshotPreviewLayer;
  decltype(&::GUI_vUnRegisterSelectViewMenu) GUI_vUnRegisterSelectViewMenu;
  decltype(&::GUI_vRegisterSelectViewMenu) GUI_vRegisterSelectViewMenu;
  decltype(&::GUI_vSaveN2KViewsVisibility) GUI_vSaveN2KViewsVisibility;
  decltype(&::U_MENU_vActivateSpecifiedHotMenu) U_MENU_vActivateSpecifiedHotMenu;
  decltype(&::T_VIEW_vStopPlayback) T_VIEW_vStopPlayback;
  decltype(&::T_VIEW_vReleaseFullImagePage) T_VIEW_vReleaseFullImagePage;
  decltype(&::L_TIMER_Start) L_TIMER_Start;
  decltype(&::L_TIMER_Stop) L_TIMER_Stop;
  decltype(&::L_SEMA_Signal) L_SEMA_Signal;  // the key clicks
  decltype(&::L_CLOCK_Sleep) L_CLOCK_Sleep;  // the 1 ms between key registration tries
};
const T_VIEWKEY_SEAMS& T_VIEWKEY_seamsProduct(void);
// Null: the real functions again.
void T_VIEWKEY_vSetSeams(const T_VIEWKEY_SEAMS* pSeams);
// The task's state back to its start (tests).
void T_VIEWKEY_vReset(void);
