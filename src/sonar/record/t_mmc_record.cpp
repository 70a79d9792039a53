// Sonar recording to the card: naming and opening a recording, one record and one index
// entry per ping, the header at the close.
#include "sonar/record/t_mmc_record.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/host/areas/record_host.h"
#include "board/host/hostfs.h"
#include "unit/cards/t_mmc_status.h"
#include "board/util/u_mmc.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "unit/snapshot/t_view_snapshot.h"
#include "nav/task/t_nav_mark.h"
#include "sonar/record/t_mmc_playback.h"
#include "sonar/sonar_seams.h"
#include "ui/keys/u_keyboard.h"

namespace {

// The open recording. Only the process task writes and closes it; the readouts read the
// counters on the same thread.
char s_acFolder[80];  // "…/RECORD/R00001": empty while no recording is open
char s_acDat[96];
FILE* s_pDat = nullptr;
// Both files of a beam are opened by its first ping in s_bOpenBeam; a null pointer means the beam
// has not been recorded yet.
FILE* s_apSon[SONAR_RECORD_BEAMS];
FILE* s_apIdxFile[SONAR_RECORD_BEAMS];
BUFFERED_IO_CONTROL s_aIdx[SONAR_RECORD_BEAMS];
U32 s_u32Pings = 0;
U32 s_u32StartMs = 0;
U32 s_u32LastMs = 0;
U32 s_u32FirstPeriodMs = 0;
U32 s_u32LastRecordBytes = 0;
U32 s_u32BytesWritten = 0;
U32 s_u32LowBeam = 255;
// Set to 8 when a ping of the beam is written and lowered by each later ping; 0 means the beam no
// longer counts for s_u32LowBeam.
U8 s_au8CountDown[SONAR_RECORD_BEAMS];
BOOLEAN s_bCompleted = FALSE;
SONAR_RECORD_THUMB_HEADER s_header;
VOL_INFO s_mmcInfo;
// Head and samples are assembled here so that a record leaves in one write; there is one buffer,
// so only one writer may run at a time.
U8 s_au8Record[SONAR_RECORD_BUFFER_BYTES];

void s_vPut32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 24);
  p[1] = static_cast<U8>(v >> 16);
  p[2] = static_cast<U8>(v >> 8);
  p[3] = static_cast<U8>(v);
}

// A tag and its value: 1 + 0, 1 or 4 bytes; the bytes used.
U32 s_u32Tag32(U8* p, U8 u8Field, U32 v) {
  // The top two bits tell the size of the value and the rest is the field id, so ids must stay
  // below 0x40: field 0x12 with four bytes becomes 0x92, field 0x10 with one byte becomes 0x50.
  p[0] = static_cast<U8>(0x80 | u8Field);
  s_vPut32(p + 1, v);
  return 5;
}
U32 s_u32Tag8(U8* p, U8 u8Field, U8 v) {
  p[0] = static_cast<U8>(0x40 | u8Field);
  p[1] = v;
  return 2;
}

BOOLEAN s_bFetchFloatValid(FOURCHARID id, float* pf) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(id, pf, &bValid, nullptr) && bValid ? TRUE : FALSE;
}

// Degrees, knots or metres x 10, truncated (never negative on the card).
U32 s_u32Tenths(float f) {
  const double d = static_cast<double>(f) * 10.0;
  // Written as a negated comparison so that a NaN also gives 0.
  if (!(d > 0.0)) return 0;
  // The cap keeps the result in 16 bits, so the 0x10000 that the writer adds as its "valid" mark
  // cannot be disturbed: 12.34 gives 123, stored as 0x1007B.
  if (d >= 65535.0) return 0xFFFF;
  return static_cast<U32>(d);
}

U32 s_u32Round(float f) {
  if (!std::isfinite(f)) return 0;
  // The step through S32 keeps negative values as two's complement: -3.4 becomes 0xFFFFFFFD.
  return static_cast<U32>(static_cast<S32>(std::lround(static_cast<double>(f))));
}

// Writes "SFSR" without an expiry, keeping the item's type and texts.
void s_vStoreRecordingNumber(S32 n) {
  DB_ATTRIBUTES held = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  S32 old = 0;
  H_DATABASE_bFetchS32(FCID("SFSR"), &old, nullptr, &held);
  H_DATABASE_bUpdateEverythingS32(FCID("SFSR"), n, P_NORMAL, held.DataType, held.ppcText, DB_NEVER_EXPIRES);
}

// The calling task's priority raised by 10 for one write; restored by the destructor.
class RaisedPriority {
 public:
  RaisedPriority() : m_task(L_TASK_GetID(pthread_t{})) {
    m_s32Old = SONAR_SEAM(L_TASK_GetPriority)(m_task);
    // A smaller number is a higher priority. A task at 10 or below is left alone, and the
    // destructor repeats the same test so that it restores only what was changed here.
    if (m_s32Old > 10) SONAR_SEAM(L_TASK_SetPriority)(m_task, static_cast<PRIORITY>(m_s32Old - 10));
  }
  ~RaisedPriority() {
    if (m_s32Old > 10) SONAR_SEAM(L_TASK_SetPriority)(m_task, static_cast<PRIORITY>(m_s32Old));
  }
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;

 private:
  TASK m_task;
  S32 m_s32Old;
};

// Ends a recording from inside the writer. The records already written are kept, and the close
// empties s_acFolder, so pings that still arrive are dropped by T_MMC_vSaveRawDataToMMC.
void s_vStopRecording(SAVE_STATUS eStatus) {
  T_MMC_vSetStatus(eStatus);
  SONAR_SEAM(T_MMC_vShowStatusLayer)();
  T_MMC_vCloseSonarMMCFiles(FALSE);
  H_DATABASE_bUpdateValueBoolean(FCID("CSRE"), FALSE, P_NORMAL);
}

void s_vWriteError(const char* pcWhat, S32 s32Beam) {
  // errno is read before the stop makes further calls that may change it; a caller without a
  // failed system call sets errno itself first.
  log_me("sonar recording: %s (beam %d): %s", pcWhat, s32Beam, std::strerror(errno));
  s_vStopRecording(MMC_WRITE_ERROR);
}

// Removes the header file, every file of the recording folder not beginning with "." and the
// folder.
void s_vRemoveRecording(const char* pcDat, const char* pcFolder) {
  if (pcDat[0] != '\0') HOSTFS_unlink(pcDat);
  if (pcFolder[0] == '\0') return;
  if (DIR* dir = HOSTFS_opendir(pcFolder)) {
    while (struct dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      char path[sizeof s_acFolder + 260];
      // A path that does not fit is skipped, since a cut name could belong to another file.
      // Whatever is left in the folder makes the rmdir below fail.
      if (std::snprintf(path, sizeof path, "%s/%s", pcFolder, e->d_name) < static_cast<int>(sizeof path)) {
        HOSTFS_unlink(path);
      }
    }
    closedir(dir);
  }
  HOSTFS_rmdir(pcFolder);
}

void s_vSendPingStart(const char* pcRoot, U32 u32DateTime) {
  U32 u32Mailbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TVUE"), &u32Mailbox, &bValid, nullptr)) return;
  auto* pMessage = static_cast<MSG_PING_VIEW_START*>(H_MEMORY_pvCalloc(1, sizeof(MSG_PING_VIEW_START)));
  if (pMessage == nullptr) return;
  pMessage->header.Cmd = CMD_ID_PING_START;
  pMessage->u32StartDateTime = u32DateTime;
  pMessage->u32CardAvailableKB = s_mmcInfo.u32FreeKB;
  pMessage->u32CardSizeKB = s_mmcInfo.u32TotalKB;
  const char* mmc = std::strstr(s_acFolder, "mmc");
  // The character after the first "mmc" in the folder's path picks the device: "mmc1" gives 1,
  // anything else 0.
  pMessage->u8DeviceNumber = (mmc != nullptr && mmc[3] == '1') ? 1 : 0;
  std::snprintf(pMessage->sFileName, sizeof pMessage->sFileName, "%.*s",
                static_cast<int>(sizeof pMessage->sFileName - 1), pcRoot);
  L_MBOX_Send(static_cast<MBOX>(u32Mailbox), pMessage, NORMAL_PRIORITY, 0);
}

// The start fields of the header from the data store.
void s_vCollectHeader(const char* pcRoot) {
  // Also clears the beam mask and the ping totals, which the writer and the close fill in later,
  // so this must run before the first ping.
  s_header = SONAR_RECORD_THUMB_HEADER{};
  s_header.u8Version = SONAR_RECORD_VERSION;
  U32 u32Water = 0;
  BOOLEAN bValid = FALSE;
  s_header.u8WaterType = H_DATABASE_bFetchU32(FCID("YSWA"), &u32Water, &bValid, nullptr) && bValid && u32Water <= 2
                             ? static_cast<U8>(u32Water)
                             : 255;
  float f = 0.0f;
  if (s_bFetchFloatValid(FCID("IVLT"), &f)) {
    // Tenths held in one byte: 12.6 is stored as 126, and anything from 25.5 up as 255.
    const long tenths = std::isfinite(f) ? std::lround(static_cast<double>(f) * 10.0) : 0;
    s_header.u8BatteryVoltage = static_cast<U8>(tenths < 0 ? 0 : (tenths > 255 ? 255 : tenths));
  }
  S32 s32Lat = 0, s32Lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, &bLat, nullptr);
  H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, &bLon, nullptr);
  // Both coordinates must be valid. They are stored below in either case, longitude as x and
  // latitude as y, so a reader has to look at this flag first.
  s_header.bWaypointValid = bLat && bLon ? TRUE : FALSE;
  H_DATABASE_bFetchU32(FCID("SMDL"), &s_header.u32ModelNumber, nullptr, nullptr);
  if (s_bFetchFloatValid(FCID("ITMP"), &f)) s_header.u32Temperature = s_u32Round(f);
  if (s_bFetchFloatValid(FCID("IBAR"), &f)) s_header.u32Pressure = s_u32Round(f);
  U32 u32Time = 0;
  bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bValid, nullptr) && bValid) {
    s_header.RecordingStartWaypoint.u32DateTime = u32Time;
  }
  s_header.RecordingStartWaypoint.pt.x = static_cast<PIXEL>(s32Lon);
  s_header.RecordingStartWaypoint.pt.y = static_cast<PIXEL>(s32Lat);
  // The name field holds the root and ".SON" (11 characters): a longer root is cut before ".SON".
  constexpr int ROOT_CHARS = static_cast<int>(sizeof s_header.RecordingStartWaypoint.sName) - 5;
  std::snprintf(s_header.RecordingStartWaypoint.sName, sizeof s_header.RecordingStartWaypoint.sName, "%.*s.SON",
                ROOT_CHARS, pcRoot);
}

// The frequency code of the imaging items: 1 for 262 kHz, 3 for 812, 4 for 1,210, else 2.
U32 s_u32FrequencyCode(U32 u32kHz) {
  switch (u32kHz) {
    case 262: return 1;
    case 812: return 3;
    case 1210: return 4;
    default: return 2;
  }
}

// The value of the item whose id the item fcidPointer holds (0 when either is missing).
U32 s_u32Indirect(FOURCHARID fcidPointer) {
  U32 id = 0, v = 0;
  if (!H_DATABASE_bFetchU32(fcidPointer, &id, nullptr, nullptr)) return 0;
  H_DATABASE_bFetchU32(static_cast<FOURCHARID>(id), &v, nullptr, nullptr);
  return v;
}

BOOLEAN s_bItemTrue(FOURCHARID id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) && v != 0 ? TRUE : FALSE;
}

void s_vCloseBeamFiles(void) {
  for (U32 b = 0; b < SONAR_RECORD_BEAMS; b++) {
    if (s_apSon[b] != nullptr) std::fclose(s_apSon[b]);
    s_apSon[b] = nullptr;
    if (s_apIdxFile[b] != nullptr) {
      // CLOSE_WRITE is the counterpart of INITIALIZE_WRITE in s_bOpenBeam. The pointer and the
      // control block are cleared even when it fails, so the next recording starts afresh and a
      // second close finds nothing to do.
      if (!U_MMC_bBufferedIO(CLOSE_WRITE, &s_aIdx[b], nullptr, 0, s_apIdxFile[b])) {
        log_me("sonar recording: index of beam %u not completed", b);
      }
    }
    s_apIdxFile[b] = nullptr;
    std::memset(&s_aIdx[b], 0, sizeof s_aIdx[b]);
  }
}

// Opens the beam's file pair when not open yet; FALSE on failure.
BOOLEAN s_bOpenBeam(U32 b) {
  char path[sizeof s_acFolder + 16];
  // The two files are checked separately. If the index cannot be opened, the data file stays in
  // s_apSon and is closed with the recording.
  if (s_apSon[b] == nullptr) {
    if (!T_MMC_bBeamFileName(path, sizeof path, s_acFolder, b, "SON")) return FALSE;
    s_apSon[b] = HOSTFS_fopen(path, "wb");
    if (s_apSon[b] == nullptr) return FALSE;
    // Each record goes to the card in one write, so a short write is seen at once.
    setvbuf(s_apSon[b], nullptr, _IONBF, 0);
  }
  if (s_apIdxFile[b] == nullptr) {
    if (!T_MMC_bBeamFileName(path, sizeof path, s_acFolder, b, "IDX")) return FALSE;
    FILE* f = HOSTFS_fopen(path, "wb");
    if (f == nullptr) return FALSE;
    if (!U_MMC_bBufferedIO(INITIALIZE_WRITE, &s_aIdx[b], nullptr, 0, f)) {
      std::fclose(f);
      return FALSE;
    }
    // Stored only after the control block is initialised, so s_vCloseBeamFiles never ends an index
    // that was not begun.
    s_apIdxFile[b] = f;
  }
  return TRUE;
}

}  // namespace

// The output must hold 72 bytes. Order and sizes are fixed: the eight 5-byte fields end at offset
// 44, the beam's value is at 45, the frequency's tag at 48 and the sample count's tag at 66.
void T_MMC_vFormatRecordHead(const SONAR_RECORD_HEAD* h, U8* p) {
  s_vPut32(p, h->u32Magic);
  U32 o = 4;
  o += s_u32Tag32(p + o, 0x00, h->u32PingNumber);
  o += s_u32Tag32(p + o, 0x01, h->u32TimeMs);
  o += s_u32Tag32(p + o, 0x02, static_cast<U32>(h->s32LongitudeMM));
  o += s_u32Tag32(p + o, 0x03, static_cast<U32>(h->s32LatitudeMM));
  o += s_u32Tag32(p + o, 0x04, h->u32Heading);
  o += s_u32Tag32(p + o, 0x05, h->u32Speed);
  o += s_u32Tag32(p + o, 0x06, h->u32PPIPositionInfo);
  o += s_u32Tag32(p + o, 0x07, h->u32Depth);
  o += s_u32Tag8(p + o, 0x10, h->u8Beam);
  o += s_u32Tag8(p + o, 0x11, h->u8Transducer);
  o += s_u32Tag32(p + o, 0x12, h->u32FrequencyHertz);
  o += s_u32Tag8(p + o, 0x13, h->u8TransmitCycles);
  o += s_u32Tag8(p + o, 0x14, h->u8TransmitPower);
  o += s_u32Tag32(p + o, 0x15, h->u32SamplePeriodMicroSeconds);
  o += s_u32Tag8(p + o, 0x16, h->u8NoiseLevel);
  o += s_u32Tag8(p + o, 0x17, h->u8PeakNoiseLevel);
  o += s_u32Tag32(p + o, 0x20, h->u32NumberOfSamples);
  // This tag has no size bits and no value. It is byte 71, so the samples start at 72.
  p[o++] = 0x21;
  (void)o;
}

// Unlike the record head this layout has no tags; a field is known by its offset alone, so moving
// one makes existing recordings unreadable.
void T_MMC_vFormatRecordingHeader(const SONAR_RECORD_THUMB_HEADER* h, U8* p) {
  std::memset(p, 0, SONAR_RECORD_THUMB_HEADER_BYTES);
  p[0] = h->u8Version;
  p[1] = h->u8WaterType;
  p[2] = h->u8BatteryVoltage;
  p[3] = h->bWaypointValid ? 1 : 0;
  s_vPut32(p + 4, h->u32ModelNumber);
  s_vPut32(p + 8, h->u32Temperature);
  s_vPut32(p + 12, h->u32Pressure);
  const WAYPOINT& w = h->RecordingStartWaypoint;
  p[16] = 0;  // status
  p[17] = 0;  // icon
  p[18] = static_cast<U8>(w.u16Depth >> 8);
  p[19] = static_cast<U8>(w.u16Depth);
  s_vPut32(p + 20, w.u32DateTime);
  s_vPut32(p + 24, static_cast<U32>(static_cast<S32>(w.pt.x)));
  s_vPut32(p + 28, static_cast<U32>(static_cast<S32>(w.pt.y)));
  // The name may fill bytes 32 to 43. A shorter one is ended by the zeros set above, and the ping
  // count begins at 44.
  for (U32 k = 0; k < sizeof w.sName && w.sName[k] != '\0'; k++) p[32 + k] = static_cast<U8>(w.sName[k]);
  s_vPut32(p + 44, h->u32NumberOfPings);
  s_vPut32(p + 48, h->u32TotalTimeMs);
  s_vPut32(p + 52, h->u32PingSizeBytes);
  s_vPut32(p + 56, h->u32FirstPingPeriodMs);
  s_vPut32(p + 60, h->u32BeamMask);
}

namespace {
// Transducers whose down-looking beam is recorded as beam 3.
BOOLEAN s_bImagingAsBeam3(U8 u8Transducer) {
  switch (u8Transducer) {
    case 15: case 17: case 18: case 28: case 30: case 33: case 35: return TRUE;
    default: return FALSE;
  }
}
}  // namespace

// Chooses the beam number used for the file names, the head and the header's mask. BEAM_DI of
// transducer 28 is recorded as 3 and BEAM_LF of transducer 15 as 2; other beams keep their number.
// T_MMC_PlayedBeam undoes this from the recorded beam and transducer, so the two must change
// together.
S32 T_MMC_s32RecordedBeam(BEAM Beam, U8 u8Transducer) {
  if (Beam >= SONAR_RECORD_BEAMS) return -1;
  if (Beam == BEAM_DI && s_bImagingAsBeam3(u8Transducer)) return 3;
  if (Beam == BEAM_LF && u8Transducer == 15) return 2;
  return Beam;
}

BEAM T_MMC_PlayedBeam(U8 u8RecordedBeam, U8 u8Transducer) {
  if (u8RecordedBeam == 3 && s_bImagingAsBeam3(u8Transducer)) return BEAM_DI;
  if (u8RecordedBeam == 2 && u8Transducer == 15) return BEAM_LF;
  return u8RecordedBeam;
}

U32 T_MMC_u32BeamMaskSettingBits(void) {
  U32 mask = 0;
  if (s_bItemTrue(FCID("SCFE"))) {
    U32 u32Chirp = 10;
    if (!H_DATABASE_bFetchU32(FCID("SCFT"), &u32Chirp, nullptr, nullptr)) u32Chirp = 10;
    // Bits 16 to 23 are filled only while "SCFE" is on. Without an "SCFT" item the code is 16 + 10
    // = 26, giving 0x001A0000.
    mask |= ((16 + u32Chirp) & 0xFF) << 16;
  }
  U32 down = s_u32FrequencyCode(s_u32Indirect(FCID("YDIF")));
  // The frequency codes run from 1 to 4, so adding 8 gives 9 to 12 and still fits the four bits 24
  // to 27.
  if (s_bItemTrue(FCID("YCIE"))) down += 8;
  mask |= (down & 0xF) << 24;
  const U32 u32SidekHz = s_u32Indirect(FCID("YSIF"));
  U32 side = s_u32FrequencyCode(u32SidekHz);
  // With "YCJE" on, the side code comes from a table of its own instead of adding 8: 1210 moves
  // from 4 to 5 and unlisted frequencies from 2 to 3. With it off and "YCIE" on, 812 for both
  // gives side 3 and down 11, so 0x3B000000.
  if (s_bItemTrue(FCID("YCJE"))) {
    switch (u32SidekHz) {
      case 262: side = 1; break;
      case 812: side = 3; break;
      case 1210: side = 5; break;
      default: side = 3; break;
    }
  }
  mask |= (side & 0xF) << 28;
  return mask;
}

BOOLEAN T_MMC_bBeamFileName(char* pcOut, U32 u32Size, const char* pcFolder, U32 u32Beam, const char* pcExtension) {
  if (pcOut == nullptr || u32Size == 0) return FALSE;
  const int n = std::snprintf(pcOut, u32Size, "%s/B%03u.%s", pcFolder, u32Beam, pcExtension);
  // snprintf returns the length it needed, without the terminator, so a result equal to the size
  // already means the name was cut. The output is emptied so that a cut name cannot be opened.
  if (n < 0 || static_cast<U32>(n) >= u32Size) {
    pcOut[0] = '\0';
    log_me("sonar recording: the name of beam %u's file in %.40s does not fit", u32Beam, pcFolder);
    return FALSE;
  }
  return TRUE;
}

// Takes the beams from the data store, whereas s_u32LowBeam comes from the pings actually written.
// A mask of 0x14 gives 2.
U32 T_MMC_u32LowBeamPinging(void) {
  U32 mask = 0;
  if (!H_DATABASE_bFetchU32(FCID("CSBP"), &mask, nullptr, nullptr)) return 255;
  for (U32 b = 0; b < SONAR_RECORD_BEAMS; b++)
    if (mask & (1u << b)) return b;
  return 255;
}

// Claims a free number by making its folder, creates the header file, checks the free space and
// only then announces the recording. The beam files wait for the first ping. Failures after the
// folder is made close with removal, so no empty recording stays behind.
BOOLEAN T_MMC_bOpenSonarMMCFiles(void) {
  // Must come before the counters are cleared, because the close writes them into the old
  // recording's header.
  if (s_acFolder[0] != '\0' || s_pDat != nullptr) T_MMC_vCloseSonarMMCFiles(FALSE);
  s_u32Pings = 0;
  s_u32BytesWritten = 0;
  s_u32LowBeam = 255;
  std::memset(s_au8CountDown, 0, sizeof s_au8CountDown);
  s_u32LastRecordBytes = 0;
  s_u32FirstPeriodMs = 0;
  s_u32LastMs = 0;
  s_mmcInfo = VOL_INFO{};

  char record[] = "RECORD";
  char* folders[] = {record, nullptr};
  char* pcDir = SONAR_SEAM(T_MMC_pcDeviceMakeDirectory)(folders, nullptr);
  if (pcDir == nullptr) {
    log_me("sonar recording: no card to record to");
    return FALSE;
  }
  char dir[64];
  const int nDir = std::snprintf(dir, sizeof dir, "%s/", pcDir);
  H_MEMORY_vFree(pcDir);
  // The 7 leaves room for "R", five digits and the terminator, so the folder name built below is
  // never cut.
  if (nDir < 0 || static_cast<size_t>(nDir) + 7 >= sizeof dir) {
    log_me("sonar recording: the card folder's name is too long");
    return FALSE;
  }

  S32 s32Last = 0;
  S32 first = 1;
  if (H_DATABASE_bFetchS32(FCID("SFSR"), &s32Last, nullptr, nullptr) && s32Last >= 0 &&
      s32Last < static_cast<S32>(SONAR_RECORD_MAX_NUMBER)) {
    // The number after the last one used; a missing, negative or already highest number starts
    // again at 1.
    first = s32Last + 1;
  }
  S32 n = first;
  char root[16] = {};
  BOOLEAN bMade = FALSE;
  for (U32 k = 0; k < SONAR_RECORD_FOLDER_TRIES; k++) {
    std::snprintf(root, sizeof root, "R%05d", n);
    std::snprintf(s_acFolder, sizeof s_acFolder, "%s%s", dir, root);
    // Making the folder is itself the test for a free number, with no gap between looking and
    // taking. Any failure moves on to the next number, and 99999 is followed by 1.
    if (HOSTFS_mkdir(s_acFolder, 0777) == 0) {
      bMade = TRUE;
      break;
    }
    n = n >= static_cast<S32>(SONAR_RECORD_MAX_NUMBER) ? 1 : n + 1;
  }
  if (!bMade) {
    s_acFolder[0] = '\0';
    // Storing the first number tried moves the next attempt on by one: after R00005 to R00025 all
    // failed, it begins at R00006.
    s_vStoreRecordingNumber(first);
    log_me("sonar recording: no free recording number from R%05d", first);
    return FALSE;
  }
  // Stored before the later checks, so a number is used up even when the recording is then
  // removed.
  s_vStoreRecordingNumber(n);

  std::snprintf(s_acDat, sizeof s_acDat, "%s%s.DAT", dir, root);
  s_pDat = HOSTFS_fopen(s_acDat, "wb");
  if (s_pDat == nullptr) {
    log_me("sonar recording: %s cannot be created: %s", s_acDat, std::strerror(errno));
    T_MMC_vCloseSonarMMCFiles(TRUE);
    return FALSE;
  }

  struct statvfs st = {};
  U64 u64FreeBytes = 0;
  // If this call fails the free space stays 0 and the card is refused below. Sizes are multiplied
  // in 64 bits and capped, since a 32-bit product would overflow on large cards.
  if (SONAR_SEAM(HOSTFS_statvfs)(s_acFolder, &st) == 0 && st.f_bsize != 0) {
    s_mmcInfo.u32BytesPerBlock = static_cast<U32>(st.f_bsize);
    const U64 total = static_cast<U64>(st.f_blocks) * st.f_bsize / 1024;
    u64FreeBytes = static_cast<U64>(st.f_bfree) * st.f_bsize;
    s_mmcInfo.u32TotalKB = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<U32>(total);
    const U64 freeKB = u64FreeBytes / 1024;
    s_mmcInfo.u32FreeKB = freeKB > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<U32>(freeKB);
  }
  if (s_mmcInfo.u32FreeKB <= SONAR_RECORD_MIN_FREE_KB) {
    log_me("sonar recording: the card is full (%llu bytes free)", static_cast<unsigned long long>(u64FreeBytes));
    T_MMC_vCloseSonarMMCFiles(TRUE);
    return FALSE;
  }

  s_vCollectHeader(root);
  // Uses the time just collected into s_header and the card sizes read above, so it has to follow
  // both.
  s_vSendPingStart(root, s_header.RecordingStartWaypoint.u32DateTime);
  SONAR_SEAM(T_NAV_vHandleNamedMarkWithIcon)(root, WAYPOINT_RECORDING_ICON, nullptr, nullptr);
  return TRUE;
}

void T_MMC_vSaveRawDataToMMC(PING_DESCRIPTOR* pPing) {
  if (s_acFolder[0] == '\0' || pPing == nullptr) return;
  const S32 s32Beam = T_MMC_s32RecordedBeam(pPing->Beam, pPing->u8Transducer);
  if (s32Beam < 0) {
    errno = EINVAL;
    return s_vWriteError("a ping of a beam that cannot be recorded", pPing->Beam);
  }
  const U32 b = static_cast<U32>(s32Beam);
  if (!s_bOpenBeam(b)) return s_vWriteError("the beam's files cannot be created", s32Beam);

  // Lasts until the function returns, by whichever path, including the early error returns.
  RaisedPriority raised;
  // Read before the write, because this is the offset that the index entry must point to.
  const long lPosition = HOSTREC_lTell(s_apSon[b]);
  // Limits the copy to what s_au8Record can hold; the head carries the same limited count, so it
  // matches the samples that follow.
  const U32 u32Samples = pPing->u32NumberOfSamples <= PING_MAX_SAMPLES ? pPing->u32NumberOfSamples : PING_MAX_SAMPLES;
  const U32 u32Size = SONAR_RECORD_HEAD_BYTES + u32Samples;
  // The limit applies to where a record starts. A failed position query is handled the same way.
  if (lPosition < 0 || lPosition > 0x7FFFFFFFL) {
    log_me("sonar recording: file too big: %d %s (beam %u, record %u bytes, position %ld)", errno,
           std::strerror(errno), b, u32Size, lPosition);
    SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_PROCESS, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    s_vStopRecording(MMC_FILE_TOO_BIG);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }

  U32 u32Ms = 0;
  if (s_u32Pings == 0) {
    s_u32StartMs = pPing->u32TimeStampMilliSeconds;
  } else {
    // Times count from the first ping of any beam. Unsigned subtraction survives a wrap of the
    // clock: from 0xFFFFFFF0 to 0x10 is 32 ms.
    u32Ms = pPing->u32TimeStampMilliSeconds - s_u32StartMs;
    if (s_u32Pings == 1) s_u32FirstPeriodMs = u32Ms;
  }

  SONAR_RECORD_HEAD head = {};
  head.u32Magic = pPing->bSimulated ? SONAR_RECORD_MAGIC_SIMULATED : SONAR_RECORD_MAGIC;
  head.u32PingNumber = s_u32Pings;
  head.u32TimeMs = u32Ms;
  head.s32LongitudeMM = pPing->Location.s32LongitudeMM;
  head.s32LatitudeMM = pPing->Location.s32LatitudeMM;
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  BOOLEAN bHeading = FALSE;
  // "IHDG" is used only when "IHDC" cannot be fetched; an "IHDC" that is present but not valid
  // leaves the heading at 0.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &f, &bValid, nullptr)) {
    bHeading = bValid;
  } else {
    bHeading = s_bFetchFloatValid(FCID("IHDG"), &f);
  }
  // The added 0x10000 separates a valid heading of 0.0 (65536) from none (0). The depth below has
  // no such mark, so 0 there can mean either.
  if (bHeading) head.u32Heading = s_u32Tenths(f) + 0x10000;
  if (s_bFetchFloatValid(FCID("ISPD"), &f)) head.u32Speed = s_u32Tenths(f) + 0x10000;
  head.u32PPIPositionInfo = pPing->u32PPIPositionInfo;
  if (s_bFetchFloatValid(FCID("IDEP"), &f)) head.u32Depth = s_u32Tenths(f);
  head.u8Beam = static_cast<U8>(b);
  head.u8Transducer = pPing->u8Transducer;
  head.u32FrequencyHertz = pPing->u32TransmitFrequencyHertz;
  head.u8TransmitCycles = pPing->u8TransmitCycles;
  head.u8TransmitPower = pPing->u8TransmitPower;
  head.u32SamplePeriodMicroSeconds = pPing->u32SamplePeriodMicroSeconds;
  head.u8NoiseLevel = pPing->u8NoiseLevel;
  head.u8PeakNoiseLevel = pPing->u8PeakNoiseLevel;
  head.u32NumberOfSamples = u32Samples;
  T_MMC_vFormatRecordHead(&head, s_au8Record);
  if (u32Samples > 0 && pPing->pu8RawSonarData != nullptr) {
    std::memcpy(s_au8Record + SONAR_RECORD_HEAD_BYTES, pPing->pu8RawSonarData, u32Samples);
  } else if (u32Samples > 0) {
    // Without samples zeros are written, as the shared buffer still holds those of an earlier
    // ping.
    std::memset(s_au8Record + SONAR_RECORD_HEAD_BYTES, 0, u32Samples);
  }
  s_u32Pings++;
  s_u32LastMs = u32Ms;
  s_header.u32BeamMask |= 1u << b;
  s_u32LastRecordBytes = u32Size;

  if (std::fwrite(s_au8Record, 1, u32Size, s_apSon[b]) != u32Size) {
    return s_vWriteError("short write of a record", s32Beam);
  }
  s_u32BytesWritten += u32Size;
  // The entry follows only a complete record, so the index never points at one that was cut short.
  // After a first record of 1,000 samples, the beam's second entry has offset 1,072.
  U8 entry[SONAR_RECORD_INDEX_BYTES];
  s_vPut32(entry, u32Ms);
  s_vPut32(entry + 4, static_cast<U32>(lPosition));
  if (!U_MMC_bBufferedIO(BUFFERED_WRITE, &s_aIdx[b], reinterpret_cast<char*>(entry), sizeof entry, nullptr)) {
    return s_vWriteError("short write of an index entry", s32Beam);
  }

  // The low beam is found before this ping's own count is renewed, so the very first ping gives
  // 255. If beam 0 stops while beam 2 goes on, the next eight pings still report 0 and the ninth
  // reports 2.
  U32 low = 255;
  for (U32 k = 0; k < SONAR_RECORD_BEAMS; k++) {
    if (s_au8CountDown[k] == 0) continue;
    if (low == 255) low = k;
    s_au8CountDown[k]--;
  }
  s_u32LowBeam = low;
  s_au8CountDown[b] = SONAR_RECORD_LOW_BEAM_COUNT;
  T_MMC_vUpdateViewParameters(pPing, PLAYBACK_MODE_RECORD);
}

void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove) {
  s_vCloseBeamFiles();
  char folder[sizeof s_acFolder];
  std::memcpy(folder, s_acFolder, sizeof folder);
  // Emptied early, which marks the recording as closed; the copy keeps the path for the removal
  // below.
  s_acFolder[0] = '\0';
  if (s_pDat != nullptr) {
    // A recording without pings gets no header and is not announced as complete.
    if (s_u32Pings > 0) {
      s_header.u32NumberOfPings = s_u32Pings;
      s_header.u32TotalTimeMs = s_u32LastMs;
      s_header.u32PingSizeBytes = s_u32LastRecordBytes;
      s_header.u32FirstPingPeriodMs = s_u32FirstPeriodMs;
      // The five beam bits were gathered ping by ping, while the upper bits reflect the settings
      // at the moment of closing.
      s_header.u32BeamMask = (s_header.u32BeamMask & 0x1F) | T_MMC_u32BeamMaskSettingBits();
      U8 bytes[SONAR_RECORD_THUMB_HEADER_BYTES];
      T_MMC_vFormatRecordingHeader(&s_header, bytes);
      if (std::fwrite(bytes, 1, sizeof bytes, s_pDat) == sizeof bytes) {
        s_bCompleted = TRUE;
      } else {
        log_me("sonar recording: the header of %s was not written", s_acDat);
      }
    }
    // The header may still sit in the stream's buffer, so a full card can show up only here; the
    // recording then no longer counts as complete.
    if (std::fclose(s_pDat) != 0) {
      log_me("sonar recording: %s not closed: %s", s_acDat, std::strerror(errno));
      s_bCompleted = FALSE;
    }
    s_pDat = nullptr;
  }
  if (bRemove) {
    s_vRemoveRecording(s_acDat, folder);
    s_bCompleted = FALSE;
  } else if (s_bCompleted) {
    s_bCompleted = FALSE;
    T_MMC_vInvalidateThumbnailList();
    SONAR_SEAM(T_VIEW_vRecordingSaveComplete)();
  }
  s_acDat[0] = '\0';
  HOSTREC_vSync();
}

// After a close the counters keep the last recording's values until the next open or reset; only
// bOpen and the path show that it has ended.
void T_MMC_vGetRecordStatus(T_MMC_RECORD_STATUS* p) {
  if (p == nullptr) return;
  p->bOpen = s_acFolder[0] != '\0' ? TRUE : FALSE;
  p->u32Pings = s_u32Pings;
  p->u32BytesWritten = s_u32BytesWritten;
  p->u32LastRecordBytes = s_u32LastRecordBytes;
  p->u32LastMs = s_u32LastMs;
  p->u32LowBeam = s_u32LowBeam;
  std::memcpy(p->au8CountDown, s_au8CountDown, sizeof s_au8CountDown);
  p->mmcInfo = s_mmcInfo;
  std::memcpy(p->acPath, s_acFolder, sizeof p->acPath);
}

void T_MMC_vResetRecorder(void) {
  // Closed first, since the header is written from the counters cleared below.
  if (s_acFolder[0] != '\0' || s_pDat != nullptr) T_MMC_vCloseSonarMMCFiles(FALSE);
  s_u32Pings = 0;
  s_u32BytesWritten = 0;
  s_u32LastRecordBytes = 0;
  s_u32LowBeam = 255;
  std::memset(s_au8CountDown, 0, sizeof s_au8CountDown);
  s_mmcInfo = VOL_INFO{};
  s_bCompleted = FALSE;
}
