// The host's two SD card slots. A card is a host folder: inserting it builds, under the board
// folder, the sysfs entries the SD driver searches ("/sys/class/mmc_host/mmc0/mmc0:0001/" with
// its "type" file and "block/mmcblk0/"; slot 1 uses "mmc2" and "mmcblk2"), attaches the folder
// as the medium of the card's block devices and creates the device files "/dev/mmcblk0" and
// (unless the card has no partition table) "/dev/mmcblk0p1", so the driver's watcher sees them
// appear as on the unit. Removing it deletes the card directory and the device files.
// Host control: "sd insert SLOT DIR [ro] [nopart] [size=KB] [free=KB] [bs=BYTES]" and
// "sd remove SLOT".
#pragma once

#include "board/host/hostfs.h"
#include "base/types.h"

struct SD_SLOT_CARD {
  BOOLEAN bReadOnly;      // the write-protect switch is set
  BOOLEAN bNoPartition;   // no "p1" device: only the whole device mounts
  HOSTFS_VOLUME volume;   // zeros: the host's values for the folder
};

// Creates the board's "/dev", "/mnt/mmc0", "/mnt/mmc1" and the two MMC host directories, and
// registers the "sd" verb (once).
void SD_SLOTS_vStart(void);
// Inserts a card (hostDir relative to the process's working directory or absolute). FALSE,
// logged, for a bad slot, a slot that holds a card, or a folder that is not there.
BOOLEAN SD_SLOTS_bInsert(U32 u32Slot, const char* hostDir, const SD_SLOT_CARD* pCard);
// Removes the card of a slot; FALSE (logged) when the slot is empty or bad.
BOOLEAN SD_SLOTS_bRemove(U32 u32Slot);
BOOLEAN SD_SLOTS_bHoldsCard(U32 u32Slot);
