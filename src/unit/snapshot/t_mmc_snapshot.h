// Screen snapshots of the SD card task: the frozen 1024 x 600 screen from the view task goes
// to the chosen card as "S%05d.PNG" (true colour, unfiltered rows, one zlib stream at level
// 1, window bits 12, memory level 5) with a 76,832-byte thumbnail "S%05d.DAT", optionally with
// a waypoint; remote screenshots arrive as finished pictures and are stored under the same
// numbering ("SFID") in "VECTRO". Deflate uses ordinary allocations; one that fails makes the
// snapshot FAILURE (both files removed), never a reset.
#pragma once

#include "unit/cards/t_mmc.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "board/util/u_mmc.h"
#include "base/types.h"
#include "base/g_types.h"

constexpr U32 PNG_WIDTH = 1024;
constexpr U32 PNG_HEIGHT = 600;
constexpr U32 PNG_ROW_BYTES = 1 + 3 * PNG_WIDTH;                 // filter byte and RGB triplets
constexpr U32 PNG_IMAGE_BYTES = PNG_ROW_BYTES * PNG_HEIGHT;      // 1,843,800 before compression
constexpr U32 PNG_IDAT_BYTES = 16384;                            // the largest IDAT chunk written
constexpr U8 WAYPOINT_SNAPSHOT_ICON = 29;

// Where the PNG encoder puts its bytes; FALSE ends the encoding.
typedef BOOLEAN (*PNG_SINK)(void* pContext, const U8* pu8Bytes, U32 u32Length);

// Encodes the bitmap's 1024 x 600 pixels (memory rows top first, stride
// __u32PixelWidthOfBuffer) as a whole PNG file into the sink. pnRowsDone, when given, counts
// the rows compressed. FALSE on any sink, deflate or allocation failure, or a bitmap of
// another size.
BOOLEAN T_MMC_bEncodePng(const BITMAP* pBitmap, PNG_SINK pfnSink, void* pContext, int* pnRowsDone);
// One IDAT chunk into the sink: big-endian length, "IDAT", the data, the CRC-32 of type and
// data. TRUE when all of it was taken.
BOOLEAN T_MMC_bWritePngIDATSection(PNG_SINK pfnSink, void* pContext, const U8* pu8Buffer, U32 u32Length);
// The 76,832 thumbnail bytes of a 1024 x 600 bitmap with the given header.
void T_MMC_vFormatThumbnail(const BITMAP* pBitmap, const THUMBNAIL_FILE_HEADER* pHeader, U8* pu8Out);

// The 12-byte waypoint name of a snapshot name in the current language.
void T_MMC_vHandleWaypointLanguage(char* pDestination, const char* pSource);
// The same for a given language (0 to 26).
void T_MMC_vWaypointNameForLanguage(char* pDestination, const char* pSource, int nLanguage);

// The first free snapshot number after "SFID" in the unit folder pcFolder (names compared
// without regard to case, any extension); 0 when the folder cannot be read or none is free.
S32 T_MMC_s32NextSnapshotNumber(const char* pcFolder);

// The name the card task's status shows for the last snapshot, screenshot or deletion.
void T_MMC_vSetPictureStatusName(const char* pcName);
const char* T_MMC_pcPictureStatusName(void);

// Tests: make the n-th deflate allocation from now fail (0 is the next; -1: none fails).
void T_MMC_vFailCompressAllocation(int nAfter);
