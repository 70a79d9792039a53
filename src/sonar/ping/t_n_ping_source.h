// Where each sonar source kind comes from: the local transducer or another unit. The outcome
// lives in the local ("ELPM") and network ("ENPM") ping masks, the client state of each kind
// and in "YST1".."YST4".
#pragma once

#include "core/net/gmsg.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "net/t_slp_client_connect.h"
#include "core/net/net_source_type.h"

// Gives a kind back to the local transducer; FALSE (nothing changed) when the selected
// transducer does not provide it (the down-looking kind is also accepted from a side-looking
// transducer).
BOOLEAN T_N_PING_vSwitchToLocalSonar(U32 u32Kind);
// Takes a kind from the network unit u32Mac (low 24 bits of its MAC) whose transducer is
// u32Transducer.
void T_N_PING_vSwitchToNetworkSonar(U32 u32Kind, U32 u32Transducer, U32 u32Mac);
// Applies the chosen source of one kind (0xFFFFFFFF: none chosen).
void T_N_PING_vUpdateSonarSource(U32 u32SonarSource, U16 u16SourceType);
// Completes the connection of a kind to its server (bComposite: down-looking taken from the
// side-looking server).
void T_N_PING_vSetConnected(NET_SOURCE_TYPE eNetSourceType, BOOLEAN bComposite);
// Recomputes "ISEN": playback, a connected network kind, or a detected and enabled local one.
void T_N_PING_vSetSonarViewEnable(void);
// TRUE when every kind of 2D, down-looking and side-looking the selected transducer provides
// is pinged locally.
BOOLEAN T_N_PING_bIsLocalSourceUsed(void);
// Limits the depths to ping and to listen by the displayed lower range.
void T_N_PING_vModifyPingDepth(float* pfDepthToPing, float* pfDepthToListen);
// The side-looking range items back to 30 m (100 ft on a domestic model).
void T_N_PING_vResetSIRange(void);
// The 360 pod retracted: not deployed, the ping decision and the pod motor made anew; a bow-mounted
// pod reports state 1 and no rotation ("YMSS", "YMRR").
void T_N_PING_vRetract(void);
// Every character of a zero-ended text into the UART 1 transmit queue, waiting for room.
void T_N_PING_vSendString(U8* pu8String);
// The side-looking range follows "SSSR" (the settings task takes it): nothing to set here.
void T_N_PING_vSetSideBeamRange(float fSideBeamRange);
// The selected transducer: "SSTS", or the default transducer where it is missing.
U32 T_N_PING_u32SelectedTransducer(void);
// A kind's chosen source (low 24 bits), 0x00FFFFFF for none.
U32 T_N_PING_u32SonarSourceMAC(U16 u16Kind);
void T_N_PING_vResetSourcesForTest(void);

// What the service-discovery client is told when a kind connects to a server
// (NETWORK_SERVER_CONNECT_MESSAGE, its service the source kind) is declared by the client.

// Neighbours the source switching calls (networking, the mirrored settings, the frequency
// menus, the transducer menus and the history).
void T_NET_PING_RECEIVE_vUpdateSonarSource(U32 u32SonarSource, U16 u16SourceType);
void T_N_PING_vUpdateLocalDatabaseItems(U16 u16Index);
void vMenuDIFrequency(void);
void vMenuSIFrequency(void);
void S_TRANSDUCER_vUpdateBeamSelect(U32 u32Transducer);
void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32 u32Transducer);
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32 u32Transducer);
void T_N_HISTORY_vSetCompositeDIMode(void);
