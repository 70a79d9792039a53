// Steps of the per-ping road.
#include "sonar/process/t_n_process_road.h"

#include "sonar/frontend/s_transducer.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/process/t_n_process_offset.h"

namespace {
// Decides which imaging pings count as single-pass, from the current transducers and two fixed
// lists, and fills the fish list of a ping. The fish step asks the single-pass test first, then
// compares the ping's peak noise with its beam's cut-off before it starts the echo scan.
constexpr U8 kList1[] = {5, 9, 10, 16, 25, 26, 31, 34};
constexpr U8 kList2[] = {15, 17, 18, 26, 28, 30, 31, 33, 35};
template <size_t N>
bool InList(U8 u8Transducer, const U8 (&list)[N]) {
  for (U8 t : list)
    if (t == u8Transducer) return true;
  return false;
}
}  // namespace

BOOLEAN T_N_PROCESS_bIsSinglePassImagingBeam(BEAM beam) {
  const U8 side = S_TRANSDUCER_u8CurrentTransducer(2);
  const U8 down = S_TRANSDUCER_u8CurrentTransducer(1);
  if ((beam == BEAM_SI_LEFT || beam == BEAM_SI_RIGHT) && InList(side, kList1)) return TRUE;
  if (beam == BEAM_DI && InList(down, kList2)) return TRUE;
  // The right side beam also counts when the down transducer is in the first list, whatever the
  // side transducer is.
  if (beam == BEAM_SI_RIGHT && InList(down, kList1)) return TRUE;
  return FALSE;
}

void T_N_PROCESS_vFindFish(FISH_TARGET_LIST* pList, PING_DESCRIPTOR* pPing, S32 s32OffsetShift, WATER_TYPE eWaterType,
                           U8 u8FishSensitivity, const FISH_CUTOFFS* pCutOffs) {
  if (pList == nullptr) return;
  // Emptied before the checks, so each early return leaves a valid list without targets.
  pList->u8NumberOfTargets = 0;
  pList->bSimulatedFishList = FALSE;
  if (pPing == nullptr || pCutOffs == nullptr) return;
  if (pPing->bSimulated != FALSE) {
    T_N_PROCESS_vShiftedSimulatedFish(pList, &pPing->SimulatedFishList, s32OffsetShift);
    return;
  }
  if (T_N_PROCESS_bIsSinglePassImagingBeam(pPing->Beam) != FALSE) return;
  U8 cutOff = 0;
  switch (pPing->Beam) {
    case BEAM_LF:
      cutOff = S_TRANSDUCER_u32LFBeamFrequencyHertz() == 50000 ? pCutOffs->u8ZadiZACutOffThreshold50kHz
                                                               : pCutOffs->u8ZadiZACutOffThreshold83kHz;
      break;
    case BEAM_200KHZ:
      cutOff = pCutOffs->u8ZadiZACutOffThreshold200kHz;
      break;
    case BEAM_SI_LEFT:
    case BEAM_SI_RIGHT:
    case BEAM_DI:
      cutOff = pCutOffs->u8ZadiZACutOffThreshold455kHz;
      break;
    default:
      return;  // no fish for a beam outside 0-4
  }
  // The comparison is strict: a peak equal to the cut-off is not scanned, and a cut-off of 0 turns
  // the scan off for that beam.
  if (pPing->u8PeakNoiseLevel < cutOff) S_ZADIZA_vScanForFish(pList, pPing, eWaterType, u8FishSensitivity);
}
