#include "support/history_rings.h"

#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/t_n_ping_sched.h"

const T_N_HISTORY_ADD_SEAMS* TEST_pQuietAddSeams(void) {
  static const T_N_HISTORY_ADD_SEAMS s_Quiet = {
      [] {},
      [](BOOLEAN) {},
      [](BOOLEAN) {},
      [](BOOLEAN) {},
      [](U8*, U8*, U8*, U8*, float, BOOLEAN) {},
      [](FISH_TARGET_HISTORY*, FISH_TARGET_LIST*) {},
      [](FISH_TARGET_HISTORY*) {},
      [](FISH_TARGET_HISTORY*) {},
      [](FISH_TARGET_HISTORY*, U32) {},
      [](float) {},
      [] {},
  };
  return &s_Quiet;
}

void TEST_vHistoryRingsFresh(const T_N_HISTORY_ADD_SEAMS* pSeams) {
  g_u32SpeedOfSoundInWater = 1463;
  vInitializeAccumulators();
  T_N_HISTORY_vSetReverseScroll(FALSE);
  T_N_HISTORY_vCreateRings();
  T_N_HISTORY_vLinkColumnStores();
  *T_N_HISTORY_pAddState() = HISTORY_ADD_STATE{};
  T_N_HISTORY_vSetAddSeams(pSeams);
}
