// The UART task: channel table, trigger lists, receive and transmit steps, mailbox requests.
#include "instruments/serial/t_uart.h"

#include <algorithm>
#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/devices/dd_uart.h"
#include "board/devices/h_uart.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"

namespace {

// One registration: the trigger character, the semaphore that tells the registering task
// that its trigger took the channel, and that task.
struct CONDITIONAL_CHANNEL_LOCK {
  U8 cTriggerCharacter;
  SEMA semaNotify;
  TASK taskOwner;
  CONDITIONAL_CHANNEL_LOCK* pNext;
};

// A taskOwner of 0 marks a free channel. With an owner set, pConditionalList tells the two kinds
// of holding apart for s_vCapture: an empty list means a plain capture, a filled one means the
// channel is lent through triggers.
struct CHANNEL_CONTROL {
  TASK taskOwner;
  // What the driver returned at the last setup or rate change; here it is only stored and reported
  // by T_UART_bChannelState.
  U32 u32CharacterTime;
  U32 u32CurrentBaudrate;
  CONDITIONAL_CHANNEL_LOCK* pConditionalList;
  // While TRUE, the receive step throws bytes away up to and including the next CR or LF, so
  // listening begins at the start of a line.
  BOOLEAN bFindInitialCR;
  // TRUE when the last byte looked at was a CR or LF; only then may the next byte on a free
  // channel be compared with the triggers.
  BOOLEAN bLastCharCR;
  const BOOLEAN bHalfDuplex;
  const U32 u32InitialBaudRate;
  const QUEUE queueTransmit;
  const QUEUE queueReceive;
  const SEMA semaTransmit;
  const SEMA semaReceive;
};

// The initialisers follow the member order of CHANNEL_CONTROL. Its const members rule out
// assigning a whole entry, which is why T_UART_vReset restores the other members one by one.
CHANNEL_CONTROL s_sControl[T_UART_CHANNELS] = {
    {0, 0, 4800, nullptr, TRUE, FALSE, FALSE, 4800, Q_TRANSMIT_UART0, Q_RECEIVE_UART0, SEMA_QUEUE_TX0, SEMA_QUEUE_RX0},
    {0, 0, 38400, nullptr, TRUE, FALSE, FALSE, 38400, Q_TRANSMIT_UART1, Q_RECEIVE_UART1, SEMA_QUEUE_TX1, SEMA_QUEUE_RX1},
    {0, 0, 38400, nullptr, TRUE, FALSE, FALSE, 38400, Q_TRANSMIT_UART2, Q_RECEIVE_UART2, SEMA_QUEUE_TX2, SEMA_QUEUE_RX2},
};

std::atomic<BOOLEAN> s_bInitPeriod{TRUE};
// Set by s_vShutdown and cleared only by T_UART_vReset. It is atomic because the transmit step
// that reads it is also handed to the driver through s_ownerCalls.
std::atomic<BOOLEAN> s_bShutdown{FALSE};
TIMER_INFO* s_pInitTimer = nullptr;

// The driver hands over what it holds a block at a time, or (FALSE) byte by byte.
std::atomic<BOOLEAN> s_bBlockReads{TRUE};

// The noreturn promise rests on U_RESET_vReset not coming back; T_UART_vStart relies on it when it
// uses the timer pointer right after its null check.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

BOOLEAN s_bLineEnd(U8 c) { return c == 0x0D || c == 0x0A; }

// Received bytes go to the channel's receive queue in blocks of at most this many; what a full
// queue has no room for is lost.
constexpr U32 RECEIVE_BLOCK = 256;

// The list head is cleared before the entries are freed, and each pNext is read before its entry
// goes, since the entry may not be touched afterwards.
void s_vFreeTriggers(CHANNEL_CONTROL& channel) {
  CONDITIONAL_CHANNEL_LOCK* pEntry = channel.pConditionalList;
  channel.pConditionalList = nullptr;
  while (pEntry != nullptr) {
    CONDITIONAL_CHANNEL_LOCK* pNext = pEntry->pNext;
    H_MEMORY_vFree(pEntry);
    pEntry = pNext;
  }
}

// Keeps the stored rate and character time in step with the port. The channel number is not
// checked here, so callers must have done that.
void s_vSetRate(U8 u8Channel, U32 u32Baud) {
  CHANNEL_CONTROL& channel = s_sControl[u8Channel];
  channel.u32CurrentBaudrate = u32Baud;
  channel.u32CharacterTime = INSTRUMENTS_SEAM(H_UART_u32SetBaudRate)(u8Channel, u32Baud);
}

void s_vCapture(MSG_CAPTURE_CHANNEL* pMessage) {
  // The answer travels in the message itself. Starting from FALSE makes every early return below a
  // refusal.
  pMessage->flag = FALSE;
  if (pMessage->uart >= T_UART_CHANNELS) return;
  CHANNEL_CONTROL& channel = s_sControl[pMessage->uart];
  const TASK sender = pMessage->header.msghdr.task;
  if (pMessage->semaphore == 0) {
    // A plain capture: a free channel, or one the sender holds without triggers.
    const bool bFree = channel.taskOwner == 0;
    // A task may repeat its own plain capture, but once the channel has a trigger list even the
    // owner is refused here. A free channel is granted whether or not triggers are registered for
    // it.
    const bool bHeldPlainly = channel.taskOwner == sender && channel.pConditionalList == nullptr;
    if (!bFree && !bHeldPlainly) return;
    channel.taskOwner = sender;
    // The new owner gets bytes from the next one on, without waiting for a line end first.
    channel.bFindInitialCR = FALSE;
    pMessage->flag = TRUE;
  } else if (pMessage->semaphore == -1) {
    // A forced capture takes the channel whoever holds it; the old owner is not told.
    channel.taskOwner = sender;
    channel.bFindInitialCR = FALSE;
    pMessage->flag = TRUE;
  } else {
    // A registration: refused while a plain capture holds the channel.
    if (channel.taskOwner != 0 && channel.pConditionalList == nullptr) return;
    auto* pEntry = static_cast<CONDITIONAL_CHANNEL_LOCK*>(H_MEMORY_pvMalloc(sizeof(CONDITIONAL_CHANNEL_LOCK)));
    pEntry->cTriggerCharacter = pMessage->byteMatchCharacter;
    pEntry->semaNotify = pMessage->semaphore;
    pEntry->taskOwner = sender;
    // New entries go to the front and the receive step stops at the first match, so the latest
    // registration wins. If task 5 and then task 6 register the same character, task 6 gets the
    // channel. Registering alone changes neither the owner nor the line state.
    pEntry->pNext = channel.pConditionalList;
    channel.pConditionalList = pEntry;
    pMessage->flag = TRUE;
  }
}

// Only the owner can release; requests from other tasks are ignored. The trigger list stays, so a
// later line can choose an owner again.
void s_vRelease(const MSG_DISCONNECT* pMessage) {
  if (pMessage->channel >= T_UART_CHANNELS) return;
  CHANNEL_CONTROL& channel = s_sControl[pMessage->channel];
  if (channel.taskOwner == 0 || channel.taskOwner != pMessage->header.msghdr.task) return;
  channel.taskOwner = 0;
  // With the flag set the port is left at 4800, otherwise at its table rate: channel 1 goes back
  // to 38400.
  s_vSetRate(pMessage->channel, pMessage->flag ? 4800 : channel.u32InitialBaudRate);
  // The rest of the line in progress is skipped, so a trigger character in the middle of it cannot
  // lend the channel out again.
  channel.bFindInitialCR = TRUE;
  channel.bLastCharCR = FALSE;
}

void s_vChangeBaudRate(MSG_CHANGE_BAUD_RATE* pMessage) {
  pMessage->flag = FALSE;
  if (pMessage->uart >= T_UART_CHANNELS) return;
  CHANNEL_CONTROL& channel = s_sControl[pMessage->uart];
  // On a free channel any task may change the rate; on an owned one only the owner may.
  if (channel.taskOwner != 0 && channel.taskOwner != pMessage->header.msghdr.task) return;
  pMessage->flag = TRUE;
  // A request for the rate already in use is still answered TRUE, but the driver is not called.
  if (pMessage->baud_rate != channel.u32CurrentBaudrate) s_vSetRate(pMessage->uart, pMessage->baud_rate);
}

// Opens with the current rate rather than the table rate, so a reopening after a receive error
// keeps a rate set by the owner. Owner and triggers are left alone, but both queues are emptied,
// and even an owned channel then receives nothing until the next line end.
void s_vOpen(U8 u8Channel) {
  CHANNEL_CONTROL& channel = s_sControl[u8Channel];
  channel.u32CharacterTime = INSTRUMENTS_SEAM(H_UART_u32Setup)(u8Channel, channel.u32CurrentBaudrate, channel.bHalfDuplex);
  if (!channel.bHalfDuplex) INSTRUMENTS_SEAM(H_UART_vSetMode)(u8Channel, UART_FULL_DUPLEX);
  L_QUEUE_Purge(channel.queueReceive);
  L_QUEUE_Purge(channel.queueTransmit);
  channel.bFindInitialCR = TRUE;
}

void s_vShutdown(void) {
  for (U8 u8Channel = 0; u8Channel < T_UART_CHANNELS; u8Channel++) {
    CHANNEL_CONTROL& channel = s_sControl[u8Channel];
    INSTRUMENTS_SEAM(H_UART_vShutdown)(u8Channel);
    channel.taskOwner = 0;
    s_vFreeTriggers(channel);
  }
  // From here on the transmit step empties the queues instead of sending, so nothing reaches a
  // port that has been shut down.
  s_bShutdown.store(TRUE);
}

void s_vEndInitPeriod(void) {
  s_bInitPeriod.store(FALSE);
  // A repeated call finds no timer and merely stores FALSE again.
  if (s_pInitTimer != nullptr) {
    L_TIMER_Stop(s_pInitTimer);
    L_TIMER_Release(s_pInitTimer);
    s_pInitTimer = nullptr;
  }
}

// A receive status other than 0 opens the port again from a clean state.
void s_vReceiveError(U8 u8Channel) {
  if (INSTRUMENTS_SEAM(DD_UART_u8GetRxStatus)(u8Channel) == 0) return;
  CHANNEL_CONTROL& channel = s_sControl[u8Channel];
  s_vOpen(u8Channel);
  channel.bLastCharCR = FALSE;
}

}  // namespace

void T_UART_vSetBlockReads(BOOLEAN bBlocks) { s_bBlockReads.store(bBlocks); }

int T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx) {
  if (u8Channel >= T_UART_CHANNELS) return -1;
  return bTxNotRx ? s_sControl[u8Channel].queueTransmit : s_sControl[u8Channel].queueReceive;
}

BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel) {
  if (u8Channel >= T_UART_CHANNELS) return FALSE;
  return s_sControl[u8Channel].taskOwner != 0 ? TRUE : FALSE;
}

// Works in three stages: during the start period everything is discarded, then bytes are skipped
// up to a line end if one is still being sought, and the rest is moved in blocks to the owner or
// matched against the triggers.
void T_UART_vHandleReceive(U8 u8Channel) {
  if (u8Channel >= T_UART_CHANNELS) return;
  CHANNEL_CONTROL& channel = s_sControl[u8Channel];
  // Read once, so a change of the setting takes effect with the next call and not in the middle of
  // this one.
  const BOOLEAN bBlockReads = s_bBlockReads.load();
  if (s_bInitPeriod.load()) {
    while (INSTRUMENTS_SEAM(DD_UART_bRxCharAvail)(u8Channel)) (void)INSTRUMENTS_SEAM(H_UART_u16FetchRx)(u8Channel);
    return;
  }
  if (channel.bFindInitialCR) {
    for (;;) {
      // When the driver runs dry before a line end, bFindInitialCR stays TRUE and the next call
      // goes on searching.
      if (!INSTRUMENTS_SEAM(DD_UART_bRxCharAvail)(u8Channel)) return;
      const U8 c = static_cast<U8>(INSTRUMENTS_SEAM(H_UART_u16FetchRx)(u8Channel));
      if (s_bLineEnd(c)) {
        channel.bFindInitialCR = FALSE;
        channel.bLastCharCR = TRUE;
        break;
      }
    }
  }
  // What the driver holds goes to the owner's queue a block at a time, under one lock. A block
  // is never larger than the queue's room: the driver keeps what a full queue cannot take.
  // With a driver that hands over a block, the bytes are taken in one step too; an owner's full
  // queue leaves them in the driver, as the byte-wise driver's availability answer does.
  U16 au16Block[RECEIVE_BLOCK];
  U8 au8Taken[RECEIVE_BLOCK];
  bool bMore = true;
  while (bMore) {
    U32 u32Room = RECEIVE_BLOCK;
    const QUEUE queue = channel.queueReceive;
    // Queue numbers start at 1 while QueueParams is indexed from 0, hence the range check and the
    // minus 1.
    if (queue >= 1 && queue <= nqueues) {
      const S32 nQueued = L_QUEUE_Inquire(queue);
      const S32 nDepth = static_cast<S32>(QueueParams[queue - 1].QParamDepth);
      // Applies to owned channels only: without an owner the bytes must still be read, as one of
      // them may be a trigger.
      if (bBlockReads && channel.taskOwner != 0 && nQueued >= nDepth) return;
      // With a depth of 512 and 500 queued, the room is 12. It is never less than 1, because with
      // a room of 0 the byte-wise loop below would take nothing and leave bMore TRUE for as long
      // as the driver holds a byte.
      if (nQueued >= 0 && nDepth - nQueued < static_cast<S32>(u32Room)) u32Room = static_cast<U32>(std::max(nDepth - nQueued, 1));
    }
    U32 u32Taken = 0;
    if (bBlockReads) {
      u32Taken = INSTRUMENTS_SEAM(DD_UART_u32GetBlock)(u8Channel, au8Taken, u32Room);
      bMore = u32Taken == u32Room;  // a full block: the driver may hold more
    } else {
      // Availability is asked before the room is checked, so when the block is full bMore tells
      // whether another round is needed.
      while ((bMore = INSTRUMENTS_SEAM(DD_UART_bRxCharAvail)(u8Channel) != FALSE) && u32Taken < u32Room) {
        au8Taken[u32Taken++] = static_cast<U8>(INSTRUMENTS_SEAM(H_UART_u16FetchRx)(u8Channel));
      }
    }
    U32 u32Block = 0;
    for (U32 i = 0; i < u32Taken; i++) {
      const U8 c = au8Taken[i];
      if (channel.taskOwner != 0) {
        au16Block[u32Block++] = c;
      } else if (channel.bLastCharCR) {
        // For CR, LF, '$', 'G' with a trigger on '$': the LF matches nothing but is itself a line
        // end, so '$' is still compared. It signals the task, sets the owner and is queued, and
        // 'G' then follows through the owner branch in the same pass. A first character that
        // matches no entry is dropped, and so is the rest of its line.
        for (CONDITIONAL_CHANNEL_LOCK* pEntry = channel.pConditionalList; pEntry != nullptr; pEntry = pEntry->pNext) {
          if (pEntry->cTriggerCharacter != c) continue;
          L_SEMA_Signal(pEntry->semaNotify);
          au16Block[u32Block++] = c;  // the block is empty here: nothing is queued without an owner
          channel.taskOwner = pEntry->taskOwner;
          break;
        }
      }
      channel.bLastCharCR = s_bLineEnd(c);
    }
    if (u32Block > 0) (void)L_QUEUE_PutBlock(queue, au16Block, u32Block);
  }
}

void T_UART_vHandleTransmit(U8 u8Port) {
  if (u8Port >= T_UART_CHANNELS) return;
  CHANNEL_CONTROL& channel = s_sControl[u8Port];
  if (s_bShutdown.load()) {
    L_QUEUE_Purge(channel.queueTransmit);
    L_QUEUE_Purge(channel.queueReceive);
    return;
  }
  // Extra signals end here, as does a negative answer from the queue.
  if (L_QUEUE_Inquire(channel.queueTransmit) <= 0) return;
  // The line is switched only once there is something to send. No channel in the table is half
  // duplex at present.
  if (channel.bHalfDuplex) INSTRUMENTS_SEAM(H_UART_vSetMode)(u8Port, UART_HALF_DUPLEX_TRANSMIT);
  U8 byte = 0;
  while (L_QUEUE_Get(channel.queueTransmit, &byte) == lsSUCCESS) INSTRUMENTS_SEAM(H_UART_vPutChar)(u8Port, byte);
}

void T_UART_vHandleMessage(void* pMessage) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_CAPTURE_CHANNEL:
      s_vCapture(static_cast<MSG_CAPTURE_CHANNEL*>(pMessage));
      break;
    case CMD_ID_DISCONNECT:
      s_vRelease(static_cast<MSG_DISCONNECT*>(pMessage));
      break;
    case CMD_ID_CHANGE_BAUD_RATE:
      s_vChangeBaudRate(static_cast<MSG_CHANGE_BAUD_RATE*>(pMessage));
      break;
    case CMD_ID_SHUTDOWN:
      s_vShutdown();
      break;
    default:
      break;
  }
  // Frees every message, including those with an unknown command. The handlers must have written
  // their answer by now, and pMessage may not be used afterwards.
  H_MEMORY_vDumpMail(pMessage);
}

void T_UART_vHandleSemaphore(SEMA sema) {
  switch (sema) {
    case SEMA_RECEIVE_RDY_UART0:
      T_UART_vHandleReceive(0);
      break;
    case SEMA_RECEIVE_RDY_UART1:
      T_UART_vHandleReceive(1);
      break;
    case SEMA_RECEIVE_RDY_UART2:
      T_UART_vHandleReceive(2);
      break;
    // The queue's own semaphore and the port's ready semaphore lead to the same step. It looks at
    // the queue itself, so their order and number do not matter.
    case SEMA_QUEUE_TX0:
    case SEMA_TRANSMIT_RDY_UART0:
      T_UART_vHandleTransmit(0);
      break;
    case SEMA_QUEUE_TX1:
    case SEMA_TRANSMIT_RDY_UART1:
      T_UART_vHandleTransmit(1);
      break;
    case SEMA_QUEUE_TX2:
    case SEMA_TRANSMIT_RDY_UART2:
      T_UART_vHandleTransmit(2);
      break;
    case SEMA_RECEIVE_ERROR:
      s_vReceiveError(0);
      break;
    case SEMA_UART1_RECEIVE_ERROR:
      s_vReceiveError(1);
      break;
    case SEMA_UART2_RECEIVE_ERROR:
      s_vReceiveError(2);
      break;
    case SEMA_TIMER_UART_INIT:
      s_vEndInitPeriod();
      break;
    case SEMA_MBOX_COM1A:
      while (void* pMessage = L_MBOX_Receive(M_COM1A)) T_UART_vHandleMessage(pMessage);
      break;
    default:
      // All three channels are full duplex: no line turnaround and no fine timer is used.
      break;
  }
}

void T_UART_vStart(void) {
  // A nonzero result counts as failure: without the mailbox entry the task does not go on.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the UART Task Mailbox");
  }
  for (U8 u8Channel = 0; u8Channel < T_UART_CHANNELS; u8Channel++) {
    CHANNEL_CONTROL& channel = s_sControl[u8Channel];
    // The semaphores are tied to the queues before the port is opened, so they are in place when
    // traffic begins.
    L_QUEUE_DefineSema(channel.queueTransmit, channel.semaTransmit, QNE);
    L_QUEUE_DefineSema(channel.queueReceive, channel.semaReceive, QNE);
    s_vOpen(u8Channel);
  }
  s_pInitTimer = L_TIMER_Allocate();
  // Fatal because only this timer's semaphore ends the start period; without it every received
  // byte would be thrown away for good.
  if (s_pInitTimer == nullptr) s_vFatal(__LINE__, "No TImers");
  L_TIMER_Start(s_pInitTimer, T_UART_INIT_PERIOD_MS, 0, SEMA_TIMER_UART_INIT);
}

void T_UART_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_UART_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_UART_vStart();
  // The list ends with 0. A semaphore handled in T_UART_vHandleSemaphore must also stand here or
  // its case is never reached; the HDTX and fine timer entries fall through to the default.
  static const SEMA waitList[] = {SEMA_RECEIVE_RDY_UART0, SEMA_RECEIVE_RDY_UART1, SEMA_TRANSMIT_RDY_UART0,
                                  SEMA_TRANSMIT_RDY_UART1, SEMA_QUEUE_TX0,        SEMA_QUEUE_TX1,
                                  SEMA_HDTX0_COMPLETE,    SEMA_HDTX1_COMPLETE,    SEMA_FINE_TIMER0,
                                  SEMA_FINE_TIMER1,       SEMA_MBOX_COM1A,        SEMA_RECEIVE_ERROR,
                                  SEMA_RECEIVE_RDY_UART2, SEMA_TRANSMIT_RDY_UART2, SEMA_QUEUE_TX2,
                                  SEMA_HDTX2_COMPLETE,    SEMA_FINE_TIMER2,       SEMA_UART1_RECEIVE_ERROR,
                                  SEMA_UART2_RECEIVE_ERROR, SEMA_TIMER_UART_INIT, 0};
  for (;;) T_UART_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
}

BOOLEAN T_UART_bChannelState(U8 u8Channel, T_UART_CHANNEL_STATE* pState) {
  if (u8Channel >= T_UART_CHANNELS || pState == nullptr) return FALSE;
  const CHANNEL_CONTROL& channel = s_sControl[u8Channel];
  pState->taskOwner = channel.taskOwner;
  pState->u32CharacterTime = channel.u32CharacterTime;
  pState->u32CurrentBaudrate = channel.u32CurrentBaudrate;
  pState->bFindInitialCR = channel.bFindInitialCR;
  pState->bLastCharCR = channel.bLastCharCR;
  pState->u32Triggers = 0;
  for (const CONDITIONAL_CHANNEL_LOCK* p = channel.pConditionalList; p != nullptr; p = p->pNext) pState->u32Triggers++;
  return TRUE;
}

BOOLEAN T_UART_bInitPeriod(void) { return s_bInitPeriod.load(); }
BOOLEAN T_UART_bShutDown(void) { return s_bShutdown.load(); }

// Restores the task's own data only. The ports are not touched and take the table rates again at
// the next T_UART_vStart; the block read setting stays as it is.
void T_UART_vReset(void) {
  for (CHANNEL_CONTROL& channel : s_sControl) {
    s_vFreeTriggers(channel);
    channel.taskOwner = 0;
    channel.u32CurrentBaudrate = channel.u32InitialBaudRate;
    channel.u32CharacterTime = 0;
    channel.bFindInitialCR = TRUE;
    channel.bLastCharCR = FALSE;
    L_QUEUE_Purge(channel.queueTransmit);
    L_QUEUE_Purge(channel.queueReceive);
  }
  if (s_pInitTimer != nullptr) {
    L_TIMER_Stop(s_pInitTimer);
    L_TIMER_Release(s_pInitTimer);
    s_pInitTimer = nullptr;
  }
  s_bInitPeriod.store(TRUE);
  s_bShutdown.store(FALSE);
}

namespace {
// The driver and the channel client ask the task whether a channel is owned, which queue is
// its own, and to send a transmit queue out.
const DD_UART_OWNER_CALLS s_ownerCalls = {T_UART_bChannelIsOwned, T_UART_nGetQueue, T_UART_vHandleTransmit};
// The comma expression registers the calls while static objects are initialised, before
// T_UART_vMain has to run. The variable exists only to carry that call.
[[maybe_unused]] const bool s_bOwnerCallsGiven = (DD_UART_vSetOwnerCalls(&s_ownerCalls), true);
}  // namespace
