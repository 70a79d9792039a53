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
