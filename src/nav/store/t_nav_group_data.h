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
// A root header alone (no bodies) made root and default group; FALSE when no slot is free.
BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading(void);
// The header in slot 0 made root and default group when it is a root (parent 0xFFFF); else FALSE.
BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup(void);

// ---- Groups
U16 T_NAV_GROUP_DATA_nNewGroup(GROUP_HEADER* pNewGroup);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 u16IndexGroup, GROUP_HEADER* pGroup);
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 u16IndexGroup);
// The group's items in chain order from the u16StartChild-th on, at most u32LenList of them;
// returns how many were written.
U16 T_NAV_GROUP_DATA_nGetGroupChildList(U16 u16IndexGroup, U16 u16StartChild, U16* pChildList, U32 u32LenList);
// Group operations on a data space (null: the unit's own operation and its answer). A space's
// links must name what the space holds; slot 2999 is written through its group link, so a body
// added after the root's not-shared chain is chained there like any other.
U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, GROUP_HEADER* pNewGroup);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroupEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, GROUP_HEADER* pGroup);
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroupEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup);

// ---- Links
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16IndexGroup, U16 u16IndexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 u16IndexGroup, U16* pLinksToAdd, U32 nLinksToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 u16IndexGroup, U16 u16IndexLinkToRemove);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 u16IndexGroup, U16 u16IndexLinkToRemove, U16 u16IndexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 u16IndexRoute, U16 u16IndexWaypointToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 u16IndexRoute, U16 u16IndexWaypointToRemove);
// Removing a list at once is not offered: FALSE, nothing changed (remove them one by one).
BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(U16 u16IndexGroup, U16* pLinksToRemove, U32 nLinksToRemove);
// A route filled point by point (card import): the waypoint goes to place *pIndex, which then
// rises, and becomes *pLastIndex; a waypoint equal to the last one is left out and the route
// counts one point less (FALSE). A slot past the bank shows "CANNOT ADD this data!" (FALSE).
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkOnline(U16 u16IndexRoute, U16 u16IndexWaypointToAdd, U32 nCount, U32* pIndex,
                                             U16* pLastIndex);
BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, U16 u16IndexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, U16 u16IndexLinkToRemove);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, U16 u16IndexLinkToRemove,
                                        U16 u16IndexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexRoute, U16 u16IndexWaypointToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexRoute, U16 u16IndexWaypointToRemove);

// ---- Tests
BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 u16ItemUid);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 u16Index);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 u16Index);
// The visit-list step of a chain walk: may it follow this next link? 0xFFFF yes; a body (of the
// space, or the unit's with null) not met since the list was reset yes, and it is listed; else no.
void T_NAV_GROUP_DATA_vResetBodyVisits(U16 u16Start);
BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 u16GroupBody);
// Whether a tree holds together: every chain ends without looping, every group is an item of one
// group, every waypoint place and route point names a waypoint, every route exists with a date
// and at most 50 points. groupID 0xFFFF is TRUE only for a space without a root.
BOOLEAN T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(NAV_DATA_SPACE* pData, U16 u16GroupID);

// ---- Records whose last link goes
// The one rule of deletion: a record (a bank-0 waypoint saved or man overboard, a route, a saved
// track of this unit, a recorded track, a group) whose link a write takes away, and that the root
// no longer reaches when the operation ends, is deleted by the store, in the same change as the
// write that took its last link (so a kill leaves the link and the record, or neither). The
// store's writers name every link they take away (a body's place, a freed body's places, a
// route's points dropped by a save or a delete): T_NAV_GROUP_DATA_vLinkGone. The operation is the
// outermost change: a move (add, then remove) or anything that links the record again before it
// ends keeps it. A start never finds such a record unreached; what it finds unreached is a record
// saved whose link was not (it links it into the default group).
void T_NAV_GROUP_DATA_vLinkGone(U16 u16Link);
// An edit that can still be cancelled (the data manager's route edit, whose discard saves the route
// as it was) holds the deletions until it ends: TRUE holds, FALSE ends the hold and deletes what
// is then still unreached. A kill while held keeps the records (the start links them).
void T_NAV_GROUP_DATA_vHoldUnlinked(BOOLEAN bHold);
// The store's own rewrites that move links (the compactions, the loads) name none while this
// scope lives.
struct T_NAV_GROUP_DATA_REWRITE {
  T_NAV_GROUP_DATA_REWRITE();
  ~T_NAV_GROUP_DATA_REWRITE();
  T_NAV_GROUP_DATA_REWRITE(const T_NAV_GROUP_DATA_REWRITE&) = delete;
  T_NAV_GROUP_DATA_REWRITE& operator=(const T_NAV_GROUP_DATA_REWRITE&) = delete;
};

// ---- Collector and start
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 u16GroupID);
// A bank-0 waypoint (saved or man overboard) that no walk from the root reaches any more, as a
// start would find it, is deleted (with the motor connected: listed for the motor and its flash
// copy deleted, as the collection does). For the deletions that remove a link without collecting.
// TRUE when it went. Takes RES_NAV_DATA.
BOOLEAN T_NAV_GROUP_DATA_bDeleteUnreachedWaypoint(U16 u16Waypoint);
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bItemType, U32 u32OriginID,
                                                       U32 u32DuplicateID);
void T_NAV_GROUP_DATA_vInitGroups(void);
void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup(void);
// The tree made anew: group slots freed, a root built and every stored item linked into it.
void T_NAV_GROUP_DATA_vReloadGroups(void);
// Saved-track links of this unit take a new unit id (64 to 1984, a multiple of 64) in every group
// the root reaches; the bodies are written. FALSE without a root, for a bad id, or when the walk
// passes 99,999 steps (it stops there).
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u16UnitID);
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(U16 u16Group, U16 u16UnitID, U32* pu32InfiniteLoopDetectCnt);
// An imported group (a header of the space) merged into a local group: shared waypoints, groups
// and routes the local group lacks are added (found or copied locally), other units' saved
// tracks linked as they are. FALSE when the store has no room (what was merged stays).
BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                     U16 u16ParentIndex);
BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                       U16 u16ParentIndex);
// The saved and man-overboard waypoints and the routes of a space that its tree (from its root,
// groupID) does not reach, added to the unit and linked into the unit's root.
void T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(U16 u16GroupID, NAV_DATA_SPACE* pDataForAdd);
void T_NAV_GROUP_vInitVectroDeleteData(void);
void T_NAV_GROUP_vSendNavDataBeingDeletedToVectro(void);
// What the last collections listed for the trolling motor (while "IPUF" was TRUE).
U32 T_NAV_GROUP_u32WaypointsListedForVectro(const U16** ppList);

// Neighbours: the data manager's clipboard copy (t_nav_group_clip) and the motor link's deletion
// (u_vectro).
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bNotShared, U16 u16IndexGroup, U16 u16Link);
void U_VECTRO_vDeleteWptsRovelos(U32 u32Waypoints, U16* pu16Waypoints, U32 u32Rovelos, U16* pu16Rovelos);
