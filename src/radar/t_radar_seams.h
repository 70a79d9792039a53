// The neighbours of the radar tasks (the scanner's UDP port, the mailboxes, the clock),
// replaced by tests with recording doubles. A null table or a null entry means the real one.
#pragma once

#include "base/types.h"

struct T_RADAR_SEAMS {
  // One datagram to the scanner (255.255.255.255 port 10001 from mailbox 61).
  BOOLEAN (*bSendToScanner)(const U8* pu8Bytes, U32 u32Len);
  ERC (*L_MBOX_Send)(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);
  U32 (*u32NowSeconds)(void);  // time() of the server's scanner watch
};
void T_RADAR_vSetSeams(const T_RADAR_SEAMS* pSeams);

BOOLEAN T_RADAR_SEAMS_bSendToScanner(const U8* pu8Bytes, U32 u32Len);
ERC T_RADAR_SEAMS_eSend(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);
U32 T_RADAR_SEAMS_u32NowSeconds(void);
