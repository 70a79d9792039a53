// Directory queries of the SLP client about the servers of selectable sources: the server of a
// source id, the unit of an address, the beams of a sonar server, the radar master and the
// radar stream registration. Each takes the global directory only while selecting entries and
// reads attributes of its own copy afterwards; without a global directory nothing is found.
#pragma once

#include "core/l_mbox.h"
#include "core/types.h"

// The MAC text of a source id: the vendor prefix and the id's low 24 bits, "xx:xx:xx:xx:xx:xx".
void T_SLP_CLIENT_vMacText(U32 u32SourceId, char acOut[18]);
// The server (address in network order, port) of the entries matching the filter and the MAC
// of the source id; the last match wins. FALSE for none, or a missing address or port.
BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* pcFilter, U32 u32SourceId, U32* pu32Address, U32* pu32Port);
// The low 24 bits of the MAC of the first entry with that address; 0xFFFFFFFF for none.
U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32Address);
// "transducer-beams" of the last entry of map index 0-3's service with that address and port;
// 0 for none.
U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 u32Address, U32 u32Port, U32 u32Index);
// The first radar master: its address and multicast texts (at most 15 characters and the
// terminator each, "0.0.0.0" when missing) and its run state (STATE_NORMAL_RUN when "unitState"
// begins with "Normal", else STATE_SIMULATION). FALSE without a master or its "unitState".
BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char acServer[16], char acMulticast[16], U32* pu32State);
// MSG_SUDP_IN_REGISTER {register, port, mailbox, raw, series, kind 5, the text} to M_SUDPIN.
BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(MBOX mailbox, const char* pcMulticast, U32 u32Port,
                                                BOOLEAN bRegister);
// The source id of the last sweeping sonar unit put into a list (0xFFFFAAAA before any).
U32 T_SLP_CLIENT_u32GetSweepingMac(void);
void T_SLP_CLIENT_vSetSweepingMac(U32 u32SourceId);
