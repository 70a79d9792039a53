// The network ping receive task ("NETPINGRECEIVETASK", mailbox M_NETPING): turns the ping
// stream of a serving unit, reassembled by the segmented UDP receiver, into pings of this unit
// and hands them to the process task like local ones. Every stream body is peer data: it is
// read within its length, and a ping that does not fit a descriptor is dropped.
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "net/t_sudp_in.h"

// The source kind (0 2D, 1 DI, 2 SI, 3 360) of a stream ping by the multicast group it came on
// (dotted, at most 16 characters, terminated or not) and its transducer row; -1 for none.
S32 T_NET_PING_RECEIVE_s32KindOfGroup(const char acGroup[16], U8 u8Transducer);

// One stream ping: copied into a free descriptor and sent on, or dropped. Frees the body.
void T_NET_PING_RECEIVE_vHandleStreamPing(MSG_SUDP_IN_RECEIVE* pMessage);
// Millisecond tick of the last accepted stream ping of a kind.
U32 T_NET_PING_RECEIVE_u32LastUpdateTick(U8 u8Source);

// ---- Registering with sonar servers (run in the ping task's thread)

// The source kind of an SLP key ("SN2D" 0, "SNDI" 1, "SNSI" 2, "S360" 3), or -1.
S32 T_NET_PING_RECEIVE_s32KindOfKey(U32 u32Key);
// A server handed over by the SLP client task (NETWORK_REGISTER_4DATA_MESSAGE): register or
// withdraw, then apply the chosen source of the key's kind.
BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(void* pMessage);
BOOLEAN T_NET_PING_RECEIVE_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData);
BOOLEAN T_NET_PING_RECEIVE_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData);
// Applies a chosen source on this side (masks kept in the items "ELPM" and "ENPM").
void T_NET_PING_RECEIVE_vUpdateSonarSource(U32 u32SonarSource, U16 u16SourceType);
// "ISEN" for this side.
void T_NET_PING_RECEIVE_vSetSonarViewEnable(void);


// Task start (server addresses cleared, the model's imaging read); the task entry.
void T_NET_PING_RECEIVE_vStart(void);
void T_NET_PING_RECEIVE_vMain(void);
// Stream pings dropped (no descriptor, no room, no accumulator) since the last reset.
U32 T_NET_PING_RECEIVE_u32DroppedPings(void);
void T_NET_PING_RECEIVE_vResetForTest(void);
// The model's imaging answer as read at the start (the product's models all answer FALSE).
void T_NET_PING_RECEIVE_vSetVexaImagingForTest(BOOLEAN bSupported);
