/*
 * Receives pings streamed by sonar servers, and registers and withdraws this unit with such
 * servers. The task loop drains its mailbox and reads each stream body into a descriptor taken
 * from Q_PING, which then goes to the process task or back to the queue. The client state of the
 * ping's source kind decides between the two: registering sets it to REGISTER, and pings pass only
 * in CONNECTED. Both halves use the kind numbers 0 to 3 as index and share the server addresses
 * and client states behind the U_PING calls.
 */
#include "sonar/net/t_net_ping_receive.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/net/u_server_monitor.h"
#include "gfx/view/u_view.h"
#include "nav/task/t_nav_services.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "sonar/history/t_n_history.h"
#include "core/net/net_source_type.h"
#include "sonar/net/ping_stream.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"

namespace {

constexpr U32 DESCRIPTOR_WAIT_TICKS = 20;
constexpr U32 HIGH_2D_FREQUENCY_HZ = 250000;
constexpr U32 DEPTH_WISH_EVERY = 12;

// Indexed by source kind. Atomic, because the public accessor reads it without taking a lock.
std::atomic<U32> s_u32LastUpdateTick[4] = {0, 0, 0, 0};
std::atomic<U32> s_u32Dropped{0};
// A dropped stream ping: counted, and the processor left to the other tasks.
void s_vDropped(void) {
  s_u32Dropped++;
  sched_yield();
}
BOOLEAN s_bVexaImagingSupported = FALSE;
// 2D pings since the last depth wish; starts again at 0 after every DEPTH_WISH_EVERY of them.
U32 s_u32Count2D = 0;

// Transducer rows whose group code 2 carries down-looking pings.
BOOLEAN s_bDIRowOnCode2(U8 t) { return t == 15 || t == 17 || t == 18 || t == 28 || t == 30 || t == 33 || t == 35; }
// Transducer rows of a side-looking server that also serves down-looking imaging.
BOOLEAN s_bSIRowWithDI(U32 t) { return t == 5 || t == 9 || t == 10 || t == 16 || t == 25 || t == 34; }

// The array reference admits only four-character ids plus terminator. The item's validity flag is
// not asked for; s_bValidU32 is the stricter form.
U32 s_u32Fetch(const char (&id)[5], U32 u32Default) {
  U32 v = u32Default;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return u32Default;
  return v;
}

void s_vRefresh(U16 k) {
  // A negative handle means there is no monitor to refresh for this kind.
  const S32 h = U_PING_s32GetServerMonitorHandle(k);
  if (h >= 0) U_SERVER_MONITOR_vReceivedMessage(h);
}

// A kind still registering: publish its server's transducer; the kind stays registering until
// the server's first network message.
void s_vPublishServerTransducer(U16 k) {
  GMSG_ADDRESS server;
  U_PING_vGetServerAddress(&server, k);
  const U32 ip = server.uAddr.Socket.u32Address;
  const U32 t = SONAR_SEAM(T_SLP_CLIENT_u32GetTransducerFromServerIP)(ip, server.uAddr.Socket.u32Port, k);
  switch (k) {
    case SONAR_SOURCE_2D:
      H_DATABASE_bUpdateValueU32(FCID("YST1"), t, P_NORMAL);
      break;
    case SONAR_SOURCE_DI:
      H_DATABASE_bUpdateValueU32(FCID("YST2"), t, P_NORMAL);
      T_N_HISTORY_vSetCompositeDIMode();
      break;
    case SONAR_SOURCE_SI:
      H_DATABASE_bUpdateValueU32(FCID("YST3"), t, P_NORMAL);
      // When the SI and DI items name the same source, one server feeds both kinds, so DI takes
      // over the SI address. The differing defaults 0 and 1 keep two failed fetches from passing
      // as equal.
      if (s_bSIRowWithDI(t) && s_u32Fetch("SNSI", 0) == s_u32Fetch("SNDI", 1)) U_PING_vSetServerAddress(server, SONAR_SOURCE_DI);
      break;
    default: {
      H_DATABASE_bUpdateValueU32(FCID("YST4"), t, P_NORMAL);
      // The address as carried holds its octets in network order: the last two are the top bytes.
      char acName[8];
      snprintf(acName, sizeof(acName), "%02X%02X", (ip >> 16) & 0xFF, (ip >> 24) & 0xFF);
      T_ETHERNET_vAddNetSource(acName, 24, 16, 1024, s_u32Fetch("S360", 0), 2, FALSE, FALSE, nullptr);
      break;
    }
  }
}

// Q_PING is the pool of free descriptors. A path that took one and does not send it on has to end
// here, or the pool shrinks by one.
void s_vReturn(PING_DESCRIPTOR* p) {
  if (L_QUEUE_PutWaitTicks(Q_PING, &p, DESCRIPTOR_WAIT_TICKS) != 0) {
    log_me("[%d]%s: cannot return ping buffer address 0x%p", __LINE__, __func__, static_cast<void*>(p));
  }
}

void s_vFreeBody(MSG_SUDP_IN_RECEIVE* m) {
  if (m->cpMessageBody != nullptr) H_MEMORY_vFree(m->cpMessageBody);
  // Clearing the pointer makes a second call harmless and leaves no stale body address in the
  // message, which the task loop still has to dispose of.
  m->cpMessageBody = nullptr;
}

// The kind's fate after the copy: TRUE when the ping goes on (its beam possibly changed).
BOOLEAN s_bAccept(S32 kind, PING_DESCRIPTOR* p) {
  if (kind < 0) return FALSE;
  const U16 k = static_cast<U16>(kind);
  if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_REGISTER) s_vPublishServerTransducer(k);
  // The state is asked again rather than assumed, as publishing does not connect the kind. Pings
  // arriving during registration are therefore refused, though each of them publishes the
  // transducer again.
  if (U_PING_eGetNetworkClientState(k) != NETWORK_CLIENT_STATE_CONNECTED) return FALSE;
  s_vRefresh(k);
  if (k == SONAR_SOURCE_SI) {
    GMSG_ADDRESS si, di;
    U_PING_vGetServerAddress(&si, SONAR_SOURCE_SI);
    U_PING_vGetServerAddress(&di, SONAR_SOURCE_DI);
    // With one server behind SI and DI, an SI ping also proves the DI server alive, so a silent DI
    // stream does not run its monitor out.
    if (di.uAddr.Socket.u32Address == si.uAddr.Socket.u32Address) s_vRefresh(SONAR_SOURCE_DI);
  }
  // Stamped before the checks below, so a ping refused for playback or for the current view still
  // counts as an update of its kind.
  s_u32LastUpdateTick[k] = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  const BOOLEAN bYst3Is16 = s_u32Fetch("YST3", 0) == 16;
  // While YST3 is 16, SI and 360 share one transducer, and a ping of either kind keeps the
  // monitors of both refreshed.
  if (bYst3Is16 && k == SONAR_SOURCE_SI) s_vRefresh(SONAR_SOURCE_360);
  if (bYst3Is16 && k == SONAR_SOURCE_360) s_vRefresh(SONAR_SOURCE_SI);
  if (k == SONAR_SOURCE_360 && !U_PING_bGetMSSDeployState()) return FALSE;
  // The 12th 2D ping sends the wish and restarts the count. This stands before the playback check,
  // so wishes go out during playback as well.
  if (k == SONAR_SOURCE_2D && ++s_u32Count2D >= DEPTH_WISH_EVERY) {
    s_u32Count2D = 0;
    T_N_PING_vSendDepthWish(1u << SONAR_SOURCE_2D, FALSE);
  }
  if (U_PING_eGetSystemState() == STATE_PLAYBACK) return FALSE;
  // 360 pings pass only in a sweeping view and SI pings only outside one; DI and 2D pings do not
  // depend on the view.
  const BOOLEAN bSweeping = T_N_HISTORY_bIsSweepingView(SONAR_SEAM(U_VIEW_eCurrentView)());
  switch (k) {
    case SONAR_SOURCE_360:
      return bSweeping;
    case SONAR_SOURCE_SI:
      if (bSweeping) return FALSE;
      // Without imaging support 0x81 and 0x82 stay as they are, and the caller's limit of BEAM_DI
      // then drops them.
      if (s_bVexaImagingSupported && p->Beam == 0x81) p->Beam = BEAM_SI_LEFT;
      if (s_bVexaImagingSupported && p->Beam == 0x82) p->Beam = BEAM_SI_RIGHT;
      return TRUE;
    case SONAR_SOURCE_DI:
      // Whatever beam the server sent becomes BEAM_DI, except 0x83 without imaging support, which
      // is left to fail the caller's beam limit.
      if (!(p->Beam == 0x83 && !s_bVexaImagingSupported)) p->Beam = BEAM_DI;
      return TRUE;
    default:
      // A 2D ping at 455000 Hz is moved to BEAM_LF; one at 200000 Hz, or at exactly 250000 Hz,
      // keeps the beam it came with.
      if (p->u32TransmitFrequencyHertz > HIGH_2D_FREQUENCY_HZ) p->Beam = BEAM_LF;
      return TRUE;
  }
}

}  // namespace

S32 T_NET_PING_RECEIVE_s32KindOfGroup(const char acGroup[16], U8 u8Transducer) {
  char text[17];
  // The address may fill all 16 characters without a terminator, so it is copied and terminated
  // before sscanf reads it.
  memcpy(text, acGroup, 16);
  text[16] = '\0';
  unsigned a = 0, code = 0, c = 0, d = 0;
  if (sscanf(text, "%3u.%3u.%3u.%3u", &a, &code, &c, &d) != 4) return -1;
  switch (code) {
    case 0:
    case 5:
      return SONAR_SOURCE_2D;
    case 6:
    case 8:
      return SONAR_SOURCE_DI;
    case 7:
      return SONAR_SOURCE_SI;
    case 4:
      return SONAR_SOURCE_360;
    case 2:
      return s_bDIRowOnCode2(u8Transducer) ? SONAR_SOURCE_DI : SONAR_SOURCE_SI;
    default:
      return -1;
  }
}

// Owns two things on every path: the body, freed once and not needed after the read, and the
// descriptor, which is either sent to M_PROCESS or returned to Q_PING. Losing track of either
// leaks memory or empties the pool.
void T_NET_PING_RECEIVE_vHandleStreamPing(MSG_SUDP_IN_RECEIVE* m) {
  PING_DESCRIPTOR* p = nullptr;
  if (L_QUEUE_GetWaitTicks(Q_PING, &p, DESCRIPTOR_WAIT_TICKS) != 0 || p == nullptr) {
    log_me("[%d]%s: cannot get ping buffer address 0x%x", __LINE__, __func__, 0u);
    s_vFreeBody(m);
    s_vDropped();
    return;
  }
  const PING_STREAM_READ r = T_N_PING_eReadPingRecord(m->cpMessageBody, m->u32MessageLength, p);
  // A failed read has left the descriptor untouched, so it can go back to the pool as it is.
  if (r != PING_STREAM_READ_OK) {
    log_me("[%d]%s: a stream ping of %u bytes does not hold its samples: dropped", __LINE__, __func__,
           m->u32MessageLength);
    s_vFreeBody(m);
    s_vDropped();
    s_vReturn(p);
    return;
  }
  // Has to follow the read, because the transducer row comes out of the record, and precede the
  // beam check, because s_bAccept may rewrite the beam.
  const BOOLEAN bAccepted = s_bAccept(T_NET_PING_RECEIVE_s32KindOfGroup(m->mcastAddress, p->u8Transducer), p);
  s_vFreeBody(m);
  // Beams from 5 have no accumulator in the process task.
  if (bAccepted && p->Beam <= BEAM_DI) {
    auto* pMsg = static_cast<PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(PING_MESSAGE)));
    memset(pMsg, 0, sizeof(*pMsg));
    pMsg->Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    pMsg->pReturnDescriptor = p;
    // From here on the descriptor belongs to the process task and must not be touched or returned
    // in this function.
    L_MBOX_Send(M_PROCESS, pMsg, 3, 0);
    return;
  }
  s_vDropped();
  s_vReturn(p);
}

U32 T_NET_PING_RECEIVE_u32LastUpdateTick(U8 u8Source) { return u8Source < 4 ? s_u32LastUpdateTick[u8Source].load() : 0; }

void T_NET_PING_RECEIVE_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  // The lock covers both the reset of the server addresses and the imaging answer.
  L_MUTEX_Lock(RES_SONAR_SHARE);
  U_PING_vInitServerAddress();
  s_bVexaImagingSupported = S_TRANSDUCER_bVexaImagingSupportedByModel();
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void T_NET_PING_RECEIVE_vMain(void) {
  BOOLEAN bIce = FALSE;
  // With "SICE" set the task ends before it starts anything; a failed fetch counts as not set.
  if (H_DATABASE_bFetchBoolean(FCID("SICE"), &bIce, nullptr, nullptr) && bIce) return;
  T_NET_PING_RECEIVE_vStart();
  const S32 priority = L_TASK_GetPriority(TASK_NETPINGRECEIVETASK);
  // Lowers the number by 5 only where at least 1 remains: 20 becomes 15 and 6 becomes 1, while 5
  // stays.
  if (priority > 5) L_TASK_SetPriority(TASK_NETPINGRECEIVETASK, static_cast<PRIORITY>(priority - 5));
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_NETPING_RECEIVE);
    // Empties the mailbox after each wake-up, so several messages behind one signal are all
    // handled.
    while (void* pMessage = L_MBOX_Receive(M_NETPING)) {
      auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
      if (pHeader->Cmd == CMD_ID_SUDP_IN_RECEIVE) T_NET_PING_RECEIVE_vHandleStreamPing(static_cast<MSG_SUDP_IN_RECEIVE*>(pMessage));
      // Applies to every message, including commands that are not handled here; the stream handler
      // has already freed and cleared the body by now.
      H_MEMORY_vDumpMail(pMessage);
    }
  }
}

U32 T_NET_PING_RECEIVE_u32DroppedPings(void) { return s_u32Dropped.load(); }

void T_NET_PING_RECEIVE_vSetVexaImagingForTest(BOOLEAN bSupported) { s_bVexaImagingSupported = bSupported; }

// Resets the counters, ticks and imaging answer held here; server addresses and client states keep
// their values.
void T_NET_PING_RECEIVE_vResetForTest(void) {
  for (auto& t : s_u32LastUpdateTick) t = 0;
  s_u32Count2D = 0;
  s_u32Dropped = 0;
  s_bVexaImagingSupported = S_TRANSDUCER_bVexaImagingSupportedByModel();
}

// ---- Registering with sonar servers

namespace {

// Sources are compared by their low 24 bits, so 0x12345678 and 0x00345678 count as the same unit.
constexpr U32 LOW24 = 0x00FFFFFF;
constexpr U32 NO_CHOICE = 0xFFFFFFFF;
// Both tables are in the order of the source kinds, since the kind is their index; a reordering
// would mix up the kinds.
const FOURCHARID s_aKeys[4] = {FCID("SN2D"), FCID("SNDI"), FCID("SNSI"), FCID("S360")};
const FOURCHARID s_aYst[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};

void s_vToSlpClient(void* pMsg) { L_MBOX_Send(M_SLPCLIENT, pMsg, 3, 0); }

// Tells the SLP client how a registration request went. The two messages number the kind
// differently: for SI, success carries 2 and failure 10 + 2 = 12.
void s_vReportRegistration(U32 kind, const GMSG_ADDRESS& server, BOOLEAN bOk) {
  if (bOk) {
    auto* m = static_cast<NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*>(
        H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE)));
    memset(m, 0, sizeof(*m));
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE;
    m->eServiceSel = kind;
    m->sServerAddress = server;
    m->eConnectionReason = CONNECTION_SUCCESS_REG_SUCCESS;
    s_vToSlpClient(m);
    return;
  }
  auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(
      H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
  memset(m, 0, sizeof(*m));
  m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  m->u32SourceEnum = 10 + kind;
  m->sServerAddress = server;
  m->eConnectionLostReason = CONNECTION_LOST_REG_FAILED;
  s_vToSlpClient(m);
}

// TRUE only when the item could be fetched and is also flagged valid.
BOOLEAN s_bValidU32(FOURCHARID id, U32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pValue, &bValid, nullptr) && bValid;
}

void s_vWriteItemMask(const char (&id)[5], U32 bit, BOOLEAN bSet) {
  U32 mask = 0;
  H_DATABASE_bFetchU32(FCID(id), &mask, nullptr, nullptr);
  const U32 next = bSet ? (mask | bit) : (mask & ~bit);
  // Writes only on a change, so an unchanged mask causes no database update. Setting bit 2 in mask
  // 5 stores 7; setting it again stores nothing.
  if (next != mask) H_DATABASE_bUpdateValueU32(FCID(id), next, P_NORMAL);
}

// The local transducer as the kind's source, without the frequency menus.
void s_vPublishLocal(U16 kind, U32 u32SonarSource) {
  U32 itxd = 0;
  // An ITXD of 0 or all ones counts as no transducer and is published as 0.
  const BOOLEAN bKnown = s_bValidU32(FCID("ITXD"), &itxd) && itxd != 0xFFFFFFFF && itxd != 0;
  U32 t = bKnown ? T_N_PING_u32SelectedTransducer() : 0;
  // 360 does not go by ITXD: it is published as 16 as soon as any source is chosen, otherwise as
  // 0.
  if (kind == SONAR_SOURCE_360) t = u32SonarSource == NO_CHOICE ? 0 : 16;
  H_DATABASE_bUpdateValueU32(s_aYst[kind], t, P_NORMAL);
  if (kind == SONAR_SOURCE_DI) T_N_HISTORY_vSetCompositeDIMode();
}

}  // namespace

S32 T_NET_PING_RECEIVE_s32KindOfKey(U32 u32Key) {
  for (S32 k = 0; k < 4; k++) {
    if (s_aKeys[k] == u32Key) return k;
  }
  return -1;
}

// Asks the server to stop and, if it is the one stored for the kind, clears the local side.
// Returns FALSE for address 0, an unknown key or a failed send, and then changes no local state.
BOOLEAN T_NET_PING_RECEIVE_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData) {
  const S32 kind = T_NET_PING_RECEIVE_s32KindOfKey(u32UserData);
  if (u32ServerIP == 0 || kind < 0) return FALSE;
  const U16 k = static_cast<U16>(kind);
  sonarRequestDataType body{0, 0, static_cast<U32>(kind)};
  GMSG_ADDRESS to;
  GMSG_vMakeSocketAddress(&to, u32ServerIP, u32ServerPort);
  if (!SONAR_SEAM(U_GMSG_bSendMsgNoWait)(M_PING, &to, GMSG_ID_SONAR_REQUEST_DATA, &DT_SONAR_REQUEST_DATA, &body, 0,
                                        PING_SEND_WAIT_MS)) {
    log_me("[%d]%s: U_GMSG_bSendMsgNoReply failed!", __LINE__, __func__);
    return FALSE;
  }
  log_me("[%d]%s: U_GMSG_bSendMsgNoReply OK!", __LINE__, __func__);
  GMSG_ADDRESS server;
  U_PING_vGetServerAddress(&server, k);
  // Withdrawing from a server other than the stored one leaves the current connection alone.
  if (server.uAddr.Socket.u32Address == u32ServerIP) {
    // Needs the address still filled in, so it comes before the zeroing below. Address 0 is what
    // registration later reads as no server.
    SONAR_SEAM(U_ALARM_bRemovePeer)(&server);
    const S32 h = U_PING_s32GetServerMonitorHandle(k);
    if (h >= 0) U_SERVER_MONITOR_vSetActive(h, FALSE);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, k);
    server.uAddr.Socket.u32Address = 0;
    server.uAddr.Socket.u32Port = 0;
    U_PING_vSetServerAddress(server, k);
  }
  return TRUE;
}

BOOLEAN T_NET_PING_RECEIVE_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData) {
  const S32 kind = T_NET_PING_RECEIVE_s32KindOfKey(u32UserData);
  if (kind < 0) return FALSE;
  const U16 k = static_cast<U16>(kind);
  GMSG_ADDRESS stored;
  U_PING_vGetServerAddress(&stored, k);
  // One server address is kept per kind, so the previous server is withdrawn first. Its result is
  // not checked: a server that cannot be reached does not block the new one.
  if (stored.uAddr.Socket.u32Address != 0) {
    T_NET_PING_RECEIVE_vUnregisterForNetworkData(stored.uAddr.Socket.u32Address, stored.uAddr.Socket.u32Port,
                                                 u32UserData);
  }
  sonarRequestDataType body{1, PING_MAX_SAMPLES, static_cast<U32>(kind)};
  GMSG_ADDRESS to;
  GMSG_vMakeSocketAddress(&to, u32ServerIP, u32ServerPort);
  if (!SONAR_SEAM(U_GMSG_bSendMsgNoWaitAsync)(M_PING, &to, GMSG_ID_SONAR_REQUEST_DATA, &DT_SONAR_REQUEST_DATA, &body,
                                             0, PING_SEND_WAIT_MS)) {
    s_vReportRegistration(static_cast<U32>(kind), to, FALSE);
    log_me("T_NET_PING_RECEIVE_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply failed! from %08X", u32ServerIP);
    return FALSE;
  }
  // Stored only after the request went out; a failed send leaves the new address unrecorded and is
  // reported to the SLP client instead.
  U_PING_vSetServerAddress(to, k);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_REGISTER, k);
  // Success means that the request was sent; pings are still refused until the state becomes
  // CONNECTED.
  s_vReportRegistration(static_cast<U32>(kind), to, TRUE);
  log_me("T_NET_PING_RECEIVE_bRegisterForNetworkData: registered for data source %d from %08X", kind, u32ServerIP);
  return TRUE;
}

void T_NET_PING_RECEIVE_vUpdateSonarSource(U32 u32SonarSource, U16 kind) {
  // The kind indexes tables of four entries further down.
  if (kind > 3) return;
  U32 smac = 0;
  // Without a valid own id it cannot be told whether the source is this unit, so nothing is
  // changed.
  if (!s_bValidU32(FCID("SMAC"), &smac)) return;
  const BOOLEAN bOwn = (u32SonarSource & LOW24) == (smac & LOW24);
  const BOOLEAN bDetected = SONAR_SEAM(T_STARTUP_bIsSonarTransducerDetected)();
  const U32 bit = 1u << kind;
  const NETWORK_CLIENT_STATE e = U_PING_eGetNetworkClientState(kind);
  log_me("[%d]%s: kind %u source %08X state %u own %d", __LINE__, __func__, kind, u32SonarSource, e, bOwn);
  switch (e) {
    case NETWORK_CLIENT_STATE_INIT:
      T_N_PING_vUpdateLocalDatabaseItems(kind);
      if (bOwn && bDetected) {
        s_vPublishLocal(kind, u32SonarSource);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, kind);
      } else {
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, kind);
      }
      break;
    case NETWORK_CLIENT_STATE_LOCAL:
      // With no choice made or no transducer detected the kind stays local. Otherwise the local
      // mask bit follows bOwn, and choosing another unit also leaves the LOCAL state.
      if (u32SonarSource != NO_CHOICE && bDetected) {
        if (!bOwn) U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, kind);
        s_vWriteItemMask("ELPM", bit, bOwn);
        s_vWriteItemMask("ENPM", bit, FALSE);
      }
      break;
    case NETWORK_CLIENT_STATE_CONNECTED:
    case NETWORK_CLIENT_STATE_DISCONNECTED:
      // Only choosing this unit has an effect here; connecting to another server is the work of
      // the registration functions.
      if (bOwn) {
        s_vPublishLocal(kind, u32SonarSource);
        // The enabled sonar elements decide local pinging; while they are not known yet the
        // local mask is left as the caller set it.
        U32 elements = 0;
        if (s_bValidU32(FCID("SSES"), &elements)) s_vWriteItemMask("ELPM", bit, (elements & bit) != 0);
        s_vWriteItemMask("ENPM", bit, FALSE);
        T_N_PING_vUpdateLocalDatabaseItems(kind);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, kind);
      }
      break;
    // States without a case, REGISTER among them, are left alone, so a running registration is not
    // disturbed.
    default:
      break;
  }
}

void T_NET_PING_RECEIVE_vSetSonarViewEnable(void) {
  // bEnabled starts as TRUE, so a missing "SSEN" does not switch the view off.
  BOOLEAN bFrontEnd = FALSE, bValid = FALSE, bEnabled = TRUE;
  U32 itxd = 0;
  const BOOLEAN bPlayback = U_PING_bGetPlayback();
  const BOOLEAN bFef = H_DATABASE_bFetchBoolean(FCID("SFEF"), &bFrontEnd, &bValid, nullptr) && bValid && bFrontEnd;
  const BOOLEAN bNoTransducer = !H_DATABASE_bFetchU32(FCID("ITXD"), &itxd, nullptr, nullptr) || itxd == 0;
  H_DATABASE_bFetchBoolean(FCID("SSEN"), &bEnabled, nullptr, nullptr);
  BOOLEAN bLocalKind = FALSE;
  // 360 lies behind SI in the numbering and is left out on purpose of the rule: a local 360 alone
  // never turns the view off.
  for (U16 k = 0; k <= SONAR_SOURCE_SI; k++) {
    if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_LOCAL) bLocalKind = TRUE;
  }
  // The view goes off only when all of this holds: no playback, a front end fitted, no transducer
  // or sonar disabled, and a local kind.
  const BOOLEAN bOff = !bPlayback && bFef && (bNoTransducer || !bEnabled) && bLocalKind;
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), bOff ? FALSE : TRUE, P_NORMAL);
}

BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(void* pMessage) {
  auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(pMessage);
  if (m == nullptr) return FALSE;
  BOOLEAN bRV = FALSE;
  if (m->bRegister) {
    bRV = T_NET_PING_RECEIVE_bRegisterForNetworkData(m->ip, m->port, m->userData);
    log_me("[%d]%s: register for data at %08X, bRV = %d", __LINE__, __func__, m->ip, bRV);
  } else {
    bRV = T_NET_PING_RECEIVE_vUnregisterForNetworkData(m->ip, m->port, m->userData);
    log_me("[%d]%s: - unregister for data at %08X, bRV = %d", __LINE__, __func__, m->ip, bRV);
  }
  // After a failed request neither the view item nor the chosen source is touched.
  if (!bRV) return FALSE;
  T_NET_PING_RECEIVE_vSetSonarViewEnable();
  const S32 kind = T_NET_PING_RECEIVE_s32KindOfKey(m->userData);
  if (kind >= static_cast<S32>(SONAR_SOURCE_2D) && kind <= static_cast<S32>(SONAR_SOURCE_SI)) {
    U32 v = NO_CHOICE;
    BOOLEAN bValid = FALSE;
    const BOOLEAN bHave = H_DATABASE_bFetchU32(s_aKeys[kind], &v, &bValid, nullptr);
    // 2D and DI need a valid item, while for SI a fetched value is enough even if it is not
    // flagged valid.
    if (kind != SONAR_SOURCE_SI && !(bHave && bValid)) v = NO_CHOICE;
    if (kind == SONAR_SOURCE_SI && !bHave) v = NO_CHOICE;
    T_NET_PING_RECEIVE_vUpdateSonarSource(v, static_cast<U16>(kind));
  } else if (kind == SONAR_SOURCE_360) {
    const U32 s360 = s_u32Fetch("S360", NO_CHOICE);
    T_NET_PING_RECEIVE_vUpdateSonarSource(s360, SONAR_SOURCE_360);
    log_me("[%d]%s: call T_ETHERNET_vDeleteNetSource(%d)", __LINE__, __func__, static_cast<int>(s360));
    T_ETHERNET_vDeleteNetSource(s360, 16, 2);
    vMenuPPIDisplay(m->bRegister);
    vMenuSweepingSonarSettings(m->bRegister);
    // While 360 also serves as the SI source, SI has to be registered or withdrawn along with it.
    if (s_u32Fetch("YST3", 0) == 16) {
      log_me("[%d]: 360 being used and 360 is current SI transducer", __LINE__);
      if (m->bRegister) {
        log_me("[%d]: register 360 as SI source", __LINE__);
        T_NET_PING_RECEIVE_bRegisterForNetworkData(m->ip, m->port, FCID("SNSI"));
        T_NAV_vEnableSonarSIDisplays(TRUE, 16);
        T_NAV_vEnableSonar360Displays(TRUE);
      } else {
        H_DATABASE_bUpdateValueU32(FCID("YISR"), 0, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("YISS"), 0, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("YASS"), 0, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("YQSO"), 0, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("YQSS"), 0xFFFFFFFF, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("YQSR"), 0xFFFFFFFF, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("YSPL"), 1, P_NORMAL);
        H_DATABASE_bUpdateValueBoolean(FCID("YMDR"), FALSE, P_NORMAL);
        GMSG_ADDRESS si;
        // The stored SI address is used, since it may differ from the one in the message; if it is
        // 0, the withdrawal does nothing.
        U_PING_vGetServerAddress(&si, SONAR_SOURCE_SI);
        T_NET_PING_RECEIVE_vUnregisterForNetworkData(si.uAddr.Socket.u32Address, si.uAddr.Socket.u32Port,
                                                     FCID("SNSI"));
        log_me("[%d]: unregister 360 as SI source", __LINE__);
        T_NAV_vEnableSonarSIDisplays(FALSE, 16);
      }
      // Evaluated again because the SI step may have changed the client state the view rule looks
      // at.
      T_NET_PING_RECEIVE_vSetSonarViewEnable();
    }
  }
  // Reports the request of the message itself; the outcome of the added SI request does not alter
  // it.
  return bRV;
}
