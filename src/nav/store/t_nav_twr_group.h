// Group slots of bank 0: allocation from the two halves around the separator, freeing, reading
// and writing a header or body; the tests of a link's form and half; the searches for an item of
// equal content in a group. The tree built on them is t_nav_group_data.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

constexpr U16 NAV_LINK_SHARE_LOCK = 0xCFFF;  // slot 2999, the root's not-shared chain
constexpr U32 NAV_SHARE_LOCK_SLOT = 2999;

enum COMPARE_STYLE {
  FIND_GROUPHEADER_IN_GROUP = 0,
  FIND_WAYPOINT_IN_GROUP = 1,
  FIND_ROUTE_IN_GROUP = 2,
  FIND_TRACK_IN_GROUP = 3,
  FIND_ROVELO_IN_GROUP = 4,
};

// A second, self-contained set of tables (its buffers and operations come with the data spaces);
// a null pointer stands for the unit's own tables.
struct NAV_DATA_SPACE;

// The link forms of the tree.
BOOLEAN NAV_bIsGroupLink(U16 u16Link);        // 0xC000 form, slot <= 2999 (0xCFFF is not one)
BOOLEAN NAV_bIsChainLink(U16 u16Link);        // a body's place in a chain: a group link or 0xCFFF
BOOLEAN NAV_bIsWaypointLink(U16 u16Link);     // below 0x4000, slot <= 2999
BOOLEAN NAV_bIsRouteLink(U16 u16Link);        // 0x8800 form, route <= 49
BOOLEAN NAV_bIsTrackLink(U16 u16Link);        // 0x8000 form without bit 11, track <= 49
BOOLEAN NAV_bIsRoveloLink(U16 u16Link);       // 0x4C00 form, track <= 49
BOOLEAN NAV_bIsGroupKind(U8 u8Kind);          // 16, 17 or 63
U32 NAV_u32GroupSlotOf(U16 u16Link);          // slot of a group link (0xCFFF: 2999)

// ---- Slots of the unit (the caller holds RES_NAV_DATA unless said otherwise)
U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared);
void T_NAV_vFreeGroupSlot(U16 u16Link);
GROUP_SLOT* T_NAV_pGetGroupSlot(U16 u16Link);
BOOLEAN T_NAV_bSetGroupSlot(U16 u16Link, const GROUP_SLOT* pSlot);  // takes the lock
// The same on a data space (null: the unit's tables). A space has one run of slots (0 to its
// count - 1), no halves and no flash; 0xCFFF is not accepted by the writers of a space. When a
// space has no free slot the answer is 0xFFFF (its collection comes with the data spaces).
U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared);
BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 u16Link, const GROUP_SLOT* pSlot);
void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 u16Link);
GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 u16Link);
// The space's root: the first header with parent 0xFFFF named "Home" in the current text form.
GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData);

// ---- Links and comparisons (no lock)
BOOLEAN T_NAV_bIsNotSharedLink(U16 u16Link);
BOOLEAN T_NAV_bGroupCompare(const GROUP_HEADER* pA, const GROUP_HEADER* pB);
U16 T_NAV_u16FindInGroup(COMPARE_STYLE eStyle, const void* pItem, U16 u16GroupLink);
// Whether the unit's group holds a route equal to pRoute, whose points are slots of pData
// (T_NAV_bCompareRoutesEX).
BOOLEAN T_NAV_bFindRouteInGroup(ROUTE* pRoute, NAV_DATA_SPACE* pData, U16 u16GroupLink);
BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 u16GroupLink, U16 u16LinkToAdd);
// Whether a group holding link u16Held would refuse u16Add as an item of equal content, as
// T_NAV_bHasSameContentLinkInTargetGroup compares a chain's links.
BOOLEAN T_NAV_bSameContentLinks(U16 u16Held, U16 u16Add);
