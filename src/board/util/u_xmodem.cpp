/*
 * Sends or receives a run of numbered blocks with a CRC over one of three serial ports, byte by
 * byte through the port's queues. The entry points take the mutex, fill the shared transfer
 * variables, run the send or receive loop and unlock again. Without a callback the loops walk
 * through the caller's buffer; with one, the start of that buffer is used again for each block. A
 * block must be acknowledged before the next one is sent, and block numbers let the receiver tell
 * a repeat from new data.
 */
#include "board/util/u_xmodem.h"

#include <atomic>

#include "board/board_seams.h"
#include "board/util/u_crc16.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"

namespace {

struct CHANNEL_QUEUES {
  QUEUE tx;
  QUEUE rx;
};
// Indexed by port number, which is why the entry points refuse ports above 2.
const CHANNEL_QUEUES s_queues[3] = {
    {Q_TRANSMIT_UART0, Q_RECEIVE_UART0},
    {Q_TRANSMIT_UART1, Q_RECEIVE_UART1},
    {Q_TRANSMIT_UART2, Q_RECEIVE_UART2},
};

// These waits go to the queue and clock calls as tick counts, so the names hold for a tick of one
// millisecond.
constexpr U32 BYTE_WAIT_MS = 1000;
constexpr U32 START_WAIT_MS = 120000;  // sender's wait for "C"; receiver's total for a start
constexpr U32 BLOCK_GAP_MS = 5000;     // receiver's wait for the next header
// With a silent receiver one block takes about ATTEMPTS x (10 x 1,000 + 100) = 101,000 ticks
// before the sender gives up.
constexpr U32 ATTEMPTS = 10;
constexpr U32 ANSWER_WAITS = 10;
constexpr U32 RETRY_PAUSE_MS = 100;
constexpr U32 MAX_ERRORS = 10;
constexpr U32 DISCARD_LIMIT_MS = 10000;  // a line that never goes quiet stops the discard
constexpr U32 LONG_BLOCK = 1024;
constexpr U32 SHORT_BLOCK = 128;


// The transfer, valid while RES_XMODEM is held.
U8 s_u8Port = 0;
U8* s_pu8Buffer = nullptr;
// Sending: bytes not yet sent. Receiving: free room, which shrinks per block without a callback
// and stays at the full size with one.
S32 s_s32BytesRemainingInBuffer = 0;
TRANSMIT_BLOCK_FUNCTION* s_pfnTransmitBlock = nullptr;
RECEIVE_BLOCK_FUNCTION* s_pfnReceiveBlock = nullptr;
void* s_pParam = nullptr;

bool s_bPut(U8 byte) {
  return BOARD_SEAM(L_QUEUE_PutWaitTicks)(s_queues[s_u8Port].tx, &byte, BYTE_WAIT_MS) == lsSUCCESS;
}

// The next received byte within ticks, -1 on silence.
int s_iGet(U32 ticks) {
  U16 element = 0;
  if (BOARD_SEAM(L_QUEUE_GetWaitTicks)(s_queues[s_u8Port].rx, &element, ticks) != lsSUCCESS) return -1;
  // The queue element is wider than a byte; the mask keeps results in 0 to 255, apart from the -1
  // for silence.
  return element & 0xFF;
}

// Reads and drops what is waiting; true when a CAN was among it.
bool s_bPurge(void) {
  bool bCancel = false;
  for (int byte; (byte = s_iGet(0)) >= 0;) {
    if (byte == XMODEM_CAN_CHAR) bCancel = true;
  }
  return bCancel;
}

// s_iNextHeader does not stop on one CAN followed by another byte, so several are sent; a failed
// put is passed over.
void s_vCancel(void) {
  for (int i = 0; i < 8; i++) s_bPut(XMODEM_CAN_CHAR);
}

// The nested result counts as holding the mutex, so callers go on and unlock once in both cases.
bool s_bLocked(ERC rc) { return rc == lsSUCCESS || rc == -lsMUTEX_NESTED; }

// ---- sending ----

XMODEM_STAT s_eSendBlock(U8 u8Block, const U8* data, U32 count) {
  U16 crc = 0;
  if (!s_bPut(XMODEM_STX_CHAR) || !s_bPut(u8Block) || !s_bPut(static_cast<U8>(255 - u8Block))) return XMODEM_RETRY;
  // The block is always 1,024 bytes long: short data is filled up with SUB, which the CRC covers
  // too. The true length is not sent.
  for (U32 i = 0; i < LONG_BLOCK; i++) {
    U8 byte = i < count ? data[i] : XMODEM_SUB_CHAR;
    crc = U_CRC16_u16CrcByte(byte, crc);
    if (!s_bPut(byte)) return XMODEM_RETRY;
  }
  // s_eReadBlock also runs two zero bytes through the CRC after the data; the two places must
  // change together.
  crc = U_CRC16_u16CrcByte(0, U_CRC16_u16CrcByte(0, crc));
  if (!s_bPut(static_cast<U8>(crc >> 8)) || !s_bPut(static_cast<U8>(crc & 0xFF))) return XMODEM_RETRY;
  return XMODEM_OK;
}

// Up to ten attempts at one block: OK when acknowledged, ABORT on a cancel or after the tenth.
XMODEM_STAT s_eTransmitBlock(U8 u8Block, const U8* data, U32 count) {
  for (U32 attempt = 0; attempt < ATTEMPTS; attempt++) {
    // Dropping old bytes before each attempt keeps a late answer already in the queue from being
    // taken for the answer to this one.
    if (s_bPurge()) return XMODEM_ABORT;
    bool bNak = false;
    if (s_eSendBlock(u8Block, data, count) == XMODEM_OK) {
      // Any other byte uses up one of the ten waits.
      for (U32 wait = 0; wait < ANSWER_WAITS && !bNak; wait++) {
        int answer = s_iGet(BYTE_WAIT_MS);
        if (answer == XMODEM_ACK_CHAR) return XMODEM_OK;
        if (answer == XMODEM_CAN_CHAR) return XMODEM_ABORT;
        if (answer == XMODEM_NAK_CHAR) bNak = true;
      }
    }
    // After a NAK the block is repeated at once; the pause is for a failed put or missing answer.
    if (!bNak) BOARD_SEAM(L_CLOCK_Sleep)(RETRY_PAUSE_MS);
  }
  return XMODEM_ABORT;
}

BOOLEAN s_bEndTransmit(void) {
  if (s_bPurge() || !s_bPut(XMODEM_EOT_CHAR)) return FALSE;
  // A receiver that confirms the end only after a quiet second (so that a stray EOT byte in
  // the data is not taken for the end) answers just after 1 s: up to ten waits of 1 s, as for
  // a block's answer.
  int answer = -1;
  for (U32 wait = 0; wait < ANSWER_WAITS && answer < 0; wait++) answer = s_iGet(BYTE_WAIT_MS);
  if (answer == XMODEM_ACK_CHAR) return TRUE;
  // A NAK to the first EOT is the receiver asking for a second one, as s_vEndHandshake does.
  if (answer != XMODEM_NAK_CHAR) return FALSE;
  if (s_bPurge() || !s_bPut(XMODEM_EOT_CHAR)) return FALSE;
  for (U32 wait = 0; wait < ANSWER_WAITS; wait++) {
    answer = s_iGet(BYTE_WAIT_MS);
    if (answer == XMODEM_ACK_CHAR) return TRUE;
    if (answer == XMODEM_CAN_CHAR) return FALSE;
  }
  return FALSE;
}

BOOLEAN s_bTransmit(void) {
  for (;;) {
    // Bytes other than "C" are dropped, and each starts the wait afresh.
    int byte = s_iGet(START_WAIT_MS);
    if (byte < 0) return FALSE;
    if (byte == XMODEM_CRC_CHAR) break;
  }
  U8 u8Block = 1;
  U8* position = s_pu8Buffer;
  for (;;) {
    U32 count;
    const U8* data;
    if (s_pfnTransmitBlock != nullptr) {
      // The callback fills the buffer and returns the byte count; 0 ends the transfer, and counts
      // above 1,024 are cut.
      count = s_pfnTransmitBlock(s_pu8Buffer, s_pParam);
      if (count == 0) break;
      if (count > LONG_BLOCK) count = LONG_BLOCK;
      data = s_pu8Buffer;
    } else {
      count = s_s32BytesRemainingInBuffer > 0
                  ? (s_s32BytesRemainingInBuffer > static_cast<S32>(LONG_BLOCK) ? LONG_BLOCK
                                                                                : static_cast<U32>(s_s32BytesRemainingInBuffer))
                  : 0;
      data = position;
    }
    if (s_eTransmitBlock(u8Block, data, count) != XMODEM_OK) return FALSE;
    // Block numbers start at 1 and go from 255 to 0.
    u8Block = static_cast<U8>(u8Block + 1);
    if (s_pfnTransmitBlock == nullptr) {
      // For 2,500 bytes the rest goes 1,476, 452, -572: three blocks, the last with 572 bytes of
      // filling. A size of 0 still sends one block, all filling.
      s_s32BytesRemainingInBuffer -= static_cast<S32>(LONG_BLOCK);
      if (s_s32BytesRemainingInBuffer <= 0) break;
      position += LONG_BLOCK;
    }
  }
  return s_bEndTransmit();
}

// ---- receiving ----

enum BLOCK_OUTCOME { BLOCK_OK, BLOCK_REPEAT, BLOCK_BROKEN, BLOCK_OVERFLOW };

struct RECEIVE_STATE {
  U8* base;
  U8* position;
  U32 u32Expected;  // block number expected next (modulo 256)
  bool bAnyBlock;   // a block was accepted
  S32 s32Received;
};

// Answers the first EOT with NAK and waits for the second; TRUE either way.
void s_vEndHandshake(void) {
  s_bPut(XMODEM_NAK_CHAR);
  for (U32 wait = 0; wait < ANSWER_WAITS; wait++) {
    int byte = s_iGet(BYTE_WAIT_MS);
    if (byte == XMODEM_EOT_CHAR) {
      s_bPut(XMODEM_ACK_CHAR);
      return;
    }
    if (byte == XMODEM_CAN_CHAR) break;
  }
  s_vCancel();
}

// Reads and drops bytes until the line was quiet for 1 s.
void s_vDiscardUntilQuiet(void) {
  const U64 start = BOARD_SEAM(L_CLOCK_qwGetTimeInTicks)();
  while (s_iGet(BYTE_WAIT_MS) >= 0) {
    // Checked only after a byte arrived, as silence ends the loop by itself.
    if (BOARD_SEAM(L_CLOCK_qwGetTimeInTicks)() - start > DISCARD_LIMIT_MS) return;
  }
}

// Reads what follows the header byte: number, complement, data, CRC. Nothing in state changes
// here, so a broken block leaves the position alone and its resend overwrites the partial data.
BLOCK_OUTCOME s_eReadBlock(RECEIVE_STATE* state, U32 u32Length) {
  int number = s_iGet(BYTE_WAIT_MS);
  if (number < 0) return BLOCK_BROKEN;
  int complement = s_iGet(BYTE_WAIT_MS);
  if (complement < 0 || complement != 255 - number) return BLOCK_BROKEN;
  // Without bAnyBlock, a block numbered 0 at the start would pass for a repeat, since 1 - 1 = 0.
  const bool bRepeat = state->bAnyBlock && static_cast<U32>(number) == ((state->u32Expected - 1) & 0xFF);
  if (!bRepeat && static_cast<U32>(number) != (state->u32Expected & 0xFF)) return BLOCK_BROKEN;
  // A repeat must still be read off the line and checked, but must not overwrite data already
  // accepted.
  U8 scratch[LONG_BLOCK];
  U8* destination = scratch;
  if (!bRepeat) {
    // Room for the whole block is needed, filling included: 1,000 free bytes refuse a 1,024-byte
    // block.
    if (s_s32BytesRemainingInBuffer < static_cast<S32>(u32Length)) return BLOCK_OVERFLOW;
    destination = s_pfnReceiveBlock != nullptr ? state->base : state->position;
  }
  U16 crc = 0;
  for (U32 i = 0; i < u32Length; i++) {
    int byte = s_iGet(BYTE_WAIT_MS);
    if (byte < 0) return BLOCK_BROKEN;
    destination[i] = static_cast<U8>(byte);
    crc = U_CRC16_u16CrcByte(static_cast<U8>(byte), crc);
  }
  crc = U_CRC16_u16CrcByte(0, U_CRC16_u16CrcByte(0, crc));
  int high = s_iGet(BYTE_WAIT_MS);
  if (high < 0) return BLOCK_BROKEN;
  int low = s_iGet(BYTE_WAIT_MS);
  if (low < 0 || static_cast<U16>((high << 8) | low) != crc) return BLOCK_BROKEN;
  return bRepeat ? BLOCK_REPEAT : BLOCK_OK;
}

// Waits for the header of a block (SOH or STX returned), or the end: EOT (handshake done) or
// a double CAN, or silence.
int s_iNextHeader(U32 ticks) {
  for (;;) {
    int byte = s_iGet(ticks);
    if (byte < 0) return -1;
    if (byte == XMODEM_CAN_CHAR) {
      byte = s_iGet(ticks);
      // A single CAN followed by another byte is taken as noise, and that other byte is judged as
      // a header below.
      if (byte < 0 || byte == XMODEM_CAN_CHAR) return -1;
    }
    if (byte == XMODEM_SOH_CHAR || byte == XMODEM_STX_CHAR || byte == XMODEM_EOT_CHAR) return byte;
  }
}

BOOLEAN s_bReceive(RECEIVE_STATE* state) {
  // The start: "C" until a header, an EOT, a double CAN or 120 s.
  const U64 start = BOARD_SEAM(L_CLOCK_qwGetTimeInTicks)();
  int header;
  for (;;) {
    if (!s_bPut(XMODEM_CRC_CHAR)) return FALSE;
    header = s_iGet(BYTE_WAIT_MS);
    if (header == XMODEM_CAN_CHAR) {
      header = s_iGet(BYTE_WAIT_MS);
      if (header == XMODEM_CAN_CHAR) return FALSE;
    }
    if (header == XMODEM_SOH_CHAR || header == XMODEM_STX_CHAR || header == XMODEM_EOT_CHAR) break;
    // Silence or a stray byte leads to another "C" until the time is up.
    if (BOARD_SEAM(L_CLOCK_qwGetTimeInTicks)() - start > START_WAIT_MS) return FALSE;
  }
  U32 u32Errors = 0;
  for (;;) {
    if (header == XMODEM_EOT_CHAR) {
      s_vEndHandshake();
      return TRUE;
    }
    const U32 u32Length = header == XMODEM_STX_CHAR ? LONG_BLOCK : SHORT_BLOCK;
    switch (s_eReadBlock(state, u32Length)) {
      case BLOCK_OVERFLOW:
        s_vCancel();
        return FALSE;
      case BLOCK_OK:
        state->u32Expected++;
        state->bAnyBlock = true;
        if (s_pfnReceiveBlock != nullptr) {
          // The callback runs before the ACK, so the sender holds back the next block while the
          // buffer is in use.
          s_pfnReceiveBlock(u32Length, state->base, s_pParam);
          state->s32Received = static_cast<S32>(u32Length);
        } else {
          state->position += u32Length;
          s_s32BytesRemainingInBuffer -= static_cast<S32>(u32Length);
          state->s32Received += static_cast<S32>(u32Length);
        }
        s_bPut(XMODEM_ACK_CHAR);
        u32Errors = 0;
        break;
      case BLOCK_REPEAT:
        // Our ACK was lost: acknowledge again, keep nothing.
        s_bPut(XMODEM_ACK_CHAR);
        break;
      case BLOCK_BROKEN:
        // The rest of a broken block may still be arriving; read on, its data could pass for a
        // header.
        s_vDiscardUntilQuiet();
        s_bPut(XMODEM_NAK_CHAR);
        // Ten broken blocks are answered with NAK alone, the eleventh also cancels. An accepted
        // block resets the count, a repeat does not.
        if (++u32Errors > MAX_ERRORS) {
          s_vCancel();
          return FALSE;
        }
        break;
    }
    header = s_iNextHeader(BLOCK_GAP_MS);
    if (header < 0) return FALSE;
  }
}

}  // namespace


BOOLEAN U_XMODEM_bTransmit(U8 u8Port, U8* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam) {
  if (u8Port > 2 || pcBuffer == nullptr) return FALSE;
  // The shared transfer variables are written only after this lock, so a second transfer waits for
  // the first.
  if (!s_bLocked(L_MUTEX_LockWait(RES_XMODEM))) return FALSE;
  s_u8Port = u8Port;
  s_pu8Buffer = pcBuffer;
  s_s32BytesRemainingInBuffer = s32SizeOfBufferBytes;
  s_pfnTransmitBlock = pfnBlock;
  s_pfnReceiveBlock = nullptr;
  s_pParam = pParam;
  BOOLEAN bResult = s_bTransmit();
  L_MUTEX_Unlock(RES_XMODEM);
  return bResult;
}

BOOLEAN U_XMODEM_bReceive(U8 u8Port, U8* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam) {
  if (ps32SizeOfBufferBytes == nullptr) return FALSE;
  // The lock is tried last, so this branch has nothing to unlock.
  if (u8Port > 2 || pcBuffer == nullptr || !s_bLocked(L_MUTEX_LockWait(RES_XMODEM))) {
    *ps32SizeOfBufferBytes = 0;
    if (pfnBlock != nullptr) pfnBlock(0, nullptr, pParam);
    return FALSE;
  }
  s_u8Port = u8Port;
  s_pu8Buffer = pcBuffer;
  // A negative size counts as no room, and the first new block then cancels the transfer.
  s_s32BytesRemainingInBuffer = *ps32SizeOfBufferBytes > 0 ? *ps32SizeOfBufferBytes : 0;
  s_pfnTransmitBlock = nullptr;
  s_pfnReceiveBlock = pfnBlock;
  s_pParam = pParam;
  RECEIVE_STATE state = {pcBuffer, pcBuffer, 1, false, 0};
  BOOLEAN bResult = s_bReceive(&state);
  L_MUTEX_Unlock(RES_XMODEM);
  *ps32SizeOfBufferBytes = state.s32Received;
  // The call with length 0 and a null buffer marks the end for the callback, on success and
  // failure alike; it comes after the unlock.
  if (pfnBlock != nullptr) pfnBlock(0, nullptr, pParam);
  return bResult;
}

// Takes no mutex, so it does not wait for a running transfer; it sends CANs on the port in
// s_u8Port and leaves the transfer variables alone.
void U_XMODEM_vAbortReceive(void) { s_vCancel(); }
