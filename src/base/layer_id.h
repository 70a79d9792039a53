// Layer ids: the identity of a drawing layer and at the same time its drawing order (the view
// task's list is sorted by id and a frame draws in list order). Ranges: start-up and service
// screens 1-7, full views 20-160, combination layers 200-208, the thumbnail layer 209,
// information layers 210-272, overlays and legends 273-282, menus 283-309, enhancement and
// debug layers 310-313, previews, notes and messages 314-351. The special values and the ids
// named so far; the areas that own the other layers add theirs here.
#pragma once

#include "base/types.h"

typedef enum tag_LAYER_ID : S32 {
  UNKNOWN_VIEW = -3,      // not found; as a question: the view shown now
  NO_VIEW_PRIORITY = -2,  // no view
  USED_BY_ALL = -1,       // as where_used: an overlay of every view
  USED_BY_NONE = 0,       // as where_used: the layer is a view
  STARTUP_SPLASH_VIEW_PRIORITY = 1,
  STARTUP_MENU_VIEW_PRIORITY = 2,
  STARTUP_CHART_DISCLAIMER = 3,  // no overlay is drawn over it
  PC_CONNECT_VIEW = 5,  // the PC Connect screen
  SONAR_VIEW_PRIORITY = 21,
  // The sonar views and their combinations (the sonar history lays out their panes).
  DAVIDEVUZAV_VIEW_PRIORITY = 22,
  SONAR_SIDEVIEW = 23,
  SONAR_PPI_DISPLAY_VIEW_PRIORITY = 24,
  DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY = 25,
  SONAR_SIDESCAN_PLUS_2D_PRIORITY = 28,
  SONAR_2D_PLUS_SI_VIEW_PRIORITY = 29,
  SONAR_PPI_PLUS_2D_VIEW_PRIORITY = 30,
  SONAR_ZOOM_VIEW_PRIORITY = 31,
  SONAR_DUAL_BEAM_VIEW_PRIORITY = 32,
  DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY = 33,
  SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY = 35,
  DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY = 36,
  SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY = 38,
  SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY = 39,
  CHART_VIEW_PRIORITY = 40,
  BIRDS_EYE_VIEW_PRIORITY = 44,
  CHART_PLUS_CHART_VIEW_PRIORITY = 46,
  CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY = 47,
  CHART_PLUS_2D_VIEW_PRIORITY = 52,
  CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY = 53,  // default view, and the view of a sonar playback
  CHART_PLUS_SIDESCAN_VIEW_PRIORITY = 55,
  SONAR_PPI_PLUS_CHART_VIEW_PRIORITY = 56,
  CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY = 58,
  CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY = 59,
  CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY = 61,
  SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY = 62,  // registered by no transducer table
  SONAR_3D_PLUS_2D_VIEW_PRIORITY = 63,
  VECTRO_REMOTE_VIEW_PRIORITY = 68,
  SONAR_2D_PLUS_FLASHER_ICE_PRIORITY = 69,  // 69, 70, 76: the active-pane arrow sits lower
  SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY = 70,
  SONAR_FLASHER_ICE_PRIORITY = 71,
  SONAR_ICE_VIEW_PRIORITY = 72,
  SONAR_ZOOM_ICE_VIEW_PRIORITY = 73,
  SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY = 74,
  CHART_ICE_VIEW_PRIORITY = 75,
  CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY = 76,
  CHART_PLUS_2D_ICE_VIEW_PRIORITY = 77,
  COLOR_TEST9_PRIORITY = 90,
  DIAGNOSTIC_SELF_TEST = 151,
  DIAGNOSTIC_GPS_CARTOGRAPHY = 152,
  DIAGNOSTIC_ACCESSORY_CATALOG = 153,
  MMC_FULL_SCREEN = 154,
  CAPTURE_REVIEW_VIEW_PRIORITY = 155,
  INFO_SONAR_VIEW_LAYER = 210,  // 210-224: the information layers of the sonar views
  INFO_SONAR_ZOOM_VIEW_LAYER = 211,
  INFO_SONAR_SIDE_VIEW_LAYER = 212,
  INFO_SONAR_SIDE_PLUS_SIDE_VIEW_LAYER = 213,
  INFO_SONAR_SIDE_VIEW_2D_LAYER = 214,
  INFO_DAVIDEVUZAV_VIEW_2D_LAYER = 215,
  INFO_SI_ON_TOP_AND_DI_ON_BOTTOM_LAYER = 216,
  INFO_DAVIDEVUZAV_PLUS_SI_VIEW_LAYER = 217,
  INFO_SI_ON_TOP_AND_2D_DI_ON_BOTTOM_LAYER = 218,
  INFO_DUAL_BEAM_VIEW_LAYER = 219,
  INFO_DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_LAYER = 220,
  INFO_DAVIDEVUZAV_VIEW_LAYER = 221,
  INFO_SONAR_PPI_VIEW_2D_LAYER = 222,
  INFO_SONAR_PPI_VIEW_LAYER = 223,
  INFO_SONAR_PPI_HALF_VIEW_LAYER = 224,
  INFO_CHART_2D_DAVIDEVUZAV_LAYER = 225,  // 225-237: the information layers of the chart views
  INFO_CHART_2D_SIDESCAN_LAYER = 226,
  INFO_CHART_LAYER = 227,
  INFO_CHART_FLASHER_LAYER = 229,
  INFO_DAVIDEVUZAV_VIEW_CHART_LAYER = 230,
  INFO_BIRDS_EYE_LAYER = 231,
  INFO_CHART_BIRDS_EYE_LAYER = 232,
  INFO_CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_LAYER = 233,
  INFO_CHART_CHART_LAYER = 234,
  INFO_CHART_SIDESCAN_LAYER = 235,
  INFO_CHART_PILOT_BOOK_LAYER = 236,  // the readouts over the chart + pilot-book view
  // The readouts over the chart + 2D view. Not 228: that is the 360/Chart combination's
  // (INFO_SONAR_PPI_VIEW_CHART_LAYER), and the view task keeps only the first of two layers with
  // one id, so that combination would be left without readouts.
  INFO_CHART_2D_LAYER = 237,
  INFO_GPS_DIAGNOSTIC_LAYER = 257,
  INFO_SELF_TEST_LAYER = 258,
  INFO_ACCESSORY_LAYER = 259,  // the readouts over the "Accessory Test" view
  NMEA2K_GAGUE_VIEW = 156,  // 156-159: the NMEA 2000 views
  NMEA2K_DATA_VIEW = 159,
  RADAR_VIEW_PRIORITY = 160,
  RADAR_PLUS_CHART_VIEW_PRIORITY = 57,  // the chart on the left, the radar on the right
  INFO_RADAR_LAYER = 269,               // the information layer over the radar view
  INFO_CHART_RADAR_LAYER = 270,         // ... over the chart and radar view
  INFO_BT_REMOTE_LAYER = 271,  // the wireless remote's data-box page
  INFO_BT_CONF_LAYER = 272,    // the wireless remote's sync dialog and confirmation boxes
  RADAR_OVERLAY_LAYER = 273,            // the radar editors' aids (heading line, markers, blank sector)
  INFO_TRACKING_MEMORY_WARNING_LAYER = 268,  // the current track's memory warning
  SWEEP_NOTE_LAYER = 274,  // the message boxes confined to one split pane
  EVIVERE_MENU_LAYER = 283,  // the hot menu
  MAIN_MENU_LAYER = 284,
  NAV_GROUP_MAIN_LAYER = 286,   // the navigation data manager
  NAV_BITEPLANNER_LAYER = 287,   // the fishing-area prediction menu's layer
  NAV_CHART_SELECT_LAYER = 288,  // the chart-select lake and layer panels
  SUB_MENU_LAYER = 285,      // sub-menus, info, floating and single-centred menus
  QUICK_CONFIGURE_LAYER = 297,
  MESSAGEBOX_LAYER = 307,   // the message boxes and the information bar
  CONFIRM_MENU_LAYER = 308,  // a menu item's confirmation dialog
  ETH_CONFIRM_MENU_LAYER = 309,  // the accessory updater's question and status
  NAV_EDIT_LAYER = 304,  // the navigation task's modal edit and selection dialogs
  NAV_INFO_LAYER = 305,  // the chart information window
  NAV_CONF_LAYER = 306,  // the navigation option popup's questions
  SI_ENHANCE_LAYER = 310,     // the side-looking imaging enhance dialog
  DI_ENHANCE_LAYER = 311,     // the down-looking imaging enhance dialog
  SWEEP_ENHANCE_LAYER = 312,  // the 360 enhance dialog
  SNAPSHOT_PREVIEW_LAYER = 316,  // a saved screen snapshot viewed from a waypoint's info menu
  NOTE_LAYER = 318,  // navigation notes and the busy notice
  TRANSDUCER_NOT_DETECTED_LAYER = 319,
  NAV_DATA_LOAD_MESSAGE_LAYER = 320,  // "Saving ..." and "Loading ..." while navigation data goes to or comes from a card
  BUTTON_MESSAGE_LAYER = 321,
  ALARM_TIMER_LAYER = 328,          // the countdown timer's set-up dialog
  ALARM_TIMER_WARNING_LAYER = 329,  // the countdown timer's expiry question
  ALARM_LAYER = 330,  // also drawn over a frozen screen
  MMC_WARNING_MESSAGE_LAYER = 331,
  MMC_MESSAGE_LAYER = 332,   // also drawn over a frozen screen
  MMC_VENDOR_MESSAGE = 333,  // also drawn over a frozen screen
  MMC_SOUNDMESH_LIVE_MESSAGE_LAYER = 335,  // the live-charting task's card and storage messages
  RADAR_LOAD_MESSAGE_LAYER = 337,            // the radar's centred message, over every view
  RADAR_STANDBY_MESSAGE_LAYER = 338,         // the blinking "Radar Standby" of view 160 ...
  RADAR_STANDBY_SPLIT_MESSAGE_LAYER = 339,   // ... and of view 57's radar pane
  RADAR_SIM_MESSAGE_LAYER = 340,             // the blinking "Simulation" of view 160 ...
  RADAR_SIM_SPLIT_MESSAGE_LAYER = 341,       // ... and of view 57's radar pane
  CONTRAST_LAYER = 342,
  POS_MESSAGE_LAYER = 343,  // the point-of-sale demonstration's photo, balloon and exit box
  SIMULATION_MESSAGE_LAYER = 344,  // the view task's simulation and recording banner
  PRESS_POWER_LAYER = 345,
  SHUTDOWN_LAYER = 347,  // the power key's countdown
  IN_LINE_TEST_LAYER = 348,  // the factory in-line test screens
  DATETIME_MENU_LAYER = 350,  // the date and time entry window
  VIRTUAL_DISPLAY_VIEW_LAYER = 351,  // the quick view-selection menu's view
} LAYER_ID;
