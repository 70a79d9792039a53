// The navigation task's registrations on GPS detection (T_NAV_vHandleGPSDetected, t_nav.h):
// the tabs the task owns and the settings rows it adds to "Chart", "Setup", "Alarms" and "Nav".
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"

// The titles of the tabs and rows that another task opens by name (the wireless remote opens a
// row as a single-centred menu): the menu task finds a row by its title table and a tab by its
// own, so both sides name these tables.
namespace nav_menu_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
// The tabs, shared with every task that adds a row to them.
inline constexpr const TABLE& Nav_Tab = menu_text::Nav;
inline constexpr const TABLE& Chart_Tab = menu_text::Chart;
inline constexpr const TABLE& Yv_Chart_Tab = menu_text::Yv_Chart;
extern TABLE Casting_Rings, Chart_Orientation, Shaded_Depth, Chart_Detail_Level;
extern TABLE Depth_Colors, Depth_Highlight, Shallow_Water_Highlight;
}  // namespace nav_menu_text

// The text tables of the tabs the task registers.
DB_TEXT_TABLE T_NAV_GPS_pNavTab(void);
DB_TEXT_TABLE T_NAV_GPS_pChartTab(void);
DB_TEXT_TABLE T_NAV_GPS_pYvChartTab(void);

// The rows of the "Chart" and "Setup" tabs: zoom, range, vessel offset and its speed; time
// zone, date, time and position formats, daylight saving.
void T_NAV_GPS_vRegisterChartAndSetupRows(void);
// "SI Navigation" (only for the side-looking imaging transducers that steer by their picture,
// removed otherwise), the course projection line, the trolling grid, casting rings, the north
// indicator, the chart orientation and the north reference.
void T_NAV_GPS_vRegisterNavRows(void);
// The "Continuous Navigation Mode" row of the "Nav" tab, shown or removed (the trolling motor
// removes it while it navigates).
void T_NAV_GPS_vContinuousNavRow(BOOLEAN bShow);
// The waypoint proximity flags and decluttering.
void T_NAV_GPS_vRegisterWaypointRows(void);

// A saved value of a slider setting outside the limits the slider shows in the current display
// unit (an old or damaged settings file) is brought to the nearest limit before the slider is
// registered, and the clamp is logged. Limits as the menus read them: the row of the unit, else
// the last row. Items that do not exist, or are not numbers, are left alone.
void T_NAV_GPS_vClampSliderSetting(FOURCHARID id, const MENU_LIMITS* pLimits);
