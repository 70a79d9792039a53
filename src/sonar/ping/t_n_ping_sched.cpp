/*
 * Decides from database items and shared ping state whether to ping, how deep, for how long and
 * with what bandwidth. The depth search keeps its own counters between calls, so each call of
 * fLocalFindDepthToPing stands for one ping and may move the search on. The mask and pause
 * functions change state that the source queries and the ping task read. Most of that shared state
 * is filled by the settings handler from database messages.
 */
#include "sonar/ping/t_n_ping_sched.h"

#include <cmath>

#include "board/util/u_convert.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"

std::atomic<U32> g_u32SpeedOfSoundInWater{1463};

namespace {

// Factors that stagger the listening range from ping to ping.
constexpr float fNewPingDepth[16] = {1.294f, 1.345f, 1.385f, 1.228f, 1.263f, 1.338f, 1.322f, 1.279f,
                                     1.326f, 1.307f, 1.221f, 1.245f, 1.398f, 1.251f, 1.273f, 1.306f};
constexpr float MIN_PING_DEPTH = 2.1336f;  // 7 ft

// Fetches of IDEP that failed in a row; the fourth one clears the count of known depths, so short
// dropouts are tolerated.
U32 s_u32InvalidDepthCount = 0;
// Pings in a row without a usable depth; each adds 5 m to the search depth.
U16 s_u16SearchThrottle = 0;
U32 s_u32PingIndex = 0;

BOOLEAN s_bFetchFloat(const char (&id)[5], float* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), pValue, &bValid, nullptr) && bValid;
}

// Gives 0 when the item is missing, which the bandwidth functions read as "no override". Only the
// low byte counts, so 256 also gives 0.
U8 s_u8LowByteOf(const char (&id)[5]) {
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return 0;
  return static_cast<U8>(v & 0xFF);
}

// The test is made in the user's units: 0.5 m is 1.64 ft and counts as below the limit of 2 ft.
// Units other than metres, fathoms and feet give FALSE.
BOOLEAN s_bMetresOrFathomsBelowOne(float fMetres, UNIT_TYPE units) {
  const double d = dConvertFromInternal(fMetres, D_DEPTH, units);
  if (units == U_METRES || units == U_FATHOMS) return d < 1.0;
  if (units == U_FEET) return d < 2.0;
  return FALSE;
}

}  // namespace

U32 T_N_PING_u32SamplesForRange(float fMetres) {
  const double d = fMetres;
  const U32 c = g_u32SpeedOfSoundInWater.load();
  if (!std::isfinite(d) || d <= 0.0 || c == 0) return 0;
  // Echo time there and back in whole microseconds, then rounded to the nearest 26 us sample. 10 m
  // at 1463 m/s gives 13,670 us and (13,670 + 13) / 26 = 526 samples.
  const double us = std::trunc(d * 2000000.0 / static_cast<double>(static_cast<float>(c)));
  const double n = std::floor((us + 13.0) / 26.0);
  // Compared while still a double, because converting a value beyond the U32 range would be
  // undefined.
  return n >= static_cast<double>(PING_MAX_SAMPLES) ? PING_MAX_SAMPLES : static_cast<U32>(n);
}

// The order of the tests matters: playback is decided by its mode alone and simulation by its
// state alone, before the network is looked at. Otherwise a network without a local transducer
// stops pinging, as do state 0 and PC connect.
BOOLEAN bShouldSystemPing(void) {
  BOOLEAN bNetworkFound = FALSE;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SFEF"), &bNetworkFound, &bValid, nullptr) || !bValid) bNetworkFound = FALSE;
  const SYSTEM_STATE eState = U_PING_eGetSystemState();
  if (eState == STATE_PLAYBACK) {
    const U32 m = s_u32PlaybackMode;
    return !((m >= 2 && m <= 10) || (m >= 13 && m <= 16));
  }
  if (eState == STATE_SIMULATION || eState == STATE_POINT_OF_SALE) return TRUE;
  if (bNetworkFound && !SONAR_SEAM(T_STARTUP_bIsSonarTransducerDetected)()) return FALSE;
  return static_cast<U32>(eState) != 0 && eState != STATE_PC_CONNECT;
}

// Returns the depth to ping and stores the longer listening range, both in metres. With a depth of
// 20 m, factor index 0, no CSLD and an ordinary view, N is 20, the listening range 20 x 2.294 =
// 45.88 m and the ping depth 25 m, before the limit M is applied.
float fLocalFindDepthToPing(float* pfDepthToListen) {
  float D = 0.0f;
  if (s_bFetchFloat("IDEP", &D)) {
    s_u32InvalidDepthCount = 0;
    U_PING_vIncrementDepthKnownCnt(1);
  } else {
    D = 0.0f;
    s_u32InvalidDepthCount++;
    if (s_u32InvalidDepthCount > 3) U_PING_vSetDepthKnownCnt(0);
  }
  U_PING_vSetCurrentDepth(D);
  if (U_PING_u32GetDepthKnownCnt() > 4) U_PING_vSetDeepWaterMode(FALSE);
  const float fRange = S_TRANSDUCER_fMaximumDepthRangeMetres();
  // Returns before the throttle and the factor index move, so the staggered search starts
  // unchanged once the mode ends.
  if (U_PING_bGetDeepWaterMode() && U_PING_u32GetDepthKnownCnt() < 5) {
    *pfDepthToListen = fRange;
    return std::fmax(fRange, MIN_PING_DEPTH);
  }
  float N = std::fmax(D, 10.0f);
  float K = 10.0f;
  float fLower = 0.0f;
  if (s_bFetchFloat("CSLD", &fLower)) {
    N = std::fmax(N, fLower);
    K = fLower;
  }
  // A depth within 5 cm of zero counts as none. Without a CSLD value the search depth then runs
  // 60, 65, 70 m and so on, until a real depth resets the throttle.
  if (std::fabs(D) < 0.05f) {
    N = std::fmax(N, std::fmax(K, 60.0f) + 5.0f * s_u16SearchThrottle);
    s_u16SearchThrottle++;
  } else {
    s_u16SearchThrottle = 0;
  }
  float L;
  const S32 s32View = U_PING_layeridGetCurrentView();
  const float f = fNewPingDepth[s_u32PingIndex & 15];
  // From 80 m the factor alone stretches the range: 80 m at 1.294 listens to 103.5 m, while 79 m
  // listens to 79 x 2.294 = 181.2 m.
  if (N >= 80.0f) {
    L = N * f;
  } else if (s32View == 32 || s32View == 74) {
    L = N * (f + 1.55f);
  } else {
    L = N * (1.0f + f);
  }
  s_u32PingIndex = (s_u32PingIndex + 1) & 15;
  float M = s_db_MaximumDepthToPing;
  // A limit that is not a number, or below one unit (two feet), means no limit of its own.
  if (!std::isfinite(M) || s_bMetresOrFathomsBelowOne(M, s_unitsDepth))
    M = fRange;
  *pfDepthToListen = std::fmax(std::fmin(L, M), MIN_PING_DEPTH);
  return std::fmax(std::fmin(1.25f * N, M), MIN_PING_DEPTH);
}

// A non-zero override item wins for beams 0 to 4. After that beam 0 goes by frequency, automatic
// range and lower depth limit, in that order, beam 1 by the TVG view, and beams 2 to 4 by the
// transducer row.
U8 u8FetchBandwidth(BEAM beam) {
  if (beam == 0) {
    if (U8 b = s_u8LowByteOf("SSW1")) return b;
    U32 csfl = 0;
    if (H_DATABASE_bFetchU32(FCID("CSFL"), &csfl, nullptr, nullptr) && csfl > 60) return 1;
    if (s_bAutoDepthRange) return 3;
    float fLower = 0.0f;
    if (H_DATABASE_bFetchFloat(FCID("CSLD"), &fLower, nullptr, nullptr) && fLower > 350.0f) return 2;
    return 3;
  }
  if (beam == 1) {
    if (U8 b = s_u8LowByteOf("SSW2")) return b;
    return s_bSelectTvgView ? 3 : 1;
  }
  if (beam <= 4) {
    if (U8 b = s_u8LowByteOf("SSW3")) return b;
    switch (s_db_TransducerSelect) {
      case 5: case 9: case 10: case 16: case 25: case 26: case 31: case 34:
        return 2;
      default:
        return 3;
    }
  }
  return 3;
}

// Beam 1 keeps the rule of u8FetchBandwidth; beams 3 and 4 are the ones whose result depends on
// the frequency.
U8 u8FetchDIBandwidth(BEAM beam, U32 u32Frequency) {
  if (beam == 0 || beam == 2) {
    if (U8 b = s_u8LowByteOf("SSW3")) return b;
    return 1;
  }
  if (beam == 1) return u8FetchBandwidth(1);
  if (beam <= 4) {
    if (U8 b = s_u8LowByteOf("SSW3")) return b;
    return u32Frequency == 800000 ? 3 : 1;
  }
  return 3;
}

// Bits 0 to 3 stand for 2D, DI, SI and 360, and higher bits are kept. Only the item ELPM is
// written here; s_u32LocalPingMask follows when vHandleNewData receives it.
void T_N_PING_vSetPingBitMask(U32 u32Element2D, U32 u32ElementDI, U32 u32ElementSI, U32 u32Element360) {
  U32 mask = s_u32LocalPingMask;
  const U32 flags[4] = {u32Element2D, u32ElementDI, u32ElementSI, u32Element360};
  for (U32 n = 0; n < 4; n++) mask = flags[n] ? (mask | (1u << n)) : (mask & ~(1u << n));
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), mask, P_NORMAL);
}

void T_N_PING_vPausePing(BOOLEAN bPause) {
  s_bSystemPausePinging = bPause;
  s_bSystemPinging = !bPause;
}

void T_N_PING_vSonarStandbyMode(BOOLEAN bOn) { s_bInStandByMode = bOn; }

U32 T_N_PING_u32GetSourcesSelectedByLocal(void) { return s_u32LocalPingMask | s_u32NetworkPingMask; }

// Unlike the selection above, this adds what clients ask for instead of what the network supplies,
// and standby empties it.
U32 T_N_PING_u32GetSourcesToPingOnLocalTx(void) {
  return s_bInStandByMode ? 0 : (s_u32LocalPingMask | s_u32ClientPingMask);
}

BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, UNIT_TYPE DepthUnits) {
  return s_bMetresOrFathomsBelowOne(fLowerDepthSetting, DepthUnits);
}

BOOLEAN T_N_PING_bMSSSI(void) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID("YST3"), &v, nullptr, nullptr) && v == 16;
}

void T_N_PING_vResetDepthSearch(void) {
  s_u32InvalidDepthCount = 0;
  s_u16SearchThrottle = 0;
  s_u32PingIndex = 0;
}

// The mask keeps the index inside the table of 16 factors.
void T_N_PING_vSetFactorIndex(U32 u32Index) { s_u32PingIndex = u32Index & 15; }
