/*
 * Connects the four views to the item database. GUI_bStart registers for items, GUI_bRunStart
 * builds the views and fills their slots, and GUI_OnTick works out once a second whether there is
 * a connection and how many engines exist. The tick does not switch views itself: it writes items
 * such as SNID and SVNE, whose change messages reach GUI_vHandleNewData, and that updates slots,
 * units and visibility. The SV items hold the wanted visibility and the IV items control what is
 * shown. The statics mirror the SV items, so that views hidden without a connection can be
 * restored.
 */
#include "n2k/views/n2k_gui.h"

#include <initializer_list>

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "gfx/text/u_wstring.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/n2k_data_offset.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_data_view.h"
#include "n2k/views/n2k_engine_views.h"
#include "n2k/views/n2k_gauge_view.h"
#include "n2k/views/n2k_layouts.h"
#include "n2k/menus/n2k_view_select.h"
#include "ui/alarm/t_alarm.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE NMEA2K_Data_Box = U_WSTRING_ENGLISH_TEXTS("NMEA2K Data Box");
TABLE NMEA2K_Gauge_View = U_WSTRING_ENGLISH_TEXTS("NMEA2K Gauge View");
TABLE NMEA2K_Two_Engine_View = U_WSTRING_ENGLISH_TEXTS("NMEA2K Two Engine View");
TABLE NMEA2K_One_Engine_View = U_WSTRING_ENGLISH_TEXTS("NMEA2K One Engine View");
TABLE Reset_NMEA2K_Fuel_Used = U_WSTRING_ENGLISH_TEXTS("Reset NMEA2K Fuel Used");
TABLE Hidden = U_WSTRING_ENGLISH_TEXTS("Hidden");
TABLE Visible = U_WSTRING_ENGLISH_TEXTS("Visible");
const DB_TEXT_TABLE s_visibilityChoices[2] = {Hidden, Visible};
const U32 s_visibilityValues[2] = {0, 1};

// The array reference of length 5 accepts four characters plus the terminator, so a literal of
// another length does not compile.
constexpr FOURCHARID ID(const char (&t)[5]) { return FCID(t); }

// Slot items and defaults of the four views.
struct Slot {
  // The code here reads, writes and registers DataFCID of the pair; the whole pair is handed out
  // by N2K_GUI_pSlotItems.
  READOUT_FCID items;
  DATA_ID def;
};
#define S(odd, even, def) {{ID(odd), ID(even)}, def}
// The position in the array is the slot number, whatever the item is called: slot 13 uses SR93 and
// SR94. An item must not appear twice in these tables, because s_pViewOfSlotItem stops at the
// first match.
const Slot s_gauge[14] = {
    S("SR01", "SR02", DI_AIR_TEMPERATURE_OUTSIDE), S("SR03", "SR04", DI_SPEED_OVER_GROUND_GPS_SPEED),
    S("SR05", "SR06", DI_SPEED_THROUGH_WATER),     S("SR07", "SR08", DI_SEA_TEMPERATURE),
    S("SR09", "SR10", DI_TRUE_WIND_SPEED),         S("SR11", "SR12", DI_APPARENT_WIND_SPEED),
    S("SR13", "SR14", DI_COURSE_OVER_GROUND_TRUE), S("SR15", "SR16", DI_HEADING_TRUE),
    S("SR17", "SR18", DI_DEPTH),                   S("SR19", "SR20", DI_CURRENT_LOCAL_TIME),
    S("SR21", "SR22", DI_CURRENT_LOCAL_DATE),      S("SR23", "SR24", DI_PITCH),
    S("SR25", "SR26", DI_ROLL),                    S("SR93", "SR94", DI_POSITION_1),
};
const Slot s_engine[9] = {
    S("SR27", "SR28", DI_TANK_FUEL0_LEVEL),        S("SR29", "SR30", DI_AIR_TEMPERATURE_OUTSIDE),
    S("SR31", "SR32", DI_ENGINE0_TEMPERATURE),     S("SR33", "SR34", DI_ENGINE1_TEMPERATURE),
    S("SR35", "SR36", DI_SPEED_OVER_GROUND_GPS_SPEED), S("SR37", "SR38", DI_COURSE_OVER_GROUND_TRUE),
    S("SR39", "SR40", DI_SPEED_THROUGH_WATER),     S("SR41", "SR42", DI_ENGINE0_RPM),
    S("SR43", "SR44", DI_ENGINE1_RPM),
};
const Slot s_oneEngine[8] = {
    S("SR45", "SR46", DI_TANK_FUEL0_LEVEL),        S("SR47", "SR48", DI_AIR_TEMPERATURE_OUTSIDE),
    S("SR49", "SR50", DI_ENGINE0_TEMPERATURE),     S("SR51", "SR52", DI_ENGINE0_OIL_TEMPERATURE),
    S("SR53", "SR54", DI_SPEED_OVER_GROUND_GPS_SPEED), S("SR55", "SR56", DI_COURSE_OVER_GROUND_TRUE),
    S("SR57", "SR58", DI_SPEED_THROUGH_WATER),     S("SR59", "SR60", DI_ENGINE0_RPM),
};
const Slot s_data[18] = {
    S("SR61", "SR62", DI_DEPTH),                   S("SR63", "SR64", DI_SPEED_OVER_GROUND_GPS_SPEED),
    S("SR65", "SR66", DI_SPEED_THROUGH_WATER),     S("SR67", "SR68", DI_SEA_TEMPERATURE),
    S("SR69", "SR70", DI_COURSE_OVER_GROUND_TRUE), S("SR71", "SR72", DI_HEADING_TRUE),
    S("SR73", "SR74", DI_CURRENT_LOCAL_TIME),      S("SR75", "SR76", DI_ENGINE0_RPM),
    S("SR77", "SR78", DI_PITCH),                   S("SR79", "SR80", DI_AIR_TEMPERATURE_OUTSIDE),
    S("SR81", "SR82", DI_TRUE_WIND_SPEED),         S("SR83", "SR84", DI_TRUE_WIND_ANGLE),
    S("SR85", "SR86", DI_CURRENT_LOCAL_DATE),      S("SR87", "SR88", DI_ENGINE0_TEMPERATURE),
    S("SR89", "SR90", DI_ROLL),                    S("SR91", "SR92", DI_BAROMETRIC_PRESSURE),
    S("SR95", "SR96", DI_APPARENT_WIND_SPEED),     S("SR97", "SR98", DI_APPARENT_WIND_ANGLE),
};
#undef S

// The pair tables handed out (the readout slots' own layout).
READOUT_FCID CGAGUVIEWEFICD[14], CENGINEVIEWEFICD[9], CONEENGINEVIEWEFICD[8], CDATAVIEWFICD[18];

// Ties a layer to its slot table and to the pair array that is filled from it. The array must have
// room for count entries, and fixedFrom must not exceed count.
struct ViewTable {
  U32 layer;
  const Slot* slots;
  U32 count;       // slots with items
  U32 fixedFrom;   // slots from here on are fixed by the view
  READOUT_FCID* pairs;
};
// In layer 158 the slots 7 and 8 are fixed, in layer 157 slot 7: these are the engine speeds. The
// other two views have fixedFrom equal to count and so no fixed slot.
const ViewTable s_views[] = {
    {NMEA2K_GAGUE_VIEW, s_gauge, 14, 14, CGAGUVIEWEFICD},
    {158, s_engine, 9, 7, CENGINEVIEWEFICD},
    {157, s_oneEngine, 8, 7, CONEENGINEVIEWEFICD},
    {NMEA2K_DATA_VIEW, s_data, 18, 18, CDATAVIEWFICD},
};

const ViewTable* s_pTable(U32 layer) {
  for (const ViewTable& t : s_views) {
    if (t.layer == layer) return &t;
  }
  return nullptr;
}

// Module state.
CView* s_pMEA2KDataView = nullptr;
CView* s_pMEA2KEngineView = nullptr;
CView* s_pMEA2KGaugeView = nullptr;
CView* s_pMEA2KOneEngineView = nullptr;
// The same four objects as above under their full types, through which they are created and
// deleted. Both sets of pointers have to be set and cleared together.
DisplayView<CVorloNMEA2KDataView>* s_pDataObject = nullptr;
DisplayView<CVorloNMEA2KEngineView>* s_pEngineObject = nullptr;
DisplayView<CVorloNMEA2KGaugeView>* s_pGaugeObject = nullptr;
DisplayView<CVorloNMEA2KOneEngineView>* s_pOneEngineObject = nullptr;
CViewMgr* s_ViewMgr = nullptr;
BOOLEAN s_bViewSelectionRegistered = FALSE;
BOOLEAN s_bDataBoxVisibility = TRUE;
BOOLEAN s_bGaugeVisibility = TRUE;
BOOLEAN s_bEngine1Visibility = TRUE;
BOOLEAN s_bEngine2Visibility = FALSE;
U32 u32NMEA2KConnectStat = 0;
// TRUE while the views are hidden for want of a connection; the next connection then restores them
// from the statics instead of loading the settings.
BOOLEAN bIsAllN2KViewSetInvisible = FALSE;
// TRUE after such a restore. It keeps further connection messages from loading the settings again
// until the views are next hidden.
BOOLEAN bN2KViewRestored = FALSE;
U32 u32TimeLast = 0;
BOOLEAN bTickedOnce = FALSE;
BOOLEAN bSimulationInited = FALSE;
// Engine count last applied by the tick, 0 to 2. 0xFF equals none of these and so forces the next
// count to be applied.
U8 u8EngineDetected = 0xFF;
// Shared by GUI_bStart and GUI_bRunStart, so the layouts are set up by whichever runs first.
// N2K_GUI_vReset leaves it set.
BOOLEAN s_bLayoutsReady = FALSE;

// The default stands in for an item that is not found; one that is found but invalid still returns
// its stored value. Callers that care about validity must look at pbValid, which needs both.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default, BOOLEAN* pbValid = nullptr) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  BOOLEAN bFound = H_DATABASE_bFetchU32(id, &v, &bValid, nullptr);
  if (pbValid != nullptr) *pbValid = (bFound && bValid) ? TRUE : FALSE;
  return bFound ? v : u32Default;
}

BOOLEAN s_bSimOrPos(U32 state) { return (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) ? TRUE : FALSE; }

void s_vWrite(FOURCHARID id, U32 value) { H_DATABASE_bUpdateValueU32(id, value, P_NORMAL); }

// A display-control item with its view's text table, never expiring.
void s_vWriteVisibility(FOURCHARID id, BOOLEAN value, DB_TEXT_TABLE text) {
  H_DATABASE_bUpdateEverythingU32(id, value ? 1 : 0, P_NORMAL, D_UNKNOWN, text, DB_NEVER_EXPIRES);
}

void s_vRegisterMenus(void) {
  struct Selector {
    DB_TEXT_TABLE name;
    FOURCHARID item;
    MENU_PRIORITY priority;
  } const selectors[] = {
      {NMEA2K_Two_Engine_View, ID("SVNE"), static_cast<MENU_PRIORITY>(158)},
      {NMEA2K_One_Engine_View, ID("SVN1"), static_cast<MENU_PRIORITY>(157)},
      {NMEA2K_Data_Box, ID("SVND"), static_cast<MENU_PRIORITY>(159)},
      {NMEA2K_Gauge_View, ID("SVNG"), static_cast<MENU_PRIORITY>(156)},
  };
  for (const Selector& s : selectors) {
    // The selector works on the SV item itself with the values 0 and 1, so a choice takes the same
    // way through GUI_vHandleNewData as a setting written by the tick.
    U_MENU_bRegisterMainSelectorMenu(s.name, menu_text::Views, s.priority, s.item, 2, s_visibilityChoices,
                                     s_visibilityValues, M_BASIC);
  }
  U_MENU_bRegisterMainActionMenu(Reset_NMEA2K_Fuel_Used, menu_text::Setup, static_cast<MENU_PRIORITY>(156),
                                 T_ETHBCAST_vResetTripFuel, TRUE, M_ADVANCED);
  GUI_vRegisterDataOffsetMenus(TRUE);
}

// Entries are found by name and parent menu, so both must match what s_vRegisterMenus used.
void s_vUnregisterMenus(void) {
  U_MENU_bUnregisterMainMenuItem(NMEA2K_Two_Engine_View, menu_text::Views);
  U_MENU_bUnregisterMainMenuItem(NMEA2K_One_Engine_View, menu_text::Views);
  U_MENU_bUnregisterMainMenuItem(NMEA2K_Data_Box, menu_text::Views);
  U_MENU_bUnregisterMainMenuItem(NMEA2K_Gauge_View, menu_text::Views);
  U_MENU_bUnregisterMainMenuItem(Reset_NMEA2K_Fuel_Used, menu_text::Setup);
  GUI_vUnRegisterDataOffsetMenus(TRUE);
}

// A visibility setting into its static; a missing or invalid one is created.
void s_vLoadSetting(FOURCHARID id, BOOLEAN* pStatic, BOOLEAN bDefault) {
  BOOLEAN bValid = FALSE;
  U32 v = s_u32Fetch(id, 0, &bValid);
  if (!bValid) {
    v = bDefault ? 1 : 0;
    s_vWrite(id, v);
  }
  *pStatic = v != 0 ? TRUE : FALSE;
}

// The four settings into the statics (a missing one leaves its static).
void s_vRememberSettings(void) {
  s_bEngine2Visibility = s_u32Fetch(ID("SVNE"), s_bEngine2Visibility) != 0 ? TRUE : FALSE;
  s_bEngine1Visibility = s_u32Fetch(ID("SVN1"), s_bEngine1Visibility) != 0 ? TRUE : FALSE;
  s_bGaugeVisibility = s_u32Fetch(ID("SVNG"), s_bGaugeVisibility) != 0 ? TRUE : FALSE;
  s_bDataBoxVisibility = s_u32Fetch(ID("SVND"), s_bDataBoxVisibility) != 0 ? TRUE : FALSE;
}

void s_vUnitChanged(U32 type, U32 unit) {
  // The dictionary must know the new unit first, since the views fetch their unit texts from it
  // when they redraw.
  CNMEA2kData::pGetInstance()->vHandleUnitChanged(type, unit);
  GUI_vSetRedrawStaticPart();
  // Ranges are adjusted in all existing views, not just the one on screen, so that a hidden view
  // has the right scale when it appears. Before GUI_bRunStart the pointers are null.
  for (CView* v : {s_pMEA2KGaugeView, s_pMEA2KDataView, s_pMEA2KEngineView, s_pMEA2KOneEngineView}) {
    if (v != nullptr) v->vAdjustDIRange();
  }
}

// Reacts to SNID, which it fetches itself instead of taking the value from the message. The first
// connection loads the settings, a lost one hides the views, and the one after that shows them
// again from the statics. Menus exist while connected, and s_bViewSelectionRegistered keeps them
// from being registered twice.
void s_vConnection(U32 state) {
  u32NMEA2KConnectStat = s_u32Fetch(ID("SNID"), 0);
  if (u32NMEA2KConnectStat != 0) {
    if (bIsAllN2KViewSetInvisible) {
      bIsAllN2KViewSetInvisible = FALSE;
      s_vWriteVisibility(ID("IVND"), s_bDataBoxVisibility, NMEA2K_Data_Box);
      s_vWriteVisibility(ID("IVNG"), s_bGaugeVisibility, NMEA2K_Gauge_View);
      s_vWriteVisibility(ID("IVNE"), s_bEngine2Visibility, NMEA2K_Two_Engine_View);
      s_vWriteVisibility(ID("IVN1"), s_bEngine1Visibility, NMEA2K_One_Engine_View);
      bN2KViewRestored = TRUE;
    } else if (!bN2KViewRestored) {
      // A missing two-engine setting is created as visible in simulation and point of sale, and as
      // hidden otherwise. The other three are created as visible.
      s_vLoadSetting(ID("SVNE"), &s_bEngine2Visibility, s_bSimOrPos(state));
      s_vLoadSetting(ID("SVN1"), &s_bEngine1Visibility, TRUE);
      s_vLoadSetting(ID("SVND"), &s_bDataBoxVisibility, TRUE);
      s_vLoadSetting(ID("SVNG"), &s_bGaugeVisibility, TRUE);
    }
    if (!s_bViewSelectionRegistered) {
      s_vRegisterMenus();
      s_bViewSelectionRegistered = TRUE;
    }
    return;
  }
  if (s_bViewSelectionRegistered) {
    s_vUnregisterMenus();
    s_bViewSelectionRegistered = FALSE;
  }
  // Simulation and point of sale keep their views without a connection. If the views are already
  // hidden there is nothing left to do.
  if (s_bSimOrPos(state) || bIsAllN2KViewSetInvisible) return;
  // The wanted visibility is taken over before the control items are cleared; the SV items
  // themselves stay as they are.
  s_vRememberSettings();
  s_vWriteVisibility(ID("IVND"), FALSE, NMEA2K_Data_Box);
  s_vWriteVisibility(ID("IVNG"), FALSE, NMEA2K_Gauge_View);
  s_vWriteVisibility(ID("IVNE"), FALSE, NMEA2K_Two_Engine_View);
  s_vWriteVisibility(ID("IVN1"), FALSE, NMEA2K_One_Engine_View);
  bN2KViewRestored = FALSE;
  bIsAllN2KViewSetInvisible = TRUE;
}

// The view whose slot item this is, null for another item.
CView* s_pViewOfSlotItem(FOURCHARID id) {
  for (const ViewTable& t : s_views) {
    // Stops at fixedFrom: the item of a fixed slot has no influence on its view, although
    // GUI_bStart registers for it too.
    for (U32 i = 0; i < t.fixedFrom; ++i) {
      if (t.slots[i].items.DataFCID == id) return N2K_GUI_pView(t.layer);
    }
  }
  return nullptr;
}

}  // namespace

// The returned array belongs to this module and must not be freed. For an unknown layer the count
// is left unwritten, so check the pointer first.
const READOUT_FCID* N2K_GUI_pSlotItems(U32 u32Layer, U32* pu32Count) {
  // Filled once, by the first caller: the views (view task) and the readout menus (menu task)
  // read them at the same time.
  static const bool s_bFilled = [] {
    for (const ViewTable& v : s_views) {
      for (U32 i = 0; i < v.count; ++i) v.pairs[i] = v.slots[i].items;
    }
    return true;
  }();
  (void)s_bFilled;
  const ViewTable* t = s_pTable(u32Layer);
  if (t == nullptr) return nullptr;
  if (pu32Count != nullptr) *pu32Count = t->count;
  return t->pairs;
}

// Fixed slots count as well: layer 157 gives DI_ENGINE0_RPM for slot 7 and DI_NULL for slot 8.
DATA_ID N2K_GUI_eSlotDefault(U32 u32Layer, U32 u32Slot) {
  const ViewTable* t = s_pTable(u32Layer);
  return (t == nullptr || u32Slot >= t->count) ? DI_NULL : t->slots[u32Slot].def;
}

CView* N2K_GUI_pView(U32 u32Layer) {
  switch (u32Layer) {
    case 156: return s_pMEA2KGaugeView;
    case 157: return s_pMEA2KOneEngineView;
    case 158: return s_pMEA2KEngineView;
    case 159: return s_pMEA2KDataView;
    default: return nullptr;
  }
}

BOOLEAN GUI_bStart(void) {
  s_ViewMgr = CViewMgr::GetInstance();
  CDataSource::Init();
  CNMEA2kData::pGetInstance()->vInitiaze();
  if (!s_bLayoutsReady) {
    N2K_LAYOUT_vInit();
    s_bLayoutsReady = TRUE;
  }
  static const char* const changed[] = {"SUTE", "YUDP", "SUDP", "SUSP", "SUDS", "SUPN", "SSAC", "SOD1", "SOD2",
                                        "SOHD", "SOTP", "SOAX", "SOT0", "SOT1", "SOT2", "SOT3", "SOSW", "IERD",
                                        "SVND", "SVNG", "SVN1", "SVNE", "IVND", "IVNG", "IVN1", "IVNE", "SIDF",
                                        "SITF", "CVEW"};
  // Must yield the same number as ID(), because the handler compares against that; ID() itself
  // needs a literal, not a pointer. The first character is the lowest byte: "SNID" becomes
  // 0x44494E53.
  auto fcid = [](const char* p) {
    return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
           static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
  };
  for (const char* id : changed) H_DATABASE_bRegisterForDataWithConditions(fcid(id), M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(ID("SUFR"), M_VIEW, TRUE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(ID("SNID"), M_VIEW, TRUE, FALSE, TRUE);
  for (const ViewTable& t : s_views) {
    for (U32 i = 0; i < t.count; ++i) {
      H_DATABASE_bRegisterForDataWithConditions(t.slots[i].items.DataFCID, M_VIEW, TRUE, FALSE, FALSE);
    }
  }
  return TRUE;
}

// Can be called again without a GUI_bStop in between: existing views are kept and just their slots
// are loaded anew.
BOOLEAN GUI_bRunStart(void) {
  if (!s_bLayoutsReady) {
    N2K_LAYOUT_vInit();
    s_bLayoutsReady = TRUE;
  }
  // One pointer stands for all four, since they are created and deleted together.
  if (s_pDataObject == nullptr) {
    s_pDataObject = new DisplayView<CVorloNMEA2KDataView>(NMEA2K_DATA_VIEW, ID("IVND"));
    s_pEngineObject = new DisplayView<CVorloNMEA2KEngineView>(158, ID("IVNE"));
    s_pGaugeObject = new DisplayView<CVorloNMEA2KGaugeView>(NMEA2K_GAGUE_VIEW, ID("IVNG"));
    s_pOneEngineObject = new DisplayView<CVorloNMEA2KOneEngineView>(157, ID("IVN1"));
    s_pMEA2KDataView = s_pDataObject;
    s_pMEA2KEngineView = s_pEngineObject;
    s_pMEA2KGaugeView = s_pGaugeObject;
    s_pMEA2KOneEngineView = s_pOneEngineObject;
  }
  // Set although no menu is registered here: the SNID 0 written at the end leads s_vConnection to
  // remove entries that may be left over and to clear the flag, and the next connection registers
  // them.
  s_bViewSelectionRegistered = TRUE;
  // The slots, in the order data, two-engine, one-engine, gauge; fixed slots from the view.
  for (U32 layer : {159u, 158u, 157u, 156u}) {
    // The result is used unchecked, so every layer in this list needs a row in s_views and a view
    // in N2K_GUI_pView.
    const ViewTable* t = s_pTable(layer);
    CView* view = N2K_GUI_pView(layer);
    for (U32 i = 0; i < t->count; ++i) {
      if (i >= t->fixedFrom) {
        view->SetSource(t->slots[i].def, i);
        continue;
      }
      BOOLEAN bValid = FALSE;
      U32 value = s_u32Fetch(t->slots[i].items.DataFCID, 0, &bValid);
      // The same id range that SetSource of the gauge view accepts. A stored 0 or 400 is replaced
      // by the default, which is also written back, so that item and view agree.
      if (bValid && value >= 1 && value <= 332) {
        view->SetSource(static_cast<DATA_ID>(value), i);
      } else {
        view->SetSource(t->slots[i].def, i);
        H_DATABASE_bUpdateValueU32(t->slots[i].items.DataFCID, t->slots[i].def, P_NORMAL);
      }
    }
  }
  CViewSelectMenu::pGetInstance()->vRegisterMenuItem();
  s_vWrite(ID("SNID"), 0);
  return TRUE;
}

// Deleting null does nothing, so a stop without a start is harmless. Clearing the pointers makes
// N2K_GUI_pView return null and lets GUI_bRunStart build new views.
BOOLEAN GUI_bStop(void) {
  delete s_pDataObject;
  delete s_pGaugeObject;
  delete s_pEngineObject;
  delete s_pOneEngineObject;
  s_pDataObject = nullptr;
  s_pGaugeObject = nullptr;
  s_pEngineObject = nullptr;
  s_pOneEngineObject = nullptr;
  s_pMEA2KDataView = s_pMEA2KEngineView = s_pMEA2KGaugeView = s_pMEA2KOneEngineView = nullptr;
  return TRUE;
}

void GUI_OnTick(void) {
  U32 now = N2K_VIEW_u32Now();
  // bTickedOnce lets the first call through at any clock value. The unsigned difference survives a
  // wrap of the clock: from 0xFFFFFF00 to 0x000002E8 it is 1000, and the tick runs.
  if (bTickedOnce && now - u32TimeLast < 1000) return;
  bTickedOnce = TRUE;
  u32TimeLast = now;
  U32 ierd = s_u32Fetch(ID("IERD"), 0);
  U32 state = s_u32Fetch(ID("CCST"), STATE_STARTUP);
  U32 snid = s_u32Fetch(ID("SNID"), 0);
  NMEA2kSource_bDataRefresh(0);
  U32 connected = 0;
  // Simulation and point of sale count as connected without hardware. Otherwise a gateway or a
  // valid source is needed, and IERD must be 1 as well.
  if (s_bSimOrPos(state)) {
    connected = 1;
  } else if ((NMEA2kSource_bIsNMEA2kGatewayConnected() || NMEA2kSource_bIsSourceValid()) && ierd == 1) {
    connected = 1;
  }
  // Written on a change alone; the message that follows makes s_vConnection show or hide the
  // views.
  if (connected != snid) s_vWrite(ID("SNID"), connected);
  if (s_bSimOrPos(state)) {
    // Once per simulation start, so that a later choice in the menu is not overwritten at the next
    // tick.
    if (!bSimulationInited) {
      s_vWrite(ID("SVNE"), FALSE);
      s_vWrite(ID("SVN1"), TRUE);
      bSimulationInited = TRUE;
    }
  } else {
    U32 n = NMEA2kSource_u32GetEngineCount();
    // Capped so that going from 2 to 3 engines is no change. A count of 0 turns both engine views
    // off, 1 turns on the one-engine view, and 2 turns on both.
    if (n > 2) n = 2;
    // Applied just when the count changes; between changes the settings chosen in the menu stand.
    if (n != u8EngineDetected) {
      s_vWrite(ID("SVNE"), n == 2 ? TRUE : FALSE);
      s_vWrite(ID("SVN1"), n >= 1 ? TRUE : FALSE);
      u8EngineDetected = static_cast<U8>(n);
    }
  }
  CViewMgr::GetInstance()->OnTick();
}

// Sends a changed item to the first group that knows it and then returns; an item no group knows
// is ignored. The message is read, not freed.
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMessage) {
  if (pMessage == nullptr) return;
  const U32 state = s_u32Fetch(ID("CCST"), STATE_STARTUP);
  const FOURCHARID id = pMessage->FourCharId;
  const U32 value = pMessage->dbValue.u32Val;
  if (CView* view = s_pViewOfSlotItem(id)) {
    // The view loads its slots from the database again, so the value in the message is not needed.
    view->UpdateDataSource();
    return;
  }
  if (GUI_bApplyDataOffsetItem(id, value)) return;
  struct Visibility {
    FOURCHARID setting;
    FOURCHARID control;
    BOOLEAN* pStatic;
    DB_TEXT_TABLE text;
  } const visibilities[] = {
      {ID("SVND"), ID("IVND"), &s_bDataBoxVisibility, NMEA2K_Data_Box},
      {ID("SVNG"), ID("IVNG"), &s_bGaugeVisibility, NMEA2K_Gauge_View},
      {ID("SVNE"), ID("IVNE"), &s_bEngine2Visibility, NMEA2K_Two_Engine_View},
      {ID("SVN1"), ID("IVN1"), &s_bEngine1Visibility, NMEA2K_One_Engine_View},
  };
  for (const Visibility& v : visibilities) {
    if (v.setting != id) continue;
    *v.pStatic = value != 0 ? TRUE : FALSE;
    // The static takes the new setting even without a connection, but the control item waits: the
    // view stays hidden and the next connection shows it as last chosen.
    if (u32NMEA2KConnectStat != 0 || s_bSimOrPos(state)) {
      s_vWriteVisibility(v.control, *v.pStatic, v.text);
    }
    return;
  }
  if (id == ID("SNID")) {
    s_vConnection(state);
    return;
  }
  struct Unit {
    FOURCHARID item;
    DATA_TYPE type;
  } const units[] = {{ID("SUTE"), D_TEMPERATURE}, {ID("SUSP"), D_SPEED},   {ID("SUDS"), D_DISTANCE},
                     {ID("SUCP"), D_HEADING},     {ID("SUDP"), D_DEPTH},   {ID("YUDP"), D_DEPTH},
                     {ID("SIDF"), D_DATETIME},    {ID("SUPN"), D_PRESSURE}, {ID("SUFR"), D_VOLUME}};
  // Two items lead to D_DEPTH, so whichever of them changed last sets the depth unit.
  for (const Unit& u : units) {
    if (u.item != id) continue;
    s_vUnitChanged(u.type, value);
    return;
  }
  // One item sets the format for both time types, which the table above cannot express with its
  // single type per item.
  if (id == ID("SITF")) {
    s_vUnitChanged(D_TIME, value);
    s_vUnitChanged(D_LONG_TIME, value);
    return;
  }
  // The view on screen has changed: the readout entries are taken out and built again.
  if (id == ID("CVEW")) {
    CReadout::pGetInstance()->unRegisterALLReadoutSubMenuItems(0);
    CReadout::pGetInstance()->UpdateMenuItems();
  }
}

// Marks the view named by CVEW and no other. A value outside 156 to 159, a negative one included,
// is sorted out before the cast to unsigned.
void GUI_vSetRedrawStaticPart(void) {
  S32 view = -2;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(ID("CVEW"), &view, &bValid, nullptr)) return;
  CView* p = (view >= 156 && view <= 159) ? N2K_GUI_pView(static_cast<U32>(view)) : nullptr;
  if (p != nullptr) p->vSetRedrawStaticPart();
}

// Writes the default sources of the selectable slots, drops all known sources and data, and then
// sets the visibility by the state of the connection. The slot values reach the views through the
// change messages, not by a direct call.
void GUI_vRestoreSlotsDefault(void) {
  for (const ViewTable& t : s_views) {
    for (U32 i = 0; i < t.fixedFrom; ++i) H_DATABASE_bUpdateValueU32(t.slots[i].items.DataFCID, t.slots[i].def, P_NORMAL);
  }
  NMEA2kSource_vRemoveAllSouceList();
  DataMgr_vRemoveAllData();
  BOOLEAN bValid = FALSE;
  U32 snid = s_u32Fetch(ID("SNID"), 0, &bValid);
  U32 state = s_u32Fetch(ID("CCST"), STATE_STARTUP);
  if (snid == 1 && bValid) {
    // With the source list emptied, the engine views stay on just in simulation and point of sale.
    // Setting and control item are written together here so that they agree.
    BOOLEAN engines = s_bSimOrPos(state);
    s_vWriteVisibility(ID("IVN1"), engines, NMEA2K_One_Engine_View);
    s_vWriteVisibility(ID("SVN1"), engines, NMEA2K_One_Engine_View);
    s_vWriteVisibility(ID("IVNE"), engines, NMEA2K_Two_Engine_View);
    s_vWriteVisibility(ID("SVNE"), engines, NMEA2K_Two_Engine_View);
    s_vWriteVisibility(ID("IVND"), TRUE, NMEA2K_Data_Box);
    s_vWriteVisibility(ID("IVNG"), TRUE, NMEA2K_Gauge_View);
  } else if (state == STATE_NORMAL_RUN || s_bSimOrPos(state)) {
    // Hidden as a lost connection hides them, and remembered the same way, so that the next
    // connection (in the simulator: the next tick) shows them again as the settings say.
    s_vRememberSettings();
    bN2KViewRestored = FALSE;
    bIsAllN2KViewSetInvisible = TRUE;
    s_vWriteVisibility(ID("IVND"), FALSE, NMEA2K_Data_Box);
    s_vWriteVisibility(ID("IVNG"), FALSE, NMEA2K_Gauge_View);
    s_vWriteVisibility(ID("IVNE"), FALSE, NMEA2K_Two_Engine_View);
    s_vWriteVisibility(ID("IVN1"), FALSE, NMEA2K_One_Engine_View);
  }
  s_bViewSelectionRegistered = TRUE;
  // The engine views of the simulation and of the point of sale are set up again at the next
  // tick, and the engine count applied again, as after a start.
  bSimulationInited = FALSE;
  u8EngineDetected = 0xFF;
  // The unit items come back as change messages too, and s_vUnitChanged then adjusts dictionary
  // and scales.
  s_vWrite(ID("SUPN"), U_PSI);
  s_vWrite(ID("SUFR"), U_USGALLONS);
  NMEA2kSource_bInit();
  GUI_vSetDataOffsetDefaultVal();
}

// Posts an alarm to the mailbox whose handle is stored in TALR. Without a valid handle the call
// ends before anything is allocated, and the alarm is dropped.
void GUI_vSetUIError(const char* const (*pMessageText)[DB_LANGUAGE_COUNT], ALARM_PRIORITY myPriority) {
  U32 mbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(ID("TALR"), &mbox, &bValid, nullptr) || !bValid) return;
  auto* p = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE)));
  // Fields not set below must reach the receiver as zero.
  std::memset(p, 0, sizeof *p);
  p->header.Cmd = CMD_ID_SET_ALARM;
  p->Priority = static_cast<U32>(myPriority);
  p->bExtended = FALSE;
  // Passes a pointer to the language table, not a copy, so the table must outlive the message. A
  // null argument gives an alarm without text.
  p->pMessageString = pMessageText != nullptr ? *pMessageText : nullptr;
  p->InitialToneID = TONE_USE_CUSTOM;
  p->ReminderToneID = TONE_USE_CUSTOM;
  // The block goes to the receiver with the message, so it must not be used or freed here
  // afterwards.
  L_MBOX_Send(static_cast<MBOX>(mbox), p, 3, 0);
}

void GUI_vSaveN2KViewsVisibility(void) {}
void GUI_DataSourceUp(FOURCHARID, DATA_ID, char*, DATA_TYPE) {}
void GUI_vCheckAlarm(DATA_ID, void*, U8) {}
BOOLEAN GUI_bIsSourceAvailable(U32) { return TRUE; }

// Destroys the views before the view manager is released and clears s_ViewMgr, which would
// otherwise point to the released instance. Database items and registrations are not touched.
void N2K_GUI_vReset(void) {
  GUI_bStop();
  CViewMgr::vReleaseInstance();
  s_ViewMgr = nullptr;
  s_bViewSelectionRegistered = FALSE;
  s_bDataBoxVisibility = s_bGaugeVisibility = s_bEngine1Visibility = TRUE;
  s_bEngine2Visibility = FALSE;
  u32NMEA2KConnectStat = 0;
  bIsAllN2KViewSetInvisible = bN2KViewRestored = FALSE;
  u32TimeLast = 0;
  bTickedOnce = FALSE;
  bSimulationInited = FALSE;
  u8EngineDetected = 0xFF;
}
