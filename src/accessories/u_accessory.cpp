// The accessory register link and code download (see u_accessory.h).
#include "accessories/u_accessory.h"

#include <unistd.h>

#include <cstring>

#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"

namespace {

void s_RealSleep(U32 ms) { usleep((useconds_t)ms * 1000u); }
void (*s_pfSleep)(U32) = s_RealSleep;

// The frame comes back zeroed, so a caller fills in only the bytes that differ from zero.
U8* s_pu8Frame(U32 size) {
  U8* p = static_cast<U8*>(H_MEMORY_pvMalloc(size));
  memset(p, 0, size);
  return p;
}

// Writes the value 2 to register 5 of the accessory. The answer comes back to mboxHost and decides
// in U_ACCESSORY_eProcessProgramming whether block 0 may follow.
void s_vSwitchToProgramMode(ACCESSORY_CODE_UPDATE* u) {
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(1, u->u8AccessoryAddress);
  frame[2] = 0;
  frame[3] = 5;
  U_ACCESSORY_vInsertRegister(frame, 0, 0x0002);
  U_ACCESSORY_vSendTransmitMessage(frame, u->u32ResponseCode1, 0, u->mboxAccComm, u->mboxHost);
}

// Bytes 2 and 3 hold the start register, high byte first: register 16 becomes 00 10.
void s_vStartRegister(U8* frame, U16 reg) {
  frame[2] = (U8)(reg >> 8);
  frame[3] = (U8)reg;
}

// Sends the frame in hand again; FALSE when its three tries are used up.
BOOLEAN s_bRetry(ACCESSORY_CODE_UPDATE* u) {
  // A failure in the earlier states waits before the count is checked, so even the final one costs
  // 250 ms; a failed last record with no tries left reports at once.
  if (u->eInternalStatus != SENDING_LAST_RECORD) s_pfSleep(250);
  if (u->u32RetryCount == 0) return FALSE;
  if (u->eInternalStatus == SENDING_LAST_RECORD) s_pfSleep(250);
  u->u32RetryCount--;
  // The frame is built anew from the control block, because the returned message and its buffer
  // are already freed. Position, sequence and sizes have not moved, so the same bytes go out
  // again.
  switch (u->eInternalStatus) {
    case SENDING_SWITCH_TO_PROGRAM_MODE: s_vSwitchToProgramMode(u); break;
    case SENDING_RECORD_0: U_ACCESSORY_vSendBlock0(u); break;
    case SENDING_DATA: U_ACCESSORY_vSendCurrentBlock(u); break;
    case SENDING_LAST_RECORD: U_ACCESSORY_vSendLastBlock(u); break;
    default: return FALSE;
  }
  return TRUE;
}

}  // namespace

void U_ACCESSORY_vSetSleep(void (*pfSleepMs)(U32)) { s_pfSleep = pfSleepMs != nullptr ? pfSleepMs : s_RealSleep; }

// Blocks until the item "TACC" can be read, with no limit on the wait, so the communication task
// must be started for a download to begin.
MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void) {
  U32 mbox = 0;
  while (!H_DATABASE_bFetchU32(FCID("TACC"), &mbox, nullptr, nullptr)) s_pfSleep(8);
  return (MBOX)mbox;
}

// Builds a write request for the given number of registers: seven header bytes, then two bytes per
// register. The start register in bytes 2 and 3 is left zero for the caller to set. Byte 6 is the
// data byte count, 254 at the limit of 127 registers, and U_ACCESSORY_vSendTransmitMessage later
// derives the frame length from it.
U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 u8DestinationAddress) {
  if (nWriteRegisterCount < 0) nWriteRegisterCount = 0;
  if (nWriteRegisterCount > 127) nWriteRegisterCount = 127;  // the byte count is one byte
  U8* frame = s_pu8Frame((U32)(ACCESSORY_PRESET_HEADER_SIZE + 2 * nWriteRegisterCount));
  frame[0] = u8DestinationAddress;
  frame[1] = ACCESSORY_PRESET_MULTIPLE_REGISTERS;
  frame[4] = (U8)(nWriteRegisterCount >> 8);
  frame[5] = (U8)nWriteRegisterCount;
  frame[6] = (U8)(2 * nWriteRegisterCount);
  return frame;
}

// Register i of a request lies at byte 7 + 2 * i, so 0x1234 at index 1 puts 0x12 in byte 9 and
// 0x34 in byte 10. The index is not checked; it must be below the count the frame was made for.
void U_ACCESSORY_vInsertRegister(U8* b, int i, U16 v) {
  b[7 + 2 * i] = (U8)(v >> 8);
  b[8 + 2 * i] = (U8)v;
}

// Takes two register places, the high half first, so the next free index is i + 2.
void U_ACCESSORY_vInsertRegister32(U8* b, int i, U32 v) {
  U_ACCESSORY_vInsertRegister(b, i, (U16)(v >> 16));
  U_ACCESSORY_vInsertRegister(b, i + 1, (U16)v);
}

// Sends the bit pattern of the float, not a converted number: 1.0 is 0x3F800000 and fills the
// registers with 0x3F80 and 0x0000.
void U_ACCESSORY_vInsertRegisterFloat(U8* b, int i, const float* pf) {
  U32 bits;
  memcpy(&bits, pf, sizeof bits);
  U_ACCESSORY_vInsertRegister32(b, i, bits);
}

// Reads from a reply, whose data begins at byte 3 after address, function and byte count. Requests
// carry theirs from byte 7, so this does not read back what U_ACCESSORY_vInsertRegister wrote at
// the same index.
U16 U_ACCESSORY_vExtractRegister(const U8* b, int i) { return (U16)((b[3 + 2 * i] << 8) | b[4 + 2 * i]); }

U32 U_ACCESSORY_vExtractRegister32(const U8* b, int i) {
  return ((U32)U_ACCESSORY_vExtractRegister(b, i) << 16) | U_ACCESSORY_vExtractRegister(b, i + 1);
}

float U_ACCESSORY_vExtractRegisterFloat(const U8* b, int i) {
  const U32 bits = U_ACCESSORY_vExtractRegister32(b, i);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

// nStart and nCount are in registers, so 2 * nCount source bytes are read. For a little-endian
// target the bytes of each pair change places: 11 22 goes out as 22 11.
void U_ACCESSORY_vStuffBuffer(U8* d, const U8* s, int nStart, int nCount, DESTINATION_ENDIAN_MODE eEndian) {
  for (int i = 0; i < nCount; i++) {
    const U8 a = s[2 * i], b = s[2 * i + 1];
    d[7 + 2 * (nStart + i)] = eEndian == DESTINATION_BIG_ENDIAN ? a : b;
    d[8 + 2 * (nStart + i)] = eEndian == DESTINATION_BIG_ENDIAN ? b : a;
  }
}

// The negated sum makes data plus check byte add up to zero in the low eight bits: 0x10 + 0x20
// gives 0xFFFFFFD0, and 0x30 + 0xD0 is 0x100. The result is 32 bits wide; the check byte is its
// low byte.
U32 U_ACCESSORY_u32CalculateLRC(const U8* p, U32 n) {
  U32 sum = 0;
  for (U32 i = 0; i < n; i++) sum += p[i];
  return 0u - sum;
}

void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* m, MBOX mboxDestination, MBOX mboxReply) {
  m->replyMailbox = mboxReply;
  m->error = ERROR_NO_ERROR;
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  L_MBOX_Send(mboxDestination, m, NORMAL_PRIORITY, 0);
}

void U_ACCESSORY_vSendTransmitMessage(U8* frame, U32 r1, U32 r2, MBOX mboxDestination, MBOX mboxReply) {
  MSG_SEND_2_ACCESSORY* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
  memset(m, 0, sizeof *m);
  m->pu8Transmit = frame;
  m->pu8Receive = frame;
  // The length comes from the frame's own byte count: one register gives 2 + 7 = 9 bytes.
  m->u32TxCount = m->u32RxCount = (U32)frame[6] + ACCESSORY_PRESET_HEADER_SIZE;
  m->private1 = r1;
  m->private2 = r2;
  U_ACCESSORY_vSend2Accessory(m, mboxDestination, mboxReply);
}

void U_ACCESSORY_vSendReceiveMessage(U32 r1, U32 r2, MBOX mboxDestination, MBOX mboxReply, U16 u16StartRegister,
                                     int nReadRegisterCount, U8 u8Destination) {
  if (nReadRegisterCount < 0) nReadRegisterCount = 0;
  if (nReadRegisterCount > 125) nReadRegisterCount = 125;
  // The one buffer must hold both the request of 6 bytes and the longer reply. Two registers give
  // 11 bytes: 6 are sent and up to 11 received.
  const U32 size = (U32)(ACCESSORY_PRESET_HEADER_SIZE + 2 * nReadRegisterCount);
  U8* frame = s_pu8Frame(size);
  frame[0] = u8Destination;
  frame[1] = ACCESSORY_READ_HOLDING_REGISTERS;
  s_vStartRegister(frame, u16StartRegister);
  frame[4] = (U8)(nReadRegisterCount >> 8);
  frame[5] = (U8)nReadRegisterCount;
  MSG_SEND_2_ACCESSORY* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
  memset(m, 0, sizeof *m);
  m->pu8Transmit = m->pu8Receive = frame;
  m->u32TxCount = 6;
  m->u32RxCount = size;
  m->private1 = r1;
  m->private2 = r2;
  U_ACCESSORY_vSend2Accessory(m, mboxDestination, mboxReply);
}

// A set top bit in the returned function code marks a Modbus exception, for example 0x90 in answer
// to function 16. A null message counts as a failure, so callers need not test for it first.
BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* m) {
  if (m == nullptr || m->error != ERROR_NO_ERROR || m->pu8Receive == nullptr || m->u32RxCount < 2) return FALSE;
  return (m->pu8Receive[1] & 0x80) == 0;
}

void U_ACCESSORY_vSendBlock0(ACCESSORY_CODE_UPDATE* u) {
  // The 33 registers are the sequence number 0, two for the first word, and 30 for the first 60
  // bytes of the image.
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(33, u->u8AccessoryAddress);
  s_vStartRegister(frame, ACCESSORY_DOWNLOAD_START_REGISTER);
  U_ACCESSORY_vInsertRegister(frame, 0, 0);
  U_ACCESSORY_vInsertRegister32(frame, 1, u->u32FirstWord);
  U_ACCESSORY_vStuffBuffer(frame, u->pu8CodeStart, 3, ACCESSORY_BLOCK0_CODE_BYTES / 2, u->eEndian);
  U_ACCESSORY_vSendTransmitMessage(frame, u->u32ResponseCode1, 0, u->mboxAccComm, u->mboxHost);
}

// Sends u32LastTransmitSize bytes from pu8Current, so both must be set beforehand. A full block of
// 64 bytes makes 32 registers plus one for the sequence number.
void U_ACCESSORY_vSendCurrentBlock(ACCESSORY_CODE_UPDATE* u) {
  const int regs = (int)(u->u32LastTransmitSize / 2);
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(regs + 1, u->u8AccessoryAddress);
  s_vStartRegister(frame, ACCESSORY_DOWNLOAD_START_REGISTER);
  U_ACCESSORY_vInsertRegister(frame, 0, u->u16Sequence);
  U_ACCESSORY_vStuffBuffer(frame, u->pu8Current, 1, regs, u->eEndian);
  U_ACCESSORY_vSendTransmitMessage(frame, u->u32ResponseCode1, 0, u->mboxAccComm, u->mboxHost);
}

void U_ACCESSORY_vSendLastBlock(ACCESSORY_CODE_UPDATE* u) {
  // The state is set here, so that a failed answer is handled as the last record's and a retry
  // comes back to this function.
  u->eInternalStatus = SENDING_LAST_RECORD;
  u->u32LastTransmitSize = u->u32BytesLeft;
  const int regs = (int)(u->u32BytesLeft / 2);
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(regs + 1, u->u8AccessoryAddress);
  s_vStartRegister(frame, ACCESSORY_DOWNLOAD_START_REGISTER);
  // The top bit of the sequence number marks the final block: sequence 3 is sent as 0x8003. A
  // 60-byte image has nothing left after block 0, and this frame then carries the sequence
  // register alone.
  U_ACCESSORY_vInsertRegister(frame, 0, (U16)(u->u16Sequence | 0x8000));
  U_ACCESSORY_vStuffBuffer(frame, u->pu8Current, 1, regs, u->eEndian);
  U_ACCESSORY_vSendTransmitMessage(frame, u->u32ResponseCode1, 0, u->mboxAccComm, u->mboxHost);
}

ACCESSORY_CODE_UPDATE* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, U8* pu8Program, U32 u32CodeSize,
                                                       MBOX mboxHost, U32 u32FirstWord, U32 u32ResponseCode1,
                                                       DESTINATION_ENDIAN_MODE eEndian) {
  if (pu8Program == nullptr || u32CodeSize < ACCESSORY_BLOCK0_CODE_BYTES) {
    log_me("accessory: code image of %u bytes refused (block 0 carries %d)", (unsigned)u32CodeSize,
           ACCESSORY_BLOCK0_CODE_BYTES);
    return nullptr;
  }
  ACCESSORY_CODE_UPDATE* u = static_cast<ACCESSORY_CODE_UPDATE*>(H_MEMORY_pvMalloc(sizeof(ACCESSORY_CODE_UPDATE)));
  memset(u, 0, sizeof *u);
  u->mboxAccComm = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
  u->u8AccessoryAddress = u8AccessoryAddress;
  u->mboxHost = mboxHost;
  // The image is not copied; the caller must keep it in place until the download has ended, since
  // retries read from it again.
  u->pu8CodeStart = u->pu8Current = pu8Program;
  u->u32ImageSize = u32CodeSize;
  u->u32ResponseCode1 = u32ResponseCode1;
  u->eEndian = eEndian;
  u->u32RetryCount = ACCESSORY_RETRIES;
  u->eInternalStatus = SENDING_SWITCH_TO_PROGRAM_MODE;
  // For a little-endian target the halves trade places, so that the low half leaves first:
  // 0x11223344 is stored as 0x33441122.
  u->u32FirstWord = eEndian == DESTINATION_BIG_ENDIAN ? u32FirstWord : ((u32FirstWord << 16) | (u32FirstWord >> 16));
  s_vSwitchToProgramMode(u);
  return u;
}

E_STATUS U_ACCESSORY_eProcessProgramming(ACCESSORY_CODE_UPDATE* u, MSG_SEND_2_ACCESSORY* m) {
  // The verdict must be taken before the message and its buffer are freed below.
  const BOOLEAN good = U_ACCESSORY_bTransmitGood(m);
  if (m != nullptr) {
    // Transmit and receive pointers share one buffer, so it is freed once.
    if (m->pu8Transmit != nullptr) H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
  }
  if (u == nullptr) return DOWNLOAD_FAIL;
  E_STATUS result = DOWNLOAD_RUNNING;
  switch (u->eInternalStatus) {
    case SENDING_SWITCH_TO_PROGRAM_MODE:
      if (good) {
        s_pfSleep(2000);
        u->eInternalStatus = SENDING_RECORD_0;
        u->u32RetryCount = ACCESSORY_RETRIES;
        u->u16Sequence = 0;
        u->pu8Current = u->pu8CodeStart;
        u->u32BytesLeft = u->u32ImageSize;
        // Counts image bytes only; the sequence number and first word in block 0 do not move the
        // position in the image.
        u->u32LastTransmitSize = ACCESSORY_BLOCK0_CODE_BYTES;
        U_ACCESSORY_vSendBlock0(u);
      } else if (!s_bRetry(u)) {
        result = DOWNLOAD_FAIL;
      }
      break;
    case SENDING_RECORD_0:
    case SENDING_DATA:
      if (good) {
        u->eInternalStatus = SENDING_DATA;
        // Progress is booked only after a good answer. A 200-byte image goes as 60, 64, 64 and 12
        // bytes, leaving 140, 76 and 12 after each of the first three, with sequence numbers 0, 1,
        // 2 and 0x8003.
        u->u32BytesLeft -= u->u32LastTransmitSize;
        u->u16Sequence++;
        u->pu8Current += u->u32LastTransmitSize;
        u->u32RetryCount = ACCESSORY_RETRIES;
        // Exactly 64 bytes left already go out as the last block, so the final mark travels with
        // data.
        if (u->u32BytesLeft > ACCESSORY_BLOCK_CODE_BYTES) {
          u->u32LastTransmitSize = ACCESSORY_BLOCK_CODE_BYTES;
          U_ACCESSORY_vSendCurrentBlock(u);
        } else {
          U_ACCESSORY_vSendLastBlock(u);
        }
      } else if (!s_bRetry(u)) {
        result = DOWNLOAD_FAIL;
      }
      break;
    case SENDING_LAST_RECORD:
      if (good) result = DOWNLOAD_SUCCESS;
      else if (!s_bRetry(u)) result = DOWNLOAD_FAIL;
      break;
    default:
      result = DOWNLOAD_FAIL;
      break;
  }
  // The caller must drop its pointer on any result but DOWNLOAD_RUNNING. The code image itself is
  // not freed here.
  if (result != DOWNLOAD_RUNNING) H_MEMORY_vFree(u);
  return result;
}
