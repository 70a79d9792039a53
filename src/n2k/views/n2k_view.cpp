/*
 * Supplies what the four views share: the clock, the layer banners and the view manager with its
 * source-loss check. DisplayView adds itself to the manager when constructed and removes itself
 * when destroyed. On each tick the manager reads the clock once, asks about every source in a
 * fixed table, raises a UI error for each lost one and then ticks the alarm object. Nothing here
 * locks, so all of it depends on running in the view task.
 */
#include "n2k/views/n2k_view.h"

#include <cstring>

#include "core/service/h_tick.h"
#include "gfx/text/u_wstring.h"
#include "n2k/nmea2k_source.h"
#include "n2k/views/n2k_alarm.h"
#include "n2k/views/n2k_gui.h"
#include "ui/alarm/t_alarm.h"

namespace {

N2K_CLOCK s_pfnClock = nullptr;

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE s_Simulation = U_WSTRING_ENGLISH_TEXTS("Simulation");
TABLE s_Pos = U_WSTRING_ENGLISH_TEXTS("Optional Accessory Required to Support This View");
TABLE Mid_Engine_1 = U_WSTRING_ENGLISH_TEXTS("Engine 1");
TABLE Mid_Engine_2 = U_WSTRING_ENGLISH_TEXTS("Engine 2");
TABLE Mid_Tank_1 = U_WSTRING_ENGLISH_TEXTS("Tank 1");
TABLE Mid_Tank_2 = U_WSTRING_ENGLISH_TEXTS("Tank 2");
TABLE NMEA_Speed = U_WSTRING_ENGLISH_TEXTS("Speed Through Water");
TABLE NMEA_Depth = U_WSTRING_ENGLISH_TEXTS("Depth");
TABLE NMEA_Attitude = U_WSTRING_ENGLISH_TEXTS("Attitude");
TABLE NMEA_Heading = U_WSTRING_ENGLISH_TEXTS("Heading");
TABLE NMEA_TempAir = U_WSTRING_ENGLISH_TEXTS("Air Temperature");
TABLE NMEA_TempWater = U_WSTRING_ENGLISH_TEXTS("Water Temperature");
TABLE NMEA_Humidity = U_WSTRING_ENGLISH_TEXTS("Humidity");
TABLE NMEA_Pressure = U_WSTRING_ENGLISH_TEXTS("Pressure");
TABLE NMEA_Wind = U_WSTRING_ENGLISH_TEXTS("Wind");

struct LossCheck {
  U32 category;
  U8 instance;
  // Points to a whole language table, not to one string, so the choice of language is left to the
  // receiver.
  const char* const (*text)[DB_LANGUAGE_COUNT];
  ALARM_PRIORITY slot;
};
// Engine and tank are watched as two instances, the others as instance 1. Each row has its own
// alarm slot, so two simultaneous losses do not share one.
const LossCheck s_checks[] = {
    {e_NMEA2kSourceEngine, 1, &Mid_Engine_1, DATASOURCE_ALARM_ENGINE},
    {e_NMEA2kSourceEngine, 2, &Mid_Engine_2, DATASOURCE_ALARM_ENGINE2},
    {e_NMEA2kSourceTank, 1, &Mid_Tank_1, DATASOURCE_ALARM_TANK},
    {e_NMEA2kSourceTank, 2, &Mid_Tank_2, DATASOURCE_ALARM_TANK2},
    {e_NMEA2kSourceSpeed, 1, &NMEA_Speed, DATASOURCE_ALARM_SPEED},
    {e_NMEA2kSourceDepth, 1, &NMEA_Depth, DATASOURCE_ALARM_DEPTH},
    {e_NMEA2kSourceAttitude, 1, &NMEA_Attitude, DATASOURCE_ALARM_ATTITUDE},
    {e_NMEA2kSourceHeading, 1, &NMEA_Heading, DATASOURCE_ALARM_HEADING},
    {e_NMEA2kSourceTempAir, 1, &NMEA_TempAir, DATASOURCE_ALARM_TEMP_AIR},
    {e_NMEA2kSourceTempWater, 1, &NMEA_TempWater, DATASOURCE_ALARM_TEMP_WATER},
    {e_NMEA2kSourceHumidity, 1, &NMEA_Humidity, DATASOURCE_ALARM_HUMIDITY},
    {e_NMEA2kSourcePressure, 1, &NMEA_Pressure, DATASOURCE_ALARM_PRESSURE},
    {e_NMEA2kSourceWind, 1, &NMEA_Wind, DATASOURCE_ALARM_WIND},
};

}  // namespace

void N2K_VIEW_vSetClock(N2K_CLOCK pfnClock) { s_pfnClock = pfnClock; }
U32 N2K_VIEW_u32Now(void) {
  return s_pfnClock != nullptr ? s_pfnClock() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

DB_TEXT_TABLE N2K_VIEW_SimulationBanner(void) { return s_Simulation; }
DB_TEXT_TABLE N2K_VIEW_PosBanner(void) { return s_Pos; }

CViewMgr* CViewMgr::s_instance = nullptr;

CViewMgr* CViewMgr::GetInstance(void) {
  // Made on first use. The first caller may be the constructor of a view, which registers itself
  // through this function.
  if (s_instance == nullptr) {
    s_instance = new CViewMgr();
    s_instance->m_cntDisplayView = 0;
  }
  return s_instance;
}

void CViewMgr::vReleaseInstance(void) {
  // Deleting null does nothing, so a second call is harmless. A view destroyed afterwards makes a
  // new, empty manager through GetInstance, and its removal returns FALSE.
  delete s_instance;
  s_instance = nullptr;
}

CViewMgr::~CViewMgr() {
  // The list does not own the views: entries are dropped, not deleted.
  for (CView*& p : m_DisplayViewList) p = nullptr;
  m_cntDisplayView = 0;
  CAlarm::vReleaseAlarmInstance();
}

BOOLEAN CViewMgr::AddDisplayView(CView* pDisplayView) {
  // With 60 views held, the new one is not stored and the caller gets FALSE.
  if (m_cntDisplayView >= MAX_DISPLAYVIEW_CNT) return FALSE;
  m_DisplayViewList[m_cntDisplayView++] = pDisplayView;
  return TRUE;
}

BOOLEAN CViewMgr::RemoveDisplayView(CView* pDisplayView) {
  if (m_cntDisplayView <= 0) return FALSE;
  S32 found = -1;
  for (S32 i = 0; i < m_cntDisplayView; ++i) {
    if (m_DisplayViewList[i] == pDisplayView) {
      found = i;
      break;
    }
  }
  if (found < 0) return FALSE;
  // Closes the gap and keeps the order. Removing B from A, B, C, D finds index 1, moves C and D
  // down one place, clears index 3 and leaves a count of 3.
  for (S32 i = found; i + 1 < m_cntDisplayView; ++i) m_DisplayViewList[i] = m_DisplayViewList[i + 1];
  m_DisplayViewList[m_cntDisplayView - 1] = nullptr;
  --m_cntDisplayView;
  return TRUE;
}

BOOLEAN CViewMgr::OnTick(void) {
  // One reading serves all checks, so they judge by the same moment.
  U32 now = N2K_VIEW_u32Now();
  for (const LossCheck& c : s_checks) {
    // Raised again on each tick while the source stays lost; this loop does not withdraw an error.
    if (NMEA2kSource_bIsSourceLost(c.category, c.instance, now)) GUI_vSetUIError(c.text, c.slot);
  }
  CAlarm::pGetInstance()->OnTick();
  return FALSE;
}
