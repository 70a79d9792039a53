// The waypoint settings form and the mark icon pickers.
#include "nav/manager/t_nav_group_wpt.h"

#include <cstring>

#include "base/layer_id.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_twr.h"
#include "board/navmath/u_nav_position.h"
#include "engine/nv/nv_math.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_route.h"
#include "nav/store/t_nav_twr_shared.h"
#include "ui/info/t_info_format.h"
#include <ctime>
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"

namespace {

// Runs the waypoint forms: default settings, the icon pickers for a new mark, editing, creating
// and copying a waypoint, and setting icons on a multi-selection. An opener fills static rows and
// a window, the update hook gathers the rows into a record, and the save hook writes that record
// to the database or the waypoint store. Settings, pickers and selection forms share s_aRows and
// s_Window; edit, create and save-as share s_aWptRows, s_WptWindow and s_WptRecord. Forms shown
// without the manager window also register their own keys and layer.
NAV_GROUP_MANAGER& g = g_NavGroup;

// Icon numbers in the order in which the rows offer them. A row stores the position in its list,
// not the icon: position 2 of the fish list is icon 53. An icon may appear in more than one list,
// as 11 does.
const U16 s_aEnvironment[] = {4, 27, 12, 13, 64, 39, 57, 41, 62, 11, 44, 61, 68, 45, 50, 43};
const U16 s_aFish[] = {3, 32, 53, 67, 63, 56, 60, 49, 48};
const U16 s_aRecreation[] = {8, 15, 55, 33, 69, 65, 54};
const U16 s_aNavigation[] = {6, 7, 20, 70, 5, 1, 17, 18, 19, 36, 35, 38, 47, 34, 29, 28, 71};
const U16 s_aSupplies[] = {16, 10, 14, 25, 26};
const U16 s_aAlerts[] = {9, 11, 51, 52, 30, 58};
const U16 s_aGeometry[] = {0, 21, 2, 40, 22, 23, 24};
const U16 s_aIceFishing[] = {82, 31, 37, 46, 66, 81, 80, 78, 79, 42, 75, 76, 74, 73, 72, 77};
// A list in which position and icon number are equal. Preselecting an icon in the full list relies
// on this.
struct ALL_ICONS {
  U16 ids[83];
  constexpr ALL_ICONS() : ids() {
    for (U16 i = 0; i < 83; i++) ids[i] = i;
  }
};
constexpr ALL_ICONS s_All{};
struct CATEGORY {
  const U16* ids;
  U16 count;
};
// The order must match s_StringListIconCategory, because one index selects both the text and the
// list. The counts are written by hand and must follow the arrays: too large a count would let a
// row read past its list.
const CATEGORY s_aCategories[NAV_ICON_CATEGORIES] = {
    {s_All.ids, 83}, {s_aEnvironment, 16}, {s_aFish, 9},     {s_aRecreation, 7},  {s_aNavigation, 17},
    {s_aSupplies, 5}, {s_aAlerts, 6},       {s_aGeometry, 7}, {s_aIceFishing, 16},
};

NAV_GROUP_TEXT s_txtAll = U_WSTRING_ENGLISH_TEXTS("All");
NAV_GROUP_TEXT s_txtEnvironment = U_WSTRING_ENGLISH_TEXTS("Environment");
NAV_GROUP_TEXT s_txtFish = U_WSTRING_ENGLISH_TEXTS("Fish");
NAV_GROUP_TEXT s_txtRecreation = U_WSTRING_ENGLISH_TEXTS("Recreation");
NAV_GROUP_TEXT s_txtNavigation = U_WSTRING_ENGLISH_TEXTS("Navigation");
NAV_GROUP_TEXT s_txtSupplies = U_WSTRING_ENGLISH_TEXTS("Supplies");
NAV_GROUP_TEXT s_txtAlerts = U_WSTRING_ENGLISH_TEXTS("Alerts");
NAV_GROUP_TEXT s_txtGeometry = U_WSTRING_ENGLISH_TEXTS("Geometry");
NAV_GROUP_TEXT s_txtIceFishing = U_WSTRING_ENGLISH_TEXTS("Ice Fishing");
DB_TEXT_TABLE s_StringListIconCategory[NAV_ICON_CATEGORIES] = {
    s_txtAll, s_txtEnvironment, s_txtFish, s_txtRecreation, s_txtNavigation,
    s_txtSupplies, s_txtAlerts, s_txtGeometry, s_txtIceFishing};
NAV_GROUP_TEXT s_txtDefault = U_WSTRING_ENGLISH_TEXTS("Default");
NAV_GROUP_TEXT s_txtSelect = U_WSTRING_ENGLISH_TEXTS("Select");
// Entry 0 and entry 1 match the 0 and 1 kept in s_u8TurnOnSelectionForMark, which the row edits
// directly.
DB_TEXT_TABLE s_aNewIconChoice[2] = {s_txtDefault, s_txtSelect};

NAV_GROUP_TEXT s_txtSettingsTitle = U_WSTRING_ENGLISH_TEXTS("Waypoint Settings");
NAV_GROUP_TEXT s_txtPickerTitle = U_WSTRING_ENGLISH_TEXTS("New Waypoint Icon");
NAV_GROUP_TEXT s_txtIconCategory = U_WSTRING_ENGLISH_TEXTS("Icon Category");
NAV_GROUP_TEXT s_txtDefaultIcon = U_WSTRING_ENGLISH_TEXTS("Default waypoint icon");
NAV_GROUP_TEXT s_txtNewIcon = U_WSTRING_ENGLISH_TEXTS("New Waypoint Icon");
NAV_GROUP_TEXT s_txtIcon = U_WSTRING_ENGLISH_TEXTS("Icon");
NAV_GROUP_TEXT s_txtSave = U_WSTRING_ENGLISH_TEXTS("Save");

struct WAYPOINT_SETTINGS {
  U8 u8DefaultWaypointIcon;
  BOOLEAN s_bTurnOnSelection;
};

U8 s_u8DefaultWaypointIcon = 0;
U8 s_u8TurnOnSelectionForMark = 0;  // the third row edits it directly
// The position taken when a picker opens; saving the picker uses it for the mark.
POINT posSavedBeforeMark = {};
U8 s_u8Category = 0, s_u8IconIndex = 0;
WAYPOINT_SETTINGS s_SettingsRecord = {};
U8 s_u8PickedIcon = 0;
// Four rows of the settings form and the empty row that ends them.
EDIT_FIELD s_aRows[5];
POPUP_EDIT_WINDOW s_Window;

constexpr U32 KEYS_ALL_BUT_CURSOR = 0xFFEF;

// The navigation data held for a scope.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }

// "SWDI" read; an invalid or absent value is 0 and written back as 0.
U8 s_u8DefaultIcon(void) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &v, &bValid, nullptr) || !bValid) {
    H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, 2);
    v = 0;
  }
  // A stored number above 255 becomes 0 instead of being cut to its low byte, which would turn 261
  // into icon 5.
  return v <= 0xFF ? static_cast<U8>(v) : 0;
}

// The keys and the layer of a form opened without the manager window; mode 7, the good click.
void s_vTakeKeysAndLayer(bool bClick = true) {
  // The cursor key is left out of the first set because it is registered separately with different
  // options. The lock is taken just for the state change at the end.
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEYS_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                     REGISTER_DIALOG_BOX);
  NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  T_NAV_GROUP_vNameDrawLocks();
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_GROUP_vWaypointSettingsRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                  nullptr, nullptr, nullptr);
  LOCK lock;
  g.InputState = STATE_ITEM_LIST;
  g.GroupMgrMode = MODE_WAYPOINTSETTINGS;
  if (bClick) s_vGood();
}

void s_vOpen(DB_TEXT_TABLE title, S32 s32Height, void* pRecord, BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*),
             void (*pSave)(void*, U32), void (*pDestroy)(void)) {
  // Clears hooks of the previous form, so a caller that wants a cancel function sets it after this
  // call.
  s_Window = POPUP_EDIT_WINDOW{};
  s_Window.window.strTitle = title;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  // Centred to the right of the origin: with origin 0 and height 256 the anchor is (307, 172).
  s_Window.window.ptAnchor = POINT{o + (1024 - 410 - o) / 2, (600 - s32Height) / 2};
  s_Window.window.nWidth = 410;
  s_Window.window.nHeight = s32Height;
  s_Window.window.pDestoryFunc = pDestroy;
  s_Window.pEditFields = s_aRows;
  s_Window.pUpdateDataFunc = pUpdate;
  s_Window.pSaveFunc = pSave;
  s_Window.pData = pRecord;
  // These forms belong to no single item, so no link is stored; their save functions ignore the
  // index.
  s_Window.u32Index = NAV_GROUP_NO_ITEM;
  T_NAV_GROUP_vOpenEditWindow(&s_Window);
}

// The two icon rows (category, icon) preselecting u8Icon in the All list.
void s_vIconRows(S16 s16Percent) {
  // Resets both choices to the first entry of the full list. A caller that wants another icon
  // selected sets s_u8IconIndex afterwards; the row points at that byte, so the change shows
  // without rebuilding it.
  s_u8Category = 0;
  s_u8IconIndex = 0;
  s_aRows[0] = EDIT_FIELD{s_txtIconCategory, 0, EDIT_TYPE_STRING_LIST, 1, reinterpret_cast<char*>(&s_u8Category), nullptr,
                          s16Percent, FALSE, T_NAV_GROUP_vEditIconCategoryChange, s_StringListIconCategory,
                          NAV_ICON_CATEGORIES, FALSE};
  s_aRows[1] = EDIT_FIELD{s_txtIcon, -1, EDIT_TYPE_ICON_ARRAY, 1, reinterpret_cast<char*>(&s_u8IconIndex), nullptr,
                          s16Percent, FALSE, nullptr, s_All.ids, 83, FALSE};
}

// The icon the 'A' row shows.
U8 s_u8RowIcon(const EDIT_FIELD& f) {
  // Turns a list position into an icon number: with the fish list, position 2 gives 53. A position
  // beyond the list falls back to its first entry, and a row without a list gives icon 0.
  const U16* ids = static_cast<const U16*>(f.pDisplayList);
  const U8 index = f.value_string != nullptr ? static_cast<U8>(f.value_string[0]) : 0;
  if (ids == nullptr || f.nDisplayList == 0) return 0;
  return static_cast<U8>(ids[index < f.nDisplayList ? index : 0]);
}

// Expects the row order of the settings form, with the icon in row 1. The third row has already
// changed its static byte, so that is read instead of the row.
BOOLEAN s_bUpdateSettings(POPUP_EDIT_WINDOW* pWindow) {
  auto* rec = static_cast<WAYPOINT_SETTINGS*>(pWindow->pData);
  rec->u8DefaultWaypointIcon = s_u8RowIcon(pWindow->pEditFields[1]);
  rec->s_bTurnOnSelection = s_u8TurnOnSelectionForMark != 0 ? TRUE : FALSE;
  return TRUE;
}
// Updates the values in memory and in the database together, then has the hide status worked out
// again.
void s_vSaveSettings(void* pRecord, U32) {
  const auto* rec = static_cast<const WAYPOINT_SETTINGS*>(pRecord);
  s_u8DefaultWaypointIcon = rec->u8DefaultWaypointIcon;
  s_u8TurnOnSelectionForMark = rec->s_bTurnOnSelection ? 1 : 0;
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), s_u8DefaultWaypointIcon, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("STOS"), rec->s_bTurnOnSelection, 2);
  T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN s_bUpdateIcon(POPUP_EDIT_WINDOW* pWindow) {
  *static_cast<U8*>(pWindow->pData) = s_u8RowIcon(pWindow->pEditFields[1]);
  return TRUE;
}
// The flag for the model updates is switched on around the mark alone and must be switched off
// again right after it. The mark is made at the position saved when the picker opened, not where
// the cursor is by now.
void s_vSaveIcon(void* pRecord, U32) {
  const U8 icon = *static_cast<const U8*>(pRecord);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  T_NAV_vHandleNamedMarkWithoutUpdatingPos(nullptr, icon, &posSavedBeforeMark, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
  posSavedBeforeMark = POINT{};
}

void s_vPicker(BOOLEAN bVessel) {
  log_me("[%d]%s: in here\n", __LINE__, __func__);
  posSavedBeforeMark = POINT{};
  // Done before keys and layer are taken, so a failure leaves nothing registered and no form open.
  if (!T_NAV_vGetPosBeforeMark(&posSavedBeforeMark, bVessel)) return;  // the bad click is given there
  s_vTakeKeysAndLayer();
  LOCK lock;
  s_vIconRows(60);
  // Must follow s_vIconRows, which sets the index to 0.
  s_u8IconIndex = T_NAV_GROUP_u8IconIndex(s_u8DefaultIcon());
  s_aRows[2] = EDIT_FIELD{s_txtSave, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[3] = EDIT_FIELD{};
  s_u8PickedIcon = 0;
  s_vOpen(s_txtPickerTitle, 202, &s_u8PickedIcon, s_bUpdateIcon, s_vSaveIcon, T_NAV_GROUP_vExitDialog);
  T_NAV_GROUP_vSetMarkFlag(TRUE);
}

}  // namespace

// An unknown category falls back to the full list, so the returned pointer can be used without a
// check. The count is optional.
const U16* T_NAV_GROUP_pIconCategory(U32 u32Category, U16* pu16Count) {
  const CATEGORY& c = s_aCategories[u32Category < NAV_ICON_CATEGORIES ? u32Category : 0];
  if (pu16Count != nullptr) *pu16Count = c.count;
  return c.ids;
}

// The full list holds each icon at its own number, so icon 53 is position 53; numbers from 83 up
// select the first entry.
U8 T_NAV_GROUP_u8IconIndex(U8 u8Icon) { return u8Icon < 83 ? u8Icon : 0; }

// Looks for a category row directly followed by an icon row instead of using fixed positions,
// because the pair sits in rows 0 and 1 of the settings form but in rows 1 and 2 of the edit form.
void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pEditFields == nullptr) return;
  // Stops at the nameless end row and keeps i + 1 inside the row limit, as two rows are read per
  // step.
  for (U32 i = 0; i + 1 < EDIT_MAX_ROWS && pWindow->pEditFields[i + 1].name != nullptr; i++) {
    EDIT_FIELD& list = pWindow->pEditFields[i];
    EDIT_FIELD& icons = pWindow->pEditFields[i + 1];
    if (list.type != EDIT_TYPE_STRING_LIST || icons.type != EDIT_TYPE_ICON_ARRAY) continue;
    const U8 category = list.value_string != nullptr ? static_cast<U8>(list.value_string[0]) : 0;
    U16 n = 0;
    icons.pDisplayList = T_NAV_GROUP_pIconCategory(category, &n);
    icons.nDisplayList = n;
    // The old position may not exist in the new list: position 40 of the full list has no
    // counterpart among the five supplies.
    if (icons.value_string != nullptr) icons.value_string[0] = 0;
    return;
  }
}

// Loads both settings from the database into the bytes the rows edit, then opens the form. Works
// inside the manager window as well as alone.
void T_NAV_GROUP_vEditWaypointSettingsDiag(void) {
  LOCK lock;
  s_u8DefaultWaypointIcon = s_u8DefaultIcon();
  s_vIconRows(0);
  // The shared row builder labels the row for a picker; here it stands for the default icon.
  s_aRows[1].name = s_txtDefaultIcon;
  s_u8IconIndex = T_NAV_GROUP_u8IconIndex(s_u8DefaultWaypointIcon);
  BOOLEAN bStos = FALSE, bValid = FALSE;
  // An absent or invalid setting is written back as FALSE, so the database holds a valid value
  // from then on.
  if (!H_DATABASE_bFetchBoolean(FCID("STOS"), &bStos, &bValid, nullptr) || !bValid) {
    H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, 2);
    bStos = FALSE;
  }
  s_u8TurnOnSelectionForMark = bStos ? 1 : 0;
  s_aRows[2] = EDIT_FIELD{s_txtNewIcon, -1, EDIT_TYPE_STRING_LIST, 1, reinterpret_cast<char*>(&s_u8TurnOnSelectionForMark),
                          nullptr, 0, FALSE, nullptr, s_aNewIconChoice, 2, FALSE};
  s_aRows[3] = EDIT_FIELD{s_txtSave, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[4] = EDIT_FIELD{};
  s_SettingsRecord = WAYPOINT_SETTINGS{};
  // The exit function is attached just when the manager window is not up; inside the manager,
  // closing the form must not end the dialog.
  s_vOpen(s_txtSettingsTitle, 256, &s_SettingsRecord, s_bUpdateSettings, s_vSaveSettings,
          g.bWPMWindowUp ? nullptr : T_NAV_GROUP_vExitDialog);
}

// Claims keys and layer first and then fills the form they serve; the good click is given during
// the first step.
void T_NAV_GROUP_vWaypointSettings_Setup(void) {
  s_vTakeKeysAndLayer();
  T_NAV_GROUP_vEditWaypointSettingsDiag();
}

void T_NAV_GROUP_vSelectWaypointIconForMark(void) { s_vPicker(FALSE); }
void T_NAV_GROUP_vSelectWaypointIconForVesselMark(void) { s_vPicker(TRUE); }

// Serves the settings form, the pickers and a waypoint form opened alone, as it draws whatever
// popup is active.
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  LOCK lock;
  if (g.pPopupWindow != nullptr && g.pPopupWindow->bActive && g.pPopupWindow->pDrawFunc != nullptr)
    g.pPopupWindow->pDrawFunc(g.pPopupWindow, pBitmap);
}

// ---------------------------------------------------------------- editing and creating a waypoint
namespace {

NAV_GROUP_TEXT s_txtEditWaypoint = U_WSTRING_ENGLISH_TEXTS("Edit Waypoint");
NAV_GROUP_TEXT s_txtCreateWaypoint = U_WSTRING_ENGLISH_TEXTS("Create New Waypoint");
NAV_GROUP_TEXT s_txtName = U_WSTRING_ENGLISH_TEXTS("Name");
NAV_GROUP_TEXT s_txtVisibility = U_WSTRING_ENGLISH_TEXTS("Visibility");
NAV_GROUP_TEXT s_txtLatitude = U_WSTRING_ENGLISH_TEXTS("Latitude");
NAV_GROUP_TEXT s_txtLongitude = U_WSTRING_ENGLISH_TEXTS("Longitude");
NAV_GROUP_TEXT s_txtHidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
NAV_GROUP_TEXT s_txtVisible = U_WSTRING_ENGLISH_TEXTS("Visible");
NAV_GROUP_TEXT s_txtCreated = U_WSTRING_ENGLISH_TEXTS("Created");
NAV_GROUP_TEXT s_txtInUse = U_WSTRING_ENGLISH_TEXTS("The selected data is in use and cannot be edited");
NAV_GROUP_TEXT s_txtInvalidLongitude = U_WSTRING_ENGLISH_TEXTS("Invalid Longitude");
NAV_GROUP_TEXT Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
NAV_GROUP_TEXT Out_Of_Waypoint_Memory = U_WSTRING_ENGLISH_TEXTS("No more waypoints can be saved. Out of waypoint memory.");
DB_TEXT_TABLE s_aVisibility[2] = {s_txtHidden, s_txtVisible};
// A one-entry list: position 0 stands for the man-overboard icon, so its row must start at 0.
const U16 s_aMobOnly[] = {NAV_ICON_MOB};

constexpr U32 POS_BYTES = 80;
char s_aWptName[2 * 12 + 4];
char s_aLat[POS_BYTES], s_aLon[POS_BYTES];
// The position texts as they were when the form opened. The update hook compares them with the
// rows to see whether the position was edited.
char s_strOriginWpLat[64], s_strOriginWpLon[64];
// s_eFormat replaces these masks to suit the chosen position format, so it has to run before the
// rows take the pointers.
const char* s_pLatMask = "S 79 59 999 ";
const char* s_pLonMask = "W 199 59 999 ";
U8 s_u8WptCategory = 0, s_u8WptIcon = 0, s_u8WptVisible = 1;
WAYPOINT s_WptRecord = {};
EDIT_FIELD s_aWptRows[8];
POPUP_EDIT_WINDOW s_WptWindow;
char s_aWptFooter[96];
const char* s_apWptFooter[2] = {s_aWptFooter, nullptr};

bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }
// In these languages a name starts with a two-byte marker and uses a mixed row kind, on top of
// being 16-bit text.
bool s_bCjk(void) {
  const int l = nCurrentLanguage();
  return l == LANGUAGE_KOREAN || l == LANGUAGE_SIMPLIFIED_CHINESE || l == LANGUAGE_TRADITIONAL_CHINESE;
}
// Besides returning the format it sets the two input masks to match, so texts and masks come from
// the same setting. Values other than 5, 6 and 7 give degrees and minutes and leave the masks as
// they were.
NAV_FORMAT_ENUM s_eFormat(void) {
  U32 f = 6;
  H_DATABASE_bFetchU32(FCID("SIPF"), &f, nullptr, nullptr);
  if (f == 5) {
    s_pLatMask = "S 79 99999 ";
    s_pLonMask = "W 199 99999 ";
  } else if (f == 6) {
    s_pLatMask = "S 79 59 999 ";
    s_pLonMask = "W 199 59 999 ";
  } else if (f == 7) {
    s_pLatMask = "S 79 59 99 ";
    s_pLonMask = "W 199 59 99 ";
  }
  return f == 5 ? F_DD_DDDDD : f == 7 ? F_DD_MM_SS : F_DD_MM_MMM;
}
// The length of a text in characters within its buffer.
U16 s_u16Chars(const char* p, U32 u32Bytes) { return static_cast<U16>(NAV_GROUP_u32TextChars(p, u32Bytes, s_bWide())); }

void s_vFooter(U32 u32DateTime) {
  char sTime[64] = {}, sDate[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, sTime, sDate, nullptr);
  const bool wide = s_bWide();
  std::memset(s_aWptFooter, 0, sizeof s_aWptFooter);
  NAV_GROUP_vCopyText(s_aWptFooter, sizeof s_aWptFooter, s_tx(s_txtCreated));
  NAV_GROUP_vAppendAscii(s_aWptFooter, sizeof s_aWptFooter, ": ", wide);
  NAV_GROUP_vAppendText(s_aWptFooter, sizeof s_aWptFooter, sDate);
  NAV_GROUP_vAppendAscii(s_aWptFooter, sizeof s_aWptFooter, " ", wide);
  NAV_GROUP_vAppendText(s_aWptFooter, sizeof s_aWptFooter, sTime);
}

// The position texts of a point in the current format and language.
void s_vFormatPoint(POINT pt) {
  // Called first because it also switches the masks that s_vWptRows uses for these texts.
  const NAV_FORMAT_ENUM f = s_eFormat();
  POSITION pos = {};
  nv_MeterToDegr(&pt, &pos);
  std::memset(s_aLat, 0, sizeof s_aLat);
  std::memset(s_aLon, 0, sizeof s_aLon);
  const U32 lang = static_cast<U32>(nCurrentLanguage());
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, s_aLat, f, lang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, s_aLon, f, lang, IPS_SPACE);
}

// The rows of the edit and create forms over the record and the buffers.
void s_vWptRows(bool bMob) {
  // The position rows take their length from the texts in s_aLat and s_aLon, so s_vFormatPoint has
  // to run before this when they are shown. With bMob set, rows 1 to 5 are built disabled and the
  // name stays editable.
  const bool wide = s_bWide(), cjk = s_bCjk();
  const GROUP_MGR_EDIT_TYPE nameKind = cjk ? EDIT_TYPE_MIXED_CHAR : wide ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR;
  const BOOLEAN dis = static_cast<BOOLEAN>(bMob ? 1 : 0);
  const GROUP_MGR_EDIT_TYPE posKind = wide ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR;
  // In the mixed kind the first of the six positions is the marker and five are left for text, the
  // same as in the other 16-bit languages; 8-bit names have 11.
  s_aWptRows[0] = EDIT_FIELD{s_txtName, 0, nameKind, static_cast<U16>(cjk ? 6 : wide ? 5 : 11), s_aWptName,
                             cjk ? "MUUUUU" : wide ? "UUUUU" : "CCCCCCCCCCC", 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aWptRows[1] = EDIT_FIELD{s_txtIconCategory, -1, EDIT_TYPE_STRING_LIST, 1, reinterpret_cast<char*>(&s_u8WptCategory),
                             nullptr, 0, FALSE, T_NAV_GROUP_vEditIconCategoryChange, s_StringListIconCategory,
                             NAV_ICON_CATEGORIES, dis};
  s_aWptRows[2] = EDIT_FIELD{s_txtIcon, -1, EDIT_TYPE_ICON_ARRAY, 1, reinterpret_cast<char*>(&s_u8WptIcon), nullptr, 0,
                             FALSE, nullptr, bMob ? s_aMobOnly : s_All.ids, static_cast<U16>(bMob ? 1 : 83),
                             dis};
  s_aWptRows[3] = EDIT_FIELD{s_txtVisibility, -1, EDIT_TYPE_STRING_LIST, 1, reinterpret_cast<char*>(&s_u8WptVisible),
                             nullptr, 0, FALSE, nullptr, s_aVisibility, 2, dis};
  s_aWptRows[4] = EDIT_FIELD{s_txtLatitude, -1, posKind, s_u16Chars(s_aLat, sizeof s_aLat), s_aLat, s_pLatMask, 0,
                             FALSE, nullptr, nullptr, 0, dis};
  s_aWptRows[5] = EDIT_FIELD{s_txtLongitude, -1, posKind, s_u16Chars(s_aLon, sizeof s_aLon), s_aLon, s_pLonMask, 0,
                             FALSE, nullptr, nullptr, 0, dis};
  s_aWptRows[6] = EDIT_FIELD{s_txtSave, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aWptRows[7] = EDIT_FIELD{};
}

void s_vOpenWpt(DB_TEXT_TABLE title, U32 u32Link) {
  s_WptWindow = POPUP_EDIT_WINDOW{};
  s_WptWindow.window.strTitle = title;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  // With origin 0 the anchor is (307, 71): the 143 lines left over are halved and rounded down.
  s_WptWindow.window.ptAnchor = POINT{o + (1024 - 410 - o) / 2, (600 - 457) / 2};
  s_WptWindow.window.nWidth = 410;
  s_WptWindow.window.nHeight = 457;
  s_WptWindow.window.ppStrFooter = s_apWptFooter;
  s_WptWindow.pEditFields = s_aWptRows;
  s_WptWindow.pUpdateDataFunc = T_NAV_GROUP_vUpdateEditDataWaypoint;
  s_WptWindow.pSaveFunc = T_NAV_GROUP_vSaveWaypoint;
  s_WptWindow.pData = &s_WptRecord;
  // NAV_GROUP_NO_ITEM here means a new waypoint; another value is the link of the one being
  // edited.
  s_WptWindow.u32Index = u32Link;
  T_NAV_GROUP_vOpenEditWindow(&s_WptWindow);
}

U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}

// The manager shows a group or route (not a form opened from the navigation task).
bool s_bShowsDirectory(void) { return NAV_bIsGroupLink(g.u16CurrentGroupID) || NAV_bIsRouteLink(g.u16CurrentGroupID); }

// Compares the lengths first and then just the characters in use, so leftovers behind a terminator
// do not count as a difference. u32Bytes must fit the smaller of the two buffers.
bool s_bSameText(const char* a, const char* b, U32 u32Bytes) {
  const bool wide = s_bWide();
  const U32 la = NAV_GROUP_u32TextChars(a, u32Bytes, wide), lb = NAV_GROUP_u32TextChars(b, u32Bytes, wide);
  return la == lb && std::memcmp(a, b, la * (wide ? 2 : 1)) == 0;
}

}  // namespace

// Fills the record from the rows and then checks name and position. A refusal can leave the record
// partly updated, but the stored waypoint is untouched because just the save hook writes it.
BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr) return FALSE;
  auto* rec = static_cast<WAYPOINT*>(pWindow->pData);
  const bool wide = s_bWide();
  NAV_GROUP_vTextToField(rec->sName, sizeof rec->sName, s_aWptName, sizeof s_aWptName, wide);
  NAV_GROUP_vTrimTrailingBlanks(rec->sName, sizeof rec->sName, wide);
  const EDIT_FIELD& icons = pWindow->pEditFields[2];
  rec->u8Icon = s_u8RowIcon(icons);
  rec->bHide = s_u8WptVisible == 0 ? 1 : 0;
  const U8* n = reinterpret_cast<const U8*>(rec->sName);
  // Trimming keeps the first character, so a name of blanks shrinks to a single one, which is
  // refused here. In the 16-bit form that blank is the byte pair 0x00 0x20.
  if (NAV_GROUP_u32TextChars(rec->sName, sizeof rec->sName, wide) == 1 && (wide ? (n[0] == 0 && n[1] == ' ') : n[0] == ' '))
    return FALSE;  // a lone blank
  // Returns before parsing, so an untouched waypoint keeps its exact stored position instead of
  // one rounded to the digits shown. For a new waypoint the saved texts are empty, so its position
  // is parsed from the rows.
  if (s_bSameText(s_aLat, s_strOriginWpLat, sizeof s_strOriginWpLat) &&
      s_bSameText(s_aLon, s_strOriginWpLon, sizeof s_strOriginWpLon))
    return TRUE;  // the position untouched
  const NAV_FORMAT_ENUM f = s_eFormat();
  const U32 lang = static_cast<U32>(nCurrentLanguage());
  POSITION pos = {};
  // Written as a negated range so that a value that is not a number is refused too. A bad latitude
  // is refused without a message; a bad longitude shows one.
  if (!U_NAV_bParsePosition(D_POSITION_LAT, s_aLat, &pos.lat, f, lang) || !(pos.lat >= -80.0 && pos.lat <= 80.0))
    return FALSE;
  if (!U_NAV_bParsePosition(D_POSITION_LON, s_aLon, &pos.lon, f, lang) || !(pos.lon >= -180.0 && pos.lon <= 180.0)) {
    T_NAV_vSetNavUIError(s_txtInvalidLongitude);
    return FALSE;
  }
  POINT pt = {};
  nv_DegrToMeter(&pos, &pt);
  rec->pt = pt;
  return TRUE;
}

// The link selects the path: NAV_GROUP_NO_ITEM adds a waypoint, and a bank 0 waypoint link updates
// that slot. Another link writes nothing and just returns the manager to its list.
void T_NAV_GROUP_vSaveWaypoint(void* pRecord, U32 u32Link) {
  auto* rec = static_cast<WAYPOINT*>(pRecord);
  if (rec == nullptr) return;
  LOCK lock;
  std::memset(s_strOriginWpLat, 0, sizeof s_strOriginWpLat);
  std::memset(s_strOriginWpLon, 0, sizeof s_strOriginWpLon);
  const U16 link = static_cast<U16>(u32Link);
  if (link == NAV_GROUP_NO_ITEM) {
    T_NAV_GROUP_vSetNewItemCreated(FALSE, FALSE);
    WAYPOINT w = *rec;
    // The man-overboard kind is kept; another status is stored as a normal saved waypoint.
    w.u8Status = rec->u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    const U16 slot = T_NAV_nAddWaypoint(&w, FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    // 0xFFFF means nothing was stored, so the function leaves without linking an item or changing
    // the input state.
    if (slot == 0xFFFF) return;
    // The slot number serves as the link here, since a bank 0 waypoint has no further bits set.
    if (NAV_bIsGroupLink(g.u16CurrentGroupID)) T_NAV_GROUP_DATA_bAddLink(g.u16CurrentGroupID, slot);
    if (s_bShowsDirectory()) T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, slot);
  } else if (NAV_bIsWaypointLink(link) && NAV_u32Bank(link) == 0) {
    // Starts from the stored waypoint and replaces just the fields the form carries, so status and
    // creation time survive the edit.
    WAYPOINT stored = T_NAV_TWR_pBank0()[NAV_u32Slot(link)];
    stored.pt = rec->pt;
    stored.bHide = rec->bHide;
    stored.bWpNotShared = rec->bWpNotShared;
    stored.u8Icon = rec->u8Icon;
    std::memcpy(stored.sName, rec->sName, sizeof stored.sName);
    T_NAV_vSaveWaypoint(NAV_u32Slot(link), &stored, FALSE, FALSE);
    if (s_bShowsDirectory()) T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, link);
  }
  g.InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vEditWaypoint(U32) { T_NAV_GROUP_bEditWaypointLink(s_u16Highlighted()); }

// Refuses a link that is not an existing waypoint of bank 0, and a waypoint used by the current
// route, which also gets a note. No form is opened in either case.
BOOLEAN T_NAV_GROUP_bEditWaypointLink(U16 u16Link) {
  LOCK lock;
  if (!NAV_bIsWaypointLink(u16Link) || NAV_u32Bank(u16Link) != 0 || !T_NAV_GROUP_bItemExists(u16Link)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return FALSE;
  }
  if (T_NAV_bWaypointUsedInRoute(u16Link, T_NAV_pGetCurrentRoute())) {
    T_NAV_vSetNavUINote(s_txtInUse, nullptr, FALSE);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return FALSE;
  }
  const WAYPOINT& w = T_NAV_TWR_pBank0()[NAV_u32Slot(u16Link)];
  // The form edits this copy, so leaving it without saving changes nothing in the store.
  s_WptRecord = w;
  std::memset(s_aWptName, 0, sizeof s_aWptName);
  NAV_GROUP_vCopyName(s_aWptName, sizeof s_aWptName, w.sName, sizeof w.sName);
  const bool mob = w.u8Status == NAV_KIND_MOB || w.u8Icon == NAV_ICON_MOB;
  s_u8WptCategory = 0;
  // A man-overboard waypoint has a one-entry icon list, so its position is 0; other icons use
  // their position in the full list.
  s_u8WptIcon = mob ? 0 : T_NAV_GROUP_u8IconIndex(w.u8Icon);
  s_u8WptVisible = w.bHide ? 0 : 1;
  s_vFormatPoint(w.pt);
  std::memset(s_strOriginWpLat, 0, sizeof s_strOriginWpLat);
  std::memset(s_strOriginWpLon, 0, sizeof s_strOriginWpLon);
  // Copies two bytes less than the buffer holds; the zeros left at the end terminate the text in
  // either width.
  std::memcpy(s_strOriginWpLat, s_aLat, sizeof s_strOriginWpLat - 2);
  std::memcpy(s_strOriginWpLon, s_aLon, sizeof s_strOriginWpLon - 2);
  // Has to come after the texts are formatted, because the rows measure them.
  s_vWptRows(mob);
  // The rows are disabled by icon or status, but the lock is meant for the status alone. A normal
  // waypoint that merely carries the man-overboard icon gets rows 1 to 5 back, with that icon as
  // the first list offered.
  if (w.u8Status != NAV_KIND_MOB) {
    for (U32 i = 1; i <= 5; i++) s_aWptRows[i].bDisabled = FALSE;
  }
  s_vFooter(w.u32DateTime);
  s_vOpenWpt(s_txtEditWaypoint, u16Link);
  return TRUE;
}

void T_NAV_GROUP_vNewWaypoint(U32) {
  LOCK lock;
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // Both coordinates must be present and valid; otherwise the form is not opened and the user is
  // told why.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) || !bLat ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) || !bLon) {
    T_NAV_vSetNavUIError(Fix_Required);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  // Asked before the form opens, so the user does not fill in a waypoint that has no room.
  if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
    T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  s_WptRecord = WAYPOINT{};
  s_WptRecord.u8Status = NAV_KIND_SAVED;
  // The point takes longitude first and latitude second, the reverse of the order in which they
  // are fetched.
  s_WptRecord.pt = POINT{lon, lat};
  s_vFormatPoint(s_WptRecord.pt);
  std::memset(s_strOriginWpLat, 0, sizeof s_strOriginWpLat);  // a new waypoint takes its place from the texts
  std::memset(s_strOriginWpLon, 0, sizeof s_strOriginWpLon);
  std::memset(s_aWptName, 0, sizeof s_aWptName);
  if (s_bCjk()) {
    // The marker bytes 0xFD 0xFF fill the first position of the mixed name row, and the default
    // name is appended behind them.
    s_aWptName[0] = static_cast<char>(0xFD);
    s_aWptName[1] = static_cast<char>(0xFF);
    NAV_GROUP_vAppendText(s_aWptName, sizeof s_aWptName, T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE());
  } else if (s_bWide()) {
    NAV_GROUP_vCopyText(s_aWptName, sizeof s_aWptName, T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE());
  } else {
    NAV_GROUP_vCopyText(s_aWptName, sizeof s_aWptName, T_NAV_GROUP_pGetDefaultWaypointName());
  }
  U32 now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &now, nullptr, nullptr);
  s_WptRecord.u32DateTime = now;
  s_u8WptCategory = 0;
  s_u8WptIcon = T_NAV_GROUP_u8IconIndex(s_u8DefaultIcon());
  s_u8WptVisible = 1;
  s_vWptRows(false);
  s_vFooter(now);
  s_vOpenWpt(s_txtCreateWaypoint, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSetNewItemCreated(FALSE, TRUE);
}

// The range test comes before the cast, as 0x10005 would otherwise be cut to link 5 and open the
// wrong waypoint.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U32 u32Index) {
  if (u32Index > 0xFFFF || !T_NAV_GROUP_bEditWaypointLink(static_cast<U16>(u32Index))) return FALSE;
  {
    LOCK lock;
    // With no current group, the save hook does not enter a directory behind the form.
    g.u16CurrentGroupID = NAV_GROUP_NO_ITEM;
    // Set after the form has been opened, since opening clears the whole window.
    s_WptWindow.window.pDestoryFunc = T_NAV_GROUP_vExitDialog;
  }
  // Keys and layer are taken once the form is known to be open; a refused waypoint returns earlier
  // and registers nothing.
  s_vTakeKeysAndLayer(false);  // the caller gives the click
  return TRUE;
}

// ---------------------------------------------------------------- save as
namespace {
NAV_GROUP_TEXT s_txtSaveAsWaypoint = U_WSTRING_ENGLISH_TEXTS("Save as Waypoint");
NAV_GROUP_TEXT s_txtNewName = U_WSTRING_ENGLISH_TEXTS("You must specify a new name");
U16 s_u16SaveAsSource = NAV_GROUP_NO_ITEM;
}  // namespace

// Checks the name against the source and, when it is new, fills the record with the source's
// current data and that name. The source is read from the store at this point, so the copy does
// not depend on what the form was opened with.
BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pData == nullptr || !NAV_bIsWaypointLink(s_u16SaveAsSource)) return FALSE;
  auto* rec = static_cast<WAYPOINT*>(pWindow->pData);
  const bool wide = s_bWide();
  const WAYPOINT& src = T_NAV_TWR_pBank0()[NAV_u32Slot(s_u16SaveAsSource)];
  char name[sizeof rec->sName];
  NAV_GROUP_vTextToField(name, sizeof name, s_aWptName, sizeof s_aWptName, wide);
  NAV_GROUP_vTrimTrailingBlanks(name, sizeof name, wide);
  // Compares the complete fields, so the new name must differ in at least one byte, padding
  // included.
  if (std::memcmp(name, src.sName, sizeof name) == 0) {
    T_NAV_vSetNavUIError(s_txtNewName);
    return FALSE;
  }
  *rec = src;
  rec->u8Status = src.u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
  std::memcpy(rec->sName, name, sizeof rec->sName);
  return TRUE;
}

// Adds the record the update hook prepared. When no slot is given (0xFFFF) it returns without
// linking anything or touching the input state.
void T_NAV_GROUP_vWaypointSaveAs(void* pRecord, U32) {
  auto* rec = static_cast<WAYPOINT*>(pRecord);
  if (rec == nullptr) return;
  LOCK lock;
  WAYPOINT copy = *rec;
  const U16 slot = T_NAV_nAddWaypoint(&copy, FALSE);
  if (slot == 0xFFFF) return;
  if (NAV_bIsGroupLink(g.u16CurrentGroupID)) T_NAV_GROUP_DATA_bAddLink(g.u16CurrentGroupID, slot);
  if (s_bShowsDirectory()) T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, slot);
  g.InputState = STATE_ITEM_LIST;
}

void T_NAV_GROUP_vSaveAsWaypoint(U32) {
  const U16 link = s_u16Highlighted();
  LOCK lock;
  if (!NAV_bIsWaypointLink(link) || NAV_u32Bank(link) != 0 || !T_NAV_GROUP_bItemExists(link)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  s_u16SaveAsSource = link;
  const WAYPOINT& w = T_NAV_TWR_pBank0()[NAV_u32Slot(link)];
  std::memset(s_aWptName, 0, sizeof s_aWptName);
  NAV_GROUP_vCopyName(s_aWptName, sizeof s_aWptName, w.sName, sizeof w.sName);
  s_WptRecord = WAYPOINT{};
  // Builds the full set of rows just to reuse the name and Save rows; the lines below shorten the
  // list to those two.
  s_vWptRows(false);
  s_aWptRows[1] = s_aWptRows[6];  // "Name", "Save"
  s_aWptRows[2] = EDIT_FIELD{};
  s_WptWindow = POPUP_EDIT_WINDOW{};
  s_WptWindow.window.strTitle = s_txtSaveAsWaypoint;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  s_WptWindow.window.ptAnchor = POINT{o + (1024 - 410 - o) / 2, (600 - 148) / 2};
  s_WptWindow.window.nWidth = 410;
  s_WptWindow.window.nHeight = 148;
  s_WptWindow.pEditFields = s_aWptRows;
  s_WptWindow.pUpdateDataFunc = T_NAV_GROUP_vUpdateSaveAsDataWaypoint;
  s_WptWindow.pSaveFunc = T_NAV_GROUP_vWaypointSaveAs;
  s_WptWindow.pData = &s_WptRecord;
  // Kept for the window; the check itself takes the source from s_u16SaveAsSource.
  s_WptWindow.u32Index = link;
  T_NAV_GROUP_vOpenEditWindow(&s_WptWindow);
}

// ---------------------------------------------------------------- icons of a multi-selection
namespace {
NAV_GROUP_TEXT s_txtSetIcon = U_WSTRING_ENGLISH_TEXTS("Set Icon");
NAV_GROUP_TEXT s_txtSet = U_WSTRING_ENGLISH_TEXTS("Set");
U8 s_u8MultiIcon = 0;

// Gives a selected waypoint of this unit the icon, a man-overboard one excepted.
void s_vIconOfWaypoint(U16 u16Link, U8 u8Icon) {
  // Links to groups, routes, tracks or other banks are skipped without a message, so a mixed
  // selection can be passed through as it is. The change is made on a copy and then saved.
  if (!NAV_bIsWaypointLink(u16Link) || NAV_u32Bank(u16Link) != 0 || !T_NAV_GROUP_bItemExists(u16Link)) return;
  WAYPOINT copy = T_NAV_TWR_pBank0()[NAV_u32Slot(u16Link)];
  if (copy.u8Icon == NAV_ICON_MOB || copy.u8Status == NAV_KIND_MOB) return;
  copy.u8Icon = u8Icon;
  T_NAV_vSaveWaypoint(NAV_u32Slot(u16Link), &copy, FALSE, FALSE);
}

// Back to browsing the shown group or route with the selection emptied.
void s_vEndMultiSelect(void) {
  // Mode and selection are reset before the directory is entered again, so the list is built for
  // browsing. The highlight is set to the first row afterwards, whatever entering the directory
  // left there.
  g.GroupMgrMode = MODE_BROWSE;
  g.u16SelectedCount = 0;
  g.InputState = STATE_ITEM_LIST;
  if (s_bShowsDirectory()) T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
  g.u16HighlightIndex = 0;
  T_NAV_vActivateUpdateHideStatus();
}
}  // namespace

void T_NAV_GROUP_vSetWaypointIconForSelectedItems(void) {
  LOCK lock;
  // Unlike the pickers for a mark, this form does not preselect the default icon: it starts at the
  // first icon of the full list.
  s_vIconRows(0);
  s_aRows[2] = EDIT_FIELD{s_txtSave, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[3] = EDIT_FIELD{};
  s_u8PickedIcon = 0;
  s_vOpen(s_txtPickerTitle, 202, &s_u8PickedIcon, s_bUpdateIcon, T_NAV_GROUP_vSaveWaypointIconForMultiSelect, nullptr);
  // Added after s_vOpen, which has just cleared the window.
  s_Window.pCancelFunc = T_NAV_GROUP_vCancelWaypointIconForMultiSelect;
}

void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pRecord, U32) {
  if (pRecord == nullptr) return;
  const U8 icon = *static_cast<const U8*>(pRecord);
  LOCK lock;
  // Limited by both the count and the array size. Each selected item is tried; s_vIconOfWaypoint
  // decides which of them are changed.
  for (U32 i = 0; i < g.u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++) s_vIconOfWaypoint(g.u16SelectedIDs[i], icon);
  s_vEndMultiSelect();
  s_vGood();
}

// Goes back to choosing items instead of ending the selection: the selected list stays as it is,
// and finishing it opens the icon form again.
void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(U32) {
  LOCK lock;
  g.FuncPtr_MultiSelectDone = T_NAV_GROUP_vSetWaypointIconForSelectedItems;
  g.GroupMultiSelectMode = GROUP_MULTI_SELECT_SETWAYPOINTICON;
}

// Offers one icon row without a category. No update hook is needed, because the row edits
// s_u8MultiIcon directly and the save hook receives that same byte.
void T_NAV_GROUP_vSetIconOfSelectedItems(void) {
  log_me("[%d]%s: in here\n", __LINE__, __func__);
  LOCK lock;
  s_u8MultiIcon = 0;
  s_aRows[0] = EDIT_FIELD{s_txtIcon, 0, EDIT_TYPE_ICON, 1, reinterpret_cast<char*>(&s_u8MultiIcon), nullptr, 0, FALSE,
                          nullptr, nullptr, 0, FALSE};
  s_aRows[1] = EDIT_FIELD{s_txtSet, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[2] = EDIT_FIELD{};
  s_vOpen(s_txtSetIcon, 148, &s_u8MultiIcon, nullptr, T_NAV_GROUP_vDoSetIconOfSelectedItems, nullptr);
}

void T_NAV_GROUP_vDoSetIconOfSelectedItems(void* pRecord, U32) {
  if (pRecord == nullptr) return;
  const U8 icon = *static_cast<const U8*>(pRecord);
  // The busy notice is brought on screen with one level of the caller's hold on the navigation
  // data given back, so that the view task can draw; the level is taken again at the end.
  const ERC released = L_MUTEX_Unlock(RES_NAV_DATA);
  // True when the unlock really gave back a level, whether the last one or one of several. Locking
  // again after a failed unlock would leave one level too many held.
  const bool bRelock = released == lsSUCCESS || released == -lsMUTEX_NESTED;
  T_NAV_vStartBusy();
  LOCK lock;
  for (U32 i = 0; i < g.u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++) {
    const U16 link = g.u16SelectedIDs[i];
    // Entries without a parent are left out; this form changes just items selected inside a group.
    if (g.u16SelectedIDParents[i] == NAV_GROUP_NO_ITEM) continue;
    if (NAV_bIsGroupLink(link) && T_NAV_GROUP_bItemExists(link)) {
      // The header is copied, its icon changed and the whole header written back, so the group's
      // other properties stay the same. The waypoints inside the group are not touched.
      GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(link)));
      h.u8Icon = icon;
      T_NAV_GROUP_DATA_bModifyGroup(link, &h);
    } else {
      s_vIconOfWaypoint(link, icon);
    }
  }
  T_NAV_vStopBusy();
  s_vEndMultiSelect();
  // Taken while the local lock is still held, so the navigation data is not released between the
  // two.
  if (bRelock) L_MUTEX_LockWait(RES_NAV_DATA);
}
