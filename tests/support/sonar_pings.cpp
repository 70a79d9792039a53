/*
 * Builds byte buffers with predictable contents and wraps one in a descriptor that points into it,
 * without copying.
 */
#include "support/sonar_pings.h"

std::vector<U8> TEST_SonarStep(U32 n, U32 at, U8 before, U8 after) {
  std::vector<U8> v(n);
  for (U32 i = 0; i < n; i++) v[i] = i < at ? before : after;
  return v;
}

std::vector<U8> TEST_SonarRamp(U32 n, U8 first, U32 slope) {
  std::vector<U8> v(n);
  for (U32 i = 0; i < n; i++) v[i] = static_cast<U8>((first + static_cast<U64>(i) * slope) & 0xFF);
  return v;
}

void TEST_SonarMark(std::vector<U8>* pSamples, U32 first, U32 count, U8 value) {
  for (U32 i = first; i < first + count && i < pSamples->size(); i++) (*pSamples)[i] = value;
}

PING_DESCRIPTOR TEST_SonarPing(BEAM beam, std::vector<U8>* pSamples) {
  PING_DESCRIPTOR p{};
  p.Beam = beam;
  // Both sample pointers share the caller's buffer, so the vector must outlive the descriptor and
  // must not be resized while it is in use.
  p.pu8TvgdData = pSamples->data();
  p.pu8RawSonarData = pSamples->data();
  p.u32NumberOfSamples = static_cast<U32>(pSamples->size());
  p.u32SamplePeriodMicroSeconds = 26;
  p.u8TransmitCycles = 1;
  return p;
}
