// The 360 sweep display: the sweep state beside s_MSSObject, the display descriptor (centre,
// ring width, samples per bearing, pan offset, zoom), the per-bearing colour store, the
// placement of the disc in its pane, the rebuild of every bearing, the sweep line, the
// sector test, find home and the isolate-area operations.
//
// Bearings: one turn is 1600 steps (0.225 degrees a step); step 0 points up the screen and
// steps grow clockwise (400 right, 800 down, 1200 left). Every bearing is reduced with a
// non-negative remainder modulo 1600 before it indexes anything (PPI_s32Wrap).
#pragma once

#include <atomic>

#include "core/service/l_timer.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"
#include "sonar/ping/ping_descriptor.h"
#include "ui/keys/u_keyboard.h"

constexpr S32 PPI_SECTORS = 1600;
constexpr U32 PPI_ROW_SAMPLES = 1088;  // colours per bearing row
constexpr U32 PPI_MAX_WIDTH = PPI_ROW_SAMPLES - 11;  // ring width limit in every layout
constexpr U32 PPI_CENTER_RADIUS = 2;
constexpr U32 PPI_SONAR_WINDOW = 4;  // the 360 window of SonarViewInfo

typedef enum tag_SWEEP_STATUS : U32 {
  SWEEP_NO_PINGING = 0,
  FULL_SWEEP = 1,
  SIDE_SWEEP = 2,
  SWEEP_IN_AREA = 3,
} SWEEP_STATUS;

typedef enum tag_SWEEPING_SETTING_STATUS : U32 {
  SWEEP_SETTING_OFF = 0,
  QUICK_SWEEP_SETTING = 1,
  QUICK_SWEEP_ON = 2,
  ISOLATE_SWEEP_SETTING = 3,
  ISOLATE_SWEEP_ON = 4,
  QUICK_SWEEP_IN_ISOLATE_SETTING = 5,
  QUICK_SWEEP_IN_ISOLATE_ON = 6,
  SWEEP_NUM_ITEMS = 7,
} SWEEPING_SETTING_STATUS;

// The layouts of the full 360 view ("SSPO").
typedef enum tag_PPI_VIEW_OFFSET : U32 {
  PPI_VIEW_FULL = 1,
  PPI_VIEW_FRONT = 2,
  PPI_VIEW_REAR = 3,
  PPI_VIEW_LEFT = 4,
  PPI_VIEW_RIGHT = 5,
} PPI_VIEW_OFFSET;

typedef struct tag_PPI_DISPLAY_DESCRIPTOR {
  PIXEL CenterX, CenterY;                // the disc centre in screen pixels
  PIXEL IsolateCenterX, IsolateCenterY;  // the centre the isolate fit chose
  U16 u32CenterRadius;                   // the empty centre, always 2
  U16 u32Width;                          // centre radius to outer edge
  U16 u32MaxSamples;                     // samples per bearing, u32Width + 11 (at most 1088)
  POINT s32CursorOffset;                 // the pan offset
  POINT s32IsolateCursorOffset;          // the offset the isolate fit chose
  S32 u8ZoomLevel;                       // the "PPIZ" the geometry was computed for
  const ICON* pIcon;                     // the boat drawn at the centre
} PPI_DISPLAY_DESCRIPTOR;
extern PPI_DISPLAY_DESCRIPTOR s_PPIDisplayDescriptor;

// ---- The sweep state beside s_MSSObject (its sweeping setting, start and range are atomic
// there). The process task writes the sector, the direction and the hide and lock flags; the
// history and view tasks read them.
extern std::atomic<S32> s_s32PPISector;             // the sweep line, 0-1599
extern std::atomic<BOOLEAN> s_bClockwise;           // direction of the last ping drawn
extern std::atomic<BOOLEAN> s_bMSSSweepLineHide;    // the last ping lay outside the sector
extern std::atomic<BOOLEAN> s_bMSSDataLocked;       // the cursor froze the view data
extern std::atomic<BOOLEAN> s_bLockedPosValid;
extern float s_fLockedHeading;                      // degrees
extern POINT s_ptLockedPosition;                    // x "ILON", y "ILAT"
extern float s_fLockedLat, s_fLockedLon;            // degrees
extern std::atomic<U32> s_u32PPISectorStepFactor;   // steps per ping: 1, 2, 4, 8 or 16
extern std::atomic<U32> s_u32PPIViewOffset;         // PPI_VIEW_OFFSET ("SSPO")
extern std::atomic<U32> s_u32PPIViewOffsetSaved;
extern std::atomic<U32> s_u32TempPPIViewOffset;     // "SSPO" waiting for its 500 ms timer
extern std::atomic<BOOLEAN> s_bSweepTerrainMode;    // "SMTM"
extern std::atomic<BOOLEAN> s_bPPIDisplayReset;     // rebuild the colour store at next frame
extern std::atomic<BOOLEAN> s_bClearMSSBuffer;      // clear the sector store at next frame
extern std::atomic<BOOLEAN> s_bQuickSweepLeftEdgeSet;
extern std::atomic<S32> s_s32QuickSweepLeftEdge;    // -1600 when none
extern std::atomic<U32> s_u32SweepscanColor;        // "SMSC"; 2 draws the ring in entry 32
extern std::atomic<U32> s_u32SweepScanFilter;       // "SMSL"
extern std::atomic<BOOLEAN> s_bNavInMSS;
extern std::atomic<U32> s_u32360HeadingOffsetEnabled;  // "MHLE"
extern std::atomic<S32> s_s32HeadingOffsetDegrees;     // "SMHL" / "YMHL"
extern U8 s_u8IsolateSweepSetuped;                  // isolate fit step-backs at this zoom
extern POINT s_ptCenterNoOffset;                    // full-view centre before the layout
extern BOOLEAN s_bResumeFullRegistered;             // "Resume Full Sweep" is registered

// ---- The pod (followed from "YMSS", "YMSE", "YBMT" ... on the history task's thread; the
// deployed and connected flags are read by the process and view tasks).
extern std::atomic<BOOLEAN> s_bMSSConnected;
extern std::atomic<BOOLEAN> s_bMSSDeployed;
extern std::atomic<BOOLEAN> s_bMSSEnabled;
extern BOOLEAN s_bMSSRetracting;
extern U32 s_u32PodIsBowMounted;
extern BOOLEAN s_bPodAutoRetracted;
extern BOOLEAN s_bMSSAutoDeploy;
extern BOOLEAN s_bMSSAutoRetract;
extern BOOLEAN s_bAutoDeployUserCancelled;
extern BOOLEAN s_bMSSDeployDialog2Up;
extern BOOLEAN s_bMSSWaitConfirm;
extern BOOLEAN s_bMSSConnectMenuRegistered;
extern BOOLEAN s_bMSSDeployMenuRegistered;
extern BOOLEAN s_bRetractButtonPressed;
extern U32 s_u32DeploymentCounter;
extern U32 s_u32NumberOf360Clients;
extern float s_fCurrentSpeed, s_fAutoDeploySpeed, s_dbfSpeedAlarm;
extern BOOLEAN s_bSweepSpeedAlarmWait;

// ---- The stores (guarded by RES_MSS)
extern COLOR (&s_aPPIColorData)[PPI_SECTORS][PPI_ROW_SAMPLES];
extern U8 s_u8PPIAlphaBlending[PPI_SECTORS];
extern float s_fMssDepth[PPI_SECTORS];

// The non-negative remainder of a bearing modulo 1600 (any 64-bit value).
S32 PPI_s32Wrap(S64 s64Bearing);
// The heading offset in steps: trunc(degrees x 4.45), in 64 bits.
S64 PPI_s64HeadingSteps(S32 s32Degrees);

// Every field above back to its start (the task's start and tests).
void T_N_HISTORY_vResetPPI(void);

// Fits the descriptor to the pane being drawn (the draw layer, under RES_S_INFO); may rebuild
// the colour store.
void vInitPPIDisplayDescriptor(WINDOW_SPECIFICATION* psWindowSpec);
// Rebuilds all 1600 colour rows from the stored 360 returns (deployed and connected only).
// Takes RES_S_INFO, then RES_MSS: a caller holding RES_MSS takes RES_S_INFO before it.
void T_N_HISTORY_vRecalculateMSSData(void);
// How many times the colour rows were rebuilt since the last reset (tests and the benchmark).
U32 T_N_HISTORY_u32PPIRecalculations(void);
// One radial line at a bearing; LineColor entry 35 is the moving line.
void T_N_HISTORY_vDrawPPISweepLine(BITMAP* pBitmap, S32 SweepPosition, COLOR LineColor);
// Whether a bearing lies inside the active sector.
BOOLEAN bIsSectorInSweepArea(S32 S32CurrentPos, BOOLEAN bClockwise, U32 u32TargetFactor);

// Menu actions and the key handler's isolate operations.
void T_N_HISTORY_vFindHome(void);
void T_N_HISTORY_vSetIsolateSweepArea(void);
void T_N_HISTORY_vResumeFullSweep(void);
void T_N_HISTORY_vCreateIsolateSweepArea(void);
void T_N_HISTORY_vClearIsolateSweepArea(void);

// ---- The pod: the reactions to its items and timers (declared with the task), and the
// once-per-run maintenance warning forgotten (tests).
void T_N_HISTORY_vResetPod(void);

// ---- The 360 cursor: a cursor key of a 360 view (count and direction of the key message),
// whether the cursor is shown, and the queries of the chart overlay.
void T_N_HISTORY_vHandleKeyPPICursor(U32* count, CURSOR_POSITION* cursor);
extern std::atomic<BOOLEAN> s_bPPICursorActive;
BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT* pPoint);
BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void);

// ---- The pod's actions and the 360 enhance dialog (t_n_history_sweep_status, t_n_history_dialogs).
void T_N_HISTORY_vDeployAction(void);
void T_N_HISTORY_vRetractAction(void);
void T_N_HISTORY_vCreateSweepEnhanceDialog(void);

// ---- The per-ping processing (the process task's thread) and the layer draw callback.
void T_N_HISTORY_vProcessPPISonar(S32 s32CurrentPosition, U8 Beam, U32 u32TargetFactor, BOOLEAN bClockwise);
void T_N_HISTORY_vDrawPPIDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
