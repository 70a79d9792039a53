/*
 * Plays the UART task on a thread that carries bytes between a port and its channel's queues. The
 * constructor empties the queues and swaps in its own owner calls and a put-with-wait that notes
 * the ticks before passing the call on; the destructor undoes this. The saved calls and noted
 * waits are shared by the whole process, so only one instance should live at a time.
 */
#include "support/uart_task_double.h"

#include <chrono>

#include "board/devices/dd_uart.h"
#include "board/board_seams.h"
#include "core/gen/service_tables.h"
#include "core/service/l_queue.h"

namespace {

std::mutex s_mutex;
std::vector<U32> s_putWaits;

// The lock covers only the note: the put may block, and holding the mutex meanwhile would stall
// PutWaits and other putters.
ERC s_putWait(QUEUE queue, const void* element, U32 ticks) {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_putWaits.push_back(ticks);
  }
  return L_QUEUE_PutWaitTicks(queue, element, ticks);
}

BOARD_SEAMS s_vSeams(void) {
  BOARD_SEAMS s{};
  s.L_QUEUE_PutWaitTicks = s_putWait;
  return s;
}
const BOARD_SEAMS s_seams = s_vSeams();

// The UART task's calls in force before the double (the channel ownership stays theirs).
const DD_UART_OWNER_CALLS* s_pTaskCalls = nullptr;
BOOLEAN s_bOwned(U8 u8Channel) {
  return s_pTaskCalls != nullptr && s_pTaskCalls->bChannelIsOwned != nullptr ? s_pTaskCalls->bChannelIsOwned(u8Channel)
                                                                             : FALSE;
}
const DD_UART_OWNER_CALLS s_ownerCalls = {s_bOwned, UartTaskDouble::GetQueue, UartTaskDouble::HandleTransmit};

}  // namespace

UartTaskDouble::UartTaskDouble(bool bDrain) : bDrain_(bDrain) {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_putWaits.clear();
  }
  for (QUEUE q = Q_TRANSMIT_UART0; q <= Q_RECEIVE_UART2; q++) L_QUEUE_Purge(q);
  // Saved before the replacement goes in; s_bOwned forwards to these calls and would otherwise
  // call itself without end.
  s_pTaskCalls = DD_UART_pOwnerCalls();
  DD_UART_vSetOwnerCalls(&s_ownerCalls);
  BOARD_vSetSeams(&s_seams);
}

UartTaskDouble::~UartTaskDouble() {
  // The thread must be gone before the seams and queues are restored, or it could still move bytes
  // into a purged queue.
  Stop();
  BOARD_vSetSeams(nullptr);
  DD_UART_vSetOwnerCalls(s_pTaskCalls);
  for (QUEUE q = Q_TRANSMIT_UART0; q <= Q_RECEIVE_UART2; q++) L_QUEUE_Purge(q);
}

void UartTaskDouble::Start(U8 u8Port) {
  // Assigning to a std::thread that is still joinable ends the process, so a running one is joined
  // first.
  Stop();
  bStop_.store(false);
  thread_ = std::thread([this, u8Port] { Run(u8Port); });
}

void UartTaskDouble::Stop() {
  bStop_.store(true);
  if (thread_.joinable()) thread_.join();
}

std::vector<U32> UartTaskDouble::PutWaits() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_putWaits;
}

int UartTaskDouble::GetQueue(U8 u8Channel, BOOLEAN bTxNotRx) {
  if (u8Channel > 2) return -1;
  // Each channel has a transmit and a receive queue, hence the step of 2: channel 2 transmits on
  // Q_TRANSMIT_UART0 + 4.
  return (bTxNotRx ? Q_TRANSMIT_UART0 : Q_RECEIVE_UART0) + 2 * u8Channel;
}

void UartTaskDouble::HandleTransmit(U8 u8Port) {
  QUEUE tx = GetQueue(u8Port, TRUE);
  if (tx < 0) return;
  U8 byte;
  while (L_QUEUE_Get(tx, &byte) == lsSUCCESS) DD_UART_vSendByte(u8Port, byte);
}

void UartTaskDouble::Run(U8 u8Port) {
  // u8Port has to be 0 to 2, since rx - 1 is used as an index into QueueParams.
  const QUEUE rx = GetQueue(u8Port, FALSE);
  while (!bStop_.load()) {
    bool bMoved = false;
    // A full receive queue keeps the byte in the ring until there is room.
    while (DD_UART_bRxCharAvail(u8Port) && L_QUEUE_Inquire(rx) < static_cast<S32>(QueueParams[rx - 1].QParamDepth)) {
      U16 element = DD_UART_u8Getch(u8Port);
      if (L_QUEUE_Put(rx, &element) != lsSUCCESS) break;
      bMoved = true;
    }
    if (bDrain_) HandleTransmit(u8Port);
    // An idle pass sleeps instead of spinning; a pass that moved bytes looks again at once.
    if (!bMoved) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}
