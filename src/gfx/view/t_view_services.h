// What the view task uses of the floors above it, declared here under their final names: the
// snapshot freeze and the review view (unit/snapshot) and the areas' calls. The view task reaches
// them, and the framework's menu, key, dialog and readout calls, through gfx's one table
// (gfx/gfx_seams.h).
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_timer.h"
#include "base/g_types.h"
#include "base/key_types.h"
#include "base/menu_priority.h"
#include "core/service/l_mbox.h"
#include "gfx/image/g_image_types.h"
#include "gfx/view/u_view.h"

// A record of the sonar, passed by pointer only.
struct MSG_PING_VIEW_START;


// ---- NMEA 2000 views (n2k)
void GUI_vSetViewRegisteration(LAYER_ID view, BOOLEAN bRegistered);
void GUI_vSetRedrawStaticPart(void);
void GUI_OnTick(void);
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
BOOLEAN NMEA2kSource_bInit(void);
BOOLEAN GUI_bStart(void);
BOOLEAN GUI_bRunStart(void);
void GUI_vRegisterGatewayMenus(void);
void GUI_vUnRegisterGatewayMenus(void);
void GUI_vRegisterNMEA2KUnits(void);
void GUI_vUnRegisterNMEA2KUnits(void);
void GUI_vRestoreSlotsDefault(void);

// ---- Sonar history (sonar)
BOOLEAN T_N_HISTORY_bInSideImageView(void);

// ---- Trolling motor and its remote panel (accessories)
void T_VECTRO_REMOTE_vResetSplitControls(void);
// Copies the active navigation item's name (at most 12 characters) into pBuffer.
void T_VECTRO_vGetActiveStr(char* pBuffer);

// ---- Snapshots and the snapshot and recording review view (built with the snapshot freeze)
// The review view's draw callback (layer 155).
void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// SEMA_VIEW_RELEASE_BITMAP: the card task saved the snapshot; the frozen screen ends.
void T_VIEW_vSnapshotSaveComplete(void);
// SEMA_KEYBOARD_LONG_MARK: take a snapshot of the screen.
void T_VIEW_vScreenCapture(void);
// The review view's three thumbnail slots, and its playback icons for a playback state.
void T_VIEW_vSetupReviewSlots(void);
void T_VIEW_vSetPlaybackIcons(U32 u32PlaybackState);
// SEMA_KEYBOARD_LONG_MARK, SEMA_VIEW_RELEASE_BITMAP, and Mark or soft key 1 while frozen.
void T_VIEW_vHandleLongMark(void);
void T_VIEW_vReleaseSnapshotBitmap(void);
void T_VIEW_vHandleSnapshotKey(const MSG_KEY_CHANGE* pMessage);
// The cursor key while the review view is current.
void T_VIEW_vHandleReviewCursor(const MSG_KEY_CHANGE* pMessage);
// Change notices the view task passes on: "CPSP", "CPSM", "CSD0"/"CSD1" (bPresent FALSE),
// CMD_ID_PING_START.
void T_VIEW_vReviewPlaybackStateChanged(U32 u32Cpsp);
void T_VIEW_vReviewPlaybackSpeedChanged(U32 u32Cpsm);
void T_VIEW_vReviewCardChanged(int nSlot, BOOLEAN bPresent);
void T_VIEW_vReviewPingStart(const MSG_PING_VIEW_START* pMessage);
// Back to idle and to the start (tests).
void T_VIEW_vSnapshotReset(void);
void T_VIEW_vReviewReset(void);
