// The group tree: groups are a header slot and a chain of body slots of twelve item links each,
// kept in bank 0 next to the waypoints. The root group ("Home", parent 0xFFFF) has a shared chain
// that ends in 0xCFFF and a not-shared chain from slot 2999. Items live as long as a group
// reaches them: the collector deletes the rest. Every walk is bounded: a body or header met
// before ends it, visit lists hold 750 entries and nesting stops at depth 750.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"

constexpr U32 NAV_GROUP_VISIT_MAX = 750;
constexpr U32 NAV_GROUP_SEARCH_STEPS = 99999;

// ---- Root, default group, unit id
U16 T_NAV_GROUP_DATA_nGetRootGroup(void);
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void);
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void);
BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 u16GroupID);
U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void);
BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void);
BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 u16IndexGroup);
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine);

// ---- Groups
U16 T_NAV_GROUP_DATA_nNewGroup(GROUP_HEADER* pNewGroup);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 u16IndexGroup, GROUP_HEADER* pGroup);
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 u16IndexGroup);

// ---- Links
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16IndexGroup, U16 u16IndexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 u16IndexGroup, U16* pLinksToAdd, U32 nLinksToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 u16IndexGroup, U16 u16IndexLinkToRemove);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 u16IndexGroup, U16 u16IndexLinkToRemove, U16 u16IndexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 u16IndexRoute, U16 u16IndexWaypointToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 u16IndexRoute, U16 u16IndexWaypointToRemove);

// ---- Tests
BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 u16ItemUid);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 u16Index);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 u16Index);

// ---- Collector and start
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 u16GroupID);
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bItemType, U32 u32OriginID,
                                                       U32 u32DuplicateID);
void T_NAV_GROUP_DATA_vInitGroups(void);
void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup(void);
void T_NAV_GROUP_vInitVectroDeleteData(void);
void T_NAV_GROUP_vSendNavDataBeingDeletedToVectro(void);
// What the last collections listed for the trolling motor (while "IPUF" was TRUE).
U32 T_NAV_GROUP_u32WaypointsListedForVectro(const U16** ppList);

// Neighbours (placeholders until the data manager and the trolling-motor side land).
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bNotShared, U16 u16IndexGroup, U16 u16Link);
void U_VECTRO_vDeleteWptsRovelos(U32 u32Waypoints, U16* pu16Waypoints, U32 u32Rovelos, U16* pu16Rovelos);
