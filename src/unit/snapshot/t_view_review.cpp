// The snapshot and recording review view.
#include "unit/snapshot/t_view_review.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "board/devices/h_display.h"
#include "board/navmath/datum.h"
#include "unit/cards/t_mmc.h"
#include "board/navmath/u_nav_position.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/gfx_seams.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "ui/info/t_info_format.h"
#include "ui/menu/t_menu_open.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

namespace {

// Each text is a table with one entry per language, read through s_pcText. The menu calls take the
// table itself, so an item is unregistered with the same table it was registered with.
#define REVIEW_TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
REVIEW_TEXT(s_txtStartRecording, "Start Recording");
REVIEW_TEXT(s_txtStopRecording, "Stop Recording");
REVIEW_TEXT(s_txtDeleteImage, "Delete Image");
REVIEW_TEXT(s_txtDeleteRecording, "Delete Recording");
REVIEW_TEXT(s_txtDeleteAllImages, "Delete All Images");
REVIEW_TEXT(s_txtDeleteAllRecordings, "Delete All Recordings");
REVIEW_TEXT(s_txtStopPlayback, "Stop Playback");
REVIEW_TEXT(s_txtPlaybackSpeed, "Playback Speed");
REVIEW_TEXT(s_txtSonar, "Sonar");
REVIEW_TEXT(s_txtImagingFreq, "Imaging Display Frequency");
REVIEW_TEXT(s_txtImagingChirpFreq, "Imaging CHIRP Display Frequency");
REVIEW_TEXT(s_txtSiFreq, "SI Display Frequency");
REVIEW_TEXT(s_txtSiChirpFreq, "SI CHIRP Display Frequency");
REVIEW_TEXT(s_txtDiFreq, "DI Display Frequency");
REVIEW_TEXT(s_txtDiChirpFreq, "DI CHIRP Display Frequency");
REVIEW_TEXT(s_txtNoImages, "No Images Found");
REVIEW_TEXT(s_txtTitle, "Screen Snapshot View");
// The labels of the information panel's rows, in row order.
REVIEW_TEXT(s_txtName, "Name");
REVIEW_TEXT(s_txtCurrentPing, "Current Ping");
REVIEW_TEXT(s_txtAveragePing, "Average Ping");
REVIEW_TEXT(s_txtRemaining, "Remaining");
REVIEW_TEXT(s_txtLatitude, "Latitude");
REVIEW_TEXT(s_txtLongitude, "Longitude");
REVIEW_TEXT(s_txtCreated, "Created");
// s_vInfoPanel reads this with the same index as its values array: 0 is the name, 1 to 3 the ping
// times and the remainder, 4 and 5 the position, 6 the time. Reorder both together.
const DB_TEXT_TABLE s_apInfoLabels[7] = {s_txtName,     s_txtCurrentPing, s_txtAveragePing, s_txtRemaining,
                                          s_txtLatitude, s_txtLongitude,   s_txtCreated};

constexpr U32 PRIORITY_2 = 2;
constexpr U32 CARD_TASK_PRIORITY = 3;
constexpr LAYER_ID REVIEW_VIEW = CAPTURE_REVIEW_VIEW_PRIORITY;
// The value of "CVEW" during a playback. T_VIEW_vSetSRViewState writes it on entry and
// s_vLeavePlayback puts REVIEW_VIEW back.
constexpr S32 PLAYBACK_VIEW = 53;

// The values of "CPSP". The order matters: 2 to 10 run from the fastest reverse through pause to
// the fastest forward, so T_VIEW_bNextPlaybackMode steps by adding or subtracting 1, and 1 to 11
// are the same numbers as the speed choices of "CPSM". New values must not be put in between.
enum : U32 {
  PB_BEGIN = 1, PB_4XREV = 2, PB_2XREV = 3, PB_REV = 4, PB_REV_SLOW = 5, PB_PAUSED = 6, PB_FWD_SLOW = 7,
  PB_FWD = 8, PB_2XFWD = 9, PB_4XFWD = 10, PB_END = 11, PB_END_FILL = 12, PB_STOP = 13, PB_RECORD = 14,
  PB_PAUSED_BEGIN = 15, PB_PAUSED_END = 16,
};

// The header's two pointers aim at the data and recording of the same Slot (see
// T_VIEW_vSetupReviewSlots). A Slot must therefore not be copied or moved; the roles in s_aRole
// are exchanged instead.
struct Slot {
  THUMBNAIL_HEADER_TYPE header;
  THUMBNAIL_DATA_FILE data;
  SONAR_RECORD_THUMB_HEADER recording;
};

// The card task fills the slots while this task draws them: slots are read and reset under the
// loaders' lock.
struct SlotLock {
  // The draw holds this lock around s_vDrawState while s_vEmpty, s_vRequestLoad and
  // s_vRecordingFigures take it again further in, so it has to nest on one thread. Don't enter
  // s_vBuildMenu with it held.
  SlotLock() { T_MMC_vLockThumbnailSlots(); }
  ~SlotLock() { T_MMC_vUnlockThumbnailSlots(); }
  SlotLock(const SlotLock&) = delete;
  SlotLock& operator=(const SlotLock&) = delete;
};

Slot s_slots[3];
// Maps a role to an index in s_slots. Scrolling permutes these numbers, so a loaded picture stays
// in its slot and a load still under way keeps a valid destination. One step down turns {0, 1, 2}
// into {1, 2, 0}: the old current slot is reused for the entry that comes into sight.
int s_aRole[3] = {0, 1, 2};  // current, next, next-next
// List positions as the queries report them, counted from 1: position 1 is the first entry and a
// position equal to T_MMC_u32ThumbNailsInList the last. The cursor keys use this to decide when to
// wrap, the scroll bar to place its slider.
U32 s_au32Pos[3] = {0, 0, 0};  // top, middle, bottom
// The arrow to highlight. The cursor keys set it, and the next draw of the thumbnails or the full
// picture shows it and clears it, so a highlight lasts one frame.
THUMBNAIL_SCROLL_STATE s_eScroll = THUMBNAIL_SCROLL_STATE_NONE;
// Changed by the menu task's actions and read by the view task's draws: read and written whole.
std::atomic<SR_VIEW_STATE> s_eState{SR_VIEW_INIT};
// TRUE makes the next thumbnail draw start again at the first list entry. It stays TRUE while that
// search finds nothing, so an empty view keeps looking at each draw until a card or a file turns
// up.
BOOLEAN s_bInitialSearch = TRUE;
// The type of the entry before the current one, THUMBNAIL_NONE at the head of the list. Cursor up
// and the up arrow depend on it, so it has to be renewed whenever the current entry changes.
THUMBNAIL_TYPE s_ePrevType = THUMBNAIL_NONE;
// The pictures before and after the one shown in full, found without regard to recordings. If both
// are THUMBNAIL_NONE there is no other picture, and cursor up and down answer with the bad click.
THUMBNAIL_TYPE s_ePrevImageType = THUMBNAIL_NONE;
THUMBNAIL_TYPE s_eNextImageType = THUMBNAIL_NONE;
// The delete requests are set by menu actions and taken with exchange at the end of
// s_vDrawThumbnails, so one request sends one message to the card task.
std::atomic<BOOLEAN> s_bDeleteCurrent{FALSE};
std::atomic<BOOLEAN> s_bDeleteAllImages{FALSE};
std::atomic<BOOLEAN> s_bDeleteAllRecordings{FALSE};
// Brings up the "No Images Found" dialog. Any draw that finds a current entry clears it before the
// dialog is considered.
std::atomic<BOOLEAN> s_bAllDeleted{FALSE};
// The full picture's page: taken and given back by the view task only, which copies it into its
// frames under the slots' lock while the card task decodes into it under the same lock. The menu
// task's actions that leave the full picture ask for it to be given back at the next frame.
BITMAP* s_pFullImage = nullptr;
std::atomic<BOOLEAN> s_bReleasePageDue{FALSE};
// The first slot's type as the view task last brought the menu up to date for it: what the menu
// task's actions read, never the slot.
std::atomic<THUMBNAIL_TYPE> s_eViewedType{THUMBNAIL_NONE};
// The draw's changes of the first slot, whose menu update waits until the slots' lock is left.
BOOLEAN s_bMenuDue = FALSE;
// The set of speed choices wanted now, against the set last registered in s_eMenuKindBuilt. A
// difference makes s_vBuildMenu replace just the speed selector. Both are used under RES_MENU.
PLAYBACK_MENU_KIND s_eMenuKind = PLAYBACK_MENU_FULL;
PLAYBACK_MENU_KIND s_eMenuKindBuilt = PLAYBACK_MENU_FULL;
// The state and type the registered items were built for. s_vUnregisterItems needs these old
// values, since by then the view has moved on to new ones.
SR_VIEW_STATE s_eMenuState = SR_VIEW_INIT;
THUMBNAIL_TYPE s_eMenuType = THUMBNAIL_NONE;
BOOLEAN s_bMenuBuilt = FALSE;
// One state per playback icon, used as the column in s_vPlaybackIcons: 0 normal, 1 active, 2 not
// available.
U8 s_au8Icons[9] = {};
// The value of "CCST" from before the playback, which s_vLeavePlayback writes back.
U32 s_u32SavedState = STATE_NORMAL_RUN;
// The path of the ".SON" file being played. T_VIEW_vStopPlayback needs it to close the file, and
// T_VIEW_vReviewCardChanged reads the card's number from it.
char s_acPlaybackFile[THUMBNAIL_PATH_NAME_BYTES] = {};
// Remembered sonar items of a playback.
BOOLEAN s_bChirp = FALSE;
U32 s_u32ChirpMode = 0;
BOOLEAN s_bDownLooking = FALSE, s_bSideLooking = FALSE;
// The frequency items selected before the playback. 0 means none was selected, and
// T_VIEW_vStopPlayback then restores nothing for that side.
FOURCHARID s_downItem = 0, s_sideItem = 0;
U32 s_u32DownValue = 0, s_u32SideValue = 0;
// The recording figures: of the current entry in the thumbnail and full-image states, of the
// recording or the playback in those states.
struct SONAR_PING_LOCATION {
  BOOLEAN bPositionValid;
  // Goes unchanged into the POINT that nv_MeterToDegr converts, so the unit is metres, whatever
  // the suffix says.
  S32 s32LongitudeMM;
  S32 s32LatitudeMM;
};
struct Figures {
  U32 timeFromStartMs, sizeFromStartKB;
  // Signed, because the elapsed time can run past the total; s_vRemainingText shows a negative
  // value as 0:00.
  S32 remainingTimeMs;
  U32 remainingSizeKB, totalFileTimeMs, totalFileSizeKB, totalCardTimeMs, totalCardSizeKB, availableCardKB;
  U32 currentPingMs, averagePingMs, startDateTime;
  U8 slot;
  // s_vClearFigures sets this to a single space, which keeps the name row in the panel before
  // T_VIEW_vReviewPingStart delivers the file name.
  char recordFile[14];
  SONAR_PING_LOCATION ping;
};
Figures s_fig = {};

// Takes a role (0 current, 1 next, 2 the one after), not an index in s_slots. The reference stays
// with its slot, so fetch it again after s_aRole has changed.
Slot& slot(int role) { return s_slots[s_aRole[role]]; }
THUMBNAIL_HEADER_TYPE& hdr(int role) { return slot(role).header; }

void s_vGood(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
COLOR col(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

// The card task's mailbox is published in the database item "TMMC". Until it can be fetched the
// callers send nothing, and they return before allocating a message.
BOOLEAN s_bCardMailbox(MBOX* pMailbox) {
  U32 u32 = 0;
  if (!H_DATABASE_bFetchU32(FCID("TMMC"), &u32, nullptr, nullptr)) return FALSE;
  *pMailbox = static_cast<MBOX>(u32);
  return TRUE;
}

// Clears the type, the name and the size flag but leaves the pixels and the pointers alone. The
// type decides: the draw skips a slot of THUMBNAIL_NONE, and s_vRequestLoad ignores it.
void s_vEmpty(int role) {
  SlotLock lock;
  THUMBNAIL_HEADER_TYPE& h = hdr(role);
  h.eType = THUMBNAIL_NONE;
  h.sName[0] = '\0';
  h.bWrongSizeThumbnail = FALSE;
}

// Puts the slot into a neutral state under the lock, then asks the card task to fill it. The
// answer comes later straight into the slot, so draws in the meantime show the neutral content.
void s_vRequestLoad(int role) {
  THUMBNAIL_HEADER_TYPE& h = hdr(role);
  CMD_ID cmd = CMD_ID_LOAD_THUMBNAIL;
  {
    SlotLock lock;
    // Callers can pass on the result of a search without checking it: a search that found nothing
    // left THUMBNAIL_NONE here, and no message is sent.
    if (h.eType == THUMBNAIL_NONE) return;
    h.bWrongSizeThumbnail = FALSE;
    h.u32CardSizeKB = 0;
    h.u32CardAvailableKB = 0;
    if (h.eType == THUMBNAIL_RECORDING_TYPE) {
      // The invalid waypoint and the ping count of 0 keep the figures of the recording that used
      // the slot before from showing under the new name until the header is loaded.
      h.recording->bWaypointValid = FALSE;
      h.recording->u32NumberOfPings = 0;
      std::memset(h.recording->RecordingStartWaypoint.sName, 0, sizeof h.recording->RecordingStartWaypoint.sName);
      cmd = CMD_ID_LOAD_RECORDING;
    } else {
      h.snapshot->Header.WaypointValid = FALSE;
      // Paints 256 x 150 = 38,400 pixels in one plain colour, so the former picture doesn't appear
      // under the new entry while its file is being read.
      for (COLOR& c : h.snapshot->ImageData) c = col(34);
    }
  }
  MBOX mailbox = 0;
  if (!s_bCardMailbox(&mailbox)) return;
  auto* pMessage = static_cast<MSG_LOAD_THUMBNAIL*>(H_MEMORY_pvCalloc(1, sizeof(MSG_LOAD_THUMBNAIL)));
  pMessage->header.Cmd = cmd;
  // The message carries its own copy of the name, because the slot may be given to another entry
  // while the message waits. The receiver frees the copy.
  pMessage->pFilename = static_cast<char*>(H_MEMORY_pvMalloc(sizeof h.sName));
  std::snprintf(pMessage->pFilename, sizeof h.sName, "%s", h.sName);
  // The address of the slot's header, not the role, so the load still lands in the right slot
  // after s_aRole has been rotated.
  pMessage->pThumbnailDestination = &h;
  L_MBOX_Send(mailbox, pMessage, CARD_TASK_PRIORITY, 0);
}

void s_vSendDelete(const char* pcName) {
  MBOX mailbox = 0;
  if (!s_bCardMailbox(&mailbox)) return;
  auto* pMessage = static_cast<MSG_DELETE_IMAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_DELETE_IMAGE)));
  pMessage->header.Cmd = CMD_ID_DELETE_IMAGE;
  std::snprintf(pMessage->FileName, sizeof pMessage->FileName, "%s", pcName);
  L_MBOX_Send(mailbox, pMessage, CARD_TASK_PRIORITY, 0);
}

// Asks only whether an entry precedes the current one; the name found is thrown away. Call it
// after each change of the current entry that doesn't know its predecessor.
void s_vPrevType(void) {
  char name[THUMBNAIL_PATH_NAME_BYTES];
  s_ePrevType = hdr(0).eType == THUMBNAIL_NONE ? THUMBNAIL_NONE : T_MMC_eFindPreviousThumbNail(hdr(0).sName, name, nullptr);
}

// Empties the next two slots; loads the current one and fills the two below it.
void s_vLoadImageThumbnails(void) {
  // Both slots are emptied before the first return below, so a list with one or two entries left
  // leaves no old thumbnails on the screen.
  s_vEmpty(1);
  s_vEmpty(2);
  if (hdr(0).eType == THUMBNAIL_NONE) return;
  s_vRequestLoad(0);
  hdr(1).eType = T_MMC_eFindNextThumbNail(hdr(0).sName, hdr(1).sName, &s_au32Pos[1]);
  if (hdr(1).eType == THUMBNAIL_NONE) return;
  s_vRequestLoad(1);
  hdr(2).eType = T_MMC_eFindNextThumbNail(hdr(1).sName, hdr(2).sName, &s_au32Pos[2]);
  s_vRequestLoad(2);
}

// The figures are drawn under the slots' lock; the menu task's state changes clear them.
void s_vClearFigures(void) {
  SlotLock lock;
  s_fig.timeFromStartMs = s_fig.sizeFromStartKB = 0;
  s_fig.remainingTimeMs = 0;
  // totalFileTimeMs and totalFileSizeKB are not cleared: s_vRecordingFigures took them from the
  // recording's header, and the playback that starts after this call measures its progress against
  // them.
  s_fig.remainingSizeKB = s_fig.totalCardTimeMs = s_fig.totalCardSizeKB = s_fig.availableCardKB = 0;
  std::snprintf(s_fig.recordFile, sizeof s_fig.recordFile, " ");
  s_fig.ping.bPositionValid = FALSE;
}

// The counterpart of the registrations in s_vBuildMenu. The text and the layer must match those
// used there: REVIEW_VIEW for the thumbnail items, USED_BY_ALL for the recording and playback
// items. A new menu item belongs in both functions.
void s_vUnregisterItems(SR_VIEW_STATE state, THUMBNAIL_TYPE type) {
  auto unreg = [](DB_TEXT_TABLE t, LAYER_ID v) { GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(t, v, SPLIT_FULL_WINDOW); };
  switch (state) {
    case SR_VIEW_THUMBNAILS:
    case SR_VIEW_FULLIMAGE:
      unreg(s_txtStartRecording, REVIEW_VIEW);
      unreg(type == THUMBNAIL_RECORDING_TYPE ? s_txtDeleteRecording : s_txtDeleteImage, REVIEW_VIEW);
      unreg(s_txtDeleteAllImages, REVIEW_VIEW);
      unreg(s_txtDeleteAllRecordings, REVIEW_VIEW);
      break;
    case SR_VIEW_RECORDING:
      unreg(s_txtStopRecording, USED_BY_ALL);
      break;
    case SR_VIEW_PLAYBACK:
      unreg(s_txtStopPlayback, USED_BY_ALL);
      unreg(s_txtPlaybackSpeed, USED_BY_ALL);
      break;
    default:
      break;
  }
}

// The speed choices' icons, by value 1-11 of "CPSM".
const ICON* const s_apSpeedIcons[11] = {&Speed_Begin_icon,       &Speed_Rewind4x_icon,   &Speed_Rewind2x_icon,
                                        &Speed_Reverse_icon,     &Speed_ReverseSlow_icon, &Speed_Pause_icon,
                                        &Speed_ForwardSlow_icon, &Speed_Forward_icon,     &Speed_Forward2x_icon,
                                        &Speed_Forward4x_icon,   &Speed_End_icon};
const U32 s_au32SpeedValues[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Registers a window of the eleven choices; first shifts the icons and the values together so they
// stay paired. With PLAYBACK_MENU_NO_REW, first 5 and count 6 give the values 6 to 11, pause to
// end. PLAYBACK_MENU_NO_FWD gives 1 to 6, and PLAYBACK_MENU_END_FILL gives 11 alone.
void s_vRegisterSpeed(void) {
  U32 first = 0, count = 11;
  switch (s_eMenuKind) {
    case PLAYBACK_MENU_NO_REW: first = 5; count = 6; break;
    case PLAYBACK_MENU_NO_FWD: first = 0; count = 6; break;
    case PLAYBACK_MENU_END_FILL: first = 10; count = 1; break;
    default: break;
  }
  U_MENU_bRegisterHotIconSelectorMenu(s_txtPlaybackSpeed, &Review_Menu_Speed_icon, static_cast<MENU_PRIORITY>(15), FCID("CPSM"), count, s_apSpeedIcons + first,
                                      s_au32SpeedValues + first, M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  s_eMenuKindBuilt = s_eMenuKind;
}

// The menu task (the review view's actions) and the view task (the playback's state notices) both
// bring the hot menu up to date: the items built and the state they were built for are read and
// changed under the menu registry's lock, which every registration below takes anyway. The menu
// is built for the first slot's type as the view task last saw it (`s_eViewedType`): the view task
// rewrites the slot itself, so the menu task never reads it.
void s_vBuildMenu(void) {
  L_MUTEX_SCOPE lock(RES_MENU);
  // The first build moves the view out of its initial state, so there is no menu for SR_VIEW_INIT.
  if (s_eState == SR_VIEW_INIT) s_eState = SR_VIEW_THUMBNAILS;
  const THUMBNAIL_TYPE type = s_eViewedType.load();
  // Called again for the same state and type, this leaves the items registered. During a playback
  // the speed selector alone may have to change, when the position reaches or leaves an end of the
  // recording.
  if (s_bMenuBuilt && s_eMenuState == s_eState && s_eMenuType == type) {
    if (s_eState == SR_VIEW_PLAYBACK && s_eMenuKind != s_eMenuKindBuilt) {
      GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(s_txtPlaybackSpeed, USED_BY_ALL, SPLIT_FULL_WINDOW);
      s_vRegisterSpeed();
    }
    return;
  }
  // The old items must go before the new ones are registered, and they are found by the remembered
  // state and type, not by the current ones.
  if (s_bMenuBuilt) s_vUnregisterItems(s_eMenuState, s_eMenuType);
  switch (s_eState) {
    case SR_VIEW_THUMBNAILS:
    case SR_VIEW_FULLIMAGE:
      U_MENU_bRegisterHotActionMenu(s_txtStartRecording, &Review_Menu_Record_icon, static_cast<MENU_PRIORITY>(110), T_VIEW_vToggleRecordingState, FALSE, M_BASIC,
                                    REVIEW_VIEW, SPLIT_FULL_WINDOW);
      // The delete item for a single entry names what would be deleted, a picture or a recording.
      // With no current entry neither is registered.
      if (type == THUMBNAIL_IMAGE_TYPE) {
        U_MENU_bRegisterHotActionMenu(s_txtDeleteImage, &Review_Menu_Delete_icon, static_cast<MENU_PRIORITY>(112), T_VIEW_vDeleteCurrentImage, TRUE, M_BASIC,
                                      REVIEW_VIEW, SPLIT_FULL_WINDOW);
      } else if (type == THUMBNAIL_RECORDING_TYPE) {
        U_MENU_bRegisterHotActionMenu(s_txtDeleteRecording, &Review_Menu_Delete_icon, static_cast<MENU_PRIORITY>(113), T_VIEW_vDeleteCurrentImage, TRUE, M_BASIC,
                                      REVIEW_VIEW, SPLIT_FULL_WINDOW);
      }
      U_MENU_bRegisterHotActionMenu(s_txtDeleteAllImages, &Review_Menu_DeleteAll_icon, static_cast<MENU_PRIORITY>(114), T_VIEW_vDeleteAllImages, TRUE, M_BASIC,
                                    REVIEW_VIEW, SPLIT_FULL_WINDOW);
      U_MENU_bRegisterHotActionMenu(s_txtDeleteAllRecordings, &Review_Menu_DeleteAll_icon, static_cast<MENU_PRIORITY>(115), T_VIEW_vDeleteAllRecordings, TRUE, M_BASIC,
                                    REVIEW_VIEW, SPLIT_FULL_WINDOW);
      break;
    case SR_VIEW_RECORDING:
      U_MENU_bRegisterHotActionMenu(s_txtStopRecording, &Review_Menu_Stop_icon, static_cast<MENU_PRIORITY>(16), T_VIEW_vToggleRecordingState, FALSE, M_BASIC,
                                    USED_BY_ALL, SPLIT_FULL_WINDOW);
      break;
    case SR_VIEW_PLAYBACK:
      U_MENU_bRegisterHotActionMenu(s_txtStopPlayback, &Review_Menu_Stop_icon, static_cast<MENU_PRIORITY>(14), T_VIEW_vStopPlayback, FALSE, M_BASIC, USED_BY_ALL,
                                    SPLIT_FULL_WINDOW);
      s_vRegisterSpeed();
      break;
    default:
      break;
  }
  // Remembered last: the next call compares against these values and uses them to unregister what
  // was registered here.
  s_bMenuBuilt = TRUE;
  s_eMenuState = s_eState;
  s_eMenuType = type;
}

// The view task's own update, after it has changed the first slot: never under the slots' lock,
// which the menu task may wait for while it holds the menu registry's.
void s_vUpdateMenu(void) {
  // The type is published first, because s_vBuildMenu and the delete actions read s_eViewedType
  // and not the slot. Call this after each change of the current entry, or the menu offers the
  // wrong delete item.
  s_eViewedType = hdr(0).eType;
  s_vBuildMenu();
}

void s_vUpdate(FOURCHARID id, U32 v) { H_DATABASE_bUpdateValueU32(id, v, PRIORITY_2); }
// The result starts out as dflt, so an item that can't be fetched yields the default, 0 unless the
// caller gives another.
U32 s_u32Fetch(FOURCHARID id, U32 dflt = 0) {
  U32 v = dflt;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Undoes the two global changes made when a playback starts: the saved "CCST" value is written
// back and "CVEW" returns to this view. T_VIEW_vSetSRViewState calls it once on each way out of
// the playback state.
void s_vLeavePlayback(void) {
  s_vUpdate(FCID("CCST"), s_u32SavedState);
  log_me("[%d]%s: update CVEW to %d", __LINE__, __func__, static_cast<int>(REVIEW_VIEW));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), REVIEW_VIEW, PRIORITY_2);
}

// Gives the page back once no decode runs into it, and keeps a load asked for it and not yet
// begun from running into it afterwards.
void s_vReleasePage(void) {
  s_bReleasePageDue = FALSE;
  BITMAP* page = nullptr;
  {
    SlotLock lock;
    // Detaching the page and making the loader forget it happen in one locked step, so a decode
    // has either finished or will not begin. The memory can then be freed outside the lock.
    page = std::exchange(s_pFullImage, nullptr);
    if (page != nullptr) T_VIEW_vForgetSnapshotPage(page);
  }
  if (page == nullptr) return;
  // The pixel buffer goes first, as its address is read from the bitmap header that the next line
  // frees.
  H_DISPLAY_vFreeDisplayBuffer(page->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(page);
}

// The menu task's actions leave the full picture without touching its page: the view task gives
// it back at its next frame of this view, or when a key takes it to another view.
void s_vReleasePageAtNextFrame(void) {
  // The flag is set before the signal, so the draw that the signal wakes finds it.
  s_bReleasePageDue = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Looks up the neighbouring pictures for cursor up and down, then requests the full image into
// s_pFullImage. The two names are not needed, and the null position leaves s_au32Pos alone.
void s_vLoadFullImage(void) {
  char name[THUMBNAIL_PATH_NAME_BYTES];
  s_ePrevImageType = T_MMC_eFindPreviousThumbNailImage(hdr(0).sName, name, nullptr);
  s_eNextImageType = T_MMC_eFindNextThumbNailImage(hdr(0).sName, name, nullptr);
  T_VIEW_bRequestSnapshotImage(&s_pFullImage, hdr(0).sName, 0);
  s_vUpdateMenu();
}

// Cuts to whole seconds and counts minutes without an hours field: 125,999 ms gives 125 s and
// "2:05", one hour gives "60:00".
void s_vFormatTime(U32 ms, char* p, size_t n) {
  const U32 s = ms / 1000;
  std::snprintf(p, n, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
}

// Texts are drawn in the current language's form: table texts are in it already, 8-bit texts
// made here (numbers, times, names) are widened in a 16-bit language. Faces come from the
// font choice, the CJK face of the size in a 16-bit language.
constexpr size_t NARROW_CHARS = 95;
// The buffer holds 95 characters and a terminator in the two-byte form, 192 bytes. s_vInfoPanel
// sizes its values by this array and copies it whole, so the two sizes are tied together.
struct Shown {
  char text[2 * (NARROW_CHARS + 1)];
  // The 8-bit text in the current form (cut at NARROW_CHARS characters).
  explicit Shown(const char* narrow) {
    if (U_WSTRING_bIsUnicodeLanguage()) {
      U_WSTRING_vWidenNarrowText(text, narrow, sizeof text);
    } else {
      std::snprintf(text, NARROW_CHARS + 1, "%.*s", static_cast<int>(NARROW_CHARS), narrow);
    }
  }
};
const char* s_pcText(DB_TEXT_TABLE table) {
  const int language = nCurrentLanguage();
  // A negative or too large language number falls back to entry 0, so the table is not read
  // outside its bounds.
  return table[language >= 0 && static_cast<U32>(language) < DB_LANGUAGE_COUNT ? language : 0];
}
bool s_bEmpty(const char* text) { return U_WSTRING_u32w_strlen(text, FALSE) == 0; }
const FONT_DEF* s_pBold(U32 size) { return U_FONTS_pBoldFont(size); }
const FONT_DEF* s_pRegular(U32 size) { return U_FONTS_pRegularFont(size); }

// The y coordinate counts upwards from the bottom of the 1024 x 600 screen: the title bar at y 561
// is at the top, and lower rows have smaller values.
void s_vText(BITMAP* b, U32 color, PIXEL x, PIXEL y, const FONT_DEF* f, const char* t) {
  POINT p = {x, y};
  G_STRING_vPut(b, col(color), &p, f, t);
}
// xEnd is where the text ends; the start is found by subtracting the width measured in the same
// font, so pass the font that will draw it.
void s_vTextRight(BITMAP* b, U32 color, PIXEL xEnd, PIXEL y, const FONT_DEF* f, const char* t) {
  s_vText(b, color, xEnd - static_cast<PIXEL>(G_STRING_u32GetWidth(f, t)), y, f, t);
}
void s_vTextCentre(BITMAP* b, U32 color, PIXEL x0, PIXEL x1, PIXEL y, const FONT_DEF* f, const char* t) {
  const PIXEL w = static_cast<PIXEL>(G_STRING_u32GetWidth(f, t));
  s_vText(b, color, x0 + (x1 - x0 - w) / 2, y, f, t);
}
void s_vBox(BITMAP* b, U32 color, PIXEL x, PIXEL y, U32 w, U32 h, bool filled) {
  POINT p = {x, y};
  if (filled) {
    G_BOX_vDrawFilled(b, col(color), &p, w, h);
  } else {
    G_BOX_vDraw(b, col(color), &p, w, h);
  }
}
void s_vHLine(BITMAP* b, COLOR c, PIXEL x0, PIXEL x1, PIXEL y) { G_LINE_vDraw64(b, c, x0, y, x1, y); }
void s_vVLine(BITMAP* b, COLOR c, PIXEL x, PIXEL y0, PIXEL y1) { G_LINE_vDraw64(b, c, x, y0, x, y1); }
void s_vIcon(BITMAP* b, const ICON* icon, PIXEL x, PIXEL y) {
  POINT p = {x, y};
  G_ICON_vPut(b, icon, &p);
}

// Divides the screen into the thumbnail column, x 0 to 356, and the information side, 356 + 668 =
// 1024, with the title bar across the top of the latter. It covers the whole frame, so it must be
// drawn first.
void s_vBackground(BITMAP* b) {
  s_vBox(b, 32, 0, 0, 357, 600, false);
  s_vBox(b, 237, 1, 1, 355, 598, true);
  s_vBox(b, 239, 1, 1, 6, 598, false);
  s_vBox(b, 32, 356, 0, 668, 600, false);
  s_vBox(b, 237, 357, 1, 666, 598, true);
  s_vBox(b, 238, 357, 561, 666, 38, true);
  s_vTextCentre(b, 35, 357, 1022, 572, s_pBold(19), s_pcText(s_txtTitle));
}

// Drawn in the place of the current thumbnail when the list is empty: three nested outlines around
// a 256 x 150 area, the same size as a thumbnail with its frame.
void s_vEmptyFrame(BITMAP* b) {
  s_vBox(b, 241, 50, 391, 262, 156, false);
  s_vBox(b, 241, 51, 392, 260, 154, false);
  s_vBox(b, 241, 52, 393, 258, 152, false);
  s_vBox(b, 238, 53, 394, 256, 150, true);
  s_vIcon(b, &Review_WrongSize_icon, 134, 439);
  s_vTextCentre(b, 241, 50, 306, 411, s_pBold(16), s_pcText(s_txtNoImages));
}

// Draws nested outlines, each one pixel further in, and fills what is left. For 262 x 156 and 3
// lines the filled part is 256 x 150, the size of a thumbnail.
void s_vBoldBox(BITMAP* b, U32 color, U32 fill, PIXEL x, PIXEL y, U32 w, U32 h, U32 lines) {
  for (U32 i = 0; i < lines; i++) s_vBox(b, color, x + static_cast<PIXEL>(i), y + static_cast<PIXEL>(i), w - 2 * i, h - 2 * i, false);
  s_vBox(b, fill, x + static_cast<PIXEL>(lines), y + static_cast<PIXEL>(lines), w - 2 * lines, h - 2 * lines, true);
}

// Draws the entry of one role, 0 at the top and 2 at the bottom. It reads pixels and names that
// the card task may be writing, so the caller must hold the slots' lock.
void s_vDrawThumbnail(BITMAP* b, int place) {
  static const PIXEL originY[3] = {391, 185, 8};
  const THUMBNAIL_HEADER_TYPE& h = hdr(place);
  const PIXEL ox = 50, oy = originY[place];
  const U32 frame = place == 0 ? 241 : 131;
  if (h.eType == THUMBNAIL_RECORDING_TYPE) {
    if (place == 0) s_vBoldBox(b, frame, 238, ox, oy, 262, 156, 3);
    s_vIcon(b, &Review_Recording_icon, ox + 68, oy + 58);
    char name[12] = {};
    // Copies 11 of the 12 name bytes, which may lack a terminator; the zeroed array then ends the
    // text. The extension is cut off at the dot, so "R00042.SON" shows as "R00042".
    std::memcpy(name, h.recording->RecordingStartWaypoint.sName, 11);
    if (char* dot = std::strchr(name, '.')) *dot = '\0';
    const PIXEL cx = ox + 68 + 63;
    const Shown shown(name);
    const PIXEL w = static_cast<PIXEL>(G_STRING_u32GetWidth(s_pBold(16), shown.text));
    s_vText(b, 241, cx - w / 2, oy + 20, s_pBold(16), shown.text);
  } else if (h.bWrongSizeThumbnail) {
    if (place == 0) s_vBoldBox(b, frame, 238, ox, oy, 262, 156, 3);
    s_vIcon(b, &Review_WrongSize_icon, ox + 84, oy + 32);
  } else {
    // Row 0 of the stored picture is its bottom line and y counts upwards, so the rows are drawn
    // in storage order without turning the picture over. The offset of 3 leaves room for the
    // frame.
    for (U32 r = 0; r < THUMBNAIL_HEIGHT; r++)
      for (U32 x = 0; x < THUMBNAIL_WIDTH; x++)
        G_PIXEL_vPut(b, 53 + static_cast<PIXEL>(x), oy + 3 + static_cast<PIXEL>(r), h.snapshot->ImageData[r * THUMBNAIL_WIDTH + x]);
    for (U32 i = 0; i < 3; i++) s_vBox(b, frame, ox + static_cast<PIXEL>(i), oy + static_cast<PIXEL>(i), 262 - 2 * i, 156 - 2 * i, false);
  }
  if (place != 0) return;
  const ICON* up = s_eScroll == THUMBNAIL_SCROLL_STATE_UP ? &Review_Up_Arrow_Hi : &Review_Up_Arrow;
  const ICON* down = s_eScroll == THUMBNAIL_SCROLL_STATE_DOWN ? &Review_Down_Arrow_Hi : &Review_Down_Arrow;
  const ICON* right = s_eScroll == THUMBNAIL_SCROLL_STATE_RIGHT ? &Review_Right_Arrow_Hi : &Review_Right_Arrow;
  // The up arrow also appears on the first entry, because cursor up wraps from there to the last
  // one. The down arrow below follows the same rule at the end of the list.
  if (s_ePrevType != THUMBNAIL_NONE || s_au32Pos[0] == 1)
    s_vIcon(b, up, ox + (256 - static_cast<PIXEL>(up->nWidth)) / 2 + 3, oy + 160);
  if (hdr(1).eType != THUMBNAIL_NONE || s_au32Pos[0] == T_MMC_u32ThumbNailsInList())
    s_vIcon(b, down, ox + (256 - static_cast<PIXEL>(down->nWidth)) / 2 + 3, oy - static_cast<PIXEL>(down->nHeight) - 7);
  // Cursor right refuses a picture of the wrong size, so no arrow is offered for it.
  if (!h.bWrongSizeThumbnail)
    s_vIcon(b, right, ox + 263, oy + (150 - static_cast<PIXEL>(right->nHeight)) / 2);
}

// Sets the figures as they stand before a playback: nothing elapsed and the whole recording
// remaining. It runs at each thumbnail draw because the header arrives from the card task some
// time after the entry was chosen.
void s_vRecordingFigures(void) {
  SlotLock lock;
  const THUMBNAIL_HEADER_TYPE& h = hdr(0);
  if (h.eType != THUMBNAIL_RECORDING_TYPE) return;
  s_fig.timeFromStartMs = 0;
  s_fig.sizeFromStartKB = 0;
  s_fig.totalFileTimeMs = h.recording->u32TotalTimeMs;
  s_fig.remainingTimeMs = static_cast<S32>(h.recording->u32TotalTimeMs);
  s_fig.currentPingMs = h.recording->u32FirstPingPeriodMs;
  s_fig.totalFileSizeKB = T_VIEW_u32RecordingSizeKB(h.recording->u32NumberOfPings, h.recording->u32PingSizeBytes);
  s_fig.remainingSizeKB = s_fig.totalFileSizeKB;
  s_fig.averagePingMs = T_VIEW_u32AveragePingPeriod(h.recording);
}

// The figures of a recording in progress or a playback, from the recorder's items.
void s_vLiveFigures(void) {
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // The position is replaced when both coordinates are fetched and valid; otherwise the last good
  // one stays. s_vClearFigures drops it at the start of a recording or playback.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) && H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) &&
      bLat && bLon) {
    s_fig.ping.bPositionValid = TRUE;
    s_fig.ping.s32LatitudeMM = lat;
    s_fig.ping.s32LongitudeMM = lon;
  }
  s_fig.timeFromStartMs = s_u32Fetch(FCID("CRTS"));
  const U32 bytesPerPing = s_u32Fetch(FCID("CRPB"));
  s_fig.sizeFromStartKB = s_u32Fetch(FCID("CRBS")) / 1024;
  s_fig.currentPingMs = s_u32Fetch(FCID("CRCP"));
  s_fig.averagePingMs = s_u32Fetch(FCID("CRAV"));
  if (s_eState == SR_VIEW_PLAYBACK) {
    const U32 cpsp = s_u32Fetch(FCID("CPSP"));
    // Running backwards, what remains is the way back to the start, so the elapsed time and size
    // are shown as the remainder. The other modes count towards the end of the file.
    if (cpsp == PB_END_FILL || (cpsp >= PB_4XREV && cpsp <= PB_REV_SLOW)) {
      s_fig.remainingTimeMs = static_cast<S32>(s_fig.timeFromStartMs);
      s_fig.remainingSizeKB = s_fig.sizeFromStartKB;
    } else {
      // The subtraction is unsigned and the cast turns an overrun into a negative number: 10,000
      // ms in total and 10,200 ms elapsed give -200, which is shown as 0:00.
      s_fig.remainingTimeMs = static_cast<S32>(s_fig.totalFileTimeMs - s_fig.timeFromStartMs);
      s_fig.remainingSizeKB = s_fig.totalFileSizeKB - s_fig.sizeFromStartKB;
    }
  } else if (s_eState == SR_VIEW_RECORDING && bytesPerPing != 0) {
    // Converts card space to recording time. With an average ping of 50 ms and 2,048 bytes per
    // ping, one KB lasts 25 ms, so 400 KB free are 10,000 ms. The test for 0 above guards the
    // division before the recorder has reported a ping size.
    const double msPerKB = static_cast<double>(s_fig.averagePingMs) * 1024.0 / bytesPerPing;
    s_fig.totalCardTimeMs = static_cast<U32>(msPerKB * s_fig.totalCardSizeKB);
    // availableCardKB is the free space reported at the start of the recording, so what has been
    // written since is taken off here.
    s_fig.remainingSizeKB = s_fig.availableCardKB - s_fig.sizeFromStartKB;
    s_fig.remainingTimeMs = static_cast<S32>(msPerKB * s_fig.remainingSizeKB);
  }
}

// Turns Mercator metres into degrees, shifts them from WGS84 to the chosen datum if "SDTM" can be
// fetched, and writes both texts in the user's position format. The texts are already in the
// current language's form and must not be widened again.
void s_vFormatPosition(const POINT& pt, char* pLat, char* pLon) {
  POSITION position = {};
  nv_MeterToDegr(&pt, &position);
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum, nullptr, nullptr)) {
    double lat = 0, lon = 0;
    WGS84_2_Datum(position.lat, position.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    position.lat = lat;
    position.lon = lon;
  }
  const U32 format = s_u32Fetch(FCID("SIPF"), F_DD_MM_MMM);
  const int language = nCurrentLanguage();
  U_NAV_vFormatPosition(D_POSITION_LAT, position.lat, pLat, static_cast<NAV_FORMAT_ENUM>(format),
                        static_cast<U32>(language < 0 ? 0 : language), IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, position.lon, pLon, static_cast<NAV_FORMAT_ENUM>(format),
                        static_cast<U32>(language < 0 ? 0 : language), IPS_SPACE);
}

void s_vRemainingText(char* p, size_t n) {
  const U32 ms = s_fig.remainingTimeMs > 0 ? static_cast<U32>(s_fig.remainingTimeMs) : 0;
  s_vFormatTime(ms, p, n);
  // A recording also shows the card space left; a playback or a recording at rest shows the time
  // alone.
  if (s_eState != SR_VIEW_RECORDING) return;
  char size[16];
  const U32 kb = s_fig.remainingSizeKB;
  // 0xFFFFF is 1,048,575 KB, so 1 GB and above is shown in GB. 1,572,864 KB gives "-1.5GB", 51,200
  // KB "-50.0MB", and from 102,400 KB the decimals are dropped: 204,800 KB gives "-200MB".
  if (kb > 0xFFFFF) {
    std::snprintf(size, sizeof size, "-%.1fGB", kb / 1048576.0);
  } else if (kb < 102400) {
    std::snprintf(size, sizeof size, "-%.1fMB", kb / 1024.0);
  } else {
    std::snprintf(size, sizeof size, "-%.0fMB", kb / 1024.0);
  }
  std::strncat(p, size, n - std::strlen(p) - 1);
}

// A waypoint name (12 bytes, not always terminated) in the current form: in a 16-bit language
// a name that is 16-bit already is kept, an 8-bit one is widened.
void s_vWaypointName(const char (&name)[12], char* out, size_t size) {
  // Two zero bytes beyond the 12 of the name end the text in the 8-bit and the 16-bit form alike,
  // even when the name fills its field.
  char raw[sizeof name + 2] = {};
  std::memcpy(raw, name, sizeof name);
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vAscii2Unicode(out, raw, static_cast<U32>(size), FALSE);
  } else {
    std::snprintf(out, size, "%.12s", raw);
  }
}

// Collects up to seven values for the state or entry shown, then draws the rows that have one,
// from the top down. An empty value leaves its row out and the rows below move up. The caller
// holds the slots' lock.
void s_vInfoPanel(BITMAP* b) {
  s_vBox(b, 239, 393, 18, 598, 526, false);
  s_vBox(b, 239, 394, 19, 596, 524, false);
  s_vBox(b, 238, 395, 20, 596, 522, true);
  const THUMBNAIL_HEADER_TYPE& h = hdr(0);
  // Rows 1-3 (and a record file name) are made as 8-bit text; the name, the position and the
  // times are written in the current form by their formatters.
  char narrow[4][96] = {};
  char values[7][sizeof(Shown::text)] = {};
  char date[64] = {};
  U32 created = 0;
  const bool live = s_eState == SR_VIEW_RECORDING || s_eState == SR_VIEW_PLAYBACK;
  if (live) {
    s_vLiveFigures();
    if (s_eState == SR_VIEW_RECORDING) {
      std::snprintf(narrow[0], sizeof narrow[0], "%s", s_fig.recordFile);
      // While recording, the time shown is the start time plus the elapsed seconds; a playback
      // shows the time from "IDTM" instead.
      created = s_fig.startDateTime + s_fig.timeFromStartMs / 1000;
    } else {
      if (h.eType == THUMBNAIL_RECORDING_TYPE)
        s_vWaypointName(h.recording->RecordingStartWaypoint.sName, values[0], sizeof values[0]);
      created = s_u32Fetch(FCID("IDTM"));
    }
    std::snprintf(narrow[1], sizeof narrow[1], "%u mS", static_cast<unsigned>(s_fig.currentPingMs));
    std::snprintf(narrow[2], sizeof narrow[2], "%u mS", static_cast<unsigned>(s_fig.averagePingMs));
    s_vRemainingText(narrow[3], sizeof narrow[3]);
    if (s_fig.ping.bPositionValid) {
      // The items hold Mercator metres, as every other position of the unit.
      const POINT pt = {s_fig.ping.s32LongitudeMM, s_fig.ping.s32LatitudeMM};
      s_vFormatPosition(pt, values[4], values[5]);
    }
  } else if (h.eType == THUMBNAIL_RECORDING_TYPE) {
    const WAYPOINT& w = h.recording->RecordingStartWaypoint;
    s_vWaypointName(w.sName, values[0], sizeof values[0]);
    std::snprintf(narrow[1], sizeof narrow[1], "%u mS", static_cast<unsigned>(s_fig.currentPingMs));
    std::snprintf(narrow[2], sizeof narrow[2], "%u mS", static_cast<unsigned>(s_fig.averagePingMs));
    s_vRemainingText(narrow[3], sizeof narrow[3]);
    // The flag is cleared when a load is requested, so the position and the time stay out of the
    // panel until the card task has delivered a header with a valid waypoint.
    if (h.recording->bWaypointValid) {
      s_vFormatPosition(w.pt, values[4], values[5]);
      created = w.u32DateTime;
    }
  } else if (h.eType == THUMBNAIL_IMAGE_TYPE) {
    const WAYPOINT& w = h.snapshot->Header.Image_Waypoint;
    s_vWaypointName(w.sName, values[0], sizeof values[0]);
    if (h.snapshot->Header.WaypointValid) {
      s_vFormatPosition(w.pt, values[4], values[5]);
      created = w.u32DateTime;
    }
  }
  bool blank[7] = {};
  for (int i = 0; i < 4; i++) {
    // An empty narrow text is skipped so that it can't overwrite a name already written into
    // values[0] by s_vWaypointName.
    if (narrow[i][0] == '\0') continue;
    // A single space counts as a value, so its row is drawn, but it gets no line from the label
    // across to it.
    blank[i] = std::strcmp(narrow[i], " ") == 0;
    std::memcpy(values[i], Shown(narrow[i]).text, sizeof values[i]);
  }
  if (created != 0) {
    BOOLEAN blink = FALSE;
    // Both texts come in the current form.
    T_INFO_vFormatTime(static_cast<time_t>(created), FALSE, TRUE, values[6], date, &blink);
  }
  const FONT_DEF* label = s_pRegular(16);
  const FONT_DEF* value = s_pBold(16);
  PIXEL y = 509;
  PIXEL last = y;
  for (int i = 0; i < 7; i++) {
    if (s_bEmpty(values[i])) continue;
    char text[2 * 32 + 2] = {};
    // The limit keeps four bytes back for the colon and a terminator in the two-byte form.
    U_WSTRING_vw_strncpy(text, s_pcText(s_apInfoLabels[i]), sizeof text - 4, FALSE);
    U_WSTRING_vAscii2UnicodeCat(text, ":", 4);
    s_vText(b, 35, 414, y, label, text);
    const PIXEL labelEnd = 414 + static_cast<PIXEL>(G_STRING_u32GetWidth(label, text));
    const PIXEL valueStart = 963 - static_cast<PIXEL>(G_STRING_u32GetWidth(value, values[i]));
    // The connecting line keeps 10 pixels from the label and from the value, and is left out when
    // nothing would remain between them.
    if (!blank[i] && valueStart - 10 > labelEnd + 10) {
      s_vHLine(b, col(236), labelEnd + 10, valueStart - 10, y);
    }
    s_vTextRight(b, 241, 963, y, value, values[i]);
    last = y;
    y -= 30;
  }
  // The date goes 26 pixels under the last row drawn, wherever that is, since skipped rows shift
  // the others.
  if (!s_bEmpty(date)) s_vTextRight(b, 241, 963, last - 26, value, date);
}

// The nine playback icons in their states.
void s_vPlaybackIcons(BITMAP* b) {
  // The rows follow the order of the enum in T_VIEW_vSetPlaybackIcons and of xs and ys below; the
  // columns are the states 0 to 2. Change them together.
  static const ICON* const icons[9][3] = {
      {&Playback_Rewind_icon, &Playback_Rewind_Active_icon, &Playback_Rewind_NA_icon},
      {&Playback_Reverse_icon, &Playback_Reverse_Active_icon, &Playback_Reverse_NA_icon},
      {&Playback_SlowReverse_icon, &Playback_SlowReverse_Active_icon, &Playback_SlowReverse_NA_icon},
      {&Playback_Pause_icon, &Playback_Pause_Active_icon, &Playback_Pause_NA_icon},
      {&Playback_SlowForward_icon, &Playback_SlowForward_Active_icon, &Playback_SlowForward_NA_icon},
      {&Playback_Forward_icon, &Playback_Forward_Active_icon, &Playback_Forward_NA_icon},
      {&Playback_FastForward_icon, &Playback_FastForward_Active_icon, &Playback_FastForward_NA_icon},
      {&Playback_Record_icon, &Playback_Record_Active_icon, &Playback_Record_NA_icon},
      {&Playback_Stop_icon, &Playback_Stop_Active_icon, &Playback_Stop_NA_icon},
  };
  static const PIXEL xs[9] = {486, 556, 608, 673, 725, 790, 836, 644, 702};
  static const PIXEL ys[9] = {105, 105, 105, 105, 105, 105, 105, 54, 54};
  for (int i = 0; i < 9; i++) s_vIcon(b, icons[i][s_au8Icons[i] < 3 ? s_au8Icons[i] : 0], xs[i], ys[i]);
}

// The meaning of the bar depends on what is shown: card space written during a recording, elapsed
// time during a playback, used card space for a picture, and a full bar for a recording at rest.
// The slider and the current time appear during a recording or a playback.
void s_vProgressBar(BITMAP* b) {
  s_vBox(b, 32, 437, 173, 507, 68, true);
  s_vHLine(b, col(239), 437, 943, 240);
  s_vHLine(b, col(239), 437, 943, 239);
  s_vVLine(b, col(239), 437, 173, 240);
  s_vVLine(b, col(239), 438, 173, 240);
  s_vHLine(b, col(237), 437, 943, 173);
  s_vHLine(b, col(237), 437, 943, 174);
  s_vVLine(b, col(237), 943, 173, 240);
  s_vVLine(b, col(237), 942, 173, 240);
  s_vVLine(b, col(35), 439, 165, 172);
  s_vVLine(b, col(35), 940, 165, 172);
  const THUMBNAIL_HEADER_TYPE& h = hdr(0);
  char left[16] = "0", right[16] = "";
  U32 fill = 0;
  bool slider = false;
  double f = 0;
  if (s_eState == SR_VIEW_RECORDING || s_eState == SR_VIEW_PLAYBACK) {
    const U32 total = s_eState == SR_VIEW_RECORDING ? s_fig.totalCardSizeKB : s_fig.totalFileTimeMs;
    const U32 done = s_eState == SR_VIEW_RECORDING ? s_fig.sizeFromStartKB : s_fig.timeFromStartMs;
    // A total of 0, as before the first ping message, gives an empty bar instead of a division by
    // zero. An overrun is held at the right end.
    f = total != 0 ? static_cast<double>(done) / total : 0.0;
    if (f > 1.0) f = 1.0;
    fill = static_cast<U32>(f * 505);
    slider = true;
    std::snprintf(left, sizeof left, "0:00");
    s_vFormatTime(s_eState == SR_VIEW_RECORDING ? s_fig.totalCardTimeMs : s_fig.totalFileTimeMs, right, sizeof right);
  } else if (h.eType == THUMBNAIL_IMAGE_TYPE) {
    // The card size is 0 from the load request until the loader fills it in, and the bar stays
    // empty meanwhile. With 1,000 KB in total and 250 KB available, the used part is 0.75 and the
    // fill 377 pixels.
    if (h.u32CardSizeKB != 0) {
      fill = static_cast<U32>((1.0 - static_cast<double>(h.u32CardAvailableKB) / h.u32CardSizeKB) * 503);
      T_VIEW_vFormatCardSize(h.u32CardSizeKB, right, sizeof right);
    }
  } else if (h.eType == THUMBNAIL_RECORDING_TYPE) {
    fill = 503;
    std::snprintf(left, sizeof left, "0:00");
    s_vFormatTime(s_fig.totalFileTimeMs, right, sizeof right);
  }
  if (fill > 0) {
    s_vBox(b, 241, 439, 175, fill, 64, true);
    // Six single lines shade the upper edge of the fill, from y 238 down to 233.
    static const COLOR gradient[6] = {0x51C1, 0x6A82, 0x8B42, 0xB403, 0xD4C3, 0xED44};
    for (int i = 0; i < 6; i++) s_vHLine(b, gradient[i], 439, 439 + static_cast<PIXEL>(fill) - 1, 238 - i);
  }
  const FONT_DEF* font = s_pRegular(19);
  s_vText(b, 35, 439, 173 - 31, font, Shown(left).text);
  s_vTextRight(b, 35, 940, 173 - 31, font, Shown(right).text);
  if (slider) {
    const PIXEL x = 437 + static_cast<PIXEL>(std::lround(f * 505)) - 1;
    s_vIcon(b, &Review_Slider_icon, x - static_cast<PIXEL>(Review_Slider_icon.nWidth) / 2, 173);
    char now[16];
    s_vFormatTime(s_fig.timeFromStartMs, now, sizeof now);
    const Shown shown(now);
    const PIXEL w = static_cast<PIXEL>(G_STRING_u32GetWidth(s_pBold(19), shown.text));
    s_vText(b, 241, x - w / 2, 252, s_pBold(19), shown.text);
  }
  if (s_eState == SR_VIEW_RECORDING || s_eState == SR_VIEW_PLAYBACK || h.eType == THUMBNAIL_RECORDING_TYPE) {
    s_vPlaybackIcons(b);
  }
}

// Finds the current entry if needed, draws it with the two below it, and then carries out a
// pending deletion. It runs under the slots' lock, so changes to the menu are only noted in
// s_bMenuDue.
void s_vDrawThumbnails(BITMAP* b) {
  const U32 latest = T_VIEW_u32TakeLatestThumbnailType();
  if (latest != THUMBNAIL_NONE) {
    // A requested type jumps to the latest entry of that type. If it isn't in the list, the search
    // below starts at the first entry in the same draw.
    hdr(0).eType = T_MMC_eFindLatestThumbnail(hdr(0).sName, static_cast<THUMBNAIL_TYPE>(latest), &s_au32Pos[0]);
    if (hdr(0).eType != THUMBNAIL_NONE) {
      s_vLoadImageThumbnails();
      s_vPrevType();
      s_bInitialSearch = FALSE;
    } else {
      s_bInitialSearch = TRUE;
    }
    s_bMenuDue = TRUE;
  }
  if (s_bInitialSearch) {
    hdr(0).eType = T_MMC_eFindFirstThumbNail(hdr(0).sName, &s_au32Pos[0]);
    if (hdr(0).eType != THUMBNAIL_NONE) {
      s_vLoadImageThumbnails();
      s_bInitialSearch = FALSE;
      // The first entry has nothing before it, so no query is needed here.
      s_ePrevType = THUMBNAIL_NONE;
    } else {
      s_vEmptyFrame(b);
      for (int i = 0; i < 3; i++) s_vEmpty(i);
      s_ePrevType = THUMBNAIL_NONE;
    }
    s_bMenuDue = TRUE;
  }
  s_vRecordingFigures();
  U32 drawn = 0;
  if (hdr(0).eType != THUMBNAIL_NONE) {
    s_vDrawThumbnail(b, 0);
    s_vInfoPanel(b);
    s_vProgressBar(b);
    // A current entry shows that the list isn't empty, which withdraws the "No Images Found"
    // dialog before it is tested at the end of this draw.
    s_bAllDeleted = FALSE;
    drawn++;
    for (int i = 1; i < 3; i++) {
      if (hdr(i).eType == THUMBNAIL_NONE) continue;
      s_vDrawThumbnail(b, i);
      drawn++;
    }
  }
  if (drawn > 0) {
    const U32 n = T_MMC_u32ThumbNailsInList();
    // The position of the lowest thumbnail drawn, which sets the lower end of the scroll bar's
    // slider.
    const U32 bottom = s_au32Pos[drawn == 1 ? 0 : (drawn == 2 ? 1 : 2)];
    S32 y = 0;
    U32 height = 0;
    T_VIEW_vScrollBarGeometry(n, bottom, &y, &height);
    s_vBox(b, 240, 1, y, 6, height, false);
    if (height > 2) s_vBox(b, 241, 2, y + 1, 4, height - 2, true);
  }
  s_eScroll = THUMBNAIL_SCROLL_STATE_NONE;
  // The tests form one chain and each flag is taken when its test is reached, so one deletion is
  // sent per draw and a lesser request stays set for the next draw.
  if (s_bDeleteAllImages.exchange(FALSE)) {
    // The slots are emptied at once and the list is searched again when T_VIEW_vDeleteAllComplete
    // reports back. Entries about to vanish are thus not shown in between.
    for (int i = 0; i < 3; i++) s_vEmpty(i);
    s_vSendDelete("all images");
  } else if (s_bDeleteAllRecordings.exchange(FALSE)) {
    for (int i = 0; i < 3; i++) s_vEmpty(i);
    s_vSendDelete("all recordings");
  } else if (s_bDeleteCurrent.exchange(FALSE)) {
    s_vSendDelete(hdr(0).sName);
    if (hdr(1).eType != THUMBNAIL_NONE) {
      const int old = s_aRole[0];
      s_aRole[0] = s_aRole[1];
      s_aRole[1] = s_aRole[2];
      s_aRole[2] = old;
      s_au32Pos[1] = s_au32Pos[2];
      hdr(2).eType = T_MMC_eFindNextThumbNail(hdr(1).sName, hdr(2).sName, &s_au32Pos[2]);
      s_vRequestLoad(2);
    } else if (s_ePrevType != THUMBNAIL_NONE) {
      // The name is copied because the query below writes its result into the buffer that would
      // also be its input.
      char current[sizeof(THUMBNAIL_HEADER_TYPE::sName)];
      std::snprintf(current, sizeof current, "%s", hdr(0).sName);
      hdr(0).eType = T_MMC_eFindPreviousThumbNail(current, hdr(0).sName, &s_au32Pos[0]);
      s_vPrevType();
      s_vRequestLoad(0);
    } else {
      s_vEmpty(0);
    }
    s_bMenuDue = TRUE;
  }
  if (s_bAllDeleted.load()) {
    UNIT_SEAM(U_DIALOG_vDrawDialog)(b, s_pcText(s_txtNoImages), s_pBold(17), nullptr, nullptr, JUSTIFICATION_CENTER,
                         JUSTIFICATION_CENTER);
  }
}

void s_vDrawFullImage(BITMAP* b) {
  if (hdr(0).eType == THUMBNAIL_IMAGE_TYPE && s_pFullImage != nullptr) {
    // Copies a whole frame of 1024 x 600 pixels, so the background isn't needed. Without a page or
    // a picture the plain background is drawn instead.
    std::memcpy(b->pBuffer, s_pFullImage->pBuffer, static_cast<size_t>(1024) * 600 * sizeof(COLOR));
  } else {
    s_vBackground(b);
  }
  T_VIEW_vDrawSnapshotPreviewBorder(b);
  const ICON* up = s_eScroll == THUMBNAIL_SCROLL_STATE_UP ? &Review_Up_Arrow_Hi : &Review_Up_Arrow;
  const ICON* down = s_eScroll == THUMBNAIL_SCROLL_STATE_DOWN ? &Review_Down_Arrow_Hi : &Review_Down_Arrow;
  const ICON* left = s_eScroll == THUMBNAIL_SCROLL_STATE_LEFT ? &Review_Left_Arrow_Hi : &Review_Left_Arrow;
  s_vIcon(b, up, 512 - static_cast<PIXEL>(up->nWidth) / 2, 593 - static_cast<PIXEL>(up->nHeight));
  s_vIcon(b, down, 512 - static_cast<PIXEL>(down->nWidth) / 2, 7);
  s_vIcon(b, left, 9 + static_cast<PIXEL>(left->nWidth), 300 - static_cast<PIXEL>(left->nHeight) / 2);
  s_eScroll = THUMBNAIL_SCROLL_STATE_NONE;
}

// The reverse of the step in s_vCursorDown: {0, 1, 2} becomes {2, 0, 1}. The former bottom slot
// becomes the current one, and the caller must then fill it together with s_au32Pos[0].
void s_vRotateDown(void) {
  const int old2 = s_aRole[2];
  s_aRole[2] = s_aRole[1];
  s_aRole[1] = s_aRole[0];
  s_aRole[0] = old2;
  s_au32Pos[2] = s_au32Pos[1];
  s_au32Pos[1] = s_au32Pos[0];
}

// The full-image view steps to the previous or next picture on the card, wrapping round at
// the ends, and loads its thumbnails and full image.
void s_vStepFullImage(bool bNext) {
  s_vGood();
  char current[sizeof(THUMBNAIL_HEADER_TYPE::sName)];
  // The queries write into the slot's own name, so the starting name has to be kept apart from it.
  std::snprintf(current, sizeof current, "%s", hdr(0).sName);
  THUMBNAIL_TYPE t = bNext ? T_MMC_eFindNextThumbNailImage(current, hdr(0).sName, &s_au32Pos[0])
                           : T_MMC_eFindPreviousThumbNailImage(current, hdr(0).sName, &s_au32Pos[0]);
  if (t == THUMBNAIL_NONE) {
    t = bNext ? T_MMC_eFindFirstThumbNailImage(hdr(0).sName, &s_au32Pos[0])
              : T_MMC_eFindLastThumbNailImage(hdr(0).sName, &s_au32Pos[0]);
  }
  if (t != THUMBNAIL_NONE) {
    hdr(0).eType = t;
    // The thumbnails are reloaded as well, so that leaving the full picture shows the column at
    // the picture last viewed.
    s_vLoadImageThumbnails();
    s_vLoadFullImage();
  }
}

void s_vCursorUp(void) {
  s_eScroll = THUMBNAIL_SCROLL_STATE_UP;
  if (s_eState == SR_VIEW_THUMBNAILS) {
    char current[sizeof(THUMBNAIL_HEADER_TYPE::sName)];
    // Taken before s_vRotateDown, after which hdr(0) is another slot with another name.
    std::snprintf(current, sizeof current, "%s", hdr(0).sName);
    if (s_ePrevType != THUMBNAIL_NONE) {
      s_vGood();
      s_vRotateDown();
      hdr(0).eType = T_MMC_eFindPreviousThumbNail(current, hdr(0).sName, &s_au32Pos[0]);
      s_vRequestLoad(0);
      s_vPrevType();
      s_vUpdateMenu();
    } else if (s_au32Pos[0] == 1) {
      s_vGood();
      hdr(0).eType = T_MMC_eFindLastThumbNail(hdr(0).sName, &s_au32Pos[0]);
      s_vEmpty(1);
      s_vEmpty(2);
      s_vRequestLoad(0);
      s_vPrevType();
      s_vUpdateMenu();
    } else {
      s_vBad();
    }
  } else if (s_eState == SR_VIEW_FULLIMAGE && (s_ePrevImageType != THUMBNAIL_NONE || s_eNextImageType != THUMBNAIL_NONE)) {
    s_vStepFullImage(false);
  } else {
    s_vBad();
  }
}

void s_vCursorDown(void) {
  s_eScroll = THUMBNAIL_SCROLL_STATE_DOWN;
  if (s_eState == SR_VIEW_THUMBNAILS) {
    if (hdr(1).eType != THUMBNAIL_NONE) {
      s_vGood();
      // The entry being left becomes the predecessor of the new one, which saves a query.
      s_ePrevType = hdr(0).eType;
      const int old = s_aRole[0];
      s_aRole[0] = s_aRole[1];
      s_aRole[1] = s_aRole[2];
      s_aRole[2] = old;
      s_au32Pos[0] = s_au32Pos[1];
      s_au32Pos[1] = s_au32Pos[2];
      // This slot still holds the entry that scrolled off the top. It is emptied before the
      // search, since at the end of the list the search is skipped and the old entry would
      // reappear at the bottom.
      s_vEmpty(2);
      if (hdr(1).eType != THUMBNAIL_NONE) {
        hdr(2).eType = T_MMC_eFindNextThumbNail(hdr(1).sName, hdr(2).sName, &s_au32Pos[2]);
        s_vRequestLoad(2);
      }
      s_vUpdateMenu();
    } else if (s_au32Pos[0] == T_MMC_u32ThumbNailsInList()) {
      s_vGood();
      // On the last entry the key wraps round: the next draw searches from the first entry and
      // fills the emptied slots.
      s_bInitialSearch = TRUE;
      for (int i = 0; i < 3; i++) s_vEmpty(i);
    } else {
      s_vBad();
    }
  } else if (s_eState == SR_VIEW_FULLIMAGE && (s_ePrevImageType != THUMBNAIL_NONE || s_eNextImageType != THUMBNAIL_NONE)) {
    s_vStepFullImage(true);
  } else {
    s_vBad();
  }
}

// Writes just the new mode to "CPSP". Icons and menu follow in T_VIEW_vReviewPlaybackStateChanged.
void s_vPlaybackStep(BOOLEAN bRight) {
  U32 next = 0;
  if (T_VIEW_bNextPlaybackMode(s_u32Fetch(FCID("CPSP")), bRight, &next)) {
    s_vUpdate(FCID("CPSP"), next);
    s_vGood();
  } else {
    s_vBad();
  }
}

void s_vCursorRight(void) {
  s_eScroll = THUMBNAIL_SCROLL_STATE_RIGHT;
  if (s_eState == SR_VIEW_THUMBNAILS && hdr(0).eType == THUMBNAIL_IMAGE_TYPE) {
    BOOLEAN bWrongSize = FALSE;
    {
      SlotLock lock;
      bWrongSize = hdr(0).bWrongSizeThumbnail;
    }
    if (bWrongSize) return s_vBad();
    char name[THUMBNAIL_PATH_NAME_BYTES];
    s_ePrevImageType = T_MMC_eFindPreviousThumbNailImage(hdr(0).sName, name, nullptr);
    s_eNextImageType = T_MMC_eFindNextThumbNailImage(hdr(0).sName, name, nullptr);
    // The state changes after the request has been accepted, so a refused picture leaves the
    // thumbnails in place.
    if (!T_VIEW_bRequestSnapshotImage(&s_pFullImage, hdr(0).sName, 0)) return s_vBad();
    T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
    s_vGood();
  } else if (s_eState == SR_VIEW_THUMBNAILS && hdr(0).eType == THUMBNAIL_RECORDING_TYPE) {
    // The file is opened first: a recording that cannot be played leaves the state alone.
    std::string name = hdr(0).sName;
    // The list holds the header file; the sonar data lies beside it under the same name:
    // "/mnt/mmc0/RECORD/R00042.DAT" becomes "/mnt/mmc0/RECORD/R00042.SON".
    name = name.substr(0, name.find('.')) + ".SON";
    if (!UNIT_SEAM(T_MMC_bOpenPlaybackFile)(TRUE, name.c_str())) return s_vBad();
    std::snprintf(s_acPlaybackFile, sizeof s_acPlaybackFile, "%s", name.c_str());
    T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
    U32 u32BeamMask = 0;
    {
      // The mask is copied under the lock and used after it is released, so the database updates
      // of T_VIEW_vSetupPlaybackSonar don't run with the slots locked.
      SlotLock lock;
      u32BeamMask = hdr(0).recording->u32BeamMask;
    }
    T_VIEW_vSetupPlaybackSonar(u32BeamMask);
    s_vGood();
  } else if (s_eState == SR_VIEW_PLAYBACK) {
    s_vPlaybackStep(TRUE);
  } else {
    s_vBad();
  }
}

void s_vCursorLeft(void) {
  if (s_eState == SR_VIEW_FULLIMAGE && s_pFullImage != nullptr) {  // the page is this task's own
    s_eScroll = THUMBNAIL_SCROLL_STATE_LEFT;
    s_vReleasePage();
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    s_vGood();
  } else if (s_eState == SR_VIEW_PLAYBACK) {
    s_vPlaybackStep(FALSE);
  } else {
    s_vBad();
  }
}

// The low three bits choose the frequency item and the value to write into it. Bit 3 is ignored: 9
// and 1 both give "SSF3" with 262. Numbers without a case of their own give "SSF4" with 462.
FOURCHARID s_frequencyItem(U32 n, U32* pValue) {
  switch (n & 7u) {
    case 1: *pValue = 262; return FCID("SSF3");
    case 3: *pValue = 812; return FCID("SSF5");
    case 4: *pValue = 1210; return FCID("SSF1");
    default: *pValue = 462; return FCID("SSF4");
  }
}

}  // namespace

// Must run before any slot is loaded or drawn, because the other code follows header.snapshot and
// header.recording without a null test. It also empties the slots.
void T_VIEW_vSetupReviewSlots(void) {
  for (Slot& s : s_slots) {
    s.header = {};
    s.header.snapshot = &s.data;
    s.header.recording = &s.recording;
  }
}

SR_VIEW_STATE T_VIEW_eGetSRViewState(void) { return s_eState; }
PLAYBACK_MENU_KIND T_VIEW_eSpeedMenuKind(void) { return s_eMenuKind; }
const U8* T_VIEW_pu8PlaybackIconStates(void) { return s_au8Icons; }
const char* T_VIEW_pcReviewSlotName(int nPlace) {
  return (nPlace < 0 || nPlace > 2 || hdr(nPlace).eType == THUMBNAIL_NONE) ? "" : hdr(nPlace).sName;
}
THUMBNAIL_TYPE T_VIEW_eReviewSlotType(int nPlace) { return (nPlace < 0 || nPlace > 2) ? THUMBNAIL_NONE : hdr(nPlace).eType; }

// The one place where the state changes after the start. It writes the database items that belong
// to leaving the old state and entering the new one, and then rebuilds the menu. Setting the
// current state again does nothing. It must not be called under the slots' lock, since it takes
// the menu registry's.
void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNew) {
  if (eNew == s_eState) return;
  const SR_VIEW_STATE old = s_eState;
  if (eNew == SR_VIEW_RECORDING) {
    H_DATABASE_bUpdateValueBoolean(FCID("CSRE"), TRUE, PRIORITY_2);
    s_vUpdate(FCID("CPSP"), PB_RECORD);
    // Leaving a playback for a recording is handled here; the test further down excludes this case
    // so that it isn't done twice.
    if (old == SR_VIEW_PLAYBACK) s_vLeavePlayback();
  }
  if (old == SR_VIEW_RECORDING) {
    BOOLEAN bRecording = FALSE;
    // "CSRE" is cleared only if it is still set, so a recording already ended elsewhere causes no
    // further update.
    if (H_DATABASE_bFetchBoolean(FCID("CSRE"), &bRecording, nullptr, nullptr) && bRecording)
      H_DATABASE_bUpdateValueBoolean(FCID("CSRE"), FALSE, PRIORITY_2);
  }
  if (eNew == SR_VIEW_PLAYBACK) {
    U32 u32Speed = 0;
    if (H_DATABASE_bFetchU32(FCID("SSPS"), &u32Speed, nullptr, nullptr))
      H_DATABASE_bUpdateEverythingU32(FCID("SSQS"), u32Speed, PRIORITY_2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Saved before the next line overwrites the item, as s_vLeavePlayback has to write the old
    // value back.
    s_u32SavedState = s_u32Fetch(FCID("CCST"), STATE_NORMAL_RUN);
    s_vUpdate(FCID("CCST"), STATE_PLAYBACK);
    s_vUpdate(FCID("CPSP"), PB_FWD);
    U32 u32Start = 0;
    {
      SlotLock lock;
      if (hdr(0).eType == THUMBNAIL_RECORDING_TYPE) u32Start = hdr(0).recording->RecordingStartWaypoint.u32DateTime;
    }
    H_DATABASE_bUpdateEverythingU32(FCID("CRST"), u32Start, PRIORITY_2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    log_me("[%d]%s: update CVEW to %d", __LINE__, __func__, PLAYBACK_VIEW);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), PLAYBACK_VIEW, PRIORITY_2);
    {
      L_MUTEX_SCOPE lock(RES_MENU);  // read by the menu task's update of the hot menu
      s_eMenuKind = PLAYBACK_MENU_FULL;
    }
    s_vClearFigures();
    // The new state is stored before the menu is built, because s_vBuildMenu reads it from there.
    s_eState = eNew;
    s_vBuildMenu();
    // Returns here so that the PB_STOP further down doesn't replace the PB_FWD just written.
    return;
  }
  if (old == SR_VIEW_PLAYBACK && eNew != SR_VIEW_RECORDING) s_vLeavePlayback();
  if (eNew == SR_VIEW_RECORDING) {
    s_vClearFigures();
  } else {
    s_vUpdate(FCID("CPSP"), PB_STOP);
  }
  s_eState = eNew;
  s_vBuildMenu();
}

void T_VIEW_vToggleRecordingState(void) {
  if (s_eState == SR_VIEW_THUMBNAILS || s_eState == SR_VIEW_FULLIMAGE) {
    s_vReleasePageAtNextFrame();
    T_VIEW_vSetSRViewState(SR_VIEW_RECORDING);
  } else if (s_eState == SR_VIEW_RECORDING) {
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    s_vGood();
  }
}

void T_VIEW_vStopPlayback(void) {
  if (s_eState != SR_VIEW_PLAYBACK) return s_vBad();
  // Read at the top, because the state change below switches "CVEW" back to this view. The stop
  // item is registered for all views, so the user may be in another one.
  const BOOLEAN bReview = T_VIEW_pWindowSpec()->currentLayer == REVIEW_VIEW ? TRUE : FALSE;
  // This runs as a menu action on the menu task, which must never wait for a pool block: without
  // one the Exit key is not posted (the menus are closed below all the same).
  auto* pMessage = bReview ? nullptr : static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMallocWithin(sizeof(MSG_KEY_CHANGE), 0));
  if (pMessage != nullptr) {
    // The block isn't taken with the clearing allocator, so the message is zeroed before its
    // fields are set.
    std::memset(pMessage, 0, sizeof *pMessage);
    pMessage->header.Cmd = CMD_ID_KEY_CHANGE;
    pMessage->key = 8;
    pMessage->state = KEY_DOWN;
    pMessage->count = 0;
    pMessage->cursor = static_cast<CURSOR_POSITION>(10);
    pMessage->flag = 0;
    L_MBOX_Send(M_MENU, pMessage, NORMAL_PRIORITY, 0);
  }
  T_MENU_vRemoveMenus();
  // The file is closed before the state changes, and the sonar settings changed by
  // T_VIEW_vSetupPlaybackSonar are put back after it.
  UNIT_SEAM(T_MMC_bOpenPlaybackFile)(FALSE, s_acPlaybackFile);
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  H_DATABASE_bUpdateValueBoolean(FCID("SCFE"), s_bChirp, PRIORITY_2);
  s_vUpdate(FCID("SCFT"), s_u32ChirpMode);
  // Writing the opposite value first makes the second write a real change even if the item already
  // held the remembered value.
  H_DATABASE_bUpdateValueBoolean(FCID("SCIE"), !s_bDownLooking, PRIORITY_2);
  H_DATABASE_bUpdateValueBoolean(FCID("SCIE"), s_bDownLooking, PRIORITY_2);
  if (s_downItem != 0) {
    // The frequency is put back before its item is selected again, so the selection doesn't meet
    // the playback's value.
    s_vUpdate(s_downItem, s_u32DownValue);
    s_vUpdate(FCID("SDIF"), s_downItem);
  }
  H_DATABASE_bUpdateValueBoolean(FCID("SCJE"), !s_bSideLooking, PRIORITY_2);
  H_DATABASE_bUpdateValueBoolean(FCID("SCJE"), s_bSideLooking, PRIORITY_2);
  if (s_sideItem != 0) {
    s_vUpdate(s_sideItem, s_u32SideValue);
    s_vUpdate(FCID("SSIF"), s_sideItem);
  }
  UNIT_SEAM(S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu)(s_u32Fetch(FCID("YST2")));
  UNIT_SEAM(S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu)(s_u32Fetch(FCID("YST3")));
  UNIT_SEAM(S_TRANSDUCER_vUpdateChirpFreqMenu)();
  if (bReview) s_vGood();
}

// Gives the page back at once, so it belongs on the view task. The full-image state can't go on
// without a page and falls back to the thumbnails.
void T_VIEW_vReleaseFullImagePage(void) {
  s_vReleasePage();
  if (s_eState == SR_VIEW_FULLIMAGE) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
}

// Marks the deletion; the message is sent by the next thumbnail draw. That is why a full picture
// is left first: its draw doesn't look at the flags. Running on the menu task, it judges by
// s_eViewedType whether there is anything to delete.
static void s_vDeleteFlag(std::atomic<BOOLEAN>& flag) {
  if ((s_eState == SR_VIEW_THUMBNAILS || s_eState == SR_VIEW_FULLIMAGE) && s_eViewedType.load() != THUMBNAIL_NONE) {
    flag = TRUE;
    s_vGood();
    if (s_eState == SR_VIEW_FULLIMAGE) {
      s_vReleasePageAtNextFrame();
      T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    s_vBad();
  }
}
void T_VIEW_vDeleteCurrentImage(void) { s_vDeleteFlag(s_bDeleteCurrent); }
void T_VIEW_vDeleteAllImages(void) { s_vDeleteFlag(s_bDeleteAllImages); }
void T_VIEW_vDeleteAllRecordings(void) { s_vDeleteFlag(s_bDeleteAllRecordings); }
// Raises the dialog flag after any deletion. If an entry is left, the next draw clears the flag
// again before testing it.
void T_VIEW_vDeleteComplete(void) { s_bAllDeleted = TRUE; }
void T_VIEW_vDeleteAllComplete(void) {
  s_bAllDeleted = TRUE;
  s_bInitialSearch = TRUE;
}
BOOLEAN T_VIEW_bReviewAllDeleted(void) { return s_bAllDeleted.load(); }
BOOLEAN T_VIEW_bReviewSearchesFromStart(void) { return s_bInitialSearch; }

void T_VIEW_vSetPlaybackIcons(U32 p) {
  // Clears all nine states first, so the icon of the former mode goes out. PB_BEGIN and PB_END
  // have no case and light none.
  std::memset(s_au8Icons, 0, sizeof s_au8Icons);
  enum { REW, REV, SLOWREV, PAUSE, SLOWFWD, FWD, FASTFWD, REC, STOP };
  switch (p) {
    case PB_4XREV: case PB_2XREV: s_au8Icons[REW] = 1; break;
    case PB_REV: s_au8Icons[REV] = 1; break;
    case PB_REV_SLOW: s_au8Icons[SLOWREV] = 1; break;
    case PB_FWD_SLOW: s_au8Icons[SLOWFWD] = 1; break;
    case PB_FWD: s_au8Icons[FWD] = 1; break;
    case PB_2XFWD: case PB_4XFWD: s_au8Icons[FASTFWD] = 1; break;
    case PB_STOP: s_au8Icons[STOP] = 1; break;
    case PB_RECORD: s_au8Icons[REC] = 1; break;
    case PB_PAUSED: case PB_END_FILL: s_au8Icons[PAUSE] = 1; break;
    // Paused at the start of the recording: the backward icons are shown as not available.
    // PB_PAUSED_END does the same for the forward ones.
    case PB_PAUSED_BEGIN:
      s_au8Icons[PAUSE] = 1;
      s_au8Icons[REW] = s_au8Icons[REV] = s_au8Icons[SLOWREV] = 2;
      break;
    case PB_PAUSED_END:
      s_au8Icons[PAUSE] = 1;
      s_au8Icons[SLOWFWD] = s_au8Icons[FWD] = s_au8Icons[FASTFWD] = 2;
      break;
    default: break;
  }
}

// One cursor step through the modes. From PB_PAUSED (6), right gives 7 and left gives 5. The steps
// end at 10 and at 2, where FALSE is returned and *pNext is left alone. The pauses at the two ends
// lie outside the number sequence, so each has its own way back into it.
BOOLEAN T_VIEW_bNextPlaybackMode(U32 c, BOOLEAN bRight, U32* pNext) {
  if (bRight) {
    if (c >= PB_4XREV && c <= PB_2XFWD) { *pNext = c + 1; return TRUE; }
    if (c == PB_PAUSED_BEGIN) { *pNext = PB_FWD_SLOW; return TRUE; }
  } else {
    if (c >= PB_2XREV && c <= PB_4XFWD) { *pNext = c - 1; return TRUE; }
    if (c == PB_PAUSED_END) { *pNext = PB_REV_SLOW; return TRUE; }
  }
  return FALSE;
}

// Maps the playback state to the speed choice. 1 to 11 are the same in both, and the two pauses at
// the ends (15 and 16) both show as plain pause, 6. The rest, such as PB_STOP, have no choice and
// leave *pCpsm alone.
BOOLEAN T_VIEW_bSpeedFromPlayback(U32 cpsp, U32* pCpsm) {
  if (cpsp >= 1 && cpsp <= 11) { *pCpsm = cpsp; return TRUE; }
  if (cpsp == PB_PAUSED_BEGIN || cpsp == PB_PAUSED_END) { *pCpsm = PB_PAUSED; return TRUE; }
  return FALSE;
}

BOOLEAN T_VIEW_bPlaybackFromSpeed(U32 cpsm, U32 cpsp, U32* pNew) {
  if ((cpsm >= 1 && cpsm <= 5) || (cpsm >= 7 && cpsm <= 11)) { *pNew = cpsm; return TRUE; }
  // A pause choice is dropped when the playback already stands paused at an end. Otherwise state
  // 15, which sets "CPSM" to 6, would come back as 6 and lose the knowledge that it is at the
  // start.
  if (cpsm == PB_PAUSED && cpsp != PB_PAUSED_BEGIN && cpsp != PB_PAUSED_END) { *pNew = cpsm; return TRUE; }
  return FALSE;
}

void T_VIEW_vReviewPlaybackStateChanged(U32 cpsp) {
  T_VIEW_vSetPlaybackIcons(cpsp);
  {
    L_MUTEX_SCOPE lock(RES_MENU);  // read by the menu task's update of the hot menu
    if (cpsp == PB_BEGIN || cpsp == PB_PAUSED_BEGIN) {
      s_eMenuKind = PLAYBACK_MENU_NO_REW;
    } else if (cpsp == PB_END || cpsp == PB_PAUSED_END) {
      s_eMenuKind = PLAYBACK_MENU_NO_FWD;
    } else if (cpsp == PB_END_FILL) {
      s_eMenuKind = PLAYBACK_MENU_END_FILL;
    } else if (cpsp >= 2 && cpsp <= 14) {
      s_eMenuKind = PLAYBACK_MENU_FULL;
    }
  }
  U32 cpsm = 0;
  // "CPSM" is written when it differs, which keeps this function and
  // T_VIEW_vReviewPlaybackSpeedChanged from answering each other without end.
  if (T_VIEW_bSpeedFromPlayback(cpsp, &cpsm) && cpsm != s_u32Fetch(FCID("CPSM"))) s_vUpdate(FCID("CPSM"), cpsm);
  s_vUpdateMenu();
}

void T_VIEW_vReviewPlaybackSpeedChanged(U32 cpsm) {
  const U32 cpsp = s_u32Fetch(FCID("CPSP"));
  U32 next = 0;
  if (cpsm != cpsp && T_VIEW_bPlaybackFromSpeed(cpsm, cpsp, &next)) s_vUpdate(FCID("CPSP"), next);
}

void T_VIEW_vReviewCardChanged(int nSlot, BOOLEAN bPresent) {
  // An inserted card needs nothing here. After a removal the list is searched from its start, as
  // the entries shown may have been on that card.
  if (bPresent) return;
  s_bInitialSearch = TRUE;
  if (s_eState == SR_VIEW_RECORDING && s_fig.slot == nSlot) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  if (s_eState == SR_VIEW_PLAYBACK) {
    const char* p = std::strstr(s_acPlaybackFile, "/mnt/mmc");
    // The digit after the eight characters "/mnt/mmc" is the card's number: "/mnt/mmc1/..."
    // matches nSlot 1. A playback from another card goes on.
    if (p != nullptr && p[8] == '0' + nSlot) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  }
}

void T_VIEW_vReviewPingStart(const MSG_PING_VIEW_START* p) {
  SlotLock lock;
  // The start time is kept in any state; the card figures and the file name are taken during a
  // recording only.
  s_fig.startDateTime = p->u32StartDateTime;
  if (s_eState != SR_VIEW_RECORDING) return;
  s_fig.availableCardKB = p->u32CardAvailableKB;
  s_fig.totalCardSizeKB = p->u32CardSizeKB;
  s_fig.slot = p->u8DeviceNumber;
  // One byte more than the field and zeroed, so a file name that fills its field is still
  // terminated.
  char name[sizeof p->sFileName + 1] = {};
  std::memcpy(name, p->sFileName, sizeof p->sFileName);
  std::snprintf(s_fig.recordFile, sizeof s_fig.recordFile, "%s.SON", name);
}

void T_VIEW_vHandleReviewCursor(const MSG_KEY_CHANGE* pMessage) {
  if (s_bReleasePageDue.load()) s_vReleasePage();  // before a key asks for a page again
  // The cursor codes run clockwise from 1 for up; other codes do nothing but still cause a redraw.
  switch (pMessage->cursor) {
    case 1: s_vCursorUp(); break;
    case 3: s_vCursorRight(); break;
    case 5: s_vCursorDown(); break;
    case 7: s_vCursorLeft(); break;
    default: break;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Uses the same limits as s_vRemainingText: GB from 1,048,576 KB, one decimal below 102,400 KB,
// whole MB in between.
void T_VIEW_vFormatCardSize(U32 kb, char* p, U32 n) {
  if (kb > 0xFFFFF) {
    std::snprintf(p, n, "%.1fGB", kb / 1048576.0);
  } else if (kb < 102400) {
    std::snprintf(p, n, "%.1fMB", kb / 1024.0);
  } else {
    std::snprintf(p, n, "%.0fMB", kb / 1024.0);
  }
}

U32 T_VIEW_u32RecordingSizeKB(U32 pings, U32 bytes) {
  // Multiplied in 64 bits: 3,000,000 pings of 2,048 bytes are 6,144,000,000 bytes, too many for 32
  // bits, and give 6,000,000 KB.
  return static_cast<U32>(static_cast<U64>(pings) * bytes / 1024);
}

U32 T_VIEW_u32AveragePingPeriod(const SONAR_RECORD_THUMB_HEADER* h) {
  // Without pings there is nothing to divide by, and the first ping's period stands in for the
  // average.
  if (h->u32NumberOfPings == 0) return h->u32FirstPingPeriodMs;
  const U64 bits = static_cast<U64>(__builtin_popcount(h->u32BeamMask));
  // The time is multiplied by the number of bits set in the beam mask before dividing: 60,000 ms
  // with 2 bits set and 2,400 pings gives 50 ms. The product is formed in 64 bits so that long
  // recordings don't overflow.
  return static_cast<U32>(static_cast<U64>(h->u32TotalTimeMs) * bits / h->u32NumberOfPings);
}

// The height stands for three visible entries out of n, and b is the position of the lowest one.
// For n = 10 and b = 3 both come to 30 percent of 597, which is 179, so the slider runs from y 419
// to the top at 598. Above 150 entries the height stays at 10 so that it remains visible.
void T_VIEW_vScrollBarGeometry(U32 n, U32 b, S32* pY, U32* pHeight) {
  if (n == 0) {
    *pY = 598;
    *pHeight = 0;
    return;
  }
  if (n < 3) {
    *pHeight = 597;
  } else {
    *pHeight = (300 / n) > 1 ? (300 / n) * 597 / 100 : 10;
  }
  *pY = 598 - static_cast<S32>((b * 100 / n) * 597 / 100);
}

// Sets the sonar items to the way the recording was made, decoded from its beam mask B, after
// remembering the present settings for T_VIEW_vStopPlayback. Each item must be fetched before it
// is overwritten.
void T_VIEW_vSetupPlaybackSonar(U32 B) {
  UNIT_SEAM(S_TRANSDUCER_vUpdateChirpFreqMenu)();
  H_DATABASE_bFetchBoolean(FCID("SCFE"), &s_bChirp, nullptr, nullptr);
  s_u32ChirpMode = s_u32Fetch(FCID("SCFT"));
  // Bits 16-23 hold 16 plus the CHIRP mode when the recording was made with CHIRP on, else 0;
  // the imaging codes above them are never 0, so the mask as a whole says nothing of CHIRP.
  if (((B >> 16) & 0xFF) < 16) {
    H_DATABASE_bUpdateValueBoolean(FCID("SCFE"), FALSE, PRIORITY_2);
  } else {
    H_DATABASE_bUpdateValueBoolean(FCID("SCFE"), TRUE, PRIORITY_2);
    // The low four bits of that byte are the mode: a byte of 0x12 is 18, so CHIRP is on with mode
    // 2.
    s_vUpdate(FCID("SCFT"), (B >> 16) & 0xF);
  }
  for (DB_TEXT_TABLE item : {s_txtImagingFreq, s_txtImagingChirpFreq, s_txtSiFreq, s_txtSiChirpFreq, s_txtDiFreq,
                             s_txtDiChirpFreq}) {
    GFX_SEAM(U_MENU_bUnregisterMainMenuItem)(item, s_txtSonar);
  }
  H_DATABASE_bFetchBoolean(FCID("YCIE"), &s_bDownLooking, nullptr, nullptr);
  s_downItem = s_u32Fetch(FCID("YDIF"));
  if (s_downItem != 0) s_u32DownValue = s_u32Fetch(s_downItem);
  H_DATABASE_bFetchBoolean(FCID("YCJE"), &s_bSideLooking, nullptr, nullptr);
  s_sideItem = s_u32Fetch(FCID("YSIF"));
  if (s_sideItem != 0) s_u32SideValue = s_u32Fetch(s_sideItem);
  // Bits 24 to 27. For B = 0x4B000000 this is 11: bit 27 turns "SCIE" on and the low three bits,
  // 3, select "SSF5" with 812. Bit 28 is 0, so "SCJE" is off, and bits 29 to 31 are 2, which
  // selects "SSF1" with 1210 for "SSIF".
  const U32 n = (B >> 24) & 0xF;
  H_DATABASE_bUpdateValueBoolean(FCID("SCIE"), (B >> 27) & 1u ? TRUE : FALSE, PRIORITY_2);
  U32 v = 0;
  FOURCHARID f = s_frequencyItem(n, &v);
  s_vUpdate(FCID("SDIF"), f);
  s_vUpdate(f, v);
  H_DATABASE_bUpdateValueBoolean(FCID("SCJE"), (B >> 28) & 1u ? TRUE : FALSE, PRIORITY_2);
  const U32 k = (B >> 29) & 7u;
  if (k == 2) {
    f = FCID("SSF1");
    v = 1210;
  } else if (k == 1) {
    f = FCID("SSF4");
    v = 462;
  } else {
    // With neither code in the top bits, the side item follows the lower code, or takes "SSF4" if
    // bit 27 is set. "SCIE" is then turned on and the same item is selected for "SDIF" too.
    f = n >= 8 ? FCID("SSF4") : s_frequencyItem(n, &v);
    if (n >= 8) v = 462;
    H_DATABASE_bUpdateValueBoolean(FCID("SCIE"), TRUE, PRIORITY_2);
    s_vUpdate(FCID("SDIF"), f);
    s_vUpdate(f, v);
  }
  s_vUpdate(FCID("SSIF"), f);
  s_vUpdate(f, v);
}

// Needs the slots' lock held by the caller, as the functions below read slots, figures and the
// full picture's page.
static void s_vDrawState(BITMAP* pBitmap) {
  switch (s_eState) {
    case SR_VIEW_FULLIMAGE:
      s_vDrawFullImage(pBitmap);
      break;
    case SR_VIEW_RECORDING:
    case SR_VIEW_PLAYBACK: {
      s_vBackground(pBitmap);
      s_vInfoPanel(pBitmap);
      s_vProgressBar(pBitmap);
      const ICON* icon = &Review_Recording_icon;
      s_vIcon(pBitmap, icon, 53 + (256 - static_cast<PIXEL>(icon->nWidth)) / 2,
              391 + (150 - static_cast<PIXEL>(icon->nHeight)) / 2);
      break;
    }
    // Also serves SR_VIEW_INIT, so the first draw starts the search. Pending deletions are carried
    // out on this path.
    default:
      s_vBackground(pBitmap);
      s_vDrawThumbnails(pBitmap);
      break;
  }
}

void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (s_bReleasePageDue.load()) s_vReleasePage();
  {
    SlotLock lock;
    s_vDrawState(pBitmap);
  }
  // Done after the lock's scope has ended: the menu update takes the menu registry's lock, and
  // taking it inside the slots' lock could block both tasks on each other.
  if (std::exchange(s_bMenuDue, FALSE)) s_vUpdateMenu();
}

void T_VIEW_vReviewReset(void) {
  // The page goes first, while s_pFullImage still names it and the loader can be told to forget
  // it.
  s_vReleasePage();
  T_VIEW_vSetupReviewSlots();
  s_aRole[0] = 0;
  s_aRole[1] = 1;
  s_aRole[2] = 2;
  s_au32Pos[0] = s_au32Pos[1] = s_au32Pos[2] = 0;
  s_eScroll = THUMBNAIL_SCROLL_STATE_NONE;
  s_eState = SR_VIEW_INIT;
  s_bInitialSearch = TRUE;
  s_eViewedType = THUMBNAIL_NONE;
  s_bMenuDue = FALSE;
  s_ePrevType = s_ePrevImageType = s_eNextImageType = THUMBNAIL_NONE;
  s_bDeleteCurrent = s_bDeleteAllImages = s_bDeleteAllRecordings = s_bAllDeleted = FALSE;
  s_eMenuKind = s_eMenuKindBuilt = PLAYBACK_MENU_FULL;
  s_eMenuState = SR_VIEW_INIT;
  s_eMenuType = THUMBNAIL_NONE;
  // With this FALSE, the next s_vBuildMenu registers its items without unregistering any before.
  s_bMenuBuilt = FALSE;
  s_acPlaybackFile[0] = '\0';
}
