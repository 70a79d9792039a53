// Time-varied gain: run-length attenuation curves by frequency, beam, transducer and mode.

#include "sonar/process/s_tvg.h"

#include <algorithm>
#include <iterator>

#include "core/store/h_database.h"
#include "sonar/frontend/s_transducer.h"

namespace {
#include "sonar/process/s_tvg_curves.inc"

// Subtracts from each sample an attenuation that depends on its echo time, and can add it back.
// Curves are stored as runs of constant attenuation, and rle pairs each array with its length. A
// curve is selected for each ping from its frequency and beam, the transducers in use, a stored
// setting and three mode switches; the sample loops then step through its runs as time advances.
// The switches are shared state read at each selection, so attenuating and restoring a ping match
// only if they have not changed in between.
template <size_t N>
constexpr RLE_TVG_DESCRIPTOR rle(const ATT_DEPTH_PAIR (&a)[N]) {
  return {static_cast<U32>(N), a};
}

// The lengths come from the array types, so runs can be added to a curve without a change here. A
// curve needs at least one run, because the loops read entry 0 unconditionally.
const RLE_TVG_DESCRIPTOR DefaultTvg50kHzTable = rle(TVG_Curve50kHz);
const RLE_TVG_DESCRIPTOR DefaultTvg83kHzTable = rle(TVG_Curve83kHz);
const RLE_TVG_DESCRIPTOR DefaultTvg83kHzTableIceMode = rle(TVG_Curve83kHzIceMode);
const RLE_TVG_DESCRIPTOR DefaultTvg200kHzTable = rle(TVG_Curve200kHz);
const RLE_TVG_DESCRIPTOR DefaultTvg200kHzClearTable = rle(TVG_Curve200kHzClear);
const RLE_TVG_DESCRIPTOR DefaultTvg200kHzTableIceMode = rle(TVG_Curve200kHzIceMode);
const RLE_TVG_DESCRIPTOR DefaultTvg455kHzTable = rle(TVG_Curve455kHz);
const RLE_TVG_DESCRIPTOR DefaultTvg800kHzTable = rle(TVG_Curve800kHz);
const RLE_TVG_DESCRIPTOR DefaultTvg455kHzTableG2 = rle(TVG_Curve455kHzG2);
const RLE_TVG_DESCRIPTOR DefaultTvg800kHzTableG2 = rle(TVG_Curve800kHzG2);
const RLE_TVG_DESCRIPTOR DefaultTvg1200kHzTableG2 = rle(TVG_Curve1200kHzG2);
const RLE_TVG_DESCRIPTOR DefaultTvg455kHzTableMaxMode = rle(TVG_Curve455kHzMaxMode);
const RLE_TVG_DESCRIPTOR DefaultTvg800kHzTableMaxMode = rle(TVG_Curve800kHzMaxMode);
const RLE_TVG_DESCRIPTOR DefaultTvg455kHzTableMaxModeG2 = rle(TVG_Curve455kHzMaxModeG2);
const RLE_TVG_DESCRIPTOR DefaultTvg800kHzTableMaxModeG2 = rle(TVG_Curve800kHzMaxModeG2);
const RLE_TVG_DESCRIPTOR DefaultTvg1200kHzTableMaxModeG2 = rle(TVG_Curve1200kHzMaxModeG2);

// Surface clutter slopes by level: fresh and shallow salt water from 0, deep salt water from 10.
const S16 s16SuppressionSlopes[20] = {90,  60,  40,  20, 10, 0,  -10, -20, -30, -40,
                                      130, 110, 100, 90, 80, 60, 40,  20,  10,  0};

BOOLEAN s_bIceMode = FALSE;
BOOLEAN s_bImagingTvgOn = TRUE;
BOOLEAN s_b2DTvgOn = TRUE;

bool inList1(U8 t) {
  static const U8 a[] = {5, 9, 10, 16, 25, 26, 31, 34};
  return std::find(std::begin(a), std::end(a), t) != std::end(a);
}
// Numbers 26 and 31 are in both lists, so as the transducer read with argument 1 they make BEAM_DI
// as well as BEAM_SI_RIGHT take the imaging curves.
bool inList2(U8 t) {
  static const U8 a[] = {15, 17, 18, 26, 28, 30, 31, 33, 35};
  return std::find(std::begin(a), std::end(a), t) != std::end(a);
}

const RLE_TVG_DESCRIPTOR* pSelectTvgCurve(const BEAM* pBeam, const U32* pu32Frequency) {
  const U32 f = *pu32Frequency;
  const BEAM b = *pBeam;
  // The two low bands are settled before the transducers are looked at, so beam and imaging modes
  // have no influence below 100 kHz.
  if (f <= 59999) return pTvg50kHzTable;
  if (f <= 99999) return s_bIceMode ? pTvg83kHzTableIceMode : pTvg83kHzTable;
  const U8 side = S_TRANSDUCER_u8CurrentTransducer(2);
  const U8 down = S_TRANSDUCER_u8CurrentTransducer(1);
  const bool bSideList1 = inList1(side);
  const bool bImaging = (bSideList1 && (b == BEAM_SI_LEFT || b == BEAM_SI_RIGHT)) || (b == BEAM_DI && inList2(down)) ||
                        (b == BEAM_SI_RIGHT && inList1(down));
  if (bImaging) {
    // The setting that is read belongs to the condition that matched, with the side transducer
    // taking precedence. Only the value 1 selects the G2 curves; the initial 0 keeps the others.
    const FOURCHARID id = (bSideList1 && (b == BEAM_SI_LEFT || b == BEAM_SI_RIGHT)) ? FCID("MST3") : FCID("MST2");
    U32 u32Mode = 0;
    H_DATABASE_bFetchU32(id, &u32Mode, nullptr, nullptr);
    const bool bG2 = u32Mode == 1;
    // Switching the imaging TVG off does not remove the attenuation but selects the MaxMode
    // curves.
    if (!s_bImagingTvgOn) {
      if (bG2) return f <= 599999 ? pTvg455kHzTableMaxModeG2 : pTvg800kHzTableMaxModeG2;
      return f <= 599999 ? pTvg455kHzTableMaxMode : pTvg800kHzTableMaxMode;
    }
    if (bG2) {
      if (f <= 599999) return pTvg455kHzTableG2;
      return f <= 899999 ? pTvg800kHzTableG2 : pTvg1200kHzTableG2;
    }
    return f <= 599999 ? pTvg455kHzTable : pTvg800kHzTable;
  }
  // Imaging pings have already returned, so from 100 kHz up ice mode changes only non-imaging
  // pings below 300 kHz; the two higher bands take the same curves as without it.
  if (s_bIceMode) {
    if (f <= 299999) return pTvg200kHzTableIceMode;
    return f >= 600000 ? pTvg800kHzTable : pTvg455kHzTable;
  }
  if (f >= 600000) return pTvg800kHzTable;
  if (f >= 300000) return pTvg455kHzTable;
  // The 2D switch matters only here, from 100 kHz to just under 300 kHz outside ice mode.
  return s_b2DTvgOn ? pTvg200kHzClearTable : pTvg200kHzTable;
}

// Scale 0 means unscaled, not zero attenuation. Otherwise 1024 stands for one: an attenuation of
// 80 at scale 512 becomes 40. Scales up to 1024 keep the result within 8 bits.
U8 scaled(U8 a, U32 u32Scale) { return u32Scale == 0 ? a : static_cast<U8>((static_cast<U64>(a) * u32Scale) >> 10); }

}  // namespace

// The extern declarations in the header give these const pointers external linkage; without them
// they would be local to this unit, like the descriptors they point to.
const RLE_TVG_DESCRIPTOR* const pTvg50kHzTable = &DefaultTvg50kHzTable;
const RLE_TVG_DESCRIPTOR* const pTvg83kHzTable = &DefaultTvg83kHzTable;
const RLE_TVG_DESCRIPTOR* const pTvg83kHzTableIceMode = &DefaultTvg83kHzTableIceMode;
const RLE_TVG_DESCRIPTOR* const pTvg200kHzTable = &DefaultTvg200kHzTable;
const RLE_TVG_DESCRIPTOR* const pTvg200kHzClearTable = &DefaultTvg200kHzClearTable;
const RLE_TVG_DESCRIPTOR* const pTvg200kHzTableIceMode = &DefaultTvg200kHzTableIceMode;
const RLE_TVG_DESCRIPTOR* const pTvg455kHzTable = &DefaultTvg455kHzTable;
const RLE_TVG_DESCRIPTOR* const pTvg800kHzTable = &DefaultTvg800kHzTable;
const RLE_TVG_DESCRIPTOR* const pTvg455kHzTableG2 = &DefaultTvg455kHzTableG2;
const RLE_TVG_DESCRIPTOR* const pTvg800kHzTableG2 = &DefaultTvg800kHzTableG2;
const RLE_TVG_DESCRIPTOR* const pTvg1200kHzTableG2 = &DefaultTvg1200kHzTableG2;
const RLE_TVG_DESCRIPTOR* const pTvg455kHzTableMaxMode = &DefaultTvg455kHzTableMaxMode;
const RLE_TVG_DESCRIPTOR* const pTvg800kHzTableMaxMode = &DefaultTvg800kHzTableMaxMode;
const RLE_TVG_DESCRIPTOR* const pTvg455kHzTableMaxModeG2 = &DefaultTvg455kHzTableMaxModeG2;
const RLE_TVG_DESCRIPTOR* const pTvg800kHzTableMaxModeG2 = &DefaultTvg800kHzTableMaxModeG2;
const RLE_TVG_DESCRIPTOR* const pTvg1200kHzTableMaxModeG2 = &DefaultTvg1200kHzTableMaxModeG2;

void S_TVG_TvgRawSonarSetImagingMode(BOOLEAN bOn) { s_bImagingTvgOn = bOn ? TRUE : FALSE; }
void S_TVG_TvgRawSonarSet2DMode(BOOLEAN bOn) { s_b2DTvgOn = bOn ? TRUE : FALSE; }
void S_TVG_vSetIceMode(BOOLEAN bOn) { s_bIceMode = bOn ? TRUE : FALSE; }

const RLE_TVG_DESCRIPTOR* S_TVG_pSelectCurve(const PING_DESCRIPTOR* pPing) {
  return pSelectTvgCurve(&pPing->Beam, &pPing->u32TransmitFrequencyHertz);
}

// Adds up run lengths until their end lies beyond the given time. A time exactly on a boundary
// belongs to the next run, as in the sample loops: with runs of 1000 and 2000, time 1000 is in the
// second. The 64-bit sum keeps long runs from wrapping.
U8 S_TVG_u8AttenuationAt(const RLE_TVG_DESCRIPTOR* pCurve, U32 u32TimeMicroSeconds) {
  U64 end = 0;
  for (U32 k = 0; k < pCurve->u32TableLength; k++) {
    end += pCurve->pAttDepthTable[k].u32RunLengthMicroSeconds;
    if (u32TimeMicroSeconds < end) return pCurve->pAttDepthTable[k].u8Attenuation;
  }
  return pCurve->pAttDepthTable[pCurve->u32TableLength - 1].u8Attenuation;
}

void S_TVG_TvgRawSonar(PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData, U8 u8SuppressionLevel,
                       BOOLEAN bUseSuppression, WATER_TYPE eWaterType, U32 u32TvgScale) {
  const RLE_TVG_DESCRIPTOR* pCurve = S_TVG_pSelectCurve(pPing);
  const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  const U64 p = pPing->u32SamplePeriodMicroSeconds;
  // A level outside 1-10 (settings files, PC Connect) takes the nearest end of the table.
  const U32 L = std::clamp<U32>(u8SuppressionLevel, 1, 10);
  // Levels 1-10 map to entries 10-19 for deep salt water and to 0-9 for the rest: level 3 gives a
  // slope of 100 or 40.
  const S32 slope = s16SuppressionSlopes[eWaterType == WATER_SALT_DEEP ? L + 9 : L - 1];
  U32 run = 0;
  U64 end = pCurve->pAttDepthTable[0].u32RunLengthMicroSeconds;
  S32 a = scaled(pCurve->pAttDepthTable[0].u8Attenuation, u32TvgScale);
  U64 t = 0;
  for (U32 i = 0; i < n; i++) {
    const S32 raw = pu8RawData[i];
    if (bUseSuppression && t < 8192) {
      // The extra attenuation fades linearly to nothing at 8,192 microseconds. With a base of 50
      // and a slope of 40 it is 90 at time 0 and 70 at 4,096. The cast to signed matters because
      // negative slopes, which lower the attenuation, would otherwise be multiplied as unsigned
      // 64-bit values.
      S32 A = a + slope * static_cast<S32>(8192 - t) / 8192;
      if (A > 255) {
        pu8TvgdData[i] = 0;
      } else {
        // A negative slope can take the attenuation below 0; without this floor the subtraction
        // would amplify the sample.
        A = std::max(A, 0);
        pu8TvgdData[i] = static_cast<U8>(raw > A ? raw - A : 0);
      }
    } else {
      pu8TvgdData[i] = static_cast<U8>(raw > a ? raw - a : 0);
    }
    t += p;
    // A loop rather than a single test, since one long sample period can pass several short runs.
    // The bound on run keeps the last attenuation for samples beyond the end of the curve.
    while (run + 1 < pCurve->u32TableLength && t >= end) {
      run++;
      end += pCurve->pAttDepthTable[run].u32RunLengthMicroSeconds;
      a = scaled(pCurve->pAttDepthTable[run].u8Attenuation, u32TvgScale);
    }
  }
}

// Uses the full curve without scale or suppression, so it undoes only a forward pass made with
// scale 0 and suppression off.
void S_TVG_ReverseTvgSonar(PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData) {
  const RLE_TVG_DESCRIPTOR* pCurve = S_TVG_pSelectCurve(pPing);
  const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  const U64 p = pPing->u32SamplePeriodMicroSeconds;
  U32 run = 0;
  U64 end = pCurve->pAttDepthTable[0].u32RunLengthMicroSeconds;
  U32 a = pCurve->pAttDepthTable[0].u8Attenuation;
  U64 t = 0;
  for (U32 i = 0; i < n; i++) {
    const U32 s = pu8TvgdData[i];
    // With an attenuation of 50, a raw 120 was stored as 70 and returns to 120, while a raw 40
    // became 0 and stays 0 because its level is lost.
    pu8RawData[i] = static_cast<U8>(s == 0 ? 0 : std::min<U32>(s + a, 255));
    t += p;
    // Steps exactly as the forward pass does, so that each sample index meets the same run in both
    // directions.
    while (run + 1 < pCurve->u32TableLength && t >= end) {
      run++;
      end += pCurve->pAttDepthTable[run].u32RunLengthMicroSeconds;
      a = pCurve->pAttDepthTable[run].u8Attenuation;
    }
  }
}
