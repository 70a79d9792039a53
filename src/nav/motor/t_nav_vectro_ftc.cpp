// Follow the contour: the contour track built for the motor from a lake-chart context or a
// live-chart trace (and, for circles, from the circle tables), its extension, reversal and
// offset, the depth check along it, the motor's notifications and the end of the mode.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "board/util/u_convert.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Turns a picked contour into a point track and gives it to the motor, then keeps that track
// extended, reversed, offset and depth-checked until the mode ends. The menu posts a start to the
// navigation task; T_NAV_VECTRO_vStartFTC calls T_NAV_VECTRO_bFollowContour, which builds from the
// lake chart, the live chart or the circle code, and the points then go out through the U_VECTRO
// calls. A track is held twice: in metres in s_tContourRovelo and in millionths of a degree in
// s_tFTCTrack.astCtrPoints. RES_QSV_YvIMAGE guards the chart contexts and RES_NAV_DATA the tracks;
// where both are held, RES_QSV_YvIMAGE is taken first.
NAV_FTC_TRACK s_tFTCTrack = {};
ROVELO s_tContourRovelo = {};
FTC_CONTOUR_SELECT s_tFtcSMXCandidate1 = {}, s_tFtcSMXCandidate2 = {};
FTC_CONTOUR_SELECT tFtcSMXSelectedContour = {};
// Multiplies the offset setting at the start of a lake-chart contour: index 0 serves side 1, index
// 1 serves side 2. A flag of 0 therefore starts the track with no offset at all.
int s_anDeeperFlag[2] = {0, 0};
int s_anAzimuthFromStart[2] = {0, 0};
char s_achPickText[32] = {};
int s_nPickDepthActual = 0;
int s_anUserPicked[2] = {0, 0};
// Which section of the live trace is followed: 1 reads the A arrays, 2 the B arrays, 0 none.
S32 s32SoundmeshSelectedContour = 0, s32SoundmeshSelectedDirection = 0;
// Set when an extension of a live-chart contour comes back too short. Further extensions are then
// refused until a side is started again or the track is reversed.
BOOLEAN s_bSoundmeshLastContourSeg = FALSE;
float s_fSFWaterLevelOffset = 0.0f;
// Eight path bytes are copied in at a start; the ninth stays 0 and ends the string.
char sSoundmeshVectroPathSelected[9] = {};

namespace {

constexpr int LAKE_SHALLOW_TENTHS_FT = 50;   // 5 ft in the library's tenths of a foot
constexpr float LIVE_SHALLOW_METRES = 1.524f;  // 5 ft
constexpr double FEET_PER_METRE = 3.28084;
// Upper bound for the points read from one section of the live trace, whatever count the trace
// reports.
constexpr int LIVE_SECTION_POINTS = 120;

// Returns 0 when the clock value is missing or not valid. T_NAV_VECTRO_vNotifyFTC also reads a
// date of 0 as not set, and asks again.
U32 s_u32Now(void) {
  U32 u = 0;
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchU32(FCID("IDTM"), &u, &b, nullptr) && b ? u : 0;
}

// Only the counts are reset and the old points stay in place, so a reader has to go by
// nTrackPoints.
void s_vClearCandidates(void) {
  s_tFtcSMXCandidate1.nTrackPoints = 0;
  s_tFtcSMXCandidate2.nTrackPoints = 0;
}

// Both builders write the track points before they call this, because the last step works on them
// and is skipped for an empty track. The name copy reads as many bytes as the field has, so the
// literal with its terminator must not be shorter than the field.
void s_vContourHeader(U32 nCount, BOOLEAN bVisible) {
  ROVELO_HEADER& h = s_tContourRovelo.tHeader;
  h.nCount = nCount;
  std::memcpy(h.sName, "CONTOUR ROVL", sizeof h.sName);
  h.u32DateTime = s_u32Now();
  h.u32Visible = bVisible;
  h.u32Style = ROVELO_STYLE_WIDE_LINE;
  h.u32Color = NAV_QZ_CONTOUR_COLOUR;
  if (nCount > 0) T_NAV_VECTRO_vCalculateLLURPoints(&s_tContourRovelo);
}

// The point the extension starts from, in degrees; FALSE for an empty track.
BOOLEAN s_bExtensionStart(POSITION* pPos) {
  const int t = T_NAV_VECTRO_nExtensionIndex(NAV_SEAM(T_VECTRO_vGetRoveloTargetIndex)(),
                                             s_tContourRovelo.tHeader.nCount, s_tFTCTrack.bReverseFTCData);
  if (t < 0) return FALSE;
  nv_MeterToDegr(&s_tContourRovelo.aTrackPoints[t], pPos);
  return TRUE;
}

// Finishes a live-chart build. The motor's point count is taken from the track header, so the
// header has to be written first. A reversal (4) and an offset (5) do not redraw the chart from
// here.
void s_vAfterBuild(int nOption) {
  T_NAV_VECTRO_vDropNavCopy();
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_vClearCandidates();
  s_tFTCTrack.nCtrPoints = static_cast<int>(s_tContourRovelo.tHeader.nCount);
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (nOption != 4 && nOption != 5) NAV_SEAM(T_CHART_vReRenderAll)();
}

// Asks the chart library for a new context derived from pContext and copies its points. On success
// pContext has been cleared and the new context is kept in s_tFTCTrack, so the caller must not use
// its old pointer again; T_NAV_VECTRO_vStartFTC sets it to null for that reason.
BOOLEAN s_bLakeChart(void* pContext, int nOption, float fOffset) {
  T_NAV_FTC_vSetCurrentType(1);
  if (nOption < 1 || nOption > 6 || pContext == nullptr) return FALSE;
  POSITION start = {0.0, 0.0};
  // The library is asked for 6 where the caller asked for an extension (3), and only then is a
  // start position passed; the other options go through unchanged with 0, 0.
  int nRequest = nOption;
  if (nOption == 4) {
    // A reversal flips the direction and an offset (5) keeps it, while the remaining options go
    // back to the forward direction.
    s_tFTCTrack.bReverseFTCData = s_tFTCTrack.bReverseFTCData == 0 ? TRUE : FALSE;
  } else if (nOption != 5) {
    s_tFTCTrack.bReverseFTCData = FALSE;
    if (nOption == 3) {
      if (!s_bExtensionStart(&start)) return FALSE;
      nRequest = 6;
    }
  }
  NAV_SEAM(T_CHART_vSetVectroPath)(sSoundmeshVectroPathSelected);
  // The integer argument after the offset grows with the offset's size, whatever its sign: an
  // offset of -10.5 gives 25.5, which is cut to 25.
  void* pNew = NAV_SEAM(QSVVectroRequestTrack)(pContext, nRequest, start.lon, start.lat, 0.0, 0.0, fOffset,
                                                      static_cast<int>(std::fabs(fOffset) + 15.0f), 0, 1);
  if (pNew == nullptr) return FALSE;
  if (pNew == pContext) {
    log_me("FTC ERROR. Request Track returned same address\n");
    NAV_SEAM(QSVVectroClear)(pNew);
    return FALSE;
  }
  // Static, so the large array stays off the task's stack. It is shared between calls, and the
  // callers' hold on RES_QSV_YvIMAGE keeps two builds from using it at once.
  static POINT s_aPoints[NAV_MAX_ROVELO_POINTS];
  int n = NAV_SEAM(GetFTCTrack)(pNew, s_aPoints, static_cast<int>(NAV_MAX_ROVELO_POINTS));
  // The library's count becomes the bound of the copy loops below, so it is limited to the array
  // size before use.
  if (n > static_cast<int>(NAV_MAX_ROVELO_POINTS)) n = static_cast<int>(NAV_MAX_ROVELO_POINTS);
  if (n <= 0) {
    NAV_SEAM(QSVVectroClear)(pNew);
    return FALSE;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  // An offset build leaves the alarm as it is; T_NAV_VECTRO_vHandOverOffset reads the depths
  // itself before it sends the points.
  if (nRequest != 5) {
    static int s_anDepths[NAV_MAX_ROVELO_POINTS];
    int nd = NAV_SEAM(GetFTCTrackDepths)(pNew, s_anDepths, n);
    if (nd > n) nd = n;
    BOOLEAN bShallow = FALSE;
    // One shallow point is enough: 48 is 4.8 ft and sounds the alarm, 50 is exactly 5 ft and does
    // not. When the library gives no depths the loop does not run and the alarm is turned off.
    for (int i = 0; i < nd; i++)
      if (s_anDepths[i] < LAKE_SHALLOW_TENTHS_FT) bShallow = TRUE;
    T_NAV_VECTRO_vPlayWaterDepthAlarmSound(bShallow);
  }
  for (int i = 0; i < n; i++) {
    // The library's x is the longitude and y the latitude, in millionths of a degree: y = 45123456
    // becomes 45.123456 degrees.
    const POSITION pos = {s_aPoints[i].y / 1000000.0, s_aPoints[i].x / 1000000.0};
    nv_DegrToMeter(&pos, &s_tContourRovelo.aTrackPoints[i]);
    // Only the motor's copy is turned round; the metre track keeps the library's order. With three
    // points and the reverse flag set, the motor gets points 2, 1, 0.
    s_tFTCTrack.astCtrPoints[i] = s_tFTCTrack.bReverseFTCData ? s_aPoints[n - 1 - i] : s_aPoints[i];
  }
  s_vContourHeader(static_cast<U32>(n), s_tContourRovelo.tHeader.u32Visible);
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_VECTRO_vDropNavCopy();
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_vClearCandidates();
  s_tFTCTrack.nCtrPoints = n;
  if (s_tFTCTrack.pVectroStructAddr != nullptr && s_tFTCTrack.pVectroStructAddr != pNew) {
    log_me(" New Contour line selected while in FTC navigation. nOptionSelected: %d\n", nOption);
    // In an extension, a reversal or an offset the followed context is pContext itself, which is
    // cleared at the end of the function. Clearing it here as well would release it twice.
    if (s_tFTCTrack.pVectroStructAddr != pContext) NAV_SEAM(QSVVectroClear)(s_tFTCTrack.pVectroStructAddr);
  }
  s_tFTCTrack.pVectroStructAddr = pNew;
  NAV_SEAM(QSVVectroEnableSelectedContourHighlight)(pNew, 0, 1);
  if (nRequest != 4 && nRequest != 5) NAV_SEAM(T_CHART_vReRenderAll)();
  L_MUTEX_Unlock(RES_NAV_DATA);
  // Comes last, once the new context is stored and highlighted, so s_tFTCTrack no longer points to
  // the context that goes away.
  NAV_SEAM(QSVVectroClear)(pContext);
  return TRUE;
}

// The live chart's shallowest depth under the followed contour, with the lake level, against
// the shallow limit: the alarm sounds or stops.
void s_vCheckLiveChartDepth(void) {
  // The lake level is added before the comparison: 2.0 m with a level of -0.6 m gives 1.4 m, under
  // 1.524 m, and the alarm sounds. If the mapper knows no depth, the alarm is stopped.
  double dMin = 0.0;
  const BOOLEAN bKnown = NAV_SEAM(U_MAPGENERATOR_bGetFtcMinimumDepth)(&dMin);
  const BOOLEAN bShallow = bKnown && dMin + s_fSFWaterLevelOffset < LIVE_SHALLOW_METRES ? TRUE : FALSE;
  if (bKnown)
    log_me("FTC: live-chart path %.2f m at its shallowest, lake level %.2f m: shallow-path alarm %s\n", dMin,
           static_cast<double>(s_fSFWaterLevelOffset), bShallow ? "on" : "off");
  else
    log_me("FTC: live-chart path without depths: shallow-path alarm off\n");
  T_NAV_VECTRO_vPlayWaterDepthAlarmSound(bShallow);
}

// Works in two stages: the switch tells the live mapper what to trace and settles section and
// direction, then the common part copies the selected section of the mapper's result. A reversal
// asks the mapper for nothing and reads the same section from its other end.
BOOLEAN s_bLiveChart(int nOption, float fOffset) {
  T_NAV_FTC_vSetCurrentType(2);
  if (nOption > 6 || nOption < 1) return FALSE;
  const S32 s32Rev = s_tFTCTrack.bReverseFTCData ? -1 : 1;
  switch (nOption) {
    case 4:
      s_tFTCTrack.bReverseFTCData = s_tFTCTrack.bReverseFTCData == 0 ? TRUE : FALSE;
      s_bSoundmeshLastContourSeg = FALSE;
      break;
    case 5:
      // Traces the section already selected again with the new offset; a reversed track passes -1
      // as its direction.
      NAV_SEAM(U_LIVEMAPPER_bUpdateFTCContourSeg)(s32SoundmeshSelectedContour, s32Rev, fOffset);
      break;
    case 1:
    case 2:
      s_tFTCTrack.bReverseFTCData = FALSE;
      NAV_SEAM(U_LIVEMAPPER_bUpdateFTCContourSeg)(nOption, 1, fOffset);
      s32SoundmeshSelectedContour = nOption;
      s_bSoundmeshLastContourSeg = FALSE;
      break;
    case 3: {
      if (s_bSoundmeshLastContourSeg) return FALSE;
      // The direction ends up matching the section chosen below: 1 with section 1, -1 with section
      // 2. A forward track extends within its own section number and a reversed one takes the
      // other, so section 1 reversed gives section 2 and direction -1.
      s32SoundmeshSelectedDirection = s32SoundmeshSelectedContour == 1 ? 1 : -1;
      POSITION start;
      if (!s_bExtensionStart(&start)) return FALSE;
      S32 s32Next;
      if (s32SoundmeshSelectedContour == 1) {
        s32Next = s_tFTCTrack.bReverseFTCData ? 2 : 1;
        if (s_tFTCTrack.bReverseFTCData) s32SoundmeshSelectedDirection = -1;
      } else {
        s32Next = s_tFTCTrack.bReverseFTCData ? 1 : 2;
        if (s_tFTCTrack.bReverseFTCData) s32SoundmeshSelectedDirection = 1;
      }
      NAV_SEAM(U_LIVEMAPPER_bExtendFTCContourSeg)(start.lat, start.lon, s32Next, fOffset,
                                                         s_fSMXContourIntervalValue);
      // Has to be set before the result is read, because the copy below picks the A or B arrays by
      // this number.
      s32SoundmeshSelectedContour = s32Next;
      nOption = 6;
      break;
    }
    // Option 6 arrives here when the caller passes it directly: the mapper is not asked, and its
    // present section goes through the same length test as an extension.
    default:
      break;
  }
  const ZrShmFTCResult_Struct* pTrace = NAV_SEAM(U_LIVEMAPPER_pGetFTCResult)();
  const double* pdLat = nullptr;
  const double* pdLon = nullptr;
  int n = 0;
  if (pTrace != nullptr && s32SoundmeshSelectedContour == 1) {
    pdLat = pTrace->dLatA;
    pdLon = pTrace->dLonA;
    n = pTrace->s32FTCPointsA;
  } else if (pTrace != nullptr && s32SoundmeshSelectedContour == 2) {
    pdLat = pTrace->dLatB;
    pdLon = pTrace->dLonB;
    n = pTrace->s32FTCPointsB;
  }
  if (n < 0) n = 0;
  // Keeps the reads inside the section limit; a missing result or a negative count has already
  // become 0 points.
  if (n > LIVE_SECTION_POINTS) n = LIVE_SECTION_POINTS;
  if (nOption == 3 || nOption == 6) {
    const double dLength = n > 0 ? T_NAV_VECTRO_dSectionLength(pdLat, pdLon, n) : 0.0;
    // The header still describes the track before this extension, so the first test refuses to
    // extend a track of fewer than three points. The second ends the contour when the new section
    // is under 15 ft: 4 m is 13.1 ft and stops, 5 m is 16.4 ft and goes on. The old track stays as
    // it was.
    if (s_tContourRovelo.tHeader.nCount < 3 || dLength * FEET_PER_METRE < 15.0) {
      s_bSoundmeshLastContourSeg = TRUE;
      return FALSE;
    }
  }
  if (n > 0) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    if (nOption != 5) s_vCheckLiveChartDepth();
    for (int i = 0; i < n; i++) {
      // Here both copies are reversed, unlike in the lake-chart build: with n = 4 and the reverse
      // flag set, i = 0 reads point 3.
      const int k = s_tFTCTrack.bReverseFTCData ? n - 1 - i : i;
      const POSITION pos = {pdLat[k], pdLon[k]};
      nv_DegrToMeter(&pos, &s_tContourRovelo.aTrackPoints[i]);
      // The cast cuts towards zero, so -0.1234567 degrees becomes -123456.
      s_tFTCTrack.astCtrPoints[i].x = static_cast<S32>(pdLon[k] * 1000000.0);
      s_tFTCTrack.astCtrPoints[i].y = static_cast<S32>(pdLat[k] * 1000000.0);
    }
    s_vContourHeader(static_cast<U32>(n), s_tContourRovelo.tHeader.u32Visible);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  s_vAfterBuild(nOption);
  return TRUE;
}

// Gives 0, meaning no offset, when the setting is missing, not valid or not a finite number, so
// that such a value cannot reach the track builders.
float s_fOffsetSetting(void) {
  float f = 0.0f;
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchFloat(FCID("IPFO"), &f, &b, nullptr) && b && std::isfinite(f) ? f : 0.0f;
}

}  // namespace

// Gives the point after the motor's target, counted in the order of the metre track, and stays on
// the last point at the end. With 10 points, target 4 gives 5; reversed, target 4 is point 5 and
// gives 6; target 9 gives 9. The empty track is answered with -1 first, since nCount - 1 would
// wrap round for an unsigned 0.
int T_NAV_VECTRO_nExtensionIndex(U32 t, U32 nCount, BOOLEAN bReversed) {
  if (nCount > NAV_MAX_ROVELO_POINTS) nCount = NAV_MAX_ROVELO_POINTS;
  if (nCount == 0) return -1;
  if (t >= nCount) return static_cast<int>(nCount - 1);  // a stale target index takes the last point
  if (bReversed) t = nCount - 1 - t;
  if (t < nCount - 1) t++;
  return static_cast<int>(t);
}

// Adds up the straight distances between neighbouring points. With no point or one point the loop
// does not run, and the length is 0.
double T_NAV_VECTRO_dSectionLength(const double* pdLat, const double* pdLon, int nPoints) {
  double d = 0.0;
  for (int i = 1; i < nPoints; i++) {
    POSITION a = {pdLat[i - 1], pdLon[i - 1]};
    POSITION b = {pdLat[i], pdLon[i]};
    POINT pa, pb;
    nv_DegrToMeter(&a, &pa);
    nv_DegrToMeter(&b, &pb);
    d += T_NAV_fDistanceBetweenPoints(&pa, &pb);
  }
  return d;
}

// Sends a start to the navigation task instead of building the track in the caller. The wait for a
// memory block is bounded, and a FALSE return means nothing was queued. After a successful send
// the block is no longer freed here; after a failed one it is.
BOOLEAN T_NAV_VECTRO_bPostStart(int nSubCmd) {
  auto* m = static_cast<NAV_VECTRO_DATA_MSG*>(H_MEMORY_pvMallocWithin(sizeof(NAV_VECTRO_DATA_MSG), NAV_VECTRO_START_WAIT_MS));
  if (m == nullptr) {
    log_me("[%d]%s: no memory block within %u ms: start %d not sent to the navigation task", __LINE__, __func__,
           static_cast<unsigned>(NAV_VECTRO_START_WAIT_MS), nSubCmd);
    return FALSE;
  }
  std::memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_NAV_VECTRO;
  m->eIpCmd = NAV_VECTRO_FTC;
  m->eIpSubCmd = nSubCmd;
  if (L_MBOX_Send(M_NAV, m, 3, 0) != 0) {
    H_MEMORY_vFree(m);
    return FALSE;
  }
  return TRUE;
}

// Options 1 and 2 start a side, 3 extends, 4 reverses and 5 rebuilds with an offset in the same
// direction. A pending hand-over is cancelled first, because a new build replaces the points it
// would send. With no contour type set it returns TRUE without building anything. Callers hold
// RES_QSV_YvIMAGE.
BOOLEAN T_NAV_VECTRO_bFollowContour(void* pVectroCntrAddr, int nOptionSelected, float fCountourOffset) {
  s_nOffsetRoveloTimeout = -1;
  T_NAV_FTC_vSetCurrentType(0);
  switch (s_tFTCData.s32FtcType) {
    case 1:
      if (!s_bLakeChart(pVectroCntrAddr, nOptionSelected, fCountourOffset)) return FALSE;
      break;
    case 2:
      if (!s_bLiveChart(nOptionSelected, fCountourOffset)) return FALSE;
      break;
    case 3:
      return T_NAV_VECTRO_bFollowCircle(nOptionSelected);
    default:
      return TRUE;
  }
  return TRUE;
}

void T_NAV_VECTRO_vStartFTC(int nSide) {
  // The deeper-side flags come from the last lake-chart pick. The live mapper measures its
  // offsets towards deeper water itself, so a live-chart contour takes the offset as it is.
  const int d = s_tFTCData.s32FtcType == 2 ? 1 : s_anDeeperFlag[nSide == 2 ? 1 : 0];
  const float fOffset = s_fOffsetSetting();
  std::memcpy(sSoundmeshVectroPathSelected, s_tFTCData.sSoundmeshVectroPath, 8);
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  // Nothing of the start is stored before this succeeds. On failure the pick stays in
  // s_pContourAddr, the menu stays open and the user hears the bad key click.
  const BOOLEAN bOk = T_NAV_VECTRO_bFollowContour(s_pContourAddr, nSide, static_cast<float>(d) * fOffset);
  if (!bOk) {
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  // The pick has been used up by the build. With the pointer null, T_NAV_vClearContour finds no
  // pick to release if it runs while the menus close.
  s_pContourAddr = nullptr;
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  U_MENU_vClearMenus();
  // The sign is kept apart from the size of the offset. Later builds pass their product, so a
  // reversal only has to flip the sign.
  s_tFTCTrack.nOffsetSign = d;
  s_bChartRefreshReqd = FALSE;
  s_tFTCTrack.fCtrOffsetInMeters = fOffset;
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, 0x8);
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
  T_NAV_vUpdateCursorRovelo(0xFFFF);
  std::memcpy(s_tFTCTrack.achPickText, s_achPickText, sizeof s_tFTCTrack.achPickText);
  s_tFTCTrack.nPickDepthActual = s_nPickDepthActual;
  // Must be set before the points go to the motor: T_NAV_VECTRO_vNotifyFTC ends the mode on a
  // start notice that finds this flag clear.
  s_tFTCTrack.bInitiatedByMe = TRUE;
  // The pick text may fill its whole field without a terminator. The extra zero byte gives the
  // log's %s an end.
  char acText[sizeof s_tFTCTrack.achPickText + 1] = {};
  std::memcpy(acText, s_tFTCTrack.achPickText, sizeof s_tFTCTrack.achPickText);
  log_me("FTC: side %d, %d points of the %s contour to the motor\n", nSide, s_tFTCTrack.nCtrPoints, acText);
  NAV_SEAM(U_VECTRO_vFollowContour)(s_tFTCTrack.astCtrPoints, s_tFTCTrack.nCtrPoints,
                                           s_tFTCTrack.achPickText);
  // The selection menu took this registration away before it set the slider to 0; from here on
  // slider changes reach the navigation task again.
  H_DATABASE_bRegisterForDataWithConditions(FCID("IPFO"), M_NAV, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IPOT"), M_NAV, TRUE, FALSE, TRUE);
}

namespace {
// Applies to the lake chart only, since the other contour types can be followed without a library
// context.
BOOLEAN s_bNoFollowedContext(void) {
  if (s_tFTCData.s32FtcType == 1 && s_tFTCTrack.pVectroStructAddr == nullptr) {
    log_me("FTC: no followed lake-chart contour\n");
    return TRUE;
  }
  return FALSE;
}
}  // namespace

// Replaces the stored points with the next section, using the signed offset of the present track,
// and sends them to the motor as an addition. If there is nothing to add it returns without a key
// click or a message to the motor.
void T_NAV_VECTRO_vExtendFTC(void) {
  if (s_bNoFollowedContext()) return;
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  const BOOLEAN bOk = T_NAV_VECTRO_bFollowContour(s_tFTCTrack.pVectroStructAddr, 3,
                                                  static_cast<float>(s_tFTCTrack.nOffsetSign) *
                                                      s_tFTCTrack.fCtrOffsetInMeters);
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  if (!bOk) return;
  NAV_SEAM(T_CHART_vReRenderAll)();
  log_me("FTC: %d more points of the contour to the motor\n", s_tFTCTrack.nCtrPoints);
  NAV_SEAM(U_VECTRO_vExtendFTContour)(s_tFTCTrack.astCtrPoints, s_tFTCTrack.nCtrPoints);
}

void T_NAV_VECTRO_vReverseFTC(void) {
  if (s_bNoFollowedContext()) return;
  // The sign changes together with the direction: a track built with +5 m is rebuilt with -5 m.
  s_tFTCTrack.nOffsetSign = -s_tFTCTrack.nOffsetSign;
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  T_NAV_VECTRO_bFollowContour(s_tFTCTrack.pVectroStructAddr, 4,
                              static_cast<float>(s_tFTCTrack.nOffsetSign) * s_tFTCTrack.fCtrOffsetInMeters);
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
}

// Releases the followed context, empties the track and stops the alarm. It takes RES_QSV_YvIMAGE
// and then RES_NAV_DATA, so a caller must not hold RES_NAV_DATA already: the reversed order could
// deadlock against the other methods that nest the two.
void T_NAV_VECTRO_vEndFTC(void) {
  s_nOffsetRoveloTimeout = -1;
  T_NAV_VECTRO_vPlayWaterDepthAlarmSound(FALSE);
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  void* pHeld = s_tFTCTrack.pVectroStructAddr;
  if (pHeld != nullptr) {
    NAV_SEAM(T_CHART_vSetVectroPath)(sSoundmeshVectroPathSelected);
    NAV_SEAM(QSVVectroClear)(pHeld);
  }
  s32SoundmeshSelectedContour = 0;
  s32SoundmeshSelectedDirection = 0;
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_vClearCandidates();
  s_tFTCData.s32FtcType = 0;
  s_CurrentFTCType = 0;
  s_CurrentContourLineType = 0;
  s_tContourRovelo.tHeader.nCount = 0;
  s_tContourRovelo.tHeader.u32Visible = FALSE;
  s_tFTCTrack.pVectroStructAddr = nullptr;
  if (pHeld != nullptr) NAV_SEAM(T_CHART_vReRenderAll)();
  L_MUTEX_Unlock(RES_NAV_DATA);
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  H_DATABASE_vUnregisterMailbox(FCID("IPFO"), M_NAV);
  H_DATABASE_vUnregisterMailbox(FCID("IPOT"), M_NAV);
}

// Takes over the track reported by the motor as the one being navigated. The pointer itself is
// stored in s_tNavRoveloData, so the track must outlive this call. The end notice needs no track
// and is handled before the null check.
void T_NAV_VECTRO_vNotifyFTC(int nSubCmd, ROVELO* pRovelo) {
  if (nSubCmd == NAV_QZ_FTC_NOTIFY_END) {
    T_NAV_VECTRO_vEndFTC();
    L_MUTEX_LockWait(RES_NAV_DATA);
    s_tContourRovelo.tHeader.u32Visible = FALSE;
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_VECTRO_vDropNavCopy();
    return;
  }
  if (pRovelo == nullptr) return;
  // Without a followed lake-chart context only the rebuild is skipped; the motor's track is still
  // taken over below.
  if (nSubCmd == NAV_QZ_FTC_NOTIFY_REVERSE && !(s_tFTCData.s32FtcType == 1 && s_tFTCTrack.pVectroStructAddr == nullptr)) {
    s_tFTCTrack.nOffsetSign = -s_tFTCTrack.nOffsetSign;
    L_MUTEX_LockWait(RES_QSV_YvIMAGE);
    T_NAV_VECTRO_bFollowContour(s_tFTCTrack.pVectroStructAddr, 4,
                                static_cast<float>(s_tFTCTrack.nOffsetSign) * s_tFTCTrack.fCtrOffsetInMeters);
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_tContourRovelo.tHeader.u32Visible = FALSE;
  T_NAV_VECTRO_vDropNavCopy();
  if (pRovelo->tHeader.nCount > NAV_MAX_ROVELO_POINTS) pRovelo->tHeader.nCount = NAV_MAX_ROVELO_POINTS;
  if (nSubCmd == NAV_QZ_FTC_NOTIFY_START) {
    if (!s_tFTCTrack.bInitiatedByMe) {
      // T_NAV_VECTRO_vEndFTC takes both locks itself, RES_QSV_YvIMAGE first, so this one has to be
      // released around the call.
      L_MUTEX_Unlock(RES_NAV_DATA);
      T_NAV_VECTRO_vEndFTC();
      L_MUTEX_LockWait(RES_NAV_DATA);
    }
    // The flag covers a single start. The next start notice counts as coming from elsewhere unless
    // T_NAV_VECTRO_vStartFTC has set it again.
    s_tFTCTrack.bInitiatedByMe = FALSE;
  }
  if (nSubCmd == NAV_QZ_FTC_NOTIFY_START || nSubCmd == NAV_QZ_FTC_NOTIFY_EXTEND) {
    S32 x = 0, y = 0;
    BOOLEAN bx = FALSE, by = FALSE;
    // Both coordinates must be valid. Otherwise the stored boat position and its flag keep their
    // earlier values, and no half-updated position is used.
    if (H_DATABASE_bFetchS32(FCID("ILON"), &x, &bx, nullptr) && bx && H_DATABASE_bFetchS32(FCID("ILAT"), &y, &by, nullptr) &&
        by) {
      s_tNavRoveloData.ptBoatAtFTCSegStart = POINT{x, y};
      s_tNavRoveloData.bValidBoatPos = TRUE;
    }
    // New points make the old closest-point index meaningless, so the search starts again from the
    // first point. A reversal notice leaves the index alone.
    pRovelo->tHeader.u32ClosestTP = 0;
    s_tNavRoveloData.u32ClosestTP = 0;
  }
  T_NAV_VECTRO_vCalculateLLURPoints(pRovelo);
  if (pRovelo->tHeader.u32DateTime == 0) pRovelo->tHeader.u32DateTime = s_u32Now();
  pRovelo->tHeader.u32Style = ROVELO_STYLE_WIDE_LINE;
  pRovelo->tHeader.u32Color = NAV_QZ_CONTOUR_COLOUR;
  s_tNavRoveloData.pRovelo = pRovelo;
  s_tNavRoveloData.eRovlType = ROVELO_TYPE_FTC;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// A pick that has not been started counts as active too, so the answer can be TRUE before the
// motor follows anything.
BOOLEAN T_NAV_VECTRO_bIsShoalcraftFTCActive(void) {
  U32 u = 0;
  BOOLEAN b = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IPMD"), &u, &b, nullptr) && u == VECTRO_CONTOUR_MODE) return TRUE;
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  const BOOLEAN bPicked = s_pContourAddr != nullptr ? TRUE : FALSE;
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  return bPicked;
}

// Does nothing unless a lake-chart contour is followed. Only while the motor is in contour mode is
// that context released, the motor stopped and the track emptied.
void T_NAV_VECTRO_vOnShoalcraftCardOpen(void) {
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_tFTCTrack.pVectroStructAddr != nullptr) {
    if (!s_bInGoToContourMenu && s_pContourAddr != nullptr) U_MENU_vClearMenus();
    s_pContourAddr = nullptr;
    U32 u = 0;
    BOOLEAN b = FALSE;
    if (H_DATABASE_bFetchU32(FCID("IPMD"), &u, &b, nullptr) && u == VECTRO_CONTOUR_MODE) {
      NAV_SEAM(T_CHART_vSetVectroPath)(s_tFTCData.sSoundmeshVectroPath);
      NAV_SEAM(QSVVectroClear)(s_tFTCTrack.pVectroStructAddr);
      NAV_SEAM(U_VECTRO_vStopGoto)();
      s_tFTCTrack.pVectroStructAddr = nullptr;
      s_tContourRovelo.tHeader.nCount = 0;
      s_tContourRovelo.tHeader.u32Visible = FALSE;
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
}

// Takes no locks and releases no library context: the pointer in s_tFTCTrack is simply
// overwritten. A followed contour therefore has to be ended first.
void T_NAV_VECTRO_vResetFTC(void) {
  s_tFTCTrack = NAV_FTC_TRACK{};
  std::memset(&s_tContourRovelo, 0, sizeof s_tContourRovelo);
  s_vClearCandidates();
  tFtcSMXSelectedContour.nTrackPoints = 0;
  s_anDeeperFlag[0] = s_anDeeperFlag[1] = 0;
  s32SoundmeshSelectedContour = s32SoundmeshSelectedDirection = 0;
  s_bSoundmeshLastContourSeg = FALSE;
  s_fSFWaterLevelOffset = 0.0f;
  std::memset(sSoundmeshVectroPathSelected, 0, sizeof sSoundmeshVectroPathSelected);
}

// ---- The selection menu

namespace {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Follow_Hardness = U_WSTRING_ENGLISH_TEXTS("Follow Hardness");
TABLE Follow_Vegetation = U_WSTRING_ENGLISH_TEXTS("Follow Vegetation");
TABLE Follow_The_Contour = U_WSTRING_ENGLISH_TEXTS("Follow the Contour");
TABLE Navigate_To_Start = U_WSTRING_ENGLISH_TEXTS("Navigate to Start");
TABLE Navigate_To_End = U_WSTRING_ENGLISH_TEXTS("Navigate to End");
TABLE Contour_Offset = U_WSTRING_ENGLISH_TEXTS("Contour Offset");
// The first three ranges cover nearly the same distance: 300 ft is 91.4 m, given as 91, and
// exactly 50 fathoms.
const MENU_LIMITS s_ContourOffsetLimits[] = {{U_FEET, -300, 300, 1},
                                             {U_METRES, -91, 91, 1},
                                             {U_FATHOMS, -50, 50, 1},
                                             {static_cast<UNIT_TYPE>(0), -10, 10, 1}};

// The menu items call functions without arguments, so each side has its own; the track is not
// built in the menu task.
void s_vStartSide1(void) { T_NAV_VECTRO_bPostStart(NAV_QZ_FTC_START_1); }
void s_vStartSide2(void) { T_NAV_VECTRO_bPostStart(NAV_QZ_FTC_START_2); }

// An empty section leaves the candidate as it was. The count is written after the points, and the
// caller holds RES_NAV_DATA, under which the view task reads both.
void s_vCandidate(FTC_CONTOUR_SELECT* pLine, const double* pdLat, const double* pdLon, int n) {
  if (n <= 0) return;
  if (n > LIVE_SECTION_POINTS) n = LIVE_SECTION_POINTS;
  for (int i = 0; i < n; i++) {
    const POSITION pos = {pdLat[i], pdLon[i]};
    POINT m;
    nv_DegrToMeter(&pos, &m);
    pLine->FTCTrackPoints[i] = FTC_POINT{m.x, m.y};
  }
  pLine->nTrackPoints = n;
}
}  // namespace

// Rounds to the nearest quarter turn by integer division: 44 gives 0, 45 gives 90 and 134 gives
// 90. From 315 up the result is 360, not 0. The rounding holds for azimuths from 0 upwards.
int T_NAV_VECTRO_nSnapAzimuth(int nAzimuth) { return (nAzimuth + 45) / 90 * 90; }

void T_NAV_vHandleGoTo_ShowFollowContour(void) {
  // The pick (navigation task) and the menu's clearing set the pick context under
  // RES_QSV_YvIMAGE: it is read and used under it here, in the menu task.
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  // Live-chart and circle selections have no library context, so a null pick is refused only for
  // the other types.
  if (s_pContourAddr == nullptr && s_tFTCData.s32FtcType != 2 && s_tFTCData.s32FtcType != 3) {
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  s_bInGoToContourMenu = FALSE;
  for (int& a : s_anAzimuthFromStart) a = T_NAV_VECTRO_nSnapAzimuth(a);
  if (s_tFTCData.s32FtcType == 2) {
    const ZrShmFTCResult_Struct* pTrace = NAV_SEAM(U_LIVEMAPPER_pGetFTCResult)();
    if (pTrace != nullptr) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      s_vCandidate(&s_tFtcSMXCandidate1, pTrace->dLatA, pTrace->dLonA, pTrace->s32FTCPointsA);
      s_vCandidate(&s_tFtcSMXCandidate2, pTrace->dLatB, pTrace->dLonB, pTrace->s32FTCPointsB);
      L_MUTEX_Unlock(RES_NAV_DATA);
    }
  }
  if (s_pContourAddr != nullptr) {
    NAV_SEAM(T_CHART_vSetVectroPath)(s_tFTCData.sSoundmeshVectroPath);
    // The next render draws the two directions of the picked contour in their own colours.
    static const U8 s_au8Side1[4] = {255, 124, 82, 0}, s_au8Side2[4] = {0, 255, 255, 0};
    NAV_SEAM(QSVVectroEnableSelectionImage)(s_pContourAddr, s_au8Side1, s_au8Side2, 1, 0);
    NAV_SEAM(T_CHART_vReRenderAll)();
    s_bChartRefreshReqd = TRUE;
  }
  // Copied while the lock is held, because T_NAV_vClearContour resets the line type and the title
  // is chosen after the unlock.
  const S32 s32LineType = s_CurrentContourLineType;
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  U_MENU_vClearMenus();
  // The registration goes before the slider is set to 0; otherwise that 0 could be taken as a new
  // offset for a contour still being followed. T_NAV_vClearContour puts both back.
  H_DATABASE_vUnregisterMailbox(FCID("IPFO"), M_NAV);
  H_DATABASE_bUpdateValueFloat(FCID("IPFO"), 0.0f, 2);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  const DB_TEXT_TABLE pTitle = s32LineType == 4   ? Follow_Hardness
                               : s32LineType == 5 ? Follow_Vegetation
                                                  : Follow_The_Contour;
  U_MENU_bUnregisterFloatingMenu(pTitle);
  // T_NAV_vClearContour is handed over as the menu's callback, which is how a pick that was not
  // started gets released.
  U_MENU_bRegisterFloatingMenu(pTitle, nullptr, T_NAV_vClearContour, FALSE, nullptr);
  U_MENU_bRegisterFloatingMenuActionExtItem(pTitle, Navigate_To_Start, &followTheContour1_icon,
                                            &followTheContour1_icon_over, TRUE, TRUE, MENU_FOLLOW_CONTOUR,
                                            s_vStartSide1, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(pTitle, Navigate_To_End, &followTheContour2_icon,
                                            &followTheContour2_icon_over, TRUE, TRUE, MENU_FOLLOW_CONTOUR,
                                            s_vStartSide2, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(pTitle, Contour_Offset, &ContourOffset_icon, MENU_CONTOUR_OFFSET, FCID("IPFO"),
                                         s_ContourOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_ActivateFloatingMenu(pTitle);
}

// ---- Leaving the selection menu

void T_NAV_vClearContour(void) {
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  if (s_pContourAddr != nullptr) {
    // A pick that was not started: its context goes, and a followed contour gets its highlight
    // and its offset back.
    NAV_SEAM(T_CHART_vSetVectroPath)(s_tFTCData.sSoundmeshVectroPath);
    NAV_SEAM(QSVVectroClear)(s_pContourAddr);
    s_pContourAddr = nullptr;
    // The flag tells that the selection menu drew the pick in its two side colours, so only then
    // do the highlight and the chart need restoring.
    if (s_bChartRefreshReqd) {
      if (!s_bInGoToContourMenu && s_tFTCTrack.pVectroStructAddr != nullptr) {
        NAV_SEAM(T_CHART_vSetVectroPath)(s_tFTCData.sSoundmeshVectroPath);
        NAV_SEAM(QSVVectroEnableSelectedContourHighlight)(s_tFTCTrack.pVectroStructAddr, 0, 1);
      }
      NAV_SEAM(T_CHART_vReRenderAll)();
    }
    BOOLEAN bNavigating = FALSE;
    // The menu set the slider to 0 for its own use. If a lake-chart contour is still being
    // navigated, its stored offset is written back in the database's internal unit and slider
    // changes are listened to again.
    if (H_DATABASE_bFetchBoolean(FCID("IPNO"), &bNavigating, nullptr, nullptr) && bNavigating &&
        s_tFTCTrack.pVectroStructAddr != nullptr) {
      log_me("Restoring IPFO value to:%d in meters and re-registering for IPFO\n",
             static_cast<int>(s_tFTCTrack.fCtrOffsetInMeters));
      H_DATABASE_bUpdateValueFloat(
          FCID("IPFO"), static_cast<float>(dConvertToInternal(s_tFTCTrack.fCtrOffsetInMeters, D_DISTANCE, U_METRES)), 2);
      H_DATABASE_bRegisterForDataWithConditions(FCID("IPFO"), M_NAV, TRUE, FALSE, FALSE);
    }
  }
  s32SoundmeshSelectedContour = 0;
  s32SoundmeshSelectedDirection = 0;
  // The view task draws by the kinds and the candidates under RES_NAV_DATA.
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_tFTCData.s32FtcType = 0;
  s_CurrentFTCType = 0;
  s_vClearCandidates();
  L_MUTEX_Unlock(RES_NAV_DATA);
  s_CurrentContourLineType = 0;
  s_bInGoToContourMenu = FALSE;
  s_bChartRefreshReqd = FALSE;
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
}

// ---- The offset slider, the offset target and the hand-over of an offset track

namespace {
// A lake-chart selection not started yet, or no longer followed, takes no offset.
bool s_bOffsetIgnored(void) {
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);  // the pick context's lock (the menu task clears it)
  const bool bIgnored =
      s_tFTCData.s32FtcType == 1 && (s_pContourAddr != nullptr || s_tFTCTrack.pVectroStructAddr == nullptr);
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  return bIgnored;
}
}  // namespace

void T_NAV_VECTRO_vOnContourOffset(float fOffset) {
  if (s_bOffsetIgnored()) return;
  // "IPOT" expires one second after its last write: the offset is built once the slider rests.
  H_DATABASE_bUpdateValueFloat(FCID("IPOT"), fOffset, 2);
}

// A valid value means the slider was just moved, so a waiting hand-over is cancelled. The expiry,
// reported as not valid, starts the build.
void T_NAV_VECTRO_vOnOffsetTarget(float fOffset, BOOLEAN bValid) {
  if (bValid) {
    s_nOffsetRoveloTimeout = -1;
    return;
  }
  if (s_bOffsetIgnored()) return;
  if (!std::isfinite(fOffset)) {
    log_me("FTC: offset target is not a number\n");
    return;
  }
  const float fMetres = static_cast<float>(dConvertFromInternal(fOffset, D_DISTANCE, U_METRES));
  // A slider that comes to rest on the offset already in use causes no rebuild.
  if (fMetres == s_tFTCTrack.fCtrOffsetInMeters) return;
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  if (T_NAV_VECTRO_bFollowContour(s_tFTCTrack.pVectroStructAddr, NAV_QZ_FTC_OFFSET,
                                  fMetres * static_cast<float>(s_tFTCTrack.nOffsetSign))) {
    // Stored only after the build succeeds, so the value keeps describing the track in use. On
    // failure the slider setting is put back to it.
    s_tFTCTrack.fCtrOffsetInMeters = fMetres;
    // Has to follow the build, because T_NAV_VECTRO_bFollowContour sets this counter to -1.
    s_nOffsetRoveloTimeout = 3;
  } else {
    H_DATABASE_bUpdateValueFloat(
        FCID("IPFO"), static_cast<float>(dConvertToInternal(s_tFTCTrack.fCtrOffsetInMeters, D_DISTANCE, U_METRES)), 2);
  }
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
}

namespace {

// The followed lake-chart track's depths: how many the library gave (-1: it gave none) and, in
// *pbShallow, whether one lies under the shallow limit. The caller holds RES_QSV_YvIMAGE.
int s_nLakeTrackDepths(BOOLEAN* pbShallow) {
  static int s_anDepths[NAV_MAX_ROVELO_POINTS];
  int n = NAV_SEAM(GetFTCTrackDepths)(s_tFTCTrack.pVectroStructAddr, s_anDepths,
                                             static_cast<int>(NAV_MAX_ROVELO_POINTS));
  *pbShallow = FALSE;
  if (n < 0) {
    log_me(" FTC ERROR. GetFTCTrackDepths returned NULL\n");
    return -1;
  }
  if (n > static_cast<int>(NAV_MAX_ROVELO_POINTS)) n = static_cast<int>(NAV_MAX_ROVELO_POINTS);
  for (int i = 0; i < n; i++)
    if (s_anDepths[i] < LAKE_SHALLOW_TENTHS_FT) *pbShallow = TRUE;
  return n;
}

}  // namespace

// Sends the offset track after checking its depths. A circle goes to the motor as a complete new
// contour, the other types as an offset of the present one.
void T_NAV_VECTRO_vHandOverOffset(void) {
  if (s_tFTCData.s32FtcType == 1) {
    if (s_tFTCTrack.pVectroStructAddr == nullptr) {
      log_me("FTC  - s_tFTCData.pVectroStructAddr is NULL\n");
      return;
    }
    L_MUTEX_LockWait(RES_QSV_YvIMAGE);
    log_me("Checking Min Depth\n");
    BOOLEAN bShallow = FALSE;
    // With no depths at all the alarm keeps its present state, whereas
    // T_NAV_VECTRO_vOnLakeLevelOffset turns it off in that case.
    if (s_nLakeTrackDepths(&bShallow) > 0) T_NAV_VECTRO_vPlayWaterDepthAlarmSound(bShallow);
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  }
  if (s_CurrentFTCType == 2) s_vCheckLiveChartDepth();
  // Held across the motor call as well, so the points and their count cannot be rebuilt while they
  // are being read.
  L_MUTEX_LockWait(RES_NAV_DATA);
  int n = s_tFTCTrack.nCtrPoints;
  if (n < 0) n = 0;
  if (n > static_cast<int>(NAV_MAX_ROVELO_POINTS)) n = static_cast<int>(NAV_MAX_ROVELO_POINTS);
  if (s_tFTCData.s32FtcType == 3) {
    NAV_SEAM(U_VECTRO_vFollowContour)(s_tFTCTrack.astCtrPoints, n, s_tFTCTrack.achPickText);
  } else {
    log_me("FTC: %d offset points to the motor\n", n);
    NAV_SEAM(U_VECTRO_vOffsetFTContour)(s_tFTCTrack.astCtrPoints, n);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_VECTRO_vOnLakeLevelOffset(float fOffset) {
  if (!std::isfinite(fOffset)) fOffset = 0.0f;
  // Stored even when nothing is followed, so a live-chart build started later checks its depths
  // against the current level.
  s_fSFWaterLevelOffset = fOffset;
  if (s_tFTCTrack.pVectroStructAddr == nullptr) return;
  if (s_tFTCData.s32FtcType == 1) {
    L_MUTEX_LockWait(RES_QSV_YvIMAGE);
    BOOLEAN bShallow = FALSE;
    s_nLakeTrackDepths(&bShallow);
    T_NAV_VECTRO_vPlayWaterDepthAlarmSound(bShallow);
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  }
  if (s_CurrentFTCType == 2) s_vCheckLiveChartDepth();
  // The picked depth plus the lake level in whole feet, never below 0.
  double dFeet = static_cast<double>(s_tFTCTrack.nPickDepthActual) + std::trunc(fOffset * FEET_PER_METRE);
  // A pick of 12 ft with a level of -0.5 m (-1.64 ft, cut to -1) reads 11 feet. The two limits
  // keep the number within an int and the text within its buffer.
  if (dFeet < 0.0) dFeet = 0.0;
  if (dFeet > 1e6) dFeet = 1e6;
  char acText[24];
  std::snprintf(acText, sizeof acText, "%d feet", static_cast<int>(dFeet));
  NAV_SEAM(U_VECTRO_vUpdateContourStr)(acText);
}

// Returns TRUE for the values it deals with. The lake level is the exception: it is used here but
// reported as not handled, so the caller can still pass it on.
BOOLEAN T_NAV_VECTRO_bHandleNewData(const MESSAGE_NEW_DATA* pMessage) {
  if (pMessage == nullptr) return FALSE;
  const FOURCHARID id = pMessage->FourCharId;
  const float f = pMessage->dbValue.fVal;
  if (id == FCID("SCLO")) {
    T_NAV_VECTRO_vOnLakeLevelOffset(f);
    return FALSE;
  }
  if (id == FCID("IPFO")) {
    T_NAV_VECTRO_vOnContourOffset(f);
  } else if (id == FCID("IPOT")) {
    T_NAV_VECTRO_vOnOffsetTarget(f, pMessage->bValid);
  } else if (id == FCID("SPCN")) {
    T_NAV_VECTRO_vOnCircleRadius(f);
  } else if (id == FCID("SPCR")) {
    T_NAV_bUpdateCircleModeRaidus(f, TRUE, &CircleModePlanning, TRUE);
  } else {
    return FALSE;
  }
  return TRUE;
}
