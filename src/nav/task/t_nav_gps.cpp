// The navigation task joins the user interface when a GPS is detected: subscriptions, the tabs
// and the menu items of navigation, chart, set-up and alarms, the readout items, the Go To and
// Mark keys and the once-a-second navigation timer. Tabs, keys and the timer are registered
// once; every other registration is sent again on each detection.
#include <atomic>
#include "nav/nav_seams.h"

#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "chart/render/t_chart_pane.h"
#include "chart/task/t_chart_cards.h"
#include "chart/sources/u_chart_generic_lakes.h"
#include "gfx/icons_generated.h"
#include "gfx/view/u_view.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_smxmenu.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_gps.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_lakes.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_layers.h"
#include "ui/menu/t_menu_services.h"
#include "gfx/text/u_wstring.h"

namespace nav_menu_text {
}  // namespace nav_menu_text

namespace {

using nav_menu_text::Nav_Tab;
using nav_menu_text::Chart_Tab;
using nav_menu_text::Yv_Chart_Tab;

// An array type, not a pointer: a TABLE is one constant object with a text per language. The menu
// calls below get the table itself, and the same object is used to register a row and to remove it
// again, as Current_Track and Off_Course_Alarm show. Declare a label once and share it instead of
// writing a second table with the same words.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Playback_Caption = U_WSTRING_ENGLISH_TEXTS("Playback");
TABLE Simulation_Caption = U_WSTRING_ENGLISH_TEXTS("Simulation");
TABLE Current_Track = U_WSTRING_ENGLISH_TEXTS("Current Track");
TABLE Save_Choice = U_WSTRING_ENGLISH_TEXTS("Save");
TABLE Clear_Choice = U_WSTRING_ENGLISH_TEXTS("Clear");
TABLE Appearance_Choice = U_WSTRING_ENGLISH_TEXTS("Appearance");
TABLE Stop_Tracking = U_WSTRING_ENGLISH_TEXTS("Stop Tracking");
TABLE Start_Tracking = U_WSTRING_ENGLISH_TEXTS("Start Tracking");
TABLE Off_Course_Alarm = U_WSTRING_ENGLISH_TEXTS("Off Course Alarm");
TABLE Arrival_Alarm = U_WSTRING_ENGLISH_TEXTS("Arrival Alarm");
TABLE Drift_Alarm = U_WSTRING_ENGLISH_TEXTS("Drift Alarm");
TABLE Off_Text = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE On_Text = U_WSTRING_ENGLISH_TEXTS("On");
TABLE Saved_Tracks_Defaults = U_WSTRING_ENGLISH_TEXTS("Saved Tracks Defaults");
TABLE Waypoints_Routes_Tracks = U_WSTRING_ENGLISH_TEXTS("Waypoints, Routes, Tracks");
TABLE Waypoint_Settings = U_WSTRING_ENGLISH_TEXTS("Waypoint Settings");
TABLE Continuous_Navigation_Mode = U_WSTRING_ENGLISH_TEXTS("Continuous Navigation Mode");
TABLE Trackpoint_Interval = U_WSTRING_ENGLISH_TEXTS("Trackpoint Interval");
TABLE Track_Min_Distance = U_WSTRING_ENGLISH_TEXTS("Track Min Distance");
TABLE Set_Simulation_Position = U_WSTRING_ENGLISH_TEXTS("Set Simulation Position");
TABLE One_Second = U_WSTRING_ENGLISH_TEXTS("1 second");
TABLE Five_Seconds = U_WSTRING_ENGLISH_TEXTS("5 seconds");
TABLE Ten_Seconds = U_WSTRING_ENGLISH_TEXTS("10 seconds");
TABLE Fifteen_Seconds = U_WSTRING_ENGLISH_TEXTS("15 seconds");
TABLE Thirty_Seconds = U_WSTRING_ENGLISH_TEXTS("30 seconds");
TABLE Sixty_Seconds = U_WSTRING_ENGLISH_TEXTS("60 seconds");
// Readout labels.
TABLE Course = U_WSTRING_ENGLISH_TEXTS("Course");
TABLE Position = U_WSTRING_ENGLISH_TEXTS("Position");
TABLE Time_Date = U_WSTRING_ENGLISH_TEXTS("Time+Date");
TABLE Sunrise_Sunset = U_WSTRING_ENGLISH_TEXTS("Sunrise/Sunset");
TABLE Moon_Phase = U_WSTRING_ENGLISH_TEXTS("Moon Phase");
TABLE Time_Only = U_WSTRING_ENGLISH_TEXTS("Time");
TABLE Timer = U_WSTRING_ENGLISH_TEXTS("Timer");
TABLE TTG = U_WSTRING_ENGLISH_TEXTS("TTG");
TABLE Bearing = U_WSTRING_ENGLISH_TEXTS("Bearing");
TABLE XTE_Distance = U_WSTRING_ENGLISH_TEXTS("XTE/Distance");
TABLE TTG_Speed = U_WSTRING_ENGLISH_TEXTS("TTG/Speed");
TABLE XTE = U_WSTRING_ENGLISH_TEXTS("XTE");
TABLE SOG = U_WSTRING_ENGLISH_TEXTS("SOG");
TABLE Waypoint_TTG = U_WSTRING_ENGLISH_TEXTS("Waypoint/TTG");
TABLE VMG = U_WSTRING_ENGLISH_TEXTS("VMG");
TABLE Dist_Elapsed = U_WSTRING_ENGLISH_TEXTS("DIST+Elapsed Time");
TABLE DTG = U_WSTRING_ENGLISH_TEXTS("DTG");
TABLE WPTnext_TTG_DTG = U_WSTRING_ENGLISH_TEXTS("WPTnext/TTG/DTG");
TABLE WPTnext_ETA_DTG = U_WSTRING_ENGLISH_TEXTS("WPTnext/ETA/DTG");
TABLE WPTend_TTG_DTG = U_WSTRING_ENGLISH_TEXTS("WPTend/TTG/DTG");
TABLE WPTend_ETA_DTG = U_WSTRING_ENGLISH_TEXTS("WPTend/ETA/DTG");
TABLE CMG_SMG = U_WSTRING_ENGLISH_TEXTS("CMG/SMG");
TABLE TRK_CMG = U_WSTRING_ENGLISH_TEXTS("TRK/CMG");

// Set by the navigation task, read by the live map task.
std::atomic<BOOLEAN> s_b_GPSDetected{FALSE};
// Plain flags, unlike the atomic one above: the tab flags are touched only by the GPS handler and
// by the reset, so these two must run in the same task. A set flag makes a repeated detection skip
// the registration it stands for.
BOOLEAN bNavAndChartTabsRegistered = FALSE;
BOOLEAN bYvCartographTabRegistered = FALSE;
BOOLEAN s_bNavKeysRegistered = FALSE;
BOOLEAN s_bWPMRegistered = FALSE;
// Doubles as the "already started" mark: the GPS handler starts the timer only while this is null.
TIMER_INFO* s_pUpdateTimer = nullptr;

// The alarm ranges start at 0 and their sliders are registered with the "Off" text. The table is
// handed over without a row count, so nothing in the calls tells its length. The row with unit 0
// repeats the numbers for metres.
const MENU_LIMITS s_AlarmLimits[] = {
    {U_METRES, 0, 1000, 10}, {U_FEET, 0, 3000, 25}, {static_cast<UNIT_TYPE>(0), 0, 1000, 10}};
// Starts at 1 instead of 0, in step with the "Track Min Distance" slider, which is registered with
// no "Off" text. The metre and feet rows are separate ranges, 1 to 100 and 1 to 300, so a change
// to one needs a matching change to the other.
const MENU_LIMITS s_TrackDistanceLimits[] = {
    {U_METRES, 1, 100, 1}, {U_FEET, 1, 300, 1}, {static_cast<UNIT_TYPE>(0), 1, 100, 1}};
const DB_TEXT_TABLE s_aOffOn[] = {Off_Text, On_Text};
// Parallel to s_aOffOn: the choice at index 0 shows "Off" and stores 0, index 1 shows "On" and
// stores 1. The count 2 is written by hand at both places that register the row.
const U32 s_au32OffOn[] = {0, 1};
const DB_TEXT_TABLE s_aIntervals[] = {One_Second, Five_Seconds, Ten_Seconds, Fifteen_Seconds, Thirty_Seconds, Sixty_Seconds};
// Parallel to s_aIntervals, value by text: index 3 shows "15 seconds" and stores 15. A new
// interval has to go into both arrays at the same index, and the count 6 in the "Trackpoint
// Interval" registration has to grow with them.
const U32 s_au32Intervals[] = {1, 5, 10, 15, 30, 60};

// Makes a readout item that points to another item: the value stored under id is the target's
// FCID, marked D_FCID, not a reading. "BHDG", for example, holds the id of "IHDG". The array
// parameters take exactly four characters and the terminator, so an id of another length does not
// compile.
void s_vReference(const char (&id)[5], const char (&target)[5], DB_TEXT_TABLE label) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), FCID(target), 2, D_FCID, label, static_cast<U32>(-1));
}
// Counterpart of s_vReference for boxes that are drawn by a function: the item holds the
// function's address, marked D_POINTER. The type is lost in the cast to void*, so whoever reads
// the item must cast back to T_INFO_BOX_DRAW_FUNCTION, and pfn must have exactly that signature.
void s_vRenderer(const char (&id)[5], T_INFO_BOX_DRAW_FUNCTION pfn, DB_TEXT_TABLE label) {
  H_DATABASE_bUpdateEverythingVoidPointer(FCID(id), reinterpret_cast<void*>(pfn), 2, D_POINTER, label,
                                          static_cast<U32>(-1));
}

}  // namespace

// Forgets the registrations without undoing them: no tab or key is unregistered and no timer is
// stopped here. They must therefore be gone already when this runs, because the next detection
// registers the tabs and keys and starts a timer as if for the first time.
void T_NAV_GPS_vReset(void) {
  s_b_GPSDetected = bNavAndChartTabsRegistered = bYvCartographTabRegistered = FALSE;
  s_bNavKeysRegistered = s_bWPMRegistered = FALSE;
  s_pUpdateTimer = nullptr;
}

// An atomic read, so another task may call it without a lock. TRUE means that the GPS handler has
// begun, not that its menus and layers are all registered.
BOOLEAN T_NAV_bGPSDetected(void) { return s_b_GPSDetected; }

// The Nav tab's "Current Track" list: save, clear, appearance and stop while recording,
// appearance and start while stopped.
namespace {
void s_vCurrentTrackList(BOOLEAN bTracking) {
  // One flag per choice of the recording list, in its order: save, clear and stop are TRUE,
  // appearance is FALSE. The stopped list has no array of its own but uses the tail from index 2,
  // which gives FALSE for appearance and TRUE for start. Reordering either list means checking
  // both uses.
  static const BOOLEAN abConfirm[4] = {TRUE, TRUE, FALSE, TRUE};
  if (bTracking) {
    // The choices and functions match by index, and the count 4 covers them and abConfirm alike.
    // The arrays are static, so the pointers given to the menu stay valid after this method
    // returns.
    static const DB_TEXT_TABLE apChoices[4] = {Save_Choice, Clear_Choice, Appearance_Choice, Stop_Tracking};
    static const MENU_FUNCTION apfn[4] = {T_NAV_vSaveCurrentTrack, T_NAV_vClearCurrentTrack,
                                          T_NAV_vCurrentTrackAppearance, T_NAV_vStopTrack};
    U_MENU_bRegisterMainActionListMenu(Current_Track, Nav_Tab, MENU_CURRENT_TRACK, apChoices, apfn, 4, M_BASIC, 0,
                                       abConfirm);
  } else {
    static const DB_TEXT_TABLE apChoices[2] = {Appearance_Choice, Start_Tracking};
    static const MENU_FUNCTION apfn[2] = {T_NAV_vCurrentTrackAppearance, T_NAV_vStartTrack};
    U_MENU_bRegisterMainActionListMenu(Current_Track, Nav_Tab, MENU_CURRENT_TRACK, apChoices, apfn, 2, M_BASIC, 0,
                                       abConfirm + 2);
  }
}
}  // namespace

// Start and stop of the recording replace the list: the old one is removed first.
void T_NAV_GPS_vRegisterCurrentTrackMenus(BOOLEAN bTracking) {
  // Both forms of the list have the same label, tab and menu position, so this one removal works
  // whichever form is registered at the moment.
  U_MENU_bUnregisterMainMenuItem(Current_Track, Nav_Tab);
  s_vCurrentTrackList(bTracking);
}

void T_NAV_vHandleGPSDetected(void) {
  // Set before any registration, so the live map task can see the detection while the rest of this
  // method is still running. Only T_NAV_GPS_vReset takes it back.
  s_b_GPSDetected = TRUE;
  // The two groups differ only in the last condition, which is TRUE for the second one. "YST4"
  // belongs there, apart from "YST1" to "YST3", although all four are read together with "ISEN"
  // near the end of this method.
  for (const char* pc : {"ISEN", "YST1", "YST2", "YST3"})
    H_DATABASE_bRegisterForDataWithConditions(T_NAV_fcid(pc), M_NAV, TRUE, FALSE, FALSE);
  for (const char* pc : {"YST4", "ELPM", "ENPM"})
    H_DATABASE_bRegisterForDataWithConditions(T_NAV_fcid(pc), M_NAV, TRUE, FALSE, TRUE);
  T_NAV_ROUTE_vDeclareNavViewHotMenus();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  // The tabs come before the rows, since the rows below are placed by naming their tab. The flag
  // is not raised here but at the end of the method.
  if (!bNavAndChartTabsRegistered) {
    NAV_SEAM(U_MENU_bRegisterTab)(Nav_Tab, NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
    NAV_SEAM(U_MENU_bRegisterTab)(Chart_Tab, CHART_TAB_PRIORITY, &ChartTab_icon, M_BASIC);
  }
  // The chart's "Map Source" row, which its set-up could not add before the tab was there; sent
  // again at every detection as the other rows are.
  T_CHART_vCallRegisterMapwrightMenuItem();
  // This tab has its own flag and must exist before the live-chart rows that follow are put on it.
  if (!bYvCartographTabRegistered) {
    bYvCartographTabRegistered = TRUE;
    NAV_SEAM(U_MENU_bRegisterTab)(Yv_Chart_Tab, Yv_CARTOGRAPHY_TAB_PRIORITY, &Skerrymoor_Cartography_icon, M_BASIC);
  }
  // The live-chart rows, sent again at every detection as the other rows are.
  T_NAV_SMXMENU_vRegisterLiveChartRows(Yv_Chart_Tab);
  // Chart, set-up, alarms and navigation items.
  T_NAV_GPS_vRegisterChartAndSetupRows();
  // The stored settings go through the limits before the sliders that edit them are registered,
  // with the same table for both steps. A new alarm slider needs its id in this list as well as
  // its own registration.
  for (const char* pc : {"SNAO", "SNAA", "CNDA"}) T_NAV_GPS_vClampSliderSetting(T_NAV_fcid(pc), s_AlarmLimits);
  U_MENU_bRegisterMainSliderMenu(Off_Course_Alarm, menu_text::Alarms, MENU_OFF_COURSE_ALARM, FCID("SNAO"), s_AlarmLimits,
                                 Off_Text, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Arrival_Alarm, menu_text::Alarms, MENU_ARRIVAL_ALARM, FCID("SNAA"), s_AlarmLimits, Off_Text,
                                 nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Drift_Alarm, menu_text::Alarms, MENU_DRIFT_ALARM, FCID("CNDA"), s_AlarmLimits, Off_Text,
                                 nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Saved_Tracks_Defaults, Nav_Tab, MENU_TRACKS, T_NAV_vTrackDefaults, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Waypoints_Routes_Tracks, Nav_Tab, MENU_WAYPOINTS_ROUTES_TRACKS, T_NAV_GROUP_vSetup,
                                 FALSE, M_BASIC);
  s_bWPMRegistered = TRUE;
  U_MENU_bRegisterMainActionMenu(Waypoint_Settings, Nav_Tab, MENU_WAYPOINT_SETTINGS, T_NAV_GROUP_vWaypointSettings_Setup,
                                 FALSE, M_BASIC);
  // The list follows the recording state at this moment, so a detection in the middle of a
  // recording offers "Stop Tracking" and not "Start Tracking".
  s_vCurrentTrackList(T_NAV_bTrackEnabled());
  T_NAV_GPS_vRegisterNavRows();
  U_MENU_bRegisterMainSelectorMenu(Continuous_Navigation_Mode, Nav_Tab, MENU_CONT_NAV_MODE, FCID("SNCM"), 2, s_aOffOn,
                                   s_au32OffOn, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Trackpoint_Interval, Nav_Tab, MENU_TRACKPOINT_INTERVAL, FCID("SNTI"), 6,
                                   s_aIntervals, s_au32Intervals, M_ADVANCED);
  T_NAV_GPS_vClampSliderSetting(FCID("SNTD"), s_TrackDistanceLimits);
  U_MENU_bRegisterMainSliderMenu(Track_Min_Distance, Nav_Tab, MENU_TRACK_MIN_DISTANCE, FCID("SNTD"),
                                 s_TrackDistanceLimits, nullptr, nullptr, nullptr, M_ADVANCED);
  T_NAV_GPS_vRegisterWaypointRows();
  // The simulation's start position, outside the normal run state.
  U32 u32State = 0;
  // The row is added only if the state could be read and differs from the normal run. If the fetch
  // fails, the second test is skipped, so the initial 0 is never compared and no row is added.
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State != STATE_NORMAL_RUN)
    U_MENU_bRegisterMainActionMenu(Set_Simulation_Position, Chart_Tab, MENU_SET_SIMULATION_POSITION,
                                   T_NAV_vSetBoatSimulationStartPosition, TRUE, M_ADVANCED);
  // The Chart tab's items, the chart detail level and the bird's-eye layers of the chart source.
  T_NAV_vUpdateChartMenu();
  // The map offset's action, by the offset stored (none off the chart cards' own source).
  T_NAV_vUpdateMapOffsetMenu();
  // Chart layers: the full-screen chart view and both panes of the chart beside chart view.
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(CHART_ICE_VIEW_PRIORITY);
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_CHART_vDrawChartView, CHART_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVNA"), TRUE,
                                   Playback_Caption, Simulation_Caption, Simulation_Caption);
  U_VIEW_bUnRegisterLayerSplit(static_cast<LAYER_ID>(78), SPLIT_LEFT_WINDOW);
  U_VIEW_bUnRegisterLayerSplit(static_cast<LAYER_ID>(78), SPLIT_RIGHT_WINDOW);
  // Both panes use the same draw function, priority and settings "SVCC" and "SZCC"; ePane alone
  // tells the two registrations apart. The full-screen view above uses that draw function too,
  // with its own setting "SVNA".
  for (const SPLIT_WINDOW_TYPE ePane : {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
    U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, CHART_PLUS_CHART_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVCC"), TRUE,
                               Playback_Caption, Simulation_Caption, Simulation_Caption, ePane, FCID("SZCC"));
  }
  // The lake-chart cards' lakes: the list reloaded, "Lake List" offered while it has lakes.
  // The lake-chart cards' layers, then the lake list reloaded and "Lake List" offered while it
  // has lakes.
  T_NAV_vUpdateLakeChartLayerMenus();
  U_CHART_GENERIC_bLoadSFLakeList();
  T_NAV_vRegisterLakeList();
  // Readout items.
  s_vReference("BHDG", "IHDG", Course);
  s_vRenderer("BPOS", IBRF_vRenderPositionInfoBox, Position);
  s_vRenderer("BTIM", IBRF_vRenderTimeDateInfoBox, Time_Date);
  s_vRenderer("BSUN", IBRF_vRenderSunriseSunsetInfoBox, Sunrise_Sunset);
  s_vRenderer("BMPH", IBRF_vRenderMoonPhaseInfoBox, Moon_Phase);
  s_vRenderer("BTMO", IBRF_vRenderTimeOnlyInfoBox, Time_Only);
  // From here on, computed values are given a start value and a data type before the readouts that
  // refer to them: "ITAW" before "BTAW", "IXTE" before "QXTE". Time to go starts at -1, the others
  // at 0. A repeated detection writes these start values again.
  H_DATABASE_bUpdateEverythingS32(FCID("ITAW"), 0, 2, D_TIME, nullptr, static_cast<U32>(-1));
  s_vReference("BTAW", "ITAW", Timer);
  H_DATABASE_bUpdateEverythingFloat(FCID("IXTE"), 0.0f, 2, D_DISTANCE, nullptr, static_cast<U32>(-1));
  H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"), 0.0f, 2, D_HEADING, nullptr, static_cast<U32>(-1));
  H_DATABASE_bUpdateEverythingFloat(FCID("IVMG"), 0.0f, 2, D_SPEED, nullptr, static_cast<U32>(-1));
  H_DATABASE_bUpdateEverythingS32(FCID("ITTG"), -1, 2, D_TIME, nullptr, static_cast<U32>(-1));
  s_vReference("QTTG", "ITTG", TTG);
  s_vReference("QBRG", "IBRG", Bearing);
  s_vRenderer("QCTD", IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, XTE_Distance);
  s_vRenderer("QTSP", IBRF_vRenderTimeToGoOverSpeedInfoBox, TTG_Speed);
  s_vReference("QXTE", "IXTE", XTE);
  s_vReference("BSOG", "ISOG", SOG);
  s_vRenderer("QWTG", IBRF_vRenderWayPointOverTimeToGoInfoBox, Waypoint_TTG);
  s_vReference("QVMG", "IVMG", VMG);
  s_vRenderer("QDET", IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, Dist_Elapsed);
  s_vReference("QDTG", "IDTG", DTG);
  s_vRenderer("QDTG", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, WPTnext_TTG_DTG);
  s_vRenderer("QETA", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, WPTnext_ETA_DTG);
  s_vRenderer("QDTF", IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, WPTend_TTG_DTG);
  s_vRenderer("QETF", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, WPTend_ETA_DTG);
  s_vRenderer("QCOS", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, CMG_SMG);
  s_vRenderer("QTOC", IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox, TRK_CMG);
  // Signalled once, after the last readout item, so the update it triggers does not start from a
  // half-registered set.
  NAV_SEAM(L_SEMA_Signal)(SEMA_INFOBOX_UPDATE);
  // Sonar combination views.
  BOOLEAN bSensor = FALSE;
  // A missing "ISEN" counts the same as no sensor. In both cases the four calls below are skipped,
  // and the sonar displays are left as they are, not switched off.
  if (H_DATABASE_bFetchBoolean(FCID("ISEN"), &bSensor, nullptr, nullptr) && bSensor) {
    // These start at 0 because the fetch results are not checked: a value that is not delivered
    // stays 0 and disables its display. With "YST1" at 3 and "YST2" at 0, the 2D displays get TRUE
    // and 3, the DI displays FALSE and 0. The 360 displays get the flag alone.
    U32 u32T1 = 0, u32T2 = 0, u32T3 = 0, u32T4 = 0;
    H_DATABASE_bFetchU32(FCID("YST1"), &u32T1, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("YST2"), &u32T2, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("YST3"), &u32T3, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("YST4"), &u32T4, nullptr, nullptr);
    T_NAV_vEnableSonar2DDisplays(u32T1 != 0 ? TRUE : FALSE, u32T1);
    T_NAV_vEnableSonarDIDisplays(u32T2 != 0 ? TRUE : FALSE, u32T2);
    T_NAV_vEnableSonarSIDisplays(u32T3 != 0 ? TRUE : FALSE, u32T3);
    T_NAV_vEnableSonar360Displays(u32T4 != 0 ? TRUE : FALSE);
  }
  // The information layers of the chart views: the user word's low byte is the alpha of the
  // readout boxes (0x33 over the chart beside a sonar pane, 0 where the chart fills the pane).
  constexpr U32 READOUT_ALPHA_33 = 3355443;
  // One row of the layer tables: what is drawn, on which layer, over which view. The constant
  // above is 0x333333 in hexadecimal, which gives the low byte 0x33.
  struct InfoLayer {
    LAYER_ID layer;
    DRAW_FUNCTION* pfnDraw;
    LAYER_ID view;
    U32 u32User;
  };
  // Shared by the chart rows in all three tables; the bird's-eye row in aSecond is the one with a
  // draw function of its own.
  DRAW_FUNCTION* const pfnTrack = T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView;
  const InfoLayer aFirst[] = {
      {INFO_CHART_2D_DAVIDEVUZAV_LAYER, pfnTrack, CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, READOUT_ALPHA_33},
      {INFO_CHART_2D_SIDESCAN_LAYER, pfnTrack, CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, READOUT_ALPHA_33}};
  const InfoLayer aSecond[] = {
      {INFO_CHART_LAYER, pfnTrack, CHART_VIEW_PRIORITY, 0},
      {INFO_CHART_2D_LAYER, pfnTrack, CHART_PLUS_2D_VIEW_PRIORITY, READOUT_ALPHA_33},
      {INFO_DAVIDEVUZAV_VIEW_CHART_LAYER, pfnTrack, CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, READOUT_ALPHA_33},
      {INFO_BIRDS_EYE_LAYER, T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews, BIRDS_EYE_VIEW_PRIORITY, 0},
      {INFO_CHART_BIRDS_EYE_LAYER, pfnTrack, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0},
      {INFO_CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_LAYER, pfnTrack, CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY,
       READOUT_ALPHA_33}};
  const InfoLayer aThird[] = {{INFO_CHART_CHART_LAYER, pfnTrack, CHART_PLUS_CHART_VIEW_PRIORITY, 0},
                              {INFO_CHART_SIDESCAN_LAYER, pfnTrack, CHART_PLUS_SIDESCAN_VIEW_PRIORITY, 0}};
  // Registers the rows in table order. The count is passed by hand and must match the table,
  // because a larger one would read past its end.
  auto registerLayers = [](const InfoLayer* p, size_t n) {
    for (size_t i = 0; i < n; i++)
      NAV_SEAM(U_VIEW_bRegisterLayer)(p[i].pfnDraw, p[i].layer, p[i].view, p[i].u32User, 0, TRUE, nullptr, nullptr,
                                       nullptr);
  };
  // The tables are split so that removals can come between them. INFO_CHART_LAYER and
  // INFO_CHART_2D_LAYER are removed just before aSecond registers them again, and
  // INFO_CHART_CHART_LAYER just before aThird does. INFO_CHART_FLASHER_LAYER is removed and not
  // registered again here.
  registerLayers(aFirst, 2);
  for (const LAYER_ID eLayer : {INFO_CHART_LAYER, INFO_CHART_2D_LAYER, INFO_CHART_FLASHER_LAYER})
    NAV_SEAM(U_VIEW_bUnRegisterLayer)(eLayer);
  registerLayers(aSecond, 6);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(INFO_CHART_CHART_LAYER);
  registerLayers(aThird, 2);
  // Keys and the navigation timer.
  if (!s_bNavKeysRegistered) {
    // Both keys are requested exclusively for M_NAV, the first for KEY_DOWN and the second for
    // KEY_CHANGE. The flag around them keeps a repeated detection from requesting them again.
    NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, 0x100, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, 0x80, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    s_bNavKeysRegistered = TRUE;
  }
  // If the start returns null, the pointer stays null and the next detection tries again.
  // Otherwise the running timer is kept.
  if (s_pUpdateTimer == nullptr) s_pUpdateTimer = NAV_SEAM(L_TIMER_Start)(nullptr, 1000, 1000, SEMA_TIMER_NAV);
  bNavAndChartTabsRegistered = TRUE;
  log_me("[%d]%s: GPS detected, navigation menus registered", __LINE__, __func__);
}

// These three return the table itself, not a copy, so a row that another module registers with it
// lands on the same tab as the rows registered here.
DB_TEXT_TABLE T_NAV_GPS_pNavTab(void) { return Nav_Tab; }
DB_TEXT_TABLE T_NAV_GPS_pChartTab(void) { return Chart_Tab; }
DB_TEXT_TABLE T_NAV_GPS_pYvChartTab(void) { return Yv_Chart_Tab; }

// The "Off Course Alarm" and "Arrival Alarm" sliders of the "Alarms" tab, removed or registered
// as at GPS detection (the trolling-motor menus take them over).
void T_NAV_GPS_vArrivalSliders(BOOLEAN bRemove) {
  // Takes out two of the three alarm sliders; "Drift Alarm" is not affected in either direction.
  if (bRemove) {
    U_MENU_bUnregisterMainMenuItem(Off_Course_Alarm, menu_text::Alarms);
    U_MENU_bUnregisterMainMenuItem(Arrival_Alarm, menu_text::Alarms);
    return;
  }
  // Repeats the clamping and the two registrations of the GPS handler, so a change to limits, ids
  // or positions has to be made in both places. A further detection also registers these sliders
  // again, whatever was removed here.
  for (const char* pc : {"SNAO", "SNAA"}) T_NAV_GPS_vClampSliderSetting(T_NAV_fcid(pc), s_AlarmLimits);
  U_MENU_bRegisterMainSliderMenu(Off_Course_Alarm, menu_text::Alarms, MENU_OFF_COURSE_ALARM, FCID("SNAO"), s_AlarmLimits,
                                 Off_Text, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Arrival_Alarm, menu_text::Alarms, MENU_ARRIVAL_ALARM, FCID("SNAA"), s_AlarmLimits, Off_Text,
                                 nullptr, nullptr, M_BASIC);
}

// Adds or removes the single "Continuous Navigation Mode" row. It edits the same "SNCM" setting
// with the same Off and On values as the row from the GPS handler, but is registered at M_BASIC
// where the handler uses M_ADVANCED.
void T_NAV_GPS_vContinuousNavRow(BOOLEAN bShow) {
  if (bShow)
    U_MENU_bRegisterMainSelectorMenu(Continuous_Navigation_Mode, Nav_Tab, MENU_CONT_NAV_MODE, FCID("SNCM"), 2, s_aOffOn,
                                     s_au32OffOn, M_BASIC);
  else
    U_MENU_bUnregisterMainMenuItem(Continuous_Navigation_Mode, Nav_Tab);
}
