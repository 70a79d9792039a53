/*
 * Defines the shared text tables once, so that each has a single address in the whole program. The
 * menu registry matches registrations to tabs and items by that address and not by characters, so
 * a second table with the same words would count as a different title.
 */
#include "ui/menu/menu_texts.h"

#include "core/store/h_language.h"

namespace menu_text {
// The extern declarations in the header give these const arrays external linkage; without that
// include each would be private to this file.
TABLE Views = U_WSTRING_ENGLISH_TEXTS("Views");
TABLE Alarms = U_WSTRING_ENGLISH_TEXTS("Alarms");
TABLE Setup = U_WSTRING_ENGLISH_TEXTS("Setup");
TABLE Accessories = U_WSTRING_ENGLISH_TEXTS("Accessories");
TABLE Nav = U_WSTRING_ENGLISH_TEXTS("Nav");
TABLE Chart = U_WSTRING_ENGLISH_TEXTS("Chart");
TABLE Yv_Chart = U_WSTRING_ENGLISH_TEXTS("Yv Chart");
TABLE Language = U_WSTRING_ENGLISH_TEXTS("Language");
TABLE Sonar = U_WSTRING_ENGLISH_TEXTS("Sonar");
TABLE Water_Type = U_WSTRING_ENGLISH_TEXTS("Water Type");
TABLE Max_Depth = U_WSTRING_ENGLISH_TEXTS("Max Depth");
TABLE Connected_Transducer = U_WSTRING_ENGLISH_TEXTS("Connected Transducer");
TABLE Local_Time_Zone = U_WSTRING_ENGLISH_TEXTS("Local Time Zone");
TABLE Daylight_Saving_Time = U_WSTRING_ENGLISH_TEXTS("Daylight Saving Time");
TABLE Demonstration = U_WSTRING_ENGLISH_TEXTS("Demonstration");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE Visible = U_WSTRING_ENGLISH_TEXTS("Visible");
TABLE Normal = U_WSTRING_ENGLISH_TEXTS("Normal");
TABLE Simulator = U_WSTRING_ENGLISH_TEXTS("Simulator");
TABLE System_Status = U_WSTRING_ENGLISH_TEXTS("System Status");
TABLE PC_Connect = U_WSTRING_ENGLISH_TEXTS("PC Connect");
}  // namespace menu_text
