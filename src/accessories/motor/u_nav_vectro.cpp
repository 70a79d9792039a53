// The motor's notifications to the navigation task and the proximity and state tests.
#include "accessories/motor/u_nav_vectro.h"

#include <cmath>
#include <cstring>

#include "accessories/accessories_seams.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"

namespace {

// The three distance tests below compare with a strict less-than, so exactly 0.25 statute mile
// counts as not close.
constexpr double CLOSE_STATUTE_MILES = 0.25;
constexpr PRIORITY NAV_NOTICE_PRIORITY = 3;

// Posts one notification; pData (a pool block, or a record that is not ours) goes with it.
// FALSE when nothing was posted (the message block is returned, pData stays the caller's).
bool s_bPost(int eCmd, int eSubCmd, void* pData) {
  auto* m = static_cast<NAV_VECTRO_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(NAV_VECTRO_DATA_MSG)));
  if (m == nullptr) return false;
  // Zeroing first means that any field not set below goes out as zero and not as old pool
  // contents.
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_NAV_VECTRO;
  m->eIpCmd = eCmd;
  m->eIpSubCmd = eSubCmd;
  m->pData = pData;
  // A zero result means the message was accepted; from then on neither m nor pData may be touched
  // here, because the receiver may already be using them.
  if (ACCESSORIES_SEAM(L_MBOX_Send)(M_NAV, m, NAV_NOTICE_PRIORITY, 0) == 0) return true;
  H_MEMORY_vFree(m);
  return false;
}
// For notices without data. The result is dropped, so a block passed as pData would have no one to
// free it after a failed post; the callers here pass nullptr.
void s_vPost(int eCmd, int eSubCmd, void* pData) { (void)s_bPost(eCmd, eSubCmd, pData); }

// A contour notice: the record (a pool block) is the navigation task's once posted; one that
// could not go is freed.
void s_vPostRecord(int eSubCmd, ROVELO* pRovelo) {
  if (!s_bPost(NAV_VECTRO_FTC, eSubCmd, pRovelo)) H_MEMORY_vFree(pRovelo);
}

// A notification whose data is a new block, a copy of pSource: FALSE when either block is
// missing or the post failed (both blocks are returned then).
bool s_bPostBlock(int eCmd, int eSubCmd, const void* pSource, U32 u32Size) {
  // The data is copied because the receiver reads it later, when the source may be gone;
  // s_vPostStart, for one, passes a local variable.
  void* d = H_MEMORY_pvMallocNoWait(u32Size);
  if (d == nullptr) return false;
  memcpy(d, pSource, u32Size);
  if (s_bPost(eCmd, eSubCmd, d)) return true;
  H_MEMORY_vFree(d);
  return false;
}
void s_vPostBlock(int eCmd, int eSubCmd, const void* pSource, U32 u32Size) {
  s_bPostBlock(eCmd, eSubCmd, pSource, u32Size);
}

// Only the pointer pRovelo travels in the copied start record, not the track itself, so the track
// must stay allocated after this call returns.
void s_vPostStart(int eSubCmd, ROVELO* pRovelo, BOOLEAN bToStart, U16 nIndex, ROVELO_TYPE eType) {
  ROVL_NAV_START_MSG s;
  memset(&s, 0, sizeof s);
  s.pRovelo = pRovelo;
  s.bToStart = bToStart;
  s.nClosestTP = nIndex;
  s.eRovlType = eType;
  // A track handed over is the navigation task's once posted; one that could not go is freed.
  if (!s_bPostBlock(NAV_VECTRO_ROVL, eSubCmd, &s, sizeof s) && pRovelo != nullptr) H_MEMORY_vFree(pRovelo);
}

// The default answers only for a failed fetch; a stored zero gives FALSE even when the default is
// TRUE. The array reference makes the compiler insist on an identifier of exactly four characters
// plus the terminator.
BOOLEAN s_bFetchBool(const char (&id)[5], BOOLEAN bDefault) {
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return bDefault;
  return v != 0 ? TRUE : FALSE;
}

}  // namespace

// These five requests carry no data, so a failed post loses the notice and leaves nothing to
// release. The vOn... calls further down report what has happened, and four of them hand over a
// record.
void U_NAV_VECTRO_vFollowContour_1(void) { s_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr); }
void U_NAV_VECTRO_vFollowContour_2(void) { s_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_2, nullptr); }
void U_NAV_VECTRO_vExtendFTC(void) { s_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_EXTEND, nullptr); }
void U_NAV_VECTRO_vReverseFTC(void) { s_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_REVERSE, nullptr); }
void U_NAV_VECTRO_vEndFTC(void) { s_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_END, nullptr); }
// The caller must not use p after this call or the next three: it is either posted or already
// freed.
void U_NAV_VECTRO_vOnFTCStarted(ROVELO* p) { s_vPostRecord(NAV_QZ_FTC_NOTIFY_START, p); }
void U_NAV_VECTRO_vOnFTCExtended(ROVELO* p) { s_vPostRecord(NAV_QZ_FTC_NOTIFY_EXTEND, p); }
void U_NAV_VECTRO_vOnFTCNewOffset(ROVELO* p) { s_vPostRecord(NAV_QZ_FTC_NOTIFY_NEW_OFFSET, p); }
void U_NAV_VECTRO_vOnFTCReversed(ROVELO* p) { s_vPostRecord(NAV_QZ_FTC_NOTIFY_REVERSE, p); }
void U_NAV_VECTRO_vOnFTCEnded(void) { s_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_NOTIFY_END, nullptr); }

void U_NAV_VECTRO_vRoveloNavStarted(ROVELO* pRovelo, BOOLEAN bToStart, U16 nStartIndex, ROVELO_TYPE eRovlType) {
  s_vPostStart(NAV_QZ_ROVL_NAV_STARTED, pRovelo, bToStart, nStartIndex, eRovlType);
}
// A reversal names no track: the null pointer and ROVELO_TYPE_NONE go out with the new direction
// and index, and there is no track to free if the post fails.
void U_NAV_VECTRO_vRoveloNavReversed(BOOLEAN bNewToStart, U16 nStartIndex) {
  s_vPostStart(NAV_QZ_ROVL_NAV_REVERSED, nullptr, bNewToStart, nStartIndex, ROVELO_TYPE_NONE);
}
void U_NAV_VECTRO_vRoveloNavEnded(void) { s_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_ENDED, nullptr); }
// The point is copied into its own block, so the caller may reuse its variable at once. A null
// pointer posts nothing.
void U_NAV_VECTRO_vRoveloRecordingStarted(POINT* pptStart) {
  if (pptStart != nullptr) s_vPostBlock(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_STARTED, pptStart, sizeof(POINT));
}
void U_NAV_VECTRO_vRoveloRecordPoint(POINT* pptRovelo) {
  if (pptRovelo != nullptr) s_vPostBlock(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ADD_POINT, pptRovelo, sizeof(POINT));
}
void U_NAV_VECTRO_vRoveloRecordingEnded(void) { s_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ENDED, nullptr); }
// Uses the same start record as vRoveloNavStarted, with direction FALSE and index 0 as fillers;
// the track is given away in the same manner.
void U_NAV_VECTRO_vRoveloRecordingSync(ROVELO* pRovelo) {
  s_vPostStart(NAV_QZ_ROVL_REC_SYNC, pRovelo, FALSE, 0, ROVELO_TYPE_RECORDING);
}
void U_NAV_VECTRO_vDisplayAutopilotAdjustMenu(void) {
  s_vPost(NAV_VECTRO_MENU, NAV_QZ_MENU_SHOW_AP_OFFSET, nullptr);
}

// State 4 or 6 answers TRUE at once; any other state, or a failed fetch, leaves the answer to the
// stored "SIUF" flag. The value 3 merely has to be neither 4 nor 6, and it is set again in case
// the failed fetch changed the variable.
BOOLEAN U_NAV_VECTRO_bIsVectroConnectedBefore(void) {
  U32 state = 3;
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr)) state = 3;
  if (state == 4 || state == 6) return TRUE;
  return s_bFetchBool("SIUF", FALSE);
}

BOOLEAN U_NAV_VECTRO_bIsVectroNavigationEnabled(void) { return s_bFetchBool("IPNE", FALSE); }

// Two conditions must hold: "IPNO" is nonzero and "IPMD" is 1 or 2. A failed fetch of either one
// gives FALSE.
BOOLEAN U_NAV_VECTRO_bIsRoveloNavActive(void) {
  if (!s_bFetchBool("IPNO", FALSE)) return FALSE;
  U32 mode = 0;
  if (!H_DATABASE_bFetchU32(FCID("IPMD"), &mode, nullptr, nullptr)) return FALSE;
  return (mode == 1 || mode == 2) ? TRUE : FALSE;
}

BOOLEAN U_NAV_VECTRO_bIsCursorPointCloseForVectroNav(void) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  // Fetching and validity are separate outcomes: a value can be fetched and still be marked
  // invalid, and then its distance must not be used.
  if (!H_DATABASE_bFetchFloat(FCID("ICBD"), &f, &bValid, nullptr) || !bValid) return FALSE;
  const float miles = static_cast<float>(dConvertFromInternal(f, D_DISTANCE, U_STAT_MILES));
  return miles < CLOSE_STATUTE_MILES ? TRUE : FALSE;
}

BOOLEAN U_NAV_VECTRO_bIsWaypointCloseForVectroNav(U32 nWptIndex) {
  POINT ptWaypoint{0, 0};
  // The lock covers the lookup and the copy of the position, because the returned pointer refers
  // to shared storage. After the unlock only ptWaypoint is used, and the slower distance work runs
  // without the lock.
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Index 0xFFFF is refused without a lookup; this early exit has to release the lock itself.
  if (nWptIndex == 0xFFFF) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  const WAYPOINT* w = T_NAV_pGetWaypoint(nWptIndex);
  const bool bHave = w != nullptr;
  if (bHave) ptWaypoint = w->pt;
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (!bHave) return FALSE;
  S32 lat = 0, lon = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr)) return FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr)) return FALSE;
  // POINT takes the longitude first, the reverse of the order in which the two values are fetched.
  const POINT ptBoat{lon, lat};
  POSITION boat{}, wpt{};
  nv_MeterToDegr(&ptBoat, &boat);
  nv_MeterToDegr(&ptWaypoint, &wpt);
  FLOAT course = 0.0f, distanceNm = 0.0f;
  // The course has to be computed before the distance, since nv_CalcDistance takes it as an input.
  // The angle is worked out from the unconverted points, the distance from the converted
  // positions.
  nv_RouteAngle(&ptBoat, &ptWaypoint, &course);
  nv_CalcDistance(&boat, &wpt, course, &distanceNm);
  // The distance arrives in nautical miles and the limit is in statute miles: 0.20 nautical is
  // about 0.23 statute and counts as close, 0.22 is about 0.253 and does not.
  return dGenericConvert(distanceNm, U_NAUT_MILES, U_STAT_MILES) < CLOSE_STATUTE_MILES ? TRUE : FALSE;
}

BOOLEAN U_NAV_VECTRO_bIsRoveloCloseForVectroNav(U32 nRoveloId) {
  // Checked before the copy, so that an index beyond the track table never reaches the store.
  if (nRoveloId >= NAV_MAX_ROVELOS) return FALSE;
  ROVELO_HEADER h;
  memset(&h, 0, sizeof h);
  T_NAV_vCopyRoveloHeader(nRoveloId, &h);  // under RES_NAV_DATA
  const float miles = static_cast<float>(dConvertFromInternal(static_cast<double>(h.u32ClosestDTG), D_DISTANCE, U_STAT_MILES));
  return miles < CLOSE_STATUTE_MILES ? TRUE : FALSE;
}
