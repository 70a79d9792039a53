// The snapshot freeze of the view task: a long Mark (or Mark and soft key 1 with "SCSC" on)
// freezes the screen as shown, hands the frozen copy to the SD card task and shows it every
// 500 ms with the alarm and card messages over it until the card task releases it. Also the
// loading of saved pictures into a display page for the review view and the navigation
// task's preview, and the preview's border.
#pragma once

#include <atomic>

#include "base/types.h"
#include "base/g_types.h"
#include "ui/keys/u_keyboard.h"

constexpr U32 CAPTURE_OFF = 0;
constexpr U32 CAPTURE_CONFIRM = 1;
constexpr U32 CAPTURE_ON = 2;
constexpr U32 SNAPSHOT_FROZEN_PERIOD_MS = 500;

// Neighbours the freeze calls.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
void T_NAV_vHandleMarkKey(void);

// Any task: takes a snapshot when none is pending, else the bad key-click.
void T_VIEW_vScreenCapture(void);
// Card task, after a snapshot save (saved or not) / sonar recorder after a recording.
void T_VIEW_vSnapshotSaveComplete(void);
void T_VIEW_vRecordingSaveComplete(void);
// View task: SEMA_KEYBOARD_LONG_MARK, SEMA_VIEW_RELEASE_BITMAP, and Mark or soft key 1.
void T_VIEW_vHandleLongMark(void);
void T_VIEW_vReleaseSnapshotBitmap(void);
void T_VIEW_vHandleSnapshotKey(const MSG_KEY_CHANGE* pMessage);
// Loads the PNG of sName (any extension) into *pBitmap, taking a display page when it is
// null; FALSE (and a null bitmap) when no page is free.
BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** pBitmap, const char* sName, SEMA sema);
// A page given back by its owner: a load asked for it and not yet begun is dropped. Called under
// the thumbnail slots' lock, as the card task takes a load.
void T_VIEW_vForgetSnapshotPage(BITMAP* pPage);
void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* pBitmap);

BOOLEAN T_VIEW_bOkToCapture(void);
BOOLEAN T_VIEW_bSnapshotPending(void);
// The latest saved thumbnail type for the review view (THUMBNAIL_TYPE), taken and cleared.
U32 T_VIEW_u32TakeLatestThumbnailType(void);
U32 T_VIEW_u32LatestRequestID(void);

// Back to idle (tests).
void T_VIEW_vSnapshotReset(void);
