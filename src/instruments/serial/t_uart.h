// The UART task ("UARTTASK", task 2, mailbox M_COM1A, item "TURT"): owns the three serial ports
// and lends each to one task at a time. Received bytes of an owned channel go into the
// channel's receive queue (16-bit elements, byte in the low half); bytes any task puts into a
// channel's transmit queue go out to the port. On a free channel the first character of a line
// chooses the owner among the tasks that registered a trigger character for it.
#pragma once

#include "board/devices/dd_uart.h"
#include "base/types.h"

constexpr U8 T_UART_CHANNELS = 3;
// The start period during which every received byte is thrown away.
constexpr U32 T_UART_INIT_PERIOD_MS = 800;

void T_UART_vMain(void);

// The task's steps, run by its entry and by tests: the start (registers "TURT", opens the
// ports, starts the start-period timer), one mailbox message (ended with H_MEMORY_vDumpMail),
// one semaphore of the wait list, the receive and transmit steps of one channel.
void T_UART_vStart(void);
void T_UART_vHandleMessage(void* pMessage);
void T_UART_vHandleSemaphore(SEMA sema);
void T_UART_vHandleReceive(U8 u8Channel);
void T_UART_vHandleTransmit(U8 u8Port);

// The channel's transmit (bTxNotRx) or receive queue; -1 for a channel above 2.
int T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx);
// TRUE when the channel has an owner; FALSE for a channel above 2.
BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel);

// How the receive step takes what the driver holds: a block at a time (DD_UART_u32GetBlock, the
// default), or (FALSE) byte by byte through DD_UART_bRxCharAvail and H_UART_u16FetchRx, as a
// driver without block reads is served (tests).
void T_UART_vSetBlockReads(BOOLEAN bBlocks);

// What tests look at: a copy of one channel's state.
struct T_UART_CHANNEL_STATE {
  TASK taskOwner;
  U32 u32CharacterTime;
  U32 u32CurrentBaudrate;
  BOOLEAN bFindInitialCR;
  BOOLEAN bLastCharCR;
  U32 u32Triggers;  // entries in the trigger list
};
BOOLEAN T_UART_bChannelState(U8 u8Channel, T_UART_CHANNEL_STATE* pState);
BOOLEAN T_UART_bInitPeriod(void);
BOOLEAN T_UART_bShutDown(void);
// Back to the start contents: every channel free, trigger lists freed, start period on, not
// shut down (tests; the start-period timer is released when one runs).
void T_UART_vReset(void);
