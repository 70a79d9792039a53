// The item actions of the data manager's menus: waypoint actions handed to the navigation task
// or the trolling motor, route travel, the recorded-track motor commands, "New Rovelo",
// "Stop Recording Rovelo", "BackTrack" and "Set As Default". Most close the manager; some show
// the chart view. Navigation task, RES_NAV_DATA held by the menu.
#include "nav/manager/tree/t_nav_group_actions.h"

#include <cstring>

#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_mob.h"
#include "nav/task/t_nav_target.h"
#include "nav/task/t_nav_travel.h"

namespace {

// Menu handlers that act on the manager's shared state through g. A handler for a listed item
// turns the highlighted row into an item link, returns silently when the link is of the wrong
// kind, and passes it to the navigation task or the trolling motor. It then closes the manager if
// that is still open, and some handlers raise the chart view afterwards. The recording and
// back-track entries ignore the highlight, and the default-group entry uses the opened directory
// instead of the highlighted row.
NAV_GROUP_MANAGER& g = g_NavGroup;

NAV_GROUP_TEXT s_txtMobInProgress = U_WSTRING_ENGLISH_TEXTS("MOB navigation is in progress");
NAV_GROUP_TEXT s_txtOnlyGroups = U_WSTRING_ENGLISH_TEXTS("Only groups can be set as the default");

constexpr U8 VECTRO_KEEPFIX_ICON = 71;
constexpr U32 CHART_VIEW_PRIORITY = 40;

void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }

// The index is tested against the number of rows shown and against the array size, so an empty
// list or an outdated highlight gives 0xFFFF and not a read past the rows.
U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}
// The highlighted waypoint (any bank), or 0xFFFF.
U16 s_u16Waypoint(void) {
  const U16 id = s_u16Highlighted();
  return NAV_bIsWaypointLink(id) ? id : NAV_GROUP_NO_ITEM;
}
void s_vCloseIfOpen(void) {
  if (g.InputState != STATE_SLEEP) T_NAV_GROUP_vClose();
}
// The fetch only tests that the "CVEW" entry exists; the value read is not used. Without the entry
// nothing is written.
void s_vChartView(void) {
  U32 v = 0;
  if (H_DATABASE_bFetchU32(FCID("CVEW"), &v, nullptr, nullptr)) H_DATABASE_bUpdateValueU32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
}
void s_vTravel(BOOLEAN bReverse) {
  const U16 id = s_u16Highlighted();
  if (!NAV_bIsRouteLink(id)) return;
  // The refusal returns before the close, so the manager stays open behind the note.
  if (T_NAV_bIsMOBInProgress()) {
    // Static, so the text is still valid after this function has returned while the note is up.
    static char s_aNote[64];
    std::memset(s_aNote, 0, sizeof s_aNote);
    NAV_GROUP_vCopyText(s_aNote, sizeof s_aNote, s_tx(s_txtMobInProgress));
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_aNote, 2);
    s_vBad();
    return;
  }
  // The low 11 bits of a route link are the route's slot: 0x8805 & 0x7FF gives slot 5.
  T_NAV_vTravelSelectedRoute(id & 0x7FF, 0, bReverse);
  s_vCloseIfOpen();
}
void s_vRovelo(BOOLEAN bToStart) {
  const U16 id = s_u16Highlighted();
  if (!NAV_bIsRoveloLink(id)) return;
  // A Rovelo link carries its index in the low 9 bits, so the motor is given 0 to 511 and not the
  // link itself.
  NAV_SEAM(U_VECTRO_vFollowRovelo)(id & 0x1FF, bToStart);
  s_vCloseIfOpen();
  s_vChartView();
}

}  // namespace

void T_NAV_GROUP_vWaypointGoTo(U32) {
  const U16 id = s_u16Waypoint();
  if (id == NAV_GROUP_NO_ITEM) return;
  T_NAV_vGoToWaypoint(id);
  s_vCloseIfOpen();
}

void T_NAV_GROUP_vWaypointTarget(U32) {
  const U16 id = s_u16Waypoint();
  if (id == NAV_GROUP_NO_ITEM) return;
  T_NAV_vTargetWaypoint(id);
  s_vCloseIfOpen();
}

void T_NAV_GROUP_vWaypointGrid(U32) {
  const U16 id = s_u16Waypoint();
  if (id == NAV_GROUP_NO_ITEM) return;
  T_NAV_vGridWaypoint(id);
  s_vCloseIfOpen();
}

void T_NAV_GROUP_vWaypointCircle(U32) {
  const U16 id = s_u16Waypoint();
  if (id == NAV_GROUP_NO_ITEM) return;
  POINT pt = {};
  // The position is copied out before the manager closes, and the circle is drawn last, after the
  // chart view has been asked for.
  T_NAV_vCopyWaypointPoint(id, &pt);
  s_vCloseIfOpen();
  s_vChartView();
  T_NAV_vHandleGoTo_ShowCircle(&pt);
}

void T_NAV_GROUP_vWaypointCursorTo(U32) {
  const U16 id = s_u16Waypoint();
  if (id == NAV_GROUP_NO_ITEM) return;
  T_NAV_vCursorToWaypoint(id);
  s_vCloseIfOpen();
  s_vChartView();
}

void T_NAV_GROUP_vWaypointKeepfix(U32) {
  const U16 id = s_u16Waypoint();
  if (id == NAV_GROUP_NO_ITEM) return;
  const WAYPOINT* w = T_NAV_pGetWaypoint(id);
  // The icon decides between holding position and a plain go-to. A waypoint whose record is not
  // found counts as a plain go-to. The record is read before the close, and the motor command goes
  // out after it.
  const BOOLEAN bKeepfix = w != nullptr && w->u8Icon == VECTRO_KEEPFIX_ICON ? TRUE : FALSE;
  s_vCloseIfOpen();
  NAV_SEAM(U_VECTRO_vGotoWaypoint)(id, bKeepfix);
}

void T_NAV_GROUP_vNavToRoveloStart(U32) { s_vRovelo(TRUE); }
void T_NAV_GROUP_vNavToRoveloEnd(U32) { s_vRovelo(FALSE); }
void T_NAV_GROUP_vTravelRouteForward(U32) { s_vTravel(FALSE); }
void T_NAV_GROUP_vTravelRouteReverse(U32) { s_vTravel(TRUE); }
// Starting and stopping a recording are the same motor command with TRUE or FALSE. Neither looks
// at the highlight nor closes the manager.
void T_NAV_GROUP_vNewRovelo(U32) { NAV_SEAM(U_VECTRO_vRecord)(TRUE); }
void T_NAV_GROUP_vStopRoveloRecording(U32) { NAV_SEAM(U_VECTRO_vRecord)(FALSE); }

void T_NAV_GROUP_vBackTrack(U32) {
  log_me("BackTrack is called");
  T_NAV_TWR_vCreateBackTrackRovelo(10.0);
}

void T_NAV_GROUP_vSetAsDefaultGroup(U32) {
  // The directory now open is what becomes the default, whichever row is highlighted. An open
  // route gets the note and the bad click; any other kind of link does nothing.
  const U16 dir = g.u16CurrentGroupID;
  if (NAV_bIsGroupLink(dir)) {
    T_NAV_GROUP_DATA_bSetDefaultGroup(dir);
    T_NAV_GROUP_vSwitchToBrowseMode();
  } else if (NAV_bIsRouteLink(dir)) {
    static char s_aNote[64];
    std::memset(s_aNote, 0, sizeof s_aNote);
    NAV_GROUP_vCopyText(s_aNote, sizeof s_aNote, s_tx(s_txtOnlyGroups));
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_aNote, 2);
    s_vBad();  // no wait before the click: the note stays up on its own countdown
  }
}
