// Motor commands: the dispatcher of other tasks' requests, the motor's own commands, the
// direct senders, the menu actions, and the steer/trim repeat.
#include <cstring>

#include "accessories/motor/t_vectro.h"
#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/u_vectro.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "nav/store/t_nav_twr.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/t_vectro_query.h"
#include "accessories/motor/t_vectro_record.h"
#include "accessories/motor/t_vectro_sim.h"

namespace {

// Sends motor commands for other tasks and the menus, and carries out the commands the motor
// itself sends. State is shared through the link record that L() returns. A menu action called off
// the link task is mailed to that task and played from a table, where the same function runs again
// and this time sends. Commands built here leave through T_VECTRO_vSendGmsgRequest, which chooses
// between the simulated and the real motor. A new destination requested during a recording is
// parked in the link's confirm fields while the user is asked about the recording.
VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

constexpr U32 ROUTE_SAVED_FLAG = 0x80000;
constexpr U32 MODEL_REMOTE = 347;

void s_vFreeMultiPoint(void) { T_VECTRO_vFreeMultiPoint(); }

void s_vSendSw(U8 u8Sub, U8 u8File, U16 u16Version) {
  GMSG_VECTRO_SWUPD body{u8Sub, u8File, u16Version};
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VECTRO_SWUPDATE, &DT_VECTRO_SWUPD, &body);
}

void s_vClick(BOOLEAN bGood) { ACCESSORIES_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

}  // namespace

void T_VECTRO_vCmdReset(void) {
  s_vFreeMultiPoint();
  L().bMultiDelete = FALSE;
  L().eRecordConfirmation = POSTREC_JUST_CONFIRM;
  L().u32ConfirmIndex = L().u32ConfirmSubIndex = L().u32ConfirmFlags = 0;
}

void T_VECTRO_vSendGmsgRequest(U32 eMsgID, const G_DATA_TYPE* pDataType, void* pMsg) {
  // A FALSE from T_VECTRO_bPostToSimulator means the message was not handed over, so it is played
  // at once on the calling thread. The real motor's address is not used on this path.
  if (L().bSimulatedVectro) {  // the simulated motor plays its part on the link task
    if (!T_VECTRO_bPostToSimulator(eMsgID, pMsg)) T_VECTRO_vSimulateGmsg(eMsgID, pMsg);
    return;
  }
  ACCESSORIES_SEAM(U_GMSG_bSendMsgNoReply)(M_VECTRO, &L().sVectroAddress, static_cast<GMSG_ID_TYPE>(eMsgID), pDataType,
                                           pMsg, 0);
}

void T_VECTRO_vSendGmsgCmd(VECTRO_CMD eCmd, U32 u32Param1, U32 u32Param2) {
  GMSG_VECTRO_CMD body{eCmd, u32Param1, u32Param2};
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VECTRO_COMMAND, &DT_VECTRO_COMMAND, &body);
}
void T_VECTRO_vSendGmsgCmdNoParam(VECTRO_CMD eCmd) { T_VECTRO_vSendGmsgCmd(eCmd, 0, 0); }
void T_VECTRO_vSetPropState(BOOLEAN bOn) { T_VECTRO_vSendGmsgCmd(QZ_CMD_SET_PROP, bOn ? 1 : 0, 0); }
void T_VECTRO_vSetPropThrust(U32 u32Thrust) {
  // The link keeps only the low 8 bits while the motor is sent the whole value, so the two agree
  // for 0 to 255.
  L().u8PropThrust = static_cast<U8>(u32Thrust);
  T_VECTRO_vSendGmsgCmd(QZ_CMD_SET_THRUST, u32Thrust, 0);
}
void T_VECTRO_vEraseVectroData(void) { T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_ERASE_TWR); }

void T_VECTRO_vSetActiveStr(const char* pacNewStr) {
  // The zeroed buffer makes a null pointer an empty name. A name that fills all VECTRO_NAME_CHARS
  // has no terminator, which is why the length goes along with it to T_VECTRO_vPutActiveName.
  char name[VECTRO_NAME_CHARS] = {};
  if (pacNewStr != nullptr) memcpy(name, pacNewStr, strnlen(pacNewStr, VECTRO_NAME_CHARS));  // unterminated when full
  T_VECTRO_vPutActiveName(name, VECTRO_NAME_CHARS);
  // Each character is widened through U8, so a byte 0xE9 goes out as 233 and not as a negative
  // number where char is signed.
  GMSG_VCTR_U_NAME_CHANGE body{};
  body.u32commFlags = 0;
  body.u32Command = QZ_CMD_UPDATE_ROVELO_NAME;
  // The unit's 8-bit names are Latin-1 in the languages that have them: one character each.
  for (U32 i = 0; i < VECTRO_NAME_CHARS; i++) body.uName[i] = static_cast<U8>(name[i]);
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_NAME_CHANGE, &DT_VCTR_U_NAME_CHANGE, &body);
}

void T_VECTRO_vRecordConfirmation(RECORD_CONFIRM_OPTIONS ePostConfirm, BOOLEAN bStopRecord) {
  // Stored before the box goes up, so that the save and discard callbacks find what is to follow
  // the answer. The stop command at the end needs three things: the caller asked for it, a
  // recording is active, and bFFrecord is clear. The motor's own request passes FALSE and so gets
  // no stop command back.
  L().eRecordConfirmation = ePostConfirm;
  const char* const lines[] = {T_VECTRO_pcBoxText(Save_Current_Rovelo)};
  ACCESSORIES_SEAM(T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage)(
      lines[0], lines, 1, T_VECTRO_pcBoxText(messagebox_text::No), T_VECTRO_pcBoxText(messagebox_text::Yes),
      T_VECTRO_vDiscardRecording, T_VECTRO_vSaveRecording, nullptr, 0, TRUE, TRUE);
  if (bStopRecord && L().bRecordActive && !L().bFFrecord) T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_STOP_RECORD);
}

// The order of the tests forms three gates. The first group runs with or without a motor, the next
// needs a found motor, and the switch also needs navigation to be allowed. Moving a command
// between the groups changes when it is dropped. The payload belongs to this function, which frees
// it at the end unless a case hands it on.
void T_VECTRO_vHandleVECTROcmd(VECTRO_DATA_MSG* pMsg) {
  VECTRO_LINK& l = L();
  void* pData = pMsg->pMsgData;
  BOOLEAN bKeep = FALSE;
  const U32 cmd = pMsg->eVectroCmd;
  if (cmd == VECTRO_CMD_SIMULATE) {  // another task's message to the simulated motor
    T_VECTRO_vPlayPosted(pData);
  } else if (cmd == VECTRO_CMD_ACTION) {  // another task's action
    // Actions are played ahead of the checks on the link and on navigation, so neither check holds
    // one back here.
    T_VECTRO_vPlayAction(pMsg->u32ItemIndex, pMsg->u32flags);
  } else if (cmd == VECTRO_CMD_ACTIVE_NAME) {  // the navigation task's name of the contour
    T_VECTRO_vSetActiveStr(static_cast<const char*>(pData));
  } else if (cmd == QZ_CMD_START_RECORD) {
    T_VECTRO_vRecord(pMsg->u32flags);
  } else if (cmd == QZ_CMD_SEND_CMD_ONEPARAM && pMsg->u32ItemIndex == QZ_CMD_TRIM) {
    // Trim is picked out of the one-parameter commands before the two checks. The other
    // one-parameter commands reach the switch and need both to pass.
    T_VECTRO_vSendGmsgCmd(QZ_CMD_TRIM, pMsg->u32flags, 0);
  } else if (!l.bUnitFound) {
    // nothing without a motor
  } else if (cmd == QZ_CMD_UPDATE_SW) {
    // For this command u32ItemIndex holds a model number: 347 selects the remote's file, any other
    // value the controller's. The version travels in u32flags and is cut to 16 bits.
    s_vSendSw(VECTRO_SWUPD_LOAD_FILE, pMsg->u32ItemIndex == MODEL_REMOTE ? VECTRO_FILE_REMOTE : VECTRO_FILE_CONTROLLER,
              static_cast<U16>(pMsg->u32flags));
  } else if (cmd == QZ_CMD_QUERY_SW) {
    // The two bits are tested independently: flags 3 sends both messages, the remote's first,
    // while flags 1 sends only the controller's.
    if (pMsg->u32flags & 2) s_vSendSw(VECTRO_SWUPD_HAVE_VERSION, VECTRO_FILE_REMOTE, 0xFFFF);
    if (pMsg->u32flags & 1) s_vSendSw(VECTRO_SWUPD_HAVE_VERSION, VECTRO_FILE_CONTROLLER, 0xFFFF);
  } else if (cmd == QZ_CMD_STOW_MOTOR || cmd == QZ_CMD_DEPLOY_MOTOR || cmd == QZ_CMD_PAUSE_STOWDEPLOY) {
    // Placed before the navigation check, so the motor can be stowed, deployed or paused while
    // navigation is not allowed.
    T_VECTRO_vSendGmsgCmdNoParam(cmd);
  } else if (!l.bNavAllowed) {
    // dropped: navigation is not allowed
  } else {
    switch (cmd) {
      case QZ_CMD_GOTO_WAYPOINT:
      case QZ_CMD_GOTO_ROVELO:
        if (l.bRecordActive) {
          // The destination is copied into the link because the mail is freed after handling, long
          // before the user answers the box.
          l.u32ConfirmIndex = pMsg->u32ItemIndex;
          l.u32ConfirmFlags = pMsg->u32flags;
          T_VECTRO_vRecordConfirmation(cmd == QZ_CMD_GOTO_WAYPOINT ? POSTREC_GOTO_WAYPOINT : POSTREC_GOTO_ROVELO, TRUE);
        } else if (cmd == QZ_CMD_GOTO_WAYPOINT) {
          T_VECTRO_vGotoWaypointIndex(pMsg->u32ItemIndex, pMsg->u32flags);
        } else {
          T_VECTRO_vGotoRoveloIndex(pMsg->u32ItemIndex, pMsg->u32flags);
        }
        break;
      case QZ_CMD_GOTO_ROUTE:
        if (l.bRecordActive) {
          l.u32ConfirmIndex = pMsg->u32ItemIndex;
          // A route needs one more value than a waypoint or track, so the sub-index is parked as
          // well.
          l.u32ConfirmSubIndex = pMsg->u32SubIndex;
          l.u32ConfirmFlags = pMsg->u32flags;
          T_VECTRO_vRecordConfirmation(POSTREC_TRAVEL_ROUTE, TRUE);
        } else {
          T_VECTRO_vRunRouteIndex(pMsg->u32ItemIndex, pMsg->u32SubIndex, pMsg->u32flags);
        }
        break;
      case QZ_CMD_SKIP_NEXT_ROUTEPT:
      case QZ_CMD_REVERSE_NAV:
      case QZ_CMD_STOP_GOTO:
        T_VECTRO_vSendGmsgCmdNoParam(cmd);
        break;
      case QZ_CMD_ADJUST_AUTOPILOT:
        T_VECTRO_vSendGmsgCmd(QZ_CMD_ADJUST_AUTOPILOT, pMsg->u32ItemIndex, 0);
        break;
      case QZ_CMD_SEND_CMD_NOPARAM:
        // The motor command is in u32ItemIndex; the wrapping request code itself is not sent.
        T_VECTRO_vSendGmsgCmdNoParam(pMsg->u32ItemIndex);
        break;
      case QZ_CMD_ERASE_TWR:
        T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_ERASE_TWR);
        break;
      case QZ_CMD_PRESET_DATA:
        // The previous lists must go before the pointer is overwritten, or they would leak. From
        // here the link owns the new block, and bKeep stops the cleanup below from freeing it.
        s_vFreeMultiPoint();
        l.pMultiPoint = static_cast<QZ_MULTIPOINT_DATA*>(pData);
        bKeep = TRUE;
        l.bPreloadActive = TRUE;
        ACCESSORIES_SEAM(T_NAV_ALARM_vSetNavUIRawNoteWithTimeout)("Exporting nav data to Vectro. Please wait.", 5);
        T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_ERASE_TWR);
        break;
      case QZ_CMD_DELETE_DATA:
        s_vFreeMultiPoint();
        l.pMultiPoint = static_cast<QZ_MULTIPOINT_DATA*>(pData);
        bKeep = TRUE;
        // Set before the call, since T_VECTRO_vMarkMultiple takes no arguments and can learn of
        // the list and the deletion only through shared state.
        l.bMultiDelete = TRUE;
        T_VECTRO_vMarkMultiple();
        break;
      case QZ_CMD_SEND_CMD_ONEPARAM:
        T_VECTRO_vSendGmsgCmd(pMsg->u32ItemIndex, pMsg->u32flags, 0);
        // Only bit 0x80000 counts here: 0xA0000 contains it and resets the two fields, 0x20000
        // does not.
        if (pMsg->u32ItemIndex == QZ_CMD_CLR_ROUTE_CONFIRM && (pMsg->u32flags & ROUTE_SAVED_FLAG) != 0) {
          l.u16TempWaypt = 0xFFFF;
          l.bSaveKeepfix = FALSE;
        }
        break;
      case QZ_CMD_START_FTC:
        T_VECTRO_bStartFollowContourCmd(pMsg);
        // Read again because pData was fetched at the top. With the old pointer the cleanup would
        // free a contour that is still held.
        pData = pMsg->pMsgData;  // null when the contour was kept for the question
        break;
      case QZ_CMD_EXTEND_FTC:
        T_VECTRO_vUpdateFollowContour(pMsg, 0x20);
        l.bExtendInProgress = FALSE;
        break;
      case QZ_CMD_OFFSET_FTC:
        T_VECTRO_vUpdateFollowContour(pMsg, 0x40);
        break;
      case QZ_CMD_GOTO_BACKTRACK:
        T_VECTRO_vSendRoveloRequest(GMSG_ID_VCTR_U_FOLLOW_ROVELO, pMsg->u32ItemIndex, nullptr, 0x8);
        break;
      case QZ_CMD_DELETE_WAYPOINT:
        T_VECTRO_vSendDeleteWaypoint(static_cast<const WAYPOINT*>(pData));
        break;
      case QZ_CMD_DELETE_ROVELO:
        // The track is identified by the record in the mail, so 0xFFFF is passed in place of an
        // index. Without a record nothing is sent.
        if (pData != nullptr) T_VECTRO_vSendRoveloRequest(GMSG_ID_VCTR_U_DELETE_ROVELO, 0xFFFF, static_cast<ROVELO*>(pData), 0);
        break;
      default:
        break;
    }
  }
  // Requests dropped by the gates above end here too. A preset request without a motor, for
  // example, never sets bKeep, so its two lists are freed first and then the block that points to
  // them.
  if (pData != nullptr && !bKeep) {
    if (cmd == QZ_CMD_PRESET_DATA || cmd == QZ_CMD_DELETE_DATA) {
      auto* p = static_cast<QZ_MULTIPOINT_DATA*>(pData);
      if (p->paWayptList != nullptr) H_MEMORY_vFree(p->paWayptList);
      if (p->paRoveloList != nullptr) H_MEMORY_vFree(p->paRoveloList);
    }
    H_MEMORY_vFree(pData);
  }
  // Cleared in every case, since by now the block is either freed or owned by the link, and the
  // mail must not lead to it again.
  pMsg->pMsgData = nullptr;
}

BOOLEAN T_VECTRO_bGmsgCommand(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_CMD*>(pMsgInfo->pStructMsg);
  VECTRO_LINK& l = L();
  // A message without a body, or with a command not listed, changes nothing but is still answered
  // with success.
  if (body != nullptr) {
    switch (body->u32Command) {
      case QZ_CMD_SKIP_NEXT_ROUTEPT:
        ACCESSORIES_SEAM(T_NAV_vSkipCurrentRouteWaypoint)();
        break;
      case QZ_CMD_STOP_AUTOUPLOAD:
        // Without a held list the command is ignored, so a repeated one has no effect once the
        // list is gone.
        if (l.pMultiPoint != nullptr) {
          T_VECTRO_vEndAutoUpload();
          l.bPreloadActive = FALSE;
          // During the start, the end of the upload also completes the start-up. The motor is told
          // whether navigation is allowed only if bNavEnabled is set, but bStartUp is cleared
          // either way.
          if (l.bStartUp) {
            if (l.bNavEnabled) {
              T_VECTRO_vSendGmsgCmd(QZ_CMD_SYNC_NAVIGATION, l.bNavAllowed, 0);
              l.bNavSyncRequested = TRUE;
            }
            l.bStartUp = FALSE;
          }
        }
        break;
      case QZ_CMD_CLR_ROUTE_CONFIRM: {
        const U32 f = body->u32CmdParam1;
        // A route that is both temporary and unified is deleted for 0x20000 but kept for 0xA0000,
        // which also has bit 0x80000. For other routes the whole word is compared, so 0x80000
        // alone saves nothing.
        if (!(l.bRouteIsTemporary && l.bRouteFromUnified)) {
          // 0xA0000 saves the route first; navigation ends in every case.
          if (f == 0xA0000) ACCESSORIES_SEAM(T_NAV_vSaveCurrentRoute)();
        } else if ((f & 0x20000) != 0 && (f & 0x80000) == 0) {
          T_NAV_bDeleteRoute(l.u16ActiveRouteNdx, TRUE);
        }
        ACCESSORIES_SEAM(T_NAV_vEndNavigationNow)();
        break;
      }
      case QZ_CMD_UNIFIED_NEXT_ROUTEPT:
        ACCESSORIES_SEAM(T_NAV_vUnifiedNextRouteWaypoint)(l.u16ActiveRouteNdx);
        break;
      case QZ_CMD_RECORD_CONFIRM:
        // Zero takes the question down again. The box is found by its text, which must stay the
        // one T_VECTRO_vRecordConfirmation shows.
        if (body->u32CmdParam1 == 0) {
          ACCESSORIES_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(T_VECTRO_pcBoxText(Save_Current_Rovelo));
        } else {
          T_VECTRO_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE);
        }
        break;
      default:
        break;
    }
  }
  // The simulated motor gets no acknowledgement.
  if (!l.bSimulatedVectro) T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_ACK, QZ_STATUS_SUCCESS);
  return TRUE;
}

// ---- other tasks' actions ----

namespace {
// A block for an action's mail within this bound: the caller may hold the menu's or a message
// box's lock.
constexpr U32 ACTION_WAIT_MS = 500;
using ACTION_FN = void (*)(U32);
// Indexed by the VECTRO_ACTION value, so the entries must stay in the order of that enum. Too few
// entries would still compile and leave null pointers that the range check in T_VECTRO_vPlayAction
// does not catch. Only the message answer uses the argument.
const ACTION_FN s_apActions[VECTRO_ACTION_COUNT] = {
    [](U32) { T_VECTRO_vBluetoothRemoteKeepfix(); },
    [](U32) { T_VECTRO_vCancelNavigation(); },
    [](U32) { T_VECTRO_vCancelNavigationBySteering(); },
    [](U32) { T_VECTRO_vKeepfixHere(); },
    [](U32) { T_VECTRO_vMarkKeepfix(); },
    [](U32) { T_VECTRO_vSaveKeepfix(); },
    [](U32) { T_VECTRO_vStartKeepfix(nullptr); },
    [](U32) { T_VECTRO_bStartBackTrack(); },
    [](U32) { T_VECTRO_vReverseNavigation(nullptr); },
    [](U32) { T_VECTRO_vResumeNavigation(nullptr); },
    [](U32) { T_VECTRO_vStartAutoPilot(nullptr); },
    [](U32) { T_VECTRO_vDeployMotor(nullptr); },
    [](U32) { T_VECTRO_vStowMotor(nullptr); },
    [](U32) { T_VECTRO_vPauseMotor(nullptr); },
    [](U32) { T_VECTRO_vStartRecord(); },
    [](U32) { T_VECTRO_vStopRecord(); },
    [](U32) { T_VECTRO_vSaveRecording(); },
    [](U32) { T_VECTRO_vDiscardRecording(); },
    [](U32 a) { T_VECTRO_vAnswerMessage(a); },
    [](U32) { T_VECTRO_vSendPatternModeData(); },
    [](U32) { T_VECTRO_bStartKeepfix(); },
};
}  // namespace

// The result tells the caller whether it is finished. FALSE means it is already on the link task
// and must do the work itself. TRUE means the action was mailed, or dropped for lack of a block;
// returning FALSE then would run it on the wrong thread.
BOOLEAN T_VECTRO_bPostAction(VECTRO_ACTION eAction, U32 u32Arg) {
  if (!T_VECTRO_bOffLinkTask()) return FALSE;
  auto* pMail = static_cast<VECTRO_DATA_MSG*>(H_MEMORY_pvMallocWithin(sizeof(VECTRO_DATA_MSG), ACTION_WAIT_MS));
  if (pMail == nullptr) {
    log_me("[%d]%s: no block for action %u to the motor link: dropped", __LINE__, "T_VECTRO_bPostAction",
           static_cast<unsigned>(eAction));
    return TRUE;
  }
  // Zeroing leaves pMsgData null, so the dispatcher finds no payload to free.
  memset(pMail, 0, sizeof *pMail);
  pMail->msg.Cmd = CMD_ID_VECTRO;
  pMail->eVectroCmd = VECTRO_CMD_ACTION;
  // The action and its argument borrow the index and flags fields, and T_VECTRO_vHandleVECTROcmd
  // reads them back in the same way.
  pMail->u32ItemIndex = eAction;
  pMail->u32flags = u32Arg;
  L_MBOX_Send(M_VECTRO, pMail, NORMAL_PRIORITY, 0);
  return TRUE;
}

void T_VECTRO_vPlayAction(U32 eAction, U32 u32Arg) {
  if (eAction >= VECTRO_ACTION_COUNT) return;
  s_apActions[eAction](u32Arg);
}

// ---- menu actions ----
void T_VECTRO_vStartAutoPilot(void*) {
  // Off the link task the function ends here. The key click therefore sounds when the link task
  // sends the command, not when the action is requested. The other menu actions below follow the
  // same pattern.
  if (T_VECTRO_bPostAction(VECTRO_ACTION_AUTOPILOT)) return;
  U32 cmd = QZ_CMD_START_AUTOPILOT;
  U32 param = 0;
  BOOLEAN bCursor = FALSE, bValid = FALSE;
  // The cursor's bearing is used only if the cursor flag was fetched, is valid and is set, and the
  // bearing is valid too. Otherwise the plain start goes out with 0. The fraction is cut off, so
  // 87.9 becomes 87.
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, &bValid, nullptr) && bValid && bCursor) {
    const float fBearing = T_VECTRO_fFetchFloat(FCID("ICBH"), 0.0f, &bValid);
    if (bValid) {
      cmd = QZ_CMD_START_AP_HEADING;
      param = static_cast<U32>(fBearing);
    }
  }
  // Replaces the command but keeps the parameter: with the autopilot running and a cursor bearing
  // of 87, the adjustment is sent with 87, and without a cursor with 0.
  if (L().bAutoPilotActive) cmd = QZ_CMD_ADJUST_AUTOPILOT;
  T_VECTRO_vSendGmsgCmd(cmd, param, 0);
  s_vClick(TRUE);
}
BOOLEAN T_VECTRO_bStartAutoPilot(void* pArg) {
  // The result is TRUE even if the action was dropped, so it does not confirm that a command was
  // sent.
  T_VECTRO_vStartAutoPilot(pArg);
  return TRUE;
}
void T_VECTRO_vResumeNavigation(void*) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_RESUME)) return;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_RESUME_NAV);
  s_vClick(TRUE);
}
BOOLEAN T_VECTRO_bResumeNavigation(void* pArg) {
  T_VECTRO_vResumeNavigation(pArg);
  return TRUE;
}
void T_VECTRO_vStartKeepfix(void*) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_START_KEEPFIX)) return;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_START_KEEPFIX);
  s_vClick(TRUE);
}
void T_VECTRO_vReverseNavigation(void*) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_REVERSE)) return;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_REVERSE_NAV);
  s_vClick(TRUE);
}
void T_VECTRO_vDeployMotor(void*) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_DEPLOY)) return;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_DEPLOY_MOTOR);
  s_vClick(TRUE);
}
void T_VECTRO_vStowMotor(void*) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_STOW)) return;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_STOW_MOTOR);
  s_vClick(TRUE);
}
void T_VECTRO_vPauseMotor(void*) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_PAUSE)) return;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_PAUSE_STOWDEPLOY);
  s_vClick(TRUE);
}

// ---- the steer/trim repeat ----
void T_VECTRO_vSetSteerContinue(BOOLEAN bVal, QZ_STEER_CMDS eSteerCmd) {
  // Steering and trim share the start and stop calls and bContinueTimer; their separate send flags
  // tell which one is to be repeated. The steering command is stored on a stop as well.
  VECTRO_LINK& l = L();
  if (bVal) {
    T_VECTRO_vStartContinue();
    l.bContinueTimer = true;
    l.eSteerCmd = eSteerCmd;
    l.bSendSteerContinue = true;
  } else {
    T_VECTRO_vStopContinue();
    l.bContinueTimer = false;
    l.eSteerCmd = eSteerCmd;
    l.bSendSteerContinue = false;
  }
}
void T_VECTRO_vSetTrimContinue(BOOLEAN bVal) {
  VECTRO_LINK& l = L();
  if (bVal) {
    T_VECTRO_vStartContinue();
    l.bContinueTimer = true;
    l.bSendTrimContinue = true;
  } else {
    T_VECTRO_vStopContinue();
    l.bContinueTimer = false;
    l.bSendTrimContinue = false;
  }
}
// The comparison is strict, so a position equal to the all-up position gives FALSE. This test and
// T_VECTRO_bTrimDown do not exclude each other: position 40 with an all-up position of 30 makes
// both TRUE.
BOOLEAN T_VECTRO_bTrimUp(void) { return L().u8TrimPosition > L().u8AllUpTrimPos ? TRUE : FALSE; }
// The limit is exclusive: 49 gives TRUE, 50 gives FALSE.
BOOLEAN T_VECTRO_bTrimDown(void) { return L().u8TrimPosition < 50 ? TRUE : FALSE; }
