// The navigation side of the GPS trolling motor: the motor's command messages to the navigation
// task (CMD_ID_NAV_VECTRO), the navigation copy of the track the motor follows or records, its
// temporary start waypoint, the motor's navigation origin, the autopilot heading menu, follow
// the contour (lake-chart and live-chart contours), circle mode and reported circle patterns,
// and the shallow-path alarm.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "engine/nv/nv_math.h"
#include "board/navmath/nav_records.h"
#include "livemap/zr_ftc.h"

// ---- Messages of the motor task
enum NAV_VECTRO_CMD : int { NAV_VECTRO_FTC = 1, NAV_VECTRO_ROVL = 2, NAV_VECTRO_MENU = 3 };
enum NAV_QZ_FTC_CMD : int {
  NAV_QZ_FTC_START_1 = 1,
  NAV_QZ_FTC_START_2 = 2,
  NAV_QZ_FTC_EXTEND = 3,
  NAV_QZ_FTC_REVERSE = 4,
  NAV_QZ_FTC_OFFSET = 5,
  NAV_QZ_FTC_END = 6,
  NAV_QZ_FTC_NOTIFY_START = 7,
  NAV_QZ_FTC_NOTIFY_EXTEND = 8,
  NAV_QZ_FTC_NOTIFY_NEW_OFFSET = 9,
  NAV_QZ_FTC_NOTIFY_REVERSE = 10,
  NAV_QZ_FTC_NOTIFY_END = 11,
};
enum NAV_QZ_ROVL_CMD : int {
  NAV_QZ_ROVL_NAV_STARTED = 0,
  NAV_QZ_ROVL_NAV_REVERSED = 1,
  NAV_QZ_ROVL_NAV_ENDED = 2,
  NAV_QZ_ROVL_REC_STARTED = 3,
  NAV_QZ_ROVL_REC_ADD_POINT = 4,
  NAV_QZ_ROVL_REC_ENDED = 5,
  NAV_QZ_ROVL_REC_SYNC = 6,
};
enum NAV_QZ_MENU_CMD : int { NAV_QZ_MENU_SHOW_AP_OFFSET = 0 };

enum ROVELO_TYPE : int {
  ROVELO_TYPE_NONE = 0,
  ROVELO_TYPE_REGULAR = 1,
  ROVELO_TYPE_BACKTRACK = 2,
  ROVELO_TYPE_FTC = 3,
  ROVELO_TYPE_RECORDING = 4,
};

// The message (its data block and a handed-over ROVELO are H_MEMORY blocks).
struct NAV_VECTRO_DATA_MSG {
  GENERIC_MESSAGE msg;  // Cmd = CMD_ID_NAV_VECTRO
  int eIpCmd;           // NAV_VECTRO_CMD
  int eIpSubCmd;
  void* pData;
};

struct ROVL_NAV_START_MSG {
  ROVELO* pRovelo;
  BOOLEAN bToStart;
  U16 nClosestTP;
  ROVELO_TYPE eRovlType;
};

// The navigation copy of the motor's track (guarded by RES_NAV_DATA).
struct ST_NAV_ROVELO_DATA {
  ROVELO* pRovelo;  // owned here; null when none
  BOOLEAN bToStart;
  U16 u16wpt;  // start waypoint slot, 0xFFFF none
  U32 u32ClosestTP;  // 0xFFFF none
  ROVELO_TYPE eRovlType;
  BOOLEAN bValidBoatPos;
  POINT ptBoatAtFTCSegStart;
};
extern ST_NAV_ROVELO_DATA s_tNavRoveloData;
extern BOOLEAN s_bDisplayAPNewHeadingLine;

// Colour of contour tracks (the trolling-motor light yellow, 19; recordings take fuchsia, 17).
constexpr U32 NAV_QZ_CONTOUR_COLOUR = 19;
constexpr U32 VECTRO_CONTOUR_MODE = 9;  // "IPMD" while the motor follows a contour
constexpr U32 NAV_SHALLOW_PATH_ALARM = 17;  // alarm slot of the shallow-path alarm

// ---- Commands and queries (t_nav_vectro)
void T_NAV_VECTRO_vExecuteVectroCmd(void* pMessage);
void T_NAV_vUpdateVectroOWT(POINT* ptNewOWT, BOOLEAN bInitStartTime);
ROVELO* T_NAV_VECTRO_vGetRecordedRovl(void);
U16 T_NAV_VECTRO_u16GetOrCreateWaypointIdAtPos(POINT* ptPosMM);
void T_NAV_VECTRO_vOnSetNewAPHeading(void);
void T_NAV_VECTRO_vOnNewAPHeadingMenuExit(void);
// The motor speaks protocol version 3 ("IP30" reads 1): it offers "Circle". Read by the menus of
// the navigation, menu and view tasks.
BOOLEAN T_NAV_bIsVectroVersion3(void);
// Takes a value of "IP30": 1 is protocol version 3, 0 is not; any other value (a peer's or a
// settings file's) counts as not, and is logged the first time.
void T_NAV_VECTRO_vSetVersion3(U32 u32Value);
// Fetches "IP30" (absent: not protocol version 3).
void T_NAV_VECTRO_vFetchVersion3(void);
// Drops the navigation copy: the record released, a temporary start waypoint deleted.
void T_NAV_VECTRO_vDropNavCopy(void);
// A held track's target point at or beyond its count becomes none (0xFFFF).
void T_NAV_VECTRO_vCheckClosestPoint(void);
// The state of a fresh process (the held record released).
void T_NAV_VECTRO_vReset(void);

// ---- Shallow-path alarm (t_nav_vectro)
void T_NAV_VECTRO_vPlayWaterDepthAlarmSound(const BOOLEAN bAlarmOn);
void T_NAV_VECTRO_vCancelFTCNavReqFromUser(void);
void T_NAV_VECTRO_vContinueFTCNavReqFromUser(void);

// ---- Follow the contour (t_nav_vectro_ftc)
// One candidate line shown while choosing, in Mercator metres.
struct FTC_POINT {
  int x, y;
};
struct FTC_CONTOUR_SELECT {
  int nTrackPoints;
  FTC_POINT FTCTrackPoints[600];
};
// The contour track handed to the motor and what follows it.
struct NAV_FTC_TRACK {
  float fCtrOffsetInMeters;
  int nOffsetSign;
  void* pVectroStructAddr;  // lake-chart context being followed, or null
  POINT astCtrPoints[NAV_MAX_ROVELO_POINTS];  // micro-degrees: x longitude, y latitude
  int nCtrPoints;
  BOOLEAN bInitiatedByMe;
  BOOLEAN bReverseFTCData;
  char achPickText[32];
  int nPickDepthActual;
};
extern NAV_FTC_TRACK s_tFTCTrack;
extern ROVELO s_tContourRovelo;
extern FTC_CONTOUR_SELECT s_tFtcSMXCandidate1, s_tFtcSMXCandidate2;  // side 1 and side 2 lines
extern FTC_CONTOUR_SELECT tFtcSMXSelectedContour;  // the followed circle's ring
extern int s_anDeeperFlag[2];
extern S32 s32SoundmeshSelectedContour, s32SoundmeshSelectedDirection;
extern BOOLEAN s_bSoundmeshLastContourSeg;
extern float s_fSFWaterLevelOffset;
extern char sSoundmeshVectroPathSelected[9];

extern int s_anAzimuthFromStart[2];
// The rest of the last lake-chart pick's results (the go-to handling writes them with the
// azimuths and deeper flags); the pick text and depth go with the track when it starts.
extern char s_achPickText[32];
extern int s_nPickDepthActual;
extern int s_anUserPicked[2];
BOOLEAN T_NAV_VECTRO_bFollowContour(void* pVectroCntrAddr, int nOptionSelected, float fCountourOffset);
// A pick azimuth snapped to a multiple of 90 as (value + 45) / 90 x 90, truncating.
int T_NAV_VECTRO_nSnapAzimuth(int nAzimuth);
// The selection menu after a pick: the candidate lines and the offset slider.
void T_NAV_vHandleGoTo_ShowFollowContour(void);
// The "Navigate to Start/End" and "Clockwise/Counterclockwise" actions of the motor's floating
// menus, run by the menu task: posts the start (NAV_QZ_FTC_START_1 or _2) to the navigation task.
// The block is waited for at most NAV_VECTRO_START_WAIT_MS; without one the start is not sent
// (logged) and FALSE returned, so that the menu task never waits for ever on the pools.
constexpr U32 NAV_VECTRO_START_WAIT_MS = 500;
BOOLEAN T_NAV_VECTRO_bPostStart(int nSubCmd);
void T_NAV_VECTRO_vStartFTC(int nSide);
void T_NAV_VECTRO_vExtendFTC(void);
void T_NAV_VECTRO_vReverseFTC(void);
void T_NAV_VECTRO_vEndFTC(void);
void T_NAV_VECTRO_vNotifyFTC(int nSubCmd, ROVELO* pRovelo);
BOOLEAN T_NAV_VECTRO_bIsShoalcraftFTCActive(void);
void T_NAV_VECTRO_vOnShoalcraftCardOpen(void);
// The extension start index into a track of nCount points for the motor's target index t
// (reversed: counted from the end); nCount 0 gives -1.
int T_NAV_VECTRO_nExtensionIndex(U32 t, U32 nCount, BOOLEAN bReversed);
// Sum of the pieces of a live-chart section, each measured along its own course, in metres.
double T_NAV_VECTRO_dSectionLength(const double* pdLat, const double* pdLon, int nPoints);
void T_NAV_VECTRO_vResetFTC(void);
// Exit of the contour and circle selection menus: a pick not started is released (a followed
// contour gets its highlight and offset back) and the selection is forgotten.
void T_NAV_vClearContour(void);
// The offset slider ("IPFO") sets the offset target ("IPOT"), unless a lake-chart selection is
// not followed.
void T_NAV_VECTRO_vOnContourOffset(float fOffset);
// The offset target: a valid value cancels a pending hand-over; its expiry (the slider rested)
// builds the offset track, which the tick hands to the motor three ticks later.
void T_NAV_VECTRO_vOnOffsetTarget(float fOffset, BOOLEAN bValid);
// The tick's hand-over once the offset countdown reaches 0: the depth check along the track,
// then the offset points (a circle: the whole track) to the motor.
void T_NAV_VECTRO_vHandOverOffset(void);
// The lake level changed ("SCLO", metres): kept for the live-chart depth check; with a followed
// lake-chart contour its depths are checked again and the motor's contour text is renewed.
void T_NAV_VECTRO_vOnLakeLevelOffset(float fOffset);
// The motor's setting notices ("IPFO", "IPOT", "SPCN", "SPCR"; "SCLO" too, which other readers
// also keep: FALSE for it); FALSE for any other item.
BOOLEAN T_NAV_VECTRO_bHandleNewData(const MESSAGE_NEW_DATA* pMessage);

// ---- Circle mode (t_nav_vectro_circle)
struct Circle_Mode_Data {
  POINT astCircleModePointsMM[360];
  POSITION astCircleModePointsLL[360];
  POINT astCircleModeLeftNavigationPointsMM[180];
  POSITION astCircleModeLeftNavigationPointsLL[180];
  POINT astCircleModeLeftPointsMM[180];
  POINT astCircleModeRightNavigationPointsMM[180];
  POSITION astCircleModeRightNavigationPointsLL[180];
  POINT astCircleModeRightRenderingPointsMM[180];
  double dCircleModelLat, dCircleModelLong;
  double dCircleModelMMX, dCircleModelMMY;
  double dCircleModeRadiusInMeter;
  int s32CircleModeStepInDegree;
  int s32CircleModeStepSpacingInMeter;
  int s32CircleDirectionLeft, s32CircleDirectionRight;
  int s32CircleCurrentIndex;
  int s32CircleStartIndex;
};
extern Circle_Mode_Data CircleModePlanning, CircleModeNavigating;
extern int s32CircleCurrentDirection;
extern int s32CircleTotalIndexPassed, s32CircleLastIndexPassed, s32CircleTotalExtendPassed, s32CircleLastExtendPassed;

void vFromPointDistanceAndBearing(double dLatitude_in, double dLongitude_in, double dDistance_in, double dBearing_in,
                                  double* pLatitudeOut, double* pLongitudeOut);
BOOLEAN T_NAV_bInitializeCircleMode(POINT* ptCursorMM);
BOOLEAN T_NAV_bUpdateCircleModeRaidus(double dRadiusInMeter, BOOLEAN bRefreshChart, Circle_Mode_Data* pCircleModeData,
                                      BOOLEAN bPlanning);
void vUpdateCirclePoint(BOOLEAN bLeft, Circle_Mode_Data* pCircleModeData);
// Index of the circle point nearest a position in degrees (lowest index on ties).
int T_NAV_nNearestCirclePoint(const Circle_Mode_Data* pCircle, double dLat, double dLon);
// The circle index of navigation point k of the counter-clockwise (bLeft) or clockwise list.
int T_NAV_nCircleNavigationIndex(const Circle_Mode_Data* pCircle, BOOLEAN bLeft, int k);
// Circle point at bearing b (0-359) of a circle, Mercator metres.
POINT T_NAV_ptCirclePoint(const Circle_Mode_Data* pCircle, int nBearing);
// The circle build of T_NAV_VECTRO_bFollowContour (selection kind 3).
BOOLEAN T_NAV_VECTRO_bFollowCircle(int nOptionSelected);
// A reported pattern; FALSE (with a log line) when refused.
BOOLEAN T_NAV_bUpdateNetworkPatternMode(U32 u32PatternType, S32 s32Direction, S32 s32StartIndex, S32 s32PassedIndex,
                                        double dRadiusInMeter, int CenterX, int CenterY);
void T_NAV_vUpdateNetworkPatternMode(U32 u32PatternType, S32 s32Direction, S32 s32StartIndex, S32 s32PassedIndex,
                                     double dRadiusInMeter, int CenterX, int CenterY);
BOOLEAN T_NAV_bPatternModeParams(S32* s32Direction, S32* s32StartIndex, S32* s32PassedIndex, U32* u32Radius,
                                 POINT* ptCenter);
BOOLEAN T_NAV_bIsFTCCircleMode(void);
void T_NAV_VECTRO_vResetCircle(void);
// Plans a circle at a point and opens the circle menu.
void T_NAV_vHandleGoTo_ShowCircle(POINT* pptCircleMM);
void T_NAV_vSelectCircleAtCursor(void);
void T_NAV_vSelectCircleAtVessel(void);
void T_NAV_vCircleCursorWaypoint(void);
void T_NAV_vCircleLastWaypoint(void);
// The followed circle's radius changed ("SPCN", metres): kept, made the offset target, and the
// pattern sent to the motor; only while a circle is followed.
void T_NAV_VECTRO_vOnCircleRadius(float fRadius);
struct ST_POINT_TYPE_INDEX;
// The point-selection dialog's action: 0 go to the point, 1 the motor goes to the waypoint
// (holding there at a position-hold waypoint), 2 a circle at the waypoint; others nothing.
void T_NAV_vGoToSelectedAction(U32 u32Action, ST_POINT_TYPE_INDEX* ptSelectedIndex);
// The circle entry of a go-to floating menu: "At Cursor" / "At Vessel" with the cursor active,
// else a single action at the vessel.
void T_NAV_vRegisterGoTo_Circle(DB_TEXT_TABLE pMenuTitle);
BOOLEAN T_NAV_bWaypointExistsAtPattern(void);
void T_NAV_vSaveWaypointAtCircle(void);
BOOLEAN T_NAV_bInitBluetoothRemoteCircleAtVessel(void);
void T_VECTRO_vUpdateVectroMenus(BOOLEAN bFlag);
// The followed circle's radius label: "SPCN" in feet ("SUDS" 2 or 32) or metres, rounded, and
// the unit text.
void T_NAV_VECTRO_vRadiusLabel(char* pcNumber, size_t nSize, const char** ppcUnit);

// ---- Neighbours: the motor task, the lake-chart library, the live chart and the chart task are
// reached through NAV_SEAMS (nav/nav_seams.h); the notes and the data manager are called directly.

// The real neighbours behind the seams above: the motor link (u_vectro, t_vectro_status), the
// lake-chart library's contour following and the live chart's contour sections.
void U_VECTRO_vFollowContour(POINT* pPoints, int nPoints, char* pcText);
void U_VECTRO_vExtendFTContour(POINT* pPoints, int nPoints);
void U_VECTRO_vOffsetFTContour(POINT* pPoints, int nPoints);
void U_VECTRO_vAdjustAutoPilot(U32 u32Heading);
U32 T_VECTRO_vGetRoveloTargetIndex(void);
void T_VECTRO_vSendPatternModeData(void);
void U_VECTRO_vUpdateContourStr(const char* pcText);
void* QSVVectroRequestTrack(void* pContext, int nRequest, double dLon, double dLat, double d1, double d2,
                            double dOffset, int nLimit, int n0, int n1);
int GetFTCTrack(void* pContext, POINT* pPoints, int nMax);
int GetFTCTrackDepths(void* pContext, int* pnDepths, int nMax);
void QSVVectroEnableSelectedContourHighlight(void* pContext, U32 u32Colour, int nWidth);
void QSVVectroEnableSelectionImage(void* pContext, const U8* pu8Side1, const U8* pu8Side2, int n1, int n2);
BOOLEAN U_LIVEMAPPER_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, float fOffset);
BOOLEAN U_LIVEMAPPER_bExtendFTCContourSeg(double dLat, double dLon, S32 s32Section, float fOffset, float fInterval);
void U_VECTRO_vDeleteRovelo(U32 u32Rovelo);
void T_NAV_GROUP_vEditSelectedRovelo_Setup(U32 u32Rovelo, BOOLEAN bFlag);
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 u16Group, U16 u16Link);

// ---- Recorded tracks at the cursor (t_nav_vectro_rovelo)
extern U32 s_u32MoveCopyRoveloId;
extern ROVELO s_tMoveCopyRovelo;
BOOLEAN T_NAV_VECTRO_bIsRoveloUnderNavigation(U32 u32RoveloId);
void T_NAV_vUpdateCursorRovelo(U16 nCursorRovelo);
U16 T_NAV_nNearByCursorRovelo(void);
void T_NAV_vEditCursorRovelo(void);
void T_NAV_vDeleteCursorRovelo(void);
void T_NAV_vNavigateToStartCursorRovelo(void);
void T_NAV_vNavigateToEndCursorRovelo(void);
void T_NAV_vGoToCursorRovelo_NavToStart(void);
void T_NAV_vGoToCursorRovelo_NavToEnd(void);
void T_NAV_vShowMoveCursorRoveloMenu(void);
void T_NAV_vShowCopyCursorRoveloMenu(void);
void T_NAV_vMoveCursorRovelo(void);
void T_NAV_vCopyCursorRovelo(void);
void T_NAV_vInitMoveCopyRovelo(void);
void T_NAV_vResetMoveCopyRovelo(void);
// The number of a copy's name "RV%04d": from "SIID" + 1 ("SIID" taken as 1 when missing), stepped
// on (after 9999 back to 1) while a stored track with points has that name.
U32 T_NAV_VECTRO_u32CopyNumber(void);
void T_NAV_VECTRO_vResetCursorRovelo(void);
