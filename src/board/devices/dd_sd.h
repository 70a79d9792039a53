// SD card driver: finds a card in a slot through the MMC host's sysfs directory, mounts its
// FAT file system at the slot's mount point (read-only when the card is write-protected),
// unmounts it, and tells the SD card task of cards arriving and leaving through a watcher
// thread ("sd") on "/dev". Slot 0 is host "mmc0" at "/mnt/mmc0", slot 1 host "mmc2" at
// "/mnt/mmc1". Everything but the watcher runs on the caller's thread without a lock; the SD
// card task is the only regular caller.
#pragma once

#include <cstddef>

#include "base/types.h"

typedef U32 FS_U32;

enum CARD_PRESENT : U32 {
  NO_CARD_PRESENT = 1,
  MMC_CARD_PRESENT = 2,
  SD_CARD_PRESENT = 3,
  HCSD_CARD_PRESENT = 4,
  CARD_ERROR = 5,
  CHART_CARD_PRESENT = 6,
};

struct SD_STATUS {
  char cDeviceName[12];  // the MMC host ("mmc0", "mmc2")
  char cFullName[12];    // the card's directory under the host ("mmc0:0001")
  char dir_name[256];    // "/sys/class/mmc_host/<host>/<card>"
  int nLogicalID;        // N of the card's block device "mmcblk<N>"
  CARD_PRESENT eCardPresent;
  BOOLEAN bReadOnly;  // mounted read-only, or not mounted
};

constexpr U32 DD_SD_SLOTS = 2;

// Starts the watcher once, resets both slots and unmounts both mount points.
void DD_SD_vInit(void);
// Finds the card and mounts it; on success fetches its type and marks it SD_CARD_PRESENT.
BOOLEAN DD_SD_bInitCard(FS_U32 u32DeviceIndex);
// The sysfs search of DD_SD_vFindDevice.
BOOLEAN DD_SD_bIsCardPresent(FS_U32 u32DeviceIndex);
// Looks for the card directory "<host>:…" under "/sys/class/mmc_host/<host>" and its block
// device "block/mmcblk<N>"; refreshes the slot's names and N. FALSE when any is missing.
BOOLEAN DD_SD_vFindDevice(FS_U32 u32DeviceIndex);
// Mounts "/dev/mmcblk<N>p1", then the whole "/dev/mmcblk<N>", three tries each, 1 s apart; a
// write-protected card (EROFS) is mounted read-only.
BOOLEAN DD_SD_bMount(int nBlockDeviceID, U32 u32DeviceIndex);
// Unmounts with up to five tries while busy; the slot is then empty and read-only.
void DD_SD_vUmount(U32 u32DeviceIndex);
BOOLEAN DD_SD_bIsHardwareWriteEnabled(FS_U32 u32DeviceIndex);
CARD_PRESENT DD_SD_eReadCardType(U32 id);
// Reads and logs the first 5 bytes of the card's "type" file; a missing file empties the slot.
void DD_SD_vFetchType(U32 u32DeviceIndex);
typedef void VENDOR_QUERY_CALLBACK(void);
void DD_SD_vSetCallback(VENDOR_QUERY_CALLBACK* pfn);
void DD_SD_vWriteProtect(FS_U32 u32DeviceIndex);
// The watcher thread.
void* DD_SD_vThread(void* vptr);

// One walk of a buffer of inotify events read from the watch `wd`, bounded by `length`: for
// each event of that watch whose name is "mmcblk<N>…" with N 0..2 (slot 0 for N 0 and 1, slot
// 1 for N 2) and whose mask differs from the slot's last mask in prevMask, the mask is
// remembered and pfnChange is called with the slot, the number to log and the mask. Events
// whose name is empty or crosses the end of the buffer are skipped; the walk stops at a header
// or name that does not fit. Returns the number of changes reported.
typedef void (*DD_SD_CHANGE)(int slot, int number, U32 mask, void* context);
U32 DD_SD_u32WalkEvents(const U8* buffer, size_t length, int wd, U32 prevMask[DD_SD_SLOTS], DD_SD_CHANGE pfnChange,
                        void* context);

// Diagnostics and test seams.
const SD_STATUS* DD_SD_pGetStatus(U32 u32DeviceIndex);
// SEMA_TIMER_MMC signals the watcher has given.
U32 DD_SD_u32WatcherSignals(void);
// The driver's sleeps in milliseconds (null: L_CLOCK_Sleep).
void DD_SD_vSetSleep(void (*pfnSleep)(U32 milliseconds));
