// XMODEM with CRC-16 over a serial channel's service-layer queues: the unit sends 1024-byte
// blocks (XMODEM-1K) and receives 128-byte or 1024-byte blocks. The transfer never touches the
// serial driver: it puts bytes into the channel's transmit queue (1-byte elements) and takes
// them from its receive queue (16-bit elements, the byte in the low half), the queues the UART
// task moves to and from the port. One transfer runs at a time, under RES_XMODEM.
//
// Receiving is hardened against a noisy line: a repeat of the block just accepted (its ACK was
// lost) is acknowledged again and dropped; after a broken block (wrong number or complement,
// CRC error, a byte missing for 1 s) the rest of it is read and discarded until the line is
// quiet for 1 s, and only then NAKed, so its data bytes are never taken for headers. A sender
// answered NAK sends the block again at once, and waits up to ten seconds (not one) for the
// answer to its first EOT: receivers that confirm the end after a quiet second answer late.
#pragma once

#include "base/types.h"

enum XMODEM_STAT {
  XMODEM_ABORT = 1,
  XMODEM_RETRY = 2,
  XMODEM_TIMEOUT = 3,
  XMODEM_STX = 4,
  XMODEM_SOH = 5,
  XMODEM_EOT = 6,
  XMODEM_CRC_ERROR = 7,
  XMODEM_OVERFLOW = 8,
  XMODEM_OK = 9,
};

// Control characters on the line.
constexpr U8 XMODEM_SOH_CHAR = 0x01;
constexpr U8 XMODEM_STX_CHAR = 0x02;
constexpr U8 XMODEM_EOT_CHAR = 0x04;
constexpr U8 XMODEM_ACK_CHAR = 0x06;
constexpr U8 XMODEM_NAK_CHAR = 0x15;
constexpr U8 XMODEM_CAN_CHAR = 0x18;
constexpr U8 XMODEM_CRC_CHAR = 0x43;  // "C": the receiver asks for CRC mode
constexpr U8 XMODEM_SUB_CHAR = 0x1A;  // padding

// Fills buffer with the next data (at most 1024 bytes) and returns the count; 0: no more.
typedef U32 TRANSMIT_BLOCK_FUNCTION(U8* buffer, void* param);
// Takes one received block (count 128 or 1024, data at the start of buffer); called once more
// with count 0 and a null buffer when the transfer ends, whatever its outcome.
typedef void RECEIVE_BLOCK_FUNCTION(U32 count, U8* buffer, void* param);

// Sends s32SizeOfBufferBytes bytes of pcBuffer (no callback), or the blocks pfnBlock writes
// into pcBuffer (which then needs room for 1024 bytes). TRUE when the receiver acknowledged
// the end of the transfer.
BOOLEAN U_XMODEM_bTransmit(U8 u8Port, U8* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam);
// Receives into pcBuffer of *ps32SizeOfBufferBytes bytes: without a callback the blocks follow
// each other, with one every block lands at the start of the buffer and goes to the callback.
// On return *ps32SizeOfBufferBytes holds the bytes received (without a callback the total,
// with one the length of the last block delivered, 0 when none). A block longer than the room
// left cancels the transfer with eight CANs.
BOOLEAN U_XMODEM_bReceive(U8 u8Port, U8* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam);
// Sends CAN eight times on the current channel.
void U_XMODEM_vAbortReceive(void);
// What a transfer waits on (the queues' put and get with a time-out in ticks, the service
// clock and the pause between attempts) goes through BOARD_SEAMS (board/board_seams.h).
