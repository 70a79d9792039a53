/*
 * Decides for each of the four sonar kinds whether it comes from the local transducer or a network
 * unit, and publishes the outcome. T_N_PING_vUpdateSonarSource takes a choice of source and moves
 * the kind through its client states; T_N_PING_vSetConnected completes a network kind once its
 * server address is known. The two direct switches set masks, state and row in one call. These
 * paths share the ping masks, the client states and the table of chosen sources, where kinds 0 to
 * 3 use mask bits 1, 2, 4 and 8. The remaining functions mostly derive view, depth and range
 * values from that state and the database.
 */
#include "sonar/ping/t_n_ping_source.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/devices/model.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/net/u_server_monitor.h"
#include "core/service/l_queue.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client_connect.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/u_ping.h"
#include "ui/alarm/u_alarm.h"
#include "sonar/sonar_seams.h"

namespace {

// Equal to 0xFFFFFFFF cut to 24 bits, so a "none chosen" source becomes NO_SOURCE through the
// LOW24 mask alone, without a case of its own.
constexpr U32 NO_SOURCE = 0x00FFFFFF;
constexpr U32 LOW24 = 0x00FFFFFF;
U32 s_u32SonarSourceMAC[4] = {NO_SOURCE, NO_SOURCE, NO_SOURCE, NO_SOURCE};

const FOURCHARID s_aYst[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};

// Changes one kind's bit and leaves the others: mask 5 with bit 2 set becomes 7. An unchanged mask
// is not written, so repeated calls cause no further database update.
void s_vWriteMask(const char (&id)[5], std::atomic<U32>* pMask, U32 bit, BOOLEAN bSet) {
  const U32 now = pMask->load();
  const U32 next = bSet ? (now | bit) : (now & ~bit);
  if (next == now) return;
  pMask->store(next);
  H_DATABASE_bUpdateValueU32(FCID(id), next, P_NORMAL);
}

BOOLEAN s_bFetchValidU32(const char (&id)[5], U32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), pValue, &bValid, nullptr) && bValid;
}

// The local transducer as the source of a kind: its row, or 0 while no transducer is known.
void s_vPublishLocal(U16 kind, U32 u32SonarSource) {
  U32 itxd = 0;
  // Both 0 and 0xFFFFFFFF in "ITXD" mean that no transducer is there; the row published for the
  // first three kinds is then 0, whatever "SSTS" still holds.
  const BOOLEAN bKnown = s_bFetchValidU32("ITXD", &itxd) && itxd != 0xFFFFFFFF && itxd != 0;
  const U32 t = bKnown ? T_N_PING_u32SelectedTransducer() : 0;
  switch (kind) {
    case SONAR_SOURCE_2D:
      H_DATABASE_bUpdateValueU32(s_aYst[0], t, P_NORMAL);
      break;
    case SONAR_SOURCE_DI:
      H_DATABASE_bUpdateValueU32(s_aYst[1], t, P_NORMAL);
      // Takes no argument, so it is called after "YST2" has its new row; the other paths here keep
      // the same order.
      T_N_HISTORY_vSetCompositeDIMode();
      vMenuDIFrequency();
      break;
    case SONAR_SOURCE_SI:
      H_DATABASE_bUpdateValueU32(s_aYst[2], t, P_NORMAL);
      vMenuSIFrequency();
      break;
    default:
      // The 360 kind does not depend on "ITXD": its row is 16, or 0 when no source is chosen.
      H_DATABASE_bUpdateValueU32(s_aYst[3], u32SonarSource == 0xFFFFFFFF ? 0 : 16, P_NORMAL);
      break;
  }
}

}  // namespace

U32 T_N_PING_u32SelectedTransducer(void) {
  U32 t = TRANSDUCER_DEFAULT;
  if (!s_bFetchValidU32("SSTS", &t)) t = TRANSDUCER_DEFAULT;
  return t;
}

U32 T_N_PING_u32SonarSourceMAC(U16 u16Kind) { return u16Kind < 4 ? s_u32SonarSourceMAC[u16Kind] : NO_SOURCE; }

BOOLEAN T_N_PING_vSwitchToLocalSonar(U32 u32Kind) {
  if (u32Kind > 3) return FALSE;
  U32 mac = 0;
  H_DATABASE_bFetchU32(FCID("SMAC"), &mac, nullptr, nullptr);
  const U32 t = T_N_PING_u32SelectedTransducer();
  // The lookup takes a U8. A row above 255 is looked up as 0, because a plain cast would turn 260
  // into row 4.
  const U32 sources = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(t > 255 ? 0 : t));
  const U32 bit = 1u << u32Kind;
  // Refuses before anything has been changed. With sources 4 (side-looking only), kind 1 lacks its
  // own bit 2 but passes through the side-looking bit; kind 0 is refused.
  if (!(sources & bit) && !(u32Kind == SONAR_SOURCE_DI && (sources & (1u << SONAR_SOURCE_SI)))) return FALSE;
  // The network bit goes first, so the kind is not in both masks at any moment of this switch.
  s_vWriteMask("ENPM", &s_u32NetworkPingMask, bit, FALSE);
  s_vWriteMask("ELPM", &s_u32LocalPingMask, bit, TRUE);
  s_u32SonarSourceMAC[u32Kind] = mac & LOW24;
  T_NET_PING_RECEIVE_vUpdateSonarSource(mac, static_cast<U16>(u32Kind));
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, static_cast<U16>(u32Kind));
  static const FOURCHARID s_aChirp[3] = {FCID("SCHC"), FCID("SCIC"), FCID("SCJC")};
  H_DATABASE_bUpdateValueU32(s_aYst[u32Kind], u32Kind == SONAR_SOURCE_360 ? 16 : t, P_NORMAL);
  if (u32Kind == SONAR_SOURCE_DI) T_N_HISTORY_vSetCompositeDIMode();
  // The 360 kind has no such item, and index 3 would be past the end of the table.
  if (u32Kind < 3) H_DATABASE_bUpdateValueBoolean(s_aChirp[u32Kind], FALSE, P_NORMAL);
  return TRUE;
}

void T_N_PING_vUpdateSonarSource(U32 u32SonarSource, U16 kind) {
  if (kind > 3) return;
  const U32 choice = u32SonarSource & LOW24;
  // Stored before the "SMAC" check, so the choice is remembered even when this unit's own address
  // is not yet available and the state cannot move.
  s_u32SonarSourceMAC[kind] = choice;
  U32 smac = 0;
  if (!s_bFetchValidU32("SMAC", &smac)) return;
  const BOOLEAN bOwn = choice == (smac & LOW24);
  const BOOLEAN bDetected = SONAR_SEAM(T_STARTUP_bIsSonarTransducerDetected)();
  const U32 bit = 1u << kind;
  switch (U_PING_eGetNetworkClientState(kind)) {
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
      // Without a chosen source or a detected transducer a local kind stays as it is, masks
      // included. Otherwise another unit's address ends the local pinging, but the network bit
      // waits for the connection.
      if (u32SonarSource != 0xFFFFFFFF && bDetected) {
        if (bOwn) {
          s_vWriteMask("ELPM", &s_u32LocalPingMask, bit, TRUE);
        } else {
          U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, kind);
          s_vWriteMask("ELPM", &s_u32LocalPingMask, bit, FALSE);
        }
        s_vWriteMask("ENPM", &s_u32NetworkPingMask, bit, FALSE);
      }
      break;
    case NETWORK_CLIENT_STATE_CONNECTED:
    case NETWORK_CLIENT_STATE_DISCONNECTED:
      // Only a return to this unit is handled here. Another unit's address is just remembered, and
      // T_N_PING_vSetConnected does the rest.
      if (bOwn) {
        s_vPublishLocal(kind, u32SonarSource);
        U32 elements = 0;
        H_DATABASE_bFetchU32(FCID("SSES"), &elements, nullptr, nullptr);
        // "SSES" holds one bit per kind. With "SSES" at 3, the side-looking kind (bit 4) becomes
        // local but is not pinged.
        s_vWriteMask("ELPM", &s_u32LocalPingMask, bit, (elements & bit) != 0);
        s_vWriteMask("ENPM", &s_u32NetworkPingMask, bit, FALSE);
        T_N_PING_vUpdateLocalDatabaseItems(kind);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, kind);
      }
      break;
    default:
      break;
  }
}

void T_N_PING_vSwitchToNetworkSonar(U32 u32Kind, U32 u32Transducer, U32 u32Mac) {
  if (u32Kind > 3) return;
  const U16 kind = static_cast<U16>(u32Kind);
  const U32 bit = 1u << kind;
  s_vWriteMask("ELPM", &s_u32LocalPingMask, bit, FALSE);
  // Must come before T_N_PING_vUpdateSonarSource: from LOCAL that call would take the branch for a
  // running local kind, and from INIT it would also refresh the local items.
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, kind);
  T_N_PING_vUpdateSonarSource(u32Mac & LOW24, kind);
  T_NET_PING_RECEIVE_vUpdateSonarSource(u32Mac & LOW24, kind);
  H_DATABASE_bUpdateValueU32(s_aYst[kind], u32Transducer, P_NORMAL);
  if (kind == SONAR_SOURCE_DI) T_N_HISTORY_vSetCompositeDIMode();
  // Set last, because T_N_PING_vUpdateSonarSource can clear this bit on its way.
  s_vWriteMask("ENPM", &s_u32NetworkPingMask, bit, TRUE);
}

void T_N_PING_vSetConnected(NET_SOURCE_TYPE eNetSourceType, BOOLEAN bComposite) {
  const U32 kindWord = static_cast<U32>(eNetSourceType);
  if (kindWord > 3) return;
  const U16 kind = static_cast<U16>(kindWord);
  GMSG_ADDRESS server;
  // The down-looking kind gets its own copy of the side-looking server address, so later lookups
  // by kind find it. bComposite therefore belongs with the down-looking kind.
  if (bComposite) {
    U_PING_vGetServerAddress(&server, SONAR_SOURCE_SI);
    U_PING_vSetServerAddress(server, SONAR_SOURCE_DI);
  } else {
    U_PING_vGetServerAddress(&server, kind);
  }
  // Address 0 means that no server is known: the kind keeps its state, masks and row.
  if (server.uAddr.Socket.u32Address == 0) return;
  U32 t = SONAR_SEAM(T_SLP_CLIENT_u32GetTransducerFromServerIP)(server.uAddr.Socket.u32Address,
                                                                server.uAddr.Socket.u32Port, kindWord);
  switch (kind) {
    case SONAR_SOURCE_2D:
      H_DATABASE_bUpdateValueU32(s_aYst[0], t, P_NORMAL);
      S_TRANSDUCER_vUpdateBeamSelect(t);
      break;
    case SONAR_SOURCE_DI:
      // In composite mode the row is the one already published for side-looking, so "YST3" has to
      // be written before this call.
      if (bComposite) H_DATABASE_bFetchU32(s_aYst[2], &t, nullptr, nullptr);
      H_DATABASE_bUpdateValueU32(s_aYst[1], t, P_NORMAL);
      T_N_HISTORY_vSetCompositeDIMode();
      S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(t);
      break;
    case SONAR_SOURCE_SI:
      H_DATABASE_bUpdateValueU32(s_aYst[2], t, P_NORMAL);
      S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(t);
      break;
    default:
      H_DATABASE_bUpdateValueU32(s_aYst[3], t, P_NORMAL);
      break;
  }
  const S32 h = U_PING_s32GetServerMonitorHandle(kind);
  // A negative handle means that the kind has no server monitor.
  if (h >= 0) {
    U_SERVER_MONITOR_vSetServerAddress(h, &server);
    U_SERVER_MONITOR_vSetActive(h, TRUE);
  }
  auto* pMsg = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
  memset(pMsg, 0, sizeof(*pMsg));
  pMsg->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
  pMsg->sServerAddress = server;
  pMsg->eService = kindWord;
  // The message is not freed here and is not touched after the send.
  L_MBOX_Send(M_SLPCLIENT, pMsg, 3, 0);
  U_ALARM_bAddPeer(&server);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, kind);
  s_vWriteMask("ENPM", &s_u32NetworkPingMask, 1u << kind, TRUE);
  s_vWriteMask("ELPM", &s_u32LocalPingMask, 1u << kind, FALSE);
  if (kind == SONAR_SOURCE_360) {
    // Named by the last two octets of the server's address (network byte order).
    U8 octets[4];
    // Copies the octets in memory order, so the name does not depend on the processor's byte
    // order. Last octets 3 and 10 give "030A".
    memcpy(octets, &server.uAddr.Socket.u32Address, 4);
    char name[8];
    snprintf(name, sizeof(name), "%02X%02X", octets[2], octets[3]);
    T_ETHERNET_vAddNetSource(name, 24, 16, 1024, T_SLP_CLIENT_u32GetSweepingMac(), 2, FALSE, FALSE, nullptr);
  }
}

void T_N_PING_vSetSonarViewEnable(void) {
  BOOLEAN bOn = U_PING_bGetPlayback();
  BOOLEAN sfef = FALSE, bValid = FALSE;
  if (!bOn && H_DATABASE_bFetchBoolean(FCID("SFEF"), &sfef, &bValid, nullptr) && bValid && sfef) {
    for (U16 k = 0; k < 4; k++) {
      if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_CONNECTED) bOn = TRUE;
    }
  }
  U32 itxd = 0;
  BOOLEAN ssen = FALSE;
  bValid = FALSE;
  BOOLEAN bEnValid = FALSE;
  // Read outside the condition below, so that s_bSonarEnabled is refreshed even when playback or a
  // network kind has already decided the view.
  H_DATABASE_bFetchBoolean(FCID("SSEN"), &ssen, &bEnValid, nullptr);
  s_bSonarEnabled = bEnValid && ssen;
  if (!bOn && H_DATABASE_bFetchU32(FCID("ITXD"), &itxd, &bValid, nullptr) && bValid && itxd != 0xFFFFFFFF &&
      itxd != 0 && s_bSonarEnabled) {
    for (U16 k : {SONAR_SOURCE_2D, SONAR_SOURCE_SI, SONAR_SOURCE_DI}) {
      if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_LOCAL) bOn = TRUE;
    }
  }
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), bOn, P_NORMAL);
}

BOOLEAN T_N_PING_bIsLocalSourceUsed(void) {
  const U32 t = T_N_PING_u32SelectedTransducer();
  const U32 sources = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(t > 255 ? 0 : t)) & 7;
  const U32 count = (sources & 1) + ((sources >> 1) & 1) + ((sources >> 2) & 1);
  // Transducers with none or all three of these kinds give FALSE whatever their client states.
  // Sources 5 count as 2, so 2D and side-looking must both be LOCAL.
  if (count == 0 || count == 3) return FALSE;
  for (U16 k = 0; k < 3; k++) {
    if ((sources & (1u << k)) && U_PING_eGetNetworkClientState(k) != NETWORK_CLIENT_STATE_LOCAL) return FALSE;
  }
  return TRUE;
}

void T_N_PING_vModifyPingDepth(float* pfDepthToPing, float* pfDepthToListen) {
  const float R = T_N_HISTORY_fGetLowerRangeForDisplay();
  float fDepth = 0.0f;
  BOOLEAN bValid = FALSE;
  // Written as a negated comparison so that a NaN range leaves too; the second test stops
  // infinity.
  if (!(R > 0.0f) || !std::isfinite(R)) return;
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &fDepth, &bValid, nullptr) || !bValid || !(fDepth > 0.0f)) return;
  float fLimit;
  if (R < 10.0f) {
    fLimit = 12.0f;
  } else {
    const float M = s_db_MaximumDepthToPing;
    // A maximum that is not a number counts as automatic, as it does for the depth search.
    const BOOLEAN bAuto = !std::isfinite(M) || T_N_PING_bAutoDepthRange(M, s_unitsDepth);
    // A manual maximum M already limits the depth when R + 2 would reach it. With R 50, M 51
    // changes nothing, while M 100 gives a limit of 52. Below R 10 the limit is 12 and M is not
    // looked at.
    if (!bAuto && !(R < M - 2.0f)) return;
    fLimit = R + 2.0f;
  }
  *pfDepthToPing = std::fmin(*pfDepthToPing, fLimit);
  *pfDepthToListen = std::fmin(*pfDepthToListen, fLimit);
}

void T_N_PING_vResetSIRange(void) {
  const float f = MODEL_bDomesticModel() ? static_cast<float>(dConvertToInternal(100.0, D_DEPTH, U_FEET)) : 30.0f;
  for (FOURCHARID id : {FCID("SSSR"), FCID("SSDR"), FCID("YSSR")}) {
    H_DATABASE_bUpdateEverythingFloat(id, f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  }
}

void T_N_PING_vRetract(void) {
  U_PING_vSetMSSDeployState(FALSE);
  // Decided after the deploy state has been cleared, so the decision is made for a retracted pod.
  s_bSystemPinging = bShouldSystemPing();
  H_PPI_MOTOR_vInitialize();
  if (s_bPodIsBowMounted) {
    H_DATABASE_bUpdateValueU32(FCID("YMSS"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("YMRR"), FALSE, P_NORMAL);
  }
}

void T_N_PING_vSendString(U8* pu8String) {
  if (pu8String == nullptr) return;
  // The ending zero is not sent, and an empty text queues nothing. The caller can block here while
  // the queue is full.
  for (const U8* p = pu8String; *p != 0; p++) L_QUEUE_PutWait(Q_TRANSMIT_UART1, p);
}

void T_N_PING_vSetSideBeamRange(float) {}

void T_N_PING_vResetSourcesForTest(void) {
  // Only the chosen sources are reset; ping masks and client states keep their values.
  for (U32& m : s_u32SonarSourceMAC) m = NO_SOURCE;
}
