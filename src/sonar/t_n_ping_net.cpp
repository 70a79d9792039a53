/*
 * Connects the ping task to the network message layer and keeps one server monitor for each of the
 * four sonar source kinds. Registration does nothing until the unit has an address, and a failed
 * attempt can simply be repeated by a later call. The monitor handles it stores per source are
 * what the heartbeat later reads back to keep the monitors alive. The lost-client flag is
 * independent of registration.
 */
#include "sonar/t_n_ping_net.h"

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/h_database.h"
#include "core/l_mutex.h"
#include "core/log_me.h"
#include "core/u_networkdest.h"
#include "core/u_server_monitor.h"
#include "net/t_ethernet_address.h"
#include "sonar/t_n_ping_director.h"
#include "sonar/t_n_ping_int.h"
#include "sonar/t_n_ping_sched.h"

// A new message id needs its row above the zero row, which ends the table.
GMSG_MAP_INFO s_PING_MsgMapInfo[] = {
    {GMSG_ID_SONAR_REQUEST_DATA, T_N_PING_bHandleNewDataRequest, nullptr, nullptr, nullptr},
    {GMSG_ID_SONAR_RECEIVE_DATA, T_N_PING_bHandleDataRecieve, nullptr, nullptr, nullptr},
    {GMSG_ID_SONAR_CONTROL_CHANGE, T_N_PING_bHandleControlChangeRecieve, nullptr, nullptr, nullptr},
    {GMSG_ID_SONAR_PING_DEPTH_DATA, T_N_PING_bHandleReceivePingDepth, nullptr, nullptr, nullptr},
    {GMSG_ID_SONAR_TRANSDUCER_CHANGE, T_N_PING_bHandleTransducerChange, nullptr, nullptr, nullptr},
    {GMSG_ID_STATUS, T_N_PING_bHandleNiceMessageAboutSomethingInThePast, nullptr, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

U32 s_au32MulticastAddress[3] = {0, 0, 0};

namespace {

BOOLEAN s_bNetworkRegistered = FALSE;
// Atomic, so one thread can set it while another reads it without a lock.
std::atomic<BOOLEAN> s_bLostClient{FALSE};
char s_acMonitorName[] = "T_N_PING";

}  // namespace

void T_N_PING_vFetchMulticastAddresses(void) {
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_2D, &s_au32MulticastAddress[0]);
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_DI, &s_au32MulticastAddress[1]);
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_SI, &s_au32MulticastAddress[2]);
}

void T_N_PING_vRegisterNetworkOnce(void) {
  if (s_bNetworkRegistered || !PING_SEAMS.T_ETHERNET_bIsAddressReady()) return;
  if (!PING_SEAMS.U_GMSG_bRegisterMailbox(M_PING, RES_PING, SEMA_GMSG_PING, s_PING_MsgMapInfo, PING_SERVICE_PORT)) {
    log_me("[%d]%s: cannot register the sonar service", __LINE__, __func__);
  }
  // The null check keeps an existing table when registration runs again after a reset.
  if (s_pNetworkDestinations == nullptr) s_pNetworkDestinations = U_NETWORKDEST_pvNew();
  for (U16 k = 0; k < 4; k++) {
    const SERVER_MOINITOR_HANDLE_TYPE h = U_SERVER_MONITOR_u32Allocate();
    if (h >= 0) {
      U_SERVER_MONITOR_vSetUserName(h, s_acMonitorName);
      U_SERVER_MONITOR_vSetMailbox(h, M_PING);
      U_SERVER_MONITOR_vSetTimeoutInterval(h, PING_SERVER_MONITOR_TIMEOUT_MS);
    }
    // Stored even when negative, so that the heartbeat can tell that the source has no monitor and
    // skip it.
    U_PING_vSetServerMonitorHandle(h, k);
  }
  T_N_PING_vFetchMulticastAddresses();
  // Set last: the return on a failed mailbox registration leaves it FALSE, so the next call tries
  // again.
  s_bNetworkRegistered = TRUE;
}

BOOLEAN T_N_PING_bNetworkRegistered(void) { return s_bNetworkRegistered; }

void T_N_PING_vUnregisterAllSources(void) {
  L_MUTEX_Lock(RES_SONAR_SHARE);
  for (U16 k = 0; k < 4; k++) {
    GMSG_ADDRESS a;
    U_PING_vGetServerAddress(&a, k);
    // The result is not checked, so a failure for one source does not stop the withdrawal from the
    // others.
    T_N_PING_vUnregisterForNetworkData(a.uAddr.Socket.u32Address, a.uAddr.Socket.u32Port, k);
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void T_N_PING_vSetLostClientFlag(void) { s_bLostClient = TRUE; }
BOOLEAN T_N_PING_bLostClientFlag(void) { return s_bLostClient; }

void T_N_PING_vHeartbeat(void) {
  const S32 h360 = U_PING_s32GetServerMonitorHandle(SONAR_SOURCE_360);
  if (h360 >= 0) U_SERVER_MONITOR_vReceivedMessage(h360);
  if (T_N_PING_bMSSSI()) {
    const S32 hSI = U_PING_s32GetServerMonitorHandle(SONAR_SOURCE_SI);
    if (hSI >= 0) U_SERVER_MONITOR_vReceivedMessage(hSI);
  }
}

void T_N_PING_vResetNetForTest(void) {
  s_bNetworkRegistered = FALSE;
  s_bLostClient = FALSE;
  for (U32& a : s_au32MulticastAddress) a = 0;
}
