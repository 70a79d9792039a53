// The snapshot and recording review view (layer 155, "SVCR"): the snapshots and sonar
// recordings of the cards as thumbnails with an information panel, a snapshot full screen,
// and the screen of a sonar recording and of a recording's playback. Card access goes through
// the SD card task (its thumbnail list and load and delete messages). Runs on the view task's
// thread, except the delete and save-complete calls, which only set flags.
#pragma once

#include "unit/snapshot/t_mmc_thumbnails.h"
#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"
#include "ui/dialog/u_dialog.h"
#include "ui/keys/u_keyboard.h"

enum SR_VIEW_STATE : U32 {
  SR_VIEW_INIT = 0,
  SR_VIEW_THUMBNAILS = 1,
  SR_VIEW_FULLIMAGE = 2,
  SR_VIEW_RECORDING = 3,
  SR_VIEW_PLAYBACK = 4,
};

enum PLAYBACK_MENU_KIND : U32 {
  PLAYBACK_MENU_FULL = 0,
  PLAYBACK_MENU_NO_REW = 1,
  PLAYBACK_MENU_NO_FWD = 2,
  PLAYBACK_MENU_END_FILL = 3,
};

enum THUMBNAIL_SCROLL_STATE : U32 {
  THUMBNAIL_SCROLL_STATE_NONE = 0,
  THUMBNAIL_SCROLL_STATE_UP = 1,
  THUMBNAIL_SCROLL_STATE_DOWN = 2,
  THUMBNAIL_SCROLL_STATE_LEFT = 3,
  THUMBNAIL_SCROLL_STATE_RIGHT = 4,
};

// CMD_ID_PING_START: the start of a sonar recording, from the recorder.
struct MSG_PING_VIEW_START {
  GENERIC_MESSAGE header;
  U32 u32StartDateTime;
  U32 u32CardAvailableKB;
  U32 u32CardSizeKB;
  U8 u8DeviceNumber;
  char sFileName[8];
};

// Neighbours of the review view.
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpen, const char* pName);
void S_TRANSDUCER_vUpdateChirpFreqMenu(void);
void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32 u32Value);
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32 u32Value);

void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNewViewState);
SR_VIEW_STATE T_VIEW_eGetSRViewState(void);
void T_VIEW_vToggleRecordingState(void);
void T_VIEW_vStopPlayback(void);
void T_VIEW_vReleaseFullImagePage(void);
void T_VIEW_vDeleteCurrentImage(void);
void T_VIEW_vDeleteAllImages(void);
void T_VIEW_vDeleteAllRecordings(void);
void T_VIEW_vDeleteComplete(void);
void T_VIEW_vDeleteAllComplete(void);
// What the card task's deletion reports leave: "No Images Found" is shown until a thumbnail is
// drawn again; the next frame searches the list from its start.
BOOLEAN T_VIEW_bReviewAllDeleted(void);
BOOLEAN T_VIEW_bReviewSearchesFromStart(void);
void T_VIEW_vSetupReviewSlots(void);
void T_VIEW_vSetPlaybackIcons(U32 u32PlaybackState);

// Change notices the view task passes on: "CPSP", "CPSM", "CSD0"/"CSD1" (bPresent FALSE).
void T_VIEW_vReviewPlaybackStateChanged(U32 u32Cpsp);
void T_VIEW_vReviewPlaybackSpeedChanged(U32 u32Cpsm);
void T_VIEW_vReviewCardChanged(int nSlot, BOOLEAN bPresent);
// CMD_ID_PING_START (no redraw).
void T_VIEW_vReviewPingStart(const MSG_PING_VIEW_START* pMessage);
// The cursor key while the review view is current.
void T_VIEW_vHandleReviewCursor(const MSG_KEY_CHANGE* pMessage);

// Pieces with a rule of their own.
PLAYBACK_MENU_KIND T_VIEW_eSpeedMenuKind(void);
// The next "CPSP" one step faster forward (bRight) or reverse; FALSE when refused.
BOOLEAN T_VIEW_bNextPlaybackMode(U32 u32Cpsp, BOOLEAN bRight, U32* pu32Next);
// "CPSM" from "CPSP" and back; FALSE when nothing is copied.
BOOLEAN T_VIEW_bSpeedFromPlayback(U32 u32Cpsp, U32* pu32Cpsm);
BOOLEAN T_VIEW_bPlaybackFromSpeed(U32 u32Cpsm, U32 u32Cpsp, U32* pu32NewCpsp);
// A card size in KB as the progress bar shows it ("2.0GB", "50.0MB", "500MB").
void T_VIEW_vFormatCardSize(U32 u32KB, char* pText, U32 u32Bytes);
// Total size in KB of a recording (64-bit product).
U32 T_VIEW_u32RecordingSizeKB(U32 u32Pings, U32 u32PingBytes);
// Average ping period of a recording header.
U32 T_VIEW_u32AveragePingPeriod(const SONAR_RECORD_THUMB_HEADER* pHeader);
// The scroll bar for n entries and bottom position b: y and height.
void T_VIEW_vScrollBarGeometry(U32 n, U32 b, S32* pY, U32* pHeight);
// The data-store writes of the sonar set-up for playback from a beam mask.
void T_VIEW_vSetupPlaybackSonar(U32 u32BeamMask);
// The icon slot states (0 inactive, 1 active, 2 not available) in the order rewind, reverse,
// slow reverse, pause, slow forward, forward, fast forward, record, stop.
const U8* T_VIEW_pu8PlaybackIconStates(void);
// The slots' names (top, middle, bottom; "" for an empty slot) and types.
const char* T_VIEW_pcReviewSlotName(int nPlace);
THUMBNAIL_TYPE T_VIEW_eReviewSlotType(int nPlace);
// Back to the start (tests).
void T_VIEW_vReviewReset(void);
