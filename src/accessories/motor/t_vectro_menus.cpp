// The motor's menus. The link's own settings: "Vectro Settings" under "Accessories" (submenu
// "Vectro") with "Vectro Navigation" ("SINE") and, while a motor is linked, "Auto upload Data"
// ("SIAU"), and the "Arrival Mode" selector ("SINC"), whose fourth choice exists only while
// "STIF" is set. Then the motor's settings while it may navigate, the stow, deploy and pause
// rows, the hot-menu "Cancel Navigation", and the motor's entries of the Mark and Go To floating
// menus and of the route's "GoTo Menu". Which entries exist follows the link's state flags.
#include "accessories/motor/t_vectro.h"
#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_record.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/view/u_view.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_gps.h"
#include "nav/task/t_nav_info.h"
#include "nav/task/t_nav_mark.h"
#include "ui/menu/menu_texts.h"

namespace {

// Builds the motor's menu entries from the link's state. T_VECTRO_vSetupDynamicMenuItems registers
// or removes the settings rows according to bNavAllowed and resets several flags; the Mark, Go To
// and route menu builders read those flags later, when their menu is put together. The route menu
// works in two steps: T_VECTRO_vRegisterVectroGoTo_RouteMenu registers the rows, and
// T_VECTRO_vActivateVectroGoTo_RouteMenu lists the titles that fit the current state. Selecting an
// entry either changes a database item directly or calls one of the link's or the navigation's
// actions.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(Vectro_Settings, "Vectro Settings");
TEXT(Vectro, "Vectro");
TEXT(Vectro_Navigation, "Vectro Navigation");
TEXT(Auto_Upload_Data, "Auto upload Data");
TEXT(Arrival_Mode, "Arrival Mode");
TEXT(Off_Text, "Off");
TEXT(On_Text, "On");
TEXT(Keepfix, "Keepfix");
TEXT(AutoPilot, "AutoPilot");
TEXT(Auto_Deploy_Brask, "Auto Deploy Brask");
TEXT(Vectro_PreArrival_Menu, "Vectro Pre-Arrival Alarm");
TEXT(Vectro_OffCourse_Alarm, "Vectro Off Course Alarm");
TEXT(Vectro_AutoPilot_Mode, "AutoPilot Mode");
TEXT(Vectro_Auto_Prop, "Prop Auto On");
TEXT(Vectro_AP_HeadingLine, "AutoPilot Heading Line");
TEXT(BackTrack_Distance, "BackTrack Distance");
TEXT(Legacy, "Legacy");
TEXT(Advanced, "Advanced");
TEXT(Stow_Ostrane, "Stow Ostrane");
TEXT(Deploy_Ostrane, "Deploy Ostrane");
TEXT(Pause_Ostrane, "Pause Ostrane");
TEXT(Cancel_Navigation, "Cancel Navigation");
TEXT(Record_Rovelo, "Record Rovelo");
TEXT(Stop_Rovelo_Record, "Stop Recording Rovelo");
TEXT(Keepfix_At_Vessel, "Keepfix At Vessel");
TEXT(At_Cursor, "At Cursor");
TEXT(At_Vessel, "At Vessel");
TEXT(Reverse_Navigation, "Reverse Navigation");
TEXT(Resume_Navigation, "Resume Navigation");
TEXT(BackTrack, "BackTrack");
TEXT(Circle, "Circle");
TEXT(Circle_Radius, "Radius");
TEXT(FollowContour_Offset, "Contour Offset");
TEXT(Save_Keepfix, "Save Keepfix");
TEXT(Save_Waypoint_at_Circle, "Save Waypoint at Circle");
#undef TEXT

// These two lists have one entry each, matching the count of 1 given when the submenu is
// registered. The name in s_aNames is the submenu that the rows below are attached to.
const DB_TEXT_TABLE s_aChoices[] = {Vectro_Settings};
const DB_TEXT_TABLE s_aNames[] = {Vectro};
// Texts and values are parallel lists: position 0 is Off with value 0, position 1 is On with value
// 1. The same value list also serves s_aApMode, so Legacy is stored as 0 and Advanced as 1.
const DB_TEXT_TABLE s_aOffOn[] = {Off_Text, On_Text};
const U32 s_au32OffOn[] = {0, 1};
// Parallel to s_au32Arrival, so both must keep the same order. The deploy choice has to stay last,
// because a registration with a count of 3 leaves it out simply by cutting the list short.
const DB_TEXT_TABLE s_aArrival[] = {Off_Text, Keepfix, AutoPilot, Auto_Deploy_Brask};
const U32 s_au32Arrival[] = {QZOPT_ENDWITH_STOP, QZOPT_ENDWITH_KEEPFIX, QZOPT_ENDWITH_AUTOPILOT,
                             QZOPT_ENDWITH_BRASK_DEPLOY};

VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

const DB_TEXT_TABLE s_aApMode[] = {Legacy, Advanced};
// Each row holds a unit, the lowest and highest value and the step. In feet the alarm runs from 0
// to 300 in steps of 10, in metres from 0 to 100 in steps of 1.
const MENU_LIMITS s_aAlarmLimits[] = {{U_METRES, 0, 100, 1}, {U_FEET, 0, 300, 10}, {U_NONE, 0, 100, 1}};
// The feet row is the statute-mile row times 5280: 0.1 mile is 528 feet and 2.0 miles are 10560
// feet. Change the two together.
const MENU_LIMITS s_aBackTrackLimits[] = {{U_KM, 0.16f, 1.6f, 0.16f},
                                          {U_STAT_MILES, 0.1f, 2.0f, 0.1f},
                                          {U_NAUT_MILES, 0.086f, 0.86f, 0.086f},
                                          {U_FEET, 528, 10560, 528},
                                          {U_NONE, 0.1f, 2.0f, 0.1f}};
// Used with SPCN by both the floating Go To menu and the route's menu, so the radius has the same
// range in either place.
const MENU_LIMITS s_aCircleRadiusLimits[] = {{U_FEET, 30, 500, 5}, {U_METRES, 9, 150, 1}, {U_NONE, 5, 500, 5}};
// The offset may be negative. The rows describe about the same span in each unit: 300 feet are 50
// fathoms, or roughly 91 metres.
const MENU_LIMITS s_aFTCoffsetLimits[] = {
    {U_FEET, -300, 300, 1}, {U_METRES, -91, 91, 1}, {U_FATHOMS, -50, 50, 1}, {U_NONE, -300, 300, 1}};

// The number of times T_VECTRO_vRegister_FTContour_Quickreel repeats its registration or removal
// of the hot-menu entry.
constexpr U32 QUICKREEL_PANES = 19;
// Equals the 19 registrations of one quickreel call plus one single registration. If
// QUICKREEL_PANES grows, this has to grow with it, or the cleanup makes fewer removals than there
// were registrations.
constexpr U32 CANCEL_NAV_REMOVALS = 20;

// The actions of the link task's commands, as menu entries.
void s_vStartKeepfix(void) { T_VECTRO_vStartKeepfix(nullptr); }
// Menu actions take no argument, so these wrappers fix the command's parameter at nullptr.
void s_vReverse(void) { T_VECTRO_vReverseNavigation(nullptr); }
void s_vResume(void) { T_VECTRO_vResumeNavigation(nullptr); }
void s_vAutoPilot(void) { T_VECTRO_vStartAutoPilot(nullptr); }
void s_vDeploy(void) { T_VECTRO_vDeployMotor(nullptr); }
void s_vStow(void) { T_VECTRO_vStowMotor(nullptr); }
void s_vPause(void) { T_VECTRO_vPauseMotor(nullptr); }
// "Circle" of the route's menu: the circle at the cursor.
void s_vShowCircle(void) {
  // ICLN supplies x and ICLT supplies y. Both start at 0, so the point is defined even if a fetch
  // writes no value. The point is a local variable, and its address is good only for the duration
  // of the call below.
  S32 x = 0, y = 0;
  H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr);
  POINT at{x, y};
  T_NAV_vHandleGoTo_ShowCircle(&at);
}

// The position links a choice to its action: At Cursor runs T_VECTRO_vKeepfixHere and At Vessel
// runs s_vStartKeepfix. The actions and s_abNoConfirm must keep the same length and order, since
// the registrations pass a count of 2 for them.
const DB_TEXT_TABLE s_aKeepfixChoices[] = {At_Cursor, At_Vessel};
const MENU_FUNCTION s_apKeepfixActions[] = {T_VECTRO_vKeepfixHere, s_vStartKeepfix};
const BOOLEAN s_abNoConfirm[] = {FALSE, FALSE};

// True only if the fetch succeeds, the item is valid and its value is set. In any other case the
// menus fall back to a plain Keepfix entry that acts at the vessel.
bool s_bCursorItem(void) {
  BOOLEAN b = FALSE, v = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, &v, nullptr) && v && b;
}
// Only matters while bFTContourActive is set: it decides whether the slider on offer is the
// circle's radius or the contour's offset.
bool s_bCircleMode(void) { return ACCESSORIES_SEAM(T_NAV_bIsFTCCircleMode)() != FALSE; }

}  // namespace

void T_VECTRO_vRegisterSettingsMenus(BOOLEAN bLinked) {
  // The submenu is registered first because the rows that follow name it as their parent.
  ACCESSORIES_SEAM(U_MENU_bRegisterMainSubMenu)(Vectro_Settings, menu_text::Accessories, MENU_VECTRO, s_aChoices,
                                                s_aNames, nullptr, 1, M_BASIC);
  ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuSelectorMenu)(Vectro_Navigation, Vectro, nullptr, MENU_VECTRO_NAVIGATION,
                                                        FCID("SINE"), 2, s_aOffOn, s_au32OffOn, M_BASIC);
  // May be called again when the link changes: with bLinked false it also takes out the upload row
  // left by an earlier call.
  if (bLinked) {
    ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuSelectorMenu)(Auto_Upload_Data, Vectro, nullptr, MENU_VECTRO_AUTO_UPLOAD,
                                                          FCID("SIAU"), 2, s_aOffOn, s_au32OffOn, M_BASIC);
  } else {
    ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(Vectro, Auto_Upload_Data);
  }
}

void T_VECTRO_vRemoveSettingsMenus(void) {
  // The row goes before the submenu that contains it, the reverse of the order in
  // T_VECTRO_vRegisterSettingsMenus.
  ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(Vectro, Vectro_Navigation);
  ACCESSORIES_SEAM(U_MENU_bUnregisterMainMenuItem)(Vectro_Settings, menu_text::Accessories);
}

void T_VECTRO_vRegisterArrivalMenu(BOOLEAN bWithAnchor) {
  // The old selector is removed first so that it is rebuilt with the right number of choices: 3
  // gives Off, Keepfix and AutoPilot, and 4 adds Auto Deploy Brask.
  ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(Vectro, Arrival_Mode);
  ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuSelectorMenu)(Arrival_Mode, Vectro, nullptr, MENU_VECTRO_NAVCOMPLETE,
                                                        FCID("SINC"), bWithAnchor ? 4 : 3, s_aArrival, s_au32Arrival,
                                                        M_BASIC);
}

// ---- the motor's settings ----

void T_VECTRO_vSetupDynamicMenuItems(void) {
  VECTRO_LINK& l = L();
  // The two branches mirror each other, so a settings row added to the first needs its removal in
  // the second. This function writes link state, which belongs to the link task's thread.
  if (l.bNavAllowed) {
    // Only a flag: the BackTrack entry itself appears when a Go To menu is next built.
    l.bRegisterBackTrack = TRUE;
    T_NAV_vRegisterArrivalAlarms(TRUE);
    U_MENU_bRegisterSubMenuSliderMenu(Vectro_PreArrival_Menu, Vectro, nullptr, MENU_QZALARM_ROVELO_END, FCID("SIAA"),
                                      s_aAlarmLimits, Off_Text, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuSliderMenu(Vectro_OffCourse_Alarm, Vectro, nullptr, MENU_QZALARM_OFF_COURSE, FCID("SIOC"),
                                      s_aAlarmLimits, Off_Text, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(Vectro_AutoPilot_Mode, Vectro, nullptr, MENU_VECTRO_AUTOPILOT_MODE,
                                        FCID("SATO"), 2, s_aApMode, s_au32OffOn, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(Vectro_Auto_Prop, Vectro, nullptr, MENU_VECTRO_AUTO_PROP, FCID("SIAP"), 2,
                                        s_aOffOn, s_au32OffOn, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(Vectro_AP_HeadingLine, Vectro, nullptr, MENU_VECTRO_HEADING_LINE,
                                        FCID("SIHL"), 2, s_aOffOn, s_au32OffOn, M_BASIC);
    // The number of arrival choices is settled here from STIF, where a missing item counts as 0
    // and gives the three-choice form.
    T_VECTRO_vRegisterArrivalMenu(T_VECTRO_u32FetchU32(FCID("STIF"), 0) != 0 ? TRUE : FALSE);
    U_MENU_bRegisterSubMenuSliderMenu(BackTrack_Distance, Vectro, nullptr, MENU_VECTRO_BACKTRACK, FCID("SIBT"),
                                      s_aBackTrackLimits, nullptr, nullptr, nullptr, M_BASIC);
    // This row runs opposite to the motor's settings: it is switched off while the motor may
    // navigate and back on in the other branch.
    T_NAV_GPS_vContinuousNavRow(FALSE);
  } else {
    U_MENU_bUnregisterSubMenuItem(Vectro, Vectro_PreArrival_Menu);
    U_MENU_bUnregisterSubMenuItem(Vectro, Vectro_OffCourse_Alarm);
    T_NAV_vRegisterArrivalAlarms(FALSE);
    l.bRegisterBackTrack = FALSE;
    U_MENU_bUnregisterSubMenuItem(Vectro, Vectro_AutoPilot_Mode);
    U_MENU_bUnregisterSubMenuItem(Vectro, Vectro_Auto_Prop);
    U_MENU_bUnregisterSubMenuItem(Vectro, Vectro_AP_HeadingLine);
    ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(Vectro, Arrival_Mode);
    U_MENU_bUnregisterSubMenuItem(Vectro, BackTrack_Distance);
    T_NAV_GPS_vContinuousNavRow(TRUE);
    // Once navigation is no longer allowed, IPAH is put back to 0 so that no earlier value
    // remains.
    H_DATABASE_bUpdateEverythingU32(FCID("IPAH"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The record menu needs a motor that was found at some time, plus either a detected GPS or
  // permission to navigate. A motor that has since dropped off the link still qualifies.
  if (l.bPreviouslyFound && (T_NAV_bGPSDetected() || l.bNavAllowed))
    T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, TRUE);
  else
    T_VECTRO_REMOTE_vRoveloRecordMenu(FALSE, FALSE);
  // An atomic cannot be assigned from another atomic, hence the explicit load. This is a copy, so
  // a later change of bPreviouslyFound reaches the Mark menu's Keepfix entry only after this
  // function has run again.
  l.bMarkKeepfixMenu = l.bPreviouslyFound.load();
  // Save Keepfix, and Reverse Navigation below, are withdrawn on each call. They come back only
  // when their flags are set again elsewhere.
  l.bSaveKeepfix = FALSE;
  // One call removes one registration, while a quickreel start makes several, so the removal is
  // repeated.
  for (U32 i = 0; i < CANCEL_NAV_REMOVALS; i++)
    U_MENU_bUnregisterHotMenuItem(Cancel_Navigation, USED_BY_ALL, SPLIT_FULL_WINDOW);
  l.bRegisterReverseNavigation = FALSE;
  T_VECTRO_vSetupMotorStateMenus();
}

void T_VECTRO_vSetupMotorStateMenus(void) {
  const VECTRO_LINK& l = L();
  // The wanted rows are worked out first and applied afterwards. Without a linked motor of type
  // QZ_MT_OSTRANE all three stay false, and the rows are simply removed. The motor type and state
  // are not atomic, so this belongs on the link task's thread.
  bool bStow = false, bDeploy = false, bPause = false;
  if (l.bUnitFound && l.eMotorType == QZ_MT_OSTRANE) {
    switch (l.eMotorState) {
      case NG_STOWED:
        bDeploy = true;
        break;
      // While the motor is moving, or reports an error, pausing is the only action offered.
      case NG_DEPLOYING:
      case NG_STOWING:
      case NG_ERROR:
        bPause = true;
        break;
      case NG_DEPLOYED:
        bStow = true;
        break;
      // A paused motor can go either way, so this is the one state that offers two rows.
      case NG_PAUSED:
        bStow = bDeploy = true;
        break;
      default:
        break;
    }
  }
  // Rows that no longer apply are taken out before the new ones go in, so a change from stowed to
  // deploying drops Deploy and then adds Pause.
  if (!bStow) U_MENU_bUnregisterMainMenuItem(Stow_Ostrane, menu_text::Accessories);
  if (!bDeploy) U_MENU_bUnregisterMainMenuItem(Deploy_Ostrane, menu_text::Accessories);
  if (!bPause) U_MENU_bUnregisterMainMenuItem(Pause_Ostrane, menu_text::Accessories);
  if (bStow)
    U_MENU_bRegisterMainActionMenu(Stow_Ostrane, menu_text::Accessories, MENU_VECTRO_MOTOR_STOW, s_vStow, FALSE, M_BASIC);
  if (bDeploy)
    U_MENU_bRegisterMainActionMenu(Deploy_Ostrane, menu_text::Accessories, MENU_VECTRO_MOTOR_DEPLOY, s_vDeploy, FALSE,
                                   M_BASIC);
  // Pause uses the same menu position as Deploy. The two do not collide, because no state above
  // sets both flags.
  if (bPause)
    U_MENU_bRegisterMainActionMenu(Pause_Ostrane, menu_text::Accessories, MENU_VECTRO_MOTOR_DEPLOY, s_vPause, FALSE,
                                   M_BASIC);
}

// ---- the hot menus' "Cancel Navigation" ----

void T_VECTRO_vRegister_Cancel_Nav(BOOLEAN bActive) {
  // Each call adds or removes a single registration. Callers that register several times have to
  // remove as many times.
  if (bActive)
    U_MENU_bRegisterHotActionMenu(Cancel_Navigation, &CancelNav_icon, MENU_CANCEL_NAV, T_VECTRO_vCancelNavigation,
                                  TRUE, M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  else
    U_MENU_bUnregisterHotMenuItem(Cancel_Navigation, USED_BY_ALL, SPLIT_FULL_WINDOW);
}
// Forwards to the function above, so one offer is matched by one withdrawal.
void T_VECTRO_vOfferCancelNavigation(BOOLEAN bOffer) { T_VECTRO_vRegister_Cancel_Nav(bOffer); }

void T_VECTRO_vRegister_FTContour_Quickreel(BOOLEAN bRemove, BOOLEAN bActive) {
  // The first parameter wins: TRUE with either second value removes the entries, FALSE with TRUE
  // adds them, and FALSE with FALSE returns without touching the menu.
  if (!bRemove && !bActive) return;
  for (U32 i = 0; i < QUICKREEL_PANES; i++) T_VECTRO_vRegister_Cancel_Nav(bRemove ? FALSE : TRUE);
}

void T_VECTRO_vUpdateVectroMenus(BOOLEAN bRemove) {
  // Saving is offered only if no waypoint exists at the pattern yet. This merely sets the flag;
  // the Go To builders read it and add a version check of their own.
  L().bSaveWptAtCircle = bRemove ? FALSE : (T_NAV_bWaypointExistsAtPattern() ? FALSE : TRUE);
}

// ---- the Mark and Go To floating menus ----

BOOLEAN T_VECTRO_bRegisterVectroMarkMenu(void) {
  const VECTRO_LINK& l = L();
  DB_TEXT_TABLE mark = T_NAV_MARK_pMenuTitle();
  BOOLEAN bAdded = FALSE;
  // The two tests use different flags: this one is the copy made by
  // T_VECTRO_vSetupDynamicMenuItems, the next one is the live state. The result tells the caller
  // whether at least one entry was added.
  if (l.bMarkKeepfixMenu) {
    U_MENU_bRegisterFloatingActionMenu(mark, Keepfix, nullptr, MENU_MARK_KEEPFIX, T_VECTRO_vMarkKeepfix, FALSE, M_BASIC);
    bAdded = TRUE;
  }
  if (l.bPreviouslyFound) {
    // Record and Stop exclude each other, and bRecordActive is read at the moment the menu is
    // built.
    if (!l.bRecordActive)
      U_MENU_bRegisterFloatingActionMenu(mark, Record_Rovelo, nullptr, MENU_MARK_RECORD_ROVELO, T_VECTRO_vStartRecord,
                                         FALSE, M_BASIC);
    else
      U_MENU_bRegisterFloatingActionMenu(mark, Stop_Rovelo_Record, nullptr, MENU_MARK_STOP_RECORD_ROVELO,
                                         T_VECTRO_vStopRecord, FALSE, M_BASIC);
    bAdded = TRUE;
  }
  return bAdded;
}

void T_VECTRO_vRemoveVectroGoToMenu(DB_TEXT_TABLE pMenuTitle) {
  // Removal does not look at the link's state, which may have changed since the menu was built.
  // That is why both forms of an alternative are listed, such as Keepfix and Keepfix At Vessel, or
  // the radius and the offset slider.
  for (DB_TEXT_TABLE t : {static_cast<DB_TEXT_TABLE>(Keepfix_At_Vessel), static_cast<DB_TEXT_TABLE>(Keepfix),
                          static_cast<DB_TEXT_TABLE>(Resume_Navigation), static_cast<DB_TEXT_TABLE>(Reverse_Navigation),
                          static_cast<DB_TEXT_TABLE>(AutoPilot), static_cast<DB_TEXT_TABLE>(BackTrack),
                          static_cast<DB_TEXT_TABLE>(Circle_Radius), static_cast<DB_TEXT_TABLE>(Circle),
                          static_cast<DB_TEXT_TABLE>(FollowContour_Offset), static_cast<DB_TEXT_TABLE>(Save_Keepfix),
                          static_cast<DB_TEXT_TABLE>(Save_Waypoint_at_Circle)}) {
    U_MENU_bUnregisterFloatingMenuItem(pMenuTitle, t);
  }
}

void T_VECTRO_vRegisterVectroGoToMenu(DB_TEXT_TABLE pMenuTitle, BOOLEAN bActiveCursor) {
  const VECTRO_LINK& l = L();
  // Without a linked motor the menu is left as the caller made it.
  if (!l.bUnitFound) return;
  // AutoPilot counts as something to cancel even when no navigation is active.
  if (l.bNavigationActive || l.bAutoPilotActive)
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, Cancel_Navigation, nullptr, MENU_GOTO_CANCEL_NAV,
                                       T_VECTRO_vCancelNavigation, TRUE, M_BASIC);
  if (!l.bKeepfixActive) {
    // With an active cursor the entry opens a choice between cursor and vessel. Otherwise only the
    // vessel's position makes sense, and the title says so.
    if (s_bCursorItem())
      U_MENU_bRegisterFloatingActionListMenu(pMenuTitle, Keepfix, nullptr, MENU_GOTO_KEEPFIX, s_aKeepfixChoices,
                                             s_apKeepfixActions, 2, M_BASIC, 0, s_abNoConfirm);
    else
      U_MENU_bRegisterFloatingActionMenu(pMenuTitle, Keepfix_At_Vessel, nullptr, MENU_GOTO_KEEPFIX, s_vStartKeepfix,
                                         FALSE, M_BASIC);
  }
  if (l.bRegisterReverseNavigation)
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, Reverse_Navigation, nullptr, MENU_GOTO_REVERSE_NAV, s_vReverse, FALSE,
                                       M_BASIC);
  if (l.bNavigationPaused)
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, Resume_Navigation, nullptr, MENU_GOTO_KEEPFIX, s_vResume, FALSE,
                                       M_BASIC);
  // A circle needs permission to navigate, version 3 or higher and no contour already being
  // followed. T_VECTRO_bGmsgStartupMotorInit sets version 3 from the motor's feature bits.
  if (!l.bFTContourActive && l.bNavAllowed && l.u32VectroVersion > 2) T_NAV_vRegisterGoTo_Circle(pMenuTitle);
  // While AutoPilot is running the entry is normally hidden, but an active cursor, from the link
  // state or from the caller, brings it back.
  if (!l.bAutoPilotActive || l.bCursorActive || bActiveCursor)
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, AutoPilot, nullptr, MENU_GOTO_AUTOPILOT, s_vAutoPilot, FALSE, M_BASIC);
  if (l.bRegisterBackTrack)
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, BackTrack, nullptr, MENU_GOTO_BACKTRACK, T_VECTRO_vStartBackTrack,
                                       FALSE, M_BASIC);
  if (l.bFTContourActive) {
    if (s_bCircleMode()) {
      // The mode can change between two builds of the same menu, so the other slider is removed
      // before the fitting one is registered.
      U_MENU_bUnregisterFloatingMenuItem(pMenuTitle, FollowContour_Offset);
      U_MENU_bRegisterFloatingMenuSliderItemWithIcon(pMenuTitle, Circle_Radius, &ContourOffset_icon,
                                                     &Circle_Radius_Slider_Active_Asset, MENU_GOTO_CIRCLE_RADIUS,
                                                     FCID("SPCN"), s_aCircleRadiusLimits, nullptr, nullptr, nullptr,
                                                     M_BASIC);
    } else {
      U_MENU_bUnregisterFloatingMenuItem(pMenuTitle, Circle_Radius);
      U_MENU_bRegisterFloatingMenuSliderItem(pMenuTitle, FollowContour_Offset, &ContourOffset_icon,
                                             MENU_GOTO_CONTOUR_OFFSET, FCID("IPFO"), s_aFTCoffsetLimits, nullptr,
                                             nullptr, nullptr, M_BASIC);
    }
  } else {
    // When no contour is followed, neither slider may remain from an earlier build.
    U_MENU_bUnregisterFloatingMenuItem(pMenuTitle, FollowContour_Offset);
    U_MENU_bUnregisterFloatingMenuItem(pMenuTitle, Circle_Radius);
  }
  if (l.bSaveKeepfix)
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, Save_Keepfix, nullptr, MENU_GOTO_SAVE_KEEPFIX, T_VECTRO_vSaveKeepfix,
                                       FALSE, M_BASIC);
  // The flag alone is not enough: T_VECTRO_vUpdateVectroMenus sets it without looking at the
  // motor's version.
  if (l.bSaveWptAtCircle && l.u32VectroVersion > 2)
    U_MENU_bRegisterFloatingActionMenu(pMenuTitle, Save_Waypoint_at_Circle, nullptr, MENU_GOTO_SAVE_KEEPFIX,
                                       T_NAV_vSaveWaypointAtCircle, FALSE, M_BASIC);
}

// ---- the route's "GoTo Menu" ----

void T_VECTRO_vRegisterGoTo_Route_Keepfix(void) {
  // Removed first in every case. With a hold already active the function then stops, which leaves
  // the menu without the row; otherwise the row returns in the form that suits the cursor.
  U_MENU_bUnregisterSubMenuItem(nav_goto_text::GoTo_Menu, Keepfix);
  if (L().bKeepfixActive) return;
  if (s_bCursorItem())
    U_MENU_bRegisterInfoActionListMenu(Keepfix, nav_goto_text::GoTo_Menu, MENU_GOTO_KEEPFIX, s_aKeepfixChoices, s_apKeepfixActions, 2,
                                       M_BASIC, 0, s_abNoConfirm);
  else
    U_MENU_bRegisterInfoActionMenu(Keepfix, nav_goto_text::GoTo_Menu, MENU_GOTO_KEEPFIX, s_vStartKeepfix, FALSE, M_BASIC);
}

void T_VECTRO_vRegisterVectroGoTo_RouteMenu(BOOLEAN bRemove) {
  const VECTRO_LINK& l = L();
  if (bRemove) {
    // Covers the rows registered below whatever the current state, because the state may differ
    // from the one at registration.
    for (DB_TEXT_TABLE t :
         {static_cast<DB_TEXT_TABLE>(Keepfix), static_cast<DB_TEXT_TABLE>(Resume_Navigation),
          static_cast<DB_TEXT_TABLE>(Reverse_Navigation), static_cast<DB_TEXT_TABLE>(BackTrack),
          static_cast<DB_TEXT_TABLE>(Circle_Radius), static_cast<DB_TEXT_TABLE>(Circle),
          static_cast<DB_TEXT_TABLE>(FollowContour_Offset), static_cast<DB_TEXT_TABLE>(Cancel_Navigation),
          static_cast<DB_TEXT_TABLE>(AutoPilot), static_cast<DB_TEXT_TABLE>(Cancel_Navigation),
          static_cast<DB_TEXT_TABLE>(Save_Keepfix), static_cast<DB_TEXT_TABLE>(Save_Waypoint_at_Circle)}) {
      U_MENU_bUnregisterSubMenuItem(nav_goto_text::GoTo_Menu, t);
    }
    return;
  }
  if (!l.bKeepfixActive)
    U_MENU_bRegisterInfoActionMenu(Keepfix, nav_goto_text::GoTo_Menu, MENU_GOTO_KEEPFIX, s_vStartKeepfix, FALSE, M_BASIC);
  // From here on most rows are registered without a look at the link's state.
  // T_VECTRO_vActivateVectroGoTo_RouteMenu makes the selection, so a new row needs an entry there
  // and in the removal list above.
  U_MENU_bRegisterInfoActionMenu(Reverse_Navigation, nav_goto_text::GoTo_Menu, MENU_GOTO_REVERSE_NAV, s_vReverse, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Resume_Navigation, nav_goto_text::GoTo_Menu, MENU_GOTO_RESUME_NAV, s_vResume, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenuWithIcon(Circle, nav_goto_text::GoTo_Menu, &Pattern_Menu_Asset_Circle_White, MENU_GOTO_CIRCLE,
                                         s_vShowCircle, FALSE, M_BASIC);
  U_MENU_bRegisterInfoSliderMenuWithIcon(Circle_Radius, nav_goto_text::GoTo_Menu, &ContourOffset_icon, MENU_GOTO_CIRCLE_RADIUS,
                                         FCID("SPCN"), s_aCircleRadiusLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Cancel_Navigation, nav_goto_text::GoTo_Menu, MENU_GOTO_CANCEL_NAV, T_VECTRO_vCancelNavigation, FALSE,
                                 M_BASIC);
  // An active cursor keeps this row registered even while AutoPilot is running.
  if (!l.bAutoPilotActive || l.bCursorActive)
    U_MENU_bRegisterInfoActionMenu(AutoPilot, nav_goto_text::GoTo_Menu, MENU_GOTO_AUTOPILOT, s_vAutoPilot, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(BackTrack, nav_goto_text::GoTo_Menu, MENU_GOTO_BACKTRACK, T_VECTRO_vStartBackTrack, FALSE, M_BASIC);
  U_MENU_bRegisterInfoSliderMenu(FollowContour_Offset, nav_goto_text::GoTo_Menu, MENU_GOTO_CONTOUR_OFFSET, FCID("IPFO"),
                                 s_aFTCoffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Save_Keepfix, nav_goto_text::GoTo_Menu, MENU_GOTO_SAVE_KEEPFIX, T_VECTRO_vSaveKeepfix, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Save_Waypoint_at_Circle, nav_goto_text::GoTo_Menu, MENU_GOTO_SAVE_WPT_AT_CIRCLE,
                                 T_NAV_vSaveWaypointAtCircle, FALSE, M_BASIC);
}

void T_VECTRO_vActivateVectroGoTo_RouteMenu(DB_TEXT_TABLE* pAvailableInfo, U8* pu8MenuCount) {
  const VECTRO_LINK& l = L();
  // On a null pointer or without a linked motor, the caller's list and count stay as they were.
  if (pAvailableInfo == nullptr || pu8MenuCount == nullptr || !l.bUnitFound) return;
  // Titles are appended behind those the caller already has. With a count of 2 on entry and three
  // titles that apply, they go to positions 2, 3 and 4, and the count becomes 5.
  U8 n = *pu8MenuCount;
  // The array's size is not known here, so the caller must leave room. At most nine titles are
  // added in one call, since Circle, the radius and the offset replace one another.
  auto add = [&](DB_TEXT_TABLE t) { pAvailableInfo[n++] = t; };
  if (!l.bKeepfixActive) add(Keepfix);
  if (l.bNavigationActive || l.bAutoPilotActive) add(Cancel_Navigation);
  if (l.bNavigationPaused) add(Resume_Navigation);
  if (l.bRegisterReverseNavigation) add(Reverse_Navigation);
  // Circle starts a new pattern and is offered only while no contour is followed. During a circle
  // its radius takes this place in the order.
  if (!l.bFTContourActive) {
    if (l.bNavAllowed && l.u32VectroVersion >= 3) add(Circle);
  } else if (s_bCircleMode()) {
    add(Circle_Radius);
  }
  if (!l.bAutoPilotActive) add(AutoPilot);
  if (l.bRegisterBackTrack) add(BackTrack);
  // The offset is tested separately from the radius because the order of the calls is the order in
  // the list, and the offset comes after BackTrack.
  if (l.bFTContourActive && !s_bCircleMode()) add(FollowContour_Offset);
  if (l.bSaveKeepfix) add(Save_Keepfix);
  if (l.bSaveWptAtCircle && l.u32VectroVersion > 2) add(Save_Waypoint_at_Circle);
  *pu8MenuCount = n;
}
