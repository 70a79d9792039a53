// The wireless remote's key assignments: the key-action tables per remote view with their
// run-time rows, the assignment items "SK01" and "SK12".."SK74" with their defaults and checks,
// the view key definitions they fill, the choice lists the task registers itself, the action
// functions of the rows and the "Wireless Remote" menus of the "Accessories" tab.
#include <cstring>

#include "accessories/btremote/t_btremote_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/u_nav_vectro.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "instruments/nmea/t_nmea.h"
#include "nav/task/t_nav_gps.h"
#include "radar/t_radar_menus.h"
#include "sonar/history/ppi/t_n_history_ppi_menus.h"
#include "sonar/views/s_menu_2d.h"
#include "ui/menu/menu_texts.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

namespace {

// Each use makes a table with one pointer per language. Menus are found by the table's address,
// not by wording, so two tables with equal text, such as tRange here and radar::Range, can name
// different menus.
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
// Titles of the key-action rows and texts of the assignment menus.
TEXT(tNoise_Filter, "Noise Filter");
TEXT(tSonar_Recording, "Sonar Recording");
TEXT(tSharpness, "Sharpness");
TEXT(tImaging_Display_Frequency, "Imaging Display Frequency");
TEXT(tImaging_CHIRP_Display_Frequency, "Imaging CHIRP Display Frequency");
TEXT(tDI_Display_Frequency, "DI Display Frequency");
TEXT(tDI_CHIRP_Display_Frequency, "DI CHIRP Display Frequency");
TEXT(tSI_Display_Frequency, "SI Display Frequency");
TEXT(tSI_CHIRP_Display_Frequency, "SI CHIRP Display Frequency");
TEXT(tImaging_Colors, "Imaging Colors");
TEXT(tContour_Mode, "Contour Mode");
TEXT(tSI_Side, "SI Side");
TEXT(tSI_Colors, "SI Colors");
TEXT(tRange, "Range");
TEXT(tZoom, "Zoom");
TEXT(tDeploy_Retract, "Deploy/Retract");
TEXT(t360_Pinging, "360 Pinging");
TEXT(tStart_Stop_360_Pinging, "Start/Stop 360 Pinging");
TEXT(tDisplay, "Display");
TEXT(tCasting_Rings, "Casting Rings");
TEXT(tDepth_Colors, "Depth Colors");
TEXT(tShallow_Water_Highlight, "Shallow Water Highlight");
TEXT(tDepth_Highlight, "Depth Highlight");
TEXT(tVessel_Offset, "Vessel Offset");
TEXT(tChart_Orientation, "Chart Orientation");
TEXT(tWaypoint_Proximity_Flags, "Waypoint Proximity Flags");
TEXT(tSoundmesh, "Soundmesh");
TEXT(tSoundmesh_Record, "Soundmesh Record");
TEXT(tShaded_Depth, "Shaded Depth");
TEXT(tChart_Detail_Level, "Chart Detail Level");
TEXT(tChart_Declutter, "Chart Declutter");
TEXT(tChart_Aerial_Overlay, "Chart Aerial Overlay");
TEXT(tGain, "Gain");
TEXT(tSTC, "STC");
TEXT(tFTC, "FTC");
TEXT(tSea, "Sea");
TEXT(tRain, "Rain");
TEXT(tInterference_Rejection, "Interference Rejection");
TEXT(tTransmit, "Transmit");
TEXT(tTimed_Transmit, "Timed Transmit");
TEXT(tRadar_Colors, "Radar Colors");
TEXT(tRange_Rings, "Range Rings");
TEXT(tEmpty, "Empty");
TEXT(tPower_Off, "Power Off");
TEXT(tMOB, "MOB");
TEXT(t360_Deploy_Retract, "360 Deploy/Retract");
TEXT(tKeepfix, "Keepfix");
TEXT(tCircle, "Circle");
// The menu that holds the aerial overlay (the remote offers its own choice list for it); the
// chart, navigation and radar rows that the menu task holds are named by their owners' tables.
TEXT(tRederudi, "Rederudi");
// The "Wireless Remote" menus.
TEXT(tWireless_Remote, "Wireless Remote");
TEXT(tSonar_2D, "Sonar (2D)");
TEXT(tSonar_2D_PM, "Sonar 2D +/- Keys");
TEXT(tSonar_2D_Menu, "Sonar 2D Menu Key");
TEXT(tSonar_2D_Hold, "Sonar 2D Menu (Press and Hold)");
TEXT(tSonar_DI, "Sonar (DI)");
TEXT(tSonar_DI_PM, "Sonar DI +/- Keys");
TEXT(tSonar_DI_Menu, "Sonar DI Menu Key");
TEXT(tSonar_DI_Hold, "Sonar DI Menu (Press and Hold)");
TEXT(tSonar_SI, "Sonar (SI)");
TEXT(tSonar_SI_PM, "Sonar SI +/- Keys");
TEXT(tSonar_SI_Menu, "Sonar SI Menu Key");
TEXT(tSonar_SI_Hold, "Sonar SI Menu (Press and Hold)");
TEXT(tSonar_360, "Sonar (360)");
TEXT(tSonar_360_PM, "Sonar 360 +/- Keys");
TEXT(tSonar_360_Menu, "Sonar 360 Menu Key");
TEXT(tSonar_360_Hold, "Sonar 360 Menu (Press and Hold)");
TEXT(tChart_Own, "Chart (Skerrymoor)");
TEXT(tChart_Own_PM, "Chart (Skerrymoor) +/- Keys");
TEXT(tChart_Own_Menu, "Chart (Skerrymoor) Menu Key");
TEXT(tChart_Own_Hold, "Chart (Skerrymoor) Menu (Press and Hold)");
TEXT(tChart_Vendor, "Chart (Vendor)");
TEXT(tChart_Vendor_PM, "Chart (Vendor) +/- Keys");
TEXT(tChart_Vendor_Menu, "Chart (Vendor) Menu Key");
TEXT(tChart_Vendor_Hold, "Chart (Vendor) Menu (Press and Hold)");
TEXT(tRadar_Remote, "Radar (Remote)");
TEXT(tRadar_PM, "Radar +/- Keys");
TEXT(tRadar_Menu, "Radar Menu Key");
TEXT(tRadar_Hold, "Radar Menu (Press and Hold)");
TEXT(tOptions, "Options");
TEXT(tMark_Hold, "Mark (Press and Hold)");
TEXT(tSync_New_Remote, "Sync New Remote");
// Choice lists.
TEXT(tOff, "Off");
TEXT(tOn, "On");
TEXT(tDeploy, "Deploy");
TEXT(tRetract, "Retract");
TEXT(tStart, "Start");
TEXT(tStop, "Stop");
TEXT(tHidden, "Hidden");
TEXT(tLand, "Land");
TEXT(tLand_Water, "Land+Water");
TEXT(tLow, "Low");
TEXT(tMed, "Med");
TEXT(tHigh, "High");
TEXT(tMedium, "Medium");
TEXT(tHigh1, "High 1");
TEXT(tHigh2, "High 2");
TEXT(tHigh3, "High 3");
TEXT(tVisible, "Visible");
TEXT(tLeft, "Left");
TEXT(tBoth, "Both");
TEXT(tRight, "Right");
TEXT(tP1, "Palette 1");
TEXT(tP2, "Palette 2");
TEXT(tP3, "Palette 3");
TEXT(tP4, "Palette 4");
TEXT(tP5, "Palette 5");
TEXT(tP6, "Palette 6");
TEXT(tP7, "Palette 7");
TEXT(tP8, "Palette 8");
TEXT(tP9, "Palette 9");
TEXT(tP10, "Palette 10");
TEXT(tP11, "Palette 11");
TEXT(tP12, "Palette 12");
TEXT(t455, "455 kHz");
TEXT(t800, "800 kHz");
TEXT(tVEXA, "VEXA");
TEXT(t455C, "455 kHz CHIRP");
TEXT(t800C, "800 kHz CHIRP");
TEXT(tVEXAC, "VEXA CHIRP");
TEXT(t360, "360");
TEXT(tFront, "Front");
TEXT(tRear, "Rear");
TEXT(tR1_16, "1/16nm");
TEXT(tR1_8, "1/8nm");
TEXT(tR1_4, "1/4nm");
TEXT(tR3_8, "3/8nm");
TEXT(tR1_2, "1/2nm");
TEXT(tR3_4, "3/4nm");
TEXT(tR1, "1nm");
TEXT(tR1_1_2, "1 1/2nm");
TEXT(tR2, "2nm");
TEXT(tR3, "3nm");
TEXT(tR4, "4nm");
TEXT(tR6, "6nm");
TEXT(tR8, "8nm");
TEXT(tR12, "12nm");
TEXT(tR16, "16nm");
TEXT(tR24, "24nm");
#undef TEXT

// The rows the sonar, chart, navigation and radar tasks hold, and the tabs and sub-menus they sit
// in: the menu task finds them by the address of these tables.
namespace nav = nav_menu_text;
namespace radar = radar_menu_text;
using ppi_menu_text::Color_360;
using ppi_menu_text::Sensitivity_360;
using ppi_menu_text::Speed_360;
using sonar_menu_text::Chart_Speed;
using sonar_menu_text::Chirp_Display_Frequency_2D;
using sonar_menu_text::Display_Frequency_2D;
using sonar_menu_text::Display_Spectrum;
using sonar_menu_text::Down_Sensitivity;
using sonar_menu_text::Finmark;
using sonar_menu_text::Lower_Range;
using sonar_menu_text::LVS_Window;
using sonar_menu_text::Pulsetwine_2D;
using sonar_menu_text::SI_Range;
using sonar_menu_text::SI_Sensitivity;
using sonar_menu_text::Sonar_Colors;
using sonar_menu_text::Surface_Clutter;
using sonar_menu_text::Contrast;
using sonar_menu_text::Sensitivity;
using sonar_menu_text::Sonar;

// A reference to the state the three modules share, so a write made through it is seen by all of
// them at once.
BTREMOTE_STATE& St(void) { return T_BTREMOTE_State(); }

// These three wrappers give a row a plain void(void) address while the call behind them is
// resolved when the key acts, not when the static tables are built.
void s_vToggleRecording(void) { ACCESSORIES_SEAM(T_VIEW_vToggleRecordingState)(); }
void s_vDeclutter(void) { ACCESSORIES_SEAM(T_CHART_vChartDeclutter)(); }
void s_vKeepfix(void) { T_VECTRO_vBluetoothRemoteKeepfix(); }

constexpr VISUAL_CONFIRMATION_TYPE MENU = VISUAL_CONF_MENU, BOX = VISUAL_CONF_MESSAGEBOX, NONE = VISUAL_CONF_NONE;
// The arguments follow reading order, not field order: item goes to fcid, conf to eConf, loc to
// pLocationMenuString and kind to u32AddMenuIndex. A ROW has no function of its own, so bAction is
// FALSE.
#define ROW(title, item, conf, loc, kind) {FALSE, nullptr, FCID(item), conf, title, loc, kind}
#define ROW0(title, conf, loc, kind) {FALSE, nullptr, 0, conf, title, loc, kind}
// The item still counts in a row with a function: T_BTREMOTE_vAddUnhandledMenu registers the
// choice list of that kind on it. "CSRE" with kind 1, for example, gets an Off/On selector.
#define ACT(title, item, conf, loc, kind, fn) {TRUE, fn, FCID(item), conf, title, loc, kind}
// For functions with no item behind them. With kind 0 and fcid 0 there is nothing for
// T_BTREMOTE_vAddUnhandledMenu to register.
#define ACT0(title, conf, loc, kind, fn) {TRUE, fn, 0, conf, title, loc, kind}

// A row's position is the value stored in the assignment item, here "SK12", and also the offset of
// its text in s_apChoiceText. Inserting or moving a row therefore changes what stored values mean,
// and the group's count and texts must change with it. The same holds for the tables below.
REMOTE_KEY_ACTION s_KeyActionSonar2D_PlusMinus[] = {
    ROW(Sensitivity, "SSS2", MENU, nullptr, 0),           ROW(Chart_Speed, "SSSP", MENU, nullptr, 14),
    ROW(Surface_Clutter, "SSCL", MENU, Sonar, 0),        ROW(Lower_Range, "SSMD", MENU, nullptr, 0),
    ROW(tNoise_Filter, "YSNF", MENU, Sonar, 8),
};
// Serves "SK13" (press) and "SK14" (press and hold) alike. Row 0 is only the starting content:
// s_vSet2DRow0 replaces its title and item together, according to the transducer.
REMOTE_KEY_ACTION s_KeyActionSonar2D_Menu[] = {
    ROW(Display_Frequency_2D, "SSSV", BOX, Sonar, 0),
    ACT(tSonar_Recording, "CSRE", BOX, nullptr, 1, s_vToggleRecording),
    ROW(LVS_Window, "SSRW", BOX, Sonar, 0),
    ROW(Pulsetwine_2D, "STVG", BOX, Sonar, 0),
    ROW(Sonar, "SSEN", BOX, nullptr, 1),
    ROW(Sonar_Colors, "SSPL", BOX, nullptr, 0),
    ROW(Finmark, "SSFI", BOX, Sonar, 0),
};
REMOTE_KEY_ACTION s_KeyActionSonarDI_PlusMinus[] = {
    ROW(Down_Sensitivity, "SDSS", MENU, nullptr, 0), ROW(Chart_Speed, "SSSP", MENU, nullptr, 14),
    ROW(Contrast, "SDSN", MENU, nullptr, 5),          ROW(tSharpness, "SDSL", MENU, nullptr, 6),
    ROW(Lower_Range, "SSMD", MENU, nullptr, 0),      ROW(tNoise_Filter, "YSNF", MENU, Sonar, 8),
};
// Serves "SK23" and "SK24". Both default to row 1, because row 0, the frequency choice, is not
// offered for every transducer type. T_BTREMOTE_vSetupSonarDIMenu rewrites row 0's title but
// leaves its item alone.
REMOTE_KEY_ACTION s_KeyActionSonarDI_Menu[] = {
    ROW(tImaging_Display_Frequency, "YDIF", BOX, Sonar, 12),
    ROW(tImaging_Colors, "SDSC", BOX, nullptr, 11),
    ACT(tSonar_Recording, "CSRE", BOX, nullptr, 1, s_vToggleRecording),
    ROW(Sonar, "SSEN", BOX, nullptr, 1),
};
REMOTE_KEY_ACTION s_KeyActionSonarSI_PlusMinus[] = {
    ROW(SI_Sensitivity, "SSSS", MENU, nullptr, 0), ROW(Chart_Speed, "SSSP", MENU, nullptr, 14),
    ROW(Contrast, "SSSN", MENU, nullptr, 5),        ROW(tSharpness, "SSSL", MENU, nullptr, 6),
    ROW(SI_Range, "SSSR", MENU, nullptr, 0),       ROW(tNoise_Filter, "YSNF", MENU, Sonar, 8),
};
// Two rows change at run time by fixed index: T_BTREMOTE_vSetSISideItem sets row 1's item and
// T_BTREMOTE_vSetupSonarSIMenu sets row 2's title. A row inserted above them would make those
// writes hit the wrong entry.
REMOTE_KEY_ACTION s_KeyActionSonarSI_Menu[] = {
    ROW(tContour_Mode, "SITM", BOX, nullptr, 7),
    ROW(tSI_Side, "SSWV", BOX, nullptr, 10),
    ROW(tImaging_Display_Frequency, "YSIF", BOX, Sonar, 13),
    ROW(tImaging_Colors, "SSSC", BOX, nullptr, 11),
    ACT(tSonar_Recording, "CSRE", BOX, nullptr, 1, s_vToggleRecording),
    ROW(Sonar, "SSEN", BOX, nullptr, 1),
};
// Row 3 is the one user of kind 4, the range slider whose limits depend on the depth unit. Row 5
// has no item; its function passes the zoom on as key messages.
REMOTE_KEY_ACTION s_KeyActionSonar360_PlusMinus[] = {
    ROW(Sensitivity_360, "SMSS", MENU, nullptr, 0), ROW(Speed_360, "YSPS", MENU, nullptr, 0),
    ROW(Contrast, "SMSN", MENU, nullptr, 5),         ROW(tRange, "YASR", MENU, nullptr, 4),
    ROW(tNoise_Filter, "YSNF", MENU, Sonar, 8),      ACT0(tZoom, NONE, nullptr, 0, T_BTREMOTE_vSonarZoom),
};
REMOTE_KEY_ACTION s_KeyActionSonar360_Menu[] = {
    ACT(tDeploy_Retract, "YMSS", BOX, nullptr, 2, T_BTREMOTE_v360DeployRetract),
    ROW(tContour_Mode, "SMTM", BOX, nullptr, 7),
    ROW(tDisplay, "SSPO", BOX, nullptr, 15),
    ROW(Color_360, "SMSC", BOX, nullptr, 0),
};
// The bow-mount twin of the table above. "SK43" and "SK44" hold one value for both mounts, so the
// two tables must keep the same row order; only row 0's title differs. T_BTREMOTE_eMenuTable picks
// between them.
REMOTE_KEY_ACTION s_KeyActionSonar360BowMount_Menu[] = {
    ACT(t360_Pinging, "YMSS", BOX, nullptr, 2, T_BTREMOTE_v360DeployRetract),
    ROW(tContour_Mode, "SMTM", BOX, nullptr, 7),
    ROW(tDisplay, "SSPO", BOX, nullptr, 15),
    ROW(Color_360, "SMSC", BOX, nullptr, 0),
};
// The first two rows are the ones that T_BTREMOTE_vSetupChartSkerrymoorMenu still offers with the
// base map alone, so rows that need a chart card belong after them.
REMOTE_KEY_ACTION s_KeyActionChartKesh_PlusMinus[] = {
    ACT0(tZoom, NONE, nav::Chart_Tab, 0, T_BTREMOTE_vChartZoom),
    ROW(nav::Casting_Rings, "SNCR", MENU, nav::Nav_Tab, 0),
    ROW(nav::Depth_Colors, "SCDC", MENU, nav::Yv_Chart_Tab, 0),
    ROW(nav::Shallow_Water_Highlight, "SCHZ", MENU, nav::Yv_Chart_Tab, 0),
    ROW(nav::Depth_Highlight, "SCHD", MENU, nav::Yv_Chart_Tab, 0),
};
REMOTE_KEY_ACTION s_KeyActionChartKesh_Menu[] = {
    ROW(tVessel_Offset, "SVOS", BOX, nav::Chart_Tab, 1),
    ROW(nav::Chart_Orientation, "SCOR", BOX, nav::Chart_Tab, 0),
    ROW(tWaypoint_Proximity_Flags, "SNWP", BOX, nav::Nav_Tab, 9),
    ROW(tSoundmesh, "SACH", BOX, nav::Yv_Chart_Tab, 9),
    ROW(tSoundmesh_Record, "CACL", BOX, nav::Yv_Chart_Tab, 1),
};
REMOTE_KEY_ACTION s_KeyActionChartNav_PlusMinus[] = {
    ACT0(tZoom, NONE, nav::Chart_Tab, 0, T_BTREMOTE_vChartZoom),
    ROW(nav::Casting_Rings, "SNCR", MENU, nav::Nav_Tab, 0),
    ROW(nav::Shaded_Depth, "SCSD", MENU, nav::Chart_Tab, 0),
};
// Row 3 is offered only while bRederudi is set; T_BTREMOTE_vSetupChartVendorMenu names it by its
// map indexes 86 and 93, which depend on this position.
REMOTE_KEY_ACTION s_KeyActionChartNav_Menu[] = {
    ROW(nav::Chart_Detail_Level, "SCDL", BOX, nav::Chart_Tab, 0),
    ACT0(tChart_Declutter, BOX, nullptr, 0, s_vDeclutter),
    ROW(nav::Chart_Orientation, "SCOR", BOX, nav::Chart_Tab, 0),
    ROW(tChart_Aerial_Overlay, "SPCO", BOX, tRederudi, 3),
    ROW(tWaypoint_Proximity_Flags, "SNWP", BOX, nav::Nav_Tab, 9),
    ROW(tSoundmesh, "SACH", BOX, nav::Yv_Chart_Tab, 9),
    ROW(tSoundmesh_Record, "CACL", BOX, nav::Yv_Chart_Tab, 1),
};
// Four rows, while "SK72" accepts the values 0 to 4. For a pulse radar, value 4 has no row here
// and T_BTREMOTE_pAction answers null, so a caller must test the result.
REMOTE_KEY_ACTION s_KeyActionRadar_PlusMinus[] = {
    ROW(radar::Range, "CRRG", BOX, nullptr, 0),
    ROW(radar::Gain, "CRGN", MENU, nullptr, 0),
    ROW(radar::STC, "CRSC", MENU, nullptr, 0),
    ROW(radar::FTC, "SRFC", MENU, nullptr, 0),
};
// Row order matches the pulse table, so a stored "SK72" means the same control for both radar
// families: value 2 is "CRSC" in either, titled Sea here and STC there. Row 4 exists in this table
// alone.
REMOTE_KEY_ACTION s_KeyActionRadarChirp_PlusMinus[] = {
    ROW(tRange, "CRRG", BOX, nullptr, 18),
    ROW(tGain, "CRGN", MENU, nullptr, 16),
    ROW(tSea, "CRSC", MENU, nullptr, 16),
    ROW(tRain, "SRFC", MENU, nullptr, 16),
    ROW(radar::Interference_Rejection, "SRIR", MENU, radar::Radar, 0),
};
REMOTE_KEY_ACTION s_KeyActionRadar_Menu[] = {
    ACT(tTransmit, "CRXM", BOX, nullptr, 1, T_BTREMOTE_vRadarTransmission),
    ACT(tTimed_Transmit, "CRXT", BOX, nullptr, 1, T_BTREMOTE_vRadarTimedTransmission),
    ROW(radar::Interference_Rejection, "SRIR", BOX, radar::Radar, 0),
    ROW(radar::Radar_Colors, "SRRC", BOX, radar::Radar, 0),
    ROW(radar::Range_Rings, "SRRR", BOX, radar::Radar, 0),
};
// Row 2 holds a place: interference rejection sits on the +/- keys for this family, and
// T_BTREMOTE_vSetupRadarMenu leaves the choice out of the Menu lists. Removing the row would shift
// colours and range rings away from their stored values 3 and 4.
REMOTE_KEY_ACTION s_KeyActionRadarChirp_Menu[] = {
    ROW(radar::Radar, "CRXM", BOX, nullptr, 0),
    ROW(radar::Timed_Transmit, "SRXT", BOX, radar::Radar, 0),
    ROW(tEmpty, "SRIR", BOX, nullptr, 0),
    ROW(tRadar_Colors, "SRRC", BOX, nullptr, 17),
    ROW(tRange_Rings, "SRRR", BOX, nullptr, 1),
};
// The position is the value of "SK01" and also the index into abOffer in
// T_BTREMOTE_vSetupOptionsMenu. Row 2's title follows the mount through
// T_BTREMOTE_vSetMarkDeployTitle.
REMOTE_KEY_ACTION s_KeyAction_MarkHold[] = {
    ACT0(tPower_Off, NONE, nullptr, 0, T_BTREMOTE_vPowerOff),
    ACT0(tMOB, NONE, nullptr, 0, T_BTREMOTE_vMOB),
    ACT(tDeploy_Retract, "YMSS", BOX, nullptr, 2, T_BTREMOTE_v360DeployRetract),
    ACT0(tKeepfix, NONE, nullptr, 0, s_vKeepfix),
    ACT0(tCircle, NONE, nullptr, 0, T_BTREMOTE_vCircleAtVessel),
    ROW(Sonar, "SSEN", BOX, nullptr, 1),
};
#undef ROW
#undef ROW0
#undef ACT
#undef ACT0

// The row pointer is not const because titles and items of some rows are rewritten while the
// program runs.
struct TABLE_REF {
  REMOTE_KEY_ACTION* pRows;
  U32 u32Rows;
};
// Counts the rows at compile time, so a table may grow without a second number to maintain here.
// It needs the array itself; given a pointer, the division would yield a wrong count.
#define REF(t) {t, static_cast<U32>(sizeof(t) / sizeof((t)[0]))}
// Must stand in the order of REMOTE_TABLE, since that enum is the index. The compiler rejects an
// extra entry but not two swapped ones, and a missing one would leave a null row pointer with a
// count of 0.
const TABLE_REF s_aTables[RT_COUNT] = {
    REF(s_KeyActionSonar2D_PlusMinus),    REF(s_KeyActionSonar2D_Menu),        REF(s_KeyActionSonarDI_PlusMinus),
    REF(s_KeyActionSonarDI_Menu),         REF(s_KeyActionSonarSI_PlusMinus),   REF(s_KeyActionSonarSI_Menu),
    REF(s_KeyActionSonar360_PlusMinus),   REF(s_KeyActionSonar360_Menu),       REF(s_KeyActionSonar360BowMount_Menu),
    REF(s_KeyActionChartKesh_PlusMinus),  REF(s_KeyActionChartKesh_Menu),      REF(s_KeyActionChartNav_PlusMinus),
    REF(s_KeyActionChartNav_Menu),        REF(s_KeyActionRadar_PlusMinus),     REF(s_KeyActionRadarChirp_PlusMinus),
    REF(s_KeyActionRadar_Menu),           REF(s_KeyActionRadarChirp_Menu),     REF(s_KeyAction_MarkHold),
};
#undef REF

// The assignment groups of s_RemoteMenuMap, in index order.
struct GROUP {
  // Four characters, turned into an item id by s_Id.
  const char* pcItem;
  // u32Start is an index into the whole map, while u32Default counts from the group's own first
  // choice. For "SK23", start 25 and default 1 mean map index 26, Imaging Colors.
  U32 u32Start, u32Count, u32Default;
  S32 s32View;    // REMOTE_KEY_VIEW row of the view key definitions; -1 all (SK01)
  U32 u32Column;  // the column it fills (k = 2 fills 1 and 2)
};
// The groups must cover the map without gap or overlap: "SK13" starts at 5 and has 7 choices, so
// "SK14" starts at 12. The VIEW_MENU tables address these entries by position. A hold column is
// the key plus 7, so "SK14" fills column 7 + 3 = 10 and "SK01" fills 7 + 0 = 7.
const GROUP s_aGroups[] = {
    {"SK12", 0, 5, 0, REMOTE_VIEW_SONAR_2D, REMOTE_KEY_PLUS},
    {"SK13", 5, 7, 0, REMOTE_VIEW_SONAR_2D, REMOTE_KEY_MENU},
    {"SK14", 12, 7, 0, REMOTE_VIEW_SONAR_2D, REMOTE_KEY_COUNT + REMOTE_KEY_MENU},
    {"SK22", 19, 6, 0, REMOTE_VIEW_SONAR_DI, REMOTE_KEY_PLUS},
    {"SK23", 25, 4, 1, REMOTE_VIEW_SONAR_DI, REMOTE_KEY_MENU},
    {"SK24", 29, 4, 1, REMOTE_VIEW_SONAR_DI, REMOTE_KEY_COUNT + REMOTE_KEY_MENU},
    {"SK32", 33, 6, 0, REMOTE_VIEW_SONAR_SI, REMOTE_KEY_PLUS},
    {"SK33", 39, 6, 0, REMOTE_VIEW_SONAR_SI, REMOTE_KEY_MENU},
    {"SK34", 45, 6, 0, REMOTE_VIEW_SONAR_SI, REMOTE_KEY_COUNT + REMOTE_KEY_MENU},
    {"SK42", 51, 6, 0, REMOTE_VIEW_SONAR_360, REMOTE_KEY_PLUS},
    {"SK43", 57, 4, 0, REMOTE_VIEW_SONAR_360, REMOTE_KEY_MENU},
    {"SK44", 61, 4, 0, REMOTE_VIEW_SONAR_360, REMOTE_KEY_COUNT + REMOTE_KEY_MENU},
    {"SK52", 65, 5, 0, REMOTE_VIEW_CHART_KESH, REMOTE_KEY_PLUS},
    {"SK53", 70, 5, 0, REMOTE_VIEW_CHART_KESH, REMOTE_KEY_MENU},
    {"SK54", 75, 5, 0, REMOTE_VIEW_CHART_KESH, REMOTE_KEY_COUNT + REMOTE_KEY_MENU},
    {"SK62", 80, 3, 0, REMOTE_VIEW_CHART_NAV, REMOTE_KEY_PLUS},
    {"SK63", 83, 7, 0, REMOTE_VIEW_CHART_NAV, REMOTE_KEY_MENU},
    {"SK64", 90, 7, 0, REMOTE_VIEW_CHART_NAV, REMOTE_KEY_COUNT + REMOTE_KEY_MENU},
    {"SK72", 97, 5, 0, REMOTE_VIEW_RADAR, REMOTE_KEY_PLUS},
    {"SK73", 102, 5, 0, REMOTE_VIEW_RADAR, REMOTE_KEY_MENU},
    {"SK74", 107, 5, 0, REMOTE_VIEW_RADAR, REMOTE_KEY_COUNT + REMOTE_KEY_MENU},
    {"SK01", 112, 6, 0, -1, REMOTE_KEY_COUNT + REMOTE_KEY_MARK},
};
// The end of the last group, 112 + 6. It sizes the map and the choice texts and bounds every index
// that comes back from a menu, so it has to follow a change of the groups.
constexpr U32 BT_MENU_COUNT = 118;

// One choice of the assignment menus. The menus carry its index in the map as their context; the
// entry leads back from there to the item and the value to store.
struct REMOTE_MENU_MAP {
  // Position inside the group, which is the value stored in the item. Map index 14 is position 2
  // of "SK14".
  U32 u32MenuPosition;
  FOURCHARID fcid;
  // At most one entry per group is set; s_vSelectEntry keeps it so.
  BOOLEAN bIsSelected;
};
// All zero until T_BTREMOTE_vResetKeys fills it. Before that an entry's id is 0, which matches no
// group, so a selection has no effect, and T_BTREMOTE_vSetDefaults would write position 0 for
// every item. The reset must therefore run first.
REMOTE_MENU_MAP s_RemoteMenuMap[BT_MENU_COUNT];

FOURCHARID s_Id(const char* pc) {
  return T_BTREMOTE_Id(pc);
}

// Returns a pointer into the static group table, so it stays valid. Null means the id is not an
// assignment item; the callers use that to ignore other items.
const GROUP* s_pGroup(FOURCHARID fcid) {
  for (const GROUP& g : s_aGroups) {
    if (s_Id(g.pcItem) == fcid) return &g;
  }
  return nullptr;
}

// The choice texts of the groups (the frequency and 360 choices are run-time texts).
const DB_TEXT_TABLE s_apChoiceText[BT_MENU_COUNT] = {
    Sensitivity, Chart_Speed, Surface_Clutter, Lower_Range, tNoise_Filter,
    Display_Frequency_2D, tSonar_Recording, LVS_Window, Pulsetwine_2D, Sonar, Sonar_Colors, Finmark,
    Display_Frequency_2D, tSonar_Recording, LVS_Window, Pulsetwine_2D, Sonar, Sonar_Colors, Finmark,
    Down_Sensitivity, Chart_Speed, Contrast, tSharpness, Lower_Range, tNoise_Filter,
    tImaging_Display_Frequency, tImaging_Colors, tSonar_Recording, Sonar,
    tImaging_Display_Frequency, tImaging_Colors, tSonar_Recording, Sonar,
    SI_Sensitivity, Chart_Speed, Contrast, tSharpness, SI_Range, tNoise_Filter,
    tContour_Mode, tSI_Side, tImaging_Display_Frequency, tSI_Colors, tSonar_Recording, Sonar,
    tContour_Mode, tSI_Side, tImaging_Display_Frequency, tSI_Colors, tSonar_Recording, Sonar,
    Sensitivity_360, Speed_360, Contrast, tRange, tNoise_Filter, tZoom,
    tDeploy_Retract, tContour_Mode, tDisplay, Color_360,
    tDeploy_Retract, tContour_Mode, tDisplay, Color_360,
    tZoom, tCasting_Rings, tDepth_Colors, tShallow_Water_Highlight, tDepth_Highlight,
    tVessel_Offset, tChart_Orientation, tWaypoint_Proximity_Flags, tSoundmesh, tSoundmesh_Record,
    tVessel_Offset, tChart_Orientation, tWaypoint_Proximity_Flags, tSoundmesh, tSoundmesh_Record,
    tZoom, tCasting_Rings, tShaded_Depth,
    tChart_Detail_Level, tChart_Declutter, tChart_Orientation, tChart_Aerial_Overlay, tWaypoint_Proximity_Flags,
    tSoundmesh, tSoundmesh_Record,
    tChart_Detail_Level, tChart_Declutter, tChart_Orientation, tChart_Aerial_Overlay, tWaypoint_Proximity_Flags,
    tSoundmesh, tSoundmesh_Record,
    tRange, tGain, tSTC, tFTC, tInterference_Rejection,
    tTransmit, tTimed_Transmit, tInterference_Rejection, tRadar_Colors, tRange_Rings,
    tTransmit, tTimed_Transmit, tInterference_Rejection, tRadar_Colors, tRange_Rings,
    tPower_Off, tMOB, t360_Deploy_Retract, tKeepfix, tCircle, Sonar,
};

// Choice lists.
const DB_TEXT_TABLE s_aOffOn[] = {tOff, tOn};
const U32 s_au32OffOn[] = {0, 1};
// Indexed by the value of "YMSS": 1 reads Deploy and 2 reads Retract, the same two states in which
// T_BTREMOTE_v360DeployRetract deploys and retracts. Kind 2 uses s_aDeployBow in its place for a
// bow mount.
const DB_TEXT_TABLE s_aDeploy[] = {tDeploy, tDeploy, tRetract};
const DB_TEXT_TABLE s_aDeployBow[] = {tStart, tStart, tStop};
// Also the values of the aerial overlay list (kind 3), so a change here reaches both lists.
const U32 s_au32Deploy[] = {0, 1, 2};
const DB_TEXT_TABLE s_aRederudi[] = {tHidden, tLand, tLand_Water};
const DB_TEXT_TABLE s_aSharpness[] = {tOff, tLow, tMed, tHigh};
const U32 s_au32ZeroToThree[] = {0, 1, 2, 3};
const DB_TEXT_TABLE s_aNoise[] = {tOff, tLow, tMedium, tHigh1, tHigh2, tHigh3};
// Stored in steps of 25 rather than as an index: High 1, the fourth text, stands for 75.
const U32 s_au32Noise[] = {0, 25, 50, 75, 100, 125};
const DB_TEXT_TABLE s_aHiddenVisible[] = {tHidden, tVisible};
const DB_TEXT_TABLE s_aSide[] = {tLeft, tBoth, tRight};
// Texts run from left to right on the screen, but the values do not: Left is 1, Both is 3 and
// Right is 2. Sorting these numbers would swap Both and Right.
const U32 s_au32Side[] = {1, 3, 2};
const DB_TEXT_TABLE s_aPalettes[] = {tP1, tP2, tP3, tP4, tP5, tP6, tP7, tP8, tP9, tP10, tP11, tP12};
// Maps the palette names to the stored numbers: Palette 1 is 5, Palette 4 is 4 and Palette 6 is 1.
// It has to remain a permutation of 1 to 12, otherwise two names would select the same palette.
const U32 s_au32DIColors[] = {5, 6, 7, 4, 3, 1, 2, 8, 9, 10, 11, 12};
const U32 s_au32OneToFive[] = {1, 2, 3, 4, 5};
const DB_TEXT_TABLE s_aFreq[] = {t455, t800, tVEXA};
const DB_TEXT_TABLE s_aFreqChirp[] = {t455C, t800C, tVEXAC};
const DB_TEXT_TABLE s_aFreq2[] = {t455, tVEXA};
const DB_TEXT_TABLE s_aFreq2Chirp[] = {t455C, tVEXAC};
// The values of a frequency choice are item ids, not numbers. The first two entries are 455 and
// 800 kHz, so the same arrays used with a count of 2 give the list without VEXA.
const U32 s_au32Freq[] = {FCID("SSF4"), FCID("SSF5"), FCID("SSF1")};
// The pair without 800 kHz. It needs its own array because the entry dropped lies in the middle of
// the longer list.
const U32 s_au32Freq2[] = {FCID("SSF4"), FCID("SSF1")};
const DB_TEXT_TABLE s_a360Display[] = {t360, tFront, tRear, tLeft, tRight};
const DB_TEXT_TABLE s_aRadarRange[] = {tR1_16, tR1_8, tR1_4, tR3_8, tR1_2, tR3_4, tR1, tR1_1_2,
                                       tR2,    tR3,   tR4,   tR6,   tR8,   tR12,  tR16, tR24};
// In step with s_aRadarRange, sixteen entries each: 1/16nm is 0.0625 and 3/8nm is 0.375. An entry
// added to one must be added to the other at the same place.
const float s_afRadarRange[] = {0.0625f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 1.0f, 1.5f,
                                2.0f,    3.0f,   4.0f,  6.0f,   8.0f, 12.0f, 16.0f, 24.0f};
constexpr U32 RADAR_RANGES = sizeof(s_afRadarRange) / sizeof(s_afRadarRange[0]);
// Filled by T_BTREMOTE_vResetKeys; zero for every range before that.
U32 s_au32RadarRange[RADAR_RANGES];  // the float values' bits, as the selector carries them
const MENU_LIMITS s_tContrast = {U_NONE, 1.0f, 20.0f, 1.0f};
const MENU_LIMITS s_tChartSpeed = {U_NONE, 1.0f, 10.0f, 1.0f};
const MENU_LIMITS s_tRadarGain = {U_NONE, 0.0f, 100.0f, 1.0f};

// When the fetch fails, the caller's default is returned rather than v, so whatever the failed
// call may have left in v does not matter.
U32 s_u32Fetch(FOURCHARID fcid, U32 u32Default) {
  U32 v = u32Default;
  if (!H_DATABASE_bFetchU32(fcid, &v, nullptr, nullptr)) return u32Default;
  return v;
}

BOOLEAN s_bIn(U32 v, std::initializer_list<U32> list) {
  for (U32 x : list) {
    if (x == v) return TRUE;
  }
  return FALSE;
}

// Works like a set of radio buttons: the whole group is cleared before one flag is set.
// u32Position must be below the group's count, for there is no check here; a larger one would mark
// a choice of the next group or write past the map. The stored item is not touched.
void s_vSelectEntry(const GROUP& g, U32 u32Position) {
  for (U32 i = 0; i < g.u32Count; i++) s_RemoteMenuMap[g.u32Start + i].bIsSelected = FALSE;
  s_RemoteMenuMap[g.u32Start + u32Position].bIsSelected = TRUE;
}

// A menu correction: the stored value moves to another choice.
void s_vCorrect(const char* pcItem, U32 u32From, U32 u32To) {
  const FOURCHARID fcid = s_Id(pcItem);
  const GROUP* g = s_pGroup(fcid);
  // Moves the value only if it is exactly the choice no longer offered; other choices stay as the
  // user left them. An absent item counts as its default, so a missing "SK13" (default 0) is moved
  // from 0 to 1 as well, while a missing "SK23" (default 1) stays.
  if (g == nullptr || s_u32Fetch(fcid, g->u32Default) != u32From) return;
  s_vSelectEntry(*g, u32To);
  T_BTREMOTE_vWriteItem(fcid, u32To, P_NORMAL);
  // Needed on top of the write because this call fills the view key definitions, which the keys
  // are looked up in.
  T_BTREMOTE_vSetSelected(fcid, u32To);
}

// The run-time rows of the 2D, down-looking and side-looking Menu tables.
void s_vSet2DRow0(void) {
  const U32 u32Type = St().au32Transducer[0];
  REMOTE_KEY_ACTION& r = s_KeyActionSonar2D_Menu[0];
  // The type list is tested before the CHIRP flag and wins over it: type 31 gets Display Spectrum
  // on "YICA" even with abChirp[0] set. Title and item change together in each branch, so the row
  // never shows one setting and alters another.
  if (s_bIn(u32Type, {28, 29, 30, 31, 33, 34, 35})) {
    r.pString = Display_Spectrum;
    r.fcid = FCID("YICA");
  } else if (St().abChirp[0]) {
    r.pString = Chirp_Display_Frequency_2D;
    r.fcid = FCID("YCFT");
  } else {
    r.pString = Display_Frequency_2D;
    r.fcid = FCID("SSSV");
  }
}

// Chooses a title only; the row's item is the same for all six. In composite mode the general
// Imaging title replaces both the DI and the SI wording, so bSide has no effect there.
DB_TEXT_TABLE s_pImagingFrequencyTitle(BOOLEAN bChirp, BOOLEAN bSide) {
  const BOOLEAN bComposite = ACCESSORIES_SEAM(T_N_HISTORY_bGetCompositeDIMode)();
  if (bChirp) {
    if (bComposite) return tImaging_CHIRP_Display_Frequency;
    return bSide ? tSI_CHIRP_Display_Frequency : tDI_CHIRP_Display_Frequency;
  }
  if (bComposite) return tImaging_Display_Frequency;
  return bSide ? tSI_Display_Frequency : tDI_Display_Frequency;
}

// Registers a run of choices as check boxes. The map index travels as context to
// T_BTREMOTE_bIsSelected and T_BTREMOTE_bSelect. The priority is the position plus 3, so a skipped
// choice leaves a gap and the others keep their order: LVS Window in "SK13" has index 7 and
// priority 5. u32Skip is a map index too; its default matches none.
void s_vRegisterGroup(DB_TEXT_TABLE pSub, U32 u32Start, U32 u32Count, U32 u32Skip = 0xFFFFFFFF) {
  for (U32 i = 0; i < u32Count; i++) {
    const U32 idx = u32Start + i;
    if (idx == u32Skip) continue;
    ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuCheckBoxMenu)(T_BTREMOTE_pChoiceText(idx), pSub, nullptr,
                                            static_cast<MENU_PRIORITY>(i + 3), idx, T_BTREMOTE_bIsSelected,
                                            T_BTREMOTE_bSelect, M_BASIC);
  }
}

void s_vUnregisterGroup(DB_TEXT_TABLE pSub, U32 u32Start, U32 u32Count) {
  // The item is found by its text table, so T_BTREMOTE_pChoiceText must still give the table used
  // at registration. Take the menus down before changing bBowMount, bChirpRadar or a run-time
  // title. The loop covers the whole group, including choices left out when it was registered.
  for (U32 i = 0; i < u32Count; i++) ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(pSub, T_BTREMOTE_pChoiceText(u32Start + i));
}

// One view's branch of the menu tree. apSub and au32Group run in step: +/- keys, Menu key, Menu
// key held.
struct VIEW_MENU {
  DB_TEXT_TABLE pName;
  // Places the views one below the other, 3 to 9; the Options menu follows with 10.
  U32 u32Priority;
  DB_TEXT_TABLE apSub[3];
  U32 au32Group[3];  // index into s_aGroups
};
// The group numbers are positions in s_aGroups, three per view: 12, 13 and 14 of s_aOwn are
// "SK52", "SK53" and "SK54". Reordering that table would put a view's choices under another view.
const VIEW_MENU s_a2D = {tSonar_2D, 3, {tSonar_2D_PM, tSonar_2D_Menu, tSonar_2D_Hold}, {0, 1, 2}};
const VIEW_MENU s_aDI = {tSonar_DI, 4, {tSonar_DI_PM, tSonar_DI_Menu, tSonar_DI_Hold}, {3, 4, 5}};
const VIEW_MENU s_aSI = {tSonar_SI, 5, {tSonar_SI_PM, tSonar_SI_Menu, tSonar_SI_Hold}, {6, 7, 8}};
const VIEW_MENU s_a360 = {tSonar_360, 6, {tSonar_360_PM, tSonar_360_Menu, tSonar_360_Hold}, {9, 10, 11}};
const VIEW_MENU s_aOwn = {tChart_Own, 7, {tChart_Own_PM, tChart_Own_Menu, tChart_Own_Hold}, {12, 13, 14}};
const VIEW_MENU s_aVendor = {tChart_Vendor, 8, {tChart_Vendor_PM, tChart_Vendor_Menu, tChart_Vendor_Hold}, {15, 16, 17}};
const VIEW_MENU s_aRadar = {tRadar_Remote, 9, {tRadar_PM, tRadar_Menu, tRadar_Hold}, {18, 19, 20}};

// The view menu and its three sub-menus (the choices are registered by the caller).
void s_vRegisterViewMenu(const VIEW_MENU& m) {
  // The menu task keeps the name lists' addresses: they are the tables' own (static) members.
  ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuSubMenu)(m.pName, tWireless_Remote, nullptr, static_cast<MENU_PRIORITY>(m.u32Priority),
                                     nullptr, &m.pName, nullptr, 1, M_BASIC);
  // Runs after the view menu is registered, because each sub-menu names it as its parent.
  for (U32 i = 0; i < 3; i++) {
    const DB_TEXT_TABLE* pSubName = &m.apSub[i];
    ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuSubMenu)(m.apSub[i], m.pName, nullptr, static_cast<MENU_PRIORITY>(3 + i), nullptr,
                                       pSubName, nullptr, 1, M_BASIC);
  }
}

// Works from the inside out, choices, then sub-menu, then view menu, so a parent is still there
// while its children are removed.
void s_vRemoveViewMenu(const VIEW_MENU& m) {
  for (U32 i = 0; i < 3; i++) {
    const GROUP& g = s_aGroups[m.au32Group[i]];
    s_vUnregisterGroup(m.apSub[i], g.u32Start, g.u32Count);
    ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(m.pName, m.apSub[i]);
  }
  ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(tWireless_Remote, m.pName);
}

// Adds or removes one view's menus. On adding, a nonzero u32SkipMenuFirst drops the first choice
// of both Menu lists, and u32PlusMinusCount cuts the +/- list from its end. On removal both are
// ignored.
void s_vViewMenu(const VIEW_MENU& m, BOOLEAN bEnable, U32 u32SkipMenuFirst, U32 u32PlusMinusCount) {
  if (!bEnable) {
    s_vRemoveViewMenu(m);
    return;
  }
  s_vRegisterViewMenu(m);
  const GROUP& gPM = s_aGroups[m.au32Group[0]];
  const GROUP& gMenu = s_aGroups[m.au32Group[1]];
  const GROUP& gHold = s_aGroups[m.au32Group[2]];
  s_vRegisterGroup(m.apSub[0], gPM.u32Start, u32PlusMinusCount);
  // Turns the flag into the map index to skip: for the 2D view that is 5 here and 12 in the next
  // call.
  s_vRegisterGroup(m.apSub[1], gMenu.u32Start, gMenu.u32Count, u32SkipMenuFirst ? gMenu.u32Start : 0xFFFFFFFF);
  s_vRegisterGroup(m.apSub[2], gHold.u32Start, gHold.u32Count, u32SkipMenuFirst ? gHold.u32Start : 0xFFFFFFFF);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

REMOTE_KEY_ACTION* T_BTREMOTE_pAction(REMOTE_TABLE eTable, U32 u32Row) {
  // The table is checked before its row count is read. RT_COUNT, which the two functions below
  // answer for "no table", thus gives null here without a separate test by the caller. The row
  // returned is the live static one, so a change made through it lasts.
  if (eTable >= RT_COUNT || u32Row >= s_aTables[eTable].u32Rows) return nullptr;
  return &s_aTables[eTable].pRows[u32Row];
}

// RT_COUNT gives 0, so a loop over the rows does nothing.
U32 T_BTREMOTE_u32TableRows(REMOTE_TABLE eTable) { return eTable < RT_COUNT ? s_aTables[eTable].u32Rows : 0; }

REMOTE_TABLE T_BTREMOTE_ePlusMinusTable(REMOTE_KEY_VIEW eView) {
  switch (eView) {
    case REMOTE_VIEW_SONAR_2D: return RT_2D_PM;
    case REMOTE_VIEW_SONAR_DI: return RT_DI_PM;
    case REMOTE_VIEW_SONAR_SI: return RT_SI_PM;
    case REMOTE_VIEW_SONAR_360: return RT_360_PM;
    case REMOTE_VIEW_CHART_KESH: return RT_KESH_PM;
    case REMOTE_VIEW_CHART_NAV: return RT_NAV_PM;
    case REMOTE_VIEW_RADAR:
      // CHIRP is asked first and wins if both family flags are set. With neither known there is no
      // table and the radar keys find no row.
      if (St().bChirpRadar) return RT_RADARCHIRP_PM;
      if (St().bPulseRadar) return RT_RADAR_PM;
      return RT_COUNT;
    default: return RT_COUNT;
  }
}

REMOTE_TABLE T_BTREMOTE_eMenuTable(REMOTE_KEY_VIEW eView) {
  switch (eView) {
    case REMOTE_VIEW_SONAR_2D: return RT_2D_MENU;
    case REMOTE_VIEW_SONAR_DI: return RT_DI_MENU;
    case REMOTE_VIEW_SONAR_SI: return RT_SI_MENU;
    // Both tables have the same row order, so the stored choice holds for either mount.
    case REMOTE_VIEW_SONAR_360: return St().bBowMount ? RT_360BOW_MENU : RT_360_MENU;
    case REMOTE_VIEW_CHART_KESH: return RT_KESH_MENU;
    case REMOTE_VIEW_CHART_NAV: return RT_NAV_MENU;
    case REMOTE_VIEW_RADAR:
      if (St().bChirpRadar) return RT_RADARCHIRP_MENU;
      if (St().bPulseRadar) return RT_RADAR_MENU;
      return RT_COUNT;
    default: return RT_COUNT;
  }
}

void T_BTREMOTE_vSetMarkDeployTitle(BOOLEAN bBowMount) {
  // Changes the title of the key action only. The check box in the Options menu takes its text
  // from s_apChoiceText and reads "360 Deploy/Retract" for both mounts.
  s_KeyAction_MarkHold[2].pString = bBowMount ? t360_Pinging : tDeploy_Retract;
}

void T_BTREMOTE_vSetSISideItem(void) {
  FOURCHARID fcid = FCID("SSWV");
  // In this one view the item depends on the active pane: "SSWU" for the left window and "SSWL"
  // for any other. Elsewhere it is "SSWV". A pane change therefore needs this call as much as a
  // view change does, or the key would alter the other pane's setting.
  if (St().eCurrentView == static_cast<LAYER_ID>(35)) {
    fcid = St().eActiveSplit == SPLIT_LEFT_WINDOW ? FCID("SSWU") : FCID("SSWL");
  }
  s_KeyActionSonarSI_Menu[1].fcid = fcid;
}

// Also builds the data the rest relies on, the menu map and the radar range values, so it has to
// run before defaults are set or menus registered. It clears every selected flag;
// T_BTREMOTE_vSetDefaults sets them again from the stored items.
void T_BTREMOTE_vResetKeys(void) {
  // Copies the bit pattern, not the number: 0.5f becomes 0x3F000000, where a plain conversion to
  // U32 would give 0.
  for (U32 i = 0; i < RADAR_RANGES; i++) memcpy(&s_au32RadarRange[i], &s_afRadarRange[i], sizeof(U32));
  for (const GROUP& g : s_aGroups) {
    // Numbers the entries from 0 within each group, so map index 14 becomes position 2 of "SK14",
    // which starts at 12.
    for (U32 i = 0; i < g.u32Count; i++) s_RemoteMenuMap[g.u32Start + i] = {i, s_Id(g.pcItem), FALSE};
  }
  s_KeyActionSonar2D_Menu[0].pString = Display_Frequency_2D;
  s_KeyActionSonar2D_Menu[0].fcid = FCID("SSSV");
  s_KeyActionSonarDI_Menu[0].pString = tImaging_Display_Frequency;
  s_KeyActionSonarSI_Menu[2].pString = tImaging_Display_Frequency;
  s_KeyActionSonarSI_Menu[1].fcid = FCID("SSWV");
  s_KeyAction_MarkHold[2].pString = tDeploy_Retract;
}

BOOLEAN T_BTREMOTE_bGroupOf(FOURCHARID fcid, U32* pu32Start, U32* pu32Count) {
  const GROUP* g = s_pGroup(fcid);
  if (g == nullptr) return FALSE;
  // Either pointer may be null if the caller does not need that number. For an unknown id nothing
  // is written.
  if (pu32Start != nullptr) *pu32Start = g->u32Start;
  if (pu32Count != nullptr) *pu32Count = g->u32Count;
  return TRUE;
}

BOOLEAN T_BTREMOTE_bMenuMapSelected(U32 u32Index) {
  return u32Index < BT_MENU_COUNT ? s_RemoteMenuMap[u32Index].bIsSelected : FALSE;
}

DB_TEXT_TABLE T_BTREMOTE_pChoiceText(U32 u32Index) {
  if (u32Index >= BT_MENU_COUNT) return nullptr;
  // The first choice of a group's press list and of its hold list, "SK13" and "SK14" here. The
  // text is taken from the row itself so that the menu shows the title chosen for the present
  // transducer. These indexes are fixed numbers and must follow any change of the groups.
  if (u32Index == 5 || u32Index == 12) return s_KeyActionSonar2D_Menu[0].pString;
  if (u32Index == 25 || u32Index == 29) return s_KeyActionSonarDI_Menu[0].pString;
  if (u32Index == 41 || u32Index == 47) return s_KeyActionSonarSI_Menu[2].pString;
  if (u32Index == 57 || u32Index == 61) return St().bBowMount ? tStart_Stop_360_Pinging : tDeploy_Retract;
  // 97 + 2 and 97 + 3, the choices of "SK72" that read STC and FTC for a pulse radar.
  if (St().bChirpRadar && u32Index == 99) return tSea;
  if (St().bChirpRadar && u32Index == 100) return tRain;
  return s_apChoiceText[u32Index];
}

U32 T_BTREMOTE_u32CheckedValue(FOURCHARID fcid, U32 u32value) {
  const GROUP* g = s_pGroup(fcid);
  // Ids outside the groups pass through unchanged, so the check can be applied to any item's
  // value.
  if (g == nullptr || u32value < g->u32Count) return u32value;
  // Splits the id with its first character in the lowest byte, the order in which T_BTREMOTE_Id
  // packs it.
  char acId[5] = {static_cast<char>(fcid), static_cast<char>(fcid >> 8), static_cast<char>(fcid >> 16),
                  static_cast<char>(fcid >> 24), '\0'};
  T_BTREMOTE_vLog("wireless remote: %s value %u out of range", acId, static_cast<unsigned>(u32value));
  // Repairs the stored item as well as the answer: "SK52" holding 7, with 5 choices, is logged,
  // rewritten as 0 and returned as 0.
  T_BTREMOTE_vWriteItem(fcid, g->u32Default, P_NORMAL);
  return g->u32Default;
}

// Takes over a value of an assignment item: checked, shown in the menus' flags, then entered in
// the view key definitions. Items that are not assignments are ignored.
void T_BTREMOTE_vSetSelected(FOURCHARID fcid, U32 u32value) {
  const GROUP* g = s_pGroup(fcid);
  if (g == nullptr) return;
  const U32 v = T_BTREMOTE_u32CheckedValue(fcid, u32value);
  s_vSelectEntry(*g, v);  // the menus' check marks follow a value written by anyone
  // "SK01" belongs to no single view, so its row goes into the Mark hold column of all seven. This
  // branch must return before the code below, where a view of -1 would turn into a huge index.
  if (g->s32View < 0) {
    for (U32 view = 0; view < REMOTE_VIEW_COUNT; view++) T_BTREMOTE_vSetViewKeyDef(view, g->u32Column, v);
    return;
  }
  T_BTREMOTE_vSetViewKeyDef(static_cast<U32>(g->s32View), g->u32Column, v);
  // Plus and Minus work on the same row, one raising and the other lowering it. "SK22" = 3 puts
  // row 3, Sharpness, into columns 2 and 1 of the DI view.
  if (g->u32Column == REMOTE_KEY_PLUS) T_BTREMOTE_vSetViewKeyDef(static_cast<U32>(g->s32View), REMOTE_KEY_MINUS, v);
}

// Menu callback; the context is the map index given by s_vRegisterGroup. The flag is read at the
// time of asking, so a later change of selection needs no new registration.
BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context) { return T_BTREMOTE_bMenuMapSelected(u32Context); }

// Menu callback for a chosen check box: context 14 marks the third choice of "SK14" and stores 2
// in it. The view key definitions are not changed here; T_BTREMOTE_vSetSelected does that for the
// item's value. The answer is TRUE on every path, also for a context that is ignored.
BOOLEAN T_BTREMOTE_bSelect(U32 u32Context) {
  if (u32Context >= BT_MENU_COUNT) return TRUE;
  const GROUP* g = s_pGroup(s_RemoteMenuMap[u32Context].fcid);
  if (g == nullptr) return TRUE;
  s_vSelectEntry(*g, s_RemoteMenuMap[u32Context].u32MenuPosition);
  T_BTREMOTE_vWriteItem(g->pcItem[0] != 0 ? s_Id(g->pcItem) : 0, s_RemoteMenuMap[u32Context].u32MenuPosition, P_NORMAL);
  return TRUE;
}

void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  // A factory reset writes at the priority of a normal setting, a plain start at that of a
  // default. The second loop below then works with whatever the database holds after these writes.
  const U32 u32Prio = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  static const char* const s_apcWriteOrder[] = {"SK01", "SK12", "SK22", "SK32", "SK42", "SK52", "SK62", "SK72",
                                                "SK13", "SK23", "SK33", "SK43", "SK53", "SK63", "SK73", "SK14",
                                                "SK24", "SK34", "SK44", "SK54", "SK64", "SK74"};
  // The group is used without a null test, so each id in this list and in the next must exist in
  // s_aGroups.
  for (const char* pc : s_apcWriteOrder) T_BTREMOTE_vWriteItem(s_Id(pc), s_pGroup(s_Id(pc))->u32Default, u32Prio);
  static const char* const s_apcReadOrder[] = {"SK01", "SK12", "SK13", "SK14", "SK22", "SK23", "SK24", "SK32",
                                               "SK33", "SK34", "SK42", "SK43", "SK44", "SK52", "SK53", "SK54",
                                               "SK62", "SK63", "SK64", "SK72", "SK73", "SK74"};
  for (const char* pc : s_apcReadOrder) {
    const FOURCHARID fcid = s_Id(pc);
    const GROUP& g = *s_pGroup(fcid);
    // Two fallbacks in a row: an absent item reads as the group's default, and a stored value
    // beyond the group is replaced by it.
    const U32 v = T_BTREMOTE_u32CheckedValue(fcid, s_u32Fetch(fcid, g.u32Default));
    s_vSelectEntry(g, v);
    // The map must already be filled by T_BTREMOTE_vResetKeys, since the position written comes
    // from it.
    T_BTREMOTE_vWriteItem(fcid, s_RemoteMenuMap[g.u32Start + v].u32MenuPosition, P_NORMAL);
    T_BTREMOTE_vSetSelected(fcid, v);
  }
  T_BTREMOTE_vWriteItem(FCID("IBTR"), 0, u32Prio);
  T_BTREMOTE_vWriteItem(FCID("IBTD"), 0, u32Prio);
  // Keeps the task's own flag in step with the link items just cleared.
  St().bRemoteConnected = FALSE;
}

// Looks up the list for a row's u32AddMenuIndex. The result is cleared first, so fields a kind
// does not use are null or 0, and the caller tells a slider from a selector by pLimits. FALSE
// means an unknown kind, 0 included. The texts depend on the present mount, transducer and CHIRP
// flags, so the answer should not be kept across a change of these.
BOOLEAN T_BTREMOTE_bChoices(U32 u32Kind, T_BTREMOTE_CHOICES* p) {
  *p = T_BTREMOTE_CHOICES{};
  const BTREMOTE_STATE& t = St();
  auto Sel = [p](U32 n, const DB_TEXT_TABLE* texts, const U32* values) {
    p->u32Count = n;
    p->pTexts = texts;
    p->pValues = values;
  };
  switch (u32Kind) {
    case 1: Sel(2, s_aOffOn, s_au32OffOn); return TRUE;
    case 2: Sel(3, t.bBowMount ? s_aDeployBow : s_aDeploy, s_au32Deploy); return TRUE;
    case 3: Sel(3, s_aRederudi, s_au32Deploy); return TRUE;
    // Succeeds with an empty list, so the caller has to handle this kind before it looks at the
    // fields.
    case 4: return TRUE;  // the 360 range slider (T_BTREMOTE_vAddUnhandledMenu)
    case 5: p->pLimits = &s_tContrast; return TRUE;
    case 6: Sel(4, s_aSharpness, s_au32ZeroToThree); return TRUE;
    case 7: Sel(2, s_aOffOn, s_au32OffOn); return TRUE;
    case 8: Sel(6, s_aNoise, s_au32Noise); return TRUE;
    case 9: Sel(2, s_aHiddenVisible, s_au32OffOn); return TRUE;
    case 10: Sel(3, s_aSide, s_au32Side); return TRUE;
    case 11: Sel(12, s_aPalettes, s_au32DIColors); return TRUE;
    case 12:
    case 13: {
      const BOOLEAN bSide = u32Kind == 13 ? TRUE : FALSE;
      // Index 2 is the side-looking transducer, index 1 the down-looking one.
      const U32 u32Type = t.au32Transducer[bSide ? 2 : 1];
      const BOOLEAN bChirp = t.abChirp[bSide ? 2 : 1];
      // The side list is the shorter one. Type 28 offers 455, 800 and VEXA for down imaging, but
      // only 455 and 800 for side imaging, where it falls through to the last branch.
      const BOOLEAN bThree = bSide ? s_bIn(u32Type, {26, 31}) : s_bIn(u32Type, {26, 28, 30, 31, 35});
      if (bThree) {
        Sel(3, bChirp ? s_aFreqChirp : s_aFreq, s_au32Freq);
      } else if (s_bIn(u32Type, {33, 34})) {
        Sel(2, bChirp ? s_aFreq2Chirp : s_aFreq2, s_au32Freq2);
      } else {
        // A count of 2 cuts the three-entry arrays after 800 kHz.
        Sel(2, bChirp ? s_aFreqChirp : s_aFreq, s_au32Freq);
      }
      return TRUE;
    }
    case 14: p->pLimits = &s_tChartSpeed; return TRUE;
    case 15: Sel(5, s_a360Display, s_au32OneToFive); return TRUE;
    case 16: p->pLimits = &s_tRadarGain; return TRUE;
    // Shares the palette names with kind 11 but not the numbers: Palette 1 is 1 here and 5 there.
    case 17: Sel(5, s_aPalettes, s_au32OneToFive); return TRUE;
    case 18:
      Sel(RADAR_RANGES, s_aRadarRange, s_au32RadarRange);
      // The same ranges as real floats, beside the bit patterns that Sel has just set as values.
      p->pfValues = s_afRadarRange;
      return TRUE;
    default: return FALSE;
  }
}

// Registers a single centred menu for a row whose kind is not 0. The kind decides its form: 4 is a
// slider with limits per depth unit, a kind with pLimits is a plain slider, and the rest are
// selectors.
void T_BTREMOTE_vAddUnhandledMenu(REMOTE_KEY_ACTION* pAction, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  // Null is accepted, so the result of T_BTREMOTE_pAction can be passed on directly.
  if (pAction == nullptr) return;
  T_BTREMOTE_CHOICES c;
  if (pAction->u32AddMenuIndex == 0 || !T_BTREMOTE_bChoices(pAction->u32AddMenuIndex, &c)) return;
  // Must come before the other two cases: kind 4 leaves c empty and would otherwise be registered
  // as a selector with no choices.
  if (pAction->u32AddMenuIndex == 4) {
    // Static, so the addresses handed over stay valid after the return. The rows match s_aLevels,
    // as one index serves both. The limits describe about the same range in each unit: 6 to 360
    // feet are 1 to 60 fathoms.
    static const MENU_LIMITS s_aLimits[] = {{U_FEET, 6, 360, 1}, {U_METRES, 2, 120, 1}, {U_FATHOMS, 1, 60, 1},
                                            {U_NONE, 1, 10, 1}};
    static const MENU_STEP_LEVELS s_aLevels[] = {{U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25},
                                                 {U_NONE, 15, 45}};
    const U32 u32Unit = s_u32Fetch(FCID("SUDP"), U_FEET);
    // The last row serves any unit not listed. An absent "SUDP" is read as feet and so takes row
    // 0.
    U32 i = 3;
    if (u32Unit == U_FEET) i = 0;
    if (u32Unit == U_METRES) i = 1;
    if (u32Unit == U_FATHOMS) i = 2;
    ACCESSORIES_SEAM(U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu)(pAction->pString, &UpDepthRange_icon, pAction->fcid, &s_aLimits[i],
                                                            &s_aLevels[i], nullptr, nullptr, nullptr, bDisplayMenu,
                                                            bLoopValues);
    return;
  }
  if (c.pLimits != nullptr) {
    ACCESSORIES_SEAM(U_MENU_bRegisterSingleCenteredMenuSliderMenu)(pAction->pString, pAction->fcid, c.pLimits, nullptr, nullptr,
                                                     nullptr, bDisplayMenu, bLoopValues);
    return;
  }
  // The radar ranges of kind 18 also go through here, with their float bits as c.pValues.
  ACCESSORIES_SEAM(U_MENU_bRegisterSingleCenteredMenuSelectorMenu)(pAction->pString, pAction->fcid, c.u32Count, c.pTexts, c.pValues,
                                                     bDisplayMenu, bLoopValues);
}

// ---- menus ----------------------------------------------------------------------------------

void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable) {
  // The title is settled before the choices are registered under it. It is left alone on removal,
  // because the old title is needed to find the entries.
  if (bEnable) s_vSet2DRow0();
  const BOOLEAN bSkip = s_bIn(St().au32Transducer[0], {19, 20, 21});
  s_vViewMenu(s_a2D, bEnable, bSkip, 5);
  // For these types the first choice is not on the menu, so a stored 0 is moved to 1, Sonar
  // Recording, for the press and for the hold. Otherwise the key would keep an action that the
  // menu no longer shows as chosen.
  if (bEnable && bSkip) {
    s_vCorrect("SK13", 0, 1);
    s_vCorrect("SK14", 0, 1);
  }
}

void T_BTREMOTE_vSetupSonarDIMenu(BOOLEAN bEnable) {
  if (bEnable) s_KeyActionSonarDI_Menu[0].pString = s_pImagingFrequencyTitle(St().abChirp[1], FALSE);
  // Here the list names the types that do have the frequency choice, the reverse of the test in
  // the 2D menu. A type not in it, such as 19, loses map entries 25 and 29, and a stored 0 becomes
  // 1, Imaging Colors.
  const BOOLEAN bFirst = s_bIn(St().au32Transducer[1], {10, 15, 17, 18, 26, 28, 30, 31, 33, 34, 35});
  s_vViewMenu(s_aDI, bEnable, bFirst ? FALSE : TRUE, 6);
  if (bEnable && !bFirst) {
    s_vCorrect("SK23", 0, 1);
    s_vCorrect("SK24", 0, 1);
  }
}

void T_BTREMOTE_vSetupSonarSIMenu(BOOLEAN bEnable) {
  // Row 2, unlike the 2D and DI tables where the frequency row comes first. No choice is left out
  // for this view.
  if (bEnable) s_KeyActionSonarSI_Menu[2].pString = s_pImagingFrequencyTitle(St().abChirp[2], TRUE);
  s_vViewMenu(s_aSI, bEnable, FALSE, 6);
}

void T_BTREMOTE_vSetupSonar360Menu(BOOLEAN bEnable) { s_vViewMenu(s_a360, bEnable, FALSE, 6); }

void T_BTREMOTE_vSetupChartSkerrymoorMenu(BOOLEAN bEnable) {
  const BOOLEAN bBaseMapOnly = ACCESSORIES_SEAM(U_CHART_GENERIC_bIsChartRavick)() && !ACCESSORIES_SEAM(U_CHART_GENERIC_bIsChartShoalcraft)();
  // With the base map alone the +/- list ends after Zoom and Casting Rings.
  s_vViewMenu(s_aOwn, bEnable, FALSE, bBaseMapOnly ? 2 : 5);
  if (bEnable && bBaseMapOnly) {
    // The three choices dropped fall back to Zoom. At most one pass changes anything, since a
    // corrected value of 0 matches none of the later ones.
    for (U32 v = 2; v < 5; v++) s_vCorrect("SK52", v, 0);
  }
}

void T_BTREMOTE_vSetupChartVendorMenu(BOOLEAN bEnable) {
  if (!bEnable) {
    s_vRemoveViewMenu(s_aVendor);
    return;
  }
  s_vRegisterViewMenu(s_aVendor);
  // Registered here and not through s_vViewMenu, which can leave out just the first choice of a
  // list; the aerial overlay is the fourth.
  s_vRegisterGroup(s_aVendor.apSub[0], 80, 3);
  const BOOLEAN bAerial = St().bRederudi;
  // 86 is 83 + 3 and 93 is 90 + 3, the aerial overlay in the press list and in the hold list.
  s_vRegisterGroup(s_aVendor.apSub[1], 83, 7, bAerial ? 0xFFFFFFFF : 86);
  s_vRegisterGroup(s_aVendor.apSub[2], 90, 7, bAerial ? 0xFFFFFFFF : 93);
  if (!bAerial) {
    // A stored aerial overlay goes back to Chart Detail Level while the overlay is not available.
    s_vCorrect("SK63", 3, 0);
    s_vCorrect("SK64", 3, 0);
  }
}

void T_BTREMOTE_vSetupRadarMenu(BOOLEAN bEnable) {
  if (!bEnable) {
    s_vRemoveViewMenu(s_aRadar);
    return;
  }
  s_vRegisterViewMenu(s_aRadar);
  // For CHIRP, interference rejection is the fifth +/- choice, so it is skipped in the Menu lists
  // (102 + 2 and 107 + 2). For a pulse radar it is the other way round: four +/- choices and full
  // Menu lists. With neither family known the three sub-menus stay empty.
  if (St().bChirpRadar) {
    s_vRegisterGroup(s_aRadar.apSub[0], 97, 5);
    s_vRegisterGroup(s_aRadar.apSub[1], 102, 5, 104);
    s_vRegisterGroup(s_aRadar.apSub[2], 107, 5, 109);
  } else if (St().bPulseRadar) {
    s_vRegisterGroup(s_aRadar.apSub[0], 97, 4);
    s_vRegisterGroup(s_aRadar.apSub[1], 102, 5);
    s_vRegisterGroup(s_aRadar.apSub[2], 107, 5);
  }
}

void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable) {
  if (!bEnable) {
    // Children go before their parents, as in s_vRemoveViewMenu. All six choices are named,
    // whichever of them were offered.
    s_vUnregisterGroup(tMark_Hold, 112, 6);
    ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(tOptions, tMark_Hold);
    ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(tOptions, tSync_New_Remote);
    ACCESSORIES_SEAM(U_MENU_bUnregisterSubMenuItem)(tWireless_Remote, tOptions);
    return;
  }
  static const DB_TEXT_TABLE s_apOptions[] = {tOptions};
  static const DB_TEXT_TABLE s_apMark[] = {tMark_Hold};
  ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuSubMenu)(tOptions, tWireless_Remote, nullptr, static_cast<MENU_PRIORITY>(10), nullptr,
                                     s_apOptions, nullptr, 1, M_BASIC);
  ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuSubMenu)(tMark_Hold, tOptions, nullptr, static_cast<MENU_PRIORITY>(3), nullptr, s_apMark,
                                     nullptr, 1, M_BASIC);
  const BTREMOTE_STATE& t = St();
  // In the order of s_KeyAction_MarkHold. Deploy/Retract needs a nonzero "YMSS"; Keepfix stays
  // once a motor has ever been connected, while Circle needs one connected now. The last entry is
  // not offered. The conditions are read once, so a change shows after the menu is set up again.
  const BOOLEAN abOffer[6] = {TRUE, TRUE, t.u32MSS != 0, t.bMotorEverConnected, t.bMotorConnected, FALSE};
  for (U32 i = 0; i < 6; i++) {
    if (!abOffer[i]) continue;
    // The priority comes from i, so a choice keeps its place whichever others are missing.
    ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuCheckBoxMenu)(s_apChoiceText[112 + i], tMark_Hold, nullptr,
                                            static_cast<MENU_PRIORITY>(i + 3), 112 + i, T_BTREMOTE_bIsSelected,
                                            T_BTREMOTE_bSelect, M_BASIC);
  }
  ACCESSORIES_SEAM(U_MENU_bRegisterSubMenuActionMenu)(tSync_New_Remote, tOptions, nullptr, static_cast<MENU_PRIORITY>(4),
                                        T_BTREMOTE_vSyncNewRemote, FALSE, M_BASIC);
}

// Puts up or takes down the whole "Wireless Remote" tree. bDongleConnectedMenuSetup records which
// state holds, so a repeated call with the same bEnable does nothing and entries are not
// registered twice.
void T_BTREMOTE_vSetupAccessoryMenu(BOOLEAN bEnable) {
  BTREMOTE_STATE& t = St();
  if (bEnable) {
    if (t.bDongleConnectedMenuSetup) return;
    static const DB_TEXT_TABLE s_apNames[] = {tWireless_Remote};
    // First, because the view menus and Options are registered beneath this entry.
    ACCESSORIES_SEAM(U_MENU_bRegisterMainSubMenu)(tWireless_Remote, menu_text::Accessories, MENU_BTREMOTE, nullptr, s_apNames,
                                    nullptr, 1, M_BASIC);
    T_BTREMOTE_vSetupSonar2DMenu(TRUE);
    T_BTREMOTE_vSetupSonarDIMenu(TRUE);
    // The side-looking menu exists only with a side-looking transducer. The removal below makes
    // the same test, so if this value passes between zero and nonzero while the menus are up,
    // T_BTREMOTE_vSetupSonarSIMenu has to be called for that change.
    if (t.au32Transducer[2] != 0) T_BTREMOTE_vSetupSonarSIMenu(TRUE);
    T_BTREMOTE_vSetupSonar360Menu(TRUE);
    T_BTREMOTE_vSetupChartSkerrymoorMenu(TRUE);
    T_BTREMOTE_vSetupChartVendorMenu(TRUE);
    T_BTREMOTE_vSetupRadarMenu(TRUE);
    T_BTREMOTE_vSetupOptionsMenu(TRUE);
    t.bDongleConnectedMenuSetup = TRUE;
    return;
  }
  if (!t.bDongleConnectedMenuSetup) return;
  T_BTREMOTE_vSetupSonar2DMenu(FALSE);
  T_BTREMOTE_vSetupSonarDIMenu(FALSE);
  if (t.au32Transducer[2] != 0) T_BTREMOTE_vSetupSonarSIMenu(FALSE);
  T_BTREMOTE_vSetupSonar360Menu(FALSE);
  T_BTREMOTE_vSetupChartSkerrymoorMenu(FALSE);
  T_BTREMOTE_vSetupChartVendorMenu(FALSE);
  T_BTREMOTE_vSetupRadarMenu(FALSE);
  T_BTREMOTE_vSetupOptionsMenu(FALSE);
  // Last, after everything beneath it has been removed.
  ACCESSORIES_SEAM(U_MENU_bUnregisterMainMenuItem)(tWireless_Remote, menu_text::Accessories);
  t.bDongleConnectedMenuSetup = FALSE;
}

// ---- actions --------------------------------------------------------------------------------

namespace {
// Imitates a press and release of a zoom key for another task by posting two messages, down before
// up. Each has a memory block of its own, which belongs to the receiver once it is sent and must
// not be used here afterwards.
void s_vZoomPair(MBOX mbox) {
  // Reads the remote key still held in the state, so the action must run before eKey is cleared.
  // Any key other than Plus counts as Minus.
  const U32 u32Key = St().eKey == REMOTE_KEY_PLUS ? 0x20 : 0x40;
  for (KEY_STATE eState : {KEY_DOWN, KEY_UP}) {
    auto* pKey = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    // A missing block drops this one message; the loop still tries the other.
    if (pKey == nullptr) continue;  // skipped
    pKey->header.Cmd = CMD_ID_KEY_CHANGE;
    pKey->key = u32Key;
    pKey->state = eState;
    pKey->count = 1;
    ACCESSORIES_SEAM(L_MBOX_Send)(mbox, pKey, NORMAL_PRIORITY, 0);
  }
}
}  // namespace

// The chart and the sonar zoom differ only in the mailbox: the navigation task here, the history
// task in the next function.
void T_BTREMOTE_vChartZoom(void) { s_vZoomPair(M_NAV); }
void T_BTREMOTE_vSonarZoom(void) { s_vZoomPair(M_HISTORY); }

// One key for both directions: the mirrored transmit state decides, so bTransmitting must be up to
// date for the press to do the opposite of what the radar is doing.
void T_BTREMOTE_vRadarTransmission(void) {
  if (St().bTransmitting) {
    ACCESSORIES_SEAM(T_RADAR_vToggleStopTransmission)();
  } else {
    ACCESSORIES_SEAM(T_RADAR_vToggleStartTransmission)();
  }
}

void T_BTREMOTE_vRadarTimedTransmission(void) {
  // Without a pulse radar the key does nothing. A running timed transmission is ended with the
  // same stop call as a normal one.
  if (!St().bPulseRadar) return;
  if (St().bTimedTransmit) {
    ACCESSORIES_SEAM(T_RADAR_vToggleStopTransmission)();
  } else {
    ACCESSORIES_SEAM(T_RADAR_vToggleTimedTransmission)();
  }
}

void T_BTREMOTE_v360DeployRetract(void) {
  // Reads the state afresh instead of relying on the mirror, and keeps the old value if the item
  // is absent. State 1 deploys, 2 retracts, and any other starts nothing.
  St().u32MSS = s_u32Fetch(FCID("YMSS"), St().u32MSS);
  if (St().u32MSS == 1) ACCESSORIES_SEAM(T_N_HISTORY_vDeployAction)();
  if (St().u32MSS == 2) ACCESSORIES_SEAM(T_N_HISTORY_vRetractAction)();
}

void T_BTREMOTE_vPowerOff(void) {
  U32 u32Mbox = 0;
  // The receiver's mailbox number is itself stored in an item. It is fetched before the message is
  // allocated, so this early return leaves no block behind.
  if (!H_DATABASE_bFetchU32(FCID("TKBD"), &u32Mbox, nullptr, nullptr)) return;
  auto* pMessage = static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvCalloc(1, sizeof(MSG_INITIATE_SHUTDOWN)));
  if (pMessage == nullptr) return;
  pMessage->header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
  pMessage->bReset = FALSE;
  pMessage->bPowerOff = TRUE;
  ACCESSORIES_SEAM(L_MBOX_Send)(static_cast<MBOX>(u32Mbox), pMessage, NORMAL_PRIORITY, 0);
}

// Signals the semaphore of the keyboard's long GOTO press, so no message block is needed and the
// action cannot fail for lack of memory.
void T_BTREMOTE_vMOB(void) { ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_KEYBOARD_LONG_GOTO); }

void T_BTREMOTE_vCircleAtVessel(void) {
  // The motor is tested first, so navigation is not asked to prepare a circle without one. Contour
  // following starts only after that preparation succeeded; in both failing cases the user hears
  // the bad key click instead.
  if (St().bMotorConnected && ACCESSORIES_SEAM(T_NAV_bInitBluetoothRemoteCircleAtVessel)()) {
    T_BTREMOTE_vKeyClick(TRUE);
    U_NAV_VECTRO_vFollowContour_1();
    return;
  }
  T_BTREMOTE_vKeyClick(FALSE);
}
