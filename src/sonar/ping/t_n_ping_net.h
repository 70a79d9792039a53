// The ping task on the network: its registration with the network message layer once the
// unit has an address (listening port, handler table, destination table of its clients, one
// server monitor per sonar source kind), the multicast groups of its streams, and the mailbox
// messages that peers cause.
#pragma once

#include "core/net/gmsg.h"
#include "base/types.h"
#include "core/net/u_gmsg.h"
#include "core/net/datatype.h"
#include "core/store/h_database.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/ping/t_n_ping_director.h"

// The sonar service's TCP port (service class 24).
constexpr U16 PING_SERVICE_PORT = 50688;
// A server that has sent nothing for this long is reported by its monitor.
constexpr U32 PING_SERVER_MONITOR_TIMEOUT_MS = 60000;

// The handler table of the sonar service (ended by a zero row).
extern GMSG_MAP_INFO s_PING_MsgMapInfo[];
// The multicast groups of this unit's 2D, down-looking and side-looking streams.
extern U32 s_au32MulticastAddress[3];

void T_N_PING_vFetchMulticastAddresses(void);
void T_N_PING_vRegisterNetworkOnce(void);
BOOLEAN T_N_PING_bNetworkRegistered(void);
// Withdraws this unit's data requests from the servers of all four kinds (under
// RES_SONAR_SHARE).
void T_N_PING_vUnregisterAllSources(void);
// A peer connection closed or a client fell silent.
void T_N_PING_vSetLostClientFlag(void);
void T_N_PING_vClearLostClientFlag(void);
BOOLEAN T_N_PING_bLostClientFlag(void);
// The 360 unit's heartbeat ("YHBT", "MHBT"): keeps its server monitor alive, and the
// side-looking one while the 360 unit serves as side-looking source.
void T_N_PING_vHeartbeat(void);
void T_N_PING_vResetNetForTest(void);

// ---- The bodies of the sonar service's messages (each a version-1 record).

// GMSG_ID_SONAR_REQUEST_DATA, client to server: register (1) or withdraw (0) for a source kind
// (0 2D, 1 DI, 2 SI, 3 360); the largest ping the client takes.
struct sonarRequestDataType {
  U32 registerFlag;
  U32 pingArrayLimit;
  U32 u32SonarSource;
};
// GMSG_ID_SONAR_CONTROL_CHANGE, either way: one mirrored setting.
struct controlChangeType {
  FOURCHARID fcid;
  U32 value;
  U32 advise;
};
// GMSG_ID_SONAR_PING_DEPTH_DATA, client to server: how deep the client wants pings (metres).
struct sonarPingDepthType {
  float fActualDepthToListen;
  float fActualDepthToPing;
};
// GMSG_ID_SONAR_TRANSDUCER_CHANGE, server to clients: the server's transducer.
struct sonarTransducerChangeType {
  U32 u32SupportedBeams;
  U32 u32TransducerId;
};
static_assert(sizeof(sonarRequestDataType) == 12 && sizeof(controlChangeType) == 12);
static_assert(sizeof(sonarPingDepthType) == 8 && sizeof(sonarTransducerChangeType) == 8);

// GMSG_ID_SONAR_RECEIVE_DATA over the message path: a ping descriptor without its TVG buffer,
// fish list and local flag, its samples a dynamic array of bytes.
// Repeats the ping descriptor's first fields on purpose: this is the network record, whose member
// list states its own field order, and it must not change when the in-memory descriptor does.
struct pingDescriptorNetType {
  BEAM Beam;
  U8 u8AdcChannel;
  U8 u8TransmitCycles;
  U8 u8TransmitPower;
  C_DYNAMIC_ARRAY Samples;
  BOOLEAN bSimulated;
  U32 u32SamplePeriodMicroSeconds;
  U16 u16MilliSecondsBetweenPings;
  U16 u16MilliSecondsBeforeNextPing;
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  float fDepthOffsetFeet;
  U8 u8NoiseLevel;
  U8 u8PeakNoiseLevel;
  U8 u8Transducer;
  U32 u32TransmitFrequencyHertz;
  U32 u32TimeStampMilliSeconds;
  U8 u8BandwidthControl;
  U32 u32PingIndex;
  BOOLEAN bReversePing;
  U32 u32PPIPositionInfo;
};

extern const G_DATA_TYPE DT_SONAR_REQUEST_DATA;
extern const G_DATA_TYPE DT_CONTROL_CHANGE;
extern const G_DATA_TYPE DT_SONAR_PING_DEPTH;
extern const G_DATA_TYPE DT_SONAR_TRANSDUCER_CHANGE;
extern const G_DATA_TYPE DT_SONAR_PING_LOCATION;
extern const G_DATA_TYPE DT_PING_DESCRIPTOR;

// The message-path record of a descriptor; its sample array refers to p's own raw buffer.
void T_N_PING_vDescriptorToNet(const PING_DESCRIPTOR* p, pingDescriptorNetType* pNet);

// Every wait of a send to a peer.
constexpr U32 PING_SEND_WAIT_MS = 500;
// Consecutive failed sends to one client after which its connection is closed.
constexpr U32 PING_MAX_FAILED_SENDS = 10;
// Depth wishes below this (metres) are raised to it.
constexpr float PING_MIN_NETWORK_DEPTH = 10.0f;

// Adds (with the client's sample limit) or removes a client destination; see the .cpp.
BOOLEAN T_N_PING_bRegisterNetworkDestination(void* pDestinations, const GMSG_ADDRESS* pAddress, BOOLEAN bRegister,
                                             U32 u32SampleLimit);
// The per-client block of the first destination of an IPv4 address, or null.
perClientDataType* T_N_PING_pFindClientData(U32 u32ClientAddress);
// Counts one send to a client: a success clears its count; a failure with more than 10
// failures before it closes the connection and removes the client's destinations.
void T_N_PING_vCountClientSend(const GMSG_ADDRESS* pClient, BOOLEAN bSent);
// Sends {beam mask, "SSTS"} to every client of 2D, DI and SI.
void T_N_PING_vSendTransducerChange(void);
// The client's depth wishes: counts accepted pings and sends on every 12th to the servers of
// the kinds in u32KindMask (bit k: kind k). On the message path with the 360 unit in use the
// unit's own network depths take the computed depth to ping as well.
void T_N_PING_vCountPingForDepthWish(U32 u32KindMask, BOOLEAN bMessagePath);
// Computes the depths and sends them at once (the counting left to the caller).
void T_N_PING_vSendDepthWish(U32 u32KindMask, BOOLEAN bMessagePath);

// Sends a client that registered for kind u32Kind (0-2) the saved settings of that kind.
void T_N_PING_vSendSavedSettingsTo(const GMSG_ADDRESS* pClient, U32 u32Kind);

// Handlers of the sonar service.
BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleTransducerChange(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleNiceMessageAboutSomethingInThePast(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32SonarSource);
