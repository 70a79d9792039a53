// The navigation data store: the slot tables of waypoints and groups (bank 0 this unit, banks
// 1-3 peers), routes, saved-track headers and recorded trolling-motor tracks, the lock that
// guards them (RES_NAV_DATA, recursive), the start-up load, and the operations on waypoints,
// routes and saved tracks. No task of its own: every operation runs on its caller's task.
//
// Shared items fill bank 0 from slot 0 up, not-shared ones from 2998 down, with a separator
// between them; routes do the same in their 50 slots. Every change of a record writes or deletes
// its flash file (t_nav_nvram_movinand). The trolling motor's calls go through NAV_SEAM.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

// ---- Tables and the start-up load
void T_NAV_vInitTracksWaypointsRoutes(void);
BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U32 u32Index);
int T_NAV_TWR_nGetMaxUsedWaypointIndex(int nBank);
U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void);
int T_NAV_TWR_nGetWaypointCount(void);
int T_NAV_TWR_nGetGroupVisibleCount(void);
int T_NAV_TWR_nGetGroupTotalCount(void);
// The three separator values of bank 0 (highest shared, lowest not shared, separator).
void T_NAV_TWR_vGetSeparators(S32* pnMaxShare, S32* pnMinLock, S32* pnSeparate);
// Adds ignore both separators while TRUE.
BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable);  // TRUE
// Recorded track n (0-49) of the table, null above; no lock.
ROVELO* T_NAV_TWR_pRoveloSlot(U32 u32Index);

// ---- Waypoints
U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromGateway);
U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport);
// A waypoint from the trolling motor: added; unless temporary, shown and highlighted in the data
// manager and linked into the default group.
U16 T_NAV_u16SaveWaypointFromVectro(WAYPOINT* pWaypoint);
U16 T_NAV_TWR_u16CopyLocal(U16 u16Index);
U16 T_NAV_TWR_u16MakeLocal(U16 u16Index);
void T_NAV_vSaveWaypoint(U32 u32Index, WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
void T_NAV_vMakeWaypointPermanent(U32 u32Index);
BOOLEAN T_NAV_bDeleteWaypoint(U32 u32Index, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U32 u32Index);
BOOLEAN T_NAV_bClearTemporaryWaypoint(U32 u32Index);
void T_NAV_vProcessWaypointDeletion(U32 u32Index, BOOLEAN bUnLock);
U16 T_NAV_u16MoveWaypoint(int nOldIndex);
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic);
// How many times waypoints were moved between the halves (by the statistics above, also when
// a group slot's allocation asks for room): a list of waypoint slots taken before may be stale.
U32 T_NAV_TWR_u32Compactions(void);
int T_NAV_TWR_nAddNetworkWaypoint(U32 u32Slot, WAYPOINT* pWaypoint, int nBank);
BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U32 u32Slot, int nBank);
WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U32 u32Slot, int nBank);
void T_NAV_TWR_vInitWaypointTable(int nBank);
void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bMulti);
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void);
void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(BOOLEAN bDisable);
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable);
WAYPOINT* T_NAV_pGetWaypoint(U32 u32Index);
// While one lives, this thread's reads of waypoints (T_NAV_pGetWaypoint and the name copies)
// take the display language read when it was made, not once per slot: for walks over many
// slots, which would otherwise read the setting (under the data store's lock) for each.
class T_NAV_TWR_LANGUAGE_HOLD {
 public:
  T_NAV_TWR_LANGUAGE_HOLD();
  ~T_NAV_TWR_LANGUAGE_HOLD();
  T_NAV_TWR_LANGUAGE_HOLD(const T_NAV_TWR_LANGUAGE_HOLD&) = delete;
  T_NAV_TWR_LANGUAGE_HOLD& operator=(const T_NAV_TWR_LANGUAGE_HOLD&) = delete;

 private:
  int m_nOuter;
};
void T_NAV_vCopyWaypoint(U32 u32Index, WAYPOINT* pWaypoint);
U8 T_NAV_u8GetWaypointIcon(U32 u32Index);
// At most u32Limit bytes of the name, a 0 in the buffer's last byte, widened in the 16-bit
// languages; nothing is written for a limit of 0.
void T_NAV_vCopyWaypointName(U32 u32Index, char* pName, U32 u32Limit);
// The 20-byte name field of a route, widened first in the 16-bit languages, copied up to and
// with its terminator (8-bit or 16-bit as the language is) and zero after it; the field is
// never read past its 20 bytes and pName receives exactly 20 bytes (all zero for a route
// number above 49). A name that fills its 20 bytes arrives without a terminator.
void T_NAV_TWR_vCopyRouteName(U32 u32Route, char* pName);
void T_NAV_vCopyWaypointPoint(U32 u32Index, POINT* pPoint);
U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint);
void T_NAV_TWR_vHashWaypoints(void);
const U16* T_NAV_TWR_pu16GetWaypointsHash(void);
void T_NAV_vUpdateWaypointHashTableItem(U16 u16Index);
BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void);
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bCorrect);
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable);
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN bDisable);
S32 T_NAV_s32GetMaxWayPointCounter(void);
BOOLEAN T_NAV_bConvertW2NforWaypointName(const char* pBuffer, int nSlot);
// The counter a name gives: "WP" or "IC" and up to 9999, else 1 (the name as 8-bit text).
S32 T_NAV_TWR_s32NameCounter(const char* pcName);
void T_NAV_vUpdateWaypointCounter(U32 u32Slot);
void T_NAV_vCancelWaypointCounterIncrease(void);
BOOLEAN T_NAV_bWaypointsExist(void);
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bNotShared);
BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared);
// Latitude and longitude of a waypoint in degrees and its rhumb-line distance from the boat
// ("ILAT"/"ILON", Mercator metres) in nautical miles.
void T_NAV_TWR_vEvalWP(U32 u32Index, double* pdLat, double* pdLon, float* pfDistance);
U32 T_NAV_u32BoatPosToWayptinFt(U32 u32Index);

// ---- Routes
ROUTE* T_NAV_pGetRoute(U32 u32Route);
void T_NAV_vCopyRoute(U32 u32Route, ROUTE* pRoute);
U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared);
U16 T_NAV_u16RouteAdd(ROUTE* pRoute);
U16 T_NAV_nAddRoute(ROUTE* pRoute);
void T_NAV_vRouteStore(U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
BOOLEAN T_NAV_bSaveRoute(U32 u32Route, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bProcessRouteWaypoints(U16 u16OldSlot, U16 u16NewSlot);
U16 T_NAV_u16FindRoute(ROUTE* pRoute);
U16 T_NAV_u16FindRouteByPts(ROUTE* pRoute);
BOOLEAN T_NAV_bCompareRoutes(const ROUTE* pA, const ROUTE* pB);
BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* pA, const ROUTE* pB);
// Equality of a stored route and a route of a data space (null: T_NAV_bCompareRoutes): equal
// count, date and name, and point by point the stored waypoint and the space's slot equal in
// their 28 bytes, or both absent (0xFFFF, or a slot past the space).
BOOLEAN T_NAV_bCompareRoutesEX(const ROUTE* pStored, const ROUTE* pOther, NAV_DATA_SPACE* pData);
U16 T_NAV_u16FindRouteEx(ROUTE* pRoute, NAV_DATA_SPACE* pData);  // first equal stored route, 0xFFFF none
// Whether a route matches the current route without its first point: TRUE unless the counts fit
// and a temporary point of the current route (taken as saved) differs from the route's point.
BOOLEAN T_NAV_bCheckCurrentRoute(const ROUTE* pRoute);
void T_NAV_vGetRoutes(U32* pu32Count, U16* pu16Indexes);
U16 T_NAV_TWR_u16GetMaxUsedRoute(void);
BOOLEAN T_NAV_bScanRoutes(S32* ps32Index, ROUTE** ppRoute);
BOOLEAN T_NAV_bWaypointUsedInRoute(U32 u32Waypoint, const ROUTE* pRoute);
BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U32 u32Waypoint);
U32 T_NAV_vGetRoutesUsingWaypoint(U32 u32Waypoint, S32 as32List[5]);
BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 u16RouteLink, U16 u16WaypointLink);
// The waypoint deletion list of route moves (500 entries at most).
void T_NAV_TWR_vResetWaypointDeletionList(void);
U32 T_NAV_TWR_u32WaypointDeletionCount(void);
const U16* T_NAV_TWR_pu16WaypointDeletionList(void);
// Route separator values.
void T_NAV_TWR_vGetRouteSeparators(S16* pnMaxShare, S16* pnMinLock, S16* pnSeparate);
void T_NAV_TWR_vSetRouteSeparators(S16 nMaxShare, S16 nMinLock, S16 nSeparate);

// ---- Saved tracks
TRACK_HEADER* T_NAV_pGetTrackHeader(U32 u32Track);
void T_NAV_vCopyTrackInfo(U32 u32Track, char* pName, U32 u32Limit, U16* pu16Count, U32* pu32Date);
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32Date, const char* pcName, BOOLEAN bOverridePointOfSale);
void T_NAV_vRenameTrack(U32 u32Track, const char* pcName);
void T_NAV_vDeleteTrack(U32 u32Track, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bGetTrackVisibility(U32 u32Track);
void T_NAV_vSetTrackVisibility(U32 u32Track, BOOLEAN bVisible);
U32 T_NAV_nGetTrackStyle(U32 u32Track);
void T_NAV_bSetTrackStyle(U32 u32Track, U32 u32Style);
U32 T_NAV_nGetTrackColor(U32 u32Track);
void T_NAV_bSetTrackColor(U32 u32Track, U32 u32Color);
void T_NAV_vGetTracks(U32* pu32Count, U16* pu16Indexes);
BOOLEAN T_NAV_bScanVisibleTracks(POINT* pCentre, S32 s32Window, S32* ps32Index, TRACK_HEADER** ppHeader);
// Stores one record received over the PC link: the 8-byte exchange header, then the record, in
// exchange order; pu8Record holds u32Bytes. Types 1-3 with a valid index are stored (forced).
void T_NAV_vConvertAndSaveItem(U8* pu8Record, U32 u32Bytes);

// ---- Neighbours
// The calls of the area's other files the store makes.
void T_NAV_NETWORK_vAddWaypoint(U32 u32Index, U32 u32Count, WAYPOINT* pWaypoint);
void T_NAV_NETWORK_vEditWaypoint(U32 u32Index, U32 u32Count, WAYPOINT* pWaypoint, int nBank);
void T_NAV_NETWORK_vDeleteWaypoint(U32 u32Index, U32 u32Count, int nBank);
void T_NAV_NETWORK_vMultiWaypointTransfer(void);
void T_NAV_TWR_vSetDuplicateFlag(U32 u32Source, U32 u32FirstCompare);
void T_NAV_TWR_vScanForDuplicates(void);
void T_NAV_TWR_vDeclutterWaypointsAdd(U32 u32Index);
void T_NAV_TWR_vDeclutterWaypointsScan(int eTable);
U16 T_NAV_GROUP_u16FindWaypoint(U32 u32Slot);
// The equal waypoint of a record (kind, not-shared bit, icon, depth, date, position, name).
U16 T_NAV_GROUP_u16FindEqualWaypoint(const WAYPOINT* pWaypoint);
const char* T_NAV_GROUP_pGetDefaultWaypointName(void);
const char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void);
void T_NAV_GROUP_vSetWaypointVisible(U16 u16Index);
void T_NAV_GROUP_vSetCurrentHighlight(U16 u16Link);
void T_NAV_vUpdateCursorWaypoint(U16 u16Index);
void T_NAV_vUnregister_Last_Waypoint_Menu(void);
void T_NAV_vRemoveTargetNow(void);
void T_NAV_vRemoveGridNow(void);
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void);
void T_NAV_GROUP_DATA_vInitGroups(void);
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine);
void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, U8* pSource);
S32 T_NAV_DATA_nConvertRecord(void* pDestHeader, void* pDestData, const U8* pSource);
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void);
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16IndexGroup, U16 u16IndexLinkToAdd);
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char* pString, U32 u32Seconds);
void T_NAV_TWR_vGetLargeIconSize(S32* pnWidth, S32* pnHeight);
TRACK* T_NAV_pGetCurrentTrackPtr(void);

// ---- For the group tree (t_nav_twr_group, t_nav_group_data); the caller holds RES_NAV_DATA.
// Bank 0 of the slot table (3,000 slots).
WAYPOINT* T_NAV_TWR_pBank0(void);
// A slot for reading only, never widened (the group-content index's view of the tables).
const WAYPOINT* T_NAV_TWR_pcSlot(U32 u32Bank, U32 u32Slot);
// Whether names are read as 16-bit characters (the language held for this thread, or the current).
BOOLEAN T_NAV_TWR_bWideNames(void);
// Bank 0-3 (taken modulo 4) of the slot table, names as stored.
WAYPOINT* T_NAV_TWR_pBank(U32 u32Bank);
void T_NAV_TWR_vSetSeparators(S32 nMaxShare, S32 nMinLock, S32 nSeparate);
BOOLEAN T_NAV_TWR_bIsSeparatorDisabled(void);
void T_NAV_TWR_vSetMaxUsedWaypointIndex(int nBank, S32 nMark);
// Route n (0-49) freed: its file deleted, memory and backup zeroed, the halves recounted. FALSE
// above 49 or for a route not in use.
BOOLEAN T_NAV_bDeleteRoute(U32 u32Route, BOOLEAN bOverridePointOfSale);
// Recounts the route halves and the separator (no compaction).
void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic);
void T_NAV_vUnregister_Last_Saved_Route_Menu(void);
// The store's counters and switches for its bulk and sync operations (t_nav_twr_bulk,
// t_nav_twr_shared); the caller holds RES_NAV_DATA.
struct T_NAV_TWR_STATE {
  ROUTE* pRouteBackup;  // 50 flash-mirror copies of the routes
  S16* pnRoutesUsed;
  S16* pnRovelosUsed;
  BOOLEAN* pbMultiWaypointAddDelete;
  S32* pbDisableScanForDuplicates;
  S32* pbDisableDeclutterScan;
  S32* pnMaxUsedWaypointIndex;  // one per bank
  U16* pu16WaypointHash;        // bank 0
  S32* pnMaxUsedRoveloIndex;    // one more than the highest recorded track ever added
};
const T_NAV_TWR_STATE* T_NAV_TWR_pState(void);

constexpr int DCLTR_TABLE_BOTH = 2;
