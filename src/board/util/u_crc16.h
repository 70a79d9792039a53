// CRC-16 with polynomial 0x1021, most significant bit first, in its augmented ("direct")
// form: each byte is shifted in at the bottom of the register. A CRC over a message equals the
// common XMODEM CRC-16 (initial 0, no reflection, no final XOR) only after two zero bytes have
// been fed after the message; XMODEM feeds them, the unit's own files do not. No state; safe
// on any thread.
#pragma once

#include "base/types.h"

// One step: ((crc << 8) | byte) XOR table[crc >> 8], kept to 16 bits.
U16 U_CRC16_u16CrcByte(U8 u8_DataByte, U16 u16_Crc);
// Feeds u16_NumberBytes bytes (0..65535) into *u16_Crc; with bInitCrcFlag the CRC first
// becomes 0. A count of 0 changes nothing but the optional reset.
void U_CRC16_vCrc16(U16* u16_Crc, const U8* u8_DataPtr, U16 u16_NumberBytes, BOOLEAN bInitCrcFlag);
// Feeds one 16-bit value, its high byte first; with bInitCrcFlag the CRC starts from 0.
void U_CRC16_vCrcU16HighLow(U16* u16_Crc, const U16* u16_DataPtr, BOOLEAN bInitCrcFlag);
// Entry index of the table: the CRC of the byte index shifted through eight steps.
U16 U_CRC16_u16TableEntry(U8 u8Index);
