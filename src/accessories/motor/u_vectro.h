// The client calls of the trolling-motor link: every call (but the contour name) packs one
// request (VECTRO_DATA_MSG, CMD_ID_VECTRO) and posts it to M_VECTRO at priority 3; the link
// task carries it out on its own thread. Data blocks travel as fresh pool blocks that the link
// task frees (or keeps for a transfer); the index lists of the export and the multiple delete
// are handed over, not copied.
#pragma once

#include "accessories/motor/vectro_msgs.h"
#include "base/types.h"

void U_VECTRO_vGotoWaypoint(U32 u32WayptIndex, BOOLEAN bKeepfix);
void U_VECTRO_vFollowRovelo(U32 u32RoveloIndex, BOOLEAN bToStart);
void U_VECTRO_vFollowRoute(U32 u32RouteIndex, BOOLEAN bToStart);
void U_VECTRO_vFollowRouteFromPt(U32 u32RouteIndex, U32 u32PointIndex, BOOLEAN bToStart);
void U_VECTRO_vSkipNextRoutePt(void);
void U_VECTRO_vFollowContour(POINT* paFTCpoints, int nNumberPts, char* pacName);
void U_VECTRO_vExtendFTContour(POINT* paFTCpoints, int nNumberPts);
void U_VECTRO_vOffsetFTContour(POINT* paFTCpoints, int nNumberPts);
void U_VECTRO_vFollowBackTrack(U16 u16RoveloIndex);
void U_VECTRO_vReverseRoute(void);
void U_VECTRO_vStopGoto(void);
void U_VECTRO_vRecord(BOOLEAN bStart);
void U_VECTRO_vStopKeepfix(void);
void U_VECTRO_vAdjustAutoPilot(U32 u32NewHeading);
void U_VECTRO_vExportToVectro(U16 nNumberWaypoints, U16* paWayptIndexList, U16 nNumberRovelos, U16* paRoveloIndexList);
void U_VECTRO_vDeleteAllTWR(void);
// The navigation store's callers name the record by its index; the request carries a copy.
void U_VECTRO_vDeleteWaypoint(U32 u32Slot);
void U_VECTRO_vDeleteRovelo(U32 u32Rovelo);
void U_VECTRO_vDeleteWptsRovelos(U32 nNumberWaypoints, U16* paWayptIndexList, U32 nNumberRovelos,
                                 U16* paRoveloIndexList);
BOOLEAN U_VECTRO_bRequestSwUpdate(U32 u32Model, U32 u32Port);
void U_VECTRO_vQuerySoftwareVersions(BOOLEAN bCtlr, BOOLEAN bRmt);
void U_VECTRO_vSendCommandNoParam(VECTRO_CMD eCmdToSend);
void U_VECTRO_vSendCommandOneParam(U32 eCmdToSend, U32 u32OneParam);
void U_VECTRO_vStowMotor(void);
void U_VECTRO_vDeployMotor(void);
void U_VECTRO_vPauseMotor(void);
void U_VECTRO_vUpdateContourStr(const char* pacNewName);

// Hand controls.
void U_VECTRO_vSendSteerLeft(void);
void U_VECTRO_vSendSteerRight(void);
void U_VECTRO_vSendSteerContinue(void);
void U_VECTRO_vSendSteerStop(void);
void U_VECTRO_vSendTrimUp(void);
void U_VECTRO_vSendTrimDown(void);
void U_VECTRO_vSendTrimContinue(void);
void U_VECTRO_vSendTrimStop(void);
void U_VECTRO_vSendHighSpeedBypassSetting(void);
void U_VECTRO_vSendJogForward(void);
void U_VECTRO_vSendJogBack(void);
void U_VECTRO_vSendJogLeft(void);
void U_VECTRO_vSendJogRight(void);
