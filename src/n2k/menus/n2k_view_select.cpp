/*
 * Builds the menu that switches between full-screen views and carries out the switch.
 * vSetViewRegisteration keeps a flag per row of viewInfo, and vRegisterMenuItem turns the flagged
 * rows into entries, adding the NMEA 2000 and radar entries when two database values allow it. An
 * entry's action takes no argument, so each view has its own instance of vSetView with the layer
 * and database item compiled in. That action posts a CMD_ID_SET_VIEW message to the M_VIEW mailbox
 * instead of changing the view itself.
 */
#include "n2k/menus/n2k_view_select.h"

#include <cstring>
#include <initializer_list>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "core/service/l_sema.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"
#include "ui/menu/u_menu.h"

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Sonar = U_WSTRING_ENGLISH_TEXTS("Sonar");
TABLE Chart = U_WSTRING_ENGLISH_TEXTS("Chart");
TABLE Radar = U_WSTRING_ENGLISH_TEXTS("Radar");
TABLE NMEA_2000 = U_WSTRING_ENGLISH_TEXTS("NMEA 2000");
TABLE Accessory = U_WSTRING_ENGLISH_TEXTS("Accessory");
TABLE System = U_WSTRING_ENGLISH_TEXTS("System");
// The group names in their order (the accessory group is not used here).
const DB_TEXT_TABLE subname[6] = {Sonar, Chart, Radar, NMEA_2000, Accessory, System};

// Every row its own table: rows of one text (the ice-fishing layouts) are separate entries.
TABLE V0 = U_WSTRING_ENGLISH_TEXTS("Down/Sonar Combo View");
TABLE V1 = U_WSTRING_ENGLISH_TEXTS("Down/Side Combo View");
TABLE V2 = U_WSTRING_ENGLISH_TEXTS("Down/Side/Sonar Combo View");
TABLE V3 = U_WSTRING_ENGLISH_TEXTS("Latiview View");
TABLE V4 = U_WSTRING_ENGLISH_TEXTS("Side/Side Combo View");
TABLE V5 = U_WSTRING_ENGLISH_TEXTS("Sonar View");
TABLE V6 = U_WSTRING_ENGLISH_TEXTS("Sonar Zoom View");
TABLE V7 = U_WSTRING_ENGLISH_TEXTS("Sonar View");
TABLE V8 = U_WSTRING_ENGLISH_TEXTS("Sonar Zoom View");
TABLE V9 = U_WSTRING_ENGLISH_TEXTS("Split Sonar View");
TABLE V10 = U_WSTRING_ENGLISH_TEXTS("Split Sonar View");
TABLE V11 = U_WSTRING_ENGLISH_TEXTS("Side/Sonar Combo View");
TABLE V12 = U_WSTRING_ENGLISH_TEXTS("Nadiview View");
TABLE V13 = U_WSTRING_ENGLISH_TEXTS("360 View");
TABLE V14 = U_WSTRING_ENGLISH_TEXTS("360/Sonar Combo View");
TABLE V15 = U_WSTRING_ENGLISH_TEXTS("Side/Down Combo View");
TABLE V16 = U_WSTRING_ENGLISH_TEXTS("Side/Sonar/Down Combo View");
TABLE V17 = U_WSTRING_ENGLISH_TEXTS("Chart View");
TABLE V18 = U_WSTRING_ENGLISH_TEXTS("Chart View");
TABLE V19 = U_WSTRING_ENGLISH_TEXTS("Bird's Eye View");
TABLE V20 = U_WSTRING_ENGLISH_TEXTS("Chart/Sonar/Down Combo View");
TABLE V21 = U_WSTRING_ENGLISH_TEXTS("Chart/Down Combo View");
TABLE V22 = U_WSTRING_ENGLISH_TEXTS("Chart/Chart Combo View");
TABLE V23 = U_WSTRING_ENGLISH_TEXTS("Chart/Chart Combo View");
TABLE V24 = U_WSTRING_ENGLISH_TEXTS("Chart/Bird's Eye Combo View");
TABLE V25 = U_WSTRING_ENGLISH_TEXTS("Chart/Sonar Combo View");
TABLE V26 = U_WSTRING_ENGLISH_TEXTS("Chart/2D Combo View");
TABLE V27 = U_WSTRING_ENGLISH_TEXTS("Chart/Flasher View");
TABLE V28 = U_WSTRING_ENGLISH_TEXTS("Chart/Sonar/Side Combo View");
TABLE V29 = U_WSTRING_ENGLISH_TEXTS("Chart/Down/Side Combo View");
TABLE V30 = U_WSTRING_ENGLISH_TEXTS("Chart/Side Combo View");
TABLE V31 = U_WSTRING_ENGLISH_TEXTS("360/Chart Combo View");
TABLE V32 = U_WSTRING_ENGLISH_TEXTS("System Status");
TABLE V33 = U_WSTRING_ENGLISH_TEXTS("Accessory Test");
TABLE V34 = U_WSTRING_ENGLISH_TEXTS("GPS Diagnostic View");
TABLE V35 = U_WSTRING_ENGLISH_TEXTS("Snapshot and Recording View");
TABLE V36 = U_WSTRING_ENGLISH_TEXTS("Downrigger View");
TABLE NMEA2K_One_Engine_View = U_WSTRING_ENGLISH_TEXTS("NMEA2K One Engine View");
TABLE NMEA2K_Two_Engine_View = U_WSTRING_ENGLISH_TEXTS("NMEA2K Two Engine View");
TABLE NMEA2K_Data_Box = U_WSTRING_ENGLISH_TEXTS("NMEA2K Data Box");
TABLE NMEA2K_Gauge_View = U_WSTRING_ENGLISH_TEXTS("NMEA2K Gauge View");
TABLE Radar_View = U_WSTRING_ENGLISH_TEXTS("Radar View");
TABLE Radar_Chart_Combo_View = U_WSTRING_ENGLISH_TEXTS("Radar/Chart Combo View");

// The groups are registered and unregistered with this layer and SPLIT_FULL_WINDOW; both sides
// must name the same pair.
constexpr LAYER_ID MENU_LAYER = VIRTUAL_DISPLAY_VIEW_LAYER;

// The array reference of five accepts only a literal of four characters plus its terminator, so an
// item name of another length does not compile. Being constexpr, the result can serve as a
// template argument.
constexpr FOURCHARID ID(const char (&t)[5]) { return FCID(t); }

// Returns whether a valid value was read, not the value; *pValue stays untouched on failure.
BOOLEAN s_bFetchBool(FOURCHARID id, BOOLEAN* pValue) {
  BOOLEAN v = FALSE, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(id, &v, &bValid, nullptr) || !bValid) return FALSE;
  *pValue = v;
  return TRUE;
}

// A missing or invalid item reads as 0, so the callers' tests treat it like a feature that is
// switched off.
U32 s_u32Fetch(FOURCHARID id) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &bValid, nullptr) || !bValid) return 0;
  return v;
}

void s_vHotGroup(DB_TEXT_TABLE name, MENU_PRIORITY priority) {
  // The group's own entry of the name list: the registration keeps the pointer.
  const DB_TEXT_TABLE* names = nullptr;
  // Groups are matched by the address of their table, not by their text. The loop must go by
  // reference: the address of a loop copy would be dead by the time the menu uses the kept
  // pointer.
  for (const DB_TEXT_TABLE& n : subname) {
    if (n == name) names = &n;
  }
  U_MENU_bRegisterHotSubMenuWithNoArrow(name, nullptr, priority, names, names, nullptr, 1, M_BASIC, MENU_LAYER,
                                        SPLIT_FULL_WINDOW);
}

}  // namespace

// Switches to layer ID_ in three stages: check the layer, get a message block, then commit. The
// first two can still refuse, with the bad key click and nothing changed.
template <U32 ID_, FOURCHARID FCID_>
void CViewSelectMenu::vSetView(void) {
  // Checked at the moment of the choice, because the layer may have gone since the menu was built.
  if (!T_VIEW_bIsLayerActive(static_cast<LAYER_ID>(ID_))) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // A menu action runs on the menu task, which must never wait for a pool block (only its own
  // draining would give one back): no block, no view change.
  auto* m = static_cast<MSG_LAYER_FROM_HOT*>(H_MEMORY_pvMallocWithin(sizeof(MSG_LAYER_FROM_HOT), 0));
  if (m == nullptr) {
    log_me("[%d]%s: no memory block for the view change", __LINE__, __func__);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Leaves every field that is not set below at zero for the receiver.
  std::memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SET_VIEW;
  m->layer = static_cast<LAYER_ID>(ID_);
  // Written only now that the block is in hand, so a refused change does not make the view visible
  // in the rotation.
  H_DATABASE_bUpdateValueBoolean(FCID_, TRUE, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  // The block goes to the receiver with the send; nothing here frees it or touches it afterwards.
  L_MBOX_Send(M_VIEW, m, NORMAL_PRIORITY, 0);
  U_MENU_vClearMenus();
}

// The layer number goes into both the menu priority and the action, and the item name into both
// the action and fcid, so the two uses cannot drift apart. ROW(V5, Sonar, 21, "SVSO") gives
// priority 21 and vSetView<21, ID("SVSO")>, not yet registered.
#define ROW(text, group, layer, item) \
  {text, group, static_cast<MENU_PRIORITY>(layer), &CViewSelectMenu::vSetView<layer, ID(item)>, ID(item), FALSE}
// Only bRegistered changes at run time; it starts FALSE, so a row stays out of the menu until its
// layer is reported. N2K_VIEW_INFO_ROWS must equal the number of rows: with fewer rows here, the
// rest would be zero-filled, with null names and a null action.
VIEW viewInfo[N2K_VIEW_INFO_ROWS] = {
    ROW(V0, Sonar, 25, "SV2D"),  ROW(V1, Sonar, 33, "SVDS"),  ROW(V2, Sonar, 36, "SVDZ"),
    ROW(V3, Sonar, 23, "SVSV"),  ROW(V4, Sonar, 35, "SVSH"),  ROW(V5, Sonar, 21, "SVSO"),
    ROW(V6, Sonar, 31, "SVSZ"),  ROW(V7, Sonar, 72, "SV14"),  ROW(V8, Sonar, 73, "SV10"),
    ROW(V9, Sonar, 32, "SVSS"),  ROW(V10, Sonar, 74, "SV16"), ROW(V11, Sonar, 28, "SVS2"),
    ROW(V12, Sonar, 22, "SVDO"), ROW(V13, Sonar, 24, "SVPD"), ROW(V14, Sonar, 30, "SVP2"),
    ROW(V15, Sonar, 38, "SVDH"), ROW(V16, Sonar, 39, "SSDH"), ROW(V17, Chart, 40, "SVNA"),
    ROW(V18, Chart, 75, "SV17"), ROW(V19, Chart, 44, "SVHI"), ROW(V20, Chart, 58, "SVC1"),
    ROW(V21, Chart, 53, "SVCQ"), ROW(V22, Chart, 46, "SVCC"), ROW(V23, Chart, 78, "SV20"),
    ROW(V24, Chart, 47, "SVCB"), ROW(V25, Chart, 52, "SVCO"), ROW(V26, Chart, 77, "SV19"),
    ROW(V27, Chart, 76, "SV18"), ROW(V28, Chart, 59, "SVC2"), ROW(V29, Chart, 61, "SVC6"),
    ROW(V30, Chart, 55, "SVCS"), ROW(V31, Chart, 56, "SVP3"), ROW(V32, System, 151, "SVST"),
    ROW(V33, System, 153, "SVAC"), ROW(V34, System, 152, "SVGD"), ROW(V35, System, 155, "SVCR"),
    ROW(V36, System, 103, "SVDR"),
};
#undef ROW

CViewSelectMenu* CViewSelectMenu::pInstance = nullptr;

// Creates the object on the first call and keeps it. The class adds no fields of its own; the
// state that matters is in viewInfo.
CViewSelectMenu* CViewSelectMenu::pGetInstance(void) {
  if (pInstance == nullptr) pInstance = new CViewSelectMenu();
  return pInstance;
}

// Registers each group before the entries that name it as their parent.
void CViewSelectMenu::vRegisterMenuItem(void) {
  U_MENU_bRegisterEvivereMenu(MENU_LAYER, SPLIT_FULL_WINDOW);
  s_vHotGroup(Sonar, MENU_NMEA2K_TO_SONAR_VIEW);
  s_vHotGroup(Chart, MENU_NMEA2K_TO_CHART_VIEW);
  s_vHotGroup(System, MENU_NMEA2K_TO_SYSTEM_VIEW);
  for (const VIEW& v : viewInfo) {
    BOOLEAN value = FALSE;
    // Only whether the item can be read counts, not its value: a view now hidden from the rotation
    // is still offered, and choosing it sets the item TRUE.
    if (!s_bFetchBool(v.fcid, &value) || !v.bRegistered) continue;
    U_MENU_bRegisterHotSubMenuActionMenu(v.pSubMenuItem, v.pParentMenuItem, nullptr, v.pri, v.fun, FALSE, M_BASIC);
  }
  // Exactly 1 brings in this group; 0, a missing item or another number leaves it out. Its four
  // views have no row in viewInfo, so the registered flags do not affect them, and vSetView alone
  // checks their layers.
  if (s_u32Fetch(ID("SNID")) == 1) {
    s_vHotGroup(NMEA_2000, MENU_NMEA2K_TO_DATA_VIEW);
    U_MENU_bRegisterHotSubMenuActionMenu(NMEA2K_One_Engine_View, NMEA_2000, nullptr, MENU_NMEA2K_ONE_ENGINE_VIEW,
                                         &vSetView<157, ID("IVN1")>, FALSE, M_BASIC);
    U_MENU_bRegisterHotSubMenuActionMenu(NMEA2K_Two_Engine_View, NMEA_2000, nullptr, MENU_NMEA2K_TWO_ENGINE_VIEW,
                                         &vSetView<158, ID("IVNE")>, FALSE, M_BASIC);
    U_MENU_bRegisterHotSubMenuActionMenu(NMEA2K_Data_Box, NMEA_2000, nullptr, MENU_NMEA2K_DATA_VIEW,
                                         &vSetView<159, ID("IVND")>, FALSE, M_BASIC);
    U_MENU_bRegisterHotSubMenuActionMenu(NMEA2K_Gauge_View, NMEA_2000, nullptr, MENU_NMEA2K_GAUGE_VIEW,
                                         &vSetView<156, ID("IVNG")>, FALSE, M_BASIC);
  }
  // Any non-zero value adds both radar entries, the second of them under the Chart group
  // registered above.
  if (s_u32Fetch(ID("SVRD")) != 0) {
    s_vHotGroup(Radar, MENU_NMEA2K_TO_RADAR_VIEW);
    // The priority is not the layer here: the entry has priority 57 but opens layer 160. In the
    // combo entry below both are 57.
    U_MENU_bRegisterHotSubMenuActionMenu(Radar_View, Radar, nullptr, static_cast<MENU_PRIORITY>(57),
                                         &vSetView<160, ID("SVRD")>, FALSE, M_BASIC);
    U_MENU_bRegisterHotSubMenuActionMenu(Radar_Chart_Combo_View, Chart, nullptr, static_cast<MENU_PRIORITY>(57),
                                         &vSetView<57, ID("SVRC")>, FALSE, M_BASIC);
  }
}

void CViewSelectMenu::vUnRegisterMenuItem(void) {
  // Goes through all rows, flagged or not, because flags and database values may have changed
  // since the menu was registered. The parent comes first in this call, while the registering
  // calls take the item first.
  for (const VIEW& v : viewInfo) U_MENU_bUnregisterSubMenuItem(v.pParentMenuItem, v.pSubMenuItem);
  for (DB_TEXT_TABLE t : {NMEA2K_One_Engine_View, NMEA2K_Two_Engine_View, NMEA2K_Data_Box, NMEA2K_Gauge_View}) {
    U_MENU_bUnregisterSubMenuItem(NMEA_2000, t);
  }
  U_MENU_bUnregisterHotMenuItem(Sonar, MENU_LAYER, SPLIT_FULL_WINDOW);
  U_MENU_bUnregisterHotMenuItem(Chart, MENU_LAYER, SPLIT_FULL_WINDOW);
  U_MENU_bUnregisterSubMenuItem(Radar, Radar_View);
  U_MENU_bUnregisterSubMenuItem(Chart, Radar_Chart_Combo_View);
  U_MENU_bUnregisterHotMenuItem(Radar, MENU_LAYER, SPLIT_FULL_WINDOW);
  U_MENU_bUnregisterHotMenuItem(NMEA_2000, MENU_LAYER, SPLIT_FULL_WINDOW);
  U_MENU_bUnregisterHotMenuItem(System, MENU_LAYER, SPLIT_FULL_WINDOW);
}

// Finds the row through pri, which ROW fills with the layer number: 21 changes the row of V5. A
// layer without a row, such as 157 or 160, changes nothing. The menu itself follows only at the
// next vRegisterMenuItem.
void CViewSelectMenu::vSetViewRegisteration(U32 LayerID, BOOLEAN bRegister) {
  for (VIEW& v : viewInfo) {
    if (static_cast<U32>(v.pri) == LayerID) v.bRegistered = bRegister;
  }
}

void GUI_vRegisterSelectViewMenu(void) { CViewSelectMenu::pGetInstance()->vRegisterMenuItem(); }
void GUI_vUnRegisterSelectViewMenu(void) { CViewSelectMenu::pGetInstance()->vUnRegisterMenuItem(); }
void GUI_vSetViewRegisteration(LAYER_ID view, BOOLEAN bRegistered) {
  CViewSelectMenu::pGetInstance()->vSetViewRegisteration(static_cast<U32>(view), bRegistered);
}
// Clears the flags only; entries already in the menu stay until they are unregistered.
void N2K_VIEW_SELECT_vReset(void) {
  for (VIEW& v : viewInfo) v.bRegistered = FALSE;
}
