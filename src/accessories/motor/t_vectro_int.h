// The link task's state, shared by its modules (t_vectro, t_vectro_status, t_vectro_cmd,
// t_vectro_config). Written on the task's thread; the getters read single fields elsewhere.
#pragma once

#include <atomic>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_seams.h"
#include "core/store/h_database.h"

struct VECTRO_LINK {
  // the link (t_vectro)
  BOOLEAN bUnitFound, bSimulatedVectro, bPreviouslyFound, bFirstTimeFound, bStartUp;
  BOOLEAN bNavEnabled, bNavAllowed, bNavSyncRequested, bInPropLockout, bInCmdLockout;
  GMSG_ADDRESS sVectroAddress;
  BOOLEAN bServiceRegistered;
  U32 u32RegisteredIP;
  U32 u32TimeoutCounter, u32HeadingTimeout;
  BOOLEAN bVectroCompassData;
  U16 u16VectroSwVersion, u16RemoteSwVersion;
  U32 u32VectroVersion, u32SupportedFeatures;
  BOOLEAN bVectroGpsSharing;
  U32 eVectroGpsPriority;
  U32 u32GpsFix;
  U32 eMotorType, eMotorState, eShaftLength;
  U8 u8TrimPosition, u8AllUpTrimPos, u8LockoutTrimPos;
  U32 u32SystemState;
  U32 eArrivalMode;
  BOOLEAN bAutoPropOn, bCruiseControlActive, bHighSpeedBypassActive;
  U32 u32CruiseControlTargetSpeed;
  U8 u8PropThrust;
  S32 s32MotorHeading;
  BOOLEAN bCursorActive, bRegisterBackTrack, bMarkKeepfixMenu, bBackTrackAllowed;
  // status (t_vectro_status): written by the link task (the simulated motor's too), read by the
  // menu, message-box and remote actions on their own threads, so each is atomic.
  std::atomic<BOOLEAN> bNavigationActive, bNavigationPaused, bKeepfixActive, bPlayBackActive, bRouteActive,
      bFTContourActive;
  std::atomic<BOOLEAN> bRecordActive, bAutoPilotActive;
  std::atomic<U32> eActiveMode;
  U16 u16StatusParam;
  U32 u32ActiveStartTime;
  POINT tNavOriginPt, tRoveloStartPt, tRoveloCurrentPt, tRoveloTargetPt, tRoveloEndPt, tRoveloFirstPt, tRoveloLastPt;
  U16 u16RoveloTargetIndex;
  U32 u32TotalDist, u32DistTraveled, u32DistRemaining, u32Bearing, u32PercentStored;
  U16 u16LastSavedWaypt, u16TempWaypt;
  char acActiveNameStr[VECTRO_NAME_CHARS];
  BOOLEAN bSaveKeepfix, bSaveWptAtCircle, bRegisterReverseNavigation;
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
// Sets bSimulatedVectro and what T_VECTRO_bIsSimulated answers other tasks.
void T_VECTRO_vSetSimulated(BOOLEAN bSimulated);
const T_VECTRO_SEAMS& T_VECTRO_Seams(void);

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
