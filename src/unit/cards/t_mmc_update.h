// Software update from a card. A software image is a "BIN" file in a card's root (or in
// "/usr/tolvin/download/", announced by "DLUA"); its last 512 bytes are a trailer of 8-bit
// text lines separated by NUL bytes, ended by an empty line, that name the models it is for
// ("model=" key name or "all") and its version ("version=" version x 1000). An image for this
// model with another version than the running one is offered in two questions; on acceptance
// the image's path is handed over in "/tmp/up_fname.txt" and the process ends with status
// 20 + slot (30 for the download folder) for whatever started it to install the image.
//
// The hand-over file is written, flushed, synced and read back before anything else changes:
// when that fails, the factory defaults are kept, the process keeps running, the question ends
// as declined and a note says so. Runs on the SD card task's thread.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

enum REFLASH_STATUS : U32 {
  REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE = 1,
  REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE = 2,
  REFLASH_ABORT = 3,
  REFLASH_PROCEED = 4,
  REFLASH_STARTING = 5,
  REFLASH_IN_PROGRESS = 6,
  REFLASH_COMPLETING = 7,
  REFLASH_MMC_READ_FAILURE = 8,
};

// The model key table: the unit's model number ("SMDL") to the key name images carry.
struct LINUX_MODEL_NAMES {
  U32 u32ModelNumber;
  const char* pName;
};
extern const LINUX_MODEL_NAMES sLinuxModelNames[];
extern const U32 u32LinuxModelNamesCount;

constexpr U32 T_MMC_TRAILER_BYTES = 512;
constexpr U32 T_MMC_TRAILER_VALUE_CHARS = 63;
constexpr int T_MMC_DOWNLOAD_SOURCE = 10;

// Examines the images of slot numID (0, 1) or, for 10, of "/usr/tolvin/download/"; does not
// return when the user accepts an update (declared for the card task in t_mmc_services.h).
void T_MMC_vUpdateFlash(int numID);
// The first value of key in a 512-byte trailer (at most 63 characters, into value[64]); FALSE
// when no complete line of the trailer has it. Lines end at NUL; an empty line ends the list;
// a line without its NUL within the 512 bytes is not a line.
BOOLEAN T_MMC_bTrailerValue(const char* pcTrailer, const char* pcKey, char* pcValue);
// TRUE when the trailer's first model line names this unit's key name or is exactly "all".
BOOLEAN T_MMC_bVerifyNewCodeModel(const char* pBuffer);
// The first version line's number (decimal), 0 when there is none or it does not fit.
U32 T_MMC_u32FetchNewCodeVersion(const char* pcBuffer);
// The running version x 1000 from the version record.
U32 T_MMC_u32RunningVersion(void);
// One turn of the question: waits on SEMA_MBOX_MMC and handles all mail of mailbox 29.
void T_MMC_vReflashWait(void);
void T_MMC_vDrawConfirmMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MMC_vDrawReflashProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// An image with another version was examined since start (the card task then ignores "DLUA").
BOOLEAN T_MMC_bUpdateQueried(void);
REFLASH_STATUS T_MMC_eReflashState(void);
// The question's or the update view's text (8-bit, or 16-bit in the 16-bit languages).
const char* T_MMC_pcReflashMessage(void);

// Test seam: the state as at power-on.
void T_MMC_UPDATE_vReset(void);
