// The serial driver: ports 0-2 ("/dev/ttyO4", "/dev/ttyO1", "/dev/ttyO3") in raw 8-bit mode.
// One reader thread per open port moves received bytes into the port's 256-byte ring (at most
// 255 bytes held) and signals the port's receive semaphore after each read; the UART task is
// the one consumer. The ring takes no lock: only the reader writes putidx, only the consumer
// writes getidx, and the reader publishes putidx after the bytes are in place.
//
// Nothing is lost on the way in, however fast the peer sends. The reader takes from the device
// only what the ring has room for; a full ring leaves the rest in the device's buffer (for a
// pseudo-terminal: the kernel's, and then the peer's blocking write) and the reader sleeps
// until the consumer makes room. While a task owns the port's channel and the UART task's
// receive queue of that channel is full, DD_UART_bRxCharAvail answers FALSE, so the bytes stay
// in the ring instead of being dropped at the queue; the receive queue's not-full condition
// signals the port's receive semaphore, so the UART task carries on as soon as the owner takes
// a byte.
//
// Every function ignores a port above 2 (results as for a closed port). Only -1 is a failed
// open, and -1 marks a closed port. A kill wakes the port's reader, waits for it to end and
// only then closes the descriptor, so a reader never reads from a number reused by another
// file.
#pragma once

#include <atomic>
#include <pthread.h>

#include "base/types.h"

constexpr U8 UART_PORTS = 3;
constexpr U32 UART_RING_SIZE = 256;
constexpr int UART_CLOSED = -1;

enum UART_MODE { UART_OFF = 1, UART_HALF_DUPLEX_RECEIVE = 2, UART_HALF_DUPLEX_TRANSMIT = 3, UART_FULL_DUPLEX = 4 };

struct UART_INFO_STD {
  const char* dev_name;
  std::atomic<int> dev_handle;           // the open device; UART_CLOSED when closed
  SEMA receive_sema;                     // signalled once per received byte
  std::atomic<BOOLEAN> xmit_enable;      // bytes are written only while set
  std::atomic<bool> bReaderRunning;      // the reader thread has not ended yet
  pthread_t uart_read_thread;            // valid while bReaderJoinable
  bool bReaderJoinable;                  // a reader was started and not yet joined
  std::atomic<U32> getidx;               // ring read index, advanced by the consumer only
  std::atomic<U32> putidx;               // ring write index, advanced by the reader only
  U8 qbuffer[UART_RING_SIZE];            // the receive ring
  int wake_fd;                           // eventfd that wakes the reader: to end, or room made (-1: none yet)
  std::atomic<bool> bStopReader;
  std::atomic<bool> bWaitingForRoom;     // the reader sleeps on a full ring until the consumer writes wake_fd
};
typedef UART_INFO_STD UART_INFO;

extern UART_INFO uart_info[UART_PORTS];

struct XLAT_BAUD_STD {
  U32 baudrate;
  U32 baudbits;  // the terminal speed code (B4800, …)
};
typedef XLAT_BAUD_STD XLAT_BAUD;
extern const XLAT_BAUD xbtable[9];

// What the driver and the channel client (u_uart) ask of the serial task (which sits floors
// above them): whether a task owns a channel, the channel's receive or transmit queue (-1 for
// none), and moving every byte of a channel's transmit queue to its port. The serial task
// hands them over once, as its module loads; without them every channel is free and has no
// queue.
struct DD_UART_OWNER_CALLS {
  BOOLEAN (*bChannelIsOwned)(U8 u8Channel);
  int (*nGetQueue)(U8 u8Channel, BOOLEAN bTxNotRx);
  void (*vHandleTransmit)(U8 u8Port);
};
void DD_UART_vSetOwnerCalls(const DD_UART_OWNER_CALLS* pCalls);
// The calls in force (nullptr before the serial task handed them over).
const DD_UART_OWNER_CALLS* DD_UART_pOwnerCalls(void);
// Through the calls: the channel's queue (-1 without them), and its transmit queue sent out.
int DD_UART_nOwnerQueue(U8 u8Channel, BOOLEAN bTxNotRx);
void DD_UART_vOwnerTransmit(U8 u8Port);

void DD_UART_vInit(U8 u8Port);
void* DD_UART_ReadThread(void* vptr);
U8 DD_UART_u8Getch(U8 u8Port);
BOOLEAN DD_UART_bRxCharAvail(U8 u8Port);
// Takes what the ring holds, at most u32Max bytes, into pu8Bytes in one step (the reader is
// woken once when half the ring came free); the count taken. A closed port gives 0.
U32 DD_UART_u32GetBlock(U8 u8Port, U8* pu8Bytes, U32 u32Max);
void DD_UART_vSendByte(U8 u8Port, U8 u8Data);
U32 DD_UART_u32FetchTxCount(U8 u8Port);
BOOLEAN DD_UART_bTxComplete(U8 u8Port);
BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port);
BOOLEAN DD_UART_bTxBufferEmpty(U8 u8Port);
U8 DD_UART_u8GetRxStatus(U8 u8Port);
U32 DD_UART_u32ReadReceiveError(void);
BOOLEAN DD_UART_bIsRxIntEnabled(void);
void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTxEnable, BOOLEAN bRxEnable);
void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32BaudRate);
void DD_UART_vKill(U8 u8Port);

// The port's current rate in baud from its terminal settings, 0 when closed or unknown
// (tests and the log).
U32 DD_UART_u32GetBaudRate(U8 u8Port);
// Bytes waiting in the ring (held back ones included).
U32 DD_UART_u32RxCount(U8 u8Port);
