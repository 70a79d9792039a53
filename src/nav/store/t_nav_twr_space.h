// Navigation data spaces: second sets of tables in the store's record formats. The selection
// space (an export of chosen items) and the import buffer (a card being read) are each made
// whole or not at all and released by the one caller that made them. The EX family works on a
// space given as its first argument, or with null on the unit's own tables exactly as the plain
// operation; the FromMMC family works on the import buffer and fails while it is absent.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "board/navmath/nav_records.h"

constexpr U16 NAV_SPACE_SLOTS = 3000;
constexpr U16 NAV_SPACE_ITEMS = 50;  // routes, track headers and recorded-track headers

// ---- Buffers
// The selection space: a descriptor and four zeroed tables (3,000 slots, 50 routes, 50 track
// headers, 50 recorded-track headers). A failed allocation frees what was made and logs; the
// space is then absent (T_NAV_nGetSelectNavDataSpace answers null).
void T_NAV_vInitializeNavDataBuffer(void);
void T_NAV_vFreeNavDataBuffer(void);
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void);
// The import buffer: four zeroed tables and the mark at 0; absent after a failed allocation.
void T_NAV_vInitializeImportingBuffer(void);
void T_NAV_vFreeImportingBuffer(void);
WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC(void);
// The mark of the import buffer: the slot the next slot record goes to. It only rises, and
// stays within 0 to 3000 (3000: no room).
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 nIndex);
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void);

// Allocation of the spaces' tables (tests make it fail): zeroed bytes or nullptr, and their
// release; nullptr for either means calloc and free.
typedef void* (*T_NAV_SPACE_CALLOC_FN)(size_t nBytes);
typedef void (*T_NAV_SPACE_FREE_FN)(void* p);
void T_NAV_SPACE_vSetAllocator(T_NAV_SPACE_CALLOC_FN pfnCalloc, T_NAV_SPACE_FREE_FN pfnFree);

// ---- EX family
WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pData, U32 u32Index);
U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport);
BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pData, U32 u32Index, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pData);
ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pData, U32 u32Route);
U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared);
U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pData, ROUTE* pRoute);
U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pData, ROUTE* pRoute);
BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pData, U32 u32Route, BOOLEAN bOverridePointOfSale);
void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pData, U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pData, U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pData, U32 u32Track);
U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pData, TRACK* pTrack, U32 u32Date, const char* pcName,
                      BOOLEAN bOverridePointOfSale, U16 u16Number);
void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pData, U32 u32Track, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pData, U32 u32Track);
ROVELO_HEADER* T_NAV_pGetRoveloHeaderEX(NAV_DATA_SPACE* pData, U32 u32Index);
U16 T_NAV_nAddRoveloHeaderEX(NAV_DATA_SPACE* pData, ROVELO_HEADER* pHeader, BOOLEAN bOverridePointOfSale);
void T_NAV_vDeleteRoveloEX(NAV_DATA_SPACE* pData, U32 u32Index, BOOLEAN bOverridePointOfSale);

// ---- FromMMC family (the import buffer)
WAYPOINT* T_NAV_pGetWaypointFromMMC(U32 u32Index);
U16 T_NAV_nAddWaypointFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16WaypointAddFromMMC(WAYPOINT* pWaypoint);
U16 T_NAV_nAddGroupFromMMC(GROUP_SLOT* pSlot, BOOLEAN bImport);
U16 T_NAV_u16GroupAddFromMMC(GROUP_SLOT* pSlot);
U16 T_NAV_nReplaceRootGroup(GROUP_SLOT* pSlot, BOOLEAN bImport);
U16 T_NAV_u16ReplaceRootGroup(GROUP_SLOT* pSlot);
ROUTE* T_NAV_pGetRouteFromMMC(U32 u32Route);
U16 T_NAV_u16FindAvailableRouteFromMMC(void);
void T_NAV_vSaveRouteFromMMC(U32 u32Route, ROUTE* pRoute);
TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 u32Track);
U16 T_NAV_nAddTrackFromMMC(TRACK* pTrack, U32 u32Date);
ROVELO_HEADER* T_NAV_pGetRoveloHeaderFromMMC(U32 u32Index);
U16 T_NAV_nAddRoveloHeaderFromMMC(ROVELO_HEADER* pHeader, U32 u32Date, const char* pcName,
                                  BOOLEAN bOverridePointOfSale);

// ---- The collection of a space (the group tree's collector on a space): from the space's root,
// every slot, route, track header and recorded-track header its tree does not reach is deleted.
// Null is the unit's collection; 0xFFFF does nothing; a space without a root is left alone.
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 u16GroupID);
// What a space's tree reaches from its root: one byte per slot (3,000), then per route, saved
// track and recorded track (50 each, from byte 3,000, 3,050 and 3,100), 1 when reached. FALSE
// (nothing written) for a space without a root.
constexpr U32 NAV_SPACE_CHECK_BYTES = 3150;
BOOLEAN T_NAV_bMarkSpaceReached(NAV_DATA_SPACE* pData, U8* pu8Check);
