// The data manager's clipboard: "Duplicate" and "Move" of the highlighted item or a selection,
// "Paste here" into the shown group or route, and the conversions across the sharing boundary
// (waypoints, routes and groups copied with the destination's sharing, an equal copy found again)
// that the store's link operation also asks for. Navigation task, RES_NAV_DATA.
#pragma once

#include "base/types.h"

// Starting a copy or a move (MODE_PASTE): the highlighted item (a man-overboard waypoint is
// refused with the bad click) or the selection.
void T_NAV_GROUP_vCopyHighlightedItem(U32 u32Unused);
void T_NAV_GROUP_vCutHighlightedItem(U32 u32Unused);
void T_NAV_GROUP_vCopySelectedItems(void);
void T_NAV_GROUP_vCutSelectedItems(void);
// "Duplicate" and "Move" of the route, track, Rovelo and group menus.
void T_NAV_GROUP_vDupicateRoute(U32 u32Unused);
void T_NAV_GROUP_vDupicateTrack(U32 u32Unused);
void T_NAV_GROUP_vDupicateRovelo(U32 u32Unused);
void T_NAV_GROUP_vMoveRoute(U32 u32Unused);
void T_NAV_GROUP_vMoveGroup(U32 u32Unused);
void T_NAV_GROUP_vMoveTrack(U32 u32Unused);
void T_NAV_GROUP_vMoveRovelo(U32 u32Unused);
// The paste into the shown directory, with its notes; the selection ends empty.
void T_NAV_GROUP_vPasteSelectedItems(void);
// RIGHT on a row in MODE_PASTE: a group (other than the first selected item) or a route opens.
void T_NAV_GROUP_vPasteRight(U16 u16Item);

// A deep copy of group u16From below u16ToParent with the sharing bNotShared: each source group
// is copied once (groups that hold each other end); tracks are linked, not copied. The copy's
// id, or 0xFFFF.
U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 u16From, U16 u16ToParent, BOOLEAN bNotShared);
// A waypoint with the sharing bNotShared: itself (a peer's, or one that has it), an equal stored
// copy, or a new copy (man overboard kept, any other kind saved); 0xFFFF when the bank is full.
U16 T_NAV_GROUP_u16ConvertWaypoint(U16 u16Id, BOOLEAN bNotShared);
