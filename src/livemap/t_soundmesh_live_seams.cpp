// The live-charting modules' neighbours (see the header).
#include "livemap/t_soundmesh_live_seams.h"

#include <ctime>

#include "core/service/h_tick.h"
#include "core/store/h_database.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/u_qsvslwrapper.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_socialdatamng.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_smxmenu.h"
#include "unit/cards/t_mmc.h"
#include "chart/render/t_chart_placement.h"

namespace {

// The cast keeps the low 32 bits of the count, so as an unsigned value it runs until 2106 and then
// starts again from 0. A failed time() returns -1, which comes out here as 0xFFFFFFFF.
U32 s_u32Seconds(void) {
  return static_cast<U32>(time(nullptr));
}

// Folds the store's two answers, the return value and the valid flag, into one result. On FALSE
// the caller's variable is left untouched, so a default placed there before the call survives a
// missing or invalid item.
BOOLEAN s_bFetchU32(FOURCHARID id, U32* pu32Value) {
  BOOLEAN valid = FALSE;
  U32 value = 0;
  if (!H_DATABASE_bFetchU32(id, &value, &valid, nullptr) || !valid) return FALSE;
  *pu32Value = value;
  return TRUE;
}

// Reduces the volume record to its free-space figure. The device number is passed on unchanged,
// including -1 for the internal flash. On FALSE the output is not written, so callers must check
// the result before using it.
BOOLEAN s_bGetFreeKB(S32 s32DeviceNum, U32* pu32FreeKB) {
  VOL_INFO info{};
  if (!T_MMC_bGetVolumeInfoFromDeviceIndex(static_cast<int>(s32DeviceNum), &info)) return FALSE;
  *pu32FreeKB = info.u32FreeKB;
  return TRUE;
}

// The entries are matched to the struct's fields by position only, so both lists must keep the
// same order. Swapping two neighbours with the same signature, such as the scan and clear entries
// (both take nothing and return S32), would still compile and call the wrong one. A field added at
// the end of the struct without an entry here would be null.
const T_SOUNDMESH_LIVE_SEAMS s_real = {
    H_TICK_u32ReadFreeRunningTimerInMilliSeconds,
    s_u32Seconds,
    s_bFetchU32,
    U_SOCIALDATAMNG_s32ScanSocialData,
    U_SOCIALDATAMNG_s32ClearSocialData,
    U_SOCIALDATAMNG_bHasZRSocialData,
    U_SOCIALDATAMNG_s32EnumerateTiles,
    U_SOCIALDATAMNG_bLoadNextTileFile,
    U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard,
    U_SHORELINEEXTRACTOR_bNullmarkSLAviable,
    U_SHORELINEEXTRACTOR_bPrepareSLTiling,
    U_SHORELINEEXTRACTOR_s32GetSL,
    U_QSVSLWRAPPER_bLoadCardOfSlot,
    T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu,
    T_NAV_vUpdateSoundmesh_Live_LayerMenu,
    s_bGetFreeKB,
    U_MAPGENERATOR_bSetSmxUpdated,
    U_DATAFILEMNG_s32DeleteData,
    U_MAPGENERATOR_bHasCloseContour,
    U_MAPGENERATOR_bHasBTContour,
    U_MAPGENERATOR_bTraceFTCContour,
    U_MAPGENERATOR_s32GetActiveTraceMode,
    U_MAPGENERATOR_bGetOriginalPoint,
    U_MAPGENERATOR_bUpdateFTCContourSeg,
    U_MAPGENERATOR_bUpdateFTCContour,
    U_MAPGENERATOR_bExtendFTCContour,
    T_NAV_bGPSDetected,
    U_VIEW_bRegisterLayer,
    U_VIEW_bUnRegisterLayer,
    U_DATAFILEMNG_vMoveFilesToMMC,
    U_DATAFILEMNG_vRemoveAllInternalFiles,
    U_DIALOG_vDrawDialog,
};
// Working copy that calls go through; s_real stays constant so that it can be restored. No lock
// guards the copy, so entries should be replaced only while no other thread is calling through it.
T_SOUNDMESH_LIVE_SEAMS s_seams = s_real;

}  // namespace

// Hands out a reference to the working table, so a caller that holds it sees later replacements. A
// function pointer copied out of it keeps its old target.
const T_SOUNDMESH_LIVE_SEAMS& T_SOUNDMESH_LIVE_Seams(void) {
  return s_seams;
}

// Replacements add up over calls: setting only the clock and then, in a second call, only the GPS
// entry leaves both replaced. A null entry means "leave as is", so a single entry cannot be reset
// that way; passing a null table resets them all.
void T_SOUNDMESH_LIVE_vSetSeams(const T_SOUNDMESH_LIVE_SEAMS* pSeams) {
  if (pSeams == nullptr) {
    // Copies the whole table, which also covers fields that have no line below.
    s_seams = s_real;
    return;
  }
  // Generic because nearly every field has its own function pointer type; an entry whose signature
  // does not fit its field fails to compile.
  const auto keep = [](auto& field, auto value) {
    if (value != nullptr) field = value;
  };
  // Each field needs its own line from here on. One added to the struct but not here would keep
  // its current entry, and a test's replacement for it would be silently ignored.
  keep(s_seams.u32Milliseconds, pSeams->u32Milliseconds);
  keep(s_seams.u32Seconds, pSeams->u32Seconds);
  keep(s_seams.bFetchU32, pSeams->bFetchU32);
  keep(s_seams.U_SOCIALDATAMNG_s32ScanSocialData, pSeams->U_SOCIALDATAMNG_s32ScanSocialData);
  keep(s_seams.U_SOCIALDATAMNG_s32ClearSocialData, pSeams->U_SOCIALDATAMNG_s32ClearSocialData);
  keep(s_seams.U_SOCIALDATAMNG_bHasZRSocialData, pSeams->U_SOCIALDATAMNG_bHasZRSocialData);
  keep(s_seams.U_SOCIALDATAMNG_s32EnumerateTiles, pSeams->U_SOCIALDATAMNG_s32EnumerateTiles);
  keep(s_seams.U_SOCIALDATAMNG_bLoadNextTileFile, pSeams->U_SOCIALDATAMNG_bLoadNextTileFile);
  keep(s_seams.U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard, pSeams->U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard);
  keep(s_seams.U_SHORELINEEXTRACTOR_bNullmarkSLAviable, pSeams->U_SHORELINEEXTRACTOR_bNullmarkSLAviable);
  keep(s_seams.U_SHORELINEEXTRACTOR_bPrepareSLTiling, pSeams->U_SHORELINEEXTRACTOR_bPrepareSLTiling);
  keep(s_seams.U_SHORELINEEXTRACTOR_s32GetSL, pSeams->U_SHORELINEEXTRACTOR_s32GetSL);
  keep(s_seams.U_QSVSLWRAPPER_bLoadCardOfSlot, pSeams->U_QSVSLWRAPPER_bLoadCardOfSlot);
  keep(s_seams.T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu, pSeams->T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu);
  keep(s_seams.T_NAV_vUpdateSoundmesh_Live_LayerMenu, pSeams->T_NAV_vUpdateSoundmesh_Live_LayerMenu);
  keep(s_seams.bGetFreeKB, pSeams->bGetFreeKB);
  keep(s_seams.U_MAPGENERATOR_bSetSmxUpdated, pSeams->U_MAPGENERATOR_bSetSmxUpdated);
  keep(s_seams.U_DATAFILEMNG_s32DeleteData, pSeams->U_DATAFILEMNG_s32DeleteData);
  keep(s_seams.U_MAPGENERATOR_bHasCloseContour, pSeams->U_MAPGENERATOR_bHasCloseContour);
  keep(s_seams.U_MAPGENERATOR_bHasBTContour, pSeams->U_MAPGENERATOR_bHasBTContour);
  keep(s_seams.U_MAPGENERATOR_bTraceFTCContour, pSeams->U_MAPGENERATOR_bTraceFTCContour);
  keep(s_seams.U_MAPGENERATOR_s32GetActiveTraceMode, pSeams->U_MAPGENERATOR_s32GetActiveTraceMode);
  keep(s_seams.U_MAPGENERATOR_bGetOriginalPoint, pSeams->U_MAPGENERATOR_bGetOriginalPoint);
  keep(s_seams.U_MAPGENERATOR_bUpdateFTCContourSeg, pSeams->U_MAPGENERATOR_bUpdateFTCContourSeg);
  keep(s_seams.U_MAPGENERATOR_bUpdateFTCContour, pSeams->U_MAPGENERATOR_bUpdateFTCContour);
  keep(s_seams.U_MAPGENERATOR_bExtendFTCContour, pSeams->U_MAPGENERATOR_bExtendFTCContour);
  keep(s_seams.bGPSDetected, pSeams->bGPSDetected);
  keep(s_seams.U_VIEW_bRegisterLayer, pSeams->U_VIEW_bRegisterLayer);
  keep(s_seams.U_VIEW_bUnRegisterLayer, pSeams->U_VIEW_bUnRegisterLayer);
  keep(s_seams.U_DATAFILEMNG_vMoveFilesToMMC, pSeams->U_DATAFILEMNG_vMoveFilesToMMC);
  keep(s_seams.U_DATAFILEMNG_vRemoveAllInternalFiles, pSeams->U_DATAFILEMNG_vRemoveAllInternalFiles);
  keep(s_seams.U_DIALOG_vDrawDialog, pSeams->U_DIALOG_vDrawDialog);
}
