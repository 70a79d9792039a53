// Sonar playback: opening a recording, positioning each beam's index, the choice of the next
// beam, the record reader, pacing per playback mode, the playback task and the readouts.
#include "sonar/record/t_mmc_playback.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <cstring>

#include "board/navmath/datum.h"
#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "unit/cards/t_mmc_status.h"
#include "unit/snapshot/t_view_review.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "base/layer_id.h"
#include "sonar/history/t_n_history_playback.h"
#include "sonar/record/t_mmc_record.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/process/t_n_process.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"

namespace {

// Plays a sonar recording back as if its pings were live. Each beam has a data file and an index
// of 8-byte entries, a time word followed by an offset word, both big-endian. The playback task
// takes a descriptor from the pool, lets T_MMC_u32ReadPingFromMMC choose the beam due next, parse
// its record and work out the wait, then sends the ping on or returns the descriptor. Opening,
// closing and reading share the file tables under s_FilesLock, while seek requests arrive through
// atomics. Opening only raises flags; the next read does the positioning.
BOOLEAN s_bChartShown(void) {
  return SONAR_SEAM(T_NAV_bIsMyChartView)(UNKNOWN_VIEW, UNKNOWN_SPLIT) ||
                 SONAR_SEAM(T_NAV_bIsMyBirdsEyeView)(UNKNOWN_VIEW)
             ? TRUE
             : FALSE;
}
// The caller owns the descriptor and must pass it on or give it back with s_vReturn, or the pool
// runs dry.
PING_DESCRIPTOR* s_pTake(void) {
  PING_DESCRIPTOR* p = nullptr;
  if (L_QUEUE_GetWait(Q_PING, &p) != 0) return nullptr;
  return p;
}
void s_vReturn(PING_DESCRIPTOR* p) {
  if (p != nullptr) L_QUEUE_PutWait(Q_PING, &p);
}
BOOLEAN s_bAnyClient(void) {
  for (U16 k = 0; k < 4; k++)
    if (U_PING_eGetNetworkClientState(k) == NETWORK_CLIENT_STATE_CONNECTED) return TRUE;
  return FALSE;
}

// Upper bound in milliseconds when beams are compared; it also stands for a beam 0 with nothing to
// play.
constexpr S32 MAX_CHOICE_DELAY = 20000;
constexpr S32 MAX_WAIT = 2000;
constexpr U32 MAX_BAD_RECORDS = 10;

// The open recording, one file pair per recorded beam (both or neither).
// The playback files are opened and closed by the ping task (run state changes) and read by the
// playback reader task: every open, close and read of them holds this lock.
std::recursive_mutex s_FilesLock;
FILE* s_apSon[PLAYBACK_BEAMS];
FILE* s_apIdx[PLAYBACK_BEAMS];
long s_alSonSize[PLAYBACK_BEAMS];
long s_alIdxSize[PLAYBACK_BEAMS];
long s_alIdxPos[PLAYBACK_BEAMS];  // the offset word of the entry to play next
// Time of the entry that s_alIdxPos points into, or -1 when the beam has none.
S32 s_s32NextBeamTimeMs[PLAYBACK_BEAMS];
// Milliseconds until the beam's next ping, counted from the last one chosen. Negative takes the
// beam out of the choice.
S32 s_s32DelayTillPing[PLAYBACK_BEAMS];
// Set when reverse play or the end fill has no earlier record for the beam; it then delivers blank
// pings spaced by s_s32BlankDelayTime.
BOOLEAN s_bBlankPingMode[PLAYBACK_BEAMS];
S32 s_s32BlankDelayTime[PLAYBACK_BEAMS];
// Records still to be skipped before the next one is shown at 2x or 4x speed.
U32 s_u32BeamPingCount[PLAYBACK_BEAMS];
BEAM s_aPlayedBeam[PLAYBACK_BEAMS];  // the ping beam of each file's records (by its transducer)

S32 s_s32CurrentPlaybackBeam = 0;
S32 s_s32CurrentTimeMs = 0;
S32 s_s32ReverseOffset = 0;
U32 s_u32PreviousMode = 0;
U32 s_u32Errors = 0;
// The transducer item's value when the recording was opened. It is put back on closing and used
// for records that carry transducer 0.
U32 s_u32ConnectedTransducer = 0;
U32 s_u32PingCounter = 0;
BOOLEAN s_bFreshTimes = FALSE;  // the blank delays are read at the next positioning
BOOLEAN s_bFreshStart = FALSE;  // the next read positions every beam at the start
BOOLEAN s_bEndFillShown = FALSE;

// The seek request of the process task: the stamps are written before the flag.
std::atomic<S32> s_as32SeekStamps[PLAYBACK_BEAMS];
std::atomic<bool> s_bSeekRequested{false};

// What the last parsed record held besides the descriptor's fields.
struct PARSED_EXTRA {
  BOOLEAN bLon, bLat;
  BOOLEAN bHeading, bSpeed;
  U32 u32Heading, u32Speed;
};
PARSED_EXTRA s_extra;

// The playback transducer.
BOOLEAN s_bTransducerFirst = TRUE;
U32 s_u32LastTransducer = 0;
U32 s_au32LastFrequency[PLAYBACK_BEAMS];

// The readouts.
BOOLEAN s_bFreshReadouts = TRUE;
S32 s_s32LowBeamTime = 0;
U32 s_u32LowBeamBytes = 0;
U32 s_u32Periods = 0;
double s_dAverage = 0.0;
S32 s_s32ShownTime = 0;
U32 s_u32RecordOffset = 0;

// The playback task.
U64 s_u64NextPingMs = 0;
BOOLEAN s_bNextPingSet = FALSE;
U8 s_au8PingCount[PLAYBACK_BEAMS];
U32 s_u32LastMask = 0;

// Relies on the reverse modes lying next to each other in the enum, from 4x reverse to slow
// reverse.
BOOLEAN s_bReverse(U32 mode) {
  return (mode >= PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_REVERSE_SLOW) ? TRUE : FALSE;
}
BOOLEAN s_bReverseOrFill(U32 mode) { return s_bReverse(mode) || mode == PLAYBACK_MODE_END_FILL ? TRUE : FALSE; }
BOOLEAN s_b2x(U32 mode) { return mode == PLAYBACK_MODE_2XREVERSE || mode == PLAYBACK_MODE_2XFORWARD ? TRUE : FALSE; }
BOOLEAN s_b4x(U32 mode) { return mode == PLAYBACK_MODE_4XREVERSE || mode == PLAYBACK_MODE_4XFORWARD ? TRUE : FALSE; }
BOOLEAN s_bSlow(U32 mode) {
  return mode == PLAYBACK_MODE_REVERSE_SLOW || mode == PLAYBACK_MODE_FORWARD_SLOW ? TRUE : FALSE;
}
BOOLEAN s_bPaused(U32 mode) {
  return mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN || mode == PLAYBACK_MODE_PAUSED_END ? TRUE
                                                                                                                  : FALSE;
}

// An item written with priority 2, keeping its type and texts, optionally without expiry.
void s_vWriteU32(FOURCHARID id, U32 v, BOOLEAN bNeverExpires) {
  if (!bNeverExpires) {
    H_DATABASE_bUpdateValueU32(id, v, P_NORMAL);
    return;
  }
  // Starting values for an item that does not exist yet; a successful fetch replaces them with the
  // item's own type and texts.
  DB_ATTRIBUTES held = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  U32 old = 0;
  H_DATABASE_bFetchU32(id, &old, nullptr, &held);
  H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, held.DataType, held.ppcText, DB_NEVER_EXPIRES);
}

U32 s_u32FetchU32(FOURCHARID id, U32 u32Default) {
  U32 v = u32Default;
  if (!H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) return u32Default;
  return v;
}

U32 s_u32Be(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// A big-endian word of a file at an offset, inside the file's size.
BOOLEAN s_bWordAt(FILE* f, long lSize, long lPos, U32* pu32) {
  // The sizes are signed, so a file shorter than 4 bytes gives a negative limit and every offset
  // fails. With 8 bytes the last valid offset is 4.
  if (f == nullptr || lPos < 0 || lPos > lSize - 4) return FALSE;
  if (std::fseek(f, lPos, SEEK_SET) != 0) return FALSE;
  U8 b[4];
  if (std::fread(b, 1, 4, f) != 4) return FALSE;
  *pu32 = s_u32Be(b);
  return TRUE;
}

long s_lFileSize(FILE* f) {
  struct stat st = {};
  // The upper limit keeps every offset within a 32-bit signed value, also where long has 32 bits.
  if (fstat(fileno(f), &st) != 0 || st.st_size < 0 || st.st_size > 0x7FFFFFFF) return -1;
  return static_cast<long>(st.st_size);
}

// The caller must hold s_FilesLock. Sizes and positions are cleared with the handles, so no later
// read works with values of a closed file.
void s_vCloseFiles(void) {
  for (U32 b = 0; b < PLAYBACK_BEAMS; b++) {
    if (s_apSon[b] != nullptr) std::fclose(s_apSon[b]);
    if (s_apIdx[b] != nullptr) std::fclose(s_apIdx[b]);
    s_apSon[b] = nullptr;
    s_apIdx[b] = nullptr;
    s_alSonSize[b] = 0;
    s_alIdxSize[b] = 0;
    s_alIdxPos[b] = 0;
  }
}

void s_vClearSkipCounters(void) {
  for (U32& c : s_u32BeamPingCount) c = 0;
}

// Converts recorded time to playing time: 250 ms becomes 500 in slow modes, 125 at 2x and 62 at
// 4x, as the division drops the fraction.
S32 s_s32Scaled(S32 ms, U32 mode) {
  if (s_bSlow(mode)) return ms * 2;
  if (s_b2x(mode)) return ms / 2;
  if (s_b4x(mode)) return ms / 4;
  return ms;
}

void s_vSetMode(U32 mode) { H_DATABASE_bUpdateValueU32(FCID("CPSP"), mode, P_NORMAL); }

// A recording that cannot be read on (its data file cut short, or ten damaged records in a
// row) pauses the playback where it is and says so; the playback task then idles, and the
// boater plays on past the damage or stops the playback.
void s_vDamaged(U32 b, const char* what) {
  log_me("sonar playback: beam %u of the recording %s: playback stopped", static_cast<unsigned>(b), what);
  s_vSetMode(PLAYBACK_MODE_PAUSED);
  T_MMC_vSetStatus(MMC_READ_ERROR);
  SONAR_SEAM(T_MMC_vShowStatusLayer)();
}

// Reads one byte or one big-endian word of a record; FALSE at the end of the file.
BOOLEAN s_bByte(FILE* f, U8* p) {
  const int c = std::fgetc(f);
  if (c == EOF) return FALSE;
  *p = static_cast<U8>(c);
  return TRUE;
}
BOOLEAN s_bWord(FILE* f, U32* p) {
  U8 b[4];
  if (std::fread(b, 1, 4, f) != 4) return FALSE;
  *p = s_u32Be(b);
  return TRUE;
}

// The position, heading, speed and time of a played ping into the data store.
// A record whose position is 0, 0 holds none (a recording made without a fix): it plays
// without a position rather than at 0 N 0 E.
void s_vPublishMotion(PING_DESCRIPTOR* pPing) {
  const bool bZero = pPing->Location.s32LatitudeMM == 0 && pPing->Location.s32LongitudeMM == 0;
  // Both coordinates must come from this record, because the descriptor alone does not tell
  // whether a tag was present.
  if (s_extra.bLon && s_extra.bLat && !bZero) {
    pPing->Location.bPositionValid = TRUE;
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), pPing->Location.s32LatitudeMM, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                    DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), pPing->Location.s32LongitudeMM, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                    DB_NEVER_EXPIRES);
    POINT pt = {static_cast<PIXEL>(pPing->Location.s32LongitudeMM), static_cast<PIXEL>(pPing->Location.s32LatitudeMM)};
    POSITION pos = {};
    nv_MeterToDegr(&pt, &pos);
    U32 u32Datum = 0;
    // The degrees are shifted to the datum chosen in "SDTM"; without that item they stay in WGS84.
    // The metre items above are not converted.
    if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr)) {
      WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, static_cast<DATUM_PLANE>(u32Datum));
    }
    H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), static_cast<float>(pos.lat), P_NORMAL, D_POSITION_LAT, nullptr,
                                      DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), static_cast<float>(pos.lon), P_NORMAL, D_POSITION_LON, nullptr,
                                      DB_NEVER_EXPIRES);
  } else {
    pPing->Location.bPositionValid = FALSE;
  }
  // Bit 16 marks a usable value and the low 16 bits hold tenths: 0x10384 gives 900 and so 90.0.
  // Speed below has the same layout.
  if (s_extra.bHeading && (s_extra.u32Heading & 0x10000) != 0) {
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), static_cast<float>((s_extra.u32Heading & 0xFFFF) * 0.1), P_NORMAL);
  }
  if (s_extra.bSpeed && (s_extra.u32Speed & 0x10000) != 0) {
    const float fSpeed = static_cast<float>((s_extra.u32Speed & 0xFFFF) * 0.1);
    H_DATABASE_bUpdateValueFloat(FCID("ISPD"), fSpeed, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), fSpeed, P_NORMAL);
  }
  // Start time of the recording in seconds plus the ping's own milliseconds cut to whole seconds.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), s_u32FetchU32(FCID("CRST"), 0) + pPing->u32TimeStampMilliSeconds / 1000,
                             P_NORMAL);
  if (s_bChartShown()) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The ping beam of a beam file: its first record's transducer decides (the file's own number
// when the record cannot be read).
BEAM s_PeekPlayedBeam(U32 b) {
  FILE* f = s_apSon[b];
  if (std::fseek(f, 0, SEEK_SET) != 0) return static_cast<BEAM>(b);
  U8 magic[4];
  if (std::fread(magic, 1, 4, f) != 4) return static_cast<BEAM>(b);
  // Payload length by the top two bits of a tag; the low six bits are its id. Tag 0x51 is id 0x11
  // with one byte.
  static const U8 kBytes[4] = {0, 1, 4, 8};
  // The bound keeps a damaged file from being searched from end to end for a transducer tag.
  for (U32 k = 0; k < 64; k++) {
    U8 tag = 0, v = 0;
    if (!s_bByte(f, &tag)) break;
    const U8 id = tag & 0x3F;
    // Samples follow this tag, so no further header field can be expected.
    if (id == 0x21) break;
    if (id == 0x11) {
      if (!s_bByte(f, &v)) break;
      return T_MMC_PlayedBeam(static_cast<U8>(b), v);
    }
    U8 skip[8];
    const size_t n = kBytes[tag >> 6];
    if (n > 0 && std::fread(skip, 1, n, f) != n) break;
  }
  return static_cast<BEAM>(b);
}

}  // namespace

// Reads one record from the current file position. Returns 1 for a ping to play, 0 for a good
// record that fast playback skips, and -1 for one that is damaged or cut short. Header fields may
// come in any order; those missing leave the descriptor as it was, so the caller clears it first.
S32 T_MMC_s32ParsePing(FILE* f, PING_DESCRIPTOR* pPing, PLAYBACK_MODE_TYPE mode) {
  // Reset for each record, or a position, heading or speed of an earlier ping would be published
  // with this one.
  s_extra = PARSED_EXTRA{};
  pPing->bSimulated = FALSE;
  U32 magic = 0;
  if (f == nullptr || !s_bWord(f, &magic)) return -1;
  if (magic != 0xC0DEAB21 && magic != 0xC0DEAB20 && magic != 0xC0DEABC0 && magic != 0xC0DEABC1) return -1;
  U8 u8RecordedBeam = BEAM_NONE;
  BOOLEAN bBeam = FALSE;
  U32 u32Announced = 0;
  for (;;) {
    U8 tag = 0;
    if (!s_bByte(f, &tag)) return -1;  // ends before its samples
    const U8 id = tag & 0x3F;
    U32 w = 0;
    U8 b = 0;
    switch (id) {
      // Known tags are read with the width their id calls for. Unknown ones are skipped by the
      // length in their top two bits, so records with additional fields still play.
      case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
      case 0x12: case 0x15: case 0x20:
        if (!s_bWord(f, &w)) return -1;
        break;
      case 0x10: case 0x11: case 0x13: case 0x14: case 0x16: case 0x17:
        if (!s_bByte(f, &b)) return -1;
        break;
      case 0x21:
        break;
      default: {
        static const long kSkip[4] = {0, 1, 4, 8};
        U8 skip[8];
        const size_t n = static_cast<size_t>(kSkip[tag >> 6]);
        if (n > 0 && std::fread(skip, 1, n, f) != n) return -1;
        continue;
      }
    }
    switch (id) {
      case 0x00: pPing->u32PingIndex = w; break;
      case 0x01: pPing->u32TimeStampMilliSeconds = w; s_s32CurrentTimeMs = static_cast<S32>(w); break;
      case 0x02: pPing->Location.s32LongitudeMM = static_cast<S32>(w); s_extra.bLon = TRUE; break;
      case 0x03: pPing->Location.s32LatitudeMM = static_cast<S32>(w); s_extra.bLat = TRUE; break;
      case 0x04: s_extra.u32Heading = w; s_extra.bHeading = TRUE; break;
      case 0x05: s_extra.u32Speed = w; s_extra.bSpeed = TRUE; break;
      case 0x06: pPing->u32PPIPositionInfo = w; break;
      case 0x07: break;  // depth: the process task finds its own
      case 0x10: u8RecordedBeam = b; bBeam = TRUE; break;
      case 0x11: pPing->u8Transducer = b; break;
      case 0x12: pPing->u32TransmitFrequencyHertz = w; break;
      case 0x13: pPing->u8TransmitCycles = b; break;
      case 0x14: pPing->u8TransmitPower = b; break;
      case 0x15: pPing->u32SamplePeriodMicroSeconds = w; break;
      case 0x16: pPing->u8NoiseLevel = b; break;
      case 0x17: pPing->u8PeakNoiseLevel = b; break;
      case 0x20: u32Announced = w; break;
      default: break;
    }
    // A break inside the switch leaves only the switch, so the end of the header is tested again
    // here to leave the loop.
    if (id == 0x21) break;
  }
  // Only the samples actually read count: an announced count beyond the buffer is cut, and a
  // record whose samples end early is an error record.
  const U32 u32Want = u32Announced < PING_MAX_SAMPLES ? u32Announced : PING_MAX_SAMPLES;
  if (u32Want > 0) {
    if (pPing->pu8RawSonarData == nullptr) return -1;
    if (std::fread(pPing->pu8RawSonarData, 1, u32Want, f) != u32Want) return -1;
  }
  pPing->u32NumberOfSamples = u32Want;
  // A beam outside the per-beam tables or a sample period of 0 would reach arrays and
  // divisions further on: the record is refused.
  if (!bBeam) return -1;
  // Done after the header is complete, since the beam depends on both the beam tag and the
  // transducer tag.
  pPing->Beam = T_MMC_PlayedBeam(u8RecordedBeam, pPing->u8Transducer);
  if (pPing->Beam >= PLAYBACK_BEAMS || pPing->u32SamplePeriodMicroSeconds == 0) return -1;
  // At 2x one record in two is played and at 4x one in four, counted per beam. A count of 0 plays
  // the record and sets 1 or 3, and each skip lowers it. Records with 0 transmit cycles are not
  // skipped.
  if (pPing->u8TransmitCycles != 0 && (s_b2x(mode) || s_b4x(mode))) {
    U32& count = s_u32BeamPingCount[pPing->Beam];
    if (count == 0) {
      count = s_b2x(mode) ? 1 : 3;
    } else {
      count--;
      return 0;
    }
  }
  return 1;
}

// Sets every beam's index position, next time and delay. Mode 2 goes to the last entry; otherwise,
// given time stamps select the first entry at or after each beam's stamp, and without stamps play
// begins at the first entry. The caller must hold s_FilesLock.
void T_MMC_vSetFilePosition(S32* ps32TimeStamps, int mode, PLAYBACK_MODE_TYPE ePlaybackMode) {
  s_vClearSkipCounters();
  S32 s32Largest = -1;
  for (U32 b = 0; b < PLAYBACK_BEAMS; b++) {
    s_s32NextBeamTimeMs[b] = -1;
    s_bBlankPingMode[b] = FALSE;
    s_s32DelayTillPing[b] = -1;
    FILE* idx = s_apIdx[b];
    if (idx == nullptr) continue;
    const long size = s_alIdxSize[b];
    const long entries = size / 8;
    // The spacing of blank pings is the mean of the first five intervals: times 0 and 500 in
    // entries 0 and 5 give 100 ms. Byte 40 is the time of entry 5, so fewer than six entries keep
    // the 300 ms default.
    if (s_bFreshTimes) {
      U32 t0 = 0, t5 = 0;
      s_s32BlankDelayTime[b] = 300;
      if (entries >= 6 && s_bWordAt(idx, size, 0, &t0) && s_bWordAt(idx, size, 40, &t5) && t5 >= t0 &&
          (t5 - t0) / 5 <= 0x7FFFFFFFu) {
        s_s32BlankDelayTime[b] = static_cast<S32>((t5 - t0) / 5);
      }
    }
    s_alIdxPos[b] = size;  // at the end until an entry is found
    U32 t = 0;
    if (mode == 2) {
      if (entries > 0 && s_bWordAt(idx, size, (entries - 1) * 8, &t)) {
        // The top bit is masked off so that a stored time cannot turn negative, which would mean
        // no entry.
        s_s32NextBeamTimeMs[b] = static_cast<S32>(t & 0x7FFFFFFF);
        // Each entry is time then offset, so 4 is added to point at the offset word, as s_alIdxPos
        // requires.
        s_alIdxPos[b] = (entries - 1) * 8 + 4;
        if (s_s32NextBeamTimeMs[b] > s32Largest) s32Largest = s_s32NextBeamTimeMs[b];
      }
      continue;
    }
    if (ps32TimeStamps != nullptr) {
      const S32 s32Stamp = ps32TimeStamps[b];
      // A negative stamp leaves the beam without a next ping, so it stays silent.
      if (s32Stamp < 0) continue;
      // Linear search that stops at the first match, which relies on the times in the index
      // ascending.
      for (long k = 0; k < entries; k++) {
        if (!s_bWordAt(idx, size, k * 8, &t)) break;
        if (static_cast<S32>(t & 0x7FFFFFFF) >= s32Stamp) {
          s_s32NextBeamTimeMs[b] = static_cast<S32>(t & 0x7FFFFFFF);
          s_s32DelayTillPing[b] = s_s32NextBeamTimeMs[b] - s32Stamp;
          s_alIdxPos[b] = k * 8 + 4;
          break;
        }
      }
      // A stamp of 0 leaves nothing earlier to show in reverse, so the beam delivers blanks
      // instead.
      if (s32Stamp == 0 && (s_bReverse(ePlaybackMode) || ePlaybackMode == PLAYBACK_MODE_END_FILL)) {
        s_bBlankPingMode[b] = TRUE;
      }
      continue;
    }
    if (entries > 0 && s_bWordAt(idx, size, 0, &t)) {
      s_s32NextBeamTimeMs[b] = static_cast<S32>(t & 0x7FFFFFFF);
      s_s32DelayTillPing[b] = s_s32NextBeamTimeMs[b];
      s_alIdxPos[b] = 4;
      if (s_bReverse(ePlaybackMode)) s_bBlankPingMode[b] = TRUE;
    }
  }
  if (mode == 2) {
    // From the end, delays count backwards from the latest last entry. Last times of 1000 and 940
    // give delays 0 and 60, so the newest ping comes first in reverse. This needs a second pass
    // because the largest time is known only after all beams are read.
    for (U32 b = 0; b < PLAYBACK_BEAMS; b++)
      if (s_s32NextBeamTimeMs[b] >= 0) s_s32DelayTillPing[b] = s32Largest - s_s32NextBeamTimeMs[b];
  }
  s_bFreshTimes = FALSE;
  s_bFreshStart = FALSE;
}

// Picks the beam with the smallest delay and takes that delay off the others. Delays of 50, 20 and
// -1 choose beam 1 and leave 30, 20 and -1: the chosen beam keeps its value, which the reader uses
// as the wait. Equal delays go to the lower beam number.
S32 T_MMC_s32FindNextBeam(PLAYBACK_MODE_TYPE mode) {
  // In these modes no ping is played, so the delays must not be used up.
  if (s_bPaused(mode) || mode == PLAYBACK_MODE_BEGIN || mode == PLAYBACK_MODE_END) return s_s32CurrentPlaybackBeam;
  S32 chosen = 0;
  S32 d = s_s32DelayTillPing[0] < 0 ? MAX_CHOICE_DELAY
                                     : (s_s32DelayTillPing[0] < MAX_CHOICE_DELAY ? s_s32DelayTillPing[0] : MAX_CHOICE_DELAY);
  for (S32 b = 1; b < static_cast<S32>(PLAYBACK_BEAMS); b++) {
    if (s_s32DelayTillPing[b] >= 0 && s_s32DelayTillPing[b] < d) {
      chosen = b;
      d = s_s32DelayTillPing[b];
    }
  }
  for (S32 b = 0; b < static_cast<S32>(PLAYBACK_BEAMS); b++)
    if (b != chosen && s_s32DelayTillPing[b] >= 0) s_s32DelayTillPing[b] -= d;
  s_s32CurrentPlaybackBeam = chosen;
  return chosen;
}

U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* pPing, S32* ps32PingDelayMs, PLAYBACK_MODE_TYPE mode,
                             BOOLEAN* pbNeedSeekPing) {
  std::lock_guard<std::recursive_mutex> files(s_FilesLock);
  S32 s32Ignored = 0;
  S32* pWait = ps32PingDelayMs != nullptr ? ps32PingDelayMs : &s32Ignored;
  *pWait = 0;
  if (pPing == nullptr) return PLAYBACK_READ_NONE;
  // Taken before the file work, so that the reading time can be deducted from the wait at the end.
  const U64 u64Start = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)();
  if (mode != s_u32PreviousMode) {
    s_vClearSkipCounters();
    s_u32PreviousMode = mode;
  }
  // Any other mode means the end fill is over, so its busy status is lifted.
  if (mode != PLAYBACK_MODE_END_FILL) T_MMC_vSetEndFillDone();

  if (s_bFreshStart) {
    T_MMC_vSetFilePosition(nullptr, 0, mode);
    s_bFreshStart = FALSE;
  }
  // The acquire pairs with the release store in T_MMC_vSeekPingsInPlaybackFile, so once the flag
  // is seen, the stamps written before it are seen too.
  if (s_bSeekRequested.load(std::memory_order_acquire)) {
    S32 stamps[PLAYBACK_BEAMS];
    for (U32 b = 0; b < PLAYBACK_BEAMS; b++) stamps[b] = s_as32SeekStamps[b].load();
    T_MMC_vSetFilePosition(stamps, 0, mode);
    s_bSeekRequested.store(false);
    if (pbNeedSeekPing != nullptr) *pbNeedSeekPing = FALSE;
  }
  if (mode == PLAYBACK_MODE_BEGIN) T_MMC_vSetFilePosition(nullptr, 0, mode);
  if (mode == PLAYBACK_MODE_END) T_MMC_vSetFilePosition(nullptr, 2, mode);

  const S32 b = T_MMC_s32FindNextBeam(mode);
  // Saved now, because the beam's delay is overwritten below with the gap to its following ping.
  const S32 s32Chosen = s_s32DelayTillPing[b];
  if (s_bReverseOrFill(mode)) {
    S32 stamps[PLAYBACK_BEAMS] = {};
    T_N_HISTORY_vLookupColumnPingTimeStamps(FALSE, stamps);
    // Difference between the history column's time and the beam's next entry.
    // T_MMC_vUpdateViewParameters adds it so that the time shown matches the reverse display.
    s_s32ReverseOffset = stamps[b] - (s_bBlankPingMode[b] ? 0 : s_s32NextBeamTimeMs[b]);
  }
  if (s_apSon[b] == nullptr || s_apIdx[b] == nullptr || (pbNeedSeekPing != nullptr && *pbNeedSeekPing)) {
    *pWait = 100;
    return PLAYBACK_READ_NONE;
  }

  if (s_bBlankPingMode[b]) {
    // Delays outside 1 to 1999 ms are replaced by 100 ms, then scaled by the reverse speed. The
    // end fill uses a fixed 5 ms to finish quickly.
    S32 s32Delay = (s32Chosen >= 1 && s32Chosen <= 1999) ? s32Chosen : 100;
    if (mode == PLAYBACK_MODE_REVERSE_SLOW) s32Delay *= 2;
    if (mode == PLAYBACK_MODE_2XREVERSE) s32Delay /= 2;
    if (mode == PLAYBACK_MODE_4XREVERSE) s32Delay /= 4;
    if (mode == PLAYBACK_MODE_END_FILL) s32Delay = 5;
    // Schedules the beam's next blank, so that the other beams get their turn in between.
    s_s32DelayTillPing[b] = s_s32BlankDelayTime[b];
    pPing->Beam = s_aPlayedBeam[b];
    *pWait = s32Delay;
    return PLAYBACK_READ_BLANK;
  }

  switch (mode) {
    case PLAYBACK_MODE_BEGIN:
      // The begin mode acts once: the history is prepared and the mode moves on to paused at the
      // beginning.
      T_N_HISTORY_vPrepareForPlayback();
      s_vSetMode(PLAYBACK_MODE_PAUSED_BEGIN);
      T_MMC_vSetPlaybackTransducer(nullptr, TRUE);
      *pWait = 300;
      return PLAYBACK_READ_NONE;
    case PLAYBACK_MODE_END:
      s_vSetMode(PLAYBACK_MODE_END_FILL);
      // The message appears once per opened recording, even if the end is reached again.
      if (!s_bEndFillShown) {
        T_MMC_vSetStatus(BUSY_ENDFILL);
        SONAR_SEAM(T_MMC_vShowStatusLayer)();
        s_bEndFillShown = TRUE;
      }
      *pWait = 50;
      return PLAYBACK_READ_NONE;
    case PLAYBACK_MODE_PAUSED: case PLAYBACK_MODE_PAUSED_BEGIN: case PLAYBACK_MODE_PAUSED_END:
    case PLAYBACK_MODE_STOP: case PLAYBACK_MODE_RECORD:
      *pWait = 300;
      return PLAYBACK_READ_NONE;
    default:
      // Mode values outside the running range are treated like a pause.
      if (mode < PLAYBACK_MODE_4XREVERSE || mode > PLAYBACK_MODE_END_FILL) {
        *pWait = 300;
        return PLAYBACK_READ_NONE;
      }
      break;
  }
  pPing->bReversePing = s_bReverseOrFill(mode);

  // Repeats only after a damaged record, moving on to the next index entry each time; every other
  // outcome returns or leaves the loop.
  for (;;) {
    FILE* idx = s_apIdx[b];
    const long size = s_alIdxSize[b];
    U32 u32Offset = 0;
    if (s_alIdxPos[b] >= size || !s_bWordAt(idx, size, s_alIdxPos[b], &u32Offset)) {
      s_vSetMode(PLAYBACK_MODE_PAUSED);
      *pWait = 300;
      return PLAYBACK_READ_NONE;
    }
    // An offset at or past the end of the data file means the data was cut short while the index
    // was not.
    if (static_cast<long>(u32Offset) >= s_alSonSize[b] || u32Offset > 0x7FFFFFFFu) {
      s_vDamaged(static_cast<U32>(b), "ends before its index");
      *pWait = 300;
      return PLAYBACK_READ_NONE;
    }
    // Kept because the beam's time is about to be replaced by that of the neighbouring entry.
    const S32 s32ThisTime = s_s32NextBeamTimeMs[b];
    s_alIdxPos[b] += 4;
    BOOLEAN bSwitchedToBlank = FALSE;
    if (!s_bReverseOrFill(mode)) {
      U32 t = 0;
      if (!s_bWordAt(idx, size, s_alIdxPos[b], &t)) {
        // With no following entry the beam drops out of the choice. T_N_PING_bPlaybackBeamMask
        // clears its bit and pauses the playback once no beam is left.
        s_s32DelayTillPing[b] = -1;
        pPing->Beam = s_aPlayedBeam[b];
        *pWait = 10;
        return PLAYBACK_READ_BEAM_END;
      }
      s_s32NextBeamTimeMs[b] = static_cast<S32>(t & 0x7FFFFFFF);
      s_alIdxPos[b] += 4;
    } else {
      U32 t = 0;
      // The position now lies just behind the current entry, so 16 bytes back is the time word of
      // the one before. For entry 3 it went from 28 to 32, and 16 is entry 2; for entry 0 the
      // result is -8 and the beam turns to blanks.
      const long back = s_alIdxPos[b] - 16;
      if (back < 0 || !s_bWordAt(idx, size, back, &t)) {
        s_bBlankPingMode[b] = TRUE;
        bSwitchedToBlank = TRUE;
      } else {
        s_s32NextBeamTimeMs[b] = static_cast<S32>(t & 0x7FFFFFFF);
        s_alIdxPos[b] = back + 4;
      }
    }
    // In reverse the next time is the smaller one, hence the absolute value.
    s_s32DelayTillPing[b] =
        bSwitchedToBlank ? s_s32BlankDelayTime[b] : std::abs(s_s32NextBeamTimeMs[b] - s32ThisTime);

    S32 s32Parsed = -1;
    if (std::fseek(s_apSon[b], static_cast<long>(u32Offset), SEEK_SET) == 0) {
      s32Parsed = T_MMC_s32ParsePing(s_apSon[b], pPing, mode);
    }
    // A skipped record still counts as readable, so it ends a run of damaged ones.
    if (s32Parsed == 0) {
      s_u32Errors = 0;
      *pWait = 5;
      return PLAYBACK_READ_NONE;
    }
    if (s32Parsed < 0) {
      // The error count lasts across calls until a record can be read. After a switch to blanks
      // there is no earlier entry to try, so the loop must not go on.
      if (++s_u32Errors >= MAX_BAD_RECORDS || bSwitchedToBlank) {
        if (s_u32Errors >= MAX_BAD_RECORDS) {
          s_u32Errors = 0;
          s_vDamaged(static_cast<U32>(b), "holds ten damaged records in a row");
        }
        *pWait = 100;
        return PLAYBACK_READ_NONE;
      }
      continue;
    }
    s_u32Errors = 0;
    s_u32RecordOffset = u32Offset;
    // The record just parsed may name another transducer than the first one did, so blanks and end
    // marks follow the latest beam.
    s_aPlayedBeam[b] = pPing->Beam;
    break;
  }
  s_u32PingCounter++;
  // Filling the history at the end needs only the ping itself, so the transducer items, motion
  // data and readouts are left alone.
  if (mode == PLAYBACK_MODE_END_FILL) {
    *pWait = 5;
    return PLAYBACK_READ_PING;
  }
  T_MMC_vSetPlaybackTransducer(pPing, FALSE);
  s_vPublishMotion(pPing);
  // The wait is capped at 2 s of recorded time, scaled by speed and shortened by the time already
  // spent: 400 ms at 2x is 200, and after 30 ms of reading 170 remain.
  S32 s32Wait = s32Chosen < 0 ? 0 : (s32Chosen > MAX_WAIT ? MAX_WAIT : s32Chosen);
  s32Wait = s_s32Scaled(s32Wait, mode);
  const U64 u64Took = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)() - u64Start;
  s32Wait = u64Took >= static_cast<U64>(s32Wait) ? 0 : s32Wait - static_cast<S32>(u64Took);
  *pWait = s32Wait;
  T_MMC_vUpdateViewParameters(pPing, mode);
  return PLAYBACK_READ_PING;
}

BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pFilename) {
  std::lock_guard<std::recursive_mutex> files(s_FilesLock);
  // Closing restores the transducer that was set before playback and lets the next recording
  // announce its own.
  if (!bOpenFile) {
    s_vWriteU32(FCID("SSTS"), s_u32ConnectedTransducer, FALSE);
    T_MMC_vSetPlaybackTransducer(nullptr, TRUE);
    s_vCloseFiles();
    T_MMC_vSetEndFillDone();
    return TRUE;
  }
  // An earlier recording may still be open; its handles would be lost when the tables are filled
  // again.
  s_vCloseFiles();
  s_u32PingCounter = 0;
  s_bFreshReadouts = TRUE;
  if (pFilename == nullptr) return FALSE;
  // The folder is the name up to its first ".".
  char root[128];
  const char* dot = std::strchr(pFilename, '.');
  const size_t n = dot != nullptr ? static_cast<size_t>(dot - pFilename) : std::strlen(pFilename);
  // A name of exactly the buffer's size is refused too, as the terminating zero needs a place.
  if (n == 0 || n >= sizeof root) {
    log_me("sonar playback: the recording name %.60s does not fit", pFilename);
    return FALSE;
  }
  std::memcpy(root, pFilename, n);
  root[n] = '\0';
  BOOLEAN bAny = FALSE;
  for (U32 b = 0; b < PLAYBACK_BEAMS; b++) {
    char son[160], idx[160];
    if (!T_MMC_bBeamFileName(son, sizeof son, root, b, "SON") || !T_MMC_bBeamFileName(idx, sizeof idx, root, b, "IDX")) {
      return FALSE;
    }
    FILE* pSon = HOSTFS_fopen(son, "rb");
    FILE* pIdx = pSon != nullptr ? HOSTFS_fopen(idx, "rb") : nullptr;
    const long lSon = pSon != nullptr ? s_lFileSize(pSon) : -1;
    const long lIdx = pIdx != nullptr ? s_lFileSize(pIdx) : -1;
    // A beam counts only with both files, so a lone or unreadable one is closed and the beam left
    // out. The other beams can still play.
    if (pSon == nullptr || pIdx == nullptr || lSon < 0 || lIdx < 0) {
      if (pSon != nullptr) std::fclose(pSon);
      if (pIdx != nullptr) std::fclose(pIdx);
      continue;
    }
    s_apSon[b] = pSon;
    s_apIdx[b] = pIdx;
    s_alSonSize[b] = lSon;
    s_alIdxSize[b] = lIdx;
    // Must follow the assignments above, since the peek reads through s_apSon.
    s_aPlayedBeam[b] = s_PeekPlayedBeam(b);
    bAny = TRUE;
  }
  s_u32ConnectedTransducer = s_u32FetchU32(FCID("SSTS"), 0);
  // This flag and the next are used up by the positioning in the next read.
  s_bFreshTimes = TRUE;
  s_bFreshStart = TRUE;
  s_bEndFillShown = FALSE;
  s_u32Errors = 0;
  if (!bAny) log_me("sonar playback: no beam of %.60s can be read", root);
  return bAny;
}

// Takes no lock: the request is only left in atomics, and the reader carries it out at its next
// call. A null pointer requests nothing.
void T_MMC_vSeekPingsInPlaybackFile(U32* pu32TimeStampMs) {
  if (pu32TimeStampMs == nullptr) return;
  for (U32 b = 0; b < PLAYBACK_BEAMS; b++) s_as32SeekStamps[b].store(static_cast<S32>(pu32TimeStampMs[b]));
  s_bSeekRequested.store(true, std::memory_order_release);
}

void T_MMC_vSetPlaybackTransducer(PING_DESCRIPTOR* pPing, BOOLEAN bReset) {
  if (bReset) {
    s_bTransducerFirst = TRUE;
    return;
  }
  if (pPing == nullptr || pPing->Beam >= PLAYBACK_BEAMS) return;
  const BEAM beam = pPing->Beam;
  if (s_bTransducerFirst || pPing->u8Transducer != s_u32LastTransducer) {
    s_bTransducerFirst = FALSE;
    s_u32LastTransducer = pPing->u8Transducer;
    // A record without a transducer number is shown with the one found when the recording was
    // opened.
    const U32 u32Transducer = pPing->u8Transducer != 0 ? pPing->u8Transducer : s_u32ConnectedTransducer;
    s_vWriteU32(FCID("CPTS"), u32Transducer, TRUE);
    s_vWriteU32(FCID("SSTS"), u32Transducer, FALSE);
    // Makes each beam's stored frequency differ from any normal one, so that all of them are
    // written again for the new transducer.
    for (U32& f : s_au32LastFrequency) f = 0xFFFFFFFF;
  } else if (pPing->u32TransmitFrequencyHertz == s_au32LastFrequency[beam]) {
    return;
  }
  s_au32LastFrequency[beam] = pPing->u32TransmitFrequencyHertz;
  // Both side beams share one item, and the last beam has none, marked by 0.
  static const FOURCHARID kItems[PLAYBACK_BEAMS] = {FCID("CPFL"), FCID("CPF2"), FCID("CPFS"), FCID("CPFS"), 0};
  if (kItems[beam] != 0) s_vWriteU32(kItems[beam], pPing->u32TransmitFrequencyHertz, TRUE);
}

// Updates the readouts of time, size and ping interval, for recording as well as playback. One
// beam, the low beam, sets the interval, its average and the bytes per period; the others only
// advance the time and the total size.
void T_MMC_vUpdateViewParameters(PING_DESCRIPTOR* pPing, PLAYBACK_MODE_TYPE mode) {
  if (pPing == nullptr) return;
  const BOOLEAN bRecording = mode == PLAYBACK_MODE_RECORD ? TRUE : FALSE;
  T_MMC_RECORD_STATUS rec = {};
  U32 u32Low = 255;
  // In playback, the offset of the last record in its file serves as the byte position.
  U32 u32Bytes = s_u32RecordOffset;
  U32 u32LastSize = SONAR_RECORD_HEAD_BYTES + pPing->u32NumberOfSamples;
  S32 s32Time = static_cast<S32>(pPing->u32TimeStampMilliSeconds);
  if (bRecording) {
    T_MMC_vGetRecordStatus(&rec);
    u32Low = rec.u32LowBeam;
    u32Bytes = rec.u32BytesWritten;
    u32LastSize = rec.u32LastRecordBytes;
    s32Time = static_cast<S32>(rec.u32LastMs);  // the recording's clock: since its first ping
    if (rec.u32Pings <= 1) s_bFreshReadouts = TRUE;
  } else {
    u32Low = T_MMC_u32LowBeamPinging();
  }
  // The first ping only sets the starting points, because an interval needs two.
  if (s_bFreshReadouts) {
    s_bFreshReadouts = FALSE;
    s_u32Periods = 0;
    s_dAverage = 0.0;
    s_s32LowBeamTime = s32Time;
    s_u32LowBeamBytes = u32Bytes;
    s_s32ShownTime = s32Time;
    H_DATABASE_bUpdateValueU32(FCID("CRCP"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRAV"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRTS"), static_cast<U32>(s32Time), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRPB"), u32LastSize, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRBS"), u32Bytes, P_NORMAL);
    return;
  }
  // A recording counts by the beam its file is kept under, playback by the beam of the ping, so
  // each matches its own source of u32Low.
  const U32 u32Beam = bRecording ? static_cast<U32>(T_MMC_s32RecordedBeam(pPing->Beam, pPing->u8Transducer))
                                  : static_cast<U32>(pPing->Beam);
  if (u32Beam == u32Low) {
    const U32 u32Period = static_cast<U32>(std::abs(s32Time - s_s32LowBeamTime));
    s_u32Periods++;
    // Running mean without a stored sum: periods of 100 and 200 give 100 and then 150.
    s_dAverage += (static_cast<double>(u32Period) - s_dAverage) / s_u32Periods;
    const S32 s32Shown = s32Time + (s_bReverseOrFill(mode) ? s_s32ReverseOffset : 0);
    s_s32ShownTime = s32Shown;
    // In reverse the position falls, so the smaller value is taken from the larger to keep the
    // unsigned result from wrapping.
    const U32 u32Since = u32Bytes >= s_u32LowBeamBytes ? u32Bytes - s_u32LowBeamBytes : s_u32LowBeamBytes - u32Bytes;
    s_s32LowBeamTime = s32Time;
    s_u32LowBeamBytes = u32Bytes;
    H_DATABASE_bUpdateValueU32(FCID("CRCP"), u32Period, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRAV"), static_cast<U32>(s_dAverage + 0.5), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRTS"), static_cast<U32>(s32Shown), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRPB"), u32Since, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRBS"), u32Bytes, P_NORMAL);
    return;
  }
  // Pings of several beams interleave, so the time shown moves only in the direction of play and
  // does not jump back and forth.
  const BOOLEAN bOnward = s_bReverse(mode) ? (s32Time < s_s32ShownTime) : (s32Time > s_s32ShownTime);
  if (bOnward) {
    s_s32ShownTime = s32Time;
    H_DATABASE_bUpdateValueU32(FCID("CRTS"), static_cast<U32>(s32Time), P_NORMAL);
  }
  H_DATABASE_bUpdateValueU32(FCID("CRBS"), u32Bytes, P_NORMAL);
  if (bRecording && rec.mmcInfo.u32BytesPerBlock != 0) {
    // Signed 64-bit, so that more written than was free gives a negative rest and not a huge one.
    const S64 s64Left = static_cast<S64>(rec.mmcInfo.u32FreeKB) - static_cast<S64>(rec.u32BytesWritten / 1024);
    if (s64Left <= static_cast<S64>(SONAR_RECORD_MIN_FREE_KB)) {
      T_MMC_vSetStatus(MMC_FULL);
      SONAR_SEAM(T_MMC_vShowStatusLayer)();
      SONAR_SEAM(T_VIEW_vSetSRViewState)(SR_VIEW_THUMBNAILS);
    }
  }
}

// Removes the items s_vPublishMotion fills, so that recorded position and speed do not remain as
// if they were current.
void T_MMC_vCleanupDatabaseAfterPlayback(void) {
  for (FOURCHARID id : {FCID("ILAT"), FCID("ILON"), FCID("ILTD"), FCID("ILND"), FCID("IHDG"), FCID("IDTM"),
                        FCID("ISOG"), FCID("ISPD")}) {
    H_DATABASE_vDeleteEntry(id);
  }
}

void T_MMC_vSetEndFillDone(void) {
  // Other statuses, such as a read error, are left as they are.
  if (T_MMC_eGetStatus() == BUSY_ENDFILL) T_MMC_vSetStatus(BUSY_ENDFILL_DONE);
}

// Keeps "CSBP" as a bit mask of the beams that are pinging. A ping sets its beam's bit and renews
// its count, each further result lowers the counts, and a blank or beam end clears the bit at
// once. Returns TRUE when the last beam has ended and the playback was paused.
BOOLEAN T_N_PING_bPlaybackBeamMask(U32 u32Result, BEAM Beam) {
  if (u32Result != PLAYBACK_READ_PING && u32Result != PLAYBACK_READ_BLANK && u32Result != PLAYBACK_READ_BEAM_END) {
    return FALSE;
  }
  U32 mask = 0;
  for (U32 b = 0; b < PLAYBACK_BEAMS; b++) {
    if (s_au8PingCount[b] == 0) continue;
    mask |= 1u << b;
    s_au8PingCount[b]--;
  }
  if (Beam < PLAYBACK_BEAMS) {
    if (u32Result == PLAYBACK_READ_PING) {
      mask |= 1u << Beam;
      s_au8PingCount[Beam] = PLAYBACK_PINGING_COUNT;
    } else {
      mask &= ~(1u << Beam);
      s_au8PingCount[Beam] = 0;
    }
  }
  // The item is written only on a change, since this runs for every ping.
  if (mask != s_u32LastMask) {
    H_DATABASE_bUpdateValueU32(FCID("CSBP"), mask, P_NORMAL);
    s_u32LastMask = mask;
  }
  if (u32Result == PLAYBACK_READ_BEAM_END && mask == 0) {
    s_vSetMode(PLAYBACK_MODE_PAUSED_END);
    return TRUE;
  }
  return FALSE;
}

// One step of the playback task: idle, wait or play a single ping. With a network client connected
// the pace is kept by a due time on the clock, otherwise by sleeping for the wait.
void T_N_PING_vRecordPlayback(void) {
  const U32 mode = s_u32FetchU32(FCID("CPSP"), 0);
  if (!U_PING_bGetPlayback() || s_bPaused(mode) || mode == 0) {
    SONAR_SEAM(L_CLOCK_Sleep)(500);
    return;
  }
  const BOOLEAN bClient = s_bAnyClient();
  if (bClient && s_bNextPingSet) {
    // Paced by the clock: sleep until the next ping is due rather than spin on the clock.
    const U64 u64Now = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)();
    if (u64Now < s_u64NextPingMs) {
      SONAR_SEAM(L_CLOCK_Sleep)(static_cast<U32>(std::min<U64>(s_u64NextPingMs - u64Now, 2000)));
      return;
    }
  }
  // Taken only once the ping is due, so that no descriptor is held during the wait above.
  PING_DESCRIPTOR* p = s_pTake();
  if (p == nullptr) {
    SONAR_SEAM(L_CLOCK_Sleep)(100);
    return;
  }
  // Descriptors are reused and the parser sets only the fields a record contains, so leftovers of
  // the previous ping must be cleared.
  p->Beam = BEAM_NONE;
  p->u8Transducer = 0;
  p->u32TransmitFrequencyHertz = 0;
  p->u32TimeStampMilliSeconds = 0;
  p->u16MilliSecondsBetweenPings = 0;
  p->u16MilliSecondsBeforeNextPing = 0;
  p->u8TransmitCycles = 0;
  p->u8TransmitPower = 0;
  p->u32NumberOfSamples = 0;
  p->u32SamplePeriodMicroSeconds = 0;
  p->u32PingIndex = 0;
  p->u32PPIPositionInfo = 0;
  p->Location = SONAR_PING_LOCATION{};
  p->u8NoiseLevel = 0;
  p->u8PeakNoiseLevel = 0;
  p->SimulatedFishList = FISH_TARGET_LIST{};
  p->SimulatedFishList.bSimulatedFishList = TRUE;
  p->bReversePing = FALSE;
  p->bSimulated = FALSE;
  S32 s32Wait = 0;
  BOOLEAN bNeedSeek = FALSE;
  const U32 r = T_MMC_u32ReadPingFromMMC(p, &s32Wait, static_cast<PLAYBACK_MODE_TYPE>(mode), &bNeedSeek);
  // The end of the recording was reached, so the task slows down to the pace of a pause.
  if (T_N_PING_bPlaybackBeamMask(r, p->Beam)) s32Wait = 300;
  if (s32Wait < 0) s32Wait = 0;
  if (!bClient && s32Wait > 0) SONAR_SEAM(L_CLOCK_Sleep)(static_cast<U32>(s32Wait));
  // Pings and blanks go on to the sonar processing with their descriptor; for any other result
  // nobody else takes it, so it returns to the pool here.
  if (r == PLAYBACK_READ_PING) {
    X_pingDataDirector(T_N_PING_eGetNetSourceType(p->Beam), TRUE, NETWORK_SONAR_PROCESS, p);
  } else if (r == PLAYBACK_READ_BLANK) {
    X_pingDataDirector(T_N_PING_eGetNetSourceType(p->Beam), TRUE, NETWORK_SONAR_PROCESS_BLANK, p);
  } else {
    s_vReturn(p);
  }
  if (bClient) {
    // Counted from the previous due time and not from now, so that processing time does not add up
    // to a drift.
    const U64 u64From = s_bNextPingSet ? s_u64NextPingMs : SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)();
    s_u64NextPingMs = u64From + static_cast<U64>(s32Wait);
    s_bNextPingSet = TRUE;
  } else {
    // Forgets the due time, so a client that connects later starts from the current clock.
    s_bNextPingSet = FALSE;
  }
}

void T_READ_RECORD_PINGDATA_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(L_TASK_GetID(pthread_t{})));
  // Has no pause of its own; the pacing comes from the sleeps inside the step.
  for (;;) T_N_PING_vRecordPlayback();
}

// Returns the playback state to its start values. The lock keeps the reader out while the files
// are closed.
void T_MMC_vResetPlayback(void) {
  std::lock_guard<std::recursive_mutex> files(s_FilesLock);
  s_vCloseFiles();
  for (U32 b = 0; b < PLAYBACK_BEAMS; b++) {
    s_s32NextBeamTimeMs[b] = -1;
    s_s32DelayTillPing[b] = -1;
    s_bBlankPingMode[b] = FALSE;
    s_s32BlankDelayTime[b] = 300;
    s_u32BeamPingCount[b] = 0;
    s_aPlayedBeam[b] = static_cast<BEAM>(b);
    s_au8PingCount[b] = 0;
    s_au32LastFrequency[b] = 0;
    s_as32SeekStamps[b].store(0);
  }
  s_bSeekRequested.store(false);
  s_s32CurrentPlaybackBeam = 0;
  s_s32CurrentTimeMs = 0;
  s_s32ReverseOffset = 0;
  s_u32PreviousMode = 0;
  s_u32Errors = 0;
  s_u32ConnectedTransducer = 0;
  s_u32PingCounter = 0;
  s_bFreshTimes = FALSE;
  s_bFreshStart = FALSE;
  s_bEndFillShown = FALSE;
  s_bTransducerFirst = TRUE;
  s_u32LastTransducer = 0;
  s_bFreshReadouts = TRUE;
  s_u64NextPingMs = 0;
  s_bNextPingSet = FALSE;
  s_u32LastMask = 0;
  s_u32RecordOffset = 0;
}

