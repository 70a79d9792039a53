// What the navigation area calls in other areas through a table, so that its tests can answer
// for the neighbours: the host's command runner of the clock setters, the trolling motor's
// answers of the info boxes and its delete-all, the live-charting task's tiles and overlay
// rasters, the network message service and interface address of waypoint sharing, the cards and
// pictures of the chart information, the cards and the live-charting and prediction neighbours
// of the live chart's menus, the lake-chart library's text unit, the edit dialogs' and the data
// manager's clicks, keys, layer, questions and menus, the data manager's chart preview, motor
// commands and memory, the card exchange's waits, recorded-track ids and card folders, the chart task's lake lists and the prediction lakes, the cursor's
// and the marks' views, chart and motor, the trolling-motor side's motor task, lake-chart contour
// picks and live-chart sections, the overlays' AIS targets and the 3D chart's frame, the
// navigation task's timers, tabs, network mailbox, process end, clock, views and the motor's route
// commands, the store's recorded-track ids and the motor's back-track follow. Every other call of
// the area, and every call between its own files, is a plain call.
#pragma once

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/u_nav_vectro.h"
#include "accessories/motor/u_vectro_common.h"
#include "accessories/motor/u_vectro.h"
#include "base/types.h"
#include "board/devices/h_display.h"
#include "board/host/hostcmd.h"
#include "board/util/u_shutdown.h"
#include "board/util/u_file.h"
#include "chart/render/t_chart_popup.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_lakes.h"
#include "chart/sources/u_sfs.h"
#include "chart/task/t_chart.h"
#include "core/net/gsocket.h"
#include "core/net/u_gmsg.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/fs_utils.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "lakechart/cl_library.h"
#include "livemap/smx_overlay.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/u_socialdatamng.h"
#include "net/t_ethernet_address.h"
#include "radar/t_radar_draw.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_view.h"
#include "nav/motor/t_nav_vectro.h"  // the lake-chart library's and the motor task's contour calls
#include "nav/task/t_nav_services.h"  // the live-charting task's card messages, the prediction menu
#include "ui/dialog/t_messagebox.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu.h"
#include "unit/cards/t_mmc.h"
#include "unit/snapshot/t_view_snapshot.h"

struct NAV_SEAMS {
  // The host's command runner (the clock setters of gtime).
  int (*HOST_CMD_iRun)(const char* const argv[]);
  // The trolling motor's answers (the info boxes).
  void (*T_VECTRO_vGetActiveStr)(char* pBuffer);
  U16 (*T_VECTRO_u16GetKeepfixIndex)(void);
  BOOLEAN (*T_VECTRO_bIsNavigationPaused)(void);
  // The motor's own copy of the waypoints, routes and tracks emptied (the store's delete-all).
  void (*U_VECTRO_vDeleteAllTWR)(void);
  // The live-charting task's community tiles as the outlines see them: whether tiles are shown
  // at the view's pixels per metre, how many tiles lie in a box (degrees), and the next tile's box
  // with its flag word (1 the last tile, 2 drawn, 4 the west edge, 8 the north edge).
  BOOLEAN (*U_SOCIALDATAMNG_bDisplayChartTiles)(S32 nPixelsPerMMM);
  S32 (*U_SOCIALDATAMNG_s32EnumerateChartTiles)(double dMinLat, double dMaxLat, double dMinLon, double dMaxLon);
  U32 (*U_SOCIALDATAMNG_u32GetNextChartTile)(double* pdMinLat, double* pdMaxLat, double* pdMinLon, double* pdMaxLon);
  // Its overlay calls (t_nav_smx): the grid's boundary (degrees), the depth resample and the
  // bottom-type update into a pane's descriptor, and whether recorded points lie within a
  // diameter (metres) of the cursor.
  BOOLEAN (*U_MAPGENERATOR_bGetSoundmeshBoundary)(double* pdLeftLon, double* pdBottomLat, double* pdRightLon,
                                                  double* pdTopLat);
  BOOLEAN (*U_MAPGENERATOR_bUpdateSMXBufferResample_V2)(SMX_OVERLAY* pSmxOverlay, BOOLEAN bFrequentUpdate);
  BOOLEAN (*U_MAPGENERATOR_bUpdateBTBuffer)(BT_OVERLAY* pBtOverlay, BOOLEAN bFrequentUpdate);
  BOOLEAN (*U_LIVEMAPPER_bRawDataCloseToCursor)(double dLat, double dLong, double dDiameter);
  // The network message service of waypoint sharing (t_nav_share).
  BOOLEAN (*U_GMSG_bSendMsgNoReply)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                    const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
  BOOLEAN (*U_GMSG_bRequest)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                             const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
  BOOLEAN (*U_GMSG_bReplyWithStatus)(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32MsgStatus);
  BOOLEAN (*U_GMSG_bDisconnect)(MBOX Mailbox, const GMSG_ADDRESS* pAddress);
  // The interface's address (the network banks' own address, t_nav_network).
  BOOLEAN (*GSOCKET_bGetLocalAddress)(void* pu32Address, const char* pDevice);
  // The chart information (t_nav_info): the prediction cards and their lake list (0 the first
  // slot, 1 the second, 2 both), the chart source.
  BOOLEAN (*U_SFS_bIsBiteplannerCard)(U32 u32Slot);
  BOOLEAN (*U_SFS_bLoadLakeList)(U32 eLocation);
  BOOLEAN (*U_CHART_GENERIC_bIsChartRavick)(void);
  // "View Snapshot": the view service's picture load, its border, and the release of its page
  // and header.
  BOOLEAN (*T_VIEW_bRequestSnapshotImage)(BITMAP** pBitmap, const char* sName, SEMA sema);
  void (*T_VIEW_vDrawSnapshotPreviewBorder)(BITMAP* pBitmap);
  void (*H_DISPLAY_vFreeDisplayBuffer)(U32* pu32Buffer);
  void (*G_BUFFERS_vFreeFullScreenBitmapHeader)(BITMAP* pBitmap);
  // The live chart's menus (t_nav_smxmenu): a card's write lock, a file's attributes (255: none;
  // "/mnt/mmc<slot>/Shoalcft/zrgrddef.bin" marks a live-chart card), the live-charting task's
  // card messages, community data on the cards and the delete around a point, the prediction
  // menu's state and its reset.
  BOOLEAN (*T_MMC_bIsCardWriteable)(S32 s32Device);
  U8 (*FS_GetFileAttributes)(const char* path);
  void (*T_SOUNDMESH_LIVE_vAddMessage)(U32 u32Message);
  BOOLEAN (*U_SOCIALDATAMNG_bHasSocialData)(void);
  void (*U_LIVEMAPPER_vDeleteDataAndRefresh)(double dLat, double dLong, double dDiameter);
  BOOLEAN (*T_BITEPLANNER_bMenuIsUp)(void);
  void (*T_BITEPLANNER_vResetBiteplannerMenuStatus)(U32 u32Status);
  // The lake-chart library's depth text unit (0 feet, 1 metres, 2 fathoms; t_nav_newdata).
  void (*ClSetUnitType)(U32 u32Unit);
  // The edit dialogs (edit/) and the data manager (manager/): key clicks and redraws, the keys and
  // the dialog layer, the message-box task's confirmation box, the menus closed, the readout
  // column's left edge, the menu task's mask and least menu width.
  ERC (*L_SEMA_Signal)(SEMA sema);
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  void (*T_MESSAGEBOX_vSetupConfMessageWithTitle)(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                  BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
  void (*T_MENU_vRemoveMenus)(void);
  U32 (*T_INFO_u32XOrigin)(void);
  void (*T_MENU_vDrawMaskBackground)(BITMAP* pBitmap);
  U32 (*T_MENU_u32GetMinMenuWidth)(void);
  // The data manager (manager/): the menu it makes active, the chart pane of its preview window
  // (enabled, drawn), the motor's state (navigation on, a recorded track being recorded) and its
  // commands (go to, follow, record, the export, which takes over both lists), the memory pools
  // (the save-as track copy, the export's lists; null when the pools have none).
  void (*T_MENU_vUpdateActivateMenu)(ACTIVE_MENU activeMenu);
  void (*T_CHART_vEnableChartInPopupWindow)(BOOLEAN bEnable);
  void (*T_CHART_vDrawChartInPopupWindow)(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec,
                                          POINT* pChartCenterPosition, U16* pTwrItemsToShow);
  BOOLEAN (*U_NAV_VECTRO_bIsVectroNavigationEnabled)(void);
  BOOLEAN (*T_VECTRO_bIsRoveloRecordActive)(void);
  void (*U_VECTRO_vGotoWaypoint)(U32 u32WayptIndex, BOOLEAN bKeepfix);
  void (*U_VECTRO_vRecord)(BOOLEAN bStart);
  void (*U_VECTRO_vExportToVectro)(U16 nNumberWaypoints, U16* paWayptIndexList, U16 nNumberRovelos,
                                   U16* paRoveloIndexList);
  void* (*H_MEMORY_pvMallocNoWait)(U32 u32Size);
  void (*H_MEMORY_vFree)(void* pMemory);
  // The card exchange (store/t_nav_data; its box, layer, keys and redraws are the members above):
  // the waits of an import, a new recorded track's unique id, the card folder made ("/mnt/mmc<n>/
  // TOLVIN", freed by the caller) and a card's root.
  void (*L_CLOCK_Sleep)(U32 ticks);
  void (*U_VECTRO_COMMON_vGenerateRoveloUID)(ROVELO* pRovelo);
  char* (*T_MMC_pcDeviceMakeDirectory)(char** pcDirList, U32* pu32SizeList);
  char* (*U_FILE_psCreateDeviceName)(const char* psDevice, int numUnit);
  // The chart task's lake lists (type 0 the lake-chart card, 1 the prediction card): the edit
  // dialogs' lake selection and the chart's "Lake List".
  U32 (*U_CHART_GENERIC_nLakeListGetNumberOfRecords)(U32 u32Type);
  BOOLEAN (*U_CHART_GENERIC_bLakeListIsRecordValid)(U32 u32Index, U32 u32Type);
  const char* (*U_CHART_GENERIC_pcLakeListGetName)(U32 u32Index, U32 u32Type);
  BOOLEAN (*U_CHART_GENERIC_bLakeListIsHiDef)(U32 u32Index);
  const char* (*U_CHART_GENERIC_pcLakeListGetInfo1)(U32 u32Index);
  const char* (*U_CHART_GENERIC_pcLakeListGetInfo2)(U32 u32Index);
  double (*U_CHART_GENERIC_dLakeListGetLatitude)(U32 u32Index);
  double (*U_CHART_GENERIC_dLakeListGetLongitude)(U32 u32Index);
  S32 (*U_CHART_GENERIC_s32LakeListGetChartScale)(U32 u32Index);
  // The chart's prediction lakes (t_nav_lakes): the prediction search's loaded lake and its name,
  // the lake's index in the card's list (-1: none), the prediction menu of a lake.
  BOOLEAN (*Sfs_IsLakeLoaded)(void);
  void (*vGetSfsStatus)(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                        U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage,
                        S32* s32TotalResult);
  S32 (*U_SFS_s32ExistingLakeIndex)(const char* pcText, S32 s32Index);
  void (*T_BITEPLANNER_vSetupBiteplannerMenu)(S32 s32LakeIndex);
  // The cursor and the marks (t_nav_cursor, t_nav_mark): the sonar history's and the radar's
  // cursor views, the sweep view, the chart source, the chart re-render, the motor known before
  // and its Mark menu.
  BOOLEAN (*T_N_HISTORY_bIsMyCursorView)(S32 s32View, S32 s32Split);
  BOOLEAN (*T_RADAR_bIsMyRadarView)(S32 s32View, S32 s32Split);
  BOOLEAN (*T_INFO_bIsMssView)(void);
  BOOLEAN (*U_CHART_GENERIC_bIsChartShoalcraft)(void);
  void (*T_CHART_vReRenderAll)(void);
  BOOLEAN (*U_NAV_VECTRO_bIsVectroConnectedBefore)(void);
  BOOLEAN (*T_VECTRO_bRegisterVectroMarkMenu)(void);
  // The trolling-motor side (motor/): the motor task's commands, the lake-chart library's
  // contour picks, the live chart's contour sections, the chart task's motor path (its re-render
  // above).
  void (*U_VECTRO_vFollowContour)(POINT* pPoints, int nPoints, char* pcText);
  void (*U_VECTRO_vExtendFTContour)(POINT* pPoints, int nPoints);
  void (*U_VECTRO_vOffsetFTContour)(POINT* pPoints, int nPoints);
  void (*U_VECTRO_vAdjustAutoPilot)(U32 u32Heading);
  void (*U_VECTRO_vStopGoto)(void);
  U32 (*T_VECTRO_vGetRoveloTargetIndex)(void);
  void (*T_VECTRO_vSendPatternModeData)(void);
  // The contour text the motor shows ("%d feet").
  void (*U_VECTRO_vUpdateContourStr)(const char* pcText);
  // The lake-chart library: a new context for a request, its points and depths (tenths of feet).
  void* (*QSVVectroRequestTrack)(void* pContext, int nRequest, double dLon, double dLat, double d1, double d2,
                                 double dOffset, int nLimit, int n0, int n1);
  int (*GetFTCTrack)(void* pContext, POINT* pPoints, int nMax);
  int (*GetFTCTrackDepths)(void* pContext, int* pnDepths, int nMax);
  void (*QSVVectroClear)(void* pContext);
  void (*QSVVectroEnableSelectedContourHighlight)(void* pContext, U32 u32Colour, int nWidth);
  // Selection-image mode: the next render draws the pick's two directions in the two colours
  // (bytes red, green, blue, 0).
  void (*QSVVectroEnableSelectionImage)(void* pContext, const U8* pu8Side1, const U8* pu8Side2, int n1, int n2);
  void (*T_CHART_vSetVectroPath)(const char* pcPath);
  // The live chart: move or extend the section in use, its trace and the minimum depth.
  BOOLEAN (*U_LIVEMAPPER_bUpdateFTCContourSeg)(S32 s32Section, S32 s32Direction, float fOffset);
  BOOLEAN (*U_LIVEMAPPER_bExtendFTCContourSeg)(double dLat, double dLon, S32 s32Section, float fOffset,
                                                float fInterval);
  const ZrShmFTCResult_Struct* (*U_LIVEMAPPER_pGetFTCResult)(void);
  BOOLEAN (*U_MAPGENERATOR_bGetFtcMinimumDepth)(double* pdDepth);
  // Recorded tracks at the cursor: the motor's copy, following, the distance check.
  void (*U_VECTRO_vDeleteRovelo)(U32 u32Rovelo);
  void (*U_VECTRO_vFollowRovelo)(U32 u32Rovelo, BOOLEAN bToStart);
  BOOLEAN (*U_NAV_VECTRO_bIsRoveloCloseForVectroNav)(U32 u32Rovelo);
  // The overlays (overlay/, the radar overlays of motor/): the NMEA task's AIS targets by index
  // (FALSE past the last), the 3D chart's last frame (its view context and renderer state; FALSE
  // without a valid one) and its projection of a point relative to the frame's centre (the 3D
  // view outline).
  BOOLEAN (*T_NMEA_bScanAisPoints)(S32 index, ais_DeviceInfo** ppVessel);
  BOOLEAN (*T_CHART_3D_bGetCopyOfActiveNVIAndDisplay)(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay);
  void (*T_CHART_3D_vProjectPoint)(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                                   tsDisplay* pDisplay);
  // The navigation task (task/; its clicks, keys, layers, questions, menus closed, go-to and stop
  // are the members above): its timers and tabs, the network mailbox once the interface has an
  // address, the flash wipe's end (the task ended, the others shut down, the process ended), the
  // error and reset of a failed start, the free-running clock (milliseconds), a question box
  // taken away, the view and split in use, the background layer, the motor's route commands, and
  // the contour pick's live-chart trace and lake-chart context.
  TIMER_INFO* (*L_TIMER_Start)(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema);
  BOOLEAN (*U_MENU_bRegisterTab)(DB_TEXT_TABLE pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                                 MENU_USER_LEVEL userLevel);
  BOOLEAN (*T_ETHERNET_bIsAddressReady)(void);
  BOOLEAN (*U_GMSG_bRegisterMailbox)(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo,
                                     U16 u16Port);
  ERC (*L_TASK_Terminate)(TASK id);
  ERC (*U_SHUTDOWN_vShutdown)(const FOURCHARID* pKeepAlive);
  void (*lm_exit)(const char* file, int line, int status);
  void (*ERROR_error)(const char* file, int line, const char* description);
  void (*U_RESET_vReset)(BOOLEAN bUpload, BOOLEAN bBootROM);
  S64 (*lm_gettime)(struct timeval* tv);
  void (*T_MESSAGEBOX_vRemoveAllMatching)(const char* pStatement);
  LAYER_ID (*U_VIEW_eCurrentView)(void);
  SPLIT_WINDOW_TYPE (*U_VIEW_eCurrentSplit)(void);
  void (*T_VIEW_vSetBackgroundLayer)(LAYER_ID layer);
  void (*U_VECTRO_vSendCommandOneParam)(U32 u32Command, U32 u32Parameter);
  void (*U_VECTRO_vSkipNextRoutePt)(void);
  void (*U_VECTRO_vFollowRoute)(U32 u32Route, BOOLEAN bToStart);
  void (*U_VECTRO_vFollowRouteFromPt)(U32 u32Route, U32 u32Point, BOOLEAN bToStart);
  void (*U_VECTRO_vReverseRoute)(void);
  S32 (*U_LIVEMAPPER_s32GetFTCContour)(double dLat, double dLon, float fInterval, S32 s32Mode, S32 s32MinRange);
  void* (*U_CHART_GENERIC_vQSVPilotInit)(double dLat, double dLon, S32 s32Points, double dSpacing, char* pcText,
                                         int* pnDepth, int anAzimuth[2], int anDeeper[2], int anUserPicked[2]);
  // The navigation store (store/; a recorded track's unique id is the member above): the motor
  // told to follow a back-track just made.
  void (*U_VECTRO_vFollowBackTrack)(U16 u16RoveloIndex);
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void NAV_vSetSeams(const NAV_SEAMS* pSeams);
// The table in force, or nullptr.
const NAV_SEAMS* NAV_pSeams(void);
// The one calling form: NAV_SEAM(HOST_CMD_iRun)(argv).
#define NAV_SEAM(name) ((NAV_pSeams() != nullptr && NAV_pSeams()->name != nullptr) ? NAV_pSeams()->name : ::name)
