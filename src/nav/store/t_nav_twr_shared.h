// The shared and not-shared halves of the store seen from outside: their bounds, the room test,
// the content hashes, and the synced record that carries the shared half to a second unit.
//
// The shared half is one run at the start of each table: slots 0..W-1 of bank 0 (W = highest
// shared slot + 1) and routes 0..R-1. Its byte form, the payload, is those slots as 28-byte and
// those routes as 128-byte records in the big-endian exchange form. The synced record is
//
//   0  U32 BE  CRC-32 (zlib, seed 0) of the payload
//   4  U16 BE  W
//   6  U16 BE  R
//   8  U16     0
//  10  U16     0
//  12          payload, 28 W + 128 R bytes
//
// A received record is untrusted: its counts are checked against 3,000 and 50 and against this
// unit's own not-shared half before a single slot changes.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

constexpr U32 NAV_SYNC_HEADER_BYTES = 12;
constexpr U32 NAV_SYNC_MAX_BYTES = NAV_SYNC_HEADER_BYTES + NAV_SLOT_BYTES * NAV_WAYPOINT_SLOTS + NAV_ROUTE_BYTES * NAV_MAX_ROUTES;

// ---- Exchange form of one slot or route (big-endian by the slot's kind: free slots as they
// are, group headers and bodies by their own fields, every other kind as a waypoint; a route's
// count word, date and its first nCount points, the rest as in memory).
void NAV_vSlotToExchange(const WAYPOINT* pSlot, U8* pu8Out);   // 28 bytes
void NAV_vSlotFromExchange(const U8* pu8In, WAYPOINT* pSlot);
void NAV_vRouteToExchange(const ROUTE* pRoute, U8* pu8Out);    // 128 bytes
void NAV_vRouteFromExchange(const U8* pu8In, ROUTE* pRoute);

// ---- Bounds of the halves
S16 T_NAV_s16GetMaxShareWaypointIndex(void);
S16 T_NAV_s16GetMinLockWaypointIndex(void);
S16 T_NAV_s16GetMaxShareRouteIndex(void);
S16 T_NAV_s16GetMinLockRouteIndex(void);
// Whether a new waypoint or group of that half would find a place (no lock).
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bWpNotShared);

// ---- Hashes (the caller holds RES_NAV_DATA; two hashes never run at once)
U32 T_NAV_u32HashAllSharedNavData(void);
U32 T_NAV_u32HashAllNavData(void);
U32 T_NAV_u32HashAllSharedNavDataInBuffer(const U8* pu8Payload);

// ---- The synced record: W and R of the shared half now, the record's length, the builders
// (each writes the record at pu8Record, which holds NAV_SYNC_MAX_BYTES, and returns the address
// after its payload).
void T_NAV_vGetSharedCounts(U32* pu32W, U32* pu32R);
inline U32 NAV_u32SyncRecordBytes(U32 u32W, U32 u32R) {
  return NAV_SYNC_HEADER_BYTES + NAV_SLOT_BYTES * u32W + NAV_ROUTE_BYTES * u32R;
}
U8* T_NAV_pGetGroupNavData(U8* pu8Record);                       // no lock
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* pu8Record);      // takes the lock
U8* T_NAV_pBufferSendSyncedGroupNavDataToCrosstie(U8* pu8Record);  // takes the lock

// Stores a received shared half: pSlots holds W 28-byte and pRoutes R 128-byte exchange
// records (converted in place). W above 3,000 or above the lowest not-shared slot in use, or R
// above 50 or above the lowest not-shared route in use, changes nothing and is logged.
void T_NAV_vStoreAllSyncedGroupNavDataReceived(WAYPOINT* pSlots, U32 u32W, ROUTE* pRoutes, U32 u32R);
// The same for a whole record of u32Bytes bytes: FALSE unless it holds exactly 12 + 28 W + 128 R
// bytes and the receiver took it.
BOOLEAN T_NAV_bStoreSyncedRecord(U8* pu8Record, U32 u32Bytes);

// Replaces the shared half by the start of a data space (records in host form).
BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSource);

// ---- Single slots and routes from a peer (no lock; records in the exchange form)
void T_NAV_vSaveGpWpSlot(U16 u16Index, const U8* pu8Slot);
void T_NAV_vSaveRouteSlot(U16 u16Route, const U8* pu8Route);
void T_NAV_vDeleteGpWpSlot(U16 u16Index);
void T_NAV_vDeleteRouteSlot(U16 u16Route);

// The current route drops a deleted waypoint (the navigation task's).
void T_NAV_vUpdateCurrentRouteArray(U16 u16Waypoint);
