// The live chart's bottom model (see the header).
#include "livemap/u_bottomtype.h"

#include <cmath>
#include <cstdio>

#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/t_n_process.h"
#include "sonar/process/t_n_process_depth.h"

namespace {

double m_dBTGain = 1.0;
double m_dHardness = -1.0, m_dVegetation = -1.0;
BOOLEAN m_bHardnessValid = FALSE, m_bVegetationValid = FALSE;
S32 m_s32HardnessFiltCnt = 0, m_s32VegetationFiltCnt = 0;
S32 m_s32PingCnt = 0;

// One run of smoothing: no value (negative) invalidates at once; valid from the 11th value.
void s_vSmooth(double dNew, double* pdValue, S32* ps32Count, BOOLEAN* pbValid) {
  if (dNew < 0.0) {
    *ps32Count = 0;
    *pbValid = FALSE;
    *pdValue = -1.0;
  } else if (*ps32Count == 0) {
    *pdValue = dNew;
    *ps32Count = 1;
  } else {
    *pdValue = 0.88 * *pdValue + 0.12 * dNew;
    if (*ps32Count > 9)
      *pbValid = TRUE;
    else
      ++*ps32Count;
  }
}

// The sample index of a two-way time numerator k (metres x 2e6 scaled), rounded to the nearest
// sample; false when it cannot be a sample (no period, no speed of sound, negative, huge).
bool s_bIndex(double k, U32 P, U32 c, U64* pIndex) {
  if (P == 0 || c == 0) return false;
  const double q = std::trunc(k / c);
  if (!(q >= 0.0) || q > 4.0e18) return false;
  *pIndex = (P / 2 + static_cast<U64>(q)) / P;
  return true;
}

// The window energy: sum of a_i^2 over start <= i < stop, a_i = 10^(0.05 (i alpha + raw/8)).
double s_dEnergy(const U8* raw, U64 start, U64 stop, double alpha) {
  double e = 0.0;
  for (U64 i = start; i < stop; i++) {
    const double a = std::pow(10.0, 0.05 * (static_cast<double>(i) * alpha + 0.125 * raw[i]));
    e += a * a;
  }
  return e;
}

}  // namespace

double U_BOTTOMTYPE_dGain(void) { return m_dBTGain; }

void U_BOTTOMTYPE_vReset(void) {
  m_dBTGain = 1.0;
  m_dHardness = m_dVegetation = -1.0;
  m_bHardnessValid = m_bVegetationValid = FALSE;
  m_s32HardnessFiltCnt = m_s32VegetationFiltCnt = 0;
  m_s32PingCnt = 0;
}

void SetBTGain(S32 s32GainDb) {
  const double dDBValue = s32GainDb;
  m_dBTGain = std::pow(10.0, dDBValue * 0.1);
  std::printf("m_dBTGain %f\n", m_dBTGain);
}

void InvalidBtData(void) {
  if (m_s32PingCnt <= 20) {
    m_s32PingCnt++;
    return;
  }
  m_s32HardnessFiltCnt = 0;
  m_bHardnessValid = FALSE;
  m_dHardness = -1.0;
}

void BTUpdate(PING_DESCRIPTOR* pPing, float fDpt, U32 u32WaterType) {
  m_s32PingCnt = 0;
  double dHardness = -1.0, dVegetation = -1.0;  // -1: no value for this ping
  if (pPing != nullptr && pPing->pu8RawSonarData != nullptr) {
    const U32 P = pPing->u32SamplePeriodMicroSeconds, c = g_u32SpeedOfSoundInWater.load();
    const U64 N = pPing->u32NumberOfSamples;
    const double d = fDpt;
    const float fdda = static_cast<float>(P) * static_cast<float>(c) * 5e-7f;
    const double dda = fdda;
    const double alpha = (u32WaterType == 0 ? 0.04 : 0.08) * dda;
    const double scale = m_dBTGain * 0.1;
    U64 start = 0, stop = 0;
    // Windows are placed in 64 bits and compared with the samples before any is read; no
    // period or speed of sound gives no value, as a window past the last sample does.
    if (s_bIndex(d * 1940000.0, P, c, &start) && s_bIndex(d * 2600000.0, P, c, &stop) && stop < N)
      dHardness = start >= stop ? 0.0 : dda * scale * s_dEnergy(pPing->pu8RawSonarData, start, stop, alpha);
    if (d > 1.0499999999999998 && s_bIndex((d - 0.44999999999999996) * 2000000.0, P, c, &start) &&
        s_bIndex((d - 0.15) * 2000000.0, P, c, &stop) && stop < N)
      dVegetation = start >= stop ? 0.0 : scale * 5.0 * dda * s_dEnergy(pPing->pu8RawSonarData, start, stop, alpha);
  }
  s_vSmooth(dHardness, &m_dHardness, &m_s32HardnessFiltCnt, &m_bHardnessValid);
  s_vSmooth(dVegetation, &m_dVegetation, &m_s32VegetationFiltCnt, &m_bVegetationValid);
}

BOOLEAN bGetBtBHValue(double* pdValue) {
  if (pdValue != nullptr) *pdValue = m_dHardness;
  return m_bHardnessValid;
}

BOOLEAN bGetBtVegValue(double* pdValue) {
  if (pdValue != nullptr) *pdValue = m_dVegetation;
  return m_bVegetationValid;
}
