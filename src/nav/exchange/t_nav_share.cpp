// Waypoint sharing between head units (see the header).
#include "nav/exchange/t_nav_share.h"

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_networkdest.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "net/t_slp_client.h"

// Builds the wire descriptors for waypoint sharing and handles both directions of it. A
// registration puts the sender in the destination table, answers with a status, sends the whole of
// bank 0 and, if the sender has no bank here, registers back. The status that comes in reply adds
// or frees the peer's bank, and slices are applied only for peers that have one. Local changes
// enter through the waypoint callback and go out to the destinations. The destination table is
// shared with other tasks, so its users take RES_NAV_DATA, and T_NAV_SHARE_vStart must run before
// the callback can deliver anything.
const G_DATA_TYPE* const DT_NAV_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_NAV_REQUEST_DATA =
    DATATYPE_Record("DT_NAV_REQUEST_DATA", sizeof(NAVRequestDataType), DT_NAV_REQUEST_DATA_MEMBER_LIST);
// Opaque, so a slot travels as a raw block of NAV_SLOT_BYTES with no description of its fields;
// both ends must hold the record in the same layout.
const G_DATA_TYPE DT_WAYPOINT_TYPE =
    DATATYPE_Standard("DT_WAYPOINT_TYPE", G_DF_OPAQUE, G_DU_NONE, 0, NAV_SLOT_BYTES, 4, nullptr);
const G_DATA_TYPE* const DT_DYNAMIC_WAYPOINT_ARRAY_TYPE_MEMBER_LIST[] = {&DT_WAYPOINT_TYPE, nullptr};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_TYPE =
    DATATYPE_Standard("DT_DYNAMIC_WAYPOINT_ARRAY_TYPE", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0, sizeof(DynamicWaypointType), 0,
                      DT_DYNAMIC_WAYPOINT_ARRAY_TYPE_MEMBER_LIST);
// The order follows DynamicWaypointArraySlice: operation, start, count, then the array. Reordering
// the struct without this list would make the descriptor read the wrong fields.
const G_DATA_TYPE* const DT_DYNAMIC_WAYPOINT_ARRAY_SLICE_MEMBER_LIST[] = {
    &DT_SIGNED32, &DT_SIGNED32, &DT_SIGNED32, &DT_DYNAMIC_WAYPOINT_ARRAY_TYPE, nullptr};
const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_SLICE = DATATYPE_Record(
    "DT_DYNAMIC_WAYPOINT_ARRAY_SLICE", sizeof(DynamicWaypointArraySlice), DT_DYNAMIC_WAYPOINT_ARRAY_SLICE_MEMBER_LIST);

// Each entry ties a message id to its handler and to the descriptor of its body; the zero entry
// closes the table. The size of 4 is repeated in the header's declaration, so a new message
// changes both.
GMSG_MAP_INFO s_NAV_MsgMapInfo[4] = {
    {GMSG_ID_NAV_REQUEST_DATA, T_NAV_bHandleNewDataRequest, &DT_NAV_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_NAV_RECEIVE_DATA, T_NAV_bHandleRecieveWaypointArraySlice, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, nullptr,
     nullptr},
    {GMSG_ID_STATUS, T_NAV_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

namespace {

// The two answers to a registration borrow message ids as status values. Both units must use the
// same pair, because T_NAV_bHandleStatus compares against them to add or free a bank.
constexpr U32 STATUS_ACCEPTED = GMSG_ID_Yv_NAV_UNKNOWN;
constexpr U32 STATUS_REFUSED = GMSG_ID_NAV_REQUEST_DATA;

// The units registered for this unit's waypoints. Replaced only in the navigation task, read by
// the callback in other tasks: changes and the replacement hold RES_NAV_DATA, as the callback does.
void* networkDestinations = nullptr;
// Atomic because T_NAV_SHARE_u32ConsecutiveErrors reads it without taking the lock.
std::atomic<U32> s_u32SendConsecutiveErrorCount{0};

// The navigation data held for a scope.
struct Lock : L_MUTEX_SCOPE {
  Lock() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

// A failed fetch, an invalid item and a stored FALSE all count as sharing switched off.
bool s_bSharing(void) {
  BOOLEAN bValue = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SEND"), &bValue, &bValid, nullptr) && bValid && bValue;
}

U32 s_u32Ip(const GMSG_ADDRESS* pAddress) { return pAddress->uAddr.Socket.u32Address; }

const GMSG_ADDRESS* s_pSender(GMSG_INFO* pMsgInfo) {
  if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr || pMsgInfo->pStructMsg == nullptr) return nullptr;
  return &pMsgInfo->pMsgHeader->SrcAddress;
}

// With bRequest the message goes out as a request, whose outcome comes back through
// T_NAV_bHandleStatus; without it the send expects no reply. The flag in the body, not bRequest,
// decides between registering and unregistering.
BOOLEAN s_bSendRequest(U32 u32ServerIP, U32 u32ServerPort, U32 u32Flag, bool bRequest) {
  GMSG_ADDRESS to;
  GMSG_vMakeSocketAddress(&to, u32ServerIP, u32ServerPort);
  NAVRequestDataType body = {u32Flag, 0};
  return bRequest ? NAV_SEAM(U_GMSG_bRequest)(M_NAV, &to, GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &body, 0)
                  : NAV_SEAM(U_GMSG_bSendMsgNoReply)(M_NAV, &to, GMSG_ID_NAV_REQUEST_DATA, &DT_NAV_REQUEST_DATA, &body, 0);
}

// The requester loses its bank here and is told that its registration is refused.
void s_vRefuse(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32Ip) {
  T_NAV_NETWORK_nDeletePeer(u32Ip);
  NAV_SEAM(U_GMSG_bReplyWithStatus)(Mailbox, pMsgInfo, STATUS_REFUSED);
}

}  // namespace

void T_NAV_SHARE_vStart(void) {
  {
    // The table has to exist before the callback is handed over below, since the callback finds
    // its receivers there. A second start keeps the existing table and its registrations.
    Lock lock;
    if (networkDestinations == nullptr) networkDestinations = U_NETWORKDEST_pvNew();
  }
  T_NAV_NETWORK_bInit(T_NAV_SHARE_vWaypointCallback);
}

void* T_NAV_SHARE_pvDestinations(void) { return networkDestinations; }
U32 T_NAV_SHARE_u32ConsecutiveErrors(void) { return s_u32SendConsecutiveErrorCount; }

void T_NAV_SHARE_vReset(void) {
  Lock lock;
  U_NETWORKDEST_pvFree(networkDestinations);
  networkDestinations = nullptr;
  s_u32SendConsecutiveErrorCount = 0;
}

// ---------------------------------------------------------------- handlers

BOOLEAN T_NAV_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const GMSG_ADDRESS* pFrom = s_pSender(pMsgInfo);
  if (pFrom == nullptr) return TRUE;
  // Copied so that the address stays usable after pMsgInfo has been passed to the reply calls.
  const GMSG_ADDRESS from = *pFrom;
  const auto* pRequest = static_cast<const NAVRequestDataType*>(pMsgInfo->pStructMsg);
  // Units of this kind send only 0 and 1; any other flag registers.
  const BOOLEAN bRegister = pRequest->registerFlag != 0 ? TRUE : FALSE;
  if (!s_bSharing()) {
    s_vRefuse(Mailbox, pMsgInfo, s_u32Ip(&from));
    return TRUE;
  }
  {
    // The lock covers only the table change and is released before the reply and the sending of
    // the full table.
    Lock lock;
    if (networkDestinations != nullptr &&
        !U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &from, bRegister, pRequest->source) &&
        bRegister)
      log_me("T_NAV_bHandleNewDataRequest: no destination left for %08X\n", s_u32Ip(&from));
  }
  // An unregistration is answered with the refused status on purpose: that status is what makes
  // the requester free its bank for this unit.
  if (!bRegister) {
    s_vRefuse(Mailbox, pMsgInfo, s_u32Ip(&from));
    return TRUE;
  }
  NAV_SEAM(U_GMSG_bReplyWithStatus)(Mailbox, pMsgInfo, STATUS_ACCEPTED);
  GMSG_ADDRESS to = from;
  NAV_vSendAllWaypointsToPeer(&to);
  // Registering back makes the sharing mutual. The exchange ends because a unit that already holds
  // a bank for the sender skips this step.
  if (T_NAV_NETWORK_nGetPeer(s_u32Ip(&from)) == -1)
    T_NAV_bRegisterForNetworkData(s_u32Ip(&from), from.uAddr.Socket.u32Port, 0);
  return TRUE;
}

BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const GMSG_ADDRESS* pFrom = s_pSender(pMsgInfo);
  if (pFrom == nullptr) return TRUE;
  const U32 u32Ip = s_u32Ip(pFrom);
  // Slices from a unit without a bank are dropped, so a peer's data counts only after its
  // acceptance has been handled.
  if (T_NAV_NETWORK_nGetPeer(u32Ip) == -1) return TRUE;
  const auto* pSlice = static_cast<const DynamicWaypointArraySlice*>(pMsgInfo->pStructMsg);
  const S32 s32Start = pSlice->s32StartIndex;
  S32 s32Count = pSlice->s32Count;
  // Operation, start and count are the peer's: an unknown operation or a range outside the
  // table changes nothing.
  const S32 s32Op = pSlice->s32NetworkOperation;
  // The count is compared with the slots left after the start, not added to it, so a huge count
  // cannot overflow the sum. With a start two slots before the end, a count of 2 passes and 3 is
  // refused.
  if (s32Op < NAV_NETWORK_OP_ADD || s32Op > NAV_NETWORK_OP_DELETE || s32Start < 0 || s32Start >= static_cast<S32>(NAV_WAYPOINT_SLOTS) || s32Count < 0 ||
      s32Count > static_cast<S32>(NAV_WAYPOINT_SLOTS) - s32Start) {
    log_me("T_NAV_bHandleRecieveWaypointArraySlice: slice operation %d start %d count %d from %08X refused\n", s32Op,
           s32Start, s32Count, u32Ip);
    return TRUE;
  }
  WAYPOINT* pRecords = pSlice->dwtDynamicArray.vWaypointArray;
  const S32 s32Received = pRecords != nullptr && pSlice->dwtDynamicArray.s32Count > 0 ? pSlice->dwtDynamicArray.s32Count : 0;
  // An add or an edit applies no more slots than it carries records.
  if (s32Op != NAV_NETWORK_OP_DELETE && s32Count > s32Received) s32Count = s32Received;
  T_NAV_NETWORK_bSetWaypointData(u32Ip, static_cast<U16>(s32Start), static_cast<U16>(s32Count), pRecords,
                                 static_cast<NAV_NETWORK_OP>(s32Op));
  return TRUE;
}

BOOLEAN T_NAV_bHandleStatus(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const GMSG_ADDRESS* pFrom = s_pSender(pMsgInfo);
  if (pFrom == nullptr) return TRUE;
  const auto* pStatus = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
  // Statuses for other messages say nothing about a registration and must not touch the banks.
  if (pStatus->u32MsgId != GMSG_ID_NAV_REQUEST_DATA) return TRUE;
  if (pStatus->u32MsgStatus == STATUS_ACCEPTED) {
    T_NAV_NETWORK_nAddPeer(s_u32Ip(pFrom));
  } else if (pStatus->u32MsgStatus == STATUS_REFUSED || pStatus->u32MsgStatus == GMSG_STATUS_TIMEOUT) {
    T_NAV_NETWORK_nDeletePeer(s_u32Ip(pFrom));
  }
  return TRUE;
}

// ---------------------------------------------------------------- sending

BOOLEAN T_NAV_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32) {
  if (s_bSendRequest(u32ServerIP, u32ServerPort, 1, true)) return TRUE;
  log_me("T_NAV_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply failed! u32ServerIP = %08X\n", u32ServerIP);
  return FALSE;
}

BOOLEAN T_NAV_bUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32) {
  if (s_bSendRequest(u32ServerIP, u32ServerPort, 0, false)) return TRUE;
  log_me("T_NAV_bUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed! u32ServerIP = %08X\n", u32ServerIP);
  return FALSE;
}

void NAV_vSendAllWaypointsToPeer(GMSG_ADDRESS* destAddr) {
  // The result serves as the number of slots to send, counted from slot 0; with none in use no
  // message goes out.
  const int n = T_NAV_NETWORK_nGetMaxWaypointIndex(0);
  if (n <= 0) return;
  auto* pBlock = static_cast<WAYPOINT*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(n) * NAV_SLOT_BYTES));
  if (pBlock == nullptr) {
    log_me("NAV_vSendAllWaypointsToPeer: Failed!\n");
    return;
  }
  if (T_NAV_NETWORK_bFetchWaypointData(0, 0, static_cast<U16>(n), pBlock)) {
    // The slice count and the array count are both n, so the receiver's limit on records cuts
    // nothing off.
    DynamicWaypointArraySlice slice = {NAV_NETWORK_OP_ADD, 0, n, {n, pBlock}};
    if (!NAV_SEAM(U_GMSG_bSendMsgNoReply)(M_NAV, destAddr, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE,
                                        &slice, 0))
      log_me("NAV_vSendAllWaypointsToPeer: Failed!\n");
  }
  H_MEMORY_vFree(pBlock);
}

BOOLEAN T_NAV_bSendToThisNetworkDestination(GMSG_ADDRESS* destAddr, DynamicWaypointArraySlice* slice) {
  return NAV_SEAM(U_GMSG_bSendMsgNoReply)(M_NAV, destAddr, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE,
                                        slice, 0);
}

BOOLEAN T_NAV_bSendToNetworkDestinations(DynamicWaypointArraySlice* slice) {
  // Held for the whole walk so that no other task alters the table under the iterator. The change
  // callback already holds RES_NAV_DATA when it gets here, so the lock has to nest.
  Lock lock;
  if (networkDestinations == nullptr) return FALSE;
  BOOLEAN bAll = TRUE;
  U32 index = 0, userData = 0;
  for (GMSG_ADDRESS* p = U_NETWORKDEST_gapNext(networkDestinations, &index, &userData); p != nullptr;
       p = U_NETWORKDEST_gapNext(networkDestinations, &index, &userData)) {
    // Copied because the removal below drops the entry p points to while the address is still
    // needed.
    const GMSG_ADDRESS to = *p;
    if (NAV_SEAM(U_GMSG_bSendMsgNoReply)(M_NAV, &to, GMSG_ID_NAV_RECEIVE_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, slice,
                                       0)) {
      s_u32SendConsecutiveErrorCount = 0;
      continue;
    }
    bAll = FALSE;
    log_me("T_NAV_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReply failed\n");
    // The count is shared by all destinations and survives the removal: after the eleventh
    // failure in a row every failure drops its destination until a send succeeds.
    if (s_u32SendConsecutiveErrorCount++ > NAV_SHARE_FAILURES_BEFORE_REMOVAL - 1) {
      // The test sees the count before its increment: the eleventh failure compares 10 with 10 and
      // keeps its destination, the twelfth compares 11 and arrives here.
      NAV_SEAM(U_GMSG_bDisconnect)(M_NAV, &to);
      U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &to, FALSE, 0xFFFFFFFF);
    }
  }
  return bAll;
}

void T_NAV_SHARE_vWaypointCallback(U32 u32IpAddress, U16 u16Index, U16 u16Count, WAYPOINT* pWaypointData,
                                   NAV_NETWORK_OP eNetworkOp) {
  if (!s_bSharing()) return;
  if (T_NAV_NETWORK_nGetPeer(u32IpAddress) == -1) return;
  // Without records the array count is 0 while the slice keeps u16Count, which is how a delete
  // names its range.
  DynamicWaypointArraySlice slice = {eNetworkOp, u16Index, u16Count,
                                     {pWaypointData != nullptr ? u16Count : 0, pWaypointData}};
  // Address 0 stands for this unit's own table, whose changes go to every destination. A change in
  // a peer's bank goes back to that peer alone, on the fixed port.
  if (u32IpAddress != 0) {
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, u32IpAddress, NAV_NETWORK_PORT);
    T_NAV_bSendToThisNetworkDestination(&to, &slice);
    return;
  }
  T_NAV_bSendToNetworkDestinations(&slice);
}

// ---------------------------------------------------------------- main-loop steps

BOOLEAN T_NAV_bHandleServerConnection(NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  if (pMsg->bRegister) {
    // A unit that already has a bank is not asked again, so repeated discovery messages cause no
    // new registration.
    if (!s_bSharing() || T_NAV_NETWORK_nGetPeer(pMsg->ip) != -1) return FALSE;
    return T_NAV_bRegisterForNetworkData(pMsg->ip, pMsg->port, 0);
  }
  if (pMsg->ip != 0) {
    // The bank is freed when the peer's refusal comes back.
    if (T_NAV_NETWORK_nGetPeer(pMsg->ip) == -1) return FALSE;
    return T_NAV_bUnregisterForNetworkData(pMsg->ip, pMsg->port, 0);
  }
  T_NAV_vUnregisterForAllNetworkData();
  return TRUE;
}

// Frees each bank at once instead of waiting for the refusal as the single unregistration does.
// Bank 0 is this unit's own, so entries resolving to it or to no bank are skipped.
void T_NAV_vUnregisterForAllNetworkData(void) {
  Lock lock;
  U32 index = 0, userData = 0;
  for (GMSG_ADDRESS* p = U_NETWORKDEST_gapNext(networkDestinations, &index, &userData); p != nullptr;
       p = U_NETWORKDEST_gapNext(networkDestinations, &index, &userData)) {
    const U32 u32Ip = s_u32Ip(p);
    if (T_NAV_NETWORK_nGetPeer(u32Ip) <= 0) continue;
    if (!s_bSendRequest(u32Ip, p->uAddr.Socket.u32Port, 0, true))
      log_me("T_NAV_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
    T_NAV_NETWORK_nDeletePeer(u32Ip);
  }
  U_NETWORKDEST_pvFree(networkDestinations);
  // An empty table takes the old one's place, so later registrations still have somewhere to go.
  networkDestinations = U_NETWORKDEST_pvNew();
}

void T_NAV_SHARE_vPeerDisconnect(const GMSG_ADDRESS* pAddress) {
  log_me("T_NAV_bHandlePeerDisconnect: Client connection lost!\n");
  // Only the destination entry is removed, which stops further slices to that address; the peer's
  // bank is not touched here.
  Lock lock;
  if (networkDestinations != nullptr && pAddress != nullptr)
    U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, pAddress, FALSE, 0xFFFFFFFF);
}
