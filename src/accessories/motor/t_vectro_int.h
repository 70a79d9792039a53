// The link task's state, shared by its modules (t_vectro, t_vectro_status, t_vectro_cmd,
// t_vectro_config). Written on the task's thread only: another task's action is handed to the
// task (T_VECTRO_bPostAction) and played there. The fields other tasks read (the getters, the
// menus the navigation and menu tasks build, the remote's keys) are atomic.
#pragma once

#include <atomic>

#include "accessories/motor/t_vectro.h"
#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"

struct VECTRO_LINK {
  // the link (t_vectro)
  std::atomic<BOOLEAN> bUnitFound;
  BOOLEAN bSimulatedVectro;
  std::atomic<BOOLEAN> bPreviouslyFound;
  BOOLEAN bFirstTimeFound, bStartUp;
  BOOLEAN bNavEnabled;
  std::atomic<BOOLEAN> bNavAllowed;
  BOOLEAN bNavSyncRequested, bInPropLockout, bInCmdLockout;
  GMSG_ADDRESS sVectroAddress;
  BOOLEAN bServiceRegistered;
  U32 u32RegisteredIP;
  U32 u32TimeoutCounter, u32HeadingTimeout;
  BOOLEAN bVectroCompassData;
  std::atomic<U16> u16VectroSwVersion, u16RemoteSwVersion;
  std::atomic<U32> u32VectroVersion;
  U32 u32SupportedFeatures;
  BOOLEAN bVectroGpsSharing;
  U32 eVectroGpsPriority;
  U32 u32GpsFix;
  U32 eMotorType, eMotorState, eShaftLength;
  std::atomic<U8> u8TrimPosition, u8AllUpTrimPos;  // read by the remote's trim keys
  U8 u8LockoutTrimPos;
  U32 u32SystemState;
  U32 eArrivalMode;
  BOOLEAN bAutoPropOn, bCruiseControlActive, bHighSpeedBypassActive;
  U32 u32CruiseControlTargetSpeed;
  U8 u8PropThrust;
  S32 s32MotorHeading;
  std::atomic<BOOLEAN> bCursorActive, bRegisterBackTrack, bMarkKeepfixMenu;
  BOOLEAN bBackTrackAllowed;
  // status (t_vectro_status): written by the link task (the simulated motor's too), read by the
  // menu, message-box and remote actions on their own threads, so each is atomic.
  std::atomic<BOOLEAN> bNavigationActive, bNavigationPaused, bKeepfixActive, bPlayBackActive, bRouteActive,
      bFTContourActive;
  std::atomic<BOOLEAN> bRecordActive, bAutoPilotActive;
  std::atomic<U32> eActiveMode;
  U16 u16StatusParam;
  U32 u32ActiveStartTime;
  // Read by the navigation, overlay and info-box tasks: each point whole. The target (its index
  // and point, one pair) is kept apart: T_VECTRO_vSetTarget, T_VECTRO_tGetRoveloTarget.
  std::atomic<POINT> tNavOriginPt, tRoveloStartPt, tRoveloCurrentPt, tRoveloEndPt, tRoveloFirstPt, tRoveloLastPt;
  std::atomic<U32> u32TotalDist, u32DistTraveled, u32DistRemaining, u32Bearing;
  U32 u32PercentStored;
  std::atomic<U16> u16LastSavedWaypt;
  U16 u16TempWaypt;
  char acActiveNameStr[VECTRO_NAME_CHARS];  // under its own lock: T_VECTRO_vPutActiveName, T_VECTRO_vGetActiveStr
  std::atomic<BOOLEAN> bSaveKeepfix, bSaveWptAtCircle, bRegisterReverseNavigation;
  U32 u32ResumeHeading;
  BOOLEAN bFTCinitiator, bExtendInProgress, bPreloadActive;
  // navigation modes and exchange (t_vectro_modes, t_vectro_navdata)
  U16 u16ActiveRouteNdx;  // stored route in travel; 0xFFFF: the navigation task's current route
  BOOLEAN bRouteIsTemporary, bRouteFromUnified, bUploadActive;
  U8 u8KeepfixIconRestore;    // 0, or 1 + the icon a hold point had before icon 71
  U8 u8KeepfixStatusRestore;  // 0, or the kind (2) a hold point had before the hold
  // the screenshot in transfer
  U8* pu8Screenshot;
  U32 u32ScreenshotLength, u32ScreenshotReceived;
  // commands (t_vectro_cmd)
  QZ_MULTIPOINT_DATA* pMultiPoint;
  BOOLEAN bMultiDelete;
  U32 eRecordConfirmation, u32ConfirmIndex, u32ConfirmSubIndex, u32ConfirmFlags;
  std::atomic<bool> bSendSteerContinue, bSendTrimContinue, bContinueTimer;
  std::atomic<U32> eSteerCmd;
  BOOLEAN bFFrecord;  // the unit records a track by itself
  U32 u32RoveloRecordCount;  // points of the unit's own recording
  ROVELO* pKeptContour;       // a contour request kept until the save-recording answer
};

VECTRO_LINK& T_VECTRO_Link(void);
// The link task's new target: its index in the followed track and its point, published as one
// pair (readers never see the index of one target with the point of another).
void T_VECTRO_vSetTarget(U16 u16Index, POINT tPt);
// A new point for the target of the same index (a route's next waypoint, a go-to's point).
void T_VECTRO_vSetTargetPt(POINT tPt);
// Sets bSimulatedVectro and what T_VECTRO_bIsSimulated answers other tasks.
void T_VECTRO_vSetSimulated(BOOLEAN bSimulated);

// Other tasks' actions on the link (the menus', the message boxes', the remotes' and the
// navigation task's): each is handed to the link task and played on its thread.
enum VECTRO_ACTION : U32 {
  VECTRO_ACTION_REMOTE_KEEPFIX,   // the wireless remote's hold key
  VECTRO_ACTION_CANCEL_NAV,       // "Cancel Navigation"
  VECTRO_ACTION_CANCEL_BY_STEER,  // steering ends the navigation
  VECTRO_ACTION_KEEPFIX_HERE,     // "Keepfix" "At Cursor"
  VECTRO_ACTION_MARK_KEEPFIX,     // the Mark menu's "Keepfix"
  VECTRO_ACTION_SAVE_KEEPFIX,     // "Save Keepfix"
  VECTRO_ACTION_START_KEEPFIX,    // "Keepfix At Vessel"
  VECTRO_ACTION_BACKTRACK,        // "BackTrack"
  VECTRO_ACTION_REVERSE,          // "Reverse Navigation"
  VECTRO_ACTION_RESUME,           // "Resume Navigation"
  VECTRO_ACTION_AUTOPILOT,        // "AutoPilot"
  VECTRO_ACTION_DEPLOY,           // "Deploy"
  VECTRO_ACTION_STOW,             // "Stow"
  VECTRO_ACTION_PAUSE,            // "Pause Ostrane"
  VECTRO_ACTION_START_RECORD,     // the Mark menu's "Record"
  VECTRO_ACTION_STOP_RECORD,      // the Mark menu's "Stop Recording"
  VECTRO_ACTION_SAVE_RECORDING,   // the record question's "Yes"
  VECTRO_ACTION_DISCARD_RECORDING,  // the record question's "No"
  VECTRO_ACTION_MESSAGE_ANSWER,   // a motor message box's button (argument: which)
  VECTRO_ACTION_PATTERN_DATA,     // the navigation task's pattern parameters
  VECTRO_ACTION_HOLD,             // the on-screen remote's "Keepfix"
  VECTRO_ACTION_COUNT
};
// The request command that carries an action to the link task (u32ItemIndex: the action,
// u32flags: its argument); beyond the motor's commands.
constexpr VECTRO_CMD VECTRO_CMD_ACTION = 0x10001;
// The request that sets the active name on the link task (pMsgData: the name, a pool block).
constexpr VECTRO_CMD VECTRO_CMD_ACTIVE_NAME = 0x10002;
// FALSE when the caller is the link task, or no link task runs (the caller plays the action at
// once); otherwise the action is posted to the link task (a block within a bounded wait: the
// caller may hold the menu's or a message box's lock; with none it is dropped with a log line)
// and TRUE is returned: the caller returns at once.
BOOLEAN T_VECTRO_bPostAction(VECTRO_ACTION eAction, U32 u32Arg = 0);
// The link task plays a posted action.
void T_VECTRO_vPlayAction(U32 eAction, U32 u32Arg);
// The active name (navigation task, link task) replaced whole under the name's lock; the
// first u32Bytes of pName up to its end, the rest zero (null: no name).
void T_VECTRO_vPutActiveName(const char* pName, U32 u32Bytes);
// A motor message box's answer as posted: the command in the high 16 bits, the message in the low.
void T_VECTRO_vAnswerMessage(U32 u32Answer);
// TRUE on a thread other than the running link task's.
BOOLEAN T_VECTRO_bOffLinkTask(void);

// Helpers of the modules.
U32 T_VECTRO_u32FetchU32(FOURCHARID id, U32 u32Default);
float T_VECTRO_fFetchFloat(FOURCHARID id, float fDefault, BOOLEAN* pbValid);
// Writes an item at priority 2 without the task receiving its own change notice.
void T_VECTRO_vWriteQuietU32(FOURCHARID id, U32 u32Value);
void T_VECTRO_vWriteQuietFloat(FOURCHARID id, float fValue);
// Replies to a message of the motor (to its source address with its token).
void T_VECTRO_vReply(GMSG_INFO* pMsgInfo, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData);
void T_VECTRO_vReplyAck(GMSG_INFO* pMsgInfo, U32 eMsgId, U32 u32Status);
// The items the task subscribes to for change notices.
void T_VECTRO_vSubscribe(FOURCHARID id);
void T_VECTRO_vStatusReset(void);
void T_VECTRO_vCmdReset(void);

// A text table's entry in the text form the message box reads (16-bit in the 16-bit languages,
// as the link's language seam says). Every text the task hands the message box, or matches a
// box by, comes from here.
const char* T_VECTRO_pcBoxText(DB_TEXT_TABLE pTable);
// The record question: the box's title and statement, and the text that removes it.
extern const char* const Save_Current_Rovelo[DB_LANGUAGE_COUNT];

// The link's own modules that the task calls: its timers (t_vectro), the menus (t_vectro_menus),
// the navigation modes (t_vectro_modes), recording (t_vectro_record), the data exchange
// (t_vectro_query), the simulated motor (t_vectro_sim, t_vectro_simtick), the remote
// (t_vectro_remote) and the navigation's callbacks (u_nav_vectro).
void T_VECTRO_vStartTick(void);      // the one-second timer
void T_VECTRO_vStartContinue(void);  // the 250 ms steer/trim repeat (start or restart)
void T_VECTRO_vStopContinue(void);
void T_VECTRO_vSetupDynamicMenuItems(void);
// The link's own settings menus (t_vectro_menus): "Vectro Settings" under "Accessories" with
// "Vectro Navigation" and, while a motor is linked, "Auto upload Data"; "Arrival Mode" with its
// fourth choice only while a shallow-water anchor is installed.
void T_VECTRO_vRegisterSettingsMenus(BOOLEAN bLinked);
void T_VECTRO_vRemoveSettingsMenus(void);
void T_VECTRO_vRegisterArrivalMenu(BOOLEAN bWithAnchor);
void T_VECTRO_vCancelNavigationPause(void);
void T_VECTRO_vGotoWaypointIndex(U32 u32Index, U32 u32Flags);
void T_VECTRO_vGotoRoveloIndex(U32 u32Index, U32 u32Flags);
void T_VECTRO_vStartAutoUpload(void);
void T_VECTRO_vSetAllUpTrimPos(U32 u32Value);
void T_VECTRO_vStartSimulator(void);
void T_VECTRO_vRecord(U32 u32Flags);
void T_VECTRO_vCancelNavigationBySteering(void);
void T_VECTRO_vOfferCancelNavigation(BOOLEAN bOffer);
void T_VECTRO_REMOTE_vRoveloRecordMenu(BOOLEAN bShow, BOOLEAN bIdle);
void T_VECTRO_vRegister_FTContour_Quickreel(BOOLEAN bStart, BOOLEAN bStop);
void T_VECTRO_vSetupMotorStateMenus(void);
void T_VECTRO_vFreeSimulatedRovelo(void);
void T_VECTRO_vPresetDataNext(void);
void U_NAV_VECTRO_vRoveloNavEnded(void);
void U_NAV_VECTRO_vRoveloNavReversed(BOOLEAN bToStart, U16 u16Index);
void U_NAV_VECTRO_vOnFTCEnded(void);
void U_NAV_VECTRO_vRoveloRecordingEnded(void);
void U_NAV_VECTRO_vExtendFTC(void);
void U_NAV_VECTRO_vRoveloRecordPoint(POINT* pPoint);
