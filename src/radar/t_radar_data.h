// The radar data task "RADARDATATASK": keeps the spokes of the pulse and CHIRP scanners in two
// polar tables, builds the square radar picture from the connected family's table on a periodic
// timer, announces each picture by inverting "CRDR", and records the spoke messages it uses
// while "CRRD" is on. It works only while the radar view or the chart and radar view is current.
#pragma once

#include "base/types.h"
#include "radar/radar_msgs.h"

constexpr U32 RADAR_PULSE_SWEEPS = 1024;
constexpr U32 RADAR_PULSE_SAMPLES = 512;
constexpr U32 RADAR_CHIRP_SPOKES = 250;
constexpr U32 RADAR_CHIRP_SAMPLES = 256;
constexpr U32 RADAR_PULSE_IMAGE = 1024;
constexpr U32 RADAR_CHIRP_IMAGE = 1280;
// The value of a blanked-sector sample.
constexpr U8 RADAR_BLANKED_SAMPLE = 8;
// Pulse and CHIRP picture periods (first expiry, period) in ms.
constexpr U32 RADAR_PULSE_PICTURE_MS = 500;
constexpr U32 RADAR_CHIRP_PICTURE_FIRST_MS = 100;
constexpr U32 RADAR_CHIRP_PICTURE_MS = 250;

// The radar picture: one sample value per pixel, indexed by row then column.
typedef struct tag_RADAR_IMAGE_DATA_STRUCT {
  U32 u32SamplesForRange;
  union {
    U8 u8ImageLayout[RADAR_PULSE_IMAGE][RADAR_PULSE_IMAGE];
    U8 u8ChirpImageLayout[RADAR_CHIRP_IMAGE][RADAR_CHIRP_IMAGE];
  } Data;
} RADAR_IMAGE_DATA_STRUCT;

// 65536 x cot(2 pi i / 4096) for i = 1 to 511; entry 0 stands for infinity.
extern const float fpTangentTable4096[512];

void T_RADAR_DATA_vMain(void);
// Copies the whole picture under RES_RADAR_DATA; always TRUE.
BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* pDataDestination);
// Unpacks the queued pulse lines into the pulse polar table.
void T_RADAR_DATA_vGenerateRadarImageData(void);

// ---- the task's steps, for its loop, the picture tool and the tests ----
// Start: writes "TRDD" (unless bPublishMailbox is FALSE), subscribes, zeroes everything.
void T_RADAR_DATA_vInit(BOOLEAN bPublishMailbox);
// One mailbox message (not freed here).
void T_RADAR_DATA_vHandleMessage(void* pMessage);
// One item notice.
void T_RADAR_DATA_vHandleNewData(U32 u32FourCharId, U32 u32Value);
// One picture tick.
void T_RADAR_DATA_vHandleTimer(void);
// Whether the picture timer runs, and its period (0 when none).
BOOLEAN T_RADAR_DATA_bTimerRunning(void);
U32 T_RADAR_DATA_u32TimerPeriod(void);
// The task's own picture and polar tables (read only, for the tools and tests).
const RADAR_IMAGE_DATA_STRUCT* T_RADAR_DATA_pImage(void);
const U8* T_RADAR_DATA_pu8PulseRow(U32 u32Row);
const U8* T_RADAR_DATA_pu8ChirpRow(U32 u32Row);
U32 T_RADAR_DATA_u32QueuedLines(void);
