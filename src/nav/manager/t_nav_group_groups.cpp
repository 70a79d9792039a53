// The data manager's group forms.
#include "nav/manager/t_nav_group_groups.h"
#include "nav/manager/tree/t_nav_group_route.h"

#include <cstring>
#include <ctime>

#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_shared.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"

namespace {

NAV_GROUP_MANAGER& g = g_NavGroup;

NAV_GROUP_TEXT s_txtEditGroup = U_WSTRING_ENGLISH_TEXTS("Edit Group");
NAV_GROUP_TEXT s_txtCreateNewGroup = U_WSTRING_ENGLISH_TEXTS("Create New Group");
NAV_GROUP_TEXT s_txtName = U_WSTRING_ENGLISH_TEXTS("Name");
NAV_GROUP_TEXT s_txtVisibility = U_WSTRING_ENGLISH_TEXTS("Visibility");
NAV_GROUP_TEXT s_txtSave = U_WSTRING_ENGLISH_TEXTS("Save");
NAV_GROUP_TEXT s_txtAddItems = U_WSTRING_ENGLISH_TEXTS("Add Items");
NAV_GROUP_TEXT s_txtHidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
NAV_GROUP_TEXT s_txtVisible = U_WSTRING_ENGLISH_TEXTS("Visible");
NAV_GROUP_TEXT s_txtCreated = U_WSTRING_ENGLISH_TEXTS("Created");
NAV_GROUP_TEXT s_txtSelectItems = U_WSTRING_ENGLISH_TEXTS("Select items and save");
NAV_GROUP_TEXT s_txtThenSelect = U_WSTRING_ENGLISH_TEXTS("then select");
NAV_GROUP_TEXT Out_Of_Group_Memory = U_WSTRING_ENGLISH_TEXTS("No more groups can be saved. Out of group memory.");

constexpr S32 FORM_WIDTH = 410;
constexpr S32 FORM_HEIGHT = 241;
// A wide name gets 5 positions of two bytes (10 bytes), a narrow one 11 of one byte, and both fit
// the 24 bytes of s_aName with room for an end mark. The masks in s_vOpen must keep the same
// lengths as these limits.
constexpr U16 NAME_CHARS = 11;
constexpr U16 NAME_CHARS_WIDE = 5;

// The order matters: the row stores an index into this table, and the code that loads and saves
// the form takes 0 as hidden and 1 as visible.
DB_TEXT_TABLE s_aVisibility[2] = {s_txtHidden, s_txtVisible};
// The form's working storage is static because the open window keeps pointing at it after the
// function that filled it has returned. Both group forms share the name, visibility, rows, window
// and footer, so opening one overwrites what the other left there.
char s_aName[2 * NAME_CHARS + 2];
U8 s_u8Visibility = 1;
EDIT_FIELD s_aRows[4];
POPUP_EDIT_WINDOW s_Window;
GROUP_HEADER s_EditRecord;
GROUP_HEADER s_CreateRecord;
char s_aFooter[96];
const char* s_apFooter[2] = {s_aFooter, nullptr};

// The navigation data held for a scope.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }
// The highlight is checked against both the shown count and the array size before it is used as an
// index; a highlight outside either gives NAV_GROUP_NO_ITEM.
U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}

// "Created: DATE TIME" in the current text form.
void s_vFooter(U32 u32DateTime) {
  char sTime[64] = {}, sDate[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, sTime, sDate, nullptr);
  const bool wide = s_bWide();
  std::memset(s_aFooter, 0, sizeof s_aFooter);
  // The language texts, the date and the time are joined as they are, while the plain separators
  // need the wide flag so that they are written in the same 8-bit or 16-bit form.
  NAV_GROUP_vCopyText(s_aFooter, sizeof s_aFooter, s_tx(s_txtCreated));
  NAV_GROUP_vAppendAscii(s_aFooter, sizeof s_aFooter, ": ", wide);
  NAV_GROUP_vAppendText(s_aFooter, sizeof s_aFooter, sDate);
  NAV_GROUP_vAppendAscii(s_aFooter, sizeof s_aFooter, " ", wide);
  NAV_GROUP_vAppendText(s_aFooter, sizeof s_aFooter, sTime);
}

// The rows and the window, opened on pRecord for link u32Link.
void s_vOpen(DB_TEXT_TABLE title, DB_TEXT_TABLE lastRow, GROUP_HEADER* pRecord, U32 u32Link) {
  const bool wide = s_bWide();
  // The name row starts as the current row with its whole value selected (highlight 0); the others
  // start at -1. The text kind, the position count and the mask all switch together on the
  // language's text form.
  s_aRows[0] = EDIT_FIELD{s_txtName, 0, wide ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR, wide ? NAME_CHARS_WIDE : NAME_CHARS,
                          s_aName, wide ? "UUUUU" : "CCCCCCCCCCC", 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[1] = EDIT_FIELD{s_txtVisibility, -1, EDIT_TYPE_STRING_LIST, 1, reinterpret_cast<char*>(&s_u8Visibility),
                          nullptr, 0, FALSE, nullptr, s_aVisibility, 2, FALSE};
  s_aRows[2] = EDIT_FIELD{lastRow, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  // The row with a null name ends the table, so s_aRows needs one entry more than the rows shown.
  s_aRows[3] = EDIT_FIELD{};
  s_Window = POPUP_EDIT_WINDOW{};
  s_Window.window.strTitle = title;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the window in what is left of the 1024-wide screen to the right of the origin. With o
  // = 0 the left edge is (1024 - 410) / 2 = 307; with o = 100 it is 100 + 514 / 2 = 357. The top
  // is (600 - 241) / 2 = 179 after integer division.
  s_Window.window.ptAnchor = POINT{o + (1024 - FORM_WIDTH - o) / 2, (600 - FORM_HEIGHT) / 2};
  s_Window.window.nWidth = FORM_WIDTH;
  s_Window.window.nHeight = FORM_HEIGHT;
  s_Window.window.ppStrFooter = s_apFooter;
  s_Window.pEditFields = s_aRows;
  s_Window.pUpdateDataFunc = T_NAV_GROUP_bUpdateEditDataGroup;
  s_Window.pSaveFunc = T_NAV_GROUP_vSaveGroupHeader;
  // The record and the link are what the save function gets back. A link of NAV_GROUP_NO_ITEM
  // makes it create a group; a group link makes it modify that one.
  s_Window.pData = pRecord;
  s_Window.u32Index = u32Link;
  T_NAV_GROUP_vOpenEditWindow(&s_Window);
}

// The name without trailing blanks (never the first character); true when it is empty or a
// lone blank, which saves nothing.
bool s_bNameIsBlank(const char* pName, U32 u32Bytes, bool wide) {
  const U32 chars = NAV_GROUP_u32TextChars(pName, u32Bytes, wide);
  if (chars == 0) return true;
  const U8* p = reinterpret_cast<const U8*>(pName);
  // Wide text is 16-bit big-endian, so a lone blank is the byte pair 0x00 0x20.
  return chars == 1 && (wide ? (p[0] == 0 && p[1] == ' ') : p[0] == ' ');
}

}  // namespace

// Moves the form's values into the record the window carries. T_NAV_GROUP_vSaveGroupHeader reads
// only that record, so this has to run first. The trim matters there too: a name of three blanks
// shrinks to one blank, which the save then treats as no name.
BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return TRUE;
  auto* rec = static_cast<GROUP_HEADER*>(pWindow->pData);
  const bool wide = s_bWide();
  NAV_GROUP_vTextToField(rec->sName, sizeof rec->sName, s_aName, sizeof s_aName, wide);
  NAV_GROUP_vTrimTrailingBlanks(rec->sName, sizeof rec->sName, wide);
  // The row's index and the stored flag run opposite ways: index 0 (Hidden) gives bHide 1, index 1
  // (Visible) gives bHide 0.
  rec->bHide = s_u8Visibility == 0 ? 1 : 0;
  return TRUE;
}

// Finishes either form. A blank name stores nothing and returns to the list. A new group is
// created, linked, entered and put straight into member picking; an existing group gets its name
// and visibility changed and the manager goes back to browsing.
void T_NAV_GROUP_vSaveGroupHeader(void* pRecord, U32 u32Link) {
  auto* rec = static_cast<GROUP_HEADER*>(pRecord);
  if (rec == nullptr) return;
  LOCK lock;
  const bool wide = s_bWide();
  if (s_bNameIsBlank(rec->sName, sizeof rec->sName, wide)) {
    g.InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vRefreshDirectory();
    T_NAV_GROUP_vSetNewItemCreated(FALSE, FALSE);
    return;
  }
  const U16 link = static_cast<U16>(u32Link);
  if (link == NAV_GROUP_NO_ITEM) {
    // The name is now in use, so the pending mark from T_NAV_GROUP_vNewGroup is cleared; otherwise
    // its default-name number would be handed back when the form ends.
    T_NAV_GROUP_vSetNewItemCreated(FALSE, FALSE);
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.bHide = rec->bHide;
    h.bWpNotShared = rec->bWpNotShared;
    std::memcpy(h.sName, rec->sName, sizeof h.sName);
    // The parent is the group being shown when the form is saved.
    h.u16ParentIndex = g.u16CurrentGroupID;
    h.u8Icon = rec->u8Icon;
    h.u32DateTime = rec->u32DateTime;
    h.u16FirstBodyIndex = 0xFFFF;
    const U16 made = T_NAV_GROUP_DATA_nNewGroup(&h);
    if (made == 0xFFFF) return;
    // The header already names its parent; this adds the matching link from parent to child.
    // T_NAV_GROUP_vDiscardChangesConfirm removes the same link if the new group is given up.
    T_NAV_GROUP_DATA_bAddLink(g.u16CurrentGroupID, made);
    T_NAV_GROUP_bEnterGroup(g.u16CurrentGroupID, made);
    // Picking the new group's members.
    NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtSelectItems));
    char name[32] = {};
    NAV_GROUP_vCopyName(name, sizeof name, h.sName, sizeof h.sName);
    NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_tx(s_txtSave));
    NAV_GROUP_vAppendAscii(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, " ", wide);
    NAV_GROUP_vAppendText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, name);
    g.u16CurrentEditGroupID = made;
    // Marks the group as created by this edit, so that discarding the member picking also takes
    // the group away. T_NAV_GROUP_vEditGroupDone clears the mark once the edit is saved.
    g.u16GroupIndexBackupForDelete = made;
    g.u32GroupEditUndoListCount = 0;
    g.GroupMgrMode = MODE_EDIT_GROUP;
    g.InputState = STATE_ITEM_LIST;
    T_NAV_vActivateUpdateHideStatus();
    return;
  }
  // The lock is not held while the form is open, so the group may have gone since; the link is
  // checked again before its slot is read.
  if (!NAV_bIsGroupLink(link) || !T_NAV_GROUP_bItemExists(link)) return;
  // Starts from the stored header and replaces only the name and visibility. The form's own record
  // is zero in its other fields, so writing it directly would wipe the parent, icon, date and
  // first body index.
  GROUP_HEADER stored = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(link)));
  std::memcpy(stored.sName, rec->sName, sizeof stored.sName);
  stored.bHide = rec->bHide;
  T_NAV_GROUP_DATA_bModifyGroup(link, &stored);
  T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, link);
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.u16CurrentEditGroupID = link;
  g.u32GroupEditUndoListCount = 0;
  g.InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

// Fills the form from the highlighted group. The name and visibility go to the form's working
// values, not to s_EditRecord, which stays empty until the update function copies them over.
void T_NAV_GROUP_vEditGroup(U32) {
  const U16 link = s_u16Highlighted();
  LOCK lock;
  std::memset(s_aName, 0, sizeof s_aName);
  s_EditRecord = GROUP_HEADER{};
  s_u8Visibility = 1;
  // Two zero bytes end the text in both the 8-bit and the 16-bit form, so no footer remains from
  // an earlier form.
  s_aFooter[0] = s_aFooter[1] = 0;
  if (NAV_bIsGroupLink(link) && T_NAV_GROUP_bItemExists(link)) {
    const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(link)));
    NAV_GROUP_vCopyName(s_aName, sizeof s_aName, h.sName, sizeof h.sName);
    s_u8Visibility = h.bHide ? 0 : 1;
    s_vFooter(h.u32DateTime);
  }
  s_vOpen(s_txtEditGroup, s_txtSave, &s_EditRecord, link);
}

void T_NAV_GROUP_vNewGroup(U32) {
  LOCK lock;
  std::memset(s_aName, 0, sizeof s_aName);
  s_CreateRecord = GROUP_HEADER{};
  if (NAV_bIsRouteLink(g.u16CurrentGroupID)) return;  // only a shown group gets a new group
  if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
    T_NAV_vSetNavUIError(Out_Of_Group_Memory);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  // The number is taken only for a form that opens (a refused create keeps "SGID").
  const char* name = T_NAV_GROUP_pGetDefaultGroupName();
  NAV_GROUP_vCopyText(s_aName, sizeof s_aName, name);
  U32 now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &now, nullptr, nullptr);
  // The same time goes into the record and the footer, so the date shown is the one that gets
  // stored.
  s_CreateRecord.u32DateTime = now;
  s_u8Visibility = 1;
  s_vFooter(now);
  s_vOpen(s_txtCreateNewGroup, s_txtAddItems, &s_CreateRecord, NAV_GROUP_NO_ITEM);
  // From here the default-name number counts as pending, and cancelling the form gives it back.
  T_NAV_GROUP_vSetNewItemCreated(TRUE, FALSE);
}

// Starts member picking for an existing group without opening a form. For a group named Fish the
// English bar reads "Save Fish" and the instruction "Edit Group: Fish, then select Save". Unlike
// the create path it does not mark the group in u16GroupIndexBackupForDelete, because discarding
// these changes must not delete a group that was there before.
void T_NAV_GROUP_vAddRemoveGroup(U32) {
  const U16 link = s_u16Highlighted();
  LOCK lock;
  if (!NAV_bIsGroupLink(link) || !T_NAV_GROUP_bItemExists(link)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  const bool wide = s_bWide();
  const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(link)));
  char name[32] = {};
  NAV_GROUP_vCopyName(name, sizeof name, h.sName, sizeof h.sName);
  NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_tx(s_txtSave));
  NAV_GROUP_vAppendAscii(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, " ", wide);
  NAV_GROUP_vAppendText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, name);
  char* instr = g.strInstructionText;
  const U32 size = sizeof g.strInstructionText;
  NAV_GROUP_vCopyText(instr, size, s_tx(s_txtEditGroup));
  NAV_GROUP_vAppendAscii(instr, size, ": ", wide);
  NAV_GROUP_vAppendText(instr, size, name);
  NAV_GROUP_vAppendAscii(instr, size, ", ", wide);
  NAV_GROUP_vAppendText(instr, size, s_tx(s_txtThenSelect));
  NAV_GROUP_vAppendAscii(instr, size, " ", wide);
  NAV_GROUP_vAppendText(instr, size, s_tx(s_txtSave));
  g.u16CurrentEditGroupID = link;
  // An empty journal makes the present membership the state that a discard goes back to.
  g.u32GroupEditUndoListCount = 0;
  g.GroupMgrMode = MODE_EDIT_GROUP;
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

// ---------------------------------------------------------------- picking a group's members
namespace {

NAV_GROUP_TEXT s_txtExitDiscard = U_WSTRING_ENGLISH_TEXTS("Exit and Discard?");
NAV_GROUP_TEXT s_txtDeleteGroup = U_WSTRING_ENGLISH_TEXTS("Delete Group?");
NAV_GROUP_TEXT s_txtDeleteRoute = U_WSTRING_ENGLISH_TEXTS("Delete Route?");
NAV_GROUP_TEXT s_txtDeleteWaypoint = U_WSTRING_ENGLISH_TEXTS("Delete Waypoint?");
NAV_GROUP_TEXT s_txtDeleteTrack = U_WSTRING_ENGLISH_TEXTS("Delete Track?");
NAV_GROUP_TEXT s_txtDeleteRovelo = U_WSTRING_ENGLISH_TEXTS("Delete Rovelo");
NAV_GROUP_TEXT s_txtWaypoint = U_WSTRING_ENGLISH_TEXTS("Waypoint");
NAV_GROUP_TEXT s_txtRoute = U_WSTRING_ENGLISH_TEXTS("Route");
NAV_GROUP_TEXT s_txtTrack = U_WSTRING_ENGLISH_TEXTS("Track");
NAV_GROUP_TEXT s_txtRovelo = U_WSTRING_ENGLISH_TEXTS("Rovelo");
NAV_GROUP_TEXT s_txtAddedToGroup = U_WSTRING_ENGLISH_TEXTS("added to Group");
NAV_GROUP_TEXT s_txtAlreadyInGroup = U_WSTRING_ENGLISH_TEXTS("is already in the Group");
NAV_GROUP_TEXT s_txtDefaultDeleted = U_WSTRING_ENGLISH_TEXTS("The default group will be deleted and reset to Home.");

char s_aNote[192];
// Carries the item from the question to T_NAV_GROUP_vRemoveItemConfirm, since the confirm callback
// takes no arguments.
U16 s_u16RemoveItem = NAV_GROUP_NO_ITEM;

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
void s_vAnswerYes(void) { T_NAV_GROUP_vNavConfYes(0); }
void s_vAnswerNo(void) { T_NAV_GROUP_vNavConfNo(0); }
void s_vAsk(const NAV_GROUP_TEXT& text, void (*pYes)(void)) {
  g.FuncPtr_NavConf_Yes = pYes;
  // Cleared so that the No handler of an earlier question cannot be run for this one.
  g.FuncPtr_NavConf_No = nullptr;
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_tx(text), s_vAnswerNo, s_vAnswerYes, TRUE, 0);
}

// TRUE when u16Group is u16Edited or one of its ancestors (the parent walk is bounded).
bool s_bIsSelfOrAncestor(U16 u16Group, U16 u16Edited) {
  U16 at = u16Edited;
  // The walk starts at the edited group itself and climbs by parent index. With Root > A > B and B
  // being edited, adding A is found on the second step and refused, since A inside B would close a
  // loop. The step limit ends the walk even if stored parent links already form a ring.
  for (U32 steps = 0; steps < 3000 && NAV_bIsGroupLink(at) && T_NAV_GROUP_bItemExists(at); steps++) {
    if (at == u16Group) return true;
    at = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(at))).u16ParentIndex;
  }
  return false;
}

// An entry is the plain item link for an addition, or the link with bit 31 set for a removal.
// T_NAV_GROUP_vDiscardChangesConfirm tells them apart by that bit.
void s_vJournal(U32 u32Entry) {
  if (g.u32GroupEditUndoListCount < NAV_GROUP_LIST_MAX) g.u32GroupEditUndoList[g.u32GroupEditUndoListCount++] = u32Entry;
}

bool s_bPeerOrMob(U16 item) {
  if (!NAV_bIsWaypointLink(item)) return false;
  // The bank is tested first because the slot number is used below as an index into bank 0 only.
  if (NAV_u32Bank(item) != 0) return true;
  return T_NAV_TWR_pBank0()[NAV_u32Slot(item)].u8Status == NAV_KIND_MOB;
}

}  // namespace

// Links an item into the edited group at once; saving later does not repeat it. Refused are
// missing items, the waypoints s_bPeerOrMob picks out, and a group that is the edited group or
// contains it. An item that is already a member still returns TRUE, with a different note.
BOOLEAN T_NAV_GROUP_bEditGroupAddItem(U16 u16Item) {
  LOCK lock;
  const U16 edited = g.u16CurrentEditGroupID;
  if (!NAV_bIsGroupLink(edited) || !T_NAV_GROUP_bItemExists(u16Item) || s_bPeerOrMob(u16Item) ||
      (NAV_bIsGroupLink(u16Item) && s_bIsSelfOrAncestor(u16Item, edited))) {
    s_vBad();
    return FALSE;
  }
  const bool added = T_NAV_GROUP_DATA_bAddLink(edited, u16Item) != FALSE;
  // Only a link that was really added is recorded. If an existing member were recorded too, a
  // discard would remove an item that belonged to the group before the edit.
  if (added) s_vJournal(u16Item);
  const bool wide = s_bWide();
  const NAV_GROUP_TEXT* kind = NAV_bIsRouteLink(u16Item)    ? &s_txtRoute
                               : NAV_bIsTrackLink(u16Item)  ? &s_txtTrack
                               : NAV_bIsRoveloLink(u16Item) ? &s_txtRovelo
                                                            : &s_txtWaypoint;
  char name[64] = {}, group[32] = {};
  T_NAV_GROUP_bItemName(u16Item, name, sizeof name);
  const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(edited)));
  NAV_GROUP_vCopyName(group, sizeof group, h.sName, sizeof h.sName);
  std::memset(s_aNote, 0, sizeof s_aNote);
  NAV_GROUP_vCopyText(s_aNote, sizeof s_aNote, s_tx(*kind));
  NAV_GROUP_vAppendAscii(s_aNote, sizeof s_aNote, " ", wide);
  NAV_GROUP_vAppendText(s_aNote, sizeof s_aNote, name);
  NAV_GROUP_vAppendAscii(s_aNote, sizeof s_aNote, " ", wide);
  NAV_GROUP_vAppendText(s_aNote, sizeof s_aNote, s_tx(added ? s_txtAddedToGroup : s_txtAlreadyInGroup));
  NAV_GROUP_vAppendAscii(s_aNote, sizeof s_aNote, " ", wide);
  NAV_GROUP_vAppendText(s_aNote, sizeof s_aNote, group);
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_aNote, 2);
  s_vGood();
  return TRUE;
}

// Acts on the item by where the manager stands. Inside the edited group the item is a member, so
// its removal is asked for; elsewhere a group is opened to browse further and anything else is
// added. The lock is still held when T_NAV_GROUP_bEditGroupAddItem takes it again, so it has to
// allow nested use by the same task.
void T_NAV_GROUP_vEditGroupRight(U16 u16Item) {
  LOCK lock;
  if (u16Item == NAV_GROUP_NO_ITEM) {
    s_vBad();
    return;
  }
  if (g.u16CurrentGroupID == g.u16CurrentEditGroupID) {
    const NAV_GROUP_TEXT* q = NAV_bIsGroupLink(u16Item)    ? &s_txtDeleteGroup
                              : NAV_bIsRouteLink(u16Item)  ? &s_txtDeleteRoute
                              : NAV_bIsTrackLink(u16Item)  ? &s_txtDeleteTrack
                              : NAV_bIsRoveloLink(u16Item) ? &s_txtDeleteRovelo
                                                           : &s_txtDeleteWaypoint;
    // Must be set before the question is asked, as the Yes handler reads it.
    s_u16RemoveItem = u16Item;
    s_vAsk(*q, T_NAV_GROUP_vRemoveItemConfirm);
    return;
  }
  if (NAV_bIsGroupLink(u16Item)) {
    T_NAV_GROUP_vOpenDirectory(0);
    s_vGood();
    return;
  }
  T_NAV_GROUP_bEditGroupAddItem(u16Item);
}

// Additions and removals were applied to the links while picking, so saving only lets the held
// deletions go ahead and forgets what a discard would need.
void T_NAV_GROUP_vEditGroupDone(void) {
  LOCK lock;
  // Saved: what the edit took out and nothing else holds goes now.
  T_NAV_GROUP_DATA_vHoldUnlinked(FALSE);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  T_NAV_GROUP_vSwitchToBrowseMode();
  // The group is kept from now on; a mark left here would let a later discard delete it.
  g.u16GroupIndexBackupForDelete = NAV_GROUP_NO_ITEM;
  g.u32GroupEditUndoListCount = 0;
  s_vGood();
}

// Serves group and route edits alike, as the confirm handler looks at the mode to decide what to
// undo.
void T_NAV_GROUP_vAskDiscard(void) {
  LOCK lock;
  s_vAsk(s_txtExitDiscard, T_NAV_GROUP_vDiscardChangesConfirm);
  s_vGood();
}

void T_NAV_GROUP_vRemoveItemConfirm(void) {
  LOCK lock;
  const U16 item = s_u16RemoveItem;
  // Taken and cleared in one go, so a second confirm without a new question does nothing.
  s_u16RemoveItem = NAV_GROUP_NO_ITEM;
  if (item == NAV_GROUP_NO_ITEM) return;
  // The edit may still be discarded (its journal links the item again): an item only this group
  // held is deleted when the edit is saved, not now.
  T_NAV_GROUP_DATA_vHoldUnlinked(TRUE);
  // Journalled only if a link was really removed, so that a discard does not add a member the
  // group never had. Item 0x0012 is recorded as 0x80000012.
  if (T_NAV_GROUP_DATA_bRemoveLink(g.u16CurrentEditGroupID, item)) s_vJournal(0x80000000u | item);
  T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
}

// Undoes the current edit according to its mode. For a group edit it replays the journal, removes
// the group if this edit created it, and lists the directory again. The order matters: links come
// back before held deletions are released, and the default group is moved before the created group
// goes.
void T_NAV_GROUP_vDiscardChangesConfirm(void) {
  LOCK lock;
  if (g.GroupMgrMode == MODE_EDIT_ROUTE || g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE)
    T_NAV_GROUP_vDiscardRouteEdit();
  if (g.GroupMgrMode == MODE_EDIT_GROUP) {
    const U16 edited = g.u16CurrentEditGroupID;
    // Runs from the newest entry to the oldest. If item X was added and then removed, undoing the
    // removal first links it and undoing the addition then unlinks it, leaving X out as it was at
    // the start. Oldest first would leave X in the group.
    for (U32 i = g.u32GroupEditUndoListCount; i-- > 0;) {
      const U32 e = g.u32GroupEditUndoList[i];
      if (e & 0x80000000u) {
        // The cast drops bit 31 and leaves the item link: 0x80000012 becomes 0x0012.
        T_NAV_GROUP_DATA_bAddLink(edited, static_cast<U16>(e));
      } else {
        T_NAV_GROUP_DATA_bRemoveLink(edited, static_cast<U16>(e));
      }
    }
    g.u32GroupEditUndoListCount = 0;
    T_NAV_GROUP_DATA_vHoldUnlinked(FALSE);  // what the journal linked again stays
    const U16 created = g.u16GroupIndexBackupForDelete;
    if (NAV_bIsGroupLink(created) && T_NAV_GROUP_bItemExists(created)) {
      const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
      // The default setting must not keep naming a group that is about to be unlinked, so it is
      // pointed at the root first.
      if (T_NAV_GROUP_DATA_nGetDefaultGroup() == created) {
        static char s_aDefaultNote[96];
        NAV_GROUP_vCopyText(s_aDefaultNote, sizeof s_aDefaultNote, s_tx(s_txtDefaultDeleted));
        T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_aDefaultNote, 2);
        T_NAV_GROUP_DATA_bSetDefaultGroup(root);  // also writes "SNDG"
      }
      // Read before the unlink, because the created group's slot may no longer hold its header
      // afterwards.
      const U16 parent =
          NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(created))).u16ParentIndex;
      T_NAV_GROUP_DATA_bRemoveLink(parent, created);
      T_NAV_GROUP_vSwitchToBrowseMode();
      g.InputState = STATE_ITEM_LIST;
      // The manager may be standing inside the group just removed; it moves to the parent, or to
      // the root if the parent is not a group link, before the directory is listed below.
      if (g.u16CurrentGroupID == created) {
        T_NAV_GROUP_bEnterGroup(NAV_bIsGroupLink(parent) ? parent : root, NAV_GROUP_NO_ITEM);
      }
      T_NAV_vActivateUpdateHideStatus();
      g.u16GroupIndexBackupForDelete = NAV_GROUP_NO_ITEM;
    }
    // Taken after the possible move above, so the index and the list it points into belong
    // together. The same item is then highlighted again if there is one.
    U16 keep = NAV_GROUP_NO_ITEM;
    if (g.u16HighlightIndex < g.u16ShowItemsCount && g.u16HighlightIndex < NAV_GROUP_SHOW_MAX)
      keep = g.u16ShowItemIDs[g.u16HighlightIndex];
    T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, keep);
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
}
