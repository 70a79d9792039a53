/*
 * Builds the menu through which the slots of the views 156 to 159 get their data. A view change
 * reaches UpdateMenuItems, which looks up the view's item pairs and slot count, registers one
 * group selector per slot and offers slot 0's data ids as check-list entries. As the cursor moves,
 * SetDataSlot or pGetCurrentItemName records the slot, and vRegisterReadoutItems swaps the entries
 * for those the slot may show. The check-list callbacks then read or write the data item of the
 * recorded slot, so cursor and registered entries have to agree. Before another view's menu is
 * built, unRegisterALLReadoutSubMenuItems withdraws the old rows.
 */
#include "n2k/menus/n2k_readout.h"

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/text/u_wstring.h"
#include "n2k/menus/n2k_readout_icons.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_gui.h"
#include "ui/info/t_info.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"

namespace {

// One text per language. The address of such a table also serves as its identity:
// vGetCurrentSelectorMenuIndex finds a group by comparing pointers, so the group lists and the
// item rows must name the same object, not a second table with equal text.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE System = U_WSTRING_ENGLISH_TEXTS("System");
TABLE Vessel = U_WSTRING_ENGLISH_TEXTS("Vessel");
TABLE Depth = U_WSTRING_ENGLISH_TEXTS("Depth");
TABLE Speed = U_WSTRING_ENGLISH_TEXTS("Speed");
TABLE Environment = U_WSTRING_ENGLISH_TEXTS("Environment");
TABLE Engine_1 = U_WSTRING_ENGLISH_TEXTS("Engine 1");
TABLE Engine_2 = U_WSTRING_ENGLISH_TEXTS("Engine 2");
TABLE Wind = U_WSTRING_ENGLISH_TEXTS("Wind");

TABLE Time = U_WSTRING_ENGLISH_TEXTS("Time");
TABLE Date = U_WSTRING_ENGLISH_TEXTS("Date");
TABLE UTC_Time = U_WSTRING_ENGLISH_TEXTS("UTC Time");
TABLE Course_Over_Ground = U_WSTRING_ENGLISH_TEXTS("Course Over Ground");
TABLE Heading = U_WSTRING_ENGLISH_TEXTS("Heading");
TABLE Port_Trim_Tab = U_WSTRING_ENGLISH_TEXTS("Port Trim Tab");
TABLE Starboard_Trim_Tab = U_WSTRING_ENGLISH_TEXTS("Starboard Trim Tab");
TABLE Position = U_WSTRING_ENGLISH_TEXTS("Position");
TABLE Rate_of_Turn = U_WSTRING_ENGLISH_TEXTS("Rate of Turn");
TABLE Pitch = U_WSTRING_ENGLISH_TEXTS("Pitch");
TABLE Roll = U_WSTRING_ENGLISH_TEXTS("Roll");
TABLE Altitude = U_WSTRING_ENGLISH_TEXTS("Altitude");
TABLE Tank_Level_1 = U_WSTRING_ENGLISH_TEXTS("Tank Level 1");
TABLE Tank_Level_2 = U_WSTRING_ENGLISH_TEXTS("Tank Level 2");
TABLE Fuel_Dist = U_WSTRING_ENGLISH_TEXTS("Fuel (Dist)");
TABLE Fuel_Time = U_WSTRING_ENGLISH_TEXTS("Fuel (Time)");
TABLE Total_Fuel = U_WSTRING_ENGLISH_TEXTS("Total Fuel");
TABLE Fuel_Econ = U_WSTRING_ENGLISH_TEXTS("Fuel Econ");
TABLE Trip_Fuel = U_WSTRING_ENGLISH_TEXTS("Trip Fuel");
TABLE NMEA2K_Depth = U_WSTRING_ENGLISH_TEXTS("NMEA2K Depth");
TABLE Speed_Through_Water = U_WSTRING_ENGLISH_TEXTS("Speed Through Water");
TABLE Speed_Over_Ground = U_WSTRING_ENGLISH_TEXTS("Speed Over Ground");
TABLE Temperature_Water = U_WSTRING_ENGLISH_TEXTS("Temperature(Water)");
TABLE Temperature_Air = U_WSTRING_ENGLISH_TEXTS("Temperature (Air)");
TABLE Barometric_Pressure = U_WSTRING_ENGLISH_TEXTS("Barometric Pressure");
TABLE Relative_Humidity = U_WSTRING_ENGLISH_TEXTS("Relative Humidity");
TABLE Engine_RPM = U_WSTRING_ENGLISH_TEXTS("Engine RPM");
TABLE Engine_Hours = U_WSTRING_ENGLISH_TEXTS("Engine Hours");
TABLE Fuel_Rate = U_WSTRING_ENGLISH_TEXTS("Fuel Rate");
TABLE Oil_Pressure = U_WSTRING_ENGLISH_TEXTS("Oil Pressure");
TABLE Oil_Temp = U_WSTRING_ENGLISH_TEXTS("Oil Temp");
TABLE Coolant_Pressure = U_WSTRING_ENGLISH_TEXTS("Coolant Pressure");
TABLE Boost_Pressure = U_WSTRING_ENGLISH_TEXTS("Boost Pressure");
TABLE Engine_Temp = U_WSTRING_ENGLISH_TEXTS("Engine Temp");
TABLE Engine_Trim_Angle = U_WSTRING_ENGLISH_TEXTS("Engine Trim Angle");
TABLE Apparent_Wind_Speed = U_WSTRING_ENGLISH_TEXTS("Apparent Wind Speed");
TABLE Apparent_Wind_Angle = U_WSTRING_ENGLISH_TEXTS("Apparent Wind Angle");
TABLE True_Wind_Speed = U_WSTRING_ENGLISH_TEXTS("True Wind Speed");
TABLE True_Wind_Angle = U_WSTRING_ENGLISH_TEXTS("True Wind Angle");
TABLE Ground_Wind_Direction = U_WSTRING_ENGLISH_TEXTS("Ground Wind Direction");

TABLE Readout_1 = U_WSTRING_ENGLISH_TEXTS("Readout 1");
TABLE Readout_2 = U_WSTRING_ENGLISH_TEXTS("Readout 2");
TABLE Readout_3 = U_WSTRING_ENGLISH_TEXTS("Readout 3");
TABLE Readout_4 = U_WSTRING_ENGLISH_TEXTS("Readout 4");
TABLE Readout_5 = U_WSTRING_ENGLISH_TEXTS("Readout 5");
TABLE Readout_6 = U_WSTRING_ENGLISH_TEXTS("Readout 6");
TABLE Readout_7 = U_WSTRING_ENGLISH_TEXTS("Readout 7");
TABLE Readout_8 = U_WSTRING_ENGLISH_TEXTS("Readout 8");
TABLE Readout_9 = U_WSTRING_ENGLISH_TEXTS("Readout 9");
TABLE Readout_10 = U_WSTRING_ENGLISH_TEXTS("Readout 10");
TABLE Readout_11 = U_WSTRING_ENGLISH_TEXTS("Readout 11");
TABLE Readout_12 = U_WSTRING_ENGLISH_TEXTS("Readout 12");
TABLE Readout_13 = U_WSTRING_ENGLISH_TEXTS("Readout 13");
TABLE Readout_14 = U_WSTRING_ENGLISH_TEXTS("Readout 14");
TABLE Readout_15 = U_WSTRING_ENGLISH_TEXTS("Readout 15");
TABLE Readout_16 = U_WSTRING_ENGLISH_TEXTS("Readout 16");
TABLE Readout_17 = U_WSTRING_ENGLISH_TEXTS("Readout 17");
TABLE Readout_18 = U_WSTRING_ENGLISH_TEXTS("Readout 18");
// Shared by the four views, which use as many names from the front as they have slots. The 18
// entries equal the largest slot count, SLOTS_DATA; a view with more slots would read past the
// end.
const DB_TEXT_TABLE aSubMenuItems[18] = {Readout_1,  Readout_2,  Readout_3,  Readout_4,  Readout_5,  Readout_6,
                                         Readout_7,  Readout_8,  Readout_9,  Readout_10, Readout_11, Readout_12,
                                         Readout_13, Readout_14, Readout_15, Readout_16, Readout_17, Readout_18};

// The groups in the order of the NMEA 2000 views' choices (values 0 to 7), and the choices
// shown elsewhere.
const DB_TEXT_TABLE s_groupsN2k[8] = {System, Speed, Depth, Vessel, Environment, Engine_1, Engine_2, Wind};
// The same number means another group here than in s_groupsN2k: 1 is System here but Speed there,
// and Depth is absent. A stored group number therefore makes sense only together with the view it
// was stored for.
const DB_TEXT_TABLE s_groupsOther[8] = {Off, System, Speed, Vessel, Environment, Engine_1, Engine_2, Wind};
// Each value equals its position in s_groupsN2k, so the number kept in a slot's group item can
// index that list directly. Reordering the groups changes the meaning of numbers already stored.
const U32 s_groupValues[8] = {0, 1, 2, 3, 4, 5, 6, 7};
struct Group {
  DB_TEXT_TABLE name;
  MENU_PRIORITY priority;
};
// Both engine groups share one priority, so the priority alone does not tell them apart; their
// names do.
const Group s_groupMenus[8] = {{System, MENU_SYSTEM_GROUP},           {Speed, MENU_SPEED_GROUP},
                               {Depth, MENU_DEPTH_GROUP},             {Vessel, MENU_VESSEL_GROUP},
                               {Environment, MENU_ENVIRONMENT_GROUP}, {Engine_1, MENU_ENGINE_GROUP},
                               {Engine_2, MENU_ENGINE_GROUP},         {Wind, MENU_WIND_GROUP}};

// These counts bound the loops over the item pairs, the icons and the names. They have to match
// the icon lists of N2K_READOUT_pSlotIcons (14, 7, 7 and 18) and stay within the 20 places of
// m_ItemMap.
constexpr U32 SLOTS_GAUGE = 14, SLOTS_ENGINE = 7, SLOTS_ONE_ENGINE = 7, SLOTS_DATA = 18;

// Zero marks a view without readout slots; callers use it to skip registration or to run no loop.
U32 s_u32SlotsOf(U32 view) {
  switch (view) {
    case 156: return SLOTS_GAUGE;
    case 157: return SLOTS_ONE_ENGINE;
    case 158: return SLOTS_ENGINE;
    case 159: return SLOTS_DATA;
    default: return 0;
  }
}

// Folds "not found" and "found but not valid" into one flag. The value is 0 when the item is not
// found, but an item that is found and invalid still returns what was fetched, so callers that
// care must test the flag.
U32 s_u32Fetch(FOURCHARID id, BOOLEAN* pbValid) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  const BOOLEAN bFound = H_DATABASE_bFetchU32(id, &v, &bValid, nullptr);
  *pbValid = (bFound && bValid) ? TRUE : FALSE;
  return bFound ? v : 0;
}

// Data id d may be offered in slot j of layer L.
BOOLEAN s_bOffered(U32 d, U32 L, U32 j) {
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  U64 viewMask = 0;
  U32 fieldMask = 0, shift = 0;
  // The dictionary packs the slots of several views into one 64-bit mask per data id; a view owns
  // the bits of its field mask moved up by its shift. Example: with field mask 0x7F and shift 14
  // the view owns bits 14 to 20, so slot 3 tests bit 17. Slot 7 would test bit 21, which the field
  // masks out, so another view's bit cannot leak in.
  if (!dict->bGetViewMaskValue(d, &viewMask)) return FALSE;
  dict->bGetViewMask(L, &fieldMask);
  if (!dict->bGetViewShift(L, &shift)) return FALSE;
  const U32 bit = shift + j;
  // Shifting a 64-bit value by 64 or more is undefined in C++. As bit is shift plus j, this test
  // also covers the shift by "shift" alone on the next line.
  if (bit >= 64) return FALSE;
  const U64 field = static_cast<U64>(fieldMask) << shift;
  return ((viewMask & field) >> bit & 1u) != 0 ? TRUE : FALSE;
}

// The view task (a change of "CVEW") and the menu task (its keys, its check-list callbacks)
// both rebuild and read the readout object: every entry holds RES_DATA_SOURCE, the lock of the
// NMEA 2000 source menus, for its whole run. The menu task comes in holding RES_MENU, which is
// ordered before it; nothing done under it takes RES_MENU (registrations are posted to the menu
// task, which takes them in later).

// The view whose slot menu is registered (0: none); guarded as the object is.
U32 s_u32PreviousView = 0;

}  // namespace

#define R(id, group, text) {static_cast<DATA_ID>(id), group, text, 2}
// The row number matters beyond this table: it is the key in m_SubItemMap and the priority of the
// menu entry, so moving a row changes both. Data ids must stay unique, because the group lookup
// stops at the first match. Engine 1 and Engine 2 rows share their item texts, so an entry is
// identified by group and item name together.
const READITEMINFO ReadItemInfoArray[N2K_READ_ITEMS] = {
    R(146, System, Time), R(147, System, Date), R(149, System, UTC_Time),
    R(123, Vessel, Course_Over_Ground), R(125, Vessel, Heading), R(127, Vessel, Port_Trim_Tab),
    R(128, Vessel, Starboard_Trim_Tab), R(129, Vessel, Position), R(131, Vessel, Rate_of_Turn),
    R(132, Vessel, Pitch), R(133, Vessel, Roll), R(134, Vessel, Altitude), R(47, Vessel, Tank_Level_1),
    R(48, Vessel, Tank_Level_2), R(65, Vessel, Fuel_Dist), R(66, Vessel, Fuel_Time), R(46, Vessel, Total_Fuel),
    R(52, Vessel, Fuel_Econ), R(64, Vessel, Trip_Fuel),
    R(8, Depth, NMEA2K_Depth),
    R(1, Speed, Speed_Through_Water), R(2, Speed, Speed_Over_Ground),
    R(154, Environment, Temperature_Water), R(155, Environment, Temperature_Air),
    R(158, Environment, Barometric_Pressure), R(160, Environment, Relative_Humidity),
    R(42, Engine_1, Engine_RPM), R(67, Engine_1, Engine_Hours), R(60, Engine_1, Fuel_Rate),
    R(71, Engine_1, Oil_Pressure), R(75, Engine_1, Oil_Temp), R(87, Engine_1, Coolant_Pressure),
    R(91, Engine_1, Boost_Pressure), R(95, Engine_1, Engine_Temp), R(111, Engine_1, Engine_Trim_Angle),
    R(43, Engine_2, Engine_RPM), R(68, Engine_2, Engine_Hours), R(61, Engine_2, Fuel_Rate),
    R(72, Engine_2, Oil_Pressure), R(76, Engine_2, Oil_Temp), R(88, Engine_2, Coolant_Pressure),
    R(92, Engine_2, Boost_Pressure), R(96, Engine_2, Engine_Temp), R(112, Engine_2, Engine_Trim_Angle),
    R(161, Wind, Apparent_Wind_Speed), R(162, Wind, Apparent_Wind_Angle), R(163, Wind, True_Wind_Speed),
    R(164, Wind, True_Wind_Angle), R(167, Wind, Ground_Wind_Direction),
};
#undef R

std::atomic<CReadout*> CReadout::pInstance{nullptr};

// Runs inside pGetInstance with RES_DATA_SOURCE held and before the pointer is published, so
// nothing called from here may ask for the instance again. InitMenuItems takes the same lock once
// more, which requires a lock its holder can re-enter.
CReadout::CReadout() {
  for (const Group& g : s_groupMenus) U_MENU_bRegisterSubMenu(g.name, g.priority, nullptr, M_BASIC);
  InitMenuItems();
}

// Double-checked creation: the acquire load pairs with the release store, so a task that sees the
// pointer also sees the finished object. The second load can be relaxed because the mutex already
// orders it after another task's creation.
CReadout* CReadout::pGetInstance(void) {
  CReadout* p = pInstance.load(std::memory_order_acquire);
  if (p != nullptr) return p;
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  p = pInstance.load(std::memory_order_relaxed);
  if (p == nullptr) {
    p = new CReadout();
    pInstance.store(p, std::memory_order_release);
  }
  return p;
}

// Pointers handed out earlier become invalid here, so no task may still be using one. The previous
// view is reset too, because a new object has empty maps and must register its menu even when the
// view has not changed.
void CReadout::vReleaseInstance(void) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  delete pInstance.exchange(nullptr);
  s_u32PreviousView = 0;
}

const READOUT_FCID* CReadout::GetReadoutFcid(U32 u32Layer) { return N2K_GUI_pSlotItems(u32Layer, nullptr); }

void CReadout::InitReadout(U32 u32View) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  m_Fcid = GetReadoutFcid(u32View);
}

// The index is stored unchecked; IsSelected and SetSelected compare it with the slot count before
// they use it.
void CReadout::SetDataSlot(U32 u32Index) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  m_CurrentSlotIndex = u32Index;
}

U32 CReadout::u32SlotCount(void) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  return m_u32SlotCount;
}

U32 CReadout::u32CurrentSlot(void) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  return m_CurrentSlotIndex;
}

const ICON* const* CReadout::pSlotIcons(void) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  return m_pIcon;
}

const DB_TEXT_TABLE* CReadout::pGroupChoices(void) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  return m_BoxBChoices;
}

// The context is the data id given when the entry was registered. If the slot's data item holds
// 146, the Time entry (146) answers TRUE and Date (147) FALSE. Without a usable slot only context
// 0 counts as selected, and an invalid item selects nothing.
BOOLEAN CReadout::IsSelected(U32 u32Context) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  if (m_Fcid == nullptr || m_CurrentSlotIndex >= m_u32SlotCount) return u32Context == 0 ? TRUE : FALSE;
  BOOLEAN bValid = FALSE;
  const U32 v = s_u32Fetch(m_Fcid[m_CurrentSlotIndex].DataFCID, &bValid);
  return (bValid && v == u32Context) ? TRUE : FALSE;
}

// Returns TRUE even when there is no slot to write to, so the result does not tell whether an id
// was stored.
BOOLEAN CReadout::SetSelected(U32 u32Context) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  if (m_Fcid != nullptr && m_CurrentSlotIndex < m_u32SlotCount) {
    H_DATABASE_bUpdateValueU32(m_Fcid[m_CurrentSlotIndex].DataFCID, u32Context, P_NORMAL);
  }
  return TRUE;
}

// Static, because the menu keeps plain function pointers; the object is looked up at each call
// rather than bound at registration.
BOOLEAN CReadout::bIsReadoutDataSourceSelected(U32 u32Context) { return pGetInstance()->IsSelected(u32Context); }
BOOLEAN CReadout::bSelectReadoutDataSource(U32 u32Context) { return pGetInstance()->SetSelected(u32Context); }

void CReadout::InitMenuItems(void) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  S32 view = 0;
  H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
  const bool n2k = view >= 156 && view <= 159;
  // Fills the first 8 of the 50 places; the rest stay null, so readers must keep their index below
  // 8.
  for (U32 i = 0; i < 8; ++i) m_BoxBChoices[i] = n2k ? s_groupsN2k[i] : s_groupsOther[i];
}

// More than a getter: it also moves the cursor to the slot and raises the sub-menu flag, which
// holds back vRegisterReadoutItems until the flag is cleared. On an early return the caller's name
// is left untouched, so the caller has to preset it.
void CReadout::pGetCurrentItemName(U32 u32Index, DB_TEXT_TABLE* pSubName) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  InitMenuItems();
  if (m_Fcid == nullptr || pSubName == nullptr || u32Index >= m_u32SlotCount) return;
  BOOLEAN bValid = FALSE;
  U32 group = s_u32Fetch(m_Fcid[u32Index].IndexFCID, &bValid);
  m_CurrentSlotIndex = u32Index;
  // A number above 7 would pick an unfilled place. The cursor has already moved by now, but name
  // and flag stay as they were. An invalid item instead falls back to group 0, the first choice.
  if (bValid && group > 7) return;
  if (!bValid) group = 0;
  *pSubName = m_BoxBChoices[group];
  m_bSubMenuItemActivated = TRUE;
}

// Takes no lock itself; both callers hold RES_DATA_SOURCE. m_SubItemMap is the record of what is
// registered, so the old entries are withdrawn from it before it is cleared and refilled for the
// new slot.
void CReadout::vRegisterSlotEntries(U32 u32Slot) {
  for (auto* n = m_SubItemMap.begin(); n != nullptr; n = n->pNext) {
    // The key is the row number, which gives back the group the entry hangs under; the item name
    // alone would be ambiguous between the two engines.
    if (n->second != nullptr) U_MENU_bUnregisterSubMenuItem(ReadItemInfoArray[n->first].pSubMenuName, n->second);
  }
  m_SubItemMap.clear();
  for (U32 k = 0; k < N2K_READ_ITEMS; ++k) {
    const READITEMINFO& r = ReadItemInfoArray[k];
    if (!s_bOffered(r.Dataid, m_u32CurrentView, u32Slot)) continue;
    // The data id travels as the context and comes back to both callbacks, which apply it to the
    // slot under the cursor at that moment.
    U_MENU_bRegisterSubMenuCheckListMenu(r.pSubMenuItemName, r.pSubMenuName, nullptr, static_cast<MENU_PRIORITY>(k),
                                         r.Dataid, bIsReadoutDataSourceSelected, bSelectReadoutDataSource, M_BASIC);
    m_SubItemMap[k] = r.pSubMenuItemName;
  }
}

void CReadout::UpdateMenuItems(void) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  m_bSubMenuItemActivated = FALSE;
  InitMenuItems();
  m_pIcon = nullptr;
  S32 view = 0;
  H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
  m_u32CurrentView = static_cast<U32>(view);
  // An unchanged view keeps its registrations. After unRegisterALLReadoutSubMenuItems has reset
  // the previous view to 0, the same view passes this test and is registered again.
  if (s_u32PreviousView == m_u32CurrentView) return;
  s_u32PreviousView = m_u32CurrentView;
  m_Fcid = GetReadoutFcid(m_u32CurrentView);
  m_u32SlotCount = s_u32SlotsOf(m_u32CurrentView);
  if (m_u32SlotCount == 0) {
    // Nothing is registered here for a view without slots, yet the first six names are recorded,
    // so the next unRegisterALLReadoutSubMenuItems withdraws Readout 1 to Readout 6 from under the
    // "Select Readouts" row.
    for (U32 i = 0; i < 6; ++i) m_ItemMap[i] = aSubMenuItems[i];
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    return;
  }
  m_pIcon = N2K_READOUT_pSlotIcons(m_u32CurrentView);
  for (U32 i = 0; i < m_u32SlotCount; ++i) m_ItemMap[i] = aSubMenuItems[i];
  const DB_TEXT_TABLE* names = T_INFO_pSelectReadoutsNames();
  U_MENU_bRegisterMainSubMenu(names[0], menu_text::Setup, MENU_DIGITAL_READOUTS, names, names, m_pIcon, 1,
                              M_ADVANCED);
  // The selectors' choices are constant tables: the menu task reads them whenever it shows a
  // selector, while the object's own copy (m_BoxBChoices) is rewritten at every update.
  for (U32 j = 0; j < m_u32SlotCount; ++j) {
    // Each selector works on the slot's group item, not on its data item: choosing a group here
    // does not by itself change what the slot shows. The priorities run on from
    // MENU_NMEA2K_DATA_BOX1 in slot order.
    U_MENU_bRegisterSubMenuSelectorMenu(aSubMenuItems[j], names[0], m_pIcon != nullptr ? m_pIcon[j] : nullptr,
                                        static_cast<MENU_PRIORITY>(MENU_NMEA2K_DATA_BOX1 + j), m_Fcid[j].IndexFCID,
                                        8, s_groupsN2k, s_groupValues, M_BASIC);
  }
  // The cursor and the entries are both set to slot 0 so that the callbacks act on the slot whose
  // ids are offered.
  m_CurrentSlotIndex = 0;
  vRegisterSlotEntries(0);
  vCorrectSelectorMenuItem(m_u32CurrentView);
}

// Leaves the cursor alone: the caller sets it to the same slot through SetDataSlot, or a choice
// would be written to another slot. While the sub-menu flag is set the call does nothing, and the
// entries registered last remain.
void CReadout::vRegisterReadoutItems(U32 u32Index) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  if (m_bSubMenuItemActivated || m_u32SlotCount == 0 || u32Index >= m_u32SlotCount) return;
  vRegisterSlotEntries(u32Index);
}

// The data item decides: each group item is overwritten with the group its data id belongs to, so
// a group chosen earlier without choosing an id from it does not survive. A slot holding 42
// (Engine RPM of Engine 1) gets group 5. Table and count come from the view passed in, not from
// the object's current view.
void CReadout::vCorrectSelectorMenuItem(U32 u32View) {
  const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
  const U32 n = s_u32SlotsOf(u32View);
  const READOUT_FCID* table = GetReadoutFcid(u32View);
  if (table == nullptr) return;
  for (U32 j = 0; j < n; ++j) {
    U32 group = 0;
    vGetCurrentSelectorMenuIndex(&group, &table[j]);
    H_DATABASE_bUpdateValueU32(table[j].IndexFCID, group, P_NORMAL);
  }
}

void CReadout::vGetCurrentSelectorMenuIndex(U32* pIndex, const READOUT_FCID* pFcid) {
  if (pFcid == nullptr || pIndex == nullptr) return;
  BOOLEAN bValid = FALSE;
  const U32 id = s_u32Fetch(pFcid->DataFCID, &bValid);
  *pIndex = 0;
  for (const READITEMINFO& r : ReadItemInfoArray) {
    if (static_cast<U32>(r.Dataid) != id) continue;
    for (U32 g = 0; g < 8; ++g) {
      if (s_groupsN2k[g] == r.pSubMenuName) *pIndex = g;
    }
    return;
  }
}

// The view argument is ignored: what m_ItemMap records is withdrawn, whichever view put it there.
// The check-list entries in m_SubItemMap are not touched; vRegisterSlotEntries replaces them when
// the next slot is registered.
void CReadout::unRegisterALLReadoutSubMenuItems(U32) {
  {
    const L_MUTEX_SCOPE hold(RES_DATA_SOURCE);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    const DB_TEXT_TABLE* names = T_INFO_pSelectReadoutsNames();
    // The rows are withdrawn before the map is cleared, since it holds the names needed for it.
    // They hang under names[0], the same parent UpdateMenuItems registered them with.
    for (auto* n = m_ItemMap.begin(); n != nullptr; n = n->pNext) {
      if (n->second != nullptr) U_MENU_bUnregisterSubMenuItem(names[0], n->second);
    }
    m_ItemMap.clear();
    // Nothing of any view is registered now: the next update registers the view shown, even
    // when it is the view registered last (a notice handled after the view had changed again
    // has registered the later view already, and the later view's own notice withdraws it
    // here).
    s_u32PreviousView = 0;
    // The "Select Readouts" row itself belongs to the info task too (the other views' readout
    // slots hang under it): it stays, and the info task keeps it current.
  }
  L_CLOCK_Sleep(5);  // without the locks: the menu task may go on meanwhile
}

// The first call through one of these forwarders creates the object and thereby registers the
// group sub-menus. Reading or clearing the flag takes RES_DATA_SOURCE only for that creation, so
// the object should exist before callers that hold later locks use those two.
U32 GUI_vGetReadoutSubMenuStatus(void) { return CReadout::pGetInstance()->bGetSubMenuStatus(); }
void GUI_pGetCurrentItemName(U32 u32Index, DB_TEXT_TABLE* ppName) {
  CReadout::pGetInstance()->pGetCurrentItemName(u32Index, ppName);
}
void GUI_vUpdateReadoutMenuItems(void) { CReadout::pGetInstance()->UpdateMenuItems(); }
void GUI_vResetReadoutSubMenuStatus(void) { CReadout::pGetInstance()->vResetActivateSubMenStatus(); }
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index) { CReadout::pGetInstance()->vRegisterReadoutItems(u32Index); }
void GUI_unRegisterALLReadoutSubMenuItems(U32 u32View) { CReadout::pGetInstance()->unRegisterALLReadoutSubMenuItems(u32View); }
BOOLEAN GUI_bIsReadoutDataSourceSelected(U32 u32Context) { return CReadout::bIsReadoutDataSourceSelected(u32Context); }
BOOLEAN GUI_bSelectReadoutDataSource(U32 u32Context) {
  CReadout::bSelectReadoutDataSource(u32Context);
  return TRUE;
}
// Moves the cursor without changing the offered entries; GUI_vRegisterReadoutSubMenuItems with the
// same index brings them in line.
void GUI_SetReadOutDataSlotIndex(U32 u32Index) { CReadout::pGetInstance()->SetDataSlot(u32Index); }
