// Waypoint duplicates, declutter and searches over the four slot banks: the duplicate table
// (a slot equal to one of lower index is drawn once), the two declutter tables (does a
// waypoint's icon overlap another, and how much room lies to its right, per chart pane), the
// nearest-waypoint, exact-position and nearest-AIS-target searches, the equal waypoint in a
// data space, the slot iterator and the name order of mixed point entries.
//
// Tables are indexed by the slot index (bank in bits 12-13, slot in bits 0-11). The full
// rescans and the two searches take RES_NAV_DATA; the one-slot updates run under the caller's.
#pragma once

#include "base/types.h"
#include "engine/ais_pool.h"
#include "board/navmath/nav_records.h"

constexpr U32 NAV_SLOT_INDEXES = 16384;         // every slot index of the four banks
constexpr int DCLTR_TABLE_RIGHT = 0;            // the main chart pane ("SNCS")
constexpr int DCLTR_TABLE_LEFT = 1;             // the left pane of a split chart view ("SNCL")
constexpr S32 NAV_DECLUTTER_FREE = 0x7FFFFFFF;  // nothing to the right within the window
constexpr S32 NAV_DECLUTTER_OVERLAP = -1;       // another icon overlaps this one

// A reference to a waypoint, or to a recorded track or route as a whole (start/end 0), its start
// (1) or its end (2): two 32-bit words. Builders write only the fields they name; the other bits
// keep what the caller's buffer held.
struct ST_POINT_TYPE_INDEX {
  U32 nIndex : 16;  // slot index with bank bits, recorded-track or route number
  U32 nReserved : 10;
  U32 nRouteStartEnd : 2;
  U32 nRoveloStartEnd : 2;
  U32 nUnused0 : 2;
  U32 nType : 4;  // TWR_POINT_TYPE_*
  U32 nUnused1 : 28;
};
static_assert(sizeof(ST_POINT_TYPE_INDEX) == 8);
constexpr U32 TWR_POINT_TYPE_WPT = 0;
constexpr U32 TWR_POINT_TYPE_ROVELO = 1;
constexpr U32 TWR_POINT_TYPE_ROUTE = 2;

// ---- Duplicates
void T_NAV_TWR_vInitialScan(void);
// Compares slot u32Source with every used slot from index u32FirstCompare on (banks in order):
// of an equal pair the higher index is flagged a duplicate of the lower. Never clears a flag.
void T_NAV_TWR_vSetDuplicateFlag(U32 u32Source, U32 u32FirstCompare);
// Full rescan (tables cleared first) unless switched off.
void T_NAV_TWR_vScanForDuplicates(void);
// How many full duplicate scans ran (each sorts the whole store), for tests and benchmarks.
U32 T_NAV_TWR_u32DuplicateScans(void);
BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U32 u32Index);
U32 T_NAV_TWR_nGetDuplicateWaypointIndex(U32 u32Index);

// ---- Declutter
// Updates table pTable for slot u32Source against the slots from u32FirstCompare on at chart
// scale level u32Scale (a level above 32 counts as 32).
void T_NAV_TWR_vSetDeclutterFlag(U32 u32Source, U32 u32FirstCompare, U32 u32Scale, S32* pTable);
// Full rescan of DCLTR_TABLE_RIGHT, DCLTR_TABLE_LEFT or both (any other value), unless switched off.
void T_NAV_TWR_vDeclutterWaypointsScan(int eTable);
// Both tables for one slot against every slot, without resetting them.
void T_NAV_TWR_vDeclutterWaypointsAdd(U32 u32Index);
S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane);

// ---- Searches
// The waypoint nearest (Manhattan) to ptPoint within the square of half side max(width,
// length); ties keep the lower bank and slot. 0xFFFF when none.
U16 T_NAV_nFindNearbyWaypoint(POINT ptPoint, S32 nWidthMM, S32 nLengthMM, U16 u16Direction);
// The first waypoint at exactly ptPoint, in bank 0 or in every bank; 0xFFFF when none.
U16 T_NAV_nFindWaypointAtPosition(POINT ptPoint, BOOLEAN bIncludePeers);
// The nearest valid AIS target within fMaxNm nautical miles (0 or less: any distance); FALSE
// when "SAIS" is off or absent, or no target qualifies. The caller holds RES_AIS_DATA.
BOOLEAN T_NAV_bFindNearbyAisTarget(const POINT* pPoint, FLOAT fMaxNm, ais_DeviceInfo** ppTarget);
// The first saved or man-overboard waypoint of the space equal to pWaypoint (null: bank 0).
U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, const WAYPOINT* pWaypoint);
// Equal icon, depth, date, position and first 12 name bytes (the status byte is not compared).
BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* pA, const WAYPOINT* pB);
// Slot iterator: start with an index whose slot bits lie above 2999 (0xFFFF); TRUE with the next
// slot below its bank's high-water mark (of any kind), FALSE after bank 3.
BOOLEAN T_NAV_bScanWaypoints(S32* ps32Index, WAYPOINT** ppWaypoint, BOOLEAN bOnlyPeers);
// Name order of point entries (qsort form): a track's or route's start before its end, then the
// names bytewise, each read within its field.
int T_NAV_nCompareTwrPointsByName(const void* pA, const void* pB);
// The name of an entry, 8-bit or 16-bit as stored, in a zeroed buffer of 24 bytes (at most 22
// bytes of name, always terminated); empty for a type or number that names nothing.
void T_NAV_TWR_vPointName(const ST_POINT_TYPE_INDEX* pEntry, char acName[24]);
