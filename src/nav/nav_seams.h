// What the navigation area calls in other areas through a table, so that its tests can answer
// for the neighbours: the host's command runner of the clock setters, the trolling motor's
// answers of the info boxes, the live-charting task's tiles and overlay rasters, the network
// message service of waypoint sharing. Every other call of the area, and every call between its
// own files, is a plain call.
#pragma once

#include "accessories/motor/t_vectro.h"
#include "base/types.h"
#include "board/host/hostcmd.h"
#include "core/net/u_gmsg.h"
#include "livemap/smx_overlay.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/u_socialdatamng.h"

struct NAV_SEAMS {
  // The host's command runner (the clock setters of gtime).
  int (*HOST_CMD_iRun)(const char* const argv[]);
  // The trolling motor's answers (the info boxes).
  void (*T_VECTRO_vGetActiveStr)(char* pBuffer);
  U16 (*T_VECTRO_u16GetKeepfixIndex)(void);
  BOOLEAN (*T_VECTRO_bIsNavigationPaused)(void);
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
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void NAV_vSetSeams(const NAV_SEAMS* pSeams);
// The table in force, or nullptr.
const NAV_SEAMS* NAV_pSeams(void);
// The one calling form: NAV_SEAM(HOST_CMD_iRun)(argv).
#define NAV_SEAM(name) ((NAV_pSeams() != nullptr && NAV_pSeams()->name != nullptr) ? NAV_pSeams()->name : ::name)
