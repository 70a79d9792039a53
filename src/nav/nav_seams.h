// What the navigation area calls in other areas through a table, so that its tests can answer
// for the neighbours: the host's command runner of the clock setters, the trolling motor's
// answers of the info boxes and its delete-all, the live-charting task's tiles and overlay
// rasters, the network message service and interface address of waypoint sharing, the cards and
// pictures of the chart information, the cards and the live-charting and prediction neighbours
// of the live chart's menus. Every other call of the area, and every call between its own files,
// is a plain call.
#pragma once

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/u_vectro.h"
#include "base/types.h"
#include "board/devices/h_display.h"
#include "board/host/hostcmd.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_sfs.h"
#include "core/net/gsocket.h"
#include "core/net/u_gmsg.h"
#include "core/store/fs_utils.h"
#include "gfx/raster/g_buffers.h"
#include "livemap/smx_overlay.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/u_socialdatamng.h"
#include "nav/task/t_nav_services.h"  // the live-charting task's card messages, the prediction menu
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
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void NAV_vSetSeams(const NAV_SEAMS* pSeams);
// The table in force, or nullptr.
const NAV_SEAMS* NAV_pSeams(void);
// The one calling form: NAV_SEAM(HOST_CMD_iRun)(argv).
#define NAV_SEAM(name) ((NAV_pSeams() != nullptr && NAV_pSeams()->name != nullptr) ? NAV_pSeams()->name : ::name)
