/*
 * Decides where a finished ping goes and who owns its descriptor afterwards. X_pingDataDirector
 * first offers a serialized copy of an ordinary ping to the network, then drops the ping, turns it
 * into a blank-scroll request or posts it to a processing task. Ownership follows the path: the
 * descriptor of a dropped or blank ping goes straight back to Q_PING, while a posted one travels
 * in the message. The network copy comes before the drop tests, so clients can receive a ping that
 * this unit does not process itself.
 */
#include "sonar/ping/t_n_ping_director.h"

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/log_me.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/sonar_seams.h"

void* s_pNetworkDestinations = nullptr;
perClientDataType s_aPerClientData[NETWORKDEST_SLOTS];
sonarRegisteredClientNode* sonarSourcesArray[4] = {nullptr, nullptr, nullptr, nullptr};

namespace {

// A refused put is treated as fatal: it is logged and answered with a reset, because the pool
// would otherwise be one descriptor short.
void s_vReturn(PING_DESCRIPTOR* p, const char* text) {
  if (L_QUEUE_Put(Q_PING, &p) != 0) {
    ERROR_error(__FILE__, __LINE__, text);
    U_RESET_vReset(FALSE, FALSE);
  }
}

void s_vNetworkCopy(NET_SOURCE_TYPE eSource, networkSonarProcessType processType, PING_DESCRIPTOR* p) {
  if (s_pNetworkDestinations == nullptr || !s_bSonarEnabled) return;
  U32 index = 0;
  U32 user = 0;
  const GMSG_ADDRESS* pFirst = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, &user);
  // One buffer is multicast for the source, so the limit of the first destination found sets the
  // length for all. Blank and 3D pings are not sent.
  if (pFirst == nullptr || processType != NETWORK_SONAR_PROCESS) return;
  if (static_cast<U32>(eSource) >= 4 || sonarSourcesArray[eSource] == nullptr) return;
  // gapNext leaves the index behind the slot it answered.
  const U32 slot = index > 0 ? index - 1 : 0;
  // An index of 1 means slot 0; a slot past the table falls back to entry 0 instead of reading
  // outside the array.
  perClientDataType& client = s_aPerClientData[slot < NETWORKDEST_SLOTS ? slot : 0];
  // The limit is written into the descriptor, so the local processing that follows sees the
  // shortened ping as well.
  if (client.u32MaximumSampleCount < p->u32NumberOfSamples) p->u32NumberOfSamples = client.u32MaximumSampleCount;
  const U32 n = p->u32NumberOfSamples <= PING_MAX_SAMPLES ? p->u32NumberOfSamples : PING_MAX_SAMPLES;
  const U32 size = PING_STREAM_DESCRIPTOR_BYTES + n;
  // This allocation does not wait, and a failure costs only the network copy; the local ping goes
  // on.
  U8* buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(size));
  if (buffer == nullptr) {
    log_me("T_N_PING_myPDSerializer malloc failed!! %d bytes", static_cast<int>(size));
    return;
  }
  T_N_PING_vWritePingRecord(p, n, buffer);
  if (n > 0 && p->pu8RawSonarData != nullptr) memcpy(buffer + PING_STREAM_DESCRIPTOR_BYTES, p->pu8RawSonarData, n);
  // After TRUE the buffer belongs to the sender, so it is freed here only when the sender refused
  // it.
  if (T_N_PING_bSendPingStream(eSource, buffer, size)) {
    client.u32SendConsecutiveErrorCount = 0;
  } else {
    H_MEMORY_vFree(buffer);
  }
}

BOOLEAN s_bYst3Is16(void) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID("YST3"), &v, nullptr, nullptr) && v == 16;
}

BOOLEAN s_bSweeping(void) {
  return s_u32MSSState == 2 && T_N_HISTORY_bIsSweepingView(U_PING_layeridGetCurrentView());
}

}  // namespace

U32 T_N_PING_u32StreamPort(NET_SOURCE_TYPE eSource) {
  switch (eSource) {
    case SONAR_SOURCE_2D:
      return s_ChirpSettings.bLocalChirpOn ? 50884 : 50880;
    case SONAR_SOURCE_DI:
      if (s_ChirpSettings.ImagingDI.bLocalChirpOn) return 50885;
      return (s_db_TransducerSelect == 26 || s_db_TransducerSelect == 31) ? 50887 : 50882;
    case SONAR_SOURCE_SI:
      return s_ChirpSettings.ImagingSI.bLocalChirpOn ? 50886 : 50882;
    default:
      return 50883;
  }
}

BOOLEAN T_N_PING_bSendPingStream(NET_SOURCE_TYPE eSource, void* pBuffer, U32 u32Length) {
  const U32 k = static_cast<U32>(eSource);
  if (k > 2) return FALSE;  // no beam pings the 360 source
  GMSG_ADDRESS destination;
  GMSG_vMakeSocketAddress(&destination, s_au32MulticastAddress[k], T_N_PING_u32StreamPort(eSource));
  const GMSG_ALT_TRANSPORT alt = {TRUE, u32Length, 1};
  return SONAR_SEAM(U_GMSG_bSendMsgNoReplyAlt)(M_PING, &destination, GMSG_ID_SONAR_RECEIVE_DATA, nullptr, pBuffer, 0,
                                              &alt);
}

void X_pingDataDirector(NET_SOURCE_TYPE eNetSourceType, BOOLEAN isRecordPlayback, networkSonarProcessType processType,
                        PING_DESCRIPTOR* pReturn1, PING_DESCRIPTOR* pReturn2, PING_DESCRIPTOR* pReturn3) {
  if (pReturn1 == nullptr) return;
  // For types other than 3D the second and third descriptors are ignored and stay with the caller.
  PING_DESCRIPTOR* all[3] = {pReturn1, processType == NETWORK_SONAR_PROCESS_3D ? pReturn2 : nullptr,
                             processType == NETWORK_SONAR_PROCESS_3D ? pReturn3 : nullptr};
  const SYSTEM_STATE eState = U_PING_eGetSystemState();
  if (!isRecordPlayback) {
    for (PING_DESCRIPTOR* p : all) {
      if (p != nullptr) p->bIsLocal = FALSE;
    }
    // Zeroing comes before the network copy, so clients and local processing both get the blanked
    // samples.
    if (s_bZeroAllPingDataBeforeSending) {
      for (PING_DESCRIPTOR* p : all) {
        if (p != nullptr && p->pu8RawSonarData != nullptr) {
          memset(p->pu8RawSonarData, 0, p->u32NumberOfSamples <= PING_MAX_SAMPLES ? p->u32NumberOfSamples : PING_MAX_SAMPLES);
        }
      }
    }
    s_vNetworkCopy(eNetSourceType, processType, pReturn1);
  }
  const BOOLEAN bConnected = static_cast<U32>(eNetSourceType) < 4 &&
                             U_PING_eGetNetworkClientState(static_cast<U16>(eNetSourceType)) ==
                                 NETWORK_CLIENT_STATE_CONNECTED;
  // Two cases drop the ping: one that is not from a recording during playback, and one whose
  // source has a connected network client state while s_u32MSSState is 0.
  if ((eState == STATE_PLAYBACK && !isRecordPlayback) || (eState != STATE_PLAYBACK && bConnected && s_u32MSSState == 0)) {
    if (processType == NETWORK_SONAR_PROCESS_3D) {
      s_vReturn(all[0], "Couldn't return descriptor 1 to queue");
      if (all[1] != nullptr) s_vReturn(all[1], "Couldn't return descriptor 2 to queue");
      if (all[2] != nullptr) s_vReturn(all[2], "Couldn't return descriptor 3 to queue");
    } else {
      s_vReturn(pReturn1, "Couldn't return descriptor to queue");
    }
    return;
  }
  if (processType == NETWORK_SONAR_PROCESS_BLANK) {
    auto* pMsg = static_cast<MSG_BLANK_SCROLL_PING*>(H_MEMORY_pvMalloc(sizeof(MSG_BLANK_SCROLL_PING)));
    memset(pMsg, 0, sizeof(*pMsg));
    pMsg->Header.Cmd = CMD_ID_BLANK_SCROLL_PING;
    pReturn1->bIsLocal = TRUE;
    // Beam and frequency are copied before the descriptor goes back, because another cycle may
    // take and refill it once it is queued.
    pMsg->Beam = pReturn1->Beam;
    pMsg->u32TransmitFrequencyHertz = pReturn1->u32TransmitFrequencyHertz;
    L_QUEUE_PutWait(Q_PING, &pReturn1);
    L_MBOX_Send(M_PROCESS, pMsg, 3, 0);
    return;
  }
  if (processType == NETWORK_SONAR_PROCESS_3D) {
    auto* pMsg = static_cast<TRIPLE_PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(TRIPLE_PING_MESSAGE)));
    memset(pMsg, 0, sizeof(*pMsg));
    pMsg->Header.Cmd = CMD_ID_SONAR_PROCESS_TRIPLE_PING;
    pMsg->bBlankPing = FALSE;
    // Entries 1 and 2 may be null; the descriptors now belong to the receiver of the message.
    for (U32 k = 0; k < 3; k++) {
      if (all[k] != nullptr) all[k]->bIsLocal = TRUE;
      pMsg->apReturnDescriptor[k] = all[k];
    }
    L_MBOX_Send(M_3D_PROCESS, pMsg, 3, 0);
    return;
  }
  const BEAM beam = pReturn1->Beam;
  const BOOLEAN bLive = eState != STATE_SIMULATION && eState != STATE_POINT_OF_SALE && eState != STATE_PLAYBACK;
  BOOLEAN bDrop = FALSE;
  // Bit 4 drops beams 2 and 3, bit 2 beam 4, and bit 1 beams 0 and 1; bit 8 counts only while YST3
  // reads 16. A mask of 5 thus drops beams 0 to 3 and lets beam 4 through unless a sweep is on.
  // Beams 0 and 1 obey their bit in simulation too, the others only when live.
  if (bLive && (beam == 2 || beam == 3)) {
    bDrop = (s_u32NetworkPingMask & 4) || s_bSweeping() || (s_bYst3Is16() && (s_u32NetworkPingMask & 8));
  } else if (bLive && beam == 4) {
    bDrop = (s_u32NetworkPingMask & 2) || s_bSweeping() || (s_bYst3Is16() && (s_u32NetworkPingMask & 8));
  } else if ((beam == 0 || beam == 1) && eState != STATE_PLAYBACK && (s_u32NetworkPingMask & 1)) {
    bDrop = TRUE;
  }
  if (bDrop) {
    L_QUEUE_PutWait(Q_PING, &pReturn1);
    return;
  }
  auto* pMsg = static_cast<PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(PING_MESSAGE)));
  memset(pMsg, 0, sizeof(*pMsg));
  pMsg->Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
  pMsg->pReturnDescriptor = pReturn1;
  pReturn1->bIsLocal = TRUE;
  L_MBOX_Send(M_PROCESS, pMsg, 3, 0);
}
