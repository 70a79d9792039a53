// The data manager's route editing.
#include "nav/manager/tree/t_nav_group_route.h"

#include <cstring>
#include <ctime>
#include <utility>

#include "base/layer_id.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_route.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/keys/u_keyboard.h"

namespace {

// Edits routes for the data manager: creating, renaming and copying them through forms, and
// adding, removing or reordering their points in the list. A form works on static row buffers; its
// update function moves them into s_Route and its save function writes the store and lists the
// directory again. Changes to the points go straight into the stored route, so a backup of the
// record is kept, and for a newly created route its link and group. Ending the edit saves the
// route and forgets these; discarding writes the backup over the route or removes the new one.
NAV_GROUP_MANAGER& g = g_NavGroup;

NAV_GROUP_TEXT s_txtNewRoute = U_WSTRING_ENGLISH_TEXTS("New Route");
NAV_GROUP_TEXT s_txtEditRoute = U_WSTRING_ENGLISH_TEXTS("Edit Route");
NAV_GROUP_TEXT s_txtSaveAsRoute = U_WSTRING_ENGLISH_TEXTS("Save as Route");
NAV_GROUP_TEXT s_txtName = U_WSTRING_ENGLISH_TEXTS("Name");
NAV_GROUP_TEXT s_txtVisibility = U_WSTRING_ENGLISH_TEXTS("Visibility");
NAV_GROUP_TEXT s_txtSave = U_WSTRING_ENGLISH_TEXTS("Save");
NAV_GROUP_TEXT s_txtPlanRoute = U_WSTRING_ENGLISH_TEXTS("Plan Route");
NAV_GROUP_TEXT s_txtHidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
NAV_GROUP_TEXT s_txtVisible = U_WSTRING_ENGLISH_TEXTS("Visible");
NAV_GROUP_TEXT s_txtCreated = U_WSTRING_ENGLISH_TEXTS("Created");
NAV_GROUP_TEXT s_txtOptions = U_WSTRING_ENGLISH_TEXTS("Options");
NAV_GROUP_TEXT s_txtThenSelect = U_WSTRING_ENGLISH_TEXTS("then select");
NAV_GROUP_TEXT s_txtSelectItemsAndSave = U_WSTRING_ENGLISH_TEXTS("Select items and save");
NAV_GROUP_TEXT s_txtReorderNote = U_WSTRING_ENGLISH_TEXTS("Up/Down to move waypoint, right arrow to place");
NAV_GROUP_TEXT s_txtReverse = U_WSTRING_ENGLISH_TEXTS("Reverse");
NAV_GROUP_TEXT s_txtWaypoint = U_WSTRING_ENGLISH_TEXTS("Waypoint");
NAV_GROUP_TEXT s_txtAddedToRoute = U_WSTRING_ENGLISH_TEXTS("added to route");
NAV_GROUP_TEXT s_txtLastAdded =
    U_WSTRING_ENGLISH_TEXTS("was the last added, please select a different waypoint");
NAV_GROUP_TEXT Edit_Canceled_By_Nav = U_WSTRING_ENGLISH_TEXTS("The selected data is in use and cannot be edited");
NAV_GROUP_TEXT Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
NAV_GROUP_TEXT No_Routes = U_WSTRING_ENGLISH_TEXTS("No more routes can be saved. Out of route memory.");
NAV_GROUP_TEXT Must_specify_new_name = U_WSTRING_ENGLISH_TEXTS("You must specify a new name");
DB_TEXT_TABLE s_aVisibility[2] = {s_txtHidden, s_txtVisible};

// The low 16 bits without 0x0010. The cursor key is registered by a call of its own because it
// takes different flags.
constexpr U32 KEYS_ALL_BUT_CURSOR = 0xFFEF;
// Or'ed with a slot this gives the route's id: slot 5 becomes 0x8805, and s_u32Slot gets the 5
// back with the mask 0x7FF.
constexpr U16 ROUTE_LINK = 0x8800;

// The name buffer: 19 characters of 8-bit text or 4 of 16-bit text, and a terminator.
char s_aName[2 * 20 + 4];
// Index into s_aVisibility, 0 for Hidden and 1 for Visible, so it is the reverse of the record's
// bHide.
U8 s_u8Visibility = 1;
ROUTE s_Route = {};  // the open form's working copy
// Three rows at most and the empty one that ends the table.
EDIT_FIELD s_aRows[4];
POPUP_EDIT_WINDOW s_Window;
char s_aFooter[96];
const char* s_apFooter[2] = {s_aFooter, nullptr};
char s_aNote[192];

// What "Exit and Discard" restores.
ROUTE s_RouteBackupForEdit = {};
// The route that s_RouteBackupForEdit belongs to. The two are set together; NAV_GROUP_NO_ITEM
// means that there is no backup to write back.
U16 s_u16RouteIndexBackupForEdit = NAV_GROUP_NO_ITEM;
// Set only when New Route has stored a record: a discard then deletes that route as a whole.
U16 s_u16RouteIndexBackupForDelete = NAV_GROUP_NO_ITEM;
// The group that received the new route's link, needed to take the link out again and to have a
// place to return to.
U16 s_u16NewAddedItemParentGroupID = NAV_GROUP_NO_ITEM;
BOOLEAN s_bNewRouteCreated = FALSE;

// Taken again by functions that are called with it held, for example
// T_NAV_GROUP_u16CopyRouteContent from T_NAV_GROUP_vSaveRouteHeader, so the same task must be able
// to take it more than once.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }

// An empty listing or a highlight beyond the shown rows gives NAV_GROUP_NO_ITEM, which callers may
// pass on: s_pRoute finds no route for it.
U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}

// The slot of a route link, 0xFFFF for any other id (the store answers that with no route).
U32 s_u32Slot(U32 u32Link) { return u32Link <= 0xFFFF && NAV_bIsRouteLink(static_cast<U16>(u32Link)) ? (u32Link & 0x7FF) : 0xFFFF; }
// The stored route of a link (an empty slot without a date holds none).
ROUTE* s_pRoute(U32 u32Link) {
  const U32 s = s_u32Slot(u32Link);
  ROUTE* r = s == 0xFFFF ? nullptr : T_NAV_pGetRoute(s);
  // Both must be zero for the slot to count as empty. A route just created has no points yet and
  // is recognised by its date alone.
  return r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) ? nullptr : r;
}
// The stored count is cut to the size of the point array, so loops and swaps based on it stay
// inside anWaypoint.
U32 s_u32Count(const ROUTE* r) { return r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount; }

// A route whose waypoint is also a point of the route being navigated is in use: the note and
// the bad click. Slot 0xFFFF is never in use.
bool s_bRefusedInUse(U32 u32Slot) {
  if (u32Slot == 0xFFFF || !T_NAV_bIsRouteActive(u32Slot)) return false;
  T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
  s_vBad();
  return true;
}

// "Created: time date" from the record's date.
void s_vFooter(U32 u32DateTime) {
  char sTime[64] = {}, sDate[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, sTime, sDate, nullptr);
  const bool wide = s_bWide();
  std::memset(s_aFooter, 0, sizeof s_aFooter);
  NAV_GROUP_vCopyText(s_aFooter, sizeof s_aFooter, s_tx(s_txtCreated));
  NAV_GROUP_vAppendAscii(s_aFooter, sizeof s_aFooter, ": ", wide);
  NAV_GROUP_vAppendText(s_aFooter, sizeof s_aFooter, sTime);
  NAV_GROUP_vAppendAscii(s_aFooter, sizeof s_aFooter, " ", wide);
  NAV_GROUP_vAppendText(s_aFooter, sizeof s_aFooter, sDate);
}

U16 s_u16NameChars(void) { return s_bWide() ? 4 : 19; }

// A route's name into the name buffer, cut to the row's positions.
void s_vNameIntoRow(const ROUTE& r) {
  std::memset(s_aName, 0, sizeof s_aName);
  // Four wide characters make 8 bytes, 19 narrow ones 19. With the terminator the copy gets a size
  // of 10 or 20, both well within the 44 bytes of s_aName.
  const U32 bytes = (s_bWide() ? 2u : 1u) * s_u16NameChars();
  NAV_GROUP_vCopyName(s_aName, bytes + (s_bWide() ? 2 : 1), r.sName, sizeof r.sName < bytes ? sizeof r.sName : bytes);
}

// The rows: Name, Visibility (unless save-as), the action row; then the window.
void s_vOpen(DB_TEXT_TABLE title, DB_TEXT_TABLE action, bool bVisibility, const char** ppFooter, U32 u32Link,
             BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*), void (*pSave)(void*, U32)) {
  const bool wide = s_bWide();
  const U16 n = s_u16NameChars();
  // The picture string has one letter for each position, so its length has to change together with
  // s_u16NameChars.
  s_aRows[0] = EDIT_FIELD{s_txtName, 0, wide ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR, n, s_aName,
                          wide ? "UUUU" : "CCCCCCCCCCCCCCCCCCC", 21, FALSE, nullptr, nullptr, 0, FALSE};
  U32 i = 1;
  if (bVisibility)
    s_aRows[i++] = EDIT_FIELD{s_txtVisibility, -1, EDIT_TYPE_STRING_LIST, 1, reinterpret_cast<char*>(&s_u8Visibility),
                              "L", 21, FALSE, nullptr, s_aVisibility, 2, FALSE};
  s_aRows[i++] = EDIT_FIELD{action, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 21, FALSE, nullptr, nullptr, 0, FALSE};
  // The empty row closes the table: it lands in s_aRows[3], the last place, with the Visibility
  // row and in s_aRows[2] without it. Another row needs a larger array.
  s_aRows[i] = EDIT_FIELD{};
  const S32 h = bVisibility ? 241 : 148;
  s_Window = POPUP_EDIT_WINDOW{};
  s_Window.window.strTitle = title;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  // Centred in the width between o and 1024. With o = 0 the window starts at x = 302, with o = 200
  // at 402; y is 179 for the height 241 and 226 for 148.
  s_Window.window.ptAnchor = POINT{o + (1024 - 420 - o) / 2, (600 - h) / 2};
  s_Window.window.nWidth = 420;
  s_Window.window.nHeight = h;
  s_Window.window.ppStrFooter = ppFooter;
  s_Window.pEditFields = s_aRows;
  s_Window.pUpdateDataFunc = pUpdate;
  s_Window.pSaveFunc = pSave;
  // The window points at statics, the rows and s_Route, so there can be only one of these forms at
  // a time: opening another refills the same buffers.
  s_Window.pData = &s_Route;
  s_Window.u32Index = u32Link;
  T_NAV_GROUP_vOpenEditWindow(&s_Window);
}

// Edit Route's filling from the stored route of u32Link (nothing, no footer, when there is none).
const char** s_ppFillFromStored(U32 u32Link) {
  // Cleared before the lookup, so that a link without a stored route opens an empty form and not
  // the values of the form before it.
  std::memset(s_aName, 0, sizeof s_aName);
  s_Route = ROUTE{};
  s_u8Visibility = 1;
  const ROUTE* r = s_pRoute(u32Link);
  if (r == nullptr) return nullptr;
  s_vNameIntoRow(*r);
  s_u8Visibility = r->bHide ? 0 : 1;
  s_Route = *r;
  s_vFooter(r->u32DateTime);
  return s_apFooter;
}

// The Name row into a name field without trailing blanks.
void s_vNameIntoField(char* pField, U32 u32Field) {
  const bool wide = s_bWide();
  std::memset(pField, 0, u32Field);
  NAV_GROUP_vTextToField(pField, u32Field, s_aName, sizeof s_aName, wide);
  NAV_GROUP_vTrimTrailingBlanks(pField, u32Field, wide);
}

// A route's name as text of the current form.
void s_vRouteName(const ROUTE* r, char* pName, U32 u32Size) {
  std::memset(pName, 0, u32Size);
  if (r != nullptr) NAV_GROUP_vCopyName(pName, u32Size, r->sName, sizeof r->sName);
}

// Re-enter the shown directory with u16Highlight.
void s_vReenter(U16 u16Highlight) { T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, u16Highlight); }

void s_vForgetBackups(void) {
  // The edit is saved or discarded: points it took out that nothing else holds go now.
  T_NAV_GROUP_DATA_vHoldUnlinked(FALSE);
  s_u16RouteIndexBackupForEdit = NAV_GROUP_NO_ITEM;
  s_u16RouteIndexBackupForDelete = NAV_GROUP_NO_ITEM;
  s_u16NewAddedItemParentGroupID = NAV_GROUP_NO_ITEM;
}

// The lower bar "Save NAME".
void s_vSaveBar(const char* pName) {
  const bool wide = s_bWide();
  NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_tx(s_txtSave));
  NAV_GROUP_vAppendAscii(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, " ", wide);
  NAV_GROUP_vAppendText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, pName);
}

// "Edit Route: NAME, then select Save" and the lower bar "Save NAME".
void s_vEditTexts(const ROUTE* r) {
  const bool wide = s_bWide();
  char name[48];
  s_vRouteName(r, name, sizeof name);
  s_vSaveBar(name);
  char* instr = g.strInstructionText;
  const U32 size = sizeof g.strInstructionText;
  NAV_GROUP_vCopyText(instr, size, s_tx(s_txtEditRoute));
  NAV_GROUP_vAppendAscii(instr, size, ": ", wide);
  NAV_GROUP_vAppendText(instr, size, name);
  NAV_GROUP_vAppendAscii(instr, size, ", ", wide);
  NAV_GROUP_vAppendText(instr, size, s_tx(s_txtThenSelect));
  NAV_GROUP_vAppendAscii(instr, size, " ", wide);
  NAV_GROUP_vAppendText(instr, size, s_tx(s_txtSave));
}

}  // namespace

// ---------------------------------------------------------------- the forms
void T_NAV_GROUP_vNewRoute(U32) {
  LOCK lock;
  S32 lat = 0, lon = 0;
  BOOLEAN latValid = FALSE, lonValid = FALSE;
  // The position only has to be present and valid; the two values are not used any further.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &latValid, nullptr) || !latValid ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &lonValid, nullptr) || !lonValid) {
    T_NAV_vSetNavUIError(Fix_Required);
    s_vBad();
    return;
  }
  s_Route = ROUTE{};
  std::memset(s_aName, 0, sizeof s_aName);
  const char* name = T_NAV_GROUP_pGetDefaultRouteName();
  if (name == nullptr) {
    T_NAV_vSetNavUIError(No_Routes);
    s_vBad();
    return;
  }
  NAV_GROUP_vCopyText(s_aName, sizeof s_aName, name);
  if (!NAV_bIsGroupLink(g.u16CurrentGroupID)) return;  // a route's directory gets no new route
  s_u8Visibility = 1;
  U32 now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &now, nullptr, nullptr);
  // The date is more than something to show in the footer: until the first point is added it is
  // what keeps s_pRoute from taking the record for an empty slot.
  s_Route.u32DateTime = now;
  s_vFooter(now);
  // NAV_GROUP_NO_ITEM in place of a link is what makes T_NAV_GROUP_vSaveRouteHeader add a record
  // instead of updating one.
  s_vOpen(s_txtNewRoute, s_txtPlanRoute, true, s_apFooter, NAV_GROUP_NO_ITEM, T_NAV_GROUP_bUpdateEditDataRoute,
          T_NAV_GROUP_vSaveRouteHeader);
  s_bNewRouteCreated = TRUE;
}

void T_NAV_GROUP_vEditRoute(U32) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  // Tested before the form is filled, so a refusal leaves s_Route and the rows untouched. With no
  // route highlighted the slot is 0xFFFF and the test lets it through.
  if (s_bRefusedInUse(s_u32Slot(id))) return;
  const char** footer = s_ppFillFromStored(id);
  s_vOpen(s_txtEditRoute, s_txtSave, true, footer, id, T_NAV_GROUP_bUpdateEditDataRoute, T_NAV_GROUP_vSaveRouteHeader);
}

// Opens the Edit Route form without the list behind it, so it has to register the keys and the
// drawing layer itself. The lock is released for these registrations and taken again to set the
// mode.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U32 u32Route) {
  // Accepts a bare slot as well as a full link: 5 and 0x8805 both give 0x8805.
  const U32 big = (u32Route | ROUTE_LINK) & 0xFFFF;
  log_me("[%d]%s: route index to edit = %d\n", __LINE__, "T_NAV_GROUP_vEditSpecifiedRoute_Setup",
         static_cast<int>(u32Route));
  log_me("[%d]%s: big index = %d\n", __LINE__, "T_NAV_GROUP_vEditSpecifiedRoute_Setup", static_cast<int>(big));
  {
    LOCK lock;
    // Tested on the number as it was passed, because the mask above drops the upper bits: 0x10005
    // would turn into 0x8805 and fill the form from another route. A number that fails opens an
    // empty form.
    const bool stored = (u32Route & 0x4000) == 0 && (u32Route & 0x7FF) < NAV_MAX_ROUTES && u32Route <= 0xFFFF;
    const char** footer = stored ? s_ppFillFromStored(big) : s_ppFillFromStored(NAV_GROUP_NO_ITEM);
    s_vOpen(s_txtEditRoute, s_txtSave, true, footer, big, T_NAV_GROUP_bUpdateEditDataRoute,
            T_NAV_GROUP_vSaveRouteHeader);
    // Has to follow s_vOpen, which clears s_Window before filling it.
    s_Window.window.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    g.u16CurrentGroupID = NAV_GROUP_NO_ITEM;  // no listing behind the form
  }
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEYS_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                     REGISTER_DIALOG_BOX);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  T_NAV_GROUP_vNameDrawLocks();
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_GROUP_vWaypointSettingsRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                  nullptr, nullptr, nullptr);
  LOCK lock;
  g.InputState = STATE_ITEM_LIST;
  g.GroupMgrMode = MODE_WAYPOINTSETTINGS;
  s_vGood();
  return TRUE;
}

// Brings the rows into the record before it is saved. The result is TRUE in each case, while the
// save-as counterpart uses FALSE to refuse a name.
BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return TRUE;
  auto* r = static_cast<ROUTE*>(pWindow->pData);
  s_vNameIntoField(r->sName, sizeof r->sName);
  r->bHide = s_u8Visibility == 0 ? 1 : 0;
  return TRUE;
}

// The link decides between two jobs. NAV_GROUP_NO_ITEM adds the record as a new route, links it
// into the shown group and goes straight on to choosing its points. A route link updates the
// stored route, or replaces it by a converted copy when the sharing flag differs, and returns to
// browsing.
void T_NAV_GROUP_vSaveRouteHeader(void* pRecord, U32 u32Link) {
  auto* c = static_cast<ROUTE*>(pRecord);
  if (c == nullptr) return;
  LOCK lock;
  const bool wide = s_bWide();
  const U32 chars = NAV_GROUP_u32TextChars(c->sName, sizeof c->sName, wide);
  if (chars > 0) {
    // A wide character is stored with its high byte first: the bytes 0x00 0x20 read as 0x0020, a
    // blank.
    const U32 last = wide ? ((static_cast<U8>(c->sName[2 * chars - 2]) << 8) | static_cast<U8>(c->sName[2 * chars - 1]))
                          : static_cast<U8>(c->sName[chars - 1]);
    if (last == ' ') {  // a name of blanks: nothing stored
      g.InputState = STATE_ITEM_LIST;
      T_NAV_GROUP_vRefreshDirectory();
      s_bNewRouteCreated = FALSE;
      return;
    }
  }
  if (u32Link == NAV_GROUP_NO_ITEM) {
    s_bNewRouteCreated = FALSE;
    ROUTE record = *c;
    if (record.nCount > NAV_MAX_ROUTE_POINTS) record.nCount = NAV_MAX_ROUTE_POINTS;
    T_NAV_vActivateUpdateHideStatus();
    const U16 slot = T_NAV_nAddRoute(&record);
    if (slot == 0xFFFF || slot >= NAV_MAX_ROUTES) return;
    const U16 id = static_cast<U16>(ROUTE_LINK | slot);
    T_NAV_GROUP_DATA_bAddLink(g.u16CurrentGroupID, id);
    // Noted for a discard, which takes the link out of this group and deletes the route.
    s_u16NewAddedItemParentGroupID = g.u16CurrentGroupID;
    s_u16RouteIndexBackupForDelete = id;
    // Listed before the texts are set, since entering a listing can replace the texts of the
    // frame.
    s_vReenter(id);
    NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtSelectItemsAndSave));
    char name[48];
    s_vRouteName(T_NAV_pGetRoute(slot), name, sizeof name);
    s_vSaveBar(name);
    g.u16CurrentEditGroupID = id;
    g.InputState = STATE_ITEM_LIST;
    g.GroupMgrMode = MODE_EDIT_ROUTE;
    return;
  }
  U16 x = static_cast<U16>(u32Link);
  const U32 s = s_u32Slot(u32Link);
  const ROUTE* stored = s_pRoute(u32Link);
  if (stored != nullptr) {
    T_NAV_bStoreOldRoute(s);
    // Starts from the stored record and takes over only the name, visibility and points, so the
    // remaining fields keep their stored values.
    ROUTE record = *stored;
    std::memcpy(record.sName, c->sName, sizeof record.sName);
    if (c->bRtNotShared == stored->bRtNotShared) {
      record.nCount = c->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : c->nCount;
      record.bHide = c->bHide;
      std::memcpy(record.anWaypoint, c->anWaypoint, sizeof record.anWaypoint);
      T_NAV_bSaveRoute(s, &record, FALSE);
    } else {
      // The sharing changed: a converted copy takes the old link's place.
      const U16 n = T_NAV_GROUP_u16CopyRouteContent(c);
      // The new link goes in before the old one comes out. If the copy or the new link fails, the
      // old link stays and the group still has its route.
      if (NAV_bIsRouteLink(n) && T_NAV_GROUP_DATA_bAddLink(g.u16CurrentGroupID, n))
        T_NAV_GROUP_DATA_bRemoveLink(g.u16CurrentGroupID, x);
      T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
      x = n;
    }
  }
  // The backup already has the form's name and visibility, so a later discard takes back changes
  // to the points but not what was saved here.
  s_RouteBackupForEdit = *c;
  s_u16RouteIndexBackupForEdit = x;
  s_vReenter(x);
  T_NAV_GROUP_vSwitchToBrowseMode();
  NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtEditRoute));
  g.InputState = STATE_ITEM_LIST;
  g.u16CurrentEditGroupID = x;
}

// The form starts with the name of the source route, which the update function refuses until it is
// changed. There is no Visibility row because the copy takes that setting from its source.
void T_NAV_GROUP_vSaveAsRoute(U32) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  std::memset(s_aName, 0, sizeof s_aName);
  s_Route = ROUTE{};
  const ROUTE* r = s_pRoute(id);
  if (r != nullptr) s_vNameIntoRow(*r);
  s_vOpen(s_txtSaveAsRoute, s_txtSave, false, nullptr, id, T_NAV_GROUP_bUpdateSaveAsDataRoute,
          T_NAV_GROUP_vSaveAsRouteHeader);
}

BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return FALSE;
  auto* c = static_cast<ROUTE*>(pWindow->pData);
  s_vNameIntoField(c->sName, sizeof c->sName);
  const ROUTE* src = s_pRoute(pWindow->u32Index);
  if (src == nullptr) return TRUE;
  const bool wide = s_bWide();
  const U32 bytes = wide ? 2 * NAV_GROUP_u32TextChars(c->sName, sizeof c->sName, true)
                         : NAV_GROUP_u32TextChars(c->sName, sizeof c->sName, false);
  const U32 srcBytes = wide ? 2 * NAV_GROUP_u32TextChars(src->sName, sizeof src->sName, true)
                            : NAV_GROUP_u32TextChars(src->sName, sizeof src->sName, false);
  // The lengths are compared first, so a name that only begins the same is accepted: "Route 1" is
  // refused against "Route 1", but "Route 12" passes with 8 bytes against 7.
  if (bytes == srcBytes && std::memcmp(c->sName, src->sName, bytes) == 0) {
    T_NAV_vSetNavUIError(Must_specify_new_name);
    return FALSE;
  }
  c->nCount = src->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : src->nCount;
  c->bRtNotShared = src->bRtNotShared;
  c->bHide = src->bHide;
  c->u32DateTime = src->u32DateTime;
  // The copy gets the same waypoint ids, so both routes share their points; no waypoint is
  // duplicated.
  std::memcpy(c->anWaypoint, src->anWaypoint, sizeof c->anWaypoint);
  return TRUE;
}

void T_NAV_GROUP_vSaveAsRouteHeader(void* pRecord, U32 u32Link) {
  auto* c = static_cast<ROUTE*>(pRecord);
  if (c == nullptr) return;
  LOCK lock;
  T_NAV_bStoreOldRoute(s_u32Slot(u32Link));
  ROUTE record = *c;
  T_NAV_vActivateUpdateHideStatus();
  const U16 slot = T_NAV_nAddRoute(&record);
  // Without a slot for the copy nothing is linked and the earlier backup stays as it was.
  if (slot == 0xFFFF || slot >= NAV_MAX_ROUTES) return;
  const U16 id = static_cast<U16>(ROUTE_LINK | slot);
  T_NAV_GROUP_DATA_bAddLink(g.u16CurrentGroupID, id);
  T_NAV_bSaveRoute(slot, &record, FALSE);
  // From here on the backup belongs to the copy, not to the route it was made from.
  s_RouteBackupForEdit = *c;
  s_u16RouteIndexBackupForEdit = id;
  s_vReenter(id);
}

// ---------------------------------------------------------------- modes of the list
void T_NAV_GROUP_vAddRemoveRoute(U32) {
  LOCK lock;
  const U16 h = s_u16Highlighted();
  if (s_bRefusedInUse(s_u32Slot(h))) return;
  const ROUTE* r = s_pRoute(h);
  if (r == nullptr) return;
  s_vEditTexts(r);
  g.GroupMgrMode = MODE_EDIT_ROUTE;
  g.u16CurrentEditGroupID = h;
  // Taken before any point changes, because adding, removing and moving work on the stored route
  // itself.
  s_RouteBackupForEdit = *r;
  s_u16RouteIndexBackupForEdit = h;
}

void T_NAV_GROUP_vRouteEditReorder(U32) {
  LOCK lock;
  // Reordering runs inside the route's own directory, so the shown directory's id is the route
  // link.
  const U32 s = s_u32Slot(g.u16CurrentGroupID);
  if (s_bRefusedInUse(s)) return;
  g.u16CurrentEditGroupID = g.u16CurrentGroupID;
  const ROUTE* r = s_pRoute(g.u16CurrentGroupID);
  // With no point or a single one there is nothing to move: the mode stays as it is, but the key
  // still gets the good click.
  if (r != nullptr && s_u32Count(r) <= 1) {
    s_vGood();
    return;
  }
  // A backup when none is kept yet, so that a discard restores the order.
  if (r != nullptr && s_u16RouteIndexBackupForEdit != g.u16CurrentGroupID) {
    // A backup already held for this route is kept. Replacing it after points were added would
    // make a discard restore the route with those additions.
    s_RouteBackupForEdit = *r;
    s_u16RouteIndexBackupForEdit = g.u16CurrentGroupID;
  }
  NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtReorderNote));
  g.GroupMgrMode = MODE_REORDER_WAYPOINT_IN_ROUTE;
}

void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 s32Pos, U32 bUp) {
  LOCK lock;
  ROUTE* r = s_pRoute(g.u16CurrentGroupID);
  if (r == nullptr || s_u32Count(r) < 2 || s32Pos < 0) return;
  const U32 n = s_u32Count(r);
  const U32 p = static_cast<U32>(s32Pos);
  // Swaps neighbours in the stored record: with points A, B, C, moving position 1 up gives B, A,
  // C. Moving the first point up or the last one down changes nothing, and the listing is still
  // rebuilt.
  if (bUp && p > 0 && p < n) {
    std::swap(r->anWaypoint[p - 1], r->anWaypoint[p]);
  } else if (!bUp && p + 1 < n) {
    std::swap(r->anWaypoint[p], r->anWaypoint[p + 1]);
  }
  // The listing again without moving the view; the frame's texts stay.
  const U16 first = g.u16FirstShowItemIndexInList, hl = g.u16HighlightIndex;
  char instr[sizeof g.strInstructionText], low[sizeof g.strLowSelectionBarText];
  std::memcpy(instr, g.strInstructionText, sizeof instr);
  std::memcpy(low, g.strLowSelectionBarText, sizeof low);
  T_NAV_GROUP_bEnterRoute(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
  // Entering the route picks its own first row, so the old one is put back and the shown rows are
  // rebuilt from it. The order matters, as T_NAV_GROUP_vUpdateShownRows comes after the index it
  // works from.
  g.u16FirstShowItemIndexInList = first < g.u16ListCount ? first : 0;
  T_NAV_GROUP_vUpdateShownRows();
  g.u16HighlightIndex = hl;
  std::memcpy(g.strInstructionText, instr, sizeof instr);
  std::memcpy(g.strLowSelectionBarText, low, sizeof low);
  NAV_GROUP_vCopyText(g.strHighSelectionBarText, sizeof g.strHighSelectionBarText, s_tx(s_txtReverse));
}

void T_NAV_GROUP_vRouteEditDelete(U32) {
  LOCK lock;
  const U16 item = s_u16Highlighted();
  // The edit may still be discarded (the route saved back as it was): a point only this route
  // held is deleted when the edit ends, not now.
  T_NAV_GROUP_DATA_vHoldUnlinked(TRUE);
  T_NAV_GROUP_DATA_bRouteRemoveLink(g.u16CurrentGroupID, item);
  T_NAV_GROUP_bEnterRoute(g.u16CurrentGroupID, g.u16HighlightIndex);
}

// What happens depends on the item and on where it is shown: a group or route is opened, a
// waypoint inside the edited route brings up its menu, and a waypoint anywhere else is linked into
// the edited route.
void T_NAV_GROUP_vEditRouteRight(U16 u16Item) {
  LOCK lock;
  const U16 edited = g.u16CurrentEditGroupID;
  ROUTE* r = s_pRoute(edited);
  if (NAV_bIsGroupLink(u16Item) || NAV_bIsRouteLink(u16Item)) {
    T_NAV_GROUP_vOpenDirectory(0);
    s_vGood();
    return;
  }
  if (!NAV_bIsWaypointLink(u16Item) || r == nullptr || !T_NAV_GROUP_bItemExists(u16Item)) {
    s_vBad();
    return;
  }
  // Comes before the test for a full route, so that the menu, and with it the removal of points,
  // can still be reached when no more fit.
  if (g.u16CurrentGroupID == edited) {
    if (T_NAV_GROUP_bOpenRouteEditMenu()) {
      s_vGood();
    } else {
      s_vBad();
    }
    return;
  }
  // The bank is checked first because the table read here holds bank 0 only; the slot of an item
  // from another bank would hit an unrelated entry.
  const bool mob = NAV_u32Bank(u16Item) == 0 && T_NAV_TWR_pBank0()[NAV_u32Slot(u16Item)].u8Status == NAV_KIND_MOB;
  if (s_u32Count(r) >= NAV_MAX_ROUTE_POINTS || mob) {
    s_vBad();
    return;
  }
  char name[64] = {}, route[48] = {};
  T_NAV_GROUP_bItemName(u16Item, name, sizeof name);
  const U32 slot = s_u32Slot(edited);
  T_NAV_bStoreOldRoute(slot);
  U16 local = u16Item;
  // A waypoint of another bank is copied into bank 0 and the route links the copy. 0xFFFF means
  // that no copy was made, and the link is then not attempted.
  if (NAV_u32Bank(u16Item) != 0) local = T_NAV_TWR_u16CopyLocal(u16Item);
  const bool added = local != 0xFFFF && T_NAV_GROUP_DATA_bRouteAddLink(edited, local) != FALSE;
  s_vRouteName(T_NAV_pGetRoute(slot), route, sizeof route);
  const bool wide = s_bWide();
  std::memset(s_aNote, 0, sizeof s_aNote);
  NAV_GROUP_vCopyText(s_aNote, sizeof s_aNote, s_tx(s_txtWaypoint));
  NAV_GROUP_vAppendAscii(s_aNote, sizeof s_aNote, " ", wide);
  NAV_GROUP_vAppendText(s_aNote, sizeof s_aNote, name);
  NAV_GROUP_vAppendAscii(s_aNote, sizeof s_aNote, " ", wide);
  if (added) {
    NAV_GROUP_vAppendText(s_aNote, sizeof s_aNote, s_tx(s_txtAddedToRoute));
    NAV_GROUP_vAppendAscii(s_aNote, sizeof s_aNote, " ", wide);
    NAV_GROUP_vAppendText(s_aNote, sizeof s_aNote, route);
  } else {
    NAV_GROUP_vAppendText(s_aNote, sizeof s_aNote, s_tx(s_txtLastAdded));
  }
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_aNote, 2);
  if (added) {
    s_vGood();
  } else {
    s_vBad();
  }
}

void T_NAV_GROUP_vRouteEditTexts(BOOLEAN bReorder) {
  LOCK lock;
  if (bReorder) {
    NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtReorderNote));
    NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_tx(s_txtOptions));
  } else {
    // An edited route that no longer exists is allowed: s_vRouteName then leaves the name empty.
    s_vEditTexts(s_pRoute(g.u16CurrentEditGroupID));
  }
}

// Ends the move of a point and returns to editing. Nothing is saved or undone here, since each
// step of the move has already changed the stored route.
void T_NAV_GROUP_vRouteEditPlace(void) {
  LOCK lock;
  s_vEditTexts(s_pRoute(g.u16CurrentEditGroupID));
  g.GroupMgrMode = MODE_EDIT_ROUTE;
  s_vGood();
}

void T_NAV_GROUP_vEditRouteDone(void) {
  LOCK lock;
  const U32 s = s_u32Slot(g.u16CurrentEditGroupID);
  ROUTE* r = s_pRoute(g.u16CurrentEditGroupID);
  if (r != nullptr) {
    // The edits already stand in the stored route. It is saved from a copy, so the record passed
    // in is separate from the slot being written.
    ROUTE record = *r;
    T_NAV_bSaveRoute(s, &record, FALSE);
  }
  s_vForgetBackups();
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.InputState = STATE_ITEM_LIST;
  s_vReenter(NAV_GROUP_NO_ITEM);
  // The listing was entered without an item to highlight, so the first row is taken, provided
  // there is one.
  if (g.u16ShowItemsCount > 0) g.u16HighlightIndex = 0;
  s_vGood();
}

// Undoes an edit in two independent steps: the backup is written over the edited route if that
// route still exists, and a route created by this edit is unlinked and deleted. Then a directory
// that still exists is shown.
void T_NAV_GROUP_vDiscardRouteEdit(void) {
  LOCK lock;
  const U32 s = s_u32Slot(s_u16RouteIndexBackupForEdit);
  if (s_pRoute(s_u16RouteIndexBackupForEdit) != nullptr) {
    T_NAV_bStoreOldRoute(s);
    ROUTE record = s_RouteBackupForEdit;
    T_NAV_bSaveRoute(s, &record, FALSE);
  }
  const U16 created = s_u16RouteIndexBackupForDelete;
  const U32 cs = s_u32Slot(created);
  if (cs != 0xFFFF) {
    // The link comes out before the route is deleted, so the group does not keep a link to an
    // empty slot.
    if (s_u16NewAddedItemParentGroupID != NAV_GROUP_NO_ITEM)
      T_NAV_GROUP_DATA_bRemoveLink(s_u16NewAddedItemParentGroupID, created);
    T_NAV_bDeleteRoute(cs, FALSE);
  }
  g.InputState = STATE_ITEM_LIST;
  // When the shown directory is the route just deleted, it cannot be listed again, so the group
  // that held it is entered instead.
  if (cs != 0xFFFF && g.u16CurrentGroupID == created && NAV_bIsGroupLink(s_u16NewAddedItemParentGroupID)) {
    T_NAV_GROUP_bEnterGroup(s_u16NewAddedItemParentGroupID, NAV_GROUP_NO_ITEM);
  } else {
    s_vReenter(s_u16Highlighted());
  }
  // Comes last because it releases the hold on removed points. Released before the old route is
  // written back, a point taken out in this edit could be deleted although the restored route
  // needs it.
  s_vForgetBackups();
}

// ---------------------------------------------------------------- copy across the sharing boundary
U16 T_NAV_GROUP_u16CopyRouteContent(const ROUTE* pRoute) {
  if (pRoute == nullptr) return NAV_GROUP_NO_ITEM;
  LOCK lock;
  ROUTE record = *pRoute;
  // Emptied and filled again point by point, since each point may be replaced by a counterpart or
  // left out.
  record.nCount = 0;
  std::memset(record.anWaypoint, 0, sizeof record.anWaypoint);
  const U32 n = s_u32Count(pRoute);
  for (U32 i = 0; i < n; i++) {
    const U16 w = pRoute->anWaypoint[i];
    // Points that no longer exist are skipped and the rest move up: A, a deleted point and C give
    // a copy with A and C.
    if (!NAV_bIsWaypointLink(w) || !T_NAV_GROUP_bItemExists(w)) continue;
    U16 use = w;
    // Only bank 0 waypoints whose sharing flag differs from the route's are converted; the others
    // are linked as they are. The id serves directly as the table index here.
    if (NAV_u32Bank(w) == 0 && T_NAV_TWR_pBank0()[w].bWpNotShared != pRoute->bRtNotShared) {
      WAYPOINT copy = T_NAV_TWR_pBank0()[w];
      copy.bWpNotShared = pRoute->bRtNotShared;
      // An equal waypoint that already has the wanted flag is used again, so repeated conversions
      // do not pile up duplicates.
      use = T_NAV_GROUP_u16FindEqualWaypoint(&copy);
      if (use == 0xFFFF) use = T_NAV_nAddWaypoint(&copy, FALSE);
      // Gives up before the route is added, so no route with part of its points is stored; the
      // caller sees NAV_GROUP_NO_ITEM and keeps the old link.
      if (use == 0xFFFF) return NAV_GROUP_NO_ITEM;
    }
    record.anWaypoint[record.nCount] = use;
    record.nCount = record.nCount + 1;
  }
  const U16 slot = T_NAV_nAddRoute(&record);
  if (slot == 0xFFFF || slot >= NAV_MAX_ROUTES) return NAV_GROUP_NO_ITEM;
  return static_cast<U16>(ROUTE_LINK | slot);
}

U16 T_NAV_GROUP_u16RouteBackupForEdit(void) { return s_u16RouteIndexBackupForEdit; }
U16 T_NAV_GROUP_u16RouteBackupForDelete(void) { return s_u16RouteIndexBackupForDelete; }
// Drops the edit state without writing the backup back: the stored route keeps the changes made so
// far.
void T_NAV_GROUP_vResetRouteState(void) {
  s_vForgetBackups();
  s_RouteBackupForEdit = ROUTE{};
  s_bNewRouteCreated = FALSE;
}
