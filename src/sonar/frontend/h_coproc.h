// The sonar front end's device layer: "/dev/sonar0" with its shared transfer buffer, the
// transfer of a command and of a receive block (whose size follows the commands sent), and the
// three analogue inputs published as "AD05" (battery), "AD00" (external temperature) and
// "AD02" (transducer temperature), each reading times 16.
#pragma once

#include "base/types.h"

enum COPROC_DATA_DIRECTION : U32 { COPROC_INVALID = 0, SEND_TO_COPROC = 1, RECEIVE_FROM_COPROC = 2 };

// The transfer buffer (213,121 bytes, zero-filled when made): the command is built in its
// first 117 bytes, the receive block is read into it from offset 0.
extern U8* gpu8NonCachedDataBlock;

// Makes the buffer, opens the device and the analogue inputs that are not open yet; an input
// that cannot be opened switches the analogue inputs off for the run (logged). Safe to call
// again; runs under RES_COPROC_INIT.
void H_COPROC_vInitialize(void);
// SEND_TO_COPROC writes the 117 command bytes of pau8Data and sets the next receive's size from
// them; RECEIVE_FROM_COPROC reads that many bytes into pau8Data. u32TransferSize is not used.
// -1 when the device is not open or the direction is neither; else the write's or read's result.
S32 H_COPROC_s32Transfer(U8* pau8Data, U32 u32TransferSize, COPROC_DATA_DIRECTION eDirection);
BOOLEAN H_COPROC_bCoprocessorReady(void);
// Reads and publishes the analogue inputs, at most every 500 ms (unless they are off).
void H_COPROC_vReadAdcInputs(void);
void H_COPROC_vSimulate(BOOLEAN bSimulate);
void H_COPROC_vRefresh(void);

// The receive a command announces: three interleaved channels of its largest sample count and
// of the largest noise count (u16NoiseSoFar and the command's), behind the 60-byte head, never
// more than the 213,120 bytes of 71,020 values per channel the transfer buffer holds, whatever
// the command asks. FALSE (outputs untouched) for a command of no sequences.
BOOLEAN H_COPROC_bReceiveSizeOf(const U8* pau8Command, U16 u16NoiseSoFar, U32* pu32Size, U16* pu16Noise);
// Bytes the next receive reads; the largest noise count sent since start.
U32 H_COPROC_u32ReceiveSize(void);
U16 H_COPROC_u16NoiseSampleSize(void);

// Test seams: the millisecond clock of the analogue-input pacing (null: the free-running
// clock); forgetting the device handles, sizes and the last input read (the buffer stays).
void H_COPROC_vSetClock(U32 (*clock)(void));
void H_COPROC_vResetForTest(void);
