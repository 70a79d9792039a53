// The segmented UDP receive task (50 "SUDPIN", mailbox 57): up to ten receive slots, one per
// registered stream, each with its socket and multicast group; packet series are put together
// into whole messages and delivered raw to the registering mailbox or, as network messages,
// through the network message task (mailbox 53).
#pragma once

#include <sys/select.h>

#include "core/service/l_mbox.h"
#include "base/types.h"
#include "net/sudp_packet.h"

constexpr U32 SUDP_SLOT_COUNT = 10;
constexpr U32 SUDP_RECEIVE_BUFFER_SIZE = 1350;
// Datagrams read from one slot in one pass of the loop, so that a flood cannot hold up the
// registrations.
constexpr U32 SUDP_READS_PER_PASS = 64;
constexpr U32 SUDP_LAST_MAILBOX = 81;

enum SUDP_RECEIVE_STATE_TYPE : U32 {
  SUDP_RECEIVE_WAIT_START = 0,
  SUDP_RECEIVE_READ_MESSAGE = 1,
  SUDP_RECEIVE_HAVE_MESSAGE = 2,
  SUDP_RECEIVE_NEW_MESSAGE = 3,
};

// The kinds of stream; a registration of a kind replaces the slot of the same kind.
enum SUDP_SOURCE_KIND : unsigned {
  SUDP_KIND_NONE = 0,
  SUDP_KIND_2D = 1,
  SUDP_KIND_DI = 2,
  SUDP_KIND_SI = 3,
  SUDP_KIND_360 = 4,
  SUDP_KIND_RADAR = 5,
};

struct sudpReceiverContextType {
  int readSocket;  // -1: free
  int port;
  SUDP_RECEIVE_STATE_TYPE state;
  U8* messageBuffer;
  unsigned messagePartSequenceNumber;  // the four fields of the last packet
  unsigned messageTotalPartsCount;
  unsigned messageTotalSize;
  unsigned thisMessageSequenceNumber;
  unsigned currentMessageSequenceNumber;  // the message being put together
  unsigned currentTotalPartsCount;
  unsigned currentTotalSize;
  unsigned packetCount;  // distinct parts of it that arrived
  unsigned isRaw;
  unsigned isMultiPacket;
  unsigned mailBox;
  char mcastAddress[16];
  S32 s32Registered;  // 0 joined, -1 not joined
  unsigned uiSourceType;
  U8 au8PartSeen[(SUDP_MAX_PARTS + 7) / 8];
  U32 u32TotalsRefused;  // first parts refused for totals that cannot be true
  U32 u32SeriesDropped;  // series left unfinished for a newer one
};

// CMD_ID_SUDP_IN_REGISTER to M_SUDPIN.
struct MSG_SUDP_IN_REGISTER {
  GENERIC_MESSAGE header;
  unsigned doRegister;
  unsigned port;
  unsigned mailBox;
  unsigned isRaw;
  unsigned isMultiPacket;
  unsigned uiSourceType;
  char mcastAddress[16];  // dotted multicast group, or a text beginning with "0" for none
};

// CMD_ID_SUDP_IN_RECEIVE to the registered mailbox; the receiver owns cpMessageBody.
struct MSG_SUDP_IN_RECEIVE {
  GENERIC_MESSAGE header;
  U8* cpMessageBody;
  unsigned u32MessageLength;
  unsigned u32Port;
  char mcastAddress[16];
};

void T_SUDP_IN_vMain(void);
// Every slot free (open sockets closed, buffers freed).
void T_SUDP_IN_vResetSlots(void);
// The unit's own address (network byte order), the interface of group membership.
void T_SUDP_IN_vSetLocalAddress(U32 u32Address);
// A datagram of n bytes (its own length, which may exceed what was read) on slot u32Slot; at
// most min(n, 1040) bytes of pu8Data are read.
void T_SUDP_IN_vHandleDatagram(U32 u32Slot, const U8* pu8Data, U32 n);
// One message of mailbox 57, disposed of.
void T_SUDP_IN_vHandleRequest(GENERIC_MESSAGE* pMessage);
// One pass of the task's loop: rejoin groups, wait at most 100 ms for datagrams and read them,
// then serve the requests of mailbox 57. With no slot open it only waits for the next request
// of mailbox 57 and serves it, so an idle unit does not wake this task.
void T_SUDP_IN_vLoopOnce(void);
// TRUE for a dotted IPv4 multicast address of at most 15 characters within 16 bytes.
BOOLEAN T_SUDP_IN_bParseGroup(const char* pcText16, U32* pu32Group);
// A copy of the slots (for the host view and tests).
void T_SUDP_IN_vSnapshot(sudpReceiverContextType aOut[SUDP_SLOT_COUNT]);

