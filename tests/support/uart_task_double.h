// A stand-in for the UART task of the instrument area: it moves bytes between a serial port and
// the channel's service-layer queues as the UART task does (received bytes from the port's
// ring into the receive queue as 16-bit elements, low byte; the transmit queue's bytes to the
// port), on a thread of its own. Its queue and drain calls replace the UART task's
// (DD_UART_vSetOwnerCalls; who owns a channel is still the task's answer), and every
// put-with-wait of the client is recorded (BOARD_vSetSeams).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "base/types.h"

class UartTaskDouble {
 public:
  // Installs the client seams; bDrain false: the transmit queue is never emptied (a stalled
  // task). Ports must be open (H_UART_u32Setup) before Start.
  explicit UartTaskDouble(bool bDrain = true);
  ~UartTaskDouble();  // stops the thread, restores the seams
  UartTaskDouble(const UartTaskDouble&) = delete;
  UartTaskDouble& operator=(const UartTaskDouble&) = delete;

  // Starts moving the bytes of port (0-2).
  void Start(U8 u8Port);
  void Stop();

  // The put waits the client asked for, in ticks.
  std::vector<U32> PutWaits();

  // The UART task's answers: the queue of a channel, and sending a channel's queue out.
  static int GetQueue(U8 u8Channel, BOOLEAN bTxNotRx);
  static void HandleTransmit(U8 u8Port);

 private:
  void Run(U8 u8Port);
  bool bDrain_;
  std::atomic<bool> bStop_{false};
  std::thread thread_;
};
