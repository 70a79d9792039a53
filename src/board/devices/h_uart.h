// The serial abstraction over the driver: set-up with the character time, line modes,
// single-byte put and fetch. Ports 0-2; a port above 2 is ignored by the driver below.
#pragma once

#include "board/devices/dd_uart.h"
#include "base/types.h"

// Opens the port (DD_UART_vInit), sets the rate when one is given, then receive on and
// transmit off. Returns the character time in microseconds, 1000000 / (baud / 10), or 0 when
// no rate (0) is given, the rate then unchanged. bHalfDuplex is not used here: the UART task
// switches a full-duplex port to UART_FULL_DUPLEX itself.
U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN bHalfDuplex);
// 0 for rate 0 (nothing changes); else sets the rate and returns the character time.
U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32BaudRate);
// UART_OFF: transmit off, receive off; UART_HALF_DUPLEX_RECEIVE off, on;
// UART_HALF_DUPLEX_TRANSMIT on, off; UART_FULL_DUPLEX on, on; any other value nothing.
void H_UART_vSetMode(U8 u8Port, UART_MODE mode);
void H_UART_vPutChar(U8 u8Port, U8 c);
U16 H_UART_u16FetchRx(U8 u8Port);
void H_UART_vShutdown(U8 u8Port);
