// The ping director: where every ping this unit makes (front end, simulation, playback) goes.
// A copy of live pings goes to the network clients of the ping's source; pings of a source
// this unit takes from another unit are dropped; blank pings become a blank-scroll request;
// everything else goes to the process task in a PING_MESSAGE.
#pragma once

#include "core/net/u_networkdest.h"
#include "core/net/net_source_type.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/net/ping_stream.h"
#include "sonar/ping/u_ping.h"

enum networkSonarProcessType : U32 {
  NETWORK_SONAR_PROCESS = 0,
  NETWORK_SONAR_PROCESS_BLANK = 1,
  NETWORK_SONAR_PROCESS_3D = 2,
};

// What the ping task keeps of each registered network destination.
struct perClientDataType {
  U32 u32MaximumSampleCount;
  U32 u32SendConsecutiveErrorCount;
};

// The UDP port of a source's ping stream (by this unit's CHIRP modes and transducer).
U32 T_N_PING_u32StreamPort(NET_SOURCE_TYPE eSource);
// Sends one serialized ping once, raw and in several packets if need be, to the source's
// multicast group; TRUE when the sender took the buffer.
BOOLEAN T_N_PING_bSendPingStream(NET_SOURCE_TYPE eSource, void* pBuffer, U32 u32Length);

// The network destination table (null until the ping task registered on the network), the
// data kept per slot, and the clients of each sonar source.
extern void* s_pNetworkDestinations;
extern perClientDataType s_aPerClientData[NETWORKDEST_SLOTS];
extern sonarRegisteredClientNode* sonarSourcesArray[4];

void X_pingDataDirector(NET_SOURCE_TYPE eNetSourceType, BOOLEAN isRecordPlayback, networkSonarProcessType processType,
                        PING_DESCRIPTOR* pReturn1, PING_DESCRIPTOR* pReturn2 = nullptr,
                        PING_DESCRIPTOR* pReturn3 = nullptr);
