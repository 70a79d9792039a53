// What the live-charting modules take from their neighbours: the clocks, the data store, the
// community tiles and the shoreline source, the card volumes and the
// navigation task's live-chart menus. Tests replace single entries; null restores the unit's.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "ui/dialog/u_dialog.h"

struct T_SOUNDMESH_LIVE_SEAMS {
  U32 (*u32Milliseconds)(void);  // the free-running millisecond clock of the slices
  U32 (*u32Seconds)(void);       // seconds since 1970: log time stamps and ages
  // A valid data-store item's value; FALSE when the item is missing or invalid.
  BOOLEAN (*bFetchU32)(FOURCHARID id, U32* pu32Value);
  S32 (*U_SOCIALDATAMNG_s32ScanSocialData)(void);
  S32 (*U_SOCIALDATAMNG_s32ClearSocialData)(void);
  BOOLEAN (*U_SOCIALDATAMNG_bHasZRSocialData)(void);
  S32 (*U_SOCIALDATAMNG_s32EnumerateTiles)(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
  BOOLEAN (*U_SOCIALDATAMNG_bLoadNextTileFile)(double* pdLat, double* pdLong, float* pfDpt, float* pfBT,
                                               S32* ps32Index, S32 s32Capacity);
  BOOLEAN (*U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard)(void);
  BOOLEAN (*U_SHORELINEEXTRACTOR_bNullmarkSLAviable)(void);
  BOOLEAN (*U_SHORELINEEXTRACTOR_bPrepareSLTiling)(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
  S32 (*U_SHORELINEEXTRACTOR_s32GetSL)(double* pdLat, double* pdLong, float* pfDpt, float* pfBT, S32 s32Index,
                                       S32 s32Capacity);
  // Loads the blank charting card of a slot as the shoreline source (when it holds one).
  BOOLEAN (*U_QSVSLWRAPPER_bLoadCardOfSlot)(S32 s32DeviceNum);
  void (*T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu)(void);
  void (*T_NAV_vUpdateSoundmesh_Live_LayerMenu)(void);
  // Free kilobytes of the card in a slot (0, 1) or of the internal flash (-1); FALSE unknown.
  BOOLEAN (*bGetFreeKB)(S32 s32DeviceNum, U32* pu32FreeKB);
  // The live chart's overlay update notice, point deletion and contour search and tracing.
  BOOLEAN (*U_MAPGENERATOR_bSetSmxUpdated)(void);
  S32 (*U_DATAFILEMNG_s32DeleteData)(double dLat, double dLong, double dDiameter);
  BOOLEAN (*U_MAPGENERATOR_bHasCloseContour)(double dLat, double dLong, double dContourIntervals, float fOffset);
  BOOLEAN (*U_MAPGENERATOR_bHasBTContour)(double dLat, double dLong, S32 s32BTDisplayMinRange);
  BOOLEAN (*U_MAPGENERATOR_bTraceFTCContour)(double dContourIntervals, float fOffset);
  S32 (*U_MAPGENERATOR_s32GetActiveTraceMode)(void);
  BOOLEAN (*U_MAPGENERATOR_bGetOriginalPoint)(double dLat, double dLong, double* pdLat, double* pdLong);
  BOOLEAN (*U_MAPGENERATOR_bUpdateFTCContourSeg)(S32 s32Section, S32 s32Direction, double dOffsetm);
  BOOLEAN (*U_MAPGENERATOR_bUpdateFTCContour)(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange);
  BOOLEAN (*U_MAPGENERATOR_bExtendFTCContour)(double dLat, double dLong, S32 s32Direction);
  // The live-charting task's neighbours: GPS detection, the message layer, and moving the
  // internal logs to a card and deleting them.
  BOOLEAN (*bGPSDetected)(void);
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  void (*U_DATAFILEMNG_vMoveFilesToMMC)(void);
  void (*U_DATAFILEMNG_vRemoveAllInternalFiles)(void);
  // The message layer's dialog of the card messages.
  void (*U_DIALOG_vDrawDialog)(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                               const ICON* pLeftHandIcon, const ICON* pRightHandIcon, JUSTIFICATION TextJustification,
                               JUSTIFICATION BoxJustification);
};

const T_SOUNDMESH_LIVE_SEAMS& T_SOUNDMESH_LIVE_Seams(void);
// Replaces the entries that are not null; null restores every entry.
void T_SOUNDMESH_LIVE_vSetSeams(const T_SOUNDMESH_LIVE_SEAMS* pSeams);

// The live-charting modules the seams reach by default (declared here for the seams' table).
S32 U_DATAFILEMNG_s32DeleteData(double dLat, double dLong, double dDiameter);
BOOLEAN U_MAPGENERATOR_bHasCloseContour(double dLat, double dLong, double dContourIntervals, float fOffset);
BOOLEAN U_MAPGENERATOR_bHasBTContour(double dLat, double dLong, S32 s32BTDisplayMinRange);
BOOLEAN U_MAPGENERATOR_bTraceFTCContour(double dContourIntervals, float fOffset);
S32 U_MAPGENERATOR_s32GetActiveTraceMode(void);
BOOLEAN U_MAPGENERATOR_bGetOriginalPoint(double dLat, double dLong, double* pdLat, double* pdLong);
BOOLEAN U_MAPGENERATOR_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, double dOffsetm);
BOOLEAN U_MAPGENERATOR_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange);
BOOLEAN U_MAPGENERATOR_bExtendFTCContour(double dLat, double dLong, S32 s32Direction);
void U_DATAFILEMNG_vMoveFilesToMMC(void);
void U_DATAFILEMNG_vRemoveAllInternalFiles(void);
