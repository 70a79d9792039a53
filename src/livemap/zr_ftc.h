// Follow the contour on the live chart: the contour search and tracing in the live-chart grid
// (u_mapgenerator_ftc), the route updates of a traced section (u_mapgenerator_ftc_path), the
// working data MapGenerator_FTCData and the result ZrShmFTCResult the navigation task reads.
//
// Cells: [x][y] of ZrShmGrid, x east, y south, 1 m, the map centre at cell 507. Everything runs
// on the navigation task's thread through the live-mapper controller (which cancels gridding
// first) and takes no lock; the tracer uses the grid's back depth buffer as its scratch map.
#pragma once

#include "base/types.h"

// Traced cells are refused beyond this many marked cells; a closed walk meets its start cell
// twice and a merge appends list B, so the lists have two spare places.
constexpr int FTC_MAX_MARKED = 8192;
constexpr int FTC_LIST_ROOM = FTC_MAX_MARKED + 2;
constexpr int FTC_RESULT_POINTS = 120;
constexpr int FTC_SECTION_POINTS = 60;

enum ZrFollowContourStatus : S32 {
  ZR_FOLLOW_CONTOUR_INVALID = 0,
  ZR_FOLLOW_CONTOUR_QUERY = 1,
  ZR_FOLLOW_CONTOUR_QUERY_RESULT = 2,
  ZR_FOLLOW_CONTOUR_CHANGE_SETTING = 3,
  ZR_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT = 4,
  ZR_FOLLOW_CONTOUR_CANCEL = 5,
  ZR_FOLLOW_CONTOUR_CLEAR = 6,
  ZR_FOLLOW_CONTOUR_EXTEND_CONTOUR = 7,
  ZR_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT = 8,
  ZR_FOLLOW_CONTOUR_REVERSE_CONTOUR = 9,
  ZR_FOLLOW_CONTOUR_OFFSET_CHANGE = 10,
  ZR_FOLLOW_CONTOUR_LAST = 11,
};

enum ZrFollowContourTraceMode : S32 {
  ZR_FOLLOW_CONTOUR_TRACEMODE_NONE = 0,
  ZR_FOLLOW_CONTOUR_TRACEMODE_2D = 1,
  ZR_FOLLOW_CONTOUR_TRACEMODE_BT = 2,
  ZR_FOLLOW_CONTOUR_TRACEMODE_BTOVER2D = 3,
  ZR_FOLLOW_CONTOUR_TRACEMODE_2DOVERBT = 4,
};

// The result of the last trace or update, in degrees. List A has the deeper (or higher
// bottom-type) side on its right when walked from the start, list B on its left.
struct ZrShmFTCResult_Struct {
  S32 s32FTCStatus;
  S32 s32FTCPointsA, s32FTCPointsB, s32FTCPointsHL;
  double dLatA[FTC_RESULT_POINTS], dLonA[FTC_RESULT_POINTS];
  double dLatB[FTC_RESULT_POINTS], dLonB[FTC_RESULT_POINTS];
  double dLatHL[FTC_RESULT_POINTS], dLonHL[FTC_RESULT_POINTS];
  double dFTCContourDeptm;
  double dFTCRouteOffsetm;
  BOOLEAN bFTCRouteHasOffset;
};
static_assert(sizeof(ZrShmFTCResult_Struct) == 5800, "the result record the navigation task reads");
extern ZrShmFTCResult_Struct ZrShmFTCResult;

struct MapGenerator_FTCData_Struct {
  S32 s32HitX, s32HitY;
  S32 s32FTCContourMultiplier;
  S32 s32IndX_A[FTC_LIST_ROOM], s32IndY_A[FTC_LIST_ROOM];
  S32 s32IndX_B[FTC_LIST_ROOM], s32IndY_B[FTC_LIST_ROOM];
  S32 s32IndIndex[FTC_LIST_ROOM];
  double dIndX[2 * FTC_LIST_ROOM], dIndY[2 * FTC_LIST_ROOM];  // a whole-section update joins both
  double dIndX_T[2 * FTC_LIST_ROOM], dIndY_T[2 * FTC_LIST_ROOM];
  double dHeading[2 * FTC_LIST_ROOM];
  S32 s32Ind_A_Index, s32Ind_B_Index;
  S32 s32Ind_D_Index, s32Ind_T_Index, s32IndIndex_Index;
  S32 s32FTCDirection;
  S32 s32FTCSideSelected;
  S32 s32FTCLastIndexUsed;
  double dFTCContourDpt;
  double dFTCRefLat, dFTCRefLong;
  BOOLEAN bFTCDataValid;
  BOOLEAN bFTCIsLoop;
  S32 s32ActiveTraceMode;
};
extern MapGenerator_FTCData_Struct& MapGenerator_FTCData;

// Search and trace (u_mapgenerator_ftc).
BOOLEAN U_MAPGENERATOR_bHasCloseContour(double dLat, double dLong, double dContourIntervals, float fDptOffset);
BOOLEAN U_MAPGENERATOR_bHasBTContour(double dLat, double dLong, S32 s32BTDisplayMinRange);
BOOLEAN U_MAPGENERATOR_bTraceFTCContour(double dContourIntervals, float fDptOffset);
S32 U_MAPGENERATOR_s32GetActiveTraceMode(void);
// The cell-to-position rule with a reference point (fractional cells allowed).
void U_MAPGENERATOR_vFTCCellToPosition(double dX, double dY, double dRefLat, double dRefLong, double* pdLat,
                                       double* pdLong);

// Route updates (u_mapgenerator_ftc_path).
BOOLEAN U_MAPGENERATOR_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, double dOffsetm);
BOOLEAN U_MAPGENERATOR_bGetOriginalPoint(double dNewPointLat, double dNewPointLon, double* dOriginalPointLat,
                                         double* dOriginalPointLong);
BOOLEAN U_MAPGENERATOR_bGetFtcMinimumDepth(double* pdMinDepth);
BOOLEAN U_MAPGENERATOR_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange);
BOOLEAN U_MAPGENERATOR_bExtendFTCContour(double dLat, double dLong, S32 s32Direction);
void U_MAPGENERATOR_vSmoothAndGetHeading(double* pdIndX, double* pdIndY, double* pdHeading, S32 s32Data);
void U_MAPGENERATOR_vRemoveLoops(double* pdIndX, double* pdIndY, S32* s32DataIn, S32 s32MaxDeLoopRange);
void U_MAPGENERATOR_vDecimateRoute(double* pdIndX, double* pdIndY, S32* ps32DataIn, double dMaxDist,
                                   double dMaxXTrackError);
// The same, moving the s32IndIndex entries together with their points.
void U_MAPGENERATOR_vRemoveLoopsExt(double* pdIndX, double* pdIndY, S32* s32DataIn, S32 s32MaxDeLoopRange);
void U_MAPGENERATOR_vDecimateRouteExt(double* pdIndX, double* pdIndY, S32* ps32DataIn, double dMaxDist,
                                      double dMaxXTrackError);

// The navigation task's accessor of the result (u_livemapper).
const ZrShmFTCResult_Struct* U_LIVEMAPPER_pGetFTCResult(void);
