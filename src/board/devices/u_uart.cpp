/*
 * Turns channel requests from other tasks into messages for the UART task and feeds bytes into its
 * transmit queue. The four request functions share one path: s_bPost checks the port, looks up the
 * mailbox and posts a zeroed message that the caller's lambda has filled. Data takes another way,
 * byte by byte into the queue that DD_UART_nOwnerQueue names.
 */
#include "board/devices/u_uart.h"

#include <atomic>
#include <cstring>

#include "board/board_seams.h"
#include "board/devices/dd_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "core/service/l_task.h"

namespace {

bool s_bUartMailbox(MBOX* mailbox) {
  U32 value = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TURT"), &value, &bValid, nullptr) || !bValid) return false;
  *mailbox = static_cast<MBOX>(value);
  return true;
}

template <typename T, typename FILL>
BOOLEAN s_bPost(U8 u8Port, CMD_ID cmd, FILL fill) {
  if (u8Port >= UART_PORTS) return FALSE;
  MBOX mailbox = 0;
  // The mailbox is looked up before the allocation, so a failed lookup leaves no message to free.
  if (!s_bUartMailbox(&mailbox)) return FALSE;
  T* message = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  memset(static_cast<void*>(message), 0, sizeof(T));
  message->header.Cmd = cmd;
  fill(*message);
  L_MBOX_Send(mailbox, message, NORMAL_PRIORITY, 0);
  return TRUE;
}

}  // namespace

BOOLEAN U_UART_bAllocateChannel(U8 u8Port) {
  return s_bPost<MSG_CAPTURE_CHANNEL>(u8Port, CMD_ID_CAPTURE_CHANNEL, [&](MSG_CAPTURE_CHANNEL& m) {
    m.uart = u8Port;
    m.semaphore = 0;
  });
}

BOOLEAN U_UART_bRegisterForChannel(U8 u8Port, U8 byteMatchChar, SEMA semaphore) {
  return s_bPost<MSG_CAPTURE_CHANNEL>(u8Port, CMD_ID_CAPTURE_CHANNEL, [&](MSG_CAPTURE_CHANNEL& m) {
    m.uart = u8Port;
    m.byteMatchCharacter = byteMatchChar;
    m.semaphore = semaphore;
  });
}

BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800) {
  return s_bPost<MSG_DISCONNECT>(u8Port, CMD_ID_DISCONNECT, [&](MSG_DISCONNECT& m) {
    m.channel = u8Port;
    m.flag = bForce4800;
  });
}

BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate) {
  return s_bPost<MSG_CHANGE_BAUD_RATE>(u8Port, CMD_ID_CHANGE_BAUD_RATE, [&](MSG_CHANGE_BAUD_RATE& m) {
    m.baud_rate = u32BaudRate;
    m.uart = u8Port;
  });
}

BOOLEAN U_UART_bTransmitData(U8 u8Port, const char* pcData, int nSize) {
  // The queue is checked before the count, so even an empty send is FALSE on a port without a
  // queue.
  int queue = DD_UART_nOwnerQueue(u8Port, TRUE);
  if (queue == -1) return FALSE;
  if (nSize <= 0 || pcData == nullptr) return TRUE;
  const bool bUartTask = L_TASK_GetID(0) == TASK_UARTTASK;
  // The time limit holds for each byte, not for the call, and bytes queued before a FALSE stay
  // queued, so a caller that repeats the whole buffer queues them twice.
  for (int i = 0; i < nSize; i++) {
    const U8 byte = static_cast<U8>(pcData[i]);
    if (bUartTask) {
      // The UART task cannot wait for itself: it sends the queue out and tries again.
      while (L_QUEUE_Put(queue, &byte) == -lsQUEUE_FULL) DD_UART_vOwnerTransmit(u8Port);
    } else if (BOARD_SEAM(L_QUEUE_PutWaitTicks)(queue, &byte, U_UART_TRANSMIT_WAIT_MS) == -lsQUEUE_FULL) {
      return FALSE;
    }
  }
  return TRUE;
}
