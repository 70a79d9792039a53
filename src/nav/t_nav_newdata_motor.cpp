// The navigation task's reactions to the trolling motor's settings (see the header).
#include "nav/t_nav_newdata_motor.h"

#include <cstdio>

#include "board/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/l_mutex.h"
#include "core/log_me.h"
#include "engine/nv_math.h"
#include "nav/t_nav.h"
#include "nav/t_nav_ftc.h"
#include "nav/t_nav_services.h"
#include "nav/t_nav_twr_rovelo.h"
#include "nav/t_nav_vectro.h"

namespace {

const T_NAV_MOTOR_SEAMS s_real = {U_VECTRO_vUpdateContourStr};
T_NAV_MOTOR_SEAMS s_seams = s_real;

// A depth under the followed lake-chart contour below this (tenths of the library's unit) is
// too shallow; on the live chart the minimum depth plus the lake level below 1.524 m (5 ft).
constexpr int SHALLOW_TENTHS = 50;
constexpr float SHALLOW_METRES = 1.524f;
constexpr int MAX_DEPTHS = 600;

// A picked lake-chart contour waits to be started, or none is followed: the offset is only a
// setting yet.
bool s_bNoContourFollowed(void) {
  return s_tFTCData.s32FtcType == 1 && (s_pContourAddr != nullptr || s_tFTCTrack.pVectroStructAddr == nullptr);
}

}  // namespace

void T_NAV_MOTOR_vSetSeams(const T_NAV_MOTOR_SEAMS* pSeams) {
  s_seams = s_real;
  if (pSeams != nullptr && pSeams->U_VECTRO_vUpdateContourStr != nullptr)
    s_seams.U_VECTRO_vUpdateContourStr = pSeams->U_VECTRO_vUpdateContourStr;
}

void T_NAV_MOTOR_vWaterLevelOffset(float fOffset) {
  s_fSFWaterLevelOffset = fOffset;
  if (s_tFTCTrack.pVectroStructAddr == nullptr) return;
  if (s_tFTCData.s32FtcType == 1) {
    static int s_anDepths[MAX_DEPTHS];
    L_MUTEX_LockWait(RES_QSV_YvIMAGE);
    const int n = g_NavVectroSeams.GetFTCTrackDepths(s_tFTCTrack.pVectroStructAddr, s_anDepths, MAX_DEPTHS);
    if (n <= 0) {
      log_me(" FTC ERROR. GetFTCTrackDepths returned NULL\n");
      T_NAV_VECTRO_vPlayWaterDepthAlarmSound(FALSE);
    } else {
      bool bShallow = false;
      for (int i = 0; i < n && i < MAX_DEPTHS; ++i) bShallow = bShallow || s_anDepths[i] < SHALLOW_TENTHS;
      T_NAV_VECTRO_vPlayWaterDepthAlarmSound(bShallow ? TRUE : FALSE);
    }
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  }
  if (s_CurrentFTCType == 2) {
    float fMinimum = 0.0f;
    const bool bShallow =
        g_NavVectroSeams.U_MAPGENERATOR_bGetFtcMinimumDepth(&fMinimum) && fMinimum + fOffset < SHALLOW_METRES;
    T_NAV_VECTRO_vPlayWaterDepthAlarmSound(bShallow ? TRUE : FALSE);
  }
  int nFeet = s_tFTCTrack.nPickDepthActual + static_cast<int>(dConvertFromInternal(fOffset, D_DEPTH, U_FEET));
  if (nFeet < 0) nFeet = 0;
  char acText[32];
  std::snprintf(acText, sizeof acText, "%d feet", nFeet);
  s_seams.U_VECTRO_vUpdateContourStr(acText);
}

void T_NAV_MOTOR_vContourOffset(float fOffset) {
  if (s_bNoContourFollowed()) return;
  H_DATABASE_bUpdateValueFloat(FCID("IPOT"), fOffset, 2);
}

void T_NAV_MOTOR_vOffsetSettled(const MESSAGE_NEW_DATA* pMessage) {
  if (pMessage->bValid) {
    s_nOffsetRoveloTimeout = -1;
    return;
  }
  if (s_bNoContourFollowed()) return;
  const float fMetres = static_cast<float>(dConvertFromInternal(pMessage->dbValue.fVal, D_DISTANCE, U_METRES));
  if (fMetres == s_tFTCTrack.fCtrOffsetInMeters) return;
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  if (T_NAV_VECTRO_bFollowContour(s_tFTCTrack.pVectroStructAddr, 5,
                                  fMetres * static_cast<float>(s_tFTCTrack.nOffsetSign))) {
    s_tFTCTrack.fCtrOffsetInMeters = fMetres;
    s_nOffsetRoveloTimeout = 3;  // the tick sends the new track
  } else {
    // The menu shows again the offset the motor follows.
    H_DATABASE_bUpdateValueFloat(
        FCID("IPFO"), static_cast<float>(dConvertToInternal(s_tFTCTrack.fCtrOffsetInMeters, D_DISTANCE, U_METRES)), 2);
  }
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
}

void T_NAV_MOTOR_vCircleRadiusNavigating(float fRadius) {
  if (s_CurrentFTCType != 3) return;
  CircleModeNavigating.dCircleModeRadiusInMeter = fRadius;
  if (!s_bNoContourFollowed()) H_DATABASE_bUpdateValueFloat(FCID("IPOT"), fRadius, 2);
  g_NavVectroSeams.T_VECTRO_vSendPatternModeData();
}

void T_NAV_MOTOR_vCircleRadiusPlanning(float fRadius) {
  T_NAV_bUpdateCircleModeRaidus(fRadius, TRUE, &CircleModePlanning, TRUE);
}

void T_NAV_MOTOR_vMoveCopyPreview(void) {
  float fDirection = 0.0f, fOffset = 0.0f;
  H_DATABASE_bFetchFloat(FCID("IPID"), &fDirection, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FCID("IPIO"), &fOffset, nullptr, nullptr);
  const ROVELO* pSource = T_NAV_pGetRovelo(s_u32MoveCopyRoveloId);
  if (pSource == nullptr) {
    log_me("T_NAV_vHandleNewData: no recorded track %u to move or copy\n", static_cast<unsigned>(s_u32MoveCopyRoveloId));
    return;
  }
  if (fDirection < 0.0f) fDirection += 360.0f;
  U32 n = pSource->tHeader.nCount;
  if (n > NAV_MAX_ROVELO_POINTS) n = NAV_MAX_ROVELO_POINTS;
  for (U32 i = 0; i < n; ++i) {
    POINT moved = {};
    // A point the move cannot place (no offset) stays where it is.
    if (nv_PolarToGeographic(pSource->aTrackPoints[i], fOffset / 1852.0, fDirection, &moved) != ENG_SUCCESS)
      moved = pSource->aTrackPoints[i];
    s_tMoveCopyRovelo.aTrackPoints[i] = moved;
  }
}
