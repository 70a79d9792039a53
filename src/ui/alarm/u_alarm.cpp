// Client calls of the alarm task's peer table.
#include "ui/alarm/u_alarm.h"

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "ui/alarm/t_alarm.h"

namespace {

// Allocates without waiting, so an exhausted pool gives FALSE and does not block the calling task.
BOOLEAN s_bPost(const GMSG_ADDRESS* pAddress, BOOLEAN bAdd) {
  if (pAddress == nullptr) return FALSE;
  auto* pMsg = static_cast<ALARM_NETWORK_PEER_ADD_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(ALARM_NETWORK_PEER_ADD_MSG)));
  if (pMsg == nullptr) return FALSE;
  *pMsg = ALARM_NETWORK_PEER_ADD_MSG{};
  pMsg->header.Cmd = CMD_ID_ALARM_ADD_PEER;
  pMsg->bAdd = bAdd;
  // The address is copied into the message, so the caller's own may go as soon as this returns.
  pMsg->gmsgAddress = *pAddress;
  L_MBOX_Send(M_ALARM, pMsg, NORMAL_PRIORITY, 0);
  return TRUE;
}

}  // namespace

BOOLEAN U_ALARM_bAddPeer(GMSG_ADDRESS* PeerAddress) { return s_bPost(PeerAddress, TRUE); }
BOOLEAN U_ALARM_bRemovePeer(GMSG_ADDRESS* PeerAddress) { return s_bPost(PeerAddress, FALSE); }
