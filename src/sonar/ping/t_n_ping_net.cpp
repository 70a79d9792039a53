/*
 * Shares sonar pings and their control data between units, in both roles. As a server it keeps the
 * registered clients in two places, the destination table with a failure count per entry and one
 * address list per source kind, and derives the client ping mask from the lists. As a client it
 * moves each kind from registering to connected on the first message from its server, then turns
 * received pings into local descriptors for M_PROCESS. T_N_PING_vRegisterNetworkOnce must have run
 * first, since it installs the message map, the destination table and the server monitors.
 * RES_SONAR_SHARE guards lists, masks and connection states.
 */
#include "sonar/ping/t_n_ping_net.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/log_me.h"
#include "core/net/u_networkdest.h"
#include "core/net/u_server_monitor.h"
#include "net/t_ethernet_address.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/sonar_seams.h"

// The member list must follow the field order of the struct and end with a null pointer. The third
// member is the source kind.
const G_DATA_TYPE* const DT_SONAR_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                 nullptr};
const G_DATA_TYPE DT_SONAR_REQUEST_DATA =
    DATATYPE_Record("DT_SONAR_REQUEST_DATA", sizeof(sonarRequestDataType), DT_SONAR_REQUEST_DATA_MEMBER_LIST);
// Item id, value and advise, in the order in which s_bSend in the mirror code fills them.
const G_DATA_TYPE* const DT_CONTROL_CHANGE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_CONTROL_CHANGE =
    DATATYPE_Record("DT_CONTROL_CHANGE", sizeof(controlChangeType), DT_CONTROL_CHANGE_MEMBER_LIST);
// The listening depth comes first, then the ping depth. Both are floats, so the types would not
// reveal a swap.
const G_DATA_TYPE* const DT_SONAR_PING_DEPTH_MEMBER_LIST[] = {&DT_FLOAT, &DT_FLOAT, nullptr};
const G_DATA_TYPE DT_SONAR_PING_DEPTH =
    DATATYPE_Record("DT_SONAR_PING_DEPTH", sizeof(sonarPingDepthType), DT_SONAR_PING_DEPTH_MEMBER_LIST);
// The beams of the transducer come first, then its id.
const G_DATA_TYPE* const DT_SONAR_TRANSDUCER_CHANGE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_SONAR_TRANSDUCER_CHANGE = DATATYPE_Record(
    "DT_SONAR_TRANSDUCER_CHANGE", sizeof(sonarTransducerChangeType), DT_SONAR_TRANSDUCER_CHANGE_MEMBER_LIST);
const G_DATA_TYPE* const DT_SONAR_PING_LOCATION_MEMBER_LIST[] = {&DT_BOOLEAN, &DT_SIGNED32, &DT_SIGNED32, nullptr};
const G_DATA_TYPE DT_SONAR_PING_LOCATION =
    DATATYPE_Record("DT_SONAR_PING_LOCATION", sizeof(SONAR_PING_LOCATION), DT_SONAR_PING_LOCATION_MEMBER_LIST);

namespace {
// The samples are an array of bytes whose length varies per ping; the struct holds only a count
// and a pointer.
const G_DATA_TYPE* const DT_PING_SAMPLES_MEMBER_LIST[] = {&DT_UNSIGNED8, nullptr};
const G_DATA_TYPE DT_PING_SAMPLES = DATATYPE_Standard("DT_PING_SAMPLES", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0,
                                                      sizeof(C_DYNAMIC_ARRAY), 0, DT_PING_SAMPLES_MEMBER_LIST);
}  // namespace

// The order matches the assignments in T_N_PING_vDescriptorToNet. A new field has to be added to
// the struct, to this list, to that function and to the copy in T_N_PING_bHandleDataRecieve, or
// the two ends disagree.
const G_DATA_TYPE* const DT_PING_DESCRIPTOR_MEMBER_LIST[] = {
    &DT_UNSIGNED8,  &DT_UNSIGNED8,  &DT_UNSIGNED8,  &DT_UNSIGNED8,   &DT_PING_SAMPLES, &DT_BOOLEAN,
    &DT_UNSIGNED32, &DT_UNSIGNED16, &DT_UNSIGNED16, &DT_SONAR_PING_LOCATION,         &DT_FLOAT,
    &DT_FLOAT,      &DT_UNSIGNED8,  &DT_UNSIGNED8,  &DT_UNSIGNED8,   &DT_UNSIGNED32,  &DT_UNSIGNED32,
    &DT_UNSIGNED8,  &DT_UNSIGNED32, &DT_BOOLEAN,    &DT_UNSIGNED32,  nullptr};
const G_DATA_TYPE DT_PING_DESCRIPTOR =
    DATATYPE_Record("DT_PING_DESCRIPTOR", sizeof(pingDescriptorNetType), DT_PING_DESCRIPTOR_MEMBER_LIST);

// Ties each message id to its handler and to the record type that describes its body. The row of
// zeros ends the map and must stay last.
GMSG_MAP_INFO s_PING_MsgMapInfo[] = {
    {GMSG_ID_SONAR_REQUEST_DATA, T_N_PING_bHandleNewDataRequest, &DT_SONAR_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_SONAR_RECEIVE_DATA, T_N_PING_bHandleDataRecieve, &DT_PING_DESCRIPTOR, nullptr, nullptr},
    {GMSG_ID_SONAR_CONTROL_CHANGE, T_N_PING_bHandleControlChangeRecieve, &DT_CONTROL_CHANGE, nullptr, nullptr},
    {GMSG_ID_SONAR_PING_DEPTH_DATA, T_N_PING_bHandleReceivePingDepth, &DT_SONAR_PING_DEPTH, nullptr, nullptr},
    {GMSG_ID_SONAR_TRANSDUCER_CHANGE, T_N_PING_bHandleTransducerChange, &DT_SONAR_TRANSDUCER_CHANGE, nullptr, nullptr},
    {GMSG_ID_STATUS, T_N_PING_bHandleNiceMessageAboutSomethingInThePast, &DT_GMSG_STATUS, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

// Indexed by source kind: 2D, down-looking, side-looking. The 360 source has no entry, so index 3
// is out of range.
U32 s_au32MulticastAddress[3] = {0, 0, 0};

namespace {

// Turns TRUE once the service is set up and makes later calls of T_N_PING_vRegisterNetworkOnce
// return at once.
BOOLEAN s_bNetworkRegistered = FALSE;
// Asks the next removal to drop all destinations of an address and not just one; that removal
// clears it again.
std::atomic<BOOLEAN> s_bLostClient{FALSE};
char s_acMonitorName[] = "T_N_PING";
// Each registration's destination gets a fresh user word, so one client registering twice
// holds two destinations with blocks of their own.
U32 s_u32NextClientTag = 0;
// Pings received since the last depth wish was sent.
U32 s_u32DepthWishCount = 0;

}  // namespace

void T_N_PING_vFetchMulticastAddresses(void) {
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_2D, &s_au32MulticastAddress[0]);
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_DI, &s_au32MulticastAddress[1]);
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_SI, &s_au32MulticastAddress[2]);
}

// Does nothing until the unit has an address, so it can be called again and again until the setup
// succeeds in starting. Later calls have no effect.
void T_N_PING_vRegisterNetworkOnce(void) {
  if (s_bNetworkRegistered || !SONAR_SEAM(T_ETHERNET_bIsAddressReady)()) return;
  if (!SONAR_SEAM(U_GMSG_bRegisterMailbox)(M_PING, RES_PING, SEMA_GMSG_PING, s_PING_MsgMapInfo, PING_SERVICE_PORT)) {
    log_me("[%d]%s: cannot register the sonar service", __LINE__, __func__);
  }
  // An existing table is kept, along with the destinations in it.
  if (s_pNetworkDestinations == nullptr) s_pNetworkDestinations = U_NETWORKDEST_pvNew();
  for (U16 k = 0; k < 4; k++) {
    const SERVER_MOINITOR_HANDLE_TYPE h = U_SERVER_MONITOR_u32Allocate();
    if (h >= 0) {
      U_SERVER_MONITOR_vSetUserName(h, s_acMonitorName);
      U_SERVER_MONITOR_vSetMailbox(h, M_PING);
      U_SERVER_MONITOR_vSetTimeoutInterval(h, PING_SERVER_MONITOR_TIMEOUT_MS);
    }
    // The handle is stored even when none could be allocated. It is then negative, which is why
    // its users test for h >= 0 first.
    U_PING_vSetServerMonitorHandle(h, k);
  }
  T_N_PING_vFetchMulticastAddresses();
  s_bNetworkRegistered = TRUE;
}

BOOLEAN T_N_PING_bNetworkRegistered(void) { return s_bNetworkRegistered; }

// The mutex is held across all four kinds, and T_N_PING_vUnregisterForNetworkData locks it again
// inside. A kind without a server has address 0, for which that call returns without sending.
void T_N_PING_vUnregisterAllSources(void) {
  L_MUTEX_Lock(RES_SONAR_SHARE);
  for (U16 k = 0; k < 4; k++) {
    GMSG_ADDRESS a;
    U_PING_vGetServerAddress(&a, k);
    T_N_PING_vUnregisterForNetworkData(a.uAddr.Socket.u32Address, a.uAddr.Socket.u32Port, k);
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void T_N_PING_vSetLostClientFlag(void) { s_bLostClient = TRUE; }
void T_N_PING_vClearLostClientFlag(void) { s_bLostClient = FALSE; }
BOOLEAN T_N_PING_bLostClientFlag(void) { return s_bLostClient; }

// Tells the monitors of the 360 source, and of the side-looking source when T_N_PING_bMSSSI holds,
// that a message arrived, so they do not time out while no network message comes in.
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
  s_u32NextClientTag = 0;
  s_u32DepthWishCount = 0;
}

// ---- Bodies

void T_N_PING_vDescriptorToNet(const PING_DESCRIPTOR* p, pingDescriptorNetType* n) {
  memset(n, 0, sizeof(*n));
  n->Beam = p->Beam;
  n->u8AdcChannel = p->u8AdcChannel;
  n->u8TransmitCycles = p->u8TransmitCycles;
  n->u8TransmitPower = p->u8TransmitPower;
  // A sample count above PING_MAX_SAMPLES is sent as 0, so the ping travels without samples and
  // the receiver does not drop it for its length.
  n->Samples.nElements = static_cast<int>(p->u32NumberOfSamples <= PING_MAX_SAMPLES ? p->u32NumberOfSamples : 0);
  // Only the pointer is taken. The descriptor's sample buffer must stay unchanged until the
  // message has been sent.
  n->Samples.pElements = p->pu8RawSonarData;
  n->bSimulated = p->bSimulated;
  n->u32SamplePeriodMicroSeconds = p->u32SamplePeriodMicroSeconds;
  n->u16MilliSecondsBetweenPings = p->u16MilliSecondsBetweenPings;
  n->u16MilliSecondsBeforeNextPing = p->u16MilliSecondsBeforeNextPing;
  n->Location = p->Location;
  n->fDepthMetres = p->fDepthMetres;
  n->fDepthOffsetFeet = p->fDepthOffsetFeet;
  n->u8NoiseLevel = p->u8NoiseLevel;
  n->u8PeakNoiseLevel = p->u8PeakNoiseLevel;
  n->u8Transducer = p->u8Transducer;
  n->u32TransmitFrequencyHertz = p->u32TransmitFrequencyHertz;
  n->u32TimeStampMilliSeconds = p->u32TimeStampMilliSeconds;
  n->u8BandwidthControl = p->u8BandwidthControl;
  n->u32PingIndex = p->u32PingIndex;
  n->bReversePing = p->bReversePing;
  n->u32PPIPositionInfo = p->u32PPIPositionInfo;
}

// ---- The server's clients

namespace {

U32 s_u32Ip(const GMSG_ADDRESS& a) { return a.uAddr.Socket.u32Address; }

BOOLEAN s_bInList(const sonarRegisteredClientNode* p, U32 u32Address) {
  for (; p != nullptr; p = p->next) {
    if (p->u32ClientAddress == u32Address) return TRUE;
  }
  return FALSE;
}

// Publishes the mask as ECPM. Call it after changing s_u32ClientPingMask, or the database keeps
// the old set of kinds.
void s_vWriteClientMask(void) { H_DATABASE_bUpdateValueU32(FCID("ECPM"), s_u32ClientPingMask, P_NORMAL); }

// The saved settings of one kind to a client that registered. Each row of the mirror table
// is one message; the sends count towards the client's failures.
void s_vSendSavedSettings(const GMSG_ADDRESS* pClient, U32 u32Kind) {
  T_N_PING_vSendSavedSettingsTo(pClient, u32Kind);
}

// Tells the DI (or SI) clients the local frequency of that kind when CHIRP is off and the
// frequency is not the first one.
void s_vSendImagingFrequency(U32 u32Kind) {
  const BOOLEAN bChirp =
      u32Kind == SONAR_SOURCE_DI ? s_ChirpSettings.ImagingDI.bLocalChirpOn : s_ChirpSettings.ImagingSI.bLocalChirpOn;
  if (bChirp) return;
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(u32Kind == SONAR_SOURCE_DI ? FCID("SDIF") : FCID("SSIF"), &v, nullptr, nullptr)) return;
  if (v == FCID("SSF1")) return;
  // The id is SSSF for both kinds, whichever item the value came from. The client's handler sorts
  // it into YDIF or YSIF by the kinds this unit serves it.
  T_N_PING_bUpdateDatabaseItem(FCID("SSSF"), v, static_cast<NET_SOURCE_TYPE>(u32Kind));
  log_me("[%d]%s: SSSF = %c%c%c%c", __LINE__, __func__, static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF));
}

}  // namespace

// Adds or removes one destination and keeps s_aPerClientData parallel to the table. A client that
// registered for three kinds has three destinations, and one normal request takes away one of
// them.
BOOLEAN T_N_PING_bRegisterNetworkDestination(void* pDestinations, const GMSG_ADDRESS* pAddress, BOOLEAN bRegister,
                                             U32 u32SampleLimit) {
  if (pDestinations == nullptr || pAddress == nullptr) return FALSE;
  if (bRegister) {
    // The removal below passes 0xFFFFFFFF as its user word, so no destination may carry that tag.
    // The counter skips it and goes on at 1.
    if (++s_u32NextClientTag == 0xFFFFFFFF) s_u32NextClientTag = 1;
    const U32 tag = s_u32NextClientTag;
    if (!U_NETWORKDEST_bRegisterNetworkDestination(pDestinations, pAddress, TRUE, tag)) return FALSE;
    U32 index = 0, user = 0;
    // The new entry is found by its tag, because the address alone could match an older
    // registration of the same client.
    while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(pDestinations, &index, &user)) {
      if (user == tag && GMSG_bAddressEqual(a, pAddress)) {
        // The index has already moved past the entry returned, so the first destination comes back
        // with index 1 and uses block 0. The block starts with no failures, which wipes what a
        // previous owner of the slot left.
        s_aPerClientData[index - 1] = {u32SampleLimit, 0};
        break;
      }
    }
    return TRUE;
  }
  BOOLEAN bRemoved = FALSE;
  // After a lost connection all entries of the client must go, since it will not send the
  // remaining requests itself. The loop ends when the table finds no further match.
  const BOOLEAN bAll = T_N_PING_bLostClientFlag();
  while (U_NETWORKDEST_bRegisterNetworkDestination(pDestinations, pAddress, FALSE, 0xFFFFFFFF)) {
    bRemoved = TRUE;
    if (!bAll) break;
  }
  // Cleared even if nothing was removed, so the flag cannot spill over to a later, ordinary
  // request.
  s_bLostClient = FALSE;
  return bRemoved;
}

// Compares the address without the port and returns the block of the first match, so several
// destinations of one client share one failure count here. The result is null for an address
// without a destination.
perClientDataType* T_N_PING_pFindClientData(U32 u32ClientAddress) {
  U32 index = 0, user = 0;
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, &user)) {
    if (s_u32Ip(*a) == u32ClientAddress) return &s_aPerClientData[index - 1];
  }
  return nullptr;
}

// Counts failures in a row and drops the client when there are too many. An address without a
// destination is ignored, so sends after the removal do no harm to the count.
void T_N_PING_vCountClientSend(const GMSG_ADDRESS* pClient, BOOLEAN bSent) {
  perClientDataType* c = T_N_PING_pFindClientData(s_u32Ip(*pClient));
  if (c == nullptr) return;
  if (bSent) {
    c->u32SendConsecutiveErrorCount = 0;
    return;
  }
  // The old count is compared before it goes up. If the limit were 3, the failures that find 0, 1,
  // 2 and 3 would return, and the fifth in a row would close the connection.
  if (c->u32SendConsecutiveErrorCount++ <= PING_MAX_FAILED_SENDS) return;
  log_me("[%d]%s: closing the connection to %08x after %u failed sends", __LINE__, __func__, s_u32Ip(*pClient),
         c->u32SendConsecutiveErrorCount);
  // Copied first, so the address stays usable even if pClient points into the table being changed.
  const GMSG_ADDRESS client = *pClient;
  SONAR_SEAM(U_GMSG_bDisconnect)(M_PING, &client);
  // Must come before the removal, which reads this flag to decide between one destination and all
  // of them.
  T_N_PING_vSetLostClientFlag();
  T_N_PING_bRegisterNetworkDestination(s_pNetworkDestinations, &client, FALSE, 0);
}

// Serves both registration and its withdrawal, told apart by registerFlag. The client list node
// and mask bit follow the destination, and a bit in the mask stands for a list that is not empty.
BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX, GMSG_INFO* pInfo, void*, void*) {
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr || pInfo->pMsgHeader == nullptr) return TRUE;
  const auto* r = static_cast<const sonarRequestDataType*>(pInfo->pStructMsg);
  GMSG_ADDRESS from = pInfo->pMsgHeader->SrcAddress;
  const U32 ip = s_u32Ip(from);
  const U32 kind = r->u32SonarSource;
  // The kind comes from the network, so the shift is done only for 0 to 3.
  const U32 bit = kind < 4 ? 1u << kind : 0;
  log_me("[%d]%s: %08x register %u limit %u source %u", __LINE__, __func__, ip, r->registerFlag, r->pingArrayLimit,
         kind);
  if (r->registerFlag != 0) {
    if (!T_N_PING_bRegisterNetworkDestination(s_pNetworkDestinations, &from, TRUE, r->pingArrayLimit)) {
      log_me("[%d]%s: no destination for %08x", __LINE__, __func__, ip);
    }
    SONAR_SEAM(U_ALARM_bAddPeer)(&from);
    // Kinds above side-looking get a destination and an alarm peer, but no saved settings and no
    // place in a client list.
    if (kind > SONAR_SOURCE_SI) return TRUE;
    // Runs after the destination exists, so failed sends have a block in which they are counted.
    s_vSendSavedSettings(&from, kind);
    // The SLP client task may empty the imaging lists at any time: list changes and walks
    // hold RES_SONAR_SHARE.
    L_MUTEX_Lock(RES_SONAR_SHARE);
    U_PING_vAddClientNode(&sonarSourcesArray[kind], ip);
    // Written only when the kind gains its first client; further clients leave the mask and ECPM
    // alone.
    if (sonarSourcesArray[kind] != nullptr && (s_u32ClientPingMask & bit) == 0) {
      s_u32ClientPingMask |= bit;
      s_vWriteClientMask();
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    // The client must already be in the list, because the frequency goes out by walking it. The
    // other clients of the kind receive it again as well.
    if (kind == SONAR_SOURCE_DI || kind == SONAR_SOURCE_SI) s_vSendImagingFrequency(kind);
    return TRUE;
  }
  // The alarm peer goes only if a destination was really removed.
  if (T_N_PING_bRegisterNetworkDestination(s_pNetworkDestinations, &from, FALSE, 0)) SONAR_SEAM(U_ALARM_bRemovePeer)(&from);
  L_MUTEX_Lock(RES_SONAR_SHARE);
  if (kind <= SONAR_SOURCE_SI && sonarSourcesArray[kind] != nullptr) {
    U_PING_vDeleteClientNode(&sonarSourcesArray[kind], ip);
    // The bit is cleared when the last client of the kind leaves: with mask 5 and no side-looking
    // client left, 5 & ~4 gives 1. While others remain, the mask stays as it is.
    if (sonarSourcesArray[kind] == nullptr) {
      s_u32ClientPingMask &= ~bit;
      s_vWriteClientMask();
    }
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

// Takes a client's wish for listening and ping depth into the two network depth words. There is
// one pair for all clients, so the latest accepted wish replaces the earlier one.
BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX, GMSG_INFO* pInfo, void*, void*) {
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr || pInfo->pMsgHeader == nullptr) return TRUE;
  const auto* d = static_cast<const sonarPingDepthType*>(pInfo->pStructMsg);
  // A wish that is no number would reach the ping cycles' range arithmetic.
  if (!std::isfinite(d->fActualDepthToListen) || !std::isfinite(d->fActualDepthToPing)) {
    log_me("[%d]%s: depth wish is not a number: ignored", __LINE__, __func__);
    return TRUE;
  }
  const U32 ip = s_u32Ip(pInfo->pMsgHeader->SrcAddress);
  L_MUTEX_Lock(RES_SONAR_SHARE);
  for (U32 k = 0; k < 4; k++) {
    // The sender must be in the list of a kind whose mask bit is set. One such kind is enough,
    // hence the break below.
    if ((s_u32ClientPingMask & (1u << k)) == 0 || !s_bInList(sonarSourcesArray[k], ip)) continue;
    // Wishes below PING_MIN_NETWORK_DEPTH, including zero and negative ones, are raised to it.
    s_fNetworkActualDepthToListen = std::fmax(d->fActualDepthToListen, PING_MIN_NETWORK_DEPTH);
    s_fNetworkActualDepthToPing = std::fmax(d->fActualDepthToPing, PING_MIN_NETWORK_DEPTH);
    break;
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

// Announces the transducer in SSTS and its beams to the clients. A client registered for several
// kinds is in several lists and gets the message once for each.
void T_N_PING_vSendTransducerChange(void) {
  U32 ts = 0;
  H_DATABASE_bFetchU32(FCID("SSTS"), &ts, nullptr, nullptr);
  sonarTransducerChangeType body{S_TRANSDUCER_u32GetBeamsForTransducer(static_cast<U8>(ts)), ts};
  L_MUTEX_Lock(RES_SONAR_SHARE);
  for (U32 k = 0; k <= SONAR_SOURCE_SI; k++) {
    for (const sonarRegisteredClientNode* p = sonarSourcesArray[k]; p != nullptr; p = p->next) {
      GMSG_ADDRESS to;
      GMSG_vMakeSocketAddress(&to, p->u32ClientAddress, PING_SERVICE_PORT);
      const BOOLEAN ok = SONAR_SEAM(U_GMSG_bSendMsgNoWaitAsync)(M_PING, &to, GMSG_ID_SONAR_TRANSDUCER_CHANGE,
                                                               &DT_SONAR_TRANSDUCER_CHANGE, &body, 0, PING_SEND_WAIT_MS);
      T_N_PING_vCountClientSend(&to, ok);
    }
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

// ---- This unit as a client

BOOLEAN T_N_PING_bHandleTransducerChange(MBOX, GMSG_INFO* pInfo, void*, void*) {
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr || pInfo->pMsgHeader == nullptr) return TRUE;
  // Without a network source this unit is nobody's client, and the message has no meaning for it.
  if (s_u32NetworkPingMask == 0) return TRUE;
  const auto* t = static_cast<const sonarTransducerChangeType*>(pInfo->pStructMsg);
  const U32 ip = s_u32Ip(pInfo->pMsgHeader->SrcAddress);
  // Indexed by source kind, so the order must stay 2D, down-looking, side-looking, 360.
  static const FOURCHARID s_aYst[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};
  L_MUTEX_Lock(RES_SONAR_SHARE);
  for (U16 k = 0; k < 4; k++) {
    if ((s_u32NetworkPingMask & (1u << k)) == 0) continue;
    GMSG_ADDRESS server;
    U_PING_vGetServerAddress(&server, k);
    // Cleared server addresses are 0 as well, so a sender of 0 would otherwise match each kind
    // that has no server.
    if (ip == 0 || s_u32Ip(server) != ip) continue;
    if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_REGISTER) {
      T_N_PING_vSetConnected(static_cast<NET_SOURCE_TYPE>(k), FALSE);
    }
    // Runs for each network kind this server supplies, so one message can update several of the
    // YST items.
    H_DATABASE_bUpdateValueU32(s_aYst[k], t->u32TransducerId, P_NORMAL);
    if (k == SONAR_SOURCE_DI) {
      log_me("[%d]%s: update YST2 to %d", __LINE__, __func__, static_cast<int>(t->u32TransducerId));
      T_N_HISTORY_vSetCompositeDIMode();
    } else if (k == SONAR_SOURCE_SI) {
      log_me("[%d]%s: update YST3 to %d", __LINE__, __func__, static_cast<int>(t->u32TransducerId));
    } else if (k == SONAR_SOURCE_360) {
      break;
    }
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

// Sends the depth wish with every twelfth ping: eleven calls only count, the twelfth resets the
// counter and sends. This keeps the server informed without a message per ping.
void T_N_PING_vCountPingForDepthWish(U32 u32KindMask, BOOLEAN bMessagePath) {
  if (++s_u32DepthWishCount < 12) return;
  s_u32DepthWishCount = 0;
  T_N_PING_vSendDepthWish(u32KindMask, bMessagePath);
}

// Tells the servers of the given kinds how deep this unit wants to ping and listen. A server of
// several kinds gets one message for each.
void T_N_PING_vSendDepthWish(U32 u32KindMask, BOOLEAN bMessagePath) {
  float fListen = 0.0f;
  const float fPing = fLocalFindDepthToPing(&fListen);
  sonarPingDepthType body{fListen, fPing};
  for (U16 k = 0; k < 4; k++) {
    if ((u32KindMask & (1u << k)) == 0) continue;
    GMSG_ADDRESS server;
    U_PING_vGetServerAddress(&server, k);
    if (s_u32Ip(server) == 0) continue;
    SONAR_SEAM(U_GMSG_bSendMsgNoWait)(M_PING, &server, GMSG_ID_SONAR_PING_DEPTH_DATA, &DT_SONAR_PING_DEPTH, &body, 0,
                                     PING_SEND_WAIT_MS);
  }
  // On the message path with a nonzero s_u32MSSState, this unit's own ping depth also goes into
  // both network depth words, as if a client had wished for it.
  if (bMessagePath && s_u32MSSState != 0) {
    s_fNetworkActualDepthToListen = fPing;
    s_fNetworkActualDepthToPing = fPing;
  }
}

// Takes a ping from a server, checks it, and hands a filled descriptor to M_PROCESS. Pings of a
// kind that is neither registering nor connected are dropped, so data arriving after unregistering
// has no effect.
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX, GMSG_INFO* pInfo, void*, void*) {
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr) return TRUE;
  const auto* n = static_cast<const pingDescriptorNetType*>(pInfo->pStructMsg);
  const int count = n->Samples.nElements;
  // The count must be checked before anything else uses it, since it sets the length of the memcpy
  // below. A count of 0 is valid and needs no sample pointer.
  if (count < 0 || static_cast<U32>(count) > PING_MAX_SAMPLES || (count > 0 && n->Samples.pElements == nullptr)) {
    log_me("[%d]%s: a ping of %d samples dropped", __LINE__, __func__, count);
    return TRUE;
  }
  L_MUTEX_Lock(RES_SONAR_SHARE);
  // Beams that are not side-looking or down-looking count as 2D.
  U16 kind = SONAR_SOURCE_2D;
  if (n->Beam == BEAM_SI_LEFT || n->Beam == BEAM_SI_RIGHT) {
    kind = SONAR_SOURCE_SI;
  } else if (n->Beam == BEAM_DI) {
    kind = SONAR_SOURCE_DI;
  }
  // A ping can arrive before any control message, so it too confirms a pending registration.
  if (U_PING_eGetNetworkClientState(kind) == NETWORK_CLIENT_STATE_REGISTER) {
    T_N_PING_vSetConnected(static_cast<NET_SOURCE_TYPE>(kind), FALSE);
  }
  if (U_PING_eGetNetworkClientState(kind) != NETWORK_CLIENT_STATE_CONNECTED) {
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
  }
  const S32 h = U_PING_s32GetServerMonitorHandle(kind);
  if (h >= 0) U_SERVER_MONITOR_vReceivedMessage(h);
  // Only pings of a connected kind count. Those dropped below for their beam, or held back during
  // playback, still do, so the servers keep getting depth wishes.
  T_N_PING_vCountPingForDepthWish(0xF, TRUE);
  // Beam 5 and above have no accumulator in the process task.
  if (n->Beam > BEAM_DI) {
    log_me("[%d]%s: a ping of beam %u dropped", __LINE__, __func__, n->Beam);
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
  }
  // During playback a live ping is not passed on, though the server monitor has already been told
  // of it and the connection stays up.
  if (U_PING_eGetSystemState() != STATE_PLAYBACK) {
    PING_DESCRIPTOR* p = nullptr;
    // Descriptors come from the Q_PING queue. If none is free, the ping is lost and nothing waits.
    if (L_QUEUE_Get(Q_PING, &p) == 0 && p != nullptr) {
      p->Beam = n->Beam;
      p->u8AdcChannel = n->u8AdcChannel;
      p->u8TransmitCycles = n->u8TransmitCycles;
      p->u8TransmitPower = n->u8TransmitPower;
      p->u32NumberOfSamples = static_cast<U32>(count);
      p->bSimulated = n->bSimulated;
      p->u32SamplePeriodMicroSeconds = n->u32SamplePeriodMicroSeconds;
      p->u16MilliSecondsBetweenPings = n->u16MilliSecondsBetweenPings;
      p->u16MilliSecondsBeforeNextPing = n->u16MilliSecondsBeforeNextPing;
      p->Location = n->Location;
      p->fDepthMetres = n->fDepthMetres;
      p->fDepthOffsetFeet = n->fDepthOffsetFeet;
      p->u8NoiseLevel = n->u8NoiseLevel;
      p->u8PeakNoiseLevel = n->u8PeakNoiseLevel;
      p->u8Transducer = n->u8Transducer;
      p->u32TransmitFrequencyHertz = n->u32TransmitFrequencyHertz;
      p->u32TimeStampMilliSeconds = n->u32TimeStampMilliSeconds;
      p->u8BandwidthControl = n->u8BandwidthControl;
      p->u32PingIndex = n->u32PingIndex;
      p->bReversePing = n->bReversePing;
      p->u32PPIPositionInfo = n->u32PPIPositionInfo;
      p->bIsLocal = FALSE;
      // The descriptor is reused, so targets left from an earlier simulated ping have to be
      // removed.
      p->SimulatedFishList.u8NumberOfTargets = 0;
      // The samples are copied into the descriptor's own buffer, because the message's array
      // belongs to the message.
      if (count > 0 && p->pu8RawSonarData != nullptr) memcpy(p->pu8RawSonarData, n->Samples.pElements, count);
      auto* m = static_cast<PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(PING_MESSAGE)));
      memset(m, 0, sizeof(*m));
      m->Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
      m->pReturnDescriptor = p;
      // The descriptor now goes with the message and must not be touched here any more.
      L_MBOX_Send(M_PROCESS, m, 3, 0);
    }
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return TRUE;
}

// Only logs the status; nothing is retried or changed.
BOOLEAN T_N_PING_bHandleNiceMessageAboutSomethingInThePast(MBOX, GMSG_INFO* pInfo, void*, void*) {
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr) return TRUE;
  const auto* st = static_cast<const GMSG_STATUS*>(pInfo->pStructMsg);
  log_me("T_N_PING_bHandleNiceMessageAboutSomethingInThePast: MsgStatus->u32MsgId = %u MsgStatus->u32MsgStatus = %u "
         "MsgStatus->u64Token = %lu",
         st->u32MsgId, st->u32MsgStatus, static_cast<unsigned long>(st->u64Token));
  return TRUE;
}

// Tells a server to stop sending one kind and forgets it locally. The local state is cleared even
// if the send fails, and the result reports only the send.
BOOLEAN T_N_PING_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32SonarSource) {
  if (u32ServerIP == 0) return FALSE;
  // A registerFlag of 0 makes this a withdrawal in the server's T_N_PING_bHandleNewDataRequest;
  // the sample limit is not used then.
  sonarRequestDataType body{0, 0, u32SonarSource};
  GMSG_ADDRESS to;
  GMSG_vMakeSocketAddress(&to, u32ServerIP, u32ServerPort);
  const BOOLEAN bSent = SONAR_SEAM(U_GMSG_bSendMsgNoWait)(M_PING, &to, GMSG_ID_SONAR_REQUEST_DATA,
                                                         &DT_SONAR_REQUEST_DATA, &body, 0, PING_SEND_WAIT_MS);
  if (u32SonarSource > SONAR_SOURCE_360) return bSent;
  const U16 k = static_cast<U16>(u32SonarSource);
  L_MUTEX_Lock(RES_SONAR_SHARE);
  GMSG_ADDRESS server;
  U_PING_vGetServerAddress(&server, k);
  // If the kind has moved to another server in the meantime, the addresses differ and the new
  // connection is left alone.
  if (s_u32Ip(server) == u32ServerIP) {
    // The alarm peer has to be removed while the address is still filled in, as it is zeroed a few
    // steps later.
    SONAR_SEAM(U_ALARM_bRemovePeer)(&server);
    const S32 h = U_PING_s32GetServerMonitorHandle(k);
    // Stops the monitor, so that the silence which now follows is not reported as a lost server.
    if (h >= 0) U_SERVER_MONITOR_vSetActive(h, FALSE);
    server.uAddr.Socket.u32Address = 0;
    server.uAddr.Socket.u32Port = 0;
    // The address was changed in a local variable, so it must be written back. Address 0 is what
    // the other functions read as no server.
    U_PING_vSetServerAddress(server, k);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, k);
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  return bSent;
}
