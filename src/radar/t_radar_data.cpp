/*
 * Turns radar spoke messages into a picture, in a task loop that waits on a mailbox and a timer.
 * Spokes go to a shared raw store as they arrive: pulse sweeps through a queue that the timer
 * empties, CHIRP spokes straight into their rows. A spoke message in the radar view starts the
 * timer if it is not running, and each tick rebuilds the picture and flips "CRDR". Database
 * changes steer view, state, model, range and recording. Raw store and picture share one mutex,
 * and T_RADAR_DATA_vInit must run before messages are handled.
 */
#include "radar/t_radar_data.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/devices/h_region.h"
#include "base/dd_util.h"
#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "radar/u_radar.h"

namespace {

// One queued pulse sweep, still packed.
struct CONTROL_BUF_LINE {
  // Packed bytes held in u8Data, two samples to the byte, clipped to RADAR_PULSE_SAMPLES.
  S32 s32BytesInLine;
  U32 u32StepSize;
  U32 u32SweepPosition;
  U32 u32RangeIdx;
  U8 u8Data[RADAR_PULSE_SAMPLES];
};

struct RADAR_RAW_DATA_STRUCT {
  GMUTEX lock;
  // Number of queued entries in BufLine, and so the index of the next free one. Sweeps are refused
  // once it reaches RADAR_PULSE_SWEEPS, until T_RADAR_DATA_vGenerateRadarImageData sets it back to
  // 0.
  S32 s32Line;
  // One row per 1024th of a turn, one sample per byte after unpacking. A row keeps its old samples
  // until a new sweep, the blanking or a full clear overwrites them.
  U8 u8Data[RADAR_PULSE_SWEEPS][RADAR_PULSE_SAMPLES];
  CONTROL_BUF_LINE BufLine[RADAR_PULSE_SWEEPS];
  U8 u8ChirpData[RADAR_CHIRP_SPOKES][RADAR_CHIRP_SAMPLES];
  U32 u32SpokesPerRev;
  U32 u32SamplesForRange;
  U32 u32RangeIdx;
  // Samples kept from the latest CHIRP spoke after clipping; the CHIRP picture takes its outer
  // radius from this.
  S32 s32BytesInLine;
  U8 u8BitsPerSample;
};

RADAR_RAW_DATA_STRUCT& s_RadarRawData = H_REGION_rMap<RADAR_RAW_DATA_STRUCT>();
RADAR_IMAGE_DATA_STRUCT& s_RadarImage = H_REGION_rMap<RADAR_IMAGE_DATA_STRUCT>();

BOOLEAN s_bCurrentlyInRadarView = FALSE;
// Null means that no timer runs. The spoke handlers rely on this to start it once, and the main
// loop to ignore a late tick.
TIMER_INFO* s_pRadarDataTimer = nullptr;
U32 s_u32TimerPeriod = 0;
BOOLEAN s_bRadarDataReadyToggle = FALSE;
BOOLEAN s_bRadarRecordingOn = FALSE;
FILE* s_pRecordingFile = nullptr;
U32 s_u32NextRadarRecordingNumber = 1;
BOOLEAN s_bTimedTransmissionOn = FALSE;
U32 s_u32TransmitPauseTimeRemaining = 0;
// Start and end are kept in 0..1023, and equal values mean that no sector is blanked.
U32 s_u32SectorBlankStart = 0;
U32 s_u32SectorBlankEnd = 0;
RADAR_STATE s_eRadarState = RADAR_STATE_NOT_PRESENT;
U32 s_u32RadarModelCode = 0;
// Set by a mode or range change; CHIRP messages are then dropped until one begins at sweep
// position 125.
BOOLEAN s_bRangeChanged = FALSE;
// Row of the newest CHIRP spoke. Together with s_u32LastSweep, its value at the previous picture
// build, it selects the octants to redraw.
U32 s_u32Sweep = RADAR_CHIRP_SPOKES - 1;
U32 s_u32LastSweep = 0;

// A recording number beyond which no free name is searched for.
constexpr U32 RADAR_RECORDING_SEARCH = 100000;

// Holds the data mutex until the enclosing scope ends, so a break, continue or early return
// releases it too. Copying is deleted because a copy would unlock a second time.
class DataLock {
 public:
  DataLock() { L_MUTEX_LockWait(RES_RADAR_DATA); }
  ~DataLock() { L_MUTEX_Unlock(RES_RADAR_DATA); }
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
};

bool IsPulse(void) { return U_RADAR_SERVER_bIsPulsaRadar(s_u32RadarModelCode) != 0; }
bool IsChirp(void) { return U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32RadarModelCode) != 0; }

// The value alternates, so each publication differs from the one before; readers should watch for
// the change and not for TRUE.
void T_RADAR_DATA_vToggleDataReadyFlag(void) {
  s_bRadarDataReadyToggle = s_bRadarDataReadyToggle ? FALSE : TRUE;
  H_DATABASE_bUpdateValueBoolean(FCID("CRDR"), s_bRadarDataReadyToggle, P_NORMAL);
}

// Does nothing while a timer exists, so it can be called for each spoke message without delaying
// the next tick. A new period takes effect only after T_RADAR_DATA_vCancelTimer.
void T_RADAR_DATA_vStartTimer(U32 u32First, U32 u32Period) {
  if (s_pRadarDataTimer != nullptr) return;
  s_pRadarDataTimer = L_TIMER_Allocate();
  if (s_pRadarDataTimer == nullptr) {
    ERROR_error("./Working/SOURCE/t_radar_data", __LINE__, "T_RADAR_DATA_vStart_Timer Data Display Timer- Out of timers");
    U_RESET_vReset(0, 0);
  }
  L_TIMER_Start(s_pRadarDataTimer, u32First, u32Period, SEMA_TIMER_RADAR_DATA);
  s_u32TimerPeriod = u32Period;
}

void T_RADAR_DATA_vCancelTimer(void) {
  if (s_pRadarDataTimer == nullptr) return;
  L_TIMER_Stop(s_pRadarDataTimer);
  L_TIMER_Release(s_pRadarDataTimer);
  s_pRadarDataTimer = nullptr;
  s_u32TimerPeriod = 0;
}

// Blanked rows: ((end - start) mod 1024) - 1 rows from start upward, wrapping.
void T_RADAR_DATA_vProcessSectorBlankData(void) {
  if (s_u32SectorBlankStart == s_u32SectorBlankEnd) return;
  // Equal ends must have returned already: they would give 0 - 1, which wraps to a huge count.
  // With start 1020 and end 4 the difference is 8, so the 7 rows 1020 to 1023 and 0 to 2 are
  // blanked.
  const U32 u32Count = ((s_u32SectorBlankEnd - s_u32SectorBlankStart) & 0x3FF) - 1;
  DataLock lock;
  for (U32 i = 0; i < u32Count && i < RADAR_PULSE_SWEEPS; ++i)
    std::memset(s_RadarRawData.u8Data[(s_u32SectorBlankStart + i) & 0x3FF], RADAR_BLANKED_SAMPLE, RADAR_PULSE_SAMPLES);
}

// ---- recording ----

// Opens the next recording whose file does not exist yet, so nothing recorded before is lost.
BOOLEAN T_RADAR_DATA_bOpenRecording(const char* pcLogFormat) {
  // An open file is reused, so one recording spans many messages until
  // T_RADAR_DATA_vCloseRecording.
  if (s_pRecordingFile != nullptr) return TRUE;
  for (U32 nTry = 0; nTry < RADAR_RECORDING_SEARCH; ++nTry) {
    char acName[32];
    snprintf(acName, sizeof acName, "RadarRecording%u", s_u32NextRadarRecordingNumber);
    s_u32NextRadarRecordingNumber++;
    errno = 0;
    // The "x" mode makes the open fail with EEXIST when the name is taken, without touching that
    // file. If RadarRecording1 and RadarRecording2 exist, the third try opens RadarRecording3.
    // Another error ends the search, and errno is zeroed beforehand so that an old EEXIST cannot
    // be mistaken for a new one.
    s_pRecordingFile = HOSTFS_fopen(acName, "wbx");
    if (s_pRecordingFile != nullptr) {
      log_me(pcLogFormat, __LINE__, "T_RADAR_DATA_vRadarRecord", acName);
      return TRUE;
    }
    if (errno != EEXIST) return FALSE;
  }
  return FALSE;
}

// A pulse record is the tag followed by a block of fixed size, so it carries no length field,
// unlike the CHIRP record. A failed write is logged and leaves the file open for the next message.
void T_RADAR_DATA_vRadarRecord(const MSG_RADAR_DATA* pMsg) {
  if (!T_RADAR_DATA_bOpenRecording("kbz [%d] %s Recording File %s opened\n")) return;
  if (fwrite(RADAR_RECORD_TAG, 1, 4, s_pRecordingFile) != 4) {
    log_me("kbz T_RADAR_DATA_vRadarRecord CRDR write error");
    return;
  }
  static U8 s_au8Record[RADAR_DATA_RECORD_SIZE];
  RADAR_MSGS_vWriteRadarData(pMsg, s_au8Record);
  if (fwrite(s_au8Record, 1, RADAR_DATA_RECORD_SIZE, s_pRecordingFile) != RADAR_DATA_RECORD_SIZE)
    log_me(" kbz T_RADAR_DATA_vRadarRecord MSG_RADAR_DATA write error");
}

void T_RADAR_DATA_vChirpRadarRecord(const MSG_RADAR_DATA_CHIRP* pMsg) {
  // The length is capped before it is used, so a message that claims more data than its buffer
  // holds does not enlarge the record.
  const U32 u32DataLen = pMsg->u32DataLen > QUANTUM_MAX_DATA_LENGTH ? QUANTUM_MAX_DATA_LENGTH : pMsg->u32DataLen;
  const U32 u32Len = u32DataLen + RADAR_CHIRP_FIELDS_SIZE;
  log_me("kbz [%d] %s  sizeof(GENERIC_MESSAGE)=%d  sizeof(MSG_RADAR_DATA_CHIRP)=%d  QUANTUM_MAX_DATA_LENGTH=%d "
         "u32Len=%d   MSG_SIZE_NO_DATA=%d   pLine->u32DataLen=%d \n",
         __LINE__, "T_RADAR_DATA_vChirpRadarRecord", 20, 1560, 1500, static_cast<int>(u32Len), 60,
         static_cast<int>(pMsg->u32DataLen));
  if (!T_RADAR_DATA_bOpenRecording("kbz [%d] %s   Recording File %s opened\n")) return;
  if (fwrite(RADAR_RECORD_TAG, 1, 4, s_pRecordingFile) != 4) {
    log_me("kbz T_RADAR_DATA_vRadarRecord CRDR write error");
    return;
  }
  // The length is written low byte first whatever the host's byte order: 1020 (0x3FC) becomes FC
  // 03 00 00. It counts the message fields and data, but neither the tag nor itself.
  const U8 au8Len[4] = {static_cast<U8>(u32Len), static_cast<U8>(u32Len >> 8), static_cast<U8>(u32Len >> 16),
                        static_cast<U8>(u32Len >> 24)};
  if (fwrite(au8Len, 1, 4, s_pRecordingFile) != 4) return;
  static U8 s_au8Record[RADAR_DATA_CHIRP_RECORD_SIZE];
  RADAR_MSGS_vWriteRadarDataChirp(pMsg, s_au8Record);
  if (fwrite(s_au8Record, 1, u32Len, s_pRecordingFile) != u32Len)
    log_me(" kbz T_RADAR_DATA_vRadarRecord MSG_RADAR_DATA write error");
}

void T_RADAR_DATA_vCloseRecording(void) {
  if (s_pRecordingFile == nullptr) return;
  fclose(s_pRecordingFile);
  s_pRecordingFile = nullptr;
}

// ---- pulse spokes ----

void T_RADAR_DATA_vUpdateRadarData(const MSG_RADAR_DATA* pMsg) {
  // Guards the division by the sweep count and the unsigned subtraction of the header size below.
  if (pMsg->u32SweepsPerPacket == 0 || pMsg->u32DataLen < RADAR_FRAME_HEADER_SIZE) return;
  if (pMsg->u32DataLen > RADAR_DATA_BYTES) {
    log_me("kbz [%d] %s spoke message of %u bytes is longer than its buffer, not used", __LINE__, __func__,
           pMsg->u32DataLen);
    return;
  }
  // n is the number of packed bytes per sweep. Sweeps start a stride apart, which is n rounded
  // down to a multiple of 4: 516 bytes after the header in 2 sweeps give n = 258 and a stride of
  // 256.
  const U32 n = (pMsg->u32DataLen - RADAR_FRAME_HEADER_SIZE) / pMsg->u32SweepsPerPacket;
  const U32 b = n > RADAR_PULSE_SAMPLES ? RADAR_PULSE_SAMPLES : n;
  const U32 u32Stride = n & ~3u;
  const U8* pu8Data = RADAR_pu8Data(pMsg);
  for (U32 j = 0; j < pMsg->u32SweepsPerPacket; ++j) {
    // Each sweep is copied only while it lies within the message's bytes.
    const U64 u64End = RADAR_FRAME_HEADER_SIZE + static_cast<U64>(j) * u32Stride + b;
    if (u64End > pMsg->u32DataLen) break;
    DataLock lock;
    // The lock is taken for each sweep, so the fill level is checked again each time. When the
    // queue is full, the rest of the message is dropped and the sweeps already queued stay.
    if (s_RadarRawData.s32Line >= static_cast<S32>(RADAR_PULSE_SWEEPS)) {
      log_me("kbz WARNING: Control buffer full, discarding data");
      break;
    }
    if (n > RADAR_PULSE_SAMPLES) log_me("kbz WARNING: received radar data larger than buffer, data will be clipped");
    CONTROL_BUF_LINE* pLine = &s_RadarRawData.BufLine[s_RadarRawData.s32Line];
    pLine->u32StepSize = pMsg->u32Step;
    // Positions wrap at 1024, so the sweep after 1023 is queued for row 0.
    pLine->u32SweepPosition = (pMsg->u32SweepPosition + j) & 0x3FF;
    std::memcpy(pLine->u8Data, pu8Data + RADAR_FRAME_HEADER_SIZE + j * u32Stride, b);
    pLine->u32RangeIdx = pMsg->u32RangeIdx;
    pLine->s32BytesInLine = static_cast<S32>(b);
    s_RadarRawData.s32Line++;
  }
}

void T_RADAR_DATA_vProcessRadarData(const MSG_RADAR_DATA* pMsg) {
  // Spokes that arrive outside the radar view are neither stored nor recorded, and they do not
  // start the timer.
  if (!s_bCurrentlyInRadarView) return;
  T_RADAR_DATA_vStartTimer(RADAR_PULSE_PICTURE_MS, RADAR_PULSE_PICTURE_MS);
  T_RADAR_DATA_vUpdateRadarData(pMsg);
  if (s_bRadarRecordingOn) T_RADAR_DATA_vRadarRecord(pMsg);
}

// ---- CHIRP spokes ----

void T_RADAR_DATA_vUpdateChirpRadarData(const MSG_RADAR_DATA_CHIRP* pMsg) {
  // After a range or mode change, spokes of the old setting may still arrive. They are skipped
  // until a message starts at position 125, so the cleared rows are not filled with them.
  if (s_bRangeChanged) {
    if (pMsg->u32SweepPosition != 125) return;
    s_bRangeChanged = FALSE;
  }
  if (pMsg->u32SweepsPerPacket == 0) {
    s_u32Sweep = 0;
    return;
  }
  const U32 n = pMsg->u32SamplesPerSweep;
  // Spokes of no samples carry no picture (and would not move through the message's bytes, so
  // a packet claiming billions of them would hold the task for minutes): the message is dropped.
  if (n == 0) return;
  const U32 b = n > RADAR_CHIRP_SAMPLES ? RADAR_CHIRP_SAMPLES : n;
  // The spokes are read only within the message's bytes and its buffer.
  const U32 u32Limit = pMsg->u32DataLen < QUANTUM_MAX_DATA_LENGTH ? pMsg->u32DataLen : QUANTUM_MAX_DATA_LENGTH;
  U32 p = s_u32Sweep;
  for (U32 i = 0; i < pMsg->u32SweepsPerPacket; ++i) {
    // The product is formed in 64 bits because both factors come from the message and could
    // overflow 32 bits.
    const U64 u64Start = static_cast<U64>(i) * n;
    // The first spoke is let through even when the message has no data: its row is then cleared
    // and the range fields are still updated.
    if (i > 0 && u64Start >= u32Limit) break;
    p = static_cast<U32>((static_cast<U64>(pMsg->u32SweepPosition) + i) % RADAR_CHIRP_SPOKES);
    const U8* pSrc = pMsg->u8Data + (u64Start < u32Limit ? u64Start : u32Limit);
    const U32 u32Avail = u64Start < u32Limit ? static_cast<U32>(u32Limit - u64Start) : 0;
    DataLock lock;
    if (n > RADAR_CHIRP_SAMPLES) log_me("kbz WARNING: received radar data larger than buffer, data will be clipped");
    s_RadarRawData.u32SpokesPerRev = pMsg->u32SweepsPerRevolution;
    U8* pRow = s_RadarRawData.u8ChirpData[p];
    // The row is zeroed first, so a spoke shorter than the last one leaves no old echoes at its
    // outer end.
    std::memset(pRow, 0, RADAR_CHIRP_SAMPLES);
    if (pMsg->u8CompressionFormat == 0) {
      std::memcpy(pRow, pSrc, b < u32Avail ? b : u32Avail);
    } else {
      U32 w = 0, k = 0;
      while (w < b && k < u32Avail) {
        // Run-length coding: 0x5C introduces a count and a value, other bytes stand for
        // themselves. The bytes 07 5C 03 20 unpack to 07 20 20 20. A run cut off by the end of the
        // data stops the spoke, and the inner loop keeps a long run within the row.
        if (pSrc[k] != 0x5C) {
          pRow[w++] = pSrc[k++];
          continue;
        }
        if (k + 3 > u32Avail) break;
        const U32 c = pSrc[k + 1];
        const U8 v = pSrc[k + 2];
        k += 3;
        for (U32 m = 0; m < c && w < RADAR_CHIRP_SAMPLES; ++m) pRow[w++] = v;
      }
    }
    s_RadarRawData.u32RangeIdx = pMsg->u32RangeIdx;
    s_RadarRawData.u8BitsPerSample = pMsg->u8BitsPerSample;
    s_RadarRawData.u32SamplesForRange = pMsg->u32SamplesForRange;
    s_RadarRawData.s32BytesInLine = static_cast<S32>(b);
  }
  // Only the last row written is remembered; the picture build works out from it which part of the
  // circle to refresh.
  s_u32Sweep = p;
}

void T_RADAR_DATA_vProcessChirpRadarData(const MSG_RADAR_DATA_CHIRP* pMsg) {
  if (!s_bCurrentlyInRadarView) return;
  T_RADAR_DATA_vStartTimer(RADAR_CHIRP_PICTURE_FIRST_MS, RADAR_CHIRP_PICTURE_MS);
  if (s_bRadarRecordingOn) T_RADAR_DATA_vChirpRadarRecord(pMsg);
  T_RADAR_DATA_vUpdateChirpRadarData(pMsg);
}

// ---- picture builds ----

void T_RADAR_DATA_vPrepareImageLayout(void) {
  DataLock lock;
  auto& img = s_RadarImage.Data.u8ImageLayout;
  const auto& L = s_RadarRawData.u8Data;
  constexpr S32 C = 511;
  auto put = [&](S32 X, S32 Y, U32 sector, U32 r) { img[C + X][C + Y] = L[sector & 0x3FF][r]; };
  S32 s32StartX = 0;
  U32 u32StartSector = 0;
  for (S32 y = 511; y >= 1; --y) {
    S32 s32NextX = s32StartX;
    U32 u32NextSector = u32StartSector;
    bool bFirst = true;
    U32 s = u32StartSector;
    S32 r2 = s32StartX * s32StartX + y * y;
    for (S32 x = s32StartX; x <= y; ++x) {
      // Keeps r2 equal to x*x + y*y without multiplying again, as x*x - (x-1)*(x-1) is 2x - 1. The
      // step must come before the skip below, or the sum would fall behind x.
      if (x != s32StartX) r2 += 2 * x - 1;
      if (r2 < 4) continue;
      if (r2 > 262144) break;
      U32 r = static_cast<U32>(std::floor(std::sqrt(static_cast<double>(r2))));
      if (r > 511) r = 511;
      // The axis points are set apart because the ratio below divides by x, and because mirroring
      // would write each of them twice.
      if (x == 0) {
        put(0, y, 0, r);
        put(0, -y, 512, r);
        put(y, 0, 256, r);
        put(-y, 0, 768, r);
      } else {
        // The ratio is the scaled cotangent of the angle from the y axis. It falls as x grows, so
        // s only moves forward within a row, and it stops at 127, the last sector of the octant.
        // For x = 3, y = 4 the ratio is 87381, which gives s = 104 (36.6 to 36.9 degrees) and r =
        // 5; the mirror at -x then reads sector 919.
        const float ratio = static_cast<float>((65536 * y) / x);
        while (s <= 126 && ratio <= fpTangentTable4096[4 * (s + 1)]) ++s;
        put(x, y, s, r);
        put(-x, y, 1023 - s, r);
        put(-x, -y, 512 + s, r);
        put(x, -y, 511 - s, r);
        // On the diagonal, swapping x and y gives the same pixels again.
        if (x != y) {
          put(y, x, 255 - s, r);
          put(-y, x, 768 + s, r);
          put(-y, -x, 767 - s, r);
          put(y, -x, 256 + s, r);
        }
      }
      if (bFirst) {
        s32NextX = x;
        u32NextSector = s;
        bFirst = false;
      }
    }
    s32StartX = s32NextX;
    u32StartSector = u32NextSector;
  }
}

// Blends the four samples around a point. u is the distance in sixteenths of a sample and dSpoke
// the angle in spokes. u = 40 lies halfway between samples 2 and 3 (weights 8 and 8); dSpoke =
// 10.25 gives v = 164, so spoke 10 weighs 12 and spoke 11 weighs 4. The weights multiply up to
// 256, hence the final division. It takes no lock, so the caller must hold it.
U8 T_RADAR_DATA_u8BilinearFilter(U32 u, double dSpoke) {
  const auto& L = s_RadarRawData.u8ChirpData;
  U32 s0, s1, w0, w1;
  if (u < 4080) {
    s0 = u / 16;
    s1 = s0 + 1;
    w0 = 16 * s1 - u;
    w1 = 16 - w0;
  } else {
    // From 4080 on there is no sample beyond 255 to blend with, so sample 255 gets the full
    // weight.
    s0 = s1 = 255;
    w0 = 16;
    w1 = 0;
  }
  if (dSpoke < 0) dSpoke = 0;
  double dV = std::trunc(16.0 * dSpoke);
  U32 v = dV > 3999.0 ? 3999 : static_cast<U32>(dV);
  const U32 p0 = v / 16;
  // The neighbour of the last spoke is spoke 0, so the picture has no seam there.
  const U32 p1 = (p0 + 1) % RADAR_CHIRP_SPOKES;
  const U32 q0 = 16 * (p0 + 1) - v;
  const U32 q1 = 16 - q0;
  const U32 value = ((w1 * L[p1][s1] + w0 * L[p1][s0]) * q1 + (w1 * L[p0][s1] + w0 * L[p0][s0]) * q0) / 256;
  return static_cast<U8>(value > 255 ? 255 : value);
}

void T_RADAR_DATA_vPrepareChirpImageLayout(void) {
  DataLock lock;
  auto& img = s_RadarImage.Data.u8ChirpImageLayout;
  const U32 spr = s_RadarRawData.u32SpokesPerRev;
  // Without a sample count or a spoke count there is no scale. The pixels are left as they are,
  // and only the published sample count and the sweep mark move on.
  if (s_RadarRawData.u32SamplesForRange == 0 || spr == 0) {
    s_RadarImage.u32SamplesForRange = s_RadarRawData.u32SamplesForRange;
    s_u32LastSweep = s_u32Sweep;
    return;
  }
  // Pixels per sample, chosen so that u32SamplesForRange samples reach 300 pixels from the centre.
  // With 200 samples for the range the scale is 1.5, and a spoke of 256 samples reaches out to 384
  // pixels.
  const float fScale = static_cast<float>(300.0 / static_cast<double>(s_RadarRawData.u32SamplesForRange));
  double dOuter = static_cast<double>(fScale) * s_RadarRawData.s32BytesInLine;
  if (dOuter > 640.0) dOuter = 640.0;
  S32 R = static_cast<S32>(std::trunc(dOuter - 2.0)) + 2;
  if (R > 640) R = 640;
  U32 u32Mask = 0;
  // Only the octants holding the newest spoke and the one of the previous build are redrawn; the
  // others keep their pixels. Spoke 0 gives k = 0 and bit 5 (0x20), the octant drawn below from
  // spoke f upward.
  for (U32 p : {s_u32Sweep, s_u32LastSweep}) {
    const U32 k = (8 * (p % RADAR_CHIRP_SPOKES)) / RADAR_CHIRP_SPOKES;
    u32Mask |= 1u << ((13 - k) % 8);
  }
  const double SPR = spr;
  constexpr S32 C = 639;
  // Converts a pixel radius to sixteenths of a sample: at scale 1.5, radius 150 gives 1600, which
  // is sample 100. The cap of 4080 selects the outermost sample in the filter.
  auto sampleAt = [&](double rho) -> U32 {
    const double dU = std::trunc(16.0 * rho / static_cast<double>(fScale));
    return dU >= 4080.0 ? 4080u : static_cast<U32>(dU);
  };
  S32 s32StartX = 0;
  U32 u32StartSector = 0;
  for (S32 y = R - 1; y >= 1; --y) {
    S32 s32NextX = s32StartX;
    U32 u32NextSector = u32StartSector;
    bool bFirst = true;
    U32 s = u32StartSector;
    S32 r2 = s32StartX * s32StartX + y * y;
    for (S32 x = s32StartX; x <= y; ++x) {
      if (x != s32StartX) r2 += 2 * x - 1;
      if (r2 < 4) continue;
      if (r2 > R * R) break;
      // The four axes lie on octant borders and are redrawn on each build, whatever the mask says.
      // Spoke 0 points toward lower first indexes here, unlike sector 0 of the pulse picture.
      if (x == 0) {
        const U32 u = sampleAt(y);
        img[C + y][C] = T_RADAR_DATA_u8BilinearFilter(u, SPR / 2);
        img[C - y][C] = T_RADAR_DATA_u8BilinearFilter(u, 0);
        img[C][C + y] = T_RADAR_DATA_u8BilinearFilter(u, 3 * SPR / 4);
        img[C][C - y] = T_RADAR_DATA_u8BilinearFilter(u, SPR / 4);
      } else {
        const double rho = r2 > 408321 ? 639.0 : std::sqrt(static_cast<double>(r2));
        const U32 u = sampleAt(rho);
        const float ratio = static_cast<float>((65536 * y) / x);
        while (s <= 126 && ratio <= fpTangentTable4096[4 * (s + 1)]) ++s;
        // Turns the sector, in 1024ths of a turn, into a fraction of the radar's own spoke count:
        // with 250 spokes, s = 128 would be 31.25.
        const double f = SPR * s / 1024.0;
        if (u32Mask & 0x01) img[C + x][C + y] = T_RADAR_DATA_u8BilinearFilter(u, 3 * SPR / 4 - f);
        if (u32Mask & 0x02) img[C + y][C + x] = T_RADAR_DATA_u8BilinearFilter(u, SPR / 2 + f);
        if (u32Mask & 0x04) img[C + y][C - x] = T_RADAR_DATA_u8BilinearFilter(u, SPR / 2 - f);
        if (u32Mask & 0x08) img[C + x][C - y] = T_RADAR_DATA_u8BilinearFilter(u, SPR / 4 + f);
        if (u32Mask & 0x10) img[C - x][C - y] = T_RADAR_DATA_u8BilinearFilter(u, SPR / 4 - f);
        if (u32Mask & 0x20) img[C - y][C - x] = T_RADAR_DATA_u8BilinearFilter(u, f);
        if (u32Mask & 0x40) img[C - y][C + x] = T_RADAR_DATA_u8BilinearFilter(u, SPR - f);
        if (u32Mask & 0x80) img[C - x][C + y] = T_RADAR_DATA_u8BilinearFilter(u, 3 * SPR / 4 + f);
      }
      if (bFirst) {
        s32NextX = x;
        u32NextSector = s;
        bFirst = false;
      }
    }
    s32StartX = s32NextX;
    u32StartSector = u32NextSector;
  }
  s_RadarImage.u32SamplesForRange = s_RadarRawData.u32SamplesForRange;
  s_u32LastSweep = s_u32Sweep;
}

// ---- clearing ----

void T_RADAR_DATA_vClearAll(void) {
  {
    DataLock lock;
    std::memset(&s_RadarImage, 0, sizeof s_RadarImage);
    std::memset(&s_RadarRawData, 0, sizeof s_RadarRawData);
  }
  T_RADAR_DATA_vProcessSectorBlankData();
  T_RADAR_DATA_vToggleDataReadyFlag();
  T_RADAR_DATA_vCancelTimer();
}

// Lighter than T_RADAR_DATA_vClearAll: the pulse rows, the sweep queue, the range fields and the
// timer stay as they are.
void T_RADAR_DATA_vClearPicture(void) {
  {
    DataLock lock;
    std::memset(&s_RadarImage.Data, 0, sizeof s_RadarImage.Data);
    std::memset(s_RadarRawData.u8ChirpData, 0, sizeof s_RadarRawData.u8ChirpData);
  }
  T_RADAR_DATA_vToggleDataReadyFlag();
}

void T_RADAR_DATA_vHandleState(U32 u32Value) {
  U32 u32State = u32Value;
  // CHIRP radars report their own mode codes, which are mapped to RADAR_STATE here; for other
  // models the value is taken as a state directly. The result therefore depends on the model code
  // already being set from "SRMC".
  if (IsChirp()) {
    switch (u32Value) {
      case QUANTUM_MODE_STANDBY:
        u32State = RADAR_STATE_READY;
        break;
      case QUANTUM_MODE_TRANSMITTING:
      case QUANTUM_MODE_TIMED_TX:
        u32State = RADAR_STATE_ACTIVE;
        break;
      case QUANTUM_MODE_POWER_DOWN:
        u32State = RADAR_STATE_NOT_PRESENT;
        break;
      case QUANTUM_MODE_SLEEP:
      case QUANTUM_MODE_STALLED:
      case QUANTUM_MODE_SELFTEST_FAILED:
        u32State = RADAR_STATE_STANDBY;
        break;
      default:
        break;
    }
  }
  s_eRadarState = static_cast<RADAR_STATE>(u32State);
  switch (u32State) {
    case RADAR_STATE_READY:
      if (s_bTimedTransmissionOn) break;  // the last picture stays during a transmission pause
      [[fallthrough]];
    case RADAR_STATE_NOT_PRESENT:
    case RADAR_STATE_WARMING_UP:
    case RADAR_STATE_STANDBY:
    case RADAR_STATE_MANUAL_TUNE:
      T_RADAR_DATA_vClearAll();
      break;
    default:
      break;
  }
}

}  // namespace

// 65536 x cot(2 pi i / 4096), entry 0 standing for infinity.
const float fpTangentTable4096[512] = {
#include "radar/radar_tangent_table.inc"
};

// With FALSE it resets the state without publishing the mailbox or registering for data. The
// recording number is not reset, so numbering continues after a second call.
void T_RADAR_DATA_vInit(BOOLEAN bPublishMailbox) {
  if (bPublishMailbox &&
      H_DATABASE_bUpdateEverythingU32(FCID("TRDD"), M_RADAR_DATA, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error("./Working/SOURCE/t_radar_data", __LINE__, "Somebody else registered the Radar Task Maibox");
    U_RESET_vReset(0, 0);
  }
  if (bPublishMailbox) {
    for (const char* pc : {"CVEW", "CRSE", "CRRD", "CRXT", "SRMC", "CRTP", "SRMO", "CRRG"}) {
      const char text[5] = {pc[0], pc[1], pc[2], pc[3], 0};
      H_DATABASE_bRegisterForDataWithConditions(FCID(text), M_RADAR_DATA, TRUE, FALSE, FALSE);
    }
  }
  T_RADAR_DATA_vCancelTimer();
  T_RADAR_DATA_vCloseRecording();
  s_bCurrentlyInRadarView = FALSE;
  s_bRadarRecordingOn = FALSE;
  s_bTimedTransmissionOn = FALSE;
  s_u32TransmitPauseTimeRemaining = 0;
  s_u32SectorBlankStart = s_u32SectorBlankEnd = 0;
  s_eRadarState = RADAR_STATE_NOT_PRESENT;
  s_bRangeChanged = FALSE;
  s_u32Sweep = RADAR_CHIRP_SPOKES - 1;
  s_u32LastSweep = 0;
  {
    DataLock lock;
    std::memset(&s_RadarRawData, 0, sizeof s_RadarRawData);
    std::memset(&s_RadarImage, 0, sizeof s_RadarImage);
  }
  T_RADAR_DATA_vProcessSectorBlankData();
  s_bRadarDataReadyToggle = FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("CRDR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CRRD"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U32 u32Model = 0;
  // The model is fetched at once so that spokes and states can be told apart before "SRMC" next
  // changes; 0 stands for a model not yet known.
  s_u32RadarModelCode = H_DATABASE_bFetchU32(FCID("SRMC"), &u32Model, nullptr, nullptr) ? u32Model : 0;
}

void T_RADAR_DATA_vHandleNewData(U32 u32FourCharId, U32 u32Value) {
  if (u32FourCharId == FCID("CVEW")) {
    s_bCurrentlyInRadarView = (u32Value == 160 || u32Value == 57) ? TRUE : FALSE;
    // Leaving the view stops the picture builds; no restart is needed on return, as the next spoke
    // message does it.
    if (!s_bCurrentlyInRadarView) T_RADAR_DATA_vCancelTimer();
  } else if (u32FourCharId == FCID("CRSE")) {
    T_RADAR_DATA_vHandleState(u32Value);
  } else if (u32FourCharId == FCID("CRRD")) {
    s_bRadarRecordingOn = u32Value == 1 ? TRUE : FALSE;
    if (!s_bRadarRecordingOn) T_RADAR_DATA_vCloseRecording();
  } else if (u32FourCharId == FCID("CRXT")) {
    s_bTimedTransmissionOn = u32Value == 1 ? TRUE : FALSE;
  } else if (u32FourCharId == FCID("SRMC")) {
    // A zero code is ignored, so the last known model stays in force.
    if (u32Value == 0)
      log_me("kbz [%d] %s model code 0 breaking\n", __LINE__, "T_RADAR_DATA_vHandleNewData");
    else
      s_u32RadarModelCode = u32Value;
  } else if (u32FourCharId == FCID("CRTP")) {
    // Only the step from 0 to a running pause clears the picture: 0 to 30 does, the following 30
    // to 29 does not.
    const bool bPauseStarts = s_u32TransmitPauseTimeRemaining == 0 && u32Value != 0;
    s_u32TransmitPauseTimeRemaining = u32Value;
    if (bPauseStarts) T_RADAR_DATA_vClearPicture();
  } else if (u32FourCharId == FCID("SRMO") || u32FourCharId == FCID("CRRG")) {
    T_RADAR_DATA_vClearPicture();
    s_bRangeChanged = TRUE;
  }
}

// Handlers copy what they need, because the main loop gives the message back as soon as this
// returns.
void T_RADAR_DATA_vHandleMessage(void* pMessage) {
  const auto* pHeader = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pHeader->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_RADAR_DATA_vCloseRecording();
      T_RADAR_DATA_vCancelTimer();
      break;
    case CMD_ID_NEW_DATA: {
      const auto* pNew = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
      T_RADAR_DATA_vHandleNewData(pNew->FourCharId, pNew->dbValue.u32Val);
      break;
    }
    case CMD_ID_RADAR_DATA:
      T_RADAR_DATA_vProcessRadarData(static_cast<const MSG_RADAR_DATA*>(pMessage));
      break;
    case CMD_ID_RADAR_DATA_CHIRP:
      T_RADAR_DATA_vProcessChirpRadarData(static_cast<const MSG_RADAR_DATA_CHIRP*>(pMessage));
      break;
    case CMD_ID_SECTOR_BLANK_DATA: {
      const auto* pBlank = static_cast<const MSG_SECTOR_BLANK_DATA*>(pMessage);
      // Masking keeps both ends within the 1024 rows. The new sector is applied at once instead of
      // waiting for the next tick.
      s_u32SectorBlankStart = pBlank->u32SectorBlankStart & 0x3FF;
      s_u32SectorBlankEnd = pBlank->u32SectorBlankEnd & 0x3FF;
      T_RADAR_DATA_vProcessSectorBlankData();
      break;
    }
    default:
      break;
  }
}

// Moves the queued sweeps into their rows, high half of each byte first: 0xA7 becomes samples 10
// and 7. If two entries share a position, the later one wins. The lock covers the whole run, so no
// sweep can slip in before the queue is reset.
void T_RADAR_DATA_vGenerateRadarImageData(void) {
  DataLock lock;
  const S32 s32Lines = s_RadarRawData.s32Line;
  for (S32 i = 0; i < s32Lines; ++i) {
    const CONTROL_BUF_LINE* pLine = &s_RadarRawData.BufLine[i];
    U8* pRow = s_RadarRawData.u8Data[pLine->u32SweepPosition & 0x3FF];
    const U32 b = static_cast<U32>(pLine->s32BytesInLine) > RADAR_PULSE_SAMPLES / 2 ? RADAR_PULSE_SAMPLES / 2
                                                                                  : static_cast<U32>(pLine->s32BytesInLine);
    for (U32 k = 0; k < b; ++k) {
      pRow[2 * k] = static_cast<U8>(pLine->u8Data[k] >> 4);
      pRow[2 * k + 1] = static_cast<U8>(pLine->u8Data[k] & 0x0F);
    }
  }
  s_RadarRawData.s32Line = 0;
}

void T_RADAR_DATA_vHandleTimer(void) {
  if (IsPulse()) {
    T_RADAR_DATA_vGenerateRadarImageData();
    // Unpacking has just overwritten blanked rows with fresh echoes, so the blanking must come
    // after it and before the layout reads the rows.
    if (s_eRadarState == RADAR_STATE_ACTIVE) T_RADAR_DATA_vProcessSectorBlankData();
    T_RADAR_DATA_vPrepareImageLayout();
  } else if (IsChirp()) {
    T_RADAR_DATA_vPrepareChirpImageLayout();
  }
  T_RADAR_DATA_vToggleDataReadyFlag();
}

// Copies under the lock, so the caller gets a finished picture and not one half built. The
// destination must have room for the whole structure.
BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* pDataDestination) {
  DataLock lock;
  DD_UTIL_Memcpy(pDataDestination, &s_RadarImage, sizeof s_RadarImage);
  return TRUE;
}

BOOLEAN T_RADAR_DATA_bTimerRunning(void) { return s_pRadarDataTimer != nullptr ? TRUE : FALSE; }
U32 T_RADAR_DATA_u32TimerPeriod(void) { return s_u32TimerPeriod; }
// This and the two row accessors return pointers into the live stores and take no lock, so the
// contents can change while they are read.
const RADAR_IMAGE_DATA_STRUCT* T_RADAR_DATA_pImage(void) { return &s_RadarImage; }
const U8* T_RADAR_DATA_pu8PulseRow(U32 u32Row) { return s_RadarRawData.u8Data[u32Row & 0x3FF]; }
const U8* T_RADAR_DATA_pu8ChirpRow(U32 u32Row) { return s_RadarRawData.u8ChirpData[u32Row % RADAR_CHIRP_SPOKES]; }
U32 T_RADAR_DATA_u32QueuedLines(void) { return static_cast<U32>(s_RadarRawData.s32Line); }

void T_RADAR_DATA_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_RADAR_DATA_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_RADAR_DATA_vInit(TRUE);
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_DATA, SEMA_TIMER_RADAR_DATA, 0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired == SEMA_MBOX_RADAR_DATA) {
      // One wake-up may stand for several messages, so the mailbox is emptied before waiting
      // again.
      while (void* pMessage = L_MBOX_Receive(M_RADAR_DATA)) {
        T_RADAR_DATA_vHandleMessage(pMessage);
        H_MEMORY_vDumpMail(pMessage);
      }
    } else if (fired == SEMA_TIMER_RADAR_DATA) {
      // A tick may already be pending when a message cancels the timer; without this test it would
      // rebuild the picture once more.
      if (s_pRadarDataTimer != nullptr) T_RADAR_DATA_vHandleTimer();
    }
  }
}
