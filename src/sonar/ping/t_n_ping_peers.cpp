/*
 * Takes a peer out of the ping task's bookkeeping when its connection closes or its server monitor
 * times out. A peer can be a server for some sonar kinds and a client for others, so the handler
 * first tears down each kind served from that address, then, on a real disconnect, drops the peer
 * from the client lists. Bit k of the two ping masks stands for kind k; the masks are mirrored to
 * the database as ENPM and ECPM. The handler holds RES_SONAR_SHARE throughout, and the small
 * functions at the end query or reset the client state.
 */
#include "sonar/ping/t_n_ping_peers.h"

#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "net/t_slp_client_connect.h"
#include "net/t_sudp_in.h"
#include "nav/task/t_nav_services.h"
#include "sonar/history/t_n_history.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"

namespace {

constexpr U32 STREAM_PORT_2D = 50880;
const FOURCHARID s_aYst[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};

// A failed fetch counts as not 16, so a missing YST3 leaves the side-looking displays alone.
BOOLEAN s_bYst3Is16(void) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID("YST3"), &v, nullptr, nullptr) && v == 16;
}

BOOLEAN s_bInList(const sonarRegisteredClientNode* p, U32 u32Address) {
  for (; p != nullptr; p = p->next) {
    if (p->u32ClientAddress == u32Address) return TRUE;
  }
  return FALSE;
}

void s_vReportLoss(U16 k, const GMSG_ADDRESS& a, BOOLEAN bTimeout) {
  auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
  memset(m, 0, sizeof(*m));
  m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  m->u32SourceEnum = PING_LOST_SOURCE_BASE + k;
  m->sServerAddress = a;
  m->eConnectionLostReason = bTimeout ? CONNECTION_LOST_TIMEOUT : CONNECTION_LOST_DISCONNECT;
  L_MBOX_Send(M_SLPCLIENT, m, 3, 0);
}

// Ends the stream of the kind at the receiver (its group named after the server's address).
void s_vEndStream(U16 k, const GMSG_ADDRESS& a) {
  auto* m = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvMalloc(sizeof(MSG_SUDP_IN_REGISTER)));
  memset(m, 0, sizeof(*m));
  m->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  m->doRegister = 0;
  m->port = STREAM_PORT_2D;
  m->mailBox = M_NETPING;
  m->isRaw = 1;
  m->isMultiPacket = 1;
  // Kinds 0 to 3 travel as source types 1 to 4.
  m->uiSourceType = k + 1u;
  // The address as carried holds its octets in network order: the last two are the top bytes.
  const U32 ip = a.uAddr.Socket.u32Address;
  // Only the server's last two octets enter the group: if they are 5 and 7, bits 16-23 hold 5 and
  // bits 24-31 hold 7, giving a group that ends in 0.5.7.
  snprintf(m->mcastAddress, sizeof(m->mcastAddress), "%d.%d.%d.%d", 239, 0, static_cast<int>((ip >> 16) & 0xFF),
           static_cast<int>((ip >> 24) & 0xFF));
  L_MBOX_Send(M_SUDPIN, m, 3, 0);
}

// Expects the caller to hold RES_SONAR_SHARE, since it changes the network mask without locking.
// YST3 has to be tested at the top, because for the side-looking kind the same key is set to 0
// further down and the test would then always fail.
void s_vLoseServer(U16 k, const GMSG_ADDRESS& a, BOOLEAN bTimeout) {
  if (k == SONAR_SOURCE_SI && s_bYst3Is16()) T_NAV_vEnableSonarSIDisplays(FALSE, 16);
  if (k == SONAR_SOURCE_360) {
    H_DATABASE_bUpdateValueU32(FCID("IMSS"), 0, P_NORMAL);
    if (s_bYst3Is16()) T_NAV_vEnableSonarSIDisplays(FALSE, 16);
    vMenuPPIDisplay(FALSE);
    vMenuSweepingSonarSettings(FALSE);
    T_NAV_vEnableSonar360Displays(FALSE);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, k);
  }
  s_vReportLoss(k, a, bTimeout);
  T_N_PING_vUnregisterForNetworkData(a.uAddr.Socket.u32Address, a.uAddr.Socket.u32Port, k);
  s_vEndStream(k, a);
  T_N_PING_vUpdateSonarSource(0xFFFFFFFF, k);
  // Other kinds keep their bits: with mask 5 (kinds 0 and 2), losing kind 2 leaves 1.
  s_u32NetworkPingMask &= ~(1u << k);
  H_DATABASE_bUpdateValueU32(FCID("ENPM"), s_u32NetworkPingMask, P_NORMAL);
  H_DATABASE_bUpdateValueU32(s_aYst[k], 0, P_NORMAL);
  if (k == SONAR_SOURCE_DI) {
    log_me("[%d]%s: update YST2 to TRANSDUCER_NONE", __LINE__, __func__);
    T_N_HISTORY_vSetCompositeDIMode();
  } else if (k == SONAR_SOURCE_SI) {
    log_me("[%d]%s: update YST3 to TRANSDUCER_NONE", __LINE__, __func__);
  }
}

// Does nothing when the address is not in the list of kind k, so callers may try kinds the peer
// never registered for. The mask bit stays set until the last client of the kind has gone.
void s_vDeleteClient(U32 k, U32 ip) {
  if (sonarSourcesArray[k] == nullptr || !s_bInList(sonarSourcesArray[k], ip)) return;
  U_PING_vDeleteClientNode(&sonarSourcesArray[k], ip);
  if (sonarSourcesArray[k] == nullptr) {
    s_u32ClientPingMask &= ~(1u << k);
    H_DATABASE_bUpdateValueU32(FCID("ECPM"), s_u32ClientPingMask, P_NORMAL);
  }
}

}  // namespace

BOOLEAN T_N_PING_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout) {
  if (pMsg == nullptr) return TRUE;
  const GMSG_ADDRESS a = pMsg->Address;
  const U32 ip = a.uAddr.Socket.u32Address;
  L_MUTEX_Lock(RES_SONAR_SHARE);
  BOOLEAN bLost = FALSE;
  // A zero address is never matched against a server.
  if (s_u32NetworkPingMask != 0 && ip != 0) {
    for (U16 k = 0; k < 4; k++) {
      if ((s_u32NetworkPingMask & (1u << k)) == 0) continue;
      GMSG_ADDRESS server;
      U_PING_vGetServerAddress(&server, k);
      const NETWORK_CLIENT_STATE e = U_PING_eGetNetworkClientState(k);
      // The address alone is not enough: a kind that is neither connected nor registering is
      // passed over, so its teardown is not run. The loop goes on after a match because one server
      // may supply several kinds.
      if (server.uAddr.Socket.u32Address != ip ||
          (e != NETWORK_CLIENT_STATE_CONNECTED && e != NETWORK_CLIENT_STATE_REGISTER)) {
        continue;
      }
      bLost = TRUE;
      s_vLoseServer(k, a, bCauseServerMonitorTimeout);
      if (k == SONAR_SOURCE_360) break;
    }
  }
  // A timeout concerns the peer only as a server, so the client lists stay untouched, and the
  // connection is closed only if at least one kind was really lost.
  if (bCauseServerMonitorTimeout) {
    if (bLost) SONAR_SEAM(U_GMSG_bDisconnect)(M_PING, &a);
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
  }
  if (s_u32ClientPingMask != 0) {
    for (U32 k = 0; k < 4; k++) {
      // The first kind that lists the peer triggers the removal from 2D, DI and SI together; the
      // break then keeps the flag, destination and alarm steps to one run per disconnect.
      if ((s_u32ClientPingMask & (1u << k)) == 0 || !s_bInList(sonarSourcesArray[k], ip)) continue;
      s_vDeleteClient(SONAR_SOURCE_SI, ip);
      s_vDeleteClient(SONAR_SOURCE_DI, ip);
      s_vDeleteClient(SONAR_SOURCE_2D, ip);
      T_N_PING_vSetLostClientFlag();
      T_N_PING_bRegisterNetworkDestination(s_pNetworkDestinations, &a, FALSE, 0);
      GMSG_ADDRESS peer = a;
      SONAR_SEAM(U_ALARM_bRemovePeer)(&peer);
      break;
    }
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

BOOLEAN T_N_PING_bActiveClients(void) { return s_u32ClientPingMask != 0; }

// The range test comes first so that an invalid kind gives FALSE and never indexes the array.
BOOLEAN T_N_PING_bCheckActiveClientList(U32 u32SonarSource) {
  return u32SonarSource < 4 && sonarSourcesArray[u32SonarSource] != nullptr;
}

void T_N_PING_vSetClientLost(U32 u32Set) {
  if (u32Set != 0) {
    T_N_PING_vSetLostClientFlag();
  } else {
    T_N_PING_vClearLostClientFlag();
  }
}

// Empties the lists only. The bits of both kinds in the client mask, and ECPM, stay as they were
// until T_N_PING_vHandleClients is called for each kind.
void T_N_PING_vReset2DAdvClients(void) {
  L_MUTEX_Lock(RES_SONAR_SHARE);
  U_PING_vAllDeleteClientNodes(&sonarSourcesArray[SONAR_SOURCE_DI]);
  U_PING_vAllDeleteClientNodes(&sonarSourcesArray[SONAR_SOURCE_SI]);
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

// Clears the kind's bit only once its list is empty; a kind with clients left, or one above 3, is
// ignored. Repeating the call just writes the same mask again.
void T_N_PING_vHandleClients(U32 u32SonarSource) {
  if (u32SonarSource >= 4 || sonarSourcesArray[u32SonarSource] != nullptr) return;
  s_u32ClientPingMask &= ~(1u << u32SonarSource);
  H_DATABASE_bUpdateValueU32(FCID("ECPM"), s_u32ClientPingMask, P_NORMAL);
}
