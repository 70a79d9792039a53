// The trolling-motor link task ("VECTROTASK", task 62, mailbox M_VECTRO 70, item "TIP2"): it
// advertises the unit to the motor by SLP, serves the motor's message class 28 on TCP 50944,
// tells when a motor is found or lost, answers the motor's challenge, mirrors the motor's
// status into items, keeps the shared settings in step, and turns the requests of other tasks
// (CMD_ID_VECTRO, u_vectro) into motor commands. Every handler runs on the task's thread; the
// getters are read from other threads without a lock.
#pragma once

#include "accessories/motor/vectro_msgs.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "core/net/gmsg.h"
#include "core/service/l_mbox.h"

// ---- the task ----
void T_VECTRO_vMain(void);
// The task's steps, run by its entry and by tests: the start (items, subscriptions, keys), one
// mailbox message (freed here), one one-second tick, one expiry of the steer/trim repeat.
void T_VECTRO_vStart(void);
void T_VECTRO_vHandleMessage(void* pMessage);
void T_VECTRO_vTick(void);
void T_VECTRO_vContinueTick(void);
// Back to the state before the start (tests).
void T_VECTRO_vReset(void);

void T_VECTRO_vSetDefaults(BOOLEAN bForceFactoryDefaults);
void T_VECTRO_vHandleUnitFound(BOOLEAN bFound);
BOOLEAN T_VECTRO_bCheckNavAllowed(void);
void T_VECTRO_vSetPropLockout(BOOLEAN bLockout);
void T_VECTRO_vSetCmdLockout(BOOLEAN bLockout);
void T_VECTRO_vForceDisconnect(void);
void T_VECTRO_vTurnOffVectro(void);
void T_VECTRO_vRegisterVectroService(void);

// ---- handlers of the class ----
#define VECTRO_HANDLER(name) BOOLEAN name(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2)
VECTRO_HANDLER(T_VECTRO_bGmsgStatus);
VECTRO_HANDLER(T_VECTRO_bGmsgAck);
VECTRO_HANDLER(T_VECTRO_bGmsgVectroRegister);
VECTRO_HANDLER(T_VECTRO_bGmsgSwUpdate);
VECTRO_HANDLER(T_VECTRO_bGmsgAuthenticate);
VECTRO_HANDLER(T_VECTRO_bGmsgStatusReport);
VECTRO_HANDLER(T_VECTRO_bGmsgExtStatus);
VECTRO_HANDLER(T_VECTRO_bGmsgStatusChange);
VECTRO_HANDLER(T_VECTRO_bGmsgOpStatus);
VECTRO_HANDLER(T_VECTRO_bGmsgGpsData);
VECTRO_HANDLER(T_VECTRO_bGmsgHdgData);
VECTRO_HANDLER(T_VECTRO_bGmsgPatternMode);
VECTRO_HANDLER(T_VECTRO_bGmsgScreenshot);
VECTRO_HANDLER(T_VECTRO_bGmsgCommand);
VECTRO_HANDLER(T_VECTRO_bGmsgConfigItem);
VECTRO_HANDLER(T_VECTRO_bGmsgConfigList);
VECTRO_HANDLER(T_VECTRO_bGmsgStartupConfigAck);
VECTRO_HANDLER(T_VECTRO_bGmsgStartupMotorInit);
// The navigation-data exchange of the motor (built with the exchange of waypoints, tracks and
// routes).
VECTRO_HANDLER(T_VECTRO_bGmsgStoreRovelo);
VECTRO_HANDLER(T_VECTRO_vPresetData);
VECTRO_HANDLER(T_VECTRO_bGmsgQueryRovelos);
VECTRO_HANDLER(T_VECTRO_bGmsgGetRoveloData);
VECTRO_HANDLER(T_VECTRO_bGmsgFollowRovelo);
VECTRO_HANDLER(T_VECTRO_bGmsgFollowRoveloAck);
VECTRO_HANDLER(T_VECTRO_bGmsgRecordRovelo);
VECTRO_HANDLER(T_VECTRO_bGmsgUploadRovelo);
VECTRO_HANDLER(T_VECTRO_bGmsgDeleteRovelo);
VECTRO_HANDLER(T_VECTRO_bGmsgMarkMultiple);
VECTRO_HANDLER(T_VECTRO_bGmsgStoreWaypoint);
VECTRO_HANDLER(T_VECTRO_bGmsgGoToWaypoint);
VECTRO_HANDLER(T_VECTRO_bGmsgQueryWaypoints);
VECTRO_HANDLER(T_VECTRO_bGmsgGetWaypoints);
VECTRO_HANDLER(T_VECTRO_bGmsgStartKeepfix);
VECTRO_HANDLER(T_VECTRO_bGmsgGoToKeepfix);
VECTRO_HANDLER(T_VECTRO_bGmsgUploadWaypoint);
VECTRO_HANDLER(T_VECTRO_bGmsgGetWaypointData);
VECTRO_HANDLER(T_VECTRO_bGmsgDeleteWaypoint);
VECTRO_HANDLER(T_VECTRO_bGmsgUpdateWaypoint);
VECTRO_HANDLER(T_VECTRO_bGmsgFollowRoute);
VECTRO_HANDLER(T_VECTRO_bGmsgUpdateRoute);
VECTRO_HANDLER(T_VECTRO_bGmsgRouteAdd);
VECTRO_HANDLER(T_VECTRO_bGmsgFollowContour);
VECTRO_HANDLER(T_VECTRO_bGmsgUpdateContour);
VECTRO_HANDLER(T_VECTRO_bGmsgNameChange);
#undef VECTRO_HANDLER

// ---- status (t_vectro_status) ----
void T_VECTRO_vStatusChange(VECTRO_STATUS_CHANGE eStatusEnum, U16 u16StatusParam);
void T_VECTRO_vDisplayMessage(VECTRO_DISPLAY_MESSAGES eMessage);
void T_VECTRO_vSendMessageBoxResponseSpeedClear(void);
void T_VECTRO_vSendMessageBoxResponseSpeedDeploy(void);
void T_VECTRO_vSendMessageBoxResponseFailClear(void);
void T_VECTRO_vSendMessageBoxResponseSpeed2Clear(void);
void T_VECTRO_vSendMessageBoxResponseSpeed2Deploy(void);
void T_VECTRO_vSendMessageBoxResponseFail2Clear(void);
// The status report's answer word from "IDEP" and "ITMP" (connected or starting up).
U32 T_VECTRO_u32StatusReplyWord(void);

BOOLEAN T_VECTRO_bIsVectroNavigating(void);
BOOLEAN T_VECTRO_bIsAutoPilotNavigating(void);
BOOLEAN T_VECTRO_bIsRoveloRecordActive(void);
BOOLEAN T_VECTRO_bIsNavigationPaused(void);
BOOLEAN T_VECTRO_bIsKeepfixActive(void);
U16 T_VECTRO_u16GetKeepfixIndex(void);
void T_VECTRO_vGetActiveStr(char* pBuffer);
void T_VECTRO_vGetRoveloEndPt(POINT* pPt);
void T_VECTRO_vGetRoveloStartPt(POINT* pPt);
void T_VECTRO_vGetRoveloOriginPt(POINT* pPt);
void T_VECTRO_vGetRoveloCurrentPt(POINT* pPt);
void T_VECTRO_vGetRoveloTargetPt(POINT* pPt);
U32 T_VECTRO_vGetRoveloTargetIndex(void);
// The target's index in the followed track (0xFFFF: none) and its point, read as one pair: a
// caller that needs both reads them here once, never through the two getters above.
struct VECTRO_TARGET {
  U16 u16Index;
  POINT tPt;
};
VECTRO_TARGET T_VECTRO_tGetRoveloTarget(void);
U32 T_VECTRO_u32GetRoveloTotalDistFt(void);
U32 T_VECTRO_u32GetRoveloTravelDistFt(void);
U32 T_VECTRO_u32GetVectroRemainDistFt(void);
U32 T_VECTRO_u32GetVectroBearingDeg(void);
U16 T_VECTRO_u16GetVersion(void);
U16 T_VECTRO_u16GetRemoteSwVersion(void);
// The link runs the built-in simulated motor (any thread): it reports versions but takes no
// software update.
BOOLEAN T_VECTRO_bIsSimulated(void);
BOOLEAN T_VECTRO_bGetSaveKeepfix(void);
BOOLEAN T_VECTRO_bGetSaveWptAtCircle(void);
BOOLEAN T_VECTRO_bBackTrack(void);

// ---- commands (t_vectro_cmd) ----
// The request of another task (CMD_ID_VECTRO).
struct VECTRO_DATA_MSG {
  GENERIC_MESSAGE msg;
  VECTRO_CMD eVectroCmd;
  U32 u32flags;
  U32 u32ItemIndex;
  U32 u32SubIndex;
  void* pMsgData;  // a pool block, or null
};
struct QZ_MULTIPOINT_DATA {
  U16 nWayptCount;
  U16 nWayptSent;
  U16* paWayptList;
  U16 nRoveloCount;
  U16 nRoveloSent;
  U16* paRoveloList;
};
enum RECORD_CONFIRM_OPTIONS : U32 {
  POSTREC_JUST_CONFIRM = 0, POSTREC_START_BACKTRACK = 1, POSTREC_GOTO_WAYPOINT = 2, POSTREC_GOTO_ROVELO = 3,
  POSTREC_TRAVEL_ROUTE = 4, POSTREC_START_FTC = 5,
};
void T_VECTRO_vHandleVECTROcmd(VECTRO_DATA_MSG* pMsg);
void T_VECTRO_vSendGmsgRequest(U32 eMsgID, const G_DATA_TYPE* pDataType, void* pMsg);
void T_VECTRO_vSendGmsgCmd(VECTRO_CMD eCmd, U32 u32Param1, U32 u32Param2);
void T_VECTRO_vSendGmsgCmdNoParam(VECTRO_CMD eCmd);
void T_VECTRO_vSetPropState(BOOLEAN bOn);
void T_VECTRO_vSetPropThrust(U32 u32Thrust);
void T_VECTRO_vEraseVectroData(void);
void T_VECTRO_vSetActiveStr(const char* pacNewStr);
void T_VECTRO_vRecordConfirmation(RECORD_CONFIRM_OPTIONS ePostConfirm, BOOLEAN bStopRecord);
void T_VECTRO_vStartAutoPilot(void* pArg);
BOOLEAN T_VECTRO_bStartAutoPilot(void* pArg);
BOOLEAN T_VECTRO_bResumeNavigation(void* pArg);
void T_VECTRO_vResumeNavigation(void* pArg);
void T_VECTRO_vStartKeepfix(void* pArg);
void T_VECTRO_vReverseNavigation(void* pArg);
void T_VECTRO_vDeployMotor(void* pArg);
void T_VECTRO_vStowMotor(void* pArg);
void T_VECTRO_vPauseMotor(void* pArg);
void T_VECTRO_vSetSteerContinue(BOOLEAN bVal, QZ_STEER_CMDS eSteerCmd);
void T_VECTRO_vSetTrimContinue(BOOLEAN bVal);
BOOLEAN T_VECTRO_bTrimUp(void);
BOOLEAN T_VECTRO_bTrimDown(void);

// ---- settings (t_vectro_config) ----
void T_VECTRO_vSetConfigItem(FOURCHARID tFcid, U32 u32NewValu);
void T_VECTRO_vVectroConfigSync(void);
// An id the motor may write ("T" and "C" items are the tasks' and the run state's).
BOOLEAN T_VECTRO_bItemWritable(FOURCHARID tFcid);

// ---- the motor's menus (t_vectro_menus) ----
void T_VECTRO_vRegister_Cancel_Nav(BOOLEAN bActive);
void T_VECTRO_vUpdateVectroMenus(BOOLEAN bRemove);
BOOLEAN T_VECTRO_bRegisterVectroMarkMenu(void);
// The motor's entries of a Go To floating menu (added while a motor is linked), and their removal.
void T_VECTRO_vRegisterVectroGoToMenu(DB_TEXT_TABLE pMenuTitle, BOOLEAN bActiveCursor);
void T_VECTRO_vRemoveVectroGoToMenu(DB_TEXT_TABLE pMenuTitle);
void T_VECTRO_vRegisterGoTo_Route_Keepfix(void);
void T_VECTRO_vRegisterVectroGoTo_RouteMenu(BOOLEAN bRemove);
// Appends the route menu's entries that apply now to the caller's list (the count grows).
void T_VECTRO_vActivateVectroGoTo_RouteMenu(DB_TEXT_TABLE* pAvailableInfo, U8* pu8MenuCount);

// ---- what tests look at ----
struct VECTRO_LINK_VIEW {
  BOOLEAN bUnitFound, bStartUp, bNavAllowed, bNavEnabled, bFirstTimeFound, bPreviouslyFound, bServiceRegistered;
  BOOLEAN bInPropLockout, bInCmdLockout, bNavSyncRequested, bVectroCompassData, bVectroGpsSharing;
  BOOLEAN bSendSteerContinue, bSendTrimContinue, bContinueTimer;
  U32 u32RegisteredIP, u32TimeoutCounter, u32HeadingTimeout, u32VectroVersion, u32SupportedFeatures;
  U32 eVectroGpsPriority, u32CruiseControlTargetSpeed, u32ActiveMode, eSteerCmd, eRecordConfirmation;
  U8 u8PropThrust, u8TrimPosition, u8AllUpTrimPos;
  S32 s32MotorHeading;
  GMSG_ADDRESS sVectroAddress;
  U32 u32ScreenshotLength, u32ScreenshotReceived;
  BOOLEAN bScreenshotBuffer;
};
void T_VECTRO_vView(VECTRO_LINK_VIEW* pView);
// Sets the trim positions (the motor simulator's table sets them in a full build).
void T_VECTRO_vTestSetTrim(U8 u8Trim, U8 u8AllUp);
void T_VECTRO_vTestSetRecording(BOOLEAN bRecording);
