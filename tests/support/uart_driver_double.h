// A serial driver without ports for the UART task (in the instruments area's table): each port
// has a list of bytes waiting to be read, and what the task did to it is recorded (opens, rates,
// modes, bytes written, closes). Rates go through the board's own character-time arithmetic
// (H_UART_u32SetBaudRate on a closed port changes nothing).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "board/devices/dd_uart.h"
#include "base/types.h"

struct UartDriverPort {
  std::deque<U8> input;       // bytes the port will deliver, in order
  std::string output;         // bytes the task wrote
  std::vector<U32> rates;     // every rate set (set-up and changes), in order
  std::vector<UART_MODE> modes;
  int opens = 0;
  int closes = 0;
  U8 rxStatus = 0;
  int blockTakes = 0;  // block reads the task made (with bBlocks)
};

// Installs the double (fresh ports) into the UART task; Remove gives the real driver back.
// With bBlocks the driver also hands over blocks (what it holds, up to a maximum, in one step).
void UART_DRIVER_DOUBLE_vInstall(bool bBlocks = false);
void UART_DRIVER_DOUBLE_vRemove(void);
UartDriverPort& UART_DRIVER_DOUBLE_Port(U8 u8Port);
void UART_DRIVER_DOUBLE_vFeed(U8 u8Port, const std::string& bytes);
