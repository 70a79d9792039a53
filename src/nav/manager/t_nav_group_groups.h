// The data manager's group forms on the generic edit window: editing a group's name and
// visibility, creating a group and then picking its members, and starting to add or remove the
// members of a group. Menu actions of the group and options menus (navigation task).
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/manager/t_nav_group_edit.h"

// Validation of both forms (always accepts): the name row into the record without trailing
// blanks, the hide bit from the Visibility row.
BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* pWindow);
// Save of both forms: a new group (link 0xFFFF) is made in the shown group and member picking
// starts; an existing group gets the record's name and hide bit.
void T_NAV_GROUP_vSaveGroupHeader(void* pRecord, U32 u32Link);

// ---- Picking a group's members (MODE_EDIT_GROUP)
// RIGHT on item u16Item of the listing: a member of the edited group asks to remove it, a group
// opens, anything else is added to the edited group.
void T_NAV_GROUP_vEditGroupRight(U16 u16Item);
// Adds u16Item to the edited group with its note; FALSE (bad click, nothing changed) for a peer's
// or man-overboard waypoint and for the edited group itself or a group that holds it.
BOOLEAN T_NAV_GROUP_bEditGroupAddItem(U16 u16Item);
// "Save" on the lower bar: done, back to browsing.
void T_NAV_GROUP_vEditGroupDone(void);
// EXIT on a bar while editing: "Exit and Discard?".
void T_NAV_GROUP_vAskDiscard(void);
// The Yes actions of the two questions.
void T_NAV_GROUP_vRemoveItemConfirm(void);
void T_NAV_GROUP_vDiscardChangesConfirm(void);
