/*
 * Turns the GPS records of the NMEA 2000 side into messages for the NMEA task and into GSA and GSV
 * texts. U_NMEA_Adaptor_vDataAdapt posts speed, course, position, altitude, time and fix values to
 * M_NMEA one by one, while satellite records are gathered in a table.
 * U_NMEA_Adaptor_bFetchSatellites later builds the texts from that table and the last fix type and
 * dilution. The active flag is atomic and is read without the lock.
 */
#include "n2k/u_nmea_adaptor.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "instruments/nmea/t_nmea.h"
#include "n2k/n2k_types.h"
#include "n2k/n2k_seams.h"

namespace {

struct SATELLITE_INFO {
  U8 u8Azumith;
  U8 u8SNR;
  U8 u8Elevation;
  U8 u8SatNo;
  BOOLEAN bUsed;
  BOOLEAN bSearched;
  U32 u32LastUpdate;
};

// The satellite table and the fix values sit under RES_ETHBCAST: the intake writes them and
// the NMEA task reads them.
SATELLITE_INFO s_satellite[N2K_SATELLITES];
U8 s_u8FixType = 1;
float s_fHDOP = 0.0f;
U32 u32lastFetch = 0;
std::atomic<bool> s_bNMEA2kGPSActive{false};

struct AdaptorLock {
  AdaptorLock() { L_MUTEX_LockWait(RES_ETHBCAST); }
  ~AdaptorLock() { L_MUTEX_Unlock(RES_ETHBCAST); }
  AdaptorLock(const AdaptorLock&) = delete;
  AdaptorLock& operator=(const AdaptorLock&) = delete;
};

float s_fBits(U32 u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
U32 s_u32Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The message belongs to the receiver once the send returns 0; on any other result it is freed
// here. With no memory the value is dropped, so the caller is not held up.
void s_vPost(FOURCHARID fcid, U32 u32Value, U32 dtype) {
  auto* m = static_cast<NMEA2K_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(NMEA2K_MESSAGE)));
  if (m == nullptr) return;
  std::memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_NMEA2K_MESSAGE;
  m->fcid = fcid;
  m->dbdata = DB_VALUE_U32(u32Value);
  m->dtype = static_cast<DATA_TYPE>(dtype);
  if (N2K_SEAM(L_MBOX_Send)(M_NMEA, m, 3, 0) != 0) H_MEMORY_vFree(m);
}

void s_vClearSatellites(void) {
  AdaptorLock lock;
  std::memset(s_satellite, 0, sizeof s_satellite);
}

}  // namespace

void GUI_UpdateData(FOURCHARID, U32*) {}

void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32, U32) { s_bNMEA2kGPSActive.store(false); }

// Turns the active flag on and empties the satellite table, so satellites gathered earlier do not
// show up in the next texts.
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32) {
  s_bNMEA2kGPSActive.store(true);
  s_vClearSatellites();
}

BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void) { return s_bNMEA2kGPSActive.load() ? TRUE : FALSE; }

void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToNMEA2k, U32 TargetDI, FOURCHARID TargetFcid, U32* pu32RawData, U32,
                               const char*) {
  if (pu32RawData == nullptr) return;
  const U32 v = *pu32RawData;
  if (bToNMEA2k) {
    U32 value = v;
    GUI_UpdateData(TargetFcid, &value);
    return;
  }
  switch (TargetDI) {
    case DI_SPEED_OVER_GROUND_GPS_SPEED:
      // The record holds the bits of a float, so it is decoded, scaled and encoded again: 36
      // becomes 10.
      s_vPost(FCID("ISOG"), s_u32Bits(s_fBits(v) * 0.2777777777777778f), D_FLOAT);  // km/h to m/s
      return;
    case DI_COURSE_OVER_GROUND_TRUE: s_vPost(FCID("IHDG"), v, D_FLOAT); return;
    case DI_POSITION_1: s_vPost(FCID("ILTD"), v, 2); return;
    case DI_POSITION_2: s_vPost(FCID("ILND"), v, 2); return;
    case DI_ALTITUDE: s_vPost(FCID("IALT"), v, D_FLOAT); return;
    case DI_GPS_FIX_TYPE: {
      // Reduced to the two GSA modes used here, 3 for a 3D fix and 1 for none: 4 and 18 give 3,
      // while 0 and 9 give 1.
      const U32 fix = ((v >= 1 && v <= 8) || (v >= 18 && v <= 20)) ? 3 : 1;
      {
        AdaptorLock lock;
        s_u8FixType = static_cast<U8>(fix);
      }
      s_vPost(FCID("IGSM"), fix, D_UNSIGNED32);
      return;
    }
    case DI_HORIZONTAL_DILUTION_OF_PRECISION: {
      {
        AdaptorLock lock;
        s_fHDOP = s_fBits(v);
      }
      s_vPost(FCID("IHDP"), v, D_FLOAT);
      return;
    }
    case DI_CURRENT_LOCAL_TIME: s_vPost(FCID("ITME"), v, D_UNSIGNED32); return;
    case DI_CURRENT_LOCAL_DATE: s_vPost(FCID("IDTM"), v, D_UNSIGNED32); return;
    default: break;
  }
  // The distance from the first id is the table index, so the status ids and the signal ids must
  // each run without gaps and in the same satellite order. A status record alone marks a satellite
  // as seen and renews its time.
  if (TargetDI >= DI_GNSS_PRN_1_STATUS && TargetDI < DI_GNSS_SNR_1) {
    AdaptorLock lock;
    SATELLITE_INFO& s = s_satellite[TargetDI - DI_GNSS_PRN_1_STATUS];
    s.bSearched = TRUE;
    s.u32LastUpdate = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
    // Bit 31 is the used flag, bits 16 to 23 the azimuth and bits 8 to 15 the elevation:
    // 0x802D1E00 is a used satellite at azimuth 45 and elevation 30.
    s.bUsed = (v >> 31) & 1;
    s.u8Azumith = static_cast<U8>(v >> 16);
    s.u8Elevation = static_cast<U8>(v >> 8);
  } else if (TargetDI >= DI_GNSS_SNR_1 && TargetDI <= DI_LAST_SATELLITE) {
    const float f = s_fBits(v);
    if (std::isnan(f)) return;  // no number, no signal value
    AdaptorLock lock;
    // Limited before the cast, because converting a float outside the range of U8 is undefined;
    // 47.9 becomes 47.
    s_satellite[TargetDI - DI_GNSS_SNR_1].u8SNR = f <= 0.0f ? 0 : f >= 255.0f ? 255 : static_cast<U8>(f);
  }
}

BOOLEAN U_NMEA_Adaptor_bSatellite(U32 u32Index, N2K_SATELLITE_VIEW* pView) {
  if (u32Index >= N2K_SATELLITES || pView == nullptr) return FALSE;
  AdaptorLock lock;
  const SATELLITE_INFO& s = s_satellite[u32Index];
  *pView = {s.u8Azumith, s.u8SNR, s.u8Elevation, s.bUsed, s.bSearched};
  return TRUE;
}

BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char* pGSA, char* pGSV1, char* pGSV2, char* pGSV3, char* pGSV4, char* pGSV5) {
  const U32 now = N2K_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  AdaptorLock lock;
  if (now - u32lastFetch < N2K_SATELLITE_TEXTS_MS) return FALSE;
  // Stamped before the table is looked at, so a call that finds no satellites also starts a new
  // waiting time.
  u32lastFetch = now;
  U8 s_u8SatSearched[N2K_SATELLITES_LISTED];
  U8 s_u8SatUsed[N2K_SATELLITES_USED];
  U32 s_u8SatNum = 0, s_u8SatUsedNum = 0;
  for (U32 i = 0; i < N2K_SATELLITES && s_u8SatNum < N2K_SATELLITES_LISTED; i++) {
    SATELLITE_INFO& s = s_satellite[i];
    if (!s.bSearched) continue;
    // A satellite without a recent status record leaves the list until the next one sets bSearched
    // again.
    if (now - s.u32LastUpdate > N2K_SATELLITE_SEEN_MS) {
      s.bSearched = FALSE;
      continue;
    }
    s_u8SatSearched[s_u8SatNum++] = static_cast<U8>(i);
    s.u8SatNo = static_cast<U8>(i);
    if (s.bUsed && s_u8SatUsedNum < N2K_SATELLITES_USED) s_u8SatUsed[s_u8SatUsedNum++] = static_cast<U8>(i);
  }
  if (s_u8SatNum == 0) return FALSE;

  // The texts carry the satellite's number (entry + 1: GNSS 1-32, WAAS 33-64); every field is
  // kept to its width, so a group is always 13 characters.
  char sentences[5][N2K_SATELLITE_TEXT_SIZE] = {};
  // Four satellites to a text, rounded up: 8 give 2 texts and 9 give 3. With room for five texts,
  // N2K_SATELLITES_LISTED must not exceed 20.
  const U32 total = (s_u8SatNum + 3) / 4;
  char group[4 * 13 + 1] = {};
  for (U32 m = 0; m < s_u8SatNum; m++) {
    const SATELLITE_INFO& s = s_satellite[s_u8SatSearched[m]];
    char field[32];  // 13 characters: every value is within its width
    // Entry 4 at elevation 30, azimuth 45 and signal 47 becomes "05,30,045,47,", which is 3 + 3 +
    // 4 + 3 characters.
    std::snprintf(field, sizeof field, "%02u,%02u,%03u,%02u,", s.u8SatNo + 1u, s.u8Elevation > 90 ? 90u : s.u8Elevation,
                  static_cast<unsigned>(s.u8Azumith), s.u8SNR > 99 ? 99u : s.u8SNR);
    std::memcpy(group + (m % 4) * 13, field, 13);
    if (m % 4 == 3 || m + 1 == s_u8SatNum) {
      group[(m % 4) * 13 + 13] = '\0';
      const U32 k = m / 4;
      std::snprintf(sentences[k], sizeof sentences[k], "NMGSV,%u,%u,%u,%s*55", total, k + 1, s_u8SatNum, group);
      std::memset(group, 0, sizeof group);
    }
  }
  char* outs[5] = {pGSV1, pGSV2, pGSV3, pGSV4, pGSV5};
  for (U32 k = 0; k < 5; k++) {
    // Texts that were not built leave the caller's buffers as they were. Each buffer passed in
    // needs N2K_SATELLITE_TEXT_SIZE bytes.
    if (sentences[k][0] != '\0' && outs[k] != nullptr) std::memcpy(outs[k], sentences[k], N2K_SATELLITE_TEXT_SIZE);
  }
  char used[N2K_SATELLITES_USED * 4 + 1] = {};
  size_t at = 0;
  // An empty place still gets its comma, so the fields after the list keep their position: entries
  // 4 and 11 give "05,12," followed by bare commas.
  for (U32 u = 0; u < N2K_SATELLITES_USED; u++) {
    if (u < s_u8SatUsedNum) {
      at += static_cast<size_t>(std::snprintf(used + at, sizeof used - at, "%02u,", s_u8SatUsed[u] + 1u));
    } else {
      used[at++] = ',';
    }
  }
  // A dilution that is not a number, or a huge one, is not written as one.
  const float hdop = std::isfinite(s_fHDOP) ? (s_fHDOP < 0.0f ? 0.0f : (s_fHDOP > 99.9f ? 99.9f : s_fHDOP)) : 0.0f;
  if (pGSA != nullptr) {
    std::snprintf(pGSA, N2K_SATELLITE_TEXT_SIZE, "NMGSA,A,%u,%s%.1f,%.1f,%.1f*55", static_cast<unsigned>(s_u8FixType), used,
                  0.0, static_cast<double>(hdop), 0.0);
  }
  return TRUE;
}
