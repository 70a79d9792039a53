// Candidate lists ordered by energy and the multi-return pattern test.

#include "sonar/process/s_depth_candidates.h"

#include <atomic>

namespace {

// Read anew at each insertion; a change while a list is being filled would mix two orders in it.
std::atomic<BOOLEAN> m_bUseEngergyAbvThreshold{FALSE};

U64 energy(const TARGETCANDIDATE& c, bool bAbove) { return bAbove ? c.u64Energy : c.u64EnergyTotal; }

bool between(S32 v, S32 lo, S32 hi) { return v >= lo && v <= hi; }

}  // namespace

void S_DEPTH_vSetEnergyCriteriaFlag(BOOLEAN bEngeryAboveThreshold) {
  m_bUseEngergyAbvThreshold = bEngeryAboveThreshold ? TRUE : FALSE;
}
BOOLEAN S_DEPTH_bEnergyCriteriaFlag(void) { return m_bUseEngergyAbvThreshold.load(); }

void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* pSortedCandidates, U32* pu32CandidatesInList,
                                 const TARGETCANDIDATE* pCandidate, U32 u32SizeOfList) {
  if (u32SizeOfList == 0) return;
  const bool bAbove = m_bUseEngergyAbvThreshold.load();
  U32 count = *pu32CandidatesInList;
  if (count > u32SizeOfList) count = u32SizeOfList;
  const U64 e = energy(*pCandidate, bAbove);
  // The strict comparison puts a new candidate ahead of older ones of equal energy.
  U32 f = 0;
  while (f < count && energy(pSortedCandidates[f], bAbove) > e) f++;
  // Reached only when a full list holds nothing but stronger candidates.
  if (f >= u32SizeOfList) return;
  // In a full list of 10, last is 9, so the shift overwrites the weakest; with 3 entries it is 3,
  // the first free slot.
  const U32 last = count < u32SizeOfList - 1 ? count : u32SizeOfList - 1;
  for (U32 k = last; k > f; k--) pSortedCandidates[k] = pSortedCandidates[k - 1];
  pSortedCandidates[f] = *pCandidate;
  if (count < u32SizeOfList) count++;
  *pu32CandidatesInList = count;
}

// Looks for a shallower echo at about half the reference depth, first by peaks, then by midpoints,
// then among pairs of shallower echoes, and finally checks its energy against the reference.
S32 S_DEPTH_s32FindMultiReturnPattern(const TARGETCANDIDATE* pCandidates, U32 u32Candidates, S32 s32RefIndex,
                                      U32 u32LastPeakIndex) {
  if (u32Candidates < 2 || s32RefIndex < 0 || static_cast<U32>(s32RefIndex) >= u32Candidates) return -1;
  const TARGETCANDIDATE* c = pCandidates;
  const TARGETCANDIDATE& r = c[s32RefIndex];
  auto P = [&](U32 i) { return static_cast<S64>(c[i].u32PeakIndex); };
  const S64 Pr = r.u32PeakIndex;
  S32 f = -1;
  auto offerEnergy = [&](U32 x) {
    if (f <= 0 || c[x].u64Energy > c[f].u64Energy) f = static_cast<S32>(x);
  };
  auto offerShallow = [&](U32 x) {
    if (f <= 0 || c[x].u32PeakIndex < c[f].u32PeakIndex) f = static_cast<S32>(x);
  };
  U32 nShallower = 0;
  for (U32 i = 0; i < u32Candidates; i++) {
    if (static_cast<S32>(i) == s32RefIndex || P(i) >= Pr) continue;
    nShallower++;
    // With the reference peak at 200 and a candidate at 90, x is 100 - 90 = 10, which is in range.
    const S64 x = Pr / 2 - P(i);
    if (x >= -4 && x <= 29) offerEnergy(i);
  }
  if (f == -1) {
    // Used only when no peak matched. The candidate's start plus stop is twice its midpoint, so x
    // again compares half the reference with the candidate.
    const S64 mr = (static_cast<S64>(r.u32StartIndex) + r.u32StopIndex) / 2;
    for (U32 i = 1; i < u32Candidates; i++) {
      if (P(i) >= Pr) continue;
      const S64 x = (mr - (static_cast<S64>(c[i].u32StartIndex) + c[i].u32StopIndex)) / 2;
      if (x >= -4 && x <= 29) offerEnergy(i);
    }
  }
  // Two shallower echoes may themselves be a first and second return, so the shallower of such a
  // pair is offered: peaks 120 and 50 give 60 - 50 = 10. This can replace an earlier find.
  if (nShallower > 1) {
    for (U32 a = 0; a < u32Candidates; a++) {
      if (static_cast<S32>(a) == s32RefIndex || P(a) >= Pr) continue;
      for (U32 b = a + 1; b < u32Candidates; b++) {
        if (static_cast<S32>(b) == s32RefIndex || P(b) >= Pr) continue;
        if (P(a) > P(b)) {
          if (between(static_cast<S32>(P(a) / 2 - P(b)), -7, 29)) offerShallow(b);
        } else if (between(static_cast<S32>(P(b) / 2 - P(a)), -7, 29)) {
          offerShallow(a);
        }
      }
    }
  }
  if (f == -1) return -1;
  const U64 Ef = c[f].u64Energy, Er = r.u64Energy;
  const U32 pf = c[f].u32PeakIndex;
  // A shallow first return may be weaker than the reference: at peak 100 its energy times 12 must
  // reach the reference's.
  const U64 k1 = pf <= 74 ? 16 : pf <= 124 ? 12 : pf <= 249 ? 8 : pf <= 499 ? 2 : 1;
  // Energies stay below 2^49 (71,000 samples of at most 2^32), so the products fit in 64 bits.
  if (k1 * Ef < Er) return -1;
  if (s32RefIndex == 0) return f;
  // A reference that is not first in the list must also pass with a factor taken from the last
  // peak, for example 8 at 300.
  const U64 k2 = u32LastPeakIndex <= 149 ? 16 : u32LastPeakIndex <= 249 ? 12 : u32LastPeakIndex <= 499 ? 8
                 : u32LastPeakIndex <= 999 ? 2 : 1;
  if (k2 * Ef < Er) return -1;
  return f;
}
