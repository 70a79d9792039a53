// What the chart area calls in other areas through a table: the navigation overlays drawn on the
// chart panes and the views they are shown in, the live chart, the 3D chart, the readout column,
// the lake-chart library's render state, the service clock and semaphores, and the card slots.
// Tests replace them with recording doubles; every other call of the area is direct.
#pragma once

#include "board/devices/dd_sd.h"
#include "board/host/areas/chart_host.h"
#include "chart/task/t_chart_types.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_search.h"
#include "engine/ch2/ch2_text.h"
#include "engine/ports/bp.h"
#include "engine/tide/tc.h"
#include "engine/xp/xp.h"
#include "gfx/view/u_view.h"
#include "lakechart/cl_library.h"
#include "fishing/sfs_overlay.h"
#include "fishing/sfs_search.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/overlay/t_nav_highway.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/overlay/t_nav_smx.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_info.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "terrain/image/iit_toolkit.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_view.h"
#include "ui/info/t_info_box.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/menu/u_menu.h"
#include "ui/menu/u_menu_controls.h"
#include "vectortile/wex_library.h"

struct CHART_SEAMS {
  // The service clock and semaphores.
  U64 (*L_CLOCK_qwGetTimeInMillis)(void);
  decltype(&::L_CLOCK_Sleep) L_CLOCK_Sleep;
  decltype(&::L_SEMA_Signal) L_SEMA_Signal;
  ERC (*L_SEMA_WaitTicks)(SEMA sema, U32 ticks);
  ERC (*L_SEMA_GetWaitingTaskID)(SEMA sema);
  // The view on screen, its drawing layers and keys, and the panes the chart is drawn in.
  decltype(&::U_VIEW_bRegisterLayer) U_VIEW_bRegisterLayer;
  decltype(&::U_VIEW_bUnRegisterLayer) U_VIEW_bUnRegisterLayer;
  decltype(&::U_KEYBOARD_bRegisterKeys) U_KEYBOARD_bRegisterKeys;
  decltype(&::U_KEYBOARD_bUnregisterKeys) U_KEYBOARD_bUnregisterKeys;
  LAYER_ID (*U_VIEW_eCurrentView)(void);
  SPLIT_WINDOW_TYPE (*U_VIEW_eCurrentSplit)(void);
  BOOLEAN (*T_NAV_bIsMyChartView)(LAYER_ID eView, SPLIT_WINDOW_TYPE ePane);
  BOOLEAN (*T_NAV_bIsMyChartMainView)(S32 eView, S32 eSplit);
  BOOLEAN (*T_NAV_bIsMyChartPlusChartView)(S32 eView);
  BOOLEAN (*T_NAV_bIsMyChartPlusChartLeftView)(S32 eView, S32 eSplit);
  BOOLEAN (*T_NAV_bIsMyChartCursorView)(S32 s32View, S32 s32Pane);
  BOOLEAN (*T_NAV_bIsMyBirdsEyeCursorView)(S32 s32View, S32 s32Pane);
  BOOLEAN (*T_N_HISTORY_bIsMyCursorView)(S32 s32View, S32 s32Pane);
  // The navigation area: its notices, the chart menus, the waypoint tables and the overlays.
  void (*T_NAV_vSetNavUIError)(DB_TEXT_TABLE pText);
  void (*T_NAV_vClearNavUIError)(void);
  decltype(&::T_NAV_vSetNavUINote) T_NAV_vSetNavUINote;
  decltype(&::T_NAV_EDIT_vResetState) T_NAV_EDIT_vResetState;
  void (*T_NAV_vRegisterChartDetailMenuItem)(void);
  void (*T_NAV_TWR_vDeclutterWaypointsScan)(int eTable);
  void (*T_NAV_vCopyWaypointPoint)(U32 u32Index, POINT* pPoint);
  void (*T_NAV_VECTRO_vOnShoalcraftCardOpen)(void);
  void (*T_NAV_vDrawChartOverlay)(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
  void (*T_NAV_vDrawChartTwrSelected)(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected);
  void (*T_NAV_vDrawHighwayOverlay)(NAV_VIEW_INFO* pNVI);
  void (*T_NAV_vDrawHighwayCompass)(NAV_VIEW_INFO* pNVI);
  // The chart information window: its scroll tab, and whether an AIS target lies near the cursor.
  decltype(&::T_NAV_vDrawScrollTab) T_NAV_vDrawScrollTab;
  decltype(&::T_NAV_bIsAISAvailable) T_NAV_bIsAISAvailable;
  decltype(&::T_NAV_bFindNearbyAisTarget) T_NAV_bFindNearbyAisTarget;
  // The chart information's menus, the cursor put onto a site or a vessel and its distance and
  // bearing from the boat.
  decltype(&::U_MENU_bRegisterInfoMenu) U_MENU_bRegisterInfoMenu;
  decltype(&::U_MENU_bRegisterInfoActionMenu) U_MENU_bRegisterInfoActionMenu;
  decltype(&::U_MENU_ActivateInfoMenu) U_MENU_ActivateInfoMenu;
  decltype(&::T_NAV_vMakeCursorActive) T_NAV_vMakeCursorActive;
  decltype(&::T_NAV_vCursorToAisPoint) T_NAV_vCursorToAisPoint;
  void (*T_NAV_vUpdateCursorDistAndBearing)(POINT* pBoat, POINT* pCursor);
  // The scale bar's lengths in the distance unit; the readout column's left edge and the data
  // boxes' width beside a pane's scale bar.
  decltype(&::T_NAV_pGetScaleBarLengths) T_NAV_pGetScaleBarLengths;
  U32 (*T_INFO_u32XOrigin)(void);
  decltype(&::T_INFO_nBoxWidth_TrackChartView) T_INFO_nBoxWidth_TrackChartView;
  // The live chart: its recording, its overlay on the chart image and the news of new data.
  BOOLEAN (*U_LIVEMAPPER_bIsRecordingOn)(void);
  void (*U_LIVEMAPPER_vUpdateChartCenterPosition)(double dLatitude, double dLongitude);
  decltype(&::T_NAV_vRenderSMX) T_NAV_vRenderSMX;
  decltype(&::U_MAPGENERATOR_bSetSmxUpdated) U_MAPGENERATOR_bSetSmxUpdated;
  // The fishing-area search's result drawn into the chart image.
  decltype(&::Sfs_bRenderOverlay) Sfs_bRenderOverlay;
  decltype(&::T_Sfs_vRenderSfsOverlay) T_Sfs_vRenderSfsOverlay;
  // The menus and dialogs: the custom chart layers, the "Map Source" selector, the open menu beside
  // the chart-select panels, the text width in the panels' face and the base-map update question.
  decltype(&::U_MENU_bRegisterMainSelectorMenu) U_MENU_bRegisterMainSelectorMenu;
  decltype(&::T_MENU_vRemoveMenus) T_MENU_vRemoveMenus;
  decltype(&::T_MENU_s32GetMenuIndex) T_MENU_s32GetMenuIndex;
  decltype(&::T_MENU_u32GetMinMenuWidth) T_MENU_u32GetMinMenuWidth;
  decltype(&::U_MENU_s32TextWidth) U_MENU_s32TextWidth;
  decltype(&::T_MESSAGEBOX_vSetupUpdateBaseMapDialog) T_MESSAGEBOX_vSetupUpdateBaseMapDialog;
  decltype(&::T_MESSAGEBOX_vRemoveBaseMapUpdate) T_MESSAGEBOX_vRemoveBaseMapUpdate;
  decltype(&::U_MENU_bRegisterMainSubMenu) U_MENU_bRegisterMainSubMenu;
  decltype(&::U_MENU_bRegisterSubMenuSelectorMenu) U_MENU_bRegisterSubMenuSelectorMenu;
  decltype(&::U_MENU_bUnregisterSubMenuItem) U_MENU_bUnregisterSubMenuItem;
  decltype(&::U_MENU_bUnregisterMainMenuItem) U_MENU_bUnregisterMainMenuItem;
  // The lake-chart library: its heap, instances, palette, render, scales, object texts, contour
  // pick, card paths and names, and its render state.
  decltype(&::ClSetHeap) ClSetHeap;
  decltype(&::ClReleaseHeap) ClReleaseHeap;
  decltype(&::ClCreateInstance) ClCreateInstance;
  decltype(&::ClDestroyInstance) ClDestroyInstance;
  decltype(&::ClGetChartPalette) ClGetChartPalette;
  decltype(&::ClRenderChart) ClRenderChart;
  decltype(&::ClAdjustToClosestScale) ClAdjustToClosestScale;
  decltype(&::ClBeginEnumObjectsText) ClBeginEnumObjectsText;
  decltype(&::ClEnumNextObjectText) ClEnumNextObjectText;
  decltype(&::ClEndEnumObjectsText) ClEndEnumObjectsText;
  decltype(&::ClQSVPilotInit) ClQSVPilotInit;
  decltype(&::ClCreatePath) ClCreatePath;
  decltype(&::ClChartCardName) ClChartCardName;
  decltype(&::IsSoundmeshMetric) IsSoundmeshMetric;
  void (*SetOverlayInProgressSF)(int nOn);
  void (*ClSetLayerType)(U32 u32Type);
  // The vector base-map library: its files, numbers, drawing and object queries.
  decltype(&::WexFile_Check) WexFile_Check;
  decltype(&::WexFile_Open) WexFile_Open;
  decltype(&::WexFile_Close) WexFile_Close;
  decltype(&::WexFile_PartNumberMajor) WexFile_PartNumberMajor;
  decltype(&::WexFile_PartNumberMinor) WexFile_PartNumberMinor;
  decltype(&::WexFile_BuildNumber) WexFile_BuildNumber;
  decltype(&::WexFile_BuildNumberTimes1000) WexFile_BuildNumberTimes1000;
  decltype(&::WexFile_FindBoundaries) WexFile_FindBoundaries;
  decltype(&::WexFile_DrawPolygonsAndLines) WexFile_DrawPolygonsAndLines;
  decltype(&::WexFile_FreeLists) WexFile_FreeLists;
  decltype(&::WexFile_ChartInfo) WexFile_ChartInfo;
  decltype(&::WexFile_FreeChartInfo) WexFile_FreeChartInfo;
  // The copy of the base-map update's files.
  decltype(&::CHARTHOST_sSendFile) CHARTHOST_sSendFile;
  // The chart engine's ports tables: the sites drawn on the chart.
  decltype(&::bp_SetSiteFilters) bp_SetSiteFilters;
  decltype(&::bp_GetSiteQualifier) bp_GetSiteQualifier;
  decltype(&::bp_GetPortCoord) bp_GetPortCoord;
  // The chart engine's object descriptions, set up for every detailed render.
  decltype(&::xp_Init) xp_Init;
  // The chart engine's tide and current stations: a day's series for the information graph.
  decltype(&::tc_GetTidesByPortCode) tc_GetTidesByPortCode;
  decltype(&::tc_GetCurrentsByPortCode) tc_GetCurrentsByPortCode;
  // The chart engine's ports tables, station days, searches and natural-language descriptions
  // read by the chart information.
  decltype(&::bp_GetClosestPortCodes) bp_GetClosestPortCodes;
  decltype(&::bp_GetPortName) bp_GetPortName;
  decltype(&::bp_GetOtherDataByName) bp_GetOtherDataByName;
  decltype(&::bp_GetPortBPServices) bp_GetPortBPServices;
  decltype(&::bp_GetPortPrincipalServices) bp_GetPortPrincipalServices;
  decltype(&::bp_GetPortSubServices) bp_GetPortSubServices;
  decltype(&::bp_GetToken) bp_GetToken;
  decltype(&::tc_DailyTidesByPortCode) tc_DailyTidesByPortCode;
  decltype(&::tc_DailyCurrentsByPortCode) tc_DailyCurrentsByPortCode;
  decltype(&::ch2_FindLine) ch2_FindLine;
  decltype(&::ch2_FindArea) ch2_FindArea;
  decltype(&::xp_reset_objectinfo_list) xp_reset_objectinfo_list;
  decltype(&::xp_load_object_info) xp_load_object_info;
  decltype(&::xp_GetNaturalLanguageString) xp_GetNaturalLanguageString;
  // The navigation area's waypoint in a slot.
  decltype(&::T_NAV_pGetWaypoint) T_NAV_pGetWaypoint;
  // The chart engine's port details: a port's pilot-book file and photo id, the photo points,
  // their attributes and the chart's texts.
  decltype(&::bp_GetExternFileName) bp_GetExternFileName;
  decltype(&::bp_GetXF2ServiceData) bp_GetXF2ServiceData;
  decltype(&::ch2_FindPoint) ch2_FindPoint;
  decltype(&::ch2_FindPointByID) ch2_FindPointByID;
  decltype(&::ch2_GetSpecificAttribute) ch2_GetSpecificAttribute;
  decltype(&::ch2_GetResourceText) ch2_GetResourceText;
  // The pilot-book browser: a page's address and its load.
  char* (*T_HTML_psMakeURL)(const char* pcAccess, const char* pcHost, S32 nDevice, const char* pcPath);
  void (*T_HTML_vLoadURL)(S32 nBrowser, const char* pcUrl, S32 nDevice, const char* pcComment, S32 bRelative);
  // The card slots.
  CARD_PRESENT (*DD_SD_eReadCardType)(U32 id);
  // The 3D chart: its tiles and its projection; the image toolkit.
  void (*T_CHART_3D_vGetTilesInCurrentDataset)(CHART_3D_TILE_BOX* pBoxes, S32* pnCount);
  BOOLEAN (*T_CHART_3D_bIn3DView)(POINT* ppt, S32 s32ClipMask, NAV_VIEW_INFO* pNVI);
  void (*T_CHART_3D_vProjectPoint)(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                                   tsDisplay* pDisplay);
  BOOLEAN (*T_CHART_3D_bClipLineTo3DView)(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);
  decltype(&::iitReadImage) iitReadImage;
  decltype(&::iitGetImageInfo) iitGetImageInfo;
  decltype(&::itlRotateImage) itlRotateImage;
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void CHART_vSetSeams(const CHART_SEAMS* pSeams);
// The table in force, or nullptr.
const CHART_SEAMS* CHART_pSeams(void);
// The one calling form: CHART_SEAM(T_NAV_vDrawChartOverlay)(pNVI, bCursor, bLeft).
#define CHART_SEAM(name) \
  ((CHART_pSeams() != nullptr && CHART_pSeams()->name != nullptr) ? CHART_pSeams()->name : ::name)
