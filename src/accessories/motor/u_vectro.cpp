// The client calls of the trolling-motor link (see the header).
#include "accessories/motor/u_vectro.h"

#include <cstring>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "board/navmath/nav_records.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"

namespace {


// Posts one request; a request that cannot be had returns the data block to the pool.
void s_vPost(VECTRO_CMD eCmd, U32 u32Flags, U32 u32Item, U32 u32Sub, void* pData) {
  // The request is dropped silently when the pool is empty, and callers get no result. pData must
  // therefore be a pool block or null, and it belongs to this function from the call on.
  auto* m = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(VECTRO_DATA_MSG)));
  if (m == nullptr) {
    if (pData != nullptr) H_MEMORY_vFree(pData);
    return;
  }
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_VECTRO;
  m->eVectroCmd = eCmd;
  m->u32flags = u32Flags;
  m->u32ItemIndex = u32Item;
  m->u32SubIndex = u32Sub;
  m->pMsgData = pData;
  // Anything but zero means the message was not taken, so both blocks are still ours to free.
  // After a zero neither may be touched.
  if (ACCESSORIES_SEAM(L_MBOX_Send)(M_VECTRO, m, static_cast<PRIORITY>(3), static_cast<SEMA>(0)) != 0) {
    if (pData != nullptr) H_MEMORY_vFree(pData);
    H_MEMORY_vFree(m);
  }
}

// Null stands for a missing source as well as for an empty pool; the callers treat both as nothing
// to send.
void* s_pvCopy(const void* p, U32 u32Size) {
  if (p == nullptr) return nullptr;
  void* block = H_MEMORY_pvMallocNoWait(u32Size);
  if (block != nullptr) memcpy(block, p, u32Size);
  return block;
}

// A contour record: a zero-filled track with the points (and the name for command 7).
void s_vContour(VECTRO_CMD eCmd, const POINT* paPoints, int nPoints, const char* pcName) {
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
  if (r == nullptr) return;
  memset(r, 0, sizeof *r);
  // A negative count becomes 0 and a large one is cut to the capacity of the track array, which
  // keeps the copy below inside the record.
  U32 n = nPoints > 0 ? static_cast<U32>(nPoints) : 0;
  if (n > NAV_MAX_ROVELO_POINTS) n = NAV_MAX_ROVELO_POINTS;
  r->tHeader.nCount = n;
  if (paPoints != nullptr && n > 0) memcpy(r->aTrackPoints, paPoints, n * sizeof(POINT));
  if (pcName != nullptr) {  // the name field is unterminated when full
    memset(r->tHeader.sName, 0, sizeof r->tHeader.sName);
    // strnlen stops at the size of the field, so a longer name is cut and no byte beyond the field
    // is written.
    memcpy(r->tHeader.sName, pcName, strnlen(pcName, sizeof r->tHeader.sName));
  }
  s_vPost(eCmd, 0, 0, 0, r);
}

// The two index lists must be pool blocks or null, as they are given away with the call: the
// request carries the pointers themselves, and both lists are freed here when no block for the
// request can be had.
void s_vMultiPoint(VECTRO_CMD eCmd, U32 nW, U16* paW, U32 nR, U16* paR) {
  auto* d = static_cast<QZ_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(QZ_MULTIPOINT_DATA)));
  if (d == nullptr) {
    if (paW != nullptr) H_MEMORY_vFree(paW);
    if (paR != nullptr) H_MEMORY_vFree(paR);
    return;
  }
  memset(d, 0, sizeof *d);
  // Counts are stored in 16 bits, so callers must not pass more than 65535.
  d->nWayptCount = static_cast<U16>(nW);
  d->paWayptList = paW;
  d->nRoveloCount = static_cast<U16>(nR);
  d->paRoveloList = paR;
  s_vPost(eCmd, 0, 0, 0, d);
}

// Wraps a hand command: u32ItemIndex carries the command code and u32flags its parameter. Steering
// left thus goes out as QZ_CMD_SEND_CMD_ONEPARAM with item QZ_CMD_STEER and flags QZ_STEER_LEFT.
void s_vHand(VECTRO_CMD eCmd, U32 u32Param) { s_vPost(QZ_CMD_SEND_CMD_ONEPARAM, u32Param, eCmd, 0, nullptr); }
void s_vClick(BOOLEAN bGood) { ACCESSORIES_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

}  // namespace

void U_VECTRO_vGotoWaypoint(U32 u32WayptIndex, BOOLEAN bKeepfix) {
  // The keepfix choice travels as bit 0x100 of the flags; the waypoint index is the item.
  s_vPost(QZ_CMD_GOTO_WAYPOINT, bKeepfix ? 0x100 : 0, u32WayptIndex, 0, nullptr);
}
void U_VECTRO_vFollowRovelo(U32 u32RoveloIndex, BOOLEAN bToStart) {
  // Any nonzero direction is reduced to 1 here, while the route calls below pass the BOOLEAN's
  // value on as it is.
  s_vPost(QZ_CMD_GOTO_ROVELO, bToStart != 0 ? 1 : 0, u32RoveloIndex, 0, nullptr);
}
// Sends sub-index 0, so the request is identical to U_VECTRO_vFollowRouteFromPt with point 0.
void U_VECTRO_vFollowRoute(U32 u32RouteIndex, BOOLEAN bToStart) {
  s_vPost(QZ_CMD_GOTO_ROUTE, static_cast<U32>(bToStart), u32RouteIndex, 0, nullptr);
}
void U_VECTRO_vFollowRouteFromPt(U32 u32RouteIndex, U32 u32PointIndex, BOOLEAN bToStart) {
  s_vPost(QZ_CMD_GOTO_ROUTE, static_cast<U32>(bToStart), u32RouteIndex, u32PointIndex, nullptr);
}
void U_VECTRO_vSkipNextRoutePt(void) { s_vPost(QZ_CMD_SKIP_NEXT_ROUTEPT, 0, 0, 0, nullptr); }
// Points and name are copied before the call returns, so the caller keeps its own buffers. The two
// calls that follow work alike but leave the name field zero.
void U_VECTRO_vFollowContour(POINT* paFTCpoints, int nNumberPts, char* pacName) {
  s_vContour(QZ_CMD_START_FTC, paFTCpoints, nNumberPts, pacName);
}
void U_VECTRO_vExtendFTContour(POINT* paFTCpoints, int nNumberPts) {
  s_vContour(QZ_CMD_EXTEND_FTC, paFTCpoints, nNumberPts, nullptr);
}
void U_VECTRO_vOffsetFTContour(POINT* paFTCpoints, int nNumberPts) {
  s_vContour(QZ_CMD_OFFSET_FTC, paFTCpoints, nNumberPts, nullptr);
}
void U_VECTRO_vFollowBackTrack(U16 u16RoveloIndex) {
  s_vPost(QZ_CMD_GOTO_BACKTRACK, 0, u16RoveloIndex, 0, nullptr);
}
void U_VECTRO_vReverseRoute(void) { s_vPost(QZ_CMD_REVERSE_NAV, 0, 0, 0, nullptr); }
void U_VECTRO_vStopGoto(void) { s_vPost(QZ_CMD_STOP_GOTO, 0, 0, 0, nullptr); }
// Starting and stopping share one command; only the flags value, taken from bStart, tells them
// apart.
void U_VECTRO_vRecord(BOOLEAN bStart) { s_vPost(QZ_CMD_START_RECORD, static_cast<U32>(bStart), 0, 0, nullptr); }
void U_VECTRO_vStopKeepfix(void) { s_vPost(QZ_CMD_STOP_KEEPFIX, 0, 0, 0, nullptr); }
// The heading travels in the item field, with no conversion or range check here.
void U_VECTRO_vAdjustAutoPilot(U32 u32NewHeading) { s_vPost(QZ_CMD_ADJUST_AUTOPILOT, 0, u32NewHeading, 0, nullptr); }
// Both lists are given away, as described at s_vMultiPoint; the caller must not use or free them
// afterwards.
void U_VECTRO_vExportToVectro(U16 nNumberWaypoints, U16* paWayptIndexList, U16 nNumberRovelos,
                              U16* paRoveloIndexList) {
  s_vMultiPoint(QZ_CMD_PRESET_DATA, nNumberWaypoints, paWayptIndexList, nNumberRovelos, paRoveloIndexList);
}
void U_VECTRO_vDeleteAllTWR(void) { s_vPost(QZ_CMD_ERASE_TWR, 0, 0, 0, nullptr); }
void U_VECTRO_vDeleteWaypoint(U32 u32Slot) {
  // The request carries a copy of the whole waypoint and not its slot number, so it stays complete
  // even if the slot is emptied or reused before the request is handled. An unknown slot posts
  // nothing.
  void* copy = s_pvCopy(T_NAV_pGetWaypoint(u32Slot), sizeof(WAYPOINT));
  if (copy == nullptr) return;
  s_vPost(QZ_CMD_DELETE_WAYPOINT, 0, 0, 0, copy);
}
void U_VECTRO_vDeleteRovelo(U32 u32Rovelo) {
  // Copies the entire track record for the same reason as the waypoint above, so it needs a pool
  // block of full ROVELO size.
  void* copy = s_pvCopy(T_NAV_pGetRovelo(u32Rovelo), sizeof(ROVELO));
  if (copy == nullptr) return;
  s_vPost(QZ_CMD_DELETE_ROVELO, 0, 0, 0, copy);
}
void U_VECTRO_vDeleteWptsRovelos(U32 nNumberWaypoints, U16* paWayptIndexList, U32 nNumberRovelos,
                                 U16* paRoveloIndexList) {
  s_vMultiPoint(QZ_CMD_DELETE_DATA, nNumberWaypoints, paWayptIndexList, nNumberRovelos, paRoveloIndexList);
}
BOOLEAN U_VECTRO_bRequestSwUpdate(U32 u32Model, U32 u32Port) {
  // The model is the item; the port is cut to its low 16 bits and placed in the flags.
  s_vPost(QZ_CMD_UPDATE_SW, static_cast<U16>(u32Port), u32Model, 0, nullptr);
  return TRUE;
}
void U_VECTRO_vQuerySoftwareVersions(BOOLEAN bCtlr, BOOLEAN bRmt) {
  // Bit 0 asks for the controller and bit 1 for the remote: both give 3, the remote alone gives 2.
  // With neither set, a request with flags 0 is still posted.
  s_vPost(QZ_CMD_QUERY_SW, (bCtlr ? 1u : 0u) | (bRmt ? 2u : 0u), 0, 0, nullptr);
}
void U_VECTRO_vSendCommandNoParam(VECTRO_CMD eCmdToSend) {
  s_vPost(QZ_CMD_SEND_CMD_NOPARAM, 0, eCmdToSend, 0, nullptr);
}
// Builds the same message as s_vHand, but with a command code chosen by the caller.
void U_VECTRO_vSendCommandOneParam(U32 eCmdToSend, U32 u32OneParam) {
  s_vPost(QZ_CMD_SEND_CMD_ONEPARAM, u32OneParam, eCmdToSend, 0, nullptr);
}
// Stowing, deploying and pausing are link commands of their own and do not go through the
// one-parameter wrapper that steering and trim use.
void U_VECTRO_vStowMotor(void) { s_vPost(QZ_CMD_STOW_MOTOR, 0, 0, 0, nullptr); }
void U_VECTRO_vDeployMotor(void) { s_vPost(QZ_CMD_DEPLOY_MOTOR, 0, 0, 0, nullptr); }
void U_VECTRO_vPauseMotor(void) { s_vPost(QZ_CMD_PAUSE_STOWDEPLOY, 0, 0, 0, nullptr); }
void U_VECTRO_vUpdateContourStr(const char* pacNewName) {
  // On the link task itself the name is set directly, without a message. From any other task it
  // has to travel through the mailbox, so that the link task alone changes it.
  if (!T_VECTRO_bOffLinkTask()) {
    T_VECTRO_vSetActiveStr(pacNewName);
    return;
  }
  // The navigation task's name for the contour: copied and set on the link task.
  auto* name = static_cast<char*>(H_MEMORY_pvMallocNoWait(VECTRO_NAME_CHARS + 1));
  if (name == nullptr) return;
  // The extra zeroed byte guarantees a terminator, because strncpy adds none when the name fills
  // all VECTRO_NAME_CHARS. A null name is sent as an empty string.
  memset(name, 0, VECTRO_NAME_CHARS + 1);
  if (pacNewName != nullptr) strncpy(name, pacNewName, VECTRO_NAME_CHARS);
  s_vPost(VECTRO_CMD_ACTIVE_NAME, 0, 0, 0, name);
}

// Steering by hand ends navigation first, and only then is the steer command posted. The continue
// state is set last, with the direction, and holds until U_VECTRO_vSendSteerStop clears it.
void U_VECTRO_vSendSteerLeft(void) {
  T_VECTRO_vCancelNavigationBySteering();
  s_vClick(TRUE);
  s_vHand(QZ_CMD_STEER, QZ_STEER_LEFT);
  T_VECTRO_vSetSteerContinue(TRUE, QZ_STEER_LEFT);
}
void U_VECTRO_vSendSteerRight(void) {
  T_VECTRO_vCancelNavigationBySteering();
  s_vClick(TRUE);
  s_vHand(QZ_CMD_STEER, QZ_STEER_RIGHT);
  T_VECTRO_vSetSteerContinue(TRUE, QZ_STEER_RIGHT);
}
void U_VECTRO_vSendSteerContinue(void) { s_vHand(QZ_CMD_STEER, QZ_STEER_CONTINUE); }
void U_VECTRO_vSendSteerStop(void) {
  // The continue state is cleared before the stop is posted, the reverse of the start calls, which
  // set it after posting.
  T_VECTRO_vSetSteerContinue(FALSE, QZ_STEER_NONE);
  s_vHand(QZ_CMD_STEER, QZ_STEER_STOP);
}
void U_VECTRO_vSendTrimUp(void) {
  // When trimming up is not possible, the bad click is the only effect: no command goes out and
  // the continue state stays as it was. Trimming down follows the same pattern with its own test.
  if (!T_VECTRO_bTrimUp()) {
    s_vClick(FALSE);
    return;
  }
  s_vClick(TRUE);
  s_vHand(QZ_CMD_TRIM, QZ_TRIM_UP);
  T_VECTRO_vSetTrimContinue(TRUE);
}
void U_VECTRO_vSendTrimDown(void) {
  if (!T_VECTRO_bTrimDown()) {
    s_vClick(FALSE);
    return;
  }
  s_vClick(TRUE);
  s_vHand(QZ_CMD_TRIM, QZ_TRIM_DOWN);
  T_VECTRO_vSetTrimContinue(TRUE);
}
void U_VECTRO_vSendTrimContinue(void) { s_vHand(QZ_CMD_TRIM, QZ_TRIM_CONTINUE); }
void U_VECTRO_vSendTrimStop(void) {
  // As with steering, the continue state is cleared before the stop goes out.
  T_VECTRO_vSetTrimContinue(FALSE);
  s_vHand(QZ_CMD_TRIM, QZ_TRIM_STOP);
}
void U_VECTRO_vSendHighSpeedBypassSetting(void) {
  s_vClick(TRUE);
  // The command is a toggle, so it names no wanted state and its parameter is a plain 0.
  s_vHand(QZ_CMD_TOGGLE_HSB, 0);
}
void U_VECTRO_vSendJogForward(void) {
  s_vClick(TRUE);
  s_vHand(QZ_CMD_KEEPFIX_BUMP, QZ_BUMP_FORWARD);
}
void U_VECTRO_vSendJogBack(void) {
  s_vClick(TRUE);
  s_vHand(QZ_CMD_KEEPFIX_BUMP, QZ_BUMP_BACK);
}
// The sideways jogs post their command without a key click, unlike forward and back.
void U_VECTRO_vSendJogLeft(void) { s_vHand(QZ_CMD_KEEPFIX_BUMP, QZ_BUMP_LEFT); }
void U_VECTRO_vSendJogRight(void) { s_vHand(QZ_CMD_KEEPFIX_BUMP, QZ_BUMP_RIGHT); }
