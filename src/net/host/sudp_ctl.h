// The host verb `sudp`, a stand-in for the stream senders and receivers of other subsystems:
//   sudp send DEST PORT FILE [single]  the host file (at most 1,048,576 bytes) to the send task,
//                                      as a packet series or, with `single`, one datagram;
//   sudp tap GROUP PORT / sudp untap GROUP PORT
//                                      a raw series slot for mailbox 54; each message received
//                                      there is written to host/sudp/<port>-<n>.bin (n from 1)
//                                      and a line "<ms> <port> <group> <length> <n>" appended to
//                                      host/sudp.log in the board folder.
#pragma once

#include <string>

#include "base/types.h"

void SUDP_CTL_vStart(void);
// One received message of mailbox 54 written out and logged (the tap's reader calls it).
void SUDP_CTL_vWriteReceived(const U8* pu8Bytes, U32 u32Length, U32 u32Port, const char* pcGroup);
