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
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_mark.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"

namespace {

NAV_GROUP_MANAGER& g = g_NavGroup;

const U16 s_aEnvironment[] = {4, 27, 12, 13, 64, 39, 57, 41, 62, 11, 44, 61, 68, 45, 50, 43};
const U16 s_aFish[] = {3, 32, 53, 67, 63, 56, 60, 49, 48};
const U16 s_aRecreation[] = {8, 15, 55, 33, 69, 65, 54};
const U16 s_aNavigation[] = {6, 7, 20, 70, 5, 1, 17, 18, 19, 36, 35, 38, 47, 34, 29, 28, 71};
const U16 s_aSupplies[] = {16, 10, 14, 25, 26};
const U16 s_aAlerts[] = {9, 11, 51, 52, 30, 58};
const U16 s_aGeometry[] = {0, 21, 2, 40, 22, 23, 24};
const U16 s_aIceFishing[] = {82, 31, 37, 46, 66, 81, 80, 78, 79, 42, 75, 76, 74, 73, 72, 77};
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
POINT posSavedBeforeMark = {};
U8 s_u8Category = 0, s_u8IconIndex = 0;
WAYPOINT_SETTINGS s_SettingsRecord = {};
U8 s_u8PickedIcon = 0;
EDIT_FIELD s_aRows[5];
POPUP_EDIT_WINDOW s_Window;

constexpr U32 KEYS_ALL_BUT_CURSOR = 0xFFEF;

struct LOCK {
  LOCK() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~LOCK() { L_MUTEX_Unlock(RES_NAV_DATA); }
  LOCK(const LOCK&) = delete;
  LOCK& operator=(const LOCK&) = delete;
};

void s_vGood(void) { g_NavGroupSeams.L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }

// "SWDI" read; an invalid or absent value is 0 and written back as 0.
U8 s_u8DefaultIcon(void) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &v, &bValid, nullptr) || !bValid) {
    H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, 2);
    v = 0;
  }
  return v <= 0xFF ? static_cast<U8>(v) : 0;
}

// The keys and the layer of a form opened without the manager window; mode 7, the good click.
void s_vTakeKeysAndLayer(void) {
  g_NavGroupSeams.U_KEYBOARD_bRegisterKeys(M_NAV, KEYS_ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                           REGISTER_DIALOG_BOX);
  g_NavGroupSeams.U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  g_NavGroupSeams.U_VIEW_bRegisterLayer(T_NAV_GROUP_vWaypointSettingsRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0,
                                        TRUE, nullptr, nullptr, nullptr);
  LOCK lock;
  g.InputState = STATE_ITEM_LIST;
  g.GroupMgrMode = MODE_WAYPOINTSETTINGS;
  s_vGood();
}

void s_vOpen(DB_TEXT_TABLE title, S32 s32Height, void* pRecord, BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*),
             void (*pSave)(void*, U32), void (*pDestroy)(void)) {
  s_Window = POPUP_EDIT_WINDOW{};
  s_Window.window.strTitle = title;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  s_Window.window.ptAnchor = POINT{o + (1024 - 410 - o) / 2, (600 - s32Height) / 2};
  s_Window.window.nWidth = 410;
  s_Window.window.nHeight = s32Height;
  s_Window.window.pDestoryFunc = pDestroy;
  s_Window.pEditFields = s_aRows;
  s_Window.pUpdateDataFunc = pUpdate;
  s_Window.pSaveFunc = pSave;
  s_Window.pData = pRecord;
  s_Window.u32Index = NAV_GROUP_NO_ITEM;
  T_NAV_GROUP_vOpenEditWindow(&s_Window);
}

// The two icon rows (category, icon) preselecting u8Icon in the All list.
void s_vIconRows(S16 s16Percent) {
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
  const U16* ids = static_cast<const U16*>(f.pDisplayList);
  const U8 index = f.value_string != nullptr ? static_cast<U8>(f.value_string[0]) : 0;
  if (ids == nullptr || f.nDisplayList == 0) return 0;
  return static_cast<U8>(ids[index < f.nDisplayList ? index : 0]);
}

BOOLEAN s_bUpdateSettings(POPUP_EDIT_WINDOW* pWindow) {
  auto* rec = static_cast<WAYPOINT_SETTINGS*>(pWindow->pData);
  rec->u8DefaultWaypointIcon = s_u8RowIcon(pWindow->pEditFields[1]);
  rec->s_bTurnOnSelection = s_u8TurnOnSelectionForMark != 0 ? TRUE : FALSE;
  return TRUE;
}
void s_vSaveSettings(void* pRecord, U32) {
  const auto* rec = static_cast<const WAYPOINT_SETTINGS*>(pRecord);
  s_u8DefaultWaypointIcon = rec->u8DefaultWaypointIcon;
  s_u8TurnOnSelectionForMark = rec->s_bTurnOnSelection ? 1 : 0;
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), s_u8DefaultWaypointIcon, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("STOS"), rec->s_bTurnOnSelection, 2);
  g_NavGroupSeams.T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN s_bUpdateIcon(POPUP_EDIT_WINDOW* pWindow) {
  *static_cast<U8*>(pWindow->pData) = s_u8RowIcon(pWindow->pEditFields[1]);
  return TRUE;
}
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
  if (!T_NAV_vGetPosBeforeMark(&posSavedBeforeMark, bVessel)) return;  // the bad click is given there
  s_vTakeKeysAndLayer();
  LOCK lock;
  s_vIconRows(60);
  s_u8IconIndex = T_NAV_GROUP_u8IconIndex(s_u8DefaultIcon());
  s_aRows[2] = EDIT_FIELD{s_txtSave, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[3] = EDIT_FIELD{};
  s_u8PickedIcon = 0;
  s_vOpen(s_txtPickerTitle, 202, &s_u8PickedIcon, s_bUpdateIcon, s_vSaveIcon, T_NAV_GROUP_vExitDialog);
  T_NAV_GROUP_vSetMarkFlag(TRUE);
}

}  // namespace

const U16* T_NAV_GROUP_pIconCategory(U32 u32Category, U16* pu16Count) {
  const CATEGORY& c = s_aCategories[u32Category < NAV_ICON_CATEGORIES ? u32Category : 0];
  if (pu16Count != nullptr) *pu16Count = c.count;
  return c.ids;
}

U8 T_NAV_GROUP_u8IconIndex(U8 u8Icon) { return u8Icon < 83 ? u8Icon : 0; }

void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow) {
  if (pWindow == nullptr || pWindow->pEditFields == nullptr) return;
  for (U32 i = 0; i + 1 < EDIT_MAX_ROWS && pWindow->pEditFields[i + 1].name != nullptr; i++) {
    EDIT_FIELD& list = pWindow->pEditFields[i];
    EDIT_FIELD& icons = pWindow->pEditFields[i + 1];
    if (list.type != EDIT_TYPE_STRING_LIST || icons.type != EDIT_TYPE_ICON_ARRAY) continue;
    const U8 category = list.value_string != nullptr ? static_cast<U8>(list.value_string[0]) : 0;
    U16 n = 0;
    icons.pDisplayList = T_NAV_GROUP_pIconCategory(category, &n);
    icons.nDisplayList = n;
    if (icons.value_string != nullptr) icons.value_string[0] = 0;
    return;
  }
}

void T_NAV_GROUP_vEditWaypointSettingsDiag(void) {
  LOCK lock;
  s_u8DefaultWaypointIcon = s_u8DefaultIcon();
  s_vIconRows(0);
  s_aRows[1].name = s_txtDefaultIcon;
  s_u8IconIndex = T_NAV_GROUP_u8IconIndex(s_u8DefaultWaypointIcon);
  BOOLEAN bStos = FALSE, bValid = FALSE;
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
  s_vOpen(s_txtSettingsTitle, 256, &s_SettingsRecord, s_bUpdateSettings, s_vSaveSettings,
          g.bWPMWindowUp ? nullptr : T_NAV_GROUP_vExitDialog);
}

void T_NAV_GROUP_vWaypointSettings_Setup(void) {
  s_vTakeKeysAndLayer();
  T_NAV_GROUP_vEditWaypointSettingsDiag();
}

void T_NAV_GROUP_vSelectWaypointIconForMark(void) { s_vPicker(FALSE); }
void T_NAV_GROUP_vSelectWaypointIconForVesselMark(void) { s_vPicker(TRUE); }

void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  LOCK lock;
  if (g.pPopupWindow != nullptr && g.pPopupWindow->bActive && g.pPopupWindow->pDrawFunc != nullptr)
    g.pPopupWindow->pDrawFunc(g.pPopupWindow, pBitmap);
}
