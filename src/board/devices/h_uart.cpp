/*
 * Keeps no state of its own: calls become driver requests, and the one value computed here is the
 * character time.
 */
#include "board/devices/h_uart.h"

namespace {

U32 s_u32CharacterTime(U32 u32Baud) {
  // Counts ten bit times per character; both divisions truncate, so 4800 baud gives 480 characters
  // per second and 2083 microseconds, while rates below 10 give 0 instead of dividing by zero.
  U32 charactersPerSecond = u32Baud / 10;
  return charactersPerSecond == 0 ? 0 : 1000000 / charactersPerSecond;
}

}  // namespace

U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN bHalfDuplex) {
  (void)bHalfDuplex;
  DD_UART_vInit(u8Port);
  if (u32Baud != 0) DD_UART_vChangeBaudRate(u8Port, u32Baud);
  DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
  return s_u32CharacterTime(u32Baud);
}

U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32BaudRate) {
  if (u32BaudRate == 0) return 0;
  DD_UART_vChangeBaudRate(u8Port, u32BaudRate);
  return s_u32CharacterTime(u32BaudRate);
}

void H_UART_vSetMode(U8 u8Port, UART_MODE mode) {
  switch (mode) {
    case UART_OFF:
      DD_UART_vTxRxEnable(u8Port, FALSE, FALSE);
      break;
    case UART_HALF_DUPLEX_RECEIVE:
      DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
      break;
    case UART_HALF_DUPLEX_TRANSMIT:
      DD_UART_vTxRxEnable(u8Port, TRUE, FALSE);
      break;
    case UART_FULL_DUPLEX:
      DD_UART_vTxRxEnable(u8Port, TRUE, TRUE);
      break;
    default:
      break;
  }
}

void H_UART_vPutChar(U8 u8Port, U8 c) {
  // Spins on the calling thread until the driver reports its transmit buffer empty.
  while (!DD_UART_bTxBufferEmpty(u8Port)) {
  }
  DD_UART_vSendByte(u8Port, c);
}

// Widens the driver's byte, so the upper eight bits are 0.
U16 H_UART_u16FetchRx(U8 u8Port) { return DD_UART_u8Getch(u8Port); }

void H_UART_vShutdown(U8 u8Port) { DD_UART_vKill(u8Port); }
