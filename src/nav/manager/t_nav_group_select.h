// The data manager's multi-selection: starting each kind (the instruction line, the lower bar and
// the completion), toggling items in and out of the selection (taking an item out of a selected
// group or route selects its other members instead), completing it from the lower bar, and the
// operations on the selection or the whole tree: sharing, locking (not shared), showing and
// hiding. Navigation task, RES_NAV_DATA held by the caller unless said otherwise.
#pragma once

#include "base/types.h"

// The changes a whole group can receive.
enum CHANGE_ITEM_MODE : U32 {
  CHANGE_ITEM_TO_SHARE = 0,
  CHANGE_ITEM_TO_LOCK = 1,
  CHANGE_ITEM_TO_HIDE = 2,
  CHANGE_ITEM_TO_SHOW = 3,
};

constexpr U16 NAV_MULTI_SELECT_MOTOR_LIMIT = 16;  // waypoints, and recorded tracks, for the motor
constexpr U32 NAV_PARENT_WALK_MAX = 3000;         // steps of a walk up the parents

// ---- Starts (the share and lock starts have no menu entry)
void T_NAV_GROUP_vSelectMultipleAndShare(U32 u32Unused);
void T_NAV_GROUP_vSelectMultipleAndLock(U32 u32Unused);
void T_NAV_GROUP_vSelectAllAndShare(U32 u32Unused);
void T_NAV_GROUP_vSelectAllAndLock(U32 u32Unused);
// Without effect: which shared data it should delete is not decided.
void T_NAV_GROUP_vSelectAllAndDeleteShared(U32 u32Unused);

// ---- Toggling
// The highlighted item in or out of the selection (no refusals: the key handling checks them).
void T_NAV_GROUP_vSelectItem(U32 u32Unused);
// RIGHT on a row in MODE_MULTI_SELECT: the refusals of the kind, the toggle or the small menu of
// a group (or a route being opened).
void T_NAV_GROUP_vMultiSelectRight(U16 u16Item);
// Whether the item of the shown directory counts as selected (itself, the directory or one of
// its ancestor groups in the selection).
BOOLEAN T_NAV_GROUP_bCountsAsSelected(U16 u16Item);
// RIGHT on the lower bar in MODE_MULTI_SELECT: the completion.
void T_NAV_GROUP_vMultiSelectDone(void);

// ---- The operations
void T_NAV_GROUP_vShareSelectedItems(void);
void T_NAV_GROUP_vNoShareSelectedItems(void);
// One item's sharing inside directory u16ParentGpIndex: 1 done or nothing to do, -1 store full.
S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 uId, U16 uParentGpIndex, BOOLEAN bDestNotShared);
// Every direct item of one group: 1, or -1 when a share or lock found the store full.
S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode);
void T_NAV_GROUP_vShowSelectedItems(void);
void T_NAV_GROUP_vHideSelectedItems(void);
void T_NAV_GROUP_vShowOneItem(U16 slotIndex);
void T_NAV_GROUP_vHideOneItem(U16 slotIndex);

// ---- Pausing between items of a whole-tree share (3 ms on the unit; tests replace it)
void T_NAV_GROUP_vSetSharePause(void (*pfnPause)(void));
