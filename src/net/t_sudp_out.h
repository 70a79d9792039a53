// The segmented UDP send task (51 "SUDPOUT", mailbox 58): sends buffers from any task as one
// datagram or as a numbered series of 1040-byte packets, multicast through the unit's own
// address with loop-back off.
#pragma once

#include <netinet/in.h>

#include "core/service/l_mbox.h"
#include "base/types.h"

void T_SUDP_OUT_vMain(void);
// Sends one packet series of a message as sequence u32Sequence; 0 (send errors are ignored).
S32 T_SUDP_OUT_s32SudpSend(const U8* pu8Message, U32 u32Length, U32 u32Sequence, int nSocket,
                           const sockaddr_in* pDestination);
// The send socket: IP_MULTICAST_LOOP 0 and IP_MULTICAST_IF the own address; -1 on failure.
int T_SUDP_OUT_nOpenSocket(void);
// Uses this socket from now on (the task's own, or a test's).
void T_SUDP_OUT_vSetSocket(int nSocket);
// One message of mailbox 58, disposed of; TRUE for CMD_ID_SHUTDOWN.
BOOLEAN T_SUDP_OUT_bHandleMessage(GENERIC_MESSAGE* pMessage);
// The sequence number the next series gets.
U32 T_SUDP_OUT_u32NextSequence(void);
