// The sonar history task ("HISTORYTASK", task 30, mailbox 31): builds the history windows,
// column stores and beam records, declares the sonar settings items, releases the process task
// (SEMA_TNHIST_WAIT) and then serves, on one thread, settings changes, keys on sonar views,
// its timers (transducer selection, the 360 pod) and redraw requests of the live strip. It
// never draws: the column adder runs on the process task's thread, the views on the view
// task's.
#pragma once

#include <atomic>

#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "base/layer_id.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

// ---- Neighbours of the history task: the windows, the transducer layer and the sonar menus
// Windows, ranges, colours and blending.
void vTriggerAllTotalScreenUpdate(void);
void vVerifyAndUpdateWindowSettings(LAYER_ID eLayer);
void vSetSplitSonarRange(void);
void vUpdateCursorDepthHorizScroll(void);
void vSelectPingMode(void);
void T_N_HISTORY_vUpdateAllViews(void);
void T_N_HISTORY_vSet2DColorTable(U32 u32Palette);
void T_N_HISTORY_vSetSonarColorTable(U32 u32Palette);
void T_N_HISTORY_vSetDIBeamBlend(void);
void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID eLayer);
// The transducer layer's enable calls.
void S_TRANSDUCER_vEnable(BOOLEAN bEnable);
void S_TRANSDUCER_v2DEnable(U32 u32Transducer);
void S_TRANSDUCER_vImagingEnable(U32 u32Transducer, U32 eSource);
void S_TRANSDUCER_vCompositeEnable(U32 u32Transducer, U32 u32Selection);
void S_TRANSDUCER_vOrbiviewEnable(U32 u32Transducer);
void S_TRANSDUCER_vComposite360Enable(U32 u32Transducer, U32 u32Selection);
// Menus of the sonar settings.
void vMenuSideScanRangeOffset(BOOLEAN bEnable);
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI);
void vMenuImagingAutoPingOff(BOOLEAN bEnable);
void vMenuSweepingSonarSettings(BOOLEAN bEnable);
void vMenuPPIDisplay(BOOLEAN bEnable);
void vHandlResetBottomAndShowCursorMenu(BOOLEAN bEnable);
// Keys, cursor and the imaging enhance dialogs.
void vHandleKeys(MSG_KEY_CHANGE* pKey);
void vCheckKeyRegistration(S32 s32View, S32 s32Split);
void vMakeCursorInactive(void);
void T_N_HISTORY_vDestroySiEnhanceDialog(void);
void T_N_HISTORY_vDestroyDiEnhanceDialog(void);
// The 360 pod: its reactions to settings changes (it ignores the items that are not its own)
// and to its timers.
void T_N_HISTORY_vPodNewData(const MESSAGE_NEW_DATA* pMsg);
void T_N_HISTORY_vPodTimer(SEMA sema);
// The ping task's side-range synchronisation.
BOOLEAN T_N_PING_bSyncLocalSideScanRange(void);
void T_N_PING_vResetLocalSideScanRangeCondVar(void);

// ---- The task
void T_N_HISTORY_vMain(void);
// The start without the loop (steps 1-10), one message, one semaphore: the entry uses them and
// tests drive the task through them on one thread.
void T_N_HISTORY_vStart(void);
// Names RES_S_INFO as the draw lock of every sonar pane and dialog draw (they read the windows'
// lay-out, SonarViewInfo and the copies, which the history task writes under it); the start
// does it first, before anything they read is written.
void T_N_HISTORY_vNameDrawLocks(void);
void T_N_HISTORY_vHandleMessage(void* pMessage);
void T_N_HISTORY_vHandleSemaphore(SEMA sema);
// The zero-terminated list the next pass waits on: the mailbox alone (sonar off and no network
// pings), SemaList (live strip shown) or SemaListNoLvs.
const SEMA* T_N_HISTORY_pWaitList(void);
// TRUE once a CMD_ID_SHUTDOWN was taken: the entry then frees every further message unread.
BOOLEAN T_N_HISTORY_bShutDown(void);
// The task's state back to its start (tests).
void T_N_HISTORY_vReset(void);

// The sleeps of the task (the 1 ms "CCST" polls, the 2 s before the transducer items, the 5 ms
// mailbox-item polls); null restores L_CLOCK_Sleep.
typedef void T_N_HISTORY_SLEEP(U32 u32Ms);
void T_N_HISTORY_vSetSleep(T_N_HISTORY_SLEEP* pSleep);

// ---- The settings items and their handling
// Other tasks have routines of the same names: the history task's live in their own namespace.
namespace t_n_history {
// Declares the sonar settings items with their defaults (priority 15, or 2 with factory
// defaults forced), subscribes the task's mailbox, chooses the transducers of the four sources,
// publishes "TSMG" and asks the store for a notice of every subscribed item.
void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);
// The reaction to one change notice; the task holds RES_S_INFO around it.
void vHandleNewData(MESSAGE_NEW_DATA* pMsg);
}  // namespace t_n_history
// The composite down-looking imaging flag: TRUE when "YST2" holds transducer 5, 9, 10, 25 or
// 34 (recomputed by T_N_HISTORY_vSetCompositeDIMode).
BOOLEAN T_N_HISTORY_bGetCompositeDIMode(void);
void T_N_HISTORY_vSetCompositeDIMode(void);
// The 50 / 83 kHz relative gain of beam 0 for the low-frequency beam's frequency.
void vSetLFBeamRelativeGain(U32 u32Hertz);
// The blending functions of the 2D pair: beam 1 keeps rows shallower than 220 m, beam 0 drops
// pings whose noise is too high.
COLOR colorBlend200(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlend83(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);

// The CHIRP settings the task keeps: the 2D ranges' limit pairs and switches, and the same of
// each imaging source (262, 455, 800 and 1200 kHz pairs; the 1200 kHz pair in kHz x 1000).
typedef struct tag_CHIRP_IMAGING_INFO {
  U32 u32Low262, u32Upper262, u32Low455, u32Upper455, u32Low800, u32Upper800, u32Low1200, u32Upper1200;
  BOOLEAN bLocalChirpOn;
  BOOLEAN bSourceChirpOn;
} CHIRP_IMAGING_INFO;
typedef struct tag_CHIRP_INFO {
  U32 u32ChirpType;
  U32 u32LowFreqLowLimit, u32LowFreqUpperLimit;
  U32 u32MedFreqLowLimit, u32MedFreqUpperLimit;
  U32 u32HighFreqLowLimit, u32HighFreqUpperLimit;
  U32 u32High455FreqLowLimit, u32High455FreqUpperLimit;
  U32 u32ChirpGain;
  BOOLEAN bLocalChirpOn;
  BOOLEAN bSourceChirpOn;
  CHIRP_IMAGING_INFO ImagingDI;
  CHIRP_IMAGING_INFO ImagingSI;
} CHIRP_INFO;

// The task's copies of its settings (written on the task's thread under RES_S_INFO; the views
// and the column adder read them). The copies the window layout and the column adder keep
// themselves (SonarViewInfo, the beam select, the side selections, the unzoomed width, the
// adder's state) are written there as well.
typedef struct tag_T_N_HISTORY_COPIES {
  U8 u8FullScreenSensitivity200kHz, u8StoredSetSensitivity, u8ContrastDL, u8PalebarLevel;
  U32 u32SonarGamma;
  S32 s32SideScanSensitivity;
  U32 u32SideScanContrast, u32SideScanGamma, u32SIColor, u32SideScanFilter;
  FOURCHARID fcidSIFreq;
  S32 s32NadiviewSensitivity;
  U32 u32NadiviewContrast, u32NadiviewGamma, u32DIColor, u32NadiviewFilter;
  FOURCHARID fcidDIFreq;
  U32 u32SweepScanSensitivity, u32SweepScanContrast, u32SweepScanGamma, u32SweepColor, u32SweepFilter;
  BOOLEAN bSweepTerrainMode;
  U32 u32AmplitudeAdjust;
  BOOLEAN bSelectTvgView, bSuperUserMenuSetting, bTemperatureOverlay, bFrequencyLabelOn;
  U32 au32SideBeamView[3];  // "SSWV", "SSWU", "SSWL", at most 3
  U32 u32UnZoomedWidth, u32SonarZoomLvsWidth;
  float fLvsWidthMultiplier, fZoomViewLvsWidthMultiplier;
  S32 s32ZoomBias;
  U32 u32ComboViewSonarWindowWidth, u32ComboViewSonarWindowHeight;
  U32 eDataBoxOption;
  BOOLEAN bAtLeastOneDataboxOn;
  float fSIRangeLeftOffset, fSIRangeRightOffset, fSideRange, fCurrentPingDepthMetres;
  U32 db_SonarEnabled, u32LocalPingMask, u32NetworkPingMask, u32ClientPingMask, db_SonarElementSelect;
  U32 u32ReadBeamPingMask;
  U32 au32TransducerSelect[4];  // "YST1"-"YST4"
  U32 u32LocalTransducer, u32SSTSUpdateTransducer, u32CurrentTransducer, u32MaxDI;
  BEAM beamSelect;
  CHIRP_INFO ChirpInfo;
  BOOLEAN bImagingDIChirpable, bImagingSIChirpable;
  U32 eConeAngleSelection;
  S8 s8RelativeGainSetting50kHz, s8RelativeGainSetting83kHz;
  S32 s32SidebeamSensitivity;
  U32 u32SystemState, u32OldLang, u32OldPlaybackMode;
  BOOLEAN bTransducerChanged, b2DBeamChange;
  U32 u32SupportedBeamsLast2D, u32SupportedBeams;
  BOOLEAN bVexaImagingCapable, bCompositeDIMode;
  BOOLEAN bMSSViewEnabled, bCompassReady, bPPIDisplayReset;
  BOOLEAN bSweepEnhanceModeNeedsInit, bEnhanceModeNeedsInit, bDiEnhanceModeNeedsInit;
} T_N_HISTORY_COPIES;
T_N_HISTORY_COPIES* T_N_HISTORY_pCopies(void);

// The magnified windows of the imaging views: the inset bitmap (over a static buffer of
// 153,600 pixels, reshaped to the inset's size), the area it belongs to and where it sits.
typedef struct tag_SI_ZOOM_WINDOW_TYPE {
  BITMAP Bitmap;
  BOOLEAN bActive;
  BOOLEAN bForceUpdate;
  S32 s32Width, s32Height;
  S32 s32LeftEdge, s32RightEdge, s32TopEdge, s32TopOffset, s32BottomEdge;
  S32 s32ZoomWidth, s32ZoomHeight;
  S32 s32ZoomFactor;
  POINT ptWindow;  // lower-left corner of the inset on the screen
  POINT ptCursor;  // the cursor it was built for
  BITMAP* pBitmap;
  LAYER_ID eView;
  const GRAYSCALE_TABLE* pGrayScaleTable;
} SI_ZOOM_WINDOW_TYPE;
extern SI_ZOOM_WINDOW_TYPE SiZoomWin;
extern SI_ZOOM_WINDOW_TYPE DiZoomWin;

// The state of the 360 unit as the task starts it. The sweep status, the sweeping setting and
// the sector fields are written on the history task and read by the process and view tasks:
// atomic.
typedef struct tag_MSS_STATUS_DESCRIPTOR {
  std::atomic<U32> SweepStatus;
  BOOLEAN bMSSEnabled;
  U8 u8CurrentTransducer, u8LocalTransducer;
  BOOLEAN bSweep_Navigation;
  std::atomic<U32> SweepingSetting;
  BOOLEAN bIsLastSweepFull;
  std::atomic<S32> s32SweepStart, s32SweepRange, s32SweepDisplayStart, s32SweepDisplayRange;
  S32 s32SweepStartSaved, s32SweepRangeSaved;
  BOOLEAN bPassedZero, bMSSDeployed;
  U32 u32PPISectorStepFactor;
  S32 s32PPISector;
  U32 u32PPIViewOffset, u32PPIViewOffsetSaved;
  BOOLEAN bLastSonarIsSweepingView;
} MSS_STATUS_DESCRIPTOR;
extern MSS_STATUS_DESCRIPTOR s_MSSObject;

// FALSE until the task has built its windows and stores.
extern BOOLEAN gbSonarWindowsSetup;
// TRUE while the live strip of the view shown can be redrawn per ping (the views set it).
extern BOOLEAN bLvsWindowUpdateable;
