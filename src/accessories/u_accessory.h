// The accessory register link (Modbus-style holding registers, big-endian, LRC) and the download
// of a code image into an accessory block by block. Frames travel to the accessory communication
// task as MSG_SEND_2_ACCESSORY through its mailbox (item "TACC"); the task reads the reply into
// the same buffer and posts the message back to the caller's reply mailbox. Everything runs in
// the caller's thread; the waits (8 ms polling, 2 s, 250 ms) go through a replaceable sleep.
#pragma once

#include "base/types.h"
#include "core/service/l_mbox.h"

typedef enum {
  ERROR_TIMEOUT = 1,
  ERROR_LRC = 2,
  ERROR_BAD_CHR = 3,
  ERROR_NO_TERMINATOR = 4,
  ERROR_OVERRUN_ON_INPUT = 5,
  ERROR_OVERRUN_ON_CONVERT = 6,
  ERROR_INTERNAL_ERROR = 7,
  ERROR_BAD_ID = 8,
  ERROR_NO_ERROR = 9,
  ERROR_NOT_SENT = 10
} ACC_COMM_ERROR;

typedef struct {
  GENERIC_MESSAGE header;  // Cmd = CMD_ID_SEND_2_ACCESSORY
  U8* pu8Transmit;
  U32 u32TxCount;
  U8* pu8Receive;  // the request buffer itself
  U32 u32RxCount;
  ACC_COMM_ERROR error;
  MBOX replyMailbox;
  U32 private1;
  U32 private2;
} MSG_SEND_2_ACCESSORY;

typedef enum {
  SENDING_SWITCH_TO_PROGRAM_MODE = 1,
  SENDING_RECORD_0 = 2,
  SENDING_DATA = 3,
  SENDING_LAST_RECORD = 4
} I_STATUS;

typedef enum { DOWNLOAD_RUNNING = 1, DOWNLOAD_FAIL = 2, DOWNLOAD_SUCCESS = 3 } E_STATUS;
typedef enum { DESTINATION_BIG_ENDIAN = 1, DESTINATION_LITTLE_ENDIAN = 2 } DESTINATION_ENDIAN_MODE;

typedef struct {
  MBOX mboxAccComm;
  MBOX mboxHost;
  U8* pu8CodeStart;
  U8* pu8Current;
  U32 u32FirstWord;
  U16 u16Sequence;
  I_STATUS eInternalStatus;
  U32 u32ImageSize;
  U32 u32BytesLeft;
  U8 u8AccessoryAddress;
  U32 u32RetryCount;
  U32 u32LastTransmitSize;
  U32 u32ResponseCode1;
  DESTINATION_ENDIAN_MODE eEndian;
} ACCESSORY_CODE_UPDATE;

enum {
  ACCESSORY_READ_HOLDING_REGISTERS = 3,
  ACCESSORY_PRESET_MULTIPLE_REGISTERS = 16,
  ACCESSORY_PRESET_HEADER_SIZE = 7,
  ACCESSORY_BLOCK0_CODE_BYTES = 60,
  ACCESSORY_BLOCK_CODE_BYTES = 64,
  ACCESSORY_DOWNLOAD_START_REGISTER = 16,
  ACCESSORY_RETRIES = 2
};

// The sleep behind every wait (milliseconds); null restores the real one.
void U_ACCESSORY_vSetSleep(void (*pfSleepMs)(U32 u32Ms));

MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void);
U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 u8DestinationAddress);
void U_ACCESSORY_vInsertRegister(U8* pu8Buffer, int nRegisterIndex, U16 u16Value);
void U_ACCESSORY_vInsertRegister32(U8* pu8Buffer, int nRegisterIndex, U32 u32Value);
void U_ACCESSORY_vInsertRegisterFloat(U8* pu8Buffer, int nRegisterIndex, const float* pfValue);
U16 U_ACCESSORY_vExtractRegister(const U8* pu8Buffer, int nRegisterIndex);
U32 U_ACCESSORY_vExtractRegister32(const U8* pu8Buffer, int nRegisterIndex);
float U_ACCESSORY_vExtractRegisterFloat(const U8* pu8Buffer, int nRegisterIndex);
void U_ACCESSORY_vStuffBuffer(U8* pu8Dest, const U8* pu8Source, int nStart, int nCount, DESTINATION_ENDIAN_MODE eEndian);
U32 U_ACCESSORY_u32CalculateLRC(const U8* pu8Data, U32 u32Length);
void U_ACCESSORY_vSendTransmitMessage(U8* pu8Frame, U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                      MBOX mboxReply);
void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination, MBOX mboxReply,
                                     U16 u16StartRegister, int nReadRegisterCount, U8 u8Destination);
void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply);
BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* pMsg);

// Starts a download; none (and a log line) for an image shorter than 60 bytes.
ACCESSORY_CODE_UPDATE* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, U8* pu8Program, U32 u32CodeSize,
                                                       MBOX mboxHost, U32 u32FirstWord, U32 u32ResponseCode1,
                                                       DESTINATION_ENDIAN_MODE eEndian);
// Advances the download by one returning message (which it frees with its buffer); the control
// block is freed with the final DOWNLOAD_SUCCESS or DOWNLOAD_FAIL.
E_STATUS U_ACCESSORY_eProcessProgramming(ACCESSORY_CODE_UPDATE* pUpdate, MSG_SEND_2_ACCESSORY* pMsg);
void U_ACCESSORY_vSendBlock0(ACCESSORY_CODE_UPDATE* pUpdate);
void U_ACCESSORY_vSendCurrentBlock(ACCESSORY_CODE_UPDATE* pUpdate);
void U_ACCESSORY_vSendLastBlock(ACCESSORY_CODE_UPDATE* pUpdate);
