// What the SD card task calls of its neighbours: the software update and internal-flash script
// of a card, the snapshot, thumbnail and picture work of the card task's other modules, the
// navigation data exchange and the live-charting log. The task disposes of every message
// after the handler returns; handlers free what the message's sender allocated for them.
#pragma once

#include "unit/cards/t_mmc.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "core/service/l_mbox.h"
#include "base/types.h"

// Software update from slot numID (0, 1) or, for 10, from "/usr/tolvin/download/"; does not
// return when the user accepts an update.
void T_MMC_vUpdateFlash(int numID);
// Runs the internal-flash script of slot numID when it applies (and does not return then).
BOOLEAN U_MOVINAND_bUpdateMoviNAND(int numID);

// Snapshots, thumbnails and pictures (the card task's thread).
void T_MMC_vScreenDump(MSG_GET_SCREEN_DUMP* pMessage);
void T_MMC_vVectroScreenshot(MSG_VECTRO_SCREENSHOT* pMessage);
void T_MMC_vDeleteImage(GENERIC_MESSAGE* pMessage);
void T_MMC_vLoadThumbnail(GENERIC_MESSAGE* pMessage);
void T_MMC_vLoadRecording(GENERIC_MESSAGE* pMessage);
void T_MMC_vReadBMP16(char* pFileName, BITMAP* pFileBitmap, U32 u32RequestID, U32* pu32LatestRequestID);
void T_MMC_vReadShoalcraftBMP(BITMAP* pImageBitmap);
// The thumbnail list is rebuilt before its next use.
void T_MMC_vInvalidateThumbnailList(void);

// Navigation data exchange with cards.
void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void);
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void);
void T_NAV_DATA_vImportFromMMC(int nDeviceID);

// Closes the active live-charting point log.
BOOLEAN U_LIVEMAPPER_bCloseLog(void);
