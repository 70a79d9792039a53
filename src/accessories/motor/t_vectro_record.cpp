// Track recording on the motor or by the unit, and the question at its end.
#include "accessories/motor/t_vectro_record.h"

#include <cstdio>
#include <cstring>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_navdata.h"
#include "accessories/motor/u_nav_vectro.h"
#include "accessories/motor/u_vectro_common.h"
#include "board/util/u_convert.h"
#include "board/util/u_crcst.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav.h"

namespace {

// Starts, feeds and ends a track recording made by the unit itself or by the motor; bFFrecord is
// set for the unit's own. An own recording begins in T_VECTRO_vRecord, gains points in
// T_VECTRO_vRecordTick and ends with a question when it is stopped or full. Saving or discarding
// then settles it and runs the action kept in eRecordConfirmation, with its arguments in the
// u32Confirm fields. For a recording on the motor the same calls send commands instead.
VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

// The start point counts as 1, so the recording is ended with 352 points, the most a track record
// holds.
constexpr U32 MAX_OWN_POINTS = 351;  // above this the own recording asks to be saved
constexpr double OWN_POINT_SPACING_M = 10.0;

POINT s_ptBoat(void) {
  S32 x = 0, y = 0;
  H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr);
  return POINT{x, y};
}

// The kept action after either answer.
void s_vKeptAction(void) {
  VECTRO_LINK& l = L();
  const U32 option = l.eRecordConfirmation;
  // Cleared before the action runs, so the action happens once and an option set while it runs is
  // not overwritten.
  l.eRecordConfirmation = POSTREC_JUST_CONFIRM;
  switch (option) {
    case POSTREC_START_BACKTRACK:
      ACCESSORIES_SEAM(T_NAV_TWR_vCreateBackTrackRovelo)(OWN_POINT_SPACING_M);
      break;
    case POSTREC_GOTO_WAYPOINT:
      T_VECTRO_vGotoWaypointIndex(l.u32ConfirmIndex, l.u32ConfirmFlags);
      break;
    case POSTREC_GOTO_ROVELO:
      T_VECTRO_vGotoRoveloIndex(l.u32ConfirmIndex, l.u32ConfirmFlags);
      break;
    case POSTREC_TRAVEL_ROUTE:
      T_VECTRO_vRunRouteIndex(l.u32ConfirmIndex, l.u32ConfirmSubIndex, l.u32ConfirmFlags);
      break;
    case POSTREC_START_FTC:
      if (l.pKeptContour != nullptr) {
        // The kept contour belongs to the link record until it is started here; it is then freed
        // and the pointer cleared.
        T_VECTRO_vStartFollowContourData(l.pKeptContour);
        H_MEMORY_vFree(l.pKeptContour);
        l.pKeptContour = nullptr;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void T_VECTRO_vRecord(U32 u32Flags) {
  VECTRO_LINK& l = L();
  if (u32Flags != 0) {
    // The unit records by itself when navigation is off, no unit was found or the motor is
    // simulated; otherwise the motor is told to record.
    if (!l.bNavEnabled || !l.bUnitFound || l.bSimulatedVectro) {
      char name[16];
      // The name takes the number after SIID, kept to four digits: 41 gives RV0042 and 9999 gives
      // RV0000. SIID itself advances only on saving, so a discarded recording's number is used
      // again.
      snprintf(name, sizeof name, "RV%04u", (T_VECTRO_u32FetchU32(FCID("SIID"), 0) + 1) % 10000u);
      T_VECTRO_vPutActiveName(name, 6);
      const POINT boat = s_ptBoat();
      // The last point starts at the boat as well, so the first tick measures from the start of
      // the track.
      l.tNavOriginPt = l.tRoveloStartPt = l.tRoveloCurrentPt = l.tRoveloLastPt = boat;
      l.u32DistTraveled = 0;  // this recording's own metres
      POINT start = boat;
      U_NAV_VECTRO_vRoveloRecordingStarted(&start);
      T_VECTRO_vStatusChange(VECTRO_STATUS_RECORDING, 1);
      l.u32RoveloRecordCount = 1;
      l.bRecordActive = TRUE;
      l.bFFrecord = TRUE;
    } else {
      T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_START_RECORD);
    }
    return;
  }
  if (!l.bRecordActive) return;
  l.eRecordConfirmation = POSTREC_JUST_CONFIRM;
  T_VECTRO_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE);
  // Only a recording on the motor needs the stop command.
  if (!l.bFFrecord) T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_STOP_RECORD);
}

void T_VECTRO_vRecordTick(void) {
  VECTRO_LINK& l = L();
  if (!l.bRecordActive || !l.bFFrecord) return;
  if (l.u32RoveloRecordCount > MAX_OWN_POINTS) {
    // Cleared before the question so that later ticks return early and do not ask again.
    l.bRecordActive = FALSE;
    T_VECTRO_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE);
    return;
  }
  POINT current = s_ptBoat(), last = l.tRoveloLastPt;
  l.tRoveloCurrentPt = current;
  const double metres =
      dConvertFromInternal(T_NAV_fDistanceBetweenPoints(&current, &last), D_DISTANCE, U_METRES);
  // The last point stays put until a point is recorded, so slow movement adds up: ticks at 4, 8
  // and 12 metres from it record one point, at 12.
  if (metres < OWN_POINT_SPACING_M) return;
  l.tRoveloLastPt = current;
  // Fractions are dropped per point: 12.7 metres add 12.
  l.u32DistTraveled += static_cast<U32>(metres);
  POINT p = l.tRoveloCurrentPt;
  U_NAV_VECTRO_vRoveloRecordPoint(&p);
  l.u32RoveloRecordCount++;
}

void T_VECTRO_vSaveRecording(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_SAVE_RECORDING)) return;
  VECTRO_LINK& l = L();
  if (!l.bFFrecord) {
    // The first argument is the answer: 1 keeps the motor's recording, 0 in
    // T_VECTRO_vDiscardRecording drops it.
    T_VECTRO_vSendGmsgCmd(QZ_CMD_SAVE_RECORD, 1, 0);
  } else {
    auto* r = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
    bool bHave = false;
    if (r != nullptr) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      const ROVELO* rec = ACCESSORIES_SEAM(T_NAV_VECTRO_vGetRecordedRovl)();
      if (rec != nullptr) {
        // Everything below changes this private copy, so the lock is needed just for the copying.
        memcpy(r, rec, sizeof *r);
        bHave = true;
      }
      L_MUTEX_Unlock(RES_NAV_DATA);
    }
    if (bHave) {
      ROVELO_HEADER& h = r->tHeader;
      // The count also bounds the writes into words below, which has room for exactly this many
      // points.
      if (h.nCount > NAV_MAX_ROVELO_POINTS) h.nCount = NAV_MAX_ROVELO_POINTS;
      h.u32DateTime = h.u32DateTimeLastUsed = T_VECTRO_u32FetchU32(FCID("IDTM"), 0);
      h.u32Color = 23;
      h.u32TotalLengthFt = l.u32DistTraveled;  // whole metres, as recorded
      h.u32Style = 1;
      h.u32Visible = 1;
      T_VECTRO_vGetActiveStr(h.sName);
      H_DATABASE_bUpdateEverythingU32(FCID("SIID"), T_VECTRO_u32FetchU32(FCID("SIID"), 0) + 1, P_NORMAL, D_UNKNOWN,
                                      nullptr, DB_NEVER_EXPIRES);
      U_VECTRO_COMMON_vGenerateRoveloUID(r);
      U32 words[2 * NAV_MAX_ROVELO_POINTS];
      for (U32 i = 0; i < h.nCount; i++) {
        S32 x = 0, y = 0;  // a point that does not convert hashes as (0, 0)
        if (!T_VECTRO_bPointToWire(&r->aTrackPoints[i], &x, &y)) x = y = 0;
        // The hash covers wire units, not Mercator metres, as pairs of x and y: point i fills
        // words 2i and 2i+1, so 3 points hash 6 words.
        words[2 * i] = static_cast<U32>(x);
        words[2 * i + 1] = static_cast<U32>(y);
      }
      h.u32PointsHash = U_CRCST_u32Calc(0xFFFFFFFFu, words, static_cast<int>(2 * h.nCount));
      // A full store is only logged; the recording still ends and the kept action still runs.
      if (T_NAV_u16SaveRoveloFromVectro(r) == 0xFFFF) log_me("motor link: the recorded track was not stored (store full)");
    }
    if (r != nullptr) H_MEMORY_vFree(r);
    T_VECTRO_vStatusChange(VECTRO_STATUS_RECORDING, 0);
    l.bFFrecord = FALSE;
  }
  s_vKeptAction();
}

void T_VECTRO_vDiscardRecording(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_DISCARD_RECORDING)) return;
  VECTRO_LINK& l = L();
  if (l.bFFrecord) {
    // An own recording needs no command: the status and the flag are reset and nothing goes to the
    // store.
    T_VECTRO_vStatusChange(VECTRO_STATUS_RECORDING, 0);
    l.bFFrecord = FALSE;
  } else {
    T_VECTRO_vSendGmsgCmd(QZ_CMD_SAVE_RECORD, 0, 0);
  }
  s_vKeptAction();
}

// The Mark menu's actions: as its other actions do, they close the menu.
void T_VECTRO_vStartRecord(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_START_RECORD)) return;
  T_VECTRO_vRecord(1);
  ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  ACCESSORIES_SEAM(T_NAV_vRemoveMarkMenu)();
}
void T_VECTRO_vStopRecord(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_STOP_RECORD)) return;
  T_VECTRO_vRecord(0);
  ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  ACCESSORIES_SEAM(T_NAV_vRemoveMarkMenu)();
}

BOOLEAN T_VECTRO_bGmsgRecordRovelo(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* h = static_cast<const GMSG_VCTR_U_ROVELO_HDR*>(pMsgInfo->pStructMsg);
  VECTRO_LINK& l = L();
  if (h != nullptr && l.bNavEnabled) {
    POINT start{0, 0};
    // The motor reports a recording it has begun. The name and start are taken over only with
    // navigation on and a start that converts, but the acknowledgement below reports success in
    // either case.
    if (T_VECTRO_bWireToPoint(h->s32Lon, h->s32Lat, &start)) {
      char name[VECTRO_NAME_CHARS];
      T_VECTRO_vNameFromWire(name, sizeof name, h->uName, VECTRO_NAME_CHARS);
      T_VECTRO_vPutActiveName(name, sizeof name);
      U_NAV_VECTRO_vRoveloRecordingStarted(&start);
      T_VECTRO_vStatusChange(VECTRO_STATUS_RECORDING, 1);
    }
  }
  if (!l.bSimulatedVectro) T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_ACK, QZ_STATUS_SUCCESS);
  return TRUE;
}
