/*
 * Stands in for the serial driver by filling a seam table with functions that work on an array of
 * in-memory port records. Bytes fed by a test wait in a port's input until the task fetches them
 * singly or as a block, while what the task writes or sets is appended to the same record.
 * Installing resets the records, so feed bytes and take readings after that call.
 */
#include "support/uart_driver_double.h"

#include "board/devices/h_uart.h"
#include "instruments/instruments_seams.h"
#include "instruments/serial/t_uart.h"

namespace {

UartDriverPort s_ports[UART_PORTS];

// Returns the microseconds one character takes, at ten bits each: 9600 baud is 960 characters a
// second, so 1041. A rate below 10 returns 0 instead of dividing by zero.
U32 Setup(U8 u8Port, U32 u32Baud, BOOLEAN) {
  if (u8Port >= UART_PORTS) return 0;
  s_ports[u8Port].opens++;
  if (u32Baud != 0) s_ports[u8Port].rates.push_back(u32Baud);
  const U32 charactersPerSecond = u32Baud / 10;
  return charactersPerSecond == 0 ? 0 : 1000000 / charactersPerSecond;
}
U32 SetBaudRate(U8 u8Port, U32 u32Baud) {
  if (u8Port < UART_PORTS && u32Baud != 0) s_ports[u8Port].rates.push_back(u32Baud);
  // The port behind UART_PORTS is never open, so the board's call only computes.
  return H_UART_u32SetBaudRate(UART_PORTS, u32Baud);
}
void SetMode(U8 u8Port, UART_MODE mode) {
  if (u8Port < UART_PORTS) s_ports[u8Port].modes.push_back(mode);
}
void PutChar(U8 u8Port, U8 c) {
  if (u8Port < UART_PORTS) s_ports[u8Port].output.push_back(static_cast<char>(c));
}
BOOLEAN RxCharAvail(U8 u8Port) { return u8Port < UART_PORTS && !s_ports[u8Port].input.empty(); }
// 255 for an empty port can also be a real byte, so RxCharAvail has to be asked first to tell them
// apart.
U16 FetchRx(U8 u8Port) {
  if (u8Port >= UART_PORTS || s_ports[u8Port].input.empty()) return 255;
  const U8 c = s_ports[u8Port].input.front();
  s_ports[u8Port].input.pop_front();
  return c;
}
U8 GetRxStatus(U8 u8Port) { return u8Port < UART_PORTS ? s_ports[u8Port].rxStatus : 0; }
void Shutdown(U8 u8Port) {
  if (u8Port < UART_PORTS) s_ports[u8Port].closes++;
}

// The take is counted even when nothing is waiting, so polls of an empty port show up in
// blockTakes too.
U32 FetchRxBlock(U8 u8Port, U8* pu8Bytes, U32 u32Max) {
  if (u8Port >= UART_PORTS) return 0;
  s_ports[u8Port].blockTakes++;
  U32 n = 0;
  for (; n < u32Max && !s_ports[u8Port].input.empty(); n++) pu8Bytes[n] = static_cast<U8>(FetchRx(u8Port));
  return n;
}

INSTRUMENTS_SEAMS Driver(void) {
  INSTRUMENTS_SEAMS d{};
  d.H_UART_u32Setup = Setup;
  d.H_UART_u32SetBaudRate = SetBaudRate;
  d.H_UART_vSetMode = SetMode;
  d.H_UART_vPutChar = PutChar;
  d.DD_UART_bRxCharAvail = RxCharAvail;
  d.H_UART_u16FetchRx = FetchRx;
  d.DD_UART_u8GetRxStatus = GetRxStatus;
  d.H_UART_vShutdown = Shutdown;
  d.DD_UART_u32GetBlock = FetchRxBlock;
  return d;
}
const INSTRUMENTS_SEAMS s_seams = Driver();

}  // namespace

void UART_DRIVER_DOUBLE_vInstall(bool bBlocks) {
  // Cleared before the seams go in, so the task cannot meet bytes left from an earlier test.
  for (UartDriverPort& port : s_ports) port = UartDriverPort{};
  T_UART_vSetBlockReads(bBlocks ? TRUE : FALSE);
  INSTRUMENTS_vSetSeams(&s_seams);
}
void UART_DRIVER_DOUBLE_vRemove(void) {
  INSTRUMENTS_vSetSeams(nullptr);
  // Block reads go back on whatever the install call had chosen.
  T_UART_vSetBlockReads(TRUE);
}
// A number out of range yields port 0's record, so the reference is valid for every argument.
UartDriverPort& UART_DRIVER_DOUBLE_Port(U8 u8Port) { return s_ports[u8Port < UART_PORTS ? u8Port : 0]; }
void UART_DRIVER_DOUBLE_vFeed(U8 u8Port, const std::string& bytes) {
  for (char c : bytes) UART_DRIVER_DOUBLE_Port(u8Port).input.push_back(static_cast<U8>(c));
}
