/*
 * Serves this unit's data-store items to peers and collects the answers to its own requests. Once
 * the start-up steps have run, the task loops on its mailbox and hands network messages to the
 * message layer, which finds the handler by message id in a table. One handler reads the store and
 * replies; the other filters an answer by item id and passes it to the connected-devices list. A
 * request and its answer are linked only by the item id and address echoed in the body, so no
 * pending-request state is kept here.
 */
#include "net/t_fcidserver.h"

#include <arpa/inet.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"
#include "net/net_seams.h"
#include "net/t_slp_client_devices.h"

namespace {

// Entries follow the field order of the message structs and end with a null pointer; a field added
// to a struct needs its entry at the same position.
const G_DATA_TYPE* const DT_FCID_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const DT_FCID_RECEIVE_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                &DT_BOOLEAN, nullptr};

}  // namespace

const G_DATA_TYPE DT_FCID_REQUEST_DATA =
    DATATYPE_Record("DT_FCID_REQUEST_DATA", sizeof(fcidRequestDataType), DT_FCID_REQUEST_DATA_MEMBER_LIST);
const G_DATA_TYPE DT_FCID_RECEIVE_DATA =
    DATATYPE_Record("DT_FCID_RECEIVE_DATA", sizeof(fcidReceiveDataType), DT_FCID_RECEIVE_DATA_MEMBER_LIST);

namespace {

// The entry with id 0 and no handler ends the table.
GMSG_MAP_INFO s_FCID_MsgMapInfo[] = {
    {GMSG_ID_FCID_REQUEST_DATA, T_FCIDSERVER_bHandleDataRequest, &DT_FCID_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_FCID_RECEIVE_DATA, T_FCIDSERVER_bHandleDataReceive, &DT_FCID_RECEIVE_DATA, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

// TRUE only when the fetch succeeds, the item is valid and its value is TRUE; otherwise the start
// keeps polling.
BOOLEAN s_bAddressReady(void) {
  BOOLEAN bReady = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("IERD"), &bReady, &bValid, nullptr) && bValid && bReady ? TRUE : FALSE;
}

}  // namespace

BOOLEAN T_FCIDSERVER_bStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_FCIDSERVER_vMain", static_cast<long>(syscall(SYS_gettid)));
  auto sleep = NET_SEAM(L_CLOCK_Sleep);
  while (!s_bAddressReady()) sleep(1000);
  // Runs even when the first check succeeds, so the mailbox is published a second or more after
  // the task starts.
  sleep(1000);
  if (H_DATABASE_bUpdateEverythingU32(FCID("TFSM"), M_FCIDSERVER, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the FCID Server Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (!U_GMSG_bRegisterMailbox(M_FCIDSERVER, RES_FCID, SEMA_GMSG_FCID, s_FCID_MsgMapInfo,
                               static_cast<U16>(FCIDSERVER_PORT))) {
    log_me("[%d]%s: network mailbox not registered", __LINE__, "T_FCIDSERVER_vMain");
    return FALSE;
  }
  return TRUE;
}

// Every non-null message is released here, including commands that are not handled, so the receive
// path must not release it as well.
void T_FCIDSERVER_vHandleMessage(GENERIC_MESSAGE* pMessage) {
  if (pMessage == nullptr) return;
  if (pMessage->Cmd == CMD_ID_GMSG_RECEIVE) U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMessage));
  H_MEMORY_vDumpMail(pMessage);
}

void T_FCIDSERVER_vMain(void) {
  T_FCIDSERVER_bStart();
  const SEMA waitList[] = {SEMA_MBOX_FCIDSERVER, static_cast<SEMA>(0)};
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    // Empties the mailbox before waiting again, so several messages queued behind one wake-up are
    // all handled.
    while (void* pMessage = L_MBOX_Receive(M_FCIDSERVER)) {
      T_FCIDSERVER_vHandleMessage(static_cast<GENERIC_MESSAGE*>(pMessage));
    }
  }
}

void T_FCIDSERVER_vRequestData(FOURCHARID fcid, U32 u32IP) {
  fcidRequestDataType body = {fcid, u32IP};
  GMSG_ADDRESS address;
  GMSG_vMakeSocketAddress(&address, htonl(u32IP), FCIDSERVER_PORT);
  // Queued to the network-message task without waiting on the item server's semaphore: the
  // survey calls this on its caller's thread while the item-server task may itself be waiting
  // on that semaphore for an answer it sends.
  NET_SEAM(U_GMSG_bSendMsgNoWaitAsync)(M_FCIDSERVER, &address, GMSG_ID_FCID_REQUEST_DATA, &DT_FCID_REQUEST_DATA, &body, 0, 0);
}

BOOLEAN T_FCIDSERVER_bHandleDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
  const auto* pRequest = static_cast<const fcidRequestDataType*>(pMsgInfo->pStructMsg);
  // Starts as value 0, not valid. A reply goes out even when the fetch fails, and the echoed
  // address tells the asker which unit it concerns.
  fcidReceiveDataType answer = {pRequest->fcid, pRequest->u32IP, 0, FALSE};
  DB_ATTRIBUTES attributes = {};
  if (H_DATABASE_bFetchU32(pRequest->fcid, &answer.u32Val, &answer.bValid, &attributes) &&
      attributes.DataType == D_POINTER) {
    // A pointer item's value is an address inside this process: never handed out.
    answer.u32Val = 0;
    answer.bValid = FALSE;
  }
  const GMSG_ADDRESS& source = pMsgInfo->pMsgHeader->SrcAddress;
  if (source.MsgAddressType != GMSG_ADDRESS_TYPE_SOCKET) return TRUE;
  GMSG_ADDRESS to;
  // The reply goes to the sender's address but to the fixed server port, not the port the request
  // came from.
  GMSG_vMakeSocketAddress(&to, source.uAddr.Socket.u32Address, FCIDSERVER_PORT);
  U_GMSG_bSendMsgNoReply(Mailbox, &to, GMSG_ID_FCID_RECEIVE_DATA, &DT_FCID_RECEIVE_DATA, &answer, 0);
  return TRUE;
}

BOOLEAN T_FCIDSERVER_bHandleDataReceive(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* pAnswer = static_cast<const fcidReceiveDataType*>(pMsgInfo->pStructMsg);
  auto store = T_SLP_CLIENT_vSetRemoteDeviceInfo;
  switch (pAnswer->fcid) {
    case FCID("SFVR"):
    case FCID("SEDU"):
    case FCID("SEIU"):
    case FCID("SENU"):
    case FCID("IVLT"):
    case FCID("SAGE"):
    case FCID("GPSC"):
    case FCID("IPFI"):
    case FCID("IBTR"):
    case FCID("IBTD"):
      // An invalid answer is dropped, so it never overwrites what the device list holds.
      if (pAnswer->bValid) store(pAnswer->fcid, pAnswer->u32IP, pAnswer->u32Val);
      break;
    case FCID("ITMP"):
    case FCID("ISTW"):
      // The validity says whether the peer has the sensor.
      store(pAnswer->fcid, pAnswer->u32IP, pAnswer->bValid ? 1u : 0u);
      break;
    default:
      break;
  }
  return TRUE;
}
