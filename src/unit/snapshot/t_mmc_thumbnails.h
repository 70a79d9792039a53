// The thumbnail list of the SD card task: every snapshot thumbnail ("S%05d.DAT") and sonar
// recording header ("R%05d.DAT") in the folders "IMAGES", "SNAPSHOT" and "RECORD" of the
// mounted cards, newest first, then the entries without a stored time in file-name order. The
// queries run on the callers' threads, the loads and deletions on the card task's. One mutex
// guards every list operation (rebuild, queries, the preview by location, deletion); names are
// copied out under it, so a reader never sees a node being freed.
#pragma once

#include <cstddef>

#include "core/service/l_mbox.h"
#include "base/types.h"
#include "base/g_types.h"
#include "board/navmath/nav_records.h"

enum THUMBNAIL_TYPE : U32 {
  THUMBNAIL_NONE = 0,
  THUMBNAIL_IMAGE_TYPE = 1,
  THUMBNAIL_RECORDING_TYPE = 2,
};

// A stored waypoint as snapshot and recording headers carry it: the navigation WAYPOINT.
constexpr U32 WAYPOINT_V2_BYTES = NAV_SLOT_BYTES;

struct THUMBNAIL_FILE_HEADER {
  U8 Version;
  BOOLEAN WaypointValid;
  U8 Priority;
  WAYPOINT Image_Waypoint;
};
constexpr U32 THUMBNAIL_FILE_HEADER_BYTES = 32;
constexpr U32 THUMBNAIL_WIDTH = 256;
constexpr U32 THUMBNAIL_HEIGHT = 150;
constexpr U32 THUMBNAIL_PIXELS = THUMBNAIL_WIDTH * THUMBNAIL_HEIGHT;
// The snapshot thumbnail file: header, then 150 rows of 256 pixels, the bottom line first.
constexpr U32 THUMBNAIL_DATA_FILE_BYTES = THUMBNAIL_FILE_HEADER_BYTES + THUMBNAIL_PIXELS * 2;
static_assert(THUMBNAIL_DATA_FILE_BYTES == 76832, "the thumbnail file is 76,832 bytes");

// In host order once loaded.
struct THUMBNAIL_DATA_FILE {
  THUMBNAIL_FILE_HEADER Header;
  COLOR ImageData[THUMBNAIL_PIXELS];
};

// A recording's header file (64 bytes on a card, big-endian), in host order once loaded.
struct SONAR_RECORD_THUMB_HEADER {
  U8 u8Version;
  U8 u8WaterType;
  U8 u8BatteryVoltage;
  BOOLEAN bWaypointValid;
  U32 u32ModelNumber;
  U32 u32Temperature;
  U32 u32Pressure;
  WAYPOINT RecordingStartWaypoint;
  U32 u32NumberOfPings;
  U32 u32TotalTimeMs;
  U32 u32PingSizeBytes;
  U32 u32FirstPingPeriodMs;
  U32 u32BeamMask;
};
constexpr U32 SONAR_RECORD_THUMB_HEADER_BYTES = 64;

// One thumbnail slot of a viewer.
struct THUMBNAIL_HEADER_TYPE {
  BOOLEAN bWrongSizeThumbnail;
  U32 u32CardSizeKB;
  U32 u32CardAvailableKB;
  THUMBNAIL_TYPE eType;
  char sName[50];
  THUMBNAIL_DATA_FILE* snapshot;
  SONAR_RECORD_THUMB_HEADER* recording;
};

// CMD_ID_LOAD_THUMBNAIL (68) and CMD_ID_LOAD_RECORDING (69); pFilename is freed by the card task.
struct MSG_LOAD_THUMBNAIL {
  GENERIC_MESSAGE header;
  char* pFilename;
  THUMBNAIL_HEADER_TYPE* pThumbnailDestination;
};
// CMD_ID_DELETE_IMAGE (67): a path name, "all images" or "all recordings".
struct MSG_DELETE_IMAGE {
  GENERIC_MESSAGE header;
  char FileName[50];
};

// Path names ("/mnt/mmc0/SNAPSHOT/S00042.DAT") fit buffers of this size.
constexpr U32 THUMBNAIL_PATH_NAME_BYTES = 42;
constexpr U32 THUMBNAIL_FILE_NAME_BYTES = 14;  // the longest file name is 13 characters
constexpr U32 THUMBNAIL_FOLDER_BYTES = 28;     // the longest folder path is 27 characters

// Card big-endian to host records (byte arrays of the sizes above).
void T_MMC_vParseThumbnailHeader(const U8* pu8Bytes, THUMBNAIL_FILE_HEADER* pHeader);
void T_MMC_vParseRecordingHeader(const U8* pu8Bytes, SONAR_RECORD_THUMB_HEADER* pHeader);
// Host record to the 32 card bytes.
void T_MMC_vFormatThumbnailHeader(const THUMBNAIL_FILE_HEADER* pHeader, U8* pu8Bytes);

// The list is rebuilt before its next use (a card came or went, a snapshot was saved).
void T_MMC_vInvalidateThumbnailList(void);

// Queries (each rebuilds a stale list first; names copied only when a buffer is given).
U32 T_MMC_u32ThumbNailsInList(void);
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* pName, U32* pPos);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* pName, U32* pPos);
THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(char* pCurrent, char* pNext, U32* pPos);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(char* pCurrent, char* pPrevious, U32* pPos);
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* pName, U32* pPos);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* pName, U32* pPos);
THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(char* pCurrent, char* pNext, U32* pPos);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(char* pCurrent, char* pPrevious, U32* pPos);
// The entry "S%05d.DAT" of "SFID" (images) or "R%05d.DAT" of "SFSR" (recordings).
THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(char* pCurrent, THUMBNAIL_TYPE eType, U32* pPos);
// The preview of the first snapshot taken at the position of waypoint nWaypoint, or null.
THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 nWaypoint);

// Loads a snapshot thumbnail into pFileInfo->snapshot and frees pFileName.
void T_MMC_vLoad_Snapshot_Thumbnail(char* pFileName, THUMBNAIL_HEADER_TYPE* pFileInfo);
// Loads a recording header into pFileInfo->recording and frees pFileName.
void T_MMC_vLoad_Recording_Header(char* pFileName, THUMBNAIL_HEADER_TYPE* pFileInfo);
// The slots a view hands to the loaders are written by the card task and read by the view task
// while it draws: the loaders fill a slot under this lock (after reading the file), and the view
// holds it while it reads or resets its slots. Nestable on one thread.
void T_MMC_vLockThumbnailSlots(void);
void T_MMC_vUnlockThumbnailSlots(void);

// Empties the list and marks it stale (tests).
void T_MMC_vResetThumbnailList(void);
