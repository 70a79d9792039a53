// Sonar recording to the card. The process task opens a recording when "CSRE" becomes TRUE,
// hands every ping to the writer before processing it and closes the recording when "CSRE"
// returns to FALSE. A recording numbered n is "RECORD/R%05d.DAT" (a 64-byte header written at
// the close) and the folder "RECORD/R%05d" with, per recorded beam b, "B%03d.SON" (tagged ping
// records: a 72-byte head, then the samples) and "B%03d.IDX" (8-byte entries: milliseconds
// since the first ping, the record's offset). Every number in the three files is big-endian.
// Card, view, navigation, key and task calls go through SONAR_SEAMS; the flush at the close
// and the data file's position through the host's record calls (HOSTREC_).
#pragma once

#include "unit/cards/t_mmc.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "base/types.h"
#include "unit/snapshot/t_view_review.h"
#include "sonar/ping/ping_descriptor.h"

constexpr U8 SONAR_RECORD_VERSION = 0xC1;
constexpr U32 SONAR_RECORD_MAGIC = 0xC0DEAB21;
constexpr U32 SONAR_RECORD_MAGIC_SIMULATED = 0xC0DEAB20;
constexpr U32 SONAR_RECORD_HEAD_BYTES = 72;
// The head: the magic, eight 4-byte fields (ids 0-7), two 1-byte (0x10, 0x11), the frequency,
// two 1-byte (0x13, 0x14), the sample period, two 1-byte (0x16, 0x17), the sample count, and the
// value-less start of samples (0x21); each field behind its tag byte.
static_assert(4 + 8 * 5 + 2 * 2 + 5 + 2 * 2 + 5 + 2 * 2 + 5 + 1 == SONAR_RECORD_HEAD_BYTES, "the record head is 72 bytes");
constexpr U32 SONAR_RECORD_INDEX_BYTES = 8;  // milliseconds and offset, big-endian
// The record buffer: the head and the largest ping a descriptor holds.
constexpr U32 SONAR_RECORD_BUFFER_BYTES = SONAR_RECORD_HEAD_BYTES + PING_MAX_SAMPLES;
static_assert(SONAR_RECORD_BUFFER_BYTES == 71072, "a record of the largest ping is 71,072 bytes");
static_assert(SONAR_RECORD_THUMB_HEADER_BYTES == 64, "the recording header is 64 bytes");
constexpr U32 SONAR_RECORD_BEAMS = 5;            // recorded beams 0-4
constexpr U32 SONAR_RECORD_FOLDER_TRIES = 21;    // recording numbers tried at the open
constexpr U32 SONAR_RECORD_MAX_NUMBER = 99999;
constexpr U32 SONAR_RECORD_MIN_FREE_KB = 200;    // a card must have more free to record
constexpr U8 WAYPOINT_RECORDING_ICON = 28;
constexpr U32 SONAR_RECORD_LOW_BEAM_COUNT = 8;   // pings a beam stays "present" for the low beam

// The fields of one record head (host order); the recorded beam, not the ping's.
struct SONAR_RECORD_HEAD {
  U32 u32Magic;
  U32 u32PingNumber;
  U32 u32TimeMs;
  S32 s32LongitudeMM;
  S32 s32LatitudeMM;
  U32 u32Heading;  // degrees x 10 + 0x10000, 0 when not valid
  U32 u32Speed;    // x 10 + 0x10000, 0 when not valid
  U32 u32PPIPositionInfo;
  U32 u32Depth;    // metres x 10, 0 when not valid
  U8 u8Beam;
  U8 u8Transducer;
  U32 u32FrequencyHertz;
  U8 u8TransmitCycles;
  U8 u8TransmitPower;
  U32 u32SamplePeriodMicroSeconds;
  U8 u8NoiseLevel;
  U8 u8PeakNoiseLevel;
  U32 u32NumberOfSamples;
};

// The 72 head bytes of a record.
void T_MMC_vFormatRecordHead(const SONAR_RECORD_HEAD* pHead, U8* pu8Out);
// The 64 header-file bytes (status and icon bytes of the waypoint written as 0).
void T_MMC_vFormatRecordingHeader(const SONAR_RECORD_THUMB_HEADER* pHeader, U8* pu8Out);
// The recorded beam of a ping's beam and transducer; -1 for beams that cannot be recorded.
S32 T_MMC_s32RecordedBeam(BEAM Beam, U8 u8Transducer);
// The ping's beam of a recorded beam of a transducer (the reverse of the above).
BEAM T_MMC_PlayedBeam(U8 u8RecordedBeam, U8 u8Transducer);
// Bits 16-31 of the beam mask from the CHIRP and imaging-frequency items.
U32 T_MMC_u32BeamMaskSettingBits(void);
// "%s/B%03d.%s" into pcOut of u32Size bytes; FALSE (nothing usable) when it does not fit.
BOOLEAN T_MMC_bBeamFileName(char* pcOut, U32 u32Size, const char* pcFolder, U32 u32Beam, const char* pcExtension);

BOOLEAN T_MMC_bOpenSonarMMCFiles(void);
void T_MMC_vSaveRawDataToMMC(PING_DESCRIPTOR* pPing);
void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove);
// The lowest beam set in "CSBP"; 255 when none or the item is missing.
U32 T_MMC_u32LowBeamPinging(void);

// What the writer knows of the open recording (tests, readouts).
struct T_MMC_RECORD_STATUS {
  BOOLEAN bOpen;
  U32 u32Pings;
  U32 u32BytesWritten;
  U32 u32LastRecordBytes;
  U32 u32LastMs;           // the last record's milliseconds since the first
  U32 u32LowBeam;          // 255 when none
  U8 au8CountDown[SONAR_RECORD_BEAMS];
  VOL_INFO mmcInfo;        // card statistics read at the open
  char acPath[80];         // the recording folder ("…/RECORD/R00001"), empty when closed
};
void T_MMC_vGetRecordStatus(T_MMC_RECORD_STATUS* pStatus);

// Closes without removal whatever is open and clears the writer's state (tests).
void T_MMC_vResetRecorder(void);
