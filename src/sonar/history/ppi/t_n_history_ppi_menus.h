// The menus of the 360 sweep unit: the hot items of the 360 views, the "360 Sonar Settings"
// submenu in "Accessories", its alarm slider in "Alarms", and the deploy and retract actions.
// Each routine takes bEnable: TRUE registers, FALSE removes exactly what TRUE registered.
// vMenuSweepingSonarSettings and vMenuPPIDisplay are declared with the history task
// (sonar/history/t_n_history.h); the 360 view functions with the transducer event tables.
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

namespace ppi_menu_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
// Shared with the pod's reactions: the menu task knows an item by its text table.
extern TABLE Deploy_360_Sonar, Retract_360_Sonar, Sonar_Settings_360, Retract_Alarm_360, Alarm_360;
// Hot rows the wireless remote opens by title.
extern TABLE Sensitivity_360, Speed_360, Color_360;
}  // namespace ppi_menu_text

// The bow-mounted unit's offset limits: "Deploy Speed" and "360 Depth" out of the submenu,
// "360 Offset" from -30 to 0 ft in. FALSE takes that "360 Offset" out again.
void vMenuBowMounted360Offset(BOOLEAN bEnable);

// The 360 unit has no menu items that exist only outside playback: both TRUE and FALSE leave
// the menus as they are.
void S_TRANSDUCER_vMenuPPINonPlaybackItems(BOOLEAN bEnable);

// "360 Sensitivity" in one view and pane at the given priority; in views 24, 30 and 56 also
// "360 Enhance". FALSE removes both from that view and pane.
void vMenuPPIScanGrayscaleAdjust(BOOLEAN bEnable, MENU_PRIORITY eMenu, LAYER_ID eLayerId, SPLIT_WINDOW_TYPE eSplit);

// The half 360 view is registered (its view function says so): only then does vMenuPPIDisplay
// give it hot items.
void T_N_HISTORY_vSetPPIHalfViewRegistered(BOOLEAN bRegistered);

// Whether the 360 menus are registered.
BOOLEAN T_N_HISTORY_bPPIMenuActive(void);

// TRUE for the three 360 sweep views (24, 30 and 56).
BOOLEAN T_N_HISTORY_bIsSweepingView(LAYER_ID eView);
// TRUE when the 360 sweep is the pane in question: view 24, or the right pane (split 3) of
// views 30 and 56. -3 for either argument means the current view or split.
BOOLEAN T_N_HISTORY_bIsSweepingViewActive(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The screen position of the cursor waypoint in the 360 view, as the navigation overlay
// reports it when it draws the waypoint there; read back for drawing.
void T_N_HISTORY_vUpdateMSSCurosrWaypoint(POINT ptCursor);
POINT T_N_HISTORY_ptCursorWaypoint(void);
// The rows the imaging views move their 360 status icon up by; cleared when the view changes.
U32 T_N_HISTORY_u32MSSIconYOffset(void);
void T_N_HISTORY_vSetMSSIconYOffset(U32 u32Offset);
