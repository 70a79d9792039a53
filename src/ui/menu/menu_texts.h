// The texts of the menu tabs and rows that several tasks share: the start-up task registers
// the tabs, and every task that adds a row to one of them names the tab by the same table.
#pragma once

#include "core/store/h_database.h"  // DB_LANGUAGE_COUNT

namespace menu_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Views, Alarms, Setup, Accessories, Nav, Chart, Yv_Chart;
extern TABLE Language, Sonar, Water_Type, Max_Depth, Connected_Transducer, Local_Time_Zone, Daylight_Saving_Time;
extern TABLE Demonstration, Off, Visible;
extern TABLE Normal, Simulator, System_Status, PC_Connect;
}  // namespace menu_text
