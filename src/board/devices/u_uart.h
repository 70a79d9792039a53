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

// The UART task's side (instrument area): the service-layer queue of channel 0-2 (transmit
// when bTxNotRx, else receive), -1 for a channel above 2 or while the task is not built; and
// moving every byte of a channel's transmit queue to its port.
int T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx);
void T_UART_vHandleTransmit(U8 u8Port);

// Queues nSize bytes for transmission on the channel's transmit queue, in order. FALSE when
// the UART task has no queue for the channel, or when a byte finds the queue full for
// U_UART_TRANSMIT_WAIT_MS (the rest is not queued). The UART task itself never waits: on a
// full queue it sends the queue to its port and tries the byte again. TRUE otherwise, also for
// a count of 0 or below (nothing queued).
constexpr U32 U_UART_TRANSMIT_WAIT_MS = 1000;
BOOLEAN U_UART_bTransmitData(U8 u8Port, const char* pcData, int nSize);

// The neighbours U_UART_bTransmitData calls: the UART task's queue and drain (of the
// instrument area), and the queue's put with a time-out. Tests replace them.
struct U_UART_SEAMS {
  int (*pfnGetQueue)(U8 u8Channel, BOOLEAN bTxNotRx);
  void (*pfnHandleTransmit)(U8 u8Port);
  ERC (*pfnPutWaitTicks)(QUEUE queue, const void* element, U32 ticks);
};
// Null restores the real ones.
void U_UART_vSetSeams(const U_UART_SEAMS* seams);
