// Word-wise CRC-32 as computed by the CRC unit of STM32 microcontrollers (the trolling-motor
// link checks recorded tracks with it): polynomial 0x04C11DB7, most significant bit first, no
// reflection, no final XOR. No state; safe on any thread.
#pragma once

#include "base/types.h"

// Feeds nLen 32-bit words, each as a number (its most significant byte first, whatever the
// byte order in memory), into u32Crc and returns the result; a count of 0 or less returns
// u32Crc. Started from 0xFFFFFFFF this is CRC-32/MPEG-2 of the words written big-endian.
U32 U_CRCST_u32Calc(U32 u32Crc, const U32* pu32Data, int nLen);
// Entry index of the table (entry 1 is the polynomial).
U32 U_CRCST_u32TableEntry(U8 u8Index);
