// The radar tasks' calls that take more than one step of another area: a datagram to the
// scanner or the CHIRP scanner, the settings and requests between master and clients, the
// frames forwarded to the radar stream group, the mailboxes on their ports, this unit as radar
// master, its address as text, the CHIRP join frame's interface and the confirmation box. Each
// reaches the other area through the area's table (radar_seams.h).
#pragma once

#include "base/g_types.h"
#include "base/types.h"

struct tag_RADAR_SETTING_CHANGE;
struct tag_radarRequestDataType;
struct GMSG_ADDRESS;

// ---- the pulse radar server ----
// One datagram to the scanner (255.255.255.255 port 10001 from mailbox 61).
BOOLEAN RADAR_NET_bSendToScanner(const U8* pu8Bytes, U32 u32Len);
// One setting change to a client unit (port 50113 from mailbox 63).
BOOLEAN RADAR_NET_bSendSetting(const GMSG_ADDRESS* pDst, tag_RADAR_SETTING_CHANGE* pChange);
// One scanner frame to the radar multicast group; the copy belongs to the callee on TRUE.
BOOLEAN RADAR_NET_bForwardToGroup(U8* pu8Copy, U32 u32Len, U32 u32Group);
// This unit is the radar master (its "eth0:serv" address out).
BOOLEAN RADAR_NET_bIsRadarMaster(U32* pu32Address);
// Registers the scanner and unit ports; FALSE when the scanner port fails.
BOOLEAN RADAR_NET_bRegisterServerPorts(void);
// One datagram to the CHIRP scanner or its adaptor (address in send order, from mailbox 78,
// without a network-message header).
BOOLEAN RADAR_NET_bSendToChirp(U32 u32Address, U16 u16Port, const U8* pu8Bytes, U32 u32Len);

// ---- the radar client ----
// This unit's "eth0" address as dotted text; FALSE when it has none.
BOOLEAN RADAR_NET_bOwnAddressText(char acAddress[16]);
// Mailbox 64 on TCP port 50113 (register or unregister).
BOOLEAN RADAR_NET_bClientPort(BOOLEAN bRegister);
// Joins or leaves the radar stream group of that dotted text, port 50881.
BOOLEAN RADAR_NET_bClientGroup(const char* pcGroup, BOOLEAN bJoin);
// A registration or unregistration to the master's server port (from mailbox 64).
BOOLEAN RADAR_NET_bSendRequest(const GMSG_ADDRESS* pDst, tag_radarRequestDataType* pRequest);
// A setting change to the master (from mailbox 64).
BOOLEAN RADAR_NET_bSendClientSetting(const GMSG_ADDRESS* pDst, tag_RADAR_SETTING_CHANGE* pChange);

// ---- the CHIRP server ----
// Mailbox 78 or 79 for a multicast group (first octet most significant) and port.
BOOLEAN RADAR_NET_bChirpMailbox(MBOX mbox, U32 u32Group, U16 u16Port, BOOLEAN bRegister);
// The interface of the join frame: hardware address and IPv4 address in send order.
BOOLEAN RADAR_NET_bJoinInterface(U8 au8Mac[6], U32* pu32Ipv4);
// One Ethernet frame on the raw packet socket of "eth0".
BOOLEAN RADAR_NET_bSendRawFrame(const U8* pu8Frame, U32 u32Len);
// An untitled confirmation box with the text: an 8-bit text; in a 16-bit language the box gets
// it widened, its first RADAR_CONFIRMATION_CHARS characters.
constexpr U32 RADAR_CONFIRMATION_CHARS = 128;
void RADAR_NET_vShowConfirmation(const char* pcText);
