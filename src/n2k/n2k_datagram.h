// The gateway's datagram: one NMEA 2000 value per UDP datagram on port 60000, a 96-byte
// little-endian record with framing words and a CRC-16, read here field by field and checked.
#pragma once

#include "base/types.h"
#include "n2k/n2k_types.h"

constexpr U16 N2K_GATEWAY_PORT = 60000;
constexpr U32 N2K_START_TAG = 0x45448083;
constexpr U32 N2K_END_TAG = 0x45448045;
constexpr U32 N2K_RECORD_SIZE = 96;
constexpr U16 N2K_CRC_LENGTH = 86;  // the bytes from `len` through `sourceInfo`
constexpr U8 N2K_VERSION = 1;
constexpr U32 N2K_HEARTBEAT_VALUE = 0xaa55a55a;
// Datagrams are received into, and checked from, a zero-filled buffer of this size.
constexpr U32 N2K_WORK_BUFFER_SIZE = 1024;
constexpr U32 N2K_MIN_DATAGRAM = 32;

// Byte offsets of the record's fields.
enum N2K_FIELD_OFFSET : U32 {
  N2K_OFF_START_TAG = 0,
  N2K_OFF_CRC = 4,
  N2K_OFF_LEN = 6,
  N2K_OFF_VERSION = 8,
  N2K_OFF_PACKET_TYPE = 9,
  N2K_OFF_SOURCE_TYPE = 10,
  N2K_OFF_DATA_TYPE = 11,
  N2K_OFF_IP = 12,
  N2K_OFF_SEQUENCE = 16,
  N2K_OFF_VALUE = 20,
  N2K_OFF_DATA_ID = 24,
  N2K_OFF_SOURCE_INFO = 28,
  N2K_OFF_END_TAG = 92,
};

// The record in memory. It is never copied over the bytes: N2K_DATAGRAM_eCheck reads it field
// by field.
struct ETH_SINGLE_DATA_ITEM_PACKET {
  U32 startTag;
  U16 crc;
  U16 len;
  U8 version;
  U8 packetType;
  U8 sourceType;
  U8 dataType;
  U32 ip;
  U32 sequence;
  U32 value;
  U32 dataId;
  char sourceInfo[N2K_SOURCE_TEXT_SIZE];
  U32 endTag;
};
static_assert(sizeof(ETH_SINGLE_DATA_ITEM_PACKET) == N2K_RECORD_SIZE, "the gateway record is 96 bytes");

// What the check found, in the order of the tests.
enum N2K_VERDICT : U32 {
  N2K_ACCEPTED = 0,
  N2K_BAD_LENGTH,     // shorter than 32 bytes, not a multiple of 4, or longer than the buffer
  N2K_BAD_FRAMING,    // first word or last word wrong
  N2K_BAD_CRC,        // CRC-16 over the bytes from offset 6 up to the end tag
  N2K_BAD_HEADER,     // version not 1 or `len` not 86
  N2K_BAD_DATA_ID,    // above 333
  N2K_UNTERMINATED,   // no NUL within the 64 bytes of `sourceInfo`
};

// Checks the u32Length bytes of one datagram and, when they pass, fills *pRecord (which may be
// null). The bytes are copied into a zero-filled work buffer of 1024 bytes first, so a short
// datagram reads zeros where it has no bytes; u32Length above 1024 is refused.
N2K_VERDICT N2K_DATAGRAM_eCheck(const U8* pu8Bytes, U32 u32Length, ETH_SINGLE_DATA_ITEM_PACKET* pRecord);

// Little-endian field access of the record's bytes.
U16 N2K_DATAGRAM_u16Get(const U8* pu8Bytes);
U32 N2K_DATAGRAM_u32Get(const U8* pu8Bytes);
void N2K_DATAGRAM_vPut16(U8* pu8Bytes, U16 u16Value);
void N2K_DATAGRAM_vPut32(U8* pu8Bytes, U32 u32Value);
