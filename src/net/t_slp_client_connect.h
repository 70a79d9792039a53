// Directory queries of the SLP client about the servers of selectable sources: the server of a
// source id, the unit of an address, the beams of a sonar server, the radar master and the
// radar stream registration. Each takes the global directory only while selecting entries and
// reads attributes of its own copy afterwards; without a global directory nothing is found.
#pragma once

#include "core/net/gmsg.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"

// A decimal attribute of an entry: at most 10 digits within 32 bits. FALSE when the attribute
// is missing, empty or not such a number (*pu32Value then untouched).
BOOLEAN T_SLP_CLIENT_bDecimalAttribute(const char* pcEntry, const char* pcKey, U32* pu32Value);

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

// ---- Connections of the nine selectable sources (2D, DI, SI, 360 sonar, GPS, temperatures 1-4)

enum CLIENT_STATE_TYPE : U32 {
  CLIENT_STATE_UNSELECTED = 0,
  CLIENT_STATE_LOCAL = 1,
  CLIENT_STATE_REMOTE_DISCONNECTED = 2,
  CLIENT_STATE_REMOTE_REGISTER = 3,
  CLIENT_STATE_REMOTE_CONNECTED = 4,
  CLIENT_STATE_REMOTE_TIMEOUT = 5,
  CLIENT_STATE_REMOTE_TIMEOUT_REGISTER = 6,
};

enum CONNECTION_LOST_REASON : U32 {
  CONNECTION_LOST_NOT_FOUND = 1,
  CONNECTION_LOST_REG_FAILED = 2,
  CONNECTION_LOST_TIMEOUT = 3,
  CONNECTION_LOST_DISCONNECT = 4,
};
enum CONNECTION_SUCCESS_REASON : U32 { CONNECTION_SUCCESS_REG_SUCCESS = 2 };

constexpr U32 SLP_SELECTOR_COUNT = 9;
constexpr U32 SLP_REGISTER_WAIT_MS = 5000;
constexpr U32 SLP_LOST_RETRY_MS = 60000;
constexpr U32 SLP_PEER_WARNING_MS = 150000;

struct selectorServiceMapType {
  FOURCHARID u32Fcid;
  MBOX u32Mailbox;
  const char* serviceString;
  U32 u32ServerMac;
  U32 u32UserData;
  U32 u32UserDataPattern;
  CLIENT_STATE_TYPE eClientState;
  BOOLEAN bLocalSourceIsAvailable;
  U32 u32RegistrationTime;
  U32 u32ConnectionLostTime;
  U32 eDialogEnumNotFound;
  U32 eDialogEnumLost;
  const char* pcRegisteredFilter;  // the filter the last registration used (main or legacy)
};

// From the consuming tasks to the SLP client.
struct NETWORK_SERVER_CONNECT_MESSAGE {
  GENERIC_MESSAGE header;  // CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE
  GMSG_ADDRESS sServerAddress;
  U32 eService;  // map index
};
struct NETWORK_SERVER_CONNECTION_LOST_MESSAGE {
  GENERIC_MESSAGE header;  // CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE
  U32 u32SourceEnum;       // a source dialog (1-18)
  GMSG_ADDRESS sServerAddress;
  U32 eConnectionLostReason;
};
struct NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE {
  GENERIC_MESSAGE header;  // CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE
  U32 eServiceSel;
  GMSG_ADDRESS sServerAddress;
  U32 eConnectionReason;
};

// The map rebuilt from the source items and "SMAC".
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void);
// Follows the user's choice of map index m: unregisters, registers and retries (every tick).
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(U32 u32MapIndex);
// A lost or failed connection of a source dialog's entry (pAddress may be null).
void T_SLP_CLIENT_vServerConnectionLostUI(U32 eDialog, const GMSG_ADDRESS* pAddress, U32 eReason);
// Once, at the first tick at 150 s of uptime or later: a not-found dialog for every selected
// source that is neither this unit's nor in the directory.
void T_SLP_CLIENT_vCheckForPeersAndWarn(void);
// Joins (TRUE) or leaves the multicast group of a sonar item's stream of that source.
void T_SLP_CLIENT_vRegisterForMulticast(FOURCHARID item, const char* pcFilter, U32 u32SourceId, BOOLEAN bRegister);
// The three reports of the consuming tasks (the message stays the caller's).
void T_SLP_CLIENT_vHandleConnectionReport(const GENERIC_MESSAGE* pMessage);
// The server (address, port) of one attribute list; TRUE when both are there.
BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* pcEntry, U32* pu32Address, U32* pu32Port);
// The transducer of a sonar server of map index 0-2 (0 for none); notes in "SCHC"/"SCIC"/"SCJC"
// (and "YCFE"/"YCIE"/"YCJE") whether it came from the stream or the legacy stream.
U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32Address, U32 u32Port, U32 u32Index);
// TRUE when the item's source is this unit or connected.
BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID item);
// TRUE when the radar master alias "eth0:serv" has an address (kept for
// T_SLP_CLIENT_u32RadarMasterAddress).
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(void);
U32 T_SLP_CLIENT_u32RadarMasterAddress(void);
// A copy of one map entry (host view, tests); FALSE for an index beyond 8.
BOOLEAN T_SLP_CLIENT_bSelectorEntry(U32 u32Index, selectorServiceMapType* pOut);
// Puts an entry into a state (tests).
void T_SLP_CLIENT_vSetSelectorEntry(U32 u32Index, CLIENT_STATE_TYPE eState, U32 u32ServerMac, U32 u32UserData,
                                    U32 u32RegistrationTime, U32 u32ConnectionLostTime);
// Back to the start state (tests): map as initialised, peer warning not given.
void T_SLP_CLIENT_vResetConnections(void);
