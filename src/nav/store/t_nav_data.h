// Navigation exchange data: the 8-byte record header and the big-endian record layouts shared by
// the SD card files and the PC link, the byte-order and version conversions, the reader of one
// record, the export of all data or of a selection to a card, the import of a card into the
// unit (reading into the import buffer, then merging), and the PC-link block streams.
//
// Records in buffers are in one of two orders. Host order is the little-endian layout of the
// flash files (nav_records.h: NAV_v*ToBytes); exchange order has the numeric fields listed below
// big-endian. The conversions reverse exactly those fields, so the result does not depend on the
// machine. A header in a NAV_DATA_STRUCTURE_HEADER holds its 16-bit fields as read little-endian
// from its 8 bytes (T_NAV_DATA_vHeaderFromBytes), in either order.
//
// Card files ("/mnt/mmc<n>/TOLVIN"): DATA.YWR (slot records, then routes), one "NNN.YT" per saved
// track (one 131,080-byte record), DATA.YIT (recorded tracks, 3,080 bytes each). Exports write
// every file under a name ending "~" and put them in place only when all are written.
#pragma once

#include <cstdio>

#include "core/store/h_database.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "board/navmath/nav_records.h"

// Record types and versions of the exchange header.
constexpr U8 NAV_DATA_TYPE_TRACK = 1;
constexpr U8 NAV_DATA_TYPE_SLOT = 2;
constexpr U8 NAV_DATA_TYPE_ROUTE = 3;
constexpr U8 NAV_DATA_TYPE_ROVELO = 4;
constexpr U8 NAV_DATA_TRACK_V1 = 1;
constexpr U8 NAV_DATA_TRACK_V2 = 2;
constexpr U8 NAV_DATA_TRACK_V3 = 3;
constexpr U8 NAV_DATA_ROUTE_V1 = 1;
constexpr U8 NAV_DATA_ROUTE_V3 = 3;
constexpr U8 NAV_DATA_ROVELO_V1 = 1;
constexpr U8 NAV_SLOT_V3 = 3;

constexpr U32 NAV_DATA_HEADER_BYTES = 8;
constexpr U32 NAV_DATA_SLOT_SIZE = 36;      // header + 28
constexpr U32 NAV_DATA_ROUTE_SIZE = 136;    // header + 128
constexpr U32 NAV_DATA_ROVELO_SIZE = 3080;  // header + 3,072
constexpr U32 NAV_DATA_TRACK_SIZE = 131080; // header + 131,072 (size field 0)
constexpr U32 NAV_ROUTE_V1_BYTES = 68;
constexpr U32 NAV_TRACK_V2_BYTES = 8040;
constexpr U32 NAV_TRACK_V1_BYTES = 2840;
constexpr U32 NAV_TRACK_V2_PAIRS = 1999;
constexpr U32 NAV_TRACK_V1_PAIRS = 699;
constexpr U32 NAV_PCLINK_BLOCK = 1024;

// ---- Headers
void T_NAV_DATA_vHeaderFromBytes(const U8* pu8Bytes, NAV_DATA_STRUCTURE_HEADER* pHeader);
void T_NAV_DATA_vHeaderToBytes(const NAV_DATA_STRUCTURE_HEADER* pHeader, U8* pu8Bytes);

// ---- Byte order
// In place: a header followed by its record, host order to exchange order (current versions).
void T_NAV_DATA_vHostToBigEndian(U8* pSource);
// In place: header and record (not necessarily adjacent), exchange order to host order; a record
// that cannot be taken gets type 0. The caller provides the bytes the header's type and version
// need (28, 68 or 128, 2,840, 8,040 or 131,072, 3,072).
void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, U8* pSource);
// The same rules for a record without header: type 2 (slot by kind; a free slot is left alone),
// 16, 17, 3 (route, current layout), 1 (track, current layout).
void T_NAV_DATA_vGNDHostToBigEndian(U8 DataType, U8* pSource);
void T_NAV_DATA_vGNDBigEndianToHost(U8 dataVersion, U8 dataType, U8* pSource);
// Byte helpers of the accessory links: a big-endian 16- or 32-bit value read from a buffer, and
// the 16- and 32-bit fields of a 28-byte slot reversed in place in its waypoint, group-header or
// group-body form (the fields the slot conversion above turns; status byte, icon and name stay).
U16 U_ACCESSORY_vExtractBigendianU16(const U8* pu8Buffer);
U32 U_ACCESSORY_vExtractBigendianU32(const U8* pu8Buffer);
void U_ACCESSORY_vReverseGroupWaypoint(void* pSlot);
void U_ACCESSORY_vReverseGroupHeader(void* pSlot);
void U_ACCESSORY_vReverseGroupBody(void* pSlot);

// ---- Older versions
// A host-order record of an older version (8-byte header, then the record, at pSource) into the
// current layout at pDestData; the new header at pDestHeader when given. The new size field:
// 36 slot, 136 route, 0 track or unknown type (whose version becomes 0).
S32 T_NAV_DATA_nConvertRecord(void* pDestHeader, void* pDestData, const U8* pSource);
// Host-order tracks: 8,040 bytes (version 2) or 2,840 bytes (version 1) into 131,072 bytes.
void vConvertV2ToV3Track(const U8* pOldTrack, U8* pNewTrack);
void vConvertV1ToV3Track(const U8* pOldTrack, U8* pNewTrack);

// ---- Reading one record
// The record after a header already read from pFile (exchange order), converted to host order
// in a block the caller frees with std::free; null for a type, version or size it does not take
// and for a short read (nothing past the header is consumed when refused).
void* T_NAV_DATA_pvReadItem(FILE* pFile, NAV_DATA_STRUCTURE_HEADER* pHeader);

// ---- Comparisons and text
BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK* pTrack1, const TRACK* pTrack2);
// The same comparison on the two headers alone (T_NAV_DATA_bTrackCompareEX looks at no more).
BOOLEAN T_NAV_DATA_bTrackHeaderCompare(const TRACK_HEADER* pHeader1, const TRACK_HEADER* pHeader2);
BOOLEAN T_NAV_DATA_bTrackCompare(const TRACK* pTrack1, const TRACK* pTrack2);
BOOLEAN T_NAV_DATA_bRoveloCompareEX(const ROVELO_HEADER* pRoveloHeader1, const ROVELO_HEADER* pRoveloHeader2);
int T_NAV_DATA_nSplitString(char* pTemplate, char** pStringMarkers, int nMaxMessage, int nMaxStrings);

// ---- Card export and import (the SD card task's thread)
void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void);
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void);
void T_NAV_DATA_vImportFromMMC(int nDeviceID);
void T_NAV_DATA_vDoImportFromMMC(void);
void T_NAV_DATA_vInsertFromRootToUnit(void);
void T_NAV_DATA_vGetTrackFromMMCByTrackHeader(int nDeviceID, TRACK_HEADER* pTrackHeader, TRACK* pGetTrack);
BOOLEAN T_NAV_DATA_vGetMMCLoading(void);
// The loading indication: steps 1, 2, 3, 1 ... while an import runs (0 stays 0) and returns the
// new value; the stop sets it to 0 and gives the keys back.
U32 T_NAV_DATA_vDisplayMMCLoading(void);
void T_NAV_DATA_vStopDisplayMMCLoading(void);
// The layer callbacks of NAV_DATA_LOAD_MESSAGE_LAYER: "Saving ..." (exports), "Loading ..." (import).
void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// The list the data manager fills with the links of the selected items.
struct SELECT_EXPORT_DATA {
  U16 SelectedExportCount;
  U16 SelectedExportIDs[NAV_WAYPOINT_SLOTS];
};
// Copies the data manager's selection into the space under a new top group "Home".
void T_NAV_DATA_vCopySelectedBufferSegment(NAV_DATA_SPACE* pData);
BOOLEAN T_NAV_DATA_vCopySelectedGroupBufferSegment(NAV_DATA_SPACE* pData, U16 FromIndexGroup, U16 ToIndexGroup);

// ---- PC link (one 131,080-byte buffer per direction; RES_NAV_DATA held from init to end)
void T_NAV_DATA_vFillBufferInit(void);
U32 T_NAV_DATA_u32FillBufferSegment(U8* pu8Buffer, void* pParam);
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pu8Buffer, void* pParam);
// The producer from a data space instead of the unit (the selection export).
U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pData, U8* pu8Buffer);
// Ends a send at any point: the buffer freed and the lock released; nothing when idle.
void T_NAV_DATA_vFillBufferEnd(void);
void T_NAV_DATA_vSaveBufferInit(void);
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, U8* pu8Buffer, void* pParam);
void T_NAV_DATA_vSaveBufferFree(void);
// The card exports' start of the producer: at the slot stage, from the unit (null) or a space.
BOOLEAN T_NAV_DATA_bFillBufferStartSlots(NAV_DATA_SPACE* pData);

// The data manager's side of the exchange (t_nav_group_export, t_nav_group, t_nav_group_names).
void T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* pList);
void T_NAV_GROUP_vReturnToBrowseState(void);
void T_NAV_GROUP_vUpdateGroupNameCounter(void);
