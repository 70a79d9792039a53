/*
 * Turns paddle wheel pulses into water speed. H_SPEED_bGetSpeed measures the time and pulses since
 * its previous call, and H_SPEED_fCalculateSpeed scales the pulse rate by a factor chosen by band.
 * The stopwatch and the last plausibility persist between calls, so the first call only sets the
 * references.
 */
#include "board/devices/h_speed.h"

#include <atomic>

#include "board/devices/dd_speed.h"
#include "board/util/u_convert.h"
#include "core/service/l_clock.h"

const float SpeedConvFactor[H_SPEED_BANDS] = {2.2063894f, 2.0027227f, 1.7651114f, 1.6293337f, 1.7007420f, 1.8330004f,
                                              1.8669449f, 1.8669449f, 1.9008893f, 1.9348012f, 1.9188033f};

namespace {

constexpr float s_kMostPlausible = 50.0f;

std::atomic<U32 (*)(void)> s_pfnMillis{nullptr};
bool s_bStarted = false;
U32 s_u32Stopwatch = 0;
BOOLEAN s_bPlausible = FALSE;

U32 s_u32Now(void) {
  U32 (*clock)(void) = s_pfnMillis.load();
  return clock != nullptr ? clock() : static_cast<U32>(L_CLOCK_qwGetTimeInTicks());
}

// Milliseconds since the stopwatch's reference; restarts it.
U32 s_u32Elapsed(void) {
  U32 now = s_u32Now();
  U32 elapsed = now - s_u32Stopwatch;
  s_u32Stopwatch = now;
  return elapsed;
}

}  // namespace

void H_SPEED_vInit(void) { DD_SPEED_vInit(); }

float H_SPEED_fCalculateSpeed(U32 u32Pulses, U32 u32Millis, int* pnBand) {
  double rate = static_cast<double>(u32Pulses) / (static_cast<double>(u32Millis) * 0.001);
  // Bands of 10 pulses per second: 1-10 is band 0, 11-20 band 1, ...; from 10 up all count as
  // the last (compared first, so that no huge rate is turned into an integer).
  int band = H_SPEED_BANDS - 1;
  if (rate < 111.0) {
    band = (static_cast<int>(rate) - 1) / 10;
    if (band < 0 || band >= H_SPEED_BANDS) band = H_SPEED_BANDS - 1;
  }
  if (pnBand != nullptr) *pnBand = band;
  double knots = rate * static_cast<double>(SpeedConvFactor[band]) * 0.1;
  return static_cast<float>(dConvertToInternal(knots, D_SPEED, U_KNOTS));
}

BOOLEAN H_SPEED_bGetSpeed(float* pfData) {
  if (!s_bStarted) {
    s_bStarted = true;
    s_u32Stopwatch = s_u32Now();
    DD_SPEED_u32GetPulses();
    return s_bPlausible;
  }
  U32 u32Millis = s_u32Elapsed();
  U32 u32Pulses = DD_SPEED_u32GetPulses();
  // Keeps a zero interval from reaching the division in H_SPEED_fCalculateSpeed.
  if (u32Millis == 0) return FALSE;
  if (u32Pulses == 0) {
    if (pfData != nullptr) *pfData = 0.0f;
    return s_bPlausible;
  }
  float fSpeed = H_SPEED_fCalculateSpeed(u32Pulses, u32Millis, nullptr);
  // The speed is stored even when it proves implausible, so callers must check the result.
  if (pfData != nullptr) *pfData = fSpeed;
  s_bPlausible = fSpeed <= s_kMostPlausible ? TRUE : FALSE;
  return s_bPlausible;
}

// The stopwatch keeps its reading from the previous clock; without H_SPEED_vReset the next
// interval mixes the two.
void H_SPEED_vSetClock(U32 (*pfnMillis)(void)) { s_pfnMillis.store(pfnMillis); }

void H_SPEED_vReset(void) {
  s_bStarted = false;
  s_u32Stopwatch = 0;
  s_bPlausible = FALSE;
}
