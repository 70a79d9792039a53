// The serial channel client: what other tasks call to capture, release and re-time a channel
// (messages to the UART task, mailbox from "TURT", priority 3, no acknowledgement) and to
// queue bytes for transmission through the UART task's transmit queue.
#pragma once

#include "core/service/l_mbox.h"
#include "base/types.h"

struct MSG_CAPTURE_CHANNEL {
  GENERIC_MESSAGE header;
  U8 uart;                 // the port
  U8 byteMatchCharacter;   // trigger character of a conditional capture
  SEMA semaphore;          // 0: capture now; another id: capture when the trigger arrives
  BOOLEAN flag;            // written by the UART task: granted
};

struct MSG_DISCONNECT {
  GENERIC_MESSAGE header;
  U8 channel;
  BOOLEAN flag;  // return the port to 4800 baud instead of its own rate
};

struct MSG_CHANGE_BAUD_RATE {
  GENERIC_MESSAGE header;
  U32 baud_rate;
  U8 uart;
  BOOLEAN flag;  // written by the UART task
};

// Each is FALSE for a port above 2 or when "TURT" cannot be fetched or is not valid;
// otherwise the message is posted and the answer is TRUE (whether the UART task grants the
// request is not reported).
BOOLEAN U_UART_bAllocateChannel(U8 u8Port);
BOOLEAN U_UART_bRegisterForChannel(U8 u8Port, U8 byteMatchChar, SEMA semaphore);
BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800);
BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate);

// Queues nSize bytes for transmission on the channel's transmit queue, in order: the UART
// task's queue, asked through DD_UART_OWNER_CALLS (-1 for a channel above 2 or before the task
// handed its calls over), each byte put through BOARD_SEAMS. FALSE when the UART task has no
// queue for the channel, or when a byte finds the queue full for U_UART_TRANSMIT_WAIT_MS (the
// rest is not queued). The UART task itself never waits: on a
// full queue it sends the queue to its port and tries the byte again. TRUE otherwise, also for
// a count of 0 or below (nothing queued).
constexpr U32 U_UART_TRANSMIT_WAIT_MS = 1000;
BOOLEAN U_UART_bTransmitData(U8 u8Port, const char* pcData, int nSize);

