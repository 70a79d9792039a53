// The SD card task ("MMCTASK", task 29, mailbox M_MMC, item "TMMC"): owns every decision about
// cards. Woken by the SD driver's watcher (SEMA_TIMER_MMC) it mounts a new card, keeps one
// flag byte per slot that says whether the card may be written, publishes "CSD0"/"CSD1" and
// runs the follow-up checks of a new card (profile file, chart-card notice, software update,
// internal-flash script, navigation-data import offer). Other tasks choose the card and folder
// they write to with T_MMC_pcDeviceMakeDirectory on their own threads. The entry is
// T_MMC_vMain (core/gen/task_entries.h).
#pragma once

#include <atomic>

#include "board/devices/dd_sd.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "base/g_types.h"

// The card task's status of the last card operation, shown by the status layer and shared
// with the sonar recorder (which sets 8-13).
enum SAVE_STATUS : U32 {
  SUCCESS = 1,
  FAILURE = 2,
  BUSY = 3,
  NO_MMC = 4,
  DELETING = 5,
  DELETED = 6,
  VENDOR_WRITE_DISABLE = 7,
  BUSY_ENDFILL = 8,
  BUSY_ENDFILL_DONE = 9,
  MMC_FULL = 10,
  MMC_CREATE_ERROR = 11,
  MMC_WRITE_ERROR = 12,
  MMC_FILE_TOO_BIG = 13,
  // A recording being played back cannot be read on (its data file cut short, its records
  // damaged): the playback has stopped at the damage.
  MMC_READ_ERROR = 14,
};

// The bits of a slot's CARD_FLAGS byte.
constexpr U8 CARD_FLAG_WRITE_ENABLED = 0x01;    // bWriteEnabled: the card may be written
constexpr U8 CARD_FLAG_HARDWARE_WP = 0x02;      // bHardwareWP: mounted read-only
constexpr U8 CARD_FLAG_VENDOR_WP = 0x04;        // bVendorWP: chart-card write protection
constexpr U8 CARD_FLAG_QUESTION_ASKED = 0x08;   // bQuestionAsked: the chart-card question is settled
constexpr U8 CARD_FLAG_CARD_PRESENT = 0x10;     // bCardPresent: a card is mounted
constexpr U8 CARD_FLAG_CARD_VENDOR = 0x20;      // bCardVendor: the card holds "VENDOR"
constexpr U8 CARD_FLAG_WRITE_CANDIDATE = 0x40;  // bWriteCandidate: scratch of the card choice
typedef U8 CARD_FLAGS;

constexpr S32 T_MMC_SLOTS = 2;

struct VOL_INFO {
  U32 u32BytesPerBlock;
  U32 u32TotalKB;  // blocks in the raw variants
  U32 u32FreeKB;   // blocks in the raw variants
};

// Mailbox messages of the card task that other tasks fill.
struct MSG_GET_SCREEN_DUMP {  // CMD_ID_SCREEN_DUMP
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
};
struct MSG_VECTRO_SCREENSHOT {  // CMD_ID_VECTRO_SCREENSHOT; pData is freed by the card task
  GENERIC_MESSAGE header;
  U32 u32Length;
  U8* pData;
};
struct MSG_LOAD_BITMAP {  // CMD_ID_LOAD_BMP; pFileName is freed by the reader
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
  char* pFileName;
  U32 u32RequestID;
  U32* pu32LatestRequestID;
};
struct MSG_LOAD_SHOALCRAFT_IMAGE {  // CMD_ID_LOAD_SHOALCRAFT_IMAGE
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
};

// The folder to write on the chosen card: "/mnt/mmc<slot>/" + the first name of pcDirList (a
// null-ended list; an existing listed folder is preferred, else the first is created), as a
// path block the caller frees; null when no card can take it. Chart-vendor cards are chosen
// only when no ordinary writable card can. pu32SizeList: a zero-ended list of byte sizes about
// to be written (null: no space check). The status is left as it is.
char* T_MMC_pcDeviceMakeDirectory(char** pcDirList, U32* pu32SizeList);
// TRUE when the slot's free blocks are at least 1 + the sum of ceil(size / block size).
BOOLEAN T_MMC_bDeviceSpaceCheck(int nDeviceIndex, U32* pu32SizeList);
BOOLEAN T_MMC_bIsCardWriteable(S32 s32Device);
int T_MMC_vMapwrightDevice(void);
void T_MMC_vEnableMMCWrite(void);
int T_MMC_vFindMMCSlot(int nDeviceIndex);
CARD_PRESENT T_MMC_eReadMMCCardType(int nDeviceIndex);
// Size and free space in KB (raw: in blocks) of a slot's root or of a path; zeros and FALSE
// when statvfs fails or the block size is 0.
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(int nDeviceIndex, VOL_INFO* pVolInfo);
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* pcDevice, VOL_INFO* pVolInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(int nDeviceIndex, VOL_INFO* pVolInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* pcDevice, VOL_INFO* pVolInfo);

// The status and the flag bytes. Flags change only by atomic OR and AND, so changes made by
// different threads never undo each other. A slot other than 0 and 1 reads 0 and takes no
// change.
SAVE_STATUS T_MMC_eGetStatus(void);
void T_MMC_vSetStatus(SAVE_STATUS eStatus);
CARD_FLAGS T_MMC_u8CardFlags(S32 s32Slot);
void T_MMC_vSetCardFlags(S32 s32Slot, U8 u8Bits);
void T_MMC_vClearCardFlags(S32 s32Slot, U8 u8Bits);
// The "CCST" seen at the last card acceptance (the software update restores it).
U32 T_MMC_u32SavedSystemState(void);

// One card poll of both slots (what SEMA_TIMER_MMC starts).
void T_MMC_vHandleTimer(void);
// The task's shutdown (CMD_ID_SHUTDOWN, in the main loop or during the update question): the
// poll timer stopped and released, polling off for good (a later watcher wake-up mounts
// nothing, and a poll that was interrupted by the question neither publishes its card nor
// goes on to the next slot), SEMA_TIMER_MMC reset to pending, the live-charting log closed and
// both slots unmounted. Mail is still served. Runs on the card task's thread.
void T_MMC_vShutdown(void);
// TRUE once the task has shut down (until T_MMC_vResetState).
BOOLEAN T_MMC_bIsShutDown(void);

// Test seams: the task's sleeps in milliseconds (null: L_CLOCK_Sleep); the task's state as at
// power-on (flags, status, reserved slot, first-poll flag, not shut down).
void T_MMC_vSetSleep(void (*pfnSleep)(U32 milliseconds));
void T_MMC_vResetState(void);
