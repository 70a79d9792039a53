// The menus of the 360 sweep unit. Every entry edits an item the history and ping tasks watch,
// or calls one of the history's 360 actions. The menu task knows items, tabs and submenus by
// their text tables, so the tables live here once and the pod's reactions use the same ones.
#include "sonar/history/ppi/t_n_history_ppi_menus.h"

#include <atomic>

#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/icons_generated.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"

// Registers and removes the 360 menu entries in matching pairs: a TRUE call adds them, a FALSE
// call takes them out by the same text table, view and split. vMenuPPIDisplay walks HOT_PANES for
// the hot items, while vMenuSweepingSonarSettings builds the settings submenu and the retract
// alarm. Both ask s_bBowMounted when registering, and a bow-mounted unit gets a shorter set with
// other offset limits. Small atomics carry the menu state, the half view's registration and screen
// positions between callers. The half view has to be reported as registered before
// vMenuPPIDisplay(TRUE), or its pane is passed over.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
// Works on real arrays only; given a pointer it would divide the pointer's size and yield a wrong
// count.
#define COUNT(a) static_cast<U32>(sizeof(a) / sizeof((a)[0]))

namespace ppi_menu_text {
// A const at namespace scope is normally private to its source file. The extern declarations in
// the header give these tables external linkage, so other sources share the same addresses; a
// table added here needs its extern line there too.
TEXT(Deploy_360_Sonar, "Deploy 360 Sonar");
TEXT(Retract_360_Sonar, "Retract 360 Sonar");
TEXT(Sonar_Settings_360, "360 Sonar Settings");
TEXT(Retract_Alarm_360, "360 Retract Alarm");
TEXT(Alarm_360, "360 Alarm");
TEXT(Sensitivity_360, "360 Sensitivity");
TEXT(Speed_360, "360 Speed");
TEXT(Color_360, "360 Color");
}  // namespace ppi_menu_text

using ppi_menu_text::Alarm_360;
using ppi_menu_text::Sensitivity_360;
using ppi_menu_text::Speed_360;
using ppi_menu_text::Color_360;
using ppi_menu_text::Deploy_360_Sonar;
using ppi_menu_text::Retract_360_Sonar;
using ppi_menu_text::Retract_Alarm_360;
using ppi_menu_text::Sonar_Settings_360;
using menu_text::Accessories;
using menu_text::Alarms;

namespace {

// Tables in this unnamed namespace are private to this source, so an entry named by one of them
// can be matched only from here.
TEXT(Enhance_360, "360 Enhance");
TEXT(Range_360, "360 Range");
TEXT(Display, "Display");
TEXT(Navigation_On_360, "Navigation on 360");
TEXT(Range_Overlay_360, "360 Range Overlay");
TEXT(Boat_Icon_360, "360 Boat Icon");
TEXT(Heading_Offset_360, "360 Heading Offset");
TEXT(Deploy_Speed, "Deploy Speed");
TEXT(Depth_360, "360 Depth");
TEXT(Offset_360, "360 Offset");
TEXT(Off, "Off");
TEXT(On, "On");
TEXT(Ft, "ft");
TEXT(Layout_360, "360");
TEXT(Front, "Front");
TEXT(Rear, "Rear");
TEXT(Left, "Left");
TEXT(Right, "Right");
TEXT(Slow, "Slow");
TEXT(Fine_Fast, "Fine/Fast");
TEXT(Standard, "Standard");
TEXT(Coarse_Faster, "Coarse/Faster");
TEXT(Fastest, "Fastest");

// The menu task reads the submenu's names after the call returns: they stay.
const DB_TEXT_TABLE s_apSettingsNames[] = {Sonar_Settings_360};
// Texts and values pair up by index: "Off" with 0, "On" with 1.
const DB_TEXT_TABLE s_aOffOn[] = {Off, On};
const U32 s_au32OffOn[] = {0, 1};
const DB_TEXT_TABLE s_aLayouts[] = {Layout_360, Front, Rear, Left, Right};
const U32 s_au32Layouts[] = {PPI_VIEW_FULL, PPI_VIEW_FRONT, PPI_VIEW_REAR, PPI_VIEW_LEFT, PPI_VIEW_RIGHT};
// The bearing steps moved per ping.
const DB_TEXT_TABLE s_aSpeeds[] = {Slow, Fine_Fast, Standard, Coarse_Faster, Fastest};
// Paired by index with s_aSpeeds: "Standard" is entry 2 and stands for 4 steps per ping, "Fastest"
// is entry 4 and stands for 16.
const U32 s_au32Speeds[] = {1, 2, 4, 8, 16};
// The thumbnails in the order of the choices: each one shows the palette of its value.
const ICON* const s_apPalettes[] = {&imaging_palette_5_icon,  &imaging_palette_6_icon,  &imaging_palette_7_icon,
                                    &imaging_palette_4_icon,  &imaging_palette_3_icon,  &imaging_palette_1_icon,
                                    &imaging_palette_2_icon,  &imaging_palette_8_icon,  &imaging_palette_9_icon,
                                    &imaging_palette_10_icon, &imaging_palette_11_icon, &imaging_palette_12_icon};
// The order must follow s_apPalettes: the first thumbnail is palette 5 and so is the first value,
// the fourth is palette 4. Moving an entry in one array means moving it in the other.
const U32 s_au32Palettes[] = {5, 6, 7, 4, 3, 1, 2, 8, 9, 10, 11, 12};
// Catches a choice added to one array and not its partner at compile time. It compares lengths
// only, so two swapped entries still compile.
static_assert(COUNT(s_aLayouts) == COUNT(s_au32Layouts) && COUNT(s_aSpeeds) == COUNT(s_au32Speeds));
static_assert(COUNT(s_apPalettes) == COUNT(s_au32Palettes));

const MENU_LIMITS s_aSensitivityLimits[] = {{U_NONE, 1.0f, 20.0f, 1.0f}};
// One row per unit, covering about the same distances: 6 to 360 ft is exactly 1 to 60 fathoms,
// while 2 to 120 m reaches slightly further, to about 394 ft.
const MENU_LIMITS s_aSideBeamRangeLimits[] = {{U_FEET, 6.0f, 360.0f, 1.0f},
                                              {U_METRES, 2.0f, 120.0f, 1.0f},
                                              {U_FATHOMS, 1.0f, 60.0f, 1.0f},
                                              {U_NONE, 1.0f, 10.0f, 1.0f}};
// The two levels lie at similar distances in each length unit: 150 ft equals 25 fathoms and is
// close to 45 m. Change one row and the others need converting with it.
const MENU_STEP_LEVELS s_aRangeSteps[] = {
    {U_FEET, 50.0f, 150.0f}, {U_METRES, 15.0f, 45.0f}, {U_FATHOMS, 10.0f, 25.0f}, {U_NONE, 15.0f, 45.0f}};
// Shared by "360 Retract Alarm" and "Deploy Speed", so a changed bound moves both sliders.
const MENU_LIMITS s_aSpeedAlarmLimits[] = {{U_KPH, 0.0f, 12.0f, 1.0f},
                                           {U_MPH, 0.0f, 7.0f, 0.5f},
                                           {U_KNOTS, 0.0f, 6.0f, 0.2f},
                                           {U_NONE, 1.0f, 10.0f, 1.0f}};
const MENU_LIMITS s_aDepthLimits[] = {{U_NONE, 1.0f, 100.0f, 1.0f}};
const MENU_LIMITS s_aOffsetLimits[] = {{U_NONE, 0.0f, 100.0f, 1.0f}};
// Used for the same "360 Offset" entry and the same item as s_aOffsetLimits, but on the other side
// of zero; 0 is the one value both ranges allow.
const MENU_LIMITS s_aBowOffsetLimits[] = {{U_NONE, -30.0f, 0.0f, 1.0f}};

// One place where 360 hot items live. View and split together are the key for registering and
// removing; the flags say which items the pane gets beyond sensitivity and range.
struct Pane {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  bool enhance;  // the pane carries "360 Enhance"
  bool sweep;    // a sweep pane: colour and speed
};
// Registering and removing both walk this table, so a pane added here is covered in both
// directions. In the combined views the sweep sits in the right pane, which
// T_N_HISTORY_bIsSweepingViewActive also assumes.
constexpr Pane HOT_PANES[] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, true},
                              {SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false},
                              {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true, true},
                              {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true, true}};

// Set before the first item is registered and cleared before the first is removed, so it tells
// which call came last, not that the menus are complete.
std::atomic<BOOLEAN> s_bPPIMenuActive{FALSE};
// The half view is registered. Its hot items wait for it: a hot item declares its view's hot
// menu, and the menu task's 80 hot menus are nearly all taken by the views the unit shows, so
// items of a view nobody registers would push the hot menu of a real view out.
std::atomic<BOOLEAN> s_bHalfViewRegistered{FALSE};
// Asked only when registering. Removal does not skip the half view, so its items go even if the
// flag was cleared in the meantime.
bool s_bSkip(const Pane& p) { return p.view == SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY && !s_bHalfViewRegistered; }

// "YBMT": the unit is bow-mounted (255 is no answer yet).
bool s_bBowMounted(void) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  // A failed read or an invalid value counts as not bow-mounted, so the caller then registers the
  // full set with deploy and retract.
  if (!H_DATABASE_bFetchU32(FCID("YBMT"), &u, &bValid, nullptr) || !bValid) return false;
  // Past the 255 test only the low byte decides: 1 gives true, 0 gives false, and 256 gives false
  // as well because its low byte is 0.
  return u != 255 && (u & 0xFF) != 0;
}

// The result is dropped on purpose of use: callers also remove items that may not have been
// registered, such as those of the half view.
void s_vUnhot(DB_TEXT_TABLE name, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  U_MENU_bUnregisterHotMenuItem(name, view, split);
}
void s_vUnsub(DB_TEXT_TABLE name) { U_MENU_bUnregisterSubMenuItem(Sonar_Settings_360, name); }

// The priority is a parameter because vMenuPPIScanGrayscaleAdjust places the entry by its caller's
// choice, while vMenuPPIDisplay uses MENU_SWEEP_SENSITIVITY. Both edit the same item, so the
// setting is common to the panes.
void s_vSensitivity(MENU_PRIORITY prio, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  U_MENU_bRegisterHotProgBarMenu(Sensitivity_360, &sensitivity_icon, prio, FCID("SMSS"), s_aSensitivityLimits,
                                 nullptr, nullptr, nullptr, M_BASIC, view, split);
}
void s_vEnhance(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  U_MENU_bRegisterHotActionMenu(Enhance_360, &enhance_icon, MENU_SWEEP_ENHANCE, T_N_HISTORY_vCreateSweepEnhanceDialog,
                                FALSE, M_BASIC, view, split);
}

// The limits are the only thing that differs between the two mountings; item, priority and the
// "ft" label stay the same.
void s_vOffsetSlider(const MENU_LIMITS* pLimits) {
  U_MENU_bRegisterSubMenuSliderMenu(Offset_360, Sonar_Settings_360, nullptr, MENU_360_OFFSET, FCID("YMSO"), pLimits,
                                    nullptr, nullptr, Ft, M_BASIC);
}

// Reached in two ways: while the settings are being built, when the two entries have not been
// added by that call, and from vMenuBowMounted360Offset, when an earlier call may have added them.
void s_vBowLimits(void) {
  log_me("[%d]: %s - the 360 unit is bow-mounted, other limits apply\n", __LINE__, "vMenuSweepingSonarSettings");
  s_vUnsub(Deploy_Speed);
  s_vUnsub(Depth_360);
  s_vOffsetSlider(s_aBowOffsetLimits);
}

}  // namespace

BOOLEAN T_N_HISTORY_bPPIMenuActive(void) { return s_bPPIMenuActive.load(); }
void T_N_HISTORY_vSetPPIHalfViewRegistered(BOOLEAN bRegistered) { s_bHalfViewRegistered = bRegistered; }

// The half view is not among these, which is why vMenuPPIScanGrayscaleAdjust gives it no "360
// Enhance".
BOOLEAN T_N_HISTORY_bIsSweepingView(LAYER_ID eView) {
  return eView == SONAR_PPI_DISPLAY_VIEW_PRIORITY || eView == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ||
                 eView == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY
             ? TRUE
             : FALSE;
}

BOOLEAN T_N_HISTORY_bIsSweepingViewActive(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  // Each argument is resolved on its own, so a caller may name a view and still ask for the
  // current split. With -3 for both, the chart combination gives TRUE while its right pane is
  // current and FALSE otherwise.
  if (static_cast<S32>(eView) == -3) eView = U_VIEW_eCurrentView();
  if (static_cast<S32>(eSplit) == -3) eSplit = U_VIEW_eCurrentSplit();
  // The full-screen view has a single pane, so the split is ignored here.
  if (eView == SONAR_PPI_DISPLAY_VIEW_PRIORITY) return TRUE;
  return (eView == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || eView == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY) &&
                 eSplit == SPLIT_RIGHT_WINDOW
             ? TRUE
             : FALSE;
}

// The cursor waypoint's screen position in the 360 view, reported by the navigation overlay
// on the view task's thread and read there again by the 360 drawing: one word each, kept
// whole.
namespace {
// Each word is atomic but the pair is not: writer and reader must stay on one thread for x and y
// to belong to the same report.
std::atomic<S32> s_s32CursorWaypointX{0};
std::atomic<S32> s_s32CursorWaypointY{0};
std::atomic<U32> s_u32MSSIconYoffset{0};
}  // namespace

void T_N_HISTORY_vUpdateMSSCurosrWaypoint(POINT ptCursor) {
  s_s32CursorWaypointX = ptCursor.x;
  s_s32CursorWaypointY = ptCursor.y;
}

POINT T_N_HISTORY_ptCursorWaypoint(void) { return POINT{s_s32CursorWaypointX.load(), s_s32CursorWaypointY.load()}; }

U32 T_N_HISTORY_u32MSSIconYOffset(void) { return s_u32MSSIconYoffset.load(); }
// Replaces the stored offset rather than adding to it, so clearing means passing 0.
void T_N_HISTORY_vSetMSSIconYOffset(U32 u32Offset) { s_u32MSSIconYoffset = u32Offset; }

// Removal asks neither for the mounting nor for the half view's registration, since either may
// have changed after the items were added. It therefore tries the whole set, including entries
// that a bow-mounted unit was not given.
void vMenuPPIDisplay(BOOLEAN bEnable) {
  if (!bEnable) {
    s_bPPIMenuActive = FALSE;
    for (const Pane& p : HOT_PANES) {
      s_vUnhot(Sensitivity_360, p.view, p.split);
      if (p.enhance) s_vUnhot(Enhance_360, p.view, p.split);
      s_vUnhot(Range_360, p.view, p.split);
    }
    s_vUnhot(Display, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    for (const Pane& p : HOT_PANES) {
      if (!p.sweep) continue;
      s_vUnhot(Color_360, p.view, p.split);
      s_vUnhot(Speed_360, p.view, p.split);
    }
    U_MENU_bUnregisterMainMenuItem(Retract_360_Sonar, Accessories);
    U_MENU_bUnregisterMainMenuItem(Deploy_360_Sonar, Accessories);
    return;
  }
  s_bPPIMenuActive = TRUE;
  for (const Pane& p : HOT_PANES) {
    // A skipped pane is not revisited when the half view registers later; vMenuPPIDisplay(TRUE)
    // has to run again for it to get its items.
    if (s_bSkip(p)) continue;
    U_MENU_bRegisterEvivereMenu(p.view, p.split);
    s_vSensitivity(MENU_SWEEP_SENSITIVITY, p.view, p.split);
    if (p.enhance) s_vEnhance(p.view, p.split);
    U_MENU_bRegisterHotVarStepSliderMenu(Range_360, &upper_range_icon, MENU_SWEEP_RANGE, FCID("YASR"),
                                         s_aSideBeamRangeLimits, s_aRangeSteps, nullptr, nullptr, nullptr, M_BASIC,
                                         p.view, p.split);
  }
  // Belongs to the full-screen view alone, so it stands outside the pane loops, both here and in
  // the removal above.
  U_MENU_bRegisterHotSelectorMenu(Display, &ppi_display_icon, MENU_PPI_DISPLAY, FCID("SSPO"), COUNT(s_aLayouts),
                                  s_aLayouts, s_au32Layouts, M_BASIC, SONAR_PPI_DISPLAY_VIEW_PRIORITY,
                                  SPLIT_FULL_WINDOW);
  // This loop and the next do without s_bSkip because the half view has sweep set to false.
  // Setting that flag would register its colour and speed even while the view is unregistered.
  for (const Pane& p : HOT_PANES) {
    if (!p.sweep) continue;
    U_MENU_bRegisterHotIconSelectorMenu(Color_360, &sonar_palette_icon, MENU_SWEEP_COLOR, FCID("SMSC"),
                                        COUNT(s_apPalettes), s_apPalettes, s_au32Palettes, M_BASIC, p.view, p.split);
  }
  for (const Pane& p : HOT_PANES) {
    if (!p.sweep) continue;
    U_MENU_bRegisterHotSelectorMenu(Speed_360, &ppi_speed_icon, MENU_SWEEP_SPEED, FCID("YSPS"), COUNT(s_aSpeeds),
                                    s_aSpeeds, s_au32Speeds, M_BASIC, p.view, p.split);
  }
  // A bow-mounted unit gets no deploy or retract action. Anything added below this line is missing
  // for such a unit, so entries common to both mountings belong above it.
  if (s_bBowMounted()) return;
  log_me("[%d]: %s - bow-mounted %d\n", __LINE__, "vMenuPPIDisplay", 0);
  U_MENU_bRegisterMainActionMenu(Retract_360_Sonar, Accessories, MENU_PPI_MAIN_RETRACT, T_N_HISTORY_vRetractAction,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Deploy_360_Sonar, Accessories, MENU_PPI_MAIN_DEPLOY, T_N_HISTORY_vDeployAction,
                                 FALSE, M_BASIC);
}

void vMenuSweepingSonarSettings(BOOLEAN bEnable) {
  if (!bEnable) {
    // "360 Alarm" is not registered here; taking it out of "Alarms" too leaves no 360 alarm
    // entry behind whoever put it there, and a missing entry changes nothing.
    U_MENU_bUnregisterMainMenuItem(Retract_Alarm_360, Alarms);
    U_MENU_bUnregisterMainMenuItem(Alarm_360, Alarms);
    // Lists the submenu's entries for both mountings. On a bow-mounted unit "Deploy Speed" and
    // "360 Depth" are normally absent already, and removing them changes nothing.
    for (DB_TEXT_TABLE t : {Navigation_On_360, Range_Overlay_360, Boat_Icon_360, Heading_Offset_360, Deploy_Speed,
                            Depth_360, Offset_360})
      s_vUnsub(t);
    // The submenu goes after its entries, the reverse of the order in which they were registered.
    U_MENU_bUnregisterMainMenuItem(Sonar_Settings_360, Accessories);
    return;
  }
  // Comes first because the entries below name this submenu as their parent.
  U_MENU_bRegisterMainSubMenu(Sonar_Settings_360, Accessories, MENU_SWEEP_SONAR_SETTINGS, s_apSettingsNames,
                              s_apSettingsNames, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Navigation_On_360, Sonar_Settings_360, nullptr, MENU_NAV_IN_MSS, FCID("SNIM"),
                                      COUNT(s_aOffOn), s_aOffOn, s_au32OffOn, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Range_Overlay_360, Sonar_Settings_360, nullptr, MENU_360_RANGE_OVERLAY,
                                      FCID("SRNG"), COUNT(s_aOffOn), s_aOffOn, s_au32OffOn, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Boat_Icon_360, Sonar_Settings_360, nullptr, MENU_360_BOAT_ICON, FCID("SMSB"),
                                      COUNT(s_aOffOn), s_aOffOn, s_au32OffOn, M_BASIC);
  // Starts an action instead of editing an item, so unlike its neighbours it has no item code or
  // list of choices.
  U_MENU_bRegisterSubMenuActionMenu(Heading_Offset_360, Sonar_Settings_360, nullptr, MENU_360_HEADING_OFFSET,
                                    T_N_HISTORY_vSetHeadingOffsetStartArea, FALSE, M_BASIC);
  // The split between mountings: a bow-mounted unit keeps the four entries above and gets "360
  // Offset" from -30 to 0, but no retract alarm, deploy speed or depth.
  if (s_bBowMounted()) {
    s_vBowLimits();
    return;
  }
  // Sits under "Alarms", not in the submenu, so the removal above handles it separately. It shares
  // its limits with "Deploy Speed" but edits a different item.
  U_MENU_bRegisterMainSliderMenu(Retract_Alarm_360, Alarms, MENU_SPEED_ALARM, FCID("SSAS"), s_aSpeedAlarmLimits, Off,
                                 nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Deploy_Speed, Sonar_Settings_360, nullptr, MENU_AUTO_DEPLOY_1, FCID("YADS"),
                                    s_aSpeedAlarmLimits, Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Depth_360, Sonar_Settings_360, nullptr, MENU_360_DEPTH, FCID("SMDD"), s_aDepthLimits,
                                    nullptr, nullptr, nullptr, M_BASIC);
  s_vOffsetSlider(s_aOffsetLimits);
}

// Serves a unit whose bow mounting becomes known after the settings were built: with "YBMT" still
// 255 they were built for the other mounting. Only the submenu changes here; the retract alarm and
// the deploy and retract actions are left as they are.
void vMenuBowMounted360Offset(BOOLEAN bEnable) {
  if (!bEnable) {
    // Takes out what TRUE added; "Deploy Speed" and "360 Depth" stay out.
    s_vUnsub(Offset_360);
    return;
  }
  s_vBowLimits();
}

void S_TRANSDUCER_vMenuPPINonPlaybackItems(BOOLEAN bEnable) { (void)bEnable; }

// Uses the same tables as vMenuPPIDisplay, so a FALSE call for one of its panes also takes out the
// sensitivity and enhance items registered there.
void vMenuPPIScanGrayscaleAdjust(BOOLEAN bEnable, MENU_PRIORITY eMenu, LAYER_ID eLayerId, SPLIT_WINDOW_TYPE eSplit) {
  if (!bEnable) {
    s_vUnhot(Sensitivity_360, eLayerId, eSplit);
    // Removed without asking whether the view is a sweep view; where no such entry was added there
    // is nothing to take out. The priority plays no part in removal.
    s_vUnhot(Enhance_360, eLayerId, eSplit);
    return;
  }
  s_vSensitivity(eMenu, eLayerId, eSplit);
  if (T_N_HISTORY_bIsSweepingView(eLayerId)) s_vEnhance(eLayerId, eSplit);
}
