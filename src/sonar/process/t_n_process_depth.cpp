// The choice of the unit's depth between the beams.
#include "sonar/process/t_n_process_depth.h"

#include <atomic>
#include <cmath>

#include "sonar/ping/u_ping.h"

namespace {
BEAM_DEPTH_HISTORY BeamDepthHistory = {1, 0, 0, 0, 0, 0, 0, 0};
std::atomic<U32> s_eWaterType{WATER_FRESH};
std::atomic<float> s_fLowerDepth{0.0f};

// The dual-beam views show both 2D depths.
constexpr S32 VIEW_DUAL_BEAM_A = 32;
constexpr S32 VIEW_DUAL_BEAM_B = 74;
constexpr float SHORT_TX_MAX_METRES = 6.0f;
constexpr float HF_MAX_METRES = 150.0f;
constexpr float HF_FRESH_MAX_METRES = 175.0f;
constexpr float LOWER_RANGE_DEEP = 350.0f;
// Both limits are tested with "greater than", so a count of 6 settles a beam and a count of 8
// gives it up.
constexpr U32 VALID_RUN = 5;
constexpr U32 INVALID_RUN = 7;

// A reading that is not finite counts as missing.
float Sane(float f) { return std::isfinite(f) ? f : 0.0f; }

void Count(bool bValid, U32* pValid, U32* pInvalid) {
  if (bValid) {
    (*pValid)++;
    *pInvalid = 0;
  } else {
    (*pInvalid)++;
    *pValid = 0;
  }
}
}  // namespace

void T_N_PROCESS_vResetDepthChoice(void) { BeamDepthHistory = {1, 0, 0, 0, 0, 0, 0, 0}; }
const BEAM_DEPTH_HISTORY* T_N_PROCESS_pGetBeamDepthHistory(void) { return &BeamDepthHistory; }
void T_N_PROCESS_vSetBeamDepthHistory(const BEAM_DEPTH_HISTORY* pHistory) {
  if (pHistory != nullptr) BeamDepthHistory = *pHistory;
}
void T_N_PROCESS_vSetDepthChoiceWaterType(WATER_TYPE eWaterType) { s_eWaterType.store(eWaterType); }
void T_N_PROCESS_vSetLowerDepth(float fLowerDepth) { s_fLowerDepth.store(Sane(fLowerDepth)); }

// Each call moves the run counters kept in BeamDepthHistory, so the result depends on earlier
// calls as well as on the three depths. The counters first decide which beams are candidates, then
// water type and lower range choose among them.
float T_N_PROCESS_fSelectBestDepthInMeters(float f200depth, float fLFdepth, float fShortTxDepth) {
  const float f200 = Sane(f200depth), fLF = Sane(fLFdepth), fST = Sane(fShortTxDepth);
  BEAM_DEPTH_HISTORY& h = BeamDepthHistory;

  Count(fST > 0.0f && fST <= SHORT_TX_MAX_METRES, &h.u32ShortTxBeamValidCnt, &h.u32ShortTxBeamInValidCnt);
  if (f200 > 0.0f && f200 <= HF_MAX_METRES) {
    Count(true, &h.u32HFBeamValidCnt, &h.u32HFBeamInValidCnt);
  } else if (f200 > HF_MAX_METRES) {
    // A deep 200 kHz reading only counts when that beam alone is shown.
    const S32 view = static_cast<S32>(U_PING_layeridGetCurrentView());
    // When this test fails neither counter moves: a 200 kHz reading beyond 150 m then leaves the
    // beam's run as it was.
    if (U_PING_beamGetBeamSelected() == BEAM_200KHZ && view != VIEW_DUAL_BEAM_A && view != VIEW_DUAL_BEAM_B)
      Count(true, &h.u32HFBeamValidCnt, &h.u32HFBeamInValidCnt);
  } else {
    Count(false, &h.u32HFBeamValidCnt, &h.u32HFBeamInValidCnt);
  }
  // The LF beam counts as valid only beyond 150 m, so a steady 40 m reading builds up its invalid
  // run.
  Count(fLF > HF_MAX_METRES, &h.u32LFBeamValidCnt, &h.u32LFBeamInValidCnt);

  bool b200 = false, bLF = false, bST = false;
  // The order of these tests is the order of trust: a short-transmit beam missing for 8 calls
  // leaves the field to the other two, and one with a count of 6 wins at once. That return needs
  // no range check, since a reading outside 0 to 6 m would have cleared the count.
  if (h.u32ShortTxBeamInValidCnt > INVALID_RUN) {
    b200 = f200 > 0.0f;
    bLF = fLF > 0.0f;
  } else if (h.u32ShortTxBeamValidCnt > VALID_RUN) {
    return fST;
  } else if (h.u32HFBeamInValidCnt > INVALID_RUN) {
    bLF = fLF > 0.0f;
    bST = fST > 0.0f;
  } else if (h.u32HFBeamValidCnt > VALID_RUN) {
    b200 = f200 >= 0.0f;
  } else if (h.u32LFBeamInValidCnt > INVALID_RUN) {
    b200 = f200 > 0.0f;
    bST = fST > 0.0f;
  } else if (h.u32LFBeamValidCnt <= VALID_RUN) {
    b200 = f200 > 0.0f;
    bLF = fLF > 0.0f;
    bST = fST > 0.0f;
  } else {
    bLF = fLF > 0.0f;
  }

  if (bST && fST <= SHORT_TX_MAX_METRES) return fST;
  const float lower = s_fLowerDepth.load();
  if (s_eWaterType.load() == WATER_SALT_DEEP) {
    if (b200 && bLF) {
      // Both beams in deep salt water: 100 m against an LF of 95 m agrees within 10 % and gives
      // 100; against 130 m it still gives 100, as LF is under 150; against 200 m it gives 200. A
      // lower range above 350 m takes LF without comparing.
      if (lower > LOWER_RANGE_DEEP || f200 > HF_MAX_METRES) return fLF;
      if (std::fabs(f200 - fLF) <= 0.1f * f200) return f200;
      if (fLF < HF_MAX_METRES) return f200;
      return fLF;
    }
    if (b200) return f200;
    if (bLF) return fLF;
    return 0.0f;
  }
  if (b200 && bLF) {
    if (lower > LOWER_RANGE_DEEP) return fLF;
    // Here the 200 kHz beam keeps the say up to 175 m: 170 against 180 gives 170, while 176
    // against 180 gives 180.
    return f200 <= HF_FRESH_MAX_METRES ? f200 : fLF;
  }
  if (b200) return f200;
  if (bLF) return fLF > HF_MAX_METRES ? fLF : 0.0f;
  return 0.0f;
}

float T_N_PROCESS_fSelectBestDepthInMetersDIModels(float f200depth, float f455depth) {
  const float d200 = Sane(f200depth) > 0.0f ? f200depth : 0.0f;
  const float d455 = Sane(f455depth) > 0.0f ? f455depth : 0.0f;
  if (d200 > 0.0f && d455 > 0.0f) {
    if (s_eWaterType.load() == WATER_SALT_DEEP) {
      if (std::fabs(d200 - d455) < 0.1f * d200) return d200;
      return s_fLowerDepth.load() > LOWER_RANGE_DEEP ? d455 : d200;
    }
    // Outside deep salt water, 12 m on the second beam beats 20 m at 200 kHz, but from 30 m up the
    // 200 kHz reading is taken.
    return d455 < 30.0f ? d455 : d200;
  }
  if (d200 > 0.0f) return d200;
  return d455;
}

// ---- Publication
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "sonar/process/s_depthalarm.h"
#include "gfx/text/u_wstring.h"

namespace {
const char* const Depth[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Depth");
constexpr U64 PUBLICATION_INTERVAL_MS = 250;
constexpr U32 DEPTH_TIMEOUT_S = 6;
constexpr U32 BOTTOM_TYPE_TIMEOUT_S = 3000;

U64 s_RealNowMs(void) { return L_CLOCK_qwGetTimeInMillis(); }
std::atomic<U64 (*)(void)> s_pfnNowMs{s_RealNowMs};
U64 s_LastPublicationMs = 0;
bool s_bPublished = false;
std::atomic<float> s_fCurrentDepth{0.0f};
}  // namespace

void T_N_PROCESS_vSetDepthClock(U64 (*pfnNowMs)(void)) { s_pfnNowMs.store(pfnNowMs != nullptr ? pfnNowMs : s_RealNowMs); }
void T_N_PROCESS_vResetDepthPublication(void) {
  s_LastPublicationMs = 0;
  s_bPublished = false;
  s_fCurrentDepth.store(0.0f);
}
float T_N_PROCESS_fGetCurrentDepth(void) { return s_fCurrentDepth.load(); }

void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthInMetres) {
  const U64 now = s_pfnNowMs.load()();
  if (s_bPublished && now - s_LastPublicationMs <= PUBLICATION_INTERVAL_MS) return;
  const BOOLEAN bPlayback = U_PING_bGetPlayback();
  // A live call starts the 250 ms interval even when its depth turns out unusable; in playback
  // only a published depth does, so an empty ping does not hold back the next good one.
  if (bPlayback == FALSE) {
    s_LastPublicationMs = now;
    s_bPublished = true;
  }
  if (!std::isfinite(fDepthInMetres)) return;
  const float fDepth = static_cast<float>(dConvertToInternal(fDepthInMetres, D_DEPTH, U_METRES));
  if (!(fDepth > 0.0f)) return;
  if (bPlayback != FALSE) {
    // Depth played back stays until it is replaced, whereas live depth expires 6 s after the last
    // update.
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), fDepth, P_NORMAL, D_DEPTH, Depth, DB_NEVER_EXPIRES);
    s_LastPublicationMs = now;
    s_bPublished = true;
  } else {
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), fDepth, P_NORMAL, D_DEPTH, Depth, DEPTH_TIMEOUT_S);
    double d = 0.0;
    const float fHardness = bGetBtBHValue(&d) != FALSE ? static_cast<float>(d) : -1.0f;
    H_DATABASE_bUpdateEverythingFloat(FCID("ITWE"), fHardness, P_NORMAL, D_UNKNOWN, nullptr, BOTTOM_TYPE_TIMEOUT_S);
    const float fVegetation = bGetBtVegValue(&d) != FALSE ? static_cast<float>(d) : -1.0f;
    H_DATABASE_bUpdateEverythingFloat(FCID("ITVE"), fVegetation, P_NORMAL, D_UNKNOWN, nullptr, BOTTOM_TYPE_TIMEOUT_S);
  }
  // The getter's copy stays in metres, while "IDEP" and the alarm get the converted value.
  s_fCurrentDepth.store(fDepthInMetres);
  float fSetPoint = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("YSDA"), &fSetPoint, &bValid, nullptr) || bValid == FALSE) fSetPoint = 0.0f;
  S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, fDepth, fSetPoint);
}

// ---- The best depth from the beam depth items
#include "unit/startup/t_startup.h"
#include "sonar/frontend/s_transducer.h"

namespace {
std::atomic<U8> u8Invalid455kHzCnt{0};

// A depth item: its value (0 when missing or not a number) and whether it is valid (present,
// not timed out and above 0).
float ReadDepth(FOURCHARID id, bool* pbValid) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(id, &f, &bValid, nullptr) || !std::isfinite(f)) f = 0.0f;
  *pbValid = bValid != FALSE && f > 0.0f;
  // The value is handed back even when it is not valid, so a timed-out reading can come with a
  // false flag; the caller has to look at both.
  return f;
}

bool InList2(U8 u8Transducer) {
  static constexpr U8 list2[] = {15, 17, 18, 26, 28, 30, 31, 33, 35};
  for (U8 t : list2)
    if (t == u8Transducer) return true;
  return false;
}
}  // namespace

U8 T_N_PROCESS_u8Invalid455kHzCount(void) { return u8Invalid455kHzCnt.load(); }

float fSelectBestDepth(void) {
  bool bValid200 = false, bValidLF = false, bValidST = false;
  const float f200 = ReadDepth(FCID("IDE2"), &bValid200);
  const float fLF = ReadDepth(FCID("IDE8"), &bValidLF);
  const float fST = ReadDepth(FCID("IDES"), &bValidST);
  const U8 u8Transducer2D = S_TRANSDUCER_u8CurrentTransducer(0);
  if (u8Transducer2D == 19 || u8Transducer2D == 20) return fLF;

  // Only the 2D beams on show count, both in the dual-beam selections and views.
  const BEAM selected = U_PING_beamGetBeamSelected();
  const S32 view = static_cast<S32>(U_PING_layeridGetCurrentView());
  if (!(selected == 5 || selected == 15 || selected == 16 || view == VIEW_DUAL_BEAM_A || view == VIEW_DUAL_BEAM_B)) {
    if (selected != 0) bValidLF = false;
    if (selected != 1) bValid200 = false;
  }

  U32 u32DigitalDepthSource = 0;
  H_DATABASE_bFetchU32(FCID("SDDS"), &u32DigitalDepthSource, nullptr, nullptr);
  // With a source other than 0, or an imaging transducer outside the list, the choice is made by
  // the counting rules of T_N_PROCESS_fSelectBestDepthInMeters; the path below does not touch
  // those counters.
  if (u32DigitalDepthSource != 0 || !InList2(S_TRANSDUCER_u8CurrentTransducer(1))) {
    return T_N_PROCESS_fSelectBestDepthInMeters(bValid200 ? f200 : 0.0f, bValidLF ? fLF : 0.0f, bValidST ? fST : 0.0f);
  }

  // Down-looking imaging models: a shallow or missing imaging depth over a shallow or missing
  // 200 kHz depth trusts the imaging beam for a few pings.
  bool bValid455 = false;
  const float f455 = ReadDepth(FCID("IDE4"), &bValid455);
  if (f455 < 5.0f && (!bValid200 || f200 < 5.0f)) {
    // With no imaging reading, six calls raise the count from 0 to 6 and the seventh clears it. On
    // that seventh call the flags stay as read, so a valid 200 kHz depth gets its turn.
    if (u8Invalid455kHzCnt.load() > 5) {
      u8Invalid455kHzCnt.store(0);
    } else {
      if (!bValid455 || f455 == 0.0f)
        u8Invalid455kHzCnt.store(u8Invalid455kHzCnt.load() + 1);
      else
        u8Invalid455kHzCnt.store(0);
      const SYSTEM_STATE state = U_PING_eGetSystemState();
      if (state != STATE_SIMULATION && state != STATE_POINT_OF_SALE) {
        bValid455 = true;
        bValid200 = false;
      }
    }
  } else {
    u8Invalid455kHzCnt.store(0);
  }
  const float d200 = bValid200 ? f200 : 0.0f;
  // The flag forced on above cannot create a depth: a missing imaging reading still goes in as 0.
  const float d455 = bValid455 && f455 > 0.0f ? f455 : 0.0f;
  return T_N_PROCESS_fSelectBestDepthInMetersDIModels(d200, d455);
}

// ---- The choice in samples
#include "sonar/ping/t_n_ping_sched.h"

U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF) {
  const double c = g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463;
  // A sample lasts 26 us, so 1000 samples at 1463 m/s are 19.019 m. The product is formed in
  // double, where a large sample count cannot overflow.
  const double d200 = u32DepthSamples200 * 26.0 * c * 5e-7;
  const double dLF = u32DepthSamplesLF * 26.0 * c * 5e-7;
  double depth = 0.0;
  const U8 u8Transducer2D = S_TRANSDUCER_u8CurrentTransducer(0);
  static constexpr U8 kDownLooking[] = {15, 17, 18, 28, 30, 31, 33, 35};
  bool bDownLooking = false;
  for (U8 t : kDownLooking) bDownLooking = bDownLooking || t == S_TRANSDUCER_u8CurrentTransducer(1);
  if (u8Transducer2D == 19 || u8Transducer2D == 20) {
    depth = dLF;
  } else if (!bDownLooking) {
    // This call moves the same run counters as fSelectBestDepth, with the short-transmit beam
    // counted as missing each time.
    depth = T_N_PROCESS_fSelectBestDepthInMeters(static_cast<float>(d200), static_cast<float>(dLF), 0.0f);
  } else if (d200 > 0.0 && dLF > 0.0) {
    if (s_eWaterType.load() == WATER_SALT_DEEP)
      depth = (std::fabs(d200 - dLF) <= 0.1 * d200 || s_fLowerDepth.load() <= LOWER_RANGE_DEEP) ? d200 : dLF;
    else
      depth = dLF < 30.0 ? dLF : d200;
  } else if (d200 > 0.0) {
    depth = d200;
  } else if (dLF > 0.0) {
    depth = dLF;
  }
  if (!(depth > 0.0)) return 0;
  // Adding 13, half a sample, rounds to the nearest: 19.019 m is about 26000 us, and 26013 / 26
  // truncates back to 1000. The limit below keeps the conversion to U32 defined.
  const double samples = (std::trunc(depth * 2000000.0 / c) + 13.0) / 26.0;
  return samples >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(samples);
}
